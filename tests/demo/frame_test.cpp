// What the demo shows, on the headless host with the fixed-step clock: the keys turning
// the scene, the regions of a frame, and the program's frame against its golden image.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

#include "demo_fixture.h"
#include "program_run.h"

namespace {

// Each phase holds its keys for ten frames of 0.05 s, half a second of scene time: the
// keys are down from the update after frame `from` to the update of frame `from` + 10.
TEST_F(DemoRunTest, HeldKeysTurnTheSceneAndMoveTheEyeByElapsedTime)
{
    struct Phase {
        std::vector<const char*> keys;
        float angleX, angleY, distance;  // changes over the half second
    };
    const std::vector<Phase> phases = {
        {{"LEFT"}, 0, 0.5f, 0}, {{"LEFT", "RIGHT"}, 0, 0, 0}, {{"DOWN"}, -0.5f, 0, 0}, {{"UP", "DOWN"}, 0, 0, 0},
        {{"Z"}, 0, 0, 0.5f},    {{"X"}, 0, 0, -0.5f},         {{"Z", "X"}, 0, 0, 0},
    };
    constexpr double step = 0.05;
    constexpr int kFirst = 5, kLength = 10, kGap = 1;
    std::string script;
    for (size_t p = 0; p < phases.size(); ++p) {
        const int from = kFirst + static_cast<int>(p) * (kLength + kGap);
        for (const char* k : phases[p].keys)
            script += std::to_string(from) + " keydown " + k + "\n";
        for (const char* k : phases[p].keys)
            script += std::to_string(from + kLength) + " keyup " + k + "\n";
    }
    TestDemo app;
    const int frames = kFirst + static_cast<int>(phases.size()) * (kLength + kGap) + 2;
    ASSERT_EQ(Run(app, frames, script, step), 0);
    ASSERT_GE(app.frames.size(), static_cast<size_t>(frames));
    EXPECT_EQ(app.frames[kFirst - 1].angleX, -0.54f) << "as constructed";
    EXPECT_EQ(app.frames[kFirst - 1].angleY, 1.41f);
    EXPECT_EQ(app.frames[kFirst - 1].distance, 4.0f);

    for (size_t p = 0; p < phases.size(); ++p) {
        SCOPED_TRACE(testing::Message() << "phase " << p << ", first key " << phases[p].keys[0]);
        const int from = kFirst + static_cast<int>(p) * (kLength + kGap);
        const FrameRecord& before = app.frames[from - 1];  // frame `from`, before the keys
        const FrameRecord& after = app.frames[from + kLength + kGap - 1];
        // Unchanged to the bit where no key acted; within a frame's time where one did.
        auto expect = [](float start, float end, float change) {
            if (change == 0.0f)
                EXPECT_EQ(end, start);
            else
                EXPECT_NEAR(end - start, change, step + 1e-4);
        };
        expect(before.angleX, after.angleX, phases[p].angleX);
        expect(before.angleY, after.angleY, phases[p].angleY);
        expect(before.distance, after.distance, phases[p].distance);
    }
    EXPECT_TRUE(Boxes().empty());
}



int Channel(std::uint32_t c, int i) { return static_cast<int>((c >> (8 * i)) & 0xFF); }
int Alpha(std::uint32_t c) { return Channel(c, 3); }
int ColourDifference(std::uint32_t a, std::uint32_t b)
{
    int worst = 0;
    for (int i = 0; i < 3; ++i)
        worst = std::max(worst, std::abs(Channel(a, i) - Channel(b, i)));
    return worst;
}
bool Yellow(std::uint32_t c) { return Channel(c, 2) >= 0xF0 && Channel(c, 1) >= 0xF0 && Channel(c, 0) <= 0x20; }

// The colour a linearly filtered, clamped 512x512 texture gives at (u, v).
std::uint32_t Sample(const testsupport::Image& t, float u, float v)
{
    const float x = u * static_cast<float>(t.width) - 0.5f, y = v * static_cast<float>(t.height) - 0.5f;
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
    auto at = [&](int px, int py) {
        return t.At(std::clamp(px, 0, t.width - 1), std::clamp(py, 0, t.height - 1));
    };
    std::uint32_t out = 0;
    for (int i = 0; i < 4; ++i) {
        const float top = Channel(at(x0, y0), i) * (1 - fx) + Channel(at(x0 + 1, y0), i) * fx;
        const float bottom = Channel(at(x0, y0 + 1), i) * (1 - fx) + Channel(at(x0 + 1, y0 + 1), i) * fx;
        out |= static_cast<std::uint32_t>(std::lround(top * (1 - fy) + bottom * fy)) << (8 * i);
    }
    return out;
}

struct Mask {
    std::vector<bool> in;
    int count = 0;
    double cx = 0, cy = 0;  // centre of the pixels in the mask
};

template <class Test>
Mask MakeMask(int width, int height, Test test)
{
    Mask m;
    m.in.assign(static_cast<size_t>(width) * height, false);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (test(x, y)) {
                m.in[static_cast<size_t>(y) * width + x] = true;
                ++m.count;
                m.cx += x;
                m.cy += y;
            }
    if (m.count) {
        m.cx /= m.count;
        m.cy /= m.count;
    }
    return m;
}


// How far the hardware device's frame may be from the reference one: texture filtering and
// blending at the GPU's precision, and the edges of the trail's blended copies.
constexpr int kHardwarePerChannel = 4;
constexpr double kHardwareBadFraction = 0.01;

// 64 frames of 1/60 s from the start, at the start rotation; the capture is the last frame.
TEST(DemoProgramFrame, AFixedRunDrawsTheGoldenFrameAndPrintsTheOverlay)
{
    const std::string capture = ::testing::TempDir() + "demo_golden_run.png";
    const ProgramResult run = RunProgram({"--backend=headless", "--fixed-step=0.016666666666666666", "--immediate-vblank",
                                          "--frames=64", "--capture=" + capture},
                                         SourcePath("media"));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "") << "no box, no trace";
    // The overlay's lines as the last frame drew them, top to bottom.
    EXPECT_EQ(run.out, "60.00 fps (512x512), backbuf A8R8G8B8, adapter X8R8G8B8 (D16)\n"
                       "REF (simulated pure hw vp)\n"
                       "Press 'F2' to configure display\n");

    testsupport::Image frame;
    ASSERT_TRUE(testsupport::LoadPng(capture, &frame));
    std::remove(capture.c_str());
    // The text's glyphs come from the system's font files: a few of their pixels may differ.
    const testsupport::Tolerance tolerance{8, 0.002, false};
    EXPECT_EQ(testsupport::MatchGolden("tests/demo/golden/frame64.png", frame, tolerance), "");
}

// The same run on the hardware device: the overlay names it and the exact X8R8G8B8 back
// buffer the initial choice prefers there, and the scene above the text is the reference
// device's within the precision of the GPU's filtering and blending.
TEST(DemoProgramFrame, OnTheHardwareDeviceTheFrameIsTheReferenceFrame)
{
    const std::string capture = ::testing::TempDir() + "demo_hal_run.png";
    const ProgramResult run = RunProgram({"--backend=headless", "--devices=hal,ref", "--fixed-step=0.016666666666666666",
                                          "--immediate-vblank", "--frames=64", "--capture=" + capture},
                                         SourcePath("media"));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    if (run.out.find("\nREF ") != std::string::npos) GTEST_SKIP() << "no hardware device here";
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out.rfind("60.00 fps (512x512), X8R8G8B8 (D16)\nHAL (pure hw vp): Headless display (", 0), 0u)
        << run.out;

    testsupport::Image frame, golden;
    ASSERT_TRUE(testsupport::LoadPng(capture, &frame));
    std::remove(capture.c_str());
    ASSERT_TRUE(testsupport::LoadPng(testsupport::SourcePath("tests/demo/golden/frame64.png"), &golden));
    // The text lines differ; the rows above them hold the whole scene.
    constexpr int kSceneRows = 440;
    ASSERT_EQ(frame.width, golden.width);
    frame.pixels.resize(std::size_t(frame.width) * kSceneRows);
    golden.pixels.resize(std::size_t(golden.width) * kSceneRows);
    frame.height = golden.height = kSceneRows;
    const testsupport::Tolerance tolerance{kHardwarePerChannel, kHardwareBadFraction, false};
    const testsupport::Comparison c = testsupport::Compare(frame, golden, tolerance);
    EXPECT_TRUE(c.Matches(tolerance)) << "worst channel " << c.worstChannelDifference << ", " << c.badPixels
                                      << " pixels past " << tolerance.perChannel;
}

// 4x multisampling chosen in the settings dialog by keys (Alt+M, three down from NONE:
// NONMASKABLE, 2, 4; a driver without 2 samples lists NONMASKABLE, 4 and stays on the
// last). The screen quads start at whole pixels, so their first row and column cover only
// the samples below and right of the pixel centres: half of them (any standard pattern
// has half its samples on each side of the centre, a driver's within one sample of it).
// The frame line is composed about once a second, so the run goes on past a second after.
void ExpectFourSamplesChosenInTheDialog(const std::string& devices)
{
    const std::string script = ::testing::TempDir() + "demo_4x_script.txt";
    const std::string capture = ::testing::TempDir() + "demo_4x_run.png";
    FILE* f = std::fopen(script.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("3 key F2\n4 keydown ALT\n4 key M\n4 keyup ALT\n4 key DOWN\n4 key DOWN\n4 key DOWN\n4 key RETURN\n", f);
    std::fclose(f);
    const ProgramResult run =
        RunProgram({"--backend=headless", "--devices=" + devices, "--fixed-step=0.016666666666666666",
                    "--immediate-vblank", "--frames=90", "--input=" + script, "--capture=" + capture},
                   SourcePath("media"));
    std::remove(script.c_str());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    if (devices != "ref" && run.out.find("\nREF ") != std::string::npos) GTEST_SKIP() << "no hardware device here";
    const std::string first = run.out.substr(0, run.out.find('\n'));
    const std::string suffix = " (4x Multisample)";
    ASSERT_GE(first.size(), suffix.size());
    EXPECT_EQ(first.substr(first.size() - suffix.size()), suffix) << first;

    testsupport::Image frame;
    ASSERT_TRUE(testsupport::LoadPng(capture, &frame));
    std::remove(capture.c_str());
    double edge = 0, inner = 0;
    for (int x = 200; x < 500; ++x)
        for (int c = 0; c < 3; ++c) {
            edge += Channel(frame.At(x, 0), c);
            inner += Channel(frame.At(x, 1), c);
        }
    EXPECT_GT(edge, 0.35 * inner);
    EXPECT_LT(edge, 0.65 * inner);
}

TEST(DemoProgramFrame, FourSamplesChosenInTheDialogShowInTheFrameLineAndOnTheQuadEdges)
{
    ExpectFourSamplesChosenInTheDialog("ref");
}

TEST(DemoProgramFrame, OnTheHardwareDeviceFourSamplesChosenInTheDialogShowAlike)
{
    ExpectFourSamplesChosenInTheDialog("hal,ref");
}

// Frames 63 and 64, and frame 83, half a circle later, at the start rotation. Where the
// model and its trail are is read from the targets (the back buffer is 512x512 like
// them); the checks do not depend on a golden image.
TEST_F(DemoRunTest, AFrameShowsBackgroundModelTrailPreviewsAndText)
{
    constexpr int kA = 64, kB = 83, kSize = 512;
    TestDemo app;
    FrameImages before, a, b;
    app.CaptureFrame(kA - 1, &before);
    app.CaptureFrame(kA, &a);
    app.CaptureFrame(kB, &b);
    ASSERT_EQ(Run(app, kB), 0);
    for (const FrameImages* f : {&before, &a, &b}) {
        ASSERT_EQ(f->backBuffer.width, kSize);
        ASSERT_EQ(f->backBuffer.height, kSize);
        ASSERT_EQ(f->composite.width, kSize);
        ASSERT_EQ(f->intermediate.width, kSize);
    }

    // The previews and the text lie over the scene; the scene checks leave them out.
    auto overlay = [](int x, int y) { return (x < 128 && y < 256) || y >= kSize - 62; };
    auto model = [](const FrameImages& f) {
        return MakeMask(kSize, kSize, [&](int x, int y) { return Alpha(f.intermediate.At(x, y)) == 255; });
    };
    auto trail = [](const FrameImages& f) {
        return MakeMask(kSize, kSize, [&](int x, int y) {
            return Alpha(f.intermediate.At(x, y)) == 0 && Alpha(f.composite.At(x, y)) > 48;
        });
    };
    const Mask modelBefore = model(before), modelA = model(a), trailA = trail(a), modelB = model(b), trailB = trail(b);
    ASSERT_GT(modelA.count, 1500) << "the model is on screen";
    ASSERT_GT(modelB.count, 1500);
    EXPECT_GT(trailA.count, modelA.count / 4) << "the trail is plainly visible";

    // Pixels that neither the model nor the trail reaches in frame B show the background
    // alone there; the scene does not turn between the frames.
    auto clearInB = [&](int x, int y) {
        const size_t i = static_cast<size_t>(y) * kSize + x;
        return !overlay(x, y) && !modelB.in[i] && !trailB.in[i];
    };
    std::vector<int> histogram(256, 0);
    int background = 0;
    double sum = 0, sumSquares = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            if (clearInB(x, y)) {
                const std::uint32_t c = b.backBuffer.At(x, y);
                const double luma = 0.3 * Channel(c, 2) + 0.59 * Channel(c, 1) + 0.11 * Channel(c, 0);
                sum += luma;
                sumSquares += luma * luma;
                ++histogram[static_cast<int>(luma)];
                ++background;
            }
    ASSERT_GT(background, kSize * kSize / 2);
    const double mean = sum / background;
    EXPECT_GT(std::sqrt(sumSquares / background - mean * mean), 8.0) << "the background is not one flat colour";
    EXPECT_GT(std::count_if(histogram.begin(), histogram.end(), [](int n) { return n > 0; }), 40);

    auto differs = [&](const Mask& m) {
        int compared = 0, different = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                if (m.in[static_cast<size_t>(y) * kSize + x] && clearInB(x, y)) {
                    ++compared;
                    different += ColourDifference(a.backBuffer.At(x, y), b.backBuffer.At(x, y)) > 12;
                }
        return std::pair{compared, different};
    };
    const auto [modelCompared, modelDifferent] = differs(modelA);
    ASSERT_GT(modelCompared, 1000);
    EXPECT_GT(modelDifferent, modelCompared * 9 / 10) << "the model's pixels differ from the background";
    const auto [trailCompared, trailDifferent] = differs(trailA);
    ASSERT_GT(trailCompared, 300);
    EXPECT_GT(trailDifferent, trailCompared * 8 / 10) << "the trail covers pixels the model does not";
    const double motionX = modelA.cx - modelBefore.cx, motionY = modelA.cy - modelBefore.cy;
    EXPECT_GT(std::hypot(motionX, motionY), 2.0);
    EXPECT_LT((trailA.cx - modelA.cx) * motionX + (trailA.cy - modelA.cy) * motionY, 0.0)
        << "the trail lies behind the model";

    // The previews: pass 0's target at (0, 0)-(128, 128), pass 1's below it, each scaled
    // down with the linear filter.
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k == 0 ? "intermediate preview" : "composite preview");
        const testsupport::Image& target = k == 0 ? a.intermediate : a.composite;
        int off = 0, lit = 0;
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x) {
                const std::uint32_t expected = Sample(target, x / 128.0f, y / 128.0f);
                off += ColourDifference(a.backBuffer.At(x, 128 * k + y), expected) > 3;
                lit += (expected & 0xFFFFFF) != 0;
            }
        EXPECT_LT(off, 128 * 128 / 100);
        EXPECT_GT(lit, modelA.count / 16 / 2) << "the model shows in the preview";
    }

    // The text: yellow, starting at x 2, in the lines whose tops are 20, 40 and 60 pixels
    // above the bottom; nothing yellow above them.
    const int tops[3] = {kSize - 60, kSize - 40, kSize - 20};
    int firstRow[3] = {-1, -1, -1}, counts[3] = {}, left = kSize, above = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            if (!Yellow(a.backBuffer.At(x, y)))
                continue;
            if (y < tops[0]) {
                ++above;
                continue;
            }
            const int line = std::min(2, (y - tops[0]) / 20);
            if (firstRow[line] < 0)
                firstRow[line] = y;
            ++counts[line];
            left = std::min(left, x);
        }
    EXPECT_EQ(above, 0);
    for (int line = 0; line < 3; ++line) {
        SCOPED_TRACE(testing::Message() << "line at " << tops[line]);
        EXPECT_GT(counts[line], 60);
        EXPECT_GE(firstRow[line], tops[line]);
        EXPECT_LE(firstRow[line], tops[line] + 6) << "the glyphs start at the line's top";
    }
    EXPECT_GE(left, 2);
    EXPECT_LE(left, 4);
}

}  // namespace
