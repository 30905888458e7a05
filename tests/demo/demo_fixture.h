// The demo's tests in this process: a CDemoApp that records what each frame gave the
// effect and can copy the frame's targets, run by the shell on the headless host with the
// fixed-step clock, in the media folder.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "d3d9/test_control.h"
#include "demo/demo_app.h"
#include "golden.h"

// What one OnRender call saw and left.
struct FrameRecord {
    float appTime = 0.0f;
    float angleX = 0.0f, angleY = 0.0f, distance = 0.0f;
    D3DXMATRIX lastWorldViewGiven;  // what the frame gave the effect as "mLastWV"
    D3DXMATRIX worldViewGiven;      // and as "mWV"
    D3DXMATRIX lastWorldViewAfter;  // what it keeps for the next frame
    UINT backBufferWidth = 0, backBufferHeight = 0;
};

// Copies of a frame's render targets, read before Present.
struct FrameImages {
    testsupport::Image backBuffer;
    testsupport::Image composite;     // pass 1 over the cleared colour
    testsupport::Image intermediate;  // pass 0
};

class TestDemo : public CDemoApp {
public:
    HRESULT OnCreateDeviceObjects() override;
    HRESULT OnResetDeviceObjects() override;
    HRESULT OnRender() override;
    // F5 loses the device as a lost focus would, F6 gives the focus back.
    LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

    // Copies the targets of OnRender call `frame` (1 is the first) into `out`.
    void CaptureFrame(int frame, FrameImages* out) { captures.push_back({frame, out}); }

    std::vector<FrameRecord> frames;
    int resets = 0;
    bool loadingTextShown = false;  // dark text pixels in the client area when the device objects are made

private:
    struct Capture {
        int frame;
        FrameImages* images;
    };
    std::vector<Capture> captures;
};

class DemoRunTest : public ::testing::Test {
protected:
    static constexpr double kStep = 1.0 / 60.0;  // the default step of a run

    void SetUp() override;
    void TearDown() override;

    // Runs the program to its end: `frames` presented frames of kStep seconds each, with
    // the headless input script `script`. Returns what the entry routine returns.
    int Run(TestDemo& app, std::uint64_t frames, const std::string& script = "", double step = kStep);

    // The boxes shown so far as "caption: text".
    static std::vector<std::string> Boxes();

    d3d9::test::ScopedTestControl control;

private:
    std::string startFolder_;
    std::string scriptPath_;
};

// A surface of 32-bit pixels copied through system memory.
bool ReadSurface(IDirect3DDevice9* device, IDirect3DSurface9* surface, testsupport::Image* out);
