/*
 * Gives each window test a fresh headless host and a window class whose procedure records what it
 * receives. SetUp restarts the host and registers the class; messages then pass through
 * RecordingProc into the shared log, on to the test's handler and, if that declines, to
 * DefWindowProcA. Tests pump the queue with Drain and read the log with TakeLog or TakeMessages,
 * both of which empty it. The log and handler are static, so SetUp and TearDown must reset them to
 * keep tests apart.
 */
#include "window_test_support.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <unistd.h>

#include "host/backend.h"
#include "host/options.h"
#include "win32/run_control.h"
#include "win32/window_manager.h"

// Static because RecordingProc is a plain callback without a pointer to the fixture.
std::vector<LoggedMessage> WindowTest::log;
MessageHandler WindowTest::handler;

namespace {

LRESULT CALLBACK RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Logged before the handler runs, so a message comes ahead of any that its handling sends, and
    // answered messages are logged too.
    WindowTest::log.push_back({hwnd, message, wParam, lParam});
    LRESULT result = 0;
    if (WindowTest::handler && WindowTest::handler(hwnd, message, wParam, lParam, &result))
        return result;
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// The temporary script file of the current run, for TearDown to delete; empty if there is none.
std::string scriptPath;

}  // namespace

void WindowTest::SetUp()
{
    log.clear();
    handler = nullptr;
    RestartHost();
    WNDCLASSA wc{};
    wc.lpfnWndProc = RecordingProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "Recording";
    // A leftover registration would make RegisterClassA fail. The restart above has already
    // destroyed the windows, and a class that still has windows cannot be unregistered.
    UnregisterClassA("Recording", nullptr);
    ASSERT_NE(RegisterClassA(&wc), 0);
}

void WindowTest::TearDown()
{
    // Windows go before their class and before the host that shows them.
    platform::win32::DestroyAllWindows();
    UnregisterClassA("Recording", nullptr);
    handler = nullptr;
    log.clear();
    platform::host::ShutdownBackend();
    platform::MutableOptions() = platform::Options{};
    if (!scriptPath.empty()) {
        std::remove(scriptPath.c_str());
        scriptPath.clear();
    }
}

void WindowTest::RestartHost(const std::string& script, double fixedStep)
{
    // Old windows and backend go before the new options are stored, and those are in place before
    // ActiveBackend is called. The window class is not touched, so a test can restart the host and
    // create windows straight away.
    platform::win32::DestroyAllWindows();
    platform::host::ShutdownBackend();
    platform::Options options;
    options.backend = platform::Backend::Headless;
    options.fixedStepSeconds = fixedStep;
    if (!script.empty()) {
        char path[] = "/tmp/afterimage_scriptXXXXXX";
        // mkstemp fills in the X characters of path and creates the file, so the name is unique;
        // the descriptor is not needed because the file is reopened by name.
        int fd = mkstemp(path);
        ASSERT_GE(fd, 0);
        close(fd);
        // The temporary stream is closed at the end of this statement, so the script is complete
        // on disk before the host starts.
        std::ofstream(path) << script;
        scriptPath = path;
        options.inputScript = path;
    }
    platform::MutableOptions() = options;
    platform::host::ActiveBackend();
    platform::win32::StartRun();
}

HWND WindowTest::CreateTestWindow(DWORD style, HMENU menu, int width, int height)
{
    return CreateWindowExA(0, "Recording", "test", style, 10, 20, width, height, nullptr, menu,
                           GetModuleHandleA(nullptr), nullptr);
}

std::vector<LoggedMessage> WindowTest::TakeLog()
{
    // The swap leaves the shared log empty and hands over its contents without copying.
    std::vector<LoggedMessage> out;
    out.swap(log);
    return out;
}

std::vector<UINT> WindowTest::TakeMessages(const std::vector<UINT>& only)
{
    std::vector<UINT> out;
    // Takes the whole log, so messages the filter rejects are gone as well.
    for (const LoggedMessage& m : TakeLog())
        if (only.empty() || std::find(only.begin(), only.end(), m.message) != only.end())
            out.push_back(m.message);
    return out;
}

void WindowTest::Drain(HACCEL accel, HWND accelWindow)
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // Stops at the quit without dispatching it; WM_QUIT belongs to no window.
        if (msg.message == WM_QUIT)
            break;
        // A key used as an accelerator must not also be translated into a character.
        if (accel && TranslateAcceleratorA(accelWindow, accel, &msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

std::string MessageName(UINT m)
{
    switch (m) {
// Makes a case that returns the constant's own spelling, so names and values cannot drift apart.
#define NAME(x) \
    case x: return #x;
        NAME(WM_CREATE) NAME(WM_DESTROY) NAME(WM_MOVE) NAME(WM_SIZE) NAME(WM_ACTIVATE) NAME(WM_SETFOCUS)
        NAME(WM_KILLFOCUS) NAME(WM_ENABLE) NAME(WM_SETTEXT) NAME(WM_GETTEXT) NAME(WM_PAINT) NAME(WM_CLOSE)
        NAME(WM_QUIT) NAME(WM_ERASEBKGND) NAME(WM_SHOWWINDOW) NAME(WM_ACTIVATEAPP) NAME(WM_SETCURSOR)
        NAME(WM_MOUSEACTIVATE) NAME(WM_GETMINMAXINFO) NAME(WM_WINDOWPOSCHANGING) NAME(WM_WINDOWPOSCHANGED)
        NAME(WM_NCCREATE) NAME(WM_NCDESTROY) NAME(WM_NCHITTEST) NAME(WM_NCPAINT) NAME(WM_NCACTIVATE)
        NAME(WM_NCMOUSEMOVE) NAME(WM_NCLBUTTONDOWN) NAME(WM_NCLBUTTONUP) NAME(WM_KEYDOWN) NAME(WM_KEYUP)
        NAME(WM_CHAR) NAME(WM_SYSKEYDOWN) NAME(WM_SYSKEYUP) NAME(WM_SYSCHAR) NAME(WM_COMMAND)
        NAME(WM_SYSCOMMAND) NAME(WM_TIMER) NAME(WM_MOUSEMOVE) NAME(WM_LBUTTONDOWN) NAME(WM_LBUTTONUP)
        NAME(WM_RBUTTONDOWN) NAME(WM_RBUTTONUP) NAME(WM_ENTERMENULOOP) NAME(WM_EXITMENULOOP)
        NAME(WM_ENTERSIZEMOVE) NAME(WM_EXITSIZEMOVE) NAME(WM_STYLECHANGING) NAME(WM_STYLECHANGED)
        NAME(WM_CAPTURECHANGED) NAME(WM_USER)
#undef NAME
    default: {
        // Unlisted messages are shown as hexadecimal numbers: WM_USER + 1 gives 0x0401.
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "0x%04X", m);
        return buffer;
    }
    }
}

std::vector<std::string> Names(const std::vector<UINT>& messages)
{
    std::vector<std::string> out;
    for (UINT m : messages)
        out.push_back(MessageName(m));
    return out;
}
