// The per-frame cost of the clock calls, and the cost of the calls made once per start-up
// (a registry lookup reads the file again) or per text line (wsprintfA).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "util/frame_timer.h"
#include "windows.h"

namespace {

void BM_QueryPerformanceCounter(benchmark::State& state)
{
    LARGE_INTEGER count{};
    for (auto _ : state) {
        QueryPerformanceCounter(&count);
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(BM_QueryPerformanceCounter);

void BM_FrameTimerReadElapsed(benchmark::State& state)
{
    // Started once outside the loop, so the loop times the reads alone.
    FrameTimer(TimerCommand::Start);
    for (auto _ : state)
        benchmark::DoNotOptimize(FrameTimer(TimerCommand::ReadElapsed));
}
BENCHMARK(BM_FrameTimerReadElapsed);

void BM_RegistryOpenAndQuery(benchmark::State& state)
{
    std::filesystem::path file = std::filesystem::temp_directory_path() / "afterimage-bench-registry.txt";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the lookups read it.
    std::ofstream(file) << "[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\DirectX SDK]\n"
                           "\"DX9SDK Samples Path\"=\"/opt/dxsdk/Samples\"\n";
    setenv("AFTERIMAGE_REGISTRY", file.c_str(), 1);
    char value[MAX_PATH];
    for (auto _ : state) {
        HKEY key = nullptr;
        RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\DirectX SDK", 0, KEY_READ, &key);
        // The size is both input and output: the query replaces the buffer's capacity with the
        // length of the value, so it is set again for each pass.
        DWORD size = sizeof value;
        RegQueryValueExA(key, "DX9SDK Samples Path", nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size);
        RegCloseKey(key);
    }
    std::filesystem::remove(file);
}
BENCHMARK(BM_RegistryOpenAndQuery);

void BM_WsprintfFrameLine(benchmark::State& state)
{
    char line[1024];
    // The result is the character count, 32 for "59 fps (512x512), X8R8G8B8 D24S8". wsprintfA
    // writes at most 1024 bytes, which is the size of `line`.
    for (auto _ : state)
        benchmark::DoNotOptimize(wsprintfA(line, "%d fps (%dx%d), %s %s", 59, 512, 512, "X8R8G8B8", "D24S8"));
}
BENCHMARK(BM_WsprintfFrameLine);

}  // namespace
