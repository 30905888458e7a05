// Text output shared by ExtTextOutA, TextOutA, DrawTextA and the controls: one routine
// paints a run of 8-bit text in a DC's font and colours, whatever surface the DC has.
#pragma once

#include "gdi/device_context.h"
#include "gdi/font_instance.h"

namespace platform::gdi {

// The font a DC draws with (the system font when the selection is unusable); never null
// unless no face at all can be opened.
FontInstance* SelectedFont(const DeviceContext& dc);

// Paints `count` characters with the top-left of their cell at logical (left, top).
// fillCell fills the cell with the background colour first; `clip` (logical, may be null)
// narrows the drawing. `dx` gives per-character advances when not null. `underlineFrom` /
// `underlineCount` name characters to underline (DrawText's '&' prefixes), or -1.
void PaintText(DeviceContext& dc, FontInstance& font, int left, int top, const char* text, int count, const INT* dx,
               const RECT* clip, bool fillCell, int underlineFrom = -1, int underlineCount = 0);

}  // namespace platform::gdi
