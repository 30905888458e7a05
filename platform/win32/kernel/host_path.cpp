/*
 * Turns program-given paths into host paths through ResolvePathCase, and errno values into Win32
 * error codes. The error translation can take the path as well, because ENOENT alone does not tell
 * a missing file from a missing folder. In that case it asks the file system again, so the answer
 * reflects the folder's state at the time of the call.
 */
#include "win32/kernel/host_path.h"

#include "win32/kernel/path_case.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "winbase.h"

namespace platform::kernel {

std::string ToHostPath(std::string_view path) { return ResolvePathCase(path); }

namespace {

bool FolderPartExists(std::string_view hostPath)
{
    std::size_t slash = hostPath.find_last_of('/');
    if (slash == std::string_view::npos)
        return true;  // the current folder
    // For "/a.txt" the slash is at 0 and the text before it is empty, so the root is named
    // explicitly.
    std::string folder(slash == 0 ? std::string_view("/") : hostPath.substr(0, slash));
    struct stat info {};
    // stat follows symbolic links, so a link to a folder counts as a folder.
    return stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

DWORD Win32ErrorFromErrno(int error, std::string_view hostPath)
{
    switch (error) {
    case 0:
        return ERROR_SUCCESS;
    case ENOENT:
        return FolderPartExists(hostPath) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
    case ENOTDIR:
    case ELOOP:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ETXTBSY:
        return ERROR_ACCESS_DENIED;
    case EEXIST:
        return ERROR_FILE_EXISTS;
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    case ENOSPC:
    case EDQUOT:
        return ERROR_DISK_FULL;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case EBADF:
        return ERROR_INVALID_HANDLE;
    case EINVAL:
        return ERROR_INVALID_PARAMETER;
    default:
        return ERROR_GEN_FAILURE;
    }
}

}  // namespace platform::kernel
