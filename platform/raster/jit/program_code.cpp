/*
 * Turns the steps of a program into x86-64 machine code that works on the same arena and machine
 * state as the interpreter. Compile rejects programs with a step kind it has no way to run, then
 * builds a Generator, whose constructor emits the whole routine in one pass: arithmetic inline,
 * other steps as calls into Machine, control steps as calls followed by a table jump. Constants
 * and the jump table sit behind the final return, inside the same buffer. The finished ProgramCode
 * owns the generator, and with it the memory its entry point lies in.
 */
#include "raster/jit/program_code.h"

#include <xbyak/xbyak.h>
#include <xbyak/xbyak_util.h>

#include <cstring>

namespace raster::jit {

namespace {

// Lane constants the code reads from its own data, 8 lanes each.
enum Constant { kZero, kOne, kHalf, kMinusOne, kAbsMask, kSignMask, kTwo23, kMinIndex, kMaxIndex, kConstantCount };

// Gives each constant as the raw bits of one lane, since the code buffer is filled with 32-bit
// words. The two masks have no useful float value and are written as bits directly.
std::uint32_t ConstantBits(Constant c)
{
    auto bits = [](float f) {
        std::uint32_t u;
        std::memcpy(&u, &f, 4);
        return u;
    };
    switch (c) {
    case kZero: return 0;
    case kOne: return bits(1.0f);
    case kHalf: return bits(0.5f);
    case kMinusOne: return bits(-1.0f);
    case kAbsMask: return 0x7FFFFFFFu;
    case kSignMask: return 0x80000000u;
    // From 2^23 on a float has no fraction bits, so Floor can return such values as they are.
    case kTwo23: return bits(8388608.0f);
    case kMinIndex: return bits(-1e6f);
    case kMaxIndex: return bits(1e6f);
    default: return 0;
    }
}

// cmpps predicates (the first eight, which SSE2 and AVX share).
constexpr std::uint8_t kCmpEq = 0, kCmpLt = 1, kCmpLe = 2, kCmpNeq = 4;

// Goes by the numeric order of StepKind: a kind at or after Jump counts as control unless it is
// Stop.
bool IsControl(StepKind k) { return k >= StepKind::Jump && k != StepKind::Stop; }

// Whether the control step may go on to its target (else it goes on to the next step, or
// for Ret to the step after a call).
bool HasTarget(StepKind k)
{
    switch (k) {
    case StepKind::Jump: case StepKind::IfBool: case StepKind::IfCmp: case StepKind::IfPred: case StepKind::Else:
    case StepKind::LoopBegin: case StepKind::LoopEnd: case StepKind::Break: case StepKind::Call:
    case StepKind::CallNzBool: case StepKind::CallNzPred:
        return true;
    default: return false;
    }
}

// Kinds that Emit turns into instructions. A kind added here needs its own case there, because the
// default of Emit's loop would store operand a unchanged.
bool Inline(StepKind k)
{
    switch (k) {
    case StepKind::Mov: case StepKind::Add: case StepKind::Sub: case StepKind::Mul: case StepKind::Mad:
    case StepKind::Min: case StepKind::Max: case StepKind::Slt: case StepKind::Sge: case StepKind::Frc:
    case StepKind::Abs: case StepKind::Neg: case StepKind::AbsNeg: case StepKind::Lrp: case StepKind::Cmp:
    case StepKind::Cnd: case StepKind::Sgn: case StepKind::Saturate: case StepKind::Round: case StepKind::Rcp:
    case StepKind::Rsq: case StepKind::Dp2Add: case StepKind::Dp3: case StepKind::Dp4: case StepKind::Nrm:
    case StepKind::Crs: case StepKind::Dst: case StepKind::SetP:
        return true;
    default: return false;
    }
}

// Kinds that run through the function Machine::StepFor returns, so their results come from the
// interpreter's own routine.
bool CallsBack(StepKind k)
{
    switch (k) {
    case StepKind::Exp: case StepKind::Log: case StepKind::Pow: case StepKind::ExpLegacy: case StepKind::LogLegacy:
    case StepKind::Lit: case StepKind::SinCos: case StepKind::Dsx: case StepKind::Dsy: case StepKind::TexKill:
    case StepKind::Tex: case StepKind::MaskedCopy: case StepKind::RelConst: case StepKind::RelInput:
    case StepKind::RelOutput:
        return true;
    default: return false;
    }
}

}  // namespace

Isa HostIsa()
{
    // The processor is asked once, on the first call; the static's initialization is thread-safe.
    static const Isa isa = [] {
        Xbyak::util::Cpu cpu;
        if (cpu.has(Xbyak::util::Cpu::tAVX2) && cpu.has(Xbyak::util::Cpu::tAVX))
            return Isa::Avx2;
        if (cpu.has(Xbyak::util::Cpu::tSSE2))
            return Isa::Sse2;
        return Isa::None;
    }();
    return isa;
}

const char* IsaName(Isa isa)
{
    switch (isa) {
    case Isa::Avx2: return "avx2";
    case Isa::Sse2: return "sse2";
    default: return "none";
    }
}

// A single step outside the three groups and Stop rejects the whole program, so the generator's
// final else can hand any remaining kind to Emit.
bool Compilable(const CompiledProgram& program)
{
    for (const Step& s : program.steps)
        if (s.kind != StepKind::Stop && !Inline(s.kind) && !CallsBack(s.kind) && !IsControl(s.kind))
            return false;
    return true;
}

// Registers: rbx the arena, r12 the machine, r13 the steps, r14d the quads flag. Vector
// registers 0-10 hold operands and results; SSE2 keeps 11-15 for the sequences that AVX
// does in one instruction (floor, select, a non-destructive operand). No value stays in a
// register from one step to the next, so any step may be a jump's target.
//
// Control flow: a control step calls its kind's branch of Machine::Control, which keeps
// the masks and frames exactly as the interpreter does and answers the next step; the
// code jumps there through a table of the steps that control steps reach (the others
// trap). Jump, which needs no machine state, is a jump of its own.
struct ProgramCode::Generator : Xbyak::CodeGenerator {
    enum class Bin { Add, Sub, Mul, Div, Min, Max, And, AndNot, Or, Xor };

    // The buffer starts at 4096 bytes and may move as it grows, so addresses inside it are written
    // as labels and are final only after readyRE. A chunk is one vector register of lanes: 8 with
    // AVX, 4 with SSE2.
    Generator(const CompiledProgram& program, bool avx)
        : Xbyak::CodeGenerator(4096, Xbyak::AutoGrow), avx_(avx), width_(avx ? 32 : 16), chunks_(kLanes / (avx ? 8 : 4))
    {
        // Five pushes and the return address take 48 bytes, which leaves the stack aligned to 16
        // as the calls below need. rbp is not used otherwise. The registers loaded next are
        // callee-saved, so they survive those calls.
        push(rbx);
        push(rbp);
        push(r12);
        push(r13);
        push(r14);
        mov(rbx, rdi);
        mov(r12, rsi);
        mov(r13, rdx);
        mov(r14d, ecx);
        const std::vector<Step>& steps = program.steps;
        // One element more than there are steps, since a control step in last place marks the
        // index after itself.
        std::vector<bool> reached(steps.size() + 1, false);
        for (std::size_t i = 0; i < steps.size(); ++i)
            if (IsControl(steps[i].kind)) {
                // The next step is marked for every control step, which also covers the place a
                // Ret comes back to: the step after its call.
                reached[i + 1] = true;
                if (HasTarget(steps[i].kind))
                    reached[static_cast<std::size_t>(steps[i].target)] = true;
            }
        std::vector<Xbyak::Label> labels(steps.size() + 1);
        for (std::size_t i = 0; i < steps.size(); ++i) {
            const Step& s = steps[i];
            if (reached[i])
                L(labels[i]);
            if (s.kind == StepKind::Stop) {
                // The end may lie further away than a short jump's 127 bytes, so the near form is
                // requested.
                jmp(done_, T_NEAR);
            } else if (s.kind == StepKind::Jump) {
                jmp(labels[static_cast<std::size_t>(s.target)], T_NEAR);
            } else if (IsControl(s.kind)) {
                Control(i, s.kind);
            } else if (CallsBack(s.kind)) {
                Call(i, s.kind);
            } else {
                // Lanes do not depend on each other here, so a step finishes one chunk, with all
                // its components, before it starts the next.
                for (int ch = 0; ch < chunks_; ++ch)
                    Emit(s, ch);
            }
        }
        // A program whose last step is not a jump or Stop falls through to here.
        L(done_);
        // Clears the upper register halves so that SSE code in the caller does not pay for mixing
        // with AVX.
        if (avx_)
            vzeroupper();
        pop(r14);
        pop(r13);
        pop(r12);
        pop(rbp);
        pop(rbx);
        ret();
        // SSE instructions with a memory operand fault on addresses that are not 16-byte aligned.
        // Each constant fills 32 bytes, so this one alignment holds for all of them.
        align(32);
        for (int c = 0; c < kConstantCount; ++c) {
            L(constant_[c]);
            for (int i = 0; i < 8; ++i)
                dd(ConstantBits(static_cast<Constant>(c)));
        }
        // Only Control refers to the table, so a program without control steps needs neither table
        // nor trap.
        if (hasControl_) {
            L(trap_);
            ud2();
            align(8);
            L(table_);
            // One 8-byte address per step. An answer from Machine::Control therefore has to be
            // below the step count, and one that names an unmarked step lands on ud2 instead of
            // running on from an unexpected place.
            for (std::size_t i = 0; i < steps.size(); ++i)
                putL(reached[i] ? labels[i] : trap_);
        }
        // Resolves the label addresses and makes the buffer executable and read-only, so nothing
        // can be emitted after it.
        readyRE();
    }

    // --- operands

    Xbyak::Address Lanes(std::uint16_t vector, int chunk) const
    {
        // A lane vector takes 64 bytes of the arena. Vector 3, chunk 1 is at 3 * 64 + 32 = 224
        // with AVX and at 3 * 64 + 16 = 208 with SSE2.
        return ptr[rbx + static_cast<int>(vector) * 64 + chunk * width_];
    }
    Xbyak::Address Const(Constant c) { return ptr[rip + constant_[c]]; }
    Xbyak::Xmm X(int r) const { return Xbyak::Xmm(r); }
    Xbyak::Ymm Y(int r) const { return Xbyak::Ymm(r); }

    // Load and Store use unaligned moves, so the arena's address carries no alignment requirement.
    void Load(int r, std::uint16_t v, int ch)
    {
        if (avx_)
            vmovups(Y(r), Lanes(v, ch));
        else
            movups(X(r), Lanes(v, ch));
    }
    void Store(std::uint16_t v, int ch, int r)
    {
        if (avx_)
            vmovups(Lanes(v, ch), Y(r));
        else
            movups(Lanes(v, ch), X(r));
    }
    void LoadConst(int r, Constant c)
    {
        if (avx_)
            vmovups(Y(r), Const(c));
        else
            movups(X(r), Const(c));
    }
    void Move(int d, int a)
    {
        if (d == a)
            return;
        if (avx_)
            vmovaps(Y(d), Y(a));
        else
            movaps(X(d), X(a));
    }

    // d = a op b (b a register or the lanes of a constant).
    void Op(Bin op, int d, int a, const Xbyak::Operand& b)
    {
        if (avx_) {
            const Xbyak::Ymm yd = Y(d), ya = Y(a);
            switch (op) {
            case Bin::Add: vaddps(yd, ya, b); break;
            case Bin::Sub: vsubps(yd, ya, b); break;
            case Bin::Mul: vmulps(yd, ya, b); break;
            case Bin::Div: vdivps(yd, ya, b); break;
            case Bin::Min: vminps(yd, ya, b); break;
            case Bin::Max: vmaxps(yd, ya, b); break;
            case Bin::And: vandps(yd, ya, b); break;
            case Bin::AndNot: vandnps(yd, ya, b); break;
            case Bin::Or: vorps(yd, ya, b); break;
            case Bin::Xor: vxorps(yd, ya, b); break;
            }
            return;
        }
        const Xbyak::Operand* src = &b;
        const Xbyak::Xmm keep = X(15);
        // The two-operand SSE form overwrites d with a first, which would destroy b when b lives
        // in d. For d = 1, a = 0, b = 1, register 1 is saved in 15, register 0 copied to 1, and
        // the operation then reads 15. With d equal to a nothing is overwritten early.
        if (b.isXMM() && b.getIdx() == d && d != a) {
            movaps(keep, X(d));
            src = &keep;
        }
        Move(d, a);
        const Xbyak::Xmm xd = X(d);
        switch (op) {
        case Bin::Add: addps(xd, *src); break;
        case Bin::Sub: subps(xd, *src); break;
        case Bin::Mul: mulps(xd, *src); break;
        case Bin::Div: divps(xd, *src); break;
        case Bin::Min: minps(xd, *src); break;
        case Bin::Max: maxps(xd, *src); break;
        case Bin::And: andps(xd, *src); break;
        case Bin::AndNot: andnps(xd, *src); break;
        case Bin::Or: orps(xd, *src); break;
        case Bin::Xor: xorps(xd, *src); break;
        }
    }
    void Op(Bin op, int d, int a, int b)
    {
        if (avx_)
            Op(op, d, a, Y(b));
        else
            Op(op, d, a, X(b));
    }
    void Op(Bin op, int d, int a, Constant c) { Op(op, d, a, Const(c)); }

    // d = a predicate b, all ones where true.
    void Compare(int d, int a, int b, std::uint8_t predicate)
    {
        if (avx_) {
            vcmpps(Y(d), Y(a), Y(b), predicate);
            return;
        }
        // The same overlap as in Op: b is moved to 15 before a replaces it in d. Less,
        // less-or-equal and equal are false when a lane holds NaN, while not-equal is true.
        int src = b;
        if (b == d && d != a) {
            movaps(X(15), X(b));
            src = 15;
        }
        Move(d, a);
        cmpps(X(d), X(src), predicate);
    }
    void Compare(int d, int a, Constant c, std::uint8_t predicate)
    {
        if (avx_) {
            vcmpps(Y(d), Y(a), Const(c), predicate);
            return;
        }
        Move(d, a);
        cmpps(X(d), Const(c), predicate);
    }

    // d = mask ? t : f, lane by lane (the mask all ones or zero per lane).
    void Select(int d, int mask, int t, int f)
    {
        if (avx_) {
            vblendvps(Y(d), Y(f), Y(t), Y(mask));
            return;
        }
        // Without a blend instruction the result is (mask & t) | (~mask & f). It is gathered in 14
        // and 15 and copied to d last, so d may be the same register as mask, t or f.
        movaps(X(15), X(mask));
        andnps(X(15), X(f));
        movaps(X(14), X(mask));
        andps(X(14), X(t));
        orps(X(14), X(15));
        movaps(X(d), X(14));
    }

    void Sqrt(int d, int a)
    {
        if (avx_)
            vsqrtps(Y(d), Y(a));
        else
            sqrtps(X(d), X(a));
    }

    // d = floor(a), exactly std::floor on every float (a not in 11-15).
    void Floor(int d, int a)
    {
        if (avx_) {
            vroundps(Y(d), Y(a), 9);  // toward -inf, inexact not signalled
            return;
        }
        // Below 2^23 in magnitude: truncate, keep the sign (so -0.5 -> -0 -> -1, and -0
        // stays -0), and step down where the truncation went up. Larger values, infinities
        // and NaN are their own floor.
        movaps(X(13), X(a));
        andps(X(13), Const(kAbsMask));
        cmpps(X(13), Const(kTwo23), kCmpLt);
        // A value outside the int32 range converts to 0x80000000. That lane is wrong only until
        // the final Select, whose mask in 13 is zero there and takes a instead; NaN fails the
        // comparison and goes the same way.
        cvttps2dq(X(12), X(a));
        cvtdq2ps(X(12), X(12));
        movaps(X(11), X(a));
        andps(X(11), Const(kSignMask));
        orps(X(12), X(11));
        movaps(X(11), X(a));
        // For -2.5 the truncation gives -2, and -2.5 < -2 subtracts 1 to reach -3. For 2.5 it
        // gives 2, the comparison is false and 2 stays.
        cmpps(X(11), X(12), kCmpLt);
        andps(X(11), Const(kOne));
        subps(X(12), X(11));
        Select(d, 13, 12, a);
    }

    // Lanes beyond int32 come back as -2147483648; Round, which calls this, replaces them through
    // its range mask.
    void ToIntAndBack(int r)
    {
        if (avx_) {
            vcvttps2dq(Y(r), Y(r));
            vcvtdq2ps(Y(r), Y(r));
        } else {
            cvttps2dq(X(r), X(r));
            cvtdq2ps(X(r), X(r));
        }
    }

    // clamp to [0, 1] as SaturateLanes: max(x, 0) then min(x, 1).
    void Saturate(int r)
    {
        // MAXPS returns its second operand when either one is NaN, so the zero has to come second:
        // NaN becomes 0, and -0 becomes +0. Swapping the operands would let NaN through.
        Op(Bin::Max, r, r, kZero);
        Op(Bin::Min, r, r, kOne);
    }

    // --- steps

    // The interpreter's own step `index`, through its kind's function.
    void Call(std::size_t index, StepKind kind)
    {
        // The called function may use SSE instructions, and no vector register holds a live value
        // between steps, so dropping the upper halves loses nothing.
        if (avx_)
            vzeroupper();
        mov(rdi, r12);
        // The step is addressed from the pointer the caller passes at run time. It has to point at
        // steps laid out exactly as those compiled, because the offset is fixed in the code.
        lea(rsi, ptr[r13 + static_cast<int>(index * sizeof(Step))]);
        mov(edx, r14d);
        // The function's full 64-bit address goes through rax, as a direct call reaches only 2 GB
        // in either direction from the code buffer. The address is good only within this process.
        mov(rax, static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(Machine::StepFor(kind))));
        call(rax);
    }

    // The control step `index`, then on to the step Machine::Control answers.
    void Control(std::size_t index, StepKind kind)
    {
        // Tells the constructor to emit the table that the jump below reads.
        hasControl_ = true;
        if (avx_)
            vzeroupper();
        mov(rdi, r12);
        mov(esi, static_cast<std::uint32_t>(index));
        mov(rax, static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(Machine::ControlFor(kind))));
        call(rax);
        lea(rcx, ptr[rip + table_]);
        // Clears the upper half of rax, which a 32-bit return value leaves undefined, before it
        // serves as an index. Answer 5 then loads the address at table + 40.
        mov(eax, eax);
        jmp(ptr[rcx + rax * 8]);
    }

    // Emits one step for one chunk. The loop over components stores component k before it loads k
    // + 1, so a destination that is also a later component's source is read with its new value.
    // Replicated and Positional read all their sources before they store.
    void Emit(const Step& s, int ch)
    {
        switch (s.kind) {
        case StepKind::Saturate:
            for (int k = 0; k < s.count; ++k) {
                Load(0, s.d[k], ch);
                Saturate(0);
                Store(s.d[k], ch, 0);
            }
            return;
        case StepKind::SetP: {
            const auto cmp = static_cast<shader::Compare>(s.extra);
            for (int k = 0; k < s.count; ++k) {
                Load(0, s.a[k], ch);
                Load(1, s.b[k], ch);
                switch (cmp) {
                // Greater is written as b < a and greater-or-equal as b <= a. The negated
                // predicates among the first eight would be true for NaN, while the swapped ones
                // keep it false.
                case shader::Compare::Gt: Compare(2, 1, 0, kCmpLt); break;
                case shader::Compare::Ge: Compare(2, 1, 0, kCmpLe); break;
                case shader::Compare::Eq: Compare(2, 0, 1, kCmpEq); break;
                case shader::Compare::Lt: Compare(2, 0, 1, kCmpLt); break;
                case shader::Compare::Ne: Compare(2, 0, 1, kCmpNeq); break;
                case shader::Compare::Le: Compare(2, 0, 1, kCmpLe); break;
                // XOR of a register with itself gives zero, so a comparison not listed above
                // yields 0 in every lane.
                default: Op(Bin::Xor, 2, 2, 2); break;
                }
                // The mask ANDed with the bits of 1.0 leaves exactly 1.0 where true and 0.0 where
                // false.
                Op(Bin::And, 2, 2, kOne);
                Store(s.d[k], ch, 2);
            }
            return;
        }
        case StepKind::Rcp: case StepKind::Rsq: case StepKind::Dp2Add: case StepKind::Dp3: case StepKind::Dp4:
            Replicated(s, ch);
            return;
        case StepKind::Nrm: case StepKind::Crs: case StepKind::Dst:
            Positional(s, ch);
            return;
        default: break;
        }
        for (int k = 0; k < s.count; ++k) {
            Load(0, s.a[k], ch);
            switch (s.kind) {
            case StepKind::Mov: break;
            case StepKind::Add: case StepKind::Sub: case StepKind::Mul:
                Load(1, s.b[k], ch);
                Op(s.kind == StepKind::Add ? Bin::Add : s.kind == StepKind::Sub ? Bin::Sub : Bin::Mul, 0, 0, 1);
                break;
            // Multiply and add stay separate, each with its own rounding, in both instruction
            // sets. A fused instruction rounds once and could change the last bit.
            case StepKind::Mad:
                Load(1, s.b[k], ch);
                Load(2, s.c[k], ch);
                Op(Bin::Mul, 0, 0, 1);
                Op(Bin::Add, 0, 0, 2);
                break;
            case StepKind::Min:  // a < b ? a : b is MINPS a, b
                Load(1, s.b[k], ch);
                Op(Bin::Min, 0, 0, 1);
                break;
            case StepKind::Max:  // a >= b ? a : b; MAXPS differs on equal zeros
                Load(1, s.b[k], ch);
                // With a = +0 and b = -0, a >= b holds and +0 is kept, where MAXPS would return b.
                // NaN in either operand fails the comparison and selects b.
                Compare(2, 1, 0, kCmpLe);
                Select(0, 2, 0, 1);
                break;
            case StepKind::Slt: case StepKind::Sge:
                Load(1, s.b[k], ch);
                if (s.kind == StepKind::Slt)
                    Compare(0, 0, 1, kCmpLt);
                else
                    Compare(0, 1, 0, kCmpLe);
                Op(Bin::And, 0, 0, kOne);
                break;
            case StepKind::Frc:
                // The result is never taken from the truncated value: -1.25 has floor -2 and gives
                // 0.75.
                Floor(1, 0);
                Op(Bin::Sub, 0, 0, 1);
                break;
            case StepKind::Abs: Op(Bin::And, 0, 0, kAbsMask); break;
            case StepKind::Neg: Op(Bin::Xor, 0, 0, kSignMask); break;
            case StepKind::AbsNeg: Op(Bin::Or, 0, 0, kSignMask); break;
            case StepKind::Lrp:  // a * (b - c) + c
                Load(1, s.b[k], ch);
                Load(2, s.c[k], ch);
                Op(Bin::Sub, 1, 1, 2);
                Op(Bin::Mul, 0, 0, 1);
                Op(Bin::Add, 0, 0, 2);
                break;
            case StepKind::Cmp: case StepKind::Cnd:  // a >= 0 ? b : c; a > 0.5 ? b : c
                Load(1, s.b[k], ch);
                Load(2, s.c[k], ch);
                // The constant goes on the left, so Cmp tests 0 <= a and Cnd tests 0.5 < a. Cmp
                // takes b for -0, Cnd takes c for exactly 0.5, and NaN takes c in both.
                LoadConst(3, s.kind == StepKind::Cmp ? kZero : kHalf);
                Compare(3, 3, 0, s.kind == StepKind::Cmp ? kCmpLe : kCmpLt);
                Select(0, 3, 1, 2);
                break;
            case StepKind::Sgn:  // a < 0 ? -1 : (a > 0 ? 1 : 0)
                // The two masks exclude each other, so OR can join -1 and 1. Zeros of either sign
                // and NaN fail both tests and give 0.
                Compare(1, 0, kZero, kCmpLt);
                LoadConst(2, kZero);
                Compare(2, 2, 0, kCmpLt);
                Op(Bin::And, 1, 1, kMinusOne);
                Op(Bin::And, 2, 2, kOne);
                Op(Bin::Or, 0, 1, 2);
                break;
            case StepKind::Round:  // (float)(int)floor(a + 0.5) inside +-1e6, else -1e6
                // Halves go up: 2.5 becomes 3 and -2.5 becomes -2.
                Op(Bin::Add, 1, 0, kHalf);
                Floor(2, 1);
                ToIntAndBack(2);
                LoadConst(3, kMinIndex);
                // Both limits are exclusive and are tested on a itself, before rounding. An input
                // of exactly 1e6, or NaN, therefore ends as -1e6.
                Compare(3, 3, 0, kCmpLt);
                Compare(4, 0, kMaxIndex, kCmpLt);
                Op(Bin::And, 3, 3, 4);
                LoadConst(5, kMinIndex);
                Select(0, 3, 2, 5);
                break;
            default: break;
            }
            // Applies only to the kinds of this loop, as the groups above have already returned.
            if (s.flags & kSaturateFlag)
                Saturate(0);
            Store(s.d[k], ch, 0);
        }
    }

    // One result into every written component.
    void Replicated(const Step& s, int ch)
    {
        switch (s.kind) {
        case StepKind::Rcp:
            // A true division, not the approximate RCPPS, so the quotient is correctly rounded; 0
            // gives infinity with the sign of the zero.
            LoadConst(0, kOne);
            Load(1, s.a[0], ch);
            Op(Bin::Div, 0, 0, 1);
            break;
        case StepKind::Rsq:
            Load(1, s.a[0], ch);
            // The sign is dropped before the root, so -4 gives 0.5 like 4, and both zeros give
            // +infinity.
            Op(Bin::And, 1, 1, kAbsMask);
            Sqrt(1, 1);
            LoadConst(0, kOne);
            Op(Bin::Div, 0, 0, 1);
            break;
        default: {
            // Dot products in the interpreter's order: ((a0 b0 + a1 b1) + a2 b2) + a3 b3.
            const int terms = s.kind == StepKind::Dp4 ? 4 : s.kind == StepKind::Dp3 ? 3 : 2;
            for (int t = 0; t < terms; ++t) {
                // The first product stays in 0 as the running sum; later ones are formed in 1 and
                // added. Dp2Add on (1, 2), (3, 4) and 5 gives 3, then 11, then 16. Floating-point
                // sums depend on their order, so the terms cannot be regrouped.
                const int r = t == 0 ? 0 : 1;
                Load(r, s.a[t], ch);
                Load(2, s.b[t], ch);
                Op(Bin::Mul, r, r, 2);
                if (t > 0)
                    Op(Bin::Add, 0, 0, 1);
            }
            if (s.kind == StepKind::Dp2Add) {
                Load(1, s.c[0], ch);
                Op(Bin::Add, 0, 0, 1);
            }
            break;
        }
        }
        for (int k = 0; k < s.count; ++k)
            Store(s.d[k], ch, 0);
    }

    // Components by position, written where flags has their bit.
    void Positional(const Step& s, int ch)
    {
        // Results wait in registers 6 to 9 until all are computed, so a destination may share a
        // vector with a source.
        int result[4] = {6, 7, 8, 9};
        int components = 4;
        switch (s.kind) {
        case StepKind::Nrm:
            for (int k = 0; k < 4; ++k)
                Load(k, s.a[k], ch);
            // The length comes from x, y and z only, but w is scaled as well: (3, 4, 0, 10) has
            // length 5 and becomes about (0.6, 0.8, 0, 2). A zero length makes the factor
            // infinite, and the zero components then turn into NaN.
            Op(Bin::Mul, 4, 0, 0);
            Op(Bin::Mul, 5, 1, 1);
            Op(Bin::Add, 4, 4, 5);
            Op(Bin::Mul, 5, 2, 2);
            Op(Bin::Add, 4, 4, 5);
            Sqrt(4, 4);
            LoadConst(5, kOne);
            Op(Bin::Div, 5, 5, 4);
            for (int k = 0; k < 4; ++k)
                Op(Bin::Mul, result[k], k, 5);
            break;
        case StepKind::Crs: {
            // The fourth result register is never set for a cross product, so bit 3 of flags is
            // not looked at.
            components = 3;
            for (int k = 0; k < 3; ++k) {
                Load(k, s.a[k], ch);
                Load(3 + k, s.b[k], ch);
            }
            // r0 = ay bz - az by, r1 = az bx - ax bz, r2 = ax by - ay bx
            const int terms[3][4] = {{1, 5, 2, 4}, {2, 3, 0, 5}, {0, 4, 1, 3}};
            // Registers 0 to 2 hold a and 3 to 5 hold b, both unchanged throughout; 10 takes the
            // second product. For (1, 0, 0) and (0, 1, 0) the last row gives 1 * 1 - 0 * 0 = 1.
            for (int k = 0; k < 3; ++k) {
                Op(Bin::Mul, result[k], terms[k][0], terms[k][1]);
                Op(Bin::Mul, 10, terms[k][2], terms[k][3]);
                Op(Bin::Sub, result[k], result[k], 10);
            }
            break;
        }
        default:  // Dst: 1, ay by, az, bw
            LoadConst(result[0], kOne);
            Load(0, s.a[1], ch);
            Load(1, s.b[1], ch);
            Op(Bin::Mul, result[1], 0, 1);
            Load(result[2], s.a[2], ch);
            Load(result[3], s.b[3], ch);
            break;
        }
        for (int k = 0; k < components; ++k)
            if (s.flags & (1 << k))
                Store(s.d[k], ch, result[k]);
    }

    const bool avx_;
    const int width_;   // bytes of one chunk of lanes
    const int chunks_;  // chunks per lane vector
    Xbyak::Label done_, trap_, table_;
    Xbyak::Label constant_[kConstantCount];
    bool hasControl_ = false;
};

// Defined here because destroying the owned generator needs the complete Generator type.
ProgramCode::~ProgramCode() = default;

// Returns null when there is no instruction set, a step cannot be compiled or generation throws.
// The unique_ptr frees the half-built object in the last case.
std::unique_ptr<ProgramCode> ProgramCode::Compile(const CompiledProgram& program, Isa isa)
{
    if (isa == Isa::None || !Compilable(program))
        return nullptr;
    std::unique_ptr<ProgramCode> code(new ProgramCode);
    try {
        code->generator_ = std::make_unique<Generator>(program, isa == Isa::Avx2);
    } catch (const std::exception&) {
        return nullptr;  // out of memory for code: the interpreter runs it
    }
    // The entry point lies inside the generator's buffer and is valid only as long as this
    // ProgramCode lives.
    code->entry_ = code->generator_->getCode<CompiledRun>();
    // Counts the constants and the jump table as well as the instructions.
    code->bytes_ = code->generator_->getSize();
    code->isa_ = isa;
    return code;
}

}  // namespace raster::jit
