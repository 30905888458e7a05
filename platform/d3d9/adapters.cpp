// The adapters a Direct3D object sees, and the device types on each.
#include "d3d9/adapters.h"

#include <cstdio>

#include "d3d9/fault_injection.h"
#include "d3d9/hardware_device.h"
#include "d3d9/host_link.h"
#include "host/options.h"

namespace d3d9 {

namespace {

// Builds the list of adapters from the host's displays, one entry per display in the same order.
// An installed fault injector is asked first and can supply the whole list instead. The pointer is
// shared by the functions below and is not owned here.
FaultInjector* installedInjector = nullptr;

}  // namespace

void InstallFaultInjector(FaultInjector* injector) { installedInjector = injector; }
FaultInjector* InstalledFaultInjector() { return installedInjector; }

std::vector<Adapter> SnapshotAdapters()
{
    std::vector<Adapter> result;
    // A true return ends the call with the injector's list, even an empty one.
    if (FaultInjector* faults = InstalledFaultInjector(); faults && faults->Adapters(&result)) return result;

    const platform::Options& options = platform::GetOptions();
    const std::vector<host_link::DisplayInfo> displays = host_link::Displays();
    for (std::size_t i = 0; i < displays.size(); ++i) {
        Adapter a;
        // HAL first, as the enumeration lists device types.
        std::optional<AdapterDeviceType> hal = HardwareDeviceType(UINT(i));
        a.description = displays[i].name + " (" + (hal ? HardwareRenderer() : "Afterimage reference rasterizer") + ")";
        a.driver = "afterimage_d3d9";
        char name[32];
        // Names count from 1, so index 0 becomes \\.\DISPLAY1.
        std::snprintf(name, sizeof name, "\\\\.\\DISPLAY%u", unsigned(i + 1));
        a.deviceName = name;
        a.desktop = displays[i].desktop;
        a.modes.assign(displays[i].modes.begin(), displays[i].modes.end());
        a.hostDisplay = true;
        a.hostIndex = unsigned(i);
        // Either type may be missing, and the adapter is listed even with none.
        if (hal) a.deviceTypes.push_back(std::move(*hal));
        if (options.refDevice) a.deviceTypes.push_back({D3DDEVTYPE_REF, ReferenceCaps(UINT(i)), nullptr});
        result.push_back(std::move(a));
    }
    return result;
}

}  // namespace d3d9
