// The one seam through which tests reach into the runtime: a fault injector they install
// (platform/d3d9/test_control.h does). A normal run installs none, and each use in the
// runtime is a single test of that.
#pragma once

#include <vector>

#include "d3d9.h"

namespace d3d9 {

struct Adapter;

class FaultInjector {
public:
    virtual ~FaultInjector() = default;
    // Replaces the host's adapters when it returns true.
    virtual bool Adapters(std::vector<Adapter>* adapters) = 0;
    virtual bool Direct3DCreateFails() = 0;
    // The code the next CreateDevice of `type` / Reset must fail with, or S_OK.
    virtual HRESULT TakeCreateDeviceFailure(D3DDEVTYPE type) = 0;
    virtual HRESULT TakeResetFailure() = 0;
    // True when this default-pool creation must fail.
    virtual bool TakeVideoMemoryFailure() = 0;
    virtual bool RasterStatusFails() = 0;
};

void InstallFaultInjector(FaultInjector* injector);  // null removes it
FaultInjector* InstalledFaultInjector();

}  // namespace d3d9
