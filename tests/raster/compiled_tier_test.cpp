// The compiled tier: random programs through both executors, the code cache's tiers,
// bound and eviction, and the golden frame on both tiers and thread counts.
#include <gtest/gtest.h>

#include <random>

#include "random_program.h"
#include "raster/jit/code_cache.h"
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
