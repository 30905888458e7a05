// Runs tools/cube for a few frames, captures its last frame and checks what it shows: a
// lit, textured cube in the middle of a plain background.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "golden.h"

namespace {

TEST(CubeTool, RendersASpinningTexturedLitCube)
{
    const char* backend = std::getenv("AFTERIMAGE_BACKEND");
    const std::string capture =
        (std::filesystem::temp_directory_path() / ("afterimage-cube-" + std::string(backend ? backend : "auto") + ".png"))
            .string();
    std::remove(capture.c_str());
    const std::string command = std::string("\"") + CUBE_EXECUTABLE +
                                "\" --frames=12 --fixed-step=0.1 --immediate-vblank --capture=" + capture;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    testsupport::Image image;
    ASSERT_TRUE(testsupport::LoadPng(capture, &image)) << capture;
    ASSERT_EQ(image.width, 320);
    ASSERT_EQ(image.height, 240);
    const std::uint32_t background = 0x141E3Cu;  // D3DCOLOR_XRGB(20, 30, 60)
    EXPECT_EQ(image.At(0, 0) & 0xFFFFFF, background);
    EXPECT_EQ(image.At(319, 239) & 0xFFFFFF, background);
    EXPECT_NE(image.At(160, 120) & 0xFFFFFF, background);

    // The cube covers the middle; its texels are shaded by the light, so it shows many
    // colours, among them the checkerboard's orange.
    std::set<std::uint32_t> colours;
    int covered = 0, orange = 0;
    for (int y = 60; y < 180; ++y)
        for (int x = 100; x < 220; ++x) {
            const std::uint32_t c = image.At(x, y) & 0xFFFFFF;
            if (c == background) continue;
            ++covered;
            colours.insert(c);
            const int r = int(c >> 16), g = int((c >> 8) & 0xFF), b = int(c & 0xFF);
            if (r > g + 30 && g > b + 30) ++orange;
        }
    EXPECT_GT(covered, 120 * 120 / 3);
    EXPECT_GT(colours.size(), 50u);
    EXPECT_GT(orange, 100);
    std::remove(capture.c_str());
}

}  // namespace
