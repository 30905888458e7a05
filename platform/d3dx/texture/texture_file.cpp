// D3DXCreateTextureFromFile and friends: decode, fit to the request, upload level by
// level through LockRect.
#include "d3dx/file_io.h"
#include "d3dx/texture/image.h"
#include "d3dx/texture/texture_fit.h"

#include <d3dx9tex.h>

#include <algorithm>
#include <cstring>

namespace d3dx {

// Turns the bytes of an image file, from memory or disk, into a filled 2D texture. The exported
// creators check their pointers and end in CreateFromMemory, which decodes the bytes, settles
// size, format and level count, and has FitImage change the decoded image in place to match.
// Upload then creates the texture from the image's own fields and fills it through CopyLevel, so
// fitting has to come before uploading. D3DXGetImageInfoFromFileA takes the same reading and
// decoding steps but stops at the description.
void CopyLevel(const Image& image, UINT level, UINT width, UINT height, const D3DLOCKED_RECT& locked)
{
    // Source rows lie back to back, `row` bytes each, while the destination advances by the lock's
    // pitch, which may be larger; hence one copy per row.
    const std::size_t row = RowPitch(image.format, width);
    const UINT rows = RowCount(image.format, height);
    for (UINT r = 0; r < rows; ++r)
        std::memcpy(static_cast<std::uint8_t*>(locked.pBits) + static_cast<std::size_t>(r) * locked.Pitch,
                    image.levels[level].data() + r * row, row);
}

void FitImage(Image* imagePointer, UINT w, UINT h, UINT levels, D3DFORMAT format, D3DCOLOR colorKey)
{
    Image& image = *imagePointer;
    // Counted before anything below changes the image, so both later tests see what the file held.
    const UINT fileLevels = static_cast<UINT>(image.levels.size());
    // The file's own levels are used as they are when nothing forces a decode.
    const bool reuse = w == image.width && h == image.height && format == image.format && colorKey == 0 &&
                       fileLevels >= levels;
    if (reuse) {
        // Reuse requires at least `levels` levels, so this drops surplus ones and never adds empty
        // ones.
        image.levels.resize(levels);
        return;
    }
    // The colour key loop below steps through pixels of four bytes, so block-compressed data must
    // be decoded first.
    Decompress(&image);
    // A mere change of format with enough file levels skips this block and keeps those levels.
    if (w != image.width || h != image.height || (colorKey != 0) || fileLevels < levels) {
        // Rebuild the chain from level 0 (file levels would not match a new size).
        if (w != image.width || h != image.height) Resize(&image, w, h);
        // Keying follows resizing and precedes BuildMips. The file's lower levels were not keyed,
        // so they are dropped and rebuilt from the keyed level 0.
        if (colorKey != 0) {
            image.levels.resize(1);
            for (std::size_t i = 0; i < image.levels[0].size(); i += 4) {
                std::uint32_t p;
                std::memcpy(&p, &image.levels[0][i], 4);
                // The unused byte of an X8R8G8B8 pixel is taken as 0xFF for the comparison:
                // 0x00FF00FF matches the key 0xFFFF00FF. A match becomes 0, transparent black.
                if (p == colorKey || (image.format == D3DFMT_X8R8G8B8 && (p | 0xFF000000u) == colorKey)) p = 0;
                std::memcpy(&image.levels[0][i], &p, 4);
            }
        }
        // A partial chain is discarded rather than extended: with 3 levels in the file and 6
        // wanted, it goes back to level 0 alone.
        if (image.levels.size() > 1 && image.levels.size() < levels) image.levels.resize(1);
        BuildMips(&image, levels);
    }
    image.levels.resize(levels);
    // Both uncompressed formats share one 32-bit layout, so moving between them changes the label
    // and leaves the pixel bytes alone.
    if (IsCompressed(format)) CompressTo(&image, format);
    else image.format = format;
}

namespace {

// Smallest power of two not below v: 5 gives 8, 8 stays 8, 0 gives 1. The bound on p stops the
// shift at the top bit; one more would make p 0 and the loop endless.
UINT NextPow2(UINT v)
{
    UINT p = 1;
    while (p < v && p < 0x80000000u) p <<= 1;
    return p;
}

bool DeviceNeedsPow2(IDirect3DDevice9* device)
{
    D3DCAPS9 caps;
    // A failed caps query counts as no restriction, so the size is left alone.
    if (FAILED(device->GetDeviceCaps(&caps))) return false;
    return (caps.TextureCaps & D3DPTEXTURECAPS_POW2) && !(caps.TextureCaps & D3DPTEXTURECAPS_NONPOW2CONDITIONAL);
}

// Hands the texture to the caller only after every level is filled.
HRESULT Upload(IDirect3DDevice9* device, const Image& image, DWORD usage, D3DPOOL pool, IDirect3DTexture9** ppTexture)
{
    IDirect3DTexture9* tex = nullptr;
    HRESULT hr = device->CreateTexture(image.width, image.height, static_cast<UINT>(image.levels.size()), usage,
                                       image.format, pool, &tex, nullptr);
    if (FAILED(hr)) return hr;
    UINT w = image.width, h = image.height;
    for (UINT l = 0; l < image.levels.size(); ++l) {
        D3DLOCKED_RECT lr;
        // A texture that cannot be locked, such as a default-pool one without dynamic usage, fails
        // here and is released.
        hr = tex->LockRect(l, &lr, nullptr, 0);
        if (FAILED(hr)) {
            tex->Release();
            return hr;
        }
        CopyLevel(image, l, w, h, lr);
        tex->UnlockRect(l);
        // Each side halves on its own and stops at 1: 8x2 is followed by 4x1, 2x1 and 1x1.
        w = std::max(1u, w / 2);
        h = std::max(1u, h / 2);
    }
    *ppTexture = tex;
    return S_OK;
}

// `path` serves the error report alone and is null for images loaded from memory.
HRESULT CreateFromMemory(IDirect3DDevice9* device, const char* path, const void* data, std::size_t size, UINT width,
                         UINT height, UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool, D3DCOLOR colorKey,
                         D3DXIMAGE_INFO* info, IDirect3DTexture9** ppTexture)
{
    Image image;
    std::string error;
    if (!DecodeImage(static_cast<const std::uint8_t*>(data), size, &image, &error)) {
        ReportLoadError(path, error);
        return D3DXERR_INVALIDDATA;
    }
    const UINT fileLevels = static_cast<UINT>(image.levels.size());
    // Describes the file as decoded, before any fitting, so it can differ from the texture that is
    // created.
    if (info) {
        info->Width = image.width;
        info->Height = image.height;
        info->Depth = 1;
        info->MipLevels = fileLevels;
        info->Format = image.format;
        info->ResourceType = D3DRTYPE_TEXTURE;
        info->ImageFileFormat = static_cast<D3DXIMAGE_FILEFORMAT>(image.fileFormat);
    }
    const bool keepSize = width == D3DX_DEFAULT_NONPOW2 || width == D3DX_FROM_FILE;
    UINT w = width == 0 || width == D3DX_DEFAULT || keepSize ? image.width : width;
    UINT h = height == 0 || height == D3DX_DEFAULT || height == D3DX_DEFAULT_NONPOW2 || height == D3DX_FROM_FILE
                 ? image.height
                 : height;
    // With default sizes, a 300x200 file becomes 512x256 on a device that needs powers of two;
    // D3DX_DEFAULT_NONPOW2 and D3DX_FROM_FILE as the width skip the rounding.
    if ((width == 0 || width == D3DX_DEFAULT) && DeviceNeedsPow2(device)) w = NextPow2(w), h = NextPow2(h);
    if (format == D3DFMT_UNKNOWN || format == D3DFMT_FROM_FILE) format = image.format;
    // Keyed pixels need an alpha channel to show as transparent. This runs before the format
    // check, so with a key an unsupported uncompressed format is replaced instead of refused.
    if (colorKey != 0 && !IsCompressed(format)) format = D3DFMT_A8R8G8B8;
    if (format != D3DFMT_A8R8G8B8 && format != D3DFMT_X8R8G8B8 && !IsCompressed(format)) return D3DERR_INVALIDCALL;

    // Zero and D3DX_DEFAULT ask for the full chain, and an explicit count is capped by it: 20
    // levels asked for a 256x256 texture become 9.
    UINT levels = mipLevels == 0 || mipLevels == D3DX_DEFAULT ? FullChainLength(w, h)
                  : mipLevels == D3DX_FROM_FILE             ? fileLevels
                                                            : std::min(mipLevels, FullChainLength(w, h));
    FitImage(&image, w, h, levels, format, colorKey);
    HRESULT hr = Upload(device, image, usage, pool, ppTexture);
    if (FAILED(hr) && IsCompressed(image.format)) {
        // A device without DXT textures gets the pixels decoded.
        Decompress(&image);
        // Upload takes the format from the image, so after decoding the same call asks for an
        // uncompressed texture.
        hr = Upload(device, image, usage, pool, ppTexture);
    }
    return hr;
}

}  // namespace
}  // namespace d3dx

HRESULT WINAPI D3DXCreateTextureFromFileInMemoryEx(LPDIRECT3DDEVICE9 pDevice, LPCVOID pSrcData, UINT SrcDataSize,
                                                   UINT Width, UINT Height, UINT MipLevels, DWORD Usage,
                                                   D3DFORMAT Format, D3DPOOL Pool, DWORD, DWORD, D3DCOLOR ColorKey,
                                                   D3DXIMAGE_INFO* pSrcInfo, PALETTEENTRY*, LPDIRECT3DTEXTURE9* ppTexture)
{
    // Null data is let through only with a size of zero. The two filter arguments and the palette
    // are unnamed because nothing here uses them.
    if (!pDevice || !ppTexture || (!pSrcData && SrcDataSize)) return D3DERR_INVALIDCALL;
    *ppTexture = nullptr;
    return d3dx::CreateFromMemory(pDevice, nullptr, pSrcData, SrcDataSize, Width, Height, MipLevels, Usage, Format,
                                  Pool, ColorKey, pSrcInfo, ppTexture);
}

HRESULT WINAPI D3DXCreateTextureFromFileInMemory(LPDIRECT3DDEVICE9 pDevice, LPCVOID pSrcData, UINT SrcDataSize,
                                                 LPDIRECT3DTEXTURE9* ppTexture)
{
    return D3DXCreateTextureFromFileInMemoryEx(pDevice, pSrcData, SrcDataSize, D3DX_DEFAULT, D3DX_DEFAULT,
                                               D3DX_DEFAULT, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT,
                                               D3DX_DEFAULT, 0, nullptr, nullptr, ppTexture);
}

HRESULT WINAPI D3DXCreateTextureFromFileExA(LPDIRECT3DDEVICE9 pDevice, LPCSTR pSrcFile, UINT Width, UINT Height,
                                            UINT MipLevels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, DWORD,
                                            DWORD, D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo, PALETTEENTRY*,
                                            LPDIRECT3DTEXTURE9* ppTexture)
{
    if (!pDevice || !ppTexture) return D3DERR_INVALIDCALL;
    *ppTexture = nullptr;
    std::vector<unsigned char> bytes;
    // `bytes` owns the file's contents and has to outlive the CreateFromMemory call, which gets a
    // bare pointer into it.
    HRESULT hr = d3dx::ReadWholeFile(pSrcFile, &bytes);
    if (FAILED(hr)) return hr;
    return d3dx::CreateFromMemory(pDevice, pSrcFile, bytes.data(), bytes.size(), Width, Height, MipLevels, Usage,
                                  Format, Pool, ColorKey, pSrcInfo, ppTexture);
}

HRESULT WINAPI D3DXCreateTextureFromFileA(LPDIRECT3DDEVICE9 pDevice, LPCSTR pSrcFile, LPDIRECT3DTEXTURE9* ppTexture)
{
    return D3DXCreateTextureFromFileExA(pDevice, pSrcFile, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                        D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr,
                                        nullptr, ppTexture);
}

HRESULT WINAPI D3DXGetImageInfoFromFileA(LPCSTR pSrcFile, D3DXIMAGE_INFO* pSrcInfo)
{
    if (!pSrcInfo) return D3DERR_INVALIDCALL;
    std::vector<unsigned char> bytes;
    HRESULT hr = d3dx::ReadWholeFile(pSrcFile, &bytes);
    if (FAILED(hr)) return hr;
    d3dx::Image image;
    std::string error;
    // The whole image is decoded although just its description is wanted; on failure *pSrcInfo
    // stays untouched.
    if (!d3dx::DecodeImage(bytes.data(), bytes.size(), &image, &error)) {
        d3dx::ReportLoadError(pSrcFile, error);
        return D3DXERR_INVALIDDATA;
    }
    *pSrcInfo = D3DXIMAGE_INFO{image.width, image.height, 1, static_cast<UINT>(image.levels.size()), image.format,
                               D3DRTYPE_TEXTURE, static_cast<D3DXIMAGE_FILEFORMAT>(image.fileFormat)};
    return S_OK;
}
