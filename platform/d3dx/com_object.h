// The IUnknown part of D3DX's objects: a reference count and QueryInterface for the one
// interface an object implements.
#pragma once

#include <d3d9.h>

namespace d3dx {

template <typename Interface, const IID& kIid>
class ComObject : public Interface {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv) return E_POINTER;
        if (riid == IID_IUnknown || riid == kIid) {
            this->AddRef();
            *ppv = static_cast<Interface*>(this);
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }

protected:
    ComObject() = default;
    virtual ~ComObject() = default;

private:
    ULONG refs_ = 1;
};

// GetDevice of the objects that keep their device: a reference for the caller.
inline HRESULT HandOutDevice(IDirect3DDevice9* device, IDirect3DDevice9** out)
{
    if (!out) return D3DERR_INVALIDCALL;
    device->AddRef();
    *out = device;
    return S_OK;
}

}  // namespace d3dx
