// Every intrinsic of shader model 3, compiled and run on the IR interpreter from one table.
// Pixel (0, 0) reads TEXCOORD0 = t = (1, 2, 0.5, -1); arguments are built from t so that
// nothing folds at compile time. Textures: the 2x2 one is black, red / green, blue; the
// cube's faces are +x red, -x green, +y blue, -y white, +z grey, -z black.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "run_shader.h"
#include "shader/hlsl/intrinsics.h"

namespace {

// Selects the texels the test binds: none, the 2x2 image, or six cube faces of one texel each.
enum class Tex { None, Flat, Cube };

// One program and what it must give. The test looks at error first, then at killed, and only then
// at expected, so the colour written in the noise and clip rows is never compared. Rows are
// positional, so the later members need all earlier ones written out.
struct Row {
    const char* name;
    const char* body;  // statements of float4 main(float4 t : TEXCOORD0) : COLOR
    std::array<float, 4> expected;
    // Greatest absolute difference allowed in a component; 0 demands the exact value.
    float tolerance = 0;
    Tex texture = Tex::None;
    const char* error = "";  // part of the compile error it must give instead
    // True if pixel (0, 0) must be discarded; the state of the other pixels is not checked.
    bool killed = false;
};

// Sampled colours in the order r, g, b, a, while the texels are packed with alpha in the high
// byte: 0xFFFF0000 reads back as {1, 0, 0, 1}. These expand to initializer lists, not values, so
// they fit only where a std::array is being initialized.
#define RED {1, 0, 0, 1}
#define GREEN {0, 1, 0, 1}
#define BLUE {0, 0, 1, 1}
#define BLACK {0, 0, 0, 1}
#define WHITE {1, 1, 1, 1}

// D3DCOLORtoUBYTE4 swaps x and z, scales by about 255 and drops the fraction, so 0.5 in x becomes
// 127 in z. frexp splits 6 into 0.75 * 2^3 and -0.25 into -0.5 * 2^-1; the zero's mantissa and
// exponent are added in and must both be 0. fwidth(t.x * t.y) is 2 across plus 1 down. In lit, the
// second call has a negative first argument and adds only (10, 0, 0, 10). Projected fetches divide
// by the last component: (1.5, 0.5) / 2 is the centre of the red texel.
const Row kRows[] = {
    {"abs", "return abs(float4(-t.x, t.y, -t.z, t.w));", {1, 2, 0.5f, 1}},
    {"acos", "return acos(float4(t.x, t.z, t.w, 0));", {0, 1.0471976f, 3.1415927f, 1.5707964f}, 2e-4f},
    {"all_any", "return float4(all(t), all(t.xy - 1), any(t.xy - 1), any(t.xy * 0));", {1, 0, 1, 0}},
    {"asin", "return asin(float4(t.z, t.w, 0, t.x));", {0.5235988f, -1.5707964f, 0, 1.5707964f}, 2e-4f},
    {"atan", "return atan(float4(t.x, t.w, t.y, 0));", {0.7853982f, -0.7853982f, 1.1071487f, 0}, 1e-4f},
    {"atan2", "return atan2(float4(t.x, t.x, t.w, t.w), float4(t.x, t.w, t.w, t.x));",
     {0.7853982f, 2.3561945f, -2.3561945f, -0.7853982f}, 1e-4f},
    {"ceil", "return ceil(float4(t.z, -t.z, t.y + 0.1, t.w));", {1, 0, 3, -1}},
    {"clamp", "return clamp(t, 0.75, 1.5);", {1, 1.5f, 0.75f, 0.75f}},
    {"clip", "clip(t.x - 2); return 1;", {1, 1, 1, 1}, 0, Tex::None, "", true},
    {"cos", "return cos(float4(0, t.x, 3.14159265 * t.x, t.w));", {1, 0.5403023f, -1, 0.5403023f}, 1e-4f},
    {"cosh", "return cosh(float4(0, t.x, t.w, t.y));", {1, 1.5430806f, 1.5430806f, 3.7621957f}, 1e-3f},
    {"cross", "return float4(cross(t.xyz, float3(0, 0, 1)), 0);", {2, -1, 0, 0}},
    {"D3DCOLORtoUBYTE4", "return D3DCOLORtoUBYTE4(float4(t.z, 1, 0, 0.2 * t.x));", {0, 255, 127, 51}},
    {"ddx_ddy", "return float4(ddx(t.x), ddy(t.y), ddx(t.y), ddy(t.x * t.y));", {1, 1, 0, 1}},
    {"degrees", "return degrees(t);", {57.29578f, 114.59156f, 28.64789f, -57.29578f}, 1e-3f},
    {"determinant",
     "return float4(determinant(float2x2(t.x, t.y, t.z, t.w)), determinant(float3x3(t.x, 0, 0, 0, t.y, 0, 1, 1, t.z)),"
     " determinant(float4x4(t.y, 0, 0, 0, 0, t.y, 0, 0, 0, 0, t.y, 0, 1, 2, 3, t.x)),"
     " determinant(float3x3(t.x, 2, 3, 4, 5, 6, 7, 8, 10)));",
     {-2, 1, 8, -3}, 1e-4f},
    {"distance", "return float4(distance(t.xy, float2(4, 6)), distance(t, t), 0, 0);", {5, 0, 0, 0}, 1e-4f},
    {"dot", "return float4(dot(t, t), dot(t.xy, float2(3, 4)), 0, 0);", {6.25f, 11, 0, 0}},
    {"exp", "return exp(float4(0, t.x, t.w, t.y));", {1, 2.7182818f, 0.3678794f, 7.3890561f}, 1e-3f},
    {"exp2", "return exp2(t);", {2, 4, 1.4142136f, 0.5f}, 1e-4f},
    {"faceforward",
     "return float4(faceforward(t.xy, float2(1, 0) * t.x, float2(1, 0)), faceforward(t.xy, float2(-1, 0) * t.x, float2(1, 0)));",
     {-1, -2, 1, 2}},
    {"floor", "return floor(float4(t.z, -t.z, t.y + 0.5, t.w));", {0, -1, 2, -1}},
    {"fmod", "return fmod(float4(7.5 * t.x, -7.5 * t.x, t.y, t.z), 2);", {1.5f, -1.5f, 0, 0.5f}},
    {"frac", "return frac(float4(t.z + 1, -t.z, t.y, 1.25 * t.w));", {0.5f, 0.5f, 0, 0.75f}},
    {"frexp", "float3 e; float3 m = frexp(float3(6 * t.x, -0.25 * t.x, 0 * t.x), e); return float4(m.xy, e.xy) + float4(m.z, e.z, 0, 0);",
     {0.75f, -0.5f, 3, -1}, 1e-5f},
    {"fwidth", "return float4(fwidth(t.x * t.y), fwidth(t.x), 0, 0);", {3, 1, 0, 0}},
    {"isfinite_isinf_isnan",
     "float z = t.z - 0.5; float inf = 1 / z; float nan = inf * z;"
     " return float4(isinf(inf) && !isinf(t.x), isnan(nan) && !isnan(inf), isfinite(t.x), isfinite(inf) || isfinite(nan));",
     {1, 1, 1, 0}},
    {"ldexp", "return ldexp(float4(t.x, t.z, 3, t.w), float4(3, 1, t.w, 0));", {8, 1, 1.5f, -1}, 1e-5f},
    {"length", "return float4(length(float2(3, 4) * t.x), length(t), 0, 0);", {5, 2.5f, 0, 0}, 1e-4f},
    {"lerp", "return lerp(t, float4(3, 3, 3, 3), 0.5);", {2, 2.5f, 1.75f, 1}},
    {"lit", "return lit(t.z, t.y, t.y) + lit(t.w, t.y, t.y) * 10;", {11, 0.5f, 4, 11}, 1e-4f},
    {"log", "return log(float4(t.x, t.y, 2.7182818 * t.x, t.z));", {0, 0.6931472f, 1, -0.6931472f}, 1e-4f},
    {"log10", "return log10(float4(t.x, 10 * t.x, 100 * t.x, 1000 * t.z));", {0, 1, 2, 2.69897f}, 1e-4f},
    {"log2", "return log2(float4(t.x, t.y, 8 * t.x, t.z));", {0, 1, 3, -1}, 1e-5f},
    {"max", "return max(t, 1.5);", {1.5f, 2, 1.5f, 1.5f}},
    {"min", "return min(t, 1.5);", {1, 1.5f, 0.5f, -1}},
    {"modf", "float2 w; float2 f = modf(float2(2.75 * t.x, -1.25 * t.x), w); return float4(f, w);", {0.75f, -0.25f, 2, -1}},
    {"mul", "return float4(mul(t.xy, float2x2(1, 2, 3, 4)), mul(float2x2(1, 2, 3, 4), t.xy));", {7, 10, 5, 11}},
    {"noise", "return noise(t.xy);", {0, 0, 0, 0}, 0, Tex::None, "'noise' is only available to texture shaders"},
    {"normalize", "return normalize(float4(3 * t.x, 0, 4, 0));", {0.6f, 0, 0.8f, 0}, 1e-5f},
    {"pow", "return pow(t.y, float4(3, 0.5, t.x, 0));", {8, 1.4142136f, 2, 1}, 1e-4f},
    {"radians", "return radians(180 * t);", {3.1415927f, 6.2831853f, 1.5707964f, -3.1415927f}, 1e-4f},
    {"reflect", "return float4(reflect(float2(t.x, -t.x), float2(0, 1)), 0, 0);", {1, 1, 0, 0}},
    {"refract", "return float4(refract(float3(0.6 * t.x, -0.8, 0), float3(0, 1, 0), 0.5), 0);", {0.3f, -0.9539392f, 0, 0},
     1e-4f},
    {"round", "return round(float4(t.z + 0.1, 2.4 * t.x, -t.z - 1.1, t.y));", {1, 2, -2, 2}},
    {"rsqrt", "return rsqrt(float4(t.x, 4 * t.x, 0.25 * t.x, 16 * t.x));", {1, 0.5f, 2, 0.25f}, 1e-5f},
    {"saturate", "return saturate(t);", {1, 1, 0.5f, 0}},
    {"sign", "return sign(float4(t.x, t.w, 0 * t.x, -t.z));", {1, -1, 0, -1}},
    {"sin", "return sin(float4(0, 1.5707963 * t.x, t.w, 0.5235988 * t.x));", {0, 1, -0.841471f, 0.5f}, 1e-4f},
    {"sincos", "float s, c; sincos(t.x, s, c); return float4(s, c, 0, 0);", {0.841471f, 0.5403023f, 0, 0}, 1e-4f},
    {"sinh", "return sinh(float4(0, t.x, t.w, t.y));", {0, 1.1752012f, -1.1752012f, 3.6268604f}, 1e-3f},
    {"smoothstep", "return smoothstep(0, 2, t);", {0.5f, 1, 0.15625f, 0}, 1e-6f},
    {"sqrt", "return sqrt(float4(t.x, 4 * t.x, 0.25 * t.x, 9 * t.x));", {1, 2, 0.5f, 3}, 1e-5f},
    {"step", "return step(1, t);", {1, 1, 0, 0}},
    {"tan", "return tan(float4(0, 0.7853982 * t.x, t.w, 0));", {0, 1, -1.5574077f, 0}, 1e-3f},
    {"tanh", "return tanh(float4(0, t.x, t.w, 20 * t.x));", {0, 0.7615942f, -0.7615942f, 1}, 1e-4f},
    {"transpose", "float2x2 m = transpose(float2x2(t.x, t.y, t.z, t.w)); return float4(m[0], m[1]);", {1, 0.5f, 2, -1}},
    {"trunc", "return trunc(float4(3 * t.z, -3 * t.z, t.y, 1.5 * t.w));", {1, -1, 2, -1}},

    // A scalar coordinate fills every component: on this 2x2 texture v equals u.
    {"tex1D", "return tex1D(s1, 0.25 * t.x);", BLACK, 0, Tex::Flat},
    {"tex1Dbias", "return tex1Dbias(s1, float4(0.25, 0, 0, 0) * t.x);", BLACK, 0, Tex::Flat},
    {"tex1Dgrad", "return tex1Dgrad(s1, 0.25 * t.x, 0, 0);", BLACK, 0, Tex::Flat},
    {"tex1Dlod", "return tex1Dlod(s1, float4(0.75, 0, 0, 0) * t.x);", RED, 0, Tex::Flat},
    {"tex1Dproj", "return tex1Dproj(s1, float4(1.5, 0, 0, 2) * t.x);", RED, 0, Tex::Flat},
    {"tex2D", "return tex2D(s2, float2(0.75, 0.25) * t.x);", RED, 0, Tex::Flat},
    {"tex2D_gradient_form", "return tex2D(s2, float2(0.25, 0.75) * t.x, float2(0, 0), float2(0, 0));", GREEN, 0, Tex::Flat},
    {"tex2Dbias", "return tex2Dbias(s2, float4(0.25, 0.25, 0, 0) * t.x);", BLACK, 0, Tex::Flat},
    {"tex2Dgrad", "return tex2Dgrad(s2, float2(0.25, 0.75) * t.x, float2(0, 0), float2(0, 0));", GREEN, 0, Tex::Flat},
    {"tex2Dlod", "return tex2Dlod(s2, float4(0.75, 0.75, 0, 0) * t.x);", BLUE, 0, Tex::Flat},
    {"tex2Dproj", "return tex2Dproj(s2, float4(1.5, 0.5, 0, 2) * t.x);", RED, 0, Tex::Flat},
    {"tex3D", "return tex3D(s3, float3(0.75, 0.75, 0.5) * t.x);", BLUE, 0, Tex::Flat},
    {"tex3Dbias", "return tex3Dbias(s3, float4(0.25, 0.75, 0.5, 0) * t.x);", GREEN, 0, Tex::Flat},
    {"tex3Dgrad", "return tex3Dgrad(s3, float3(0.75, 0.25, 0.5) * t.x, float3(0, 0, 0), float3(0, 0, 0));", RED, 0,
     Tex::Flat},
    {"tex3Dlod", "return tex3Dlod(s3, float4(0.75, 0.75, 0.5, 0) * t.x);", BLUE, 0, Tex::Flat},
    {"tex3Dproj", "return tex3Dproj(s3, float4(0.5, 1.5, 1, 2) * t.x);", GREEN, 0, Tex::Flat},
    {"texCUBE", "return texCUBE(sc, float3(1, 0, 0) * t.x);", RED, 0, Tex::Cube},
    {"texCUBEbias", "return texCUBEbias(sc, float4(-1, 0, 0, 0) * t.x);", GREEN, 0, Tex::Cube},
    {"texCUBEgrad", "return texCUBEgrad(sc, float3(0, -1, 0) * t.x, float3(0, 0, 0), float3(0, 0, 0));", WHITE, 0,
     Tex::Cube},
    {"texCUBElod", "return texCUBElod(sc, float4(0, 1, 0, 0) * t.x);", BLUE, 0, Tex::Cube},
    {"texCUBEproj", "return texCUBEproj(sc, float4(0, 0, -2, 2) * t.x);", BLACK, 0, Tex::Cube},
};

// Put in front of every program, including those that sample nothing. All four samplers name the
// same texture, so a row's Tex value must suit the sampler it uses: Cube for sc, Flat for the
// rest. No filter or addressing is set, so the rows rely on the default states, and those that
// sample expect an unblended texel.
const char* kSamplers =
    "texture tex;\n"
    "sampler1D s1 = sampler_state { Texture = <tex>; };\n"
    "sampler2D s2 = sampler_state { Texture = <tex>; };\n"
    "sampler3D s3 = sampler_state { Texture = <tex>; };\n"
    "samplerCUBE sc = sampler_state { Texture = <tex>; };\n";

std::string Source(const Row& r)
{
    return std::string(kSamplers) + "float4 main(float4 t : TEXCOORD0) : COLOR\n{\n" + r.body + "\n}\n";
}

// Stateless fixture that passes one Row to each test, so a failing intrinsic does not stop the
// others.
class Intrinsics : public ::testing::TestWithParam<Row> {};

TEST_P(Intrinsics, ComputeTheirValue)
{
    const Row& r = GetParam();
    std::vector<std::uint32_t> texels;
    // Listed row by row: black and red on top, green and blue below. With Tex::None the vector
    // stays empty.
    if (r.texture == Tex::Flat) texels = {0xFF000000, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
    // One texel per face in the order +x, -x, +y, -y, +z, -z. The last argument of RunShader must
    // be true for these, or they would not be taken as faces.
    if (r.texture == Tex::Cube) texels = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0xFF808080, 0xFF000000};
    effecttest::ShaderRun run = effecttest::RunShader(Source(r), "main", "ps_3_0", {}, texels, r.texture == Tex::Cube);
    // A non-empty error means the program must be refused. The search is for a part of the
    // message, so its position prefix may vary, and a program that compiles fails here too because
    // its error text is empty. The return is needed because there is no result to compare.
    if (*r.error) {
        EXPECT_NE(run.error.find(r.error), std::string::npos) << run.error;
        return;
    }
    ASSERT_EQ(run.error, "") << Source(r);
    // Bit 0 is pixel (0, 0). For the clip row t.x - 2 is -1 there, which kills it, but 0 one pixel
    // to the right, which does not, so comparing the whole mask with a single flag would be wrong.
    EXPECT_EQ((run.killed & 1u) != 0, r.killed);
    if (r.killed) return;
    // A tolerance of 0 still works with EXPECT_NEAR: the difference must then be exactly 0, and
    // NaN fails.
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(run.lanes[0][i], r.expected[i], r.tolerance) << "component " << i << "\n" << r.body;
}

// Row names become test names, so they must be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(ShaderModel3, Intrinsics, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& i) { return std::string(i.param.name); });

// The table above reaches every intrinsic the compiler knows.
TEST(IntrinsicTable, EveryIntrinsicHasARow)
{
    // Relies on the enum running from 0 without gaps and on Count being its last entry. An
    // intrinsic added before Count fails here until some row calls it.
    for (int id = 0; id < static_cast<int>(hlsl::Intrinsic::Count); ++id) {
        // The bodies are searched, not the row names, because one row may cover several
        // intrinsics, as all_any does. The opening parenthesis ends the name, so a call of exp2
        // does not count as one of exp.
        std::string call = std::string(hlsl::IntrinsicInfoOf(static_cast<hlsl::Intrinsic>(id)).name) + "(";
        bool found = false;
        for (const Row& r : kRows) found = found || std::strstr(r.body, call.c_str()) != nullptr;
        // EXPECT rather than ASSERT lets the loop go on, so a single run lists every intrinsic
        // that has no row.
        EXPECT_TRUE(found) << call;
    }
}

}  // namespace
