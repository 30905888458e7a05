/*
 * Converts bitmap rows between the packed pixel layouts of a DIB and 32-bit pixels that hold red
 * in bits 16 to 23 and blue in the low byte. ParseDibHeader has to succeed first: it fills the
 * DibFormat whose stride, row order and palette the row functions use without checking them again.
 * ReadDibRow and WriteDibRow take y from the top of the image and turn it into a memory row
 * themselves. Reading covers five depths, while writing leaves the row untouched for 4 and 8 bits.
 */
#include "gdi/dib_format.h"

namespace platform::gdi {

std::size_t DibStride(int width, int bitsPerPixel)
{
    // Rounds the bits of a row up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, (120 +
    // 31) / 32 = 4 words, so 16 bytes.
    return ((static_cast<std::size_t>(width) * bitsPerPixel + 31) / 32) * 4;
}

bool ParseDibHeader(const BITMAPINFOHEADER& header, const RGBQUAD* colors, std::size_t size, DibFormat* out)
{
    if (header.biSize < sizeof(BITMAPINFOHEADER)) return false;
    // The sign of the height carries the row order. INT32_MIN is refused because it has no
    // positive counterpart for the negation below.
    if (header.biWidth <= 0 || header.biHeight == 0 || header.biHeight == INT32_MIN) return false;
    if (header.biWidth > 16384 || header.biHeight > 16384 || header.biHeight < -16384) return false;
    if (header.biPlanes != 1) return false;
    const int bpp = header.biBitCount;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) return false;
    if (header.biCompression != BI_RGB) {
        // 32-bit bitfields are accepted when they name the usual masks.
        if (!(header.biCompression == BI_BITFIELDS && bpp == 32)) return false;
        const auto* masks = reinterpret_cast<const DWORD*>(reinterpret_cast<const std::uint8_t*>(&header) + header.biSize);
        if (size && size < header.biSize + 12) return false;
        if (masks[0] != 0x00FF0000 || masks[1] != 0x0000FF00 || masks[2] != 0x000000FF) return false;
    }
    out->width = header.biWidth;
    out->height = header.biHeight < 0 ? -header.biHeight : header.biHeight;
    out->topDown = header.biHeight < 0;
    out->bitsPerPixel = bpp;
    out->stride = DibStride(out->width, bpp);
    out->palette.clear();
    if (bpp <= 8) {
        std::size_t entries = header.biClrUsed ? header.biClrUsed : (std::size_t(1) << bpp);
        if (entries > (std::size_t(1) << bpp)) return false;
        if (size && size < header.biSize + entries * sizeof(RGBQUAD)) return false;
        // The palette gets the full size for its depth, black where the header lists fewer
        // colours, so no pixel index can run past it: 4 bits give 16 entries even when biClrUsed
        // is 2.
        out->palette.assign(std::size_t(1) << bpp, 0);
        if (colors) {
            for (std::size_t i = 0; i < entries; ++i)
                out->palette[i] = (std::uint32_t(colors[i].rgbRed) << 16) | (std::uint32_t(colors[i].rgbGreen) << 8) |
                                  colors[i].rgbBlue;
        } else if (bpp == 1) {
            out->palette[1] = 0x00FFFFFF;
        }
    }
    return true;
}

void ReadDibRow(const DibFormat& f, const std::uint8_t* bits, int y, std::uint32_t* out)
{
    // A bottom-up image stores its top row last: with 10 rows, y = 0 is memory row 9.
    const int memRow = f.topDown ? y : f.height - 1 - y;
    const std::uint8_t* row = bits + static_cast<std::size_t>(memRow) * f.stride;
    for (int x = 0; x < f.width; ++x) {
        switch (f.bitsPerPixel) {
        // The leftmost pixel sits in the highest bit: x = 10 is bit 5 of byte 1.
        case 1: out[x] = f.palette[(row[x >> 3] >> (7 - (x & 7))) & 1]; break;
        case 4: out[x] = f.palette[(row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF]; break;
        case 8: out[x] = f.palette[row[x]]; break;
        case 24: out[x] = (std::uint32_t(row[3 * x + 2]) << 16) | (std::uint32_t(row[3 * x + 1]) << 8) | row[3 * x]; break;
        case 32:
            out[x] = (std::uint32_t(row[4 * x + 3]) << 24) | (std::uint32_t(row[4 * x + 2]) << 16) |
                     (std::uint32_t(row[4 * x + 1]) << 8) | row[4 * x];
            break;
        default: out[x] = 0; break;
        }
    }
}

void WriteDibRow(const DibFormat& f, std::uint8_t* bits, int y, const std::uint32_t* pixels, bool monoSource)
{
    const int memRow = f.topDown ? y : f.height - 1 - y;
    std::uint8_t* row = bits + static_cast<std::size_t>(memRow) * f.stride;
    for (int x = 0; x < f.width; ++x) {
        std::uint32_t p = pixels[x] & 0x00FFFFFF;
        switch (f.bitsPerPixel) {
        case 1: {
            bool white;
            if (monoSource) {
                white = p != 0;
            } else {
                // Weighted brightness against the midpoint: pure green gives 149 and turns white,
                // pure red gives 76 and turns black.
                unsigned lum = (((p >> 16) & 0xFF) * 299 + ((p >> 8) & 0xFF) * 587 + (p & 0xFF) * 114) / 1000;
                white = lum >= 128;
            }
            std::uint8_t bit = static_cast<std::uint8_t>(0x80 >> (x & 7));
            if (white) row[x >> 3] |= bit;
            else row[x >> 3] &= static_cast<std::uint8_t>(~bit);
            break;
        }
        case 24:
            row[3 * x] = p & 0xFF;
            row[3 * x + 1] = (p >> 8) & 0xFF;
            row[3 * x + 2] = (p >> 16) & 0xFF;
            break;
        case 32:
            row[4 * x] = p & 0xFF;
            row[4 * x + 1] = (p >> 8) & 0xFF;
            row[4 * x + 2] = (p >> 16) & 0xFF;
            row[4 * x + 3] = static_cast<std::uint8_t>(pixels[x] >> 24);  // alpha, as stored
            break;
        default: break;
        }
    }
}

}  // namespace platform::gdi
