// Fonts and text: face resolution, GDI metrics, text output and DrawText layout.
#include "gdi_fixture.h"

#include "gdi/font_instance.h"
#include "gdi/objects.h"
#include "golden.h"

#include <string>

namespace {

// Creates fonts by face name and height, selects them into a DibCanvas and checks the metrics, the
// pixels drawn or the rectangle measured. Expected positions come from GetTextMetricsA and
// GetTextExtentPoint32A on the same DC, so most layout checks hold whatever the glyphs look like;
// the golden image covers the shapes themselves. Metrics and extents describe the font selected at
// the time of the call, so a font is selected before it is measured and, once done, deselected
// before it is deleted.
HFONT MakeFont(int height, int weight, const char* face, DWORD quality = ANTIALIASED_QUALITY)
{
    return CreateFontA(height, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, quality, VARIABLE_PITCH, face);
}

// Looks behind the handle for the face that was really loaded. A handle that is no font, or a font
// without an instance, gives an empty string, which matches no expected family.
std::string FamilyOf(HFONT font)
{
    auto* f = platform::gdi::Find<platform::gdi::Font>(font);
    return f && f->instance ? f->instance->Family() : "";
}

TEST(Fonts, WindowsFacesResolveToMetricCompatibleFacesWithAFallback)
{
    struct Case {
        const char* face;
        const char* family;
    } cases[] = {
        {"Arial", "Liberation Sans"},
        {"MS Shell Dlg", "Liberation Sans"},
        {"Times New Roman", "Liberation Serif"},
        {"Courier New", "Liberation Mono"},
        {"No Such Face 123", "Liberation Sans"},
    };
    for (const Case& c : cases) {
        HFONT font = MakeFont(-16, FW_NORMAL, c.face);
        ASSERT_NE(font, nullptr) << c.face;
        EXPECT_EQ(FamilyOf(font), c.family) << c.face;
        DeleteObject(font);
    }
}

// A negative height fixes the em, the cell less its internal leading, so -16 may give a taller
// cell. A positive height fixes the whole cell.
TEST(Fonts, HeightMeansTheEmWhenNegativeAndTheCellWhenPositive)
{
    DibCanvas c(4, 4);
    for (int height : {-16, -11, -12, 13, 16, 20}) {
        HFONT font = MakeFont(height, FW_NORMAL, "Arial");
        HGDIOBJ old = SelectObject(c.dc, font);
        TEXTMETRICA tm{};
        ASSERT_TRUE(GetTextMetricsA(c.dc, &tm));
        if (height < 0) {
            EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, -height) << height;
        } else {
            EXPECT_EQ(tm.tmHeight, height) << height;
        }
        EXPECT_EQ(tm.tmAscent + tm.tmDescent, tm.tmHeight);
        SIZE size{};
        ASSERT_TRUE(GetTextExtentPoint32A(c.dc, "Hello", 5, &size));
        EXPECT_EQ(size.cy, tm.tmHeight) << "extent height is the cell height";
        // Splitting the string must not change its width, so there can be no kerning between H and
        // e.
        SIZE h{}, ello{};
        GetTextExtentPoint32A(c.dc, "H", 1, &h);
        GetTextExtentPoint32A(c.dc, "ello", 4, &ello);
        EXPECT_EQ(size.cx, h.cx + ello.cx) << "extent width is the sum of advances";
        SelectObject(c.dc, old);
        DeleteObject(font);
    }
}

TEST(Fonts, ArialAtTwelvePointsHasArialMetrics)
{
    // Liberation Sans shares Arial's metrics: the cell of a 16-pixel em is 18 pixels.
    DibCanvas c(4, 4);
    // Twelve points at 96 dots per inch are 12 * 96 / 72 = 16 pixels; the minus sign asks for that
    // as the em.
    HFONT bold = MakeFont(-16 /* MulDiv(12, 96, 72) */, FW_BOLD, "Arial");
    HFONT normal = MakeFont(-16, FW_NORMAL, "Arial");
    SIZE boldSize{}, normalSize{};
    HGDIOBJ old = SelectObject(c.dc, bold);
    GetTextExtentPoint32A(c.dc, "Mmmm", 4, &boldSize);
    TEXTMETRICA tm{};
    GetTextMetricsA(c.dc, &tm);
    EXPECT_EQ(tm.tmHeight, 18);
    EXPECT_EQ(tm.tmWeight, FW_BOLD);
    SelectObject(c.dc, normal);
    GetTextExtentPoint32A(c.dc, "Mmmm", 4, &normalSize);
    EXPECT_GT(boldSize.cx, normalSize.cx);
    SelectObject(c.dc, old);
    DeleteObject(bold);
    DeleteObject(normal);
}

TEST(TextOut, OpaqueTextBlendsExactlyBetweenTextAndBackgroundColours)
{
    // The fill is neither of the two text colours and has some green in it, so a cell pixel left
    // unpainted fails the green check below.
    DibCanvas c(64, 24, 0x00123456);
    HFONT font = MakeFont(-16, FW_BOLD, "Arial");
    SelectObject(c.dc, font);
    SetTextColor(c.dc, RGB(255, 0, 0));
    SetBkColor(c.dc, RGB(0, 0, 255));
    // The new DC is still in opaque mode, so the call paints the whole cell behind the glyphs.
    ASSERT_TRUE(ExtTextOutA(c.dc, 2, 1, ETO_OPAQUE, nullptr, "Sw8", 3, nullptr));
    SIZE size{};
    GetTextExtentPoint32A(c.dc, "Sw8", 3, &size);
    int partial = 0;
    for (int y = 1; y < 1 + size.cy; ++y)
        for (int x = 2; x < 2 + size.cx; ++x) {
            std::uint32_t p = c.At(x, y);
            int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            EXPECT_EQ(g, 0);
            // Coverage a mixes red and blue as 255a and 255(1 - a), so the sum stays at 255 apart
            // from rounding.
            EXPECT_NEAR(r + b, 255, 1) << x << "," << y;
            if (r > 0 && b > 0) ++partial;
        }
    EXPECT_GT(partial, 0) << "anti-aliased edges";
    EXPECT_EQ(c.At(2 + size.cx, 1), 0x123456u) << "nothing right of the cell";
    DeleteDC(c.dc);  // deselects the font
    // The destructor still uses c.dc to deselect and delete, so it needs a live DC in place of the
    // deleted one.
    c.dc = CreateCompatibleDC(nullptr);
    DeleteObject(font);
}

TEST(TextOut, NonAntialiasedTextHasOnlyTwoLevelsAndTransparentModeKeepsTheBackground)
{
    DibCanvas c(64, 24, 0x00808080);
    HFONT font = MakeFont(-16, FW_NORMAL, "Arial", NONANTIALIASED_QUALITY);
    HGDIOBJ old = SelectObject(c.dc, font);
    // Leaves the grey canvas between the strokes, so a pixel is either untouched grey or full
    // white.
    SetBkMode(c.dc, TRANSPARENT);
    SetTextColor(c.dc, RGB(255, 255, 255));
    TextOutA(c.dc, 0, 0, "Ag", 2);
    int white = 0;
    for (int i = 0; i < 64 * 24; ++i) {
        std::uint32_t p = c.bits[i] & 0xFFFFFF;
        EXPECT_TRUE(p == 0x808080 || p == 0xFFFFFF) << std::hex << p;
        white += p == 0xFFFFFF;
    }
    // Without this the test would also pass if nothing had been drawn.
    EXPECT_GT(white, 10);
    SelectObject(c.dc, old);
    DeleteObject(font);
}

TEST(TextOut, AlignmentPlacesTheReferencePoint)
{
    DibCanvas c(80, 40);
    HFONT font = MakeFont(-16, FW_NORMAL, "Arial");
    HGDIOBJ old = SelectObject(c.dc, font);
    SetTextColor(c.dc, RGB(255, 255, 255));
    // The blue background paints the full cell, so InkBox measures the cell and not just the ink
    // of the letters.
    SetBkColor(c.dc, RGB(0, 0, 255));
    TEXTMETRICA tm{};
    GetTextMetricsA(c.dc, &tm);
    SIZE size{};
    GetTextExtentPoint32A(c.dc, "HI", 2, &size);
    // Makes (70, 30) the right end of the text on its baseline instead of the top-left corner of
    // the cell.
    SetTextAlign(c.dc, TA_RIGHT | TA_BASELINE);
    TextOutA(c.dc, 70, 30, "HI", 2);
    // The blue cell ends at x = 70 and its top is one ascent above the baseline.
    RECT box = c.InkBox(0);
    EXPECT_EQ(box.right, 70);
    EXPECT_EQ(box.left, 70 - size.cx);
    EXPECT_EQ(box.top, 30 - tm.tmAscent);
    EXPECT_EQ(box.bottom, 30 - tm.tmAscent + tm.tmHeight);
    SelectObject(c.dc, old);
    DeleteObject(font);
}

TEST(DrawText, CentresASingleLineAndMeasuresWithCalcRect)
{
    DibCanvas c(200, 60, 0x00FFFFFF);
    RECT calc{0, 0, 0, 0};
    // DT_CALCRECT draws nothing; it grows the empty rectangle to fit the text and returns the
    // height. The -1 means the string is null-terminated.
    int h = DrawTextA(c.dc, "Loading... Please wait", -1, &calc, DT_CALCRECT | DT_SINGLELINE);
    SIZE size{};
    GetTextExtentPoint32A(c.dc, "Loading... Please wait", 22, &size);
    EXPECT_EQ(h, size.cy);
    EXPECT_EQ(calc.right, size.cx);
    EXPECT_EQ(calc.bottom, size.cy);

    // With no background painted, InkBox finds the glyphs alone.
    SetBkMode(c.dc, TRANSPARENT);
    RECT r{0, 0, 200, 60};
    DrawTextA(c.dc, "Loading... Please wait", -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    RECT ink = c.InkBox(0xFFFFFF);
    ASSERT_FALSE(ink.right <= ink.left);
    // The cell is what gets centred, while the ink inside it has uneven margins, so the centre may
    // be off by a few pixels.
    EXPECT_NEAR((ink.left + ink.right) / 2.0, 100, 3);
    EXPECT_NEAR((ink.top + ink.bottom) / 2.0, 30, 4);
}

// Draws each string twice, once with prefix handling and once as the plain text it should show,
// and compares the canvases. Only an underline may make them differ; a doubled ampersand must
// shrink to a single one.
TEST(DrawText, PrefixesAreUnderlinedUnlessNoPrefix)
{
    struct Case {
        const char* text;
        UINT format;
        const char* shown;  // same text drawn plainly for comparison
        bool underline;
    } cases[] = {
        {"&File", 0, "File", true},
        {"&File", DT_NOPREFIX, "&File", false},
        {"A&&B", 0, "A&B", false},
        {"&File", DT_HIDEPREFIX, "File", false},
    };
    for (const Case& t : cases) {
        DibCanvas a(80, 30, 0), b(80, 30, 0);
        for (DibCanvas* d : {&a, &b}) {
            SetTextColor(d->dc, RGB(255, 255, 255));
            SetBkColor(d->dc, RGB(0, 0, 0));
        }
        RECT r{0, 0, 80, 30};
        DrawTextA(a.dc, t.text, -1, &r, t.format | DT_SINGLELINE);
        // DT_NOPREFIX keeps an ampersand in the comparison text literal.
        DrawTextA(b.dc, t.shown, -1, &r, DT_NOPREFIX | DT_SINGLELINE);
        int differing = 0;
        for (int i = 0; i < 80 * 30; ++i) differing += a.bits[i] != b.bits[i];
        if (t.underline) EXPECT_GT(differing, 3) << t.text;
        else EXPECT_EQ(differing, 0) << t.text << " " << t.format;
    }
}

TEST(DrawText, WordBreakWrapsInsideTheWidth)
{
    // The canvas can be tiny because DT_CALCRECT only measures.
    DibCanvas c(4, 4);
    TEXTMETRICA tm{};
    GetTextMetricsA(c.dc, &tm);
    SIZE one{};
    GetTextExtentPoint32A(c.dc, "alpha beta", 10, &one);
    // Just wide enough for two words, so the text breaks into "alpha beta", "alpha beta" and,
    // after the newline, "end": three lines.
    RECT r{0, 0, one.cx + 2, 0};
    int h = DrawTextA(c.dc, "alpha beta alpha beta\nend", -1, &r, DT_CALCRECT | DT_WORDBREAK);
    EXPECT_EQ(h, 3 * tm.tmHeight);
    EXPECT_LE(r.right, one.cx + 2);
}

// Mixes weights, smoothing, opaque and transparent modes and a stock font in one picture, so a
// change to any of them shows against the stored image.
TEST(TextGolden, LinesOfTextInSeveralFonts)
{
    DibCanvas c(240, 90, 0x00000000);
    HFONT bold = MakeFont(-16, FW_BOLD, "Arial");
    HFONT small = MakeFont(-11, FW_NORMAL, "MS Shell Dlg");
    HFONT mono = MakeFont(-13, FW_NORMAL, "Courier New", NONANTIALIASED_QUALITY);
    HGDIOBJ old = SelectObject(c.dc, bold);
    SetTextColor(c.dc, RGB(255, 255, 255));
    SetBkColor(c.dc, RGB(0, 0, 0));
    ExtTextOutA(c.dc, 4, 2, ETO_OPAQUE, nullptr, "The quick brown fox 0123", 24, nullptr);
    SelectObject(c.dc, small);
    SetTextColor(c.dc, RGB(0, 0, 0));
    SetBkColor(c.dc, RGB(240, 240, 240));
    RECT r{4, 26, 236, 46};
    FillRect(c.dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    // The ampersand underlines the d. The next call uses the same rectangle but aligns right, so
    // both labels share one line.
    DrawTextA(c.dc, "Config &display...", -1, &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    DrawTextA(c.dc, "F2", -1, &r, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
    SelectObject(c.dc, mono);
    SetTextColor(c.dc, RGB(255, 255, 0));
    SetBkMode(c.dc, TRANSPARENT);
    TextOutA(c.dc, 4, 52, "D3DFMT_X8R8G8B8", 15);
    // A stock font needs no deletion, but selecting it frees the last created font, so all three
    // can be deleted below.
    SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
    SetTextColor(c.dc, RGB(128, 255, 128));
    TextOutA(c.dc, 4, 70, "System font", 11);
    SelectObject(c.dc, old);
    DeleteObject(bold);
    DeleteObject(small);
    DeleteObject(mono);

    testsupport::Image image;
    image.width = c.width;
    image.height = c.height;
    // The top byte of a 32-bit DIB pixel carries no alpha, so it is set to opaque before the
    // comparison.
    for (int i = 0; i < c.width * c.height; ++i) image.pixels.push_back(0xFF000000u | (c.bits[i] & 0xFFFFFF));
    // Glyph shapes depend on the FreeType build: allow small differences of coverage.
    std::string mismatch = testsupport::MatchGolden("tests/gdi/golden/text_lines.png", image, {24, 0.01, false});
    EXPECT_TRUE(mismatch.empty()) << mismatch;
}

}  // namespace
