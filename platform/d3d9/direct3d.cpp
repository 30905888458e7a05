/*
 * Answers the Direct3D 9 enumeration and capability questions from a list of adapters handed over
 * at construction, and creates devices on them. Most queries look up the adapter by ordinal and
 * then the device type on it, work out a reference result from format tables and mode lists, and
 * pass that through Answer, where the device type's own checks may change it. CreateDevice
 * validates a copy of the caller's present parameters with the same query methods, so creation and
 * the checks agree. It then builds and initializes a Device and writes the completed parameters
 * back only on success. Direct3DCreate9 is the entry point that produces the object. An installed
 * fault injector can make either creation path fail.
 */
#include "d3d9/direct3d.h"

#include <cstdio>
#include <cstring>

#include "d3d9/device.h"
#include "d3d9/fault_injection.h"
#include "d3d9/format_support.h"
#include "d3d9/host_link.h"

namespace d3d9 {

namespace {

// Serves both as the mask that isolates the vertex processing choice and as part of the accepted
// flags. CreateDevice requires exactly one of the three bits.
constexpr DWORD kVertexProcessingFlags =
    D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MIXED_VERTEXPROCESSING;

// Any bit outside this set makes CreateDevice return D3DERR_INVALIDCALL, so a newly supported flag
// has to be added here first.
constexpr DWORD kKnownBehaviorFlags = kVertexProcessingFlags | D3DCREATE_FPU_PRESERVE | D3DCREATE_MULTITHREADED |
                                      D3DCREATE_PUREDEVICE | D3DCREATE_DISABLE_DRIVER_MANAGEMENT |
                                      D3DCREATE_ADAPTERGROUP_DEVICE | D3DCREATE_DISABLE_DRIVER_MANAGEMENT_EX |
                                      D3DCREATE_NOWINDOWCHANGES;

// Present flags outside this set are rejected by ValidatePresentParameters rather than ignored.
constexpr DWORD kKnownPresentFlags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER | D3DPRESENTFLAG_DISCARD_DEPTHSTENCIL |
                                     D3DPRESENTFLAG_DEVICECLIP | D3DPRESENTFLAG_VIDEO;

// Truncates to fit and always terminates. capacity must be at least 1, because capacity - 1 is
// unsigned and would wrap at zero; the callers pass the sizeof of fixed arrays. With capacity 4
// and "abcdef", n is 3 and dst receives "abc" plus the terminator.
void CopyString(char* dst, std::size_t capacity, const std::string& src)
{
    std::size_t n = src.size() < capacity - 1 ? src.size() : capacity - 1;
    std::memcpy(dst, src.data(), n);
    dst[n] = '\0';
}

}  // namespace

Direct3D::Direct3D(std::vector<Adapter> adapters) : adapters_(std::move(adapters)) {}

HRESULT Direct3D::RegisterSoftwareDevice(void*)
{
    // Software rasterizer plug-ins are not supported: D3DDEVTYPE_SW stays absent.
    return D3DERR_NOTAVAILABLE;
}

UINT Direct3D::GetAdapterCount() { return UINT(adapters_.size()); }

HRESULT Direct3D::GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER9* id)
{
    // A null result is how an unknown ordinal shows up. The entry points that take an ordinal test
    // for it, but not all answer alike: GetAdapterModeCount returns 0, GetAdapterMonitor returns
    // null and the others return D3DERR_INVALIDCALL.
    const Adapter* a = FindAdapter(adapter);
    if (!a || !id || (flags & ~DWORD(D3DENUM_WHQL_LEVEL | D3DENUM_NO_DRIVERVERSION))) return D3DERR_INVALIDCALL;
    // Clearing the whole structure first gives zero to the fields not assigned below, including
    // DriverVersion when the caller passes D3DENUM_NO_DRIVERVERSION.
    std::memset(id, 0, sizeof *id);
    CopyString(id->Driver, sizeof id->Driver, a->driver);
    CopyString(id->Description, sizeof id->Description, a->description);
    CopyString(id->DeviceName, sizeof id->DeviceName, a->deviceName);
    // The version is packed as four 16-bit parts, highest first, so 9 at bit 48 and 1 at bit 32
    // read as 9.1.0.0. The LONGLONG casts are needed because the shifts exceed the width of an
    // int.
    if (!(flags & D3DENUM_NO_DRIVERVERSION)) id->DriverVersion.QuadPart = (LONGLONG(9) << 48) | (LONGLONG(1) << 32);
    // A stable identifier per adapter ordinal.
    id->DeviceIdentifier = {0x41667465u, 0x7269, 0x6d61, {0x67, 0x65, 0x00, 0x00, 0x00, 0x00, 0x00, BYTE(adapter)}};
    // The level is 0 whether or not D3DENUM_WHQL_LEVEL was passed; that flag is accepted but does
    // not alter the result.
    id->WHQLLevel = 0;
    return D3D_OK;
}

bool Direct3D::HasModes(const Adapter& adapter, D3DFORMAT format) const
{
    for (const D3DDISPLAYMODE& m : adapter.modes)
        if (m.Format == format) return true;
    return false;
}

UINT Direct3D::GetAdapterModeCount(UINT adapter, D3DFORMAT format)
{
    const Adapter* a = FindAdapter(adapter);
    if (!a) return 0;
    UINT n = 0;
    for (const D3DDISPLAYMODE& m : a->modes)
        if (m.Format == format) ++n;
    return n;
}

// mode indexes only the entries whose format matches, in list order, which keeps it consistent
// with GetAdapterModeCount. If the list holds formats A, B, A, then asking for format A with mode
// 1 returns the third entry.
HRESULT Direct3D::EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* out)
{
    const Adapter* a = FindAdapter(adapter);
    if (!a || !out) return D3DERR_INVALIDCALL;
    UINT n = 0;
    for (const D3DDISPLAYMODE& m : a->modes) {
        if (m.Format != format) continue;
        if (n++ == mode) {
            *out = m;
            return D3D_OK;
        }
    }
    // After the loop n is the number of matching modes. Zero means the adapter does not offer the
    // format at all; otherwise the index was past the end.
    return n == 0 ? D3DERR_NOTAVAILABLE : D3DERR_INVALIDCALL;
}

// An adapter tied to a host display asks the host on each call, so the result can differ between
// calls, while other adapters report their stored desktop mode. An unknown ordinal yields a zeroed
// mode, whose Format equals D3DFMT_UNKNOWN.
D3DDISPLAYMODE Direct3D::CurrentMode(UINT ordinal) const
{
    const Adapter* a = FindAdapter(ordinal);
    if (!a) return {};
    if (a->hostDisplay) return host_link::CurrentMode(a->hostIndex, a->desktop);
    return a->desktop;
}

HRESULT Direct3D::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode)
{
    if (!FindAdapter(adapter) || !mode) return D3DERR_INVALIDCALL;
    *mode = CurrentMode(adapter);
    return D3D_OK;
}

// Last step of each Check method. Without a checks hook the reference result stands; with one, the
// hook sees the question and the reference result, and its return value is final, so it can turn a
// refusal into success or the reverse.
HRESULT Direct3D::Answer(const AdapterDeviceType& device, const DeviceCheck& check, HRESULT reference,
                         DWORD* quality) const
{
    if (!device.checks) return reference;
    // The hook gets a valid pointer even when the caller has no quality to exchange. When there is
    // one, its value goes in first, so a hook that leaves it alone preserves the reference number,
    // and it is copied back even if the hook reports failure.
    DWORD scratch = quality ? *quality : 0;
    HRESULT hr = device.checks(check, reference, &scratch);
    if (quality) *quality = scratch;
    return hr;
}

HRESULT Direct3D::CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, D3DFORMAT bbFormat,
                                  BOOL windowed)
{
    const Adapter* a = FindAdapter(adapter);
    if (!a) return D3DERR_INVALIDCALL;
    const AdapterDeviceType* device = a->Find(type);
    if (!device) return D3DERR_NOTAVAILABLE;

    HRESULT hr = D3D_OK;
    // The failing cases set hr instead of returning, so that the hook in Answer still gets to see
    // the question. Only an unknown adapter or device type returns early.
    if (!IsDisplayFormat(adapterFormat)) {
        hr = D3DERR_NOTAVAILABLE;
    } else if (windowed) {
        // Windowed: the display keeps its desktop format; the back buffer must match it
        // apart from alpha (UNKNOWN takes the display's format).
        D3DFORMAT bb = bbFormat == D3DFMT_UNKNOWN ? adapterFormat : bbFormat;
        if (adapterFormat != CurrentMode(adapter).Format || DisplayFormatOf(bb) != adapterFormat) hr = D3DERR_NOTAVAILABLE;
    } else {
        // Full-screen needs the display format in the adapter's mode list, not on the current
        // desktop, since the display would be switched to it. The back buffer may again differ
        // only as DisplayFormatOf permits.
        if (!HasModes(*a, adapterFormat) || DisplayFormatOf(bbFormat) != adapterFormat) hr = D3DERR_NOTAVAILABLE;
    }
    DeviceCheck check;
    check.kind = DeviceCheck::DeviceType;
    check.adapter = adapter;
    check.deviceType = type;
    check.adapterFormat = adapterFormat;
    // The hook receives the format as the caller passed it, so in the windowed case it can be
    // D3DFMT_UNKNOWN rather than the display format substituted above.
    check.format = bbFormat;
    check.windowed = windowed;
    return Answer(*device, check, hr);
}

HRESULT Direct3D::CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                                    D3DRESOURCETYPE rtype, D3DFORMAT format)
{
    const Adapter* a = FindAdapter(adapter);
    if (!a) return D3DERR_INVALIDCALL;
    const AdapterDeviceType* device = a->Find(type);
    if (!device) return D3DERR_NOTAVAILABLE;

    HRESULT hr = D3D_OK;
    const FormatTraits* f = FindFormatTraits(format);
    const bool volume = rtype == D3DRTYPE_VOLUMETEXTURE || rtype == D3DRTYPE_VOLUME;
    const bool texture = rtype == D3DRTYPE_TEXTURE || rtype == D3DRTYPE_CUBETEXTURE || volume;
    // The first matching branch decides, so the order matters. Buffers are settled before the
    // traits lookup is tested, because they are judged by format code alone, and depth-stencil
    // usage comes before render target usage so that asking for both is refused.
    if (!IsDisplayFormat(adapterFormat)) {
        hr = D3DERR_NOTAVAILABLE;
    } else if (rtype == D3DRTYPE_VERTEXBUFFER) {
        if (format != D3DFMT_VERTEXDATA) hr = D3DERR_NOTAVAILABLE;
    } else if (rtype == D3DRTYPE_INDEXBUFFER) {
        if (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32) hr = D3DERR_NOTAVAILABLE;
    } else if (rtype != D3DRTYPE_SURFACE && !texture) {
        hr = D3DERR_NOTAVAILABLE;
    } else if (!f) {
        hr = D3DERR_NOTAVAILABLE;
    } else if (volume && (usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL | D3DUSAGE_AUTOGENMIPMAP))) {
        // Volumes are sampled only, and their levels are the program's to fill.
        hr = D3DERR_NOTAVAILABLE;
    } else if (usage & (D3DUSAGE_QUERY_SRGBREAD | D3DUSAGE_QUERY_SRGBWRITE | D3DUSAGE_QUERY_LEGACYBUMPMAP |
                        D3DUSAGE_DMAP)) {
        hr = D3DERR_NOTAVAILABLE;
    } else if (usage & D3DUSAGE_DEPTHSTENCIL) {
        // Depth buffers are surfaces only: the rasterizer does not sample depth textures.
        if (!f->depthStencil || rtype != D3DRTYPE_SURFACE || (usage & D3DUSAGE_RENDERTARGET)) hr = D3DERR_NOTAVAILABLE;
    } else if (usage & D3DUSAGE_RENDERTARGET) {
        if (!f->renderTarget) hr = D3DERR_NOTAVAILABLE;
    } else if (texture) {
        if (!f->texture) hr = D3DERR_NOTAVAILABLE;
    } else {
        // A plain surface takes any format with traits, except a depth format that cannot be
        // locked.
        if (f->depthStencil && !f->lockableDepth) hr = D3DERR_NOTAVAILABLE;  // plain surfaces of colour formats
    }
    if (hr == D3D_OK && (usage & D3DUSAGE_QUERY_POSTPIXELSHADER_BLENDING) && !f->renderTarget) hr = D3DERR_NOTAVAILABLE;
    if (hr == D3D_OK && (usage & D3DUSAGE_QUERY_FILTER) && !f->texture) hr = D3DERR_NOTAVAILABLE;
    // Tested only while the result is still D3D_OK, so an earlier refusal is kept. Volumes were
    // refused above, which leaves 2D and cube textures to pass. For compressed formats the result
    // is D3DOK_NOAUTOGEN, a success code: the texture can be created, but its mip levels are not
    // generated. Callers testing with SUCCEEDED will not notice the difference.
    if (hr == D3D_OK && (usage & D3DUSAGE_AUTOGENMIPMAP)) {
        if (!texture) hr = D3DERR_NOTAVAILABLE;
        else if (f->compressed) hr = D3DOK_NOAUTOGEN;
    }
    DeviceCheck check;
    check.kind = DeviceCheck::DeviceFormat;
    check.adapter = adapter;
    check.deviceType = type;
    check.adapterFormat = adapterFormat;
    check.format = format;
    check.usage = usage;
    check.resourceType = rtype;
    return Answer(*device, check, hr);
}

HRESULT Direct3D::CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT surfaceFormat, BOOL windowed,
                                             D3DMULTISAMPLE_TYPE msType, DWORD* qualityLevels)
{
    const Adapter* a = FindAdapter(adapter);
    if (!a) return D3DERR_INVALIDCALL;
    const AdapterDeviceType* device = a->Find(type);
    if (!device) return D3DERR_NOTAVAILABLE;

    // The same answer windowed and full-screen: the rasterizer draws both alike.
    HRESULT hr = D3D_OK;
    DWORD quality = 0;
    // The assignment inside the second condition fetches the level count and tests it at once. A
    // type above 16 samples skips it, leaving quality at 0.
    if (msType > D3DMULTISAMPLE_16_SAMPLES) hr = D3DERR_INVALIDCALL;
    else if ((quality = MultisampleQualityLevels(surfaceFormat, msType)) == 0) hr = D3DERR_NOTAVAILABLE;
    DeviceCheck check;
    check.kind = DeviceCheck::MultiSampleType;
    check.adapter = adapter;
    check.deviceType = type;
    check.format = surfaceFormat;
    check.windowed = windowed;
    check.multiSampleType = msType;
    hr = Answer(*device, check, hr, &quality);
    // The count is reported only for a successful final result. A hook that fails the check
    // therefore gives the caller 0 levels, whatever it left in quality.
    if (qualityLevels) *qualityLevels = SUCCEEDED(hr) ? quality : 0;
    return hr;
}

HRESULT Direct3D::CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                         D3DFORMAT renderTargetFormat, D3DFORMAT depthStencilFormat)
{
    const Adapter* a = FindAdapter(adapter);
    if (!a) return D3DERR_INVALIDCALL;
    const AdapterDeviceType* device = a->Find(type);
    if (!device) return D3DERR_NOTAVAILABLE;
    // Any depth format works with any render target format.
    HRESULT hr = IsDisplayFormat(adapterFormat) && IsRenderTargetFormat(renderTargetFormat) &&
                         IsDepthStencilFormat(depthStencilFormat)
                     ? D3D_OK
                     : D3DERR_NOTAVAILABLE;
    DeviceCheck check;
    check.kind = DeviceCheck::DepthStencilMatch;
    check.adapter = adapter;
    check.deviceType = type;
    check.adapterFormat = adapterFormat;
    check.format = renderTargetFormat;
    check.otherFormat = depthStencilFormat;
    return Answer(*device, check, hr);
}

HRESULT Direct3D::CheckDeviceFormatConversion(UINT adapter, D3DDEVTYPE type, D3DFORMAT source, D3DFORMAT target)
{
    const Adapter* a = FindAdapter(adapter);
    if (!a) return D3DERR_INVALIDCALL;
    const AdapterDeviceType* device = a->Find(type);
    if (!device) return D3DERR_NOTAVAILABLE;
    // StretchRect converts between any two render target formats.
    HRESULT hr = IsBackBufferFormat(source) && IsBackBufferFormat(target) ? D3D_OK : D3DERR_NOTAVAILABLE;
    DeviceCheck check;
    check.kind = DeviceCheck::DeviceFormatConversion;
    check.adapter = adapter;
    check.deviceType = type;
    check.format = source;
    check.otherFormat = target;
    return Answer(*device, check, hr);
}

HRESULT Direct3D::GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps)
{
    const Adapter* a = FindAdapter(adapter);
    if (!a || !caps) return D3DERR_INVALIDCALL;
    const AdapterDeviceType* device = a->Find(type);
    if (!device) return D3DERR_NOTAVAILABLE;
    *caps = device->caps;
    return D3D_OK;
}

// The value is the ordinal plus one, so adapter 0 yields 1 and null is left to mean an unknown
// adapter. It is not a handle obtained from the system.
HMONITOR Direct3D::GetAdapterMonitor(UINT adapter)
{
    if (!FindAdapter(adapter)) return nullptr;
    // A distinct, non-null token per adapter.
    return reinterpret_cast<HMONITOR>(std::uintptr_t(adapter) + 1);
}

// Checks the parameters and fills in the defaults in place: format, size and back buffer count.
// Since pp may be partly rewritten before a later check fails, callers should pass a copy, as
// CreateDevice does.
HRESULT Direct3D::ValidatePresentParameters(UINT adapter, D3DDEVTYPE type, HWND focusWindow,
                                            D3DPRESENT_PARAMETERS* pp) const
{
    const Adapter* a = FindAdapter(adapter);
    if (!a || !pp) return D3DERR_INVALIDCALL;
    const AdapterDeviceType* device = a->Find(type);
    if (!device) return D3DERR_NOTAVAILABLE;
    // The Check methods are not const members, and this method calls them so that validation
    // follows the same rules and hooks as the public queries.
    auto* self = const_cast<Direct3D*>(this);

    HWND window = pp->hDeviceWindow ? pp->hDeviceWindow : focusWindow;
    if (!window || !host_link::IsWindowValid(window)) return D3DERR_INVALIDCALL;
    // Full-screen needs a focus window even when hDeviceWindow is given; windowed mode manages
    // with either one.
    if (!pp->Windowed && !focusWindow) return D3DERR_INVALIDCALL;
    if (pp->BackBufferCount > D3DPRESENT_BACK_BUFFERS_MAX) return D3DERR_INVALIDCALL;
    if (pp->SwapEffect < D3DSWAPEFFECT_DISCARD || pp->SwapEffect > D3DSWAPEFFECT_COPY) return D3DERR_INVALIDCALL;
    // A count of 0 passes here because it becomes 1 at the end, so copy swaps end up with exactly
    // one back buffer.
    if (pp->SwapEffect == D3DSWAPEFFECT_COPY && pp->BackBufferCount > 1) return D3DERR_INVALIDCALL;
    if (pp->Flags & ~kKnownPresentFlags) return D3DERR_INVALIDCALL;
    if (pp->MultiSampleType != D3DMULTISAMPLE_NONE &&
        (pp->SwapEffect != D3DSWAPEFFECT_DISCARD || (pp->Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER)))
        return D3DERR_INVALIDCALL;  // only a discarded, unlockable back buffer is multisampled

    const D3DDISPLAYMODE current = CurrentMode(adapter);
    if (pp->Windowed) {
        if (pp->FullScreen_RefreshRateInHz != 0) return D3DERR_INVALIDCALL;
        // The format must be resolved before the device type, multisample and depth checks below,
        // which all read it from pp.
        if (pp->BackBufferFormat == D3DFMT_UNKNOWN) pp->BackBufferFormat = current.Format;
        if (pp->BackBufferWidth == 0 || pp->BackBufferHeight == 0) {
            UINT w = 0, h = 0;
            host_link::ClientSize(window, &w, &h);
            // Each dimension is filled in on its own: a request of 0 x 480 over a 640 x 400 client
            // area becomes 640 x 480. An empty client area gives 1, so the back buffer never has a
            // zero side.
            if (pp->BackBufferWidth == 0) pp->BackBufferWidth = w ? w : 1;
            if (pp->BackBufferHeight == 0) pp->BackBufferHeight = h ? h : 1;
        }
        if (FAILED(self->CheckDeviceType(adapter, type, current.Format, pp->BackBufferFormat, TRUE)))
            return D3DERR_NOTAVAILABLE;
        switch (pp->PresentationInterval) {
        case D3DPRESENT_INTERVAL_DEFAULT:
        case D3DPRESENT_INTERVAL_ONE:
        case D3DPRESENT_INTERVAL_IMMEDIATE: break;
        default: return D3DERR_INVALIDCALL;
        }
    } else {
        // No defaults are filled in for full-screen. The format has to name a display format, and
        // the size must equal that of a listed mode, so a zero width or height is not replaced by
        // the window's size.
        D3DFORMAT display = DisplayFormatOf(pp->BackBufferFormat);
        if (display == D3DFMT_UNKNOWN) return D3DERR_INVALIDCALL;
        if (FAILED(self->CheckDeviceType(adapter, type, display, pp->BackBufferFormat, FALSE)))
            return D3DERR_NOTAVAILABLE;
        bool found = false;
        for (const D3DDISPLAYMODE& m : a->modes) {
            // A refresh rate of 0 accepts any rate at the requested size and format; any other
            // value must match exactly.
            if (m.Format == display && m.Width == pp->BackBufferWidth && m.Height == pp->BackBufferHeight &&
                (pp->FullScreen_RefreshRateInHz == 0 || m.RefreshRate == pp->FullScreen_RefreshRateInHz)) {
                found = true;
                break;
            }
        }
        if (!found) return D3DERR_INVALIDCALL;
        const DWORD interval = pp->PresentationInterval;
        if (interval != D3DPRESENT_INTERVAL_DEFAULT) {
            // One bit only, and one the device has.
            if ((interval & (interval - 1)) != 0 || !(device->caps.PresentationIntervals & interval))
                return D3DERR_INVALIDCALL;
        }
    }
    // Placed after the defaults so that a size taken from the window is held to the device's
    // limits as well.
    if (pp->BackBufferWidth > device->caps.MaxTextureWidth || pp->BackBufferHeight > device->caps.MaxTextureHeight)
        return D3DERR_INVALIDCALL;
    // The multisample type and quality as the checks answer them, for the back buffer and
    // the automatic depth buffer alike.
    auto multisampled = [&](D3DFORMAT format) {
        // levels is a count, so valid qualities run from 0 to levels - 1; with 1 level only
        // quality 0 passes. The pair must also map to a nonzero sample count.
        DWORD levels = 0;
        return SUCCEEDED(self->CheckDeviceMultiSampleType(adapter, type, format, pp->Windowed, pp->MultiSampleType,
                                                          &levels)) &&
               pp->MultiSampleQuality < levels && SampleCountOf(pp->MultiSampleType, pp->MultiSampleQuality) != 0;
    };
    if (!multisampled(pp->BackBufferFormat) ||
        (pp->EnableAutoDepthStencil && !multisampled(pp->AutoDepthStencilFormat)))
        return D3DERR_INVALIDCALL;
    if (pp->EnableAutoDepthStencil) {
        // The depth checks need the display's format: the desktop's when windowed, or the one
        // implied by the back buffer when full-screen.
        D3DFORMAT adapterFormat = pp->Windowed ? current.Format : DisplayFormatOf(pp->BackBufferFormat);
        if (FAILED(self->CheckDeviceFormat(adapter, type, adapterFormat, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE,
                                           pp->AutoDepthStencilFormat)) ||
            FAILED(self->CheckDepthStencilMatch(adapter, type, adapterFormat, pp->BackBufferFormat,
                                                pp->AutoDepthStencilFormat)))
            return D3DERR_INVALIDCALL;
    } else if (pp->Flags & D3DPRESENTFLAG_DISCARD_DEPTHSTENCIL) {
        // Allowed: it only says what happens to a depth buffer, and there is none.
    }
    if (pp->BackBufferCount == 0) pp->BackBufferCount = 1;
    return D3D_OK;
}

// Steps run from argument checks through injected failure and parameter validation to
// construction. On failure *ppDevice is null, provided ppDevice itself was given, and *pp is
// unchanged.
HRESULT Direct3D::CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                               D3DPRESENT_PARAMETERS* pp, IDirect3DDevice9** ppDevice)
{
    if (!ppDevice) return D3DERR_INVALIDCALL;
    *ppDevice = nullptr;
    const Adapter* a = FindAdapter(adapter);
    if (!a || !pp) return D3DERR_INVALIDCALL;
    const AdapterDeviceType* device = a->Find(type);
    if (!device) return D3DERR_NOTAVAILABLE;

    // Comparing the masked bits for equality rejects both none and several. Software (0x20) with
    // hardware (0x40) gives 0x60, which equals none of the three.
    const DWORD vp = behaviorFlags & kVertexProcessingFlags;
    if (vp != D3DCREATE_SOFTWARE_VERTEXPROCESSING && vp != D3DCREATE_HARDWARE_VERTEXPROCESSING &&
        vp != D3DCREATE_MIXED_VERTEXPROCESSING)
        return D3DERR_INVALIDCALL;
    if (behaviorFlags & ~kKnownBehaviorFlags) return D3DERR_INVALIDCALL;
    // A pure device must use hardware vertex processing and have the matching capability bit; the
    // next test additionally requires hardware transform and lighting for hardware and mixed
    // processing.
    if ((behaviorFlags & D3DCREATE_PUREDEVICE) &&
        (vp != D3DCREATE_HARDWARE_VERTEXPROCESSING || !(device->caps.DevCaps & D3DDEVCAPS_PUREDEVICE)))
        return D3DERR_INVALIDCALL;
    if (vp != D3DCREATE_SOFTWARE_VERTEXPROCESSING && !(device->caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT))
        return D3DERR_INVALIDCALL;

    if (FaultInjector* faults = InstalledFaultInjector()) {
        // Comes after the flag checks, so a call with bad flags gets its ordinary error without
        // consulting the injector. A success code here means creation carries on.
        HRESULT injected = faults->TakeCreateDeviceFailure(type);
        if (FAILED(injected)) return injected;
    }

    // Work on a copy, so that defaults filled in before a later failure do not reach the caller's
    // structure.
    D3DPRESENT_PARAMETERS params = *pp;
    HRESULT hr = ValidatePresentParameters(adapter, type, focusWindow, &params);
    if (FAILED(hr)) return hr;

    Device* created = new Device(this, adapter, *device, focusWindow, behaviorFlags);
    hr = created->Initialize(params);
    if (FAILED(hr)) {
        // The device is reference counted, so a failed one is given up through Release instead of
        // being deleted directly.
        created->Release();
        return hr;
    }
    *pp = params;
    *ppDevice = created;
    return D3D_OK;
}

}  // namespace d3d9

// Returns null for an unaccepted version or an injected failure. Otherwise the caller receives the
// reference taken below and must release it.
IDirect3D9* WINAPI Direct3DCreate9(UINT SDKVersion)
{
    // 31 is the version of the earlier headers of the same interfaces.
    if (SDKVersion != 31 && SDKVersion != D3D_SDK_VERSION) return nullptr;
    if (d3d9::FaultInjector* faults = d3d9::InstalledFaultInjector(); faults && faults->Direct3DCreateFails())
        return nullptr;
    // Each call takes its own adapter snapshot and hands it to the new object.
    auto* d3d = new d3d9::Direct3D(d3d9::SnapshotAdapters());
    d3d->AddRef();
    return d3d;
}
