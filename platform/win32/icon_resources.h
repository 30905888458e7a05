// Icons and cursors from the program's resources, for LoadIcon, LoadCursor and LoadImage.
#pragma once

#include "windows.h"

namespace platform::win32 {

// The image of the RT_GROUP_ICON `name` that best fits cx x cy, as a new icon (shared with
// LR_SHARED in `flags`); null if the program has no such icon.
HICON IconFromResources(HINSTANCE instance, LPCSTR name, int cx, int cy, UINT flags);

// The same for an RT_GROUP_CURSOR, with the hot spot of the image chosen.
HCURSOR CursorFromResources(HINSTANCE instance, LPCSTR name, int cx, int cy, UINT flags);

}  // namespace platform::win32
