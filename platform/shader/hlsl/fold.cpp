/*
 * Evaluates a checked expression tree to a flat list of doubles, or gives up when some part cannot
 * be known in advance. Fold starts FoldAt, which walks the tree recursively, hands operators to
 * FoldBinary and built-in functions to FoldIntrinsic, and stops at the first part it cannot
 * evaluate. Conversions use ConversionMap to find where a component comes from and
 * ConvertComponent to adjust its value. ComponentBases fixes the order of components on which the
 * rest relies.
 */
#include "shader/hlsl/fold.h"

#include <cmath>

#include "shader/hlsl/intrinsics.h"

namespace hlsl {

// Struct fields are flattened depth first, and the list for one element is then repeated for an
// array. A struct of float2 and int gives Float, Float, Int, and an array of two such structs
// gives six entries. Members that are neither structs nor numeric, such as samplers, add nothing.
std::vector<BaseType> ComponentBases(const Type& t)
{
    std::vector<BaseType> one;
    if (t.base == BaseType::Struct && t.structDecl) {
        for (const auto& f : t.structDecl->fields) {
            std::vector<BaseType> fb = ComponentBases(f->type);
            one.insert(one.end(), fb.begin(), fb.end());
        }
    } else if (t.Element().IsNumeric()) {
        one.assign(static_cast<size_t>(t.rows) * t.cols, t.base);
    }
    if (!t.arraySize) return one;
    std::vector<BaseType> all;
    for (int i = 0; i < t.arraySize; ++i) all.insert(all.end(), one.begin(), one.end());
    return all;
}

std::vector<int> ConversionMap(const Type& from, const Type& to)
{
    std::vector<int> map;
    if (to.IsStruct() || to.IsArray()) {
        // For a struct or array target the map is the identity unless the source is a scalar. It
        // can therefore name components that the source does not have, so callers compare each
        // entry with the size of the value they read.
        size_t n = ComponentBases(to).size();
        if (from.IsScalar()) map.assign(n, 0);
        else
            for (size_t i = 0; i < n; ++i) map.push_back(static_cast<int>(i));
        return map;
    }
    if (from.IsScalar()) {
        map.assign(static_cast<size_t>(to.Components()), 0);
    } else if (from.IsMatrix() && to.IsMatrix()) {
        // Keeps the top left corner, stepping by the source's column count. From 4x4 to 3x3 the
        // map is 0, 1, 2, 4, 5, 6, 8, 9, 10.
        for (int r = 0; r < to.rows; ++r)
            for (int c = 0; c < to.cols; ++c) map.push_back(r * from.cols + c);
    } else {
        // Same count, or a truncation that keeps the leading components.
        for (int i = 0; i < to.Components(); ++i) map.push_back(i);
    }
    return map;
}

double ConvertComponent(double v, BaseType to)
{
    switch (to) {
    case BaseType::Bool: return v != 0 ? 1 : 0;
    case BaseType::Int:
    // Truncation goes toward zero: 3.7 becomes 3 and -3.7 becomes -3. A negative value keeps its
    // sign for UInt as well, as nothing wraps here.
    case BaseType::UInt: return std::trunc(v);
    default: return v;
    }
}

namespace {

// Bounds the recursion of FoldAt. Following a constant into its initialiser counts as a level too,
// so long chains of constants end in a refusal instead of exhausting the stack.
constexpr int kMaxFoldDepth = 64;

bool FoldAt(const Expr& e, std::vector<double>* out, int depth);

bool FoldArgs(const Expr& e, std::vector<std::vector<double>>* args, int depth)
{
    // Each argument gets a list of its own, because the functions need to know where one argument
    // ends and the next begins.
    for (const auto& a : e.args) {
        args->emplace_back();
        if (!FoldAt(*a, &args->back(), depth)) return false;
    }
    return true;
}

// A list of one component stands for any width, which is how a scalar operand meets a vector.
// Other lists must be long enough for the index.
double At(const std::vector<double>& v, size_t i) { return v.size() == 1 ? v[0] : v[i]; }

// `base` is the type of the result, not of the operands. Values are computed as doubles and
// converted at the end, which is what makes integer division work: 7 / 2 gives 3.5 and is stored
// as 3.
bool FoldBinary(const std::string& op, const std::vector<double>& a, const std::vector<double>& b, BaseType base,
                std::vector<double>* out)
{
    size_t n = std::max(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        double x = At(a, i), y = At(b, i), r;
        if (op == "+") r = x + y;
        else if (op == "-") r = x - y;
        else if (op == "*") r = x * y;
        else if (op == "/") {
            // An integer division by zero has no value to store, so the whole fold is refused. A
            // floating-point one goes on and yields an infinity or NaN.
            if ((base == BaseType::Int || base == BaseType::UInt) && y == 0) return false;
            r = x / y;
        } else if (op == "%") {
            if (y == 0) return false;
            r = std::fmod(x, y);
        } else if (op == "<") r = x < y;
        else if (op == ">") r = x > y;
        else if (op == "<=") r = x <= y;
        else if (op == ">=") r = x >= y;
        else if (op == "==") r = x == y;
        else if (op == "!=") r = x != y;
        else if (op == "&&") r = x != 0 && y != 0;
        else if (op == "||") r = x != 0 || y != 0;
        else if (op == ",") r = y;
        else return false;
        out->push_back(ConvertComponent(r, base));
    }
    return true;
}

// The arguments are folded first and n becomes the widest of them, so a scalar argument is spread
// over the others. A function without a case below is refused, and the caller then treats the call
// as not constant.
bool FoldIntrinsic(const Expr& e, std::vector<double>* out, int depth)
{
    std::vector<std::vector<double>> a;
    if (!FoldArgs(e, &a, depth)) return false;
    Intrinsic id = static_cast<Intrinsic>(e.intrinsic);
    size_t n = a.empty() ? 0 : a[0].size();
    for (auto& v : a) n = std::max(n, v.size());
    auto each1 = [&](double (*f)(double)) {
        for (size_t i = 0; i < n; ++i) out->push_back(f(At(a[0], i)));
        return true;
    };
    switch (id) {
    case Intrinsic::Abs: return each1([](double x) { return std::fabs(x); });
    case Intrinsic::Sqrt: return each1([](double x) { return std::sqrt(x); });
    case Intrinsic::Rsqrt: return each1([](double x) { return 1.0 / std::sqrt(x); });
    case Intrinsic::Sin: return each1([](double x) { return std::sin(x); });
    case Intrinsic::Cos: return each1([](double x) { return std::cos(x); });
    case Intrinsic::Tan: return each1([](double x) { return std::tan(x); });
    case Intrinsic::Exp: return each1([](double x) { return std::exp(x); });
    case Intrinsic::Exp2: return each1([](double x) { return std::exp2(x); });
    case Intrinsic::Log: return each1([](double x) { return std::log(x); });
    case Intrinsic::Log2: return each1([](double x) { return std::log2(x); });
    case Intrinsic::Floor: return each1([](double x) { return std::floor(x); });
    case Intrinsic::Ceil: return each1([](double x) { return std::ceil(x); });
    case Intrinsic::Frac: return each1([](double x) { return x - std::floor(x); });
    // fmax returns the other operand when one is NaN, so a NaN input comes out as 0.
    case Intrinsic::Saturate: return each1([](double x) { return std::fmin(1.0, std::fmax(0.0, x)); });
    case Intrinsic::Radians: return each1([](double x) { return x * 3.14159265358979323846 / 180.0; });
    case Intrinsic::Degrees: return each1([](double x) { return x * 180.0 / 3.14159265358979323846; });
    case Intrinsic::Min:
    case Intrinsic::Max:
    case Intrinsic::Pow:
        for (size_t i = 0; i < n; ++i) {
            double x = At(a[0], i), y = At(a[1], i);
            out->push_back(id == Intrinsic::Min ? std::fmin(x, y) : id == Intrinsic::Max ? std::fmax(x, y) : std::pow(x, y));
        }
        return true;
    case Intrinsic::Clamp:
        // The upper bound is applied last and wins when the bounds are reversed: clamp(5, 8, 3)
        // takes max(8, 5) = 8, then min(3, 8) = 3.
        for (size_t i = 0; i < n; ++i) out->push_back(std::fmin(At(a[2], i), std::fmax(At(a[1], i), At(a[0], i))));
        return true;
    case Intrinsic::Lerp:
        for (size_t i = 0; i < n; ++i) out->push_back(At(a[0], i) + (At(a[1], i) - At(a[0], i)) * At(a[2], i));
        return true;
    case Intrinsic::Dot: {
        double s = 0;
        for (size_t i = 0; i < n; ++i) s += At(a[0], i) * At(a[1], i);
        out->push_back(s);
        return true;
    }
    case Intrinsic::Length: {
        double s = 0;
        for (double x : a[0]) s += x * x;
        out->push_back(std::sqrt(s));
        return true;
    }
    case Intrinsic::Normalize: {
        double s = 0;
        for (double x : a[0]) s += x * x;
        s = std::sqrt(s);
        for (double x : a[0]) out->push_back(x / s);
        return true;
    }
    default: return false;
    }
}

bool FoldAt(const Expr& e, std::vector<double>* out, int depth)
{
    // `depth` is passed by value, so it measures nesting and not the number of nodes: a wide
    // expression does not use up the limit.
    if (++depth > kMaxFoldDepth || e.type.IsError()) return false;
    switch (e.kind) {
    case ExprKind::IntLiteral:
    case ExprKind::FloatLiteral:
    case ExprKind::BoolLiteral: out->push_back(e.number); return true;
    case ExprKind::Name:
        // A name counts as constant only if it is declared const, has an initialiser and is never
        // written. Anything else may hold a different value by the time it is read.
        if (!e.variable || !e.variable->isConst || !e.variable->initializer || e.variable->written) return false;
        // Uniform globals declared const are still set by the application.
        if (e.variable->IsEffectParameter()) return false;
        return FoldAt(*e.variable->initializer, out, depth);
    case ExprKind::InitList: {
        std::vector<BaseType> bases = ComponentBases(e.type);
        for (const auto& a : e.args)
            if (!FoldAt(*a, out, depth)) return false;
        if (out->size() != bases.size()) return false;
        for (size_t i = 0; i < bases.size(); ++i) (*out)[i] = ConvertComponent((*out)[i], bases[i]);
        return true;
    }
    case ExprKind::Cast: {
        std::vector<double> v;
        if (!FoldAt(*e.args[0], &v, depth)) return false;
        std::vector<int> map = ConversionMap(e.args[0]->type, e.type);
        std::vector<BaseType> bases = ComponentBases(e.type);
        for (size_t i = 0; i < map.size(); ++i) {
            // The map can ask for more components than the operand produced; refusing here
            // prevents a read past the end of v.
            if (map[i] >= static_cast<int>(v.size())) return false;
            out->push_back(ConvertComponent(v[map[i]], i < bases.size() ? bases[i] : BaseType::Float));
        }
        return true;
    }
    case ExprKind::Constructor: {
        for (const auto& a : e.args)
            if (!FoldAt(*a, out, depth)) return false;
        if (out->size() == 1) out->assign(static_cast<size_t>(e.type.Components()), (*out)[0]);
        return true;
    }
    case ExprKind::Unary: {
        std::vector<double> v;
        if (!FoldAt(*e.args[0], &v, depth)) return false;
        for (double x : v) {
            // Only the sign operators and logical not are evaluated. Others, such as ++, change a
            // variable and end the fold.
            if (e.text == "-") out->push_back(-x);
            else if (e.text == "+") out->push_back(x);
            else if (e.text == "!") out->push_back(x == 0 ? 1 : 0);
            else return false;
        }
        return true;
    }
    case ExprKind::Binary: {
        std::vector<double> a, b;
        if (!FoldAt(*e.args[0], &a, depth) || !FoldAt(*e.args[1], &b, depth)) return false;
        return FoldBinary(e.text, a, b, e.type.base, out);
    }
    case ExprKind::Conditional: {
        std::vector<double> c, a, b;
        // Both branches must be constant, even the one that is not chosen, since the choice is
        // made per component.
        if (!FoldAt(*e.args[0], &c, depth) || !FoldAt(*e.args[1], &a, depth) || !FoldAt(*e.args[2], &b, depth))
            return false;
        for (size_t i = 0; i < a.size(); ++i) out->push_back(At(c, i) != 0 ? a[i] : b[i]);
        return true;
    }
    case ExprKind::Member: {
        std::vector<double> v;
        if (!FoldAt(*e.args[0], &v, depth)) return false;
        if (e.swizzleCount) {
            for (int i = 0; i < e.swizzleCount; ++i) {
                if (e.swizzle[i] >= v.size()) return false;
                out->push_back(v[e.swizzle[i]]);
            }
            return true;
        }
        const StructDecl* s = e.args[0]->type.structDecl;
        if (!s || e.field < 0) return false;
        size_t offset = 0;
        for (int i = 0; i < e.field; ++i) offset += ComponentBases(s->fields[i]->type).size();
        size_t n = ComponentBases(s->fields[e.field]->type).size();
        if (offset + n > v.size()) return false;
        out->assign(v.begin() + static_cast<long>(offset), v.begin() + static_cast<long>(offset + n));
        return true;
    }
    case ExprKind::Index: {
        std::vector<double> v, i;
        if (!FoldAt(*e.args[0], &v, depth) || !FoldAt(*e.args[1], &i, depth) || i.size() != 1) return false;
        size_t n = ComponentBases(e.type).size();
        long k = static_cast<long>(i[0]);
        // An index below zero or past the last element refuses the fold, so nothing outside v is
        // read.
        if (k < 0 || static_cast<size_t>(k + 1) * n > v.size()) return false;
        out->assign(v.begin() + k * static_cast<long>(n), v.begin() + (k + 1) * static_cast<long>(n));
        return true;
    }
    case ExprKind::Call:
        if (e.intrinsic < 0) return false;
        return FoldIntrinsic(e, out, depth);
    default: return false;
    }
}

}  // namespace

bool Fold(const Expr& e, std::vector<double>* out)
{
    out->clear();
    if (!FoldAt(e, out, 0)) {
        // A failure deep in the tree can leave some components behind. Clearing them means that
        // callers see either a complete value or an empty list.
        out->clear();
        return false;
    }
    return true;
}

}  // namespace hlsl
