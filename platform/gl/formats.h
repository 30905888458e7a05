// How each D3DFORMAT is held in GL: internal format, the client format and type whose
// memory layout is the D3D format's own (so uploads and downloads copy rows as they are),
// and the swizzle that makes a sample read what the reference device reads.
#pragma once

#include <epoxy/gl.h>

#include <cstdint>

namespace gl {

struct GlFormat {
    std::uint32_t d3d = 0;
    GLenum internal = 0;
    GLenum format = 0;  // client format (0 for compressed)
    GLenum type = 0;
    GLint swizzle[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};
    std::uint8_t bytes = 0;  // per pixel, or per 4x4 block
    bool compressed = false;
    bool depth = false, stencil = false;
    // Bits the reference device keeps set in its copy (the X of X8R8G8B8): set on download.
    std::uint32_t setBits = 0;
    // No GL format of the same layout: uploads go through a conversion to BGRA8, and the
    // format is a texture only.
    bool converted = false;
    // GL can render into it (before asking the driver).
    bool renderable = false;
};

// Null for a format GL cannot hold.
const GlFormat* FindGlFormat(std::uint32_t d3dFormat);

// The sample counts the driver has for multisampled textures of `internal` (bit n: n
// samples), on the current context.
std::uint32_t QuerySampleCounts(GLenum internal);

}  // namespace gl
