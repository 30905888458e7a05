// D3DXCreateCubeTextureFromFile and friends: a DDS cube map's six faces, each fitted to
// the request as a 2D texture's image is, uploaded face by face.
#include "d3dx/file_io.h"
#include "d3dx/texture/dds.h"
#include "d3dx/texture/texture_fit.h"

#include <d3dx9tex.h>

#include <algorithm>

namespace d3dx {
namespace {

// Decodes the six faces, settles the requested size, format and level count against the file, fits
// each face to them and uploads the result. `path` serves the error report and is null for data
// already in memory.
HRESULT CreateCubeFromMemory(IDirect3DDevice9* device, const char* path, const void* data, std::size_t size, UINT edge,
                             UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool, D3DCOLOR colorKey,
                             D3DXIMAGE_INFO* info, IDirect3DCubeTexture9** ppCube)
{
    Image faces[6];
    std::string error;
    if (!DecodeDdsCube(static_cast<const std::uint8_t*>(data), size, faces, &error)) {
        ReportLoadError(path, error);
        return D3DXERR_INVALIDDATA;
    }
    // The faces are read with one shared header, so face 0 speaks for the other five in size,
    // format and level count.
    const UINT fileLevels = static_cast<UINT>(faces[0].levels.size());
    // Filled before the faces are fitted, so it describes the file and not the texture, and it
    // stays filled if a later step fails.
    if (info)
        *info = D3DXIMAGE_INFO{faces[0].width, faces[0].height, 1, fileLevels, faces[0].format, D3DRTYPE_CUBETEXTURE,
                               D3DXIFF_DDS};
    // The default and from-file values, like zero, take the file's own edge; no rounding to a
    // power of two happens here.
    const UINT e = edge == 0 || edge == D3DX_DEFAULT || edge == D3DX_DEFAULT_NONPOW2 || edge == D3DX_FROM_FILE ? faces[0].width : edge;
    if (format == D3DFMT_UNKNOWN || format == D3DFMT_FROM_FILE) format = faces[0].format;
    // Keyed pixels need an alpha channel to become transparent, so an uncompressed request turns
    // into A8R8G8B8. A DXT request keeps its format.
    if (colorKey != 0 && !IsCompressed(format)) format = D3DFMT_A8R8G8B8;
    if (format != D3DFMT_A8R8G8B8 && format != D3DFMT_X8R8G8B8 && !IsCompressed(format)) return D3DERR_INVALIDCALL;
    // An explicit count is cut to the full chain: edge 64 has 7 levels, so a request for 10 gives
    // 7. Zero and D3DX_DEFAULT ask for the full chain.
    const UINT levels = mipLevels == 0 || mipLevels == D3DX_DEFAULT ? FullChainLength(e, e)
                        : mipLevels == D3DX_FROM_FILE             ? fileLevels
                                                                  : std::min(mipLevels, FullChainLength(e, e));
    for (Image& face : faces) FitImage(&face, e, e, levels, format, colorKey);

    IDirect3DCubeTexture9* cube = nullptr;
    // The format is read back from the fitted face, so the texture is created in the format its
    // pixels now have.
    HRESULT hr = device->CreateCubeTexture(e, levels, usage, faces[0].format, pool, &cube, nullptr);
    if (FAILED(hr)) return hr;
    for (UINT f = 0; f < 6; ++f) {
        // Restarts at the full edge for each face and halves once per level, in step with the
        // texture's own mip chain.
        UINT w = e;
        for (UINT l = 0; l < levels; ++l) {
            D3DLOCKED_RECT lr;
            hr = cube->LockRect(static_cast<D3DCUBEMAP_FACES>(f), l, &lr, nullptr, 0);
            if (FAILED(hr)) {
                // A partly filled cube is dropped here; the caller's pointer is set only after the
                // last level of the last face.
                cube->Release();
                return hr;
            }
            CopyLevel(faces[f], l, w, w, lr);
            cube->UnlockRect(static_cast<D3DCUBEMAP_FACES>(f), l);
            w = std::max(1u, w / 2);
        }
    }
    *ppCube = cube;
    return S_OK;
}

}  // namespace
}  // namespace d3dx

HRESULT WINAPI D3DXCreateCubeTextureFromFileInMemoryEx(LPDIRECT3DDEVICE9 pDevice, LPCVOID pSrcData, UINT SrcDataSize,
                                                       UINT Size, UINT MipLevels, DWORD Usage, D3DFORMAT Format,
                                                       D3DPOOL Pool, DWORD, DWORD, D3DCOLOR ColorKey,
                                                       D3DXIMAGE_INFO* pSrcInfo, PALETTEENTRY*,
                                                       LPDIRECT3DCUBETEXTURE9* ppCubeTexture)
{
    // Null data with a size of zero passes this test and is refused by DecodeDdsCube as too short.
    // The two filter arguments and the palette are unnamed because nothing reads them.
    if (!pDevice || !ppCubeTexture || (!pSrcData && SrcDataSize)) return D3DERR_INVALIDCALL;
    *ppCubeTexture = nullptr;
    return d3dx::CreateCubeFromMemory(pDevice, nullptr, pSrcData, SrcDataSize, Size, MipLevels, Usage, Format, Pool,
                                      ColorKey, pSrcInfo, ppCubeTexture);
}

HRESULT WINAPI D3DXCreateCubeTextureFromFileInMemory(LPDIRECT3DDEVICE9 pDevice, LPCVOID pSrcData, UINT SrcDataSize,
                                                     LPDIRECT3DCUBETEXTURE9* ppCubeTexture)
{
    // D3DX_DEFAULT as size keeps the file's edge and as level count builds the full chain;
    // D3DFMT_UNKNOWN keeps the file's format.
    return D3DXCreateCubeTextureFromFileInMemoryEx(pDevice, pSrcData, SrcDataSize, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                                   D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                                   nullptr, nullptr, ppCubeTexture);
}

HRESULT WINAPI D3DXCreateCubeTextureFromFileExA(LPDIRECT3DDEVICE9 pDevice, LPCSTR pSrcFile, UINT Size, UINT MipLevels,
                                                DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, DWORD, DWORD,
                                                D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo, PALETTEENTRY*,
                                                LPDIRECT3DCUBETEXTURE9* ppCubeTexture)
{
    if (!pDevice || !ppCubeTexture) return D3DERR_INVALIDCALL;
    *ppCubeTexture = nullptr;
    std::vector<unsigned char> bytes;
    HRESULT hr = d3dx::ReadWholeFile(pSrcFile, &bytes);
    if (FAILED(hr)) return hr;
    // `bytes` outlives the call, and decoding copies the pixels out of it, so the texture keeps no
    // pointer into the file data.
    return d3dx::CreateCubeFromMemory(pDevice, pSrcFile, bytes.data(), bytes.size(), Size, MipLevels, Usage, Format, Pool,
                                      ColorKey, pSrcInfo, ppCubeTexture);
}

HRESULT WINAPI D3DXCreateCubeTextureFromFileA(LPDIRECT3DDEVICE9 pDevice, LPCSTR pSrcFile,
                                              LPDIRECT3DCUBETEXTURE9* ppCubeTexture)
{
    return D3DXCreateCubeTextureFromFileExA(pDevice, pSrcFile, D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN,
                                            D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr,
                                            ppCubeTexture);
}
