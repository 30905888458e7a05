// Full paths, the current folder and the module's own name.
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "win32/kernel/host_path.h"
#include "winbase.h"

namespace {

bool CurrentFolder(std::string& folder)
{
    char* cwd = getcwd(nullptr, 0);
    if (!cwd) {
        SetLastError(platform::kernel::Win32ErrorFromErrno(errno));
        return false;
    }
    folder = cwd;
    std::free(cwd);
    return true;
}

// The Win32 convention of the calls that fill a caller's buffer: the length without the
// terminator when it fits, the size needed with the terminator when it does not.
DWORD CopyOut(const std::string& text, DWORD bufferLength, LPSTR buffer)
{
    if (bufferLength < text.size() + 1)
        return static_cast<DWORD>(text.size() + 1);
    text.copy(buffer, text.size());
    buffer[text.size()] = '\0';
    return static_cast<DWORD>(text.size());
}

}  // namespace

// Lexical, as on Windows: "." and ".." are folded without looking at the file system, and a
// trailing separator is kept.
DWORD WINAPI GetFullPathNameA(LPCSTR lpFileName, DWORD nBufferLength, LPSTR lpBuffer, LPSTR* lpFilePart)
{
    if (!lpFileName || (!lpBuffer && nBufferLength > 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (!*lpFileName) {
        SetLastError(ERROR_INVALID_NAME);
        return 0;
    }
    std::string path = platform::kernel::ToHostPath(lpFileName);
    if (path[0] != '/') {
        std::string folder;
        if (!CurrentFolder(folder))
            return 0;
        path = folder + "/" + path;
    }
    bool trailingSeparator = path.back() == '/';

    std::vector<std::string_view> components;
    std::string_view rest(path);
    while (!rest.empty()) {
        std::size_t slash = rest.find('/');
        std::string_view component = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (component.empty() || component == ".")
            continue;
        if (component == "..") {
            if (!components.empty())
                components.pop_back();
            continue;
        }
        components.push_back(component);
    }
    std::string full;
    for (std::string_view component : components) {
        full += '/';
        full += component;
    }
    if (full.empty() || trailingSeparator)
        full += '/';

    DWORD result = CopyOut(full, nBufferLength, lpBuffer);
    if (result < nBufferLength && lpFilePart)
        *lpFilePart = full.back() == '/' ? nullptr : lpBuffer + full.find_last_of('/') + 1;
    return result;
}

DWORD WINAPI GetCurrentDirectoryA(DWORD nBufferLength, LPSTR lpBuffer)
{
    if (!lpBuffer && nBufferLength > 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string folder;
    if (!CurrentFolder(folder))
        return 0;
    return CopyOut(folder, nBufferLength, lpBuffer);
}

BOOL WINAPI SetCurrentDirectoryA(LPCSTR lpPathName)
{
    if (!lpPathName || !*lpPathName) {
        SetLastError(lpPathName ? ERROR_PATH_NOT_FOUND : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string path = platform::kernel::ToHostPath(lpPathName);
    if (chdir(path.c_str()) != 0) {
        SetLastError(errno == ENOTDIR ? ERROR_DIRECTORY : platform::kernel::Win32ErrorFromErrno(errno, path));
        return FALSE;
    }
    return TRUE;
}

// A buffer too short receives the name cut to nSize - 1 characters with a terminator; the
// result is then nSize and the last error ERROR_INSUFFICIENT_BUFFER.
DWORD WINAPI GetModuleFileNameA(HMODULE /*hModule*/, LPSTR lpFilename, DWORD nSize)
{
    if (!lpFilename && nSize > 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string name(PATH_MAX, '\0');
    ssize_t length = readlink("/proc/self/exe", name.data(), name.size());
    if (length < 0) {
        SetLastError(platform::kernel::Win32ErrorFromErrno(errno));
        return 0;
    }
    name.resize(static_cast<std::size_t>(length));
    if (nSize == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (name.size() >= nSize) {
        name.copy(lpFilename, nSize - 1);
        lpFilename[nSize - 1] = '\0';
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return nSize;
    }
    name.copy(lpFilename, name.size());
    lpFilename[name.size()] = '\0';
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(name.size());
}
