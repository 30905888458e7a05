// The host backend interface: what the window system asks of the host (SDL2 or headless)
// and the events the host reports back. The window system (platform/win32) is written
// against this interface only; it never sees SDL.
//
// Coordinates: a host window's area is our window inside the window manager's frame (menu
// bar and client area); the host draws any title bar and borders outside it. Positions are
// screen coordinates of that area's top-left corner; the frame's thickness on each side is
// reported with the geometry, so that the window system's rectangles include it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/host.h"

namespace platform::host {

using HostWindowId = std::uint32_t;  // 0 is no window

enum class EventType {
    KeyDown,        // vk, scanCode, extended, repeat
    KeyUp,          // vk, scanCode, extended
    MouseMove,      // x, y
    MouseButtonDown,  // button, x, y
    MouseButtonUp,    // button, x, y
    MouseWheel,     // wheelDelta, x, y
    Geometry,       // the host changed the window: x, y, width, height, minimized, maximized
    Exposed,        // the host lost the window's pixels: show the framebuffer again
    FocusGained,
    FocusLost,
    CloseRequested, // the user asked to close the window (title-bar close, script `close`)
    Text,           // text typed (UTF-8 in `text`): one WM_CHAR per byte, no key messages
    Request,        // a user action the window system carries out itself (headless script)
    EndRequested,   // SIGINT or SIGTERM: the program is to close as from its close button
};

enum class Request { None, Resize, Move, Minimize, Maximize, Restore };

enum class MouseButton { Left = 0, Right = 1, Middle = 2 };

struct Event {
    EventType type = EventType::KeyDown;
    // The window the event is for. 0: the program's main window (headless script events).
    HostWindowId window = 0;
    // Keys
    std::uint8_t vk = 0;
    std::uint8_t scanCode = 0;
    bool extended = false;
    bool repeat = false;
    // Mouse: window coordinates, or client coordinates when `clientCoordinates` is set
    int x = 0;
    int y = 0;
    bool clientCoordinates = false;
    MouseButton button = MouseButton::Left;
    int wheelDelta = 0;
    // Geometry: position and size of the window area
    int width = 0;
    int height = 0;
    bool minimized = false;
    bool maximized = false;
    bool userSizing = true;   // a user resize (frame drag); false for a host-made change
    RECT frame{};             // Geometry: the frame's thickness left, top, right and bottom
    Request request = Request::None;  // Request: Resize (client width, height), Move (x, y)
    std::string text;
};

struct WindowDesc {
    std::string title;
    int x = 0;  // screen position of the window area; `defaultPosition` lets the host choose
    int y = 0;
    bool defaultPosition = false;
    int width = 0;
    int height = 0;
    bool decorated = true;   // title bar and borders (WS_CAPTION / WS_THICKFRAME styles)
    bool resizable = true;   // WS_THICKFRAME
    bool minimizeBox = true; // WS_MINIMIZEBOX
    bool maximizeBox = true; // WS_MAXIMIZEBOX
    bool visible = false;
    // The owner's host window (0: none): the window manager keeps this one above it.
    HostWindowId owner = 0;
};

struct WindowState {  // what a backend reports of a window right now
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool visible = false;
    bool minimized = false;
    bool maximized = false;
    bool fullScreen = false;
    RECT frame{};  // the frame's thickness on each side, as last reported
};

class Backend {
public:
    virtual ~Backend() = default;
    virtual const char* Name() const = 0;

    // Displays
    virtual const std::vector<Display>& Displays() const = 0;
    virtual DisplayMode CurrentMode(unsigned display) const = 0;

    // Windows
    virtual HostWindowId OpenWindow(const WindowDesc& desc) = 0;
    virtual void CloseWindow(HostWindowId id) = 0;
    virtual void SetTitle(HostWindowId id, const std::string& title) = 0;
    virtual void SetDecoration(HostWindowId id, bool decorated, bool resizable) = 0;
    // The title bar's minimize and maximize buttons (where the host can leave them out).
    virtual void SetFrameButtons(HostWindowId id, bool minimizeBox, bool maximizeBox)
    {
        (void)id, (void)minimizeBox, (void)maximizeBox;
    }
    // The frame a new window with (or without) title bar and borders, sizable or not, will
    // get from the window manager (none without one).
    virtual RECT ExpectedFrame(bool decorated, bool resizable) const
    {
        (void)decorated, (void)resizable;
        return {};
    }
    // Moves and sizes the window area (no event comes back for a change made here).
    virtual void SetGeometry(HostWindowId id, int x, int y, int width, int height) = 0;
    virtual void SetMinimumSize(HostWindowId id, int width, int height) = 0;
    virtual void Show(HostWindowId id, bool visible) = 0;
    virtual void Minimize(HostWindowId id) = 0;
    virtual void Maximize(HostWindowId id) = 0;
    virtual void Restore(HostWindowId id) = 0;
    virtual void Raise(HostWindowId id) = 0;
    virtual WindowState State(HostWindowId id) const = 0;
    // 32-bit ARGB pixels, top-down; an empty image removes the icon.
    virtual void SetIcon(HostWindowId id, int width, int height, const std::uint32_t* argb) = 0;
    virtual bool EnterFullScreen(HostWindowId id, unsigned display, const DisplayMode& mode) = 0;
    virtual void LeaveFullScreen(HostWindowId id) = 0;

    // Shows the rectangle [x, y, x+w, y+h) of a window's framebuffer (X8R8G8B8, top-down,
    // `pitch` bytes per row, fbWidth x fbHeight).
    virtual void Present(HostWindowId id, const std::uint32_t* pixels, int pitch, int fbWidth, int fbHeight,
                         int x, int y, int w, int h) = 0;

    // Input devices
    virtual void SetCursorVisible(bool visible) = 0;
    virtual void SetCursorImage(int width, int height, int hotX, int hotY, const std::uint32_t* argb) = 0;
    virtual void WarpCursor(int screenX, int screenY) = 0;
    virtual POINT CursorPosition() const = 0;  // screen coordinates
    // Confines the cursor to a screen rectangle; null releases it.
    virtual void ConfineCursor(const RECT* screenRect) = 0;

    // Events. Poll returns immediately; Wait blocks until an event arrives or `timeoutMs`
    // passes (a negative timeout waits without limit). Neither uses processor time while
    // nothing happens.
    virtual bool PollEvent(Event& event) = 0;
    virtual bool WaitEvent(Event& event, int timeoutMs) = 0;

    // A frame was presented (numbered from 1). The headless backend's script keys on it.
    virtual void OnFramePresented(std::uint64_t frame) { (void)frame; }
    // True while scripted input is still to come (headless script).
    virtual bool HasScriptedInput() const { return false; }
    // The program is not presenting frames: the next frame-keyed scripted action is due now
    // (false if there is none).
    virtual bool SkipToNextScriptedAction() { return false; }
};

// The active backend, created on first use from the `backend` option (auto: SDL when a
// display is reachable and SDL can start, else headless).
Backend& ActiveBackend();

// Chooses the backend explicitly; only before the first use.
void SelectBackend(std::unique_ptr<Backend> backend);

// Ends the active backend (tests, process exit): its windows must be gone.
void ShutdownBackend();

std::unique_ptr<Backend> CreateHeadlessBackend();
std::unique_ptr<Backend> CreateSdlBackend();  // null when SDL cannot start its video

}  // namespace platform::host
