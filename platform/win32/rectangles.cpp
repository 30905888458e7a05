// The rectangle helpers of the window system. All of them fail (FALSE) on a null
// pointer; the results of IntersectRect, UnionRect and SubtractRect are set to the
// empty rectangle when there is nothing to return, as on Windows.
#include <algorithm>

#include "windows.h"

namespace {

// Right and bottom are exclusive, so equal edges already mean empty, and so do inverted ones: {5,
// 0, 5, 10} has no width.
bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

}  // namespace

BOOL WINAPI SetRect(LPRECT lprc, int xLeft, int yTop, int xRight, int yBottom)
{
    if (!lprc)
        return FALSE;
    *lprc = {xLeft, yTop, xRight, yBottom};
    return TRUE;
}

BOOL WINAPI SetRectEmpty(LPRECT lprc) { return SetRect(lprc, 0, 0, 0, 0); }

BOOL WINAPI CopyRect(LPRECT lprcDst, const RECT* lprcSrc)
{
    if (!lprcDst || !lprcSrc)
        return FALSE;
    *lprcDst = *lprcSrc;
    return TRUE;
}

BOOL WINAPI InflateRect(LPRECT lprc, int dx, int dy)
{
    if (!lprc)
        return FALSE;
    // Each side moves, so the width changes by twice dx. Negative values shrink, and nothing stops
    // the edges from crossing: {10, 10, 20, 20} with -6, -6 becomes {16, 16, 14, 14}, which counts
    // as empty, yet the call returns TRUE.
    lprc->left -= dx;
    lprc->top -= dy;
    lprc->right += dx;
    lprc->bottom += dy;
    return TRUE;
}

BOOL WINAPI OffsetRect(LPRECT lprc, int dx, int dy)
{
    if (!lprc)
        return FALSE;
    lprc->left += dx;
    lprc->right += dx;
    lprc->top += dy;
    lprc->bottom += dy;
    return TRUE;
}

BOOL WINAPI IntersectRect(LPRECT lprcDst, const RECT* lprcSrc1, const RECT* lprcSrc2)
{
    if (!lprcDst || !lprcSrc1 || !lprcSrc2)
        return FALSE;
    // Built in a local before the destination is written, so the destination may be one of the
    // sources. Rectangles that only touch give nothing: right edge 10 against left edge 10 yields
    // zero width.
    const RECT r = {std::max(lprcSrc1->left, lprcSrc2->left), std::max(lprcSrc1->top, lprcSrc2->top),
                    std::min(lprcSrc1->right, lprcSrc2->right), std::min(lprcSrc1->bottom, lprcSrc2->bottom)};
    if (Empty(*lprcSrc1) || Empty(*lprcSrc2) || Empty(r)) {
        SetRectEmpty(lprcDst);
        return FALSE;
    }
    *lprcDst = r;
    return TRUE;
}

BOOL WINAPI UnionRect(LPRECT lprcDst, const RECT* lprcSrc1, const RECT* lprcSrc2)
{
    if (!lprcDst || !lprcSrc1 || !lprcSrc2)
        return FALSE;
    // An empty source adds nothing.
    const bool empty1 = Empty(*lprcSrc1), empty2 = Empty(*lprcSrc2);
    if (empty1 && empty2) {
        SetRectEmpty(lprcDst);
        return FALSE;
    }
    // The coordinates of an empty source must stay out of the min/max below: {0, 0, 0, 0} joined
    // with {50, 50, 60, 60} would otherwise stretch to {0, 0, 60, 60}.
    if (empty1 || empty2) {
        *lprcDst = empty1 ? *lprcSrc2 : *lprcSrc1;
        return TRUE;
    }
    *lprcDst = {std::min(lprcSrc1->left, lprcSrc2->left), std::min(lprcSrc1->top, lprcSrc2->top),
                std::max(lprcSrc1->right, lprcSrc2->right), std::max(lprcSrc1->bottom, lprcSrc2->bottom)};
    return TRUE;
}

BOOL WINAPI SubtractRect(LPRECT lprcDst, const RECT* lprcSrc1, const RECT* lprcSrc2)
{
    if (!lprcDst || !lprcSrc1 || !lprcSrc2)
        return FALSE;
    // The first rectangle, shrunk only where the second covers a whole side of it (the
    // result must stay a rectangle).
    RECT r = *lprcSrc1;
    RECT overlap;
    if (IntersectRect(&overlap, lprcSrc1, lprcSrc2)) {
        // The overlap lies inside r, so matching both opposite edges means the second rectangle
        // spans r completely in that direction.
        const bool fullWidth = overlap.left == r.left && overlap.right == r.right;
        const bool fullHeight = overlap.top == r.top && overlap.bottom == r.bottom;
        if (fullWidth && fullHeight) {
            SetRectEmpty(lprcDst);
            return FALSE;
        }
        if (fullWidth) {
            // {0, 0, 100, 100} minus {0, 0, 100, 30} leaves {0, 30, 100, 100}. A band from 40 to
            // 60 touches neither edge, so r stays whole.
            if (overlap.top == r.top)
                r.top = overlap.bottom;
            else if (overlap.bottom == r.bottom)
                r.bottom = overlap.top;
        } else if (fullHeight) {
            if (overlap.left == r.left)
                r.left = overlap.right;
            else if (overlap.right == r.right)
                r.right = overlap.left;
        }
    }
    // Reached with an empty r only when the first source was empty, because the partial cuts above
    // always leave something.
    if (Empty(r)) {
        SetRectEmpty(lprcDst);
        return FALSE;
    }
    *lprcDst = r;
    return TRUE;
}

BOOL WINAPI EqualRect(const RECT* lprc1, const RECT* lprc2)
{
    if (!lprc1 || !lprc2)
        return FALSE;
    return lprc1->left == lprc2->left && lprc1->top == lprc2->top && lprc1->right == lprc2->right &&
           lprc1->bottom == lprc2->bottom;
}

// A null pointer counts as an empty rectangle, so it gives TRUE here.
BOOL WINAPI IsRectEmpty(const RECT* lprc) { return !lprc || Empty(*lprc); }

BOOL WINAPI PtInRect(const RECT* lprc, POINT pt)
{
    // Left and top belong to the rectangle, right and bottom do not, so neighbours sharing an edge
    // never both contain a point.
    return lprc && pt.x >= lprc->left && pt.x < lprc->right && pt.y >= lprc->top && pt.y < lprc->bottom;
}
