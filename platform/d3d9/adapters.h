// The adapters a Direct3D object sees: the host's displays, or the test control's virtual
// adapters. Taken once when the Direct3D object is created.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "d3d9/test_control.h"

namespace d3d9 {

// Which backend executes a device type's work.
enum class Executor { Reference, Hardware };

struct AdapterDeviceType {
    D3DDEVTYPE type;
    D3DCAPS9 caps;
    test::CheckHook checks;  // null: the reference answers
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
