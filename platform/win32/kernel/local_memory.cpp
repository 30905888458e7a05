// LocalAlloc and LocalFree: the heap behind the memory some calls hand to the program.
#include <cstdlib>

#include "winbase.h"

HLOCAL WINAPI LocalAlloc(UINT uFlags, SIZE_T uBytes)
{
    void* memory = (uFlags & LMEM_ZEROINIT) ? std::calloc(1, uBytes ? uBytes : 1) : std::malloc(uBytes ? uBytes : 1);
    if (!memory)
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return memory;
}

// Null on success, the handle back on failure; freeing null succeeds.
HLOCAL WINAPI LocalFree(HLOCAL hMem)
{
    std::free(hMem);
    return nullptr;
}

LPVOID WINAPI LocalLock(HLOCAL hMem) { return hMem; }
BOOL WINAPI LocalUnlock(HLOCAL) { return FALSE; }  // fixed memory is never locked
