/*
 * Gives each D3DX test its own Direct3D object and reference device, and scratch files to work
 * with. SetUp creates both objects, and TearDown expects the device's count to reach zero before
 * it lets go of d3d.
 */
#include "device_fixture.h"

#include <unistd.h>

#include <fstream>

namespace d3dxtest {

std::string TempPath(const std::string& name)
{
    // There is no current test outside a running one, and the name is then left out of the path.
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    return testing::TempDir() + std::to_string(getpid()) + "_" + (info ? std::string(info->name()) + "_" : std::string()) +
           name;
}

std::string WriteTemp(const std::string& name, const std::string& bytes)
{
    const std::string path = TempPath(name);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

void DeviceTest::SetUp()
{
    ASSERT_NE(window, nullptr);
    d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    D3DPRESENT_PARAMETERS pp = testsupport::WindowedParameters(window, kWidth, kHeight);
    ASSERT_EQ(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_REF, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp,
                                &device),
              D3D_OK);
}

void DeviceTest::TearDown()
{
    if (device) {
        EXPECT_EQ(device->Release(), 0u) << "a D3DX object kept a reference on the device";
    }
    if (d3d) d3d->Release();
}

D3DCOLOR DeviceTest::ReadPixel(UINT x, UINT y)
{
    IDirect3DSurface9* target = nullptr;
    if (FAILED(device->GetRenderTarget(0, &target)))
        return 0xDEADBEEF;
    testsupport::Image image = testsupport::ReadTarget(device, target);
    target->Release();
    // Alpha is forced to 0xFF so that tests compare colour alone. The failure marker keeps its
    // alpha of 0xDE and so cannot match a real pixel.
    return image.pixels.empty() ? 0xDEADBEEF : image.At(static_cast<int>(x), static_cast<int>(y)) | 0xFF000000u;
}

}  // namespace d3dxtest
