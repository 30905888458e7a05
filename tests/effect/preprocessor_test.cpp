// The preprocessor on its own: what reaches the parser, and where it says it came from.
#include <gtest/gtest.h>

#include "shader/hlsl/preprocessor.h"

namespace {

// One source text and its outcome. Success and failure share the expected column, so a row that
// should fail spells out the diagnostic, line break included.
struct Case {
    const char* name;
    const char* source;
    const char* expected;  // tokens joined by spaces, or the first message on failure
    std::vector<hlsl::MacroDefinition> defines = {};
};

// Turns a preprocessor run into one comparable string: the tokens, or the diagnostics when
// preprocessing fails.
std::string Expand(const Case& c)
{
    hlsl::Diagnostics d;
    std::vector<hlsl::Token> tokens;
    if (!hlsl::Preprocess(c.source, "pp.fx", c.defines, nullptr, d, &tokens)) return d.Text();
    std::string s;
    for (const hlsl::Token& t : tokens) {
        // The end marker must not be appended, or it would add a trailing space.
        if (t.kind == hlsl::TokenKind::End) break;
        if (!s.empty()) s += ' ';
        // Puts quotes back around string literals, so that a stringized argument can be told from
        // plain tokens.
        s += t.kind == hlsl::TokenKind::StringLiteral ? "\"" + t.text + "\"" : t.text;
    }
    return s;
}

// A macro is not expanded again inside its own expansion, so x gives x + 1 and stops, and a goes
// to b and back to a. In if_elif_else, 1 + 1 == 3 fails and B is undefined, but 2 * 3 > 5 holds,
// so b is kept.
const Case kCases[] = {
    {"object_macro", "#define N 4\nfloat a[N];", "float a [ 4 ] ;"},
    {"function_macro_nested", "#define SQ(x) ((x)*(x))\n#define TWICE(x) (SQ(x)+SQ(x))\nTWICE(a+1)",
     "( ( ( a + 1 ) * ( a + 1 ) ) + ( ( a + 1 ) * ( a + 1 ) ) )"},
    {"self_reference_stops", "#define x x + 1\nx", "x + 1"},
    {"mutual_reference_stops", "#define a b\n#define b a\na b", "a b"},
    {"stringize_and_paste", "#define S(x) #x\n#define CAT(a, b) a##b\nS(hello world) CAT(tex, 2D)",
     "\"hello world\" tex2D"},
    {"undef", "#define A 1\n#undef A\nA", "A"},
    {"if_elif_else", "#if 1 + 1 == 3\na\n#elif defined B || (2 * 3 > 5)\nb\n#else\nc\n#endif", "b"},
    {"ifdef_nesting", "#ifdef X\n#if 1\na\n#endif\n#else\nb\n#endif", "b"},
    {"defines_from_caller", "#if LEVEL >= 2\nhigh\n#endif\nNAME", "high light", {{"LEVEL", "3"}, {"NAME", "light"}}},
    {"line_directive", "#line 40 \"other.fx\"\n#error here", "other.fx(40,1): error X1503: #error: here\n"},
    {"continuation", "#define LONG 1 + \\\n 2\nLONG", "1 + 2"},
    {"comments_vanish", "a /* b\n c */ d // e\nf", "a d f"},
    {"division_by_zero", "#if 1 / 0\n#endif", "pp.fx(1,1): error X1000: invalid #if expression: division by zero\n"},
    {"else_after_else", "#if 0\n#else\n#else\n#endif", "pp.fx(3,1): error X1000: #else after #else\n"},
    {"wrong_argument_count", "#define F(a, b) a\nF(1)", "pp.fx(2,1): error X1000: macro 'F' expects 2 arguments, not 1\n"},
    {"unknown_directive", "#frobnicate", "pp.fx(1,1): error X1000: unknown preprocessor directive '#frobnicate'\n"},
};

class Preprocessor : public ::testing::TestWithParam<Case> {};

TEST_P(Preprocessor, Expands)
{
    EXPECT_EQ(Expand(GetParam()), GetParam().expected);
}

// Row names become test names, so they must be unique and valid in gtest.
INSTANTIATE_TEST_SUITE_P(Cases, Preprocessor, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

}  // namespace
