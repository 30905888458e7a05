// The W forms of the registry calls. Names are converted to UTF-8; string data is read
// through the A form and handed back as WCHARs.
#include <cstring>
#include <string>
#include <vector>

#include "win32/kernel/unicode.h"
#include "winreg.h"

using platform::kernel::Utf8FromWide;

LSTATUS WINAPI RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult)
{
    // A null subkey is passed on as null, since Utf8FromWide would turn it into an empty string.
    if (!lpSubKey)
        return RegOpenKeyExA(hKey, nullptr, ulOptions, samDesired, phkResult);
    return RegOpenKeyExA(hKey, Utf8FromWide(lpSubKey).c_str(), ulOptions, samDesired, phkResult);
}

// Asks the A form for the size, then for the data, converts text, and only then compares with the
// caller's buffer. Sizes given to and returned from this function are in bytes, not characters.
LSTATUS WINAPI RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                                LPDWORD lpcbData)
{
    if (lpReserved || (lpData && !lpcbData))
        return ERROR_INVALID_PARAMETER;
    // A null name becomes an empty one here.
    const std::string name = Utf8FromWide(lpValueName);
    DWORD type = 0, size = 0;
    LSTATUS status = RegQueryValueExA(hKey, name.c_str(), nullptr, &type, nullptr, &size);
    if (status != ERROR_SUCCESS)
        return status;
    std::vector<BYTE> bytes(size);
    status = RegQueryValueExA(hKey, name.c_str(), nullptr, &type, bytes.data(), &size);
    if (status != ERROR_SUCCESS)
        return status;
    if (lpType)
        *lpType = type;
    const bool text = type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
    std::vector<BYTE> data;
    if (text) {
        // Terminators inside (REG_MULTI_SZ) convert as characters like any other.
        const std::wstring wide = platform::kernel::WideFromUtf8(
            std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        // The size grows with the conversion: "ab" with its terminator is 3 bytes in UTF-8 and 3 *
        // sizeof(wchar_t) bytes here.
        data.resize(wide.size() * sizeof(wchar_t));
        std::memcpy(data.data(), wide.data(), data.size());
    } else {
        data = std::move(bytes);
    }
    const auto needed = static_cast<DWORD>(data.size());
    if (lpData) {
        // A short buffer is left untouched, but the size needed and the type have been stored, so
        // the caller can allocate and call again.
        if (*lpcbData < needed) {
            *lpcbData = needed;
            return ERROR_MORE_DATA;
        }
        std::memcpy(lpData, data.data(), needed);
    }
    // With no data pointer this is a size query: it succeeds and reports the bytes needed.
    if (lpcbData)
        *lpcbData = needed;
    return ERROR_SUCCESS;
}
