// Shapes, lines, pixels and block transfers on any DC.
#include "gdi/device_context.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace platform::gdi {
namespace {

// Resolves the selected pen, taking the colour of a DC pen from the DC state at the time of
// drawing. On false, for a null pen or a handle that is not a pen, the outputs are left unset and
// callers must not use them.
bool PenColor(const DeviceContext& dc, const Pen** penOut, COLORREF* color)
{
    const Pen* pen = Find<Pen>(dc.state.pen);
    if (!pen || pen->style == PS_NULL) return false;
    *penOut = pen;
    *color = pen->dcPen ? dc.state.dcPenColor : pen->color;
    return true;
}

// On/off run lengths of the styled one-pixel pens.
const std::vector<int>& DashPattern(int style)
{
    // Entries alternate between drawn and skipped pixels, starting with drawn, so each list has an
    // even length. The empty list stands for an unbroken line.
    static const std::vector<int> solid{};
    static const std::vector<int> dash{18, 6};
    static const std::vector<int> dot{3, 3};
    static const std::vector<int> dashDot{9, 6, 3, 6};
    static const std::vector<int> dashDotDot{9, 3, 3, 3, 3, 3};
    switch (style) {
    case PS_DASH: return dash;
    case PS_DOT: return dot;
    case PS_DASHDOT: return dashDot;
    case PS_DASHDOTDOT: return dashDotDot;
    default: return solid;
    }
}

// Tells whether the pixel at `step` along the line is drawn. For {9, 6, 3, 6} the period is 24, so
// step 40 becomes 16; taking off 9 and 6 leaves 1, which falls in the third run, and its even
// index means drawn.
bool DashOn(const std::vector<int>& pattern, int step)
{
    // Also keeps the period below from being zero in the remainder.
    if (pattern.empty()) return true;
    int period = 0;
    for (int n : pattern) period += n;
    int t = step % period;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (t < pattern[i]) return i % 2 == 0;
        t -= pattern[i];
    }
    return true;
}

// Draws the line from (x0, y0) to (x1, y1) in canvas pixels, the end point excluded.
void DrawLine(Surface& surface, int x0, int y0, int x1, int y1, const Pen& pen, std::uint32_t pixel)
{
    const Canvas& canvas = surface.GetCanvas();
    const RECT& clip = surface.Clip();
    const std::vector<int>& pattern = DashPattern(pen.style);
    const int w = pen.width;
    // The two offsets span exactly `w` pixels: width 3 gives -1 to 1, and width 4 gives -1 to 2,
    // with the odd pixel to the right and below.
    const int lo = -(w - 1) / 2, hi = w / 2;  // a square stamp centred on the line
    int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    // Bresenham's algorithm with one error term for both axes; `dy` is kept negative. From (0, 0)
    // to (3, 1) the error starts at 2 and the pixels are (0, 0), (1, 0) and (2, 1). Equal end
    // points draw nothing.
    int err = dx + dy;
    int x = x0, y = y0, step = 0;
    RECT touched{};
    while (x != x1 || y != y1) {
        if (DashOn(pattern, step)) {
            if (w == 1) {
                PutPixel(canvas, clip, x, y, pixel);
            } else {
                FillPixels(canvas, clip, RECT{x + lo, y + lo, x + hi + 1, y + hi + 1}, pixel);
            }
            Union(&touched, RECT{x + lo, y + lo, x + hi + 1, y + hi + 1});
        }
        // Counts the skipped pixels too, or the pattern would never leave a gap.
        ++step;
        // Fixed before either test, since the first one changes `err`; when both hold the step is
        // diagonal.
        int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
    surface.Touch(touched);
}

// The result of a ternary raster operation on 24-bit colours, bit by bit.
std::uint32_t ApplyRop3(DWORD rop, std::uint32_t p, std::uint32_t s, std::uint32_t d)
{
    // Bits 16 to 23 of the code are a truth table: bit i is the result for pattern, source and
    // destination bits that spell i in binary, pattern highest.
    const unsigned code = (rop >> 16) & 0xFF;
    switch (code) {
    case 0xCC: return s;  // SRCCOPY
    case 0xF0: return p;  // PATCOPY
    case 0x00: return 0;
    case 0xFF: return 0x00FFFFFF;
    default: break;
    }
    std::uint32_t result = 0;
    for (unsigned i = 0; i < 8; ++i) {
        // Each set bit adds the places where the three inputs match that combination. In 0x66,
        // bits 1, 2, 5 and 6 are set, the cases where source and destination differ, so the result
        // is their exclusive or.
        if (!(code & (1u << i))) continue;
        std::uint32_t term = ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
        result |= term;
    }
    // The complements set the top byte, which is no part of the colour.
    return result & 0x00FFFFFF;
}

// Compares the half of the truth table with the source bit set against the half with it clear; the
// source matters if they differ. 0xF0 gives 0x30 on both sides, so no source is needed, while 0xCC
// gives 0x33 against 0.
bool RopUsesSource(DWORD rop)
{
    unsigned code = (rop >> 16) & 0xFF;
    return ((code >> 2) & 0x33) != (code & 0x33);
}

// SRCCOPY between two colour or two monochrome surfaces; false when the depths differ.
bool CopyRows(DeviceContext& dst, DeviceContext& src, int x, int y, int cx, int cy, int x1, int y1)
{
    // The source is copied out in full and its surface released at the end of the block before the
    // destination is opened. Both may be the same DC, and the buffer lets overlapping areas copy
    // correctly in any direction.
    std::vector<std::uint32_t> rows;
    RECT from{};
    bool srcMono = false;
    {
        Surface s(src);
        if (!s.Ok()) return false;
        srcMono = s.GetCanvas().monochrome;
        POINT o = s.Origin();
        from = Intersect(s.Clip(), RECT{x1 + o.x, y1 + o.y, x1 + o.x + cx, y1 + o.y + cy});
        // Nothing readable means nothing to copy, which counts as done.
        if (IsEmpty(from)) return true;
        const int w = from.right - from.left;
        rows.resize(static_cast<std::size_t>(w) * (from.bottom - from.top));
        for (int j = from.top; j < from.bottom; ++j)
            std::copy(s.GetCanvas().Row(j) + from.left, s.GetCanvas().Row(j) + from.right,
                      rows.begin() + static_cast<std::ptrdiff_t>(j - from.top) * w);
        // The canvas offset of the source has to come off here, because the destination has its
        // own.
        from = Offset(from, -o.x, -o.y);  // in source logical coordinates
    }
    Surface d(dst);
    if (!d.Ok()) return true;
    // Nothing has been written yet, so the caller can still take the converting path.
    if (d.GetCanvas().monochrome != srcMono) return false;
    const POINT o = d.Origin();
    const int w = from.right - from.left;
    // Where the readable source part lands, then clipped to the destination.
    const RECT target = Offset(from, x - x1 + o.x, y - y1 + o.y);
    const RECT area = Intersect(d.Clip(), target);
    for (int py = area.top; py < area.bottom; ++py) {
        // Skips the buffered rows and columns that the destination clip cut off; `w` stays the
        // width of the buffer, not of the clipped area.
        const std::uint32_t* in = rows.data() + static_cast<std::ptrdiff_t>(py - target.top) * w + (area.left - target.left);
        std::uint32_t* out = d.GetCanvas().Row(py) + area.left;
        for (int i = 0; i < area.right - area.left; ++i) out[i] = in[i] & 0x00FFFFFF;
    }
    d.Touch(area);
    return true;
}

}  // namespace

}  // namespace platform::gdi

using namespace platform::gdi;

extern "C" {

int WINAPI FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr)
{
    DeviceContext* dc = FindDc(hDC);
    if (!dc || !lprc) return 0;
    COLORREF color;
    // A brush that exists but paints nothing, such as the null brush, is a success; a handle that
    // is no brush is a failure.
    if (!BrushColor(dc, hbr, &color)) return hbr && (Find<Brush>(hbr) != nullptr) ? 1 : 0;
    Surface surface(*dc);
    // Having no visible area to draw on still counts as success.
    if (!surface.Ok()) return 1;
    RECT r = surface.ToCanvas(*lprc);
    FillPixels(surface.GetCanvas(), surface.Clip(), r, CanvasPixel(surface.GetCanvas(), color));
    surface.Touch(r);
    return 1;
}

int WINAPI FrameRect(HDC hDC, const RECT* lprc, HBRUSH hbr)
{
    DeviceContext* dc = FindDc(hDC);
    if (!dc || !lprc) return 0;
    COLORREF color;
    if (!BrushColor(dc, hbr, &color)) return hbr && (Find<Brush>(hbr) != nullptr) ? 1 : 0;
    Surface surface(*dc);
    if (!surface.Ok()) return 1;
    RECT r = surface.ToCanvas(*lprc);
    // Without this test a rectangle of zero width would still get a one-pixel column from the edge
    // fills below.
    if (IsEmpty(r)) return 1;
    std::uint32_t pixel = CanvasPixel(surface.GetCanvas(), color);
    const Canvas& c = surface.GetCanvas();
    const RECT& clip = surface.Clip();
    // The four strips lie inside the rectangle and overlap at the corners, which does no harm with
    // a plain colour.
    FillPixels(c, clip, RECT{r.left, r.top, r.right, r.top + 1}, pixel);
    FillPixels(c, clip, RECT{r.left, r.bottom - 1, r.right, r.bottom}, pixel);
    FillPixels(c, clip, RECT{r.left, r.top, r.left + 1, r.bottom}, pixel);
    FillPixels(c, clip, RECT{r.right - 1, r.top, r.right, r.bottom}, pixel);
    surface.Touch(r);
    return 1;
}

BOOL WINAPI InvertRect(HDC hDC, const RECT* lprc)
{
    DeviceContext* dc = FindDc(hDC);
    if (!dc || !lprc) return FALSE;
    Surface surface(*dc);
    if (!surface.Ok()) return TRUE;
    RECT r = surface.ToCanvas(*lprc);
    InvertPixels(surface.GetCanvas(), surface.Clip(), r);
    surface.Touch(r);
    return TRUE;
}

BOOL WINAPI DrawFocusRect(HDC hDC, const RECT* lprc)
{
    DeviceContext* dc = FindDc(hDC);
    if (!dc || !lprc) return FALSE;
    Surface surface(*dc);
    if (!surface.Ok()) return TRUE;
    RECT r = surface.ToCanvas(*lprc);
    if (IsEmpty(r)) return TRUE;
    const Canvas& c = surface.GetCanvas();
    const RECT& clip = surface.Clip();
    // A dotted frame drawn by inversion, so drawing it twice removes it.
    auto invert = [&](int x, int y) {
        // Writes to the row directly, so the clip test has to be done here.
        if (x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom) c.Row(y)[x] ^= 0x00FFFFFF;
    };
    // The dots are counted from the rectangle's own corner, so a second call with the same
    // rectangle hits the same pixels.
    for (int x = r.left; x < r.right; x += 2) {
        invert(x, r.top);
        // In a rectangle one pixel high both edges are the same row, and inverting it twice would
        // erase the dots.
        if (r.bottom - 1 > r.top) invert(x, r.bottom - 1);
    }
    // Leaves out the top and bottom rows, whose corner dots are already inverted. For rows 0 to 4
    // just y = 2 is left.
    for (int y = r.top + 2; y < r.bottom - 1; y += 2) {
        invert(r.left, y);
        if (r.right - 1 > r.left) invert(r.right - 1, y);
    }
    surface.Touch(r);
    return TRUE;
}

BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT lppt)
{
    DeviceContext* dc = FindDc(hdc);
    if (!dc) return FALSE;
    // The old position has to be handed out before it is overwritten.
    if (lppt) *lppt = dc->state.position;
    dc->state.position = POINT{x, y};
    return TRUE;
}

BOOL WINAPI GetCurrentPositionEx(HDC hdc, LPPOINT lppt)
{
    DeviceContext* dc = FindDc(hdc);
    if (!dc || !lppt) return FALSE;
    *lppt = dc->state.position;
    return TRUE;
}

BOOL WINAPI LineTo(HDC hdc, int x, int y)
{
    DeviceContext* dc = FindDc(hdc);
    if (!dc) return FALSE;
    POINT from = dc->state.position;
    // The position moves before the pen and the surface are checked, so it advances even when
    // nothing can be drawn.
    dc->state.position = POINT{x, y};
    const Pen* pen = nullptr;
    COLORREF color;
    if (!PenColor(*dc, &pen, &color)) return TRUE;
    Surface surface(*dc);
    if (!surface.Ok()) return TRUE;
    POINT o = surface.Origin();
    // The end pixel is left out, so a following LineTo starts on it without painting it twice.
    DrawLine(surface, from.x + o.x, from.y + o.y, x + o.x, y + o.y, *pen, CanvasPixel(surface.GetCanvas(), color));
    return TRUE;
}

BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom)
{
    DeviceContext* dc = FindDc(hdc);
    if (!dc) return FALSE;
    if (right < left) std::swap(left, right);
    if (bottom < top) std::swap(top, bottom);
    if (right - left < 2 || bottom - top < 2) return TRUE;  // GDI draws nothing this thin
    Surface surface(*dc);
    if (!surface.Ok()) return TRUE;
    const Canvas& c = surface.GetCanvas();
    RECT r = surface.ToCanvas(RECT{left, top, right, bottom});
    const Pen* pen = nullptr;
    COLORREF penColor;
    bool hasPen = PenColor(*dc, &pen, &penColor);
    int w = hasPen ? pen->width : 0;
    COLORREF brushColor;
    // The inside is filled first and the frame goes over it. With a pen the fill stays one pixel
    // in from each edge; without one it covers the whole rectangle.
    if (BrushColor(dc, static_cast<HBRUSH>(dc->state.brush), &brushColor)) {
        RECT inner = hasPen ? RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1} : r;
        FillPixels(c, surface.Clip(), inner, CanvasPixel(c, brushColor));
    }
    if (hasPen) {
        std::uint32_t pixel = CanvasPixel(c, penColor);
        if (pen->style == PS_SOLID || pen->style == PS_INSIDEFRAME) {
            // Wide pens are centred on the frame, or kept inside it by PS_INSIDEFRAME.
            RECT f = r;
            if (pen->style == PS_SOLID && w > 1) {
                // For width 3 and a rectangle from 10 to 20, `grow` is 1 and the frame runs from 9
                // to 21: the left strip covers 9 to 11, centred on pixel 10, and the right one 18
                // to 20, centred on 19.
                int grow = (w - 1) / 2;
                f = RECT{r.left - grow, r.top - grow, r.right - 1 - grow + w, r.bottom - 1 - grow + w};
            }
            FillPixels(c, surface.Clip(), RECT{f.left, f.top, f.right, f.top + w}, pixel);
            FillPixels(c, surface.Clip(), RECT{f.left, f.bottom - w, f.right, f.bottom}, pixel);
            FillPixels(c, surface.Clip(), RECT{f.left, f.top, f.left + w, f.bottom}, pixel);
            FillPixels(c, surface.Clip(), RECT{f.right - w, f.top, f.right, f.bottom}, pixel);
            // The frame of a wide pen can lie outside the rectangle, so the touched area has to
            // grow with it.
            Union(&r, f);
        } else {
            // Goes round the frame in one direction. Each line leaves out its end point, where the
            // next one starts, so no corner is drawn twice; the dash pattern starts anew on each
            // side.
            DrawLine(surface, r.left, r.top, r.right - 1, r.top, *pen, pixel);
            DrawLine(surface, r.right - 1, r.top, r.right - 1, r.bottom - 1, *pen, pixel);
            DrawLine(surface, r.right - 1, r.bottom - 1, r.left, r.bottom - 1, *pen, pixel);
            DrawLine(surface, r.left, r.bottom - 1, r.left, r.top, *pen, pixel);
        }
    }
    surface.Touch(r);
    return TRUE;
}

COLORREF WINAPI SetPixel(HDC hdc, int x, int y, COLORREF color)
{
    DeviceContext* dc = FindDc(hdc);
    if (!dc) return CLR_INVALID;
    Surface surface(*dc);
    if (!surface.Ok()) return CLR_INVALID;
    POINT o = surface.Origin();
    const RECT& clip = surface.Clip();
    int px = x + o.x, py = y + o.y;
    if (px < clip.left || px >= clip.right || py < clip.top || py >= clip.bottom) return CLR_INVALID;
    std::uint32_t pixel = CanvasPixel(surface.GetCanvas(), color);
    surface.GetCanvas().Row(py)[px] = pixel;
    surface.Touch(RECT{px, py, px + 1, py + 1});
    // Returns the colour as stored, which can differ from the one asked for when the canvas cannot
    // hold it.
    return ColorRefFromPixel(pixel);
}

COLORREF WINAPI GetPixel(HDC hdc, int x, int y)
{
    DeviceContext* dc = FindDc(hdc);
    if (!dc) return CLR_INVALID;
    Surface surface(*dc);
    if (!surface.Ok()) return CLR_INVALID;
    POINT o = surface.Origin();
    const RECT& clip = surface.Clip();
    int px = x + o.x, py = y + o.y;
    // Reading obeys the clip as well: a pixel outside it gives CLR_INVALID.
    if (px < clip.left || px >= clip.right || py < clip.top || py >= clip.bottom) return CLR_INVALID;
    return ColorRefFromPixel(surface.GetCanvas().Row(py)[px]);
}

BOOL WINAPI PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop)
{
    // Refused because the call below passes no source DC.
    if (RopUsesSource(rop)) return FALSE;
    return BitBlt(hdc, x, y, w, h, nullptr, 0, 0, rop);
}

BOOL WINAPI BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop)
{
    DeviceContext* dst = FindDc(hdc);
    if (!dst) return FALSE;
    const bool usesSource = RopUsesSource(rop);
    DeviceContext* src = usesSource ? FindDc(hdcSrc) : nullptr;
    if (usesSource && !src) return FALSE;
    // A negative extent means the area lies on the other side of the given point. x = 50 with cx =
    // -10 becomes x = 40 with cx = 10, and the source moves along, so nothing is mirrored.
    if (cx < 0) {
        x += cx;
        x1 += cx;
        cx = -cx;
    }
    if (cy < 0) {
        y += cy;
        y1 += cy;
        cy = -cy;
    }
    if (cx == 0 || cy == 0) return TRUE;

    // A plain copy between surfaces of one depth moves whole rows.
    if (rop == SRCCOPY && usesSource && CopyRows(*dst, *src, x, y, cx, cy, x1, y1)) return TRUE;

    // Read the source first (it may be the destination), converting between colour and
    // monochrome as GDI does: a monochrome source's black takes the destination's text
    // colour and its white the background colour; a colour source becomes white where it
    // equals the source DC's background colour and black elsewhere.
    std::vector<std::uint32_t> srcPixels;
    // Marks the source pixels that could be read. The others leave the destination as it is,
    // instead of entering the operation as black.
    std::vector<std::uint8_t> srcValid;
    bool srcMono = false;
    if (usesSource) {
        Surface s(*src);
        srcPixels.assign(static_cast<std::size_t>(cx) * cy, 0);
        srcValid.assign(static_cast<std::size_t>(cx) * cy, 0);
        if (s.Ok()) {
            srcMono = s.GetCanvas().monochrome;
            POINT o = s.Origin();
            const RECT& clip = s.Clip();
            for (int j = 0; j < cy; ++j) {
                int sy = y1 + j + o.y;
                if (sy < clip.top || sy >= clip.bottom) continue;
                const std::uint32_t* row = s.GetCanvas().Row(sy);
                for (int i = 0; i < cx; ++i) {
                    int sx = x1 + i + o.x;
                    if (sx < clip.left || sx >= clip.right) continue;
                    srcPixels[static_cast<std::size_t>(j) * cx + i] = row[sx] & 0x00FFFFFF;
                    srcValid[static_cast<std::size_t>(j) * cx + i] = 1;
                }
            }
        }
    }

    Surface d(*dst);
    if (!d.Ok()) return TRUE;
    const Canvas& canvas = d.GetCanvas();
    const bool dstMono = canvas.monochrome;
    COLORREF patColor = 0;
    // The pattern is one plain colour; `patColor` starts as black for the case where the brush
    // gives none.
    BrushColor(dst, static_cast<HBRUSH>(dst->state.brush), &patColor);
    const std::uint32_t pattern = CanvasPixel(canvas, patColor);
    const std::uint32_t monoBlack = PixelFromColorRef(dst->state.textColor);
    const std::uint32_t monoWhite = PixelFromColorRef(dst->state.bkColor);
    const std::uint32_t srcBk = src ? PixelFromColorRef(src->state.bkColor) : 0;
    POINT o = d.Origin();
    // Clipping keeps i and j below within 0 to cx - 1 and 0 to cy - 1, so the index into the
    // source buffers stays in range.
    RECT area = Intersect(d.Clip(), RECT{x + o.x, y + o.y, x + o.x + cx, y + o.y + cy});
    for (int py = area.top; py < area.bottom; ++py) {
        std::uint32_t* row = canvas.Row(py);
        int j = py - (y + o.y);
        for (int px = area.left; px < area.right; ++px) {
            int i = px - (x + o.x);
            std::uint32_t s = 0;
            if (usesSource) {
                std::size_t k = static_cast<std::size_t>(j) * cx + i;
                if (!srcValid[k]) continue;  // nothing to read there
                s = srcPixels[k];
                if (srcMono && !dstMono) s = s ? monoWhite : monoBlack;
                else if (!srcMono && dstMono) s = s == srcBk ? 0x00FFFFFF : 0;
            }
            // The old destination pixel takes part in the operation, so it is read before being
            // overwritten.
            std::uint32_t out = ApplyRop3(rop, pattern, s, row[px] & 0x00FFFFFF);
            // A monochrome canvas may hold just black or white, but mixed operations can yield
            // other values; those go through CanvasPixel to be reduced.
            if (dstMono) out = out ? ((out & 0x00FFFFFF) == 0x00FFFFFF ? 0x00FFFFFF : CanvasPixel(canvas, ColorRefFromPixel(out))) : 0;
            row[px] = out;
        }
    }
    d.Touch(area);
    return TRUE;
}

}  // extern "C"
