#include "host/x11_frame.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace platform::host {

void SetFrameHints(SDL_Window* window, const FrameHints& h)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return;
    // The _MOTIF_WM_HINTS property: flags, functions, decorations, input mode, status.
    enum : unsigned long {
        kHintFunctions = 1, kHintDecorations = 2,
        kFuncResize = 2, kFuncMove = 4, kFuncMinimize = 8, kFuncMaximize = 16, kFuncClose = 32,
        kDecorBorder = 2, kDecorResize = 4, kDecorTitle = 8, kDecorMenu = 16, kDecorMinimize = 32, kDecorMaximize = 64,
    };
    unsigned long hints[5] = {kHintFunctions | kHintDecorations, kFuncMove | kFuncClose, 0, 0, 0};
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
    XChangeProperty(display, info.info.x11.window, motif, motif, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(hints), 5);
    XFlush(display);
}

}  // namespace platform::host
