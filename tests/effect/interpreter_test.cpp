// Small programs compiled by the effect compiler and run on the IR interpreter, each
// with the exact output it must give (a tolerance only for approximated functions).
// Pixel (0, 0) reads TEXCOORD0 = (1, 2, 0.5, -1); see run_shader.h.
#include <gtest/gtest.h>

#include <cmath>

#include "run_shader.h"

namespace {

using effecttest::RunShader;

// One table row. Source joins globals and body into a program, RunShader compiles and runs it, and
// expected is compared with pixel (0, 0). Rows are positional, so one that needs globals must
// write its tolerance first, and one that needs uniforms must write both. Members left off the end
// take the defaults below.
struct Case {
    // Becomes the last part of the test's name, so it must be unique in kCases and hold only
    // letters, digits and underscores.
    const char* name;
    const char* body;  // the statements of float4 main(float4 t : TEXCOORD0) : COLOR
    std::array<float, 4> expected;
    // Zero selects an exact comparison; any other value is the greatest absolute difference
    // allowed in a component.
    float tolerance = 0;
    const char* globals = "";
    // Values by uniform name, flattened to floats: matrices row by row whatever their packing,
    // arrays element by element, structs member by member without padding. In uniform_structs an
    // element of lights takes five floats, so lights[1].colour is 5, 6, 7, 8. A uniform left out
    // keeps its initializer, as count = 3 does.
    std::map<std::string, std::vector<float>> uniforms = {};
};

std::string Source(const Case& c)
{
    return std::string(c.globals) + "\nfloat4 main(float4 t : TEXCOORD0) : COLOR\n{\n" + c.body + "\n}\n";
}

// Serves the expected values on the C++ side only. Rows whose shader text says kPi declare their
// own in globals.
const float kPi = 3.14159265f;

// Many operands are multiplied by t.x, which is 1 at pixel (0, 0): the value stays the same but
// depends on an input. unrolled_loop_indexes_array shows its order in the digits, building 4, 43,
// 432, 4321. swizzled_self_assignment needs r.yx read in full before r.xy is written. The float4x4
// mul rows share sixteen floats, so packing must not change the result but operand order must: the
// first component is 1*1 + 2*3 + 3*3 + 1*4 = 20 with the vector on the left and 1*1 + 2*2 + 3*3 +
// 4*1 = 18 with it on the right.
const Case kCases[] = {
    // Arithmetic, precedence and literals.
    {"arithmetic", "return float4(t.x + t.y * 3, (t.x + t.y) * 3, t.y / 4 - 1, -t.x - -2);", {7, 9, -0.5f, 1}},
    {"int_division_truncates", "int a = 7 * t.x; int b = -7 * t.x; return float4(a / 2, b / 2, a % 3, 7.5 % 2);", {3, -3, 1, 1.5f}},
    {"float_to_int_truncates", "int i = (int)2.75; int j = (int)(-t.x * 2.5); return float4(i, j, (int)t.z, 0);",
     {2, -2, 0, 0}},
    {"bool_conversion", "bool b = t.x; bool c = t.z - 0.5; return float4(b, c, !b, (float)(b && !c));", {1, 0, 0, 1}},
    {"compound_assignment", "float4 r = 1; r += t; r *= 2; r.x -= 1; r.w /= 4; return r;", {3, 6, 3, 0}},
    {"increments", "float a = t.x; float b = a++; float c = ++a; float d = a--; return float4(a, b, c, d);", {2, 1, 3, 3}},
    {"comparisons",
     "return float4(t.x < t.y, t.x >= 1, t.y == 2, t.x != 1) + float4(t.x > 5, t.y <= 2, 0, 0) * 10;",
     {1, 11, 1, 0}},
    {"logical_operators", "return float4(t.x > 0 && t.y > 5, t.x > 0 || t.y > 5, !(t.x > 0), 0);", {0, 1, 0, 0}},
    {"conditional_operator", "return t.x > 0 ? float4(1, 2, 3, 4) : float4(5, 6, 7, 8);", {1, 2, 3, 4}},
    {"componentwise_conditional", "return (t.xyzw > 1.5) ? float4(1, 1, 1, 1) : float4(0, 0, 0, 0);", {0, 1, 0, 0}},

    // Swizzles, masks and constructors.
    {"swizzles", "return t.wzyx + t.rrgg * 10;", {9, 10.5f, 22, 21}},
    {"write_masks", "float4 r = 0; r.yw = t.xy; r.x = t.z; return r;", {0.5f, 1, 0, 2}},
    {"swizzled_self_assignment", "float4 r = t; r.xy = r.yx; r.zw = r.xx; return r;", {2, 1, 2, 2}},
    {"scalar_swizzle", "float s = t.y; return s.xxxx * float4(1, 2, 3, 4);", {2, 4, 6, 8}},
    {"constructors", "float2 a = float2(t.x, 5); float3 b = float3(a, 6); return float4(b.zy, a);", {6, 5, 1, 5}},
    {"splat_and_truncation", "float3 v = 2; float2 w = (float2)t; return float4(v.x, w, v.z);", {2, 1, 2, 2}},
    {"matrix_elements",
     "float3x3 m = {1, 2, 3, 4, 5, 6, 7, 8, 9}; return float4(m[1][2], m._m21, m._11, m[2].y);", {6, 8, 1, 8}},
    {"matrix_row_write", "float2x2 m = 0; m[1] = float2(3, 4); m._m00 = 7; return float4(m[0], m[1]);", {7, 0, 3, 4}},

    // mul: the row-vector convention and every operand shape.
    {"mul_vector_matrix", "return mul(float4(1, 2, 3, 1), M);", {20, 20, 9, 9},
     0, "float4x4 M;", {{"M", {1, 2, 3, 4, 3, 2, 1, 0, 3, 4, 1, 1, 4, 2, 1, 2}}}},
    {"mul_matrix_vector", "return mul(M, float4(1, 2, 3, 1));", {18, 10, 15, 13},
     0, "float4x4 M;", {{"M", {1, 2, 3, 4, 3, 2, 1, 0, 3, 4, 1, 1, 4, 2, 1, 2}}}},
    {"mul_row_major_parameter", "return mul(float4(1, 2, 3, 1), M);", {20, 20, 9, 9},
     0, "row_major float4x4 M;", {{"M", {1, 2, 3, 4, 3, 2, 1, 0, 3, 4, 1, 1, 4, 2, 1, 2}}}},
    {"mul_pragma_row_major", "return mul(float4(1, 2, 3, 1), M);", {20, 20, 9, 9}, 0,
     "#pragma pack_matrix(row_major)\nfloat4x4 M;", {{"M", {1, 2, 3, 4, 3, 2, 1, 0, 3, 4, 1, 1, 4, 2, 1, 2}}}},
    {"mul_local_matrices",
     "float2x2 a = {1, 2, 3, 4}; float2x2 b = {0, 1, 1, 0}; float2x2 c = mul(a, b); return float4(c[0], c[1]);",
     {2, 1, 4, 3}},
    {"mul_float3_by_float4x3", "return float4(mul(float4(1, 1, 1, 1), M), 0);", {4, 8, 12, 0}, 0, "float4x3 M;",
     {{"M", {1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3}}}},
    {"mul_scalar_and_dot", "return float4(mul(2, t.xy), mul(t.xy, float2(3, 4)), 0);", {2, 4, 11, 0}},
    {"transpose", "float2x2 m = {1, 2, 3, 4}; float2x2 n = transpose(m); return float4(n[0], n[1]);", {1, 3, 2, 4}},

    // Intrinsics, family by family.
    {"min_max_clamp_saturate", "return float4(min(t.x, t.y), max(t.x, t.y), clamp(t.y, 0, 1.5), saturate(t.w));",
     {1, 2, 1.5f, 0}},
    {"abs_sign", "return float4(abs(t.w), sign(t.w), sign(t.z), sign(0));", {1, -1, 1, 0}},
    {"floor_ceil_frac_round", "float v = -1.25 * t.x; return float4(floor(v), ceil(v), frac(v), round(2.5 * t.x));", {-2, -1, 0.75f, 3}},
    {"trunc_fmod", "float o = t.x; return float4(trunc(-1.75 * o), trunc(1.75 * o), fmod(-7 * o, 3), fmod(7.5 * o, 2));", {-1, 1, -1, 1.5f}},
    {"step_lerp_smoothstep", "return float4(step(1.5, t.x), step(1.5, t.y), lerp(2, 4, 0.25 * t.x), smoothstep(0, 2, t.x));",
     {0, 1, 2.5f, 0.5f}},
    {"pow_exp_log", "float o = t.x; return float4(pow(2 * o, 3), exp2(3 * o), log2(8 * o), sqrt(16 * o));", {8, 8, 3, 4}, 1e-5f},
    {"exp_log_natural", "float o = t.x; return float4(exp(o), log(exp(2 * o)), log10(1000 * o), rsqrt(4 * o));", {2.7182818f, 2, 3, 0.5f}, 1e-4f},
    {"dot_cross_length_distance",
     "return float4(dot(t.xyz, float3(1, 1, 2)), cross(float3(t.x, 0, 0), float3(0, 1, 0)).z, length(float2(3, 4) * t.x), "
     "distance(float3(1, 1, 1), float3(1, 4, 5) * t.x));",
     {4, 1, 5, 5}, 1e-5f},
    {"normalize", "float3 n = normalize(float3(t.x * 3, 0, 4)); float2 m = normalize(float2(0, -2) * t.x); return float4(n.xz, m);",
     {0.6f, 0.8f, 0, -1}, 1e-5f},
    {"reflect_refract",
     "float o = t.x; float3 r = reflect(float3(1, -1, 0) * o, float3(0, 1, 0)); float3 s = refract(float3(0, -o, 0), float3(0, 1, 0), 0.5);"
     "return float4(r.xy, s.y, refract(normalize(float3(o, -0.1, 0)), float3(0, 1, 0), 3).x);",
     {1, 1, -1, 0}, 1e-5f},
    {"trigonometry", "float o = t.x; return float4(sin(kPi / 2 * o), cos(kPi * o), tan(kPi / 4 * o), sin(0 * o));", {1, -1, 1, 0}, 1e-4f,
     "static const float kPi = 3.14159265;"},
    {"inverse_trigonometry", "float o = t.x; return float4(asin(o), acos(-o), atan(o), atan2(-o, -o));",
     {kPi / 2, kPi, kPi / 4, -3 * kPi / 4}, 2e-4f},
    {"any_all", "return float4(any(float3(0, 0, t.x)), all(float3(1, 0, 1)), all(t.xyz), any(float2(0, 0)));", {1, 0, 1, 0}},
    {"degrees_radians", "return float4(degrees(kPi * t.x), radians(180 * t.x), 0, 0);", {180, kPi, 0, 0}, 1e-4f,
     "static const float kPi = 3.14159265;"},
    {"lit", "return lit(0.5 * t.x, 0.25 * t.x, 2);", {1, 0.5f, 0.0625f, 1}, 1e-5f},
    {"sincos", "float s, c; sincos(t.x - 1, s, c); return float4(s, c, 0, 0);", {0, 1, 0, 0}, 1e-5f},

    // Control flow.
    {"if_else", "float4 r; if (t.x > 1) r = 1; else if (t.y > 1) r = 2; else r = 3; return r;", {2, 2, 2, 2}},
    {"unrolled_for", "float s = 0; for (int i = 0; i < 5; i++) s += i * t.x; return float4(s, 0, 0, 0);", {10, 0, 0, 0}},
    {"unrolled_loop_indexes_array", "float s = 0; for (int i = 3; i >= 0; --i) s = s * 10 + k[i].x; return s.xxxx;",
     {4321, 4321, 4321, 4321}, 0, "static const float4 k[4] = {1,0,0,0, 2,0,0,0, 3,0,0,0, 4,0,0,0};"},
    {"dynamic_while_with_break",
     "float n = 0; float v = t.y * 8; while (v > 1) { v = v / 2; n += 1; if (n >= 3) break; } return float4(n, v, 0, 0);",
     {3, 2, 0, 0}},
    {"continue", "float s = 0; for (float i = 0; i < t.y * 3; i += 1) { if (i == 2) continue; s += i; } return s.xxxx;",
     {13, 13, 13, 13}},
    {"do_while", "float i = 0; do { i += 2; } while (i < t.x * 5); return i.xxxx;", {6, 6, 6, 6}},
    {"early_return", "if (t.x > 0) return float4(1, 1, 1, 1); return float4(0, 0, 0, 0);", {1, 1, 1, 1}},
    {"return_from_loop", "for (float i = 0; i < 10; i += 1) { if (i * t.y > 5) return i.xxxx; } return -1;", {3, 3, 3, 3}},

    // Functions, structs, out parameters, statics.
    {"function_with_out_and_inout", "float a, b = 1; Split(t.xy, a, b); return float4(a, b, Twice(a), 0);", {1, 3, 2, 0},
     0, "void Split(float2 v, out float x, inout float y) { x = v.x; y += v.y; }\nfloat Twice(float v) { v *= 2; return v; }"},
    {"overloads", "return float4(F(1), F(float2(1, 1)), F(1, 2), 0);", {1, 2, 3, 0}, 0,
     "float F(float x) { return 1; }\nfloat F(float2 x) { return 2; }\nfloat F(float x, float y) { return 3; }"},
    {"structs", "S s; s.a = t.xy; s.b = 3; S u = s; u.a.y = 7; return float4(u.a, s.a.y, u.b);", {1, 7, 2, 3}, 0,
     "struct S { float2 a; float b; };"},
    {"struct_zero_cast", "S s = (S)0; s.b = t.x; return float4(s.a, s.b, 1);", {0, 0, 1, 1}, 0,
     "struct S { float2 a; float b; };"},
    {"static_globals", "counter += t.x; return float4(counter, kScale, kVec.zy);", {3, 4, 6, 5}, 0,
     "static float counter = 2; static const float kScale = 2 * 2; static const float3 kVec = float3(4, 5, 6);"},
    {"uniform_defaults_and_arrays", "return float4(scale, offsets[1].y, offsets[2].x, flag);", {2, 5, 6, 1}, 0,
     "float scale = 2; float2 offsets[3] = {1, 2, 3, 5, 6, 7}; bool flag = true;"},
    {"uniform_structs", "return lights[1].colour * lights[0].scale + float4(sun.dir, 0);", {12, 15, 18, 16}, 0,
     "struct L { float4 colour; float scale; }; L lights[2]; struct S { float3 dir; }; S sun;",
     {{"lights", {1, 2, 3, 4, 2, 5, 6, 7, 8, 9}}, {"sun", {2, 3, 4}}}},

    // What ordinary effect files of the era write.
    {"uint_types", "uint a = 7 * t.x; uint2 b = uint2(5, 3) * t.x; return float4(a / 2, b % 2, (uint)2.75);", {3, 1, 1, 2}},
    {"static_const_array_sizes", "float s = 0; for (int i = 0; i < M; i++) s += w[i]; return float4(s, N, M, taps[N - 1].y);",
     {15, 3, 5, 6}, 0,
     "static const int N = 3; static const int M = N * 2 - 1; static const float w[M] = {1, 2, 3, 4, 5};"
     " float2 taps[N] = {1, 2, 3, 4, 5, 6};"},
    {"unsized_arrays_with_initializers", "return float4(k[1].x, k[0].w, f[2], g[1].y);", {5, 4, 3, 4}, 0,
     "static const float4 k[] = {float4(1, 2, 3, 4), float4(5, 6, 7, 8)}; static const float f[] = {1, 2, 3};"
     " static const float2 g[] = {{1, 2}, {3, 4}};"},
    {"loop_bound_through_an_inlined_argument", "return Fill(t, 3);", {1, 2, 3, 0}, 0,
     "float4 Fill(float4 v, int n) { float a[4] = {0, 0, 0, 0}; for (int i = 0; i < n; i++) a[i] = v.x * (i + 1);"
     " return float4(a[0], a[1], a[2], a[3]); }"},
    {"ps3_dynamic_index_of_a_uniform_array", "int i = t.x; return colours[i] + colours[(int)t.w + 1];", {11, 22, 33, 44}, 0,
     "float4 colours[3];", {{"colours", {1, 2, 3, 4, 10, 20, 30, 40, 100, 200, 300, 400}}}},
    {"ps3_loop_counter_indexes_a_uniform_array", "float4 s = 0; for (int i = 1; i < count; i++) s += colours[i]; return s;",
     {110, 220, 330, 440}, 0, "float4 colours[4]; int count = 3;",
     {{"colours", {1, 2, 3, 4, 10, 20, 30, 40, 100, 200, 300, 400, 1000, 2000, 3000, 4000}}}},
    {"preprocessor_macros", "return float4(SQUARE(t.y), N, STR_LEN, 0);", {4, 3, 0, 0}, 0,
     "#define SQUARE(x) ((x) * (x))\n#define N (1 + 2)\n#if defined(SQUARE) && N == 3\n#define STR_LEN 0\n#else\n#error no\n#endif"},
};

// Holds no state; it only hands a Case to each test. TEST_P and INSTANTIATE_TEST_SUITE_P are tied
// together by this name.
class Interpreter : public ::testing::TestWithParam<Case> {};

TEST_P(Interpreter, GivesTheExactResult)
{
    const Case& c = GetParam();
    // The profile is ps_3_0 because some rows need it: loops whose count depends on an input, such
    // as dynamic_while_with_break, are beyond ps_2_0.
    effecttest::ShaderRun r = RunShader(Source(c), "main", "ps_3_0", c.uniforms);
    // A compile error ends the test before any lane is read, and the whole assembled program is
    // printed because the row holds only parts of it.
    ASSERT_EQ(r.error, "") << Source(c);
    // Only lane 0 is compared: expected is worked out for its t, and the other pixels read
    // different coordinates.
    for (int i = 0; i < 4; ++i) {
        // EXPECT_EQ on floats takes -0 and 0 as equal and rejects NaN. The else pairs with this
        // if, although there are no braces, because gtest's macros are built to be complete
        // statements.
        if (c.tolerance == 0) EXPECT_EQ(r.lanes[0][i], c.expected[i]) << "component " << i << "\n" << Source(c);
        else EXPECT_NEAR(r.lanes[0][i], c.expected[i], c.tolerance) << "component " << i << "\n" << Source(c);
    }
}

// The lambda makes the row's name part of the test name, as in
// Programs/Interpreter.GivesTheExactResult/swizzles, so one program can be picked with
// --gtest_filter.
INSTANTIATE_TEST_SUITE_P(Programs, Interpreter, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

// Derivatives differ between neighbours of a quad: t.x grows by 1 to the right.
TEST(InterpreterQuads, DerivativesAndPerPixelBranches)
{
    // ddx(v) needs the v of two neighbours at the same point of the program: 1 at x = 0 and 4 at x
    // = 1. Rows 0 and 1 have t.y 2 and 3 and skip the branch, while rows 2 and 3 have 4 and 5 and
    // take it, so one decision for the whole block would be wrong for half of the pixels.
    auto r = RunShader("float4 main(float4 t : TEXCOORD0) : COLOR { float v = t.x * t.x;"
                       " if (t.y > 3) v = -v; return float4(ddx(t.x), ddy(t.y), ddx(v), v); }",
                       "main", "ps_3_0");
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.lanes[0][0], 1);
    EXPECT_EQ(r.lanes[0][1], 1);
    EXPECT_EQ(r.lanes[0][2], 3);  // 2*2 - 1*1
    EXPECT_EQ(r.lanes[0][3], 1);
    // Lanes are stored row by row, four to a row, so pixel (x, y) is lane y * 4 + x.
    EXPECT_EQ(r.lanes[2 * 4 + 1][3], -4);  // pixel (1, 2): t = (2, 4)
}

// The whole mask is compared, so a kill that spreads shows up. Pixels (0, 2) and (0, 3) share a
// quad, yet only the second may die.
TEST(InterpreterQuads, ClipAndDiscardKillOnlyTheirPixels)
{
    // clip kills where its argument is below zero, here where t.x is 3 or 4. Both thresholds lie
    // between whole numbers, so no pixel depends on how equality is treated.
    auto r = RunShader("float4 main(float4 t : TEXCOORD0) : COLOR { clip(2.5 - t.x); if (t.y > 4.5) discard;"
                       " return 1; }",
                       "main", "ps_3_0");
    ASSERT_EQ(r.error, "");
    std::uint32_t expected = 0;
    // Rebuilds t from the pixel position, t.x = x + 1 and t.y = y + 2, and sets the bit with the
    // lane's number. Columns 2 and 3 die in every row and row 3 dies entirely, which makes the
    // mask 0xFCCC.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            if (x + 1 > 2.5f || y + 2 > 4.5f) expected |= 1u << (y * 4 + x);
    EXPECT_EQ(r.killed, expected);
}

// Sampling through a sampler declared with states: point filtering picks texels, clamp
// addressing holds the edge, wrap repeats.
TEST(InterpreterTextures, SamplersUseTheirDeclaredStates)
{
    // Each texel is packed as alpha, red, green, blue from the high byte down, and the image is
    // listed row by row: black, red, then green, blue.
    const std::vector<std::uint32_t> texels = {0xFF000000, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
    const char* source =
        "texture tex;\n"
        "sampler clamped = sampler_state { Texture = <tex>; MinFilter = Point; MagFilter = Point; AddressU = Clamp; AddressV = Clamp; };\n"
        "sampler2D wrapped = sampler_state { Texture = (tex); MinFilter = POINT; MagFilter = POINT; AddressU = Wrap; AddressV = Wrap; };\n"
        "float4 main(float4 t : TEXCOORD0) : COLOR {\n"
        "  float4 a = tex2D(clamped, float2(0.75, 0.25));\n"   // texel (1, 0): red
        "  float4 b = tex2D(clamped, float2(1.75, 0.75));\n"   // clamped to (1, 1): blue
        "  float4 c = tex2D(wrapped, float2(1.25, 1.75));\n"   // wraps to (0, 1): green
        "  float4 d = tex2Dlod(wrapped, float4(0.25, 0.25, 0, 0));\n"  // (0, 0): black
        "  float4 e = tex2Dproj(clamped, float4(1.5, 0.5, 0, 2));\n"  // (0.75, 0.25): red
        "  float4 f = tex2Dbias(clamped, float4(0.75, 0.75, 0, 0));\n"  // (1, 1): blue
        "  return float4(a.r * e.r, b.b * f.b, c.g, d.a + d.r);\n"
        "}\n";
    auto r = RunShader(source, "main", "ps_3_0", {}, texels);
    ASSERT_EQ(r.error, "");
    // The products are 1 only if both of their fetches hit the right colour. c.g would be 0 if the
    // coordinates were clamped instead of wrapped, since that ends on blue, and d.a + d.r would be
    // 2 if d hit the red texel.
    EXPECT_EQ(r.lanes[0], (std::array<float, 4>{1, 1, 1, 1}));
}

// The object type names of the later compilers, as Direct3D 9 effect files use them.
TEST(InterpreterTextures, LaterTextureAndSamplerNamesAreAliases)
{
    const std::vector<std::uint32_t> texels = {0xFF000000, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
    // volume and env are not sampled; their type names only have to be accepted. The sampler sets
    // no filter, but (0.75, 0.25) is the centre of texel (1, 0), where point and linear filtering
    // both give red.
    auto r = RunShader("Texture2D tex; SamplerState s = sampler_state { Texture = <tex>; };\n"
                       "Texture3D volume; TextureCube env;\n"
                       "float4 main(float4 t : TEXCOORD0) : COLOR { return tex2D(s, float2(0.75, 0.25) * t.x); }",
                       "main", "ps_2_0", {}, texels);
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.lanes[0], (std::array<float, 4>{1, 0, 0, 1}));
}

// The component of greatest magnitude and its sign choose the face, so (0.2, 0.1, -5) goes to -z.
// With one texel per face, nothing but that choice can change the colour.
TEST(InterpreterTextures, CubeSamplingPicksTheFaceOfTheMajorAxis)
{
    // Direct3D's face order: +x, -x, +y, -y, +z, -z. The final true in the call below makes these
    // six texels cube faces instead of a flat image.
    const std::vector<std::uint32_t> faces = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF};
    auto r = RunShader("texture env; samplerCUBE s = sampler_state { Texture = <env>; };\n"
                       "float4 main(float4 t : TEXCOORD0) : COLOR {\n"
                       "  return float4(texCUBE(s, float3(2, 0.5, 0.1) * t.x).r, texCUBE(s, float3(0, -3, 1)).b,\n"
                       "                texCUBE(s, float3(0.2, 0.1, -5)).r, texCUBE(s, float3(-1, 0, 0)).g); }",
                       "main", "ps_2_0", {}, faces, true);
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.lanes[0], (std::array<float, 4>{1, 0, 1, 1}));  // +x red, -y yellow (no blue), -z magenta, -x green
}

// The POSITION input of the first vertex gets the same four values as TEXCOORD0 at pixel (0, 0),
// and lanes holds the POSITION output, not uv.
TEST(InterpreterVertex, VertexShaderWritesPosition)
{
    // M is given row by row, and its last row is multiplied by p.w = -1: x = 1 * 2 - 1 = 1, y = 2
    // * 3 - 1 = 5, z = 0.5 * 4 - 1 = 1. With the operands of mul swapped the result would be (2,
    // 6, 2, 2.5), so the test also fixes the row-vector convention.
    auto r = RunShader("float4x4 M; struct O { float4 p : POSITION; float2 uv : TEXCOORD0; };\n"
                       "O main(float4 p : POSITION) { O o; o.p = mul(p, M); o.uv = p.xy; return o; }",
                       "main", "vs_2_0", {{"M", {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 1, 1, 1, 1}}});
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.lanes[0], (std::array<float, 4>{1, 5, 1, -1}));  // (1, 2, 0.5, -1) scaled, minus the translation row
}

}  // namespace

namespace {

// Arrays of parameters indexed at run time in a vertex shader (through a0).
TEST(InterpreterVertex, DynamicIndexOfParameterArrays)
{
    // The index is known only at run time. An element of k fills one register and an element of m
    // four, so the same i must be scaled differently for each array. Multiplying (1, 0, 0, 0) by
    // m[i] picks out its row 0, and m[0] is all zeros, so reading the wrong matrix loses the tens.
    auto r = RunShader("float4 k[3]; float4x4 m[2];\n"
                       "float4 main(float4 p : POSITION) : POSITION { int i = p.x; return k[i] + mul(float4(1, 0, 0, 0), m[i]); }",
                       "main", "vs_2_0",
                       {{"k", {1, 1, 1, 1, 2, 3, 4, 5, 9, 9, 9, 9}},
                        {"m", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10, 20, 30, 40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}});
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.lanes[0], (std::array<float, 4>{12, 23, 34, 45}));  // p.x = 1: k[1] + row 0 of m[1]
}

}  // namespace
