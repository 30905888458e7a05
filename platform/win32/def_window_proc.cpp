// DefWindowProcA: the default behaviour programs rely on.
#include <algorithm>
#include <cstring>

#include "win32/menu_seam.h"
#include "win32/window_manager.h"
#include "win32/window_surface.h"
#include "windows.h"

namespace platform::win32 {

namespace {

HWND TopLevelHandle(HWND handle)
{
    Window* t = TopLevelOf(LookupWindow(handle));
    return t ? t->handle : nullptr;
}

LRESULT HitTest(Window& w, LPARAM lParam)
{
    POINT screen{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    POINT origin = WindowOriginOnScreen(w);
    // With the window at (100, 50), screen point (130, 60) becomes (30, 10); if the client area
    // starts at y = 20 under a 20-pixel menu bar, the result is HTMENU.
    POINT p{screen.x - origin.x, screen.y - origin.y};
    LONG width = w.rect.right - w.rect.left;
    LONG height = w.rect.bottom - w.rect.top;
    if (p.x < 0 || p.y < 0 || p.x >= width || p.y >= height)
        return HTNOWHERE;
    RECT client = ClientRectInWindow(w);
    if (p.y >= client.top && p.y < client.bottom && p.x >= client.left && p.x < client.right)
        return HTCLIENT;
    if (p.y < MenuBarHeightOf(w))
        return HTMENU;
    return HTNOWHERE;
}

LRESULT OnSysCommand(HWND handle, WPARAM wParam, LPARAM lParam)
{
    // The low four bits of a system command are reserved for the system, so 0xF063 must still
    // match SC_CLOSE (0xF060).
    switch (wParam & 0xFFF0) {
    case SC_CLOSE:
        SendMessageA(handle, WM_CLOSE, 0, 0);
        return 0;
    case SC_MINIMIZE:
        ShowWindow(handle, SW_MINIMIZE);
        return 0;
    case SC_MAXIMIZE:
        ShowWindow(handle, SW_MAXIMIZE);
        return 0;
    case SC_RESTORE:
        ShowWindow(handle, SW_RESTORE);
        return 0;
    case SC_KEYMENU:
        // lParam: the mnemonic character, 0 for F10 or Alt; ' ' asks for the system menu,
        // which the host owns.
        if (lParam != ' ' && GetMenu(handle))
            TrackMenuBarWithKeyboard(handle, static_cast<char>(lParam));
        return 0;
    // lParam is the screen point of the click, packed as WM_NCLBUTTONDOWN delivered it.
    case SC_MOUSEMENU:
        if (GetMenu(handle))
            TrackMenuBarWithMouse(handle, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
    default:
        // Moving, sizing and the rest are done by the host's window manager.
        return 0;
    }
}

}  // namespace

}  // namespace platform::win32

using namespace platform::win32;

// Turns raw input into higher-level messages and sends them back to the window rather than acting
// directly: a click on the bar, Alt, F10 or Alt+F4 becomes WM_SYSCOMMAND, which the program's
// procedure may intercept before it returns here and reaches OnSysCommand.
LRESULT WINAPI DefWindowProcA(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    Window* w = LookupWindow(handle, true);
    if (!w)
        return 0;
    WindowSystem& s = System();
    const bool child = (w->style & WS_CHILD) != 0;

    switch (message) {
    case WM_NCCREATE: {
        auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        // lpszName may hold a small integer resource id instead of a pointer, which must not be
        // read as a string.
        if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) {
            w->text = cs->lpszName;
            if (w->hostId)
                Host().SetTitle(w->hostId, w->text);
        }
        return TRUE;
    }
    case WM_NCCALCSIZE:
    case WM_CREATE:
        return 0;
    case WM_CLOSE:
        DestroyWindow(handle);
        return 0;
    case WM_QUERYENDSESSION:
        return TRUE;
    case WM_SETTEXT: {
        auto* text = reinterpret_cast<LPCSTR>(lParam);
        w->text = text ? text : "";
        if (w->hostId)
            Host().SetTitle(w->hostId, w->text);
        return TRUE;
    }
    case WM_GETTEXT: {
        auto* buffer = reinterpret_cast<LPSTR>(lParam);
        // A zero size is refused here because wParam - 1 below would wrap round to a huge count.
        if (!buffer || wParam == 0)
            return 0;
        // wParam counts the terminating NUL: a 10-character text with wParam 5 copies 4 characters
        // and returns 4.
        std::size_t n = std::min<std::size_t>(w->text.size(), wParam - 1);
        std::memcpy(buffer, w->text.data(), n);
        buffer[n] = '\0';
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(w->text.size());
    case WM_NCHITTEST:
        return HitTest(*w, lParam);
    case WM_NCPAINT:
        PaintNonClient(*w);
        return 0;
    case WM_NCACTIVATE:
        return TRUE;
    case WM_PAINT: {
        // Painting nothing still validates (and erases), so WM_PAINT is not generated again.
        PAINTSTRUCT ps;
        if (BeginPaint(handle, &ps))
            EndPaint(handle, &ps);
        else
            TakeUpdateRect(handle, nullptr, nullptr);
        return 0;
    }
    case WM_ERASEBKGND: {
        HBRUSH brush = w->cls->background;
        // Returning 0 reports that the background was not erased.
        if (!brush || !wParam)
            return 0;
        RECT client;
        GetClientRect(handle, &client);
        return FillRect(reinterpret_cast<HDC>(wParam), &client, brush) ? 1 : 0;
    }
    // WM_MOVE and WM_SIZE are derived here, so a procedure that handles this message without
    // passing it on must not expect them from this path.
    case WM_WINDOWPOSCHANGED: {
        auto* wp = reinterpret_cast<const WINDOWPOS*>(lParam);
        if (!wp)
            return 0;
        RECT client = ClientRectInWindow(*w);
        if (!(wp->flags & SWP_NOMOVE)) {
            // A child reports its client origin relative to its parent, a top-level window its
            // origin on the screen, and a minimized one the fixed kMinimizedRect corner.
            POINT origin = child ? POINT{w->rect.left + client.left, w->rect.top + client.top}
                                 : (w->show == ShowState::Minimized ? POINT{kMinimizedRect.left, kMinimizedRect.top}
                                                                    : ClientOriginOnScreen(*w));
            SendMessageA(handle, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
        }
        // The WM_MOVE handler may have destroyed the window, so it is looked up again before w is
        // read.
        if (!(wp->flags & SWP_NOSIZE) && LookupWindow(handle, true)) {
            WPARAM kind = w->show == ShowState::Minimized ? SIZE_MINIMIZED
                          : w->show == ShowState::Maximized ? SIZE_MAXIMIZED
                                                            : SIZE_RESTORED;
            SendMessageA(handle, WM_SIZE, kind, MAKELPARAM(client.right - client.left, client.bottom - client.top));
        }
        return 0;
    }
    case WM_ACTIVATE:
        // The high word is the minimized flag set by ActivateWParam; a minimized window is
        // activated without taking the focus.
        if (LOWORD(wParam) != WA_INACTIVE && !HIWORD(wParam))
            SetFocus(handle);
        return 0;
    case WM_MOUSEACTIVATE:
        // The parent is asked first, and a nonzero answer from it decides whether the click
        // activates the window.
        if (child)
            if (LRESULT r = SendMessageA(w->parent, WM_MOUSEACTIVATE, wParam, lParam))
                return r;
        return MA_ACTIVATE;
    case WM_SETCURSOR:
        // A parent that returns nonzero has chosen the cursor, and the child's class cursor is not
        // applied.
        if (child && SendMessageA(w->parent, WM_SETCURSOR, wParam, lParam))
            return TRUE;
        if (LOWORD(lParam) == HTCLIENT) {
            if (HCURSOR cursor = w->cls->cursor)
                SetCursor(cursor);
            return TRUE;
        }
        if (LOWORD(lParam) == HTMENU || LOWORD(lParam) == HTNOWHERE)
            SetCursor(LoadCursorA(nullptr, IDC_ARROW));
        // HTERROR is -2, but LOWORD yields it as 65534; the cast to SHORT restores the sign.
        // ConvertMouse sends this code for disabled windows.
        if (static_cast<SHORT>(LOWORD(lParam)) == HTERROR && !child) {
            // A click on a window that a modal dialog disabled brings the dialog forward.
            const UINT mouse = HIWORD(lParam);
            if (mouse == WM_LBUTTONDOWN || mouse == WM_RBUTTONDOWN || mouse == WM_MBUTTONDOWN)
                if (HWND popup = EnabledPopupOf(handle))
                    SetForegroundWindow(popup);
        }
        return FALSE;
    case WM_NCLBUTTONDOWN:
        if (wParam == HTMENU)
            SendMessageA(handle, WM_SYSCOMMAND, SC_MOUSEMENU, lParam);
        return 0;
    case WM_SYSKEYDOWN:
        // Bit 29 of lParam is set while Alt is held; F4 can also arrive as a system key without
        // Alt when no window has the focus.
        if (wParam == VK_F4 && ((lParam >> 29) & 1)) {
            // Alt+F4 closes the top-level window.
            SendMessageA(TopLevelHandle(handle), WM_SYSCOMMAND, SC_CLOSE, 0);
        }
        return 0;
    case WM_SYSKEYUP:
    case WM_KEYUP:
        // OnKey arms the flag when Alt or F10 goes down and disarms it when another key follows,
        // so Alt+F4 does not open the menu. Both key-up messages are handled because Alt released
        // while Ctrl is held arrives as WM_KEYUP.
        if ((wParam == VK_MENU || wParam == VK_F10) && s.input.menuKeyArmed) {
            // Disarmed before sending, since the menu loop runs inside that call and handles
            // further keys.
            s.input.menuKeyArmed = false;
            HWND top = TopLevelHandle(handle);
            if (top && GetMenu(top))
                SendMessageA(top, WM_SYSCOMMAND, SC_KEYMENU, 0);
        }
        return 0;
    case WM_SYSCHAR:
        // Only printable ASCII above the space can be a mnemonic: Alt+F sends 'f' (0x66) on as
        // lParam, while 0 is left to mean a bare Alt or F10.
        if (((lParam >> 29) & 1) && wParam > ' ' && wParam < 0x7F) {
            HWND top = TopLevelHandle(handle);
            if (top && GetMenu(top))
                SendMessageA(top, WM_SYSCOMMAND, SC_KEYMENU, static_cast<LPARAM>(wParam));
        }
        return 0;
    case WM_SYSCOMMAND:
        return OnSysCommand(handle, wParam, lParam);
    case WM_CANCELMODE:
        // Capture held by another window is left alone.
        if (s.input.capture == handle)
            ReleaseCapture();
        return 0;
    case WM_POWERBROADCAST:
        return TRUE;
    case WM_GETICON:
        // wParam 0 asks for the small icon; a class without one answers with its ordinary icon,
        // which may be null.
        return reinterpret_cast<LRESULT>(wParam == 0 && w->cls->iconSmall ? w->cls->iconSmall : w->cls->icon);
    default:
        return 0;
    }
}

LRESULT WINAPI CallWindowProcA(WNDPROC proc, HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A null procedure counts as a message not handled and gives 0.
    return proc ? proc(handle, message, wParam, lParam) : 0;
}
