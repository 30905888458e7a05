// Reading and writing single pixels of every format, as float RGBA in [0, 1] (float
// formats unclamped). Shared by the formats module, the sampler and the per-pixel
// operations; the hot paths instantiate these per format so that no format test runs
// per pixel.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "raster/d3d_values.h"

namespace raster {

// Decodes texel (x, y) of a surface. For DXT formats (x, y) is a texel, and `row` points
// at the surface's first byte (the block is found from x and y).
using FetchTexel = void (*)(const std::uint8_t* bits, std::uint32_t pitch, std::int32_t x, std::int32_t y,
                            float out[4]);
// Encodes a colour into pixel (x, y).
using StoreTexel = void (*)(std::uint8_t* bits, std::uint32_t pitch, std::int32_t x, std::int32_t y,
                            const float in[4]);

// Null for formats without that operation.
FetchTexel FetchFor(std::uint32_t format);
StoreTexel StoreFor(std::uint32_t format);

inline float Unorm(std::uint32_t v, std::uint32_t max) { return static_cast<float>(v) * (1.0f / static_cast<float>(max)); }

inline std::uint32_t ToUnorm(float f, std::uint32_t max)
{
    // NaN and negatives go to 0.
    if (!(f > 0.0f))
        return 0;
    if (f >= 1.0f)
        return max;
    return static_cast<std::uint32_t>(f * static_cast<float>(max) + 0.5f);
}

float HalfToFloat(std::uint16_t h);
std::uint16_t FloatToHalf(float f);

// Decodes one 4x4 DXT block into 16 ARGB colours (row-major).
void DecodeDxtBlock(std::uint32_t format, const std::uint8_t* block, std::uint32_t out[16]);

}  // namespace raster
