// Multisampled coverage, depth, masks and the resolve, sample by sample.
#include <cmath>
#include <cstring>

#include "raster/multisample.h"
#include "raster_fixture.h"

namespace {

using namespace rastertest;
namespace d = raster::d3d;

// The tests loop over these counts; 3, used in the last test, is a count that draws refuse.
constexpr std::uint32_t kCounts[] = {2, 4, 8, 16};
// The top byte is 0xFF in both because the tests compare whole 32-bit pixels, including the unused
// byte of X8R8G8B8.
constexpr std::uint32_t kWhite = 0xFFFFFFFF, kBlack = 0xFF000000;

// Samples of a pattern whose x offset (in 1/16 pixel) is below `edge16`.
std::uint32_t SamplesLeftOf(std::uint32_t n, float edge16)
{
    // The comparison is strict, so a sample exactly on the edge would not count. Callers pass
    // edges at half steps, which avoids that tie.
    std::uint32_t count = 0;
    for (std::uint32_t s = 0; s < n; ++s)
        count += SamplePattern(n)[s].x < edge16 ? 1u : 0u;
    return count;
}

// Resolves into a new single-sample image of the same format and size, leaving the source as it
// was, and returns one pixel. The check is an EXPECT because ASSERT cannot be used in a function
// that returns a value.
std::uint32_t Resolved(const Image& ms, std::uint32_t x, std::uint32_t y)
{
    Image single(ms.surface.format, ms.surface.width, ms.surface.height);
    EXPECT_TRUE(ResolveSamples(ms.surface, single.surface));
    return single.At(x, y);
}

TEST(Multisample, AnEdgeAcrossAPixelCoversItsShareOfTheSamples)
{
    // A white quad whose right edge crosses pixel 3 at 1/32 past each 1/16 step, so no
    // sample lies on it: the samples left of the edge are covered, and their share is
    // within 1/n of the share of the pixel's area left of the edge.
    for (std::uint32_t n : kCounts)
        for (int step = -8; step < 8; ++step) {
            // Pixel centres lie on whole coordinates, so pixel 3 spans x from 2.5 to 3.5 and
            // offsets run from -8 to 8 sixteenths. Step 0 puts the edge at 3 + 0.5 / 16 = 3.03125.
            const float edge16 = static_cast<float>(step) + 0.5f;
            Image target(d::FMT_X8R8G8B8, 8, 4, n);
            target.Fill(kBlack);
            ScreenDraw draw(target, DiffuseProgram());
            // The other three sides lie outside the target, so only the right edge cuts through
            // pixels.
            draw.Quad(-1.0f, -1.0f, 3.0f + edge16 / 16.0f, 5.0f, kWhite);
            Renderer renderer(1);
            ASSERT_EQ(draw.Run(renderer), Result::Ok);
            const std::uint32_t covered = SamplesLeftOf(n, edge16);
            for (std::uint32_t s = 0; s < n; ++s) {
                // Checks each sample by its own position, not just the number covered, so swapped
                // samples are caught too.
                const bool in = SamplePattern(n)[s].x < edge16;
                EXPECT_EQ(target.SampleAt(s, 3, 1), in ? kWhite : kBlack) << n << " samples, step " << step;
                // The neighbours on either side are wholly inside and wholly outside the quad for
                // each step.
                EXPECT_EQ(target.SampleAt(s, 2, 1), kWhite);
                EXPECT_EQ(target.SampleAt(s, 4, 1), kBlack);
            }
            // The area is measured from the pixel's left side: step -8 gives 0.5 / 16 = 0.03125
            // and step 7 gives 15.5 / 16 = 0.96875.
            const double share = static_cast<double>(covered) / n, area = (edge16 + 8.0) / 16.0;
            EXPECT_LE(std::fabs(share - area), 1.0 / n) << n << " samples, step " << step;
            // The resolve must round to nearest with halves going up: one sample of two is 127.5,
            // which becomes 128.
            const auto grey = static_cast<std::uint32_t>(std::lround(255.0 * share));
            EXPECT_EQ(Resolved(target, 3, 1), kBlack | grey << 16 | grey << 8 | grey) << n << " samples, step " << step;
        }
}

TEST(Multisample, APixelFullyInsideStaysExact)
{
    for (std::uint32_t n : kCounts) {
        Image target(d::FMT_A8R8G8B8, 8, 8, n);
        target.Fill(0);
        ScreenDraw draw(target, DiffuseProgram());
        // A slanted triangle: pixels well inside it have every sample covered.
        draw.vertices = {{0.2f, 0.3f, 0, 1, 0x80336699, 0, 0}, {7.7f, 1.1f, 0, 1, 0x80336699, 0, 0},
                         {2.1f, 7.9f, 0, 1, 0x80336699, 0, 0}};
        Renderer renderer(1);
        ASSERT_EQ(draw.Run(renderer), Result::Ok);
        for (std::uint32_t s = 0; s < n; ++s)
            EXPECT_EQ(target.SampleAt(s, 3, 3), 0x80336699u);
        // Averaging n equal samples must return the same value in all four channels, alpha 0x80
        // included, with no rounding loss.
        EXPECT_EQ(Resolved(target, 3, 3), 0x80336699u) << n;
        // At y = 7 the slanted right edge is near x = 2.8, so pixel (7, 7) is far outside and
        // keeps the fill value.
        EXPECT_EQ(Resolved(target, 7, 7), 0u) << n;
    }
}

TEST(Multisample, LinesAndPointsCoverWholePixels)
{
    // Lines and points keep the pixel-centre rule: every sample of their pixels.
    for (std::uint32_t n : kCounts) {
        Image target(d::FMT_X8R8G8B8, 8, 8, n);
        target.Fill(kBlack);
        ScreenDraw draw(target, DiffuseProgram());
        // The line runs through the centres of row 2, so row 3 must stay black in all samples.
        draw.vertices = {{0.0f, 2.0f, 0, 1, kWhite, 0, 0}, {8.0f, 2.0f, 0, 1, kWhite, 0, 0}};
        Renderer renderer(1);
        ASSERT_EQ(draw.Run(renderer, d::PT_LINELIST), Result::Ok);
        // Replaces the line's vertices but keeps the same target, so the checks below see the line
        // and the point together.
        draw.vertices = {{5.0f, 6.0f, 0, 1, kWhite, 0, 0}};
        ASSERT_EQ(draw.Run(renderer, d::PT_POINTLIST), Result::Ok);
        for (std::uint32_t s = 0; s < n; ++s) {
            EXPECT_EQ(target.SampleAt(s, 4, 2), kWhite) << n;
            EXPECT_EQ(target.SampleAt(s, 5, 6), kWhite) << n;
            EXPECT_EQ(target.SampleAt(s, 4, 3), kBlack) << n;
        }
    }
}

TEST(Multisample, TheMaskDropsExactlyTheMaskedSamples)
{
    struct Case {
        std::uint32_t samples, mask;
    };
    // Bit s of the mask belongs to sample s: 0x5 keeps samples 0 and 2, and 0xFFFE drops only
    // sample 0 of 16. In the last case the set bits all lie above the four samples, so nothing is
    // written.
    const Case cases[] = {{4, 0x5}, {4, 0xA}, {8, 0x81}, {16, 0xFFFE}, {2, 0x2}, {4, 0xFFFFFFF0u}};
    for (const Case& c : cases) {
        Image target(d::FMT_X8R8G8B8, 4, 4, c.samples);
        target.Fill(kBlack);
        ScreenDraw draw(target, DiffuseProgram());
        draw.call.state.multisampleMask = c.mask;
        draw.Quad(-1.0f, -1.0f, 5.0f, 5.0f, kWhite);
        Renderer renderer(1);
        ASSERT_EQ(draw.Run(renderer), Result::Ok);
        std::uint32_t written = 0;
        for (std::uint32_t s = 0; s < c.samples; ++s) {
            const bool kept = (c.mask >> s) & 1;
            written += kept;
            EXPECT_EQ(target.SampleAt(s, 2, 1), kept ? kWhite : kBlack) << c.samples << " mask " << c.mask;
        }
        // For 8 samples and mask 0x81, two are written: 255 * 2 / 8 = 63.75, which rounds to 64.
        const auto grey = static_cast<std::uint32_t>(std::lround(255.0 * written / c.samples));
        EXPECT_EQ(Resolved(target, 2, 1), kBlack | grey << 16 | grey << 8 | grey);
    }
    // On a single-sample target the mask does nothing.
    Image single(d::FMT_X8R8G8B8, 4, 4);
    ScreenDraw draw(single, DiffuseProgram());
    // On a multisampled target this value would drop all samples; here the quad must still be
    // drawn.
    draw.call.state.multisampleMask = 0;
    draw.Quad(-1.0f, -1.0f, 5.0f, 5.0f, kWhite);
    Renderer renderer(1);
    ASSERT_EQ(draw.Run(renderer), Result::Ok);
    EXPECT_EQ(single.At(2, 2), kWhite);
}

TEST(Multisample, DepthIsTestedPerSampleWhereTrianglesCross)
{
    // A red quad whose depth rises with x (z = x / 8) and a green one at z = 0.53 behind
    // it on the left: they cross at x = 4.24, inside pixel 4. Each sample shows the nearer.
    for (bool antialias : {true, false})
        for (std::uint32_t n : kCounts) {
            Image target(d::FMT_X8R8G8B8, 8, 2, n);
            Image depth(d::FMT_D24S8, 8, 2, n);
            target.Fill(kBlack);
            ClearCall clear;
            clear.flags = kClearZBuffer;
            // The far value, so the red quad passes the LESS test in the pixels checked below.
            clear.z = 1.0f;
            clear.viewport = {0, 0, 8, 2, 0.0f, 1.0f};
            clear.depthStencil = depth.surface;
            Renderer renderer(1);
            ASSERT_EQ(renderer.Clear(clear), Result::Ok);
            ScreenDraw draw(target, DiffuseProgram(), &depth);
            draw.call.state.zFunc = d::CMP_LESS;
            // When this is off, the samples of a pixel all take the depth at its centre: pixel 4
            // has z = 4 / 8 = 0.5, nearer than 0.53, so it is red throughout. When it is on, each
            // sample uses its own x and the pixel splits at 4.24.
            draw.call.state.multisampleAntialias = antialias;
            // Assigned before the Quad call, which adds the green quad after these six vertices.
            // Red is therefore drawn first, and green shows only where it is nearer.
            draw.vertices = {{0, -1, 0, 1, 0xFFFF0000, 0, 0}, {8, -1, 1, 1, 0xFFFF0000, 0, 0},
                             {8, 3, 1, 1, 0xFFFF0000, 0, 0},  {0, -1, 0, 1, 0xFFFF0000, 0, 0},
                             {8, 3, 1, 1, 0xFFFF0000, 0, 0},  {0, 3, 0, 1, 0xFFFF0000, 0, 0}};
            draw.Quad(-1.0f, -1.0f, 9.0f, 3.0f, 0xFF00FF00, 0.53f);
            ASSERT_EQ(draw.Run(renderer), Result::Ok);
            std::uint32_t red = 0;
            for (std::uint32_t s = 0; s < n; ++s) {
                const float x = 4.0f + (antialias ? SamplePattern(n)[s].x / 16.0f : 0.0f);
                const std::uint32_t expect = x / 8.0f < 0.53f ? 0xFFFF0000 : 0xFF00FF00;
                red += expect == 0xFFFF0000;
                EXPECT_EQ(target.SampleAt(s, 4, 0), expect) << n << " samples, sample " << s;
                // Pixel 3 reaches at most z = 3.5 / 8 = 0.4375 and pixel 5 starts at 4.5 / 8 =
                // 0.5625, so neither contains the crossing and both have one colour in either
                // mode.
                EXPECT_EQ(target.SampleAt(s, 3, 0), 0xFFFF0000u);
                EXPECT_EQ(target.SampleAt(s, 5, 0), 0xFF00FF00u);
            }
            // Guards against a test that passes without a crossing: both colours must occur among
            // the samples of pixel 4.
            if (antialias) {
                EXPECT_GT(red, 0u);
                EXPECT_LT(red, n);
            } else {
                EXPECT_EQ(red, n);
            }
        }
}

TEST(Multisample, StencilCountsEachCoveredSample)
{
    // Two passes of the edge quad with INCR: covered samples count 2, the others 0.
    for (std::uint32_t n : kCounts) {
        Image target(d::FMT_X8R8G8B8, 8, 4, n);
        Image depth(d::FMT_D24S8, 8, 4, n);
        ScreenDraw draw(target, DiffuseProgram(), &depth);
        // With the depth test off, only coverage decides which samples reach the stencil
        // increment. The stencil is not cleared here; the expected counts rely on a new Image
        // starting at zero.
        draw.call.state.zEnable = false;
        draw.call.state.stencilEnable = true;
        draw.call.state.stencilPass = d::STENCILOP_INCR;
        draw.Quad(-1.0f, -1.0f, 3.0f + 0.5f / 16.0f, 5.0f, kWhite);
        Renderer renderer(1);
        ASSERT_EQ(draw.Run(renderer), Result::Ok);
        ASSERT_EQ(draw.Run(renderer), Result::Ok);
        for (std::uint32_t s = 0; s < n; ++s) {
            std::uint32_t v = 0;
            // Samples are stored as whole images one after another: skip s images of four rows,
            // then one row, then three 4-byte pixels. This reads pixel (3, 1) of sample s, whose
            // stencil is the low byte.
            std::memcpy(&v, depth.bytes.data() + s * depth.surface.pitch * 4 + 1 * depth.surface.pitch + 3 * 4, 4);
            EXPECT_EQ(v & 0xFF, SamplePattern(n)[s].x < 0.5f ? 2u : 0u) << n << " samples, sample " << s;
        }
    }
}

// Blending makes the result depend on triangle order, so threads that finished overlapping
// triangles out of order would change the bytes.
TEST(Multisample, SameSamplesForAnyThreadCountAndOnTheReferencePaths)
{
    // Blended, depth-tested triangles of many sizes over a target larger than a tile.
    auto render = [](unsigned threads, Paths paths) {
        // Neither 97 nor 75 is a multiple of a power-of-two block, so the right and bottom borders
        // have partly filled ones.
        Image target(d::FMT_A8R8G8B8, 97, 75, 4);
        Image depth(d::FMT_D24S8, 97, 75, 4);
        target.Fill(0xFF202020);
        Renderer renderer(threads, paths);
        ClearCall clear;
        clear.flags = kClearZBuffer;
        clear.viewport = {0, 0, 97, 75, 0.0f, 1.0f};
        clear.depthStencil = depth.surface;
        EXPECT_EQ(renderer.Clear(clear), Result::Ok);
        ScreenDraw draw(target, DiffuseProgram(), &depth);
        draw.call.state.alphaBlendEnable = true;
        draw.call.state.srcBlend = d::BLEND_SRCALPHA;
        draw.call.state.destBlend = d::BLEND_INVSRCALPHA;
        // The seed is set inside the lambda, so each render draws exactly the same triangles.
        std::uint32_t seed = 7;
        auto next = [&] {
            seed = seed * 1664525u + 1013904223u;
            // The upper 24 bits divided by 2^24 give a value from 0 up to but not including 1,
            // which a float holds exactly.
            return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
        };
        for (int i = 0; i < 300; ++i) {
            // Alpha is fixed at 0x80, so each triangle mixes with what lies beneath it.
            const std::uint32_t color = 0x80000000u | (seed & 0xFFFFFF);
            // x runs from -6 to 104 and y from -6 to 84, past all four borders of the target. The
            // braces matter: they fix left-to-right evaluation of the next() calls, so x, y and z
            // take the same values with any compiler.
            for (int k = 0; k < 3; ++k)
                draw.vertices.push_back({next() * 110.0f - 6.0f, next() * 90.0f - 6.0f, next(), 1, color, 0, 0});
        }
        EXPECT_EQ(draw.Run(renderer), Result::Ok);
        // Returns the bytes of all four samples, not a resolved image, so differences that
        // averaging would hide still show.
        return target.bytes;
    };
    const std::vector<std::uint8_t> one = render(1, Paths::Fast);
    EXPECT_EQ(render(8, Paths::Fast), one);
    EXPECT_EQ(render(3, Paths::Reference), one);
}

// Three refusals: colour and depth with different sample counts, a count of 3, and a resolve from
// a single-sample image into a multisampled one. They are reported through the return value,
// InvalidCall for draws and false for the resolve.
TEST(Multisample, DrawsNeedOneSampleCountThatIsSupported)
{
    Image target(d::FMT_X8R8G8B8, 4, 4, 4);
    Image depth(d::FMT_D24S8, 4, 4, 2);
    Image odd(d::FMT_X8R8G8B8, 4, 4, 3);
    Renderer renderer(1);
    ScreenDraw mismatched(target, DiffuseProgram(), &depth);
    mismatched.Quad(0, 0, 4, 4, kWhite);
    EXPECT_EQ(mismatched.Run(renderer), Result::InvalidCall);
    ScreenDraw unsupported(odd, DiffuseProgram());
    unsupported.Quad(0, 0, 4, 4, kWhite);
    EXPECT_EQ(unsupported.Run(renderer), Result::InvalidCall);
    Image single(d::FMT_X8R8G8B8, 4, 4);
    EXPECT_FALSE(ResolveSamples(single.surface, target.surface));
}

}  // namespace
