// A canvas is a view of 32-bit pixels (0x00RRGGBB, the byte order of X8R8G8B8 and of
// 32-bit BI_RGB DIBs) that the drawing code writes. Every DC draws through one: a memory
// DC on its selected bitmap, a window DC on the window's framebuffer. A monochrome canvas
// holds only black and white, so drawing on it quantises colours.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace platform::gdi {

struct Canvas {
    std::uint32_t* origin = nullptr;  // pixel (0, 0)
    std::ptrdiff_t pitch = 0;         // pixels from row y to row y + 1 (negative for bottom-up DIBs)
    int width = 0;
    int height = 0;
    bool monochrome = false;

    std::uint32_t* Row(int y) const { return origin + y * pitch; }
    bool Valid() const { return origin != nullptr && width > 0 && height > 0; }
};

inline std::uint32_t PixelFromColorRef(COLORREF c)
{
    return (std::uint32_t(GetRValue(c)) << 16) | (std::uint32_t(GetGValue(c)) << 8) | GetBValue(c);
}

inline COLORREF ColorRefFromPixel(std::uint32_t p)
{
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

// The pixel a colour becomes on this canvas: itself, or black or white on a monochrome one.
std::uint32_t CanvasPixel(const Canvas& canvas, COLORREF color);

// Rectangle helpers; rectangles are half-open [left, right) x [top, bottom).
RECT Intersect(const RECT& a, const RECT& b);
bool IsEmpty(const RECT& r);
RECT Offset(const RECT& r, int dx, int dy);
void Union(RECT* into, const RECT& r);

// Raster primitives, all clipped to `clip` (which must lie within the canvas).
void FillPixels(const Canvas& canvas, const RECT& clip, const RECT& rect, std::uint32_t pixel);
void InvertPixels(const Canvas& canvas, const RECT& clip, const RECT& rect);
void PutPixel(const Canvas& canvas, const RECT& clip, int x, int y, std::uint32_t pixel);

// Blends `pixel` over the canvas with coverage 0..255 per mask byte. The mask is `w` x `h`
// bytes with a row stride of `maskPitch`, placed with its top-left at (x, y).
void BlendCoverage(const Canvas& canvas, const RECT& clip, int x, int y, int w, int h, const std::uint8_t* mask,
                   int maskPitch, std::uint32_t pixel);

}  // namespace platform::gdi
