// Rasterizer throughput: full-screen textured blended quads (pixels per second), many
// small lit textured triangles (triangles per second), each at 1 thread and all cores,
// and the draws of a demo frame: the 512x512 composite copied and blended onto the back
// buffer, the background mesh, the trail pass and a line of text.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <thread>

#include "demo_passes.h"
#include "demo_programs.h"
#include "raster/jit/program_code.h"
#include "raster_fixture.h"
#include "scene.h"

using namespace rastertest;
namespace d = raster::d3d;

namespace {

// hardware_concurrency may return 0 when the count is unknown; the maximum turns that into one
// thread.
unsigned AllCores() { return std::max(1u, std::thread::hardware_concurrency()); }

// Reads the thread count from benchmark argument `index`, with 0 standing for AllCores().
unsigned ThreadsArg(const benchmark::State& state, int index)
{
    return state.range(index) ? static_cast<unsigned>(state.range(index)) : AllCores();
}

// A 512x512 frame of one draw: the draw's colour target and depth buffer cleared (depth
// to `z`), then the draw; items are its primitives.
void ClearAndDraw(benchmark::State& state, Renderer& renderer, unsigned threads, const DrawCall& call, float z)
{
    ClearCall clear;
    clear.flags = kClearTarget | kClearZBuffer;
    clear.z = z;
    clear.viewport = {0, 0, 512, 512, 0, 1};
    // The clear takes its surfaces from the call, so both work on the same target and depth
    // buffer.
    clear.colorTargets[0] = call.colorTargets[0];
    clear.depthStencil = call.depthStencil;
    // The clear is part of the timed work. It has to be repeated, because depth written by one
    // pass could otherwise reject pixels of the next.
    for (auto _ : state) {
        renderer.Clear(clear);
        renderer.Draw(call);
    }
    state.SetItemsProcessed(state.iterations() * call.primitiveCount);
    state.counters["threads"] = threads;
}

// How the case runs shader programs: its last argument, 0 the interpreter, 1 compiled.
Tier TierArg(const benchmark::State& state, int index)
{
    return state.range(index) ? Tier::Compiled : Tier::Interpreter;
}

// Each set of arguments once per tier.
void ForEachTier(benchmark::internal::Benchmark* b, std::initializer_list<std::vector<std::int64_t>> sets)
{
    for (std::int64_t tier : {0, 1})
        for (std::vector<std::int64_t> args : sets) {
            args.push_back(tier);
            b->Args(args);
        }
}

// The thread counts of the scaling cases; 0 is all cores.
void AtThreadCounts(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"threads", "compiled"})->Unit(benchmark::kMicrosecond)->UseRealTime();
    ForEachTier(b, {{1}, {2}, {4}, {8}, {0}});
}

// Fixed-function pixel program of stage 0 = texture (colour and alpha), or texture
// modulated by the diffuse colour.
std::shared_ptr<const CompiledProgram> TextureStage(FixedFunctionCache& cache, bool modulateDiffuse)
{
    shader::FixedFunctionState s;
    s.pretransformed = true;
    s.hasDiffuse = true;
    // The numbers are D3DTEXTUREOP values: 4 multiplies the two arguments, 2 takes the first one
    // alone.
    s.stages[0].colorOp = modulateDiffuse ? 4 : 2;
    s.stages[0].alphaOp = modulateDiffuse ? 4 : 2;
    s.stages[0].boundTexture = 1;
    return cache.Pixel(shader::MakePixelKey(s));
}

void FillPattern(OwnedTexture& tex)
{
    Image& level = tex.Level(0);
    for (std::uint32_t y = 0; y < level.surface.height; ++y)
        for (std::uint32_t x = 0; x < level.surface.width; ++x) {
            std::uint32_t c = demopasses::PatternTexel(x, y);
            std::memcpy(level.bytes.data() + y * level.surface.pitch + x * 4, &c, 4);
        }
}

void FullScreenQuad(benchmark::State& state)
{
    auto width = static_cast<std::uint32_t>(state.range(0)), height = static_cast<std::uint32_t>(state.range(1));
    unsigned threads = ThreadsArg(state, 2);
    Renderer renderer(threads, Paths::Fast, TierArg(state, 3));
    FixedFunctionCache cache;
    OwnedTexture tex(d::FMT_A8R8G8B8, 512, 512);
    FillPattern(tex);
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
    ->ArgNames({"w", "h", "threads", "compiled"})
    ->Apply([](benchmark::internal::Benchmark* b) {
        ForEachTier(b, {{512, 512, 1}, {512, 512, 0}, {1920, 1080, 1}, {1920, 1080, 2}, {1920, 1080, 4},
                        {1920, 1080, 8}, {1920, 1080, 0}});
    })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// 100,352 triangles: a grid of 224 x 224 quads over a 1024 x 768 target, lit and textured.
void SmallTriangles(benchmark::State& state)
{
    unsigned threads = ThreadsArg(state, 0);
    Renderer renderer(threads, Paths::Fast, TierArg(state, 1));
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
BENCHMARK(SmallTriangles)
    ->ArgNames({"threads", "compiled"})
    ->Apply([](benchmark::internal::Benchmark* b) { ForEachTier(b, {{1}, {0}}); })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The demo's composite: a 512x512 A8R8G8B8 render target drawn as a pre-transformed
// quad over a 512x512 back buffer with linear filtering and clamping, copied (before the
// model) or blended with ONE / INVSRCALPHA (after it).
void DemoComposite(benchmark::State& state)
{
    const bool blend = state.range(0) != 0;
    unsigned threads = ThreadsArg(state, 1);
    Renderer renderer(threads, Paths::Fast, TierArg(state, 2));
    FixedFunctionCache cache;
    OwnedTexture composite(d::FMT_A8R8G8B8, 512, 512);
    FillPattern(composite);
    Image backBuffer(d::FMT_A8R8G8B8, 512, 512);
    ScreenDraw draw(backBuffer, TextureStage(cache, false));
    draw.call.pixelSamplers[0].texture = &composite.texture;
    SamplerState& s = draw.call.pixelSamplers[0].state;
    s.minFilter = s.magFilter = d::TEXF_LINEAR;
    s.addressU = s.addressV = d::TADDRESS_CLAMP;
    if (blend) {
        draw.call.state.alphaBlendEnable = true;
        draw.call.state.srcBlend = d::BLEND_ONE;
        draw.call.state.destBlend = d::BLEND_INVSRCALPHA;
    }
    draw.Quad(0, 0, 512, 512, 0xFFFFFFFF);
    for (auto _ : state)
        draw.Run(renderer, d::PT_TRIANGLELIST);
    state.SetItemsProcessed(state.iterations() * 512 * 512);
    state.counters["threads"] = threads;
}
BENCHMARK(DemoComposite)
    ->ArgNames({"blend", "threads", "compiled"})
    ->Apply([](benchmark::internal::Benchmark* b) {
        ForEachTier(b, {{0, 1}, {1, 1}, {0, 2}, {1, 2}, {0, 4}, {1, 4}, {0, 8}, {1, 8}, {0, 0}, {1, 0}});
    })
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// The background: a lit terrain of 10,368 triangles seen from above at a slant, textured
// from a 1024x1024 X8R8G8B8 map with linear filtering and no mip filter, over a cleared
// 512x512 target with a D16 depth buffer.
void DemoBackground(benchmark::State& state)
{
    unsigned threads = ThreadsArg(state, 0);
    Renderer renderer(threads, Paths::Fast, TierArg(state, 1));
    rasterscene::Scene scene;
    demopasses::Terrain(scene);
    OwnedTexture map(d::FMT_X8R8G8B8, 1024, 1024, 11);
    FillPattern(map);
    Image color(d::FMT_X8R8G8B8, 512, 512), depth(d::FMT_D16, 512, 512);
    DrawCall call = scene.MakeCall(color.surface, depth.surface);
    call.pixelSamplers[0].texture = &map.texture;
    SamplerState& s = call.pixelSamplers[0].state;
    s.minFilter = s.magFilter = d::TEXF_LINEAR;
    s.mipFilter = d::TEXF_NONE;
    s.addressU = s.addressV = d::TADDRESS_CLAMP;
    call.state.cullMode = d::CULL_NONE;
    ClearAndDraw(state, renderer, threads, call, 1.0f);
}
BENCHMARK(DemoBackground)->Apply(AtThreadCounts);

// The trail pass: 2,800 long slivers fanning out from the model across a 512x512 target,
// each pixel two projective samples of pass 0's image, blended ONE / INVSRCALPHA over
// the background's depth (tested, not written).
void DemoTrail(benchmark::State& state)
{
    unsigned threads = ThreadsArg(state, 0);
    Renderer renderer(threads, Paths::Fast, TierArg(state, 1));
    OwnedTexture source(d::FMT_A8R8G8B8, 512, 512);
    FillPattern(source);
    Image target(d::FMT_A8R8G8B8, 512, 512), depth(d::FMT_D16, 512, 512);
    using Vertex = demopasses::TrailVertex;
    DrawCall call;
    call.elements[0] = {0, 0, d::DECLTYPE_FLOAT4, 0, 0 /* POSITION */, 0};
    call.elements[1] = {0, 16, d::DECLTYPE_FLOAT4, 0, 5 /* TEXCOORD */, 0};
    call.elements[2] = {0, 32, d::DECLTYPE_FLOAT4, 0, 5, 1};
    call.elements[3] = {0, 48, d::DECLTYPE_FLOAT4, 0, 5, 2};
    call.elementCount = 4;
    call.vertexProgram =
        Program("vs_3_0\ndcl_position v0\ndcl_texcoord v1\ndcl_texcoord1 v2\ndcl_texcoord2 v3\n"
                "dcl_position o0\ndcl_texcoord o1\ndcl_texcoord1 o2\ndcl_texcoord2 o3\n"
                "mov o0, v0\nmov o1, v1\nmov o2, v2\nmov o3, v3\n");
    call.pixelProgram = Program(demoprograms::kTrailPixel);
    call.pixelSamplers[0].texture = &source.texture;
    SamplerState& s = call.pixelSamplers[0].state;
    s.minFilter = s.magFilter = d::TEXF_LINEAR;
    s.addressU = s.addressV = d::TADDRESS_CLAMP;
    call.colorTargets[0] = target.surface;
    call.depthStencil = depth.surface;
    call.state.viewport = {0, 0, 512, 512, 0, 1};
    call.state.cullMode = d::CULL_NONE;
    call.state.zWriteEnable = false;
    call.state.alphaBlendEnable = true;
    call.state.srcBlend = d::BLEND_ONE;
    call.state.destBlend = d::BLEND_INVSRCALPHA;
    const std::vector<Vertex> vs = demopasses::Trail();
    call.streams[0] = {reinterpret_cast<const std::uint8_t*>(vs.data()),
                       static_cast<std::uint32_t>(vs.size() * sizeof(Vertex)), sizeof(Vertex)};
    call.primitiveType = d::PT_TRIANGLELIST;
    call.primitiveCount = static_cast<std::uint32_t>(vs.size() / 3);
    ClearAndDraw(state, renderer, threads, call, 0.8f);
}
BENCHMARK(DemoTrail)->Apply(AtThreadCounts);

// A line of text: 50 characters of 28-byte vertices, alpha test and blending,
// point-sampled A4R4G4B4 glyphs.
void DemoTextLine(benchmark::State& state)
{
    Renderer renderer(AllCores(), Paths::Fast, TierArg(state, 0));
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
BENCHMARK(DemoTextLine)
    ->ArgNames({"compiled"})
    ->Apply([](benchmark::internal::Benchmark* b) { ForEachTier(b, {{}}); })
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// A pixel program with a loop of 4 around a per-lane if: the control steps of both tiers
// over a 512x512 quad at one thread; items are pixels.
const char kLoopPixel[] = "ps_3_0\n"
                          "dcl_texcoord v0\n"
                          "dcl_2d s0\n"
                          "defi i0, 4, 0, 1, 0\n"
                          "def c0, 0.25, 0.6, 0, 1\n"
                          "texld r0, v0, s0\n"
                          "mov r1, c0.z\n"
                          "rep i0\n"
                          "add r1, r1, r0\n"
                          "if_gt r1.x, c0.y\n"
                          "mul r1, r1, c0.x\n"
                          "else\n"
                          "add r1, r1, c0.x\n"
                          "endif\n"
                          "endrep\n"
                          "mov oC0, r1\n";

void ControlFlowPixels(benchmark::State& state)
{
    Renderer renderer(1, Paths::Fast, TierArg(state, 0));
    OwnedTexture tex(d::FMT_A8R8G8B8, 512, 512);
    FillPattern(tex);
    Image target(d::FMT_X8R8G8B8, 512, 512);
    ScreenDraw draw(target, Program(kLoopPixel));
    draw.call.pixelSamplers[0].texture = &tex.texture;
    draw.Quad(0, 0, 512.0f, 512.0f, 0xFFFFFFFF);
    for (auto _ : state)
        draw.Run(renderer);
    state.SetItemsProcessed(state.iterations() * 512 * 512);
}
BENCHMARK(ControlFlowPixels)
    ->ArgNames({"compiled"})
    ->Apply([](benchmark::internal::Benchmark* b) { ForEachTier(b, {{}}); })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Compile latency of the compiled tier: the demo's lit and trail pixel programs and the
// fixed-function lit vertex program, to machine code for each instruction set; items are steps.
void CompileProgramCode(benchmark::State& state)
{
    const auto isa = static_cast<raster::jit::Isa>(state.range(1));
    if (isa > raster::jit::HostIsa()) {
        state.SkipWithError("the CPU does not run this instruction set");
        return;
    }
    FixedFunctionCache cache;
    rasterscene::Scene scene;
    std::shared_ptr<const CompiledProgram> programs[] = {Program(demoprograms::kLitPixel),
                                                         Program(demoprograms::kTrailPixel),
                                                         cache.Vertex(shader::MakeVertexKey(scene.ff)),
                                                         Program(kLoopPixel)};
    const CompiledProgram& program = *programs[state.range(0)];
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto code = raster::jit::ProgramCode::Compile(program, isa);
        bytes = code ? code->bytes() : 0;
        benchmark::DoNotOptimize(code);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(program.steps.size()));
    state.counters["steps"] = static_cast<double>(program.steps.size());
    state.counters["code_bytes"] = static_cast<double>(bytes);
}
// program: 0 lit pixel, 1 trail pixel, 2 fixed-function vertex, 3 the loop above; isa: 1
// SSE2, 2 AVX2.
BENCHMARK(CompileProgramCode)
    ->ArgNames({"program", "isa"})
    ->ArgsProduct({{0, 1, 2, 3}, {1, 2}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
