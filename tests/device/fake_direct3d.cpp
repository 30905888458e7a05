/*
 * Plays the Direct3D 9 runtime from plain data: a test fills the adapters vector, and enumeration
 * then reads modes, desktops and caps straight out of it. The four check methods first refuse an
 * adapter or device type that is not listed, then ask the matching std::function and turn its bool
 * into D3D_OK or D3DERR_NOTAVAILABLE. Nothing is cached between calls, so new data or a replaced
 * function counts from the next call on, and a test has to set both before it enumerates.
 */
#include "fake_direct3d.h"

#include <algorithm>
#include <cstring>

FakeDirect3D::FakeDirect3D()
{
    deviceType = [](UINT, D3DDEVTYPE, D3DFORMAT adapterFormat, D3DFORMAT backBuffer, BOOL) {
        return backBuffer == adapterFormat || (adapterFormat == D3DFMT_X8R8G8B8 && backBuffer == D3DFMT_A8R8G8B8);
    };
    depthFormat = [](D3DDEVTYPE, D3DFORMAT, D3DFORMAT depthStencil) {
        return depthStencil == D3DFMT_D16 || depthStencil == D3DFMT_D24X8 || depthStencil == D3DFMT_D24S8;
    };
    depthMatch = [](D3DFORMAT, D3DFORMAT, D3DFORMAT) { return true; };
    // The quality count is written only for an accepted type. D24S8 with 2 samples writes 2, D16
    // with NONE writes 1, and D16 with 2 samples returns false and leaves *quality as it was.
    multisample = [](D3DDEVTYPE, D3DFORMAT surface, BOOL, D3DMULTISAMPLE_TYPE type, DWORD* quality) {
        bool wide = surface == D3DFMT_A8R8G8B8 || surface == D3DFMT_X8R8G8B8 || surface == D3DFMT_D24X8 ||
                    surface == D3DFMT_D24S8;
        if (type == D3DMULTISAMPLE_NONE || (type == D3DMULTISAMPLE_2_SAMPLES && wide)) {
            if (quality)
                *quality = type == D3DMULTISAMPLE_NONE ? 1 : 2;
            return true;
        }
        return false;
    };
}

// Fields other than these three stay zero. GetDeviceCaps fills in AdapterOrdinal later.
D3DCAPS9 FakeDirect3D::Caps(D3DDEVTYPE type, DWORD devCaps, DWORD presentIntervals)
{
    D3DCAPS9 caps{};
    caps.DeviceType = type;
    caps.DevCaps = devCaps;
    caps.PresentationIntervals = presentIntervals;
    return caps;
}

HRESULT FakeDirect3D::QueryInterface(REFIID, void** object)
{
    // COM callers expect a null pointer from a failed query.
    if (object)
        *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT FakeDirect3D::GetAdapterIdentifier(UINT adapter, DWORD, D3DADAPTER_IDENTIFIER9* id)
{
    if (adapter >= adapters.size() || !id || adapters[adapter].identifierFails) {
        if (id)
            std::memset(id, 0xAB, sizeof *id);  // garbage, as a failed call may leave
        return D3DERR_INVALIDCALL;
    }
    *id = D3DADAPTER_IDENTIFIER9{};
    // The record was zeroed just above and the copy stops one byte short, so a description that is
    // too long is cut but still terminated.
    std::strncpy(id->Description, adapters[adapter].description.c_str(), sizeof id->Description - 1);
    return D3D_OK;
}

// Keeps the order of the adapter's list and gives an empty list for an unknown adapter. The mode
// count and the enumeration both come through here, so their indices agree.
std::vector<D3DDISPLAYMODE> FakeDirect3D::ModesOf(UINT adapter, D3DFORMAT format) const
{
    std::vector<D3DDISPLAYMODE> modes;
    if (adapter < adapters.size())
        for (const D3DDISPLAYMODE& mode : adapters[adapter].modes)
            if (mode.Format == format)
                modes.push_back(mode);
    return modes;
}

UINT FakeDirect3D::GetAdapterModeCount(UINT adapter, D3DFORMAT format)
{
    return static_cast<UINT>(ModesOf(adapter, format).size());
}

HRESULT FakeDirect3D::EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* out)
{
    std::vector<D3DDISPLAYMODE> modes = ModesOf(adapter, format);
    // This also guards the adapter index used below: an unknown adapter has no modes, so it
    // returns here for whatever mode index it is given.
    if (!out || mode >= modes.size())
        return D3DERR_INVALIDCALL;
    const std::vector<UINT>& failing = adapters[adapter].failingModeIndices;
    // The index counts within the filtered list: index 1 fails the second mode of whichever format
    // is asked for. GetAdapterModeCount still counts that mode.
    if (std::find(failing.begin(), failing.end(), mode) != failing.end()) {
        *out = D3DDISPLAYMODE{1, 1, 1, D3DFMT_UNKNOWN};
        return D3DERR_INVALIDCALL;
    }
    *out = modes[mode];
    return D3D_OK;
}

HRESULT FakeDirect3D::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode)
{
    if (adapter >= adapters.size() || !mode)
        return D3DERR_INVALIDCALL;
    *mode = adapters[adapter].desktop;
    return D3D_OK;
}

bool FakeDirect3D::HasDevice(UINT adapter, D3DDEVTYPE type) const
{
    return adapter < adapters.size() && adapters[adapter].devices.count(type) != 0;
}

HRESULT FakeDirect3D::CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, D3DFORMAT backBuffer,
                                      BOOL windowed)
{
    if (!HasDevice(adapter, type))
        return D3DERR_INVALIDCALL;
    return deviceType(adapter, type, adapterFormat, backBuffer, windowed) ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT FakeDirect3D::CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                                        D3DRESOURCETYPE resourceType, D3DFORMAT format)
{
    // Only depth-stencil surfaces are answered. Another usage or resource type is an invalid call,
    // not an unavailable format, and depthFormat is not asked.
    if (!HasDevice(adapter, type) || usage != D3DUSAGE_DEPTHSTENCIL || resourceType != D3DRTYPE_SURFACE)
        return D3DERR_INVALIDCALL;
    return depthFormat(type, adapterFormat, format) ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT FakeDirect3D::CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT surface, BOOL windowed,
                                                 D3DMULTISAMPLE_TYPE multisampleType, DWORD* qualityLevels)
{
    if (!HasDevice(adapter, type))
        return D3DERR_INVALIDCALL;
    return multisample(type, surface, windowed, multisampleType, qualityLevels) ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT FakeDirect3D::CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                             D3DFORMAT renderTarget, D3DFORMAT depthStencil)
{
    if (!HasDevice(adapter, type))
        return D3DERR_INVALIDCALL;
    return depthMatch(adapterFormat, renderTarget, depthStencil) ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT FakeDirect3D::GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps)
{
    if (!HasDevice(adapter, type) || !caps)
        return D3DERR_NOTAVAILABLE;
    *caps = adapters[adapter].devices.at(type);
    // The position in the vector overrides the stored ordinal, so the same caps can be used on
    // several adapters.
    caps->AdapterOrdinal = adapter;
    return D3D_OK;
}
