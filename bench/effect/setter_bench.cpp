// The cost of setting a matrix palette inside an active pass (what a skinned-mesh draw
// loop does for every mesh): SetMatrixArray of N matrices read by the vertex shader.
// The work should grow with N, not with its square.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_device.h"
#include "d3dx9.h"

namespace {

void SetPaletteInPass(benchmark::State& state)
{
    const int bones = static_cast<int>(state.range(0));
    BenchDevice bench(64, 64);
    if (!bench.device) {
        state.SkipWithError("no device");
        return;
    }
    const std::string text = "float4x4 Palette[" + std::to_string(bones) +
                             "];\n"
                             "float4 VS(float4 p : POSITION, float4 i : BLENDINDICES) : POSITION {\n"
                             "    return mul(p, Palette[(int)i.x]); }\n"
                             "technique T { pass P { VertexShader = compile vs_2_0 VS(); } }\n";
    ID3DXEffect* effect = nullptr;
    if (FAILED(D3DXCreateEffect(bench.device, text.data(), static_cast<UINT>(text.size()), nullptr, nullptr, 0, nullptr,
                                &effect, nullptr))) {
        state.SkipWithError("the effect does not compile");
        return;
    }
    std::vector<D3DXMATRIX> palette(static_cast<size_t>(bones));
    for (D3DXMATRIX& m : palette) D3DXMatrixIdentity(&m);
    effect->Begin(nullptr, 0);
    effect->BeginPass(0);
    for (auto _ : state) {
        palette[0]._41 += 1.0f;
        effect->SetMatrixArray("Palette", palette.data(), static_cast<UINT>(bones));
    }
    effect->EndPass();
    effect->End();
    effect->Release();
    state.SetComplexityN(bones);
}
BENCHMARK(SetPaletteInPass)->Arg(8)->Arg(16)->Arg(32)->Arg(60)->Complexity();

}  // namespace
