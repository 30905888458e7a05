// What the rest of the platform needs of the host that windows and displays live on
// (SDL2 when a display is reachable, a headless virtual display otherwise): the displays
// with their modes, exclusive full-screen operation of a window, and the hook that the
// Direct3D runtime calls after every Present.
//
// Exactly one host is active per process. It is chosen lazily by the first call that
// needs it (from the `backend` option), or explicitly by platform_main.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "windef.h"

namespace platform::host {

// D3DFORMAT values of the display formats hosts report.
inline constexpr std::uint32_t kFormatX8R8G8B8 = 22;
inline constexpr std::uint32_t kFormatR5G6B5 = 23;
inline constexpr std::uint32_t kFormatX1R5G5B5 = 24;
inline constexpr std::uint32_t kFormatA2R10G10B10 = 35;

struct DisplayMode {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t refreshRate = 0;  // Hz; 0 when the host does not know it
    std::uint32_t format = kFormatX8R8G8B8;  // a D3DFORMAT value

    bool operator==(const DisplayMode&) const = default;
};

struct Display {
    std::string name;                // e.g. "Headless display" or the SDL display name
    RECT bounds{};                   // in screen coordinates
    DisplayMode desktop;             // the mode the display has when no program changed it
    std::vector<DisplayMode> modes;  // every mode the display offers, without duplicates
};

// The displays, in a stable order; index 0 is the primary display.
const std::vector<Display>& Displays();

// The mode a display is in now: its desktop mode, or the mode of a window that is in
// exclusive full-screen operation on it.
DisplayMode CurrentDisplayMode(unsigned display);

// Which display a window is mostly on (0 when unknown).
unsigned DisplayOfWindow(HWND window);

// Puts a top-level window into exclusive full-screen operation on a display with one of
// that display's modes: the display switches to the mode, the window covers it (its size
// becomes the mode's size, reported to the program as WM_SIZE). False when the window,
// display or mode is not valid, or the host refuses the mode.
bool EnterFullScreen(HWND window, unsigned display, const DisplayMode& mode);

// Returns the window to windowed operation and the display to its desktop mode. The
// window keeps the size it had in full-screen until the program sizes it.
void LeaveFullScreen(HWND window);
bool IsFullScreen(HWND window);

// Called by the Direct3D runtime after every Present into a window (windowed or
// full-screen), once the frame is in the window's surface. It counts presented frames
// (for the run length and the input script), advances the fixed-step clock and keeps the
// window's client pixels for the capture file.
void FramePresented(HWND window);

// Frames presented since the process started.
std::uint64_t PresentedFrames();

// The name of the active host: "sdl" or "headless".
const char* ActiveHostName();

}  // namespace platform::host
