// D3DXLoadSurfaceFromMemory, FromSurface, FromFile and FromFileInMemory: the source is
// converted to A8R8G8B8 with the rasterizer's format codecs, colour-keyed, then scaled
// and converted into the locked destination.
#include "d3dx/file_io.h"
#include "d3dx/texture/image.h"
#include "d3dx/texture/surface_access.h"
#include "raster/d3d_values.h"
#include "raster/formats.h"

#include <d3dx9tex.h>

#include <cstring>
#include <vector>

namespace d3dx {

// D3DX_DEFAULT has every bit set, so it must be swapped for the triangle filter before masking, or
// its low byte of 0xFF would be refused. `kind` is written even when the call fails, so callers
// test the result first.
HRESULT ResolveFilter(DWORD filter, DWORD* kind)
{
    if (filter == D3DX_DEFAULT) filter = D3DX_FILTER_TRIANGLE;
    *kind = filter & 0xFF;
    // Mirror, dither and sRGB bits (and the DDS level skip) are accepted and ignored.
    const DWORD known = 0xFF | D3DX_FILTER_MIRROR | D3DX_FILTER_DITHER | D3DX_FILTER_DITHER_DIFFUSION |
                        D3DX_FILTER_SRGB | (D3DX_SKIP_DDS_MIP_LEVELS_MASK << D3DX_SKIP_DDS_MIP_LEVELS_SHIFT);
    // The whole low byte counts as known, so a bad filter number is caught by the range test
    // instead: 0 and 6 both fail, while D3DX_FILTER_BOX combined with D3DX_FILTER_DITHER passes
    // and yields D3DX_FILTER_BOX.
    if ((filter & ~known) || *kind < D3DX_FILTER_NONE || *kind > D3DX_FILTER_BOX) return D3DERR_INVALIDCALL;
    return D3D_OK;
}

namespace {

// Right and bottom are exclusive, so a rectangle may end exactly at the width or height, but an
// empty or inverted one is refused.
bool ValidRect(const RECT& r, UINT width, UINT height)
{
    return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom &&
           r.right <= static_cast<LONG>(width) && r.bottom <= static_cast<LONG>(height);
}

// A packed A8R8G8B8 image.
struct Argb {
    UINT width = 0, height = 0;
    std::vector<std::uint8_t> pixels;
    // The view borrows `pixels` without owning it, so it must be taken after the vector has its
    // final size and not outlive it.
    raster::Surface View()
    {
        return raster::Surface{D3DFMT_A8R8G8B8, width, height, width * 4, pixels.data()};
    }
};

}  // namespace
}  // namespace d3dx

// The other loaders here all end in this function. It works in two stages: the source rectangle is
// converted unscaled into a staging image, where the colour key is applied, and the staging image
// is then scaled into the destination. The destination is locked only after every argument has
// been checked. Both palettes are ignored.
HRESULT WINAPI D3DXLoadSurfaceFromMemory(LPDIRECT3DSURFACE9 pDestSurface, CONST PALETTEENTRY*, CONST RECT* pDestRect,
                                         LPCVOID pSrcMemory, D3DFORMAT SrcFormat, UINT SrcPitch, CONST PALETTEENTRY*,
                                         CONST RECT* pSrcRect, DWORD Filter, D3DCOLOR ColorKey)
{
    if (!pDestSurface || !pSrcMemory || !pSrcRect) return D3DERR_INVALIDCALL;
    DWORD filter = 0;
    HRESULT hr = d3dx::ResolveFilter(Filter, &filter);
    if (FAILED(hr)) return hr;
    const raster::FormatInfo* info = raster::FindFormat(SrcFormat);
    if (!info || info->kind == raster::FormatClass::Depth) return D3DERR_INVALIDCALL;
    const RECT& sr = *pSrcRect;
    // The memory comes without a size, so only the sign and order of the edges can be checked. The
    // caller must guarantee that the rows up to `bottom` are really there.
    if (sr.left < 0 || sr.top < 0 || sr.left >= sr.right || sr.top >= sr.bottom) return D3DERR_INVALIDCALL;
    // The memory holds the rows 0 .. bottom - 1 of an image at least `right` pixels wide.
    const UINT srcWidth = static_cast<UINT>(sr.right), srcHeight = static_cast<UINT>(sr.bottom);
    if (SrcPitch < raster::RowPitch(SrcFormat, srcWidth)) return D3DERR_INVALIDCALL;
    const raster::Surface source{static_cast<std::uint32_t>(SrcFormat), srcWidth, srcHeight, SrcPitch,
                                 static_cast<std::uint8_t*>(const_cast<void*>(pSrcMemory))};

    d3dx::Argb staging;
    staging.width = static_cast<UINT>(sr.right - sr.left);
    staging.height = static_cast<UINT>(sr.bottom - sr.top);
    staging.pixels.resize(static_cast<std::size_t>(staging.width) * staging.height * 4);
    // Staging has exactly the size of the source rectangle, so this copy converts the format
    // without scaling. A rectangle from (16, 8) to (48, 24) describes a 48 x 24 source and fills a
    // 32 x 16 staging image.
    const raster::Rect srcRect{sr.left, sr.top, sr.right, sr.bottom};
    const raster::Rect whole{0, 0, static_cast<std::int32_t>(staging.width), static_cast<std::int32_t>(staging.height)};
    if (!raster::CopyRect(source, srcRect, staging.View(), whole, raster::d3d::TEXF_POINT)) return D3DERR_INVALIDCALL;
    // A key of 0 turns keying off. The comparison covers all 32 bits, alpha included, so opaque
    // black is keyed with 0xFF000000 and not with 0. Keying has to come before scaling: a linear
    // filter would blend key pixels with their neighbours, and the blends would no longer match.
    // Matching pixels become transparent black.
    if (ColorKey != 0) {
        for (std::size_t i = 0; i < staging.pixels.size(); i += 4) {
            std::uint32_t p;
            std::memcpy(&p, &staging.pixels[i], 4);
            if (p == ColorKey) std::memset(&staging.pixels[i], 0, 4);
        }
    }

    D3DSURFACE_DESC desc;
    if (FAILED(hr = pDestSurface->GetDesc(&desc))) return hr;
    RECT dr = {0, 0, static_cast<LONG>(desc.Width), static_cast<LONG>(desc.Height)};
    if (pDestRect) dr = *pDestRect;
    if (!d3dx::ValidRect(dr, desc.Width, desc.Height)) return D3DERR_INVALIDCALL;
    const raster::Rect dstRect{dr.left, dr.top, dr.right, dr.bottom};

    // Passing `dr` as the touched rectangle limits re-encoding on a DXT destination to the blocks
    // it meets. The callback runs before the call returns, so capturing locals by reference is
    // fine.
    return d3dx::WithWritableSurface(pDestSurface, desc, dr, [&](const raster::Surface& dst) {
        // Triangle and box filters are both carried out as linear sampling; only the point filter
        // keeps hard texels.
        if (filter != D3DX_FILTER_NONE)
            return raster::CopyRect(staging.View(), whole, dst, dstRect,
                                    filter == D3DX_FILTER_POINT ? raster::d3d::TEXF_POINT : raster::d3d::TEXF_LINEAR);
        // No scaling: the overlap is copied, the rest of the rectangle cleared.
        if (!raster::FillRect(dst, dstRect, 0)) return false;
        // The copy is anchored at the top left of both rectangles. A 64 x 64 source going into a
        // 32 x 100 rectangle copies 32 x 64 pixels and leaves the lower 36 rows at zero.
        const std::int32_t w = std::min(whole.right, dstRect.right - dstRect.left);
        const std::int32_t h = std::min(whole.bottom, dstRect.bottom - dstRect.top);
        return raster::CopyRect(staging.View(), raster::Rect{0, 0, w, h}, dst,
                                raster::Rect{dstRect.left, dstRect.top, dstRect.left + w, dstRect.top + h},
                                raster::d3d::TEXF_POINT);
    });
}

// Takes a snapshot of the source in its own format and passes it to the memory loader, which does
// the conversion, keying and scaling. The source rectangle is checked against the surface here
// because the memory loader cannot know where the image ends.
HRESULT WINAPI D3DXLoadSurfaceFromSurface(LPDIRECT3DSURFACE9 pDestSurface, CONST PALETTEENTRY* pDestPalette,
                                          CONST RECT* pDestRect, LPDIRECT3DSURFACE9 pSrcSurface,
                                          CONST PALETTEENTRY* pSrcPalette, CONST RECT* pSrcRect, DWORD Filter,
                                          D3DCOLOR ColorKey)
{
    if (!pDestSurface || !pSrcSurface) return D3DERR_INVALIDCALL;
    D3DSURFACE_DESC desc;
    HRESULT hr = pSrcSurface->GetDesc(&desc);
    if (FAILED(hr)) return hr;
    RECT sr = {0, 0, static_cast<LONG>(desc.Width), static_cast<LONG>(desc.Height)};
    if (pSrcRect) sr = *pSrcRect;
    if (!d3dx::ValidRect(sr, desc.Width, desc.Height)) return D3DERR_INVALIDCALL;
    // A copy of the source, so that a surface can be loaded from itself.
    D3DLOCKED_RECT lr;
    // This lock has to be released before the memory loader locks the destination, since both may
    // be the same surface.
    if (FAILED(hr = pSrcSurface->LockRect(&lr, nullptr, D3DLOCK_READONLY))) return hr;
    const UINT pitch = raster::RowPitch(desc.Format, desc.Width);
    const UINT rows = raster::RowCount(desc.Format, desc.Height);
    std::vector<std::uint8_t> copy(static_cast<std::size_t>(pitch) * rows);
    // The copy is packed, so its own `pitch` is what gets passed on, not the lock's. A zero pitch
    // or row count leaves the buffer empty, which is refused once the surface has been unlocked.
    if (pitch > 0 && static_cast<UINT>(lr.Pitch) >= pitch)
        for (UINT r = 0; r < rows; ++r)
            std::memcpy(copy.data() + static_cast<std::size_t>(r) * pitch,
                        static_cast<const std::uint8_t*>(lr.pBits) + static_cast<std::size_t>(r) * lr.Pitch, pitch);
    pSrcSurface->UnlockRect();
    if (copy.empty()) return D3DERR_INVALIDCALL;
    return D3DXLoadSurfaceFromMemory(pDestSurface, pDestPalette, pDestRect, copy.data(), desc.Format, pitch,
                                     pSrcPalette, &sr, Filter, ColorKey);
}

namespace d3dx {
namespace {

// Shared by the file and in-memory loaders. `path` serves only the error report and is null for
// in-memory data.
HRESULT LoadSurfaceFromImageBytes(IDirect3DSurface9* dest, const RECT* destRect, const char* path, const void* data,
                                  std::size_t size, const RECT* srcRect, DWORD filter, D3DCOLOR colorKey,
                                  D3DXIMAGE_INFO* info)
{
    Image image;
    std::string error;
    if (!DecodeImage(static_cast<const std::uint8_t*>(data), size, &image, &error)) {
        ReportLoadError(path, error);
        return D3DXERR_INVALIDDATA;
    }
    // Filled before the levels are trimmed and decompressed, so the caller sees the file's own
    // format and level count. It stays filled even if a rectangle is refused later. The file
    // format cast relies on FileFormat using the same numbers as D3DXIMAGE_FILEFORMAT.
    if (info)
        *info = D3DXIMAGE_INFO{image.width, image.height, 1, static_cast<UINT>(image.levels.size()), image.format,
                               D3DRTYPE_TEXTURE, static_cast<D3DXIMAGE_FILEFORMAT>(image.fileFormat)};
    // Only the top level is loaded, so dropping the others first spares decoding them.
    image.levels.resize(1);
    Decompress(&image);
    RECT sr = {0, 0, static_cast<LONG>(image.width), static_cast<LONG>(image.height)};
    if (srcRect) sr = *srcRect;
    if (!ValidRect(sr, image.width, image.height)) return D3DERR_INVALIDCALL;
    // After Decompress the pixels are 32-bit whatever the file held, hence the pitch of four bytes
    // per pixel.
    return D3DXLoadSurfaceFromMemory(dest, nullptr, destRect, image.levels[0].data(), image.format, image.width * 4,
                                     nullptr, &sr, filter, colorKey);
}

}  // namespace
}  // namespace d3dx

HRESULT WINAPI D3DXLoadSurfaceFromFileInMemory(LPDIRECT3DSURFACE9 pDestSurface, CONST PALETTEENTRY*,
                                               CONST RECT* pDestRect, LPCVOID pSrcData, UINT SrcDataSize,
                                               CONST RECT* pSrcRect, DWORD Filter, D3DCOLOR ColorKey,
                                               D3DXIMAGE_INFO* pSrcInfo)
{
    if (!pDestSurface || !pSrcData || SrcDataSize == 0) return D3DERR_INVALIDCALL;
    return d3dx::LoadSurfaceFromImageBytes(pDestSurface, pDestRect, nullptr, pSrcData, SrcDataSize, pSrcRect, Filter,
                                           ColorKey, pSrcInfo);
}

HRESULT WINAPI D3DXLoadSurfaceFromFileA(LPDIRECT3DSURFACE9 pDestSurface, CONST PALETTEENTRY*, CONST RECT* pDestRect,
                                        LPCSTR pSrcFile, CONST RECT* pSrcRect, DWORD Filter, D3DCOLOR ColorKey,
                                        D3DXIMAGE_INFO* pSrcInfo)
{
    if (!pDestSurface) return D3DERR_INVALIDCALL;
    std::vector<unsigned char> bytes;
    HRESULT hr = d3dx::ReadWholeFile(pSrcFile, &bytes);
    if (FAILED(hr)) return hr;
    return d3dx::LoadSurfaceFromImageBytes(pDestSurface, pDestRect, pSrcFile, bytes.data(), bytes.size(), pSrcRect,
                                           Filter, ColorKey, pSrcInfo);
}
