/*
 * Holds the sample positions inside a pixel and averages a multisampled surface down to one sample
 * per pixel. The index s ties the two together: entry s of a pattern says where the sample kept in
 * image s lies. Resolving checks both surfaces before it writes a pixel, then takes an integer
 * path for the two 8-bit ARGB layouts and a path through float texels for other colour formats. It
 * keeps no state between calls.
 */
#include "raster/multisample.h"

#include <cstring>

#include "raster/d3d_values.h"
#include "raster/formats.h"
#include "raster/texel.h"

namespace raster {

namespace {

constexpr SampleOffset kCentre[1] = {{0, 0}};
constexpr SampleOffset kTwo[2] = {{4, 4}, {-4, -4}};
constexpr SampleOffset kFour[4] = {{-2, -6}, {6, -2}, {-6, 2}, {2, 6}};
constexpr SampleOffset kEight[8] = {{1, -3}, {-1, 3}, {5, 1}, {-3, -5}, {-5, 5}, {-7, -1}, {3, 7}, {7, -7}};
constexpr SampleOffset kSixteen[16] = {{1, 1},  {-1, -3}, {-3, 2}, {4, -1}, {-5, -2}, {2, 5},  {5, 3},  {3, -5},
                                       {-2, 6}, {0, -7},  {-4, -6}, {-6, 4}, {-8, 0}, {7, -4}, {6, 7}, {-7, -8}};

}  // namespace

bool SupportsSampleCount(std::uint32_t samples)
{
    return samples == 1 || samples == 2 || samples == 4 || samples == 8 || samples == 16;
}

// The fallback has a single entry, so a caller that indexes by sample must hold a supported count.
const SampleOffset* SamplePattern(std::uint32_t samples)
{
    switch (samples) {
    case 2: return kTwo;
    case 4: return kFour;
    case 8: return kEight;
    case 16: return kSixteen;
    default: return kCentre;
    }
}

bool ResolveRows(const Surface& source, const Surface& dest, std::uint32_t firstRow, std::uint32_t endRow)
{
    const FormatInfo* f = FindFormat(source.format);
    // The lookup result is tested first because the later terms dereference it. An empty range
    // (firstRow == endRow) passes and succeeds without writing.
    if (!f || !f->renderTarget || f->kind == FormatClass::Depth || source.format != dest.format ||
        source.width != dest.width || source.height != dest.height || !SupportsSampleCount(source.samples) ||
        dest.samples != 1 || !source.bits || !dest.bits || source.pitch < RowPitch(source.format, source.width) ||
        dest.pitch < RowPitch(dest.format, dest.width) || firstRow > endRow || endRow > source.height)
        return false;
    const std::uint32_t n = source.samples;
    const std::size_t image = SampleImageBytes(source);
    if (source.format == d3d::FMT_A8R8G8B8 || source.format == d3d::FMT_X8R8G8B8) {
        // Channel sums of up to 16 samples fit in 12 bits: two channels per 32-bit lane.
        for (std::uint32_t y = firstRow; y < endRow; ++y) {
            const std::uint8_t* in = source.bits + static_cast<std::size_t>(y) * source.pitch;
            std::uint8_t* out = dest.bits + static_cast<std::size_t>(y) * dest.pitch;
            for (std::uint32_t x = 0; x < source.width; ++x) {
                // Each sum keeps its two channels 16 bits apart, so one addition serves both.
                std::uint32_t evenSum = 0, oddSum = 0;  // channels b, r and g, a
                for (std::uint32_t s = 0; s < n; ++s) {
                    std::uint32_t v;
                    std::memcpy(&v, in + s * image + 4 * x, 4);
                    evenSum += v & 0x00FF00FFu;
                    oddSum += (v >> 8) & 0x00FF00FFu;
                }
                // Adding n / 2 to both halves makes the truncating division round to nearest, ties
                // upward: samples 255, 255, 0, 0 give (510 + 2) / 4 = 128. With n = 1 it is zero
                // and the pixel is copied. The largest half, 16 * 255 + 8 = 4088, cannot carry
                // into its neighbour.
                const std::uint32_t half = n / 2 * 0x00010001u;
                evenSum += half;
                oddSum += half;
                const std::uint32_t b = (evenSum & 0xFFFF) / n, r = (evenSum >> 16) / n;
                const std::uint32_t g = (oddSum & 0xFFFF) / n, a = (oddSum >> 16) / n;
                const std::uint32_t v = a << 24 | r << 16 | g << 8 | b;
                std::memcpy(out + 4 * x, &v, 4);
            }
        }
        return true;
    }
    FetchTexel fetch = FetchFor(source.format);
    StoreTexel store = StoreFor(source.format);
    if (!fetch || !store)
        return false;
    // Exact, since every supported count is a power of two.
    const float scale = 1.0f / static_cast<float>(n);
    for (std::uint32_t y = firstRow; y < endRow; ++y)
        for (std::uint32_t x = 0; x < source.width; ++x) {
            float sum[4] = {};
            for (std::uint32_t s = 0; s < n; ++s) {
                float c[4];
                // Only the base pointer moves to image s; pitch and coordinates are the same in
                // every image.
                fetch(source.bits + s * image, source.pitch, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y),
                      c);
                for (int k = 0; k < 4; ++k)
                    sum[k] += c[k];
            }
            for (float& c : sum)
                c *= scale;
            store(dest.bits, dest.pitch, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), sum);
        }
    return true;
}

bool ResolveSamples(const Surface& source, const Surface& dest)
{
    return ResolveRows(source, dest, 0, source.height);
}

}  // namespace raster
