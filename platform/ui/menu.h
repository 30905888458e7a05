// Menu objects behind HMENU: a menu is a list of items, each a string command, a
// separator or a popup that owns a submenu. A menu bar (CreateMenu) and a popup menu
// (CreatePopupMenu) differ only in how they are shown.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace platform::ui {

struct MenuItem {
    UINT type = MFT_STRING;   // MFT_STRING or MFT_SEPARATOR, plus break flags
    UINT state = MFS_ENABLED; // MFS_GRAYED, MFS_CHECKED, MFS_DEFAULT, MFS_HILITE
    UINT id = 0;
    HMENU submenu = nullptr;  // owned: destroyed with the menu
    std::string text;         // with '&' prefixes and an optional "\t" accelerator part
    ULONG_PTR data = 0;

    bool IsSeparator() const { return (type & MFT_SEPARATOR) != 0; }
    bool IsDisabled() const { return (state & MFS_GRAYED) != 0; }
};

struct Menu {
    bool popup = false;
    std::vector<MenuItem> items;
};

Menu* FindMenu(HMENU menu);

// The item named by position or, with MF_BYCOMMAND, by command id anywhere in the menu
// tree (the first found in order). `owner` receives the menu that holds it.
MenuItem* FindItem(HMENU menu, UINT item, bool byPosition, Menu** owner = nullptr, int* index = nullptr);

// The display text of an item: `label` before the tab, `accelerator` after it.
void SplitItemText(const std::string& text, std::string* label, std::string* accelerator);

// The mnemonic of a label (the character after a single '&'), lower-cased, or 0.
char MnemonicOf(const std::string& label);

// Parses a MENU or MENUEX resource template of `size` bytes; null when it is malformed.
HMENU MenuFromTemplate(const void* data, std::size_t size);

// Number of live menus, for leak checks in tests.
std::size_t LiveMenuCount();

}  // namespace platform::ui
