// Eight-lane building blocks that the compiled tier's AVX2 routines share: plane
// evaluation, texture addressing in 1/256 texel and texel reads. Each repeats its narrow
// counterpart (pixel.cpp's Eval, raster/sampler_sse2.cpp) operation for operation.
// Include only in files whose callers are RASTER_AVX2 functions.
#pragma once

#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "raster/d3d_values.h"
#include "raster/jit/color_write_avx2.h"
#include "raster/jit/avx2.h"
#include "raster/pipeline.h"
#include "raster/quad_batch.h"

namespace raster::jit {

// base + dx * (block x - x0) + dy * (block y - y0), then + dx * lane x + dy * lane y;
// at[]: block x, block y (measured from the reference point), lane x, lane y.
RASTER_AVX2 inline __m256 EvalPlane(const Plane& p, const __m256* at)
{
    const __m256 dx = _mm256_set1_ps(p.dx), dy = _mm256_set1_ps(p.dy);
    const __m256 block = _mm256_add_ps(_mm256_add_ps(_mm256_set1_ps(p.base), _mm256_mul_ps(dx, at[0])),
                                       _mm256_mul_ps(dy, at[1]));
    return _mm256_add_ps(_mm256_add_ps(block, _mm256_mul_ps(dx, at[2])), _mm256_mul_ps(dy, at[3]));
}

// Where lanes h..h+7 of a batch lie, as pixel.cpp measures them: their block from the
// primitive's reference point, and their place inside the block.
RASTER_AVX2 inline void LanePositions(const Primitive& p, const QuadBatch& batch, int h, __m256 at[4])
{
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(batch.x + h));
    const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(batch.y + h));
    const __m256i block = _mm256_set1_epi32(~3), lane = _mm256_set1_epi32(3);
    at[0] = _mm256_sub_ps(_mm256_cvtepi32_ps(_mm256_and_si256(x, block)), _mm256_set1_ps(p.x0));
    at[1] = _mm256_sub_ps(_mm256_cvtepi32_ps(_mm256_and_si256(y, block)), _mm256_set1_ps(p.y0));
    at[2] = _mm256_cvtepi32_ps(_mm256_and_si256(x, lane));
    at[3] = _mm256_cvtepi32_ps(_mm256_and_si256(y, lane));
}

// x >= n ? x - n : x.
RASTER_AVX2 inline __m256i WrapDown(__m256i x, __m256i n, __m256i nMinus1)
{
    return _mm256_sub_epi32(x, _mm256_and_si256(_mm256_cmpgt_epi32(x, nMinus1), n));
}

// A coordinate wrapped or clamped to [0, n).
template <std::uint32_t Mode>
RASTER_AVX2 inline __m256i AddressLanes(__m256i x, __m256i n, __m256i nMinus1)
{
    if (Mode == d3d::TADDRESS_WRAP)
        return WrapDown(_mm256_add_epi32(x, _mm256_and_si256(_mm256_srai_epi32(x, 31), n)), n, nMinus1);
    x = _mm256_andnot_si256(_mm256_srai_epi32(x, 31), x);
    const __m256i over = _mm256_cmpgt_epi32(x, nMinus1);
    return _mm256_or_si256(_mm256_and_si256(over, nMinus1), _mm256_andnot_si256(over, x));
}

// floor(x) for x well inside the int32 range: truncated, less one where that rounded up.
RASTER_AVX2 inline __m256i FloorLanes(__m256 x)
{
    const __m256i truncated = _mm256_cvttps_epi32(x);
    return _mm256_add_epi32(truncated, _mm256_castps_si256(_mm256_cmp_ps(_mm256_cvtepi32_ps(truncated), x, _CMP_GT_OS)));
}

// A texture coordinate's first steps, which do not depend on the level: NaN to 0,
// clamped, wrapped to [0, 1] under WRAP.
template <std::uint32_t Mode>
RASTER_AVX2 inline __m256 ReducedLanes(__m256 u)
{
    u = _mm256_and_ps(u, _mm256_cmp_ps(u, u, _CMP_ORD_Q));
    u = _mm256_min_ps(_mm256_set1_ps(1048576.0f), _mm256_max_ps(_mm256_set1_ps(-1048576.0f), u));
    if (Mode == d3d::TADDRESS_WRAP) {
        const __m256 fl = _mm256_cvtepi32_ps(_mm256_cvttps_epi32(u));
        u = _mm256_sub_ps(u, _mm256_sub_ps(fl, _mm256_and_ps(_mm256_cmp_ps(fl, u, _CMP_GT_OS), _mm256_set1_ps(1.0f))));
    }
    return u;
}

// A reduced coordinate in 1/256 texel: scaled by the size less the filter's half-texel
// offset, clamped to [lo, hi], rounded to nearest.
RASTER_AVX2 inline __m256i ScaledLanes(__m256 u, __m256 size, __m256 offset, __m256 hi, __m256 lo)
{
    __m256 t = _mm256_sub_ps(_mm256_mul_ps(u, size), offset);
    t = _mm256_min_ps(hi, _mm256_max_ps(lo, t));
    return FloorLanes(_mm256_add_ps(_mm256_mul_ps(t, _mm256_set1_ps(256.0f)), _mm256_set1_ps(0.5f)));
}

// A texture coordinate in 1/256 texel, clamped to [-2, hi] in texel space.
template <std::uint32_t Mode>
RASTER_AVX2 inline __m256i FixedLanes(__m256 u, __m256 size, __m256 offset, __m256 hi)
{
    return ScaledLanes(ReducedLanes<Mode>(u), size, offset, hi, _mm256_set1_ps(-2.0f));
}

// One level of a 32-bit texture as the lanes address it.
struct ArgbLevel {
    __m256 sizeX, sizeY, offset, hiX, hiY;
    __m256i nx, ny, nx1, ny1, pitch;
    const std::uint8_t* bits;

    RASTER_AVX2 ArgbLevel(const Surface& level, bool linear)
    {
        const auto w = static_cast<std::int32_t>(level.width), h = static_cast<std::int32_t>(level.height);
        const float fw = static_cast<float>(w), fh = static_cast<float>(h);
        sizeX = _mm256_set1_ps(fw);
        sizeY = _mm256_set1_ps(fh);
        offset = _mm256_set1_ps(linear ? 0.5f : 0.0f);
        hiX = _mm256_set1_ps(fw + 2.0f);
        hiY = _mm256_set1_ps(fh + 2.0f);
        nx = _mm256_set1_epi32(w);
        ny = _mm256_set1_epi32(h);
        nx1 = _mm256_set1_epi32(w - 1);
        ny1 = _mm256_set1_epi32(h - 1);
        pitch = _mm256_set1_epi32(static_cast<int>(level.pitch));
        bits = level.bits;
    }
};

// Where eight lanes read: one level for all, or a level per lane.
struct OneBase {
    const std::uint8_t* bits;
    const std::uint8_t* operator[](int) const { return bits; }
};
struct LaneBases {
    const std::uint8_t* bits[8];
    const std::uint8_t* operator[](int i) const { return bits[i]; }
};

// Eight texels at byte offsets from each lane's base. Scalar reads: on the CPUs this was
// measured on (AMD Zen), VPGATHERDD is slower than eight loads.
template <class Bases>
RASTER_AVX2 inline __m256i Gather(const Bases& bases, __m256i offsets)
{
    alignas(32) std::uint32_t at[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(at), offsets);
    std::uint32_t t[8];
    for (int i = 0; i < 8; ++i)
        std::memcpy(&t[i], bases[i] + at[i], 4);
    return _mm256_setr_epi32(static_cast<int>(t[0]), static_cast<int>(t[1]), static_cast<int>(t[2]),
                             static_cast<int>(t[3]), static_cast<int>(t[4]), static_cast<int>(t[5]),
                             static_cast<int>(t[6]), static_cast<int>(t[7]));
}

RASTER_AVX2 inline __m256i Gather(const std::uint8_t* bits, __m256i offsets) { return Gather(OneBase{bits}, offsets); }

// The point-sampled texels under eight lanes' (u, v).
template <std::uint32_t Mode>
RASTER_AVX2 inline __m256i PointTexels(const ArgbLevel& l, __m256 u, __m256 v)
{
    const __m256i fx = FixedLanes<Mode>(u, l.sizeX, l.offset, l.hiX);
    const __m256i fy = FixedLanes<Mode>(v, l.sizeY, l.offset, l.hiY);
    const __m256i cx = AddressLanes<Mode>(_mm256_srai_epi32(fx, 8), l.nx, l.nx1);
    const __m256i cy = AddressLanes<Mode>(_mm256_srai_epi32(fy, 8), l.ny, l.ny1);
    return Gather(l.bits, _mm256_add_epi32(_mm256_mullo_epi32(cy, l.pitch), _mm256_slli_epi32(cx, 2)));
}

// Channel byte at `shift` as a float in [0, 1].
RASTER_AVX2 inline __m256 Channel(__m256i texels, int shift)
{
    const __m256i byte = _mm256_and_si256(_mm256_srli_epi32(texels, shift), _mm256_set1_epi32(0xFF));
    return _mm256_mul_ps(_mm256_cvtepi32_ps(byte), _mm256_set1_ps(1.0f / 255.0f));
}

// The texel at each offset and its right neighbour, as two vectors.
template <class Bases>
RASTER_AVX2 inline void GatherPairs(const Bases& bases, __m256i offsets, __m256i* left, __m256i* right)
{
    alignas(32) std::uint32_t at[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(at), offsets);
    long long pair[8];
    for (int i = 0; i < 8; ++i)
        std::memcpy(&pair[i], bases[i] + at[i], 8);
    const __m256 a = _mm256_castsi256_ps(_mm256_setr_epi64x(pair[0], pair[1], pair[2], pair[3]));
    const __m256 b = _mm256_castsi256_ps(_mm256_setr_epi64x(pair[4], pair[5], pair[6], pair[7]));
    // Even words are the left texels, odd the right; the shuffle works inside 128-bit
    // halves, the permute puts the lanes back in order.
    *left = _mm256_permute4x64_epi64(_mm256_castps_si256(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0))),
                                     _MM_SHUFFLE(3, 1, 2, 0));
    *right = _mm256_permute4x64_epi64(_mm256_castps_si256(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1))),
                                      _MM_SHUFFLE(3, 1, 2, 0));
}

// The four taps of eight lanes at rows row0, row1 and columns col0, col1 (byte offsets);
// `step` is each lane's column index distance, 1 where the two columns are neighbours.
template <class Bases>
RASTER_AVX2 inline void GatherQuads(const Bases& bases, __m256i row0, __m256i row1, __m256i col0, __m256i col1,
                                    __m256i step, __m256i t[4])
{
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(step, _mm256_set1_epi32(1))) == -1) {
        // Both columns side by side in every lane: one 8-byte read per row.
        GatherPairs(bases, _mm256_add_epi32(row0, col0), &t[0], &t[1]);
        GatherPairs(bases, _mm256_add_epi32(row1, col0), &t[2], &t[3]);
    } else {
        t[0] = Gather(bases, _mm256_add_epi32(row0, col0));
        t[1] = Gather(bases, _mm256_add_epi32(row0, col1));
        t[2] = Gather(bases, _mm256_add_epi32(row1, col0));
        t[3] = Gather(bases, _mm256_add_epi32(row1, col1));
    }
}

// The bilinear blend of four taps (x, x + 1, then the next row) by the fractions of eight
// lanes' 8.8 positions: red, green, blue, alpha.
template <bool HasAlpha>
RASTER_AVX2 inline void FilterQuads(const __m256i t[4], __m256i fx, __m256i fy, __m256 out[4])
{
    const __m256i low8 = _mm256_set1_epi32(255);
    const __m256 scale = _mm256_set1_ps(1.0f / 256.0f);
    const __m256 ax = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_and_si256(fx, low8)), scale);
    const __m256 ay = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_and_si256(fy, low8)), scale);
    const int shift[4] = {16, 8, 0, 24};
    for (int c = 0; c < 4; ++c) {
        if (c == 3 && !HasAlpha) {
            out[c] = _mm256_set1_ps(1.0f);
            continue;
        }
        const __m256 v00 = Channel(t[0], shift[c]), v10 = Channel(t[1], shift[c]);
        const __m256 v01 = Channel(t[2], shift[c]), v11 = Channel(t[3], shift[c]);
        const __m256 top = _mm256_add_ps(v00, _mm256_mul_ps(_mm256_sub_ps(v10, v00), ax));
        const __m256 bottom = _mm256_add_ps(v01, _mm256_mul_ps(_mm256_sub_ps(v11, v01), ax));
        out[c] = _mm256_add_ps(top, _mm256_mul_ps(_mm256_sub_ps(bottom, top), ay));
    }
}

// The bilinear filter of eight lanes' (u, v): red, green, blue, alpha.
template <bool HasAlpha, std::uint32_t Mode>
RASTER_AVX2 inline void BilinearChannels(const ArgbLevel& l, __m256 u, __m256 v, __m256 out[4])
{
    const __m256i one = _mm256_set1_epi32(1);
    const __m256i fx = FixedLanes<Mode>(u, l.sizeX, l.offset, l.hiX);
    const __m256i fy = FixedLanes<Mode>(v, l.sizeY, l.offset, l.hiY);
    const __m256i x0 = _mm256_srai_epi32(fx, 8), y0 = _mm256_srai_epi32(fy, 8);
    const __m256i cx0 = AddressLanes<Mode>(x0, l.nx, l.nx1), cy0 = AddressLanes<Mode>(y0, l.ny, l.ny1);
    const __m256i row0 = _mm256_mullo_epi32(cy0, l.pitch), col0 = _mm256_slli_epi32(cx0, 2);
    const __m256i cx1 = AddressLanes<Mode>(_mm256_add_epi32(x0, one), l.nx, l.nx1);
    const __m256i cy1 = AddressLanes<Mode>(_mm256_add_epi32(y0, one), l.ny, l.ny1);
    const __m256i row1 = _mm256_mullo_epi32(cy1, l.pitch), col1 = _mm256_slli_epi32(cx1, 2);
    __m256i t[4];
    GatherQuads(OneBase{l.bits}, row0, row1, col0, col1, _mm256_sub_epi32(cx1, cx0), t);
    FilterQuads<HasAlpha>(t, fx, fy, out);
}

// x > 0 ? x : 0, then < 1 ? x : 1; NaN to 0.
RASTER_AVX2 inline __m256 Saturate(__m256 x)
{
    return _mm256_min_ps(_mm256_max_ps(x, _mm256_setzero_ps()), _mm256_set1_ps(1.0f));
}

RASTER_AVX2 inline __m256i Quantize(__m256 f, int shift)
{
    const __m256i q = _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(f, _mm256_set1_ps(255.0f)), _mm256_set1_ps(0.5f)));
    return _mm256_slli_epi32(q, shift);
}

// Eight pixels' colour (r, g, b, a as the program wrote them) saturated, blended over
// the target's `old` pixels and packed as ARGB; without alpha the target's reads as 1 and
// its byte is written as 255.
template <bool HasAlpha, WriteBlend Mode>
RASTER_AVX2 inline __m256i PackColor(__m256 r[4], __m256i old)
{
    for (int c = 0; c < 4; ++c)
        r[c] = Saturate(r[c]);
    if constexpr (Mode != WriteBlend::Off) {
        const int shift[3] = {16, 8, 0};
        const __m256 a = r[3], inverse = _mm256_sub_ps(_mm256_set1_ps(1.0f), a);
        for (int c = 0; c < 4; ++c) {
            const __m256 d = c < 3 ? Channel(old, shift[c]) : HasAlpha ? Channel(old, 24) : _mm256_set1_ps(1.0f);
            const __m256 source = Mode == WriteBlend::SrcAlphaInvSrcAlpha ? _mm256_mul_ps(r[c], a) : r[c];
            r[c] = Saturate(_mm256_add_ps(source, _mm256_mul_ps(d, inverse)));
        }
    }
    const __m256i forceAlpha = _mm256_set1_epi32(HasAlpha ? 0 : static_cast<int>(0xFF000000u));
    __m256i p = _mm256_or_si256(forceAlpha, Quantize(r[3], 24));
    p = _mm256_or_si256(p, Quantize(r[0], 16));
    p = _mm256_or_si256(p, Quantize(r[1], 8));
    return _mm256_or_si256(p, Quantize(r[2], 0));
}

}  // namespace raster::jit
