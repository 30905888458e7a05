/*
 * Resolves a media file name to a path by trying to open candidates in turn, reusing the caller's
 * buffer for each full path it builds. LocateMediaFile falls back on SdkMediaFolder, which reads
 * the folder from the registry, once the places near the current folder have failed.
 */
#include "util/media_search.h"

#include <cstring>

namespace {

constexpr char kMediaSuffix[] = "\\Media\\";
constexpr int kBareNameCapacity = MAX_PATH;

// A candidate exists when it opens for reading; the handle is closed at once.
bool Opens(const char* path)
{
    // Without the backup-semantics flag a directory does not open, so only files count as found.
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(file);
    return true;
}

// Copies at most capacity - 1 characters and terminates.
void CopyBounded(char* dest, const char* source, int capacity)
{
    std::size_t length = strnlen(source, static_cast<std::size_t>(capacity - 1));
    std::memcpy(dest, source, length);
    dest[length] = '\0';
}

}  // namespace

HRESULT CopyToAnsi(char* dest, const char* source, int capacity)
{
    if (!dest || !source || capacity < 1)
        return E_INVALIDARG;
    // strncpy adds no NUL when the source fills the capacity, hence the store below: "abcdef" with
    // capacity 4 becomes "abc".
    std::strncpy(dest, source, static_cast<std::size_t>(capacity));
    dest[capacity - 1] = '\0';
    return S_OK;
}

HRESULT SdkMediaFolder(char* buffer, int capacity)
{
    if (!buffer || capacity < 1)
        return E_INVALIDARG;
    buffer[0] = '\0';
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\DirectX SDK", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return E_FAIL;
    DWORD type = REG_NONE;
    DWORD size = static_cast<DWORD>(capacity);
    LSTATUS status =
        RegQueryValueExA(key, "DX9SDK Samples Path", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    // Keeps the strlen below inside the buffer when the value fills it without a NUL.
    buffer[capacity - 1] = '\0';
    RegCloseKey(key);
    if (status != ERROR_SUCCESS)
        return E_FAIL;
    // A folder is text: a value of another type names none.
    if (type != REG_SZ && type != REG_EXPAND_SZ) {
        buffer[0] = '\0';
        return E_FAIL;
    }
    std::size_t length = std::strlen(buffer);
    // The suffix has 7 characters, so a 10-character folder needs a capacity of at least 18.
    if (length + std::strlen(kMediaSuffix) < static_cast<std::size_t>(capacity)) {
        std::strcat(buffer, kMediaSuffix);
        return S_OK;
    }
    return E_INVALIDARG;
}

HRESULT LocateMediaFile(char* buffer, int capacity, const char* fileName)
{
    if (!fileName || !buffer || capacity < 1)
        return E_INVALIDARG;
    // fileName must not point into buffer, as this would erase it before it is read.
    buffer[0] = '\0';
    char bareName[kBareNameCapacity] = "";

    LPSTR filePart = nullptr;
    DWORD length = GetFullPathNameA(fileName, static_cast<DWORD>(capacity), buffer, &filePart);
    // When the buffer is too small the call returns the size it needs, which is not below
    // capacity.
    if (length == 0 || length >= static_cast<DWORD>(capacity))
        return E_FAIL;
    // filePart points into buffer, which is overwritten later, so the name is copied out now. It
    // is null for a path ending in a backslash, leaving bareName empty.
    if (filePart)
        CopyBounded(bareName, filePart, kBareNameCapacity);

    if (Opens(buffer))
        return S_OK;
    if (Opens(bareName)) {
        CopyBounded(buffer, bareName, capacity);
        return S_OK;
    }

    HRESULT hr = SdkMediaFolder(buffer, capacity);
    if (FAILED(hr))
        return hr;
    if (std::strlen(buffer) + std::strlen(bareName) >= static_cast<std::size_t>(capacity))
        return E_INVALIDARG;
    std::strcat(buffer, bareName);
    if (Opens(buffer))
        return S_OK;

    // The buffer holds the failed media path by now, so the caller's name is put back, cut to fit.
    CopyBounded(buffer, fileName, capacity);
    return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
}
