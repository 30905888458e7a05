/*
 * Builds, copies, inspects and draws icons and cursors, both of which are Icon objects in the GDI
 * handle table. An icon owns a mask and perhaps a colour bitmap, held as handles. Without a colour
 * bitmap the mask is twice the icon's height, with the AND half above the XOR half, so code that
 * needs the real height must check for colour first. For resources, LookupIconIdFromDirectoryEx
 * chooses an image id and CreateIconFromResourceEx decodes the image through IconFromDib. Mask
 * pixels take a full 32-bit word each, and nonzero in the AND part means transparent.
 */
#include "gdi/icons.h"

#include "gdi/device_context.h"
#include "gdi/dib_format.h"
#include "gdi/objects.h"

#include <algorithm>
#include <cstring>

namespace platform::gdi {
namespace {

// A copy of a bitmap's pixels as a new device bitmap of the same depth.
HBITMAP CopyBitmap(const Bitmap& source)
{
    auto copy = MakeBitmap(source.width, source.height, source.bitsPerPixel, false, true);
    if (!copy) return nullptr;
    // Source rows are found through the canvas, while the copy is filled directly as consecutive
    // rows of `width` pixels.
    const Canvas from = source.GetCanvas();
    for (int y = 0; y < source.height; ++y)
        std::copy(from.Row(y), from.Row(y) + source.width, copy->bits + static_cast<std::size_t>(y) * source.width);
    return static_cast<HBITMAP>(RegisterObject(std::move(copy)));
}

HICON RegisterIcon(std::unique_ptr<Icon> icon, bool shared)
{
    // A stock icon survives DestroyIcon and is left out of LiveObjectCount.
    icon->stock = shared;
    return static_cast<HICON>(RegisterObject(std::move(icon)));
}

// The arrow: 'B' black, 'W' white, anything else transparent. Our own drawing.
const char* const kArrow[] = {
    "B",          "BB",          "BWB",         "BWWB",        "BWWWB",      "BWWWWB",   "BWWWWWB",
    "BWWWWWWB",   "BWWWWWWWB",   "BWWWWWWWWB",  "BWWWWWWWWWB", "BWWWWWWBBBBB", "BWWWBWWB", "BWWBBWWB",
    "BWB..BWWB",  "BB...BWWB",   "B.....BWWB",  "......BWWB",  ".......BB",
};

// Tells a 32-bit image with real alpha from one whose top byte was left at zero. Taken as alpha,
// the latter would be wholly invisible.
bool AllZeroAlpha(const Bitmap& color)
{
    for (int i = 0; i < color.width * color.height; ++i)
        if (color.bits[i] >> 24) return false;
    return true;
}

}  // namespace

Icon::~Icon()
{
    // Runs while the icon itself is being removed. HandleTable::Remove takes the icon out of its
    // slot before destroying it, so these nested removals find the table consistent. A null colour
    // handle is simply not found.
    DestroyObject(mask);
    DestroyObject(color);
}

Icon* FindIcon(HICON icon) { return Find<Icon>(icon); }

HCURSOR StandardArrowCursor()
{
    // Built on the first call; later calls return the same shared handle.
    static HCURSOR cursor = [] {
        // Two 32 by 32 halves in one bitmap: AND in rows 0 to 31, XOR in rows 32 to 63.
        auto mask = MakeBitmap(32, 64, 1, false, true);
        // AND half all ones (transparent), XOR half zero; then the arrow's pixels.
        std::fill(mask->bits, mask->bits + 32 * 32, 0x00FFFFFFu);
        for (int y = 0; y < static_cast<int>(std::size(kArrow)); ++y) {
            // Rows differ in length; the string's terminator ends each one, and pixels past it
            // stay transparent.
            for (int x = 0; kArrow[y][x]; ++x) {
                char c = kArrow[y][x];
                if (c != 'B' && c != 'W') continue;
                // The 'W' at x = 1, y = 2 clears AND word 65 and sets XOR word 34 * 32 + 1 = 1089.
                mask->bits[y * 32 + x] = 0;                                  // AND 0: opaque
                mask->bits[(32 + y) * 32 + x] = c == 'W' ? 0x00FFFFFFu : 0;  // XOR: white or black
            }
        }
        auto icon = std::make_unique<Icon>();
        icon->isIcon = false;
        icon->hotSpot = POINT{0, 0};
        icon->mask = static_cast<HBITMAP>(RegisterObject(std::move(mask)));
        return static_cast<HCURSOR>(RegisterIcon(std::move(icon), true));
    }();
    return cursor;
}

HICON StandardApplicationIcon()
{
    static HICON appIcon = [] {
        // A window: a dark frame, a blue title bar, a white client area.
        auto color = MakeBitmap(32, 32, 32, false, true);
        auto mask = MakeBitmap(32, 32, 1, false, true);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                // The window covers x 2 to 29 and y 4 to 27. Its outermost pixels are the frame,
                // rows 5 to 9 the title bar, and the rest the client area.
                bool inside = x >= 2 && x < 30 && y >= 4 && y < 28;
                bool frame = inside && (x == 2 || x == 29 || y == 4 || y == 27);
                bool title = inside && !frame && y < 10;
                std::uint32_t p = frame ? 0xFF303030u : title ? 0xFF2060C0u : 0xFFFFFFFFu;
                // Transparency is recorded twice, as zero alpha here and as a set mask pixel
                // below, so readers of either one agree.
                color->bits[y * 32 + x] = inside ? p : 0;
                mask->bits[y * 32 + x] = inside ? 0 : 0x00FFFFFFu;
            }
        auto icon = std::make_unique<Icon>();
        icon->isIcon = true;
        icon->hotSpot = POINT{16, 16};
        icon->hasAlpha = true;
        icon->color = static_cast<HBITMAP>(RegisterObject(std::move(color)));
        icon->mask = static_cast<HBITMAP>(RegisterObject(std::move(mask)));
        return RegisterIcon(std::move(icon), true);
    }();
    return appIcon;
}

// Flattens an icon to one ARGB word per pixel with colours not premultiplied by alpha. The outputs
// are untouched when it returns false.
bool IconArgb(HICON handle, int* width, int* height, std::vector<std::uint32_t>* argb)
{
    const Icon* icon = FindIcon(handle);
    if (!icon) return false;
    const Bitmap* mask = Find<Bitmap>(icon->mask);
    const Bitmap* color = Find<Bitmap>(icon->color);
    if (!mask) return false;
    const int w = mask->width;
    // Without colour, only the upper half of the mask is the icon's own height.
    const int h = color ? mask->height : mask->height / 2;
    *width = w;
    *height = h;
    argb->assign(static_cast<std::size_t>(w) * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool transparent = mask->bits[y * w + x] != 0;
            std::uint32_t p;
            if (color) {
                // The mask sets the size; where a smaller colour bitmap has no pixel, 0 is used.
                const std::uint32_t c = (x < color->width && y < color->height) ? color->bits[y * color->width + x] : 0;
                // With alpha the colour word is taken whole and the mask is ignored. Otherwise the
                // mask makes each pixel either clear or fully opaque.
                p = icon->hasAlpha ? c : (transparent ? 0 : (0xFF000000u | (c & 0xFFFFFF)));
            } else {
                // Where the mask would invert the screen the pixel shows as transparent.
                p = transparent ? 0 : (0xFF000000u | (mask->bits[(h + y) * w + x] & 0xFFFFFF));
            }
            (*argb)[static_cast<std::size_t>(y) * w + x] = p;
        }
    return true;
}

}  // namespace platform::gdi

using namespace platform::gdi;

namespace {

// An RT_ICON / RT_CURSOR image in DIB form: header with the doubled height, colour
// table, XOR pixels, AND mask.
HICON IconFromDib(const std::uint8_t* data, std::size_t size, bool isIcon, POINT hotSpot, bool shared)
{
    if (size < sizeof(BITMAPINFOHEADER)) return nullptr;
    BITMAPINFOHEADER header;
    std::memcpy(&header, data, sizeof(header));
    // Icon and cursor images are uncompressed DIBs; anything else (bit fields among them,
    // whose masks would follow a header copied out of the resource) is refused.
    if (header.biSize != sizeof(BITMAPINFOHEADER) || header.biHeight <= 0 || (header.biHeight & 1) ||
        header.biCompression != BI_RGB)
        return nullptr;
    // The stored height counts the XOR and AND images together, so the colour image is parsed with
    // half of it. The stored image size is dropped because it may cover both.
    BITMAPINFOHEADER xorHeader = header;
    xorHeader.biHeight = header.biHeight / 2;
    xorHeader.biSizeImage = 0;
    std::vector<RGBQUAD> palette;
    std::size_t colors = 0;
    // A zero biClrUsed means a full table, so 4 bits per pixel gives 16 entries. Deeper images
    // read no table here.
    if (header.biBitCount <= 8) colors = header.biClrUsed ? header.biClrUsed : (std::size_t(1) << header.biBitCount);
    std::size_t offset = header.biSize;
    // The limit of 256 entries also bounds the palette allocation and the copy that follow.
    if (colors > 256 || offset + colors * sizeof(RGBQUAD) > size) return nullptr;
    palette.resize(colors);
    if (colors) std::memcpy(palette.data(), data + offset, colors * sizeof(RGBQUAD));
    offset += colors * sizeof(RGBQUAD);
    DibFormat xorFormat;
    if (!ParseDibHeader(xorHeader, palette.empty() ? nullptr : palette.data(), 0, &xorFormat)) return nullptr;
    if (xorFormat.topDown) return nullptr;
    const int w = xorFormat.width, h = xorFormat.height;
    // The AND mask has no header of its own. The palette turns a set bit into 0x00FFFFFF, the
    // nonzero value that marks a transparent mask pixel.
    DibFormat andFormat;
    andFormat.width = w;
    andFormat.height = h;
    andFormat.bitsPerPixel = 1;
    andFormat.stride = DibStride(w, 1);
    andFormat.palette = {0, 0x00FFFFFF};
    // Both images must fit before a row is read. A 32 by 32 image at 4 bits needs 40 + 64 bytes of
    // header and palette, 512 of XOR and 128 of AND, 744 in all.
    if (offset + xorFormat.ImageSize() + andFormat.ImageSize() > size) return nullptr;
    const std::uint8_t* xorBits = data + offset;
    const std::uint8_t* andBits = xorBits + xorFormat.ImageSize();

    auto icon = std::make_unique<Icon>();
    icon->isIcon = isIcon;
    icon->hotSpot = hotSpot;
    std::vector<std::uint32_t> row(static_cast<std::size_t>(w));
    // Only a palette of exactly black then white qualifies. The XOR image can then live in the
    // mask's lower half, which preserves pixels that invert the screen; other two-colour images
    // take the colour path.
    const bool monochrome = header.biBitCount == 1 && palette.size() == 2 && palette[0].rgbRed == 0 &&
                            palette[0].rgbGreen == 0 && palette[0].rgbBlue == 0 && palette[1].rgbRed == 255 &&
                            palette[1].rgbGreen == 255 && palette[1].rgbBlue == 255;
    auto mask = MakeBitmap(w, monochrome ? 2 * h : h, 1, false, true);
    if (!mask) return nullptr;
    for (int y = 0; y < h; ++y) {
        ReadDibRow(andFormat, andBits, y, row.data());
        std::copy(row.begin(), row.end(), mask->bits + static_cast<std::size_t>(y) * w);
    }
    if (monochrome) {
        for (int y = 0; y < h; ++y) {
            ReadDibRow(xorFormat, xorBits, y, row.data());
            std::copy(row.begin(), row.end(), mask->bits + static_cast<std::size_t>(h + y) * w);
        }
    } else {
        auto color = MakeBitmap(w, h, 32, false, true);
        if (!color) return nullptr;
        for (int y = 0; y < h; ++y) {
            ReadDibRow(xorFormat, xorBits, y, row.data());
            std::copy(row.begin(), row.end(), color->bits + static_cast<std::size_t>(y) * w);
        }
        // Without usable alpha the top byte is cleared, hasAlpha stays false and the AND mask
        // decides transparency.
        if (header.biBitCount == 32 && !AllZeroAlpha(*color)) {
            icon->hasAlpha = true;
        } else {
            for (int i = 0; i < w * h; ++i) color->bits[i] &= 0x00FFFFFF;
        }
        // Registration waits until the last early return is past; before that the unique_ptrs free
        // whatever was built.
        icon->color = static_cast<HBITMAP>(RegisterObject(std::move(color)));
    }
    icon->mask = static_cast<HBITMAP>(RegisterObject(std::move(mask)));
    icon->stock = shared;
    return static_cast<HICON>(RegisterObject(std::move(icon)));
}

#pragma pack(push, 1)
// These structures mirror the resource bytes: one header, then `count` entries of the type that
// matches it.
struct GroupDirHeader {
    WORD reserved;
    WORD type;  // 1 icon, 2 cursor
    WORD count;
};
struct GroupIconEntry {  // RT_GROUP_ICON
    BYTE width;          // 0 means 256
    BYTE height;
    BYTE colorCount;
    BYTE reserved;
    WORD planes;
    WORD bitCount;
    DWORD bytesInRes;
    WORD id;
};
struct GroupCursorEntry {  // RT_GROUP_CURSOR
    WORD width;
    WORD height;  // doubled
    WORD planes;
    WORD bitCount;
    DWORD bytesInRes;
    WORD id;
};
#pragma pack(pop)
// The directory walk steps by a literal 14. Unpacked, the DWORD's alignment would round both entry
// types up to 16.
static_assert(sizeof(GroupIconEntry) == 14 && sizeof(GroupCursorEntry) == 14);

}  // namespace

extern "C" {

HICON WINAPI CreateIconIndirect(PICONINFO piconinfo)
{
    if (!piconinfo) return nullptr;
    const Bitmap* mask = Find<Bitmap>(piconinfo->hbmMask);
    const Bitmap* color = piconinfo->hbmColor ? Find<Bitmap>(piconinfo->hbmColor) : nullptr;
    // A colour handle that names no bitmap is an error, not a request for a monochrome icon.
    if (!mask || (piconinfo->hbmColor && !color)) return nullptr;
    if (!color && (mask->height % 2)) return nullptr;  // AND over XOR
    auto icon = std::make_unique<Icon>();
    icon->isIcon = piconinfo->fIcon != FALSE;
    const int w = mask->width, h = color ? mask->height : mask->height / 2;
    // Icons ignore the hot spot passed in and use their centre: a 32 by 64 mask without colour
    // gives (16, 16).
    icon->hotSpot = icon->isIcon ? POINT{w / 2, h / 2}
                                 : POINT{static_cast<LONG>(piconinfo->xHotspot), static_cast<LONG>(piconinfo->yHotspot)};
    // The icon keeps its own copies; the caller still owns the bitmaps it passed. A
    // colour mask is made monochrome.
    icon->mask = CopyBitmap(*mask);
    if (Bitmap* m = Find<Bitmap>(icon->mask); m && m->bitsPerPixel != 1) {
        Canvas c = m->GetCanvas();
        c.monochrome = true;
        for (int i = 0; i < m->width * m->height; ++i) m->bits[i] = CanvasPixel(c, ColorRefFromPixel(m->bits[i]));
        m->bitsPerPixel = 1;
    }
    if (color) {
        icon->color = CopyBitmap(*color);
        const Bitmap* copy = Find<Bitmap>(icon->color);
        icon->hasAlpha = copy && copy->bitsPerPixel == 32 && !AllZeroAlpha(*copy);
    }
    // Returning here destroys the Icon, whose destructor deletes whichever copy did succeed.
    if (!icon->mask || (color && !icon->color)) return nullptr;
    return RegisterIcon(std::move(icon), false);
}

BOOL WINAPI GetIconInfo(HICON hIcon, PICONINFO piconinfo)
{
    const Icon* icon = FindIcon(hIcon);
    if (!icon || !piconinfo) return FALSE;
    const Bitmap* mask = Find<Bitmap>(icon->mask);
    const Bitmap* color = Find<Bitmap>(icon->color);
    if (!mask) return FALSE;
    ICONINFO info{};
    info.fIcon = icon->isIcon ? TRUE : FALSE;
    info.xHotspot = static_cast<DWORD>(icon->hotSpot.x);
    info.yHotspot = static_cast<DWORD>(icon->hotSpot.y);
    // New bitmaps that the caller deletes.
    info.hbmMask = CopyBitmap(*mask);
    info.hbmColor = color ? CopyBitmap(*color) : nullptr;
    // Both copies are needed, so one failure discards the other. The caller's structure is written
    // only after this check.
    if (!info.hbmMask || (color && !info.hbmColor)) {
        DeleteObject(info.hbmMask);
        DeleteObject(info.hbmColor);
        return FALSE;
    }
    *piconinfo = info;
    return TRUE;
}

// Goes through ICONINFO, so the bitmaps are copied twice: the set from GetIconInfo is temporary
// and is deleted whether or not the new icon was made. The result is never shared, even when the
// source is.
HICON WINAPI CopyIcon(HICON hIcon)
{
    ICONINFO info{};
    if (!GetIconInfo(hIcon, &info)) return nullptr;
    HICON copy = CreateIconIndirect(&info);
    DeleteObject(info.hbmMask);
    DeleteObject(info.hbmColor);
    return copy;
}

BOOL WINAPI DestroyIcon(HICON hIcon)
{
    // The lookup checks the kind as well, so the handle of a pen or bitmap is refused here, not
    // destroyed.
    Icon* icon = FindIcon(hIcon);
    if (!icon) return FALSE;
    if (icon->stock) return TRUE;  // shared icons stay
    return DestroyObject(hIcon) ? TRUE : FALSE;
}

BOOL WINAPI DestroyCursor(HCURSOR hCursor) { return DestroyIcon(hCursor); }

int WINAPI LookupIconIdFromDirectoryEx(PBYTE presbits, BOOL fIcon, int cxDesired, int cyDesired, UINT Flags)
{
    if (!presbits) return 0;
    GroupDirHeader header;
    std::memcpy(&header, presbits, sizeof(header));
    if (header.reserved != 0 || header.type != (fIcon ? 1 : 2) || header.count == 0) return 0;
    if (cxDesired == 0) cxDesired = (Flags & LR_DEFAULTSIZE) ? 32 : 32;
    // A zero height follows the width, so a request for 0 by 0 looks for 32 by 32.
    if (cyDesired == 0) cyDesired = cxDesired;
    int best = 0;
    long bestScore = -1;
    for (int i = 0; i < header.count; ++i) {
        const PBYTE entry = presbits + sizeof(header) + static_cast<std::size_t>(i) * 14;
        int w, h, bits, id;
        if (fIcon) {
            GroupIconEntry e;
            std::memcpy(&e, entry, sizeof(e));
            w = e.width ? e.width : 256;
            h = e.height ? e.height : 256;
            bits = e.bitCount;
            id = e.id;
        } else {
            GroupCursorEntry e;
            std::memcpy(&e, entry, sizeof(e));
            w = e.width;
            h = e.height / 2;
            bits = e.bitCount;
            id = e.id;
        }
        // If no entry is monochrome, the result stays 0.
        if ((Flags & LR_MONOCHROME) && bits != 1) continue;
        // Closest size first, then the deepest colour.
        long distance = std::abs(w - cxDesired) + std::abs(h - cyDesired);
        // Depth adds at most 63, so one pixel of size difference, worth 64, outweighs it. For a 32
        // by 32 request, an exact match at 4 bits scores 6400004 and a 48 by 48 image at 32 bits
        // 6397984. Equal scores keep the earlier entry.
        long score = (100000 - distance) * 64 + std::min(bits, 63);
        if (score > bestScore) {
            bestScore = score;
            best = id;
        }
    }
    return best;
}

// The image keeps its stored size whatever size is asked for; DrawIconEx does the scaling.
HICON WINAPI CreateIconFromResourceEx(PBYTE presbits, DWORD dwResSize, BOOL fIcon, DWORD dwVer, int cxDesired,
                                      int cyDesired, UINT Flags)
{
    (void)cxDesired;
    (void)cyDesired;
    if (!presbits || dwVer != 0x00030000) return nullptr;
    std::size_t size = dwResSize;
    const std::uint8_t* data = presbits;
    POINT hotSpot{0, 0};
    if (!fIcon) {
        // A cursor image starts with its hot spot.
        if (size < 4) return nullptr;
        // Two little-endian words: bytes 05 00 07 00 give the hot spot (5, 7).
        hotSpot = POINT{data[0] | (data[1] << 8), data[2] | (data[3] << 8)};
        data += 4;
        size -= 4;
    }
    // PNG-compressed images (the large icons of newer files) are not decoded here.
    if (size >= 8 && std::memcmp(data, "\x89PNG", 4) == 0) return nullptr;
    HICON icon = IconFromDib(data, size, fIcon != FALSE, hotSpot, (Flags & LR_SHARED) != 0);
    // An icon's hot spot is its centre, known only once the image has been decoded.
    if (icon && fIcon) {
        Icon* i = FindIcon(icon);
        const Bitmap* mask = Find<Bitmap>(i->mask);
        int h = i->color ? mask->height : mask->height / 2;
        i->hotSpot = POINT{mask->width / 2, h / 2};
    }
    return icon;
}

BOOL WINAPI DrawIconEx(HDC hdc, int xLeft, int yTop, HICON hIcon, int cxWidth, int cyWidth, UINT istepIfAniCur,
                       HBRUSH hbrFlickerFreeDraw, UINT diFlags)
{
    (void)istepIfAniCur;
    (void)hbrFlickerFreeDraw;
    DeviceContext* dc = FindDc(hdc);
    int w = 0, h = 0;
    std::vector<std::uint32_t> argb;
    const Icon* icon = FindIcon(hIcon);
    if (!dc || !icon || !IconArgb(hIcon, &w, &h, &argb)) return FALSE;
    const Bitmap* mask = Find<Bitmap>(icon->mask);
    // A size of zero or less means the icon's own size.
    if (cxWidth <= 0) cxWidth = w;
    if (cyWidth <= 0) cyWidth = h;
    // Only a call with neither DI_MASK nor DI_IMAGE is widened to both; a single flag is kept, and
    // it matters only for icons without colour.
    if (!(diFlags & DI_NORMAL)) diFlags |= DI_NORMAL;
    Surface surface(*dc);
    // With no surface to draw on, the call still counts as a success.
    if (!surface.Ok()) return TRUE;
    const Canvas& c = surface.GetCanvas();
    const RECT& clip = surface.Clip();
    POINT o = surface.Origin();
    for (int y = 0; y < cyWidth; ++y)
        for (int x = 0; x < cxWidth; ++x) {
            int px = xLeft + x + o.x, py = yTop + y + o.y;
            if (px < clip.left || px >= clip.right || py < clip.top || py >= clip.bottom) continue;
            // Picks one source pixel without smoothing: drawing 32 pixels into 16, x = 5 reads
            // column 10. The result stays below w because x is below cxWidth.
            int sx = x * w / cxWidth, sy = y * h / cyWidth;
            std::uint32_t s = argb[static_cast<std::size_t>(sy) * w + sx];
            std::uint32_t& d = c.Row(py)[px];
            if (!icon->color) {
                // AND then XOR, as a monochrome icon is drawn.
                std::uint32_t andBit = mask->bits[sy * w + sx] ? 0x00FFFFFFu : 0;
                // The four combinations: AND 0 paints the XOR colour, black or white; AND 1 with
                // XOR 0 keeps the screen; AND 1 with XOR 1 inverts it. IconArgb cannot express the
                // last, so the mask is read directly.
                std::uint32_t xorBit = mask->bits[(h + sy) * w + sx] ? 0x00FFFFFFu : 0;
                if (diFlags & DI_MASK) d &= andBit;
                if (diFlags & DI_IMAGE) d ^= xorBit;
                continue;
            }
            unsigned a = s >> 24;
            if (a == 0) continue;
            unsigned ia = 255 - a;
            auto mix = [&](int shift) {
                // Weights source and destination by alpha; the 127 rounds the division. White over
                // black at alpha 128 gives (32640 + 127) / 255 = 128.
                return ((((s >> shift) & 0xFF) * a + ((d >> shift) & 0xFF) * ia + 127) / 255) << shift;
            };
            // The channels are computed from the old pixel before it is replaced, and the top byte
            // ends up zero.
            d = mix(16) | mix(8) | mix(0);
        }
    // Reports the whole target rectangle in surface coordinates, without cutting it to the clip.
    surface.Touch(RECT{xLeft + o.x, yTop + o.y, xLeft + o.x + cxWidth, yTop + o.y + cyWidth});
    return TRUE;
}

}  // extern "C"
