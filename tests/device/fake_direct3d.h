// A small IDirect3D9 for the device-selection tests: adapters with modes, desktops and
// device types described in plain data, checks answered by replaceable functions, and
// the failures the enumerator must survive. Everything else of the interface fails.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "d3d9.h"

struct FakeAdapter {
    std::string description = "Fake adapter";
    D3DDISPLAYMODE desktop = {1024, 768, 60, D3DFMT_X8R8G8B8};
    std::vector<D3DDISPLAYMODE> modes;             // every format; EnumAdapterModes filters
    std::map<D3DDEVTYPE, D3DCAPS9> devices;        // the device types whose caps query succeeds
    bool identifierFails = false;
    std::vector<UINT> failingModeIndices;          // EnumAdapterModes fails for these (any format)
};

class FakeDirect3D final : public IDirect3D9 {
public:
    std::vector<FakeAdapter> adapters;

    // The checks. The defaults: a back buffer matches its own display format, and
    // A8R8G8B8 also matches X8R8G8B8; D16, D24X8 and D24S8 exist; multisampling offers
    // NONE (1 quality level) and 2 samples (2 levels) on 32-bit surfaces, and D16 cannot
    // be multisampled.
    std::function<bool(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, D3DFORMAT backBuffer, BOOL windowed)>
        deviceType;
    std::function<bool(D3DDEVTYPE type, D3DFORMAT adapterFormat, D3DFORMAT depthStencil)> depthFormat;
    std::function<bool(D3DFORMAT adapterFormat, D3DFORMAT backBuffer, D3DFORMAT depthStencil)> depthMatch;
    std::function<bool(D3DDEVTYPE type, D3DFORMAT surface, BOOL windowed, D3DMULTISAMPLE_TYPE type_, DWORD* quality)>
        multisample;

    FakeDirect3D();

    // Caps of a device type, with its type and the given DevCaps and present interval bits.
    static D3DCAPS9 Caps(D3DDEVTYPE type, DWORD devCaps, DWORD presentIntervals);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE RegisterSoftwareDevice(void*) override { return D3DERR_INVALIDCALL; }
    UINT STDMETHODCALLTYPE GetAdapterCount() override { return static_cast<UINT>(adapters.size()); }
    HRESULT STDMETHODCALLTYPE GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER9* id) override;
    UINT STDMETHODCALLTYPE GetAdapterModeCount(UINT adapter, D3DFORMAT format) override;
    HRESULT STDMETHODCALLTYPE EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* out) override;
    HRESULT STDMETHODCALLTYPE GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override;
    HRESULT STDMETHODCALLTYPE CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                              D3DFORMAT backBuffer, BOOL windowed) override;
    HRESULT STDMETHODCALLTYPE CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                                                D3DRESOURCETYPE resourceType, D3DFORMAT format) override;
    HRESULT STDMETHODCALLTYPE CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT surface,
                                                         BOOL windowed, D3DMULTISAMPLE_TYPE multisampleType,
                                                         DWORD* qualityLevels) override;
    HRESULT STDMETHODCALLTYPE CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                                     D3DFORMAT renderTarget, D3DFORMAT depthStencil) override;
    HRESULT STDMETHODCALLTYPE CheckDeviceFormatConversion(UINT, D3DDEVTYPE, D3DFORMAT, D3DFORMAT) override
    {
        return D3DERR_NOTAVAILABLE;
    }
    HRESULT STDMETHODCALLTYPE GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) override;
    HMONITOR STDMETHODCALLTYPE GetAdapterMonitor(UINT) override { return nullptr; }
    HRESULT STDMETHODCALLTYPE CreateDevice(UINT, D3DDEVTYPE, HWND, DWORD, D3DPRESENT_PARAMETERS*,
                                           IDirect3DDevice9** device) override
    {
        if (device)
            *device = nullptr;
        return D3DERR_NOTAVAILABLE;
    }

private:
    std::vector<D3DDISPLAYMODE> ModesOf(UINT adapter, D3DFORMAT format) const;
    bool HasDevice(UINT adapter, D3DDEVTYPE type) const;
};
