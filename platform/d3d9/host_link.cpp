/*
 * Translates between the runtime's HWNDs and D3D types and the host's displays, windows and
 * overlays. Focus, full-screen and overlay calls first climb from the device's window, which may
 * be a child, to its top-level window, since that is the one the host deals with. Frames reach the
 * screen in one of two ways: ShowNativeOverlay places a native window that a device draws into
 * itself, while PresentToWindow copies pixels into the window's surface. Both take the surface
 * lock to learn the client area's size and origin, and must release it on every path after a
 * successful lock.
 */
#include "d3d9/host_link.h"

#include <algorithm>

#include "host/host.h"
#include "host/native_window.h"
#include "win32/window_manager.h"
#include "win32/window_surface.h"
#include "windows.h"

namespace d3d9::host_link {

namespace {

D3DDISPLAYMODE ToMode(const platform::host::DisplayMode& m)
{
    // The format number passes through unchanged here and in EnterFullScreen, so host modes must
    // carry D3DFORMAT values.
    return {m.width, m.height, m.refreshRate, D3DFORMAT(m.format)};
}

HWND TopLevelOf(HWND window)
{
    for (HWND parent = GetParent(window); parent; parent = GetParent(window)) window = parent;
    return window;
}

}  // namespace

std::vector<DisplayInfo> Displays()
{
    std::vector<DisplayInfo> result;
    for (const platform::host::Display& d : platform::host::Displays()) {
        DisplayInfo info;
        info.name = d.name;
        info.desktop = ToMode(d.desktop);
        for (const platform::host::DisplayMode& m : d.modes) info.modes.push_back(ToMode(m));
        result.push_back(std::move(info));
    }
    return result;
}

D3DDISPLAYMODE CurrentMode(unsigned display, const D3DDISPLAYMODE& fallback)
{
    // The runtime's adapter list can differ from the host's displays, for instance when a fault
    // injector replaces it, so an ordinal the host lacks gets the caller's mode.
    if (display >= platform::host::Displays().size()) return fallback;
    return ToMode(platform::host::CurrentDisplayMode(display));
}

bool IsWindowValid(HWND window) { return window && IsWindow(window); }

bool ClientSize(HWND window, UINT* width, UINT* height)
{
    RECT r;
    // On failure width and height are left untouched. The clamp below keeps a negative extent from
    // becoming a huge unsigned size.
    if (!IsWindowValid(window) || !GetClientRect(window, &r)) return false;
    *width = UINT(std::max<LONG>(0, r.right - r.left));
    *height = UINT(std::max<LONG>(0, r.bottom - r.top));
    return true;
}

bool WindowHasFocus(HWND window)
{
    if (!IsWindowValid(window)) return false;
    // The foreground window is a top-level one, so comparing it with a child device window
    // directly would never match.
    HWND top = TopLevelOf(window);
    return GetForegroundWindow() == top && !IsIconic(top);
}

bool EnterFullScreen(HWND window, unsigned display, const D3DDISPLAYMODE& mode)
{
    const auto& displays = platform::host::Displays();
    if (display >= displays.size()) return false;
    // Refresh rate 0 takes the best rate the display has for that size and format.
    platform::host::DisplayMode wanted{mode.Width, mode.Height, mode.RefreshRate, std::uint32_t(mode.Format)};
    // With modes of the wanted size and format at 60 and 75 Hz, this picks 75. If none matches,
    // the rate stays 0 and the host decides on the request as it is.
    if (wanted.refreshRate == 0) {
        for (const platform::host::DisplayMode& m : displays[display].modes)
            if (m.width == wanted.width && m.height == wanted.height && m.format == wanted.format)
                wanted.refreshRate = std::max(wanted.refreshRate, m.refreshRate);
    }
    return platform::host::EnterFullScreen(TopLevelOf(window), display, wanted);
}

namespace {

// An id of 0 stands for no host window; callers test for it before calling the host.
platform::host::HostWindowId HostOf(HWND window)
{
    const platform::win32::Window* top = IsWindowValid(window) ? platform::win32::LookupWindow(TopLevelOf(window)) : nullptr;
    return top ? top->hostId : 0;
}

}  // namespace

bool ShowNativeOverlay(HWND window, const RECT* destRect, NativeTarget* target)
{
    const platform::host::HostWindowId host = HostOf(window);
    void* display = host ? platform::host::NativeDisplay(host) : nullptr;
    platform::win32::WindowSurfaceLock lock;
    // Locked only to read the client size and origin, which stay in the local struct after the
    // unlock. The pixels must not be touched past that point.
    if (!display || !platform::win32::LockWindowSurface(window, &lock)) return false;
    platform::win32::UnlockWindowSurface(window, nullptr);
    *target = {};
    // Set before the empty case below, so the caller gets the connection even when there is
    // nothing to show.
    target->display = display;
    RECT dest = {0, 0, lock.clientSize.cx, lock.clientSize.cy};
    if (destRect) dest = *destRect;
    // The overlay covers what the frame shows of the client area, and no more: the rest
    // keeps the window's own pixels.
    const RECT shown = {std::max<LONG>(dest.left, 0), std::max<LONG>(dest.top, 0),
                        std::min<LONG>(dest.right, lock.clientSize.cx), std::min<LONG>(dest.bottom, lock.clientSize.cy)};
    // Success with target->window still 0: a caller has to check the window before drawing, not
    // just the return value.
    if (shown.right <= shown.left || shown.bottom <= shown.top) {
        platform::host::HideOverlay(host);
        return true;
    }
    target->width = int(shown.right - shown.left);
    target->height = int(shown.bottom - shown.top);
    target->window = platform::host::ShowOverlay(host, lock.clientOrigin.x + int(shown.left),
                                                 lock.clientOrigin.y + int(shown.top), target->width, target->height,
                                                 &target->visual);
    if (!target->window) return false;
    // dest keeps its full, unclipped size, so the frame's scale is unaffected by clipping. For an
    // 800x600 client area and a destination of (-100, 50, 900, 650), the overlay is 800x550 at (0,
    // 50) and dest becomes (-100, 0, 900, 600).
    target->dest = {dest.left - shown.left, dest.top - shown.top, dest.right - shown.left, dest.bottom - shown.top};
    return true;
}

void HideNativeOverlay(HWND window)
{
    if (const platform::host::HostWindowId host = HostOf(window)) platform::host::HideOverlay(host);
}

void* NativeDisplay(HWND window)
{
    const platform::host::HostWindowId host = HostOf(window);
    return host ? platform::host::NativeDisplay(host) : nullptr;
}

void WatchNativeWindows(void* user, void (*gone)(void* user, std::uint64_t window))
{
    // The user pointer identifies the registration as well as being handed to the callback, so
    // UnwatchNativeWindows needs the same pointer.
    platform::host::WatchOverlays(user, gone);
}

void UnwatchNativeWindows(void* user) { platform::host::UnwatchOverlays(user); }

void LeaveFullScreen(HWND window)
{
    if (IsWindowValid(window)) platform::host::LeaveFullScreen(TopLevelOf(window));
}

bool PresentToWindow(HWND window, const std::function<const std::uint32_t*(UINT)>& sourceRow, UINT width, UINT height,
                     const RECT* destRect)
{
    platform::win32::WindowSurfaceLock lock;
    if (!IsWindowValid(window) || !platform::win32::LockWindowSurface(window, &lock)) return false;
    RECT dest = {0, 0, lock.clientSize.cx, lock.clientSize.cy};
    if (destRect) dest = *destRect;
    const LONG dw = dest.right - dest.left, dh = dest.bottom - dest.top;
    // Also guards the divisions by dw and dh below; the lock is already held here and has to be
    // given back.
    if (dw <= 0 || dh <= 0 || width == 0 || height == 0) {
        platform::win32::UnlockWindowSurface(window, nullptr);
        return false;
    }
    // Point-sampled scale of the frame onto the destination, clipped to the client area.
    RECT shown = {std::max<LONG>(dest.left, 0), std::max<LONG>(dest.top, 0),
                  std::min<LONG>(dest.right, lock.clientSize.cx), std::min<LONG>(dest.bottom, lock.clientSize.cy)};
    for (LONG y = shown.top; y < shown.bottom; ++y) {
        // Measured from the unclipped destination, so clipping shifts nothing. Showing 480 rows on
        // 960, offset 959 takes row 479, the last one, and each source row is asked for twice. The
        // 64-bit product cannot overflow for large sizes.
        const UINT sy = UINT((std::int64_t(y - dest.top) * height) / dh);
        // Surface rows start at the window's origin, not the client area's, so the client origin
        // is added on both axes. The pitch counts bytes, hence the byte pointer before the cast
        // back to pixels.
        auto* row = reinterpret_cast<std::uint32_t*>(reinterpret_cast<std::uint8_t*>(lock.pixels) +
                                                     std::size_t(lock.clientOrigin.y + y) * lock.pitch) +
                    lock.clientOrigin.x;
        const std::uint32_t* src = sourceRow(sy);
        if (LONG(width) == dw) {
            std::copy(src + (shown.left - dest.left), src + (shown.right - dest.left), row + shown.left);
            continue;
        }
        // Showing 320 pixels on 640, offset 5 reads source pixel 2.
        for (LONG x = shown.left; x < shown.right; ++x)
            row[x] = src[UINT((std::int64_t(x - dest.left) * width) / dw)];
    }
    // Only the visible rectangle is handed back as changed. A destination wholly below the client
    // area writes no rows, yet the lock is still released and the call succeeds.
    if (shown.left < shown.right && shown.top < shown.bottom) {
        platform::win32::UnlockWindowSurfaceClient(window, &shown);
    } else {
        platform::win32::UnlockWindowSurface(window, nullptr);
    }
    return true;
}

void FramePresented(HWND window) { platform::host::FramePresented(TopLevelOf(window)); }

}  // namespace d3d9::host_link
