// DC objects and their state: creation, selection, colours, modes, origin and clipping.
#include "gdi/device_context.h"

#include "gdi/font_instance.h"
#include "host/host.h"

#include <algorithm>

namespace platform::gdi {
namespace {

void Retain(HGDIOBJ h)
{
    if (GdiObject* o = FindObject(h)) ++o->selectedCount;
}

void Unretain(HGDIOBJ h)
{
    if (GdiObject* o = FindObject(h)) --o->selectedCount;
}

// Each DcState, current or saved, holds one count on each object it names. Code that copies or
// drops a state must call this or UnretainState to match, or SelectObject will misjudge whether a
// bitmap is in use.
void RetainState(const DcState& s)
{
    Retain(s.bitmap);
    Retain(s.brush);
    Retain(s.pen);
    Retain(s.font);
}

void UnretainState(const DcState& s)
{
    Unretain(s.bitmap);
    Unretain(s.brush);
    Unretain(s.pen);
    Unretain(s.font);
}

}  // namespace

// Saved states hold counts of their own, so a DC destroyed with saves outstanding must release
// those too.
DeviceContext::~DeviceContext()
{
    UnretainState(state);
    for (const DcState& s : saved) UnretainState(s);
}

DeviceContext* FindDc(HDC hdc) { return Find<DeviceContext>(hdc); }

HDC CreateDc(DeviceContext::Type type, HWND window, bool wholeWindow)
{
    auto dc = std::make_unique<DeviceContext>();
    dc->type = type;
    dc->window = window;
    dc->wholeWindow = wholeWindow;
    dc->state.brush = StockObject(WHITE_BRUSH);
    dc->state.pen = StockObject(BLACK_PEN);
    dc->state.font = StockObject(SYSTEM_FONT);
    // Only memory DCs get a bitmap. The other types keep the slot as it was constructed, and
    // SelectObject refuses to fill it.
    if (type == DeviceContext::Type::Memory) dc->state.bitmap = StockBitmap();
    // Must follow the slot assignments, since it counts whatever the state names at this moment.
    RetainState(dc->state);
    return static_cast<HDC>(RegisterObject(std::move(dc)));
}

void DestroyDc(HDC hdc)
{
    // The lookup limits this to DC handles, so another kind of object is not destroyed by mistake.
    // Unlike DeleteDC, it accepts window DCs.
    if (FindDc(hdc)) DestroyObject(hdc);
}

// Resolves a DC to the pixels, origin and clip for one drawing operation. A window canvas stays
// locked until the destructor runs, so a Surface should live no longer than the drawing. When
// there is no canvas to draw on, as for a screen DC, the area stays empty and so does the clip.
Surface::Surface(DeviceContext& dc) : dc_(dc)
{
    RECT area{};
    switch (dc.type) {
    case DeviceContext::Type::Memory:
        if (auto* bitmap = Find<Bitmap>(dc.state.bitmap)) {
            canvas_ = bitmap->GetCanvas();
            area = RECT{0, 0, canvas_.width, canvas_.height};
        }
        break;
    case DeviceContext::Type::Window:
        locked_ = LockWindowCanvas(dc.window, dc.wholeWindow, &canvas_, &area);
        if (!locked_) canvas_ = Canvas{};
        break;
    case DeviceContext::Type::Screen:
        break;  // the desktop is not ours to draw on
    }
    // Adding this origin turns logical coordinates into canvas ones: an area starting at 8 with a
    // viewport origin of 5 puts logical 0 at 13.
    origin_ = POINT{area.left + dc.state.viewportOrigin.x, area.top + dc.state.viewportOrigin.y};
    clip_ = area;
    // The stored clip already includes the viewport origin in force when it was set, so only the
    // area's corner is added here.
    if (dc.state.hasClip) clip_ = Intersect(clip_, Offset(dc.state.clip, area.left, area.top));
}

Surface::~Surface()
{
    if (dc_.type == DeviceContext::Type::Window) {
        // The touched area is gathered in the DC across operations and also passed to the unlock
        // call. Memory DCs need neither.
        Union(&dc_.dirty, touched_);
        if (locked_) UnlockWindowCanvas(dc_.window, touched_);
    }
}

// Drawing code reports what it changed through this. Clipping first keeps the report within pixels
// that could have been written, and an empty overlap adds nothing.
void Surface::Touch(const RECT& canvasRect) { Union(&touched_, Intersect(canvasRect, clip_)); }

// Returns false, leaving color unset, when the brush paints nothing or is not a brush. A DC brush
// takes the DC's current colour, or its own if no DC is given.
bool BrushColor(const DeviceContext* dc, HBRUSH brush, COLORREF* color)
{
    auto value = reinterpret_cast<std::uintptr_t>(brush);
    // A handle value of 6 means system colour 5. Zero is left out, so a null brush goes on to the
    // lookup below.
    if (value >= 1 && value <= COLOR_MENUBAR + 1) {  // (HBRUSH)(COLOR_x + 1)
        *color = GetSysColor(static_cast<int>(value - 1));
        return true;
    }
    const Brush* b = Find<Brush>(brush);
    if (!b || b->style == BS_NULL) return false;
    *color = b->dcBrush && dc ? dc->state.dcBrushColor : b->color;
    return true;
}

SIZE ScreenSize()
{
    const host::DisplayMode mode = host::CurrentDisplayMode(0);
    return SIZE{static_cast<LONG>(mode.width), static_cast<LONG>(mode.height)};
}

}  // namespace platform::gdi

using namespace platform::gdi;

extern "C" {

HDC WINAPI CreateCompatibleDC(HDC hdc)
{
    if (hdc && !FindDc(hdc)) return nullptr;
    // The given DC is only validated; the new one starts with the same stock objects whatever it
    // was.
    return CreateDc(DeviceContext::Type::Memory, nullptr, false);
}

BOOL WINAPI DeleteDC(HDC hdc)
{
    DeviceContext* dc = FindDc(hdc);
    // Window DCs are given back with ReleaseDC / EndPaint.
    if (!dc || dc->type == DeviceContext::Type::Window) return FALSE;
    DestroyDc(hdc);
    return TRUE;
}

HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h)
{
    DeviceContext* dc = FindDc(hdc);
    GdiObject* object = FindObject(h);
    if (!dc || !object) return nullptr;
    HGDIOBJ* slot = nullptr;
    switch (object->kind) {
    case ObjectKind::Bitmap: {
        if (dc->type != DeviceContext::Type::Memory) return nullptr;
        // Must come before the in-use test: the bitmap's count already includes this DC, so
        // selecting it again would otherwise be refused.
        if (dc->state.bitmap == h) return h;
        // A bitmap can be selected into one DC at a time (the stock bitmap excepted).
        if (object->selectedCount > 0 && !object->stock) return nullptr;
        slot = &dc->state.bitmap;
        break;
    }
    case ObjectKind::Brush: slot = &dc->state.brush; break;
    case ObjectKind::Pen: slot = &dc->state.pen; break;
    case ObjectKind::Font: slot = &dc->state.font; break;
    case ObjectKind::Dc:
    case ObjectKind::Icon: return nullptr;
    }
    // The slot's old handle is returned so that the caller can select it back. Its count is
    // dropped only after the new one is raised, so selecting the same brush, pen or font again
    // leaves its count unchanged.
    HGDIOBJ previous = *slot;
    ++object->selectedCount;
    Unretain(previous);
    *slot = h;
    return previous;
}

HGDIOBJ WINAPI GetCurrentObject(HDC hdc, UINT type)
{
    DeviceContext* dc = FindDc(hdc);
    if (!dc) return nullptr;
    switch (type) {
    case OBJ_BITMAP: return dc->state.bitmap;
    case OBJ_BRUSH: return dc->state.brush;
    case OBJ_PEN: return dc->state.pen;
    case OBJ_FONT: return dc->state.font;
    default: return nullptr;
    }
}

int WINAPI GetDeviceCaps(HDC hdc, int index)
{
    if (!FindDc(hdc)) return 0;
    const SIZE screen = ScreenSize();
    switch (index) {
    case DRIVERVERSION: return 0x4000;
    case TECHNOLOGY: return DT_RASDISPLAY;
    // One inch is 25.4 mm, so the width is pixels * 25.4 / 96, scaled by ten to stay in integers:
    // 1920 pixels give 508 mm.
    case HORZSIZE: return static_cast<int>(screen.cx * 254 / 960);  // millimetres at 96 dpi
    case VERTSIZE: return static_cast<int>(screen.cy * 254 / 960);
    case HORZRES:
    case DESKTOPHORZRES: return screen.cx;
    case VERTRES:
    case DESKTOPVERTRES: return screen.cy;
    case BITSPIXEL: return 32;
    case PLANES: return 1;
    case NUMBRUSHES:
    case NUMPENS:
    case NUMCOLORS: return -1;
    case NUMFONTS: return 0;
    case RASTERCAPS: return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT;
    case ASPECTX:
    case ASPECTY: return 36;
    // The diagonal of the 36 x 36 pixel aspect above, about 50.9, rounded.
    case ASPECTXY: return 51;
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    case SIZEPALETTE:
    case NUMRESERVED: return 0;
    case COLORRES: return 24;
    case VREFRESH: return static_cast<int>(platform::host::CurrentDisplayMode(0).refreshRate);
    default: return 0;
    }
}

int WINAPI SetMapMode(HDC hdc, int mode)
{
    DeviceContext* dc = FindDc(hdc);
    // Only the pixel mapping is implemented; other modes fail rather than draw wrongly.
    if (!dc || mode != MM_TEXT) return 0;
    int previous = dc->state.mapMode;
    dc->state.mapMode = mode;
    return previous;
}

int WINAPI GetMapMode(HDC hdc)
{
    DeviceContext* dc = FindDc(hdc);
    return dc ? dc->state.mapMode : 0;
}

// Returns the new depth, which is also the 1-based level that RestoreDC accepts for this save. The
// copy takes its own counts, so objects deselected later still count as selected while the save
// exists.
int WINAPI SaveDC(HDC hdc)
{
    DeviceContext* dc = FindDc(hdc);
    if (!dc) return 0;
    dc->saved.push_back(dc->state);
    RetainState(dc->state);
    return static_cast<int>(dc->saved.size());
}

BOOL WINAPI RestoreDC(HDC hdc, int nSavedDC)
{
    DeviceContext* dc = FindDc(hdc);
    if (!dc) return FALSE;
    int depth = static_cast<int>(dc->saved.size());
    // Negative values count back from the latest save: at depth 3, -1 means level 3 and -3 means
    // level 1. Zero and levels beyond the depth fail with the state unchanged.
    int target = nSavedDC < 0 ? depth + nSavedDC + 1 : nSavedDC;
    if (target < 1 || target > depth) return FALSE;
    UnretainState(dc->state);
    dc->state = dc->saved[static_cast<std::size_t>(target - 1)];
    // The restored entry is not released, because its counts pass to the current state. Only newer
    // saves are: restoring level 1 of 3 releases entries 1 and 2 of the vector and then drops all
    // three.
    for (int i = target; i < depth; ++i) UnretainState(dc->saved[static_cast<std::size_t>(i)]);
    dc->saved.resize(static_cast<std::size_t>(target - 1));
    return TRUE;
}

BOOL WINAPI SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt)
{
    DeviceContext* dc = FindDc(hdc);
    if (!dc) return FALSE;
    if (lppt) *lppt = dc->state.viewportOrigin;
    // An existing clip stays where it is, since it is stored with the earlier origin already
    // added.
    dc->state.viewportOrigin = POINT{x, y};
    return TRUE;
}

BOOL WINAPI GetViewportOrgEx(HDC hdc, LPPOINT lppt)
{
    DeviceContext* dc = FindDc(hdc);
    if (!dc || !lppt) return FALSE;
    *lppt = dc->state.viewportOrigin;
    return TRUE;
}

int WINAPI IntersectClipRect(HDC hdc, int left, int top, int right, int bottom)
{
    DeviceContext* dc = FindDc(hdc);
    if (!dc) return ERROR;
    RECT r = Offset(RECT{left, top, right, bottom}, dc->state.viewportOrigin.x, dc->state.viewportOrigin.y);
    // Intersecting the rectangle with itself leaves a normal one alone and turns an inverted one
    // into an empty one, so the stored clip never has a negative size.
    dc->state.clip = dc->state.hasClip ? Intersect(dc->state.clip, r) : Intersect(r, r);
    dc->state.hasClip = true;
    return IsEmpty(dc->state.clip) ? NULLREGION : SIMPLEREGION;
}

int WINAPI GetClipBox(HDC hdc, LPRECT lprect)
{
    DeviceContext* dc = FindDc(hdc);
    if (!dc || !lprect) return ERROR;
    // Building a Surface applies the same clip rules as drawing does. For a window DC it also
    // locks the window's canvas until this function returns.
    Surface surface(*dc);
    RECT clip = surface.Clip();
    POINT o = surface.Origin();
    *lprect = Offset(clip, -o.x, -o.y);
    return IsEmpty(clip) ? NULLREGION : SIMPLEREGION;
}

COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color)
{
    DeviceContext* dc = FindDc(hdc);
    if (!dc) return CLR_INVALID;
    COLORREF previous = dc->state.textColor;
    // Dropping the top byte removes palette flags and means a stored colour can never equal
    // CLR_INVALID, the failure value. The other colour setters mask for the same reason.
    dc->state.textColor = color & 0x00FFFFFF;
    return previous;
}

COLORREF WINAPI GetTextColor(HDC hdc)
{
    DeviceContext* dc = FindDc(hdc);
    return dc ? dc->state.textColor : CLR_INVALID;
}

COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color)
{
    DeviceContext* dc = FindDc(hdc);
    if (!dc) return CLR_INVALID;
    COLORREF previous = dc->state.bkColor;
    dc->state.bkColor = color & 0x00FFFFFF;
    return previous;
}

COLORREF WINAPI GetBkColor(HDC hdc)
{
    DeviceContext* dc = FindDc(hdc);
    return dc ? dc->state.bkColor : CLR_INVALID;
}

int WINAPI SetBkMode(HDC hdc, int mode)
{
    DeviceContext* dc = FindDc(hdc);
    // Neither accepted mode is 0, so a return of 0 clearly means failure.
    if (!dc || (mode != OPAQUE && mode != TRANSPARENT)) return 0;
    int previous = dc->state.bkMode;
    dc->state.bkMode = mode;
    return previous;
}

int WINAPI GetBkMode(HDC hdc)
{
    DeviceContext* dc = FindDc(hdc);
    return dc ? dc->state.bkMode : 0;
}

UINT WINAPI SetTextAlign(HDC hdc, UINT align)
{
    DeviceContext* dc = FindDc(hdc);
    if (!dc) return GDI_ERROR;
    UINT previous = dc->state.textAlign;
    dc->state.textAlign = align;
    return previous;
}

UINT WINAPI GetTextAlign(HDC hdc)
{
    DeviceContext* dc = FindDc(hdc);
    return dc ? dc->state.textAlign : GDI_ERROR;
}

COLORREF WINAPI SetDCBrushColor(HDC hdc, COLORREF color)
{
    DeviceContext* dc = FindDc(hdc);
    if (!dc) return CLR_INVALID;
    COLORREF previous = dc->state.dcBrushColor;
    // BrushColor reads this each time it resolves a DC brush, so a new colour takes effect without
    // selecting the brush again.
    dc->state.dcBrushColor = color & 0x00FFFFFF;
    return previous;
}

COLORREF WINAPI SetDCPenColor(HDC hdc, COLORREF color)
{
    DeviceContext* dc = FindDc(hdc);
    if (!dc) return CLR_INVALID;
    COLORREF previous = dc->state.dcPenColor;
    dc->state.dcPenColor = color & 0x00FFFFFF;
    return previous;
}

BOOL WINAPI GdiFlush() { return TRUE; }  // drawing is never batched

}  // extern "C"
