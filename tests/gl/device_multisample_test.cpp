// Multisampling through the runtime on both devices: what the hardware device's checks
// answer, and a multisampled back buffer and render target resolved by StretchRect.
#include <cmath>

#include "fixture.h"
#include "gl/gl_device.h"

namespace {

using namespace d3d9test;

// The fields mirror D3DFVF_XYZRHW | D3DFVF_DIFFUSE: four floats and then the colour, 20 bytes.
// DrawPrimitiveUP takes sizeof(Vertex) as its stride, so a change here needs the same change in
// the SetFVF call.
struct Vertex {
    float x, y, z, rhw;
    D3DCOLOR color;
};

class MultisampleDeviceTest : public EachDeviceTest {};

TEST_P(MultisampleDeviceTest, AnEdgeResolvesToItsShareByStretchRectAndPresent)
{
    // A white quad whose right edge passes just right of pixel 3's centre covers about half
    // of that pixel's samples (which ones depends on the driver's positions).
    D3DPRESENT_PARAMETERS pp = WindowedParameters(window.hwnd(), 8, 4);
    pp.MultiSampleType = D3DMULTISAMPLE_4_SAMPLES;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D24S8;
    CreateDevice(pp);
    IDirect3DSurface9* target = nullptr;
    IDirect3DSurface9* single = nullptr;
    ASSERT_EQ(device->CreateRenderTarget(8, 4, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_4_SAMPLES, 0, FALSE, &target, nullptr),
              D3D_OK);
    ASSERT_EQ(device->CreateRenderTarget(8, 4, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &single, nullptr), D3D_OK);
    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    // In these coordinates pixel 3 has its centre at x = 3 and spans 2.5 to 3.5. The edge at
    // 3.03125 therefore covers 0.53125 of its width.
    const float edge = 3.0f + 0.5f / 16.0f;
    // In strip order. The left, top and bottom edges lie outside the 8x4 target, so the right edge
    // is the only one that can leave a partly covered pixel.
    const Vertex quad[4] = {{-1, -1, 0.5f, 1, 0xFFFFFFFF}, {edge, -1, 0.5f, 1, 0xFFFFFFFF},
                            {-1, 5, 0.5f, 1, 0xFFFFFFFF},  {edge, 5, 0.5f, 1, 0xFFFFFFFF}};
    device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    for (IDirect3DSurface9* drawn : {back, target}) {
        SCOPED_TRACE(drawn == back ? "back buffer" : "render target");
        ASSERT_EQ(device->SetRenderTarget(0, drawn), D3D_OK);
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0), D3D_OK);
        ASSERT_EQ(device->BeginScene(), D3D_OK);
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex)), D3D_OK);
        ASSERT_EQ(device->EndScene(), D3D_OK);
        // Copying from four samples to a surface with one is the resolve. The results are read
        // from this single-sampled copy, not from the surface drawn into.
        ASSERT_EQ(device->StretchRect(drawn, nullptr, single, nullptr, D3DTEXF_NONE), D3D_OK);
        // Pixel 2 spans 1.5 to 2.5, wholly inside the quad, and pixel 4 starts at 3.5, wholly
        // outside, so neither may mix. The mask drops the X byte.
        EXPECT_EQ(ReadPixel(single, 2, 1) & 0xFFFFFF, 0xFFFFFFu);
        EXPECT_EQ(ReadPixel(single, 4, 1) & 0xFFFFFF, 0u);
        // Within one sample of half, whatever the positions.
        const int grey = static_cast<int>(ReadPixel(single, 3, 1) & 0xFF);
        // The bound is 64.75 either way, about 63 to 192. One, two or three covered samples of
        // four (64, 128, 191) pass; none or all four (0, 255) fail.
        EXPECT_NEAR(grey, 127.5, 255.0 / 4 + 1) << grey;
    }
    // The loop left the separate target bound, so the back buffer goes back in place before
    // Present and before that target is released.
    device->SetRenderTarget(0, back);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    back->Release();
    target->Release();
    single->Release();
}

INSTANTIATE_ON_EACH_DEVICE(MultisampleDeviceTest);

class HardwareMultisampleTest : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        deviceType = D3DDEVTYPE_HAL;
        // A skip raised in SetUp also keeps the test body from running, so the tests below may
        // assume a hardware device.
        if (!Offers(D3DDEVTYPE_HAL)) GTEST_SKIP() << "no hardware device here";
    }
};

TEST_F(HardwareMultisampleTest, TheChecksAnswerWhatTheDriverHolds)
{
    for (D3DFORMAT format : {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_R5G6B5, D3DFMT_D24S8, D3DFMT_D16}) {
        SCOPED_TRACE(testing::Message() << "format " << format);
        // A bit mask indexed by sample count: bit n set means n samples, so 0x14 stands for 2 and
        // 4.
        const std::uint32_t counts = gl::Support(std::uint32_t(format)).sampleCounts;
        std::uint32_t most = 0;
        for (std::uint32_t n = 2; n < 32; ++n)
            if (counts & (1u << n)) most = n;
        for (DWORD type = D3DMULTISAMPLE_2_SAMPLES; type <= D3DMULTISAMPLE_16_SAMPLES; ++type)
            for (BOOL windowed : {TRUE, FALSE}) {
                // 99 is neither expected answer, so the check must write the quality on refusal
                // too, where 0 is wanted.
                DWORD quality = 99;
                const HRESULT hr = d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, format, windowed,
                                                                   D3DMULTISAMPLE_TYPE(type), &quality);
                // The reference device has 2, 4, 8 and 16; the driver narrows those.
                const bool offered = (type & (type - 1)) == 0 && (counts & (1u << type));
                // The enum's value is the sample count. A count such as 6 fails the power-of-two
                // test (6 & 5 is 4) and must be refused whatever the mask says.
                EXPECT_EQ(hr, offered ? D3D_OK : D3DERR_NOTAVAILABLE) << type << " samples";
                EXPECT_EQ(quality, offered ? 1u : 0u) << type << " samples";
            }
        DWORD levels = 0;
        const HRESULT hr =
            d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, format, TRUE, D3DMULTISAMPLE_NONMASKABLE, &levels);
        // One quality level for each of 2, 4, 8 and 16 up to the largest count: a most of 8 gives
        // 3 levels, and 0 gives none and a refusal.
        DWORD expected = 0;
        for (std::uint32_t n : {2u, 4u, 8u, 16u})
            expected += n <= most ? 1 : 0;
        EXPECT_EQ(hr, expected ? D3D_OK : D3DERR_NOTAVAILABLE);
        EXPECT_EQ(levels, expected);
        // Lockable depth is never multisampled.
        EXPECT_EQ(d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_D16_LOCKABLE, TRUE,
                                                  D3DMULTISAMPLE_4_SAMPLES, nullptr),
                  D3DERR_NOTAVAILABLE);
    }
}

TEST_F(HardwareMultisampleTest, CreationFollowsTheChecks)
{
    // The first count the reference device has and the driver has not (if any) is refused
    // for the back buffer and for render targets; every quality level offered is made.
    const std::uint32_t counts = gl::Support(D3DFMT_X8R8G8B8).sampleCounts;
    // NONE doubles as "nothing missing", and the loop keeps the first hit.
    D3DMULTISAMPLE_TYPE missing = D3DMULTISAMPLE_NONE;
    for (D3DMULTISAMPLE_TYPE t : {D3DMULTISAMPLE_2_SAMPLES, D3DMULTISAMPLE_8_SAMPLES, D3DMULTISAMPLE_16_SAMPLES})
        if (missing == D3DMULTISAMPLE_NONE && !(counts & (1u << t))) missing = t;
    D3DPRESENT_PARAMETERS pp = WindowedParameters(window.hwnd(), 16, 16);
    if (missing != D3DMULTISAMPLE_NONE) {
        pp.MultiSampleType = missing;
        IDirect3DDevice9* refused = nullptr;
        EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window.hwnd(), D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &refused),
                  D3DERR_INVALIDCALL);
        EXPECT_EQ(refused, nullptr);
    }
    pp.MultiSampleType = D3DMULTISAMPLE_NONE;
    CreateDevice(pp);
    IDirect3DSurface9* s = nullptr;
    if (missing != D3DMULTISAMPLE_NONE) {
        EXPECT_EQ(device->CreateRenderTarget(16, 16, D3DFMT_X8R8G8B8, missing, 0, FALSE, &s, nullptr),
                  D3DERR_INVALIDCALL);
    }
    DWORD levels = 0;
    if (FAILED(d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, TRUE, D3DMULTISAMPLE_NONMASKABLE,
                                               &levels)))
        return;
    // Levels count from 0. The surface is released in each pass because s is overwritten by the
    // next creation.
    for (DWORD q = 0; q < levels; ++q) {
        ASSERT_EQ(device->CreateRenderTarget(16, 16, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONMASKABLE, q, FALSE, &s, nullptr),
                  D3D_OK)
            << q;
        device->SetRenderTarget(0, s);
        EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0), D3D_OK);
        s->Release();
    }
    // With 3 levels the valid qualities are 0 to 2, so levels itself is the first one out of
    // range.
    EXPECT_EQ(device->CreateRenderTarget(16, 16, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONMASKABLE, levels, FALSE, &s, nullptr),
              D3DERR_INVALIDCALL);
}

}  // namespace
