// What the tests that draw need around a device: a window, windowed present parameters
// and a copy of a render target's pixels.
#pragma once

#include "d3d9.h"
#include "golden.h"
#include "windows.h"

namespace testsupport {

// A shown top-level window with a client area of the given size, destroyed with the object.
class TestWindow {
public:
    explicit TestWindow(int clientWidth = 160, int clientHeight = 120);
    ~TestWindow();
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;
    HWND hwnd() const { return hwnd_; }

private:
    HWND hwnd_ = nullptr;
};

// Windowed present parameters for a window: X8R8G8B8 back buffer of the given size (0 x 0
// lets the runtime take the client size), D16 automatic depth buffer, no blank wait.
D3DPRESENT_PARAMETERS WindowedParameters(HWND window, UINT width = 0, UINT height = 0);

// The pixels of a 32-bit render target, read through a system-memory copy; empty on failure.
Image ReadTarget(IDirect3DDevice9* device, IDirect3DSurface9* target);

}  // namespace testsupport
