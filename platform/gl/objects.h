// GL objects made through these functions are counted, so that tests can see that a
// backend and its resources leave nothing behind.
#pragma once

#include <epoxy/gl.h>

namespace gl {

enum class ObjectKind { Texture, Buffer, Framebuffer, Sampler, VertexArray, Program };

GLuint CreateObject(ObjectKind kind, GLenum target = 0);
void DeleteObject(ObjectKind kind, GLuint name);

}  // namespace gl
