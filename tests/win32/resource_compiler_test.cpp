// The resource compiler's binary forms, its errors, and the program's resources found
// through the instance handle.
#include <cstring>

#include "win32/rc/resource_compiler.h"
#include "window_test_support.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Compiles a script that must succeed. EXPECT_EQ does not stop the test and an ASSERT cannot be
// used in a function that returns a value, so callers assert the number of resources before they
// index the result.
std::vector<platform::rc::Resource> Compile(const std::string& script)
{
    platform::rc::CompileResult r = platform::rc::CompileText(script, "test.rc", ".");
    EXPECT_EQ(r.error, "");
    return r.resources;
}

// UTF-16LE of an ANSI string with its terminator.
Bytes Utf16(const std::string& s)
{
    Bytes b;
    // Reading each char as unsigned keeps bytes from 0x80 up from turning negative. The high byte
    // is 0 for each character, so the helper suits ASCII text: 0x80 would come out as U+0080 and
    // not as the euro sign.
    for (unsigned char c : s) {
        b.push_back(c);
        b.push_back(0);
    }
    b.push_back(0);
    b.push_back(0);
    return b;
}

Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Low byte first, as the binary templates store it: 40002 is 0x9C42 and gives 42 9C. Only the low
// 16 bits of the value survive.
Bytes Word(unsigned v) { return {static_cast<std::uint8_t>(v & 0xFF), static_cast<std::uint8_t>(v >> 8)}; }

TEST(ResourceCompilerTest, MenuTemplateIsTheStandardLayout)
{
    // The doubled backslashes leave \t in the script itself, so the compiler has to turn the
    // escape into a real tab. IDM_EXIT comes from the #define, so the id also passes through macro
    // replacement.
    auto res = Compile("#define IDM_EXIT 40006\n"
                       "141 MENU\nBEGIN\n POPUP \"&File\"\n BEGIN\n"
                       "  MENUITEM \"Config &display...\\tF2\", 40002\n  MENUITEM SEPARATOR\n"
                       "  MENUITEM \"E&xit\\tESC\", IDM_EXIT, GRAYED\n END\nEND\n");
    ASSERT_EQ(res.size(), 1u);
    EXPECT_EQ(res[0].typeId, 4);
    EXPECT_EQ(res[0].id, 141);
    // A popup is flags (0x10) and text with no id, while a plain item is flags, id and text. 0x80
    // marks the last item of its own level, so both the only popup of the bar and the Exit item
    // carry it. A separator is zero flags, a zero id and an empty string.
    Bytes expected = Cat({Word(0), Word(0),                                  // header
                          Word(0x10 | 0x80), Utf16("&File"),                 // last popup of the bar
                          Word(0), Word(40002), Utf16("Config &display...\tF2"),
                          Word(0), Word(0), Utf16(""),                       // separator
                          Word(0x01 | 0x80), Word(40006), Utf16("E&xit\tESC")});
    EXPECT_EQ(res[0].data, expected);
}

TEST(ResourceCompilerTest, AcceleratorEntries)
{
    // The four entries cover the ways to name a key: a VK_ constant, a character used as a virtual
    // key, a control character written with ^, and a plain ASCII character.
    auto res = Compile("113 ACCELERATORS\nBEGIN\n VK_ESCAPE, 40006, VIRTKEY, NOINVERT\n"
                       " \"X\", 40006, VIRTKEY, ALT\n \"^C\", 5\n \"a\", 6, ASCII\nEND\n");
    ASSERT_EQ(res.size(), 1u);
    EXPECT_EQ(res[0].typeId, 9);
    // Each entry is four WORDs: flags, key, command and padding. The flags are 0x01 for VIRTKEY,
    // 0x02 for NOINVERT, 0x10 for ALT and 0x80 for the last entry. "^C" becomes 3, which is 'C'
    // (0x43) less 0x40, and ASCII adds no flag.
    Bytes expected = Cat({Word(0x01 | 0x02), Word(0x1B), Word(40006), Word(0),
                          Word(0x01 | 0x10), Word('X'), Word(40006), Word(0),
                          Word(0), Word(3), Word(5), Word(0),
                          Word(0x80), Word('a'), Word(6), Word(0)});
    EXPECT_EQ(res[0].data, expected);
}

TEST(ResourceCompilerTest, DialogTemplatesAlignTheirItems)
{
    auto res = Compile("144 DIALOG 0, 0, 100, 50\nSTYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION\n"
                       "CAPTION \"Hi\"\nFONT 8, \"MS Shell Dlg\"\nBEGIN\n"
                       " DEFPUSHBUTTON \"OK\", IDOK, 10, 20, 30, 14\n"
                       " COMBOBOX 1001, 5, 5, 60, 100, CBS_DROPDOWNLIST | NOT WS_TABSTOP\nEND\n");
    ASSERT_EQ(res.size(), 1u);
    const Bytes& d = res[0].data;
    // Copying the four bytes out avoids a cast to a wider pointer, which would break the aliasing
    // rules and could read at an unaligned address.
    auto dword = [&](std::size_t at) {
        std::uint32_t v;
        std::memcpy(&v, d.data() + at, 4);
        return v;
    };
    auto word = [&](std::size_t at) { return static_cast<unsigned>(d[at] | d[at + 1] << 8); };
    // 0x80 is DS_MODALFRAME. 0x40 is DS_SETFONT, which the script never names: it must follow from
    // the FONT line, because it tells a reader that font data comes after the caption.
    EXPECT_EQ(dword(0), 0x80u | 0x40u | WS_POPUP | WS_CAPTION) << "style, with DS_SETFONT for the FONT";
    EXPECT_EQ(word(8), 2u) << "two items";
    // The fixed header is style, extended style, item count, then x, y, width and height as WORDs
    // at 10, 12, 14 and 16. It ends at 18, where the variable part starts.
    EXPECT_EQ(word(14), 100u);
    // menu 0, class 0, "Hi", 8, "MS Shell Dlg"
    std::size_t at = 18;
    EXPECT_EQ(word(at), 0u);
    EXPECT_EQ(word(at + 2), 0u);
    // Skips the empty menu and class (4), "Hi" with its terminator (6), the point size (2) and the
    // 13 characters of the font name with its terminator (26): 18 + 38 = 56.
    at += 4 + 6 + 2 + 26;
    // Items start on a DWORD boundary. 56 is already a multiple of 4 and stays as it is.
    at = (at + 3) & ~std::size_t{3};
    EXPECT_EQ(dword(at), WS_CHILD | WS_VISIBLE | WS_TABSTOP | 0x1u) << "DEFPUSHBUTTON's defaults";
    EXPECT_EQ(word(at + 8), 10u);
    EXPECT_EQ(word(at + 16), 1u) << "IDOK";
    // 0xFFFF announces that the class is an atom in the next WORD instead of a string.
    EXPECT_EQ(word(at + 18), 0xFFFFu);
    EXPECT_EQ(word(at + 20), 0x80u) << "Button atom";
    // The item has 22 bytes up to the end of its class, 6 for "OK" with its terminator and 2 for
    // the size of its creation data: 56 + 30 = 86, which the next line rounds up to 88. Without
    // that padding the second item would be read two bytes early.
    at += 22 + 6 + 2;
    at = (at + 3) & ~std::size_t{3};
    // 0x3 is CBS_DROPDOWNLIST. The NOT clears a style the control type brings by itself, and the
    // other defaults stay.
    EXPECT_EQ(dword(at), WS_CHILD | WS_VISIBLE | 0x3u) << "NOT removes the default tab stop";
    EXPECT_EQ(word(at + 20), 0x85u) << "ComboBox atom";
}

TEST(ResourceCompilerTest, ErrorsNameTheLine)
{
    struct Case {
        const char* script;
        const char* message;
    };
    const Case cases[] = {
        {"1 MENU\nBEGIN\n MENUITEM \"a\", UNDEFINED_ID\nEND\n", "test.rc(3): error: undefined symbol 'UNDEFINED_ID'"},
        {"1 MENU\nBEGIN\n POPUP \"a\"\n BEGIN\n", "END expected to close the menu"},
        {"1 ICON \"missing.ico\"\n", "cannot open icon file 'missing.ico'"},
        {"1 CURSOR \"arrow.cur\"\n", "resource type CURSOR is not supported"},
        {"#include \"nothere.h\"\n", "cannot open include file 'nothere.h'"},
        {"1 ACCELERATORS\nBEGIN\n \"ab\", 1\nEND\n", "one character"},
        {"1 MENU\nBEGIN\n MENUITEM \"unterminated, 1\nEND\n", "unterminated string"},
        {"#ifdef X\n", "#if without #endif"},
        // A macro is not expanded inside its own expansion, so this ends at once.
        {"#define X X X X X X X X X\n1 MENU\nBEGIN\n MENUITEM \"a\", X\nEND\n", "undefined symbol 'X'"},
        {"#define M0 M1 M1 M1 M1\n#define M1 M2 M2 M2 M2\n#define M2 M3 M3 M3 M3\n#define M3 M4 M4 M4 M4\n"
         "#define M4 M5 M5 M5 M5\n#define M5 M6 M6 M6 M6\n#define M6 M7 M7 M7 M7\n#define M7 M8 M8 M8 M8\n"
         "#define M8 M9 M9 M9 M9\n#define M9 1\n1 MENU\nBEGIN\n MENUITEM \"a\", M0\nEND\n",
         "test.rc(13): error: the expansion of 'M0' is too large"},
    };
    for (const Case& c : cases) {
        platform::rc::CompileResult r = platform::rc::CompileText(c.script, "test.rc", ".");
        EXPECT_NE(r.error.find(c.message), std::string::npos) << c.script << "\ngave: " << r.error;
        // An error leaves no partial result, not even resources completed before the faulty line.
        EXPECT_TRUE(r.resources.empty());
    }
}

TEST(ResourceCompilerTest, ProgramResourcesAreFoundByNumber)
{
    // This test program links resources/afterimage.rc.
    HINSTANCE instance = GetModuleHandleA(nullptr);
    ASSERT_NE(instance, nullptr);
    HRSRC group = FindResourceA(instance, MAKEINTRESOURCEA(101), RT_GROUP_ICON);
    ASSERT_NE(group, nullptr);
    const auto* dir = static_cast<const BYTE*>(LockResource(LoadResource(instance, group)));
    // A group icon is a 6-byte header followed by 14 bytes for each image, so two images give 34
    // bytes.
    ASSERT_EQ(SizeofResource(instance, group), 6u + 14u * 2u);
    EXPECT_EQ(dir[4], 2) << "two images";
    // The icon id is at offset 12 of the first 14-byte entry. Reading a single byte is enough
    // while the id is below 256. The null instance stands for the program itself.
    EXPECT_NE(FindResourceA(nullptr, MAKEINTRESOURCEA(dir[6 + 12]), RT_ICON), nullptr);
    // "#141" is the text form of the number 141, so it must find the same menu as
    // MAKEINTRESOURCEA(141). The next check shows that a number counts only together with its
    // type.
    EXPECT_NE(FindResourceA(nullptr, "#141", RT_MENU), nullptr);
    EXPECT_EQ(FindResourceA(instance, MAKEINTRESOURCEA(141), RT_DIALOG), nullptr);
    EXPECT_EQ(FindResourceA(instance, MAKEINTRESOURCEA(999), RT_MENU), nullptr);

    HACCEL accel = LoadAcceleratorsA(nullptr, MAKEINTRESOURCEA(113));
    ASSERT_NE(accel, nullptr);
    ACCEL entries[8];
    ASSERT_EQ(CopyAcceleratorTableA(accel, entries, 8), 4);
    EXPECT_EQ(entries[2].fVirt, FVIRTKEY | FALT | FNOINVERT);
    EXPECT_EQ(entries[2].key, VK_RETURN);
    EXPECT_EQ(entries[2].cmd, 40003);
    EXPECT_EQ(entries[3].key, 'X');
    DestroyAcceleratorTable(accel);

    HMENU menu = LoadMenuA(instance, MAKEINTRESOURCEA(141));
    ASSERT_NE(menu, nullptr);
    HMENU file = GetSubMenu(menu, 0);
    // The separator counts as an item.
    ASSERT_EQ(GetMenuItemCount(file), 3);
    char text[64];
    GetMenuStringA(file, 40006, text, sizeof text, MF_BYCOMMAND);
    EXPECT_STREQ(text, "E&xit\tESC");
    // Destroying the bar destroys its submenus too, so the handle in file needs no call of its
    // own.
    DestroyMenu(menu);
}

}  // namespace
