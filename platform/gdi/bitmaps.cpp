// Bitmap creation and the transfer of pixels between bitmaps and DIB memory.
#include "gdi/device_context.h"
#include "gdi/dib_format.h"

#include <algorithm>
#include <cstring>
#include <vector>

using namespace platform::gdi;

namespace {

// The handle table takes ownership here. A null pointer passes through as a null handle, so a
// creator can hand over the result of MakeBitmap unchecked, as CreateCompatibleBitmap does.
HBITMAP Register(std::unique_ptr<Bitmap> bitmap)
{
    if (!bitmap) return nullptr;
    return static_cast<HBITMAP>(RegisterObject(std::move(bitmap)));
}

// Copies DIB rows [start, start + lines) (scan lines counted the DIB's way: from the
// bottom for a bottom-up DIB) into the bitmap.
int StoreDibRows(Bitmap& bitmap, const DibFormat& format, UINT start, UINT lines, const void* bits)
{
    if (start >= static_cast<UINT>(format.height)) return 0;
    // The check above keeps start below the height, so the subtraction cannot wrap. With a height
    // of 10, start 8 and 5 lines, count is 2.
    UINT count = std::min<UINT>(lines, static_cast<UINT>(format.height) - start);
    // Describe only the rows passed: they form a DIB of `count` rows of the same layout.
    DibFormat part = format;
    part.height = static_cast<int>(count);
    std::vector<std::uint32_t> row(static_cast<std::size_t>(format.width));
    const Canvas canvas = bitmap.GetCanvas();
    const bool mono = bitmap.bitsPerPixel == 1;
    const int w = std::min(format.width, bitmap.width);
    for (UINT k = 0; k < count; ++k) {
        // Row k of the passed block, from the block's top; its scan line number.
        int blockTop = static_cast<int>(k);
        // In a bottom-up DIB the top row of the block is its highest scan line, so scan lines run
        // down as k runs up. With height 10, start 2 and count 3, k = 0 gives scan 4 and image row
        // 5, and k = 2 gives scan 2 and image row 7.
        UINT scan = format.topDown ? start + k : start + (count - 1 - k);
        int imageY = format.topDown ? static_cast<int>(scan) : format.height - 1 - static_cast<int>(scan);
        // Rows below the bitmap's last row are skipped but still count in the return value, which
        // reports the scan lines taken from the DIB and not the rows stored.
        if (imageY >= bitmap.height) continue;
        ReadDibRow(part, static_cast<const std::uint8_t*>(bits), blockTop, row.data());
        std::uint32_t* dst = canvas.Row(imageY);
        for (int x = 0; x < w; ++x) {
            std::uint32_t p = row[static_cast<std::size_t>(x)];
            // A monochrome bitmap must hold only black and white, so its pixels take the detour
            // through COLORREF that CanvasPixel needs to quantise them.
            dst[x] = mono ? CanvasPixel(canvas, ColorRefFromPixel(p)) : p;
        }
    }
    return static_cast<int>(count);
}

}  // namespace

extern "C" {

HBITMAP WINAPI CreateDIBSection(HDC hdc, const BITMAPINFO* pbmi, UINT usage, void** ppvBits, HANDLE hSection,
                                DWORD offset)
{
    (void)offset;
    // Cleared before any check, so every failure below leaves the caller with a null pixel
    // pointer.
    if (ppvBits) *ppvBits = nullptr;
    // Section handles are refused, which is why the offset into a section is never needed.
    if (!pbmi || hSection || (usage != DIB_RGB_COLORS && usage != DIB_PAL_COLORS)) return nullptr;
    if (hdc && !FindDc(hdc)) return nullptr;
    DibFormat format;
    if (!ParseDibHeader(pbmi->bmiHeader, nullptr, 0, &format)) return nullptr;
    // DIB sections hold 32-bit pixels only: the depth every caller here draws into.
    if (format.bitsPerPixel != 32) return nullptr;
    auto bitmap = MakeBitmap(format.width, format.height, 32, true, format.topDown);
    if (!bitmap) return nullptr;
    bitmap->dibHeader = pbmi->bmiHeader;
    // Only the BITMAPINFOHEADER part is kept, so the stored size must say so even when the caller
    // passed a longer header.
    bitmap->dibHeader.biSize = sizeof(BITMAPINFOHEADER);
    // The pointer is read before the move below, after which the local bitmap is null. The caller
    // draws straight into these pixels, so no copy step is needed.
    void* bits = bitmap->bits;
    HBITMAP handle = Register(std::move(bitmap));
    if (handle && ppvBits) *ppvBits = bits;
    return handle;
}

HBITMAP WINAPI CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitCount, const void* lpBits)
{
    if (nWidth < 0 || nHeight < 0 || nPlanes != 1) return nullptr;
    // An empty size yields the shared stock bitmap instead of a new object.
    if (nWidth == 0 || nHeight == 0) return StockBitmap();
    if (nBitCount != 1 && nBitCount != 32) return nullptr;
    auto bitmap = MakeBitmap(nWidth, nHeight, static_cast<int>(nBitCount), false, true);
    if (!bitmap) return nullptr;
    if (lpBits) {
        // Device bitmap rows are padded to 16-bit words; 1 bits are white.
        const std::size_t stride = ((static_cast<std::size_t>(nWidth) * nBitCount + 15) / 16) * 2;
        // Source rows are found by the padded stride, while the destination is a top-down block of
        // one 32-bit value per pixel with no padding, even for a 1-bit bitmap.
        const auto* src = static_cast<const std::uint8_t*>(lpBits);
        for (int y = 0; y < nHeight; ++y) {
            const std::uint8_t* row = src + y * stride;
            std::uint32_t* dst = bitmap->bits + static_cast<std::size_t>(y) * nWidth;
            for (int x = 0; x < nWidth; ++x) {
                if (nBitCount == 1) {
                    // The leftmost pixel is the highest bit of its byte. Pixel 10 is in byte 1
                    // under mask 0x20.
                    dst[x] = (row[x >> 3] & (0x80 >> (x & 7))) ? 0x00FFFFFFu : 0u;
                } else {
                    // Copied bytewise because the caller's buffer need not be aligned for 32-bit
                    // reads.
                    std::memcpy(&dst[x], row + 4 * x, 4);
                }
            }
        }
    }
    return Register(std::move(bitmap));
}

HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int cx, int cy)
{
    DeviceContext* dc = FindDc(hdc);
    if (!dc || cx < 0 || cy < 0) return nullptr;
    if (cx == 0 || cy == 0) return StockBitmap();
    // A memory DC is as deep as its selected bitmap: a new DC makes monochrome bitmaps.
    int bpp = 32;
    if (dc->type == DeviceContext::Type::Memory) {
        // Window and screen DCs skip this and keep 32 bits, as does a memory DC whose bitmap
        // handle no longer resolves.
        const Bitmap* selected = Find<Bitmap>(dc->state.bitmap);
        if (selected && selected->bitsPerPixel == 1) bpp = 1;
    }
    return Register(MakeBitmap(cx, cy, bpp, false, true));
}

// Creates a 32-bit bitmap sized by pbmih and optionally fills it from the DIB that pbmi describes.
// The two sizes may differ: StoreDibRows copies only the part they share.
HBITMAP WINAPI CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* pbmih, DWORD flInit, const void* pjBits,
                              const BITMAPINFO* pbmi, UINT iUsage)
{
    if (!pbmih || (hdc && !FindDc(hdc))) return nullptr;
    // The sign of biHeight gives only the row order of a DIB. The bitmap itself is laid out
    // top-down either way, so just the magnitude matters here.
    LONG height = pbmih->biHeight < 0 ? -pbmih->biHeight : pbmih->biHeight;
    if (pbmih->biWidth <= 0 || height <= 0) return nullptr;
    auto bitmap = MakeBitmap(pbmih->biWidth, height, 32, false, true);
    if (!bitmap) return nullptr;
    if ((flInit & CBM_INIT) && pjBits && pbmi) {
        DibFormat format;
        // Returning here also frees the new bitmap, since it has not been registered yet.
        if (iUsage != DIB_RGB_COLORS || !ParseDibHeader(pbmi->bmiHeader, pbmi->bmiColors, 0, &format)) return nullptr;
        StoreDibRows(*bitmap, format, 0, static_cast<UINT>(format.height), pjBits);
    }
    return Register(std::move(bitmap));
}

// Stores cLines scan lines beginning at start and returns how many were taken, or 0 on failure.
// Only DIB_RGB_COLORS is accepted, so no palette from the DC is involved.
int WINAPI SetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, const void* lpBits, const BITMAPINFO* lpbmi,
                     UINT ColorUse)
{
    (void)hdc;
    Bitmap* bitmap = Find<Bitmap>(hbm);
    if (!bitmap || !lpBits || !lpbmi || ColorUse != DIB_RGB_COLORS) return 0;
    DibFormat format;
    if (!ParseDibHeader(lpbmi->bmiHeader, lpbmi->bmiColors, 0, &format)) return 0;
    return StoreDibRows(*bitmap, format, start, cLines, lpBits);
}

// Works in three ways. Null bits with a zero biBitCount describe the bitmap in the header; null
// bits with a requested format fill in the image size and any 1-bit colour table; with a buffer,
// the scan lines are converted to that format as well. The first two return the bitmap's height,
// the last the number of lines written.
int WINAPI GetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, LPVOID lpvBits, LPBITMAPINFO lpbmi, UINT usage)
{
    (void)hdc;
    Bitmap* bitmap = Find<Bitmap>(hbm);
    if (!bitmap || !lpbmi || usage != DIB_RGB_COLORS) return 0;
    BITMAPINFOHEADER& h = lpbmi->bmiHeader;
    // The shorter BITMAPCOREHEADER is refused here, since the fields used below are laid out
    // differently in it.
    if (h.biSize < sizeof(BITMAPINFOHEADER)) return 0;
    const bool mono = bitmap->bitsPerPixel == 1;
    if (!lpvBits && h.biBitCount == 0) {
        // Describe the bitmap.
        h.biWidth = bitmap->width;
        h.biHeight = bitmap->height;
        h.biPlanes = 1;
        h.biBitCount = static_cast<WORD>(bitmap->bitsPerPixel);
        h.biCompression = BI_RGB;
        h.biSizeImage = static_cast<DWORD>(DibStride(bitmap->width, bitmap->bitsPerPixel) * bitmap->height);
        h.biClrUsed = 0;
        h.biClrImportant = 0;
        return bitmap->height;
    }
    if (h.biBitCount != 1 && h.biBitCount != 24 && h.biBitCount != 32) return 0;
    if (h.biCompression != BI_RGB || h.biWidth <= 0 || h.biHeight == 0) return 0;
    DibFormat format;
    format.width = h.biWidth;
    format.height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    format.topDown = h.biHeight < 0;
    format.bitsPerPixel = h.biBitCount;
    format.stride = DibStride(format.width, format.bitsPerPixel);
    // Checked before the image size is computed. At the limit, 16384 x 16384 pixels of 4 bytes
    // make 2^30 bytes, which still fits the DWORD.
    if (format.width > 16384 || format.height > 16384) return 0;
    h.biSizeImage = static_cast<DWORD>(format.ImageSize());
    if (h.biBitCount == 1) {
        // The caller must leave room for two colour entries after the header, even when it asks
        // only for the size.
        lpbmi->bmiColors[0] = RGBQUAD{0, 0, 0, 0};
        (&lpbmi->bmiColors[0])[1] = RGBQUAD{255, 255, 255, 0};
    }
    if (!lpvBits) return bitmap->height;
    if (start >= static_cast<UINT>(bitmap->height)) return 0;
    // Scan lines are numbered from the DIB's first row in memory: the bottom row of the
    // image for a bottom-up DIB. They are taken against the bitmap's own height.
    const UINT count = std::min<UINT>(cLines, static_cast<UINT>(bitmap->height) - start);
    DibFormat part = format;
    // The buffer receives just these rows, so the format passed to WriteDibRow has their count as
    // its height. The first line requested lands at the start of the buffer.
    part.height = static_cast<int>(count);
    part.topDown = true;  // write block rows in memory order
    const Canvas canvas = bitmap->GetCanvas();
    std::vector<std::uint32_t> row(static_cast<std::size_t>(format.width), 0);
    for (UINT k = 0; k < count; ++k) {
        UINT scan = start + k;
        int imageY = format.topDown ? static_cast<int>(scan) : bitmap->height - 1 - static_cast<int>(scan);
        std::fill(row.begin(), row.end(), 0u);
        const std::uint32_t* src = canvas.Row(imageY);
        // A DIB wider than the bitmap gets zeros in its extra columns; a narrower one loses the
        // bitmap's right-hand columns.
        std::copy(src, src + std::min(format.width, bitmap->width), row.begin());
        WriteDibRow(part, static_cast<std::uint8_t*>(lpvBits), static_cast<int>(k), row.data(), mono);
    }
    return static_cast<int>(count);
}

LONG WINAPI GetBitmapBits(HBITMAP hbit, LONG cb, LPVOID lpvBits)
{
    Bitmap* bitmap = Find<Bitmap>(hbit);
    if (!bitmap || cb < 0) return 0;
    // Rows are padded to 16-bit words, as CreateBitmap reads them: 10 monochrome pixels take 2
    // bytes and 17 take 4.
    const std::size_t stride = ((static_cast<std::size_t>(bitmap->width) * bitmap->bitsPerPixel + 15) / 16) * 2;
    const std::size_t total = stride * bitmap->height;
    // A null buffer asks for the size needed, whatever cb says.
    if (!lpvBits) return static_cast<LONG>(total);
    const std::size_t limit = std::min<std::size_t>(static_cast<std::size_t>(cb), total);
    // The whole image is built first and then cut to cb bytes, so a limit that ends in the middle
    // of a row needs no special case. The zero fill also clears the padding and the bits of black
    // pixels.
    std::vector<std::uint8_t> out(total, 0);
    const Canvas canvas = bitmap->GetCanvas();
    for (int y = 0; y < bitmap->height; ++y) {
        std::uint8_t* row = out.data() + y * stride;
        const std::uint32_t* src = canvas.Row(y);
        for (int x = 0; x < bitmap->width; ++x) {
            if (bitmap->bitsPerPixel == 1) {
                if (src[x]) row[x >> 3] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
            } else {
                std::memcpy(row + 4 * x, &src[x], 4);
            }
        }
    }
    std::memcpy(lpvBits, out.data(), limit);
    return static_cast<LONG>(limit);
}

}  // extern "C"
