// The W forms of the GDI font and text calls: each converts its strings (and the font
// description) and calls the A form.
#include <cstring>
#include <string>

#include "win32/kernel/unicode.h"
#include "windows.h"

using platform::kernel::CopyToBuffer;
using platform::kernel::Utf8FromWide;
using platform::kernel::WideFromUtf8;

namespace {

// A negative count reads up to the terminator; a positive one takes exactly that many characters
// and needs no terminator. The result can be longer than the count, as one L"é" becomes two bytes,
// so callers pass on its own size.
std::string Text(LPCWSTR text, int count)
{
    if (!text || count == 0)
        return {};
    return count < 0 ? Utf8FromWide(text) : Utf8FromWide(std::wstring_view(text, static_cast<std::size_t>(count)));
}

// The two structures agree up to the face name, so that part is copied as raw bytes and only the
// name is converted. The bounded length matters because a name may fill its array with no
// terminator.
LOGFONTA ToAnsi(const LOGFONTW& w)
{
    LOGFONTA a;
    std::memcpy(&a, &w, offsetof(LOGFONTA, lfFaceName));
    CopyToBuffer(Utf8FromWide(std::wstring_view(w.lfFaceName, wcsnlen(w.lfFaceName, LF_FACESIZE))), a.lfFaceName,
                 LF_FACESIZE);
    return a;
}

LOGFONTW ToWide(const LOGFONTA& a)
{
    LOGFONTW w;
    std::memcpy(&w, &a, offsetof(LOGFONTW, lfFaceName));
    CopyToBuffer(WideFromUtf8(std::string_view(a.lfFaceName, strnlen(a.lfFaceName, LF_FACESIZE))), w.lfFaceName,
                 LF_FACESIZE);
    return w;
}

}  // namespace

// Only a font's description contains text, so other objects go straight to the A form.
int WINAPI GetObjectW(HANDLE h, int c, LPVOID pv)
{
    if (GetObjectType(h) != OBJ_FONT)
        return GetObjectA(h, c, pv);
    // The A form would answer with the size of the smaller LOGFONTA, too little for the caller's
    // buffer.
    if (!pv)
        return sizeof(LOGFONTW);
    LOGFONTA a{};
    if (!GetObjectA(h, sizeof a, &a))
        return 0;
    const LOGFONTW w = ToWide(a);
    // A short buffer gets the leading bytes only: c = 10 copies ten. A negative c must become 0
    // before the cast, which would otherwise turn it into a huge size.
    const int n = std::min<int>(c, sizeof w);
    std::memcpy(pv, &w, static_cast<std::size_t>(std::max(n, 0)));
    return std::max(n, 0);
}

HFONT WINAPI CreateFontW(int cHeight, int cWidth, int cEscapement, int cOrientation, int cWeight, DWORD bItalic,
                         DWORD bUnderline, DWORD bStrikeOut, DWORD iCharSet, DWORD iOutPrecision, DWORD iClipPrecision,
                         DWORD iQuality, DWORD iPitchAndFamily, LPCWSTR pszFaceName)
{
    // Kept in a local so the pointer stays valid through the call; a null name is passed on as
    // null, not as an empty string.
    const std::string face = Text(pszFaceName, -1);
    return CreateFontA(cHeight, cWidth, cEscapement, cOrientation, cWeight, bItalic, bUnderline, bStrikeOut, iCharSet,
                       iOutPrecision, iClipPrecision, iQuality, iPitchAndFamily, pszFaceName ? face.c_str() : nullptr);
}

HFONT WINAPI CreateFontIndirectW(const LOGFONTW* lplf)
{
    if (!lplf)
        return nullptr;
    const LOGFONTA a = ToAnsi(*lplf);
    return CreateFontIndirectA(&a);
}

// Copied field by field because the four character fields are wider here, which shifts the fields
// after them. On failure the caller's structure is left untouched.
BOOL WINAPI GetTextMetricsW(HDC hdc, LPTEXTMETRICW lptm)
{
    TEXTMETRICA a{};
    if (!lptm || !GetTextMetricsA(hdc, &a))
        return FALSE;
    lptm->tmHeight = a.tmHeight;
    lptm->tmAscent = a.tmAscent;
    lptm->tmDescent = a.tmDescent;
    lptm->tmInternalLeading = a.tmInternalLeading;
    lptm->tmExternalLeading = a.tmExternalLeading;
    lptm->tmAveCharWidth = a.tmAveCharWidth;
    lptm->tmMaxCharWidth = a.tmMaxCharWidth;
    lptm->tmWeight = a.tmWeight;
    lptm->tmOverhang = a.tmOverhang;
    lptm->tmDigitizedAspectX = a.tmDigitizedAspectX;
    lptm->tmDigitizedAspectY = a.tmDigitizedAspectY;
    lptm->tmFirstChar = a.tmFirstChar;
    lptm->tmLastChar = a.tmLastChar;
    lptm->tmDefaultChar = a.tmDefaultChar;
    lptm->tmBreakChar = a.tmBreakChar;
    lptm->tmItalic = a.tmItalic;
    lptm->tmUnderlined = a.tmUnderlined;
    lptm->tmStruckOut = a.tmStruckOut;
    lptm->tmPitchAndFamily = a.tmPitchAndFamily;
    lptm->tmCharSet = a.tmCharSet;
    return TRUE;
}

// Measures the converted bytes, so the length passed on is theirs and not c.
BOOL WINAPI GetTextExtentPoint32W(HDC hdc, LPCWSTR lpString, int c, LPSIZE psizl)
{
    const std::string text = Text(lpString, c);
    return GetTextExtentPoint32A(hdc, text.c_str(), static_cast<int>(text.size()), psizl);
}

int WINAPI GetTextFaceW(HDC hdc, int c, LPWSTR lpName)
{
    // Four bytes per character, the most UTF-8 needs for one.
    char face[LF_FACESIZE * 4] = {};
    int n = GetTextFaceA(hdc, sizeof face, face);
    if (n <= 0)
        return n;
    // Converted even when only the size is asked for, because the byte count n can exceed the
    // number of wide characters.
    const std::wstring wide = WideFromUtf8(face);
    if (!lpName)
        return static_cast<int>(wide.size()) + 1;  // the size needed, terminator included
    return CopyToBuffer(wide, lpName, c);
}

// Per-character advances belong to the wide characters; they carry over only when every
// character is one byte in UTF-8.
BOOL WINAPI ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* lprect, LPCWSTR lpString, UINT c,
                        const INT* lpDx)
{
    const std::string text = Text(lpString, static_cast<int>(c));
    // "abc" with c = 3 gives three bytes and keeps the advances; "né" with c = 2 gives three, so
    // they are dropped and the default spacing applies.
    const INT* dx = text.size() == c ? lpDx : nullptr;
    return ExtTextOutA(hdc, x, y, options, lprect, text.c_str(), static_cast<UINT>(text.size()), dx);
}

// A negative c draws up to the terminator, as Text reads it; the A form receives the actual byte
// count.
BOOL WINAPI TextOutW(HDC hdc, int x, int y, LPCWSTR lpString, int c)
{
    const std::string text = Text(lpString, c);
    return TextOutA(hdc, x, y, text.c_str(), static_cast<int>(text.size()));
}
