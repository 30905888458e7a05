// Lifetimes across Reset on each device: default-pool resources made, drawn with and
// released, then the device reset, many times over. The hardware device must leave no
// GPU object behind (its own accounting shows it); both must end with no reference.
#include <cstring>

#include "fixture.h"
#include "gl/gl_device.h"

namespace d3d9test {
namespace {

// Runs a thousand rounds of creating a render-target texture and a vertex buffer, drawing from one
// into the other, releasing both and resetting the device. The live GL object count is compared
// from before the device exists to after it has gone, so a leak in any round shows at the end.
class LifetimeTest : public EachDeviceTest {};

struct ScreenVertex {
    float x, y, z, rhw;
    D3DCOLOR color;
};

TEST_P(LifetimeTest, AThousandResetsWithDefaultPoolResources)
{
    // Taken before CreateDevice, so the objects the device makes for itself are counted as well.
    const std::size_t glObjectsBefore = gl::LiveObjects();
    D3DPRESENT_PARAMETERS pp = WindowedParameters(window.hwnd(), 32, 32);
    CreateDevice(pp);
    // The corners at -0.5 and 15.5 cover pixel centres 0 to 15, the whole 16 x 16 texture.
    const ScreenVertex quad[4] = {{-0.5f, -0.5f, 0.5f, 1, 0xFF00FF00},
                                  {15.5f, -0.5f, 0.5f, 1, 0xFF00FF00},
                                  {15.5f, 15.5f, 0.5f, 1, 0xFF00FF00},
                                  {-0.5f, 15.5f, 0.5f, 1, 0xFF00FF00}};
    for (int cycle = 0; cycle < 1000; ++cycle) {
        IDirect3DTexture9* texture = nullptr;
        IDirect3DVertexBuffer9* buffer = nullptr;
        ASSERT_EQ(device->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture,
                                        nullptr),
                  D3D_OK);
        ASSERT_EQ(device->CreateVertexBuffer(sizeof quad, D3DUSAGE_WRITEONLY, D3DFVF_XYZRHW | D3DFVF_DIFFUSE,
                                             D3DPOOL_DEFAULT, &buffer, nullptr),
                  D3D_OK);
        void* data = nullptr;
        ASSERT_EQ(buffer->Lock(0, 0, &data, 0), D3D_OK);
        std::memcpy(data, quad, sizeof quad);
        buffer->Unlock();

        IDirect3DSurface9* back = nullptr;
        IDirect3DSurface9* level = nullptr;
        device->GetRenderTarget(0, &back);
        texture->GetSurfaceLevel(0, &level);
        device->SetRenderTarget(0, level);
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
        device->SetStreamSource(0, buffer, 0, sizeof(ScreenVertex));
        ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLEFAN, 0, 2), D3D_OK);
        // The texture must stop being the render target before it is bound for sampling and then
        // released.
        device->SetRenderTarget(0, back);
        device->SetTexture(0, texture);
        device->SetTexture(0, nullptr);
        device->SetStreamSource(0, nullptr, 0, 0);
        // Cycles 0, 100, up to 900 read a pixel back, ten in all.
        if (cycle % 100 == 0) {
            EXPECT_EQ(testsupport::ReadTarget(device, level).At(3, 3), 0xFF00FF00u) << "cycle " << cycle;
        }
        // Reset fails while default-pool resources are still referenced, and that includes the
        // back buffer reference taken by GetRenderTarget.
        level->Release();
        back->Release();
        texture->Release();
        buffer->Release();
        ASSERT_EQ(device->Reset(&pp), D3D_OK) << "cycle " << cycle;
    }
    EXPECT_EQ(ReleaseDevice(), 0u);
    EXPECT_EQ(gl::LiveObjects(), glObjectsBefore) << "every GL object of the device is gone with it";
}

INSTANTIATE_ON_EACH_DEVICE(LifetimeTest);

}  // namespace
}  // namespace d3d9test
