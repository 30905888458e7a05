// Glyph font costs on the reference device: building the glyph texture (rasterising the
// characters with GDI and converting them), and drawing the demo's three overlay lines
// over a 512 x 512 back buffer.
#include <benchmark/benchmark.h>

#include "bench_device.h"
#include "text/glyph_font.h"
#include "windows.h"

namespace {

// The demo's 512 x 512 back buffer.
struct Device : BenchDevice {
    Device() : BenchDevice(512, 512) {}
};

void BM_CreateGlyphTexture(benchmark::State& state)
{
    Device d;
    if (!d.device) {
        state.SkipWithError("no reference device");
        return;
    }
    CGlyphFont font("Arial", static_cast<std::uint32_t>(state.range(0)), Bold);
    for (auto _ : state) {
        font.CreateDeviceObjects(d.device);
        font.DestroyDeviceObjects();
    }
}
BENCHMARK(BM_CreateGlyphTexture)->Arg(12)->Arg(40)->Unit(benchmark::kMillisecond);

void BM_DrawOverlayLines(benchmark::State& state)
{
    Device d;
    if (!d.device) {
        state.SkipWithError("no reference device");
        return;
    }
    CGlyphFont font("Arial", 12, Bold);
    font.CreateDeviceObjects(d.device);
    font.ResetDeviceObjects();
    const char* lines[] = {"Press 'F2' to configure display", "REF (simulated pure hw vp)",
                           "60.00 fps (512x512), X8R8G8B8 (D16)"};
    for (auto _ : state) {
        d.device->BeginScene();
        float y = 512.0f;
        for (const char* line : lines) {
            y -= 20.0f;
            font.DrawString(2.0f, y, 0xFFFFFF00, line, 0);
        }
        d.device->EndScene();
        // The draws are finished when the back buffer is read.
        IDirect3DSurface9* back = nullptr;
        d.device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
        D3DSURFACE_DESC desc;
        back->GetDesc(&desc);
        back->Release();
    }
    font.LoseDeviceObjects();
    font.DestroyDeviceObjects();
}
BENCHMARK(BM_DrawOverlayLines)->Unit(benchmark::kMicrosecond);

}  // namespace
