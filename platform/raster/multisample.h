// Multisampling: the sample counts the rasterizer supports, where their samples lie in a
// pixel, and the resolve of a multisampled surface into a single-sample one.
//
// A multisampled surface keeps each sample in an image of its own (raster/renderer.h), so
// the per-pixel stages run on sample s by pointing at image s. The pixel program runs once
// per pixel at the pixel centre; coverage, depth and stencil are per sample, and so is
// blending, since each sample's image holds its own destination colour.
#pragma once

#include <cstddef>
#include <cstdint>

#include "raster/renderer.h"

namespace raster {

constexpr std::uint32_t kMaxSamples = 16;

// Offsets from the pixel centre in 1/16 pixel, x right and y down. These are the standard
// patterns of Direct3D 10.1 and later, which the hardware device's drivers also tend to use:
//   2: (4, 4) (-4, -4)
//   4: (-2, -6) (6, -2) (-6, 2) (2, 6)
//   8: (1, -3) (-1, 3) (5, 1) (-3, -5) (-5, 5) (-7, -1) (3, 7) (7, -7)
//  16: (1, 1) (-1, -3) (-3, 2) (4, -1) (-5, -2) (2, 5) (5, 3) (3, -5)
//      (-2, 6) (0, -7) (-4, -6) (-6, 4) (-8, 0) (7, -4) (6, 7) (-7, -8)
// Every x in a pattern is distinct (and every y), so an edge across the pixel covers a
// share of the samples within 1/n of the share of its area.
struct SampleOffset {
    std::int8_t x, y;
};

// 1, 2, 4, 8 and 16.
bool SupportsSampleCount(std::uint32_t samples);

// The pattern of a supported count (count 1: the centre).
const SampleOffset* SamplePattern(std::uint32_t samples);

// Bytes from one sample's image to the next.
inline std::size_t SampleImageBytes(const Surface& s) { return static_cast<std::size_t>(s.pitch) * s.height; }

// Image `sample` of a multisampled surface as a single-sample surface.
inline Surface SampleImage(const Surface& s, std::uint32_t sample)
{
    Surface image = s;
    image.bits = s.bits + sample * SampleImageBytes(s);
    image.samples = 1;
    return image;
}

// Writes the average of each pixel's samples in `source` (same format and size as
// `dest`, any sample count) into the single-sample `dest`. Colour formats only; false
// for anything else.
bool ResolveSamples(const Surface& source, const Surface& dest);
// The same for rows [firstRow, endRow) only.
bool ResolveRows(const Surface& source, const Surface& dest, std::uint32_t firstRow, std::uint32_t endRow);

}  // namespace raster
