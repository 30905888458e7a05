// The runtime's cost per draw: a tiny pre-transformed triangle, so the rasterizer's work is
// small and what is measured is validation, state translation and program lookup. With
// unchanged state a draw rebuilds nothing; changing a render state or a texture stage
// between draws shows what the dirty-state cache saves.
#include <benchmark/benchmark.h>

#include "bench_device.h"
#include "d3d9.h"
#include "windows.h"

namespace {

struct Vertex {
    float x, y, z, rhw;
    D3DCOLOR color;
};

struct Fixture : BenchDevice {
    Fixture() : BenchDevice(64, 64, D3DCREATE_HARDWARE_VERTEXPROCESSING)
    {
        if (device) {
            device->SetRenderState(D3DRS_LIGHTING, FALSE);
            device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
        }
    }
};

const Vertex kTriangle[3] = {{1, 1, 0.5f, 1, 0xFFFF0000}, {3, 1, 0.5f, 1, 0xFF00FF00}, {1, 3, 0.5f, 1, 0xFF0000FF}};

void BM_DrawUnchangedState(benchmark::State& state)
{
    Fixture f;
    if (!f.device) {
        state.SkipWithError("no device");
        return;
    }
    for (auto _ : state) f.device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, kTriangle, sizeof(Vertex));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DrawUnchangedState);

void BM_DrawAfterRenderStateChange(benchmark::State& state)
{
    Fixture f;
    if (!f.device) {
        state.SkipWithError("no device");
        return;
    }
    DWORD ref = 0;
    for (auto _ : state) {
        f.device->SetRenderState(D3DRS_ALPHAREF, ++ref & 0xFF);
        f.device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, kTriangle, sizeof(Vertex));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DrawAfterRenderStateChange);

void BM_DrawAfterStageChange(benchmark::State& state)
{
    Fixture f;
    if (!f.device) {
        state.SkipWithError("no device");
        return;
    }
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        f.device->SetTextureStageState(0, D3DTSS_COLOROP, flip ? D3DTOP_SELECTARG1 : D3DTOP_SELECTARG2);
        f.device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, kTriangle, sizeof(Vertex));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DrawAfterStageChange);

}  // namespace
