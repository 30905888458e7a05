// What the runtime needs of the host and the window system, in one narrow place: the
// displays, window state for lost devices, the window's pixels for Present, full-screen
// switching and the presented-frame hook.
#pragma once

#include <functional>

#include <cstdint>
#include <string>
#include <vector>

#include "d3d9.h"

namespace d3d9::host_link {

struct DisplayInfo {
    std::string name;
    D3DDISPLAYMODE desktop{};
    std::vector<D3DDISPLAYMODE> modes;
};

std::vector<DisplayInfo> Displays();

// The display's mode now (its desktop mode unless a window is full-screen on it).
D3DDISPLAYMODE CurrentMode(unsigned display, const D3DDISPLAYMODE& fallback);

bool IsWindowValid(HWND window);
// The client area's size; false for an invalid window.
bool ClientSize(HWND window, UINT* width, UINT* height);
// A full-screen device keeps its display only while its window is the foreground window
// and not minimized.
bool WindowHasFocus(HWND window);

bool EnterFullScreen(HWND window, unsigned display, const D3DDISPLAYMODE& mode);
void LeaveFullScreen(HWND window);

// Writes a top-down 0xAARRGGBB image into the window's client area, scaled to fill it
// (point sampling) or into destRect of it (client coordinates) when given, and shows it.
// False for an invalid or minimized window.
// sourceRow(y) gives row y of the width x height frame as 0xAARRGGBB pixels; it is asked
// for the rows the window shows, in increasing order, possibly more than once.
bool PresentToWindow(HWND window, const std::function<const std::uint32_t*(UINT)>& sourceRow, UINT width, UINT height,
                     const RECT* destRect);

// The native window over the part of `window`'s client area that destRect (client
// coordinates; null: all of it) covers, for a device that shows frames itself: shown,
// moved and sized to it. False when the host has none for the window (headless). A
// minimized window gives true and an empty target: nothing is to be shown.
struct NativeTarget {
    void* display = nullptr;  // the connection (an X11 Display*)
    std::uint64_t window = 0;
    std::uint64_t visual = 0;  // the window's visual (an X11 VisualID)
    int width = 0, height = 0;
    RECT dest{};  // destRect in the native window
};
bool ShowNativeOverlay(HWND window, const RECT* destRect, NativeTarget* target);
// The window's own pixels show in its client area again.
void HideNativeOverlay(HWND window);
// The native connection of the window's host window, or null.
void* NativeDisplay(HWND window);
// `gone` hears of each native window before it is destroyed.
void WatchNativeWindows(void* user, void (*gone)(void* user, std::uint64_t window));
void UnwatchNativeWindows(void* user);

void FramePresented(HWND window);

}  // namespace d3d9::host_link
