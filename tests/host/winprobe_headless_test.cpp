// The window probe on the headless host: a script drives its menu and accelerators, and
// the run ends by itself.
#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "probe_runner.h"

namespace {

using ::testing::ElementsAre;

// Reduces messages to their names, so that a whole sequence can be compared in one go and printed
// if it differs.
std::vector<std::string> Names(const std::vector<ProbeMessage>& messages)
{
    std::vector<std::string> out;
    for (const ProbeMessage& m : messages)
        out.push_back(m.name);
    return out;
}

TEST(WinprobeHeadlessTest, AScriptRunsAndTheProbeEndsByItself)
{
    std::string script = ::testing::TempDir() + "winprobe_script.txt";
    // Click positions are relative to the client area, so y = -10 lies above it, on the menu bar.
    // ALT is held around RETURN to form the accelerator.
    std::ofstream(script) << "1 click left 12 -10\n"   // open File
                             "2 click left 30 12\n"    // Config display...
                             "3 keydown ALT\n3 key RETURN\n3 keyup ALT\n"
                             "4 resize 320 240\n";
    ProbeRun probe;
    // The script goes up to 4 although the limit is one frame; the list below still expects the
    // size messages of that last action.
    ASSERT_TRUE(probe.Start({"--backend=headless", "--input=" + script, "--frames=1"}));
    EXPECT_EQ(probe.Wait(), 0);
    auto got = probe.Only({"WM_ENTERMENULOOP", "WM_EXITMENULOOP", "WM_COMMAND", "WM_ENTERSIZEMOVE", "WM_EXITSIZEMOVE",
                           "WM_CLOSE", "WM_DESTROY"});
    EXPECT_THAT(Names(got), ElementsAre("WM_ENTERMENULOOP", "WM_EXITMENULOOP", "WM_COMMAND", "WM_COMMAND",
                                        "WM_ENTERSIZEMOVE", "WM_EXITSIZEMOVE", "WM_CLOSE", "WM_DESTROY"));
    // EXPECT_THAT does not stop the test, so the size is checked before indexing. The
    // accelerator's value is 65536 + 40003 = 105539.
    if (got.size() == 8) {
        EXPECT_EQ(got[2].wParam, 40002u) << "from the menu: HIWORD 0";
        EXPECT_EQ(got[3].wParam, 0x10000u | 40003u) << "from the accelerator: HIWORD 1";
    }
    std::remove(script.c_str());
}

}  // namespace
