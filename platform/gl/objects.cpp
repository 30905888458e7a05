/*
 * Creates and deletes GL objects by kind and keeps one process-wide count of those alive. The
 * count balances only if an object made by CreateObject is deleted by DeleteObject, with the same
 * kind and its own context current.
 */
#include "gl/objects.h"

#include <atomic>

#include "gl/gl_device.h"

namespace gl {

namespace {
// Atomic because all contexts share it, whichever thread they run on.
std::atomic<std::size_t> live{0};
}

GLuint CreateObject(ObjectKind kind, GLenum target)
{
    GLuint name = 0;
    switch (kind) {
    case ObjectKind::Texture: glCreateTextures(target, 1, &name); break;
    case ObjectKind::Buffer: glCreateBuffers(1, &name); break;
    case ObjectKind::Framebuffer: glCreateFramebuffers(1, &name); break;
    case ObjectKind::Sampler: glCreateSamplers(1, &name); break;
    case ObjectKind::VertexArray: glCreateVertexArrays(1, &name); break;
    case ObjectKind::Program: name = glCreateProgram(); break;
    }
    // A failed creation yields name 0 and is not counted, matching DeleteObject, which ignores 0.
    if (name)
        ++live;
    return name;
}

void DeleteObject(ObjectKind kind, GLuint name)
{
    if (!name)
        return;
    switch (kind) {
    case ObjectKind::Texture: glDeleteTextures(1, &name); break;
    case ObjectKind::Buffer: glDeleteBuffers(1, &name); break;
    case ObjectKind::Framebuffer: glDeleteFramebuffers(1, &name); break;
    case ObjectKind::Sampler: glDeleteSamplers(1, &name); break;
    case ObjectKind::VertexArray: glDeleteVertexArrays(1, &name); break;
    case ObjectKind::Program: glDeleteProgram(name); break;
    }
    --live;
}

std::size_t LiveObjects() { return live.load(); }

}  // namespace gl
