// CRenderApp: the application object of the framework. It owns the Direct3D object, the
// device, the main window and the render loop, and it calls a fixed set of virtual hooks
// through which a derived class supplies its scene. One object exists per process.
//
// Hook order, as the shell guarantees it:
//   start        OnValidateDevice (during enumeration), OnInitScene, then the bring-up:
//                AdjustWindowForMode, CreateDevice, OnCreateDeviceObjects, OnResetDeviceObjects
//   each frame   OnUpdateFrame (while scene time runs, or once after a step), OnRender,
//                UpdateFrameStats, Present
//   paint        OnRender, Present (windowed, while inactive)
//   reset        OnLostDeviceObjects (if owed), Reset, OnResetDeviceObjects
//   re-creation  OnLostDeviceObjects (if owed), OnDestroyDeviceObjects (if owed), release,
//                then the bring-up
//   close        OnLostDeviceObjects (if owed), OnDestroyDeviceObjects (if owed), device and
//                Direct3D object released, OnShutdown
// Two flags (deviceObjectsCreated, deviceObjectsReset) record which hooks are owed, so no
// create/destroy or reset/lost pair is ever unbalanced.
//
// Everything runs on the thread of the message loop.
#pragma once

#include "d3d9.h"
#include "device/device_enumerator.h"
#include "device/device_settings.h"
#include "resources/resource.h"
#include "windows.h"

// The shell's own failure codes: severity set, facility 0x200, codes 1 to 13.
namespace AppError {
inline constexpr HRESULT Make(unsigned code) { return static_cast<HRESULT>(0x82000000u | code); }
inline constexpr HRESULT Direct3DUnavailable = Make(0x01);
inline constexpr HRESULT NoUsableDevice = Make(0x03);
inline constexpr HRESULT DesktopFormatUnusable = Make(0x04);
inline constexpr HRESULT NoAcceleratedDevice = Make(0x05);
inline constexpr HRESULT AcceleratorLacksFeatures = Make(0x06);
inline constexpr HRESULT AcceleratorCannotWindow = Make(0x07);
inline constexpr HRESULT AcceleratorCannotWindowOnDesktop = Make(0x08);
inline constexpr HRESULT AcceleratorLacksFeaturesOnDesktop = Make(0x09);
inline constexpr HRESULT ObjectsStillReferenced = Make(0x0A);
inline constexpr HRESULT RequiredMediaMissing = Make(0x0B);
inline constexpr HRESULT DeviceResetFailed = Make(0x0C);
inline constexpr HRESULT ReducedReferenceDevice = Make(0x0D);
}  // namespace AppError

// What ReportError does after choosing the text. Any other value behaves as Warn.
enum class ErrorReaction : int {
    Warn = 0,                   // a warning box; the program goes on
    Exit = 1,                   // an error box with the exit sentence, then WM_CLOSE to the window
    WarnSwitchToReference = 2,  // a warning box with the reference-rasterizer sentence
};

// Commands of menu 141 and accelerator table 113, numbered where the resources are.
inline constexpr WORD CommandConfigureDisplay = IDM_CHANGEDEVICE;
inline constexpr WORD CommandToggleFullScreen = IDM_TOGGLEFULLSCREEN;
inline constexpr WORD CommandExit = IDM_EXIT;
static_assert(CommandConfigureDisplay == 40002 && CommandToggleFullScreen == 40003 && CommandExit == 40006);

// Texts are 90 characters with the terminator.
inline constexpr int kLineCapacity = 90;

class CRenderApp {
public:
    CRenderApp();
    CRenderApp(const CRenderApp&) = delete;
    CRenderApp& operator=(const CRenderApp&) = delete;

    // Virtual operations, in slot order.
    virtual HRESULT AdjustWindowForMode();  // 0: style and menu for the current `windowed`
    virtual void UpdateFrameStats();        // 1: frame-rate sampling and frameRateLine

protected:
    virtual HRESULT OnValidateDevice(const D3DCAPS9* caps, DWORD behaviorFlags, D3DFORMAT backBufferFormat);  // 2
    virtual HRESULT OnInitScene();             // 3
    virtual HRESULT OnCreateDeviceObjects();   // 4
    virtual HRESULT OnResetDeviceObjects();    // 5
    virtual HRESULT OnUpdateFrame();           // 6
    virtual HRESULT OnRender();                // 7
    virtual HRESULT OnLostDeviceObjects();     // 8
    virtual HRESULT OnDestroyDeviceObjects();  // 9
    virtual HRESULT OnShutdown();              // 10

public:
    virtual HRESULT Create(HINSTANCE instance);                                          // 11
    virtual INT Run();                                                                   // 12
    virtual LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);  // 13
    virtual void Pause(bool pause);                                                      // 14
    virtual ~CRenderApp();                                                               // 15

    // One render step: a lost device is tested and reset, otherwise a frame is drawn
    // and presented. A failure ends the program (Run closes the window).
    HRESULT RenderFrame();

    // Device bring-up, reset and teardown.
    HRESULT BringUpDevice();
    void FillPresentParameters();
    HRESULT ResetDevice();
    void TearDownDevice();
    static bool ValidateDeviceCallback(const D3DCAPS9* caps, VertexProcessingType type, D3DFORMAT backBufferFormat);

    // Window handling.
    HRESULT ApplyClientSizeChange();
    HRESULT ToggleWindowMode();
    HRESULT ChooseDeviceByDialog();

    // The initial choice (the windowed half, the full-screen half, and which is current).
    bool PickWindowedChoice(bool requireHal, bool requireRef);
    bool PickFullScreenChoice(bool requireHal, bool requireRef);
    HRESULT PickInitialSettings();

    // Shows the fixed text of `code` in a box captioned `title`; returns `code`. After the
    // first Exit report no further box of any kind appears.
    HRESULT ReportError(HRESULT code, ErrorReaction reaction);

    // The window procedure of the class "D3D Window": every message goes to the one object.
    static LRESULT CALLBACK ForwardingWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    // The one application object: set by the constructor, cleared by its destructor.
    static CRenderApp* appInstance;

    CDeviceEnumerator enumerator;  // a derived class sets its options in its constructor
    DeviceSettings settings;       // filled by Create
    bool windowed = true;          // copied from settings whenever a device is brought up
    bool active = false;           // true exactly while pauseCount is 0
    bool deviceLost = false;       // Present reported D3DERR_DEVICELOST
    bool minimized = false;
    bool maximized = false;
    bool sizeChangeSuspended = false;   // set only while ToggleWindowMode runs
    bool deviceObjectsCreated = false;  // OnDestroyDeviceObjects is owed
    bool deviceObjectsReset = false;    // OnLostDeviceObjects is owed
    bool sceneTimeRunning = true;       // scene time advances and OnUpdateFrame runs every frame
    bool stepOnce = false;              // run OnUpdateFrame once although scene time is stopped
    D3DPRESENT_PARAMETERS presentParams{};
    HWND mainWindow = nullptr;   // a derived class may set it before Create to use its own window
    HWND focusWindow = nullptr;  // Create sets it to mainWindow if still null
    HMENU savedMenu = nullptr;   // the menu taken off the window in full-screen operation
    IDirect3D9* direct3d = nullptr;       // owned
    IDirect3DDevice9* device = nullptr;   // owned
    D3DCAPS9 deviceCaps{};
    D3DSURFACE_DESC backBufferDesc{};     // back buffer 0 after each creation or reset
    DWORD behaviorFlags = 0;
    DWORD windowedStyle = 0;     // restored when returning to windowed operation
    RECT windowedRect{};         // window rectangle in windowed operation, screen coordinates
    RECT clientRect{};           // its size is the windowed back-buffer size
    FLOAT appTime = 0.0f;        // scene time of the current frame, seconds
    FLOAT elapsedTime = 0.0f;    // seconds since the previous frame
    FLOAT framesPerSecond = 0.0f;
    char deviceLine[kLineCapacity] = {};     // device type, vertex processing and, for HAL, the adapter
    char frameRateLine[kLineCapacity] = {};  // rewritten about once a second
    const char* title = "D3D9 Application";  // window title and caption of every message box
    INT width = 400;                          // client size of the window Create makes
    INT height = 300;
    bool deviceCursorInFullScreen = false;   // show the cursor through the device in full-screen operation
    bool confineCursorInFullScreen = false;  // confine the cursor to the window in full-screen operation
    bool preferFullScreenAtStart = false;    // start full-screen when a full-screen choice exists

    // The pause counter. It lives in the object (there is only one) so that an object
    // never inherits the pauses of one before it.
    INT pauseCount = 0;

private:
    void ComposeDeviceLine();
    void ReadBackBufferDesc();
    void ApplyCursorSettings();
    void PlaceWindowAtWindowedRect();
    void StepOnceIfTimeStopped();
    void CloseSequence(HWND window);
    HRESULT SwitchBackToWindowedAfterFailure(HRESULT code, bool towardsFullScreen);
};
