// Bitmaps and DIB sections: layout, object rules, and pixel transfer with GetDIBits,
// SetDIBits and BitBlt.
#include "gdi_fixture.h"

#include "gdi/gdi_object.h"

#include <vector>

namespace {

// Drives bitmaps through the GDI calls and compares the stored pixels or the reported layout.
// Header32 gives the DIB tests an uncompressed 32-bit header, which some then alter; a negative
// height means rows stored top-down, a positive one bottom-up, and several checks depend on that
// choice. Pixels are compared as 0x00RRGGBB. A bitmap selected into a DC cannot be deleted, so the
// tests put the previous object back before they clean up.
BITMAPINFO Header32(int w, int h)
{
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = w;
    bmi.bmiHeader.biHeight = h;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    return bmi;
}

// Paints only the top row through GDI, then looks in memory for the row that changed.
TEST(DibSection, RowOrderFollowsTheSignOfTheHeight)
{
    for (int sign : {-1, 1}) {
        BITMAPINFO bmi = Header32(4, 3 * sign);
        void* bits = nullptr;
        HDC dc = CreateCompatibleDC(nullptr);
        HBITMAP bm = CreateDIBSection(dc, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
        ASSERT_NE(bm, nullptr);
        ASSERT_NE(bits, nullptr);
        HGDIOBJ old = SelectObject(dc, bm);
        RECT topRow{0, 0, 4, 1};
        FillRect(dc, &topRow, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        auto* px = static_cast<std::uint32_t*>(bits);
        // Top-down: the first row in memory is the top one; bottom-up: the last.
        int memoryRow = sign < 0 ? 0 : 2;
        // Four 32-bit pixels fill a 16-byte row with no padding, so row y starts at px[y * 4]. The
        // top byte is masked off because BI_RGB gives it no meaning.
        for (int y = 0; y < 3; ++y) EXPECT_EQ(px[y * 4] & 0xFFFFFF, y == memoryRow ? 0xFFFFFFu : 0u) << sign;

        BITMAP info{};
        ASSERT_EQ(GetObjectA(bm, sizeof(info), &info), static_cast<int>(sizeof(BITMAP)));
        EXPECT_EQ(info.bmWidth, 4);
        // The height comes back positive even when the header asked for -3.
        EXPECT_EQ(info.bmHeight, 3);
        EXPECT_EQ(info.bmWidthBytes, 16);
        EXPECT_EQ(info.bmBitsPixel, 32);
        EXPECT_EQ(info.bmBits, bits);
        SelectObject(dc, old);
        EXPECT_TRUE(DeleteObject(bm));
        DeleteDC(dc);
    }
}

// The cases depart from a plain 4 x 4, 32-bit header. The huge one needs 2^20 * 2^20 * 4 = 2^42
// bytes, which is 0 when cut to 32 bits, so a size computed in 32 bits would let it through.
TEST(DibSection, RefusesWhatItCannotHold)
{
    struct Case {
        const char* what;
        LONG width, height;
        WORD bits;
        DWORD compression;
    } cases[] = {
        {"zero width", 0, 4, 32, BI_RGB},
        {"zero height", 4, 0, 32, BI_RGB},
        {"8 bits", 4, 4, 8, BI_RGB},
        {"RLE", 4, 4, 32, BI_RLE8},
        {"huge", 1 << 20, 1 << 20, 32, BI_RGB},
    };
    for (const Case& c : cases) {
        BITMAPINFO bmi = Header32(c.width, c.height);
        bmi.bmiHeader.biBitCount = c.bits;
        bmi.bmiHeader.biCompression = c.compression;
        // Starts non-null, so a null afterwards proves that the failed call cleared it.
        void* bits = reinterpret_cast<void*>(1);
        EXPECT_EQ(CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr) << c.what;
        EXPECT_EQ(bits, nullptr) << c.what;
    }
}

TEST(GdiObjects, SelectionGuardsDeletionAndStaleHandlesAreRefused)
{
    // Compared with the count at the end, so an object left behind by any step below fails the
    // test.
    const std::size_t before = platform::gdi::LiveObjectCount();
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bm = CreateBitmap(8, 8, 1, 32, nullptr);
    HGDIOBJ stockBitmap = SelectObject(dc, bm);
    ASSERT_NE(stockBitmap, nullptr);
    EXPECT_FALSE(DeleteObject(bm)) << "a selected bitmap stays";
    HDC other = CreateCompatibleDC(nullptr);
    EXPECT_EQ(SelectObject(other, bm), nullptr) << "one DC at a time";
    // Selecting the stock bitmap returns bm and releases it, which is what lets the next deletion
    // succeed.
    EXPECT_EQ(SelectObject(dc, stockBitmap), bm);
    EXPECT_TRUE(DeleteObject(bm));
    EXPECT_FALSE(DeleteObject(bm)) << "already gone";
    EXPECT_EQ(SelectObject(dc, bm), nullptr);
    EXPECT_EQ(GetObjectA(bm, 0, nullptr), 0);

    // Deleting a stock object reports success but must leave the object usable.
    EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_BRUSH)));
    EXPECT_NE(GetObjectType(GetStockObject(BLACK_BRUSH)), 0u) << "stock objects survive DeleteObject";
    EXPECT_EQ(GetObjectType(dc), static_cast<DWORD>(OBJ_MEMDC));
    EXPECT_FALSE(DeleteObject(dc)) << "DCs go with DeleteDC";

    HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    // The brush is left selected so that DeleteDC has to release it; otherwise the DeleteObject
    // that follows would be refused.
    SelectObject(dc, brush);
    EXPECT_TRUE(DeleteDC(dc)) << "deleting the DC deselects its objects";
    EXPECT_TRUE(DeleteObject(brush));
    EXPECT_TRUE(DeleteDC(other));
    EXPECT_FALSE(DeleteDC(other));
    EXPECT_EQ(platform::gdi::LiveObjectCount(), before);
}

// A new memory DC holds a monochrome bitmap until another is selected, and CreateCompatibleBitmap
// copies the format of what is selected. The screen DC gives 32 bits instead.
TEST(Bitmaps, CompatibleBitmapOfANewMemoryDcIsMonochrome)
{
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP mono = CreateCompatibleBitmap(dc, 10, 3);
    HBITMAP colour = CreateCompatibleBitmap(screen, 10, 3);
    BITMAP info{};
    GetObjectA(mono, sizeof(info), &info);
    EXPECT_EQ(info.bmBitsPixel, 1);
    // Ten 1-bit pixels need 2 bytes, already a whole word; a DIB row would be padded to 4.
    EXPECT_EQ(info.bmWidthBytes, 2) << "device bitmap rows are word-aligned";
    EXPECT_EQ(info.bmBits, nullptr);
    GetObjectA(colour, sizeof(info), &info);
    EXPECT_EQ(info.bmBitsPixel, 32);
    EXPECT_EQ(info.bmWidthBytes, 40);
    DeleteObject(mono);
    DeleteObject(colour);
    DeleteDC(dc);
    EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
}

// A 32 x 64 monochrome AND/XOR mask, as a cursor has: upper half AND, lower half XOR.
TEST(GetDIBits, ReadsAMonochromeMaskBottomUpAs32BitPixels)
{
    // 32 pixels at one bit each make 4 bytes a row, for 64 rows.
    std::vector<std::uint8_t> rows(4 * 64, 0x00);
    for (int y = 0; y < 32; ++y) rows[y * 4] = 0xFF;  // AND half: leftmost 8 pixels transparent
    rows[(32 + 5) * 4 + 1] = 0x80;                    // XOR half: pixel (8, 5) white
    HBITMAP mask = CreateBitmap(32, 64, 1, 1, rows.data());
    ASSERT_NE(mask, nullptr);

    BITMAPINFO query{};
    query.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    // With no buffer and a zero biBitCount, GetDIBits only fills in the header with the bitmap's
    // own format.
    EXPECT_NE(GetDIBits(nullptr, mask, 0, 0, nullptr, &query, DIB_RGB_COLORS), 0);
    EXPECT_EQ(query.bmiHeader.biWidth, 32);
    EXPECT_EQ(query.bmiHeader.biHeight, 64);
    EXPECT_EQ(query.bmiHeader.biBitCount, 1);

    BITMAPINFO bmi = Header32(32, 64);
    // The filler equals neither expected colour, so a pixel that was never written cannot pass.
    std::vector<std::uint32_t> px(32 * 64, 0xDEADBEEF);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, mask);
    EXPECT_EQ(GetDIBits(dc, mask, 0, 64, px.data(), &bmi, DIB_RGB_COLORS), 64);
    SelectObject(dc, old);
    // The positive height stores the bottom row first: row 37 from the top lies at buffer row 63 -
    // 37 = 26.
    auto at = [&](int x, int yFromTop) { return px[(63 - yFromTop) * 32 + x]; };
    EXPECT_EQ(at(0, 0), 0x00FFFFFFu);
    EXPECT_EQ(at(8, 0), 0u);
    EXPECT_EQ(at(8, 37), 0x00FFFFFFu);
    EXPECT_EQ(at(9, 37), 0u);

    // A partial read: scan lines 10.. of a top-down destination.
    BITMAPINFO down = Header32(32, -64);
    std::vector<std::uint32_t> part(32 * 2, 0xDEADBEEF);
    // Counted from the top here, start 36 with 2 lines reads rows 36 and 37, so pixel (8, 37)
    // lands at index 32 + 8.
    EXPECT_EQ(GetDIBits(dc, mask, 36, 2, part.data(), &down, DIB_RGB_COLORS), 2);
    EXPECT_EQ(part[32 + 8], 0x00FFFFFFu) << "scan line 37 is the second row read";
    // Scan lines run from 0 to 63, so a start of 64 has nothing to copy.
    EXPECT_EQ(GetDIBits(dc, mask, 64, 1, part.data(), &down, DIB_RGB_COLORS), 0);
    DeleteDC(dc);
    DeleteObject(mask);
}

// Writes top-down and reads bottom-up, so the two rows must swap places in the buffer. A width of
// 9 also makes the one-bit rows spill into a second byte.
TEST(SetDIBits, RoundTripsThroughOneBitAndThirtyTwoBitDibs)
{
    HBITMAP bm = CreateBitmap(9, 2, 1, 32, nullptr);
    std::vector<std::uint32_t> in = {0x112233, 0x445566, 0, 0xFFFFFF, 1, 2, 3, 4, 5,
                                     6,        7,        8, 9,        10, 11, 12, 13, 14};
    BITMAPINFO down = Header32(9, -2);
    ASSERT_EQ(SetDIBits(nullptr, bm, 0, 2, in.data(), &down, DIB_RGB_COLORS), 2);
    std::vector<std::uint32_t> out(18, 0);
    BITMAPINFO up = Header32(9, 2);
    ASSERT_EQ(GetDIBits(nullptr, bm, 0, 2, out.data(), &up, DIB_RGB_COLORS), 2);
    EXPECT_EQ(out[9], 0x112233u) << "bottom-up: the top row comes second";
    EXPECT_EQ(out[0], 6u);

    // GetDIBits writes a colour table behind the header for a one-bit format, so the two entries
    // must directly follow it.
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD colors[2];
    } mono{};
    mono.h = Header32(9, -2).bmiHeader;
    mono.h.biBitCount = 1;
    // Nine bits round up to a 4-byte DIB row, times two rows.
    std::vector<std::uint8_t> monoBits(8, 0);
    ASSERT_EQ(GetDIBits(nullptr, bm, 0, 2, monoBits.data(), reinterpret_cast<BITMAPINFO*>(&mono), DIB_RGB_COLORS), 2);
    // The leftmost pixel is the highest bit, so x = 3 is 0x80 >> 3 = 0x10. The other colours in
    // that byte are dark and become 0.
    EXPECT_EQ(monoBits[0], 0x10) << "only the white pixel (3, 0) is set";
    EXPECT_EQ(mono.colors[1].rgbRed, 255);
    DeleteObject(bm);
}

TEST(BitBlt, ConvertsBetweenColourAndMonochromeAsGdiDoes)
{
    DibCanvas dst(4, 1, 0);
    HDC monoDc = CreateCompatibleDC(nullptr);
    // Only the top four bits count, 1010; the second byte pads the row to a word.
    std::uint8_t bits[2] = {0xA0, 0};  // white, black, white, black
    HBITMAP mono = CreateBitmap(4, 1, 1, 1, bits);
    HGDIOBJ old = SelectObject(monoDc, mono);
    // Colours for the expansion of one-bit pixels come from the destination DC.
    SetTextColor(dst.dc, RGB(255, 0, 0));
    SetBkColor(dst.dc, RGB(0, 0, 255));
    ASSERT_TRUE(BitBlt(dst.dc, 0, 0, 4, 1, monoDc, 0, 0, SRCCOPY));
    EXPECT_EQ(dst.At(0, 0), 0x0000FFu) << "white takes the background colour";
    EXPECT_EQ(dst.At(1, 0), 0xFF0000u) << "black takes the text colour";

    // Colour to monochrome: the source background colour becomes white.
    SetBkColor(dst.dc, RGB(255, 0, 0));
    // The canvas row is now blue, red, blue, red. Red matches the background, giving bits 0101, or
    // 0x50.
    ASSERT_TRUE(BitBlt(monoDc, 0, 0, 4, 1, dst.dc, 0, 0, SRCCOPY));
    std::uint8_t back[2] = {};
    GetBitmapBits(mono, 2, back);
    EXPECT_EQ(back[0], 0x50);

    // A raster operation that combines source and destination.
    dst.bits[0] = 0x00FF00FF;
    // White background and black text turn one-bit pixels into all ones or all zeros, so the XOR
    // inverts under white: 0xFF00FF ^ 0xFFFFFF = 0x00FF00.
    SetBkColor(dst.dc, RGB(255, 255, 255));
    SetTextColor(dst.dc, RGB(0, 0, 0));
    BitBlt(dst.dc, 0, 0, 1, 1, monoDc, 1, 0, SRCINVERT);  // source pixel white
    EXPECT_EQ(dst.At(0, 0), 0x0000FF00u);
    SelectObject(monoDc, old);
    DeleteObject(mono);
    DeleteDC(monoDc);
}

// Source and destination share pixels 1 to 3. A plain left-to-right copy would smear the first
// value into 1 1 1 1 1; the correct result is 1 1 2 3 4.
TEST(BitBlt, OverlappingCopyWithinOneBitmap)
{
    DibCanvas c(5, 1);
    for (int i = 0; i < 5; ++i) c.bits[i] = static_cast<std::uint32_t>(i + 1);
    ASSERT_TRUE(BitBlt(c.dc, 1, 0, 4, 1, c.dc, 0, 0, SRCCOPY));
    for (int i = 0; i < 5; ++i) EXPECT_EQ(c.At(i, 0), static_cast<std::uint32_t>(i == 0 ? 1 : i)) << i;
}

}  // namespace
