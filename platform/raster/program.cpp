/*
 * Turns a shader program into a flat list of steps over an arena of lane vectors, then runs that
 * list on kLanes lanes at once. Compiler gives register components their own vectors, translates
 * instruction by instruction and patches jump targets. Machine::Bind must come before Run: it
 * sizes the arena and loads constants and texture units, after which Run zeroes the listed
 * registers, resets masks and frames, and walks the steps. Diverging lanes share one step counter,
 * and exec_ says which of them may write. The query functions scan the same steps to tell callers
 * which inputs, zeroed registers and quads a program needs.
 */
#include "raster/program.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "raster/lanes.h"
#include "raster/sampler.h"

namespace raster {

using shader::Op;
using shader::RegisterFile;


namespace {


// Scalar counterpart of CompareLanes, used by the SetP step. With a NaN operand each comparison is
// false except Ne, which is true; an unknown code gives false.
bool Compare(shader::Compare c, float a, float b)
{
    switch (c) {
    case shader::Compare::Gt: return a > b;
    case shader::Compare::Eq: return a == b;
    case shader::Compare::Ge: return a >= b;
    case shader::Compare::Lt: return a < b;
    case shader::Compare::Ne: return a != b;
    case shader::Compare::Le: return a <= b;
    default: return false;
    }
}

// Returns the number of dot products and stores the length of each in `columns`: M4x3 is three
// products of four components, M3x4 four products of three. An op that is no matrix gives 0 and 0.
int MatrixRows(Op op, int* columns)
{
    switch (op) {
    case Op::M4x4: *columns = 4; return 4;
    case Op::M4x3: *columns = 4; return 3;
    case Op::M3x4: *columns = 3; return 4;
    case Op::M3x3: *columns = 3; return 3;
    case Op::M3x2: *columns = 3; return 2;
    default: *columns = 0; return 0;
    }
}

// Serves one compilation: the counters, block stack and label list start empty and Run appends to
// the result, so a second program needs a new object. It holds references to the program, the
// result and the error string, which have to outlive it.
class Compiler {
public:
    Compiler(const shader::Program& p, CompiledProgram* out, std::string* error) : p_(p), out_(*out), error_(*error)
    {
    }

    // On false the error string is set and the result is only partly filled, so the caller has to
    // discard it. The steps of this method depend on each other: Layout fixes the vectors, Analyse
    // marks loops before their first step is emitted, and ZeroAnalysis needs the finished step
    // list.
    bool Run()
    {
        std::string v = shader::Validate(p_);
        if (!v.empty()) {
            error_ = v;
            return false;
        }
        // The copy keeps stage limits, declarations and constant definitions at hand for Bind and
        // the query functions, independent of the caller's program.
        out_.source = p_;
        Layout();
        Analyse();
        for (size_t i = 0; i < p_.code.size(); ++i) {
            // The current instruction number selects the entry of divergentLoop_ for a loop and
            // appears in error messages.
            at_ = i;
            if (!Instruction(p_.code[i]))
                return false;
        }
        // Execution has no bound check on the step number, so a main program without a final Ret
        // needs this Stop to end.
        Emit(StepKind::Stop);
        // Resolve calls to labels.
        for (Step& s : out_.steps) {
            if (s.kind == StepKind::Call || s.kind == StepKind::CallNzBool || s.kind == StepKind::CallNzPred) {
                // Until here the target of a call holds the label number, since the label may be
                // defined after the call. If label 2 was recorded at step 40, target 2 becomes 40.
                // Each called label must have been defined in the program, because the search
                // result is used directly.
                auto it = std::find_if(labels_.begin(), labels_.end(),
                                       [&](const auto& l) { return l.first == s.target; });
                s.target = it->second;
            }
        }
        // Taken after the last instruction, because ConstantVector goes on allocating whenever a
        // constant register is first used.
        out_.arenaVectors = next_;
        // The if and loop limits equal the capacities that the Machine constructor reserves for
        // its frame stacks.
        if (maxIf_ > 32 || maxLoop_ > 8 || maxCall_ > shader::kMaxCallDepth + 1) {
            error_ = "control flow nests too deep";
            return false;
        }
        out_.maxIfDepth = maxIf_;
        out_.maxLoopDepth = maxLoop_;
        ZeroAnalysis();
        return true;
    }

private:
    // Hands out `n` consecutive vectors and never takes them back. Steps name vectors with 16
    // bits, so the arena has to stay below 65536 vectors.
    std::uint16_t Allocate(int n)
    {
        std::uint16_t base = static_cast<std::uint16_t>(next_);
        next_ += static_cast<std::uint32_t>(n);
        return base;
    }

    // Assigns the fixed part of the arena, one vector per register component. ZeroAnalysis relies
    // on this order: temporaries, inputs and outputs form one run, and the address and predicate
    // vectors form one block of eight. With 32 temporaries and 16 inputs the bases would be 2, 130
    // and 194.
    void Layout()
    {
        const shader::Limits& l = shader::LimitsOf(p_.stage);
        next_ = 2;  // zero and one
        out_.tempBase = Allocate(l.temps * 4);
        out_.inputBase = Allocate(l.inputs * 4);
        out_.outputBase = Allocate(l.outputs * 4);
        out_.depthVector = Allocate(1);
        out_.addressBase = Allocate(4);
        out_.predicateBase = Allocate(4);
        out_.positionBase = Allocate(4);
        out_.faceVector = Allocate(1);
        // Four slots of four vectors, one slot per source operand, so that modified or relatively
        // addressed sources of one instruction do not overwrite each other.
        scratchSource_ = Allocate(4 * 4);
        scratchResult_ = Allocate(4);
        // The lower four vectors take a relative source after its modifier, or serve as the dummy
        // for unwritten components. The upper four hold matrix rows or raw texture results, so
        // both halves can be live in one instruction.
        scratchExtra_ = Allocate(8);
    }

    // Which loops need masks, which ifs are per lane; labels' positions.
    void Analyse()
    {
        // This runs as a separate pass because LoopBegin is emitted before the breaks of its loop
        // have been seen, and its flags already depend on them.
        std::vector<size_t> loopStack;
        std::vector<bool> ifDivergent;
        divergentLoop_.assign(p_.code.size(), false);
        for (size_t i = 0; i < p_.code.size(); ++i) {
            const shader::Instruction& in = p_.code[i];
            switch (in.op) {
            case Op::Loop: case Op::Rep: loopStack.push_back(i); break;
            case Op::EndLoop: case Op::EndRep:
                // Guards the pop, so an unmatched end is ignored here.
                if (!loopStack.empty())
                    loopStack.pop_back();
                break;
            // A predicate differs from lane to lane, while a boolean constant is the same for the
            // whole run and can be handled by a plain jump.
            case Op::If: ifDivergent.push_back(in.src[0].file == RegisterFile::Predicate); break;
            case Op::IfC: ifDivergent.push_back(true); break;
            case Op::EndIf:
                if (!ifDivergent.empty())
                    ifDivergent.pop_back();
                break;
            case Op::BreakC: case Op::BreakP: case Op::Break: {
                // BreakC and BreakP test lane values, so they count as divergent on their own; a
                // plain Break depends on the ifs around it. The stack holds every open if, so a
                // per-lane if outside the loop also makes the loop masked.
                bool divergent = in.op != Op::Break;
                // A break under a per-lane if inside the loop is per lane too.
                for (bool d : ifDivergent)
                    divergent |= d;
                if (divergent && !loopStack.empty())
                    divergentLoop_[loopStack.back()] = true;
                break;
            }
            default: break;
            }
        }
        // A loop inside a masked loop stays masked (its frame holds lanes).
        for (size_t i = 0; i < p_.code.size(); ++i)
            if (divergentLoop_[i])
                for (size_t j = i + 1, depth = 1; j < p_.code.size() && depth; ++j) {
                    // Depth starts at 1 for the marked loop itself, so the scan stops at that
                    // loop's own end. For Loop, Loop, EndLoop, EndLoop it goes 1, 2, 1, 0.
                    Op op = p_.code[j].op;
                    if (op == Op::Loop || op == Op::Rep) {
                        divergentLoop_[j] = true;
                        ++depth;
                    } else if (op == Op::EndLoop || op == Op::EndRep) {
                        --depth;
                    }
                }
    }

    // Tells whether writes have to respect exec_ at this point of the program. Inside a subroutine
    // the answer is yes regardless of depth, because a caller may have switched lanes off and that
    // is not known while translating.
    bool Masked() const { return maskDepth_ > 0 || inSubroutine_; }

    // The reference points into out_.steps and is invalidated by the next Emit, which may move the
    // vector. Callers therefore resolve their sources first and fill the step completely before
    // calling Finish or anything else that emits.
    Step& Emit(StepKind k)
    {
        out_.steps.push_back(Step{k});
        return out_.steps.back();
    }

    // Gives each constant register used directly one group of four vectors, shared by later uses
    // of the same register. Bind walks out_.constants to fill them, so steps must treat these
    // vectors as read only.
    std::uint16_t ConstantVector(std::uint16_t reg)
    {
        for (const auto& c : out_.constants)
            if (c.reg == reg)
                return c.vector;
        std::uint16_t v = Allocate(4);
        out_.constants.push_back({reg, v});
        return v;
    }

    // Base vector of a register's component 0 (components follow).
    bool Base(RegisterFile f, std::uint16_t index, std::uint16_t* base)
    {
        // Address, predicate and position have one register each, so the index is ignored. Files
        // without vectors of this shape, such as the depth output or the face, give false.
        switch (f) {
        case RegisterFile::Temp: *base = static_cast<std::uint16_t>(out_.tempBase + index * 4); return true;
        case RegisterFile::Input: *base = static_cast<std::uint16_t>(out_.inputBase + index * 4); return true;
        case RegisterFile::Output: *base = static_cast<std::uint16_t>(out_.outputBase + index * 4); return true;
        case RegisterFile::Const: *base = ConstantVector(index); return true;
        case RegisterFile::Address: *base = out_.addressBase; return true;
        case RegisterFile::Predicate: *base = out_.predicateBase; return true;
        case RegisterFile::Position: *base = out_.positionBase; return true;
        default: break;
        }
        return false;
    }

    // The vectors of source `s` for result components 0..3 (after swizzle), with
    // modifiers and relative addressing resolved into scratch slot `slot`.
    bool Resolve(const shader::Source& s, int slot, std::uint8_t need, std::uint16_t out[4])
    {
        // Without a modifier or relative addressing this emits nothing and simply returns the
        // register's own vectors in swizzled order. Otherwise it emits steps, so it has to be
        // called before the step that uses the operand. Entries of `out` outside `need` may name
        // scratch vectors that were never written.
        std::uint16_t comp[4];
        if (s.file == RegisterFile::Face) {
            for (int k = 0; k < 4; ++k)
                comp[k] = out_.faceVector;
        } else if (s.relative) {
            // Gather the four components into scratch, then swizzle from there.
            std::uint16_t scratch = static_cast<std::uint16_t>(scratchSource_ + slot * 4);
            // The register number is known only at run time, so a step copies the chosen register
            // into this slot. In these steps `c` holds component numbers 0 to 3 and `target` the
            // base register, not vectors or step numbers.
            Step& st = Emit(s.file == RegisterFile::Const ? StepKind::RelConst : StepKind::RelInput);
            st.count = 4;
            st.target = s.index;
            for (int k = 0; k < 4; ++k) {
                st.d[k] = static_cast<std::uint16_t>(scratch + k);
                st.c[k] = static_cast<std::uint16_t>(k);
            }
            if (s.relFile == RegisterFile::LoopCounter) {
                // Flag 1 selects the counter of the innermost loop, which is the same for all
                // lanes; otherwise b[0] names the address component, read lane by lane.
                st.flags = 1;
            } else {
                st.b[0] = static_cast<std::uint16_t>(out_.addressBase + s.relComponent);
            }
            // Makes Bind build the full constant table, which RelConst indexes and which other
            // programs do without.
            if (s.file == RegisterFile::Const)
                out_.relativeConstants = true;
            for (int k = 0; k < 4; ++k)
                comp[k] = static_cast<std::uint16_t>(scratch + shader::SwizzleComponent(s.swizzle, k));
            if (s.modifier == shader::SourceModifier::None) {
                std::memcpy(out, comp, sizeof comp);
                return true;
            }
            // Modifier applied in place below, on a second scratch slot.
        } else {
            // Left unset when Base fails, hence the early return before it is used.
            std::uint16_t base;
            if (!Base(s.file, s.index, &base)) {
                error_ = "instruction " + std::to_string(at_) + ": register cannot be read";
                return false;
            }
            for (int k = 0; k < 4; ++k)
                comp[k] = static_cast<std::uint16_t>(base + shader::SwizzleComponent(s.swizzle, k));
        }
        if (s.modifier == shader::SourceModifier::None) {
            std::memcpy(out, comp, sizeof comp);
            return true;
        }
        // Any modifier other than None, Negate and Abs is treated as the negated absolute value.
        StepKind k = s.modifier == shader::SourceModifier::Negate ? StepKind::Neg
                     : s.modifier == shader::SourceModifier::Abs  ? StepKind::Abs
                                                                  : StepKind::AbsNeg;
        // Relative sources already sit in slot's scratch; use the extra scratch then.
        std::uint16_t scratch = s.relative ? scratchExtra_ : static_cast<std::uint16_t>(scratchSource_ + slot * 4);
        // There is just one extra scratch group, so one operand at most can combine both features,
        // and it must be operand 0.
        if (s.relative && slot > 0) {
            error_ = "relative addressing with a modifier in more than one source is not supported";
            return false;
        }
        Step& st = Emit(k);
        // Elements are packed: a need of 5 (x and z) gives a count of 2 that writes scratch
        // vectors 0 and 2. `out` is still filled for all four components so callers can index it
        // by component.
        for (int i = 0; i < 4; ++i) {
            out[i] = static_cast<std::uint16_t>(scratch + i);
            if (need & (1 << i)) {
                st.d[st.count] = out[i];
                st.a[st.count] = comp[i];
                ++st.count;
            }
        }
        return true;
    }

    // Destination vectors of the written components, in order; `count` of them.
    struct Target {
        std::uint16_t real[4];   // the register's vectors
        std::uint16_t write[4];  // where the operation writes (real or scratch)
        int count = 0;
        std::uint8_t comps[4];   // component index of each
        bool viaScratch = false;
    };

    bool MakeTarget(const shader::Instruction& in, std::initializer_list<const std::uint16_t*> sources, Target* t)
    {
        // Picks where an operation writes. The sources must be resolved already, because their
        // vectors decide whether the destination may be written directly.
        const shader::Destination& d = in.dst;
        std::uint16_t base = 0;
        if (d.file == RegisterFile::DepthOut) {
            // Depth is a single vector, so each component in the mask maps to this same vector.
            base = out_.depthVector;
        } else if (!d.relative && !Base(d.file, d.index, &base)) {
            error_ = "bad destination";
            return false;
        }
        t->count = 0;
        for (int c = 0; c < 4; ++c)
            if (d.mask & (1 << c)) {
                // Written components are packed in order. A mask of xz gives a count of 2 with
                // comps 0 and 2, so index k counts written components and comps[k] tells which one
                // it is.
                t->comps[t->count] = static_cast<std::uint8_t>(c);
                t->real[t->count] = d.file == RegisterFile::DepthOut ? base : static_cast<std::uint16_t>(base + c);
                ++t->count;
            }
        // Components are processed one after another, so in a move of r0.yx to r0.xy the second
        // component would read the x that the first has just overwritten. The arithmetic loops
        // also declare their pointers __restrict, which forbids overlap. Any match counts, even
        // one that would be harmless.
        bool alias = false;
        for (const std::uint16_t* s : sources)
            for (int i = 0; i < 4; ++i)
                for (int k = 0; k < t->count; ++k)
                    alias |= s[i] == t->real[k];
        // Under a mask or predicate the operation computes every lane into scratch, and Finish
        // then copies the enabled lanes. A relative destination has no vector known yet, so it
        // takes the same way.
        t->viaScratch = alias || d.relative || Masked() || in.predicated;
        for (int k = 0; k < t->count; ++k)
            t->write[k] = t->viaScratch ? static_cast<std::uint16_t>(scratchResult_ + k) : t->real[k];
        return true;
    }

    void Finish(const shader::Instruction& in, const Target& t, bool saturated = false)
    {
        // Clamping comes before the copy out of scratch, so a masked destination receives values
        // that are already clamped and its disabled lanes are not touched. `saturated` says the
        // operation's own step has done it.
        if (in.dst.saturate && !saturated) {
            Step& s = Emit(StepKind::Saturate);
            s.count = static_cast<std::uint8_t>(t.count);
            for (int k = 0; k < t.count; ++k)
                s.d[k] = t.write[k];
        }
        // The operation wrote straight into the register, and nothing is left to copy.
        if (!t.viaScratch)
            return;
        if (in.dst.relative) {
            // For this step `a` lists the scratch values and `c` the component numbers; the
            // register is worked out at run time from `target` plus the loop counter.
            Step& s = Emit(StepKind::RelOutput);
            s.count = static_cast<std::uint8_t>(t.count);
            s.target = in.dst.index;
            s.flags = Masked() ? 1 : 0;
            for (int k = 0; k < t.count; ++k) {
                s.a[k] = t.write[k];
                s.c[k] = t.comps[k];
            }
            return;
        }
        // An unmasked, unpredicated result lands in scratch only because of an overlap, and a
        // plain copy moves it over.
        bool masked = Masked() || in.predicated;
        Step& s = Emit(masked ? StepKind::MaskedCopy : StepKind::Mov);
        s.count = static_cast<std::uint8_t>(t.count);
        if (masked) {
            // Flag 1 honours exec_, 2 honours the predicate and 4 inverts the predicate. A
            // predicated write inside a per-lane if has 1 and 2 set.
            s.flags = static_cast<std::uint8_t>((Masked() ? 1 : 0) | (in.predicated ? 2 : 0) |
                                                (in.predicateNegate ? 4 : 0));
        }
        for (int k = 0; k < t.count; ++k) {
            s.d[k] = t.real[k];
            s.a[k] = t.write[k];
            // Filled in for plain Mov steps too, which do not read it; ZeroAnalysis skips `b` for
            // those kinds. The predicate swizzle is indexed by destination component, not by
            // packed position.
            s.b[k] = static_cast<std::uint16_t>(out_.predicateBase +
                                                shader::SwizzleComponent(in.predicateSwizzle, t.comps[k]));
        }
    }

    // A component-wise operation of n sources.
    bool ComponentWise(const shader::Instruction& in, StepKind kind, int n)
    {
        // The destination mask doubles as the need mask, because component c of the result depends
        // only on component c of each source.
        std::uint16_t src[3][4] = {};
        for (int i = 0; i < n; ++i)
            if (!Resolve(in.src[i], i, in.dst.mask, src[i]))
                return false;
        Target t;
        if (!MakeTarget(in, {src[0], src[1], src[2]}, &t))
            return false;
        Step& s = Emit(kind);
        // Sources are packed like the destination: for a mask of xz, element 1 takes src[0][2].
        // Operands the operation does not have point at the zero vector, so each index stays
        // valid.
        s.count = static_cast<std::uint8_t>(t.count);
        for (int k = 0; k < t.count; ++k) {
            int c = t.comps[k];
            s.d[k] = t.write[k];
            s.a[k] = src[0][c];
            s.b[k] = n > 1 ? src[1][c] : kZeroVector;
            s.c[k] = n > 2 ? src[2][c] : kZeroVector;
        }
        // Saturation rides on the operation's own loop.
        bool fuse = in.dst.saturate && kind != StepKind::SetP && kind != StepKind::Round && kind != StepKind::Dsx &&
                    kind != StepKind::Dsy;
        // Kinds excluded above get a separate Saturate step from Finish instead.
        if (fuse)
            s.flags |= kSaturateFlag;
        Finish(in, t, fuse);
        return true;
    }

    // An operation with one result replicated into every written component.
    bool Replicated(const shader::Instruction& in, StepKind kind, int n, std::uint8_t need0, std::uint8_t need1,
                    std::uint8_t need2)
    {
        std::uint16_t src[3][4] = {};
        // Here the needed source components depend on the operation and not on the mask: a Dp3
        // written to x alone still reads xyz of both sources.
        const std::uint8_t need[3] = {need0, need1, need2};
        for (int i = 0; i < n; ++i)
            if (!Resolve(in.src[i], i, need[i], src[i]))
                return false;
        Target t;
        if (!MakeTarget(in, {src[0], src[1], src[2]}, &t))
            return false;
        Step& s = Emit(kind);
        s.count = static_cast<std::uint8_t>(t.count);
        // Sources stay indexed by component, since the step combines several of them into one
        // value. The destinations below are packed and receive copies of that value.
        for (int k = 0; k < 4; ++k) {
            s.a[k] = src[0][k];
            s.b[k] = n > 1 ? src[1][k] : kZeroVector;
            s.c[k] = n > 2 ? src[2][k] : kZeroVector;
        }
        for (int k = 0; k < t.count; ++k)
            s.d[k] = t.write[k];
        Finish(in, t);
        return true;
    }

    // An operation whose step addresses destination components by position (d[c] for c).
    bool Positional(const shader::Instruction& in, StepKind kind, int n)
    {
        // All four source components are resolved, whatever the mask, because a result component
        // may be computed from other source components.
        std::uint16_t src[2][4] = {};
        for (int i = 0; i < n; ++i)
            if (!Resolve(in.src[i], i, 0xF, src[i]))
                return false;
        Target t;
        if (!MakeTarget(in, {src[0], src[1]}, &t))
            return false;
        Step& s = Emit(kind);
        s.count = 4;
        // The flags carry the write mask, which the executor tests before each copy. Saturation is
        // therefore left to Finish as a separate step.
        s.flags = in.dst.mask;
        for (int k = 0; k < 4; ++k) {
            s.a[k] = src[0][k];
            s.b[k] = n > 1 ? src[1][k] : kZeroVector;
            s.d[k] = scratchExtra_;  // unwritten components go to a dummy
        }
        // Places each written vector at its component number: with a mask of yw, d[1] and d[3] are
        // set and d[0] and d[2] keep the dummy.
        for (int k = 0; k < t.count; ++k)
            s.d[t.comps[k]] = t.write[k];
        Finish(in, t);
        return true;
    }

    bool Matrix(const shader::Instruction& in)
    {
        // Expands into one dot product per row, each kept in scratch, followed by a single copy
        // through the destination mask.
        int columns = 0;
        int rows = MatrixRows(in.op, &columns);
        std::uint16_t v[4];
        if (!Resolve(in.src[0], 0, columns == 4 ? 0xF : 0x7, v))
            return false;
        // Rows are dot products with consecutive registers; compute into scratch first so
        // the source may be the destination.
        std::uint16_t rowVec[4][4];
        for (int r = 0; r < rows; ++r) {
            shader::Source m = in.src[1];
            // Row r is the constant or other register r places after the one named in the second
            // source.
            m.index = static_cast<std::uint16_t>(m.index + r);
            // Slot 0 still holds the vector being multiplied, so the rows use slots 1, 2, 3 and 1
            // again. Reusing slot 1 for the fourth row works because the dot product of the first
            // row has already been emitted.
            if (!Resolve(m, 1 + (r % 3), columns == 4 ? 0xF : 0x7, rowVec[r]))
                return false;
            Step& s = Emit(columns == 4 ? StepKind::Dp4 : StepKind::Dp3);
            s.count = 1;
            // The upper half of the extra scratch leaves the lower half free for a first source
            // that is relative and modified.
            s.d[0] = static_cast<std::uint16_t>(scratchExtra_ + 4 + r);
            for (int k = 0; k < 4; ++k) {
                s.a[k] = v[k];
                s.b[k] = rowVec[r][k];
            }
        }
        // Only the destination, the saturation and the predicate settings of this copy matter from
        // here on.
        shader::Instruction mov = in;
        mov.op = Op::Mov;
        mov.src[0] = shader::Source{};
        Target t;
        const std::uint16_t none[4] = {kZeroVector, kZeroVector, kZeroVector, kZeroVector};
        // The rows were finished in scratch, so there is no source that could overlap the
        // destination, and a dummy list is passed.
        if (!MakeTarget(mov, {none}, &t))
            return false;
        Step& s = Emit(StepKind::Mov);
        s.count = static_cast<std::uint8_t>(t.count);
        for (int k = 0; k < t.count; ++k) {
            s.d[k] = t.write[k];
            // Component c takes the result of row c, so the destination mask has to stay within
            // the rows that were computed.
            s.a[k] = static_cast<std::uint16_t>(scratchExtra_ + 4 + t.comps[k]);
        }
        Finish(mov, t);
        return true;
    }

    bool Texture(const shader::Instruction& in)
    {
        // Gradients default to vector 0 for the modes that have none. Source 1 is the sampler, so
        // it is never resolved and its slot stays unused.
        std::uint16_t coord[4], ddx[4] = {}, ddy[4] = {};
        if (!Resolve(in.src[0], 0, 0xF, coord))
            return false;
        if (in.op == Op::TexLdd) {
            if (!Resolve(in.src[2], 2, 0xF, ddx) || !Resolve(in.src[3], 3, 0xF, ddy))
                return false;
        }
        // The sampler's swizzle selects result components.
        std::uint8_t sw = in.src[1].swizzle;
        Target t;
        if (!MakeTarget(in, {coord, ddx, ddy}, &t))
            return false;
        Step& s = Emit(StepKind::Tex);
        s.extra = static_cast<std::uint8_t>(in.src[1].index);
        // One bit per sampler register: a program that uses samplers 0 and 3 ends up with a mask
        // of 9.
        out_.samplerMask = static_cast<std::uint16_t>(out_.samplerMask | (1u << in.src[1].index));
        SampleMode mode = in.op == Op::TexLdp   ? SampleMode::Projective
                          : in.op == Op::TexLdb ? SampleMode::Bias
                          : in.op == Op::TexLdl ? SampleMode::Level
                          : in.op == Op::TexLdd ? SampleMode::Gradient
                                                : SampleMode::Implicit;
        s.flags = static_cast<std::uint8_t>(mode);
        std::uint16_t raw = static_cast<std::uint16_t>(scratchExtra_ + 4);
        // The sampler step produces four components in xyzw order. They can go straight to the
        // register when the full mask is written, the swizzle is the identity and no scratch is
        // required.
        bool direct = t.count == 4 && sw == shader::kSwizzleXYZW && !t.viaScratch;
        for (int k = 0; k < 4; ++k) {
            s.a[k] = coord[k];
            s.b[k] = ddx[k];
            s.c[k] = ddy[k];
            s.d[k] = direct ? t.write[k] : static_cast<std::uint16_t>(raw + k);
        }
        // This must be complete before the Mov below is emitted, which may move the step that `s`
        // refers to.
        s.count = 4;
        if (direct) {
            Finish(in, t);
            return true;
        }
        Step& m = Emit(StepKind::Mov);
        m.count = static_cast<std::uint8_t>(t.count);
        for (int k = 0; k < t.count; ++k) {
            m.d[k] = t.write[k];
            // The swizzle is looked up by destination component: if it maps y to w, writing y
            // copies raw vector 3.
            m.a[k] = static_cast<std::uint16_t>(raw + shader::SwizzleComponent(sw, t.comps[k]));
        }
        Finish(in, t);
        return true;
    }

    void PushMask()
    {
        ++maskDepth_;
    }

    bool Instruction(const shader::Instruction& in)
    {
        // Emits the steps for one instruction and keeps the block, mask and depth counters in line
        // with the nesting. On false an error has been set by this method or by one it called.
        switch (in.op) {
        case Op::Nop: return true;
        case Op::Mov: return ComponentWise(in, StepKind::Mov, 1);
        case Op::Add: return ComponentWise(in, StepKind::Add, 2);
        case Op::Sub: return ComponentWise(in, StepKind::Sub, 2);
        case Op::Mul: return ComponentWise(in, StepKind::Mul, 2);
        case Op::Mad: return ComponentWise(in, StepKind::Mad, 3);
        case Op::Min: return ComponentWise(in, StepKind::Min, 2);
        case Op::Max: return ComponentWise(in, StepKind::Max, 2);
        case Op::Slt: return ComponentWise(in, StepKind::Slt, 2);
        case Op::Sge: return ComponentWise(in, StepKind::Sge, 2);
        case Op::Frc: return ComponentWise(in, StepKind::Frc, 1);
        case Op::Abs: return ComponentWise(in, StepKind::Abs, 1);
        case Op::Sgn: return ComponentWise(in, StepKind::Sgn, 1);
        case Op::Lrp: return ComponentWise(in, StepKind::Lrp, 3);
        case Op::Cmp: return ComponentWise(in, StepKind::Cmp, 3);
        case Op::Cnd: return ComponentWise(in, StepKind::Cnd, 3);
        case Op::Mova: return ComponentWise(in, StepKind::Round, 1);
        case Op::SetP: {
            if (!ComponentWise(in, StepKind::SetP, 2))
                return false;
            // The compare rides on the step that ComponentWise emitted last but one or last.
            for (auto it = out_.steps.rbegin(); it != out_.steps.rend(); ++it)
                if (it->kind == StepKind::SetP) {
                    it->extra = static_cast<std::uint8_t>(in.compare);
                    break;
                }
            return true;
        }
        case Op::Exp:
        case Op::Expp:
            // In vertex programs below version 2 this op yields four different partial results;
            // elsewhere it is a full exponential replicated to the mask.
            if (in.op == Op::Expp && p_.stage == shader::Stage::Vertex && p_.majorVersion < 2)
                return Positional(in, StepKind::ExpLegacy, 1);
            return Replicated(in, StepKind::Exp, 1, 1, 0, 0);
        case Op::Log:
        case Op::Logp:
            if (in.op == Op::Logp && p_.stage == shader::Stage::Vertex && p_.majorVersion < 2)
                return Positional(in, StepKind::LogLegacy, 1);
            return Replicated(in, StepKind::Log, 1, 1, 0, 0);
        case Op::Rcp: return Replicated(in, StepKind::Rcp, 1, 1, 0, 0);
        case Op::Rsq: return Replicated(in, StepKind::Rsq, 1, 1, 0, 0);
        case Op::Pow: return Replicated(in, StepKind::Pow, 2, 1, 1, 0);
        // The needs are component bits: two components from each of the first two sources and one
        // scalar from the third.
        case Op::Dp2Add: return Replicated(in, StepKind::Dp2Add, 3, 3, 3, 1);
        case Op::Dp3: return Replicated(in, StepKind::Dp3, 2, 7, 7, 0);
        case Op::Dp4: return Replicated(in, StepKind::Dp4, 2, 15, 15, 0);
        case Op::Nrm: return Positional(in, StepKind::Nrm, 1);
        case Op::Crs: return Positional(in, StepKind::Crs, 2);
        case Op::Lit: return Positional(in, StepKind::Lit, 1);
        case Op::Dst: return Positional(in, StepKind::Dst, 2);
        case Op::SinCos: return Positional(in, StepKind::SinCos, 1);
        case Op::M4x4: case Op::M4x3: case Op::M3x4: case Op::M3x3: case Op::M3x2: return Matrix(in);
        case Op::Dsx: return ComponentWise(in, StepKind::Dsx, 1);
        case Op::Dsy: return ComponentWise(in, StepKind::Dsy, 1);
        case Op::TexLd: case Op::TexLdp: case Op::TexLdb: case Op::TexLdl: case Op::TexLdd: return Texture(in);
        case Op::TexKill: {
            std::uint16_t v[4];
            if (!Resolve(in.src[0], 0, 0xF, v))
                return false;
            Step& s = Emit(StepKind::TexKill);
            // With the flag, lanes that are switched off by an enclosing branch are not killed.
            s.flags = Masked() ? 1 : 0;
            for (int k = 0; k < 4; ++k)
                s.a[k] = v[k];
            out_.kills = true;
            return true;
        }
        case Op::If:
            if (in.src[0].file == RegisterFile::ConstBool) {
                // All lanes take the same way, so there is no frame at run time, and mask and if
                // depth stay as they are. The index is taken before the step is emitted and so
                // names the IfBool step.
                blocks_.push_back({Block::UniformIf, out_.steps.size(), {}});
                Emit(StepKind::IfBool).extra = static_cast<std::uint8_t>(in.src[0].index);
                return true;
            } else {
                Step& s = Emit(StepKind::IfPred);
                s.a[0] = static_cast<std::uint16_t>(out_.predicateBase + shader::SwizzleComponent(in.src[0].swizzle, 0));
                // Flag 4 inverts the test, the same bit that MaskedCopy uses for its predicate.
                s.flags = in.src[0].modifier == shader::SourceModifier::Negate ? 4 : 0;
                blocks_.push_back({Block::MaskedIf, out_.steps.size() - 1, {}});
                // From here to the matching EndIf writes go through scratch and a masked copy.
                ++maskDepth_;
                maxIf_ = std::max(maxIf_, ++ifDepth_);
                return true;
            }
        case Op::IfC: {
            std::uint16_t a[4], b[4];
            // Only the first swizzled component of each operand is compared, hence the need of 1.
            if (!Resolve(in.src[0], 0, 1, a) || !Resolve(in.src[1], 1, 1, b))
                return false;
            Step& s = Emit(StepKind::IfCmp);
            s.a[0] = a[0];
            s.b[0] = b[0];
            s.extra = static_cast<std::uint8_t>(in.compare);
            blocks_.push_back({Block::MaskedIf, out_.steps.size() - 1, {}});
            ++maskDepth_;
            maxIf_ = std::max(maxIf_, ++ifDepth_);
            return true;
        }
        case Op::Else: {
            // For a uniform if, suppose IfBool is step 10 and the Jump emitted here is step 13:
            // IfBool gets target 14, the first step of the else part, and `start` becomes 13 so
            // that EndIf can point the Jump past the block.
            Block& b = blocks_.back();
            if (b.kind == Block::UniformIf) {
                b.pending.push_back(out_.steps.size());
                Emit(StepKind::Jump);
                out_.steps[b.start].target = static_cast<std::int32_t>(out_.steps.size());
                b.start = out_.steps.size() - 1;  // the jump, patched at endif
                b.kind = Block::UniformElse;
            } else {
                // The target is the Else step itself, not the one after it. When no lane takes the
                // first part, Else still has to run to work out the mask of the second.
                out_.steps[b.start].target = static_cast<std::int32_t>(out_.steps.size());
                Emit(StepKind::Else);
                b.start = out_.steps.size() - 1;
            }
            return true;
        }
        case Op::EndIf: {
            Block b = blocks_.back();
            blocks_.pop_back();
            if (b.kind == Block::UniformIf || b.kind == Block::UniformElse) {
                // A uniform block emits no end step, so the target is simply whatever comes next.
                out_.steps[b.start].target = static_cast<std::int32_t>(out_.steps.size());
            } else {
                // Set before EndIf is emitted, so the jump lands on EndIf. That step must always
                // run, because it restores the mask and pops the frame.
                out_.steps[b.start].target = static_cast<std::int32_t>(out_.steps.size());
                Emit(StepKind::EndIf);
                --maskDepth_;
                --ifDepth_;
            }
            return true;
        }
        case Op::Loop: case Op::Rep: {
            // Analyse has already decided this. An unmasked loop may use real jumps for its
            // breaks, a masked one has to run until every lane is done.
            bool masked = divergentLoop_[at_];
            Step& s = Emit(StepKind::LoopBegin);
            // Loop names its integer constant in the second source, Rep in the first. Flag 1 means
            // masked and 2 means there is no loop counter.
            s.extra = static_cast<std::uint8_t>(in.op == Op::Loop ? in.src[1].index : in.src[0].index);
            s.flags = static_cast<std::uint8_t>((masked ? 1 : 0) | (in.op == Op::Rep ? 2 : 0));
            blocks_.push_back({masked ? Block::MaskedLoop : Block::Loop, out_.steps.size() - 1, {}});
            if (masked)
                ++maskDepth_;
            maxLoop_ = std::max(maxLoop_, ++loopDepth_);
            return true;
        }
        case Op::EndLoop: case Op::EndRep: {
            Block b = blocks_.back();
            blocks_.pop_back();
            // With LoopBegin at step 5 and LoopEnd at step 9, LoopEnd goes back to 6, while
            // LoopBegin and the collected breaks go to 10.
            Step& s = Emit(StepKind::LoopEnd);
            s.target = static_cast<std::int32_t>(b.start + 1);
            std::int32_t after = static_cast<std::int32_t>(out_.steps.size());
            out_.steps[b.start].target = after;
            for (size_t j : b.pending)
                out_.steps[j].target = after;
            // Mirrors the increment at the loop's start, which was also made for masked loops
            // only.
            if (b.kind == Block::MaskedLoop)
                --maskDepth_;
            --loopDepth_;
            return true;
        }
        case Op::Break: case Op::BreakC: case Op::BreakP: {
            // The innermost loop block.
            Block* loop = nullptr;
            // Ifs may lie between the break and its loop, so the block stack is searched from the
            // top. A break must be inside a loop, because the result is used without a test.
            for (auto it = blocks_.rbegin(); it != blocks_.rend(); ++it)
                if (it->kind == Block::Loop || it->kind == Block::MaskedLoop) {
                    loop = &*it;
                    break;
                }
            // Analyse would have masked the loop if a per-lane if were open here, so just uniform
            // ifs can lie in between. Those own no frames, and leaving by a jump has nothing but
            // the loop frame to remove.
            if (loop->kind == Block::Loop) {
                // Uniform loop and uniform break: leave the loop.
                loop->pending.push_back(out_.steps.size());
                Emit(StepKind::Break);
                return true;
            }
            if (in.op == Op::Break) {
                // Lanes that leave a masked loop are only marked; no target is set and the step
                // after the break follows.
                Emit(StepKind::BreakMask);
            } else if (in.op == Op::BreakC) {
                std::uint16_t a[4], b[4];
                if (!Resolve(in.src[0], 0, 1, a) || !Resolve(in.src[1], 1, 1, b))
                    return false;
                Step& s = Emit(StepKind::BreakCmp);
                s.a[0] = a[0];
                s.b[0] = b[0];
                s.extra = static_cast<std::uint8_t>(in.compare);
            } else {
                Step& s = Emit(StepKind::BreakPred);
                s.a[0] = static_cast<std::uint16_t>(out_.predicateBase + shader::SwizzleComponent(in.src[0].swizzle, 0));
                s.flags = in.src[0].modifier == shader::SourceModifier::Negate ? 4 : 0;
            }
            return true;
        }
        case Op::Call: {
            Step& s = Emit(StepKind::Call);
            // Holds the label number for now; Run replaces it by a step number once the labels are
            // known.
            s.target = in.src[0].index;
            maxCall_ = std::max(maxCall_, 1);
            return true;
        }
        case Op::CallNz: {
            // A boolean constant decides for all lanes at once, whereas a predicate needs a mask
            // that is saved in the call frame.
            if (in.src[1].file == RegisterFile::ConstBool) {
                Step& s = Emit(StepKind::CallNzBool);
                s.target = in.src[0].index;
                s.extra = static_cast<std::uint8_t>(in.src[1].index);
            } else {
                Step& s = Emit(StepKind::CallNzPred);
                s.target = in.src[0].index;
                s.a[0] = static_cast<std::uint16_t>(out_.predicateBase + shader::SwizzleComponent(in.src[1].swizzle, 0));
                s.flags = in.src[1].modifier == shader::SourceModifier::Negate ? 4 : 0;
            }
            return true;
        }
        case Op::Ret:
            // In the main program this ends the run; in a subroutine it goes back to the caller.
            // Clearing the flag returns Masked to the state outside subroutines.
            Emit(inSubroutine_ ? StepKind::Ret : StepKind::Stop);
            inSubroutine_ = false;
            return true;
        case Op::LabelDef:
            // Emits nothing and records the number of the next step, which is where calls will
            // land.
            labels_.push_back({in.src[0].index, static_cast<std::int32_t>(out_.steps.size())});
            inSubroutine_ = true;
            return true;
        default: break;
        }
        error_ = std::string("instruction ") + std::to_string(at_) + ": " + shader::Info(in.op).name +
                 " is not supported";
        return false;
    }

    // Temporaries and outputs that a run may read (or leave) unwritten are zeroed before
    // it; the rest are written first on every path.
    void ZeroAnalysis()
    {
        // Walks the steps in list order, not execution order, and errs towards zeroing. The first
        // access settles the state of a vector. For a program that writes r0.x and then reads
        // r0.xy, x becomes 1 and y becomes 2.
        std::vector<std::uint8_t> state(next_, 0);  // 0 unknown, 1 written first, 2 read first
        bool straight = true;
        auto isRegister = [&](std::uint16_t v) {
            // The range includes the inputs, which lie between temporaries and outputs, but the
            // lists below never add them.
            return (v >= out_.tempBase && v < out_.outputBase + shader::LimitsOf(p_.stage).outputs * 4) ||
                   v == out_.depthVector || (v >= out_.addressBase && v < out_.addressBase + 8);
        };
        for (const Step& s : out_.steps) {
            // Step kinds from Jump onwards are control flow, as in Machine::Run. After the first
            // one a write may be skipped or repeated, so it no longer proves that the vector is
            // written before use.
            if (s.kind >= StepKind::Jump)
                straight = false;
            auto read = [&](std::uint16_t v) {
                if (isRegister(v) && state[v] == 0)
                    state[v] = 2;
            };
            bool usesB = s.kind != StepKind::Mov && s.kind != StepKind::Neg && s.kind != StepKind::Abs &&
                         s.kind != StepKind::AbsNeg;
            // The four entries are checked whatever the count; entries naming the constant or
            // scratch vectors are filtered out by isRegister.
            for (int k = 0; k < 4; ++k) {
                read(s.a[k]);
                if (usesB)
                    read(s.b[k]);
                read(s.c[k]);
            }
            // Both kinds also depend on the old content of their destination: the copy leaves
            // disabled lanes alone and the clamp works in place.
            if (s.kind == StepKind::MaskedCopy || s.kind == StepKind::Saturate)
                for (int k = 0; k < s.count; ++k)
                    read(s.d[k]);
            // Runs after the reads of the same step, so a step that reads and writes one vector
            // counts as reading it first.
            for (int k = 0; k < 4; ++k)
                if (isRegister(s.d[k]) && state[s.d[k]] == 0)
                    state[s.d[k]] = straight ? 1 : 2;
        }
        const shader::Limits& l = shader::LimitsOf(p_.stage);
        for (std::uint32_t v = out_.tempBase; v < out_.inputBase; ++v)
            if (state[v] == 2)
                out_.zeroAtStart.push_back(static_cast<std::uint16_t>(v));
        // Outputs are read after the run, so even one that no step touches is zeroed. Relative
        // output steps do not list their destination, which leaves those registers in the list as
        // well.
        for (std::uint32_t v = out_.outputBase; v < out_.outputBase + l.outputs * 4u; ++v)
            if (state[v] != 1)
                out_.zeroAtStart.push_back(static_cast<std::uint16_t>(v));
        if (state[out_.depthVector] != 1)
            out_.zeroAtStart.push_back(out_.depthVector);
        // Covers the four address and the four predicate vectors, which Layout placed side by
        // side.
        for (int k = 0; k < 8; ++k)
            if (state[out_.addressBase + k] == 2)
                out_.zeroAtStart.push_back(static_cast<std::uint16_t>(out_.addressBase + k));
        for (const shader::Instruction& in : p_.code)
            if (in.dst.file == RegisterFile::DepthOut && shader::Info(in.op).hasDestination)
                out_.writesDepth = true;
    }

    struct Block {
        // UniformIf and UniformElse use jumps alone, MaskedIf keeps a mask frame at run time, and
        // the two loop kinds decide how a break inside them is translated.
        enum Kind { UniformIf, UniformElse, MaskedIf, Loop, MaskedLoop } kind;
        // Number of the step whose target is still open. An else moves it from the if step to the
        // step that ends the first part.
        size_t start;
        // For loops, the Break steps to be pointed past the loop when its end is reached.
        std::vector<size_t> pending;
    };

    const shader::Program& p_;
    CompiledProgram& out_;
    std::string& error_;
    // Next free arena vector, and after translation the size of the arena.
    std::uint32_t next_ = 0;
    std::uint16_t scratchSource_ = 0, scratchResult_ = 0, scratchExtra_ = 0;
    // Indexed by instruction number and meaningful at Loop and Rep instructions.
    std::vector<bool> divergentLoop_;
    std::vector<Block> blocks_;
    // Label number and the step it stands for.
    std::vector<std::pair<std::int32_t, std::int32_t>> labels_;
    // Open per-lane ifs plus masked loops, open per-lane ifs, and open loops of either kind.
    int maskDepth_ = 0, ifDepth_ = 0, loopDepth_ = 0;
    int maxIf_ = 0, maxLoop_ = 0, maxCall_ = 0;
    // Set by a label and cleared by Ret, so it follows the order of the instructions and not the
    // calls.
    bool inSubroutine_ = false;
    size_t at_ = 0;
};

}  // namespace

int CompiledProgram::OutputFor(shader::Semantic s) const
{
    // Gives the output register declared with this semantic, or -1 if there is none.
    const shader::Declaration* d = source.FindOutput(s);
    return d ? d->index : -1;
}

std::shared_ptr<const CompiledProgram> CompileProgram(const shader::Program& program, std::string* error)
{
    // Returns null on failure. `error` may be null, in which case the message goes into a local
    // string and is lost.
    auto out = std::make_shared<CompiledProgram>();
    std::string scratch;
    if (!Compiler(program, out.get(), error ? error : &scratch).Run())
        return nullptr;
    return out;
}

const shader::Program& SourceOf(const CompiledProgram& program)
{
    return program.source;
}

void InputsRead(const CompiledProgram& program, const TextureUnit* const* units, int unitCount, std::uint8_t* masks,
                int maskCount)
{
    // Sets one bit per input component that some step may read, in one byte per register. It may
    // report too much, since it also looks at operands a step does not use.
    std::memset(masks, 0, static_cast<std::size_t>(maskCount));
    const std::uint32_t first = program.inputBase;
    const std::uint32_t end = first + static_cast<std::uint32_t>(shader::LimitsOf(program.source.stage).inputs) * 4;
    auto read = [&](std::uint16_t v) {
        if (v < first || v >= end)
            return;
        std::uint32_t reg = (v - first) / 4;
        // For vector first + 6 the register is 1 and the component 2, so masks[1] gets bit 4.
        // Registers beyond maskCount are dropped.
        if (reg < static_cast<std::uint32_t>(maskCount))
            masks[reg] = static_cast<std::uint8_t>(masks[reg] | (1u << ((v - first) % 4)));
    };
    for (const Step& s : program.steps) {
        if (s.kind == StepKind::RelInput) {
            // The register is chosen at run time, so each input has to be taken as read.
            std::memset(masks, 0xF, static_cast<std::size_t>(maskCount));
            return;
        }
        if (s.kind != StepKind::Tex) {
            for (int k = 0; k < 4; ++k) {
                read(s.a[k]);
                read(s.b[k]);
                read(s.c[k]);
            }
            continue;
        }
        // Texture coordinates: u and v always; w for cube and volume textures; q for the modes that
        // read it; the gradients of texldd.
        const TextureUnit* unit = s.extra < unitCount && units ? units[s.extra] : nullptr;
        auto mode = static_cast<SampleMode>(s.flags);
        read(s.a[0]);
        read(s.a[1]);
        if (!unit || unit->cube || unit->volume)
            read(s.a[2]);
        if (mode == SampleMode::Projective || mode == SampleMode::Bias || mode == SampleMode::Level)
            read(s.a[3]);
        if (mode == SampleMode::Gradient)
            for (int k = 0; k < 4; ++k) {
                read(s.b[k]);
                read(s.c[k]);
            }
    }
}

std::vector<std::uint16_t> ZeroListFor(const CompiledProgram& program, std::uint32_t outputsRead, bool depthRead)
{
    // Narrows zeroAtStart for a caller that will not look at every output. Bit r of outputsRead
    // stands for output register r, and depthRead for the depth value.
    std::vector<bool> readByStep(program.arenaVectors, false);
    for (const Step& s : program.steps) {
        if (s.kind == StepKind::RelOutput || s.kind == StepKind::RelInput)
            return program.zeroAtStart;  // registers chosen at run time
        for (int k = 0; k < 4; ++k) {
            // Operands are marked whatever the count, which can only keep more registers in the
            // list.
            readByStep[s.a[k]] = readByStep[s.b[k]] = readByStep[s.c[k]] = true;
            if (s.kind == StepKind::MaskedCopy || s.kind == StepKind::Saturate)
                readByStep[s.d[k]] = true;
        }
    }
    const std::uint32_t outputs = static_cast<std::uint32_t>(shader::LimitsOf(program.source.stage).outputs);
    std::vector<std::uint16_t> list;
    for (std::uint16_t v : program.zeroAtStart) {
        bool needed = readByStep[v];
        if (v == program.depthVector)
            needed = needed || depthRead;
        else if (v >= program.outputBase && v < program.outputBase + outputs * 4)
            needed = needed || (outputsRead >> ((v - program.outputBase) / 4) & 1);
        else
            needed = true;
        if (needed)
            list.push_back(v);
    }
    return list;
}

bool NeedsQuads(const CompiledProgram& program, const TextureUnit* const* units, int unitCount)
{
    // True if lanes must be grouped in fours so that differences between neighbours exist: for the
    // derivative steps, and for sampling where the unit needs a level of detail that the
    // instruction does not give explicitly.
    for (const Step& s : program.steps) {
        if (s.kind == StepKind::Dsx || s.kind == StepKind::Dsy)
            return true;
        if (s.kind != StepKind::Tex)
            continue;
        auto mode = static_cast<SampleMode>(s.flags);
        if (mode == SampleMode::Level || mode == SampleMode::Gradient)
            continue;
        const TextureUnit* unit = s.extra < unitCount && units ? units[s.extra] : nullptr;
        if (unit && unit->texture && unit->needsLod)
            return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------
// Execution

Machine::Machine()
{
    // Room for the deepest if and loop nesting that Compiler::Run accepts, so pushing frames
    // within those limits does not allocate during a run.
    ifs_.reserve(32);
    loops_.reserve(8);
    calls_.reserve(8);
}

void Machine::Bind(const CompiledProgram& program, const Constants& constants, const TextureUnit* const* units,
                   int unitCount)
{
    // Only pointers to the program and the units are kept, so both must outlive the runs. Constant
    // values are copied into the machine, and a later change to them needs a new Bind.
    program_ = &program;
    // A zero list or compiled function from an earlier program would not match this one's vectors,
    // so both are dropped and have to be set again after Bind.
    zeroList_ = nullptr;
    compiled_ = nullptr;
    // The arena only grows. Registers may still hold values from another program, which is why Run
    // zeroes those listed.
    if (arena_.size() < program.arenaVectors)
        arena_.resize(program.arenaVectors);
    for (int i = 0; i < kLanes; ++i) {
        arena_[kZeroVector].v[i] = 0.0f;
        arena_[kOneVector].v[i] = 1.0f;
    }
    const shader::Program& p = program.source;
    auto floatValue = [&](std::uint32_t reg, int c) -> float {
        // Definitions inside the program win over the caller's constants. A register beyond the
        // caller's count, or a null array, reads as zero.
        for (const shader::FloatDefinition& d : p.floatDefinitions)
            if (d.index == reg)
                return d.value[static_cast<size_t>(c)];
        return reg < constants.floatCount && constants.floats ? constants.floats[reg * 4 + static_cast<std::uint32_t>(c)]
                                                              : 0.0f;
    };
    // Each component is spread over all lanes once here, so steps can use constants like any other
    // vector.
    for (const CompiledProgram::ConstantSlot& slot : program.constants)
        for (int c = 0; c < 4; ++c) {
            float v = floatValue(slot.reg, c);
            float* dst = arena_[slot.vector + static_cast<std::uint32_t>(c)].v;
            for (int i = 0; i < kLanes; ++i)
                dst[i] = v;
        }
    if (program.relativeConstants) {
        std::uint32_t n = shader::LimitsOf(p.stage).floatConsts;
        // Sized to the stage's full constant range, because the register chosen at run time can be
        // any of them.
        constTable_.assign(n * 4, 0.0f);
        for (std::uint32_t r = 0; r < n; ++r)
            for (int c = 0; c < 4; ++c)
                constTable_[r * 4 + static_cast<std::uint32_t>(c)] = floatValue(r, c);
    }
    for (std::uint32_t r = 0; r < 16; ++r) {
        for (std::uint32_t c = 0; c < 4; ++c)
            ints_[r][c] = r < constants.intCount && constants.ints ? constants.ints[r * 4 + c] : 0;
        bools_[r] = r < constants.boolCount && constants.bools ? constants.bools[r] != 0 : false;
    }
    // Comes after the caller's values, so that definitions in the program override them.
    for (const shader::IntDefinition& d : p.intDefinitions)
        for (int c = 0; c < 4; ++c)
            ints_[d.index][c] = d.value[static_cast<size_t>(c)];
    for (const shader::BoolDefinition& d : p.boolDefinitions)
        bools_[d.index] = d.value;
    // Entries past the caller's count are set to null and do not keep units from an earlier Bind.
    for (int i = 0; i < kMaxPixelSamplers; ++i)
        units_[i] = i < unitCount && units ? units[i] : nullptr;
}

namespace {

inline bool Any(const LaneMask m)
{
    // Collects the lanes without an early exit, which suits a short fixed-length loop.
    std::uint32_t a = 0;
    for (int i = 0; i < kLanes; ++i)
        a |= m[i];
    return a != 0;
}

// out[i] = a[i] cmp b[i] ? ~0 : 0, the comparison chosen once for all lanes.
inline void CompareLanes(shader::Compare c, const float* a, const float* b, LaneMask out)
{
    switch (c) {
    case shader::Compare::Gt: for (int i = 0; i < kLanes; ++i) out[i] = a[i] > b[i] ? ~0u : 0u; break;
    case shader::Compare::Eq: for (int i = 0; i < kLanes; ++i) out[i] = a[i] == b[i] ? ~0u : 0u; break;
    case shader::Compare::Ge: for (int i = 0; i < kLanes; ++i) out[i] = a[i] >= b[i] ? ~0u : 0u; break;
    case shader::Compare::Lt: for (int i = 0; i < kLanes; ++i) out[i] = a[i] < b[i] ? ~0u : 0u; break;
    case shader::Compare::Ne: for (int i = 0; i < kLanes; ++i) out[i] = a[i] != b[i] ? ~0u : 0u; break;
    case shader::Compare::Le: for (int i = 0; i < kLanes; ++i) out[i] = a[i] <= b[i] ? ~0u : 0u; break;
    default: for (int i = 0; i < kLanes; ++i) out[i] = 0u; break;
    }
}

// out[i] = (p[i] != 0) != negate ? ~0 : 0.
inline void PredicateLanes(const float* p, bool negate, LaneMask out)
{
    // Inverting all bits turns a full mask into an empty one and the reverse, so no branch per
    // lane is needed.
    const std::uint32_t flip = negate ? ~0u : 0u;
    for (int i = 0; i < kLanes; ++i)
        out[i] = (p[i] != 0.0f ? ~0u : 0u) ^ flip;
}

// d[i] = on[i] ? a[i] : d[i] bit for bit, as a mask and not a branch per lane, so that
// the loop vectorizes.
inline void SelectLanes(const std::uint32_t* on, const float* a, float* d)
{
    // The copies through integer arrays avoid type punning and keep NaN patterns unchanged. `on`
    // must hold full or empty masks, as other values would mix bits of both numbers.
    std::uint32_t x[kLanes], y[kLanes];
    std::memcpy(x, a, sizeof x);
    std::memcpy(y, d, sizeof y);
    for (int i = 0; i < kLanes; ++i)
        y[i] = (x[i] & on[i]) | (y[i] & ~on[i]);
    std::memcpy(d, y, sizeof y);
}

inline std::int32_t ToIndex(float f)
{
    // Written as a negated range test so that NaN is caught too; converting NaN or a huge float to
    // an integer would be undefined. The large negative result makes a relative constant read fall
    // out of range and give zero.
    if (!(f > -1e6f && f < 1e6f))
        return -1000000;
    // Rounds to the nearest integer with halves going up: 2.5 becomes 3 and -2.5 becomes -2.
    return static_cast<std::int32_t>(std::floor(f + 0.5f));
}

}  // namespace

// Loops over the lanes with `i` as the index; the statement or block after it is the body.
#define LANES for (int i = 0; i < kLanes; ++i)

// Every step outside control flow; `kind` is the step's own, known at compile time where
// the per-kind functions the compiled tier calls inline it, so both executors share one
// meaning of the steps that code does not generate.
inline __attribute__((always_inline)) void Machine::ExecuteAs(StepKind kind, const Step& s, bool quads)
{
    // Taken once per call, since the arena is resized in Bind and not by any step.
    const CompiledProgram& prog = *program_;
    LaneVector* A = arena_.data();
    switch (kind) {
// Clamping directly after the arithmetic works on the vector just written and saves a separate
// step. The flag is set by Compiler::ComponentWise.
#define LOOP_SAT(expr)                                           \
    LANES d[i] = (expr);                                         \
    if (s.flags & kSaturateFlag)                                 \
        SaturateLanes(d, d);
// The __restrict pointers are valid because MakeTarget and Resolve send overlapping operands
// through other vectors. The closing break leaves the switch, so the cases below need none of
// their own.
#define UNARY(expr)                                              \
    for (int k = 0, n = s.count; k < n; ++k) {                   \
        float* __restrict d = A[s.d[k]].v;                       \
        const float* __restrict a = A[s.a[k]].v;                 \
        LOOP_SAT(expr)                                           \
    }                                                            \
    break;
#define BINARY(expr)                                             \
    for (int k = 0, n = s.count; k < n; ++k) {                   \
        float* __restrict d = A[s.d[k]].v;                       \
        const float* __restrict a = A[s.a[k]].v;                 \
        const float* __restrict b = A[s.b[k]].v;                 \
        LOOP_SAT(expr)                                           \
    }                                                            \
    break;
#define TERNARY(expr)                                            \
    for (int k = 0, n = s.count; k < n; ++k) {                   \
        float* __restrict d = A[s.d[k]].v;                       \
        const float* __restrict a = A[s.a[k]].v;                 \
        const float* __restrict b = A[s.b[k]].v;                 \
        const float* __restrict c = A[s.c[k]].v;                 \
        LOOP_SAT(expr)                                           \
    }                                                            \
    break;
    // Comparisons with NaN are false, so Min and Max then return b, Slt and Sge give 0, and Cmp
    // and Cnd select c. Lrp weighs b by a: for a 0.25, b 8 and c 4 it gives 5.
    case StepKind::Mov: UNARY(a[i])
    case StepKind::Add: BINARY(a[i] + b[i])
    case StepKind::Sub: BINARY(a[i] - b[i])
    case StepKind::Mul: BINARY(a[i] * b[i])
    case StepKind::Mad: TERNARY(a[i] * b[i] + c[i])
    case StepKind::Min: BINARY(a[i] < b[i] ? a[i] : b[i])
    case StepKind::Max: BINARY(a[i] >= b[i] ? a[i] : b[i])
    case StepKind::Slt: BINARY(a[i] < b[i] ? 1.0f : 0.0f)
    case StepKind::Sge: BINARY(a[i] >= b[i] ? 1.0f : 0.0f)
    case StepKind::Frc: UNARY(a[i] - std::floor(a[i]))
    case StepKind::Abs: UNARY(std::fabs(a[i]))
    case StepKind::Neg: UNARY(-a[i])
    case StepKind::AbsNeg: UNARY(-std::fabs(a[i]))
    case StepKind::Lrp: TERNARY(a[i] * (b[i] - c[i]) + c[i])
    case StepKind::Cmp: TERNARY(a[i] >= 0.0f ? b[i] : c[i])
    case StepKind::Cnd: TERNARY(a[i] > 0.5f ? b[i] : c[i])
    case StepKind::Sgn: UNARY(a[i] < 0.0f ? -1.0f : (a[i] > 0.0f ? 1.0f : 0.0f))
    case StepKind::Round: UNARY(static_cast<float>(ToIndex(a[i])))
    case StepKind::Saturate:
        for (int k = 0; k < s.count; ++k)
            SaturateLanes(A[s.d[k]].v, A[s.d[k]].v);
        break;
    case StepKind::SetP: {
        // ComponentWise does not know the comparison; the SetP case of Compiler::Instruction
        // stores it in `extra`. The result is 1 or 0 as a float, which PredicateLanes later tests
        // against zero.
        auto cmp = static_cast<shader::Compare>(s.extra);
        for (int k = 0; k < s.count; ++k) {
            float* d = A[s.d[k]].v;
            const float* a = A[s.a[k]].v;
            const float* b = A[s.b[k]].v;
            LANES d[i] = Compare(cmp, a[i], b[i]) ? 1.0f : 0.0f;
        }
        break;
    }
// The value is computed into a local vector first and then copied to each written component. It is
// a bare block and not a do-while, because the break has to leave the switch.
#define REPLICATE(expr)                              \
    {                                                \
        LaneVector r;                                \
        const float* __restrict a0 = A[s.a[0]].v;    \
        (void)a0;                                    \
        LANES r.v[i] = (expr);                       \
        for (int k = 0; k < s.count; ++k)            \
            std::memcpy(A[s.d[k]].v, r.v, sizeof r); \
        break;                                       \
    }
    // Log, Rsq and Pow take the absolute value of their first operand, so negative input gives no
    // NaN from the sign. Zero is passed on as the math library and division handle it: Log gives
    // minus infinity, and Rcp and Rsq an infinity.
    case StepKind::Exp: REPLICATE(std::exp2(a0[i]))
    case StepKind::Log: REPLICATE(std::log2(std::fabs(a0[i])))
    case StepKind::Rcp: REPLICATE(1.0f / a0[i])
    case StepKind::Rsq: REPLICATE(1.0f / std::sqrt(std::fabs(a0[i])))
    case StepKind::Pow: {
        const float* b0 = A[s.b[0]].v;
        REPLICATE(std::pow(std::fabs(a0[i]), b0[i]))
    }
    case StepKind::Dp2Add: {
        const float *a1 = A[s.a[1]].v, *b0 = A[s.b[0]].v, *b1 = A[s.b[1]].v, *c0 = A[s.c[0]].v;
        REPLICATE(a0[i] * b0[i] + a1[i] * b1[i] + c0[i])
    }
    case StepKind::Dp3: {
        const float *a1 = A[s.a[1]].v, *a2 = A[s.a[2]].v;
        const float *b0 = A[s.b[0]].v, *b1 = A[s.b[1]].v, *b2 = A[s.b[2]].v;
        REPLICATE(a0[i] * b0[i] + a1[i] * b1[i] + a2[i] * b2[i])
    }
    case StepKind::Dp4: {
        const float *a1 = A[s.a[1]].v, *a2 = A[s.a[2]].v, *a3 = A[s.a[3]].v;
        const float *b0 = A[s.b[0]].v, *b1 = A[s.b[1]].v, *b2 = A[s.b[2]].v, *b3 = A[s.b[3]].v;
        REPLICATE(a0[i] * b0[i] + a1[i] * b1[i] + a2[i] * b2[i] + a3[i] * b3[i])
    }
    case StepKind::Nrm: {
        // The length comes from xyz, but w is scaled as well: (3, 0, 4, 10) has length 5 and
        // becomes (0.6, 0, 0.8, 2). A zero vector gives NaN, as zero is multiplied by infinity.
        LaneVector inv;
        const float *x = A[s.a[0]].v, *y = A[s.a[1]].v, *z = A[s.a[2]].v;
        LANES inv.v[i] = 1.0f / std::sqrt(x[i] * x[i] + y[i] * y[i] + z[i] * z[i]);
        LaneVector r[4];
        for (int k = 0; k < 4; ++k) {
            const float* a = A[s.a[k]].v;
            LANES r[k].v[i] = a[i] * inv.v[i];
        }
        // Copies only components in the write mask, after all results are complete.
        for (int k = 0; k < 4; ++k)
            if (s.flags & (1 << k))
                std::memcpy(A[s.d[k]].v, r[k].v, sizeof(LaneVector));
        break;
    }
    case StepKind::Crs: {
        const float *ax = A[s.a[0]].v, *ay = A[s.a[1]].v, *az = A[s.a[2]].v;
        const float *bx = A[s.b[0]].v, *by = A[s.b[1]].v, *bz = A[s.b[2]].v;
        // Local results keep every product reading unchanged operands; (1, 0, 0) and (0, 1, 0)
        // give (0, 0, 1).
        LaneVector r[3];
        LANES {
            r[0].v[i] = ay[i] * bz[i] - az[i] * by[i];
            r[1].v[i] = az[i] * bx[i] - ax[i] * bz[i];
            r[2].v[i] = ax[i] * by[i] - ay[i] * bx[i];
        }
        for (int k = 0; k < 3; ++k)
            if (s.flags & (1 << k))
                std::memcpy(A[s.d[k]].v, r[k].v, sizeof(LaneVector));
        break;
    }
    case StepKind::Lit: {
        // Lighting factors from x, y and the exponent in w: x 0.5, y 0.5 and w 2 give (1, 0.5,
        // 0.25, 1). The third stays 0 unless both x and y are positive, which also keeps pow away
        // from negative bases.
        const float *x = A[s.a[0]].v, *y = A[s.a[1]].v, *w = A[s.a[3]].v;
        LaneVector r[4];
        LANES {
            float p = std::min(std::max(w[i], -127.9961f), 127.9961f);
            r[0].v[i] = 1.0f;
            r[1].v[i] = x[i] > 0.0f ? x[i] : 0.0f;
            r[2].v[i] = (x[i] > 0.0f && y[i] > 0.0f) ? std::pow(y[i], p) : 0.0f;
            r[3].v[i] = 1.0f;
        }
        for (int k = 0; k < 4; ++k)
            if (s.flags & (1 << k))
                std::memcpy(A[s.d[k]].v, r[k].v, sizeof(LaneVector));
        break;
    }
    case StepKind::Dst: {
        // Builds (1, ay * by, az, bw), so the operands' other components are not read.
        const float *ay = A[s.a[1]].v, *az = A[s.a[2]].v, *by = A[s.b[1]].v, *bw = A[s.b[3]].v;
        LaneVector r[4];
        LANES {
            r[0].v[i] = 1.0f;
            r[1].v[i] = ay[i] * by[i];
            r[2].v[i] = az[i];
            r[3].v[i] = bw[i];
        }
        for (int k = 0; k < 4; ++k)
            if (s.flags & (1 << k))
                std::memcpy(A[s.d[k]].v, r[k].v, sizeof(LaneVector));
        break;
    }
    case StepKind::ExpLegacy: case StepKind::LogLegacy: {
        const float* x = A[s.a[0]].v;
        LaneVector r[4];
        LANES {
            if (kind == StepKind::ExpLegacy) {
                // For 2.5 this gives 4, 0.5, about 5.66 and 1: the power of the whole part, the
                // fraction, and the full power.
                float f = std::floor(x[i]);
                r[0].v[i] = std::exp2(f);
                r[1].v[i] = x[i] - f;
                r[2].v[i] = std::exp2(x[i]);
            } else {
                float v = std::fabs(x[i]);
                int e = 0;
                // For 10 frexp yields 0.625 and exponent 4, so the results are 3 and 1.25, and
                // 1.25 times 2 to the third is 10 again. Zero is kept apart and gives minus
                // infinity for the exponent.
                float m = v > 0.0f && std::isfinite(v) ? std::frexp(v, &e) : 0.0f;
                // frexp gives [0.5, 1); the model wants [1, 2).
                r[0].v[i] = v > 0.0f ? static_cast<float>(e - 1) : -INFINITY;
                r[1].v[i] = m * 2.0f;
                r[2].v[i] = std::log2(v);
            }
            r[3].v[i] = 1.0f;
        }
        for (int k = 0; k < 4; ++k)
            if (s.flags & (1 << k))
                std::memcpy(A[s.d[k]].v, r[k].v, sizeof(LaneVector));
        break;
    }
    case StepKind::SinCos: {
        const float* x = A[s.a[0]].v;
        // Cosine goes to x and sine to y. Local vectors hold both until the input is no longer
        // needed.
        LaneVector c, sn;
        LANES {
            c.v[i] = std::cos(x[i]);
            sn.v[i] = std::sin(x[i]);
        }
        if (s.flags & 1)
            std::memcpy(A[s.d[0]].v, c.v, sizeof c);
        if (s.flags & 2)
            std::memcpy(A[s.d[1]].v, sn.v, sizeof sn);
        break;
    }
    case StepKind::Dsx: case StepKind::Dsy:
        for (int k = 0; k < s.count; ++k) {
            float* __restrict d = A[s.d[k]].v;
            const float* __restrict a = A[s.a[k]].v;
            // Without quads the neighbouring lanes have no known position relative to each other,
            // so the derivative is taken as zero.
            if (!quads) {
                LANES d[i] = 0.0f;
                continue;
            }
            // Lanes q to q + 3 are top left, top right, bottom left and bottom right, and kLanes
            // has to be a multiple of 4. Values 1, 3, 2, 6 give x differences of 2 in the top row
            // and 4 in the bottom row, and y differences of 1 on the left and 3 on the right.
            for (int q = 0; q < kLanes; q += 4) {
                if (kind == StepKind::Dsx) {
                    float top = a[q + 1] - a[q], bottom = a[q + 3] - a[q + 2];
                    d[q] = d[q + 1] = top;
                    d[q + 2] = d[q + 3] = bottom;
                } else {
                    float left = a[q + 2] - a[q], right = a[q + 3] - a[q + 1];
                    d[q] = d[q + 2] = left;
                    d[q + 1] = d[q + 3] = right;
                }
            }
        }
        break;
    case StepKind::TexKill: {
        // One negative component is enough to kill a lane; zero and NaN do not. The result is only
        // collected in killed_, and the lane goes on executing, so its values stay available to
        // neighbours in the quad.
        const float *x = A[s.a[0]].v, *y = A[s.a[1]].v, *z = A[s.a[2]].v, *w = A[s.a[3]].v;
        LANES {
            std::uint32_t k = (x[i] < 0.0f || y[i] < 0.0f || z[i] < 0.0f || w[i] < 0.0f) ? ~0u : 0u;
            killed_[i] |= (s.flags & 1) ? (k & exec_[i]) : k;
        }
        break;
    }
    case StepKind::Tex: {
        const TextureUnit* unit = units_[s.extra];
        const auto mode = static_cast<SampleMode>(s.flags);
        float* out[4] = {A[s.d[0]].v, A[s.d[1]].v, A[s.d[2]].v, A[s.d[3]].v};
        // Shortcut for units that need no level of detail: it takes just u, v and q and skips the
        // gradients. A null unit goes the general way below.
        if (unit && unit->lanes && !unit->needsLod) {
            SampleWithoutLod(*unit, mode == SampleMode::Projective, A[s.a[0]].v, A[s.a[1]].v, A[s.a[3]].v, out);
            break;
        }
        const float* coords[4] = {A[s.a[0]].v, A[s.a[1]].v, A[s.a[2]].v, A[s.a[3]].v};
        const float* ddx[4] = {A[s.b[0]].v, A[s.b[1]].v, A[s.b[2]].v, A[s.b[3]].v};
        const float* ddy[4] = {A[s.c[0]].v, A[s.c[1]].v, A[s.c[2]].v, A[s.c[3]].v};
        SampleTexture(unit, mode, coords, ddx, ddy, quads, out);
        break;
    }
    case StepKind::MaskedCopy: {
        // Lanes off the execution mask or the predicate keep their value.
        const std::uint32_t allExec = (s.flags & 1) ? 0u : ~0u, allPred = (s.flags & 2) ? 0u : ~0u;
        for (int k = 0; k < s.count; ++k) {
            LaneMask on;
            PredicateLanes(A[s.b[k]].v, s.flags & 4, on);
            LANES on[i] = (exec_[i] | allExec) & (on[i] | allPred);
            SelectLanes(on, A[s.a[k]].v, A[s.d[k]].v);
        }
        break;
    }
    case StepKind::RelConst: {
        // The sum is formed in 64 bits so that a large loop counter cannot overflow. Each lane may
        // address a different register, and one outside the table reads as zero.
        std::int32_t n = static_cast<std::int32_t>(constTable_.size() / 4);
        const float* addr = A[s.b[0]].v;
        std::int32_t aL = loops_.empty() ? 0 : loops_.back().counter;
        for (int k = 0; k < s.count; ++k) {
            float* d = A[s.d[k]].v;
            LANES {
                std::int64_t r = static_cast<std::int64_t>(s.target) + ((s.flags & 1) ? aL : ToIndex(addr[i]));
                d[i] = r >= 0 && r < n ? constTable_[static_cast<size_t>(r) * 4 + s.c[k]] : 0.0f;
            }
        }
        break;
    }
    case StepKind::RelInput: {
        std::int32_t aL = loops_.empty() ? 0 : loops_.back().counter;
        // The loop counter is shared by the lanes, so a whole vector can be copied. Outside a loop
        // the counter counts as 0.
        std::int64_t r = static_cast<std::int64_t>(s.target) + aL;
        bool ok = r >= 0 && r < shader::LimitsOf(prog.source.stage).inputs;
        for (int k = 0; k < s.count; ++k) {
            float* d = A[s.d[k]].v;
            if (ok)
                std::memcpy(d, A[prog.inputBase + r * 4 + s.c[k]].v, sizeof(LaneVector));
            else
                std::memset(d, 0, sizeof(LaneVector));
        }
        break;
    }
    case StepKind::RelOutput: {
        std::int32_t aL = loops_.empty() ? 0 : loops_.back().counter;
        std::int64_t r = static_cast<std::int64_t>(s.target) + aL;
        // A write outside the output registers is dropped, since there is no vector for it.
        if (r < 0 || r >= shader::LimitsOf(prog.source.stage).outputs)
            break;
        LaneMask on;
        LANES on[i] = (s.flags & 1) ? exec_[i] : ~0u;
        for (int k = 0; k < s.count; ++k)
            SelectLanes(on, A[s.a[k]].v, A[prog.outputBase + r * 4 + s.c[k]].v);
        break;
    }
    default: break;
    }
#undef LOOP_SAT
#undef UNARY
#undef BINARY
#undef TERNARY
#undef REPLICATE
}

template <StepKind kind>
void Machine::StepOf(Machine* machine, const Step* step, std::uint32_t quads)
{
    // Fixes the kind at compile time, so the inlined switch shrinks to one case behind a plain
    // function signature.
    machine->ExecuteAs(kind, *step, quads != 0);
}

Machine::StepFunction Machine::StepFor(StepKind kind)
{
    // Returns null for control steps, which are served by ControlFor instead.
    switch (kind) {
#define STEP(k) \
    case StepKind::k: return &StepOf<StepKind::k>;
        STEP(Mov) STEP(Add) STEP(Sub) STEP(Mul) STEP(Mad) STEP(Min) STEP(Max) STEP(Slt) STEP(Sge) STEP(Frc)
        STEP(Abs) STEP(Neg) STEP(AbsNeg) STEP(Lrp) STEP(Cmp) STEP(Cnd) STEP(Sgn) STEP(Saturate) STEP(Round)
        STEP(Exp) STEP(Log) STEP(Rcp) STEP(Rsq) STEP(ExpLegacy) STEP(LogLegacy) STEP(Pow) STEP(Dp2Add) STEP(Dp3)
        STEP(Dp4) STEP(Nrm) STEP(Crs) STEP(Lit) STEP(Dst) STEP(SinCos) STEP(SetP) STEP(Dsx) STEP(Dsy) STEP(TexKill)
        STEP(Tex) STEP(MaskedCopy) STEP(RelConst) STEP(RelInput) STEP(RelOutput)
#undef STEP
    default: return nullptr;
    }
}

void Machine::Run(bool quads)
{
    // Needs a previous Bind. The zeroing, masks, empty stacks and iteration budget are set up
    // before the choice of executor, so both start from the same state.
    const CompiledProgram& prog = *program_;
    LaneVector* A = arena_.data();
    // A list supplied separately, as ZeroListFor produces, replaces the program's own full list.
    for (std::uint16_t v : zeroList_ ? *zeroList_ : prog.zeroAtStart)
        std::memset(A[v].v, 0, sizeof(LaneVector));
    LANES {
        exec_[i] = ~0u;
        killed_[i] = 0;
    }
    // A Stop can be reached with frames still open, so the stacks are emptied at the start of each
    // run.
    ifs_.clear();
    loops_.clear();
    calls_.clear();
    // Nested loops could run 255^4 times; the shader models promise 65535 executed loop
    // iterations, and that is where a run stops looping.
    iterationBudget_ = 65536;
    if (compiled_) {
        compiled_(A[0].v, this, prog.steps.data(), quads ? 1u : 0u);
        return;
    }
    const Step* steps = prog.steps.data();
    std::int32_t pc = 0;
    while (true) {
        const Step& s = steps[pc];
        // Relies on the order of StepKind: kinds before Jump do work and fall through to the next
        // step, the others choose the step that follows.
        if (s.kind < StepKind::Jump) {
            ExecuteAs(s.kind, s, quads);
            ++pc;
        } else if (s.kind == StepKind::Stop) {
            return;
        } else {
            pc = Control(pc);
        }
    }
}

// The control steps; `kind` is the step's own, known at compile time where the per-kind
// functions call it.
inline __attribute__((always_inline)) std::int32_t Machine::ControlAs(StepKind kind, std::int32_t at)
{
    LaneVector* A = arena_.data();
    const Step& s = program_->steps[static_cast<std::size_t>(at)];
    // By default execution goes on with the next step; the cases below change this where they
    // branch.
    std::int32_t pc = at + 1;
    switch (kind) {
    case StepKind::Jump: pc = s.target; break;
    case StepKind::IfBool:
        if (!bools_[s.extra])
            pc = s.target;
        break;
    case StepKind::IfCmp: case StepKind::IfPred: {
        // The frame is pushed even if no lane passes, because the Else or EndIf step that is
        // reached next expects it.
        IfFrame& f = ifs_.emplace_back();
        if (kind == StepKind::IfCmp)
            CompareLanes(static_cast<shader::Compare>(s.extra), A[s.a[0]].v, A[s.b[0]].v, f.cond);
        else
            PredicateLanes(A[s.a[0]].v, s.flags & 4, f.cond);
        LANES {
            f.parent[i] = exec_[i];
            exec_[i] &= f.cond[i];
        }
        if (!Any(exec_))
            pc = s.target;  // straight to the else or endif step
        break;
    }
    case StepKind::Else: {
        // Takes the lanes that entered the if and failed its test, less those that left the loop
        // meanwhile. If four lanes enter, lanes 0 and 1 pass and lane 0 breaks, the else part runs
        // lanes 2 and 3.
        IfFrame& f = ifs_.back();
        const std::uint32_t* broken = loops_.empty() || !loops_.back().masked ? nullptr : loops_.back().broken;
        LANES exec_[i] = f.parent[i] & ~f.cond[i] & (broken ? ~broken[i] : ~0u);
        if (!Any(exec_))
            pc = s.target;
        break;
    }
    case StepKind::EndIf: {
        IfFrame& f = ifs_.back();
        const std::uint32_t* broken = loops_.empty() || !loops_.back().masked ? nullptr : loops_.back().broken;
        // Restores the mask from before the if, again without lanes that broke out of the
        // innermost masked loop; in the example above, lanes 1, 2 and 3 go on.
        LANES exec_[i] = f.parent[i] & (broken ? ~broken[i] : ~0u);
        ifs_.pop_back();
        break;
    }
    case StepKind::LoopBegin: {
        // The integer constant holds the count, the first counter value and the step: (3, 5, 2)
        // runs the body with counters 5, 7 and 9.
        const std::int32_t* iv = ints_[s.extra];
        std::int32_t count = std::clamp(iv[0], 0, shader::kMaxLoopIterations);
        // The target lies behind LoopEnd, so skipping the loop pushes no frame and none has to be
        // popped.
        if (count == 0 || ((s.flags & 1) && !Any(exec_))) {
            pc = s.target;
            break;
        }
        LoopFrame& f = loops_.emplace_back();
        f.remaining = count;
        // A Rep loop has no counter of its own, but its frame is still the innermost one, so
        // relative addressing inside it sees 0.
        f.counter = (s.flags & 2) ? 0 : iv[1];
        f.step = (s.flags & 2) ? 0 : iv[2];
        f.masked = s.flags & 1;
        if (f.masked)
            LANES {
                f.entry[i] = exec_[i];
                f.broken[i] = 0;
            }
        break;
    }
    case StepKind::LoopEnd: {
        LoopFrame& f = loops_.back();
        // An exhausted budget ends every loop from then on (it must not wrap).
        bool again = --f.remaining > 0 && iterationBudget_ > 1;
        iterationBudget_ -= again ? 1u : 0u;
        if (f.masked) {
            // Starts the next pass with the entry lanes that have not left. When the loop ends,
            // the full entry mask comes back, so lanes that broke out rejoin the others.
            LANES exec_[i] = f.entry[i] & ~f.broken[i];
            again = again && Any(exec_);
            if (!again)
                LANES exec_[i] = f.entry[i];
        }
        if (again) {
            // Wrapping, so that wild steps stay defined.
            f.counter = static_cast<std::int32_t>(static_cast<std::uint32_t>(f.counter) +
                                                  static_cast<std::uint32_t>(f.step));
            pc = s.target;
        } else {
            loops_.pop_back();
        }
        break;
    }
    case StepKind::Break:
        // The jump goes past LoopEnd, which would otherwise have popped this frame.
        loops_.pop_back();
        pc = s.target;
        break;
    case StepKind::BreakMask: case StepKind::BreakCmp: case StepKind::BreakPred: {
        LoopFrame& f = loops_.back();
        LaneMask c;
        if (kind == StepKind::BreakMask)
            LANES c[i] = ~0u;
        else if (kind == StepKind::BreakCmp)
            CompareLanes(static_cast<shader::Compare>(s.extra), A[s.a[0]].v, A[s.b[0]].v, c);
        else
            PredicateLanes(A[s.a[0]].v, s.flags & 4, c);
        LANES {
            std::uint32_t br = c[i] & exec_[i];
            f.broken[i] |= br;
            exec_[i] &= ~br;
        }
        break;
    }
    case StepKind::Call: case StepKind::CallNzBool: case StepKind::CallNzPred: {
        // A false boolean skips the call for all lanes, and no frame is pushed.
        if (kind == StepKind::CallNzBool && !bools_[s.extra])
            break;
        if (calls_.size() >= static_cast<size_t>(shader::kMaxCallDepth))
            break;  // deeper calls are dropped, as the model's limit says
        CallFrame& f = calls_.emplace_back();
        f.returnStep = pc;
        f.masked = kind == StepKind::CallNzPred;
        // Just the predicated form narrows the mask, so it alone has to save it for Ret. The
        // subroutine is entered even if no lane passes; its masked writes then change nothing.
        if (f.masked) {
            LaneMask c;
            PredicateLanes(A[s.a[0]].v, s.flags & 4, c);
            LANES {
                f.saved[i] = exec_[i];
                exec_[i] &= c[i];
            }
        }
        pc = s.target;
        break;
    }
    case StepKind::Ret: {
        CallFrame& f = calls_.back();
        // Puts back the lanes that skipped the call before going on behind it.
        if (f.masked)
            LANES exec_[i] = f.saved[i];
        pc = f.returnStep;
        calls_.pop_back();
        break;
    }
    default: break;
    }
    return pc;
}

std::int32_t Machine::Control(std::int32_t pc)
{
    // Entry for the interpreter loop, which knows the kind only at run time.
    return ControlAs(program_->steps[static_cast<std::size_t>(pc)].kind, pc);
}

template <StepKind kind>
std::int32_t Machine::ControlOf(Machine* machine, std::int32_t pc)
{
    return machine->ControlAs(kind, pc);
}

Machine::ControlFunction Machine::ControlFor(StepKind kind)
{
    // Unlike StepFor this never returns null.
    switch (kind) {
    case StepKind::Jump: return &ControlOf<StepKind::Jump>;
    case StepKind::IfBool: return &ControlOf<StepKind::IfBool>;
    case StepKind::IfCmp: return &ControlOf<StepKind::IfCmp>;
    case StepKind::IfPred: return &ControlOf<StepKind::IfPred>;
    case StepKind::Else: return &ControlOf<StepKind::Else>;
    case StepKind::EndIf: return &ControlOf<StepKind::EndIf>;
    case StepKind::LoopBegin: return &ControlOf<StepKind::LoopBegin>;
    case StepKind::LoopEnd: return &ControlOf<StepKind::LoopEnd>;
    case StepKind::Break: return &ControlOf<StepKind::Break>;
    case StepKind::BreakMask: return &ControlOf<StepKind::BreakMask>;
    case StepKind::BreakCmp: return &ControlOf<StepKind::BreakCmp>;
    case StepKind::BreakPred: return &ControlOf<StepKind::BreakPred>;
    case StepKind::Call: return &ControlOf<StepKind::Call>;
    case StepKind::CallNzBool: return &ControlOf<StepKind::CallNzBool>;
    case StepKind::CallNzPred: return &ControlOf<StepKind::CallNzPred>;
    case StepKind::Ret: return &ControlOf<StepKind::Ret>;
    default: return &ControlOf<StepKind::Stop>;  // answers the next step
    }
}

}  // namespace raster
