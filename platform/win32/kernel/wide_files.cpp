// The W forms of the file, folder, module and debugger calls: names are converted to
// UTF-8 and the A forms do the work.
#include <cstdio>
#include <string>
#include <vector>

#include "win32/kernel/unicode.h"
#include "winbase.h"

using platform::kernel::Utf8FromWide;
using platform::kernel::WideFromUtf8;

namespace {

// Runs an A getter of the "length when it fits, size needed when it does not" kind into
// a string, growing the buffer until the text fits.
template <typename Getter>
bool GetNarrow(Getter get, std::string* out)
{
    std::vector<char> buffer(MAX_PATH);
    for (;;) {
        DWORD n = get(static_cast<DWORD>(buffer.size()), buffer.data());
        if (n == 0)
            return false;
        if (n < buffer.size()) {
            out->assign(buffer.data(), n);
            return true;
        }
        buffer.resize(n + 1);
    }
}

// The same convention on the W side, in characters.
DWORD CopyOutWide(const std::wstring& text, DWORD bufferLength, LPWSTR buffer)
{
    if (bufferLength < text.size() + 1)
        return static_cast<DWORD>(text.size() + 1);
    text.copy(buffer, text.size());
    buffer[text.size()] = L'\0';
    return static_cast<DWORD>(text.size());
}

}  // namespace

HANDLE WINAPI CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                          LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                          DWORD dwFlagsAndAttributes, HANDLE hTemplateFile)
{
    if (!lpFileName)
        return CreateFileA(nullptr, dwDesiredAccess, dwShareMode, lpSecurityAttributes, dwCreationDisposition,
                           dwFlagsAndAttributes, hTemplateFile);
    return CreateFileA(Utf8FromWide(lpFileName).c_str(), dwDesiredAccess, dwShareMode, lpSecurityAttributes,
                       dwCreationDisposition, dwFlagsAndAttributes, hTemplateFile);
}

DWORD WINAPI GetFileAttributesW(LPCWSTR lpFileName)
{
    return lpFileName ? GetFileAttributesA(Utf8FromWide(lpFileName).c_str()) : GetFileAttributesA(nullptr);
}

DWORD WINAPI GetFullPathNameW(LPCWSTR lpFileName, DWORD nBufferLength, LPWSTR lpBuffer, LPWSTR* lpFilePart)
{
    if (!lpFileName || (!lpBuffer && nBufferLength > 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::string name = Utf8FromWide(lpFileName);
    std::string full;
    if (!GetNarrow([&](DWORD size, LPSTR buffer) { return GetFullPathNameA(name.c_str(), size, buffer, nullptr); },
                   &full))
        return 0;
    const std::wstring wide = WideFromUtf8(full);
    DWORD n = CopyOutWide(wide, nBufferLength, lpBuffer);
    if (lpFilePart && n < nBufferLength) {
        // The file part follows the last separator; a path ending in one has none.
        std::size_t slash = wide.find_last_of(L'/');
        *lpFilePart = slash == std::wstring::npos ? lpBuffer : (slash + 1 == wide.size() ? nullptr : lpBuffer + slash + 1);
    }
    return n;
}

DWORD WINAPI GetCurrentDirectoryW(DWORD nBufferLength, LPWSTR lpBuffer)
{
    if (!lpBuffer && nBufferLength > 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string folder;
    if (!GetNarrow([](DWORD size, LPSTR buffer) { return GetCurrentDirectoryA(size, buffer); }, &folder))
        return 0;
    return CopyOutWide(WideFromUtf8(folder), nBufferLength, lpBuffer);
}

BOOL WINAPI SetCurrentDirectoryW(LPCWSTR lpPathName)
{
    return lpPathName ? SetCurrentDirectoryA(Utf8FromWide(lpPathName).c_str()) : SetCurrentDirectoryA(nullptr);
}

DWORD WINAPI GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize)
{
    if (!lpFilename && nSize > 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::vector<char> narrow(4096);
    DWORD n = GetModuleFileNameA(hModule, narrow.data(), static_cast<DWORD>(narrow.size()));
    if (n == 0)
        return 0;
    const std::wstring wide = WideFromUtf8(std::string_view(narrow.data(), n));
    if (nSize == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // As the A form: a short buffer gets the name cut to nSize - 1 characters.
    if (wide.size() >= nSize) {
        wide.copy(lpFilename, nSize - 1);
        lpFilename[nSize - 1] = L'\0';
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return nSize;
    }
    wide.copy(lpFilename, wide.size());
    lpFilename[wide.size()] = L'\0';
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(wide.size());
}

VOID WINAPI OutputDebugStringW(LPCWSTR lpOutputString)
{
    if (lpOutputString)
        OutputDebugStringA(Utf8FromWide(lpOutputString).c_str());
}
