// SIGINT and SIGTERM on the headless host: the first closes the main window through the
// program's own path (WM_CLOSE, also out of a wait for input), a second one ends the
// process.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>

#include <gtest/gtest.h>

#include "host/backend.h"
#include "host/options.h"
#include "win32/run_control.h"
#include "win32/window_manager.h"
#include "windows.h"

namespace {

HWND MainWindow()
{
    platform::Options o;
    o.backend = platform::Backend::Headless;
    platform::MutableOptions() = o;
    platform::host::ActiveBackend();
    platform::win32::StartRun();
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "CloseSignalTest";
    RegisterClassA(&wc);
    return CreateWindowExA(0, "CloseSignalTest", "main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100, nullptr,
                           nullptr, nullptr, nullptr);
}

// Takes the messages until WM_CLOSE; false if the loop got WM_QUIT or an error first.
bool CloseArrives(HWND window)
{
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == WM_CLOSE)
            return msg.hwnd == window;
        DispatchMessageA(&msg);
    }
    return false;
}

// Each case runs in a process of its own, which takes one close signal only.
class CloseSignalTest : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(CloseSignalTest, SigintPostsWmCloseToTheMainWindow)
{
    EXPECT_EXIT(
        {
            HWND main = MainWindow();
            // An owned window made later is not the one asked to close.
            CreateWindowExA(0, "CloseSignalTest", "owned", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 50, main,
                            nullptr, nullptr, nullptr);
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageA(&msg);
            std::raise(SIGINT);
            std::_Exit(main && CloseArrives(main) ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// The program waits for input with a timer far off: the signal ends the wait.
TEST_F(CloseSignalTest, SigtermWakesAWaitForInput)
{
    EXPECT_EXIT(
        {
            HWND main = MainWindow();
            SetTimer(main, 1, 60 * 60 * 1000, nullptr);
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageA(&msg);
            std::thread late([] {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                kill(getpid(), SIGTERM);
            });
            const bool closed = main && CloseArrives(main);
            late.join();
            std::_Exit(closed ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(CloseSignalTest, ASecondSignalEndsTheProcess)
{
    EXPECT_EXIT(
        {
            MainWindow();
            std::raise(SIGINT);  // pending: the program has not read its messages yet
            std::raise(SIGTERM);
            std::_Exit(0);
        },
        ::testing::KilledBySignal(SIGTERM), "");
}

}  // namespace
