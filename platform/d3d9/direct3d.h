// The Direct3D object: adapters, modes, caps, the format checks and device creation.
#pragma once

#include <vector>

#include "d3d9/adapters.h"
#include "d3d9/com_object.h"

namespace d3d9 {

// Puts the adapters it is constructed with behind the IDirect3D9 interface. An adapter's ordinal
// is its index in that list, so the list's order is what a program sees and must stay stable while
// ordinals are in use. The check methods' questions have a common form, a DeviceCheck with the
// reference rules' result, which Answer takes together with the device type asked about.
// FindAdapter, CurrentMode and ValidatePresentParameters are public because code outside the class
// needs them too, such as a device's Reset.
class Direct3D final : public ComObject<IDirect3D9> {
public:
    explicit Direct3D(std::vector<Adapter> adapters);

    HRESULT STDMETHODCALLTYPE RegisterSoftwareDevice(void* pInitializeFunction) override;
    UINT STDMETHODCALLTYPE GetAdapterCount() override;
    HRESULT STDMETHODCALLTYPE GetAdapterIdentifier(UINT Adapter, DWORD Flags,
                                                   D3DADAPTER_IDENTIFIER9* pIdentifier) override;
    UINT STDMETHODCALLTYPE GetAdapterModeCount(UINT Adapter, D3DFORMAT Format) override;
    HRESULT STDMETHODCALLTYPE EnumAdapterModes(UINT Adapter, D3DFORMAT Format, UINT Mode,
                                               D3DDISPLAYMODE* pMode) override;
    HRESULT STDMETHODCALLTYPE GetAdapterDisplayMode(UINT Adapter, D3DDISPLAYMODE* pMode) override;
    HRESULT STDMETHODCALLTYPE CheckDeviceType(UINT Adapter, D3DDEVTYPE DevType, D3DFORMAT AdapterFormat,
                                              D3DFORMAT BackBufferFormat, BOOL bWindowed) override;
    HRESULT STDMETHODCALLTYPE CheckDeviceFormat(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT AdapterFormat,
                                                DWORD Usage, D3DRESOURCETYPE RType, D3DFORMAT CheckFormat) override;
    HRESULT STDMETHODCALLTYPE CheckDeviceMultiSampleType(UINT Adapter, D3DDEVTYPE DeviceType,
                                                         D3DFORMAT SurfaceFormat, BOOL Windowed,
                                                         D3DMULTISAMPLE_TYPE MultiSampleType,
                                                         DWORD* pQualityLevels) override;
    HRESULT STDMETHODCALLTYPE CheckDepthStencilMatch(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT AdapterFormat,
                                                     D3DFORMAT RenderTargetFormat,
                                                     D3DFORMAT DepthStencilFormat) override;
    HRESULT STDMETHODCALLTYPE CheckDeviceFormatConversion(UINT Adapter, D3DDEVTYPE DeviceType,
                                                          D3DFORMAT SourceFormat, D3DFORMAT TargetFormat) override;
    HRESULT STDMETHODCALLTYPE GetDeviceCaps(UINT Adapter, D3DDEVTYPE DeviceType, D3DCAPS9* pCaps) override;
    HMONITOR STDMETHODCALLTYPE GetAdapterMonitor(UINT Adapter) override;
    HRESULT STDMETHODCALLTYPE CreateDevice(UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow,
                                           DWORD BehaviorFlags, D3DPRESENT_PARAMETERS* pPresentationParameters,
                                           IDirect3DDevice9** ppReturnedDeviceInterface) override;

    // Null for an ordinal past the list: with two adapters, 0 and 1 give an adapter and 2 gives
    // null, so callers must test the result. The pointer leads into adapters_ and lasts only as
    // long as this object and the vector's storage.
    const Adapter* FindAdapter(UINT ordinal) const { return ordinal < adapters_.size() ? &adapters_[ordinal] : nullptr; }
    // The adapter's current mode (its desktop mode unless a device is full-screen on it).
    D3DDISPLAYMODE CurrentMode(UINT ordinal) const;

    // Checks and completes present parameters for CreateDevice and Reset: fills in what the
    // API lets the program leave 0 (windowed size from the window, UNKNOWN format, count 0).
    HRESULT ValidatePresentParameters(UINT adapter, D3DDEVTYPE type, HWND focusWindow,
                                      D3DPRESENT_PARAMETERS* pp) const;

protected:
    bool Supports(REFIID riid) const override { return riid == IID_IDirect3D9; }

private:
    // A device type's own check, such as HardwareCheck, passes a failed reference result through
    // and can only narrow a success. Where quality is given, it must already hold the reference
    // count, since the check reads it before lowering it: 4 nonmaskable levels become 3 on a
    // driver whose largest sample count is 8.
    HRESULT Answer(const AdapterDeviceType& device, const DeviceCheck& check, HRESULT reference,
                   DWORD* quality = nullptr) const;
    bool HasModes(const Adapter& adapter, D3DFORMAT format) const;

    std::vector<Adapter> adapters_;
};

}  // namespace d3d9
