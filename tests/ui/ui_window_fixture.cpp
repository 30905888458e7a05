/*
 * Gives tests a real window whose messages are recorded and can be intercepted. Messages reach the
 * window procedure, which logs them, offers them to the handler and otherwise passes them to
 * DefWindowProcA. A test creates its window, queues or sends input, calls Drain to dispatch it and
 * reads the log with Take. The log and the handler are shared by all tests in the process, so they
 * are reset before and after each one.
 */
#include "ui_window_fixture.h"

// Static because the window procedure is a free function and has no pointer to the running test.
std::vector<Logged> UiWindowTest::log;
std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT*)> UiWindowTest::handler;

namespace {

LRESULT CALLBACK RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Logged before the handler runs, so messages the handler answers are recorded too.
    UiWindowTest::log.push_back(Logged{message, wParam, lParam});
    LRESULT result = 0;
    if (UiWindowTest::handler && UiWindowTest::handler(hwnd, message, wParam, lParam, &result)) return result;
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

}  // namespace

void UiWindowTest::SetUp()
{
    log.clear();
    handler = nullptr;
    // The static initialiser runs once per process; registering the same class name for a second
    // test would fail.
    static bool registered = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = RecordingProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        wc.lpszClassName = "UiRecordingWindow";
        return RegisterClassA(&wc) != 0;
    }();
    ASSERT_TRUE(registered);
}

void UiWindowTest::TearDown()
{
    // The handler may hold references to locals of the test body, which are gone by now, and
    // DestroyWindow below still sends messages.
    handler = nullptr;
    if (window && IsWindow(window)) DestroyWindow(window);
    window = nullptr;
    Drain();
    log.clear();
}

HWND UiWindowTest::CreateRecordingWindow(HMENU menu, int clientWidth, int clientHeight)
{
    RECT r{0, 0, clientWidth, clientHeight};
    // Grows the rectangle by the frame, and by the menu bar if there is one, so that the client
    // area gets the requested size.
    AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, menu != nullptr);
    window = CreateWindowExA(0, "UiRecordingWindow", "ui test", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10,
                             r.right - r.left, r.bottom - r.top, nullptr, menu, GetModuleHandleA(nullptr), nullptr);
    // Dispatches and then forgets the messages of creation, so a test's log starts with its own.
    Drain();
    log.clear();
    return window;
}

std::vector<Logged> UiWindowTest::Take(const std::vector<UINT>& only)
{
    std::vector<Logged> out;
    for (const Logged& m : log)
        if (only.empty() || std::find(only.begin(), only.end(), m.message) != only.end()) out.push_back(m);
    // Messages that did not match are dropped as well, so a test needing several kinds must ask
    // for them in one call.
    log.clear();
    return out;
}

void UiWindowTest::Drain()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // WM_QUIT ends the pumping and has already been removed from the queue; what follows it
        // stays queued.
        if (msg.message == WM_QUIT) break;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

std::vector<std::uint32_t> UiWindowTest::WindowPixels(HWND w, int* width, int* height)
{
    RECT r{};
    GetWindowRect(w, &r);
    *width = r.right - r.left;
    *height = r.bottom - r.top;
    BITMAPINFO bmi{};
    bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), *width, -*height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HDC mem = CreateCompatibleDC(nullptr);
    HBITMAP dib = CreateDIBSection(mem, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(mem, dib);
    HDC dc = GetWindowDC(w);
    BitBlt(mem, 0, 0, *width, *height, dc, 0, 0, SRCCOPY);
    ReleaseDC(w, dc);
    const auto* px = static_cast<const std::uint32_t*>(bits);
    // Copied while the bitmap exists, since px points into its memory.
    std::vector<std::uint32_t> out(px, px + static_cast<std::size_t>(*width) * *height);
    for (auto& p : out) p &= 0x00FFFFFF;
    SelectObject(mem, old);
    DeleteObject(dib);
    DeleteDC(mem);
    return out;
}
