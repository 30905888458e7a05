// The interpreter against a table of programs with exact expected outputs.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "raster/program.h"

using namespace raster;

namespace {

using Vec = std::array<float, 4>;

// Runs `body` as a vertex program over 16 lanes. Inputs: v0 = (1, -2, 0.5, 4),
// v1 = (3, 0.25, -1, 2), v2 = (lane, 0, 0, 0). Constants c0 = (0.5, 1.5, -2, 0),
// c1 = (1, 2, 3, 4); c10.. c15 are ten times their index plus the component.
struct VertexRun {
    // Indexed by lane first and component second, so o0[3][1] is o0.y in lane 3. It starts at zero
    // and stays zero when the program fails to parse or compile.
    std::array<Vec, kLanes> o0{};
    // Filled by the parser or the compiler when RunVertex gives up early. The table tests compare
    // it with an empty string before they read o0, because zeros alone could be a valid result.
    std::string error;
};

// Parses, compiles and runs one body on a new Machine, so no register value carries over from one
// body to the next. A failed step returns at once with o0 all zero. `bools` supplies b0, b1 and so
// on; when it is empty, boolCount is 0 and a bool register the program does not define reads
// false, as the b0 case of the arithmetic table expects.
VertexRun RunVertex(const std::string& body, const std::vector<std::int32_t>& bools = {})
{
    VertexRun r;
    shader::Program p;
    // The header already declares v0 to v2 and o0, so a body starts with its own def, defi or defb
    // lines, or directly with instructions.
    std::string text = "vs_3_0\ndcl_texcoord v0\ndcl_texcoord1 v1\ndcl_texcoord2 v2\ndcl_texcoord o0\n" + body;
    if (!shader::Parse(text, &p, &r.error))
        return r;
    auto compiled = CompileProgram(p, &r.error);
    if (!compiled)
        return r;
    // 256 registers of four floats. Those not set below stay zero; a def in the body wins over the
    // value here, as the c5 cases show.
    std::vector<float> c(256 * 4, 0.0f);
    const float c0[4] = {0.5f, 1.5f, -2.0f, 0.0f}, c1[4] = {1, 2, 3, 4};
    std::copy(c0, c0 + 4, c.begin());
    std::copy(c1, c1 + 4, c.begin() + 4);
    // Register 12, component 3 lands in c[51] as 123. Since each component has its own value, a
    // wrong register or component in a relative address or a matrix row shows up in the result.
    for (int reg = 10; reg < 16; ++reg)
        for (int k = 0; k < 4; ++k)
            c[reg * 4 + k] = static_cast<float>(reg * 10 + k);
    Constants constants;
    // Only pointers are stored here; c and the caller's bools both stay alive until after the Run
    // call below.
    constants.floats = c.data();
    constants.floatCount = 256;
    constants.bools = bools.data();
    constants.boolCount = static_cast<std::uint32_t>(bools.size());
    Machine m;
    m.Bind(*compiled, constants, nullptr, 0);
    const Vec v0 = {1, -2, 0.5f, 4}, v1 = {3, 0.25f, -1, 2};
    // The machine keeps one value per lane for each register and component, so v0 and v1 are
    // repeated across the lanes and only v2.x differs between them.
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < kLanes; ++i) {
            m.Input(0, k)[i] = v0[k];
            m.Input(1, k)[i] = v1[k];
            m.Input(2, k)[i] = k == 0 ? static_cast<float>(i) : 0.0f;
        }
    m.Run(false);
    // Swaps the machine's component-then-lane order into the lane-then-component order of
    // VertexRun.
    for (int i = 0; i < kLanes; ++i)
        for (int k = 0; k < 4; ++k)
            r.o0[i][k] = m.Output(0, k)[i];
    return r;
}

// The bodies here do not read v2, so the lanes must all agree; the per-lane cases have their own
// test below.
TEST(Interpreter, ArithmeticTable)
{
    // Worked values: dp3 of v0 and v1 is 3 - 0.5 - 0.5 = 2, and dp4 adds 4 * 2 to give 10. rsq and
    // log work on the magnitude, so rsq of -0.25 is 2 and log of -4 is 2. frc subtracts the floor,
    // so -0.25 gives 0.75. cnd takes its first choice only above 0.5: c0.x is exactly 0.5 and
    // picks v1.x, which is 3.
    struct Case {
        // Some bodies read and write the same register. Sources are read in full before the
        // destination changes, so r0.xy = r0.yx is a true swap, and m3x2 uses the old r0.x for its
        // second row.
        const char* body;
        // Loop results follow from the integer constant: i0 = (3, 1, 2) means three passes with aL
        // at 1, 3 and 5, which sums c11, c13 and c15 to 390 in x. A count of 300 is cut to 255.
        Vec expect;
    } cases[] = {
        {"mov o0, v0.wzyx\n", {4, 0.5f, -2, 1}},
        {"add o0, v0, -v1\n", {-2, -2.25f, 1.5f, 2}},
        {"sub o0, v0_abs, v1\n", {-2, 1.75f, 1.5f, 2}},
        {"mul o0.xy, v0, v1\n", {3, -0.5f, 0, 0}},  // unwritten outputs read 0
        {"mad o0, v0, v1, c0\n", {3.5f, 1, -2.5f, 8}},
        {"dp3 o0, v0, v1\n", {2, 2, 2, 2}},
        {"dp4 o0.zw, v0, v1\n", {0, 0, 10, 10}},
        {"dp2add o0, v0, v1, c0.y\n", {4, 4, 4, 4}},
        {"rcp o0, v1.y\n", {4, 4, 4, 4}},
        {"rsq o0, -v1.y\n", {2, 2, 2, 2}},
        {"exp o0, v1.w\n", {4, 4, 4, 4}},
        {"log o0, -v0.w\n", {2, 2, 2, 2}},
        {"pow o0, v1.w, v1.x\n", {8, 8, 8, 8}},
        {"min o0, v0, v1\n", {1, -2, -1, 2}},
        {"max o0, v0, v1\n", {3, 0.25f, 0.5f, 4}},
        {"slt o0, v0, v1\n", {1, 1, 0, 0}},
        {"sge o0, v0, v1.xyzz\n", {0, 0, 1, 1}},
        {"sgn o0, v0.xyzx, r1, r2\n", {1, -1, 1, 1}},
        {"mul r0, c0.w, v0\nsgn o0, r0\n", {0, 0, 0, 0}},
        {"frc o0, -v1.y\n", {0.75f, 0.75f, 0.75f, 0.75f}},
        {"abs o0, v0\n", {1, 2, 0.5f, 4}},
        {"def c5, 3, 0, 4, 7\nnrm o0.xyz, c5\n", {0.6f, 0, 0.8f, 0}},
        {"lrp o0, c0.x, v0, v1\n", {2, -0.875f, -0.25f, 3}},
        {"cmp o0, v0, c0.x, c0.y\n", {0.5f, 1.5f, 0.5f, 0.5f}},
        {"cnd o0, c0, v0, v1\n", {3, -2, -1, 2}},
        {"crs o0.xyz, v0, v1\n", {1.875f, 2.5f, 6.25f, 0}},
        {"dst o0, v0, v1\n", {1, -0.5f, 0.5f, 2}},
        {"sincos o0.xy, c0.w\n", {1, 0, 0, 0}},
        {"mov_sat o0, v0\n", {1, 0, 0.5f, 1}},
        {"mov r0, v0\nmov r0.xy, r0.yx\nmov o0, r0\n", {-2, 1, 0.5f, 4}},
        {"m4x4 o0, v0, c10\n", {100 * 1 - 2 * 101 + 0.5f * 102 + 4 * 103, 110 - 2 * 111 + 0.5f * 112 + 4 * 113,
                                120 - 2 * 121 + 0.5f * 122 + 4 * 123, 130 - 2 * 131 + 0.5f * 132 + 4 * 133}},
        {"mov r0, c1\nm3x2 r0.xy, r0, c10\nmov o0, r0\n", {100 + 2 * 101 + 3 * 102, 110 + 2 * 111 + 3 * 112, 3, 4}},
        {"mova a0.x, c0.y\nmov o0, c10[a0.x]\n", {120, 121, 122, 123}},  // 1.5 rounds to 2
        {"mova a0.yw, -c0.xxxy\nmov o0, c12[a0.w]\n", {110, 111, 112, 113}},  // -1.5 rounds to -1
        {"mova a0.x, c1.w\nmov o0, c250[a0.x]\n", {0, 0, 0, 0}},  // out of range reads 0
        {"defi i0, 3, 1, 2, 0\nmov r0, c0.w\nloop aL, i0\n  add r0, r0, c10[aL]\nendloop\nmov o0, r0\n",
         {110 + 130 + 150, 111 + 131 + 151, 112 + 132 + 152, 113 + 133 + 153}},
        {"defi i0, 300, 0, 0, 0\nmov r0, c0.w\nrep i0\n  add r0, r0, c1.x\nendrep\nmov o0, r0\n", {255, 255, 255, 255}},
        {"defi i0, 0, 0, 0, 0\nmov r0, c1\nrep i0\n  mov r0, c0\nendrep\nmov o0, r0\n", {1, 2, 3, 4}},
        // 255^3 iterations asked, the run's budget of loop iterations given, then no more.
        {"defi i0, 255, 0, 0, 0\nmov r0, c0.w\nrep i0\n  rep i0\n    rep i0\n      add r0, r0, c1.x\n    endrep\n"
         "  endrep\nendrep\nmov o0, r0\n",
         {65536, 65536, 65536, 65536}},
        {"defb b1, true\nmov o0, c0\nif b1\n  mov o0, c1\nelse\n  mov o0, v0\nendif\n", {1, 2, 3, 4}},
        {"mov o0, c0\nif b0\n  mov o0, c1\nendif\n", {0.5f, 1.5f, -2, 0}},
        {"mov r0, c0.w\nsetp_gt p0, v0, v1\n(p0) mov r0, c1\n(!p0.x) add r0.x, r0, c0.y\nmov o0, r0\n", {1.5f, 0, 3, 4}},
        {"mov r0, c0\ncall l3\nmov o0, r0\nret\nlabel l3\nadd r0, r0, c1\nret\n", {1.5f, 3.5f, 1, 4}},
        {"defi i0, 4, 0, 1, 0\nmov r0, c0.w\nrep i0\n  add r0, r0, c1.x\n  break\nendrep\nmov o0, r0\n", {1, 1, 1, 1}},
        {"exp r0, c0.w\nexpp r1, c1.y\nlogp r2, c1.w\nadd o0, r0, r1\nadd o0.y, r0, r2\n", {5, 3, 5, 5}},
    };
    for (const Case& c : cases) {
        VertexRun r = RunVertex(c.body);
        // ASSERT leaves the whole test at the first body that fails to build, so the cases after
        // it are not run.
        ASSERT_EQ(r.error, "") << c.body;
        for (int k = 0; k < 4; ++k) {
            // The tolerance is for results such as the 0.6 and 0.8 of nrm, which a float cannot
            // hold exactly.
            EXPECT_NEAR(r.o0[0][k], c.expect[k], 1e-5f) << c.body << " component " << k;
            // Compared without tolerance: the first and last lanes had identical inputs and must
            // give identical bits of work.
            EXPECT_EQ(r.o0[0][k], r.o0[kLanes - 1][k]) << c.body << " lanes differ";
        }
    }
}

TEST(Interpreter, LitFollowsTheLightingRule)
{
    // x = N.L, y = N.H, w = power.
    struct Case {
        const char* body;
        Vec expect;
    } cases[] = {
        {"def c5, 0.5, 0.25, 0, 2\nlit o0, c5\n", {1, 0.5f, 0.0625f, 1}},
        {"def c5, -0.5, 0.25, 0, 2\nlit o0, c5\n", {1, 0, 0, 1}},
        {"def c5, 0.5, -0.25, 0, 2\nlit o0, c5\n", {1, 0.5f, 0, 1}},
    };
    for (const Case& c : cases) {
        VertexRun r = RunVertex(c.body);
        ASSERT_EQ(r.error, "");
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(r.o0[0][k], c.expect[k], 1e-6f) << c.body;
    }
}

// One run takes both sides of a branch, with the lane number deciding which. The thresholds come
// from the constants: c1.w is 4, c1.z is 3, and c0.y is 1.5, which splits lanes 0 and 1 from the
// rest.
TEST(Interpreter, PerLaneControlFlow)
{
    // v2.x is the lane number.
    struct Case {
        const char* body;
        // Gives the expected o0.x for a lane. Where the break follows the add, lane 0 still counts
        // to 1, hence clamp(lane, 1, 10); where it is tested before the add, lane 0 stays at 0,
        // hence min(lane, 10).
        float (*expect)(int lane);
    } cases[] = {
        {"if_lt v2.x, c1.w\n  mov o0, c1.x\nelse\n  mov o0, c1.y\nendif\n",
         [](int lane) { return lane < 4 ? 1.0f : 2.0f; }},
        {"defi i0, 10, 0, 0, 0\nmov r0, c0.w\nrep i0\n  add r0, r0, c1.x\n  break_ge r0.x, v2.x\nendrep\nmov o0, r0\n",
         [](int lane) { return static_cast<float>(std::clamp(lane, 1, 10)); }},
        {"defi i0, 10, 0, 0, 0\nmov r0, c0.w\nrep i0\n  if_ge r0.x, v2.x\n    break\n  endif\n  add r0, r0, c1.x\nendrep\n"
         "mov o0, r0\n",
         [](int lane) { return static_cast<float>(std::min(lane, 10)); }},
        {"setp_lt p0.x, v2.x, c0.y\nmov o0, c1.y\nif p0.x\n  mov o0, c1.x\nendif\n",
         [](int lane) { return lane < 2 ? 1.0f : 2.0f; }},
        {"setp_lt p0.x, v2.x, c0.y\nmov o0, c1.y\nif !p0.x\n  mov o0, c1.x\nendif\n",
         [](int lane) { return lane < 2 ? 2.0f : 1.0f; }},
        {"defi i0, 10, 0, 0, 0\nmov r0, c0.w\nrep i0\n  setp_ge p0.x, r0.x, v2.x\n  breakp p0.x\n  add r0, r0, c1.x\nendrep\n"
         "mov o0, r0\n",
         [](int lane) { return static_cast<float>(std::min(lane, 10)); }},
        {"setp_ge p0.x, v2.x, c1.z\nmov o0, c0.w\ncallnz l1, p0.x\nret\nlabel l1\nmov o0, c1.x\nret\n",
         [](int lane) { return lane >= 3 ? 1.0f : 0.0f; }},
        // A write both predicated and under a per-lane if lands where both allow it.
        {"setp_lt p0.x, v2.x, c1.z\nmov r0, c0.w\nif_lt v2.x, c1.w\n  (!p0.x) mov r0, c1.y\nendif\nmov o0, r0\n",
         [](int lane) { return lane == 3 ? 2.0f : 0.0f; }},
        // So does a relatively addressed output.
        {"defi i0, 1, 0, 0, 0\nmov o0, c0.w\nloop aL, i0\n  if_lt v2.x, c1.z\n    mov o0[aL], c1.y\n  endif\nendloop\n",
         [](int lane) { return lane < 3 ? 2.0f : 0.0f; }},
        // Nested: the outer if's else sees lanes the inner loop broke out of as active again.
        {"defi i0, 3, 0, 0, 0\nmov r0, c0.w\nif_lt v2.x, c1.w\n  rep i0\n    add r0, r0, c1.x\n    break_ge r0.x, v2.x\n"
         "  endrep\nelse\n  mov r0, -c1.x\nendif\nmov o0, r0\n",
         [](int lane) { return lane < 4 ? static_cast<float>(std::clamp(lane, 1, 3)) : -1.0f; }},
    };
    for (const Case& c : cases) {
        VertexRun r = RunVertex(c.body);
        ASSERT_EQ(r.error, "") << c.body;
        // Exact comparison works because the results are small whole numbers, which floats hold
        // exactly.
        for (int lane = 0; lane < kLanes; ++lane)
            EXPECT_EQ(r.o0[lane][0], c.expect(lane)) << c.body << " lane " << lane;
    }
}

TEST(Interpreter, BoolConstantsComeFromTheDraw)
{
    // b2 is the third entry of the list. o0.x becomes c1.x = 1 when it is set and otherwise keeps
    // c0.w = 0.
    const char* body = "mov o0, c0.w\nif b2\n  mov o0, c1\nendif\n";
    EXPECT_EQ(RunVertex(body, {0, 0, 1}).o0[0][0], 1.0f);
    EXPECT_EQ(RunVertex(body, {0, 0, 0}).o0[0][0], 0.0f);
}

// Runs a 4x4 block of pixels, one per lane, and checks derivatives, face, position and kill in a
// single program. The texkill comes after the output writes, so the outputs of killed lanes are
// checked as well.
TEST(Interpreter, PixelDerivativesKillAndFace)
{
    shader::Program p;
    std::string error;
    ASSERT_TRUE(shader::Parse("ps_3_0\ndcl_texcoord v0\n"
                              "dsx r0, v0\ndsy r1, v0\nmov oC0.x, r0.x\nmov oC0.y, r1.y\n"
                              "mul oC0.z, vFace, vPos.y\nmov oC0.w, vPos.x\n"
                              "add r2, vPos.x, -c0.x\ntexkill r2\n",
                              &p, &error))
        << error;
    auto compiled = CompileProgram(p, &error);
    ASSERT_TRUE(compiled) << error;
    // The program kills where x - 2 is negative: columns 0 and 1 go, while column 2 gives exactly
    // 0 and survives.
    const float c0[4] = {2, 0, 0, 0};
    Constants constants;
    constants.floats = c0;
    constants.floatCount = 1;
    Machine m;
    m.Bind(*compiled, constants, nullptr, 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            // Inputs are written and results read through LaneOf, so the test does not depend on
            // how pixels are ordered within the lanes.
            int lane = LaneOf(x, y);
            // A non-linear input: differences are per quad and per row/column of the quad.
            m.Input(0, 0)[lane] = static_cast<float>(x * x);
            // Rises by 3 per row, so dsy is 3 in each quad.
            m.Input(0, 1)[lane] = static_cast<float>(3 * y);
            m.Position(0)[lane] = static_cast<float>(x);
            m.Position(1)[lane] = static_cast<float>(y);
            m.Face()[lane] = -1.0f;
        }
    m.Run(true);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            int lane = LaneOf(x, y);
            // The left column of the pixel's quad. With x squared as input, columns 0 and 1 both
            // expect 1 - 0 = 1, and columns 2 and 3 both expect 9 - 4 = 5. The step of 3 between
            // columns 1 and 2 crosses quads and must not appear.
            int x0 = x & ~1;
            EXPECT_EQ(m.Output(0, 0)[lane], static_cast<float>((x0 + 1) * (x0 + 1) - x0 * x0)) << x << "," << y;
            EXPECT_EQ(m.Output(0, 1)[lane], 3.0f);
            EXPECT_EQ(m.Output(0, 2)[lane], -static_cast<float>(y));
            EXPECT_EQ(m.Output(0, 3)[lane], static_cast<float>(x));
            EXPECT_EQ(m.killed()[lane] != 0, x < 2) << x << "," << y;
        }
}

// Builds the program by hand instead of parsing text, so the error must come from CompileProgram's
// own checks. The full message is compared, including the instruction index, the opcode and the
// source index.
TEST(Interpreter, RejectsInvalidPrograms)
{
    shader::Program p;
    p.stage = shader::Stage::Pixel;
    p.code.push_back({});
    p.code.back().op = shader::Op::Mov;
    p.code.back().dst = shader::Output(0);
    p.code.back().src[0] = shader::Input(3);
    std::string error;
    EXPECT_EQ(CompileProgram(p, &error), nullptr);
    EXPECT_EQ(error, "instruction 0 (mov): source 0: input v3 is not declared");
}

}  // namespace
