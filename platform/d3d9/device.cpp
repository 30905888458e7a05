// Device lifetime, swap chain, lost devices, Reset, presentation and the cursor.
#include "d3d9/device.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

#include "d3d9/direct3d.h"
#include "d3d9/fault_injection.h"
#include "d3d9/format_support.h"
#include "d3d9/host_link.h"
#include "d3d9/state_block.h"
#include "d3d9/swap_chain.h"
#include "host/options.h"
#include "raster/formats.h"

namespace d3d9 {

// Keeps a device running from its creation to its last public reference and moves finished frames
// to a host window. Initialize and Reset make the back buffer and the optional depth surface, then
// bind them through ResetStateToDefaults, which marks all draw state dirty. UpdateLostState polls
// the window focus and drives lost_ and needsReset_, the flags that gate TestCooperativeLevel,
// Reset and PresentFrame. Child objects count themselves in and out through HoldDevice and
// UnholdDevice, and those that block Reset make it fail while they are held. The swap chain's
// methods forward to the device or hand out its surface and parameters.
void HoldDevice(Device* device, bool blocksReset) { device->Hold(blocksReset); }
void UnholdDevice(Device* device, bool blocksReset) { device->Unhold(blocksReset); }
IDirect3DDevice9* DeviceInterface(Device* device) { return device; }

void SyncForCpu(Device* device, BackendResource& resource)
{
    if (resource.deviceNewer && device->backend()) device->backend()->Download(resource);
}

void ReleaseBacking(Device* device, BackendResource& resource)
{
    // Nothing to free where the backend keeps no copy, or has gone and forgotten it (the
    // device may be gone too: a resource the program held longest outlives it).
    if (resource.backendObject) device->backend()->Release(resource);
}

namespace {

// Video memory the device reports; creation only fails when the test control says so.
constexpr std::size_t kVideoMemory = std::size_t(512) << 20;

// A steady clock does not step back, so period numbers computed from it only grow, and a change of
// the system time cannot upset the waits in PresentFrame.
std::int64_t NowNanoseconds()
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

// The simulated raster: each refresh period starts with the vertical blank, which takes
// this share of it.
constexpr double kVBlankShare = 0.05;

// One moment of the simulated display. The period index counts whole refresh periods of the steady
// clock, which lets PresentFrame space its presents by number; an index has meaning only with the
// refresh rate it was computed from.
struct RasterPosition {
    std::int64_t period;  // index of the refresh period
    bool inVBlank;
    UINT scanLine;
};

RasterPosition RasterAt(std::int64_t now, UINT refreshRate, UINT height)
{
    // A rate of 0 means that none is known; 60 Hz takes its place and keeps the division valid.
    const std::int64_t periodNs = 1000000000LL / (refreshRate ? refreshRate : 60);
    RasterPosition p;
    p.period = now / periodNs;
    const double phase = double(now % periodNs) / double(periodNs);
    p.inVBlank = phase < kVBlankShare;
    p.scanLine = p.inVBlank ? 0 : UINT((phase - kVBlankShare) / (1.0 - kVBlankShare) * height);
    // Rounding near the end of a period must not give a line past the last one. A height of 0 is
    // left out because height - 1 would wrap around.
    if (p.scanLine >= height && height > 0) p.scanLine = height - 1;
    return p;
}

// Refresh periods that must lie between two presents; 0 makes PresentFrame skip its wait.
UINT IntervalCount(DWORD interval)
{
    switch (interval) {
    case D3DPRESENT_INTERVAL_IMMEDIATE: return 0;
    case D3DPRESENT_INTERVAL_TWO: return 2;
    case D3DPRESENT_INTERVAL_THREE: return 3;
    case D3DPRESENT_INTERVAL_FOUR: return 4;
    default: return 1;  // DEFAULT and ONE
    }
}

}  // namespace

// The device starts with one public reference and takes one on d3d, which OnLastPublicRef gives
// back. No surface exists yet, so Initialize has to succeed before anything can be drawn or
// presented.
Device::Device(Direct3D* d3d, UINT adapter, const AdapterDeviceType& type, HWND focusWindow, DWORD behaviorFlags)
    : d3d_(d3d), adapter_(adapter), type_(type), focus_(focusWindow), behavior_(behaviorFlags),
      call_(std::make_unique<raster::DrawCall>())
{
    d3d_->AddRef();
    AddRefPublic();
    softwareVertexProcessing_ = (behavior_ & D3DCREATE_SOFTWARE_VERTEXPROCESSING) != 0;
}

Device::~Device()
{
    // Everything that refers to these surfaces was released in OnLastPublicRef.
    autoDepth_.reset();
    backBuffer_.reset();
    swapChain_.reset();
    backend_.reset();
}

void Device::OnLastPublicRef()
{
    // A block still being recorded was never handed out: nobody else refers to it.
    delete recording_;
    recording_ = nullptr;
    state_ = DeviceState{};
    fvfDeclarations_.clear();
    for (auto& rt : renderTargets_) rt.Reset();
    depthStencil_.Reset();
    if (hostFullScreen_) {
        host_link::LeaveFullScreen(PresentWindow());
        hostFullScreen_ = false;
    }
    Direct3D* d3d = d3d_;
    d3d_ = nullptr;
    d3d->Release();
}

// DeviceChild calls this when a child gets its first public reference. The child then keeps the
// device alive, and resetBlockers_ counts the children that make Reset fail.
void Device::Hold(bool blocksReset)
{
    AddRefPublic();
    if (blocksReset) ++resetBlockers_;
}

// Takes back one Hold. blocksReset must have the same value as in that Hold, otherwise
// resetBlockers_ drifts and Reset is refused or allowed at the wrong time.
void Device::Unhold(bool blocksReset)
{
    if (blocksReset && resetBlockers_ > 0) --resetBlockers_;
    // This comes last because it may drop the final public reference and start the teardown; no
    // member is touched after it.
    ReleasePublic();
}

bool Device::TakeVideoMemory(std::size_t bytes)
{
    if (FaultInjector* faults = InstalledFaultInjector(); faults && faults->TakeVideoMemoryFailure()) return false;
    videoMemoryUsed_ += bytes;
    return true;
}

HRESULT Device::Initialize(const D3DPRESENT_PARAMETERS& pp)
{
    pp_ = pp;
    backend_ = CreateBackend(type_, host_link::NativeDisplay(PresentWindow()));
    if (!backend_) return D3DERR_NOTAVAILABLE;
    swapChain_ = std::make_unique<SwapChain>(this);
    const Adapter* adapter = d3d_->FindAdapter(adapter_);
    if (FullScreen() && adapter && adapter->hostDisplay) {
        D3DDISPLAYMODE mode = {pp_.BackBufferWidth, pp_.BackBufferHeight, pp_.FullScreen_RefreshRateInHz,
                               DisplayFormatOf(pp_.BackBufferFormat)};
        if (!host_link::EnterFullScreen(PresentWindow(), adapter->hostIndex, mode)) return D3DERR_NOTAVAILABLE;
        hostFullScreen_ = true;
    }
    HRESULT hr = CreateSwapChainSurfaces();
    if (FAILED(hr)) return hr;
    ResetStateToDefaults();
    return D3D_OK;
}

HRESULT Device::CreateSwapChainSurfaces()
{
    D3DSURFACE_DESC desc{};
    desc.Format = pp_.BackBufferFormat;
    desc.Type = D3DRTYPE_SURFACE;
    desc.Usage = D3DUSAGE_RENDERTARGET;
    desc.Pool = D3DPOOL_DEFAULT;
    desc.MultiSampleType = pp_.MultiSampleType;
    desc.MultiSampleQuality = pp_.MultiSampleQuality;
    desc.Width = pp_.BackBufferWidth;
    desc.Height = pp_.BackBufferHeight;
    const std::size_t samples = SampleCountOf(pp_.MultiSampleType, pp_.MultiSampleQuality);
    auto back = std::make_unique<Surface>(this, Ownership::InDevice, nullptr, desc,
                                          (pp_.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) != 0);
    if (!TakeVideoMemory(FormatSurfaceBytes(desc.Format, desc.Width, desc.Height) * samples) || !back->Allocate())
        return D3DERR_OUTOFVIDEOMEMORY;
    std::unique_ptr<Surface> depth;
    if (pp_.EnableAutoDepthStencil) {
        desc.Format = pp_.AutoDepthStencilFormat;
        desc.Usage = D3DUSAGE_DEPTHSTENCIL;
        const FormatTraits* traits = FindFormatTraits(desc.Format);
        depth = std::make_unique<Surface>(this, Ownership::InDevice, nullptr, desc, traits && traits->lockableDepth);
        if (!TakeVideoMemory(FormatSurfaceBytes(desc.Format, desc.Width, desc.Height) * samples) || !depth->Allocate())
            return D3DERR_OUTOFVIDEOMEMORY;
    }
    backBuffer_ = std::move(back);
    autoDepth_ = std::move(depth);
    return D3D_OK;
}

void Device::ReleaseSwapChainSurfaces()
{
    // The bindings go first because they refer to the surfaces destroyed below.
    for (auto& rt : renderTargets_) rt.Reset();
    depthStencil_.Reset();
    backBuffer_.reset();
    autoDepth_.reset();
    // The count can restart at zero because Reset comes here only when no blocking object is left.
    videoMemoryUsed_ = 0;
}

// Needs pp_ and the surfaces from CreateSwapChainSurfaces. Target 0 and the depth binding point to
// those surfaces, with no depth bound if autoDepth_ is null. Viewport and scissor cover the whole
// back buffer, and kDirtyAll makes the next draw rebuild its whole call.
void Device::ResetStateToDefaults()
{
    for (auto& rt : renderTargets_) rt.Reset();
    renderTargets_[0].Reset(backBuffer_.get());
    depthStencil_.Reset(autoDepth_.get());
    D3DVIEWPORT9 viewport = {0, 0, pp_.BackBufferWidth, pp_.BackBufferHeight, 0.0f, 1.0f};
    RECT scissor = {0, 0, LONG(pp_.BackBufferWidth), LONG(pp_.BackBufferHeight)};
    state_ = DeviceState{};
    state_.SetDefaults(pp_.EnableAutoDepthStencil != FALSE, viewport, scissor);
    fvfDeclarations_.clear();
    inScene_ = false;
    dirty_ = kDirtyAll;
}

void Device::SimulateFocusLoss(bool lost)
{
    focusLossSimulated_ = lost;
    UpdateLostState();
}

void Device::UpdateLostState()
{
    const bool focused =
        !focusLossSimulated_ && (!FullScreen() || host_link::WindowHasFocus(PresentWindow()));
    if (!lost_ && !focused) {
        lost_ = true;
        needsReset_ = false;
        // A lost full-screen device gives the display back.
        if (hostFullScreen_) {
            host_link::LeaveFullScreen(PresentWindow());
            hostFullScreen_ = false;
        }
    } else if (lost_ && focused) {
        lost_ = false;
        needsReset_ = true;
    }
    // A GPU that lost its context (a driver reset) needs a Reset, which makes a new one.
    if (!backendLost_ && backend_ && backend_->DeviceLost()) {
        backendLost_ = true;
        needsReset_ = true;
    }
}

// Polls the focus first so that the answer is current. A program that calls this in a loop sees
// D3DERR_DEVICELOST, then D3DERR_DEVICENOTRESET once the focus is back, and D3D_OK after a
// successful Reset.
HRESULT Device::TestCooperativeLevel()
{
    UpdateLostState();
    if (lost_) return D3DERR_DEVICELOST;
    if (needsReset_) return D3DERR_DEVICENOTRESET;
    return D3D_OK;
}

HRESULT Device::Reset(D3DPRESENT_PARAMETERS* pp)
{
    if (!pp) return D3DERR_INVALIDCALL;
    UpdateLostState();
    if (lost_) return D3DERR_DEVICELOST;
    // From here on a failure leaves the device waiting for a successful Reset.
    if (FaultInjector* faults = InstalledFaultInjector()) {
        HRESULT injected = faults->TakeResetFailure();
        if (FAILED(injected)) {
            needsReset_ = true;
            return injected;
        }
    }
    if (resetBlockers_ > 0 || recording_) {
        needsReset_ = true;
        return D3DERR_INVALIDCALL;
    }
    D3DPRESENT_PARAMETERS params = *pp;
    HRESULT hr = d3d_->ValidatePresentParameters(adapter_, type_.type, focus_, &params);
    if (FAILED(hr)) {
        needsReset_ = true;
        return D3DERR_INVALIDCALL;
    }

    // Unbind everything first: the old back buffer must not be referenced when it goes.
    state_ = DeviceState{};
    fvfDeclarations_.clear();
    ReleaseSwapChainSurfaces();

    const Adapter* adapter = d3d_->FindAdapter(adapter_);
    const bool wasFullScreen = hostFullScreen_;
    const HWND oldWindow = PresentWindow();
    pp_ = params;
    if (wasFullScreen && (pp_.Windowed || PresentWindow() != oldWindow)) {
        host_link::LeaveFullScreen(oldWindow);
        hostFullScreen_ = false;
    }
    if (FullScreen() && adapter && adapter->hostDisplay) {
        D3DDISPLAYMODE mode = {pp_.BackBufferWidth, pp_.BackBufferHeight, pp_.FullScreen_RefreshRateInHz,
                               DisplayFormatOf(pp_.BackBufferFormat)};
        if (!host_link::EnterFullScreen(PresentWindow(), adapter->hostIndex, mode)) {
            needsReset_ = true;
            return D3DERR_INVALIDCALL;
        }
        hostFullScreen_ = true;
    }
    if (backendLost_) {
        // Resources that survive a Reset are mirrored again from their CPU copies.
        std::unique_ptr<DeviceBackend> fresh = CreateBackend(type_, host_link::NativeDisplay(PresentWindow()));
        if (!fresh) {
            needsReset_ = true;
            return D3DERR_DRIVERINTERNALERROR;
        }
        backend_ = std::move(fresh);
        backendLost_ = false;
    }
    hr = CreateSwapChainSurfaces();
    if (FAILED(hr)) {
        needsReset_ = true;
        return hr;
    }
    ResetStateToDefaults();
    *pp = params;
    needsReset_ = false;
    lastPresentVBlank_ = -1;
    return D3D_OK;
}

// In full screen the mode follows the present parameters. If they give no refresh rate, the
// highest one the adapter lists for the same size and format is reported; it stays 0 if none
// matches, and RasterAt then assumes 60 Hz. A windowed device reports the adapter's current mode.
D3DDISPLAYMODE Device::DisplayMode() const
{
    if (FullScreen()) {
        UINT rate = pp_.FullScreen_RefreshRateInHz;
        if (rate == 0) {
            if (const Adapter* adapter = d3d_->FindAdapter(adapter_)) {
                for (const D3DDISPLAYMODE& m : adapter->modes)
                    if (m.Width == pp_.BackBufferWidth && m.Height == pp_.BackBufferHeight &&
                        m.Format == DisplayFormatOf(pp_.BackBufferFormat))
                        rate = std::max(rate, m.RefreshRate);
            }
        }
        return {pp_.BackBufferWidth, pp_.BackBufferHeight, rate, DisplayFormatOf(pp_.BackBufferFormat)};
    }
    return d3d_->CurrentMode(adapter_);
}

HRESULT Device::RasterStatus(D3DRASTER_STATUS* status)
{
    if (!status) return D3DERR_INVALIDCALL;
    if (FaultInjector* faults = InstalledFaultInjector(); faults && faults->RasterStatusFails())
        return D3DERR_INVALIDCALL;
    if (platform::GetOptions().immediateVBlank) {
        *status = {TRUE, 0};
        return D3D_OK;
    }
    const D3DDISPLAYMODE mode = DisplayMode();
    const UINT height = mode.Height ? mode.Height : pp_.BackBufferHeight;
    std::int64_t now = NowNanoseconds();
    // A program that waits for the blank asks again and again: far from it, the call gives
    // the CPU away for a while (at most 1 ms, and never within 3 ms of the blank), and
    // answers for the moment it returns.
    const std::int64_t periodNs = 1000000000LL / (mode.RefreshRate ? mode.RefreshRate : 60);
    const std::int64_t toBlank = periodNs - now % periodNs;
    constexpr std::int64_t kMillisecond = 1000000;
    if (!RasterAt(now, mode.RefreshRate, height).inVBlank && toBlank > 3 * kMillisecond) {
        std::this_thread::sleep_for(std::chrono::nanoseconds(std::min(kMillisecond, toBlank - 3 * kMillisecond)));
        now = NowNanoseconds();
    }
    const RasterPosition p = RasterAt(now, mode.RefreshRate, height);
    *status = {p.inVBlank ? TRUE : FALSE, p.scanLine};
    return D3D_OK;
}

HRESULT Device::GetRasterStatus(UINT swapChain, D3DRASTER_STATUS* status)
{
    if (swapChain != 0) return D3DERR_INVALIDCALL;
    return RasterStatus(status);
}

void Device::WaitForVBlanks(UINT intervals)
{
    if (intervals == 0 || platform::GetOptions().immediateVBlank) return;
    const D3DDISPLAYMODE mode = DisplayMode();
    const std::int64_t periodNs = 1000000000LL / (mode.RefreshRate ? mode.RefreshRate : 60);
    const std::int64_t now = NowNanoseconds();
    const RasterPosition p = RasterAt(now, mode.RefreshRate, mode.Height);
    std::int64_t target = p.inVBlank ? p.period : p.period + 1;
    if (lastPresentVBlank_ >= 0) target = std::max(target, lastPresentVBlank_ + std::int64_t(intervals));
    const std::int64_t wake = target * periodNs;
    if (wake > now) std::this_thread::sleep_for(std::chrono::nanoseconds(wake - now));
    lastPresentVBlank_ = target;
}

HRESULT Device::PresentFrame(const RECT* src, const RECT* dst, HWND overrideWindow)
{
    UpdateLostState();
    if (lost_ || needsReset_) return D3DERR_DEVICELOST;
    if (FullScreen() && (src || dst || overrideWindow)) return D3DERR_INVALIDCALL;
    HWND window = overrideWindow ? overrideWindow : PresentWindow();
    Surface* back = backBuffer_.get();
    RECT s = {0, 0, LONG(back->desc().Width), LONG(back->desc().Height)};
    if (src) {
        if (src->left < 0 || src->top < 0 || src->right > s.right || src->bottom > s.bottom ||
            src->left >= src->right || src->top >= src->bottom)
            return D3DERR_INVALIDCALL;
        s = *src;
    }
    // The vertical blanks the present interval asks to wait for.
    const UINT intervals = (FullScreen() || pp_.PresentationInterval != D3DPRESENT_INTERVAL_IMMEDIATE)
                               ? IntervalCount(pp_.PresentationInterval)
                               : 0;
    if (PresentOnDevice(window, s, dst, intervals)) return D3D_OK;
    nativeWindows_.NotUsed(window);
    back->SyncForCpu();

    // The back buffer (or its source rectangle) as 0xAARRGGBB pixels.
    const UINT width = UINT(s.right - s.left), height = UINT(s.bottom - s.top);
    raster::Surface view = back->view();
    // What is shown of a multisampled back buffer is the average of each pixel's samples.
    if (view.samples > 1 && !Resolve(back->view(), &presentResolve_, &view)) return D3DERR_INVALIDCALL;
    const raster::FormatInfo* format = raster::FindFormat(view.format);
    if (!format || format->kind == raster::FormatClass::Compressed) return D3DERR_INVALIDCALL;
    view.bits += std::size_t(s.top) * view.pitch + std::size_t(s.left) * format->bytes;
    view.width = width;
    view.height = height;
    const bool cursor = FullScreen() && cursorVisible_ && !cursorPixels_.empty();
    // The rows go to the window as they are converted, except when the cursor is drawn
    // over the whole frame first. Buffers are kept from frame to frame (a new one would be
    // mapped and faulted in on every Present).
    std::vector<std::uint32_t>& pixels = presentPixels_;
    pixels.resize(cursor ? std::size_t(width) * height : width);
    std::function<const std::uint32_t*(UINT)> sourceRow;
    if (cursor) {
        if (!raster::ConvertToA8R8G8B8(view, pixels.data(), width * 4)) return D3DERR_INVALIDCALL;
        sourceRow = [&](UINT y) { return pixels.data() + std::size_t(y) * width; };
    } else if (view.format == D3DFMT_A8R8G8B8 && view.pitch % 4 == 0 &&
               reinterpret_cast<std::uintptr_t>(view.bits) % alignof(std::uint32_t) == 0) {
        sourceRow = [&](UINT y) { return reinterpret_cast<const std::uint32_t*>(view.bits + std::size_t(y) * view.pitch); };
    } else {
        // Row 0 first, so that a frame that cannot be converted fails here.
        raster::Surface first = view;
        first.height = 1;
        if (!raster::ConvertToA8R8G8B8(first, pixels.data(), width * 4)) return D3DERR_INVALIDCALL;
        UINT converted = 0;
        sourceRow = [&, converted](UINT y) mutable {
            if (y != converted) {
                raster::Surface row = view;
                row.bits += std::size_t(y) * view.pitch;
                row.height = 1;
                raster::ConvertToA8R8G8B8(row, pixels.data(), width * 4);
                converted = y;
            }
            return static_cast<const std::uint32_t*>(pixels.data());
        };
    }
    if (cursor) {
        // The device cursor, alpha-blended over the frame at the cursor's hot spot.
        const int x0 = cursorX_ - int(cursorHotX_), y0 = cursorY_ - int(cursorHotY_);
        for (UINT cy = 0; cy < cursorHeight_; ++cy) {
            const int y = y0 + int(cy);
            if (y < 0 || y >= int(height)) continue;
            for (UINT cx = 0; cx < cursorWidth_; ++cx) {
                const int x = x0 + int(cx);
                if (x < 0 || x >= int(width)) continue;
                const std::uint32_t c = cursorPixels_[std::size_t(cy) * cursorWidth_ + cx];
                const std::uint32_t a = c >> 24;
                if (a == 0) continue;
                std::uint32_t& d = pixels[std::size_t(y) * width + x];
                std::uint32_t out = 0xFF000000u;
                for (int shift = 0; shift < 24; shift += 8) {
                    const std::uint32_t sc = (c >> shift) & 0xFF, dc = (d >> shift) & 0xFF;
                    out |= ((sc * a + dc * (255 - a) + 127) / 255) << shift;
                }
                d = out;
            }
        }
    }

    WaitForVBlanks(intervals);
    if (!host_link::PresentToWindow(window, sourceRow, width, height, dst)) {
        // A minimized window shows nothing; that is not an error of Present.
        if (!host_link::IsWindowValid(window)) return D3DERR_INVALIDCALL;
    }
    host_link::FramePresented(window);
    return D3D_OK;
}

HRESULT Device::Present(CONST RECT* src, CONST RECT* dst, HWND overrideWindow, CONST RGNDATA*)
{
    return PresentFrame(src, dst, overrideWindow);
}

HRESULT Device::GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** out)
{
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    if (swapChain != 0) return D3DERR_INVALIDCALL;
    return swapChain_->GetBackBuffer(index, type, out);
}

// The caller gets a reference of its own to release, while swapChain_ keeps owning the object.
HRESULT Device::GetSwapChain(UINT index, IDirect3DSwapChain9** out)
{
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    if (index != 0) return D3DERR_INVALIDCALL;
    swapChain_->AddRef();
    *out = swapChain_.get();
    return D3D_OK;
}

UINT Device::GetNumberOfSwapChains() { return 1; }

HRESULT Device::CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS*, IDirect3DSwapChain9** out)
{
    // One swap chain per device: additional swap chains are not supported.
    if (out) *out = nullptr;
    return D3DERR_NOTAVAILABLE;
}

UINT Device::GetAvailableTextureMem()
{
    // Clamped at zero because TakeVideoMemory lets the total pass the limit. One 1920 x 1080
    // surface of 4 bytes per pixel takes 8294400 bytes, which leaves 504 MB after rounding down.
    const std::size_t left = videoMemoryUsed_ < kVideoMemory ? kVideoMemory - videoMemoryUsed_ : 0;
    return UINT(left & ~std::size_t(0xFFFFF));  // rounded to the nearest MB below, as drivers report it
}

HRESULT Device::EvictManagedResources()
{
    // Managed resources live in system memory only: there is nothing to evict.
    return D3D_OK;
}

HRESULT Device::GetDirect3D(IDirect3D9** out)
{
    if (!out) return D3DERR_INVALIDCALL;
    d3d_->AddRef();
    *out = d3d_;
    return D3D_OK;
}

HRESULT Device::GetDeviceCaps(D3DCAPS9* caps)
{
    if (!caps) return D3DERR_INVALIDCALL;
    *caps = type_.caps;
    return D3D_OK;
}

HRESULT Device::GetDisplayMode(UINT swapChain, D3DDISPLAYMODE* mode)
{
    if (swapChain != 0 || !mode) return D3DERR_INVALIDCALL;
    *mode = DisplayMode();
    return D3D_OK;
}

HRESULT Device::GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* params)
{
    if (!params) return D3DERR_INVALIDCALL;
    *params = {adapter_, type_.type, focus_, behavior_};
    return D3D_OK;
}

HRESULT Device::SetCursorProperties(UINT hotX, UINT hotY, IDirect3DSurface9* bitmap)
{
    Surface* surface = AsSurface(bitmap);
    if (!surface || surface->desc().Format != D3DFMT_A8R8G8B8) return D3DERR_INVALIDCALL;
    const D3DSURFACE_DESC& desc = surface->desc();
    if (hotX >= desc.Width || hotY >= desc.Height) return D3DERR_INVALIDCALL;
    D3DLOCKED_RECT locked;
    if (FAILED(surface->LockInternal(&locked, nullptr, D3DLOCK_READONLY))) return D3DERR_INVALIDCALL;
    cursorPixels_.resize(std::size_t(desc.Width) * desc.Height);
    for (UINT y = 0; y < desc.Height; ++y)
        std::memcpy(&cursorPixels_[std::size_t(y) * desc.Width], static_cast<BYTE*>(locked.pBits) + y * locked.Pitch,
                    desc.Width * 4);
    surface->UnlockRect();
    cursorWidth_ = desc.Width;
    cursorHeight_ = desc.Height;
    cursorHotX_ = hotX;
    cursorHotY_ = hotY;
    return D3D_OK;
}

// Only stores the position; it takes effect when PresentFrame next blends the cursor.
void Device::SetCursorPosition(int x, int y, DWORD)
{
    cursorX_ = x;
    cursorY_ = y;
}

// Returns the previous setting. PresentFrame also needs full screen and a cursor image before it
// draws one.
BOOL Device::ShowCursor(BOOL show)
{
    BOOL was = cursorVisible_ ? TRUE : FALSE;
    cursorVisible_ = show != FALSE;
    return was;
}

HRESULT Device::SetDialogBoxMode(BOOL enable)
{
    // Dialogs need a lockable back buffer in full-screen operation; windows draw over the
    // frame on their own, so only the rule is checked.
    if (enable && FullScreen() && !(pp_.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER)) return D3DERR_INVALIDCALL;
    dialogBoxMode_ = enable != FALSE;
    return D3D_OK;
}

void Device::SetGammaRamp(UINT, DWORD, CONST D3DGAMMARAMP*)
{
    // No D3DCAPS2_FULLSCREENGAMMA: the API ignores gamma ramps on such devices.
}

void Device::GetGammaRamp(UINT, D3DGAMMARAMP* ramp)
{
    if (!ramp) return;
    // A straight ramp: multiplying by 257 spreads 8 bits evenly over 16, so 128 becomes 32896 and
    // 255 becomes 65535.
    for (int i = 0; i < 256; ++i) ramp->red[i] = ramp->green[i] = ramp->blue[i] = WORD(i * 257);
}

// ---------------------------------------------------------------------------------------
// Swap chain

HRESULT SwapChain::Present(CONST RECT* src, CONST RECT* dst, HWND overrideWindow, CONST RGNDATA*, DWORD)
{
    return device_->PresentFrame(src, dst, overrideWindow);
}

HRESULT SwapChain::GetFrontBufferData(IDirect3DSurface9* dest) { return device_->GetFrontBufferData(0, dest); }

// The program sees as many back buffers as its parameters state. With a BackBufferCount of 2,
// indices 0 and 1 both succeed and give the same surface, and each call adds a reference that the
// caller must release.
HRESULT SwapChain::GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** out)
{
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    if (index >= device_->presentParameters().BackBufferCount || type != D3DBACKBUFFER_TYPE_MONO)
        return D3DERR_INVALIDCALL;
    // Every back buffer of the chain is the one surface: the rasterizer draws into it and
    // Present copies it out, so the flip needs no second buffer.
    Surface* back = device_->backBuffer();
    back->AddRef();
    *out = back;
    return D3D_OK;
}

HRESULT SwapChain::GetRasterStatus(D3DRASTER_STATUS* status) { return device_->RasterStatus(status); }

HRESULT SwapChain::GetDisplayMode(D3DDISPLAYMODE* mode)
{
    if (!mode) return D3DERR_INVALIDCALL;
    *mode = device_->DisplayMode();
    return D3D_OK;
}

HRESULT SwapChain::GetPresentParameters(D3DPRESENT_PARAMETERS* pp)
{
    if (!pp) return D3DERR_INVALIDCALL;
    *pp = device_->presentParameters();
    return D3D_OK;
}

}  // namespace d3d9
