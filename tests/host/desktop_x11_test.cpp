// The demo on an X11 desktop with a window manager, as a user meets it: a resize by the
// window manager with the pointer away, full screen and back, the settings dialog as an
// owned window that leaves the main window in its place, Ctrl+C, and a window placed at a
// rectangle with the frame counted in it. Each test has an X server and openbox of its own
// (the bare ones only the server), so that a window manager changes nothing for the window
// tests that run beside it.
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "child_process.h"
#include "golden.h"

#ifndef AFTERIMAGE_PROGRAM
#error "AFTERIMAGE_PROGRAM names the demo executable"
#endif

namespace {

std::string Trimmed(std::string s)
{
    s.erase(s.find_last_not_of(" \n") + 1);
    return s;
}

std::string Output(const std::string& command)
{
    std::string out;
    RunCommand(command + " 2>/dev/null", &out);
    return Trimmed(out);
}

// Waits for a condition, checking every tenth of a second for at most `seconds`.
bool WaitFor(const std::function<bool()>& condition, double seconds = 30.0)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

// The values of an xprop line: after its '=', or its '#' for windows.
std::vector<long> Numbers(const std::string& line)
{
    std::vector<long> values;
    const auto at = line.find_first_of("=#");
    if (at == std::string::npos)
        return values;
    const char* p = line.c_str() + at + 1;
    while (*p) {
        char* end = nullptr;
        long v = std::strtol(p, &end, 0);
        if (end == p) {
            ++p;
            continue;
        }
        values.push_back(v);
        p = end;
    }
    return values;
}

// A property of a window ("root": of the root window).
std::vector<long> Property(const std::string& window, const std::string& name)
{
    return Numbers(Output("xprop " + (window == "root" ? std::string("-root") : "-id " + window) + " " + name));
}

long WindowId(const std::string& id) { return std::strtol(id.c_str(), nullptr, 0); }

struct Geometry {
    int x = -1, y = -1, width = -1, height = -1;
    bool operator==(const Geometry&) const = default;
};

// The four values a command prints after the keys and the separator (-1 where missing).
Geometry GeometryFrom(const std::string& command, const char* const (&keys)[4], char separator)
{
    const std::string out = Output(command);
    auto value = [&](const std::string& key) {
        const auto at = out.find(key + separator);
        return at == std::string::npos ? -1 : std::atoi(out.c_str() + at + key.size() + 1);
    };
    return {value(keys[0]), value(keys[1]), value(keys[2]), value(keys[3])};
}

Geometry GeometryOf(const std::string& window)
{
    return GeometryFrom("xdotool getwindowgeometry --shell " + window, {"X", "Y", "WIDTH", "HEIGHT"}, '=');
}

testsupport::Image Screenshot(const std::string& window)
{
    const std::string path = ::testing::TempDir() + "desktop_x11_" + std::to_string(getpid()) + ".png";
    testsupport::Image image;
    EXPECT_TRUE(RunCommand("import -window " + window + " png:" + path));
    EXPECT_TRUE(testsupport::LoadPng(path, &image));
    std::remove(path.c_str());
    return image;
}

int DifferentPixels(const testsupport::Image& a, const testsupport::Image& b)
{
    if (a.width != b.width || a.height != b.height)
        return -1;
    int different = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i)
        different += (a.pixels[i] & 0xFFFFFF) != (b.pixels[i] & 0xFFFFFF);
    return different;
}

class DesktopX11Test : public ::testing::Test {
protected:
    virtual bool WithWindowManager() const { return true; }

    void SetUp() override
    {
        if (!RunCommand("command -v Xvfb openbox >/dev/null"))
            GTEST_SKIP() << "Xvfb or openbox is not installed";
        // An X server of our own: -displayfd says which display it took.
        ASSERT_TRUE(server_.Start("/usr/bin/Xvfb", {"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"}, {},
                                  true));
        ASSERT_TRUE(WaitFor([&] { return !Trimmed(server_.Output()).empty(); }, 20)) << "Xvfb did not start";
        setenv("DISPLAY", (":" + Trimmed(server_.Output())).c_str(), 1);
        // Under the leak checker: libdbus keeps what SDL's video start set up.
        const char* source = std::getenv("AFTERIMAGE_SOURCE_DIR");
        setenv("LSAN_OPTIONS",
               ("suppressions=" + std::string(source ? source : "../..") + "/tests/host/system_library_leaks.supp").c_str(),
               1);
        if (!WithWindowManager())
            return;
        ASSERT_TRUE(wm_.Start("/usr/bin/openbox", {}, {}, true));
        ASSERT_TRUE(WaitFor([] { return !Property("root", "_NET_SUPPORTING_WM_CHECK").empty(); }, 20))
            << "openbox did not take the display: " << wm_.Errors();
    }

    // Starts the demo in a window and waits for its window (mapped, with the frame the
    // window manager gave it) and for its first frames.
    std::string StartDemo()
    {
        const char* source = std::getenv("AFTERIMAGE_SOURCE_DIR");
        EXPECT_TRUE(demo_.Start(AFTERIMAGE_PROGRAM, {"--backend=sdl", "--seconds=240"},
                                std::string(source ? source : "../..") + "/media", true));
        std::string id;
        EXPECT_TRUE(WaitFor([&] {
            id = Output("xdotool search --onlyvisible --name '^main$' | head -1");
            return !id.empty() && Property(id, "_NET_FRAME_EXTENTS").size() == 4;
        })) << demo_.Errors();
        EXPECT_TRUE(WaitFor([&] { return FramesMove(id); })) << "the scene moves";
        return id;
    }

    bool FramesMove(const std::string& window)
    {
        const testsupport::Image first = Screenshot(window);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return DifferentPixels(first, Screenshot(window)) > 100;
    }

    // Ends the demo with Esc in its window and returns its exit code.
    int Quit(const std::string& window)
    {
        RunCommand("xdotool windowactivate --sync " + window + " key Escape");
        return demo_.Wait(60);
    }

    ChildProcess server_;
    ChildProcess wm_;
    ChildProcess demo_;
};

// Whether the loop is left waiting depends on what else the window manager reports after
// the last size change, so the resize is made a few times.
TEST_F(DesktopX11Test, AResizeWithThePointerAwayLeavesTheSceneMoving)
{
    const std::string main = StartDemo();
    ASSERT_FALSE(main.empty());
    ASSERT_TRUE(RunCommand("xdotool mousemove 1270 1010"));
    for (const auto& [width, height] : {std::pair{700, 560}, {600, 480}, {660, 500}, {560, 420}}) {
        ASSERT_TRUE(RunCommand("xdotool windowsize " + main + " " + std::to_string(width) + " " + std::to_string(height)));
        const int w = width, h = height;
        ASSERT_TRUE(WaitFor([&] { return GeometryOf(main).width == w && GeometryOf(main).height == h; }));
        // The drag's end settles a moment after the last size change; then the loop draws
        // again by itself.
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        EXPECT_TRUE(WaitFor([&] { return FramesMove(main); }, 5))
            << "the picture stands still after the resize to " << width << "x" << height;
        EXPECT_EQ(Screenshot(main).width, width);
    }
    EXPECT_EQ(Quit(main), 0) << demo_.Errors();
}

TEST_F(DesktopX11Test, FullScreenAndBackGivesTheFramedWindowAtItsPlace)
{
    const std::string main = StartDemo();
    ASSERT_FALSE(main.empty());
    const Geometry before = GeometryOf(main);
    const std::vector<long> frame = Property(main, "_NET_FRAME_EXTENTS");
    ASSERT_EQ(frame.size(), 4u);
    ASSERT_GT(frame[2], 0) << "the window manager's title bar";
    auto fullScreen = [&] { return Output("xprop -id " + main + " _NET_WM_STATE").find("FULLSCREEN") != std::string::npos; };
    ASSERT_TRUE(RunCommand("xdotool windowactivate --sync " + main + " key alt+Return"));
    ASSERT_TRUE(WaitFor(fullScreen));
    ASSERT_TRUE(RunCommand("xdotool windowactivate --sync " + main + " key alt+Return"));
    ASSERT_TRUE(WaitFor([&] { return !fullScreen(); }));
    EXPECT_TRUE(WaitFor([&] { return Property(main, "_NET_FRAME_EXTENTS") == frame; }, 10))
        << "no frame after full screen";
    EXPECT_TRUE(WaitFor([&] { return GeometryOf(main) == before; }, 10))
        << "at " << GeometryOf(main).x << "," << GeometryOf(main).y << " instead of " << before.x << "," << before.y;
    EXPECT_EQ(Quit(main), 0) << demo_.Errors();
}

TEST_F(DesktopX11Test, TheSettingsDialogIsOwnedAndStaysAboveTheMainWindow)
{
    const std::string main = StartDemo();
    ASSERT_FALSE(main.empty());
    ASSERT_TRUE(RunCommand("xdotool windowactivate --sync " + main + " key F2"));
    std::string dialog;
    ASSERT_TRUE(WaitFor([&] {
        dialog = Output("xdotool search --onlyvisible --name '^Direct3D Settings$' | head -1");
        return !dialog.empty();
    }));
    EXPECT_EQ(Property(dialog, "WM_TRANSIENT_FOR"), std::vector<long>{WindowId(main)});
    // Move and close, no minimize or maximize: the Motif functions of the frame.
    const std::vector<long> motif = Property(dialog, "_MOTIF_WM_HINTS");
    ASSERT_EQ(motif.size(), 5u);
    EXPECT_EQ(motif[1] & (8 | 16), 0) << "minimize or maximize offered";
    EXPECT_NE(Output("xprop -id " + dialog + " _NET_WM_ICON").find("Icon ("), std::string::npos)
        << "the program's icon";

    // A click on the main window leaves the dialog on top, and active.
    ASSERT_TRUE(RunCommand("xdotool mousemove --window " + main + " 40 200 click 1"));
    auto dialogOnTop = [&] {
        const std::vector<long> stack = Property("root", "_NET_CLIENT_LIST_STACKING");
        const std::vector<long> active = Property("root", "_NET_ACTIVE_WINDOW");
        return !stack.empty() && stack.back() == WindowId(dialog) && !active.empty() && active[0] == WindowId(dialog);
    };
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // what the click set off
    EXPECT_TRUE(WaitFor(dialogOnTop, 10));
    ASSERT_TRUE(RunCommand("xdotool key Escape"));
    EXPECT_TRUE(WaitFor([&] { return Output("xdotool search --onlyvisible --name '^Direct3D Settings$'").empty(); }));
    EXPECT_EQ(Quit(main), 0) << demo_.Errors();
}

// OK in the dialog rebuilds the device and puts the window back at its rectangle: where
// it is, not a title bar higher.
TEST_F(DesktopX11Test, TheSettingsDialogsOkLeavesTheWindowWhereItIs)
{
    const std::string main = StartDemo();
    ASSERT_FALSE(main.empty());
    const Geometry before = GeometryOf(main);
    ASSERT_TRUE(RunCommand("xdotool windowactivate --sync " + main + " key F2"));
    std::string dialog;
    ASSERT_TRUE(WaitFor([&] {
        dialog = Output("xdotool search --onlyvisible --name '^Direct3D Settings$' | head -1");
        return !dialog.empty();
    }));
    ASSERT_TRUE(RunCommand("xdotool windowactivate --sync " + dialog + " key Return"));
    ASSERT_TRUE(WaitFor([&] { return Output("xdotool search --onlyvisible --name '^Direct3D Settings$'").empty(); }));
    ASSERT_TRUE(WaitFor([&] { return FramesMove(main); })) << "drawing again on the new device";
    EXPECT_EQ(GeometryOf(main), before) << "at " << GeometryOf(main).x << "," << GeometryOf(main).y << " instead of "
                                        << before.x << "," << before.y;
    EXPECT_EQ(Quit(main), 0) << demo_.Errors();
}

TEST_F(DesktopX11Test, CtrlCClosesThroughTheClosePath)
{
    const std::string main = StartDemo();
    ASSERT_FALSE(main.empty());
    ASSERT_GT(demo_.Pid(), 0);
    ASSERT_EQ(kill(demo_.Pid(), SIGINT), 0);
    EXPECT_EQ(demo_.Wait(60), 0) << demo_.Errors();
    EXPECT_NE(demo_.Output().find(" fps ("), std::string::npos) << "the close path's report: " << demo_.Output();
}

#ifdef WINPROBE_PROGRAM
// What the window probe echoed when its P key placed it: its window rectangle, the
// AdjustWindowRect of its 400 x 300 client area, and the client size it got.
struct Placement {
    long window[4] = {}, adjusted[4] = {}, client[2] = {};
};

bool ReadPlacement(const ChildProcess& probe, Placement* p)
{
    for (const std::string& line : probe.OutputLines())
        if (std::sscanf(line.c_str(), "placed %ld %ld %ld %ld adjusted %ld %ld %ld %ld client %ld %ld", &p->window[0],
                        &p->window[1], &p->window[2], &p->window[3], &p->adjusted[0], &p->adjusted[1],
                        &p->adjusted[2], &p->adjusted[3], &p->client[0], &p->client[1]) == 10)
            return true;
    return false;
}

// The screen position of a window's own area (inside any frame), from xwininfo.
Geometry AreaOf(const std::string& window)
{
    return GeometryFrom("xwininfo -id " + window, {"Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"},
                        ':');
}

// A window placed at a rectangle has that rectangle on screen, frame included, and
// GetWindowRect and AdjustWindowRect count the same frame. `framed`: a window manager
// frames it (else there is no frame to count).
void PlaceTheProbe(bool framed)
{
    ChildProcess probe;
    ASSERT_TRUE(probe.Start(WINPROBE_PROGRAM, {"--backend=sdl", "--seconds=120"}, {}, true));
    std::string id;
    ASSERT_TRUE(WaitFor([&] {
        id = Output("xdotool search --onlyvisible --name '^winprobe$' | head -1");
        return !id.empty() && (!framed || Property(id, "_NET_FRAME_EXTENTS").size() == 4);
    })) << probe.Errors();
    std::vector<long> extents = framed ? Property(id, "_NET_FRAME_EXTENTS") : std::vector<long>{0, 0, 0, 0};
    ASSERT_EQ(extents.size(), 4u);
    if (framed) {
        ASSERT_GT(extents[2], 0) << "the window manager's title bar";
    }
    const long left = extents[0], right = extents[1], top = extents[2], bottom = extents[3];
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the frame reaches the program
    ASSERT_TRUE(RunCommand("xdotool windowfocus --sync " + id + " key p"));
    Placement p;
    ASSERT_TRUE(WaitFor([&] { return ReadPlacement(probe, &p); }, 10)) << probe.Output();
    EXPECT_EQ(p.client[0], 400);
    EXPECT_EQ(p.client[1], 300);
    // The area lands inside the frame, the frame's corner at (100, 80).
    const long outerWidth = p.adjusted[2] - p.adjusted[0], outerHeight = p.adjusted[3] - p.adjusted[1];
    const Geometry want{static_cast<int>(100 + left), static_cast<int>(80 + top),
                        static_cast<int>(outerWidth - left - right), static_cast<int>(outerHeight - top - bottom)};
    EXPECT_TRUE(WaitFor([&] { return AreaOf(id) == want; }, 10))
        << "area at " << AreaOf(id).x << "," << AreaOf(id).y << " " << AreaOf(id).width << "x" << AreaOf(id).height
        << " instead of " << want.x << "," << want.y << " " << want.width << "x" << want.height;
    EXPECT_EQ(outerWidth, 400 + left + right) << "AdjustWindowRect counts the side borders";
    EXPECT_EQ(p.adjusted[0], -left);
    EXPECT_EQ(p.adjusted[3], 300 + bottom);
    EXPECT_EQ(p.window[0], 100);
    EXPECT_EQ(p.window[1], 80);
    EXPECT_EQ(p.window[2], 100 + outerWidth);
    EXPECT_EQ(p.window[3], 80 + outerHeight);
    ASSERT_TRUE(RunCommand("xdotool windowfocus --sync " + id + " key Escape"));
    kill(probe.Pid(), SIGTERM);
    EXPECT_GE(probe.Wait(30), 0);
}

TEST_F(DesktopX11Test, AWindowPlacedAtARectangleHasItOnScreenFrameIncluded) { PlaceTheProbe(true); }

class BareX11Test : public DesktopX11Test {
protected:
    bool WithWindowManager() const override { return false; }
};

TEST_F(BareX11Test, WithoutAWindowManagerTheWindowHasNoFrame) { PlaceTheProbe(false); }
#endif

}  // namespace
