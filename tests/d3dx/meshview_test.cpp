// The viewer shows the three encodings of one generated scene identically, and shows
// something: its captured frames are equal pixel for pixel and not just the clear colour.
#include "golden.h"
#include "xwriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace {

// The stream is a temporary, so the file is flushed and closed when the statement ends, before a
// viewer process opens it. Binary mode keeps newline translation away from the binary encodings.
void Save(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Runs the viewer as a child process and reads back the PNG it wrote. The checks here are
// non-fatal, so after a failure the caller still receives an image and must test it before relying
// on it.
testsupport::Image Capture(const std::string& model, const std::string& png)
{
    // The fixed step makes animation time independent of the machine's speed, without which two
    // runs could not be compared pixel for pixel. The quotes keep paths with spaces whole in the
    // shell.
    const std::string command = std::string(MESHVIEW_EXECUTABLE) +
                                " --backend=headless --frames=3 --fixed-step=0.3 --capture='" + png + "' '" + model +
                                "' 2>/dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    testsupport::Image image;
    EXPECT_TRUE(testsupport::LoadPng(png, &image)) << png;
    return image;
}

TEST(Meshview, ShowsTheThreeEncodingsOfOneModelIdentically)
{
    // A folder of its own: the models name their texture beside them.
    const std::string dir = testing::TempDir() + "d3dx_meshview_test/";
    std::filesystem::create_directories(dir);
    const xgen::Scene scene = xgen::SampleScene();
    Save(dir + "checker.bmp", xgen::CheckerBmp(64, 0xFFE0E0E0u, 0xFF4060A0u));
    Save(dir + "view_txt.x", xgen::Write(scene, xgen::Encoding::Text));
    Save(dir + "view_bin.x", xgen::Write(scene, xgen::Encoding::Binary));
    Save(dir + "view_zip.x", xgen::Write(scene, xgen::Encoding::BinaryCompressed));

    const testsupport::Image text = Capture(dir + "view_txt.x", dir + "view_txt.png");
    const testsupport::Image binary = Capture(dir + "view_bin.x", dir + "view_bin.png");
    const testsupport::Image compressed = Capture(dir + "view_zip.x", dir + "view_zip.png");
    // Three empty images would compare equal, so the width is checked before the pixels.
    ASSERT_GT(text.width, 0);
    EXPECT_EQ(binary.pixels, text.pixels);
    EXPECT_EQ(compressed.pixels, text.pixels);
    // A frame showing nothing but the clear colour would leave one entry in this set.
    std::set<std::uint32_t> colours(text.pixels.begin(), text.pixels.end());
    EXPECT_GT(colours.size(), 20u) << "the model does not show";
}

TEST(Meshview, AMissingModelEndsWithAnError)
{
    const std::string command =
        std::string(MESHVIEW_EXECUTABLE) + " --backend=headless --frames=2 no-such-model.x 2>/dev/null";
    EXPECT_NE(std::system(command.c_str()), 0);
}

}  // namespace
