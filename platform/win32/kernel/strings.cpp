// The 8-bit string helpers and MulDiv. Null pointers are tolerated the way Windows
// tolerates them: a length of 0, a null result from the copies, null ordered first.
#include <cstdlib>

#include "winbase.h"

namespace {

int Sign(int value) { return (value > 0) - (value < 0); }

// ASCII only, so case-insensitive comparison does not depend on the locale.
unsigned char FoldCase(unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c; }

template <typename Fold>
int Compare(LPCSTR a, LPCSTR b, Fold fold)
{
    if (!a || !b)
        return a == b ? 0 : (a ? 1 : -1);
    // Compared as unsigned bytes, so 0x80 and above sort after ASCII even where char is signed.
    const auto* x = reinterpret_cast<const unsigned char*>(a);
    const auto* y = reinterpret_cast<const unsigned char*>(b);
    for (;; ++x, ++y) {
        int difference = static_cast<int>(fold(*x)) - static_cast<int>(fold(*y));
        // One end test is enough: with no difference, both strings end together. "ab" against
        // "abc" compares 0 with 'c' and gives -1.
        if (difference != 0 || *x == 0)
            return Sign(difference);
    }
}

}  // namespace

int WINAPI lstrlenA(LPCSTR lpString) { return lpString ? static_cast<int>(std::strlen(lpString)) : 0; }

LPSTR WINAPI lstrcpyA(LPSTR lpString1, LPCSTR lpString2)
{
    if (!lpString1 || !lpString2)
        return nullptr;
    return std::strcpy(lpString1, lpString2);
}

LPSTR WINAPI lstrcpynA(LPSTR lpString1, LPCSTR lpString2, int iMaxLength)
{
    if (!lpString1 || !lpString2)
        return nullptr;
    // With no room even for the terminator, the buffer is left untouched.
    if (iMaxLength <= 0)
        return lpString1;
    int i = 0;
    // Keeps one place for the terminator: a maximum of 4 copies "hel" from "hello".
    for (; i < iMaxLength - 1 && lpString2[i]; ++i)
        lpString1[i] = lpString2[i];
    lpString1[i] = '\0';
    return lpString1;
}

LPSTR WINAPI lstrcatA(LPSTR lpString1, LPCSTR lpString2)
{
    if (!lpString1 || !lpString2)
        return nullptr;
    return std::strcat(lpString1, lpString2);
}

int WINAPI lstrcmpA(LPCSTR lpString1, LPCSTR lpString2)
{
    return Compare(lpString1, lpString2, [](unsigned char c) { return c; });
}

int WINAPI lstrcmpiA(LPCSTR lpString1, LPCSTR lpString2) { return Compare(lpString1, lpString2, FoldCase); }

int WINAPI MulDiv(int nNumber, int nNumerator, int nDenominator)
{
    if (nDenominator == 0)
        return -1;
    // Two 32-bit factors give at most 2^62, so neither the product nor its negation overflows.
    std::int64_t product = static_cast<std::int64_t>(nNumber) * nNumerator;
    std::int64_t magnitude = product < 0 ? -product : product;
    std::int64_t divisor = nDenominator < 0 ? -static_cast<std::int64_t>(nDenominator) : nDenominator;
    // Adding half the divisor rounds to nearest, with halves away from zero because the sign comes
    // later: 7 * 1 / 2 gives (7 + 1) / 2 = 4, and -7 gives -4.
    std::int64_t quotient = (magnitude + divisor / 2) / divisor;
    if ((product < 0) != (nDenominator < 0))
        quotient = -quotient;
    // A result outside int also returns -1, which a caller cannot tell from a true quotient of -1.
    if (quotient > INT32_MAX || quotient < INT32_MIN)
        return -1;
    return static_cast<int>(quotient);
}
