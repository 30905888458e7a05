/*
 * Builds what a runtime test needs and checks on the way out that nothing is left over. SetUp
 * makes the Direct3D object, CreateDevice adds the device to it, and TearDown releases them in the
 * reverse order, expecting both counts to reach 0.
 */
#include "fixture.h"

#include <string>

#include "shader/bytecode.h"
#include "shader/ir.h"

namespace d3d9test {

void DeviceTest::SetUp()
{
    ASSERT_NE(window.hwnd(), nullptr);
    d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
}

void DeviceTest::TearDown()
{
    if (device) {
        // A test that has already called ReleaseDevice has a null `device` and skips this check.
        EXPECT_EQ(ReleaseDevice(), 0u) << "the test left references on the device";
    }
    if (d3d) {
        EXPECT_EQ(d3d->Release(), 0u);
    }
    d3d = nullptr;
}

void DeviceTest::CreateDevice(D3DPRESENT_PARAMETERS pp, DWORD flags)
{
    ASSERT_EQ(d3d->CreateDevice(D3DADAPTER_DEFAULT, deviceType, window.hwnd(), flags, &pp, &device), D3D_OK);
    ASSERT_NE(device, nullptr);
}

bool DeviceTest::Offers(D3DDEVTYPE type)
{
    D3DCAPS9 caps;
    return d3d->GetDeviceCaps(D3DADAPTER_DEFAULT, type, &caps) == D3D_OK;
}

void EachDeviceTest::SetUp()
{
    // Offers needs the Direct3D object, so the base set-up comes first.
    DeviceTest::SetUp();
    deviceType = GetParam();
    if (!Offers(deviceType)) GTEST_SKIP() << "no such device here";
}

std::string DeviceTypeName(const ::testing::TestParamInfo<D3DDEVTYPE>& info)
{
    return info.param == D3DDEVTYPE_HAL ? "HAL" : info.param == D3DDEVTYPE_REF ? "REF" : "SW";
}

ULONG DeviceTest::ReleaseDevice()
{
    ULONG left = device->Release();
    device = nullptr;
    return left;
}

D3DCOLOR DeviceTest::ReadPixel(IDirect3DSurface9* target, UINT x, UINT y)
{
    testsupport::Image image = testsupport::ReadTarget(device, target);
    // An empty image means the readback failed; the marker colour then makes the comparison fail.
    return image.pixels.empty() ? 0xDEADBEEF : image.At(static_cast<int>(x), static_cast<int>(y));
}

std::vector<DWORD> Assemble(const char* text)
{
    shader::Program program;
    std::string error;
    std::vector<std::uint32_t> tokens;
    if (!shader::Parse(text, &program, &error) || !shader::WriteBytecode(program, &tokens, &error)) {
        ADD_FAILURE() << error;
        return {};
    }
    return std::vector<DWORD>(tokens.begin(), tokens.end());
}

}  // namespace d3d9test
