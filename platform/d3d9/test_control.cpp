/*
 * Keeps the tests' settings in one static object that answers the runtime's questions about
 * adapters and failures. The functions in namespace test write to it through Settings(), which
 * installs it as the fault injector. One-shot failures clear themselves when taken, while the
 * flags last until changed. LoseDevice and RegainFocus bypass the object and act on the device
 * directly.
 */
#include "d3d9/test_control.h"

#include <cstdio>

#include "d3d9/adapters.h"
#include "d3d9/device.h"
#include "d3d9/fault_injection.h"

namespace d3d9 {

namespace {

struct Injection {
    HRESULT code = S_OK;
    bool always = false;
    D3DDEVTYPE type = D3DDEVTYPE(0);  // 0: every device type

    // A request for another device type gets S_OK and leaves the failure pending: with type set to
    // HAL, creating a REF device passes and the next HAL device takes the code. Taking it resets
    // the code to S_OK unless always is set.
    HRESULT Take(D3DDEVTYPE of = D3DDEVTYPE(0))
    {
        if (type != D3DDEVTYPE(0) && of != type) return S_OK;
        HRESULT hr = code;
        if (!always) code = S_OK;
        return hr;
    }
};

// The test control's settings, installed as the runtime's fault injector while any is set.
class Control final : public FaultInjector {
public:
    bool useVirtual = false;
    std::vector<test::VirtualAdapter> adapters;
    bool failCreate = false;
    Injection createDevice;
    Injection reset;
    int videoMemoryCountdown = -1;
    bool failRasterStatus = false;

    bool Adapters(std::vector<Adapter>* out) override;
    bool Direct3DCreateFails() override { return failCreate; }
    HRESULT TakeCreateDeviceFailure(D3DDEVTYPE type) override { return createDevice.Take(type); }
    HRESULT TakeResetFailure() override { return reset.Take(); }
    bool TakeVideoMemoryFailure() override
    {
        // Set to 2, two calls pass as the count goes 2, 1, 0; from then on it stays at 0 and every
        // call fails. A negative count means off.
        if (videoMemoryCountdown < 0) return false;
        if (videoMemoryCountdown == 0) return true;
        --videoMemoryCountdown;
        return false;
    }
    bool RasterStatusFails() override { return failRasterStatus; }
};

// Installing on every call, not just the first, puts the object back after Reset has removed it.
Control& Settings()
{
    static Control control;
    InstallFaultInjector(&control);
    return control;
}

bool Control::Adapters(std::vector<Adapter>* out)
{
    if (!useVirtual) return false;
    for (std::size_t i = 0; i < adapters.size(); ++i) {
        const test::VirtualAdapter& v = adapters[i];
        Adapter a;
        a.description = v.description;
        a.driver = v.driver;
        if (v.deviceName.empty()) {
            char name[32];
            std::snprintf(name, sizeof name, "\\\\.\\DISPLAY%u", unsigned(i + 1));
            a.deviceName = name;
        } else {
            a.deviceName = v.deviceName;
        }
        a.desktop = v.desktop;
        a.modes = v.modes;
        for (const test::VirtualDevice& d : v.devices) {
            D3DCAPS9 caps = d.useReferenceCaps ? ReferenceCaps(UINT(i)) : d.caps;
            // Overwritten after the copy, so that caller-supplied caps agree with the device's
            // type and its adapter's place in the list.
            caps.DeviceType = d.type;
            caps.AdapterOrdinal = UINT(i);
            caps.MasterAdapterOrdinal = UINT(i);
            a.deviceTypes.push_back({d.type, caps, d.checks});
        }
        out->push_back(std::move(a));
    }
    return true;
}

}  // namespace

namespace test {

// The qualification matters: unqualified, the name would find this function and recurse.
D3DCAPS9 ReferenceCaps(UINT adapterOrdinal) { return d3d9::ReferenceCaps(adapterOrdinal); }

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
    VirtualDevice d = Hal(caps, std::move(checks));
    d.type = D3DDEVTYPE_SW;
    return d;
}

void SetAdapters(std::vector<VirtualAdapter> adapters)
{
    Settings().useVirtual = true;
    Settings().adapters = std::move(adapters);
}

void UseHostAdapters()
{
    Settings().useVirtual = false;
    Settings().adapters.clear();
}

void FailDirect3DCreate(bool fail) { Settings().failCreate = fail; }
void FailCreateDevice(HRESULT code, bool always, D3DDEVTYPE type)
{
    Settings().createDevice = {code, always && code != S_OK, type};
}
void FailReset(HRESULT code, bool always) { Settings().reset = {code, always && code != S_OK}; }
void FailVideoMemoryAfter(int succeedFirst) { Settings().videoMemoryCountdown = succeedFirst < 0 ? -1 : succeedFirst; }
void FailRasterStatus(bool fail) { Settings().failRasterStatus = fail; }

void LoseDevice(IDirect3DDevice9* device)
{
    // The static_cast needs a pointer to this runtime's own Device; null is ignored.
    if (device) static_cast<Device*>(device)->SimulateFocusLoss(true);
}

void RegainFocus(IDirect3DDevice9* device)
{
    if (device) static_cast<Device*>(device)->SimulateFocusLoss(false);
}

void Reset()
{
    static_cast<Control&>(Settings()) = Control{};
    // Must come last, because the Settings() call above installs the object again.
    InstallFaultInjector(nullptr);
}

}  // namespace test

}  // namespace d3d9
