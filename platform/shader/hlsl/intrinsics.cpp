/*
 * Holds the table that links the name of a built-in function to its identifier, the form of its
 * call and the size of its texture coordinates. Lookups scan the table by name when source text is
 * resolved and by identifier when a call is processed later; both return entries of the constant
 * table itself, which stay valid for the whole run.
 */
#include "shader/hlsl/intrinsics.h"

namespace hlsl {
namespace {

using F = IntrinsicForm;
using I = Intrinsic;
// Each row gives name, identifier, form and coordinate count. The last is 0 for anything but
// texture functions. The lod, proj and bias variants take four coordinates because the extra value
// travels in the last one.
const IntrinsicInfo kTable[] = {
    {"abs", I::Abs, F::UnarySame, 0},         {"acos", I::Acos, F::UnaryFloat, 0},
    {"all", I::All, F::Reduce, 0},            {"any", I::Any, F::Reduce, 0},
    {"asin", I::Asin, F::UnaryFloat, 0},      {"atan", I::Atan, F::UnaryFloat, 0},
    {"atan2", I::Atan2, F::Binary, 0},        {"ceil", I::Ceil, F::UnaryFloat, 0},
    {"clamp", I::Clamp, F::Ternary, 0},       {"clip", I::Clip, F::Special, 0},
    {"cos", I::Cos, F::UnaryFloat, 0},        {"cross", I::Cross, F::Special, 0},
    {"ddx", I::Ddx, F::UnaryFloat, 0},        {"ddy", I::Ddy, F::UnaryFloat, 0},
    {"degrees", I::Degrees, F::UnaryFloat, 0}, {"distance", I::Distance, F::Special, 0},
    {"dot", I::Dot, F::Special, 0},           {"exp", I::Exp, F::UnaryFloat, 0},
    {"exp2", I::Exp2, F::UnaryFloat, 0},      {"floor", I::Floor, F::UnaryFloat, 0},
    {"fmod", I::Fmod, F::Binary, 0},          {"frac", I::Frac, F::UnaryFloat, 0},
    {"length", I::Length, F::Special, 0},     {"lerp", I::Lerp, F::Ternary, 0},
    {"lit", I::Lit, F::Special, 0},           {"log", I::Log, F::UnaryFloat, 0},
    {"log10", I::Log10, F::UnaryFloat, 0},    {"log2", I::Log2, F::UnaryFloat, 0},
    {"max", I::Max, F::Binary, 0},            {"min", I::Min, F::Binary, 0},
    {"mul", I::Mul, F::Special, 0},           {"normalize", I::Normalize, F::Special, 0},
    {"pow", I::Pow, F::Binary, 0},            {"radians", I::Radians, F::UnaryFloat, 0},
    {"reflect", I::Reflect, F::Special, 0},   {"refract", I::Refract, F::Special, 0},
    {"round", I::Round, F::UnaryFloat, 0},    {"rsqrt", I::Rsqrt, F::UnaryFloat, 0},
    {"saturate", I::Saturate, F::UnaryFloat, 0}, {"sign", I::Sign, F::Sign, 0},
    {"sin", I::Sin, F::UnaryFloat, 0},        {"sincos", I::SinCos, F::Special, 0},
    {"smoothstep", I::Smoothstep, F::Ternary, 0}, {"sqrt", I::Sqrt, F::UnaryFloat, 0},
    {"step", I::Step, F::Binary, 0},          {"tan", I::Tan, F::UnaryFloat, 0},
    {"transpose", I::Transpose, F::Special, 0}, {"trunc", I::Trunc, F::UnaryFloat, 0},
    {"tex1D", I::Tex1D, F::Texture, 1},       {"tex2D", I::Tex2D, F::Texture, 2},
    {"tex2Dgrad", I::Tex2DGrad, F::Texture, 2}, {"tex2Dlod", I::Tex2Dlod, F::Texture, 4},
    {"tex2Dproj", I::Tex2Dproj, F::Texture, 4}, {"tex2Dbias", I::Tex2Dbias, F::Texture, 4},
    {"tex3D", I::Tex3D, F::Texture, 3},       {"texCUBE", I::TexCUBE, F::Texture, 3},
    {"texCUBElod", I::TexCUBElod, F::Texture, 4}, {"texCUBEproj", I::TexCUBEproj, F::Texture, 4},
    {"texCUBEbias", I::TexCUBEbias, F::Texture, 4},
};
// Stops the build when an identifier is added without a row. It compares counts only, so a row
// entered twice in place of another would pass.
static_assert(sizeof(kTable) / sizeof(kTable[0]) == static_cast<size_t>(Intrinsic::Count));

}  // namespace

const IntrinsicInfo* FindIntrinsic(const std::string& name)
{
    // The comparison is exact, including case: "tex2D" is found and "tex2d" is not.
    for (const IntrinsicInfo& i : kTable)
        if (name == i.name) return &i;
    return nullptr;
}

const IntrinsicInfo& IntrinsicInfoOf(Intrinsic id)
{
    // Searches instead of indexing, so the order of rows need not follow the order of the
    // enumerators.
    for (const IntrinsicInfo& i : kTable)
        if (i.id == id) return i;
    // Reached only for a value without a row, such as Count; the first row then keeps the
    // reference valid.
    return kTable[0];
}

}  // namespace hlsl
