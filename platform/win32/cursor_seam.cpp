#include "win32/cursor_seam.h"

namespace platform::win32 {

// The host shows its own arrow until the GDI cursor objects give their pixels.
void ShowCursorImage(HCURSOR) {}
void ShowWindowIcon(HWND, HICON) {}

}  // namespace platform::win32
