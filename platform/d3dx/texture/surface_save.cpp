// D3DXSaveSurfaceToFile: 32-bit surfaces to PNG or BMP (stb_image_write).
#include "win32/kernel/host_path.h"

#include <d3dx9tex.h>

#include <vector>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

// Copies the rectangle into a packed buffer while the surface is locked, then unlocks it before
// the slower encoding and file writing. Only the two 32-bit formats are accepted, because the loop
// below just reorders bytes.
HRESULT WINAPI D3DXSaveSurfaceToFileA(LPCSTR pDestFile, D3DXIMAGE_FILEFORMAT DestFormat,
                                      LPDIRECT3DSURFACE9 pSrcSurface, CONST PALETTEENTRY*, CONST RECT* pSrcRect)
{
    if (!pDestFile || !*pDestFile || !pSrcSurface) return D3DERR_INVALIDCALL;
    if (DestFormat != D3DXIFF_PNG && DestFormat != D3DXIFF_BMP) return D3DERR_INVALIDCALL;
    D3DSURFACE_DESC desc;
    HRESULT hr = pSrcSurface->GetDesc(&desc);
    if (FAILED(hr)) return hr;
    if (desc.Format != D3DFMT_A8R8G8B8 && desc.Format != D3DFMT_X8R8G8B8) return D3DERR_INVALIDCALL;
    RECT r = {0, 0, static_cast<LONG>(desc.Width), static_cast<LONG>(desc.Height)};
    if (pSrcRect) {
        r = *pSrcRect;
        if (r.left < 0 || r.top < 0 || r.right > static_cast<LONG>(desc.Width) ||
            r.bottom > static_cast<LONG>(desc.Height) || r.left >= r.right || r.top >= r.bottom)
            return D3DERR_INVALIDCALL;
    }
    D3DLOCKED_RECT lr;
    // Locking with the rectangle makes pBits point at its top left pixel, so the loops count from
    // zero without adding left or top.
    hr = pSrcSurface->LockRect(&lr, &r, D3DLOCK_READONLY);
    if (FAILED(hr)) return hr;
    const int w = r.right - r.left, h = r.bottom - r.top;
    // The fourth byte of X8R8G8B8 carries no meaning, so it is dropped, as is alpha for BMP.
    const bool alpha = desc.Format == D3DFMT_A8R8G8B8 && DestFormat == D3DXIFF_PNG;
    const int channels = alpha ? 4 : 3;
    std::vector<unsigned char> rgb(static_cast<std::size_t>(w) * h * channels);
    for (int y = 0; y < h; ++y) {
        const unsigned char* s = static_cast<const unsigned char*>(lr.pBits) + static_cast<std::size_t>(y) * lr.Pitch;
        unsigned char* d = rgb.data() + static_cast<std::size_t>(y) * w * channels;
        for (int x = 0; x < w; ++x, s += 4, d += channels) {
            // Surface bytes lie in B, G, R, A order and the writer expects R, G, B, A: 0xFF102030
            // is stored as 30 20 10 FF and comes out as 10 20 30 FF.
            d[0] = s[2];
            d[1] = s[1];
            d[2] = s[0];
            if (alpha) d[3] = s[3];
        }
    }
    pSrcSurface->UnlockRect();
    const std::string path = platform::kernel::ToHostPath(pDestFile);
    // Both writers return 0 on failure, which becomes E_FAIL.
    int ok = DestFormat == D3DXIFF_PNG ? stbi_write_png(path.c_str(), w, h, channels, rgb.data(), w * channels)
                                       : stbi_write_bmp(path.c_str(), w, h, channels, rgb.data());
    return ok ? S_OK : E_FAIL;
}
