// The fast paths against the plain code they stand in for: every scene is drawn by a
// renderer on its specialised paths (one thread and several) and by one on the reference
// paths only, and the targets must agree to the bit.
#include <cmath>
#include <functional>
#include <random>

#include "demo_programs.h"
#include "raster/jit/code_cache.h"
#include "raster_fixture.h"
#include "scene.h"

using namespace rastertest;
namespace d = raster::d3d;

namespace {

// Deterministic pseudo-random bytes and values for the scenes.
struct Random {
    // Scenes construct their generator from a fixed seed inside the draw function, so each
    // renderer that runs a scene gets the same vertices and texels. A generator shared between
    // calls would break the comparison.
    std::mt19937 rng;
    explicit Random(unsigned seed) : rng(seed) {}
    float Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }
    std::uint32_t Bits() { return static_cast<std::uint32_t>(rng()); }
    // The bytes are raw, whatever the format. In a half-float target they can also form infinities
    // and NaNs.
    void Fill(Image& image)
    {
        for (auto& b : image.bytes)
            b = static_cast<std::uint8_t>(rng());
    }
};

// What one scene leaves behind: its colour target and depth buffer, byte for byte.
struct Targets {
    // Comparing bytes instead of decoded values makes equal NaN patterns match and tells -0 from
    // +0.
    std::vector<std::uint8_t> color, depth;
};

using SceneFn = std::function<Targets(Renderer&)>;

// The draw function runs once per renderer. The factories below capture their parameters by value
// and build targets, textures and programs anew in each call, so no result of one renderer reaches
// the next.
struct SceneCase {
    std::string name;
    SceneFn draw;
};

// The bytes are copied, so they outlive the scene's images. Without a depth image the vector is
// empty for every renderer, and the depth comparison holds trivially.
Targets Take(const Image& color, const Image* depth = nullptr)
{
    return Targets{color.bytes, depth ? depth->bytes : std::vector<std::uint8_t>{}};
}

void ClearTo(Renderer& r, Image& color, Image* depth, std::uint32_t argb, float z = 1.0f, std::uint32_t stencil = 0)
{
    ClearCall clear;
    // The stencil flag goes with any depth image, also for formats without stencil bits such as
    // D16, and the clear is still expected to return Ok.
    clear.flags = kClearTarget | (depth ? kClearZBuffer | kClearStencil : 0);
    clear.color = argb;
    clear.z = z;
    clear.stencil = stencil;
    clear.viewport = {0, 0, color.surface.width, color.surface.height, 0, 1};
    clear.colorTargets[0] = color.surface;
    if (depth)
        clear.depthStencil = depth->surface;
    EXPECT_EQ(r.Clear(clear), Result::Ok);
}

// Target contents that blending reads: a gradient with varied alpha.
void Backdrop(Image& color, unsigned seed)
{
    // Each byte comes from the seed, alpha included, so factors that read the destination colour
    // or alpha get a different input at nearly every pixel.
    Random rnd(seed);
    rnd.Fill(color);
}

// A src of 0 is no blend factor but the mark for blending switched off, and dst and op are then
// ignored.
struct BlendCase {
    const char* name;
    std::uint32_t src, dst, op;
};

// AllScenes takes entry 1 by its index for the texture format scenes, so the order matters.
// Reverse subtract computes destination minus source, which can go below zero, and the maximum
// ignores its two factors.
constexpr BlendCase kBlends[] = {
    {"opaque", 0, 0, 0},
    {"one-invsrcalpha", d::BLEND_ONE, d::BLEND_INVSRCALPHA, d::BLENDOP_ADD},
    {"srcalpha-invsrcalpha", d::BLEND_SRCALPHA, d::BLEND_INVSRCALPHA, d::BLENDOP_ADD},
    {"one-one", d::BLEND_ONE, d::BLEND_ONE, d::BLENDOP_ADD},
    {"destcolor-zero", d::BLEND_DESTCOLOR, d::BLEND_ZERO, d::BLENDOP_ADD},
    {"invdestalpha-srccolor-revsub", d::BLEND_INVDESTALPHA, d::BLEND_SRCCOLOR, d::BLENDOP_REVSUBTRACT},
    {"max", d::BLEND_ONE, d::BLEND_ONE, d::BLENDOP_MAX},
};

void ApplyBlend(PipelineState& st, const BlendCase& b)
{
    st.alphaBlendEnable = b.src != 0;
    if (b.src) {
        st.srcBlend = b.src;
        st.destBlend = b.dst;
        st.blendOp = b.op;
    }
}

// A pre-transformed vertex with four texture coordinates (texldp, texldb).
struct TexVertex {
    // s starts at byte 20, after 16 bytes of position and 4 of colour, and the whole vertex is 36
    // bytes. DrawTexVertices hard-codes that offset.
    float x, y, z, rhw;
    std::uint32_t color;
    float s, t, r, q;
};

// Draws a triangle list of TexVertex with the rest of `call` as it is.
Result DrawTexVertices(Renderer& r, DrawCall& call, const std::vector<TexVertex>& vs)
{
    // Only the texture coordinate element is replaced, to fetch four components. The position and
    // colour elements stay the caller's and must fit TexVertex, at bytes 0 and 16.
    call.elements[2] = {0, 20, d::DECLTYPE_FLOAT4, 0, 5 /* TEXCOORD */, 0};
    call.primitiveType = d::PT_TRIANGLELIST;
    call.primitiveCount = static_cast<std::uint32_t>(vs.size() / 3);
    // The stream points into the vector, which must stay alive and unchanged until Draw returns.
    call.streams[0] = {reinterpret_cast<const std::uint8_t*>(vs.data()),
                       static_cast<std::uint32_t>(vs.size() * sizeof(TexVertex)), sizeof(TexVertex)};
    return r.Draw(call);
}

// A textured screen quad over the target at a scale that is not one to one, with
// coordinates past [0, 1] so that every address mode has work.
SceneCase TexturedQuad(std::uint32_t targetFormat, std::uint32_t texFormat, std::uint32_t filter,
                       std::uint32_t address, const BlendCase& blend, bool projective)
{
    std::string name = std::string("quad target ") + std::to_string(targetFormat) + " tex " + std::to_string(texFormat) +
                       " filter " + std::to_string(filter) + " address " + std::to_string(address) + " " + blend.name +
                       (projective ? " projective" : "");
    return {name, [=](Renderer& r) {
                // The seed mixes format, address mode and filter, so the texels differ between
                // most scenes but not between renderers.
                Random rnd(targetFormat * 131 + address * 7 + filter);
                Image target(targetFormat, 71, 45);
                Backdrop(target, 3);
                // Neither 13 nor 9 is a power of two, so wrapping a coordinate cannot be done with
                // a bit mask.
                OwnedTexture tex(texFormat, 13, 9);
                rnd.Fill(tex.Level(0));
                auto program = projective ? Program("ps_3_0\ndcl_texcoord v0\ndcl_2d s0\ntexldp oC0, v0, s0\n")
                                          : Program("ps_3_0\ndcl_texcoord v0.xy\ndcl_2d s0\ntexld oC0, v0, s0\n");
                ScreenDraw draw(target, program);
                draw.call.pixelSamplers[0].texture = &tex.texture;
                SamplerState& s = draw.call.pixelSamplers[0].state;
                s.minFilter = s.magFilter = filter;
                s.addressU = s.addressV = address;
                s.borderColor = 0x80FF4020;
                ApplyBlend(draw.call.state, blend);
                if (!projective) {
                    // u runs from -1.3 to 2.2 over 66.8 pixels, which is 3.5 * 13 = 45.5 texels or
                    // about 0.68 texels per pixel. Sample positions therefore drift against the
                    // pixel grid and leave the texture on both sides.
                    draw.Quad(-0.5f, 2.5f, 66.3f, 41.7f, 0xFFFFFFFF, 0.0f, -1.3f, -0.7f, 2.2f, 1.9f);
                    EXPECT_EQ(draw.Run(r), Result::Ok);
                    return Take(target);
                }
                // Four-component coordinates (u q, v q, 0, q) with q varying over the quad.
                auto vtx = [](float x, float y, float u, float v, float q) {
                    // texldp divides by q and so restores u and v at the corners: u = 2 with q =
                    // 2.5 is stored as s = 5, and 5 / 2.5 = 2. Since rhw is 1 throughout, s, t and
                    // q are linear on the screen and the division alone bends the coordinates
                    // between the corners.
                    return TexVertex{x, y, 0.0f, 1.0f, 0xFFFFFFFF, u * q, v * q, 0.0f, q};
                };
                std::vector<TexVertex> vs = {vtx(1, 1, -1.0f, -0.5f, 1.0f),  vtx(70, 1, 2.0f, -0.5f, 2.5f),
                                             vtx(70, 44, 2.0f, 1.5f, 0.5f),  vtx(1, 1, -1.0f, -0.5f, 1.0f),
                                             vtx(70, 44, 2.0f, 1.5f, 0.5f),  vtx(1, 44, -1.0f, 1.5f, 3.0f)};
                EXPECT_EQ(DrawTexVertices(r, draw.call, vs), Result::Ok);
                return Take(target);
            }};
}

// A quad tilted in depth with a mip-mapped texture: the level of detail varies per quad.
SceneCase MipmappedPlane(std::uint32_t minFilter, std::uint32_t magFilter, std::uint32_t mipFilter,
                         std::uint32_t address, float bias, bool texldb)
{
    std::string name = "mip min " + std::to_string(minFilter) + " mag " + std::to_string(magFilter) + " mip " +
                       std::to_string(mipFilter) + " address " + std::to_string(address) + " bias " +
                       std::to_string(bias) + (texldb ? " texldb" : "");
    return {name, [=](Renderer& r) {
                Image target(d::FMT_A8R8G8B8, 64, 48);
                ClearTo(r, target, nullptr, 0xFF000000);
                // Six levels are the full chain: 32x16, 16x8, 8x4, 4x2, 2x1 and 1x1.
                OwnedTexture tex(d::FMT_X8R8G8B8, 32, 16, 6);
                Random rnd(11);
                // Each level gets its own noise, so choosing a neighbouring level changes the
                // picture instead of only blurring it.
                for (std::uint32_t l = 0; l < 6; ++l)
                    rnd.Fill(tex.Level(l));
                auto program = texldb ? Program("ps_3_0\ndcl_texcoord v0\ndcl_2d s0\ntexldb oC0, v0, s0\n")
                                      : Program("ps_3_0\ndcl_texcoord v0.xy\ndcl_2d s0\ntexld oC0, v0, s0\n");
                ScreenDraw draw(target, program);
                draw.call.pixelSamplers[0].texture = &tex.texture;
                SamplerState& s = draw.call.pixelSamplers[0].state;
                s.minFilter = minFilter;
                s.magFilter = magFilter;
                s.mipFilter = mipFilter;
                s.addressU = s.addressV = address;
                s.mipLodBias = bias;
                // As with Direct3D's MAXMIPLEVEL, this is the finest level that may be chosen, so
                // magnified parts read the 16x8 level and not level 0.
                s.maxMipLevel = 1;
                // Far edge at the top: the texture shrinks there and magnifies at the bottom.
                auto vtx = [](float x, float y, float w, float u, float v) {
                    // rhw is 1 / w, with w = 8 at the far edge and 1 at the near one, so
                    // coordinates need perspective correction. The constant 0.75 in q is the bias
                    // that texldb adds to the sampler's: 0.75 + 0.7 = 1.45 in the first texldb
                    // scene. The texld program reads only xy and ignores it.
                    return TexVertex{x, y, 0.5f, 1.0f / w, 0xFFFFFFFF, u, v, 0.0f, 0.75f};
                };
                std::vector<TexVertex> vs = {vtx(20, 2, 8, 0, 0), vtx(44, 2, 8, 6, 0),  vtx(63, 47, 1, 6, 5),
                                             vtx(20, 2, 8, 0, 0), vtx(63, 47, 1, 6, 5), vtx(0, 47, 1, 0, 5)};
                EXPECT_EQ(DrawTexVertices(r, draw.call, vs), Result::Ok);
                return Take(target);
            }};
}

// Glyph quads: point-sampled A4R4G4B4 coverage, alpha test and blending over a backdrop.
SceneCase TextQuads(std::uint32_t alphaFunc)
{
    return {"text alpha func " + std::to_string(alphaFunc), [=](Renderer& r) {
                Image target(d::FMT_X8R8G8B8, 96, 40);
                Backdrop(target, 5);
                OwnedTexture glyphs(d::FMT_A4R4G4B4, 64, 64);
                Random rnd(17);
                rnd.Fill(glyphs.Level(0));
                FixedFunctionCache cache;
                shader::FixedFunctionState s;
                s.pretransformed = true;
                s.hasDiffuse = true;
                s.stages[0].colorOp = 4;  // MODULATE
                s.stages[0].alphaOp = 4;
                s.stages[0].boundTexture = 1;
                ScreenDraw draw(target, cache.Pixel(shader::MakePixelKey(s)));
                draw.call.pixelSamplers[0].texture = &glyphs.texture;
                PipelineState& st = draw.call.state;
                st.alphaBlendEnable = true;
                st.srcBlend = d::BLEND_SRCALPHA;
                st.destBlend = d::BLEND_INVSRCALPHA;
                st.alphaTestEnable = true;
                st.alphaFunc = alphaFunc;
                // A 4-bit alpha n expands to 17 * n, so the reference of 96 falls between 5 (85)
                // and 6 (102). With GREATEREQUAL the first is rejected and the second drawn.
                st.alphaRef = 0x60;
                for (int c = 0; c < 20; ++c) {
                    // Neighbouring quads are 4.5 pixels apart but 7 wide, and rows are 11 apart
                    // but 12 high, so they overlap in small corners where the drawing order shows.
                    // For odd c the quad starts half a pixel off, which shifts the sample points
                    // within the texels.
                    float x = 2.0f + 4.5f * static_cast<float>(c), y = 3.0f + static_cast<float>(c % 3) * 11.0f;
                    float u = static_cast<float>(c % 8) / 8.0f, v = static_cast<float>(c / 8) / 8.0f;
                    // Seven by twelve texels cover as many pixels, so the scale is one to one. The
                    // exclusive or changes only the colour bytes: 19 * 0x00050301 stays below
                    // 0x01000000, and the vertex alpha remains 0xFF.
                    draw.Quad(x - 0.5f, y - 0.5f, x + 7 - 0.5f, y + 12 - 0.5f, 0xFFFFFF00 ^ (c * 0x00050301), 0.0f, u, v,
                              u + 7 / 64.0f, v + 12 / 64.0f);
                }
                EXPECT_EQ(draw.Run(r), Result::Ok);
                return Take(target);
            }};
}

// Many small overlapping triangles at random depths, with optional stencil.
SceneCase DepthTriangles(std::uint32_t depthFormat, std::uint32_t zFunc, bool zWrite, bool stencil)
{
    std::string name = "depth format " + std::to_string(depthFormat) + " func " + std::to_string(zFunc) +
                       (zWrite ? " write" : "") + (stencil ? " stencil" : "");
    return {name, [=](Renderer& r) {
                Image target(d::FMT_A8R8G8B8, 80, 60), depth(depthFormat, 80, 60);
                // Vertex depths spread over 0 to 1, so a start of 0.6 gives both LESS and
                // GREATEREQUAL pixels to pass and to reject from the first triangle on. The
                // stencil starts at 1 to meet the reference below.
                ClearTo(r, target, &depth, 0xFF102030, 0.6f, 1);
                ScreenDraw draw(target, DiffuseProgram(), &depth);
                PipelineState& st = draw.call.state;
                st.zFunc = zFunc;
                st.zWriteEnable = zWrite;
                // The test passes while 1 <= stencil. From 1, a depth pass gives 2 and a depth
                // failure inverts to 254 with eight bits or 14 with four. With the single bit of
                // D15S1 both operations lead to 0, after which the test fails and KEEP leaves the
                // pixel closed for good.
                if (stencil) {
                    st.stencilEnable = true;
                    st.stencilFunc = d::CMP_LESSEQUAL;
                    st.stencilRef = 1;
                    st.stencilPass = d::STENCILOP_INCR;
                    st.stencilZFail = d::STENCILOP_INVERT;
                    st.stencilFail = d::STENCILOP_KEEP;
                }
                Random rnd(depthFormat + zFunc);
                for (int i = 0; i < 300; ++i) {
                    // Vertices may lie outside the 80x60 target, so some triangles are cut by its
                    // borders.
                    float x = rnd.Uniform(-5, 80), y = rnd.Uniform(-5, 60), z = rnd.Uniform(0.0f, 1.0f);
                    std::uint32_t c = rnd.Bits();
                    draw.vertices.push_back({x, y, z, 1, c, 0, 0});
                    // The second vertex gets a depth of its own, which tilts the triangle, so
                    // depth is compared per pixel. Braced lists are evaluated left to right, which
                    // fixes the order of the random draws.
                    draw.vertices.push_back({x + rnd.Uniform(-9, 9), y + rnd.Uniform(-9, 9), rnd.Uniform(0.0f, 1.0f), 1, c, 0, 0});
                    draw.vertices.push_back({x + rnd.Uniform(-9, 9), y + rnd.Uniform(-9, 9), z, 1, c ^ 0xFFFFFF, 0, 0});
                }
                EXPECT_EQ(draw.Run(r), Result::Ok);
                return Take(target, &depth);
            }};
}

// The effect's lit pass and trail pass as the demo draws them: long, thin and
// overlapping triangles, nrm/pow lighting, projective sampling and blending.
// Clip-space vertices through a pass-through vertex program.
struct ClipVertex {
    // The four vectors lie at bytes 0, 16, 32 and 48, which the elements in EffectPass repeat as
    // numbers. Position comes first, then a, b and c as texture coordinates 0, 1 and 2.
    float x, y, z, w;
    float a[4], b[4], c[4];
};

SceneCase EffectPass(bool trail)
{
    return {trail ? "effect trail pass" : "effect lit pass", [=](Renderer& r) {
                Image target(d::FMT_A8R8G8B8, 96, 96), depth(d::FMT_D16, 96, 96);
                ClearTo(r, target, &depth, 0x00000000, 1.0f);
                // This overwrites the cleared colour, so of the clear only the depth of 1 remains.
                // The order matters, because a clear after it would leave the blending a flat
                // target.
                Backdrop(target, 23);
                OwnedTexture source(d::FMT_A8R8G8B8, 96, 96);
                Random rnd(trail ? 29 : 31);
                rnd.Fill(source.Level(0));
                DrawCall call;
                call.elements[0] = {0, 0, d::DECLTYPE_FLOAT4, 0, 0 /* POSITION */, 0};
                call.elements[1] = {0, 16, d::DECLTYPE_FLOAT4, 0, 5 /* TEXCOORD */, 0};
                call.elements[2] = {0, 32, d::DECLTYPE_FLOAT4, 0, 5, 1};
                call.elements[3] = {0, 48, d::DECLTYPE_FLOAT4, 0, 5, 2};
                call.elementCount = 4;
                call.vertexProgram = Program(
                    "vs_3_0\ndcl_position v0\ndcl_texcoord v1\ndcl_texcoord1 v2\ndcl_texcoord2 v3\n"
                    "dcl_position o0\ndcl_texcoord o1\ndcl_texcoord1 o2\ndcl_texcoord2 o3\n"
                    "mov o0, v0\nmov o1, v1\nmov o2, v2\nmov o3, v3\n");
                call.pixelProgram = Program(trail ? demoprograms::kTrailPixel : demoprograms::kLitPixel);
                // The lit program reads c0, a vector of about unit length, and c1 from here. Its
                // c2 to c4, and the trail program's c0, are set by def in the program text and
                // take precedence over these values.
                float constants[8][4] = {{0.3f, 0.8f, -0.52f, 0}, {0.9f, 0.5f, 0.2f, 1}};
                call.pixelConstants.floats = &constants[0][0];
                call.pixelConstants.floatCount = 8;
                call.pixelSamplers[0].texture = &source.texture;
                SamplerState& s = call.pixelSamplers[0].state;
                s.minFilter = s.magFilter = d::TEXF_LINEAR;
                s.addressU = s.addressV = d::TADDRESS_CLAMP;
                call.colorTargets[0] = target.surface;
                call.depthStencil = depth.surface;
                call.state.viewport = {0, 0, 96, 96, 0, 1};
                call.state.cullMode = d::CULL_NONE;
                // The trail tests depth but does not write it. The depth buffer is compared all
                // the same, so a stray write on either path would show.
                if (trail) {
                    call.state.zWriteEnable = false;
                    call.state.alphaBlendEnable = true;
                    call.state.srcBlend = d::BLEND_ONE;
                    call.state.destBlend = d::BLEND_INVSRCALPHA;
                }
                std::vector<ClipVertex> vs;
                for (int i = 0; i < 120; ++i) {
                    // A long sliver from a point near the centre to a far one, in perspective.
                    float w0 = rnd.Uniform(1.0f, 3.0f), w1 = rnd.Uniform(1.0f, 3.0f);
                    float x0 = rnd.Uniform(-0.3f, 0.3f), y0 = rnd.Uniform(-0.3f, 0.3f);
                    float x1 = rnd.Uniform(-1.2f, 1.2f), y1 = rnd.Uniform(-1.2f, 1.2f);
                    // One unit of x is 48 pixels in this viewport, so the sliver's far end is 0.24
                    // to 3.84 pixels wide. Many triangles thus cover few pixel centres or none.
                    float spread = rnd.Uniform(0.005f, 0.08f);
                    // Multiplying by w cancels the later division, so x0, y0 and the depths 0.3,
                    // 0.5 and 0.7 are the values on the screen. The two ends have different w,
                    // which makes interpolation perspective. Positions up to 1.2 pass the clip
                    // edge at 1.
                    ClipVertex v[3] = {{x0 * w0, y0 * w0, 0.3f * w0, w0, {}, {}, {}},
                                       {x1 * w1, y1 * w1, 0.5f * w1, w1, {}, {}, {}},
                                       {(x1 + spread) * w1, (y1 - spread) * w1, 0.7f * w1, w1, {}, {}, {}}};
                    for (ClipVertex& cv : v) {
                        for (int k = 0; k < 4; ++k) {
                            cv.a[k] = rnd.Uniform(-1.0f, 1.0f);
                            cv.b[k] = rnd.Uniform(-1.0f, 1.0f);
                            cv.c[k] = rnd.Uniform(0.0f, 1.0f);
                        }
                        if (trail) {
                            // Projective coordinates into the source: (x, y, 0, w) shaped.
                            cv.a[3] = cv.w;
                            cv.a[0] = (cv.x + cv.w) * 0.5f;
                            cv.a[1] = (cv.w - cv.y) * 0.5f;
                            // w is at least 1 and the factor at least 0.8, so the second
                            // projective division never meets zero.
                            cv.b[3] = cv.w * rnd.Uniform(0.8f, 1.2f);
                        }
                        vs.push_back(cv);
                    }
                }
                call.streams[0] = {reinterpret_cast<const std::uint8_t*>(vs.data()),
                                   static_cast<std::uint32_t>(vs.size() * sizeof(ClipVertex)), sizeof(ClipVertex)};
                call.primitiveType = d::PT_TRIANGLELIST;
                call.primitiveCount = static_cast<std::uint32_t>(vs.size() / 3);
                EXPECT_EQ(r.Draw(call), Result::Ok);
                return Take(target, &depth);
            }};
}

// The lit, textured torus of the golden image: fixed-function programs, trilinear filtering.
SceneCase Torus(int rings, int sides, std::uint32_t cull)
{
    return {"torus " + std::to_string(rings) + "x" + std::to_string(sides) + " cull " + std::to_string(cull),
            [=](Renderer& r) {
                rasterscene::Scene scene(rings, sides);
                Image color(d::FMT_X8R8G8B8, 160, 120), depth(d::FMT_D24S8, 160, 120);
                ClearTo(r, color, &depth, 0xFF101820);
                DrawCall call = scene.MakeCall(color.surface, depth.surface);
                // Without culling the far side of the torus is rasterised too, and the depth test
                // has to sort it out.
                call.state.cullMode = cull;
                EXPECT_EQ(r.Draw(call), Result::Ok);
                return Take(color, &depth);
            }};
}

// Triangles of both windings through programs that read the pixel position and face,
// kill pixels, or take differences inside quads; depth after the program.
SceneCase PositionFaceKill(const char* name, const char* program)
{
    // The program is captured as a bare pointer and read at each draw, so callers must pass text
    // that outlives the scene, such as a string literal.
    return {name, [=](Renderer& r) {
                Image target(d::FMT_A8R8G8B8, 60, 44), depth(d::FMT_D24S8, 60, 44);
                ClearTo(r, target, &depth, 0xFF203040, 0.8f);
                ScreenDraw draw(target, Program(program), &depth);
                draw.call.state.zFunc = d::CMP_LESS;
                Random rnd(43);
                for (int i = 0; i < 60; ++i) {
                    float x = rnd.Uniform(-4, 60), y = rnd.Uniform(-4, 44), z = rnd.Uniform(0.0f, 1.0f);
                    std::uint32_t c = rnd.Bits();
                    draw.vertices.push_back({x, y, z, 1, c, 0, 0});
                    draw.vertices.push_back({x + rnd.Uniform(-14, 14), y + rnd.Uniform(-14, 14), z, 1, c, 0, 0});
                    // The third vertex mirrors the depth and inverts the colour, so both vary
                    // across the triangle. The cleared depth of 0.8 with LESS then cuts many
                    // triangles part way.
                    draw.vertices.push_back({x + rnd.Uniform(-14, 14), y + rnd.Uniform(-14, 14), 1 - z, 1, ~c, 0, 0});
                }
                EXPECT_EQ(draw.Run(r), Result::Ok);
                return Take(target, &depth);
            }};
}

SceneCase WriteMaskAndSeparateAlpha(std::uint32_t targetFormat, std::uint32_t mask)
{
    return {"write mask " + std::to_string(mask) + " target " + std::to_string(targetFormat), [=](Renderer& r) {
                Image target(targetFormat, 40, 24);
                Backdrop(target, 41);
                ScreenDraw draw(target, DiffuseProgram());
                PipelineState& st = draw.call.state;
                // The bits are red 1, green 2, blue 4 and alpha 8: mask 0x7 keeps the old alpha,
                // and 0x9 writes red and alpha only.
                st.colorWriteEnable = mask;
                st.alphaBlendEnable = true;
                st.srcBlend = d::BLEND_SRCALPHA;
                st.destBlend = d::BLEND_INVSRCALPHA;
                st.separateAlphaBlendEnable = true;
                st.srcBlendAlpha = d::BLEND_ONE;
                st.destBlendAlpha = d::BLEND_INVSRCALPHA;
                draw.Quad(0.5f, 0.5f, 39.2f, 23.3f, 0x80C04020);
                // This quad lies within the first, so its blending reads what the first one wrote,
                // after masking and conversion to the target format.
                draw.Quad(3.5f, 2.0f, 21.0f, 20.0f, 0x30FF00FF);
                EXPECT_EQ(draw.Run(r), Result::Ok);
                return Take(target);
            }};
}

std::vector<SceneCase> AllScenes()
{
    std::vector<SceneCase> scenes;
    for (std::uint32_t target : {d::FMT_X8R8G8B8, d::FMT_A8R8G8B8, d::FMT_R5G6B5, d::FMT_A16B16G16R16F})
        for (const BlendCase& b : kBlends)
            scenes.push_back(TexturedQuad(target, d::FMT_A8R8G8B8, d::TEXF_LINEAR, d::TADDRESS_WRAP, b, false));
    // The address modes are consecutive numbers from WRAP to MIRRORONCE, so the loop visits all
    // five. With four formats, two filters and both projection choices this makes 80 scenes.
    for (std::uint32_t tex : {d::FMT_A8R8G8B8, d::FMT_X8R8G8B8, d::FMT_A4R4G4B4, d::FMT_R5G6B5})
        for (std::uint32_t filter : {d::TEXF_POINT, d::TEXF_LINEAR})
            for (std::uint32_t address = d::TADDRESS_WRAP; address <= d::TADDRESS_MIRRORONCE; ++address)
                for (bool projective : {false, true})
                    scenes.push_back(TexturedQuad(d::FMT_X8R8G8B8, tex, filter, address, kBlends[1], projective));
    // The magnification filter stays linear while the minification filter changes, so in half of
    // these 18 scenes the two differ and the level of detail decides which one applies.
    for (std::uint32_t mip : {d::TEXF_NONE, d::TEXF_POINT, d::TEXF_LINEAR})
        for (std::uint32_t address : {d::TADDRESS_WRAP, d::TADDRESS_CLAMP, d::TADDRESS_MIRROR})
            for (std::uint32_t min : {d::TEXF_POINT, d::TEXF_LINEAR})
                scenes.push_back(MipmappedPlane(min, d::TEXF_LINEAR, mip, address, 0.0f, false));
    scenes.push_back(MipmappedPlane(d::TEXF_LINEAR, d::TEXF_POINT, d::TEXF_LINEAR, d::TADDRESS_WRAP, 0.7f, true));
    scenes.push_back(MipmappedPlane(d::TEXF_LINEAR, d::TEXF_LINEAR, d::TEXF_POINT, d::TADDRESS_CLAMP, -0.3f, true));
    for (std::uint32_t func : {d::CMP_GREATEREQUAL, d::CMP_LESS, d::CMP_NOTEQUAL})
        scenes.push_back(TextQuads(func));
    // ALWAYS runs without depth writes, so there the depth buffer must come back exactly as
    // cleared.
    for (std::uint32_t format : {d::FMT_D16, d::FMT_D24S8, d::FMT_D24X8, d::FMT_D32, d::FMT_D32F_LOCKABLE, d::FMT_D15S1})
        for (std::uint32_t func : {d::CMP_LESS, d::CMP_GREATEREQUAL, d::CMP_ALWAYS})
            scenes.push_back(DepthTriangles(format, func, func != d::CMP_ALWAYS, false));
    for (std::uint32_t format : {d::FMT_D24S8, d::FMT_D15S1, d::FMT_D24X4S4})
        scenes.push_back(DepthTriangles(format, d::CMP_LESSEQUAL, true, true));
    scenes.push_back(EffectPass(false));
    scenes.push_back(EffectPass(true));
    scenes.push_back(Torus(48, 24, d::CULL_CCW));
    scenes.push_back(Torus(96, 48, d::CULL_NONE));
    // r1 holds vPos.x - 7 in all components and texkill drops negative values, so columns 0 to 6
    // stay untouched in colour and depth, while column 7 gives 0 and is kept.
    scenes.push_back(PositionFaceKill("position, face and kill", R"(ps_3_0
dcl_color v0
def c0, 0.03, 0.02, 0.5, -7
mul r0.xy, vPos.xy, c0.xy
mul r0.z, vFace, c0.z
add r0.z, r0.z, c0.z
add r1, vPos.x, c0.w
texkill r1
mad oC0, v0, r0.xyzz, r0
)"));
    // dsx and dsy subtract neighbours within a 2x2 block, so at triangle edges the program must
    // also run for pixels that are not covered.
    scenes.push_back(PositionFaceKill("derivatives in quads", R"(ps_3_0
dcl_color v0
mul r0, v0, vPos.xyxy
dsx r1, r0
dsy r2, r0
add oC0, r1, r2
)"));
    // X8R8G8B8 has no alpha to store and A1R5G5B5 has a single bit, so the masks with alpha meet
    // three different kinds of alpha channel.
    for (std::uint32_t mask : {0xFu, 0x7u, 0x9u})
        for (std::uint32_t target : {d::FMT_A8R8G8B8, d::FMT_X8R8G8B8, d::FMT_A1R5G5B5})
            scenes.push_back(WriteMaskAndSeparateAlpha(target, mask));
    return scenes;
}

TEST(FastPaths, EveryScenePixelForPixelAsTheReferencePaths)
{
    // The renderers live through all scenes, so anything they keep between draws is exercised as
    // well, and a scene may behave differently when run alone.
    Renderer reference(1, Paths::Reference), fastOne(1, Paths::Fast), fastMany(4, Paths::Fast);
    for (const SceneCase& scene : AllScenes()) {
        SCOPED_TRACE(scene.name);
        Targets expected = scene.draw(reference);
        Targets one = scene.draw(fastOne);
        Targets many = scene.draw(fastMany);
        // The separate messages narrow a failure down: if only the four-thread check fails, the
        // cause lies in dividing the work, not in the specialised code.
        EXPECT_TRUE(one.color == expected.color && one.depth == expected.depth) << "one thread";
        EXPECT_TRUE(many.color == expected.color && many.depth == expected.depth) << "four threads";
    }
}

}  // namespace

// The compiled tier against the interpreter: every scene, both instruction sets, one
// thread and four.
TEST(CompiledTier, EveryScenePixelForPixelAsTheInterpreter)
{
    if (raster::jit::HostIsa() == raster::jit::Isa::None)
        GTEST_SKIP() << "no compiled tier on this CPU";
    // There are two baselines, so that each compiled renderer is compared with the interpreter on
    // the same kind of paths. A difference then comes from the compiled code and not from the
    // choice of paths.
    Renderer interpreter(1, Paths::Fast, Tier::Interpreter), reference(1, Paths::Reference, Tier::Interpreter);
    Renderer compiled(1, Paths::Fast, Tier::Compiled), compiledMany(4, Paths::Fast, Tier::Compiled);
    Renderer sse2(1, Paths::Fast, Tier::CompiledSse2), compiledReference(1, Paths::Reference, Tier::Compiled);
    for (const SceneCase& scene : AllScenes()) {
        SCOPED_TRACE(scene.name);
        const Targets expected = scene.draw(interpreter);
        const Targets referenceExpected = scene.draw(reference);
        // The first entry names std::pair to fix the element type, which the two braced entries
        // after it take on.
        for (auto [renderer, what] : {std::pair{&compiled, "native"}, {&compiledMany, "four threads"}, {&sse2, "sse2"}}) {
            const Targets got = scene.draw(*renderer);
            EXPECT_TRUE(got.color == expected.color && got.depth == expected.depth) << what;
        }
        const Targets got = scene.draw(compiledReference);
        EXPECT_TRUE(got.color == referenceExpected.color && got.depth == referenceExpected.depth) << "reference paths";
    }
    // If the compiled renderers had quietly used the interpreter, all comparisons above would pass
    // without testing anything. The count of compilations in the shared cache rules that out.
    EXPECT_GT(raster::jit::CodeCache::Shared().counters().compiles, 10u) << "the scenes ran compiled code";
}
