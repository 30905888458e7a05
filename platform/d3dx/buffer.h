// Creation of ID3DXBuffer objects for the rest of D3DX.
#pragma once

#include <d3dx9core.h>

namespace d3dx {

// A new zero-filled buffer with one reference, or null when memory runs out.
ID3DXBuffer* NewBuffer(DWORD size);
// A new buffer whose bytes the caller writes, every one of them, before anyone reads it.
ID3DXBuffer* NewUnfilledBuffer(DWORD size);
// A new buffer holding a copy of `size` bytes at `data`.
ID3DXBuffer* NewBuffer(const void* data, DWORD size);

}  // namespace d3dx
