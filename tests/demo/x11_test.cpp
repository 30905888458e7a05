// The demo in a real window (the SDL host under Xvfb), as a user meets it: the window with
// its menu and icon, a screenshot of the scene and the text, keys that turn the scene, the
// settings dialog on F2, full-screen and back on Alt+Enter, and Esc to leave.
#include <chrono>
#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>

#include "golden.h"
#include "program_run.h"

namespace {

std::string Trimmed(std::string s)
{
    s.erase(s.find_last_not_of(" \n") + 1);
    return s;
}

// The first window whose name is exactly `name`, waiting for it up to 30 seconds.
std::string FindXWindow(const std::string& name)
{
    std::string id;
    for (int i = 0; i < 150; ++i) {
        if (RunCommand("xdotool search --onlyvisible --name '^" + name + "$' 2>/dev/null | head -1", &id) &&
            !Trimmed(id).empty())
            return Trimmed(id);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return "";
}

bool WindowGone(const std::string& name)
{
    std::string id;
    for (int i = 0; i < 50; ++i) {
        RunCommand("xdotool search --onlyvisible --name '^" + name + "$' 2>/dev/null | head -1", &id);
        if (Trimmed(id).empty())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return false;
}

struct Size {
    int width, height;
};

Size WindowSize(const std::string& id)
{
    std::string out;
    if (!RunCommand("xdotool getwindowgeometry --shell " + id, &out))
        return {0, 0};
    auto value = [&](const std::string& key) {
        const auto at = out.find(key + "=");
        return at == std::string::npos ? -1 : std::atoi(out.c_str() + at + key.size() + 1);
    };
    return {value("WIDTH"), value("HEIGHT")};
}

// Waits until the window has the size (the host resizes asynchronously).
bool WaitForSize(const std::string& id, int width, int height)
{
    for (int i = 0; i < 100; ++i) {
        const Size s = WindowSize(id);
        if (s.width == width && s.height == height)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return false;
}

testsupport::Image Screenshot(const std::string& id)
{
    const std::string path = ::testing::TempDir() + "demo_x11_shot_" + id + ".png";
    testsupport::Image image;
    EXPECT_TRUE(RunCommand("import -window " + id + " png:" + path)) << "ImageMagick's import";
    EXPECT_TRUE(testsupport::LoadPng(path, &image));
    std::remove(path.c_str());
    return image;
}

int Channel(std::uint32_t c, int i) { return static_cast<int>((c >> (8 * i)) & 0xFF); }
bool Close(std::uint32_t a, std::uint32_t b)
{
    for (int i = 0; i < 3; ++i)
        if (std::abs(Channel(a, i) - Channel(b, i)) > 6)
            return false;
    return true;
}

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The share of the top rows that look like the menu bar: light and grey.
double MenuBarShare(const testsupport::Image& shot, int rows)
{
    int grey = 0;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < shot.width; ++x) {
            const std::uint32_t c = shot.At(x, y);
            grey += Channel(c, 1) > 0xB0 && std::abs(Channel(c, 2) - Channel(c, 1)) < 8 &&
                    std::abs(Channel(c, 1) - Channel(c, 0)) < 8;
        }
    return static_cast<double>(grey) / (rows * shot.width);
}

TEST(DemoX11, TheDemoInAWindow)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no X display";
    RunningProgram demo;
    ASSERT_TRUE(demo.Start({"--backend=sdl", "--seconds=240"}, SourcePath("media")));
    const std::string id = FindXWindow("main");
    ASSERT_FALSE(id.empty()) << demo.Wait(0).err;
    constexpr int kMenu = 20;  // the menu bar above the 512 x 512 client area
    EXPECT_TRUE(WaitForSize(id, 512, 512 + kMenu));
    std::string icon;
    ASSERT_TRUE(RunCommand("xprop -id " + id + " _NET_WM_ICON", &icon));
    EXPECT_NE(icon.find("Icon (32 x 32)"), std::string::npos) << "icon 101 is the window's icon";
    ASSERT_TRUE(RunCommand("xdotool windowfocus --sync " + id));
    Pause(2000);  // the first frames

    // The scene under the menu bar: a lit menu bar, a background that is not flat, the
    // previews at the left and the three yellow lines at the bottom.
    const testsupport::Image first = Screenshot(id);
    ASSERT_EQ(first.width, 512);
    ASSERT_EQ(first.height, 512 + kMenu);
    int yellow = 0, yellowAbove = 0;
    for (int y = kMenu; y < first.height; ++y)
        for (int x = 0; x < 512; ++x) {
            const std::uint32_t c = first.At(x, y);
            const bool isYellow = Channel(c, 2) > 0xE0 && Channel(c, 1) > 0xE0 && Channel(c, 0) < 0x30;
            (y >= kMenu + 512 - 60 ? yellow : yellowAbove) += isYellow;
        }
    EXPECT_GT(MenuBarShare(first, kMenu), 0.8);
    EXPECT_GT(yellow, 500) << "the overlay's text";
    EXPECT_LT(yellowAbove, 50);

    // The background stands still between two shots; where it does, the Left arrow held
    // for a second turns it away.
    const testsupport::Image second = Screenshot(id);
    std::vector<bool> still(static_cast<size_t>(512) * 512, false);
    int stillCount = 0;
    for (int y = 0; y < 512 - 60; ++y)
        for (int x = 0; x < 512; ++x)
            if ((x >= 128 || y >= 256) && Close(first.At(x, kMenu + y), second.At(x, kMenu + y))) {
                still[static_cast<size_t>(y) * 512 + x] = true;
                ++stillCount;
            }
    ASSERT_GT(stillCount, 512 * 512 / 3);
    auto changedSince = [&](const testsupport::Image& shot) {
        int changed = 0;
        for (int y = 0; y < 512 - 60; ++y)
            for (int x = 0; x < 512; ++x)
                changed += still[static_cast<size_t>(y) * 512 + x] && !Close(shot.At(x, kMenu + y), second.At(x, kMenu + y));
        return changed;
    };
    ASSERT_TRUE(RunCommand("xdotool keydown Left"));
    Pause(1000);
    ASSERT_TRUE(RunCommand("xdotool keyup Left"));
    Pause(300);
    const testsupport::Image turned = Screenshot(id);
    EXPECT_GT(changedSince(turned), stillCount / 3) << "the scene turned";

    // F2: the settings dialog; Esc closes it and the demo goes on.
    ASSERT_TRUE(RunCommand("xdotool key F2"));
    const std::string dialog = FindXWindow("Direct3D Settings");
    ASSERT_FALSE(dialog.empty()) << "F2 opens the dialog";
    ASSERT_TRUE(RunCommand("xdotool windowfocus --sync " + dialog));
    ASSERT_TRUE(RunCommand("xdotool key Escape"));
    EXPECT_TRUE(WindowGone("Direct3D Settings"));
    EXPECT_TRUE(demo.Running());

    // Alt+Enter: full-screen operation, which takes the menu bar off the window (on a
    // display without a window manager the window keeps its size), then back to the
    // window with its menu.
    ASSERT_TRUE(RunCommand("xdotool windowfocus --sync " + id));
    ASSERT_TRUE(RunCommand("xdotool key alt+Return"));
    Pause(2500);
    EXPECT_LT(MenuBarShare(Screenshot(id), kMenu), 0.3) << "full-screen: no menu bar";
    ASSERT_TRUE(RunCommand("xdotool key alt+Return"));
    EXPECT_TRUE(WaitForSize(id, 512, 512 + kMenu)) << "back to the window";
    Pause(2500);
    EXPECT_GT(MenuBarShare(Screenshot(id), kMenu), 0.8) << "windowed: the menu bar again";

    ASSERT_TRUE(RunCommand("xdotool windowfocus --sync " + id));
    ASSERT_TRUE(RunCommand("xdotool key Escape"));
    const ProgramResult result = demo.Wait(60);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find(" fps (512x512)"), std::string::npos) << "the last frames were windowed: " << result.out;
    EXPECT_EQ(result.err.find("main: "), std::string::npos) << "no box: " << result.err;
}

// The same program on the hardware device: its frame in the window, Alt+Enter and back, a
// resize, and the dialog's device box to the reference device and back to the hardware one.
TEST(DemoX11, TheDemoOnTheHardwareDeviceInAWindow)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no X display";
    RunningProgram demo;
    ASSERT_TRUE(demo.Start({"--backend=sdl", "--devices=hal,ref", "--seconds=240"}, SourcePath("media")));
    const std::string id = FindXWindow("main");
    ASSERT_FALSE(id.empty()) << demo.Wait(0).err;
    constexpr int kMenu = 20;
    EXPECT_TRUE(WaitForSize(id, 512, 512 + kMenu));
    ASSERT_TRUE(RunCommand("xdotool windowfocus --sync " + id));
    Pause(2000);

    // The scene and its text, as on the reference device.
    auto sceneShown = [&](const testsupport::Image& shot, int width, int height) {
        int yellow = 0, distinct = 0;
        std::uint32_t last = 0;
        for (int y = kMenu; y < kMenu + height; ++y)
            for (int x = 0; x < width; ++x) {
                const std::uint32_t c = shot.At(x, y);
                yellow += y >= kMenu + height - 60 && Channel(c, 2) > 0xE0 && Channel(c, 1) > 0xE0 && Channel(c, 0) < 0x30;
                distinct += !Close(c, last);
                last = c;
            }
        return yellow > 500 && distinct > width * height / 20;
    };
    const testsupport::Image first = Screenshot(id);
    ASSERT_EQ(first.height, 512 + kMenu);
    EXPECT_GT(MenuBarShare(first, kMenu), 0.8) << "the menu bar beside the GPU's frame";
    EXPECT_TRUE(sceneShown(first, 512, 512));

    ASSERT_TRUE(RunCommand("xdotool key alt+Return"));
    Pause(2500);
    EXPECT_LT(MenuBarShare(Screenshot(id), kMenu), 0.3) << "full-screen: no menu bar";
    ASSERT_TRUE(RunCommand("xdotool key alt+Return"));
    EXPECT_TRUE(WaitForSize(id, 512, 512 + kMenu)) << "back to the window";
    Pause(1500);

    ASSERT_TRUE(RunCommand("xdotool windowsize " + id + " 640 " + std::to_string(480 + kMenu)));
    EXPECT_TRUE(WaitForSize(id, 640, 480 + kMenu));
    Pause(2500);
    EXPECT_TRUE(sceneShown(Screenshot(id), 640, 480)) << "the device was reset to the new size";

    // F2, Alt+D and End: the reference device (the box lists HAL, then REF); then Home: back.
    for (const char* key : {"End", "Home"}) {
        ASSERT_TRUE(RunCommand("xdotool windowfocus --sync " + id + " key F2"));
        const std::string dialog = FindXWindow("Direct3D Settings");
        ASSERT_FALSE(dialog.empty()) << "F2 opens the dialog";
        ASSERT_TRUE(RunCommand("xdotool windowfocus --sync " + dialog + " sleep 0.3 key alt+d sleep 0.3 key " + key +
                               " sleep 0.3 key Return"));
        EXPECT_TRUE(WindowGone("Direct3D Settings"));
        Pause(2000);
        EXPECT_TRUE(demo.Running());
    }

    ASSERT_TRUE(RunCommand("xdotool windowfocus --sync " + id + " key Escape"));
    const ProgramResult result = demo.Wait(60);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find(" fps (640x480), X8R8G8B8 (D16)\nHAL (pure hw vp): "), std::string::npos)
        << "the resized window, back on the hardware device: " << result.out;
    EXPECT_EQ(result.err.find("main: "), std::string::npos) << "no box: " << result.err;
}

}  // namespace
