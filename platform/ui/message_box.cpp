// MessageBoxA: a real modal box on the SDL host, made by the dialog manager; on the
// headless host "caption: text" on standard error and an immediate answer. Every box is
// recorded.
#include "ui/message_box_record.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <deque>

#include "ui/dialog.h"
#include "ui/dialog_template.h"

namespace platform::ui {
namespace {

std::vector<MessageBoxRecord>& Records()
{
    static std::vector<MessageBoxRecord> records;
    return records;
}

std::deque<int>& Answers()
{
    static std::deque<int> answers;
    return answers;
}

struct Button {
    int id;
    const char* label;
};

std::vector<Button> ButtonsOf(UINT style)
{
    switch (style & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
    case MB_ABORTRETRYIGNORE: return {{IDABORT, "Abort"}, {IDRETRY, "Retry"}, {IDIGNORE, "Ignore"}};
    case MB_YESNOCANCEL: return {{IDYES, "Yes"}, {IDNO, "No"}, {IDCANCEL, "Cancel"}};
    case MB_YESNO: return {{IDYES, "Yes"}, {IDNO, "No"}};
    case MB_RETRYCANCEL: return {{IDRETRY, "Retry"}, {IDCANCEL, "Cancel"}};
    case MB_CANCELTRYCONTINUE: return {{IDCANCEL, "Cancel"}, {IDTRYAGAIN, "Try Again"}, {IDCONTINUE, "Continue"}};
    default: return {{IDOK, "OK"}};
    }
}

// Escape answers as Windows does: Cancel when there is one, OK for a lone OK button.
int EscapeAnswer(const std::vector<Button>& buttons)
{
    for (const Button& b : buttons)
        if (b.id == IDCANCEL) return IDCANCEL;
    return buttons.size() == 1 ? buttons[0].id : 0;
}

struct BoxState {
    std::vector<Button> buttons;
    int defaultId = IDOK;
    int escape = 0;
};

INT_PTR CALLBACK BoxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* state = reinterpret_cast<BoxState*>(GetWindowLongPtrA(box, GWLP_USERDATA));
    switch (message) {
    case WM_INITDIALOG:
        SetWindowLongPtrA(box, GWLP_USERDATA, lParam);
        SetFocus(GetDlgItem(box, reinterpret_cast<BoxState*>(lParam)->defaultId));
        return FALSE;
    case WM_COMMAND: {
        int id = LOWORD(wParam);
        // Escape and the close box are IDCANCEL: a box without Cancel answers them only
        // when it has a lone OK button.
        if (id == IDCANCEL)
            id = state->escape;
        for (const Button& b : state->buttons)
            if (b.id == id) {
                EndDialog(box, id);
                return TRUE;
            }
        return TRUE;
    }
    default:
        return FALSE;
    }
}

// The box as Windows lays one out, in dialog units of its font: the text at the top left,
// the buttons in a row under it at the right, all within a margin.
DialogTemplate BoxTemplate(const char* text, const char* caption, const BoxState& state)
{
    constexpr int kMargin = 7, kButtonWidth = 50, kButtonHeight = 14, kButtonGap = 4, kTextGap = 10;
    constexpr int kMaxTextPixels = 420;
    constexpr WORD kPoints = 8;
    const char* face = "MS Shell Dlg";
    HFONT font = CreateFontA(-MulDiv(kPoints, 96, 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face);
    const SIZE units = DialogBaseUnitsOf(font);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    RECT extent{0, 0, kMaxTextPixels, 0};
    DrawTextA(dc, text, -1, &extent, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(font);
    const int textWidth = (static_cast<int>(extent.right - extent.left) * 4 + units.cx - 1) / units.cx + 1;
    const int textHeight = (static_cast<int>(extent.bottom - extent.top) * 8 + units.cy - 1) / units.cy;

    const int count = static_cast<int>(state.buttons.size());
    const int row = count * kButtonWidth + (count - 1) * kButtonGap;
    DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | DS_SETFONT;
    t.title = caption;
    t.hasFont = true;
    t.pointSize = kPoints;
    t.faceName = face;
    t.cx = static_cast<short>(std::max(textWidth, row) + 2 * kMargin);
    const int buttonsTop = kMargin + textHeight + kTextGap;
    t.cy = static_cast<short>(buttonsTop + kButtonHeight + kMargin);

    DialogItemTemplate label;
    label.className = "STATIC";
    label.text = text;
    label.style = WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX;
    label.id = 0xFFFF;
    label.x = kMargin;
    label.y = kMargin;
    label.cx = static_cast<short>(textWidth);
    label.cy = static_cast<short>(textHeight);
    t.items.push_back(label);
    int x = t.cx - kMargin - row;
    for (const Button& b : state.buttons) {
        DialogItemTemplate button;
        button.className = "BUTTON";
        button.text = b.label;
        button.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (b.id == state.defaultId ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) |
                       (&b == &state.buttons.front() ? WS_GROUP : 0);
        button.id = static_cast<DWORD>(b.id);
        button.x = static_cast<short>(x);
        button.y = static_cast<short>(buttonsTop);
        button.cx = kButtonWidth;
        button.cy = kButtonHeight;
        t.items.push_back(button);
        x += kButtonWidth + kButtonGap;
    }
    return t;
}

// A modal box made by the dialog manager, as Windows makes message boxes: the same look as
// the program's dialogs, owned by (and disabling) the window it is for.
int ShowAsDialog(HWND owner, const char* text, const char* caption, UINT style, const std::vector<Button>& buttons)
{
    BoxState state;
    state.buttons = buttons;
    std::size_t defaultIndex = (style & MB_DEFMASK) >> 8;
    state.defaultId = buttons[defaultIndex < buttons.size() ? defaultIndex : 0].id;
    state.escape = EscapeAnswer(buttons);
    const INT_PTR result = RunModalDialog(BoxTemplate(text, caption, state), owner, BoxProc, reinterpret_cast<LPARAM>(&state));
    // What the box covered is the owner's to paint again.
    if (owner && IsWindow(owner))
        InvalidateRect(owner, nullptr, TRUE);
    return static_cast<int>(result);
}

}  // namespace

const std::vector<MessageBoxRecord>& MessageBoxRecords() { return Records(); }

void ClearMessageBoxRecords()
{
    Records().clear();
    Answers().clear();
}

void QueueMessageBoxAnswer(int id) { Answers().push_back(id); }

}  // namespace platform::ui

using namespace platform::ui;

extern "C" {

int WINAPI MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType)
{
    const char* text = lpText ? lpText : "";
    const char* caption = lpCaption ? lpCaption : "Error";  // the caption Windows gives a box without one
    const std::vector<Button> buttons = ButtonsOf(uType);
    int result = 0;
    bool shown = false;
    // The SDL host has SDL's video running; the headless host never starts it.
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        result = ShowAsDialog(hWnd, text, caption, uType, buttons);
        shown = result > 0;
    }
    if (!shown) {
        std::fprintf(stderr, "%s: %s\n", caption, text);
        std::fflush(stderr);
        result = buttons[0].id;
        if (!Answers().empty()) {
            int wanted = Answers().front();
            Answers().pop_front();
            for (const Button& b : buttons)
                if (b.id == wanted) result = wanted;
        }
    }
    Records().push_back(MessageBoxRecord{hWnd, text, caption, uType, result});
    return result;
}

}  // extern "C"
