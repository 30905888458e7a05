// The W forms of the user-interface calls: text drawing, message boxes, menus and
// dialogs. Each converts its strings and calls the A form.
#include <cstring>
#include <string>
#include <vector>

#include "win32/kernel/unicode.h"
#include "win32/wide_messages.h"
#include "windows.h"

using platform::kernel::CopyToBuffer;
using platform::kernel::Utf8FromWide;
using platform::kernel::WideFromUtf8;

namespace {

// Carries the wide user-interface calls over to their narrow counterparts by converting strings to
// UTF-8 on the way in and back to wide text on the way out. Converted strings live in locals of
// each call, and the narrow structures point into them, so those pointers hold only until the call
// returns. Integer resource names and the item data of non-string menu items are not text and pass
// through untouched. The dialog item calls find the control first and then use the wide window
// calls on it.
std::string Text(LPCWSTR text, int count)
{
    if (!text)
        return {};
    return count < 0 ? Utf8FromWide(text) : Utf8FromWide(std::wstring_view(text, static_cast<std::size_t>(count)));
}

// A menu item's string argument: meaningful only for string items.
bool IsMenuString(UINT flags) { return !(flags & (MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW)); }

// The result may point into storage, so the caller keeps that string alive for as long as it uses
// the name.
LPCSTR NameOrInteger(LPCWSTR name, std::string* storage)
{
    // Null and integer names pass by value, since there are no characters to read behind them.
    if (!name || IS_INTRESOURCE(name))
        return reinterpret_cast<LPCSTR>(name);
    *storage = Utf8FromWide(name);
    return storage->c_str();
}

// The A structure of a W menu item, with the string converted into `text`.
MENUITEMINFOA ToAnsi(const MENUITEMINFOW& w, std::string* text)
{
    MENUITEMINFOA a;
    std::memcpy(&a, &w, sizeof a);
    a.cbSize = sizeof a;
    // MIIM_STRING always means text, while with the older MIIM_TYPE the item type decides. For a
    // bitmap or owner-drawn item dwTypeData is a handle or a plain value and must not be
    // converted.
    const bool string = (w.fMask & MIIM_STRING) || ((w.fMask & MIIM_TYPE) && IsMenuString(w.fType));
    if (string && w.dwTypeData) {
        *text = Utf8FromWide(w.dwTypeData);
        // The structure borrows the buffer of text, so both callers declare that string beside the
        // structure and keep it through the narrow call.
        a.dwTypeData = text->data();
        a.cch = static_cast<UINT>(text->size());
    }
    return a;
}

}  // namespace

int WINAPI DrawTextW(HDC hdc, LPCWSTR text, int count, LPRECT rect, UINT format)
{
    const std::string narrow = Text(text, count);
    // The count was used up by the conversion, and it would be wrong for UTF-8 anyway: 3
    // characters é are 6 bytes. The narrow string is terminated, hence -1.
    return DrawTextA(hdc, narrow.c_str(), -1, rect, format);
}

int WINAPI MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type)
{
    const std::string narrowText = Text(text, -1), narrowCaption = Text(caption, -1);
    // A null text or caption stays null instead of becoming an empty string, so MessageBoxA can
    // still tell the two apart.
    return MessageBoxA(owner, text ? narrowText.c_str() : nullptr, caption ? narrowCaption.c_str() : nullptr, type);
}

BOOL WINAPI AppendMenuW(HMENU menu, UINT flags, UINT_PTR id, LPCWSTR item)
{
    const std::string narrow = IsMenuString(flags) ? Text(item, -1) : std::string();
    // For separators, bitmaps and owner-drawn items the last argument is a handle or a value of
    // the caller's and goes through as it is.
    return AppendMenuA(menu, flags, id, IsMenuString(flags) && item ? narrow.c_str() : reinterpret_cast<LPCSTR>(item));
}

BOOL WINAPI InsertMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCWSTR item)
{
    const std::string narrow = IsMenuString(flags) ? Text(item, -1) : std::string();
    return InsertMenuA(menu, position, flags, id,
                       IsMenuString(flags) && item ? narrow.c_str() : reinterpret_cast<LPCSTR>(item));
}

BOOL WINAPI InsertMenuItemW(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOW info)
{
    // The size must match exactly, because the whole structure is copied by that size afterwards.
    if (!info || info->cbSize != sizeof(MENUITEMINFOW))
        return FALSE;
    std::string text;
    MENUITEMINFOA a = ToAnsi(*info, &text);
    return InsertMenuItemA(menu, item, byPosition, &a);
}

BOOL WINAPI SetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOW info)
{
    if (!info || info->cbSize != sizeof(MENUITEMINFOW))
        return FALSE;
    std::string text;
    MENUITEMINFOA a = ToAnsi(*info, &text);
    return SetMenuItemInfoA(menu, item, byPosition, &a);
}

BOOL WINAPI GetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition, LPMENUITEMINFOW info)
{
    if (!info || info->cbSize != sizeof(MENUITEMINFOW))
        return FALSE;
    MENUITEMINFOA a;
    std::memcpy(&a, info, sizeof a);
    a.cbSize = sizeof a;
    const bool wantsText = (info->fMask & (MIIM_STRING | MIIM_TYPE)) != 0;
    std::string text;
    if (wantsText) {
        // The length first, then the text into a buffer that holds it.
        a.dwTypeData = nullptr;
        a.cch = 0;
        if (!GetMenuItemInfoA(menu, item, byPosition, &a))
            return FALSE;
        // The first call reports the length without the terminator, so a text of 5 bytes gets a
        // buffer of 6.
        text.assign(a.cch + 1, '\0');
        // The first call has written its results into the structure, so it is rebuilt from the
        // request before the second.
        std::memcpy(&a, info, sizeof a);
        a.cbSize = sizeof a;
        a.dwTypeData = text.data();
        a.cch = static_cast<UINT>(text.size());
    }
    if (!GetMenuItemInfoA(menu, item, byPosition, &a))
        return FALSE;
    // The copy back would leave the caller with a pointer into the local text. Its own buffer and
    // capacity are therefore saved first, and the pointer is put back afterwards.
    LPWSTR buffer = info->dwTypeData;
    const UINT capacity = info->cch;
    std::memcpy(info, &a, sizeof a);
    info->cbSize = sizeof(MENUITEMINFOW);
    info->dwTypeData = buffer;
    if (wantsText) {
        // Going through c_str stops at the terminator, so the spare end of the buffer is not
        // converted.
        const std::wstring wide = WideFromUtf8(std::string_view(text.c_str()));
        if (buffer && capacity > 0)
            info->cch = static_cast<UINT>(CopyToBuffer(wide, buffer, static_cast<int>(capacity)));
        else
            info->cch = static_cast<UINT>(wide.size());
    }
    return TRUE;
}

int WINAPI GetMenuStringW(HMENU menu, UINT item, LPWSTR buffer, int capacity, UINT flags)
{
    // The length is asked first, because the caller's capacity counts wide characters and cannot
    // size a UTF-8 buffer. A negative answer is treated as an empty text.
    const int length = GetMenuStringA(menu, item, nullptr, 0, flags);
    std::string text(static_cast<std::size_t>(std::max(length, 0)) + 1, '\0');
    const int n = GetMenuStringA(menu, item, text.data(), static_cast<int>(text.size()), flags);
    text.resize(static_cast<std::size_t>(std::max(n, 0)));
    const std::wstring wide = WideFromUtf8(text);
    // Without a usable buffer the answer is the length in wide characters, not in UTF-8 bytes.
    if (!buffer || capacity <= 0)
        return static_cast<int>(wide.size());
    return CopyToBuffer(wide, buffer, capacity);
}

HMENU WINAPI LoadMenuW(HINSTANCE instance, LPCWSTR name)
{
    std::string storage;
    // The storage must be a named local here: the name handed to LoadMenuA may point into it.
    return LoadMenuA(instance, NameOrInteger(name, &storage));
}

// Menu templates hold UTF-16 text either way.
HMENU WINAPI LoadMenuIndirectW(const MENUTEMPLATEW* menuTemplate) { return LoadMenuIndirectA(menuTemplate); }

INT_PTR WINAPI DialogBoxParamW(HINSTANCE instance, LPCWSTR name, HWND owner, DLGPROC proc, LPARAM init)
{
    std::string storage;
    return DialogBoxParamA(instance, NameOrInteger(name, &storage), owner, proc, init);
}

INT_PTR WINAPI DialogBoxIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW dialogTemplate, HWND owner, DLGPROC proc,
                                       LPARAM init)
{
    return DialogBoxIndirectParamA(instance, dialogTemplate, owner, proc, init);
}

LRESULT WINAPI SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND item = GetDlgItem(dialog, id);
    return item ? SendMessageW(item, message, wParam, lParam) : 0;
}

BOOL WINAPI SetDlgItemTextW(HWND dialog, int id, LPCWSTR text)
{
    HWND item = GetDlgItem(dialog, id);
    return item ? SetWindowTextW(item, text) : FALSE;
}

UINT WINAPI GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int capacity)
{
    HWND item = GetDlgItem(dialog, id);
    if (!item) {
        // For a control that does not exist the caller still gets a terminated, empty string.
        if (buffer && capacity > 0)
            buffer[0] = L'\0';
        return 0;
    }
    return static_cast<UINT>(GetWindowTextW(item, buffer, capacity));
}

LRESULT WINAPI DefDlgProcW(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    return platform::win32::CallWithAnsiMessage(DefDlgProcA, dialog, message, wParam, lParam);
}
