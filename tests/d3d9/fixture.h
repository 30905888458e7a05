// Shared set-up of the runtime's tests: a window, the Direct3D object and a device.
#pragma once

#include <gtest/gtest.h>

#include <vector>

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

    // Creates `device` of `deviceType`; fails the test when it cannot.
    void CreateDevice(D3DPRESENT_PARAMETERS pp, DWORD flags = D3DCREATE_HARDWARE_VERTEXPROCESSING);
    // Whether the default adapter offers a device type (HAL needs an OpenGL context).
    bool Offers(D3DDEVTYPE type);
    // Releases the device and returns the count Release gave (0 when all is clean).
    ULONG ReleaseDevice();

    // Reads pixel (x, y) of an X8R8G8B8/A8R8G8B8 render target through a system-memory copy.
    D3DCOLOR ReadPixel(IDirect3DSurface9* target, UINT x, UINT y);

    d3d9::test::ScopedTestControl control;
    TestWindow window;
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    D3DDEVTYPE deviceType = D3DDEVTYPE_REF;
};

// A test that runs once on each device type: the reference device is the oracle of the
// hardware one. Skipped on HAL where the platform offers none.
class EachDeviceTest : public DeviceTest, public ::testing::WithParamInterface<D3DDEVTYPE> {
protected:
    void SetUp() override;
};

std::string DeviceTypeName(const ::testing::TestParamInfo<D3DDEVTYPE>& info);

#define INSTANTIATE_ON_EACH_DEVICE(suite) \
    INSTANTIATE_TEST_SUITE_P(Devices, suite, ::testing::Values(D3DDEVTYPE_REF, D3DDEVTYPE_HAL), DeviceTypeName)

// Shader bytecode of an assembly text; a failure of the test (and no tokens) when it
// does not assemble.
std::vector<DWORD> Assemble(const char* text);

// Reference count of an object, read through AddRef/Release.
inline ULONG RefCount(IUnknown* object)
{
    object->AddRef();
    return object->Release();
}

}  // namespace d3d9test
