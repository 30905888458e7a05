// The demo program as a user runs it, on the headless host: each failure a user can meet,
// with the exact boxes and trace lines it shows, and a missing texture.
#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "golden.h"
#include "program_run.h"

namespace {

const std::vector<std::string> kFixedRun = {"--backend=headless", "--fixed-step=0.016666666666666666",
                                            "--immediate-vblank"};

std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& more)
{
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// Every run that fails at start-up closes by itself with exit code 0 after its boxes; the
// headless host writes a box as "caption: text" and the trace lines as they come.
TEST(DemoProgram, MissingOrBrokenMediaShowTheirBoxesAndTraceLines)
{
    const std::string mediaBox = "main: Could not load required media.\n\nThis sample will now exit.\n";
    struct Case {
        const char* what;
        std::string remove;                      // a media file to delete
        std::string breakEffect;                 // or a line of hlsl.fx to delete
        std::vector<std::string> expected;       // in this order, each a regular expression of whole lines
    };
    const std::string trace = R"(demo_app\.cpp\([0-9]+\): )";
    const Case cases[] = {
        {"no model", "ufo.x", "", {trace + R"(LoadCar \(hr=ERROR_FILE_NOT_FOUND \(0x80070002\)\))", mediaBox}},
        {"no background", "map.x", "", {trace + R"(Load BG \(hr=ERROR_FILE_NOT_FOUND \(0x80070002\)\))", mediaBox}},
        {"no effect", "hlsl.fx", "",
         {trace + R"(CreateEffectFromFile \(hr=ERROR_FILE_NOT_FOUND \(0x80070002\)\))", mediaBox}},
        {"an effect with a syntax error", "", "float4 vCol;",
         {R"(ERROR: hlsl\.fx\([0-9]+,[0-9]+\): error X[0-9]+: syntax error: [^\n]*)",
          trace + R"(CreateEffectFromFile \(hr=D3DXERR_INVALIDDATA \(0x88760b59\)\))",
          "main: Generic application error. Enable\ndebug output for detailed information.\n\nThis sample will now "
          "exit.\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MediaCopy media;
        if (!c.remove.empty()) {
            ASSERT_EQ(std::remove(media.Path(c.remove).c_str()), 0);
        }
        if (!c.breakEffect.empty()) {
            std::ifstream in(media.Path("hlsl.fx"));
            std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            const auto at = text.find(c.breakEffect);
            ASSERT_NE(at, std::string::npos);
            text.erase(at + c.breakEffect.size() - 1, 1);  // the declaration's semicolon
            std::ofstream(media.Path("hlsl.fx")) << text;
        }
        const ProgramResult run = RunProgram(With(kFixedRun, {"--frames=30"}), media.folder(), 60);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.out, "") << "no frame was drawn";
        // Lines of the D3DX loader may come between; nothing else is a box.
        const std::string& err = run.err;
        size_t from = 0;
        for (const std::string& e : c.expected) {
            std::smatch m;
            const std::string rest = err.substr(from);
            ASSERT_TRUE(std::regex_search(rest, m, std::regex(e))) << "missing, or out of order: " << e << "\n" << err;
            from += static_cast<size_t>(m.position(0) + m.length(0));
        }
        size_t mainBoxes = 0;
        for (size_t at = err.find("main: "); at != std::string::npos; at = err.find("main: ", at + 1))
            ++mainBoxes;
        EXPECT_EQ(mainBoxes, 1u) << err;
        EXPECT_EQ(err.find("ERROR: ") != std::string::npos, !c.breakEffect.empty()) << err;
    }
}

// A texture that cannot be found leaves its subset untextured; the demo runs. Without
// terrain.png the terrain, which fills most of the view, comes out in one flat colour.
TEST(DemoProgram, AMissingTextureLeavesItsSubsetUntexturedAndTheDemoRuns)
{
    MediaCopy media;
    ASSERT_EQ(std::remove(media.Path("terrain.png").c_str()), 0);
    const std::string capture = media.Path("frame.png");
    const ProgramResult run = RunProgram(With(kFixedRun, {"--frames=3", "--capture=" + capture}), media.folder());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err.find("main: "), std::string::npos) << "no box: " << run.err;
    testsupport::Image frame;
    ASSERT_TRUE(testsupport::LoadPng(capture, &frame));
    std::map<std::uint32_t, int> colours;
    for (std::uint32_t p : frame.pixels)
        ++colours[p & 0xFFFFFF];
    int most = 0;
    for (const auto& [colour, n] : colours)
        most = std::max(most, n);
    EXPECT_GT(most, static_cast<int>(frame.pixels.size()) * 4 / 10);
}

}  // namespace
