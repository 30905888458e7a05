// The dialog manager: modal dialogs from templates, the dialog procedure's defaults, the
// dialog keyboard, and the calls that reach controls through their dialog.
#include "ui/dialog.h"

#include "host/host.h"
#include "ui/controls.h"
#include "ui/dialog_template.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <memory>

namespace platform::ui {
namespace {

// Owns the state of each open dialog, keyed by its window. An entry is added once the window
// exists and erased in WM_NCDESTROY, so a DialogState pointer is good only until then. The states
// sit behind unique_ptr, so opening a nested dialog does not move the outer one's state.
std::map<HWND, std::unique_ptr<DialogState>>& Dialogs()
{
    static std::map<HWND, std::unique_ptr<DialogState>> dialogs;
    return dialogs;
}

// Holds the callback that SetDialogStartHook stores and RunModal calls. It is empty until set, so
// it must be tested before the call.
std::function<void(HWND)>& StartHook()
{
    static std::function<void(HWND)> hook;
    return hook;
}

DWORD StyleOf(HWND h) { return static_cast<DWORD>(GetWindowLongA(h, GWL_STYLE)); }

// Visible by its own style: a dialog still hidden in WM_INITDIALOG has focusable controls.
bool CanTakeFocus(HWND h) { return (StyleOf(h) & WS_VISIBLE) && IsWindowEnabled(h); }

// Asks the control itself through WM_GETDLGCODE rather than comparing class names, so whatever
// answers DLGC_STATIC is treated as a label.
bool IsStaticLike(HWND h)
{
    return (SendMessageA(h, WM_GETDLGCODE, 0, 0) & DLGC_STATIC) != 0;
}

// The dialog's controls in template order, or its children when it is no dialog of ours.
std::vector<HWND> ControlsOf(HWND dialog)
{
    if (DialogState* d = FindDialog(dialog)) {
        std::vector<HWND> alive;
        // The stored list is not pruned when a control is destroyed, so dead handles are filtered
        // out on each call.
        for (HWND h : d->controls)
            if (IsWindow(h)) alive.push_back(h);
        return alive;
    }
    std::vector<HWND> children;
    for (HWND h = GetWindow(dialog, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) children.push_back(h);
    std::reverse(children.begin(), children.end());  // creation order
    return children;
}

// Relies on the WS_VISIBLE bit rather than IsWindowVisible: CreateDialogWindow calls this while
// the dialog is still hidden, when IsWindowVisible would be false for all its controls.
HWND FirstTabStop(HWND dialog)
{
    for (HWND h : ControlsOf(dialog))
        if ((StyleOf(h) & WS_TABSTOP) && CanTakeFocus(h)) return h;
    return nullptr;
}

// The checked radio button of `button`'s group, else `button`.
HWND CheckedInGroup(HWND dialog, HWND button)
{
    if (!IsRadioButton(button)) return button;
    HWND h = button;
    // The walk normally ends on coming back to `button`. A `button` that cannot take the focus is
    // not returned by GetNextDlgGroupItem while others in the group can, so the count of 256 ends
    // the walk in that case.
    for (int guard = 0; guard < 256; ++guard) {
        if (IsRadioButton(h) && SendMessageA(h, BM_GETCHECK, 0, 0) == BST_CHECKED && CanTakeFocus(h)) return h;
        h = GetNextDlgGroupItem(dialog, h, FALSE);
        if (!h || h == button) break;
    }
    return button;
}

// Moves the focus and records it in lastFocus, from which WM_ACTIVATE, WM_SETFOCUS and RunModal
// restore it. The state is looked up after SetFocus, because the focus messages run other code
// first. A null control changes nothing.
void FocusControl(HWND dialog, HWND control)
{
    if (!control) return;
    SetFocus(control);
    if (DialogState* d = FindDialog(dialog)) d->lastFocus = control;
}

// The low word of the DM_GETDEFID answer counts only when the high word is DC_HASDEFID. A dialog
// without a default push button gets IDOK, so Enter still sends a command.
WORD DefaultId(HWND dialog)
{
    LRESULT r = SendMessageA(dialog, DM_GETDEFID, 0, 0);
    return HIWORD(r) == DC_HASDEFID ? LOWORD(r) : IDOK;
}

// Sends the command even when no control has this id, with a null lParam; that is how Escape
// reaches a dialog that has no Cancel button.
void SendCommand(HWND dialog, int id)
{
    HWND control = GetDlgItem(dialog, id);
    if (control && !IsWindowEnabled(control)) return;  // a disabled button is not pressed
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(control));
}

// Alt+letter, or a letter for a control that takes no characters: the control whose
// text has that mnemonic, after the focused one.
bool HandleMnemonic(HWND dialog, char c)
{
    // The cast to unsigned char matters: tolower is undefined for negative values, which letters
    // above 127 become where char is signed.
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::vector<HWND> controls = ControlsOf(dialog);
    if (controls.empty()) return false;
    HWND focus = GetFocus();
    auto at = std::find(controls.begin(), controls.end(), focus);
    // With the focus on none of the controls, the search starts at the last index so that the
    // first one tried is index 0. With four controls and the focus on index 1, the order is 2, 3,
    // 0, 1: the focused control comes last, so repeated presses cycle through controls that share
    // a mnemonic.
    std::size_t start = at == controls.end() ? controls.size() - 1 : static_cast<std::size_t>(at - controls.begin());
    for (std::size_t k = 1; k <= controls.size(); ++k) {
        std::size_t i = (start + k) % controls.size();
        HWND h = controls[i];
        if (!IsWindowVisible(h) || !IsWindowEnabled(h) || ControlMnemonic(h) != lower) continue;
        if (IsStaticLike(h)) {
            // A label gives the focus to the control it names: the next one that takes it.
            for (std::size_t j = 1; j < controls.size(); ++j) {
                HWND next = controls[(i + j) % controls.size()];
                if (CanTakeFocus(next) && !IsStaticLike(next)) {
                    FocusControl(dialog, CheckedInGroup(dialog, next));
                    return true;
                }
            }
            // The letter matched a label but nothing after it takes the focus; the key still
            // counts as used.
            return true;
        }
        // A push button is pressed without taking the focus; other controls get the focus first
        // and are then clicked.
        if (IsPushButton(h)) {
            ClickButton(h);
        } else {
            FocusControl(dialog, h);
            ClickButton(h);
        }
        return true;
    }
    return false;
}

// `owned` tells the caller whether the font must be deleted: true only for a font created here,
// false for the stock fonts returned when the template names none or creation fails.
HFONT CreateTemplateFont(const DialogTemplate& t, bool* owned)
{
    *owned = false;
    if (!t.hasFont) return static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
    WORD points = t.pointSize == 0x7FFF ? 8 : t.pointSize;  // 0x7FFF: the system's message font
    const char* face = t.pointSize == 0x7FFF || t.faceName.empty() ? "MS Shell Dlg" : t.faceName.c_str();
    // A negative height asks for character height rather than cell height. Points become pixels at
    // 96 dpi: 8 points give 8 * 96 / 72 = 10.67, rounded to 11, so the height passed is -11.
    HFONT font = CreateFontA(-MulDiv(points, 96, 72), 0, 0, 0, t.weight ? t.weight : FW_NORMAL, t.italic, FALSE, FALSE,
                             DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                             DEFAULT_PITCH | FF_DONTCARE, face);
    if (!font) return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    *owned = true;
    return font;
}

// Climbs from a child window to the window that can own a dialog, so that RunModal disables the
// whole top-level window and not just one child of it. Null stays null.
HWND TopLevelOf(HWND h)
{
    while (h && (StyleOf(h) & WS_CHILD)) h = GetParent(h);
    return h;
}

// Creates the dialog window and its controls and runs WM_INITDIALOG; null on failure.
HWND CreateDialogWindow(HINSTANCE instance, const DialogTemplate& t, HWND owner, DLGPROC proc, LPARAM param)
{
    RegisterDialogClasses();
    auto state = std::make_unique<DialogState>();
    state->proc = proc;
    state->owner = owner;
    state->font = CreateTemplateFont(t, &state->ownsFont);
    // The font has to exist before any size is computed, since dialog units are fractions of its
    // average character.
    state->baseUnits = DialogBaseUnitsOf(state->font);
    const SIZE bu = state->baseUnits;
    // A horizontal unit is a quarter of the base width, a vertical one an eighth of the base
    // height. With base units of 6 by 13, 50 units across are 75 pixels and 14 units down are
    // 22.75, rounded to 23.
    auto px = [&](int dlu) { return MulDiv(dlu, bu.cx, 4); };
    auto py = [&](int dlu) { return MulDiv(dlu, bu.cy, 8); };

    // WS_VISIBLE is held back so that the controls and WM_INITDIALOG are finished before RunModal
    // shows the window.
    const DWORD style = (t.style & ~static_cast<DWORD>(WS_VISIBLE | WS_DISABLED)) | WS_CLIPSIBLINGS;
    RECT frame{0, 0, px(t.cx), py(t.cy)};
    // The template gives the size of the client area; this grows the rectangle by the caption and
    // borders to get the window size.
    AdjustWindowRectEx(&frame, style, FALSE, t.exStyle);
    const int width = frame.right - frame.left, height = frame.bottom - frame.top;
    int x, y;
    if (t.style & DS_CENTER) {
        // Centred on the display of the owner.
        const auto& displays = host::Displays();
        unsigned which = owner ? host::DisplayOfWindow(owner) : 0;
        // Without an owner the first display is used, and without a matching display a 1024 by 768
        // area. There, a dialog 400 pixels wide gets x = (1024 - 400) / 2 = 312.
        RECT b = which < displays.size() ? displays[which].bounds : RECT{0, 0, 1024, 768};
        x = b.left + (b.right - b.left - width) / 2;
        y = b.top + (b.bottom - b.top - height) / 2;
    } else {
        POINT o{0, 0};
        // Template positions are relative to the owner's client area, unless DS_ABSALIGN makes
        // them screen coordinates; then the origin stays at 0, 0.
        if (owner && !(t.style & DS_ABSALIGN)) ClientToScreen(owner, &o);
        x = o.x + px(t.x);
        y = o.y + py(t.y);
    }
    const char* className = t.className.empty() ? "#32770" : t.className.c_str();
    HWND dialog = CreateWindowExA(t.exStyle, className, t.title.c_str(), style, x, y, width, height, owner, nullptr,
                                  instance, nullptr);
    if (!dialog) {
        if (state->ownsFont) DeleteObject(state->font);
        return nullptr;
    }
    DialogState* d = state.get();
    // The state is registered only now, so messages sent during CreateWindowExA find no dialog in
    // DefDlgProcA and go to DefWindowProcA without reaching the dialog procedure. From here the
    // map owns the state, and `d` is used in place of the moved pointer.
    Dialogs()[dialog] = std::move(state);

    for (const DialogItemTemplate& item : t.items) {
        std::string text = item.text;
        if (item.textIsOrdinal) text.clear();  // icons and bitmaps by ordinal are not shown
        HWND control = CreateWindowExA(item.exStyle | WS_EX_NOPARENTNOTIFY, item.className.c_str(), text.c_str(),
                                       item.style | WS_CHILD, px(item.x), py(item.y), px(item.cx), py(item.cy), dialog,
                                       reinterpret_cast<HMENU>(static_cast<UINT_PTR>(item.id)), instance,
                                       item.creationData.empty() ? nullptr : const_cast<std::uint8_t*>(item.creationData.data()));
        if (!control) {
            // With DS_NOFAILCREATE a control that cannot be created is left out of the list;
            // otherwise the whole dialog fails. The state is already registered by then, so it is
            // released through WM_NCDESTROY rather than here.
            if (t.style & DS_NOFAILCREATE) continue;
            DestroyWindow(dialog);
            return nullptr;
        }
        d->controls.push_back(control);
        SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(d->font), FALSE);
    }
    if (t.hasFont && proc) proc(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(d->font), FALSE);
    HWND first = FirstTabStop(dialog);
    // A nonzero answer asks for the default focus, set below. After zero, the focus the procedure
    // chose itself is remembered, provided it lies inside the dialog. The procedure may also
    // destroy the dialog here, hence the IsWindow check that follows.
    LRESULT setFocus = SendMessageA(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param);
    if (!IsWindow(dialog)) return nullptr;
    if (setFocus && first && IsWindow(first)) FocusControl(dialog, CheckedInGroup(dialog, first));
    else if (HWND f = GetFocus(); f && IsChild(dialog, f)) d->lastFocus = f;
    return dialog;
}

// Runs a nested message loop until EndDialog marks the dialog as ended, the window disappears or
// WM_QUIT arrives. Returns the EndDialog value, -1 if the dialog could not be created, or 0 if its
// state is gone before a result can be read.
INT_PTR RunModal(HINSTANCE instance, const DialogTemplate& t, HWND parent, DLGPROC proc, LPARAM param)
{
    HWND owner = TopLevelOf(parent);
    HWND dialog = CreateDialogWindow(instance, t, owner, proc, param);
    if (!dialog) return -1;
    DialogState* d = FindDialog(dialog);
    d->modal = true;
    // An owner that was already disabled, for instance by another modal dialog, must stay disabled
    // afterwards, so its earlier state is kept.
    const bool ownerWasEnabled = owner && IsWindowEnabled(owner);
    // EndDialog may have been called inside WM_INITDIALOG. Then the dialog is never shown, the
    // owner is not disabled, the loop does not run and the result is returned at once.
    if (!d->ended) {
        if (owner) EnableWindow(owner, FALSE);
        ShowWindow(dialog, SW_SHOW);
        if (d->lastFocus && IsWindow(d->lastFocus)) SetFocus(d->lastFocus);
        RepaintDialog(dialog, nullptr);
        if (StartHook()) StartHook()(dialog);
    }
    MSG msg{};
    bool quit = false;
    while (IsWindow(dialog) && !FindDialog(dialog)->ended) {
        BOOL got = GetMessageA(&msg, nullptr, 0, 0);
        // GetMessageA returns 0 for WM_QUIT and -1 on an error. Both leave the loop, but only the
        // first is passed on.
        if (got <= 0) {
            quit = got == 0;
            break;
        }
        // Keys sent to the dialog itself go to its focused control, as typed keys would.
        if (msg.hwnd == dialog && msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST)
            if (HWND f = GetFocus(); f && IsChild(dialog, f)) msg.hwnd = f;
        // A key used by the dialog skips TranslateMessage, so no WM_CHAR follows from it. Other
        // keys are translated, and the resulting WM_CHAR or WM_SYSCHAR comes back through this
        // same call, where mnemonics are matched.
        if (HandleDialogKeyboard(dialog, msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    INT_PTR result = 0;
    if (DialogState* alive = FindDialog(dialog)) result = alive->result;
    // The owner is enabled again before the dialog goes, so that it gets the activation.
    if (owner && ownerWasEnabled) EnableWindow(owner, TRUE);
    if (IsWindow(dialog)) DestroyWindow(dialog);
    if (owner && IsWindow(owner)) SetActiveWindow(owner);
    // This loop has consumed the WM_QUIT, so it is posted again with its exit code for the loop
    // outside, which would otherwise keep running.
    if (quit) PostQuitMessage(static_cast<int>(msg.wParam));
    return result;
}

}  // namespace

INT_PTR RunModalDialog(const DialogTemplate& t, HWND owner, DLGPROC proc, LPARAM param)
{
    return RunModal(nullptr, t, owner, proc, param);
}

DialogState* FindDialog(HWND dialog)
{
    auto& all = Dialogs();
    auto it = all.find(dialog);
    return it == all.end() ? nullptr : it->second.get();
}

// Measures the average character width and the height of a font, the two values dialog units are
// built on. Neither is allowed below 1.
SIZE DialogBaseUnitsOf(HFONT font)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    SIZE extent{};
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    GetTextExtentPoint32A(dc, kLetters, 52, &extent);
    SelectObject(dc, old);
    DeleteDC(dc);
    // The width over 52 letters is averaged with rounding: an extent of 338 gives 338 / 26 = 13,
    // then (13 + 1) / 2 = 7, where the plain average is 6.5.
    return SIZE{std::max<LONG>(1, (extent.cx / 26 + 1) / 2), std::max<LONG>(1, tm.tmHeight)};
}

// Paints the background and controls into one device context, then the overlays in a second pass,
// so that an open list is not covered by controls later in the order. A null `rect` means the
// whole client area.
void RepaintDialog(HWND dialog, const RECT* rect)
{
    DialogState* d = FindDialog(dialog);
    if (!d || !IsWindowVisible(dialog)) return;
    HDC dc = GetDC(dialog);
    if (!dc) return;
    RECT client{};
    GetClientRect(dialog, &client);
    RECT area = rect ? *rect : client;
    IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
    FillRect(dc, &area, GetSysColorBrush(COLOR_BTNFACE));
    auto origin = [&](HWND control, SIZE* size) {
        RECT r{};
        GetWindowRect(control, &r);
        POINT o{r.left, r.top};
        ScreenToClient(dialog, &o);
        *size = SIZE{r.right - r.left, r.bottom - r.top};
        return o;
    };
    std::vector<HWND> overlays;
    for (HWND control : ControlsOf(dialog)) {
        if (!IsWindowVisible(control)) continue;
        SIZE size;
        POINT o = origin(control, &size);
        RECT r{o.x, o.y, o.x + size.cx, o.y + size.cy};
        RECT overlay;
        // Recorded before the test for the painted area, since an open list can reach into that
        // area while its closed control lies outside it.
        if (ControlOverlay(control, &overlay)) overlays.push_back(control);
        if (r.right <= area.left || r.left >= area.right || r.bottom <= area.top || r.top >= area.bottom) continue;
        int saved = SaveDC(dc);
        // Moves the origin to the control's corner, as PaintControl expects, and clips to its
        // closed size. SaveDC and RestoreDC bring back the dialog's own origin and clip for the
        // next control.
        SetViewportOrgEx(dc, o.x, o.y, nullptr);
        IntersectClipRect(dc, 0, 0, size.cx, size.cy);
        PaintControl(control, dc, size);
        RestoreDC(dc, saved);
    }
    for (HWND control : overlays) {
        SIZE size;
        POINT o = origin(control, &size);
        int saved = SaveDC(dc);
        SetViewportOrgEx(dc, o.x, o.y, nullptr);
        // No clip to the control's size here, because the list extends past it; the clip to the
        // repainted area still holds.
        PaintControlOverlay(control, dc);
        RestoreDC(dc, saved);
    }
    ReleaseDC(dialog, dc);
}

void SetDialogStartHook(std::function<void(HWND)> hook) { StartHook() = std::move(hook); }

// Returns true when the message was used up as dialog navigation; on false, RunModal translates
// and dispatches it as usual.
bool HandleDialogKeyboard(HWND dialog, const MSG& msg)
{
    if (msg.hwnd != dialog && !IsChild(dialog, msg.hwnd)) return false;
    HWND focus = GetFocus();
    // A focus outside the dialog is treated as none, so Tab starts from an end of the list and
    // Enter goes to the default button.
    if (focus && focus != dialog && !IsChild(dialog, focus)) focus = nullptr;
    const UINT m = msg.message;
    if (m == WM_KEYDOWN) {
        const LRESULT code = focus ? SendMessageA(focus, WM_GETDLGCODE, msg.wParam, reinterpret_cast<LPARAM>(&msg)) : 0;
        // The focused control can claim keys for itself: these two codes claim every key, while
        // DLGC_WANTTAB and DLGC_WANTARROWS below claim just theirs.
        if (code & (DLGC_WANTMESSAGE | DLGC_WANTALLKEYS)) return false;
        const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
        switch (msg.wParam) {
        case VK_TAB: {
            if (code & DLGC_WANTTAB) return false;
            HWND next = GetNextDlgTabItem(dialog, focus, shift);
            // Tabbing into a radio group lands on its checked button rather than on the first one
            // reached.
            FocusControl(dialog, CheckedInGroup(dialog, next));
            return true;
        }
        case VK_LEFT:
        case VK_RIGHT:
        case VK_UP:
        case VK_DOWN: {
            if (code & DLGC_WANTARROWS) return false;
            if (!focus) return true;
            // Left and Up go backwards, Right and Down forwards, and the walk wraps around within
            // the group.
            HWND next = GetNextDlgGroupItem(dialog, focus, msg.wParam == VK_LEFT || msg.wParam == VK_UP);
            if (next && next != focus) {
                FocusControl(dialog, next);
                // Moving onto an auto radio button checks it.
                if (IsRadioButton(next) && (StyleOf(next) & BS_TYPEMASK) == BS_AUTORADIOBUTTON) ClickButton(next);
            }
            return true;
        }
        case VK_RETURN:
            // A focused push button takes Enter itself; from other controls it presses the default
            // one.
            if (focus && IsPushButton(focus) && IsWindowEnabled(focus)) ClickButton(focus);
            else SendCommand(dialog, DefaultId(dialog));
            return true;
        case VK_ESCAPE: SendCommand(dialog, IDCANCEL); return true;
        default: return false;
        }
    }
    // An Alt+letter that matches nothing is reported as unused, so default handling such as the
    // system menu still gets it.
    if (m == WM_SYSCHAR) return HandleMnemonic(dialog, static_cast<char>(msg.wParam));
    if (m == WM_CHAR) {
        const LRESULT code = focus ? SendMessageA(focus, WM_GETDLGCODE, msg.wParam, reinterpret_cast<LPARAM>(&msg)) : 0;
        if (code & (DLGC_WANTCHARS | DLGC_WANTMESSAGE | DLGC_WANTALLKEYS)) return false;
        // Space and control characters pass on to the focused control.
        if (msg.wParam <= ' ') return false;
        // The result is ignored on purpose: a letter typed at a control that takes no characters
        // is used up whether or not it matches a mnemonic.
        HandleMnemonic(dialog, static_cast<char>(msg.wParam));
        return true;
    }
    return false;
}

LRESULT CALLBACK DialogWindowProc(HWND h, UINT m, WPARAM wp, LPARAM lp) { return DefDlgProcA(h, m, wp, lp); }

}  // namespace platform::ui

using namespace platform::ui;

extern "C" {

// The dialog procedure sees each message first, and the defaults below run only if it returns
// zero. A window without dialog state, such as one still being created, falls through to
// DefWindowProcA.
LRESULT WINAPI DefDlgProcA(HWND hDlg, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    DialogState* d = FindDialog(hDlg);
    if (d && d->proc) {
        INT_PTR r = d->proc(hDlg, Msg, wParam, lParam);
        d = FindDialog(hDlg);  // the procedure may have destroyed the dialog
        // WM_INITDIALOG answers whether the manager is to set the focus; others were handled.
        if (Msg == WM_INITDIALOG) return r;
        if (r) return 0;
    }
    if (!d) return DefWindowProcA(hDlg, Msg, wParam, lParam);
    switch (Msg) {
    case WM_CLOSE:
        // The close box and Alt+F4 act as Cancel.
        SendMessageA(hDlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(hDlg, IDCANCEL)));
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(hDlg, &ps);
        EndPaint(hDlg, &ps);
        // BeginPaint and EndPaint only validate the window and deliver the damaged rectangle; the
        // drawing goes through RepaintDialog, which gets its own device context.
        RepaintDialog(hDlg, &ps.rcPaint);
        return 0;
    }
    // Reports the background as erased, since RepaintDialog fills it together with the controls.
    case WM_ERASEBKGND: return 1;
    // On activation the focus returns to the remembered control, or to the first usable tab stop
    // when that one is gone; on deactivation the current focus is remembered.
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE) {
            HWND f = d->lastFocus && IsWindow(d->lastFocus) ? d->lastFocus : nullptr;
            if (!f) {
                for (HWND c : d->controls)
                    if (IsWindow(c) && (GetWindowLongA(c, GWL_STYLE) & WS_TABSTOP) && IsWindowEnabled(c) &&
                        IsWindowVisible(c)) {
                        f = c;
                        break;
                    }
            }
            if (f) SetFocus(f);
        } else if (HWND f = GetFocus(); f && IsChild(hDlg, f)) {
            d->lastFocus = f;
        }
        return 0;
    case WM_SETFOCUS:
        if (d->lastFocus && IsWindow(d->lastFocus)) SetFocus(d->lastFocus);
        return 0;
    // The default button is not stored anywhere: it is whichever push button has the
    // BS_DEFPUSHBUTTON style at the moment.
    case DM_GETDEFID:
        for (HWND c : d->controls)
            if (IsWindow(c) && IsPushButton(c) && (GetWindowLongA(c, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
                return MAKELRESULT(GetDlgCtrlID(c), DC_HASDEFID);
        return 0;
    case DM_SETDEFID:
        for (HWND c : d->controls) {
            if (!IsWindow(c) || !IsPushButton(c)) continue;
            // Every push button is restyled, so that at most those with the given id look like the
            // default and the previous one loses the look.
            UINT type = GetDlgCtrlID(c) == static_cast<int>(wParam) ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
            SendMessageA(c, BM_SETSTYLE, type, TRUE);
        }
        return TRUE;
    case WM_NEXTDLGCTL: {
        // With a nonzero lParam, wParam is the window to focus; otherwise it is a direction,
        // nonzero meaning the previous tab stop.
        HWND next = lParam ? reinterpret_cast<HWND>(wParam) : GetNextDlgTabItem(hDlg, GetFocus(), wParam != 0);
        if (next) SetFocus(next);
        d->lastFocus = next;
        return 0;
    }
    // The controls are already destroyed when the dialog gets this message, so none of them still
    // draws with the font. Erasing the entry frees the state, and `d` must not be used afterwards.
    case WM_NCDESTROY: {
        LRESULT r = DefWindowProcA(hDlg, Msg, wParam, lParam);
        auto& all = Dialogs();
        auto it = all.find(hDlg);
        if (it != all.end()) {
            if (it->second->ownsFont) DeleteObject(it->second->font);
            all.erase(it);
        }
        return r;
    }
    default: return DefWindowProcA(hDlg, Msg, wParam, lParam);
    }
}

INT_PTR WINAPI DialogBoxIndirectParamA(HINSTANCE hInstance, LPCDLGTEMPLATEA hDialogTemplate, HWND hWndParent,
                                       DLGPROC lpDialogFunc, LPARAM dwInitParam)
{
    if (!hDialogTemplate) return -1;
    DialogTemplate t;
    // Without a size the template is read as far as its own structure goes.
    if (!ParseDialogTemplate(hDialogTemplate, static_cast<std::size_t>(1) << 20, &t)) return -1;
    return RunModal(hInstance, t, hWndParent, lpDialogFunc, dwInitParam);
}

INT_PTR WINAPI DialogBoxParamA(HINSTANCE hInstance, LPCSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc,
                               LPARAM dwInitParam)
{
    HRSRC resource = FindResourceA(hInstance, lpTemplateName, RT_DIALOG);
    if (!resource) return -1;
    HGLOBAL loaded = LoadResource(hInstance, resource);
    const void* data = loaded ? LockResource(loaded) : nullptr;
    // The resource's real size limits the parser, unlike the in-memory variant above.
    const DWORD size = SizeofResource(hInstance, resource);
    if (!data || size == 0) return -1;
    DialogTemplate t;
    if (!ParseDialogTemplate(data, size, &t)) return -1;
    return RunModal(hInstance, t, hWndParent, lpDialogFunc, dwInitParam);
}

// Only records the result and marks the dialog as ended. The window stays alive until RunModal
// leaves its loop and destroys it, so the caller may still use it after this returns.
BOOL WINAPI EndDialog(HWND hDlg, INT_PTR nResult)
{
    DialogState* d = FindDialog(hDlg);
    if (!d) return FALSE;
    d->result = nResult;
    d->ended = true;
    PostMessageA(hDlg, WM_NULL, 0, 0);  // wakes the modal loop
    return TRUE;
}

// Searches direct children only and returns the first in z-order, should several share an id.
HWND WINAPI GetDlgItem(HWND hDlg, int nIDDlgItem)
{
    for (HWND h = GetWindow(hDlg, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
        if (GetDlgCtrlID(h) == nIDDlgItem) return h;
    return nullptr;
}

int WINAPI GetDlgCtrlID(HWND hWnd)
{
    // Only a child window has a control id, so other windows answer 0.
    if (!IsWindow(hWnd) || !(GetWindowLongA(hWnd, GWL_STYLE) & WS_CHILD)) return 0;
    return static_cast<int>(GetWindowLongPtrA(hWnd, GWLP_ID));
}

LRESULT WINAPI SendDlgItemMessageA(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    HWND item = GetDlgItem(hDlg, nIDDlgItem);
    return item ? SendMessageA(item, Msg, wParam, lParam) : 0;
}

BOOL WINAPI SetDlgItemTextA(HWND hDlg, int nIDDlgItem, LPCSTR lpString)
{
    HWND item = GetDlgItem(hDlg, nIDDlgItem);
    return item ? SetWindowTextA(item, lpString) : FALSE;
}

UINT WINAPI GetDlgItemTextA(HWND hDlg, int nIDDlgItem, LPSTR lpString, int cchMax)
{
    HWND item = GetDlgItem(hDlg, nIDDlgItem);
    if (!item) {
        // A missing control leaves an empty string, so a caller that ignores the return value does
        // not read an uninitialised buffer.
        if (lpString && cchMax > 0) lpString[0] = '\0';
        return 0;
    }
    return static_cast<UINT>(GetWindowTextA(item, lpString, cchMax));
}

// Both ends of the id range are included and ids without a control are skipped. For 101 to 103
// with 102 chosen, 101 and 103 are unchecked and 102 is checked.
BOOL WINAPI CheckRadioButton(HWND hDlg, int nIDFirstButton, int nIDLastButton, int nIDCheckButton)
{
    if (nIDFirstButton > nIDLastButton) return FALSE;
    for (int id = nIDFirstButton; id <= nIDLastButton; ++id)
        if (HWND item = GetDlgItem(hDlg, id))
            SendMessageA(item, BM_SETCHECK, id == nIDCheckButton ? BST_CHECKED : BST_UNCHECKED, 0);
    return TRUE;
}

BOOL WINAPI CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck)
{
    HWND item = GetDlgItem(hDlg, nIDButton);
    if (!item) return FALSE;
    SendMessageA(item, BM_SETCHECK, uCheck, 0);
    return TRUE;
}

UINT WINAPI IsDlgButtonChecked(HWND hDlg, int nIDButton)
{
    HWND item = GetDlgItem(hDlg, nIDButton);
    return item ? static_cast<UINT>(SendMessageA(item, BM_GETCHECK, 0, 0)) : 0;
}

HWND WINAPI GetNextDlgTabItem(HWND hDlg, HWND hCtl, BOOL bPrevious)
{
    std::vector<HWND> controls = ControlsOf(hDlg);
    const int n = static_cast<int>(controls.size());
    if (n == 0) return nullptr;
    auto at = std::find(controls.begin(), controls.end(), hCtl);
    // An unknown or null start is placed so that the first step lands on the first control going
    // forwards, or on the last going backwards.
    int start = at == controls.end() ? (bPrevious ? 0 : n - 1) : static_cast<int>(at - controls.begin());
    for (int k = 1; k <= n; ++k) {
        // The second modulo keeps the index from going negative: with n = 4, start 0 and one step
        // back, -1 % 4 is -1, plus 4 is 3. The last step, k = n, comes back to the start itself.
        int i = ((start + (bPrevious ? -k : k)) % n + n) % n;
        HWND h = controls[static_cast<std::size_t>(i)];
        if ((StyleOf(h) & WS_TABSTOP) && CanTakeFocus(h)) return h;
    }
    return hCtl;
}

HWND WINAPI GetNextDlgGroupItem(HWND hDlg, HWND hCtl, BOOL bPrevious)
{
    std::vector<HWND> controls = ControlsOf(hDlg);
    auto at = std::find(controls.begin(), controls.end(), hCtl);
    // A window that is not one of the controls has no group, so the search falls back to tab
    // order.
    if (at == controls.end()) return GetNextDlgTabItem(hDlg, hCtl, bPrevious);
    std::size_t index = static_cast<std::size_t>(at - controls.begin());
    // The group runs from the nearest WS_GROUP control at or before hCtl to the next one.
    std::size_t first = index;
    while (first > 0 && !(StyleOf(controls[first]) & WS_GROUP)) --first;
    std::size_t last = index;
    while (last + 1 < controls.size() && !(StyleOf(controls[last + 1]) & WS_GROUP)) ++last;
    const int n = static_cast<int>(last - first + 1);
    const int pos = static_cast<int>(index - first);
    for (int k = 1; k <= n; ++k) {
        // Same wrap as in GetNextDlgTabItem, but within the group. With WS_GROUP on controls 1 and
        // 4 and hCtl at 2, the group is 1 to 3 and pos is 1; going back tries 1, then 3, then 2.
        int i = ((pos + (bPrevious ? -k : k)) % n + n) % n;
        HWND h = controls[first + static_cast<std::size_t>(i)];
        if (CanTakeFocus(h)) return h;
    }
    return hCtl;
}

// Converts dialog units to pixels in place, with the same scaling CreateDialogWindow uses for the
// controls. Fails without touching the rectangle when the window has no dialog state.
BOOL WINAPI MapDialogRect(HWND hDlg, LPRECT lpRect)
{
    DialogState* d = FindDialog(hDlg);
    if (!d || !lpRect) return FALSE;
    lpRect->left = MulDiv(lpRect->left, d->baseUnits.cx, 4);
    lpRect->right = MulDiv(lpRect->right, d->baseUnits.cx, 4);
    lpRect->top = MulDiv(lpRect->top, d->baseUnits.cy, 8);
    lpRect->bottom = MulDiv(lpRect->bottom, d->baseUnits.cy, 8);
    return TRUE;
}

// Uses the system font, not that of a particular dialog; width goes in the low word, height in the
// high word.
LONG WINAPI GetDialogBaseUnits()
{
    SIZE bu = DialogBaseUnitsOf(static_cast<HFONT>(GetStockObject(SYSTEM_FONT)));
    return MAKELONG(bu.cx, bu.cy);
}

}  // extern "C"
