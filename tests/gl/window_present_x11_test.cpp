// The hardware device presenting into a window of the SDL host in a real X server: the
// frame reaches the screen through the GPU without a read-back, beside the menu bar and
// the window's own pixels; the reference device, and a capture, read the frame back.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "d3d9.h"
#include "gl/gl_device.h"
#include "golden.h"
#include "host/backend.h"
#include "host/host.h"
#include "host/options.h"
#include "win32/run_control.h"
#include "win32/window_manager.h"
#include "win32/window_surface.h"
#include "windows.h"

namespace {

constexpr std::uint32_t kWindowColour = 0x002040C0;  // the window's own pixels
constexpr std::uint32_t kFrameColour = 0x0033CC66;   // the device's frame

class WindowPresentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no X display";
        platform::Options o;
        o.backend = platform::Backend::Sdl;
        o.immediateVBlank = true;
        platform::MutableOptions() = o;
        ASSERT_STREQ(platform::host::ActiveHostName(), "sdl");
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "WindowPresentTest";
        RegisterClassA(&wc);
        HMENU menu = CreateMenu();
        AppendMenuA(menu, MF_STRING, 1, "&File");
        window_ = CreateWindowExA(0, "WindowPresentTest", "present", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 60, 80, 200, 150,
                                  nullptr, menu, nullptr, nullptr);
        ASSERT_NE(window_, nullptr);
        Pump(300);
        // The window's own pixels: what a frame that does not cover the client area leaves.
        platform::win32::WindowSurfaceLock lock;
        ASSERT_TRUE(platform::win32::LockWindowSurface(window_, &lock));
        for (int y = 0; y < lock.clientSize.cy; ++y)
            for (int x = 0; x < lock.clientSize.cx; ++x)
                lock.pixels[(lock.clientOrigin.y + y) * (lock.pitch / 4) + lock.clientOrigin.x + x] = kWindowColour;
        const RECT all{0, 0, lock.clientSize.cx, lock.clientSize.cy};
        platform::win32::UnlockWindowSurfaceClient(window_, &all);
        d3d_ = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(d3d_, nullptr);
    }
    void TearDown() override
    {
        if (device_)
            device_->Release();
        if (d3d_)
            d3d_->Release();
        platform::win32::DestroyAllWindows();
        UnregisterClassA("WindowPresentTest", nullptr);
        platform::host::ShutdownBackend();
        platform::MutableOptions() = platform::Options{};
    }

    bool MakeDevice(D3DDEVTYPE type)
    {
        if (device_)
            device_->Release();
        device_ = nullptr;
        D3DPRESENT_PARAMETERS pp{};
        pp.Windowed = TRUE;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
        return SUCCEEDED(d3d_->CreateDevice(D3DADAPTER_DEFAULT, type, window_, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                            &pp, &device_));
    }
    void Pump(int ms)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        MSG msg;
        while (std::chrono::steady_clock::now() < end) {
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageA(&msg);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    // A screen pixel at client coordinates (x, y), read back from the X server.
    unsigned ClientPixel(int x, int y)
    {
        POINT p{x, y};
        ClientToScreen(window_, &p);
        const std::string command = "import -window root -crop 1x1+" + std::to_string(p.x) + "+" +
                                    std::to_string(p.y) + " -depth 8 rgb:- 2>/dev/null";
        FILE* f = popen(command.c_str(), "r");
        unsigned char c[3] = {};
        const std::size_t n = f ? std::fread(c, 1, 3, f) : 0;
        if (f)
            pclose(f);
        return n == 3 ? unsigned(c[0] << 16 | c[1] << 8 | c[2]) : 0xFFFFFFFFu;
    }
    void ClearAndPresent(const RECT* source = nullptr, const RECT* dest = nullptr)
    {
        ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u | kFrameColour, 1.0f, 0), D3D_OK);
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(device_->Present(source, dest, nullptr, nullptr), D3D_OK);
        Pump(300);
    }

    HWND window_ = nullptr;
    IDirect3D9* d3d_ = nullptr;
    IDirect3DDevice9* device_ = nullptr;
};

TEST_F(WindowPresentTest, TheHardwareDeviceShowsItsFrameWithoutReadingItBack)
{
    if (!MakeDevice(D3DDEVTYPE_HAL))
        GTEST_SKIP() << "no hardware device here";
    RECT client;
    GetClientRect(window_, &client);
    const std::uint64_t before = gl::Downloads();
    ClearAndPresent();
    EXPECT_EQ(gl::Downloads(), before) << "no frame read back";
    EXPECT_EQ(ClientPixel(10, 10), kFrameColour);
    EXPECT_EQ(ClientPixel(client.right - 3, client.bottom - 3), kFrameColour);
    // The menu bar above the client area is the window system's, untouched.
    EXPECT_NE(ClientPixel(10, -5), kFrameColour);

    // A destination rectangle covers only its part; the rest keeps the window's pixels.
    const RECT left{0, 0, client.right / 2, client.bottom};
    ClearAndPresent(nullptr, &left);
    EXPECT_EQ(gl::Downloads(), before);
    EXPECT_EQ(ClientPixel(5, 5), kFrameColour);
    EXPECT_EQ(ClientPixel(client.right - 5, 5), kWindowColour);

    // The reference device after it: its frame goes through the window's pixels, which
    // the hardware device's surface no longer hides.
    ASSERT_TRUE(MakeDevice(D3DDEVTYPE_REF));
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000u, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    Pump(300);
    EXPECT_EQ(ClientPixel(10, 10), 0xFF0000u);
}

TEST_F(WindowPresentTest, ACaptureReadsTheFrameBack)
{
    const std::string path = ::testing::TempDir() + "window_present_capture.png";
    std::remove(path.c_str());
    platform::MutableOptions().capturePath = path;
    if (!MakeDevice(D3DDEVTYPE_HAL))
        GTEST_SKIP() << "no hardware device here";
    const std::uint64_t before = gl::Downloads();
    ClearAndPresent();
    EXPECT_GT(gl::Downloads(), before);
    EXPECT_EQ(ClientPixel(10, 10), kFrameColour);
    ASSERT_TRUE(platform::win32::WriteCaptureFile());
    testsupport::Image shot;
    ASSERT_TRUE(testsupport::LoadPng(path, &shot));
    RECT client;
    GetClientRect(window_, &client);
    EXPECT_EQ(shot.width, client.right);
    EXPECT_EQ(shot.height, client.bottom);
    EXPECT_EQ(shot.At(shot.width / 2, shot.height / 2) & 0xFFFFFFu, kFrameColour);
    std::remove(path.c_str());
}

}  // namespace
