// The SDL2 host: each top-level window is an SDL window whose pixels come from the window
// system's framebuffer through the SDL window surface; SDL events become host events;
// displays are SDL displays with their real modes.
#include <SDL.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <thread>

#include "host/backend.h"
#include "host/close_signals.h"
#include "host/native_window.h"
#include "host/virtual_keys.h"
#include "host/x11_frame.h"
#include "winuser.h"

namespace platform::host {

namespace {

// A pixel format without a case of its own is reported as X8R8G8B8, so several SDL formats can end
// up as the same D3DFORMAT.
std::uint32_t FormatOf(Uint32 sdlFormat)
{
    switch (sdlFormat) {
    case SDL_PIXELFORMAT_RGB565: return kFormatR5G6B5;
    case SDL_PIXELFORMAT_RGB555: return kFormatX1R5G5B5;
    case SDL_PIXELFORMAT_ARGB2101010: return kFormatA2R10G10B10;
    default: return kFormatX8R8G8B8;
    }
}

// Works from scancodes, which name a key's position and not its letter, so the result does not
// depend on the keyboard layout. 0 means that the key has no virtual key here, and Convert then
// drops the event.
std::uint8_t VirtualKeyOf(SDL_Scancode sc)
{
    // The ranges work because SDL numbers these keys in a row: SDL_SCANCODE_C is A + 2 and gives
    // 'C'. The digit 0 comes after 9 in SDL's order, on the main block and on the keypad, so both
    // zeros are in the switch below.
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z)
        return static_cast<std::uint8_t>('A' + (sc - SDL_SCANCODE_A));
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9)
        return static_cast<std::uint8_t>('1' + (sc - SDL_SCANCODE_1));
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12)
        return static_cast<std::uint8_t>(VK_F1 + (sc - SDL_SCANCODE_F1));
    // SDL's F13 does not follow its F12, so the upper function keys need a range of their own.
    if (sc >= SDL_SCANCODE_F13 && sc <= SDL_SCANCODE_F24)
        return static_cast<std::uint8_t>(VK_F13 + (sc - SDL_SCANCODE_F13));
    // The keypad gives the numpad keys whatever the state of Num Lock.
    if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_9)
        return static_cast<std::uint8_t>(VK_NUMPAD1 + (sc - SDL_SCANCODE_KP_1));
    switch (sc) {
    case SDL_SCANCODE_0: return '0';
    case SDL_SCANCODE_RETURN: return VK_RETURN;
    // Both Enter keys give VK_RETURN; Convert tells them apart by the extended flag.
    case SDL_SCANCODE_KP_ENTER: return VK_RETURN;
    case SDL_SCANCODE_ESCAPE: return VK_ESCAPE;
    case SDL_SCANCODE_BACKSPACE: return VK_BACK;
    case SDL_SCANCODE_TAB: return VK_TAB;
    case SDL_SCANCODE_SPACE: return VK_SPACE;
    case SDL_SCANCODE_MINUS: return VK_OEM_MINUS;
    case SDL_SCANCODE_EQUALS: return VK_OEM_PLUS;
    case SDL_SCANCODE_LEFTBRACKET: return VK_OEM_4;
    case SDL_SCANCODE_RIGHTBRACKET: return VK_OEM_6;
    case SDL_SCANCODE_BACKSLASH: return VK_OEM_5;
    case SDL_SCANCODE_SEMICOLON: return VK_OEM_1;
    case SDL_SCANCODE_APOSTROPHE: return VK_OEM_7;
    case SDL_SCANCODE_GRAVE: return VK_OEM_3;
    case SDL_SCANCODE_COMMA: return VK_OEM_COMMA;
    case SDL_SCANCODE_PERIOD: return VK_OEM_PERIOD;
    case SDL_SCANCODE_SLASH: return VK_OEM_2;
    case SDL_SCANCODE_CAPSLOCK: return VK_CAPITAL;
    case SDL_SCANCODE_PRINTSCREEN: return VK_SNAPSHOT;
    case SDL_SCANCODE_SCROLLLOCK: return VK_SCROLL;
    case SDL_SCANCODE_PAUSE: return VK_PAUSE;
    case SDL_SCANCODE_INSERT: return VK_INSERT;
    case SDL_SCANCODE_HOME: return VK_HOME;
    case SDL_SCANCODE_PAGEUP: return VK_PRIOR;
    case SDL_SCANCODE_DELETE: return VK_DELETE;
    case SDL_SCANCODE_END: return VK_END;
    case SDL_SCANCODE_PAGEDOWN: return VK_NEXT;
    case SDL_SCANCODE_RIGHT: return VK_RIGHT;
    case SDL_SCANCODE_LEFT: return VK_LEFT;
    case SDL_SCANCODE_DOWN: return VK_DOWN;
    case SDL_SCANCODE_UP: return VK_UP;
    case SDL_SCANCODE_NUMLOCKCLEAR: return VK_NUMLOCK;
    case SDL_SCANCODE_KP_DIVIDE: return VK_DIVIDE;
    case SDL_SCANCODE_KP_MULTIPLY: return VK_MULTIPLY;
    case SDL_SCANCODE_KP_MINUS: return VK_SUBTRACT;
    case SDL_SCANCODE_KP_PLUS: return VK_ADD;
    case SDL_SCANCODE_KP_0: return VK_NUMPAD0;
    case SDL_SCANCODE_KP_PERIOD: return VK_DECIMAL;
    case SDL_SCANCODE_APPLICATION: return VK_APPS;
    case SDL_SCANCODE_LCTRL: return VK_LCONTROL;
    case SDL_SCANCODE_RCTRL: return VK_RCONTROL;
    case SDL_SCANCODE_LSHIFT: return VK_LSHIFT;
    case SDL_SCANCODE_RSHIFT: return VK_RSHIFT;
    case SDL_SCANCODE_LALT: return VK_LMENU;
    case SDL_SCANCODE_RALT: return VK_RMENU;
    case SDL_SCANCODE_LGUI: return VK_LWIN;
    case SDL_SCANCODE_RGUI: return VK_RWIN;
    default: return 0;
    }
}

// What the backend remembers of a window beside SDL's own state: mostly the wishes of the window
// system, which SDL or the window manager may not have carried out yet.
struct SdlWindow {
    SDL_Window* window = nullptr;
    SDL_Cursor* cursor = nullptr;
    bool fullScreen = false;
    unsigned fullScreenDisplay = 0;
    // The frame the window system asked for. SDL ignores frame changes of a full-screen
    // window, so they are applied again when it leaves full-screen operation.
    bool decorated = true;
    bool resizable = true;
    bool minimizeBox = true;
    bool maximizeBox = true;
    std::vector<std::uint32_t> icon;  // ARGB, for the windows it owns
    int iconWidth = 0;
    int iconHeight = 0;
    int placeX = 0;  // where the window system has the window's area
    int placeY = 0;
    bool placed = false;  // the area was put there once the window manager's frame was known
    RECT frame{};  // the frame the window system counts in its rectangle (reported last)
};

// Passes the whole recorded frame on, so the record has to be up to date before the call.
void SetMotifHints(SDL_Window* window, const SdlWindow& w)
{
    SetFrameHints(window, FrameHints{w.decorated, w.resizable, w.minimizeBox, w.maximizeBox});
}

class SdlBackend final : public Backend {
public:
    // Brings up SDL video and takes stock of the displays. The hints come before SDL_InitSubSystem
    // because SDL reads the driver choice while it starts. After a false return the object is
    // still fit for its destructor, which undoes what was started.
    bool Start()
    {
        // A full-screen window stays up when it loses the focus, the click that activates a window
        // is also delivered to it, and closing the last window does not make SDL post a quit
        // event.
        SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
        SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
        SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
        // SIGINT and SIGTERM are the platform's (a close request to the main window), not
        // SDL's quit event.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        // The window surface in the X server's own image, not through a renderer: SDL
        // would otherwise make the window again (as an OpenGL one) at its first surface,
        // and the new window would lose what was said to the window manager (its owner,
        // its frame buttons); and the hardware device's EGL context lives on this thread,
        // which cannot hold a GLX context beside it.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        // A desktop's display, not SDL's invisible stand-ins (offscreen, dummy) that it
        // falls back to when the named display cannot be opened; unless SDL_VIDEODRIVER
        // asks for one.
        const char* asked = std::getenv("SDL_VIDEODRIVER");
        // With both displays named SDL tries x11 first, then wayland. With neither named x11 is
        // asked for and cannot open, so Start fails instead of coming up on an invisible driver.
        if (!asked || !*asked) {
            const char* x11 = std::getenv("DISPLAY");
            const char* wayland = std::getenv("WAYLAND_DISPLAY");
            const bool hasX11 = x11 && *x11, hasWayland = wayland && *wayland;
            SDL_SetHint(SDL_HINT_VIDEODRIVER, hasX11 && hasWayland ? "x11,wayland" : hasWayland ? "wayland" : "x11");
        }
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            return false;
        // Set at once, so that the destructor shuts the subsystem down even when no display is
        // found below.
        started_ = true;
        StartSignalWatch();
        SDL_StopTextInput();  // characters come from TranslateMessage
        int count = SDL_GetNumVideoDisplays();
        for (int i = 0; i < count; ++i) {
            Display d;
            const char* name = SDL_GetDisplayName(i);
            d.name = name ? name : "Display " + std::to_string(i + 1);
            SDL_Rect b;
            if (SDL_GetDisplayBounds(i, &b) == 0)
                d.bounds = {b.x, b.y, b.x + b.w, b.y + b.h};
            SDL_DisplayMode m;
            if (SDL_GetDesktopDisplayMode(i, &m) == 0)
                d.desktop = Convert(m);
            int modes = SDL_GetNumDisplayModes(i);
            for (int k = 0; k < modes; ++k)
                if (SDL_GetDisplayMode(i, k, &m) == 0) {
                    DisplayMode mode = Convert(m);
                    // Compared after the conversion: SDL modes that differ only in a pixel format
                    // that FormatOf maps to the same value become one entry.
                    if (std::find(d.modes.begin(), d.modes.end(), mode) == d.modes.end())
                        d.modes.push_back(mode);
                }
            // EnterFullScreen accepts only modes from this list, so the desktop mode has to be in
            // it.
            if (std::find(d.modes.begin(), d.modes.end(), d.desktop) == d.modes.end())
                d.modes.push_back(d.desktop);
            displays_.push_back(d);
        }
        if (displays_.empty())
            return false;
        return true;
    }

    // Takes things down in the order of their dependence: first the watcher thread, which posts
    // SDL events and polls the pipe, then the pipe, then the windows and cursors, and SDL video
    // last.
    ~SdlBackend() override
    {
        if (watcher_.joinable()) {
            const char byte = 0;
            // One byte makes the watcher's poll return for its stop descriptor. If the thread has
            // already ended after a signal, the byte stays unread and join returns at once.
            [[maybe_unused]] ssize_t n = write(stopPipe_[1], &byte, 1);
            watcher_.join();
        }
        for (int fd : stopPipe_)
            if (fd >= 0)
                close(fd);
        for (auto& [id, w] : windows_) {
            // The overlay is a child of this window and is reached through its id, so it goes
            // first.
            DestroyOverlay(id);
            if (w.cursor)
                SDL_FreeCursor(w.cursor);
            SDL_DestroyWindow(w.window);
        }
        if (cursor_)
            SDL_FreeCursor(cursor_);
        if (started_)
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    const char* Name() const override { return "sdl"; }
    const std::vector<Display>& Displays() const override { return displays_; }
    // Asks SDL for the live mode and falls back to the desktop mode recorded at the start. An
    // unknown display gives an empty mode.
    DisplayMode CurrentMode(unsigned display) const override
    {
        SDL_DisplayMode m;
        if (display < displays_.size() && SDL_GetCurrentDisplayMode(static_cast<int>(display), &m) == 0)
            return Convert(m);
        return display < displays_.size() ? displays_[display].desktop : DisplayMode{};
    }

    // Makes the window hidden and shows it last, so that its frame, owner and icon are in place
    // when the window manager first sees it. Returns 0 when SDL cannot make the window.
    HostWindowId OpenWindow(const WindowDesc& desc) override
    {
        Uint32 flags = SDL_WINDOW_HIDDEN;
        if (desc.resizable)
            flags |= SDL_WINDOW_RESIZABLE;
        if (!desc.decorated)
            flags |= SDL_WINDOW_BORDERLESS;
        // An undefined position leaves the place to SDL and the window manager.
        int x = desc.defaultPosition ? static_cast<int>(SDL_WINDOWPOS_UNDEFINED) : desc.x;
        int y = desc.defaultPosition ? static_cast<int>(SDL_WINDOWPOS_UNDEFINED) : desc.y;
        // An owned window is a dialog to the window manager (kept above its owner, no
        // taskbar entry); SDL reads the type when it makes the window.
        SDL_SetHint(SDL_HINT_X11_WINDOW_TYPE, desc.owner ? "_NET_WM_WINDOW_TYPE_DIALOG" : "_NET_WM_WINDOW_TYPE_NORMAL");
        SDL_Window* window =
            SDL_CreateWindow(desc.title.c_str(), x, y, std::max(desc.width, 1), std::max(desc.height, 1), flags);
        if (!window) {
            std::fprintf(stderr, "afterimage: SDL_CreateWindow failed: %s\n", SDL_GetError());
            return 0;
        }
        HostWindowId id = SDL_GetWindowID(window);
        // std::map does not move its entries, so this reference stays valid when other windows are
        // added.
        SdlWindow& w = windows_[id];
        w.window = window;
        // Read back from SDL, because with a default position the real coordinates are not in
        // `desc`, and PlaceInFrame works from them.
        SDL_GetWindowPosition(window, &w.placeX, &w.placeY);
        w.decorated = desc.decorated;
        // Counts the frame expected from the window manager until PlaceInFrame learns the real
        // one.
        w.frame = ExpectedFrame(desc.decorated, desc.resizable);
        w.resizable = desc.resizable;
        w.minimizeBox = desc.minimizeBox;
        w.maximizeBox = desc.maximizeBox;
        if (desc.decorated)
            SetMotifHints(window, w);
        // An owner that is no longer open is ignored. An owned window takes over its owner's icon
        // as it is at this moment; a later change of the owner's icon is not passed on.
        if (auto owner = windows_.find(desc.owner); desc.owner && owner != windows_.end()) {
            // WM_TRANSIENT_FOR: the window manager keeps the owned window above its owner.
            SDL_SetWindowModalFor(window, owner->second.window);
            if (!owner->second.icon.empty())
                SetIcon(id, owner->second.iconWidth, owner->second.iconHeight, owner->second.icon.data());
        }
        if (desc.visible)
            SDL_ShowWindow(window);
        return id;
    }

    void CloseWindow(HostWindowId id) override
    {
        auto it = windows_.find(id);
        if (it == windows_.end())
            return;
        // Has to come before SDL_DestroyWindow, since the overlay's display connection is found
        // through the SDL window.
        DestroyOverlay(id);
        if (it->second.cursor)
            SDL_FreeCursor(it->second.cursor);
        SDL_DestroyWindow(it->second.window);
        // Mouse, focus and geometry events still queued for this id are dropped from here on,
        // because Convert no longer finds the window.
        windows_.erase(it);
    }

    void SetTitle(HostWindowId id, const std::string& title) override
    {
        if (SDL_Window* w = Find(id))
            SDL_SetWindowTitle(w, title.c_str());
    }
    void SetDecoration(HostWindowId id, bool decorated, bool resizable) override
    {
        // The wish is recorded even in full-screen operation; LeaveFullScreen applies the record
        // afterwards. SetFrameButtons works the same way.
        if (SdlWindow* w = Record(id)) {
            w->decorated = decorated;
            w->resizable = resizable;
            if (!w->fullScreen)
                ApplyFrame(*w);
        }
    }
    void SetFrameButtons(HostWindowId id, bool minimizeBox, bool maximizeBox) override
    {
        if (SdlWindow* w = Record(id)) {
            w->minimizeBox = minimizeBox;
            w->maximizeBox = maximizeBox;
            if (!w->fullScreen)
                ApplyFrame(*w);
        }
    }
    // The frame to count for a window that has none yet. It is const to its callers but fills a
    // cache, with one entry for fixed-size windows and one for sizable ones.
    RECT ExpectedFrame(bool decorated, bool resizable) const override
    {
        if (!decorated)
            return {};
        // Asked once for each kind of window, even if no answer comes; the frame then counts as
        // zero until PlaceInFrame records a real one.
        if (!frameAsked_[resizable]) {
            // Before the first window is framed, the window manager says what it will add,
            // so that the first window's rectangle counts it too.
            frameAsked_[resizable] = true;
            const Uint32 flags = SDL_WINDOW_HIDDEN | (resizable ? SDL_WINDOW_RESIZABLE : 0);
            // A hidden window that is not entered in windows_, so events about its geometry or
            // focus are dropped by Convert.
            if (SDL_Window* probe = SDL_CreateWindow("", 0, 0, 64, 64, flags)) {
                long f[4];
                if (RequestFrameExtents(probe, f))
                    lastFrame_[resizable] = {static_cast<LONG>(f[0]), static_cast<LONG>(f[1]),
                                             static_cast<LONG>(f[2]), static_cast<LONG>(f[3])};
                SDL_DestroyWindow(probe);
            }
        }
        return lastFrame_[resizable];
    }
    void SetGeometry(HostWindowId id, int x, int y, int width, int height) override
    {
        auto it = windows_.find(id);
        if (it == windows_.end())
            return;
        // x and y are the place of the window's area, not of its frame. They are recorded because
        // PlaceInFrame corrects from the place last asked for, not from where the window happens
        // to be.
        it->second.placeX = x;
        it->second.placeY = y;
        SDL_SetWindowPosition(it->second.window, x, y);
        SDL_SetWindowSize(it->second.window, std::max(width, 1), std::max(height, 1));
    }
    void SetMinimumSize(HostWindowId id, int width, int height) override
    {
        if (SDL_Window* w = Find(id))
            SDL_SetWindowMinimumSize(w, std::max(width, 1), std::max(height, 1));
    }
    void Show(HostWindowId id, bool visible) override
    {
        auto it = windows_.find(id);
        if (it == windows_.end())
            return;
        SdlWindow& w = it->second;
        if (!visible) {
            SDL_HideWindow(w.window);
            return;
        }
        SDL_ShowWindow(w.window);
        // The frame may already be known when SDL_ShowWindow returns. If it is not, nothing
        // happens here and a later move event makes the same call.
        PlaceInFrame(w);
    }
    void Minimize(HostWindowId id) override
    {
        if (SDL_Window* w = Find(id))
            SDL_MinimizeWindow(w);
    }
    void Maximize(HostWindowId id) override
    {
        if (SDL_Window* w = Find(id))
            SDL_MaximizeWindow(w);
    }
    void Restore(HostWindowId id) override
    {
        if (SDL_Window* w = Find(id))
            SDL_RestoreWindow(w);
    }
    void Raise(HostWindowId id) override
    {
        if (SDL_Window* w = Find(id))
            SDL_RaiseWindow(w);
    }
    // Position, size and flags are read from SDL at the time of the call; full-screen operation
    // and the frame come from the record. An unknown id gives a default state.
    WindowState State(HostWindowId id) const override
    {
        WindowState s;
        auto it = windows_.find(id);
        if (it == windows_.end())
            return s;
        SDL_Window* w = it->second.window;
        SDL_GetWindowPosition(w, &s.x, &s.y);
        SDL_GetWindowSize(w, &s.width, &s.height);
        Uint32 flags = SDL_GetWindowFlags(w);
        s.visible = (flags & SDL_WINDOW_SHOWN) != 0;
        s.minimized = (flags & SDL_WINDOW_MINIMIZED) != 0;
        s.maximized = (flags & SDL_WINDOW_MAXIMIZED) != 0;
        s.fullScreen = it->second.fullScreen;
        s.frame = FrameOf(it->second);
        return s;
    }

    void SetIcon(HostWindowId id, int width, int height, const std::uint32_t* argb) override
    {
        auto it = windows_.find(id);
        if (it == windows_.end() || !argb || width <= 0 || height <= 0)
            return;
        SDL_Window* w = it->second.window;
        // The pixels are copied into the record so that windows opened later can take them over
        // from their owner.
        it->second.icon.assign(argb, argb + static_cast<std::ptrdiff_t>(width) * height);
        it->second.iconWidth = width;
        it->second.iconHeight = height;
        // This surface only borrows the caller's pixels. SDL_SetWindowIcon makes its own copy, so
        // the surface can be freed straight away.
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(argb), width, height, 32,
                                                            width * 4, SDL_PIXELFORMAT_ARGB8888);
        if (s) {
            SDL_SetWindowIcon(w, s);
            SDL_FreeSurface(s);
        }
    }

    // The mode has to equal one from the display's list in size, refresh rate and format. On each
    // false return the window still counts as windowed.
    bool EnterFullScreen(HostWindowId id, unsigned display, const DisplayMode& mode) override
    {
        auto it = windows_.find(id);
        if (it == windows_.end() || display >= displays_.size())
            return false;
        const auto& modes = displays_[display].modes;
        if (std::find(modes.begin(), modes.end(), mode) == modes.end())
            return false;
        SDL_Window* w = it->second.window;
        SDL_DisplayMode want{};
        want.w = static_cast<int>(mode.width);
        want.h = static_cast<int>(mode.height);
        want.refresh_rate = static_cast<int>(mode.refreshRate);
        // R5G6B5 is asked for as a 16-bit mode, any other format as a 32-bit one.
        want.format = mode.format == kFormatR5G6B5 ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_RGB888;
        SDL_DisplayMode closest;
        // SDL switches to a mode from its own list, so the wanted values are exchanged for the
        // nearest one it has; no result means that none is large enough.
        if (!SDL_GetClosestDisplayMode(static_cast<int>(display), &want, &closest))
            return false;
        if (SDL_GetWindowDisplayIndex(w) != static_cast<int>(display)) {
            // Full-screen operation takes the display the window is on: move it there
            // first, and let the move be done before the switch (a move still under way
            // would undo the switch's size when it is reported).
            SDL_SetWindowPosition(w, displays_[display].bounds.left, displays_[display].bounds.top);
            // Waits for at most 20 rounds of 10 ms, about 200 ms. The events have to be pumped, as
            // SDL learns of the move from them. After that the switch is tried in either case.
            for (int i = 0; i < 20 && SDL_GetWindowDisplayIndex(w) != static_cast<int>(display); ++i) {
                SDL_PumpEvents();
                SDL_Delay(10);
            }
        }
        // The mode is set first, because SDL_SetWindowFullscreen switches the display to the mode
        // the window holds at that moment.
        if (SDL_SetWindowDisplayMode(w, &closest) != 0 || SDL_SetWindowFullscreen(w, SDL_WINDOW_FULLSCREEN) != 0) {
            std::fprintf(stderr, "afterimage: full-screen operation refused: %s\n", SDL_GetError());
            return false;
        }
        // From here on the window counts as having no frame, and its geometry events are no longer
        // marked as sizing by the user.
        it->second.fullScreen = true;
        it->second.fullScreenDisplay = display;
        return true;
    }

    void LeaveFullScreen(HostWindowId id) override
    {
        auto it = windows_.find(id);
        if (it == windows_.end() || !it->second.fullScreen)
            return;
        // SDL also puts the display back to its desktop mode here.
        SDL_SetWindowFullscreen(it->second.window, 0);
        // Cleared before the frame is applied, since PlaceInFrame leaves a window marked as
        // full-screen alone.
        it->second.fullScreen = false;
        // The windowed frame was set while SDL kept the full-screen one.
        ApplyFrame(it->second);
    }

    // Copies one rectangle of the framebuffer to the same place in the window. `pitch` is in
    // bytes, and a framebuffer pixel has 4 bytes.
    void Present(HostWindowId id, const std::uint32_t* pixels, int pitch, int fbWidth, int fbHeight, int x, int y,
                 int w, int h) override
    {
        SDL_Window* window = Find(id);
        if (!window)
            return;
        // Asked for at each call, because SDL replaces the surface when the window changes its
        // size.
        SDL_Surface* surface = SDL_GetWindowSurface(window);
        if (!surface)
            return;
        x = std::max(x, 0);
        y = std::max(y, 0);
        // Clips to the framebuffer and to the surface, which may differ while a resize is under
        // way. With x = 600, w = 100, a framebuffer 800 wide and a surface 640 wide, w becomes
        // min(100, 200, 40) = 40.
        w = std::min({w, fbWidth - x, surface->w - x});
        h = std::min({h, fbHeight - y, surface->h - y});
        if (w <= 0 || h <= 0)
            return;
        const auto* src = reinterpret_cast<const std::uint8_t*>(pixels) + static_cast<std::ptrdiff_t>(y) * pitch + x * 4;
        if (SDL_LockSurface(surface) != 0)
            return;
        auto* dst = static_cast<std::uint8_t*>(surface->pixels) + static_cast<std::ptrdiff_t>(y) * surface->pitch +
                    x * surface->format->BytesPerPixel;
        // The source is read as RGB without alpha, so the top byte of each pixel has no effect.
        // SDL converts it to whatever format the surface has.
        SDL_ConvertPixels(w, h, SDL_PIXELFORMAT_RGB888, src, pitch, surface->format->format, dst, surface->pitch);
        SDL_UnlockSurface(surface);
        SDL_Rect r{x, y, w, h};
        SDL_UpdateWindowSurfaceRects(window, &r, 1);
    }

    void SetCursorVisible(bool visible) override { SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE); }
    // When the image is not valid or SDL cannot make a cursor of it, the previous cursor stays.
    void SetCursorImage(int width, int height, int hotX, int hotY, const std::uint32_t* argb) override
    {
        if (!argb || width <= 0 || height <= 0)
            return;
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(argb), width, height, 32,
                                                            width * 4, SDL_PIXELFORMAT_ARGB8888);
        if (!s)
            return;
        SDL_Cursor* c = SDL_CreateColorCursor(s, hotX, hotY);
        SDL_FreeSurface(s);
        if (!c)
            return;
        // The new cursor is set before the old one is freed; freeing the one in use would make SDL
        // fall back to its default cursor for a moment.
        SDL_SetCursor(c);
        if (cursor_)
            SDL_FreeCursor(cursor_);
        cursor_ = c;
    }
    void WarpCursor(int x, int y) override { SDL_WarpMouseGlobal(x, y); }
    POINT CursorPosition() const override
    {
        int x = 0, y = 0;
        SDL_GetGlobalMouseState(&x, &y);
        return {x, y};
    }
    void ConfineCursor(const RECT* rect) override
    {
        // SDL confines to a window: the window under the rectangle's centre gets a mouse
        // rectangle and a grab.
        for (auto& [id, w] : windows_) {
            // Released on all windows first, so that at most one holds the cursor afterwards. A
            // null rectangle ends here, which leaves the cursor free.
            SDL_SetWindowMouseRect(w.window, nullptr);
            SDL_SetWindowGrab(w.window, SDL_FALSE);
        }
        if (!rect)
            return;
        // The first window in id order that contains the centre is taken. If none does, the cursor
        // stays free.
        for (auto& [id, w] : windows_) {
            int wx, wy, ww, wh;
            SDL_GetWindowPosition(w.window, &wx, &wy);
            SDL_GetWindowSize(w.window, &ww, &wh);
            int cx = (rect->left + rect->right) / 2, cy = (rect->top + rect->bottom) / 2;
            if (cx >= wx && cy >= wy && cx < wx + ww && cy < wy + wh) {
                // SDL wants the rectangle relative to the window. For a rectangle from (100, 50)
                // to (300, 150) and a window at (80, 40) it is x 20, y 10, 200 wide and 100 high.
                SDL_Rect r{rect->left - wx, rect->top - wy, rect->right - rect->left, rect->bottom - rect->top};
                SDL_SetWindowMouseRect(w.window, &r);
                SDL_SetWindowGrab(w.window, SDL_TRUE);
                return;
            }
        }
    }

    // A close signal goes ahead of the events already queued. Events that Convert refuses are
    // passed over, so false means that SDL's queue is empty.
    bool PollEvent(Event& event) override
    {
        if (TakeCloseSignal()) {
            event = Event{};
            event.type = EventType::EndRequested;
            return true;
        }
        SDL_Event e;
        while (SDL_PollEvent(&e))
            if (Convert(e, event))
                return true;
        return false;
    }

    bool WaitEvent(Event& event, int timeoutMs) override
    {
        SDL_Event e;
        for (;;) {
            // A negative timeout waits without limit. A close signal ends such a wait through the
            // event that the watcher thread pushes.
            int got = timeoutMs < 0 ? SDL_WaitEvent(&e) : SDL_WaitEventTimeout(&e, timeoutMs);
            if (!got)
                return false;
            if (Convert(e, event))
                return true;
            // An event we do not report: keep waiting, but not past the timeout.
            if (timeoutMs >= 0)
                return PollEvent(event);
        }
    }

private:
    // A window without decoration or in full-screen operation has no frame to count, whatever the
    // record still holds.
    static RECT FrameOf(const SdlWindow& w) { return w.fullScreen || !w.decorated ? RECT{} : w.frame; }

    // A window manager puts a new window's frame where the window was to be, so its area
    // lands lower by the title bar. Once the frame is known the frame goes where the
    // window system has the window's outer rectangle, with the area inside it; the area
    // keeps its size, so a frame thicker than the one counted on makes the window larger.
    // True when the window is moved or its frame changes.
    bool PlaceInFrame(SdlWindow& w)
    {
        int top = 0, left = 0, bottom = 0, right = 0;
        // Runs once for each time a frame is given, and not before the window manager has reported
        // it: a border with neither top nor left counts as not known yet.
        if (w.placed || w.fullScreen || !w.decorated ||
            SDL_GetWindowBordersSize(w.window, &top, &left, &bottom, &right) != 0 || (!top && !left))
            return false;
        w.placed = true;
        const RECT frame{left, top, right, bottom};
        const bool reframed = frame.left != w.frame.left || frame.top != w.frame.top ||
                              frame.right != w.frame.right || frame.bottom != w.frame.bottom;
        // Shifts the area by the difference between the real and the counted frame. If none was
        // counted, the area was to be at (100, 100) and the frame is 4 wide at the left and 28 at
        // the top, the area goes to (104, 128) and the frame's corner to (100, 100).
        w.placeX += frame.left - w.frame.left;
        w.placeY += frame.top - w.frame.top;
        w.frame = frame;
        // Remembered for the next window of the same kind, which then counts the right frame from
        // the start and needs no probe.
        lastFrame_[w.resizable] = frame;
        frameAsked_[w.resizable] = true;
        int x = 0, y = 0;
        SDL_GetWindowPosition(w.window, &x, &y);
        if (x == w.placeX && y == w.placeY)
            return reframed;
        SDL_SetWindowPosition(w.window, w.placeX, w.placeY);
        return true;
    }

    static void ApplyFrame(SdlWindow& w)
    {
        // SDL's own border and size settings go first, so that they are not applied over the more
        // detailed hints set below.
        SDL_SetWindowBordered(w.window, w.decorated ? SDL_TRUE : SDL_FALSE);
        SDL_SetWindowResizable(w.window, w.resizable ? SDL_TRUE : SDL_FALSE);
        if (w.decorated) {
            SetMotifHints(w.window, w);
            w.placed = false;  // a frame given again is placed as a new one
        }
    }

    // A signal wakes a wait in SDL_WaitEvent through an event pushed from this thread
    // (SDL_PushEvent may be called from any thread; a signal handler may not call it).
    void StartSignalWatch()
    {
        // Without a signal descriptor, an event number or a pipe there is no watcher. PollEvent
        // still looks for the signal itself; only the waking of a blocked wait is lost.
        const int signals = CloseSignalDescriptor();
        wakeEvent_ = SDL_RegisterEvents(1);
        if (signals < 0 || wakeEvent_ == static_cast<Uint32>(-1) || pipe(stopPipe_) != 0)
            return;
        // The thread gets copies of the descriptors and the event type, and does not touch the
        // backend object.
        watcher_ = std::thread([signals, stop = stopPipe_[0], type = wakeEvent_] {
            pollfd fds[2] = {{signals, POLLIN, 0}, {stop, POLLIN, 0}};
            // A poll interrupted by a signal is tried again; any other failure ends the thread.
            while (poll(fds, 2, -1) >= 0 || errno == EINTR) {
                // The stop descriptor is tested first, so that no event is pushed once the
                // destructor has asked for the end.
                if (fds[1].revents)
                    return;
                if (fds[0].revents) {
                    SDL_Event e{};
                    e.type = type;
                    SDL_PushEvent(&e);
                    return;  // only the first signal is a request; a second one ends the process
                }
            }
        });
    }

    static DisplayMode Convert(const SDL_DisplayMode& m)
    {
        // SDL gives 0 for an unknown refresh rate, which DisplayMode also uses for that. A
        // negative value is raised to 0, as the field is unsigned.
        return {static_cast<std::uint32_t>(m.w), static_cast<std::uint32_t>(m.h),
                static_cast<std::uint32_t>(std::max(m.refresh_rate, 0)), FormatOf(m.format)};
    }

    // The pointer stays valid until CloseWindow erases the entry; it is null for an unknown id.
    SdlWindow* Record(HostWindowId id)
    {
        auto it = windows_.find(id);
        return it == windows_.end() ? nullptr : &it->second;
    }

    SDL_Window* Find(HostWindowId id) const
    {
        auto it = windows_.find(id);
        return it == windows_.end() ? nullptr : it->second.window;
    }

    // Reports the window as it is now and not the numbers in the SDL event, so several queued
    // changes all carry the latest state. False for a window that is not in the map.
    bool Geometry(HostWindowId id, Event& out)
    {
        if (!Find(id))
            return false;
        WindowState s = State(id);
        out.type = EventType::Geometry;
        out.window = id;
        out.x = s.x;
        out.y = s.y;
        out.width = s.width;
        out.height = s.height;
        out.minimized = s.minimized;
        out.maximized = s.maximized;
        out.userSizing = !s.fullScreen;
        out.frame = s.frame;
        return true;
    }

    // Translates one SDL event. True means that `out` is to be delivered; on false it may be
    // partly filled and must not be used.
    bool Convert(const SDL_Event& e, Event& out)
    {
        out = Event{};
        if (e.type == wakeEvent_) {
            out.type = EventType::EndRequested;
            // PollEvent may have taken the signal before this event came out of the queue. There
            // is then nothing left to take, and the event is dropped, so the request is not
            // reported twice.
            return TakeCloseSignal();
        }
        switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            std::uint8_t vk = VirtualKeyOf(e.key.keysym.scancode);
            if (!vk)
                return false;
            out.type = e.type == SDL_KEYDOWN ? EventType::KeyDown : EventType::KeyUp;
            out.window = e.key.windowID;
            out.vk = vk;
            out.scanCode = ScanCodeOfVirtualKey(vk);
            // The keypad's Enter has the same virtual key as the main one, so its extended flag
            // has to come from the scancode.
            out.extended = IsExtendedVirtualKey(vk) || e.key.keysym.scancode == SDL_SCANCODE_KP_ENTER;
            out.repeat = e.key.repeat != 0;
            return true;
        }
        case SDL_MOUSEMOTION:
            out.type = EventType::MouseMove;
            out.window = e.motion.windowID;
            out.x = e.motion.x;
            out.y = e.motion.y;
            return Find(out.window) != nullptr;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // Extra mouse buttons are not reported.
            if (e.button.button != SDL_BUTTON_LEFT && e.button.button != SDL_BUTTON_RIGHT &&
                e.button.button != SDL_BUTTON_MIDDLE)
                return false;
            out.type = e.type == SDL_MOUSEBUTTONDOWN ? EventType::MouseButtonDown : EventType::MouseButtonUp;
            out.window = e.button.windowID;
            out.button = e.button.button == SDL_BUTTON_LEFT    ? MouseButton::Left
                         : e.button.button == SDL_BUTTON_RIGHT ? MouseButton::Right
                                                               : MouseButton::Middle;
            out.x = e.button.x;
            out.y = e.button.y;
            return Find(out.window) != nullptr;
        case SDL_MOUSEWHEEL: {
            out.type = EventType::MouseWheel;
            out.window = e.wheel.windowID;
            // With reversed scrolling SDL turns the sign round; it is turned back, so a flipped 1
            // becomes -1.
            out.wheelDelta = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
            int x, y;
            // The mouse position is asked for separately, as it is not taken from the wheel event.
            SDL_GetMouseState(&x, &y);
            out.x = x;
            out.y = y;
            // A wheel event without vertical movement, such as sideways scrolling, is dropped.
            return out.wheelDelta != 0 && Find(out.window) != nullptr;
        }
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
            case SDL_WINDOWEVENT_MOVED:
                // A move event is often the first moment at which the frame is known, so
                // PlaceInFrame gets its chance here. If it moves the window, this position is
                // already out of date, and it is held back from the program until the window is
                // where it belongs.
                if (auto it = windows_.find(e.window.windowID); it != windows_.end() && PlaceInFrame(it->second)) {
                    int x = 0, y = 0;
                    SDL_GetWindowPosition(it->second.window, &x, &y);
                    if (x != it->second.placeX || y != it->second.placeY)
                        return false;  // not where the window system has it yet
                }
                return Geometry(e.window.windowID, out);
            // SIZE_CHANGED comes for sizes set by the program as well as by the user, so SDL's
            // separate RESIZED event is not needed and would report a user's resize twice.
            case SDL_WINDOWEVENT_SIZE_CHANGED:
            case SDL_WINDOWEVENT_MINIMIZED:
            case SDL_WINDOWEVENT_MAXIMIZED:
            case SDL_WINDOWEVENT_RESTORED:
                return Geometry(e.window.windowID, out);
            case SDL_WINDOWEVENT_EXPOSED:
                out.type = EventType::Exposed;
                out.window = e.window.windowID;
                return Find(out.window) != nullptr;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                out.type = EventType::FocusGained;
                out.window = e.window.windowID;
                return Find(out.window) != nullptr;
            case SDL_WINDOWEVENT_FOCUS_LOST:
                out.type = EventType::FocusLost;
                out.window = e.window.windowID;
                return Find(out.window) != nullptr;
            case SDL_WINDOWEVENT_CLOSE:
                out.type = EventType::CloseRequested;
                out.window = e.window.windowID;
                return Find(out.window) != nullptr;
            default:
                return false;
            }
        default:
            return false;
        }
    }

    // Filled in Start and not changed afterwards, so the reference that Displays returns stays
    // good for the backend's lifetime.
    std::vector<Display> displays_;
    std::map<HostWindowId, SdlWindow> windows_;
    // The frame the window manager gave a window last, fixed-size [0] and sizable [1].
    mutable RECT lastFrame_[2]{};
    // Mutable because ExpectedFrame is const and still has to note that it has asked.
    mutable bool frameAsked_[2]{};
    SDL_Cursor* cursor_ = nullptr;
    bool started_ = false;
    Uint32 wakeEvent_ = static_cast<Uint32>(-1);
    // The watcher polls [0], the destructor writes to [1]; -1 marks a pipe that was not made.
    int stopPipe_[2] = {-1, -1};
    std::thread watcher_;
};

}  // namespace

// Returns null when SDL video cannot start or reports no display.
std::unique_ptr<Backend> CreateSdlBackend()
{
    auto backend = std::make_unique<SdlBackend>();
    if (!backend->Start()) {
        // Printed before the cleanup, whose SDL calls could replace the error text.
        std::fprintf(stderr, "afterimage: SDL video cannot start: %s\n", SDL_GetError());
        // The destructor makes SDL calls of its own, so it has to run before SDL_Quit.
        backend.reset();
        SDL_Quit();  // what a failed start set up (its D-Bus connection) goes too
        return nullptr;
    }
    return backend;
}

}  // namespace platform::host
