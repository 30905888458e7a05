// Multisampled surfaces on the GL device.
//
// A multisampled surface is a GL_TEXTURE_2D_MULTISAMPLE with a single-sample texture of its
// format beside it. Samples never travel to the CPU: a download resolves them by blit into
// the single-sample texture and reads that into image 0 of the CPU copy, so image 0 holds
// the resolved pixels (the runtime writes a multisampled copy only with the same value in
// every sample). An upload goes the other way: image 0 into the single-sample texture,
// then a blit that replicates it into every sample.
#include <algorithm>
#include <cstring>
#include <vector>

#include "gl/backend.h"
#include "gl/objects.h"
#include "raster/formats.h"

namespace gl {

using d3d9::BackendResource;

std::uint32_t QuerySampleCounts(GLenum internal)
{
    GLint count = 0;
    glGetInternalformativ(GL_TEXTURE_2D_MULTISAMPLE, internal, GL_NUM_SAMPLE_COUNTS, 1, &count);
    if (count <= 0)
        return 0;
    std::vector<GLint> samples(static_cast<std::size_t>(count));
    glGetInternalformativ(GL_TEXTURE_2D_MULTISAMPLE, internal, GL_SAMPLES, count, samples.data());
    std::uint32_t counts = 0;
    for (GLint n : samples)
        if (n > 1 && n < 32)
            counts |= 1u << n;
    return counts;
}

void Backend::CreateMultisampled(GlResource* made, const BackendResource& r)
{
    const auto w = static_cast<GLsizei>(r.surface.width), h = static_cast<GLsizei>(r.surface.height);
    made->target = GL_TEXTURE_2D_MULTISAMPLE;
    made->texture = CreateObject(ObjectKind::Texture, GL_TEXTURE_2D_MULTISAMPLE);
    // Fixed sample locations: a colour target and its depth buffer must agree on them.
    glTextureStorage2DMultisample(made->texture, static_cast<GLsizei>(r.surface.samples), made->format->internal, w, h,
                                  GL_TRUE);
    made->resolve = CreateObject(ObjectKind::Texture, GL_TEXTURE_2D);
    glTextureStorage2D(made->resolve, 1, made->format->internal, w, h);
}

void Backend::BlitSamples(GLuint from, GLuint to, const GlFormat& format, const raster::Rect& rect)
{
    for (GLuint& fbo : sampleFbos_)
        if (!fbo)
            fbo = CreateObject(ObjectKind::Framebuffer);
    const GLenum attachment = !format.depth                                                   ? GL_COLOR_ATTACHMENT0
                              : format.stencil || format.internal == GL_DEPTH24_STENCIL8 ? GL_DEPTH_STENCIL_ATTACHMENT
                                                                                              : GL_DEPTH_ATTACHMENT;
    const GLbitfield mask = !format.depth                             ? GL_COLOR_BUFFER_BIT
                            : format.internal == GL_DEPTH24_STENCIL8 ? GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT
                                                                      : GL_DEPTH_BUFFER_BIT;
    const GLuint names[2] = {from, to};
    for (int i = 0; i < 2; ++i) {
        glNamedFramebufferTexture(sampleFbos_[i], attachment, names[i], 0);
        const GLenum buffer = format.depth ? GL_NONE : GL_COLOR_ATTACHMENT0;
        if (i == 0)
            glNamedFramebufferReadBuffer(sampleFbos_[i], buffer);
        else
            glNamedFramebufferDrawBuffers(sampleFbos_[i], 1, &buffer);
    }
    // The scissor test applies to blits; the write masks are opened too, as for copies.
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFFFFFFFF);
    shadow_.valid = false;
    glBlitNamedFramebuffer(sampleFbos_[0], sampleFbos_[1], rect.left, rect.top, rect.right, rect.bottom, rect.left,
                           rect.top, rect.right, rect.bottom, mask, GL_NEAREST);
    for (GLuint fbo : sampleFbos_)
        glNamedFramebufferTexture(fbo, attachment, 0, 0);
}

void Backend::UploadSamples(BackendResource& surface, GlResource& g)
{
    raster::Rect r = surface.dirty;
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, static_cast<std::int32_t>(surface.surface.width));
    r.bottom = std::min(r.bottom, static_cast<std::int32_t>(surface.surface.height));
    UploadSurface(surface, SurfaceTarget{g.format, g.resolve, GL_TEXTURE_2D, 0, -1});
    if (r.right > r.left && r.bottom > r.top && surface.surface.bits)
        BlitSamples(g.resolve, g.texture, *g.format, r);
}

SurfaceTarget Backend::ResolveSamples(GlResource& g)
{
    const raster::Surface& s = g.owner->surface;
    BlitSamples(g.texture, g.resolve, *g.format,
              {0, 0, static_cast<std::int32_t>(s.width), static_cast<std::int32_t>(s.height)});
    return SurfaceTarget{g.format, g.resolve, GL_TEXTURE_2D, 0, -1};
}

raster::Result Backend::Resolve(const raster::Surface& source, const raster::Surface& dest)
{
    // The runtime downloads a surface before it resolves it, and the download resolved the
    // samples already: image 0 holds the result.
    const raster::FormatInfo* f = raster::FindFormat(source.format);
    if (!f || f->kind == raster::FormatClass::Depth || f->kind == raster::FormatClass::Compressed ||
        source.format != dest.format || source.width != dest.width || source.height != dest.height || !source.bits ||
        !dest.bits || dest.samples != 1)
        return raster::Result::InvalidCall;
    const std::size_t row = static_cast<std::size_t>(source.width) * f->bytes;
    for (std::uint32_t y = 0; y < source.height; ++y)
        std::memcpy(dest.bits + static_cast<std::size_t>(y) * dest.pitch,
                    source.bits + static_cast<std::size_t>(y) * source.pitch, row);
    return raster::Result::Ok;
}

}  // namespace gl
