// Fitting a texture request to what a device takes: the rules behind
// D3DXCheckTextureRequirements, on a caps structure and a format test, so they can be
// exercised for any device.
#pragma once

#include <d3d9.h>

#include <functional>

namespace d3dx {

// Adjusts *width, *height, *levels and *format (each may be null) to `caps` and to the
// formats `accepts` takes. D3DERR_NOTAVAILABLE when it takes none that could stand in.
HRESULT FitTextureRequest(const D3DCAPS9& caps, const std::function<bool(D3DFORMAT)>& accepts, UINT* width,
                          UINT* height, UINT* levels, D3DFORMAT* format);

}  // namespace d3dx
