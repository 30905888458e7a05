/*
 * Turns the bytes of a DDS file into images: the header is parsed once, then surfaces are read one
 * after another from byte 128 on. A single offset passes through the surface reader and moves
 * forward by each level read, so the order of the calls must match the order of the data in the
 * file. 2D textures, cube maps and volumes share that reader and differ in which header
 * capabilities they accept and how they loop. DXT blocks are copied as they are, while
 * uncompressed pixels are rewritten as 32-bit B, G, R, A bytes. On failure the output may be
 * partly filled.
 */
#include "d3dx/texture/dds.h"

#include <algorithm>
#include <cstring>

namespace d3dx {
namespace {

constexpr std::uint32_t kMipMapCount = 0x20000;  // DDSD_MIPMAPCOUNT
constexpr std::uint32_t kDepth = 0x800000;       // DDSD_DEPTH
constexpr std::uint32_t kAlphaPixels = 0x1;      // DDPF_ALPHAPIXELS
constexpr std::uint32_t kFourCC = 0x4;           // DDPF_FOURCC
constexpr std::uint32_t kRgb = 0x40;             // DDPF_RGB
constexpr std::uint32_t kLuminance = 0x20000;    // DDPF_LUMINANCE
constexpr std::uint32_t kCubeMap = 0x200;        // DDSCAPS2_CUBEMAP
constexpr std::uint32_t kVolume = 0x200000;      // DDSCAPS2_VOLUME
// One bit for each face, 0x400 to 0x8000, so a cube map is complete when the masked value equals
// the whole constant.
constexpr std::uint32_t kAllFaces = 0xFC00;      // DDSCAPS2_CUBEMAP_POSITIVEX .. NEGATIVEZ

std::uint32_t U32(const std::uint8_t* p)
{
    // A copy instead of a pointer cast, because `p` need not be aligned. The bytes are taken in
    // the host's order, little-endian like the file.
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// A channel of `mask` scaled to 8 bits.
std::uint8_t Channel(std::uint32_t pixel, std::uint32_t mask)
{
    // Without this test a zero mask would keep the shift loop below from finding a set bit.
    if (!mask) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    std::uint32_t max = mask >> shift;
    // Scales with rounding. For mask 0xF800 the shift is 11 and `max` is 31, so a field of 16
    // gives (16 * 255 + 15) / 31 = 132, and 31 gives 255.
    return static_cast<std::uint8_t>((((pixel & mask) >> shift) * 255 + max / 2) / max);
}

}  // namespace

namespace {

struct DdsHeader {
    std::uint32_t width, height, depth, mipCount, pfFlags, fourCC, bits, rMask, gMask, bMask, aMask, caps2;
};

bool ReadHeader(const std::uint8_t* data, std::size_t size, DdsHeader* d, std::string* error)
{
    // 128 bytes are the 4-byte magic and the 124-byte header, whose first field is its own size.
    // The magic is not compared here: DecodeImage, DecodeDdsCube and DecodeDdsVolume do that
    // before they get here.
    if (size < 128 || U32(data + 4) != 124) {
        *error = "truncated DDS header";
        return false;
    }
    // Offsets from here on count from the header's size field, not from the start of the file.
    const std::uint8_t* h = data + 4;
    const std::uint32_t flags = U32(h + 4);
    d->height = U32(h + 8);
    d->width = U32(h + 12);
    // Depth and mip count are believed only when their flag is set, and a stored zero counts as 1,
    // so later loops run at least once.
    d->depth = (flags & kDepth) ? std::max(1u, U32(h + 20)) : 1;
    d->mipCount = (flags & kMipMapCount) ? std::max(1u, U32(h + 24)) : 1;
    const std::uint8_t* pf = h + 72;
    d->pfFlags = U32(pf + 4);
    d->fourCC = U32(pf + 8);
    d->bits = U32(pf + 12);
    d->rMask = U32(pf + 16);
    d->gMask = U32(pf + 20);
    d->bMask = U32(pf + 24);
    d->aMask = U32(pf + 28);
    d->caps2 = U32(h + 108);
    // These limits also bound the size arithmetic: 16384 x 16384 pixels of 4 bytes are 1 GiB,
    // which fits a size_t.
    if (d->width == 0 || d->height == 0 || d->width > 16384 || d->height > 16384 || d->depth > 2048) {
        *error = "DDS size out of range";
        return false;
    }
    return true;
}

// One surface with its mip chain from `*at` on (a texture, or one face of a cube).
bool ReadSurface(const std::uint8_t* data, std::size_t size, std::size_t* at, const DdsHeader& d, Image* image,
                 std::string* error)
{
    const std::uint32_t width = d.width, height = d.height, pfFlags = d.pfFlags, bits = d.bits;
    image->width = width;
    image->height = height;
    image->fileFormat = FileFormat::Dds;
    // A header may claim more levels than the size allows: 256 x 256 has 9, so a claim of 20 reads
    // 9.
    const UINT levels = std::min<UINT>(d.mipCount, FullChainLength(width, height));
    if (pfFlags & kFourCC) {
        // Compare as numbers: an arbitrary FourCC is no D3DFORMAT value.
        static const D3DFORMAT kKnown[] = {D3DFMT_DXT1, D3DFMT_DXT2, D3DFMT_DXT3, D3DFMT_DXT4, D3DFMT_DXT5};
        D3DFORMAT f = D3DFMT_UNKNOWN;
        for (D3DFORMAT k : kKnown)
            if (static_cast<std::uint32_t>(k) == d.fourCC) f = k;
        if (f == D3DFMT_UNKNOWN) {
            *error = "unsupported DDS FourCC format";
            return false;
        }
        image->format = f;
        UINT w = width, hh = height;
        for (UINT l = 0; l < levels; ++l) {
            std::size_t n = LevelSize(f, w, hh);
            // Written as a subtraction because `*at` never exceeds `size`, whereas `*at + n` could
            // wrap.
            if (size - *at < n) {
                *error = "truncated DDS data";
                return false;
            }
            image->levels.emplace_back(data + *at, data + *at + n);
            *at += n;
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
    const bool alpha = (pfFlags & kAlphaPixels) && d.aMask;
    const bool luminance = (pfFlags & kLuminance) != 0;
    // An alpha flag with an empty alpha mask counts as no alpha.
    image->format = alpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
    const std::size_t bpp = bits / 8;
    UINT w = width, hh = height;
    for (UINT l = 0; l < levels; ++l) {
        std::size_t n = static_cast<std::size_t>(w) * hh * bpp;
        if (size - *at < n) {
            *error = "truncated DDS data";
            return false;
        }
        std::vector<std::uint8_t> out(static_cast<std::size_t>(w) * hh * 4);
        for (std::size_t i = 0; i < static_cast<std::size_t>(w) * hh; ++i) {
            std::uint32_t p = 0;
            // Copies 1 to 4 bytes into the low end of a zeroed word, so a 24-bit pixel leaves the
            // top byte 0 for the masks.
            std::memcpy(&p, data + *at + i * bpp, bpp);
            // Luminance lives under the red mask and is repeated in green and blue.
            std::uint8_t r = Channel(p, d.rMask), g = luminance ? r : Channel(p, d.gMask), b = luminance ? r : Channel(p, d.bMask);
            out[i * 4] = b;
            out[i * 4 + 1] = g;
            out[i * 4 + 2] = r;
            out[i * 4 + 3] = alpha ? Channel(p, d.aMask) : 0xFF;
        }
        image->levels.push_back(std::move(out));
        *at += n;
        w = std::max(1u, w / 2);
        hh = std::max(1u, hh / 2);
    }
    return true;
}

// The slices of one volume level: each a one-level surface of the level's size.
bool ReadSlices(const std::uint8_t* data, std::size_t size, std::size_t* at, DdsHeader d, UINT w, UINT h, UINT depth,
                std::vector<Image>* slices, std::string* error)
{
    // `d` is a copy, so these changes do not reach the caller's header. One mip per slice makes
    // ReadSurface stop after this level, as a volume stores the slices of a level together before
    // the next level.
    d.width = w;
    d.height = h;
    d.mipCount = 1;
    slices->resize(depth);
    for (Image& slice : *slices)
        if (!ReadSurface(data, size, at, d, &slice, error)) return false;
    return true;
}

}  // namespace

bool DecodeDds(const std::uint8_t* data, std::size_t size, Image* image, std::string* error)
{
    DdsHeader d;
    if (!ReadHeader(data, size, &d, error)) return false;
    if (d.caps2 & (kCubeMap | kVolume)) {
        *error = "DDS cube maps and volumes are not 2D textures";
        return false;
    }
    std::size_t at = 128;
    return ReadSurface(data, size, &at, d, image, error);
}

bool DecodeDdsCube(const std::uint8_t* data, std::size_t size, Image faces[6], std::string* error)
{
    DdsHeader d;
    if (size < 4 || std::memcmp(data, "DDS ", 4) != 0) {
        *error = "not a DDS file";
        return false;
    }
    if (!ReadHeader(data, size, &d, error)) return false;
    if (!(d.caps2 & kCubeMap) || (d.caps2 & kAllFaces) != kAllFaces) {
        *error = "not a DDS cube map with all six faces";
        return false;
    }
    if (d.width != d.height) {
        *error = "DDS cube map faces are not square";
        return false;
    }
    // Each face is followed by its own mip chain before the next face begins. With one 64 x 64
    // DXT1 level a face takes 2048 bytes, so face 2 starts at 128 + 2 * 2048 = 4224.
    std::size_t at = 128;
    for (int f = 0; f < 6; ++f)
        if (!ReadSurface(data, size, &at, d, &faces[f], error)) return false;
    return true;
}

UINT FullVolumeChain(UINT w, UINT h, UINT d)
{
    UINT levels = 1;
    // The longest side decides: 4 x 4 x 16 has 5 levels, the smaller sides staying at 1 once they
    // get there.
    for (; w > 1 || h > 1 || d > 1; ++levels) {
        w = std::max(1u, w / 2);
        h = std::max(1u, h / 2);
        d = std::max(1u, d / 2);
    }
    return levels;
}

bool DecodeDdsVolume(const std::uint8_t* data, std::size_t size, VolumeImage* volume, std::string* error)
{
    DdsHeader d;
    if (size < 4 || std::memcmp(data, "DDS ", 4) != 0) {
        *error = "not a DDS file";
        return false;
    }
    if (!ReadHeader(data, size, &d, error)) return false;
    if (!(d.caps2 & kVolume)) {
        *error = "not a DDS volume texture";
        return false;
    }
    const UINT levels = std::min(d.mipCount, FullVolumeChain(d.width, d.height, d.depth));
    volume->width = d.width;
    volume->height = d.height;
    volume->depth = d.depth;
    volume->levels.assign(levels, {});
    std::size_t at = 128;
    UINT w = d.width, h = d.height, z = d.depth;
    for (UINT l = 0; l < levels; ++l) {
        if (!ReadSlices(data, size, &at, d, w, h, z, &volume->levels[l], error)) return false;
        w = std::max(1u, w / 2);
        h = std::max(1u, h / 2);
        z = std::max(1u, z / 2);
    }
    // The slices share one header and so one format. The first slice exists because depth and
    // level count are at least 1.
    volume->format = volume->levels[0][0].format;
    return true;
}

}  // namespace d3dx
