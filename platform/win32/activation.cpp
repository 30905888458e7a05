// Activation of top-level windows, the application's foreground state, and keyboard focus.
#include "win32/window_manager.h"

namespace platform::win32 {

namespace {

void BroadcastActivateApp(bool active)
{
    // Iterates over a copy, because a WM_ACTIVATEAPP handler may create or destroy windows and so
    // change topLevels; the lookup skips those already gone.
    std::vector<HWND> tops = System().topLevels;
    for (HWND h : tops)
        if (LookupWindow(h))
            SendMessageA(h, WM_ACTIVATEAPP, active ? TRUE : FALSE, 0);
}

WPARAM ActivateWParam(WORD state, HWND window)
{
    // The high word tells the receiver that the window is minimized; DefWindowProcA then leaves
    // the focus alone.
    return MAKEWPARAM(state, IsIconic(window) ? 1 : 0);
}

}  // namespace

HWND EnabledPopupOf(HWND owner)
{
    const std::vector<HWND>& tops = System().topLevels;
    for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
        Window* w = LookupWindow(*it);
        if (!w || *it == owner || !w->visible || !w->enabled)
            continue;
        // Follows the whole owner chain, so a dialog opened by another dialog still counts as a
        // popup of the first owner.
        for (Window* o = LookupWindow(w->owner); o; o = LookupWindow(o->owner))
            if (o->handle == owner)
                return w->handle;
    }
    return nullptr;
}

void ChangeFocus(HWND handle)
{
    WindowSystem& s = System();
    if (s.focus == handle)
        return;
    HWND old = s.focus;
    // Stored before either message goes out, so handlers that call GetFocus already see the new
    // window.
    s.focus = handle;
    if (old && LookupWindow(old))
        SendMessageA(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(handle), 0);
    // The WM_KILLFOCUS handler may have moved the focus again or destroyed the window; WM_SETFOCUS
    // is then not sent.
    if (handle && s.focus == handle && LookupWindow(handle))
        SendMessageA(handle, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
}

void ActivateWindow(HWND handle, bool)
{
    WindowSystem& s = System();
    Window* w = TopLevelOf(LookupWindow(handle));
    if (!w)
        return;
    handle = w->handle;
    if (s.appActive && s.active == handle)
        return;
    HWND old = s.active;
    const bool appWasActive = s.appActive;
    // The old window is told while it is still recorded as active; its handlers may destroy the
    // new one, hence the lookup that follows.
    if (old && old != handle && LookupWindow(old)) {
        SendMessageA(old, WM_NCACTIVATE, FALSE, 0);
        SendMessageA(old, WM_ACTIVATE, ActivateWParam(WA_INACTIVE, old), reinterpret_cast<LPARAM>(handle));
    }
    if (!LookupWindow(handle))
        return;
    s.active = handle;
    s.lastActive = handle;
    s.appActive = true;
    if (!appWasActive)
        BroadcastActivateApp(true);
    // A WM_ACTIVATEAPP handler may have destroyed this window or activated another, whose own
    // messages have then been sent.
    if (!LookupWindow(handle) || s.active != handle)
        return;
    SendMessageA(handle, WM_NCACTIVATE, TRUE, 0);
    // Focus is not set here: it follows when the window passes WM_ACTIVATE on to DefWindowProcA,
    // which calls SetFocus.
    SendMessageA(handle, WM_ACTIVATE, ActivateWParam(WA_ACTIVE, handle), reinterpret_cast<LPARAM>(old));
}

void DeactivateApplication()
{
    WindowSystem& s = System();
    if (!s.appActive)
        return;
    HWND old = s.active;
    // Cleared before the messages, so handlers see no active window. lastActive is kept, for use
    // when the host gives focus back.
    s.appActive = false;
    s.active = nullptr;
    if (old && LookupWindow(old)) {
        SendMessageA(old, WM_NCACTIVATE, FALSE, 0);
        SendMessageA(old, WM_ACTIVATE, ActivateWParam(WA_INACTIVE, old), 0);
    }
    BroadcastActivateApp(false);
    ChangeFocus(nullptr);
}

}  // namespace platform::win32

using namespace platform::win32;

HWND WINAPI GetForegroundWindow()
{
    WindowSystem& s = System();
    return s.appActive ? s.active : nullptr;
}

BOOL WINAPI SetForegroundWindow(HWND handle)
{
    Window* w = TopLevelOf(LookupWindow(handle));
    if (!w)
        return FALSE;
    if (w->hostId)
        Host().Raise(w->hostId);
    ActivateWindow(w->handle, false);
    return TRUE;
}

HWND WINAPI GetActiveWindow()
{
    WindowSystem& s = System();
    return s.appActive ? s.active : nullptr;
}

HWND WINAPI SetActiveWindow(HWND handle)
{
    HWND old = GetActiveWindow();
    if (!LookupWindow(handle))
        return nullptr;
    ActivateWindow(handle, false);
    return old;
}

HWND WINAPI GetFocus() { return System().focus; }

HWND WINAPI SetFocus(HWND handle)
{
    WindowSystem& s = System();
    HWND old = s.focus;
    if (!handle) {
        ChangeFocus(nullptr);
        return old;
    }
    Window* w = LookupWindow(handle);
    if (!w)
        return nullptr;
    Window* top = TopLevelOf(w);
    // Activation comes first because its WM_ACTIVATE may itself put the focus on the top-level
    // window; ChangeFocus below then moves it to the requested one. That nested SetFocus does not
    // activate again, as s.active is already set.
    if (top && (!s.appActive || s.active != top->handle)) {
        ActivateWindow(top->handle, false);
        if (!LookupWindow(handle))
            return nullptr;
    }
    ChangeFocus(handle);
    return old;
}
