// Event queries: every draw is finished when its call returns, so an issued event is
// reached at once.
#pragma once

#include "d3d9/device_child.h"

namespace d3d9 {

class EventQuery final : public DeviceChild<IDirect3DQuery9> {
public:
    using DeviceChild::DeviceChild;

    D3DQUERYTYPE STDMETHODCALLTYPE GetType() override { return D3DQUERYTYPE_EVENT; }
    DWORD STDMETHODCALLTYPE GetDataSize() override { return sizeof(BOOL); }
    HRESULT STDMETHODCALLTYPE Issue(DWORD flags) override
    {
        if (flags != D3DISSUE_END) return D3DERR_INVALIDCALL;  // events take only an end
        issued_ = true;
        return D3D_OK;
    }
    HRESULT STDMETHODCALLTYPE GetData(void* data, DWORD size, DWORD) override
    {
        if (!issued_) return S_FALSE;
        if (data) {
            if (size < sizeof(BOOL)) return D3DERR_INVALIDCALL;
            *static_cast<BOOL*>(data) = TRUE;
        }
        return D3D_OK;
    }

protected:
    bool Supports(REFIID riid) const override { return riid == IID_IDirect3DQuery9; }

private:
    bool issued_ = false;
};

}  // namespace d3d9
