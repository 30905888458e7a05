// Layout and drawing of menus with GDI: the bar across the top of a window's area and
// the popups that drop from it. Coordinates are those of the DC drawn on.
#pragma once

#include <windows.h>

#include <vector>

namespace platform::ui {

constexpr int kMenuBarRowHeight = 20;  // SM_CYMENU at 96 dpi

HFONT MenuFont();

struct BarLayout {
    std::vector<RECT> items;  // one per item, rows of kMenuBarRowHeight from y = 0
    int height = 0;
};
BarLayout LayoutMenuBar(HMENU menu, int width);

// Paints the bar, `selected` highlighted (-1 for none).
void PaintMenuBar(HDC dc, HMENU menu, int width, int selected);

struct PopupLayout {
    SIZE size{0, 0};
    std::vector<RECT> items;  // relative to the popup's top-left
    int labelX = 0;           // where labels start
    int acceleratorX = 0;     // where accelerator texts start
};
PopupLayout LayoutPopup(HMENU menu);

// Paints a popup with its top-left at `origin`, `selected` highlighted (-1 for none).
void PaintPopup(HDC dc, POINT origin, HMENU menu, const PopupLayout& layout, int selected);

}  // namespace platform::ui
