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

void FramePresented(HWND window);

}  // namespace d3d9::host_link
