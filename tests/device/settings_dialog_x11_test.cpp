// Under a real X server with the SDL host: a small shell with the program's accelerators
// opens the settings dialog on F2, the user picks another device with the keyboard and
// confirms, and the device is created anew from the confirmed settings.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "d3d9/test_control.h"
#include "device/initial_choice.h"
#include "device/settings_dialog.h"
#include "resources/resource.h"
#include "ui/dialog.h"
#include "windows.h"

namespace {

// The shell's part in this test: the window, the accelerators, the device built from the
// settings and rebuilt when the dialog is confirmed.
struct MiniShell {
    CDeviceEnumerator enumerator;
    DeviceSettings settings;
    IDirect3D9* d3d = nullptr;
    // Null before the first successful build, and again between the release of an old device and
    // the next success.
    IDirect3DDevice9* device = nullptr;
    HWND window = nullptr;
    // Counts the devices built after a confirmed dialog. The test's own first BuildDevice call
    // leaves it at 0, so a value above 0 means that F2, the dialog and the rebuild all went
    // through.
    int rebuilds = 0;
    int dialogAnswer = 0;

    // Needs d3d, window and settings to be filled in. It hands out the device pointer's address
    // without releasing an old device, so that has to happen first, as in ChooseDeviceByDialog.
    HRESULT BuildDevice()
    {
        // The zeroed back-buffer width and height are left as they are: in windowed mode Direct3D
        // 9 then takes the size of the window's client area.
        D3DPRESENT_PARAMETERS pp{};
        pp.BackBufferFormat = settings.CurrentBackBufferFormat();
        pp.BackBufferCount = 1;
        pp.MultiSampleType = settings.CurrentMultisampleType();
        pp.MultiSampleQuality = settings.CurrentMultisampleQuality();
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.hDeviceWindow = window;
        pp.Windowed = TRUE;
        pp.EnableAutoDepthStencil = TRUE;
        pp.AutoDepthStencilFormat = settings.CurrentDepthStencilFormat();
        pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
        const DWORD flags =
            settings.CurrentVertexProcessing() == SOFTWARE_VP ? D3DCREATE_SOFTWARE_VERTEXPROCESSING
                                                              : D3DCREATE_HARDWARE_VERTEXPROCESSING;
        return d3d->CreateDevice(settings.CurrentAdapterOrdinal(), settings.CurrentDeviceType(), window, flags, &pp,
                                 &device);
    }

    // The settings are overwritten only after IDOK, so any other answer keeps both them and the
    // device. The copy has to come before BuildDevice, which reads the settings.
    void ChooseDeviceByDialog()
    {
        CSettingsDialog dialog(&enumerator, settings);
        dialogAnswer = dialog.ShowModal(window);
        if (dialogAnswer != IDOK)
            return;
        dialog.CopySettingsOut(settings);
        if (device)
            device->Release();
        // Should the build fail, the pointer must not go on naming the released device.
        device = nullptr;
        if (SUCCEEDED(BuildDevice()))
            ++rebuilds;
    }
};

// Leads from the window procedure to the test's shell object. While it is null, the command falls
// through to the default handling.
MiniShell* shell = nullptr;

LRESULT CALLBACK ShellProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    // An accelerator's WM_COMMAND has 1 in the high word of wParam, so only the low word is
    // compared with the id.
    if (m == WM_COMMAND && LOWORD(wp) == IDM_CHANGEDEVICE && shell) {
        shell->ChooseDeviceByDialog();
        return 0;
    }
    return DefWindowProcA(w, m, wp, lp);
}

// Empties the message queue, asks done(), sleeps briefly and starts again until done() holds or
// the time is up. With a predicate that stays false it is a plain delay that keeps the window
// alive.
template <typename Done>
bool PumpUntil(double seconds, HWND window, HACCEL accelerators, Done done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    MSG msg;
    while (std::chrono::steady_clock::now() < end) {
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // A key used up as an accelerator must not be dispatched as an ordinary key as well.
            if (!TranslateAcceleratorA(window, accelerators, &msg)) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
        }
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

// Gives the start of a command, to which the callers append further xdotool steps. For a window
// from x 40 to 560 with its top at 40, a dy of 200 gives "xdotool mousemove 300 240".
std::string PointerAt(const RECT& r, int dy)
{
    return "xdotool mousemove " + std::to_string((r.left + r.right) / 2) + " " + std::to_string(r.top + dy);
}

TEST(SettingsDialogX11, F2OpensTheDialogAndAKeyboardChoiceRebuildsTheDevice)
{
    d3d9::test::ScopedTestControl control;
    d3d9::test::VirtualAdapter adapter;
    adapter.description = "Virtual adapter";
    adapter.modes = {{640, 480, 60, D3DFMT_X8R8G8B8}, {1024, 768, 60, D3DFMT_X8R8G8B8}};
    // The order matters for the keys below: one Down is meant to lead from the HAL device to the
    // reference device.
    adapter.devices = {d3d9::test::VirtualDevice::Hal(d3d9::test::ReferenceCaps()),
                       d3d9::test::VirtualDevice::Reference()};
    d3d9::test::SetAdapters({adapter});

    MiniShell s;
    shell = &s;
    s.d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(s.d3d, nullptr);
    s.enumerator.SetDirect3D(s.d3d);
    s.enumerator.needsDepthBuffer = true;
    ASSERT_EQ(s.enumerator.Enumerate(), S_OK);
    ASSERT_EQ(PickInitialSettings(s.d3d, s.enumerator, s.settings, false), S_OK);
    ASSERT_EQ(s.settings.CurrentDeviceType(), D3DDEVTYPE_HAL);

    WNDCLASSA wc{};
    wc.lpfnWndProc = ShellProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = "D3D Window";
    ASSERT_NE(RegisterClassA(&wc), 0);
    s.window = CreateWindowExA(0, "D3D Window", "main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 520, 540, nullptr,
                               nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(s.window, nullptr);
    HACCEL accelerators = LoadAcceleratorsA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDR_MAIN_ACCEL));
    ASSERT_NE(accelerators, nullptr);
    ASSERT_EQ(s.BuildDevice(), D3D_OK);
    PumpUntil(0.5, s.window, accelerators, [] { return false; });

    // In the dialog: Alt+D goes to the render device box, Down picks the next device, Enter confirms.
    platform::ui::SetDialogStartHook([](HWND dialog) {
        RECT r{};
        GetWindowRect(dialog, &r);
        // The closing & puts xdotool in the background, so std::system returns at once and this
        // thread can go on handling messages, the keys among them. The 0 checked below therefore
        // only says that the shell started the command.
        const std::string keys = PointerAt(r, 40) + " sleep 0.5 key alt+d sleep 0.3 key Down sleep 0.5 key Return &";
        EXPECT_EQ(std::system(keys.c_str()), 0);
    });
    RECT windowRect{};
    GetWindowRect(s.window, &windowRect);
    ASSERT_EQ(std::system((PointerAt(windowRect, 200) + " sleep 0.3 key F2 &").c_str()), 0);

    const bool rebuilt = PumpUntil(20.0, s.window, accelerators, [&] { return s.rebuilds > 0; });
    // Removed before the assertion, which would leave the test at once and let the hook outlast
    // it.
    platform::ui::SetDialogStartHook(nullptr);
    ASSERT_TRUE(rebuilt) << "dialog answer " << s.dialogAnswer;
    EXPECT_EQ(s.dialogAnswer, IDOK);
    EXPECT_EQ(s.settings.CurrentDeviceType(), D3DDEVTYPE_REF);
    ASSERT_NE(s.device, nullptr);
    D3DDEVICE_CREATION_PARAMETERS created{};
    ASSERT_EQ(s.device->GetCreationParameters(&created), D3D_OK);
    // Asks the device itself, since the settings could have changed without a rebuild.
    EXPECT_EQ(created.DeviceType, D3DDEVTYPE_REF);
    EXPECT_EQ(s.device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);

    EXPECT_EQ(s.device->Release(), 0u);
    DestroyWindow(s.window);
    s.d3d->Release();
    shell = nullptr;
}

}  // namespace
