/*
 * Maps D3D format codes to the way GL stores them and reports what the driver can do with each. A
 * table built once holds one GlFormat per code, with its storage format, client layout, swizzle
 * and flags, and FindGlFormat looks codes up in it. Support combines an entry's flags with the
 * driver's answers, asked for on the probe context, and caches the outcome per code. Resource code
 * keeps pointers into the table, which does not change once built.
 */
#include "gl/formats.h"

#include <mutex>
#include <unordered_map>

#include "gl/context.h"
#include "gl/gl_device.h"
#include "raster/d3d_values.h"

namespace gl {

namespace {

using namespace raster::d3d;

// Each swizzle names, for the R, G, B and A that a shader reads, the stored channel or constant
// that supplies it. A red channel holding 0.5 reads as (0.5, 0.5, 0.5, 1) through kLum and as (0,
// 0, 0, 0.5) through kAlpha.
constexpr GLint kRGBA[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};
constexpr GLint kRGB1[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ONE};
constexpr GLint kLum[4] = {GL_RED, GL_RED, GL_RED, GL_ONE};
constexpr GLint kLumAlpha[4] = {GL_RED, GL_RED, GL_RED, GL_GREEN};
constexpr GLint kAlpha[4] = {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED};
constexpr GLint kR111[4] = {GL_RED, GL_ONE, GL_ONE, GL_ONE};
constexpr GLint kRG11[4] = {GL_RED, GL_GREEN, GL_ONE, GL_ONE};

// Uploads and downloads derive row lengths and offsets from bytes, so it has to be the size of one
// client pixel. The renderable flag covers colour only: depth entries leave it false and are told
// apart by their depth flag.
GlFormat Make(std::uint32_t d3d, GLenum internal, GLenum format, GLenum type, const GLint (&swizzle)[4],
              std::uint8_t bytes, bool renderable, std::uint32_t setBits = 0)
{
    GlFormat f;
    f.d3d = d3d;
    f.internal = internal;
    f.format = format;
    f.type = type;
    for (int i = 0; i < 4; ++i)
        f.swizzle[i] = swizzle[i];
    f.bytes = bytes;
    f.renderable = renderable;
    f.setBits = setBits;
    return f;
}
GlFormat Compressed(std::uint32_t d3d, GLenum internal, std::uint8_t blockBytes)
{
    // Format and type stay 0 because compressed uploads pass the internal format and a byte count
    // instead. The size is per 4x4 block: an 8x8 DXT1 level is 4 blocks of 8 bytes, 32 in all.
    GlFormat f = Make(d3d, internal, 0, 0, kRGBA, blockBytes, false);
    f.compressed = true;
    return f;
}
GlFormat Depth(std::uint32_t d3d, GLenum internal, GLenum format, GLenum type, std::uint8_t bytes, bool stencil)
{
    // The stencil flag tells what the D3D format offers, not what GL stores. D24X8 passes false
    // although its storage has stencil bits, so code that picks attachments or blit masks must
    // look at the internal format too.
    GlFormat f = Make(d3d, internal, format, type, kRGBA, bytes, false);
    f.depth = true;
    f.stencil = stencil;
    return f;
}
GlFormat Converted(std::uint32_t d3d, const GLint (&swizzle)[4])
{
    // The 4 bytes are those of the BGRA8 pixel that is uploaded, not of the D3D pixel: an A4L4
    // pixel takes one byte in the CPU copy. Offsets into the source must not be worked out from
    // this size.
    GlFormat f = Make(d3d, GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, swizzle, 4, false);
    f.converted = true;
    return f;
}

const std::unordered_map<std::uint32_t, GlFormat>& Table()
{
    // A function-local static is initialised once even when several threads arrive together, and
    // it is const afterwards, so lookups need no lock.
    static const std::unordered_map<std::uint32_t, GlFormat> table = [] {
        const GlFormat all[] = {
            // D3D's ARGB words are little-endian BGRA bytes.
            Make(FMT_A8R8G8B8, GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, kRGBA, 4, true),
            // X formats are held with an alpha channel, as 4-byte pixels are the drivers'
            // fast ones; samples read 1 there (swizzle), blending too (its factors).
            Make(FMT_X8R8G8B8, GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, kRGB1, 4, true, 0xFF000000u),
            Make(FMT_A8B8G8R8, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, kRGBA, 4, true),
            Make(FMT_X8B8G8R8, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, kRGB1, 4, true, 0xFF000000u),
            Make(FMT_R8G8B8, GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE, kRGB1, 3, false),
            Make(FMT_R5G6B5, GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, kRGB1, 2, true),
            Make(FMT_A1R5G5B5, GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, kRGBA, 2, true),
            Make(FMT_X1R5G5B5, GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, kRGB1, 2, true, 0x8000u),
            Make(FMT_A4R4G4B4, GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, kRGBA, 2, true),
            Make(FMT_X4R4G4B4, GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, kRGB1, 2, true, 0xF000u),
            Make(FMT_R3G3B2, GL_R3_G3_B2, GL_RGB, GL_UNSIGNED_BYTE_3_3_2, kRGB1, 1, false),
            Make(FMT_A2B10G10R10, GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV, kRGBA, 4, true),
            Make(FMT_A2R10G10B10, GL_RGB10_A2, GL_BGRA, GL_UNSIGNED_INT_2_10_10_10_REV, kRGBA, 4, true),
            Make(FMT_G16R16, GL_RG16, GL_RG, GL_UNSIGNED_SHORT, kRG11, 4, true),
            Make(FMT_A16B16G16R16, GL_RGBA16, GL_RGBA, GL_UNSIGNED_SHORT, kRGBA, 8, true),
            Make(FMT_L8, GL_R8, GL_RED, GL_UNSIGNED_BYTE, kLum, 1, false),
            Make(FMT_L16, GL_R16, GL_RED, GL_UNSIGNED_SHORT, kLum, 2, false),
            Make(FMT_A8, GL_R8, GL_RED, GL_UNSIGNED_BYTE, kAlpha, 1, false),
            // Low byte luminance, high byte alpha: bytes L, A.
            Make(FMT_A8L8, GL_RG8, GL_RG, GL_UNSIGNED_BYTE, kLumAlpha, 2, false),
            Converted(FMT_A4L4, kRGBA),
            Converted(FMT_A8R3G3B2, kRGBA),
            Make(FMT_R16F, GL_R16F, GL_RED, GL_HALF_FLOAT, kR111, 2, true),
            Make(FMT_G16R16F, GL_RG16F, GL_RG, GL_HALF_FLOAT, kRG11, 4, true),
            Make(FMT_A16B16G16R16F, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, kRGBA, 8, true),
            Make(FMT_R32F, GL_R32F, GL_RED, GL_FLOAT, kR111, 4, true),
            Make(FMT_G32R32F, GL_RG32F, GL_RG, GL_FLOAT, kRG11, 8, true),
            Make(FMT_A32B32G32R32F, GL_RGBA32F, GL_RGBA, GL_FLOAT, kRGBA, 16, true),
            // DXT2 and DXT4 hold premultiplied colour in DXT3's and DXT5's blocks; the
            // reference device samples them as they are stored too.
            Compressed(FMT_DXT1, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 8),
            Compressed(FMT_DXT2, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 16),
            Compressed(FMT_DXT3, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 16),
            Compressed(FMT_DXT4, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 16),
            Compressed(FMT_DXT5, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 16),
            Depth(FMT_D16, GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, 2, false),
            Depth(FMT_D16_LOCKABLE, GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, 2, false),
            // D24's depth is the top 24 bits of the word and stencil (or X) the low byte,
            // as GL_UNSIGNED_INT_24_8 packs them.
            Depth(FMT_D24S8, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, 4, true),
            Depth(FMT_D24X8, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, 4, false),
            Depth(FMT_D32, GL_DEPTH_COMPONENT32, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, 4, false),
            Depth(FMT_D32F_LOCKABLE, GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT, 4, false),
        };
        std::unordered_map<std::uint32_t, GlFormat> t;
        // The array ends with this lambda, so its entries are copied into the map. With emplace,
        // the first entry would win if a code were listed twice.
        for (const GlFormat& f : all)
            t.emplace(f.d3d, f);
        return t;
    }();
    return table;
}

}  // namespace

// The pointer refers to the map's own element, so callers may hold on to it instead of copying the
// entry.
const GlFormat* FindGlFormat(std::uint32_t d3dFormat)
{
    const auto& t = Table();
    auto it = t.find(d3dFormat);
    return it == t.end() ? nullptr : &it->second;
}

FormatSupport Support(std::uint32_t d3dFormat)
{
    static std::mutex mutex;
    static std::unordered_map<std::uint32_t, FormatSupport> cache;
    // Held through the driver queries as well as the cache access, since they all go through the
    // one probe context.
    std::lock_guard<std::mutex> lock(mutex);
    // An outcome is final for the process, including the all-false one for an unknown code or when
    // no context could be made.
    if (auto it = cache.find(d3dFormat); it != cache.end())
        return it->second;
    FormatSupport s;
    const GlFormat* f = FindGlFormat(d3dFormat);
    const DriverInfo* driver = Probe();
    // The compressed entries are all S3TC, so without that extension they stay unsupported and the
    // driver is not asked.
    if (f && driver && (!f->compressed || driver->s3tc)) {
        if (Context* context = ProbeContext()) {
            EGLContext previous = eglGetCurrentContext();
            context->MakeCurrent();
            auto query = [&](GLenum pname) {
                // Starting from GL_NONE makes a query that writes nothing count as unsupported.
                GLint v = GL_NONE;
                glGetInternalformativ(GL_TEXTURE_2D, f->internal, pname, 1, &v);
                return v;
            };
            const bool supported = query(GL_INTERNALFORMAT_SUPPORTED) == GL_TRUE;
            // Depth formats report no texture support here, and so no filtering either, whatever
            // the driver says of them.
            s.texture = supported && !f->depth;
            s.filter = s.texture && query(GL_FILTER) == GL_TRUE;
            // The table's flag comes before the driver's answer: L8 is stored as GL_R8, which
            // drivers can render to, but its entry is not renderable and so it is never offered as
            // a target.
            s.renderTarget = supported && f->renderable && query(GL_COLOR_RENDERABLE) == GL_TRUE;
            s.blend = s.renderTarget && query(GL_FRAMEBUFFER_BLEND) != GL_NONE;
            s.depthStencil = supported && f->depth && query(GL_DEPTH_RENDERABLE) == GL_TRUE;
            if (previous != EGL_NO_CONTEXT && previous != eglGetCurrentContext())
                eglMakeCurrent(Display(), EGL_NO_SURFACE, EGL_NO_SURFACE, previous);
        }
    }
    cache.emplace(d3dFormat, s);
    return s;
}

}  // namespace gl
