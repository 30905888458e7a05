// Test control of the Direct3D 9 runtime: virtual adapters and injected failures.
//
// Not part of the API surface: tests (and the shell's tests) include it as
// "d3d9/test_control.h" and link `platform_internal`. The first setting installs it as the
// runtime's fault injector (fault_injection.h); every setting lasts until Reset() or the
// end of a ScopedTestControl, which remove it again. Adapters are read when
// Direct3DCreate9 runs, so set them up before creating the Direct3D object.
//
//   d3d9::test::ScopedTestControl control;
//   d3d9::test::VirtualAdapter adapter;
//   adapter.description = "Test adapter";
//   adapter.modes = {{640, 480, 60, D3DFMT_X8R8G8B8}, {800, 600, 60, D3DFMT_X8R8G8B8}};
//   adapter.devices.push_back(d3d9::test::VirtualDevice::Hal(caps));
//   d3d9::test::SetAdapters({adapter});
//   d3d9::test::FailCreateDevice(D3DERR_OUTOFVIDEOMEMORY);  // the next CreateDevice only
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "d3d9.h"
#include "d3d9/adapters.h"

namespace d3d9::test {

// The questions of IDirect3D9's checks and a device type's hook on them (adapters.h).
using Check = DeviceCheck;
using CheckHook = d3d9::CheckHook;

// A device type of a virtual adapter. Whatever its type, it is executed by the reference
// rasterizer; it reports its own caps and answers the checks through its hook.
struct VirtualDevice {
    D3DDEVTYPE type = D3DDEVTYPE_REF;
    bool useReferenceCaps = true;  // false: report `caps` (DeviceType and AdapterOrdinal filled in)
    D3DCAPS9 caps{};
    CheckHook checks;  // null: the reference device's answers

    static VirtualDevice Reference();
    static VirtualDevice Hal(const D3DCAPS9& caps, CheckHook checks = nullptr);
    static VirtualDevice Software(const D3DCAPS9& caps, CheckHook checks = nullptr);
};

struct VirtualAdapter {
    std::string description = "Virtual display";
    std::string driver = "afterimage-virtual";
    std::string deviceName;  // empty: "\\.\DISPLAYn"
    D3DDISPLAYMODE desktop = {1024, 768, 60, D3DFMT_X8R8G8B8};
    std::vector<D3DDISPLAYMODE> modes;  // all formats; EnumAdapterModes filters by format
    std::vector<VirtualDevice> devices = {VirtualDevice::Reference()};
};

// The reference device's caps, as GetDeviceCaps reports them for D3DDEVTYPE_REF.
D3DCAPS9 ReferenceCaps(UINT adapterOrdinal = 0);

// Replaces the host's displays by these adapters (for Direct3D objects created from now on).
void SetAdapters(std::vector<VirtualAdapter> adapters);
// Back to the host's displays.
void UseHostAdapters();

// Direct3DCreate9 returns null while set.
void FailDirect3DCreate(bool fail = true);

// CreateDevice / Reset fail with `code`: the next call only, or every call while `always`;
// CreateDevice only for devices of `type` when one is given. S_OK clears the injection.
void FailCreateDevice(HRESULT code, bool always = false, D3DDEVTYPE type = D3DDEVTYPE(0));
void FailReset(HRESULT code, bool always = false);

// Creation of D3DPOOL_DEFAULT resources (textures, surfaces, buffers) fails with
// D3DERR_OUTOFVIDEOMEMORY after `succeedFirst` more successful creations; -1 clears it.
void FailVideoMemoryAfter(int succeedFirst);

// GetRasterStatus fails with D3DERR_INVALIDCALL while set.
void FailRasterStatus(bool fail = true);

// Loses a device as if its window had lost the focus: Present answers D3DERR_DEVICELOST
// and TestCooperativeLevel D3DERR_DEVICELOST until RegainFocus, then
// D3DERR_DEVICENOTRESET until a successful Reset.
void LoseDevice(IDirect3DDevice9* device);
void RegainFocus(IDirect3DDevice9* device);

// Forgets every setting above.
void Reset();

class ScopedTestControl {
public:
    ScopedTestControl() { Reset(); }
    ~ScopedTestControl() { Reset(); }
    ScopedTestControl(const ScopedTestControl&) = delete;
    ScopedTestControl& operator=(const ScopedTestControl&) = delete;
};

}  // namespace d3d9::test
