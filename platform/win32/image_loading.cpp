// LoadImageA and LoadImageW: icons, cursors and bitmaps from the program's resources or,
// with LR_LOADFROMFILE, from .ico, .cur and .bmp files. Bitmaps become 32-bit top-down DIB
// sections whatever their depth in the file, so drawing code meets one format.
#include <cstring>
#include <string>
#include <vector>

#include "win32/kernel/unicode.h"
#include "windows.h"

namespace {

// Turns a resource name or file name into an icon, cursor or bitmap handle. LoadImageW converts
// its name and passes on to LoadImageA, which settles the size and then branches on file or
// resource and on the image type. Icon and cursor files go through a directory search, while
// bitmaps from either source end in the same DIB converter. Sizes, offsets and counts read from a
// file or DIB header are checked against the byte count before the data behind them is read. A
// failure at any stage comes back as a null handle.
std::vector<BYTE> ReadWholeFile(LPCSTR name)
{
    std::vector<BYTE> data;
    HANDLE file = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return data;
    const DWORD size = GetFileSize(file, nullptr);
    constexpr DWORD kLimit = 64u << 20;  // an image file, not without bound
    if (size != INVALID_FILE_SIZE && size <= kLimit) {
        data.resize(size);
        DWORD read = 0;
        // A short read counts as a failure, so callers see either the whole file or an empty
        // vector.
        if (!ReadFile(file, data.data(), size, &read, nullptr) || read != size)
            data.clear();
    }
    CloseHandle(file);
    return data;
}

unsigned U16(const BYTE* p) { return p[0] | p[1] << 8; }
std::uint32_t U32(const BYTE* p) { return U16(p) | static_cast<std::uint32_t>(U16(p + 2)) << 16; }

// The size asked for: the given one, the system's with LR_DEFAULTSIZE, else 0 (the image's own).
void DesiredSize(UINT type, UINT flags, int* cx, int* cy)
{
    // Each dimension is filled in separately, and only where it is 0: 48 x 0 keeps its width and
    // takes the system height.
    if (flags & LR_DEFAULTSIZE) {
        if (*cx == 0)
            *cx = GetSystemMetrics(type == IMAGE_CURSOR ? SM_CXCURSOR : SM_CXICON);
        if (*cy == 0)
            *cy = GetSystemMetrics(type == IMAGE_CURSOR ? SM_CYCURSOR : SM_CYICON);
    }
}

// An icon or cursor from a .ico or .cur file: the image nearest the size asked for (the
// deepest of those), with a cursor's hot spot from its directory entry.
HICON IconFromFile(const std::vector<BYTE>& file, bool icon, int cx, int cy, UINT flags)
{
    // The six-byte header holds a zero word, the type (1 for icons, 2 for cursors) and the number
    // of images.
    if (file.size() < 6 || U16(&file[0]) != 0 || U16(&file[2]) != (icon ? 1u : 2u))
        return nullptr;
    const unsigned count = U16(&file[4]);
    // Directory entries are 16 bytes each, so two images need at least 6 + 32 = 38 bytes. Refusing
    // a count of 0 also guarantees that the loop below sets best.
    if (count == 0 || file.size() < 6 + 16 * static_cast<std::size_t>(count))
        return nullptr;
    int best = -1;
    long bestScore = 0;
    for (unsigned i = 0; i < count; ++i) {
        const BYTE* e = &file[6 + 16 * i];
        // The entry has one byte per dimension, and 0 stands for 256.
        const int w = e[0] ? e[0] : 256, h = e[1] ? e[1] : 256;
        // In a cursor's entry these bytes are part of the hot spot, not a depth, so they must not
        // affect the score.
        const int depth = icon ? static_cast<int>(U16(e + 6)) : 0;
        const long distance = (cx ? std::abs(w - cx) : 0) + (cy ? std::abs(h - cy) : 0);
        // One pixel of distance outweighs any depth below 64, so depth only breaks ties. Asked for
        // 32 x 32, a 32-bit image of that size scores -32, a 4-bit one -4, and a 32-bit 48 x 48
        // one 32 * 64 - 32 = 2016; the lowest wins.
        const long score = distance * 64 - depth;
        if (best < 0 || score < bestScore) {
            best = static_cast<int>(i);
            bestScore = score;
        }
    }
    const BYTE* e = &file[6 + 16 * static_cast<unsigned>(best)];
    const std::uint32_t size = U32(e + 8), offset = U32(e + 12);
    // Subtracting keeps the test from wrapping: offset 0x20 plus size 0xFFFFFFF0 would come to
    // 0x10 in 32 bits and pass.
    if (offset > file.size() || size > file.size() - offset)
        return nullptr;
    std::vector<BYTE> bits;
    if (!icon) {
        // A cursor resource starts with its hot spot, which the file keeps in the entry.
        bits = {e[4], e[5], e[6], e[7]};
    }
    bits.insert(bits.end(), file.begin() + offset, file.begin() + offset + size);
    return CreateIconFromResourceEx(bits.data(), static_cast<DWORD>(bits.size()), icon ? TRUE : FALSE, 0x00030000, cx, cy,
                                    flags & LR_SHARED);
}

HICON IconFromResource(HINSTANCE instance, LPCSTR name, int cx, int cy, UINT flags)
{
    // The shared icon of the system size is LoadIcon's.
    if ((flags & LR_SHARED) && cx == GetSystemMetrics(SM_CXICON) && cy == GetSystemMetrics(SM_CYICON))
        return LoadIconA(instance, name);
    HRSRC groupInfo = FindResourceA(instance, name, RT_GROUP_ICON);
    if (!groupInfo)
        return nullptr;
    auto* group = static_cast<PBYTE>(LockResource(LoadResource(instance, groupInfo)));
    if (!group || SizeofResource(instance, groupInfo) < 6)
        return nullptr;
    const int size = cx ? cx : GetSystemMetrics(SM_CXICON);
    int id = LookupIconIdFromDirectoryEx(group, TRUE, size, cy ? cy : size, 0);
    HRSRC imageInfo = id > 0 ? FindResourceA(instance, MAKEINTRESOURCEA(id), RT_ICON) : nullptr;
    if (!imageInfo)
        return nullptr;
    auto* bits = static_cast<PBYTE>(LockResource(LoadResource(instance, imageInfo)));
    return CreateIconFromResourceEx(bits, SizeofResource(instance, imageInfo), TRUE, 0x00030000, cx, cy, flags & LR_SHARED);
}

// A DIB (BITMAPINFOHEADER, colour table, pixels) of 1, 4, 8, 16 (5-5-5), 24 or 32 bits,
// uncompressed, as a 32-bit DIB section.
HBITMAP BitmapFromDib(const BYTE* dib, std::size_t size)
{
    if (size < sizeof(BITMAPINFOHEADER))
        return nullptr;
    BITMAPINFOHEADER h;
    // Copied out because the header may be unaligned: in a .bmp file it starts at byte 14.
    std::memcpy(&h, dib, sizeof h);
    const int bpp = h.biBitCount;
    // The limits on width and height also keep the negation and the size arithmetic below from
    // overflowing.
    if (h.biSize < sizeof h || h.biSize > size || h.biWidth <= 0 || h.biHeight == 0 || h.biWidth > 16384 ||
        h.biHeight > 16384 || h.biHeight < -16384 || (h.biCompression != BI_RGB && h.biCompression != 3 /*BI_BITFIELDS*/) ||
        (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32))
        return nullptr;
    const int width = h.biWidth, height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    const bool bottomUp = h.biHeight > 0;
    // A biClrUsed of 0 means a full table, for example 256 entries at 8 bits. Above 8 bits no
    // table is expected.
    std::size_t colors = bpp <= 8 ? (h.biClrUsed ? h.biClrUsed : std::size_t(1) << bpp) : 0;
    // With bit fields, three 4-byte colour masks sit between the header and what follows.
    std::size_t at = h.biSize + (h.biCompression == 3 ? 12 : 0);
    if (colors > 256 || at + colors * 4 > size)
        return nullptr;
    const BYTE* palette = dib + at;
    at += colors * 4;
    // Rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits are 120 bits, which gives 16
    // bytes.
    const std::size_t stride = ((static_cast<std::size_t>(width) * bpp + 31) / 32) * 4;
    if (at + stride * static_cast<std::size_t>(height) > size)
        return nullptr;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // A negative height makes the section top-down, matching the y * width index used for writing.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* pixels = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
    if (!bitmap || !pixels)
        return nullptr;
    auto* out = static_cast<std::uint32_t*>(pixels);
    for (int y = 0; y < height; ++y) {
        // Bottom-up data has its last row first, so with height 3, output row 0 reads stored row
        // 2.
        const BYTE* row = dib + at + stride * static_cast<std::size_t>(bottomUp ? height - 1 - y : y);
        for (int x = 0; x < width; ++x) {
            std::uint32_t argb = 0;
            auto fromPalette = [&](unsigned index) {
                // A table may be shorter than the depth allows; an index past its end gives 0
                // instead of reading pixel data as a colour.
                if (index >= colors)
                    return 0u;
                const BYTE* c = palette + 4 * index;
                return 0xFF000000u | static_cast<std::uint32_t>(c[2]) << 16 | static_cast<std::uint32_t>(c[1]) << 8 | c[0];
            };
            switch (bpp) {
            // The leftmost pixel is the highest bit: x = 10 is bit 5 of byte 1.
            case 1: argb = fromPalette((row[x / 8] >> (7 - x % 8)) & 1); break;
            case 4: argb = fromPalette((row[x / 2] >> (x % 2 ? 0 : 4)) & 0xF); break;
            case 8: argb = fromPalette(row[x]); break;
            case 16: {
                const unsigned v = U16(row + 2 * x);
                const unsigned r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
                // Scales 0..31 to 0..255, so 31 becomes 255 and 16 becomes 131.
                argb = 0xFF000000u | (r * 255 / 31) << 16 | (g * 255 / 31) << 8 | (b * 255 / 31);
                break;
            }
            case 24: argb = 0xFF000000u | row[3 * x + 2] << 16 | row[3 * x + 1] << 8 | row[3 * x]; break;
            default: argb = U32(row + 4 * x); break;
            }
            out[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] = argb;
        }
    }
    return bitmap;
}

}  // namespace

HANDLE WINAPI LoadImageA(HINSTANCE instance, LPCSTR name, UINT type, int cx, int cy, UINT flags)
{
    if (!name || (type != IMAGE_BITMAP && type != IMAGE_ICON && type != IMAGE_CURSOR)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    DesiredSize(type, flags, &cx, &cy);
    if (flags & LR_LOADFROMFILE) {
        // An integer id is not a pointer to a string and cannot be opened as a path.
        if (IS_INTRESOURCE(name))
            return nullptr;
        const std::vector<BYTE> file = ReadWholeFile(name);
        if (file.empty())
            return nullptr;  // the last error is CreateFile's
        if (type == IMAGE_BITMAP) {
            if (file.size() < 14 || file[0] != 'B' || file[1] != 'M')
                return nullptr;
            // A bitmap resource lacks the 14-byte file header, so skipping it here lets both
            // sources share the converter.
            return BitmapFromDib(file.data() + 14, file.size() - 14);
        }
        return IconFromFile(file, type == IMAGE_ICON, cx, cy, flags);
    }
    // The system's images (OIC_*, OCR_*) share the numbers of the standard icons and cursors.
    if (!instance) {
        if (type == IMAGE_ICON)
            return LoadIconA(nullptr, name);
        if (type == IMAGE_CURSOR)
            return LoadCursorA(nullptr, name);
        return nullptr;
    }
    if (type == IMAGE_ICON)
        return IconFromResource(instance, name, cx, cy, flags);
    if (type == IMAGE_BITMAP) {
        HRSRC info = FindResourceA(instance, name, RT_BITMAP);
        if (!info)
            return nullptr;
        return BitmapFromDib(static_cast<const BYTE*>(LockResource(LoadResource(instance, info))),
                             SizeofResource(instance, info));
    }
    return LoadCursorA(instance, name);  // the program has no cursor resources
}

HANDLE WINAPI LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int cx, int cy, UINT flags)
{
    // An integer id must pass through unconverted, since reading it as text would dereference a
    // small number. Null goes along too, so that LoadImageA sets the error.
    if (!name || IS_INTRESOURCE(name))
        return LoadImageA(instance, reinterpret_cast<LPCSTR>(name), type, cx, cy, flags);
    return LoadImageA(instance, platform::kernel::Utf8FromWide(name).c_str(), type, cx, cy, flags);
}
