// Objects a device makes: they hold a public reference on their device while the program
// holds one on them, so a forgotten object keeps the device's count above zero.
#pragma once

#include "d3d9/com_object.h"
#include "d3d9/device_backend.h"

namespace d3d9 {

class Device;

// Implemented in device.cpp: the device's public count and its bookkeeping of objects that
// block Reset (default-pool resources and state blocks the program still holds).
void HoldDevice(Device* device, bool blocksReset);
void UnholdDevice(Device* device, bool blocksReset);
IDirect3DDevice9* DeviceInterface(Device* device);

// A resource's side of the device backend: bring the CPU copy up to date before the
// runtime reads or partly overwrites it, and let the backend free its copy.
void SyncForCpu(Device* device, BackendResource& resource);
void ReleaseBacking(Device* device, BackendResource& resource);

template <class Interface>
class DeviceChild : public ComObject<Interface> {
public:
    explicit DeviceChild(Device* device) : device_(device) {}

    HRESULT STDMETHODCALLTYPE GetDevice(IDirect3DDevice9** ppDevice) override
    {
        if (!ppDevice) return D3DERR_INVALIDCALL;
        *ppDevice = DeviceInterface(device_);
        (*ppDevice)->AddRef();
        return D3D_OK;
    }

    Device* device() const { return device_; }

protected:
    virtual bool BlocksReset() const { return false; }
    void OnFirstPublicRef() override { HoldDevice(device_, BlocksReset()); }
    void OnLastPublicRef() override { UnholdDevice(device_, BlocksReset()); }

    Device* device_;
};

}  // namespace d3d9
