// The OpenGL 4.5 device: a d3d9::DeviceBackend that runs the runtime's draws on a GL 4.5
// core context (EGL, headless; Mesa's software driver where there is no GPU).
//
// One context per backend, nothing shared between them; each call makes its context
// current first. Rendering goes to framebuffer objects whose rows are the CPU copies'
// rows (row 0 is the top), with glClipControl(UPPER_LEFT, ZERO_TO_ONE), so that downloads
// and uploads are plain row copies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "d3d9/device_backend.h"

namespace gl {

struct DriverInfo {
    std::string renderer, version, vendor;
    int maxTextureSize = 0;
    int maxCubeMapSize = 0;
    int maxSamples = 0;
    int maxRenderTargets = 0;
    float maxAnisotropy = 0.0f;  // 0: none
    bool s3tc = false;
    bool robustness = false;     // contexts report resets (a lost device)
};

// A GL 4.5 core context can be made here (tried once, cached); null when not.
const DriverInfo* Probe();

// What the driver does with a D3DFORMAT: texture, filter, render target, blend, depth.
struct FormatSupport {
    bool texture = false, filter = false, renderTarget = false, blend = false, depthStencil = false;
    std::uint32_t sampleCounts = 0;  // bit n: multisampled surfaces of n samples
};
FormatSupport Support(std::uint32_t d3dFormat);

// One context per device; null with a reason when it cannot be made. With a native display
// connection (an X11 Display*) the context is made there when it can, so that the device
// presents into windows of that connection itself.
std::unique_ptr<d3d9::DeviceBackend> CreateBackend(std::string* error, void* nativeDisplay = nullptr);

// The backend's own accounting: live GL objects of every kind, for leak tests.
std::size_t LiveObjects();
// Surfaces read back from the device to the CPU since the process started.
std::uint64_t Downloads();

}  // namespace gl
