// Host events become messages: keys and mouse as posted input (after WM_NCHITTEST and
// WM_SETCURSOR are sent), window geometry as WM_WINDOWPOSCHANGED / WM_SIZE / WM_MOVE with
// the size-move bracket around user drags, focus as activation, and close requests as
// WM_SYSCOMMAND SC_CLOSE.
#include <algorithm>

#include "win32/run_control.h"
#include "win32/window_manager.h"

namespace platform::win32 {

namespace {

using Clock = std::chrono::steady_clock;

// A host that reports only size changes during a frame drag has its burst closed when no
// change has come for this long.
constexpr auto kSizeMoveSettle = std::chrono::milliseconds(250);

// Folds the left and right variants of Shift, Ctrl and Alt into one code. OnKey uses it for the
// message's wParam, the repeat test and the toggle keys, while the key tables keep the
// side-specific code as well.
std::uint8_t GenericKey(std::uint8_t vk)
{
    switch (vk) {
    case VK_LSHIFT:
    case VK_RSHIFT: return VK_SHIFT;
    case VK_LCONTROL:
    case VK_RCONTROL: return VK_CONTROL;
    case VK_LMENU:
    case VK_RMENU: return VK_MENU;
    default: return vk;
    }
}

// OnKey stores a key only under the code the host reports, so a left Shift press sets VK_LSHIFT
// and not VK_SHIFT. The generic codes are therefore worked out here from all three entries: with
// both Shift keys held, releasing one still leaves Shift down.
bool AsyncDown(std::uint8_t vk)
{
    const InputState& in = System().input;
    switch (vk) {
    case VK_SHIFT: return in.asyncDown[VK_SHIFT] || in.asyncDown[VK_LSHIFT] || in.asyncDown[VK_RSHIFT];
    case VK_CONTROL: return in.asyncDown[VK_CONTROL] || in.asyncDown[VK_LCONTROL] || in.asyncDown[VK_RCONTROL];
    case VK_MENU: return in.asyncDown[VK_MENU] || in.asyncDown[VK_LMENU] || in.asyncDown[VK_RMENU];
    default: return in.asyncDown[vk] != 0;
    }
}

// The focus window comes first. Without a live one, the active window takes the keys, but only
// while the application is active. On null the callers drop the key or the text.
HWND KeyboardTarget()
{
    WindowSystem& s = System();
    if (s.focus && LookupWindow(s.focus))
        return s.focus;
    if (s.appActive && s.active && LookupWindow(s.active))
        return s.active;
    return nullptr;
}

void OnKey(const host::Event& e)
{
    WindowSystem& s = System();
    InputState& in = s.input;
    const bool down = e.type == host::EventType::KeyDown;
    const std::uint8_t vk = e.vk;
    const std::uint8_t generic = GenericKey(vk);
    // Both earlier states must be read before the table is written below. wasDown tells an
    // auto-repeat from a first press, and altBefore still knows about an Alt that this very event
    // releases.
    const bool wasDown = AsyncDown(generic);
    const bool altBefore = AsyncDown(VK_MENU);

    in.asyncDown[vk] = down;
    // The pressed mark stays until GetAsyncKeyState reads it, so a tap between two samples is not
    // lost. That function looks up a single index, hence one mark for the side-specific code and
    // one for the generic code.
    if (down)
        in.asyncPressed[vk] = in.asyncPressed[generic] = 1;
    // Only the first press flips the toggle; auto-repeat of a held Caps Lock would otherwise
    // switch it back and forth.
    if (down && !wasDown && (generic == VK_CAPITAL || generic == VK_NUMLOCK || generic == VK_SCROLL))
        in.toggled[generic] ^= 1;

    // Alt or F10 pressed and released alone opens the menu bar.
    if (down && !wasDown)
        in.menuKeyArmed = generic == VK_MENU || generic == VK_F10;
    else if (down && generic != VK_MENU && generic != VK_F10)
        in.menuKeyArmed = false;

    // On a release the table may already show Alt as up, so the state from before the event
    // decides. The release of Alt itself thus still carries the Alt bit in lParam.
    const bool alt = down ? AsyncDown(VK_MENU) : altBefore;
    const bool ctrl = AsyncDown(VK_CONTROL);
    // Alt together with Ctrl counts as ordinary typing, as AltGr needs, so it gives WM_KEYDOWN.
    // F10 is a system key whatever else is held.
    const bool system = (alt && !ctrl) || generic == VK_F10 || (generic == VK_MENU && !ctrl);
    UINT message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);

    // The key tables are already updated at this point, so GetAsyncKeyState sees the key even when
    // no window takes the message.
    HWND target = KeyboardTarget();
    if (!target)
        return;
    if (!s.focus)
        message = down ? WM_SYSKEYDOWN : WM_SYSKEYUP;  // no focus: keys go to the active window as system keys
    Window* tw = LookupWindow(target);
    if (!tw || !tw->enabled)
        return;
    // Repeat count 1, scan code from bit 16, extended key in bit 24, Alt in bit 29, previous state
    // in bit 30, release in bit 31. For scan code 0x1E without Alt, the first press gives
    // 0x001E0001, a repeat 0x401E0001 and the release 0xC01E0001.
    auto lParam = static_cast<LPARAM>(1u | (static_cast<std::uint32_t>(e.scanCode) << 16) |
                                      (e.extended ? 1u << 24 : 0u) | (alt && message != WM_KEYUP ? 1u << 29 : 0u) |
                                      (down ? (wasDown ? 1u << 30 : 0u) : (1u << 30)) | (down ? 0u : 1u << 31));
    POINT pt{};
    GetCursorPos(&pt);
    // wParam holds the generic code, so a program that must tell left from right has only the scan
    // code and the extended bit to go by.
    PostInput(MSG{target, message, generic, lParam, MessageTime(), pt});
}

// The first index is the client flag, with false choosing the non-client row. The second is the
// button's enum value, so host::MouseButton must keep the order left, right, middle.
UINT MouseMessage(host::EventType type, host::MouseButton button, bool client)
{
    static const UINT down[2][3] = {{WM_NCLBUTTONDOWN, WM_NCRBUTTONDOWN, WM_NCMBUTTONDOWN},
                                    {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN}};
    static const UINT up[2][3] = {{WM_NCLBUTTONUP, WM_NCRBUTTONUP, WM_NCMBUTTONUP},
                                  {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP}};
    int b = static_cast<int>(button);
    switch (type) {
    case host::EventType::MouseButtonDown: return down[client][b];
    case host::EventType::MouseButtonUp: return up[client][b];
    default: return client ? WM_MOUSEMOVE : WM_NCMOUSEMOVE;
    }
}

// OnMouse calls this after it has updated the button table, so a press includes its own button and
// a release no longer does. The result is queued with the event and keeps the keys as they were at
// that time.
WPARAM MouseKeyState()
{
    WPARAM mk = 0;
    if (AsyncDown(VK_LBUTTON))
        mk |= MK_LBUTTON;
    if (AsyncDown(VK_RBUTTON))
        mk |= MK_RBUTTON;
    if (AsyncDown(VK_MBUTTON))
        mk |= MK_MBUTTON;
    if (AsyncDown(VK_SHIFT))
        mk |= MK_SHIFT;
    if (AsyncDown(VK_CONTROL))
        mk |= MK_CONTROL;
    return mk;
}

// The deepest visible child of `w` under a point in w's window coordinates.
Window* ChildAt(Window* w, POINT p)
{
    // A point on the frame or caption belongs to the window itself; children lie only within the
    // client area.
    RECT client = ClientRectInWindow(*w);
    if (p.x < client.left || p.y < client.top || p.x >= client.right || p.y >= client.bottom)
        return w;
    // Child rectangles are relative to the parent's client area. With the client area at (8, 30),
    // the window point (20, 50) becomes (12, 20).
    POINT pc{p.x - client.left, p.y - client.top};
    // The first visible child in list order that contains the point wins, and the search goes down
    // into it without trying later siblings. Disabled children are found too; ConvertMouse deals
    // with them.
    for (HWND h : w->children) {
        Window* c = LookupWindow(h);
        if (c && c->visible && pc.x >= c->rect.left && pc.x < c->rect.right && pc.y >= c->rect.top &&
            pc.y < c->rect.bottom)
            return ChildAt(c, POINT{pc.x - c->rect.left, pc.y - c->rect.top});
    }
    return w;
}

// Updates the button state at once but leaves hit testing and activation to ConvertMouse, because
// those send messages into the program. Only the wheel is posted directly.
void OnMouse(Window& top, const host::Event& e)
{
    WindowSystem& s = System();
    InputState& in = s.input;
    RECT client = ClientRectInWindow(top);
    POINT p{e.x, e.y};
    if (e.clientCoordinates) {
        p.x += client.left;
        p.y += client.top;
    }
    POINT origin = WindowOriginOnScreen(top);
    POINT screen{origin.x + p.x, origin.y + p.y};
    if (e.clientCoordinates) {
        // Scripted mouse actions move the (virtual) cursor too; a confined cursor stops at
        // its rectangle.
        Host().WarpCursor(screen.x, screen.y);
        // The cursor may have stopped short of the requested point, so its real position is read
        // back. With the window at (100, 100), a request for screen x 600 that stops at 500 gives
        // p.x = 400.
        screen = Host().CursorPosition();
        p = {screen.x - origin.x, screen.y - origin.y};
    }
    const int button = static_cast<int>(e.button);
    static const std::uint8_t buttonKeys[3] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON};
    if (e.type == host::EventType::MouseButtonDown)
        in.asyncDown[buttonKeys[button]] = in.asyncPressed[buttonKeys[button]] = 1;
    else if (e.type == host::EventType::MouseButtonUp)
        in.asyncDown[buttonKeys[button]] = 0;

    // The wheel goes to the focus window, not the one under the pointer, and carries screen
    // coordinates. One notch is 120 units: a delta of -1 becomes -120, stored as 0xFF88 in the
    // high word.
    if (e.type == host::EventType::MouseWheel) {
        HWND target = s.focus ? s.focus : top.handle;
        PostInput(MSG{target, WM_MOUSEWHEEL,
                      MAKEWPARAM(static_cast<WORD>(MouseKeyState()), static_cast<WORD>(static_cast<SHORT>(e.wheelDelta * 120))),
                      MAKELPARAM(screen.x, screen.y), MessageTime(), screen});
        return;
    }
    // A move to the point last seen is dropped, so a host that repeats its position does not flood
    // the queue. Button events pass even when the pointer stood still.
    if (e.type == host::EventType::MouseMove && screen.x == in.lastMouse.x && screen.y == in.lastMouse.y)
        return;
    in.lastMouse = screen;
    // The copy is in window coordinates with the client flag cleared, which is the form
    // ConvertMouse reads.
    host::Event queued = e;
    queued.x = p.x;
    queued.y = p.y;
    queued.clientCoordinates = false;
    QueueMouse(top.handle, queued, MouseKeyState());
}

}  // namespace

// Turns a queued event into the message the program receives, or returns false when there is none
// to deliver. The messages sent on the way run program code that may destroy the window, so the
// handle is looked up again after them.
bool ConvertMouse(const host::Event& e, HWND topHandle, WPARAM mouseKeys, MSG* out)
{
    WindowSystem& s = System();
    InputState& in = s.input;
    Window* top = LookupWindow(topHandle);
    if (!top)
        return false;
    POINT p{e.x, e.y};
    POINT origin = WindowOriginOnScreen(*top);
    POINT screen{origin.x + p.x, origin.y + p.y};
    // A capture window receives the mouse wherever the pointer is, and its hit code is taken as
    // HTCLIENT without asking, so its messages are client messages even outside its area.
    Window* target = in.capture ? LookupWindow(in.capture) : ChildAt(top, p);
    if (!target)
        return false;
    HWND handle = target->handle;
    UINT probe = MouseMessage(e.type, e.button, true);
    // Either the window itself or its top-level window being disabled is enough to block the
    // input.
    bool disabled = !target->enabled || !TopLevelOf(target)->enabled;
    if (disabled) {
        // A disabled window (e.g. the owner of a modal dialog) gets no mouse input.
        SendMessageA(handle, WM_SETCURSOR, reinterpret_cast<WPARAM>(handle), MAKELPARAM(HTERROR, probe));
        return false;
    }
    LRESULT hit = in.capture ? HTCLIENT : SendMessageA(handle, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
    if (!LookupWindow(handle))
        return false;
    const bool inClient = hit == HTCLIENT;
    UINT message = MouseMessage(e.type, e.button, inClient);
    if (e.type == host::EventType::MouseButtonDown) {
        Window* t = TopLevelOf(LookupWindow(handle));
        if (t && (!s.appActive || s.active != t->handle)) {
            // The reply settles two separate questions: whether to activate the window, and
            // whether to swallow the click. MA_ACTIVATEANDEAT activates and drops the click;
            // MA_NOACTIVATE leaves activation alone and still delivers it.
            LRESULT ma = SendMessageA(handle, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(t->handle), MAKELPARAM(hit, message));
            if (ma != MA_NOACTIVATE && ma != MA_NOACTIVATEANDEAT && LookupWindow(t->handle))
                ActivateWindow(t->handle, false);
            if (ma == MA_NOACTIVATEANDEAT || ma == MA_ACTIVATEANDEAT)
                return false;
        }
    }
    if (!LookupWindow(handle))
        return false;
    SendMessageA(handle, WM_SETCURSOR, reinterpret_cast<WPARAM>(handle), MAKELPARAM(hit, message));
    if (!LookupWindow(handle))
        return false;
    // Client messages carry client coordinates and the MK_ flags. Non-client messages carry screen
    // coordinates and the hit code instead.
    if (inClient) {
        POINT cp = screen;
        ScreenToClient(handle, &cp);
        *out = MSG{handle, message, mouseKeys, MAKELPARAM(cp.x, cp.y), MessageTime(), screen};
    } else {
        *out = MSG{handle, message, static_cast<WPARAM>(hit), MAKELPARAM(screen.x, screen.y), MessageTime(), screen};
    }
    return true;
}

namespace {

// Only the first change of a burst sends WM_ENTERSIZEMOVE; each later one just moves the deadline
// another 250 ms ahead. The flag is set before sending, so a nested call does not open a second
// bracket.
void BeginSizeMove(Window& w)
{
    if (!w.inSizeMove) {
        w.inSizeMove = true;
        SendMessageA(w.handle, WM_ENTERSIZEMOVE, 0, 0);
    }
    if (Window* live = LookupWindow(w.handle))
        live->sizeMoveSettle = Clock::now() + kSizeMoveSettle;
}

void EndSizeMove(HWND handle)
{
    Window* w = LookupWindow(handle);
    if (!w || !w->inSizeMove)
        return;
    w->inSizeMove = false;
    SendMessageA(handle, WM_EXITSIZEMOVE, 0, 0);
    // On Windows the drag's modal loop returns to the program's loop here. A loop that
    // paused for the drag now waits in GetMessage, and the host may have nothing more to
    // say (the pointer is elsewhere): a message wakes it to render again.
    if (LookupWindow(handle))
        PostMessageA(handle, WM_NULL, 0, 0);
}

void OnGeometry(Window& w, const host::Event& e)
{
    HWND handle = w.handle;
    const ShowState reported = e.minimized ? ShowState::Minimized : e.maximized ? ShowState::Maximized : ShowState::Normal;
    const bool stateChanged = reported != w.hostShow;
    w.hostShow = reported;
    RECT r{e.x, e.y, e.x + e.width, e.y + e.height};
    // The window manager's frame, as the area is placed in it.
    const RECT frame = w.fullScreen ? w.frame : e.frame;
    const bool reframed = frame.left != w.frame.left || frame.top != w.frame.top || frame.right != w.frame.right ||
                          frame.bottom != w.frame.bottom;
    if (stateChanged && reported != w.show) {
        // The user changed the state through the host (title-bar buttons, window manager).
        if (w.show == ShowState::Normal)
            w.normalRect = w.rect;
        if (reported == ShowState::Minimized) {
            w.restoreMaximized = w.show == ShowState::Maximized;
            r = w.rect;
        }
        EndSizeMove(handle);
        if (Window* live = LookupWindow(handle))
            ApplyWindowPosition(*live, r, reported, SWP_NOZORDER | SWP_NOACTIVATE, true, nullptr, &frame);
        return;
    }
    // A host that did not follow a state we set (no window manager to minimize or
    // maximize) keeps reporting its old state: that is no change by the user.
    if (reported != w.show || reported == ShowState::Minimized)
        return;
    if (!reframed && r.left == w.rect.left && r.top == w.rect.top && r.right == w.rect.right &&
        r.bottom == w.rect.bottom)
        return;  // what we set ourselves, reported back
    const bool resized = r.right - r.left != w.rect.right - w.rect.left || r.bottom - r.top != w.rect.bottom - w.rect.top;
    // A drag of the frame is bracketed; a move alone (e.g. a window manager placing the
    // window) is only a WM_MOVE, since a host tells no drag from a placement.
    if (e.userSizing && resized && reported == ShowState::Normal && !w.fullScreen) {
        BeginSizeMove(w);
        if (!LookupWindow(handle))
            return;
    }
    if (Window* live = LookupWindow(handle)) {
        if (reported == ShowState::Normal)
            live->normalRect = r;
        ApplyWindowPosition(*live, r, reported, SWP_NOZORDER | SWP_NOACTIVATE, true, nullptr, &frame);
    }
}

// A user action asked for by the headless script, carried out as the user's action would
// be: sizing and moving in a size-move bracket, the show states through WM_SYSCOMMAND.
void OnRequest(Window& w, const host::Event& e)
{
    HWND handle = w.handle;
    switch (e.request) {
    case host::Request::Resize:
    case host::Request::Move: {
        // A minimized, maximized or full-screen window has no frame to drag, so the request is
        // ignored.
        if (w.show != ShowState::Normal || w.fullScreen)
            return;
        if (e.request == host::Request::Resize) {
            // As at the start of a drag of the frame: the limits are asked for again.
            QueryMinMax(w);
            if (!LookupWindow(handle))
                return;
        }
        RECT r = w.rect;
        if (e.request == host::Request::Resize) {
            RECT client = ClientRectInWindow(w);
            // The requested height is that of the client area. In a window 630 high with a client
            // height of 600, the difference of 30 turns a request for 480 into 510.
            LONG nonClient = (w.rect.bottom - w.rect.top) - (client.bottom - client.top);
            // std::clamp needs its lower bound not to exceed the upper, so a maximum below the
            // minimum is raised to it and the minimum wins.
            LONG width = std::clamp<LONG>(e.width, w.minTrack.x, std::max(w.minTrack.x, w.maxTrack.x));
            LONG height = std::clamp<LONG>(e.height + nonClient, w.minTrack.y, std::max(w.minTrack.y, w.maxTrack.y));
            r.right = r.left + width;
            r.bottom = r.top + height;
        } else {
            r = {e.x, e.y, e.x + (r.right - r.left), e.y + (r.bottom - r.top)};
        }
        // This bracket is closed at the end of the same request, so it sets no settle deadline.
        w.inSizeMove = true;
        SendMessageA(handle, WM_ENTERSIZEMOVE, 0, 0);
        if (Window* live = LookupWindow(handle)) {
            live->normalRect = r;
            // The last argument is false, unlike in OnGeometry, because this change starts here
            // and not in the host.
            ApplyWindowPosition(*live, r, ShowState::Normal, SWP_NOZORDER | SWP_NOACTIVATE, false);
        }
        EndSizeMove(handle);
        return;
    }
    case host::Request::Minimize:
        SendMessageA(handle, WM_SYSCOMMAND, SC_MINIMIZE, 0);
        return;
    case host::Request::Maximize:
        SendMessageA(handle, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
        return;
    case host::Request::Restore:
        SendMessageA(handle, WM_SYSCOMMAND, SC_RESTORE, 0);
        return;
    case host::Request::None:
        return;
    }
}

void HandleHostEvent(const host::Event& e)
{
    WindowSystem& s = System();
    Window* w = e.window ? WindowOfHost(e.window) : LookupWindow(s.mainWindow);
    switch (e.type) {
    case host::EventType::KeyDown:
    case host::EventType::KeyUp:
        OnKey(e);
        return;
    case host::EventType::EndRequested:
        PostCloseRequest();
        return;
    case host::EventType::Text:
        if (HWND target = KeyboardTarget())
            for (char c : e.text)
                PostInput(MSG{target, WM_CHAR, static_cast<unsigned char>(c), 1, MessageTime(), {}});
        return;
    default:
        break;
    }
    if (!w)
        return;
    switch (e.type) {
    case host::EventType::MouseMove:
    case host::EventType::MouseButtonDown:
    case host::EventType::MouseButtonUp:
    case host::EventType::MouseWheel:
        OnMouse(*w, e);
        return;
    case host::EventType::Geometry: {
        HWND handle = w->handle;
        OnGeometry(*w, e);
        // A host may have dropped the window's pixels with its old surface: show them again.
        if (Window* live = LookupWindow(handle); live && live->framebuffer && live->show != ShowState::Minimized)
            PresentWindow(*live, RECT{0, 0, live->framebuffer->width, live->framebuffer->height});
        return;
    }
    case host::EventType::Request:
        OnRequest(*w, e);
        return;
    case host::EventType::Exposed:
        if (w->framebuffer)
            PresentWindow(*w, RECT{0, 0, w->framebuffer->width, w->framebuffer->height});
        return;
    case host::EventType::FocusGained:
        if (w->visible && w->enabled) {
            ActivateWindow(w->handle, true);
        } else if (HWND popup = EnabledPopupOf(w->handle)) {
            // A disabled owner that the user activated (e.g. by a click) brings its modal
            // dialog forward, as on Windows: the dialog is what takes input.
            if (Window* p = LookupWindow(popup); p && p->hostId)
                Host().Raise(p->hostId);
            ActivateWindow(popup, true);
        } else if (s.lastActive && LookupWindow(s.lastActive)) {
            ActivateWindow(s.lastActive, true);
        }
        return;
    case host::EventType::FocusLost:
        // A report about a window that is no longer the active one is stale: activation
        // already moved on within the program (e.g. to a dialog).
        if (!e.window || s.active == w->handle)
            DeactivateApplication();
        return;
    case host::EventType::CloseRequested:
        if (w->enabled)
            PostMessageA(w->handle, WM_SYSCOMMAND, SC_CLOSE, 0);
        return;
    default:
        return;
    }
}

void SettleSizeMoves()
{
    auto now = Clock::now();
    // Works on a copy, since a WM_EXITSIZEMOVE handler may create or destroy windows and so change
    // the list during the loop.
    std::vector<HWND> tops = System().topLevels;
    for (HWND h : tops)
        if (Window* w = LookupWindow(h); w && w->inSizeMove && w->sizeMoveSettle <= now)
            EndSizeMove(h);
}

// Milliseconds until the next open bracket is due, or -1 when none is open. PumpHost uses it to
// wake in time even if no further event comes.
int SettleTimeoutMs()
{
    int best = -1;
    auto now = Clock::now();
    for (HWND h : System().topLevels) {
        Window* w = LookupWindow(h);
        if (!w || !w->inSizeMove)
            continue;
        // The cast rounds down, so 1 is added: with 249.6 ms left, waiting 249 would wake too
        // early to close anything, while 250 is enough.
        int ms = w->sizeMoveSettle <= now
                     ? 0
                     : static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(w->sizeMoveSettle - now).count()) + 1;
        best = best < 0 ? ms : std::min(best, ms);
    }
    return best;
}

// A negative value means no limit, so a plain minimum would be wrong: -1 and 40 must give 40. Two
// negatives stay negative.
int MinTimeout(int a, int b)
{
    if (a < 0)
        return b;
    if (b < 0)
        return a;
    return std::min(a, b);
}

}  // namespace

// With wait set, blocks for at most one event, up to the nearest timer, settle or run-length
// deadline. It then drains what is queued without blocking.
void PumpHost(bool wait)
{
    host::Backend& backend = Host();
    host::Event e;
    if (wait) {
        int timeout = MinTimeout(MinTimeout(NextTimerTimeoutMs(), SettleTimeoutMs()), RunLengthTimeoutMs());
        // Checked before blocking, so a run that no event or deadline can move on is asked to
        // close instead of waiting forever.
        if (NothingCanCome(timeout)) {
            RequestClose();
            return;
        }
        if (backend.WaitEvent(e, timeout))
            HandleHostEvent(e);
    }
    while (backend.PollEvent(e))
        HandleHostEvent(e);
    // Comes after the drain, so a size change still in the queue extends its bracket before the
    // deadline is tested.
    SettleSizeMoves();
}

}  // namespace platform::win32
