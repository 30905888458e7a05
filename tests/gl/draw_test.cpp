// Draws on the GL device against the reference rasterizer, case by case from tables, with
// the tolerance each case states: exact where the rules are exact (coverage, depth and
// stencil tests, point sampling), a bound where arithmetic may round differently.
#include <cmath>

#include "gl_fixture.h"
#include "shader/fixed_function.h"

using namespace gltest;
namespace d = raster::d3d;

namespace {

// A gradient texture with a distinct value in every texel.
void Gradient(Image& image)
{
    for (std::uint32_t y = 0; y < image.surface.height; ++y)
        for (std::uint32_t x = 0; x < image.surface.width; ++x) {
            // Each channel is masked to 8 bits before it is shifted, so larger coordinates wrap
            // within their channel instead of spilling into the next one. Texel (1, 2) gets red 37
            // + 22 = 59, green 58 + 5 = 63 and blue 3 * 23 = 69.
            const std::uint32_t c = 0xFF000000u | ((x * 37 + y * 11) & 0xFF) << 16 | ((y * 29 + 5) & 0xFF) << 8 |
                                    (((x ^ y) * 23) & 0xFF);
            FillRect(image.surface, Rect{int(x), int(y), int(x) + 1, int(y) + 1}, c | ((x * 13 + y * 7) & 0xFF) << 24);
        }
}

// Fills the target (and depth) the same way on both devices before a case draws.
void Prepare(Device& dev, Image& target, Image* depth = nullptr, std::uint32_t color = 0xFF102030)
{
    raster::ClearCall clear;
    // Depth and stencil are cleared only when a depth image is passed; without one the call names
    // no depth surface, so the flags must not ask for it.
    clear.flags = raster::kClearTarget | (depth ? raster::kClearZBuffer | raster::kClearStencil : 0);
    clear.color = color;
    // 1 is the far end of the depth range, so geometry drawn afterwards starts out in front of
    // what is stored.
    clear.z = 1.0f;
    clear.colorTargets[0] = target.surface;
    if (depth)
        clear.depthStencil = depth->surface;
    // A clear is clipped to its viewport, so the viewport has to span the whole surface for no old
    // pixel to remain.
    clear.viewport = {0, 0, target.surface.width, target.surface.height, 0, 1};
    // A failed ASSERT in a helper returns from the helper only. The test is marked as failed, but
    // the calling case still goes on to its draws.
    ASSERT_EQ(dev.Clear(clear), Result::Ok);
}

struct Case {
    std::string name;
    // The body is stored now and run later by RunCases, after the loop that built it has ended.
    // Bodies made in a loop therefore capture the loop's variables by value; a reference would
    // dangle. A body also builds its own images and vertices, so that both devices start from the
    // same input.
    std::function<void(Device&)> body;
    // As the cases use it: the difference allowed in a colour channel, then how many pixels may
    // exceed that, then the depth difference in steps. An empty one asks for equality.
    Tolerance tolerance;
};

void RunCases(const std::vector<Case>& cases)
{
    for (const Case& c : cases)
        Compare(c.name, c.body, c.tolerance);
}

// A vertex of transformed draws: position, colour, one texture coordinate.
struct MeshVertex {
    // The layout is tied to the offsets in MeshDraw's constructor: position at 0, colour at 12,
    // texture coordinate at 16, 24 bytes in all. Fields can't be reordered on their own.
    float x, y, z;
    std::uint32_t color;
    float u, v;
};

// A draw through a vertex program that multiplies by the matrix in c0..c3 (rows).
struct MeshDraw {
    DrawCall call;
    // May be filled or changed until Run, which takes the data pointer only then; a pointer taken
    // earlier would be left behind when the vector grows.
    std::vector<MeshVertex> vertices;
    // The identity by default, so vertex positions are clip-space positions: x and y from -1 to 1
    // span the viewport, with y = 1 at the top.
    float matrix[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

    MeshDraw(Image& target, std::shared_ptr<const CompiledProgram> pixel, Image* depth = nullptr)
    {
        // Each entry gives stream, byte offset, type, method, usage and usage index. The usages
        // pair the data with the dcl_ lines of the vertex program below.
        call.elements[0] = {0, 0, d::DECLTYPE_FLOAT3, 0, 0 /* POSITION */, 0};
        call.elements[1] = {0, 12, d::DECLTYPE_D3DCOLOR, 0, 10 /* COLOR */, 0};
        call.elements[2] = {0, 16, d::DECLTYPE_FLOAT2, 0, 5 /* TEXCOORD */, 0};
        call.elementCount = 3;
        // Each dp4 multiplies the position by one row, so a translation belongs in the fourth
        // column and row 3 makes w. The position is read as three floats and gets w = 1, which is
        // what lets that fourth column take effect.
        call.vertexProgram = Program("vs_3_0\ndcl_position v0\ndcl_color v1\ndcl_texcoord v2\n"
                                     "dcl_position o0\ndcl_color o1\ndcl_texcoord o2\n"
                                     "dp4 o0.x, v0, c0\ndp4 o0.y, v0, c1\ndp4 o0.z, v0, c2\ndp4 o0.w, v0, c3\n"
                                     "mov o1, v1\nmov o2, v2\n");
        call.pixelProgram = std::move(pixel);
        call.colorTargets[0] = target.surface;
        if (depth)
            call.depthStencil = depth->surface;
        call.state.viewport = {0, 0, target.surface.width, target.surface.height, 0.0f, 1.0f};
        // Both windings are drawn unless a case sets a cull mode, so most vertex lists here need
        // not keep to one orientation.
        call.state.cullMode = d::CULL_NONE;
        // The depth test follows the presence of a depth image, so a draw without one can't be
        // rejected by depth.
        call.state.zEnable = depth != nullptr;
    }
    Result Run(Device& dev, std::uint32_t primitive = d::PT_TRIANGLELIST)
    {
        call.primitiveType = primitive;
        // Six vertices are 2 triangles of a list; four are 2 triangles of a strip or a fan. Other
        // primitive types don't fit this formula, and a strip or fan needs at least three
        // vertices, since the unsigned size() - 2 would wrap below two.
        call.primitiveCount = primitive == d::PT_TRIANGLELIST ? std::uint32_t(vertices.size() / 3)
                                                              : std::uint32_t(vertices.size() - 2);
        call.streams[0] = {reinterpret_cast<const std::uint8_t*>(vertices.data()),
                           std::uint32_t(vertices.size() * sizeof(MeshVertex)), sizeof(MeshVertex)};
        // Set on each Run, because it points into this object. It also replaces constants that a
        // case has put in the call, so a case with its own vertex constants has to fill the stream
        // itself and call dev.Draw.
        call.vertexConstants.floats = &matrix[0][0];
        call.vertexConstants.floatCount = 4;
        return dev.Draw(call);
    }
};

std::shared_ptr<const CompiledProgram> ColorProgram() { return Program("ps_3_0\ndcl_color v0\nmov oC0, v0\n"); }

ScreenVertex V(float x, float y, std::uint32_t color, float z = 0, float u = 0, float v = 0)
{
    // The fourth field is rhw, and 1 means no perspective. Mind the order: the depth comes after
    // the colour in V's arguments but before it in ScreenVertex, so that most calls can leave it
    // out.
    return ScreenVertex{x, y, z, 1, color, u, v};
}

}  // namespace

TEST(GlDraw, CoverageAndInterpolation)
{
    SKIP_WITHOUT_GL();
    std::vector<Case> cases = {
        {"shared edges through pixel centres and fractional fan", [](Device& dev) {
             Image& target = dev.Target(d::FMT_A8R8G8B8, 16, 16);
             // Cleared to zero because the pixels serve as counters. With ONE + ONE blending each
             // triangle adds 1 to all four channels, so a gap along a shared edge reads 0 and a
             // pixel drawn twice reads 2.
             Prepare(dev, target, nullptr, 0);
             Screen draw(target, DiffuseProgram());
             draw.call.state.alphaBlendEnable = true;
             draw.call.state.srcBlend = d::BLEND_ONE;
             draw.call.state.destBlend = d::BLEND_ONE;
             // A centre followed by a ring whose first point is repeated at the end to close it.
             // Index i runs from 1 to 6, which gives six triangles of the centre with points i and
             // i + 1. The ring's own edges at 1.5 and 14.5 lie between pixel centres; the inner
             // edges run at fractional slopes.
             const float fan[][2] = {{7.3f, 9.1f}, {1.5f, 1.5f}, {9.25f, 1.5f}, {14.5f, 1.5f}, {14.5f, 14.5f},
                                     {6.0f, 14.5f}, {1.5f, 14.5f}, {1.5f, 1.5f}};
             for (int i = 1; i + 1 < 8; ++i)
                 draw.vertices.insert(draw.vertices.end(), {V(fan[0][0], fan[0][1], 0x01010101),
                                                            V(fan[i][0], fan[i][1], 0x01010101),
                                                            V(fan[i + 1][0], fan[i + 1][1], 0x01010101)});
             // The same scheme with four triangles. Pixel centres are at whole coordinates, so the
             // diagonals from (8, 8) to the corners pass exactly through centres such as (5, 5),
             // and the outer edges do too. The tie rule must give each shared one to a single
             // triangle.
             const float square[][2] = {{8, 8}, {2, 2}, {14, 2}, {14, 14}, {2, 14}, {2, 2}};
             for (int i = 1; i + 1 < 6; ++i)
                 draw.vertices.insert(draw.vertices.end(), {V(square[0][0], square[0][1], 0x01010101),
                                                            V(square[i][0], square[i][1], 0x01010101),
                                                            V(square[i + 1][0], square[i + 1][1], 0x01010101)});
             ASSERT_EQ(draw.Run(dev), Result::Ok);
         }, {}},
        // Coverage: horizontal edges through pixel centres are exact (GL's tie rule is turned
        // into D3D's by a 1/256-pixel step up, see the backend's screen offset); that step
        // moves a sample that lies less than 1/256 pixel below a sloped edge to its other
        // side: about one in 256 of the pixels along the edges (60 triangles here have some
        // 9,000), each off by one count.
        {"random triangles at sub-pixel positions", [](Device& dev) {
             Image& target = dev.Target(d::FMT_A8R8G8B8, 64, 48);
             Prepare(dev, target, nullptr, 0);
             Screen draw(target, DiffuseProgram());
             // Additive blending again makes each pixel a count of the triangles over it, so a
             // single coverage difference stays visible however many triangles overlap there.
             draw.call.state.alphaBlendEnable = true;
             draw.call.state.srcBlend = d::BLEND_ONE;
             draw.call.state.destBlend = d::BLEND_ONE;
             // The seed is set inside the body, so each run of it, on either device, produces the
             // same sequence and the same triangles.
             std::uint32_t seed = 7;
             // The low 8 bits of this kind of generator repeat in short cycles, so they are
             // shifted out before the remainder is taken.
             auto next = [&] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
             // 60 triangles. Positions are multiples of 1/256 from -3 up to just below 67 in x and
             // 51 in y, so triangles also cross all four borders of the 64x48 target.
             for (int i = 0; i < 60; ++i)
                 for (int k = 0; k < 3; ++k)
                     draw.vertices.push_back(V(float(next() % (70 * 256)) / 256.0f - 3.0f,
                                               float(next() % (54 * 256)) / 256.0f - 3.0f, 0x01010101));
             ASSERT_EQ(draw.Run(dev), Result::Ok);
         }, {0, 40}},
        {"gouraud colours", [](Device& dev) {
             Image& target = dev.Target(d::FMT_A8R8G8B8, 32, 32);
             Prepare(dev, target);
             Screen draw(target, DiffuseProgram());
             // Alpha differs between the corners as well, so all four channels are interpolated,
             // not just the colour.
             draw.vertices = {V(1, 1, 0xFFFF0000), V(31, 4, 0x8000FF00), V(6, 30, 0x200000FF)};
             ASSERT_EQ(draw.Run(dev), Result::Ok);
         }, {1, 3}},
        {"flat shading takes the first vertex", [](Device& dev) {
             Image& target = dev.Target(d::FMT_A8R8G8B8, 32, 32);
             Prepare(dev, target);
             Screen draw(target, DiffuseProgram());
             draw.call.state.shadeMode = d::SHADE_FLAT;
             // The first vertices are red and cyan, so only those two colours may appear. The
             // second triangle starts at the corner (31, 4), which the first one has in green:
             // taking the colour from another vertex, as GL does by default with the last, would
             // show at once.
             draw.vertices = {V(1, 1, 0xFFFF0000), V(31, 4, 0x8000FF00), V(6, 30, 0x200000FF),
                              V(31, 4, 0xFF00FFFF), V(31, 31, 0x8000FF00), V(6, 30, 0x200000FF)};
             ASSERT_EQ(draw.Run(dev), Result::Ok);
         }, {0, 4}},
        {"strip, fan and indexed list from buffers with a base vertex", [](Device& dev) {
             Image& target = dev.Target(d::FMT_X8R8G8B8, 32, 32);
             Prepare(dev, target);
             Screen draw(target, DiffuseProgram());
             // The two zero vertices in front are there to be skipped. If the stream offset, start
             // vertex or base vertex were lost, a triangle would reach to the corner (0, 0) in
             // transparent black.
             const ScreenVertex v[] = {V(0, 0, 0), V(0, 0, 0), V(2, 2, 0xFFFF0000), V(14, 3, 0xFF00FF00),
                                       V(3, 15, 0xFF0000FF), V(16, 16, 0xFFFFFFFF), V(30, 20, 0xFF808080),
                                       V(18, 31, 0xFF804020)};
             const auto& vb = dev.Buffer(v, sizeof v);
             // The stream begins one vertex into the buffer, and its size shrinks by the same
             // amount so that it still ends where the buffer does. Stream vertex n is therefore
             // v[n + 1].
             draw.call.streams[0] = {vb.data() + sizeof(ScreenVertex), std::uint32_t(vb.size() - sizeof(ScreenVertex)),
                                     sizeof(ScreenVertex)};
             draw.call.primitiveType = d::PT_TRIANGLESTRIP;
             draw.call.primitiveCount = 2;
             // Start vertex 1 of the shifted stream is v[2], so the strip's two triangles use v[2]
             // to v[5].
             draw.call.startVertex = 1;
             ASSERT_EQ(dev.Draw(draw.call), Result::Ok);
             // The two 9s lie beyond the vertices and must never be fetched. Start index 2 skips
             // them, which leaves 3, 4, 5 and 4, 5, 6; the base vertex of -1 is then added to
             // each, so index 3 means stream vertex 2.
             const std::uint16_t indices[] = {9, 9, 3, 4, 5, 4, 5, 6};
             const auto& ib = dev.Buffer(indices, sizeof indices, true);
             draw.call.indices = ib.data();
             draw.call.indexCount = 8;
             draw.call.indexSize = 2;
             draw.call.startIndex = 2;
             draw.call.baseVertex = -1;
             draw.call.primitiveType = d::PT_TRIANGLELIST;
             draw.call.primitiveCount = 2;
             ASSERT_EQ(dev.Draw(draw.call), Result::Ok);
             // Without the index pointer the call is a plain draw again. The fan then takes stream
             // vertices 4, 5 and 6, that is v[5] to v[7].
             draw.call.indices = nullptr;
             draw.call.primitiveType = d::PT_TRIANGLEFAN;
             draw.call.primitiveCount = 1;
             draw.call.startVertex = 4;
             ASSERT_EQ(dev.Draw(draw.call), Result::Ok);
         }, {1, 6}},
        // Point squares have their edges on pixel centres; GL breaks those ties on the
        // other side in x: a column of each point moves.
        {"points of a size", [](Device& dev) {
             Image& target = dev.Target(d::FMT_A8R8G8B8, 32, 32);
             Prepare(dev, target);
             Screen draw(target, DiffuseProgram());
             // A size of 4 reaches 2 to each side, so the point at (5, 5) has its edges at 3 and
             // 7, on pixel centres. Moving one column costs 4 pixels on one side and adds 4 on the
             // other: 3 points * 8 = 24, the count allowed.
             draw.call.state.pointSize = 4.0f;
             draw.vertices = {V(5, 5, 0xFFFF0000), V(20, 7, 0xFF00FF00), V(12, 25, 0xFF0000FF)};
             ASSERT_EQ(draw.Run(dev, d::PT_POINTLIST), Result::Ok);
         }, {0, 24}},
    };
    RunCases(cases);
}

TEST(GlDraw, LinesAndFillModes)
{
    SKIP_WITHOUT_GL();
    // GL rasterizes lines by the diamond-exit rule; D3D 9 does too, but which pixel an
    // end or a tie at a diamond's edge gives is the driver's: a few pixels per line may
    // differ (counted), no colour may.
    std::vector<Case> cases;
    // The fill modes turn the same triangle into its outline or its corners. Point fill must match
    // exactly, since no line rule comes into it.
    for (std::uint32_t fill : {d::FILL_WIREFRAME, d::FILL_POINT})
        cases.push_back({fill == d::FILL_POINT ? "point fill" : "wireframe", [fill](Device& dev) {
                             Image& target = dev.Target(d::FMT_A8R8G8B8, 32, 32);
                             Prepare(dev, target);
                             Screen draw(target, DiffuseProgram());
                             draw.call.state.fillMode = fill;
                             // All corners share one colour, so a difference can only come from
                             // coverage and never from interpolation along an edge.
                             draw.vertices = {V(2, 2, 0xFFFFFFFF), V(29, 5, 0xFFFFFFFF), V(6, 28, 0xFFFFFFFF)};
                             ASSERT_EQ(draw.Run(dev), Result::Ok);
                         }, {0, fill == d::FILL_POINT ? 0 : 6}});
    cases.push_back({"line list", [](Device& dev) {
                         Image& target = dev.Target(d::FMT_A8R8G8B8, 32, 32);
                         Prepare(dev, target);
                         Screen draw(target, DiffuseProgram());
                         // Both ends of each line have the same colour, which keeps interpolation
                         // out of the comparison. One line is flat, one is vertical and drawn
                         // upwards, and one falls to the right, so the end and tie rules are met
                         // in several directions.
                         draw.vertices = {V(1, 1, 0xFFFF0000), V(30, 9, 0xFFFF0000), V(4, 30, 0xFF00FF00),
                                          V(4, 2, 0xFF00FF00), V(2, 20, 0xFF0000FF), V(28, 29, 0xFF0000FF)};
                         ASSERT_EQ(draw.Run(dev, d::PT_LINELIST), Result::Ok);
                     }, {0, 6}});
    RunCases(cases);
}

TEST(GlDraw, Sampling)
{
    SKIP_WITHOUT_GL();
    std::vector<Case> cases;
    // Address modes across u and v from -1 to 2, both filters: point exact, linear within
    // one step (the weights are 8-bit fixed point in both, rounded differently).
    for (std::uint32_t mode : {d::TADDRESS_WRAP, d::TADDRESS_MIRROR, d::TADDRESS_CLAMP, d::TADDRESS_BORDER,
                               d::TADDRESS_MIRRORONCE})
        for (std::uint32_t filter : {d::TEXF_POINT, d::TEXF_LINEAR}) {
            const std::string name = "address mode " + std::to_string(mode) + (filter == d::TEXF_POINT ? " point" : " linear");
            // Mode and filter are captured by value because the body runs after both loops are
            // over.
            cases.push_back({name, [mode, filter](Device& dev) {
                                 OwnedTexture& tex = dev.Texture(d::FMT_A8R8G8B8, 4, 4);
                                 Gradient(tex.Level(0));
                                 Image& target = dev.Target(d::FMT_A8R8G8B8, 24, 24);
                                 Prepare(dev, target);
                                 Screen draw(target, TextureProgram());
                                 SamplerBinding& s = draw.call.pixelSamplers[0];
                                 s.texture = &tex.texture;
                                 s.state.addressU = s.state.addressV = mode;
                                 // Seen only in border mode, where coordinates outside 0 to 1 read
                                 // it. Its alpha differs from that of the texels.
                                 s.state.borderColor = 0x80FF00FF;
                                 s.state.minFilter = s.state.magFilter = filter;
                                 // The quad spans the pixels' areas exactly, and u from -1 to 2
                                 // puts 12 texels on 24 pixels. Pixel 0 samples at -3.75 texels,
                                 // pixel 1 at -3.25 and so on, always a quarter of a texel from
                                 // the nearest boundary. That is what lets point sampling be
                                 // compared exactly.
                                 draw.Quad(-0.5f, -0.5f, 23.5f, 23.5f, 0xFFFFFFFF, 0, -1, -1, 2, 2);
                                 ASSERT_EQ(draw.Run(dev), Result::Ok);
                             }, {filter == d::TEXF_POINT ? 0 : 2, 0}});
        }
    // Mip levels of distinct colours, minified by a perspective quad: which level a pixel
    // takes is computed from derivatives in both; at the LOD's level boundaries the two
    // may choose differently. Without mips the far end is minified and aliases: there
    // GL's 1/256-pixel step can pick the neighbouring texel.
    for (std::uint32_t mip : {0u, 1u, 2u})
        cases.push_back({mip == 0 ? "minified, no mips" : mip == 1 ? "minified, point mips" : "minified, linear mips",
                         [mip](Device& dev) {
                             OwnedTexture& tex = dev.Texture(d::FMT_A8R8G8B8, 32, 32, 6);
                             const std::uint32_t colors[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF,
                                                             0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF};
                             for (std::uint32_t l = 0; l < 6; ++l)
                                 tex.Level(l).Fill(colors[l]);
                             // Must come after the loop, which fills level 0 as well. Level 0 then
                             // shows which texel was read, and the plain colours of the others
                             // show which level was.
                             Gradient(tex.Level(0));
                             Image& target = dev.Target(d::FMT_A8R8G8B8, 48, 48);
                             Prepare(dev, target);
                             Screen draw(target, TextureProgram());
                             SamplerBinding& s = draw.call.pixelSamplers[0];
                             s.texture = &tex.texture;
                             s.state.minFilter = s.state.magFilter = d::TEXF_LINEAR;
                             // The loop's 0, 1 and 2 are used directly as D3D's filter values
                             // none, point and linear.
                             s.state.mipFilter = mip;
                             // A floor receding: rhw falls towards the top.
                             auto at = [](float x, float y, float w, float u, float v) {
                                 // The third argument is the distance w, while the vertex holds
                                 // its reciprocal. A w of 6 at the far edge makes texture
                                 // coordinates advance faster per pixel towards the top.
                                 return ScreenVertex{x, y, 0, 1 / w, 0xFFFFFFFF, u, v};
                             };
                             // Without mips the texture is magnified near the bottom only, so
                             // that it does not alias.
                             const float r = mip ? 8.0f : 1.0f;
                             // A trapezoid, 47 pixels wide at the bottom and 32 at the top. With r
                             // = 8 the bottom edge alone puts 8 * 32 = 256 texels on 47 pixels,
                             // more than 5 each, so smaller levels are needed from the first row.
                             // With r = 1 it has 32 texels on 47 pixels and is magnified there.
                             draw.vertices = {at(0, 47, 1, 0, r), at(47, 47, 1, r, r), at(40, 2, 6, r, 0),
                                              at(0, 47, 1, 0, r), at(40, 2, 6, r, 0), at(8, 2, 6, 0, 0)};
                             ASSERT_EQ(draw.Run(dev), Result::Ok);
                         },
                         {mip == 0 ? 2 : mip == 2 ? 12 : 0, mip == 0 ? 40 : mip == 2 ? 60 : 48}});
    cases.push_back({"most detailed level and LOD bias", [](Device& dev) {
                         OwnedTexture& tex = dev.Texture(d::FMT_A8R8G8B8, 16, 16, 5);
                         const std::uint32_t colors[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFF00FFFF};
                         for (std::uint32_t l = 0; l < 5; ++l)
                             tex.Level(l).Fill(colors[l]);
                         Image& target = dev.Target(d::FMT_A8R8G8B8, 16, 8);
                         Prepare(dev, target);
                         for (int half = 0; half < 2; ++half) {
                             Screen draw(target, TextureProgram());
                             SamplerBinding& s = draw.call.pixelSamplers[0];
                             s.texture = &tex.texture;
                             s.state.mipFilter = d::TEXF_POINT;
                             // The upper half tests the limit and the lower half the bias. The
                             // left quads have LOD 0 and the right ones LOD 2 (32 texels on 8
                             // pixels). Above, level 2 is the most detailed allowed, so both read
                             // blue. Below, the bias adds 1, so the left reads level 1, green, and
                             // the right level 3, yellow.
                             s.state.maxMipLevel = half ? 0 : 2;
                             s.state.mipLodBias = half ? 1.0f : 0.0f;
                             // Left: one texel per pixel; right: four.
                             draw.Quad(0, float(4 * half), 8, float(4 * half + 4), 0xFFFFFFFF, 0, 0, 0, 0.5f, 0.25f);
                             draw.Quad(8, float(4 * half), 16, float(4 * half + 4), 0xFFFFFFFF, 0, 0, 0, 2.0f, 1.0f);
                             ASSERT_EQ(draw.Run(dev), Result::Ok);
                         }
                     }, {}});
    cases.push_back({"vertex texture fetch", [](Device& dev) {
                         OwnedTexture& tex = dev.Texture(d::FMT_A32B32G32R32F, 4, 1);
                         // Despite the name these don't move the vertices: the program multiplies
                         // the vertex colour by the red value it fetches, so the corners come out
                         // at 0.1, 0.4, 0.7 and 1 times white.
                         const float heights[4][4] = {{0.1f, 0, 0, 1}, {0.4f, 0, 0, 1}, {0.7f, 0, 0, 1}, {1, 0, 0, 1}};
                         std::memcpy(tex.Level(0).bytes.data(), heights, sizeof heights);
                         Image& target = dev.Target(d::FMT_A8R8G8B8, 16, 16);
                         Prepare(dev, target);
                         MeshDraw draw(target, ColorProgram());
                         // Replaces MeshDraw's program and passes the position through, so the
                         // matrix has no effect here. r0.zw is set to 0 because texldl takes the
                         // level from w: a vertex has no derivatives to choose one with.
                         draw.call.vertexProgram = Program(
                             "vs_3_0\ndcl_position v0\ndcl_color v1\ndcl_texcoord v2\ndcl_2d s0\n"
                             "dcl_position o0\ndcl_color o1\ndef c8, 0, 0, 0, 0\nmov r0, v2.xyyy\nmov r0.zw, c8.x\n"
                             "texldl r1, r0, s0\nmov o0, v0\nmul o1, v1, r1.x\n");
                         draw.call.vertexSamplers[0].texture = &tex.texture;
                         // On a texture four texels wide, u = 0.1, 0.4, 0.6 and 0.9 fall into
                         // texels 0, 1, 2 and 3, none of them on a boundary. A corner shared by
                         // both triangles has the same u in each, so the colours join along the
                         // diagonal.
                         draw.vertices = {{-1, 1, 0.5f, 0xFFFFFFFF, 0.1f, 0}, {1, 1, 0.5f, 0xFFFFFFFF, 0.4f, 0},
                                          {-1, -1, 0.5f, 0xFFFFFFFF, 0.6f, 0}, {1, 1, 0.5f, 0xFFFFFFFF, 0.4f, 0},
                                          {1, -1, 0.5f, 0xFFFFFFFF, 0.9f, 0}, {-1, -1, 0.5f, 0xFFFFFFFF, 0.6f, 0}};
                         ASSERT_EQ(draw.Run(dev), Result::Ok);
                     }, {1, 0}});
    cases.push_back({"no texture bound reads (0, 0, 0, 1)", [](Device& dev) {
                         Image& target = dev.Target(d::FMT_A8R8G8B8, 8, 8);
                         Prepare(dev, target);
                         Screen draw(target, TextureProgram());
                         draw.Quad(0, 0, 8, 8, 0xFFFFFFFF);
                         ASSERT_EQ(draw.Run(dev), Result::Ok);
                     }, {}});
    cases.push_back({"cube map faces", [](Device& dev) {
                         OwnedTexture& cube = dev.Texture(d::FMT_A8R8G8B8, 4, 4, 1, TextureKind::Cube);
                         // Red rises by 0x2A per face, from 0x2A to 0xFC, and blue falls by 0x20,
                         // from 0xFF to 0x5F. Neither leaves its byte, and all six faces get
                         // different colours.
                         for (int f = 0; f < 6; ++f)
                             cube.Level(0, f).Fill(0xFF000000u | (0x2A * (f + 1)) << 16 | (0xFF - 0x20 * f));
                         Image& target = dev.Target(d::FMT_A8R8G8B8, 12, 2);
                         Prepare(dev, target);
                         DrawCall call;
                         // Usage 9 is a position already in screen space, so the call needs no
                         // vertex program. Usage 5 at offset 16 is the direction, three floats
                         // wide because a cube map is addressed by a vector.
                         call.elements[0] = {0, 0, d::DECLTYPE_FLOAT4, 0, 9, 0};
                         call.elements[1] = {0, 16, d::DECLTYPE_FLOAT3, 0, 5, 0};
                         call.elementCount = 2;
                         call.pixelProgram = Program("ps_3_0\ndcl_texcoord v0.xyz\ndcl_cube s0\ntexld oC0, v0, s0\n");
                         call.pixelSamplers[0].texture = &cube.texture;
                         call.colorTargets[0] = target.surface;
                         call.state.viewport = {0, 0, 12, 2, 0, 1};
                         call.state.cullMode = d::CULL_NONE;
                         call.state.zEnable = false;
                         struct P { float x, y, z, w, u, v, s; };
                         std::vector<P> v;
                         // One axis of each direction is 1 or -1 and the others stay at 0.3 or
                         // less, so the face is never in doubt. The rows follow the order of the
                         // faces: +X, -X, +Y, -Y, +Z, -Z.
                         const float dirs[6][3] = {{1, 0.2f, 0.1f}, {-1, 0.1f, 0.3f}, {0.2f, 1, 0.1f},
                                                   {0.1f, -1, 0.2f}, {0.3f, 0.1f, 1}, {0.1f, 0.2f, -1}};
                         for (int f = 0; f < 6; ++f) {
                             const float x0 = 2.0f * f, x1 = x0 + 2;
                             // All four corners of a face's quad carry the same direction. Nothing
                             // varies across it, so each block of 2x2 pixels shows one face only.
                             const P a{x0, 0, 0, 1, dirs[f][0], dirs[f][1], dirs[f][2]};
                             P b = a, c = a, e = a;
                             b.x = x1;
                             c.x = x1;
                             c.y = 2;
                             e.y = 2;
                             // Two triangles from the top left, top right, bottom right and bottom
                             // left corners. Six faces make the 12 primitives set below.
                             v.insert(v.end(), {a, b, c, a, c, e});
                         }
                         call.primitiveType = d::PT_TRIANGLELIST;
                         call.primitiveCount = 12;
                         call.streams[0] = {reinterpret_cast<const std::uint8_t*>(v.data()),
                                            std::uint32_t(v.size() * sizeof(P)), sizeof(P)};
                         ASSERT_EQ(dev.Draw(call), Result::Ok);
                     }, {}});
    RunCases(cases);
}

// Every texture format the GL device holds, sampled one texel per pixel with point
// filtering: the texel as the reference device reads it, exactly.
TEST(GlDraw, EveryTextureFormat)
{
    SKIP_WITHOUT_GL();
    // Stops at 127 because the compressed formats have four-character codes far above that; they
    // get their own loop below. Numbers that name no format make FindFormat return null and are
    // passed over.
    for (std::uint32_t format = 1; format < 128; ++format) {
        const FormatInfo* info = FindFormat(format);
        if (!info || !info->texture || !gl::Support(format).texture)
            continue;
        // Channels of fewer than 8 bits: GL widens them by repeating their bits, the
        // reference device by rounding q * 255 / max; one step apart at most.
        const bool narrow = info->bytes == 2 && info->kind == FormatClass::Color;
        Compare(info->name, [&](Device& dev) {
            OwnedTexture& tex = dev.Texture(format, 16, 16);
            // Seeded from the format inside the body: the bytes differ from format to format but
            // are the same in each run for one format.
            std::uint32_t seed = format;
            for (auto& b : tex.Level(0).bytes)
                b = static_cast<std::uint8_t>((seed = seed * 1103515245u + 12345u) >> 16);
            // Floats: numbers below 1 (no NaN), so the 8-bit target holds them.
            const bool single = format == d::FMT_R32F || format == d::FMT_G32R32F || format == d::FMT_A32B32G32R32F;
            // Random bits could form infinities, NaNs or values above 1, so the exponent is
            // limited. The bytes are little-endian, which puts sign and exponent in the last byte
            // of each number.
            if (info->kind == FormatClass::Float) {
                auto& bytes = tex.Level(0).bytes;
                for (std::size_t i = 0; i < bytes.size(); ++i) {
                    // In a 32-bit float a top byte of 0x3F and a cleared high bit in the byte
                    // below give the exponent of 2^-1, so all values lie from 0.5 to just below 1.
                    // For 16-bit floats the mask 0x3B clears the sign and two exponent bits; the
                    // largest exponent left is again 2^-1, so those stay below 1 too.
                    if (single && i % 4 == 3)
                        bytes[i] = 0x3F;
                    else if (single && i % 4 == 2)
                        bytes[i] &= 0x7F;
                    else if (!single && i % 2)
                        bytes[i] &= 0x3B;
                }
            }
            Image& target = dev.Target(d::FMT_A8R8G8B8, 16, 16);
            Prepare(dev, target);
            Screen draw(target, TextureProgram());
            draw.call.pixelSamplers[0].texture = &tex.texture;
            // 16 texels on 16 pixels, with the quad's edges on pixel borders. Each pixel centre
            // then lands on a texel centre, at (x + 0.5) / 16, as far as possible from a
            // neighbouring texel.
            draw.Quad(-0.5f, -0.5f, 15.5f, 15.5f, 0xFFFFFFFF);
            ASSERT_EQ(draw.Run(dev), Result::Ok);
        }, narrow ? Tolerance{1, 0} : Tolerance{});
    }
    // These are four-character codes. The random bytes are blocks here, so both the colour
    // endpoints and the per-texel selectors vary.
    for (std::uint32_t format : {d::FMT_DXT1, d::FMT_DXT2, d::FMT_DXT3, d::FMT_DXT4, d::FMT_DXT5}) {
        if (!gl::Support(format).texture)
            continue;
        // S3TC's interpolated colours are rounded by each decoder its own way: one step.
        Compare(FindFormat(format)->name, [&](Device& dev) {
            OwnedTexture& tex = dev.Texture(format, 16, 16);
            std::uint32_t seed = format;
            for (auto& b : tex.Level(0).bytes)
                b = static_cast<std::uint8_t>((seed = seed * 1103515245u + 12345u) >> 16);
            Image& target = dev.Target(d::FMT_A8R8G8B8, 16, 16);
            Prepare(dev, target);
            Screen draw(target, TextureProgram());
            draw.call.pixelSamplers[0].texture = &tex.texture;
            draw.Quad(-0.5f, -0.5f, 15.5f, 15.5f, 0xFFFFFFFF);
            ASSERT_EQ(draw.Run(dev), Result::Ok);
        }, {2, 0});
    }
}

// Every render-target format, drawn into with a gradient and blended over a clear.
TEST(GlDraw, EveryRenderTargetFormat)
{
    SKIP_WITHOUT_GL();
    for (std::uint32_t format = 1; format < 128; ++format) {
        const FormatInfo* info = FindFormat(format);
        if (!info || !info->renderTarget || !gl::Support(format).renderTarget)
            continue;
        // Shader output to fewer than 8 bits: one step of the format (GL converts through
        // 8 bits and truncates in Mesa's drivers, the reference device rounds once).
        int step = 1;
        // The tolerance is in steps of 8 bits, whatever the target's format. One step of a 5-bit
        // channel is 255 / 31, about 8.2, and of a 4-bit channel 255 / 15 = 17, so 9 and 18 each
        // let one step through but not two.
        if (format == d::FMT_R5G6B5 || format == d::FMT_X1R5G5B5 || format == d::FMT_A1R5G5B5)
            step = 9;
        else if (format == d::FMT_A4R4G4B4 || format == d::FMT_X4R4G4B4)
            step = 18;
        else if (format == d::FMT_A1R5G5B5)
            step = 255;
        Compare(info->name, [&](Device& dev) {
            Image& target = dev.Target(format, 24, 24);
            // The clear colour has an alpha of about one half, so formats that store alpha start
            // from a value that is neither 0 nor 1.
            Prepare(dev, target, nullptr, 0x80406080);
            Screen draw(target, DiffuseProgram());
            // Two triangles that fill the target, with the same colours at the corners they share,
            // so the gradient has no seam along the diagonal.
            draw.vertices = {V(0, 0, 0xFF000000), V(24, 0, 0x80FF0000), V(0, 24, 0x4000FF00),
                             V(24, 0, 0x80FF0000), V(24, 24, 0x00FFFFFF), V(0, 24, 0x4000FF00)};
            ASSERT_EQ(draw.Run(dev), Result::Ok);
            Screen blend(target, DiffuseProgram());
            // Formats with neither alpha nor float channels get the second triangle without
            // blending, as plain white over the gradient.
            blend.call.state.alphaBlendEnable = info->hasAlpha || info->kind == FormatClass::Float;
            blend.call.state.srcBlend = d::BLEND_SRCALPHA;
            blend.call.state.destBlend = d::BLEND_INVSRCALPHA;
            // Drawn inside the gradient, so the target ends up with both blended and untouched
            // pixels. An alpha of 0x80 weighs source and destination almost equally, which lets an
            // error in either one show.
            blend.vertices = {V(4, 4, 0x80FFFFFF), V(20, 4, 0x80FFFFFF), V(4, 20, 0x80FFFFFF)};
            ASSERT_EQ(blend.Run(dev), Result::Ok);
        }, {step, format == d::FMT_A1R5G5B5 ? 300 : 0});
    }
}

TEST(GlDraw, Blending)
{
    SKIP_WITHOUT_GL();
    struct Blend {
        // The factors only matter for some operations: MIN and MAX ignore them. BOTHSRCALPHA and
        // BOTHINVSRCALPHA as a source factor fix the destination's factor as well, so the ONE
        // listed beside them must have no effect.
        std::uint32_t src, dest, op;
    } blends[] = {
        {d::BLEND_SRCALPHA, d::BLEND_INVSRCALPHA, d::BLENDOP_ADD},
        {d::BLEND_ONE, d::BLEND_ONE, d::BLENDOP_ADD},
        {d::BLEND_DESTCOLOR, d::BLEND_ZERO, d::BLENDOP_ADD},
        {d::BLEND_SRCCOLOR, d::BLEND_INVSRCCOLOR, d::BLENDOP_SUBTRACT},
        {d::BLEND_ONE, d::BLEND_ONE, d::BLENDOP_REVSUBTRACT},
        {d::BLEND_ONE, d::BLEND_ONE, d::BLENDOP_MIN},
        {d::BLEND_ONE, d::BLEND_ONE, d::BLENDOP_MAX},
        {d::BLEND_DESTALPHA, d::BLEND_INVDESTALPHA, d::BLENDOP_ADD},
        {d::BLEND_INVDESTCOLOR, d::BLEND_SRCALPHASAT, d::BLENDOP_ADD},
        {d::BLEND_BLENDFACTOR, d::BLEND_INVBLENDFACTOR, d::BLENDOP_ADD},
        {d::BLEND_BOTHSRCALPHA, d::BLEND_ONE, d::BLENDOP_ADD},
        {d::BLEND_BOTHINVSRCALPHA, d::BLEND_ONE, d::BLENDOP_ADD},
    };
    for (const Blend& b : blends)
        for (bool separate : {false, true}) {
            const std::string name = "blend " + std::to_string(b.src) + "," + std::to_string(b.dest) + " op " +
                                     std::to_string(b.op) + (separate ? " with separate alpha" : "");
            // Blending arithmetic: the reference device blends in floats, Mesa's GL in 8-bit
            // fixed point: within two steps.
            Compare(name, [&](Device& dev) {
                Image& target = dev.Target(d::FMT_A8R8G8B8, 16, 16);
                // A destination that varies from pixel to pixel lets the factors taken from the
                // destination meet many values instead of one clear colour.
                Gradient(target);
                // The gradient was written straight into the surface's memory, not drawn. The
                // device is told so after the write and before the draw that blends over it.
                dev.Touched(target);
                Screen draw(target, DiffuseProgram());
                PipelineState& s = draw.call.state;
                s.alphaBlendEnable = true;
                s.srcBlend = b.src;
                s.destBlend = b.dest;
                s.blendOp = b.op;
                // Four different channel values, so a mixed-up channel order would show. Only the
                // BLENDFACTOR and INVBLENDFACTOR case reads it.
                s.blendFactor = 0x60A0C040;
                s.separateAlphaBlendEnable = separate;
                // These three count only when separate alpha is on. Alpha then becomes destination
                // alpha times source alpha, whatever the colour channels do, and with the flag off
                // they must be ignored.
                s.srcBlendAlpha = d::BLEND_ZERO;
                s.destBlendAlpha = d::BLEND_SRCALPHA;
                s.blendOpAlpha = d::BLENDOP_ADD;
                // Source alpha runs from 0xFF at one corner to 0 at the opposite one, so both ends
                // of the alpha factors are covered in one draw.
                draw.vertices = {V(0, 0, 0xFF204080), V(16, 0, 0x80FF8000), V(0, 16, 0x2080FF40),
                                 V(16, 0, 0x80FF8000), V(16, 16, 0x00FFFFFF), V(0, 16, 0x2080FF40)};
                ASSERT_EQ(draw.Run(dev), Result::Ok);
            }, {2, 0});
        }
}

TEST(GlDraw, PixelOperations)
{
    SKIP_WITHOUT_GL();
    std::vector<Case> cases;
    // Walks the eight comparison functions by number, which relies on NEVER to ALWAYS being
    // consecutive.
    for (std::uint32_t func = d::CMP_NEVER; func <= d::CMP_ALWAYS; ++func) {
        cases.push_back({"alpha test " + std::to_string(func), [func](Device& dev) {
                             Image& target = dev.Target(d::FMT_A8R8G8B8, 32, 4);
                             Prepare(dev, target);
                             Screen draw(target, DiffuseProgram());
                             draw.call.state.alphaTestEnable = true;
                             draw.call.state.alphaFunc = func;
                             draw.call.state.alphaRef = 0x7F;
                             // Alpha 0x70..0x8F, one value per pixel column, flat per pixel.
                             for (int x = 0; x < 32; ++x) {
                                 // Column 15 has alpha 0x70 + 15 = 0x7F, equal to the reference.
                                 // LESS must keep columns 0 to 14, EQUAL only column 15 and
                                 // GREATER 16 to 31, so being off by one in either direction shows
                                 // as a changed column.
                                 const std::uint32_t c = (0x70u + std::uint32_t(x)) << 24 | 0xFFFFFF;
                                 // The strip's edges lie on pixel centres. The fill rule counts a
                                 // left edge as inside and a right edge as outside, so the strip
                                 // from x to x + 1 covers column x alone.
                                 const float x0 = float(x), x1 = float(x + 1);
                                 draw.vertices.insert(draw.vertices.end(), {V(x0, 0, c), V(x1, 0, c), V(x1, 4, c),
                                                                            V(x0, 0, c), V(x1, 4, c), V(x0, 4, c)});
                             }
                             ASSERT_EQ(draw.Run(dev), Result::Ok);
                         }, {}});
    }
    cases.push_back({"colour write mask and scissor", [](Device& dev) {
                         Image& target = dev.Target(d::FMT_A8R8G8B8, 16, 16);
                         // The old contents must be recognisable, since the case is about what the
                         // draw leaves alone: green and alpha inside the scissor, and everything
                         // outside it.
                         Gradient(target);
                         dev.Touched(target);
                         Screen draw(target, DiffuseProgram());
                         draw.call.state.colorWriteEnable = 0x5;  // red and blue
                         draw.call.state.scissorTestEnable = true;
                         // Right and bottom are exclusive, so the draw reaches columns 3 to 12 and
                         // rows 2 to 8 although the quad covers the whole target.
                         draw.call.state.scissor = {3, 2, 13, 9};
                         draw.Quad(0, 0, 16, 16, 0x80FFFFFF);
                         ASSERT_EQ(draw.Run(dev), Result::Ok);
                     }, {}});
    cases.push_back({"rendered into a texture level, then sampled from it", [](Device& dev) {
                         // The demo's way: pass 0 into a render-target texture, pass 1 reads it.
                         OwnedTexture& rendered = dev.Texture(d::FMT_A8R8G8B8, 16, 16, 2);
                         // Level 1 of a 16x16 texture is 8x8, which is why the second draw uses a
                         // quad of that size.
                         Image& level1 = rendered.Level(1);
                         Screen first(rendered.Level(0), DiffuseProgram());
                         first.vertices = {V(0, 0, 0xFFFF0000), V(16, 0, 0x8000FF00), V(0, 16, 0x400000FF),
                                           V(16, 0, 0x8000FF00), V(16, 16, 0xFFFFFFFF), V(0, 16, 0x400000FF)};
                         ASSERT_EQ(first.Run(dev), Result::Ok);
                         Screen second(level1, DiffuseProgram());
                         second.Quad(0, 0, 8, 8, 0xFF808080);
                         // Draws into level 1 between rendering level 0 and sampling it, so a
                         // mix-up of the two levels as targets would turn the picture grey.
                         ASSERT_EQ(second.Run(dev), Result::Ok);
                         Image& target = dev.Target(d::FMT_A8R8G8B8, 16, 16);
                         Prepare(dev, target);
                         Screen sample(target, TextureProgram());
                         // Nothing is copied back or marked in between: the device has to see its
                         // own drawing when the same texture is bound as a source. One texel falls
                         // on each pixel, so level 0 is what is read.
                         sample.call.pixelSamplers[0].texture = &rendered.texture;
                         sample.Quad(-0.5f, -0.5f, 15.5f, 15.5f, 0xFFFFFFFF);
                         ASSERT_EQ(sample.Run(dev), Result::Ok);
                     }, {1, 0}});
    cases.push_back({"two render targets", [](Device& dev) {
                         Image& a = dev.Target(d::FMT_A8R8G8B8, 16, 16);
                         Image& b = dev.Target(d::FMT_A16B16G16R16F, 16, 16);
                         Prepare(dev, a);
                         // Prepare clears one target at a time, so the second needs its own call.
                         Prepare(dev, b);
                         // oC0 takes the colour and oC1 the texture coordinate, so the two targets
                         // hold different pictures and swapping them would show. Their formats
                         // differ too: one has 8-bit and the other 16-bit float channels.
                         Screen draw(a, Program("ps_3_0\ndcl_color v0\ndcl_texcoord v1.xy\nmov oC0, v0\n"
                                                "mov oC1, v1.xyxy\n"));
                         draw.call.colorTargets[1] = b.surface;
                         // Leaves a border of the clear colour in both targets, which shows that
                         // they are covered by the same pixels.
                         draw.Quad(2, 2, 14, 14, 0xFF8040C0);
                         ASSERT_EQ(draw.Run(dev), Result::Ok);
                     }, {1, 0}});
    cases.push_back({"viewport offset", [](Device& dev) {
                         Image& target = dev.Target(d::FMT_A8R8G8B8, 32, 32);
                         Prepare(dev, target);
                         MeshDraw draw(target, ColorProgram());
                         // Columns 5 to 24 and rows 9 to 22. Clip-space x = -1 lands at 5 and x =
                         // 1 at 25; y = 1 lands at 9 and y = -1 at 23.
                         draw.call.state.viewport = {5, 9, 20, 14, 0, 1};
                         // The lower right corner is raised to y = -0.5, which is 9 + 0.75 * 14 =
                         // 19.5 on screen. The shape is then not symmetric, so a flipped or
                         // mirrored image can't match.
                         draw.vertices = {{-1, 1, 0.5f, 0xFFFF0000, 0, 0}, {1, 1, 0.5f, 0xFF00FF00, 0, 0},
                                          {-1, -1, 0.5f, 0xFF0000FF, 0, 0}, {1, -0.5f, 0.5f, 0xFFFFFFFF, 0, 0},
                                          {1, 1, 0.5f, 0xFF00FF00, 0, 0}, {-1, -1, 0.5f, 0xFF0000FF, 0, 0}};
                         ASSERT_EQ(draw.Run(dev), Result::Ok);
                     }, {1, 0}});
    RunCases(cases);
}

TEST(GlDraw, DepthAndStencil)
{
    SKIP_WITHOUT_GL();
    std::vector<Case> cases;
    // Four formats by four functions. Format and function are captured by value, since the bodies
    // run after the loops.
    for (std::uint32_t format : {d::FMT_D16, d::FMT_D24S8, d::FMT_D24X8, d::FMT_D32})
        for (std::uint32_t func : {d::CMP_LESS, d::CMP_EQUAL, d::CMP_GREATEREQUAL, d::CMP_NOTEQUAL}) {
            const std::string name = std::string(FindFormat(format)->name) + " z func " + std::to_string(func);
            // Depth: interpolated z differs by GL's 1/256-pixel vertical step (and its own
            // rounding): 8 steps of D16, 2048 of 2^-24 otherwise; where the triangles cross,
            // a test of nearly equal depths may go either way.
            cases.push_back({name, [format, func](Device& dev) {
                                 Image& target = dev.Target(d::FMT_A8R8G8B8, 24, 24);
                                 Image& depth = dev.Target(format, 24, 24);
                                 Prepare(dev, target, &depth);
                                 Screen a(target, DiffuseProgram(), &depth);
                                 // The depth is a plane, 0.25 + x / 96 + y / 48, so the buffer
                                 // holds a slope rather than one value when the second triangle is
                                 // tested against it.
                                 a.vertices = {V(0, 0, 0xFFFF0000, 0.25f), V(24, 0, 0xFFFF0000, 0.5f),
                                               V(0, 24, 0xFFFF0000, 0.75f)};
                                 ASSERT_EQ(a.Run(dev), Result::Ok);
                                 Screen b(target, DiffuseProgram(), &depth);
                                 b.call.state.zFunc = func;
                                 // Its depth slopes differently, from 0.2 to 0.8, so it cuts
                                 // through the first triangle and the test passes on one side of
                                 // the crossing and fails on the other. Where the first didn't
                                 // draw, it meets the cleared depth of 1.
                                 b.vertices = {V(24, 24, 0xFF00FF00, 0.2f), V(0, 4, 0xFF00FF00, 0.8f),
                                               V(20, 0, 0xFF00FF00, 0.4f)};
                                 ASSERT_EQ(b.Run(dev), Result::Ok);
                                 Screen c(target, DiffuseProgram(), &depth);
                                 // A probe: it turns blue only those pixels whose stored depth is
                                 // exactly 0.5. On the first triangle's plane that is the line x +
                                 // 2y = 24, for example pixel (12, 6). Depth writes are off so
                                 // that the compared depth buffer stays as the two triangles left
                                 // it.
                                 c.call.state.zFunc = d::CMP_EQUAL;
                                 c.call.state.zWriteEnable = false;
                                 c.Quad(0, 0, 24, 24, 0xFF0000FF, 0.5f);
                                 ASSERT_EQ(c.Run(dev), Result::Ok);
                             },
                             {0, 24, format == d::FMT_D16 ? 8 : 2048}});
        }
    cases.push_back({"two-sided stencil", [](Device& dev) {
                         Image& target = dev.Target(d::FMT_A8R8G8B8, 24, 24);
                         Image& depth = dev.Target(d::FMT_D24S8, 24, 24);
                         Prepare(dev, target, &depth);
                         Screen draw(target, DiffuseProgram(), &depth);
                         PipelineState& s = draw.call.state;
                         // The two windings count in opposite directions, so the stencil tells
                         // which face a pixel was covered by and how often. The colour blends
                         // nothing; what matters here is the stencil left behind for the second
                         // draw.
                         s.stencilEnable = true;
                         s.twoSidedStencil = true;
                         s.stencilFunc = d::CMP_ALWAYS;
                         s.stencilPass = d::STENCILOP_INCR;
                         s.ccwStencilFunc = d::CMP_ALWAYS;
                         s.ccwStencilPass = d::STENCILOP_DECR;
                         s.stencilZFail = s.ccwStencilZFail = d::STENCILOP_INVERT;
                         // Clockwise (front) on the left, counter-clockwise on the right, overlapping.
                         draw.vertices = {V(0, 0, 0x40FFFFFF), V(14, 0, 0x40FFFFFF), V(0, 24, 0x40FFFFFF),
                                          V(24, 0, 0x40FFFFFF), V(10, 0, 0x40FFFFFF), V(24, 24, 0x40FFFFFF),
                                          V(24, 0, 0x40FFFFFF), V(10, 0, 0x40FFFFFF), V(24, 24, 0x40FFFFFF)};
                         ASSERT_EQ(draw.Run(dev), Result::Ok);
                         Screen test(target, DiffuseProgram(), &depth);
                         test.call.state.stencilEnable = true;
                         test.call.state.stencilFunc = d::CMP_EQUAL;
                         // DECR wraps. Counting from 0, the two counter-clockwise triangles take a
                         // pixel to 0xFF and then 0xFE. Where the clockwise one was drawn first,
                         // the count goes 1, 0, 0xFF instead, so the reference picks the
                         // right-hand part outside the overlap.
                         test.call.state.stencilRef = 0xFE;
                         test.call.state.stencilMask = 0xFF;
                         test.call.state.stencilPass = d::STENCILOP_REPLACE;
                         test.call.state.stencilWriteMask = 0x0F;
                         test.Quad(0, 0, 24, 24, 0xFF00FF00);
                         ASSERT_EQ(test.Run(dev), Result::Ok);
                     }, {0, 2}});
    cases.push_back({"depth bias", [](Device& dev) {
                         Image& target = dev.Target(d::FMT_A8R8G8B8, 16, 16);
                         Image& depth = dev.Target(d::FMT_D24S8, 16, 16);
                         Prepare(dev, target, &depth);
                         Screen a(target, DiffuseProgram(), &depth);
                         a.Quad(0, 0, 16, 16, 0xFFFF0000, 0.5f);
                         ASSERT_EQ(a.Run(dev), Result::Ok);
                         Screen b(target, DiffuseProgram(), &depth);
                         // Both quads are at z = 0.5, and LESS would reject the second one as
                         // equal. The bias moves it to 0.499, so it passes; if the bias were
                         // dropped, the target would stay red.
                         b.call.state.depthBias = -0.001f;
                         b.call.state.zFunc = d::CMP_LESS;
                         // Smaller than the first quad, so a red frame with the unbiased depth
                         // remains around it for comparison.
                         b.Quad(2, 2, 14, 14, 0xFF00FF00, 0.5f);
                         ASSERT_EQ(b.Run(dev), Result::Ok);
                     }, {0, 0, 2048}});
    RunCases(cases);
}

TEST(GlDraw, TransformClipAndCull)
{
    SKIP_WITHOUT_GL();
    std::vector<Case> cases;
    for (std::uint32_t cull : {d::CULL_NONE, d::CULL_CW, d::CULL_CCW}) {
        cases.push_back({"cull " + std::to_string(cull) + " with vFace", [cull](Device& dev) {
                             Image& target = dev.Target(d::FMT_A8R8G8B8, 32, 32);
                             Prepare(dev, target);
                             // A vFace of 1 scales the colour by 0.5 + 0.25 = 0.75, and one of -1
                             // by 0.25. The two windings therefore differ in brightness even with
                             // culling off, and a wrong sign can't pass unnoticed.
                             MeshDraw draw(target, Program("ps_3_0\ndcl_color v0\n"
                                                           "def c0, 0.5, 0.25, 0, 0\n"
                                                           "mad r0, vFace, c0.y, c0.x\nmul oC0, v0, r0\n"));
                             draw.call.state.cullMode = cull;
                             // Clockwise on screen at the top, counter-clockwise below.
                             draw.vertices = {{-1, 1, 0.5f, 0xFFFF8040, 0, 0}, {1, 1, 0.5f, 0xFFFF8040, 0, 0},
                                              {-1, 0.1f, 0.5f, 0xFFFF8040, 0, 0}, {-1, -1, 0.5f, 0xFF40FF80, 0, 0},
                                              {1, -1, 0.5f, 0xFF40FF80, 0, 0}, {-1, -0.1f, 0.5f, 0xFF40FF80, 0, 0}};
                             ASSERT_EQ(draw.Run(dev), Result::Ok);
                         }, {1, 1}});
    }
    cases.push_back({"near and far planes, viewport depth range", [](Device& dev) {
                         Image& target = dev.Target(d::FMT_A8R8G8B8, 32, 32);
                         Image& depth = dev.Target(d::FMT_D24S8, 32, 32);
                         Prepare(dev, target, &depth);
                         MeshDraw draw(target, ColorProgram(), &depth);
                         // Depth after the division by w is mapped to 0.2 up to 0.8 instead of 0
                         // to 1. The buffer is compared as well, so an ignored range would show
                         // there even where the colours agree.
                         draw.call.state.viewport.minZ = 0.2f;
                         draw.call.state.viewport.maxZ = 0.8f;
                         // w = 1 + z: z from -0.5 (in front of the near plane) to 1.5 (past far).
                         draw.matrix[3][2] = 1;
                         // The first vertex has w = 0.5 and z/w = -1, so its corner is cut off at
                         // the near plane. The third has w = 1.6 and z/w = 0.375, and is stored at
                         // 0.2 + 0.6 * 0.375 = 0.425. The differing w also makes the colours
                         // interpolate with perspective.
                         draw.vertices = {{-0.9f, 0.9f, -0.5f, 0xFFFF0000, 0, 0}, {0.9f, 0.8f, 1.5f, 0xFF00FF00, 0, 0},
                                          {-0.8f, -0.9f, 0.6f, 0xFF0000FF, 0, 0}};
                         ASSERT_EQ(draw.Run(dev), Result::Ok);
                     }, {1, 8, 2048}});
    cases.push_back({"user clip planes", [](Device& dev) {
                         Image& target = dev.Target(d::FMT_A8R8G8B8, 32, 32);
                         Prepare(dev, target);
                         MeshDraw draw(target, ColorProgram());
                         // Bits 0 and 2, so planes 0 and 2 apply. Plane 1 is filled in below but
                         // off: if it were used, the lower half of the target would vanish.
                         draw.call.state.clipPlaneEnable = 0x5;
                         // A point is kept where its product with the plane is not negative. For
                         // the top left corner, (-1, 1, 0.5, 1), plane 0 gives -1 + 0.5 + 0.2 =
                         // -0.3, so it is cut; plane 2 cuts the top right corner with -0.3 - 1 +
                         // 0.5 = -0.8. The rows not listed are zero.
                         const float planes[6][4] = {{1, 0.5f, 0, 0.2f}, {0, 1, 0, 0}, {-0.3f, -1, 0, 0.5f}};
                         // Copies all six rows, so the array's size here has to go with that of
                         // clipPlanes in the state.
                         std::memcpy(draw.call.state.clipPlanes, planes, sizeof planes);
                         draw.vertices = {{-1, 1, 0.5f, 0xFFFF0000, 0, 0}, {1, 1, 0.5f, 0xFF00FF00, 0, 0},
                                          {-1, -1, 0.5f, 0xFF0000FF, 0, 0}, {1, 1, 0.5f, 0xFF00FF00, 0, 0},
                                          {1, -1, 0.5f, 0xFFFFFFFF, 0, 0}, {-1, -1, 0.5f, 0xFF0000FF, 0, 0}};
                         ASSERT_EQ(draw.Run(dev), Result::Ok);
                     }, {1, 4}});
    RunCases(cases);
}

TEST(GlDraw, VertexFormats)
{
    SKIP_WITHOUT_GL();
    // Each D3DDECLTYPE read as the reference device reads it, through texcoord0 to colour.
    struct Format {
        std::uint8_t type;
        // The raw vertex bytes, little-endian and padded with zeros to 16, room for the widest
        // type. FLOAT1's 00 00 00 3F is 0.5, and the half float 00 38 is 0.5 too. The types that
        // aren't normalised use only 0 and 1, because larger values would all saturate to the same
        // colour.
        std::uint8_t bytes[16];
    } formats[] = {
        {d::DECLTYPE_FLOAT1, {0, 0, 0, 0x3F}},
        {d::DECLTYPE_D3DCOLOR, {0x20, 0x80, 0xF0, 0x40}},
        {d::DECLTYPE_UBYTE4N, {0x20, 0x80, 0xF0, 0x40}},
        {d::DECLTYPE_SHORT2N, {0x00, 0x40, 0x00, 0xC0}},
        {d::DECLTYPE_SHORT4N, {0x00, 0x20, 0xFF, 0x7F, 0x01, 0x80, 0x00, 0x80}},
        {d::DECLTYPE_USHORT2N, {0x00, 0x80, 0xFF, 0xFF}},
        {d::DECLTYPE_USHORT4N, {0x00, 0x40, 0x00, 0x80, 0x00, 0xC0, 0xFF, 0xFF}},
        {d::DECLTYPE_FLOAT16_2, {0x00, 0x38, 0x00, 0x34}},
        {d::DECLTYPE_FLOAT16_4, {0x00, 0x38, 0x00, 0x34, 0x00, 0x3A, 0x00, 0x3C}},
        {d::DECLTYPE_UBYTE4, {0, 1, 0, 1}},
        {d::DECLTYPE_SHORT2, {1, 0, 0, 0}},
    };
    for (const Format& f : formats)
        Compare("vertex type " + std::to_string(f.type), [&](Device& dev) {
            Image& target = dev.Target(d::FMT_A8R8G8B8, 8, 8);
            Prepare(dev, target);
            struct Vertex {
                float x, y, z;
                std::uint8_t attribute[16];
            };
            // One triangle that reaches past the viewport on two sides and so covers all of it,
            // with no inner edge.
            Vertex v[3] = {{-1, 1, 0.5f, {}}, {3, 1, 0.5f, {}}, {-1, -3, 0.5f, {}}};
            // All three corners get the same attribute, so the target has one colour and only the
            // reading of the type is tested, not its interpolation.
            for (Vertex& e : v)
                std::memcpy(e.attribute, f.bytes, 16);
            DrawCall call;
            call.elements[0] = {0, 0, d::DECLTYPE_FLOAT3, 0, 0, 0};
            // The declared type is the only thing that changes from case to case; the offset and
            // stride stay fixed because the attribute always takes 16 bytes.
            call.elements[1] = {0, 12, f.type, 0, 5, 0};
            call.elementCount = 2;
            call.vertexProgram = Program("vs_3_0\ndcl_position v0\ndcl_texcoord v1\ndcl_position o0\n"
                                         "dcl_texcoord o1\nmov o0, v0\nmov o1, v1\n");
            // Saturates, since the signed types also hold negative values: SHORT2N's 0xC000 is
            // about -0.5 and arrives as 0. Components that a type doesn't supply are filled in as
            // 0, 0 and 1, so FLOAT1 gives (0.5, 0, 0, 1).
            call.pixelProgram = Program("ps_3_0\ndcl_texcoord v0\nmov_sat oC0, v0\n");
            call.colorTargets[0] = target.surface;
            call.state.viewport = {0, 0, 8, 8, 0, 1};
            call.state.cullMode = d::CULL_NONE;
            call.state.zEnable = false;
            call.primitiveType = d::PT_TRIANGLELIST;
            call.primitiveCount = 1;
            call.streams[0] = {reinterpret_cast<const std::uint8_t*>(v), sizeof v, sizeof(Vertex)};
            ASSERT_EQ(dev.Draw(call), Result::Ok);
        }, {1, 0});
}

TEST(GlDraw, FixedFunctionPaths)
{
    SKIP_WITHOUT_GL();
    struct FF {
        const char* name;
        // Applied on top of the state shared by all paths, after it has been set up, so a path can
        // override it and only needs to name what differs.
        std::function<void(shader::FixedFunctionState&)> set;
    } paths[] = {
        {"unlit, diffuse modulated by a texture", [](shader::FixedFunctionState& s) { s.lighting = false; }},
        {"directional and point lights with specular", [](shader::FixedFunctionState& s) {
             s.hasNormal = true;
             s.specularEnable = true;
             s.ambient = 0xFF202020;
             // 0 takes the diffuse colour from the material instead of from the vertex, which is
             // what makes the material values below count.
             s.diffuseSource = 0;
             s.material.diffuse[0] = 0.9f, s.material.diffuse[1] = 0.6f, s.material.diffuse[2] = 0.3f;
             s.material.diffuse[3] = 1;
             s.material.specular[0] = s.material.specular[1] = s.material.specular[2] = 1;
             s.material.power = 12;
             s.lightCount = 2;
             s.lights[0].type = 3;
             s.lights[0].direction[0] = 0.3f, s.lights[0].direction[1] = -0.5f, s.lights[0].direction[2] = 0.8f;
             s.lights[0].specular[0] = s.lights[0].specular[1] = s.lights[0].specular[2] = 0.5f;
             s.lights[1].type = 1;
             s.lights[1].position[0] = 0.5f, s.lights[1].position[2] = -1;
             s.lights[1].diffuse[1] = 0.3f;
             // The light stands at z = -1 and the sheet lies between z = 2 and about 2.43, so the
             // whole sheet is within reach and the range cuts nothing off.
             s.lights[1].range = 10;
             s.lights[1].attenuation0 = 1;
         }},
        {"texture stages: add, blend by texture alpha, tfactor", [](shader::FixedFunctionState& s) {
             s.lighting = false;
             s.stages[0].colorOp = 7;  // ADD
             s.stages[1].colorOp = 13;  // BLENDTEXTUREALPHA
             s.stages[1].colorArg1 = 3;  // TFACTOR
             // Argument 1 is the result of the stage before, so stage 1 blends the texture factor
             // with what stage 0 made, weighted by the texture's alpha. The alpha operation 2 with
             // argument 1 passes the earlier alpha on unchanged.
             s.stages[1].colorArg2 = 1;
             s.stages[1].alphaOp = 2;
             s.stages[1].alphaArg1 = 1;
             s.stages[1].boundTexture = 1;
             s.textureFactor = 0xC0406080;
         }},
    };
    for (const FF& path : paths)
        Compare(path.name, [&](Device& dev) {
            OwnedTexture& tex = dev.Texture(d::FMT_A8R8G8B8, 8, 8);
            Gradient(tex.Level(0));
            Image& target = dev.Target(d::FMT_A8R8G8B8, 32, 32);
            Image& depth = dev.Target(d::FMT_D24S8, 32, 32);
            Prepare(dev, target, &depth);
            shader::FixedFunctionState s;
            s.hasDiffuse = true;
            s.texCoordComponents[0] = 2;
            s.stages[0].boundTexture = 1;
            // With row vectors, element 11 carries z into w, and clearing element 15 removes the
            // constant 1. x and y are then divided by the distance, so the sheet is seen in
            // perspective.
            s.projection[11] = 1;  // w = z
            s.projection[15] = 0;
            path.set(s);
            // The keys are made after path.set, since they sum up the state that the programs are
            // generated for. The same keys go to FillVertexConstants and FillPixelConstants, so
            // that the constants match the programs; a later change to s would part them.
            const auto vk = shader::MakeVertexKey(s);
            const auto pk = shader::MakePixelKey(s);
            std::string error;
            DrawCall call;
            call.vertexProgram = CompileProgram(shader::GenerateVertexProgram(vk), &error);
            call.pixelProgram = CompileProgram(shader::GeneratePixelProgram(pk), &error);
            ASSERT_TRUE(call.vertexProgram && call.pixelProgram) << error;
            // Zeroed because the Fill functions may leave registers alone. The call keeps pointers
            // to both arrays, so they have to live until Draw returns.
            float vc[shader::kFixedFunctionVertexConstants][4] = {};
            float pc[shader::kFixedFunctionPixelConstants][4] = {};
            shader::FillVertexConstants(s, vk, vc);
            shader::FillPixelConstants(s, pk, pc);
            call.vertexConstants = {&vc[0][0], shader::kFixedFunctionVertexConstants};
            call.pixelConstants = {&pc[0][0], shader::kFixedFunctionPixelConstants};
            // Both stages get the texture, as the third path reads it in stage 1 as well. Sampler
            // 1 keeps the default filters; only sampler 0 is made linear.
            for (int i = 0; i < 2; ++i)
                call.pixelSamplers[i] = {&tex.texture, {}};
            call.pixelSamplers[0].state.minFilter = call.pixelSamplers[0].state.magFilter = d::TEXF_LINEAR;
            struct Vertex {
                // 36 bytes, with the normal at 12, the colour at 24 and the texture coordinate at
                // 28. The element offsets below repeat this layout.
                float x, y, z, nx, ny, nz;
                std::uint32_t color;
                float u, v;
            };
            std::vector<Vertex> v;
            // A bent sheet in front of the camera: normals vary, so does the lighting.
            for (int i = 0; i < 6; ++i)
                for (int j = 0; j < 6; ++j) {
                    const float x = -1.2f + 0.48f * float(i), y = -1.2f + 0.48f * float(j);
                    // The sheet bends along x only. The slope is 0.6x, so (0.6x, 0, -1) is
                    // perpendicular to it and points back at the camera; nl is the length of that
                    // vector, which makes the stored normal a unit vector.
                    const float z = 2.0f + 0.3f * x * x;
                    const float nl = std::sqrt(1 + 0.36f * x * x);
                    // Red grows with i and green with j, each up to 200, and the texture
                    // coordinates run from 0 to 1, so a swapped axis would show.
                    v.push_back({x, y, z, 0.6f * x / nl, 0, -1 / nl, 0xFF000000u | std::uint32_t(i * 40) << 16 |
                                                                         std::uint32_t(j * 40) << 8 | 0x80,
                                 float(i) / 5, float(j) / 5});
                }
            std::vector<std::uint16_t> indices;
            for (int i = 0; i < 5; ++i)
                for (int j = 0; j < 5; ++j) {
                    // The vertices are stored column by column, six to a column: a + 1 is the next
                    // one in y and a + 6 the next in x. The first cell gives 0, 6, 1 and 1, 6, 7;
                    // all 25 cells give 50 triangles.
                    const std::uint16_t a = std::uint16_t(i * 6 + j);
                    indices.insert(indices.end(), {a, std::uint16_t(a + 6), std::uint16_t(a + 1), std::uint16_t(a + 1),
                                                   std::uint16_t(a + 6), std::uint16_t(a + 7)});
                }
            call.elements[0] = {0, 0, d::DECLTYPE_FLOAT3, 0, 0, 0};
            // The normal and the colour are declared for all three paths, including the unlit
            // ones, so the vertex layout stays the same and only the generated programs change.
            call.elements[1] = {0, 12, d::DECLTYPE_FLOAT3, 0, 3, 0};
            call.elements[2] = {0, 24, d::DECLTYPE_D3DCOLOR, 0, 10, 0};
            call.elements[3] = {0, 28, d::DECLTYPE_FLOAT2, 0, 5, 0};
            call.elementCount = 4;
            call.streams[0] = {reinterpret_cast<const std::uint8_t*>(v.data()), std::uint32_t(v.size() * sizeof(Vertex)),
                               sizeof(Vertex)};
            call.indices = indices.data();
            call.indexCount = std::uint32_t(indices.size());
            call.primitiveType = d::PT_TRIANGLELIST;
            call.primitiveCount = std::uint32_t(indices.size() / 3);
            call.colorTargets[0] = target.surface;
            call.depthStencil = depth.surface;
            call.state.viewport = {0, 0, 32, 32, 0, 1};
            call.state.cullMode = d::CULL_NONE;
            ASSERT_EQ(dev.Draw(call), Result::Ok);
        }, {2, 0});
}

// Programs of the shader IR with control flow, relative addressing, predicates, texkill,
// derivatives, vPos and vFace: the generated GLSL computes what the interpreter does.
// Comparisons stay clear of the interpolated values' exact steps, where the last bit of
// two interpolators decides.
TEST(GlDraw, ShaderPrograms)
{
    SKIP_WITHOUT_GL();
    struct P {
        const char* name;
        // With a program of its own a case also gets its own set of vertex constants, and is drawn
        // without MeshDraw::Run.
        const char* vertex;  // null: the pass-through of MeshDraw
        const char* pixel;
    } programs[] = {
        {"loop with relative constants", nullptr,
         "ps_3_0\ndcl_texcoord v0.xy\ndefi i0, 4, 0, 1, 0\ndef c20, 0, 0, 0, 0\n"
         "mov r0, c20\nloop aL, i0\n  mad r0, c0[aL], v0.x, r0\nendloop\nmov oC0, r0\n"},
        {"rep, breakc and predicates", nullptr,
         "ps_3_0\ndcl_texcoord v0.xy\ndefi i1, 8, 0, 0, 0\ndef c20, 0, 0.13, 1, 0\n"
         "mov r0, c20.x\nrep i1\n  add r0, r0, c20.y\n  break_ge r0.x, v0.y\nendrep\n"
         "setp_gt p0, v0.xyxy, c20.y\n(p0) mul r0.yw, r0, c0\n(!p0.x) mov r0.z, c20.z\nmov oC0, r0\n"},
        {"subroutines and ifs on bools", nullptr,
         "ps_3_0\ndcl_texcoord v0.xy\ndef c20, 0.25, 0.71, 0, 1\nmov r0, c20.w\n"
         "if b0\n  call l1\nelse\n  mov r0.x, c20.x\nendif\nif_lt v0.x, c20.y\n  mov r0.z, c20.z\nendif\n"
         "mov oC0, r0\nret\nlabel l1\nmul r0.xy, v0, c20.y\nret\n"},
        {"texkill, derivatives and vPos", nullptr,
         "ps_3_0\ndcl_texcoord v0.xy\ndef c20, 0.05, 16, 0.5, 1\n"
         "add r1, v0.x, -c20.x\ntexkill r1\ndsx r0.x, v0.x\ndsy r0.y, v0.y\nmul r0.xy, r0, c20.y\n"
         "mul r0.z, vPos.x, c20.x\nmov r0.w, c20.w\nmov oC0, r0\n"},
        {"math: rsq, log, exp, pow, frc, nrm, sincos, lrp, cmp", nullptr,
         "ps_3_0\ndcl_texcoord v0.xy\ndef c20, 0.5, 2, 0.1, 1\n"
         "add r0, v0.xyxy, c20.z\nrsq r1.x, r0.x\nlog r1.y, r0.y\nexp r1.z, -r0.x\npow r1.w, r0.y, c20.y\n"
         "mul r1.x, r1.x, c20.z\nmul r2.xy, r0, c20.y\nfrc r2.xy, r2\nnrm r3.xyz, r0.xyy\n"
         "sincos r4.xy, r0.x\nlrp r5, r0.x, r1, r2\ncmp r6, r4.y, r5, r3\nadd_sat r7, r6, r1\n"
         "mad_sat oC0, r7, c20.x, r4.xyxy\n"},
        {"vertex loop over relative vertex constants", "vs_3_0\ndcl_position v0\ndcl_texcoord v2\n"
         "dcl_position o0\ndcl_texcoord o1\ndefi i0, 3, 4, 1, 0\nmov o0, v0\nmov r0, c3.x\n"
         "loop aL, i0\n  mad r0, c0[aL], v2.x, r0\nendloop\nmova a0.x, v2.y\nadd o1, r0, c4[a0.x]\n",
         "ps_3_0\ndcl_texcoord v0\nmov_sat oC0, v0\n"},
    };
    for (const P& p : programs)
        Compare(p.name, [&](Device& dev) {
            Image& target = dev.Target(d::FMT_A8R8G8B8, 32, 32);
            Prepare(dev, target);
            MeshDraw draw(target, Program(p.pixel));
            if (p.vertex)
                draw.call.vertexProgram = Program(p.vertex);
            // c0 to c3 are the values the loop program sums, scaled by u. No channel's sum exceeds
            // 0.9 (alpha: 0.4 + 0.3 + 0.1 + 0.1), so the target doesn't clamp the result and hide
            // an error. The rows not listed are zero.
            float pc[8][4] = {{0.1f, 0.2f, 0.3f, 0.4f}, {0.2f, 0.1f, 0.05f, 0.3f}, {0.3f, 0.3f, 0.1f, 0.1f},
                              {0.05f, 0.1f, 0.2f, 0.1f}, {0.5f, 0.5f, 0.5f, 0.5f}};
            // b0 is true, so the subroutine program takes the branch that calls l1.
            std::int32_t bools[1] = {1};
            // No integer constants are passed, because the programs define their loop counters
            // themselves with defi. Both arrays are only pointed to and must outlive the draw.
            draw.call.pixelConstants = {&pc[0][0], 8, nullptr, 0, bools, 1};
            // u and v run from 0 to 1 across and down the target, so branches and loop exits fall
            // at different pixels. In the rep program, for example, a pixel with v = 0.5 leaves
            // after four additions of 0.13, at 0.52, while one near the top leaves after the
            // first.
            draw.vertices = {{-1, 1, 0.5f, 0xFFFFFFFF, 0, 0}, {1, 1, 0.5f, 0xFFFFFFFF, 1, 0},
                             {-1, -1, 0.5f, 0xFFFFFFFF, 0, 1}, {1, 1, 0.5f, 0xFFFFFFFF, 1, 0},
                             {1, -1, 0.5f, 0xFFFFFFFF, 1, 1}, {-1, -1, 0.5f, 0xFFFFFFFF, 0, 1}};
            if (p.vertex) {
                // c0..c3 the identity, c4..c7 weights, the texcoord's y picks a constant.
                float vc[12][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1},
                                   {0.1f, 0.2f, 0.3f, 0.4f}, {0.3f, 0.1f, 0.2f, 0.1f}, {0.2f, 0.3f, 0.1f, 0.2f},
                                   {0.05f, 0.05f, 0.05f, 0.05f}};
                // v becomes 0 or 2 at the corners. The program uses it as an index on top of c4,
                // so the upper corners add c4 and the lower ones c6, and both stay within the
                // weights. The loop itself starts at 4 and runs three times, summing c4 to c6
                // scaled by u.
                for (MeshVertex& v : draw.vertices)
                    v.v *= 2.0f;
                // Does Run's work by hand, because Run would put the 4-row matrix in place of
                // these 12 constants.
                draw.call.primitiveType = d::PT_TRIANGLELIST;
                draw.call.primitiveCount = 2;
                draw.call.streams[0] = {reinterpret_cast<const std::uint8_t*>(draw.vertices.data()),
                                        std::uint32_t(draw.vertices.size() * sizeof(MeshVertex)), sizeof(MeshVertex)};
                draw.call.vertexConstants.floats = &vc[0][0];
                draw.call.vertexConstants.floatCount = 12;
                ASSERT_EQ(dev.Draw(draw.call), Result::Ok);
                // This draw is the whole case. Falling through to Run would draw again with only
                // c0 to c3 set.
                return;
            }
            ASSERT_EQ(draw.Run(dev), Result::Ok);
        }, {2, 0});
}
