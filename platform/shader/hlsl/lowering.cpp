/*
 * Lowers one entry point to a shader program and holds the parts the rest of the lowering builds
 * on: profiles, constant layouts, register numbering and instruction output. Run binds the
 * parameters, inlines the entry's body, writes the outputs, then settles the final register
 * numbers and validates the program. In between, a value is a list of register components;
 * operations on literals are folded without emitting code, and other operations write new
 * temporaries. Store moves results to their destination, redirecting the instructions that
 * computed them where it can.
 */
#include "shader/hlsl/lowering.h"

#include "shader/hlsl/lowerer.h"

namespace hlsl {

// For example vs_1_1 gives 96 and vs_2_0 gives 256, while ps_2_0 gives 32 and ps_3_0 gives 224.
int Profile::MaxFloatConstants() const
{
    if (stage == shader::Stage::Vertex) return major >= 2 ? 256 : 96;
    return major >= 3 ? 224 : 32;
}

// Writes *p only on success. "ps_2_a" gives major 2 with extended set and minor left at its
// default; "ps_3_a" is refused because the letters are accepted for major version 2 only.
bool ParseProfile(const std::string& name, Profile* p)
{
    if (name.size() != 6 || name[2] != '_' || name[4] != '_') return false;
    std::string stage = name.substr(0, 2);
    if (stage != "vs" && stage != "ps") return false;
    Profile r;
    r.name = name;
    r.stage = stage == "vs" ? shader::Stage::Vertex : shader::Stage::Pixel;
    if (name[3] < '1' || name[3] > '3') return false;
    r.major = name[3] - '0';
    char m = name[5];
    if (m >= '0' && m <= '4') r.minor = m - '0';
    else if (r.major == 2 && (m == 'x' || m == 'a' || m == 'b')) r.extended = true;
    else return false;
    // Version 1 allows vs_1_1 and ps_1_1 to ps_1_4; versions 2 and 3 allow no minor number but 0.
    if (r.major == 1 && (r.minor == 0 || (r.stage == shader::Stage::Vertex && r.minor != 1))) return false;
    if (r.major == 3 && (r.minor != 0 || r.extended)) return false;
    if (r.major == 2 && !r.extended && r.minor != 0) return false;
    *p = r;
    return true;
}

// Replaces the whole profile, name included, so "ps_1_4" is called ps_2_0 in later messages.
// Returns true only when it changed something.
bool PromoteLegacyProfile(Profile* p)
{
    if (p->stage != shader::Stage::Pixel || p->major != 1) return false;
    Profile r;
    ParseProfile("ps_2_0", &r);
    *p = r;
    return true;
}

namespace {

// Appends a (register, component) pair for each scalar of the type, in the order of its flat
// component list. The base is passed by value, so each level works out the start of its own parts
// from RegisterCount.
void LayoutInto(const Type& t, int base, std::vector<std::pair<int, int>>* out)
{
    if (t.arraySize) {
        Type e = t.Element();
        int per = RegisterCount(e);
        for (int i = 0; i < t.arraySize; ++i) LayoutInto(e, base + i * per, out);
        return;
    }
    if (t.base == BaseType::Struct && t.structDecl) {
        for (const auto& f : t.structDecl->fields) {
            LayoutInto(f->type, base, out);
            base += RegisterCount(f->type);
        }
        return;
    }
    if (t.IsMatrix()) {
        // The pairs come out row by row in both layouts; only their targets differ. In a
        // column-major float2x3 at base 0, row 1 column 2 lies in register 2, component 1; in a
        // row-major one it lies in register 1, component 2.
        for (int r = 0; r < t.rows; ++r)
            for (int c = 0; c < t.cols; ++c) out->push_back(t.rowMajor ? std::make_pair(base + r, c) : std::make_pair(base + c, r));
        return;
    }
    for (int i = 0; i < t.Components(); ++i) out->push_back({base, i});
}

}  // namespace

// Registers count from 0, relative to the start of the constant. Unlike AllocLayout, which places
// variables, this follows the matrix's declared majorness.
std::vector<std::pair<int, int>> ConstantLayout(const Type& t)
{
    std::vector<std::pair<int, int>> out;
    LayoutInto(t, 0, &out);
    return out;
}

Lowering::Lowering(const Module& m, const Profile& p, Diagnostics& d, SourceLocation at)
    : module_(m), profile_(p), diag_(d), at_(at)
{
    // The program is built as version 3.0 whatever profile was asked for; profile_ keeps the
    // requested one, which Run names in messages and returns with the result.
    prog_.stage = p.stage;
    prog_.majorVersion = 3;
    prog_.minorVersion = 0;
}

// Goes through its steps in a fixed order and stops at the first that failed. `out` is filled only
// after validation succeeded.
bool Lowering::Run(const FunctionDecl& entry, const std::vector<const Expr*>& arguments, CompiledShader* out)
{
    int before = diag_.ErrorCount();
    if (!entry.body) {
        Error(at_, code::kEntryNotFound, "'" + entry.name + "': entrypoint has no body");
        return false;
    }
    // NewTemp uses the last scratch frame, and AllocVariable the first when no scope is open, so
    // one must exist before anything is lowered.
    scratch_.emplace_back();
    PrepareStatics(entry);
    Value ret;
    std::vector<std::pair<const VarDecl*, Value>> outParams;
    std::vector<Value> args;
    size_t nextArgument = 0;
    for (const auto& p : entry.params) {
        // An out parameter has no incoming value: the body writes into these registers, and they
        // are copied to the shader's outputs after it.
        if (p->direction == ParamDirection::Out) {
            Value v = AllocVariable(p->type);
            outParams.push_back({p.get(), v});
            args.push_back(v);
            continue;
        }
        // A parameter without a semantic, unless it is a struct, takes the next argument of
        // `compile`, then its own default. With arguments (2, 3) and three such parameters, the
        // third needs an initializer or is an error.
        if (p->semantic.empty() && !p->type.IsStruct()) {
            if (nextArgument < arguments.size()) {
                std::vector<double> k;
                if (!Fold(*arguments[nextArgument], &k)) {
                    Error(arguments[nextArgument]->location, code::kNotConstant,
                          "arguments of 'compile' must be constant expressions");
                    return false;
                }
                ++nextArgument;
                Value v;
                // The arguments become literals, so operations on them in the body can be folded.
                for (double x : k) v.push_back(Imm(x));
                args.push_back(v);
                continue;
            }
            if (p->initializer) {
                args.push_back(Lower(*p->initializer));
                continue;
            }
            Error(p->location, code::kInvalidSemantic,
                  "'" + entry.name + "': input parameter '" + p->name + "' missing semantics");
            return false;
        }
        Value v;
        if (!BindInput(*p, &v)) return false;
        // Shader inputs cannot be written, so the body works on a copy, which also supplies the
        // output at the end.
        if (p->direction == ParamDirection::InOut) {
            Value copy = AllocVariable(p->type);
            Store(copy, v);
            outParams.push_back({p.get(), copy});
            v = copy;
        }
        args.push_back(v);
    }
    if (nextArgument < arguments.size()) {
        Error(arguments[nextArgument]->location, code::kNoOverload,
              "'" + entry.name + "': too many arguments in 'compile'");
        return false;
    }
    if (failed()) return false;
    ret = Inline(entry, args, entry.location);
    if (failed()) return false;
    if (!entry.returnType.IsVoid()) WriteOutputs(entry.returnType, entry.returnSemantic, ret, entry.location, entry.name);
    for (auto& [p, v] : outParams) WriteOutputs(p->type, p->semantic, v, p->location, p->name);
    if (failed()) return false;
    // Checked only after the return value and the out parameters were written, since either may
    // supply the required output.
    if (profile_.stage == shader::Stage::Vertex && !wrotePosition_)
        Error(entry.location, code::kInvalidSemantic,
              "'" + entry.name + "': the vertex shader must write an output with semantic POSITION");
    if (profile_.stage == shader::Stage::Pixel && !wroteColor_)
        Error(entry.location, code::kInvalidSemantic,
              "'" + entry.name + "': the pixel shader must write an output with semantic COLOR");
    if (failed()) return false;
    // The order matters: virtual temporaries, literal registers and inputs all get their final
    // numbers before validation looks at the program.
    AllocateRegisters();
    if (failed()) return false;
    Finish();
    if (failed()) return false;
    CompactInputs();
    if (failed()) return false;
    std::string problem = shader::Validate(prog_);
    if (!problem.empty()) {
        Error(at_, code::kResources, "'" + entry.name + "' cannot be compiled for " + profile_.name + ": " + problem);
        return false;
    }
    out->profile = profile_;
    // Moves the program out, so a Lowering object can serve for one run only.
    out->program = std::move(prog_);
    for (auto& [v, base] : uniformBase_) out->constants.push_back({v, base, RegisterCount(v->type)});
    // The map is ordered by pointer, which can differ from run to run; sorting by register gives a
    // stable order. The samplers below are sorted for the same reason.
    std::sort(out->constants.begin(), out->constants.end(),
              [](const ConstantBinding& a, const ConstantBinding& b) { return a.firstRegister < b.firstRegister; });
    for (auto& [s, index] : samplerIndex_) out->samplers.push_back({s, index});
    std::sort(out->samplers.begin(), out->samplers.end(),
              [](const SamplerBinding& a, const SamplerBinding& b) { return a.index < b.index; });
    // Also catches errors that were counted in the diagnostics without setting failed_.
    return diag_.ErrorCount() == before;
}

// An error does not unwind the lowering: helpers such as NewRegister and SourceOf hand back a
// harmless placeholder, and Run gives up at its next check of failed().
void Lowering::Error(SourceLocation at, int c, const std::string& message)
{
    if (failed_) return;  // the first problem is enough: later ones follow from it
    failed_ = true;
    diag_.Error(at, c, message);
}

// Returns a component of the literal pool, packed four to a register: entry 5 is register
// kImmediateBase + 1, component 1. The first search compares bits, so 0 and -0 get separate
// entries. The second reuses an opposite value: once 2 is stored, -2 is the same component with
// its neg flag set.
Comp Lowering::Imm(double value)
{
    float f = static_cast<float>(value);
    for (size_t i = 0; i < immediates_.size(); ++i)
        if (std::memcmp(&immediates_[i], &f, sizeof f) == 0)
            return Comp{RegisterFile::Const, static_cast<std::uint16_t>(kImmediateBase + i / 4),
                        static_cast<std::uint8_t>(i % 4)};
    // Compare -0 and 0 (and negations) by value: a negated component is free.
    for (size_t i = 0; i < immediates_.size(); ++i)
        if (immediates_[i] == -f && f != 0)
            return Comp{RegisterFile::Const, static_cast<std::uint16_t>(kImmediateBase + i / 4),
                        static_cast<std::uint8_t>(i % 4), true};
    immediates_.push_back(f);
    size_t i = immediates_.size() - 1;
    return Comp{RegisterFile::Const, static_cast<std::uint16_t>(kImmediateBase + i / 4), static_cast<std::uint8_t>(i % 4)};
}

// Only pool literals have a known value. Other constant registers lie below kImmediateBase and
// give nullopt, as do temporaries and inputs.
std::optional<double> Lowering::ConstantOf(const Comp& c) const
{
    if (c.file != RegisterFile::Const || c.index < kImmediateBase || c.poison) return std::nullopt;
    size_t i = static_cast<size_t>(c.index - kImmediateBase) * 4 + c.c;
    if (i >= immediates_.size()) return std::nullopt;
    double v = immediates_[i];
    return c.neg ? -v : v;
}

// Tests whether a value is known, not whether it is nonzero, so a literal 0 counts. An empty list
// does not count as constant.
bool Lowering::AllConstant(const Value& v) const
{
    for (const Comp& c : v)
        if (!ConstantOf(c)) return false;
    return !v.empty();
}

// Numbers only go up and are not reused here; sharing of real registers is left to
// AllocateRegisters. At the limit it reports an error and returns 0.
std::uint16_t Lowering::NewRegister()
{
    if (nextVirtual_ >= kMaxVirtualRegisters) {
        Error(at_, code::kResources, "the shader is too large");
        return 0;
    }
    return nextVirtual_++;
}

// Being listed in the current frame is what lets Retarget redirect the writes to this register, so
// a register that must keep its value past the statement should not come from here.
std::uint16_t Lowering::NewTemp()
{
    std::uint16_t r = NewRegister();
    scratch_.back().push_back(r);
    return r;
}

Value Lowering::AllocVariable(const Type& t)
{
    Value v;
    std::vector<std::pair<int, int>> layout;
    AllocLayout(t, &layout);
    int count = 0;
    for (auto& l : layout) count = std::max(count, l.first + 1);
    std::vector<std::uint16_t> regs;
    for (int i = 0; i < count; ++i) regs.push_back(NewRegister());
    // Variables are recorded with their scope rather than with the current statement, or in the
    // outermost frame when no scope is open.
    if (!scopes_.empty()) scopes_.back().insert(scopes_.back().end(), regs.begin(), regs.end());
    else scratch_.front().insert(scratch_.front().end(), regs.begin(), regs.end());
    for (auto& l : layout)
        v.push_back(Comp{RegisterFile::Temp, regs[static_cast<size_t>(l.first)], static_cast<std::uint8_t>(l.second)});
    return v;
}

// Places matrices row by row whatever their declared layout: a float4x3 takes four registers of
// three components. `base` is passed by reference, so it runs on through fields and elements.
// Types that are not numeric, such as samplers, get no register.
void Lowering::AllocLayout(const Type& t, std::vector<std::pair<int, int>>* out)
{
    std::function<void(const Type&, int&)> walk;
    int next = 0;
    walk = [&](const Type& ty, int& base) {
        if (ty.arraySize) {
            for (int i = 0; i < ty.arraySize; ++i) walk(ty.Element(), base);
            return;
        }
        if (ty.base == BaseType::Struct && ty.structDecl) {
            for (const auto& f : ty.structDecl->fields) walk(f->type, base);
            return;
        }
        if (ty.IsMatrix()) {
            for (int r = 0; r < ty.rows; ++r) {
                for (int c = 0; c < ty.cols; ++c) out->push_back({base, c});
                ++base;
            }
            return;
        }
        if (ty.IsNumeric()) {
            for (int i = 0; i < ty.Components(); ++i) out->push_back({base, i});
            ++base;
        }
    };
    walk(t, next);
}

// The reference points into a vector and is valid only until the next Emit, which may move the
// storage. Callers therefore build their sources first, since SourceOf can itself emit. Past the
// size limit they get a dummy instruction, cleared on each use, that they can fill in without
// effect.
shader::Instruction& Lowering::Emit(Op op)
{
    if (prog_.code.size() >= kMaxInstructions) {
        Error(at_, code::kResources, "the shader is too long");
        static shader::Instruction sink;
        sink = {};
        return sink;
    }
    prog_.code.emplace_back();
    prog_.code.back().op = op;
    return prog_.code.back();
}

shader::Source Lowering::SourceOf(const Value& v, size_t offset, int n)
{
    for (int i = 0; i < n; ++i) {
        if (v[offset + i].poison) {
            Error(poisonAt_, code::kInvalidSemantic,
                  "invalid " + profile_.name + " input semantic 'POSITION' (use VPOS or pass it in a TEXCOORD)");
            return shader::Source{};
        }
    }
    // One operand can name one register with one sign, so the components must agree in both to be
    // read directly.
    const Comp& first = v[offset];
    bool one = true;
    for (int i = 1; i < n; ++i) {
        const Comp& c = v[offset + i];
        one = one && SameRegister(c, first) && c.neg == first.neg;
    }
    if (!one) {
        std::uint16_t t = NewTemp();
        // Group components by register and sign.
        std::vector<bool> done(static_cast<size_t>(n), false);
        // Emits one Mov per register and sign. For {r1.x, r1.y, -c2.z} the first writes components
        // 0 and 1 of t from r1, and the second writes component 2 from -c2.
        for (int i = 0; i < n; ++i) {
            if (done[i]) continue;
            std::uint8_t mask = 0;
            int sw[4] = {0, 0, 0, 0};
            const Comp& g = v[offset + i];
            for (int j = i; j < n; ++j) {
                const Comp& c = v[offset + j];
                if (done[j] || !SameRegister(c, g) || c.neg != g.neg) continue;
                done[j] = true;
                mask |= static_cast<std::uint8_t>(1 << j);
                sw[j] = c.c;
            }
            shader::Instruction& in = Emit(Op::Mov);
            in.dst = shader::Destination{RegisterFile::Temp, t, mask};
            in.src[0] = shader::Source{g.file, g.index, shader::MakeSwizzle(sw[0], sw[1], sw[2], sw[3]),
                                       g.neg ? shader::SourceModifier::Negate : shader::SourceModifier::None};
        }
        return shader::Source{RegisterFile::Temp, t};
    }
    int sw[4];
    // Two components x, y give the swizzle x, y, y, y. A single component fills all four
    // positions, which is how OpN broadcasts scalars.
    for (int i = 0; i < 4; ++i) sw[i] = v[offset + std::min(i, n - 1)].c;
    return shader::Source{first.file, first.index, shader::MakeSwizzle(sw[0], sw[1], sw[2], sw[3]),
                          first.neg ? shader::SourceModifier::Negate : shader::SourceModifier::None};
}

// Costs no instruction: the sign is applied when the component is read, and negating twice
// restores the original.
Value Lowering::Neg(Value v)
{
    for (Comp& c : v) c.neg = !c.neg;
    return v;
}

// Does no range check; offset + n must not exceed the size of v.
Value Lowering::Slice(const Value& v, size_t offset, size_t n)
{
    return Value(v.begin() + static_cast<long>(offset), v.begin() + static_cast<long>(offset + n));
}

// Returns nullopt when an operand is not a literal or the operation is not in the switch, and the
// caller then emits code. Results go back into the pool, so folds can build on one another.
std::optional<Value> Lowering::FoldOp(Op op, const std::vector<const Value*>& srcs, size_t n)
{
    for (const Value* s : srcs)
        if (!AllConstant(*s)) return std::nullopt;
    Value r;
    for (size_t i = 0; i < n; ++i) {
        double a = *ConstantOf(At(*srcs[0], i));
        double b = srcs.size() > 1 ? *ConstantOf(At(*srcs[1], i)) : 0;
        double c = srcs.size() > 2 ? *ConstantOf(At(*srcs[2], i)) : 0;
        double x;
        switch (op) {
        case Op::Mov: x = a; break;
        case Op::Add: x = a + b; break;
        case Op::Mul: x = static_cast<double>(static_cast<float>(a) * static_cast<float>(b)); break;
        case Op::Mad: x = a * b + c; break;
        case Op::Min: x = std::min(a, b); break;
        case Op::Max: x = std::max(a, b); break;
        case Op::Slt: x = a < b ? 1 : 0; break;
        case Op::Sge: x = a >= b ? 1 : 0; break;
        case Op::Frc: x = a - std::floor(a); break;
        case Op::Abs: x = std::fabs(a); break;
        // Picks by sign with 0 counting as positive: a = 0 takes b, a = -1 takes c.
        case Op::Cmp: x = a >= 0 ? b : c; break;
        default: return std::nullopt;
        }
        r.push_back(Imm(x));
    }
    return r;
}

Value Lowering::OpN(Op op, std::vector<const Value*> srcs, size_t n, bool saturate)
{
    // FoldOp does not clamp, so a saturated operation is emitted even when its operands are
    // literals.
    if (!saturate) {
        if (auto f = FoldOp(op, srcs, n)) return *f;
    }
    Value out;
    // An instruction handles at most four components: n = 6 gives one with mask 1111 and one with
    // mask 0011. A source must have size 1 or reach n.
    for (size_t chunk = 0; chunk < n; chunk += 4) {
        int m = static_cast<int>(std::min<size_t>(4, n - chunk));
        std::array<shader::Source, 3> s{};
        for (size_t k = 0; k < srcs.size(); ++k) {
            const Value& v = *srcs[k];
            s[k] = v.size() == 1 ? SourceOf(v, 0, 1) : SourceOf(v, chunk, m);
        }
        std::uint16_t t = NewTemp();
        shader::Instruction& in = Emit(op);
        in.dst = shader::Destination{RegisterFile::Temp, t, static_cast<std::uint8_t>((1 << m) - 1)};
        in.dst.saturate = saturate;
        for (size_t k = 0; k < srcs.size(); ++k) in.src[k] = s[k];
        for (int i = 0; i < m; ++i) out.push_back(Comp{RegisterFile::Temp, t, static_cast<std::uint8_t>(i)});
    }
    return out;
}

size_t Lowering::Width(std::initializer_list<const Value*> vs)
{
    size_t n = 1;
    for (const Value* v : vs) n = std::max(n, v->size());
    return n;
}

// Results are packed four to a temporary, each instruction writing one component. For operands (x,
// x, y) it emits two instructions, and the second result refers to the first.
Value Lowering::Scalar(Op op, const Value& a, const Value* b)
{
    size_t n = b ? Width({&a, b}) : a.size();
    Value out;
    std::uint16_t t = 0;
    for (size_t i = 0; i < n; ++i) {
        if (i % 4 == 0) t = NewTemp();
        // The same operand again gives the same result.
        bool reused = false;
        for (size_t j = 0; j < i && !reused; ++j) {
            const Comp &x = At(a, i), &y = At(a, j);
            bool same = SameRegister(x, y) && x.c == y.c && x.neg == y.neg;
            if (b) {
                const Comp &bx = At(*b, i), &by = At(*b, j);
                same = same && SameRegister(bx, by) && bx.c == by.c && bx.neg == by.neg;
            }
            if (same) {
                out.push_back(out[j]);
                reused = true;
            }
        }
        if (reused) continue;
        Value ai{At(a, i)};
        std::optional<double> ka = ConstantOf(ai[0]);
        // With one operand the missing second counts as known, so that only the first decides
        // about folding.
        std::optional<double> kb = b ? ConstantOf(At(*b, i)) : std::optional<double>(0.0);
        if (ka && kb) {
            double x = *ka, r = 0;
            switch (op) {
            case Op::Rcp: r = 1.0 / x; break;
            case Op::Rsq: r = 1.0 / std::sqrt(std::fabs(x)); break;
            case Op::Exp: r = std::exp2(x); break;
            case Op::Log: r = std::log2(std::fabs(x)); break;
            case Op::Pow: r = std::pow(std::fabs(x), *kb); break;
            default: break;
            }
            // A result such as 1/0 is not stored as a literal; the instruction is emitted and
            // gives its result at run time.
            if (std::isfinite(r)) {
                out.push_back(Imm(r));
                continue;
            }
        }
        shader::Source s0 = SourceOf(ai, 0, 1);
        shader::Source s1;
        if (b) {
            Value bi{At(*b, i)};
            s1 = SourceOf(bi, 0, 1);
        }
        shader::Instruction& in = Emit(op);
        in.dst = shader::Destination{RegisterFile::Temp, t, static_cast<std::uint8_t>(1 << (i % 4))};
        in.src[0] = s0;
        if (b) in.src[1] = s1;
        out.push_back(Comp{RegisterFile::Temp, t, static_cast<std::uint8_t>(i % 4)});
    }
    return out;
}

// The copy has its own registers and no negated components, so later writes to the originals do
// not affect it. Store depends on this.
Value Lowering::Materialize(const Value& v)
{
    Value out;
    for (size_t chunk = 0; chunk < v.size(); chunk += 4) {
        int m = static_cast<int>(std::min<size_t>(4, v.size() - chunk));
        shader::Source s = SourceOf(v, chunk, m);
        std::uint16_t t = NewTemp();
        shader::Instruction& in = Emit(Op::Mov);
        in.dst = shader::Destination{RegisterFile::Temp, t, static_cast<std::uint8_t>((1 << m) - 1)};
        in.src[0] = s;
        for (int i = 0; i < m; ++i) out.push_back(Comp{RegisterFile::Temp, t, static_cast<std::uint8_t>(i)});
    }
    return out;
}

// Saves a Mov: for o = a + b, the Add that wrote t.xyz is changed to write o.xyz. First each
// written component must come from the same temporary, in its own position and not negated. Then
// the last instructions are walked backwards until their masks add up to exactly `mask`. On false,
// nothing has been changed.
bool Lowering::Retarget(const Comp& dst, std::uint8_t mask, const Value& arranged)
{
    const Comp* t = nullptr;
    for (int k = 0; k < 4; ++k) {
        if (!(mask & (1 << k))) continue;
        const Comp& c = arranged[k];
        if (c.file != RegisterFile::Temp || c.neg || c.poison || c.c != k) return false;
        if (t && c.index != t->index) return false;
        t = &c;
    }
    if (!t || (dst.file == RegisterFile::Temp && dst.index == t->index)) return false;
    const auto& frame = scratch_.back();
    // A register outside the current frame may belong to a variable that is read later, so its
    // writes must stay.
    if (std::find(frame.begin(), frame.end(), t->index) == frame.end()) return false;
    std::vector<shader::Instruction>& code = prog_.code;
    size_t first = code.size();
    std::uint8_t covered = 0;
    while (first > 0 && covered != mask) {
        const shader::Instruction& in = code[first - 1];
        // An unrelated or predicated instruction ends the walk. A predicated write may not happen,
        // so it cannot count towards the mask.
        if (!shader::Info(in.op).hasDestination || in.dst.file != RegisterFile::Temp || in.dst.index != t->index ||
            in.predicated)
            break;
        // Gives up when an instruction writes more than is wanted, or a component that a later one
        // writes again.
        if ((in.dst.mask & ~mask) || (in.dst.mask & covered)) return false;
        covered |= in.dst.mask;
        --first;
    }
    if (covered != mask) return false;
    if (dst.file != RegisterFile::Temp) {
        // Texture sampling, sincos and lit write only temporaries in shader code.
        for (size_t i = first; i < code.size(); ++i) {
            Op op = code[i].op;
            bool plain = op == Op::Mov || op == Op::Add || op == Op::Mul || op == Op::Mad || op == Op::Dp2Add ||
                         op == Op::Dp3 || op == Op::Dp4 || op == Op::Min || op == Op::Max || op == Op::Slt ||
                         op == Op::Sge || op == Op::Frc || op == Op::Cmp || op == Op::Lrp || op == Op::Abs ||
                         op == Op::Rcp || op == Op::Rsq || op == Op::Exp || op == Op::Log || op == Op::Pow ||
                         op == Op::Nrm || op == Op::Crs;
            if (!plain) return false;
        }
    }
    // A single instruction reads its sources before it writes, so x = x + 1 is fine. With several,
    // an early write to dst could change what a later one reads, and a read of t would miss the
    // redirected value.
    if (code.size() - first > 1) {
        for (size_t i = first; i < code.size(); ++i)
            for (const shader::Source& src : code[i].src)
                if ((src.file == dst.file && src.index == dst.index) ||
                    (src.file == RegisterFile::Temp && src.index == t->index))
                    return false;
    }
    for (size_t i = first; i < code.size(); ++i) {
        code[i].dst.file = dst.file;
        code[i].dst.index = dst.index;
    }
    return true;
}

// Works through dst one register at a time and writes each with a single masked instruction, or
// with none of its own when Retarget succeeds.
void Lowering::Store(const Value& dst, Value src)
{
    if (dst.empty()) return;
    if (src.size() == 1 && dst.size() > 1) src.assign(dst.size(), src[0]);
    std::set<std::pair<int, int>> regs;
    for (const Comp& d : dst) regs.insert({static_cast<int>(d.file), d.index});
    // With several destination registers, an early write could destroy a source still needed, as
    // when two rows of a matrix are swapped. Copying the source first prevents this.
    if (regs.size() > 1) {
        for (const Comp& s : src)
            if (regs.count({static_cast<int>(s.file), s.index})) {
                src = Materialize(src);
                break;
            }
    }
    std::vector<bool> done(dst.size(), false);
    for (size_t i = 0; i < dst.size(); ++i) {
        if (done[i]) continue;
        // Holds the sources by destination position: storing {a, b} into {r.y, r.x} puts a at 1
        // and b at 0, with mask 0011.
        Value arranged(4, src[i]);
        std::uint8_t mask = 0;
        for (size_t j = i; j < dst.size(); ++j) {
            if (done[j] || !SameRegister(dst[j], dst[i])) continue;
            done[j] = true;
            mask |= static_cast<std::uint8_t>(1 << dst[j].c);
            arranged[dst[j].c] = src[j];
        }
        // Unwritten positions copy a written one, so the source stays in one register.
        for (int k = 0; k < 4; ++k)
            if (!(mask & (1 << k))) {
                for (int q = 0; q < 4; ++q)
                    if (mask & (1 << q)) {
                        arranged[k] = arranged[q];
                        break;
                    }
            }
        if (Retarget(dst[i], mask, arranged)) continue;
        // Comes before Emit because gathering from several registers emits instructions of its
        // own, which must run before the Mov.
        shader::Source s = SourceOf(arranged, 0, 4);
        shader::Instruction& in = Emit(Op::Mov);
        in.dst = shader::Destination{dst[i].file, dst[i].index, mask};
        in.src[0] = s;
    }
}


// Each call uses a new Lowering, so no registers or literals carry over between shaders. `at`
// locates errors that have no better position, such as the size limits.
bool LowerShader(const Module& module, const FunctionDecl& entry, const Profile& profile,
                 const std::vector<const Expr*>& arguments, SourceLocation at, Diagnostics& diagnostics,
                 CompiledShader* out)
{
    Lowering l(module, profile, diagnostics, at);
    return l.Run(entry, arguments, out);
}

}  // namespace hlsl
