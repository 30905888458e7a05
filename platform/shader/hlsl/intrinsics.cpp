/*
 * Answers questions about built-in functions from one constant table: which row has a given name
 * or id, and which texture function reads a given sampler type in a given mode. The lookups are
 * linear scans that return the first match, so they do not depend on the order of the rows. Which
 * arguments a call writes is not in the table but in a separate switch, so a new function with
 * outputs must be added in both places.
 */
#include "shader/hlsl/intrinsics.h"

namespace hlsl {
namespace {

using F = IntrinsicForm;
using I = Intrinsic;
using B = BaseType;
using M = TextureMode;
// Rows that leave out trailing fields get the defaults of IntrinsicInfo: no coordinates, sampler
// Error, mode Plain. The Lod, Proj and Bias rows take four coordinates whatever the sampler's
// dimension, because the level, divisor or bias travels in the fourth component; tex2D takes 2 but
// tex2Dlod takes 4.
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
    {"cosh", I::Cosh, F::UnaryFloat},         {"sinh", I::Sinh, F::UnaryFloat},
    {"tanh", I::Tanh, F::UnaryFloat},         {"D3DCOLORtoUBYTE4", I::ColorToUbyte4, F::Special},
    {"determinant", I::Determinant, F::Special}, {"faceforward", I::FaceForward, F::Ternary},
    {"frexp", I::Frexp, F::Special},          {"fwidth", I::Fwidth, F::UnaryFloat},
    {"isfinite", I::IsFinite, F::Special},    {"isinf", I::IsInf, F::Special},
    {"isnan", I::IsNan, F::Special},          {"ldexp", I::Ldexp, F::Binary},
    {"modf", I::Modf, F::Special},            {"noise", I::Noise, F::Special},
    {"tex1D", I::Tex1D, F::Texture, 1, B::Sampler1D, M::Plain},
    {"tex1Dgrad", I::Tex1DGrad, F::Texture, 1, B::Sampler1D, M::Grad},
    {"tex1Dlod", I::Tex1Dlod, F::Texture, 4, B::Sampler1D, M::Lod},
    {"tex1Dproj", I::Tex1Dproj, F::Texture, 4, B::Sampler1D, M::Proj},
    {"tex1Dbias", I::Tex1Dbias, F::Texture, 4, B::Sampler1D, M::Bias},
    {"tex2D", I::Tex2D, F::Texture, 2, B::Sampler, M::Plain},
    {"tex2Dgrad", I::Tex2DGrad, F::Texture, 2, B::Sampler, M::Grad},
    {"tex2Dlod", I::Tex2Dlod, F::Texture, 4, B::Sampler, M::Lod},
    {"tex2Dproj", I::Tex2Dproj, F::Texture, 4, B::Sampler, M::Proj},
    {"tex2Dbias", I::Tex2Dbias, F::Texture, 4, B::Sampler, M::Bias},
    {"tex3D", I::Tex3D, F::Texture, 3, B::Sampler3D, M::Plain},
    {"tex3Dgrad", I::Tex3DGrad, F::Texture, 3, B::Sampler3D, M::Grad},
    {"tex3Dlod", I::Tex3Dlod, F::Texture, 4, B::Sampler3D, M::Lod},
    {"tex3Dproj", I::Tex3Dproj, F::Texture, 4, B::Sampler3D, M::Proj},
    {"tex3Dbias", I::Tex3Dbias, F::Texture, 4, B::Sampler3D, M::Bias},
    {"texCUBE", I::TexCUBE, F::Texture, 3, B::SamplerCube, M::Plain},
    {"texCUBEgrad", I::TexCUBEGrad, F::Texture, 3, B::SamplerCube, M::Grad},
    {"texCUBElod", I::TexCUBElod, F::Texture, 4, B::SamplerCube, M::Lod},
    {"texCUBEproj", I::TexCUBEproj, F::Texture, 4, B::SamplerCube, M::Proj},
    {"texCUBEbias", I::TexCUBEbias, F::Texture, 4, B::SamplerCube, M::Bias},
};
// Ties the number of rows to the enum, so adding an id without a row stops the build. It compares
// counts only: a row entered twice in place of another would still pass.
static_assert(sizeof(kTable) / sizeof(kTable[0]) == static_cast<size_t>(Intrinsic::Count));

}  // namespace

// The match is exact and case-sensitive, so "tex2D" is found and "tex2d" is not. The pointer
// refers to the static table and stays valid for the whole run.
const IntrinsicInfo* FindIntrinsic(const std::string& name)
{
    for (const IntrinsicInfo& i : kTable)
        if (name == i.name) return &i;
    return nullptr;
}

// An id without a row, such as Count, yields the row of abs, so callers must pass a real
// intrinsic.
const IntrinsicInfo& IntrinsicInfoOf(Intrinsic id)
{
    for (const IntrinsicInfo& i : kTable)
        if (i.id == id) return i;
    return kTable[0];
}

// Returns Count when no row fits. The test of the form is needed because rows of other functions
// carry the defaults Error and Plain, and asking for that pair would otherwise find abs.
Intrinsic TextureIntrinsic(BaseType sampler, TextureMode mode)
{
    for (const IntrinsicInfo& i : kTable)
        if (i.form == IntrinsicForm::Texture && i.sampler == sampler && i.mode == mode) return i.id;
    return Intrinsic::Count;
}

// Indices count from 0: sincos(x, s, c) writes arguments 1 and 2, modf(x, i) writes argument 1.
// ExprWrites relies on this to notice variables changed through a call.
bool IntrinsicWritesArgument(Intrinsic id, size_t index)
{
    switch (id) {
    case Intrinsic::SinCos: return index == 1 || index == 2;
    case Intrinsic::Modf:
    case Intrinsic::Frexp: return index == 1;
    default: return false;
    }
}

}  // namespace hlsl
