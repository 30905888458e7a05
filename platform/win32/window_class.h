// Window-class lookup for the window system.
#pragma once

#include <memory>

#include "win32/window_manager.h"

namespace platform::win32 {

// The class of a name or atom (MAKEINTATOM), compared case-insensitively; null if none.
std::shared_ptr<WindowClass> FindClass(LPCSTR name);

}  // namespace platform::win32
