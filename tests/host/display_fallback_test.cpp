// A display that is named but cannot be opened: the program says so and runs headless as
// `make run` does without a display, for a bounded time, leaving its last frame as a PNG.
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "child_process.h"

#ifndef AFTERIMAGE_PROGRAM
#error "AFTERIMAGE_PROGRAM names the demo executable"
#endif

namespace {

TEST(DisplayFallbackTest, AStaleDisplayGivesABoundedHeadlessRunWithItsFrame)
{
    const std::string folder = ::testing::TempDir() + "display_fallback_" + std::to_string(getpid());
    ASSERT_EQ(std::system(("mkdir -p '" + folder + "'").c_str()), 0);
    setenv("DISPLAY", ":4711", 1);  // no server there
    unsetenv("WAYLAND_DISPLAY");
    setenv("TMPDIR", folder.c_str(), 1);
    const char* source = std::getenv("AFTERIMAGE_SOURCE_DIR");
    const std::string root = source ? source : "../..";
    // Under the leak checker: libdbus keeps what SDL's failed start set up.
    setenv("LSAN_OPTIONS", ("suppressions=" + root + "/tests/host/system_library_leaks.supp").c_str(), 1);
    ChildProcess demo;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(demo.Start(AFTERIMAGE_PROGRAM, {"--backend=auto"}, root + "/media", true));
    const int code = demo.Wait(120);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_EQ(code, 0) << demo.Errors();
    EXPECT_GE(seconds, 4.5) << "the run's five seconds";
    const std::string errors = demo.Errors();
    EXPECT_NE(errors.find("cannot open the display \":4711\"; running headless for 5 seconds"), std::string::npos)
        << errors;
    const std::string frame = folder + "/afterimage-last-frame.png";
    EXPECT_NE(errors.find(frame), std::string::npos) << errors;
    std::ifstream png(frame, std::ios::binary);
    char header[4] = {};
    png.read(header, sizeof header);
    EXPECT_EQ(std::string(header + 1, 3), "PNG");
    std::system(("rm -rf '" + folder + "'").c_str());
}

}  // namespace
