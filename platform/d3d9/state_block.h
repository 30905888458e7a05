// State blocks: a set of device states (the mask) with stored values.
#pragma once

#include "d3d9/device_child.h"
#include "d3d9/device_state.h"

namespace d3d9 {

class StateBlock final : public DeviceChild<IDirect3DStateBlock9> {
public:
    using DeviceChild::DeviceChild;

    HRESULT STDMETHODCALLTYPE Capture() override;
    HRESULT STDMETHODCALLTYPE Apply() override;

    DeviceState values;
    StateMask mask;

protected:
    bool Supports(REFIID riid) const override { return riid == IID_IDirect3DStateBlock9; }
    bool BlocksReset() const override { return true; }
};

}  // namespace d3d9
