// The shell's test program on the headless host: it comes up on the reference device in a
// window, clears to a colour that moves with the scene time, and closes by itself.
#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "golden.h"
#include "shellprobe_run.h"

namespace {

using ::testing::ElementsAre;

// The event lines without the restores, which every size change brings.
std::vector<std::string> DeviceEvents(const ShellProbeRun& probe)
{
    // Restore lines are dropped because their number depends on how often the size changed, not on
    // the device. Minimized and maximized lines stay.
    std::vector<std::string> out;
    for (const std::string& line : probe.Lines())
        if (line.rfind("size restored", 0) != 0)
            out.push_back(line);
    return out;
}

// The colour of a capture that must be one colour throughout.
std::uint32_t UniformColour(const std::string& png)
{
    testsupport::Image image;
    EXPECT_TRUE(testsupport::LoadPng(png, &image)) << png;
    // An unreadable capture has already failed the check above; returning here avoids reading
    // pixels[0] of an empty image.
    if (image.pixels.empty())
        return 0;
    EXPECT_EQ(image.width, 320);
    EXPECT_EQ(image.height, 240);
    // The mask removes the top byte, so only the three colour channels have to agree.
    for (std::uint32_t p : image.pixels)
        EXPECT_EQ(p & 0xFFFFFF, image.pixels[0] & 0xFFFFFF) << "one colour: nothing else is drawn";
    return image.pixels[0] & 0xFFFFFF;
}

TEST(ShellProbeHeadless, ComesUpOnTheReferenceDeviceAndClearsToAMovingColour)
{
    std::string dir = ::testing::TempDir() + "shellprobe_" + std::to_string(getpid());
    std::string early = dir + "_early.png", late = dir + "_late.png";

    ShellProbeRun first;
    // Two frames end the run almost at once, so this capture shows the colour near the start of
    // the scene time.
    ASSERT_TRUE(first.Start({"--backend=headless", "--frames=2", "--capture=" + early}));
    EXPECT_EQ(first.Wait(), 0);
    EXPECT_THAT(DeviceEvents(first), ElementsAre("device REF (simulated pure hw vp)", "reset 320x240 windowed menu",
                                                 "lost", "destroy", "shutdown"));

    ShellProbeRun second;
    // This run is limited by time instead of frames, which places its capture far enough along for
    // the colour to have moved.
    ASSERT_TRUE(second.Start({"--backend=headless", "--seconds=1.5", "--capture=" + late}));
    EXPECT_EQ(second.Wait(), 0);

    // A quarter turn of the hue apart.
    EXPECT_NE(UniformColour(early), UniformColour(late));
    std::remove(early.c_str());
    std::remove(late.c_str());
}

TEST(ShellProbeHeadless, AScriptDrivesResizeSwitchAndExit)
{
    std::string script = ::testing::TempDir() + "shellprobe_script_" + std::to_string(getpid()) + ".txt";
    // Each line starts with the frame at which its event happens. The gaps leave the program
    // frames in which to finish one change before the next.
    std::ofstream(script) << "2 resize 400 300\n"
                             "4 keydown ALT\n4 key RETURN\n4 keyup ALT\n"   // to full-screen
                             "6 keydown ALT\n6 key RETURN\n6 keyup ALT\n"   // and back
                             "8 minimize\n9 restore\n"                      // same size: no reset
                             "10 maximize\n12 restore\n"
                             "14 keydown ALT\n14 key X\n14 keyup ALT\n";    // Alt+X closes
    ShellProbeRun probe;
    // The `sizes` argument brings the size lines into the output. The 20 seconds are only a
    // ceiling, as Alt+X at frame 14 should end the run.
    ASSERT_TRUE(probe.Start({"--backend=headless", "--input=" + script, "--seconds=20", "sizes"}));
    EXPECT_EQ(probe.Wait(), 0);
    // Each reset after the first follows a lost. Full-screen takes the 1024x768 desktop mode, and
    // leaving it restores 400x300. Maximizing gives 1024x748, the desktop less 20 rows for the
    // menu bar. Minimizing produces no reset.
    EXPECT_THAT(DeviceEvents(probe),
                ElementsAre("device REF (simulated pure hw vp)", "reset 320x240 windowed menu", "lost",
                            "reset 400x300 windowed menu", "lost", "reset 1024x768 fullscreen nomenu", "lost",
                            "reset 400x300 windowed menu", "size minimized paused", "lost",
                            "reset 1024x748 windowed menu", "size maximized active", "lost",
                            "reset 400x300 windowed menu", "lost", "destroy", "shutdown"));
    std::remove(script.c_str());
}

TEST(ShellProbeHeadless, AFullScreenDeviceLostWithTheFocusIsResetWhenTheFocusComesBack)
{
    std::string script = ::testing::TempDir() + "shellprobe_focus_" + std::to_string(getpid()) + ".txt";
    // Full-screen is entered at frame 2, so the focus leaves and returns while the device is
    // full-screen. Esc comes three frames after the return, which leaves time for the reset.
    std::ofstream(script) << "2 keydown ALT\n2 key RETURN\n2 keyup ALT\n"
                             "4 focusout\n5 focusin\n"
                             "8 key ESCAPE\n";
    ShellProbeRun probe;
    ASSERT_TRUE(probe.Start({"--backend=headless", "--input=" + script, "--seconds=20"}));
    EXPECT_EQ(probe.Wait(), 0);
    // The raw lines are compared here, restores included. Losing the focus gives a single lost,
    // and the reset that answers it keeps the 1024x768 mode; the device is not created anew.
    EXPECT_THAT(probe.Lines(), ElementsAre("device REF (simulated pure hw vp)", "reset 320x240 windowed menu", "lost",
                                           "reset 1024x768 fullscreen nomenu", "lost",
                                           "reset 1024x768 fullscreen nomenu",  // after the focus came back
                                           "lost", "destroy", "shutdown"));
    std::remove(script.c_str());
}

}  // namespace
