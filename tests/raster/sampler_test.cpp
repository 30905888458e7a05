// Texture sampling and the formats module: levels of detail, cube faces, compressed and
// packed formats, pitch rules, and the lane-parallel paths against the scalar reference.
#include <cmath>
#include <random>

#include "d3d9types.h"
#include "raster/sampler.h"
#include "raster/texel.h"
#include "raster_fixture.h"

using namespace rastertest;
namespace d = raster::d3d;

namespace {

// Both sides are widened to long long so that enumerators of different enum types, and the sizeof
// results, compare as plain numbers; a mismatch stops the build.
#define SAME(a, b) static_assert(static_cast<long long>(a) == static_cast<long long>(b), #a)
SAME(d::FMT_A8R8G8B8, D3DFMT_A8R8G8B8);
SAME(d::FMT_X8R8G8B8, D3DFMT_X8R8G8B8);
SAME(d::FMT_R5G6B5, D3DFMT_R5G6B5);
SAME(d::FMT_A4R4G4B4, D3DFMT_A4R4G4B4);
SAME(d::FMT_A2R10G10B10, D3DFMT_A2R10G10B10);
SAME(d::FMT_L8, D3DFMT_L8);
SAME(d::FMT_A8L8, D3DFMT_A8L8);
SAME(d::FMT_DXT1, D3DFMT_DXT1);
SAME(d::FMT_DXT5, D3DFMT_DXT5);
SAME(d::FMT_D24S8, D3DFMT_D24S8);
SAME(d::FMT_D15S1, D3DFMT_D15S1);
SAME(d::FMT_D32, D3DFMT_D32);
SAME(d::FMT_D16_LOCKABLE, D3DFMT_D16_LOCKABLE);
SAME(d::FMT_D24X4S4, D3DFMT_D24X4S4);
SAME(d::FMT_D32F_LOCKABLE, D3DFMT_D32F_LOCKABLE);
SAME(d::FMT_A16B16G16R16F, D3DFMT_A16B16G16R16F);
SAME(d::FMT_A32B32G32R32F, D3DFMT_A32B32G32R32F);
SAME(d::BLEND_INVSRCALPHA, D3DBLEND_INVSRCALPHA);
SAME(d::BLEND_INVBLENDFACTOR, D3DBLEND_INVBLENDFACTOR);
SAME(d::BLENDOP_MAX, D3DBLENDOP_MAX);
SAME(d::CMP_GREATEREQUAL, D3DCMP_GREATEREQUAL);
SAME(d::STENCILOP_DECR, D3DSTENCILOP_DECR);
SAME(d::CULL_CCW, D3DCULL_CCW);
SAME(d::FILL_WIREFRAME, D3DFILL_WIREFRAME);
SAME(d::TADDRESS_MIRRORONCE, D3DTADDRESS_MIRRORONCE);
SAME(d::TEXF_GAUSSIANQUAD, D3DTEXF_GAUSSIANQUAD);
SAME(d::PT_TRIANGLEFAN, D3DPT_TRIANGLEFAN);
SAME(d::DECLTYPE_FLOAT16_4, D3DDECLTYPE_FLOAT16_4);
SAME(d::DECLUSAGE_POSITIONT, D3DDECLUSAGE_POSITIONT);
SAME(d::SHADE_FLAT, D3DSHADE_FLAT);
SAME(sizeof(VertexElement), sizeof(D3DVERTEXELEMENT9));
SAME(kClearStencil, D3DCLEAR_STENCIL);
#undef SAME

TEST(Formats, PitchAndSizeRules)
{
    // Rows are padded to a multiple of four bytes: three R5G6B5 pixels take 6 bytes and get a
    // pitch of 8. DXT counts 4x4 blocks, so 5x5 in DXT1 is two blocks of 8 bytes per row, pitch
    // 16, and two block rows.
    struct Case {
        std::uint32_t format, width, height, pitch, rows;
    } cases[] = {
        {d::FMT_A8R8G8B8, 5, 3, 20, 3}, {d::FMT_R5G6B5, 3, 2, 8, 2}, {d::FMT_L8, 5, 1, 8, 1},
        {d::FMT_A32B32G32R32F, 2, 2, 32, 2}, {d::FMT_DXT1, 5, 5, 16, 2}, {d::FMT_DXT5, 1, 1, 16, 1},
        {d::FMT_D24S8, 7, 1, 28, 1}, {d::FMT_D16, 3, 1, 8, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RowPitch(c.format, c.width), c.pitch) << c.format;
        EXPECT_EQ(RowCount(c.format, c.height), c.rows) << c.format;
        EXPECT_EQ(SurfaceBytes(c.format, c.width, c.height), static_cast<std::size_t>(c.pitch) * c.rows);
    }
    // An unknown format gives a pitch of 0 and a null description, so callers have to test for
    // these.
    EXPECT_EQ(RowPitch(12345, 4), 0u);
    EXPECT_EQ(FindFormat(12345), nullptr);
}

TEST(Formats, PackedFormatsRoundTripTheirChannels)
{
    // Each format's exact representable colour reads back as written.
    struct Case {
        // A 4-bit channel holds multiples of 17 (0x88, 0x33), and 0x24 is one step of a 3-bit
        // channel. The luminance formats get greys, since they keep one value for red, green and
        // blue.
        std::uint32_t format, argb;
    } cases[] = {
        {d::FMT_R5G6B5, 0xFFFF0000}, {d::FMT_R5G6B5, 0xFF00FF00}, {d::FMT_X1R5G5B5, 0xFF0000FF},
        {d::FMT_A1R5G5B5, 0x00FF00FF}, {d::FMT_A4R4G4B4, 0x88FF0033}, {d::FMT_L8, 0xFF404040},
        {d::FMT_A8L8, 0x80C0C0C0}, {d::FMT_A8, 0x7F000000}, {d::FMT_A2R10G10B10, 0xFFFF00FF},
        {d::FMT_X8R8G8B8, 0xFF123456}, {d::FMT_R3G3B2, 0xFF2400AA}, {d::FMT_A16B16G16R16F, 0x80FF8000},
    };
    for (const Case& c : cases) {
        Image image(c.format, 3, 2);
        ASSERT_TRUE(FillRect(image.surface, Rect{0, 0, 3, 2}, c.argb)) << c.format;
        std::uint32_t expect = c.argb;
        if (c.format == d::FMT_A8)
            expect &= 0xFF000000;  // colour reads 0
        EXPECT_EQ(image.At(2, 1), expect) << c.format;
    }
    // A half-float round trip keeps ordinary values exactly.
    for (float f : {0.0f, 1.0f, -2.5f, 0.099975586f, 65504.0f, 6.1035156e-05f, 5.9604645e-08f})
        EXPECT_EQ(HalfToFloat(FloatToHalf(f)), f) << f;
    // 65504, in the list above, is the largest finite half; a value well beyond it becomes
    // infinity instead of being clamped.
    EXPECT_TRUE(std::isinf(HalfToFloat(FloatToHalf(1e6f))));
}

TEST(Formats, DxtBlocksDecode)
{
    // DXT1 with c0 > c1: four colours; with c0 <= c1: three and transparent black.
    const std::uint8_t opaque[8] = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0xE4, 0xE4, 0xE4};  // red, blue; 0 1 2 3 per row
    std::uint32_t out[16];
    // The endpoints are little-endian 5-6-5 values, so bytes 00 F8 are 0xF800, pure red. Indices
    // are read from the low bits up: 0xE4 is 11 10 01 00, which gives 0, 1, 2, 3 from left to
    // right.
    DecodeDxtBlock(d::FMT_DXT1, opaque, out);
    EXPECT_EQ(out[0], 0xFFFF0000u);
    EXPECT_EQ(out[1], 0xFF0000FFu);
    // Two thirds of c0 and one third of c1: 170 (0xAA) red and 85 (0x55) blue. Index 3 swaps the
    // weights.
    EXPECT_EQ(out[2], 0xFFAA0055u);
    EXPECT_EQ(out[3], 0xFF5500AAu);
    const std::uint8_t punch[8] = {0x1F, 0x00, 0x00, 0xF8, 0xE4, 0xE4, 0xE4, 0xE4};  // blue < red
    DecodeDxtBlock(d::FMT_DXT1, punch, out);
    // In three-colour mode index 2 is the midpoint, and 127.5 rounds up to 0x80.
    EXPECT_EQ(out[2], 0xFF800080u);
    EXPECT_EQ(out[3], 0x00000000u);
    // DXT3 explicit alpha: nibble per texel; DXT5 interpolated alpha.
    std::uint8_t dxt3[16] = {0x10, 0x32, 0, 0, 0, 0, 0, 0, 0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0};
    // The low nibble belongs to the left texel, so 0x10 0x32 gives 0, 1, 2, 3 across the first
    // row. A nibble is widened by a factor of 17, which makes 3 into 0x33.
    DecodeDxtBlock(d::FMT_DXT3, dxt3, out);
    EXPECT_EQ(out[0] >> 24, 0x00u);
    EXPECT_EQ(out[1] >> 24, 0x11u);
    EXPECT_EQ(out[3] >> 24, 0x33u);
    // Texel 0 index 0 (a0), texel 1 index 2 ((6 a0 + a1) / 7, rounded), the rest index 0.
    std::uint8_t dxt5[16] = {255, 0, 0x10, 0, 0, 0, 0, 0, 0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0};
    // Alpha indices are 3 bits wide, low bits first: 0x10 is binary 00 010 000, so texel 1 gets
    // index 2. As a0 = 255 is above a1 = 0, the table has eight interpolated values, and 6 * 255 /
    // 7 = 218.6 rounds to 219.
    DecodeDxtBlock(d::FMT_DXT5, dxt5, out);
    EXPECT_EQ(out[0] >> 24, 255u);
    EXPECT_EQ(out[1] >> 24, 219u);
    EXPECT_EQ(out[2] >> 24, 255u);
}

TEST(Formats, CopiesConvertAndScale)
{
    Image src(d::FMT_A8R8G8B8, 4, 4), dst(d::FMT_R5G6B5, 8, 8);
    FillRect(src.surface, Rect{0, 0, 2, 4}, 0xFFFF0000);
    FillRect(src.surface, Rect{2, 0, 4, 4}, 0xFF0000FF);
    ASSERT_TRUE(CopyRect(src.surface, Rect{0, 0, 4, 4}, dst.surface, Rect{0, 0, 8, 8}, d::TEXF_POINT));
    // Doubling maps the centre of destination column 3 to 3.5 / 2 = 1.75, in the red column 1, and
    // that of column 4 to 2.25, in the blue column 2.
    EXPECT_EQ(dst.At(3, 3), 0xFFFF0000u);
    EXPECT_EQ(dst.At(4, 3), 0xFF0000FFu);
    Image dxt(d::FMT_DXT1, 8, 8), dxt2(d::FMT_DXT1, 8, 8);
    EXPECT_TRUE(CopyRect(dxt.surface, Rect{4, 0, 8, 4}, dxt2.surface, Rect{0, 4, 4, 8}, 0));
    EXPECT_FALSE(CopyRect(dxt.surface, Rect{1, 0, 5, 4}, dxt2.surface, Rect{0, 0, 4, 4}, 0)) << "not block aligned";
    // Both rectangles are block aligned and equal in size, so the target's format is what makes
    // this copy fail.
    EXPECT_FALSE(CopyRect(src.surface, Rect{0, 0, 4, 4}, dxt.surface, Rect{0, 0, 4, 4}, 0)) << "cannot encode DXT";
    EXPECT_FALSE(CopyRect(src.surface, Rect{0, 0, 5, 4}, dst.surface, Rect{0, 0, 4, 4}, 0)) << "outside the source";
}

// Levels of a 16x16 texture filled with one grey per level: 16 + 32 * level.
struct MipTexture {
    OwnedTexture tex{d::FMT_A8R8G8B8, 16, 16, 5};
    MipTexture()
    {
        for (std::uint32_t l = 0; l < 5; ++l) {
            // A level is uniform, so the texture coordinates don't affect the result. Neighbours
            // differ by 32, so a blend of two levels shows its fraction.
            std::uint32_t g = 16 + 32 * l;
            tex.Level(l).Fill(0xFF000000u | g << 16 | g << 8 | g);
        }
    }
};

TEST(Sampler, LevelOfDetailSelectsAndBlendsLevels)
{
    MipTexture mips;
    SamplerBinding binding;
    binding.texture = &mips.tex.texture;
    struct Case {
        std::uint32_t mipFilter;
        float lod, bias;
        // The most detailed level that may be used, and so a lower limit: with 2, a level of
        // detail of 0 still reads level 2, grey 80.
        std::uint32_t maxMipLevel;
        // Point filtering takes the nearest level (1.6 gives level 2), while linear blends: 1.25
        // gives 48 + 0.25 * 32 = 56. Values outside the chain are clamped, 9 to level 4 and -3 to
        // level 0.
        float expect;  // grey level
    } cases[] = {
        {d::TEXF_NONE, 3.0f, 0, 0, 16},      {d::TEXF_POINT, 0.4f, 0, 0, 16},   {d::TEXF_POINT, 1.6f, 0, 0, 80},
        {d::TEXF_POINT, 9.0f, 0, 0, 144},    {d::TEXF_POINT, -3.0f, 0, 0, 16},  {d::TEXF_LINEAR, 1.25f, 0, 0, 56},
        {d::TEXF_LINEAR, 0.5f, 1.0f, 0, 64}, {d::TEXF_POINT, 0.0f, 0, 2, 80},   {d::TEXF_LINEAR, 1.0f, 0, 3, 112},
    };
    for (const Case& c : cases) {
        binding.state.mipFilter = c.mipFilter;
        binding.state.mipLodBias = c.bias;
        binding.state.maxMipLevel = c.maxMipLevel;
        TextureUnit unit;
        PrepareTextureUnit(binding, &unit);
        float out[4];
        // The bias is added here because SampleOne doesn't apply the one in the state: 0.5 + 1.0 =
        // 1.5 gives 64, where a second bias would give 96.
        SampleOne(unit, 0.3f, 0.6f, 0, c.lod + c.bias, out);
        EXPECT_NEAR(out[0] * 255.0f, c.expect, 0.51f) << "mip " << c.mipFilter << " lod " << c.lod;
    }
}

TEST(Sampler, DerivativesGiveTheLevelOfDetail)
{
    // A quad that shows the 16x16 texture at 4x4 pixels samples level 2 (4 texels per pixel).
    MipTexture mips;
    Image target(d::FMT_A8R8G8B8, 8, 8);
    ScreenDraw draw(target, TextureProgram());
    draw.call.pixelSamplers[0].texture = &mips.tex.texture;
    draw.call.pixelSamplers[0].state.mipFilter = d::TEXF_POINT;
    // D3D9 puts pixel centres at whole coordinates, so edges at -0.5 and 3.5 cover exactly pixels
    // 0 to 3.
    draw.Quad(-0.5f, -0.5f, 3.5f, 3.5f, 0xFFFFFFFF);
    Renderer renderer(1);
    ASSERT_EQ(draw.Run(renderer), Result::Ok);
    EXPECT_EQ(target.At(1, 1) & 0xFF, 80u);
    // Here the bias goes in through the sampler state and is added to the derived level: 2 - 1 =
    // 1, grey 48.
    draw.call.pixelSamplers[0].state.mipLodBias = -1.0f;
    ASSERT_EQ(draw.Run(renderer), Result::Ok);
    EXPECT_EQ(target.At(1, 1) & 0xFF, 48u);
}

TEST(Sampler, CubeFacesByMajorAxis)
{
    OwnedTexture cube(d::FMT_X8R8G8B8, 4, 4, 1, TextureKind::Cube);
    for (int f = 0; f < 6; ++f)
        cube.Level(0, f).Fill(0xFF000000u | static_cast<std::uint32_t>(f + 1) * 40u);
    SamplerBinding binding;
    binding.texture = &cube.texture;
    TextureUnit unit;
    PrepareTextureUnit(binding, &unit);
    // Faces are ordered +X, -X, +Y, -Y, +Z, -Z. The component of largest magnitude picks the axis
    // and its sign the side; directions need not have unit length.
    struct Case {
        float x, y, z;
        int face;
    } cases[] = {{1, 0.2f, 0.1f, 0}, {-1, 0.2f, 0.1f, 1}, {0.1f, 2, 0.3f, 2},
                 {0.1f, -2, 0.3f, 3}, {0.1f, 0.2f, 5, 4}, {0.1f, 0.2f, -5, 5}};
    for (const Case& c : cases) {
        float out[4];
        SampleOne(unit, c.x, c.y, c.z, 0, out);
        EXPECT_NEAR(out[2] * 255.0f, (c.face + 1) * 40.0f, 0.5f) << c.face;
    }
}

TEST(Sampler, LaneParallelPathsMatchTheScalarReference)
{
    // Random coordinates and levels of detail through SampleTexture and through every
    // lane-parallel sampler of each format, against SampleOne (the generic per-texel
    // path), for every filter and address mode, bit for bit. Some coordinates sit on
    // texel edges and centres, and just below whole numbers (a wrapped coordinate that
    // rounds to 1.0); the chain reaches a 1x1 level.
    std::mt19937 rng(7);
    // The levels of detail run past both ends of the chain, 0 to 4, so that clamping is compared
    // too.
    std::uniform_real_distribution<float> coord(-2.5f, 2.5f), lodDist(-1.0f, 6.0f);
    auto special = [&](int n) {
        switch (rng() % 4) {
        case 0: return coord(rng);
        // Steps of half a texel on an axis of n texels at level 0: even numerators fall on texel
        // edges, odd ones on centres.
        case 1: return static_cast<float>(static_cast<int>(rng() % 64) - 32) / static_cast<float>(2 * n);
        // A value such as -1e-9 wraps to 1 - 1e-9, which single precision stores as 1.0, so a
        // texel index computed from it can land one past the end.
        case 2: return -1e-9f * static_cast<float>(1 + rng() % 3) + static_cast<float>(static_cast<int>(rng() % 5) - 2);
        default: return static_cast<float>(static_cast<int>(rng() % 4096) - 2048) / 256.0f;
        }
    };
    auto check = [&](std::uint32_t format, std::uint32_t filter, std::uint32_t mip, std::uint32_t mode,
                     const OwnedTexture& tex) {
        SamplerBinding binding;
        binding.texture = &tex.texture;
        binding.state.minFilter = binding.state.magFilter = filter;
        binding.state.mipFilter = mip;
        binding.state.addressU = binding.state.addressV = mode;
        binding.state.borderColor = 0x80FF00FF;
        TextureUnit unit;
        PrepareTextureUnit(binding, &unit);
        float u[kLanes], v[kLanes], w[kLanes] = {}, lod[kLanes], o[4][kLanes], ref[4][kLanes];
        for (int i = 0; i < kLanes; ++i) {
            u[i] = special(16);
            v[i] = special(8);
            lod[i] = lodDist(rng);
            float r[4];
            // The reference uses 0 when the unit needs no level of detail, yet the lane paths
            // still receive lod, so they must ignore it to match.
            SampleOne(unit, u[i], v[i], 0, unit.needsLod ? lod[i] : 0.0f, r);
            for (int c = 0; c < 4; ++c)
                ref[c][i] = r[c];
        }
        const float* coords[4] = {u, v, w, lod};
        float* out[4] = {o[0], o[1], o[2], o[3]};
        // There is no tolerance, so the lane code must round just as the reference does. A failed
        // ASSERT leaves only this lambda; later paths and combinations still run.
        auto expectReference = [&](const std::string& path) {
            for (int i = 0; i < kLanes; ++i)
                for (int c = 0; c < 4; ++c)
                    ASSERT_EQ(o[c][i], ref[c][i]) << path << " format " << format << " filter " << filter << " mip "
                                                  << mip << " mode " << mode << " u " << u[i] << " v " << v[i]
                                                  << " lod " << lod[i];
        };
        SampleTexture(&unit, SampleMode::Level, coords, coords, coords, false, out);
        expectReference("SampleTexture");
        LaneSampler candidates[kMaxLaneSamplers];
        int count = LaneSamplersFor(unit, candidates);
        if (format == d::FMT_A8R8G8B8) {
            // For other formats the list may be empty and the loop below does nothing; here that
            // would let the test pass with no lane sampler run.
            ASSERT_GT(count, 0);
        }
        for (int k = 0; k < count; ++k) {
            candidates[k](unit, u, v, lod, out);
            expectReference("lane sampler " + std::to_string(k));
        }
    };
    for (std::uint32_t format : {d::FMT_A8R8G8B8, d::FMT_X8R8G8B8, d::FMT_A4R4G4B4, d::FMT_R5G6B5, d::FMT_A1R5G5B5,
                                 d::FMT_L8, d::FMT_A8L8, d::FMT_A8, d::FMT_A2R10G10B10, d::FMT_G16R16}) {
        // The levels are 16x8, 8x4, 4x2, 2x1 and 1x1, so the height reaches 1 before the width and
        // has to stay there.
        OwnedTexture tex(format, 16, 8, 5);
        for (std::uint32_t l = 0; l < 5; ++l)
            for (auto& b : tex.Level(l).bytes)
                b = static_cast<std::uint8_t>(rng());
        const int rounds = format == d::FMT_A8R8G8B8 ? 40 : 8;
        // A round is 2 filters * 3 mip filters * 5 address modes = 30 checks, so 40 rounds make
        // 1200. The mode loop relies on the address modes having consecutive values.
        for (int round = 0; round < rounds; ++round)
            for (std::uint32_t filter : {d::TEXF_POINT, d::TEXF_LINEAR})
                for (std::uint32_t mip : {d::TEXF_NONE, d::TEXF_POINT, d::TEXF_LINEAR})
                    for (std::uint32_t mode = d::TADDRESS_WRAP; mode <= d::TADDRESS_MIRRORONCE; ++mode)
                        check(format, filter, mip, mode, tex);
    }
}

}  // namespace
