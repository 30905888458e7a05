#include "win32/menu_seam.h"

#include "ui/menu_bar.h"

namespace platform::win32 {

// The bar, its painting and the menu loop are platform/ui's.
int MenuBarRowHeight() { return ui::MenuBarRowHeight(); }

int MenuBarHeight(HWND window, HMENU menu, int width) { return ui::MenuBarHeight(window, menu, width); }

void PaintMenuBar(HWND window, HMENU menu) { ui::PaintMenuBar(window, menu); }

void TrackMenuBarWithMouse(HWND window, POINT screenPoint) { ui::TrackMenuBarWithMouse(window, screenPoint); }

void TrackMenuBarWithKeyboard(HWND window, char mnemonic) { ui::TrackMenuBarWithKeyboard(window, mnemonic); }

}  // namespace platform::win32
