// The order of the hooks through the events of a program's life, and their pairing when a
// hook or the runtime fails.
#include "shell_fixture.h"
#include "win32/kernel/clock.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Events = std::vector<std::string>;

// Drives a RecordingApp through start-up, frames, painting, resizing, device loss, mode switches
// and closing, and compares its log of hook names with the expected order. Take hands over the
// events since the previous call, so a bare Take() discards those a test does not look at. The
// tests hold create paired with destroy and reset with lost, also when the create or reset hook
// itself failed. Failures are injected into a hook through Fail or into the Direct3D runtime
// through d3d9::test.
const HINSTANCE kInstance = GetModuleHandleA(nullptr);

// One object goes through its whole life, so each step starts from the state the previous one
// left. The Take calls in between must stay, or old events would show up in the next comparison.
TEST_F(ShellTest, HookOrderThroughALife)
{
    RecordingApp app;
    EXPECT_FALSE(app.active) << "a new object is paused";
    ASSERT_EQ(app.Create(kInstance), S_OK);
    EXPECT_TRUE(app.active) << "Create's last act";
    EXPECT_FALSE(app.validatedFlags.empty()) << "the enumeration asked the application";
    EXPECT_THAT(app.Take(), ElementsAre("init", "adjust", "create", "reset"));
    EXPECT_TRUE(app.deviceObjectsCreated && app.deviceObjectsReset);

    // A frame.
    ASSERT_EQ(app.RenderFrame(), S_OK);
    EXPECT_THAT(app.Take(), ElementsAre("update", "render", "stats"));

    // Paint: the scene is drawn only while the loop does not draw it.
    SendMessageA(app.mainWindow, WM_PAINT, 0, 0);
    EXPECT_THAT(app.Take(), IsEmpty());
    // While paused no loop draws frames, so WM_PAINT has to bring the picture back: render alone,
    // without update or stats.
    app.Pause(true);
    SendMessageA(app.mainWindow, WM_PAINT, 0, 0);
    EXPECT_THAT(app.Take(), ElementsAre("render"));
    app.Pause(false);

    // A drag of the frame: one reset at its end.
    SendMessageA(app.mainWindow, WM_ENTERSIZEMOVE, 0, 0);
    SetWindowPos(app.mainWindow, nullptr, 0, 0, 500, 400, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_THAT(app.Take(), IsEmpty()) << "nothing while dragging";
    SendMessageA(app.mainWindow, WM_EXITSIZEMOVE, 0, 0);
    EXPECT_THAT(app.Take(), ElementsAre("lost", "reset"));
    // 500 x 400 is the size of the whole window, menu bar included, so the back buffer is compared
    // with the client area instead.
    SIZE client = ClientSize(app.mainWindow);
    EXPECT_EQ(app.backBufferDesc.Width, static_cast<UINT>(client.cx));
    EXPECT_EQ(app.backBufferDesc.Height, static_cast<UINT>(client.cy));

    // A lost device: no hook while it stays lost, then the reset.
    d3d9::test::LoseDevice(app.device);
    // This frame still runs until its Present meets the lost device. RenderFrame returns S_OK all
    // the same, because a lost device is a state to wait out and not a reason to end the loop.
    ASSERT_EQ(app.RenderFrame(), S_OK);
    EXPECT_TRUE(app.deviceLost) << "noticed at Present";
    app.Take();
    ASSERT_EQ(app.RenderFrame(), S_OK);
    EXPECT_THAT(app.Take(), IsEmpty());
    d3d9::test::RegainFocus(app.device);
    // The call that finds the device ready does the reset and nothing else; drawing resumes with
    // the next call.
    ASSERT_EQ(app.RenderFrame(), S_OK);
    EXPECT_THAT(app.Take(), ElementsAre("lost", "reset")) << "reset, nothing rendered";
    ASSERT_EQ(app.RenderFrame(), S_OK);
    EXPECT_FALSE(app.deviceLost);
    EXPECT_THAT(app.Take(), ElementsAre("update", "render", "stats"));

    // A switch to a full-screen half on another device type: a full re-creation.
    ASSERT_TRUE(app.PickFullScreenChoice(false, true));
    // The toggle flips this flag, so it has to say windowed for the switch to go to full screen.
    app.settings.windowed = true;
    ASSERT_EQ(app.ToggleWindowMode(), S_OK);
    // The first adjust runs while the old device's objects still exist; the second belongs to the
    // bring-up of the new device. A reset cannot change the device type, hence destroy and create.
    EXPECT_THAT(app.Take(), ElementsAre("adjust", "lost", "destroy", "adjust", "create", "reset"));
    EXPECT_EQ(app.settings.CurrentDeviceType(), D3DDEVTYPE_REF);
    EXPECT_FALSE(app.windowed);
    EXPECT_TRUE(app.active) << "the switch's pause is undone";

    // Close.
    IDirect3DDevice9* device = app.device;
    ASSERT_NE(device, nullptr);
    SendMessageA(app.mainWindow, WM_CLOSE, 0, 0);
    // Teardown mirrors the bring-up: lost undoes reset, destroy undoes create, and shutdown comes
    // last, when the device and the Direct3D object are already gone.
    EXPECT_THAT(app.Take(), ElementsAre("lost", "destroy", "shutdown"));
    EXPECT_EQ(app.shutdowns, 1);
    EXPECT_FALSE(app.deviceAtShutdown);
    EXPECT_FALSE(app.direct3dAtShutdown);
    EXPECT_EQ(app.mainWindow, nullptr);
    MSG msg{};
    // Closing posts WM_QUIT with exit code 0; PM_REMOVE also takes it off the queue, where it
    // could end a later message loop.
    EXPECT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 0u);
}

// Each row fails one hook (or the runtime) during the start-up bring-up.
TEST_F(ShellTest, FailuresDuringBringUpKeepTheHooksPairedAndFallBackOnlyWhenItShould)
{
    const std::string exitSentence = "\n\nThis sample will now exit.";
    const std::string referenceSentence =
        "\n\nSwitching to the reference rasterizer,\na software device that implements the entire\nDirect3D feature "
        "set, but runs very slowly.";
    const std::string generic = "Generic application error. Enable\ndebug output for detailed information.";
    const std::string media = "Could not load required media.";
    // A row gives the machine, the failing hook with its code and count, and then what must come
    // out of Create. With times = 2 the reset hook fails on HAL and again on the reference device,
    // so a warning box is followed by an error box. deviceLine describes the device tried last and
    // is empty when init fails, as none was chosen yet.
    struct Case {
        const char* name;
        bool halMachine;
        const char* hook;  // "CreateDevice" injects the runtime's failure
        HRESULT code;
        int times;
        HRESULT created;
        Events events;
        Events boxes;
        const char* deviceLine;
    } cases[] = {
        {"a failing create hook on HAL falls back to the reference device", true, "create", E_FAIL, 1, S_OK,
         {"init", "adjust", "create", "destroy", "adjust", "adjust", "create", "reset"},
         {"shell test|warning|" + generic + referenceSentence},
         "REF (simulated pure hw vp)"},
        {"a failing reset hook on HAL: lost once, then the fallback", true, "reset", E_OUTOFMEMORY, 1, S_OK,
         {"init", "adjust", "create", "reset", "lost", "destroy", "adjust", "adjust", "create", "reset"},
         {"shell test|warning|Not enough memory." + referenceSentence},
         "REF (simulated pure hw vp)"},
        {"CreateDevice failing on HAL", true, "CreateDevice", D3DERR_NOTAVAILABLE, 1, S_OK,
         {"init", "adjust", "adjust", "adjust", "create", "reset"},
         {"shell test|warning|" + generic + referenceSentence},
         "REF (simulated pure hw vp)"},
        {"missing media never falls back", true, "create", AppError::RequiredMediaMissing, 1,
         AppError::RequiredMediaMissing,
         {"init", "adjust", "create", "destroy", "shutdown"},
         {"shell test|error|" + media + exitSentence},
         "HAL (pure hw vp): Virtual HAL adapter"},
        {"nor does the file-not-found code", true, "create", static_cast<HRESULT>(0x80070002), 1,
         static_cast<HRESULT>(0x80070002),
         {"init", "adjust", "create", "destroy", "shutdown"},
         {"shell test|error|" + media + exitSentence},
         "HAL (pure hw vp): Virtual HAL adapter"},
        {"a reference device does not fall back again", false, "create", E_FAIL, 1, E_FAIL,
         {"init", "adjust", "create", "destroy", "shutdown"},
         {"shell test|error|" + generic + exitSentence},
         "REF (simulated pure hw vp)"},
        {"the fallback's own failure ends start-up", true, "reset", E_FAIL, 2, E_FAIL,
         {"init", "adjust", "create", "reset", "lost", "destroy", "adjust", "adjust", "create", "reset", "lost",
          "destroy", "shutdown"},
         {"shell test|warning|" + generic + referenceSentence, "shell test|error|" + generic + exitSentence},
         "REF (simulated pure hw vp)"},
        {"a failing scene start ends start-up before any device", true, "init", E_FAIL, 1, E_FAIL,
         {"init", "shutdown"},
         {"shell test|error|" + generic + exitSentence},
         ""},
    };
    // A failing create is followed by destroy but not by lost, as reset had not run; a failing
    // reset gets both. When CreateDevice itself fails there is nothing to undo, so adjust simply
    // appears again, once for the change to the reference device and once for its bring-up.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // GoogleTest runs SetUp before the body and TearDown after it as well, so the fixture has
        // to stand these extra rounds.
        SetUp();
        d3d9::test::SetAdapters({c.halMachine ? HalAdapter() : ReferenceAdapter()});
        {
            RecordingApp app;
            // The runtime is not a hook, so its failure is injected separately; times is not used
            // on this path.
            if (std::string(c.hook) == "CreateDevice")
                d3d9::test::FailCreateDevice(c.code);
            else
                app.Fail(c.hook, c.code, c.times);
            EXPECT_EQ(app.Create(kInstance), c.created);
            EXPECT_EQ(app.Take(), c.events);
            EXPECT_EQ(TakeBoxes(), c.boxes);
            EXPECT_STREQ(app.deviceLine, c.deviceLine);
            if (SUCCEEDED(c.created)) {
                EXPECT_TRUE(app.windowed);
                EXPECT_EQ(app.settings.CurrentDeviceType(), D3DDEVTYPE_REF);
            } else {
                EXPECT_EQ(app.shutdowns, 1) << "the close request ran the close handler";
                EXPECT_EQ(app.direct3d, nullptr);
                EXPECT_EQ(app.device, nullptr);
            }
        }
        TearDown();
    }
}

// The two failures differ in how far start-up got. Without Direct3D there is no window yet, so no
// hook runs. With an empty adapter list the window already exists, so its close handler runs
// shutdown, although init did not run.
TEST_F(ShellTest, StartUpFailuresBeforeTheWindowShowTheirBoxAndCloseNothing)
{
    {
        d3d9::test::FailDirect3DCreate();
        RecordingApp app;
        EXPECT_EQ(app.Create(kInstance), AppError::Direct3DUnavailable);
        EXPECT_THAT(app.Take(), IsEmpty()) << "no hook at all, OnShutdown included";
        EXPECT_EQ(app.mainWindow, nullptr);
        EXPECT_THAT(TakeBoxes(), ElementsAre("shell test|error|Could not initialize Direct3D. You may\nwant to check "
                                             "that the latest version of\nDirectX is correctly installed on your\n"
                                             "system.  Also make sure that this program\nwas compiled with header "
                                             "files that match\nthe installed DirectX DLLs.\n\nThis sample will now "
                                             "exit."));
        // Switched off by hand, since the second part needs Direct3D to come up and fail later, at
        // the search for a device.
        d3d9::test::FailDirect3DCreate(false);
    }
    TearDown();
    SetUp();
    {
        d3d9::test::SetAdapters({});
        RecordingApp app;
        EXPECT_EQ(app.Create(kInstance), AppError::NoUsableDevice);
        EXPECT_THAT(app.Take(), ElementsAre("shutdown")) << "the window existed: the close handler ran";
        EXPECT_EQ(app.direct3d, nullptr);
        EXPECT_THAT(TakeBoxes(), ElementsAre("shell test|error|Could not find any compatible Direct3D\ndevices.\n\n"
                                             "This sample will now exit."));
    }
}

TEST_F(ShellTest, AFailingResetHookDuringAResizeIsUndoneOnceAndEndsTheProgram)
{
    RecordingApp app;
    ASSERT_EQ(app.Create(kInstance), S_OK);
    app.Take();
    app.Fail("reset", E_FAIL);
    SetWindowPos(app.mainWindow, nullptr, 0, 0, 480, 360, SWP_NOMOVE | SWP_NOZORDER);
    // The hook's own E_FAIL is not passed on; the caller gets the code for a failed reset.
    EXPECT_EQ(app.ApplyClientSizeChange(), AppError::DeviceResetFailed);
    EXPECT_FALSE(app.deviceObjectsReset);
    // The report's close request ran inside: the teardown owes no second lost.
    EXPECT_THAT(app.Take(), ElementsAre("lost", "reset", "lost", "destroy", "shutdown"));
    EXPECT_THAT(TakeBoxes(),
                ElementsAre("shell test|error|Could not reset the Direct3D device.\n\nThis sample will now exit."));
}

TEST_F(ShellTest, ResetFailuresOfTheRuntimeNameVideoMemoryOrTheReset)
{
    // Running out of video memory keeps its own code and text, while D3DERR_INVALIDCALL is
    // replaced by the general DeviceResetFailed.
    for (HRESULT code : {D3DERR_OUTOFVIDEOMEMORY, D3DERR_INVALIDCALL}) {
        SCOPED_TRACE(code);
        SetUp();
        {
            RecordingApp app;
            ASSERT_EQ(app.Create(kInstance), S_OK);
            // Fails the runtime's Reset, not the hook, and is set after Create so that start-up is
            // not affected.
            d3d9::test::FailReset(code);
            SetWindowPos(app.mainWindow, nullptr, 0, 0, 480, 360, SWP_NOMOVE | SWP_NOZORDER);
            HRESULT expected = code == D3DERR_OUTOFVIDEOMEMORY ? code : AppError::DeviceResetFailed;
            EXPECT_EQ(app.ApplyClientSizeChange(), expected);
            const char* text = code == D3DERR_OUTOFVIDEOMEMORY ? "Not enough video memory."
                                                                : "Could not reset the Direct3D device.";
            EXPECT_THAT(TakeBoxes(),
                        ElementsAre(std::string("shell test|error|") + text + "\n\nThis sample will now exit."));
            EXPECT_EQ(app.shutdowns, 1);
        }
        TearDown();
    }
}

// The extra reference shows when the device is released on close. The report then asks for another
// close from inside the first one, which must not repeat the work: each hook appears once.
TEST_F(ShellTest, ALeakedReferenceIsReportedAndTheProgramCloses)
{
    RecordingApp app;
    app.leakOnCreate = true;
    ASSERT_EQ(app.Create(kInstance), S_OK);
    app.Take();
    SendMessageA(app.mainWindow, WM_CLOSE, 0, 0);
    EXPECT_THAT(app.Take(), ElementsAre("lost", "destroy", "shutdown"));
    EXPECT_EQ(app.shutdowns, 1) << "the nested close does the work once";
    EXPECT_EQ(app.mainWindow, nullptr);
    EXPECT_THAT(TakeBoxes(), ElementsAre("shell test|error|A D3D object has a non-zero reference\ncount (meaning "
                                         "things were not properly\ncleaned up).\n\nThis sample will now exit."));
}

TEST_F(ShellTest, ALeakDuringASwitchEndsTheSwitchWithoutTouchingWhatTheCloseReleased)
{
    RecordingApp app;
    app.leakOnCreate = true;
    ASSERT_EQ(app.Create(kInstance), S_OK);
    ASSERT_TRUE(app.PickFullScreenChoice(false, true));
    // Windowed, with a full-screen choice on another device type, makes the command release the
    // device, which is where the leaked reference is found.
    app.settings.windowed = true;
    app.Take();
    Command(app, CommandToggleFullScreen);
    // The switch gets as far as destroy. The leak report then closes the program, so shutdown
    // takes the place of the second adjust, create and reset.
    EXPECT_THAT(app.Take(), ElementsAre("adjust", "lost", "destroy", "shutdown"));
    EXPECT_EQ(app.direct3d, nullptr);
    EXPECT_EQ(app.mainWindow, nullptr);
    EXPECT_EQ(TakeBoxes().size(), 1u) << "the command's own report stays silent";
}

// The callback is static and is handed no object, so it finds the RecordingApp by itself and one
// has to be alive. The last row passes a value that is none of the four named types and maps to no
// flags.
TEST_F(ShellTest, ValidateDeviceCallbackMapsVertexProcessingToBehaviourFlags)
{
    RecordingApp app;
    struct Case {
        VertexProcessingType type;
        DWORD flags;
    } cases[] = {
        {SOFTWARE_VP, D3DCREATE_SOFTWARE_VERTEXPROCESSING},
        {MIXED_VP, D3DCREATE_MIXED_VERTEXPROCESSING},
        {HARDWARE_VP, D3DCREATE_HARDWARE_VERTEXPROCESSING},
        {PURE_HARDWARE_VP, D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE},
        {static_cast<VertexProcessingType>(4), 0},
    };
    D3DCAPS9 caps{};
    for (const Case& c : cases) {
        app.validatedFlags.clear();
        // Refusing exactly the flags expected for this type ties the result to the mapping: the
        // first call fails because these flags were asked for.
        app.refusedFlags = c.flags;
        app.refuseFlagsWith = E_FAIL;
        EXPECT_FALSE(CRenderApp::ValidateDeviceCallback(&caps, c.type, D3DFMT_X8R8G8B8));
        app.refuseFlagsWith = S_FALSE;  // not negative: accepted
        EXPECT_TRUE(CRenderApp::ValidateDeviceCallback(&caps, c.type, D3DFMT_X8R8G8B8));
        EXPECT_THAT(app.validatedFlags, ElementsAre(c.flags, c.flags));
    }
}

TEST_F(ShellTest, ARefusedHardwareVertexProcessingLeavesSoftwareOnTheDeviceLine)
{
    RecordingApp app;
    // The refusal is for the combination as a whole. Plain hardware vertex processing shares one
    // of its bits and is still accepted, so the device comes up one step lower, without
    // D3DCREATE_PUREDEVICE.
    app.refusedFlags = D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE;
    app.refuseFlagsWith = E_FAIL;
    ASSERT_EQ(app.Create(kInstance), S_OK);
    EXPECT_STREQ(app.deviceLine, "HAL (hw vp): Virtual HAL adapter");
    EXPECT_EQ(app.behaviorFlags, static_cast<DWORD>(D3DCREATE_HARDWARE_VERTEXPROCESSING));
}

TEST_F(ShellTest, TheDeviceLineCutsALongAdapterDescription)
{
    std::string description(200, 'd');
    d3d9::test::SetAdapters({HalAdapter(description.c_str())});
    RecordingApp app;
    ASSERT_EQ(app.Create(kInstance), S_OK);
    // The prefix has 18 characters, so 71 of the 200 letters fit into a line of 89.
    std::string prefix = "HAL (pure hw vp): ";
    EXPECT_EQ(std::string(app.deviceLine), prefix + std::string(89 - prefix.size(), 'd'));
}

TEST_F(ShellTest, AReducedReferenceDeviceWarnsAndGoesOn)
{
    d3d9::test::VirtualAdapter adapter = ReferenceAdapter();
    // Explicit caps replace the built-in ones so that the bit added below counts; it marks a
    // reference device that draws nothing.
    adapter.devices[0].useReferenceCaps = false;
    adapter.devices[0].caps = d3d9::test::ReferenceCaps();
    adapter.devices[0].caps.PrimitiveMiscCaps |= D3DPMISCCAPS_NULLREFERENCE;
    d3d9::test::SetAdapters({adapter});
    RecordingApp app;
    ASSERT_EQ(app.Create(kInstance), S_OK);
    EXPECT_THAT(TakeBoxes(), ElementsAre("shell test|warning|Warning: Nothing will be rendered.\nThe reference "
                                         "rendering device was selected, but your\ncomputer only has a "
                                         "reduced-functionality reference device\ninstalled.  Install the DirectX "
                                         "SDK to get the full\nreference device.\n"));
    EXPECT_TRUE(app.active);
}

}  // namespace
