// MultiByteToWideChar and WideCharToMultiByte. Every ANSI code page is UTF-8 here.
#include <algorithm>
#include <cstring>
#include <cwchar>

#include "win32/kernel/unicode.h"
#include "winbase.h"

namespace {

// Converts text between UTF-8 and wide strings for the two Windows conversion calls. Both check
// their arguments, build the whole converted string, and only then return its length, refuse a
// short buffer or copy. Lengths count units of the output, and failure is 0 with the reason in
// SetLastError. The code page only decides whether a call is accepted.
bool KnownCodePage(UINT codePage)
{
    return codePage == CP_ACP || codePage == CP_OEMCP || codePage == CP_THREAD_ACP || codePage == CP_UTF8 ||
           codePage == 1252 || codePage == 20127;
}

}  // namespace

// Every 8-bit code page reads as UTF-8: the ANSI code page of this system is UTF-8, and
// ASCII is its subset.
int WINAPI MultiByteToWideChar(UINT CodePage, DWORD /*dwFlags*/, LPCCH lpMultiByteStr, int cbMultiByte,
                               LPWSTR lpWideCharStr, int cchWideChar)
{
    // A null output buffer is accepted only together with size 0, which is the size query.
    if (!lpMultiByteStr || cbMultiByte == 0 || cchWideChar < 0 || (!lpWideCharStr && cchWideChar > 0) ||
        !KnownCodePage(CodePage)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // A length of -1 converts the terminator too.
    std::string_view source = cbMultiByte < 0 ? std::string_view(lpMultiByteStr, std::strlen(lpMultiByteStr) + 1)
                                              : std::string_view(lpMultiByteStr, static_cast<std::size_t>(cbMultiByte));
    const std::wstring wide = platform::kernel::WideFromUtf8(source);
    // For "hi" the answer is 3 with a length of -1 and 2 with a length of 2; in the second case no
    // terminator is written either.
    if (cchWideChar == 0)
        return static_cast<int>(wide.size());
    // Tested before the copy, so a short buffer is left untouched.
    if (wide.size() > static_cast<std::size_t>(cchWideChar)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::copy(wide.begin(), wide.end(), lpWideCharStr);
    return static_cast<int>(wide.size());
}

int WINAPI WideCharToMultiByte(UINT CodePage, DWORD /*dwFlags*/, LPCWCH lpWideCharStr, int cchWideChar,
                               LPSTR lpMultiByteStr, int cbMultiByte, LPCCH /*lpDefaultChar*/, LPBOOL lpUsedDefaultChar)
{
    if (!lpWideCharStr || cchWideChar == 0 || cbMultiByte < 0 || (!lpMultiByteStr && cbMultiByte > 0) ||
        !KnownCodePage(CodePage)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Set ahead of the size query, so that call fills it in too.
    if (lpUsedDefaultChar)
        *lpUsedDefaultChar = FALSE;  // UTF-8 represents every character
    std::wstring_view source = cchWideChar < 0 ? std::wstring_view(lpWideCharStr, std::wcslen(lpWideCharStr) + 1)
                                               : std::wstring_view(lpWideCharStr, static_cast<std::size_t>(cchWideChar));
    const std::string narrow = platform::kernel::Utf8FromWide(source);
    if (cbMultiByte == 0)
        return static_cast<int>(narrow.size());
    if (narrow.size() > static_cast<std::size_t>(cbMultiByte)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::copy(narrow.begin(), narrow.end(), lpMultiByteStr);
    return static_cast<int>(narrow.size());
}

// Agrees with CP_ACP, which the conversions above treat as UTF-8.
UINT WINAPI GetACP() { return CP_UTF8; }
UINT WINAPI GetOEMCP() { return CP_UTF8; }
