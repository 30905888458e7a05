// Where the window system meets the cursor and icon objects of platform/gdi: the pixels
// of a cursor for the host's cursor, and of an icon for the host's window icon.
#pragma once

#include "windef.h"

namespace platform::win32 {

// Gives the host the image of a cursor (its ARGB pixels and hot spot).
void ShowCursorImage(HCURSOR cursor);

// Gives the host the class icon of a top-level window.
void ShowWindowIcon(HWND window, HICON icon);

}  // namespace platform::win32
