// A window and a reference device for the D3DX tests that need one.
#pragma once

#include <d3d9.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "test_device.h"

namespace d3dxtest {

// A file name for a test's scratch file: tests run in parallel processes, so the process
// and the test's own name keep files apart.
std::string TempPath(const std::string& name);
// Writes `bytes` to TempPath(name) and returns that path.
std::string WriteTemp(const std::string& name, const std::string& bytes);

class DeviceTest : public ::testing::Test {
protected:
    static constexpr UINT kWidth = 64, kHeight = 64;

    void SetUp() override;
    void TearDown() override;

    // Reads pixel (x, y) of the 32-bit render target through a system-memory copy.
    D3DCOLOR ReadPixel(UINT x, UINT y);

    testsupport::TestWindow testWindow{kWidth, kHeight};
    HWND window = testWindow.hwnd();
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;
};

}  // namespace d3dxtest
