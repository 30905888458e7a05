// The device's implicit swap chain. It belongs to the device; a reference the program
// takes on it (GetSwapChain) holds the device.
#pragma once

#include "d3d9/device_child.h"

namespace d3d9 {

class SwapChain final : public DeviceChild<IDirect3DSwapChain9> {
public:
    using DeviceChild::DeviceChild;

    HRESULT STDMETHODCALLTYPE Present(CONST RECT* pSourceRect, CONST RECT* pDestRect, HWND hDestWindowOverride,
                                      CONST RGNDATA* pDirtyRegion, DWORD dwFlags) override;
    HRESULT STDMETHODCALLTYPE GetFrontBufferData(IDirect3DSurface9* pDestSurface) override;
    HRESULT STDMETHODCALLTYPE GetBackBuffer(UINT iBackBuffer, D3DBACKBUFFER_TYPE Type,
                                            IDirect3DSurface9** ppBackBuffer) override;
    HRESULT STDMETHODCALLTYPE GetRasterStatus(D3DRASTER_STATUS* pRasterStatus) override;
    HRESULT STDMETHODCALLTYPE GetDisplayMode(D3DDISPLAYMODE* pMode) override;
    HRESULT STDMETHODCALLTYPE GetPresentParameters(D3DPRESENT_PARAMETERS* pPresentationParameters) override;

protected:
    bool Supports(REFIID riid) const override { return riid == IID_IDirect3DSwapChain9; }
    bool DestroyedByOwner() const override { return true; }
};

}  // namespace d3d9
