// The compiled tier: random programs through both executors, the code cache's tiers,
// bound and eviction, and the golden frame on both tiers and thread counts.
#include <gtest/gtest.h>

#include <random>

#include "random_program.h"
#include "raster/color_write.h"
#include "raster/jit/code_cache.h"
#include "raster/jit/color_write_avx2.h"
#include "raster/jit/sampler_avx2.h"
#include "raster_fixture.h"
#include "scene.h"

using namespace rastertest;

namespace {

bool HaveCompiledTier() { return raster::jit::HostIsa() != raster::jit::Isa::None; }

TEST(CompiledTier, RandomProgramsGiveTheInterpretersLanes)
{
    if (!HaveCompiledTier())
        GTEST_SKIP() << "no compiled tier on this CPU";
    std::mt19937 rng(17);
    randomprogram::Choose next = [&] { return static_cast<std::uint32_t>(rng()); };
    for (int i = 0; i < 3000; ++i) {
        const randomprogram::Case c = randomprogram::Generate(next);
        const std::string difference = randomprogram::Compare(c);
        ASSERT_EQ(difference, "") << "case " << i;
    }
}

TEST(CompiledTier, ControlFlowStaysOnTheInterpreter)
{
    auto looped = Program("ps_3_0\ndcl_texcoord v0\ndefi i0, 3, 0, 1, 0\nmov r0, c0\nrep i0\nadd r0, r0, v0\nendrep\n"
                          "mov oC0, r0\n");
    auto straight = Program("ps_3_0\ndcl_texcoord v0\ndcl_2d s0\nmul r0, v0, c0\ntexld r1, r0, s0\nmad oC0, r1, r0, c1\n");
    EXPECT_FALSE(raster::jit::Compilable(*looped));
    EXPECT_TRUE(raster::jit::Compilable(*straight));
    raster::jit::CodeCache cache;
    EXPECT_EQ(cache.Find(looped, raster::jit::HostIsa(), true), nullptr);
}

TEST(CompiledTier, TieredLookupsQueueTheCompileAndTheCacheEvictsTheLeastRecentlyUsed)
{
    if (!HaveCompiledTier())
        GTEST_SKIP() << "no compiled tier on this CPU";
    const raster::jit::Isa isa = raster::jit::HostIsa();
    raster::jit::CodeCache cache(2);
    std::vector<std::shared_ptr<const CompiledProgram>> programs;
    for (const char* op : {"mul", "add", "sub"})
        programs.push_back(Program(std::string("ps_3_0\ndcl_texcoord v0\n") + op + " r0, v0, c0\nmov oC0, r0\n"));
    // First sight: nothing yet (the draw interprets), the worker compiles it.
    EXPECT_EQ(cache.Find(programs[0], isa, false), nullptr);
    cache.Drain();
    auto code0 = cache.Find(programs[0], isa, false);
    ASSERT_NE(code0, nullptr);
    // The same steps in another program object share the code (constants are bound at
    // run time: c3 sits where c0 did).
    EXPECT_EQ(cache.Find(Program("ps_3_0\ndcl_texcoord v0\nmul r0, v0, c3\nmov oC0, r0\n"), isa, false), code0);
    ASSERT_NE(cache.Find(programs[1], isa, true), nullptr);
    cache.Find(programs[0], isa, false);  // 0 used after 1: 1 is the least recently used
    ASSERT_NE(cache.Find(programs[2], isa, true), nullptr);
    EXPECT_EQ(cache.size(), 2u);
    EXPECT_EQ(cache.counters().evictions, 1u);
    EXPECT_EQ(cache.Find(programs[0], isa, false), code0);
    EXPECT_EQ(cache.Find(programs[1], isa, false), nullptr) << "evicted, queued again";
    cache.Drain();
    EXPECT_NE(cache.Find(programs[1], isa, false), nullptr);
    // Code that a draw still holds outlives its eviction.
    cache.SetCapacity(1);
    EXPECT_NE(code0->entry(), nullptr);
}

// The 8-lane samplers and colour writers against the forms they stand in for, on random
// coordinates, colours (out of range and NaN too), masks and batches at the edges.
TEST(CompiledTier, WideSamplersAndColorWritersGiveTheNarrowOnesResults)
{
    if (raster::jit::HostIsa() != raster::jit::Isa::Avx2)
        GTEST_SKIP() << "no AVX2";
    std::mt19937 rng(3);
    auto value = [&] { return randomprogram::Value(static_cast<std::uint32_t>(rng())); };
    int samplers = 0, writers = 0;
    for (std::uint32_t format : {raster::d3d::FMT_A8R8G8B8, raster::d3d::FMT_X8R8G8B8})
        for (std::uint32_t filter : {raster::d3d::TEXF_POINT, raster::d3d::TEXF_LINEAR})
            for (std::uint32_t address : {raster::d3d::TADDRESS_WRAP, raster::d3d::TADDRESS_CLAMP}) {
                OwnedTexture texture(format, 37, 19);
                for (auto& b : texture.Level(0).bytes)
                    b = static_cast<std::uint8_t>(rng());
                raster::SamplerBinding binding;
                binding.texture = &texture.texture;
                binding.state.minFilter = binding.state.magFilter = filter;
                binding.state.addressU = binding.state.addressV = address;
                raster::TextureUnit unit;
                raster::PrepareTextureUnit(binding, &unit);
                const raster::LaneSampler wide = raster::jit::WiderSampler(unit.lanes);
                ASSERT_NE(wide, nullptr) << format << " " << filter << " " << address;
                ++samplers;
                for (int round = 0; round < 200; ++round) {
                    float u[kLanes], v[kLanes], lod[kLanes] = {}, narrowOut[4][kLanes], wideOut[4][kLanes];
                    for (int i = 0; i < kLanes; ++i) {
                        u[i] = round % 2 ? value() : value() * 0.01f;
                        v[i] = round % 3 ? value() * 0.01f : value();
                    }
                    float* const n[4] = {narrowOut[0], narrowOut[1], narrowOut[2], narrowOut[3]};
                    float* const w[4] = {wideOut[0], wideOut[1], wideOut[2], wideOut[3]};
                    unit.lanes(unit, u, v, lod, n);
                    wide(unit, u, v, lod, w);
                    ASSERT_EQ(std::memcmp(narrowOut, wideOut, sizeof narrowOut), 0) << "round " << round;
                }
            }
    for (std::uint32_t format : {raster::d3d::FMT_A8R8G8B8, raster::d3d::FMT_X8R8G8B8})
        for (std::uint32_t source : {raster::d3d::BLEND_ONE, raster::d3d::BLEND_SRCALPHA, raster::d3d::BLEND_ZERO})
            for (bool enabled : {false, true}) {
                PipelineState state;
                state.alphaBlendEnable = enabled;
                state.srcBlend = source;
                state.destBlend = raster::d3d::BLEND_INVSRCALPHA;
                const raster::BlendSetup blend = raster::MakeBlendSetup(state, true);
                Image narrowImage(format, 10, 9), wideImage(format, 10, 9);
                raster::ColorTarget target;
                target.surface = narrowImage.surface;
                const raster::ColorWriter narrow = raster::ChooseColorWriter(target, blend, true);
                const raster::ColorWriter wide = raster::jit::WiderColorWriter(narrow);
                if (enabled && source == raster::d3d::BLEND_ZERO) {
                    EXPECT_EQ(wide, nullptr) << "only the common blends have a wide form";
                    continue;
                }
                ASSERT_NE(wide, nullptr);
                ++writers;
                for (std::size_t i = 0; i < narrowImage.bytes.size(); ++i)
                    narrowImage.bytes[i] = wideImage.bytes[i] = static_cast<std::uint8_t>(rng());
                for (int round = 0; round < 300; ++round) {
                    // A block anywhere (the right and bottom ones cut by the surface's
                    // edge), or loose pixels.
                    QuadBatch batch;
                    BlockBatch(static_cast<std::int32_t>(rng() % 3) * 4, static_cast<std::int32_t>(rng() % 3) * 4, &batch);
                    if (round % 4 == 0) {
                        batch.loose = true;
                        batch.count = 1 + rng() % kLanes;
                        for (int i = 0; i < kLanes; ++i) {
                            batch.x[i] = static_cast<std::int32_t>(rng() % 10);
                            batch.y[i] = static_cast<std::int32_t>(rng() % 9);
                        }
                    }
                    for (int i = 0; i < kLanes; ++i) {
                        const bool inside = batch.x[i] < 10 && batch.y[i] < 9;
                        batch.mask[i] = inside && rng() % 5 && (!batch.loose || static_cast<std::uint32_t>(i) < batch.count) ? ~0u : 0u;
                    }
                    float colors[4][kLanes];
                    for (auto& channel : colors)
                        for (float& c : channel)
                            c = round % 2 ? value() : static_cast<float>(rng() % 1000) / 999.0f;
                    const float* const color[4] = {colors[0], colors[1], colors[2], colors[3]};
                    target.surface = narrowImage.surface;
                    narrow(target, blend, batch, color);
                    target.surface = wideImage.surface;
                    wide(target, blend, batch, color);
                    ASSERT_EQ(narrowImage.bytes, wideImage.bytes) << "round " << round;
                }
            }
    EXPECT_EQ(samplers, 8);
    EXPECT_EQ(writers, 10);
}

struct Frame {
    Image color{raster::d3d::FMT_X8R8G8B8, 160, 120};
    Image depth{raster::d3d::FMT_D24S8, 160, 120};
};

TEST(CompiledTier, GoldenFrameAsTheInterpreterAtOneAndManyThreads)
{
    for (auto [w, h] : {std::pair{48, 24}, {96, 48}}) {
        rasterscene::Scene scene(w, h);
        Frame expected, one, many, tiered;
        Renderer interpreter(1, Paths::Fast, Tier::Interpreter), single(1, Paths::Fast, Tier::Compiled),
            pool(8, Paths::Fast, Tier::Compiled), background(8, Paths::Fast, Tier::Tiered);
        scene.Draw(interpreter, expected.color.surface, expected.depth.surface);
        scene.Draw(single, one.color.surface, one.depth.surface);
        scene.Draw(pool, many.color.surface, many.depth.surface);
        scene.Draw(background, tiered.color.surface, tiered.depth.surface);
        for (const Frame* f : {&one, &many, &tiered}) {
            EXPECT_EQ(f->color.bytes, expected.color.bytes);
            EXPECT_EQ(f->depth.bytes, expected.depth.bytes);
        }
    }
}

}  // namespace
