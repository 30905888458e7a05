// The device: bring-up with the reference fallback, reset, teardown, the present
// parameters, the device line and the validate-device callback; and the initial choice of
// settings, which the bring-up's fallback uses again.
#include <cstring>

#include "app/render_app.h"
#include "device/initial_choice.h"
#include "util/device_cursor.h"
#include "util/frame_timer.h"
#include "util/media_search.h"

// Turns the current settings into a working Direct3D 9 device, resets it and takes it down.
// BringUpDevice fixes the window mode, fills the present parameters, creates the device and runs
// the create and reset hooks; a failure there tears the device down and may lead to a second
// attempt on the reference device. ResetDevice keeps the device and runs only the lost and reset
// hooks. A flag is set after its hook succeeds and cleared before the counterpart runs, which is
// how the teardown knows what remains to be undone.
static_assert(AppError::NoUsableDevice == kNoUsableDevice);

namespace {

// The same table serves device creation and the validate-device callback.
DWORD BehaviorFlagsOf(VertexProcessingType type)
{
    switch (type) {
    case SOFTWARE_VP: return D3DCREATE_SOFTWARE_VERTEXPROCESSING;
    case MIXED_VP: return D3DCREATE_MIXED_VERTEXPROCESSING;
    case HARDWARE_VP: return D3DCREATE_HARDWARE_VERTEXPROCESSING;
    // Direct3D 9 accepts the pure-device flag only together with hardware vertex processing, so
    // both bits are needed.
    case PURE_HARDWARE_VP: return D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE;
    default: return 0;
    }
}

// The Win32 file-not-found error as a result code: a media file is missing.
constexpr HRESULT kFileNotFound = static_cast<HRESULT>(0x80070002u);

LONG WidthOf(const RECT& r) { return r.right - r.left; }
LONG HeightOf(const RECT& r) { return r.bottom - r.top; }

}  // namespace

// The enumerator takes a plain function pointer, so the object is reached through appInstance;
// without one the combination is refused. Any success code from the hook accepts it.
bool CRenderApp::ValidateDeviceCallback(const D3DCAPS9* caps, VertexProcessingType type, D3DFORMAT backBufferFormat)
{
    if (!appInstance)
        return false;
    return SUCCEEDED(appInstance->OnValidateDevice(caps, BehaviorFlagsOf(type), backBufferFormat));
}

void CRenderApp::FillPresentParameters()
{
    if (windowed) {
        presentParams.BackBufferWidth = static_cast<UINT>(WidthOf(clientRect));
        presentParams.BackBufferHeight = static_cast<UINT>(HeightOf(clientRect));
        presentParams.FullScreen_RefreshRateInHz = 0;
    } else {
        D3DDISPLAYMODE mode = settings.CurrentDisplayMode();
        presentParams.BackBufferWidth = mode.Width;
        presentParams.BackBufferHeight = mode.Height;
        presentParams.FullScreen_RefreshRateInHz = settings.fullScreenChoice.displayMode.RefreshRate;
    }
    presentParams.BackBufferFormat = settings.CurrentBackBufferFormat();
    presentParams.BackBufferCount = 1;
    presentParams.MultiSampleType = settings.CurrentMultisampleType();
    presentParams.MultiSampleQuality = settings.CurrentMultisampleQuality();
    // After Present the back buffer's contents are undefined, so a scene must redraw the whole
    // picture every frame.
    presentParams.SwapEffect = D3DSWAPEFFECT_DISCARD;
    presentParams.hDeviceWindow = mainWindow;
    presentParams.Windowed = settings.windowed ? TRUE : FALSE;
    presentParams.EnableAutoDepthStencil = enumerator.needsDepthBuffer ? TRUE : FALSE;
    if (enumerator.needsDepthBuffer)
        presentParams.AutoDepthStencilFormat = settings.CurrentDepthStencilFormat();
    presentParams.Flags = enumerator.needsDepthBuffer ? D3DPRESENTFLAG_DISCARD_DEPTHSTENCIL : 0;
    presentParams.PresentationInterval = settings.CurrentPresentInterval();
}

HRESULT CRenderApp::BringUpDevice()
{
    AdapterEntry* adapter = settings.CurrentAdapter();
    DeviceEntry* deviceEntry = settings.CurrentDevice();
    // Must come before the window adjustment and the present parameters, which both depend on the
    // mode.
    windowed = settings.windowed;
    // A half that no choice filled cannot make a device.
    if (!adapter || !deviceEntry || !settings.CurrentCombo() || !direct3d)
        return AppError::NoUsableDevice;

    AdjustWindowForMode();
    FillPresentParameters();

    // This capability marks a reference device that renders nothing; the user is warned, but
    // creation goes on.
    if (deviceEntry->caps.PrimitiveMiscCaps & D3DPMISCCAPS_NULLREFERENCE)
        ReportError(AppError::ReducedReferenceDevice, ErrorReaction::Warn);

    DWORD flags = BehaviorFlagsOf(settings.CurrentVertexProcessing());
    device = nullptr;
    HRESULT hr = direct3d->CreateDevice(settings.CurrentAdapterOrdinal(), deviceEntry->deviceType, focusWindow, flags,
                                        &presentParams, &device);
    if (FAILED(hr)) {
        device = nullptr;
    } else {
        if (windowed)
            PlaceWindowAtWindowedRect();
        device->GetDeviceCaps(&deviceCaps);
        // ComposeDeviceLine reads behaviorFlags, so they are stored first. Caps, device line and
        // back-buffer description are filled before the hooks, which may use them.
        behaviorFlags = flags;
        ComposeDeviceLine();
        ReadBackBufferDesc();
        ApplyCursorSettings();

        hr = OnCreateDeviceObjects();
        if (FAILED(hr)) {
            // The create hook may have failed halfway, so the destroy hook must cope with objects
            // that were never made.
            OnDestroyDeviceObjects();
        } else {
            // From here the destroy hook is owed: if the reset hook fails, the lost hook runs
            // below and TearDownDevice does the rest.
            deviceObjectsCreated = true;
            hr = OnResetDeviceObjects();
            if (FAILED(hr)) {
                OnLostDeviceObjects();
            } else {
                deviceObjectsReset = true;
                return S_OK;
            }
        }
        TearDownDevice();
        // A leak report during the teardown has closed the program.
        if (!direct3d)
            return hr;
    }

    // The reference fallback: once, from a hardware device, never for missing media.
    if (hr != AppError::RequiredMediaMissing && hr != kFileNotFound && deviceEntry->deviceType == D3DDEVTYPE_HAL &&
        PickWindowedChoice(false, true)) {
        windowed = true;
        AdjustWindowForMode();
        PlaceWindowAtWindowedRect();
        ReportError(hr, ErrorReaction::WarnSwitchToReference);
        return BringUpDevice();
    }
    return hr;
}

// Applies presentParams as they stand, so the caller updates them first. If Reset fails, the lost
// hook has already run and its flag is clear, while the created objects are still owed their
// destroy hook.
HRESULT CRenderApp::ResetDevice()
{
    if (!device)
        return D3DERR_INVALIDCALL;
    if (deviceObjectsReset) {
        deviceObjectsReset = false;
        // Reset fails while default-pool resources are alive, so the lost hook must release them
        // first.
        OnLostDeviceObjects();
    }
    if (HRESULT hr = device->Reset(&presentParams); FAILED(hr))
        return hr;

    ReadBackBufferDesc();
    ApplyCursorSettings();

    if (HRESULT hr = OnResetDeviceObjects(); FAILED(hr)) {
        OnLostDeviceObjects();
        return hr;
    }
    deviceObjectsReset = true;
    StepOnceIfTimeStopped();
    return S_OK;
}

void CRenderApp::StepOnceIfTimeStopped()
{
    // With scene time stopped the next frame still runs OnUpdateFrame once, at a fresh
    // frozen time, so the scene matches the new device.
    if (!sceneTimeRunning) {
        stepOnce = true;
        FrameTimer(TimerCommand::Start);
        FrameTimer(TimerCommand::Stop);
    }
}

void CRenderApp::TearDownDevice()
{
    if (!device)
        return;
    if (deviceObjectsReset) {
        deviceObjectsReset = false;
        OnLostDeviceObjects();
    }
    if (deviceObjectsCreated) {
        deviceObjectsCreated = false;
        OnDestroyDeviceObjects();
    }
    // Release returns the number of references left. Resources such as textures hold one on their
    // device, so an object the hooks did not free shows up here as a count above zero.
    ULONG remaining = device->Release();
    // Cleared before the report: its close request finds no device to release again.
    device = nullptr;
    if (remaining > 0)
        ReportError(AppError::ObjectsStillReferenced, ErrorReaction::Exit);
}

void CRenderApp::ComposeDeviceLine()
{
    D3DDEVTYPE type = settings.CurrentDeviceType();
    bool hal = type == D3DDEVTYPE_HAL;
    const char* typeName = hal ? "HAL" : type == D3DDEVTYPE_REF ? "REF" : type == D3DDEVTYPE_SW ? "SW" : "";

    const char* label = "";
    // A pure device has both bits set, so it must be tested before plain hardware processing,
    // which would match it too.
    if ((behaviorFlags & D3DCREATE_HARDWARE_VERTEXPROCESSING) && (behaviorFlags & D3DCREATE_PUREDEVICE))
        label = hal ? " (pure hw vp)" : " (simulated pure hw vp)";
    else if (behaviorFlags & D3DCREATE_HARDWARE_VERTEXPROCESSING)
        label = hal ? " (hw vp)" : " (simulated hw vp)";
    else if (behaviorFlags & D3DCREATE_MIXED_VERTEXPROCESSING)
        label = hal ? " (mixed vp)" : " (simulated mixed vp)";
    else if (behaviorFlags & D3DCREATE_SOFTWARE_VERTEXPROCESSING)
        label = " (sw vp)";

    deviceLine[0] = '\0';
    std::strncat(deviceLine, typeName, kLineCapacity - 1);
    // strncat writes its terminator beyond the given count, so one byte is kept back: after "HAL
    // (hw vp)", 11 characters, 90 - 1 - 11 = 78 may still follow.
    std::strncat(deviceLine, label, kLineCapacity - 1 - std::strlen(deviceLine));
    if (hal) {
        char szDescription[512];
        CopyToAnsi(szDescription, settings.CurrentAdapter()->identifier.Description, 512);
        std::strncat(deviceLine, ": ", kLineCapacity - 1 - std::strlen(deviceLine));
        std::strncat(deviceLine, szDescription, kLineCapacity - 1 - std::strlen(deviceLine));
    }
}

void CRenderApp::ReadBackBufferDesc()
{
    IDirect3DSurface9* backBuffer = nullptr;
    if (SUCCEEDED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer)) && backBuffer) {
        backBuffer->GetDesc(&backBufferDesc);
        // GetBackBuffer added a reference; kept, it would make the next Reset fail and the
        // teardown report a leak.
        backBuffer->Release();
    }
}

void CRenderApp::ApplyCursorSettings()
{
    if (deviceCursorInFullScreen && !windowed) {
        auto cursor = reinterpret_cast<HCURSOR>(static_cast<ULONG_PTR>(GetClassLongA(mainWindow, GCL_HCURSOR)));
        ApplyDeviceCursor(device, cursor, TRUE);  // the result is not examined
        device->ShowCursor(TRUE);
    }
    if (confineCursorInFullScreen) {
        if (!windowed) {
            RECT windowRect{};
            GetWindowRect(mainWindow, &windowRect);
            ClipCursor(&windowRect);
        } else {
            // The clip rectangle is shared by the whole desktop, so returning to windowed
            // operation has to lift it.
            ClipCursor(nullptr);
        }
    }
}

void CRenderApp::PlaceWindowAtWindowedRect()
{
    SetWindowPos(mainWindow, HWND_NOTOPMOST, windowedRect.left, windowedRect.top, WidthOf(windowedRect),
                 HeightOf(windowedRect), SWP_SHOWWINDOW);
}

bool CRenderApp::PickWindowedChoice(bool requireHal, bool requireRef)
{
    // The :: is needed: unqualified, the name would find this member, whose parameters do not
    // match.
    return ::PickWindowedChoice(direct3d, enumerator, settings, requireHal, requireRef);
}

bool CRenderApp::PickFullScreenChoice(bool requireHal, bool requireRef)
{
    return ::PickFullScreenChoice(direct3d, enumerator, settings, requireHal, requireRef);
}

HRESULT CRenderApp::PickInitialSettings()
{
    return ::PickInitialSettings(direct3d, enumerator, settings, preferFullScreenAtStart);
}
