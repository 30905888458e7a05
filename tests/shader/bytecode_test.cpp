/*
 * Checks the translation between shader token words and Program in both directions. Hand-written
 * words go through ReadBytecode and are compared as Dump text, while shader text goes through
 * Parse, Validate, WriteBytecode and ReadBytecode and must come back as the same text. The last
 * test feeds in input that must be refused and compares exact error messages, so rewording one in
 * the reader or writer fails here.
 */
#include <gtest/gtest.h>

#include "shader/bytecode.h"

using namespace shader;

namespace {

// EXPECT is used because ASSERT needs a function that returns void. After a failed parse the test
// goes on with whatever Parse left in the program.
Program MustParse(const std::string& text)
{
    Program p;
    std::string error;
    EXPECT_TRUE(Parse(text, &p, &error)) << error;
    return p;
}

// Token streams as the public format lays them out, checked against hand-assembled words.
TEST(ShaderBytecode, ReadsDocumentedTokens)
{
    // These vs_1_1 opcode words hold no operand count, so the reader has to know from the opcode
    // that m4x4 takes three more words and mov two.
    const std::uint32_t vs11[] = {
        0xFFFE0101,
        0x0000001F, 0x80000000, 0x900F0000,  // dcl_position v0
        0x0000001F, 0x8000000A, 0x900F0001,  // dcl_color v1
        0x00000014, 0xC00F0000, 0x90E40000, 0xA0E40000,  // m4x4 oPos, v0, c0
        0x00000001, 0xD00F0000, 0x90E40001,  // mov oD0, v1
        0x0000FFFF,
    };
    Program p;
    std::string error;
    ASSERT_TRUE(ReadBytecode(vs11, std::size(vs11), &p, &error)) << error;
    // The old output names become numbered outputs with declarations added for them: oPos turns
    // into o0 and oD0 into o3.
    EXPECT_EQ(Dump(p),
              "vs_1_1\ndcl_position v0\ndcl_color v1\ndcl_position o0\ndcl_color o3\n"
              "m4x4 o0, v0, c0\nmov o3, v1\n");
    // The limit of 1000 is far above the 15 words present, so the length must come from the end
    // token, which is counted.
    EXPECT_EQ(BytecodeLength(vs11, 1000), std::size(vs11));

    // From version 2 on, bits 24 to 27 of an opcode word count the words that follow: 0x03000042
    // is texld with three. A comment keeps its length in the upper half instead, so 0x0003FFFE
    // skips three words.
    const std::uint32_t ps20[] = {
        0xFFFF0200,
        0x0200001F, 0x80000000, 0xB0030000,  // dcl t0.xy
        0x0200001F, 0x90000000, 0xA00F0800,  // dcl_2d s0
        0x0003FFFE, 0x42415443, 0, 0,        // a comment block, skipped
        0x03000042, 0x800F0000, 0xB0E40000, 0xA0E40800,  // texld r0, t0, s0
        0x02000001, 0x800F0800, 0x80E40000,  // mov oC0, r0
        0x0000FFFF,
    };
    ASSERT_TRUE(ReadBytecode(ps20, std::size(ps20), &p, &error)) << error;
    EXPECT_EQ(Dump(p), "ps_2_0\ndcl_texcoord v2.xy\ndcl_2d s0\ntexld r0, v2, s0\nmov oC0, r0\n");

    // Writing it back gives the same words, less the comment.
    std::vector<std::uint32_t> out;
    ASSERT_TRUE(WriteBytecode(p, &out, &error)) << error;
    std::vector<std::uint32_t> expect(std::begin(ps20), std::end(ps20));
    // The version word is index 0 and the two declarations fill 1 to 6, so the comment and its
    // three words are 7 to 10.
    expect.erase(expect.begin() + 7, expect.begin() + 11);
    EXPECT_EQ(out, expect);
}

TEST(ShaderBytecode, RoundTripsEveryConstruct)
{
    const char* programs[] = {
        "vs_3_0\n"
        "dcl_position v0\ndcl_normal v1\ndcl_texcoord2 v2.xy\n"
        "dcl_position o0\ndcl_texcoord o1.xy\ndcl_color1 o2\n"
        "dcl_2d s1\n"
        "def c200, 1, 0.5, -2.25, 3.40282347e+38\ndefi i3, 4, 1, 2, 0\ndefb b2, true\n"
        "m4x4 o0, v0, c0\nmova a0.xy, v2.yx\nmad r0, c10[a0.y].wzyx, -v1_abs, -c11_abs.x\n"
        "loop aL, i3\n  add r1, r1, c20[aL]\n  break_lt r1.x, c200.y\n  mov o0[aL].x, r1\nendloop\n"
        "rep i3\n  sgn r2, r1\n  breakp !p0.z\nendrep\n"
        "setp_ne p0, r1, r2\n(!p0.y) mov_sat o2, r1\n(p0) nrm r3.xyz, v1\n"
        "texldl r4, v2, s1\nsincos r5.xy, r1.w\n"
        "if b2\n  call l7\nelse\n  callnz l7, !p0.x\nendif\n"
        "if !p0.w\n  lit r6, r1\nendif\n"
        "exp r7, r1.x\nexpp r7, r1.x\nlog r7, r1.x\nlogp r7, r1.x\npow r7, r1.x, r2.y\n"
        "dst r7, r1, r2\ncrs r7.xyz, r1, r2\nfrc r7, r1\nabs r7, -r1\nlrp r7, r1, r2, r3\n"
        "slt r7, r1, r2\nsge r7, r1, r2\nmin r7, r1, r2\nmax r7, r1, r2\nrcp r7, r1.x\nrsq r7, r1.x\n"
        "dp3 r7, r1, r2\ndp4 r7, r1, r2\nm4x3 r8.xyz, r1, c0\nm3x4 r8, r1, c0\nm3x3 r8.xyz, r1, c0\n"
        "m3x2 r8.xy, r1, c0\nmov o1.xy, r8\n"
        "ret\nlabel l7\nmul r9, r1, r2\nret\n",

        "ps_3_0\n"
        "dcl_texcoord v0\ndcl_color1_centroid v1.xyz\ndcl_cube s0\ndcl_volume s1\ndcl_2d s15\n"
        "texld r0, v0, s0\ntexldp r1, v0, s15\ntexldb r1, v0, s15\ntexldl r1, v0, s1\n"
        "dsx r2, v0\ndsy r3, v0\ntexldd r1, v0, s15, r2, r3\n"
        "if_ge vFace, c1.x\n  texkill v0\nendif\n"
        "cmp r4, r1, r2, r3\ncnd r4, r1, r2, r3\ndp2add r4, r1, r2, r3.z\n"
        "mad oC0, r4, v1, vPos.xyxy\nmov oC3, r0\nmov oDepth, r1.z\n",

        "vs_2_0\n"
        "dcl_position v0\ndcl_texcoord v1\n"
        "dcl_position o0\ndcl_fog o1\ndcl_psize o2\ndcl_color o3\ndcl_texcoord7 o12\n"
        "def c95, -1.55009923e-06, -2.17013894e-05, 0.00260416674, 0.00026041668\n"
        "def c96, -0.020833334, -0.125, 1, 0.5\n"
        "mov o0, v0\nmov o1.x, v0.x\nmov o2.x, v0.y\nmova a0.x, v1.x\nmov o3, c0[a0.x]\n"
        "sincos r0.xy, v1.x, c95, c96\nsgn r1, v1, r2, r3\nmov o12, r0\n",
    };
    for (const char* text : programs) {
        Program p = MustParse(text);
        ASSERT_EQ(Validate(p), "") << text;
        std::vector<std::uint32_t> tokens;
        std::string error;
        ASSERT_TRUE(WriteBytecode(p, &tokens, &error)) << error << "\n" << text;
        Program back;
        ASSERT_TRUE(ReadBytecode(tokens.data(), tokens.size(), &back, &error)) << error << "\n" << text;
        // The only change: scratch operands of sgn get unused temporaries.
        std::string expect = Dump(p);
        // The search string has 11 characters, the length given to replace. The first program uses
        // r0 to r9, which makes r10 and r11 the free ones. The vs_2_0 program names its own
        // scratch registers and does not match.
        size_t at = expect.find("sgn r2, r1\n");
        if (at != std::string::npos)
            expect.replace(at, 11, "sgn r2, r1, r10, r11\n");
        EXPECT_EQ(Dump(back), expect);
        // The length includes the end token. The prefixes tried next begin with zero words, so an
        // empty stream must be refused too.
        EXPECT_EQ(BytecodeLength(tokens.data(), tokens.size()), tokens.size());
        // Every truncation fails cleanly.
        for (size_t n = 0; n + 1 < tokens.size(); ++n)
            EXPECT_FALSE(ReadBytecode(tokens.data(), n, &back, &error)) << n;
    }
}

TEST(ShaderBytecode, RefusesWhatItCannotRun)
{
    // Token numbers in the messages are word indices with the version word as 0. In 0x0100FFFE the
    // comment claims 256 words that are not there, and in 0x82E40000 the modifier field holds 2.
    struct Case {
        std::vector<std::uint32_t> tokens;
        // Empty for the one stream that must be accepted.
        const char* message;
    } cases[] = {
        {{0xFFFF0104, 0x0000FFFF}, "ps_1_4 is not supported"},
        {{0x12345678}, "bad version token"},
        {{0xFFFF0200, 0x02000001, 0x800F0800}, "token 1: instruction runs past the end"},
        {{0xFFFF0200, 0x02000001, 0x800F0800, 0x80E40000}, "no end token"},
        {{0xFFFF0200, 0x0100FFFE}, "token 1: comment runs past the end"},
        {{0xFFFF0200, 0x02000001, 0x800F0800, 0x82E40000, 0x0000FFFF},
         "token 1: source modifier 2 is a ps_1_x feature"},
        {{0xFFFF0200, 0x02000001, 0x800F0800, 0x80E40000, 0x0000FFFF}, ""},
        {{0xFFFF0200, 0x02000001, 0x800F0800, 0x90E40000, 0x0000FFFF},
         "instruction 0 (mov): source 0: input v0 is not declared"},
        {{0xFFFE0300, 0x0100007F, 0, 0x0000FFFF}, "token 1: unsupported opcode 127"},
    };
    for (const Case& c : cases) {
        Program p;
        std::string error;
        // ReadBytecode also validates what it has read: the stream with the undeclared v0 is well
        // formed and fails with Validate's wording.
        bool ok = ReadBytecode(c.tokens.data(), c.tokens.size(), &p, &error);
        EXPECT_EQ(ok, c.message[0] == 0) << c.message;
        EXPECT_EQ(error, c.message);
    }
    std::vector<std::uint32_t> out;
    std::string error;
    // Parse lets nrm through in a vs_1_1 program; the version limit is applied when the words are
    // written.
    EXPECT_FALSE(WriteBytecode(MustParse("vs_1_1\ndcl_position v0\ndcl_position o0\nnrm o0, v0\n"), &out, &error));
    EXPECT_EQ(error, "nrm needs version 2 or later");
}

}  // namespace
