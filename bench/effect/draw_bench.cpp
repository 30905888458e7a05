// Pixels per second of a 30-instruction pixel shader from an effect over a 1920x1080
// quad, against the same quad under fixed function (one texture stage modulating the
// diffuse colour), both on the reference device.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "bench_device.h"
#include "d3dx9.h"
#include "windows.h"

namespace {

// The vertex shader passes positions through unchanged, so the corners EffectQuad gives at -1 and
// 1 are already in clip space and span the whole target.
const char* kEffect = R"(
texture tex;
sampler s = sampler_state { Texture = <tex>; MinFilter = Linear; MagFilter = Linear; };
float4 vTint = {1, 0.9, 0.8, 1};
float4 vLight = {0.3, 0.5, 0.8, 0};

struct V { float4 p : POSITION; float2 uv : TEXCOORD0; float4 c : COLOR0; };
V VS(float4 p : POSITION, float2 uv : TEXCOORD0, float4 c : COLOR0) { V o; o.p = p; o.uv = uv; o.c = c; return o; }

float4 PS(float2 uv : TEXCOORD0, float4 c : COLOR0) : COLOR
{
    float4 t = tex2D(s, uv);
    float3 n = normalize(float3(uv * 2 - 1, 1));
    float d = saturate(dot(n, vLight.xyz));
    float3 h = normalize(vLight.xyz + float3(0, 0, 1));
    float sp = pow(saturate(dot(n, h)), 16);
    float3 col = t.rgb * c.rgb * (0.2 + 0.8 * d) + sp * 0.3;
    col = lerp(col, col * vTint.rgb, uv.x);
    float vignette = 1 - dot(uv - 0.5, uv - 0.5);
    col *= vignette;
    return float4(col, t.a * c.a);
}

technique T { pass P { VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 PS(); ZEnable = false; CullMode = None; } }
)";

// Drawing goes to a 1920x1080 texture, while the device's own back buffer is only 64x64. Open must
// succeed before a scene is used; if it stops halfway, the destructor releases whatever was
// created, since the pointers start as null.
struct Scene : BenchDevice {
    Scene() : BenchDevice(64, 64) {}

    IDirect3DTexture9* target = nullptr;
    IDirect3DSurface9* surface = nullptr;
    IDirect3DTexture9* texture = nullptr;
    ID3DXEffect* effect = nullptr;
    int instructions = 0;

    bool Open()
    {
        if (!device) return false;
        if (FAILED(device->CreateTexture(1920, 1080, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target,
                                         nullptr)))
            return false;
        target->GetSurfaceLevel(0, &surface);
        if (FAILED(device->CreateTexture(256, 256, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr))) return false;
        D3DLOCKED_RECT r;
        if (SUCCEEDED(texture->LockRect(0, &r, nullptr, 0))) {
            // Each texel mixes its coordinates: x = 3, y = 5 gives red 3 ^ 5 = 6, green 3 and blue
            // 5, so 0xFF060305. Rows are stepped by Pitch, which may be larger than 256 * 4 bytes.
            for (int y = 0; y < 256; ++y)
                for (int x = 0; x < 256; ++x)
                    reinterpret_cast<DWORD*>(static_cast<BYTE*>(r.pBits) + y * r.Pitch)[x] =
                        0xFF000000u | ((x ^ y) & 0xFF) << 16 | (x & 0xFF) << 8 | (y & 0xFF);
            texture->UnlockRect(0);
        }
        if (FAILED(D3DXCreateEffect(device, kEffect, static_cast<UINT>(std::strlen(kEffect)), nullptr, nullptr, 0,
                                    nullptr, &effect, nullptr)))
            return false;
        effect->SetTexture("tex", texture);
        D3DXPASS_DESC pd;
        effect->GetPassDesc(effect->GetPass(effect->GetTechnique(0), 0), &pd);
        // Instruction tokens of the pixel shader (opcodes below 0xFFFE, not declarations).
        for (const DWORD* t = pd.pPixelShaderFunction + 1; *t != 0x0000FFFF; ++t) {
            DWORD op = *t & 0xFFFF;
            // From shader model 2 on, bits 24 to 27 hold the number of tokens that follow the
            // opcode.
            DWORD length = (*t >> 24) & 0x0F;
            if (op == 0xFFFE) {
                // A comment block stores its length in bits 16 to 30. Its contents are skipped,
                // because they could otherwise be mistaken for instructions.
                t += (*t >> 16) & 0x7FFF;
                continue;
            }
            if (op != 31 && op != 81) ++instructions;  // dcl, def
            // Together with the loop's own increment this passes the opcode as well: an
            // instruction of length 3 moves the pointer on by 4 tokens.
            t += length;
        }
        device->SetRenderTarget(0, surface);
        return true;
    }

    // The back buffer is bound again first, so the device lets go of the render target before its
    // surface and texture are released. The base class is destroyed after this body, so the device
    // still exists throughout.
    ~Scene()
    {
        if (effect) effect->Release();
        if (texture) texture->Release();
        if (device) {
            IDirect3DSurface9* back = nullptr;
            if (SUCCEEDED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back))) {
                device->SetRenderTarget(0, back);
                back->Release();
            }
        }
        if (surface) surface->Release();
        if (target) target->Release();
    }
};

void Finish(IDirect3DDevice9* device)
{
    // Reading one pixel back waits for the draw to complete.
    IDirect3DSurface9* rt = nullptr;
    device->GetRenderTarget(0, &rt);
    D3DSURFACE_DESC d;
    rt->GetDesc(&d);
    IDirect3DSurface9* copy = nullptr;
    // GetRenderTargetData needs a system-memory surface of the same size and format as the target.
    // The whole target is copied, and that cost is in the results of both benchmarks alike.
    if (SUCCEEDED(device->CreateOffscreenPlainSurface(d.Width, d.Height, d.Format, D3DPOOL_SYSTEMMEM, &copy, nullptr))) {
        device->GetRenderTargetData(rt, copy);
        copy->Release();
    }
    // GetRenderTarget added a reference, which has to be given back on each call.
    rt->Release();
}

void EffectQuad(benchmark::State& state)
{
    Scene scene;
    if (!scene.Open()) {
        state.SkipWithError("no device");
        return;
    }
    struct Vertex {
        float x, y, z, u, v;
        DWORD c;
    };
    const Vertex quad[4] = {{-1, 1, 0.5f, 0, 0, 0xFFFFFFFF}, {1, 1, 0.5f, 1, 0, 0xFFFF8040},
                            {1, -1, 0.5f, 1, 1, 0xFF4080FF}, {-1, -1, 0.5f, 0, 1, 0xFFFFFFFF}};
    scene.device->BeginScene();
    // Begin and BeginPass stay open around the whole loop, so the effect's state is set once and
    // the iterations measure drawing rather than effect overhead. They are closed in reverse
    // order, before EndScene.
    scene.effect->Begin(nullptr, 0);
    scene.effect->BeginPass(0);
    scene.device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    for (auto _ : state) {
        scene.device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(Vertex));
        Finish(scene.device);
    }
    scene.effect->EndPass();
    scene.effect->End();
    scene.device->EndScene();
    // Each iteration covers 1920 * 1080 = 2,073,600 pixels; as a rate, the total is divided by the
    // elapsed time.
    state.counters["pixels/s"] = benchmark::Counter(1920.0 * 1080.0 * static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate);
    state.counters["ps instructions"] = scene.instructions;
}
// Wall-clock time is used, so work that the device does on other threads counts too.
BENCHMARK(EffectQuad)->Unit(benchmark::kMillisecond)->UseRealTime();

void FixedFunctionQuad(benchmark::State& state)
{
    Scene scene;
    if (!scene.Open()) {
        state.SkipWithError("no device");
        return;
    }
    struct Vertex {
        float x, y, z, rhw;
        DWORD c;
        float u, v;
    };
    // These positions are already in screen space and skip the transform. Direct3D 9 puts pixel
    // centres at whole coordinates, so edges at -0.5 and 1919.5 enclose exactly the 1920 columns 0
    // to 1919; the rows work the same way with 1079.5.
    const Vertex quad[4] = {{-0.5f, -0.5f, 0.5f, 1, 0xFFFFFFFF, 0, 0}, {1919.5f, -0.5f, 0.5f, 1, 0xFFFF8040, 1, 0},
                            {1919.5f, 1079.5f, 0.5f, 1, 0xFF4080FF, 1, 1}, {-0.5f, 1079.5f, 0.5f, 1, 0xFFFFFFFF, 0, 1}};
    IDirect3DDevice9* d = scene.device;
    d->BeginScene();
    d->SetRenderState(D3DRS_ZENABLE, FALSE);
    d->SetRenderState(D3DRS_LIGHTING, FALSE);
    d->SetTexture(0, scene.texture);
    // Stage 0 multiplies the texture colour by the interpolated vertex colour.
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    d->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    d->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    d->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    for (auto _ : state) {
        d->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(Vertex));
        Finish(d);
    }
    d->EndScene();
    // Unbinding makes the device drop its reference, so the scene's release of the texture is the
    // last one.
    d->SetTexture(0, nullptr);
    state.counters["pixels/s"] = benchmark::Counter(1920.0 * 1080.0 * static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate);
}
BENCHMARK(FixedFunctionQuad)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
