// The Win32-shaped API surface: one include gives the program everything it calls.
#pragma once

#include "windef.h"
#include "winbase.h"
#include "winreg.h"
#include "winuser.h"
#include "wingdi.h"
#include "winuser_ui.h"
#include "mmsystem.h"
#include "crt_extensions.h"
#ifndef WIN32_LEAN_AND_MEAN
#include "shellapi.h"
#endif
