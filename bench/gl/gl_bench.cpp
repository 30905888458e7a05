// The GL backend against plain GL on the same driver. Each pass is drawn twice: through
// gl::CreateBackend as the runtime drives it (raster::DrawCall and mirrored resources),
// and by a small harness here that sets up the same program (the emitter's GLSL), buffers
// and textures once and then only clears and draws. The difference is the backend's own
// cost. Every iteration ends with glFinish, so the driver's work is in the time.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include "demo_passes.h"
#include "demo_programs.h"
#include "gl_fixture.h"
#include "shader/glsl/glsl.h"

using namespace gltest;
namespace d = raster::d3d;

namespace {

// Direct GL: a program from the emitter's sources, and the uniform blocks it reads.
struct DirectProgram {
    GLuint program = 0;
    // Uniform buffers, one per block: index i sits on uniform binding point i. Only block 4 is
    // written after creation, by Parameters; the other four stay zero.
    GLuint blocks[5] = {};

    // Needs a current context, so a caller runs MakeCurrent on a GlDevice first. It compiles and
    // links the two stages, then creates the uniform buffers and leaves them bound; the program
    // itself is not made current here, the caller does that with glUseProgram.
    DirectProgram(const std::string& vs, const std::string& ps)
    {
        GLuint stages[2] = {glCreateShader(GL_VERTEX_SHADER), glCreateShader(GL_FRAGMENT_SHADER)};
        const char* text[2] = {vs.c_str(), ps.c_str()};
        program = glCreateProgram();
        for (int i = 0; i < 2; ++i) {
            glShaderSource(stages[i], 1, &text[i], nullptr);
            glCompileShader(stages[i]);
            glAttachShader(program, stages[i]);
        }
        glLinkProgram(program);
        // Deleting after the link only flags the shaders: GL keeps an attached shader until its
        // program is deleted, so ~DirectProgram frees them along with the program.
        for (GLuint s : stages)
            glDeleteShader(s);
        // Sizes in bytes by binding point. The last must hold the array Parameters uploads: 44
        // floats of 4 bytes are 176.
        const GLsizeiptr sizes[5] = {4096, 3584, 512, 512, 176};
        glCreateBuffers(5, blocks);
        for (int i = 0; i < 5; ++i) {
            // The zeroed vector gives each block defined contents; glNamedBufferData with a null
            // pointer would leave them undefined.
            std::vector<std::uint8_t> zero(static_cast<std::size_t>(sizes[i]));
            glNamedBufferData(blocks[i], sizes[i], zero.data(), GL_STATIC_DRAW);
            // The indexed bindings belong to the context, not to the program, so a second
            // DirectProgram built on the same context would take over all five points. Each
            // benchmark builds just one.
            glBindBufferBase(GL_UNIFORM_BUFFER, static_cast<GLuint>(i), blocks[i]);
        }
    }
    // Runs while the context still exists, because each benchmark declares its GlDevice before the
    // program and locals are destroyed in reverse order.
    ~DirectProgram()
    {
        glDeleteProgram(program);
        glDeleteBuffers(5, blocks);
    }
    // Fills block 4 for a target of the given pixel size; call it once before drawing, with the
    // size of the DirectTarget. The order of the values has to match the block the emitted shaders
    // declare.
    void Parameters(float width, float height)
    {
        // Entries without an initialiser are zero. For a 512x512 target the first two are 1/512 =
        // 0.00195313 and -0.9921875/512 = -0.00193787, the sign turning y over.
        float p[44] = {1 / width, -(1 - 2 / 256.0f) / height, 0, 0, 0, 0, width, height, 1, 0, 0, 0, 0, 8};
        glNamedBufferSubData(blocks[4], 0, sizeof p, p);
    }
};

// Lists usage and usage index of the call's first elementCount vertex elements in declaration
// order; offsets and types are dropped. The cast relies on shader::Usage numbering its values as
// the vertex elements do.
std::vector<shader::Semantic> Semantics(const DrawCall& call)
{
    std::vector<shader::Semantic> s;
    for (std::uint32_t i = 0; i < call.elementCount; ++i)
        s.push_back({static_cast<shader::Usage>(call.elements[i].usage), call.elements[i].usageIndex});
    return s;
}

// The emitter's program for a pre-transformed draw.
std::unique_ptr<DirectProgram> PretransformedProgram(const DrawCall& call)
{
    std::string vs, ps, why;
    const auto elements = Semantics(call);
    std::vector<shader::Semantic> outputs;
    // The vertex stage takes every element, but the transformed position is left out of what it
    // hands on: it is not an interpolated input of the pixel stage. The rest keep their order, so
    // the pixel stage is emitted for the same list.
    for (const auto& s : elements)
        if (s.usage != shader::Usage::PositionT)
            outputs.push_back(s);
    shader::glsl::EmitPretransformedVertex(elements, {}, &vs, &why);
    shader::glsl::EmitPixel(raster::SourceOf(*call.pixelProgram), outputs, {}, &ps, &why);
    return std::make_unique<DirectProgram>(vs, ps);
}

// The counterpart for a call with its own vertex program, which must be set since it is
// dereferenced. The pixel stage is emitted against the outputs of that very vertex program, so the
// interfaces of the two stages agree when linked.
std::unique_ptr<DirectProgram> TransformedProgram(const DrawCall& call)
{
    std::string vs, ps, why;
    const shader::Program& vertex = raster::SourceOf(*call.vertexProgram);
    shader::glsl::EmitVertex(vertex, {}, &vs, &why);
    shader::glsl::EmitPixel(raster::SourceOf(*call.pixelProgram), shader::glsl::VertexOutputs(vertex), {}, &ps, &why);
    return std::make_unique<DirectProgram>(vs, ps);
}

// A colour target (and depth) as a framebuffer.
struct DirectTarget {
    // depth stays 0 when the target is made without a depth buffer, and the destructor then skips
    // it.
    GLuint fbo = 0, color = 0, depth = 0;
    // Besides creating the framebuffer this sets context state the timed loops depend on: draw
    // framebuffer, clip control and viewport. They never set it again, so the target has to be
    // made after MakeCurrent, whose clear runs through the backend on the same context.
    DirectTarget(GLsizei w, GLsizei h, bool withDepth)
    {
        glCreateTextures(GL_TEXTURE_2D, 1, &color);
        glTextureStorage2D(color, 1, GL_RGBA8, w, h);
        glCreateFramebuffers(1, &fbo);
        glNamedFramebufferTexture(fbo, GL_COLOR_ATTACHMENT0, color, 0);
        if (withDepth) {
            glCreateTextures(GL_TEXTURE_2D, 1, &depth);
            // Sixteen bits, the same depth precision as the D16 surface of the backend's trail
            // pass.
            glTextureStorage2D(depth, 1, GL_DEPTH_COMPONENT16, w, h);
            glNamedFramebufferTexture(fbo, GL_DEPTH_ATTACHMENT, depth, 0);
        }
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
        // Direct3D's conventions: origin at the upper left and clip-space depth from 0 to 1
        // instead of GL's -1 to 1.
        glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
        glViewport(0, 0, w, h);
    }
    ~DirectTarget()
    {
        glDeleteFramebuffers(1, &fbo);
        glDeleteTextures(1, &color);
        if (depth)
            glDeleteTextures(1, &depth);
    }
};

// A BGRA8 texture of a pattern, linear and clamped.
GLuint DirectTexture(GLsizei w, GLsizei h)
{
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    // Alpha is 0x80 throughout; red is x, green is y and blue is x ^ y, each modulo 256. Pixel (5,
    // 3) becomes 0x80050306. FillPattern writes the same values, so both sides sample the same
    // image.
    for (GLsizei y = 0; y < h; ++y)
        for (GLsizei x = 0; x < w; ++x)
            pixels[static_cast<std::size_t>(y * w + x)] = 0x80000000u | (x & 0xFF) << 16 | (y & 0xFF) << 8 | ((x ^ y) & 0xFF);
    GLuint t;
    glCreateTextures(GL_TEXTURE_2D, 1, &t);
    glTextureStorage2D(t, 1, GL_RGBA8, w, h);
    // With the reversed packed type, BGRA reads each 32-bit value as 0xAARRGGBB, so the pattern
    // needs no conversion here: 0x80050306 arrives as alpha 0x80, red 5, green 3, blue 6.
    glTextureSubImage2D(t, 0, 0, 0, w, h, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels.data());
    glTextureParameteri(t, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTextureParameteri(t, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTextureParameteri(t, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTextureParameteri(t, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return t;
}

// Fills level 0 only, and assumes a format of four bytes a pixel. Rows are addressed by the
// surface's pitch, which need not equal width * 4.
void FillPattern(OwnedTexture& tex)
{
    Image& level = tex.Level(0);
    for (std::uint32_t y = 0; y < level.surface.height; ++y)
        for (std::uint32_t x = 0; x < level.surface.width; ++x) {
            std::uint32_t c = 0x80000000u | ((x & 0xFF) << 16) | ((y & 0xFF) << 8) | ((x ^ y) & 0xFF);
            std::memcpy(level.bytes.data() + y * level.surface.pitch + x * 4, &c, 4);
        }
}

// Vertex input of a pre-transformed ScreenVertex stream.
GLuint ScreenVertexArray(GLuint buffer)
{
    GLuint vao;
    glCreateVertexArrays(1, &vao);
    glVertexArrayVertexBuffer(vao, 0, buffer, 0, sizeof(ScreenVertex));
    // Attribute locations follow the element order the vertex stage was emitted for: position with
    // rhw in bytes 0 to 15, colour in 16 to 19, texture coordinates from 20.
    glVertexArrayAttribFormat(vao, 0, 4, GL_FLOAT, GL_FALSE, 0);
    // GL_BGRA in place of a component count swaps red and blue while fetching, as a 0xAARRGGBB
    // colour lies in memory as B, G, R, A. GL accepts it only with normalisation on for this type.
    glVertexArrayAttribFormat(vao, 1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, 16);
    glVertexArrayAttribFormat(vao, 2, 2, GL_FLOAT, GL_FALSE, 20);
    for (GLuint i = 0; i < 3; ++i) {
        glVertexArrayAttribBinding(vao, i, 0);
        glEnableVertexArrayAttrib(vao, i);
    }
    return vao;
}

// The direct harness draws on a backend's context: one clear makes it current.
void MakeCurrent(GlDevice& dev)
{
    Image& target = dev.Target(d::FMT_X8R8G8B8, 8, 8);
    raster::ClearCall clear;
    clear.flags = raster::kClearTarget;
    clear.colorTargets[0] = target.surface;
    clear.viewport = {0, 0, 8, 8, 0, 1};
    dev.Clear(clear);
}

// True means the case is already marked as skipped and the caller must return at once. It is asked
// before a GlDevice is made, since that needs the context being probed for.
bool Skip(benchmark::State& state)
{
    if (gl::Probe())
        return false;
    state.SkipWithError("no OpenGL 4.5 context here");
    return true;
}

// ----------------------------------------------------------------------------------------
// Per-draw cost: 1,000 small triangles (a few pixels each) per iteration, the same state
// (arg 0) or a texture and the blend state changing every draw (arg 1).

constexpr int kDraws = 1000;

std::vector<ScreenVertex> SmallTriangles()
{
    std::vector<ScreenVertex> v;
    for (int i = 0; i < kDraws; ++i) {
        // A grid of 40 columns at a pitch of 12 pixels; i / 40 is an integer division giving the
        // row. The last triangle, i = 999, is in column 39, row 24, at (472, 292), so with legs of
        // 4 pixels the whole set stays inside the 512x512 target and no triangles overlap.
        const float x = float(i % 40) * 12.0f + 4, y = float(i / 40) * 12.0f + 4;
        v.push_back({x, y, 0, 1, 0xFFFF8040, 0, 0});
        v.push_back({x + 4, y, 0, 1, 0xFFFF8040, 1, 0});
        v.push_back({x, y + 4, 0, 1, 0xFFFF8040, 0, 1});
    }
    return v;
}

// One vertex buffer holds all the triangles and one DrawCall is reused; between draws only its
// start vertex changes, plus texture and blending in the changing case. The vertex data and both
// textures must outlive the loop because the call refers to them by pointer.
void DrawsThroughBackend(benchmark::State& state)
{
    if (Skip(state))
        return;
    const bool changing = state.range(0) != 0;
    GlDevice dev;
    Image& target = dev.Target(d::FMT_X8R8G8B8, 512, 512);
    OwnedTexture& a = dev.Texture(d::FMT_A8R8G8B8, 64, 64);
    OwnedTexture& b = dev.Texture(d::FMT_A8R8G8B8, 64, 64);
    FillPattern(a);
    FillPattern(b);
    const std::vector<ScreenVertex> v = SmallTriangles();
    const auto& vb = dev.Buffer(v.data(), v.size() * sizeof(ScreenVertex));
    Screen draw(target, TextureProgram());
    draw.call.streams[0] = {vb.data(), std::uint32_t(vb.size()), sizeof(ScreenVertex)};
    draw.call.primitiveType = d::PT_TRIANGLELIST;
    draw.call.primitiveCount = 1;
    draw.call.pixelSamplers[0].texture = &a.texture;
    draw.call.state.srcBlend = d::BLEND_SRCALPHA;
    draw.call.state.destBlend = d::BLEND_INVSRCALPHA;
    for (auto _ : state) {
        for (int i = 0; i < kDraws; ++i) {
            // Triangle i owns vertices 3i to 3i + 2; the last draw reads 2997 to 2999 of 3,000.
            draw.call.startVertex = std::uint32_t(3 * i);
            if (changing) {
                // Even draws use texture a without blending, odd ones b with it. As kDraws is
                // even, the step from the last draw to the first of the next iteration is a change
                // too. Both textures hold the same pattern, so only the binding differs.
                draw.call.pixelSamplers[0].texture = i % 2 ? &b.texture : &a.texture;
                draw.call.state.alphaBlendEnable = i % 2;
            }
            dev.Draw(draw.call);
        }
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * kDraws);
}
BENCHMARK(DrawsThroughBackend)->ArgNames({"changing"})->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The same triangles and the same alternation as DrawsThroughBackend, with every object created
// and bound before the loop, so that an unchanged draw is a single glDrawArrays.
void DrawsDirect(benchmark::State& state)
{
    if (Skip(state))
        return;
    const bool changing = state.range(0) != 0;
    GlDevice dev;  // a context of the same kind
    MakeCurrent(dev);
    Image& target = dev.Target(d::FMT_X8R8G8B8, 8, 8);
    // Never drawn: its call only tells PretransformedProgram which vertex elements and pixel
    // program to emit GLSL for. That is why an 8x8 target is enough.
    Screen shape(target, TextureProgram());
    auto program = PretransformedProgram(shape.call);
    DirectTarget fb(512, 512, false);
    program->Parameters(512, 512);
    const GLuint textures[2] = {DirectTexture(64, 64), DirectTexture(64, 64)};
    const std::vector<ScreenVertex> v = SmallTriangles();
    GLuint buffer;
    glCreateBuffers(1, &buffer);
    glNamedBufferData(buffer, GLsizeiptr(v.size() * sizeof(ScreenVertex)), v.data(), GL_STATIC_DRAW);
    const GLuint vao = ScreenVertexArray(buffer);
    glBindVertexArray(vao);
    glUseProgram(program->program);
    glBindTextureUnit(0, textures[0]);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    for (auto _ : state) {
        for (int i = 0; i < kDraws; ++i) {
            if (changing) {
                glBindTextureUnit(0, textures[i % 2]);
                if (i % 2)
                    glEnable(GL_BLEND);
                else
                    glDisable(GL_BLEND);
            }
            glDrawArrays(GL_TRIANGLES, 3 * i, 3);
        }
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * kDraws);
    // Deleted by hand while dev, and with it the context, is still alive; program and fb follow in
    // their destructors.
    glDeleteVertexArrays(1, &vao);
    glDeleteBuffers(1, &buffer);
    glDeleteTextures(2, textures);
}
BENCHMARK(DrawsDirect)->ArgNames({"changing"})->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

// ----------------------------------------------------------------------------------------
// The demo's composite: a 512x512 render target drawn as a pre-transformed quad over the
// back buffer, linear and clamped, blended ONE / INVSRCALPHA, after a clear.

void CompositeThroughBackend(benchmark::State& state)
{
    if (Skip(state))
        return;
    const auto w = std::uint32_t(state.range(0)), h = std::uint32_t(state.range(1));
    GlDevice dev;
    OwnedTexture& composite = dev.Texture(d::FMT_A8R8G8B8, 512, 512);
    FillPattern(composite);
    Image& back = dev.Target(d::FMT_X8R8G8B8, w, h);
    Screen draw(back, TextureProgram());
    draw.call.pixelSamplers[0].texture = &composite.texture;
    SamplerState& s = draw.call.pixelSamplers[0].state;
    s.minFilter = s.magFilter = d::TEXF_LINEAR;
    s.addressU = s.addressV = d::TADDRESS_CLAMP;
    draw.call.state.alphaBlendEnable = true;
    draw.call.state.srcBlend = d::BLEND_ONE;
    draw.call.state.destBlend = d::BLEND_INVSRCALPHA;
    // Direct3D 9 puts pixel centres at whole coordinates, so the quad is moved by half a pixel. At
    // 512 wide it runs from -0.5 to 511.5 and covers pixels 0 to 511 exactly, each centre falling
    // on a texel centre.
    draw.Quad(-0.5f, -0.5f, float(w) - 0.5f, float(h) - 0.5f, 0xFFFFFFFF);
    raster::ClearCall clear;
    clear.flags = raster::kClearTarget;
    clear.colorTargets[0] = back.surface;
    clear.viewport = {0, 0, w, h, 0, 1};
    for (auto _ : state) {
        dev.Clear(clear);
        draw.Run(dev);
        glFinish();
    }
    // Items are target pixels, which makes the two sizes comparable: 262,144 an iteration at
    // 512x512 and 2,073,600 at 1920x1080.
    state.SetItemsProcessed(state.iterations() * w * h);
}
BENCHMARK(CompositeThroughBackend)->ArgNames({"w", "h"})->Args({512, 512})->Args({1920, 1080})->Unit(benchmark::kMicrosecond)->UseRealTime();

void CompositeDirect(benchmark::State& state)
{
    if (Skip(state))
        return;
    const auto w = GLsizei(state.range(0)), h = GLsizei(state.range(1));
    GlDevice dev;
    MakeCurrent(dev);
    Image& shapeTarget = dev.Target(d::FMT_X8R8G8B8, 8, 8);
    Screen shape(shapeTarget, TextureProgram());
    auto program = PretransformedProgram(shape.call);
    DirectTarget fb(w, h, false);
    program->Parameters(float(w), float(h));
    const GLuint texture = DirectTexture(512, 512);
    // Used for its vertices alone: Quad fills shape.vertices, which are copied into the GL buffer
    // below, and Run is never called.
    shape.Quad(-0.5f, -0.5f, float(w) - 0.5f, float(h) - 0.5f, 0xFFFFFFFF);
    GLuint buffer;
    glCreateBuffers(1, &buffer);
    glNamedBufferData(buffer, GLsizeiptr(shape.vertices.size() * sizeof(ScreenVertex)), shape.vertices.data(),
                      GL_STATIC_DRAW);
    const GLuint vao = ScreenVertexArray(buffer);
    glBindVertexArray(vao);
    glUseProgram(program->program);
    glBindTextureUnit(0, texture);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    const float black[4] = {0, 0, 0, 0};
    for (auto _ : state) {
        glClearNamedFramebufferfv(fb.fbo, GL_COLOR, 0, black);
        glDrawArrays(GL_TRIANGLES, 0, 6);
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * w * h);
    glDeleteVertexArrays(1, &vao);
    glDeleteBuffers(1, &buffer);
    glDeleteTextures(1, &texture);
}
BENCHMARK(CompositeDirect)->ArgNames({"w", "h"})->Args({512, 512})->Args({1920, 1080})->Unit(benchmark::kMicrosecond)->UseRealTime();

// ----------------------------------------------------------------------------------------
// The trail pass: 2,800 long slivers fanning out across the target, two projective
// samples of pass 0's image per pixel, blended ONE / INVSRCALPHA, depth tested.

using demopasses::Trail;
using demopasses::TrailVertex;

// Builds the state both trail benchmarks share. Streams, texture, targets and viewport are left to
// the caller; TrailDirect needs none of them, as it takes only the two programs from the call.
DrawCall TrailCall(const std::vector<TrailVertex>& vs)
{
    DrawCall call;
    // Four float4 values at offsets 0, 16, 32 and 48 of one stream: the position (usage 5 marks
    // the other three as texture coordinates 0 to 2). TrailDirect repeats this layout by hand, so
    // a change here has to be made there as well.
    call.elements[0] = {0, 0, d::DECLTYPE_FLOAT4, 0, 0, 0};
    call.elements[1] = {0, 16, d::DECLTYPE_FLOAT4, 0, 5, 0};
    call.elements[2] = {0, 32, d::DECLTYPE_FLOAT4, 0, 5, 1};
    call.elements[3] = {0, 48, d::DECLTYPE_FLOAT4, 0, 5, 2};
    call.elementCount = 4;
    // Passes everything through unchanged, so the positions in the trail vertices must already be
    // in clip space.
    call.vertexProgram = Program("vs_3_0\ndcl_position v0\ndcl_texcoord v1\ndcl_texcoord1 v2\ndcl_texcoord2 v3\n"
                                 "dcl_position o0\ndcl_texcoord o1\ndcl_texcoord1 o2\ndcl_texcoord2 o3\n"
                                 "mov o0, v0\nmov o1, v1\nmov o2, v2\nmov o3, v3\n");
    call.pixelProgram = Program(demoprograms::kTrailPixel);
    SamplerState& s = call.pixelSamplers[0].state;
    s.minFilter = s.magFilter = d::TEXF_LINEAR;
    s.addressU = s.addressV = d::TADDRESS_CLAMP;
    call.state.cullMode = d::CULL_NONE;
    // Slivers are tested against the cleared depth but never hide one another, so overlapping ones
    // all blend.
    call.state.zWriteEnable = false;
    call.state.alphaBlendEnable = true;
    call.state.srcBlend = d::BLEND_ONE;
    call.state.destBlend = d::BLEND_INVSRCALPHA;
    call.primitiveType = d::PT_TRIANGLELIST;
    call.primitiveCount = std::uint32_t(vs.size() / 3);
    return call;
}

void TrailThroughBackend(benchmark::State& state)
{
    if (Skip(state))
        return;
    const auto w = std::uint32_t(state.range(0)), h = std::uint32_t(state.range(1));
    GlDevice dev;
    OwnedTexture& source = dev.Texture(d::FMT_A8R8G8B8, 512, 512);
    FillPattern(source);
    Image& target = dev.Target(d::FMT_A8R8G8B8, w, h);
    Image& depth = dev.Target(d::FMT_D16, w, h);
    const std::vector<TrailVertex> vs = Trail();
    const auto& vb = dev.Buffer(vs.data(), vs.size() * sizeof(TrailVertex));
    DrawCall call = TrailCall(vs);
    call.streams[0] = {vb.data(), std::uint32_t(vb.size()), sizeof(TrailVertex)};
    call.pixelSamplers[0].texture = &source.texture;
    call.colorTargets[0] = target.surface;
    call.depthStencil = depth.surface;
    call.state.viewport = {0, 0, w, h, 0, 1};
    raster::ClearCall clear;
    clear.flags = raster::kClearTarget | raster::kClearZBuffer;
    // The depth the slivers are tested against; TrailDirect clears to the same value.
    clear.z = 0.8f;
    clear.colorTargets[0] = target.surface;
    clear.depthStencil = depth.surface;
    // Copied from the call, so it has to come after the viewport is set above.
    clear.viewport = call.state.viewport;
    for (auto _ : state) {
        dev.Clear(clear);
        dev.Draw(call);
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * call.primitiveCount);
}
BENCHMARK(TrailThroughBackend)->ArgNames({"w", "h"})->Args({512, 512})->Args({1920, 1080})->Unit(benchmark::kMicrosecond)->UseRealTime();

// Mirrors TrailThroughBackend with fixed GL objects; blending, depth function and clear values are
// repeated by hand and must change together with TrailCall and the clear there. The target is made
// with a depth buffer, without which the depth test would have no effect.
void TrailDirect(benchmark::State& state)
{
    if (Skip(state))
        return;
    const auto w = GLsizei(state.range(0)), h = GLsizei(state.range(1));
    GlDevice dev;
    MakeCurrent(dev);
    const std::vector<TrailVertex> vs = Trail();
    DrawCall call = TrailCall(vs);
    auto program = TransformedProgram(call);
    DirectTarget fb(w, h, true);
    program->Parameters(float(w), float(h));
    const GLuint texture = DirectTexture(512, 512);
    GLuint buffer, vao;
    glCreateBuffers(1, &buffer);
    glNamedBufferData(buffer, GLsizeiptr(vs.size() * sizeof(TrailVertex)), vs.data(), GL_STATIC_DRAW);
    glCreateVertexArrays(1, &vao);
    glVertexArrayVertexBuffer(vao, 0, buffer, 0, sizeof(TrailVertex));
    for (GLuint i = 0; i < 4; ++i) {
        glVertexArrayAttribFormat(vao, i, 4, GL_FLOAT, GL_FALSE, 16 * i);
        glVertexArrayAttribBinding(vao, i, 0);
        glEnableVertexArrayAttrib(vao, i);
    }
    glBindVertexArray(vao);
    glUseProgram(program->program);
    glBindTextureUnit(0, texture);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    const float black[4] = {0, 0, 0, 0};
    for (auto _ : state) {
        // The depth mask also governs clears: left off, the depth buffer would never receive 0.8.
        // It is therefore on for the clear and off again for the draw, within each iteration.
        glDepthMask(GL_TRUE);
        glClearNamedFramebufferfv(fb.fbo, GL_COLOR, 0, black);
        glClearNamedFramebufferfi(fb.fbo, GL_DEPTH_STENCIL, 0, 0.8f, 0);
        glDepthMask(GL_FALSE);
        glDrawArrays(GL_TRIANGLES, 0, GLsizei(vs.size()));
        glFinish();
    }
    // Items are triangles, three vertices each, the same count as call.primitiveCount on the
    // backend's side.
    state.SetItemsProcessed(state.iterations() * GLsizei(vs.size() / 3));
    glDeleteVertexArrays(1, &vao);
    glDeleteBuffers(1, &buffer);
    glDeleteTextures(1, &texture);
}
BENCHMARK(TrailDirect)->ArgNames({"w", "h"})->Args({512, 512})->Args({1920, 1080})->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
