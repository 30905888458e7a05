// Whole frames: the fixed-function lit and textured mesh against its golden image, and
// the same pixels whatever the number of worker threads.
#include <gtest/gtest.h>

#include "golden.h"
#include "raster_fixture.h"
#include "scene.h"

using namespace rastertest;

namespace {

struct Frame {
    Image color{raster::d3d::FMT_X8R8G8B8, 160, 120};
    Image depth{raster::d3d::FMT_D24S8, 160, 120};
};

testsupport::Image ToImage(const Image& image)
{
    std::vector<std::uint32_t> argb(image.surface.width * image.surface.height);
    EXPECT_TRUE(ConvertToA8R8G8B8(image.surface, argb.data(), image.surface.width * 4));
    return testsupport::FromPixels(argb.data(), static_cast<int>(image.surface.width),
                                   static_cast<int>(image.surface.height), static_cast<int>(image.surface.width * 4));
}

TEST(Golden, FixedFunctionLitTexturedMesh)
{
    rasterscene::Scene scene;
    Renderer renderer(4);
    Frame frame;
    scene.Draw(renderer, frame.color.surface, frame.depth.surface);
    // Tolerance: the image is this rasterizer's own output, so it must match closely;
    // two levels per channel and 0.2% of pixels leave room for floating-point
    // differences between compilers in lighting and filtering.
    testsupport::Tolerance tolerance{2, 0.002, false};
    EXPECT_EQ(testsupport::MatchGolden("tests/raster/golden/fixed_function_torus.png", ToImage(frame.color), tolerance),
              "");
}

TEST(Golden, SameImageForOneAndManyThreads)
{
    rasterscene::Scene scene(96, 48);  // many small triangles across many tiles
    Frame one, many;
    Renderer single(1), pool(8);
    ASSERT_EQ(single.threadCount(), 1u);
    ASSERT_EQ(pool.threadCount(), 8u);
    scene.Draw(single, one.color.surface, one.depth.surface);
    scene.Draw(pool, many.color.surface, many.depth.surface);
    EXPECT_EQ(one.color.bytes, many.color.bytes);
    EXPECT_EQ(one.depth.bytes, many.depth.bytes);
}

}  // namespace
