// AVX2 forms of the SSE2 one-level 32-bit ARGB samplers (raster/sampler_sse2.cpp): the
// same arithmetic, operation for operation, eight lanes per instruction, in functions
// built for AVX2 (raster/jit/avx2.h).
#include "raster/jit/sampler_avx2.h"

#include <immintrin.h>

#include "raster/jit/avx2.h"

#include <cstring>

#include "raster/d3d_values.h"
#include "raster/sampler_sse2.h"

namespace raster::jit {

namespace {

template <std::uint32_t Mode>
RASTER_AVX2 inline __m256i AddressLanes(__m256i x, __m256i n, __m256i nMinus1)
{
    if (Mode == d3d::TADDRESS_WRAP) {
        x = _mm256_add_epi32(x, _mm256_and_si256(_mm256_srai_epi32(x, 31), n));
        return _mm256_sub_epi32(x, _mm256_and_si256(_mm256_cmpgt_epi32(x, nMinus1), n));
    }
    x = _mm256_andnot_si256(_mm256_srai_epi32(x, 31), x);
    const __m256i over = _mm256_cmpgt_epi32(x, nMinus1);
    return _mm256_or_si256(_mm256_and_si256(over, nMinus1), _mm256_andnot_si256(over, x));
}

template <std::uint32_t Mode>
RASTER_AVX2 inline __m256i FixedLanes(__m256 u, __m256 size, __m256 offset, __m256 hi)
{
    const __m256 one = _mm256_set1_ps(1.0f);
    u = _mm256_and_ps(u, _mm256_cmp_ps(u, u, _CMP_ORD_Q));
    u = _mm256_min_ps(_mm256_set1_ps(1048576.0f), _mm256_max_ps(_mm256_set1_ps(-1048576.0f), u));
    if (Mode == d3d::TADDRESS_WRAP) {
        const __m256 fl = _mm256_cvtepi32_ps(_mm256_cvttps_epi32(u));
        u = _mm256_sub_ps(u, _mm256_sub_ps(fl, _mm256_and_ps(_mm256_cmp_ps(fl, u, _CMP_GT_OS), one)));
    }
    __m256 t = _mm256_sub_ps(_mm256_mul_ps(u, size), offset);
    t = _mm256_min_ps(hi, _mm256_max_ps(_mm256_set1_ps(-2.0f), t));
    t = _mm256_add_ps(_mm256_mul_ps(t, _mm256_set1_ps(256.0f)), _mm256_set1_ps(0.5f));
    const __m256i truncated = _mm256_cvttps_epi32(t);
    return _mm256_add_epi32(truncated, _mm256_castps_si256(_mm256_cmp_ps(_mm256_cvtepi32_ps(truncated), t, _CMP_GT_OS)));
}

RASTER_AVX2 inline __m256 Channel(__m256i texels, int shift)
{
    const __m256i byte = _mm256_and_si256(_mm256_srli_epi32(texels, shift), _mm256_set1_epi32(0xFF));
    return _mm256_mul_ps(_mm256_cvtepi32_ps(byte), _mm256_set1_ps(1.0f / 255.0f));
}

// Eight texels at byte offsets. Scalar reads: on the CPUs this was measured on (AMD
// Zen), VPGATHERDD is slower than eight loads.
RASTER_AVX2 inline __m256i Gather(const std::uint8_t* bits, __m256i offsets)
{
    alignas(32) std::uint32_t at[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(at), offsets);
    std::uint32_t t[8];
    for (int i = 0; i < 8; ++i)
        std::memcpy(&t[i], bits + at[i], 4);
    return _mm256_setr_epi32(static_cast<int>(t[0]), static_cast<int>(t[1]), static_cast<int>(t[2]),
                             static_cast<int>(t[3]), static_cast<int>(t[4]), static_cast<int>(t[5]),
                             static_cast<int>(t[6]), static_cast<int>(t[7]));
}

// The texel at each offset and its right neighbour, as two vectors.
RASTER_AVX2 inline void GatherPairs(const std::uint8_t* bits, __m256i offsets, __m256i* left, __m256i* right)
{
    alignas(32) std::uint32_t at[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(at), offsets);
    long long pair[8];
    for (int i = 0; i < 8; ++i)
        std::memcpy(&pair[i], bits + at[i], 8);
    const __m256 a = _mm256_castsi256_ps(_mm256_setr_epi64x(pair[0], pair[1], pair[2], pair[3]));
    const __m256 b = _mm256_castsi256_ps(_mm256_setr_epi64x(pair[4], pair[5], pair[6], pair[7]));
    // Even words are the left texels, odd the right; the shuffle works inside 128-bit
    // halves, the permute puts the lanes back in order.
    *left = _mm256_permute4x64_epi64(_mm256_castps_si256(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0))),
                                     _MM_SHUFFLE(3, 1, 2, 0));
    *right = _mm256_permute4x64_epi64(_mm256_castps_si256(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1))),
                                      _MM_SHUFFLE(3, 1, 2, 0));
}

template <bool HasAlpha, bool Linear, std::uint32_t Mode>
RASTER_AVX2 void ArgbOneLevel(const TextureUnit& unit, const float* u, const float* v, const float*, float* const out[4])
{
    const Surface& level = unit.texture->levels[unit.baseLevel];
    const auto w = static_cast<std::int32_t>(level.width), h = static_cast<std::int32_t>(level.height);
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    const __m256 sizeX = _mm256_set1_ps(fw), sizeY = _mm256_set1_ps(fh);
    const __m256 offset = _mm256_set1_ps(Linear ? 0.5f : 0.0f);
    const __m256 hiX = _mm256_set1_ps(fw + 2.0f), hiY = _mm256_set1_ps(fh + 2.0f);
    const __m256i nx = _mm256_set1_epi32(w), ny = _mm256_set1_epi32(h);
    const __m256i nx1 = _mm256_set1_epi32(w - 1), ny1 = _mm256_set1_epi32(h - 1);
    const __m256i pitch = _mm256_set1_epi32(static_cast<int>(level.pitch));
    const __m256i one = _mm256_set1_epi32(1), low8 = _mm256_set1_epi32(255);
    const std::uint8_t* bits = level.bits;
    const int shift[4] = {16, 8, 0, 24};
    for (int i = 0; i < kLanes; i += 8) {
        const __m256i fx = FixedLanes<Mode>(_mm256_loadu_ps(u + i), sizeX, offset, hiX);
        const __m256i fy = FixedLanes<Mode>(_mm256_loadu_ps(v + i), sizeY, offset, hiY);
        const __m256i x0 = _mm256_srai_epi32(fx, 8), y0 = _mm256_srai_epi32(fy, 8);
        const __m256i cx0 = AddressLanes<Mode>(x0, nx, nx1), cy0 = AddressLanes<Mode>(y0, ny, ny1);
        const __m256i row0 = _mm256_mullo_epi32(cy0, pitch), col0 = _mm256_slli_epi32(cx0, 2);
        if (!Linear) {
            const __m256i t00 = Gather(bits, _mm256_add_epi32(row0, col0));
            for (int c = 0; c < 4; ++c) {
                const __m256 value = c == 3 && !HasAlpha ? _mm256_set1_ps(1.0f) : Channel(t00, shift[c]);
                _mm256_storeu_ps(out[c] + i, value);
            }
            continue;
        }
        const __m256i cx1 = AddressLanes<Mode>(_mm256_add_epi32(x0, one), nx, nx1);
        const __m256i cy1 = AddressLanes<Mode>(_mm256_add_epi32(y0, one), ny, ny1);
        const __m256i row1 = _mm256_mullo_epi32(cy1, pitch), col1 = _mm256_slli_epi32(cx1, 2);
        __m256i t00, t10, t01, t11;
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_sub_epi32(cx1, cx0), one)) == -1) {
            // Both columns side by side in every lane: one 8-byte read per row.
            GatherPairs(bits, _mm256_add_epi32(row0, col0), &t00, &t10);
            GatherPairs(bits, _mm256_add_epi32(row1, col0), &t01, &t11);
        } else {
            t00 = Gather(bits, _mm256_add_epi32(row0, col0));
            t10 = Gather(bits, _mm256_add_epi32(row0, col1));
            t01 = Gather(bits, _mm256_add_epi32(row1, col0));
            t11 = Gather(bits, _mm256_add_epi32(row1, col1));
        }
        const __m256 scale = _mm256_set1_ps(1.0f / 256.0f);
        const __m256 ax = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_and_si256(fx, low8)), scale);
        const __m256 ay = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_and_si256(fy, low8)), scale);
        for (int c = 0; c < 4; ++c) {
            if (c == 3 && !HasAlpha) {
                _mm256_storeu_ps(out[c] + i, _mm256_set1_ps(1.0f));
                continue;
            }
            const __m256 v00 = Channel(t00, shift[c]), v10 = Channel(t10, shift[c]);
            const __m256 v01 = Channel(t01, shift[c]), v11 = Channel(t11, shift[c]);
            const __m256 top = _mm256_add_ps(v00, _mm256_mul_ps(_mm256_sub_ps(v10, v00), ax));
            const __m256 bottom = _mm256_add_ps(v01, _mm256_mul_ps(_mm256_sub_ps(v11, v01), ax));
            _mm256_storeu_ps(out[c] + i, _mm256_add_ps(top, _mm256_mul_ps(_mm256_sub_ps(bottom, top), ay)));
        }
    }
}

struct Pair {
    LaneSampler narrow, wide;
};

template <bool HasAlpha, bool Linear, std::uint32_t Mode>
Pair Both()
{
    return {ChooseArgbOneLevelSse2(HasAlpha, Linear, Mode), ArgbOneLevel<HasAlpha, Linear, Mode>};
}

}  // namespace

LaneSampler WiderSampler(LaneSampler sampler)
{
    static const Pair kPairs[] = {
        Both<true, false, d3d::TADDRESS_WRAP>(),  Both<true, true, d3d::TADDRESS_WRAP>(),
        Both<false, false, d3d::TADDRESS_WRAP>(), Both<false, true, d3d::TADDRESS_WRAP>(),
        Both<true, false, d3d::TADDRESS_CLAMP>(), Both<true, true, d3d::TADDRESS_CLAMP>(),
        Both<false, false, d3d::TADDRESS_CLAMP>(), Both<false, true, d3d::TADDRESS_CLAMP>(),
    };
    if (!sampler)
        return nullptr;
    for (const Pair& p : kPairs)
        if (p.narrow == sampler)
            return p.wide;
    return nullptr;
}

}  // namespace raster::jit
