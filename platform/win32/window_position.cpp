// Window geometry: rectangles, coordinates, SetWindowPos, ShowWindow and the show states,
// the tracking limits of WM_GETMINMAXINFO, and AdjustWindowRect.
#include <algorithm>

#include "win32/menu_seam.h"
#include "win32/window_manager.h"

namespace platform::win32 {

namespace {

// Client rectangles are kept in window coordinates, below any menu bar, so only their extent is
// comparable before and after a change.
SIZE ClientSizeOf(const Window& w)
{
    RECT c = ClientRectInWindow(w);
    return {c.right - c.left, c.bottom - c.top};
}

// The display's position comes from its bounds and its size from the current mode, because the two
// can differ: bounds starting at 1920,0 with a 1280x720 mode give {1920, 0, 3200, 720}. If the
// host reports an index outside the display list, the system screen size at origin 0,0 stands in.
RECT WorkArea(const Window& w)
{
    const auto& displays = platform::host::Displays();
    unsigned index = platform::host::DisplayOfWindow(w.handle);
    if (index < displays.size()) {
        platform::host::DisplayMode mode = platform::host::CurrentDisplayMode(index);
        RECT b = displays[index].bounds;
        return {b.left, b.top, b.left + static_cast<LONG>(mode.width), b.top + static_cast<LONG>(mode.height)};
    }
    return {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Sends the host the state already stored in `w`, so it must run after `rect` and `show` are
// updated. `before` keeps an unchanged show state from being requested again.
void PushToHost(Window& w, ShowState before)
{
    // Windows without a host window of their own, such as children, have nothing to push.
    if (!w.hostId)
        return;
    platform::host::Backend& host = Host();
    if (w.show != before) {
        if (w.show == ShowState::Minimized)
            host.Minimize(w.hostId);
        else if (w.show == ShowState::Maximized)
            host.Maximize(w.hostId);
        else
            host.Restore(w.hostId);
    }
    // A minimized window still holds its earlier area in `rect`, and a full-screen one is not
    // sized by it, so neither sends geometry.
    if (w.show != ShowState::Minimized && !w.fullScreen)
        host.SetGeometry(w.hostId, w.rect.left, w.rect.top, w.rect.right - w.rect.left, w.rect.bottom - w.rect.top);
}

}  // namespace

// Offers default limits to the window procedure through WM_GETMINMAXINFO, then stores what the
// procedure left in the structure. Child windows are skipped.
void QueryMinMax(Window& w)
{
    if (w.style & WS_CHILD)
        return;
    RECT work = WorkArea(w);
    MINMAXINFO mmi{};
    mmi.ptMaxSize = {work.right - work.left, work.bottom - work.top};
    mmi.ptMaxPosition = {work.left, work.top};
    mmi.ptMinTrackSize = {GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
    mmi.ptMaxTrackSize = {GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
    HWND handle = w.handle;
    SendMessageA(handle, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
    // The handler may have destroyed the window, so `w` must not be used after the send; the
    // handle is looked up afresh.
    Window* live = LookupWindow(handle);
    if (!live)
        return;
    live->minTrack = {std::max<LONG>(mmi.ptMinTrackSize.x, 0), std::max<LONG>(mmi.ptMinTrackSize.y, 0)};
    // The maximum is never allowed below the minimum: a handler that answers minimum 640 and
    // maximum 320 ends up with 640 for both.
    live->maxTrack = {std::max(mmi.ptMaxTrackSize.x, live->minTrack.x), std::max(mmi.ptMaxTrackSize.y, live->minTrack.y)};
    if (live->hostId) {
        const RECT& f = live->frame;
        // Tracking sizes include the frame but the host sizes the area inside it: a minimum width
        // of 200 with 4-pixel side borders is pushed as 192.
        Host().SetMinimumSize(live->hostId, live->minTrack.x - f.left - f.right, live->minTrack.y - f.top - f.bottom);
    }
}

// Works in a fixed order: ask the program, measure the old state, store the new one, tell the
// host, notify the program, then invalidate what changed. `rect` is the area without its frame,
// while both position messages carry the rectangle with it. Any message can destroy the window, so
// `window` is dropped for a fresh lookup after each send that is followed by more work.
void ApplyWindowPosition(Window& window, RECT rect, ShowState show, UINT flags, bool fromHost, const SIZE* clientBefore,
                         const RECT* frame)
{
    HWND handle = window.handle;
    // The program sees window rectangles: the area with its frame.
    RECT outer = WithFrame(rect, frame ? *frame : window.frame);
    WINDOWPOS wp{handle, nullptr, outer.left, outer.top, outer.right - outer.left, outer.bottom - outer.top, flags};
    if (!(flags & SWP_NOSENDCHANGING)) {
        SendMessageA(handle, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
        if (!LookupWindow(handle))
            return;
        // The program may have edited the proposal. With frame {4, 30, 4, 4}, an answer of 100,100
        // sized 408x334 becomes the area {104, 130, 504, 430}. Edits are ignored for a host
        // change, which has already happened.
        if (!fromHost)
            rect = WithoutFrame(RECT{wp.x, wp.y, wp.x + std::max(wp.cx, 0), wp.y + std::max(wp.cy, 0)}, window.frame);
        if (frame)
            window.frame = *frame;
    }
    Window* w = LookupWindow(handle);
    if (!w)
        return;
    // Measured only after WM_WINDOWPOSCHANGING, since its handler may itself have moved or resized
    // the window. `clientBefore` replaces the measured client size when the caller supplies one.
    const ShowState showBefore = w->show;
    const SIZE sizeBefore = clientBefore ? *clientBefore : ClientSizeOf(*w);
    const POINT originBefore = ClientOriginOnScreen(*w);
    const SIZE windowBefore{w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
    const RECT rectBefore = w->rect;
    const RECT outerBefore = WithFrame(w->rect, w->frame);
    if (frame)
        w->frame = *frame;
    w->rect = rect;
    w->show = show;
    // Minimizing leaves the framebuffer at its old size.
    if (show != ShowState::Minimized)
        SyncFramebuffer(*w);
    const SIZE sizeAfter = ClientSizeOf(*w);
    const POINT originAfter = ClientOriginOnScreen(*w);
    // A change of show state counts as both sized and moved, so minimizing still reports a change
    // although `rect` stays the same.
    const bool sized = sizeAfter.cx != sizeBefore.cx || sizeAfter.cy != sizeBefore.cy || show != showBefore;
    const bool moved = originAfter.x != originBefore.x || originAfter.y != originBefore.y || show != showBefore;
    if (!fromHost)
        PushToHost(*w, showBefore);

    // A new frame resizes the window rectangle, not the client area: WM_SIZE all the same,
    // as for any change of the window's size.
    outer = WithFrame(rect, w->frame);
    const bool outerSized = sized || outer.right - outer.left != outerBefore.right - outerBefore.left ||
                            outer.bottom - outer.top != outerBefore.bottom - outerBefore.top;
    wp = {handle, nullptr, outer.left, outer.top, outer.right - outer.left, outer.bottom - outer.top,
          flags | (moved ? 0u : SWP_NOMOVE) | (outerSized ? 0u : SWP_NOSIZE)};
    // The caller's own SWP_NOMOVE or SWP_NOSIZE is cleared when the change really happened, for
    // example when the program altered the size during WM_WINDOWPOSCHANGING of a move-only call.
    wp.flags &= ~(moved ? SWP_NOMOVE : 0u);
    wp.flags &= ~(outerSized ? SWP_NOSIZE : 0u);
    if (moved || outerSized || (flags & SWP_FRAMECHANGED))
        SendMessageA(handle, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));

    if (!(w = LookupWindow(handle)))
        return;
    if ((w->style & WS_CHILD) && w->visible && (moved || sized)) {
        // The parent shows what the child covered before and covers now.
        if (Window* parent = LookupWindow(w->parent)) {
            // Child rectangles are already in the parent's client coordinates, so they need no
            // mapping. A child going from {10, 10, 60, 40} to {30, 20, 80, 50} invalidates {10,
            // 10, 80, 50}.
            RECT area{std::min(rectBefore.left, rect.left), std::min(rectBefore.top, rect.top),
                      std::max(rectBefore.right, rect.right), std::max(rectBefore.bottom, rect.bottom)};
            InvalidateWindow(*parent, &area, true);
        }
    }
    if (!w->visible || show == ShowState::Minimized)
        return;
    const SIZE windowAfter{w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
    // The menu bar lies along the top of the area, so a change of height alone does not disturb
    // it; a change of width or a return from minimized does.
    if (windowAfter.cx != windowBefore.cx || showBefore == ShowState::Minimized)
        SendMessageA(handle, WM_NCPAINT, 1, 0);
    if (!(w = LookupWindow(handle)))
        return;
    // These windows are redrawn whole: class styles ask for it, or nothing was on show while
    // minimized.
    if (showBefore == ShowState::Minimized || (w->cls->style & (CS_HREDRAW | CS_VREDRAW))) {
        if (sized)
            InvalidateWindow(*w, nullptr, true);
    } else if (sized) {
        // Only the newly exposed part needs painting.
        if (sizeAfter.cx > sizeBefore.cx) {
            // Growing from 300x200 to 400x250 gives {300, 0, 400, 250} here and {0, 200, 400, 250}
            // below; both cover the new corner. Shrinking exposes nothing and invalidates nothing.
            RECT r{sizeBefore.cx, 0, sizeAfter.cx, sizeAfter.cy};
            InvalidateWindow(*w, &r, true);
        }
        if (sizeAfter.cy > sizeBefore.cy) {
            RECT r{0, sizeBefore.cy, sizeAfter.cx, sizeAfter.cy};
            InvalidateWindow(*w, &r, true);
        }
    }
}

}  // namespace platform::win32

using namespace platform::win32;

// Also answers while the window is being destroyed, because the lookup includes such windows. A
// minimized top-level window reports the parked rectangle, not the area it will return to.
BOOL WINAPI GetWindowRect(HWND handle, LPRECT rect)
{
    Window* w = LookupWindow(handle, true);
    if (!w || !rect)
        return FALSE;
    if (w->show == ShowState::Minimized && !(w->style & WS_CHILD)) {
        *rect = kMinimizedRect;
        return TRUE;
    }
    POINT o = WindowOriginOnScreen(*w);
    *rect = WithFrame(RECT{o.x, o.y, o.x + (w->rect.right - w->rect.left), o.y + (w->rect.bottom - w->rect.top)},
                      w->frame);
    return TRUE;
}

BOOL WINAPI GetClientRect(HWND handle, LPRECT rect)
{
    Window* w = LookupWindow(handle, true);
    if (!w || !rect)
        return FALSE;
    RECT c = ClientRectInWindow(*w);
    *rect = {0, 0, c.right - c.left, c.bottom - c.top};
    return TRUE;
}

// Grows a client rectangle to the window rectangle that would hold it. With a 20-pixel menu row
// and frame {4, 30, 4, 4}, {0, 0, 640, 480} becomes {-4, -50, 644, 484}. Child styles leave the
// rectangle as it is, and the extended style has no effect.
BOOL WINAPI AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD)
{
    if (!rect)
        return FALSE;
    if (style & WS_CHILD)
        return TRUE;
    // One menu row is added, whatever the real menu would need.
    if (menu)
        rect->top -= MenuBarRowHeight();
    // Title bar and borders are the window manager's frame, as it drew it last.
    *rect = WithFrame(*rect, Host().ExpectedFrame(Decorated(style), (style & WS_THICKFRAME) != 0));
    return TRUE;
}

BOOL WINAPI AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu) { return AdjustWindowRectEx(rect, style, menu, 0); }

// Hiding comes first and showing last, so the move itself is applied while the window is hidden in
// both cases. Coordinates are those of the framed rectangle and are converted to the area before
// being stored.
BOOL WINAPI SetWindowPos(HWND handle, HWND insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    Window* w = LookupWindow(handle);
    if (!w)
        return FALSE;
    if ((flags & SWP_HIDEWINDOW) && w->visible)
        ShowWindow(handle, SW_HIDE);
    if (!(w = LookupWindow(handle)))
        return FALSE;
    RECT r = WithFrame(w->show == ShowState::Minimized ? w->normalRect : w->rect, w->frame);
    if (!(flags & SWP_NOMOVE)) {
        LONG width = r.right - r.left, height = r.bottom - r.top;
        // Moving keeps the old size, and the size step then measures from the new corner: {10, 10,
        // 110, 60} moved to 50,50 is {50, 50, 150, 100}, and a size of 200x100 makes it {50, 50,
        // 250, 150}.
        r = {x, y, x + width, y + height};
    }
    if (!(flags & SWP_NOSIZE)) {
        r.right = r.left + std::max(cx, 0);
        r.bottom = r.top + std::max(cy, 0);
    }
    r = WithoutFrame(r, w->frame);
    if (w->show == ShowState::Minimized) {
        w->normalRect = r;  // applied on restore
    } else {
        if (w->show == ShowState::Normal)
            w->normalRect = r;
        // An unchanged rectangle sends no position messages unless SWP_FRAMECHANGED asks for them.
        if (!SameRect(r, w->rect) || (flags & SWP_FRAMECHANGED)) {
            ApplyWindowPosition(*w, r, w->show, flags, false);
        }
    }
    if (!(w = LookupWindow(handle)))
        return FALSE;
    if (w->hostId && !(flags & SWP_NOZORDER) && (insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST))
        Host().Raise(w->hostId);
    if ((flags & SWP_SHOWWINDOW) && !w->visible)
        ShowWindow(handle, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    return TRUE;
}

BOOL WINAPI MoveWindow(HWND handle, int x, int y, int width, int height, BOOL repaint)
{
    // SWP_NOZORDER is needed because the null `insertAfter` equals HWND_TOP and would otherwise
    // raise the window.
    return SetWindowPos(handle, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

// Returns whether the window was visible before the call, not whether the call succeeded.
// Visibility is settled first, then the show state, then activation, since each later step depends
// on the earlier ones.
BOOL WINAPI ShowWindow(HWND handle, int command)
{
    Window* w = LookupWindow(handle);
    if (!w)
        return FALSE;
    const BOOL wasVisible = w->visible ? TRUE : FALSE;
    const bool child = (w->style & WS_CHILD) != 0;
    if (w->messageOnly)
        return FALSE;
    WindowSystem& s = System();

    if (command == SW_HIDE) {
        if (!w->visible)
            return FALSE;
        SendMessageA(handle, WM_SHOWWINDOW, FALSE, 0);
        if (!(w = LookupWindow(handle)))
            return TRUE;
        w->visible = false;
        // A window without a host window is drawn within its parent, which must repaint the place
        // it leaves.
        if (w->hostId)
            Host().Show(w->hostId, false);
        else if (Window* p = LookupWindow(w->parent))
            InvalidateWindow(*p, nullptr, true);
        if (s.active == handle) {
            if (w->owner && LookupWindow(w->owner))
                ActivateWindow(w->owner, false);
            else
                DeactivateApplication();
        }
        // Reads the focus again after the activation change above, which may already have moved
        // it. This also covers hiding a child that holds the focus or contains the window that
        // does.
        if (s.focus && (s.focus == handle || IsChild(handle, s.focus)))
            ChangeFocus(nullptr);
        return TRUE;
    }

    // Commands that name no state keep the current one, so SW_SHOW on a minimized window leaves it
    // minimized.
    ShowState target = w->show;
    bool activate = true;
    switch (command) {
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
    case SW_FORCEMINIMIZE:
        target = ShowState::Minimized;
        activate = false;
        break;
    case SW_MAXIMIZE:
        target = ShowState::Maximized;
        break;
    case SW_RESTORE:
    case SW_SHOWNORMAL:
    case SW_SHOWDEFAULT:
        // A window minimized from maximized goes back to maximized on SW_RESTORE.
        target = command == SW_RESTORE && w->show == ShowState::Minimized && w->restoreMaximized ? ShowState::Maximized
                                                                                               : ShowState::Normal;
        break;
    case SW_SHOWNOACTIVATE:
    case SW_SHOWNA:
        activate = false;
        break;
    case SW_SHOW:
        break;
    default:
        return wasVisible;
    }
    // Children have only the normal state here, so SW_MAXIMIZE merely shows one.
    if (child)
        target = ShowState::Normal;

    if (!w->visible) {
        SendMessageA(handle, WM_SHOWWINDOW, TRUE, 0);
        if (!(w = LookupWindow(handle)))
            return wasVisible;
        // Set after WM_SHOWWINDOW, so the handler still finds the window hidden, and before any
        // state change, because ApplyWindowPosition paints only visible windows.
        w->visible = true;
        if (w->hostId)
            Host().Show(w->hostId, true);
        // When a state change follows, painting is left to ApplyWindowPosition below.
        if (target == w->show && w->show != ShowState::Minimized) {
            SendMessageA(handle, WM_NCPAINT, 1, 0);
            if (!(w = LookupWindow(handle)))
                return wasVisible;
            InvalidateWindow(*w, nullptr, true);
            // Showing erases the background at once, as on Windows: the update region stays
            // for WM_PAINT, but BeginPaint no longer erases what was drawn since.
            RECT update;
            GetUpdateRect(handle, &update, TRUE);
            if (!(w = LookupWindow(handle)))
                return wasVisible;
            if (w->framebuffer)
                PresentWindow(*w, RECT{0, 0, w->framebuffer->width, w->framebuffer->height});
        }
        if (child)
            if (Window* p = LookupWindow(w->parent))
                InvalidateWindow(*p, nullptr, true);
    }

    if (target != w->show) {
        const ShowState before = w->show;
        RECT r = w->rect;
        // Saved only when leaving the normal state. Going normal, maximized, minimized and back
        // therefore keeps the original area for the final SW_RESTORE.
        if (before == ShowState::Normal)
            w->normalRect = w->rect;
        if (target == ShowState::Minimized) {
            w->restoreMaximized = before == ShowState::Maximized;
        } else if (target == ShowState::Maximized) {
            QueryMinMax(*w);
            if (!(w = LookupWindow(handle)))
                return wasVisible;
            RECT work = WorkArea(*w);
            r = work;
        } else {
            r = w->normalRect;
        }
        ApplyWindowPosition(*w, r, target, SWP_NOZORDER | SWP_FRAMECHANGED, false);
        if (!(w = LookupWindow(handle)))
            return wasVisible;
        if (target == ShowState::Minimized && s.active == handle)
            DeactivateApplication();
        if (w->framebuffer && target != ShowState::Minimized)
            PresentWindow(*w, RECT{0, 0, w->framebuffer->width, w->framebuffer->height});
    }

    // Activation comes last, once the window is visible and in its final state; disabled windows
    // are shown without it.
    if (activate && !child && w->visible && w->show != ShowState::Minimized && w->enabled)
        ActivateWindow(handle, false);
    return wasVisible;
}

BOOL WINAPI IsIconic(HWND handle)
{
    Window* w = LookupWindow(handle, true);
    return w && w->show == ShowState::Minimized;
}

BOOL WINAPI IsZoomed(HWND handle)
{
    Window* w = LookupWindow(handle, true);
    return w && w->show == ShowState::Maximized;
}

BOOL WINAPI ScreenToClient(HWND handle, LPPOINT point)
{
    Window* w = LookupWindow(handle, true);
    if (!w || !point)
        return FALSE;
    POINT o = ClientOriginOnScreen(*w);
    point->x -= o.x;
    point->y -= o.y;
    return TRUE;
}

BOOL WINAPI ClientToScreen(HWND handle, LPPOINT point)
{
    Window* w = LookupWindow(handle, true);
    if (!w || !point)
        return FALSE;
    POINT o = ClientOriginOnScreen(*w);
    point->x += o.x;
    point->y += o.y;
    return TRUE;
}

// Null stands for the screen on either side. With client origins 100,50 and 30,20 the offset is
// 70,30, so point 5,5 becomes 75,35 and the result packs 70 in the low word and 30 in the high
// word. Both handles are checked before any point changes. Zero can mean a bad handle or simply
// equal origins.
int WINAPI MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count)
{
    POINT a{0, 0}, b{0, 0};
    if (from) {
        Window* w = LookupWindow(from, true);
        if (!w)
            return 0;
        a = ClientOriginOnScreen(*w);
    }
    if (to) {
        Window* w = LookupWindow(to, true);
        if (!w)
            return 0;
        b = ClientOriginOnScreen(*w);
    }
    LONG dx = a.x - b.x, dy = a.y - b.y;
    for (UINT i = 0; points && i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    return MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy));
}
