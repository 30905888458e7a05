// The rectangle helpers: exclusive right and bottom edges, empty results set to (0,0,0,0).
#include <gtest/gtest.h>

#include "windows.h"

namespace {

// One row of the table: two operands, then the expected return value and rectangle for each
// operation. A union flag is missing because every row has a non-empty union.
struct RectCase {
    const char* what;
    RECT a, b;
    BOOL intersects;
    RECT intersection;
    RECT unionRect;
    BOOL subtractNonEmpty;
    RECT difference;
};

// Compares the four edges through EqualRect, so two empty rectangles with different edges do not
// count as the same.
bool Same(const RECT& x, const RECT& y) { return EqualRect(&x, &y) != FALSE; }

TEST(Rectangles, IntersectUnionAndSubtract)
{
    const RECT none = {0, 0, 0, 0};
    // Subtraction shortens the first rectangle only if the second spans it fully in one direction.
    // The top band runs from x = -5 to 15 across 0 to 10 and down to y = 3, leaving {0, 3, 10,
    // 10}; the overlapping corner leaves the first rectangle whole.
    const RectCase cases[] = {
        {"overlapping corner", {0, 0, 10, 10}, {5, 5, 15, 15}, TRUE, {5, 5, 10, 10}, {0, 0, 15, 15}, TRUE, {0, 0, 10, 10}},
        {"edges touching only", {0, 0, 10, 10}, {10, 0, 20, 10}, FALSE, none, {0, 0, 20, 10}, TRUE, {0, 0, 10, 10}},
        {"second inside first", {0, 0, 10, 10}, {2, 2, 4, 4}, TRUE, {2, 2, 4, 4}, {0, 0, 10, 10}, TRUE, {0, 0, 10, 10}},
        {"second covers first", {2, 2, 4, 4}, {0, 0, 10, 10}, TRUE, {2, 2, 4, 4}, {0, 0, 10, 10}, FALSE, none},
        {"top band cut off", {0, 0, 10, 10}, {-5, -5, 15, 3}, TRUE, {0, 0, 10, 3}, {-5, -5, 15, 10}, TRUE, {0, 3, 10, 10}},
        {"right band cut off", {0, 0, 10, 10}, {7, -1, 12, 11}, TRUE, {7, 0, 10, 10}, {0, -1, 12, 11}, TRUE, {0, 0, 7, 10}},
        {"empty second", {0, 0, 10, 10}, {5, 5, 5, 9}, FALSE, none, {0, 0, 10, 10}, TRUE, {0, 0, 10, 10}},
    };
    for (const RectCase& c : cases) {
        // Starts with edges found in no expected result, so a call that forgets to write its
        // output is noticed, also where the result is empty.
        RECT r = {1, 2, 3, 4};
        EXPECT_EQ(IntersectRect(&r, &c.a, &c.b), c.intersects) << c.what;
        EXPECT_TRUE(Same(r, c.intersection)) << c.what;
        EXPECT_TRUE(UnionRect(&r, &c.a, &c.b)) << c.what;
        EXPECT_TRUE(Same(r, c.unionRect)) << c.what;
        EXPECT_EQ(SubtractRect(&r, &c.a, &c.b), c.subtractNonEmpty) << c.what;
        EXPECT_TRUE(Same(r, c.difference)) << c.what;
    }
    RECT r = {1, 1, 2, 2};
    // Two empty operands are the case where a union fails, and the output is still cleared.
    EXPECT_FALSE(UnionRect(&r, &none, &none));
    EXPECT_TRUE(Same(r, none));
    EXPECT_FALSE(IntersectRect(nullptr, &r, &r));
}

TEST(Rectangles, SettersMovesAndTests)
{
    RECT r;
    ASSERT_TRUE(SetRect(&r, 10, 20, 30, 60));
    ASSERT_TRUE(OffsetRect(&r, -10, 5));
    EXPECT_TRUE(Same(r, RECT{0, 25, 20, 65}));
    // Positive amounts push the edges outwards and negative ones pull them in: x grows from 0..20
    // to -2..22, y shrinks from 25..65 to 28..62.
    ASSERT_TRUE(InflateRect(&r, 2, -3));
    EXPECT_TRUE(Same(r, RECT{-2, 28, 22, 62}));
    RECT copy;
    ASSERT_TRUE(CopyRect(&copy, &r));
    EXPECT_TRUE(EqualRect(&copy, &r));
    // Right and bottom are outside the rectangle.
    EXPECT_TRUE(PtInRect(&r, POINT{-2, 28}));
    EXPECT_FALSE(PtInRect(&r, POINT{22, 30}));
    EXPECT_FALSE(PtInRect(&r, POINT{0, 62}));
    EXPECT_FALSE(IsRectEmpty(&r));
    ASSERT_TRUE(SetRectEmpty(&r));
    EXPECT_TRUE(IsRectEmpty(&r));
    // One reversed axis is enough to be empty: right 1 lies left of left 5, although the height is
    // positive.
    const RECT inverted = {5, 5, 1, 9};
    EXPECT_TRUE(IsRectEmpty(&inverted));
    EXPECT_FALSE(PtInRect(&inverted, POINT{3, 6}));
    EXPECT_FALSE(SetRect(nullptr, 0, 0, 1, 1));
    EXPECT_FALSE(OffsetRect(nullptr, 1, 1));
}

}  // namespace
