// Expressions: names, operators, conversions, constructors, members and subscripts.
#include "shader/hlsl/lowerer.h"

namespace hlsl {

// Lowers an expression to its list of components, each naming a register component or a literal.
// LowerExpr picks a helper by node kind; the helpers lower their operands through here again, emit
// instructions, and hand on components, so swizzles, field reads and constant subscripts cost no
// instruction of their own. Targets of writes go through LowerLValue instead. After an error this
// returns zeros, at least one, in place of the empty value a helper gives, so callers may index
// the result or take size() - 1 without checking failed().
Value Lowering::Lower(const Expr& e)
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

Value Lowering::LowerExpr(const Expr& e)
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
        // The old value must be copied out before the Store. `target` names the variable's own
        // registers, so returning it would give the updated value.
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
        // Both branches are lowered before the condition is looked at, so side effects in either
        // one are emitted whichever value is chosen, even when the condition is a constant.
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
        // A lone component fills the whole type, so float3(0.5) becomes 0.5, 0.5, 0.5. Several
        // arguments are simply joined in flat order.
        if (out.size() == 1) out.assign(static_cast<size_t>(e.type.Components()), out[0]);
        return out;
    }
    case ExprKind::Cast: return LowerCast(e);
    case ExprKind::Member: {
        Value base = Lower(*e.args[0]);
        if (e.swizzleCount) {
            Value out;
            // The index is clamped to the last component. On a scalar every swizzle letter
            // therefore reads component 0, which is how s.xxx widens it.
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
            // The component an argument starts at decides its conversion. For a struct of a float3
            // and an int, the second argument of { p, 2.7 } starts at component 3, whose base is
            // int, so it is truncated to 2.
            BaseType to = start < bases.size() ? bases[start] : from;
            if (from != to) v = ConvertBase(v, from, to);
            out.insert(out.end(), v.begin(), v.end());
        }
        return out;
    }
    }
    return {};
}

// cmp takes its second operand where the first is >= 0 and its third otherwise, hence the negation
// and the swapped b and a. With c = 1, -1 is below 0 and gives a; with c = 0 it gives b. The
// condition must be 0 or positive, as a negative one would pick b.
Value Lowering::Select(const Value& c, const Value& a, const Value& b)
{
    Value nc = Neg(c);
    return Op3(Op::Cmp, nc, b, a);
}

// Finds a field by adding up the component counts of the fields before it: in { float3 p; float2
// uv; }, uv is 2 components from offset 3. Reads and l-values share it, so the slice must keep
// naming the base's own registers. A base too short for the field yields zeros.
Value Lowering::FieldSlice(const Expr& e, const Value& base)
{
    const StructDecl* s = e.args[0]->type.structDecl;
    size_t offset = 0;
    for (int i = 0; i < e.field; ++i) offset += ComponentBases(s->fields[i]->type).size();
    size_t n = ComponentBases(s->fields[e.field]->type).size();
    if (offset + n > base.size()) return Imms(0, n);
    return Slice(base, offset, n);
}

// Bindings in vars_ win over the global lookup. The result is the binding itself, not a copy, so a
// later write to the variable shows through a value still held; callers that need the old contents
// must Materialize them.
Value Lowering::LowerName(const Expr& e)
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

// Gives a variable temporaries of its own, filled from `v`. Unreadable components are left out of
// the move and keep their poison mark on the copy, so copying a partly unreadable input is no
// error, while a later read of such a component is still noticed.
Value Lowering::WritableCopy(const Type& t, const Value& v)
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

// Returns the registers a write must go to, in the order written, so v.zx yields z and then x for
// Store to pair with the right-hand side. It returns an empty value on error, so callers check
// failed() before they index it.
Value Lowering::LowerLValue(const Expr& e)
{
    switch (e.kind) {
    case ExprKind::Name: {
        auto it = vars_.find(e.variable);
        // One component outside the temporaries, such as a constant or an input, is enough to make
        // the whole binding unwritable as it stands.
        bool bound = it != vars_.end() && std::any_of(it->second.begin(), it->second.end(), [](const Comp& c) {
                         return c.file != RegisterFile::Temp;
                     });
        if (it == vars_.end() || bound) {
            // Parameters bound to their argument get a register of their own on the first write.
            if (it != vars_.end() && e.variable->isParameter) {
                // The binding is replaced, not just the returned value, so later reads through
                // LowerName see the written copy. The argument's own registers stay untouched.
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

// A constant index becomes a plain slice, for reads and writes alike. Other indices work only when
// reading arrays, with the methods tried in turn: address register, loop counter, then a compare
// chain in ps_3_0. The first two make all their checks before emitting, so a refusal leaves no
// stray instructions for the next one.
Value Lowering::LowerIndex(const Expr& e, bool lvalue)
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
            if (LoopElement(*e.args[1], base, e.args[0]->type.arraySize, n, &element)) return element;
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
    // `n` is the component count of one element. For float4 a[3], index 2 needs 3 * 4 = 12
    // components and passes, while index 3 needs 16 and is rejected.
    if (i < 0 || static_cast<size_t>(i + 1) * n > base.size()) {
        Error(e.args[1]->location, code::kInvalidSubscript, "array index out of bounds");
        return {};
    }
    return Slice(base, static_cast<size_t>(i) * n, n);
}

// Starts from element 0 and lets each later element replace the result where the index matches.
// With count 3 and index 2, el = 1 gives -1 and keeps element 0, then el = 2 gives 0 and takes
// element 2. An index that matches none yields element 0. The cost grows with the array size.
Value Lowering::SelectElement(const Value& base, const Value& index, int count, size_t n)
{
    Value out = Slice(base, 0, n);
    for (int el = 1; el < count; ++el) {
        // -|index - el| >= 0 only at el
        Value miss = Neg(Op1(Op::Abs, Op2(Op::Add, index, Imms(-el, 1))));
        out = Op3(Op::Cmp, miss, Slice(base, static_cast<size_t>(el) * n, n), out);
    }
    return out;
}

// Reads an array element in a vertex shader through the address register. This works only if
// adding one offset to element 0's registers reaches the same components of any other element, so
// the base must be un-negated uniform registers, not literals, in a regular layout.
bool Lowering::DynamicElement(const Value& base, const Value& index, int count, size_t n, Value* out)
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
    // The address counts registers, not elements. With four registers per element, index 3 becomes
    // 12, and an element 0 in c0 to c3 leads to reads of c12 to c15.
    Value offset = stride == 1 ? index : Op2(Op::Mul, index, Imms(stride, 1));
    shader::Source s = SourceOf(offset, 0, 1);
    shader::Instruction& mova = Emit(Op::Mova);
    mova.dst = shader::Destination{RegisterFile::Address, 0, shader::kMaskX};
    mova.src[0] = s;
    std::map<std::uint16_t, std::uint16_t> copies;
    for (size_t i = 0; i < n; ++i) {
        std::uint16_t reg = base[i].index;
        // Components sharing a register share one move. The element is copied to temporaries at
        // once because each dynamic read reloads the same address component, which would redirect
        // a relative operand used later.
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

Value Lowering::LowerUnary(const Expr& e)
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
    // 1 - a is a logical not only for operands that are exactly 0 or 1.
    if (e.text == "!") return Op2(Op::Add, Neg(a), Imms(1, 1));
    return a;
}

// Rounds toward zero. Working on |x| matters because frc measures from the floor: -2.7 - frc(-2.7)
// would be -3. Here 2.7 - 0.7 = 2, and cmp restores the sign of x, giving -2.
Value Lowering::Truncate(const Value& x)
{
    Value a = Op1(Op::Abs, x);
    Value f = Op1(Op::Frc, a);
    Value t = Op2(Op::Add, a, Neg(f));
    return Op3(Op::Cmp, x, t, Neg(t));
}

// Numbers of every base live in float registers, so only a change that can alter the value emits
// code: anything to bool becomes 0 or 1, and a float type to an integer drops the fraction.
// Integer to float, bool to integer and int to uint pass through unchanged.
Value Lowering::ConvertBase(const Value& v, BaseType from, BaseType to)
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

Value Lowering::LowerCast(const Expr& e)
{
    Value v = Lower(*e.args[0]);
    if (failed()) return {};
    const Type& from = e.args[0]->type;
    const Type& to = e.type;
    if (from.IsSampler() && to.IsSampler()) return v;
    std::vector<int> map = ConversionMap(from, to);
    Value out;
    // The map names a source component for each target component; one beyond the end of the source
    // becomes 0.
    for (int m : map) out.push_back(m < static_cast<int>(v.size()) ? v[static_cast<size_t>(m)] : Imm(0));
    // A struct has no single base type to convert to, so its components go out as mapped.
    if (to.IsStruct()) return out;
    if (from.base != to.base) out = ConvertBase(out, from.base, to.base);
    return out;
}

Value Lowering::Arith(const std::string& op, const Value& a, const Value& b, BaseType base)
{
    bool isInt = base == BaseType::Int || base == BaseType::UInt;
    if (op == "+") return Op2(Op::Add, a, b);
    if (op == "-") return Op2(Op::Add, a, Neg(b));
    if (op == "*") return Op2(Op::Mul, a, b);
    if (op == "/") {
        Value q = Op2(Op::Mul, a, Scalar(Op::Rcp, b));
        // Integers are divided as floats, so the fraction has to be cut off: 7 / 2 gives 3.5 and
        // then 3.
        return isInt ? Truncate(q) : q;
    }
    if (op == "%") return Fmod(a, b);
    Error(at_, code::kSyntax, "operator '" + op + "' is not supported");
    return {};
}

// The quotient is truncated, not floored, so the result takes the sign of `a`: for -7 and 3 the
// quotient is -2, and 2 * 3 - 7 = -1.
Value Lowering::Fmod(const Value& a, const Value& b)
{
    Value q = Truncate(Op2(Op::Mul, a, Scalar(Op::Rcp, b)));
    return Op3(Op::Mad, Neg(q), b, a);
}

// slt and sge yield 1 or 0, and > and <= come from swapping their operands. Equality is the
// product of >= and <=. For != at most one of the two strict tests is 1, so their sum stays 0 or
// 1, as LowerBinary's && and || need.
Value Lowering::Compare(const std::string& op, const Value& a, const Value& b)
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

Value Lowering::LowerBinary(const Expr& e)
{
    Value a = Lower(*e.args[0]);
    // Both operands are lowered whatever the operator, so && and || do not short-circuit and side
    // effects on the right take place regardless. On 0 and 1 the product acts as "and", the
    // maximum as "or".
    Value b = Lower(*e.args[1]);
    if (failed()) return {};
    const std::string& op = e.text;
    if (op == ",") return b;
    if (op == "&&") return Op2(Op::Mul, a, b);
    if (op == "||") return Op2(Op::Max, a, b);
    if (op == "<" || op == ">" || op == "<=" || op == ">=" || op == "==" || op == "!=") return Compare(op, a, b);
    return Arith(op, a, b, e.type.base);
}

Value Lowering::LowerAssign(const Expr& e)
{
    // The right side is lowered first, so in p = p * 2 it still reads a parameter's original
    // binding before LowerLValue may replace it with a writable copy.
    Value rhs = Lower(*e.args[1]);
    Value target = LowerLValue(*e.args[0]);
    if (failed()) return {};
    if (e.text == "=") {
        Store(target, rhs);
        return target;
    }
    std::string op = e.text.substr(0, e.text.size() - 1);
    // The left operand's base type selects the arithmetic, so /= on an int truncates.
    Value r = Arith(op, target, rhs, e.args[0]->type.base);
    Store(target, r);
    return target;
}

// Binds arguments, inlines the body, then copies results back. An `in` argument is passed as the
// caller's registers without a copy; LowerLValue makes one if the body writes to it. Missing
// arguments take the parameter's default, or zeros.
Value Lowering::LowerCall(const Expr& e)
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
        // The body works on a local so that in f(x, x), with an `in` and an `out` parameter,
        // writes to the second do not change the first during the call.
        Value local = AllocScratchVariable(p.type);
        if (p.direction == ParamDirection::InOut) Store(local, target);
        args.push_back(local);
        outs.push_back({target, i});
    }
    if (failed()) return {};
    Value r = Inline(f, args, e.location);
    // Copying back follows parameter order, so if one variable is passed for two outputs, the
    // later parameter's value stays.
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

// Reads a uniform array by the counter of an enclosing `rep` loop, using the loop register as the
// offset. The index must be the bare counter, apart from casts, and an element must fit in one
// register, hence n <= 4 and a stride of exactly 1.
bool Lowering::LoopElement(const Expr& index, const Value& base, int count, size_t n, Value* out)
{
    const Expr* name = StripCasts(&index);
    if (name->kind != ExprKind::Name || n == 0 || n > 4 || base.size() != static_cast<size_t>(count) * n) return false;
    const LoopContext* loop = nullptr;
    for (const LoopContext& l : loops_)
        if (l.counter && l.counter == name->variable) loop = &l;
    if (!loop) return false;
    // One register per element, each laid out as the first.
    for (int el = 0; el < count; ++el)
        for (size_t i = 0; i < n; ++i) {
            const Comp& c = base[static_cast<size_t>(el) * n + i];
            if (c.file != RegisterFile::Const || c.index >= kImmediateBase || c.neg || c.index != base[0].index + el ||
                c.c != base[i].c)
                return false;
        }
    // With the array at c10 and a counter starting at 2, this is c12, and when aL is 1 the read
    // reaches c13. A negative start can push it below c0, which cannot be encoded and is refused.
    int first = base[0].index + loop->start;  // the register of element `counter` when aL is 0
    if (first < 0) return false;
    std::uint16_t t = NewTemp();
    shader::Instruction& in = Emit(Op::Mov);
    in.dst = shader::Destination{RegisterFile::Temp, t, shader::kMaskXYZW};
    in.src[0] = shader::Source{RegisterFile::Const, static_cast<std::uint16_t>(first)}.Rel(RegisterFile::LoopCounter, 0);
    out->clear();
    for (size_t i = 0; i < n; ++i) out->push_back(Comp{RegisterFile::Temp, t, base[i].c});
    return true;
}

}  // namespace hlsl
