// The shell's test program in a real window (SDL host under Xvfb), driven with xdotool:
// a resize with one reset at its end, minimize and restore, maximize and restore,
// Alt+Enter to full-screen and back with the menu taken off and put back, and Esc or
// Alt+X closing the program. The sizes are those of the 1280 x 1024 screen that the
// suite's Xvfb has.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "shellprobe_run.h"

namespace {

using ::testing::ElementsAre;

std::string FindXWindow()
{
    std::string id;
    if (!RunCommand("xdotool search --sync --name '^shellprobe$' | head -1", &id))
        return "";
    id.erase(id.find_last_not_of('\n') + 1);
    return id;
}

bool WindowSize(const std::string& id, int* width, int* height)
{
    std::string out;
    if (!RunCommand("xdotool getwindowgeometry --shell " + id, &out))
        return false;
    auto value = [&](const std::string& key) {
        auto at = out.find(key + "=");
        return at == std::string::npos ? -1 : std::atoi(out.c_str() + at + key.size() + 1);
    };
    *width = value("WIDTH");
    *height = value("HEIGHT");
    return *width > 0;
}

// The device events and the minimize/maximize lines; restores come from the host too and
// are checked where they matter.
std::vector<std::string> DeviceEvents(const ShellProbeRun& probe)
{
    std::vector<std::string> out;
    for (const std::string& line : probe.Lines())
        if (line.rfind("size restored", 0) != 0)
            out.push_back(line);
    return out;
}

TEST(ShellProbeX11, WindowBehaviourInARealWindow)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no X display";
    ShellProbeRun probe;
    ASSERT_TRUE(probe.Start({"--backend=sdl", "--seconds=60", "sizes"}));
    ASSERT_TRUE(probe.WaitFor("reset 320x240 windowed menu"));
    std::string id = FindXWindow();
    ASSERT_FALSE(id.empty());
    int width = 0, height = 0;
    ASSERT_TRUE(WindowSize(id, &width, &height));
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 260) << "a 320 x 240 client area under the menu bar";
    std::string icon;
    ASSERT_TRUE(RunCommand("xprop -id " + id + " _NET_WM_ICON", &icon));
    EXPECT_NE(icon.find("Icon (32 x 32)"), std::string::npos) << "icon 101 is the window's icon";
    ASSERT_TRUE(RunCommand("xdotool windowfocus --sync " + id));

    ASSERT_TRUE(RunCommand("xdotool windowsize " + id + " 400 330"));
    ASSERT_TRUE(probe.WaitFor("reset 400x310 windowed menu"));

    ASSERT_TRUE(RunCommand("xdotool key n"));
    ASSERT_TRUE(probe.WaitFor("size minimized paused"));
    ASSERT_TRUE(probe.WaitFor("size restored active", 1));

    ASSERT_TRUE(RunCommand("xdotool key m"));
    ASSERT_TRUE(probe.WaitFor("size maximized active"));
    ASSERT_TRUE(RunCommand("xdotool key r"));
    ASSERT_TRUE(probe.WaitFor("reset 400x310 windowed menu", 2));

    ASSERT_TRUE(RunCommand("xdotool key alt+Return"));
    ASSERT_TRUE(probe.WaitFor("reset 1280x1024 fullscreen nomenu"));
    ASSERT_TRUE(RunCommand("xdotool key alt+Return"));
    ASSERT_TRUE(probe.WaitFor("reset 400x310 windowed menu", 3));

    ASSERT_TRUE(RunCommand("xdotool key Escape"));
    EXPECT_EQ(probe.Wait(), 0);
    EXPECT_THAT(DeviceEvents(probe),
                ElementsAre("device REF (simulated pure hw vp)", "reset 320x240 windowed menu",
                            "lost", "reset 400x310 windowed menu",          // one reset for the resize
                            "size minimized paused",                        // same size again: no reset
                            "lost", "reset 1280x1004 windowed menu", "size maximized active",
                            "lost", "reset 400x310 windowed menu",
                            "lost", "reset 1280x1024 fullscreen nomenu",    // the desktop's mode
                            "lost", "reset 400x310 windowed menu",
                            "lost", "destroy", "shutdown"));
}

TEST(ShellProbeX11, AltXCloses)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no X display";
    ShellProbeRun probe;
    ASSERT_TRUE(probe.Start({"--backend=sdl", "--seconds=60", "sizes"}));
    ASSERT_TRUE(probe.WaitFor("reset 320x240 windowed menu"));
    std::string id = FindXWindow();
    ASSERT_FALSE(id.empty());
    ASSERT_TRUE(RunCommand("xdotool windowfocus --sync " + id));
    ASSERT_TRUE(RunCommand("xdotool key alt+x"));
    EXPECT_EQ(probe.Wait(), 0);
    EXPECT_THAT(DeviceEvents(probe), ElementsAre("device REF (simulated pure hw vp)", "reset 320x240 windowed menu",
                                                 "lost", "destroy", "shutdown"));
}

}  // namespace
