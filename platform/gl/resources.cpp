// Mirroring the runtime's resources: GL copies made on first use, uploads of what the CPU
// copy changed, downloads of what the device wrote.
#include <algorithm>
#include <atomic>
#include <cstring>

#include "gl/backend.h"
#include "gl/gl_device.h"
#include "gl/objects.h"
#include "raster/formats.h"

namespace gl {

using d3d9::BackendResource;
using Kind = d3d9::BackendResource::Kind;

namespace {

// Row length (in pixels) that makes GL step `pitch` bytes per row, or 0 when none does.
GLint RowLength(const GlFormat& f, std::uint32_t pitch)
{
    // GL counts row length in pixels. A 3-byte format with a pitch of 12 gives 4, while a pitch of
    // 16 is no multiple of 3, so the callers go row by row.
    return pitch % f.bytes == 0 ? static_cast<GLint>(pitch / f.bytes) : 0;
}

raster::Rect Clip(raster::Rect r, const raster::Surface& s)
{
    // Dirty rectangles may reach past the surface. One that lies wholly outside comes back with
    // right <= left or bottom <= top, which callers take as empty.
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, static_cast<std::int32_t>(s.width));
    r.bottom = std::min(r.bottom, static_cast<std::int32_t>(s.height));
    return r;
}

}  // namespace

// Returns the GL copy of a resource, made if needed and brought up to date with the CPU copy. Null
// means that GL cannot hold it. It does not make the context current, so the caller must have done
// that.
GlResource* Backend::Ensure(BackendResource& r)
{
    // A level has no GL object of its own: its pixels live in the parent's texture, which is
    // created and updated as a whole.
    if (r.parent) {
        Ensure(*r.parent);
        return r.parent->backendObject ? static_cast<GlResource*>(r.parent->backendObject) : nullptr;
    }
    auto* g = static_cast<GlResource*>(r.backendObject);
    if (!g) {
        GlResource made;
        made.owner = &r;
        if (r.kind == Kind::VertexBuffer || r.kind == Kind::IndexBuffer) {
            made.buffer = CreateObject(ObjectKind::Buffer);
            // GL rejects zero-sized storage, hence the minimum of 1. The storage is immutable, and
            // the dynamic bit is what allows glNamedBufferSubData on it later.
            glNamedBufferStorage(made.buffer, std::max<GLsizeiptr>(r.byteCount, 1), nullptr, GL_DYNAMIC_STORAGE_BIT);
            // New storage has undefined contents, so the whole CPU copy has to go up, not just
            // what changed last.
            r.MarkAllDirty();
        } else if (r.kind == Kind::Surface && r.surface.samples > 1) {
            made.format = FindGlFormat(r.surface.format);
            // Blits between the samples and the resolve texture need a format that is stored
            // directly, so compressed and converted ones are refused, as are empty surfaces.
            if (!made.format || made.format->compressed || made.format->converted || !r.surface.width ||
                !r.surface.height)
                return nullptr;
            CreateMultisampled(&made, r);
            r.MarkAllDirty();
        } else {
            const GlFormat* f = FindGlFormat(r.surface.format);
            if (!f || !r.surface.width || !r.surface.height)
                return nullptr;
            made.format = f;
            if (r.kind == Kind::VolumeTexture) {
                MakeVolumeTexture(r, &made);
            } else {
                made.target = r.kind == Kind::CubeTexture ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
                made.levels = r.kind == Kind::Surface ? 1 : std::max(1u, r.levelCount);
                made.texture = CreateObject(ObjectKind::Texture, made.target);
                glTextureStorage2D(made.texture, static_cast<GLsizei>(made.levels), f->internal,
                                   static_cast<GLsizei>(r.surface.width), static_cast<GLsizei>(r.surface.height));
            }
            // Immutable storage bounds the levels already; a swizzle only where it is needed
            // (drivers sample unswizzled textures on their fastest paths).
            const bool identity = f->swizzle[0] == GL_RED && f->swizzle[1] == GL_GREEN && f->swizzle[2] == GL_BLUE &&
                                  f->swizzle[3] == GL_ALPHA;
            // Depth textures keep GL's default swizzle.
            if (!f->depth && !identity)
                glTextureParameteriv(made.texture, GL_TEXTURE_SWIZZLE_RGBA, f->swizzle);
            if (r.kind == Kind::Surface) {
                r.MarkAllDirty();
            } else {
                // The levels track their own changes, so each one is marked rather than the
                // texture.
                for (BackendResource* level : r.subresources)
                    if (level)
                        level->MarkAllDirty();
            }
        }
        // Only now does the object become visible to the rest of the backend; the failures above
        // return before anything is registered.
        g = new GlResource(made);
        resources_.insert(g);
        r.backendObject = g;
    }
    if (r.kind == Kind::VertexBuffer || r.kind == Kind::IndexBuffer) {
        if (r.IsDirty())
            UploadBuffer(*g);
    } else if (r.kind == Kind::Surface) {
        // A resolve texture exists only for multisampled surfaces, whose pixels have to pass
        // through it.
        if (r.IsDirty() && g->resolve) {
            UploadSamples(r, *g);
        } else if (r.IsDirty()) {
            SurfaceTarget where{g->format, g->texture, g->target, 0, -1};
            UploadSurface(r, where);
        }
    } else if (r.subresourcesDirty) {
        // This flag spares a walk over the levels when none has changed. Each level's own
        // rectangle then decides what is sent.
        r.subresourcesDirty = false;
        for (BackendResource* level : r.subresources)
            if (level && level->IsDirty()) {
                if (level->kind == Kind::Volume)
                    UploadVolume(*level, *g);
                else
                    UploadSurface(*level, LevelTarget(*g, *level));
            }
    }
    return g;
}

// Subresources are numbered face by face, with all levels of a face together. In a cube with 3
// levels, subresource 7 is level 1 of face 2.
SurfaceTarget Backend::LevelTarget(const GlResource& texture, const BackendResource& level)
{
    SurfaceTarget where{texture.format, texture.texture, texture.target, 0, -1};
    const std::uint32_t levels = texture.levels;
    where.level = static_cast<GLint>(level.subresource % levels);
    // The face stays -1 for other targets, which tells uploads to use the 2D calls.
    if (texture.target == GL_TEXTURE_CUBE_MAP)
        where.face = static_cast<GLint>(level.subresource / levels);
    return where;
}

// Goes through Ensure, so pending CPU changes are already uploaded when the location is returned.
bool Backend::Locate(BackendResource& surface, SurfaceTarget* where)
{
    GlResource* g = Ensure(surface);
    if (!g || !g->texture)
        return false;
    *where = surface.parent ? LevelTarget(*g, surface) : SurfaceTarget{g->format, g->texture, g->target, 0, -1};
    return true;
}

void Backend::UploadSurface(BackendResource& surface, const SurfaceTarget& where)
{
    const raster::Surface& s = surface.surface;
    raster::Rect r = Clip(surface.dirty, s);
    // Cleared before the early return, so an empty rectangle or a surface without CPU memory does
    // not stay dirty.
    surface.dirty = {};
    if (r.right <= r.left || r.bottom <= r.top || !s.bits)
        return;
    const GlFormat& f = *where.format;
    // The direct-state calls address a cube map as a stack of six layers, so the face serves as
    // the z offset.
    const GLint z = std::max(where.face, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    if (f.compressed) {
        // Whole blocks; a partial block is allowed only at the level's edge.
        r.left &= ~3;
        r.top &= ~3;
        // With a width of 10, dirty columns 5 to 9 widen to 4 to 10: the left edge rounds down to
        // 4, and the right edge rounds up to 12 and is cut at the width. That makes 2 blocks, the
        // second one partial.
        r.right = std::min<std::int32_t>((r.right + 3) & ~3, static_cast<std::int32_t>(s.width));
        r.bottom = std::min<std::int32_t>((r.bottom + 3) & ~3, static_cast<std::int32_t>(s.height));
        const std::uint32_t blocks = (static_cast<std::uint32_t>(r.right - r.left) + 3) / 4;
        // One row of blocks per call, so the pitch between block rows need not match GL's tight
        // packing.
        for (std::int32_t y = r.top; y < r.bottom; y += 4) {
            const std::uint8_t* row = s.bits + static_cast<std::size_t>(y / 4) * s.pitch +
                                      static_cast<std::size_t>(r.left / 4) * f.bytes;
            const GLsizei h = std::min<GLsizei>(4, r.bottom - y);
            const auto bytes = static_cast<GLsizei>(blocks * f.bytes);
            if (where.face >= 0)
                glCompressedTextureSubImage3D(where.texture, where.level, r.left, y, z, r.right - r.left, h, 1,
                                              f.internal, bytes, row);
            else
                glCompressedTextureSubImage2D(where.texture, where.level, r.left, y, r.right - r.left, h, f.internal,
                                              bytes, row);
        }
        return;
    }
    const std::uint8_t* data;
    GLint rowLength;
    if (f.converted) {
        // A layout GL has not: to BGRA8 through the reference device's own reader.
        const std::uint32_t w = static_cast<std::uint32_t>(r.right - r.left);
        // Tightly packed, 4 bytes per pixel, and holding only the dirty rectangle. The buffer is a
        // member so that its memory is reused between uploads.
        scratch_.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(r.bottom - r.top) * 4);
        std::uint8_t* out = scratch_.data();
        for (std::int32_t y = r.top; y < r.bottom; ++y)
            for (std::int32_t x = r.left; x < r.right; ++x, out += 4) {
                std::uint32_t c = 0;
                raster::ReadPixel(s, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), &c);
                std::memcpy(out, &c, 4);
            }
        data = scratch_.data();
        // Never 0, as the rectangle is not empty, so converted data always takes the single-call
        // path below.
        rowLength = static_cast<GLint>(w);
    } else {
        data = s.bits + static_cast<std::size_t>(r.top) * s.pitch + static_cast<std::size_t>(r.left) * f.bytes;
        rowLength = RowLength(f, s.pitch);
    }
    // Rows may start at any byte address; GL's default alignment of 4 would misplace rows of
    // narrow formats.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    auto put = [&](std::int32_t y, GLsizei rows, const void* p) {
        if (where.face >= 0)
            glTextureSubImage3D(where.texture, where.level, r.left, y, z, r.right - r.left, rows, 1, f.format, f.type,
                                p);
        else
            glTextureSubImage2D(where.texture, where.level, r.left, y, r.right - r.left, rows, f.format, f.type, p);
    };
    if (rowLength) {
        glPixelStorei(GL_UNPACK_ROW_LENGTH, rowLength);
        put(r.top, r.bottom - r.top, data);
    } else {
        // Each call sends a single row, so GL never has to step by the pitch; the pointer does it
        // instead.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        for (std::int32_t y = r.top; y < r.bottom; ++y, data += s.pitch)
            put(y, 1, data);
    }
    // Unpack state belongs to the context, and a leftover row length would skew later uploads.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

void Backend::UploadBuffer(GlResource& g)
{
    BackendResource& r = *g.owner;
    // For buffers the dirty rectangle is a byte range held in left and right. It is cut to the
    // buffer's size, as glNamedBufferSubData fails as a whole when the range runs past the end.
    const auto left = static_cast<std::uint32_t>(std::max(r.dirty.left, 0));
    const auto right = std::min(static_cast<std::uint32_t>(r.dirty.right), r.byteCount);
    r.dirty = {};
    if (right > left && r.bytes)
        glNamedBufferSubData(g.buffer, left, right - left, r.bytes + left);
}

void Backend::MarkWritten(BackendResource& surface)
{
    // Nothing is copied yet: the flag makes a later Download fetch the pixels.
    surface.deviceNewer = true;
}

namespace {
std::atomic<std::uint64_t> downloads{0};
}  // namespace

std::uint64_t Downloads() { return downloads.load(); }

// Reads the whole surface back into its CPU copy, not just the part that was drawn to.
void Backend::DownloadSurface(BackendResource& surface)
{
    surface.deviceNewer = false;
    SurfaceTarget where;
    const raster::Surface& s = surface.surface;
    // Locate uploads pending CPU changes first. Without that, the full read-back would overwrite
    // them with older pixels.
    if (!s.bits || !Locate(surface, &where))
        return;
    if (auto* g = static_cast<GlResource*>(surface.backendObject); g && g->resolve)
        where = ResolveSamples(*g);  // into image 0
    const GlFormat& f = *where.format;
    if (f.converted)
        return;  // never rendered into
    // Counted only here, past the early returns, so that requests which read nothing do not show
    // up.
    ++downloads;
    const GLint z = std::max(where.face, 0);
    const auto w = static_cast<GLsizei>(s.width), h = static_cast<GLsizei>(s.height);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    if (f.compressed) {
        const std::size_t size = raster::SurfaceBytes(s.format, s.width, s.height);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetCompressedTextureSubImage(where.texture, where.level, 0, 0, z, w, h, 1, static_cast<GLsizei>(size),
                                       s.bits);
        return;
    }
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // As for uploads, one call when the pitch is a whole number of pixels, otherwise one call per
    // row.
    const GLint rowLength = RowLength(f, s.pitch);
    if (rowLength) {
        glPixelStorei(GL_PACK_ROW_LENGTH, rowLength);
        glGetTextureSubImage(where.texture, where.level, 0, 0, z, w, h, 1, f.format, f.type,
                             static_cast<GLsizei>(static_cast<std::size_t>(s.pitch) * s.height), s.bits);
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    } else {
        for (GLint y = 0; y < h; ++y)
            glGetTextureSubImage(where.texture, where.level, 0, y, z, w, 1, 1, f.format, f.type,
                                 static_cast<GLsizei>(s.pitch), s.bits + static_cast<std::size_t>(y) * s.pitch);
    }
    // The device leaves arbitrary alpha in the unused bits, while the CPU copy is to have them
    // set: with the X8R8G8B8 mask, 0x00112233 becomes 0xFF112233.
    if (f.setBits) {
        for (std::uint32_t y = 0; y < s.height; ++y) {
            std::uint8_t* row = s.bits + static_cast<std::size_t>(y) * s.pitch;
            // Formats with set bits are either 4 or 2 bytes wide, so the other branch can assume
            // 16-bit pixels. memcpy avoids any demand on the alignment of the row.
            if (f.bytes == 4)
                for (std::uint32_t x = 0; x < s.width; ++x) {
                    std::uint32_t v;
                    std::memcpy(&v, row + 4 * x, 4);
                    v |= f.setBits;
                    std::memcpy(row + 4 * x, &v, 4);
                }
            else
                for (std::uint32_t x = 0; x < s.width; ++x) {
                    std::uint16_t v;
                    std::memcpy(&v, row + 2 * x, 2);
                    v = static_cast<std::uint16_t>(v | f.setBits);
                    std::memcpy(row + 2 * x, &v, 2);
                }
        }
    }
}

void Backend::Download(BackendResource& resource)
{
    context_->MakeCurrent();
    // Only what the device wrote is newer there; everything else is up to date already.
    if (resource.kind == Kind::Texture || resource.kind == Kind::CubeTexture) {
        // Rendering marks single levels, so only those are fetched and the others keep their CPU
        // contents.
        for (BackendResource* level : resource.subresources)
            if (level && level->deviceNewer)
                DownloadSurface(*level);
        resource.deviceNewer = false;
        return;
    }
    if (resource.kind == Kind::Surface && resource.deviceNewer)
        DownloadSurface(resource);
    resource.deviceNewer = false;
}

// Deletes a GL copy and unhooks it from the caches and from its owner. The pointer is invalid
// afterwards, and a later Ensure on the owner starts afresh.
void Backend::Forget(GlResource* g)
{
    // GL reuses the names of deleted objects. A remembered attachment could otherwise be taken for
    // a new texture that got the same name.
    for (Attached& a : drawAttached_)
        if (a.texture == g->texture)
            a = {};
    // Textures have buffer 0, which must not match bindings that are simply empty.
    for (VertexLayout::Binding& b : vertexLayout_.bindings)
        if (g->buffer && b.buffer == g->buffer)
            b = {};
    // A resource uses only some of these names; the rest are 0, which DeleteObject skips.
    DeleteObject(ObjectKind::Texture, g->texture);
    DeleteObject(ObjectKind::Texture, g->resolve);
    DeleteObject(ObjectKind::Buffer, g->buffer);
    g->owner->backendObject = nullptr;
    resources_.erase(g);
    delete g;
}

void Backend::Release(BackendResource& resource)
{
    context_->MakeCurrent();
    // The storage belongs to the parent and goes with it, so releasing a level deletes nothing.
    if (resource.parent) {
        resource.backendObject = nullptr;
        return;
    }
    if (auto* g = static_cast<GlResource*>(resource.backendObject))
        Forget(g);
}

}  // namespace gl
