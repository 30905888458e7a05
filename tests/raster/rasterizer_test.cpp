// Pixel-exact rules of the rasterizer on small targets.
#include <array>
#include <cmath>

#include "raster_fixture.h"

using namespace rastertest;
namespace d = raster::d3d;

namespace {

// Built on first use and then shared by the tests that need no particular thread count or path
// setting. Here it runs with 2 threads.
Renderer& Shared()
{
    static Renderer renderer(2);
    return renderer;
}

// Counts how often each pixel is drawn: additive blending of 1 per draw in every channel.
void AdditiveCount(ScreenDraw& draw)
{
    // With a vertex colour of 0x01010101, a pixel covered once ends as 0x01010101, one covered
    // twice as 0x02020202 and a missed one as 0. Gaps and double hits on shared edges both show.
    draw.call.state.alphaBlendEnable = true;
    draw.call.state.srcBlend = d::BLEND_ONE;
    draw.call.state.destBlend = d::BLEND_ONE;
}

TEST(Rasterizer, SharedEdgesDrawEachPixelOnce)
{
    // A square from (2, 2) to (14, 14) cut into triangles around (8, 8) and along both
    // diagonals: every edge passes through pixel centres. Then a fan with fractional vertices.
    struct Shape {
        // The last point repeats the second one to close the ring around the centre.
        std::vector<std::array<float, 2>> fan;  // first point is the centre
        // The square's edges lie on pixel centres, so 2 is in and 14 is out. The second outline
        // runs from 1.5 to 14.5, between centres, so both 2 and 14 are in.
        bool (*inside)(int x, int y);
    } shapes[] = {
        {{{8, 8}, {2, 2}, {14, 2}, {14, 14}, {2, 14}, {2, 2}},
         [](int x, int y) { return x >= 2 && x < 14 && y >= 2 && y < 14; }},
        {{{7.3f, 9.1f}, {1.5f, 1.5f}, {9.25f, 1.5f}, {14.5f, 1.5f}, {14.5f, 14.5f}, {6.0f, 14.5f}, {1.5f, 14.5f},
          {1.5f, 1.5f}},
         [](int x, int y) { return x >= 2 && x <= 14 && y >= 2 && y <= 14; }},
    };
    for (const Shape& s : shapes) {
        Image target(d::FMT_A8R8G8B8, 16, 16);
        ScreenDraw draw(target, DiffuseProgram());
        AdditiveCount(draw);
        // Point 0 joins with neighbours i and i + 1, so six points give four triangles. All of
        // them go into a single draw.
        for (size_t i = 1; i + 1 < s.fan.size(); ++i) {
            ScreenVertex c{s.fan[0][0], s.fan[0][1], 0, 1, 0x01010101, 0, 0};
            ScreenVertex a{s.fan[i][0], s.fan[i][1], 0, 1, 0x01010101, 0, 0};
            ScreenVertex b{s.fan[i + 1][0], s.fan[i + 1][1], 0, 1, 0x01010101, 0, 0};
            draw.vertices.insert(draw.vertices.end(), {c, a, b});
        }
        ASSERT_EQ(draw.Run(Shared()), Result::Ok);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                EXPECT_EQ(target.Raw32(x, y), s.inside(x, y) ? 0x01010101u : 0u) << x << "," << y;
    }
}

TEST(Rasterizer, LongSliversCoverTheirPixelsAcrossTiles)
{
    // Thin triangles fanning out over many tiles, against the plain inside test of their
    // three edges at each pixel centre (pixels on an edge are left to the fill-rule test).
    // One and many threads, so both tile sizes are used.
    constexpr int kW = 200, kH = 160;
    for (unsigned threads : {1u, 8u}) {
        Renderer renderer(threads);
        for (int k = 0; k < 24; ++k) {
            // 24 steps of this angle make a full turn, and the offset of 0.05 keeps the slivers
            // off the exact axes.
            const double angle = 0.2617993877991494 * k + 0.05;
            const float cx = 100.0f + 0.3125f, cy = 80.0f + 0.6875f;
            // Ends are rounded to 1/16 pixel, which is 16 snap steps of 1/256. Snapping therefore
            // leaves them unchanged, and the edge test below sees the same triangle as the
            // rasterizer. Some ends lie outside the target, as x can reach about 240 on a width of
            // 200.
            const auto ex = static_cast<float>(std::round((cx + 140.0 * std::cos(angle)) * 16) / 16);
            const auto ey = static_cast<float>(std::round((cy + 110.0 * std::sin(angle)) * 16) / 16);
            // The sliver's base reaches about 1.5 pixels to either side of its end point, so it is
            // some 3 pixels wide there and tapers to a point at the centre.
            const auto nx = static_cast<float>(std::round(-std::sin(angle) * 1.5 * 16) / 16);
            const auto ny = static_cast<float>(std::round(std::cos(angle) * 1.5 * 16) / 16);
            const float xs[3] = {cx, ex - nx, ex + nx}, ys[3] = {cy, ey - ny, ey + ny};
            Image target(d::FMT_A8R8G8B8, kW, kH);
            ScreenDraw draw(target, DiffuseProgram());
            for (int i = 0; i < 3; ++i)
                draw.vertices.push_back(ScreenVertex{xs[i], ys[i], 0, 1, 0xFFFFFFFF, 0, 0});
            ASSERT_EQ(draw.Run(renderer), Result::Ok);
            int wrong = 0, covered = 0;
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x) {
                    // Edge functions at (x, y), the pixel's centre, since centres lie on whole
                    // coordinates here. With vertices on a 1/16 grid the doubles are exact, so
                    // comparing with zero picks out just the pixels on an edge line.
                    double e[3];
                    for (int i = 0; i < 3; ++i) {
                        const int j = (i + 1) % 3;
                        e[i] = (static_cast<double>(xs[j]) - xs[i]) * (y - static_cast<double>(ys[i])) -
                               (static_cast<double>(ys[j]) - ys[i]) * (x - static_cast<double>(xs[i]));
                    }
                    if (e[0] == 0 || e[1] == 0 || e[2] == 0)
                        continue;
                    // Either common sign counts as inside, because the test does not depend on the
                    // winding of the sliver.
                    const bool inside = (e[0] > 0 && e[1] > 0 && e[2] > 0) || (e[0] < 0 && e[1] < 0 && e[2] < 0);
                    covered += inside;
                    // Counts missing and surplus pixels alike, and gives one failure per sliver
                    // instead of one per pixel.
                    wrong += (target.Raw32(x, y) != 0) != inside;
                }
            EXPECT_EQ(wrong, 0) << "sliver " << k << " threads " << threads;
            // Guards against an empty pass: a sliver that covered nothing would have no pixels to
            // get wrong.
            EXPECT_GT(covered, 50) << "sliver " << k;
        }
    }
}

TEST(Rasterizer, VerticesHalfwayBetweenSnapStepsRoundAwayFromZero)
{
    // Positions snap to 1/256 pixel; one exactly halfway goes away from zero, which moves
    // an edge off or onto a pixel centre. Left and top edges hold their centres, right
    // and bottom ones do not.
    constexpr float kHalf = 1.0f / 512;
    struct Case {
        const char* what;
        // In steps of 1/256, x = 2 + 1/512 is 512.5 and snaps to 513, so the centre of pixel 2 at
        // 512 falls left of the edge. Likewise 6 + 1/512 is 1536.5 and snaps to 1537, which takes
        // in the centre of pixel 6 at 1536. Rounding down would reverse both results.
        std::array<float, 2> v[3];
        std::array<int, 2> pixel;
        bool drawn;
    } cases[] = {
        // A box from (2 + 1/256, 1 + 1/256) to (6 + 1/256, 5 + 1/256) after the snap.
        {"left edge moves off", {{2 + kHalf, 1 + kHalf}, {6 + kHalf, 1 + kHalf}, {2 + kHalf, 5 + kHalf}}, {2, 3}, false},
        {"top edge moves off", {{2 + kHalf, 1 + kHalf}, {6 + kHalf, 1 + kHalf}, {2 + kHalf, 5 + kHalf}}, {3, 1}, false},
        {"inside", {{2 + kHalf, 1 + kHalf}, {6 + kHalf, 1 + kHalf}, {2 + kHalf, 5 + kHalf}}, {3, 2}, true},
        {"right edge moves past", {{6 + kHalf, 1 + kHalf}, {6 + kHalf, 5 + kHalf}, {2 + kHalf, 5 + kHalf}}, {6, 4}, true},
        {"bottom edge moves past", {{6 + kHalf, 1 + kHalf}, {6 + kHalf, 5 + kHalf}, {2 + kHalf, 5 + kHalf}}, {5, 5}, true},
        // Left edges through a pixel centre once their vertex moves away from zero: from
        // (-1/256, 0) to (255/256, 256), and from (16, -1/256) to (-240, 255/256). From
        // (0, 0) or (16, 0) they would pass beside it, outside.
        {"negative x moves away", {{-kHalf, 0}, {8, 0}, {255.0f / 256, 256}}, {0, 1}, true},
        {"negative y moves away", {{16, -kHalf}, {16, 8}, {-240, 255.0f / 256}}, {15, 0}, true},
    };
    // Both code paths must snap alike, so the same table runs through each of them.
    for (Paths paths : {Paths::Fast, Paths::Reference}) {
        Renderer renderer(1, paths);
        for (const Case& c : cases) {
            Image target(d::FMT_A8R8G8B8, 16, 16);
            ScreenDraw draw(target, DiffuseProgram());
            for (const auto& v : c.v)
                draw.vertices.push_back(ScreenVertex{v[0], v[1], 0, 1, 0xFFFFFFFF, 0, 0});
            ASSERT_EQ(draw.Run(renderer), Result::Ok);
            // One pixel per case is enough, since it is the one whose coverage depends on the
            // rounding, or a clearly covered one for the "inside" case.
            EXPECT_EQ(target.Raw32(c.pixel[0], c.pixel[1]) != 0, c.drawn)
                << c.what << (paths == Paths::Fast ? " (fast paths)" : " (reference paths)");
        }
    }
}

TEST(Rasterizer, ScreenQuadAtHalfPixelMapsTexelsOneToOne)
{
    // Point and linear must agree here because the samples land on texel centres, where the
    // neighbours have no weight.
    for (std::uint32_t filter : {d::TEXF_POINT, d::TEXF_LINEAR}) {
        OwnedTexture tex(d::FMT_A8R8G8B8, 8, 8);
        for (std::uint32_t y = 0; y < 8; ++y)
            for (std::uint32_t x = 0; x < 8; ++x) {
                // Red follows x, green follows y and blue mixes both, so swapped axes or a shift
                // by one texel change the colour. The largest channel value is 7 * 31 = 217, so
                // nothing spills into the next channel.
                std::uint32_t c = 0xFF000000u | (x * 31 << 16) | (y * 29 << 8) | ((x ^ y) * 17);
                FillRect(tex.Level(0).surface, Rect{static_cast<int>(x), static_cast<int>(y), static_cast<int>(x) + 1,
                                                    static_cast<int>(y) + 1},
                         c);
            }
        Image target(d::FMT_A8R8G8B8, 8, 8);
        ScreenDraw draw(target, TextureProgram());
        draw.call.pixelSamplers[0].texture = &tex.texture;
        // Both filters are set alike, so it makes no difference whether the sampler treats the 1:1
        // scale as minification or magnification.
        draw.call.pixelSamplers[0].state.minFilter = filter;
        draw.call.pixelSamplers[0].state.magFilter = filter;
        // The shift by half a pixel puts pixel x at u = (x + 0.5) / 8. Pixel 3 gets 0.4375, the
        // centre of texel 3; a quad from 0 to 8 would sample on the borders between texels.
        draw.Quad(-0.5f, -0.5f, 7.5f, 7.5f, 0xFFFFFFFF);
        ASSERT_EQ(draw.Run(Shared()), Result::Ok);
        for (std::uint32_t y = 0; y < 8; ++y)
            for (std::uint32_t x = 0; x < 8; ++x)
                EXPECT_EQ(target.At(x, y), tex.Level(0).At(x, y)) << "filter " << filter << " at " << x << "," << y;
    }
}

// A 4x1 texture of grey levels 0, 40, 80, 120 sampled across u from -1 to 2 on 12 pixels:
// pixel i samples u = (i + 0.5) / 4 - 1, texel floor(u * 4).
TEST(Rasterizer, AddressModesWithPointAndLinearFiltering)
{
    auto grey = [](std::uint32_t g) { return 0xFF000000u | g << 16 | g << 8 | g; };
    OwnedTexture tex(d::FMT_X8R8G8B8, 4, 1);
    for (int x = 0; x < 4; ++x)
        FillRect(tex.Level(0).surface, Rect{x, 0, x + 1, 1}, grey(40u * static_cast<std::uint32_t>(x)));
    struct Case {
        std::uint32_t mode;
        // Pixel i falls on unwrapped texel i - 4. For MIRRORONCE, pixel 1 is at -3 and mirrors to
        // texel 2, while pixel 10 is at 6 and clamps to texel 3.
        int texel[12];  // -1: border
    } cases[] = {
        {d::TADDRESS_WRAP, {0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3}},
        {d::TADDRESS_MIRROR, {3, 2, 1, 0, 0, 1, 2, 3, 3, 2, 1, 0}},
        {d::TADDRESS_CLAMP, {0, 0, 0, 0, 0, 1, 2, 3, 3, 3, 3, 3}},
        {d::TADDRESS_BORDER, {-1, -1, -1, -1, 0, 1, 2, 3, -1, -1, -1, -1}},
        {d::TADDRESS_MIRRORONCE, {3, 2, 1, 0, 0, 1, 2, 3, 3, 3, 3, 3}},
    };
    for (const Case& c : cases) {
        for (std::uint32_t filter : {d::TEXF_POINT, d::TEXF_LINEAR}) {
            Image target(d::FMT_A8R8G8B8, 12, 1);
            ScreenDraw draw(target, TextureProgram());
            SamplerBinding& s = draw.call.pixelSamplers[0];
            s.texture = &tex.texture;
            s.state.addressU = s.state.addressV = c.mode;
            // Blue is not a grey, so a border sample cannot be mistaken for any texel.
            s.state.borderColor = 0xFF0000FF;
            s.state.minFilter = s.state.magFilter = filter;
            // The last four arguments run u from -1 to 2 and v from 0 to 1, so the single row
            // samples the middle of the texture's height.
            draw.Quad(-0.5f, -0.5f, 11.5f, 0.5f, 0xFFFFFFFF, 0, -1, 0, 2, 1);
            ASSERT_EQ(draw.Run(Shared()), Result::Ok);
            // The clamp keeps the lookup inside the table for the neighbour that linear filtering
            // asks for.
            auto texel = [&](int i) { return c.texel[std::clamp(i, 0, 11)]; };
            for (int i = 0; i < 12; ++i) {
                std::uint32_t expect;
                if (filter == d::TEXF_POINT) {
                    expect = texel(i) < 0 ? 0xFF0000FFu : grey(40u * static_cast<std::uint32_t>(texel(i)));
                } else {
                    // Texel space x = u * 4 - 0.5 = i / 3 - 4.5 + ... : pixel i sits a quarter
                    // texel past the texel centre of texel (i - 4) mod period, blended with the
                    // next one by the fraction.
                    float x = ((static_cast<float>(i) + 0.5f) / 12.0f * 3.0f - 1.0f) * 4.0f - 0.5f;
                    // For pixel 6, x = (1.625 - 1) * 4 - 0.5 = 2, so the result is texel 2, grey
                    // 80. Should float rounding leave x just under 2, x0 becomes 1 with f close to
                    // 1, and the blend still rounds to 80.
                    int x0 = static_cast<int>(std::floor(x));
                    float f = x - static_cast<float>(x0);
                    // Neighbouring texels by the same mode, from the point table shifted.
                    auto at = [&](int tx) {
                        // tx in texel space -> the pixel whose point sample is that texel.
                        int pixel = tx + 4;
                        if (pixel < 0 || pixel > 11) {
                            // Outside the table: extend with the mode's period.
                            int period = c.mode == d::TADDRESS_WRAP ? 4 : 8;
                            // Adding the period before the second remainder keeps the index from
                            // going negative. With WRAP, pixel 12 becomes 4, texel 0, and pixel -1
                            // becomes 7, texel 3; the added 4 selects the middle copy of the
                            // texture in the table.
                            pixel = ((pixel % period) + period) % period + (c.mode == d::TADDRESS_WRAP ? 4 : 0);
                        }
                        return texel(pixel);
                    };
                    float r = 0;
                    for (int k = 0; k < 2; ++k) {
                        int t = at(x0 + k);
                        // A border texel counts as 0 here, which is not its real colour; the
                        // columns where that could matter are skipped below.
                        float v = t < 0 ? 0.0f : 40.0f * static_cast<float>(t);
                        r += v * (k ? f : 1 - f);
                    }
                    // Adding 0.5 before the cast rounds to the nearest level.
                    std::uint32_t g = static_cast<std::uint32_t>(r + 0.5f);
                    if (c.mode == d::TADDRESS_BORDER && (i < 5 || i > 7))
                        continue;  // blended with the blue border
                    expect = grey(g);
                }
                EXPECT_EQ(target.At(static_cast<std::uint32_t>(i), 0), expect)
                    << "mode " << c.mode << " filter " << filter << " pixel " << i;
            }
        }
    }
}

TEST(Rasterizer, BlendFactorsAndOperations)
{
    // Source (0.8, 0.4, 0.2, 0.6) over destination (0.2, 0.6, 1.0, 0.4), blend factor
    // (0.5, 0.25, 0.75, 1.0).
    const float src[4] = {204 / 255.0f, 102 / 255.0f, 51 / 255.0f, 153 / 255.0f};
    // Components are in the order red, green, blue, alpha and are exact multiples of 1/255, so
    // packing them loses nothing.
    const float dst[4] = {51 / 255.0f, 153 / 255.0f, 1.0f, 102 / 255.0f};
    const float bf[4] = {128 / 255.0f, 64 / 255.0f, 191 / 255.0f, 1.0f};
    // Works out a blend factor for component c independently of the renderer. The BOTH modes are
    // not handled and would give -1, so they must be translated into a pair of plain factors
    // first.
    auto factor = [&](std::uint32_t f, int c) -> float {
        switch (f) {
        case d::BLEND_ZERO: return 0;
        case d::BLEND_ONE: return 1;
        case d::BLEND_SRCCOLOR: return src[c];
        case d::BLEND_INVSRCCOLOR: return 1 - src[c];
        case d::BLEND_SRCALPHA: return src[3];
        case d::BLEND_INVSRCALPHA: return 1 - src[3];
        case d::BLEND_DESTALPHA: return dst[3];
        case d::BLEND_INVDESTALPHA: return 1 - dst[3];
        case d::BLEND_DESTCOLOR: return dst[c];
        case d::BLEND_INVDESTCOLOR: return 1 - dst[c];
        // Colour takes min(0.6, 1 - 0.4) = 0.6 with these values, while alpha takes 1.
        case d::BLEND_SRCALPHASAT: return c == 3 ? 1 : std::min(src[3], 1 - dst[3]);
        case d::BLEND_BLENDFACTOR: return bf[c];
        case d::BLEND_INVBLENDFACTOR: return 1 - bf[c];
        }
        return -1;
    };
    // Clamps, rounds and places RGBA components in ARGB order: red 0.8 becomes 204, 0xCC, in bits
    // 16 to 23. The clamp matters because sums can pass 1 and differences can fall below 0.
    auto pack = [](const float v[4]) {
        std::uint32_t r = 0;
        const int shift[4] = {16, 8, 0, 24};
        for (int c = 0; c < 4; ++c)
            r |= static_cast<std::uint32_t>(std::clamp(v[c], 0.0f, 1.0f) * 255.0f + 0.5f) << shift[c];
        return r;
    };
    struct Case {
        std::uint32_t srcBlend, destBlend, op;
    };
    std::vector<Case> cases;
    for (std::uint32_t f = d::BLEND_ZERO; f <= d::BLEND_INVBLENDFACTOR; ++f) {
        // These two set both factors at once, so they get their own cases below instead of being
        // paired with ONE.
        if (f == d::BLEND_BOTHSRCALPHA || f == d::BLEND_BOTHINVSRCALPHA)
            continue;
        // Each factor is tried once on the source and once on the destination side, with ONE on
        // the other, so a failure points to a single factor.
        cases.push_back({f, d::BLEND_ONE, d::BLENDOP_ADD});
        cases.push_back({d::BLEND_ONE, f, d::BLENDOP_ADD});
    }
    for (std::uint32_t op = d::BLENDOP_ADD; op <= d::BLENDOP_MAX; ++op)
        cases.push_back({d::BLEND_SRCALPHA, d::BLEND_DESTCOLOR, op});
    // The destination factor given here is ZERO, but the expected result uses the inverse pair. A
    // renderer that applied ZERO would fail.
    cases.push_back({d::BLEND_BOTHSRCALPHA, d::BLEND_ZERO, d::BLENDOP_ADD});
    cases.push_back({d::BLEND_BOTHINVSRCALPHA, d::BLEND_ZERO, d::BLENDOP_ADD});
    // The 32-bit path and the generic path of any other format (here half floats).
    for (std::uint32_t format : {d::FMT_A8R8G8B8, d::FMT_A16B16G16R16F})
    for (const Case& c : cases) {
        Image target(format, 8, 8);
        target.Fill(pack(dst));
        ScreenDraw draw(target, DiffuseProgram());
        PipelineState& st = draw.call.state;
        st.alphaBlendEnable = true;
        st.srcBlend = c.srcBlend;
        st.destBlend = c.destBlend;
        st.blendOp = c.op;
        // Gives 0xFF8040BF: alpha 255, red 128, green 64 and blue 191, the same values as bf.
        st.blendFactor = 0xFF80 << 16 | 0x40BF;
        draw.Quad(0, 0, 8, 8, pack(src));
        ASSERT_EQ(draw.Run(Shared()), Result::Ok);
        std::uint32_t sb = c.srcBlend, db = c.destBlend;
        // The BOTH modes stand for a source factor and its complement on the destination, whatever
        // destBlend says.
        if (sb == d::BLEND_BOTHSRCALPHA) {
            sb = d::BLEND_SRCALPHA;
            db = d::BLEND_INVSRCALPHA;
        } else if (sb == d::BLEND_BOTHINVSRCALPHA) {
            sb = d::BLEND_INVSRCALPHA;
            db = d::BLEND_SRCALPHA;
        }
        float r[4];
        for (int k = 0; k < 4; ++k) {
            // Red with SRCALPHA, DESTCOLOR and ADD: 0.8 * 0.6 + 0.2 * 0.2 = 0.52, which packs to
            // 133.
            float s = src[k] * factor(sb, k), t = dst[k] * factor(db, k);
            switch (c.op) {
            case d::BLENDOP_ADD: r[k] = s + t; break;
            case d::BLENDOP_SUBTRACT: r[k] = s - t; break;
            case d::BLENDOP_REVSUBTRACT: r[k] = t - s; break;
            // MIN and MAX compare the unscaled colours, so the factors have no effect on them.
            case d::BLENDOP_MIN: r[k] = std::min(src[k], dst[k]); break;
            default: r[k] = std::max(src[k], dst[k]); break;
            }
        }
        // The 8-bit target must match exactly. The half-float target may differ by one level, as
        // its values are rounded in storage before they are converted back.
        std::uint32_t got = target.At(3, 3), want = pack(r);
        for (int shift = 0; shift < 32; shift += 8)
            EXPECT_NEAR(static_cast<int>((got >> shift) & 0xFF), static_cast<int>((want >> shift) & 0xFF),
                        format == d::FMT_A8R8G8B8 ? 0 : 1)
                << "format " << format << " src " << c.srcBlend << " dst " << c.destBlend << " op " << c.op;
    }
}

TEST(Rasterizer, SeparateAlphaBlendAndColorWriteMask)
{
    Image target(d::FMT_A8R8G8B8, 4, 4);
    target.Fill(0x40102030);
    ScreenDraw draw(target, DiffuseProgram());
    PipelineState& st = draw.call.state;
    st.alphaBlendEnable = true;
    st.srcBlend = d::BLEND_ONE;
    st.destBlend = d::BLEND_ZERO;
    // Colour and alpha get opposite factors: the source replaces the colour while the destination
    // keeps its alpha. That yields 0x40 from the fill with A0B0C0 from the quad; sharing one pair
    // would change one of the two.
    st.separateAlphaBlendEnable = true;
    st.srcBlendAlpha = d::BLEND_ZERO;
    st.destBlendAlpha = d::BLEND_ONE;
    draw.Quad(0, 0, 4, 4, 0xFFA0B0C0);
    ASSERT_EQ(draw.Run(Shared()), Result::Ok);
    EXPECT_EQ(target.Raw32(1, 1), 0x40A0B0C0u);

    st.alphaBlendEnable = false;
    // Green and alpha are masked out, so 0x20 and 0x40 survive from the fill while red and blue
    // come from the quad.
    st.colorWriteEnable = 0x1 | 0x4;  // red and blue
    target.Fill(0x40102030);
    ASSERT_EQ(draw.Run(Shared()), Result::Ok);
    EXPECT_EQ(target.Raw32(2, 2), 0x40A020C0u);
    // An empty mask must still be a valid draw, one that leaves the colour as it was.
    st.colorWriteEnable = 0;
    target.Fill(0x40102030);
    ASSERT_EQ(draw.Run(Shared()), Result::Ok);
    EXPECT_EQ(target.Raw32(2, 2), 0x40102030u);
}

TEST(Rasterizer, AlphaTestFunctions)
{
    // Alpha 0x80 against the reference 0x80.
    struct Case {
        std::uint32_t func;
        bool drawn;
    } cases[] = {{d::CMP_NEVER, false}, {d::CMP_LESS, false},        {d::CMP_EQUAL, true},
                 {d::CMP_LESSEQUAL, true}, {d::CMP_GREATER, false},  {d::CMP_NOTEQUAL, false},
                 {d::CMP_GREATEREQUAL, true}, {d::CMP_ALWAYS, true}};
    // As alpha equals the reference, the functions that accept equality draw, and so does ALWAYS.
    // A rejected pixel keeps the 0 of the new image.
    for (const Case& c : cases) {
        Image target(d::FMT_A8R8G8B8, 4, 4);
        ScreenDraw draw(target, DiffuseProgram());
        draw.call.state.alphaTestEnable = true;
        draw.call.state.alphaFunc = c.func;
        draw.call.state.alphaRef = 0x80;
        draw.Quad(0, 0, 4, 4, 0x80FFFFFF);
        ASSERT_EQ(draw.Run(Shared()), Result::Ok);
        EXPECT_EQ(target.Raw32(0, 0), c.drawn ? 0x80FFFFFFu : 0u) << c.func;
    }
}

TEST(Rasterizer, DepthTestAndWritePerFormat)
{
    struct Case {
        std::uint32_t format;
        // Width of the integer depth field, used to scale raw values back to 0..1. It is 0 for the
        // float format, which is returned before the scaling.
        std::uint32_t bits;
    } cases[] = {{d::FMT_D16, 16}, {d::FMT_D16_LOCKABLE, 16}, {d::FMT_D15S1, 15}, {d::FMT_D24S8, 24},
                 {d::FMT_D24X8, 24}, {d::FMT_D24X4S4, 24}, {d::FMT_D32, 32}, {d::FMT_D32F_LOCKABLE, 0}};
    for (const Case& c : cases) {
        Image target(d::FMT_X8R8G8B8, 8, 8);
        Image depth(c.format, 8, 8);
        ClearCall clear;
        clear.flags = kClearZBuffer | kClearTarget;
        clear.z = 0.5f;
        clear.viewport = {0, 0, 8, 8, 0, 1};
        clear.colorTargets[0] = target.surface;
        clear.depthStencil = depth.surface;
        // The depth must be 0.5 everywhere before the draw, since both halves are judged against
        // it.
        ASSERT_EQ(Shared().Clear(clear), Result::Ok);
        ScreenDraw draw(target, DiffuseProgram(), &depth);
        draw.call.state.zFunc = d::CMP_LESS;
        // Left half nearer (passes and writes 0.25), right half farther (fails).
        draw.Quad(0, 0, 4, 8, 0xFF0000FF, 0.25f);
        draw.Quad(4, 0, 8, 8, 0xFF00FF00, 0.75f);
        ASSERT_EQ(draw.Run(Shared()), Result::Ok);
        EXPECT_EQ(target.At(1, 1), 0xFF0000FFu) << c.format;
        EXPECT_EQ(target.At(6, 1), 0xFF000000u) << c.format;
        // Reads the depth from the raw bits instead of through the renderer. In D15S1 the depth
        // lies above one stencil bit, and the 24-bit formats keep it in the upper 24 bits, hence
        // the shifts.
        auto stored = [&](int x) -> double {
            if (c.format == d::FMT_D32F_LOCKABLE) {
                float f;
                std::memcpy(&f, depth.bytes.data() + x * 4, 4);
                return f;
            }
            std::uint64_t raw = c.format == d::FMT_D16 || c.format == d::FMT_D16_LOCKABLE ? depth.Raw16(x, 0)
                                : c.format == d::FMT_D15S1                               ? depth.Raw16(x, 0) >> 1
                                : c.format == d::FMT_D32                                 ? depth.Raw32(x, 0)
                                                                                         : depth.Raw32(x, 0) >> 8;
            return static_cast<double>(raw) / static_cast<double>((1ull << c.bits) - 1);
        };
        // The tolerance covers the coarsest format: one step of 15 bits is about 0.00003. The
        // right half must still hold the cleared 0.5, as a failed test writes nothing.
        EXPECT_NEAR(stored(1), 0.25, 1e-4) << c.format;
        EXPECT_NEAR(stored(6), 0.5, 1e-4) << c.format;
        // Without depth writes the test still applies but the buffer keeps its value.
        draw.vertices.clear();
        // At 0.4 the quad fails against the stored 0.25 on the left and passes against 0.5 on the
        // right. The right half therefore turns red while its depth stays at 0.5.
        draw.call.state.zWriteEnable = false;
        draw.Quad(0, 0, 8, 8, 0xFFFF0000, 0.4f);
        ASSERT_EQ(draw.Run(Shared()), Result::Ok);
        EXPECT_EQ(target.At(1, 1), 0xFF0000FFu) << c.format;
        EXPECT_EQ(target.At(6, 1), 0xFFFF0000u) << c.format;
        EXPECT_NEAR(stored(6), 0.5, 1e-4) << c.format;
    }
}

TEST(Rasterizer, StencilTestAndOperations)
{
    Image target(d::FMT_A8R8G8B8, 8, 8);
    Image depth(d::FMT_D24S8, 8, 8);
    ClearCall clear;
    clear.flags = kClearZBuffer | kClearStencil;
    clear.z = 1.0f;
    // Starting from 1 rather than 0 lets the later steps tell untouched, incremented and
    // decremented values apart.
    clear.stencil = 1;
    clear.viewport = {0, 0, 8, 8, 0, 1};
    clear.depthStencil = depth.surface;
    ASSERT_EQ(Shared().Clear(clear), Result::Ok);
    // Mark the left half with 5 (REPLACE on pass), leave the colour alone.
    ScreenDraw mark(target, DiffuseProgram(), &depth);
    PipelineState& m = mark.call.state;
    // With the depth test off, the stencil result alone decides, and the cleared depth stays for
    // the check further down.
    m.zEnable = false;
    m.stencilEnable = true;
    m.stencilFunc = d::CMP_ALWAYS;
    m.stencilPass = d::STENCILOP_REPLACE;
    m.stencilRef = 5;
    m.colorWriteEnable = 0;
    mark.Quad(0, 0, 4, 8, 0xFFFFFFFF);
    ASSERT_EQ(mark.Run(Shared()), Result::Ok);
    // D24S8 keeps the stencil in the low byte of the pixel.
    EXPECT_EQ(depth.Raw32(1, 1) & 0xFF, 5u);
    EXPECT_EQ(depth.Raw32(6, 1) & 0xFF, 1u);
    // Draw where stencil == 5; elsewhere increment the stencil (fail op).
    ScreenDraw test(target, DiffuseProgram(), &depth);
    PipelineState& t = test.call.state;
    t.zEnable = false;
    t.stencilEnable = true;
    // On the left 5 equals the reference, so the quad draws and KEEP leaves the 5. On the right 1
    // fails, so nothing is drawn and the stencil goes from 1 to 2.
    t.stencilFunc = d::CMP_EQUAL;
    t.stencilRef = 5;
    t.stencilFail = d::STENCILOP_INCR;
    t.stencilPass = d::STENCILOP_KEEP;
    test.Quad(0, 0, 8, 8, 0xFF00FF00);
    ASSERT_EQ(test.Run(Shared()), Result::Ok);
    EXPECT_EQ(target.Raw32(1, 1), 0xFF00FF00u);
    // Still 0 because the marking pass had its colour writes masked out and this pass failed the
    // stencil test here.
    EXPECT_EQ(target.Raw32(6, 1), 0u);
    EXPECT_EQ(depth.Raw32(6, 1) & 0xFF, 2u);
    EXPECT_EQ(depth.Raw32(1, 1) >> 8, 0xFFFFFFu) << "depth bits untouched";
    // Two-sided: a counter-clockwise quad uses the CCW ops (DECRSAT) and the write mask.
    ScreenDraw back(target, DiffuseProgram(), &depth);
    PipelineState& b = back.call.state;
    b.zEnable = false;
    b.stencilEnable = true;
    b.twoSidedStencil = true;
    // The clockwise side is set to NEVER, so the decrement below happens only if the renderer
    // picks the counter-clockwise state.
    b.stencilFunc = d::CMP_NEVER;
    b.ccwStencilFunc = d::CMP_ALWAYS;
    b.ccwStencilPass = d::STENCILOP_DECRSAT;
    // Goes down the left side first, which is counter-clockwise with y pointing down; Quad would
    // give the other winding.
    ScreenVertex v[4] = {{0, 0, 0, 1, 0, 0, 0}, {0, 8, 0, 1, 0, 0, 0}, {8, 8, 0, 1, 0, 0, 0}, {8, 0, 0, 1, 0, 0, 0}};
    back.vertices = {v[0], v[1], v[2], v[0], v[2], v[3]};
    ASSERT_EQ(back.Run(Shared()), Result::Ok);
    // One step down from what the previous draw left: 5 to 4 on the left and 2 to 1 on the right.
    EXPECT_EQ(depth.Raw32(1, 1) & 0xFF, 4u);
    EXPECT_EQ(depth.Raw32(6, 1) & 0xFF, 1u);
}

TEST(Rasterizer, CullingByWinding)
{
    // Clockwise on screen (y down): (0,0) (8,0) (0,8).
    ScreenVertex cw[3] = {{0, 0, 0, 1, 0xFFFFFFFF, 0, 0}, {8, 0, 0, 1, 0xFFFFFFFF, 0, 0}, {0, 8, 0, 1, 0xFFFFFFFF, 0, 0}};
    struct Case {
        // The value names the winding that is dropped: CULL_CW removes clockwise triangles and
        // leaves the others.
        std::uint32_t cull;
        bool clockwiseDrawn, counterDrawn;
    } cases[] = {{d::CULL_NONE, true, true}, {d::CULL_CW, false, true}, {d::CULL_CCW, true, false}};
    for (const Case& c : cases)
        for (bool clockwise : {true, false}) {
            Image target(d::FMT_A8R8G8B8, 8, 8);
            ScreenDraw draw(target, DiffuseProgram());
            draw.call.state.cullMode = c.cull;
            // Swapping the last two vertices reverses the winding but covers the same area, so
            // pixel (1, 1) is a fair probe for both.
            draw.vertices = clockwise ? std::vector<ScreenVertex>{cw[0], cw[1], cw[2]}
                                      : std::vector<ScreenVertex>{cw[0], cw[2], cw[1]};
            ASSERT_EQ(draw.Run(Shared()), Result::Ok);
            EXPECT_EQ(target.Raw32(1, 1) != 0, clockwise ? c.clockwiseDrawn : c.counterDrawn)
                << "cull " << c.cull << (clockwise ? " cw" : " ccw");
        }
}

// Clip-space vertices through a pass-through vertex program.
struct ClipDraw {
    // Clip-space position followed by a texture coordinate at byte 16. The order must match the
    // elements set in the constructor.
    struct V {
        float x, y, z, w, u, v;
    };
    std::vector<V> vertices;
    DrawCall call;

    ClipDraw(Image& target, Image* depth = nullptr)
    {
        call.elements[0] = {0, 0, d::DECLTYPE_FLOAT4, 0, 0 /* POSITION */, 0};
        call.elements[1] = {0, 16, d::DECLTYPE_FLOAT2, 0, 5 /* TEXCOORD */, 0};
        call.elementCount = 2;
        call.vertexProgram = Program("vs_3_0\ndcl_position v0\ndcl_texcoord v1\ndcl_position o0\n"
                                     "dcl_texcoord o1\nmov o0, v0\nmov o1, v1\n");
        // Writes the texture coordinate as the colour, so tests can read interpolated values
        // straight from the target.
        call.pixelProgram = Program("ps_3_0\ndcl_texcoord v0\nmov oC0, v0\n");
        call.colorTargets[0] = target.surface;
        if (depth)
            call.depthStencil = depth->surface;
        call.state.viewport = {0, 0, target.surface.width, target.surface.height, 0, 1};
        call.state.cullMode = d::CULL_NONE;
        call.state.zEnable = depth != nullptr;
    }
    // Sets the stream from the current vertices at each call, three to a triangle; leftover
    // vertices are dropped by the division.
    Result Run(Renderer& r)
    {
        call.primitiveType = d::PT_TRIANGLELIST;
        call.primitiveCount = static_cast<std::uint32_t>(vertices.size() / 3);
        call.streams[0] = {reinterpret_cast<const std::uint8_t*>(vertices.data()),
                           static_cast<std::uint32_t>(vertices.size() * sizeof(V)), sizeof(V)};
        return r.Draw(call);
    }
};

TEST(Rasterizer, NearAndFarPlaneClipping)
{
    // A full-screen quad whose z goes from -1 (left) to 2 (right) at w = 1: only pixels
    // whose interpolated z lies in [0, 1] are drawn: x from 1/3 to 2/3 of the width.
    Image target(d::FMT_A8R8G8B8, 24, 4);
    ClipDraw draw(target);
    // The corners go clockwise from the top left. Depth depends on x alone, so each row of the
    // target shows the same cut.
    ClipDraw::V a{-1, 1, -1, 1, 1, 1}, b{1, 1, 2, 1, 1, 1}, c{1, -1, 2, 1, 1, 1}, e{-1, -1, -1, 1, 1, 1};
    draw.vertices = {a, b, c, a, c, e};
    ASSERT_EQ(draw.Run(Shared()), Result::Ok);
    for (int x = 0; x < 24; ++x) {
        // Pixel x's centre is at NDC (x / 12 - 1): z = -1 + 3 * x / 24.
        float z = -1.0f + 3.0f * static_cast<float>(x) / 24.0f;
        // Depth reaches 0 at x = 8 and 1 at x = 16, so pixels 9 to 15 must be drawn, 0 to 7 and 17
        // to 23 must not.
        bool inside = z >= 0.0f && z <= 1.0f;
        if (std::fabs(z) < 1e-4f || std::fabs(z - 1.0f) < 1e-4f)
            continue;  // on the plane itself
        EXPECT_EQ(target.Raw32(x, 1) != 0, inside) << x;
    }
    // A triangle with a vertex behind the eye (w < 0) is clipped, not wrapped around.
    Image t2(d::FMT_A8R8G8B8, 16, 16);
    ClipDraw behind(t2);
    // Along the edges to the third vertex z = 0.5 - 2.5t, so the near plane cuts them at t = 0.2,
    // where w is still 0.6. What is left spans y from -0.5 to about -0.17 after the divide,
    // roughly rows 9.3 to 12 of 16.
    behind.vertices = {{-0.5f, -0.5f, 0.5f, 1, 1, 1}, {0.5f, -0.5f, 0.5f, 1, 1, 1}, {0, 1.5f, -2, -1, 1, 1}};
    ASSERT_EQ(behind.Run(Shared()), Result::Ok);
    int drawn = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            drawn += t2.Raw32(x, y) != 0;
    // A clipper that threw away the whole triangle would also keep the top empty, so some pixels
    // have to be drawn.
    EXPECT_GT(drawn, 0);
    EXPECT_EQ(t2.Raw32(8, 1), 0u) << "the part beyond the eye stays away from the top";
}

TEST(Rasterizer, PerspectiveCorrectInterpolation)
{
    // A quad tilted in depth: left edge at w = 1, right edge at w = 4 (positions scaled by
    // w so that it still spans the screen). u goes 0..1 left to right in object space; at
    // screen x (NDC s), u = s' where the perspective-correct value is
    // u = (t / w1) / ((1 - t) / w0 + t / w1) with t the screen fraction.
    Image target(d::FMT_A32B32G32R32F, 16, 4);
    ClipDraw draw(target);
    const float w0 = 1, w1 = 4;
    // Multiplying x and y by w cancels the divide, so the corners land exactly on the screen's
    // corners while 1/w still varies from left to right.
    ClipDraw::V a{-1 * w0, 1 * w0, 0, w0, 0, 0}, b{1 * w1, 1 * w1, 0, w1, 1, 0};
    ClipDraw::V c{1 * w1, -1 * w1, 0, w1, 1, 0}, e{-1 * w0, -1 * w0, 0, w0, 0, 0};
    draw.vertices = {a, b, c, a, c, e};
    ASSERT_EQ(draw.Run(Shared()), Result::Ok);
    for (int x = 0; x < 16; ++x) {
        float t = static_cast<float>(x) / 16.0f;  // pixel centre x maps to NDC x / 8 - 1
        // Halfway across, at x = 8, this gives 0.125 / (0.5 + 0.125) = 0.2, whereas interpolation
        // linear in screen space would give 0.5.
        float expect = (t / w1) / ((1 - t) / w0 + t / w1);
        float got;
        // Reads the red channel of row 1, which holds u: a pixel is four floats, 16 bytes. A float
        // target avoids the rounding of 8-bit storage.
        std::memcpy(&got, target.bytes.data() + target.surface.pitch * 1 + x * 16, 4);
        EXPECT_NEAR(got, expect, 2e-5f) << x;
    }
}

TEST(Rasterizer, ScissorAndViewportLimitPixels)
{
    Image target(d::FMT_A8R8G8B8, 8, 8);
    ScreenDraw draw(target, DiffuseProgram());
    draw.call.state.scissorTestEnable = true;
    // Right and bottom are exclusive, so columns 2 to 4 and rows 3 to 5 remain.
    draw.call.state.scissor = Rect{2, 3, 5, 6};
    // The quad reaches far past the target on all sides, so the limits come from the scissor
    // rectangle and not from the geometry.
    draw.Quad(-10, -10, 20, 20, 0xFFFFFFFF);
    ASSERT_EQ(draw.Run(Shared()), Result::Ok);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(target.Raw32(x, y) != 0, x >= 2 && x < 5 && y >= 3 && y < 6) << x << "," << y;
}

TEST(Rasterizer, LinesAndPoints)
{
    Image target(d::FMT_A8R8G8B8, 8, 8);
    ScreenDraw draw(target, DiffuseProgram());
    // Two separate lines: a horizontal one from (1, 1) to (6, 1) and a diagonal from (1, 3) to (5,
    // 7). Both end pixels of each are expected to be lit.
    draw.vertices = {{1, 1, 0, 1, 0xFFFFFFFF, 0, 0}, {6, 1, 0, 1, 0xFFFFFFFF, 0, 0},
                     {1, 3, 0, 1, 0xFFFFFFFF, 0, 0}, {5, 7, 0, 1, 0xFFFFFFFF, 0, 0}};
    ASSERT_EQ(draw.Run(Shared(), d::PT_LINELIST), Result::Ok);
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(target.Raw32(x, 1) != 0, x >= 1 && x <= 6) << x;
    for (int i = 0; i <= 4; ++i)
        EXPECT_NE(target.Raw32(1 + i, 3 + i), 0u) << i;
    // Lies right beside the diagonal, so a line thicker than one pixel would fail here.
    EXPECT_EQ(target.Raw32(2, 3), 0u);

    Image points(d::FMT_A8R8G8B8, 8, 8);
    ScreenDraw p(points, DiffuseProgram());
    // With size 2, the point at (2, 2) spans 1 to 3, and as the right and bottom sides are
    // exclusive it covers pixels 1 and 2 each way. The one at (5.5, 5.5) spans 4.5 to 6.5 and
    // covers 5 and 6. Four pixels each make the 8 counted below.
    p.vertices = {{2, 2, 0, 1, 0xFFFFFFFF, 0, 0}, {5.5f, 5.5f, 0, 1, 0xFFFFFFFF, 0, 0}};
    p.call.state.pointSize = 2.0f;
    ASSERT_EQ(p.Run(Shared(), d::PT_POINTLIST), Result::Ok);
    int drawn = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            drawn += points.Raw32(x, y) != 0;
    EXPECT_EQ(drawn, 8);
    EXPECT_NE(points.Raw32(1, 1), 0u);
    EXPECT_NE(points.Raw32(2, 2), 0u);
    EXPECT_NE(points.Raw32(5, 5), 0u);
    EXPECT_NE(points.Raw32(6, 6), 0u);
}

TEST(Rasterizer, WireframeDrawsTheEdges)
{
    Image target(d::FMT_A8R8G8B8, 8, 8);
    ScreenDraw draw(target, DiffuseProgram());
    draw.call.state.fillMode = d::FILL_WIREFRAME;
    // The three probes sit on the three edges: (3, 1) on the top, (1, 4) on the left and (3, 4) on
    // the slope where x + y = 7.
    draw.vertices = {{1, 1, 0, 1, 0xFFFFFFFF, 0, 0}, {6, 1, 0, 1, 0xFFFFFFFF, 0, 0}, {1, 6, 0, 1, 0xFFFFFFFF, 0, 0}};
    ASSERT_EQ(draw.Run(Shared()), Result::Ok);
    EXPECT_NE(target.Raw32(3, 1), 0u);
    EXPECT_NE(target.Raw32(1, 4), 0u);
    EXPECT_NE(target.Raw32(3, 4), 0u);
    EXPECT_EQ(target.Raw32(2, 2), 0u) << "the interior stays empty";
}

TEST(Rasterizer, FlatShadingTakesTheFirstVertexColour)
{
    Image target(d::FMT_A8R8G8B8, 8, 8);
    ScreenDraw draw(target, DiffuseProgram());
    draw.call.state.shadeMode = d::SHADE_FLAT;
    draw.vertices = {{0, 0, 0, 1, 0xFFFF0000, 0, 0}, {8, 0, 0, 1, 0xFF00FF00, 0, 0}, {0, 8, 0, 1, 0xFF0000FF, 0, 0}};
    ASSERT_EQ(draw.Run(Shared()), Result::Ok);
    EXPECT_EQ(target.Raw32(1, 1), 0xFFFF0000u);
    // Close to the green vertex, where any interpolation would show most clearly.
    EXPECT_EQ(target.Raw32(5, 1), 0xFFFF0000u);
    // The same triangle drawn again must change this pixel: with smooth shading red has a weight
    // of just 0.25 at (5, 1), against 0.625 for green.
    draw.call.state.shadeMode = d::SHADE_GOURAUD;
    ASSERT_EQ(draw.Run(Shared()), Result::Ok);
    EXPECT_NE(target.Raw32(5, 1), 0xFFFF0000u);
}

TEST(Rasterizer, EveryRenderTargetFormatStoresTheColour)
{
    for (std::uint32_t format : {d::FMT_A8R8G8B8, d::FMT_X8R8G8B8, d::FMT_R5G6B5, d::FMT_X1R5G5B5, d::FMT_A1R5G5B5,
                                 d::FMT_A2R10G10B10, d::FMT_A4R4G4B4, d::FMT_A16B16G16R16F, d::FMT_A32B32G32R32F}) {
        Image target(format, 4, 4);
        ScreenDraw draw(target, DiffuseProgram());
        // Each channel is either 0 or full, which even a one-bit or four-bit field stores exactly,
        // so one expected value serves all the formats. Formats without alpha must read back as
        // opaque.
        draw.Quad(0, 0, 4, 4, 0xFFFF00FF);
        ASSERT_EQ(draw.Run(Shared()), Result::Ok) << format;
        EXPECT_EQ(target.At(2, 2), 0xFFFF00FFu) << format;
    }
}

TEST(Rasterizer, RefusesWhatItCannotDraw)
{
    Image target(d::FMT_A8R8G8B8, 4, 4);
    // The draw is complete except for its pixel program, so the refusal can be put down to that
    // alone.
    ScreenDraw noPixel(target, nullptr);
    noPixel.Quad(0, 0, 4, 4, 0);
    EXPECT_EQ(noPixel.Run(Shared()), Result::InvalidCall);
    // A block-compressed surface can be sampled but is refused as a colour target.
    Image dxt(d::FMT_DXT1, 4, 4);
    ScreenDraw compressed(dxt, DiffuseProgram());
    compressed.Quad(0, 0, 4, 4, 0);
    EXPECT_EQ(compressed.Run(Shared()), Result::InvalidCall);
    // Vertices past the end of the stream read as zeros rather than outside memory.
    ScreenDraw shortStream(target, DiffuseProgram());
    shortStream.Quad(0, 0, 4, 4, 0xFFFFFFFF);
    shortStream.call.primitiveCount = 2;
    // Two triangles from vertex 3 need vertices 3 to 8, but the quad supplies 0 to 5, so the
    // second triangle lies wholly past the end.
    shortStream.call.startVertex = 3;
    shortStream.call.primitiveType = d::PT_TRIANGLELIST;
    shortStream.call.streams[0] = {reinterpret_cast<const std::uint8_t*>(shortStream.vertices.data()),
                                   static_cast<std::uint32_t>(shortStream.vertices.size() * sizeof(ScreenVertex)),
                                   sizeof(ScreenVertex)};
    // Calls the renderer directly with the stream and count set by hand above. The check covers
    // the result code and not the pixels.
    EXPECT_EQ(Shared().Draw(shortStream.call), Result::Ok);
}

}  // namespace
