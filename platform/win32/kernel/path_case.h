// File names as Windows programs write them: '\' separates like '/', and letter case does
// not matter. Used by the platform's file layer and by the build tools.
#pragma once

#include <string>
#include <string_view>

namespace platform::kernel {

// The POSIX form of a Windows-style path: every '\' becomes '/'; then, when that path does
// not exist, each component is looked up without regard to ASCII letter case, as Windows
// file systems match names. A component that matches nothing is kept as written, so a
// file about to be created keeps the name the program gave it (in the folder found).
std::string ResolvePathCase(std::string_view path);

}  // namespace platform::kernel
