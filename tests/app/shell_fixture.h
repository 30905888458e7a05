// The shell's tests: a CRenderApp that records the hooks it receives and can be told to
// fail them, on the headless host with the Direct3D runtime's virtual adapters.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/render_app.h"
#include "d3d9/test_control.h"
#include "ui/message_box_record.h"

// Hooks are recorded by short names: "init", "adjust", "create", "reset", "update", "render",
// "stats", "lost", "destroy", "shutdown". Every call is checked against the pairing rules
// as it happens, so an unbalanced hook fails the test that caused it.
class RecordingApp : public CRenderApp {
public:
    RecordingApp();
    ~RecordingApp() override;

    // The next `times` calls of `hook` return `code`.
    void Fail(const std::string& hook, HRESULT code, int times = 1);
    // The events so far, then cleared.
    std::vector<std::string> Take();

    std::vector<std::string> events;
    std::vector<DWORD> validatedFlags;  // behaviour flags of every OnValidateDevice call
    HRESULT refuseFlagsWith = S_OK;     // OnValidateDevice's answer when refusedFlags matches
    DWORD refusedFlags = 0xFFFFFFFF;
    bool leakOnCreate = false;          // OnCreateDeviceObjects keeps a texture nobody releases
    IDirect3DTexture9* leaked = nullptr;
    std::function<void(RecordingApp&)> onRender;  // runs inside OnRender
    int shutdowns = 0;
    bool deviceAtShutdown = true;    // what OnShutdown found
    bool direct3dAtShutdown = true;

    HRESULT AdjustWindowForMode() override;
    void UpdateFrameStats() override;

protected:
    HRESULT OnValidateDevice(const D3DCAPS9* caps, DWORD flags, D3DFORMAT format) override;
    HRESULT OnInitScene() override;
    HRESULT OnCreateDeviceObjects() override;
    HRESULT OnResetDeviceObjects() override;
    HRESULT OnUpdateFrame() override;
    HRESULT OnRender() override;
    HRESULT OnLostDeviceObjects() override;
    HRESULT OnDestroyDeviceObjects() override;
    HRESULT OnShutdown() override;

private:
    HRESULT Result(const std::string& hook);

    std::map<std::string, std::deque<HRESULT>> results_;
    bool createOpen_ = false;  // create called, destroy owed
    bool resetOpen_ = false;   // reset called, lost owed
};

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Restarts the headless host with an input script (empty: none) and a run length in
    // presented frames (0: none).
    void RestartHost(const std::string& script = "", std::uint64_t runFrames = 0);

    // The boxes shown so far as "caption|icon|text" (icon: warning, error or the style in
    // hex), then cleared.
    std::vector<std::string> TakeBoxes();

    // Sends a WM_COMMAND as the accelerators send it.
    static void Command(CRenderApp& app, WORD command);

    // Client size of the main window.
    static SIZE ClientSize(HWND window);

    d3d9::test::ScopedTestControl control;

private:
    std::string scriptPath_;
};

// A machine with one adapter offering a HAL device and the reference device.
d3d9::test::VirtualAdapter HalAdapter(const char* description = "Virtual HAL adapter",
                                      D3DDISPLAYMODE desktop = {1024, 768, 60, D3DFMT_X8R8G8B8});
// The same adapter with the reference device only.
d3d9::test::VirtualAdapter ReferenceAdapter(D3DDISPLAYMODE desktop = {1024, 768, 60, D3DFMT_X8R8G8B8});
