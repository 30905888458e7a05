// Window and screen DCs: GetDC, GetWindowDC, ReleaseDC, BeginPaint and EndPaint, on the
// window system's framebuffers.
#include "gdi/device_context.h"
#include "win32/window_surface.h"

using namespace platform::gdi;

namespace platform::gdi {

// On success the surface stays locked and the caller must end with UnlockWindowCanvas; on false no
// lock is held. The area is the window or client rectangle in surface pixels, cut to the surface.
bool LockWindowCanvas(HWND window, bool wholeWindow, Canvas* canvas, RECT* area)
{
    win32::WindowSurfaceLock lock;
    if (!win32::LockWindowSurface(window, &lock)) return false;
    if (!lock.pixels || lock.width <= 0 || lock.height <= 0) {
        win32::UnlockWindowSurface(window, nullptr);
        return false;
    }
    canvas->origin = lock.pixels;
    // The pitch goes from bytes to 32-bit pixels, so 2560 becomes 640.
    canvas->pitch = lock.pitch / 4;
    canvas->width = lock.width;
    canvas->height = lock.height;
    canvas->monochrome = false;
    const POINT o = wholeWindow ? lock.windowOrigin : lock.clientOrigin;
    const SIZE s = wholeWindow ? lock.windowSize : lock.clientSize;
    *area = Intersect(RECT{o.x, o.y, o.x + s.cx, o.y + s.cy}, RECT{0, 0, lock.width, lock.height});
    return true;
}

// Drawing stays in the framebuffer until the DC is given back.
void UnlockWindowCanvas(HWND window, const RECT&) { win32::UnlockWindowSurface(window, nullptr); }

// Locks the surface to learn the window's offset, then hands the changed rectangle over with the
// unlock. With a window origin of (10, 10), surface rectangle {15, 20, 25, 30} becomes {5, 10, 15,
// 20}.
void PresentWindowPixels(HWND window, const RECT& dirty)
{
    win32::WindowSurfaceLock lock;
    if (!win32::LockWindowSurface(window, &lock)) return;
    // The surface wants the rectangle in this window's own coordinates.
    RECT r = Offset(dirty, -lock.windowOrigin.x, -lock.windowOrigin.y);
    win32::UnlockWindowSurface(window, &r);
}

}  // namespace platform::gdi

namespace {

HDC MakeWindowDc(HWND hWnd, bool wholeWindow)
{
    if (!hWnd) return CreateDc(DeviceContext::Type::Screen, nullptr, false);
    Canvas canvas;
    RECT area;
    // The lock is only a test that the window has a usable surface; without one no DC is made.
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
    // This must come before DestroyDc, because the dirty rectangle lives in the DC.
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
    // Failing here, before TakeUpdateRect, leaves the window's update rectangle alone.
    if (!hdc) return nullptr;
    RECT update{};
    bool erase = false;
    platform::win32::TakeUpdateRect(hWnd, &update, &erase);
    DeviceContext* dc = FindDc(hdc);
    dc->paintDc = true;
    // Painting is clipped to what was invalid.
    dc->state.hasClip = true;
    // The clip is in place before WM_ERASEBKGND is sent, so the erase is limited to the update
    // rectangle too.
    dc->state.clip = update;
    *lpPaint = PAINTSTRUCT{};
    lpPaint->hdc = hdc;
    lpPaint->rcPaint = update;
    // fErase becomes TRUE only when an erase was due and the handler returned 0, which leaves the
    // background to the program.
    if (erase && !IsEmpty(update))
        lpPaint->fErase = SendMessageA(hWnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0) ? FALSE : TRUE;
    return hdc;
}

BOOL WINAPI EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint)
{
    if (!lpPaint) return FALSE;
    DeviceContext* dc = FindDc(lpPaint->hdc);
    // Only a DC marked by BeginPaint is accepted; one from GetDC is refused.
    if (!dc || !dc->paintDc) return FALSE;
    return ReleaseDC(hWnd, lpPaint->hdc) ? TRUE : FALSE;
}

}  // extern "C"
