// Multisampling through the public device API: the creation rules, the resolve by
// StretchRect and by Present, and the mask states.
#include <gtest/gtest.h>

#include <vector>

#include "../d3d9/fixture.h"
#include "win32/window_surface.h"

namespace {

// The field order and the 20 packed bytes must match D3DFVF_XYZRHW | D3DFVF_DIFFUSE, which
// DrawEdge sets, because sizeof(ColorVertex) is passed to the draw as the stride.
struct ColorVertex {
    float x, y, z, rhw;
    D3DCOLOR color;
};

// The pixel tests call CreateMultisampled, DrawEdge and Resolved in that order. The helpers use
// the gtest macros, and a failed ASSERT in DrawEdge leaves only that helper, so the test goes on.
class DeviceMultisample : public d3d9test::DeviceTest {
protected:
    void CreateMultisampled(D3DMULTISAMPLE_TYPE type, DWORD quality = 0)
    {
        // The window's size, so that Present shows the back buffer pixel for pixel.
        D3DPRESENT_PARAMETERS pp = d3d9test::WindowedParameters(window.hwnd());
        pp.MultiSampleType = type;
        pp.MultiSampleQuality = quality;
        // DrawEdge clears depth along with colour and expects success, so the device needs a depth
        // buffer.
        pp.AutoDepthStencilFormat = D3DFMT_D24S8;
        CreateDevice(pp);
    }

    // A white triangle whose left edge runs from (8, -1) to (8.5, 17), on black.
    void DrawEdge()
    {
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0), D3D_OK);
        // The edge is at x = 8 + 0.5 * (y + 1) / 18, which is 8.25 at y = 8. It therefore stays
        // inside column 8 for all 16 rows tested, while (4, 8) is outside. The slanted right side
        // is at about x = 24 in row 8, so (12, 8) is fully covered.
        const ColorVertex v[3] = {{8.0f, -1.0f, 0.5f, 1, 0xFFFFFFFF}, {40.0f, -1.0f, 0.5f, 1, 0xFFFFFFFF},
                                  {8.5f, 17.0f, 0.5f, 1, 0xFFFFFFFF}};
        device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        ASSERT_EQ(device->BeginScene(), D3D_OK);
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof(ColorVertex)), D3D_OK);
        ASSERT_EQ(device->EndScene(), D3D_OK);
    }

    // The back buffer resolved into a plain render target and read back.
    testsupport::Image Resolved()
    {
        IDirect3DSurface9* back = nullptr;
        IDirect3DSurface9* plain = nullptr;
        EXPECT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
        D3DSURFACE_DESC desc{};
        back->GetDesc(&desc);
        // The target has the back buffer's size and a single sample, so the StretchRect below
        // scales nothing and only resolves.
        EXPECT_EQ(device->CreateRenderTarget(desc.Width, desc.Height, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE,
                                             &plain, nullptr),
                  D3D_OK);
        EXPECT_EQ(device->StretchRect(back, nullptr, plain, nullptr, D3DTEXF_NONE), D3D_OK);
        testsupport::Image image = testsupport::ReadTarget(device, plain);
        // GetBackBuffer added a reference. Both surfaces must go, since the mask test expects
        // ReleaseDevice to return 0.
        plain->Release();
        back->Release();
        return image;
    }
};

TEST_F(DeviceMultisample, EdgesResolveToIntermediateColoursByStretchRectAndPresent)
{
    CreateMultisampled(D3DMULTISAMPLE_4_SAMPLES);
    DrawEdge();
    const testsupport::Image image = Resolved();
    ASSERT_FALSE(image.pixels.empty());
    EXPECT_EQ(image.At(12, 8) & 0xFFFFFF, 0xFFFFFFu);  // inside: exact
    EXPECT_EQ(image.At(4, 8) & 0xFFFFFF, 0u);
    int between = 0;
    for (int y = 0; y < 16; ++y) {
        // White on black gives equal channels, so the blue byte alone measures the coverage.
        const D3DCOLOR c = image.At(8, y) & 0xFF;
        between += c > 0 && c < 255;
    }
    // A row whose samples all fall on one side of the edge resolves to pure black or white, so
    // only more than half of the 16 rows must be mixed.
    EXPECT_GT(between, 8) << "the edge column is partly covered";

    // The back buffer has been read by now, because Present may leave its contents undefined,
    // depending on the swap effect.
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    std::vector<std::uint32_t> shown;
    int width = 0, height = 0;
    ASSERT_TRUE(platform::win32::ReadClientPixels(window.hwnd(), &shown, &width, &height));
    ASSERT_GE(width, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            EXPECT_EQ(shown[y * width + x] & 0xFFFFFF, image.At(x, y) & 0xFFFFFF) << x << ", " << y;
}

TEST_F(DeviceMultisample, TheMaskKeepsItsSamplesUnlessTheTypeIsNonmaskable)
{
    struct Case {
        D3DMULTISAMPLE_TYPE type;
        DWORD quality, mask, antialias;
        D3DCOLOR expected;  // the blue channel of a fully covered pixel
    };
    // The clear leaves every sample black and the draw writes white only to the samples in the
    // mask. Mask 0x3 of four gives 2/4 * 255 = 127.5, rounded to 0x80, and mask 0x1 gives 63.75,
    // or 0x40, even with antialiasing off. The nonmaskable type ignores the mask.
    const Case cases[] = {
        {D3DMULTISAMPLE_4_SAMPLES, 0, 0x3, TRUE, 0x80},
        {D3DMULTISAMPLE_4_SAMPLES, 0, 0x1, FALSE, 0x40},
        {D3DMULTISAMPLE_8_SAMPLES, 0, 0x0, TRUE, 0x00},
        {D3DMULTISAMPLE_NONMASKABLE, 1, 0x3, TRUE, 0xFF},
    };
    for (const Case& c : cases) {
        CreateMultisampled(c.type, c.quality);
        // Both states are set on each new device before the draw, and DrawEdge leaves them alone.
        device->SetRenderState(D3DRS_MULTISAMPLEMASK, c.mask);
        device->SetRenderState(D3DRS_MULTISAMPLEANTIALIAS, c.antialias);
        DrawEdge();
        const testsupport::Image image = Resolved();
        ASSERT_FALSE(image.pixels.empty());
        EXPECT_EQ(image.At(12, 8) & 0xFF, c.expected) << "type " << c.type << " mask " << c.mask;
        EXPECT_EQ(ReleaseDevice(), 0u);
    }
}

TEST_F(DeviceMultisample, CreationFollowsTheChecks)
{
    CreateMultisampled(D3DMULTISAMPLE_NONMASKABLE, 3);
    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    D3DSURFACE_DESC desc{};
    back->GetDesc(&desc);
    EXPECT_EQ(desc.MultiSampleType, D3DMULTISAMPLE_NONMASKABLE);
    EXPECT_EQ(desc.MultiSampleQuality, 3u);
    D3DLOCKED_RECT locked;
    EXPECT_EQ(back->LockRect(&locked, nullptr, 0), D3DERR_INVALIDCALL);
    back->Release();

    struct Case {
        const char* what;
        bool depth;
        D3DFORMAT format;
        D3DMULTISAMPLE_TYPE type;
        DWORD quality;
        BOOL lockable;
        HRESULT expected;
    };
    // A maskable type takes quality 0 only. The nonmaskable type was accepted at quality 3 above
    // and is refused at 4.
    const Case cases[] = {
        {"4x target", false, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_4_SAMPLES, 0, FALSE, D3D_OK},
        {"16x float target", false, D3DFMT_A16B16G16R16F, D3DMULTISAMPLE_16_SAMPLES, 0, FALSE, D3D_OK},
        {"lockable 2x target", false, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_2_SAMPLES, 0, TRUE, D3DERR_INVALIDCALL},
        {"3x target", false, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_3_SAMPLES, 0, FALSE, D3DERR_INVALIDCALL},
        {"4x target, quality 1", false, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_4_SAMPLES, 1, FALSE, D3DERR_INVALIDCALL},
        {"nonmaskable, quality 4", false, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONMASKABLE, 4, FALSE, D3DERR_INVALIDCALL},
        {"8x depth", true, D3DFMT_D24S8, D3DMULTISAMPLE_8_SAMPLES, 0, FALSE, D3D_OK},
        {"8x lockable depth", true, D3DFMT_D16_LOCKABLE, D3DMULTISAMPLE_8_SAMPLES, 0, FALSE, D3DERR_INVALIDCALL},
    };
    for (const Case& c : cases) {
        // Starting from null in each round lets the check below tell a created surface from a
        // refused one.
        IDirect3DSurface9* s = nullptr;
        // The depth call has no lockable argument, so c.lockable is ignored there and the format
        // D16_LOCKABLE carries that property.
        const HRESULT hr =
            c.depth ? device->CreateDepthStencilSurface(16, 16, c.format, c.type, c.quality, FALSE, &s, nullptr)
                    : device->CreateRenderTarget(16, 16, c.format, c.type, c.quality, c.lockable, &s, nullptr);
        EXPECT_EQ(hr, c.expected) << c.what;
        if (s) {
            s->GetDesc(&desc);
            EXPECT_EQ(desc.MultiSampleType, c.type) << c.what;
            s->Release();
        }
    }

    // A multisampled target is read back only once resolved.
    IDirect3DSurface9* target = nullptr;
    IDirect3DSurface9* copy = nullptr;
    ASSERT_EQ(device->CreateRenderTarget(16, 16, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_2_SAMPLES, 0, FALSE, &target, nullptr),
              D3D_OK);
    // Size, format and pool meet what GetRenderTargetData asks for, which leaves the two samples
    // as the reason for the refusal.
    ASSERT_EQ(device->CreateOffscreenPlainSurface(16, 16, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr), D3D_OK);
    EXPECT_EQ(device->GetRenderTargetData(target, copy), D3DERR_INVALIDCALL);
    copy->Release();
    // Reset fails while a default-pool surface is alive, so the target must be released first, or
    // the refusal below would prove nothing about the sample type.
    target->Release();

    // Reset takes and refuses what CreateDevice does.
    D3DPRESENT_PARAMETERS pp = d3d9test::WindowedParameters(window.hwnd(), 16, 16);
    pp.MultiSampleType = D3DMULTISAMPLE_3_SAMPLES;
    EXPECT_EQ(device->Reset(&pp), D3DERR_INVALIDCALL);
    // Reset may write to the parameters, so they are built afresh for the second attempt.
    pp = d3d9test::WindowedParameters(window.hwnd(), 16, 16);
    pp.MultiSampleType = D3DMULTISAMPLE_8_SAMPLES;
    EXPECT_EQ(device->Reset(&pp), D3D_OK);
    ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    back->GetDesc(&desc);
    EXPECT_EQ(desc.MultiSampleType, D3DMULTISAMPLE_8_SAMPLES);
    back->Release();
}

}  // namespace
