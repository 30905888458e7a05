// The SDL host in a real X server: its displays and modes, a window's pixels reaching the
// screen, exclusive full-screen operation with the display's mode and back, and message
// boxes made by the dialog manager.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "host/backend.h"
#include "host/host.h"
#include "host/options.h"
#include "ui/dialog.h"
#include "win32/window_manager.h"
#include "win32/window_surface.h"
#include "windows.h"

namespace {

// The lParam of each WM_SIZE that Proc received, with the client width in the low word and the
// height in the high word. It is shared by the tests, so it is cleared before the step whose sizes
// matter.
std::vector<LPARAM> sizes;

LRESULT CALLBACK Proc(HWND hwnd, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_SIZE)
        sizes.push_back(lp);
    return DefWindowProcA(hwnd, m, wp, lp);
}

class SdlHostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skipping here leaves out the test body, but gtest still calls TearDown.
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no X display";
        platform::Options o;
        o.backend = platform::Backend::Sdl;
        platform::MutableOptions() = o;
        // The options must be in place before the host is asked for. A different host ends the
        // test here, before its results could be taken for SDL's.
        ASSERT_STREQ(platform::host::ActiveHostName(), "sdl");
        WNDCLASSA wc{};
        wc.lpfnWndProc = Proc;
        wc.lpszClassName = "SdlHostTest";
        RegisterClassA(&wc);
        sizes.clear();
    }
    void TearDown() override
    {
        // The windows go first: a class cannot be unregistered while a window of it exists. The
        // host goes last, and then the options return to their defaults for the next test.
        platform::win32::DestroyAllWindows();
        UnregisterClassA("SdlHostTest", nullptr);
        platform::host::ShutdownBackend();
        platform::MutableOptions() = platform::Options{};
    }
    // Lets the host's events through for a while.
    void Pump(int ms)
    {
        // Runs for at least `ms`, since the deadline is only looked at between rounds. Each round
        // empties the queue, then sleeps 10 ms so that the wait does not keep a processor busy.
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        MSG msg;
        while (std::chrono::steady_clock::now() < end) {
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageA(&msg);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
};

// The colour of a screen pixel, read back from the X server.
bool ScreenPixel(int x, int y, unsigned* rgb)
{
    // ImageMagick's import cuts one pixel out of the root window and writes it as three raw bytes,
    // red first. Reading the root shows what is really on the screen, not what the window believes
    // it drew. If the tool is missing or fails, fewer than three bytes arrive and the function
    // returns false.
    std::string command = "import -window root -crop 1x1+" + std::to_string(x) + "+" + std::to_string(y) +
                          " -depth 8 rgb:- 2>/dev/null";
    FILE* p = popen(command.c_str(), "r");
    if (!p)
        return false;
    unsigned char c[3];
    size_t n = std::fread(c, 1, 3, p);
    pclose(p);
    if (n != 3)
        return false;
    *rgb = (c[0] << 16) | (c[1] << 8) | c[2];
    return true;
}

TEST_F(SdlHostTest, DisplaysHaveTheirDesktopModeAmongTheirModes)
{
    const auto& displays = platform::host::Displays();
    ASSERT_FALSE(displays.empty());
    for (const auto& d : displays) {
        EXPECT_FALSE(d.name.empty());
        EXPECT_GT(d.desktop.width, 0u);
        EXPECT_NE(std::find(d.modes.begin(), d.modes.end(), d.desktop), d.modes.end());
    }
    // The screen width that programs ask for is that of the first display in the list.
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), static_cast<int>(displays[0].desktop.width));
}

TEST_F(SdlHostTest, UnlockedPixelsReachTheScreen)
{
    // A popup without a caption or border, so that a point 10 pixels into the window rectangle is
    // also inside the painted client area.
    HWND w = CreateWindowExA(0, "SdlHostTest", "pixels", WS_POPUP | WS_VISIBLE, 100, 120, 64, 48, nullptr, nullptr,
                             nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    Pump(300);
    platform::win32::WindowSurfaceLock lock;
    ASSERT_TRUE(platform::win32::LockWindowSurface(w, &lock));
    // The pitch is in bytes and a pixel takes four, so pitch / 4 is the step from one row to the
    // next. The client area starts at clientOrigin within the surface, so each index is moved by
    // it.
    for (int y = 0; y < lock.clientSize.cy; ++y)
        for (int x = 0; x < lock.clientSize.cx; ++x)
            lock.pixels[(lock.clientOrigin.y + y) * (lock.pitch / 4) + lock.clientOrigin.x + x] = 0x0033CC66;
    RECT all{0, 0, lock.clientSize.cx, lock.clientSize.cy};
    platform::win32::UnlockWindowSurfaceClient(w, &all);
    Pump(300);
    // The position is asked for again because a window manager may have put the window somewhere
    // other than 100, 120.
    RECT r;
    GetWindowRect(w, &r);
    unsigned rgb = 0;
    ASSERT_TRUE(ScreenPixel(r.left + 10, r.top + 10, &rgb));
    EXPECT_EQ(rgb, 0x33CC66u);
}

TEST_F(SdlHostTest, FullScreenTakesTheDisplayAndGivesItBack)
{
    HWND w = CreateWindowExA(0, "SdlHostTest", "full", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 320, 240, nullptr,
                             nullptr, nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    Pump(200);
    const auto& d = platform::host::Displays()[0];
    // Drops the sizes from creating the window, so that what follows comes from the switch alone.
    sizes.clear();
    ASSERT_TRUE(platform::host::EnterFullScreen(w, 0, d.desktop));
    EXPECT_TRUE(platform::host::IsFullScreen(w));
    // Checked before the next Pump: WM_SIZE must have reached the procedure by the time
    // EnterFullScreen returns.
    ASSERT_FALSE(sizes.empty());
    EXPECT_EQ(LOWORD(sizes.back()), d.desktop.width);
    EXPECT_EQ(HIWORD(sizes.back()), d.desktop.height);
    Pump(300);
    RECT client;
    GetClientRect(w, &client);
    EXPECT_EQ(client.right, static_cast<LONG>(d.desktop.width));
    platform::host::LeaveFullScreen(w);
    EXPECT_FALSE(platform::host::IsFullScreen(w));
    EXPECT_EQ(platform::host::CurrentDisplayMode(0), d.desktop);
    // The test sets the windowed place and size itself. The width given is that of the whole
    // window, and the client area is expected to have the same 320, so the frame takes nothing
    // from it.
    SetWindowPos(w, HWND_NOTOPMOST, 50, 50, 320, 240, SWP_SHOWWINDOW);
    Pump(300);
    GetClientRect(w, &client);
    EXPECT_EQ(client.right, 320);
}

// A box is a dialog of the dialog manager owned by the window it is for, which it disables
// while it is up and which repaints what it covered; Escape is Cancel, or OK for a lone OK
// button, and does nothing otherwise.
TEST_F(SdlHostTest, MessageBoxesAreOwnedDialogs)
{
    HWND owner = CreateWindowExA(0, "SdlHostTest", "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 320, 240,
                                 nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(owner, nullptr);
    Pump(200);
    struct Case {
        UINT style;
        std::vector<WPARAM> keys;
        int answer;
    };
    // Return presses the default button, so MB_DEFBUTTON2 makes it answer No. In the last case
    // Escape must be ignored: only then does the Return after it reach the box and give Yes.
    const Case cases[] = {
        {MB_OKCANCEL, {VK_ESCAPE}, IDCANCEL},
        {MB_OK | MB_ICONERROR, {VK_ESCAPE}, IDOK},
        {MB_YESNO | MB_DEFBUTTON2, {VK_RETURN}, IDNO},
        {MB_YESNO, {VK_ESCAPE, VK_RETURN}, IDYES},
    };
    for (const Case& c : cases) {
        HWND seenOwner = nullptr;
        BOOL ownerEnabled = TRUE;
        char caption[32] = {}, text[32] = {};
        // MessageBoxA does not return until the box is answered, so its state is recorded from
        // this hook while it is up. The keys are posted, not sent, so that they wait in the queue
        // for the box's own message loop.
        platform::ui::SetDialogStartHook([&](HWND box) {
            seenOwner = GetWindow(box, GW_OWNER);
            ownerEnabled = IsWindowEnabled(owner);
            GetWindowTextA(box, caption, sizeof caption);
            // 0xFFFF is the id of the control that holds the message text.
            GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
            for (WPARAM key : c.keys)
                PostMessageA(box, WM_KEYDOWN, key, 1);
        });
        // Clears any paint already due, so that an update region found after the box has closed
        // was caused by the box.
        ValidateRect(owner, nullptr);
        EXPECT_EQ(MessageBoxA(owner, "Something went wrong.", "main", c.style), c.answer) << c.style;
        EXPECT_EQ(seenOwner, owner);
        EXPECT_FALSE(ownerEnabled);
        EXPECT_STREQ(caption, "main");
        EXPECT_STREQ(text, "Something went wrong.");
        EXPECT_TRUE(IsWindowEnabled(owner));
        EXPECT_TRUE(GetUpdateRect(owner, nullptr, FALSE)) << "the owner paints again";
    }
    // The hook refers to locals of the loop body, so it must not stay set once they are gone.
    platform::ui::SetDialogStartHook(nullptr);
}

}  // namespace
