// Clears: every depth format with each combination of depth and stencil flags, and colour
// formats of every pixel size, over a target large enough to be cleared in parallel
// bands. Words outside the cleared rectangle and bits a flag does not name must survive.
#include <gtest/gtest.h>

#include <cstring>

#include "raster/depth_test.h"
#include "raster_fixture.h"

using namespace rastertest;
namespace d = raster::d3d;

namespace {

// Fills an image with a known pattern, copies it, clears part of it through a Renderer, and
// compares each pixel with an expected value. Pixels outside the cleared area are expected to
// equal the copy. Inside it, the depth test computes the word from the old one with Cleared, while
// the colour test compares with a single pixel written by FillRect. Both tests take the copy
// before the clear, since it is their only record of the old contents. They share this 300 by 250
// size for images, viewports and loops.
constexpr std::uint32_t kWidth = 300, kHeight = 250;

// A byte pattern that differs from word to word, so a kept bit is seen.
void Scribble(Image& image)
{
    // The first bytes are 5, 136, 11, 142. The i >> 7 term shifts the pattern every 128 bytes;
    // without it the pattern would repeat every 256.
    for (std::size_t i = 0; i < image.bytes.size(); ++i)
        image.bytes[i] = static_cast<std::uint8_t>(i * 131 + (i >> 7) * 17 + 5);
}

std::uint32_t Word(const Image& image, std::uint32_t x, std::uint32_t y, int bytes)
{
    // Starts at zero because a 2-byte format fills only the low half of v. The copy must not
    // exceed 4 bytes, so the colour test, with pixels of up to 16, uses memcmp instead.
    std::uint32_t v = 0;
    std::memcpy(&v, image.bytes.data() + y * image.surface.pitch + x * bytes, bytes);
    return v;
}

// The stored word after a clear, written out per format as the formats define it.
std::uint32_t Cleared(std::uint32_t format, std::uint32_t old, std::uint32_t flags, float z, std::uint32_t stencil)
{
    const bool clearZ = flags & kClearZBuffer, clearS = flags & kClearStencil;
    const std::uint32_t zq = QuantizeDepth(format, z);
    switch (format) {
    // There is no stencil here, so a stencil-only clear must return the old word unchanged.
    case d::FMT_D16: case d::FMT_D16_LOCKABLE: return clearZ ? zq : old;
    case d::FMT_D15S1:
        // Depth takes the upper 15 bits and stencil bit 0. A quantized depth of 0x2666 becomes
        // 0x4CCC, and stencil 0xA5 adds its lowest bit, giving 0x4CCD.
        return (clearZ ? (zq << 1) & 0xFFFE : old & 0xFFFE) | (clearS ? stencil & 1 : old & 1);
    case d::FMT_D32: return clearZ ? zq : old;
    case d::FMT_D32F_LOCKABLE: {
        float f = z;
        std::uint32_t bits;
        // This format stores the float itself, so the expected word is the bit pattern of z, not
        // the quantized integer.
        std::memcpy(&bits, &f, 4);
        return clearZ ? bits : old;
    }
    case d::FMT_D24S8: return (clearZ ? zq << 8 : old & 0xFFFFFF00) | (clearS ? stencil & 0xFF : old & 0xFF);
    case d::FMT_D24X4S4:
        // The middle term keeps bits 4 to 7, which belong to neither depth nor stencil. An old low
        // byte of 0xC3 with stencil 0xA5 becomes 0xC5.
        return (clearZ ? zq << 8 : old & 0xFFFFFF00) | (old & 0xF0) | (clearS ? stencil & 0xF : old & 0xF);
    default: return (clearZ ? zq << 8 : old & 0xFFFFFF00) | (old & 0xFF);  // D24X8: no stencil
    }
}

}  // namespace

TEST(Clear, DepthAndStencilKeepWhatIsNotCleared)
{
    const std::uint32_t formats[] = {d::FMT_D16, d::FMT_D16_LOCKABLE, d::FMT_D15S1, d::FMT_D24S8,
                                     d::FMT_D24X8, d::FMT_D24X4S4, d::FMT_D32, d::FMT_D32F_LOCKABLE};
    const std::uint32_t flagSets[] = {kClearZBuffer, kClearStencil, kClearZBuffer | kClearStencil};
    // The whole viewport (cleared in bands), and a rectangle across band edges.
    const Rect small[] = {{7, 13, 291, 240}};
    for (unsigned threads : {1u, 4u})
        for (std::uint32_t format : formats)
            for (std::uint32_t flags : flagSets)
                for (bool partial : {false, true}) {
                    Renderer renderer(threads);
                    Image depth(format, kWidth, kHeight);
                    Scribble(depth);
                    const Image before = depth;
                    ClearCall clear;
                    clear.flags = flags;
                    clear.z = 0.3f;
                    // More bits than the narrow stencils hold, so masking is tested too: D24S8
                    // stores 0xA5, D24X4S4 stores 5 and D15S1 stores 1.
                    clear.stencil = 0xA5;
                    clear.viewport = {0, 0, kWidth, kHeight, 0, 1};
                    clear.depthStencil = depth.surface;
                    if (partial) {
                        clear.rects = small;
                        clear.rectCount = 1;
                    }
                    // The clear must write into the vector that Word reads afterwards.
                    clear.depthStencil.bits = depth.bytes.data();
                    ASSERT_EQ(renderer.Clear(clear), Result::Ok);
                    const int bytes = FindFormat(format)->bytes;
                    int wrong = 0;
                    for (std::uint32_t y = 0; y < kHeight; ++y)
                        for (std::uint32_t x = 0; x < kWidth; ++x) {
                            // Right and bottom edges are exclusive: the rectangle covers columns 7
                            // to 290 and rows 13 to 239.
                            const bool inside = !partial || (x >= 7 && x < 291 && y >= 13 && y < 240);
                            const std::uint32_t old = Word(before, x, y, bytes);
                            const std::uint32_t want = inside ? Cleared(format, old, flags, 0.3f, 0xA5) : old;
                            // Mismatches are counted, so a broken case reports one number instead
                            // of up to 75,000 failures.
                            wrong += Word(depth, x, y, bytes) != want;
                        }
                    EXPECT_EQ(wrong, 0) << "format " << format << " flags " << flags << " partial " << partial
                                        << " threads " << threads;
                }
}

TEST(Clear, ColourOfEveryPixelSizeFillsOnlyTheRectangle)
{
    // 1, 2, 4, 8 and 16 bytes per pixel.
    const std::uint32_t formats[] = {d::FMT_A8, d::FMT_R5G6B5, d::FMT_A8R8G8B8, d::FMT_A16B16G16R16,
                                     d::FMT_A32B32G32R32F};
    // The rectangles share columns 5 to 9 but no rows, and rows 10 to 19 between them must keep
    // the pattern.
    const Rect rects[] = {{0, 0, 10, 10}, {5, 20, 299, 249}};
    for (std::uint32_t format : formats) {
        Renderer renderer(3);
        Image target(format, kWidth, kHeight);
        Scribble(target);
        const Image before = target;
        // The colour's encoding in this format, from a one-pixel fill.
        Image one(format, 1, 1);
        ASSERT_TRUE(FillRect(one.surface, Rect{0, 0, 1, 1}, 0x80C04020));
        ClearCall clear;
        clear.flags = kClearTarget;
        clear.color = 0x80C04020;
        clear.viewport = {0, 0, kWidth, kHeight, 0, 1};
        clear.rects = rects;
        clear.rectCount = 2;
        clear.colorTargets[0] = target.surface;
        clear.colorTargets[0].bits = target.bytes.data();
        ASSERT_EQ(renderer.Clear(clear), Result::Ok);
        const auto bytes = static_cast<std::size_t>(FindFormat(format)->bytes);
        int wrong = 0;
        for (std::uint32_t y = 0; y < kHeight; ++y)
            for (std::uint32_t x = 0; x < kWidth; ++x) {
                const bool inside = (x < 10 && y < 10) || (x >= 5 && x < 299 && y >= 20 && y < 249);
                // Every inside pixel is compared with the same single encoded pixel, every other
                // one with its own old bytes.
                const std::uint8_t* want = inside ? one.bytes.data() : before.bytes.data() + y * before.surface.pitch + x * bytes;
                wrong += std::memcmp(target.bytes.data() + y * target.surface.pitch + x * bytes, want, bytes) != 0;
            }
        EXPECT_EQ(wrong, 0) << "format " << format;
    }
}
