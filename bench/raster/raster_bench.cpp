// Rasterizer throughput: full-screen textured blended quads (pixels per second), many
// small lit textured triangles (triangles per second), each at 1 thread and all cores,
// and the pieces of a demo frame (512x512 screen quads, text quads).
#include <benchmark/benchmark.h>

#include <thread>

#include "raster_fixture.h"
#include "scene.h"

using namespace rastertest;
namespace d = raster::d3d;

namespace {

unsigned AllCores() { return std::max(1u, std::thread::hardware_concurrency()); }

// Fixed-function pixel program of stage 0 = texture (colour and alpha).
std::shared_ptr<const CompiledProgram> TextureStage(FixedFunctionCache& cache, bool modulateDiffuse)
{
    shader::FixedFunctionState s;
    s.pretransformed = true;
    s.hasDiffuse = true;
    s.stages[0].colorOp = modulateDiffuse ? 4 : 2;
    s.stages[0].alphaOp = modulateDiffuse ? 4 : 2;
    s.stages[0].boundTexture = 1;
    return cache.Pixel(shader::MakePixelKey(s));
}

void FullScreenQuad(benchmark::State& state)
{
    auto width = static_cast<std::uint32_t>(state.range(0)), height = static_cast<std::uint32_t>(state.range(1));
    unsigned threads = state.range(2) ? static_cast<unsigned>(state.range(2)) : AllCores();
    Renderer renderer(threads);
    FixedFunctionCache cache;
    OwnedTexture tex(d::FMT_A8R8G8B8, 512, 512);
    for (std::uint32_t y = 0; y < 512; ++y)
        for (std::uint32_t x = 0; x < 512; ++x) {
            std::uint32_t c = 0x80000000u | (x << 16) | (y << 8) | ((x ^ y) & 0xFF);
            std::memcpy(tex.Level(0).bytes.data() + y * tex.Level(0).surface.pitch + x * 4, &c, 4);
        }
    Image target(d::FMT_X8R8G8B8, width, height);
    ScreenDraw draw(target, TextureStage(cache, false));
    draw.call.pixelSamplers[0].texture = &tex.texture;
    draw.call.state.alphaBlendEnable = true;
    draw.call.state.srcBlend = d::BLEND_ONE;
    draw.call.state.destBlend = d::BLEND_INVSRCALPHA;
    draw.Quad(0, 0, static_cast<float>(width), static_cast<float>(height), 0xFFFFFFFF);
    for (auto _ : state)
        draw.Run(renderer);
    state.SetItemsProcessed(state.iterations() * width * height);
    state.counters["threads"] = threads;
}
// threads 0: all cores.
BENCHMARK(FullScreenQuad)
    ->ArgNames({"w", "h", "threads"})
    ->Args({512, 512, 1})
    ->Args({512, 512, 0})
    ->Args({1920, 1080, 1})
    ->Args({1920, 1080, 2})
    ->Args({1920, 1080, 4})
    ->Args({1920, 1080, 8})
    ->Args({1920, 1080, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// 100,352 triangles: a grid of 224 x 224 quads over a 1024 x 768 target, lit and textured.
void SmallTriangles(benchmark::State& state)
{
    unsigned threads = state.range(0) ? static_cast<unsigned>(state.range(0)) : AllCores();
    Renderer renderer(threads);
    rasterscene::Scene scene;
    const int n = 224;
    scene.mesh.vertices.clear();
    scene.mesh.indices.clear();
    std::vector<std::uint32_t> indices;
    for (int y = 0; y <= n; ++y)
        for (int x = 0; x <= n; ++x) {
            rasterscene::MeshVertex v{};
            v.position[0] = (static_cast<float>(x) / n - 0.5f) * 2.6f;
            v.position[1] = (static_cast<float>(y) / n - 0.5f) * 2.0f;
            v.position[2] = 0.1f * std::sin(static_cast<float>(x + y) * 0.3f);
            v.normal[2] = -1.0f;
            v.uv[0] = static_cast<float>(x) / 16.0f;
            v.uv[1] = static_cast<float>(y) / 16.0f;
            scene.mesh.vertices.push_back(v);
        }
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            auto at = [&](int i, int j) { return static_cast<std::uint32_t>(j * (n + 1) + i); };
            indices.insert(indices.end(), {at(x, y + 1), at(x + 1, y + 1), at(x + 1, y), at(x, y + 1), at(x + 1, y), at(x, y)});
        }
    rasterscene::Identity(scene.ff.world);
    Image color(d::FMT_X8R8G8B8, 1024, 768), depth(d::FMT_D24S8, 1024, 768);
    DrawCall call = scene.MakeCall(color.surface, depth.surface);
    call.indices = indices.data();
    call.indexSize = 4;
    call.indexCount = static_cast<std::uint32_t>(indices.size());
    call.primitiveCount = static_cast<std::uint32_t>(indices.size() / 3);
    call.streams[0] = {reinterpret_cast<const std::uint8_t*>(scene.mesh.vertices.data()),
                       static_cast<std::uint32_t>(scene.mesh.vertices.size() * sizeof(rasterscene::MeshVertex)),
                       sizeof(rasterscene::MeshVertex)};
    call.state.cullMode = d::CULL_NONE;
    call.state.zFunc = d::CMP_ALWAYS;
    for (auto _ : state)
        renderer.Draw(call);
    state.SetItemsProcessed(state.iterations() * call.primitiveCount);
    state.counters["threads"] = threads;
}
BENCHMARK(SmallTriangles)->ArgNames({"threads"})->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// The demo's 512x512 screen quad copy (no blending) and a line of text: 50 characters of
// 28-byte vertices, alpha test and blending, point-sampled A4R4G4B4 glyphs.
void DemoScreenCopy(benchmark::State& state)
{
    Renderer renderer(AllCores());
    FixedFunctionCache cache;
    OwnedTexture tex(d::FMT_A8R8G8B8, 512, 512);
    Image target(d::FMT_X8R8G8B8, 512, 512);
    ScreenDraw draw(target, TextureStage(cache, false));
    draw.call.pixelSamplers[0].texture = &tex.texture;
    draw.Quad(0, 0, 512, 512, 0xFFFFFFFF);
    for (auto _ : state)
        draw.Run(renderer);
    state.SetItemsProcessed(state.iterations() * 512 * 512);
}
BENCHMARK(DemoScreenCopy)->Unit(benchmark::kMicrosecond)->UseRealTime();

void DemoTextLine(benchmark::State& state)
{
    Renderer renderer(AllCores());
    FixedFunctionCache cache;
    OwnedTexture glyphs(d::FMT_A4R4G4B4, 256, 256);
    for (std::size_t i = 0; i < glyphs.Level(0).bytes.size(); ++i)
        glyphs.Level(0).bytes[i] = static_cast<std::uint8_t>(i * 37);
    Image target(d::FMT_X8R8G8B8, 640, 480);
    ScreenDraw draw(target, TextureStage(cache, true));
    draw.call.pixelSamplers[0].texture = &glyphs.texture;
    PipelineState& st = draw.call.state;
    st.alphaBlendEnable = true;
    st.srcBlend = d::BLEND_SRCALPHA;
    st.destBlend = d::BLEND_INVSRCALPHA;
    st.alphaTestEnable = true;
    st.alphaFunc = d::CMP_GREATEREQUAL;
    st.alphaRef = 8;
    for (int c = 0; c < 50; ++c) {
        float x = 2.0f + 9.0f * static_cast<float>(c);
        float u = static_cast<float>(c % 16) / 16.0f, v = static_cast<float>(c / 16) / 16.0f;
        draw.Quad(x - 0.5f, 440 - 0.5f, x + 9 - 0.5f, 456 - 0.5f, 0xFFFFFF00, 0.9f, u, v, u + 9 / 256.0f, v + 16 / 256.0f);
    }
    for (auto _ : state)
        draw.Run(renderer);
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(DemoTextLine)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
