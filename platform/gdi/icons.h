// Icons and cursors (HICON, HCURSOR): an AND mask, an optional colour image and a hot
// spot. A monochrome icon has no colour image and a mask of twice its height: the AND
// mask above the XOR mask. Icons from resources are made with LookupIconIdFromDirectoryEx
// and CreateIconFromResourceEx; the standard ones are of our own drawing.
#pragma once

#include "gdi/gdi_object.h"

#include <cstdint>
#include <vector>

namespace platform::gdi {

struct Icon : GdiObject {
    static constexpr ObjectKind kKind = ObjectKind::Icon;
    Icon() : GdiObject(kKind) {}
    ~Icon() override;

    bool isIcon = true;
    POINT hotSpot{0, 0};
    HBITMAP mask = nullptr;   // owned
    HBITMAP color = nullptr;  // owned; null for a monochrome icon
    bool hasAlpha = false;    // the colour image carries per-pixel alpha
};

Icon* FindIcon(HICON icon);

// LoadCursorA(NULL, IDC_ARROW): a monochrome 32 x 32 arrow (32 x 64 AND/XOR mask) with its
// hot spot at the tip (0, 0). Shared: DestroyCursor leaves it alone.
HCURSOR StandardArrowCursor();

// LoadIconA(NULL, IDI_APPLICATION): a 32 x 32 colour icon of a window. Shared.
HICON StandardApplicationIcon();

// The icon's image as 32-bit ARGB pixels (0xAARRGGBB, top-down), for the host's window
// icon and cursor: transparent where the AND mask is set. False for a bad handle.
bool IconArgb(HICON icon, int* width, int* height, std::vector<std::uint32_t>* argb);

}  // namespace platform::gdi
