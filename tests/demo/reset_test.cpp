// The running demo through lost devices and window resizes, on the headless host: it
// keeps rendering, keeps its scene and the previous frame's matrix, and leaks nothing.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "demo_fixture.h"

namespace {

bool SameMatrix(const D3DXMATRIX& a, const D3DXMATRIX& b) { return std::memcmp(&a, &b, sizeof(D3DXMATRIX)) == 0; }

// Every frame gives the effect the previous frame's world-view matrix as "mLastWV",
// across a lost device and two resizes; the first frame gives its own, so it has no trail.
TEST_F(DemoRunTest, LostDevicesAndResizesKeepRenderingAndKeepTheScene)
{
    TestDemo app;
    const int code = Run(app, 45,
                         "8 key F5\n"  // the device is lost...
                         "9 key F6\n"  // ...and can be reset again
                         "20 resize 640 480\n"
                         "32 resize 300 200\n");
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(Boxes().empty()) << "no message, and no ObjectsStillReferenced at the teardown: " << Boxes()[0];
    EXPECT_TRUE(app.loadingTextShown);
    EXPECT_EQ(app.resets, 4) << "the bring-up, the lost device and two resizes";

    ASSERT_GE(app.frames.size(), 40u);
    const FrameRecord& first = app.frames.front();
    EXPECT_TRUE(SameMatrix(first.lastWorldViewGiven, first.worldViewGiven));
    int sizes640 = 0, sizes300 = 0;
    for (size_t i = 0; i < app.frames.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "frame " << i + 1);
        const FrameRecord& f = app.frames[i];
        EXPECT_TRUE(SameMatrix(f.lastWorldViewAfter, f.worldViewGiven));
        if (i > 0) {
            ASSERT_TRUE(SameMatrix(f.lastWorldViewGiven, app.frames[i - 1].worldViewGiven));
        }
        EXPECT_EQ(f.angleX, -0.54f);
        EXPECT_EQ(f.angleY, 1.41f);
        EXPECT_EQ(f.distance, 4.0f);
        sizes640 += f.backBufferWidth == 640 && f.backBufferHeight == 480;
        sizes300 += f.backBufferWidth == 300 && f.backBufferHeight == 200;
    }
    EXPECT_GE(sizes640, 10);
    EXPECT_GE(sizes300, 10) << "rendering goes on after every reset";
    EXPECT_NEAR(app.projection._22 / app.projection._11, 300.0f / 200.0f, 1e-5) << "the last back buffer's aspect";
}

// A hardware device that cannot be made: the warning of the switch, then the demo goes on
// on the reference device in a window.
TEST_F(DemoRunTest, AHardwareDeviceThatCannotBeMadeGivesWayToTheReferenceDevice)
{
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    D3DCAPS9 caps;
    const bool hardware = d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps) == D3D_OK;
    d3d->Release();
    if (!hardware) GTEST_SKIP() << "no hardware device here";

    d3d9::test::FailCreateDevice(D3DERR_NOTAVAILABLE, true, D3DDEVTYPE_HAL);
    TestDemo app;
    EXPECT_EQ(Run(app, 6), 0);
    const std::vector<std::string> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("\n\nSwitching to the reference rasterizer,\na software device that implements the "
                            "entire\nDirect3D feature set, but runs very slowly."),
              std::string::npos)
        << boxes[0];
    EXPECT_EQ(std::string(app.deviceLine).rfind("REF (simulated ", 0), 0u) << app.deviceLine;
    EXPECT_GE(app.frames.size(), 5u) << "the demo goes on";
}

}  // namespace
