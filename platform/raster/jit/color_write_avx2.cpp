// AVX2 forms of the colour writers of 32-bit ARGB and XRGB targets with every channel
// written (raster/color_write.cpp's Write8888): the same arithmetic, operation for
// operation, eight lanes per instruction, in functions built for AVX2 (raster/jit/avx2.h).
#include "raster/jit/color_write_avx2.h"

#include <immintrin.h>

#include "raster/jit/avx2.h"

#include "raster/jit/pixel_rows.h"
#include "raster/d3d_values.h"

namespace raster::jit {

namespace {

enum class Blend { Off, OneInvSrcAlpha, SrcAlphaInvSrcAlpha };

RASTER_AVX2 inline __m256 Saturate(__m256 x)
{
    return _mm256_min_ps(_mm256_max_ps(x, _mm256_setzero_ps()), _mm256_set1_ps(1.0f));
}

RASTER_AVX2 inline __m256 Channel(__m256i texels, int shift)
{
    const __m256i byte = _mm256_and_si256(_mm256_srli_epi32(texels, shift), _mm256_set1_epi32(0xFF));
    return _mm256_mul_ps(_mm256_cvtepi32_ps(byte), _mm256_set1_ps(1.0f / 255.0f));
}

RASTER_AVX2 inline __m256i Quantize(__m256 f, int shift)
{
    const __m256i q = _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(f, _mm256_set1_ps(255.0f)), _mm256_set1_ps(0.5f)));
    return _mm256_slli_epi32(q, shift);
}

template <bool HasAlpha, Blend Mode>
RASTER_AVX2 void Write8888(const ColorTarget& t, const BlendSetup&, const QuadBatch& batch, const float* const color[4])
{
    constexpr bool kNeedDst = Mode != Blend::Off;
    const PixelRows target(t.surface, batch, kNeedDst);
    alignas(32) std::uint32_t packed[kLanes];
    const __m256i forceAlpha = _mm256_set1_epi32(HasAlpha ? 0 : static_cast<int>(0xFF000000u));
    for (int i = 0; i < kLanes; i += 8) {
        __m256 r[4];
        for (int c = 0; c < 4; ++c)
            r[c] = Saturate(_mm256_loadu_ps(color[c] + i));
        const __m256i o = _mm256_load_si256(reinterpret_cast<const __m256i*>(target.old + i));
        if constexpr (kNeedDst) {
            const int shift[3] = {16, 8, 0};
            const __m256 a = r[3], inverse = _mm256_sub_ps(_mm256_set1_ps(1.0f), a);
            for (int c = 0; c < 4; ++c) {
                const __m256 d = c < 3 ? Channel(o, shift[c]) : HasAlpha ? Channel(o, 24) : _mm256_set1_ps(1.0f);
                const __m256 source = Mode == Blend::SrcAlphaInvSrcAlpha ? _mm256_mul_ps(r[c], a) : r[c];
                r[c] = Saturate(_mm256_add_ps(source, _mm256_mul_ps(d, inverse)));
            }
        }
        __m256i p = _mm256_or_si256(forceAlpha, Quantize(r[3], 24));
        p = _mm256_or_si256(p, Quantize(r[0], 16));
        p = _mm256_or_si256(p, Quantize(r[1], 8));
        p = _mm256_or_si256(p, Quantize(r[2], 0));
        const __m256i mask = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(batch.mask + i));
        p = _mm256_blendv_epi8(o, p, mask);
        _mm256_store_si256(reinterpret_cast<__m256i*>(packed + i), p);
    }
    target.Write(t.surface, batch, packed);
}

struct Pair {
    ColorWriter narrow, wide;
};

template <bool HasAlpha, Blend Mode>
Pair Both()
{
    ColorTarget target;
    target.surface.format = HasAlpha ? d3d::FMT_A8R8G8B8 : d3d::FMT_X8R8G8B8;
    BlendSetup blend;
    blend.enabled = Mode != Blend::Off;
    blend.srcColor = blend.srcAlpha = Mode == Blend::SrcAlphaInvSrcAlpha ? d3d::BLEND_SRCALPHA : d3d::BLEND_ONE;
    blend.dstColor = blend.dstAlpha = d3d::BLEND_INVSRCALPHA;
    blend.opColor = blend.opAlpha = d3d::BLENDOP_ADD;
    blend.writeMask = 0xF;
    return {ChooseColorWriter(target, blend, true), Write8888<HasAlpha, Mode>};
}

}  // namespace

ColorWriter WiderColorWriter(ColorWriter writer)
{
    static const Pair kPairs[] = {
        Both<true, Blend::Off>(),  Both<true, Blend::OneInvSrcAlpha>(),  Both<true, Blend::SrcAlphaInvSrcAlpha>(),
        Both<false, Blend::Off>(), Both<false, Blend::OneInvSrcAlpha>(), Both<false, Blend::SrcAlphaInvSrcAlpha>(),
    };
    if (!writer)
        return nullptr;
    for (const Pair& p : kPairs)
        if (p.narrow == writer)
            return p.wide;
    return nullptr;
}

}  // namespace raster::jit
