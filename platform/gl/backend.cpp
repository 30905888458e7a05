// The GL device backend: clears, draws and copies on the device's own context.
#include "gl/backend.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gl/gl_device.h"
#include "gl/objects.h"
#include "raster/d3d_values.h"
#include "raster/formats.h"

namespace gl {

using d3d9::BackendResource;

namespace {

// Carries out clears, scaled copies and colour fills on GL framebuffers, and keeps the buffer that
// draws stream their data through. An operation makes the context current, locates the GL texture
// behind a surface, attaches it to a shared framebuffer, issues the GL command and marks the
// surface written. Two records must stay in step with GL: drawAttached_ for the draw framebuffer's
// attachments and shadow_ for the state that draws set, so code that changes either behind their
// back resets them. Streaming has an order too: ReserveStream makes room for a whole draw before
// Stream appends its parts.
bool Intersect(raster::Rect* r, const raster::Rect& with)
{
    r->left = std::max(r->left, with.left);
    r->top = std::max(r->top, with.top);
    r->right = std::min(r->right, with.right);
    r->bottom = std::min(r->bottom, with.bottom);
    // Right and bottom are exclusive, so rectangles that merely share an edge do not overlap. The
    // rectangle has been narrowed in place even when the answer is false.
    return r->right > r->left && r->bottom > r->top;
}

// Turns origin and size into edges: x = 10 with width 100 gives left 10 and an exclusive right of
// 110.
raster::Rect ViewportRect(const raster::Viewport& v)
{
    return {static_cast<std::int32_t>(v.x), static_cast<std::int32_t>(v.y), static_cast<std::int32_t>(v.x + v.width),
            static_cast<std::int32_t>(v.y + v.height)};
}

// Formats of 8 bits or more per channel, which take any 8-bit colour exactly.
bool Wide(const GlFormat& f)
{
    // A format missing from this list counts as narrow, which makes StretchRect refuse to convert
    // into it and leaves that copy to the runtime.
    switch (f.internal) {
    case GL_RGBA8: case GL_RGB8: case GL_RGBA16: case GL_RG16: case GL_R16F: case GL_RG16F: case GL_RGBA16F:
    case GL_R32F: case GL_RG32F: case GL_RGBA32F:
        return true;
    default:
        return false;
    }
}

// Sizes in bytes of the five constant blocks, 8880 together. The constructor sizes the shadows
// from them and ReserveStream the room for one draw, so a changed size must be changed here.
constexpr std::size_t kBlockBytes[5] = {256 * 16, 224 * 16, 32 * 16, 32 * 16, 176};
// 4 MiB, the least size a stream buffer is made with; a larger draw gets a larger one.
constexpr GLsizeiptr kStreamBytes = 4 << 20;

}  // namespace

void TargetColor(std::uint32_t format, std::uint32_t argb, float out[4])
{
    // The colour as the format holds it, so that GL's own rounding to fewer bits cannot
    // land on another step than the reference device's.
    std::uint8_t pixel[16] = {};
    // A one-pixel surface over local memory: 16 bytes hold even four 32-bit channels.
    raster::Surface one{format, 1, 1, sizeof pixel, pixel};
    // Stays the requested colour when the fill fails or the format is compressed and cannot be
    // read back as a single pixel.
    std::uint32_t held = argb;
    if (raster::FillRect(one, {0, 0, 1, 1}, argb) && !raster::IsCompressed(format))
        raster::ReadPixel(one, 0, 0, &held);
    ColorToFloats(held, out);
    // Alpha as asked for; formats without alpha hold 1 there (destination alpha reads it).
    const raster::FormatInfo* info = raster::FindFormat(format);
    // Replaces the alpha that ColorToFloats just wrote from the held pixel. A format that is not
    // found keeps the requested alpha.
    out[3] = info && !info->hasAlpha ? 1.0f : static_cast<float>(argb >> 24) / 255.0f;
}

// Unpacks 0xAARRGGBB into GL's red, green, blue, alpha order: 0xFFFF8000 becomes 1.0, 0.502, 0.0,
// 1.0.
void ColorToFloats(std::uint32_t argb, float out[4])
{
    out[0] = static_cast<float>((argb >> 16) & 0xFF) / 255.0f;
    out[1] = static_cast<float>((argb >> 8) & 0xFF) / 255.0f;
    out[2] = static_cast<float>(argb & 0xFF) / 255.0f;
    out[3] = static_cast<float>(argb >> 24) / 255.0f;
}

namespace {

void GLAPIENTRY PrintMessage(GLenum, GLenum type, GLuint, GLenum severity, GLsizei, const GLchar* message, const void*)
{
    // Drops notifications, which drivers send in great number, unless they are typed as errors.
    if (severity != GL_DEBUG_SEVERITY_NOTIFICATION || type == GL_DEBUG_TYPE_ERROR)
        std::fprintf(stderr, "gl: %s\n", message);
}

}  // namespace

Backend::Backend(std::unique_ptr<Context> context, void* nativeDisplay)
    : context_(std::move(context)), nativeDisplay_(nativeDisplay)
{
    // GL calls act on the current context, so this comes before everything below.
    context_->MakeCurrent();
    // AFTERIMAGE_GL_DEBUG=1 prints what the driver reports, for the backend's developers.
    if (const char* debug = std::getenv("AFTERIMAGE_GL_DEBUG"); debug && *debug == '1') {
        glEnable(GL_DEBUG_OUTPUT);
        // Synchronous output delivers a message inside the GL call that caused it, so a breakpoint
        // in PrintMessage shows the caller.
        glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
        glDebugMessageCallback(PrintMessage, nullptr);
    }
    // Gives GL the Direct3D conventions of an upper-left origin and clip depth from 0 to 1; GL's
    // default depth range is -1 to 1.
    glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    // Direct3D takes flat-shaded values from a primitive's first vertex, where GL's default is the
    // last.
    glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    glEnable(GL_PROGRAM_POINT_SIZE);
    // Dithering and multisampling are both on by default in GL; dithering could alter colours that
    // must match the reference device.
    glDisable(GL_DITHER);
    glDisable(GL_MULTISAMPLE);
    // D3D's clockwise (on the screen, y down) is the front. GL finds the winding in window
    // coordinates with y up whatever the clip-control origin, so it sees that clockwise too.
    glFrontFace(GL_CW);
    drawFbo_ = CreateObject(ObjectKind::Framebuffer);
    readFbo_ = CreateObject(ObjectKind::Framebuffer);
    vao_ = CreateObject(ObjectKind::VertexArray);
    glBindVertexArray(vao_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFbo_);
    for (int i = 0; i < 5; ++i) blockShadow_[i].assign(kBlockBytes[i], 0);
    NewStreamBuffer(kStreamBytes);
    const GLenum targets[3] = {GL_TEXTURE_2D, GL_TEXTURE_CUBE_MAP, GL_TEXTURE_3D};
    const std::uint32_t black = 0xFF000000u;
    // Makes a 1x1 opaque black texture for each of the three targets: index 0 is 2D, 1 is cube and
    // 2 is 3D.
    for (int i = 0; i < 3; ++i) {
        blankTextures_[i] = CreateObject(ObjectKind::Texture, targets[i]);
        if (i == 2) {
            glTextureStorage3D(blankTextures_[i], 1, GL_RGBA8, 1, 1, 1);
            glTextureSubImage3D(blankTextures_[i], 0, 0, 0, 0, 1, 1, 1, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, &black);
            continue;
        }
        glTextureStorage2D(blankTextures_[i], 1, GL_RGBA8, 1, 1);
        // Direct state access treats a cube map's faces as layers, so the loop below passes the
        // face as the z offset of a 3D upload.
        if (i == 0)
            glTextureSubImage2D(blankTextures_[i], 0, 0, 0, 1, 1, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, &black);
        else
            for (int face = 0; face < 6; ++face)
                glTextureSubImage3D(blankTextures_[i], 0, 0, 0, face, 1, 1, 1, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                                    &black);
    }
}

Backend::~Backend()
{
    // The deletes below need this context current, and another one may have been made current
    // since.
    context_->MakeCurrent();
    ForgetWindows();
    // Resources the runtime has not released yet lose their GL copies with the context.
    for (GlResource* g : resources_) {
        DeleteObject(ObjectKind::Texture, g->texture);
        DeleteObject(ObjectKind::Texture, g->resolve);
        DeleteObject(ObjectKind::Buffer, g->buffer);
        // A backend made after this one (a Reset after a lost context) mirrors it again.
        auto forget = [](BackendResource* r) {
            // Clears the link to the GL copy about to go and marks the whole resource dirty, so
            // that its contents are uploaded again. With deviceNewer left set, the resource would
            // still claim newer data on a device copy that no longer exists.
            r->backendObject = nullptr;
            r->deviceNewer = false;
            r->MarkAllDirty();
        };
        // The owner is reached through g, so it and its levels are reset before g is deleted.
        forget(g->owner);
        for (BackendResource* level : g->owner->subresources)
            if (level)
                forget(level);
        delete g;
    }
    resources_.clear();
    for (auto& [key, cached] : programs_)
        DeleteObject(ObjectKind::Program, cached.linked.program);
    for (auto& [key, sampler] : samplers_)
        DeleteObject(ObjectKind::Sampler, sampler);
    for (GLuint t : blankTextures_)
        DeleteObject(ObjectKind::Texture, t);
    DeleteObject(ObjectKind::Buffer, streamBuffer_);
    DeleteObject(ObjectKind::VertexArray, vao_);
    DeleteObject(ObjectKind::Framebuffer, drawFbo_);
    DeleteObject(ObjectKind::Framebuffer, readFbo_);
    for (GLuint fbo : sampleFbos_)
        DeleteObject(ObjectKind::Framebuffer, fbo);
}

bool Backend::AcceptsProgram(const shader::Program& program, std::string* why)
{
    return shader::glsl::CanExpress(program, why);
}

bool Backend::DeviceLost()
{
    // Loss is sticky: once seen it is returned without asking GL again. A context without
    // robustness is never queried.
    if (lost_ || !context_->robust())
        return lost_;
    context_->MakeCurrent();
    lost_ = glGetGraphicsResetStatus() != GL_NO_ERROR;
    return lost_;
}

bool Backend::AttachOne(GLuint fbo, BackendResource& surface)
{
    // The target is read only when Locate succeeded in filling it.
    SurfaceTarget where;
    return Locate(surface, &where) && AttachTarget(fbo, where);
}

// Makes one surface the sole colour 0 or depth attachment of a framebuffer and reports whether it
// can be read. It does not update drawAttached_, so a caller that passes the draw framebuffer must
// reset that record itself.
bool Backend::AttachTarget(GLuint fbo, const SurfaceTarget& where)
{
    if (where.format->compressed || where.format->converted)
        return false;
    // Packed depth-stencil storage goes to the combined point even when the D3D format has no
    // stencil, since the texture holds both parts.
    const GLenum attachment = !where.format->depth ? GL_COLOR_ATTACHMENT0
                              : where.format->stencil || where.format->internal == GL_DEPTH24_STENCIL8
                                  ? GL_DEPTH_STENCIL_ATTACHMENT
                                  : GL_DEPTH_ATTACHMENT;
    // Both points are emptied first: a colour texture left from the last copy would otherwise stay
    // beside a new depth texture.
    for (GLenum a : {GL_COLOR_ATTACHMENT0, GL_DEPTH_STENCIL_ATTACHMENT})
        glNamedFramebufferTexture(fbo, a, 0, 0);
    // A face of 0 or more picks a single layer; a negative face attaches the level as it is.
    if (where.face >= 0)
        glNamedFramebufferTextureLayer(fbo, attachment, where.texture, where.level, where.face);
    else
        glNamedFramebufferTexture(fbo, attachment, where.texture, where.level);
    if (!where.format->depth)
        glNamedFramebufferReadBuffer(fbo, GL_COLOR_ATTACHMENT0);
    else
        glNamedFramebufferReadBuffer(fbo, GL_NONE);
    return glCheckNamedFramebufferStatus(fbo, GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

// Brings the draw framebuffer to the wanted targets and touches only the slots that differ from
// drawAttached_. That record describes one framebuffer, so fbo must be the one it was filled for.
// The slot after the last colour target holds depth.
bool Backend::Attach(GLuint fbo, BackendResource* const* colors, int colorCount, BackendResource* depth)
{
    GLenum buffers[raster::kMaxRenderTargets];
    bool changed = false;
    auto attach = [&](int slot, GLenum attachment, BackendResource* r) {
        Attached want;
        SurfaceTarget where;
        // A null surface, or one that cannot be located, leaves want empty, which detaches
        // whatever the slot held.
        if (r && Locate(*r, &where)) {
            want.texture = where.texture;
            want.level = where.level;
            want.face = where.face;
        }
        Attached& have = drawAttached_[slot];
        if (have.texture == want.texture && have.level == want.level && have.face == want.face)
            return want.texture != 0;
        changed = true;
        have = want;
        // The depth slot is called with attachment 0; the real point is chosen here once the
        // format is known. Emptying the combined point first stops an old stencil part from
        // staying beside a depth-only texture.
        if (slot == raster::kMaxRenderTargets) {
            // Depth: one attachment point for both, or depth alone.
            glNamedFramebufferTexture(fbo, GL_DEPTH_STENCIL_ATTACHMENT, 0, 0);
            if (!want.texture)
                return false;
            attachment = where.format->internal == GL_DEPTH24_STENCIL8 ? GL_DEPTH_STENCIL_ATTACHMENT
                                                                          : GL_DEPTH_ATTACHMENT;
        }
        if (want.face >= 0)
            glNamedFramebufferTextureLayer(fbo, attachment, want.texture, want.level, want.face);
        else
            glNamedFramebufferTexture(fbo, attachment, want.texture, want.level);
        return want.texture != 0;
    };
    // Runs over all slots, not just colorCount: going from two targets to one must detach slot 1
    // and set its draw buffer to GL_NONE.
    for (int i = 0; i < raster::kMaxRenderTargets; ++i) {
        const bool bound = attach(i, GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(i), i < colorCount ? colors[i] : nullptr);
        buffers[i] = bound ? GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(i) : GL_NONE;
    }
    attach(raster::kMaxRenderTargets, 0, depth);
    // The draw buffers follow from which slots are filled, so unchanged attachments need neither a
    // new list nor another completeness check.
    if (changed) {
        glNamedFramebufferDrawBuffers(fbo, raster::kMaxRenderTargets, buffers);
        if (glCheckNamedFramebufferStatus(fbo, GL_DRAW_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            // Forgets the failed set, so asking for the same surfaces again attaches and checks
            // them anew instead of reporting success from the record.
            for (Attached& a : drawAttached_)
                a = {};
            return false;
        }
    }
    return true;
}

raster::Result Backend::Clear(const raster::ClearCall& clear, const d3d9::ClearResources& resources)
{
    context_->MakeCurrent();
    raster::Rect full = ViewportRect(clear.viewport);
    // A scissor that misses the viewport leaves nothing to clear, which counts as success.
    if (clear.scissorTestEnable && !Intersect(&full, clear.scissor))
        return raster::Result::Ok;
    BackendResource* colors[raster::kMaxRenderTargets] = {};
    int colorCount = 0;
    if (clear.flags & raster::kClearTarget)
        for (int i = 0; i < raster::kMaxRenderTargets; ++i)
            if (clear.colorTargets[i].format && resources.colorTargets[i]) {
                colors[i] = resources.colorTargets[i];
                // One past the highest used slot, not a count: targets 0 and 2 give 3 with
                // colors[1] null, hence the null checks in the later loops.
                colorCount = i + 1;
            }
    BackendResource* depth = nullptr;
    const GlFormat* depthFormat = nullptr;
    if ((clear.flags & (raster::kClearZBuffer | raster::kClearStencil)) && clear.depthStencil.format &&
        resources.depthStencil) {
        depth = resources.depthStencil;
        depthFormat = FindGlFormat(clear.depthStencil.format);
    }
    if (!colorCount && !depth)
        return raster::Result::Ok;
    // Must come before Attach, which would treat a surface it cannot locate as an empty slot and
    // not as an error.
    for (int i = 0; i < colorCount; ++i)
        if (colors[i] && !Ensure(*colors[i]))
            return raster::Result::InvalidCall;
    if (depth && !Ensure(*depth))
        return raster::Result::InvalidCall;
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFbo_);
    if (!Attach(drawFbo_, colors, colorCount, depth))
        return raster::Result::InvalidCall;

    std::vector<raster::Rect> rects;
    if (clear.rects && clear.rectCount)
        rects.assign(clear.rects, clear.rects + clear.rectCount);
    else
        rects.push_back(full);
    // GL clears obey the write masks, so masks left by a draw would hold back channels or bits.
    // Dropping the shadow makes later draws set their state again.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFFFFFFFF);
    shadow_.valid = false;
    const bool clearZ = clear.flags & raster::kClearZBuffer;
    // A stencil clear on a format without stencil is dropped here; the depth part of the same call
    // still goes ahead.
    const bool clearS = (clear.flags & raster::kClearStencil) && depthFormat && depthFormat->stencil;
    const auto stencil = static_cast<GLint>(clear.stencil & 0xFF);
    const float z = std::clamp(clear.z, 0.0f, 1.0f);
    // The attachments' common size: a clear of all of it needs no scissor (drivers clear
    // whole buffers fast and scissored ones by drawing).
    raster::Rect whole{0, 0, 1 << 30, 1 << 30};
    for (int i = 0; i < colorCount; ++i)
        if (colors[i])
            Intersect(&whole, {0, 0, std::int32_t(clear.colorTargets[i].width), std::int32_t(clear.colorTargets[i].height)});
    if (depth)
        Intersect(&whole, {0, 0, std::int32_t(clear.depthStencil.width), std::int32_t(clear.depthStencil.height)});
    for (raster::Rect r : rects) {
        if (!Intersect(&r, full))
            continue;
        // On a 640x480 target the rectangle 0,0,640,480 turns the scissor test off, while
        // 0,0,640,479 keeps it on.
        const bool all = r.left <= 0 && r.top <= 0 && r.right >= whole.right && r.bottom >= whole.bottom;
        if (all)
            glDisable(GL_SCISSOR_TEST);
        else
            glEnable(GL_SCISSOR_TEST);
        glScissor(r.left, r.top, r.right - r.left, r.bottom - r.top);
        for (int i = 0; i < colorCount; ++i)
            if (colors[i]) {
                float color[4];
                // Worked out per target because targets may differ in format and so hold the same
                // colour differently.
                TargetColor(clear.colorTargets[i].format, clear.color, color);
                glClearNamedFramebufferfv(drawFbo_, GL_COLOR, i, color);
            }
        // Clears both parts in one call when both are asked for, which suits packed depth-stencil
        // storage.
        if (clearZ && clearS)
            glClearNamedFramebufferfi(drawFbo_, GL_DEPTH_STENCIL, 0, z, stencil);
        else if (clearZ)
            glClearNamedFramebufferfv(drawFbo_, GL_DEPTH, 0, &z);
        else if (clearS)
            glClearNamedFramebufferiv(drawFbo_, GL_STENCIL, 0, &stencil);
    }
    for (int i = 0; i < colorCount; ++i)
        if (colors[i])
            MarkWritten(*colors[i]);
    // When stencil was the sole request and the format has none, nothing was written and the
    // surface is not marked.
    if (depth && (clearZ || clearS))
        MarkWritten(*depth);
    return raster::Result::Ok;
}

// Copies with a GL blit where that gives the exact result; false leaves the copy to the caller.
// The format and scaling checks come first, before any framebuffer or state is changed.
bool Backend::StretchRect(BackendResource& source, const raster::Rect& sourceRect, BackendResource& dest,
                          const raster::Rect& destRect, bool linear)
{
    context_->MakeCurrent();
    SurfaceTarget from, to;
    if (!Locate(source, &from) || !Locate(dest, &to))
        return false;
    if (from.format->compressed || to.format->compressed || from.format->converted || to.format->converted)
        return false;
    GLbitfield mask = GL_COLOR_BUFFER_BIT;
    if (from.format->depth || to.format->depth) {
        // Depth copies: whole surfaces of one format, unscaled.
        if (from.format != to.format || linear)
            return false;
        // Packed storage carries its stencil along with the depth.
        mask = GL_DEPTH_BUFFER_BIT | (from.format->internal == GL_DEPTH24_STENCIL8 ? GL_STENCIL_BUFFER_BIT : 0);
    } else if (!to.format->renderable) {
        return false;
    } else if (!linear && (sourceRect.right - sourceRect.left != destRect.right - destRect.left ||
                           sourceRect.bottom - sourceRect.top != destRect.bottom - destRect.top)) {
        // Scaled point copies: where a destination centre falls exactly between two source
        // texels GL's blit may take the other one. Rare; the runtime copies those exactly.
        return false;
    } else if (from.format->d3d != to.format->d3d && !Wide(*to.format)) {
        // GL may round to fewer bits another way than the reference device does: the
        // runtime converts those on the CPU.
        return false;
    }
    // Samples leave a multisampled surface resolved; none go into one here.
    auto* sourceGl = static_cast<GlResource*>(source.backendObject);
    const bool resolve = sourceGl && sourceGl->resolve;
    if (to.target == GL_TEXTURE_2D_MULTISAMPLE || (resolve && from.format->depth))
        return false;
    // From here on the source is the resolved single-sample texture, with level and face as
    // ResolveSamples gives them.
    if (resolve)
        from = ResolveSamples(*sourceGl);
    if (!AttachTarget(readFbo_, from))
        return false;
    // The draw framebuffer changes its attachments here: forget what the draws attached.
    for (Attached& a : drawAttached_)
        a = {};
    // AttachTarget empties only colour 0 and the depth point, so targets that draws left in higher
    // slots are removed here; they could make the framebuffer incomplete.
    for (int i = 0; i < raster::kMaxRenderTargets; ++i)
        glNamedFramebufferTexture(drawFbo_, GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(i), 0, 0);
    glNamedFramebufferTexture(drawFbo_, GL_DEPTH_STENCIL_ATTACHMENT, 0, 0);
    if (!AttachOne(drawFbo_, dest))
        return false;
    const GLenum buffer = to.format->depth ? GL_NONE : GL_COLOR_ATTACHMENT0;
    // Overwrites the draw buffer list that Attach set for the draws. A depth blit writes no colour
    // and so names no buffer.
    glNamedFramebufferDrawBuffers(drawFbo_, 1, &buffer);
    // Blits obey the scissor test, so a rectangle left by a draw or clear would cut the copy.
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFFFFFFFF);
    shadow_.valid = false;
    glBlitNamedFramebuffer(readFbo_, drawFbo_, sourceRect.left, sourceRect.top, sourceRect.right, sourceRect.bottom,
                           destRect.left, destRect.top, destRect.right, destRect.bottom, mask,
                           linear && mask == GL_COLOR_BUFFER_BIT ? GL_LINEAR : GL_NEAREST);
    // The record and the framebuffer are both left empty, so the next Attach compares against what
    // is really attached and sets its draw buffers again.
    for (Attached& a : drawAttached_)
        a = {};
    glNamedFramebufferTexture(drawFbo_, GL_COLOR_ATTACHMENT0, 0, 0);
    glNamedFramebufferTexture(drawFbo_, GL_DEPTH_STENCIL_ATTACHMENT, 0, 0);
    MarkWritten(dest);
    return true;
}

bool Backend::ColorFill(BackendResource& dest, const raster::Rect& rect, std::uint32_t color)
{
    context_->MakeCurrent();
    SurfaceTarget to;
    if (!Locate(dest, &to) || to.format->depth || !to.format->renderable)
        return false;
    BackendResource* colors[1] = {&dest};
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFbo_);
    // Goes through Attach and its record, so repeated fills of one surface skip the attachment
    // calls.
    if (!Attach(drawFbo_, colors, 1, nullptr))
        return false;
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glEnable(GL_SCISSOR_TEST);
    shadow_.valid = false;
    // The rectangle is not clipped or checked here: right and bottom must not lie before left and
    // top, because GL rejects a negative scissor size.
    glScissor(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    float c[4];
    TargetColor(dest.surface.format, color, c);
    glClearNamedFramebufferfv(drawFbo_, GL_COLOR, 0, c);
    MarkWritten(dest);
    return true;
}

// Program memory (DrawPrimitiveUP) and the constant blocks a draw changed go through a
// persistently mapped buffer that draws read from while later draws append behind them:
// writing into a buffer the GPU may still read (glBufferSubData) would make the driver
// copy or wait. A full buffer is replaced; GL keeps the old one until the draws that read
// it are done. What was bound from the old one is bound again from the new.
void Backend::NewStreamBuffer(GLintptr size)
{
    if (streamBuffer_) {
        DeleteObject(ObjectKind::Buffer, streamBuffer_);
        // Recorded bindings to the old buffer are cleared because GL may hand its freed name to
        // the new one; a stale entry would then look current.
        for (VertexLayout::Binding& b : vertexLayout_.bindings)
            if (b.buffer == streamBuffer_) b = {};
    }
    blocksBound_ = false;
    streamBuffer_ = CreateObject(ObjectKind::Buffer);
    streamSize_ = size;
    // Persistent mapping lets the pointer stay in use while draws read the buffer, and coherent
    // mapping makes writes visible to them without an explicit flush.
    const GLbitfield flags = GL_MAP_WRITE_BIT | GL_MAP_PERSISTENT_BIT | GL_MAP_COHERENT_BIT;
    glNamedBufferStorage(streamBuffer_, streamSize_, nullptr, flags);
    streamMap_ = static_cast<std::uint8_t*>(glMapNamedBufferRange(streamBuffer_, 0, streamSize_, flags));
    streamHead_ = 0;
}

void Backend::ReserveStream(std::size_t bytes)
{
    // Everything one draw streams fits at once, so no new buffer in between loses a part.
    std::size_t blocks = 0;
    // Adds 256 bytes to each block for the rounding in Stream, which makes 10160 bytes for the
    // five blocks.
    for (std::size_t b : kBlockBytes) blocks += b + 256;
    const auto need = static_cast<GLintptr>(bytes + blocks + 256 * raster::kMaxStreams);
    // With the head at 4190000, a need of 20000 would end at 4210000, past 4194304, so a new
    // buffer is started with its head at 0.
    if (need > streamSize_ || streamHead_ + need > streamSize_) NewStreamBuffer(std::max<GLintptr>(need, kStreamBytes));
}

// Appends the data and returns its offset, with the buffer it lies in through *buffer. It does not
// check for room, so ReserveStream must have been called for the whole draw.
GLintptr Backend::Stream(const void* data, std::size_t bytes, GLuint* buffer)
{
    *buffer = streamBuffer_;
    const GLintptr at = streamHead_;
    if (streamMap_)
        std::memcpy(streamMap_ + at, data, bytes);
    else
        glNamedBufferSubData(streamBuffer_, at, static_cast<GLsizeiptr>(bytes), data);
    // Rounds the size up to a multiple of 256, so 176 takes 256 bytes and 257 takes 512. Offsets
    // thus stay aligned to 256, the most GL lets a driver demand for uniform blocks.
    streamHead_ += static_cast<GLintptr>((bytes + 255) & ~std::size_t(255));
    return at;
}

}  // namespace gl
