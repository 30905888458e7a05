/*
 * Turns a DDS file in memory into an Image: header fields are read at fixed offsets, then mip
 * levels are taken in file order from byte 128, largest first. DXT levels are copied as compressed
 * blocks, while masked pixels are unpacked to four bytes each. Both paths move one cursor past
 * each level after checking that its bytes are present. A false return carries a message in
 * `error`, and by then the image may already hold its size and earlier levels.
 */
#include "d3dx/texture/dds.h"

#include <algorithm>
#include <cstring>

namespace d3dx {
namespace {

constexpr std::uint32_t kMipMapCount = 0x20000;  // DDSD_MIPMAPCOUNT
constexpr std::uint32_t kAlphaPixels = 0x1;      // DDPF_ALPHAPIXELS
constexpr std::uint32_t kFourCC = 0x4;           // DDPF_FOURCC
constexpr std::uint32_t kRgb = 0x40;             // DDPF_RGB
constexpr std::uint32_t kLuminance = 0x20000;    // DDPF_LUMINANCE
constexpr std::uint32_t kCubeMap = 0x200;        // DDSCAPS2_CUBEMAP
constexpr std::uint32_t kVolume = 0x200000;      // DDSCAPS2_VOLUME

std::uint32_t U32(const std::uint8_t* p)
{
    // Copying avoids an unaligned read; the bytes are taken in host order, so the file's
    // little-endian fields need a little-endian host.
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// A channel of `mask` scaled to 8 bits.
std::uint8_t Channel(std::uint32_t pixel, std::uint32_t mask)
{
    // An absent channel must leave here, since the search below would never find a set bit.
    if (!mask) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    std::uint32_t max = mask >> shift;
    // Adding max / 2 rounds to nearest: mask 0x7C00 gives max 31, so a field of 16 becomes (4080 +
    // 15) / 31 = 132.
    return static_cast<std::uint8_t>((((pixel & mask) >> shift) * 255 + max / 2) / max);
}

}  // namespace

bool DecodeDds(const std::uint8_t* data, std::size_t size, Image* image, std::string* error)
{
    // These 128 bytes cover every header read below, so none needs its own check.
    if (size < 128 || U32(data + 4) != 124) {
        *error = "truncated DDS header";
        return false;
    }
    const std::uint8_t* h = data + 4;
    const std::uint32_t flags = U32(h + 4), height = U32(h + 8), width = U32(h + 12);
    const std::uint32_t mipCount = (flags & kMipMapCount) ? std::max(1u, U32(h + 24)) : 1;
    const std::uint8_t* pf = h + 72;
    const std::uint32_t pfFlags = U32(pf + 4), fourCC = U32(pf + 8), bits = U32(pf + 12);
    const std::uint32_t rMask = U32(pf + 16), gMask = U32(pf + 20), bMask = U32(pf + 24), aMask = U32(pf + 28);
    const std::uint32_t caps2 = U32(h + 108);
    // With both sides at most 16384, a level's four-byte pixels take at most 2^30 bytes, so the
    // size products below cannot overflow.
    if (width == 0 || height == 0 || width > 16384 || height > 16384) {
        *error = "DDS size out of range";
        return false;
    }
    if (caps2 & (kCubeMap | kVolume)) {
        *error = "DDS cube maps and volumes are not 2D textures";
        return false;
    }
    image->width = width;
    image->height = height;
    image->fileFormat = FileFormat::Dds;
    const UINT levels = std::min<UINT>(mipCount, FullChainLength(width, height));
    std::size_t at = 128;
    if (pfFlags & kFourCC) {
        // Compare as numbers: an arbitrary FourCC is no D3DFORMAT value.
        static const D3DFORMAT kKnown[] = {D3DFMT_DXT1, D3DFMT_DXT2, D3DFMT_DXT3, D3DFMT_DXT4, D3DFMT_DXT5};
        D3DFORMAT f = D3DFMT_UNKNOWN;
        for (D3DFORMAT k : kKnown)
            if (static_cast<std::uint32_t>(k) == fourCC) f = k;
        if (f == D3DFMT_UNKNOWN) {
            *error = "unsupported DDS FourCC format";
            return false;
        }
        image->format = f;
        UINT w = width, hh = height;
        for (UINT l = 0; l < levels; ++l) {
            std::size_t n = LevelSize(f, w, hh);
            // `at` never passes `size`, so this subtraction cannot wrap.
            if (size - at < n) {
                *error = "truncated DDS data";
                return false;
            }
            image->levels.emplace_back(data + at, data + at + n);
            at += n;
            // Each side stops at 1 on its own: 8x2 is followed by 4x1, 2x1 and 1x1.
            w = std::max(1u, w / 2);
            hh = std::max(1u, hh / 2);
        }
        return true;
    }
    if (!(pfFlags & (kRgb | kLuminance)) || (bits != 8 && bits != 16 && bits != 24 && bits != 32)) {
        *error = "unsupported DDS pixel format";
        return false;
    }
    // Uncompressed: each pixel through its masks to 0xAARRGGBB.
    const bool alpha = (pfFlags & kAlphaPixels) && aMask;
    const bool luminance = (pfFlags & kLuminance) != 0;
    image->format = alpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
    const std::size_t bpp = bits / 8;
    UINT w = width, hh = height;
    for (UINT l = 0; l < levels; ++l) {
        std::size_t n = static_cast<std::size_t>(w) * hh * bpp;
        if (size - at < n) {
            *error = "truncated DDS data";
            return false;
        }
        std::vector<std::uint8_t> out(static_cast<std::size_t>(w) * hh * 4);
        for (std::size_t i = 0; i < static_cast<std::size_t>(w) * hh; ++i) {
            // A pixel may fill only the low `bpp` bytes, so the rest must start at zero.
            std::uint32_t p = 0;
            std::memcpy(&p, data + at + i * bpp, bpp);
            // Luminance is read through the red mask alone and repeated in all three colours.
            std::uint8_t r = Channel(p, rMask), g = luminance ? r : Channel(p, gMask), b = luminance ? r : Channel(p, bMask);
            out[i * 4] = b;
            out[i * 4 + 1] = g;
            out[i * 4 + 2] = r;
            out[i * 4 + 3] = alpha ? Channel(p, aMask) : 0xFF;
        }
        image->levels.push_back(std::move(out));
        at += n;
        w = std::max(1u, w / 2);
        hh = std::max(1u, hh / 2);
    }
    return true;
}

}  // namespace d3dx
