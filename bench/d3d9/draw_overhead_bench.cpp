// The runtime's cost per draw: a tiny pre-transformed triangle, so the rasterizer's work is
// small and what is measured is validation, state translation and program lookup. With
// unchanged state a draw rebuilds nothing; changing a render state or a texture stage
// between draws shows what the dirty-state cache saves. Each case runs on the reference
// device (device:0) and on the hardware one (device:1), where a draw is the runtime's work,
// the OpenGL backend's and the driver's submission (the GPU draws behind it); the draws
// from a vertex buffer leave out the upload of user memory.
#include <benchmark/benchmark.h>

#include <cstring>

#include "bench_device.h"
#include "d3d9.h"
#include "windows.h"

namespace {

struct Vertex {
    float x, y, z, rhw;
    D3DCOLOR color;
};

struct Fixture : BenchDevice {
    explicit Fixture(const benchmark::State& state)
        : BenchDevice(64, 64, D3DCREATE_HARDWARE_VERTEXPROCESSING, state.range(0) ? D3DDEVTYPE_HAL : D3DDEVTYPE_REF)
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
    Fixture f(state);
    if (!f.device) {
        state.SkipWithError("no such device here");
        return;
    }
    for (auto _ : state) f.device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, kTriangle, sizeof(Vertex));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DrawUnchangedState)->ArgName("device")->Arg(0)->Arg(1);

void BM_DrawAfterRenderStateChange(benchmark::State& state)
{
    Fixture f(state);
    if (!f.device) {
        state.SkipWithError("no such device here");
        return;
    }
    DWORD ref = 0;
    for (auto _ : state) {
        f.device->SetRenderState(D3DRS_ALPHAREF, ++ref & 0xFF);
        f.device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, kTriangle, sizeof(Vertex));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DrawAfterRenderStateChange)->ArgName("device")->Arg(0)->Arg(1);

void BM_DrawAfterStageChange(benchmark::State& state)
{
    Fixture f(state);
    if (!f.device) {
        state.SkipWithError("no such device here");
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
BENCHMARK(BM_DrawAfterStageChange)->ArgName("device")->Arg(0)->Arg(1);

void BM_DrawFromVertexBuffer(benchmark::State& state)
{
    Fixture f(state);
    if (!f.device) {
        state.SkipWithError("no such device here");
        return;
    }
    IDirect3DVertexBuffer9* buffer = nullptr;
    void* data = nullptr;
    if (FAILED(f.device->CreateVertexBuffer(sizeof kTriangle, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &buffer,
                                            nullptr)) ||
        FAILED(buffer->Lock(0, 0, &data, 0))) {
        state.SkipWithError("no vertex buffer");
        return;
    }
    std::memcpy(data, kTriangle, sizeof kTriangle);
    buffer->Unlock();
    f.device->SetStreamSource(0, buffer, 0, sizeof(Vertex));
    for (auto _ : state) f.device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1);
    // The draws queued behind the last one are finished before the next case.
    D3DLOCKED_RECT locked;
    IDirect3DSurface9* back = nullptr;
    f.device->GetRenderTarget(0, &back);
    f.device->SetStreamSource(0, nullptr, 0, 0);
    buffer->Release();
    if (back) {
        IDirect3DSurface9* copy = nullptr;
        if (SUCCEEDED(f.device->CreateOffscreenPlainSurface(64, 64, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr))) {
            f.device->GetRenderTargetData(back, copy);
            if (SUCCEEDED(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY))) copy->UnlockRect();
            copy->Release();
        }
        back->Release();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DrawFromVertexBuffer)->ArgName("device")->Arg(0)->Arg(1);

}  // namespace
