// A window and a reference device for the D3DX tests that need one.
#pragma once

#include <d3d9.h>
#include <windows.h>

#include <gtest/gtest.h>

namespace d3dxtest {

class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Reads pixel (x, y) of the 32-bit render target through a system-memory copy.
    D3DCOLOR ReadPixel(UINT x, UINT y);

    HWND window = nullptr;
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    static constexpr UINT kWidth = 64, kHeight = 64;
};

}  // namespace d3dxtest
