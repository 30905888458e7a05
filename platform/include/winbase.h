// winbase.h: kernel, registry and multimedia-timer parts of the Win32 surface.
#pragma once

#include "windef.h"
