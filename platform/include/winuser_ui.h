// winuser_ui.h: message boxes, dialogs, controls and window text drawing.
#pragma once

#include "winuser.h"
#include "wingdi.h"
