// Writing into a locked Direct3D surface through the rasterizer's format codecs, for the
// D3DX surface loaders and the mip filter.
#pragma once

#include "raster/renderer.h"

#include <d3d9.h>

#include <functional>

namespace d3dx {

// Locks the whole surface and runs `write` on it as a raster surface. Block-compressed
// surfaces are presented decoded as A8R8G8B8 and the blocks meeting `touched` encoded
// back afterwards. D3DERR_INVALIDCALL when `write` returns false; the lock's error when
// the surface cannot be locked.
HRESULT WithWritableSurface(IDirect3DSurface9* surface, const D3DSURFACE_DESC& desc, const RECT& touched,
                            const std::function<bool(const raster::Surface&)>& write);

// D3DX_FILTER_NONE .. D3DX_FILTER_BOX of a filter argument (D3DX_DEFAULT: TRIANGLE);
// D3DERR_INVALIDCALL for any other filter or unknown flag bits.
HRESULT ResolveFilter(DWORD filter, DWORD* kind);

}  // namespace d3dx
