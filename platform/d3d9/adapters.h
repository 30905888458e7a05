// The adapters a Direct3D object sees: the host's displays, or the test control's virtual
// adapters. Taken once when the Direct3D object is created.
//
// A device type answers IDirect3D9's checks with the reference device's rules, narrowed
// by its hook (the hardware device's driver, or a test's virtual device).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "d3d9.h"

namespace d3d9 {

// One question of IDirect3D9's checks, as a device type's check hook sees it.
struct DeviceCheck {
    enum Kind { DeviceType, DeviceFormat, DepthStencilMatch, MultiSampleType, DeviceFormatConversion };
    Kind kind = DeviceType;
    UINT adapter = 0;
    D3DDEVTYPE deviceType = D3DDEVTYPE_REF;
    D3DFORMAT adapterFormat = D3DFMT_UNKNOWN;  // DeviceType, DeviceFormat, DepthStencilMatch
    D3DFORMAT format = D3DFMT_UNKNOWN;         // back buffer / checked / render target / surface / source format
    D3DFORMAT otherFormat = D3DFMT_UNKNOWN;    // depth/stencil format, conversion target
    BOOL windowed = FALSE;                     // DeviceType, MultiSampleType
    DWORD usage = 0;                           // DeviceFormat
    D3DRESOURCETYPE resourceType = D3DRTYPE_SURFACE;
    D3DMULTISAMPLE_TYPE multiSampleType = D3DMULTISAMPLE_NONE;
};

// Decides a check: receives the reference device's own answer and returns the one to
// give. For MultiSampleType, *qualityLevels (never null here) may be changed too.
using CheckHook = std::function<HRESULT(const DeviceCheck& check, HRESULT referenceAnswer, DWORD* qualityLevels)>;

// Which backend executes a device type's work.
enum class Executor { Reference, Hardware };

struct AdapterDeviceType {
    D3DDEVTYPE type;
    D3DCAPS9 caps;
    CheckHook checks;  // null: the reference answers
    Executor executor = Executor::Reference;
};

struct Adapter {
    std::string description;
    std::string driver;
    std::string deviceName;
    D3DDISPLAYMODE desktop{};
    std::vector<D3DDISPLAYMODE> modes;
    std::vector<AdapterDeviceType> deviceTypes;
    bool hostDisplay = false;  // a display of the host (full-screen switches it)
    unsigned hostIndex = 0;

    const AdapterDeviceType* Find(D3DDEVTYPE type) const
    {
        for (const AdapterDeviceType& d : deviceTypes)
            if (d.type == type) return &d;
        return nullptr;
    }
};

// The host's displays as adapters (or the fault injector's, when one is installed), with
// the device types the platform offers on them.
std::vector<Adapter> SnapshotAdapters();

// The caps of the reference device, as GetDeviceCaps reports them for D3DDEVTYPE_REF.
D3DCAPS9 ReferenceCaps(UINT adapterOrdinal);

}  // namespace d3d9
