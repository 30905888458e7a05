// AVX2 forms of the colour writers of 32-bit ARGB and XRGB targets with every channel
// written (raster/color_write.cpp's Write8888): the same arithmetic, operation for
// operation, eight lanes per instruction, in functions built for AVX2 (raster/jit/avx2.h).
#include "raster/jit/color_write_avx2.h"

#include "raster/jit/lanes_avx2.h"
#include "raster/jit/pixel_rows.h"

#include <span>

namespace raster::jit {

namespace {

// Reads the target's old pixels, packs eight lanes at a time, then writes the batch back through
// the same PixelRows. Even with kNeedDst false, PixelRows reads the partly covered whole quads,
// because Write stores such a quad as complete rows.
template <bool HasAlpha, WriteBlend Mode>
RASTER_AVX2 void Write8888(const ColorTarget& t, const BlendSetup&, const QuadBatch& batch, const float* const color[4])
{
    constexpr bool kNeedDst = Mode != WriteBlend::Off;
    const PixelRows target(t.surface, batch, kNeedDst);
    alignas(32) std::uint32_t packed[kLanes];
    for (int i = 0; i < kLanes; i += 8) {
        __m256 r[4];
        for (int c = 0; c < 4; ++c)
            r[c] = _mm256_loadu_ps(color[c] + i);
        const __m256i o = _mm256_load_si256(reinterpret_cast<const __m256i*>(target.old + i));
        __m256i p = PackColor<HasAlpha, Mode>(r, o);
        const __m256i mask = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(batch.mask + i));
        // Lanes whose mask is zero get their old pixel back, so the row stores in Write leave
        // uncovered pixels unchanged. The blend picks byte by byte, so a mask lane has to be all
        // ones or all zeros.
        p = _mm256_blendv_epi8(o, p, mask);
        _mm256_store_si256(reinterpret_cast<__m256i*>(packed + i), p);
    }
    target.Write(t.surface, batch, packed);
}

struct Pair {
    ColorWriter narrow, wide;
    WideWriterForm form;
};

// Finds the narrow writer by asking ChooseColorWriter with a matching target and blend, so the
// pairing follows that function's own choice.
template <bool HasAlpha, WriteBlend Mode>
Pair Both()
{
    ColorTarget target;
    target.surface.format = HasAlpha ? d3d::FMT_A8R8G8B8 : d3d::FMT_X8R8G8B8;
    BlendSetup blend;
    blend.enabled = Mode != WriteBlend::Off;
    blend.srcColor = blend.srcAlpha = Mode == WriteBlend::SrcAlphaInvSrcAlpha ? d3d::BLEND_SRCALPHA : d3d::BLEND_ONE;
    blend.dstColor = blend.dstAlpha = d3d::BLEND_INVSRCALPHA;
    blend.opColor = blend.opAlpha = d3d::BLENDOP_ADD;
    blend.writeMask = 0xF;
    return {ChooseColorWriter(target, blend, true), Write8888<HasAlpha, Mode>, {HasAlpha, Mode}};
}

std::span<const Pair> Pairs()
{
    // Built once, on the first call; later calls only compare pointers.
    static const Pair kPairs[] = {
        Both<true, WriteBlend::Off>(),  Both<true, WriteBlend::OneInvSrcAlpha>(),  Both<true, WriteBlend::SrcAlphaInvSrcAlpha>(),
        Both<false, WriteBlend::Off>(), Both<false, WriteBlend::OneInvSrcAlpha>(), Both<false, WriteBlend::SrcAlphaInvSrcAlpha>(),
    };
    return kPairs;
}

}  // namespace

ColorWriter WiderColorWriter(ColorWriter writer)
{
    // A null writer must not match a pair whose narrow side is null.
    if (!writer)
        return nullptr;
    for (const Pair& p : Pairs())
        if (p.narrow == writer)
            return p.wide;
    return nullptr;
}

// Leaves *form untouched when it returns false, as it does for null and for narrow writers.
bool DescribeWideWriter(ColorWriter wide, WideWriterForm* form)
{
    for (const Pair& p : Pairs())
        if (wide && p.wide == wide) {
            *form = p.form;
            return true;
        }
    return false;
}

}  // namespace raster::jit
