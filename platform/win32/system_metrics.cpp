// GetSystemMetrics. Title bars and borders are the window manager's frame, measured on the
// windows it framed; the rest are the classic 96-dpi values.
#include <algorithm>

#include "host/backend.h"
#include "host/host.h"
#include "win32/menu_seam.h"
#include "winuser.h"

namespace {

// The bounding box of all displays, gaps included. Displays spanning 0 to 1920 and -1280 to 0 give
// left -1280 and right 1920, a width of 3200. Without a display it is 640x480 at the origin.
RECT VirtualScreen()
{
    const auto& displays = platform::host::Displays();
    if (displays.empty())
        return {0, 0, 640, 480};
    // Seeded with a real display, not zeros, so that a desktop lying away from the origin is not
    // stretched to reach it.
    RECT r = displays[0].bounds;
    for (const auto& d : displays) {
        r.left = std::min(r.left, d.bounds.left);
        r.top = std::min(r.top, d.bounds.top);
        r.right = std::max(r.right, d.bounds.right);
        r.bottom = std::max(r.bottom, d.bounds.bottom);
    }
    return r;
}

}  // namespace

// An index not listed gives 0, which a caller cannot tell from a metric whose value is 0.
int WINAPI GetSystemMetrics(int index)
{
    switch (index) {
    // Full-screen and maximized sizes are the whole mode of display 0, with nothing taken off for
    // a caption or frame.
    case SM_CXSCREEN:
    case SM_CXFULLSCREEN:
    case SM_CXMAXIMIZED:
        return static_cast<int>(platform::host::CurrentDisplayMode(0).width);
    case SM_CYSCREEN:
    case SM_CYFULLSCREEN:
    case SM_CYMAXIMIZED:
        return static_cast<int>(platform::host::CurrentDisplayMode(0).height);
    case SM_XVIRTUALSCREEN: return VirtualScreen().left;
    case SM_YVIRTUALSCREEN: return VirtualScreen().top;
    case SM_CXVIRTUALSCREEN:
    case SM_CXMAXTRACK: {
        RECT r = VirtualScreen();
        return r.right - r.left;
    }
    case SM_CYVIRTUALSCREEN:
    case SM_CYMAXTRACK: {
        RECT r = VirtualScreen();
        return r.bottom - r.top;
    }
    case SM_CMONITORS: return static_cast<int>(platform::host::Displays().size());
    case SM_CYMENU: return platform::win32::MenuBarRowHeight();
    // Title bar and borders are the window manager's frame (0 until it has framed a window,
    // and without a window manager).
    case SM_CYCAPTION: {
        // The top edge holds the caption and a border, the bottom edge a border alone, so the
        // difference is the caption: 30 less 4 gives 26. The clamp keeps a frame with a thicker
        // bottom from giving a negative height.
        RECT f = platform::host::ActiveBackend().ExpectedFrame(true, true);
        return std::max<LONG>(f.top - f.bottom, 0);
    }
    case SM_CXDLGFRAME: return platform::host::ActiveBackend().ExpectedFrame(true, false).left;
    // The horizontal border is read at the bottom, since the top would include the title bar.
    case SM_CYDLGFRAME: return platform::host::ActiveBackend().ExpectedFrame(true, false).bottom;
    case SM_CXFRAME: return platform::host::ActiveBackend().ExpectedFrame(true, true).left;
    case SM_CYFRAME: return platform::host::ActiveBackend().ExpectedFrame(true, true).bottom;
    // From here on the values are constants that follow neither the display nor the window
    // manager.
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXEDGE:
    case SM_CYEDGE: return 2;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB: return 17;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    case SM_CXSIZE:
    case SM_CYSIZE: return 18;
    case SM_CXMIN: return 112;
    case SM_CYMIN: return 27;
    case SM_CXMINTRACK: return 112;
    case SM_CYMINTRACK: return 27;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK: return 4;
    case SM_MOUSEPRESENT: return 1;
    case SM_CMOUSEBUTTONS: return 3;
    case SM_SWAPBUTTON:
    case SM_DEBUG: return 0;
    default: return 0;
    }
}
