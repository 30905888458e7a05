// The compiled tier: random programs through both executors, the code cache's tiers,
// bound and eviction, and the golden frame on both tiers and thread counts.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "random_program.h"
#include "raster/color_write.h"
#include "raster/jit/code_cache.h"
#include "raster/jit/color_write_avx2.h"
#include "raster/jit/sampler_avx2.h"
#include "shader/fixed_function.h"
#include "raster_fixture.h"
#include "scene.h"

using namespace rastertest;

namespace {

// Gates the tests that run on whichever instruction set the host offers. Tests of the 8-lane forms
// ask for Avx2 by name instead, since another value of Isa would pass here without having those
// forms.
bool HaveCompiledTier() { return raster::jit::HostIsa() != raster::jit::Isa::None; }

TEST(CompiledTier, RandomProgramsGiveTheInterpretersLanes)
{
    if (!HaveCompiledTier())
        GTEST_SKIP() << "no compiled tier on this CPU";
    // A fixed seed makes the sequence of programs the same on each run, because the standard
    // defines mt19937's output exactly. The case index in a failure message is therefore enough to
    // reach the same program again.
    std::mt19937 rng(17);
    randomprogram::Choose next = [&] { return static_cast<std::uint32_t>(rng()); };
    for (int i = 0; i < 3000; ++i) {
        const randomprogram::Case c = randomprogram::Generate(next);
        // Compare returns a description of the first thing that differs, or an empty string when
        // both executors agree, so the assertion prints the difference itself. ASSERT stops at the
        // first failing case.
        const std::string difference = randomprogram::Compare(c);
        ASSERT_EQ(difference, "") << "case " << i;
    }
}

// Programs that branch compile, the code cache takes them, and they give the
// interpreter's lanes: between them every control step, on inputs that split the lanes.
TEST(CompiledTier, ControlFlowCompilesAndGivesTheInterpretersLanes)
{
    if (!HaveCompiledTier())
        GTEST_SKIP() << "no compiled tier on this CPU";
    // The third program's l2 calls itself while p0.y holds, so only the depth limit ends it for
    // such lanes. In the second, i3 is count 4, start 1, step 1: aL runs 1, 2, 3, 4 and the loop
    // adds c1 to c4. In the first, the break leaves only the inner rep, so the outer one goes on
    // multiplying r1 once per turn.
    const char* const programs[] = {
        // Uniform: ifs on bools with elses, counts of 3, 0 and past the clamp, a break.
        "ps_3_0\ndcl_texcoord v0\ndefi i0, 3, 0, 1, 0\ndefi i1, 0, 0, 0, 0\ndefi i2, 300, 0, 0, 0\ndefb b0, true\n"
        "mov r0, c0\nif b0\n  rep i0\n    add r0, r0, v0\n  endrep\nelse\n  mov r0, c1\nendif\n"
        "if b1\n  mov r0, v0\nelse\n  rep i1\n    mov r0, c2\n  endrep\nendif\n"
        "rep i2\n  add r1, r1, c3\n  rep i0\n    mul r1, r1, c4\n    break\n  endrep\nendrep\n"
        "mov oC0, r0\nmov oC1, r1\n",
        // Per lane: nested ifs on a comparison and the predicate with elses, breaks of each
        // kind, a counted loop reading c[aL].
        "ps_3_0\ndcl_texcoord v0\ndcl_texcoord1 v1\ndefi i0, 6, 0, 1, 0\ndefi i3, 4, 1, 1, 0\n"
        "setp_gt p0, v0, v1\nif_lt v0.x, v1.y\n  if p0.y\n    add r0, v0, c1\n  else\n    mul r0, v1, c2\n  endif\n"
        "else\n  if !p0.x\n    mov r0, -v1\n  endif\nendif\n"
        "rep i0\n  add r1, r1, v0\n  break_ge r1.x, v1.x\n  setp_lt p0.z, r1.y, v1.z\n  breakp p0.z\n"
        "  if_gt r1.w, c3.x\n    break\n  else\n    add r1.w, r1, c5\n  endif\nendrep\n"
        "loop aL, i3\n  add r2, r2, c0[aL]\nendloop\nmov oC0, r0\nmov oC1, r1\nmov oC2, r2\n",
        // Calls: always, on bools, on the predicate; nested, and recursing past the depth limit.
        "ps_3_0\ndcl_texcoord v0\ndcl_texcoord1 v1\ndefb b0, true\nsetp_ge p0, v0, v1\nmov r0, c0\n"
        "call l0\ncallnz l1, b0\ncallnz l1, b1\ncallnz l2, !p0.x\nmov oC0, r0\nmov oC1, r1\nret\n"
        "label l0\nadd r0, r0, v0\ncall l1\nret\n"
        "label l1\nmul r0, r0, c1\nret\n"
        "label l2\nadd r1, r1, v1\ncallnz l2, p0.y\nret\n",
    };
    const raster::jit::Isa isa = raster::jit::HostIsa();
    raster::jit::CodeCache cache;
    // Gathered over all the programs and checked after the loop: a single program need not contain
    // every control step, but together they must.
    std::set<raster::StepKind> kinds;
    std::mt19937 rng(5);
    for (const char* text : programs) {
        SCOPED_TRACE(text);
        randomprogram::Case c;
        std::string error;
        ASSERT_TRUE(shader::Parse(text, &c.program, &error)) << error;
        auto program = raster::CompileProgram(c.program, &error);
        ASSERT_NE(program, nullptr) << error;
        for (const raster::Step& s : program->steps)
            kinds.insert(s.kind);
        // Asked separately from the cache lookup, so that a failure tells a program the compiler
        // refuses from one it accepts but yields no code for. The true passed to Find makes it
        // compile within the call instead of queueing the work.
        EXPECT_TRUE(raster::jit::Compilable(*program));
        EXPECT_NE(cache.Find(program, isa, true), nullptr);
        // The program stays the same while constants and inputs change. Each lane gets its own
        // random inputs, so comparisons go different ways across the lanes and the masks of nested
        // ifs, breaks and calls are put to use.
        for (int round = 0; round < 50; ++round) {
            // Eight registers of four floats. The programs name constants up to c5 and index up to
            // c4 through aL, so a program that reads past c7 needs a larger array here.
            c.constants.resize(8 * 4);
            for (float& v : c.constants)
                v = randomprogram::Value(static_cast<std::uint32_t>(rng()));
            c.inputs.resize(4 * 4 * kLanes);
            for (float& v : c.inputs)
                v = randomprogram::Value(static_cast<std::uint32_t>(rng()));
            ASSERT_EQ(randomprogram::Compare(c), "") << "round " << round;
        }
    }
    // Walks the enumerators from Jump up to but not including Stop, so it relies on the control
    // steps being contiguous there. A new kind added between them fails this check until one of
    // the programs above produces it.
    for (auto k = static_cast<int>(raster::StepKind::Jump); k < static_cast<int>(raster::StepKind::Stop); ++k)
        EXPECT_EQ(kinds.count(static_cast<raster::StepKind>(k)), 1u) << "no program has control step " << k;
}

// The lookups below form one sequence: each changes which entry was used last, and the later
// expectations depend on it. Adding or moving a Find, even one whose result is dropped, changes
// what is evicted.
TEST(CompiledTier, TieredLookupsQueueTheCompileAndTheCacheEvictsTheLeastRecentlyUsed)
{
    if (!HaveCompiledTier())
        GTEST_SKIP() << "no compiled tier on this CPU";
    const raster::jit::Isa isa = raster::jit::HostIsa();
    // Room for two entries, so that the third of the programs below forces an eviction.
    raster::jit::CodeCache cache(2);
    std::vector<std::shared_ptr<const CompiledProgram>> programs;
    // One differing opcode is enough to give each program steps of its own, and so an entry of its
    // own in the cache.
    for (const char* op : {"mul", "add", "sub"})
        programs.push_back(Program(std::string("ps_3_0\ndcl_texcoord v0\n") + op + " r0, v0, c0\nmov oC0, r0\n"));
    // First sight: nothing yet (the draw interprets), the worker compiles it.
    EXPECT_EQ(cache.Find(programs[0], isa, false), nullptr);
    // Waits for the queued compile to finish. Without it the next lookup would race with the
    // worker and could still return null.
    cache.Drain();
    // Kept for two uses: later lookups are compared with this pointer to show that they return the
    // same code rather than a recompiled copy, and holding it keeps the code alive for the last
    // check.
    auto code0 = cache.Find(programs[0], isa, false);
    ASSERT_NE(code0, nullptr);
    // The same steps in another program object share the code (constants are bound at
    // run time: c3 sits where c0 did).
    EXPECT_EQ(cache.Find(Program("ps_3_0\ndcl_texcoord v0\nmul r0, v0, c3\nmov oC0, r0\n"), isa, false), code0);
    ASSERT_NE(cache.Find(programs[1], isa, true), nullptr);
    cache.Find(programs[0], isa, false);  // 0 used after 1: 1 is the least recently used
    // The third entry exceeds the capacity of 2. Program 0 was touched after program 1, so program
    // 1 goes and the eviction count becomes exactly 1.
    ASSERT_NE(cache.Find(programs[2], isa, true), nullptr);
    EXPECT_EQ(cache.size(), 2u);
    EXPECT_EQ(cache.counters().evictions, 1u);
    // Looked up before program 1, and a hit counts as a use: program 2 is now the oldest entry,
    // and it is the one displaced when program 1 is compiled again below.
    EXPECT_EQ(cache.Find(programs[0], isa, false), code0);
    EXPECT_EQ(cache.Find(programs[1], isa, false), nullptr) << "evicted, queued again";
    cache.Drain();
    EXPECT_NE(cache.Find(programs[1], isa, false), nullptr);
    // Code that a draw still holds outlives its eviction.
    cache.SetCapacity(1);
    // By now the cache held programs 0 and 1, with 1 used last, so shrinking it to one entry
    // evicted program 0. Its code is reached here only through the pointer held in code0.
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
                // Neither side is a power of two, so wrapping cannot be done by masking the texel
                // index, and the differing width and height would expose swapped axes.
                OwnedTexture texture(format, 37, 19);
                for (auto& b : texture.Level(0).bytes)
                    b = static_cast<std::uint8_t>(rng());
                raster::SamplerBinding binding;
                binding.texture = &texture.texture;
                binding.state.minFilter = binding.state.magFilter = filter;
                binding.state.addressU = binding.state.addressV = address;
                raster::TextureUnit unit;
                // Chooses the narrow sampler for this binding and stores it in unit.lanes, so
                // format, filters and address modes must be set before this call. WiderSampler
                // then maps that function to its 8-lane counterpart.
                raster::PrepareTextureUnit(binding, &unit);
                const raster::LaneSampler wide = raster::jit::WiderSampler(unit.lanes);
                ASSERT_NE(wide, nullptr) << format << " " << filter << " " << address;
                ++samplers;
                for (int round = 0; round < 200; ++round) {
                    float u[kLanes], v[kLanes], lod[kLanes] = {}, narrowOut[4][kLanes], wideOut[4][kLanes];
                    for (int i = 0; i < kLanes; ++i) {
                        // Odd rounds give u raw values and even ones values scaled by 0.01, while
                        // v is raw on each third round. The periods 2 and 3 bring up every
                        // pairing: round 0 has only v raw, round 1 only u, round 2 neither and
                        // round 3 both.
                        u[i] = round % 2 ? value() : value() * 0.01f;
                        v[i] = round % 3 ? value() * 0.01f : value();
                    }
                    float* const n[4] = {narrowOut[0], narrowOut[1], narrowOut[2], narrowOut[3]};
                    float* const w[4] = {wideOut[0], wideOut[1], wideOut[2], wideOut[3]};
                    unit.lanes(unit, u, v, lod, n);
                    wide(unit, u, v, lod, w);
                    // Compares bits, not values: identical NaNs count as equal, which a float
                    // comparison would deny, and a zero of the wrong sign counts as a difference.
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
                // Each writer needs an image of its own because blending reads the target. Both
                // get the same random bytes once, before the rounds, and each round then blends
                // over what the previous one left.
                Image narrowImage(format, 10, 9), wideImage(format, 10, 9);
                raster::ColorTarget target;
                target.surface = narrowImage.surface;
                const raster::ColorWriter narrow = raster::ChooseColorWriter(target, blend, true);
                const raster::ColorWriter wide = raster::jit::WiderColorWriter(narrow);
                // The ZERO source factor matters only while blending is on. With blending off, the
                // same state still has a wide writer and goes on to the comparison.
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
                    // Origins are 0, 4 or 8 on each axis. A block at x = 8 has only columns 8 and
                    // 9 inside the 10-pixel width, and one at y = 8 only row 8 inside the height
                    // of 9.
                    BlockBatch(static_cast<std::int32_t>(rng() % 3) * 4, static_cast<std::int32_t>(rng() % 3) * 4, &batch);
                    if (round % 4 == 0) {
                        batch.loose = true;
                        // From 1 to kLanes live pixels. Positions are drawn independently and may
                        // repeat within a batch, so the two writers must also agree on the result
                        // when one pixel is written twice.
                        batch.count = 1 + rng() % kLanes;
                        for (int i = 0; i < kLanes; ++i) {
                            batch.x[i] = static_cast<std::int32_t>(rng() % 10);
                            batch.y[i] = static_cast<std::int32_t>(rng() % 9);
                        }
                    }
                    for (int i = 0; i < kLanes; ++i) {
                        const bool inside = batch.x[i] < 10 && batch.y[i] < 9;
                        // A lane is live only inside the surface, below count when loose, and then
                        // in about four cases of five. The inside test keeps the writers from
                        // being asked to touch memory beyond the image: a block at (8, 8) can have
                        // at most two live lanes.
                        batch.mask[i] = inside && rng() % 5 && (!batch.loose || static_cast<std::uint32_t>(i) < batch.count) ? ~0u : 0u;
                    }
                    // Even rounds use colours in 0 to 1 in steps of 1/999, the ordinary case; odd
                    // rounds use raw random values, which reach the clamping and NaN handling.
                    float colors[4][kLanes];
                    for (auto& channel : colors)
                        for (float& c : channel)
                            c = round % 2 ? value() : static_cast<float>(rng() % 1000) / 999.0f;
                    const float* const color[4] = {colors[0], colors[1], colors[2], colors[3]};
                    target.surface = narrowImage.surface;
                    narrow(target, blend, batch, color);
                    target.surface = wideImage.surface;
                    wide(target, blend, batch, color);
                    // Compares the whole images, so a write to a pixel whose mask is off is caught
                    // as well as a wrong colour.
                    ASSERT_EQ(narrowImage.bytes, wideImage.bytes) << "round " << round;
                }
            }
    // Guards against loops that silently test nothing. Samplers: 2 formats x 2 filters x 2 address
    // modes = 8. Writers: 2 formats x 3 source factors x 2 blend settings = 12, less the blended
    // ZERO case of each format = 10.
    EXPECT_EQ(samplers, 8);
    EXPECT_EQ(writers, 10);
}

// The 8-lane mipmapped sampler against its narrow form: chains down to 1-texel levels,
// square or not, MAXMIPLEVEL inside and past the chain, every mip filter with every
// min/mag pair, both address modes and formats, on random coordinates and levels of
// detail (NaN, negative, huge, whole numbers that need no second level, per quad).
TEST(CompiledTier, WideMipSamplersGiveTheNarrowOnesResults)
{
    namespace d = raster::d3d;
    if (raster::jit::HostIsa() != raster::jit::Isa::Avx2)
        GTEST_SKIP() << "no AVX2";
    std::mt19937 rng(5);
    auto value = [&] { return randomprogram::Value(static_cast<std::uint32_t>(rng())); };
    struct Chain {
        std::uint32_t width, height, levels;
    };
    // Sizes halve, rounding down, and stop at 1: 37x19 goes 18x9, 9x4, 4x2, 2x1, 1x1, which is six
    // levels. The 16x16 chain ends early at 4x4, so the last level is not always a single texel.
    const Chain chains[] = {{37, 19, 6}, {1, 40, 6}, {16, 16, 3}, {64, 2, 7}};
    const std::pair<std::uint32_t, std::uint32_t> filters[] = {
        {d::TEXF_POINT, d::TEXF_POINT}, {d::TEXF_LINEAR, d::TEXF_LINEAR}, {d::TEXF_POINT, d::TEXF_LINEAR}, {d::TEXF_LINEAR, d::TEXF_POINT}};
    for (const Chain& chain : chains)
        for (std::uint32_t format : {d::FMT_A8R8G8B8, d::FMT_X8R8G8B8}) {
            OwnedTexture texture(format, chain.width, chain.height, chain.levels);
            for (std::uint32_t l = 0; l < chain.levels; ++l)
                for (auto& b : texture.Level(l).bytes)
                    b = static_cast<std::uint8_t>(rng());
            for (std::uint32_t mip : {d::TEXF_NONE, d::TEXF_POINT, d::TEXF_LINEAR})
                for (auto [minFilter, magFilter] : filters)
                    for (std::uint32_t maxMipLevel : {0u, 2u, 9u})
                        for (std::uint32_t address : {d::TADDRESS_WRAP, d::TADDRESS_CLAMP}) {
                            raster::SamplerBinding binding;
                            binding.texture = &texture.texture;
                            binding.state.minFilter = minFilter;
                            binding.state.magFilter = magFilter;
                            binding.state.mipFilter = mip;
                            binding.state.maxMipLevel = maxMipLevel;
                            binding.state.addressU = binding.state.addressV = address;
                            raster::TextureUnit unit;
                            raster::PrepareTextureUnit(binding, &unit);
                            if (!unit.needsLod)
                                continue;  // one level, one filter: the test above
                            const std::string what = std::to_string(chain.width) + "x" + std::to_string(chain.height) + " format " +
                                                     std::to_string(format) + " mip " + std::to_string(mip) + " min " +
                                                     std::to_string(minFilter) + " mag " + std::to_string(magFilter) + " max " +
                                                     std::to_string(maxMipLevel) + " address " + std::to_string(address);
                            // One narrow sampler serves all the filter and level settings of a
                            // format and address mode. Checking which one was chosen ensures that
                            // the comparison below is with the mipmapped form and not with some
                            // other sampler.
                            ASSERT_EQ(unit.lanes, raster::ArgbMipSampler(format == d::FMT_A8R8G8B8, address)) << what;
                            const raster::LaneSampler wide = raster::jit::WiderSampler(unit.lanes);
                            ASSERT_NE(wide, nullptr) << what;
                            raster::jit::WideSamplerForm form;
                            ASSERT_TRUE(raster::jit::DescribeWideSampler(wide, &form));
                            EXPECT_TRUE(form.mipmapped) << what;
                            for (int round = 0; round < 60; ++round) {
                                float u[kLanes], v[kLanes], lod[kLanes], narrowOut[4][kLanes], wideOut[4][kLanes];
                                // The -1e-9 below works because floats just under 1 are about 6e-8
                                // apart: adding 1 to it while wrapping rounds to exactly 1.0, a
                                // coordinate one past the last texel that ordinary random values
                                // would hardly ever give.
                                for (int i = 0; i < kLanes; ++i) {
                                    u[i] = round % 2 ? value() : value() * 0.01f;
                                    v[i] = round % 3 ? value() * 0.01f : value();
                                    // Wraps to exactly 1.0: the point tap and its neighbour past a 1-texel level.
                                    if (rng() % 8 == 0)
                                        (i % 2 ? u : v)[i] = -1e-9f;
                                    // Each fourth round takes levels from -1 to 6.99 in steps of
                                    // 0.01, which fall within and between real levels; the others
                                    // use raw values.
                                    lod[i] = round % 4 ? value() : static_cast<float>(rng() % 800) / 100.0f - 1.0f;
                                }
                                // Gives the four lanes of each quad one level of detail. The
                                // whole-level step comes afterwards and overwrites lanes 0 to 7,
                                // so in round 0, where both apply, one half has whole levels and
                                // the remaining lanes share fractional ones by quad.
                                if (round % 5 == 0)
                                    for (int q = 0; q < kLanes; q += 4)
                                        lod[q + 1] = lod[q + 2] = lod[q + 3] = lod[q];
                                if (round % 3 == 0)
                                    for (int i = 0; i < 8; ++i)  // one 8-lane half on whole levels
                                        lod[i] = static_cast<float>(rng() % 10) - 1.0f;
                                float* const n[4] = {narrowOut[0], narrowOut[1], narrowOut[2], narrowOut[3]};
                                float* const w[4] = {wideOut[0], wideOut[1], wideOut[2], wideOut[3]};
                                unit.lanes(unit, u, v, lod, n);
                                wide(unit, u, v, lod, w);
                                ASSERT_EQ(std::memcmp(narrowOut, wideOut, sizeof narrowOut), 0) << what << " round " << round;
                            }
                        }
        }
}

// Colour and depth for one renderer. Each run gets a Frame of its own, so no draw starts from
// pixels or depths that another has left.
struct Frame {
    Image color{raster::d3d::FMT_X8R8G8B8, 160, 120};
    Image depth{raster::d3d::FMT_D24S8, 160, 120};
};

TEST(CompiledTier, GoldenFrameAsTheInterpreterAtOneAndManyThreads)
{
    for (auto [w, h] : {std::pair{48, 24}, {96, 48}}) {
        rasterscene::Scene scene(w, h);
        Frame expected, one, many, tiered;
        // The interpreter on one thread is the reference. In the tiered renderer, which draws
        // switch to compiled code depends on when the worker finishes, so its frame may mix both
        // executors and must still match byte for byte.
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

// Draws that copy a texture onto the target run as one routine that blends the channel
// bytes in integer arithmetic (raster/jit/texture_copy_avx2.h). Against the interpreter:
// every source byte, source alpha and target byte of both blends, then the filters,
// address modes, formats, programs, partial coverage and perspective that the routines
// serve.
TEST(CompiledTier, TextureCopiesGiveTheInterpretersPixels)
{
    namespace d = raster::d3d;
    if (raster::jit::HostIsa() != raster::jit::Isa::Avx2)
        GTEST_SKIP() << "no AVX2";
    struct Case {
        std::uint32_t texture, target, filter, address, srcBlend;  // srcBlend 0: no blend
        int sweeps;         // target patterns; 256 gives each pixel every target byte
        bool fixedFunction;  // the fixed-function stage, else a ps_3_0 texld into oC0
        bool slanted;        // a triangle with rhw and z changing across it, else a screen quad
        bool depth = false;  // tested LESSEQUAL against a D16 pattern, and written
    };
    // The first two rows carry the exhaustive check: point sampling shows each of the 65536 pairs
    // of red and alpha, and 256 sweeps put each target byte under each pair. The other rows vary
    // format, filter, addressing, shape and depth with a few patterns, which keeps the run short.
    const Case cases[] = {
        {d::FMT_A8R8G8B8, d::FMT_A8R8G8B8, d::TEXF_POINT, d::TADDRESS_CLAMP, d::BLEND_ONE, 256, true, false},
        {d::FMT_A8R8G8B8, d::FMT_A8R8G8B8, d::TEXF_POINT, d::TADDRESS_CLAMP, d::BLEND_SRCALPHA, 256, true, false},
        {d::FMT_A8R8G8B8, d::FMT_X8R8G8B8, d::TEXF_POINT, d::TADDRESS_WRAP, 0, 2, false, false},
        {d::FMT_X8R8G8B8, d::FMT_A8R8G8B8, d::TEXF_POINT, d::TADDRESS_WRAP, d::BLEND_ONE, 4, true, true},
        {d::FMT_A8R8G8B8, d::FMT_X8R8G8B8, d::TEXF_POINT, d::TADDRESS_CLAMP, d::BLEND_SRCALPHA, 4, false, true},
        {d::FMT_A8R8G8B8, d::FMT_A8R8G8B8, d::TEXF_POINT, d::TADDRESS_CLAMP, d::BLEND_ONE, 2, true, true, true},
        {d::FMT_X8R8G8B8, d::FMT_X8R8G8B8, d::TEXF_LINEAR, d::TADDRESS_CLAMP, 0, 2, true, true, true},
        {d::FMT_A8R8G8B8, d::FMT_A8R8G8B8, d::TEXF_LINEAR, d::TADDRESS_CLAMP, d::BLEND_ONE, 4, true, false},
        {d::FMT_X8R8G8B8, d::FMT_X8R8G8B8, d::TEXF_LINEAR, d::TADDRESS_WRAP, 0, 2, false, true},
        {d::FMT_A8R8G8B8, d::FMT_A8R8G8B8, d::TEXF_LINEAR, d::TADDRESS_WRAP, d::BLEND_SRCALPHA, 4, true, true},
    };
    raster::FixedFunctionCache cache;
    shader::FixedFunctionState ff;
    ff.pretransformed = true;
    ff.hasDiffuse = true;
    ff.stages[0].colorOp = ff.stages[0].alphaOp = 2;  // SELECTARG1 texture
    ff.stages[0].boundTexture = 1;
    // Built once and shared by all the fixed-function rows; the texture, sampler and blend state
    // are set per case on the draw.
    const auto fixedFunction = cache.Pixel(shader::MakePixelKey(ff));
    Renderer interpreter(0, Paths::Fast, Tier::Interpreter), compiled(0, Paths::Fast, Tier::Compiled);
    std::mt19937 rng(11);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "texture " << c.texture << " target " << c.target << " filter "
                                        << c.filter << " address " << c.address << " blend " << c.srcBlend);
        // Point sampling reads texel (x, y) at pixel (x, y): red x, alpha y, so the quad
        // holds every source byte under every alpha.
        OwnedTexture texture(c.texture, 256, 256);
        Image& level = texture.Level(0);
        for (std::uint32_t y = 0; y < 256; ++y)
            for (std::uint32_t x = 0; x < 256; ++x) {
                // At x = 3, y = 16 the texel is 0x1003A6FC: alpha 16, red 3, green 3 ^ 0xA5 =
                // 0xA6, blue 252. The channels differ from one another, so a swapped channel
                // shows. Linear filtering mixes neighbours anyway, so there random texels do.
                const std::uint32_t texel = c.filter == d::TEXF_POINT
                                                ? y << 24 | x << 16 | (x ^ 0xA5) << 8 | (255 - x)
                                                : static_cast<std::uint32_t>(rng());
                std::memcpy(level.bytes.data() + y * level.surface.pitch + x * 4, &texel, 4);
            }
        Image expected(c.target, 256, 256), actual(c.target, 256, 256);
        Image expectedDepth(d::FMT_D16, 256, 256), actualDepth(d::FMT_D16, 256, 256);
        ScreenDraw draw(expected, c.fixedFunction ? fixedFunction : TextureProgram(), c.depth ? &expectedDepth : nullptr);
        draw.call.pixelSamplers[0].texture = &texture.texture;
        SamplerState& s = draw.call.pixelSamplers[0].state;
        s.minFilter = s.magFilter = c.filter;
        s.addressU = s.addressV = c.address;
        draw.call.state.alphaBlendEnable = c.srcBlend != 0;
        draw.call.state.srcBlend = c.srcBlend;
        draw.call.state.destBlend = d::BLEND_INVSRCALPHA;
        // The corners lie beyond the target's left and right edges, rhw runs from 0.25 to 2 so
        // interpolation needs the perspective divide, and coordinates from -0.4 to 2.7 reach the
        // address modes.
        if (c.slanted) {
            draw.vertices = {{-20.0f, 3.0f, 0.1f, 1.0f, ~0u, -0.4f, -0.2f},
                             {270.0f, 40.0f, 0.9f, 0.25f, ~0u, 0.6f, -0.1f},
                             {30.0f, 251.0f, 0.5f, 2.0f, ~0u, -0.1f, 2.7f}};
        } else if (c.filter == d::TEXF_POINT) {
            // The half-pixel shift puts pixel centres on texel centres, since Direct3D 9 places
            // pixel centres at whole coordinates. Without it samples would fall on texel borders,
            // and the one-to-one match of pixel and texel would be lost.
            draw.Quad(-0.5f, -0.5f, 255.5f, 255.5f, ~0u);
        } else {
            draw.Quad(-0.5f, -0.5f, 255.5f, 255.5f, ~0u, 0.0f, -0.3f, -0.2f, 0.9f, 1.4f);
        }
        for (int sweep = 0; sweep < c.sweeps; ++sweep) {
            // The sweep number shifts the whole pattern by one, modulo 256. Channel 0 at x = 1, y
            // = 2 starts at 7 + 6 = 13 and passes through all 256 byte values in 256 sweeps.
            for (std::uint32_t y = 0; y < 256; ++y)
                for (std::uint32_t x = 0; x < 256; ++x)
                    for (std::uint32_t ch = 0; ch < 4; ++ch)
                        expected.bytes[y * expected.surface.pitch + x * 4 + ch] =
                            static_cast<std::uint8_t>(sweep + x * 7 + y * 3 + ch * 50);
            // Copied before either draw, because the interpreter blends into expected in place and
            // both executors must start from the same target.
            actual.bytes = expected.bytes;
            // Random depths make the LESSEQUAL test pass and fail from pixel to pixel, so the copy
            // routine meets scattered coverage inside blocks and not just at the edges.
            for (std::size_t i = 0; i < expectedDepth.bytes.size(); ++i)
                expectedDepth.bytes[i] = static_cast<std::uint8_t>(rng());
            actualDepth.bytes = expectedDepth.bytes;
            draw.call.colorTargets[0] = expected.surface;
            draw.call.depthStencil = c.depth ? expectedDepth.surface : Surface{};
            ASSERT_EQ(draw.Run(interpreter), Result::Ok);
            // Only the surfaces change between the two runs; the rest of the draw is shared, so
            // any difference comes from the executor. An empty Surface leaves depth unbound, and
            // both depth images then keep their equal starting bytes.
            draw.call.colorTargets[0] = actual.surface;
            draw.call.depthStencil = c.depth ? actualDepth.surface : Surface{};
            ASSERT_EQ(draw.Run(compiled), Result::Ok);
            ASSERT_EQ(actual.bytes, expected.bytes) << "target pattern " << sweep;
            ASSERT_EQ(actualDepth.bytes, expectedDepth.bytes) << "target pattern " << sweep;
        }
    }
}

}  // namespace
