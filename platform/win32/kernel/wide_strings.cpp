// The wide string helpers: the lstr*W family, by code point, null-tolerant as the 8-bit ones.
#include <cwchar>

#include "winbase.h"

namespace {

// Measures, copies, joins and compares wide strings. The two comparisons share one loop and differ
// only in the folding function they pass to it.
int Sign(long long value) { return (value > 0) - (value < 0); }

// Only A to Z are folded ('A', 65, becomes 'a', 97); accented letters compare by their exact
// value.
wchar_t FoldCase(wchar_t c) { return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c + 32) : c; }

template <typename Fold>
int Compare(LPCWSTR a, LPCWSTR b, Fold fold)
{
    // Null sorts before any string, even an empty one, and two nulls are equal.
    if (!a || !b)
        return a == b ? 0 : (a ? 1 : -1);
    for (;; ++a, ++b) {
        long long difference = static_cast<long long>(fold(*a)) - static_cast<long long>(fold(*b));
        // The terminator takes part as 0, so a prefix sorts first: "ab" against "abc" ends with 0
        // - 99 and gives -1.
        if (difference != 0 || *a == 0)
            return Sign(difference);
    }
}

}  // namespace

int WINAPI lstrlenW(LPCWSTR lpString) { return lpString ? static_cast<int>(std::wcslen(lpString)) : 0; }

LPWSTR WINAPI lstrcpyW(LPWSTR lpString1, LPCWSTR lpString2)
{
    if (!lpString1 || !lpString2)
        return nullptr;
    return std::wcscpy(lpString1, lpString2);
}

LPWSTR WINAPI lstrcpynW(LPWSTR lpString1, LPCWSTR lpString2, int iMaxLength)
{
    if (!lpString1 || !lpString2)
        return nullptr;
    if (iMaxLength <= 0)
        return lpString1;
    int i = 0;
    // Stopping at iMaxLength - 1 keeps room for the terminator: a length of 4 copies at most three
    // characters.
    for (; i < iMaxLength - 1 && lpString2[i]; ++i)
        lpString1[i] = lpString2[i];
    lpString1[i] = L'\0';
    return lpString1;
}

LPWSTR WINAPI lstrcatW(LPWSTR lpString1, LPCWSTR lpString2)
{
    if (!lpString1 || !lpString2)
        return nullptr;
    return std::wcscat(lpString1, lpString2);
}

int WINAPI lstrcmpW(LPCWSTR lpString1, LPCWSTR lpString2)
{
    return Compare(lpString1, lpString2, [](wchar_t c) { return c; });
}

int WINAPI lstrcmpiW(LPCWSTR lpString1, LPCWSTR lpString2) { return Compare(lpString1, lpString2, FoldCase); }
