// The generated GLSL against the reference rasterizer's interpreter: the same programs
// draw a small float target through raster::Renderer and through GL, and the results
// agree within a bound stated per case: 0 where the operations are exact (selects,
// compares, exact arithmetic, control flow, sampling away from texel edges, special
// values), 1e-6 relative where GL may round differently (interpolated inputs, rcp, rsq,
// exp, log, pow, sin, cos, fused multiply-adds). Llvmpipe shows at most 3e-7.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "glsl_gl.h"
#include "raster/d3d_values.h"
#include "raster/formats.h"
#include "raster/renderer.h"
#include "../raster/demo_programs.h"
#include "shader/fixed_function.h"
#include "shader/glsl/glsl.h"

namespace {

using namespace shader;
using glsltest::QuadVertex;

// Both sizes are powers of two, so dividing by them, or by half of them, is exact in binary. At()
// repeats them as the literals 16 and 8 in texcoord1, so these must change together.
constexpr int kWidth = 16, kHeight = 8;

// Inputs that vary across the target, linear in x and y with steps exact in binary:
// texcoord0 spans negative and positive values, texcoord1 stays in (0, 1) off texel
// edges of the test texture, the colour has a zero crossing in x.
QuadVertex At(float x, float y)
{
    QuadVertex v{};
    const float p[4] = {x, y, 0.5f, 1.0f};
    // x runs from -2 at x = 0 to 1.75 at x = 15 and is 0 at x = 8, so programs meet both signs and
    // an exact zero.
    const float t0[4] = {x * 0.25f - 2.0f, y * 0.5f - 1.5f, x * 0.125f + y * 0.0625f, 1.0f - y * 0.25f};
    // On the 4-texel texture x lands at (x + 0.5) / 4, from 0.125 to 3.875, never on a whole
    // number, so a small interpolation error can't pick another texel. The constant w of 0.5 makes
    // texldp double the coordinates, which then wrap past 1 but still miss the edges: (x + 0.5) /
    // 2 across and y + 0.5 down.
    const float t1[4] = {(x + 0.5f) / 16.0f, (y + 0.5f) / 8.0f, (x + y) / 32.0f, 0.5f};
    const float c[4] = {x / 8.0f - 1.0f, y / 8.0f, 0.25f, 1.0f - x / 16.0f};
    std::memcpy(v.position, p, sizeof p);
    std::memcpy(v.texcoord0, t0, sizeof t0);
    std::memcpy(v.texcoord1, t1, sizeof t1);
    std::memcpy(v.color, c, sizeof c);
    return v;
}

// The left half wound clockwise (front), the right half counter-clockwise (back). The
// outer edges lie off the target and the diagonals pass through no pixel centre, so that
// coverage does not depend on how each side breaks ties on an edge.
std::vector<QuadVertex> Quads()
{
    // m is 8, the edge that both halves share. The outer edges reach one pixel beyond the target
    // on each side.
    const float l = -1, r = kWidth + 1, t = -1, b = kHeight + 1, m = kWidth / 2;
    QuadVertex a = At(l, t), bb = At(m, t), c = At(m, b), d = At(l, b);
    QuadVertex e = At(m, t), f = At(r, t), g = At(r, b), k = At(m, b);
    // The second quad lists its corners in the opposite order, which flips its winding. Under flat
    // shading each triangle takes its first vertex, a or e, so either half gets one colour: red is
    // -1.125 on the left and 0 on the right.
    return {a, bb, c, a, c, d, e, g, f, e, k, g};
}

// For vertex programs: a 4 x 2 grid of cells in clip space past the target's edges,
// each vertex with its own inputs and colours beyond [0, 1]. Vertices lie on eighths of a
// pixel, which both sides' sub-pixel grids hold exactly, and off pixel centres.
std::vector<QuadVertex> Grid()
{
    // Computes the corner at column i of 0..4 and row j of 0..2. Neighbouring cells call it with
    // the same arguments and so get identical corners, which leaves no cracks between them.
    auto vertex = [](int i, int j) {
        QuadVertex v{};
        // In pixels, xs goes from -2.375 to 18.125 and ys from -1.375 to 9.125, so the grid covers
        // the whole 16 x 8 target with a margin.
        const float xs = -2.375f + 5.125f * static_cast<float>(i), ys = -1.375f + 5.25f * static_cast<float>(j);
        const float fi = static_cast<float>(i), fj = static_cast<float>(j);
        // Turns pixels into clip space, with y flipped: xs = 0 gives -1 and ys = 0 gives 1. With w
        // at 1, attributes interpolate linearly over the screen.
        const float p[4] = {xs / (kWidth / 2.0f) - 1.0f, 1.0f - ys / (kHeight / 2.0f), 0.5f, 1.0f};
        // w is at least 1, so programs that take the reciprocal of v1.w never divide by zero.
        const float t0[4] = {fi * 0.5f - 1.0f, fj - 0.75f, fi * fj * 0.25f, 1.0f + fi};
        // At the vertices these lie exactly on texel edges of a 4 x 4 texture (0, 0.25, 0.5 and so
        // on), which is why the vertex texture case adds 0.0625 before it samples.
        const float t1[4] = {fi / 4.0f, fj / 2.0f, (fi + fj) / 8.0f, 0.5f};
        // Red starts at -0.5, green goes from -0.25 to 1.25 and alpha from 1.5 down to 0.5, so a
        // missing or an unwanted saturate changes the picture at both ends of the range.
        const float c[4] = {fi * 0.375f - 0.5f, fj * 0.75f - 0.25f, 0.875f, 1.5f - fi * 0.25f};
        std::memcpy(v.position, p, sizeof p);
        std::memcpy(v.texcoord0, t0, sizeof t0);
        std::memcpy(v.texcoord1, t1, sizeof t1);
        std::memcpy(v.color, c, sizeof c);
        return v;
    };
    // The result has 8 cells of two triangles, 48 vertices in all, unindexed and with one winding
    // throughout.
    std::vector<QuadVertex> out;
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 4; ++i) {
            QuadVertex a = vertex(i, j), b = vertex(i + 1, j), c = vertex(i + 1, j + 1), d = vertex(i, j + 1);
            out.insert(out.end(), {a, b, c, a, c, d});
        }
    return out;
}

// Register files as flat arrays, four values to a float or integer register and one to a boolean,
// zero until set. Both stages read the same block.
struct Constants {
    std::vector<float> floats = std::vector<float>(256 * 4, 0.0f);
    std::vector<std::int32_t> ints = std::vector<std::int32_t>(16 * 4, 0);
    std::vector<std::int32_t> bools = std::vector<std::int32_t>(16, 0);
};

// A small RGBA32F texture, point-sampled with wrapping, on both sides: 4 x 4, or a cube
// of 2 x 2 faces (in D3DCUBEMAP_FACES order, which is GL's) with a colour per texel.
struct TestTexture {
    bool cube = false;
    int width = 4, height = 4, faces = 1;
    std::vector<float> texels;  // RGBA, rows from the top, face after face
    explicit TestTexture(bool cubeMap = false) : cube(cubeMap)
    {
        // A cube must have square faces, and the small size keeps few texel edges for a direction
        // to fall on.
        if (cube) {
            width = height = 2;
            faces = 6;
        }
        // The values are multiples of 1/8 and so exact in a float. Texel (3, 1) of the 2D texture
        // is (0.75, 0.25, 0.5, 1); texel (1, 1) of face 5 is (0.875, 0.25, 0.25, 0.375), with the
        // face number showing in red and alpha.
        for (int f = 0; f < faces; ++f)
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    texels.insert(texels.end(), {x / 4.0f + f / 8.0f, y / 4.0f, (x + y) / 8.0f, 1.0f - f / 8.0f});
    }
    // Sixteen bytes per texel: 256 for the 2D texture and 64 for a cube face. Code that steps
    // through the float vector has to divide this by 4.
    size_t FaceBytes() const { return static_cast<size_t>(width) * height * 16; }
};

// Both paths return this form so that they can be compared index by index. It stays empty when a
// program can't be built.
struct Result {
    std::vector<float> rgba;   // rows from the top
    std::vector<float> depth;  // when the draw has a depth buffer
    // Points at the four channels of a pixel, without a bounds check; the pointer lasts as long as
    // rgba is left alone.
    const float* At(int x, int y) const { return &rgba[(static_cast<size_t>(y) * kWidth + x) * 4]; }
};

// Attribute i of QuadVertex: what the pre-transformed path feeds by semantic, and what
// the vertex programs of the tests declare as v0..v3.
const std::vector<Semantic> kElements = {
    {Usage::PositionT, 0}, {Usage::TexCoord, 0}, {Usage::TexCoord, 1}, {Usage::Color, 0}};

// One draw: a pixel program over pre-transformed quads, or a vertex program over the
// grid with a pixel program after it.
struct Draw {
    // Null selects the pre-transformed path and Quads(); a program selects Grid(). The pointers
    // here own nothing, so what they point to must outlive both Interpret and RunGl. The pixel
    // program and the constants are dereferenced unchecked and must be set.
    const Program* vertex = nullptr;
    const Program* pixel = nullptr;
    const Constants* constants = nullptr;  // both stages
    const TestTexture* texture = nullptr;  // sampler 0 of the pixel program, or of the vertex program
    bool vertexTexture = false;
    // Needs four entries with the position first: Interpret reads four, and RunGl drops the first
    // to get the interpolated ones.
    std::vector<Semantic> elements = kElements;
    int alphaFunc = raster::d3d::CMP_ALWAYS;
    std::uint32_t alphaRef = 0;
    bool flat = false;  // D3DSHADE_FLAT
    std::uint32_t clipPlaneEnable = 0;
    float clipPlanes[6][4] = {};
    bool depth = false;  // a D32F depth buffer cleared to 1, written always
};

// Runs the draw on the reference rasterizer by filling a DrawCall with pointers to local buffers.
// A program that fails to compile records a test failure and gives an empty Result.
Result Interpret(const Draw& d)
{
    std::string error;
    auto pixel = raster::CompileProgram(*d.pixel, &error);
    EXPECT_TRUE(pixel) << error;
    auto vertex = d.vertex ? raster::CompileProgram(*d.vertex, &error) : nullptr;
    EXPECT_TRUE(vertex || !d.vertex) << error;
    Result out;
    if (!pixel || (d.vertex && !vertex))
        return out;
    // The target starts at zero, so pixels that are killed, clipped or rejected by the alpha test
    // read back as zero.
    std::vector<std::uint8_t> target(static_cast<size_t>(kWidth) * kHeight * 16, 0);
    std::vector<float> depth(d.depth ? static_cast<size_t>(kWidth) * kHeight : 0, 1.0f);
    // Declared out here, not in the texture block below, because the draw call keeps pointers to
    // both until Draw has run.
    std::vector<std::uint8_t> texels;
    raster::Texture tex;
    raster::DrawCall call;
    for (int i = 0; i < 4; ++i) {
        Semantic s = d.elements[static_cast<size_t>(i)];
        // PositionT marks vertices that are already on the screen. A vertex program declares a
        // plain position, so the same element is renamed to reach its v0.
        if (d.vertex && s.usage == Usage::PositionT)
            s.usage = Usage::Position;
        // The offsets are 0, 16, 32 and 48: QuadVertex must hold position, texcoord0, texcoord1
        // and colour as consecutive groups of four floats.
        call.elements[i] = {0, static_cast<std::uint16_t>(16 * i), raster::d3d::DECLTYPE_FLOAT4, 0,
                            static_cast<std::uint8_t>(s.usage), s.index};
    }
    call.elementCount = 4;
    // Must stay alive until Draw, since the stream below points into it.
    const std::vector<QuadVertex> vertices = d.vertex ? Grid() : Quads();
    call.streams[0] = {reinterpret_cast<const std::uint8_t*>(vertices.data()),
                       static_cast<std::uint32_t>(vertices.size() * sizeof(QuadVertex)), sizeof(QuadVertex)};
    call.primitiveType = raster::d3d::PT_TRIANGLELIST;
    call.primitiveCount = static_cast<std::uint32_t>(vertices.size() / 3);
    call.vertexProgram = vertex;
    call.pixelProgram = pixel;
    const Constants& k = *d.constants;
    // The vertex stage sees all 256 float registers, the pixel stage just the 224 that ps_3_0 has.
    // Reads at c224 and beyond are therefore out of range for a pixel program even though the
    // block goes on.
    call.vertexConstants = {k.floats.data(), 256, k.ints.data(), 16, k.bools.data(), 16};
    call.pixelConstants = {k.floats.data(), 224, k.ints.data(), 16, k.bools.data(), 16};
    call.colorTargets[0] = {raster::d3d::FMT_A32B32G32R32F, kWidth, kHeight, kWidth * 16, target.data()};
    call.state.viewport = {0, 0, kWidth, kHeight, 0.0f, 1.0f};
    // The right half of Quads() is wound the other way, so culling either face would drop half of
    // the picture and leave vFace with one sign to test.
    call.state.cullMode = raster::d3d::CULL_NONE;
    call.state.shadeMode = d.flat ? raster::d3d::SHADE_FLAT : raster::d3d::SHADE_GOURAUD;
    call.state.zEnable = d.depth;
    // With an unconditional compare the cleared value of 1 never rejects a pixel, and the buffer
    // shows the depth that was written.
    call.state.zFunc = raster::d3d::CMP_ALWAYS;
    if (d.depth)
        call.depthStencil = {raster::d3d::FMT_D32F_LOCKABLE, kWidth, kHeight, kWidth * 4,
                             reinterpret_cast<std::uint8_t*>(depth.data())};
    // The always case turns the test off on this side, while RunGl still hands its comparison
    // function to the GLSL; both must let every pixel through.
    call.state.alphaTestEnable = d.alphaFunc != raster::d3d::CMP_ALWAYS;
    call.state.alphaFunc = static_cast<std::uint32_t>(d.alphaFunc);
    call.state.alphaRef = d.alphaRef;
    if (d.texture) {
        texels.resize(d.texture->texels.size() * 4);
        std::memcpy(texels.data(), d.texture->texels.data(), texels.size());
        tex.kind = d.texture->cube ? raster::TextureKind::Cube : raster::TextureKind::Texture2D;
        tex.format = raster::d3d::FMT_A32B32G32R32F;
        tex.levelCount = 1;
        // Each face has a single level, so levels[f] is simply face f, found FaceBytes() further
        // on for each step.
        for (int f = 0; f < d.texture->faces; ++f)
            tex.levels[f] = {raster::d3d::FMT_A32B32G32R32F, static_cast<std::uint32_t>(d.texture->width),
                             static_cast<std::uint32_t>(d.texture->height),
                             static_cast<std::uint32_t>(d.texture->width * 16),
                             texels.data() + static_cast<size_t>(f) * d.texture->FaceBytes()};
        (d.vertexTexture ? call.vertexSamplers : call.pixelSamplers)[0].texture = &tex;
    }
    call.state.clipPlaneEnable = d.clipPlaneEnable;
    std::memcpy(call.state.clipPlanes, d.clipPlanes, sizeof d.clipPlanes);
    raster::Renderer renderer(1);
    EXPECT_EQ(renderer.Draw(call), raster::Result::Ok);
    // The target is a byte buffer, so its floats are taken out by a copy and not through a cast
    // pointer.
    out.rgba.resize(static_cast<size_t>(kWidth) * kHeight * 4);
    std::memcpy(out.rgba.data(), target.data(), target.size());
    out.depth = depth;
    return out;
}

// Translates the same draw to GLSL, links it and renders it with the same vertices, constants and
// texture as Interpret. On an error it fills *failure and returns an empty Result; on success it
// leaves *failure untouched, so the caller must pass in an empty string.
Result RunGl(const Draw& d, std::string* failure)
{
    Result out;
    std::string vs, ps, why, log;
    // What the pre-transformed vertex shader passes on: every element but the position. A vertex
    // program replaces this list with its own outputs.
    std::vector<Semantic> outputs(d.elements.begin() + 1, d.elements.end());
    glsl::Variant variant;
    // The one variant goes to both emitters, so the vertex and the pixel shader agree on how
    // colours are interpolated.
    variant.flatColors = d.flat;
    if (d.vertex) {
        outputs = glsl::VertexOutputs(*d.vertex);
        if (!glsl::EmitVertex(*d.vertex, variant, &vs, &why)) {
            *failure = "EmitVertex: " + why;
            return out;
        }
    } else if (!glsl::EmitPretransformedVertex(d.elements, variant, &vs, &why)) {
        *failure = "EmitPretransformedVertex: " + why;
        return out;
    }
    // Takes the list of vertex outputs as well, because a pixel input that nothing feeds must
    // still read as zero.
    if (!glsl::EmitPixel(*d.pixel, outputs, variant, &ps, &why)) {
        *failure = "EmitPixel: " + why;
        return out;
    }
    // The returns up to here come before any texture is made, so none of them has one to delete.
    GLuint linked = glsltest::Link(vs, ps, &log);
    if (!linked) {
        *failure = log + "\n" + vs + "\n" + ps;
        return out;
    }
    GLuint tex = 0;
    const GLenum target = d.texture && d.texture->cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
    if (d.texture) {
        glGenTextures(1, &tex);
        glBindTexture(target, tex);
        // Allocates exactly one level, as levelCount = 1 does on the interpreter's side.
        glTexStorage2D(target, 1, GL_RGBA32F, d.texture->width, d.texture->height);
        // GL numbers the six face targets consecutively from positive X, so adding f selects the
        // face. The data pointer counts floats: cube face 2 starts at 2 * 64 / 4 = 32. The first
        // row uploaded is the one at v = 0, so no flip is needed.
        for (int f = 0; f < d.texture->faces; ++f)
            glTexSubImage2D(d.texture->cube ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<GLenum>(f) : GL_TEXTURE_2D,
                            0, 0, 0, d.texture->width, d.texture->height, GL_RGBA, GL_FLOAT,
                            d.texture->texels.data() + static_cast<size_t>(f) * d.texture->FaceBytes() / 4);
        // The wrap mode stays at GL's default, GL_REPEAT, which the cases with coordinates beyond
        // 1 rely on.
        glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
    const Constants& k = *d.constants;
    // Each constant array is given twice, once per stage, to match the shared block in Interpret.
    glsltest::Uniforms u{k.floats, k.floats, k.ints, k.ints, k.bools, k.bools, static_cast<float>(d.alphaRef),
                         d.alphaFunc, d.clipPlaneEnable, {}, d.depth};
    std::memcpy(u.clipPlanes, d.clipPlanes, sizeof u.clipPlanes);
    // A vertex texture goes to unit 16, a pixel texture to unit 0.
    glsltest::Pixels p =
        glsltest::Draw(linked, kWidth, kHeight, d.vertex ? Grid() : Quads(), u, tex, d.vertexTexture ? 16 : 0, target);
    if (tex)
        glDeleteTextures(1, &tex);
    glDeleteProgram(linked);
    out.rgba = p.rgba;
    out.depth = p.depth;
    return out;
}

// Compares a value with its reference a. A NaN matches just another NaN, whatever its bits.
bool Close(float a, float b, float tolerance)
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    // Settles equal infinities before the subtraction below, where infinity minus infinity would
    // give NaN and fail. It also takes 0 and -0 as equal.
    if (a == b)
        return true;
    // Without this an infinite a would make the bound below infinite for a tolerance above 0, and
    // a finite b would pass.
    if (std::isinf(a) || std::isinf(b))
        return false;
    // With a tolerance of 1e-6, a reference of 100 allows a difference of 1e-4 and a reference of
    // 0.01 still allows 1e-6. A tolerance of 0 demands equality.
    return std::fabs(a - b) <= tolerance * std::max(1.0f, std::fabs(a));
}

// Prepends inputs computed from vPos, exact on both sides (interpolation is not): r20
// and r21 span negative and positive values with zeros among them.
std::string Exact(const char* body)
{
    std::string defs, code, text = body;
    // Splits the body into lines, each of which must end in a newline, the last one too: with none
    // found, end + 1 wraps to 0 and the scan starts again.
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        // Keeps the newline. Lines that begin with def (defi included) or dcl are collected apart,
        // since declarations have to precede the two mad instructions inserted below.
        std::string line = text.substr(at, end - at + 1);
        (line.rfind("def", 0) == 0 || line.rfind("dcl", 0) == 0 ? defs : code) += line;
        at = end + 1;
    }
    // Bodies must leave r20, r21 and c200 to c203 alone. At vPos (8, 2) r20 is (0, -0.5, 0,
    // -0.125) and r21 is (0.25, 0, -0.5, 2); all the factors are multiples of 1/16, so nothing
    // rounds.
    return "ps_3_0\n" + defs +
           "def c200, 0.25, 0.5, -0.125, 0.0625\ndef c201, -2, -1.5, 1, -0.25\n"
           "def c202, 0.125, -0.0625, 0.25, 0.5\ndef c203, 0, 0.5, -1, -2\n"
           "mad r20, vPos.xyxy, c200, c201\nmad r21, vPos.yxyx, c202, c203\n" +
           code;
}

// One program or pair of programs with its draw settings. Many cases are initialised by position,
// so new fields belong at the end.
struct Case {
    const char* name;
    std::string text;
    float tolerance;  // relative above 1, absolute below
    int alphaFunc = raster::d3d::CMP_ALWAYS;
    std::uint32_t alphaRef = 0;
    bool textured = false;
    std::string vertex = {};  // a vertex program before the pixel program, else pre-transformed quads
    bool flat = false;
    bool clipped = false;  // user clip planes 0 and 2 on
    bool depth = false;    // compare the depth buffer too
    bool cube = false;     // the texture is a cube map
};

class GlslDifferential : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!glsltest::Context::Get())
            GTEST_SKIP() << "no OpenGL 4.5 core context on EGL's surfaceless platform";
        // Block values: c0..c7 distinct, i0..i3 loop controls, b1 true.
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 4; ++c)
                k_.floats[static_cast<size_t>(r * 4 + c)] =
                    static_cast<float>(r) + 0.25f * static_cast<float>(c) - 1.0f;
        // Sixteen values fill i0 to i3, each as count, start, step and an unused fourth. i3 starts
        // one below INT_MAX, so its counter passes the limit during the four turns.
        const std::int32_t ints[] = {3, 1, 1, 0, 300, 0, 0, 0, -2, 0, 0, 0, 4, 2147483646, 1, 0};
        std::memcpy(k_.ints.data(), ints, sizeof ints);
        // The other booleans stay false, which lets the cases cover branches and calls on a
        // boolean both taken and not taken.
        k_.bools[1] = 1;
    }

    // Parses and validates each case, draws it both ways, then compares depth and colour. A failed
    // ASSERT leaves the function and skips the cases that remain; a mismatching value is only
    // recorded, and the next case still runs.
    void Check(const std::vector<Case>& cases)
    {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            Program p;
            std::string error;
            ASSERT_TRUE(Parse(c.text, &p, &error)) << error << "\n" << c.text;
            ASSERT_EQ(Validate(p), "");
            TestTexture texture(c.cube);
            // Declared outside the if because d.vertex points to it during both draws.
            Program vertex;
            if (!c.vertex.empty()) {
                ASSERT_TRUE(Parse(c.vertex, &vertex, &error)) << error << "\n" << c.vertex;
                ASSERT_EQ(Validate(vertex), "");
            }
            Draw d;
            d.vertex = c.vertex.empty() ? nullptr : &vertex;
            d.pixel = &p;
            d.constants = &k_;
            d.texture = c.textured ? &texture : nullptr;
            // A textured case with a vertex program binds the texture to the vertex stage alone,
            // so its pixel program can't sample it.
            d.vertexTexture = c.textured && !c.vertex.empty();
            if (c.clipped) {
                // x <= 0.03 and y >= -0.4 in clip space: boundaries between pixel centres.
                const float planes[2][4] = {{-1, 0, 0, 0.03f}, {0, 1, 0, 0.4f}};
                // Bits 0 and 2. Skipping plane 1 shows that a bit selects the plane of its own
                // index and that enabled planes are not packed together. On the target the limits
                // fall at x = 1.03 * 8 = 8.24 and y = 1.4 * 4 = 5.6.
                d.clipPlaneEnable = 5;
                std::memcpy(d.clipPlanes[0], planes[0], sizeof planes[0]);
                std::memcpy(d.clipPlanes[2], planes[1], sizeof planes[1]);
            }
            d.alphaFunc = c.alphaFunc;
            d.alphaRef = c.alphaRef;
            d.flat = c.flat;
            d.depth = c.depth;
            Result ref = Interpret(d);
            std::string failure;
            Result gl = RunGl(d, &failure);
            ASSERT_EQ(failure, "");
            ASSERT_EQ(ref.rgba.size(), gl.rgba.size());
            ASSERT_EQ(ref.depth.size(), gl.depth.size());
            // The counter goes up only on a mismatch, so at most four are printed for a case; the
            // same holds for the colours below.
            for (size_t i = 0, bad = 0; i < ref.depth.size(); ++i)
                if (!Close(ref.depth[i], gl.depth[i], c.tolerance) && bad++ < 4)
                    ADD_FAILURE() << "depth " << i << ": interpreter " << ref.depth[i] << ", GLSL " << gl.depth[i];
            int mismatches = 0;
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x)
                    for (int ch = 0; ch < 4; ++ch) {
                        float a = ref.At(x, y)[ch], b = gl.At(x, y)[ch];
                        if (!Close(a, b, c.tolerance) && mismatches++ < 4)
                            ADD_FAILURE() << "pixel " << x << "," << y << " channel " << ch << ": interpreter " << a
                                          << ", GLSL " << b;
                    }
        }
    }

    // googletest builds a new fixture for each test, so no test sees another's changes. Component
    // c of register r is r + c / 4 - 1: c0 is (-1, -0.75, -0.5, -0.25), c1 is (0, 0.25, 0.5,
    // 0.75), and c8 onwards is zero.
    Constants k_;
};

TEST_F(GlslDifferential, InputsPositionAndFace)
{
    // The derivatives case squares its input because a linear one has the same slope everywhere
    // and would not show which neighbouring pixels were subtracted. The flat case writes a
    // texcoord beside the colour, which must still interpolate.
    Check({
        {"inputs", "ps_3_0\ndcl_texcoord v0\nmov oC0, v0\n", 1e-6f},
        {"packed", "ps_3_0\ndcl_texcoord1 v0\ndcl_color v1\nmov r0, v0.wzyx\nadd r0.yw, r0, v1\nmov oC0, r0\n", 1e-6f},
        {"unfed input reads zero", "ps_3_0\ndcl_texcoord5 v0\ndcl_color v1\nadd oC0, v0, v1\n", 1e-6f},
        {.name = "flat colours take the first vertex", .text = "ps_3_0\ndcl_color v0\ndcl_texcoord v1\nmov oC0.xy, v0\n"
                                                "mov oC0.zw, v1\n", .tolerance = 1e-6f, .flat = true},
        {"vPos and vFace", "ps_3_0\nmov oC0.xy, vPos\nmov oC0.zw, vFace\n", 0},
        {"derivatives", Exact("mul r0, r20, r20\ndsx oC0.xy, r0\ndsy oC0.zw, r0.xxyy\n"), 0},
    });
}

TEST_F(GlslDifferential, ExactArithmetic)
{
    // The inputs also hit the ties: r20.x and r21.x are both 0 at pixel (8, 0), where slt gives 0
    // and sge 1, and r21.x is exactly 0.5 in row 4, the threshold of cnd.
    Check({
        {"add sub mul", Exact("add r0, r20, c1\nsub r1, r0, -r21_abs\nmul oC0, r1, c2.wzyx\n"), 0},
        {"min max slt sge", Exact("min r0, r20, r21\nmax r1, r20, r21.yxwz\n"
                            "slt r2, r20, r21\nsge r3, r20, r21\nmad oC0, r2, r0, r1\nadd oC0.w, r3.x, r3.z\n"), 0},
        {"cmp cnd sgn frc abs", Exact("cmp r0, r20, r21, c3\ncnd r1, r21, r0, -r20\n"
                                "sgn r2, r20\nfrc r3, r20\nabs r4, -r20\nadd r0, r0, r1\nadd r0, r0, r2\n"
                                "add r0, r0, r3\n"
                                "add oC0, r0, r4\n"), 0},
        {"saturate and masks", Exact("mov_sat r0.xz, r20\nadd_sat r0.yw, r20.x, c0\nmov oC0, r0\n"), 0},
        {"unwritten temporaries read zero", Exact("add oC0, r7, r20\n"), 0},
    });
}

TEST_F(GlslDifferential, SpecialValues)
{
    // 1e39 lies above the largest float, about 3.4e38, and so serves as infinity; multiplied by 0
    // it makes the NaN of the last case.
    Check({
        {"rcp of zeros and infinities", "ps_3_0\ndef c10, 0, -0, 1e38, 2\ndef c11, 1e39, -1e39, 0.5, 4\n"
                                        "rcp oC0.x, c10.x\nrcp oC0.y, c10.y\nrcp oC0.z, c11.x\nrcp oC0.w, c10.w\n", 0},
        {"rsq and log of zero", "ps_3_0\ndef c10, 0, -0, 4, 0.25\nrsq oC0.x, c10.x\nrsq oC0.y, c10.z\n"
                                "log oC0.z, c10.y\n"
                                "log oC0.w, c10.w\n", 0},
        {"exp and pow", "ps_3_0\ndef c10, 0, -0, 3, -2\ndef c11, 1e39, 1, 0.5, -1\nexp oC0.x, c10.z\n"
                        "pow oC0.y, c10.x, c10.w\npow oC0.z, c10.y, c10.x\npow oC0.w, c11.y, c11.x\n", 0},
        {"saturate of NaN", "ps_3_0\ndef c10, 0, 1e39, 1, 0\nmul r0, c10.x, c10.y\nmov_sat oC0.x, r0\n"
                            "mov oC0.y, r0\nmin oC0.z, r0, c10.z\nmax oC0.w, r0, c10.z\n", 0},
    });
}

TEST_F(GlslDifferential, RoundedArithmetic)
{
    // Adding c4, which is (3, 3.25, 3.5, 3.75), keeps the arguments of rcp, rsq, log and the base
    // of pow at 1 or more, away from the special values tested above. At pixel (8, 3) r20.xyz is
    // all zero, so nrm also meets a vector without length.
    Check({
        {"dot products and mad", Exact("dp3 r0.x, r20, r21\ndp4 r0.y, r20, c3\n"
                                 "dp2add r0.z, r20, r21, c2.z\nmad r0.w, r20.x, r21.y, c1.x\nmov oC0, r0\n"), 1e-6f},
        {"rcp rsq exp log pow", Exact("add r1, r20, c4\nrcp r0.x, r1.x\nrsq r0.y, r1.y\n"
                                "exp r0.z, r21.x\nlog r0.w, r1.z\npow r1.x, r1.w, r21.y\nadd oC0, r0, r1.x\n"), 1e-6f},
        {"nrm crs lrp", Exact("nrm r0.xyz, r20\ncrs r1.xyz, r20, r21\nlrp r2, r21, r20, c2\n"
                        "add r0.xyz, r0, r1\nadd oC0, r0, r2\n"), 1e-6f},
        {"lit dst", Exact("lit r0, r21.yxzw\ndst r1, r20, r21\nadd oC0, r0, r1\n"), 1e-6f},
        {"sincos", Exact("sincos r0.xy, r20.x\nsincos r1.xy, r20.y\nmov oC0.xy, r0\nmov oC0.zw, r1.xxxy\n"), 1e-6f},
        {"matrices", Exact("m4x4 r0, r20, c0\nm3x3 r1.xyz, r20, c4\nm3x2 r2.xy, r20, c1\n"
                     "m4x3 r3.xyz, r20, c2\nadd r0, r0, r1\nadd r0.xy, r0, r2\nadd oC0, r0, r3\n"), 1e-6f},
    });
}

TEST_F(GlslDifferential, ConstantsAndRelativeAddressing)
{
    // In the second case the loop adds c0 to c4: red is -1 + 0 + 10 + 2 + 3 = 14, where the
    // block's own c2 would give 5. In the third, aL takes 222, 223 and 224, the last one past the
    // file, and the added c1 proves that all three turns ran. The relative inputs case makes a
    // fourth turn, onto the undeclared v3.
    Check({
        {"def wins over the block", "ps_3_0\ndef c2, 10, 20, 30, 40\nadd oC0, c1, c2\n", 0},
        {"def wins under relative addressing",
         "ps_3_0\ndef c2, 10, 20, 30, 40\ndefi i5, 5, 0, 1, 0\nloop aL, i5\nadd r0, r0, c0[aL]\nendloop\n"
         "mov oC0, r0\n", 0},
        {"relative reads past the file read zero",
         "ps_3_0\ndefi i5, 3, 222, 1, 0\nloop aL, i5\nadd r0, r0, c0[aL]\nadd r0, r0, c1\nendloop\nmov oC0, r0\n", 0},
        {"relative inputs", "ps_3_0\ndcl_texcoord v0\ndcl_texcoord1 v1\ndcl_color v2\ndefi i5, 4, 0, 1, 0\n"
                            "loop aL, i5\nadd r0, r0, v0[aL]\nendloop\nmov oC0, r0\n", 1e-6f},
    });
}

TEST_F(GlslDifferential, LoopsAndBranches)
{
    // The first case ends with r0 = (3, 3, 255, 0): three turns, c1.x + c2.x + c3.x = 0 + 1 + 2,
    // the clamped count, and no turn for the negative one. Nested reps count to 255 * 255 = 65025,
    // which a float still holds exactly.
    Check({
        // i0 = (3, 1, 1), i1 = (300: clamped to 255), i2 = (-2: none), i3 = (4, near INT_MAX, 1: wraps).
        {"loop counts and counters",
         "ps_3_0\ndef c10, 1, 0, 0, 0\nloop aL, i0\nadd r0.x, r0.x, c10.x\nadd r0.y, r0.y, c0[aL].x\nendloop\n"
         "rep i1\nadd r0.z, r0.z, c10.x\nendrep\nrep i2\nadd r0.w, r0.w, c10.x\nendrep\n"
         "loop aL, i3\nrep i0\nadd r1, r1, c0[aL]\nendrep\nendloop\nadd oC0, r0, r1\n", 0},
        // 255 x 255 iterations stay within the invocation's budget of 65536. (Three levels
        // exceed it; there the interpreter's budget wraps around and llvmpipe's own loop
        // limit ends the loops first, so no case holds one against the other.)
        {"nested reps at the clamp",
         "ps_3_0\ndefi i5, 255, 0, 0, 0\ndef c10, 1, 0, 0, 0\nrep i5\nrep i5\nadd r0.x, r0.x, c10.x\n"
         "endrep\nadd r0.y, r0.y, c10.x\nendrep\nmov oC0, r0\n", 0},
        {"breaks per pixel",
         Exact("defi i5, 20, 0, 1, 0\ndef c10, 0.25, 1, 0, 0\nmov r0, r20\nloop aL, i5\n"
         "add r0, r0, c10.x\nbreak_gt r0.x, c10.y\nsetp_gt p0, r0, c10.y\nbreakp p0.y\nif_lt r0.z, c10.z\n"
         "add r1.x, r1.x, c10.y\nbreak\nendif\nadd r1.y, r1.y, c10.y\nendloop\nadd oC0, r0, r1\n"), 0},
        {"bool and compare branches",
         Exact("if b1\nmov r0.x, c1.x\nelse\nmov r0.x, c2.x\nendif\nif b2\nmov r0.y, c3.x\n"
         "endif\nif_ge r20.x, r20.y\nmov r0.z, r20.x\nelse\nmov r0.z, r20.y\nendif\nmov oC0, r0\n"), 0},
    });
}

TEST_F(GlslDifferential, PredicatesSubroutinesAndKill)
{
    // Four nested calls add 1 + 2 + 4 + 8 = 15; a fifth would make it 31. In the callnz case aL
    // must reach the subroutine as 2, 3 and 4, so blue gains 1.5 + 2.5 + 3.5 = 7.5.
    Check({
        {"predicated writes and ifs",
         Exact("setp_lt p0, r20, r21\n(p0) mov r0, r20\n(!p0.yxzw) mov r0.xw, r21\n"
         "if !p0.z\nadd r0.z, r0.z, c1.z\nendif\nmov oC0, r0\n"), 0},
        {"calls four deep and no deeper",
         "ps_3_0\ndef c10, 1, 2, 4, 8\ndef c11, 16, 0, 0, 0\ncall l1\nmov oC0, r0\nret\n"
         "label l1\nadd r0.x, r0.x, c10.x\ncall l2\nret\nlabel l2\nadd r0.x, r0.x, c10.y\ncall l3\nret\n"
         "label l3\nadd r0.x, r0.x, c10.z\ncall l4\nret\nlabel l4\nadd r0.x, r0.x, c10.w\ncall l5\nret\n"
         "label l5\nadd r0.x, r0.x, c11.x\nret\n", 0},
        {"callnz on bools and predicates, aL in a subroutine",
         Exact("defi i5, 3, 2, 1, 0\nsetp_gt p0, r20, c0\ncallnz l1, b1\ncallnz l2, b3\n"
         "callnz l1, !p0.x\nloop aL, i5\ncall l3\nendloop\nmov oC0, r0\nret\n"
         "label l1\nadd r0.x, r0.x, c1.x\nret\nlabel l2\nadd r0.y, r0.y, c1.y\nret\n"
         "label l3\nadd r0.zw, r0, c0[aL]\nret\n"), 0},
        {"texkill", Exact("texkill r20.yxzw\nif_lt r21.x, c0.x\ntexkill -r21\nendif\n"
                    "mov oC0, r21\n"), 0},
    });
}

TEST_F(GlslDifferential, DepthOutput)
{
    // r20.x runs from -2 to 1.75, so the clamp works at both ends. In the third case x receives
    // r21.w and then z receives r21.y, and the latter is the depth that must remain. In the last
    // one, columns from x = 4 on skip the write, and both sides must agree on their depth too.
    Check({
        {.name = "interpolated depth", .text = "ps_3_0\ndcl_texcoord v0\nmov oC0, v0\n", .tolerance = 1e-6f,
         .depth = true},
        {.name = "oDepth clamped", .text = Exact("mov oDepth, r20.x\nmov oC0, r20\n"), .tolerance = 0, .depth = true},
        {.name = "the last component written stays", .text = Exact("mov oDepth.xz, r21.wzyx\nmov oC0, r21\n"),
         .tolerance = 0,
         .depth = true},
        {.name = "oDepth under a branch",
         .text = Exact("if_lt r20.x, c0.x\nmov oDepth, r21.y\nendif\nmov oC0, r20\n"),
         .tolerance = 0,
         .depth = true},
    });
}

TEST_F(GlslDifferential, AlphaTest)
{
    // Alpha (x + 120 + y / 2) / 255: on 8-bit steps in even rows, halfway between them (where
    // rounding decides) in odd ones, against each comparison.
    const std::string text = Exact("def c10, 120, 0.5, 0.00392156886, 0\nadd r0.x, vPos.x, c10.x\n"
                                   "mad r0.x, vPos.y, c10.y, r0.x\nmul r21.w, r0.x, c10.z\nmov oC0, r21\n");
    // The alpha values go from 120 to 138.5 in steps of 1/255. References 125, 128 and 130 fall
    // inside that range and split the target; 0 and 255 lie outside it, so a comparison gives one
    // answer for all pixels.
    std::vector<Case> cases;
    for (int func = 1; func <= 8; ++func)  // D3DCMP_NEVER .. D3DCMP_ALWAYS
        for (std::uint32_t ref : {0u, 125u, 128u, 130u, 255u})
            cases.push_back({"alpha test", text, 0, func, ref});
    Check(cases);
}

// The coordinates may differ slightly after interpolation, but both sides then pick the same
// texel, so the results can be held to a bound of 0. texldl takes its level from w, hence the mov
// that clears r0.w first.
TEST_F(GlslDifferential, TextureSampling)
{
    // Point sampling away from texel edges: exact on both sides.
    Check({
        {.name = "texld with a result swizzle", .text = "ps_3_0\ndcl_texcoord1 v0\ndcl_2d s0\ndef c10, 0, 0, 0, 0\n"
                                        "add r0, v0, c10\ntexld oC0, r0, s0.yzwx\n", .tolerance = 0, .textured = true},
        {.name = "texldp divides by w", .text = "ps_3_0\ndcl_texcoord1 v0\ndcl_2d s0\ndef c10, 0, 0, 0, 0\n"
                                "add r0, v0, c10\ntexldp oC0, r0, s0\n", .tolerance = 0, .textured = true},
        {.name = "texldl and texldb", .text = "ps_3_0\ndcl_texcoord1 v0\ndcl_2d s0\ndef c10, 0, 0, 0, 0\n"
                              "add r0, v0, c10\nmov r0.w, c10.z\ntexldl r1, r0, s0\ntexldb r2, r0, s0\n"
                              "add oC0, r1, r2\n", .tolerance = 0, .textured = true},
        // Directions off the faces' diagonals and texel edges.
        {.name = "cube",
         .text = Exact("dcl_cube s0\ndef c10, 0.01, 0.02, 0.03, 0\nadd r0, r20, c10\ntexld oC0, r0, s0\n"),
         .tolerance = 0,
         .textured = true, .cube = true},
        {.name = "texldd", .text = "ps_3_0\ndcl_texcoord1 v0\ndcl_2d s0\ndef c10, 0, 0, 0, 0\nadd r0, v0, c10\n"
                   "texldd oC0, r0, s0, c10.zzzz, c10.zzzz\n", .tolerance = 0, .textured = true},
    });
}

// Vertex programs: their outputs interpolated and written out by the pixel program.
TEST_F(GlslDifferential, VertexPrograms)
{
    const char* texcoord = "ps_3_0\ndcl_texcoord v0\nmov oC0, v0\n";
    // Declared in the order of kElements, so v0 to v3 receive position, texcoord0, texcoord1 and
    // colour. Bodies start after these lines and declare just their outputs and constants.
    const char* inputs = "dcl_position v0\ndcl_texcoord v1\ndcl_texcoord1 v2\ndcl_color v3\n";
    auto vs = [&](const char* version, const char* body) { return std::string(version) + "\n" + inputs + body; };
    // In the a0 case the products are whole numbers at the vertices: i, j and i + j, so the last
    // index goes up to 6 and stays within the filled c0 to c7. In the first case v2.y is 0 along
    // the top row, where log takes a zero and max keeps r0.x instead.
    Check({
        {.name = "transform and arithmetic", .text = texcoord, .tolerance = 1e-6f,
         .vertex = vs("vs_3_0", "dcl_position o0\ndcl_texcoord o1\ndef c100, 1, 0, 0, 0\ndef c101, 0, 1, 0, 0\n"
                      "def c102, 0, 0, 1, 0\ndef c103, 0, 0, 0, 1\nm4x4 o0, v0, c100\nmul r0, v1, c2\n"
                      "mad r0.zw, v2, c3, v1\nrcp r1.x, v1.w\nlog r1.y, v2.y\nmax r0.x, r0.x, r1.y\n"
                      "add o1, r0, r1.x\n")},
        {.name = "a0 relative constants", .text = texcoord, .tolerance = 1e-6f,
         .vertex = vs("vs_3_0", "dcl_position o0\ndcl_texcoord o1\ndef c10, 4, 2, 8, 0\nmov o0, v0\nmul r0, v2, c10\n"
                      "mova a0, r0\nmov r1, c20[a0.x]\nadd r1, r1, c1[a0.y]\nadd o1, r1, c0[a0.z].wzyx\n")},
        {.name = "loops over relative inputs and outputs",
         .text = "ps_3_0\ndcl_texcoord v0\ndcl_texcoord1 v1\ndcl_texcoord2 v2\nadd r0, v0, v1\nmad oC0, v2, c1, r0\n",
         .tolerance = 1e-6f,
         .vertex = vs("vs_3_0", "dcl_position o0\ndcl_texcoord o1\ndcl_texcoord1 o2\ndcl_texcoord2 o3\n"
                      "defi i5, 3, 0, 1, 0\nmov o0, v0\nloop aL, i5\nadd r0, r0, v1[aL]\nmov o1[aL], r0\nendloop\n")},
        {.name = "colours saturate before 3.0", .text = "ps_3_0\ndcl_color v0\nmov oC0, v0\n", .tolerance = 1e-6f,
         .vertex = vs("vs_2_0", "dcl_position o0\ndcl_color o1\nmov o0, v0\nmov o1, v3\n")},
        {.name = "and not in 3.0", .text = "ps_3_0\ndcl_color v0\nmov oC0, v0\n", .tolerance = 1e-6f,
         .vertex = vs("vs_3_0", "dcl_position o0\ndcl_color o1\nmov o0, v0\nmov o1, v3\n")},
        {.name = "legacy expp and logp", .text = texcoord, .tolerance = 1e-6f,
         .vertex = vs("vs_1_1", "dcl_position o0\ndcl_texcoord o1\nmov o0, v0\nexpp r0, v1.w\nlogp r1, v2.w\n"
                      "add o1, r0, r1\n")},
        {.name = "vertex texture fetch", .text = texcoord, .tolerance = 1e-6f, .textured = true,
         .vertex = vs("vs_3_0", "dcl_position o0\ndcl_texcoord o1\ndcl_2d s0\ndef c10, 0.0625, 0.0625, 0, 0\n"
                      "mov o0, v0\n"
                      "add r0, v2, c10\nmov r0.w, c10.z\ntexldl o1, r0, s0\n")},
        // Clipping makes new vertices, which each side snaps to its own sub-pixel grid.
        {.name = "user clip planes", .text = texcoord, .tolerance = 5e-4f,
         .vertex = vs("vs_3_0", "dcl_position o0\ndcl_texcoord o1\nmov o0, v0\nmov o1, v1\n"),
         .clipped = true},
        {.name = "branches and calls", .text = texcoord, .tolerance = 1e-6f,
         .vertex = vs("vs_3_0", "dcl_position o0\ndcl_texcoord o1\nmov o0, v0\nsetp_gt p0, v1, c1\n(p0) mov r0, v2\n"
                      "if_lt v1.y, c0.y\ncall l1\nendif\ncallnz l2, !p0.w\nmov o1, r0\nret\n"
                      "label l1\nadd r0, r0, c3\nret\nlabel l2\nmul r0, r0, c4\nret\n")},
    });
}

// The fixed-function generator's pixel programs for each texture stage operation, and
// the demo effect's, as the HLSL compiler lowers them.
TEST_F(GlslDifferential, GeneratedPixelPrograms)
{
    // Runs its own comparison instead of Check, because the programs come from the generator as
    // Program objects and need constants of their own. An ASSERT that fails ends the whole test,
    // the demo programs at the end included.
    for (int op = 2; op <= 26; ++op) {
        if (op == 22 || op == 23)
            continue;  // bump mapping: not generated
        FixedFunctionState s;
        s.hasDiffuse = true;
        s.texCoordComponents[0] = 2;
        s.texCoordComponents[1] = 2;
        s.textureFactor = 0x80C04020;
        FixedFunctionStage& s0 = s.stages[0];
        s0.colorOp = static_cast<std::uint32_t>(op);
        // The argument modifiers change with op, so that plain and modified arguments both occur:
        // op 9 gives 0x12 here and 0x23 for colorArg2, op 4 gives 2 and 0.
        s0.colorArg1 = 2 | (op % 2 ? 0x10u : 0u);
        s0.colorArg2 = op % 3 ? 0u : 3u | 0x20u;
        s0.colorArg0 = 0;
        s0.alphaOp = static_cast<std::uint32_t>(op == 24 ? 4 : op);
        s0.texCoordIndex = 1;
        s0.boundTexture = 1;
        FixedFunctionStage& s1 = s.stages[1];
        // A second stage without a texture of its own follows, switching between two operations,
        // so that the result of stage 0 also has to pass correctly into a later stage.
        s1.colorOp = static_cast<std::uint32_t>(op % 2 ? 4 : 7);
        s1.colorArg1 = 1;
        s1.colorArg2 = 3;
        s1.alphaOp = 2;
        s1.alphaArg1 = 1;
        // The program and its constants must come from the same key, since the key decides what
        // the program expects to find in the registers.
        FixedFunctionPixelKey key = MakePixelKey(s);
        Program pixel = GeneratePixelProgram(key);
        // A zeroed block, not k_, so that the program sees nothing but what FillPixelConstants
        // writes.
        Constants k;
        FillPixelConstants(s, key, reinterpret_cast<float(*)[4]>(k.floats.data()));
        TestTexture texture;
        // Swapping the two texcoord semantics below leaves the vertex data as it is: the bytes at
        // offset 32, filled from texcoord1, are now fed as TEXCOORD0, and those at offset 16 as
        // TEXCOORD1.
        Draw d;
        d.pixel = &pixel;
        d.constants = &k;
        d.texture = &texture;
        // Stage 0 samples TEXCOORD0: give it the coordinates that stay off texel edges.
        d.elements = {{Usage::PositionT, 0}, {Usage::TexCoord, 1}, {Usage::TexCoord, 0}, {Usage::Color, 0}};
        SCOPED_TRACE("D3DTOP " + std::to_string(op) + "\n" + Dump(pixel));
        Result ref = Interpret(d);
        std::string failure;
        Result gl = RunGl(d, &failure);
        ASSERT_EQ(failure, "");
        int mismatches = 0;
        // The index printed is (y * 16 + x) * 4 + channel, so value 70 is channel 2 of pixel (1,
        // 1).
        for (size_t i = 0; i < ref.rgba.size(); ++i)
            if (!Close(ref.rgba[i], gl.rgba[i], 1e-6f) && mismatches++ < 4)
                ADD_FAILURE() << "value " << i << ": interpreter " << ref.rgba[i] << ", GLSL " << gl.rgba[i];
    }
    // These two are source text, so they go through Check and read the fixture's constants, not
    // those of a generated program.
    Check({
        {"demo lit pass", demoprograms::kLitPixel, 1e-6f},
        {.name = "demo trail pass", .text = demoprograms::kTrailPixel, .tolerance = 1e-6f, .textured = true},
    });
}

}  // namespace
