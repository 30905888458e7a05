// The common-controls library: the controls the program uses are built into the dialog
// manager, so there is nothing to load.
#include "commctrl.h"

namespace {
bool initialised = false;
}

void WINAPI InitCommonControls() { initialised = true; }

BOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX* init)
{
    if (!init || init->dwSize != sizeof(INITCOMMONCONTROLSEX))
        return FALSE;
    initialised = true;
    return TRUE;
}
