// The headless host: its virtual display, full-screen operation, the fixed-step timing of
// the script, the wake at the end of a frame drag, a click on a disabled owner, and the
// capture file.
#include <algorithm>
#include <cstdio>
#include <fstream>

#include <gtest/gtest.h>
#include <unistd.h>

#include "host/backend.h"
#include "host/host.h"
#include "host/options.h"
#include "win32/run_control.h"
#include "win32/window_manager.h"
#include "win32/window_surface.h"
#include "windows.h"

namespace {

// Log filled by Proc: the lParam of a WM_SIZE, or a key-down marked by 0xFFFF in the high word.
// The tests clear it after creating their window, so that sizes reported during creation do not
// count.
std::vector<UINT> sizes;

LRESULT CALLBACK Proc(HWND hwnd, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_SIZE)
        sizes.push_back(static_cast<UINT>(lp));
    // The key code goes in the low word, so key A (0x41) is logged as 0xFFFF0041. Key-ups are not
    // logged, which is why a scripted `key A` adds one entry and not two.
    if (m == WM_KEYDOWN)
        sizes.push_back(0xFFFF0000u | static_cast<UINT>(wp));
    return DefWindowProcA(hwnd, m, wp, lp);
}

bool sizeMoveEnded = false;

LRESULT CALLBACK SizeMoveProc(HWND hwnd, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_EXITSIZEMOVE)
        sizeMoveEnded = true;
    return Proc(hwnd, m, wp, lp);
}

class HeadlessHostTest : public ::testing::Test {
protected:
    void Start(platform::Options options)
    {
        options.backend = platform::Backend::Headless;
        platform::MutableOptions() = options;
        platform::host::ActiveBackend();
        platform::win32::StartRun();
        WNDCLASSA wc{};
        wc.lpfnWndProc = Proc;
        wc.lpszClassName = "HeadlessHostTest";
        RegisterClassA(&wc);
        sizes.clear();
    }
    void TearDown() override
    {
        platform::win32::DestroyAllWindows();
        UnregisterClassA("HeadlessHostTest", nullptr);
        platform::host::ShutdownBackend();
        platform::MutableOptions() = platform::Options{};
        for (const std::string& f : files)
            std::remove(f.c_str());
    }
    void StartWithScript(const char* text)
    {
        platform::Options o;
        o.inputScript = TempFile(".txt");
        std::ofstream(o.inputScript) << text;
        Start(o);
    }
    HWND Window()
    {
        return CreateWindowExA(0, "HeadlessHostTest", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100, nullptr,
                               nullptr, nullptr, nullptr);
    }
    std::string TempFile(const char* suffix)
    {
        // The tests run as processes of their own at the same time: the name is this one's.
        std::string path = ::testing::TempDir() + "headless_host_test_" +
                           ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                           std::to_string(getpid()) + "_" + std::to_string(files.size()) + suffix;
        files.push_back(path);
        return path;
    }
    std::vector<std::string> files;
};

TEST_F(HeadlessHostTest, TheVirtualDisplayHasItsDocumentedModes)
{
    Start({});
    const auto& displays = platform::host::Displays();
    ASSERT_EQ(displays.size(), 1u);
    const auto& d = displays[0];
    EXPECT_EQ(d.desktop, (platform::host::DisplayMode{1024, 768, 60, 22}));
    auto has = [&](platform::host::DisplayMode m) { return std::find(d.modes.begin(), d.modes.end(), m) != d.modes.end(); };
    EXPECT_TRUE(has({640, 480, 60, 22}));
    EXPECT_TRUE(has({1920, 1080, 75, 23}));
    EXPECT_FALSE(has({1920, 1200, 60, 22}));
    // 52 modes in all.
    EXPECT_EQ(d.modes.size(), 13u * 2u * 2u);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);

    // The first backend must be gone before Start runs again, so that the display is built anew
    // from the second set of options. The configured desktop is then expected as the last entry of
    // the mode list.
    platform::host::ShutdownBackend();
    platform::Options o;
    o.desktop = {1000, 700, 50, 23};
    Start(o);
    EXPECT_EQ(platform::host::Displays()[0].desktop, (platform::host::DisplayMode{1000, 700, 50, 23}));
    EXPECT_EQ(platform::host::Displays()[0].modes.back(), platform::host::Displays()[0].desktop);
}

TEST_F(HeadlessHostTest, FullScreenSwitchesTheModeAndSizesTheWindow)
{
    Start({});
    HWND w = Window();
    sizes.clear();
    EXPECT_FALSE(platform::host::EnterFullScreen(w, 0, {700, 500, 60, 22})) << "not a mode of the display";
    ASSERT_TRUE(platform::host::EnterFullScreen(w, 0, {800, 600, 75, 23}));
    EXPECT_TRUE(platform::host::IsFullScreen(w));
    EXPECT_EQ(platform::host::CurrentDisplayMode(0), (platform::host::DisplayMode{800, 600, 75, 23}));
    // The log was cleared before both calls, so a single entry also shows that the refused mode
    // sent no WM_SIZE. The low word of the entry is the width, the high word the height.
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(LOWORD(sizes[0]), 800);
    EXPECT_EQ(HIWORD(sizes[0]), 600);
    platform::host::LeaveFullScreen(w);
    EXPECT_FALSE(platform::host::IsFullScreen(w));
    EXPECT_EQ(platform::host::CurrentDisplayMode(0), platform::host::Displays()[0].desktop);
}

TEST_F(HeadlessHostTest, SecondsAreFramesOnTheFixedStepClock)
{
    std::string script = TempFile(".txt");
    std::ofstream(script) << "0.5s key A\n";
    platform::Options o;
    o.inputScript = script;
    o.fixedStepSeconds = 0.25;
    Start(o);
    HWND w = Window();
    sizes.clear();
    MSG msg;
    // Each pass drains the queue, checks, then presents a frame, which moves the clock by 0.25 s.
    // The passes therefore poll at 0, 0.25 and 0.5 s, and the key set for 0.5 s first shows up in
    // the third.
    for (int frame = 1; frame <= 3; ++frame) {
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        EXPECT_EQ(sizes.size(), frame <= 2 ? 0u : 1u) << "after frame " << frame - 1;
        platform::host::FramePresented(w);
    }
}

// A program that polls for time to pass before its first frame (whose elapsed time reads 0)
// gets one step of the fixed clock per wait, and scripted input keeps its frame.
TEST_F(HeadlessHostTest, AWaitForTimeMovesTheFixedClockOneStepPerFrame)
{
    std::string script = TempFile(".txt");
    std::ofstream(script) << "1 key A\n";
    platform::Options o;
    o.inputScript = script;
    o.fixedStepSeconds = 0.25;
    Start(o);
    HWND w = Window();
    sizes.clear();
    auto now = [] {
        LARGE_INTEGER c, f;
        QueryPerformanceCounter(&c);
        QueryPerformanceFrequency(&f);
        return static_cast<double>(c.QuadPart) / static_cast<double>(f.QuadPart);
    };
    MSG msg;
    // The inner loop ends on the one poll that finds nothing, so `times` counts empty polls
    // exactly, even if messages arrive in between.
    auto pollEmpty = [&](int times) {
        for (int i = 0; i < times; ++i)
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageA(&msg);
    };
    const double start = now();
    // Nine empty polls leave the clock alone; the tenth counts as a wait for time and adds one
    // step of 0.25 s.
    pollEmpty(9);
    EXPECT_DOUBLE_EQ(now(), start);
    pollEmpty(1);
    EXPECT_NEAR(now() - start, 0.25, 1e-6) << "the tenth empty poll";
    // Without a presented frame, 30 more empty polls add no second step, but they do let the key
    // action of frame 1 run. Presenting a frame then brings the clock to 0.5 s and allows a new
    // wait, whose ten polls bring it to 0.75 s.
    pollEmpty(30);
    EXPECT_NEAR(now() - start, 0.25, 1e-6) << "one step per frame";
    EXPECT_EQ(sizes.size(), 1u) << "a further wait without a frame runs the next action";
    platform::host::FramePresented(w);
    EXPECT_NEAR(now() - start, 0.5, 1e-6);
    pollEmpty(10);
    EXPECT_NEAR(now() - start, 0.75, 1e-6);
}

// A loop that paused for a drag of the frame waits in GetMessage while the drag goes on.
// The drag's end gives it a message, as the end of the drag's modal loop returns to it on
// Windows, so that it draws again at once: not only with the next input (here a key half
// a minute later). The drag shrinks the window, so no paint is due either.
TEST_F(HeadlessHostTest, TheEndOfAFrameDragWakesAWaitingLoop)
{
    // The drag starts well after the window is made, so that a loaded machine does not let
    // it end before the procedure that watches for its end is in place.
    StartWithScript("0.5s resize 150 60\n30s key A\n");
    sizeMoveEnded = false;
    HWND w = Window();
    SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SizeMoveProc));
    MSG msg;
    for (;;) {
        ASSERT_GT(GetMessageA(&msg, nullptr, 0, 0), 0);
        if (sizeMoveEnded)
            break;  // the drag ended before or inside this wait
        // The key, or the close request once no input can come: the wake never came.
        if (msg.message == WM_KEYDOWN || msg.message == WM_CLOSE)
            break;
        DispatchMessageA(&msg);
    }
    EXPECT_TRUE(sizeMoveEnded);
    EXPECT_NE(msg.message, static_cast<UINT>(WM_KEYDOWN)) << "the loop slept until the next input";
    RECT client;
    GetClientRect(w, &client);
    EXPECT_EQ(client.right, 150);
    EXPECT_EQ(client.bottom, 60);
}

// A click on a window that its modal dialog disabled brings the dialog forward.
TEST_F(HeadlessHostTest, AClickOnADisabledOwnerActivatesItsDialog)
{
    StartWithScript("0.5s click left 20 20\n");  // after the dialog is made, on a loaded machine too
    HWND owner = Window();
    HWND dialog = CreateWindowExA(0, "HeadlessHostTest", "", WS_POPUP | WS_CAPTION | WS_VISIBLE, 300, 300, 100, 50,
                                  owner, nullptr, nullptr, nullptr);
    ASSERT_TRUE(dialog);
    SetActiveWindow(owner);
    EnableWindow(owner, FALSE);
    ASSERT_EQ(GetActiveWindow(), owner);
    MSG msg;
    while (GetActiveWindow() != dialog && GetMessageA(&msg, nullptr, 0, 0) > 0 && msg.message != WM_CLOSE)
        DispatchMessageA(&msg);
    EXPECT_EQ(GetActiveWindow(), dialog);
}

TEST_F(HeadlessHostTest, TheCaptureFileHoldsTheLastFrame)
{
    platform::Options o;
    o.capturePath = TempFile(".png");
    Start(o);
    HWND w = Window();
    platform::win32::WindowSurfaceLock lock;
    ASSERT_TRUE(platform::win32::LockWindowSurface(w, &lock));
    // The pitch is in bytes and a pixel takes four, hence the division. The client origin is added
    // because the locked surface can begin outside the client area.
    for (int y = 0; y < lock.clientSize.cy; ++y)
        for (int x = 0; x < lock.clientSize.cx; ++x)
            lock.pixels[(lock.clientOrigin.y + y) * (lock.pitch / 4) + lock.clientOrigin.x + x] = 0x00FF8000;
    RECT all{0, 0, lock.clientSize.cx, lock.clientSize.cy};
    platform::win32::UnlockWindowSurfaceClient(w, &all);
    platform::host::FramePresented(w);
    ASSERT_TRUE(platform::win32::WriteCaptureFile());
    std::ifstream png(o.capturePath, std::ios::binary);
    // 24 bytes reach just far enough into a PNG: 8 of signature, 4 of chunk length, 4 of chunk
    // type, then width at 16 and height at 20, both big-endian. The letters "PNG" start at the
    // second byte.
    char header[24] = {};
    png.read(header, sizeof header);
    EXPECT_EQ(std::string(header + 1, 3), "PNG");
    // The casts to unsigned char prevent sign extension: the width 200 is the byte 0xC8, which
    // would be negative as a signed char and spoil the result.
    auto be32 = [&](int at) {
        return (static_cast<unsigned char>(header[at]) << 24) | (static_cast<unsigned char>(header[at + 1]) << 16) |
               (static_cast<unsigned char>(header[at + 2]) << 8) | static_cast<unsigned char>(header[at + 3]);
    };
    // The window was created as 200 x 100 with an overlapped style, so this also expects the host
    // to take nothing off the client area for a frame.
    EXPECT_EQ(be32(16), 200) << "width of the client area";
    EXPECT_EQ(be32(20), 100);
}

}  // namespace
