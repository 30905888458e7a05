// AVX2 forms of the SSE2 one-level 32-bit ARGB samplers (raster/sampler_sse2.cpp): the
// same arithmetic, operation for operation, eight lanes per instruction, in functions
// built for AVX2 (raster/jit/avx2.h).
#include "raster/jit/sampler_avx2.h"

#include "raster/jit/lanes_avx2.h"
#include "raster/sampler_sse2.h"

#include <span>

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

struct Pair {
    LaneSampler narrow, wide;
    WideSamplerForm form;
};

template <bool HasAlpha, bool Linear, std::uint32_t Mode>
Pair Both()
{
    return {ChooseArgbOneLevelSse2(HasAlpha, Linear, Mode), ArgbOneLevel<HasAlpha, Linear, Mode>, {HasAlpha, Linear, Mode}};
}

std::span<const Pair> Pairs()
{
    static const Pair kPairs[] = {
        Both<true, false, d3d::TADDRESS_WRAP>(),  Both<true, true, d3d::TADDRESS_WRAP>(),
        Both<false, false, d3d::TADDRESS_WRAP>(), Both<false, true, d3d::TADDRESS_WRAP>(),
        Both<true, false, d3d::TADDRESS_CLAMP>(), Both<true, true, d3d::TADDRESS_CLAMP>(),
        Both<false, false, d3d::TADDRESS_CLAMP>(), Both<false, true, d3d::TADDRESS_CLAMP>(),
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
