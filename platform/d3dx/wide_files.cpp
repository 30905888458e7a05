// The W forms of D3DX's file functions: the path (or resource name) made UTF-8, then
// the A form.
#include <d3dx9.h>

#include "d3dx/file_io.h"

#include <string>

namespace {

// A resource name: MAKEINTRESOURCE numbers pass as they are.
struct ResourceName {
    // An integer id is no readable string, so it must not reach the conversion; `text` stays empty
    // then. Members are initialised in declaration order, `text` before `wide`, which is why the
    // test uses the parameter.
    explicit ResourceName(LPCWSTR name) : text(IS_INTRESOURCE(name) ? std::string() : d3dx::PathFromWide(name)), wide(name) {}
    // Returns either the id recast for the A form or a pointer into `text`, which is valid only as
    // long as this object lives.
    LPCSTR get() const { return IS_INTRESOURCE(wide) ? reinterpret_cast<LPCSTR>(wide) : text.c_str(); }
    std::string text;
    // The caller's pointer, kept without copying; it tells get() which of the two cases applies.
    LPCWSTR wide;
};

}  // namespace

HRESULT WINAPI D3DXCreateTextureFromFileW(LPDIRECT3DDEVICE9 pDevice, LPCWSTR pSrcFile, LPDIRECT3DTEXTURE9* ppTexture)
{
    // The converted path is a temporary that lives until the end of the full expression, so its
    // c_str() stays valid throughout the A call. The other forwards in this file rely on the same
    // rule. Device and output pointers are checked by the A form.
    return D3DXCreateTextureFromFileA(pDevice, d3dx::PathFromWide(pSrcFile).c_str(), ppTexture);
}

HRESULT WINAPI D3DXCreateTextureFromFileExW(LPDIRECT3DDEVICE9 pDevice, LPCWSTR pSrcFile, UINT Width, UINT Height,
                                            UINT MipLevels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, DWORD Filter,
                                            DWORD MipFilter, D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo,
                                            PALETTEENTRY* pPalette, LPDIRECT3DTEXTURE9* ppTexture)
{
    // Everything but the path passes through unchanged, including the filters and palette that the
    // A form ignores.
    return D3DXCreateTextureFromFileExA(pDevice, d3dx::PathFromWide(pSrcFile).c_str(), Width, Height, MipLevels, Usage,
                                        Format, Pool, Filter, MipFilter, ColorKey, pSrcInfo, pPalette, ppTexture);
}

HRESULT WINAPI D3DXGetImageInfoFromFileW(LPCWSTR pSrcFile, D3DXIMAGE_INFO* pSrcInfo)
{
    // The A form rejects a null pSrcInfo, so it is not tested here.
    return D3DXGetImageInfoFromFileA(d3dx::PathFromWide(pSrcFile).c_str(), pSrcInfo);
}

HRESULT WINAPI D3DXSaveSurfaceToFileW(LPCWSTR pDestFile, D3DXIMAGE_FILEFORMAT DestFormat, LPDIRECT3DSURFACE9 pSrcSurface,
                                      CONST PALETTEENTRY* pSrcPalette, CONST RECT* pSrcRect)
{
    // A null destination is refused before the conversion and never reaches the A form.
    if (!pDestFile) return D3DERR_INVALIDCALL;
    return D3DXSaveSurfaceToFileA(d3dx::PathFromWide(pDestFile).c_str(), DestFormat, pSrcSurface, pSrcPalette, pSrcRect);
}

HRESULT WINAPI D3DXLoadSurfaceFromFileW(LPDIRECT3DSURFACE9 pDestSurface, CONST PALETTEENTRY* pDestPalette,
                                        CONST RECT* pDestRect, LPCWSTR pSrcFile, CONST RECT* pSrcRect, DWORD Filter,
                                        D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo)
{
    // Only the source path is text; the rectangles, palettes and info pointer are handed on as
    // they came.
    return D3DXLoadSurfaceFromFileA(pDestSurface, pDestPalette, pDestRect, d3dx::PathFromWide(pSrcFile).c_str(), pSrcRect,
                                    Filter, ColorKey, pSrcInfo);
}

HRESULT WINAPI D3DXCreateCubeTextureFromFileW(LPDIRECT3DDEVICE9 pDevice, LPCWSTR pSrcFile,
                                              LPDIRECT3DCUBETEXTURE9* ppCubeTexture)
{
    // Reduced to the path conversion; the defaults for size, levels and format are left to the A
    // form.
    return D3DXCreateCubeTextureFromFileA(pDevice, d3dx::PathFromWide(pSrcFile).c_str(), ppCubeTexture);
}

HRESULT WINAPI D3DXCreateCubeTextureFromFileExW(LPDIRECT3DDEVICE9 pDevice, LPCWSTR pSrcFile, UINT Size, UINT MipLevels,
                                                DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, DWORD Filter,
                                                DWORD MipFilter, D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo,
                                                PALETTEENTRY* pPalette, LPDIRECT3DCUBETEXTURE9* ppCubeTexture)
{
    // Cube textures take a single Size for both sides of a face, hence one extent here where the
    // 2D form has two.
    return D3DXCreateCubeTextureFromFileExA(pDevice, d3dx::PathFromWide(pSrcFile).c_str(), Size, MipLevels, Usage, Format,
                                            Pool, Filter, MipFilter, ColorKey, pSrcInfo, pPalette, ppCubeTexture);
}

HRESULT WINAPI D3DXCreateVolumeTextureFromFileW(LPDIRECT3DDEVICE9 pDevice, LPCWSTR pSrcFile,
                                                LPDIRECT3DVOLUMETEXTURE9* ppVolumeTexture)
{
    // The A form fills in the defaults and sets *ppVolumeTexture to null before it reads the file.
    return D3DXCreateVolumeTextureFromFileA(pDevice, d3dx::PathFromWide(pSrcFile).c_str(), ppVolumeTexture);
}

HRESULT WINAPI D3DXCreateVolumeTextureFromFileExW(LPDIRECT3DDEVICE9 pDevice, LPCWSTR pSrcFile, UINT Width, UINT Height,
                                                  UINT Depth, UINT MipLevels, DWORD Usage, D3DFORMAT Format,
                                                  D3DPOOL Pool, DWORD Filter, DWORD MipFilter, D3DCOLOR ColorKey,
                                                  D3DXIMAGE_INFO* pSrcInfo, PALETTEENTRY* pPalette,
                                                  LPDIRECT3DVOLUMETEXTURE9* ppVolumeTexture)
{
    // Argument order has to follow the A form exactly: the extents, levels and filters are all
    // integers, so a swapped pair would still compile.
    return D3DXCreateVolumeTextureFromFileExA(pDevice, d3dx::PathFromWide(pSrcFile).c_str(), Width, Height, Depth,
                                              MipLevels, Usage, Format, Pool, Filter, MipFilter, ColorKey, pSrcInfo,
                                              pPalette, ppVolumeTexture);
}

HRESULT WINAPI D3DXCreateTextureFromResourceW(LPDIRECT3DDEVICE9 pDevice, HMODULE hSrcModule, LPCWSTR pSrcResource,
                                              LPDIRECT3DTEXTURE9* ppTexture)
{
    // IS_INTRESOURCE is true for null, so without this test a null name would pass through
    // ResourceName as if it were an id.
    if (!pSrcResource) return D3DERR_INVALIDCALL;
    // The ResourceName is a temporary too and outlives the call, which keeps the pointer from
    // get() valid.
    return D3DXCreateTextureFromResourceA(pDevice, hSrcModule, ResourceName(pSrcResource).get(), ppTexture);
}

HRESULT WINAPI D3DXCreateTextureFromResourceExW(LPDIRECT3DDEVICE9 pDevice, HMODULE hSrcModule, LPCWSTR pSrcResource,
                                                UINT Width, UINT Height, UINT MipLevels, DWORD Usage, D3DFORMAT Format,
                                                D3DPOOL Pool, DWORD Filter, DWORD MipFilter, D3DCOLOR ColorKey,
                                                D3DXIMAGE_INFO* pSrcInfo, PALETTEENTRY* pPalette,
                                                LPDIRECT3DTEXTURE9* ppTexture)
{
    // Null is stopped here for the same reason as in the short form: it would count as an integer
    // id.
    if (!pSrcResource) return D3DERR_INVALIDCALL;
    return D3DXCreateTextureFromResourceExA(pDevice, hSrcModule, ResourceName(pSrcResource).get(), Width, Height,
                                            MipLevels, Usage, Format, Pool, Filter, MipFilter, ColorKey, pSrcInfo,
                                            pPalette, ppTexture);
}

HRESULT WINAPI D3DXLoadMeshFromXW(LPCWSTR pFilename, DWORD Options, LPDIRECT3DDEVICE9 pD3DDevice,
                                  LPD3DXBUFFER* ppAdjacency, LPD3DXBUFFER* ppMaterials, LPD3DXBUFFER* ppEffectInstances,
                                  DWORD* pNumMaterials, LPD3DXMESH* ppMesh)
{
    // Only the file name is converted; the adjacency, material and effect buffers are outputs that
    // the A form deals with directly.
    return D3DXLoadMeshFromXA(d3dx::PathFromWide(pFilename).c_str(), Options, pD3DDevice, ppAdjacency, ppMaterials,
                              ppEffectInstances, pNumMaterials, ppMesh);
}

HRESULT WINAPI D3DXCreateEffectFromFileW(LPDIRECT3DDEVICE9 pDevice, LPCWSTR pSrcFile, CONST D3DXMACRO* pDefines,
                                         LPD3DXINCLUDE pInclude, DWORD Flags, LPD3DXEFFECTPOOL pPool,
                                         LPD3DXEFFECT* ppEffect, LPD3DXBUFFER* ppCompilationErrors)
{
    // The A form is not reached on this path, so the optional error buffer pointer is cleared
    // here; a caller that inspects it after the failure finds null instead of an old value.
    if (!pSrcFile) {
        if (ppCompilationErrors) *ppCompilationErrors = nullptr;
        return D3DERR_INVALIDCALL;
    }
    // The macros, include handler and flags are not wide text, so they need no conversion.
    return D3DXCreateEffectFromFileA(pDevice, d3dx::PathFromWide(pSrcFile).c_str(), pDefines, pInclude, Flags, pPool,
                                     ppEffect, ppCompilationErrors);
}
