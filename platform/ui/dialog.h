// The dialog manager's internal side: the state of a dialog window, its compositor, and
// a hook for tests that drive a modal dialog through its message queue.
#pragma once

#include <windows.h>

#include <functional>
#include <vector>

namespace platform::ui {

struct DialogState {
    DLGPROC proc = nullptr;
    HWND owner = nullptr;
    HFONT font = nullptr;       // the template's font (owned when ownsFont)
    bool ownsFont = false;
    SIZE baseUnits{4, 8};       // the dialog font's base units, in pixels
    std::vector<HWND> controls; // template order: tab order and painting order
    INT_PTR result = 0;
    bool ended = false;
    bool modal = false;
    HWND lastFocus = nullptr;   // restored when the dialog gets the focus back
};

DialogState* FindDialog(HWND dialog);

struct DialogTemplate;
// Runs a modal dialog from a template made in memory (message boxes), as DialogBoxIndirectParam.
INT_PTR RunModalDialog(const DialogTemplate& t, HWND owner, DLGPROC proc, LPARAM param);

// Paints the dialog's client area (all of it when `rect` is null): the background, then
// every control in template order, then any open drop-down list above them all.
void RepaintDialog(HWND dialog, const RECT* rect);

// The base units of a font as GDI computes a dialog's: the average width of the 52
// letters (rounded half up) and the cell height.
SIZE DialogBaseUnitsOf(HFONT font);

// Tests: called with the dialog window once WM_INITDIALOG has run, before the modal loop
// takes its first message; a test posts the input it wants the dialog to get from there.
void SetDialogStartHook(std::function<void(HWND)> hook);

// Handles the dialog keyboard (Tab, arrows, Enter, Esc, mnemonics) for a message bound for
// the dialog or one of its controls; false when the message is to be dispatched as usual.
bool HandleDialogKeyboard(HWND dialog, const MSG& msg);

}  // namespace platform::ui
