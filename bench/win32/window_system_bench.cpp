// The window system's hot paths: what the render loop pays per idle pass (an empty
// PeekMessage), a sent and a posted message, and pushing a 512 x 512 client area through
// the window surface. On the headless host unless AFTERIMAGE_BACKEND=sdl (under an X
// server) asks for the SDL host, where the last one includes the copy to the screen.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "host/backend.h"
#include "host/options.h"
#include "win32/window_manager.h"
#include "win32/window_surface.h"
#include "windows.h"

namespace {

LRESULT CALLBACK Proc(HWND hwnd, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_USER)
        return static_cast<LRESULT>(wp + 1);
    return DefWindowProcA(hwnd, m, wp, lp);
}

struct Fixture {
    HWND window = nullptr;
    Fixture()
    {
        const char* backend = std::getenv("AFTERIMAGE_BACKEND");
        platform::MutableOptions().backend = backend && std::string(backend) == "sdl" ? platform::Backend::Sdl
                                                                                     : platform::Backend::Headless;
        WNDCLASSA wc{};
        wc.lpfnWndProc = Proc;
        wc.lpszClassName = "bench";
        RegisterClassA(&wc);
        RECT r{0, 0, 512, 512};
        AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
        window = CreateWindowExA(0, "bench", "bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, r.right - r.left,
                                 r.bottom - r.top, nullptr, nullptr, nullptr, nullptr);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
    }
    ~Fixture()
    {
        platform::win32::DestroyAllWindows();
        UnregisterClassA("bench", nullptr);
        platform::host::ShutdownBackend();
    }
};

void BM_PeekEmptyQueue(benchmark::State& state)
{
    Fixture f;
    MSG msg;
    for (auto _ : state)
        benchmark::DoNotOptimize(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}
BENCHMARK(BM_PeekEmptyQueue);

void BM_SendMessage(benchmark::State& state)
{
    Fixture f;
    for (auto _ : state)
        benchmark::DoNotOptimize(SendMessageA(f.window, WM_USER, 1, 0));
}
BENCHMARK(BM_SendMessage);

void BM_PostPeekDispatch(benchmark::State& state)
{
    Fixture f;
    MSG msg;
    for (auto _ : state) {
        PostMessageA(f.window, WM_USER, 1, 0);
        PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE);
        benchmark::DoNotOptimize(DispatchMessageA(&msg));
    }
}
BENCHMARK(BM_PostPeekDispatch);

void BM_PresentClientArea512(benchmark::State& state)
{
    Fixture f;
    for (auto _ : state) {
        platform::win32::WindowSurfaceLock lock;
        platform::win32::LockWindowSurface(f.window, &lock);
        for (int y = 0; y < lock.clientSize.cy; ++y)
            std::fill_n(lock.pixels + (lock.clientOrigin.y + y) * (lock.pitch / 4) + lock.clientOrigin.x,
                        lock.clientSize.cx, 0x00336699u);
        RECT all{0, 0, lock.clientSize.cx, lock.clientSize.cy};
        platform::win32::UnlockWindowSurfaceClient(f.window, &all);
    }
    state.SetBytesProcessed(state.iterations() * 512 * 512 * 4);
}
BENCHMARK(BM_PresentClientArea512);

}  // namespace
