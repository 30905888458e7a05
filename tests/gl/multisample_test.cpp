// Multisampling on the GL device against the reference rasterizer's coverage rules.
//
// Drivers choose their own sample positions, so these cases read only what the resolve
// shows and compare coverage fractions, never which samples were covered. An edge across a
// pixel covers its share of the area within 1/n (true of any pattern whose n samples have
// distinct x offsets, as the standard ones do), plus one step of 8-bit rounding; the GL
// device may differ from the reference device by one sample (1/n) at such an edge. Where
// coverage does not depend on the positions (a pixel fully inside, the sample mask over a
// covered pixel) the share is exact.
#include <algorithm>
#include <bit>
#include <cmath>

#include "gl_fixture.h"
#include "raster/multisample.h"

namespace {

using namespace gltest;
namespace d = raster::d3d;

constexpr std::uint32_t kWhite = 0xFFFFFFFF, kBlack = 0xFF000000;

// The reference device's counts that the driver has for `format`; or, not `exact`, that
// it can hold with its next count up (as it does for nonmaskable quality levels).
std::vector<std::uint32_t> Counts(std::uint32_t format, bool exact = true)
{
    const std::uint32_t has = gl::Support(format).sampleCounts;
    std::vector<std::uint32_t> counts;
    for (std::uint32_t n : {2u, 4u, 8u, 16u})
        if (exact ? (has & (1u << n)) != 0 : (has >> n) != 0)
            counts.push_back(n);
    return counts;
}

void ClearTo(Device& dev, Image& target, std::uint32_t color, Image* depth = nullptr)
{
    ClearCall clear;
    clear.flags = kClearTarget | (depth ? kClearZBuffer | kClearStencil : 0u);
    clear.color = color;
    clear.z = 1.0f;
    clear.viewport = {0, 0, target.surface.width, target.surface.height, 0.0f, 1.0f};
    clear.colorTargets[0] = target.surface;
    if (depth)
        clear.depthStencil = depth->surface;
    ASSERT_EQ(dev.Clear(clear), Result::Ok);
}

// What a resolve of `image` shows at (x, y): the GL device's through its download and
// Resolve, the reference device's through the average of its samples.
std::uint32_t Shown(Device& dev, Image& image, std::uint32_t x, std::uint32_t y)
{
    Image single(image.surface.format, image.surface.width, image.surface.height);
    if (auto* gl = dynamic_cast<GlDevice*>(&dev)) {
        gl->backend().Download(gl->Resource(image));
        EXPECT_EQ(gl->backend().Resolve(image.surface, single.surface), Result::Ok);
    } else {
        EXPECT_TRUE(raster::ResolveSamples(image.surface, single.surface));
    }
    return single.At(x, y);
}

int Grey(std::uint32_t c) { return static_cast<int>(c & 0xFF); }

TEST(GlMultisample, TheDriverHasFourSamplesForTargetsAndDepth)
{
    SKIP_WITHOUT_GL();
    // GL 4.5 requires 4 samples of every colour and depth format it renders.
    for (std::uint32_t format : {d::FMT_X8R8G8B8, d::FMT_A8R8G8B8, d::FMT_D24S8, d::FMT_D16})
        EXPECT_TRUE(gl::Support(format).sampleCounts & (1u << 4)) << format;
}

TEST(GlMultisample, AnEdgeAcrossAPixelCoversItsShareOfTheSamples)
{
    SKIP_WITHOUT_GL();
    // A white quad whose right edge crosses pixel 3 at 1/32 past each 1/16 step, as in the
    // reference device's test; with antialiasing off the pixel is all or nothing.
    for (bool antialias : {true, false})
        for (std::uint32_t n : Counts(d::FMT_X8R8G8B8, false)) {
            // A count the driver rounds up has its own share within 1/n of the area too.
            const bool exact = gl::Support(d::FMT_X8R8G8B8).sampleCounts & (1u << n);
            const int apart = static_cast<int>(std::ceil((exact ? 255.0 : 510.0) / n)) + 1;
            int last = 0;
            for (int step = -8; step < 8; ++step) {
                const float edge16 = static_cast<float>(step) + 0.5f;
                int grey[2] = {};
                ReferenceDevice ref;
                GlDevice gl;
                Device* devices[2] = {&ref, &gl};
                for (int i = 0; i < 2; ++i) {
                    Image& target = devices[i]->Target(d::FMT_X8R8G8B8, 8, 4, n);
                    ClearTo(*devices[i], target, kBlack);
                    Screen draw(target, DiffuseProgram());
                    draw.call.state.multisampleAntialias = antialias;
                    draw.Quad(-1.0f, -1.0f, 3.0f + edge16 / 16.0f, 5.0f, kWhite);
                    ASSERT_EQ(draw.Run(*devices[i]), Result::Ok);
                    grey[i] = Grey(Shown(*devices[i], target, 3, 1));
                    EXPECT_EQ(Shown(*devices[i], target, 2, 1), kWhite);
                    EXPECT_EQ(Shown(*devices[i], target, 4, 1), kBlack);
                }
                SCOPED_TRACE(testing::Message() << n << " samples, step " << step << ", antialias " << antialias);
                const double area = (edge16 + 8.0) / 16.0;
                if (antialias) {
                    EXPECT_LE(std::fabs(grey[1] / 255.0 - area), 1.0 / n + 1.0 / 255.0);
                    EXPECT_LE(std::abs(grey[1] - grey[0]), apart);
                    EXPECT_GE(grey[1], last);
                    last = grey[1];
                } else {
                    // The pixel centre decides for every sample, as on the reference device.
                    EXPECT_EQ(grey[1], grey[0]);
                    EXPECT_TRUE(grey[1] == 0 || grey[1] == 255) << grey[1];
                }
            }
        }
}

TEST(GlMultisample, APixelFullyInsideStaysExactAndTheMaskDropsItsShare)
{
    SKIP_WITHOUT_GL();
    struct Case {
        std::uint32_t samples, mask;
    };
    const Case cases[] = {{2, 0x2}, {4, 0x5}, {4, 0xA}, {4, 0xFFFFFFF0u}, {8, 0x81}, {16, 0xFFFE}};
    const std::vector<std::uint32_t> counts = Counts(d::FMT_A8R8G8B8);
    for (const Case& c : cases) {
        if (std::find(counts.begin(), counts.end(), c.samples) == counts.end())
            continue;
        SCOPED_TRACE(testing::Message() << c.samples << " samples, mask " << std::hex << c.mask);
        GlDevice gl;
        Image& target = gl.Target(d::FMT_A8R8G8B8, 8, 8, c.samples);
        ClearTo(gl, target, 0);
        // A slanted triangle: pixels well inside it have every sample covered.
        Screen draw(target, DiffuseProgram());
        draw.vertices = {{0.2f, 0.3f, 0, 1, 0x80336699, 0, 0}, {7.7f, 1.1f, 0, 1, 0x80336699, 0, 0},
                         {2.1f, 7.9f, 0, 1, 0x80336699, 0, 0}};
        ASSERT_EQ(draw.Run(gl), Result::Ok);
        EXPECT_EQ(Shown(gl, target, 3, 3), 0x80336699u);
        EXPECT_EQ(Shown(gl, target, 7, 7), 0u);
        // Then white over all of it through the mask: the kept samples' share turns white.
        Screen masked(target, DiffuseProgram());
        masked.call.state.multisampleMask = c.mask;
        masked.Quad(-1.0f, -1.0f, 9.0f, 9.0f, kWhite);
        ASSERT_EQ(masked.Run(gl), Result::Ok);
        const double kept = std::popcount(c.mask & ((1u << c.samples) - 1)) / static_cast<double>(c.samples);
        const std::uint32_t shown = Shown(gl, target, 7, 7);
        for (int channel = 0; channel < 32; channel += 8)
            EXPECT_NEAR((shown >> channel) & 0xFF, 255.0 * kept, 1.0) << "channel " << channel;
    }
}

TEST(GlMultisample, LinesPointsAndWireframeCoverWholePixels)
{
    SKIP_WITHOUT_GL();
    // Slanted lines, a point and a wireframe triangle: GL's multisampled lines are
    // rectangles that would cover parts of pixels; here every pixel is all or nothing.
    for (std::uint32_t n : Counts(d::FMT_X8R8G8B8, false)) {
        SCOPED_TRACE(testing::Message() << n << " samples");
        GlDevice gl;
        Image& target = gl.Target(d::FMT_X8R8G8B8, 16, 16, n);
        ClearTo(gl, target, kBlack);
        Screen line(target, DiffuseProgram());
        line.vertices = {{0.3f, 0.2f, 0, 1, kWhite, 0, 0}, {15.1f, 6.7f, 0, 1, kWhite, 0, 0},
                         {2.2f, 15.6f, 0, 1, kWhite, 0, 0}, {6.9f, 1.4f, 0, 1, kWhite, 0, 0}};
        ASSERT_EQ(line.Run(gl, d::PT_LINELIST), Result::Ok);
        line.vertices = {{12.0f, 12.0f, 0, 1, kWhite, 0, 0}};
        ASSERT_EQ(line.Run(gl, d::PT_POINTLIST), Result::Ok);
        Screen wire(target, DiffuseProgram());
        wire.call.state.fillMode = d::FILL_WIREFRAME;
        wire.vertices = {{8.4f, 9.1f, 0, 1, kWhite, 0, 0}, {14.6f, 10.3f, 0, 1, kWhite, 0, 0},
                         {10.2f, 15.2f, 0, 1, kWhite, 0, 0}};
        ASSERT_EQ(wire.Run(gl), Result::Ok);
        int white = 0;
        for (std::uint32_t y = 0; y < 16; ++y)
            for (std::uint32_t x = 0; x < 16; ++x) {
                const std::uint32_t c = Shown(gl, target, x, y);
                EXPECT_TRUE(c == kWhite || c == kBlack) << x << "," << y << ": " << std::hex << c;
                white += c == kWhite;
            }
        EXPECT_GT(white, 30);
        EXPECT_EQ(Shown(gl, target, 12, 12), kWhite);
    }
}

TEST(GlMultisample, DepthIsTestedPerSampleWhereTrianglesCross)
{
    SKIP_WITHOUT_GL();
    // A red quad whose depth rises with x (z = x / 8) and a green one at z = 0.53 behind it
    // on the left: they cross at x = 4.24, inside pixel 4, which shows both.
    for (std::uint32_t n : Counts(d::FMT_X8R8G8B8)) {
        if (!(gl::Support(d::FMT_D24S8).sampleCounts & (1u << n)))
            continue;
        SCOPED_TRACE(testing::Message() << n << " samples");
        std::uint32_t shown[2][3];
        ReferenceDevice ref;
        GlDevice gl;
        Device* devices[2] = {&ref, &gl};
        for (int i = 0; i < 2; ++i) {
            Image& target = devices[i]->Target(d::FMT_X8R8G8B8, 8, 2, n);
            Image& depth = devices[i]->Target(d::FMT_D24S8, 8, 2, n);
            ClearTo(*devices[i], target, kBlack, &depth);
            Screen draw(target, DiffuseProgram(), &depth);
            draw.call.state.zFunc = d::CMP_LESS;
            draw.vertices = {{0, -1, 0, 1, 0xFFFF0000, 0, 0}, {8, -1, 1, 1, 0xFFFF0000, 0, 0},
                             {8, 3, 1, 1, 0xFFFF0000, 0, 0},  {0, -1, 0, 1, 0xFFFF0000, 0, 0},
                             {8, 3, 1, 1, 0xFFFF0000, 0, 0},  {0, 3, 0, 1, 0xFFFF0000, 0, 0}};
            draw.Quad(-1.0f, -1.0f, 9.0f, 3.0f, 0xFF00FF00, 0.53f);
            ASSERT_EQ(draw.Run(*devices[i]), Result::Ok);
            for (std::uint32_t x = 3; x <= 5; ++x)
                shown[i][x - 3] = Shown(*devices[i], target, x, 0);
        }
        EXPECT_EQ(shown[1][0], 0xFFFF0000u);
        EXPECT_EQ(shown[1][2], 0xFF00FF00u);
        const int red = static_cast<int>((shown[1][1] >> 16) & 0xFF), green = static_cast<int>((shown[1][1] >> 8) & 0xFF);
        EXPECT_GT(red, 0);
        EXPECT_GT(green, 0);
        EXPECT_NEAR(red + green, 255, 1);
        EXPECT_LE(std::abs(red - static_cast<int>((shown[0][1] >> 16) & 0xFF)), static_cast<int>(255 / n) + 1);
    }
}

TEST(GlMultisample, WhatTheRuntimeWritesReachesEverySampleAndStretchRectResolves)
{
    SKIP_WITHOUT_GL();
    for (std::uint32_t n : Counts(d::FMT_X8R8G8B8)) {
        SCOPED_TRACE(testing::Message() << n << " samples");
        GlDevice gl;
        Image& target = gl.Target(d::FMT_X8R8G8B8, 8, 4, n);
        Image& single = gl.Target(d::FMT_X8R8G8B8, 8, 4);
        // The runtime writes a multisampled CPU copy with one value in every sample.
        for (std::uint32_t s = 0; s < n; ++s)
            raster::FillRect(raster::SampleImage(target.surface, s), {0, 0, 8, 4}, 0xFF0000FF);
        gl.Touched(target);
        // Half of pixel 3 white: the other samples keep the blue that was uploaded.
        Screen draw(target, DiffuseProgram());
        draw.Quad(-1.0f, -1.0f, 3.0f + 0.5f / 16.0f, 5.0f, kWhite);
        ASSERT_EQ(draw.Run(gl), Result::Ok);
        ASSERT_TRUE(gl.backend().StretchRect(gl.Resource(target), {0, 0, 8, 4}, gl.Resource(single), {0, 0, 8, 4},
                                             false));
        gl.Finish();
        EXPECT_EQ(single.At(2, 1), kWhite);
        EXPECT_EQ(single.At(5, 1), 0xFF0000FFu);
        const std::uint32_t edge = single.At(3, 1);
        EXPECT_EQ(edge & 0xFF, 0xFFu);
        EXPECT_NEAR(static_cast<double>((edge >> 16) & 0xFF), 127.5, 255.0 / n + 1.0);
        EXPECT_EQ(Shown(gl, target, 3, 1), edge) << "the download shows what the blit resolved";
    }
}

TEST(GlMultisample, MultisampledSurfacesLeaveNoObjectBehind)
{
    SKIP_WITHOUT_GL();
    const std::size_t before = gl::LiveObjects();
    {
        GlDevice gl;
        Image& target = gl.Target(d::FMT_X8R8G8B8, 16, 16, 4);
        Image& depth = gl.Target(d::FMT_D24S8, 16, 16, 4);
        ClearTo(gl, target, kBlack, &depth);
        Screen draw(target, DiffuseProgram(), &depth);
        draw.Quad(1.3f, 1.7f, 9.2f, 8.1f, kWhite, 0.5f);
        ASSERT_EQ(draw.Run(gl), Result::Ok);
        EXPECT_EQ(Shown(gl, target, 4, 4), kWhite);
        gl.Finish();  // the depth buffer's samples too
    }
    EXPECT_EQ(gl::LiveObjects(), before);
}

}  // namespace
