// The predefined controls of dialogs: BUTTON (push, default push, radio, check box, group
// box), STATIC (text labels) and COMBOBOX (drop-down lists). Each control is a child
// window whose state lives here; all of them are painted with GDI by one compositor (the
// dialog's), so that an open drop-down list stays above the controls it covers.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace platform::ui {

enum class ControlKind { Button, Static, Combo };

struct ComboItem {
    std::string text;
    LPARAM data = 0;
};

struct ControlState {
    ControlKind kind = ControlKind::Static;
    HFONT font = nullptr;      // from WM_SETFONT; null: the dialog font or DEFAULT_GUI_FONT
    bool focused = false;
    // Buttons
    UINT check = BST_UNCHECKED;
    bool pushed = false;       // drawn pressed
    bool tracking = false;     // the mouse button went down on it
    bool defaultLook = false;  // BS_DEFPUSHBUTTON
    // Combo boxes
    std::vector<ComboItem> items;
    int selected = -1;
    bool dropped = false;
    int hot = -1;              // highlighted item of the open list
    int topIndex = 0;          // first visible item of the open list
    int closedHeight = 0;      // the selection field's height
    int listHeight = 0;        // the list's height when open
};

// Registers the control classes and the dialog class (#32770) once.
void RegisterDialogClasses();

ControlState* FindControl(HWND control);

// The font a control draws with.
HFONT ControlFont(HWND control);

// Paints a control into `dc`, whose origin is the control's top-left; `size` is the
// control's closed size (the open list of a combo box is painted by PaintControlOverlay).
void PaintControl(HWND control, HDC dc, SIZE size);

// The part a control paints over its neighbours (a combo box's open list), in the
// control's coordinates; false when there is none.
bool ControlOverlay(HWND control, RECT* rect);
void PaintControlOverlay(HWND control, HDC dc);

// Paints a control now: through its dialog's compositor when it is in one.
void RepaintControl(HWND control);

// WM_GETDLGCODE of a control, and whether it is a (default) push button, a radio button.
bool IsPushButton(HWND control);
bool IsRadioButton(HWND control);
// The mnemonic of a control's text, lower-cased, or 0.
char ControlMnemonic(HWND control);

// A button pressed from the keyboard (Space, Enter on a push button, a mnemonic): an
// auto radio button checks itself and its group is unchecked, a check box toggles, and
// BN_CLICKED goes to the parent.
void ClickButton(HWND button);

// WM_COMMAND notification from a control to its parent, sent.
void Notify(HWND control, WORD code);

}  // namespace platform::ui
