// The error reports (every text, every reaction, the silence after the first fatal box) and
// the frame-rate line.
#include <cstring>

#include "app/process_state.h"
#include "shell_fixture.h"
#include "util/frame_timer.h"
#include "win32/kernel/clock.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The null module name gives the handle of the running test executable, which the tests hand to
// Create as the application instance.
const HINSTANCE kInstance = GetModuleHandleA(nullptr);

TEST_F(ShellTest, EveryCodeHasItsText)
{
    // Two codes share this text, 0x8200000B and 0x80070002, so both rows point at one string.
    const std::string media = "Could not load required media.";
    struct Case {
        HRESULT code;
        std::string text;
    } cases[] = {
        {static_cast<HRESULT>(0x82000001),
         "Could not initialize Direct3D. You may\nwant to check that the latest version of\nDirectX is correctly "
         "installed on your\nsystem.  Also make sure that this program\nwas compiled with header files that match\nthe "
         "installed DirectX DLLs."},
        {static_cast<HRESULT>(0x82000003), "Could not find any compatible Direct3D\ndevices."},
        {static_cast<HRESULT>(0x82000004),
         "This sample cannot run in a desktop\nwindow with the current display settings.\nPlease change your desktop "
         "settings to a\n16- or 32-bit display mode and re-run this\nsample."},
        {static_cast<HRESULT>(0x82000005), "No hardware-accelerated Direct3D devices\nwere found."},
        {static_cast<HRESULT>(0x82000006),
         "This sample requires functionality that is\nnot available on your Direct3D hardware\naccelerator."},
        {static_cast<HRESULT>(0x82000007),
         "Your Direct3D hardware accelerator cannot\nrender into a window.\nPress F2 while the app is running to see "
         "a\nlist of available devices and modes."},
        {static_cast<HRESULT>(0x82000008),
         "Your Direct3D hardware accelerator cannot\nrender into a window with the current\ndesktop display "
         "settings.\nPress F2 while the app is running to see a\nlist of available devices and modes."},
        {static_cast<HRESULT>(0x82000009),
         "This sample requires functionality that is\nnot available on your Direct3D hardware\naccelerator with the "
         "current desktop display\nsettings.\nPress F2 while the app is running to see a\nlist of available devices "
         "and modes."},
        {static_cast<HRESULT>(0x8200000A),
         "A D3D object has a non-zero reference\ncount (meaning things were not properly\ncleaned up)."},
        {static_cast<HRESULT>(0x8200000B), media},
        {static_cast<HRESULT>(0x8200000C), "Could not reset the Direct3D device."},
        {static_cast<HRESULT>(0x8200000D),
         "Warning: Nothing will be rendered.\nThe reference rendering device was selected, but your\ncomputer only "
         "has a reduced-functionality reference device\ninstalled.  Install the DirectX SDK to get the full\n"
         "reference device.\n"},
        {static_cast<HRESULT>(0x80070002), media},
        {static_cast<HRESULT>(0x8007000E), "Not enough memory."},
        {static_cast<HRESULT>(0x8876017C), "Not enough video memory."},
    };
    // This is the fallback for codes without a row in the table; the second loop checks that
    // nothing else falls through to it silently.
    const std::string generic = "Generic application error. Enable\ndebug output for detailed information.";
    // Create is not called, so this also shows that a report needs neither a window nor a device.
    // The title set next becomes the caption of each box.
    RecordingApp app;
    app.title = "main";
    for (const Case& c : cases) {
        // The code comes back unchanged, which lets a caller report and return in one expression.
        // Warn is the reaction used because it adds no sentence to the text, and because an Exit
        // would silence the remaining cases.
        EXPECT_EQ(app.ReportError(c.code, ErrorReaction::Warn), c.code);
        // TakeBoxes also empties the record, so each pass proves that exactly one box came from
        // its own call.
        EXPECT_THAT(TakeBoxes(), ElementsAre("main|warning|" + c.text)) << std::hex << c.code;
    }
    // These probe the edges of the table: 0x82000002 is the gap between its first two rows,
    // 0x8200000E is one past its last 0x82 row, and S_OK shows that even a success code is
    // reported with the generic text.
    for (HRESULT other : {E_FAIL, static_cast<HRESULT>(0x82000002), static_cast<HRESULT>(0x8200000E), S_OK}) {
        EXPECT_EQ(app.ReportError(other, ErrorReaction::Warn), other);
        EXPECT_THAT(TakeBoxes(), ElementsAre("main|warning|" + generic)) << std::hex << other;
    }
}

TEST_F(ShellTest, ReactionsAddTheirSentenceAndIconAndOnlyExitCloses)
{
    const std::string text = "Could not reset the Direct3D device.";
    RecordingApp app;
    // A real window is needed here, because the test tells the reactions apart by whether
    // mainWindow survives them.
    ASSERT_EQ(app.Create(kInstance), S_OK);
    // Drops the start-up events, so that the later Take sees nothing but what the closing
    // produced.
    app.Take();

    app.ReportError(AppError::DeviceResetFailed, ErrorReaction::Warn);
    app.ReportError(AppError::DeviceResetFailed, static_cast<ErrorReaction>(7));  // behaves as Warn
    app.ReportError(AppError::DeviceResetFailed, ErrorReaction::WarnSwitchToReference);
    // Three calls give three boxes, so warnings neither suppress one another nor set errorShown.
    // The first two are identical because the out-of-range value 7 adds no sentence.
    EXPECT_THAT(TakeBoxes(),
                ElementsAre("shell test|warning|" + text, "shell test|warning|" + text,
                            "shell test|warning|" + text +
                                "\n\nSwitching to the reference rasterizer,\na software device that implements the "
                                "entire\nDirect3D feature set, but runs very slowly."));
    EXPECT_NE(app.mainWindow, nullptr) << "warnings close nothing";
    EXPECT_FALSE(ShellState().errorShown);

    EXPECT_EQ(app.ReportError(AppError::DeviceResetFailed, ErrorReaction::Exit), AppError::DeviceResetFailed);
    // The fatal box differs in two ways: its icon is the error one, and the exit sentence follows
    // the text after a blank line.
    EXPECT_THAT(TakeBoxes(), ElementsAre("shell test|error|" + text + "\n\nThis sample will now exit."));
    EXPECT_TRUE(ShellState().errorShown);
    // The list is exact: no frame is updated or rendered between the report and the shutdown, and
    // lost comes before destroy.
    EXPECT_THAT(app.Take(), ElementsAre("lost", "destroy", "shutdown")) << "the close ran before the report returned";
    EXPECT_EQ(app.mainWindow, nullptr);

    // After the first fatal box no box of any kind.
    EXPECT_EQ(app.ReportError(E_OUTOFMEMORY, ErrorReaction::Exit), E_OUTOFMEMORY);
    // The codes must still come back while errorShown is set. Only the box is dropped, so callers
    // keep seeing the failure.
    EXPECT_EQ(app.ReportError(AppError::ReducedReferenceDevice, ErrorReaction::Warn), AppError::ReducedReferenceDevice);
    EXPECT_EQ(app.ReportError(E_FAIL, ErrorReaction::WarnSwitchToReference), E_FAIL);
    EXPECT_THAT(TakeBoxes(), IsEmpty());
}

// The frame-rate line of a back buffer and the current settings, sampled at 60 frames per
// second on the fixed-step clock.
std::string FrameLineAt60(RecordingApp& app)
{
    platform::clock::SetFixedStep(1.0 / 60.0);
    app.UpdateFrameStats();  // the first call samples over the whole absolute time
    // The first sample covers an arbitrary stretch of time, so its rate is useless for the
    // comparison. It is kept only to notice when the next sample replaces it.
    std::string first = app.frameRateLine;
    std::string line = first;
    // A new sample comes once more than a second has passed, which is about 61 steps of 1/60 s; 61
    // frames over 61/60 s print as 60.00. The limit of 70 leaves a margin and ends the loop if the
    // text never changes, in which case the first line is returned.
    for (int frame = 0; frame < 70 && line == first; ++frame) {
        platform::clock::AdvanceFrame();
        app.UpdateFrameStats();
        line = app.frameRateLine;
    }
    // Gives up the forced step before returning, so it does not outlast the helper.
    platform::clock::FollowFixedStepOption();
    return line;
}

TEST_F(ShellTest, TheFrameRateLineNamesSizeFormatsDepthAndMultisampling)
{
    // The rows cover the rules of the line. Equal formats are printed once, while different ones
    // become "backbuf ..., adapter ...". The depth format appears only with needsDepth, so row two
    // hides its D16. A multisample type of none, 17 or FORCE_DWORD adds nothing.
    struct Case {
        D3DFORMAT backBuffer, adapter;
        UINT width, height;
        bool needsDepth;
        D3DFORMAT depth;
        D3DMULTISAMPLE_TYPE multisample;
        // The longest rows sit on both sides of the limit. The 1920x1080 line has 88 characters
        // and appears whole; the 65535x65535 line reaches 89 right after "(16" and loses the rest
        // of "(16x Multisample)".
        const char* line;
    } cases[] = {
        {D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, 512, 512, true, D3DFMT_D16, D3DMULTISAMPLE_NONE,
         "60.00 fps (512x512), X8R8G8B8 (D16)"},
        {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, 800, 600, false, D3DFMT_D16, D3DMULTISAMPLE_NONE,
         "60.00 fps (800x600), backbuf A8R8G8B8, adapter X8R8G8B8"},
        {D3DFMT_R5G6B5, D3DFMT_R5G6B5, 640, 480, false, D3DFMT_UNKNOWN, D3DMULTISAMPLE_NONMASKABLE,
         "60.00 fps (640x480), R5G6B5 (Nonmaskable Multisample)"},
        {D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, 640, 480, true, D3DFMT_D24S8, D3DMULTISAMPLE_4_SAMPLES,
         "60.00 fps (640x480), X8R8G8B8 (D24S8) (4x Multisample)"},
        {D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, 640, 480, false, D3DFMT_UNKNOWN, static_cast<D3DMULTISAMPLE_TYPE>(17),
         "60.00 fps (640x480), X8R8G8B8"},
        {D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, 640, 480, false, D3DFMT_UNKNOWN, D3DMULTISAMPLE_FORCE_DWORD,
         "60.00 fps (640x480), X8R8G8B8"},
        // Cut to 89 characters.
        {D3DFMT_A2R10G10B10, D3DFMT_X1R5G5B5, 1920, 1080, true, D3DFMT_D24X4S4, D3DMULTISAMPLE_16_SAMPLES,
         "60.00 fps (1920x1080), backbuf A2R10G10B10, adapter X1R5G5B5 (D24X4S4) (16x Multisample)"},
        {static_cast<D3DFORMAT>(200000), D3DFMT_A2R10G10B10, 65535, 65535, true, static_cast<D3DFORMAT>(7),
         D3DMULTISAMPLE_16_SAMPLES,
         "60.00 fps (65535x65535), backbuf Unknown format, adapter A2R10G10B10 (Unknown format) (16"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // SetUp runs once for the whole test, not once per row. Without this reset the shell's
        // process-wide state would carry over from the row before.
        ShellState() = ShellProcessState{};
        RecordingApp app;
        // The app is never created, so the fields the line is built from are filled in by hand.
        app.backBufferDesc.Format = c.backBuffer;
        app.backBufferDesc.Width = c.width;
        app.backBufferDesc.Height = c.height;
        app.enumerator.needsDepthBuffer = c.needsDepth;
        // Selects windowedChoice as the current settings, which is why the adapter format, depth
        // format and multisample type below go there.
        app.settings.windowed = true;
        app.settings.windowedChoice.displayMode = {c.width, c.height, 60, c.adapter};
        app.settings.windowedChoice.depthStencilFormat = c.depth;
        app.settings.windowedChoice.multisampleType = c.multisample;
        EXPECT_EQ(FrameLineAt60(app), c.line);
        // Checked apart from the text, so that a row that is too long fails with a clear reason.
        // With its terminator the longest line takes 90 bytes.
        EXPECT_LE(std::strlen(app.frameRateLine), 89u);
        // The number is compared with a tolerance, since it is a float quotient of accumulated
        // steps, while the text has already been rounded to two decimals.
        EXPECT_NEAR(app.framesPerSecond, 60.0f, 0.01f);
    }
}

TEST_F(ShellTest, TheFirstFrameSamplesAndTheLineKeepsItsTextUntilTheNextSecond)
{
    platform::clock::SetFixedStep(0.1);
    RecordingApp app;
    // The last two values are the width and height, 64 by 32, which the line must show.
    app.backBufferDesc = {D3DFMT_X8R8G8B8, D3DRTYPE_SURFACE, 0, D3DPOOL_DEFAULT, D3DMULTISAMPLE_NONE, 0, 64, 32};
    app.settings.windowedChoice.displayMode.Format = D3DFMT_X8R8G8B8;
    app.settings.windowed = true;
    app.enumerator.needsDepthBuffer = false;
    // Read before the update and with no AdvanceFrame between them, so the app sees the same
    // absolute time and 1 / absolute is the rate to expect.
    float absolute = FrameTimer(TimerCommand::ReadAbsolute);
    app.UpdateFrameStats();
    EXPECT_NEAR(app.framesPerSecond, 1.0f / absolute, 1e-4f) << "one frame over the whole absolute time";
    std::string first = app.frameRateLine;
    EXPECT_THAT(first, ::testing::EndsWith(" fps (64x32), X8R8G8B8"));
    // Nine steps of 0.1 s make 0.9 s since the first sample, so the text must not change even
    // though frames are being counted.
    for (int i = 0; i < 9; ++i) {  // within the second
        platform::clock::AdvanceFrame();
        app.UpdateFrameStats();
        EXPECT_EQ(app.frameRateLine, first);
    }
    // These steps bring the time to 1.0 and then 1.1 s. Two are used because rounding decides
    // whether the sum at 1.0 already exceeds a second; the rate is the same either way, 10 frames
    // / 1.0 s or 11 / 1.1 s.
    for (int i = 0; i < 2; ++i) {  // a sample once more than a second has passed
        platform::clock::AdvanceFrame();
        app.UpdateFrameStats();
    }
    EXPECT_STREQ(app.frameRateLine, "10.00 fps (64x32), X8R8G8B8");
}

}  // namespace
