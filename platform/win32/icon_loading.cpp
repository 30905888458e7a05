// LoadIconA and LoadCursorA: icons from the program's RT_GROUP_ICON / RT_ICON resources,
// and the standard icon and cursor of the GDI's own drawing.
#include <cstdlib>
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

HCURSOR CursorFromResources(HINSTANCE instance, LPCSTR name, int cx, int cy, UINT flags)
{
    HRSRC groupInfo = FindResourceA(instance, name, RT_GROUP_CURSOR);
    if (!groupInfo)
        return nullptr;
    const auto* group = static_cast<const BYTE*>(LockResource(LoadResource(instance, groupInfo)));
    const DWORD size = SizeofResource(instance, groupInfo);
    if (!group || size < 6)
        return nullptr;
    // The entry nearest the size asked for: width, doubled height, planes, depth, bytes, id.
    const unsigned count = group[4] | group[5] << 8;
    int best = -1, bestDistance = 0;
    for (unsigned i = 0; i < count && 6 + 14 * (i + 1) <= size; ++i) {
        const BYTE* e = group + 6 + 14 * i;
        const int w = e[0] | e[1] << 8, h = (e[2] | e[3] << 8) / 2;
        const int distance = std::abs(w - cx) + std::abs(h - cy);
        if (best < 0 || distance < bestDistance) {
            best = static_cast<int>(i);
            bestDistance = distance;
        }
    }
    if (best < 0)
        return nullptr;
    const BYTE* e = group + 6 + 14 * best;
    HRSRC imageInfo = FindResourceA(instance, MAKEINTRESOURCEA(e[12] | e[13] << 8), RT_CURSOR);
    if (!imageInfo)
        return nullptr;
    auto* bits = static_cast<PBYTE>(LockResource(LoadResource(instance, imageInfo)));
    return CreateIconFromResourceEx(bits, SizeofResource(instance, imageInfo), FALSE, 0x00030000, cx, cy, flags);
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
    // Of the system's cursors the standard arrow is the one drawn.
    if (!instance)
        return name == IDC_ARROW ? platform::gdi::StandardArrowCursor() : nullptr;
    if (!name)
        return nullptr;
    // Shared, as icons are.
    WORD key = IS_INTRESOURCE(name) ? static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name)) : 0;
    static std::map<std::pair<HINSTANCE, WORD>, HCURSOR> loaded;
    if (key) {
        auto it = loaded.find({instance, key});
        if (it != loaded.end())
            return it->second;
    }
    HCURSOR cursor = platform::win32::CursorFromResources(instance, name, GetSystemMetrics(SM_CXCURSOR),
                                                          GetSystemMetrics(SM_CYCURSOR), LR_SHARED);
    if (cursor && key)
        loaded[{instance, key}] = cursor;
    return cursor;
}
