// commctrl.h: window system and GDI parts of the Win32 surface.
#pragma once

#include "windef.h"
