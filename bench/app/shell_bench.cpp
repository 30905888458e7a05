// The shell's costs: enumerating the headless display's adapter at start-up, one render
// step around a cleared 512 x 512 back buffer (what the shell adds to every frame), and a
// back-buffer rebuild after a size change. On the headless host.
#include <benchmark/benchmark.h>

#include "app/render_app.h"
#include "host/backend.h"
#include "host/options.h"
#include "win32/window_manager.h"

namespace {

void StartHeadless()
{
    platform::MutableOptions().backend = platform::Backend::Headless;
    platform::host::ActiveBackend();
}

// The only drawing is one clear of colour and depth, so the measured time is the shell's own work
// plus that clear.
class ClearingApp : public CRenderApp {
public:
    ClearingApp()
    {
        width = 512;
        height = 512;
        enumerator.needsDepthBuffer = true;
    }

protected:
    HRESULT OnRender() override
    {
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF204060, 1.0f, 0);
        return S_OK;
    }
};

void BM_EnumerateHeadlessDisplay(benchmark::State& state)
{
    StartHeadless();
    IDirect3D9* direct3d = Direct3DCreate9(D3D_SDK_VERSION);
    for (auto _ : state) {
        // A new enumerator each time keeps results from carrying over; the Direct3D object is
        // created once, outside the timing.
        CDeviceEnumerator enumerator;
        enumerator.SetDirect3D(direct3d);
        enumerator.needsDepthBuffer = true;
        benchmark::DoNotOptimize(enumerator.Enumerate());
    }
    direct3d->Release();
    platform::host::ShutdownBackend();
}
BENCHMARK(BM_EnumerateHeadlessDisplay)->Unit(benchmark::kMicrosecond);

void BM_RenderFrame512(benchmark::State& state)
{
    StartHeadless();
    {
        // The inner block destroys the application before the windows and the backend are shut
        // down.
        ClearingApp app;
        if (FAILED(app.Create(GetModuleHandleA(nullptr)))) {
            state.SkipWithError("Create failed");
            return;
        }
        for (auto _ : state)
            benchmark::DoNotOptimize(app.RenderFrame());
        // SendMessageA returns only after CloseSequence has released the device, while the
        // application object still exists.
        SendMessageA(app.mainWindow, WM_CLOSE, 0, 0);
    }
    platform::win32::DestroyAllWindows();
    platform::host::ShutdownBackend();
}
BENCHMARK(BM_RenderFrame512)->Unit(benchmark::kMicrosecond);

void BM_ResizeReset(benchmark::State& state)
{
    StartHeadless();
    {
        ClearingApp app;
        if (FAILED(app.Create(GetModuleHandleA(nullptr)))) {
            state.SkipWithError("Create failed");
            return;
        }
        int step = 0;
        for (auto _ : state) {
            // Sizes alternate 500, 520, 500 and so on. A repeated size would make
            // ApplyClientSizeChange return early, and no reset would be measured.
            int size = 500 + (step++ % 2) * 20;
            // The WM_SIZE this sends rebuilds nothing, because the window is neither maximized nor
            // minimized; the explicit call below does the work being timed.
            SetWindowPos(app.mainWindow, nullptr, 0, 0, size, size, SWP_NOMOVE | SWP_NOZORDER);
            benchmark::DoNotOptimize(app.ApplyClientSizeChange());
        }
        SendMessageA(app.mainWindow, WM_CLOSE, 0, 0);
    }
    platform::win32::DestroyAllWindows();
    platform::host::ShutdownBackend();
}
BENCHMARK(BM_ResizeReset)->Unit(benchmark::kMicrosecond);

}  // namespace
