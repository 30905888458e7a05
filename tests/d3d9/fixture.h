// Shared set-up of the runtime's tests: a window, the Direct3D object and a device.
#pragma once

#include <gtest/gtest.h>

#include "d3d9.h"
#include "d3d9/test_control.h"
#include "test_device.h"
#include "windows.h"

namespace d3d9test {

using testsupport::TestWindow;
using testsupport::WindowedParameters;

class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Creates `device` on the reference device; fails the test when it cannot.
    void CreateDevice(D3DPRESENT_PARAMETERS pp, DWORD flags = D3DCREATE_HARDWARE_VERTEXPROCESSING);
    // Releases the device and returns the count Release gave (0 when all is clean).
    ULONG ReleaseDevice();

    // Reads pixel (x, y) of an X8R8G8B8/A8R8G8B8 render target through a system-memory copy.
    D3DCOLOR ReadPixel(IDirect3DSurface9* target, UINT x, UINT y);

    d3d9::test::ScopedTestControl control;
    TestWindow window;
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;
};

// Reference count of an object, read through AddRef/Release.
inline ULONG RefCount(IUnknown* object)
{
    object->AddRef();
    return object->Release();
}

}  // namespace d3d9test
