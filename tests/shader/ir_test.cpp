/*
 * Checks the shader text form and the Program it stands for. Text goes through Parse, Validate and
 * Dump, and the round-trip programs must dump to exactly the text they came from. Faults are split
 * by layer: Parse reports syntax with a line number, while Validate reports broken rules with an
 * instruction index. The last test builds a program through Builder and holds its dump to the same
 * text form.
 */
#include <gtest/gtest.h>

#include "shader/ir.h"

using namespace shader;

namespace {

// A failed parse is recorded here, but the caller still gets the program, since ASSERT cannot be
// used in a function that returns a value.
Program MustParse(const std::string& text)
{
    Program p;
    std::string error;
    EXPECT_TRUE(Parse(text, &p, &error)) << error;
    return p;
}

TEST(ShaderIr, SwizzlesAndMasksParse)
{
    std::uint8_t s = 0;
    ASSERT_TRUE(ParseSwizzle("x", &s));
    EXPECT_EQ(s, kSwizzleXXXX);
    ASSERT_TRUE(ParseSwizzle("xyz", &s));
    // A short swizzle repeats its last letter: xyz becomes x, y, z, z.
    EXPECT_EQ(s, MakeSwizzle(0, 1, 2, 2));
    ASSERT_TRUE(ParseSwizzle("abgr", &s));
    // The colour letters r, g, b, a stand for x, y, z, w, so abgr is components 3, 2, 1, 0.
    EXPECT_EQ(s, MakeSwizzle(3, 2, 1, 0));
    EXPECT_FALSE(ParseSwizzle("xyzwx", &s));
    EXPECT_FALSE(ParseSwizzle("q", &s));
    std::uint8_t m = 0;
    ASSERT_TRUE(ParseWriteMask("xw", &m));
    EXPECT_EQ(m, kMaskX | kMaskW);
    EXPECT_FALSE(ParseWriteMask("yx", &m)) << "masks are in order";
    EXPECT_FALSE(ParseWriteMask("xx", &m));
    // Builder swizzles compose: r.yx then .x reads r.y.
    EXPECT_EQ(Temp(0).Swz("yx").Swz("x").swizzle, kSwizzleYYYY);
}

TEST(ShaderIr, DumpAndParseRoundTrip)
{
    // The text must already be in the form Dump writes, down to the two-space indent inside
    // blocks, because the whole string is compared.
    const char* text =
        "vs_3_0\n"
        "dcl_position v0\n"
        "dcl_texcoord1 v1.xy\n"
        "dcl_position o0\n"
        "dcl_texcoord o1.xy\n"
        "dcl_2d s0\n"
        "def c200, 1, 0.5, -2.25, 1e+10\n"
        "defi i0, 4, 0, 1, 0\n"
        "defb b3, true\n"
        "m4x4 o0, v0, c0\n"
        "mova a0.x, v1.x\n"
        "mov r0, c4[a0.x].wzyx\n"
        "loop aL, i0\n"
        "  add r1, -r0_abs.x, c8[aL]\n"
        "  break_ge r1.x, c200.y\n"
        "endloop\n"
        "setp_lt p0.xy, r1, c200\n"
        "(!p0.y) mov_sat o1.xy, r1.yx\n"
        "if b3\n"
        "  texldl r2, v1, s0\n"
        "else\n"
        "  call l1\n"
        "endif\n"
        "ret\n"
        "label l1\n"
        "ret\n";
    Program p = MustParse(text);
    EXPECT_EQ(Validate(p), "");
    EXPECT_EQ(Dump(p), text);
    // Declarations and constants are kept out of code, so index 0 is m4x4, 2 is the mov that reads
    // c4[a0.x] and 8 is the predicated mov_sat.
    EXPECT_EQ(p.code[2].src[0].relFile, RegisterFile::Address);
    EXPECT_TRUE(p.code[8].predicated);
    EXPECT_TRUE(p.code[8].predicateNegate);
    EXPECT_EQ(p.code[8].predicateSwizzle, kSwizzleYYYY);

    // Pixel programs print their outputs as oC0 and oDepth, where vertex programs print o0.
    const char* pixel =
        "ps_2_0\n"
        "dcl_color v0\n"
        "dcl_texcoord v1\n"
        "dcl_cube s1\n"
        "texldp r0, v1, s1\n"
        "dsx r1, v1\n"
        "if_ne vFace, c0.x\n"
        "  texkill -r0\n"
        "endif\n"
        "mad oC0, r0, v0, vPos.xyxy\n"
        "mov oDepth.x, r1.z\n";
    Program q = MustParse(pixel);
    EXPECT_EQ(Validate(q), "");
    EXPECT_EQ(Dump(q), pixel);
}

TEST(ShaderIr, ValidationNamesTheFault)
{
    // Instruction indices start at 0 and skip declarations and constants. An m4x4 reads four
    // consecutive registers, so c253 reaches c256, one past the last of 256.
    struct Case {
        const char* text;
        // Empty when the program is valid.
        const char* message;
    } cases[] = {
        {"vs_3_0\nmov r0, v0\n", "instruction 0 (mov): source 0: input v0 is not declared"},
        {"vs_3_0\nmov r32, c0\n", "instruction 0 (mov): destination: r32 is out of range (32 registers)"},
        {"ps_3_0\nmov r0, c224\n", "instruction 0 (mov): source 0: c224 is out of range (224 registers)"},
        {"vs_3_0\nmov o0, c0\n", "instruction 0 (mov): destination: output o0 is not declared"},
        {"ps_3_0\ndcl_texcoord v0\ntexld r0, v0, s0\n", "instruction 0 (texld): source 1: sampler s0 is not declared"},
        {"ps_3_0\nif b0\nmov r0, c0\n", "end of program: unterminated if"},
        {"ps_3_0\nelse\n", "instruction 0 (else): else without if"},
        {"ps_3_0\ndefi i0, 1, 0, 0, 0\nrep i0\nendloop\n", "instruction 1 (endloop): endloop without loop"},
        {"ps_3_0\nbreak\n", "instruction 0 (break): break outside a loop or rep"},
        {"vs_3_0\ncall l2\nret\n", "instruction 0 (call): source 0: label l2 is not defined"},
        {"vs_3_0\nmov r0, v0[aL]\n", ""},  // relative inputs need no declaration of their own
        {"ps_3_0\nmova a0.x, c0\n", "instruction 0 (mova): destination: register file a0 cannot be written here"},
        {"vs_3_0\ndcl_position o0\nm4x4 o0.xyz, c0, c4\n",
         "instruction 0 (m4x4): matrix operations write exactly one component per matrix column"},
        {"vs_3_0\nm4x4 r0, r1, c253\n", "instruction 0 (m4x4): source 1: matrix c256 is out of range (256 registers)"},
        {"vs_3_0\ndsx r0, c0\n", "instruction 0 (dsx): pixel programs only"},
        {"vs_3_0\nmov r0, vPos\n", "instruction 0 (mov): source 0: vPos and vFace exist in pixel programs only"},
        {"ps_3_0\nmov r0, c0[a0.x]\n", "instruction 0 (mov): source 0: a0 does not exist in pixel programs"},
        {"vs_3_0\nret\nmov r0, c0\n",
         "instruction 1 (mov): code after the main program's ret must start with a label"},
    };
    for (const Case& c : cases) {
        // Each faulty program still has to parse, so Parse must leave these checks to Validate.
        Program p = MustParse(c.text);
        EXPECT_EQ(Validate(p), c.message) << c.text;
    }
}

TEST(ShaderIr, ParseErrorsNameTheLine)
{
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"", "line 0: missing version line (vs_3_0, ps_3_0, ...)"},
        {"gs_4_0\n", "line 1: bad version 'gs_4_0'"},
        {"vs_3_0\nfoo r0, r1\n", "line 2: unknown instruction 'foo'"},
        {"vs_3_0\n\nadd r0, r1\n", "line 3: 'add' takes 3 operands"},
        {"vs_3_0\nmov r0.yx, r1\n", "line 2: bad write mask in 'r0.yx'"},
        {"vs_3_0\nmov r0, q1\n", "line 2: bad source 'q1'"},
        {"vs_3_0\ndef c0, 1, 2, 3\n", "line 2: def takes a register and four values"},
        {"vs_3_0\nmov_gt r0, r1\n", "line 2: comparison suffix on 'mov'"},
    };
    for (const Case& c : cases) {
        Program p;
        std::string error;
        EXPECT_FALSE(Parse(c.text, &p, &error)) << c.text;
        EXPECT_EQ(error, c.message) << c.text;
    }
}

TEST(ShaderIr, BuilderEmitsValidPrograms)
{
    // Giving just the stage yields version 3_0, as the dump shows.
    Builder b(Stage::Pixel);
    b.DeclareInput(Input(0), {Usage::TexCoord, 0});
    b.DeclareSampler(0);
    // The first temporary handed out is r0.
    Register t = b.NewTemp();
    b.Emit(Op::TexLd, t, Input(0), Sampler(0));
    // Sat marks the destination, yet it shows up as a suffix on the instruction, mul_sat; the
    // minus becomes a source modifier on c0.
    b.Emit(Op::Mul, Output(0).Sat(), t, -Const(0).Swz("xxxw"));
    Program p = b.Finish();
    EXPECT_EQ(Validate(p), "");
    EXPECT_EQ(Dump(p), "ps_3_0\ndcl_texcoord v0\ndcl_2d s0\ntexld r0, v0, s0\nmul_sat oC0, r0, -c0.xxxw\n");
}

}  // namespace
