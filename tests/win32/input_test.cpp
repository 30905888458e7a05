// Keyboard and mouse input from the headless script: key messages and their lParam bits,
// system keys, accelerators with modifiers, mouse messages and hit testing, the cursor.
#include "win32/window_manager.h"
#include "window_test_support.h"

using ::testing::ElementsAre;

namespace {

using InputTest = WindowTest;

// Keeps the log's order and its repeats; the order in which the wanted messages are listed does
// not matter.
std::vector<LoggedMessage> Only(const std::vector<LoggedMessage>& log, std::initializer_list<UINT> messages)
{
    std::vector<LoggedMessage> out;
    for (const LoggedMessage& m : log)
        if (std::find(messages.begin(), messages.end(), m.message) != messages.end())
            out.push_back(m);
    return out;
}

TEST_F(InputTest, KeyMessagesCarryTheirLParamBits)
{
    // The second keydown of X comes without a keyup between, so it counts as a repeat and has bit
    // 30 set.
    RestartHost("0 keydown ALT\n0 keydown X\n0 keydown X\n0 keyup X\n0 keyup ALT\n0 key F10\n0 key ESCAPE\n");
    HWND w = CreateTestWindow();
    Drain();
    std::vector<LoggedMessage> keys = Only(TakeLog(), {WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN, WM_SYSKEYUP});
    struct Expected {
        UINT message;
        WPARAM vk;
        bool alt;       // bit 29
        bool previous;  // bit 30
        bool up;        // bit 31
    };
    // Alt turns X into a system key and sets bit 29. F10 is a system key by itself, so its bit 29
    // stays clear. Releases have bit 30 set, because the key was down before.
    const Expected expected[] = {
        {WM_SYSKEYDOWN, VK_MENU, true, false, false}, {WM_SYSKEYDOWN, 'X', true, false, false},
        {WM_SYSKEYDOWN, 'X', true, true, false},      {WM_SYSKEYUP, 'X', true, true, true},
        {WM_SYSKEYUP, VK_MENU, true, true, true},      {WM_SYSKEYDOWN, VK_F10, false, false, false},
        {WM_SYSKEYUP, VK_F10, false, true, true},      {WM_KEYDOWN, VK_ESCAPE, false, false, false},
        {WM_KEYUP, VK_ESCAPE, false, true, true},
    };
    ASSERT_EQ(keys.size(), std::size(expected));
    for (std::size_t i = 0; i < keys.size(); ++i) {
        SCOPED_TRACE(i);
        const LoggedMessage& k = keys[i];
        EXPECT_EQ(k.hwnd, w);
        EXPECT_EQ(MessageName(k.message), MessageName(expected[i].message));
        EXPECT_EQ(k.wParam, expected[i].vk);
        EXPECT_EQ(k.lParam & 0xFFFF, 1) << "repeat count";
        EXPECT_EQ(((k.lParam >> 29) & 1) != 0, expected[i].alt);
        EXPECT_EQ(((k.lParam >> 30) & 1) != 0, expected[i].previous);
        // Masking after the shift leaves the one bit, even where a negative lParam is shifted with
        // copies of its sign.
        EXPECT_EQ(((k.lParam >> 31) & 1) != 0, expected[i].up);
    }
    // Entry 7 is the press of Escape; the scan code sits in bits 16 to 23.
    EXPECT_EQ((keys[7].lParam >> 16) & 0xFF, 0x01) << "scan code of Esc";
}

TEST_F(InputTest, AltF4ClosesTheWindow)
{
    // Alt is not released, so F4 arrives as a system key. Default handling turns it into a close
    // command, that into WM_CLOSE, and that into the window's destruction.
    RestartHost("0 keydown ALT\n0 keydown F4\n");
    HWND w = CreateTestWindow();
    Drain();
    EXPECT_THAT(Names(TakeMessages({WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY})),
                ElementsAre("WM_SYSCOMMAND", "WM_CLOSE", "WM_DESTROY"));
    EXPECT_FALSE(IsWindow(w));
}

TEST_F(InputTest, AcceleratorsMatchKeysWithExactModifiers)
{
    // Entries with FVIRTKEY match a key code together with its modifiers. The last entry has no
    // flags and matches a character, so there the case of the letter counts.
    ACCEL table[] = {
        {FVIRTKEY, VK_ESCAPE, 40006},        {FVIRTKEY, VK_F2, 40002},
        {FVIRTKEY | FALT, VK_RETURN, 40003}, {FVIRTKEY | FALT, 'X', 40006},
        {FVIRTKEY | FCONTROL | FSHIFT, 'S', 7}, {0, 'q', 8},
    };
    struct Case {
        const char* script;
        std::vector<WPARAM> commands;
    };
    // The high word 1 in the expected values marks a command from an accelerator; a menu choice
    // would carry 0.
    const Case cases[] = {
        {"0 key ESCAPE\n", {MAKEWPARAM(40006, 1)}},
        {"0 key F2\n", {MAKEWPARAM(40002, 1)}},
        {"0 keydown ALT\n0 key RETURN\n0 keyup ALT\n", {MAKEWPARAM(40003, 1)}},
        {"0 key RETURN\n", {}},  // Enter without Alt is no accelerator
        {"0 keydown ALT\n0 key X\n0 keyup ALT\n", {MAKEWPARAM(40006, 1)}},
        {"0 keydown CTRL\n0 keydown SHIFT\n0 key S\n", {MAKEWPARAM(7, 1)}},
        {"0 keydown CTRL\n0 key S\n", {}},  // Shift missing
        {"0 key Q\n", {MAKEWPARAM(8, 1)}},  // character entry, from WM_CHAR
        {"0 keydown SHIFT\n0 key Q\n", {}},  // 'Q' is not 'q'
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // Some scripts end with keys still held. Without a fresh host, Shift from the Ctrl+Shift+S
        // case would make the Ctrl+S case match.
        RestartHost(c.script);
        HACCEL accel = CreateAcceleratorTableA(table, static_cast<int>(std::size(table)));
        ASSERT_NE(accel, nullptr);
        HWND w = CreateTestWindow();
        // Throws away the messages from creating the window, so the log holds only what the script
        // causes.
        TakeLog();
        Drain(accel, w);
        std::vector<WPARAM> commands;
        for (const LoggedMessage& m : TakeLog())
            if (m.message == WM_COMMAND)
                commands.push_back(m.wParam);
        EXPECT_EQ(commands, c.commands);
        EXPECT_TRUE(DestroyAcceleratorTable(accel));
        // The first call released the table, so its handle is no longer valid.
        EXPECT_FALSE(DestroyAcceleratorTable(accel));
    }
}

TEST_F(InputTest, MouseMessagesInClientCoordinatesAfterHitTest)
{
    // Client y = -5 lies above the client area, on the menu bar, which is why the window gets a
    // menu with an item.
    RestartHost("0 click left 30 40\n0 click left 30 -5\n");
    HMENU menu = CreateMenu();
    AppendMenuA(menu, MF_STRING, 1, "&File");
    HWND w = CreateTestWindow(WS_OVERLAPPEDWINDOW | WS_VISIBLE, menu);
    TakeLog();
    Drain();
    std::vector<LoggedMessage> got =
        Only(TakeLog(), {WM_NCHITTEST, WM_SETCURSOR, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_NCLBUTTONDOWN});
    std::vector<std::string> names;
    for (const LoggedMessage& m : got)
        names.push_back(MessageName(m.message));
    // A click is a move, a press and a release, each preceded by a hit test and a cursor message.
    // The first click gives 2 + 3 + 3 entries. The second gives 2 + 3 + 2, as its release outside
    // the client area is not among the messages kept. This puts the two presses at indexes 4 and
    // 12.
    EXPECT_THAT(names, ElementsAre("WM_NCHITTEST", "WM_SETCURSOR", "WM_NCHITTEST", "WM_SETCURSOR", "WM_LBUTTONDOWN",
                                   "WM_NCHITTEST", "WM_SETCURSOR", "WM_LBUTTONUP", "WM_NCHITTEST", "WM_SETCURSOR",
                                   "WM_NCHITTEST", "WM_SETCURSOR", "WM_NCLBUTTONDOWN", "WM_NCHITTEST", "WM_SETCURSOR"));
    const LoggedMessage& down = got[4];
    EXPECT_EQ(GET_X_LPARAM(down.lParam), 30);
    EXPECT_EQ(GET_Y_LPARAM(down.lParam), 40);
    EXPECT_EQ(down.wParam & MK_LBUTTON, static_cast<WPARAM>(MK_LBUTTON));
    const LoggedMessage& nc = got[12];
    // A non-client mouse message carries the hit test result in wParam, where a client one carries
    // the button and key flags.
    EXPECT_EQ(nc.wParam, static_cast<WPARAM>(HTMENU));
    POINT cursor;
    GetCursorPos(&cursor);
    POINT origin{0, 0};
    // GetCursorPos answers in screen coordinates, so the client origin is converted before the
    // script's offsets are added.
    ClientToScreen(w, &origin);
    EXPECT_EQ(cursor.x, origin.x + 30);
    EXPECT_EQ(cursor.y, origin.y - 5);
    DestroyWindow(w);
    EXPECT_FALSE(IsMenu(menu)) << "the window's menu goes with the window";
}

TEST_F(InputTest, KeyStatesAndTheCursor)
{
    RestartHost("0 keydown LEFT\n");
    HWND w = CreateTestWindow();
    (void)w;
    MSG msg;
    // Peeking without removing lets the host's events in but leaves the key message unread, the
    // one moment when the two key states differ.
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);  // the host's events come in
    EXPECT_EQ(GetAsyncKeyState(VK_LEFT) & 0x8000, 0x8000) << "the physical state, before any message is read";
    EXPECT_EQ(GetKeyState(VK_LEFT) & 0x8000, 0) << "the message state follows the messages read";
    Drain();
    EXPECT_NE(GetKeyState(VK_LEFT) & 0x8000, 0);
    EXPECT_EQ(GetAsyncKeyState(VK_RIGHT), 0);

    RECT clip{100, 100, 200, 150};
    ClipCursor(&clip);
    SetCursorPos(500, 20);
    POINT p;
    GetCursorPos(&p);
    // The right and bottom edges of the clip lie outside it, so x = 500 is held at 199; y = 20 is
    // above the top and is raised to 100.
    EXPECT_EQ(p.x, 199);
    EXPECT_EQ(p.y, 100);
    RECT got;
    GetClipCursor(&got);
    EXPECT_EQ(got.right, 200);
    ClipCursor(nullptr);
    GetClipCursor(&got);
    // With the clip lifted, the rectangle is the whole screen again, and x = 500 can be reached
    // below.
    EXPECT_EQ(got.right, GetSystemMetrics(SM_CXSCREEN));
    SetCursorPos(500, 20);
    GetCursorPos(&p);
    EXPECT_EQ(p.x, 500);

    // ShowCursor returns the new display count, which starts at 0. The second call brings it back
    // to 0, so the cursor is not left hidden.
    EXPECT_EQ(ShowCursor(FALSE), -1);
    EXPECT_EQ(ShowCursor(TRUE), 0);
}

TEST_F(InputTest, FocusLossAndReturnAreActivationMessages)
{
    // The return is set for frame 1, so the peek below brings in only the loss and the two can be
    // checked apart.
    RestartHost("0 focusout\n1 focusin\n");
    HWND w = CreateTestWindow();
    TakeLog();
    const std::vector<UINT> watched = {WM_ACTIVATE, WM_ACTIVATEAPP, WM_SETFOCUS, WM_KILLFOCUS};
    MSG msg;
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
    EXPECT_THAT(Names(TakeMessages(watched)), ElementsAre("WM_ACTIVATE", "WM_ACTIVATEAPP", "WM_KILLFOCUS"));
    EXPECT_EQ(GetForegroundWindow(), nullptr);
    EXPECT_EQ(GetFocus(), nullptr);
    Drain();
    platform::win32::PumpHost(true);  // waiting: the next frame-keyed action comes now
    // Not the loss in reverse: the application message comes second when focus goes but first when
    // it returns.
    EXPECT_THAT(Names(TakeMessages(watched)), ElementsAre("WM_ACTIVATEAPP", "WM_ACTIVATE", "WM_SETFOCUS"));
    EXPECT_EQ(GetForegroundWindow(), w);
}

TEST_F(InputTest, AProgramThatPollsWithoutFramesStillGetsItsScript)
{
    // As a full-screen program waiting for its lost device does: it polls an empty queue
    // and presents nothing, so the focus can only come back if the script moves on.
    RestartHost("0 focusout\n100 focusin\n");
    HWND w = CreateTestWindow();
    Drain();
    ASSERT_EQ(GetForegroundWindow(), nullptr);
    MSG msg;
    int polls = 0;
    // The limit of 50 ends the loop with a failed check instead of a hang if the script stands
    // still.
    while (GetForegroundWindow() != w && polls < 50) {
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        ++polls;
    }
    EXPECT_EQ(GetForegroundWindow(), w);
    // Frame 100 must come within 11 rounds although nothing is presented; one frame for each empty
    // poll would take about a hundred.
    EXPECT_LE(polls, 11);
}

TEST_F(InputTest, ADisabledWindowGetsNoInput)
{
    RestartHost("0 click left 10 10\n0 key A\n");
    HWND w = CreateTestWindow();
    // Has to come before Drain, which delivers the scripted click and key; the window is created
    // enabled.
    EnableWindow(w, FALSE);
    EXPECT_FALSE(IsWindowEnabled(w));
    EXPECT_EQ(GetFocus(), nullptr) << "the focus leaves a disabled window";
    TakeLog();
    Drain();
    EXPECT_TRUE(TakeMessages({WM_LBUTTONDOWN, WM_LBUTTONUP, WM_KEYDOWN, WM_SYSKEYDOWN, WM_CHAR}).empty());
    EXPECT_TRUE(EnableWindow(w, TRUE)) << "it was disabled";
}

}  // namespace
