// The runtime's cost per draw: a tiny pre-transformed triangle, so the rasterizer's work is
// small and what is measured is validation, state translation and program lookup. With
// unchanged state a draw rebuilds nothing; changing a render state or a texture stage
// between draws shows what the dirty-state cache saves.
#include <benchmark/benchmark.h>

#include "d3d9.h"
#include "windows.h"

namespace {

struct Vertex {
    float x, y, z, rhw;
    D3DCOLOR color;
};

LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

struct Fixture {
    HWND window = nullptr;
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;

    Fixture()
    {
        WNDCLASSA wc{};
        wc.lpfnWndProc = Proc;
        wc.lpszClassName = "d3d9 bench";
        RegisterClassA(&wc);
        window = CreateWindowExA(0, wc.lpszClassName, "bench", WS_OVERLAPPEDWINDOW, 0, 0, 200, 200, nullptr, nullptr,
                                 nullptr, nullptr);
        d3d = Direct3DCreate9(D3D_SDK_VERSION);
        D3DPRESENT_PARAMETERS pp{};
        pp.BackBufferWidth = 64;
        pp.BackBufferHeight = 64;
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.Windowed = TRUE;
        pp.hDeviceWindow = window;
        pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
        if (d3d) d3d->CreateDevice(0, D3DDEVTYPE_REF, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device);
        if (device) {
            device->SetRenderState(D3DRS_LIGHTING, FALSE);
            device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
        }
    }
    ~Fixture()
    {
        if (device) device->Release();
        if (d3d) d3d->Release();
        DestroyWindow(window);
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
