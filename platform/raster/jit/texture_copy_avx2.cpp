/*
 * Draws batches of pixels whose program merely copies one texture sample to colour target 0,
 * without running the program's steps. ChooseTextureCopy checks the draw's state and step list,
 * stores the texture unit and coordinate planes in draw.copySource, and turns the texture, address
 * mode, target and blend into one CopyBatch instantiation. That kernel reads copySource back, so
 * it belongs to the draw it was chosen for. For each batch it interpolates positions, tests depth,
 * samples, blends and writes the rows under the batch mask.
 */
#include "raster/jit/texture_copy_avx2.h"

#include "raster/jit/color_write_avx2.h"
#include "raster/jit/lanes_avx2.h"
#include "raster/jit/pixel_rows.h"
#include "raster/jit/sampler_avx2.h"

namespace raster::jit {

namespace {

// Sampler and coordinate vectors of a program that is one implicit sample written to
// every channel of colour 0, directly or copied unchanged (or saturated, which changes
// nothing in [0, 1]).
bool MatchCopyProgram(const CompiledProgram& ps, int* sampler, std::uint16_t coords[2])
{
    const std::vector<Step>& steps = ps.steps;
    // The shortest match is a sample followed by Stop. The last step is checked here, so the loop
    // below can end one short of it.
    if (steps.size() < 2 || steps.back().kind != StepKind::Stop || ps.kills || ps.writesDepth)
        return false;
    const Step& tex = steps[0];
    if (tex.kind != StepKind::Tex || static_cast<SampleMode>(tex.flags) != SampleMode::Implicit)
        return false;
    // The sample may write some output channels itself and leave the others to later moves; both
    // count towards the four required.
    bool written[4] = {};
    for (int c = 0; c < 4; ++c)
        written[c] = tex.d[c] == ps.outputBase + c;
    for (std::size_t i = 1; i + 1 < steps.size(); ++i) {
        const Step& s = steps[i];
        if (s.kind != StepKind::Mov || (s.flags & ~kSaturateFlag))
            return false;
        for (int k = 0; k < s.count; ++k) {
            const int channel = s.d[k] - ps.outputBase;
            // Each move must take the sample's same channel: output red fed from sampled blue is
            // refused, and so is a move to anything but the four outputs.
            if (channel < 0 || channel > 3 || s.a[k] != tex.d[channel])
                return false;
            written[channel] = true;
        }
    }
    if (!(written[0] && written[1] && written[2] && written[3]))
        return false;
    *sampler = tex.extra;
    coords[0] = tex.a[0];
    coords[1] = tex.a[1];
    return true;
}

// The varying plane that feeds an input vector of the pixel program, or -1.
int PlaneOf(const DrawContext& draw, std::uint16_t vector, bool* divide)
{
    const CompiledProgram& ps = *draw.d.pixelProgram;
    for (int k = 0; k < draw.varyingCount; ++k)
        for (int c = 0; c < 4; ++c)
            if (ps.inputBase + 4 * draw.varyingInput[k] + c == vector && (draw.varyingRead[k] & (1u << c))) {
                *divide = !draw.varying[k].flat;
                // Plane 0 is depth and plane 1 the perspective divisor, then come four planes per
                // varying: component 2 of varying 1 is plane 2 + 4 + 2 = 8.
                return 2 + 4 * k + c;
            }
    return -1;
}

// min(255, (s * F + d * (255 - a) + 127) / 255) on 16-bit lanes holding two pixels'
// channels per 64-bit half (each result at most 257, for packing with saturation).
template <WriteBlend Blend>
RASTER_AVX2 inline __m256i BlendWords(__m256i s, __m256i d)
{
    const __m256i full = _mm256_set1_epi16(255);
    // Copies word 3 of each 64-bit half, the pixel's alpha, over all four words, so alpha itself
    // is blended by the same factors as colour.
    const __m256i a = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(s, 0xFF), 0xFF);
    const __m256i sf = _mm256_mullo_epi16(s, Blend == WriteBlend::OneInvSrcAlpha ? full : a);
    const __m256i df = _mm256_mullo_epi16(d, _mm256_sub_epi16(full, a));
    // Each product is at most 255 * 255; a sum that saturates at 65535 is a result of
    // 255 either way. x / 255 for x < 65536 is (x * 0x8081) >> 23.
    const __m256i sum = _mm256_adds_epu16(_mm256_adds_epu16(sf, df), _mm256_set1_epi16(127));
    // The high half of the product is a shift by 16, and 7 more make 23. With s = 200, a = 128, d
    // = 100 and the source alpha factor: 25600 + 12700 + 127 = 38427, which gives 150.
    return _mm256_srli_epi16(_mm256_mulhi_epu16(sum, _mm256_set1_epi16(static_cast<short>(0x8081))), 7);
}

// Every channel of eight pixels blended.
template <WriteBlend Blend>
RASTER_AVX2 inline __m256i BlendBytes(__m256i src, __m256i dst)
{
    const __m256i zero = _mm256_setzero_si256();
    // Unpacking and packing both work within 128-bit halves, so the pixels come back in their
    // original order. The pack also clamps a result of 257 to 255.
    const __m256i lo = BlendWords<Blend>(_mm256_unpacklo_epi8(src, zero), _mm256_unpacklo_epi8(dst, zero));
    const __m256i hi = BlendWords<Blend>(_mm256_unpackhi_epi8(src, zero), _mm256_unpackhi_epi8(dst, zero));
    return _mm256_packus_epi16(lo, hi);
}

template <bool Linear, bool TexAlpha, std::uint32_t Address, bool TargetAlpha, WriteBlend Blend>
RASTER_AVX2 void CopyBatch(const DrawContext& draw, const Primitive& p, QuadBatch& batch)
{
    const CopySource& src = draw.copySource;
    const TextureUnit& unit = draw.pixelUnits[src.unit];
    const ArgbLevel level(unit.texture->levels[unit.baseLevel], Linear);
    const Plane* planes = p.planeData;
    const Plane& pu = planes[src.planeU];
    const Plane& pv = planes[src.planeV];
    const bool divideU = p.perspective && src.divideU, divideV = p.perspective && src.divideV;
    const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    __m256 lanes[kLanes / 8][4];
    for (int h = 0; h < kLanes; h += 8)
        LanePositions(p, batch, h, lanes[h / 8]);
    if (draw.depthTester) {
        // The program neither kills nor writes depth: the test comes first, as in
        // pixel.cpp, on the interpolated z clamped to [0, 1].
        alignas(32) float z[kLanes];
        for (int h = 0; h < kLanes; h += 8) {
            const __m256 raw = EvalPlane(planes[0], lanes[h / 8]);
            // The operand order matters: min and max return their second operand when either is
            // NaN, so a NaN depth reaches the tester as NaN.
            _mm256_store_ps(z + h, _mm256_min_ps(_mm256_set1_ps(1.0f), _mm256_max_ps(_mm256_setzero_ps(), raw)));
        }
        draw.depthTester(draw.depth, batch, z, p.backFacing);
        // The mask is read again after the depth test, and a batch with no lane left returns
        // before the colour target is touched.
        __m256i any = _mm256_setzero_si256();
        for (int h = 0; h < kLanes; h += 8)
            any = _mm256_or_si256(any, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(batch.mask + h)));
        if (_mm256_testz_si256(any, any))
            return;
    }
    const PixelRows target(draw.colorTarget[0].surface, batch, Blend != WriteBlend::Off);
    alignas(32) std::uint32_t packed[kLanes];
    for (int h = 0; h < kLanes; h += 8) {
        const __m256* at = lanes[h / 8];
        __m256 u = EvalPlane(pu, at), v = EvalPlane(pv, at);
        if (divideU || divideV) {
            // Perspective planes hold the coordinate times plane 1. If u interpolates to 0.25 and
            // plane 1 to 0.5, the reciprocal is 2 and u becomes 0.5. Coordinates from flat
            // varyings skip this.
            const __m256 invQ = _mm256_div_ps(_mm256_set1_ps(1.0f), EvalPlane(planes[1], at));
            if (divideU)
                u = _mm256_mul_ps(u, invQ);
            if (divideV)
                v = _mm256_mul_ps(v, invQ);
        }
        const __m256i old = _mm256_load_si256(reinterpret_cast<const __m256i*>(target.old + h));
        __m256i result;
        if constexpr (Linear) {
            // Filtered channels are not bytes: the colour writer's float arithmetic.
            __m256 color[4];
            BilinearChannels<TexAlpha, Address>(level, u, v, color);
            result = PackColor<TargetAlpha, Blend>(color, old);
        } else {
            __m256i texel = PointTexels<Address>(level, u, v);
            // Alpha is set to 255 before blending because the blend weighs by it: an opaque texel
            // then replaces the old colour exactly.
            if (!TexAlpha)
                texel = _mm256_or_si256(texel, alpha);
            result = Blend == WriteBlend::Off ? texel : BlendBytes<Blend>(texel, old);
            // This must follow the blend, which computes the top byte like any other channel.
            if (!TargetAlpha)
                result = _mm256_or_si256(result, alpha);
        }
        const __m256i mask = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(batch.mask + h));
        // The select goes by the top bit of each byte, so a live lane needs all four mask bytes
        // set; the others keep the old value.
        _mm256_store_si256(reinterpret_cast<__m256i*>(packed + h), _mm256_blendv_epi8(old, result, mask));
    }
    target.Write(draw.colorTarget[0].surface, batch, packed);
}

// The last of the steps that turn run-time values into template arguments. A blend without a case
// gives null, hence no copy kernel.
template <bool Linear, bool TexAlpha, std::uint32_t Address, bool TargetAlpha>
BatchKernel ForBlend(WriteBlend blend)
{
    switch (blend) {
    case WriteBlend::Off: return CopyBatch<Linear, TexAlpha, Address, TargetAlpha, WriteBlend::Off>;
    case WriteBlend::OneInvSrcAlpha: return CopyBatch<Linear, TexAlpha, Address, TargetAlpha, WriteBlend::OneInvSrcAlpha>;
    case WriteBlend::SrcAlphaInvSrcAlpha:
        return CopyBatch<Linear, TexAlpha, Address, TargetAlpha, WriteBlend::SrcAlphaInvSrcAlpha>;
    }
    return nullptr;
}

template <bool Linear, bool TexAlpha, std::uint32_t Address>
BatchKernel ForTarget(const WideWriterForm& writer)
{
    return writer.hasAlpha ? ForBlend<Linear, TexAlpha, Address, true>(writer.blend)
                           : ForBlend<Linear, TexAlpha, Address, false>(writer.blend);
}

// Two modes are enough, since the wide one-level samplers in sampler_avx2.cpp exist for wrap and
// clamp alone.
template <bool Linear, bool TexAlpha>
BatchKernel ForAddress(std::uint32_t address, const WideWriterForm& writer)
{
    return address == d3d::TADDRESS_WRAP ? ForTarget<Linear, TexAlpha, d3d::TADDRESS_WRAP>(writer)
                                         : ForTarget<Linear, TexAlpha, d3d::TADDRESS_CLAMP>(writer);
}

}  // namespace

BatchKernel ChooseTextureCopy(DrawContext& draw)
{
    // CopyBatch tests depth before it samples and has no alpha test, so a draw with a depth tester
    // must allow the early test.
    if (draw.samples != 1 || (draw.depthTester && !draw.key.earlyDepth) || draw.key.alphaTest)
        return nullptr;
    // The kernel writes target 0 alone, so a writer on another target rules it out.
    for (int t = 1; t < kMaxRenderTargets; ++t)
        if (draw.colorWriter[t])
            return nullptr;
    WideWriterForm writer;
    if (!DescribeWideWriter(draw.colorWriter[0], &writer))
        return nullptr;
    int sampler = 0;
    std::uint16_t coords[2];
    // The bound on the sampler is checked before it indexes pixelUnits.
    if (!MatchCopyProgram(*draw.d.pixelProgram, &sampler, coords) || sampler >= kMaxPixelSamplers)
        return nullptr;
    const TextureUnit& unit = draw.pixelUnits[sampler];
    WideSamplerForm form;
    // Only samplers already replaced by their wide form are recognised, so WiderSampler has to be
    // applied to the unit first. The kernel reads the base level and computes no level of detail,
    // which excludes mipmapped units.
    if (!unit.texture || unit.needsLod || !DescribeWideSampler(unit.lanes, &form) || form.mipmapped)
        return nullptr;
    CopySource src;
    src.unit = sampler;
    src.planeU = PlaneOf(draw, coords[0], &src.divideU);
    src.planeV = PlaneOf(draw, coords[1], &src.divideV);
    // Both coordinates must come straight from interpolated varyings; one computed by the program
    // has no plane.
    if (src.planeU < 0 || src.planeV < 0)
        return nullptr;
    draw.copySource = src;
    if (form.linear)
        return form.hasAlpha ? ForAddress<true, true>(form.address, writer) : ForAddress<true, false>(form.address, writer);
    return form.hasAlpha ? ForAddress<false, true>(form.address, writer) : ForAddress<false, false>(form.address, writer);
}

}  // namespace raster::jit
