#include "d3d9/hardware_device.h"

#include <algorithm>
#include <bit>

#include "d3d9/format_support.h"
#include "gl/gl_device.h"
#include "host/options.h"
#include "windows.h"

namespace d3d9 {

namespace {

D3DCAPS9 HardwareCaps(const gl::DriverInfo& driver, UINT adapterOrdinal)
{
    D3DCAPS9 c = ReferenceCaps(adapterOrdinal);
    c.DeviceType = D3DDEVTYPE_HAL;
    const DWORD size = DWORD(std::clamp(driver.maxTextureSize, 256, 8192));
    c.MaxTextureWidth = c.MaxTextureHeight = c.MaxTextureRepeat = c.MaxTextureAspectRatio = size;
    if (driver.maxAnisotropy >= 2.0f) {
        c.MaxAnisotropy = DWORD(std::min(driver.maxAnisotropy, 16.0f));
        c.RasterCaps |= D3DPRASTERCAPS_ANISOTROPY;
        c.TextureFilterCaps |= D3DPTFILTERCAPS_MINFANISOTROPIC | D3DPTFILTERCAPS_MAGFANISOTROPIC;
        c.CubeTextureFilterCaps |= D3DPTFILTERCAPS_MINFANISOTROPIC | D3DPTFILTERCAPS_MAGFANISOTROPIC;
    }
    c.NumSimultaneousRTs = DWORD(std::clamp(driver.maxRenderTargets, 1, 4));
    // The GPU does its own vertex work: a pure hardware device.
    c.DevCaps |= D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_PUREDEVICE | D3DDEVCAPS_HWRASTERIZATION;
    return c;
}

// The driver's side of a format question the reference rules already allowed.
bool DriverAllows(D3DFORMAT format, DWORD usage, D3DRESOURCETYPE type)
{
    const gl::FormatSupport s = gl::Support(std::uint32_t(format));
    if (usage & D3DUSAGE_DEPTHSTENCIL) return s.depthStencil;
    if ((usage & D3DUSAGE_RENDERTARGET) && !s.renderTarget) return false;
    if ((usage & D3DUSAGE_QUERY_POSTPIXELSHADER_BLENDING) && !s.blend) return false;
    if ((usage & D3DUSAGE_QUERY_FILTER) && !s.filter) return false;
    if ((type == D3DRTYPE_TEXTURE || type == D3DRTYPE_CUBETEXTURE || type == D3DRTYPE_VOLUMETEXTURE ||
         type == D3DRTYPE_VOLUME) &&
        !s.texture)
        return false;
    return true;
}

// The reference device's answer to a multisample type, narrowed to what the driver holds
// for surfaces of that format.
HRESULT DriverMultisample(const DeviceCheck& check, HRESULT reference, DWORD* qualityLevels)
{
    const FormatTraits* traits = FindFormatTraits(check.format);
    const bool depth = traits && traits->depthStencil;
    if (!DriverAllows(check.format, depth ? D3DUSAGE_DEPTHSTENCIL : D3DUSAGE_RENDERTARGET, D3DRTYPE_SURFACE))
        return D3DERR_NOTAVAILABLE;
    if (check.multiSampleType == D3DMULTISAMPLE_NONE) return reference;
    const std::uint32_t counts = gl::Support(std::uint32_t(check.format)).sampleCounts;
    // A maskable type is exactly its count (each mask bit is a sample).
    if (check.multiSampleType != D3DMULTISAMPLE_NONMASKABLE)
        return counts & (1u << SampleCountOf(check.multiSampleType, 0)) ? reference : D3DERR_NOTAVAILABLE;
    // Nonmaskable quality level q asks for the count it has on the reference device, and
    // the driver gives its next count up where it has not that one (as GL does for a
    // multisampled texture), so the levels are those that ask for no more than its most.
    const std::uint32_t most = counts ? 31u - std::uint32_t(std::countl_zero(counts)) : 0u;
    DWORD levels = 0;
    const DWORD offered = qualityLevels ? *qualityLevels : kNonMaskableQualityLevels;
    while (levels < offered && SampleCountOf(D3DMULTISAMPLE_NONMASKABLE, levels) <= most) ++levels;
    if (levels == 0) return D3DERR_NOTAVAILABLE;
    if (qualityLevels) *qualityLevels = levels;
    return reference;
}

HRESULT HardwareCheck(const DeviceCheck& check, HRESULT reference, DWORD* qualityLevels)
{
    if (FAILED(reference)) return reference;
    switch (check.kind) {
    case DeviceCheck::DeviceType: {
        const D3DFORMAT bb = check.format == D3DFMT_UNKNOWN ? check.adapterFormat : check.format;
        return DriverAllows(bb, D3DUSAGE_RENDERTARGET, D3DRTYPE_SURFACE) ? reference : D3DERR_NOTAVAILABLE;
    }
    case DeviceCheck::DeviceFormat:
        if (check.resourceType == D3DRTYPE_VERTEXBUFFER || check.resourceType == D3DRTYPE_INDEXBUFFER) return reference;
        return DriverAllows(check.format, check.usage, check.resourceType) ? reference : D3DERR_NOTAVAILABLE;
    case DeviceCheck::DepthStencilMatch:
        return DriverAllows(check.format, D3DUSAGE_RENDERTARGET, D3DRTYPE_SURFACE) &&
                       DriverAllows(check.otherFormat, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE)
                   ? reference
                   : D3DERR_NOTAVAILABLE;
    case DeviceCheck::MultiSampleType: return DriverMultisample(check, reference, qualityLevels);
    case DeviceCheck::DeviceFormatConversion:
        return DriverAllows(check.format, D3DUSAGE_RENDERTARGET, D3DRTYPE_SURFACE) &&
                       DriverAllows(check.otherFormat, D3DUSAGE_RENDERTARGET, D3DRTYPE_SURFACE)
                   ? reference
                   : D3DERR_NOTAVAILABLE;
    }
    return reference;
}

}  // namespace

std::optional<AdapterDeviceType> HardwareDeviceType(UINT adapterOrdinal)
{
    if (!platform::GetOptions().halDevice) return std::nullopt;
    const gl::DriverInfo* driver = gl::Probe();
    if (!driver) return std::nullopt;
    return AdapterDeviceType{D3DDEVTYPE_HAL, HardwareCaps(*driver, adapterOrdinal), HardwareCheck, Executor::Hardware};
}

std::string HardwareRenderer()
{
    const gl::DriverInfo* driver = gl::Probe();
    return driver ? driver->renderer : std::string();
}

std::unique_ptr<DeviceBackend> CreateHardwareBackend(void* nativeDisplay)
{
    std::string error;
    std::unique_ptr<DeviceBackend> backend = gl::CreateBackend(&error, nativeDisplay);
    if (!backend) OutputDebugStringA(("Direct3D9: the hardware device cannot be made: " + error + "\n").c_str());
    return backend;
}

}  // namespace d3d9
