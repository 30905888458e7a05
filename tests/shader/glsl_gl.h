// A GL 4.5 core context on EGL's surfaceless platform, and the little of GL the GLSL
// tests need: compile and link generated programs, and draw one full-target quad of
// pre-transformed vertices into a float colour buffer the way the device's interface
// (shader/glsl/glsl.h) lays things out.
#pragma once

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace glsltest {

class Context {
public:
    // The process's context, made current; null when no GL 4.5 core context can be made.
    static Context* Get()
    {
        static Context* context = Make();
        return context;
    }

private:
    static Context* Make()
    {
        // Llvmpipe rasterizes on the calling thread and Mesa keeps no shader cache on
        // disk: tests stay single-threaded for the sanitizers and leave no files behind.
        setenv("LP_NUM_THREADS", "0", 0);
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
        if (!epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless"))
            return nullptr;
        EGLDisplay display = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        EGLint major = 0, minor = 0;
        if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor) || !eglBindAPI(EGL_OPENGL_API))
            return nullptr;
        const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 4, EGL_CONTEXT_MINOR_VERSION, 5,
                                     EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
        EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
        if (context == EGL_NO_CONTEXT || !eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context))
            return nullptr;
        return new Context;
    }
};

template <typename GetLog>
std::string InfoLog(GLuint object, GetLog get)
{
    char buffer[4096] = {};
    get(object, sizeof buffer, nullptr, buffer);
    return buffer;
}

inline GLuint CompileStage(GLenum stage, const std::string& source, std::string* log)
{
    GLuint shader = glCreateShader(stage);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        *log = InfoLog(shader, glGetShaderInfoLog);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// A linked program of the two sources, or 0 with the compiler's or linker's log.
inline GLuint Link(const std::string& vertex, const std::string& pixel, std::string* log)
{
    GLuint vs = CompileStage(GL_VERTEX_SHADER, vertex, log);
    if (!vs) {
        *log = "vertex: " + *log;
        return 0;
    }
    GLuint fs = CompileStage(GL_FRAGMENT_SHADER, pixel, log);
    if (!fs) {
        *log = "pixel: " + *log;
        glDeleteShader(vs);
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        *log = "link: " + InfoLog(program, glGetProgramInfoLog);
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

// std140 DrawParameters, as glsl.h declares it.
struct DrawParameters {
    float screenOffset[4];
    float viewport[4];
    float pointSize[4];
    float alphaTest[4];
    std::int32_t clipPlaneEnable[4];
    float clipPlanes[6][4];
};

// Pre-transformed vertex of the quad: position, two texture coordinate sets, a colour.
struct QuadVertex {
    float position[4];
    float texcoord0[4];
    float texcoord1[4];
    float color[4];
};

struct Pixels {
    int width = 0, height = 0;
    std::vector<float> rgba;   // rows from the top
    std::vector<float> depth;  // with a depth buffer, rows from the top
    const float* At(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
};

// Constants of both stages in the device's blocks; registers past the vectors read 0.
struct Uniforms {
    std::vector<float> vertexFloats, pixelFloats;       // 4 per register
    std::vector<std::int32_t> vertexInts, pixelInts;    // 4 per register
    std::vector<std::int32_t> vertexBools, pixelBools;  // one per register
    float alphaRef = 0;
    int alphaFunc = 8;  // D3DCMP_ALWAYS
    std::uint32_t clipPlaneEnable = 0;
    float clipPlanes[6][4] = {};
    bool depth = false;  // a 32-bit float depth buffer cleared to 1, written always
};

// One draw of `vertices` (a triangle list) with `program` into a cleared RGBA32F target,
// D3D9's conventions set as the device sets them; `texture` (of `target`) is bound to
// `unit`.
inline Pixels Draw(GLuint program, int width, int height, const std::vector<QuadVertex>& vertices,
                   const Uniforms& u, GLuint texture = 0, GLuint unit = 0, GLenum target = GL_TEXTURE_2D)
{
    GLuint fbo, color, depth = 0, vao, vbo, ubo[5];
    glGenFramebuffers(1, &fbo);
    glGenTextures(1, &color);
    glBindTexture(GL_TEXTURE_2D, color);
    glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA32F, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
    if (u.depth) {
        glGenTextures(1, &depth);
        glBindTexture(GL_TEXTURE_2D, depth);
        glTexStorage2D(GL_TEXTURE_2D, 1, GL_DEPTH_COMPONENT32F, width, height);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depth, 0);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_ALWAYS);
        glDepthMask(GL_TRUE);
        glClearBufferfv(GL_DEPTH, 0, std::array<float, 1>{1.0f}.data());
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    glFrontFace(GL_CW);  // D3D's clockwise front faces under the upper-left origin
    glDisable(GL_CULL_FACE);
    glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    glViewport(0, 0, width, height);
    const float clear[4] = {0, 0, 0, 0};
    glClearBufferfv(GL_COLOR, 0, clear);

    DrawParameters dp{};
    dp.screenOffset[0] = 1.0f / static_cast<float>(width);
    dp.screenOffset[1] = -1.0f / static_cast<float>(height);
    dp.viewport[2] = static_cast<float>(width);
    dp.viewport[3] = static_cast<float>(height);
    dp.pointSize[0] = 1;
    dp.alphaTest[0] = u.alphaRef;
    dp.alphaTest[1] = static_cast<float>(u.alphaFunc);
    dp.clipPlaneEnable[0] = static_cast<std::int32_t>(u.clipPlaneEnable);
    std::memcpy(dp.clipPlanes, u.clipPlanes, sizeof dp.clipPlanes);
    for (GLuint i = 0; i < 6; ++i) {
        if (u.clipPlaneEnable & (1u << i))
            glEnable(GL_CLIP_DISTANCE0 + i);
        else
            glDisable(GL_CLIP_DISTANCE0 + i);
    }
    auto floats = [](const std::vector<float>& v, size_t registers) {
        std::vector<float> out(registers * 4, 0.0f);
        std::copy_n(v.begin(), std::min(v.size(), out.size()), out.begin());
        return out;
    };
    auto integers = [](const std::vector<std::int32_t>& ints, const std::vector<std::int32_t>& bools) {
        std::vector<std::int32_t> out(32 * 4, 0);
        std::copy_n(ints.begin(), std::min<size_t>(ints.size(), 64), out.begin());
        for (size_t i = 0; i < bools.size() && i < 16; ++i)
            out[64 + i * 4] = bools[i];
        return out;
    };
    const std::vector<float> vf = floats(u.vertexFloats, 256), pf = floats(u.pixelFloats, 224);
    const std::vector<std::int32_t> vi = integers(u.vertexInts, u.vertexBools);
    const std::vector<std::int32_t> pi = integers(u.pixelInts, u.pixelBools);
    const struct {
        const void* data;
        size_t bytes;
    } blocks[5] = {{vf.data(), vf.size() * 4}, {pf.data(), pf.size() * 4}, {vi.data(), vi.size() * 4},
                   {pi.data(), pi.size() * 4}, {&dp, sizeof dp}};
    glGenBuffers(5, ubo);
    for (GLuint i = 0; i < 5; ++i) {
        glBindBuffer(GL_UNIFORM_BUFFER, ubo[i]);
        glBufferData(GL_UNIFORM_BUFFER, static_cast<GLsizeiptr>(blocks[i].bytes), blocks[i].data, GL_STATIC_DRAW);
        glBindBufferBase(GL_UNIFORM_BUFFER, i, ubo[i]);
    }

    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(QuadVertex)), vertices.data(),
                 GL_STATIC_DRAW);
    for (GLuint i = 0; i < 4; ++i) {
        glEnableVertexAttribArray(i);
        glVertexAttribPointer(i, 4, GL_FLOAT, GL_FALSE, sizeof(QuadVertex),
                              reinterpret_cast<const void*>(static_cast<uintptr_t>(i * 16)));
    }
    if (texture) {
        glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(target, texture);
    }
    glUseProgram(program);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices.size()));

    Pixels out;
    out.width = width;
    out.height = height;
    out.rgba.resize(static_cast<size_t>(width) * height * 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_FLOAT, out.rgba.data());
    if (u.depth) {
        out.depth.resize(static_cast<size_t>(width) * height);
        glReadPixels(0, 0, width, height, GL_DEPTH_COMPONENT, GL_FLOAT, out.depth.data());
        glDeleteTextures(1, &depth);
    }

    glUseProgram(0);
    glDeleteBuffers(1, &vbo);
    glDeleteVertexArrays(1, &vao);
    glDeleteBuffers(5, ubo);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo);
    glDeleteTextures(1, &color);
    return out;
}

}  // namespace glsltest
