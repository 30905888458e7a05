// mmsystem.h: the multimedia millisecond clock.
#pragma once

#include "windef.h"

// Milliseconds on the same clock as QueryPerformanceCounter; wraps after 2^32 ms.
DWORD WINAPI timeGetTime(void);
