// Where the window system meets the menu bar of platform/ui: the bar's height (our whole
// non-client area), its painting, and the modal menu loop that DefWindowProc enters on a
// click on the bar, on F10 or Alt, and on Alt+mnemonic.
#pragma once

#include "windef.h"

namespace platform::win32 {

// Height of the menu bar of `menu` on a window `width` pixels wide (0 for no menu).
int MenuBarHeight(HWND window, HMENU menu, int width);

// Height of a one-row menu bar: what AdjustWindowRect adds and SM_CYMENU reports.
int MenuBarRowHeight();

// Draws the bar into the window's surface and shows it.
void PaintMenuBar(HWND window, HMENU menu);

// Runs the menu loop (WM_ENTERMENULOOP ... WM_EXITMENULOOP, WM_COMMAND of the chosen item)
// started by the mouse at a screen point, or by the keyboard with a mnemonic character
// (0: F10 or Alt, which selects the first item).
void TrackMenuBarWithMouse(HWND window, POINT screenPoint);
void TrackMenuBarWithKeyboard(HWND window, char mnemonic);

}  // namespace platform::win32
