// The shader IR: the one program form that every draw runs, whatever wrote it (the
// fixed-function generator, the HLSL compiler, or D3D9 bytecode a client passed).
//
// It is the shader model 3 register machine with its structure kept: float4 registers in
// files, write masks, source swizzles and modifiers, structured control flow. Backends
// (the interpreter of platform/raster, later a GLSL emitter) execute it; nothing in it
// knows about fixed function or about the HLSL source it came from.
//
// Conventions
// - Registers. A register is (file, index). Limits per stage are in `kLimits` below and
//   are checked by Validate(). Temporaries start at 0 at the start of each invocation
//   (reading an unwritten temporary gives 0).
// - Vertex programs read Input registers declared with a semantic (usage + index); the
//   runtime binds vertex elements to them by that semantic. They write Output registers
//   declared with a semantic; Usage::Position index 0 is the clip-space position
//   (x, y, z, w, with 0 <= z <= w inside the view volume). Usage::PointSize writes .x.
// - Pixel programs read Input registers declared with a semantic; each is fed by the
//   vertex output of the same (usage, index), interpolated perspective-correctly (or
//   flat when the shade mode says so and the usage is Color). An input with no matching
//   vertex output reads (0, 0, 0, 0). Output index n is colour target n (oC0..oC3);
//   DepthOut replaces the interpolated depth. Position (vPos) holds the pixel's
//   integer coordinates in .xy; Face (vFace) is +1 for front faces and -1 for back ones.
// - Pre-transformed vertices (Usage::PositionT) bypass the vertex program entirely.
// - Constants. Float constants c# come from the draw's constant array unless a `def`
//   (FloatDefinition) in the program gives the register an immediate value, which then
//   wins. The same holds for int constants i# and bool constants b#.
// - Matrix macros m4x4/m4x3/m3x4/m3x3/m3x2 read consecutive registers starting at src[1].
// - Control flow is structured and checked by Validate(): if/else/endif nest with
//   loop/endloop and rep/endrep; break/breakc/breakp only inside a loop or rep.
//   `loop aL, i#` runs i#.x times with aL starting at i#.y and stepping by i#.z;
//   `rep i#` runs i#.x times. Counts are clamped to 255 iterations as on the API, and
//   one invocation runs at most 65536 loop iterations in all (nested loops included).
// - Subroutines: `label l#` starts a subroutine after the main program's `ret`; `call l#`
//   and `callnz l#, b#` (or a predicate) invoke it. Calls nest at most 4 deep.
// - Texture instructions: dst, coordinates, sampler (+ ddx, ddy for texldd). texldp
//   divides by coord.w, texldb adds coord.w to the level of detail, texldl uses coord.w
//   as the level. The sampler's declared type (2D, cube, volume) says how many
//   coordinate components are used.
// - Predication: an instruction with `predicated` set writes only the lanes whose p0
//   component (selected by `predicateSwizzle`, per written component) is true (or false
//   with `predicateNegate`).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace shader {

enum class Stage : std::uint8_t { Vertex, Pixel };

enum class RegisterFile : std::uint8_t {
    Temp,         // r#
    Input,        // v#: vertex attributes / interpolated pixel inputs, declared with a semantic
    Const,        // c#: float4 constants
    ConstInt,     // i#: int4 constants (loop and rep counts)
    ConstBool,    // b#: bool constants
    Sampler,      // s#
    Output,       // vertex: o# declared with a semantic; pixel: oC# colour outputs
    DepthOut,     // oDepth (pixel), .x only
    Address,      // a0 (vertex), written by mova
    LoopCounter,  // aL, inside loop/endloop
    Predicate,    // p0, written by setp
    Position,     // vPos (pixel)
    Face,         // vFace (pixel)
    Label,        // l#: subroutine labels (call, callnz, label)
};

// Semantic usages; the values are those of D3DDECLUSAGE.
enum class Usage : std::uint8_t {
    Position = 0,
    BlendWeight = 1,
    BlendIndices = 2,
    Normal = 3,
    PointSize = 4,
    TexCoord = 5,
    Tangent = 6,
    Binormal = 7,
    TessFactor = 8,
    PositionT = 9,
    Color = 10,
    Fog = 11,
    Depth = 12,
    Sample = 13,
};

struct Semantic {
    Usage usage = Usage::TexCoord;
    std::uint8_t index = 0;
    friend bool operator==(const Semantic&, const Semantic&) = default;
};

enum class TextureType : std::uint8_t { Texture2D, Cube, Volume };

// Comparison of ifc, breakc and setp; the values are those of the bytecode's control field.
enum class Compare : std::uint8_t { None = 0, Gt = 1, Eq = 2, Ge = 3, Lt = 4, Ne = 5, Le = 6 };

enum class SourceModifier : std::uint8_t { None, Negate, Abs, AbsNegate };

// A swizzle packs, for result component i, the source component in bits 2i..2i+1.
constexpr std::uint8_t MakeSwizzle(int x, int y, int z, int w)
{
    return static_cast<std::uint8_t>(x | (y << 2) | (z << 4) | (w << 6));
}
constexpr std::uint8_t kSwizzleXYZW = MakeSwizzle(0, 1, 2, 3);
constexpr std::uint8_t kSwizzleXXXX = MakeSwizzle(0, 0, 0, 0);
constexpr std::uint8_t kSwizzleYYYY = MakeSwizzle(1, 1, 1, 1);
constexpr std::uint8_t kSwizzleZZZZ = MakeSwizzle(2, 2, 2, 2);
constexpr std::uint8_t kSwizzleWWWW = MakeSwizzle(3, 3, 3, 3);
constexpr int SwizzleComponent(std::uint8_t swizzle, int i) { return (swizzle >> (2 * i)) & 3; }

constexpr std::uint8_t kMaskX = 1, kMaskY = 2, kMaskZ = 4, kMaskW = 8, kMaskXYZW = 15;

// Parses "x", "xy", "wzyx", "rgba"... into a swizzle (a short one repeats its last
// component) or a write mask ("xz", no repeats, in order). Returns false on a bad text.
bool ParseSwizzle(const char* text, std::uint8_t* swizzle);
bool ParseWriteMask(const char* text, std::uint8_t* mask);

struct Source {
    RegisterFile file = RegisterFile::Temp;
    std::uint16_t index = 0;
    std::uint8_t swizzle = kSwizzleXYZW;
    SourceModifier modifier = SourceModifier::None;
    // Relative addressing: the register read is index + (int)relFile.relComponent, e.g.
    // c[a0.x + 4] or v[aL]. Allowed on Const (both stages, a0 or aL) and on Input/Output
    // in vertex programs (aL).
    bool relative = false;
    RegisterFile relFile = RegisterFile::Address;
    std::uint8_t relComponent = 0;

    // Builder helpers: r.Swz("xxyz"), -r, r.Abs().
    Source Swz(const char* text) const;
    Source Swz(std::uint8_t s) const;
    Source Abs() const;
    Source operator-() const;
    Source Rel(RegisterFile addressFile, std::uint8_t component) const;
    friend bool operator==(const Source&, const Source&) = default;
};

struct Destination {
    RegisterFile file = RegisterFile::Temp;
    std::uint16_t index = 0;
    std::uint8_t mask = kMaskXYZW;
    bool saturate = false;
    // Relative addressing of outputs (o[aL]) in vertex programs.
    bool relative = false;
    RegisterFile relFile = RegisterFile::LoopCounter;
    std::uint8_t relComponent = 0;

    Destination Mask(const char* text) const;
    Destination Mask(std::uint8_t m) const;
    Destination Sat() const;
    friend bool operator==(const Destination&, const Destination&) = default;
};

// A register names both a source (full swizzle) and a destination (full mask).
struct Register {
    RegisterFile file = RegisterFile::Temp;
    std::uint16_t index = 0;

    operator Source() const { return Source{file, index}; }
    operator Destination() const { return Destination{file, index}; }
    Source Swz(const char* text) const { return Source(*this).Swz(text); }
    Source Abs() const { return Source(*this).Abs(); }
    Source operator-() const { return -Source(*this); }
    Source Rel(RegisterFile f, std::uint8_t c) const { return Source(*this).Rel(f, c); }
    Destination Mask(const char* text) const { return Destination(*this).Mask(text); }
    Destination Sat() const { return Destination(*this).Sat(); }
};

inline Register Temp(std::uint16_t i) { return {RegisterFile::Temp, i}; }
inline Register Input(std::uint16_t i) { return {RegisterFile::Input, i}; }
inline Register Const(std::uint16_t i) { return {RegisterFile::Const, i}; }
inline Register ConstInt(std::uint16_t i) { return {RegisterFile::ConstInt, i}; }
inline Register ConstBool(std::uint16_t i) { return {RegisterFile::ConstBool, i}; }
inline Register Sampler(std::uint16_t i) { return {RegisterFile::Sampler, i}; }
inline Register Output(std::uint16_t i) { return {RegisterFile::Output, i}; }
inline Register DepthOut() { return {RegisterFile::DepthOut, 0}; }
inline Register Address() { return {RegisterFile::Address, 0}; }
inline Register LoopCounter() { return {RegisterFile::LoopCounter, 0}; }
inline Register Predicate() { return {RegisterFile::Predicate, 0}; }
inline Register PixelPosition() { return {RegisterFile::Position, 0}; }
inline Register PixelFace() { return {RegisterFile::Face, 0}; }
inline Register Label(std::uint16_t i) { return {RegisterFile::Label, i}; }

enum class Op : std::uint8_t {
    Nop,
    // Arithmetic: dst, src0[, src1[, src2]].
    Mov,
    Add,
    Sub,
    Mul,
    Mad,     // src0 * src1 + src2
    Dp2Add,  // src0.x*src1.x + src0.y*src1.y + src2.(replicated component), all components
    Dp3,
    Dp4,
    Rcp,  // 1 / src.(replicated component)
    Rsq,  // 1 / sqrt(|src|)
    Exp,  // 2^src, full precision
    Log,  // log2(|src|), full precision
    Expp,
    Logp,
    Pow,  // |src0|^src1 (scalars)
    Min,
    Max,
    Slt,  // src0 < src1 ? 1 : 0
    Sge,  // src0 >= src1 ? 1 : 0
    Sgn,  // sign: -1, 0, 1 (dst, src0, 2 scratch temps in the bytecode form)
    Frc,
    Abs,
    Nrm,  // src.xyz / |src.xyz| (w too when written)
    Lrp,  // src0 * (src1 - src2) + src2
    Cmp,  // src0 >= 0 ? src1 : src2
    Cnd,  // src0 > 0.5 ? src1 : src2
    Crs,  // cross product of src0.xyz and src1.xyz
    Lit,
    Dst,
    SinCos,  // dst.x = cos(src.replicated), dst.y = sin(...)
    M4x4,
    M4x3,
    M3x4,
    M3x3,
    M3x2,
    Mova,  // a0 = round to nearest(src)
    // Texture sampling and derivatives.
    TexLd,   // dst, coord, sampler
    TexLdp,  // projective
    TexLdb,  // bias in coord.w
    TexLdl,  // explicit level in coord.w
    TexLdd,  // dst, coord, sampler, ddx, ddy
    TexKill, // discard the pixel when any of the four (swizzled) source components is < 0
    Dsx,
    Dsy,
    SetP,  // p0 = src0 compare src1 per component
    // Control flow.
    If,      // src0: b# (uniform) or p0.component (per lane, may be negated)
    IfC,     // src0 compare src1 (replicated components)
    Else,
    EndIf,
    Loop,    // src0: aL, src1: i#
    EndLoop,
    Rep,     // src0: i#
    EndRep,
    Break,
    BreakC,  // break when src0 compare src1
    BreakP,  // break when p0.component (may be negated)
    Call,    // src0: l#
    CallNz,  // src0: l#, src1: b# or p0.component
    Ret,
    LabelDef,  // src0: l#; starts a subroutine
    Count
};

// Static facts about an operation.
struct OpInfo {
    const char* name;  // assembly mnemonic
    std::uint8_t sources;
    bool hasDestination;
};
const OpInfo& Info(Op op);

struct Instruction {
    Op op = Op::Nop;
    Compare compare = Compare::None;  // IfC, BreakC, SetP
    Destination dst;
    std::array<Source, 4> src{};
    bool predicated = false;
    bool predicateNegate = false;
    std::uint8_t predicateSwizzle = kSwizzleXYZW;
};

struct Declaration {
    RegisterFile file = RegisterFile::Input;  // Input or Output
    std::uint16_t index = 0;
    Semantic semantic;
    std::uint8_t mask = kMaskXYZW;
    bool centroid = false;  // accepted, interpolated at the pixel centre all the same
};

struct SamplerDeclaration {
    std::uint16_t index = 0;
    TextureType type = TextureType::Texture2D;
};

struct FloatDefinition {
    std::uint16_t index = 0;
    std::array<float, 4> value{};
};
struct IntDefinition {
    std::uint16_t index = 0;
    std::array<std::int32_t, 4> value{};
};
struct BoolDefinition {
    std::uint16_t index = 0;
    bool value = false;
};

// A whole program. `majorVersion`/`minorVersion` is the shader model it came from (or is
// to be written as); the interpreter runs every version the same way.
struct Program {
    Stage stage = Stage::Vertex;
    std::uint8_t majorVersion = 3;
    std::uint8_t minorVersion = 0;
    std::vector<Declaration> declarations;
    std::vector<SamplerDeclaration> samplers;
    std::vector<FloatDefinition> floatDefinitions;
    std::vector<IntDefinition> intDefinitions;
    std::vector<BoolDefinition> boolDefinitions;
    std::vector<Instruction> code;

    const Declaration* FindDeclaration(RegisterFile file, std::uint16_t index) const;
    const Declaration* FindInput(Semantic s) const;   // by semantic
    const Declaration* FindOutput(Semantic s) const;  // by semantic
    const SamplerDeclaration* FindSampler(std::uint16_t index) const;
};

// Register counts per stage, for validation and for backends that size their files.
struct Limits {
    std::uint16_t temps, inputs, outputs, floatConsts, intConsts, boolConsts, samplers, labels;
};
constexpr Limits kVertexLimits{32, 16, 16, 256, 16, 16, 4, 2048};
constexpr Limits kPixelLimits{32, 10, 4, 224, 16, 16, 16, 2048};
inline const Limits& LimitsOf(Stage s) { return s == Stage::Vertex ? kVertexLimits : kPixelLimits; }
constexpr int kMaxCallDepth = 4;
constexpr int kMaxLoopIterations = 255;

// Checks a program: registers in range and of a file the operand may use, declarations
// present for inputs, outputs and samplers, masks non-empty, control flow balanced,
// subroutines defined. Returns an empty string when the program is valid, else one
// message naming the instruction ("instruction 4 (add): source 1: ...").
std::string Validate(const Program& program);

// Assembly-like text of a program, one line per declaration and instruction, e.g.
//   ps_3_0
//   dcl_texcoord0 v0.xy
//   dcl_2d s0
//   def c0, 1, 0.5, 0, 1
//   texld r0, v0, s0
//   mul_sat oC0, r0, c0.xxxw
// Parse() reads that text back (for tests and tools); it returns false with a message
// naming the line on error.
std::string Dump(const Program& program);
std::string Dump(const Instruction& instruction, Stage stage);
bool Parse(const std::string& text, Program* program, std::string* error);

// Builds a program instruction by instruction, e.g.
//   shader::Builder b(shader::Stage::Pixel);
//   b.DeclareInput(Input(0), {Usage::TexCoord, 0});
//   b.DeclareSampler(0);
//   b.Emit(Op::TexLd, Temp(0), Input(0), Sampler(0));
//   b.Emit(Op::Mul, Output(0).Sat(), Temp(0), Const(0).Swz("xxxw"));
//   shader::Program p = b.Finish();
class Builder {
public:
    explicit Builder(Stage stage, std::uint8_t majorVersion = 3, std::uint8_t minorVersion = 0);

    Builder& DeclareInput(Register r, Semantic s, std::uint8_t mask = kMaskXYZW);
    Builder& DeclareOutput(Register r, Semantic s, std::uint8_t mask = kMaskXYZW);
    Builder& DeclareSampler(std::uint16_t index, TextureType type = TextureType::Texture2D);
    Builder& DefineFloat(std::uint16_t index, float x, float y, float z, float w);
    Builder& DefineInt(std::uint16_t index, int x, int y, int z, int w);
    Builder& DefineBool(std::uint16_t index, bool value);

    // A temporary not yet used by this builder.
    Register NewTemp();

    Instruction& Emit(Op op, Destination dst, Source s0 = {}, Source s1 = {}, Source s2 = {}, Source s3 = {});
    // Operations without a destination (control flow, texkill).
    Instruction& Emit(Op op);
    Instruction& EmitSource(Op op, Source s0, Source s1 = {});
    Instruction& EmitCompare(Op op, Compare c, Source s0, Source s1);
    Instruction& EmitSetP(Compare c, Destination p, Source s0, Source s1);

    Program& program() { return program_; }
    Program Finish() { return std::move(program_); }

private:
    Program program_;
    std::uint16_t nextTemp_ = 0;
};

const char* UsageName(Usage usage);  // "position", "texcoord", ...
const char* RegisterFileName(RegisterFile file, Stage stage);  // "r", "v", "c", ... "oC"

}  // namespace shader
