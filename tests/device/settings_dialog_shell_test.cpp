// The settings dialog in the running shell (the shell's test program, shellprobe): F2
// opens it, a choice made with the keyboard is confirmed, and the device is rebuilt with
// it. On the headless host the keys come from an input script; under a real X server
// (built as the X11 variant) from xdotool.
#include <cstdio>
#include <fstream>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "shellprobe_run.h"

namespace {

using ::testing::ElementsAre;

// What the probe writes for a dialog that moved the device to software vertex processing.
const std::vector<std::string> kRebuiltOnSoftwareVertexProcessing = {
    "device REF (simulated pure hw vp)", "reset 320x240 windowed menu", "lost", "destroy",
    "device REF (sw vp)", "reset 320x240 windowed menu", "lost", "destroy", "shutdown"};

// The device hooks the probe reported, in order (its window-size lines left out).
std::vector<std::string> DeviceEvents(const ShellProbeRun& probe)
{
    std::vector<std::string> events;
    for (const std::string& line : probe.Lines())
        if (line.rfind("size ", 0) != 0)
            events.push_back(line);
    return events;
}

#ifndef SETTINGS_DIALOG_UNDER_X

TEST(SettingsDialogInTheShell, F2AndAKeyboardChoiceRebuildTheDevice)
{
    const std::string script = ::testing::TempDir() + "settings_dialog_" + std::to_string(getpid()) + ".txt";
    // Alt+V reaches the vertex processing box, End picks its last type (software), Enter
    // confirms; then Alt+X closes the program.
    std::ofstream(script) << "3 key F2\n"
                             "4 keydown ALT\n4 key V\n4 keyup ALT\n4 key END\n4 key RETURN\n"
                             "8 keydown ALT\n8 key X\n8 keyup ALT\n";
    ShellProbeRun probe;
    ASSERT_TRUE(probe.Start({"--backend=headless", "--input=" + script, "--seconds=30"}));
    EXPECT_EQ(probe.Wait(30.0), 0);
    EXPECT_EQ(DeviceEvents(probe), kRebuiltOnSoftwareVertexProcessing);
    std::remove(script.c_str());
}

TEST(SettingsDialogInTheShell, EscapeCancelsAndTheDeviceStays)
{
    const std::string script = ::testing::TempDir() + "settings_cancel_" + std::to_string(getpid()) + ".txt";
    std::ofstream(script) << "3 key F2\n"
                             "4 keydown ALT\n4 key V\n4 keyup ALT\n4 key END\n4 key ESCAPE\n"
                             "8 keydown ALT\n8 key X\n8 keyup ALT\n";
    ShellProbeRun probe;
    ASSERT_TRUE(probe.Start({"--backend=headless", "--input=" + script, "--seconds=30"}));
    EXPECT_EQ(probe.Wait(30.0), 0);
    EXPECT_THAT(DeviceEvents(probe), ElementsAre("device REF (simulated pure hw vp)", "reset 320x240 windowed menu", "lost",
                                           "destroy", "shutdown"));
    std::remove(script.c_str());
}

// On the hardware device, Alt+D reaches the device box: End takes the reference device
// (the box lists HAL first, then REF), and later Home takes the hardware one back.
TEST(SettingsDialogInTheShell, TheDeviceBoxSwitchesBetweenTheHardwareAndTheReferenceDevice)
{
    const std::string script = ::testing::TempDir() + "settings_devices_" + std::to_string(getpid()) + ".txt";
    std::ofstream(script) << "3 key F2\n"
                             "4 keydown ALT\n4 key D\n4 keyup ALT\n4 key END\n4 key RETURN\n"
                             "8 key F2\n"
                             "9 keydown ALT\n9 key D\n9 keyup ALT\n9 key HOME\n9 key RETURN\n"
                             "12 keydown ALT\n12 key X\n12 keyup ALT\n";
    ShellProbeRun probe;
    ASSERT_TRUE(probe.Start({"--backend=headless", "--devices=hal,ref", "--input=" + script, "--seconds=30"}));
    EXPECT_EQ(probe.Wait(30.0), 0);
    std::remove(script.c_str());
    std::vector<std::string> devices;
    for (const std::string& line : DeviceEvents(probe))
        if (line.rfind("device ", 0) == 0) devices.push_back(line);
    if (!devices.empty() && devices[0].rfind("device REF", 0) == 0) GTEST_SKIP() << "no hardware device here";
    ASSERT_EQ(devices.size(), 3u);
    EXPECT_EQ(devices[0].rfind("device HAL (pure hw vp): Headless display (", 0), 0u) << devices[0];
    EXPECT_EQ(devices[1], "device REF (simulated pure hw vp)");
    EXPECT_EQ(devices[2], devices[0]);
}

#else

// The X window of a title, once it exists.
std::string WindowNamed(const std::string& title)
{
    std::string id;
    RunCommand("xdotool search --sync --onlyvisible --name '^" + title + "$' | head -1", &id);
    while (!id.empty() && (id.back() == '\n' || id.back() == ' '))
        id.pop_back();
    return id;
}

TEST(SettingsDialogInTheShellUnderX, F2AndAKeyboardChoiceRebuildTheDevice)
{
    ShellProbeRun probe;
    ASSERT_TRUE(probe.Start({"--backend=sdl", "--seconds=60"}));
    ASSERT_TRUE(probe.WaitFor("reset"));
    // Keys go where the pointer is: over the main window for F2, over the dialog after.
    const std::string main = WindowNamed("shellprobe");
    ASSERT_FALSE(main.empty());
    ASSERT_TRUE(RunCommand("xdotool mousemove --window " + main + " 160 120 sleep 0.3 key F2"));
    const std::string dialog = WindowNamed("Direct3D Settings");
    ASSERT_FALSE(dialog.empty()) << "the dialog did not open";
    ASSERT_TRUE(RunCommand("xdotool mousemove --window " + dialog +
                           " 100 60 sleep 0.5 key alt+v sleep 0.3 key End sleep 0.3 key Return"));
    ASSERT_TRUE(probe.WaitFor("device", 2)) << "the device was not rebuilt";
    ASSERT_TRUE(probe.WaitFor("reset", 2));
    // Back in the main window, Escape closes the program. Without a window manager the X
    // focus does not return by itself once the dialog's window is gone.
    ASSERT_TRUE(RunCommand("xdotool mousemove --window " + main + " 160 120 windowfocus --sync " + main +
                           " sleep 0.3 key Escape"));
    EXPECT_EQ(probe.Wait(), 0);
    EXPECT_EQ(DeviceEvents(probe), kRebuiltOnSoftwareVertexProcessing);
}

#endif

}  // namespace
