/*
 * Holds the test settings of the Direct3D 9 runtime and builds the adapter list from them. The
 * functions in the test namespace write one process-wide ControlState, and SnapshotAdapters and
 * the functions in the injected namespace read it. An adapter list is a copy taken at the time of
 * the call, so later settings do not alter it. One-shot failures and the video memory countdown
 * are used up by being asked for, so each such query should stand for one real attempt.
 */
#include "d3d9/test_control.h"

#include <cstdio>

#include "d3d9/adapters.h"
#include "d3d9/device.h"
#include "d3d9/host_link.h"

namespace d3d9 {

namespace {

struct Injection {
    HRESULT code = S_OK;
    bool always = false;

    // Hands out the pending code and, unless it is permanent, resets it to S_OK. With E_FAIL set
    // once, the first call returns E_FAIL and the second S_OK.
    HRESULT Take()
    {
        HRESULT hr = code;
        if (!always) code = S_OK;
        return hr;
    }
};

struct ControlState {
    bool useVirtual = false;
    std::vector<test::VirtualAdapter> adapters;
    bool failCreate = false;
    Injection createDevice;
    Injection reset;
    int videoMemoryCountdown = -1;
    bool failRasterStatus = false;
};

// A function-local static is built on first use, so a test's own static initialisers can reach it
// without depending on initialisation order.
ControlState& Control()
{
    static ControlState state;
    return state;
}

std::vector<D3DDISPLAYMODE> HostModes(const host_link::DisplayInfo& display)
{
    std::vector<D3DDISPLAYMODE> modes;
    for (const D3DDISPLAYMODE& m : display.modes) modes.push_back(m);
    return modes;
}

}  // namespace

std::vector<Adapter> SnapshotAdapters()
{
    std::vector<Adapter> result;
    const ControlState& control = Control();
    // The flag decides, not the list: SetAdapters with an empty vector yields a system with no
    // adapters instead of falling back to the host displays.
    if (control.useVirtual) {
        for (std::size_t i = 0; i < control.adapters.size(); ++i) {
            const test::VirtualAdapter& v = control.adapters[i];
            Adapter a;
            a.description = v.description;
            a.driver = v.driver;
            if (v.deviceName.empty()) {
                char name[32];
                // Display names count from 1 while ordinals count from 0, so adapter 0 becomes
                // \\.\DISPLAY1.
                std::snprintf(name, sizeof name, "\\\\.\\DISPLAY%u", unsigned(i + 1));
                a.deviceName = name;
            } else {
                a.deviceName = v.deviceName;
            }
            a.desktop = v.desktop;
            a.modes = v.modes;
            for (const test::VirtualDevice& d : v.devices) {
                D3DCAPS9 caps = d.useReferenceCaps ? test::ReferenceCaps(UINT(i)) : d.caps;
                // Type and ordinals are overwritten even in caps the test supplied, so they agree
                // with the adapter's position in the list.
                caps.DeviceType = d.type;
                caps.AdapterOrdinal = UINT(i);
                caps.MasterAdapterOrdinal = UINT(i);
                a.deviceTypes.push_back({d.type, caps, d.checks});
            }
            result.push_back(std::move(a));
        }
        return result;
    }
    const std::vector<host_link::DisplayInfo> displays = host_link::Displays();
    for (std::size_t i = 0; i < displays.size(); ++i) {
        Adapter a;
        a.description = displays[i].name + " (Afterimage reference rasterizer)";
        a.driver = "afterimage_d3d9";
        char name[32];
        std::snprintf(name, sizeof name, "\\\\.\\DISPLAY%u", unsigned(i + 1));
        a.deviceName = name;
        a.desktop = displays[i].desktop;
        a.modes = HostModes(displays[i]);
        a.hostDisplay = true;
        a.hostIndex = unsigned(i);
        a.deviceTypes.push_back({D3DDEVTYPE_REF, test::ReferenceCaps(UINT(i)), nullptr});
        result.push_back(std::move(a));
    }
    return result;
}

namespace injected {

bool Direct3DCreateFails() { return Control().failCreate; }
HRESULT TakeCreateDeviceFailure() { return Control().createDevice.Take(); }
HRESULT TakeResetFailure() { return Control().reset.Take(); }

// A negative count means no injection. Starting from 2, two calls succeed while the count falls to
// 0, and then it stays there, so each later call fails until the setting changes.
bool TakeVideoMemoryFailure()
{
    int& countdown = Control().videoMemoryCountdown;
    if (countdown < 0) return false;
    if (countdown == 0) return true;
    --countdown;
    return false;
}

bool RasterStatusFails() { return Control().failRasterStatus; }

}  // namespace injected

namespace test {

VirtualDevice VirtualDevice::Reference() { return VirtualDevice{}; }

VirtualDevice VirtualDevice::Hal(const D3DCAPS9& caps, CheckHook checks)
{
    VirtualDevice d;
    d.type = D3DDEVTYPE_HAL;
    d.useReferenceCaps = false;
    d.caps = caps;
    d.checks = std::move(checks);
    return d;
}

VirtualDevice VirtualDevice::Software(const D3DCAPS9& caps, CheckHook checks)
{
    // Built through Hal so that the caps and hook are stored alike; the type is then replaced.
    VirtualDevice d = Hal(caps, std::move(checks));
    d.type = D3DDEVTYPE_SW;
    return d;
}

void SetAdapters(std::vector<VirtualAdapter> adapters)
{
    Control().useVirtual = true;
    Control().adapters = std::move(adapters);
}

void UseHostAdapters()
{
    Control().useVirtual = false;
    Control().adapters.clear();
}

void FailDirect3DCreate(bool fail) { Control().failCreate = fail; }
// An S_OK code forces always to false, so clearing leaves the same state as never having injected
// a failure.
void FailCreateDevice(HRESULT code, bool always) { Control().createDevice = {code, always && code != S_OK}; }
void FailReset(HRESULT code, bool always) { Control().reset = {code, always && code != S_OK}; }
void FailVideoMemoryAfter(int succeedFirst) { Control().videoMemoryCountdown = succeedFirst < 0 ? -1 : succeedFirst; }
void FailRasterStatus(bool fail) { Control().failRasterStatus = fail; }

void LoseDevice(IDirect3DDevice9* device)
{
    // The downcast requires a device created by this runtime; a null pointer is ignored.
    if (device) static_cast<Device*>(device)->SimulateFocusLoss(true);
}

void RegainFocus(IDirect3DDevice9* device)
{
    if (device) static_cast<Device*>(device)->SimulateFocusLoss(false);
}

// Assigning a fresh ControlState restores the defaults, so a new setting added as a member with an
// initialiser is covered too.
void Reset() { Control() = ControlState{}; }

}  // namespace test

}  // namespace d3d9
