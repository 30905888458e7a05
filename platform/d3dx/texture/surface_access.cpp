/*
 * Lets a callback edit a whole locked Direct3D surface without knowing whether it is block
 * compressed. An uncompressed surface is handed over as the locked memory itself, so writes land
 * directly. A compressed one goes through two tightly packed buffers, blocks and then decoded
 * pixels, and only the blocks under the touched rectangle are encoded and copied back. The lock is
 * held from before the callback until after that copy.
 */
#include "d3dx/texture/surface_access.h"

#include "d3dx/texture/dxt.h"
#include "d3dx/texture/image.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace d3dx {

HRESULT WithWritableSurface(IDirect3DSurface9* surface, const D3DSURFACE_DESC& desc, const RECT& touched,
                            const std::function<bool(const raster::Surface&)>& write)
{
    D3DLOCKED_RECT lr;
    HRESULT hr = surface->LockRect(&lr, nullptr, 0);
    if (FAILED(hr)) return hr;
    auto* bits = static_cast<std::uint8_t*>(lr.pBits);
    bool ok = false;
    if (!IsCompressed(desc.Format)) {
        ok = write(raster::Surface{static_cast<std::uint32_t>(desc.Format), desc.Width, desc.Height,
                                   static_cast<std::uint32_t>(lr.Pitch), bits});
    } else {
        const std::size_t rowBytes = RowPitch(desc.Format, desc.Width);
        const UINT blockRows = RowCount(desc.Format, desc.Height);
        std::vector<std::uint8_t> blocks(rowBytes * blockRows);
        // The lock's pitch may exceed the packed row size, while the decoder takes no pitch, so
        // rows are closed up first.
        for (UINT r = 0; r < blockRows; ++r)
            std::memcpy(blocks.data() + r * rowBytes, bits + static_cast<std::size_t>(r) * lr.Pitch, rowBytes);
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(desc.Width) * desc.Height * 4);
        DecodeDxt(desc.Format, blocks.data(), desc.Width, desc.Height, pixels.data());
        ok = write(raster::Surface{D3DFMT_A8R8G8B8, desc.Width, desc.Height, desc.Width * 4, pixels.data()});
        if (ok) {
            std::vector<std::uint8_t> encoded(blocks.size());
            EncodeDxt(desc.Format, pixels.data(), desc.Width, desc.Height, encoded.data());
            // Blocks outside the written rectangle keep their exact bits.
            const std::size_t blockBytes = desc.Format == D3DFMT_DXT1 ? 8 : 16;
            // Left and top round down and right and bottom round up to whole blocks. With DXT1,
            // columns 5 to 9 give bx0 = 1 and bx1 = 3, so bytes 8 to 23 of each block row are
            // replaced.
            const UINT bx0 = static_cast<UINT>(touched.left) / 4, bx1 = (static_cast<UINT>(touched.right) + 3) / 4;
            const UINT by0 = static_cast<UINT>(touched.top) / 4, by1 = (static_cast<UINT>(touched.bottom) + 3) / 4;
            for (UINT by = by0; by < std::min(by1, blockRows); ++by)
                std::memcpy(bits + static_cast<std::size_t>(by) * lr.Pitch + bx0 * blockBytes,
                            encoded.data() + by * rowBytes + bx0 * blockBytes,
                            (std::min<std::size_t>(bx1 * blockBytes, rowBytes)) - bx0 * blockBytes);
        }
    }
    surface->UnlockRect();
    return ok ? D3D_OK : D3DERR_INVALIDCALL;
}

}  // namespace d3dx
