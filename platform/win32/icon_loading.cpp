// LoadIconA and LoadCursorA: icons from the program's RT_GROUP_ICON / RT_ICON resources,
// and the standard icon and cursor of the GDI's own drawing.
#include <map>
#include <utility>

#include "gdi/icons.h"
#include "win32/icon_resources.h"
#include "windows.h"

namespace platform::win32 {

HICON IconFromResources(HINSTANCE instance, LPCSTR name, int cx, int cy, UINT flags)
{
    HRSRC groupInfo = FindResourceA(instance, name, RT_GROUP_ICON);
    if (!groupInfo)
        return nullptr;
    auto* group = static_cast<PBYTE>(LockResource(LoadResource(instance, groupInfo)));
    if (!group || SizeofResource(instance, groupInfo) < 6)
        return nullptr;
    int id = LookupIconIdFromDirectoryEx(group, TRUE, cx, cy, 0);
    HRSRC imageInfo = id > 0 ? FindResourceA(instance, MAKEINTRESOURCEA(id), RT_ICON) : nullptr;
    if (!imageInfo)
        return nullptr;
    auto* bits = static_cast<PBYTE>(LockResource(LoadResource(instance, imageInfo)));
    return CreateIconFromResourceEx(bits, SizeofResource(instance, imageInfo), TRUE, 0x00030000, cx, cy, flags);
}

}  // namespace platform::win32

namespace {

// As on Windows, a loaded icon is shared: loading it again gives the same handle.
std::map<std::pair<HINSTANCE, WORD>, HICON>& LoadedIcons()
{
    static std::map<std::pair<HINSTANCE, WORD>, HICON> icons;
    return icons;
}

}  // namespace

HICON WINAPI LoadIconA(HINSTANCE instance, LPCSTR name)
{
    if (!name)
        return nullptr;
    if (!instance) {
        // The standard icons: only the application icon (and the logo, its alias) is drawn.
        if (name == IDI_APPLICATION || name == IDI_WINLOGO)
            return platform::gdi::StandardApplicationIcon();
        return nullptr;
    }
    WORD key = IS_INTRESOURCE(name) ? static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name)) : 0;
    if (key) {
        auto it = LoadedIcons().find({instance, key});
        if (it != LoadedIcons().end())
            return it->second;
    }
    const int size = GetSystemMetrics(SM_CXICON);
    HICON icon = platform::win32::IconFromResources(instance, name, size, size, 0);
    if (icon && key)
        LoadedIcons()[{instance, key}] = icon;
    return icon;
}

HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR name)
{
    // The standard arrow is the only cursor drawn; the program has no cursor resources.
    if (!instance && name == IDC_ARROW)
        return platform::gdi::StandardArrowCursor();
    return nullptr;
}
