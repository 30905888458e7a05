/*
 * Plays the demo from device creation to its last frame under test control and keeps what each
 * frame did. Run stores fresh options, fixes the clock step, starts the backend and hands the app
 * to the entry routine. The app's overridden hooks then note their evidence around the base class
 * calls, filling the frame records and the requested images. SetUp and TearDown bracket this with
 * process-wide state: the working folder, shell state, options, clock and message box records.
 */
#include "demo_fixture.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "app/entry.h"
#include "app/process_state.h"
#include "host/backend.h"
#include "host/options.h"
#include "ui/message_box_record.h"
#include "win32/kernel/clock.h"
#include "win32/run_control.h"
#include "win32/window_manager.h"
#include "win32/window_surface.h"

// Returns false for a null surface or any failed step, and then leaves the output image as it was.
bool ReadSurface(IDirect3DDevice9* device, IDirect3DSurface9* surface, testsupport::Image* out)
{
    D3DSURFACE_DESC desc{};
    if (!surface || FAILED(surface->GetDesc(&desc)))
        return false;
    IDirect3DSurface9* copy = nullptr;
    // GetRenderTargetData needs a system memory surface of the same size and format, so both come
    // from the source's description.
    if (FAILED(device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM, &copy,
                                                   nullptr)))
        return false;
    bool ok = SUCCEEDED(device->GetRenderTargetData(surface, copy));
    D3DLOCKED_RECT rect{};
    if (ok && SUCCEEDED(copy->LockRect(&rect, nullptr, D3DLOCK_READONLY))) {
        *out = testsupport::FromPixels(rect.pBits, static_cast<int>(desc.Width), static_cast<int>(desc.Height),
                                       rect.Pitch);
        copy->UnlockRect();
    } else {
        ok = false;
    }
    copy->Release();
    return ok;
}

HRESULT TestDemo::OnCreateDeviceObjects()
{
    // OnInitScene has painted the loading text; it is still there while the objects are made.
    platform::win32::WindowSurfaceLock lock;
    if (platform::win32::LockWindowSurface(mainWindow, &lock)) {
        int dark = 0;
        const int cy = lock.clientOrigin.y + lock.clientSize.cy / 2;
        // Samples the 16 rows around the middle of the client area. The pitch is in bytes, so a
        // quarter of it steps one row of 32-bit pixels; a pixel is dark when its low byte is below
        // 0x40.
        for (int y = cy - 8; y < cy + 8; ++y)
            for (int x = lock.clientOrigin.x; x < lock.clientOrigin.x + lock.clientSize.cx; ++x)
                dark += (lock.pixels[y * (lock.pitch / 4) + x] & 0xFF) < 0x40;
        loadingTextShown = dark > 50;
        platform::win32::UnlockWindowSurface(mainWindow, nullptr);
    }
    return CDemoApp::OnCreateDeviceObjects();
}

HRESULT TestDemo::OnResetDeviceObjects()
{
    ++resets;
    return CDemoApp::OnResetDeviceObjects();
}

HRESULT TestDemo::OnRender()
{
    // The scene values are read before the base call and the matrices after it, once the frame has
    // set them.
    FrameRecord r;
    r.appTime = appTime;
    r.angleX = angleX;
    r.angleY = angleY;
    r.distance = distance;
    r.backBufferWidth = backBufferDesc.Width;
    r.backBufferHeight = backBufferDesc.Height;
    const HRESULT hr = CDemoApp::OnRender();
    if (effect) {
        effect->GetMatrix(lastWvHandle, &r.lastWorldViewGiven);
        effect->GetMatrix(wvHandle, &r.worldViewGiven);
    }
    r.lastWorldViewAfter = lastWorldView;
    frames.push_back(r);

    // The record is already stored, so the size is this frame's number counted from 1.
    for (const Capture& c : captures)
        if (c.frame == static_cast<int>(frames.size())) {
            IDirect3DSurface9* backBuffer = nullptr;
            // GetRenderTarget adds a reference, which is given back below.
            device->GetRenderTarget(0, &backBuffer);
            EXPECT_TRUE(ReadSurface(device, backBuffer, &c.images->backBuffer));
            EXPECT_TRUE(ReadSurface(device, compositeSurface, &c.images->composite));
            EXPECT_TRUE(ReadSurface(device, intermediateSurface, &c.images->intermediate));
            if (backBuffer)
                backBuffer->Release();
        }
    return hr;
}

LRESULT TestDemo::HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The device changes state before the base class sees the key, which is still passed on.
    if (message == WM_KEYDOWN && device && wParam == VK_F5)
        d3d9::test::LoseDevice(device);
    if (message == WM_KEYDOWN && device && wParam == VK_F6)
        d3d9::test::RegainFocus(device);
    return CDemoApp::HandleMessage(window, message, wParam, lParam);
}

void DemoRunTest::SetUp()
{
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    startFolder_ = cwd;
    const char* root = std::getenv("AFTERIMAGE_SOURCE_DIR");
    ASSERT_EQ(chdir((std::string(root ? root : "../..") + "/media").c_str()), 0) << "the demo runs in its media folder";
    ShellState() = ShellProcessState{};
    platform::ui::ClearMessageBoxRecords();
}

void DemoRunTest::TearDown()
{
    // Windows go first, because a class with open windows cannot be unregistered.
    platform::win32::DestroyAllWindows();
    UnregisterClassA("D3D Window", GetModuleHandleA(nullptr));
    platform::host::ShutdownBackend();
    platform::MutableOptions() = platform::Options{};
    platform::clock::FollowFixedStepOption();
    platform::ui::ClearMessageBoxRecords();
    if (!scriptPath_.empty())
        std::remove(scriptPath_.c_str());
    ASSERT_EQ(chdir(startFolder_.c_str()), 0);
}

int DemoRunTest::Run(TestDemo& app, std::uint64_t frames, const std::string& script, double step)
{
    // Clears what an earlier Run in the same test left, so each run starts with its own windows
    // and backend.
    platform::win32::DestroyAllWindows();
    platform::host::ShutdownBackend();
    platform::Options options;
    options.backend = platform::Backend::Headless;
    options.runFrames = frames;
    options.fixedStepSeconds = step;
    options.immediateVBlank = true;
    if (!script.empty()) {
        scriptPath_ = ::testing::TempDir() + "demo_script_" + std::to_string(getpid()) + ".txt";
        // The temporary stream closes at the end of this statement, so the script is complete on
        // disk before the backend starts. The process id in its name keeps parallel test processes
        // apart.
        std::ofstream(scriptPath_) << script;
        options.inputScript = scriptPath_;
    }
    platform::MutableOptions() = options;
    platform::clock::SetFixedStep(step);
    platform::host::ActiveBackend();
    platform::win32::StartRun();
    return RunRenderApp(app, GetModuleHandleA(nullptr));
}

std::vector<std::string> DemoRunTest::Boxes()
{
    std::vector<std::string> out;
    for (const platform::ui::MessageBoxRecord& box : platform::ui::MessageBoxRecords())
        out.push_back(box.caption + ": " + box.text);
    return out;
}
