/*
 * Writes debug strings to stderr, flushed at once; null is ignored.
 */
#include <cstdio>

#include "winbase.h"

VOID WINAPI OutputDebugStringA(LPCSTR lpOutputString)
{
    if (!lpOutputString)
        return;
    std::fputs(lpOutputString, stderr);
    std::fflush(stderr);
}
