// The intrinsic functions of the language and the rules that type their calls.
#pragma once

#include <cstddef>
#include <string>

#include "shader/hlsl/types.h"

namespace hlsl {

enum class Intrinsic {
    Abs, Acos, All, Any, Asin, Atan, Atan2, Ceil, Clamp, Clip, Cos, Cross, Ddx, Ddy, Degrees,
    Distance, Dot, Exp, Exp2, Floor, Fmod, Frac, Length, Lerp, Lit, Log, Log10, Log2, Max, Min,
    Mul, Normalize, Pow, Radians, Reflect, Refract, Round, Rsqrt, Saturate, Sign, Sin, SinCos,
    Smoothstep, Sqrt, Step, Tan, Transpose, Trunc,
    Cosh, Sinh, Tanh, ColorToUbyte4, Determinant, FaceForward, Frexp, Fwidth, IsFinite, IsInf,
    IsNan, Ldexp, Modf, Noise,
    Tex1D, Tex1DGrad, Tex1Dlod, Tex1Dproj, Tex1Dbias,
    Tex2D, Tex2DGrad, Tex2Dlod, Tex2Dproj, Tex2Dbias,
    Tex3D, Tex3DGrad, Tex3Dlod, Tex3Dproj, Tex3Dbias,
    TexCUBE, TexCUBEGrad, TexCUBElod, TexCUBEproj, TexCUBEbias,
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

// How a texture intrinsic samples: texld, its level/projected/bias forms, or gradients.
enum class TextureMode { Plain, Lod, Proj, Bias, Grad };

struct IntrinsicInfo {
    const char* name;
    Intrinsic id;
    IntrinsicForm form;
    int coordinates = 0;  // Texture: size of the coordinate argument (and of each gradient)
    BaseType sampler = BaseType::Error;  // Texture: the sampler type it reads
    TextureMode mode = TextureMode::Plain;
};

// The intrinsic called `name`, or null.
const IntrinsicInfo* FindIntrinsic(const std::string& name);
const IntrinsicInfo& IntrinsicInfoOf(Intrinsic id);
// The texture intrinsic reading `sampler` in `mode` (tex2D + Grad is tex2Dgrad).
Intrinsic TextureIntrinsic(BaseType sampler, TextureMode mode);

// True when argument `index` of a call to `id` is an output (sincos, modf, frexp).
bool IntrinsicWritesArgument(Intrinsic id, size_t index);

}  // namespace hlsl
