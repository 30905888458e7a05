/*
 * Sets up a reference device for each test, compiles effects on it and draws their techniques into
 * offscreen targets whose pixels come back as an image. DrawTechnique ties the parts together: it
 * makes a target, binds it, runs the passes, reads the pixels and puts the old target back. The
 * fixture's device and d3d pointers are shared by the helpers, so SetUp must have succeeded first.
 */
#include "effect_device.h"

namespace effecttest {
void EffectDeviceTest::SetUp()
{
    ASSERT_NE(window, nullptr);
    d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    D3DPRESENT_PARAMETERS pp = testsupport::WindowedParameters(window, 64, 64);
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_REF, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &device), D3D_OK);
}

// Also runs after a failed SetUp, hence the null checks. The count must reach zero, so a test has
// to release its effects, textures and surfaces before it ends.
void EffectDeviceTest::TearDown()
{
    if (device) {
        EXPECT_EQ(device->Release(), 0u) << "something still holds the device";
    }
    if (d3d) d3d->Release();
}

ID3DXEffect* EffectDeviceTest::Compile(const std::string& text)
{
    ID3DXEffect* effect = nullptr;
    ID3DXBuffer* errors = nullptr;
    HRESULT hr = D3DXCreateEffect(device, text.data(), static_cast<UINT>(text.size()), nullptr, nullptr, 0, nullptr,
                                  &effect, &errors);
    std::string messages = errors ? static_cast<const char*>(errors->GetBufferPointer()) : "";
    if (errors) errors->Release();
    // A compile error does not stop the test here, so callers check the returned pointer before
    // using it.
    EXPECT_EQ(hr, D3D_OK) << messages;
    return effect;
}

void EffectDeviceTest::MakeTarget(UINT size, IDirect3DTexture9** texture, IDirect3DSurface9** surface)
{
    ASSERT_EQ(device->CreateTexture(size, size, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, texture,
                                    nullptr),
              D3D_OK);
    ASSERT_EQ((*texture)->GetSurfaceLevel(0, surface), D3D_OK);
}

testsupport::Image EffectDeviceTest::Read(IDirect3DSurface9* target) { return testsupport::ReadTarget(device, target); }

void EffectDeviceTest::DrawQuad()
{
    struct Vertex {
        float x, y, z, u, v;
    };
    const Vertex quad[4] = {{-1, 1, 0.5f, 0, 0}, {1, 1, 0.5f, 1, 0}, {1, -1, 0.5f, 1, 1}, {-1, -1, 0.5f, 0, 1}};
    // Replaces any vertex declaration in use. The format matches the local Vertex: three position
    // floats and one texture coordinate pair, 20 bytes.
    device->SetFVF(D3DFVF_XYZ | D3DFVF_TEX1);
    device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(Vertex));
}

testsupport::Image EffectDeviceTest::DrawTechnique(ID3DXEffect* effect, D3DXHANDLE technique, UINT size,
                                                  const std::function<void()>& draw)
{
    IDirect3DTexture9* texture = nullptr;
    IDirect3DSurface9* target = nullptr;
    IDirect3DSurface9* back = nullptr;
    MakeTarget(size, &texture, &target);
    // A failed assertion in MakeTarget leaves just that method, so the failure has to be noticed
    // here.
    if (!target) return {};
    device->GetRenderTarget(0, &back);
    device->SetRenderTarget(0, target);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    device->BeginScene();
    // Stays 0 if Begin fails, and then no pass is run.
    UINT passes = 0;
    EXPECT_EQ(effect->SetTechnique(technique), D3D_OK);
    EXPECT_EQ(effect->Begin(&passes, 0), D3D_OK);
    for (UINT p = 0; p < passes; ++p) {
        EXPECT_EQ(effect->BeginPass(p), D3D_OK);
        if (draw) draw();
        else DrawQuad();
        EXPECT_EQ(effect->EndPass(), D3D_OK);
    }
    EXPECT_EQ(effect->End(), D3D_OK);
    device->EndScene();
    testsupport::Image image = Read(target);
    device->SetRenderTarget(0, back);
    if (back) back->Release();
    target->Release();
    texture->Release();
    return image;
}

}  // namespace effecttest
