// Fuzzes the readers of binary resources that the dialog manager, the menus and the icons
// take: the first byte picks the reader, the rest is the resource.
#include "ui/dialog_template.h"
#include "ui/menu.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1) return 0;
    const std::vector<std::uint8_t> body(data + 1, data + size);  // exact bounds for the sanitizers
    switch (data[0] % 3) {
    case 0: {
        if (HMENU menu = platform::ui::MenuFromTemplate(body.data(), body.size())) DestroyMenu(menu);
        break;
    }
    case 1: {
        platform::ui::DialogTemplate t;
        platform::ui::ParseDialogTemplate(body.data(), body.size(), &t);
        break;
    }
    default: {
        std::vector<std::uint8_t> copy = body;
        if (HICON icon = CreateIconFromResourceEx(copy.data(), static_cast<DWORD>(copy.size()), TRUE, 0x00030000, 0, 0,
                                                  LR_DEFAULTCOLOR))
            DestroyIcon(icon);
        break;
    }
    }
    return 0;
}
