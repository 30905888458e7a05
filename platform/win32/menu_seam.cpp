#include "win32/menu_seam.h"

#include <algorithm>

#include "win32/window_manager.h"

namespace platform::win32 {

int MenuBarRowHeight() { return 20; }

int MenuBarHeight(HWND, HMENU menu, int)
{
    return menu ? MenuBarRowHeight() : 0;
}

void PaintMenuBar(HWND handle, HMENU menu)
{
    Window* w = FindWindow(handle);
    if (!w || !w->framebuffer)
        return;
    Framebuffer& fb = *w->framebuffer;
    int bar = std::min(MenuBarHeight(handle, menu, fb.width), fb.height);
    for (int y = 0; y < bar; ++y)
        std::fill_n(fb.pixels.begin() + static_cast<std::ptrdiff_t>(y) * fb.width, fb.width,
                    y == bar - 1 ? 0x00D8D8D8u : 0x00F0F0F0u);
    PresentWindow(*w, RECT{0, 0, fb.width, bar});
}

void TrackMenuBarWithMouse(HWND, POINT) {}
void TrackMenuBarWithKeyboard(HWND, char) {}

}  // namespace platform::win32
