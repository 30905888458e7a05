// The backend behind each device type.
#include "d3d9/adapters.h"
#include "d3d9/hardware_device.h"
#include "d3d9/reference_backend.h"

namespace d3d9 {

// Chooses the backend by the type's executor, not its D3DDEVTYPE; the caller owns the result.
std::unique_ptr<DeviceBackend> CreateBackend(const AdapterDeviceType& type, void* nativeDisplay)
{
    switch (type.executor) {
    case Executor::Reference: return std::make_unique<ReferenceBackend>();
    case Executor::Hardware: return CreateHardwareBackend(nativeDisplay);
    }
    // Reached only by a value outside the enum; Initialize answers null with D3DERR_NOTAVAILABLE.
    return nullptr;
}

}  // namespace d3d9
