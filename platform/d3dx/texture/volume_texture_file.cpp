// D3DXCreateVolumeTextureFromFile and friends: a DDS volume texture's slices, fitted to
// the request slice by slice, uploaded level by level.
#include "d3dx/file_io.h"
#include "d3dx/texture/dds.h"
#include "d3dx/texture/texture_fit.h"

#include <d3dx9tex.h>

#include <algorithm>
#include <cstring>

namespace d3dx {
namespace {

// Level 0 rebuilt as `depth` 32-bit slices of w x h (colour key applied), and the levels
// below it by averaging pairs of slices before halving them.
void RebuildLevels(VolumeImage* volume, UINT w, UINT h, UINT depth, UINT levels, D3DCOLOR colorKey)
{
    // Refers into the volume itself, so the new slices are gathered in a separate vector while the
    // old ones are still being read.
    std::vector<Image>& file = volume->levels[0];
    std::vector<Image> top(depth);
    for (UINT z = 0; z < depth; ++z) {
        // Nearest slice of the file's depth.
        top[z] = file[static_cast<std::size_t>(z) * file.size() / depth];
        // For example, 4 file slices fitted to a depth of 2 use slices 0 and 2; for a depth of 8
        // each is used twice. The output is 32-bit so that the loop below can average it byte by
        // byte, and the colour key is applied here once.
        FitImage(&top[z], w, h, 1, D3DFMT_A8R8G8B8, colorKey);
    }
    // Drops the file's lower levels too. `file` must not be used from here on, since its contents
    // are replaced.
    volume->levels.assign(1, std::move(top));
    for (UINT l = 1; l < levels; ++l) {
        // Taken afresh on each pass: the push_back at the end of the loop may move the levels and
        // leave this reference dangling.
        const std::vector<Image>& above = volume->levels[l - 1];
        // Depth halves rounding down, with a minimum of 1: 5 slices give 2, made from slices 0 to
        // 3.
        const UINT d = std::max(1u, static_cast<UINT>(above.size()) / 2);
        const UINT lw = std::max(1u, above[0].width / 2), lh = std::max(1u, above[0].height / 2);
        std::vector<Image> slices(d);
        for (UINT z = 0; z < d; ++z) {
            // The clamp matters once a single slice is left: both a and b are then slice 0, and
            // their average is that slice unchanged.
            const Image& a = above[std::min<std::size_t>(2 * z, above.size() - 1)];
            const Image& b = above[std::min<std::size_t>(2 * z + 1, above.size() - 1)];
            // The copy supplies size and format, and its bytes are then overwritten with the
            // averages. These round up, so 10 and 13 give 12; the sum is computed as int and
            // cannot overflow a byte.
            Image mixed = a;
            for (std::size_t i = 0; i < mixed.levels[0].size(); ++i)
                mixed.levels[0][i] = static_cast<std::uint8_t>((a.levels[0][i] + b.levels[0][i] + 1) / 2);
            // Halves width and height. The key is 0 because the slices above were already keyed.
            FitImage(&mixed, lw, lh, 1, D3DFMT_A8R8G8B8, 0);
            slices[z] = std::move(mixed);
        }
        volume->levels.push_back(std::move(slices));
    }
}

// Decodes, settles the request, brings the slices to the right size and count, and only then
// creates the texture. The final format is reached slice by slice during the upload.
HRESULT CreateVolumeFromMemory(IDirect3DDevice9* device, const char* path, const void* data, std::size_t size,
                               UINT width, UINT height, UINT depth, UINT mipLevels, DWORD usage, D3DFORMAT format,
                               D3DPOOL pool, D3DCOLOR colorKey, D3DXIMAGE_INFO* info,
                               IDirect3DVolumeTexture9** ppVolume)
{
    VolumeImage volume;
    std::string error;
    if (!DecodeDdsVolume(static_cast<const std::uint8_t*>(data), size, &volume, &error)) {
        ReportLoadError(path, error);
        return D3DXERR_INVALIDDATA;
    }
    const UINT fileLevels = static_cast<UINT>(volume.levels.size());
    // Reports the file's own size, levels and format, before the request changes them.
    if (info)
        *info = D3DXIMAGE_INFO{volume.width, volume.height, volume.depth, fileLevels, volume.format,
                               D3DRTYPE_VOLUMETEXTURE, D3DXIFF_DDS};
    // All four special values mean the file's own extent; unlike the 2D loader, nothing is rounded
    // to a power of two.
    auto fromFile = [](UINT asked, UINT file) {
        return asked == 0 || asked == D3DX_DEFAULT || asked == D3DX_DEFAULT_NONPOW2 || asked == D3DX_FROM_FILE ? file
                                                                                                              : asked;
    };
    const UINT w = fromFile(width, volume.width), h = fromFile(height, volume.height), d = fromFile(depth, volume.depth);
    if (format == D3DFMT_UNKNOWN || format == D3DFMT_FROM_FILE) format = volume.format;
    // A key needs alpha, so uncompressed requests become A8R8G8B8 before the format check;
    // compressed formats are kept.
    if (colorKey != 0 && !IsCompressed(format)) format = D3DFMT_A8R8G8B8;
    if (format != D3DFMT_A8R8G8B8 && format != D3DFMT_X8R8G8B8 && !IsCompressed(format)) return D3DERR_INVALIDCALL;
    // The longest chain for the three extents, used as the default and as the cap for an explicit
    // count.
    const UINT full = FullVolumeChain(w, h, d);
    const UINT levels = mipLevels == 0 || mipLevels == D3DX_DEFAULT ? full
                        : mipLevels == D3DX_FROM_FILE             ? fileLevels
                                                                  : std::min(mipLevels, full);
    // The file's levels are kept when the size stays and no colour key applies; each slice
    // changes format on its own below.
    const bool reuse = w == volume.width && h == volume.height && d == volume.depth && colorKey == 0 &&
                       fileLevels >= levels;
    // Reused levels are still in the file's format here, while rebuilt ones are A8R8G8B8; the
    // upload loop accepts both.
    if (reuse)
        volume.levels.resize(levels);
    else
        RebuildLevels(&volume, w, h, d, levels, colorKey);

    IDirect3DVolumeTexture9* texture = nullptr;
    // A refusal goes straight back to the caller: there is no second attempt with decoded pixels
    // as in the 2D loader.
    HRESULT hr = device->CreateVolumeTexture(w, h, d, levels, usage, format, pool, &texture, nullptr);
    if (FAILED(hr)) return hr;
    for (UINT l = 0; l < levels; ++l) {
        D3DVOLUME_DESC desc{};
        // The extents come from the texture itself, so the loop needs no halving of its own.
        texture->GetLevelDesc(l, &desc);
        D3DLOCKED_BOX box{};
        hr = texture->LockBox(l, &box, nullptr, 0);
        // The texture has not reached the caller yet, so it must be released here.
        if (FAILED(hr)) {
            texture->Release();
            return hr;
        }
        for (UINT z = 0; z < desc.Depth; ++z) {
            Image& slice = volume.levels[l][z];
            // Converts the slice to the final format, compressing it on its own where needed. When
            // size and format already match, FitImage leaves the pixels as they are.
            FitImage(&slice, desc.Width, desc.Height, 1, format, 0);
            // Presents slice z of the box as a 2D lock so that CopyLevel can be shared. The offset
            // is computed as size_t, so it is not limited to 32-bit int.
            const D3DLOCKED_RECT rect{box.RowPitch, static_cast<BYTE*>(box.pBits) + std::size_t(z) * box.SlicePitch};
            CopyLevel(slice, 0, desc.Width, desc.Height, rect);
        }
        texture->UnlockBox(l);
    }
    *ppVolume = texture;
    return S_OK;
}

}  // namespace
}  // namespace d3dx

HRESULT WINAPI D3DXCreateVolumeTextureFromFileInMemoryEx(LPDIRECT3DDEVICE9 pDevice, LPCVOID pSrcData,
                                                         UINT SrcDataSize, UINT Width, UINT Height, UINT Depth,
                                                         UINT MipLevels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                                                         DWORD, DWORD, D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo,
                                                         PALETTEENTRY*, LPDIRECT3DVOLUMETEXTURE9* ppVolumeTexture)
{
    // The filters and the palette are accepted for the signature's sake and ignored. Null data
    // passes only with a size of zero.
    if (!pDevice || !ppVolumeTexture || (!pSrcData && SrcDataSize)) return D3DERR_INVALIDCALL;
    *ppVolumeTexture = nullptr;
    return d3dx::CreateVolumeFromMemory(pDevice, nullptr, pSrcData, SrcDataSize, Width, Height, Depth, MipLevels, Usage,
                                        Format, Pool, ColorKey, pSrcInfo, ppVolumeTexture);
}

HRESULT WINAPI D3DXCreateVolumeTextureFromFileInMemory(LPDIRECT3DDEVICE9 pDevice, LPCVOID pSrcData, UINT SrcDataSize,
                                                       LPDIRECT3DVOLUMETEXTURE9* ppVolumeTexture)
{
    // Defaults: the file's size and format, a full mip chain, the managed pool and no colour key.
    return D3DXCreateVolumeTextureFromFileInMemoryEx(pDevice, pSrcData, SrcDataSize, D3DX_DEFAULT, D3DX_DEFAULT,
                                                     D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
                                                     D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, ppVolumeTexture);
}

HRESULT WINAPI D3DXCreateVolumeTextureFromFileExA(LPDIRECT3DDEVICE9 pDevice, LPCSTR pSrcFile, UINT Width, UINT Height,
                                                  UINT Depth, UINT MipLevels, DWORD Usage, D3DFORMAT Format,
                                                  D3DPOOL Pool, DWORD, DWORD, D3DCOLOR ColorKey,
                                                  D3DXIMAGE_INFO* pSrcInfo, PALETTEENTRY*,
                                                  LPDIRECT3DVOLUMETEXTURE9* ppVolumeTexture)
{
    if (!pDevice || !ppVolumeTexture) return D3DERR_INVALIDCALL;
    *ppVolumeTexture = nullptr;
    // Has to stay alive through the call below, which reads the file's contents through a bare
    // pointer.
    std::vector<unsigned char> bytes;
    HRESULT hr = d3dx::ReadWholeFile(pSrcFile, &bytes);
    if (FAILED(hr)) return hr;
    return d3dx::CreateVolumeFromMemory(pDevice, pSrcFile, bytes.data(), bytes.size(), Width, Height, Depth, MipLevels,
                                        Usage, Format, Pool, ColorKey, pSrcInfo, ppVolumeTexture);
}

HRESULT WINAPI D3DXCreateVolumeTextureFromFileA(LPDIRECT3DDEVICE9 pDevice, LPCSTR pSrcFile,
                                                LPDIRECT3DVOLUMETEXTURE9* ppVolumeTexture)
{
    // Same defaults as the in-memory form: the file's size and format, all mip levels, managed
    // pool.
    return D3DXCreateVolumeTextureFromFileExA(pDevice, pSrcFile, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT,
                                              0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr,
                                              nullptr, ppVolumeTexture);
}
