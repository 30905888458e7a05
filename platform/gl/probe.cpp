/*
 * Finds out once per process whether a usable GL context can be made, and records the driver's
 * limits. The first call to Probe or ProbeContext creates the context and fills in the data; later
 * calls read the stored result. Both return null together when there is no context or it is older
 * than 4.5.
 */
#include <mutex>

#include "gl/context.h"
#include "gl/gl_device.h"

namespace gl {

namespace {

struct ProbeResult {
    Context* context = nullptr;
    DriverInfo info;
};

const ProbeResult& Probed()
{
    static const ProbeResult result = [] {
        ProbeResult r;
        r.context = Context::Create(nullptr);
        // Without a context there is nothing to ask, and info keeps its defaults.
        if (!r.context)
            return r;
        EGLContext previous = eglGetCurrentContext();
        r.context->MakeCurrent();
        auto text = [](GLenum name) {
            const auto* s = reinterpret_cast<const char*>(glGetString(name));
            // glGetString returns null on error, which a std::string must not be built from.
            return std::string(s ? s : "");
        };
        auto integer = [](GLenum name) {
            GLint v = 0;
            glGetIntegerv(name, &v);
            return v;
        };
        DriverInfo& i = r.info;
        i.renderer = text(GL_RENDERER);
        i.version = text(GL_VERSION);
        i.vendor = text(GL_VENDOR);
        i.maxTextureSize = integer(GL_MAX_TEXTURE_SIZE);
        i.maxCubeMapSize = integer(GL_MAX_CUBE_MAP_TEXTURE_SIZE);
        i.maxSamples = integer(GL_MAX_SAMPLES);
        i.maxRenderTargets = integer(GL_MAX_DRAW_BUFFERS);
        i.s3tc = epoxy_has_gl_extension("GL_EXT_texture_compression_s3tc");
        if (epoxy_gl_version() >= 46 || epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic") ||
            epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic")) {
            GLfloat a = 0;
            glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY, &a);
            i.maxAnisotropy = a;
        }
        i.robustness = r.context->robust();
        // epoxy encodes 4.5 as 45. Clearing the pointer is what makes Probe fail, even though info
        // is already filled in.
        if (epoxy_gl_version() < 45) {
            delete r.context;
            r.context = nullptr;
        }
        // Puts back the context that the caller had current, so that probing in the middle of its
        // work does not redirect its GL calls.
        if (previous != EGL_NO_CONTEXT && previous != eglGetCurrentContext())
            eglMakeCurrent(Display(), EGL_NO_SURFACE, EGL_NO_SURFACE, previous);
        return r;
    }();
    return result;
}

}  // namespace

const DriverInfo* Probe() { return Probed().context ? &Probed().info : nullptr; }

Context* ProbeContext() { return Probed().context; }

}  // namespace gl
