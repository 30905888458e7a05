// Clears, fills, copies, uploads and downloads on the GL device against the reference
// device: exact, since no arithmetic of the two differs (only scaled linear copies
// filter).
#include "gl_fixture.h"

using namespace gltest;
namespace d = raster::d3d;

namespace {

constexpr std::uint32_t kColorFormats[] = {
    d::FMT_A8R8G8B8, d::FMT_X8R8G8B8, d::FMT_R5G6B5,      d::FMT_X1R5G5B5,     d::FMT_A1R5G5B5,
    d::FMT_A4R4G4B4, d::FMT_X4R4G4B4, d::FMT_A2B10G10R10, d::FMT_A2R10G10B10, d::FMT_A8B8G8R8,
    d::FMT_X8B8G8R8, d::FMT_G16R16,   d::FMT_A16B16G16R16, d::FMT_R16F,       d::FMT_G16R16F,
    d::FMT_A16B16G16R16F, d::FMT_R32F, d::FMT_G32R32F,    d::FMT_A32B32G32R32F,
};
constexpr std::uint32_t kDepthFormats[] = {d::FMT_D16, d::FMT_D24S8, d::FMT_D24X8, d::FMT_D32};

// A pattern with every channel value in use somewhere.
void Pattern(Image& image, std::uint32_t seed)
{
    for (std::uint32_t y = 0; y < image.surface.height; ++y)
        for (std::uint32_t x = 0; x < image.surface.width; ++x) {
            std::uint32_t c = (x * 0x9E3779B1u) ^ (y * 0x85EBCA77u) ^ seed;
            c ^= c >> 13;
            FillRect(image.surface, Rect{int(x), int(y), int(x) + 1, int(y) + 1}, c * 0xC2B2AE3Du);
        }
}

}  // namespace

TEST(GlCopies, ClearsEveryTargetFormatWithRectsViewportAndScissor)
{
    SKIP_WITHOUT_GL();
    for (std::uint32_t format : kColorFormats) {
        if (!gl::Support(format).renderTarget)
            continue;
        Compare(FindFormat(format)->name, [&](Device& dev) {
            Image& target = dev.Target(format, 37, 23);
            Pattern(target, 7);
            raster::ClearCall clear;
            clear.flags = raster::kClearTarget;
            clear.colorTargets[0] = target.surface;
            clear.viewport = {0, 0, 37, 23, 0, 1};
            clear.color = 0x80FF4010;
            ASSERT_EQ(dev.Clear(clear), Result::Ok);
            // Rects clipped to a viewport and a scissor.
            const Rect rects[] = {{1, 2, 9, 30}, {20, 5, 50, 12}, {3, 3, 3, 9}};
            clear.rects = rects;
            clear.rectCount = 3;
            clear.viewport = {2, 1, 30, 20, 0, 1};
            clear.scissorTestEnable = true;
            clear.scissor = {0, 0, 25, 18};
            clear.color = 0x3C1E5AF0;
            ASSERT_EQ(dev.Clear(clear), Result::Ok);
        });
    }
}

TEST(GlCopies, ClearsDepthAndStencil)
{
    SKIP_WITHOUT_GL();
    for (std::uint32_t format : kDepthFormats) {
        // D32: GL's conversion of the clear depth is single-float, one 2^-24 step off.
        const Tolerance tolerance{0, 0, format == d::FMT_D32 ? 1 : 0};
        Compare(FindFormat(format)->name, [&](Device& dev) {
            Image& depth = dev.Target(format, 19, 17);
            raster::ClearCall clear;
            clear.depthStencil = depth.surface;
            clear.viewport = {0, 0, 19, 17, 0, 1};
            clear.flags = raster::kClearZBuffer | raster::kClearStencil;
            clear.z = 0.25f;
            clear.stencil = 0x5A;
            ASSERT_EQ(dev.Clear(clear), Result::Ok);
            const Rect rect{3, 4, 12, 9};
            clear.rects = &rect;
            clear.rectCount = 1;
            clear.flags = raster::kClearZBuffer;
            clear.z = 0.7f;
            ASSERT_EQ(dev.Clear(clear), Result::Ok);
            const Rect other{8, 0, 19, 6};
            clear.rects = &other;
            clear.flags = raster::kClearStencil;
            clear.stencil = 0xC3;
            ASSERT_EQ(dev.Clear(clear), Result::Ok);
        }, tolerance);
    }
}

TEST(GlCopies, ColorFillAndStretchRectBetweenFormats)
{
    SKIP_WITHOUT_GL();
    struct Case {
        std::uint32_t from, to;
        Rect source, dest;
        bool linear;
        Tolerance tolerance;
    } cases[] = {
        {d::FMT_A8R8G8B8, d::FMT_A8R8G8B8, {0, 0, 16, 16}, {0, 0, 16, 16}, false, {}},
        {d::FMT_A8R8G8B8, d::FMT_X8R8G8B8, {2, 3, 14, 10}, {5, 1, 17, 8}, false, {}},
        {d::FMT_A8R8G8B8, d::FMT_R5G6B5, {0, 0, 16, 16}, {0, 0, 16, 16}, false, {1, 0}},
        {d::FMT_X8R8G8B8, d::FMT_A16B16G16R16F, {0, 0, 16, 16}, {2, 2, 18, 18}, false, {}},
        // Scaling: point copies go to the runtime (exact); linear ones filter differently
        // in their last bits.
        {d::FMT_A8R8G8B8, d::FMT_A8R8G8B8, {0, 0, 16, 16}, {0, 0, 24, 20}, false, {}},
        {d::FMT_A8R8G8B8, d::FMT_A8R8G8B8, {0, 0, 16, 16}, {1, 1, 9, 9}, false, {}},
        {d::FMT_A8R8G8B8, d::FMT_A8R8G8B8, {0, 0, 16, 16}, {0, 0, 24, 20}, true, {2, 0}},
        {d::FMT_A8R8G8B8, d::FMT_A8R8G8B8, {0, 0, 16, 16}, {0, 0, 8, 8}, true, {2, 0}},
    };
    for (const Case& c : cases) {
        const std::string name = std::string(FindFormat(c.from)->name) + " to " + FindFormat(c.to)->name +
                                 (c.linear ? " linear" : " point");
        Compare(name, [&](Device& dev) {
            Image& source = dev.Target(c.from, 16, 16);
            Image& dest = dev.Target(c.to, 24, 20);
            Pattern(source, 3);
            dev.ColorFill(dest, Rect{0, 0, 24, 20}, 0xFF204060);
            dev.ColorFill(source, Rect{4, 4, 8, 12}, 0x80F0E0D0);
            dev.StretchRect(source, c.source, dest, c.dest, c.linear);
        }, c.tolerance);
    }
}

TEST(GlCopies, DepthStretchRect)
{
    SKIP_WITHOUT_GL();
    for (std::uint32_t format : kDepthFormats)
        Compare(FindFormat(format)->name, [&](Device& dev) {
            Image& a = dev.Target(format, 12, 12);
            Image& b = dev.Target(format, 12, 12);
            raster::ClearCall clear;
            clear.depthStencil = a.surface;
            clear.viewport = {0, 0, 12, 12, 0, 1};
            clear.flags = raster::kClearZBuffer | (FindFormat(format)->stencilBits ? raster::kClearStencil : 0);
            clear.z = 0.375f;
            clear.stencil = 9;
            ASSERT_EQ(dev.Clear(clear), Result::Ok);
            dev.StretchRect(a, Rect{0, 0, 12, 12}, b, Rect{0, 0, 12, 12}, false);
        });
}

// The formats the reference device knows, in D3DFORMAT order.
std::vector<std::uint32_t> KnownFormats()
{
    std::vector<std::uint32_t> all;
    for (std::uint32_t f = 1; f < 128; ++f)
        if (FindFormat(f))
            all.push_back(f);
    for (std::uint32_t f : {d::FMT_DXT1, d::FMT_DXT2, d::FMT_DXT3, d::FMT_DXT4, d::FMT_DXT5})
        all.push_back(f);
    return all;
}

// The bytes of an image's pixels, without the padding at the end of its rows.
std::vector<std::uint8_t> Pixels(const std::vector<std::uint8_t>& bytes, const raster::Surface& s)
{
    const FormatInfo* f = FindFormat(s.format);
    const std::size_t row = f->kind == FormatClass::Compressed ? (s.width + 3) / 4 * f->bytes : s.width * f->bytes;
    std::vector<std::uint8_t> out;
    for (std::uint32_t y = 0; y < RowCount(s.format, s.height); ++y)
        out.insert(out.end(), bytes.begin() + y * s.pitch, bytes.begin() + y * s.pitch + row);
    return out;
}

// Every texture format, every level and face: what is uploaded reads back the same, and a
// dirty rectangle uploads only itself.
TEST(GlCopies, UploadsAndDownloadsKeepEveryLayout)
{
    SKIP_WITHOUT_GL();
    for (std::uint32_t format : KnownFormats()) {
        const FormatInfo* info = FindFormat(format);
        const gl::GlFormat* held = gl::FindGlFormat(format);
        // Formats GL holds only through a conversion are textures that nothing renders into.
        if (!info->texture || !held || held->converted || !gl::Support(format).texture)
            continue;
        // The X bits read back set, as the reference device keeps them.
        auto setBits = [&](std::vector<std::uint8_t> bytes, const raster::Surface& s) {
            bytes = Pixels(bytes, s);
            if (held->setBits)
                for (std::size_t at = 0; at + info->bytes <= bytes.size(); at += info->bytes)
                    for (std::size_t b = 0; b < info->bytes; ++b)
                        bytes[at + b] |= static_cast<std::uint8_t>(held->setBits >> (8 * b));
            return bytes;
        };
        for (TextureKind kind : {TextureKind::Texture2D, TextureKind::Cube}) {
            const std::string name = std::string(info->name) + (kind == TextureKind::Cube ? " cube" : " 2D");
            GlDevice dev;
            OwnedTexture& t = dev.Texture(format, kind == TextureKind::Cube ? 16 : 20, 16, 3, kind);
            std::uint32_t seed = 1;
            std::vector<std::vector<std::uint8_t>> expected;
            for (auto& image : t.images) {
                for (std::size_t i = 0; i < image->bytes.size(); ++i) {
                    seed = seed * 1103515245u + 12345u;
                    image->bytes[i] = static_cast<std::uint8_t>(seed >> 16);
                    // Floats stay finite numbers: a NaN's payload need not survive.
                    if (info->kind == FormatClass::Float && i % 2 == 1)
                        image->bytes[i] &= 0x3B;
                }
                expected.push_back(setBits(image->bytes, image->surface));
            }
            // Download reads what the device holds when it holds something newer: said so
            // here, it uploads what is dirty first, then reads.
            auto download = [&](std::size_t i) {
                dev.Level(t, i).deviceNewer = true;
                dev.backend().Download(dev.Level(t, i));
            };
            for (std::size_t i = 0; i < t.images.size(); ++i) {
                download(i);
                EXPECT_EQ(Pixels(t.images[i]->bytes, t.images[i]->surface), expected[i]) << name << " level " << i << " after upload";
            }
            for (std::size_t i = 0; i < t.images.size(); ++i) {
                std::fill(t.images[i]->bytes.begin(), t.images[i]->bytes.end(), 0);
                download(i);
                EXPECT_EQ(Pixels(t.images[i]->bytes, t.images[i]->surface), expected[i]) << name << " level " << i << " read back";
            }
            Image& level1 = *t.images[1];
            std::fill(level1.bytes.begin(), level1.bytes.end(), 0xA5);
            dev.Level(t, 1).MarkDirty(Rect{4, 0, 8, 4});
            download(1);
            std::vector<std::uint8_t> want = t.images[1]->bytes;
            {
                // What GL held (expected[1], without padding) with the rectangle written over.
                const std::vector<std::uint8_t> before = expected[1];
                const std::size_t row = before.size() / RowCount(format, level1.surface.height);
                for (std::uint32_t y = 0; y < RowCount(format, level1.surface.height); ++y)
                    std::copy(before.begin() + y * row, before.begin() + (y + 1) * row, want.begin() + y * level1.surface.pitch);
            }
            const bool blocks = info->kind == FormatClass::Compressed;
            const std::size_t left = blocks ? info->bytes : 4u * info->bytes, right = 2 * left;
            for (std::uint32_t y = 0; y < (blocks ? 1u : 4u); ++y)
                std::fill(want.begin() + y * level1.surface.pitch + left, want.begin() + y * level1.surface.pitch + right,
                          0xA5);
            EXPECT_EQ(Pixels(level1.bytes, level1.surface), setBits(want, level1.surface)) << name << " dirty rectangle";
        }
    }
}

// What the device cannot do it says, and the runtime does it on the CPU copies instead.
TEST(GlCopies, RefusesWhatItCannotDo)
{
    SKIP_WITHOUT_GL();
    GlDevice dev;
    Image& color = dev.Target(d::FMT_A8R8G8B8, 16, 16);
    Image& narrow = dev.Target(d::FMT_R5G6B5, 16, 16);
    Image& depth = dev.Target(d::FMT_D24S8, 16, 16);
    Image& other = dev.Target(d::FMT_D16, 16, 16);
    OwnedTexture& dxt = dev.Texture(d::FMT_DXT1, 16, 16);
    d3d9::DeviceBackend& b = dev.backend();
    const Rect all{0, 0, 16, 16}, half{0, 0, 8, 8};
    EXPECT_FALSE(b.ColorFill(dev.Resource(depth), all, 0xFFFFFFFF));
    EXPECT_FALSE(b.ColorFill(dev.Level(dxt, 0), all, 0xFFFFFFFF));
    EXPECT_FALSE(b.StretchRect(dev.Level(dxt, 0), all, dev.Resource(color), all, false));
    EXPECT_FALSE(b.StretchRect(dev.Resource(depth), all, dev.Resource(other), all, false));  // formats differ
    EXPECT_FALSE(b.StretchRect(dev.Resource(depth), all, dev.Resource(depth), half, true));  // depth filtered
    EXPECT_FALSE(b.StretchRect(dev.Resource(color), all, dev.Resource(narrow), all, false));  // GL rounds 5 bits its way
    EXPECT_FALSE(b.StretchRect(dev.Resource(color), all, dev.Resource(color), half, false));  // scaled point
    EXPECT_TRUE(b.StretchRect(dev.Resource(color), all, dev.Resource(color), half, true));
    EXPECT_FALSE(b.DeviceLost());
    // A target GL cannot render into: the draw is refused, nothing is drawn.
    Screen draw(dxt.Level(0), DiffuseProgram());
    draw.Quad(0, 0, 16, 16, 0xFFFFFFFF);
    EXPECT_EQ(draw.Run(dev), Result::InvalidCall);
}
