// The control classes: window procedures and painting of buttons, labels and drop-down
// lists.
#include "ui/controls.h"

#include "gdi/icons.h"
#include "ui/dialog.h"
#include "ui/menu.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>

namespace platform::ui {
namespace {

// Also the height of each arrow button: PaintList and ScrollPart take this many pixels off both
// ends of the bar, so one change here moves drawing and hit testing together.
constexpr int kScrollBarWidth = 17;
constexpr int kDropButtonWidth = 17;

// Window handle to control state. Each state is a separate heap object, so a ControlState
// reference held by one window procedure stays good while nested messages create or destroy other
// controls. It dies with its own window at WM_NCDESTROY. No lock guards the map, so controls must
// be used from one thread.
std::map<HWND, std::unique_ptr<ControlState>>& States()
{
    static std::map<HWND, std::unique_ptr<ControlState>> states;
    return states;
}

// Orders like strcmp but folds case. The end of either string counts as 0, so a prefix sorts
// before the longer string: "abc" against "ab" gives 'c' - 0, which is positive. The loop stops at
// the first terminator, so b is not read past its end.
int CompareNoCase(const std::string& a, const char* b)
{
    for (std::size_t i = 0;; ++i) {
        // tolower is only defined for unsigned char values and EOF, hence the cast for bytes above
        // 127.
        int ca = i < a.size() ? std::tolower(static_cast<unsigned char>(a[i])) : 0;
        int cb = std::tolower(static_cast<unsigned char>(b[i]));
        if (ca != cb || ca == 0) return ca - cb;
    }
}

DWORD StyleOf(HWND h) { return static_cast<DWORD>(GetWindowLongA(h, GWL_STYLE)); }

std::string TextOf(HWND h)
{
    int n = GetWindowTextLengthA(h);
    // One byte more than the length, because GetWindowTextA writes a terminator and counts it in
    // the buffer size. The final resize drops it again and leaves an empty string on failure.
    std::string s(static_cast<std::size_t>(std::max(n, 0)) + 1, '\0');
    int got = GetWindowTextA(h, s.data(), static_cast<int>(s.size()));
    s.resize(static_cast<std::size_t>(std::max(got, 0)));
    return s;
}

SIZE ClientSize(HWND h)
{
    RECT r{};
    GetClientRect(h, &r);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

void Fill(HDC dc, const RECT& r, COLORREF color)
{
    HBRUSH b = CreateSolidBrush(color);
    FillRect(dc, &r, b);
    DeleteObject(b);
}

// FrameRect draws a one-pixel border just inside the rectangle, so a Fill of the same rectangle
// must come first or it would cover the border.
void Frame(HDC dc, const RECT& r, COLORREF color)
{
    HBRUSH b = CreateSolidBrush(color);
    FrameRect(dc, &r, b);
    DeleteObject(b);
}

// A filled disc of diameter d with its bounding box at (x, y).
void Disc(HDC dc, int x, int y, int d, COLORREF color)
{
    HBRUSH b = CreateSolidBrush(color);
    const double r = d / 2.0;
    for (int j = 0; j < d; ++j) {
        // Distance from the disc's centre to the middle of pixel row j; the half width follows
        // from Pythagoras. For d = 13 the first row has dy = -6, sqrt(42.25 - 36) = 2.5, rounded
        // to 3, so it spans x + 4 to x + 10.
        double dy = j + 0.5 - r;
        int half = static_cast<int>(std::lround(std::sqrt(std::max(0.0, r * r - dy * dy))));
        RECT row{x + static_cast<int>(std::lround(r)) - half, y + j, x + static_cast<int>(std::lround(r)) + half, y + j + 1};
        FillRect(dc, &row, b);
    }
    DeleteObject(b);
}

// Four rows of 7, 5, 3 and 1 pixels, from cy - 1 down to cy + 2. The right edge is exclusive,
// which is why it starts at cx + 4 and the tip is the single pixel cx.
void DownArrow(HDC dc, int cx, int cy, COLORREF color)
{
    HBRUSH b = CreateSolidBrush(color);
    for (int i = 0; i < 4; ++i) {
        RECT row{cx - 3 + i, cy - 1 + i, cx + 4 - i, cy + i};
        FillRect(dc, &row, b);
    }
    DeleteObject(b);
}

// The same triangle as DownArrow with the rows stacked upwards: the 7-pixel base lies at cy + 2
// and the tip at cy - 1.
void UpArrow(HDC dc, int cx, int cy, COLORREF color)
{
    HBRUSH b = CreateSolidBrush(color);
    for (int i = 0; i < 4; ++i) {
        RECT row{cx - 3 + i, cy + 2 - i, cx + 4 - i, cy + 3 - i};
        FillRect(dc, &row, b);
    }
    DeleteObject(b);
}

// Height of one list row: the font height plus two pixels, so a 13-pixel font gives 15. The
// addition also keeps the result above zero if the metrics call fails and leaves tm zeroed, which
// matters because callers divide by it.
int ItemHeightFor(HFONT font)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    // The caller's font has to be out of the DC before the DC is deleted; the font itself is not
    // owned here.
    SelectObject(dc, old);
    DeleteDC(dc);
    return tm.tmHeight + 2;
}

// ---------------------------------------------------------------------------------------
// Buttons

UINT ButtonType(HWND h) { return StyleOf(h) & BS_TYPEMASK; }

// The button type is one enumerated value in the low style bits, not a set of flags, so these
// tests compare for equality after ButtonType has masked the style.
bool IsRadioType(UINT t) { return t == BS_RADIOBUTTON || t == BS_AUTORADIOBUTTON; }
bool IsCheckType(UINT t) { return t == BS_CHECKBOX || t == BS_AUTOCHECKBOX || t == BS_3STATE || t == BS_AUTO3STATE; }
bool IsPushType(UINT t) { return t == BS_PUSHBUTTON || t == BS_DEFPUSHBUTTON; }

// The auto radio buttons of `button`'s group: from the closest WS_GROUP control before it
// to the next WS_GROUP control, among the dialog's controls.
std::vector<HWND> RadioGroupOf(HWND button)
{
    std::vector<HWND> group;
    HWND parent = GetParent(button);
    DialogState* d = FindDialog(parent);
    // Without a dialog, or when the button is not among its controls, the group is the button
    // alone, so ClickButton still checks it and unchecks nothing else.
    if (!d) return {button};
    const auto& all = d->controls;
    auto it = std::find(all.begin(), all.end(), button);
    if (it == all.end()) return {button};
    // The walk starts at the button itself, so a button that carries WS_GROUP begins its own
    // group. If no control before it has the style, the group starts at the dialog's first
    // control.
    std::size_t start = static_cast<std::size_t>(it - all.begin());
    while (start > 0 && !(StyleOf(all[start]) & WS_GROUP)) --start;
    for (std::size_t i = start; i < all.size(); ++i) {
        // The starting control is exempt, since its own WS_GROUP would otherwise end the group at
        // once. With WS_GROUP on controls 2 and 6, a click on control 4 collects the radio buttons
        // among 2 to 5.
        if (i > start && (StyleOf(all[i]) & WS_GROUP)) break;
        // Kind is tested before type because the same low style bits mean something else on a
        // label or a list. Both radio types are collected, not just the automatic one.
        if (FindControl(all[i]) && FindControl(all[i])->kind == ControlKind::Button && IsRadioType(ButtonType(all[i])))
            group.push_back(all[i]);
    }
    return group;
}

// Sets the mark without telling the parent; ClickButton does the notifying. An unchanged value
// returns early, so unchecking a whole radio group repaints only the button that was on.
void SetCheck(HWND h, UINT check)
{
    ControlState* s = FindControl(h);
    if (!s || s->check == check) return;
    s->check = check;
    RepaintControl(h);
}

// Draws in control coordinates with the font PaintControl has already selected into the DC, so
// text measured here matches text drawn here. Group boxes and push buttons return early; what
// remains is drawn as a mark followed by text.
void PaintButton(HWND h, ControlState& s, HDC dc, SIZE size)
{
    const UINT type = ButtonType(h);
    const bool enabled = IsWindowEnabled(h) != FALSE;
    const std::string text = TextOf(h);
    const COLORREF textColor = GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
    SetTextColor(dc, textColor);
    SetBkMode(dc, TRANSPARENT);
    RECT all{0, 0, size.cx, size.cy};
    if (type == BS_GROUPBOX) {
        SIZE extent{};
        std::string shown;
        RECT calc{0, 0, 0, 0};
        // DT_CALCRECT only measures: it grows calc to the size of the caption and draws nothing.
        DrawTextA(dc, text.c_str(), -1, &calc, DT_CALCRECT | DT_SINGLELINE);
        TEXTMETRICA tm{};
        GetTextMetricsA(dc, &tm);
        // The top edge of the frame runs through the middle of the caption line.
        const int mid = tm.tmHeight / 2;
        Frame(dc, RECT{0, mid, size.cx, size.cy}, RGB(220, 220, 220));
        if (!text.empty()) {
            // Blanks the frame line behind the caption with two pixels to spare on both sides: the
            // patch starts at 6 and the text at 8, and for text w pixels wide the patch ends at w
            // + 10 while the text ends at w + 8. It must follow the frame and precede the text.
            RECT label{6, 0, 6 + calc.right + 4, tm.tmHeight};
            Fill(dc, label, GetSysColor(COLOR_BTNFACE));
            RECT t{8, 0, size.cx, tm.tmHeight};
            DrawTextA(dc, text.c_str(), -1, &t, DT_LEFT | DT_TOP | DT_SINGLELINE);
        }
        (void)extent;
        (void)shown;
        return;
    }
    if (IsPushType(type)) {
        const bool isDefault = type == BS_DEFPUSHBUTTON;
        COLORREF face = !enabled ? RGB(204, 204, 204) : s.pushed ? RGB(204, 228, 247) : RGB(225, 225, 225);
        // The first matching state wins: disabled, then pressed, then default or focused, then
        // plain.
        COLORREF border = !enabled ? RGB(191, 191, 191)
                          : s.pushed ? RGB(0, 84, 153)
                          : (isDefault || s.focused) ? GetSysColor(COLOR_HIGHLIGHT)
                                                     : RGB(173, 173, 173);
        Fill(dc, all, face);
        Frame(dc, all, border);
        // A second frame one pixel further in makes the border two pixels thick. The size test
        // keeps the inner rectangle from collapsing on a tiny button.
        if ((isDefault || s.focused) && enabled && size.cx > 4 && size.cy > 4)
            Frame(dc, RECT{1, 1, size.cx - 1, size.cy - 1}, border);
        RECT t = all;
        DrawTextA(dc, text.c_str(), -1, &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        if (s.focused && size.cx > 8 && size.cy > 8) {
            RECT f{3, 3, size.cx - 3, size.cy - 3};
            DrawFocusRect(dc, &f);
        }
        return;
    }
    // Radio buttons and check boxes: a 13-pixel mark, then the text.
    const int box = 13;
    // Centres the mark vertically; a control 23 pixels high puts it at row 5.
    const int top = (size.cy - box) / 2;
    const COLORREF mark = enabled ? RGB(51, 51, 51) : RGB(188, 188, 188);
    const COLORREF back = s.pushed ? RGB(204, 228, 247) : enabled ? RGB(255, 255, 255) : RGB(240, 240, 240);
    if (IsRadioType(type)) {
        // Three concentric discs of 13, 11 and 5 pixels: the second covers all but the rim of the
        // first, leaving a ring, and the third is the dot. The order is what makes the ring
        // appear.
        Disc(dc, 0, top, box, mark);
        Disc(dc, 1, top + 1, box - 2, back);
        if (s.check == BST_CHECKED) Disc(dc, 4, top + 4, box - 8, mark);
    } else {
        RECT r{0, top, box, top + box};
        Fill(dc, r, back);
        Frame(dc, r, mark);
        // Checked and indeterminate both show the tick.
        if (s.check != BST_UNCHECKED) {
            HPEN pen = CreatePen(PS_SOLID, 1, mark);
            HGDIOBJ old = SelectObject(dc, pen);
            // The tick is drawn twice, one pixel lower the second time, to make it two pixels
            // thick with a one-pixel pen.
            for (int t = 0; t < 2; ++t) {
                MoveToEx(dc, 3, top + 6 + t, nullptr);
                LineTo(dc, 5, top + 8 + t);
                LineTo(dc, 10, top + 3 + t);
            }
            SelectObject(dc, old);
            DeleteObject(pen);
        }
    }
    RECT t{box + 4, 0, size.cx, size.cy};
    RECT calc{0, 0, 0, 0};
    DrawTextA(dc, text.c_str(), -1, &calc, DT_CALCRECT | DT_SINGLELINE);
    DrawTextA(dc, text.c_str(), -1, &t, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    if (s.focused) {
        int h = calc.bottom - calc.top;
        // Fits the measured text rather than the whole control: it starts one pixel before the
        // text at box + 4, and its right side is cut off at the control's edge when the text is
        // too long.
        RECT f{box + 3, (size.cy - h) / 2 - 1, std::min<LONG>(box + 5 + calc.right, size.cx), (size.cy + h) / 2 + 1};
        // DrawFocusRect inverts pixels, so a second call on the same spot would erase it. It works
        // here because the area has just been painted afresh.
        DrawFocusRect(dc, &f);
    }
}

// Turns mouse and space-key input into ClickButton calls. Two flags carry a press: tracking means
// a mouse press that began here is still held, pushed means the button is drawn down. Dragging off
// clears pushed but keeps tracking, so dragging back presses it again.
LRESULT ButtonProc(HWND h, UINT m, WPARAM wp, LPARAM lp, ControlState& s)
{
    const UINT type = ButtonType(h);
    switch (m) {
    case WM_GETDLGCODE:
        // The answers tell the dialog's keyboard handling what the control is; a group box passes
        // for a label because it takes no input.
        if (type == BS_GROUPBOX) return DLGC_STATIC;
        if (type == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        if (type == BS_PUSHBUTTON) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        if (IsRadioType(type)) return DLGC_BUTTON | DLGC_RADIOBUTTON;
        return DLGC_BUTTON;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (type == BS_GROUPBOX) return 0;
        SetFocus(h);
        s.tracking = s.pushed = true;
        // Capture keeps move and release messages coming while the pointer is outside the button;
        // without it a release elsewhere would leave the button down.
        SetCapture(h);
        RepaintControl(h);
        return 0;
    case WM_MOUSEMOVE:
        if (s.tracking) {
            SIZE size = ClientSize(h);
            // Under capture the coordinates can be negative, so they must be read as signed
            // values, which these macros do.
            bool inside = GET_X_LPARAM(lp) >= 0 && GET_Y_LPARAM(lp) >= 0 && GET_X_LPARAM(lp) < size.cx &&
                          GET_Y_LPARAM(lp) < size.cy;
            // Repaints only when the pointer crosses the edge, not on every move.
            if (inside != s.pushed) {
                s.pushed = inside;
                RepaintControl(h);
            }
        }
        return 0;
    case WM_LBUTTONUP:
        if (s.tracking) {
            // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED straight back here;
            // with tracking off that handler does nothing. The pressed state is saved first
            // because it decides whether this release is a click.
            s.tracking = false;
            const bool click = s.pushed;
            s.pushed = false;
            if (GetCapture() == h) ReleaseCapture();
            RepaintControl(h);
            // Comes last because the parent's handler may destroy the button; the state is not
            // touched afterwards.
            if (click) ClickButton(h);
        }
        return 0;
    case WM_CAPTURECHANGED:
        // Another window took the capture, so the press is abandoned without a click.
        if (s.tracking && reinterpret_cast<HWND>(lp) != h) {
            s.tracking = s.pushed = false;
            RepaintControl(h);
        }
        return 0;
    case WM_KEYDOWN:
        // Testing pushed ignores the repeated key-down messages of a held space bar. The click
        // itself waits for the key to be released.
        if (wp == VK_SPACE && type != BS_GROUPBOX && !s.pushed) {
            s.pushed = true;
            RepaintControl(h);
        }
        return 0;
    case WM_KEYUP:
        if (wp == VK_SPACE && s.pushed) {
            s.pushed = false;
            RepaintControl(h);
            ClickButton(h);
        }
        return 0;
    case WM_CHAR: return 0;
    case BM_GETCHECK: return IsRadioType(type) || IsCheckType(type) ? s.check : BST_UNCHECKED;
    case BM_SETCHECK:
        // The mask keeps the value within the two low bits that BM_GETSTATE reports as the check
        // state. Other button types ignore the message.
        if (IsRadioType(type) || IsCheckType(type)) SetCheck(h, static_cast<UINT>(wp) & 3);
        return 0;
    case BM_GETSTATE:
        return (s.check & 3) | (s.pushed ? BST_PUSHED : 0) | (s.focused ? BST_FOCUS : 0);
    case BM_SETSTATE:
        s.pushed = wp != 0;
        RepaintControl(h);
        return 0;
    case BM_SETSTYLE:
        // Only the low word holds button styles; the high word with visibility, group and tab-stop
        // bits is kept as it was.
        SetWindowLongA(h, GWL_STYLE, static_cast<LONG>((StyleOf(h) & ~0xFFFFu) | (wp & 0xFFFF)));
        if (lp) RepaintControl(h);
        return 0;
    case BM_CLICK:
        // ClickButton does not look at the enabled state, so it is tested here.
        if (IsWindowEnabled(h)) ClickButton(h);
        return 0;
    default: return DefWindowProcA(h, m, wp, lp);
    }
}

// ---------------------------------------------------------------------------------------
// Static labels

void PaintStatic(HWND h, HDC dc, SIZE size)
{
    // Rectangle and frame types are drawn in a system colour and finish there; the remaining types
    // draw the window text with a format built up from the style.
    const DWORD style = StyleOf(h);
    const DWORD type = style & SS_TYPEMASK;
    RECT all{0, 0, size.cx, size.cy};
    switch (type) {
    case SS_BLACKRECT: Fill(dc, all, GetSysColor(COLOR_WINDOWFRAME)); return;
    case SS_GRAYRECT: Fill(dc, all, GetSysColor(COLOR_BTNSHADOW)); return;
    case SS_WHITERECT: Fill(dc, all, GetSysColor(COLOR_WINDOW)); return;
    case SS_BLACKFRAME: Frame(dc, all, GetSysColor(COLOR_WINDOWFRAME)); return;
    case SS_GRAYFRAME: Frame(dc, all, GetSysColor(COLOR_BTNSHADOW)); return;
    case SS_WHITEFRAME: Frame(dc, all, GetSysColor(COLOR_WINDOW)); return;
    default: break;
    }
    UINT format = DT_TOP;
    switch (type) {
    case SS_CENTER: format |= DT_CENTER | DT_WORDBREAK; break;
    case SS_RIGHT: format |= DT_RIGHT | DT_WORDBREAK; break;
    case SS_SIMPLE:
    case SS_LEFTNOWORDWRAP: format |= DT_LEFT | DT_SINGLELINE; break;
    default: format |= DT_LEFT | DT_WORDBREAK; break;
    }
    if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
    // DrawText centres vertically only for a single line, so word breaking has to be taken out
    // before DT_VCENTER can work.
    if (style & SS_CENTERIMAGE) format = (format & ~static_cast<UINT>(DT_WORDBREAK)) | DT_SINGLELINE | DT_VCENTER;
    SetTextColor(dc, GetSysColor(IsWindowEnabled(h) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    SetBkMode(dc, TRANSPARENT);
    const std::string text = TextOf(h);
    DrawTextA(dc, text.c_str(), -1, &all, format);
}

LRESULT StaticProc(HWND h, UINT m, WPARAM wp, LPARAM lp, ControlState&)
{
    switch (m) {
    case WM_GETDLGCODE: return DLGC_STATIC;
    default: return DefWindowProcA(h, m, wp, lp);
    }
}

// ---------------------------------------------------------------------------------------
// Drop-down lists

int ComboItemHeight(HWND h) { return ItemHeightFor(ControlFont(h)); }

// How many rows the open list shows. Two pixels of listHeight go to the frame: 79 with 15-pixel
// rows gives 77 / 15 = 5. Unless CBS_NOINTEGRALHEIGHT is set, the list shrinks to its items, so
// three items give 3 rows. An empty list still gets one row.
int VisibleRows(HWND h, const ControlState& s)
{
    const int itemHeight = ComboItemHeight(h);
    int rows = std::max(1, (s.listHeight - 2) / itemHeight);
    if (!(StyleOf(h) & CBS_NOINTEGRALHEIGHT)) rows = std::min<int>(rows, std::max<int>(1, static_cast<int>(s.items.size())));
    return rows;
}

bool HasScrollBar(HWND h, const ControlState& s) { return static_cast<int>(s.items.size()) > VisibleRows(h, s); }

// The open list in the control's own client coordinates, directly below the closed box. With a
// closed height of 21 and four 15-pixel rows it spans 21 to 83. This lies outside the window,
// which ResizeCombo makes only as high as the closed box.
RECT ListRect(HWND h, const ControlState& s)
{
    SIZE size = ClientSize(h);
    const int rows = VisibleRows(h, s);
    return RECT{0, s.closedHeight, size.cx, s.closedHeight + rows * ComboItemHeight(h) + 2};
}

// Scrolls as little as needed to show index. With 6 rows and topIndex 0, index 8 gives topIndex 3,
// showing 3 to 8. The final clamp leaves no blank rows at the end when there are enough items; its
// inner max keeps the upper bound from falling below zero. A negative index changes nothing.
void EnsureVisible(HWND h, ControlState& s, int index)
{
    const int rows = VisibleRows(h, s);
    if (index < 0) return;
    if (index < s.topIndex) s.topIndex = index;
    if (index >= s.topIndex + rows) s.topIndex = index - rows + 1;
    s.topIndex = std::clamp(s.topIndex, 0, std::max(0, static_cast<int>(s.items.size()) - rows));
}

// The rectangle in the parent's client coordinates that the open list covers.
RECT OverlayInParent(HWND h, const ControlState& s)
{
    RECT list = ListRect(h, s);
    POINT o{0, 0};
    ClientToScreen(h, &o);
    ScreenToClient(GetParent(h), &o);
    return RECT{list.left + o.x, list.top + o.y, list.right + o.x, list.bottom + o.y};
}

void Drop(HWND h, ControlState& s)
{
    if (s.dropped || !IsWindowEnabled(h)) return;
    // Sent before anything is derived from the items, so that the row count, the highlight and the
    // scroll position below use what the parent has just put in.
    Notify(h, CBN_DROPDOWN);  // the parent may fill the list now
    // The handler may have destroyed the control, and its state with it; s must not be used in
    // that case.
    if (!IsWindow(h)) return;
    s.dropped = true;
    s.hot = s.selected;
    EnsureVisible(h, s, s.hot);
    // The list lies outside the window, so clicks and moves over it reach the control only through
    // capture. It also lets a click elsewhere close the list.
    SetCapture(h);
    RepaintControl(h);
}

// Closes the list; with `commit` the highlighted item becomes the selection.
void CloseUp(HWND h, ControlState& s, bool commit)
{
    if (!s.dropped) return;
    // Worked out while the old selection is still in place. Committing with the highlight on the
    // current selection closes the list but sends no CBN_SELCHANGE.
    const bool changed = commit && s.hot >= 0 && s.hot != s.selected;
    s.tracking = false;
    HWND parent = GetParent(h);
    const RECT covered = OverlayInParent(h, s);
    // Must be off before ReleaseCapture: the WM_CAPTURECHANGED it causes would otherwise call
    // CloseUp again as a cancel. It must also be off before the repaint, since ControlOverlay
    // reports a list for as long as this is set.
    s.dropped = false;
    if (changed) s.selected = s.hot;
    if (GetCapture() == h) ReleaseCapture();
    // What the list covered is painted again, then the closed box.
    if (FindDialog(parent)) RepaintDialog(parent, &covered);
    else InvalidateRect(parent, &covered, TRUE);
    RepaintControl(h);
    // Notices go out once the state is final, so a handler that asks for the selection gets the
    // new one. From here on only local values are used, because a handler may destroy the control.
    Notify(h, commit ? CBN_SELENDOK : CBN_SELENDCANCEL);
    Notify(h, CBN_CLOSEUP);
    if (changed) Notify(h, CBN_SELCHANGE);
}

// A selection the user made with the list closed: it notifies.
void UserSelect(HWND h, ControlState& s, int index)
{
    if (s.items.empty()) return;
    // Callers may pass any index, such as the selection plus a page; it is brought into range
    // here. On the last item a further step down clamps to the same index, so the parent hears
    // nothing.
    index = std::clamp(index, 0, static_cast<int>(s.items.size()) - 1);
    if (index == s.selected) return;
    s.selected = index;
    RepaintControl(h);
    Notify(h, CBN_SELCHANGE);
}

// Case-insensitive search that starts after the given index and wraps round, testing that index
// last. With four items and after = 2 the order is 3, 0, 1, 2; with -1 it is 0 to 3. With exact
// set the lengths must match too. An empty list never enters the loop, so the remainder by n is
// not taken with zero.
int FindPrefix(const ControlState& s, int after, const std::string& prefix, bool exact)
{
    const int n = static_cast<int>(s.items.size());
    auto equal = [](const std::string& a, const std::string& b, std::size_t len) {
        if (a.size() < len || b.size() < len) return false;
        for (std::size_t i = 0; i < len; ++i)
            if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
                return false;
        return true;
    };
    for (int k = 1; k <= n; ++k) {
        int i = ((after < 0 ? -1 : after) + k) % n;
        const std::string& t = s.items[static_cast<std::size_t>(i)].text;
        if (exact ? (t.size() == prefix.size() && equal(t, prefix, prefix.size())) : equal(t, prefix, prefix.size()))
            return i;
    }
    return CB_ERR;
}

// Draws the closed box only; the open list is drawn separately by PaintList.
void PaintCombo(HWND h, ControlState& s, HDC dc, SIZE size)
{
    const bool enabled = IsWindowEnabled(h) != FALSE;
    // closedHeight is set at WM_CREATE; until then the given size stands in for it.
    const int height = s.closedHeight > 0 ? s.closedHeight : size.cy;
    RECT field{0, 0, size.cx, height};
    Fill(dc, field, enabled ? GetSysColor(COLOR_WINDOW) : GetSysColor(COLOR_BTNFACE));
    Frame(dc, field, enabled ? RGB(122, 122, 122) : RGB(204, 204, 204));
    RECT button{size.cx - 1 - kDropButtonWidth, 1, size.cx - 1, height - 1};
    Fill(dc, button, s.dropped ? RGB(204, 228, 247) : enabled ? RGB(240, 240, 240) : GetSysColor(COLOR_BTNFACE));
    DownArrow(dc, (button.left + button.right) / 2, height / 2, enabled ? RGB(51, 51, 51) : RGB(160, 160, 160));
    // The selection field stops short of the drop button, and its text keeps a margin
    // inside it on both sides, as Windows draws a drop-down list.
    RECT text{3, 3, button.left - 2, height - 3};
    // The field is highlighted only while the list is closed; once open, the highlight belongs to
    // the hot row in PaintList.
    const bool highlight = s.focused && !s.dropped && enabled;
    if (highlight) Fill(dc, text, GetSysColor(COLOR_HIGHLIGHT));
    if (s.selected >= 0 && s.selected < static_cast<int>(s.items.size())) {
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(!enabled ? COLOR_GRAYTEXT : highlight ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        RECT t{text.left + 3, text.top, text.right - 3, text.bottom};
        const std::string& label = s.items[static_cast<std::size_t>(s.selected)].text;
        // Item text is data, so an ampersand in it is drawn as it is and not turned into an
        // underline.
        DrawTextA(dc, label.c_str(), -1, &t, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    }
    if (s.focused && !s.dropped) DrawFocusRect(dc, &text);
}

void PaintList(HWND h, ControlState& s, HDC dc)
{
    const RECT list = ListRect(h, s);
    Fill(dc, list, GetSysColor(COLOR_WINDOW));
    Frame(dc, list, RGB(100, 100, 100));
    const int itemHeight = ComboItemHeight(h);
    const int rows = VisibleRows(h, s);
    const bool scroll = HasScrollBar(h, s);
    const int right = list.right - 1 - (scroll ? kScrollBarWidth : 0);
    SetBkMode(dc, TRANSPARENT);
    for (int r = 0; r < rows; ++r) {
        const int i = s.topIndex + r;
        // With CBS_NOINTEGRALHEIGHT there can be more rows than items; the rest stay blank.
        if (i >= static_cast<int>(s.items.size())) break;
        RECT row{list.left + 1, list.top + 1 + r * itemHeight, right, list.top + 1 + (r + 1) * itemHeight};
        const bool hot = i == s.hot;
        if (hot) Fill(dc, row, GetSysColor(COLOR_HIGHLIGHT));
        SetTextColor(dc, GetSysColor(hot ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        RECT t{row.left + 3, row.top, row.right - 2, row.bottom};
        DrawTextA(dc, s.items[static_cast<std::size_t>(i)].text.c_str(), -1, &t,
                  DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    }
    if (scroll) {
        // Arrows at both ends, a thumb in proportion to the visible part.
        RECT track{right, list.top + 1, list.right - 1, list.bottom - 1};
        Fill(dc, track, RGB(240, 240, 240));
        RECT up{track.left, track.top, track.right, track.top + kScrollBarWidth};
        RECT down{track.left, track.bottom - kScrollBarWidth, track.right, track.bottom};
        UpArrow(dc, (up.left + up.right) / 2, (up.top + up.bottom) / 2 - 1, RGB(96, 96, 96));
        DownArrow(dc, (down.left + down.right) / 2, (down.top + down.bottom) / 2, RGB(96, 96, 96));
        const int span = std::max(1, static_cast<int>(down.top - up.bottom));
        const int n = static_cast<int>(s.items.size());
        // The thumb's share of the track is the visible share of the items, but at least 8 pixels.
        // Six 15-pixel rows make a list 92 high and a span of 56; with 20 items the thumb is 56 *
        // 6 / 20 = 16 long. The division is sound because a scroll bar implies more items than
        // rows.
        const int thumbLength = std::max(8, span * rows / n);
        // Maps topIndex 0 to the upper arrow and the last possible topIndex, n - rows, to the
        // lower one. With those numbers topIndex 7 gives 40 * 7 / 14 = 20 pixels below the arrow,
        // and 14 gives 40, where the thumb meets the lower arrow.
        const int thumbTop = up.bottom + (span - thumbLength) * s.topIndex / std::max(1, n - rows);
        RECT thumb{track.left + 2, thumbTop, track.right - 2, thumbTop + thumbLength};
        Fill(dc, thumb, RGB(205, 205, 205));
    }
}

// Scroll-bar parts of the open list under a point: -1 up arrow, -2 page up, -3 page
// down, -4 down arrow; 0 for none.
int ScrollPart(HWND h, ControlState& s, POINT p)
{
    if (!HasScrollBar(h, s)) return 0;
    const RECT list = ListRect(h, s);
    const int left = list.right - 1 - kScrollBarWidth;
    if (p.x < left || p.x >= list.right || p.y < list.top || p.y >= list.bottom) return 0;
    if (p.y < list.top + 1 + kScrollBarWidth) return -1;
    if (p.y >= list.bottom - 1 - kScrollBarWidth) return -4;
    const int rows = VisibleRows(h, s);
    const int n = static_cast<int>(s.items.size());
    // The same span and thumb arithmetic as in PaintList, written out from the list rectangle. The
    // two must change together, or clicks stop matching what is drawn.
    const int span = std::max(1, static_cast<int>(list.bottom - list.top) - 2 - 2 * kScrollBarWidth);
    const int thumbTop = static_cast<int>(list.top) + 1 + kScrollBarWidth + (span - std::max(8, span * rows / n)) * s.topIndex / std::max(1, n - rows);
    return p.y < thumbTop ? -2 : -3;
}

int ItemAt(HWND h, ControlState& s, POINT p)
{
    const RECT list = ListRect(h, s);
    const int right = list.right - 1 - (HasScrollBar(h, s) ? kScrollBarWidth : 0);
    // The scroll bar and the top and bottom frame lines belong to no item.
    if (p.x < list.left || p.x >= right || p.y <= list.top || p.y >= list.bottom - 1) return -1;
    // With the list top at 21, 15-pixel rows and topIndex 3, y = 40 gives (40 - 22) / 15 = 1, so
    // item 4. A row below the last item gives -1.
    int i = s.topIndex + (p.y - list.top - 1) / ComboItemHeight(h);
    return i < static_cast<int>(s.items.size()) ? i : -1;
}

// Moves the view and leaves the highlight alone, so the hot item may scroll out of sight.
void Scroll(HWND h, ControlState& s, int delta)
{
    const int rows = VisibleRows(h, s);
    s.topIndex = std::clamp(s.topIndex + delta, 0, std::max(0, static_cast<int>(s.items.size()) - rows));
    RepaintControl(h);
}

void ResizeCombo(HWND h, ControlState& s)
{
    // Row height plus six pixels of border and padding: 15 gives 21. The window takes this height
    // whatever was asked for, and the rest of the requested height lives on in listHeight.
    s.closedHeight = ComboItemHeight(h) + 6;
    RECT r{};
    GetWindowRect(h, &r);
    POINT o{r.left, r.top};
    ScreenToClient(GetParent(h), &o);
    SetWindowPos(h, nullptr, o.x, o.y, r.right - r.left, s.closedHeight, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
}

LRESULT ComboProc(HWND h, UINT m, WPARAM wp, LPARAM lp, ControlState& s)
{
    // Taken once when the message arrives; after an item is added or removed it no longer matches,
    // so code past that point asks the vector.
    const int count = static_cast<int>(s.items.size());
    // The cast to int turns an index of -1, the "no selection" value, back into a negative number,
    // which is rejected.
    auto valid = [&](WPARAM i) { return static_cast<int>(i) >= 0 && static_cast<int>(i) < count; };
    switch (m) {
    case WM_CREATE: {
        auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lp);
        // The creation height covers the closed box and the open list together. With 100 and
        // 15-pixel rows the box takes 21 and the list 79; the list gets at least one row and its
        // frame.
        const int total = cs ? cs->cy : 100;
        s.closedHeight = ComboItemHeight(h) + 6;
        s.listHeight = std::max(ComboItemHeight(h) + 2, total - s.closedHeight);
        ResizeCombo(h, s);
        return 0;
    }
    case WM_SETFONT: {
        s.font = reinterpret_cast<HFONT>(wp);
        // The total is taken before ResizeCombo changes closedHeight, so a new font redistributes
        // the height but keeps the sum: 21 + 79 becomes 24 + 76 with 18-pixel rows.
        const int total = s.closedHeight + s.listHeight;
        ResizeCombo(h, s);
        s.listHeight = std::max(ComboItemHeight(h) + 2, total - s.closedHeight);
        if (lp) RepaintControl(h);
        return 0;
    }
    // While the list is open the control asks for all keys, so that Enter, Tab and Escape close
    // the list here.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS | (s.dropped ? DLGC_WANTMESSAGE : 0);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        if (!s.dropped) {
            SetFocus(h);
            s.tracking = true;  // a drag into the list selects on release
            Drop(h, s);
            return 0;
        }
        // The scroll bar is tested before the items. A page is the number of visible rows, an
        // arrow moves by one.
        if (int part = ScrollPart(h, s, p)) {
            const int rows = VisibleRows(h, s);
            Scroll(h, s, part == -1 ? -1 : part == -4 ? 1 : part == -2 ? -rows : rows);
            return 0;
        }
        int item = ItemAt(h, s, p);
        if (item >= 0) {
            // Pressing only highlights; the choice is made on release, so the user can still slide
            // to another item.
            s.hot = item;
            s.tracking = true;
            RepaintControl(h);
            return 0;
        }
        CloseUp(h, s, false);  // on the field again, or outside: close without a change
        return 0;
    }
    case WM_MOUSEMOVE:
        if (s.dropped) {
            int item = ItemAt(h, s, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
            if (item >= 0 && item != s.hot) {
                s.hot = item;
                RepaintControl(h);
            }
        }
        return 0;
    case WM_LBUTTONUP:
        // Tracking is on after the press that opened the list too. A release on the box hits no
        // item and leaves the list open; dragging into the list and releasing there picks the
        // item. Without a preceding press a release does nothing.
        if (s.dropped && s.tracking) {
            s.tracking = false;
            if (ItemAt(h, s, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}) >= 0) CloseUp(h, s, true);
        }
        return 0;
    case WM_MOUSEWHEEL:
        // The wheel distance is the signed high word. An open list scrolls three rows and keeps
        // its highlight; a closed one moves the selection and notifies.
        if (s.dropped) Scroll(h, s, static_cast<SHORT>(HIWORD(wp)) > 0 ? -3 : 3);
        else UserSelect(h, s, s.selected + (static_cast<SHORT>(HIWORD(wp)) > 0 ? -1 : 1));
        return 0;
    case WM_CAPTURECHANGED:
        // Losing the capture to another window cancels the list, as it could no longer see clicks
        // outside itself. CloseUp clears dropped before its own release, so it does not come back
        // through here.
        if (s.dropped && reinterpret_cast<HWND>(lp) != h) CloseUp(h, s, false);
        return 0;
    case WM_SYSKEYDOWN:
        if (wp == VK_DOWN || wp == VK_UP) {
            // Alt with an up or down arrow toggles the list, and closing it this way accepts the
            // highlight.
            if (s.dropped) CloseUp(h, s, true);
            else Drop(h, s);
            return 0;
        }
        return DefWindowProcA(h, m, wp, lp);
    case WM_KEYDOWN: {
        const int rows = VisibleRows(h, s);
        // With the list open the keys move only the highlight, and the parent hears nothing until
        // the list closes. With it closed they go through UserSelect, which clamps and notifies
        // each change.
        if (s.dropped) {
            int hot = s.hot;
            switch (wp) {
            case VK_UP: hot = hot < 0 ? 0 : hot - 1; break;
            case VK_DOWN: hot = hot < 0 ? 0 : hot + 1; break;
            case VK_PRIOR: hot -= rows; break;
            case VK_NEXT: hot += rows; break;
            case VK_HOME: hot = 0; break;
            case VK_END: hot = count - 1; break;
            case VK_RETURN:
            case VK_F4:
            case VK_TAB: CloseUp(h, s, true); return 0;
            case VK_ESCAPE: CloseUp(h, s, false); return 0;
            default: return 0;
            }
            // An empty list would give clamp an upper bound of -1, below its lower bound, which is
            // undefined.
            if (count > 0) {
                s.hot = std::clamp(hot, 0, count - 1);
                EnsureVisible(h, s, s.hot);
                RepaintControl(h);
            }
            return 0;
        }
        switch (wp) {
        case VK_UP:
        case VK_LEFT: UserSelect(h, s, s.selected < 0 ? 0 : s.selected - 1); break;
        case VK_DOWN:
        case VK_RIGHT: UserSelect(h, s, s.selected + 1); break;
        case VK_PRIOR: UserSelect(h, s, s.selected - rows); break;
        case VK_NEXT: UserSelect(h, s, s.selected + rows); break;
        case VK_HOME: UserSelect(h, s, 0); break;
        case VK_END: UserSelect(h, s, count - 1); break;
        case VK_F4: Drop(h, s); break;
        default: break;
        }
        return 0;
    }
    case WM_CHAR: {
        // Control characters are dropped, as their keys are dealt with in WM_KEYDOWN.
        if (wp < ' ' || count == 0) return 0;
        const std::string prefix(1, static_cast<char>(wp));
        // Searching on from the current item makes a repeated letter cycle: with "Apple",
        // "Avocado" and "Banana" and the first selected, pressing a goes to the second and then
        // back to the first.
        int from = s.dropped ? s.hot : s.selected;
        int found = FindPrefix(s, from, prefix, false);
        if (found == CB_ERR) return 0;
        if (s.dropped) {
            s.hot = found;
            EnsureVisible(h, s, found);
            RepaintControl(h);
        } else {
            UserSelect(h, s, found);
        }
        return 0;
    }
    case WM_SETFOCUS:
        s.focused = true;
        RepaintControl(h);
        Notify(h, CBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        if (s.dropped) CloseUp(h, s, false);
        s.focused = false;
        RepaintControl(h);
        Notify(h, CBN_KILLFOCUS);
        return 0;
    case WM_ENABLE:
        if (!wp && s.dropped) CloseUp(h, s, false);
        RepaintControl(h);
        return 0;
    case WM_GETTEXT: {
        auto* buffer = reinterpret_cast<LPSTR>(lp);
        if (!buffer || wp == 0) return 0;
        const std::string t = valid(static_cast<WPARAM>(s.selected)) ? s.items[static_cast<std::size_t>(s.selected)].text : "";
        // One byte is kept for the terminator; the early return for wp == 0 keeps wp - 1 from
        // wrapping round. Longer text is cut.
        std::size_t n = std::min<std::size_t>(t.size(), wp - 1);
        std::memcpy(buffer, t.data(), n);
        buffer[n] = '\0';
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
        return valid(static_cast<WPARAM>(s.selected)) ? static_cast<LRESULT>(s.items[static_cast<std::size_t>(s.selected)].text.size()) : 0;
    case CB_ADDSTRING:
    case CB_INSERTSTRING: {
        const char* text = reinterpret_cast<const char*>(lp);
        if (!text) return CB_ERR;
        int at = count;
        if (m == CB_INSERTSTRING) {
            int want = static_cast<int>(wp);
            if (want > count) return CB_ERR;
            // A negative index appends. An explicit position is honoured even on a sorted list.
            if (want >= 0) at = want;
        } else if (StyleOf(h) & CBS_SORT) {
            // Finds the place after all items that sort before or equal to the new one, so equal
            // strings keep the order in which they were added. This relies on the list being
            // sorted already.
            at = 0;
            while (at < count && CompareNoCase(s.items[static_cast<std::size_t>(at)].text, text) <= 0) ++at;
        }
        s.items.insert(s.items.begin() + at, ComboItem{text, 0});
        // Keeps the same item selected when one goes in at or before it: selection 2 with an
        // insert at 1 becomes 3. A selection of -1 stays, since at is never negative.
        if (s.selected >= at) ++s.selected;
        if (s.dropped) RepaintControl(h);
        return at;
    }
    case CB_DELETESTRING: {
        if (!valid(wp)) return CB_ERR;
        const int at = static_cast<int>(wp);
        s.items.erase(s.items.begin() + at);
        // Deleting the selected item leaves nothing selected; deleting one above it shifts the
        // index down. Neither notifies the parent.
        if (s.selected == at) s.selected = -1;
        else if (s.selected > at) --s.selected;
        RepaintControl(h);
        return static_cast<LRESULT>(s.items.size());
    }
    case CB_RESETCONTENT:
        // Closed first, while the items are still there: CloseUp works out the area to repaint
        // from the row count, which an emptied list would shrink.
        if (s.dropped) CloseUp(h, s, false);
        s.items.clear();
        s.selected = -1;
        s.hot = -1;
        s.topIndex = 0;
        RepaintControl(h);
        return CB_OKAY;
    case CB_GETCOUNT: return count;
    case CB_GETCURSEL: return s.selected >= 0 ? s.selected : CB_ERR;
    case CB_SETCURSEL:
        // A selection by the program: no notification.
        s.selected = valid(wp) ? static_cast<int>(wp) : -1;
        // An open list follows the program's choice, otherwise a later commit would bring back the
        // old highlight.
        if (s.dropped) {
            s.hot = s.selected;
            EnsureVisible(h, s, s.hot);
        }
        RepaintControl(h);
        return s.selected >= 0 ? s.selected : CB_ERR;
    case CB_GETLBTEXT: {
        if (!valid(wp)) return CB_ERR;
        const std::string& t = s.items[wp].text;
        if (auto* buffer = reinterpret_cast<char*>(lp)) {
            // Copies the terminator too. The message carries no buffer size, so the caller must
            // provide the length from CB_GETLBTEXTLEN plus one.
            std::memcpy(buffer, t.c_str(), t.size() + 1);
        }
        return static_cast<LRESULT>(t.size());
    }
    case CB_GETLBTEXTLEN: return valid(wp) ? static_cast<LRESULT>(s.items[wp].text.size()) : CB_ERR;
    case CB_SETITEMDATA:
        if (!valid(wp)) return CB_ERR;
        s.items[wp].data = lp;
        return TRUE;
    case CB_GETITEMDATA: return valid(wp) ? s.items[wp].data : CB_ERR;
    case CB_FINDSTRING:
    case CB_FINDSTRINGEXACT:
    case CB_SELECTSTRING: {
        const char* text = reinterpret_cast<const char*>(lp);
        if (!text || count == 0) return CB_ERR;
        // The search begins after this index and wraps; -1, or an index past the end, searches
        // from the first item.
        int start = static_cast<int>(static_cast<INT_PTR>(wp));
        if (start >= count) start = -1;
        int found = FindPrefix(s, start, text, m == CB_FINDSTRINGEXACT);
        // Selecting by text counts as a choice by the program, so no CBN_SELCHANGE is sent.
        if (m == CB_SELECTSTRING && found != CB_ERR) {
            s.selected = found;
            RepaintControl(h);
        }
        return found;
    }
    case CB_SHOWDROPDOWN:
        if (wp) Drop(h, s);
        else CloseUp(h, s, false);
        return TRUE;
    case CB_GETDROPPEDSTATE: return s.dropped ? TRUE : FALSE;
    // Index -1 asks for the closed box, other values for a list row.
    case CB_GETITEMHEIGHT: return static_cast<int>(static_cast<INT_PTR>(wp)) == -1 ? s.closedHeight : ComboItemHeight(h);
    case CB_GETDROPPEDCONTROLRECT: {
        auto* r = reinterpret_cast<RECT*>(lp);
        if (!r) return CB_ERR;
        GetWindowRect(h, r);
        // Screen coordinates, with the full height reserved for the list rather than the rows now
        // in use.
        r->bottom = r->top + s.closedHeight + s.listHeight;
        return TRUE;
    }
    case CB_GETTOPINDEX: return s.topIndex;
    case CB_SETTOPINDEX:
        if (!valid(wp)) return CB_ERR;
        s.topIndex = static_cast<int>(wp);
        // Pulls the value back when too few items follow: with 10 items and 6 rows, 8 becomes 4.
        EnsureVisible(h, s, s.topIndex);
        return CB_OKAY;
    default: return DefWindowProcA(h, m, wp, lp);
    }
}

// ---------------------------------------------------------------------------------------

LRESULT CALLBACK ControlWindowProc(HWND h, UINT m, WPARAM wp, LPARAM lp, ControlKind kind)
{
    auto& states = States();
    // State is made at WM_NCCREATE so that it is there when WM_CREATE arrives. Messages before
    // that find no state and take the default path below.
    if (m == WM_NCCREATE) {
        auto state = std::make_unique<ControlState>();
        state->kind = kind;
        states[h] = std::move(state);
    }
    auto it = states.find(h);
    if (it == states.end()) return DefWindowProcA(h, m, wp, lp);
    ControlState& s = *it->second;
    switch (m) {
    case WM_NCDESTROY: {
        // The default handling runs first, as it may still send messages that need the state.
        // After the erase, s refers to nothing.
        LRESULT r = DefWindowProcA(h, m, wp, lp);
        states.erase(h);
        return r;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // The empty begin and end pair marks the window as painted; without it WM_PAINT would keep
        // coming. The drawing is done by RepaintControl, through the dialog if there is one.
        BeginPaint(h, &ps);
        EndPaint(h, &ps);
        RepaintControl(h);
        return 0;
    }
    // Reports the background as erased, so the default handling does not wipe it before the
    // control is drawn.
    case WM_ERASEBKGND: return 1;
    case WM_SETFONT:
        // Drop-down lists go on to ComboProc, which must also recompute their heights from the new
        // font.
        if (kind != ControlKind::Combo) {
            s.font = reinterpret_cast<HFONT>(wp);
            if (lp) RepaintControl(h);
            return 0;
        }
        break;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(s.font);
    case WM_SETTEXT: {
        if (kind == ControlKind::Combo) return CB_ERR;  // a drop-down list has no text of its own
        // The default procedure stores the text, and TextOf reads it back when the repaint draws
        // it.
        LRESULT r = DefWindowProcA(h, m, wp, lp);
        RepaintControl(h);
        return r;
    }
    case WM_ENABLE:
        if (kind != ControlKind::Combo) {
            // A button disabled in mid-press forgets the press, so the later release does not
            // click.
            if (!wp) s.pushed = s.tracking = false;
            RepaintControl(h);
            return 0;
        }
        break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        if (kind == ControlKind::Button) {
            s.focused = m == WM_SETFOCUS;
            // Losing the focus likewise drops a press begun by mouse or space bar.
            if (!s.focused) s.pushed = s.tracking = false;
            RepaintControl(h);
            // Focus notices are for buttons that ask for them, as in Windows.
            if (GetWindowLongA(h, GWL_STYLE) & BS_NOTIFY) Notify(h, s.focused ? BN_SETFOCUS : BN_KILLFOCUS);
            return 0;
        }
        if (kind == ControlKind::Static) return 0;
        break;
    default: break;
    }
    switch (kind) {
    case ControlKind::Button: return ButtonProc(h, m, wp, lp, s);
    case ControlKind::Static: return StaticProc(h, m, wp, lp, s);
    case ControlKind::Combo: return ComboProc(h, m, wp, lp, s);
    }
    return DefWindowProcA(h, m, wp, lp);
}

// A window procedure has no parameter for the kind of control, so each class gets a thin one of
// its own that supplies it.
LRESULT CALLBACK ButtonWindowProc(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    return ControlWindowProc(h, m, wp, lp, ControlKind::Button);
}
LRESULT CALLBACK StaticWindowProc(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    return ControlWindowProc(h, m, wp, lp, ControlKind::Static);
}
LRESULT CALLBACK ComboWindowProc(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    return ControlWindowProc(h, m, wp, lp, ControlKind::Combo);
}

}  // namespace

// Declared here so that the table below can name it for the "#32770" class.
LRESULT CALLBACK DialogWindowProc(HWND h, UINT m, WPARAM wp, LPARAM lp);

void RegisterDialogClasses()
{
    // The initialiser of a local static runs once, so later calls register nothing again.
    static bool done = [] {
        struct {
            const char* name;
            WNDPROC proc;
        } classes[] = {{"BUTTON", ButtonWindowProc},
                       {"STATIC", StaticWindowProc},
                       {"COMBOBOX", ComboWindowProc},
                       {"#32770", DialogWindowProc}};
        for (const auto& c : classes) {
            WNDCLASSA wc{};
            // Makes Windows send WM_LBUTTONDBLCLK for the second of two quick presses. The
            // controls handle it like WM_LBUTTONDOWN, so fast clicking loses no press.
            wc.style = CS_DBLCLKS;
            wc.lpfnWndProc = c.proc;
            wc.hInstance = nullptr;
            wc.hCursor = gdi::StandardArrowCursor();
            wc.lpszClassName = c.name;
            RegisterClassA(&wc);
        }
        return true;
    }();
    (void)done;
}

// Returns null for windows that are not controls of this module. The pointer is borrowed and ends
// with the window, so do not keep it across a call that may destroy the control.
ControlState* FindControl(HWND control)
{
    auto& states = States();
    auto it = states.find(control);
    return it == states.end() ? nullptr : it->second.get();
}

HFONT ControlFont(HWND control)
{
    // The control's own font comes first, then the dialog's, then the stock GUI font, so callers
    // get a font even for an unknown handle. The handle stays with whoever set it.
    if (ControlState* s = FindControl(control); s && s->font) return s->font;
    if (DialogState* d = FindDialog(GetParent(control)); d && d->font) return d->font;
    return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

// Expects a DC whose origin is the control's top left corner. The font is selected here for all
// kinds and put back at the end, because the DC belongs to the caller. An open list is left to
// PaintControlOverlay, so that it can be drawn after neighbouring controls.
void PaintControl(HWND control, HDC dc, SIZE size)
{
    ControlState* s = FindControl(control);
    if (!s || !IsWindowVisible(control)) return;
    HGDIOBJ oldFont = SelectObject(dc, ControlFont(control));
    switch (s->kind) {
    case ControlKind::Button: PaintButton(control, *s, dc, size); break;
    case ControlKind::Static: PaintStatic(control, dc, size); break;
    case ControlKind::Combo: PaintCombo(control, *s, dc, size); break;
    }
    SelectObject(dc, oldFont);
}

// Gives the open list's rectangle in the control's client coordinates. When it returns false, rect
// has not been written.
bool ControlOverlay(HWND control, RECT* rect)
{
    ControlState* s = FindControl(control);
    if (!s || s->kind != ControlKind::Combo || !s->dropped) return false;
    *rect = ListRect(control, *s);
    return true;
}

void PaintControlOverlay(HWND control, HDC dc)
{
    ControlState* s = FindControl(control);
    if (!s || s->kind != ControlKind::Combo || !s->dropped) return;
    HGDIOBJ oldFont = SelectObject(dc, ControlFont(control));
    PaintList(control, *s, dc);
    SelectObject(dc, oldFont);
}

// The common way to show a state change. Inside a dialog the control does not draw itself but
// passes its area to RepaintDialog; elsewhere it draws at once on its own DC.
void RepaintControl(HWND control)
{
    HWND parent = GetParent(control);
    if (FindDialog(parent)) {
        RECT r{};
        GetWindowRect(control, &r);
        POINT o{r.left, r.top};
        ScreenToClient(parent, &o);
        RECT inParent{o.x, o.y, o.x + (r.right - r.left), o.y + (r.bottom - r.top)};
        RECT overlay;
        if (ControlOverlay(control, &overlay)) {
            // An open list hangs below the window, so the area is stretched down to its end: a
            // control at y = 40 with the list ending at 83 repaints down to 123.
            inParent.bottom = std::max<LONG>(inParent.bottom, o.y + overlay.bottom);
        }
        RepaintDialog(parent, &inParent);
        return;
    }
    // Outside a dialog the control paints itself on its own DC.
    HDC dc = GetDC(control);
    if (!dc) return;
    RECT all{};
    GetClientRect(control, &all);
    FillRect(dc, &all, GetSysColorBrush(COLOR_BTNFACE));
    PaintControl(control, dc, SIZE{all.right, all.bottom});
    // After the control itself, so the list ends up on top.
    PaintControlOverlay(control, dc);
    ReleaseDC(control, dc);
}

bool IsPushButton(HWND control)
{
    ControlState* s = FindControl(control);
    // The kind is checked first, since on another kind of control the low style bits could look
    // like a push button.
    return s && s->kind == ControlKind::Button && IsPushType(ButtonType(control));
}

bool IsRadioButton(HWND control)
{
    ControlState* s = FindControl(control);
    return s && s->kind == ControlKind::Button && IsRadioType(ButtonType(control));
}

char ControlMnemonic(HWND control)
{
    ControlState* s = FindControl(control);
    // Zero means no mnemonic. A label with SS_NOPREFIX draws its ampersands as text, so they do
    // not mark a key either.
    if (!s || s->kind == ControlKind::Combo) return 0;
    if (s->kind == ControlKind::Static && (StyleOf(control) & SS_NOPREFIX)) return 0;
    return MnemonicOf(TextOf(control));
}

// The single path for a click by mouse, space bar or BM_CLICK. The automatic types update their
// mark first, so the parent already sees the new state in its handler; other types only notify and
// leave the mark to the parent.
void ClickButton(HWND button)
{
    ControlState* s = FindControl(button);
    if (!s || s->kind != ControlKind::Button) return;
    const UINT type = ButtonType(button);
    if (type == BS_AUTORADIOBUTTON) {
        for (HWND other : RadioGroupOf(button))
            if (other != button) SetCheck(other, BST_UNCHECKED);
        SetCheck(button, BST_CHECKED);
    } else if (type == BS_AUTOCHECKBOX) {
        SetCheck(button, s->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
    } else if (type == BS_AUTO3STATE) {
        // Cycles unchecked, checked, indeterminate and back: 0, 1, 2, 0.
        SetCheck(button, (s->check + 1) % 3);
    }
    Notify(button, BN_CLICKED);
}

// Sent, not posted: the parent's handler has finished when this returns, and may have changed or
// destroyed the control. Callers must allow for that before using its state again.
void Notify(HWND control, WORD code)
{
    HWND parent = GetParent(control);
    if (!parent) return;
    const int id = GetDlgCtrlID(control);
    // WM_COMMAND carries the control's id in the low word and the notification code in the high
    // word.
    SendMessageA(parent, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(control));
}

}  // namespace platform::ui
