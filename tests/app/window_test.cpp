// The shell's window on the headless host: size changes, minimize and maximize, the
// windowed/full-screen switch with its menu and style, the settings command, the messages
// the base handler answers, and the close.
#include "shell_fixture.h"
#include "ui/dialog.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// With a null name, GetModuleHandleA gives the handle of the running executable, which is the
// instance the Create calls in these tests pass on.
const HINSTANCE kInstance = GetModuleHandleA(nullptr);
// A bare popup with no caption or frame, so the client area can fill the screen. The test that
// compares against it masks WS_MAXIMIZE off the live style first.
constexpr DWORD kFullScreenStyle = WS_POPUP | WS_SYSMENU | WS_VISIBLE;

// RECT is a plain C struct without operator==, so the four edges are compared one by one. The
// match is exact, with no tolerance for a pixel of drift.
bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Each test begins with a created window and an empty event log, so what Take() returns in a test
// body was caused by that body. Tests that need a differently prepared app first close this one
// and create their own.
class WindowBehaviour : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // A fatal failure here skips the test body, but googletest still runs TearDown, which is
        // one reason the window is checked for null there.
        ASSERT_EQ(app.Create(kInstance), S_OK);
        // Drops the events of creation. ElementsAre matches the whole list, so leftovers from
        // Create would fail the first expectation of a test.
        app.Take();
    }
    void TearDown() override
    {
        // A test may have installed a lambda that captures one of its locals by reference. That
        // local is gone by now, so the hook is removed before anything else runs.
        platform::ui::SetDialogStartHook(nullptr);
        // Several tests close the window themselves, which leaves mainWindow null, and then there
        // is nothing left to close.
        if (app.mainWindow)
            SendMessageA(app.mainWindow, WM_CLOSE, 0, 0);
        ShellTest::TearDown();
    }

    // Compares the recorded back buffer with the live client area, so call it after the reset that
    // follows a size change. In the middle of a drag the two differ, because the reset waits for
    // the end.
    void ExpectBackBufferIsClient()
    {
        SIZE client = ClientSize(app.mainWindow);
        EXPECT_EQ(app.backBufferDesc.Width, static_cast<UINT>(client.cx));
        EXPECT_EQ(app.backBufferDesc.Height, static_cast<UINT>(client.cy));
    }

    RecordingApp app;
};

TEST_F(WindowBehaviour, ADragResetsOnceAtItsEndAndOnlyForANewSize)
{
    // Windows brackets a mouse drag with this message and WM_EXITSIZEMOVE. Sending the pair by
    // hand stands for the drag, and the two sizes in between, 450x350 and 500x380, must together
    // cost a single reset.
    SendMessageA(app.mainWindow, WM_ENTERSIZEMOVE, 0, 0);
    SetWindowPos(app.mainWindow, nullptr, 0, 0, 450, 350, SWP_NOMOVE | SWP_NOZORDER);
    SetWindowPos(app.mainWindow, nullptr, 0, 0, 500, 380, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_FALSE(app.active) << "paused while dragging";
    EXPECT_THAT(app.Take(), IsEmpty());
    SendMessageA(app.mainWindow, WM_EXITSIZEMOVE, 0, 0);
    EXPECT_THAT(app.Take(), ElementsAre("lost", "reset"));
    EXPECT_TRUE(app.active);
    ExpectBackBufferIsClient();

    // A move changes the window rectangle, not the back buffer.
    SendMessageA(app.mainWindow, WM_ENTERSIZEMOVE, 0, 0);
    // SWP_NOSIZE makes the call ignore the 0, 0 size, so only the position changes. The back
    // buffer still fits, and the end of the move has nothing to reset.
    SetWindowPos(app.mainWindow, nullptr, 40, 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    SendMessageA(app.mainWindow, WM_EXITSIZEMOVE, 0, 0);
    EXPECT_THAT(app.Take(), IsEmpty());
    RECT window{};
    GetWindowRect(app.mainWindow, &window);
    // The move must still reach windowedRect, since that is the rectangle a return from full
    // screen is expected to restore.
    EXPECT_TRUE(SameRect(app.windowedRect, window));
}

TEST_F(WindowBehaviour, MinimizeAndRestoreAreOnePauseAndNoReset)
{
    ShowWindow(app.mainWindow, SW_MINIMIZE);
    EXPECT_TRUE(app.minimized);
    EXPECT_FALSE(app.active);
    // One minimize must count as exactly one pause, because the single restore below has to be
    // enough to make the app active again.
    EXPECT_EQ(app.pauseCount, 1);
    ShowWindow(app.mainWindow, SW_RESTORE);
    EXPECT_FALSE(app.minimized);
    EXPECT_TRUE(app.active);
    EXPECT_THAT(app.Take(), IsEmpty()) << "the client size did not change";
}

TEST_F(WindowBehaviour, MaximizeAndRestoreResetEachTime)
{
    SIZE before = ClientSize(app.mainWindow);
    // No drag brackets this size change, so the reset comes at once instead of waiting for
    // WM_EXITSIZEMOVE. The restore below changes the client size again and pays for a second
    // reset.
    ShowWindow(app.mainWindow, SW_MAXIMIZE);
    EXPECT_TRUE(app.maximized);
    EXPECT_THAT(app.Take(), ElementsAre("lost", "reset"));
    ExpectBackBufferIsClient();
    EXPECT_GT(app.backBufferDesc.Width, static_cast<UINT>(before.cx));
    ShowWindow(app.mainWindow, SW_RESTORE);
    EXPECT_FALSE(app.maximized);
    EXPECT_THAT(app.Take(), ElementsAre("lost", "reset"));
    EXPECT_EQ(app.backBufferDesc.Width, static_cast<UINT>(before.cx));
    EXPECT_TRUE(app.active);

    // From minimized straight to maximized: the minimize's pause ends there.
    ShowWindow(app.mainWindow, SW_MINIMIZE);
    ShowWindow(app.mainWindow, SW_MAXIMIZE);
    EXPECT_TRUE(app.active);
    EXPECT_FALSE(app.minimized);
}

TEST_F(WindowBehaviour, AltEnterOnTheSameDeviceResetsAndMovesTheMenu)
{
    // The menu, style and rectangle are copied before the switch, so the way back is checked
    // against values the switch cannot have altered.
    HMENU menu = GetMenu(app.mainWindow);
    ASSERT_NE(menu, nullptr);
    DWORD style = app.windowedStyle;
    RECT windowedRect = app.windowedRect;

    Command(app, CommandToggleFullScreen);
    EXPECT_THAT(app.Take(), ElementsAre("adjust", "lost", "reset")) << "no new device";
    EXPECT_FALSE(app.windowed);
    EXPECT_FALSE(app.settings.windowed);
    // The window has no menu in full screen; the handle moves to savedMenu, and the same handle
    // must be back on the window after the second switch.
    EXPECT_EQ(GetMenu(app.mainWindow), nullptr);
    EXPECT_EQ(app.savedMenu, menu);
    // GetWindowLongA returns a signed LONG and WS_POPUP is the top bit, so the value is cast to
    // DWORD before the comparison. WS_MAXIMIZE is masked out because it reflects the window's
    // state, not the chosen style.
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(app.mainWindow, GWL_STYLE)) & ~WS_MAXIMIZE, kFullScreenStyle);
    EXPECT_EQ(app.backBufferDesc.Width, 1024u) << "the desktop's mode";
    EXPECT_EQ(app.backBufferDesc.Height, 768u);
    EXPECT_EQ(app.presentParams.Windowed, FALSE);
    // Direct3D 9 takes a refresh rate only for a full-screen device. The value must therefore go
    // back to 0 on the return to a window, as checked further down.
    EXPECT_EQ(app.presentParams.FullScreen_RefreshRateInHz, 60u);
    EXPECT_EQ(app.presentParams.PresentationInterval, static_cast<UINT>(D3DPRESENT_INTERVAL_DEFAULT));
    EXPECT_TRUE(app.active);
    EXPECT_FALSE(app.sizeChangeSuspended);

    Command(app, CommandToggleFullScreen);
    EXPECT_THAT(app.Take(), ElementsAre("adjust", "lost", "reset"));
    EXPECT_TRUE(app.windowed);
    EXPECT_EQ(GetMenu(app.mainWindow), menu);
    EXPECT_EQ(app.savedMenu, nullptr);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(app.mainWindow, GWL_STYLE)), style);
    RECT window{};
    GetWindowRect(app.mainWindow, &window);
    EXPECT_TRUE(SameRect(window, windowedRect)) << "back at the windowed rectangle";
    ExpectBackBufferIsClient();
    EXPECT_EQ(app.presentParams.Windowed, TRUE);
    EXPECT_EQ(app.presentParams.FullScreen_RefreshRateInHz, 0u);
    EXPECT_EQ(app.presentParams.PresentationInterval, static_cast<UINT>(D3DPRESENT_INTERVAL_IMMEDIATE));
}

TEST_F(WindowBehaviour, PresentParametersOfAWindowedDevice)
{
    // A reference to the app's own structure, not a copy, so these are the values the app holds
    // after creating the device.
    const D3DPRESENT_PARAMETERS& pp = app.presentParams;
    SIZE client = ClientSize(app.mainWindow);
    EXPECT_EQ(pp.BackBufferWidth, static_cast<UINT>(client.cx));
    EXPECT_EQ(pp.BackBufferHeight, static_cast<UINT>(client.cy));
    EXPECT_EQ(pp.BackBufferFormat, D3DFMT_X8R8G8B8) << "the exact HAL combination";
    EXPECT_EQ(pp.BackBufferCount, 1u);
    EXPECT_EQ(pp.MultiSampleType, D3DMULTISAMPLE_NONE);
    EXPECT_EQ(pp.MultiSampleQuality, 0u);
    EXPECT_EQ(pp.SwapEffect, D3DSWAPEFFECT_DISCARD);
    EXPECT_EQ(pp.hDeviceWindow, app.mainWindow);
    EXPECT_EQ(pp.Windowed, TRUE);
    EXPECT_EQ(pp.EnableAutoDepthStencil, TRUE);
    EXPECT_EQ(pp.AutoDepthStencilFormat, D3DFMT_D16);
    // With this flag the depth contents are undefined after Present, so a frame cannot rely on the
    // depth left by the one before.
    EXPECT_EQ(pp.Flags, static_cast<DWORD>(D3DPRESENTFLAG_DISCARD_DEPTHSTENCIL));
    EXPECT_EQ(app.focusWindow, app.mainWindow);
    EXPECT_STREQ(app.deviceLine, "HAL (pure hw vp): Virtual HAL adapter");
}

TEST_F(WindowBehaviour, F2InFullScreenReturnsToAWindowFirstAndACancelledDialogChangesNothing)
{
    Command(app, CommandToggleFullScreen);
    app.Take();
    bool dialogShown = false;
    // The cancel is posted, not sent, so it waits in the queue until the dialog's message loop
    // picks it up after the start has finished. The flag proves that the dialog really opened.
    platform::ui::SetDialogStartHook([&dialogShown](HWND dialog) {
        dialogShown = true;
        PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    Command(app, CommandConfigureDisplay);
    EXPECT_TRUE(app.windowed);
    EXPECT_NE(GetMenu(app.mainWindow), nullptr);
    EXPECT_THAT(app.Take(), ElementsAre("adjust", "lost", "reset")) << "the switch, and no rebuild";
    EXPECT_TRUE(dialogShown) << "the dialog opened over the window";
    EXPECT_TRUE(app.active);
}

TEST_F(WindowBehaviour, ClosingFromFullScreenLetsTheHeldMenuGoToo)
{
    Command(app, CommandToggleFullScreen);
    // Destroying a window destroys only the menu attached to it. This one is detached, so the app
    // has to destroy it on close, and the handle is kept here to ask IsMenu afterwards.
    HMENU held = app.savedMenu;
    ASSERT_NE(held, nullptr);
    app.Take();
    SendMessageA(app.mainWindow, WM_CLOSE, 0, 0);
    EXPECT_THAT(app.Take(), ElementsAre("lost", "destroy", "shutdown"));
    EXPECT_FALSE(IsMenu(held));
    EXPECT_EQ(app.savedMenu, nullptr);
}

TEST_F(WindowBehaviour, TheBaseHandlerAnswersForFullScreenOperation)
{
    HWND w = app.mainWindow;
    // Windowed: the defaults.
    EXPECT_NE(SendMessageA(w, WM_NCHITTEST, 0, MAKELPARAM(-5000, -5000)), HTCLIENT);

    Command(app, CommandToggleFullScreen);
    // The point lies far outside the window. The default handler did not call it client area a
    // moment ago, so HTCLIENT now shows that the full-screen answer ignores the position.
    EXPECT_EQ(SendMessageA(w, WM_NCHITTEST, 0, MAKELPARAM(-5000, -5000)), HTCLIENT);
    // TRUE marks a command the base handler kept for itself; one that falls through to the default
    // handling returns 0, as the SC_MOVE | 2 case shows.
    for (WPARAM command : {SC_MOVE, SC_SIZE, SC_MAXIMIZE, SC_KEYMENU, SC_MONITORPOWER})
        EXPECT_EQ(SendMessageA(w, WM_SYSCOMMAND, command, 0), TRUE) << std::hex << command;
    EXPECT_FALSE(IsZoomed(w)) << "the maximize was swallowed";
    // SC_MOVE is 0xF010, so this sends 0xF012. Windows uses the low four bits internally, and
    // since the handler does not mask them off, the value matches none of its cases and falls
    // through.
    EXPECT_EQ(SendMessageA(w, WM_SYSCOMMAND, SC_MOVE | 2, 0), 0) << "the whole value is compared";

    // A visible cursor is set first, so the null found below must come from the handler.
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    EXPECT_EQ(SendMessageA(w, WM_SETCURSOR, reinterpret_cast<WPARAM>(w), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)), TRUE);
    EXPECT_EQ(GetCursor(), nullptr) << "no window cursor in full-screen operation";

    for (WPARAM event : {PBT_APMQUERYSUSPEND, PBT_APMRESUMESUSPEND})
        EXPECT_EQ(SendMessageA(w, WM_POWERBROADCAST, event, 0), TRUE);

    // The structure starts zeroed and the message is sent by hand, so the 100 by 100 minimum can
    // only have been written by the handling of this message.
    MINMAXINFO info{};
    SendMessageA(w, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.ptMinTrackSize.x, 100);
    EXPECT_EQ(info.ptMinTrackSize.y, 100);

    // Sent directly instead of through Command, to see the result: a handled command answers 0.
    EXPECT_EQ(SendMessageA(w, WM_COMMAND, CommandToggleFullScreen, 0), 0);
    EXPECT_TRUE(app.windowed);
}

TEST_F(WindowBehaviour, AltEnterToAnotherAdapterRecreatesTheDevice)
{
    // The full-screen half on a second adapter, as the settings dialog could leave it.
    SendMessageA(app.mainWindow, WM_CLOSE, 0, 0);
    // The adapters must be in place before Create, which builds the enumerator's list and picks
    // the first adapter's HAL device.
    d3d9::test::SetAdapters({HalAdapter("First adapter"), HalAdapter("Second adapter")});
    RecordingApp two;
    ASSERT_EQ(two.Create(kInstance), S_OK);
    EXPECT_STREQ(two.deviceLine, "HAL (pure hw vp): First adapter");
    auto* second = two.enumerator.adapters->AtAs<AdapterEntry>(1);
    auto* hal = second->devices->AtAs<DeviceEntry>(0);
    ModeChoice& fs = two.settings.fullScreenChoice;
    // Looks for a full-screen combination with an X8R8G8B8 back buffer. The loop does not stop at
    // a hit, so the last match is kept. Combination, adapter and device are then set together,
    // because they must describe the same device.
    for (std::uint32_t c = 0; c < hal->formatCombos->Size(); ++c) {
        auto* combo = hal->formatCombos->AtAs<FormatCombo>(c);
        if (!combo->windowed && combo->backBufferFormat == D3DFMT_X8R8G8B8)
            fs.combo = combo;
    }
    ASSERT_NE(fs.combo, nullptr);
    fs.adapter = second;
    fs.device = hal;
    two.Take();

    Command(two, CommandToggleFullScreen);
    // Compared with a switch on the same device, a destroy, a second adjust and a create come
    // between lost and reset.
    EXPECT_THAT(two.Take(), ElementsAre("adjust", "lost", "destroy", "adjust", "create", "reset"));
    EXPECT_STREQ(two.deviceLine, "HAL (pure hw vp): Second adapter");
    EXPECT_FALSE(two.windowed);
    // The windowed choice still names the first adapter, so the way back replaces the device as
    // well.
    Command(two, CommandToggleFullScreen);
    EXPECT_THAT(two.Take(), ElementsAre("adjust", "lost", "destroy", "adjust", "create", "reset"));
    EXPECT_STREQ(two.deviceLine, "HAL (pure hw vp): First adapter");
    EXPECT_TRUE(two.windowed);
}

TEST_F(WindowBehaviour, AFailedSwitchToFullScreenReturnsToAWindowBeforeItsBox)
{
    // Armed after SetUp has created the device, so the failure strikes the reset of the switch
    // below.
    d3d9::test::FailReset(D3DERR_INVALIDCALL);
    HMENU menu = GetMenu(app.mainWindow);
    Command(app, CommandToggleFullScreen);
    EXPECT_THAT(TakeBoxes(),
                ElementsAre("shell test|error|Could not reset the Direct3D device.\n\nThis sample will now exit."))
        << "one box: the command's second report is silent";
    EXPECT_TRUE(app.windowed);
    EXPECT_TRUE(app.settings.windowed);
    // No "reset" is logged, since the call failed. The second "adjust" belongs to the return to a
    // window, which comes before the device is destroyed.
    EXPECT_THAT(app.Take(), ElementsAre("adjust", "lost", "adjust", "destroy", "shutdown"));
    EXPECT_EQ(app.mainWindow, nullptr);
    EXPECT_FALSE(IsMenu(menu)) << "the menu was back on the window when it closed";
}

TEST_F(WindowBehaviour, ConfinementFollowsTheMode)
{
    SendMessageA(app.mainWindow, WM_CLOSE, 0, 0);
    RecordingApp confined;
    confined.confineCursorInFullScreen = true;
    ASSERT_EQ(confined.Create(kInstance), S_OK);
    RECT clip{}, screen{};
    // Taken while still windowed and unconfined, so it is the baseline that the release must
    // restore.
    GetClipCursor(&screen);

    Command(confined, CommandToggleFullScreen);
    RECT window{};
    GetWindowRect(confined.mainWindow, &window);
    GetClipCursor(&clip);
    EXPECT_TRUE(SameRect(clip, window)) << "confined to the window after the reset";

    Command(confined, CommandToggleFullScreen);
    GetClipCursor(&clip);
    EXPECT_TRUE(SameRect(clip, screen)) << "released back in a window";
}

TEST_F(WindowBehaviour, WithoutAFullScreenChoiceAltEnterDoesNothing)
{
    SendMessageA(app.mainWindow, WM_CLOSE, 0, 0);
    RecordingApp windowedOnly;
    // Set before Create, so the enumeration already leaves full-screen combinations out and the
    // switch finds no choice to use.
    windowedOnly.enumerator.windowedOnly = true;
    ASSERT_EQ(windowedOnly.Create(kInstance), S_OK);
    windowedOnly.Take();
    Command(windowedOnly, CommandToggleFullScreen);
    EXPECT_THAT(windowedOnly.Take(), IsEmpty());
    EXPECT_TRUE(windowedOnly.windowed);
    EXPECT_TRUE(windowedOnly.active);
    EXPECT_THAT(TakeBoxes(), IsEmpty());
}

TEST_F(WindowBehaviour, EscAndAltXCloseThroughTheAccelerators)
{
    SendMessageA(app.mainWindow, WM_CLOSE, 0, 0);
    // Each round restarts the host with its own key script. In the second one ALT is held down
    // around X, so the accelerator sees the combination.
    for (const char* keys : {"1 key ESCAPE\n", "1 keydown ALT\n1 key X\n1 keyup ALT\n"}) {
        SCOPED_TRACE(keys);
        RestartHost(keys);
        RecordingApp closing;
        ASSERT_EQ(closing.Create(kInstance), S_OK);
        EXPECT_EQ(closing.Run(), 0);
        std::vector<std::string> events = closing.Take();
        // The iterator arithmetic below needs at least three events. Run may log more before the
        // close, so only the last three are compared.
        ASSERT_GE(events.size(), 3u);
        EXPECT_THAT(std::vector<std::string>(events.end() - 3, events.end()),
                    ElementsAre("lost", "destroy", "shutdown"));
        EXPECT_EQ(closing.mainWindow, nullptr);
    }
}

}  // namespace
