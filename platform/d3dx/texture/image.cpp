/*
 * Decodes image files to pixels in memory and reshapes them on the way to a texture. DecodeImage
 * picks a decoder by the file's leading bytes; DDS may bring DXT blocks and several levels, while
 * BMP and TGA give one level of B, G, R, A bytes through stb_image after checks on their headers
 * and length. The other functions edit an image in place. Resize and BuildMips index four bytes
 * per pixel, so a DXT image must go through Decompress first, and CompressTo comes last. Levels
 * carry no size of their own: each function derives it by halving from the image's width and
 * height.
 */
#include "d3dx/texture/image.h"

#include "d3dx/texture/dds.h"
#include "d3dx/texture/dxt.h"
#include "d3dx/texture/image_codecs.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#define STBI_ONLY_TGA
#define STBI_NO_STDIO
#define STBI_MAX_DIMENSIONS 8192  // 256 MiB of pixels at most
#include <stb_image.h>

namespace d3dx {

bool IsCompressed(D3DFORMAT f)
{
    return f == D3DFMT_DXT1 || f == D3DFMT_DXT2 || f == D3DFMT_DXT3 || f == D3DFMT_DXT4 || f == D3DFMT_DXT5;
}

std::size_t RowPitch(D3DFORMAT f, UINT w)
{
    if (!IsCompressed(f)) return static_cast<std::size_t>(w) * 4;
    // Partial blocks count as whole ones: a DXT1 row 10 pixels wide is 3 blocks, 24 bytes. A 1 x 1
    // DXT5 level still takes 16 bytes.
    return static_cast<std::size_t>((w + 3) / 4) * (f == D3DFMT_DXT1 ? 8 : 16);
}

UINT RowCount(D3DFORMAT f, UINT h) { return IsCompressed(f) ? (h + 3) / 4 : h; }

std::size_t LevelSize(D3DFORMAT f, UINT w, UINT h) { return RowPitch(f, w) * RowCount(f, h); }

UINT FullChainLength(UINT w, UINT h)
{
    UINT n = 1;
    // The longer side decides the count, and odd sizes round down: 5 x 3 goes to 2 x 1 and 1 x 1,
    // so 3 levels.
    while (w > 1 || h > 1) {
        w = std::max(1u, w / 2);
        h = std::max(1u, h / 2);
        ++n;
    }
    return n;
}

namespace {

FileFormat Sniff(const std::uint8_t* d, std::size_t n)
{
    // Each signature is compared only when the file is long enough to hold it.
    if (n >= 8 && std::memcmp(d, "\x89PNG\r\n\x1a\n", 8) == 0) return FileFormat::Png;
    if (n >= 2 && d[0] == 'B' && d[1] == 'M') return FileFormat::Bmp;
    if (n >= 2 && d[0] == 0xFF && d[1] == 0xD8) return FileFormat::Jpg;
    return FileFormat::Tga;  // TGA has no signature: stb_image validates its header
}

// The top byte is widened to unsigned first, since shifting it as an int could run into the sign
// bit.
std::uint32_t Le32(const std::uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24); }
std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

// stb_image has no RLE, JPEG or PNG payloads in BMPs, and decodes any other unknown code
// as uncompressed rows of zeros: only plain and bit-field pixels are BMPs it can read.
bool BmpCompressionKnown(const std::uint8_t* d, std::size_t n)
{
    // The length is tested first, so the reads stay inside the file. One too short for its header
    // passes here and is refused by HoldsItsPixels.
    if (n < 34 || Le32(d + 14) < 40) return true;  // OS/2 headers have no compression field
    const std::uint32_t compression = Le32(d + 30);
    return compression == 0 || compression == 3;
}

// stb_image reads past the end of a truncated BMP or TGA as if the rest were zeros;
// a file that cannot hold its own pixels is refused here first.
bool HoldsItsPixels(FileFormat format, const std::uint8_t* d, std::size_t n)
{
    switch (format) {
    case FileFormat::Bmp: {
        if (n < 30) return false;
        const std::uint32_t offset = Le32(d + 10), headerSize = Le32(d + 14);
        // Signed and 64 bits wide: a negative height marks a BMP stored top row first, and
        // negating the smallest 32-bit value must not overflow.
        std::int64_t w = 0, h = 0;
        std::uint32_t bpp = 0;
        if (headerSize == 12) {  // OS/2: 16-bit sizes, no compression
            w = Le16(d + 18), h = Le16(d + 20), bpp = Le16(d + 24);
        } else if (headerSize >= 40 && n >= 34) {
            w = static_cast<std::int32_t>(Le32(d + 18)), h = static_cast<std::int32_t>(Le32(d + 22));
            bpp = Le16(d + 28);
            if (Le32(d + 30) != 0 && Le32(d + 30) != 3) return false;  // refused before this
        } else {
            // A header of 40 bytes or more gets here when the file ends before its compression
            // field, and is refused.
            return headerSize < 40;  // other small headers: the decoder refuses them
        }
        const std::int64_t aw = w < 0 ? -w : w, ah = h < 0 ? -h : h;
        if (aw > 65536 || ah > 65536 || bpp > 64) return true;  // sizes the decoder refuses anyway
        // BMP rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, which round up to 16
        // bytes.
        const std::int64_t stride = (aw * bpp + 31) / 32 * 4;
        return static_cast<std::int64_t>(offset) + stride * ah <= static_cast<std::int64_t>(n);
    }
    case FileFormat::Tga: {
        if (n < 18) return false;
        const std::uint32_t idLength = d[0], mapType = d[1], type = d[2];
        const std::uint32_t mapLength = Le16(d + 5), mapBits = d[7];
        const std::uint64_t w = Le16(d + 12), h = Le16(d + 14), bits = d[16];
        // Pixels start after the 18-byte header, the ID field and the colour map. An ID of 10
        // bytes and 16 map entries of 24 bits put them at 18 + 10 + 48 = 76.
        std::uint64_t at = 18 + idLength + (mapType ? mapLength * ((mapBits + 7) / 8) : 0);
        const std::uint64_t bpp = (bits + 7) / 8, pixels = w * h;
        if (type == 1 || type == 2 || type == 3) return at + pixels * bpp <= n;
        if (type == 9 || type == 10 || type == 11) {
            // Run-length data has no fixed size, so the packets are walked without decoding. Each
            // turn consumes at least one byte, so the file's length bounds the loop even when the
            // header claims a huge size.
            for (std::uint64_t done = 0; done < pixels;) {
                if (at >= n) return false;
                const std::uint8_t packet = d[at++];
                // The low 7 bits hold the count less one; the high bit marks a run that stores a
                // single pixel. At 3 bytes per pixel, 0x85 is 6 pixels in 3 bytes and 0x05 is 6
                // pixels in 18.
                const std::uint64_t count = (packet & 0x7F) + 1u;
                at += (packet & 0x80) ? bpp : count * bpp;
                done += count;
            }
            return at <= n;
        }
        return true;
    }
    default: return true;
    }
}

}  // namespace

bool DecodeImage(const std::uint8_t* data, std::size_t size, Image* image, std::string* error)
{
    *image = Image();
    // Tested before Sniff, which has no case for DDS and would take it for a TGA.
    if (size >= 4 && std::memcmp(data, "DDS ", 4) == 0) return DecodeDds(data, size, image, error);
    // stb_image takes the length as an int, so this bound keeps the cast below from changing it.
    if (size > 0x7FFFFFFF) {
        *error = "image file too large";
        return false;
    }
    const FileFormat format = Sniff(data, size);
    if (format == FileFormat::Png) return DecodePng(data, size, image, error);
    if (format == FileFormat::Jpg) return DecodeJpeg(data, size, image, error);
    if (format == FileFormat::Bmp && !BmpCompressionKnown(data, size)) {
        *error = "unsupported BMP compression";
        return false;
    }
    if (!HoldsItsPixels(format, data, size)) {
        *error = "truncated image file";
        return false;
    }
    int w = 0, h = 0, channels = 0;
    // Asking for 4 channels fixes the pixel layout, while `channels` still reports what the file
    // holds; that decides about alpha below.
    stbi_uc* pixels = stbi_load_from_memory(data, static_cast<int>(size), &w, &h, &channels, 4);
    if (!pixels) {
        *error = std::string("cannot decode image: ") + stbi_failure_reason();
        return false;
    }
    if (w <= 0 || h <= 0) {  // stb_image lets some zero-sized BMPs through
        stbi_image_free(pixels);
        *error = "image has no pixels";
        return false;
    }
    image->width = static_cast<UINT>(w);
    image->height = static_cast<UINT>(h);
    image->fileFormat = format;
    // Two channels are grey with alpha, four are RGB with alpha.
    const bool alpha = channels == 2 || channels == 4;
    image->format = alpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
    std::vector<std::uint8_t> level(static_cast<std::size_t>(w) * h * 4);
    // RGBA bytes to B, G, R, A (0xAARRGGBB little-endian).
    for (std::size_t i = 0; i < level.size(); i += 4) {
        level[i] = pixels[i + 2];
        level[i + 1] = pixels[i + 1];
        level[i + 2] = pixels[i];
        level[i + 3] = alpha ? pixels[i + 3] : 0xFF;
    }
    stbi_image_free(pixels);
    image->levels.push_back(std::move(level));
    return true;
}

void Decompress(Image* image)
{
    // 32-bit images are left alone, so an X8R8G8B8 image keeps that format.
    if (!IsCompressed(image->format)) return;
    UINT w = image->width, h = image->height;
    for (auto& level : image->levels) {
        // The decoded level is larger than its blocks, so it is built aside and swapped in.
        std::vector<std::uint8_t> out(static_cast<std::size_t>(w) * h * 4);
        DecodeDxt(image->format, level.data(), w, h, out.data());
        level.swap(out);
        w = std::max(1u, w / 2);
        h = std::max(1u, h / 2);
    }
    image->format = D3DFMT_A8R8G8B8;
}

void CompressTo(Image* image, D3DFORMAT dxt)
{
    // An image already in a DXT format is left as it is, even if `dxt` names another one; changing
    // between them takes a Decompress first.
    if (IsCompressed(image->format)) return;
    UINT w = image->width, h = image->height;
    for (auto& level : image->levels) {
        std::vector<std::uint8_t> out(LevelSize(dxt, w, h));
        EncodeDxt(dxt, level.data(), w, h, out.data());
        level.swap(out);
        w = std::max(1u, w / 2);
        h = std::max(1u, h / 2);
    }
    image->format = dxt;
}

void Resize(Image* image, UINT w, UINT h)
{
    // Comes before the early return, so the lower levels go even when the size stays the same.
    // Level 0 must already exist.
    image->levels.resize(1);
    if (w == image->width && h == image->height) return;
    const std::vector<std::uint8_t>& src = image->levels[0];
    const UINT sw = image->width, sh = image->height;
    std::vector<std::uint8_t> out(static_cast<std::size_t>(w) * h * 4);
    for (UINT y = 0; y < h; ++y) {
        // Maps pixel centres to pixel centres. From 4 rows to 2, row 0 lands at 0.5 * 4 / 2 - 0.5
        // = 0.5, midway between source rows 0 and 1.
        float fy = (static_cast<float>(y) + 0.5f) * sh / h - 0.5f;
        // Floor, not a plain cast, because the position can be negative: from 2 rows to 4, row 0
        // lands at -0.25, giving `y0` = -1 and `ty` = 0.75. Both neighbours then clamp to row 0,
        // which repeats the edge.
        int y0 = static_cast<int>(std::floor(fy));
        float ty = fy - y0;
        int ya = std::clamp(y0, 0, static_cast<int>(sh) - 1), yb = std::clamp(y0 + 1, 0, static_cast<int>(sh) - 1);
        for (UINT x = 0; x < w; ++x) {
            float fx = (static_cast<float>(x) + 0.5f) * sw / w - 0.5f;
            int x0 = static_cast<int>(std::floor(fx));
            float tx = fx - x0;
            int xa = std::clamp(x0, 0, static_cast<int>(sw) - 1), xb = std::clamp(x0 + 1, 0, static_cast<int>(sw) - 1);
            for (int c = 0; c < 4; ++c) {
                auto at = [&](int px, int py) { return static_cast<float>(src[(static_cast<std::size_t>(py) * sw + px) * 4 + c]); };
                float top = at(xa, ya) + (at(xb, ya) - at(xa, ya)) * tx;
                float bottom = at(xa, yb) + (at(xb, yb) - at(xa, yb)) * tx;
                // Adding 0.5 rounds to nearest. The blend stays between its four samples, so the
                // sum stays below 256.
                out[(static_cast<std::size_t>(y) * w + x) * 4 + c] = static_cast<std::uint8_t>(top + (bottom - top) * ty + 0.5f);
            }
        }
    }
    image->levels[0].swap(out);
    image->width = w;
    image->height = h;
}

void BuildMips(Image* image, UINT levels)
{
    UINT w = image->width, h = image->height;
    // Walks down to the size of the last existing level, where the chain continues. Levels already
    // beyond `levels` are kept.
    for (std::size_t i = 1; i < image->levels.size(); ++i) w = std::max(1u, w / 2), h = std::max(1u, h / 2);
    while (image->levels.size() < levels && (w > 1 || h > 1)) {
        // Taken anew on each turn, because the push_back below may move the vector's elements.
        const std::vector<std::uint8_t>& src = image->levels.back();
        const UINT nw = std::max(1u, w / 2), nh = std::max(1u, h / 2);
        std::vector<std::uint8_t> out(static_cast<std::size_t>(nw) * nh * 4);
        for (UINT y = 0; y < nh; ++y)
            for (UINT x = 0; x < nw; ++x) {
                // The 2x2 (or 2x1 / 1x2 at an odd edge) block of the level above.
                UINT x0 = std::min(2 * x, w - 1), x1 = std::min(2 * x + 1, w - 1);
                // The clamp matters once a side is 1: both indices are then 0 and the pixel counts
                // twice, which leaves the average right. At width 5 the new width is 2, and source
                // column 4 goes unused.
                UINT y0 = std::min(2 * y, h - 1), y1 = std::min(2 * y + 1, h - 1);
                for (int c = 0; c < 4; ++c) {
                    unsigned sum = src[(static_cast<std::size_t>(y0) * w + x0) * 4 + c] + src[(static_cast<std::size_t>(y0) * w + x1) * 4 + c] +
                                   src[(static_cast<std::size_t>(y1) * w + x0) * 4 + c] + src[(static_cast<std::size_t>(y1) * w + x1) * 4 + c];
                    // Adding 2 rounds to nearest: 1, 2, 2 and 2 sum to 7 and give 2. Four times
                    // 255 still gives 255.
                    out[(static_cast<std::size_t>(y) * nw + x) * 4 + c] = static_cast<std::uint8_t>((sum + 2) / 4);
                }
            }
        image->levels.push_back(std::move(out));
        w = nw;
        h = nh;
    }
}

}  // namespace d3dx
