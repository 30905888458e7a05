// Internal state of the window system: classes, windows, the message queue, activation
// and focus, and the input state. One thread uses all of it, so nothing is locked.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "host/backend.h"
#include "winuser.h"

namespace platform::win32 {

struct WindowClass {
    std::string name;  // as registered; compared case-insensitively
    ATOM atom = 0;
    UINT style = 0;
    WNDPROC proc = nullptr;
    int clsExtra = 0;
    int wndExtra = 0;
    HINSTANCE instance = nullptr;
    HICON icon = nullptr;
    HICON iconSmall = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
    LPCSTR menuName = nullptr;  // kept as given (an integer resource or a string below)
    std::string menuNameText;
    std::vector<std::uint8_t> extra;
    int windowCount = 0;
    bool unicode = false;  // registered by a W call: its procedure takes wide text
    std::wstring wideName;      // the names as GetClassInfoW hands them back
    std::wstring wideMenuName;
};

enum class ShowState { Normal, Minimized, Maximized };

struct Framebuffer {
    std::vector<std::uint32_t> pixels;
    int width = 0;
    int height = 0;
    bool locked = false;
};

struct Window {
    HWND handle = nullptr;
    std::shared_ptr<WindowClass> cls;
    WNDPROC proc = nullptr;
    bool unicode = false;  // `proc` takes wide text (see wide_messages.h)
    DWORD style = 0;
    DWORD exStyle = 0;
    LONG_PTR userData = 0;
    LONG_PTR id = 0;  // GWLP_ID: the control id of a child window
    HINSTANCE instance = nullptr;
    std::string text;
    HWND parent = nullptr;  // WS_CHILD windows
    HWND owner = nullptr;   // top-level windows created with a parent
    HMENU menu = nullptr;   // top-level windows only
    std::vector<std::uint8_t> extra;

    // The window's area (menu bar and client area): screen coordinates (top-level) or
    // parent-client (child). A top-level window's rectangle as programs see it adds the
    // frame the window manager draws around the area.
    RECT rect{};
    RECT normalRect{};   // the area to restore to from minimized or maximized
    RECT frame{};        // the frame's thickness left, top, right and bottom (top-level)
    ShowState show = ShowState::Normal;
    bool restoreMaximized = false;  // minimized from the maximized state
    ShowState hostShow = ShowState::Normal;  // the state the host last reported
    bool visible = false;
    bool enabled = true;
    bool destroyed = false;  // DestroyWindow has begun
    bool created = false;    // WM_CREATE succeeded
    bool messageOnly = false;  // HWND_MESSAGE parent: never shown

    bool updatePending = false;  // has an invalid region
    RECT update{};               // its bounding rectangle, client coordinates
    bool erase = false;

    host::HostWindowId hostId = 0;
    std::unique_ptr<Framebuffer> framebuffer;  // top-level windows
    POINT minTrack{};
    POINT maxTrack{};
    bool inSizeMove = false;
    std::chrono::steady_clock::time_point sizeMoveSettle{};
    bool fullScreen = false;
    std::vector<HWND> children;  // first is the top of the z-order
};

struct Timer {
    HWND window = nullptr;
    UINT_PTR id = 0;
    UINT elapseMs = 0;
    TIMERPROC proc = nullptr;
    std::chrono::steady_clock::time_point due{};
};

struct InputState {
    std::uint8_t asyncDown[256] = {};     // physical state as the host reported it
    std::uint8_t asyncPressed[256] = {};  // pressed since the last GetAsyncKeyState
    std::uint8_t syncDown[256] = {};      // state as of the last key message retrieved
    std::uint8_t toggled[256] = {};
    bool menuKeyArmed = false;            // Alt or F10 went down with no other key since
    int cursorCount = 0;                  // ShowCursor counter
    HCURSOR cursor = nullptr;             // SetCursor
    bool cursorSet = false;               // SetCursor was called at least once
    bool clipped = false;
    RECT clip{};
    HWND capture = nullptr;
    POINT lastMouse{-1, -1};              // screen position of the last mouse event
};

// A queued message. Mouse input waits as the host's event until the thread reads it: the
// hit test (WM_NCHITTEST, WM_SETCURSOR) happens then, as the message is taken.
struct QueueEntry {
    MSG msg{};
    bool rawMouse = false;
    host::Event event;
    std::uint64_t id = 0;      // tells a mouse entry apart while it is converted
    bool converting = false;   // its hit test is being sent; not yet a message
    WPARAM mouseKeys = 0;      // MK_* state when the mouse event happened
};

struct WindowSystem {
    std::vector<std::shared_ptr<WindowClass>> classes;
    ATOM nextAtom = 0xC000;
    std::vector<std::unique_ptr<Window>> slots;       // index + 1 is the handle's low part
    std::vector<std::uint16_t> generations;
    std::vector<HWND> topLevels;                      // creation order
    std::deque<QueueEntry> queue;                     // posted and input messages
    bool quitPosted = false;
    int quitCode = 0;
    std::vector<Timer> timers;
    HWND active = nullptr;
    HWND focus = nullptr;
    HWND lastActive = nullptr;   // the window to activate when the application gets focus back
    bool appActive = false;
    HWND mainWindow = nullptr;   // the close target of the run length and the script
    bool closeRequestSent = false;
    InputState input;
    DWORD lastMessageTime = 0;
    int emptyPolls = 0;          // PeekMessage found nothing this many times since the last frame
    bool clockStepWhileWaiting = false;  // the fixed-step clock moved for a wait since the last frame
    DWORD lastMessagePos = 0;
};

WindowSystem& System();

// Looks up a live window (null for a stale or invalid handle, or one being destroyed
// when `includeDestroyed` is false).
Window* LookupWindow(HWND handle, bool includeDestroyed = false);

Window* TopLevelOf(Window* window);
host::Backend& Host();

// Milliseconds for MSG::time.
DWORD MessageTime();

// Geometry.
// A top-level window of this style gets the window manager's title bar and borders.
inline bool Decorated(DWORD style) { return !(style & WS_POPUP) || (style & WS_CAPTION) == WS_CAPTION; }
// A window rectangle from its area and frame, and back.
inline RECT WithFrame(const RECT& area, const RECT& frame)
{
    return {area.left - frame.left, area.top - frame.top, area.right + frame.right, area.bottom + frame.bottom};
}
inline RECT WithoutFrame(const RECT& outer, const RECT& frame)
{
    return {outer.left + frame.left, outer.top + frame.top, std::max(outer.left + frame.left, outer.right - frame.right),
            std::max(outer.top + frame.top, outer.bottom - frame.bottom)};
}
int MenuBarHeightOf(const Window& window);
RECT ClientRectInWindow(const Window& window);  // client area in window coordinates
POINT ClientOriginOnScreen(const Window& window);
POINT WindowOriginOnScreen(const Window& window);

// Applies a new window rectangle and show state, with WM_WINDOWPOSCHANGING /
// WM_WINDOWPOSCHANGED (and through DefWindowProc WM_MOVE / WM_SIZE). `fromHost` means the
// host already made the change, so it is not pushed back; `frame`: the window manager's new
// frame around the area.
void ApplyWindowPosition(Window& window, RECT rect, ShowState show, UINT swpFlags, bool fromHost,
                         const SIZE* clientBefore = nullptr, const RECT* frame = nullptr);

// Resizes the framebuffer of a top-level window to its rectangle.
void SyncFramebuffer(Window& window);
void PresentWindow(Window& window, const RECT& dirtyWindowRect);
void PaintNonClient(Window& window);

// Minimum and maximum tracking sizes from WM_GETMINMAXINFO; pushed to the host.
void QueryMinMax(Window& window);

// Activation and focus.
void ActivateWindow(HWND window, bool fromHostFocus);
void DeactivateApplication();
void ChangeFocus(HWND window);
// The newest visible, enabled window that `owner` owns, directly or through others (the
// modal dialog that disabled it); null when there is none.
HWND EnabledPopupOf(HWND owner);

// Pumps the host: converts every pending host event into messages. `wait` blocks until
// at least one event (or a timer or deadline) arrives.
void PumpHost(bool wait);

// Invalidates an area of a window (client coordinates; null: the whole client area) and
// its children.
void InvalidateWindow(Window& window, const RECT* rect, bool erase);

void DestroyAllWindows();  // tests: with the destruction messages

// Process exit, after WinMain: windows the program left are let go without messages, since
// the program's objects behind their procedures are gone.
void DiscardAllWindows();

// The top-level window behind a host window (null if none).
Window* WindowOfHost(host::HostWindowId id);

// Screen rectangle of a minimized top-level window, as Windows parks them.
inline constexpr RECT kMinimizedRect{-32000, -32000, -31840, -31972};

// Appends an input message (keys, mouse) to the queue.
void PostInput(const MSG& msg);

// Queues a host mouse event for `window`, converted when it is read.
void QueueMouse(HWND window, const host::Event& event, WPARAM mouseKeys);

// Converts a queued mouse event into its message: hit test and cursor messages are sent;
// false when it gives no message (e.g. a disabled window).
bool ConvertMouse(const host::Event& event, HWND window, WPARAM mouseKeys, MSG* out);

// Milliseconds until the next timer is due (-1: no timer).
int NextTimerTimeoutMs();

}  // namespace platform::win32
