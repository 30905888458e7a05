// A dialog template, read from its binary resource form: DLGTEMPLATE or DLGTEMPLATEEX,
// each followed by its items, with name-or-ordinal fields and UTF-16 texts.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace platform::ui {

struct DialogItemTemplate {
    DWORD style = 0;
    DWORD exStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;  // dialog units
    DWORD id = 0;
    std::string className;  // a predefined class by ordinal is given its name ("BUTTON", ...)
    std::string text;
    bool textIsOrdinal = false;
    WORD textOrdinal = 0;
    std::vector<std::uint8_t> creationData;
};

struct DialogTemplate {
    bool extended = false;
    DWORD style = 0;
    DWORD exStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    std::string menuName;     // empty with menuOrdinal 0: no menu
    WORD menuOrdinal = 0;
    std::string className;    // empty: the dialog class
    std::string title;
    bool hasFont = false;     // DS_SETFONT
    WORD pointSize = 0;
    WORD weight = FW_NORMAL;
    bool italic = false;
    std::string faceName;
    std::vector<DialogItemTemplate> items;
};

// Reads a template of `size` bytes; false (and a message in `error`) when it is malformed.
bool ParseDialogTemplate(const void* data, std::size_t size, DialogTemplate* out, std::string* error = nullptr);

// The class name a predefined control ordinal stands for (0x0080 "BUTTON" ... 0x0085
// "COMBOBOX"), or an empty string.
std::string PredefinedClassName(WORD ordinal);

}  // namespace platform::ui
