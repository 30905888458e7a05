#include "fixture.h"

#include <vector>

namespace d3d9test {

namespace {

LRESULT CALLBACK TestWindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) { return DefWindowProcA(hwnd, msg, wp, lp); }

const char* RegisterTestClass()
{
    static const char* name = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = TestWindowProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "D3D9 Test Window";
        RegisterClassA(&wc);
        return "D3D9 Test Window";
    }();
    return name;
}

}  // namespace

TestWindow::TestWindow(int width, int height)
{
    RECT r = {0, 0, width, height};
    AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
    hwnd_ = CreateWindowExA(0, RegisterTestClass(), "d3d9 test", WS_OVERLAPPEDWINDOW, 0, 0, r.right - r.left,
                            r.bottom - r.top, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    ShowWindow(hwnd_, SW_SHOW);
    SetForegroundWindow(hwnd_);
}

TestWindow::~TestWindow()
{
    if (hwnd_) DestroyWindow(hwnd_);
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

void DeviceTest::SetUp()
{
    ASSERT_NE(window.hwnd(), nullptr);
    d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
}

void DeviceTest::TearDown()
{
    if (device) {
        EXPECT_EQ(ReleaseDevice(), 0u) << "the test left references on the device";
    }
    if (d3d) {
        EXPECT_EQ(d3d->Release(), 0u);
    }
    d3d = nullptr;
}

void DeviceTest::CreateDevice(D3DPRESENT_PARAMETERS pp, DWORD flags)
{
    ASSERT_EQ(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_REF, window.hwnd(), flags, &pp, &device), D3D_OK);
    ASSERT_NE(device, nullptr);
}

ULONG DeviceTest::ReleaseDevice()
{
    ULONG left = device->Release();
    device = nullptr;
    return left;
}

D3DCOLOR DeviceTest::ReadPixel(IDirect3DSurface9* target, UINT x, UINT y)
{
    D3DSURFACE_DESC desc;
    target->GetDesc(&desc);
    IDirect3DSurface9* copy = nullptr;
    if (FAILED(device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM, &copy,
                                                   nullptr)))
        return 0xDEADBEEF;
    D3DCOLOR value = 0xDEADBEEF;
    D3DLOCKED_RECT locked;
    if (SUCCEEDED(device->GetRenderTargetData(target, copy)) && SUCCEEDED(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
        value = reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch)[x];
        copy->UnlockRect();
    }
    copy->Release();
    return value;
}

}  // namespace d3d9test
