// A device context: the drawing state (selected objects, colours, modes, position,
// viewport origin and clip rectangle) and the surface it draws on. A memory DC draws on
// its selected bitmap; a window DC on its window's framebuffer (the client area, or the
// whole window for GetWindowDC); the screen DC has no pixels of its own to draw on.
// All DCs share one drawing code, which works on a Canvas obtained by Surface.
#pragma once

#include "gdi/canvas.h"
#include "gdi/objects.h"

#include <vector>

namespace platform::gdi {

struct DcState {
    HGDIOBJ bitmap = nullptr;  // memory DCs only
    HGDIOBJ brush = nullptr;
    HGDIOBJ pen = nullptr;
    HGDIOBJ font = nullptr;
    COLORREF textColor = RGB(0, 0, 0);
    COLORREF bkColor = RGB(255, 255, 255);
    COLORREF dcBrushColor = RGB(255, 255, 255);
    COLORREF dcPenColor = RGB(0, 0, 0);
    int bkMode = OPAQUE;
    UINT textAlign = TA_LEFT | TA_TOP | TA_NOUPDATECP;
    int mapMode = MM_TEXT;
    POINT position{0, 0};
    POINT viewportOrigin{0, 0};  // logical (0, 0) in device pixels
    bool hasClip = false;
    RECT clip{};                 // device pixels, when hasClip
};

struct DeviceContext : GdiObject {
    static constexpr ObjectKind kKind = ObjectKind::Dc;
    enum class Type { Memory, Window, Screen };

    DeviceContext() : GdiObject(kKind) {}
    ~DeviceContext() override;

    Type type = Type::Memory;
    HWND window = nullptr;      // window DCs
    bool wholeWindow = false;   // GetWindowDC: origin at the window's top-left, not the client's
    bool paintDc = false;       // made by BeginPaint
    RECT dirty{};               // window DCs: framebuffer pixels drawn since the last flush
    DcState state;
    std::vector<DcState> saved;  // SaveDC / RestoreDC
};

// The live DC behind a handle, or null.
DeviceContext* FindDc(HDC hdc);

// Makes a DC with the default objects selected (white brush, black pen, system font, and
// for a memory DC the stock 1x1 monochrome bitmap).
HDC CreateDc(DeviceContext::Type type, HWND window, bool wholeWindow);

// Deselects everything and destroys the DC.
void DestroyDc(HDC hdc);

// The pixels a DC draws on, for the length of one drawing call. `clip` is the area that
// may be drawn, in canvas pixels; `origin` is where logical (0, 0) lies on the canvas.
// Drawing code calls Touch with what it changed, and the surface is released when the
// object goes out of scope.
class Surface {
public:
    explicit Surface(DeviceContext& dc);
    ~Surface();
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    bool Ok() const { return canvas_.Valid() && !IsEmpty(clip_); }
    const Canvas& GetCanvas() const { return canvas_; }
    const RECT& Clip() const { return clip_; }
    POINT Origin() const { return origin_; }
    // Logical rectangle to canvas pixels.
    RECT ToCanvas(const RECT& logical) const { return Offset(logical, origin_.x, origin_.y); }
    void Touch(const RECT& canvasRect);

private:
    DeviceContext& dc_;
    Canvas canvas_;
    RECT clip_{};
    POINT origin_{0, 0};
    RECT touched_{};
    bool locked_ = false;
};

// Where a window DC's pixels come from: the window system's framebuffer of a window.
// `area` receives the client area (or the whole window) within the canvas.
bool LockWindowCanvas(HWND window, bool wholeWindow, Canvas* canvas, RECT* area);
void UnlockWindowCanvas(HWND window, const RECT& dirty);
// Pushes a window DC's drawn pixels to the screen (ReleaseDC, EndPaint).
void PresentWindowPixels(HWND window, const RECT& dirty);

// The colour a DC's brush paints, or false for a null brush. Accepts the (COLOR_x + 1)
// pseudo handles that FillRect takes.
bool BrushColor(const DeviceContext* dc, HBRUSH brush, COLORREF* color);

// The desktop size the screen DC reports.
SIZE ScreenSize();

}  // namespace platform::gdi
