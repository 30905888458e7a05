// Resource scripts as the usual IDE saves them: UTF-16 text, the SDK headers, the
// preprocessor's whole condition grammar, STRINGTABLE, VERSIONINFO and the script's own
// resource types; and LoadString over the compiled strings.
#include <cstring>
#include <map>

#include "temp_folder.h"
#include "win32/kernel/unicode.h"
#include "win32/rc/condition.h"
#include "win32/rc/resource_compiler.h"
#include "win32/resource_table.h"
#include "window_test_support.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Turns a UTF-8 script into the bytes of a UTF-16LE file, optionally led by the mark FF FE. The
// low byte goes first, so U+4E16 becomes 16 4E.
std::string Utf16Script(const std::string& utf8, bool byteOrderMark)
{
    std::string bytes = byteOrderMark ? "\xFF\xFE" : "";
    for (char16_t c : platform::kernel::Utf16FromWide(platform::kernel::WideFromUtf8(utf8))) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

// Returns the first match, or null when there is none. The pointer goes into the vector passed in
// and holds only while that vector is alive and unchanged.
const platform::rc::Resource* Find(const std::vector<platform::rc::Resource>& all, unsigned type, unsigned id)
{
    for (const auto& r : all)
        if (r.typeId == type && r.id == id)
            return &r;
    return nullptr;
}

// Reads the text of the first item of a compiled menu. The data must hold at least the header and
// one flags WORD, as those are read without a length check.
std::u16string MenuText(const Bytes& menu)
{
    // header (4 bytes), then the first item: flags, and (not a popup) its id, then the text
    std::size_t at = 4;
    const unsigned flags = menu[at] | menu[at + 1] << 8;
    // 0x10 is the popup flag. A popup has only its flags before the text (2 bytes), any other item
    // has flags and id (4 bytes).
    at += (flags & 0x10) ? 2 : 4;
    std::u16string text;
    // Ends at the zero terminator or, if there is none, where no whole UTF-16 unit is left. Both
    // bytes are tested together because one zero byte is normal: 'G' is 47 00.
    for (; at + 1 < menu.size() && (menu[at] | menu[at + 1]); at += 2)
        text += static_cast<char16_t>(menu[at] | menu[at + 1] << 8);
    return text;
}

TEST(ResourceScriptTest, TheEncodingsOfTheIdeAllGiveTheSameText)
{
    // The three SDK headers must be accepted and add no resources, since one resource is expected
    // below. The text mixes characters of two and three UTF-8 bytes, so a wrong guess at the
    // encoding changes it.
    const std::string script = "#include \"windows.h\"\n#include <winres.h>\n#include \"afxres.h\"\n"
                               "1 MENU\nBEGIN\n MENUITEM \"Gr\xC3\xBC\xC3\x9F \xE2\x82\xAC \xE4\xB8\x96\", 100\nEND\n";
    const std::u16string expected = u"Grüß € 世";
    struct Case {
        const char* what;
        std::string bytes;
    };
    // In the second case no mark gives the encoding away, so the compiler must recognise UTF-16
    // from the bytes themselves.
    const Case cases[] = {
        {"UTF-16LE with a byte-order mark", Utf16Script(script, true)},
        {"UTF-16LE without one", Utf16Script(script, false)},
        {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF" + script},
        {"UTF-8 after #pragma code_page(65001)", "#pragma code_page(65001)\n" + script},
    };
    for (const Case& c : cases) {
        platform::rc::CompileResult r = platform::rc::CompileText(c.bytes, "test.rc", ".");
        ASSERT_EQ(r.error, "") << c.what;
        ASSERT_EQ(r.resources.size(), 1u) << c.what;
        EXPECT_TRUE(MenuText(r.resources[0].data) == expected) << c.what;
    }
    // 8-bit text is Windows-1252 until a pragma says otherwise.
    platform::rc::CompileResult ansi =
        platform::rc::CompileText("1 MENU\nBEGIN\n MENUITEM \"\xFC\x80\", 100\nEND\n", "test.rc", ".");
    ASSERT_EQ(ansi.error, "");
    // In Windows-1252 the byte FC is ü and 80 is the euro sign, U+20AC. Copying the bytes straight
    // to UTF-16 would get the first right and the second wrong.
    EXPECT_TRUE(MenuText(ansi.resources[0].data) == u"ü€");
    // A code page the compiler cannot read is an error that names its number, so the text is not
    // decoded wrongly in silence.
    EXPECT_NE(platform::rc::CompileText("#pragma code_page(932)\n", "test.rc", ".").error.find("932"), std::string::npos);
}

TEST(ResourceScriptTest, ConditionsFollowTheCGrammar)
{
    const std::map<std::string, std::string> macros = {{"ONE", "1"}, {"TWO", "(ONE + ONE)"}, {"EMPTY", ""},
                                                       {"SELF", "SELF + 1"}};
    auto defined = [&](const std::string& n) { return macros.count(n) > 0; };
    // Null means that the macro is not defined, while EMPTY gives a pointer to an empty string.
    // The pointer refers into the map, which outlives each evaluation.
    auto text = [&](const std::string& n) -> const std::string* {
        auto it = macros.find(n);
        return it == macros.end() ? nullptr : &it->second;
    };
    struct Case {
        const char* expression;
        long long value;
    };
    // The values show the precedence. ^ binds tighter than |, so (7 % 4) | (1 << 4) ^ 3 is 3 | (16
    // ^ 3) = 3 | 19 = 0x13. 10 / 3 - ~0 + !0 is 3 + 1 + 1 = 5. 1 <= 0 == 0 compares the result 0
    // with 0 and gives 1. 0x7FFFFFFFL + 1 must stay positive, so 32-bit arithmetic is not enough.
    const Case cases[] = {
        {"!defined(AFX_RESOURCE_DLL) || defined(AFX_TARG_ENU)", 1},  // the IDE's language block
        {"defined ONE && !defined(TWO)", 0},
        {"TWO * 3 == 6", 1},
        {"UNDEFINED_NAME", 0},
        {"-1 < 0 ? 0x10 >> 2 : 99", 4},
        {"(7 % 4) | (1 << 4) ^ 3", 0x13},
        {"10 / 3 - ~0 + !0", 5},
        {"SELF", 1},  // not replaced inside its own replacement: SELF + 1 with SELF as 0
        {"'A' == 65 && 2 >= 2 && 3 != 4 && 1 <= 0 == 0", 1},
        {"0x7FFFFFFFL + 1 > 0", 1},
    };
    for (const Case& c : cases) {
        platform::rc::ConditionResult r = platform::rc::EvaluateCondition(c.expression, defined, text);
        EXPECT_TRUE(r.ok) << c.expression << ": " << r.error;
        EXPECT_EQ(r.value, c.value) << c.expression;
    }
    // EMPTY fails like the empty string because nothing is left after replacement, although an
    // undefined name alone counts as 0. Division by zero and a shift by 64 have no defined result,
    // so they must be reported and not carried out.
    for (const char* bad : {"", "1 +", "(1", "1 / 0", "defined", "defined(ONE", "EMPTY", "1 2", "F(1)", "1 $ 2",
                            "1 ? 2", "1 << 64"}) {
        platform::rc::ConditionResult r = platform::rc::EvaluateCondition(bad, defined, text);
        EXPECT_FALSE(r.ok) << "'" << bad << "' gave " << r.value;
        EXPECT_FALSE(r.error.empty()) << bad;
    }
    // In a script, an expression that cannot be evaluated stops the compiler at its line.
    platform::rc::CompileResult r = platform::rc::CompileText("\n#if 1 +\n#endif\n", "test.rc", ".");
    EXPECT_NE(r.error.find("test.rc(2): error: cannot evaluate #if 1 +"), std::string::npos) << r.error;
}

TEST(ResourceScriptTest, ElifElseAndNestingPickOneBranch)
{
    // MODE is 2, so the first #elif is taken, and inside it the #else of the nested #ifdef. The
    // second #elif is true as well but comes after a taken branch and must be skipped. The
    // resource numbers tell the branches apart, and only 3 may remain.
    const std::string script = "#define MODE 2\n"
                               "#if MODE == 1\n1 RCDATA { 1 }\n"
                               "#elif MODE == 2\n"
                               "#  ifdef NOT_THERE\n2 RCDATA { 2 }\n#  else\n3 RCDATA { 3 }\n#  endif\n"
                               "#elif MODE == 2\n4 RCDATA { 4 }\n"
                               "#else\n5 RCDATA { 5 }\n#endif\n";
    platform::rc::CompileResult r = platform::rc::CompileText(script, "test.rc", ".");
    ASSERT_EQ(r.error, "");
    ASSERT_EQ(r.resources.size(), 1u);
    EXPECT_EQ(r.resources[0].id, 3);
    EXPECT_NE(platform::rc::CompileText("#if 1\n#else\n#elif 1\n#endif\n", "t.rc", ".").error.find("#elif after #else"),
              std::string::npos);
}

TEST(ResourceScriptTest, StringTablesGroupSixteenStringsPerBlock)
{
    // String n goes to block n / 16 + 1 at slot n % 16: 1 and 2 go to block 1, and 17 goes to slot
    // 1 of block 2. The two tables must therefore merge into one block for strings 1 and 2. The
    // comma after an id is optional, and adjacent strings are joined, even when only one has the L
    // prefix.
    const std::string script = "#pragma code_page(65001)\nSTRINGTABLE\nBEGIN\n 1, \"one\"\n 17 \"seven\" L\"teen\"\nEND\n"
                               "STRINGTABLE DISCARDABLE\nLANGUAGE LANG_ENGLISH, SUBLANG_ENGLISH_US\nBEGIN\n 2 \"\xC3\xA4\"\nEND\n";
    platform::rc::CompileResult r = platform::rc::CompileText(script, "test.rc", ".");
    ASSERT_EQ(r.error, "");
    ASSERT_EQ(r.resources.size(), 2u);
    const auto* first = Find(r.resources, 6, 1);
    const auto* second = Find(r.resources, 6, 2);
    ASSERT_TRUE(first && second);
    // Block 1: string 0 empty, 1 "one", 2 "ä", thirteen more empty ones.
    Bytes expected = {0, 0, 3, 0, 'o', 0, 'n', 0, 'e', 0, 1, 0, 0xE4, 0};
    // The 14 bytes above hold slots 0 to 2, and thirteen zero lengths bring the block to 40 bytes.
    expected.resize(expected.size() + 13 * 2, 0);
    EXPECT_EQ(first->data, expected);
    // Sixteen length WORDs and the nine letters of "seventeen": 32 + 18 = 50 bytes.
    EXPECT_EQ(second->data.size(), 16u * 2 + 9u * 2) << "string 17 is the second of block 2";

    EXPECT_NE(platform::rc::CompileText("STRINGTABLE\nBEGIN\n 1 \"a\"\n 1 \"b\"\nEND\n", "t.rc", ".").error.find("twice"),
              std::string::npos);

    // LoadString finds them through the program's table.
    platform::win32::ResourceEntry entries[2];
    for (int i = 0; i < 2; ++i) {
        const auto& res = r.resources[static_cast<std::size_t>(i)];
        // The entry points at the compiled bytes and copies nothing, so r must stay alive for as
        // long as the table is in use.
        entries[i] = {res.typeId, nullptr, res.id, nullptr, res.data.data(), static_cast<std::uint32_t>(res.data.size())};
    }
    platform::win32::ResourceTable table{entries, 2};
    platform::win32::SetProgramResources(&table);
    HINSTANCE self = GetModuleHandleA(nullptr);
    char narrow[16];
    // The result counts bytes, and ä takes two in UTF-8. The W calls below count characters.
    EXPECT_EQ(LoadStringA(self, 2, narrow, sizeof narrow), 2);
    EXPECT_STREQ(narrow, "\xC3\xA4");
    wchar_t wide[16];
    EXPECT_EQ(LoadStringW(self, 17, wide, 16), 9);
    EXPECT_STREQ(wide, L"seventeen");
    // The size includes the terminator, so a buffer of 4 takes "sev" and a zero.
    EXPECT_EQ(LoadStringW(self, 17, wide, 4), 3);
    EXPECT_STREQ(wide, L"sev");
    const wchar_t* direct = nullptr;
    // With a size of 0, LoadStringW copies no text and stores a pointer to the string where the
    // buffer argument points. That string has no promised terminator, so the check below builds
    // its copy from the returned length.
    EXPECT_EQ(LoadStringW(self, 1, reinterpret_cast<LPWSTR>(&direct), 0), 3);
    ASSERT_NE(direct, nullptr);
    EXPECT_EQ(std::wstring(direct, 3), L"one");
    EXPECT_EQ(LoadStringA(self, 3, narrow, sizeof narrow), 0) << "an empty slot";
    // String 40 belongs to block 40 / 16 + 1 = 3, which the table does not have.
    EXPECT_EQ(LoadStringA(self, 40, narrow, sizeof narrow), 0) << "no such block";
    // The table and its entries are local to this test, so the program must let go of them before
    // they end.
    platform::win32::SetProgramResources(nullptr);
}

TEST(ResourceScriptTest, VersionInfoIsTheVersionTree)
{
    const std::string script = "VS_VERSION_INFO VERSIONINFO\n FILEVERSION 1,2,3,4\n PRODUCTVERSION 5,6\n"
                               " FILEFLAGSMASK 0x3fL\n FILEOS VOS_NT_WINDOWS32\n FILETYPE VFT_APP\n"
                               "BEGIN\n BLOCK \"StringFileInfo\"\n BEGIN\n  BLOCK \"040904b0\"\n  BEGIN\n"
                               "   VALUE \"FileVersion\", \"1.2\"\n  END\n END\n"
                               " BLOCK \"VarFileInfo\"\n BEGIN\n  VALUE \"Translation\", 0x409, 1200\n END\nEND\n";
    platform::rc::CompileResult r = platform::rc::CompileText(script, "test.rc", ".");
    ASSERT_EQ(r.error, "");
    ASSERT_EQ(r.resources.size(), 1u);
    const Bytes& d = r.resources[0].data;
    auto word = [&](std::size_t at) { return static_cast<unsigned>(d[at] | d[at + 1] << 8); };
    auto dword = [&](std::size_t at) { return word(at) | word(at + 2) << 16; };
    EXPECT_EQ(r.resources[0].typeId, 16);
    // Each node of the tree starts with three WORDs, its length, the length of its value and its
    // type, and then its key. A node's length takes in its children.
    EXPECT_EQ(word(0), d.size()) << "the root's length is the whole resource";
    EXPECT_EQ(word(2), 52u) << "VS_FIXEDFILEINFO";
    // "VS_VERSION_INFO" and its terminator end at 6 + 32 = 38, aligned to 40.
    EXPECT_EQ(dword(40), 0xFEEF04BDu);
    // The four version numbers are packed two to a DWORD with the earlier one in the high half:
    // 1,2 is 0x00010002 and 3,4 is 0x00030004.
    EXPECT_EQ(dword(48), 0x00010002u);
    EXPECT_EQ(dword(52), 0x00030004u);
    EXPECT_EQ(dword(56), 0x00050006u);
    // PRODUCTVERSION gives only 5,6, so the missing last two numbers count as 0.
    EXPECT_EQ(dword(60), 0u);
    EXPECT_EQ(dword(64), 0x3Fu);
    EXPECT_EQ(dword(72), 0x40004u);
    EXPECT_EQ(dword(76), 1u);
    // The children start after the 52-byte value; the first is the StringFileInfo block.
    const std::size_t child = 40 + 52;
    // The block starts at 40 + 52 = 92, a multiple of 4, so no padding comes before it. It has no
    // value of its own, only children, and its type 1 means text.
    EXPECT_EQ(word(child + 2), 0u);
    EXPECT_EQ(word(child + 4), 1u);
    EXPECT_EQ(d[child + 6], 'S');
    // The Translation value: binary, two WORDs, at the very end.
    EXPECT_EQ(word(d.size() - 4), 0x409u);
    EXPECT_EQ(word(d.size() - 2), 1200u);
}

TEST(ResourceScriptTest, TheScriptsOwnTypesHoldTheirData)
{
    TempFolder temp;
    // The file is written as Res/Data.BIN but the script asks for res\data.bin, so on a file
    // system that respects case the name has to be matched part by part.
    temp.Write("Res/Data.BIN", std::string("\x01\x02\x03", 3));
    const std::string script = "1 TEXTINCLUDE\nBEGIN\n \"resource.h\\0\"\nEND\n"
                               "2 RCDATA\nBEGIN\n 1, 0x203L, L\"a\", \"b\"\nEND\n"
                               "3 RT_MANIFEST \"res\\\\data.bin\"\n"
                               "4 AFX_DIALOG_LAYOUT\nBEGIN\n 0\nEND\n";
    platform::rc::CompileResult r = platform::rc::CompileText(script, "test.rc", temp.Path().string());
    ASSERT_EQ(r.error, "");
    ASSERT_EQ(r.resources.size(), 4u);
    EXPECT_EQ(r.resources[0].typeName, "TEXTINCLUDE");
    // Strings in raw data get no terminator of their own. The single zero at the end comes from
    // the \0 written in the script.
    EXPECT_EQ(r.resources[0].data, (Bytes{'r', 'e', 's', 'o', 'u', 'r', 'c', 'e', '.', 'h', 0}));
    EXPECT_EQ(r.resources[1].typeId, 10);
    // A plain number takes two bytes and one with an L suffix four: 1 is 01 00 and 0x203L is 03 02
    // 00 00. L"a" is one UTF-16 unit and "b" one byte, with no padding between the items.
    EXPECT_EQ(r.resources[1].data, (Bytes{1, 0, 3, 2, 0, 0, 'a', 0, 'b'}));
    EXPECT_EQ(r.resources[2].typeId, 24);
    EXPECT_EQ(r.resources[2].data, (Bytes{1, 2, 3})) << "found with another letter case and backslashes";
    // A type without a standard number is kept under its name.
    EXPECT_EQ(r.resources[3].typeName, "AFX_DIALOG_LAYOUT");
}

}  // namespace
