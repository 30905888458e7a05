/*
 * Ends a run after a set number of presented frames or seconds and writes its last picture as a
 * PNG. StartRun has to come first, because it resets the clock, the frame counter and the flags in
 * the shared window system that the other functions read. CheckRunLength compares the run with its
 * limits and goes through RequestClose, which lets one request through per run. Pixels reach the
 * shared RunState from presented frames or, when none was presented, from the main window as it is
 * destroyed; WriteCaptureFile then converts whatever was kept.
 */
#include "win32/run_control.h"

#include <algorithm>
#include <cstdio>

#include "host/options.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wmissing-field-initializers"
#pragma clang diagnostic ignored "-Wunused-function"
#elif defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#endif
#include <stb_image_write.h>
#if defined(__clang__)
#pragma clang diagnostic pop
#elif defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace platform::win32 {

namespace {

using Clock = std::chrono::steady_clock;

struct RunState {
    Clock::time_point start = Clock::now();
    HWND closeTarget = nullptr;
    std::vector<std::uint32_t> frame;  // X8R8G8B8 pixels of the kept frame
    int width = 0;
    int height = 0;
    bool framePresented = false;
};

RunState& Run()
{
    static RunState state;
    return state;
}

// Looks each handle up again before using it, so a target destroyed meanwhile falls through to the
// next choice: the chosen window, the main window, then the first top-level one that is neither
// owned nor message-only. Null when none is left.
HWND CloseTarget()
{
    WindowSystem& s = System();
    if (Run().closeTarget && LookupWindow(Run().closeTarget))
        return Run().closeTarget;
    if (s.mainWindow && LookupWindow(s.mainWindow))
        return s.mainWindow;
    for (HWND h : s.topLevels)
        if (Window* w = LookupWindow(h); w && !w->owner && !w->messageOnly)
            return h;
    return nullptr;
}

// Clips the area to the framebuffer: {-5, 0, 700, 480} on a 640x480 one keeps columns 0 to 639. An
// empty result returns before the run state is touched, so an earlier frame survives.
void Keep(Window& w, const RECT& area)
{
    if (!w.framebuffer)
        return;
    const Framebuffer& fb = *w.framebuffer;
    int x0 = std::max<int>(area.left, 0), y0 = std::max<int>(area.top, 0);
    int x1 = std::min<int>(area.right, fb.width), y1 = std::min<int>(area.bottom, fb.height);
    if (x1 <= x0 || y1 <= y0)
        return;
    RunState& run = Run();
    run.width = x1 - x0;
    run.height = y1 - y0;
    run.frame.resize(static_cast<std::size_t>(run.width) * static_cast<std::size_t>(run.height));
    // Source rows are fb.width apart, kept rows run.width apart, so the copy has no gaps between
    // rows.
    for (int y = y0; y < y1; ++y)
        std::copy_n(fb.pixels.begin() + static_cast<std::ptrdiff_t>(y) * fb.width + x0, run.width,
                    run.frame.begin() + static_cast<std::ptrdiff_t>(y - y0) * run.width);
}

}  // namespace

std::uint64_t presentedFrames = 0;

std::uint64_t CountPresentedFrame() { return ++presentedFrames; }

void StartRun()
{
    RunState& run = Run();
    // This also drops the close target, so SetCloseTarget only lasts when called after StartRun.
    run = RunState{};
    presentedFrames = 0;
    System().closeRequestSent = false;
    System().emptyPolls = 0;
    System().clockStepWhileWaiting = false;
}

void SetCloseTarget(HWND window) { Run().closeTarget = window; }

void RequestClose()
{
    WindowSystem& s = System();
    if (s.closeRequestSent)
        return;
    s.closeRequestSent = true;  // with no window left there is nothing to close
    PostCloseRequest();
}

void PostCloseRequest()
{
    // Posted, not sent: the request arrives through the program's own loop, the way its
    // Exit command would.
    if (HWND target = CloseTarget())
        PostMessageA(target, WM_CLOSE, 0, 0);
}

void CheckRunLength()
{
    const Options& o = GetOptions();
    if (System().closeRequestSent)
        return;
    if (o.runFrames > 0 && host::PresentedFrames() >= o.runFrames)
        RequestClose();
    else if (o.runSeconds > 0.0 &&
             std::chrono::duration<double>(Clock::now() - Run().start).count() >= o.runSeconds)
        RequestClose();
}

// Rounds up by one because the cast truncates: 0.0105 s left gives 11 ms, not 10, so the wait does
// not end just short of the limit. A limit already passed gives 0.
int RunLengthTimeoutMs()
{
    const Options& o = GetOptions();
    if (System().closeRequestSent || o.runSeconds <= 0.0)
        return -1;
    double left = o.runSeconds - std::chrono::duration<double>(Clock::now() - Run().start).count();
    return left <= 0.0 ? 0 : static_cast<int>(left * 1000.0) + 1;
}

bool NothingCanCome(int timeoutMs)
{
    host::Backend& backend = host::ActiveBackend();
    return timeoutMs < 0 && !System().closeRequestSent && !backend.HasScriptedInput() &&
           std::string(backend.Name()) == "headless";
}

// Must run while the handle can still be looked up, or CloseTarget would not return this window.
void NoteWindowDestroying(Window& w)
{
    if (!Run().framePresented && w.handle == CloseTarget() && w.framebuffer && w.visible)
        Keep(w, RECT{0, 0, w.framebuffer->width, w.framebuffer->height});
}

void KeepFrameForCapture(Window& window)
{
    // Set even if nothing is kept below, and from then on NoteWindowDestroying leaves the capture
    // alone.
    Run().framePresented = true;
    if (GetOptions().capturePath.empty())
        return;
    Window* top = TopLevelOf(&window);
    if (!top)
        return;
    RECT client = ClientRectInWindow(*top);
    Keep(*top, client);
}

bool WriteCaptureFile()
{
    const std::string& path = GetOptions().capturePath;
    if (path.empty())
        return true;
    RunState& run = Run();
    if (run.frame.empty()) {
        std::fprintf(stderr, "afterimage: no frame to capture into %s\n", path.c_str());
        return false;
    }
    // Drops the unused top byte and orders the rest red, green, blue: 0x00FF8040 becomes FF, 80,
    // 40.
    std::vector<unsigned char> rgb(run.frame.size() * 3);
    for (std::size_t i = 0; i < run.frame.size(); ++i) {
        std::uint32_t p = run.frame[i];
        rgb[i * 3 + 0] = static_cast<unsigned char>(p >> 16);
        rgb[i * 3 + 1] = static_cast<unsigned char>(p >> 8);
        rgb[i * 3 + 2] = static_cast<unsigned char>(p);
    }
    if (!stbi_write_png(path.c_str(), run.width, run.height, 3, rgb.data(), run.width * 3)) {
        std::fprintf(stderr, "afterimage: cannot write the capture file %s\n", path.c_str());
        return false;
    }
    return true;
}

}  // namespace platform::win32

// CheckRunLength reads the counter through this, so a frame must be counted before the check for
// it to end the run.
std::uint64_t platform::host::PresentedFrames() { return platform::win32::presentedFrames; }
