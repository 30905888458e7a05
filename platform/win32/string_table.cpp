// LoadStringA and LoadStringW: strings of the program's STRINGTABLE. The RT_STRING
// resource numbered id / 16 + 1 holds sixteen strings, each its length and its UTF-16
// characters.
#include <map>
#include <string>
#include <utility>

#include "win32/kernel/unicode.h"
#include "windows.h"

namespace {

// The string's UTF-16 characters; false when the program has no such string.
bool FindString(HINSTANCE instance, UINT id, std::u16string* out)
{
    HRSRC info = FindResourceA(instance, MAKEINTRESOURCEA(id / 16 + 1), RT_STRING);
    if (!info)
        return false;
    const auto* data = static_cast<const BYTE*>(LockResource(LoadResource(instance, info)));
    const DWORD size = SizeofResource(instance, info);
    std::size_t at = 0;
    for (UINT i = 0; i < 16; ++i) {
        if (at + 2 > size)
            return false;
        const std::size_t length = data[at] | data[at + 1] << 8;
        at += 2;
        if (at + 2 * length > size)
            return false;
        if (i == id % 16) {
            if (length == 0)
                return false;  // an empty slot is no string
            out->clear();
            for (std::size_t k = 0; k < length; ++k)
                out->push_back(static_cast<char16_t>(data[at + 2 * k] | data[at + 2 * k + 1] << 8));
            return true;
        }
        at += 2 * length;
    }
    return false;
}

}  // namespace

int WINAPI LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int capacity)
{
    if (!buffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::u16string utf16;
    if (!FindString(instance, id, &utf16)) {
        if (capacity > 0)
            buffer[0] = L'\0';
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return 0;
    }
    // With no room given the caller gets a read-only pointer to the string itself; the
    // converted strings live as long as the program, as the resource would.
    if (capacity == 0) {
        static std::map<std::pair<HINSTANCE, UINT>, std::wstring> kept;
        std::wstring& text = kept[{instance, id}];
        if (text.empty())
            text = platform::kernel::WideFromUtf16(utf16);
        *reinterpret_cast<LPCWSTR*>(buffer) = text.c_str();
        return static_cast<int>(text.size());
    }
    return platform::kernel::CopyToBuffer(platform::kernel::WideFromUtf16(utf16), buffer, capacity);
}

int WINAPI LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int capacity)
{
    if (!buffer || capacity <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::u16string utf16;
    if (!FindString(instance, id, &utf16)) {
        buffer[0] = '\0';
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return 0;
    }
    return platform::kernel::CopyToBuffer(platform::kernel::Utf8FromUtf16(utf16), buffer, capacity);
}
