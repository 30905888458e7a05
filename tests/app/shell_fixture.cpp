/*
 * Runs a CRenderApp on the headless host and turns what it does into text that tests can compare.
 * The scene and device hooks go through Result, which logs the call and hands out any failure
 * queued by Fail, while two flags check that create pairs with destroy and reset with lost.
 * ShellTest rebuilds the process-wide state around each test: shell state, box records and
 * adapters first, then the host. Tearing down goes from the windows to the backend and then to the
 * options and clock.
 */
#include "shell_fixture.h"

#include <cstdio>
#include <fstream>
#include <unistd.h>

#include "app/process_state.h"
#include "host/backend.h"
#include "host/options.h"
#include "win32/kernel/clock.h"
#include "win32/run_control.h"
#include "win32/window_manager.h"

RecordingApp::RecordingApp()
{
    title = "shell test";
    width = 320;
    height = 240;
    enumerator.needsDepthBuffer = true;
}

RecordingApp::~RecordingApp()
{
    // The close must happen here and not in the base destructor, where virtual calls no longer
    // reach the hooks of this class. IsWindow covers a window that is already gone.
    if (mainWindow && IsWindow(mainWindow))
        SendMessageA(mainWindow, WM_CLOSE, 0, 0);
    // Released only after the close, so the texture still holds its reference while the device is
    // being shut down.
    if (leaked)
        leaked->Release();
}

void RecordingApp::Fail(const std::string& hook, HRESULT code, int times)
{
    // Codes are appended, so repeated calls add up. Fail("reset", E_FAIL, 2) fails the next two
    // resets and the third succeeds again.
    for (int i = 0; i < times; ++i)
        results_[hook].push_back(code);
}

std::vector<std::string> RecordingApp::Take()
{
    std::vector<std::string> out;
    out.swap(events);
    return out;
}

HRESULT RecordingApp::Result(const std::string& hook)
{
    // Logged before the outcome is chosen, so a hook told to fail still appears in the events.
    events.push_back(hook);
    auto it = results_.find(hook);
    if (it == results_.end() || it->second.empty())
        return S_OK;
    HRESULT hr = it->second.front();
    it->second.pop_front();
    return hr;
}

HRESULT RecordingApp::AdjustWindowForMode()
{
    events.push_back("adjust");
    return CRenderApp::AdjustWindowForMode();
}

void RecordingApp::UpdateFrameStats()
{
    events.push_back("stats");
    CRenderApp::UpdateFrameStats();
}

HRESULT RecordingApp::OnValidateDevice(const D3DCAPS9*, DWORD flags, D3DFORMAT)
{
    validatedFlags.push_back(flags);
    // The flags are compared as a whole value, not as a mask. A match still accepts the device
    // unless refuseFlagsWith has been set to a failure.
    return flags == refusedFlags ? refuseFlagsWith : S_OK;
}

HRESULT RecordingApp::OnInitScene()
{
    EXPECT_NE(mainWindow, nullptr) << "the scene starts once the window exists";
    EXPECT_EQ(device, nullptr) << "and before any device";
    return Result("init");
}

HRESULT RecordingApp::OnCreateDeviceObjects()
{
    EXPECT_FALSE(createOpen_) << "create while its destroy is still owed";
    EXPECT_NE(device, nullptr);
    // Set before the result is known: a create that fails still owes its destroy.
    // OnResetDeviceObjects treats reset and lost the same way.
    createOpen_ = true;
    HRESULT hr = Result("create");
    // At most one texture is leaked per app, however often the device is created.
    if (SUCCEEDED(hr) && leakOnCreate && device && !leaked)
        device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &leaked, nullptr);
    return hr;
}

HRESULT RecordingApp::OnResetDeviceObjects()
{
    EXPECT_TRUE(createOpen_) << "reset without create";
    EXPECT_FALSE(resetOpen_) << "reset while its lost is still owed";
    resetOpen_ = true;
    return Result("reset");
}

HRESULT RecordingApp::OnUpdateFrame() { return Result("update"); }

HRESULT RecordingApp::OnRender()
{
    // The result is taken before the callback runs, so a Fail("render") made inside onRender
    // affects the next frame, not this one.
    HRESULT hr = Result("render");
    if (onRender)
        onRender(*this);
    return hr;
}

HRESULT RecordingApp::OnLostDeviceObjects()
{
    EXPECT_TRUE(resetOpen_) << "lost without reset";
    resetOpen_ = false;
    return Result("lost");
}

HRESULT RecordingApp::OnDestroyDeviceObjects()
{
    EXPECT_TRUE(createOpen_) << "destroy without create";
    EXPECT_FALSE(resetOpen_) << "destroy while lost is still owed";
    createOpen_ = false;
    return Result("destroy");
}

HRESULT RecordingApp::OnShutdown()
{
    EXPECT_FALSE(createOpen_) << "shutdown with destroy owed";
    EXPECT_FALSE(resetOpen_) << "shutdown with lost owed";
    ++shutdowns;
    // Noted as flags at the moment of the call, so a test can check them after the app has shut
    // down.
    deviceAtShutdown = device != nullptr;
    direct3dAtShutdown = direct3d != nullptr;
    return Result("shutdown");
}

void ShellTest::SetUp()
{
    ShellState() = ShellProcessState{};
    platform::ui::ClearMessageBoxRecords();
    d3d9::test::SetAdapters({HalAdapter()});
    RestartHost();
}

void ShellTest::TearDown()
{
    platform::win32::DestroyAllWindows();
    // Window classes outlive their windows, so the name is freed for the next test to register.
    UnregisterClassA("D3D Window", GetModuleHandleA(nullptr));
    platform::host::ShutdownBackend();
    platform::MutableOptions() = platform::Options{};
    platform::clock::FollowFixedStepOption();
    platform::ui::ClearMessageBoxRecords();
    if (!scriptPath_.empty()) {
        std::remove(scriptPath_.c_str());
        scriptPath_.clear();
    }
}

void ShellTest::RestartHost(const std::string& script, std::uint64_t runFrames)
{
    platform::win32::DestroyAllWindows();
    platform::host::ShutdownBackend();
    platform::Options options;
    options.backend = platform::Backend::Headless;
    options.runFrames = runFrames;
    if (!script.empty()) {
        // The process id keeps test processes running side by side from overwriting each other's
        // script.
        scriptPath_ = ::testing::TempDir() + "shell_script_" + std::to_string(getpid()) + ".txt";
        // The temporary stream is closed at the end of this statement, so the script is complete
        // on disk before the host starts.
        std::ofstream(scriptPath_) << script;
        options.inputScript = scriptPath_;
    }
    // The options have to be in place before the backend is requested and the run starts.
    platform::MutableOptions() = options;
    platform::host::ActiveBackend();
    platform::win32::StartRun();
}

std::vector<std::string> ShellTest::TakeBoxes()
{
    std::vector<std::string> out;
    for (const platform::ui::MessageBoxRecord& box : platform::ui::MessageBoxRecords()) {
        EXPECT_EQ(box.owner, nullptr) << "boxes have no owner window";
        char icon[16];
        // The whole style is compared, so a box with buttons other than a plain OK shows up in hex
        // and fails the comparison.
        if (box.style == MB_ICONWARNING)
            std::snprintf(icon, sizeof icon, "warning");
        else if (box.style == MB_ICONERROR)
            std::snprintf(icon, sizeof icon, "error");
        else
            std::snprintf(icon, sizeof icon, "0x%x", box.style);
        out.push_back(box.caption + "|" + icon + "|" + box.text);
    }
    platform::ui::ClearMessageBoxRecords();
    return out;
}

void ShellTest::Command(CRenderApp& app, WORD command)
{
    // The 1 in the high word marks the command as coming from an accelerator; a menu would send 0.
    SendMessageA(app.mainWindow, WM_COMMAND, MAKEWPARAM(command, 1), 0);
}

SIZE ShellTest::ClientSize(HWND window)
{
    RECT r{};
    GetClientRect(window, &r);
    return {r.right - r.left, r.bottom - r.top};
}

d3d9::test::VirtualAdapter HalAdapter(const char* description, D3DDISPLAYMODE desktop)
{
    d3d9::test::VirtualAdapter adapter;
    adapter.description = description;
    adapter.desktop = desktop;
    // Two formats, three sizes and two rates give 12 modes, none below 640x480.
    for (D3DFORMAT format : {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5})
        for (auto [w, h] : {std::pair{640u, 480u}, {800u, 600u}, {1024u, 768u}})
            for (UINT rate : {60u, 75u})
                adapter.modes.push_back({w, h, rate, format});
    D3DCAPS9 caps = d3d9::test::ReferenceCaps();
    caps.DeviceType = D3DDEVTYPE_HAL;
    adapter.devices = {d3d9::test::VirtualDevice::Hal(caps), d3d9::test::VirtualDevice::Reference()};
    return adapter;
}

d3d9::test::VirtualAdapter ReferenceAdapter(D3DDISPLAYMODE desktop)
{
    d3d9::test::VirtualAdapter adapter = HalAdapter("Virtual reference adapter", desktop);
    adapter.devices = {d3d9::test::VirtualDevice::Reference()};
    return adapter;
}
