// The message and render loop, one render step and pausing: frames only while active,
// lost devices, frames without elapsed time, stopped scene time, and the loop's end.
#include "shell_fixture.h"
#include "win32/kernel/clock.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Events = std::vector<std::string>;

const HINSTANCE kInstance = GetModuleHandleA(nullptr);

// Events of N frames.
Events Frames(int count, Events frame = {"update", "render", "stats"})
{
    Events out;
    for (int i = 0; i < count; ++i)
        out.insert(out.end(), frame.begin(), frame.end());
    return out;
}

Events Concat(std::initializer_list<Events> parts)
{
    Events out;
    for (const Events& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST_F(ShellTest, RunRendersWhileActiveAndReturnsTheQuitCode)
{
    RestartHost("", 3);  // the run length closes the window after three presented frames
    RecordingApp app;
    ASSERT_EQ(app.Create(kInstance), S_OK);
    app.Take();
    EXPECT_EQ(app.Run(), 0);
    EXPECT_EQ(app.Take(), Concat({Frames(3), {"lost", "destroy", "shutdown"}}));
}

TEST_F(ShellTest, AFailingFrameHookEndsTheLoopWithoutABox)
{
    for (const char* hook : {"update", "render"}) {
        SCOPED_TRACE(hook);
        SetUp();
        {
            RecordingApp app;
            ASSERT_EQ(app.Create(kInstance), S_OK);
            app.Take();
            app.Fail(hook, E_FAIL);
            EXPECT_EQ(app.Run(), 0);
            Events frame = std::string(hook) == "update" ? Events{"update"} : Events{"update", "render"};
            EXPECT_EQ(app.Take(), Concat({frame, {"lost", "destroy", "shutdown"}}));
            EXPECT_THAT(TakeBoxes(), IsEmpty());
        }
        TearDown();
    }
}

// The loop while the device is lost: no frame, a sleep per idle pass, and the reset as soon
// as the device can take it. A timer gives the focus back from inside the loop.
RecordingApp* lostApp = nullptr;

void CALLBACK GiveFocusBack(HWND, UINT, UINT_PTR id, DWORD)
{
    KillTimer(nullptr, id);
    d3d9::test::RegainFocus(lostApp->device);
}

TEST_F(ShellTest, RunWaitsOutALostDeviceAndResetsIt)
{
    RestartHost("", 4);
    RecordingApp app;
    lostApp = &app;
    int frames = 0;
    app.onRender = [&frames](RecordingApp& a) {
        if (++frames == 2) {
            d3d9::test::LoseDevice(a.device);
            SetTimer(nullptr, 0, 250, GiveFocusBack);
        }
    };
    ASSERT_EQ(app.Create(kInstance), S_OK);
    app.Take();
    DWORD start = timeGetTime();
    EXPECT_EQ(app.Run(), 0);
    EXPECT_GE(timeGetTime() - start, 250u);
    // The second frame's Present found the device lost; its frame is not counted.
    EXPECT_EQ(app.Take(), Concat({Frames(2), {"lost", "reset"}, Frames(3), {"lost", "destroy", "shutdown"}}));
    lostApp = nullptr;
}

TEST_F(ShellTest, AWindowedResetAfterALostDeviceTakesTheDesktopAsItIsNow)
{
    RecordingApp app;
    ASSERT_EQ(app.Create(kInstance), S_OK);
    // What the program knows of the desktop is stale by the time the device can be reset.
    app.settings.windowedChoice.displayMode = {640, 480, 75, D3DFMT_R5G6B5};
    app.presentParams.BackBufferFormat = D3DFMT_A8R8G8B8;
    d3d9::test::LoseDevice(app.device);
    ASSERT_EQ(app.RenderFrame(), S_OK);
    d3d9::test::RegainFocus(app.device);
    app.Take();

    ASSERT_EQ(app.RenderFrame(), S_OK);
    EXPECT_THAT(app.Take(), ElementsAre("lost", "reset"));
    const D3DDISPLAYMODE& desktop = app.settings.windowedChoice.displayMode;
    EXPECT_EQ(desktop.Width, 1024u);
    EXPECT_EQ(desktop.Height, 768u);
    EXPECT_EQ(desktop.RefreshRate, 60u);
    EXPECT_EQ(desktop.Format, D3DFMT_X8R8G8B8);
    EXPECT_EQ(app.backBufferDesc.Format, D3DFMT_X8R8G8B8) << "the back buffer follows the desktop's format";
}

TEST_F(ShellTest, WmQuitWhilePausedEndsTheLoopWithoutAFrame)
{
    RecordingApp app;
    ASSERT_EQ(app.Create(kInstance), S_OK);
    app.Pause(true);
    app.Take();
    PostQuitMessage(7);
    EXPECT_EQ(app.Run(), 7);
    EXPECT_THAT(app.Take(), IsEmpty());
}

TEST_F(ShellTest, AFrameWithoutElapsedTimeIsSkippedEntirely)
{
    platform::clock::SetFixedStep(0.25);  // the clock moves only when a frame is presented
    RecordingApp app;
    ASSERT_EQ(app.Create(kInstance), S_OK);
    app.Take();

    EXPECT_EQ(app.RenderFrame(), S_OK);
    EXPECT_THAT(app.Take(), IsEmpty()) << "no update, render or present";

    platform::clock::AdvanceFrame();
    EXPECT_EQ(app.RenderFrame(), S_OK);
    EXPECT_EQ(app.Take(), Frames(1));
    EXPECT_FLOAT_EQ(app.elapsedTime, 0.25f);
    float before = app.appTime;
    EXPECT_EQ(app.RenderFrame(), S_OK) << "the last Present moved the clock";
    EXPECT_EQ(app.Take(), Frames(1));
    EXPECT_FLOAT_EQ(app.appTime - before, 0.25f);
}

TEST_F(ShellTest, PausedTimeIsNotSceneTime)
{
    platform::clock::SetFixedStep(0.25);
    RecordingApp app;
    ASSERT_EQ(app.Create(kInstance), S_OK);
    platform::clock::AdvanceFrame();
    ASSERT_EQ(app.RenderFrame(), S_OK);
    float before = app.appTime;

    app.Pause(true);
    app.Pause(true);
    app.Pause(false);
    EXPECT_FALSE(app.active) << "pauses nest";
    for (int i = 0; i < 8; ++i)
        platform::clock::AdvanceFrame();  // two seconds pass while paused
    app.Pause(false);
    EXPECT_TRUE(app.active);
    app.Take();

    EXPECT_EQ(app.RenderFrame(), S_OK);
    EXPECT_THAT(app.Take(), IsEmpty()) << "the un-pause restarted the elapsed time";
    platform::clock::AdvanceFrame();
    EXPECT_EQ(app.RenderFrame(), S_OK);
    EXPECT_FLOAT_EQ(app.elapsedTime, 0.25f);
    EXPECT_NEAR(app.appTime - before, 0.5f, 1e-5f) << "the last frame's present and this one's step only";
}

TEST_F(ShellTest, StoppedSceneTimeRendersWithoutUpdatesAndStepsOnceAfterAReset)
{
    platform::clock::SetFixedStep(0.25);
    RecordingApp app;
    ASSERT_EQ(app.Create(kInstance), S_OK);
    platform::clock::AdvanceFrame();
    ASSERT_EQ(app.RenderFrame(), S_OK);
    float frozen = app.appTime;
    app.sceneTimeRunning = false;
    app.Take();

    EXPECT_EQ(app.RenderFrame(), S_OK);
    EXPECT_EQ(app.RenderFrame(), S_OK);
    EXPECT_EQ(app.Take(), Frames(2, {"render", "stats"})) << "no skip either: elapsed time is not consulted";
    EXPECT_EQ(app.appTime, frozen);

    ASSERT_EQ(app.ResetDevice(), S_OK);
    EXPECT_TRUE(app.stepOnce);
    app.Take();
    EXPECT_EQ(app.RenderFrame(), S_OK);
    EXPECT_EQ(app.RenderFrame(), S_OK);
    EXPECT_EQ(app.Take(), Concat({Frames(1), Frames(1, {"render", "stats"})}));
    EXPECT_FALSE(app.stepOnce);
}

}  // namespace
