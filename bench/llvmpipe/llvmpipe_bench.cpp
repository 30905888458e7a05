// The peer: the passes of bench_raster drawn through OpenGL on Mesa's llvmpipe (EGL
// without a surface, a framebuffer object as the target), with the same geometry,
// textures, filters, blending and depth states, so that the two report comparable
// figures. llvmpipe takes its thread count from LP_NUM_THREADS when the context is made:
// LP_NUM_THREADS=0 draws on the calling thread (one thread, whose CPU time is the
// draw's), no variable one thread per core. Each iteration ends with glFinish, as a
// rasterizer draw returns when its pixels are written.
#include <benchmark/benchmark.h>

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "demo_passes.h"

namespace {

// One context for the run.
bool StartGl(std::string* renderer)
{
    // The initializer of ok fills name, so name is declared first. The lambda runs on the first
    // call; later calls return its stored outcome, a failure included, without trying again.
    static std::string name;
    static const bool ok = [] {
        // The final 0 keeps a value already in the environment, so the driver can be chosen from
        // outside. Both variables have to be set before EGL initializes the display and loads a
        // driver.
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
        setenv("GALLIUM_DRIVER", "llvmpipe", 0);
        EGLDisplay display = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        EGLint major = 0, minor = 0;
        // EGL's default API is OpenGL ES, so without eglBindAPI the context created below would
        // not be a desktop OpenGL one.
        if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor) || !eglBindAPI(EGL_OPENGL_API))
            return false;
        const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 4, EGL_CONTEXT_MINOR_VERSION, 5,
                                            EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                            EGL_NONE};
        // No configuration: the context draws only into framebuffer objects.
        EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, contextAttributes);
        if (context == EGL_NO_CONTEXT || !eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context))
            return false;
        // glGetString and glClipControl need a current context, so they follow eglMakeCurrent. The
        // clip control is context state: set once here, it holds for the passes below.
        name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        // Direct3D's depth range and its upper-left origin.
        glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
        return true;
    }();
    *renderer = name;
    return ok;
}

// Compiles one stage from zero-terminated text. A compile error prints the driver's log and ends
// the whole process, so callers get a compiled shader and need no check.
GLuint Compile(GLenum kind, const char* text)
{
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        std::fprintf(stderr, "bench_llvmpipe: shader: %s\n", log);
        std::exit(1);
    }
    return s;
}

// The stages are joined by name: an out of the vertex text must match the fragment text's in by
// spelling and type, as texcoord does, because neither carries a location.
GLuint Link(const char* vertex, const char* fragment)
{
    GLuint p = glCreateProgram();
    glAttachShader(p, Compile(GL_VERTEX_SHADER, vertex));
    glAttachShader(p, Compile(GL_FRAGMENT_SHADER, fragment));
    glLinkProgram(p);
    return p;
}

// A w x h RGBA8 colour target (and a 16-bit depth buffer when asked), bound.
struct Target {
    GLuint framebuffer = 0, color = 0, depth = 0;
    // Leaves its framebuffer bound and the viewport set to its size, so the draws that follow land
    // in it without further binding. Without a surface there is no window to draw to, so a Target
    // must be alive while a pass draws.
    Target(int w, int h, bool withDepth)
    {
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glGenRenderbuffers(1, &color);
        glBindRenderbuffer(GL_RENDERBUFFER, color);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
        if (withDepth) {
            glGenRenderbuffers(1, &depth);
            glBindRenderbuffer(GL_RENDERBUFFER, depth);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, w, h);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
        }
        glViewport(0, 0, w, h);
    }
    ~Target()
    {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &framebuffer);
        glDeleteRenderbuffers(1, &color);
        if (depth)
            glDeleteRenderbuffers(1, &depth);
    }
};

// The pattern texture, bound to unit 0.
GLuint PatternTexture(int size, bool linear, bool clamp)
{
    // The cast comes before the multiplication, so the product is formed in size_t and not in int.
    std::vector<std::uint32_t> texels(static_cast<std::size_t>(size) * size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            texels[static_cast<std::size_t>(y) * size + x] =
                demopasses::PatternTexel(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
    GLuint t;
    glGenTextures(1, &t);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, t);
    // BGRA with 8_8_8_8_REV reads each 32-bit word as 0xAARRGGBB, the layout PatternTexel returns.
    // Texel (1, 2) is 0x80010203: alpha 128, red 1, green 2, blue 3.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size, size, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, texels.data());
    const GLint filter = linear ? GL_LINEAR : GL_NEAREST, wrap = clamp ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    // The default minifying filter expects mip levels. Only level 0 is uploaded, so without this
    // line the texture would be incomplete and would not sample its texels.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    return t;
}

struct Buffers {
    GLuint array = 0, vertices = 0, indices = 0;
    // Leaves the vertex array bound. The attribute layouts and the index buffer binding made
    // afterwards are recorded in it, and the draws read them from there.
    Buffers()
    {
        glGenVertexArrays(1, &array);
        glBindVertexArray(array);
        glGenBuffers(1, &vertices);
        glGenBuffers(1, &indices);
    }
    ~Buffers()
    {
        glDeleteBuffers(1, &vertices);
        glDeleteBuffers(1, &indices);
        glDeleteVertexArrays(1, &array);
    }
    // Copies the data into the buffer and leaves that buffer bound. Call it before Attribute,
    // which ties an attribute to whichever array buffer is bound at that moment.
    void Vertices(const void* data, std::size_t bytes)
    {
        glBindBuffer(GL_ARRAY_BUFFER, vertices);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), data, GL_STATIC_DRAW);
    }
    // Stride and offset are in bytes. With a buffer bound, OpenGL takes the pointer argument as an
    // offset into that buffer, hence the cast.
    void Attribute(GLuint index, int components, std::size_t stride, std::size_t offset)
    {
        glEnableVertexAttribArray(index);
        glVertexAttribPointer(index, components, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(stride),
                              reinterpret_cast<const void*>(offset));
    }
};

// Each benchmark calls this first, since every GL call needs the context. On false the state is
// already marked as skipped, and the caller must return before its loop.
bool Ready(benchmark::State& state)
{
    std::string renderer;
    if (!StartGl(&renderer)) {
        state.SkipWithError("no OpenGL 4.5 context on EGL's surfaceless platform");
        return false;
    }
    state.SetLabel(renderer);
    const char* threads = std::getenv("LP_NUM_THREADS");
    // LP_NUM_THREADS=0 counts as 1, the calling thread, and 4 as 4. hardware_concurrency may
    // return 0 when it cannot tell, so that is raised to 1 too.
    state.counters["threads"] = threads ? std::max(1, std::atoi(threads)) : std::max(1u, std::thread::hardware_concurrency());
    return true;
}

const char* const kQuadVertex = R"(#version 450
layout(location = 0) in vec2 position;
layout(location = 1) in vec2 uv;
out vec2 texcoord;
void main() { texcoord = uv; gl_Position = vec4(position, 0.5, 1.0); }
)";
const char* const kTextureFragment = R"(#version 450
in vec2 texcoord;
layout(binding = 0) uniform sampler2D map;
out vec4 color;
void main() { color = texture(map, texcoord); }
)";

// A screen quad of the whole target with the texture stretched over it, as the
// rasterizer's benchmarks draw theirs.
void DrawScreenQuad(benchmark::State& state, int w, int h, int textureSize, bool linear, bool clamp, bool blend)
{
    Target target(w, h, false);
    GLuint texture = PatternTexture(textureSize, linear, clamp);
    GLuint program = Link(kQuadVertex, kTextureFragment);
    // Four vertices of x, y, u, v, 16 bytes each with uv at byte 8. As a strip, vertices 0, 1, 2
    // and 1, 2, 3 form two triangles that share a diagonal and cover the target.
    const float quad[] = {-1, -1, 0, 0, 1, -1, 1, 0, -1, 1, 0, 1, 1, 1, 1, 1};
    Buffers buffers;
    buffers.Vertices(quad, sizeof quad);
    buffers.Attribute(0, 2, 16, 0);
    buffers.Attribute(1, 2, 16, 8);
    glUseProgram(program);
    // The result is source + destination * (1 - source alpha). The pattern's alpha is 128/255, so
    // about 0.498 of the destination stays. The loop does not clear, so each iteration blends over
    // the previous result.
    if (blend) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    }
    for (auto _ : state) {
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glFinish();
    }
    // The benchmarks share one context, so state switched on here would carry over into the next
    // pass, such as a DemoComposite with blend 0.
    glDisable(GL_BLEND);
    // The program is still in use, so OpenGL only marks it for deletion and frees it once another
    // program replaces it.
    glDeleteProgram(program);
    glDeleteTextures(1, &texture);
    state.SetItemsProcessed(state.iterations() * w * h);
}

void FullScreenQuad(benchmark::State& state)
{
    if (!Ready(state))
        return;
    DrawScreenQuad(state, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), 512, false, false, true);
}
// Wall time is measured because llvmpipe's worker threads can do the drawing, which the calling
// thread's CPU time would miss.
BENCHMARK(FullScreenQuad)
    ->ArgNames({"w", "h"})
    ->Args({512, 512})
    ->Args({1920, 1080})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void DemoComposite(benchmark::State& state)
{
    if (!Ready(state))
        return;
    DrawScreenQuad(state, 512, 512, 512, true, true, state.range(0) != 0);
}
BENCHMARK(DemoComposite)->ArgNames({"blend"})->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

void DemoBackground(benchmark::State& state)
{
    if (!Ready(state))
        return;
    rasterscene::Scene scene;
    demopasses::Terrain(scene);
    Target target(512, 512, true);
    GLuint texture = PatternTexture(1024, true, true);
    // Row vectors times world, view and projection, as Direct3D's matrices are stored.
    GLuint program = Link(R"(#version 450
layout(location = 0) in vec3 position;
layout(location = 2) in vec2 uv;
uniform mat4 world, view, projection;
out vec2 texcoord;
void main() { texcoord = uv; gl_Position = projection * (view * (world * vec4(position, 1.0))); }
)",
                          kTextureFragment);
    // glUniformMatrix4fv writes to the program in use, so this comes before the three uploads.
    glUseProgram(program);
    // No transpose is asked for: a row-vector matrix stored by rows, read by columns, is already
    // the matrix for column vectors. view[14], which Terrain sets to 1, thus lands in the fourth
    // column and third row and shifts z by 1.
    glUniformMatrix4fv(glGetUniformLocation(program, "world"), 1, GL_FALSE, scene.ff.world);
    glUniformMatrix4fv(glGetUniformLocation(program, "view"), 1, GL_FALSE, scene.ff.view);
    glUniformMatrix4fv(glGetUniformLocation(program, "projection"), 1, GL_FALSE, scene.ff.projection);
    Buffers buffers;
    buffers.Vertices(scene.mesh.vertices.data(), scene.mesh.vertices.size() * sizeof(rasterscene::MeshVertex));
    buffers.Attribute(0, 3, sizeof(rasterscene::MeshVertex), 0);
    // The uv is read from byte 24 of MeshVertex; a change to that struct's layout has to be
    // matched here.
    buffers.Attribute(2, 2, sizeof(rasterscene::MeshVertex), 24);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers.indices);
    // Indices are 16 bits, hence the 2 here and GL_UNSIGNED_SHORT in the draw. The terrain has 73
    // * 73 = 5,329 vertices, which fits, and 72 * 72 * 6 = 31,104 indices, or 62,208 bytes.
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(scene.mesh.indices.size() * 2),
                 scene.mesh.indices.data(), GL_STATIC_DRAW);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    const auto count = static_cast<GLsizei>(scene.mesh.indices.size());
    for (auto _ : state) {
        // The clear depth is context state and DemoTrail sets it to 0.8, so it is set again here.
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_SHORT, nullptr);
        glFinish();
    }
    glDisable(GL_DEPTH_TEST);
    glDeleteProgram(program);
    glDeleteTextures(1, &texture);
    state.SetItemsProcessed(state.iterations() * count / 3);
}
BENCHMARK(DemoBackground)->Unit(benchmark::kMicrosecond)->UseRealTime();

void DemoTrail(benchmark::State& state)
{
    if (!Ready(state))
        return;
    // The generator's seed is fixed, so each call yields the same 8,400 vertices in the same
    // order, which matters because the slivers are blended over one another.
    const std::vector<demopasses::TrailVertex> vs = demopasses::Trail();
    Target target(512, 512, true);
    GLuint texture = PatternTexture(512, true, true);
    // The trail's pixel program: two projective samples, the first faded.
    GLuint program = Link(R"(#version 450
layout(location = 0) in vec4 position;
layout(location = 1) in vec4 src;
layout(location = 2) in vec4 here;
layout(location = 3) in vec4 fade;
out vec4 v0, v1, v2;
void main() { v0 = src; v1 = here; v2 = fade; gl_Position = position; }
)",
                          R"(#version 450
in vec4 v0, v1, v2;
layout(binding = 0) uniform sampler2D map;
out vec4 color;
void main()
{
    vec4 behind = textureProj(map, v0) * (v2.x * v2.x * 0.85);
    vec4 now = textureProj(map, v1);
    color = now + behind * (1.0 - now.w);
}
)");
    glUseProgram(program);
    Buffers buffers;
    buffers.Vertices(vs.data(), vs.size() * sizeof(demopasses::TrailVertex));
    // Locations 0 to 3 are position, src, here and fade, four floats each, at bytes 0, 16, 32 and
    // 48 of the vertex.
    for (GLuint a = 0; a < 4; ++a)
        buffers.Attribute(a, 4, sizeof(demopasses::TrailVertex), a * 16);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    const auto count = static_cast<GLsizei>(vs.size());
    for (auto _ : state) {
        // glClear obeys the depth mask, so writing must be on for the clear and off again for the
        // draw. The slivers' depths run from 0.3 to 0.4 and pass against 0.8; as they write none,
        // no sliver hides a later one.
        glDepthMask(GL_TRUE);
        glClearDepth(0.8);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDepthMask(GL_FALSE);
        glDrawArrays(GL_TRIANGLES, 0, count);
        glFinish();
    }
    // With the mask left off, a later DemoBackground could neither clear nor write its depth
    // buffer.
    glDepthMask(GL_TRUE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDeleteProgram(program);
    glDeleteTextures(1, &texture);
    state.SetItemsProcessed(state.iterations() * count / 3);
}
BENCHMARK(DemoTrail)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
