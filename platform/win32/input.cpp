// Keyboard state, the cursor (position, visibility, image, confinement) and mouse capture.
#include <algorithm>

#include "win32/cursor_seam.h"
#include "win32/window_manager.h"

namespace platform::win32 {

namespace {

// Takes the table as a parameter so that GetAsyncKeyState and GetKeyState share one rule: a
// generic modifier is down when either side is.
bool Down(const std::uint8_t* state, int vk)
{
    switch (vk) {
    case VK_SHIFT: return state[VK_SHIFT] || state[VK_LSHIFT] || state[VK_RSHIFT];
    case VK_CONTROL: return state[VK_CONTROL] || state[VK_LCONTROL] || state[VK_RCONTROL];
    case VK_MENU: return state[VK_MENU] || state[VK_LMENU] || state[VK_RMENU];
    default: return state[vk] != 0;
    }
}

// Must run after each change to the display count or the image, as the host is told only here.
void ApplyCursor()
{
    const InputState& in = System().input;
    // The cursor shows while the display count is not negative and an image is set (before
    // any SetCursor the host's own arrow shows).
    bool visible = in.cursorCount >= 0 && (!in.cursorSet || in.cursor != nullptr);
    Host().SetCursorVisible(visible);
}

}  // namespace

}  // namespace platform::win32

using namespace platform::win32;

// Bit 15 says the key is down now, bit 0 that it was pressed since the last call for the same
// code. Reading clears the mark, so a quick tap gives 1 once and then 0.
SHORT WINAPI GetAsyncKeyState(int vk)
{
    if (vk <= 0 || vk > 255)
        return 0;
    // The state as of the host's last events: it does not pump the host, which would run
    // window messages inside the caller (the program samples keys in the middle of a frame).
    InputState& in = System().input;
    bool down = Down(in.asyncDown, vk);
    bool pressed = in.asyncPressed[vk] != 0;
    in.asyncPressed[vk] = 0;
    return static_cast<SHORT>((down ? 0x8000 : 0) | (pressed ? 1 : 0));
}

// Reads syncDown, a separate table from the one OnKey writes as host events arrive. A held Caps
// Lock that is switched on gives 0xFF81.
SHORT WINAPI GetKeyState(int vk)
{
    if (vk <= 0 || vk > 255)
        return 0;
    const InputState& in = System().input;
    bool down = Down(in.syncDown, vk);
    return static_cast<SHORT>((down ? 0xFF80 : 0) | (in.toggled[vk] & 1));
}

BOOL WINAPI GetCursorPos(LPPOINT point)
{
    if (!point)
        return FALSE;
    *point = Host().CursorPosition();
    const InputState& in = System().input;
    if (in.clipped) {
        // The right and bottom edges are exclusive: a clip from 0 to 640 allows x up to 639. For
        // an empty rectangle, std::max keeps the upper bound from falling below the lower.
        point->x = std::clamp<LONG>(point->x, in.clip.left, std::max(in.clip.left, in.clip.right - 1));
        point->y = std::clamp<LONG>(point->y, in.clip.top, std::max(in.clip.top, in.clip.bottom - 1));
    }
    return TRUE;
}

BOOL WINAPI SetCursorPos(int x, int y)
{
    const InputState& in = System().input;
    // Limits the target the same way as GetCursorPos, so a position set here reads back unchanged.
    if (in.clipped) {
        x = std::clamp<int>(x, in.clip.left, std::max(in.clip.left, in.clip.right - 1));
        y = std::clamp<int>(y, in.clip.top, std::max(in.clip.top, in.clip.bottom - 1));
    }
    Host().WarpCursor(x, y);
    return TRUE;
}

HCURSOR WINAPI SetCursor(HCURSOR cursor)
{
    InputState& in = System().input;
    HCURSOR old = in.cursor;
    in.cursor = cursor;
    // From now on a null cursor means hidden; before the first call it means the host's own arrow.
    in.cursorSet = true;
    if (cursor && cursor != old)
        ShowCursorImage(cursor);
    ApplyCursor();
    return old;
}

HCURSOR WINAPI GetCursor() { return System().input.cursor; }

// A counter, not a switch: after two hides from 0 the count is -2, and it takes two shows to bring
// the cursor back.
int WINAPI ShowCursor(BOOL show)
{
    InputState& in = System().input;
    in.cursorCount += show ? 1 : -1;
    ApplyCursor();
    return in.cursorCount;
}

BOOL WINAPI ClipCursor(const RECT* rect)
{
    InputState& in = System().input;
    if (!rect) {
        in.clipped = false;
        Host().ConfineCursor(nullptr);
        return TRUE;
    }
    RECT r = *rect;
    // Swapped edges are put in order, because the clamping elsewhere relies on left and top being
    // the smaller ones.
    if (r.right < r.left)
        std::swap(r.left, r.right);
    if (r.bottom < r.top)
        std::swap(r.top, r.bottom);
    in.clipped = true;
    in.clip = r;
    Host().ConfineCursor(&r);
    return TRUE;
}

BOOL WINAPI GetClipCursor(LPRECT rect)
{
    if (!rect)
        return FALSE;
    const InputState& in = System().input;
    if (in.clipped) {
        *rect = in.clip;
        return TRUE;
    }
    // Unconfined, the cursor may go anywhere on the screen.
    *rect = {GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
             GetSystemMetrics(SM_XVIRTUALSCREEN) + GetSystemMetrics(SM_CXVIRTUALSCREEN),
             GetSystemMetrics(SM_YVIRTUALSCREEN) + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
    return TRUE;
}

HWND WINAPI SetCapture(HWND handle)
{
    InputState& in = System().input;
    HWND old = in.capture;
    // An invalid handle leaves the present capture as it is.
    if (!LookupWindow(handle))
        return old;
    // Changed before the old owner is told, so a WM_CAPTURECHANGED handler that calls GetCapture
    // sees the new owner. Capturing the same window again sends nothing.
    in.capture = handle;
    if (old && old != handle && LookupWindow(old))
        SendMessageA(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(handle));
    return old;
}

BOOL WINAPI ReleaseCapture()
{
    InputState& in = System().input;
    HWND old = in.capture;
    // Cleared before sending, so a handler that calls ReleaseCapture again finds no owner and the
    // calls do not recurse.
    in.capture = nullptr;
    if (old && LookupWindow(old))
        SendMessageA(old, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND WINAPI GetCapture() { return System().input.capture; }
