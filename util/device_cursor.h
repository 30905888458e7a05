// The device cursor: in full-screen operation the mouse cursor can be drawn by the
// graphics device instead of the window system. ApplyDeviceCursor turns a GDI cursor (or
// icon) into a 32-bit image with alpha and gives it to the device with the handle's hot
// spot.
#pragma once

#include "d3d9.h"
#include "windows.h"

// Converts `cursor` into an A8R8G8B8 image: opaque where the AND mask is clear, fully
// transparent elsewhere (also where a monochrome cursor would invert the screen). With
// `mark` (any non-zero value) the top-left 12 by 5 pixels carry a small marker pattern,
// OR-ed with 0xFF808080, so the device's cursor can be told from the system's.
// S_OK when the device accepted the image; E_FAIL for a handle that is not a cursor or
// icon or when a memory DC cannot be made; the device's code when the scratch surface
// cannot be created or locked or SetCursorProperties refuses it; E_OUTOFMEMORY when
// the pixel arrays cannot be allocated; E_INVALIDARG without a device.
HRESULT ApplyDeviceCursor(IDirect3DDevice9* device, HCURSOR cursor, BOOL mark);
