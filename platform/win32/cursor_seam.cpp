/*
 * Turns cursor and icon objects into ARGB pixels and passes them to the host, which is not called
 * when the object or its pixels cannot be had.
 */
#include "win32/cursor_seam.h"

#include <vector>

#include "gdi/icons.h"
#include "win32/window_manager.h"

namespace platform::win32 {

void ShowCursorImage(HCURSOR cursor)
{
    int width = 0, height = 0;
    std::vector<std::uint32_t> argb;
    const gdi::Icon* icon = gdi::FindIcon(cursor);
    if (!icon || !gdi::IconArgb(cursor, &width, &height, &argb))
        return;
    Host().SetCursorImage(width, height, icon->hotSpot.x, icon->hotSpot.y, argb.data());
}

void ShowWindowIcon(HWND handle, HICON iconHandle)
{
    Window* w = LookupWindow(handle);
    int width = 0, height = 0;
    std::vector<std::uint32_t> argb;
    // A hostId of 0 leaves nothing to address the host call to, so such windows are skipped.
    if (!w || !w->hostId || !gdi::IconArgb(iconHandle, &width, &height, &argb))
        return;
    Host().SetIcon(w->hostId, width, height, argb.data());
}

}  // namespace platform::win32
