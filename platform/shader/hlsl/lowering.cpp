#include "shader/hlsl/lowering.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include "shader/hlsl/checker.h"
#include "shader/hlsl/fold.h"
#include "shader/hlsl/intrinsics.h"

namespace hlsl {

using shader::Op;
using shader::RegisterFile;

int Profile::MaxFloatConstants() const
{
    if (stage == shader::Stage::Vertex) return major >= 2 ? 256 : 96;
    return major >= 3 ? 224 : 32;
}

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
    if (r.major == 1 && (r.minor == 0 || (r.stage == shader::Stage::Vertex && r.minor != 1))) return false;
    if (r.major == 3 && (r.minor != 0 || r.extended)) return false;
    if (r.major == 2 && !r.extended && r.minor != 0) return false;
    *p = r;
    return true;
}

bool PromoteLegacyProfile(Profile* p)
{
    if (p->stage != shader::Stage::Pixel || p->major != 1) return false;
    Profile r;
    ParseProfile("ps_2_0", &r);
    *p = r;
    return true;
}

namespace {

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
        for (int r = 0; r < t.rows; ++r)
            for (int c = 0; c < t.cols; ++c) out->push_back(t.rowMajor ? std::make_pair(base + r, c) : std::make_pair(base + c, r));
        return;
    }
    for (int i = 0; i < t.Components(); ++i) out->push_back({base, i});
}

}  // namespace

std::vector<std::pair<int, int>> ConstantLayout(const Type& t)
{
    std::vector<std::pair<int, int>> out;
    LayoutInto(t, 0, &out);
    return out;
}

namespace {

constexpr std::uint16_t kImmediateBase = 0x8000;  // placeholder registers, renumbered at the end
constexpr int kMaxInlineDepth = 32;
constexpr int kMaxUnroll = 256;
constexpr size_t kMaxInstructions = 32768;
constexpr std::uint16_t kMaxVirtualRegisters = 30000;

// One scalar component of a value: a register component, maybe negated. `poison` marks
// components that may not be read (a pixel shader's POSITION input).
struct Comp {
    RegisterFile file = RegisterFile::Temp;
    std::uint16_t index = 0;
    std::uint8_t c = 0;
    bool neg = false;
    bool poison = false;
};
using Value = std::vector<Comp>;

bool SameRegister(const Comp& a, const Comp& b) { return a.file == b.file && a.index == b.index; }

struct Usage {
    shader::Usage usage;
    int index;
    enum Special { None, Position, Face, PsPosition, Depth } special = None;
};

bool ContainsKind(const Stmt& s, StmtKind k, bool intoLoops)
{
    if (s.kind == k) return true;
    bool loop = s.kind == StmtKind::For || s.kind == StmtKind::While || s.kind == StmtKind::DoWhile;
    if (loop && !intoLoops) return false;
    for (const auto& b : s.body)
        if (ContainsKind(*b, k, intoLoops)) return true;
    return false;
}

// Does any expression under `s` write `v`?
bool ExprWrites(const Expr& e, const VarDecl* v)
{
    auto root = [](const Expr* x) {
        while (x->kind == ExprKind::Member || x->kind == ExprKind::Index) x = x->args[0].get();
        return x->kind == ExprKind::Name ? x->variable : nullptr;
    };
    if ((e.kind == ExprKind::Assign || ((e.kind == ExprKind::Unary || e.kind == ExprKind::Postfix) &&
                                        (e.text == "++" || e.text == "--"))) &&
        root(e.args[0].get()) == v)
        return true;
    if (e.kind == ExprKind::Call && e.function) {
        for (size_t i = 0; i < e.args.size() && i < e.function->params.size(); ++i)
            if (e.function->params[i]->direction != ParamDirection::In && root(e.args[i].get()) == v) return true;
    }
    if (e.kind == ExprKind::Call && e.intrinsic >= 0)
        for (size_t i = 0; i < e.args.size(); ++i)
            if (IntrinsicWritesArgument(static_cast<Intrinsic>(e.intrinsic), i) && root(e.args[i].get()) == v) return true;
    for (const auto& a : e.args)
        if (ExprWrites(*a, v)) return true;
    return false;
}

bool StmtWrites(const Stmt& s, const VarDecl* v)
{
    if (s.expression && ExprWrites(*s.expression, v)) return true;
    if (s.condition && ExprWrites(*s.condition, v)) return true;
    if (s.init && StmtWrites(*s.init, v)) return true;
    for (const auto& d : s.vars)
        if (d->initializer && ExprWrites(*d->initializer, v)) return true;
    for (const auto& b : s.body)
        if (StmtWrites(*b, v)) return true;
    return false;
}

const Expr* StripCasts(const Expr* e)
{
    while (e->kind == ExprKind::Cast) e = e->args[0].get();
    return e;
}

class Lowering {
public:
    Lowering(const Module& m, const Profile& p, Diagnostics& d, SourceLocation at)
        : module_(m), profile_(p), diag_(d), at_(at)
    {
        prog_.stage = p.stage;
        prog_.majorVersion = 3;
        prog_.minorVersion = 0;
    }

    bool Run(const FunctionDecl& entry, const std::vector<const Expr*>& arguments, CompiledShader* out)
    {
        int before = diag_.ErrorCount();
        if (!entry.body) {
            Error(at_, code::kEntryNotFound, "'" + entry.name + "': entrypoint has no body");
            return false;
        }
        scratch_.emplace_back();
        PrepareStatics(entry);
        Value ret;
        std::vector<std::pair<const VarDecl*, Value>> outParams;
        std::vector<Value> args;
        size_t nextArgument = 0;
        for (const auto& p : entry.params) {
            if (p->direction == ParamDirection::Out) {
                Value v = AllocVariable(p->type);
                outParams.push_back({p.get(), v});
                args.push_back(v);
                continue;
            }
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
        if (profile_.stage == shader::Stage::Vertex && !wrotePosition_)
            Error(entry.location, code::kInvalidSemantic,
                  "'" + entry.name + "': the vertex shader must write an output with semantic POSITION");
        if (profile_.stage == shader::Stage::Pixel && !wroteColor_)
            Error(entry.location, code::kInvalidSemantic,
                  "'" + entry.name + "': the pixel shader must write an output with semantic COLOR");
        if (failed()) return false;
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
        out->program = std::move(prog_);
        for (auto& [v, base] : uniformBase_) out->constants.push_back({v, base, RegisterCount(v->type)});
        std::sort(out->constants.begin(), out->constants.end(),
                  [](const ConstantBinding& a, const ConstantBinding& b) { return a.firstRegister < b.firstRegister; });
        for (auto& [s, index] : samplerIndex_) out->samplers.push_back({s, index});
        std::sort(out->samplers.begin(), out->samplers.end(),
                  [](const SamplerBinding& a, const SamplerBinding& b) { return a.index < b.index; });
        return diag_.ErrorCount() == before;
    }

private:
    bool failed() const { return failed_; }
    void Error(SourceLocation at, int c, const std::string& message)
    {
        if (failed_) return;  // the first problem is enough: later ones follow from it
        failed_ = true;
        diag_.Error(at, c, message);
    }

    // ---- registers

    Comp Imm(double value)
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
    Value Imms(double v, size_t n) { return Value(n, Imm(v)); }

    std::optional<double> ConstantOf(const Comp& c) const
    {
        if (c.file != RegisterFile::Const || c.index < kImmediateBase || c.poison) return std::nullopt;
        size_t i = static_cast<size_t>(c.index - kImmediateBase) * 4 + c.c;
        if (i >= immediates_.size()) return std::nullopt;
        double v = immediates_[i];
        return c.neg ? -v : v;
    }
    bool AllConstant(const Value& v) const
    {
        for (const Comp& c : v)
            if (!ConstantOf(c)) return false;
        return !v.empty();
    }

    // Registers are virtual until AllocateRegisters() maps them onto the 32 real ones.
    std::uint16_t NewRegister()
    {
        if (nextVirtual_ >= kMaxVirtualRegisters) {
            Error(at_, code::kResources, "the shader is too large");
            return 0;
        }
        return nextVirtual_++;
    }
    // A register for the current statement.
    std::uint16_t NewTemp()
    {
        std::uint16_t r = NewRegister();
        scratch_.back().push_back(r);
        return r;
    }
    // Ends a statement: its temporaries may no longer be written through (Retarget).
    void ReleaseScratch() { scratch_.back().clear(); }
    // Registers for a variable of type `t`: each scalar, vector, matrix row, struct
    // member and array element starts its own register.
    Value AllocVariable(const Type& t)
    {
        Value v;
        std::vector<std::pair<int, int>> layout;
        AllocLayout(t, &layout);
        int count = 0;
        for (auto& l : layout) count = std::max(count, l.first + 1);
        std::vector<std::uint16_t> regs;
        for (int i = 0; i < count; ++i) regs.push_back(NewRegister());
        if (!scopes_.empty()) scopes_.back().insert(scopes_.back().end(), regs.begin(), regs.end());
        else scratch_.front().insert(scratch_.front().end(), regs.begin(), regs.end());
        for (auto& l : layout)
            v.push_back(Comp{RegisterFile::Temp, regs[static_cast<size_t>(l.first)], static_cast<std::uint8_t>(l.second)});
        return v;
    }
    static void AllocLayout(const Type& t, std::vector<std::pair<int, int>>* out)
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

    // ---- instructions

    shader::Instruction& Emit(Op op)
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

    // A source reading comps[offset .. offset+n) (n <= 4; a shorter source repeats its
    // last component), gathering into a temporary when they live in several registers.
    shader::Source SourceOf(const Value& v, size_t offset, int n)
    {
        for (int i = 0; i < n; ++i) {
            if (v[offset + i].poison) {
                Error(poisonAt_, code::kInvalidSemantic,
                      "invalid " + profile_.name + " input semantic 'POSITION' (use VPOS or pass it in a TEXCOORD)");
                return shader::Source{};
            }
        }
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
        for (int i = 0; i < 4; ++i) sw[i] = v[offset + std::min(i, n - 1)].c;
        return shader::Source{first.file, first.index, shader::MakeSwizzle(sw[0], sw[1], sw[2], sw[3]),
                              first.neg ? shader::SourceModifier::Negate : shader::SourceModifier::None};
    }

    static Value Neg(Value v)
    {
        for (Comp& c : v) c.neg = !c.neg;
        return v;
    }
    static Value Slice(const Value& v, size_t offset, size_t n)
    {
        return Value(v.begin() + static_cast<long>(offset), v.begin() + static_cast<long>(offset + n));
    }
    static Comp At(const Value& v, size_t i) { return v.size() == 1 ? v[0] : v[i]; }

    // Folds an operation whose operands are all literals.
    std::optional<Value> FoldOp(Op op, const std::vector<const Value*>& srcs, size_t n)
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
            case Op::Cmp: x = a >= 0 ? b : c; break;
            default: return std::nullopt;
            }
            r.push_back(Imm(x));
        }
        return r;
    }

    // dst = op(srcs) componentwise over n components (sources of size 1 are broadcast).
    Value OpN(Op op, std::vector<const Value*> srcs, size_t n, bool saturate = false)
    {
        if (!saturate) {
            if (auto f = FoldOp(op, srcs, n)) return *f;
        }
        Value out;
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
    size_t Width(std::initializer_list<const Value*> vs)
    {
        size_t n = 1;
        for (const Value* v : vs) n = std::max(n, v->size());
        return n;
    }
    Value Op1(Op op, const Value& a, bool sat = false) { return OpN(op, {&a}, a.size(), sat); }
    Value Op2(Op op, const Value& a, const Value& b) { return OpN(op, {&a, &b}, Width({&a, &b})); }
    Value Op3(Op op, const Value& a, const Value& b, const Value& c) { return OpN(op, {&a, &b, &c}, Width({&a, &b, &c})); }

    // Operations that read one replicated component: one instruction per component.
    Value Scalar(Op op, const Value& a, const Value* b = nullptr)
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

    Value Materialize(const Value& v)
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

    // When `arranged` is exactly what the last instructions wrote into a temporary of this
    // statement, makes them write `dst` instead of copying.
    bool Retarget(const Comp& dst, std::uint8_t mask, const Value& arranged)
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
        if (std::find(frame.begin(), frame.end(), t->index) == frame.end()) return false;
        std::vector<shader::Instruction>& code = prog_.code;
        size_t first = code.size();
        std::uint8_t covered = 0;
        while (first > 0 && covered != mask) {
            const shader::Instruction& in = code[first - 1];
            if (!shader::Info(in.op).hasDestination || in.dst.file != RegisterFile::Temp || in.dst.index != t->index ||
                in.predicated)
                break;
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

    // Writes `src` (same size as `dst`, or one component) into the components of `dst`.
    void Store(const Value& dst, Value src)
    {
        if (dst.empty()) return;
        if (src.size() == 1 && dst.size() > 1) src.assign(dst.size(), src[0]);
        std::set<std::pair<int, int>> regs;
        for (const Comp& d : dst) regs.insert({static_cast<int>(d.file), d.index});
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
            shader::Source s = SourceOf(arranged, 0, 4);
            shader::Instruction& in = Emit(Op::Mov);
            in.dst = shader::Destination{dst[i].file, dst[i].index, mask};
            in.src[0] = s;
        }
    }

    // ---- declarations of the entry point

    bool ParseUsage(const std::string& semantic, bool output, SourceLocation at, Usage* u)
    {
        std::string name;
        int index;
        SplitSemantic(semantic, &name, &index);
        using U = shader::Usage;
        static const struct {
            const char* name;
            U usage;
        } kNames[] = {{"POSITION", U::Position},     {"BLENDWEIGHT", U::BlendWeight}, {"BLENDINDICES", U::BlendIndices},
                      {"NORMAL", U::Normal},         {"PSIZE", U::PointSize},         {"TEXCOORD", U::TexCoord},
                      {"TANGENT", U::Tangent},       {"BINORMAL", U::Binormal},       {"TESSFACTOR", U::TessFactor},
                      {"POSITIONT", U::PositionT},   {"COLOR", U::Color},             {"FOG", U::Fog},
                      {"DEPTH", U::Depth},           {"SAMPLE", U::Sample},           {"SV_POSITION", U::Position},
                      {"SV_TARGET", U::Color}};
        bool pixel = profile_.stage == shader::Stage::Pixel;
        if (pixel && !output && (name == "VPOS" || name == "VFACE")) {
            if (profile_.major < 3) {
                Error(at, code::kInvalidSemantic, "'" + name + "' needs ps_3_0, not " + profile_.name);
                return false;
            }
            u->special = name == "VPOS" ? Usage::Position : Usage::Face;
            return true;
        }
        for (const auto& k : kNames) {
            if (name != k.name) continue;
            u->usage = k.usage;
            u->index = index;
            if (pixel && output) {
                if (k.usage == U::Depth) u->special = Usage::Depth;
                else if (k.usage != U::Color || index > 3) break;
            }
            if (pixel && !output && k.usage == U::Position) u->special = Usage::PsPosition;
            if (index > 15) break;
            return true;
        }
        Error(at, code::kInvalidSemantic,
              "invalid " + profile_.name + (output ? " output" : " input") + " semantic '" + semantic + "'");
        return false;
    }

    bool BindInput(const VarDecl& p, Value* out) { return BindInputType(p.type, p.semantic, p.location, p.name, out); }

    bool BindInputType(const Type& t, const std::string& semantic, SourceLocation at, const std::string& name, Value* out)
    {
        if (t.IsStruct() && semantic.empty()) {
            for (const auto& f : t.structDecl->fields) {
                Value v;
                if (!BindInputType(f->type, f->semantic, f->location, f->name, &v)) return false;
                out->insert(out->end(), v.begin(), v.end());
            }
            return true;
        }
        if (semantic.empty()) {
            Error(at, code::kInvalidSemantic, "'" + name + "': input missing semantics");
            return false;
        }
        if (!t.IsNumeric() || t.IsMatrix() || t.IsArray()) {
            if (t.IsMatrix() && profile_.stage == shader::Stage::Vertex) return BindMatrixInput(t, semantic, at, out);
            Error(at, code::kInvalidSemantic, "'" + name + "': inputs must be scalars or vectors");
            return false;
        }
        Usage u;
        if (!ParseUsage(semantic, false, at, &u)) return false;
        int n = t.Components();
        if (u.special == Usage::Position || u.special == Usage::Face) {
            RegisterFile f = u.special == Usage::Position ? RegisterFile::Position : RegisterFile::Face;
            for (int i = 0; i < n; ++i) out->push_back(Comp{f, 0, static_cast<std::uint8_t>(i)});
            return true;
        }
        if (u.special == Usage::PsPosition) {
            poisonAt_ = at;
            for (int i = 0; i < n; ++i) {
                Comp c;
                c.file = RegisterFile::Position;  // not a temporary: a write makes a copy first
                c.poison = true;
                out->push_back(c);
            }
            return true;
        }
        std::uint16_t reg = DeclareInput(u, at);
        for (int i = 0; i < n; ++i) out->push_back(Comp{RegisterFile::Input, reg, static_cast<std::uint8_t>(i)});
        return true;
    }

    // A matrix vertex input takes one register per row, with consecutive semantic indices.
    bool BindMatrixInput(const Type& t, const std::string& semantic, SourceLocation at, Value* out)
    {
        Usage u;
        if (!ParseUsage(semantic, false, at, &u)) return false;
        std::vector<std::uint16_t> rows;
        for (int r = 0; r < t.rows; ++r) {
            Usage ur = u;
            ur.index = u.index + r;
            rows.push_back(DeclareInput(ur, at));
        }
        for (int r = 0; r < t.rows; ++r)
            for (int c = 0; c < t.cols; ++c) out->push_back(Comp{RegisterFile::Input, rows[r], static_cast<std::uint8_t>(c)});
        return true;
    }

    std::uint16_t DeclareInput(const Usage& u, SourceLocation at)
    {
        shader::Semantic s{u.usage, static_cast<std::uint8_t>(u.index)};
        if (const shader::Declaration* d = prog_.FindInput(s)) return d->index;
        std::uint16_t reg = nextInput_++;
        prog_.declarations.push_back(shader::Declaration{RegisterFile::Input, reg, s, shader::kMaskXYZW, false});
        inputAt_.push_back(at);
        return reg;
    }

    // Inputs the program never reads (struct members, parameters left alone) are dropped
    // and the rest numbered from v0, so only what is read counts against the limit.
    void CompactInputs()
    {
        std::vector<bool> read(nextInput_, false);
        bool relative = false;
        for (const shader::Instruction& in : prog_.code)
            for (const shader::Source& src : in.src)
                if (src.file == RegisterFile::Input) {
                    if (src.relative) relative = true;
                    if (src.index < read.size()) read[src.index] = true;
                }
        if (relative) read.assign(read.size(), true);  // v[aL] may reach any of them
        std::vector<std::uint16_t> renumber(nextInput_, 0);
        std::uint16_t next = 0;
        for (std::uint16_t i = 0; i < nextInput_; ++i) {
            if (!read[i]) continue;
            if (next >= shader::LimitsOf(profile_.stage).inputs) {
                Error(inputAt_[i], code::kResources, "too many inputs for " + profile_.name);
                return;
            }
            renumber[i] = next++;
        }
        std::vector<shader::Declaration> kept;
        for (const shader::Declaration& d : prog_.declarations) {
            if (d.file != RegisterFile::Input) {
                kept.push_back(d);
            } else if (d.index < read.size() && read[d.index]) {
                kept.push_back(d);
                kept.back().index = renumber[d.index];
            }
        }
        prog_.declarations = std::move(kept);
        for (shader::Instruction& in : prog_.code)
            for (shader::Source& src : in.src)
                if (src.file == RegisterFile::Input && src.index < renumber.size()) src.index = renumber[src.index];
    }

    void WriteOutputs(const Type& t, const std::string& semantic, const Value& v, SourceLocation at, const std::string& name)
    {
        if (failed()) return;
        if (t.IsStruct() && semantic.empty()) {
            size_t offset = 0;
            for (const auto& f : t.structDecl->fields) {
                size_t n = ComponentBases(f->type).size();
                WriteOutputs(f->type, f->semantic, Slice(v, offset, n), f->location, f->name);
                offset += n;
            }
            return;
        }
        if (semantic.empty()) {
            Error(at, code::kInvalidSemantic, "'" + name + "': output missing semantics");
            return;
        }
        if (!t.IsNumeric() || t.IsMatrix() || t.IsArray()) {
            Error(at, code::kInvalidSemantic, "'" + name + "': outputs must be scalars or vectors");
            return;
        }
        Usage u;
        if (!ParseUsage(semantic, true, at, &u)) return;
        int n = t.Components();
        shader::Destination d;
        if (profile_.stage == shader::Stage::Pixel) {
            if (u.special == Usage::Depth) {
                d = shader::Destination{RegisterFile::DepthOut, 0, shader::kMaskX};
                n = 1;
            } else {
                d = shader::Destination{RegisterFile::Output, static_cast<std::uint16_t>(u.index), shader::kMaskXYZW};
                wroteColor_ = true;
            }
        } else {
            shader::Semantic s{u.usage, static_cast<std::uint8_t>(u.index)};
            if (prog_.FindOutput(s)) {
                Error(at, code::kInvalidSemantic, "output semantic '" + semantic + "' used more than once");
                return;
            }
            std::uint16_t reg = nextOutput_++;
            if (reg >= shader::kVertexLimits.outputs) {
                Error(at, code::kResources, "too many outputs for " + profile_.name);
                return;
            }
            std::uint8_t mask = static_cast<std::uint8_t>((1 << n) - 1);
            prog_.declarations.push_back(shader::Declaration{RegisterFile::Output, reg, s, mask, false});
            d = shader::Destination{RegisterFile::Output, reg, mask};
            if (u.usage == shader::Usage::Position && u.index == 0) wrotePosition_ = true;
        }
        Value dst;
        for (int i = 0; i < n; ++i) dst.push_back(Comp{d.file, d.index, static_cast<std::uint8_t>(i)});
        // A colour written from fewer than four components still fills the register.
        if (profile_.stage == shader::Stage::Pixel && u.special != Usage::Depth && n < 4) {
            Value full = v;
            while (full.size() < 4) full.push_back(Imm(full.size() == 3 ? 1.0 : 0.0));
            dst.clear();
            for (int i = 0; i < 4; ++i) dst.push_back(Comp{d.file, d.index, static_cast<std::uint8_t>(i)});
            Store(dst, full);
            return;
        }
        Store(dst, Slice(v, 0, static_cast<size_t>(n)));
    }

    // ---- statics and uniforms

    void CollectReferences(const Expr& e, std::set<const VarDecl*>* vars, std::set<const FunctionDecl*>* fns)
    {
        if (e.kind == ExprKind::Name && e.variable) vars->insert(e.variable);
        if (e.kind == ExprKind::Call && e.function && !fns->count(e.function)) {
            fns->insert(e.function);
            if (e.function->body) CollectReferences(*e.function->body, vars, fns);
        }
        for (const auto& a : e.args) CollectReferences(*a, vars, fns);
    }
    void CollectReferences(const Stmt& s, std::set<const VarDecl*>* vars, std::set<const FunctionDecl*>* fns)
    {
        if (s.expression) CollectReferences(*s.expression, vars, fns);
        if (s.condition) CollectReferences(*s.condition, vars, fns);
        if (s.init) CollectReferences(*s.init, vars, fns);
        for (const auto& d : s.vars)
            if (d->initializer) CollectReferences(*d->initializer, vars, fns);
        for (const auto& b : s.body) CollectReferences(*b, vars, fns);
    }

    // Static globals the shader uses: literals when they never change, else registers
    // initialised at the start; likewise parameters it writes.
    void PrepareStatics(const FunctionDecl& entry)
    {
        std::set<const VarDecl*> vars;
        std::set<const FunctionDecl*> fns{&entry};
        CollectReferences(*entry.body, &vars, &fns);
        for (const auto& g : module_.globals) {
            const VarDecl* v = g.get();
            if (!vars.count(v)) continue;
            if (!v->isStatic) {
                // A parameter the shader writes (legacy code, accepted with backwards
                // compatibility): a register copy of its value at the start.
                if (!v->written || !v->type.Element().IsNumeric()) continue;
                Value storage = AllocVariable(v->type);
                Store(storage, Uniform(*v, v->location));
                ReleaseScratch();
                vars_[v] = storage;
                continue;
            }
            std::vector<double> k;
            if (!v->written && (!v->initializer || Fold(*v->initializer, &k))) {
                size_t n = ComponentBases(v->type).size();
                if (!v->initializer) k.assign(n, 0.0);
                Value val;
                for (double x : k) val.push_back(Imm(x));
                if (val.size() == n) {
                    vars_[v] = val;
                    continue;
                }
            }
            Value storage = AllocVariable(v->type);
            if (v->initializer) Store(storage, Lower(*v->initializer));
            else Store(storage, Imms(0.0, storage.size()));
            ReleaseScratch();
            vars_[v] = storage;
        }
    }

    Value Uniform(const VarDecl& v, SourceLocation at)
    {
        auto it = uniformBase_.find(&v);
        int base;
        if (it != uniformBase_.end()) {
            base = it->second;
        } else {
            base = nextUniform_;
            nextUniform_ += RegisterCount(v.type);
            uniformBase_[&v] = base;
            if (nextUniform_ > profile_.MaxFloatConstants()) {
                Error(at, code::kResources,
                      "the shader uses more than the " + std::to_string(profile_.MaxFloatConstants()) +
                          " float constants of " + profile_.name);
            }
        }
        Value out;
        for (auto& [reg, c] : ConstantLayout(v.type))
            out.push_back(Comp{RegisterFile::Const, static_cast<std::uint16_t>(base + reg), static_cast<std::uint8_t>(c)});
        return out;
    }

    Value SamplerValue(const VarDecl& v, SourceLocation at)
    {
        if (v.type.IsArray()) {
            Error(at, code::kProfile, "'" + v.name + "': sampler arrays are not supported");
            return {};
        }
        auto it = samplerIndex_.find(&v);
        int index;
        if (it != samplerIndex_.end()) {
            index = it->second;
        } else {
            index = static_cast<int>(samplerIndex_.size());
            if (index >= shader::LimitsOf(profile_.stage).samplers) {
                Error(at, code::kResources, "the shader uses too many samplers for " + profile_.name);
                return {};
            }
            samplerIndex_[&v] = index;
            shader::TextureType tt = v.type.base == BaseType::SamplerCube ? shader::TextureType::Cube
                                     : v.type.base == BaseType::Sampler3D ? shader::TextureType::Volume
                                                                          : shader::TextureType::Texture2D;
            prog_.samplers.push_back(shader::SamplerDeclaration{static_cast<std::uint16_t>(index), tt});
        }
        return Value{Comp{RegisterFile::Sampler, static_cast<std::uint16_t>(index), 0}};
    }

    // Maps virtual temporaries onto real ones by their live ranges in the code's linear
    // order; a range that reaches into a loop from before it lasts to the loop's end,
    // since the next iteration reads it again.
    void AllocateRegisters()
    {
        std::vector<shader::Instruction>& code = prog_.code;
        const int kNone = -1;
        std::vector<int> first(nextVirtual_, kNone), last(nextVirtual_, kNone);
        auto touch = [&](std::uint16_t r, int i) {
            if (r >= nextVirtual_) return;
            if (first[r] == kNone) first[r] = i;
            last[r] = i;
        };
        std::vector<std::pair<int, int>> loops;
        std::vector<int> open;
        for (int i = 0; i < static_cast<int>(code.size()); ++i) {
            const shader::Instruction& in = code[static_cast<size_t>(i)];
            if (in.op == Op::Rep || in.op == Op::Loop) open.push_back(i);
            if ((in.op == Op::EndRep || in.op == Op::EndLoop) && !open.empty()) {
                loops.push_back({open.back(), i});
                open.pop_back();
            }
            for (const shader::Source& src : in.src)
                if (src.file == RegisterFile::Temp) touch(src.index, i);
            if (shader::Info(in.op).hasDestination && in.dst.file == RegisterFile::Temp) touch(in.dst.index, i);
        }
        for (bool changed = true; changed;) {
            changed = false;
            for (auto [start, end] : loops)
                for (std::uint16_t r = 0; r < nextVirtual_; ++r)
                    if (first[r] != kNone && first[r] < start && last[r] >= start && last[r] < end) {
                        last[r] = end;
                        changed = true;
                    }
        }
        std::vector<std::uint16_t> order;
        for (std::uint16_t r = 0; r < nextVirtual_; ++r)
            if (first[r] != kNone) order.push_back(r);
        std::sort(order.begin(), order.end(), [&](std::uint16_t a, std::uint16_t b) { return first[a] < first[b]; });
        std::vector<std::uint16_t> physical(nextVirtual_, 0);
        std::array<int, 32> busyUntil;
        busyUntil.fill(kNone);
        const int limit = shader::LimitsOf(profile_.stage).temps;
        for (std::uint16_t r : order) {
            int chosen = -1;
            // A register dying at this instruction is not reused by it.
            for (int p = 0; p < limit && chosen < 0; ++p)
                if (busyUntil[static_cast<size_t>(p)] < first[r]) chosen = p;
            if (chosen < 0) {
                Error(at_, code::kResources, "the shader needs more than " + std::to_string(limit) + " temporary registers");
                return;
            }
            busyUntil[static_cast<size_t>(chosen)] = last[r];
            physical[r] = static_cast<std::uint16_t>(chosen);
        }
        for (shader::Instruction& in : code) {
            for (shader::Source& src : in.src)
                if (src.file == RegisterFile::Temp && src.index < nextVirtual_) src.index = physical[src.index];
            if (shader::Info(in.op).hasDestination && in.dst.file == RegisterFile::Temp && in.dst.index < nextVirtual_)
                in.dst.index = physical[in.dst.index];
        }
    }

    // Renumbers the literal registers after the uniforms and defines them.
    void Finish()
    {
        // Literals that folding left unread take no register.
        int total = static_cast<int>((immediates_.size() + 3) / 4);
        std::vector<int> renumber(static_cast<size_t>(total), -1);
        for (const shader::Instruction& in : prog_.code)
            for (const shader::Source& s : in.src)
                if (s.file == RegisterFile::Const && s.index >= kImmediateBase && s.index - kImmediateBase < total)
                    renumber[static_cast<size_t>(s.index - kImmediateBase)] = 0;
        std::vector<float> kept;
        int regs = 0;
        for (int r = 0; r < total; ++r) {
            if (renumber[static_cast<size_t>(r)] < 0) continue;
            renumber[static_cast<size_t>(r)] = regs++;
            for (int c = 0; c < 4; ++c) {
                size_t i = static_cast<size_t>(r) * 4 + c;
                kept.push_back(i < immediates_.size() ? immediates_[i] : 0.0f);
            }
        }
        for (shader::Instruction& in : prog_.code)
            for (shader::Source& s : in.src)
                if (s.file == RegisterFile::Const && s.index >= kImmediateBase && s.index - kImmediateBase < total)
                    s.index = static_cast<std::uint16_t>(kImmediateBase + renumber[static_cast<size_t>(s.index - kImmediateBase)]);
        immediates_ = kept;
        std::uint16_t base = static_cast<std::uint16_t>(nextUniform_);
        if (nextUniform_ + regs > profile_.MaxFloatConstants()) {
            Error(at_, code::kResources,
                  "the shader uses more than the " + std::to_string(profile_.MaxFloatConstants()) +
                      " float constants of " + profile_.name + " (" + std::to_string(nextUniform_) + " parameters, " +
                      std::to_string(regs) + " literals)");
            return;
        }
        for (int r = 0; r < regs; ++r) {
            shader::FloatDefinition d;
            d.index = static_cast<std::uint16_t>(base + r);
            for (int c = 0; c < 4; ++c) {
                size_t i = static_cast<size_t>(r) * 4 + c;
                d.value[c] = i < immediates_.size() ? immediates_[i] : 0.0f;
            }
            prog_.floatDefinitions.push_back(d);
        }
        for (shader::Instruction& in : prog_.code)
            for (shader::Source& s : in.src)
                if (s.file == RegisterFile::Const && s.index >= kImmediateBase)
                    s.index = static_cast<std::uint16_t>(s.index - kImmediateBase + base);
        if (usesRep_) prog_.intDefinitions.push_back(shader::IntDefinition{0, {shader::kMaxLoopIterations, 0, 1, 0}});
    }

    // ---- functions

    struct FunctionContext {
        Value result;
        bool hasFlag = false;
        Comp returned;
        int loopDepth = 0;  // loops inside this function
    };
    struct LoopContext {
        bool hasContinue = false;
        Comp continued;
    };

    Value Inline(const FunctionDecl& f, const std::vector<Value>& args, SourceLocation at)
    {
        if (std::find(inline_.begin(), inline_.end(), &f) != inline_.end()) {
            Error(at, code::kRecursion, "'" + f.name + "': recursive calls are not allowed");
            return Imms(0, ComponentBases(f.returnType).size());
        }
        if (inline_.size() >= static_cast<size_t>(kMaxInlineDepth)) {
            Error(at, code::kRecursion, "calls nested too deeply");
            return {};
        }
        if (!f.body) {
            Error(at, code::kEntryNotFound, "'" + f.name + "': function is declared but never defined");
            return Imms(0, ComponentBases(f.returnType).size());
        }
        inline_.push_back(&f);
        FunctionContext ctx;
        if (!f.returnType.IsVoid()) ctx.result = AllocScratchVariable(f.returnType);
        scopes_.emplace_back();
        std::map<const VarDecl*, Value> saved;
        for (size_t i = 0; i < f.params.size(); ++i) {
            const VarDecl* p = f.params[i].get();
            if (vars_.count(p)) saved[p] = vars_[p];
            Value a = i < args.size() ? args[i] : Value{};
            if (p->direction == ParamDirection::In && p->written) a = WritableCopy(p->type, a);
            vars_[p] = a;
        }
        // A return other than the last statement needs a flag that guards what follows.
        bool needsFlag = false;
        for (size_t i = 0; i < f.body->body.size(); ++i) {
            const Stmt& s = *f.body->body[i];
            bool last = i + 1 == f.body->body.size();
            if (ContainsKind(s, StmtKind::Return, true) && !(last && s.kind == StmtKind::Return)) needsFlag = true;
        }
        if (needsFlag) {
            ctx.hasFlag = true;
            ctx.returned = AllocVariable(Type::Scalar(BaseType::Float))[0];
            Store(Value{ctx.returned}, Value{Imm(0)});
        }
        functions_.push_back(&ctx);
        // The body's statements release only their own temporaries, not the caller's.
        scratch_.emplace_back();
        LowerList(f.body->body, 0);
        ReleaseScratch();
        scratch_.pop_back();
        functions_.pop_back();
        for (auto& [p, v] : saved) vars_[p] = v;
        CloseScope();
        inline_.pop_back();
        return ctx.result;
    }

    // A variable whose registers belong to the current statement (a call's result).
    Value AllocScratchVariable(const Type& t)
    {
        std::vector<std::pair<int, int>> layout;
        AllocLayout(t, &layout);
        int count = 0;
        for (auto& l : layout) count = std::max(count, l.first + 1);
        std::vector<std::uint16_t> regs;
        for (int i = 0; i < count; ++i) regs.push_back(NewTemp());
        Value v;
        for (auto& l : layout)
            v.push_back(Comp{RegisterFile::Temp, regs[static_cast<size_t>(l.first)], static_cast<std::uint8_t>(l.second)});
        return v;
    }

    void CloseScope() { scopes_.pop_back(); }

    // ---- statements

    void LowerList(const std::vector<StmtPtr>& list, size_t from)
    {
        for (size_t i = from; i < list.size() && !failed(); ++i) {
            const Stmt& s = *list[i];
            LowerStatement(s);
            if (i + 1 == list.size()) break;
            FunctionContext& fn = *functions_.back();
            bool guardReturn = fn.hasFlag && fn.loopDepth == 0 && ContainsKind(s, StmtKind::Return, true);
            bool guardContinue = !loops_.empty() && loops_.back().hasContinue && ContainsKind(s, StmtKind::Continue, false);
            if (!guardReturn && !guardContinue) continue;
            Comp flag = guardReturn ? fn.returned : loops_.back().continued;
            if (guardReturn && guardContinue) {
                Value sum = Op2(Op::Add, Value{fn.returned}, Value{loops_.back().continued});
                flag = sum[0];
            }
            EmitIfZero(flag);
            LowerList(list, i + 1);
            Emit(Op::EndIf);
            return;
        }
    }

    void EmitIfZero(const Comp& flag)
    {
        shader::Source a = SourceOf(Value{flag}, 0, 1);
        shader::Source z = SourceOf(Value{Imm(0)}, 0, 1);
        shader::Instruction& in = Emit(Op::IfC);
        in.compare = shader::Compare::Eq;
        in.src[0] = a;
        in.src[1] = z;
        ReleaseScratch();
    }

    void LowerStatement(const Stmt& s)
    {
        if (failed()) return;
        switch (s.kind) {
        case StmtKind::Block:
            scopes_.emplace_back();
            LowerList(s.body, 0);
            CloseScope();
            break;
        case StmtKind::Expression:
            Lower(*s.expression);
            ReleaseScratch();
            break;
        case StmtKind::Declaration:
            for (const auto& v : s.vars) {
                Value storage = AllocVariable(v->type);
                if (v->initializer) Store(storage, Lower(*v->initializer));
                vars_[v.get()] = storage;
                ReleaseScratch();
            }
            break;
        case StmtKind::If: {
            Value c = Lower(*s.condition);
            if (c.empty()) return;
            if (auto k = ConstantOf(c[0])) {
                // A condition known at compile time keeps only its branch.
                ReleaseScratch();
                if (*k != 0) LowerScoped(*s.body[0]);
                else if (s.body.size() > 1) LowerScoped(*s.body[1]);
                break;
            }
            shader::Source a = SourceOf(c, 0, 1);
            shader::Source z = SourceOf(Value{Imm(0)}, 0, 1);
            shader::Instruction& in = Emit(Op::IfC);
            in.compare = shader::Compare::Ne;
            in.src[0] = a;
            in.src[1] = z;
            ReleaseScratch();
            LowerScoped(*s.body[0]);
            if (s.body.size() > 1) {
                Emit(Op::Else);
                LowerScoped(*s.body[1]);
            }
            Emit(Op::EndIf);
            break;
        }
        case StmtKind::For:
        case StmtKind::While:
        case StmtKind::DoWhile:
            LowerLoop(s);
            break;
        case StmtKind::Return: {
            FunctionContext& fn = *functions_.back();
            if (s.expression) {
                Value v = Lower(*s.expression);
                Store(fn.result, v);
            }
            if (fn.hasFlag) Store(Value{fn.returned}, Value{Imm(1)});
            if (fn.loopDepth > 0) Emit(Op::Break);
            ReleaseScratch();
            break;
        }
        case StmtKind::Break:
            Emit(Op::Break);
            break;
        case StmtKind::Continue:
            if (!loops_.empty() && loops_.back().hasContinue) Store(Value{loops_.back().continued}, Value{Imm(1)});
            break;
        case StmtKind::Discard: {
            if (profile_.stage != shader::Stage::Pixel) {
                Error(s.location, code::kProfile, "'discard' is only allowed in pixel shaders");
                return;
            }
            Kill(Value{Imm(-1)});
            break;
        }
        case StmtKind::Empty:
            break;
        }
    }

    void LowerScoped(const Stmt& s)
    {
        scopes_.emplace_back();
        LowerStatement(s);
        CloseScope();
    }

    // A source in a temporary or input register without a modifier, as texkill and the
    // coordinates of texture instructions need.
    shader::Source PlainSource(const Value& v, size_t offset, int n)
    {
        shader::Source s = SourceOf(v, offset, n);
        if ((s.file == RegisterFile::Temp || s.file == RegisterFile::Input) && s.modifier == shader::SourceModifier::None)
            return s;
        Value copy = Materialize(Slice(v, offset, static_cast<size_t>(n)));
        return SourceOf(copy, 0, n);
    }

    void Kill(const Value& v)
    {
        for (size_t chunk = 0; chunk < v.size(); chunk += 4) {
            int m = static_cast<int>(std::min<size_t>(4, v.size() - chunk));
            shader::Source s = PlainSource(v, chunk, m);
            shader::Instruction& in = Emit(Op::TexKill);
            in.src[0] = s;
        }
        ReleaseScratch();
    }

    // A value known at compile time: foldable from the source alone, or known once the
    // enclosing calls are inlined (a literal that reached a parameter). Only expressions
    // without side effects are tried; what lowering them emitted is dropped.
    bool Known(const Expr& e, std::vector<double>* out)
    {
        if (Fold(e, out)) return true;
        if (!Pure(e) || failed()) return false;
        size_t mark = prog_.code.size();
        Value v = Lower(e);
        bool known = !failed() && !v.empty() && AllConstant(v);
        prog_.code.resize(mark);
        ReleaseScratch();
        if (!known) return false;
        out->clear();
        for (const Comp& c : v) out->push_back(*ConstantOf(c));
        return true;
    }

    static bool Pure(const Expr& e)
    {
        if (e.kind == ExprKind::Assign || (e.kind == ExprKind::Call && e.intrinsic < 0) ||
            ((e.kind == ExprKind::Unary || e.kind == ExprKind::Postfix) && (e.text == "++" || e.text == "--")))
            return false;
        for (const auto& a : e.args)
            if (!Pure(*a)) return false;
        return true;
    }

    // The values a `for` loop's counter takes, when the loop has the simple form
    // for (v = a; v <op> b; v += c) and nothing else writes v.
    bool StaticTrips(const Stmt& s, const VarDecl** counter, std::vector<double>* values)
    {
        if (s.kind != StmtKind::For || !s.init || !s.condition || !s.expression) return false;
        const VarDecl* v = nullptr;
        std::vector<double> start;
        if (s.init->kind == StmtKind::Declaration && s.init->vars.size() == 1 && s.init->vars[0]->initializer) {
            v = s.init->vars[0].get();
            if (!Known(*v->initializer, &start)) return false;
        } else if (s.init->kind == StmtKind::Expression && s.init->expression->kind == ExprKind::Assign &&
                   s.init->expression->text == "=") {
            const Expr* l = s.init->expression->args[0].get();
            if (l->kind != ExprKind::Name) return false;
            v = l->variable;
            if (!Known(*s.init->expression->args[1], &start)) return false;
        } else {
            return false;
        }
        if (!v || !v->type.IsScalar() || start.size() != 1) return false;
        const Expr* c = s.condition.get();
        if (c->kind == ExprKind::Cast) c = c->args[0].get();
        if (c->kind != ExprKind::Binary) return false;
        const Expr* lhs = StripCasts(c->args[0].get());
        if (lhs->kind != ExprKind::Name || lhs->variable != v) return false;
        std::vector<double> bound;
        if (!Known(*c->args[1], &bound) || bound.size() != 1) return false;
        const Expr* st = s.expression.get();
        double step;
        if ((st->kind == ExprKind::Postfix || st->kind == ExprKind::Unary) && (st->text == "++" || st->text == "--")) {
            step = st->text == "++" ? 1 : -1;
        } else if (st->kind == ExprKind::Assign && (st->text == "+=" || st->text == "-=")) {
            std::vector<double> k;
            if (!Known(*st->args[1], &k) || k.size() != 1) return false;
            step = st->text == "+=" ? k[0] : -k[0];
        } else {
            return false;
        }
        const Expr* target = StripCasts(st->args[0].get());
        if (target->kind != ExprKind::Name || target->variable != v) return false;
        if (StmtWrites(*s.body[0], v)) return false;
        if (ContainsKind(*s.body[0], StmtKind::Break, false) || ContainsKind(*s.body[0], StmtKind::Continue, false) ||
            ContainsKind(*s.body[0], StmtKind::Return, true))
            return false;
        double x = start[0];
        const std::string& op = c->text;
        for (int i = 0; i <= kMaxUnroll; ++i) {
            bool go = op == "<" ? x < bound[0] : op == "<=" ? x <= bound[0] : op == ">" ? x > bound[0]
                      : op == ">=" ? x >= bound[0] : op == "!=" ? x != bound[0] : false;
            if (op != "<" && op != "<=" && op != ">" && op != ">=" && op != "!=") return false;
            if (!go) {
                *counter = v;
                return true;
            }
            values->push_back(x);
            x = ConvertComponent(x + step, v->type.base);
        }
        return false;  // too many trips to unroll
    }

    void LowerLoop(const Stmt& s)
    {
        FunctionContext& fn = *functions_.back();
        scopes_.emplace_back();
        const VarDecl* counter = nullptr;
        std::vector<double> trips;
        if (StaticTrips(s, &counter, &trips)) {
            bool declared = s.init->kind == StmtKind::Declaration;
            for (double x : trips) {
                vars_[counter] = Value{Imm(x)};
                LowerScoped(*s.body[0]);
                if (failed()) break;
            }
            // The counter keeps its final value after the loop.
            double last = trips.empty() ? 0 : trips.back();
            std::vector<double> start;
            if (trips.empty()) {
                if (declared) Known(*counter->initializer, &start);
                else Known(*s.init->expression->args[1], &start);
                last = start.empty() ? 0 : start[0];
            } else {
                const Expr* st = s.expression.get();
                double step = 1;
                if (st->kind == ExprKind::Postfix || st->kind == ExprKind::Unary) step = st->text == "++" ? 1 : -1;
                else {
                    std::vector<double> k;
                    Known(*st->args[1], &k);
                    step = st->text == "+=" ? k[0] : -k[0];
                }
                last = ConvertComponent(last + step, counter->type.base);
            }
            if (declared) {
                vars_[counter] = Value{Imm(last)};
            } else {
                Value target = Lower(*StripCasts(s.init->expression->args[0].get()));
                if (!target.empty() && target[0].file == RegisterFile::Temp) Store(target, Value{Imm(last)});
                ReleaseScratch();
            }
            CloseScope();
            return;
        }
        if (s.init) {
            LowerStatement(*s.init);
            ReleaseScratch();
        }
        LoopContext loop;
        if (ContainsKind(*s.body[0], StmtKind::Continue, false)) {
            loop.hasContinue = true;
            loop.continued = AllocVariable(Type::Scalar(BaseType::Float))[0];
        }
        usesRep_ = true;
        shader::Instruction& rep = Emit(Op::Rep);
        rep.src[0] = shader::Source{RegisterFile::ConstInt, 0};
        if (loop.hasContinue) Store(Value{loop.continued}, Value{Imm(0)});
        if (s.kind != StmtKind::DoWhile && s.condition) BreakUnless(*s.condition);
        loops_.push_back(loop);
        ++fn.loopDepth;
        LowerScoped(*s.body[0]);
        --fn.loopDepth;
        loops_.pop_back();
        if (s.expression) {
            Lower(*s.expression);
            ReleaseScratch();
        }
        if (s.kind == StmtKind::DoWhile) BreakUnless(*s.condition);
        Emit(Op::EndRep);
        // A return inside the loop broke out of it; leave the enclosing loop as well.
        if (fn.hasFlag && fn.loopDepth > 0 && ContainsKind(*s.body[0], StmtKind::Return, true)) {
            shader::Source a = SourceOf(Value{fn.returned}, 0, 1);
            shader::Source z = SourceOf(Value{Imm(0)}, 0, 1);
            shader::Instruction& b = Emit(Op::BreakC);
            b.compare = shader::Compare::Ne;
            b.src[0] = a;
            b.src[1] = z;
        }
        CloseScope();
    }

    void BreakUnless(const Expr& condition)
    {
        Value c = Lower(condition);
        if (c.empty()) return;
        shader::Source a = SourceOf(c, 0, 1);
        shader::Source z = SourceOf(Value{Imm(0)}, 0, 1);
        shader::Instruction& b = Emit(Op::BreakC);
        b.compare = shader::Compare::Eq;
        b.src[0] = a;
        b.src[1] = z;
        ReleaseScratch();
    }

    // ---- expressions

    Value Lower(const Expr& e)
    {
        if (failed()) return Imms(0, std::max<size_t>(1, ComponentBases(e.type).size()));
        Value v = LowerExpr(e);
        if (failed()) return Imms(0, std::max<size_t>(1, ComponentBases(e.type).size()));
        // A read of an unreadable input is reported where it is read.
        if (!e.type.IsStruct() && !e.type.IsArray())
            for (const Comp& c : v)
                if (c.poison) {
                    poisonAt_ = e.location;
                    break;
                }
        return v;
    }

    Value LowerExpr(const Expr& e)
    {
        switch (e.kind) {
        case ExprKind::IntLiteral:
        case ExprKind::FloatLiteral:
        case ExprKind::BoolLiteral: return Value{Imm(e.number)};
        case ExprKind::StringLiteral:
            Error(e.location, code::kTypeMismatch, "strings cannot be used in shaders");
            return {};
        case ExprKind::Name: return LowerName(e);
        case ExprKind::Unary: return LowerUnary(e);
        case ExprKind::Postfix: {
            Value target = LowerLValue(*e.args[0]);
            Value old = Materialize(target);
            Value one = Imms(e.text == "++" ? 1 : -1, 1);
            Store(target, Op2(Op::Add, old, one));
            return old;
        }
        case ExprKind::Binary: return LowerBinary(e);
        case ExprKind::Assign: return LowerAssign(e);
        case ExprKind::Conditional: {
            Value c = Lower(*e.args[0]);
            Value a = Lower(*e.args[1]);
            Value b = Lower(*e.args[2]);
            if (!c.empty() && AllConstant(c) && c.size() == 1) return *ConstantOf(c[0]) != 0 ? a : b;
            return Select(c, a, b);
        }
        case ExprKind::Call:
            if (e.intrinsic >= 0) return LowerIntrinsic(e);
            return LowerCall(e);
        case ExprKind::Constructor: {
            Value out;
            for (const auto& a : e.args) {
                Value v = Lower(*a);
                out.insert(out.end(), v.begin(), v.end());
            }
            if (out.size() == 1) out.assign(static_cast<size_t>(e.type.Components()), out[0]);
            return out;
        }
        case ExprKind::Cast: return LowerCast(e);
        case ExprKind::Member: {
            Value base = Lower(*e.args[0]);
            if (e.swizzleCount) {
                Value out;
                for (int i = 0; i < e.swizzleCount; ++i) out.push_back(base[std::min<size_t>(e.swizzle[i], base.size() - 1)]);
                return out;
            }
            return FieldSlice(e, base);
        }
        case ExprKind::Index: return LowerIndex(e, false);
        case ExprKind::InitList: {
            std::vector<BaseType> bases = ComponentBases(e.type);
            Value out;
            for (const auto& a : e.args) {
                Value v = Lower(*a);
                size_t start = out.size();
                BaseType from = a->type.base;
                BaseType to = start < bases.size() ? bases[start] : from;
                if (from != to) v = ConvertBase(v, from, to);
                out.insert(out.end(), v.begin(), v.end());
            }
            return out;
        }
        }
        return {};
    }

    // cmp picks src1 where src0 >= 0, and -c >= 0 exactly when c is false.
    Value Select(const Value& c, const Value& a, const Value& b)
    {
        Value nc = Neg(c);
        return Op3(Op::Cmp, nc, b, a);
    }

    Value FieldSlice(const Expr& e, const Value& base)
    {
        const StructDecl* s = e.args[0]->type.structDecl;
        size_t offset = 0;
        for (int i = 0; i < e.field; ++i) offset += ComponentBases(s->fields[i]->type).size();
        size_t n = ComponentBases(s->fields[e.field]->type).size();
        if (offset + n > base.size()) return Imms(0, n);
        return Slice(base, offset, n);
    }

    Value LowerName(const Expr& e)
    {
        const VarDecl* v = e.variable;
        auto it = vars_.find(v);
        if (it != vars_.end()) return it->second;
        if (v->isGlobal && !v->isStatic) {
            if (v->type.Element().IsSampler()) return SamplerValue(*v, e.location);
            if (v->type.shape == Shape::Object && v->type.base != BaseType::Struct) {
                Error(e.location, code::kTypeMismatch,
                      "'" + v->name + "': " + v->type.Name() + " objects can only be used through a sampler");
                return {};
            }
            return Uniform(*v, e.location);
        }
        Error(e.location, code::kUndeclared, "'" + v->name + "' cannot be used here");
        return {};
    }

    // Registers of its own for a parameter that is written. Components that may not be
    // read (a pixel shader's POSITION) are not copied and stay unreadable.
    Value WritableCopy(const Type& t, const Value& v)
    {
        Value copy = AllocVariable(t);
        Value to, from;
        for (size_t i = 0; i < copy.size() && i < v.size(); ++i) {
            if (v[i].poison) {
                copy[i].poison = true;
            } else {
                to.push_back(copy[i]);
                from.push_back(v[i]);
            }
        }
        Store(to, from);
        return copy;
    }

    Value LowerLValue(const Expr& e)
    {
        switch (e.kind) {
        case ExprKind::Name: {
            auto it = vars_.find(e.variable);
            bool bound = it != vars_.end() && std::any_of(it->second.begin(), it->second.end(), [](const Comp& c) {
                             return c.file != RegisterFile::Temp;
                         });
            if (it == vars_.end() || bound) {
                // Parameters bound to their argument get a register of their own on the first write.
                if (it != vars_.end() && e.variable->isParameter) {
                    it->second = WritableCopy(e.variable->type, it->second);
                    return it->second;
                }
                Error(e.location, code::kNotLValue, "'" + e.variable->name + "' cannot be written");
                return {};
            }
            return it->second;
        }
        case ExprKind::Member: {
            Value base = LowerLValue(*e.args[0]);
            if (failed()) return {};
            if (e.swizzleCount) {
                Value out;
                for (int i = 0; i < e.swizzleCount; ++i) out.push_back(base[std::min<size_t>(e.swizzle[i], base.size() - 1)]);
                return out;
            }
            return FieldSlice(e, base);
        }
        case ExprKind::Index: return LowerIndex(e, true);
        default:
            Error(e.location, code::kNotLValue, "l-value expected");
            return {};
        }
    }

    Value LowerIndex(const Expr& e, bool lvalue)
    {
        Value base = lvalue ? LowerLValue(*e.args[0]) : Lower(*e.args[0]);
        if (failed()) return {};
        Value index = Lower(*e.args[1]);
        std::optional<double> k = index.size() == 1 ? ConstantOf(index[0]) : std::nullopt;
        size_t n = ComponentBases(e.type).size();
        if (!k) {
            if (!lvalue && e.args[0]->type.IsArray()) {
                Value element;
                if (DynamicElement(base, index, e.args[0]->type.arraySize, n, &element)) return element;
                if (profile_.stage == shader::Stage::Pixel && profile_.major >= 3 && index.size() == 1)
                    return SelectElement(base, index, e.args[0]->type.arraySize, n);
            }
            if (!failed())
                Error(e.args[1]->location, code::kProfile,
                      "dynamic indexing is supported only for reading arrays in vertex shaders and ps_3_0; use an "
                      "index known at compile time (loops with a constant trip count are unrolled)");
            return {};
        }
        long i = static_cast<long>(*k);
        if (i < 0 || static_cast<size_t>(i + 1) * n > base.size()) {
            Error(e.args[1]->location, code::kInvalidSubscript, "array index out of bounds");
            return {};
        }
        return Slice(base, static_cast<size_t>(i) * n, n);
    }

    // An element picked at run time where no address register reaches it (pixel
    // shaders): each element in turn replaces the result when the index names it, so an
    // index outside the array gives element 0.
    Value SelectElement(const Value& base, const Value& index, int count, size_t n)
    {
        Value out = Slice(base, 0, n);
        for (int el = 1; el < count; ++el) {
            // -|index - el| >= 0 only at el
            Value miss = Neg(Op1(Op::Abs, Op2(Op::Add, index, Imms(-el, 1))));
            out = Op3(Op::Cmp, miss, Slice(base, static_cast<size_t>(el) * n, n), out);
        }
        return out;
    }

    // An element of an array of parameters picked at run time: a0 holds the register
    // offset and the element is copied out through relative addressing (vertex shaders).
    bool DynamicElement(const Value& base, const Value& index, int count, size_t n, Value* out)
    {
        if (profile_.stage != shader::Stage::Vertex || base.size() != static_cast<size_t>(count) * n || n == 0) return false;
        for (const Comp& c : base)
            if (c.file != RegisterFile::Const || c.index >= kImmediateBase || c.neg) return false;
        // Every element must repeat the first one's layout at a fixed register stride.
        int stride = count > 1 ? base[n].index - base[0].index : 1;
        if (stride <= 0) return false;
        for (int el = 0; el < count; ++el)
            for (size_t i = 0; i < n; ++i) {
                const Comp& c = base[static_cast<size_t>(el) * n + i];
                if (c.index != base[i].index + el * stride || c.c != base[i].c) return false;
            }
        Value offset = stride == 1 ? index : Op2(Op::Mul, index, Imms(stride, 1));
        shader::Source s = SourceOf(offset, 0, 1);
        shader::Instruction& mova = Emit(Op::Mova);
        mova.dst = shader::Destination{RegisterFile::Address, 0, shader::kMaskX};
        mova.src[0] = s;
        std::map<std::uint16_t, std::uint16_t> copies;
        for (size_t i = 0; i < n; ++i) {
            std::uint16_t reg = base[i].index;
            if (copies.count(reg)) continue;
            std::uint16_t t = NewTemp();
            shader::Instruction& in = Emit(Op::Mov);
            in.dst = shader::Destination{RegisterFile::Temp, t, shader::kMaskXYZW};
            in.src[0] = shader::Source{RegisterFile::Const, reg}.Rel(RegisterFile::Address, 0);
            copies[reg] = t;
        }
        out->clear();
        for (size_t i = 0; i < n; ++i) out->push_back(Comp{RegisterFile::Temp, copies[base[i].index], base[i].c});
        return true;
    }

    Value LowerUnary(const Expr& e)
    {
        if (e.text == "++" || e.text == "--") {
            Value target = LowerLValue(*e.args[0]);
            if (failed()) return {};
            Value r = Op2(Op::Add, target, Imms(e.text == "++" ? 1 : -1, 1));
            Store(target, r);
            return target;
        }
        Value a = Lower(*e.args[0]);
        if (e.text == "-") return Neg(a);
        if (e.text == "!") return Op2(Op::Add, Neg(a), Imms(1, 1));
        return a;
    }

    Value Truncate(const Value& x)
    {
        Value a = Op1(Op::Abs, x);
        Value f = Op1(Op::Frc, a);
        Value t = Op2(Op::Add, a, Neg(f));
        return Op3(Op::Cmp, x, t, Neg(t));
    }
    Value Floor(const Value& x) { return Op2(Op::Add, x, Neg(Op1(Op::Frc, x))); }

    Value ConvertBase(const Value& v, BaseType from, BaseType to)
    {
        bool fromFloat = from == BaseType::Half || from == BaseType::Float || from == BaseType::Double;
        if (to == BaseType::Bool && from != BaseType::Bool) {
            // x != 0  <=>  -|x| < 0
            Value magnitude = Op1(Op::Abs, v);
            Value zero = Imms(0, 1);
            return Op2(Op::Slt, Neg(magnitude), zero);
        }
        if ((to == BaseType::Int || to == BaseType::UInt) && fromFloat) return Truncate(v);
        return v;
    }

    Value LowerCast(const Expr& e)
    {
        Value v = Lower(*e.args[0]);
        if (failed()) return {};
        const Type& from = e.args[0]->type;
        const Type& to = e.type;
        if (from.IsSampler() && to.IsSampler()) return v;
        std::vector<int> map = ConversionMap(from, to);
        Value out;
        for (int m : map) out.push_back(m < static_cast<int>(v.size()) ? v[static_cast<size_t>(m)] : Imm(0));
        if (to.IsStruct()) return out;
        if (from.base != to.base) out = ConvertBase(out, from.base, to.base);
        return out;
    }

    Value Arith(const std::string& op, const Value& a, const Value& b, BaseType base)
    {
        bool isInt = base == BaseType::Int || base == BaseType::UInt;
        if (op == "+") return Op2(Op::Add, a, b);
        if (op == "-") return Op2(Op::Add, a, Neg(b));
        if (op == "*") return Op2(Op::Mul, a, b);
        if (op == "/") {
            Value q = Op2(Op::Mul, a, Scalar(Op::Rcp, b));
            return isInt ? Truncate(q) : q;
        }
        if (op == "%") return Fmod(a, b);
        Error(at_, code::kSyntax, "operator '" + op + "' is not supported");
        return {};
    }

    Value Fmod(const Value& a, const Value& b)
    {
        Value q = Truncate(Op2(Op::Mul, a, Scalar(Op::Rcp, b)));
        return Op3(Op::Mad, Neg(q), b, a);
    }

    Value Compare(const std::string& op, const Value& a, const Value& b)
    {
        if (op == "<") return Op2(Op::Slt, a, b);
        if (op == ">") return Op2(Op::Slt, b, a);
        if (op == ">=") return Op2(Op::Sge, a, b);
        if (op == "<=") return Op2(Op::Sge, b, a);
        // Operands are built one statement at a time so the code does not depend on the
        // order in which the C++ compiler evaluates arguments.
        if (op == "==") {
            Value ge = Op2(Op::Sge, a, b);
            Value le = Op2(Op::Sge, b, a);
            return Op2(Op::Mul, ge, le);
        }
        Value lt = Op2(Op::Slt, a, b);
        Value gt = Op2(Op::Slt, b, a);
        return Op2(Op::Add, lt, gt);  // !=
    }

    Value LowerBinary(const Expr& e)
    {
        Value a = Lower(*e.args[0]);
        Value b = Lower(*e.args[1]);
        if (failed()) return {};
        const std::string& op = e.text;
        if (op == ",") return b;
        if (op == "&&") return Op2(Op::Mul, a, b);
        if (op == "||") return Op2(Op::Max, a, b);
        if (op == "<" || op == ">" || op == "<=" || op == ">=" || op == "==" || op == "!=") return Compare(op, a, b);
        return Arith(op, a, b, e.type.base);
    }

    Value LowerAssign(const Expr& e)
    {
        Value rhs = Lower(*e.args[1]);
        Value target = LowerLValue(*e.args[0]);
        if (failed()) return {};
        if (e.text == "=") {
            Store(target, rhs);
            return target;
        }
        std::string op = e.text.substr(0, e.text.size() - 1);
        Value r = Arith(op, target, rhs, e.args[0]->type.base);
        Store(target, r);
        return target;
    }

    Value LowerCall(const Expr& e)
    {
        const FunctionDecl& f = *e.function;
        std::vector<Value> args;
        std::vector<std::pair<Value, size_t>> outs;  // caller l-value, parameter index
        for (size_t i = 0; i < f.params.size(); ++i) {
            const VarDecl& p = *f.params[i];
            if (i >= e.args.size()) {
                args.push_back(p.initializer ? Lower(*p.initializer) : Imms(0, ComponentBases(p.type).size()));
                continue;
            }
            if (p.direction == ParamDirection::In) {
                args.push_back(Lower(*e.args[i]));
                continue;
            }
            Value target = LowerLValue(*e.args[i]);
            Value local = AllocScratchVariable(p.type);
            if (p.direction == ParamDirection::InOut) Store(local, target);
            args.push_back(local);
            outs.push_back({target, i});
        }
        if (failed()) return {};
        Value r = Inline(f, args, e.location);
        for (auto& [target, i] : outs) {
            Value local = args[i];
            const Type& from = f.params[i]->type;
            const Type& to = e.args[i]->type;
            std::vector<int> map = ConversionMap(from, to);
            Value conv;
            for (int m : map) conv.push_back(local[std::min<size_t>(static_cast<size_t>(m), local.size() - 1)]);
            if (from.base != to.base) conv = ConvertBase(conv, from.base, to.base);
            Store(target, conv);
        }
        return r;
    }

    // ---- intrinsics

    Value Dot(const Value& a, const Value& b, const Comp* into = nullptr)
    {
        size_t n = std::max(a.size(), b.size());
        if (AllConstant(a) && AllConstant(b)) {
            double s = 0;
            for (size_t i = 0; i < n; ++i) s += *ConstantOf(At(a, i)) * *ConstantOf(At(b, i));
            return Value{Imm(s)};
        }
        if (n == 1) return Op2(Op::Mul, a, b);
        Value aa = a, bb = b;
        if (aa.size() == 1) aa.assign(n, a[0]);
        if (bb.size() == 1) bb.assign(n, b[0]);
        if (n > 4) {
            Value acc = Dot(Slice(aa, 0, 4), Slice(bb, 0, 4));
            for (size_t off = 4; off < n; off += 4) {
                size_t m = std::min<size_t>(4, n - off);
                acc = Op2(Op::Add, acc, Dot(Slice(aa, off, m), Slice(bb, off, m)));
            }
            return acc;
        }
        shader::Source s0 = SourceOf(aa, 0, static_cast<int>(n));
        shader::Source s1 = SourceOf(bb, 0, static_cast<int>(n));
        shader::Source s2;
        if (n == 2) s2 = SourceOf(Value{Imm(0)}, 0, 1);
        Comp result = into ? *into : Comp{RegisterFile::Temp, NewTemp(), 0};
        shader::Instruction& in = Emit(n == 4 ? Op::Dp4 : n == 3 ? Op::Dp3 : Op::Dp2Add);
        in.dst = shader::Destination{RegisterFile::Temp, result.index, static_cast<std::uint8_t>(1 << result.c)};
        in.src[0] = s0;
        in.src[1] = s1;
        if (n == 2) in.src[2] = s2;
        return Value{result};
    }

    // Do the given components lie in one register, in order?
    static bool InOneRegister(const Value& v)
    {
        for (size_t i = 1; i < v.size(); ++i)
            if (!SameRegister(v[i], v[0]) || v[i].neg != v[0].neg) return false;
        return true;
    }

    Value MatrixRow(const Value& m, int cols, int r) { return Slice(m, static_cast<size_t>(r) * cols, static_cast<size_t>(cols)); }
    Value MatrixColumn(const Value& m, int rows, int cols, int c)
    {
        Value out;
        for (int r = 0; r < rows; ++r) out.push_back(m[static_cast<size_t>(r) * cols + c]);
        return out;
    }

    // v (1 x n) times m (n x c), row-vector convention.
    Value VectorTimesMatrix(const Value& v, const Value& m, int n, int c)
    {
        bool columnsCompact = true;
        for (int j = 0; j < c; ++j) columnsCompact = columnsCompact && InOneRegister(MatrixColumn(m, n, c, j));
        Value out;
        if (columnsCompact || c == 1) {
            // Each dot product writes one component of the result register.
            bool folded = AllConstant(v) && AllConstant(m);
            std::uint16_t t = folded ? 0 : NewTemp();
            for (int j = 0; j < c; ++j) {
                Comp into{RegisterFile::Temp, t, static_cast<std::uint8_t>(j)};
                out.push_back(Dot(v, MatrixColumn(m, n, c, j), folded ? nullptr : &into)[0]);
            }
            return out;
        }
        Value acc = Op2(Op::Mul, Value{v[0]}, MatrixRow(m, c, 0));
        for (int i = 1; i < n; ++i) acc = Op3(Op::Mad, Value{v[static_cast<size_t>(i)]}, MatrixRow(m, c, i), acc);
        return acc;
    }

    // m (r x n) times v (n x 1).
    Value MatrixTimesVector(const Value& m, const Value& v, int r, int n)
    {
        bool rowsCompact = true;
        for (int i = 0; i < r; ++i) rowsCompact = rowsCompact && InOneRegister(MatrixRow(m, n, i));
        Value out;
        if (rowsCompact || r == 1) {
            bool folded = AllConstant(v) && AllConstant(m);
            std::uint16_t t = folded ? 0 : NewTemp();
            for (int i = 0; i < r; ++i) {
                Comp into{RegisterFile::Temp, t, static_cast<std::uint8_t>(i)};
                out.push_back(Dot(MatrixRow(m, n, i), v, folded ? nullptr : &into)[0]);
            }
            return out;
        }
        Value acc = Op2(Op::Mul, MatrixColumn(m, r, n, 0), Value{v[0]});
        for (int j = 1; j < n; ++j) acc = Op3(Op::Mad, MatrixColumn(m, r, n, j), Value{v[static_cast<size_t>(j)]}, acc);
        return acc;
    }

    Value Mul(const Expr& e, const Value& a, const Value& b)
    {
        const Type& ta = e.args[0]->type;
        const Type& tb = e.args[1]->type;
        if (ta.IsScalar() || tb.IsScalar()) return Op2(Op::Mul, a, b);
        if (ta.IsVector() && tb.IsVector()) return Dot(a, b);
        if (ta.IsVector()) return VectorTimesMatrix(a, b, tb.rows, tb.cols);
        if (tb.IsVector()) return MatrixTimesVector(a, b, ta.rows, ta.cols);
        Value out;
        for (int i = 0; i < ta.rows; ++i) {
            Value row = VectorTimesMatrix(MatrixRow(a, ta.cols, i), b, tb.rows, tb.cols);
            out.insert(out.end(), row.begin(), row.end());
        }
        return out;
    }

    // Cofactor expansion along the first row of an n x n matrix stored row by row.
    Value Determinant(const Value& m, int n)
    {
        auto at = [&](int r, int c) { return Value{m[static_cast<size_t>(r * n + c)]}; };
        if (n == 1) return at(0, 0);
        if (n == 2) return Op2(Op::Add, Op2(Op::Mul, at(0, 0), at(1, 1)), Neg(Op2(Op::Mul, at(0, 1), at(1, 0))));
        Value sum;
        for (int c = 0; c < n; ++c) {
            Value minor;
            for (int r = 1; r < n; ++r)
                for (int k = 0; k < n; ++k)
                    if (k != c) minor.push_back(m[static_cast<size_t>(r * n + k)]);
            Value term = Op2(Op::Mul, at(0, c), Determinant(minor, n - 1));
            if (c % 2) term = Neg(term);
            sum = sum.empty() ? term : Op2(Op::Add, sum, term);
        }
        return sum;
    }

    Value Sqrt(const Value& x) { return Scalar(Op::Rcp, Scalar(Op::Rsq, x)); }
    Value Length(const Value& v) { return Sqrt(Dot(v, v)); }
    Value Normalize(const Value& v)
    {
        if (v.size() == 3 && !AllConstant(v)) {
            shader::Source s = SourceOf(v, 0, 3);
            std::uint16_t t = NewTemp();
            shader::Instruction& in = Emit(Op::Nrm);
            in.dst = shader::Destination{RegisterFile::Temp, t, static_cast<std::uint8_t>(shader::kMaskX | shader::kMaskY | shader::kMaskZ)};
            in.src[0] = s;
            return Value{Comp{RegisterFile::Temp, t, 0}, Comp{RegisterFile::Temp, t, 1}, Comp{RegisterFile::Temp, t, 2}};
        }
        return Op2(Op::Mul, v, Scalar(Op::Rsq, Dot(v, v)));
    }

    Value SinCos(const Value& x, bool wantSin)
    {
        Value out;
        for (size_t i = 0; i < x.size(); ++i) {
            if (auto k = ConstantOf(x[i])) {
                out.push_back(Imm(wantSin ? std::sin(*k) : std::cos(*k)));
                continue;
            }
            shader::Source s = SourceOf(Value{x[i]}, 0, 1);
            std::uint16_t t = NewTemp();
            shader::Instruction& in = Emit(Op::SinCos);
            in.dst = shader::Destination{RegisterFile::Temp, t, wantSin ? shader::kMaskY : shader::kMaskX};
            in.src[0] = s;
            out.push_back(Comp{RegisterFile::Temp, t, static_cast<std::uint8_t>(wantSin ? 1 : 0)});
        }
        return out;
    }

    Value Poly(const Value& x, std::initializer_list<double> coefficients)
    {
        // Horner: c0 + x (c1 + x (c2 + ...)), highest first in the loop.
        std::vector<double> c(coefficients);
        Value acc = Imms(c.back(), 1);
        for (int i = static_cast<int>(c.size()) - 2; i >= 0; --i) acc = Op3(Op::Mad, acc, x, Imms(c[static_cast<size_t>(i)], 1));
        return acc;
    }

    // acos for |x| <= 1 (Abramowitz and Stegun 4.4.45, error below 7e-5).
    Value Acos(const Value& x)
    {
        Value ax = Op1(Op::Abs, x);
        Value p = Poly(ax, {1.5707288, -0.2121144, 0.0742610, -0.0187293});
        Value r = Op2(Op::Mul, p, Sqrt(Op2(Op::Add, Imms(1, 1), Neg(ax))));
        // acos(-x) = pi - acos(x)
        Value flipped = Op2(Op::Add, Imms(3.14159265358979, 1), Neg(r));
        return Op3(Op::Cmp, x, r, flipped);
    }

    // atan for any x: reduce to |t| <= 1, then a minimax polynomial (error below 1e-5).
    Value Atan(const Value& x)
    {
        Value ax = Op1(Op::Abs, x);
        Value big = Op2(Op::Slt, Imms(1, 1), ax);  // |x| > 1
        Value inv = Scalar(Op::Rcp, ax);
        Value t = Op3(Op::Cmp, Neg(big), ax, inv);  // a select: 1/|x| is infinite at 0
        Value t2 = Op2(Op::Mul, t, t);
        Value p = Poly(t2, {0.9999993329, -0.3332985605, 0.1994653599, -0.1390853351, 0.0964200441, -0.0559098861,
                            0.0218612288, -0.0040540580});
        Value r = Op2(Op::Mul, p, t);
        Value adjusted = Op2(Op::Add, Imms(1.57079632679490, 1), Neg(r));
        r = Op3(Op::Lrp, big, adjusted, r);
        return Op3(Op::Cmp, x, r, Neg(r));
    }

    Value Atan2(const Value& y, const Value& x)
    {
        size_t n = std::max(y.size(), x.size());
        Value yy = y, xx = x;
        if (yy.size() == 1) yy.assign(n, y[0]);
        if (xx.size() == 1) xx.assign(n, x[0]);
        Value ax = Op1(Op::Abs, xx), ay = Op1(Op::Abs, yy);
        Value mx = Op2(Op::Max, ax, ay), mn = Op2(Op::Min, ax, ay);
        Value t = Op2(Op::Mul, mn, Scalar(Op::Rcp, Op2(Op::Max, mx, Imms(1e-30, 1))));
        Value t2 = Op2(Op::Mul, t, t);
        Value p = Poly(t2, {0.9999993329, -0.3332985605, 0.1994653599, -0.1390853351, 0.0964200441, -0.0559098861,
                            0.0218612288, -0.0040540580});
        Value r = Op2(Op::Mul, p, t);
        Value swap = Op2(Op::Slt, ax, ay);
        r = Op3(Op::Lrp, swap, Op2(Op::Add, Imms(1.57079632679490, 1), Neg(r)), r);
        Value negX = Op2(Op::Slt, xx, Imms(0, 1));
        r = Op3(Op::Lrp, negX, Op2(Op::Add, Imms(3.14159265358979, 1), Neg(r)), r);
        return Op3(Op::Cmp, yy, r, Neg(r));
    }

    bool RequireProfile(const Expr& e, bool allowed, const std::string& what)
    {
        if (allowed) return true;
        Error(e.location, code::kProfile, "'" + what + "' is not supported by " + profile_.name);
        return false;
    }

    Value Texture(const Expr& e, const IntrinsicInfo& info, const std::vector<Value>& a)
    {
        bool pixel = profile_.stage == shader::Stage::Pixel;
        bool lod = info.mode == TextureMode::Lod;
        if (!pixel) {
            if (profile_.major < 3) {
                Error(e.location, code::kProfile,
                      std::string("'") + info.name + "': vertex shaders sample textures only from vs_3_0, not in " +
                          profile_.name);
                return {};
            }
            if (!lod) {
                Error(e.location, code::kProfile,
                      std::string("'") + info.name + "': vertex shaders sample only with an explicit level (tex2Dlod)");
                return {};
            }
        }
        if (lod && pixel && !RequireProfile(e, profile_.major >= 3, info.name)) return {};
        if (info.mode == TextureMode::Grad && !RequireProfile(e, profile_.major >= 3 || profile_.extended, info.name))
            return {};
        Op op = Op::TexLd;
        switch (info.mode) {
        case TextureMode::Plain: break;
        case TextureMode::Lod: op = Op::TexLdl; break;
        case TextureMode::Proj: op = Op::TexLdp; break;
        case TextureMode::Bias: op = Op::TexLdb; break;
        case TextureMode::Grad: op = Op::TexLdd; break;
        }
        if (a[0].empty() || a[0][0].file != RegisterFile::Sampler) {
            Error(e.args[0]->location, code::kTypeMismatch, "the first argument must name a sampler");
            return {};
        }
        shader::Source coord = PlainSource(a[1], 0, static_cast<int>(a[1].size()));
        shader::Source g1, g2;
        if (op == Op::TexLdd) {
            g1 = SourceOf(a[2], 0, static_cast<int>(a[2].size()));
            g2 = SourceOf(a[3], 0, static_cast<int>(a[3].size()));
        }
        std::uint16_t t = NewTemp();
        shader::Instruction& in = Emit(op);
        in.dst = shader::Destination{RegisterFile::Temp, t, shader::kMaskXYZW};
        in.src[0] = coord;
        in.src[1] = shader::Source{RegisterFile::Sampler, a[0][0].index};
        if (op == Op::TexLdd) {
            in.src[2] = g1;
            in.src[3] = g2;
        }
        Value out;
        for (std::uint8_t i = 0; i < 4; ++i) out.push_back(Comp{RegisterFile::Temp, t, i});
        return out;
    }

    Value LowerIntrinsic(const Expr& e)
    {
        using I = Intrinsic;
        const IntrinsicInfo& info = IntrinsicInfoOf(static_cast<Intrinsic>(e.intrinsic));
        if (info.id == I::Modf || info.id == I::Frexp) {
            Value x = Lower(*e.args[0]);
            Value out = LowerLValue(*e.args[1]);
            if (failed()) return {};
            // What Store writes may be produced straight into the output, so the results
            // read back from there.
            if (info.id == I::Modf) {
                Store(out, Truncate(x));
                return Op2(Op::Add, x, Neg(out));
            }
            // x = m 2^e with 0.5 <= |m| < 1; zero gives 0 and 0.
            Value ax = Op1(Op::Abs, x);
            Value exponent = Op2(Op::Add, Floor(Scalar(Op::Log, ax)), Imms(1, 1));
            Value mantissa = Op2(Op::Mul, x, Scalar(Op::Exp, Neg(exponent)));
            Value zero = Imms(0, 1);
            Store(out, Op3(Op::Cmp, Neg(ax), zero, exponent));
            return Op3(Op::Cmp, Neg(ax), zero, mantissa);
        }
        if (info.id == I::SinCos) {
            Value x = Lower(*e.args[0]);
            Value s = LowerLValue(*e.args[1]);
            Value c = LowerLValue(*e.args[2]);
            if (failed()) return {};
            Store(s, SinCos(x, true));
            Store(c, SinCos(x, false));
            return {};
        }
        std::vector<Value> a;
        for (const auto& arg : e.args) a.push_back(Lower(*arg));
        if (failed()) return {};
        bool pixel = profile_.stage == shader::Stage::Pixel;
        switch (info.id) {
        case I::Abs: return Op1(Op::Abs, a[0]);
        case I::Acos: return Acos(a[0]);
        case I::Asin: {
            Value half = Imms(1.57079632679490, 1);
            Value c = Acos(a[0]);
            return Op2(Op::Add, half, Neg(c));
        }
        case I::Atan: return Atan(a[0]);
        case I::Atan2: return Atan2(a[0], a[1]);
        case I::All: {
            Value nz = ConvertBase(a[0], BaseType::Float, BaseType::Bool);
            Value acc{nz[0]};
            for (size_t i = 1; i < nz.size(); ++i) acc = Op2(Op::Mul, acc, Value{nz[i]});
            return acc;
        }
        case I::Any: {
            Value nz = ConvertBase(a[0], BaseType::Float, BaseType::Bool);
            Value acc{nz[0]};
            for (size_t i = 1; i < nz.size(); ++i) acc = Op2(Op::Max, acc, Value{nz[i]});
            return acc;
        }
        case I::Ceil: return Op2(Op::Add, a[0], Op1(Op::Frc, Neg(a[0])));
        case I::Clamp: return Op2(Op::Min, Op2(Op::Max, a[0], a[1]), a[2]);
        case I::Clip:
            if (!pixel) {
                Error(e.location, code::kProfile, "'clip' is only allowed in pixel shaders");
                return {};
            }
            Kill(a[0]);
            return {};
        case I::Cos: return SinCos(a[0], false);
        case I::Sin: return SinCos(a[0], true);
        case I::Tan: {
            Value sine = SinCos(a[0], true);
            Value cosine = SinCos(a[0], false);
            return Op2(Op::Mul, sine, Scalar(Op::Rcp, cosine));
        }
        case I::Cross: {
            if (AllConstant(a[0]) && AllConstant(a[1])) {
                double x[3], y[3];
                for (int i = 0; i < 3; ++i) {
                    x[i] = *ConstantOf(a[0][i]);
                    y[i] = *ConstantOf(a[1][i]);
                }
                return Value{Imm(x[1] * y[2] - x[2] * y[1]), Imm(x[2] * y[0] - x[0] * y[2]), Imm(x[0] * y[1] - x[1] * y[0])};
            }
            shader::Source s0 = SourceOf(a[0], 0, 3), s1 = SourceOf(a[1], 0, 3);
            std::uint16_t t = NewTemp();
            shader::Instruction& in = Emit(Op::Crs);
            in.dst = shader::Destination{RegisterFile::Temp, t, static_cast<std::uint8_t>(7)};
            in.src[0] = s0;
            in.src[1] = s1;
            return Value{Comp{RegisterFile::Temp, t, 0}, Comp{RegisterFile::Temp, t, 1}, Comp{RegisterFile::Temp, t, 2}};
        }
        case I::Ddx:
        case I::Ddy:
            if (!pixel) {
                Error(e.location, code::kProfile, std::string("'") + info.name + "' is only allowed in pixel shaders");
                return {};
            }
            if (!RequireProfile(e, profile_.major >= 3 || profile_.extended, info.name)) return {};
            return Op1(info.id == I::Ddx ? Op::Dsx : Op::Dsy, a[0]);
        case I::Degrees: return Op2(Op::Mul, a[0], Imms(57.2957795130823, 1));
        case I::Radians: return Op2(Op::Mul, a[0], Imms(0.0174532925199433, 1));
        case I::Distance: return Length(Op2(Op::Add, a[0], Neg(a[1])));
        case I::Dot: return Dot(a[0], a[1]);
        case I::Exp: return Scalar(Op::Exp, Op2(Op::Mul, a[0], Imms(1.44269504088896, 1)));
        case I::Exp2: return Scalar(Op::Exp, a[0]);
        case I::Floor: return Floor(a[0]);
        case I::Fmod: return Fmod(a[0], a[1]);
        case I::Frac: return Op1(Op::Frc, a[0]);
        case I::Length: return Length(a[0]);
        case I::Lerp: return Op3(Op::Lrp, a[2], a[1], a[0]);
        case I::Lit: {
            Value v{a[0][0], a[1][0], Imm(0), a[2][0]};
            shader::Source s = SourceOf(v, 0, 4);
            std::uint16_t t = NewTemp();
            shader::Instruction& in = Emit(Op::Lit);
            in.dst = shader::Destination{RegisterFile::Temp, t, shader::kMaskXYZW};
            in.src[0] = s;
            Value out;
            for (std::uint8_t i = 0; i < 4; ++i) out.push_back(Comp{RegisterFile::Temp, t, i});
            return out;
        }
        case I::Log:
        case I::Log10: {
            Value l = Scalar(Op::Log, a[0]);
            Value k = Imms(info.id == I::Log ? 0.693147180559945 : 0.301029995663981, 1);
            return Op2(Op::Mul, l, k);
        }
        case I::Log2: return Scalar(Op::Log, a[0]);
        case I::Max: return Op2(Op::Max, a[0], a[1]);
        case I::Min: return Op2(Op::Min, a[0], a[1]);
        case I::Mul: return Mul(e, a[0], a[1]);
        case I::Normalize: return Normalize(a[0]);
        case I::Pow: return Scalar(Op::Pow, a[0], &a[1]);
        case I::Reflect: {
            // i - 2 dot(n, i) n
            Value d = Dot(a[1], a[0]);
            Value twice = Op2(Op::Add, d, d);
            return Op3(Op::Mad, Neg(twice), a[1], a[0]);
        }
        case I::Refract: {
            // k = 1 - eta^2 (1 - dot(n,i)^2); k < 0 ? 0 : eta i - (eta dot(n,i) + sqrt(k)) n
            Value d = Dot(a[1], a[0]);
            Value eta = a[2];
            Value k = Op3(Op::Mad, Neg(d), d, Imms(1, 1));
            Value eta2 = Op2(Op::Mul, eta, eta);
            k = Op3(Op::Mad, Neg(eta2), k, Imms(1, 1));
            Value root = Sqrt(Op2(Op::Max, k, Imms(0, 1)));
            Value f = Op3(Op::Mad, eta, d, root);
            Value scaled = Op2(Op::Mul, eta, a[0]);
            Value along = Op2(Op::Mul, f, a[1]);
            Value r = Op2(Op::Add, scaled, Neg(along));
            return Op3(Op::Cmp, k, r, Imms(0, 1));
        }
        case I::Round: return Floor(Op2(Op::Add, a[0], Imms(0.5, 1)));
        case I::Rsqrt: return Scalar(Op::Rsq, a[0]);
        case I::Saturate: return Op1(Op::Mov, a[0], true);
        case I::Sign: {
            Value zero = Imms(0, 1);
            Value positive = Op2(Op::Slt, zero, a[0]);
            Value negative = Op2(Op::Slt, a[0], zero);
            return Op2(Op::Add, positive, Neg(negative));
        }
        case I::Smoothstep: {
            Value range = Op2(Op::Add, a[1], Neg(a[0]));
            Value x = Op2(Op::Add, a[2], Neg(a[0]));
            Value s = Op2(Op::Mul, x, Scalar(Op::Rcp, range));
            s = Op1(Op::Mov, s, true);
            Value minusTwo = Imms(-2, 1);
            Value three = Imms(3, 1);
            Value poly = Op3(Op::Mad, minusTwo, s, three);
            return Op2(Op::Mul, Op2(Op::Mul, s, s), poly);
        }
        case I::Sqrt: return Sqrt(a[0]);
        case I::Step: return Op2(Op::Sge, a[1], a[0]);
        case I::Transpose: {
            const Type& t = e.args[0]->type;
            Value out;
            for (int c = 0; c < t.cols; ++c)
                for (int r = 0; r < t.rows; ++r) out.push_back(a[0][static_cast<size_t>(r) * t.cols + c]);
            return out;
        }
        case I::Trunc: return Truncate(a[0]);
        case I::Cosh:
        case I::Sinh: {
            Value up = Scalar(Op::Exp, Op2(Op::Mul, a[0], Imms(1.44269504088896, 1)));
            Value down = Scalar(Op::Exp, Op2(Op::Mul, a[0], Imms(-1.44269504088896, 1)));
            return Op2(Op::Mul, Op2(Op::Add, up, info.id == I::Cosh ? down : Neg(down)), Imms(0.5, 1));
        }
        case I::Tanh: {
            // 1 - 2 / (e^2x + 1), which stays finite for large |x|
            Value e2 = Scalar(Op::Exp, Op2(Op::Mul, a[0], Imms(2.88539008177793, 1)));
            Value r = Scalar(Op::Rcp, Op2(Op::Add, e2, Imms(1, 1)));
            return Op3(Op::Mad, r, Imms(-2, 1), Imms(1, 1));
        }
        case I::Fwidth:
            if (!pixel) {
                Error(e.location, code::kProfile, "'fwidth' is only allowed in pixel shaders");
                return {};
            }
            if (!RequireProfile(e, profile_.major >= 3 || profile_.extended, info.name)) return {};
            return Op2(Op::Add, Op1(Op::Abs, Op1(Op::Dsx, a[0])), Op1(Op::Abs, Op1(Op::Dsy, a[0])));
        case I::Ldexp: return Op2(Op::Mul, a[0], Scalar(Op::Exp, a[1]));
        case I::FaceForward: {
            // -n sign(dot(i, ng))
            Value d = Dot(a[1], a[2]);
            Value zero = Imms(0, 1);
            Value sign = Op2(Op::Add, Op2(Op::Slt, zero, d), Neg(Op2(Op::Slt, d, zero)));
            return Op2(Op::Mul, Neg(a[0]), sign);
        }
        case I::IsNan: return Op2(Op::Add, Imms(1, 1), Neg(Op2(Op::Sge, a[0], a[0])));
        case I::IsInf: return Op2(Op::Slt, Imms(3.4028234663852886e38, 1), Op1(Op::Abs, a[0]));
        case I::IsFinite: return Op2(Op::Sge, Imms(3.4028234663852886e38, 1), Op1(Op::Abs, a[0]));
        case I::Determinant: return Determinant(a[0], e.args[0]->type.rows);
        case I::ColorToUbyte4: {
            // The colour's bytes in memory order (b, g, r, a), as integers.
            Value bgra{a[0][2], a[0][1], a[0][0], a[0][3]};
            return Truncate(Op2(Op::Mul, bgra, Imms(255.001953, 1)));
        }
        default:
            if (info.form == IntrinsicForm::Texture) return Texture(e, info, a);
            break;
        }
        Error(e.location, code::kNoOverload, std::string("'") + info.name + "' is not supported");
        return {};
    }

    const Module& module_;
    Profile profile_;
    Diagnostics& diag_;
    SourceLocation at_;
    SourceLocation poisonAt_;
    shader::Program prog_;
    bool failed_ = false;
    std::uint16_t nextVirtual_ = 0;
    std::vector<std::vector<std::uint16_t>> scratch_;
    std::vector<std::vector<std::uint16_t>> scopes_;
    std::vector<float> immediates_;
    std::map<const VarDecl*, int> uniformBase_;
    int nextUniform_ = 0;
    std::map<const VarDecl*, int> samplerIndex_;
    std::map<const VarDecl*, Value> vars_;
    std::vector<const FunctionDecl*> inline_;
    std::vector<FunctionContext*> functions_;
    std::vector<LoopContext> loops_;
    std::uint16_t nextInput_ = 0;
    std::vector<SourceLocation> inputAt_;  // per input register: the declaration it came from
    std::uint16_t nextOutput_ = 0;
    bool wrotePosition_ = false;
    bool wroteColor_ = false;
    bool usesRep_ = false;
};

}  // namespace

bool LowerShader(const Module& module, const FunctionDecl& entry, const Profile& profile,
                 const std::vector<const Expr*>& arguments, SourceLocation at, Diagnostics& diagnostics,
                 CompiledShader* out)
{
    Lowering l(module, profile, diagnostics, at);
    return l.Run(entry, arguments, out);
}

}  // namespace hlsl
