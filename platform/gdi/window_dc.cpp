// Window and screen DCs: GetDC, GetWindowDC, ReleaseDC, BeginPaint and EndPaint.
#include "gdi/device_context.h"

using namespace platform::gdi;

namespace platform::gdi {

// The window system's framebuffers are reached through the window surface of the win32
// layer; until a window has one, its DC cannot be made.
bool LockWindowCanvas(HWND, bool, Canvas*, RECT*) { return false; }
void UnlockWindowCanvas(HWND, const RECT&) {}
void PresentWindowPixels(HWND, const RECT&) {}

}  // namespace platform::gdi

namespace {

HDC MakeWindowDc(HWND hWnd, bool wholeWindow)
{
    if (!hWnd) return CreateDc(DeviceContext::Type::Screen, nullptr, false);
    Canvas canvas;
    RECT area;
    if (!LockWindowCanvas(hWnd, wholeWindow, &canvas, &area)) return nullptr;
    UnlockWindowCanvas(hWnd, RECT{});
    return CreateDc(DeviceContext::Type::Window, hWnd, wholeWindow);
}

}  // namespace

extern "C" {

HDC WINAPI GetDC(HWND hWnd) { return MakeWindowDc(hWnd, false); }

HDC WINAPI GetWindowDC(HWND hWnd) { return MakeWindowDc(hWnd, true); }

int WINAPI ReleaseDC(HWND hWnd, HDC hDC)
{
    DeviceContext* dc = FindDc(hDC);
    if (!dc || dc->type == DeviceContext::Type::Memory || dc->window != hWnd) return 0;
    if (dc->type == DeviceContext::Type::Window && !IsEmpty(dc->dirty)) PresentWindowPixels(hWnd, dc->dirty);
    DestroyDc(hDC);
    return 1;
}

HWND WINAPI WindowFromDC(HDC hDC)
{
    DeviceContext* dc = FindDc(hDC);
    return dc ? dc->window : nullptr;
}

HDC WINAPI BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint)
{
    if (!hWnd || !lpPaint) return nullptr;
    HDC hdc = MakeWindowDc(hWnd, false);
    if (!hdc) return nullptr;
    *lpPaint = PAINTSTRUCT{};
    lpPaint->hdc = hdc;
    FindDc(hdc)->paintDc = true;
    return hdc;
}

BOOL WINAPI EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint)
{
    if (!lpPaint) return FALSE;
    DeviceContext* dc = FindDc(lpPaint->hdc);
    if (!dc || !dc->paintDc) return FALSE;
    return ReleaseDC(hWnd, lpPaint->hdc) ? TRUE : FALSE;
}

}  // extern "C"
