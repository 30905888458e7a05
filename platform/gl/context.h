// EGL contexts for the GL device: one display for the process, one context per backend.
#pragma once

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <string>

namespace gl {

// The process's EGL display (surfaceless, else the first device), initialised once; null
// when there is none.
EGLDisplay Display();

// The EGL display of a native display connection (an X11 Display*), whose contexts can
// bind window surfaces; initialised on first use, EGL_NO_DISPLAY when EGL has none there.
EGLDisplay WindowSystemDisplay(void* native);

class Context {
public:
    // Null with a reason when no GL 4.5 core context can be made on `display`.
    static Context* Create(std::string* error, EGLDisplay display = Display());
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    // Cheap when it is already current on this thread.
    void MakeCurrent();
    bool robust() const { return robust_; }
    EGLDisplay display() const { return display_; }
    EGLContext handle() const { return context_; }

private:
    Context(EGLDisplay display, EGLContext context, bool robust) : display_(display), context_(context), robust_(robust) {}
    EGLDisplay display_;
    EGLContext context_;
    bool robust_;
};

// The context Probe made, kept for the driver's answers about formats; null without one.
Context* ProbeContext();

}  // namespace gl
