/*
 * Makes a hidden window, a Direct3D 9 object and a windowed device, leaves `device` null if any
 * step fails, and frees what was made in reverse order.
 */
#include "bench_device.h"

BenchDevice::BenchDevice(UINT width, UINT height, DWORD behaviour, D3DDEVTYPE type)
{
    // Runs once per process, because registering the same class name again would fail; later
    // instances reuse the result.
    static const bool registered = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "Afterimage Bench Window";
        return RegisterClassA(&wc) != 0;
    }();
    if (!registered)
        return;
    // The size includes caption and borders, so the client area is smaller than the back buffer.
    window = CreateWindowExA(0, "Afterimage Bench Window", "bench", WS_OVERLAPPEDWINDOW, 0, 0, static_cast<int>(width),
                             static_cast<int>(height), nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    d3d = Direct3DCreate9(D3D_SDK_VERSION);
    // Returning here still completes construction, so the destructor frees whichever one was made.
    if (!window || !d3d)
        return;
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = width;
    pp.BackBufferHeight = height;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.BackBufferCount = 1;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.hDeviceWindow = window;
    pp.Windowed = TRUE;
    pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    if (FAILED(d3d->CreateDevice(D3DADAPTER_DEFAULT, type, window, behaviour, &pp, &device)))
        device = nullptr;
}

BenchDevice::~BenchDevice()
{
    if (device)
        device->Release();
    if (d3d)
        d3d->Release();
    if (window)
        DestroyWindow(window);
}
