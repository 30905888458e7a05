// What the texture loaders share once a file is decoded: fitting the image to the
// request and copying its levels into locked texture levels.
#pragma once

#include "d3dx/texture/image.h"

namespace d3dx {

// Makes the image w x h with `levels` levels in `format` (32-bit or DXTn), colour key
// applied; the file's levels are kept when nothing forces a decode.
void FitImage(Image* image, UINT w, UINT h, UINT levels, D3DFORMAT format, D3DCOLOR colorKey);
// Copies level `level` (width x height pixels) into a locked level of any pitch.
void CopyLevel(const Image& image, UINT level, UINT width, UINT height, const D3DLOCKED_RECT& locked);

}  // namespace d3dx
