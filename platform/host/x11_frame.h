// What SDL cannot say to an X11 window manager about a window's frame: which frame
// functions and buttons it offers. Kept apart so that Xlib's macros stay out of the host.
#pragma once

struct SDL_Window;

namespace platform::host {

struct FrameHints {
    bool decorated = true;
    bool resizable = true;
    bool minimizeBox = true;
    bool maximizeBox = true;
};

// Sets the window's Motif hints (a no-op off X11). A window manager that follows them
// shows only the buttons asked for: a dialog without WS_MINIMIZEBOX or WS_MAXIMIZEBOX
// gets neither.
void SetFrameHints(SDL_Window* window, const FrameHints& hints);

// Asks the window manager which frame it will give the (unmapped) window: the thickness
// left, top, right and bottom in `frame`. False off X11, without a window manager, or when
// it does not answer within half a second.
bool RequestFrameExtents(SDL_Window* window, long frame[4]);

}  // namespace platform::host
