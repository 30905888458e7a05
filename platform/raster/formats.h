// Pixel formats: sizes, pitch rules and conversions, for the runtime's locks, copies and
// presentation and for the rasterizer's own reads and writes. Formats are D3DFORMAT
// values.
//
// Pitch rule: a row of an uncompressed surface is width x bytes per pixel rounded up to
// a multiple of 4 bytes; a row of a block-compressed (DXT) surface is one row of 4x4
// blocks, ceil(width / 4) x block bytes (8 for DXT1, 16 for DXT2-5). A surface's size is
// pitch x rows (rows of blocks for DXT).
#pragma once

#include <cstddef>
#include <cstdint>

#include "raster/renderer.h"

namespace raster {

enum class FormatClass : std::uint8_t {
    Color,       // unsigned normalized colour channels
    Luminance,   // L8, A8L8, A4L4
    Alpha,       // A8
    Compressed,  // DXT1-5
    Depth,       // D16, D24S8, ...
    Float,       // R16F, R32F, A16B16G16R16F, A32B32G32R32F
};

struct FormatInfo {
    std::uint32_t format;
    const char* name;          // "D3DFMT_A8R8G8B8"
    FormatClass kind;
    std::uint8_t bytes;        // per pixel, or per 4x4 block when compressed
    std::uint8_t depthBits;    // depth formats
    std::uint8_t stencilBits;  // depth formats
    bool hasAlpha;             // colour formats with a real alpha channel
    bool renderTarget;         // the rasterizer can draw into it
    bool texture;              // the rasterizer can sample it
    bool depthStencil;         // usable as a depth/stencil buffer
};

// Null for a format the rasterizer does not know.
const FormatInfo* FindFormat(std::uint32_t format);

// Pitch in bytes of one row (of blocks for DXT) and byte size of a width x height surface;
// 0 for an unknown format.
std::uint32_t RowPitch(std::uint32_t format, std::uint32_t width);
std::size_t SurfaceBytes(std::uint32_t format, std::uint32_t width, std::uint32_t height);
// Rows (of blocks for DXT) of a surface of this height.
std::uint32_t RowCount(std::uint32_t format, std::uint32_t height);
bool IsCompressed(std::uint32_t format);

// Reads pixel (x, y) of a surface as 0xAARRGGBB (formats without alpha read alpha 255;
// luminance replicates into r, g, b; depth formats read their depth as grey). False for
// a format that cannot be read that way.
bool ReadPixel(const Surface& surface, std::uint32_t x, std::uint32_t y, std::uint32_t* argb);

// Converts a whole surface to X8R8G8B8 (alpha kept as the source has it, 255 when it
// has none) into `out` with `outPitch` bytes per row. False for an unknown format.
bool ConvertToA8R8G8B8(const Surface& source, std::uint32_t* out, std::uint32_t outPitch);

// Writes a colour given as 0xAARRGGBB into every pixel of `rect` (clipped to the surface),
// every sample of it on a multisampled surface.
bool FillRect(const Surface& surface, const Rect& rect, std::uint32_t argb);

// Copies src's srcRect into dst's dstRect, converting formats and scaling with point
// (filter 1 or 0) or bilinear (2) filtering, as StretchRect and UpdateSurface need.
// Same-format copies of the same size are plain byte copies (compressed formats only
// when the rectangles are block aligned). False when the formats cannot be converted.
bool CopyRect(const Surface& src, const Rect& srcRect, const Surface& dst, const Rect& dstRect, std::uint32_t filter);

// Builds level `level` of a 2D mip chain from the level above by a 2x2 box filter (as
// GenerateMipSubLevels and D3DX's default mip filter need). Uncompressed formats only.
bool DownsampleBox(const Surface& src, const Surface& dst);

}  // namespace raster
