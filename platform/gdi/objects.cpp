// Bitmaps, brushes, pens and fonts as objects; stock objects; DeleteObject and GetObjectA.
#include "gdi/objects.h"

#include "gdi/device_context.h"
#include "gdi/font_instance.h"

#include <array>
#include <cstdlib>
#include <cstring>

namespace platform::gdi {
namespace {

// Larger bitmaps are refused rather than allocated: 16384 x 16384 is GDI's practical limit.
constexpr long long kMaxBitmapPixels = 16384LL * 16384LL;

// Creates the drawing objects and answers queries about them by handle. Creators fill a
// `unique_ptr` and pass it to `RegisterObject`, which returns the handle; the exported functions
// turn a handle back into an object with `FindObject` and check its kind before casting. Stock
// objects are built once, on first request, and carry the `stock` flag from before registration,
// so `DeleteObject` reports success for them but leaves them alive. Pixel memory is allocated in
// `MakeBitmap` and released by the bitmap's destructor.
HGDIOBJ MakeStockBrush(UINT style, COLORREF color, bool dcBrush = false)
{
    auto brush = std::make_unique<Brush>();
    brush->style = style;
    brush->color = color;
    brush->dcBrush = dcBrush;
    brush->stock = true;
    return RegisterObject(std::move(brush));
}

HGDIOBJ MakeStockPen(int style, COLORREF color, bool dcPen = false)
{
    auto pen = std::make_unique<Pen>();
    pen->style = style;
    pen->color = color;
    pen->dcPen = dcPen;
    pen->stock = true;
    return RegisterObject(std::move(pen));
}

// A positive height asks for a cell of that many pixels, a negative one for that character height
// without internal leading: 16 and -11 are thus different measures.
HGDIOBJ MakeStockFont(const char* face, LONG height, LONG weight, BYTE pitchAndFamily)
{
    LOGFONTA lf{};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfQuality = DEFAULT_QUALITY;
    lf.lfPitchAndFamily = pitchAndFamily;
    // `lf` starts zeroed, so copying at most `LF_FACESIZE - 1` characters leaves the terminator in
    // place.
    std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    auto font = std::make_unique<Font>();
    font->logFont = lf;
    font->instance = FontInstance::Create(lf);
    font->stock = true;
    return RegisterObject(std::move(font));
}

}  // namespace

// Pairs with the `calloc` in `MakeBitmap`, so `bits` must come from the C allocator. It is still
// null when that allocation failed, which `free` accepts.
Bitmap::~Bitmap() { std::free(bits); }

// Hides the row order from drawing code: `origin` is the top visible row and adding `pitch` moves
// one row down. The canvas borrows `bits`, so it must not outlive the bitmap.
Canvas Bitmap::GetCanvas() const
{
    Canvas c;
    c.width = width;
    c.height = height;
    c.monochrome = bitsPerPixel == 1;
    if (topDown) {
        c.origin = bits;
        c.pitch = width;
    } else {
        // `bits` counts pixels, not bytes. For a 4 x 3 bottom-up bitmap, origin is `bits + 8` and
        // pitch -4, so visible row 2 lands on `bits + 0`, the first row in memory.
        c.origin = bits + static_cast<std::ptrdiff_t>(height - 1) * width;
        c.pitch = -static_cast<std::ptrdiff_t>(width);
    }
    return c;
}

std::unique_ptr<Bitmap> MakeBitmap(int width, int height, int bitsPerPixel, bool dibSection, bool topDown)
{
    // The product is formed in 64 bits before the comparison; 65536 x 65536 would overflow an
    // `int`. The limit is on the area, so one side may be longer than 16384.
    if (width <= 0 || height <= 0 || static_cast<long long>(width) * height > kMaxBitmapPixels) return nullptr;
    if (bitsPerPixel != 1 && bitsPerPixel != 32) return nullptr;
    auto bitmap = std::make_unique<Bitmap>();
    // Monochrome bitmaps also take 4 bytes per pixel. Zeroed memory makes a new bitmap black.
    bitmap->bits = static_cast<std::uint32_t*>(std::calloc(static_cast<std::size_t>(width) * height, 4));
    if (!bitmap->bits) return nullptr;
    bitmap->width = width;
    bitmap->height = height;
    bitmap->bitsPerPixel = bitsPerPixel;
    bitmap->dibSection = dibSection;
    bitmap->topDown = topDown;
    return bitmap;
}

HGDIOBJ StockObject(int index)
{
    // A function-local static: the lambda runs once, on the first call, and later calls only index
    // the table.
    static std::array<HGDIOBJ, DC_PEN + 1> stock = [] {
        // Slots not assigned below, such as `DEFAULT_PALETTE`, stay null, and `StockObject`
        // returns null for them.
        std::array<HGDIOBJ, DC_PEN + 1> s{};
        s[WHITE_BRUSH] = MakeStockBrush(BS_SOLID, RGB(255, 255, 255));
        s[LTGRAY_BRUSH] = MakeStockBrush(BS_SOLID, RGB(192, 192, 192));
        s[GRAY_BRUSH] = MakeStockBrush(BS_SOLID, RGB(128, 128, 128));
        s[DKGRAY_BRUSH] = MakeStockBrush(BS_SOLID, RGB(64, 64, 64));
        s[BLACK_BRUSH] = MakeStockBrush(BS_SOLID, RGB(0, 0, 0));
        s[NULL_BRUSH] = MakeStockBrush(BS_NULL, 0);
        s[WHITE_PEN] = MakeStockPen(PS_SOLID, RGB(255, 255, 255));
        s[BLACK_PEN] = MakeStockPen(PS_SOLID, RGB(0, 0, 0));
        s[NULL_PEN] = MakeStockPen(PS_NULL, 0);
        // The system font: bold, a 16-pixel cell, like the Windows "System" face.
        s[SYSTEM_FONT] = MakeStockFont("System", 16, FW_BOLD, VARIABLE_PITCH | FF_SWISS);
        // Shares the handle instead of making a second font, so both indexes name one object.
        s[DEVICE_DEFAULT_FONT] = s[SYSTEM_FONT];
        s[DEFAULT_GUI_FONT] = MakeStockFont("MS Shell Dlg", -11, FW_NORMAL, VARIABLE_PITCH | FF_SWISS);
        s[ANSI_VAR_FONT] = MakeStockFont("MS Sans Serif", -11, FW_NORMAL, VARIABLE_PITCH | FF_SWISS);
        s[ANSI_FIXED_FONT] = MakeStockFont("Courier New", -13, FW_NORMAL, FIXED_PITCH | FF_MODERN);
        s[OEM_FIXED_FONT] = s[ANSI_FIXED_FONT];
        s[SYSTEM_FIXED_FONT] = MakeStockFont("Fixedsys", 16, FW_NORMAL, FIXED_PITCH | FF_MODERN);
        s[DC_BRUSH] = MakeStockBrush(BS_SOLID, RGB(255, 255, 255), true);
        s[DC_PEN] = MakeStockPen(PS_SOLID, RGB(0, 0, 0), true);
        return s;
    }();
    // Must come before the cast below, which would turn a negative index into a huge one.
    if (index < 0 || index >= static_cast<int>(stock.size())) return nullptr;
    return stock[static_cast<std::size_t>(index)];
}

HBITMAP StockBitmap()
{
    static HBITMAP bitmap = [] {
        auto b = MakeBitmap(1, 1, 1, false, true);
        // `MakeBitmap` returns black pixels, so the single pixel is set to white by hand.
        b->bits[0] = 0x00FFFFFF;
        b->stock = true;
        return static_cast<HBITMAP>(RegisterObject(std::move(b)));
    }();
    return bitmap;
}

}  // namespace platform::gdi

using namespace platform::gdi;

extern "C" {

HGDIOBJ WINAPI GetStockObject(int i) { return StockObject(i); }

// The order of the tests matters: the kind is checked first, and stock objects succeed before
// `selectedCount` is looked at, so deleting a stock object that is selected into a DC still
// returns TRUE.
BOOL WINAPI DeleteObject(HGDIOBJ ho)
{
    GdiObject* object = FindObject(ho);
    // DCs are deleted with DeleteDC, icons with DestroyIcon.
    if (!object || object->kind == ObjectKind::Dc || object->kind == ObjectKind::Icon) return FALSE;
    if (object->stock) return TRUE;
    if (object->selectedCount > 0) return FALSE;  // still selected into a DC
    return DestroyObject(ho) ? TRUE : FALSE;
}

DWORD WINAPI GetObjectType(HGDIOBJ h)
{
    GdiObject* object = FindObject(h);
    if (!object) return 0;
    switch (object->kind) {
    case ObjectKind::Pen: return OBJ_PEN;
    case ObjectKind::Brush: return OBJ_BRUSH;
    case ObjectKind::Font: return OBJ_FONT;
    case ObjectKind::Bitmap: return OBJ_BITMAP;
    case ObjectKind::Dc:
        return static_cast<DeviceContext*>(object)->type == DeviceContext::Type::Memory ? OBJ_MEMDC : OBJ_DC;
    case ObjectKind::Icon: return 0;
    }
    return 0;
}

// Returns the number of bytes the object's description takes, or 0 on failure.
int WINAPI GetObjectA(HANDLE h, int c, LPVOID pv)
{
    GdiObject* object = FindObject(h);
    if (!object || c < 0) return 0;
    // A null `pv` asks for the size and ignores `c`. A buffer that is too small gets nothing
    // written and 0 back, never a partial structure.
    auto copyOut = [&](const void* data, int size) {
        if (!pv) return size;
        if (c < size) return 0;
        std::memcpy(pv, data, static_cast<std::size_t>(size));
        return size;
    };
    switch (object->kind) {
    case ObjectKind::Bitmap: {
        auto* b = static_cast<Bitmap*>(object);
        DIBSECTION ds{};
        ds.dsBm.bmType = 0;
        ds.dsBm.bmWidth = b->width;
        ds.dsBm.bmHeight = b->height;
        ds.dsBm.bmPlanes = 1;
        ds.dsBm.bmBitsPixel = static_cast<WORD>(b->bitsPerPixel);
        // The reported row size depends on the kind. A DIB section 3 pixels wide reports 12 bytes;
        // a monochrome device bitmap 17 wide reports (17 + 15) / 16 = 2 words, 4 bytes, although
        // its memory holds 32-bit pixels. `bmBits` stays null for device bitmaps.
        if (b->dibSection) {
            ds.dsBm.bmWidthBytes = b->width * 4;
            ds.dsBm.bmBits = b->bits;
            ds.dsBmih = b->dibHeader;
            ds.dsBmih.biSizeImage = static_cast<DWORD>(b->width * 4 * b->height);
        } else {
            // Device bitmap rows are padded to a whole number of 16-bit words.
            ds.dsBm.bmWidthBytes = ((b->width * b->bitsPerPixel + 15) / 16) * 2;
        }
        // A caller that passes room only for a `BITMAP` gets just that part, even for a DIB
        // section.
        if (b->dibSection && (c >= static_cast<int>(sizeof(DIBSECTION)) || !pv))
            return copyOut(&ds, sizeof(DIBSECTION));
        return copyOut(&ds.dsBm, sizeof(BITMAP));
    }
    case ObjectKind::Brush: {
        auto* b = static_cast<Brush*>(object);
        LOGBRUSH lb{b->style, b->color, 0};
        return copyOut(&lb, sizeof(lb));
    }
    case ObjectKind::Pen: {
        auto* p = static_cast<Pen*>(object);
        LOGPEN lp{static_cast<UINT>(p->style), POINT{p->width, 0}, p->color};
        return copyOut(&lp, sizeof(lp));
    }
    case ObjectKind::Font: {
        auto* f = static_cast<Font*>(object);
        return copyOut(&f->logFont, sizeof(LOGFONTA));
    }
    case ObjectKind::Dc:
    case ObjectKind::Icon: return 0;
    }
    return 0;
}

HBRUSH WINAPI CreateSolidBrush(COLORREF color)
{
    auto brush = std::make_unique<Brush>();
    brush->style = BS_SOLID;
    // Keeps the three colour bytes and drops the high byte: 0x02FF0000 becomes 0x00FF0000.
    brush->color = color & 0x00FFFFFF;
    return static_cast<HBRUSH>(RegisterObject(std::move(brush)));
}

HBRUSH WINAPI CreateBrushIndirect(const LOGBRUSH* plbrush)
{
    if (!plbrush) return nullptr;
    // Goes through `CreateSolidBrush` so that the colour is masked there too.
    if (plbrush->lbStyle == BS_SOLID) return CreateSolidBrush(plbrush->lbColor);
    if (plbrush->lbStyle == BS_NULL) {
        auto brush = std::make_unique<Brush>();
        brush->style = BS_NULL;
        return static_cast<HBRUSH>(RegisterObject(std::move(brush)));
    }
    return nullptr;  // hatched and pattern brushes are not supported
}

// Width 0 or less becomes 1. A `PS_DASH` pen of width 3 is stored as `PS_SOLID`, while `PS_NULL`
// and `PS_INSIDEFRAME` keep their style at any width.
HPEN WINAPI CreatePen(int iStyle, int cWidth, COLORREF color)
{
    // One range test is enough because the accepted `PS_` styles are consecutive numbers.
    if (iStyle < PS_SOLID || iStyle > PS_INSIDEFRAME) return nullptr;
    auto pen = std::make_unique<Pen>();
    pen->style = iStyle;
    pen->width = cWidth < 1 ? 1 : cWidth;
    // Styled lines exist only one pixel wide in GDI; wider ones draw solid.
    if (pen->width > 1 && iStyle >= PS_DASH && iStyle <= PS_DASHDOTDOT) pen->style = PS_SOLID;
    pen->color = color & 0x00FFFFFF;
    return static_cast<HPEN>(RegisterObject(std::move(pen)));
}

}  // extern "C"
