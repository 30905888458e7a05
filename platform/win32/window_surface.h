// The pixels of a window. A top-level window's whole area (the menu bar of the non-client
// area plus the client area) is one 32-bit X8R8G8B8 top-down framebuffer; a child window
// draws into its top-level window's framebuffer, clipped to its own rectangle.
//
// Drawing code locks the surface, writes pixels and unlocks it with the rectangle it
// changed: the host then shows those pixels (SDL) or keeps them for the capture (headless).
// GDI builds window DCs on this; the Direct3D runtime's Present writes the back buffer into
// the client area through it.
#pragma once

#include <cstdint>
#include <vector>

#include "windef.h"

namespace platform::win32 {

struct WindowSurfaceLock {
    std::uint32_t* pixels = nullptr;  // top-left pixel of the top-level framebuffer
    int pitch = 0;                    // bytes from one row to the next
    int width = 0;                    // framebuffer size in pixels
    int height = 0;
    POINT windowOrigin{};   // this window's top-left (non-client included) in the framebuffer
    SIZE windowSize{};      // this window's size (the menu bar included)
    POINT clientOrigin{};   // this window's client area in the framebuffer
    SIZE clientSize{};      // client-area size; 0 x 0 while the window is minimized
};

// Locks the window's surface. False for an invalid window. Locks do not nest across
// windows of one top-level (one lock at a time per framebuffer); a second lock of the
// same framebuffer while it is locked fails.
bool LockWindowSurface(HWND window, WindowSurfaceLock* lock);

// Unlocks; `dirty` is the changed rectangle in this window's *window* coordinates (0,0 is
// its top-left, menu bar included), clipped to the window. Null means nothing changed.
void UnlockWindowSurface(HWND window, const RECT* dirty);

// Same, with the changed rectangle in client coordinates.
void UnlockWindowSurfaceClient(HWND window, const RECT* dirtyClient);

// The update region (a rectangle, client coordinates) that BeginPaint takes: copies it to
// `rect`, tells whether the background is to be erased, and validates the window. False
// (and an empty rectangle) when nothing was invalid.
bool TakeUpdateRect(HWND window, RECT* rect, bool* erase);

// Copies the client area's current pixels (top-down X8R8G8B8), e.g. for tests and the
// capture file. False for an invalid window.
bool ReadClientPixels(HWND window, std::vector<std::uint32_t>* out, int* width, int* height);

}  // namespace platform::win32
