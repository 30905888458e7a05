// The demo frame on the reference device, without the wait for the vertical blank (the
// simulated raster is always in the blank): frames per second with the 512x512 window
// of the demo and with a 1920x1080 back buffer, also with 4, 8 and 16 samples a pixel;
// and the time from the start of the program (construction of the application) to its
// first presented frame, media loading, effect compilation and enumeration included. Runs
// in the media folder.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <tuple>
#include <utility>

#include "app/process_state.h"
#include "demo/demo_app.h"
#include "host/backend.h"
#include "host/host.h"
#include "host/options.h"
#include "win32/run_control.h"
#include "win32/window_manager.h"

namespace {

// The headless host with a desktop large enough for a 1920x1080 client area.
void StartHost()
{
    static bool started = [] {
        // From the top of the source tree (where `make bench` runs), or AFTERIMAGE_SOURCE_DIR.
        const char* root = std::getenv("AFTERIMAGE_SOURCE_DIR");
        const std::string media = std::string(root ? root : ".") + "/media";
        if (chdir(media.c_str()) != 0) {
            std::fprintf(stderr, "bench_demo: no media folder at %s\n", media.c_str());
            std::exit(1);
        }
        platform::Options options;
        options.backend = platform::Backend::Headless;
        options.immediateVBlank = true;
        options.desktop = {2560, 1600, 60, 22};
        options.halDevice = false;  // the reference device, unless a case asks for the hardware one
        platform::MutableOptions() = options;
        platform::host::ActiveBackend();
        platform::win32::StartRun();
        return true;
    }();
    (void)started;
}

// Creates the demo with a client area of width x height; false when it could not start.
bool CreateDemo(CDemoApp& app, int width, int height)
{
    ShellState() = ShellProcessState{};
    app.width = width;
    app.height = height;
    return SUCCEEDED(app.Create(GetModuleHandleA(nullptr)));
}

// The close sequence of the Exit command: device teardown, OnShutdown, the window.
void CloseDemo(CDemoApp& app)
{
    if (app.mainWindow && IsWindow(app.mainWindow))
        SendMessageA(app.mainWindow, WM_CLOSE, 0, 0);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
    UnregisterClassA("D3D Window", GetModuleHandleA(nullptr));
}

// Rebuilds the demo's device with a multisample type other than NONE, as the settings
// dialog would do; false (the case skipped) when that device did not start.
bool Multisample(benchmark::State& state, CDemoApp& app, D3DMULTISAMPLE_TYPE samples)
{
    if (samples == D3DMULTISAMPLE_NONE)
        return true;
    app.TearDownDevice();
    app.settings.SetCurrentMultisampleType(samples);
    app.settings.SetCurrentMultisampleQuality(0);
    if (SUCCEEDED(app.BringUpDevice()) && app.presentParams.MultiSampleType == samples)
        return true;
    state.SkipWithError("the multisampled device did not start");
    CloseDemo(app);
    return false;
}

// The demo's frames, with that multisample type.
void RunDemoFrames(benchmark::State& state, D3DMULTISAMPLE_TYPE samples, platform::RasterTier tier)
{
    StartHost();
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    // The device's rasterizer takes its thread count when it is made (0: one per core).
    platform::MutableOptions().rasterThreads = static_cast<unsigned>(state.range(2));
    // ... and how it runs shader programs.
    platform::MutableOptions().rasterTier = tier;
    CDemoApp app;
    if (!CreateDemo(app, width, height)) {
        state.SkipWithError("the demo did not start");
        return;
    }
    if (!Multisample(state, app, samples))
        return;
    for (auto _ : state)
        if (FAILED(app.RenderFrame())) {
            state.SkipWithError("a frame failed");
            break;
        }
    state.SetItemsProcessed(state.iterations());
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["backbuffer"] = app.backBufferDesc.Width * 10000.0 + app.backBufferDesc.Height;
    CloseDemo(app);
    platform::MutableOptions().rasterThreads = 0;
    platform::MutableOptions().rasterTier = platform::RasterTier::Auto;
}
// threads 0: one per core; compiled 0: the interpreter, 1: compiled.
void DemoFrame(benchmark::State& state)
{
    RunDemoFrames(state, D3DMULTISAMPLE_NONE,
                  state.range(3) ? platform::RasterTier::Compiled : platform::RasterTier::Interpreter);
}
BENCHMARK(DemoFrame)
    ->ArgNames({"w", "h", "threads", "compiled"})
    ->Apply([](benchmark::internal::Benchmark* b) {
        for (std::int64_t tier : {0, 1})
            for (auto [w, h, threads] : {std::tuple{512, 512, 0}, {1920, 1080, 0}, {512, 512, 1}, {512, 512, 2},
                                         {512, 512, 4}, {512, 512, 8}, {1920, 1080, 1}})
                b->Args({w, h, threads, tier});
    })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// samples 0 is the frame without multisampling, to compare with.
void DemoFrameMultisampled(benchmark::State& state)
{
    RunDemoFrames(state, static_cast<D3DMULTISAMPLE_TYPE>(state.range(3)), platform::RasterTier::Auto);
}
BENCHMARK(DemoFrameMultisampled)
    ->ArgNames({"w", "h", "threads", "samples"})
    ->Apply([](benchmark::internal::Benchmark* b) {
        for (auto [w, h] : {std::pair{512, 512}, {1920, 1080}})
            for (std::int64_t threads : {0, 1})
                for (std::int64_t samples : {0, 4, 8, 16})
                    b->Args({w, h, threads, samples});
    })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// compiled 1: the default tiers (the first frames interpret while the programs compile).
void StartToFirstFrame(benchmark::State& state)
{
    StartHost();
    platform::MutableOptions().rasterTier = state.range(0) ? platform::RasterTier::Auto : platform::RasterTier::Interpreter;
    for (auto _ : state) {
        const std::uint64_t presented = platform::host::PresentedFrames();
        auto* app = new CDemoApp;
        if (!CreateDemo(*app, 512, 512)) {
            state.SkipWithError("the demo did not start");
            delete app;
            break;
        }
        while (platform::host::PresentedFrames() == presented)
            if (FAILED(app->RenderFrame()))
                break;
        state.PauseTiming();
        CloseDemo(*app);
        delete app;
        state.ResumeTiming();
    }
    platform::MutableOptions().rasterTier = platform::RasterTier::Auto;
}
BENCHMARK(StartToFirstFrame)
    ->ArgNames({"compiled"})
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

// The same frame on each device in one run: hal 1 is the hardware device (OpenGL; Mesa's
// software driver where there is no GPU), 0 the reference device at one thread per core.
// The hardware frame includes reading the back buffer back for the window (resolved on
// the device first where it is multisampled).
void DemoFrameOnDevice(benchmark::State& state)
{
    StartHost();
    const bool hal = state.range(2) != 0;
    platform::MutableOptions().halDevice = hal;
    platform::MutableOptions().refDevice = !hal;
    CDemoApp app;
    if (!CreateDemo(app, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)))) {
        state.SkipWithError(hal ? "no hardware device here" : "the demo did not start");
    } else if (Multisample(state, app, static_cast<D3DMULTISAMPLE_TYPE>(state.range(3)))) {
        for (auto _ : state)
            if (FAILED(app.RenderFrame())) {
                state.SkipWithError("a frame failed");
                break;
            }
        state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
        CloseDemo(app);
    }
    platform::MutableOptions().halDevice = false;
    platform::MutableOptions().refDevice = true;
}
BENCHMARK(DemoFrameOnDevice)
    ->ArgNames({"w", "h", "hal", "samples"})
    ->Apply([](benchmark::internal::Benchmark* b) {
        for (auto [w, h] : {std::pair{512, 512}, {1920, 1080}})
            for (std::int64_t samples : {0, 4})
                for (std::int64_t hal : {0, 1})
                    b->Args({w, h, hal, samples});
    })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
