/*
 * Converts between 8-bit B, G, R, A pixels and DXT blocks, one 4x4 tile at a time in row order.
 * Decoding expands the colour half through a four-entry palette, then overwrites alpha for the
 * formats that store it separately. Encoding gathers a tile as R, G, B, A and leaves compression
 * to stb_dxt, except for the explicit alpha of DXT2 and DXT3. Partial tiles count as whole blocks
 * in both directions, so the caller's block buffer must be sized with each side rounded up.
 */
#include "d3dx/texture/dxt.h"

#include <algorithm>
#include <cstring>

#define STB_DXT_STATIC
#define STB_DXT_IMPLEMENTATION
#include <stb_dxt.h>

namespace d3dx {
namespace {

// Full fields reach exactly 255, and other values truncate: a 5-bit 16 gives 4080 / 31 = 131.
void Rgb565(std::uint16_t c, std::uint8_t* rgb)
{
    rgb[0] = static_cast<std::uint8_t>(((c >> 11) & 31) * 255 / 31);
    rgb[1] = static_cast<std::uint8_t>(((c >> 5) & 63) * 255 / 63);
    rgb[2] = static_cast<std::uint8_t>((c & 31) * 255 / 31);
}

// The colour part of a block: 4x4 RGBA (bytes R, G, B, A) into `out`.
void ColorBlock(const std::uint8_t* b, bool dxt1, std::uint8_t out[16][4])
{
    std::uint16_t c0 = static_cast<std::uint16_t>(b[0] | (b[1] << 8)), c1 = static_cast<std::uint16_t>(b[2] | (b[3] << 8));
    std::uint8_t pal[4][4];
    Rgb565(c0, pal[0]);
    Rgb565(c1, pal[1]);
    pal[0][3] = pal[1][3] = 255;
    // The raw 16-bit endpoints choose the palette, so their order carries meaning in DXT1; the
    // other formats take four opaque colours whatever the order.
    if (!dxt1 || c0 > c1) {
        for (int k = 0; k < 3; ++k) {
            // The added 1 rounds to nearest: endpoints 100 and 0 give 67 here and 33 in the next
            // entry.
            pal[2][k] = static_cast<std::uint8_t>((2 * pal[0][k] + pal[1][k] + 1) / 3);
            pal[3][k] = static_cast<std::uint8_t>((pal[0][k] + 2 * pal[1][k] + 1) / 3);
        }
        pal[2][3] = pal[3][3] = 255;
    } else {
        for (int k = 0; k < 3; ++k) pal[2][k] = static_cast<std::uint8_t>((pal[0][k] + pal[1][k]) / 2);
        pal[2][3] = 255;
        pal[3][0] = pal[3][1] = pal[3][2] = pal[3][3] = 0;  // transparent black
    }
    // Two bits per texel, the top-left one lowest; the last byte is widened first because shifting
    // it by 24 as an int could reach the sign bit.
    std::uint32_t bits = static_cast<std::uint32_t>(b[4]) | (b[5] << 8) | (b[6] << 16) | (static_cast<std::uint32_t>(b[7]) << 24);
    for (int i = 0; i < 16; ++i) std::memcpy(out[i], pal[(bits >> (2 * i)) & 3], 4);
}

}  // namespace

void DecodeDxt(D3DFORMAT format, const std::uint8_t* blocks, UINT w, UINT h, std::uint8_t* pixels)
{
    const bool dxt1 = format == D3DFMT_DXT1;
    const bool explicitAlpha = format == D3DFMT_DXT2 || format == D3DFMT_DXT3;
    const std::size_t blockBytes = dxt1 ? 8 : 16;
    for (UINT by = 0; by < (h + 3) / 4; ++by)
        for (UINT bx = 0; bx < (w + 3) / 4; ++bx) {
            const std::uint8_t* b = blocks + (static_cast<std::size_t>(by) * ((w + 3) / 4) + bx) * blockBytes;
            std::uint8_t px[16][4];
            // In 16-byte blocks the alpha half comes first, so colour starts at byte 8.
            ColorBlock(dxt1 ? b : b + 8, dxt1, px);
            if (explicitAlpha) {
                // Multiplying by 17 spreads a nibble over the full range, 15 to 255 and 8 to 136;
                // even texels use the low nibble.
                for (int i = 0; i < 16; ++i) px[i][3] = static_cast<std::uint8_t>(((b[i / 2] >> (4 * (i % 2))) & 15) * 17);
            } else if (!dxt1) {
                std::uint8_t a[8] = {b[0], b[1]};
                // Endpoint order again picks the mode: 200, 60 yields six blends starting at 180,
                // while 60, 200 yields four starting at 88, plus fixed 0 and 255.
                if (a[0] > a[1]) {
                    for (int k = 1; k < 7; ++k) a[k + 1] = static_cast<std::uint8_t>(((7 - k) * a[0] + k * a[1]) / 7);
                } else {
                    for (int k = 1; k < 5; ++k) a[k + 1] = static_cast<std::uint8_t>(((5 - k) * a[0] + k * a[1]) / 5);
                    a[6] = 0;
                    a[7] = 255;
                }
                // The sixteen 3-bit indices straddle byte boundaries, so all 48 bits are joined
                // before any is extracted.
                std::uint64_t bits = 0;
                for (int k = 0; k < 6; ++k) bits |= static_cast<std::uint64_t>(b[2 + k]) << (8 * k);
                for (int i = 0; i < 16; ++i) px[i][3] = a[(bits >> (3 * i)) & 7];
            }
            for (int i = 0; i < 16; ++i) {
                UINT x = bx * 4 + i % 4, y = by * 4 + i / 4;
                // Drops texels beyond the edge: at width 5, the second tile writes only column 4.
                if (x >= w || y >= h) continue;
                std::uint8_t* d = pixels + (static_cast<std::size_t>(y) * w + x) * 4;
                d[0] = px[i][2];  // B G R A in memory
                d[1] = px[i][1];
                d[2] = px[i][0];
                d[3] = px[i][3];
            }
        }
}

void EncodeDxt(D3DFORMAT format, const std::uint8_t* pixels, UINT w, UINT h, std::uint8_t* blocks)
{
    const bool dxt1 = format == D3DFMT_DXT1;
    const bool explicitAlpha = format == D3DFMT_DXT2 || format == D3DFMT_DXT3;
    const std::size_t blockBytes = dxt1 ? 8 : 16;
    for (UINT by = 0; by < (h + 3) / 4; ++by)
        for (UINT bx = 0; bx < (w + 3) / 4; ++bx) {
            unsigned char rgba[64];
            for (int i = 0; i < 16; ++i) {
                // Past the edge the last column or row is repeated, so padding adds no foreign
                // colours; a zero side never gets here because the loops do not run.
                UINT x = std::min(bx * 4 + i % 4, w - 1), y = std::min(by * 4 + i / 4, h - 1);
                const std::uint8_t* s = pixels + (static_cast<std::size_t>(y) * w + x) * 4;
                rgba[i * 4] = s[2];
                rgba[i * 4 + 1] = s[1];
                rgba[i * 4 + 2] = s[0];
                rgba[i * 4 + 3] = s[3];
            }
            std::uint8_t* out = blocks + (static_cast<std::size_t>(by) * ((w + 3) / 4) + bx) * blockBytes;
            if (explicitAlpha) {
                // Keeps the top four bits of each alpha, even texel in the low nibble: 183 is
                // stored as 11 and decodes to 187.
                for (int i = 0; i < 8; ++i)
                    out[i] = static_cast<std::uint8_t>((rgba[(2 * i) * 4 + 3] >> 4) | (rgba[(2 * i + 1) * 4 + 3] & 0xF0));
                stb_compress_dxt_block(out + 8, rgba, 0, STB_DXT_HIGHQUAL);
            } else {
                // With the alpha argument set, stb_dxt writes all 16 bytes, alpha half first;
                // without it, only the 8 colour bytes.
                stb_compress_dxt_block(out, rgba, dxt1 ? 0 : 1, STB_DXT_HIGHQUAL);
            }
        }
}

}  // namespace d3dx
