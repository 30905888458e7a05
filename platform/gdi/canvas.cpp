/*
 * Maps colours to pixel values, combines rectangles, and fills, inverts, sets or blends pixels
 * inside a clip. The drawing functions first narrow their area to the clip and then index rows
 * without further checks, so a clip reaching outside the canvas would write outside its memory.
 * They store the pixel value as given, so callers drawing on a monochrome canvas should get it
 * from CanvasPixel beforehand.
 */
#include "gdi/canvas.h"

#include <algorithm>

namespace platform::gdi {

std::uint32_t CanvasPixel(const Canvas& canvas, COLORREF color)
{
    std::uint32_t p = PixelFromColorRef(color);
    if (!canvas.monochrome) return p;
    // Nearest of black and white by luminance, as GDI maps colours onto a 1-bit surface.
    unsigned lum = (((p >> 16) & 0xFF) * 299 + ((p >> 8) & 0xFF) * 587 + (p & 0xFF) * 114) / 1000;
    // Pure green has luminance 149 and becomes white; pure red has 76 and becomes black.
    return lum >= 128 ? 0x00FFFFFFu : 0u;
}

RECT Intersect(const RECT& a, const RECT& b)
{
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    // Disjoint inputs would give a negative size. Spans 0..10 and 20..30 give left 20 and right
    // 10, so right is raised to 20 and the result is empty.
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    return r;
}

bool IsEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

RECT Offset(const RECT& r, int dx, int dy) { return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

void Union(RECT* into, const RECT& r)
{
    if (IsEmpty(r)) return;
    // An empty target is replaced, not merged, or a zeroed rectangle would stretch every union to
    // (0, 0).
    if (IsEmpty(*into)) {
        *into = r;
        return;
    }
    into->left = std::min(into->left, r.left);
    into->top = std::min(into->top, r.top);
    into->right = std::max(into->right, r.right);
    into->bottom = std::max(into->bottom, r.bottom);
}

void FillPixels(const Canvas& canvas, const RECT& clip, const RECT& rect, std::uint32_t pixel)
{
    RECT r = Intersect(clip, rect);
    for (int y = r.top; y < r.bottom; ++y) std::fill(canvas.Row(y) + r.left, canvas.Row(y) + r.right, pixel);
}

void InvertPixels(const Canvas& canvas, const RECT& clip, const RECT& rect)
{
    RECT r = Intersect(clip, rect);
    for (int y = r.top; y < r.bottom; ++y) {
        std::uint32_t* row = canvas.Row(y);
        // The mask keeps the unused top byte zero, and black and white swap exactly, so a
        // monochrome canvas stays valid.
        for (int x = r.left; x < r.right; ++x) row[x] = ~row[x] & 0x00FFFFFFu;
    }
}

void PutPixel(const Canvas& canvas, const RECT& clip, int x, int y, std::uint32_t pixel)
{
    if (x < clip.left || x >= clip.right || y < clip.top || y >= clip.bottom) return;
    canvas.Row(y)[x] = pixel;
}

void BlendCoverage(const Canvas& canvas, const RECT& clip, int x, int y, int w, int h, const std::uint8_t* mask,
                   int maskPitch, std::uint32_t pixel)
{
    RECT r = Intersect(clip, RECT{x, y, x + w, y + h});
    const unsigned fr = (pixel >> 16) & 0xFF, fg = (pixel >> 8) & 0xFF, fb = pixel & 0xFF;
    for (int py = r.top; py < r.bottom; ++py) {
        // Mask positions are relative to (x, y), not to the clipped area: with x = -3 and a clip
        // starting at 0, reading begins at mask column 3.
        const std::uint8_t* m = mask + static_cast<std::ptrdiff_t>(py - y) * maskPitch;
        std::uint32_t* row = canvas.Row(py);
        for (int px = r.left; px < r.right; ++px) {
            unsigned c = m[px - x];
            if (c == 0) continue;
            // A monochrome canvas cannot hold a mixture, so coverage of 128 or more paints the
            // pixel and less leaves it alone.
            if (c == 255 || canvas.monochrome) {
                if (c >= 128) row[px] = pixel;
                continue;
            }
            std::uint32_t d = row[px];
            unsigned dr = (d >> 16) & 0xFF, dg = (d >> 8) & 0xFF, db = d & 0xFF;
            unsigned ic = 255 - c;
            // Adding 127 rounds to nearest. White at coverage 128 over black gives 32767 / 255 =
            // 128. The result cannot pass 255, so channels never spill into each other.
            unsigned r8 = (fr * c + dr * ic + 127) / 255;
            unsigned g8 = (fg * c + dg * ic + 127) / 255;
            unsigned b8 = (fb * c + db * ic + 127) / 255;
            row[px] = (r8 << 16) | (g8 << 8) | b8;
        }
    }
}

}  // namespace platform::gdi
