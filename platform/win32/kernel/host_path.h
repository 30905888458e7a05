// How Win32 paths and errors meet the host: a path is a POSIX path in which '\' is a
// separator like '/', and errno values map to Win32 error codes. The other platform
// subsystems that open files by a program-given name use the same conversion.
#pragma once

#include <string>
#include <string_view>

#include "windef.h"

namespace platform::kernel {

// The host path of a program's file name: every '\' turned into '/', and, where that
// path does not exist, its components matched without regard to letter case
// (ResolvePathCase). Every subsystem that opens a file by a name the program gave calls
// this; the D3DX loaders too.
std::string ToHostPath(std::string_view path);

// The Win32 error code for an errno value. ENOENT gives ERROR_PATH_NOT_FOUND when the
// folder part of hostPath does not exist, ERROR_FILE_NOT_FOUND otherwise.
DWORD Win32ErrorFromErrno(int error, std::string_view hostPath = {});

}  // namespace platform::kernel
