// The interpreter of the shader IR.
//
// A program is compiled once into a list of steps over "lane vectors": every register
// component is an array of kLanes floats (structure of arrays), so one step applies an
// operation to kLanes vertices or pixels with an inner loop the compiler vectorizes.
// Swizzles cost nothing (a step reads the component arrays the swizzle names); source
// modifiers, relative addressing, saturation and masked writes are steps of their own,
// emitted only where the program needs them, so the common step is a plain loop.
//
// Pixel lanes are 2x2 quads: lane = quad * 4 + (y & 1) * 2 + (x & 1), four quads making a
// 4x4 block, quad = (y >> 1) * 2 + (x >> 1). Derivatives (dsx, dsy, texture LOD) are
// differences inside a quad.
//
// Control flow: uniform branches (bool constants, loop counts) are jumps; per-lane
// branches (if with a comparison or predicate, breakc, breakp) run with an execution
// mask, and the writes inside them are masked.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "raster/renderer.h"
#include "shader/ir.h"

namespace raster {

constexpr int kLanes = 16;

struct alignas(64) LaneVector {
    float v[kLanes];
};

using LaneMask = std::uint32_t[kLanes];  // 0 or ~0 per lane

// Texture sampling as the interpreter needs it; implemented by raster/sampler.h.
enum class SampleMode : std::uint8_t { Implicit, Projective, Bias, Level, Gradient };

struct TextureUnit;
// coords[4]: lane arrays of the coordinate components (after swizzle); extra: the lane
// array of the bias / level (coord .w), or for Gradient ddx[4], ddy[4]. `quads` says
// whether lanes form 2x2 quads (pixel programs) for implicit derivatives.
void SampleTexture(const TextureUnit* unit, SampleMode mode, const float* const coords[4],
                   const float* const ddx[4], const float* const ddy[4], bool quads, float* const out[4]);

// What a step does. The compiled tier reads the same steps, so the meanings here are
// shared by both executors.
enum class StepKind : std::uint8_t {
    // Component-wise: d[k] = f(a[k], b[k], c[k]) for k < count.
    Mov, Add, Sub, Mul, Mad, Min, Max, Slt, Sge, Frc, Abs, Neg, AbsNeg, Lrp, Cmp, Cnd, Sgn,
    Saturate,  // d[k] = clamp(d[k])
    Round,     // d[k] = round to nearest (mova)
    Exp, Log, Rcp, Rsq,  // a[0] scalar, result to every d[k]
    ExpLegacy, LogLegacy,  // vs_1_1 expp / logp: d[k] is component k (flags: written mask)
    Pow,       // |a[0]| ^ b[0]
    Dp2Add, Dp3, Dp4,  // result replicated to d[0..count)
    Nrm,       // d[k] = a[k] / |a.xyz|, a holds x, y, z then the written components
    Crs,       // flags: mask of x, y, z written; d holds x, y, z vectors
    Lit,       // a: x, y, w of the source; d: x, y, z, w (flags: mask)
    Dst,       // a: source 0, b: source 1; d: x y z w (flags: mask)
    SinCos,    // a[0]; d[0] = cos (flags & 1), d[1] = sin (flags & 2)
    SetP,      // d[k] = a[k] cmp b[k] ? 1 : 0
    Dsx, Dsy,
    TexKill,   // any of a[0..3] < 0
    Tex,       // extra: sampler, flags: mode; a: coords, b: ddx, c: ddy; d: x y z w results
    MaskedCopy,  // d[k] = (exec && pred) ? a[k] : d[k]; flags: 1 exec, 2 predicate (b[k]), 4 negate
    RelConst,    // d[k] = table[(target + index) * 4 + a... ]: extra comp, flags: 1 aL; b[0] a0 vector
    RelInput,    // d[k] = input (target + aL) component c[k]
    RelOutput,   // output (target + aL) component c[k] = a[k] (masked by exec if flags & 1)
    // Control flow.
    Jump,          // to target
    IfBool,        // jump to target when b[extra] is false
    IfCmp,         // a[0] extra-compare b[0]; masked; target: else/endif
    IfPred,        // predicate vector a[0] (flags & 4: negate); masked
    Else, EndIf,   // masked forms; Else target: endif
    LoopBegin,     // target: after the loop end; extra: int register; flags: 1 masked, 2 rep
    LoopEnd,       // target: body start
    Break,         // uniform: jump to target (after loop end), popping the loop
    BreakMask,     // break the active lanes
    BreakCmp,      // a[0] cmp b[0]
    BreakPred,     // predicate a[0] (flags & 4 negate)
    Call,          // target: label step
    CallNzBool,    // extra: bool register
    CallNzPred,    // a[0] predicate (flags & 4 negate)
    Ret,
    Stop,
};

constexpr std::uint16_t kZeroVector = 0;  // arena vectors of constant lanes
constexpr std::uint16_t kOneVector = 1;
constexpr std::uint8_t kSaturateFlag = 0x80;  // component-wise steps: clamp the result

struct Step {
    StepKind kind;
    std::uint8_t count = 0;  // components this step writes
    std::uint8_t extra = 0;  // comparison, sampler, mode...
    std::uint8_t flags = 0;
    std::int32_t target = 0;  // jump target / register index
    std::uint16_t d[4] = {}, a[4] = {}, b[4] = {}, c[4] = {};
};

class CompiledProgram {
public:
    shader::Program source;
    std::vector<Step> steps;
    std::uint32_t arenaVectors = 0;

    // Arena layout (vector indices; component c of register r is base + 4 r + c).
    std::uint16_t tempBase = 0, inputBase = 0, outputBase = 0, depthVector = 0, addressBase = 0,
                  predicateBase = 0, positionBase = 0, faceVector = 0;

    struct ConstantSlot {
        std::uint16_t reg;
        std::uint16_t vector;  // 4 vectors from here
    };
    std::vector<ConstantSlot> constants;  // float constants read directly
    std::vector<std::uint16_t> zeroAtStart;  // vectors that may be read before written

    bool relativeConstants = false;  // needs the whole float table
    bool kills = false;              // texkill
    bool writesDepth = false;
    std::uint16_t samplerMask = 0;
    int maxIfDepth = 0, maxLoopDepth = 0;

    // Output register of a vertex program with the given semantic, or -1.
    int OutputFor(shader::Semantic s) const;
};

class Machine;

// Machine code for a program's steps (raster/jit): runs them over the arena from vector 0,
// calling back into the machine for the steps it leaves to the interpreter.
using CompiledRun = void (*)(float* arena, Machine* machine, const Step* steps, std::uint32_t quads);

// One thread's executor of a compiled program. Bind once per draw, then fill inputs,
// Run, read outputs, per block of lanes.
class Machine {
public:
    Machine();

    void Bind(const CompiledProgram& program, const Constants& constants, const TextureUnit* const* units,
              int unitCount);

    float* Vector(std::uint32_t index) { return arena_[index].v; }
    float* Input(int reg, int component) { return arena_[program_->inputBase + reg * 4 + component].v; }
    float* Output(int reg, int component) { return arena_[program_->outputBase + reg * 4 + component].v; }
    float* Depth() { return arena_[program_->depthVector].v; }
    float* Position(int component) { return arena_[program_->positionBase + component].v; }
    float* Face() { return arena_[program_->faceVector].v; }
    const CompiledProgram& program() const { return *program_; }

    // The vectors cleared before each run instead of the program's zeroAtStart (null: the
    // program's); the list must outlive the runs.
    void SetZeroList(const std::vector<std::uint16_t>* list) { zeroList_ = list; }

    // Machine code to run instead of interpreting the steps (null: interpret), for the
    // program bound last; Bind clears it.
    void SetCompiled(CompiledRun run) { compiled_ = run; }

    // Runs the program over all lanes; `quads` for pixel blocks (derivatives).
    void Run(bool quads);
    // Runs one step that is not control flow, on all lanes (quads nonzero for pixel
    // blocks), as a function of its own for its kind: the kind's branch of the
    // interpreter's step alone, for code that knows the kind of each step. Null for the
    // control kinds.
    using StepFunction = void (*)(Machine* machine, const Step* step, std::uint32_t quads);
    static StepFunction StepFor(StepKind kind);
    // Runs the control step at `pc` (a kind from Jump on, not Stop) and answers the index
    // of the step to run next: the one implementation of the masks, frames, loop budget and
    // call depth, which the interpreter's loop and the compiled code both step through.
    std::int32_t Control(std::int32_t pc);
    // Control for a step of the given kind, as a function of its own (the kind's branch of
    // Control alone), for code that knows the kind of each step.
    using ControlFunction = std::int32_t (*)(Machine* machine, std::int32_t pc);
    static ControlFunction ControlFor(StepKind kind);
    // Lanes discarded by texkill in the last Run.
    const std::uint32_t* killed() const { return killed_; }

private:
    struct LoopFrame {
        std::int32_t remaining, counter, step;
        bool masked;
        LaneMask entry, broken;
    };
    struct IfFrame {
        LaneMask parent, cond;
    };
    struct CallFrame {
        std::int32_t returnStep;
        bool masked;
        LaneMask saved;
    };
    // Frames kept from run to run, so that pushing one neither allocates nor clears it:
    // the control steps write every field they later read.
    template <class Frame>
    class FrameStack {
    public:
        Frame& emplace_back()
        {
            if (size_ == frames_.size())
                frames_.emplace_back();
            return frames_[size_++];
        }
        void pop_back() { --size_; }
        Frame& back() { return frames_[size_ - 1]; }
        bool empty() const { return size_ == 0; }
        std::size_t size() const { return size_; }
        void clear() { size_ = 0; }
        void reserve(std::size_t n) { frames_.reserve(n); }

    private:
        std::vector<Frame> frames_;
        std::size_t size_ = 0;
    };

    void ExecuteAs(StepKind kind, const Step& step, bool quads);
    template <StepKind kind>
    static void StepOf(Machine* machine, const Step* step, std::uint32_t quads);
    std::int32_t ControlAs(StepKind kind, std::int32_t pc);
    template <StepKind kind>
    static std::int32_t ControlOf(Machine* machine, std::int32_t pc);
    const CompiledProgram* program_ = nullptr;
    CompiledRun compiled_ = nullptr;
    const std::vector<std::uint16_t>* zeroList_ = nullptr;
    std::vector<LaneVector> arena_;
    std::vector<float> constTable_;  // 4 per register, definitions applied
    std::int32_t ints_[16][4] = {};
    bool bools_[16] = {};
    const TextureUnit* units_[kMaxPixelSamplers] = {};
    LaneMask exec_ = {};
    LaneMask killed_ = {};
    std::uint32_t iterationBudget_ = 0;
    FrameStack<IfFrame> ifs_;
    FrameStack<LoopFrame> loops_;
    FrameStack<CallFrame> calls_;
};

// The components of each input register (bit c of masks[register]) that a run of the
// program may read with the samplers bound as `units`: a 2D texture reads only the
// coordinates its sampling mode needs, so interpolation can skip the others.
void InputsRead(const CompiledProgram& program, const TextureUnit* const* units, int unitCount, std::uint8_t* masks,
                int maskCount);

// The vectors a run must clear first when, after it, only the output registers in
// `outputsRead` (bit per register) and the depth output if `depthRead` are read: the
// program's zeroAtStart without the outputs nobody looks at.
std::vector<std::uint16_t> ZeroListFor(const CompiledProgram& program, std::uint32_t outputsRead, bool depthRead);

// Whether a run of the pixel program reads differences inside 2x2 quads (dsx, dsy, or a
// level of detail that texture coordinates decide) with the samplers bound as `units`.
// When it does not, lanes may be unrelated pixels.
bool NeedsQuads(const CompiledProgram& program, const TextureUnit* const* units, int unitCount);

// Lane index of pixel (x, y) inside a 4x4 block.
constexpr int LaneOf(int x, int y) { return ((y >> 1) * 2 + (x >> 1)) * 4 + (y & 1) * 2 + (x & 1); }

}  // namespace raster
