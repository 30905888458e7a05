// The intrinsic functions of the language and the rules that type their calls.
#pragma once

#include <string>

namespace hlsl {

enum class Intrinsic {
    Abs, Acos, All, Any, Asin, Atan, Atan2, Ceil, Clamp, Clip, Cos, Cross, Ddx, Ddy, Degrees,
    Distance, Dot, Exp, Exp2, Floor, Fmod, Frac, Length, Lerp, Lit, Log, Log10, Log2, Max, Min,
    Mul, Normalize, Pow, Radians, Reflect, Refract, Round, Rsqrt, Saturate, Sign, Sin, SinCos,
    Smoothstep, Sqrt, Step, Tan, Transpose, Trunc,
    Tex1D, Tex2D, Tex2DGrad, Tex2Dlod, Tex2Dproj, Tex2Dbias, Tex3D, TexCUBE, TexCUBElod,
    TexCUBEproj, TexCUBEbias,
    Count
};

// How the checker types a call.
enum class IntrinsicForm {
    UnaryFloat,     // T(float) -> T, componentwise
    UnarySame,      // keeps the argument's base type (abs)
    Sign,           // T -> int T
    Binary,         // (T, T) -> T, componentwise, float
    Ternary,        // (T, T, T) -> T, componentwise, float
    Reduce,         // any, all: T -> bool
    Special,        // checked one by one
    Texture,        // (sampler, coordinates[, ...]) -> float4
};

struct IntrinsicInfo {
    const char* name;
    Intrinsic id;
    IntrinsicForm form;
    int coordinates;  // Texture: size of the coordinate argument
};

// The intrinsic called `name`, or null.
const IntrinsicInfo* FindIntrinsic(const std::string& name);
const IntrinsicInfo& IntrinsicInfoOf(Intrinsic id);

}  // namespace hlsl
