// The window probe in a real window (SDL host under Xvfb), driven with xdotool: a click on
// the menu and an item, Esc in the menu, Alt+Enter, a resize, and Esc to exit; the window
// procedure must have received the messages in this order. The window shows the icon.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "probe_runner.h"

namespace {

using ::testing::ElementsAre;

struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
};

bool WindowGeometry(const std::string& id, Geometry* g)
{
    std::string out;
    if (!RunCommand("xdotool getwindowgeometry --shell " + id, &out))
        return false;
    auto value = [&](const char* key) {
        auto at = out.find(std::string(key) + "=");
        return at == std::string::npos ? -1 : std::atoi(out.c_str() + at + std::string(key).size() + 1);
    };
    *g = {value("X"), value("Y"), value("WIDTH"), value("HEIGHT")};
    return g->width > 0;
}

std::string At(const Geometry& g, int x, int y)
{
    return "xdotool mousemove " + std::to_string(g.x + x) + " " + std::to_string(g.y + y);
}

TEST(WinprobeX11Test, MenuKeysAndResizeReachTheWindowInOrder)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no X display";
    ProbeRun probe;
    ASSERT_TRUE(probe.Start({"--backend=sdl", "--seconds=60"}));
    ASSERT_TRUE(probe.WaitFor("WM_PAINT"));
    std::string id;
    ASSERT_TRUE(RunCommand("xdotool search --sync --name '^winprobe$' | head -1", &id));
    id.erase(id.find_last_not_of("\n") + 1);
    Geometry g;
    ASSERT_TRUE(WindowGeometry(id, &g));
    EXPECT_EQ(g.width, 400);
    EXPECT_EQ(g.height, 320) << "a 400 x 300 client area under a 20-pixel menu bar";
    ASSERT_TRUE(RunCommand("xdotool windowfocus --sync " + id));
    std::string icon;
    ASSERT_TRUE(RunCommand("xprop -id " + id + " _NET_WM_ICON", &icon));
    EXPECT_NE(icon.find("Icon (32 x 32)"), std::string::npos) << "the class icon is the window's icon";

    // The File menu, then its first item.
    ASSERT_TRUE(RunCommand(At(g, 14, 10) + " click 1"));
    ASSERT_TRUE(probe.WaitFor("WM_ENTERMENULOOP"));
    ASSERT_TRUE(RunCommand(At(g, 40, 31) + " click 1"));
    ASSERT_TRUE(probe.WaitFor("WM_COMMAND"));

    // Open it again and leave it with Esc: one Esc closes the popup, the next the bar.
    ASSERT_TRUE(RunCommand(At(g, 14, 10) + " click 1"));
    ASSERT_TRUE(probe.WaitFor("WM_ENTERMENULOOP", 2));
    ASSERT_TRUE(RunCommand("xdotool key Escape"));
    ASSERT_TRUE(RunCommand("xdotool key Escape"));
    ASSERT_TRUE(probe.WaitFor("WM_EXITMENULOOP", 2));

    ASSERT_TRUE(RunCommand("xdotool key alt+Return"));
    ASSERT_TRUE(probe.WaitFor("WM_COMMAND", 2));

    ASSERT_TRUE(RunCommand("xdotool windowsize " + id + " 500 400"));
    ASSERT_TRUE(probe.WaitFor("WM_EXITSIZEMOVE"));

    ASSERT_TRUE(RunCommand("xdotool key Escape"));
    EXPECT_EQ(probe.Wait(), 0);

    auto got = probe.Only({"WM_ENTERMENULOOP", "WM_EXITMENULOOP", "WM_COMMAND", "WM_ENTERSIZEMOVE", "WM_EXITSIZEMOVE",
                           "WM_CLOSE", "WM_DESTROY"});
    std::vector<std::string> names;
    for (const ProbeMessage& m : got)
        names.push_back(m.name);
    EXPECT_THAT(names, ElementsAre("WM_ENTERMENULOOP", "WM_EXITMENULOOP", "WM_COMMAND", "WM_ENTERMENULOOP",
                                   "WM_EXITMENULOOP", "WM_COMMAND", "WM_ENTERSIZEMOVE", "WM_EXITSIZEMOVE", "WM_COMMAND",
                                   "WM_CLOSE", "WM_DESTROY"));
    if (got.size() == 11) {
        EXPECT_EQ(got[2].wParam, 40002u);
        EXPECT_EQ(got[5].wParam, 0x10000u | 40003u);
        EXPECT_EQ(got[8].wParam, 0x10000u | 40006u);
    }
    // The last WM_SIZE is the new client area: 500 x (400 - the menu bar).
    auto sizes = probe.Only({"WM_SIZE"});
    ASSERT_FALSE(sizes.empty());
    EXPECT_EQ(sizes.back().lParam, (380ull << 16) | 500ull);
}

}  // namespace
