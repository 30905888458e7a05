// One draw: program, targets, textures, vertex input, constants, state, then the GL draw.
#include <cstdio>

#include "gl/backend.h"
#include "raster/d3d_values.h"

namespace gl {

namespace d = raster::d3d;

namespace {

// Turns a primitive count into the vertex count GL wants: 4 triangles take 12 vertices as a list
// but 6 as a strip or fan. An unknown type returns false and leaves both outputs unset.
bool Primitive(std::uint32_t type, std::uint32_t count, GLenum* mode, std::uint32_t* vertices)
{
    switch (type) {
    case d::PT_POINTLIST: *mode = GL_POINTS; *vertices = count; return true;
    case d::PT_LINELIST: *mode = GL_LINES; *vertices = 2 * count; return true;
    case d::PT_LINESTRIP: *mode = GL_LINE_STRIP; *vertices = count + 1; return true;
    case d::PT_TRIANGLELIST: *mode = GL_TRIANGLES; *vertices = 3 * count; return true;
    case d::PT_TRIANGLESTRIP: *mode = GL_TRIANGLE_STRIP; *vertices = count + 2; return true;
    case d::PT_TRIANGLEFAN: *mode = GL_TRIANGLE_FAN; *vertices = count + 2; return true;
    default: return false;
    }
}

}  // namespace

// A null resource, or one without a CPU copy, holds nothing, so the caller then streams the data
// instead.
bool Holds(const d3d9::BackendResource* r, const void* p)
{
    const auto* at = static_cast<const std::uint8_t*>(p);
    return r && r->bytes && at >= r->bytes && at <= r->bytes + r->byteCount;
}

// A failing step returns InvalidCall before the GL draw is issued and before a target is marked
// written, though bindings made up to then stay in place.
raster::Result Backend::Draw(const raster::DrawCall& draw, const d3d9::DrawResources& resources)
{
    context_->MakeCurrent();
    GLenum mode;
    std::uint32_t vertexCount;
    if (!draw.pixelProgram || !Primitive(draw.primitiveType, draw.primitiveCount, &mode, &vertexCount))
        return raster::Result::InvalidCall;
    // Tested after the type, so an unknown primitive type is invalid even with a count of zero.
    // Strips and fans need this exit, since they would otherwise ask for 1 or 2 vertices.
    if (!draw.primitiveCount)
        return raster::Result::Ok;
    bool pretransformed = false;
    // One used POSITIONT element makes the whole draw pre-transformed, and only then may the
    // vertex program be null.
    for (std::uint32_t i = 0; i < draw.elementCount; ++i)
        pretransformed |= draw.elements[i].usage == d::DECLUSAGE_POSITIONT && draw.elements[i].type != d::DECLTYPE_UNUSED;
    if (!pretransformed && !draw.vertexProgram)
        return raster::Result::InvalidCall;

    std::string why;
    const LinkedProgram* program = Program(draw, pretransformed, &why);
    if (!program) {
        std::fprintf(stderr, "gl: a draw's programs do not build: %s\n", why.c_str());
        return raster::Result::InvalidCall;
    }

    // Targets.
    d3d9::BackendResource* colors[raster::kMaxRenderTargets] = {};
    std::uint32_t keepAlpha = 0;
    // A target takes part only if the call gives it a format and a resource backs it. Bit i of
    // keepAlpha belongs to target i, so targets 0 and 2 with setBits give 5.
    for (int i = 0; i < raster::kMaxRenderTargets; ++i)
        if (draw.colorTargets[i].format && resources.colorTargets[i]) {
            colors[i] = resources.colorTargets[i];
            GlResource* g = Ensure(*colors[i]);
            if (!g)
                return raster::Result::InvalidCall;
            if (g->format->setBits)
                keepAlpha |= 1u << i;
        }
    d3d9::BackendResource* depth = nullptr;
    const GlFormat* depthFormat = nullptr;
    if (draw.depthStencil.format && resources.depthStencil) {
        depth = resources.depthStencil;
        if (!Ensure(*depth))
            return raster::Result::InvalidCall;
        depthFormat = FindGlFormat(draw.depthStencil.format);
    }
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFbo_);
    if (!Attach(drawFbo_, colors, raster::kMaxRenderTargets, depth))
        return raster::Result::InvalidCall;

    // Textures and samplers of the units the programs declare.
    auto bindSamplers = [&](const shader::Program& p, const raster::SamplerBinding* bindings,
                            d3d9::BackendResource* const* textures, int count, GLuint firstUnit) {
        for (const shader::SamplerDeclaration& s : p.samplers) {
            // Declared samplers beyond the binding arrays are skipped, which keeps the lookups
            // below in range.
            if (s.index >= count)
                continue;
            const GLuint unit = firstUnit + s.index;
            GlResource* g = nullptr;
            if (bindings[s.index].texture && textures[s.index])
                g = Ensure(*textures[s.index]);
            // Unlike a target, a texture that is unbound or that Ensure cannot provide does not
            // fail the draw: a blank one of the declared type takes its unit.
            if (g && g->texture) {
                glBindTextureUnit(unit, g->texture);
            } else {
                glBindTextureUnit(unit, blankTextures_[s.type == shader::TextureType::Cube     ? 1
                                                        : s.type == shader::TextureType::Volume ? 2
                                                                                                : 0]);
            }
            glBindSampler(unit, Sampler(bindings[s.index].state));
        }
    };
    bindSamplers(raster::SourceOf(*draw.pixelProgram), draw.pixelSamplers, resources.pixelTextures,
                 raster::kMaxPixelSamplers, 0);
    // Vertex samplers start at unit 16, so vertex sampler 2 uses unit 18, clear of the pixel
    // samplers. A pre-transformed draw skips them, as its vertex program may be null.
    if (!pretransformed)
        bindSamplers(raster::SourceOf(*draw.vertexProgram), draw.vertexSamplers, resources.vertexTextures,
                     raster::kMaxVertexSamplers, 16);

    // Program memory this draw streams: vertex streams without a resource, and indices.
    std::size_t streamed = 0;
    for (int i = 0; i < raster::kMaxStreams; ++i)
        if (draw.streams[i].data && !Holds(resources.streams[i], draw.streams[i].data))
            streamed += draw.streams[i].size;
    // Sized from the unclamped vertex count, so the indices streamed later never exceed it: 4
    // listed triangles with 16-bit indices reserve 24 bytes. The reservation has to come before
    // anything is streamed.
    if (draw.indices && !Holds(resources.indices, draw.indices))
        streamed += std::size_t(vertexCount) * (draw.indexSize == 4 ? 4 : 2);
    ReserveStream(streamed);
    if (!BindVertexInput(draw, resources, *program))
        return raster::Result::InvalidCall;
    UploadConstants(draw, pretransformed);
    wholePixels_ = draw.primitiveType == raster::d3d::PT_POINTLIST || draw.primitiveType == raster::d3d::PT_LINELIST ||
                   draw.primitiveType == raster::d3d::PT_LINESTRIP;
    ApplyPipeline(draw.state, pretransformed, depthFormat, keepAlpha);
    glUseProgram(program->program);

    if (draw.indices) {
        const std::uint32_t size = draw.indexSize == 4 ? 4 : 2;
        // Nothing is left to draw past the last index. This exit also keeps the unsigned
        // subtraction below from wrapping.
        if (draw.startIndex >= draw.indexCount)
            return raster::Result::Ok;
        // Clamps the draw to the indices that exist: 300 wanted from index 30 of 120 leaves 90.
        const std::uint32_t count = std::min(vertexCount, draw.indexCount - draw.startIndex);
        GLuint buffer;
        GLintptr offset;
        d3d9::BackendResource* r = resources.indices;
        const auto* at = static_cast<const std::uint8_t*>(draw.indices);
        if (Holds(r, at)) {
            GlResource* g = Ensure(*r);
            if (!g)
                return raster::Result::InvalidCall;
            buffer = g->buffer;
            // A byte offset into the GL buffer, which mirrors the CPU copy: indices 64 bytes in,
            // starting at index 10 with 2 bytes each, give 84.
            offset = (at - r->bytes) + static_cast<GLintptr>(draw.startIndex) * size;
        } else {
            // Copying begins at the first index used, so startIndex is already accounted for and
            // must not be added to the offset again.
            offset = Stream(at + static_cast<std::size_t>(draw.startIndex) * size, std::size_t(count) * size, &buffer);
        }
        // The element buffer belongs to the vertex array's state, and the draw's pointer argument
        // is a byte offset into it.
        glVertexArrayElementBuffer(vao_, buffer);
        glDrawElementsBaseVertex(mode, static_cast<GLsizei>(count), size == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                                 reinterpret_cast<const void*>(offset), draw.baseVertex);
    } else {
        glDrawArrays(mode, static_cast<GLint>(draw.startVertex), static_cast<GLsizei>(vertexCount));
    }

    // Every bound colour target is marked, whatever the colour write mask says.
    for (d3d9::BackendResource* c : colors)
        if (c)
            MarkWritten(*c);
    // Depth is written only with both the test and writes on, while stencil can change the surface
    // by itself. A draw that merely tests depth leaves it unmarked.
    if (depth && depthFormat && ((draw.state.zEnable && draw.state.zWriteEnable) || draw.state.stencilEnable))
        MarkWritten(*depth);
    return raster::Result::Ok;
}

}  // namespace gl
