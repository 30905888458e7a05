// MessageBoxA: a real modal box on the SDL host; on the headless host "caption: text" on
// standard error and an immediate answer. Every box is recorded.
#include "ui/message_box_record.h"

#include <SDL.h>

#include <cstdio>
#include <deque>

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

int ShowWithSdl(const char* text, const char* caption, UINT style, const std::vector<Button>& buttons, bool* shown)
{
    std::vector<SDL_MessageBoxButtonData> data;
    std::size_t defaultIndex = ((style & MB_DEFMASK) >> 8);
    if (defaultIndex >= buttons.size()) defaultIndex = 0;
    const int escape = EscapeAnswer(buttons);
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        SDL_MessageBoxButtonData b{};
        b.buttonid = buttons[i].id;
        b.text = buttons[i].label;
        if (i == defaultIndex) b.flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        if (buttons[i].id == escape) b.flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        data.push_back(b);
    }
    SDL_MessageBoxData box{};
    switch (style & MB_ICONMASK) {
    case MB_ICONERROR: box.flags = SDL_MESSAGEBOX_ERROR; break;
    case MB_ICONWARNING: box.flags = SDL_MESSAGEBOX_WARNING; break;
    default: box.flags = SDL_MESSAGEBOX_INFORMATION; break;
    }
    box.title = caption;
    box.message = text;
    box.numbuttons = static_cast<int>(data.size());
    box.buttons = data.data();
    int pressed = 0;
    *shown = SDL_ShowMessageBox(&box, &pressed) == 0;
    // Closing the box without a button answers like Escape (or the first button).
    if (*shown && pressed < 0) pressed = escape ? escape : buttons[0].id;
    return pressed;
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
    if (SDL_WasInit(SDL_INIT_VIDEO)) result = ShowWithSdl(text, caption, uType, buttons, &shown);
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
