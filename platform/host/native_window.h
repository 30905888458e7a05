// Native windows of the host for GPU surfaces.
//
// A GL surface cannot share the SDL window with the window system's own pixels (the menu
// bar, GDI): a swap would repaint the whole window. So a window that the GPU presents into
// gets a native child window over the part of its client area the frame covers; the host
// window keeps drawing the rest. X11 clips the parent's drawing to exclude the child; the
// child takes no input, so that the pointer stays the host window's.
#pragma once

#include <cstdint>
#include <vector>

#include "host/backend.h"

namespace platform::host {

// The native display connection of host window `id` (an X11 Display*), null when its
// windows cannot carry a native surface (headless, another video driver).
void* NativeDisplay(HostWindowId id);

// The native window (an X11 Window) that covers [x, x+width) x [y, y+height) of host
// window `id`'s area, made on first use and mapped, moved and sized on later calls;
// 0 when there is none. `visual` is set to its visual (an X11 VisualID).
std::uint64_t ShowOverlay(HostWindowId id, int x, int y, int width, int height, std::uint64_t* visual);

// Unmaps the overlay of `id`, if it has one (its area shows the window's own pixels again).
void HideOverlay(HostWindowId id);

// Rectangles of host window `id`'s area (window coordinates) that the window system draws
// over the client area (open menus): the overlay leaves them to the window's own pixels.
void SetOverlayHoles(HostWindowId id, const std::vector<RECT>& holes);

// Destroys the overlay of `id` (the host calls it before it closes the window). Watchers
// hear of it first, so that they let go of their surfaces while the window still exists.
void DestroyOverlay(HostWindowId id);

// Called with the native window before an overlay is destroyed.
using OverlayGone = void (*)(void* user, std::uint64_t nativeWindow);
void WatchOverlays(void* user, OverlayGone gone);
void UnwatchOverlays(void* user);

}  // namespace platform::host
