// Start-up on the runtime's virtual machines: which half the program starts with, the
// device it creates and the back buffer that follows from the initial choice.
#include "app/entry.h"
#include "shell_fixture.h"

namespace {

const HINSTANCE kInstance = GetModuleHandleA(nullptr);

d3d9::test::VirtualAdapter SmallModesAdapter()
{
    d3d9::test::VirtualAdapter adapter = HalAdapter("small");
    // Each mode falls short of 640x480 in at least one direction; 640x400 is wide enough but 80
    // rows too low.
    adapter.modes = {{320, 240, 60, D3DFMT_X8R8G8B8}, {640, 400, 60, D3DFMT_X8R8G8B8}, {512, 384, 60, D3DFMT_R5G6B5}};
    return adapter;
}

TEST_F(ShellTest, StartUpOnEachMachine)
{
    // The windowed rows expect 320x240, the size set by the RecordingApp constructor, while the
    // full-screen rows expect the 1024x768 desktop. The reference row gets an A8R8G8B8 back buffer
    // although its desktop is X8R8G8B8.
    struct Case {
        const char* name;
        std::vector<d3d9::test::VirtualAdapter> adapters;
        bool preferFullScreen;
        bool windowed;
        D3DFORMAT backBuffer;
        UINT width, height;
        const char* deviceLine;
    } cases[] = {
        {"one HAL adapter with a 32-bit desktop", {HalAdapter("hal32")}, false, true, D3DFMT_X8R8G8B8, 320, 240,
         "HAL (pure hw vp): hal32"},
        {"a 16-bit desktop", {HalAdapter("hal16", {800, 600, 60, D3DFMT_R5G6B5})}, false, true, D3DFMT_R5G6B5, 320,
         240, "HAL (pure hw vp): hal16"},
        {"an adapter with modes below 640x480 is left out", {SmallModesAdapter(), HalAdapter("usable")}, false, true,
         D3DFMT_X8R8G8B8, 320, 240, "HAL (pure hw vp): usable"},
        {"only a reference device", {ReferenceAdapter()}, false, true, D3DFMT_A8R8G8B8, 320, 240,
         "REF (simulated pure hw vp)"},
        {"a desktop format outside the allowed list starts full-screen",
         {HalAdapter("outside", {1024, 768, 60, D3DFMT_A8R8G8B8})}, false, false, D3DFMT_A8R8G8B8, 1024, 768,
         "HAL (pure hw vp): outside"},
        {"full-screen preferred", {HalAdapter("hal32")}, true, false, D3DFMT_X8R8G8B8, 1024, 768,
         "HAL (pure hw vp): hal32"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Called by hand to give each row a fresh host. The framework calls SetUp and TearDown
        // around the loop as well, so both must tolerate being run twice in a row.
        SetUp();
        // Has to follow SetUp, which installs the default HAL adapter.
        d3d9::test::SetAdapters(c.adapters);
        {
            // The inner scope destroys the app, and with it the window and device, before TearDown
            // takes the host away.
            RecordingApp app;
            app.preferFullScreenAtStart = c.preferFullScreen;
            ASSERT_EQ(app.Create(kInstance), S_OK);
            EXPECT_EQ(app.windowed, c.windowed);
            EXPECT_EQ(app.backBufferDesc.Format, c.backBuffer);
            EXPECT_EQ(app.backBufferDesc.Width, c.width);
            EXPECT_EQ(app.backBufferDesc.Height, c.height);
            EXPECT_STREQ(app.deviceLine, c.deviceLine);
            bool menuOnWindow = GetMenu(app.mainWindow) != nullptr;
            // The menu belongs to the window only in windowed mode; a full-screen start leaves it
            // off.
            EXPECT_EQ(menuOnWindow, c.windowed);
        }
        TearDown();
    }
}

TEST_F(ShellTest, TheEntryRoutineGivesZeroWhenCreateFailsAndRunsResultOtherwise)
{
    {
        d3d9::test::FailDirect3DCreate();
        RecordingApp app;
        // Zero is also what a normal quit may return, so the single box is what shows that Create
        // failed.
        EXPECT_EQ(RunRenderApp(app, kInstance), 0);
        EXPECT_EQ(TakeBoxes().size(), 1u);
        // Switched off again because the second half needs Create to succeed.
        d3d9::test::FailDirect3DCreate(false);
    }
    {
        RecordingApp app;
        PostQuitMessage(3);  // waits in the queue until Run takes it
        // The exit code of the quit message comes back through Run as the result of the routine.
        EXPECT_EQ(RunRenderApp(app, kInstance), 3);
        EXPECT_TRUE(app.active) << "Create ran before the loop";
    }
}

}  // namespace
