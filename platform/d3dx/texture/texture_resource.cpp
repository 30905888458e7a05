// D3DXCreateTextureFromResource: the image file stored as an RCDATA resource, or a
// BITMAP resource (a DIB without its file header, which is put back in front).
#include <d3dx9tex.h>

#include <cstring>
#include <vector>

namespace {

// Loads a texture from an image stored in a module's resources by rebuilding the bytes of a
// complete image file and passing them to the in-memory loader. ResourceBytes looks for raw data
// first and for a bitmap second, and copies what it finds into the caller's vector, which must
// live until the loader returns. A bitmap gets a new 14-byte file header in front, computed from
// its info header.
bool ResourceBytes(HMODULE module, LPCSTR name, std::vector<unsigned char>* bytes)
{
    for (LPCSTR type : {RT_RCDATA, RT_BITMAP}) {
        HRSRC info = FindResourceA(module, name, type);
        // A missing type moves the search on, whereas a resource that is found but cannot be read
        // ends it.
        if (!info) continue;
        HGLOBAL loaded = LoadResource(module, info);
        const void* data = loaded ? LockResource(loaded) : nullptr;
        const DWORD size = SizeofResource(module, info);
        if (!data || size == 0) return false;
        const unsigned char* p = static_cast<const unsigned char*>(data);
        bytes->clear();
        // The RT_ constants are small integers cast to pointers, so comparing the pointers is
        // enough.
        if (type == RT_BITMAP) {
            if (size < sizeof(BITMAPINFOHEADER)) return false;
            BITMAPINFOHEADER header;
            std::memcpy(&header, p, sizeof(header));
            DWORD colours = header.biClrUsed;
            // Zero colours used means a full palette at 8 bits or fewer: 256 entries for 8 bits,
            // 16 for 4.
            if (colours == 0 && header.biBitCount <= 8) colours = 1u << header.biBitCount;
            if (header.biCompression == BI_BITFIELDS) colours = 3;
            // Pixels follow the headers and the table of four-byte entries. With a 40-byte info
            // header, an 8-bit bitmap with a full palette starts at 14 + 40 + 1024 = 1078, a
            // 24-bit one without a palette at 54.
            const DWORD offset = 14 + header.biSize + colours * 4;
            const DWORD total = 14 + size;
            // Written byte by byte in little-endian order, which avoids the padding a struct could
            // bring: signature, total size, four reserved bytes, pixel offset.
            const unsigned char fileHeader[14] = {'B', 'M',
                                                  static_cast<unsigned char>(total), static_cast<unsigned char>(total >> 8),
                                                  static_cast<unsigned char>(total >> 16), static_cast<unsigned char>(total >> 24),
                                                  0, 0, 0, 0,
                                                  static_cast<unsigned char>(offset), static_cast<unsigned char>(offset >> 8),
                                                  static_cast<unsigned char>(offset >> 16), static_cast<unsigned char>(offset >> 24)};
            bytes->assign(fileHeader, fileHeader + 14);
        }
        bytes->insert(bytes->end(), p, p + size);
        return true;
    }
    return false;
}

}  // namespace

HRESULT WINAPI D3DXCreateTextureFromResourceExA(LPDIRECT3DDEVICE9 pDevice, HMODULE hSrcModule, LPCSTR pSrcResource,
                                                UINT Width, UINT Height, UINT MipLevels, DWORD Usage, D3DFORMAT Format,
                                                D3DPOOL Pool, DWORD Filter, DWORD MipFilter, D3DCOLOR ColorKey,
                                                D3DXIMAGE_INFO* pSrcInfo, PALETTEENTRY* pPalette,
                                                LPDIRECT3DTEXTURE9* ppTexture)
{
    // The name may be an integer id in pointer form, so it is tested for null and not read here.
    if (!pDevice || !ppTexture || !pSrcResource) return D3DERR_INVALIDCALL;
    *ppTexture = nullptr;
    std::vector<unsigned char> bytes;
    if (!ResourceBytes(hSrcModule, pSrcResource, &bytes)) return D3DXERR_INVALIDDATA;
    return D3DXCreateTextureFromFileInMemoryEx(pDevice, bytes.data(), static_cast<UINT>(bytes.size()), Width, Height,
                                               MipLevels, Usage, Format, Pool, Filter, MipFilter, ColorKey, pSrcInfo,
                                               pPalette, ppTexture);
}

HRESULT WINAPI D3DXCreateTextureFromResourceA(LPDIRECT3DDEVICE9 pDevice, HMODULE hSrcModule, LPCSTR pSrcResource,
                                              LPDIRECT3DTEXTURE9* ppTexture)
{
    return D3DXCreateTextureFromResourceExA(pDevice, hSrcModule, pSrcResource, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT,
                                            0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr,
                                            nullptr, ppTexture);
}
