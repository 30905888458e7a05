// SSE2 forms of the one-level 32-bit ARGB samplers (sampler.cpp's
// SampleArgbOneLevelFixed): the same arithmetic, operation for operation, four lanes per
// instruction. GCC leaves the clamps of the plain form as compares and selects and the
// texel addresses as 64-bit scalar arithmetic; here they are MINPS/MAXPS and 32-bit lanes,
// and a bilinear footprint inside a row is read as one 8-byte pair per row.
#include "raster/sampler_sse2.h"

#if defined(__SSE2__)

#include <emmintrin.h>

#include <cstring>

#include "raster/d3d_values.h"

namespace raster {

namespace {

// Texel index of each lane for WRAP (coordinates already reduced to about one period,
// so one correction each way suffices) or CLAMP.
template <std::uint32_t Mode>
inline __m128i AddressLanes(__m128i x, __m128i n, __m128i nMinus1)
{
    // Wrap moves an index by at most one period. With n = 256, index -1 has a sign mask of all
    // ones, so n is added and gives 255; index 256 exceeds n - 1, so n is subtracted and gives 0.
    if (Mode == d3d::TADDRESS_WRAP) {
        x = _mm_add_epi32(x, _mm_and_si128(_mm_srai_epi32(x, 31), n));
        return _mm_sub_epi32(x, _mm_and_si128(_mm_cmpgt_epi32(x, nMinus1), n));
    }
    // Clamp without branches: the sign mask clears negative lanes to 0, then lanes above n - 1 are
    // replaced by n - 1.
    x = _mm_andnot_si128(_mm_srai_epi32(x, 31), x);
    const __m128i over = _mm_cmpgt_epi32(x, nMinus1);
    return _mm_or_si128(_mm_and_si128(over, nMinus1), _mm_andnot_si128(over, x));
}

// Low 32 bits of a * b per lane (a, b non-negative, the product below 2^32).
inline __m128i MulLanes(__m128i a, __m128i b)
{
    // SSE2 has no instruction for the low half of a 32-bit lane product. _mm_mul_epu32 multiplies
    // lanes 0 and 2 into 64-bit results, so lanes 1 and 3 are shifted down by 4 bytes for a second
    // multiply. The shuffles then keep the low halves and interleave them back into lane order.
    const __m128i even = _mm_mul_epu32(a, b);
    const __m128i odd = _mm_mul_epu32(_mm_srli_si128(a, 4), _mm_srli_si128(b, 4));
    return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                              _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
}

// Reads four 32-bit texels at byte offsets from `bits`. memcpy keeps the loads valid for any
// alignment, and _mm_set_epi32 takes the highest lane first, hence the reversed order.
inline __m128i Gather(const std::uint8_t* bits, const std::uint32_t* offsets)
{
    std::uint32_t t[4];
    for (int i = 0; i < 4; ++i)
        std::memcpy(&t[i], bits + offsets[i], 4);
    return _mm_set_epi32(static_cast<int>(t[3]), static_cast<int>(t[2]), static_cast<int>(t[1]),
                         static_cast<int>(t[0]));
}

// The coordinate of 4 lanes in 1/256 texels (sampler.cpp's per-lane arithmetic).
template <std::uint32_t Mode>
inline __m128i FixedLanes(__m128 u, __m128 size, __m128 offset, __m128 hi)
{
    const __m128 one = _mm_set1_ps(1.0f);
    u = _mm_and_ps(u, _mm_cmpord_ps(u, u));  // NaN reads as 0
    // Bounds the coordinate before the integer conversions below, because _mm_cvttps_epi32 cannot
    // represent values outside the 32-bit range. NaN has to be gone by now, since MINPS and MAXPS
    // do not propagate it symmetrically.
    u = _mm_min_ps(_mm_set1_ps(1048576.0f), _mm_max_ps(_mm_set1_ps(-1048576.0f), u));
    if (Mode == d3d::TADDRESS_WRAP) {
        // Floor built from truncation: for u = -0.25 truncation gives 0, which is greater than u,
        // so 1 is taken off and the floor is -1. Subtracting it leaves 0.75, the position within
        // the period.
        const __m128 fl = _mm_cvtepi32_ps(_mm_cvttps_epi32(u));
        u = _mm_sub_ps(u, _mm_sub_ps(fl, _mm_and_ps(_mm_cmpgt_ps(fl, u), one)));
    }
    __m128 t = _mm_sub_ps(_mm_mul_ps(u, size), offset);
    // The limits lie two texels outside the level, so a far coordinate still counts as outside for
    // AddressLanes while the product with 256 stays small enough to convert.
    t = _mm_min_ps(hi, _mm_max_ps(_mm_set1_ps(-2.0f), t));
    // Adding 0.5 before the floor rounds to the nearest 1/256. For t = -0.3 this gives -76.3,
    // which truncates to -76; the compare mask, -1 as an integer, then brings it to -77.
    t = _mm_add_ps(_mm_mul_ps(t, _mm_set1_ps(256.0f)), _mm_set1_ps(0.5f));
    const __m128i truncated = _mm_cvttps_epi32(t);
    // floor: one less where truncation went up (negative values)
    return _mm_add_epi32(truncated, _mm_castps_si128(_mm_cmpgt_ps(_mm_cvtepi32_ps(truncated), t)));
}

// Extracts one 8-bit channel per lane and scales it to 0..1. The mask is needed because the shift
// leaves the higher channels in place above the wanted byte.
inline __m128 Channel(__m128i texels, int shift)
{
    const __m128i byte = _mm_and_si128(_mm_srli_epi32(texels, shift), _mm_set1_epi32(0xFF));
    return _mm_mul_ps(_mm_cvtepi32_ps(byte), _mm_set1_ps(1.0f / 255.0f));
}

// Samples kLanes coordinates from `baseLevel`, four per pass, so kLanes must be a multiple of 4.
// The level-of-detail argument is ignored, and the filter and address mode come from the template
// arguments, not from the unit. The unit's texture must not be null. Results go out as one array
// per channel.
template <bool HasAlpha, bool Linear, std::uint32_t Mode>
void ArgbOneLevel(const TextureUnit& unit, const float* u, const float* v, const float*, float* const out[4])
{
    const Surface& level = unit.texture->levels[unit.baseLevel];
    const auto w = static_cast<std::int32_t>(level.width), h = static_cast<std::int32_t>(level.height);
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    const __m128 sizeX = _mm_set1_ps(fw), sizeY = _mm_set1_ps(fh);
    const __m128 offset = _mm_set1_ps(Linear ? 0.5f : 0.0f);
    const __m128 hiX = _mm_set1_ps(fw + 2.0f), hiY = _mm_set1_ps(fh + 2.0f);
    const __m128i nx = _mm_set1_epi32(w), ny = _mm_set1_epi32(h);
    const __m128i nx1 = _mm_set1_epi32(w - 1), ny1 = _mm_set1_epi32(h - 1);
    const __m128i pitch = _mm_set1_epi32(static_cast<int>(level.pitch));
    const __m128i one = _mm_set1_epi32(1), low8 = _mm_set1_epi32(255);
    const std::uint8_t* bits = level.bits;
    // Bit positions of red, green, blue and alpha in a 32-bit ARGB texel, in the order of the
    // output arrays.
    const int shift[4] = {16, 8, 0, 24};
    for (int i = 0; i < kLanes; i += 4) {
        const __m128i fx = FixedLanes<Mode>(_mm_loadu_ps(u + i), sizeX, offset, hiX);
        const __m128i fy = FixedLanes<Mode>(_mm_loadu_ps(v + i), sizeY, offset, hiY);
        // The arithmetic shift rounds down for negative values too, so index and fraction agree:
        // -77 gives texel -1 with fraction 179/256, which is about -0.3 again.
        const __m128i x0 = _mm_srai_epi32(fx, 8), y0 = _mm_srai_epi32(fy, 8);
        const __m128i cx0 = AddressLanes<Mode>(x0, nx, nx1), cy0 = AddressLanes<Mode>(y0, ny, ny1);
        // Offsets are in bytes: the row is multiplied by the pitch and the column by the 4 bytes
        // of a texel.
        const __m128i row0 = MulLanes(cy0, pitch), col0 = _mm_slli_epi32(cx0, 2);
        alignas(16) std::uint32_t a00[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(a00), _mm_add_epi32(row0, col0));
        if (!Linear) {
            const __m128i t = Gather(bits, a00);
            for (int c = 0; c < 4; ++c) {
                const __m128 value = c == 3 && !HasAlpha ? _mm_set1_ps(1.0f) : Channel(t, shift[c]);
                _mm_storeu_ps(out[c] + i, value);
            }
            continue;
        }
        // The neighbour is addressed separately from x0, not from the already wrapped cx0. At x0 =
        // 255 in a 256-texel row it becomes 0 for WRAP and stays 255 for CLAMP.
        const __m128i cx1 = AddressLanes<Mode>(_mm_add_epi32(x0, one), nx, nx1);
        const __m128i cy1 = AddressLanes<Mode>(_mm_add_epi32(y0, one), ny, ny1);
        const __m128i row1 = MulLanes(cy1, pitch), col1 = _mm_slli_epi32(cx1, 2);
        alignas(16) std::uint32_t a01[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(a01), _mm_add_epi32(row1, col0));
        __m128i t00, t10, t01, t11;
        // Both columns side by side in every lane: one 8-byte read per row.
        const __m128i adjacent = _mm_cmpeq_epi32(_mm_sub_epi32(cx1, cx0), one);
        // The pair read needs every lane to pass. One lane at an edge, such as columns 255 and 0
        // under WRAP or 255 and 255 under CLAMP, sends all four to the separate reads, because its
        // 8 bytes would run past the end of the row.
        if (_mm_movemask_epi8(adjacent) == 0xFFFF) {
            std::uint64_t p0[4], p1[4];
            for (int k = 0; k < 4; ++k) {
                std::memcpy(&p0[k], bits + a00[k], 8);
                std::memcpy(&p1[k], bits + a01[k], 8);
            }
            // Each 64-bit half holds one lane's pair with the left texel in the lower 32 bits, so
            // r0a reads left 0, right 0, left 1, right 1.
            const __m128i r0a = _mm_set_epi64x(static_cast<long long>(p0[1]), static_cast<long long>(p0[0]));
            const __m128i r0b = _mm_set_epi64x(static_cast<long long>(p0[3]), static_cast<long long>(p0[2]));
            const __m128i r1a = _mm_set_epi64x(static_cast<long long>(p1[1]), static_cast<long long>(p1[0]));
            const __m128i r1b = _mm_set_epi64x(static_cast<long long>(p1[3]), static_cast<long long>(p1[2]));
            // (left, right) pairs of lanes 0..3 into a left vector and a right vector.
            t00 = _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(r0a), _mm_castsi128_ps(r0b), _MM_SHUFFLE(2, 0, 2, 0)));
            // Odd elements are the right texels; the even ones picked above are the left texels.
            t10 = _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(r0a), _mm_castsi128_ps(r0b), _MM_SHUFFLE(3, 1, 3, 1)));
            t01 = _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(r1a), _mm_castsi128_ps(r1b), _MM_SHUFFLE(2, 0, 2, 0)));
            t11 = _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(r1a), _mm_castsi128_ps(r1b), _MM_SHUFFLE(3, 1, 3, 1)));
        } else {
            alignas(16) std::uint32_t a10[4], a11[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(a10), _mm_add_epi32(row0, col1));
            _mm_store_si128(reinterpret_cast<__m128i*>(a11), _mm_add_epi32(row1, col1));
            t00 = Gather(bits, a00);
            t10 = Gather(bits, a10);
            t01 = Gather(bits, a01);
            t11 = Gather(bits, a11);
        }
        // The low 8 bits are the distance past the left or upper texel in 1/256 steps, so 179
        // becomes a weight of about 0.699.
        const __m128 scale = _mm_set1_ps(1.0f / 256.0f);
        const __m128 ax = _mm_mul_ps(_mm_cvtepi32_ps(_mm_and_si128(fx, low8)), scale);
        const __m128 ay = _mm_mul_ps(_mm_cvtepi32_ps(_mm_and_si128(fy, low8)), scale);
        for (int c = 0; c < 4; ++c) {
            if (c == 3 && !HasAlpha) {
                _mm_storeu_ps(out[c] + i, _mm_set1_ps(1.0f));
                continue;
            }
            const __m128 v00 = Channel(t00, shift[c]), v10 = Channel(t10, shift[c]);
            const __m128 v01 = Channel(t01, shift[c]), v11 = Channel(t11, shift[c]);
            // Blends along each row first, then between the rows. The form a + (b - a) * t and
            // this order must stay the same as in the plain sampler, because another order can
            // round differently.
            const __m128 top = _mm_add_ps(v00, _mm_mul_ps(_mm_sub_ps(v10, v00), ax));
            const __m128 bottom = _mm_add_ps(v01, _mm_mul_ps(_mm_sub_ps(v11, v01), ax));
            _mm_storeu_ps(out[c] + i, _mm_add_ps(top, _mm_mul_ps(_mm_sub_ps(bottom, top), ay)));
        }
    }
}

template <bool HasAlpha, std::uint32_t Mode>
LaneSampler ChooseFilter(bool linear)
{
    return linear ? ArgbOneLevel<HasAlpha, true, Mode> : ArgbOneLevel<HasAlpha, false, Mode>;
}

}  // namespace

// Turns three run-time choices into one of eight ArgbOneLevel instances, so the sampling loop
// itself tests none of them. Other address modes get null, and the caller then needs another
// sampler.
LaneSampler ChooseArgbOneLevelSse2(bool hasAlpha, bool linear, std::uint32_t mode)
{
    if (mode == d3d::TADDRESS_WRAP)
        return hasAlpha ? ChooseFilter<true, d3d::TADDRESS_WRAP>(linear) : ChooseFilter<false, d3d::TADDRESS_WRAP>(linear);
    if (mode == d3d::TADDRESS_CLAMP)
        return hasAlpha ? ChooseFilter<true, d3d::TADDRESS_CLAMP>(linear)
                        : ChooseFilter<false, d3d::TADDRESS_CLAMP>(linear);
    return nullptr;
}

}  // namespace raster

#else

namespace raster {

LaneSampler ChooseArgbOneLevelSse2(bool, bool, std::uint32_t) { return nullptr; }

}  // namespace raster

#endif
