// The host facade of host.h, over the active backend and the window system.
#include <algorithm>

#include "host/host.h"
#include "win32/window_manager.h"

namespace platform::host {

const std::vector<Display>& Displays() { return ActiveBackend().Displays(); }

DisplayMode CurrentDisplayMode(unsigned display) { return ActiveBackend().CurrentMode(display); }

unsigned DisplayOfWindow(HWND window)
{
    win32::Window* w = win32::TopLevelOf(win32::LookupWindow(window, true));
    if (!w)
        return 0;
    const auto& displays = Displays();
    POINT c{(w->rect.left + w->rect.right) / 2, (w->rect.top + w->rect.bottom) / 2};
    for (unsigned i = 0; i < displays.size(); ++i) {
        const RECT& b = displays[i].bounds;
        if (c.x >= b.left && c.x < b.right && c.y >= b.top && c.y < b.bottom)
            return i;
    }
    return 0;
}

bool EnterFullScreen(HWND window, unsigned display, const DisplayMode& mode)
{
    win32::Window* w = win32::LookupWindow(window);
    if (!w || (w->style & WS_CHILD) || !w->hostId || display >= Displays().size())
        return false;
    if (!ActiveBackend().EnterFullScreen(w->hostId, display, mode))
        return false;
    w->fullScreen = true;
    w->frame = {};
    const RECT& b = Displays()[display].bounds;
    RECT r{b.left, b.top, b.left + static_cast<LONG>(mode.width), b.top + static_cast<LONG>(mode.height)};
    // The host made the change; the program hears of it as of any size change.
    win32::ApplyWindowPosition(*w, r, win32::ShowState::Normal, SWP_NOZORDER, true);
    return true;
}

void LeaveFullScreen(HWND window)
{
    win32::Window* w = win32::LookupWindow(window, true);
    if (!w || !w->fullScreen)
        return;
    w->fullScreen = false;
    if (w->hostId) {
        ActiveBackend().LeaveFullScreen(w->hostId);
        w->frame = ActiveBackend().State(w->hostId).frame;
        // The host window keeps the full-screen size until the program places it.
        ActiveBackend().SetGeometry(w->hostId, w->rect.left, w->rect.top, w->rect.right - w->rect.left,
                                    w->rect.bottom - w->rect.top);
    }
}

bool IsFullScreen(HWND window)
{
    win32::Window* w = win32::LookupWindow(window, true);
    return w && w->fullScreen;
}

}  // namespace platform::host
