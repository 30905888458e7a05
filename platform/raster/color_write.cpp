/*
 * Turns blend state into a compact setup and picks the function that writes a batch of shaded
 * pixels to a colour target. MakeBlendSetup comes first, because ChooseColorWriter selects by its
 * operands and write mask, and the chosen writer reads the same setup again. The writers take
 * colours as one array per channel, indexed by lane, and go through the same stages: read the old
 * pixel if needed, blend, put back masked channels, store covered lanes. One writer handles a lane
 * at a time for any format; the other processes whole batches for two 32-bit formats.
 */
#include "raster/color_write.h"

#include <cstring>

#include "raster/d3d_values.h"
#include "raster/formats.h"
#include "raster/lanes.h"

namespace raster {

using namespace d3d;

// Without separate alpha blending the alpha operands are copies of the colour ones.
// ChooseColorWriter relies on that equality to find its short blend loops.
BlendSetup MakeBlendSetup(const PipelineState& st, bool firstTarget)
{
    BlendSetup b;
    b.enabled = st.alphaBlendEnable;
    b.srcColor = st.srcBlend;
    b.dstColor = st.destBlend;
    b.opColor = st.blendOp;
    const bool separate = st.separateAlphaBlendEnable;
    b.srcAlpha = separate ? st.srcBlendAlpha : st.srcBlend;
    b.dstAlpha = separate ? st.destBlendAlpha : st.destBlend;
    b.opAlpha = separate ? st.blendOpAlpha : st.blendOp;
    auto both = [](std::uint32_t* src, std::uint32_t* dst) {
        // The two BOTH values stand for a source and destination pair, so they overwrite whatever
        // destination factor was set. The expansion runs after the alpha copies are made, so that
        // it reaches them too.
        if (*src == BLEND_BOTHSRCALPHA) {
            *src = BLEND_SRCALPHA;
            *dst = BLEND_INVSRCALPHA;
        } else if (*src == BLEND_BOTHINVSRCALPHA) {
            *src = BLEND_INVSRCALPHA;
            *dst = BLEND_SRCALPHA;
        }
    };
    both(&b.srcColor, &b.dstColor);
    both(&b.srcAlpha, &b.dstAlpha);
    // The factor is packed as ARGB and unpacked in r, g, b, a order: 0x80FF0000 becomes 1, 0, 0
    // and 128 / 255, about 0.502.
    b.factor[0] = static_cast<float>((st.blendFactor >> 16) & 0xFF) / 255.0f;
    b.factor[1] = static_cast<float>((st.blendFactor >> 8) & 0xFF) / 255.0f;
    b.factor[2] = static_cast<float>(st.blendFactor & 0xFF) / 255.0f;
    b.factor[3] = static_cast<float>(st.blendFactor >> 24) / 255.0f;
    // The colour write mask applies to the first target; the others have all four channels
    // written.
    b.writeMask = firstTarget ? (st.colorWriteEnable & 0xF) : 0xF;
    return b;
}

namespace {

// Clamp to [0, 1], NaN to 0, in a form the vectorizer maps to max and min.
inline float Clamp01(float x)
{
    // A comparison with NaN is false, so NaN takes the 0 branch here. Written as x < 0 ? 0 : x,
    // the line would let it through.
    x = x > 0.0f ? x : 0.0f;
    return x < 1.0f ? x : 1.0f;
}

// Factor f of channel c (3: alpha) from source s and destination d (r, g, b, a).
inline float Factor(std::uint32_t f, int c, const float* s, const float* d, const float* blendFactor)
{
    switch (f) {
    case BLEND_ZERO: return 0.0f;
    case BLEND_SRCCOLOR: case BLEND_SRCCOLOR2: return s[c];
    case BLEND_INVSRCCOLOR: case BLEND_INVSRCCOLOR2: return 1.0f - s[c];
    case BLEND_SRCALPHA: return s[3];
    case BLEND_INVSRCALPHA: return 1.0f - s[3];
    case BLEND_DESTALPHA: return d[3];
    case BLEND_INVDESTALPHA: return 1.0f - d[3];
    case BLEND_DESTCOLOR: return d[c];
    case BLEND_INVDESTCOLOR: return 1.0f - d[c];
    // The smaller of source alpha and the room left in destination alpha: with 0.75 and 0.5 the
    // colour factor is 0.5. For alpha itself the factor is 1.
    case BLEND_SRCALPHASAT: return c == 3 ? 1.0f : (s[3] < 1.0f - d[3] ? s[3] : 1.0f - d[3]);
    case BLEND_BLENDFACTOR: return blendFactor[c];
    case BLEND_INVBLENDFACTOR: return 1.0f - blendFactor[c];
    default: return 1.0f;
    }
}

// Minimum and maximum compare the plain values and ignore both factors. An operation without its
// own case is treated as addition.
inline float Combine(std::uint32_t op, float s, float sf, float d, float df)
{
    switch (op) {
    case BLENDOP_SUBTRACT: return s * sf - d * df;
    case BLENDOP_REVSUBTRACT: return d * df - s * sf;
    case BLENDOP_MIN: return s < d ? s : d;
    case BLENDOP_MAX: return s > d ? s : d;
    default: return s * sf + d * df;
    }
}

// Every format and state, one lane at a time through the format's fetch and store.
void WritePerLane(const ColorTarget& t, const BlendSetup& b, const QuadBatch& batch, const float* const color[4])
{
    // A partial write mask needs the old pixel even with blending off, since the store takes all
    // four channels. Otherwise d stays zero and unused.
    const bool needDst = b.enabled || b.writeMask != 0xF;
    for (std::uint32_t i = 0; i < batch.count; ++i) {
            if (!batch.mask[i])
                continue;
            const std::int32_t x = batch.x[i], y = batch.y[i];
            float s[4], d[4] = {}, r[4];
            // Targets that are not floating point clamp the source before the factors are
            // computed, so 1 - alpha cannot turn negative. Float targets keep the full range.
            for (int c = 0; c < 4; ++c)
                s[c] = t.floatFormat ? color[c][i] : Clamp01(color[c][i]);
            if (needDst)
                t.fetch(t.surface.bits, t.surface.pitch, x, y, d);
            if (b.enabled) {
                for (int c = 0; c < 4; ++c) {
                    const bool alpha = c == 3;
                    float sf = Factor(alpha ? b.srcAlpha : b.srcColor, c, s, d, b.factor);
                    float df = Factor(alpha ? b.dstAlpha : b.dstColor, c, s, d, b.factor);
                    r[c] = Combine(alpha ? b.opAlpha : b.opColor, s[c], sf, d[c], df);
                    // Clamped a second time because addition can exceed 1 and subtraction can fall
                    // below 0.
                    if (!t.floatFormat)
                        r[c] = Clamp01(r[c]);
                }
            } else {
                std::memcpy(r, s, sizeof r);
            }
            for (int c = 0; c < 4; ++c)
                if (!(b.writeMask & (1u << c)))
                    r[c] = d[c];
            t.store(t.surface.bits, t.surface.pitch, x, y, r);
    }
}

// The two named modes have their own loops; Any goes through Factor and Combine for every lane.
enum class Blend8888 { Off, OneInvSrcAlpha, SrcAlphaInvSrcAlpha, Any };

// 32-bit ARGB and XRGB targets. A quad inside the surface is read and written as two
// 8-byte rows (the lanes it does not cover written back unchanged).
template <bool HasAlpha, Blend8888 Mode, bool AllChannels>
void Write8888(const ColorTarget& t, const BlendSetup& b, const QuadBatch& batch, const float* const color[4])
{
    constexpr bool kNeedDst = Mode != Blend8888::Off || !AllChannels;
    const Surface& surface = t.surface;
    const auto width = static_cast<std::int32_t>(surface.width), height = static_cast<std::int32_t>(surface.height);
    // Whole quads inside the surface as rows of two; the rest (loose pixels, quads on the
    // right or bottom edge) lane by lane.
    const std::uint32_t quads = batch.loose ? 0 : batch.count / 4;
    // An entry is set only for quads whose bit is in wholeQuads.
    std::uint8_t* rows[kLanes / 4] = {};
    std::uint32_t wholeQuads = 0;  // bit per quad
    std::uint32_t old[kLanes] = {};
    auto pixel = [&](std::uint32_t i) {
        return surface.bits + static_cast<std::size_t>(batch.y[i]) * surface.pitch + static_cast<std::size_t>(batch.x[i]) * 4;
    };
    for (std::uint32_t q = 0; q < quads; ++q) {
        const std::int32_t x = batch.x[q * 4], y = batch.y[q * 4];
        // Lane 0 is the top left pixel, lanes 0 and 1 form the upper row and 2 and 3 the lower.
        // With width 5 and x = 4, x + 1 < 5 fails and the quad goes lane by lane.
        if (x + 1 < width && y + 1 < height) {
            wholeQuads |= 1u << q;
            rows[q] = surface.bits + static_cast<std::size_t>(y) * surface.pitch + static_cast<std::size_t>(x) * 4;
            const std::uint32_t* m = &batch.mask[q * 4];
            // A partly covered quad is read even when blending does not need it, because the
            // 8-byte row writes below also touch its uncovered pixels.
            if (kNeedDst || !(m[0] & m[1] & m[2] & m[3])) {
                std::memcpy(&old[q * 4], rows[q], 8);
                std::memcpy(&old[q * 4 + 2], rows[q] + surface.pitch, 8);
            }
        } else if (kNeedDst) {
            // Uncovered lanes of an edge quad may lie outside the surface, so only covered ones
            // are read.
            for (std::uint32_t i = q * 4; i < q * 4 + 4; ++i)
                if (batch.mask[i])
                    std::memcpy(&old[i], pixel(i), 4);
        }
    }
    // Loose lanes all hold pixels of the target (the unused ones repeat the first), so
    // all are read; the lanes in use are written back, unchanged where masked off.
    if (batch.loose)
        for (std::uint32_t i = 0; i < kLanes; ++i)
            std::memcpy(&old[i], pixel(i), 4);
    float s[4][kLanes], r[4][kLanes];
    for (int c = 0; c < 4; ++c)
        SaturateLanes(color[c], s[c]);
    float d[4][kLanes];
    if (kNeedDst) {
        constexpr float k = 1.0f / 255.0f;
        for (int i = 0; i < kLanes; ++i) {
            const std::uint32_t v = old[i];
            d[0][i] = static_cast<float>(static_cast<std::int32_t>((v >> 16) & 0xFF)) * k;
            d[1][i] = static_cast<float>(static_cast<std::int32_t>((v >> 8) & 0xFF)) * k;
            d[2][i] = static_cast<float>(static_cast<std::int32_t>(v & 0xFF)) * k;
            // XRGB has no stored alpha; reading it as 1 makes the destination alpha factors treat
            // the target as opaque.
            d[3][i] = HasAlpha ? static_cast<float>(static_cast<std::int32_t>(v >> 24)) * k : 1.0f;
        }
    }
    if constexpr (Mode == Blend8888::Off) {
        std::memcpy(r, s, sizeof r);
    } else if constexpr (Mode == Blend8888::OneInvSrcAlpha) {
        // For source 0.25, source alpha 0.5 and destination 0.5 this gives 0.25 + 0.5 * 0.5 = 0.5.
        // Alpha uses the same formula.
        for (int c = 0; c < 4; ++c) {
            for (int i = 0; i < kLanes; ++i)
                r[c][i] = s[c][i] * 1.0f + d[c][i] * (1.0f - s[3][i]);
            SaturateLanes(r[c], r[c]);
        }
    } else if constexpr (Mode == Blend8888::SrcAlphaInvSrcAlpha) {
        for (int c = 0; c < 4; ++c) {
            for (int i = 0; i < kLanes; ++i)
                r[c][i] = s[c][i] * s[3][i] + d[c][i] * (1.0f - s[3][i]);
            SaturateLanes(r[c], r[c]);
        }
    } else {
        // Gathers each lane into r, g, b, a order, the layout Factor expects.
        for (int i = 0; i < kLanes; ++i) {
            const float sl[4] = {s[0][i], s[1][i], s[2][i], s[3][i]}, dl[4] = {d[0][i], d[1][i], d[2][i], d[3][i]};
            for (int c = 0; c < 4; ++c) {
                const bool alpha = c == 3;
                float sf = Factor(alpha ? b.srcAlpha : b.srcColor, c, sl, dl, b.factor);
                float df = Factor(alpha ? b.dstAlpha : b.dstColor, c, sl, dl, b.factor);
                r[c][i] = Clamp01(Combine(alpha ? b.opAlpha : b.opColor, sl[c], sf, dl[c], df));
            }
        }
    }
    // Has to follow blending, so that excluded channels get their old value and not the blended
    // one.
    if (!AllChannels)
        for (int c = 0; c < 4; ++c)
            if (!(b.writeMask & (1u << c)))
                std::memcpy(r[c], d[c], sizeof r[c]);
    std::uint32_t packed[kLanes];
    constexpr std::uint32_t kForceAlpha = HasAlpha ? 0u : 0xFF000000u;
    // Values are in [0, 1] here, so a signed conversion (which vectorizes) suffices.
    auto q8 = [](float f) { return static_cast<std::uint32_t>(static_cast<std::int32_t>(f * 255.0f + 0.5f)); };
    for (int i = 0; i < kLanes; ++i)
        packed[i] = kForceAlpha | (q8(r[3][i]) << 24) | (q8(r[0][i]) << 16) | (q8(r[1][i]) << 8) | q8(r[2][i]);
    // Uncovered lanes take their old pixel, which keeps the row writes below from changing them.
    for (int i = 0; i < kLanes; ++i)
        packed[i] = batch.mask[i] ? packed[i] : old[i];
    for (std::uint32_t q = 0; q < quads; ++q) {
        if (wholeQuads & (1u << q)) {
            std::memcpy(rows[q], &packed[q * 4], 8);
            std::memcpy(rows[q] + surface.pitch, &packed[q * 4 + 2], 8);
            continue;
        }
        for (std::uint32_t i = q * 4; i < q * 4 + 4; ++i)
            if (batch.mask[i])
                std::memcpy(pixel(i), &packed[i], 4);
    }
    // Stops at batch.count: the unused lanes repeat the first pixel, and storing them could
    // overwrite its new value.
    if (batch.loose)
        for (std::uint32_t i = 0; i < batch.count; ++i)
            std::memcpy(pixel(i), &packed[i], 4);
}

// Turns the run-time flag into a template argument, so the writer's channel test is settled at
// compile time.
template <bool HasAlpha, Blend8888 Mode>
ColorWriter Choose8888(bool allChannels)
{
    return allChannels ? Write8888<HasAlpha, Mode, true> : Write8888<HasAlpha, Mode, false>;
}

template <bool HasAlpha>
ColorWriter Choose8888(const BlendSetup& b)
{
    const bool all = b.writeMask == 0xF;
    if (!b.enabled)
        return Choose8888<HasAlpha, Blend8888::Off>(all);
    // The short loops apply one formula to all four channels, so they fit only when colour and
    // alpha use the same operands.
    const bool uniform = b.srcColor == b.srcAlpha && b.dstColor == b.dstAlpha && b.opColor == b.opAlpha;
    if (uniform && b.opColor == BLENDOP_ADD && b.dstColor == BLEND_INVSRCALPHA) {
        if (b.srcColor == BLEND_ONE)
            return Choose8888<HasAlpha, Blend8888::OneInvSrcAlpha>(all);
        if (b.srcColor == BLEND_SRCALPHA)
            return Choose8888<HasAlpha, Blend8888::SrcAlphaInvSrcAlpha>(all);
    }
    return Choose8888<HasAlpha, Blend8888::Any>(all);
}

}  // namespace

// With fastPaths false every format goes through WritePerLane, as do formats other than the two
// tested here.
ColorWriter ChooseColorWriter(const ColorTarget& target, const BlendSetup& blend, bool fastPaths)
{
    if (fastPaths && target.surface.format == FMT_A8R8G8B8)
        return Choose8888<true>(blend);
    if (fastPaths && target.surface.format == FMT_X8R8G8B8)
        return Choose8888<false>(blend);
    return WritePerLane;
}

}  // namespace raster
