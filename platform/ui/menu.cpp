// Menu objects and their item calls; menus from MENU and MENUEX resource templates.
#include "ui/menu.h"

#include "gdi/handle_table.h"
#include "ui/resource_text.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>

namespace platform::ui {
namespace {

// Built on first use and shared by all menus, top-level and popup alike, so a submenu is an entry
// of its own and its parent holds just the handle.
HandleTable<Menu>& Table()
{
    static HandleTable<Menu> table(0x4);
    return table;
}

HMENU NewMenu(bool popup)
{
    auto menu = std::make_unique<Menu>();
    menu->popup = popup;
    return reinterpret_cast<HMENU>(Table().Add(std::move(menu)));
}

// Removes a menu and everything below it. The child handles are copied out first because the item
// list goes away with the menu. Since each menu leaves the table before its children are visited,
// a handle met a second time finds nothing and ends that branch; the depth limit bounds the
// recursion as well.
void DestroyTree(HMENU handle, int depth)
{
    Menu* menu = FindMenu(handle);
    if (!menu || depth > 64) return;
    std::vector<HMENU> children;
    for (const MenuItem& item : menu->items)
        if (item.submenu) children.push_back(item.submenu);
    Table().Remove(reinterpret_cast<std::uintptr_t>(handle));
    for (HMENU child : children) DestroyTree(child, depth + 1);
}

// Searches depth first in item order and returns the first match, so an id inside an early popup
// wins over the same id further down the outer menu. Popups and separators are never matched by
// id. On a match, owner and index name the menu that directly holds the item, which may be a
// submenu of the one asked about; without a match they are left untouched. The pointer refers into
// that menu's vector, so inserting or erasing items there invalidates it.
MenuItem* FindByCommand(HMENU handle, UINT id, int depth, Menu** owner, int* index)
{
    Menu* menu = FindMenu(handle);
    if (!menu || depth > 64) return nullptr;
    for (std::size_t i = 0; i < menu->items.size(); ++i) {
        MenuItem& item = menu->items[i];
        if (!item.submenu && !item.IsSeparator() && item.id == id) {
            if (owner) *owner = menu;
            if (index) *index = static_cast<int>(i);
            return &item;
        }
        if (item.submenu) {
            if (MenuItem* found = FindByCommand(item.submenu, id, depth + 1, owner, index)) return found;
        }
    }
    return nullptr;
}

// The item that AppendMenu / InsertMenu describe with flags, id and text.
bool ItemFromFlags(UINT flags, UINT_PTR idOrMenu, LPCSTR text, MenuItem* out)
{
    if (flags & (MF_BITMAP | MF_OWNERDRAW)) return false;  // only text and separators are drawn
    out->type = (flags & MF_SEPARATOR) ? MFT_SEPARATOR : MFT_STRING;
    out->type |= flags & (MF_MENUBARBREAK | MF_MENUBREAK | MF_RIGHTJUSTIFY);
    out->state = 0;
    // Grayed and disabled are stored as one state, so either flag sets both meanings, and
    // StateFlags reports both back.
    if (flags & (MF_GRAYED | MF_DISABLED)) out->state |= MFS_GRAYED;
    if (flags & MF_CHECKED) out->state |= MFS_CHECKED;
    if (flags & MF_DEFAULT) out->state |= MFS_DEFAULT;
    if (flags & MF_POPUP) {
        // For a popup the second argument is a menu handle, not a command id. It must name a live
        // menu, and its value also serves as the item's id.
        out->submenu = reinterpret_cast<HMENU>(idOrMenu);
        if (!FindMenu(out->submenu)) return false;
        out->id = static_cast<UINT>(idOrMenu);
    } else {
        out->id = static_cast<UINT>(idOrMenu);
    }
    if (!(flags & MF_SEPARATOR) && text) out->text = text;
    return true;
}

// Translates stored MFS_ state into the MF_ flags of the older calls. The popup flag and item
// count are not included; GetMenuState adds those.
UINT StateFlags(const MenuItem& item)
{
    UINT flags = 0;
    if (item.state & MFS_GRAYED) flags |= MF_GRAYED | MF_DISABLED;
    if (item.state & MFS_CHECKED) flags |= MF_CHECKED;
    if (item.state & MFS_HILITE) flags |= MF_HILITE;
    if (item.state & MFS_DEFAULT) flags |= MF_DEFAULT;
    if (item.IsSeparator()) flags |= MF_SEPARATOR;
    return flags;
}

// MENU template (version 0): items are WORD flags [WORD id] text; MF_POPUP items are
// followed by their own items, each level closed by an item with MF_END.
bool ParseItems(ResourceReader& r, HMENU menu, int depth)
{
    // The top level is depth 0, so 17 levels are accepted before a template counts as malformed.
    if (depth > 16) return false;
    for (;;) {
        UINT flags = r.Word();
        MenuItem item;
        if (flags & MF_POPUP) {
            item.text = r.String();
            if (!r.Ok()) return false;
            HMENU sub = NewMenu(true);
            item.submenu = sub;
            item.id = static_cast<UINT>(reinterpret_cast<std::uintptr_t>(sub));
            // The popup is attached before its items are read, so that if the nested parse fails,
            // DestroyTree in MenuFromTemplate still reaches it from the root.
            FindMenu(menu)->items.push_back(item);
            if (!ParseItems(r, sub, depth + 1)) return false;
        } else {
            // Only plain items carry an id word; popups go straight from flags to text. MF_END is
            // masked out of the separator test below, so a separator that closes its level (flags
            // just MF_END, id 0, no text) is still recognised.
            item.id = r.Word();
            item.text = r.String();
            if (!r.Ok()) return false;
            // rc writes MENUITEM SEPARATOR as an item with no flags, id or text.
            if ((flags & MF_SEPARATOR) || (item.id == 0 && item.text.empty() && !(flags & ~MF_END)))
                item.type = MFT_SEPARATOR;
            FindMenu(menu)->items.push_back(item);
        }
        // Still the item pushed in this round, since the nested call appends only to the submenu's
        // own list. The menu is looked up again instead of holding a reference across the
        // recursion.
        MenuItem& added = FindMenu(menu)->items.back();
        if (flags & (MF_GRAYED | MF_DISABLED)) added.state |= MFS_GRAYED;
        if (flags & MF_CHECKED) added.state |= MFS_CHECKED;
        added.type |= flags & (MF_MENUBARBREAK | MF_MENUBREAK | MF_HELP);
        // On a popup, MF_END closes the level the popup stands in. Its own items were closed by
        // their own MF_END inside the nested call.
        if (flags & MF_END) return true;
        // Data that runs out before a closing item makes the whole template malformed.
        if (r.AtEnd()) return false;
    }
}

// MENUEX template (version 1): DWORD type, state, id, WORD flags (0x01 popup, 0x80 last),
// text, DWORD-aligned; a popup's help id precedes its items.
bool ParseExItems(ResourceReader& r, HMENU menu, int depth)
{
    if (depth > 16) return false;
    for (;;) {
        MenuItem item;
        item.type = r.Dword();
        item.state = r.Dword();
        item.id = r.Dword();
        UINT resInfo = r.Word();
        item.text = r.String();
        r.AlignTo(4);
        if (!r.Ok()) return false;
        // Bitmap and owner-drawn items are refused here as in ItemFromFlags and the item-info
        // calls, so no such item enters a menu.
        if (item.type & (MFT_BITMAP | MFT_OWNERDRAW)) return false;
        if (resInfo & 0x01) {
            r.Dword();  // help id
            HMENU sub = NewMenu(true);
            item.submenu = sub;
            // Attached before the nested parse for the same reason as in ParseItems: cleanup
            // starts at the root.
            FindMenu(menu)->items.push_back(item);
            if (!ParseExItems(r, sub, depth + 1)) return false;
        } else {
            FindMenu(menu)->items.push_back(item);
        }
        if (resInfo & 0x80) return true;
        if (r.AtEnd()) return false;
    }
}

}  // namespace

Menu* FindMenu(HMENU menu) { return Table().Find(reinterpret_cast<std::uintptr_t>(menu)); }

// A position refers to this menu alone, while a command id is searched through all its submenus.
// Position is unsigned, so the one upper-bound test is enough. The result is valid only until the
// holding menu's item list changes.
MenuItem* FindItem(HMENU handle, UINT item, bool byPosition, Menu** owner, int* index)
{
    Menu* menu = FindMenu(handle);
    if (!menu) return nullptr;
    if (byPosition) {
        if (item >= menu->items.size()) return nullptr;
        if (owner) *owner = menu;
        if (index) *index = static_cast<int>(item);
        return &menu->items[item];
    }
    return FindByCommand(handle, item, 0, owner, index);
}

void SplitItemText(const std::string& text, std::string* label, std::string* accelerator)
{
    // Splits at the first tab: "Open\tCtrl+O" gives "Open" and "Ctrl+O". Without a tab the whole
    // text is the label and the accelerator is empty.
    std::size_t tab = text.find('\t');
    *label = text.substr(0, tab);
    *accelerator = tab == std::string::npos ? std::string() : text.substr(tab + 1);
}

// Finds the letter after the first single '&', in lower case, or 0 when there is none. A doubled
// "&&" is a literal ampersand and both characters are skipped, so "Cut && &Paste" yields 'p'. The
// loop stops one short of the end, which makes a trailing '&' count for nothing. The unsigned char
// cast is needed because tolower is undefined for negative values other than EOF.
char MnemonicOf(const std::string& label)
{
    for (std::size_t i = 0; i + 1 < label.size(); ++i) {
        if (label[i] != '&') continue;
        if (label[i + 1] == '&') {
            ++i;
            continue;
        }
        return static_cast<char>(std::tolower(static_cast<unsigned char>(label[i + 1])));
    }
    return 0;
}

// Counts table entries, so a menu bar with two popups adds three.
std::size_t LiveMenuCount() { return Table().LiveCount(); }

// Parses a menu template of either version; null when it is malformed.
HMENU MenuFromTemplate(const void* data, std::size_t size)
{
    ResourceReader r(data, size);
    std::uint16_t version = r.Word();
    std::uint16_t offset = r.Word();
    if (!r.Ok() || (version != 0 && version != 1)) return nullptr;
    // The root exists before any item is parsed, so one DestroyTree call below can undo a parse
    // that fails at any depth.
    HMENU menu = NewMenu(false);
    bool ok;
    if (version == 0) {
        r.Skip(offset);
        // A header with no items after it is malformed, not an empty menu.
        ok = r.Ok() && !r.AtEnd() && ParseItems(r, menu, 0);
    } else {
        r.Skip(offset);  // counted from the end of wOffset: the help id and any padding
        ok = r.Ok() && !r.AtEnd() && ParseExItems(r, menu, 0);
    }
    if (!ok) {
        DestroyTree(menu, 0);
        return nullptr;
    }
    return menu;
}

}  // namespace platform::ui

using namespace platform::ui;

extern "C" {

HMENU WINAPI CreateMenu() { return NewMenu(false); }

HMENU WINAPI CreatePopupMenu() { return NewMenu(true); }

BOOL WINAPI DestroyMenu(HMENU hMenu)
{
    // DestroyTree reports nothing, so the handle is checked here to give FALSE for a dead one.
    if (!FindMenu(hMenu)) return FALSE;
    DestroyTree(hMenu, 0);
    return TRUE;
}

BOOL WINAPI IsMenu(HMENU hMenu) { return FindMenu(hMenu) ? TRUE : FALSE; }

// Inserts before the item that uPosition names. By command, that item may sit in a submenu, and
// the new one then goes into that submenu; an unknown id fails. The value 0xFFFFFFFF appends to
// hMenu in either mode.
BOOL WINAPI InsertMenuA(HMENU hMenu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem)
{
    Menu* menu = FindMenu(hMenu);
    MenuItem item;
    if (!menu || !ItemFromFlags(uFlags, uIDNewItem, lpNewItem, &item)) return FALSE;
    if (item.submenu == hMenu) return FALSE;
    std::size_t at = menu->items.size();
    if (uFlags & MF_BYPOSITION) {
        // A position past the end is clamped: 10 in a menu of three items inserts at 3, which
        // appends.
        if (uPosition != 0xFFFFFFFF) at = std::min<std::size_t>(uPosition, menu->items.size());
    } else if (uPosition != 0xFFFFFFFF) {
        Menu* owner = nullptr;
        int index = 0;
        if (!FindItem(hMenu, uPosition, false, &owner, &index)) return FALSE;
        menu = owner;
        at = static_cast<std::size_t>(index);
    }
    menu->items.insert(menu->items.begin() + static_cast<std::ptrdiff_t>(at), item);
    return TRUE;
}

BOOL WINAPI AppendMenuA(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem)
{
    // MF_BYPOSITION together with 0xFFFFFFFF selects the append case of InsertMenuA, whatever the
    // caller's flags say.
    return InsertMenuA(hMenu, 0xFFFFFFFF, uFlags | MF_BYPOSITION, uIDNewItem, lpNewItem);
}

BOOL WINAPI InsertMenuItemA(HMENU hmenu, UINT item, BOOL fByPosition, LPCMENUITEMINFOA lpmi)
{
    Menu* menu = FindMenu(hmenu);
    // The structure may come without its last member, hbmpItem, so the smallest size accepted is
    // the full one less a handle: 72 of 80 bytes in a 64-bit build, 44 of 48 in a 32-bit one.
    if (!menu || !lpmi || lpmi->cbSize < sizeof(MENUITEMINFOA) - sizeof(HBITMAP)) return FALSE;
    MenuItem added;
    // Members whose mask bit is missing are not read, and the new item keeps its defaults for
    // them.
    if (lpmi->fMask & (MIIM_TYPE | MIIM_FTYPE)) {
        if (lpmi->fType & (MFT_BITMAP | MFT_OWNERDRAW)) return FALSE;
        added.type = lpmi->fType;
    }
    if (lpmi->fMask & MIIM_STATE) added.state = lpmi->fState;
    if (lpmi->fMask & MIIM_ID) added.id = lpmi->wID;
    if (lpmi->fMask & MIIM_SUBMENU) {
        if (lpmi->hSubMenu && (!FindMenu(lpmi->hSubMenu) || lpmi->hSubMenu == hmenu)) return FALSE;
        added.submenu = lpmi->hSubMenu;
    }
    if (lpmi->fMask & MIIM_DATA) added.data = lpmi->dwItemData;
    // Depends on the type having been set above, because a separator takes no text.
    if ((lpmi->fMask & (MIIM_STRING | MIIM_TYPE)) && !added.IsSeparator() && lpmi->dwTypeData)
        added.text = lpmi->dwTypeData;
    std::size_t at = menu->items.size();
    if (fByPosition) {
        at = std::min<std::size_t>(item, menu->items.size());
    } else {
        Menu* owner = nullptr;
        int index = 0;
        // Unlike InsertMenuA, an id that is not found is no failure: the item is appended to
        // hmenu.
        if (FindItem(hmenu, item, false, &owner, &index)) {
            menu = owner;
            at = static_cast<std::size_t>(index);
        }
    }
    menu->items.insert(menu->items.begin() + static_cast<std::ptrdiff_t>(at), added);
    return TRUE;
}

BOOL WINAPI GetMenuItemInfoA(HMENU hmenu, UINT item, BOOL fByPosition, LPMENUITEMINFOA lpmii)
{
    MenuItem* it = FindItem(hmenu, item, fByPosition != FALSE);
    if (!it || !lpmii) return FALSE;
    if (lpmii->fMask & (MIIM_TYPE | MIIM_FTYPE)) lpmii->fType = it->type;
    if (lpmii->fMask & MIIM_STATE) lpmii->fState = it->state;
    if (lpmii->fMask & MIIM_ID) lpmii->wID = it->id;
    if (lpmii->fMask & MIIM_SUBMENU) lpmii->hSubMenu = it->submenu;
    if (lpmii->fMask & MIIM_DATA) lpmii->dwItemData = it->data;
    // On entry cch is the buffer size including the terminator, on return the number of characters
    // without it. With the text "Open" and cch 3, "Op" is copied and cch becomes 2. With no buffer
    // cch becomes the full length, 4, so a caller that then allocates must add one.
    if (lpmii->fMask & (MIIM_STRING | MIIM_TYPE)) {
        if (lpmii->dwTypeData && lpmii->cch > 0) {
            std::size_t n = std::min<std::size_t>(it->text.size(), lpmii->cch - 1);
            std::memcpy(lpmii->dwTypeData, it->text.data(), n);
            lpmii->dwTypeData[n] = '\0';
            lpmii->cch = static_cast<UINT>(n);
        } else {
            lpmii->cch = static_cast<UINT>(it->text.size());
        }
    }
    return TRUE;
}

// Changes only what the mask selects. A null text pointer leaves the old text in place.
BOOL WINAPI SetMenuItemInfoA(HMENU hmenu, UINT item, BOOL fByPositon, LPCMENUITEMINFOA lpmii)
{
    MenuItem* it = FindItem(hmenu, item, fByPositon != FALSE);
    if (!it || !lpmii) return FALSE;
    if (lpmii->fMask & (MIIM_TYPE | MIIM_FTYPE)) {
        if (lpmii->fType & (MFT_BITMAP | MFT_OWNERDRAW)) return FALSE;
        it->type = lpmii->fType;
    }
    if (lpmii->fMask & MIIM_STATE) it->state = lpmii->fState;
    if (lpmii->fMask & MIIM_ID) it->id = lpmii->wID;
    if (lpmii->fMask & MIIM_SUBMENU) {
        if (lpmii->hSubMenu && !FindMenu(lpmii->hSubMenu)) return FALSE;
        it->submenu = lpmii->hSubMenu;
    }
    if (lpmii->fMask & MIIM_DATA) it->data = lpmii->dwItemData;
    if ((lpmii->fMask & (MIIM_STRING | MIIM_TYPE)) && lpmii->dwTypeData) it->text = lpmii->dwTypeData;
    return TRUE;
}

// Takes the item out but leaves its submenu alive in the table, so the handle can be inserted
// elsewhere or must be destroyed by its holder. DeleteMenu is the call that destroys it too.
BOOL WINAPI RemoveMenu(HMENU hMenu, UINT uPosition, UINT uFlags)
{
    Menu* owner = nullptr;
    int index = 0;
    if (!FindItem(hMenu, uPosition, (uFlags & MF_BYPOSITION) != 0, &owner, &index)) return FALSE;
    owner->items.erase(owner->items.begin() + index);
    return TRUE;
}

BOOL WINAPI DeleteMenu(HMENU hMenu, UINT uPosition, UINT uFlags)
{
    Menu* owner = nullptr;
    int index = 0;
    MenuItem* item = FindItem(hMenu, uPosition, (uFlags & MF_BYPOSITION) != 0, &owner, &index);
    if (!item) return FALSE;
    // Read before the erase, which invalidates the item pointer.
    HMENU sub = item->submenu;
    owner->items.erase(owner->items.begin() + index);
    if (sub) DestroyTree(sub, 0);
    return TRUE;
}

HMENU WINAPI GetSubMenu(HMENU hMenu, int nPos)
{
    if (nPos < 0) return nullptr;
    MenuItem* item = FindItem(hMenu, static_cast<UINT>(nPos), true);
    return item ? item->submenu : nullptr;
}

int WINAPI GetMenuItemCount(HMENU hMenu)
{
    Menu* menu = FindMenu(hMenu);
    // -1 marks an invalid handle, as distinct from 0 for an empty menu.
    return menu ? static_cast<int>(menu->items.size()) : -1;
}

UINT WINAPI GetMenuItemID(HMENU hMenu, int nPos)
{
    if (nPos < 0) return 0xFFFFFFFF;
    MenuItem* item = FindItem(hMenu, static_cast<UINT>(nPos), true);
    // Popups have no command id to report, so they give the same value as a missing item;
    // separators give 0.
    if (!item || item->submenu) return 0xFFFFFFFF;
    return item->IsSeparator() ? 0 : item->id;
}

UINT WINAPI GetMenuState(HMENU hMenu, UINT uId, UINT uFlags)
{
    MenuItem* item = FindItem(hMenu, uId, (uFlags & MF_BYPOSITION) != 0);
    if (!item) return 0xFFFFFFFF;
    UINT flags = StateFlags(*item);
    if (item->submenu) {
        // A popup's state carries its item count in the high byte.
        Menu* sub = FindMenu(item->submenu);
        // A plain popup with three items gives 0x0310: 3 in the high byte and MF_POPUP in the low
        // one. The count is capped at 255 to fit the byte, and is 0 if the submenu's handle is no
        // longer live.
        flags |= MF_POPUP | (static_cast<UINT>(sub ? std::min<std::size_t>(sub->items.size(), 255) : 0) << 8);
    }
    return flags;
}

BOOL WINAPI EnableMenuItem(HMENU hMenu, UINT uIDEnableItem, UINT uEnable)
{
    MenuItem* item = FindItem(hMenu, uIDEnableItem, (uEnable & MF_BYPOSITION) != 0);
    if (!item) return -1;
    // Taken before the change, since the old state is the return value: both flags if the item was
    // grayed, 0 if enabled, and -1 above when there is no such item.
    BOOL previous = static_cast<BOOL>(StateFlags(*item) & (MF_GRAYED | MF_DISABLED));
    item->state &= ~static_cast<UINT>(MFS_GRAYED);
    // MF_ENABLED is 0 and cannot be tested for, so the absence of both flags is what enables the
    // item.
    if (uEnable & (MF_GRAYED | MF_DISABLED)) item->state |= MFS_GRAYED;
    return previous;
}

DWORD WINAPI CheckMenuItem(HMENU hMenu, UINT uIDCheckItem, UINT uCheck)
{
    MenuItem* item = FindItem(hMenu, uIDCheckItem, (uCheck & MF_BYPOSITION) != 0);
    if (!item) return 0xFFFFFFFF;
    // MF_UNCHECKED is 0, so a missing item needs the separate value 0xFFFFFFFF above.
    DWORD previous = (item->state & MFS_CHECKED) ? MF_CHECKED : MF_UNCHECKED;
    item->state &= ~static_cast<UINT>(MFS_CHECKED);
    if (uCheck & MF_CHECKED) item->state |= MFS_CHECKED;
    return previous;
}

int WINAPI GetMenuStringA(HMENU hMenu, UINT uIDItem, LPSTR lpString, int cchMax, UINT flags)
{
    MenuItem* item = FindItem(hMenu, uIDItem, (flags & MF_BYPOSITION) != 0);
    if (!item) return 0;
    // Without a usable buffer the full length is returned, so a caller can size one and add room
    // for the terminator.
    if (!lpString || cchMax <= 0) return static_cast<int>(item->text.size());
    // One place is kept for the terminator: cchMax 5 holds four characters, and cchMax 1 gives an
    // empty string and returns 0.
    std::size_t n = std::min<std::size_t>(item->text.size(), static_cast<std::size_t>(cchMax) - 1);
    std::memcpy(lpString, item->text.data(), n);
    lpString[n] = '\0';
    return static_cast<int>(n);
}

// Each call parses the resource again and returns a new, independent menu tree, which stays in the
// table until it is destroyed.
HMENU WINAPI LoadMenuA(HINSTANCE hInstance, LPCSTR lpMenuName)
{
    HRSRC resource = FindResourceA(hInstance, lpMenuName, RT_MENU);
    if (!resource) return nullptr;
    HGLOBAL loaded = LoadResource(hInstance, resource);
    const void* data = loaded ? LockResource(loaded) : nullptr;
    const DWORD size = SizeofResource(hInstance, resource);
    if (!data || size == 0) return nullptr;
    return MenuFromTemplate(data, size);
}

HMENU WINAPI LoadMenuIndirectA(const MENUTEMPLATEA* lpMenuTemplate)
{
    if (!lpMenuTemplate) return nullptr;
    // Without a size the template is trusted as far as its own structure goes.
    return MenuFromTemplate(lpMenuTemplate, static_cast<std::size_t>(1) << 20);
}

}  // extern "C"
