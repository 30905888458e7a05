/*
 * Creates a window for a Direct3D 9 device, fills in its present parameters and copies rendered
 * pixels back to the CPU. A test makes a TestWindow first, passes its handle to WindowedParameters
 * for device creation, and calls ReadTarget once drawing is done.
 */
#include "test_device.h"

namespace testsupport {

namespace {

LRESULT CALLBACK PlainWindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) { return DefWindowProcA(hwnd, msg, wp, lp); }

const char* WindowClass()
{
    // The static initialiser runs once per process, so later windows reuse the class instead of
    // registering it again.
    static const char* name = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = PlainWindowProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "Afterimage Test Window";
        RegisterClassA(&wc);
        return "Afterimage Test Window";
    }();
    return name;
}

}  // namespace

TestWindow::TestWindow(int clientWidth, int clientHeight)
{
    RECT r = {0, 0, clientWidth, clientHeight};
    // CreateWindowExA takes outer dimensions, so the wanted client rectangle is first grown by the
    // frame and caption.
    AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
    hwnd_ = CreateWindowExA(0, WindowClass(), "test", WS_OVERLAPPEDWINDOW, 0, 0, r.right - r.left, r.bottom - r.top,
                            nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    ShowWindow(hwnd_, SW_SHOW);
    SetForegroundWindow(hwnd_);
}

TestWindow::~TestWindow()
{
    if (hwnd_)
        DestroyWindow(hwnd_);
}

D3DPRESENT_PARAMETERS WindowedParameters(HWND window, UINT width, UINT height)
{
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = width;
    pp.BackBufferHeight = height;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.BackBufferCount = 1;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.hDeviceWindow = window;
    pp.Windowed = TRUE;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D16;
    pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    return pp;
}

Image ReadTarget(IDirect3DDevice9* device, IDirect3DSurface9* target)
{
    Image image;
    D3DSURFACE_DESC desc;
    if (!target || FAILED(target->GetDesc(&desc)))
        return image;
    IDirect3DSurface9* copy = nullptr;
    // GetRenderTargetData needs a system-memory destination with the size and format of the
    // target.
    if (FAILED(device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM, &copy,
                                                   nullptr)))
        return image;
    D3DLOCKED_RECT locked;
    if (SUCCEEDED(device->GetRenderTargetData(target, copy)) &&
        SUCCEEDED(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
        // The pixels must be copied out before UnlockRect, after which pBits is no longer valid.
        image = FromPixels(locked.pBits, static_cast<int>(desc.Width), static_cast<int>(desc.Height), locked.Pitch);
        copy->UnlockRect();
    }
    copy->Release();
    return image;
}

}  // namespace testsupport
