// The menu bar on a window and the modal menu loop.
#include "ui/menu_bar.h"

#include "host/native_window.h"
#include "ui/menu.h"
#include "ui/menu_paint.h"
#include "win32/window_manager.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace platform::ui {
namespace {

// Runs a window's menu bar as a modal loop. RunLoop sets up one MenuLoop on its stack, publishes
// it through g_loop and takes the mouse capture; Run then pulls the thread's messages and routes
// keys, characters and mouse events to handlers that change the bar selection and the stack of
// open popups. Popups are not windows: they are painted into the owner's window DC, over pixels
// saved beforehand, so saving, painting and restoring must keep their order. A chosen command is
// only recorded during the loop, and is posted to the owner once the menus are gone.
struct OpenPopup {
    HMENU menu = nullptr;
    PopupLayout layout;
    RECT rect{};             // window coordinates
    int selected = -1;
    HBITMAP saved = nullptr; // the pixels the popup covers
};

// State of one menu session. An EnterWith method must come before Run, because it fills
// barLayout_, on which all hit-testing of the bar relies.
class MenuLoop {
public:
    MenuLoop(HWND owner, HMENU bar) : owner_(owner), bar_(bar) {}
    ~MenuLoop();

    void EnterWithMouse(POINT screen);
    bool EnterWithKeyboard(char mnemonic);
    void Run();
    HWND Owner() const { return owner_; }
    int BarSelected() const { return barSelected_; }
    void CloseAll() { ClosePopupsFrom(0); }
    // Writes 0 to `id` when nothing was chosen; the return value tells that apart from a chosen
    // item whose id is 0.
    bool Choice(UINT* id) const
    {
        *id = choice_;
        return haveChoice_;
    }

private:
    int WindowWidth() const;
    POINT ToWindow(POINT screen) const;
    void PaintAll();
    void PaintBar();
    void SelectBar(int index);
    void OpenBarPopup(int index, bool selectFirst);
    void OpenSubmenu(bool selectFirst);
    void ClosePopupsFrom(std::size_t level);
    void SaveBeneath(OpenPopup* p);
    // Open popups are drawn over the client area: a GPU surface there leaves them room.
    void LeaveRoomForPopups() const;
    void SelectInTop(int index);
    void MoveInTop(int step);
    void Activate(std::size_t level, int index);  // Enter / click on an item
    void Choose(UINT id);
    void Cancel() { done_ = true; }
    bool HandleKey(UINT vk);
    void HandleChar(char c);
    void HandleMouse(UINT message, POINT screen);
    // Which popup level and item, or the bar item, lies under a window point.
    bool HitPopup(POINT p, std::size_t* level, int* item) const;
    int HitBar(POINT p) const;
    void NotifySelect(HMENU menu, int index);

    HWND owner_;
    HMENU bar_;
    // In window coordinates; PaintAll lays the bar out again so that hit-testing follows a change
    // of width.
    BarLayout barLayout_;
    // -1 while no bar item is selected.
    int barSelected_ = -1;
    // A stack: the first entry hangs from the bar, each later one from the selected item of the
    // entry before it. The last is the one the keyboard works on.
    std::vector<OpenPopup> popups_;
    // Ends Run before its next message; set before Run starts, it keeps the loop from taking any
    // message.
    bool done_ = false;
    bool haveChoice_ = false;
    UINT choice_ = 0;
    bool buttonDown_ = false;
};

// Points at the local object in RunLoop, which owns it; null whenever no menu loop is running.
MenuLoop* g_loop = nullptr;

// Popups are left here only when the owner died during the loop, since RunLoop closes them
// otherwise. Their bitmaps still have to be freed, but there is no window to restore.
MenuLoop::~MenuLoop()
{
    for (OpenPopup& p : popups_) DeleteObject(p.saved);
    popups_.clear();
    LeaveRoomForPopups();
}

// Hands over the full list of popup rectangles, empty once the last has closed, so it has to run
// after every change to popups_.
void MenuLoop::LeaveRoomForPopups() const
{
    const win32::Window* w = win32::LookupWindow(owner_);
    if (!w || !w->hostId) return;
    std::vector<RECT> rects;
    for (const OpenPopup& p : popups_) rects.push_back(p.rect);
    host::SetOverlayHoles(w->hostId, rects);
}

int MenuLoop::WindowWidth() const
{
    RECT r{};
    GetWindowRect(owner_, &r);
    return r.right - r.left;
}

// Window coordinates count from the outer corner of the window, as GetWindowDC does, so the bar
// and the popups share one system with the drawing.
POINT MenuLoop::ToWindow(POINT screen) const
{
    RECT r{};
    GetWindowRect(owner_, &r);
    return POINT{screen.x - r.left, screen.y - r.top};
}

void MenuLoop::PaintBar()
{
    HDC dc = GetWindowDC(owner_);
    if (!dc) return;
    PaintMenuBar(dc, bar_, WindowWidth(), barSelected_);
    ReleaseDC(owner_, dc);
}

void MenuLoop::PaintAll()
{
    // Done before the DC is requested, so the layout is fresh even when nothing can be painted.
    barLayout_ = LayoutMenuBar(bar_, WindowWidth());
    HDC dc = GetWindowDC(owner_);
    if (!dc) return;
    PaintMenuBar(dc, bar_, WindowWidth(), barSelected_);
    // Parents come first, so a submenu is drawn over the edge of the popup it overlaps.
    for (const OpenPopup& p : popups_) PaintPopup(dc, POINT{p.rect.left, p.rect.top}, p.menu, p.layout, p.selected);
    ReleaseDC(owner_, dc);
}

// Tells the owner about a new selection. An index of -1 sends nothing, so clearing a highlight
// goes unreported.
void MenuLoop::NotifySelect(HMENU menu, int index)
{
    Menu* m = FindMenu(menu);
    if (!m || index < 0 || index >= static_cast<int>(m->items.size())) return;
    const MenuItem& item = m->items[static_cast<std::size_t>(index)];
    UINT flags = MF_HILITE | (item.IsDisabled() ? MF_GRAYED | MF_DISABLED : 0) | (item.submenu ? MF_POPUP : 0) |
                 (item.IsSeparator() ? MF_SEPARATOR : 0) | (buttonDown_ ? MF_MOUSESELECT : 0);
    // WM_MENUSELECT identifies a popup item by its position and a command by its id: the third
    // item, if it has a submenu, is reported as 2.
    UINT idOrIndex = item.submenu ? static_cast<UINT>(index) : item.id;
    SendMessageA(owner_, WM_MENUSELECT, MAKEWPARAM(idOrIndex, flags), reinterpret_cast<LPARAM>(menu));
}

void MenuLoop::SelectBar(int index)
{
    if (index == barSelected_) return;
    // Set before the notification, so a bar repaint triggered by the owner's handler already shows
    // the new selection.
    barSelected_ = index;
    NotifySelect(bar_, index);
    PaintBar();
}

// Closes the popups at `level` and deeper. With three open, level 1 closes index 2, then 1, and
// keeps 0. A level past the end does nothing, which lets callers pass level + 1 for the top popup.
void MenuLoop::ClosePopupsFrom(std::size_t level)
{
    if (level >= popups_.size()) return;
    HDC dc = GetWindowDC(owner_);
    RECT windowRect{};
    GetWindowRect(owner_, &windowRect);
    RECT clientRect{};
    GetClientRect(owner_, &clientRect);
    POINT clientOrigin{0, 0};
    ClientToScreen(owner_, &clientOrigin);
    // Deepest first: a submenu's saved pixels include the part of its parent that it covered, so
    // restoring the parent first would bring a strip of it back.
    for (std::size_t i = popups_.size(); i-- > level;) {
        OpenPopup& p = popups_[i];
        if (dc && p.saved) {
            HDC mem = CreateCompatibleDC(dc);
            HGDIOBJ old = SelectObject(mem, p.saved);
            BitBlt(dc, p.rect.left, p.rect.top, p.rect.right - p.rect.left, p.rect.bottom - p.rect.top, mem, 0, 0,
                   SRCCOPY);
            SelectObject(mem, old);
            DeleteDC(mem);
        }
        DeleteObject(p.saved);
        // What lay beneath may have changed meanwhile: the window paints it again.
        LONG dx = clientOrigin.x - windowRect.left, dy = clientOrigin.y - windowRect.top;
        // From window to client coordinates. With the window at (100, 100) and the client origin
        // at (108, 150) on screen, dx is 8 and dy 50, so a popup at (8, 50) starts at client (0,
        // 0).
        RECT inClient{p.rect.left - dx, p.rect.top - dy, p.rect.right - dx, p.rect.bottom - dy};
        InvalidateRect(owner_, &inClient, FALSE);
    }
    if (dc) ReleaseDC(owner_, dc);
    // Drops the entries whose bitmaps were just deleted, so the destructor cannot free them again.
    popups_.resize(level);
    LeaveRoomForPopups();
}

// Replaces whatever is open with the popup of one bar item. An item that is disabled or has no
// submenu ends up selected with no popup open.
void MenuLoop::OpenBarPopup(int index, bool selectFirst)
{
    ClosePopupsFrom(0);
    SelectBar(index);
    Menu* bar = FindMenu(bar_);
    if (!bar || index < 0 || index >= static_cast<int>(bar->items.size())) return;
    const MenuItem& item = bar->items[static_cast<std::size_t>(index)];
    if (!item.submenu || item.IsDisabled()) return;
    // Copied because the handler of the next message may change the bar's items and leave `item`
    // dangling.
    HMENU submenu = item.submenu;
    // Sent before the layout, so the owner can still add, check or gray items; the menu and index
    // are then checked again, as the handler may have altered them.
    SendMessageA(owner_, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(submenu), MAKELPARAM(index, FALSE));
    if (!FindMenu(submenu) || barLayout_.items.size() <= static_cast<std::size_t>(index)) return;
    OpenPopup p;
    p.menu = submenu;
    p.layout = LayoutPopup(submenu);
    const RECT& at = barLayout_.items[static_cast<std::size_t>(index)];
    // Shifts the popup left to fit the window: at 250, 120 wide in a window of 300, it opens at
    // 180. One wider than the window starts at 0.
    LONG x = std::max<LONG>(0, std::min<LONG>(at.left, WindowWidth() - p.layout.size.cx));
    p.rect = RECT{x, at.bottom, x + p.layout.size.cx, at.bottom + p.layout.size.cy};
    // Must precede the painting, or the popup would be saved as its own background. The bitmap
    // handle then passes to the entry in popups_.
    SaveBeneath(&p);
    popups_.push_back(p);
    LeaveRoomForPopups();
    if (selectFirst) MoveInTop(+1);
    PaintAll();
}

// Keeps what a popup will cover so that closing it puts the window back as it was.
void MenuLoop::SaveBeneath(OpenPopup* p)
{
    HDC dc = GetWindowDC(owner_);
    // Without a DC `saved` stays null, and closing the popup relies on the invalidation alone.
    if (!dc) return;
    LONG w = p->rect.right - p->rect.left, h = p->rect.bottom - p->rect.top;
    p->saved = CreateCompatibleBitmap(dc, w, h);
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, p->saved);
    BitBlt(mem, 0, 0, w, h, dc, p->rect.left, p->rect.top, SRCCOPY);
    // The bitmap has to leave the DC here, since GDI does not delete one that is still selected.
    SelectObject(mem, old);
    DeleteDC(mem);
    ReleaseDC(owner_, dc);
}

// Opens the submenu of the item selected in the top popup, so a caller must first make the right
// popup the top one and set its selection.
void MenuLoop::OpenSubmenu(bool selectFirst)
{
    if (popups_.empty()) return;
    OpenPopup& parent = popups_.back();
    Menu* m = FindMenu(parent.menu);
    if (!m || parent.selected < 0) return;
    const MenuItem& item = m->items[static_cast<std::size_t>(parent.selected)];
    if (!item.submenu || item.IsDisabled()) return;
    HMENU submenu = item.submenu;
    // The parent's values are copied before the owner's handler runs and before push_back, which
    // may move the entries of popups_.
    const int parentSelected = parent.selected;
    const RECT parentRect = parent.rect;
    const RECT itemRect = parent.layout.items[static_cast<std::size_t>(parentSelected)];
    SendMessageA(owner_, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(submenu), MAKELPARAM(parentSelected, FALSE));
    OpenPopup p;
    p.menu = submenu;
    p.layout = LayoutPopup(submenu);
    LONG x = parentRect.right - 3;
    // Flips to the parent's left side when the right has no room. In a window 400 wide, with a
    // parent from 200 to 320 and a submenu of 150, x is 317 and would end at 467, so it becomes
    // 53.
    if (x + p.layout.size.cx > WindowWidth()) x = std::max<LONG>(0, parentRect.left - p.layout.size.cx + 3);
    LONG y = parentRect.top + itemRect.top - 3;
    p.rect = RECT{x, y, x + p.layout.size.cx, y + p.layout.size.cy};
    SaveBeneath(&p);
    popups_.push_back(p);
    LeaveRoomForPopups();
    if (selectFirst) MoveInTop(+1);
    PaintAll();
}

void MenuLoop::SelectInTop(int index)
{
    if (popups_.empty()) return;
    OpenPopup& top = popups_.back();
    // Keeps mouse moves within one item from sending WM_MENUSELECT and repainting each time.
    if (top.selected == index) return;
    top.selected = index;
    NotifySelect(top.menu, index);
    PaintAll();
}

void MenuLoop::MoveInTop(int step)
{
    if (popups_.empty()) return;
    OpenPopup& top = popups_.back();
    Menu* m = FindMenu(top.menu);
    if (!m || m->items.empty()) return;
    const int n = static_cast<int>(m->items.size());
    int i = top.selected;
    // Separators are skipped; disabled items can be reached but not chosen.
    for (int tries = 0; tries < n; ++tries) {
        // Wraps at both ends: with four items, a step of -1 from 0 gives (0 - 1 + 4) % 4 = 3. With
        // no selection, going down starts at the first item and going up at the last. If all are
        // separators, the selection stays.
        i = i < 0 ? (step > 0 ? 0 : n - 1) : (i + step + n) % n;
        if (!m->items[static_cast<std::size_t>(i)].IsSeparator()) {
            SelectInTop(i);
            return;
        }
    }
}

void MenuLoop::Choose(UINT id)
{
    haveChoice_ = true;
    choice_ = id;
    done_ = true;
}

// Acts on an item as Enter or a click does. Index -1, separators and disabled items are ignored,
// and the menu stays open.
void MenuLoop::Activate(std::size_t level, int index)
{
    if (level >= popups_.size()) return;
    Menu* m = FindMenu(popups_[level].menu);
    if (!m || index < 0 || index >= static_cast<int>(m->items.size())) return;
    const MenuItem& item = m->items[static_cast<std::size_t>(index)];
    if (item.IsSeparator() || item.IsDisabled()) return;
    if (item.submenu) {
        // Makes `level` the top popup, because OpenSubmenu reads the selection from there.
        ClosePopupsFrom(level + 1);
        popups_[level].selected = index;
        OpenSubmenu(true);
        return;
    }
    Choose(item.id);
}

// Searches from the deepest popup, which lies on top where two overlap. `level` and `item` are
// written only on a hit; `item` is -1 when the point is in the popup but on no item.
bool MenuLoop::HitPopup(POINT p, std::size_t* level, int* item) const
{
    for (std::size_t i = popups_.size(); i-- > 0;) {
        const OpenPopup& popup = popups_[i];
        if (p.x < popup.rect.left || p.x >= popup.rect.right || p.y < popup.rect.top || p.y >= popup.rect.bottom)
            continue;
        *level = i;
        *item = -1;
        // Item rectangles in a popup's layout count from the popup's own corner, unlike those of
        // the bar.
        POINT local{p.x - popup.rect.left, p.y - popup.rect.top};
        for (std::size_t k = 0; k < popup.layout.items.size(); ++k) {
            const RECT& r = popup.layout.items[k];
            if (local.x >= r.left && local.x < r.right && local.y >= r.top && local.y < r.bottom) *item = static_cast<int>(k);
        }
        return true;
    }
    return false;
}

int MenuLoop::HitBar(POINT p) const
{
    for (std::size_t i = 0; i < barLayout_.items.size(); ++i) {
        const RECT& r = barLayout_.items[i];
        if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom) return static_cast<int>(i);
    }
    return -1;
}

void MenuLoop::HandleMouse(UINT message, POINT screen)
{
    const POINT p = ToWindow(screen);
    std::size_t level = 0;
    int item = -1;
    const bool inPopup = HitPopup(p, &level, &item);
    // A popup hides the bar items it covers.
    const int barItem = inPopup ? -1 : HitBar(p);
    switch (message) {
    case WM_MOUSEMOVE:
    case WM_NCMOUSEMOVE:
        if (inPopup) {
            if (item >= 0 && item < static_cast<int>(FindMenu(popups_[level].menu)->items.size()) &&
                FindMenu(popups_[level].menu)->items[static_cast<std::size_t>(item)].IsSeparator())
                item = -1;
            // After this the popup under the pointer is the top one, which SelectInTop and
            // OpenSubmenu work on.
            ClosePopupsFrom(level + 1);
            SelectInTop(item);
            if (item >= 0 && FindMenu(popups_[level].menu)->items[static_cast<std::size_t>(item)].submenu)
                OpenSubmenu(false);
        } else if (barItem >= 0 && barItem != barSelected_ && (!popups_.empty() || buttonDown_)) {
            OpenBarPopup(barItem, false);  // hovering switches popups
        } else if (!popups_.empty() && popups_.size() == 1 && !inPopup) {
            SelectInTop(-1);
        }
        break;
    case WM_LBUTTONDOWN:
    case WM_NCLBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
        buttonDown_ = true;
        // Items in a popup act on release, so a press there changes nothing yet.
        if (inPopup) break;
        if (barItem >= 0) {
            if (barItem == barSelected_ && !popups_.empty()) {
                Cancel();  // a click on the open item closes the menu
            } else {
                OpenBarPopup(barItem, false);
                Menu* bar = FindMenu(bar_);
                // A bar item without a submenu is a command and is chosen on the press itself.
                if (bar && !bar->items[static_cast<std::size_t>(barItem)].submenu) {
                    const MenuItem& command = bar->items[static_cast<std::size_t>(barItem)];
                    if (!command.IsDisabled() && !command.IsSeparator()) Choose(command.id);
                }
            }
        } else {
            Cancel();  // a click outside the menus ends the loop
        }
        break;
    case WM_LBUTTONUP:
    case WM_NCLBUTTONUP:
    case WM_RBUTTONUP:
    case WM_NCRBUTTONUP:
        buttonDown_ = false;
        // Serves both a second click and a drag from the bar to an item. A release over the bar
        // leaves the popup open.
        if (inPopup && item >= 0) Activate(level, item);
        break;
    default: break;
    }
}

bool MenuLoop::HandleKey(UINT vk)
{
    Menu* bar = FindMenu(bar_);
    const int barCount = bar ? static_cast<int>(bar->items.size()) : 0;
    switch (vk) {
    case VK_MENU:
    case VK_F10: Cancel(); return true;
    case VK_ESCAPE:
        // Each press closes one level. After the last popup the bar item stays selected, and one
        // more press leaves the menu.
        if (popups_.empty()) Cancel();
        else ClosePopupsFrom(popups_.size() - 1);
        PaintAll();
        return true;
    case VK_LEFT:
    case VK_RIGHT: {
        // Inside a submenu, Left only steps back to the parent; from the first popup it moves
        // along the bar.
        if (vk == VK_LEFT && popups_.size() > 1) {
            ClosePopupsFrom(popups_.size() - 1);
            PaintAll();
            return true;
        }
        if (vk == VK_RIGHT && !popups_.empty()) {
            OpenPopup& top = popups_.back();
            Menu* m = FindMenu(top.menu);
            if (m && top.selected >= 0 && m->items[static_cast<std::size_t>(top.selected)].submenu) {
                OpenSubmenu(true);
                return true;
            }
        }
        if (barCount == 0) return true;
        int next = barSelected_;
        for (int tries = 0; tries < barCount; ++tries) {
            // Adding barCount keeps the remainder from going negative: with five items, Left from
            // 0 gives (0 - 1 + 5) % 5 = 4.
            next = ((next < 0 ? 0 : next) + (vk == VK_RIGHT ? 1 : -1) + barCount) % barCount;
            if (!bar->items[static_cast<std::size_t>(next)].IsSeparator()) break;
        }
        if (popups_.empty()) SelectBar(next);
        else OpenBarPopup(next, true);
        return true;
    }
    case VK_UP:
    case VK_DOWN:
        if (popups_.empty()) OpenBarPopup(barSelected_ < 0 ? 0 : barSelected_, true);
        else MoveInTop(vk == VK_DOWN ? +1 : -1);
        return true;
    case VK_RETURN:
        if (popups_.empty()) {
            if (bar && barSelected_ >= 0 && barSelected_ < barCount) {
                const MenuItem& item = bar->items[static_cast<std::size_t>(barSelected_)];
                if (item.submenu) OpenBarPopup(barSelected_, true);
                else if (!item.IsDisabled() && !item.IsSeparator()) Choose(item.id);
            }
        } else {
            Activate(popups_.size() - 1, popups_.back().selected);
        }
        return true;
    default: return false;
    }
}

void MenuLoop::HandleChar(char c)
{
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // characters above 127 have where char is signed.
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    HMENU menu = popups_.empty() ? bar_ : popups_.back().menu;
    Menu* m = FindMenu(menu);
    if (!m) return;
    std::vector<int> matches;
    for (std::size_t i = 0; i < m->items.size(); ++i) {
        std::string label, accelerator;
        SplitItemText(m->items[i].text, &label, &accelerator);
        if (!m->items[i].IsSeparator() && MnemonicOf(label) == lower) matches.push_back(static_cast<int>(i));
    }
    if (matches.empty()) return;
    // On the bar the first match wins, even if other items share the mnemonic.
    if (popups_.empty()) {
        const MenuItem& item = m->items[static_cast<std::size_t>(matches[0])];
        if (item.submenu) OpenBarPopup(matches[0], true);
        else if (!item.IsDisabled()) Choose(item.id);
        return;
    }
    if (matches.size() == 1) {
        SelectInTop(matches[0]);
        Activate(popups_.size() - 1, matches[0]);
        return;
    }
    // Several items share the mnemonic: each press moves to the next of them.
    int current = popups_.back().selected;
    // The default wraps around: with matches 1, 4 and 6, a selection of 4 moves to 6, and one of 6
    // goes back to 1.
    int next = matches[0];
    for (int k : matches)
        if (k > current) {
            next = k;
            break;
        }
    SelectInTop(next);
}

void MenuLoop::EnterWithMouse(POINT screen)
{
    barLayout_ = LayoutMenuBar(bar_, WindowWidth());
    buttonDown_ = true;
    HandleMouse(WM_NCLBUTTONDOWN, screen);
    // A press that neither selected a bar item nor chose a command leaves nothing to track.
    if (barSelected_ < 0 && !haveChoice_) Cancel();
}

bool MenuLoop::EnterWithKeyboard(char mnemonic)
{
    barLayout_ = LayoutMenuBar(bar_, WindowWidth());
    if (!mnemonic) {
        SelectBar(0);
        return true;
    }
    HandleChar(mnemonic);
    // A command directly on the bar is chosen without being selected, hence both tests. False
    // means no item had the mnemonic, and RunLoop then skips Run.
    return barSelected_ >= 0 || haveChoice_;
}

void MenuLoop::Run()
{
    MSG msg{};
    while (!done_) {
        // A message dispatched in the previous round may have destroyed the owner.
        if (!IsWindow(owner_)) break;
        // Takes messages for all windows of the thread, so timers, painting and other windows keep
        // working while the menu is open.
        BOOL got = GetMessageA(&msg, nullptr, 0, 0);
        if (got == 0) {
            PostQuitMessage(static_cast<int>(msg.wParam));  // for the program's own loop
            break;
        }
        if (got < 0) break;
        const bool ours = msg.hwnd == owner_ || IsChild(owner_, msg.hwnd);
        const UINT m = msg.message;
        if (ours && (m == WM_KEYDOWN || m == WM_SYSKEYDOWN)) {
            // Queues the WM_CHAR or WM_SYSCHAR through which mnemonics reach HandleChar.
            TranslateMessage(&msg);
            HandleKey(static_cast<UINT>(msg.wParam));
            continue;
        }
        if (ours && (m == WM_KEYUP || m == WM_SYSKEYUP)) continue;
        if (ours && (m == WM_CHAR || m == WM_SYSCHAR)) {
            HandleChar(static_cast<char>(msg.wParam));
            continue;
        }
        if (ours && ((m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) || (m >= WM_NCMOUSEMOVE && m <= WM_NCMBUTTONDBLCLK))) {
            if (m == WM_MOUSEWHEEL) continue;
            // Client messages carry client coordinates of their window, the others screen ones.
            POINT screen{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
            // Under capture, a point over the bar arrives as a client message with negative y.
            // With the client area 50 below the window's top, y = -20 becomes window y = 30 once
            // ToWindow has run.
            if (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) ClientToScreen(msg.hwnd, &screen);
            // The second of two quick clicks arrives as a double-click and would otherwise be
            // ignored.
            HandleMouse(m == WM_LBUTTONDBLCLK ? WM_LBUTTONDOWN : m == WM_NCLBUTTONDBLCLK ? WM_NCLBUTTONDOWN : m,
                        screen);
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
        if (!done_ && IsWindow(owner_)) PaintAll();  // the window may have painted over the menus
    }
}

}  // namespace

int MenuBarRowHeight() { return kMenuBarRowHeight; }

// A window without a valid menu gets height 0.
int MenuBarHeight(HWND, HMENU menu, int width)
{
    if (!FindMenu(menu)) return 0;
    return LayoutMenuBar(menu, width).height;
}

void PaintMenuBar(HWND window, HMENU menu)
{
    if (!FindMenu(menu)) return;
    HDC dc = GetWindowDC(window);
    if (!dc) return;
    RECT r{};
    GetWindowRect(window, &r);
    // Keeps the highlight when the window repaints its bar during its own menu loop.
    const int selected = g_loop && g_loop->Owner() == window ? g_loop->BarSelected() : -1;
    PaintMenuBar(dc, menu, r.right - r.left, selected);
    ReleaseDC(window, dc);
}

// Already false when WM_EXITMENULOOP arrives, because RunLoop clears g_loop first.
bool InMenuLoop(HWND window) { return g_loop && g_loop->Owner() == window; }

namespace {

void RunLoop(HWND window, bool keyboard, char mnemonic, POINT screen)
{
    HMENU bar = GetMenu(window);
    // Refuses to nest: a handler that starts menu tracking during a loop gets no second one.
    if (!FindMenu(bar) || g_loop) return;
    MenuLoop loop(window, bar);
    g_loop = &loop;
    // Brings in mouse events from outside the window too, so a click there can close the menu.
    SetCapture(window);
    SendMessageA(window, WM_ENTERMENULOOP, FALSE, 0);
    // Sent before the bar is laid out, so the owner can still change its items.
    SendMessageA(window, WM_INITMENU, reinterpret_cast<WPARAM>(bar), 0);
    // Mouse entry always counts as entered; a press that missed has set done_, and Run returns at
    // once.
    bool entered = keyboard ? loop.EnterWithKeyboard(mnemonic) : (loop.EnterWithMouse(screen), true);
    if (entered) loop.Run();
    UINT id = 0;
    const bool chosen = loop.Choice(&id);
    if (IsWindow(window)) loop.CloseAll();
    g_loop = nullptr;
    // A handler may have moved the capture elsewhere, and that must not be undone.
    if (GetCapture() == window) ReleaseCapture();
    if (!IsWindow(window)) return;
    // With g_loop cleared, this draws the bar without a highlight.
    PaintMenuBar(window, bar);
    // Flags of 0xFFFF with a null menu are how WM_MENUSELECT reports that the menu has closed.
    SendMessageA(window, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
    SendMessageA(window, WM_EXITMENULOOP, FALSE, 0);
    // The command arrives after the loop, through the queue.
    if (chosen) PostMessageA(window, WM_COMMAND, MAKEWPARAM(id, 0), 0);
}

}  // namespace

void TrackMenuBarWithMouse(HWND window, POINT screenPoint) { RunLoop(window, false, 0, screenPoint); }

// A mnemonic of 0 selects the first bar item without opening its popup.
void TrackMenuBarWithKeyboard(HWND window, char mnemonic) { RunLoop(window, true, mnemonic, POINT{0, 0}); }

}  // namespace platform::ui
