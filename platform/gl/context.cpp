/*
 * Makes OpenGL 4.5 core contexts that need neither a window nor an EGL config. Display opens an
 * EGL display once and hands the same one to later callers, and Create builds a context on that or
 * on another display it is given. Each check in Create returns null with a reason if it fails, so
 * a Context object exists only around a real EGL context. A new context is not yet current, so
 * MakeCurrent has to run on the thread before any GL call.
 */
#include "gl/context.h"

#include <mutex>

namespace gl {

namespace {

EGLDisplay OpenDisplay()
{
    // Client extensions are queried without a display, and this one supplies
    // eglGetPlatformDisplayEXT, which both routes below call.
    if (!epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_EXT_platform_base"))
        return EGL_NO_DISPLAY;
    EGLDisplay d = EGL_NO_DISPLAY;
    if (epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless"))
        d = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    // Getting a display does not prove that it works: when eglInitialize fails here, the device
    // route is still tried.
    if (d != EGL_NO_DISPLAY && eglInitialize(d, &major, &minor))
        return d;
    // A GPU without Mesa's surfaceless platform: the first EGL device.
    if (epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_EXT_device_enumeration") &&
        epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_EXT_platform_device")) {
        EGLDeviceEXT device;
        EGLint count = 0;
        if (eglQueryDevicesEXT(1, &device, &count) && count > 0) {
            d = eglGetPlatformDisplayEXT(EGL_PLATFORM_DEVICE_EXT, device, nullptr);
            if (d != EGL_NO_DISPLAY && eglInitialize(d, &major, &minor))
                return d;
        }
    }
    return EGL_NO_DISPLAY;
}

}  // namespace

EGLDisplay Display()
{
    // The static is initialised once even if threads race here, and a failure is kept as well:
    // EGL_NO_DISPLAY is not retried.
    static EGLDisplay display = OpenDisplay();
    return display;
}

Context* Context::Create(std::string* error, EGLDisplay d)
{
    if (d == EGL_NO_DISPLAY) {
        if (error) *error = "no EGL display (neither Mesa's surfaceless platform nor an EGL device)";
        return nullptr;
    }
    if (!epoxy_has_egl_extension(d, "EGL_KHR_create_context") ||
        !epoxy_has_egl_extension(d, "EGL_KHR_surfaceless_context") ||
        !epoxy_has_egl_extension(d, "EGL_KHR_no_config_context")) {
        if (error) *error = "the EGL display cannot make configless surfaceless contexts";
        return nullptr;
    }
    // The bound API is per-thread state and starts as OpenGL ES, so it must be set before
    // eglCreateContext.
    if (!eglBindAPI(EGL_OPENGL_API)) {
        if (error) *error = "the EGL display has no desktop OpenGL";
        return nullptr;
    }
    const bool robustness = epoxy_has_egl_extension(d, "EGL_EXT_create_context_robustness");
    EGLContext c = EGL_NO_CONTEXT;
    bool robust = false;
    if (robustness) {
        const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 4, EGL_CONTEXT_MINOR_VERSION, 5,
                                     EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                     EGL_CONTEXT_OPENGL_ROBUST_ACCESS_EXT, EGL_TRUE,
                                     EGL_CONTEXT_OPENGL_RESET_NOTIFICATION_STRATEGY_EXT,
                                     EGL_LOSE_CONTEXT_ON_RESET_EXT, EGL_NONE};
        c = eglCreateContext(d, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
        robust = c != EGL_NO_CONTEXT;
    }
    // Reached without the robustness extension or after the driver refused the robust attributes;
    // the plain context then reports robust() as false.
    if (c == EGL_NO_CONTEXT) {
        const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 4, EGL_CONTEXT_MINOR_VERSION, 5,
                                     EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
        c = eglCreateContext(d, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    }
    if (c == EGL_NO_CONTEXT) {
        if (error) *error = "the driver has no OpenGL 4.5 core profile";
        return nullptr;
    }
    return new Context(d, c, robust);
}

Context::~Context()
{
    // EGL puts off destroying a context that is still current, so it is released from this thread
    // first.
    if (eglGetCurrentContext() == context_)
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display_, context_);
}

void Context::MakeCurrent()
{
    // Only the context is compared, so surfaces already bound along with it stay bound.
    if (eglGetCurrentContext() != context_)
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_);
}

}  // namespace gl
