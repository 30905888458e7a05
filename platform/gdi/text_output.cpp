// Fonts as objects, text metrics and extents, and ExtTextOutA / TextOutA.
#include "gdi/text_output.h"

#include <algorithm>
#include <cstring>

namespace platform::gdi {

// Finds the font a DC draws with, makes font objects, and measures and paints 8-bit text. Creation
// resolves the face at once and stores it in the handle table, so later calls go from DC to
// selected font to FontInstance without looking a face up again. When the selection holds no
// usable font, the stock system font stands in. ExtTextOutA turns alignment and the current
// position into a top-left corner and leaves the drawing to PaintText; TextOutA is a thin call to
// it. Measuring and painting add up the same advances, so alignment matches what is drawn.
FontInstance* SelectedFont(const DeviceContext& dc)
{
    if (const Font* f = Find<Font>(dc.state.font); f && f->instance) return f->instance.get();
    if (const Font* f = Find<Font>(StockObject(SYSTEM_FONT)); f && f->instance) return f->instance.get();
    return nullptr;
}

// Works in canvas coordinates: the clip is narrowed first, then come the cell, the glyphs and last
// the lines over them. Indices count bytes, not characters: a byte inside a UTF-8 sequence has an
// empty glyph, yet its dx entry still moves the pen.
void PaintText(DeviceContext& dc, FontInstance& font, int left, int top, const char* text, int count, const INT* dx,
               const RECT* clip, bool fillCell, int underlineFrom, int underlineCount)
{
    Surface surface(dc);
    if (!surface.Ok()) return;
    const Canvas& canvas = surface.GetCanvas();
    RECT area = surface.Clip();
    if (clip) area = Intersect(area, surface.ToCanvas(*clip));
    if (IsEmpty(area)) return;
    const FontMetrics& m = font.Metrics();
    int width = 0;
    // The width is summed before any drawing because the background must be down before the first
    // glyph is blended over it.
    for (int i = 0; i < count; ++i) width += dx ? dx[i] : font.AdvanceAt(text, count, i);
    const POINT o = surface.Origin();
    const int x0 = left + o.x, y0 = top + o.y;
    const RECT cell{x0, y0, x0 + width, y0 + m.height};
    if (fillCell) {
        FillPixels(canvas, area, cell, CanvasPixel(canvas, dc.state.bkColor));
        surface.Touch(Intersect(area, cell));
    }
    const std::uint32_t ink = CanvasPixel(canvas, dc.state.textColor);
    const int baseline = y0 + m.ascent;
    int pen = x0;
    RECT touched{};
    int underlineLeft = 0, underlineRight = 0;
    for (int i = 0; i < count; ++i) {
        const Glyph& g = font.GlyphAt(text, count, i);
        if (g.width > 0 && g.rows > 0) {
            // Glyph rows hang from the baseline: with the baseline at 12, top 9 and 11 rows, the
            // box covers y 3 up to, but not including, 14.
            RECT box{pen + g.left, baseline - g.top, pen + g.left + g.width, baseline - g.top + g.rows};
            BlendCoverage(canvas, area, box.left, box.top, g.width, g.rows, g.coverage.data(), g.width, ink);
            Union(&touched, box);
        }
        int advance = dx ? dx[i] : g.advance;
        // The left end is taken before the pen moves and the right end after the last named byte.
        // With underlineFrom 2 and underlineCount 1, both come from i = 2, so the line is as wide
        // as that one advance.
        if (i == underlineFrom) underlineLeft = pen;
        if (underlineFrom >= 0 && i == underlineFrom + underlineCount - 1) underlineRight = pen + advance;
        pen += advance;
    }
    const LOGFONTA& lf = font.LogFont();
    auto line = [&](int y, int thickness, int l, int r) {
        RECT bar{l, y, r, y + thickness};
        FillPixels(canvas, area, bar, ink);
        Union(&touched, bar);
    };
    // After the loop the pen stands at the end of the run, so x0 to pen spans the whole text,
    // spaces included.
    if (lf.lfUnderline) line(baseline + m.underlinePosition, m.underlineThickness, x0, pen);
    if (lf.lfStrikeOut) line(baseline - m.strikeoutPosition, m.underlineThickness, x0, pen);
    if (underlineFrom >= 0 && underlineRight > underlineLeft)
        line(baseline + m.underlinePosition, 1, underlineLeft, underlineRight);
    surface.Touch(touched);
}

}  // namespace platform::gdi

using namespace platform::gdi;

namespace {

HFONT MakeFont(const LOGFONTA& lf)
{
    auto font = std::make_unique<Font>();
    font->logFont = lf;
    // A caller's LOGFONTA may fill the name array without a terminator; ending it here keeps later
    // string reads inside the array.
    font->logFont.lfFaceName[LF_FACESIZE - 1] = '\0';
    font->instance = FontInstance::Create(font->logFont);
    // Without a face no object is registered, so a font made here always has an instance.
    if (!font->instance) return nullptr;
    return static_cast<HFONT>(RegisterObject(std::move(font)));
}

}  // namespace

extern "C" {

HFONT WINAPI CreateFontA(int cHeight, int cWidth, int cEscapement, int cOrientation, int cWeight, DWORD bItalic,
                         DWORD bUnderline, DWORD bStrikeOut, DWORD iCharSet, DWORD iOutPrecision, DWORD iClipPrecision,
                         DWORD iQuality, DWORD iPitchAndFamily, LPCSTR pszFaceName)
{
    LOGFONTA lf{};
    lf.lfHeight = cHeight;
    lf.lfWidth = cWidth < 0 ? -cWidth : cWidth;
    lf.lfEscapement = cEscapement;
    lf.lfOrientation = cOrientation;
    lf.lfWeight = cWeight;
    // Tested rather than cast: a flag of 0x100 is true, but cast to a BYTE it would become 0.
    lf.lfItalic = bItalic ? 1 : 0;
    lf.lfUnderline = bUnderline ? 1 : 0;
    lf.lfStrikeOut = bStrikeOut ? 1 : 0;
    lf.lfCharSet = static_cast<BYTE>(iCharSet);
    lf.lfOutPrecision = static_cast<BYTE>(iOutPrecision);
    lf.lfClipPrecision = static_cast<BYTE>(iClipPrecision);
    lf.lfQuality = static_cast<BYTE>(iQuality);
    lf.lfPitchAndFamily = static_cast<BYTE>(iPitchAndFamily);
    // The structure starts zeroed and the copy stops one short of the array, so a long name is cut
    // but still terminated. A null name stays empty.
    if (pszFaceName) std::strncpy(lf.lfFaceName, pszFaceName, LF_FACESIZE - 1);
    return MakeFont(lf);
}

HFONT WINAPI CreateFontIndirectA(const LOGFONTA* lplf)
{
    if (!lplf) return nullptr;
    return MakeFont(*lplf);
}

BOOL WINAPI GetTextMetricsA(HDC hdc, LPTEXTMETRICA lptm)
{
    DeviceContext* dc = FindDc(hdc);
    FontInstance* font = dc ? SelectedFont(*dc) : nullptr;
    if (!font || !lptm) return FALSE;
    const FontMetrics& m = font->Metrics();
    const LOGFONTA& lf = font->LogFont();
    TEXTMETRICA tm{};
    tm.tmHeight = m.height;
    tm.tmAscent = m.ascent;
    tm.tmDescent = m.descent;
    tm.tmInternalLeading = m.internalLeading;
    tm.tmExternalLeading = m.externalLeading;
    tm.tmAveCharWidth = m.aveCharWidth;
    tm.tmMaxCharWidth = m.maxCharWidth;
    tm.tmWeight = font->Weight();
    tm.tmOverhang = 0;
    tm.tmDigitizedAspectX = 96;
    tm.tmDigitizedAspectY = 96;
    tm.tmFirstChar = 0x20;
    tm.tmLastChar = 0xFF;
    tm.tmDefaultChar = '?';
    tm.tmBreakChar = ' ';
    tm.tmItalic = lf.lfItalic;
    tm.tmUnderlined = lf.lfUnderline;
    tm.tmStruckOut = lf.lfStrikeOut;
    // A narrow and a wide letter with the same advance mark the face as fixed pitch.
    const bool fixed = font->Advance('i') == font->Advance('W');
    // GDI's odd convention: the low bit is set for a variable-pitch font.
    tm.tmPitchAndFamily = static_cast<BYTE>((lf.lfPitchAndFamily & 0xF0) | (fixed ? 0 : TMPF_FIXED_PITCH) |
                                            TMPF_VECTOR | TMPF_TRUETYPE);
    tm.tmCharSet = ANSI_CHARSET;
    *lptm = tm;
    return TRUE;
}

BOOL WINAPI GetTextExtentPoint32A(HDC hdc, LPCSTR lpString, int c, LPSIZE psizl)
{
    DeviceContext* dc = FindDc(hdc);
    FontInstance* font = dc ? SelectedFont(*dc) : nullptr;
    // A null string is accepted when c is 0; the height is still reported then.
    if (!font || !psizl || c < 0 || (c > 0 && !lpString)) return FALSE;
    psizl->cx = font->TextWidth(lpString, c);
    psizl->cy = font->Metrics().height;
    return TRUE;
}

int WINAPI GetTextFaceA(HDC hdc, int c, LPSTR lpName)
{
    DeviceContext* dc = FindDc(hdc);
    FontInstance* font = dc ? SelectedFont(*dc) : nullptr;
    if (!font) return 0;
    // The face the program asked for: that is the name GDI reports for an alias match.
    char face[LF_FACESIZE + 1] = {};
    // The buffer is one byte longer than the name field and zeroed, so the copy is terminated
    // whatever the field holds.
    std::memcpy(face, font->LogFont().lfFaceName, LF_FACESIZE);
    const std::string name = face[0] ? std::string(face) : font->Family();
    if (!lpName) return static_cast<int>(name.size()) + 1;
    if (c <= 0) return 0;
    // One byte is kept for the terminator: "Arial" with c = 5 copies "Aria" and returns 4, while a
    // null lpName returns 6, the size needed.
    std::size_t n = std::min<std::size_t>(name.size(), static_cast<std::size_t>(c) - 1);
    std::memcpy(lpName, name.data(), n);
    lpName[n] = '\0';
    return static_cast<int>(n);
}

BOOL WINAPI ExtTextOutA(HDC hdc, int x, int y, UINT options, const RECT* lprect, LPCSTR lpString, UINT c,
                        const INT* lpDx)
{
    DeviceContext* dc = FindDc(hdc);
    if (!dc || (c > 0 && !lpString)) return FALSE;
    FontInstance* font = SelectedFont(*dc);
    if (!font) return FALSE;
    const int count = static_cast<int>(std::min<UINT>(c, 8192));
    // The rectangle is filled even when there is no text. This Surface ends with the block, before
    // PaintText makes its own.
    if ((options & ETO_OPAQUE) && lprect) {
        Surface surface(*dc);
        if (surface.Ok()) {
            RECT r = surface.ToCanvas(*lprect);
            FillPixels(surface.GetCanvas(), surface.Clip(), r, CanvasPixel(surface.GetCanvas(), dc->state.bkColor));
            surface.Touch(r);
        }
    }
    if (count == 0) return TRUE;
    int width = 0;
    for (int i = 0; i < count; ++i) width += lpDx ? lpDx[i] : font->AdvanceAt(lpString, count, i);
    const UINT align = dc->state.textAlign;
    const bool updateCp = (align & TA_UPDATECP) != 0;
    // With TA_UPDATECP the caller's x and y are ignored and the DC's current position is the
    // reference point.
    if (updateCp) {
        x = dc->state.position.x;
        y = dc->state.position.y;
    }
    int left = x;
    // The TA_CENTER mask covers the bits of TA_RIGHT too. With x = 100 and a width of 31, right
    // alignment starts at 69 and centring at 85.
    switch (align & TA_CENTER) {
    case TA_RIGHT: left = x - width; break;
    case TA_CENTER: left = x - width / 2; break;
    default: break;
    }
    int top = y;
    const FontMetrics& m = font->Metrics();
    switch (align & TA_BASELINE) {
    case TA_BASELINE: top = y - m.ascent; break;
    case TA_BOTTOM: top = y - m.height; break;
    default: break;
    }
    if (updateCp) {
        // Left-aligned text moves the position to its right end and right-aligned text to its left
        // end, so the next run continues from there; centred text leaves it.
        switch (align & TA_CENTER) {
        case TA_RIGHT: dc->state.position.x = left; break;
        case TA_CENTER: break;
        default: dc->state.position.x = left + width; break;
        }
    }
    // The cell is filled in OPAQUE mode, and by ETO_OPAQUE when there is no rectangle to fill.
    const bool fillCell = dc->state.bkMode == OPAQUE || ((options & ETO_OPAQUE) && !lprect);
    const RECT* clip = (options & ETO_CLIPPED) && lprect ? lprect : nullptr;
    PaintText(*dc, *font, left, top, lpString, count, lpDx, clip, fillCell);
    return TRUE;
}

BOOL WINAPI TextOutA(HDC hdc, int x, int y, LPCSTR lpString, int c)
{
    // Checked before the cast, which would turn -1 into a huge unsigned count.
    if (c < 0) return FALSE;
    return ExtTextOutA(hdc, x, y, 0, nullptr, lpString, static_cast<UINT>(c), nullptr);
}

}  // extern "C"
