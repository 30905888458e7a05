// The W face of the window system: a window of a W class gets its text messages with wide
// strings whoever sends them, the A face sees the same text as UTF-8, and a class's menu
// comes with every window made without one.
#include <string>

#include "window_test_support.h"

namespace {

struct WideLog {
    std::wstring createName, createClass, setText;
    std::vector<WPARAM> chars;
};
// A window procedure has no parameter for test state, so the log is a global. SetUp clears it, so
// text from one test cannot satisfy the next.
WideLog wideLog;

// Records the text it is given and casts lParam to the wide types without a check. It depends on
// the window system converting the text first, whichever face the sender used.
LRESULT CALLBACK WideProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_NCCREATE: {
        const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        wideLog.createName = cs->lpszName;
        wideLog.createClass = cs->lpszClass;
        // The message still goes to DefWindowProcW, because a zero result for WM_NCCREATE would
        // make CreateWindowExW fail. WM_SETTEXT goes on for a similar reason: the default
        // procedure stores the text that GetWindowText returns later.
        break;
    }
    case WM_SETTEXT:
        wideLog.setText = reinterpret_cast<LPCWSTR>(lParam);
        break;
    case WM_CHAR:
        wideLog.chars.push_back(wParam);
        return 0;
    default:
        break;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

class WideWindowTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        wideLog = {};
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = WideProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"Wide\u00C9";
        wc.lpszMenuName = MAKEINTRESOURCEW(141);  // the menu of resources/afterimage.rc
        ASSERT_NE(RegisterClassExW(&wc), 0);
    }
    void TearDown() override
    {
        // A class cannot be unregistered while it still has windows, so the base fixture cleans up
        // first.
        WindowTest::TearDown();
        UnregisterClassW(L"Wide\u00C9", nullptr);
    }
    // A null menu asks for the menu of the class. The width and height are those of the whole
    // window, frame and menu bar included.
    HWND CreateWide(HMENU menu = nullptr, int width = 300, int height = 200)
    {
        return CreateWindowExW(0, L"Wide\u00C9", L"Fen\u00EAtre", WS_OVERLAPPEDWINDOW, 0, 0, width, height, nullptr, menu,
                               GetModuleHandleW(nullptr), nullptr);
    }
};

TEST_F(WideWindowTest, AWideProcedureGetsWideTextFromEitherFace)
{
    HWND w = CreateWide();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(IsWindowUnicode(w));
    EXPECT_EQ(wideLog.createName, L"Fen\u00EAtre");
    EXPECT_EQ(wideLog.createClass, L"Wide\u00C9");

    char narrow[32];
    // "Fenêtre" has seven characters, but ê is C3 AA in UTF-8, so the A face reports 8.
    EXPECT_EQ(GetWindowTextA(w, narrow, sizeof narrow), 8);
    EXPECT_STREQ(narrow, "Fen\xC3\xAAtre");
    EXPECT_EQ(GetWindowTextLengthA(w), 8) << "bytes of UTF-8";
    EXPECT_EQ(GetWindowTextLengthW(w), 7) << "characters";

    EXPECT_TRUE(SetWindowTextA(w, "\xC3\xA4!"));
    EXPECT_EQ(wideLog.setText, L"\u00E4!");
    wchar_t wide[32];
    EXPECT_EQ(GetWindowTextW(w, wide, 32), 2);
    EXPECT_STREQ(wide, L"\u00E4!");
    // A size of 2 leaves room for one character and the terminator. Only the copy is cut:
    // FindWindowW below still finds the window by its full title.
    EXPECT_EQ(GetWindowTextW(w, wide, 2), 1) << "cut to the buffer";
    EXPECT_STREQ(wide, L"\u00E4");

    wchar_t className[16];
    EXPECT_EQ(GetClassNameW(w, className, 16), 5);
    EXPECT_STREQ(className, L"Wide\u00C9");
    WNDCLASSEXW info{};
    info.cbSize = sizeof info;
    ASSERT_TRUE(GetClassInfoExW(nullptr, L"wide\u00C9", &info)) << "class names compare without ASCII case";
    EXPECT_STREQ(info.lpszClassName, L"Wide\u00C9");
    // The class keeps the menu as a number in pointer form, so the value is compared as a pointer
    // and must not be read as a string.
    EXPECT_EQ(info.lpszMenuName, MAKEINTRESOURCEW(141));
    EXPECT_EQ(FindWindowW(L"Wide\u00C9", L"\u00E4!"), w);
}

TEST_F(WideWindowTest, CharacterBytesArriveAsOneWideCharacter)
{
    HWND w = CreateWide();
    ASSERT_NE(w, nullptr);
    // The A face posts one byte at a time, so the bytes of an unfinished character must be held
    // until the rest arrive: E4 B8 96 gives the single character 0x4E16 and C3 A4 gives 0xE4. Six
    // posted bytes thus reach WideProc as three characters.
    for (WPARAM byte : {WPARAM('a'), WPARAM(0xE4), WPARAM(0xB8), WPARAM(0x96), WPARAM(0xC3), WPARAM(0xA4)})
        PostMessageA(w, WM_CHAR, byte, 1);
    PostMessageW(w, WM_CHAR, 0x1F600, 1);  // a W sender's character passes as it is
    // Posted messages wait in the queue, so the log is complete only after this.
    Drain();
    EXPECT_EQ(wideLog.chars, (std::vector<WPARAM>{'a', 0x4E16, 0xE4, 0x1F600}));
}

TEST_F(WideWindowTest, ANarrowWindowGetsUtf8FromAWideSender)
{
    HWND a = CreateTestWindow();
    ASSERT_NE(a, nullptr);
    EXPECT_FALSE(IsWindowUnicode(a));
    // The two wide characters become five UTF-8 bytes: C3 B6 for ö and E4 B8 96 for the other.
    EXPECT_TRUE(SendMessageW(a, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"\u00F6\u4E16")));
    char narrow[16];
    GetWindowTextA(a, narrow, sizeof narrow);
    EXPECT_STREQ(narrow, "\xC3\xB6\xE4\xB8\x96");
    wchar_t wide[16];
    // Through the W face wParam is the buffer size in characters, terminator included, and the
    // result is in characters as well.
    EXPECT_EQ(SendMessageW(a, WM_GETTEXT, 16, reinterpret_cast<LPARAM>(wide)), 2);
    EXPECT_STREQ(wide, L"\u00F6\u4E16");
    // The length must be converted too: the narrow text has 5 bytes, but a wide caller gets 2.
    EXPECT_EQ(SendMessageW(a, WM_GETTEXTLENGTH, 0, 0), 2);

    // A W procedure put on it with SetWindowLongPtrW makes the window wide.
    SetWindowLongPtrW(a, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(WideProc));
    EXPECT_TRUE(IsWindowUnicode(a));
    SetWindowTextA(a, "x\xC3\xA9");
    // The same A call now reaches WideProc as wide text, so the conversion follows the current
    // procedure and not the class the window was made with.
    EXPECT_EQ(wideLog.setText, L"x\u00E9");
}

TEST_F(WideWindowTest, AWindowWithoutAMenuGetsItsClassMenu)
{
    RECT rc = {0, 0, 320, 240};
    // Grows the wanted client area of 320 by 240 to the outer size, with room for one menu bar.
    // The left and top edges may turn negative, so the size passed below is the difference of the
    // edges.
    ASSERT_TRUE(AdjustWindowRect(&rc, WS_OVERLAPPEDWINDOW, TRUE));
    HWND w = CreateWide(nullptr, rc.right - rc.left, rc.bottom - rc.top);
    ASSERT_NE(w, nullptr);
    HMENU menu = GetMenu(w);
    ASSERT_NE(menu, nullptr);
    EXPECT_GT(GetMenuItemCount(menu), 0);
    RECT client;
    GetClientRect(w, &client);
    EXPECT_EQ(client.right, 320);
    EXPECT_EQ(client.bottom, 240) << "the menu bar takes what AdjustWindowRect(..., TRUE) allowed for";

    // A menu given to CreateWindow wins over the class's; child windows take none.
    HMENU own = CreateMenu();
    AppendMenuW(own, MF_STRING, 7, L"\u00C9dition");
    HWND other = CreateWide(own);
    EXPECT_EQ(GetMenu(other), own);
    wchar_t text[16];
    EXPECT_EQ(GetMenuStringW(own, 7, text, 16, MF_BYCOMMAND), 7);
    EXPECT_STREQ(text, L"\u00C9dition");
    // For a child window the menu argument of CreateWindowExW is a control id, so a child must not
    // pick up the class menu either.
    HWND child = CreateWindowExW(0, L"Wide\u00C9", L"", WS_CHILD, 0, 0, 10, 10, w, nullptr, nullptr, nullptr);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(GetMenu(child), nullptr);

    // An ANSI class names its menu the same way.
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "NarrowWithMenu";
    wc.lpszMenuName = MAKEINTRESOURCEA(141);
    ASSERT_NE(RegisterClassA(&wc), 0);
    HWND narrow = CreateWindowA("NarrowWithMenu", "n", WS_OVERLAPPEDWINDOW, 0, 0, 200, 200, nullptr, nullptr, nullptr,
                                nullptr);
    EXPECT_NE(GetMenu(narrow), nullptr);
    // The window goes first, since its class cannot be unregistered while it exists.
    DestroyWindow(narrow);
    UnregisterClassA("NarrowWithMenu", nullptr);
}

TEST_F(WideWindowTest, MenuItemInfoAndMessageBoxConvert)
{
    HMENU menu = CreatePopupMenu();
    MENUITEMINFOW item{};
    item.cbSize = sizeof item;
    item.fMask = MIIM_STRING | MIIM_ID;
    item.wID = 9;
    // The field is not const because the same structure also receives text. Inserting only reads
    // it, so casting away const on a literal does no harm here.
    item.dwTypeData = const_cast<LPWSTR>(L"\u00DCber");
    ASSERT_TRUE(InsertMenuItemW(menu, 0, TRUE, &item));
    wchar_t buffer[16] = {};
    MENUITEMINFOW out{};
    out.cbSize = sizeof out;
    out.fMask = MIIM_STRING | MIIM_ID;
    out.dwTypeData = buffer;
    // On the way in cch is the room in the buffer, and on return it is the length of the text, 4
    // for "Über" without the terminator.
    out.cch = 16;
    ASSERT_TRUE(GetMenuItemInfoW(menu, 0, TRUE, &out));
    EXPECT_STREQ(buffer, L"\u00DCber");
    EXPECT_EQ(out.cch, 4u);
    EXPECT_EQ(out.wID, 9u);
    out.dwTypeData = nullptr;
    ASSERT_TRUE(GetMenuItemInfoW(menu, 0, TRUE, &out));
    EXPECT_EQ(out.cch, 4u) << "the length in characters when no buffer is given";
    DestroyMenu(menu);

    // OK is the only button of an MB_OK box, so IDOK is the only answer besides a failure.
    EXPECT_EQ(MessageBoxW(nullptr, L"\u00C7a va", L"Caption", MB_OK), IDOK);
}

TEST(WideTextTest, TextMeasuresTheSameInEveryEncoding)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT font = CreateFontW(-16, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, 0, 0, 0, 0, L"DejaVu Sans");
    ASSERT_NE(font, nullptr);
    SelectObject(dc, font);
    SIZE utf8{}, cp1252{}, wide{}, ascii{};
    // The count is in bytes for the A calls, 1 + 2 + 3 = 6 here, and in characters for the W call.
    ASSERT_TRUE(GetTextExtentPoint32A(dc, "x\xC3\xA4\xE2\x82\xAC", 6, &utf8));  // UTF-8: x, a umlaut, euro
    // E4 80 is not valid UTF-8, since E4 needs two more bytes, so the text has to be read as
    // Windows-1252.
    ASSERT_TRUE(GetTextExtentPoint32A(dc, "x\xE4\x80", 3, &cp1252));          // the same in Windows-1252
    ASSERT_TRUE(GetTextExtentPoint32W(dc, L"x\u00E4\u20AC", 3, &wide));
    ASSERT_TRUE(GetTextExtentPoint32A(dc, "x", 1, &ascii));
    EXPECT_EQ(utf8.cx, cp1252.cx);
    EXPECT_EQ(utf8.cx, wide.cx);
    EXPECT_GT(utf8.cx, 2 * ascii.cx) << "each character advances once, not once per byte";

    LOGFONTW described{};
    ASSERT_EQ(GetObjectW(font, sizeof described, &described), static_cast<int>(sizeof described));
    // A negative height asks for the height of the characters without internal leading, and it
    // must come back with its sign.
    EXPECT_EQ(described.lfHeight, -16);
    EXPECT_STREQ(described.lfFaceName, L"DejaVu Sans");
    wchar_t face[LF_FACESIZE];
    EXPECT_GT(GetTextFaceW(dc, LF_FACESIZE, face), 0);
    // The font is still selected into the device context, so the context goes first. A font should
    // not be deleted while it is selected.
    DeleteDC(dc);
    DeleteObject(font);
}

}  // namespace
