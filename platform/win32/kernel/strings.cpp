// The string helpers of both widths and MulDiv. Null pointers are tolerated the way
// Windows tolerates them: a length of 0, a null result from the copies, null ordered first.
// Comparisons are by byte value or code point; the i forms fold ASCII letters only.
#include <cstdlib>
#include <cwchar>
#include <type_traits>

#include "winbase.h"

namespace {

template <typename Char>
int Compare(const Char* a, const Char* b, bool foldCase)
{
    // Two nulls are equal, and null sorts before even an empty string.
    if (!a || !b)
        return a == b ? 0 : (a ? 1 : -1);
    using Unit = std::make_unsigned_t<Char>;
    // Going through the unsigned type makes byte 0xE9 sort after 'z' even where char is signed.
    // Folding is to lower case, which affects order too: '_' (95) comes after 'Z' (90) in a plain
    // comparison but before the folded 'z' (122).
    auto fold = [&](Char c) {
        const auto u = static_cast<Unit>(c);
        return foldCase && u >= 'A' && u <= 'Z' ? static_cast<Unit>(u + 32) : u;
    };
    for (;; ++a, ++b) {
        const Unit x = fold(*a), y = fold(*b);
        // A string that ends first has 0 here against a nonzero unit, so "ab" sorts before "abc".
        if (x != y)
            return x < y ? -1 : 1;
        if (x == 0)
            return 0;
    }
}

// maxLength counts the terminator: copying "hello" with 4 stores "hel" and a 0.
template <typename Char>
Char* CopyAtMost(Char* dest, const Char* src, int maxLength)
{
    if (!dest || !src)
        return nullptr;
    // There is no room even for a terminator, so dest is returned unchanged.
    if (maxLength <= 0)
        return dest;
    int i = 0;
    for (; i < maxLength - 1 && src[i]; ++i)
        dest[i] = src[i];
    dest[i] = 0;
    return dest;
}

}  // namespace

int WINAPI lstrlenA(LPCSTR lpString) { return lpString ? static_cast<int>(std::strlen(lpString)) : 0; }

// No length is checked: the destination must hold the source and its terminator, and the two must
// not overlap.
LPSTR WINAPI lstrcpyA(LPSTR lpString1, LPCSTR lpString2)
{
    if (!lpString1 || !lpString2)
        return nullptr;
    return std::strcpy(lpString1, lpString2);
}

LPSTR WINAPI lstrcpynA(LPSTR lpString1, LPCSTR lpString2, int iMaxLength)
{
    return CopyAtMost(lpString1, lpString2, iMaxLength);
}

LPSTR WINAPI lstrcatA(LPSTR lpString1, LPCSTR lpString2)
{
    if (!lpString1 || !lpString2)
        return nullptr;
    return std::strcat(lpString1, lpString2);
}

int WINAPI lstrcmpA(LPCSTR lpString1, LPCSTR lpString2) { return Compare(lpString1, lpString2, false); }
int WINAPI lstrcmpiA(LPCSTR lpString1, LPCSTR lpString2) { return Compare(lpString1, lpString2, true); }

int WINAPI lstrlenW(LPCWSTR lpString) { return lpString ? static_cast<int>(std::wcslen(lpString)) : 0; }

LPWSTR WINAPI lstrcpyW(LPWSTR lpString1, LPCWSTR lpString2)
{
    if (!lpString1 || !lpString2)
        return nullptr;
    return std::wcscpy(lpString1, lpString2);
}

// The limit is in wide characters, not bytes.
LPWSTR WINAPI lstrcpynW(LPWSTR lpString1, LPCWSTR lpString2, int iMaxLength)
{
    return CopyAtMost(lpString1, lpString2, iMaxLength);
}

LPWSTR WINAPI lstrcatW(LPWSTR lpString1, LPCWSTR lpString2)
{
    if (!lpString1 || !lpString2)
        return nullptr;
    return std::wcscat(lpString1, lpString2);
}

int WINAPI lstrcmpW(LPCWSTR lpString1, LPCWSTR lpString2) { return Compare(lpString1, lpString2, false); }
int WINAPI lstrcmpiW(LPCWSTR lpString1, LPCWSTR lpString2) { return Compare(lpString1, lpString2, true); }

// Computes nNumber * nNumerator / nDenominator, rounded to nearest with halves away from zero. The
// result -1 also stands for failure, so a caller cannot tell it from a true quotient of -1.
int WINAPI MulDiv(int nNumber, int nNumerator, int nDenominator)
{
    if (nDenominator == 0)
        return -1;
    // The product of two 32-bit values always fits in 64 bits.
    std::int64_t product = static_cast<std::int64_t>(nNumber) * nNumerator;
    std::int64_t magnitude = product < 0 ? -product : product;
    // Widened before negation, because the lowest int has no positive counterpart in 32 bits.
    std::int64_t divisor = nDenominator < 0 ? -static_cast<std::int64_t>(nDenominator) : nDenominator;
    // Adding half the divisor rounds the magnitude: 7 / 2 becomes (7 + 1) / 2 = 4. The sign is put
    // back afterwards, so -7 / 2 gives -4.
    std::int64_t quotient = (magnitude + divisor / 2) / divisor;
    if ((product < 0) != (nDenominator < 0))
        quotient = -quotient;
    if (quotient > INT32_MAX || quotient < INT32_MIN)
        return -1;
    return static_cast<int>(quotient);
}
