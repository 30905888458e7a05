// Shapes and lines: which pixels each primitive touches, and in what colour.
#include "gdi_fixture.h"

namespace {

// Draws small shapes on a DibCanvas and reads single pixels back to pin down edges, clipping and
// colours. Most tests change the DC's pen, brush, origin or clip first, as the primitives take
// these from the DC. Coordinates given to GDI are logical, while At and InkBox use bitmap
// positions, so the two differ once the viewport origin moves.
TEST(Drawing, RectangleFramesWithThePenAndFillsWithTheBrush)
{
    DibCanvas c(8, 8);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    HBRUSH brush = CreateSolidBrush(RGB(0, 0, 255));
    HGDIOBJ oldPen = SelectObject(c.dc, pen);
    HGDIOBJ oldBrush = SelectObject(c.dc, brush);
    // Right and bottom are exclusive: the shape covers x 1 to 5 and y 1 to 4.
    ASSERT_TRUE(Rectangle(c.dc, 1, 1, 6, 5));
    EXPECT_EQ(c.At(1, 1), 0xFF0000u);
    EXPECT_EQ(c.At(5, 4), 0xFF0000u) << "the frame includes right - 1, bottom - 1";
    EXPECT_EQ(c.At(6, 4), 0u);
    EXPECT_EQ(c.At(2, 2), 0x0000FFu);
    EXPECT_EQ(c.At(4, 3), 0x0000FFu);
    SelectObject(c.dc, GetStockObject(NULL_BRUSH));
    SelectObject(c.dc, GetStockObject(NULL_PEN));
    Rectangle(c.dc, 0, 0, 8, 8);
    EXPECT_EQ(c.At(0, 0), 0u) << "null pen and brush draw nothing";
    SelectObject(c.dc, oldPen);
    SelectObject(c.dc, oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
}

TEST(Drawing, LineToLeavesOutTheEndPointAndMovesThePosition)
{
    DibCanvas c(6, 6);
    SelectObject(c.dc, GetStockObject(WHITE_PEN));
    MoveToEx(c.dc, 0, 2, nullptr);
    LineTo(c.dc, 4, 2);
    // Starts at (4, 2), the point the first line left out, which is why row 2 is lit up to x = 4.
    LineTo(c.dc, 4, 5);
    for (int x = 0; x < 6; ++x) EXPECT_EQ(c.At(x, 2), x <= 4 ? 0xFFFFFFu : 0u) << x;
    EXPECT_EQ(c.At(4, 4), 0xFFFFFFu);
    EXPECT_EQ(c.At(4, 5), 0u);
    POINT p{};
    GetCurrentPositionEx(c.dc, &p);
    EXPECT_EQ(p.x, 4);
    EXPECT_EQ(p.y, 5);
}

TEST(Drawing, FillAndFrameAcceptSystemColourIndicesAndClipToTheBitmap)
{
    DibCanvas c(4, 4);
    RECT all{-10, -10, 10, 10};
    // A system colour can stand in for a brush handle as its index plus one; the added one keeps
    // index 0 from looking like a null handle.
    EXPECT_TRUE(FillRect(c.dc, &all, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1)));
    EXPECT_EQ(c.At(0, 0), 0xFFFFFFu);
    EXPECT_EQ(c.At(3, 3), 0xFFFFFFu);
    RECT inner{0, 0, 4, 4};
    FrameRect(c.dc, &inner, GetSysColorBrush(COLOR_BTNTEXT));
    EXPECT_EQ(c.At(0, 3), 0u);
    EXPECT_EQ(c.At(3, 1), 0u);
    EXPECT_EQ(c.At(1, 1), 0xFFFFFFu);
    EXPECT_EQ(GetPixel(c.dc, 9, 9), CLR_INVALID);
    EXPECT_EQ(FillRect(c.dc, &inner, reinterpret_cast<HBRUSH>(std::uintptr_t(0x12345))), 0) << "not a brush";
}

TEST(Drawing, ViewportOriginAndClipRectangleMoveAndNarrowDrawing)
{
    DibCanvas c(8, 8);
    SetViewportOrgEx(c.dc, 2, 3, nullptr);
    // The clip is logical too: 0..2 shifted by the origin (2, 3) becomes x 2..4 and y 3..5 on the
    // bitmap.
    IntersectClipRect(c.dc, 0, 0, 2, 2);
    RECT r{0, 0, 8, 8};
    FillRect(c.dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    EXPECT_EQ(c.InkBox(0).left, 2);
    EXPECT_EQ(c.InkBox(0).top, 3);
    EXPECT_EQ(c.InkBox(0).right, 4);
    EXPECT_EQ(c.InkBox(0).bottom, 5);
    EXPECT_EQ(SetPixel(c.dc, 0, 0, RGB(1, 2, 3)), RGB(1, 2, 3));
    EXPECT_EQ(c.At(2, 3), 0x010203u);
}

TEST(Drawing, SaveAndRestoreTheDcState)
{
    DibCanvas c(2, 2);
    SetTextColor(c.dc, RGB(1, 1, 1));
    int level = SaveDC(c.dc);
    ASSERT_EQ(level, 1);
    SetTextColor(c.dc, RGB(2, 2, 2));
    HBRUSH brush = CreateSolidBrush(0);
    SelectObject(c.dc, brush);
    EXPECT_FALSE(DeleteObject(brush));
    // -1 names the latest saved state. Restoring it also discards level 1, so the later RestoreDC
    // to level 1 fails.
    ASSERT_TRUE(RestoreDC(c.dc, -1));
    EXPECT_EQ(GetTextColor(c.dc), RGB(1, 1, 1));
    EXPECT_TRUE(DeleteObject(brush)) << "the restore deselected it";
    EXPECT_FALSE(RestoreDC(c.dc, 1));
}

TEST(DeviceCaps, ReportAScreenAt96Dpi)
{
    HDC dc = CreateCompatibleDC(nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 96);
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 32);
    EXPECT_GT(GetDeviceCaps(dc, HORZRES), 0);
    EXPECT_EQ(SetMapMode(dc, MM_TEXT), MM_TEXT);
    // An unsupported mode returns 0, the failure value of SetMapMode.
    EXPECT_EQ(SetMapMode(dc, MM_LOMETRIC), 0) << "only pixel mapping exists";
    DeleteDC(dc);
}

}  // namespace
