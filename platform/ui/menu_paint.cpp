/*
 * Measures and draws the menu bar and popup menus. Layout and painting are separate passes: a
 * layout function walks the menu's items and makes one rectangle for each, and a paint function
 * walks the same items by index and draws into those rectangles. PaintMenuBar makes its own
 * layout, while PaintPopup takes one from its caller, which has to come from LayoutPopup for the
 * same menu with its items unchanged since. Both passes use MenuFont, so measured widths fit the
 * drawn text. A handle that FindMenu does not know gives an empty layout and paints nothing.
 */
#include "ui/menu_paint.h"

#include "gdi/objects.h"
#include "ui/menu.h"

#include <algorithm>
#include <string>

namespace platform::ui {
namespace {

constexpr int kBarPadding = 7;        // each side of a bar item's label
constexpr int kCheckColumn = 28;      // left of a popup's labels: check marks
constexpr int kArrowColumn = 20;      // right of a popup's accelerators: submenu arrows
constexpr int kAcceleratorGap = 28;   // between the widest label and the accelerators
constexpr int kSeparatorHeight = 9;
constexpr int kPopupBorder = 1;
constexpr int kPopupPadding = 2;

// DT_CALCRECT makes DrawTextA size the rectangle without drawing. The result depends on the font
// selected into dc, so MenuFont must already be in it.
int LabelWidth(HDC dc, const std::string& label)
{
    RECT r{0, 0, 0, 0};
    DrawTextA(dc, label.c_str(), static_cast<int>(label.size()), &r, DT_CALCRECT | DT_SINGLELINE);
    return r.right - r.left;
}

// A font 15 pixels high gives rows of 21; one 12 high would give 18 and is raised to 20.
int ItemHeight(HDC dc)
{
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    return std::max<int>(20, tm.tmHeight + 6);
}

// A DC for measuring when none is at hand.
class MeasureDc {
public:
    MeasureDc() : dc_(CreateCompatibleDC(nullptr)), old_(SelectObject(dc_, MenuFont())) {}
    ~MeasureDc()
    {
        // The font is shared by all menus, so it is taken out of the DC before the DC goes away.
        SelectObject(dc_, old_);
        DeleteDC(dc_);
    }
    HDC Get() const { return dc_; }

private:
    HDC dc_;
    HGDIOBJ old_;
};

void FillSolid(HDC dc, const RECT& r, int sysColor) { FillRect(dc, &r, GetSysColorBrush(sysColor)); }

// LineTo leaves out the end point, so a line from x = 2 to x = 6 colours pixels 2 to 5.
void Line(HDC dc, int x0, int y0, int x1, int y1, COLORREF color)
{
    HPEN pen = CreatePen(PS_SOLID, 1, color);
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, x0, y0, nullptr);
    LineTo(dc, x1, y1);
    // The pen has to be deselected first: GDI does not delete a pen that is still selected into a
    // DC.
    SelectObject(dc, old);
    DeleteObject(pen);
}

void DrawCheckMark(HDC dc, int cx, int cy, COLORREF color)
{
    // A tick: a short stroke down-right, then a long one up-right, two pixels thick.
    for (int t = 0; t < 2; ++t) {
        // The first stroke omits its end pixel and the second starts on it, so they join without a
        // gap. For cx = 15, cy = 10 and t = 0 they run from (11, 9) to (14, 12) and on towards
        // (20, 6).
        Line(dc, cx - 4, cy - 1 + t, cx - 1, cy + 2 + t, color);
        Line(dc, cx - 1, cy + 2 + t, cx + 5, cy - 4 + t, color);
    }
}

void DrawArrow(HDC dc, int x, int cy, COLORREF color)
{
    // Four columns of 7, 5, 3 and 1 pixels, centred on cy, make a solid triangle pointing right.
    for (int i = 0; i < 4; ++i) Line(dc, x + i, cy - 3 + i, x + i, cy + 4 - i, color);
}

}  // namespace

// The font is created on the first call and the same handle is returned from then on, so callers
// must not delete it.
HFONT MenuFont()
{
    // The menu font of a current Windows desktop: Segoe UI 9 pt.
    static HFONT font = [] {
        // A negative height asks for the character height without internal leading: 9 pt at 96 dpi
        // is 9 * 96 / 72 = 12 pixels.
        HFONT f = CreateFontA(-12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                              CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, VARIABLE_PITCH | FF_SWISS, "Segoe UI");
        // Owned by the system like a stock object: it lives as long as the process.
        if (auto* object = gdi::Find<gdi::Font>(f)) object->stock = true;
        return f;
    }();
    return font;
}

// Places items from left to right. With width 100 and labels 30, 40 and 20 wide, the items take
// 44, 54 and 34 pixels: the first two fill 0 to 98, the third would end at 132 and starts a second
// row, and the height becomes 40.
BarLayout LayoutMenuBar(HMENU menu, int width)
{
    BarLayout layout;
    const Menu* m = FindMenu(menu);
    if (!m) return layout;
    MeasureDc measure;
    int x = 0, row = 0;
    for (const MenuItem& item : m->items) {
        std::string label, accelerator;
        SplitItemText(item.text, &label, &accelerator);
        int w = item.IsSeparator() ? kBarPadding : LabelWidth(measure.Get(), label) + 2 * kBarPadding;
        // Items wrap to a new row when the window is too narrow, as GDI's bar does.
        if (x > 0 && (x + w > width || (item.type & (MF_MENUBARBREAK | MF_MENUBREAK)))) {
            // This needs x > 0, so an item wider than the whole bar, or a break flag on the first
            // item, does not leave an empty row above it.
            x = 0;
            ++row;
        }
        // Separators get a rectangle too, which keeps layout indices equal to menu indices.
        layout.items.push_back(RECT{x, row * kMenuBarRowHeight, x + w, (row + 1) * kMenuBarRowHeight});
        x += w;
    }
    // A known menu without items still takes one row; only an unknown handle leaves the height at
    // 0.
    layout.height = (row + 1) * kMenuBarRowHeight;
    return layout;
}

void PaintMenuBar(HDC dc, HMENU menu, int width, int selected)
{
    const Menu* m = FindMenu(menu);
    if (!m) return;
    BarLayout layout = LayoutMenuBar(menu, width);
    RECT all{0, 0, width, layout.height};
    FillSolid(dc, all, COLOR_MENUBAR);
    HGDIOBJ oldFont = SelectObject(dc, MenuFont());
    // Text is drawn without its own background, which would otherwise cover the highlight behind
    // it.
    int oldMode = SetBkMode(dc, TRANSPARENT);
    for (std::size_t i = 0; i < m->items.size(); ++i) {
        const MenuItem& item = m->items[i];
        if (item.IsSeparator()) continue;
        const RECT& r = layout.items[i];
        bool hot = static_cast<int>(i) == selected;
        if (hot) FillSolid(dc, r, COLOR_HIGHLIGHT);
        // Disabled wins over selected: such an item gets the highlight bar but keeps its gray
        // text.
        SetTextColor(dc, GetSysColor(item.IsDisabled() ? COLOR_GRAYTEXT : hot ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
        std::string label, accelerator;
        SplitItemText(item.text, &label, &accelerator);
        RECT text = r;
        DrawTextA(dc, label.c_str(), static_cast<int>(label.size()), &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    SetBkMode(dc, oldMode);
    SelectObject(dc, oldFont);
}

// Works in two passes, because each row is as wide as the widest label and accelerator together
// require. With widths of 80 and 40, inner is 28 + 80 + 28 + 40 + 20 = 196, the popup is 198 wide,
// labels start at 29 and accelerators at 137.
PopupLayout LayoutPopup(HMENU menu)
{
    PopupLayout layout;
    const Menu* m = FindMenu(menu);
    if (!m) return layout;
    MeasureDc measure;
    const int itemHeight = ItemHeight(measure.Get());
    int labelWidth = 0, acceleratorWidth = 0;
    for (const MenuItem& item : m->items) {
        if (item.IsSeparator()) continue;
        std::string label, accelerator;
        SplitItemText(item.text, &label, &accelerator);
        labelWidth = std::max(labelWidth, LabelWidth(measure.Get(), label));
        if (!accelerator.empty()) acceleratorWidth = std::max(acceleratorWidth, LabelWidth(measure.Get(), accelerator));
    }
    // Without accelerators their gap is dropped as well, so a widest label of 80 gives 128.
    const int inner = kCheckColumn + labelWidth + (acceleratorWidth ? kAcceleratorGap + acceleratorWidth : 0) + kArrowColumn;
    // Rows start at 3, below border and padding. Item, separator, item with 21-pixel items end at
    // 24, 33 and 54, and the popup is 57 high.
    int y = kPopupBorder + kPopupPadding;
    for (const MenuItem& item : m->items) {
        int h = item.IsSeparator() ? kSeparatorHeight : itemHeight;
        layout.items.push_back(RECT{kPopupBorder, y, kPopupBorder + inner, y + h});
        y += h;
    }
    layout.size = SIZE{inner + 2 * kPopupBorder, y + kPopupPadding + kPopupBorder};
    layout.labelX = kPopupBorder + kCheckColumn;
    layout.acceleratorX = kPopupBorder + kCheckColumn + labelWidth + kAcceleratorGap;
    return layout;
}

void PaintPopup(HDC dc, POINT origin, HMENU menu, const PopupLayout& layout, int selected)
{
    const Menu* m = FindMenu(menu);
    if (!m) return;
    RECT frame{origin.x, origin.y, origin.x + layout.size.cx, origin.y + layout.size.cy};
    FillSolid(dc, frame, COLOR_MENU);
    FrameRect(dc, &frame, GetSysColorBrush(COLOR_BTNSHADOW));
    HGDIOBJ oldFont = SelectObject(dc, MenuFont());
    int oldMode = SetBkMode(dc, TRANSPARENT);
    for (std::size_t i = 0; i < m->items.size(); ++i) {
        const MenuItem& item = m->items[i];
        RECT r = layout.items[i];
        r = RECT{r.left + origin.x, r.top + origin.y, r.right + origin.x, r.bottom + origin.y};
        if (item.IsSeparator()) {
            int y = (r.top + r.bottom) / 2;
            // The rule starts where the labels do, leaving the check column empty.
            Line(dc, r.left + kCheckColumn, y, r.right - 2, y, GetSysColor(COLOR_BTNSHADOW));
            continue;
        }
        bool hot = static_cast<int>(i) == selected;
        if (hot) FillSolid(dc, r, COLOR_MENUHILIGHT);
        COLORREF color = GetSysColor(item.IsDisabled() ? COLOR_GRAYTEXT : hot ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT);
        SetTextColor(dc, color);
        std::string label, accelerator;
        SplitItemText(item.text, &label, &accelerator);
        RECT text{origin.x + layout.labelX, r.top, r.right, r.bottom};
        DrawTextA(dc, label.c_str(), static_cast<int>(label.size()), &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        if (!accelerator.empty()) {
            // Accelerator texts are right-aligned in their column.
            RECT acc{origin.x + layout.acceleratorX, r.top, r.right - kArrowColumn, r.bottom};
            // The rectangle ends where the arrow column starts, so it is exactly as wide as the
            // widest accelerator. DT_NOPREFIX draws an ampersand as itself instead of underlining
            // the next character.
            DrawTextA(dc, accelerator.c_str(), static_cast<int>(accelerator.size()), &acc,
                      DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        }
        int cy = (r.top + r.bottom) / 2;
        if (item.state & MFS_CHECKED) DrawCheckMark(dc, r.left + kCheckColumn / 2, cy, color);
        // The mark and the arrow take the text colour, so they gray out and highlight along with
        // the label.
        if (item.submenu) DrawArrow(dc, r.right - kArrowColumn / 2 - 2, cy, color);
    }
    SetBkMode(dc, oldMode);
    SelectObject(dc, oldFont);
}

}  // namespace platform::ui
