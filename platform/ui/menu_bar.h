// The menu bar of a window, as the window system meets it: the bar's height (the whole
// non-client area of our windows), its painting, and the modal menu loop that
// DefWindowProc enters on a click on the bar, on F10 or Alt, and on Alt+mnemonic.
//
// The loop sends WM_ENTERMENULOOP, WM_INITMENU and WM_INITMENUPOPUP, WM_MENUSELECT while
// the selection moves, WM_EXITMENULOOP when it ends, and then posts WM_COMMAND for the
// chosen item. While it runs it takes the owner's mouse and keyboard input and dispatches
// every other message. Popups are drawn into the owner's framebuffer over the client area;
// what they covered is put back and invalidated when they close.
#pragma once

#include <windows.h>

namespace platform::ui {

// Height of the menu bar of `menu` on a window `width` pixels wide (0 for no menu); one
// row is MenuBarRowHeight(), and items that do not fit wrap to more rows.
int MenuBarHeight(HWND window, HMENU menu, int width);

// Height of a one-row menu bar: what AdjustWindowRect adds and SM_CYMENU reports.
int MenuBarRowHeight();

// Draws the bar into the window's surface and shows it.
void PaintMenuBar(HWND window, HMENU menu);

// Runs the menu loop started by the mouse (button pressed at a screen point over the bar)
// or by the keyboard with a mnemonic character (0: F10 or Alt, which selects the first
// item without opening it).
void TrackMenuBarWithMouse(HWND window, POINT screenPoint);
void TrackMenuBarWithKeyboard(HWND window, char mnemonic);

// True while a menu loop runs for `window`.
bool InMenuLoop(HWND window);

}  // namespace platform::ui
