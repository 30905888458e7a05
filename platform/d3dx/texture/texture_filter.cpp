// D3DXFilterTexture: each level below the source rebuilt from the one above it.
#include "d3dx/texture/image.h"
#include "d3dx/texture/surface_access.h"
#include "raster/d3d_values.h"
#include "raster/formats.h"

#include <d3dx9tex.h>

#include <cstring>
#include <vector>

namespace d3dx {
namespace {

// Level `level + 1` of a face from level `level`.
HRESULT FilterLevel(IDirect3DSurface9* upper, IDirect3DSurface9* lower, DWORD filter)
{
    D3DSURFACE_DESC upDesc, lowDesc;
    HRESULT hr = upper->GetDesc(&upDesc);
    if (SUCCEEDED(hr)) hr = lower->GetDesc(&lowDesc);
    if (FAILED(hr)) return hr;
    // The upper level is copied out first: both are levels of one texture.
    D3DLOCKED_RECT lr;
    if (FAILED(hr = upper->LockRect(&lr, nullptr, D3DLOCK_READONLY))) return hr;
    // The size of a packed row, which may be smaller than the locked Pitch. The copy is stored at
    // this tighter spacing.
    const std::uint32_t pitch = raster::RowPitch(upDesc.Format, upDesc.Width);
    const std::uint32_t rows = raster::RowCount(upDesc.Format, upDesc.Height);
    std::vector<std::uint8_t> copy(static_cast<std::size_t>(pitch) * rows);
    // The pitch test sits in the loop condition so that a mismatch copies nothing yet still
    // reaches UnlockRect. The error is returned only after the unlock.
    for (std::uint32_t r = 0; r < rows && pitch <= static_cast<UINT>(lr.Pitch); ++r)
        std::memcpy(copy.data() + static_cast<std::size_t>(r) * pitch,
                    static_cast<const std::uint8_t*>(lr.pBits) + static_cast<std::size_t>(r) * lr.Pitch, pitch);
    upper->UnlockRect();
    if (pitch == 0 || pitch > static_cast<UINT>(lr.Pitch)) return D3DERR_INVALIDCALL;
    // `source` points into `copy`, which has to stay alive until WithWritableSurface has returned.
    const raster::Surface source{static_cast<std::uint32_t>(upDesc.Format), upDesc.Width, upDesc.Height, pitch,
                                 copy.data()};
    const RECT all = {0, 0, static_cast<LONG>(lowDesc.Width), static_cast<LONG>(lowDesc.Height)};
    return WithWritableSurface(lower, lowDesc, all, [&](const raster::Surface& dst) {
        // Only POINT has a path of its own; the other filters that get here go through the box
        // downsample.
        if (filter != D3DX_FILTER_POINT) return raster::DownsampleBox(source, dst);
        // One texel of each 2x2 block: its top-left.
        for (std::uint32_t y = 0; y < dst.height; ++y)
            for (std::uint32_t x = 0; x < dst.width; ++x) {
                // Texel x = 1 of a 2-wide level reads column 2 of the 4-wide one. The min keeps
                // the index inside the source when a side is already 1 texel.
                const auto sx = static_cast<std::int32_t>(std::min(2 * x, source.width - 1));
                const auto sy = static_cast<std::int32_t>(std::min(2 * y, source.height - 1));
                if (!raster::CopyRect(source, raster::Rect{sx, sy, sx + 1, sy + 1}, dst,
                                      raster::Rect{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y),
                                                   static_cast<std::int32_t>(x + 1), static_cast<std::int32_t>(y + 1)},
                                      raster::d3d::TEXF_POINT))
                    return false;
            }
        return true;
    });
}

// Walks down the chain, with `getLevel` hiding whether the surfaces come from a 2D texture or a
// cube face. The order must ascend, since a pass reads the level that the pass before it wrote.
// With nothing below srcLevel the loop does not run and the call succeeds.
template <typename GetLevel>
HRESULT FilterChain(UINT levels, UINT srcLevel, DWORD filter, GetLevel getLevel)
{
    for (UINT l = srcLevel; l + 1 < levels; ++l) {
        IDirect3DSurface9* upper = nullptr;
        IDirect3DSurface9* lower = nullptr;
        HRESULT hr = getLevel(l, &upper);
        if (SUCCEEDED(hr)) hr = getLevel(l + 1, &lower);
        if (SUCCEEDED(hr)) hr = FilterLevel(upper, lower, filter);
        // Both pointers start as null, so whichever surface was obtained is released on success
        // and on failure alike.
        if (upper) upper->Release();
        if (lower) lower->Release();
        if (FAILED(hr)) return hr;
    }
    return D3D_OK;
}

}  // namespace
}  // namespace d3dx

HRESULT WINAPI D3DXFilterTexture(LPDIRECT3DBASETEXTURE9 pBaseTexture, CONST PALETTEENTRY*, UINT SrcLevel,
                                 DWORD MipFilter)
{
    if (!pBaseTexture) return D3DERR_INVALIDCALL;
    DWORD filter = 0;
    // The default is replaced by BOX before ResolveFilter checks the flags, so an invalid filter
    // is rejected before the texture is queried.
    HRESULT hr = d3dx::ResolveFilter(MipFilter == D3DX_DEFAULT ? static_cast<DWORD>(D3DX_FILTER_BOX) : MipFilter,
                                     &filter);
    if (FAILED(hr)) return hr;
    if (SrcLevel == D3DX_DEFAULT) SrcLevel = 0;
    const UINT levels = pBaseTexture->GetLevelCount();
    if (SrcLevel >= levels) return D3DERR_INVALIDCALL;
    // NONE succeeds without touching a level, but only after the filter and source level were
    // found valid.
    if (filter == D3DX_FILTER_NONE) return D3D_OK;
    switch (pBaseTexture->GetType()) {
    case D3DRTYPE_TEXTURE: {
        auto* texture = static_cast<IDirect3DTexture9*>(pBaseTexture);
        return d3dx::FilterChain(levels, SrcLevel, filter, [&](UINT l, IDirect3DSurface9** s) {
            return texture->GetSurfaceLevel(l, s);
        });
    }
    case D3DRTYPE_CUBETEXTURE: {
        auto* cube = static_cast<IDirect3DCubeTexture9*>(pBaseTexture);
        // The six face values are consecutive, and a face has its own chain. A failure stops the
        // loop, leaving the faces done so far filtered.
        for (int face = D3DCUBEMAP_FACE_POSITIVE_X; face <= D3DCUBEMAP_FACE_NEGATIVE_Z; ++face) {
            hr = d3dx::FilterChain(levels, SrcLevel, filter, [&](UINT l, IDirect3DSurface9** s) {
                return cube->GetCubeMapSurface(static_cast<D3DCUBEMAP_FACES>(face), l, s);
            });
            if (FAILED(hr)) return hr;
        }
        return D3D_OK;
    }
    default:
        // Volume textures have no filter here.
        return D3DERR_NOTAVAILABLE;
    }
}
