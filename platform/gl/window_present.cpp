// Present into a native window: the back buffer blitted into the window surface's default
// framebuffer, then swapped. The device's context is made on the window system's EGL
// display for this (CreateBackend with a native display); a context on the surfaceless
// display cannot bind a window surface, and its devices present through the CPU.
#include <algorithm>
#include <map>
#include <vector>

#include "gl/backend.h"
#include "gl/gl_device.h"

namespace gl {

EGLDisplay WindowSystemDisplay(void* native)
{
    static std::map<void*, EGLDisplay> displays;
    if (!native)
        return EGL_NO_DISPLAY;
    if (auto it = displays.find(native); it != displays.end())
        return it->second;
    EGLDisplay d = EGL_NO_DISPLAY;
    if (epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_EXT_platform_base") &&
        epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_KHR_platform_x11")) {
        d = eglGetPlatformDisplayEXT(EGL_PLATFORM_X11_KHR, native, nullptr);
        EGLint major = 0, minor = 0;
        if (d != EGL_NO_DISPLAY && !eglInitialize(d, &major, &minor))
            d = EGL_NO_DISPLAY;
    }
    // Kept for the connection's life: EGL displays are not made twice for one connection.
    displays[native] = d;
    return d;
}

std::unique_ptr<d3d9::DeviceBackend> CreateBackend(std::string* error, void* nativeDisplay)
{
    if (!Probe()) {
        if (error)
            *error = "no OpenGL 4.5 core context can be made here";
        return nullptr;
    }
    Context* context = nullptr;
    if (EGLDisplay windows = WindowSystemDisplay(nativeDisplay); windows != EGL_NO_DISPLAY)
        context = Context::Create(nullptr, windows);
    if (!context)
        context = Context::Create(error);
    if (!context)
        return nullptr;
    return std::make_unique<Backend>(std::unique_ptr<Context>(context), nativeDisplay);
}

Backend::WindowSurface* Backend::SurfaceFor(const d3d9::WindowPresent& p)
{
    if (auto it = windows_.find(p.window); it != windows_.end()) {
        if (it->second.width == p.width && it->second.height == p.height)
            return &it->second;
        // A new size: not every driver follows the window's size on its own (Mesa's
        // software driver keeps the size the surface was made with).
        ForgetWindow(p.window);
    }
    // A configuration of the window's own visual: the server takes its pixels as they are.
    const EGLDisplay d = context_->display();
    const EGLint wanted[] = {EGL_SURFACE_TYPE, EGL_WINDOW_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                             EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_NONE};
    EGLint count = 0;
    if (!eglChooseConfig(d, wanted, nullptr, 0, &count) || count <= 0)
        return nullptr;
    std::vector<EGLConfig> configs(static_cast<std::size_t>(count));
    eglChooseConfig(d, wanted, configs.data(), count, &count);
    EGLConfig chosen = nullptr;
    for (EGLint i = 0; i < count && !chosen; ++i) {
        EGLint id = 0;
        if (eglGetConfigAttrib(d, configs[static_cast<std::size_t>(i)], EGL_NATIVE_VISUAL_ID, &id) &&
            static_cast<std::uint64_t>(id) == p.visual)
            chosen = configs[static_cast<std::size_t>(i)];
    }
    if (!chosen)
        return nullptr;
    unsigned long native = static_cast<unsigned long>(p.window);  // an X11 Window
    EGLSurface surface = eglCreatePlatformWindowSurfaceEXT(d, chosen, &native, nullptr);
    if (surface == EGL_NO_SURFACE)
        return nullptr;
    WindowSurface w;
    w.surface = surface;
    w.width = p.width;
    w.height = p.height;
    eglGetConfigAttrib(d, chosen, EGL_MIN_SWAP_INTERVAL, &w.minInterval);
    eglGetConfigAttrib(d, chosen, EGL_MAX_SWAP_INTERVAL, &w.maxInterval);
    return &windows_.emplace(p.window, w).first->second;
}

bool Backend::PresentToWindow(d3d9::BackendResource& backBuffer, d3d9::WindowPresent& p)
{
    if (!PresentsInto(p.display) || !p.window || p.width <= 0 || p.height <= 0)
        return false;
    context_->MakeCurrent();
    SurfaceTarget from;
    if (!Locate(backBuffer, &from) || from.format->depth || from.format->compressed || from.format->converted)
        return false;
    WindowSurface* w = SurfaceFor(p);
    if (!w)
        return false;
    const EGLDisplay d = context_->display();
    if (eglGetCurrentSurface(EGL_DRAW) != w->surface &&
        !eglMakeCurrent(d, w->surface, w->surface, context_->handle()))
        return false;
    if (!AttachOne(readFbo_, backBuffer))
        return false;
    // Intervals the driver cannot wait for are left to the runtime's simulated raster.
    const auto interval = static_cast<EGLint>(p.interval);
    p.paced = interval >= w->minInterval && interval <= w->maxInterval;
    const EGLint swap = p.paced ? interval : std::clamp<EGLint>(0, w->minInterval, w->maxInterval);
    if (swap != w->interval && eglSwapInterval(d, swap))
        w->interval = swap;
    glDisable(GL_SCISSOR_TEST);
    shadow_.valid = false;
    // The window's framebuffer stays bound from the blit through the swap: the driver
    // takes the window's buffers (and their size) from the bound framebuffer. The context
    // was first made current without a surface, when its draw buffer was none.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDrawBuffer(GL_BACK);
    // The back buffer's row 0 is its top; the window's GL row 0 is its bottom.
    glBlitNamedFramebuffer(readFbo_, 0, p.source.left, p.source.top, p.source.right, p.source.bottom, p.dest.left,
                           p.height - p.dest.top, p.dest.right, p.height - p.dest.bottom, GL_COLOR_BUFFER_BIT,
                           GL_NEAREST);
    const bool shown = eglSwapBuffers(d, w->surface) == EGL_TRUE;
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFbo_);
    return shown;
}

void Backend::ForgetWindow(std::uint64_t window)
{
    auto it = windows_.find(window);
    if (it == windows_.end())
        return;
    if (eglGetCurrentSurface(EGL_DRAW) == it->second.surface)
        eglMakeCurrent(context_->display(), EGL_NO_SURFACE, EGL_NO_SURFACE, context_->handle());
    eglDestroySurface(context_->display(), it->second.surface);
    windows_.erase(it);
}

void Backend::ForgetWindows()
{
    while (!windows_.empty())
        ForgetWindow(windows_.begin()->first);
}

}  // namespace gl
