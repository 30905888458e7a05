/*
 * Reads filtered texels from 2D, cube and volume textures for a group of kLanes lanes at a time.
 * PrepareTextureUnit has to run first: it condenses a texture and its sampler state into a
 * TextureUnit and, when fast paths are requested, picks a lane sampler for it. SampleTexture then
 * projects the coordinates, works out a level of detail per lane, and either calls that lane
 * sampler or loops over the lanes through SampleOneT, SampleLevel and Sample2D or Sample3D. Both
 * routes work in 1/256-texel fixed point with the same addressing and blending rules, so a change
 * to one has to be mirrored in the other for results to agree.
 */
#include "raster/sampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "raster/d3d_values.h"
#include "raster/formats.h"
#include "raster/sampler_sse2.h"

namespace raster {

using namespace d3d;

namespace {

// floor for values well inside the int32 range, without a library call.
inline std::int32_t FloorToInt(float f)
{
    // The cast truncates toward zero, which is one too high for negative fractions: -1.25 becomes
    // -1, and since -1 > -1.25 one is subtracted to give -2.
    auto i = static_cast<std::int32_t>(f);
    return i - (static_cast<float>(i) > f ? 1 : 0);
}

inline float FloorF(float f) { return static_cast<float>(FloorToInt(f)); }

// Periodic coordinates arrive reduced to about one period (see Fixed), so one
// correction nearly always suffices; the division is the rare fallback.
inline std::int32_t WrapIndex(std::int32_t x, std::int32_t n)
{
    // n must be positive. One step covers a tap just past either end: with n = 4, x = -1 gives 3
    // and x = 4 gives 0.
    if (x < 0)
        x += n;
    else if (x >= n)
        x -= n;
    // As an unsigned number a negative x is larger than n, so this single comparison checks both
    // ends of the range.
    if (static_cast<std::uint32_t>(x) < static_cast<std::uint32_t>(n))
        return x;
    // The earlier step moved x by a whole period, so the remainder is still right: x = 9 with n =
    // 4 became 5 and now gives 1. The remainder takes the sign of x, hence the correction for
    // negative values.
    std::int32_t r = x % n;
    return r < 0 ? r + n : r;
}

// Texel index along one axis, or -1 for the border colour.
inline std::int32_t Address(std::int32_t x, std::int32_t n, std::uint32_t mode)
{
    switch (mode) {
    case TADDRESS_WRAP: return WrapIndex(x, n);
    case TADDRESS_MIRROR: {
        // The pattern repeats every 2n texels, with the second half running backwards. With n = 4,
        // x = 4 gives 8 - 1 - 4 = 3, and x = -1 wraps to 7 and gives 0, so the edge texel appears
        // twice in a row.
        std::int32_t m = WrapIndex(x, 2 * n);
        return m < n ? m : 2 * n - 1 - m;
    }
    // This is the one mode that returns -1, so callers that support it must test for a negative
    // index before forming an address.
    case TADDRESS_BORDER: return (x < 0 || x >= n) ? -1 : x;
    case TADDRESS_MIRRORONCE: {
        // Reflects once about zero, so -1 maps to 0 and -2 to 1, then holds the last texel for
        // anything further out on either side.
        std::int32_t m = x < 0 ? -x - 1 : x;
        return std::min(m, n - 1);
    }
    // Unknown mode values fall back to clamping, which keeps the index inside the axis.
    case TADDRESS_CLAMP:
    default: return std::clamp(x, 0, n - 1);
    }
}

// Texel-space coordinate in 1/256 texels. Periodic modes first reduce the coordinate to
// one period so that large coordinates keep their precision.
inline std::int32_t Fixed(float u, std::int32_t n, std::uint32_t mode, float offset)
{
    // NaN is the one value that differs from itself. It has to go before the clamp, which would
    // pass it on to an undefined float-to-integer conversion.
    if (!(u == u))
        u = 0.0f;
    // The limit of 2^20 also catches infinities and keeps the integer conversion in FloorToInt
    // within int32.
    u = std::clamp(u, -1048576.0f, 1048576.0f);
    // Wrap keeps the part in [0, 1), so 1.25 becomes 0.25. Mirror needs a period of two to know
    // which half it is in, so -0.25 becomes 1.75.
    if (mode == TADDRESS_WRAP)
        u -= FloorF(u);
    else if (mode == TADDRESS_MIRROR)
        u -= 2.0f * FloorF(u * 0.5f);
    // The offset of 0.5 used for linear filtering makes whole numbers fall on texel centres. With
    // n = 4 and u = 0.5, point sampling gets 2.0, while linear gets 1.5, halfway between texels 1
    // and 2.
    float t = u * static_cast<float>(n) - offset;
    // Clamped again because the multiplication by n can enlarge the value; at 2^20 texels the
    // fixed-point result is about 2^28 and still fits.
    t = std::clamp(t, -1048576.0f, 1048576.0f);
    // Rounds to the nearest 1/256, which can carry a coordinate just below 1 up to index n: u =
    // 0.9999 with n = 4 gives 1024, texel 4. The result must therefore still go through an address
    // function.
    return FloorToInt(t * 256.0f + 0.5f);
}

// Texel readers: the common 32-bit formats inline, every other format through the
// unit's decoder.
struct GenericTexel {
    static void Fetch(const TextureUnit& unit, const Surface& level, std::int32_t x, std::int32_t y, float c[4])
    {
        unit.fetch(level.bits, level.pitch, x, y, c);
    }
};
// Reads the texel as one 32-bit word with alpha in the top byte, then red, green and blue. With
// HasAlpha false the top byte is ignored and alpha is 1.
template <bool HasAlpha>
struct Argb32Texel {
    static void Fetch(const TextureUnit&, const Surface& level, std::int32_t x, std::int32_t y, float c[4])
    {
        std::uint32_t v;
        // memcpy reads the word without requiring the row or texel address to be aligned to four
        // bytes. The products are formed as size_t, so large surfaces do not overflow int32.
        std::memcpy(&v, level.bits + static_cast<std::size_t>(y) * level.pitch + static_cast<std::size_t>(x) * 4, 4);
        constexpr float k = 1.0f / 255.0f;
        c[0] = static_cast<float>((v >> 16) & 0xFF) * k;
        c[1] = static_cast<float>((v >> 8) & 0xFF) * k;
        c[2] = static_cast<float>(v & 0xFF) * k;
        c[3] = HasAlpha ? static_cast<float>(v >> 24) * k : 1.0f;
    }
};

// Point or bilinear sample of one 2D level, with T supplying the texel decoding. Cube faces and
// volume slices end up here too, which is why the address modes are parameters and not taken from
// the unit.
template <class T>
void Sample2D(const TextureUnit& unit, const Surface& level, float u, float v, bool linear, std::uint32_t addrU,
              std::uint32_t addrV, float out[4])
{
    auto w = static_cast<std::int32_t>(level.width), h = static_cast<std::int32_t>(level.height);
    // A level without storage or with an empty size reads as opaque black. Returning here also
    // protects the address functions, which need a positive size.
    if (!level.bits || w <= 0 || h <= 0) {
        out[0] = out[1] = out[2] = 0.0f;
        out[3] = 1.0f;
        return;
    }
    auto fetch = [&](std::int32_t x, std::int32_t y, float c[4]) {
        std::int32_t ax = Address(x, w, addrU), ay = Address(y, h, addrV);
        // The border colour replaces single taps, not the whole sample, so a bilinear read across
        // the edge blends texels with the border.
        if (ax < 0 || ay < 0) {
            for (int i = 0; i < 4; ++i)
                c[i] = unit.border[i];
            return;
        }
        T::Fetch(unit, level, ax, ay, c);
    };
    if (!linear) {
        std::int32_t fx = Fixed(u, w, addrU, 0.0f), fy = Fixed(v, h, addrV, 0.0f);
        fetch(fx >> 8, fy >> 8, out);
        return;
    }
    // The shift floors and the mask yields the matching non-negative fraction, also below zero: fx
    // = -128 is texel -1 with fraction 128/256, meaning position -0.5.
    std::int32_t fx = Fixed(u, w, addrU, 0.5f), fy = Fixed(v, h, addrV, 0.5f);
    std::int32_t x0 = fx >> 8, y0 = fy >> 8;
    float ax = static_cast<float>(fx & 255) * (1.0f / 256.0f), ay = static_cast<float>(fy & 255) * (1.0f / 256.0f);
    float t00[4], t10[4], t01[4], t11[4];
    fetch(x0, y0, t00);
    fetch(x0 + 1, y0, t10);
    fetch(x0, y0 + 1, t01);
    fetch(x0 + 1, y0 + 1, t11);
    // Blends along x within each row, then along y between the rows. Every other bilinear path in
    // these samplers uses the same order, which matters for equal rounding.
    for (int i = 0; i < 4; ++i) {
        float top = t00[i] + (t10[i] - t00[i]) * ax;
        float bottom = t01[i] + (t11[i] - t01[i]) * ax;
        out[i] = top + (bottom - top) * ay;
    }
}

// A volume level: the slices on either side of w (one for point filtering), each read
// as a 2D level with the same filter, then blended by w's fraction.
template <class T>
void Sample3D(const TextureUnit& unit, std::uint32_t level, float u, float v, float w, bool linear, float out[4])
{
    const Texture& tex = *unit.texture;
    const Surface& first = tex.levels[level];
    auto d = static_cast<std::int32_t>(tex.depth[level]);
    if (!first.bits || d <= 0) {
        out[0] = out[1] = out[2] = 0.0f;
        out[3] = 1.0f;
        return;
    }
    // Applies the address mode of the third axis to choose a slice, or fills in the border colour
    // when the slice lies outside the volume.
    auto slice = [&](std::int32_t z, float c[4]) {
        std::int32_t az = Address(z, d, unit.addressW);
        if (az < 0) {
            for (int i = 0; i < 4; ++i)
                c[i] = unit.border[i];
            return;
        }
        // Copies the level's surface description and moves only its bits pointer to the chosen
        // slice; size and row pitch are the same for all slices of a level.
        Surface s = first;
        s.bits += static_cast<std::size_t>(az) * tex.slicePitch[level];
        Sample2D<T>(unit, s, u, v, linear, unit.addressU, unit.addressV, c);
    };
    if (!linear) {
        slice(Fixed(w, d, unit.addressW, 0.0f) >> 8, out);
        return;
    }
    // Same fixed-point split as in Sample2D: the whole part is the nearer slice and the low eight
    // bits are the weight of the next one.
    std::int32_t fz = Fixed(w, d, unit.addressW, 0.5f);
    float az = static_cast<float>(fz & 255) * (1.0f / 256.0f);
    float back[4];
    // The first slice goes straight into out and is then blended in place, so only the second
    // needs a temporary.
    slice(fz >> 8, out);
    slice((fz >> 8) + 1, back);
    for (int i = 0; i < 4; ++i)
        out[i] += (back[i] - out[i]) * az;
}

// Face (D3DCUBEMAP_FACES order) and 2D coordinates of a direction.
void CubeFace(float x, float y, float z, int* face, float* s, float* t, float* major)
{
    // The component with the largest magnitude selects the face, with ties going to x before y
    // before z. For (2, 1, -1) that is face 0 with sc = 1 and tc = -1, giving s = 0.75 and t =
    // 0.25.
    float ax = std::fabs(x), ay = std::fabs(y), az = std::fabs(z);
    float sc, tc, ma;
    if (ax >= ay && ax >= az) {
        ma = ax;
        *face = x >= 0 ? 0 : 1;
        sc = x >= 0 ? -z : z;
        tc = -y;
    } else if (ay >= az) {
        ma = ay;
        *face = y >= 0 ? 2 : 3;
        sc = x;
        tc = y >= 0 ? z : -z;
    } else {
        ma = az;
        *face = z >= 0 ? 4 : 5;
        sc = z >= 0 ? x : -x;
        tc = -y;
    }
    // A zero direction, or one whose chosen magnitude is NaN, divides by 1 instead. The zero
    // vector thus lands in the centre of face 0.
    if (!(ma > 0.0f))
        ma = 1.0f;
    *s = (sc / ma + 1.0f) * 0.5f;
    *t = (tc / ma + 1.0f) * 0.5f;
    *major = ma;
}

// Turns the unit's texture kind into the right kind of read of one mip level. The level must
// already be limited to the texture's range.
template <class T>
void SampleLevel(const TextureUnit& unit, std::uint32_t level, float u, float v, float w, bool linear, float out[4])
{
    const Texture& tex = *unit.texture;
    if (unit.cube) {
        int face;
        float s, t, ma;
        CubeFace(u, v, w, &face, &s, &t, &ma);
        // Levels are stored face by face, so with three levels per face, face 2 level 1 is entry
        // 7. Clamping replaces the unit's address modes here, so a bilinear tap stays on its own
        // face.
        Sample2D<T>(unit, tex.levels[static_cast<std::uint32_t>(face) * tex.levelCount + level], s, t, linear,
                 TADDRESS_CLAMP, TADDRESS_CLAMP, out);
        return;
    }
    if (unit.volume) {
        Sample3D<T>(unit, level, u, v, w, linear, out);
        return;
    }
    Sample2D<T>(unit, tex.levels[level], u, v, linear, unit.addressU, unit.addressV, out);
}

// Declared early because PrepareTextureUnit calls it, while the samplers it chooses from are
// defined further down.
LaneSampler ChooseLaneSampler(const TextureUnit& unit);

// The packed formats' channels as formats.cpp decodes them: (shift, bits) of r, g, b, a;
// bits 0 is the fill value 0 for colour (1 for alpha), and a shift of 255 repeats red
// (luminance).
struct PackedFormat {
    std::uint32_t format;
    std::uint8_t bytes;
    std::uint8_t shift[4], bits[4];
};
constexpr std::uint8_t kLum = 255;
constexpr PackedFormat kPackedFormats[] = {
    {FMT_A8R8G8B8, 4, {16, 8, 0, 24}, {8, 8, 8, 8}},
    {FMT_X8R8G8B8, 4, {16, 8, 0, 0}, {8, 8, 8, 0}},
    {FMT_A8B8G8R8, 4, {0, 8, 16, 24}, {8, 8, 8, 8}},
    {FMT_X8B8G8R8, 4, {0, 8, 16, 0}, {8, 8, 8, 0}},
    {FMT_R5G6B5, 2, {11, 5, 0, 0}, {5, 6, 5, 0}},
    {FMT_A1R5G5B5, 2, {10, 5, 0, 15}, {5, 5, 5, 1}},
    {FMT_X1R5G5B5, 2, {10, 5, 0, 0}, {5, 5, 5, 0}},
    {FMT_A4R4G4B4, 2, {8, 4, 0, 12}, {4, 4, 4, 4}},
    {FMT_X4R4G4B4, 2, {8, 4, 0, 0}, {4, 4, 4, 0}},
    {FMT_R3G3B2, 1, {5, 2, 0, 0}, {3, 3, 2, 0}},
    {FMT_A8R3G3B2, 2, {5, 2, 0, 8}, {3, 3, 2, 8}},
    {FMT_A8, 1, {0, 0, 0, 0}, {0, 0, 0, 8}},
    {FMT_L8, 1, {0, kLum, kLum, 0}, {8, 8, 8, 0}},
    {FMT_A8L8, 2, {0, kLum, kLum, 8}, {8, 8, 8, 8}},
    {FMT_A4L4, 1, {0, kLum, kLum, 4}, {4, 4, 4, 4}},
    {FMT_L16, 2, {0, kLum, kLum, 0}, {16, 16, 16, 0}},
    {FMT_A2R10G10B10, 4, {20, 10, 0, 30}, {10, 10, 10, 2}},
    {FMT_A2B10G10R10, 4, {0, 10, 20, 30}, {10, 10, 10, 2}},
    {FMT_G16R16, 4, {0, 16, 0, 0}, {16, 16, 0, 0}},
};

// Turns a table row into shift, mask and scale per channel, so that SamplePackedOneLevel can
// decode any listed format with the same arithmetic. A format without a row leaves PackedLayout's
// initial values in place.
PackedLayout LayoutOf(std::uint32_t format)
{
    PackedLayout l;
    for (const PackedFormat& f : kPackedFormats) {
        if (f.format != format)
            continue;
        l.bytes = f.bytes;
        for (int c = 0; c < 4; ++c) {
            // A luminance channel borrows both position and width from red. In FMT_A8L8, green and
            // blue use shift 0 and eight bits, while alpha keeps its own shift of 8.
            const int from = f.shift[c] == kLum ? 0 : c;
            const std::uint8_t bits = f.bits[from];
            l.shift[c] = f.shift[from];
            // Five bits give the mask 31 and the scale 1/31, so the largest stored value decodes
            // to 1. A mask of 0 tells the sampler to use the fill instead, and also avoids a
            // division by zero.
            l.mask[c] = bits ? (1u << bits) - 1 : 0u;
            // Unorm's scale, 1 / max, and the channel's fill without bits.
            l.scale[c] = bits ? 1.0f / static_cast<float>(l.mask[c]) : 0.0f;
            // FMT_G16R16 is the exception to the colour fill: its absent blue reads as 1, as alpha
            // does.
            l.fill[c] = c == 3 || format == FMT_G16R16 ? 1.0f : 0.0f;
        }
    }
    return l;
}

}  // namespace

// Resets the unit and fills it only if the texture can be sampled. The unit keeps a pointer to the
// texture and does not copy its levels, so the texture must outlive the unit's use, and a change
// to its state or format requires preparing again.
void PrepareTextureUnit(const SamplerBinding& binding, TextureUnit* unit, bool fastPaths)
{
    *unit = TextureUnit{};
    const Texture* t = binding.texture;
    // Leaving early keeps unit->texture unset, and the sampling functions answer that with opaque
    // black. Checking the level count here also means lastLevel below cannot wrap around from
    // zero.
    if (!t || t->levelCount == 0 || t->levelCount > kMaxMipLevels)
        return;
    unit->fetch = FetchFor(t->format);
    const FormatInfo* info = FindFormat(t->format);
    // The texture pointer is assigned only after this test, so a format without a decoder or not
    // usable as a texture never reaches the samplers.
    if (!unit->fetch || !info || !info->texture)
        return;
    unit->texture = t;
    unit->cube = t->kind == TextureKind::Cube;
    unit->volume = t->kind == TextureKind::Volume;
    const SamplerState& s = binding.state;
    unit->addressU = s.addressU;
    unit->addressV = s.addressV;
    unit->addressW = s.addressW;
    std::uint32_t b = s.borderColor;
    unit->border[0] = static_cast<float>((b >> 16) & 0xFF) / 255.0f;
    unit->border[1] = static_cast<float>((b >> 8) & 0xFF) / 255.0f;
    unit->border[2] = static_cast<float>(b & 0xFF) / 255.0f;
    unit->border[3] = static_cast<float>(b >> 24) / 255.0f;
    // The higher-quality filters are all reduced to bilinear, and any other value means point
    // sampling.
    auto linear = [](std::uint32_t f) { return f == TEXF_LINEAR || f == TEXF_ANISOTROPIC || f == TEXF_PYRAMIDALQUAD || f == TEXF_GAUSSIANQUAD; };
    unit->magLinear = linear(s.magFilter);
    unit->minLinear = linear(s.minFilter);
    // Reduced to three values, so the samplers can treat whatever is neither none nor point as a
    // blend of two levels.
    unit->mipFilter = s.mipFilter == TEXF_NONE ? TEXF_NONE : (s.mipFilter == TEXF_POINT ? TEXF_POINT : TEXF_LINEAR);
    unit->lodBias = s.mipLodBias;
    unit->lastLevel = t->levelCount - 1;
    // maxMipLevel is the most detailed level allowed, so it is the lower bound of the level range.
    // Limiting it to lastLevel keeps base <= last, which the std::clamp calls rely on.
    unit->baseLevel = std::min(s.maxMipLevel, unit->lastLevel);
    // The level of detail matters only if it can switch between two different filters or choose
    // among several levels. When false, SampleTexture can skip the gradient work.
    unit->needsLod = unit->magLinear != unit->minLinear || (unit->mipFilter != TEXF_NONE && unit->lastLevel > 0);
    unit->borderArgb = b;
    // Chooses how SampleTexture groups the bias sum. It does not depend on fastPaths, so the same
    // texture gets the same level of detail with or without a lane sampler.
    unit->biasInside = !unit->cube && !unit->volume && (t->format == FMT_A8R8G8B8 || t->format == FMT_X8R8G8B8);
    unit->packed = LayoutOf(t->format);
    // Must stay last: the choice reads the address modes, filters, needsLod and packed layout set
    // above. Without fast paths, sampling goes lane by lane through the unit's decoder.
    if (fastPaths) {
        unit->lanes = ChooseLaneSampler(*unit);
        unit->inlineArgb = t->format == FMT_A8R8G8B8 ? 1 : t->format == FMT_X8R8G8B8 ? 2 : 0;
    }
}

namespace {

// Scalar sample at one position: picks the filter and the mip level or levels from lod, then
// blends. The mip lane samplers repeat this selection per lane.
template <class T>
void SampleOneT(const TextureUnit& unit, float u, float v, float w, float lod, float out[4])
{
    if (!unit.texture) {
        out[0] = out[1] = out[2] = 0.0f;
        out[3] = 1.0f;
        return;
    }
    if (!(lod == lod))
        lod = 0.0f;
    // A positive level of detail means the texture is being shrunk, so the minification filter
    // applies; zero and below use the magnification filter.
    bool linear = lod > 0.0f ? unit.minLinear : unit.magLinear;
    if (unit.mipFilter == TEXF_NONE || unit.lastLevel == 0) {
        SampleLevel<T>(unit, unit.baseLevel, u, v, w, linear, out);
        return;
    }
    // The upper limit keeps the integer conversions small and non-negative, so the casts to
    // unsigned below are sound even for an infinite lod.
    float l = std::min(std::max(lod, 0.0f), 32.0f);
    if (unit.mipFilter == TEXF_POINT) {
        // Rounds to the nearest level, so 1.4 reads level 1 and 1.5 reads level 2, before limiting
        // to the allowed range.
        auto level = static_cast<std::uint32_t>(FloorToInt(l + 0.5f));
        level = std::clamp(level, unit.baseLevel, unit.lastLevel);
        SampleLevel<T>(unit, level, u, v, w, linear, out);
        return;
    }
    // A lod of 2.25 blends levels 2 and 3 with weight 0.25 on level 3.
    auto i = static_cast<std::uint32_t>(FloorToInt(l));
    float f = l - static_cast<float>(i);
    std::uint32_t l0 = std::clamp(i, unit.baseLevel, unit.lastLevel);
    std::uint32_t l1 = std::clamp(i + 1, unit.baseLevel, unit.lastLevel);
    SampleLevel<T>(unit, l0, u, v, w, linear, out);
    // At either end of the range both levels clamp to the same one, and a whole lod gives the
    // second no weight. Either way the second read would change nothing.
    if (l1 == l0 || f <= 0.0f)
        return;
    float second[4];
    SampleLevel<T>(unit, l1, u, v, w, linear, second);
    for (int k = 0; k < 4; ++k)
        out[k] += (second[k] - out[k]) * f;
}

}  // namespace

// Always decodes through unit.fetch, even for formats that have an inline reader, and takes the
// level of detail as given, without adding the unit's bias.
void SampleOne(const TextureUnit& unit, float u, float v, float w, float lod, float out[4])
{
    SampleOneT<GenericTexel>(unit, u, v, w, lod, out);
}

namespace {

// log2 of the larger of the two texel-space gradient lengths.
inline float LodFromGradients(const TextureUnit& unit, float dux, float dvx, float dwx, float duy, float dvy,
                              float dwy, float major)
{
    // Sizes come from level 0 whatever baseLevel is, since level numbers count from the top of the
    // chain.
    const Surface& top = unit.texture->levels[0];
    float w = static_cast<float>(top.width), h = static_cast<float>(top.height);
    float rx, ry;
    if (unit.cube) {
        // A face spans -major to +major across w texels, so one unit of direction covers w / (2 *
        // major) texels. This treats major as constant across the step.
        float scale = w * 0.5f / major;
        rx = (dux * dux + dvx * dvx + dwx * dwx) * scale * scale;
        ry = (duy * duy + dvy * dvy + dwy * dwy) * scale * scale;
    } else if (unit.volume) {
        float d = static_cast<float>(unit.texture->depth[0]);
        rx = dux * dux * w * w + dvx * dvx * h * h + dwx * dwx * d * d;
        ry = duy * duy * w * w + dvy * dvy * h * h + dwy * dwy * d * d;
    } else {
        rx = dux * dux * w * w + dvx * dvx * h * h;
        ry = duy * duy * w * w + dvy * dvy * h * h;
    }
    float r = std::max(rx, ry);
    // The lengths are still squared, and halving the logarithm stands in for the square root. A
    // step of 4 texels gives r = 16 and a lod of 2. With no positive gradient the result is -32,
    // which selects magnification.
    return r > 0.0f ? 0.5f * std::log2(r) : -32.0f;
}

// The texels a one-level read of wrap or clamp on both axes takes, with the texel size,
// mode and filter fixed at compile time so the coordinate arithmetic runs on all lanes at
// once: each lane's 8.8 fixed-point texel position and its raw texel words (one tap for
// point sampling, four for linear: x, x+1, then the next row).
template <int Bytes, bool Linear, std::uint32_t Mode>
inline void FetchOneLevelTaps(const Surface& level, const float* u, const float* v, std::int32_t* fx,
                              std::int32_t* fy, std::uint32_t (*texel)[kLanes])
{
    const auto w = static_cast<std::int32_t>(level.width), h = static_cast<std::int32_t>(level.height);
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    constexpr float kOffset = Linear ? 0.5f : 0.0f;
    // Wrap reduces to one period; clamp may clamp the texel-space position to just
    // outside the texture, which addresses the same texels. Both keep the values small
    // enough for the float floor below to be exact.
    const float hiX = fw + 2.0f, hiY = fh + 2.0f;
    // Follows the same steps as Fixed, written with selections and casts in place of calls. The
    // lower limit must be the inner operand, as in Fixed, so that both produce the same position.
    for (int i = 0; i < kLanes; ++i) {
        float uu = u[i] == u[i] ? u[i] : 0.0f, vv = v[i] == v[i] ? v[i] : 0.0f;
        uu = std::min(std::max(uu, -1048576.0f), 1048576.0f);
        vv = std::min(std::max(vv, -1048576.0f), 1048576.0f);
        // Truncation plus a correction gives the floor: for -0.25 the truncated value is 0, which
        // is above it, so the floor is -1 and the remainder 0.75.
        if (Mode == TADDRESS_WRAP) {
            float flu = static_cast<float>(static_cast<std::int32_t>(uu));
            float flv = static_cast<float>(static_cast<std::int32_t>(vv));
            uu -= flu - (flu > uu ? 1.0f : 0.0f);
            vv -= flv - (flv > vv ? 1.0f : 0.0f);
        }
        // At the limits of -2 and n + 2 both bilinear taps lie beyond the same edge and clamp to
        // the same texel, so the fraction lost by the limit has no effect.
        float tx = std::min(std::max(uu * fw - kOffset, -2.0f), hiX) * 256.0f + 0.5f;
        float ty = std::min(std::max(vv * fh - kOffset, -2.0f), hiY) * 256.0f + 0.5f;
        float flx = static_cast<float>(static_cast<std::int32_t>(tx));
        float fly = static_cast<float>(static_cast<std::int32_t>(ty));
        fx[i] = static_cast<std::int32_t>(flx - (flx > tx ? 1.0f : 0.0f));
        fy[i] = static_cast<std::int32_t>(fly - (fly > ty ? 1.0f : 0.0f));
    }
    // One correction per side is enough for wrap because the coordinate was reduced first: indices
    // including the second tap stay within -1 to n. Neither mode yields a border index, so the
    // fetch below has no test for one.
    auto address = [](std::int32_t x, std::int32_t n) {
        if (Mode == TADDRESS_WRAP) {
            x = x < 0 ? x + n : x;
            return x >= n ? x - n : x;
        }
        x = x < 0 ? 0 : x;
        return x < n ? x : n - 1;
    };
    constexpr int kTaps = Linear ? 4 : 1;
    // Bit 0 of the tap number steps one texel right and bit 1 one row down, the order FilterTaps
    // expects.
    for (int t = 0; t < kTaps; ++t) {
        std::int32_t xs[kLanes], ys[kLanes];
        for (int i = 0; i < kLanes; ++i) {
            xs[i] = address((fx[i] >> 8) + (t & 1), w);
            ys[i] = address((fy[i] >> 8) + (t >> 1), h);
        }
        for (int i = 0; i < kLanes; ++i) {
            const std::uint8_t* p = level.bits + static_cast<std::size_t>(ys[i]) * level.pitch +
                                    static_cast<std::size_t>(xs[i]) * Bytes;
            // Narrow texels are widened into a 32-bit word with zero upper bits, so one decoder
            // form of shift and mask serves all widths.
            if (Bytes == 1) {
                texel[t][i] = *p;
            } else if (Bytes == 2) {
                std::uint16_t raw;
                std::memcpy(&raw, p, 2);
                texel[t][i] = raw;
            } else {
                std::memcpy(&texel[t][i], p, 4);
            }
        }
    }
}

// One channel of every lane from the taps: the texel itself, or the bilinear blend of the
// four by the position's fraction.
template <bool Linear, typename Channel>
inline void FilterTaps(const std::int32_t* fx, const std::int32_t* fy, const std::uint32_t (*texel)[kLanes],
                       Channel channel, float* o)
{
    // Must return here for point sampling, because the callers then provide only one row of taps
    // and rows 1 to 3 do not exist.
    if (!Linear) {
        for (int i = 0; i < kLanes; ++i)
            o[i] = channel(texel[0][i]);
        return;
    }
    for (int i = 0; i < kLanes; ++i) {
        float ax = static_cast<float>(fx[i] & 255) * (1.0f / 256.0f), ay = static_cast<float>(fy[i] & 255) * (1.0f / 256.0f);
        float t00 = channel(texel[0][i]), t10 = channel(texel[1][i]);
        float t01 = channel(texel[2][i]), t11 = channel(texel[3][i]);
        float top = t00 + (t10 - t00) * ax;
        float bottom = t01 + (t11 - t01) * ax;
        o[i] = top + (bottom - top) * ay;
    }
}

// SampleArgbOneLevel for wrap or clamp on both axes.
template <bool HasAlpha, bool Linear, std::uint32_t Mode>
void SampleArgbOneLevelFixed(const TextureUnit& unit, const float* u, const float* v, const float*, float* const out[4])
{
    // Valid only for units that need no level of detail: it reads baseLevel and ignores the lod
    // argument. The filter and mode in the template must match the unit, which the candidate lists
    // ensure.
    std::int32_t fx[kLanes], fy[kLanes];
    std::uint32_t texel[Linear ? 4 : 1][kLanes];
    FetchOneLevelTaps<4, Linear, Mode>(unit.texture->levels[unit.baseLevel], u, v, fx, fy, texel);
    constexpr float k = 1.0f / 255.0f;
    const int shift[4] = {16, 8, 0, 24};
    for (int c = 0; c < 4; ++c) {
        float* o = out[c];
        // Alpha is written directly, since the top byte of an X8 texel carries no meaning.
        if (c == 3 && !HasAlpha) {
            for (int i = 0; i < kLanes; ++i)
                o[i] = 1.0f;
            continue;
        }
        const int sh = shift[c];
        // The masked value is at most 255, so passing through a signed integer on the way to float
        // leaves it unchanged.
        FilterTaps<Linear>(fx, fy, texel,
                           [sh](std::uint32_t raw) { return static_cast<float>(static_cast<std::int32_t>((raw >> sh) & 0xFF)) * k; },
                           o);
    }
}

// SampleArgbOneLevelFixed for every packed format: the texel's width fixed at compile
// time, its channels decoded by the unit's layout.
template <int Bytes, bool Linear, std::uint32_t Mode>
void SamplePackedOneLevel(const TextureUnit& unit, const float* u, const float* v, const float*, float* const out[4])
{
    std::int32_t fx[kLanes], fy[kLanes];
    std::uint32_t texel[Linear ? 4 : 1][kLanes];
    FetchOneLevelTaps<Bytes, Linear, Mode>(unit.texture->levels[unit.baseLevel], u, v, fx, fy, texel);
    const PackedLayout& layout = unit.packed;
    for (int c = 0; c < 4; ++c) {
        float* o = out[c];
        // Channels the format does not store are constant across lanes and skip filtering, as
        // blending equal values would give the same constant.
        if (!layout.mask[c]) {
            for (int i = 0; i < kLanes; ++i)
                o[i] = layout.fill[c];
            continue;
        }
        // For the alpha of FMT_A2R10G10B10 this is shift 30, mask 3 and scale 1/3, so a stored 2
        // decodes to about 0.667.
        const std::uint32_t sh = layout.shift[c], m = layout.mask[c];
        const float k = layout.scale[c];
        FilterTaps<Linear>(fx, fy, texel,
                           [sh, m, k](std::uint32_t raw) { return static_cast<float>(static_cast<std::int32_t>((raw >> sh) & m)) * k; },
                           o);
    }
}

// Writes at most one sampler to out and returns how many it wrote. Bytes must equal the format's
// texel size, since it fixes the address step.
template <int Bytes>
int PackedCandidates(const TextureUnit& unit, LaneSampler* out)
{
    // The packed samplers take a single mode for both axes and read one level, so mixed modes or a
    // needed level of detail rule them out.
    if (unit.needsLod || unit.addressU != unit.addressV)
        return 0;
    if (unit.addressU == TADDRESS_WRAP)
        out[0] = unit.magLinear ? SamplePackedOneLevel<Bytes, true, TADDRESS_WRAP>
                                : SamplePackedOneLevel<Bytes, false, TADDRESS_WRAP>;
    else if (unit.addressU == TADDRESS_CLAMP)
        out[0] = unit.magLinear ? SamplePackedOneLevel<Bytes, true, TADDRESS_CLAMP>
                                : SamplePackedOneLevel<Bytes, false, TADDRESS_CLAMP>;
    else
        return 0;
    return 1;
}

// The common case of a 32-bit ARGB texture read at one level with one filter (screen
// quads, composites, previews): the lanes go through each step together.
template <bool HasAlpha>
void SampleArgbOneLevel(const TextureUnit& unit, const float* u, const float* v, const float*, float* const out[4])
{
    // Accepts any pair of address modes, including mirror and border, because it goes through
    // Fixed and Address at run time. That makes it the fallback when the fixed variants do not
    // apply.
    const Surface& level = unit.texture->levels[unit.baseLevel];
    auto w = static_cast<std::int32_t>(level.width), h = static_cast<std::int32_t>(level.height);
    const bool linear = unit.magLinear;
    const float offset = linear ? 0.5f : 0.0f;
    std::int32_t fx[kLanes], fy[kLanes];
    for (int i = 0; i < kLanes; ++i) {
        fx[i] = Fixed(u[i], w, unit.addressU, offset);
        fy[i] = Fixed(v[i], h, unit.addressV, offset);
    }
    const int taps = linear ? 4 : 1;
    std::uint32_t texel[4][kLanes];
    for (int t = 0; t < taps; ++t)
        for (int i = 0; i < kLanes; ++i) {
            std::int32_t x = Address((fx[i] >> 8) + (t & 1), w, unit.addressU);
            std::int32_t y = Address((fy[i] >> 8) + (t >> 1), h, unit.addressV);
            if (x < 0 || y < 0) {
                // Storing the border as a packed word lets the decoding below treat it like a
                // texel. Skipping the rest also keeps the border's own alpha for X8 textures.
                texel[t][i] = unit.borderArgb;
                continue;
            }
            std::memcpy(&texel[t][i], level.bits + static_cast<std::size_t>(y) * level.pitch + static_cast<std::size_t>(x) * 4,
                        4);
            // Forces the alpha byte to 255 so it decodes to 1 and needs no special case in the
            // filter loop.
            if (!HasAlpha)
                texel[t][i] |= 0xFF000000u;
        }
    constexpr float k = 1.0f / 255.0f;
    const int shift[4] = {16, 8, 0, 24};
    for (int c = 0; c < 4; ++c) {
        float* o = out[c];
        if (!linear) {
            for (int i = 0; i < kLanes; ++i)
                o[i] = static_cast<float>((texel[0][i] >> shift[c]) & 0xFF) * k;
            continue;
        }
        for (int i = 0; i < kLanes; ++i) {
            float ax = static_cast<float>(fx[i] & 255) * (1.0f / 256.0f), ay = static_cast<float>(fy[i] & 255) * (1.0f / 256.0f);
            float t00 = static_cast<float>((texel[0][i] >> shift[c]) & 0xFF) * k;
            float t10 = static_cast<float>((texel[1][i] >> shift[c]) & 0xFF) * k;
            float t01 = static_cast<float>((texel[2][i] >> shift[c]) & 0xFF) * k;
            float t11 = static_cast<float>((texel[3][i] >> shift[c]) & 0xFF) * k;
            float top = t00 + (t10 - t00) * ax;
            float bottom = t01 + (t11 - t01) * ax;
            o[i] = top + (bottom - top) * ay;
        }
    }
}

// 32-bit ARGB 2D textures with mip levels: each lane picks its level(s) and filter from
// its level of detail, then all lanes fetch and filter together, one level pass at a time.
template <bool HasAlpha>
void SampleArgbMip(const TextureUnit& unit, const float* u, const float* v, const float* lod, float* const out[4])
{
    const Texture& tex = *unit.texture;
    std::uint32_t level[2][kLanes];
    float mipFrac[kLanes];
    bool linear[kLanes];
    bool second = false;
    // Selects levels and filter by the same rules as SampleOneT, but records them per lane, since
    // neighbouring lanes may need different levels.
    for (int i = 0; i < kLanes; ++i) {
        float l = lod[i] == lod[i] ? lod[i] : 0.0f;
        linear[i] = l > 0.0f ? unit.minLinear : unit.magLinear;
        std::uint32_t l0 = unit.baseLevel, l1 = unit.baseLevel;
        float f = 0.0f;
        if (unit.mipFilter != TEXF_NONE && unit.lastLevel > 0) {
            float c = std::min(std::max(l, 0.0f), 32.0f);
            if (unit.mipFilter == TEXF_POINT) {
                l0 = l1 = std::clamp(static_cast<std::uint32_t>(FloorToInt(c + 0.5f)), unit.baseLevel, unit.lastLevel);
            } else {
                auto li = static_cast<std::uint32_t>(FloorToInt(c));
                f = c - static_cast<float>(li);
                l0 = std::clamp(li, unit.baseLevel, unit.lastLevel);
                l1 = std::clamp(li + 1, unit.baseLevel, unit.lastLevel);
                // Both levels were limited to the same one, so the weight is cleared and this lane
                // does not ask for a second pass.
                if (l1 == l0)
                    f = 0.0f;
            }
        }
        level[0][i] = l0;
        level[1][i] = l1;
        mipFrac[i] = f;
        // One lane with a fraction is enough to run the second pass for all. Lanes with weight 0
        // then blend to their first result.
        second |= f > 0.0f;
    }
    constexpr float k = 1.0f / 255.0f;
    const int shift[4] = {16, 8, 0, 24};
    float result[2][4][kLanes];
    for (int pass = 0; pass < (second ? 2 : 1); ++pass) {
        std::int32_t fx[kLanes], fy[kLanes];
        std::uint32_t texel[4][kLanes];
        for (int i = 0; i < kLanes; ++i) {
            const Surface& s = tex.levels[level[pass][i]];
            auto w = static_cast<std::int32_t>(s.width), h = static_cast<std::int32_t>(s.height);
            float off = linear[i] ? 0.5f : 0.0f;
            fx[i] = Fixed(u[i], w, unit.addressU, off);
            fy[i] = Fixed(v[i], h, unit.addressV, off);
            // Point-sampled lanes drop their fraction, so the bilinear formula returns tap 0
            // unchanged: 700 becomes 512, texel 2 with weight 0. This lets lanes with different
            // filters share one loop.
            if (!linear[i]) {
                fx[i] &= ~255;
                fy[i] &= ~255;
            }
            // All four taps are read for point lanes too, although three carry no weight, so each
            // address must be valid regardless of the filter.
            for (int t = 0; t < 4; ++t) {
                std::int32_t x = Address((fx[i] >> 8) + (t & 1), w, unit.addressU);
                std::int32_t y = Address((fy[i] >> 8) + (t >> 1), h, unit.addressV);
                if (x < 0 || y < 0 || !s.bits) {
                    texel[t][i] = unit.borderArgb;
                    continue;
                }
                std::memcpy(&texel[t][i], s.bits + static_cast<std::size_t>(y) * s.pitch + static_cast<std::size_t>(x) * 4, 4);
                if (!HasAlpha)
                    texel[t][i] |= 0xFF000000u;
            }
        }
        for (int c = 0; c < 4; ++c)
            for (int i = 0; i < kLanes; ++i) {
                float ax = static_cast<float>(fx[i] & 255) * (1.0f / 256.0f);
                float ay = static_cast<float>(fy[i] & 255) * (1.0f / 256.0f);
                float t00 = static_cast<float>((texel[0][i] >> shift[c]) & 0xFF) * k;
                float t10 = static_cast<float>((texel[1][i] >> shift[c]) & 0xFF) * k;
                float t01 = static_cast<float>((texel[2][i] >> shift[c]) & 0xFF) * k;
                float t11 = static_cast<float>((texel[3][i] >> shift[c]) & 0xFF) * k;
                float top = t00 + (t10 - t00) * ax;
                float bottom = t01 + (t11 - t01) * ax;
                result[pass][c][i] = top + (bottom - top) * ay;
            }
    }
    // Without a second pass result[1] was never written, so it must not be read here.
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < kLanes; ++i)
            out[c][i] = second ? result[0][c][i] + (result[1][c][i] - result[0][c][i]) * mipFrac[i] : result[0][c][i];
}

// SampleArgbMip with wrap or clamp on both axes fixed at compile time, so that the
// coordinate arithmetic of all lanes runs together.
template <std::uint32_t Mode>
inline std::int32_t AddressFixed(std::int32_t x, std::int32_t n)
{
    if (Mode == TADDRESS_WRAP) {
        // Coordinates reduced to one period reach from -1 to n + 1 (a point-filtered
        // coordinate of exactly 1.0 plus the unused second tap).
        x = x < 0 ? x + n : x;
        x = x >= n ? x - n : x;
        // A one-texel level needs both subtractions: with n = 1, index 2 goes to 1 and then to 0.
        return x >= n ? x - n : x;
    }
    x = x < 0 ? 0 : x;
    return x < n ? x : n - 1;
}

// Mode must equal the address mode of both axes. The level choice matches SampleArgbMip, but wrap
// and clamp never yield a border index, so the fetch has no border case.
template <bool HasAlpha, std::uint32_t Mode>
void SampleArgbMipFixed(const TextureUnit& unit, const float* u, const float* v, const float* lod, float* const out[4])
{
    const Texture& tex = *unit.texture;
    std::int32_t level[2][kLanes];
    float mipFrac[kLanes];
    std::int32_t linear[kLanes];
    const auto base = static_cast<std::int32_t>(unit.baseLevel), last = static_cast<std::int32_t>(unit.lastLevel);
    const bool mips = unit.mipFilter != TEXF_NONE && unit.lastLevel > 0;
    const bool pointMip = unit.mipFilter == TEXF_POINT;
    const std::int32_t minLinear = unit.minLinear, magLinear = unit.magLinear;
    std::int32_t second = 0;
    for (int i = 0; i < kLanes; ++i) {
        float l = lod[i] == lod[i] ? lod[i] : 0.0f;
        linear[i] = l > 0.0f ? minLinear : magLinear;
        std::int32_t l0 = base, l1 = base;
        float f = 0.0f;
        if (mips) {
            float c = std::min(std::max(l, 0.0f), 32.0f);
            if (pointMip) {
                std::int32_t li = FloorToInt(c + 0.5f);
                l0 = l1 = std::min(std::max(li, base), last);
            } else {
                std::int32_t li = FloorToInt(c);
                f = c - static_cast<float>(li);
                l0 = std::min(std::max(li, base), last);
                l1 = std::min(std::max(li + 1, base), last);
                // The comparison comes after limiting, so a lod beyond the last level has no
                // fraction left and does not trigger the second pass.
                f = l1 == l0 ? 0.0f : f;
            }
        }
        level[0][i] = l0;
        level[1][i] = l1;
        mipFrac[i] = f;
        second |= f > 0.0f;
    }
    constexpr float k = 1.0f / 255.0f;
    const int shift[4] = {16, 8, 0, 24};
    float result[2][4][kLanes];
    for (int pass = 0; pass < (second ? 2 : 1); ++pass) {
        std::int32_t fx[kLanes], fy[kLanes], w[kLanes], h[kLanes];
        // Sizes are gathered into arrays first because each lane may read a different level; the
        // coordinate loops then work on plain arrays.
        for (int i = 0; i < kLanes; ++i) {
            const Surface& s = tex.levels[level[pass][i]];
            w[i] = static_cast<std::int32_t>(s.width);
            h[i] = static_cast<std::int32_t>(s.height);
        }
        for (int i = 0; i < kLanes; ++i) {
            float off = linear[i] ? 0.5f : 0.0f;
            fx[i] = Fixed(u[i], w[i], Mode, off);
            fy[i] = Fixed(v[i], h[i], Mode, off);
            // The mask is all ones for linear lanes and clears the fraction for point lanes, doing
            // the job of the branch in SampleArgbMip.
            std::int32_t keep = linear[i] ? ~0 : ~255;
            fx[i] &= keep;
            fy[i] &= keep;
        }
        std::uint32_t texel[4][kLanes];
        for (int t = 0; t < 4; ++t) {
            std::int32_t xs[kLanes], ys[kLanes];
            for (int i = 0; i < kLanes; ++i) {
                xs[i] = AddressFixed<Mode>((fx[i] >> 8) + (t & 1), w[i]);
                ys[i] = AddressFixed<Mode>((fy[i] >> 8) + (t >> 1), h[i]);
            }
            for (int i = 0; i < kLanes; ++i) {
                // The surface is looked up per lane and per pass, so bits, pitch and the sizes
                // gathered above must all come from the same level index.
                const Surface& s = tex.levels[level[pass][i]];
                std::memcpy(&texel[t][i], s.bits + static_cast<std::size_t>(ys[i]) * s.pitch + static_cast<std::size_t>(xs[i]) * 4,
                            4);
            }
        }
        for (int c = 0; c < 4; ++c) {
            float* r = result[pass][c];
            if (c == 3 && !HasAlpha) {
                for (int i = 0; i < kLanes; ++i)
                    r[i] = 1.0f;
                continue;
            }
            const int sh = shift[c];
            for (int i = 0; i < kLanes; ++i) {
                float ax = static_cast<float>(fx[i] & 255) * (1.0f / 256.0f);
                float ay = static_cast<float>(fy[i] & 255) * (1.0f / 256.0f);
                float t00 = static_cast<float>(static_cast<std::int32_t>((texel[0][i] >> sh) & 0xFF)) * k;
                float t10 = static_cast<float>(static_cast<std::int32_t>((texel[1][i] >> sh) & 0xFF)) * k;
                float t01 = static_cast<float>(static_cast<std::int32_t>((texel[2][i] >> sh) & 0xFF)) * k;
                float t11 = static_cast<float>(static_cast<std::int32_t>((texel[3][i] >> sh) & 0xFF)) * k;
                float top = t00 + (t10 - t00) * ax;
                float bottom = t01 + (t11 - t01) * ax;
                r[i] = top + (bottom - top) * ay;
            }
        }
    }
    // No lane had a fraction, so result[1] is unwritten and the first pass is copied out as it is.
    if (!second) {
        for (int c = 0; c < 4; ++c)
            std::memcpy(out[c], result[0][c], sizeof(float) * kLanes);
        return;
    }
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < kLanes; ++i)
            out[c][i] = result[0][c][i] + (result[1][c][i] - result[0][c][i]) * mipFrac[i];
}

// Lists the samplers that suit this unit, most specialised first, and returns the count. Order
// matters because ChooseLaneSampler takes the first entry. With wrap or clamp on both axes and no
// level of detail needed, up to six are written, and out must have room for them.
template <bool HasAlpha>
int ArgbCandidates(const TextureUnit& unit, LaneSampler* out)
{
    const bool sameMode = unit.addressU == unit.addressV;
    const std::uint32_t mode = unit.addressU;
    int n = 0;
    if (!unit.needsLod) {
        // The SSE2 chooser may return null, in which case the next suitable sampler moves up to
        // the front.
        if (sameMode)
            if (LaneSampler sse2 = ChooseArgbOneLevelSse2(HasAlpha, unit.magLinear, mode))
                out[n++] = sse2;
        if (sameMode && mode == TADDRESS_WRAP)
            out[n++] = unit.magLinear ? SampleArgbOneLevelFixed<HasAlpha, true, TADDRESS_WRAP>
                                      : SampleArgbOneLevelFixed<HasAlpha, false, TADDRESS_WRAP>;
        if (sameMode && mode == TADDRESS_CLAMP)
            out[n++] = unit.magLinear ? SampleArgbOneLevelFixed<HasAlpha, true, TADDRESS_CLAMP>
                                      : SampleArgbOneLevelFixed<HasAlpha, false, TADDRESS_CLAMP>;
        // Takes any mode combination, so a unit that needs no level of detail has a one-level
        // sampler ahead of the mip samplers.
        out[n++] = SampleArgbOneLevel<HasAlpha>;
        n += PackedCandidates<4>(unit, out + n);
    }
    if (sameMode && mode == TADDRESS_WRAP)
        out[n++] = SampleArgbMipFixed<HasAlpha, TADDRESS_WRAP>;
    if (sameMode && mode == TADDRESS_CLAMP)
        out[n++] = SampleArgbMipFixed<HasAlpha, TADDRESS_CLAMP>;
    // Added in every case, so a 2D ARGB unit always has at least one lane sampler, whatever its
    // modes and filters.
    out[n++] = SampleArgbMip<HasAlpha>;
    return n;
}

// Returns the preferred candidate, or null when there is none, which sends SampleTexture to its
// per-lane loop.
LaneSampler ChooseLaneSampler(const TextureUnit& unit)
{
    LaneSampler candidates[kMaxLaneSamplers];
    return LaneSamplersFor(unit, candidates) ? candidates[0] : nullptr;
}

}  // namespace

// Gives direct access to the fixed-mode mip samplers by alpha handling and address mode; modes
// other than wrap and clamp return null.
LaneSampler ArgbMipSampler(bool hasAlpha, std::uint32_t mode)
{
    if (mode == TADDRESS_WRAP)
        return hasAlpha ? SampleArgbMipFixed<true, TADDRESS_WRAP> : SampleArgbMipFixed<false, TADDRESS_WRAP>;
    if (mode == TADDRESS_CLAMP)
        return hasAlpha ? SampleArgbMipFixed<true, TADDRESS_CLAMP> : SampleArgbMipFixed<false, TADDRESS_CLAMP>;
    return nullptr;
}

// Returns the number of samplers written to out, 0 if the unit has to be sampled lane by lane.
// Cube and volume textures are excluded because lane samplers receive only u and v.
int LaneSamplersFor(const TextureUnit& unit, LaneSampler* out)
{
    if (!unit.texture || unit.cube || unit.volume)
        return 0;
    switch (unit.texture->format) {
    case FMT_A8R8G8B8: return ArgbCandidates<true>(unit, out);
    case FMT_X8R8G8B8: return ArgbCandidates<false>(unit, out);
    default: break;
    }
    // Formats outside the packed table are expected to match no case by their byte count; the
    // others get at most one sampler of the matching texel width.
    switch (unit.packed.bytes) {
    case 1: return PackedCandidates<1>(unit, out);
    case 2: return PackedCandidates<2>(unit, out);
    case 4: return PackedCandidates<4>(unit, out);
    default: return 0;
    }
}

// coords[3] changes role with the mode: divisor for Projective, explicit level for Level, extra
// bias for Bias. The gradients are read only in Gradient mode when the unit needs a level of
// detail, and out receives kLanes values per channel.
void SampleTexture(const TextureUnit* unit, SampleMode mode, const float* const coords[4], const float* const ddx[4],
                   const float* const ddy[4], bool quads, float* const out[4])
{
    if (!unit || !unit->texture) {
        for (int i = 0; i < kLanes; ++i) {
            out[0][i] = out[1][i] = out[2][i] = 0.0f;
            out[3][i] = 1.0f;
        }
        return;
    }
    const bool projective = mode == SampleMode::Projective;
    // With no level of detail needed, the gradient and bias work would not affect the result, so
    // it is skipped entirely, whatever the mode.
    if (unit->lanes && !unit->needsLod) {
        SampleWithoutLod(*unit, projective, coords[0], coords[1], coords[3], out);
        return;
    }
    // The coordinates are read in place unless the projection divides them.
    const float* u = coords[0];
    const float* v = coords[1];
    const float* w = coords[2];
    float projected[3][kLanes], lod[kLanes];
    if (projective) {
        for (int i = 0; i < kLanes; ++i) {
            float q = coords[3][i];
            // A zero divisor turns the coordinates into 0 instead of infinity or NaN.
            float inv = q != 0.0f ? 1.0f / q : 0.0f;
            projected[0][i] = u[i] * inv;
            projected[1][i] = v[i] * inv;
            projected[2][i] = w[i] * inv;
        }
        u = projected[0];
        v = projected[1];
        w = projected[2];
    }
    float major[kLanes];
    // For cubes this repeats the face choice's largest magnitude. The tiny lower limit keeps the
    // division in LodFromGradients away from zero.
    for (int i = 0; i < kLanes; ++i)
        major[i] = unit->cube ? std::max(std::max(std::fabs(u[i]), std::fabs(v[i])), std::max(std::fabs(w[i]), 1e-20f)) : 1.0f;
    // The explicit level takes the place of gradients, but the unit's lodBias is still added to it
    // below.
    if (mode == SampleMode::Level) {
        for (int i = 0; i < kLanes; ++i)
            lod[i] = coords[3][i];
    } else if (!unit->needsLod) {
        for (int i = 0; i < kLanes; ++i)
            lod[i] = 0.0f;
    } else if (mode == SampleMode::Gradient) {
        for (int i = 0; i < kLanes; ++i)
            lod[i] = LodFromGradients(*unit, ddx[0][i], ddx[1][i], ddx[2][i], ddy[0][i], ddy[1][i], ddy[2][i], major[i]);
    } else if (quads) {
        // A quad's lanes share its level of detail; spread in one loop, so that the
        // vector reads after it do not wait on single-lane writes.
        float quad[kLanes / 4];
        // Lane q + 1 supplies the horizontal difference and q + 2 the vertical one, both against
        // lane q. Lanes must therefore arrive in groups of four in that order, with kLanes a
        // multiple of four.
        for (int q = 0; q < kLanes; q += 4)
            quad[q / 4] = LodFromGradients(*unit, u[q + 1] - u[q], v[q + 1] - v[q], w[q + 1] - w[q], u[q + 2] - u[q],
                                           v[q + 2] - v[q], w[q + 2] - w[q], major[q]);
        for (int i = 0; i < kLanes; ++i)
            lod[i] = quad[i / 4];
    } else {
        // Without quads the neighbouring lanes say nothing about gradients, so only the bias terms
        // decide the level.
        for (int i = 0; i < kLanes; ++i)
            lod[i] = 0.0f;
    }
    const bool bias = mode == SampleMode::Bias;
    // The two sums differ only in grouping. Float addition is not associative, so the last bit can
    // differ, and near a level boundary that can change the texels read.
    if (unit->biasInside) {
        for (int i = 0; i < kLanes; ++i)
            lod[i] += unit->lodBias + (bias ? coords[3][i] : 0.0f);
    } else {
        for (int i = 0; i < kLanes; ++i)
            lod[i] = lod[i] + unit->lodBias + (bias ? coords[3][i] : 0.0f);
    }
    if (unit->lanes) {
        unit->lanes(*unit, u, v, lod, out);
        return;
    }
    // The argument is an empty tag whose type selects the texel reader at compile time, so the
    // format is decided once per call and not per texel.
    auto perLane = [&](auto texel) {
        for (int i = 0; i < kLanes; ++i) {
            float c[4];
            // The sample arrives as four channels of one lane, whereas out is arranged as one
            // array per channel, hence the copy through c.
            SampleOneT<decltype(texel)>(*unit, u[i], v[i], w[i], lod[i], c);
            out[0][i] = c[0];
            out[1][i] = c[1];
            out[2][i] = c[2];
            out[3][i] = c[3];
        }
    };
    // Cube faces of 32-bit ARGB still read their texels inline.
    if (unit->inlineArgb == 1)
        perLane(Argb32Texel<true>{});
    else if (unit->inlineArgb == 2)
        perLane(Argb32Texel<false>{});
    else
        perLane(GenericTexel{});
}

}  // namespace raster
