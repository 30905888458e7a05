// The drawing objects: bitmaps (device bitmaps and DIB sections), brushes, pens, fonts.
#pragma once

#include "gdi/canvas.h"
#include "gdi/gdi_object.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace platform::gdi {

class FontInstance;

// A bitmap's pixels are always 32-bit 0x00RRGGBB in memory; a monochrome bitmap holds only
// black (0) and white (0xFFFFFF) and reports 1 bit per pixel. A DIB section's pixels are
// the caller's memory in DIB layout (bottom-up unless created with a negative height).
struct Bitmap : GdiObject {
    static constexpr ObjectKind kKind = ObjectKind::Bitmap;
    Bitmap() : GdiObject(kKind) {}
    ~Bitmap() override;

    int width = 0;
    int height = 0;
    int bitsPerPixel = 32;  // 1 or 32
    bool dibSection = false;
    bool topDown = true;     // DIB sections: rows top-down in memory
    std::uint32_t* bits = nullptr;  // width * height pixels
    BITMAPINFOHEADER dibHeader{};   // DIB sections: the header as created

    Canvas GetCanvas() const;
};

// Makes a zeroed bitmap; null when the size is not positive or too large.
std::unique_ptr<Bitmap> MakeBitmap(int width, int height, int bitsPerPixel, bool dibSection, bool topDown);

struct Brush : GdiObject {
    static constexpr ObjectKind kKind = ObjectKind::Brush;
    Brush() : GdiObject(kKind) {}
    UINT style = BS_SOLID;  // BS_SOLID or BS_NULL
    COLORREF color = 0;
    bool dcBrush = false;   // DC_BRUSH: the colour comes from the DC
};

struct Pen : GdiObject {
    static constexpr ObjectKind kKind = ObjectKind::Pen;
    Pen() : GdiObject(kKind) {}
    int style = PS_SOLID;
    int width = 1;
    COLORREF color = 0;
    bool dcPen = false;     // DC_PEN: the colour comes from the DC
};

struct Font : GdiObject {
    static constexpr ObjectKind kKind = ObjectKind::Font;
    Font() : GdiObject(kKind) {}
    LOGFONTA logFont{};
    std::shared_ptr<FontInstance> instance;  // resolved on creation
};

// The stock objects, created on first use.
HGDIOBJ StockObject(int index);
HBITMAP StockBitmap();  // the 1x1 monochrome bitmap of a new memory DC

}  // namespace platform::gdi
