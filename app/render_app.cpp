// The application object: construction, the hooks' defaults, Create, the message and
// render loop, one render step, and pausing.
#include "app/render_app.h"

#include "util/frame_timer.h"

// Builds the application object and drives it from the creation of Direct3D and the window to the
// last message. Create enumerates devices, makes the window, picks settings and brings the device
// up, with the object paused until it ends. Run then alternates between messages and RenderFrame,
// which also recovers a lost device; a failure it returns makes Run close the window. The static
// appInstance lets the window procedure and the validate-device callback, which get no object
// pointer, reach the one object.
CRenderApp* CRenderApp::appInstance = nullptr;

namespace {

constexpr char kWindowClassName[] = "D3D Window";
constexpr DWORD kSleepWhileLostMs = 100;
// The interface version the program was written against; the runtime accepts it beside
// its own newer one.
constexpr UINT kSdkVersion = 31;

}  // namespace

CRenderApp::CRenderApp()
{
    appInstance = this;
    // A new object is paused until Create ends.
    Pause(true);
    confineCursorInFullScreen = false;
}

CRenderApp::~CRenderApp()
{
    // The device, the Direct3D object and the window went in the close handler.
    if (appInstance == this)
        appInstance = nullptr;
}

HRESULT CRenderApp::OnValidateDevice(const D3DCAPS9*, DWORD, D3DFORMAT) { return S_OK; }
HRESULT CRenderApp::OnInitScene() { return S_OK; }
HRESULT CRenderApp::OnCreateDeviceObjects() { return S_OK; }
HRESULT CRenderApp::OnResetDeviceObjects() { return S_OK; }
HRESULT CRenderApp::OnUpdateFrame() { return S_OK; }
HRESULT CRenderApp::OnRender() { return S_OK; }
HRESULT CRenderApp::OnLostDeviceObjects() { return S_OK; }
HRESULT CRenderApp::OnDestroyDeviceObjects() { return S_OK; }
HRESULT CRenderApp::OnShutdown() { return S_OK; }

LRESULT CALLBACK CRenderApp::ForwardingWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Messages can outlive the object only in a program that destroys it with its window
    // still open; they get the default behaviour then.
    if (!appInstance)
        return DefWindowProcA(window, message, wParam, lParam);
    return appInstance->HandleMessage(window, message, wParam, lParam);
}

HRESULT CRenderApp::Create(HINSTANCE instance)
{
    direct3d = Direct3DCreate9(kSdkVersion);
    if (!direct3d)
        return ReportError(AppError::Direct3DUnavailable, ErrorReaction::Exit);

    auto fail = [this](HRESULT code) {
        // BringUpDevice can return after a close request has already released the object. Clearing
        // the pointer here keeps the WM_CLOSE sent by ReportError from releasing it again.
        if (direct3d) {
            direct3d->Release();
            direct3d = nullptr;
        }
        return ReportError(code, ErrorReaction::Exit);
    };

    enumerator.SetDirect3D(direct3d);
    enumerator.validateDevice = ValidateDeviceCallback;
    if (HRESULT hr = enumerator.Enumerate(); FAILED(hr))
        return fail(hr);

    if (!mainWindow) {
        WNDCLASSA wc{};
        wc.style = 0;
        wc.lpfnWndProc = ForwardingWindowProc;
        wc.cbClsExtra = 0;
        wc.cbWndExtra = 0;
        wc.hInstance = instance;
        wc.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(IDI_MAIN_ICON));
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        wc.lpszMenuName = nullptr;
        wc.lpszClassName = kWindowClassName;
        RegisterClassA(&wc);

        windowedStyle = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
        RECT outer = {0, 0, width, height};
        // Grows the rectangle by frame and menu, so that the client area, not the window, measures
        // width by height.
        AdjustWindowRect(&outer, windowedStyle, TRUE);
        HMENU menu = LoadMenuA(instance, MAKEINTRESOURCEA(IDR_MENU));
        mainWindow = CreateWindowExA(0, kWindowClassName, title, windowedStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                                     outer.right - outer.left, outer.bottom - outer.top, nullptr, menu, instance,
                                     nullptr);
    }
    if (!focusWindow)
        focusWindow = mainWindow;

    windowedStyle = static_cast<DWORD>(GetWindowLongA(mainWindow, GWL_STYLE));
    GetWindowRect(mainWindow, &windowedRect);
    // FillPresentParameters takes the windowed back-buffer size from this rectangle, so it must be
    // read before the bring-up.
    GetClientRect(mainWindow, &clientRect);

    if (HRESULT hr = PickInitialSettings(); FAILED(hr))
        return fail(hr);

    FrameTimer(TimerCommand::Start);

    // No device exists yet, so this hook cannot create device objects.
    if (HRESULT hr = OnInitScene(); FAILED(hr))
        return fail(hr);

    if (HRESULT hr = BringUpDevice(); FAILED(hr))
        return fail(hr);

    // Balances the constructor's Pause(true): the count goes from 1 to 0 and the loop may render.
    // A failed Create never gets here and stays paused.
    Pause(false);
    return S_OK;
}

INT CRenderApp::Run()
{
    HACCEL accelerators = LoadAcceleratorsA(nullptr, MAKEINTRESOURCEA(IDR_MAIN_ACCEL));

    MSG msg{};
    msg.message = WM_NULL;
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);

    while (msg.message != WM_QUIT) {
        // While active the loop polls, so idle time goes to rendering; while paused GetMessageA
        // blocks and uses no processor time. It returns 0 for WM_QUIT, which then ends the loop
        // without being dispatched.
        bool taken = active ? PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE) != FALSE
                            : GetMessageA(&msg, nullptr, 0, 0) > 0;
        if (taken) {
            if (!accelerators || !mainWindow || !TranslateAcceleratorA(mainWindow, accelerators, &msg)) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
        } else {
            if (deviceLost)
                Sleep(kSleepWhileLostMs);
            if (active && FAILED(RenderFrame()))
                SendMessageA(mainWindow, WM_CLOSE, 0, 0);
        }
    }

    if (accelerators)
        DestroyAcceleratorTable(accelerators);
    return static_cast<INT>(msg.wParam);
}

HRESULT CRenderApp::RenderFrame()
{
    if (!device)
        return D3DERR_INVALIDCALL;
    if (deviceLost) {
        HRESULT hr = device->TestCooperativeLevel();
        if (hr == D3DERR_DEVICELOST)
            return S_OK;
        if (hr == D3DERR_DEVICENOTRESET) {
            // The desktop may have changed while the device was lost.
            if (windowed) {
                D3DDISPLAYMODE desktop{};
                direct3d->GetAdapterDisplayMode(settings.windowedChoice.adapter->ordinal, &desktop);
                settings.windowedChoice.displayMode = desktop;
                presentParams.BackBufferFormat = desktop.Format;
            }
            // deviceLost stays set and nothing is drawn in this step; the next call tests the
            // device again and only then clears it.
            return ResetDevice();
        }
        if (FAILED(hr))
            return hr;
        deviceLost = false;
    }

    float time = FrameTimer(TimerCommand::ReadAppTime);
    float elapsed = FrameTimer(TimerCommand::ReadElapsed);
    // Two reads within one timer tick give no elapsed time, so the step is skipped. With scene
    // time stopped, drawing goes on regardless.
    if (elapsed == 0.0f && sceneTimeRunning)
        return S_OK;

    if (sceneTimeRunning || stepOnce) {
        appTime = time;
        elapsedTime = elapsed;
        if (HRESULT hr = OnUpdateFrame(); FAILED(hr))
            return hr;
        stepOnce = false;
    }

    if (HRESULT hr = OnRender(); FAILED(hr))
        return hr;

    UpdateFrameStats();

    // The loss is only recorded here; the next call does the testing and the reset.
    if (device->Present(nullptr, nullptr, nullptr, nullptr) == D3DERR_DEVICELOST)
        deviceLost = true;
    return S_OK;
}

// Pauses nest: the constructor's pause plus another make 2, and the loop renders again only after
// two Pause(false) calls. The timer stops on the step from 0 to 1 and starts on reaching 0, but is
// left alone while scene time is stopped.
void CRenderApp::Pause(bool pause)
{
    pauseCount += pause ? 1 : -1;
    active = pauseCount == 0;
    if (pause && pauseCount == 1 && sceneTimeRunning)
        FrameTimer(TimerCommand::Stop);
    if (pauseCount == 0 && sceneTimeRunning)
        FrameTimer(TimerCommand::Start);
}
