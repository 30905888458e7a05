// The layout of device-independent bitmap pixels as a BITMAPINFO describes them, and
// conversion of their rows to and from our 32-bit pixels. Rows are padded to 4 bytes.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform::gdi {

struct DibFormat {
    int width = 0;
    int height = 0;  // rows, always positive
    bool topDown = false;
    int bitsPerPixel = 0;           // 1, 4, 8, 24 or 32
    std::size_t stride = 0;         // bytes per row
    std::vector<std::uint32_t> palette;  // 0x00RRGGBB, for 1, 4 and 8 bits

    std::size_t ImageSize() const { return stride * static_cast<std::size_t>(height); }
};

// Reads and checks a header (and its colour table when `colors` is not null). `size` is
// how many bytes the header and table may take, or 0 when unknown. False for anything
// this GDI does not read: compression other than BI_RGB, unsupported depths, absurd sizes.
bool ParseDibHeader(const BITMAPINFOHEADER& header, const RGBQUAD* colors, std::size_t size, DibFormat* out);

std::size_t DibStride(int width, int bitsPerPixel);

// Row `y` (counted from the top of the image) of a DIB, converted to 32-bit pixels.
void ReadDibRow(const DibFormat& format, const std::uint8_t* bits, int y, std::uint32_t* out);

// Writes 32-bit pixels as row `y` (from the top) of a 1-, 24- or 32-bit DIB.
void WriteDibRow(const DibFormat& format, std::uint8_t* bits, int y, const std::uint32_t* pixels, bool monoSource);

}  // namespace platform::gdi
