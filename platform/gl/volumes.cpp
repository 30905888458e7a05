// Volume textures: GL_TEXTURE_3D mirrors, uploaded by the box the CPU copy changed.
#include <algorithm>
#include <cstring>

#include "gl/backend.h"
#include "gl/objects.h"
#include "raster/formats.h"

namespace gl {

using d3d9::BackendResource;

// Allocates immutable storage for the whole mip chain, with r giving the size of level 0.
// made->format must be set before the call, as the internal format is read from it.
void Backend::MakeVolumeTexture(const BackendResource& r, GlResource* made)
{
    made->target = GL_TEXTURE_3D;
    made->levels = std::max(1u, r.levelCount);
    made->texture = CreateObject(ObjectKind::Texture, GL_TEXTURE_3D);
    glTextureStorage3D(made->texture, static_cast<GLsizei>(made->levels), made->format->internal,
                       static_cast<GLsizei>(r.surface.width), static_cast<GLsizei>(r.surface.height),
                       static_cast<GLsizei>(std::max(1u, r.depth)));
}

// Copies the changed part of one mip level to GL. The dirty rectangle counts rows through all
// slices, so row y of slice z is z * height + y. The changed box is worked out from that, then
// sent by one of four paths depending on format and pitch.
void Backend::UploadVolume(BackendResource& volume, const GlResource& texture)
{
    const raster::Surface& first = volume.surface;
    const auto h = static_cast<std::int32_t>(first.height);
    const auto depth = static_cast<std::int32_t>(volume.depth);
    raster::Rect r = volume.dirty;
    // Cleared before the checks, so an empty or unusable rectangle is dropped too and not seen
    // again.
    volume.dirty = {};
    if (!first.bits || h <= 0 || r.right <= r.left || r.bottom <= r.top)
        return;
    // Back from rows through the slices to a box; a box over several slices takes their
    // whole height.
    std::int32_t z0 = std::clamp(r.top / h, 0, depth - 1);
    // bottom is exclusive, hence the - 1. With h = 64, rows 70 to 100 give slice 1 alone and y
    // from 6 to 36; rows 70 to 200 give slices 1 to 3 at full height.
    std::int32_t z1 = std::clamp((r.bottom - 1) / h + 1, z0 + 1, depth);
    std::int32_t y0 = 0, y1 = h;
    if (z1 - z0 == 1) {
        y0 = r.top - z0 * h;
        y1 = r.bottom - z0 * h;
    }
    std::int32_t x0 = std::max(r.left, 0), x1 = std::min(r.right, static_cast<std::int32_t>(first.width));
    const GlFormat& f = *texture.format;
    const auto level = static_cast<GLint>(volume.subresource);
    // Copies only the surface description and moves its pointer; no pixels are copied.
    auto slice = [&](std::int32_t z) {
        raster::Surface s = first;
        s.bits += static_cast<std::size_t>(z) * volume.slicePitch;
        return s;
    };
    // Unpack settings belong to the context and may be left over from another upload.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_IMAGES, 0);
    if (f.compressed) {
        // GL updates whole 4x4 blocks, except where the box ends at the level's edge. Columns 5 to
        // 9 grow to 4 to 12, or 4 to 10 in a level 10 wide, which is still (6 + 3) / 4 = 2 blocks.
        x0 &= ~3;
        y0 &= ~3;
        x1 = std::min<std::int32_t>((x1 + 3) & ~3, static_cast<std::int32_t>(first.width));
        y1 = std::min<std::int32_t>((y1 + 3) & ~3, h);
        const std::uint32_t blocks = (static_cast<std::uint32_t>(x1 - x0) + 3) / 4;
        for (std::int32_t z = z0; z < z1; ++z)
            for (std::int32_t y = y0; y < y1; y += 4) {
                // One row of blocks per call, so the source pitch may exceed the packed size. Here
                // pitch spans a row of blocks and f.bytes is the size of one block.
                const std::uint8_t* row = slice(z).bits + static_cast<std::size_t>(y / 4) * first.pitch +
                                          static_cast<std::size_t>(x0 / 4) * f.bytes;
                glCompressedTextureSubImage3D(texture.texture, level, x0, y, z, x1 - x0, std::min<GLsizei>(4, y1 - y), 1,
                                              f.internal, static_cast<GLsizei>(blocks * f.bytes), row);
            }
        return;
    }
    if (f.converted) {
        // A layout GL has not: each slice to BGRA8 through the reference device's reader.
        const auto w = static_cast<std::uint32_t>(x1 - x0);
        // Room for one slice, reused for each in turn.
        scratch_.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(y1 - y0) * 4);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        for (std::int32_t z = z0; z < z1; ++z) {
            const raster::Surface s = slice(z);
            std::uint8_t* out = scratch_.data();
            for (std::int32_t y = y0; y < y1; ++y)
                for (std::int32_t x = x0; x < x1; ++x, out += 4) {
                    std::uint32_t c = 0;
                    raster::ReadPixel(s, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), &c);
                    std::memcpy(out, &c, 4);
                }
            glTextureSubImage3D(texture.texture, level, x0, y0, z, x1 - x0, y1 - y0, 1, f.format, f.type,
                                scratch_.data());
        }
        return;
    }
    const std::uint8_t* data =
        slice(z0).bits + static_cast<std::size_t>(y0) * first.pitch + static_cast<std::size_t>(x0) * f.bytes;
    // GL counts row length in pixels and image height in rows, so the box goes in one call only if
    // both pitches divide evenly. With 4-byte pixels, a pitch of 256 and a slice pitch of 16384
    // give 64 and 64.
    if (first.pitch % f.bytes == 0 && volume.slicePitch % first.pitch == 0) {
        glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(first.pitch / f.bytes));
        glPixelStorei(GL_UNPACK_IMAGE_HEIGHT, static_cast<GLint>(volume.slicePitch / first.pitch));
        glTextureSubImage3D(texture.texture, level, x0, y0, z0, x1 - x0, y1 - y0, z1 - z0, f.format, f.type, data);
        // Put back to 0, meaning tightly packed, for later uploads that do not set them.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glPixelStorei(GL_UNPACK_IMAGE_HEIGHT, 0);
        return;
    }
    // With uneven pitches each row is sent alone and its address worked out here, so GL never has
    // to step over padding.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    for (std::int32_t z = z0; z < z1; ++z)
        for (std::int32_t y = y0; y < y1; ++y)
            glTextureSubImage3D(texture.texture, level, x0, y, z, x1 - x0, 1, 1, f.format, f.type,
                                slice(z).bits + static_cast<std::size_t>(y) * first.pitch +
                                    static_cast<std::size_t>(x0) * f.bytes);
}

}  // namespace gl
