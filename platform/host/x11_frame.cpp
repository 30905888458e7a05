/*
 * Talks to the X11 window manager about the frame around an SDL window. One function writes the
 * wanted decorations and actions as a window property; the other asks for the frame's border
 * widths and polls until they appear. Both take the display and window id from SDL and give up if
 * the window isn't on X11.
 */
#include "host/x11_frame.h"

#include <algorithm>

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace platform::host {

void SetFrameHints(SDL_Window* window, const FrameHints& h)
{
    SDL_SysWMinfo info;
    // SDL reads this version to know the struct's layout, so it must be set before the call.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return;
    // The _MOTIF_WM_HINTS property: flags, functions, decorations, input mode, status.
    enum : unsigned long {
        kHintFunctions = 1, kHintDecorations = 2,
        kFuncResize = 2, kFuncMove = 4, kFuncMinimize = 8, kFuncMaximize = 16, kFuncClose = 32,
        kDecorBorder = 2, kDecorResize = 4, kDecorTitle = 8, kDecorMenu = 16, kDecorMinimize = 32, kDecorMaximize = 64,
    };
    // Both flag bits are set, so an undecorated window's zero decorations mean no frame rather
    // than no preference.
    unsigned long hints[5] = {kHintFunctions | kHintDecorations, kFuncMove | kFuncClose, 0, 0, 0};
    // Decorated, resizable and with a minimize box only: functions 4+32+2+8 = 46, decorations
    // 2+8+16+4+32 = 62.
    if (h.decorated) {
        hints[2] = kDecorBorder | kDecorTitle | kDecorMenu;
        if (h.resizable) {
            hints[1] |= kFuncResize;
            hints[2] |= kDecorResize;
        }
        if (h.minimizeBox) {
            hints[1] |= kFuncMinimize;
            hints[2] |= kDecorMinimize;
        }
        if (h.maximizeBox && h.resizable) {
            hints[1] |= kFuncMaximize;
            hints[2] |= kDecorMaximize;
        }
    }
    ::Display* display = info.info.x11.display;
    Atom motif = XInternAtom(display, "_MOTIF_WM_HINTS", False);
    // Format 32 makes Xlib read an array of C longs, even where long has 64 bits, hence the
    // element type of hints.
    XChangeProperty(display, info.info.x11.window, motif, motif, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(hints), 5);
    XFlush(display);
}

bool RequestFrameExtents(SDL_Window* window, long frame[4])
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    ::Display* display = info.info.x11.display;
    const ::Window root = DefaultRootWindow(display);
    auto cardinals = [&](::Window w, Atom name, unsigned long count, long* out) {
        Atom type = None;
        int format = 0;
        unsigned long n = 0, after = 0;
        unsigned char* data = nullptr;
        // An absent or shorter property fails the count test, so out is written only when
        // complete.
        const bool ok = XGetWindowProperty(display, w, name, 0, static_cast<long>(count), False, AnyPropertyType, &type,
                                           &format, &n, &after, &data) == Success &&
                        data && format == 32 && n == count;
        if (ok)
            std::copy_n(reinterpret_cast<const long*>(data), count, out);
        if (data)
            XFree(data);
        return ok;
    };
    long check = 0;
    if (!cardinals(root, XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False), 1, &check))
        return false;  // no window manager: no frame
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = info.info.x11.window;
    e.xclient.message_type = XInternAtom(display, "_NET_REQUEST_FRAME_EXTENTS", False);
    e.xclient.format = 32;
    // Sent to the root with these masks, the request reaches the window manager.
    XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XFlush(display);
    const Atom extents = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
    long lrtb[4];
    // Waits about half a second at most; on timeout frame stays untouched.
    for (int i = 0; i < 50; ++i) {
        if (cardinals(info.info.x11.window, extents, 4, lrtb)) {
            frame[0] = lrtb[0];
            // The property's order is left, right, top, bottom; frame takes left, top, right,
            // bottom.
            frame[1] = lrtb[2];
            frame[2] = lrtb[1];
            frame[3] = lrtb[3];
            return true;
        }
        SDL_Delay(10);
    }
    return false;
}

}  // namespace platform::host
