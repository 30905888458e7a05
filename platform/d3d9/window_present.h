// The windows a device shows its frames in itself (on the GPU, through a native overlay of
// the client area): their overlays are hidden again when the device goes, and the device's
// surfaces for them are let go when the windows go first.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "windef.h"

namespace d3d9 {

class DeviceBackend;

class NativeWindows {
public:
    explicit NativeWindows(const std::unique_ptr<DeviceBackend>* backend) : backend_(backend) {}
    ~NativeWindows();
    NativeWindows(const NativeWindows&) = delete;
    NativeWindows& operator=(const NativeWindows&) = delete;

    void Used(HWND window);
    // The frame goes to the window's own pixels: its overlay, if any, steps aside.
    void NotUsed(HWND window);

private:
    static void Gone(void* user, std::uint64_t nativeWindow);

    const std::unique_ptr<DeviceBackend>* backend_;
    std::vector<HWND> windows_;
};

}  // namespace d3d9
