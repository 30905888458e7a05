// Icons and cursors: the standard arrow, icons made from bitmaps and from resources.
#include "gdi_fixture.h"

#include "gdi/gdi_object.h"
#include "gdi/icons.h"

#include <vector>

namespace {

// Reads a bitmap as 32-bit pixels, top row first.
std::vector<std::uint32_t> Pixels(HBITMAP bm, int w, int h)
{
    BITMAPINFO bmi{};
    // The negative height asks for top-down rows. GetDIBits converts whatever depth the bitmap
    // has, so one-bit masks can be read this way too.
    bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    std::vector<std::uint32_t> px(static_cast<std::size_t>(w) * h, 0xDEADBEEF);
    EXPECT_EQ(GetDIBits(nullptr, bm, 0, static_cast<UINT>(h), px.data(), &bmi, DIB_RGB_COLORS), h);
    return px;
}

TEST(Cursors, TheStandardArrowIsAMonochromeMaskWithItsHotSpotAtTheTip)
{
    HCURSOR arrow = platform::gdi::StandardArrowCursor();
    // The first round deletes the mask it received. If that were the cursor's own bitmap, the
    // second round would fail.
    for (int round = 0; round < 2; ++round) {  // the bitmaps handed out are copies
        ICONINFO info{};
        ASSERT_TRUE(GetIconInfo(arrow, &info));
        EXPECT_FALSE(info.fIcon);
        EXPECT_EQ(info.xHotspot, 0u);
        EXPECT_EQ(info.yHotspot, 0u);
        // Without a colour bitmap the mask carries both halves, which explains its doubled height
        // of 64.
        EXPECT_EQ(info.hbmColor, nullptr);
        BITMAP bm{};
        ASSERT_EQ(GetObjectA(info.hbmMask, sizeof(bm), &bm), static_cast<int>(sizeof(bm)));
        EXPECT_EQ(bm.bmWidth, 32);
        EXPECT_EQ(bm.bmHeight, 64);
        EXPECT_EQ(bm.bmBitsPixel, 1);
        std::vector<std::uint32_t> px = Pixels(info.hbmMask, 32, 64);
        // Rows 0 to 31 are the AND half and rows 32 to 63 the XOR half, so xorAt(1, 2) reads row
        // 34. AND 0 with XOR 0 shows black, AND 0 with XOR 1 white, and AND 1 with XOR 0 leaves
        // the screen as it is.
        auto andAt = [&](int x, int y) { return px[y * 32 + x]; };
        auto xorAt = [&](int x, int y) { return px[(32 + y) * 32 + x]; };
        EXPECT_EQ(andAt(0, 0), 0u) << "the tip is opaque";
        EXPECT_EQ(xorAt(0, 0), 0u) << "and black";
        EXPECT_EQ(andAt(1, 2), 0u);
        EXPECT_EQ(xorAt(1, 2), 0xFFFFFFu) << "the inside is white";
        EXPECT_EQ(andAt(20, 20), 0xFFFFFFu) << "away from the arrow it is transparent";
        EXPECT_EQ(xorAt(20, 20), 0u);
        EXPECT_TRUE(DeleteObject(info.hbmMask));
    }
    EXPECT_TRUE(DestroyCursor(arrow));
    ICONINFO again{};
    EXPECT_TRUE(GetIconInfo(arrow, &again)) << "a shared cursor survives DestroyCursor";
    DeleteObject(again.hbmMask);
}

TEST(Icons, CreateIconIndirectKeepsCopiesAndGetIconInfoRefusesOtherHandles)
{
    const std::size_t before = platform::gdi::LiveObjectCount();
    HBITMAP color = CreateBitmap(4, 4, 1, 32, nullptr);
    // Each 4-pixel row takes 2 bytes because of word alignment. 0x50 is 0101 in the top bits,
    // hence pixels 1 and 3.
    std::uint8_t maskBits[8] = {0x50, 0, 0, 0, 0, 0, 0, 0};  // row 0: pixels 1 and 3 transparent
    HBITMAP mask = CreateBitmap(4, 4, 1, 1, maskBits);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, color);
    RECT all{0, 0, 4, 4};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(dc, &all, red);
    // Takes the colour bitmap out of the DC so that it can be deleted below.
    SelectObject(dc, old);
    // FALSE makes this a cursor, for which the given hot spot (2, 3) is kept.
    ICONINFO in{FALSE, 2, 3, mask, color};
    HCURSOR cursor = CreateIconIndirect(&in);
    ASSERT_NE(cursor, nullptr);
    // The sources go away before anything is read back, so the checks below can only pass on
    // copies.
    DeleteObject(color);
    DeleteObject(mask);

    ICONINFO out{};
    ASSERT_TRUE(GetIconInfo(cursor, &out));
    EXPECT_EQ(out.xHotspot, 2u);
    EXPECT_EQ(out.yHotspot, 3u);
    ASSERT_NE(out.hbmColor, nullptr);
    // Index 5 is pixel (1, 1) of a 4-pixel-wide image.
    EXPECT_EQ(Pixels(out.hbmColor, 4, 4)[5], 0xFF0000u);
    int w = 0, h = 0;
    std::vector<std::uint32_t> argb;
    ASSERT_TRUE(platform::gdi::IconArgb(cursor, &w, &h, &argb));
    // A pixel with a clear mask bit comes out with full alpha, and a masked one as 0 in all four
    // channels.
    EXPECT_EQ(argb[0], 0xFFFF0000u);
    EXPECT_EQ(argb[1], 0u) << "transparent where the mask is set";
    DeleteObject(out.hbmMask);
    DeleteObject(out.hbmColor);

    ICONINFO none{};
    // red is still a live handle at this point, so the refusal comes from its type and not from
    // its being stale.
    EXPECT_FALSE(GetIconInfo(reinterpret_cast<HICON>(red), &none)) << "a brush is not an icon";
    EXPECT_FALSE(GetIconInfo(nullptr, &none));
    EXPECT_TRUE(DestroyCursor(cursor));
    EXPECT_FALSE(GetIconInfo(cursor, &none));
    DeleteObject(red);
    DeleteDC(dc);
    // Holds only if the cursor released its private copies when it was destroyed, as the ones
    // handed out were deleted above.
    EXPECT_EQ(platform::gdi::LiveObjectCount(), before);
}

// An RT_ICON image: 40-byte header of doubled height, 4-bit palette, XOR and AND rows.
std::vector<std::uint8_t> IconImage(int size)
{
    std::vector<std::uint8_t> data(sizeof(BITMAPINFOHEADER));
    // The height counts the XOR and AND rows together, so it is twice the visible size.
    BITMAPINFOHEADER h{sizeof(BITMAPINFOHEADER), size, 2 * size, 1, 4, BI_RGB, 0, 0, 0, 0, 0};
    std::memcpy(data.data(), &h, sizeof(h));
    for (int i = 0; i < 16; ++i) {
        // RGBQUAD stores blue first and red third. The remaining 14 entries are black.
        RGBQUAD q{static_cast<BYTE>(i == 1 ? 255 : 0), 0, static_cast<BYTE>(i == 2 ? 255 : 0), 0};  // 1 blue, 2 red
        data.insert(data.end(), reinterpret_cast<std::uint8_t*>(&q), reinterpret_cast<std::uint8_t*>(&q) + 4);
    }
    // Rows round up to 4 bytes: a size of 32 gives 16 bytes of 4-bit pixels and 4 bytes of mask.
    const int xorStride = ((size * 4 + 31) / 32) * 4, andStride = ((size + 31) / 32) * 4;
    // Each byte holds two pixels, high half first: 0x21 is red then blue, and 0x11 is blue twice.
    for (int y = 0; y < size; ++y)  // bottom-up: the last row stored is the top one
        for (int b = 0; b < xorStride; ++b) data.push_back(y == size - 1 ? 0x21 : 0x11);
    // The single set bit hides only the top-left pixel, which would otherwise be red.
    for (int y = 0; y < size; ++y)
        for (int b = 0; b < andStride; ++b) data.push_back(b == 0 && y == size - 1 ? 0x80 : 0x00);
    return data;
}

TEST(Icons, FromGroupAndIconResources)
{
    // A group with a 16 and a 32 pixel image; the 32 one is id 7.
    std::vector<std::uint8_t> group = {0, 0, 1, 0, 2, 0};
    // Appends one 14-byte directory entry: width and height come first, the bit depth sits at
    // offset 6 and the image id at offset 12.
    auto entry = [&](int size, int id) {
        std::uint8_t e[14] = {static_cast<std::uint8_t>(size), static_cast<std::uint8_t>(size), 16, 0, 1, 0, 4, 0,
                              0, 0, 0, 0, static_cast<std::uint8_t>(id), 0};
        group.insert(group.end(), e, e + 14);
    };
    entry(16, 6);
    entry(32, 7);
    // With both sizes zero the 32-pixel image must win, although the 16-pixel one is listed first.
    EXPECT_EQ(LookupIconIdFromDirectoryEx(group.data(), TRUE, 0, 0, LR_DEFAULTCOLOR), 7);
    EXPECT_EQ(LookupIconIdFromDirectoryEx(group.data(), TRUE, 16, 16, LR_DEFAULTCOLOR), 6);
    // The type field of the group header is 1, which marks icons, so a request for a cursor finds
    // nothing.
    EXPECT_EQ(LookupIconIdFromDirectoryEx(group.data(), FALSE, 0, 0, LR_DEFAULTCOLOR), 0) << "not a cursor group";

    std::vector<std::uint8_t> image = IconImage(32);
    HICON icon = CreateIconFromResourceEx(image.data(), static_cast<DWORD>(image.size()), TRUE, 0x00030000, 0, 0,
                                          LR_DEFAULTCOLOR);
    ASSERT_NE(icon, nullptr);
    int w = 0, h = 0;
    std::vector<std::uint32_t> argb;
    ASSERT_TRUE(platform::gdi::IconArgb(icon, &w, &h, &argb));
    EXPECT_EQ(w, 32);
    EXPECT_EQ(h, 32);
    EXPECT_EQ(argb[0], 0u) << "top-left is masked out";
    EXPECT_EQ(argb[1], 0xFF0000FFu) << "then blue (index 1)";
    EXPECT_EQ(argb[2], 0xFFFF0000u) << "top row alternates with red (index 2)";
    // The second row holds only 0x11 bytes, so a pixel that is red in the row above is blue here.
    EXPECT_EQ(argb[32 + 2], 0xFF0000FFu);
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(icon, &info));
    EXPECT_TRUE(info.fIcon);
    // The resource has no hot spot of its own; half of 32 gives 16.
    EXPECT_EQ(info.xHotspot, 16u) << "an icon's hot spot is its centre";
    DeleteObject(info.hbmMask);
    DeleteObject(info.hbmColor);
    DestroyIcon(icon);

    // The cuts fall in the 40-byte header, in the palette that ends at 40 + 64 = 104, and one byte
    // before the end of the mask. Each must be refused and not read past the given length.
    for (std::size_t cut : {std::size_t(10), std::size_t(100), image.size() - 1})
        EXPECT_EQ(CreateIconFromResourceEx(image.data(), static_cast<DWORD>(cut), TRUE, 0x00030000, 0, 0, 0), nullptr)
            << cut;
}

}  // namespace
