// D3DDEVTYPE_HAL: the OpenGL device (platform/gl), where a GL 4.5 context can be made.
//
// The runtime keeps the API's rules; the hardware device narrows the reference device's
// answers to what its driver does (formats it renders, filters and blends, texture sizes,
// anisotropy) and runs the work on the GPU.
#pragma once

#include <memory>
#include <string>

#include "d3d9/adapters.h"
#include "d3d9/device_backend.h"

namespace d3d9 {

// The device type of a host adapter, or nothing when the platform offers no hardware device
// (the option leaves it out, or no context can be made here).
std::optional<AdapterDeviceType> HardwareDeviceType(UINT adapterOrdinal);
// The name of the driver's renderer, for the adapter's description.
std::string HardwareRenderer();

std::unique_ptr<DeviceBackend> CreateHardwareBackend(void* nativeDisplay);

}  // namespace d3d9
