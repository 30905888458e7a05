// AVX2 forms of the 32-bit ARGB lane samplers: the SSE2 one-level ones
// (raster/sampler_sse2.cpp) and the mipmapped one of raster/sampler.cpp, the same
// arithmetic, operation for operation, eight lanes per instruction, in functions built
// for AVX2 (raster/jit/avx2.h).
#include "raster/jit/sampler_avx2.h"

#include <cstddef>
#include <span>

#include "raster/jit/lanes_avx2.h"
#include "raster/sampler_sse2.h"

namespace raster::jit {

namespace {

template <bool HasAlpha, bool Linear, std::uint32_t Mode>
RASTER_AVX2 void ArgbOneLevel(const TextureUnit& unit, const float* u, const float* v, const float*, float* const out[4])
{
    const ArgbLevel l(unit.texture->levels[unit.baseLevel], Linear);
    const int shift[4] = {16, 8, 0, 24};
    for (int i = 0; i < kLanes; i += 8) {
        const __m256 u8 = _mm256_loadu_ps(u + i), v8 = _mm256_loadu_ps(v + i);
        __m256 value[4];
        if (Linear) {
            BilinearChannels<HasAlpha, Mode>(l, u8, v8, value);
        } else {
            const __m256i texels = PointTexels<Mode>(l, u8, v8);
            for (int c = 0; c < 4; ++c)
                value[c] = c == 3 && !HasAlpha ? _mm256_set1_ps(1.0f) : Channel(texels, shift[c]);
        }
        for (int c = 0; c < 4; ++c)
            _mm256_storeu_ps(out[c] + i, value[c]);
    }
}

// Eight lanes' levels of a chain, each lane its own: sizes and pitches gathered by
// level index, or broadcast when the lanes share one level (the common case: the two
// quads of neighbouring pixels).
struct LevelLanes {
    __m256 sizeX, sizeY;
    __m256i nx, ny, nx1, ny1, pitch;
    LaneBases bases;

    RASTER_AVX2 LevelLanes(const Texture& texture, __m256i level)
    {
        const int first = _mm256_cvtsi256_si32(level);
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(level, _mm256_set1_epi32(first))) == -1) {
            const Surface& s = texture.levels[first];
            nx = _mm256_set1_epi32(static_cast<int>(s.width));
            ny = _mm256_set1_epi32(static_cast<int>(s.height));
            pitch = _mm256_set1_epi32(static_cast<int>(s.pitch));
            for (const std::uint8_t*& b : bases.bits)
                b = s.bits;
            Derive();
            return;
        }
        static_assert(sizeof(Surface) % 4 == 0 && offsetof(Surface, width) % 4 == 0 && offsetof(Surface, height) % 4 == 0 &&
                      offsetof(Surface, pitch) % 4 == 0);
        const int* words = reinterpret_cast<const int*>(texture.levels);
        const __m256i at = _mm256_mullo_epi32(level, _mm256_set1_epi32(sizeof(Surface) / 4));
        nx = _mm256_i32gather_epi32(words + offsetof(Surface, width) / 4, at, 4);
        ny = _mm256_i32gather_epi32(words + offsetof(Surface, height) / 4, at, 4);
        pitch = _mm256_i32gather_epi32(words + offsetof(Surface, pitch) / 4, at, 4);
        alignas(32) std::int32_t index[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(index), level);
        for (int i = 0; i < 8; ++i)
            bases.bits[i] = texture.levels[index[i]].bits;
        Derive();
    }

    RASTER_AVX2 void Derive()
    {
        const __m256i one = _mm256_set1_epi32(1);
        nx1 = _mm256_sub_epi32(nx, one);
        ny1 = _mm256_sub_epi32(ny, one);
        sizeX = _mm256_cvtepi32_ps(nx);
        sizeY = _mm256_cvtepi32_ps(ny);
    }
};

// The chain's addressing: coordinates reduced to one period reach from -1 to n + 1 (a
// point-filtered coordinate of exactly 1.0 plus the second tap), so wrap takes one more
// step than the one-level form.
template <std::uint32_t Mode>
RASTER_AVX2 inline __m256i MipAddress(__m256i x, __m256i n, __m256i nMinus1)
{
    x = AddressLanes<Mode>(x, n, nMinus1);
    return Mode == d3d::TADDRESS_WRAP ? WrapDown(x, n, nMinus1) : x;
}

// One level pass of eight lanes, each at its own level and with its own filter (`linear`
// all ones where bilinear), at coordinates ReducedLanes gave: red, green, blue, alpha.
template <bool HasAlpha, std::uint32_t Mode>
RASTER_AVX2 inline void MipPass(const Texture& texture, __m256i level, __m256i linear, __m256 u, __m256 v, __m256 out[4])
{
    const LevelLanes l(texture, level);
    const __m256 offset = _mm256_and_ps(_mm256_castsi256_ps(linear), _mm256_set1_ps(0.5f));
    const __m256 hi = _mm256_set1_ps(1048576.0f), lo = _mm256_set1_ps(-1048576.0f);
    // Point-filtered lanes keep the texel and drop the fraction.
    const __m256i keep = _mm256_or_si256(linear, _mm256_set1_epi32(~255));
    const __m256i fx = _mm256_and_si256(ScaledLanes(u, l.sizeX, offset, hi, lo), keep);
    const __m256i fy = _mm256_and_si256(ScaledLanes(v, l.sizeY, offset, hi, lo), keep);
    const __m256i x0 = _mm256_srai_epi32(fx, 8), y0 = _mm256_srai_epi32(fy, 8);
    const __m256i cx0 = MipAddress<Mode>(x0, l.nx, l.nx1);
    const __m256i row0 = _mm256_mullo_epi32(MipAddress<Mode>(y0, l.ny, l.ny1), l.pitch), col0 = _mm256_slli_epi32(cx0, 2);
    if (_mm256_testz_si256(linear, linear)) {
        // Without a fraction the blend of the four taps is the first one, exactly.
        const __m256i texels = Gather(l.bases, _mm256_add_epi32(row0, col0));
        const int shift[4] = {16, 8, 0, 24};
        for (int c = 0; c < 4; ++c)
            out[c] = c == 3 && !HasAlpha ? _mm256_set1_ps(1.0f) : Channel(texels, shift[c]);
        return;
    }
    const __m256i one = _mm256_set1_epi32(1);
    const __m256i cx1 = MipAddress<Mode>(_mm256_add_epi32(x0, one), l.nx, l.nx1);
    const __m256i row1 = _mm256_mullo_epi32(MipAddress<Mode>(_mm256_add_epi32(y0, one), l.ny, l.ny1), l.pitch);
    __m256i t[4];
    GatherQuads(l.bases, row0, row1, col0, _mm256_slli_epi32(cx1, 2), _mm256_sub_epi32(cx1, cx0), t);
    FilterQuads<HasAlpha>(t, fx, fy, out);
}

template <bool HasAlpha, std::uint32_t Mode>
RASTER_AVX2 void ArgbMip(const TextureUnit& unit, const float* u, const float* v, const float* lod, float* const out[4])
{
    const Texture& texture = *unit.texture;
    const __m256i base = _mm256_set1_epi32(static_cast<int>(unit.baseLevel));
    const __m256i last = _mm256_set1_epi32(static_cast<int>(unit.lastLevel));
    const bool mips = unit.mipFilter != d3d::TEXF_NONE && unit.lastLevel > 0;
    const bool pointMip = unit.mipFilter == d3d::TEXF_POINT;
    const __m256i minLinear = _mm256_set1_epi32(unit.minLinear ? -1 : 0), magLinear = _mm256_set1_epi32(unit.magLinear ? -1 : 0);
    const __m256 zero = _mm256_setzero_ps();
    for (int i = 0; i < kLanes; i += 8) {
        __m256 l = _mm256_loadu_ps(lod + i);
        l = _mm256_and_ps(l, _mm256_cmp_ps(l, l, _CMP_ORD_Q));
        const __m256i linear = _mm256_blendv_epi8(magLinear, minLinear, _mm256_castps_si256(_mm256_cmp_ps(l, zero, _CMP_GT_OS)));
        __m256i l0 = base, l1 = base;
        __m256 f = zero;
        if (mips) {
            const __m256 c = _mm256_min_ps(_mm256_set1_ps(32.0f), _mm256_max_ps(zero, l));
            if (pointMip) {
                l0 = l1 = _mm256_min_epi32(_mm256_max_epi32(FloorLanes(_mm256_add_ps(c, _mm256_set1_ps(0.5f))), base), last);
            } else {
                const __m256i li = FloorLanes(c);
                f = _mm256_sub_ps(c, _mm256_cvtepi32_ps(li));
                l0 = _mm256_min_epi32(_mm256_max_epi32(li, base), last);
                l1 = _mm256_min_epi32(_mm256_max_epi32(_mm256_add_epi32(li, _mm256_set1_epi32(1)), base), last);
                f = _mm256_andnot_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(l1, l0)), f);
            }
        }
        const __m256 u8 = ReducedLanes<Mode>(_mm256_loadu_ps(u + i)), v8 = ReducedLanes<Mode>(_mm256_loadu_ps(v + i));
        __m256 first[4];
        MipPass<HasAlpha, Mode>(texture, l0, linear, u8, v8, first);
        // The narrow form's second pass covers all of its lanes once one needs it; the
        // others blend by a zero fraction and keep the first level's value, so eight
        // lanes without a fraction skip it.
        if (_mm256_movemask_ps(_mm256_cmp_ps(f, zero, _CMP_GT_OS)) == 0) {
            for (int c = 0; c < 4; ++c)
                _mm256_storeu_ps(out[c] + i, first[c]);
            continue;
        }
        __m256 next[4];
        MipPass<HasAlpha, Mode>(texture, l1, linear, u8, v8, next);
        for (int c = 0; c < 4; ++c)
            _mm256_storeu_ps(out[c] + i, _mm256_add_ps(first[c], _mm256_mul_ps(_mm256_sub_ps(next[c], first[c]), f)));
    }
}

struct Pair {
    LaneSampler narrow, wide;
    WideSamplerForm form;
};

template <bool HasAlpha, bool Linear, std::uint32_t Mode>
Pair Both()
{
    return {ChooseArgbOneLevelSse2(HasAlpha, Linear, Mode), ArgbOneLevel<HasAlpha, Linear, Mode>, {HasAlpha, Linear, Mode}};
}

template <bool HasAlpha, std::uint32_t Mode>
Pair Mip()
{
    WideSamplerForm form{HasAlpha, false, Mode};
    form.mipmapped = true;
    return {ArgbMipSampler(HasAlpha, Mode), ArgbMip<HasAlpha, Mode>, form};
}

std::span<const Pair> Pairs()
{
    static const Pair kPairs[] = {
        Both<true, false, d3d::TADDRESS_WRAP>(),  Both<true, true, d3d::TADDRESS_WRAP>(),
        Both<false, false, d3d::TADDRESS_WRAP>(), Both<false, true, d3d::TADDRESS_WRAP>(),
        Both<true, false, d3d::TADDRESS_CLAMP>(), Both<true, true, d3d::TADDRESS_CLAMP>(),
        Both<false, false, d3d::TADDRESS_CLAMP>(), Both<false, true, d3d::TADDRESS_CLAMP>(),
        Mip<true, d3d::TADDRESS_WRAP>(),          Mip<false, d3d::TADDRESS_WRAP>(),
        Mip<true, d3d::TADDRESS_CLAMP>(),         Mip<false, d3d::TADDRESS_CLAMP>(),
    };
    return kPairs;
}

}  // namespace

LaneSampler WiderSampler(LaneSampler sampler)
{
    if (!sampler)
        return nullptr;
    for (const Pair& p : Pairs())
        if (p.narrow == sampler)
            return p.wide;
    return nullptr;
}

bool DescribeWideSampler(LaneSampler wide, WideSamplerForm* form)
{
    for (const Pair& p : Pairs())
        if (wide && p.wide == wide) {
            *form = p.form;
            return true;
        }
    return false;
}

}  // namespace raster::jit
