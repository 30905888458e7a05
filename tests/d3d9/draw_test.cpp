// Clears and draws through the runtime: the device state reaches the rasterizer.
#include <cstring>
#include <string>
#include <vector>

#include "fixture.h"
#include "shader/bytecode.h"
#include "shader/ir.h"

namespace d3d9test {
namespace {

struct ScreenVertex {
    float x, y, z, rhw;
    D3DCOLOR color;
};
static_assert(sizeof(ScreenVertex) == 20);

class DrawTest : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        CreateDevice(WindowedParameters(window.hwnd(), 16, 16));
        device->GetRenderTarget(0, &target);
    }
    void TearDown() override
    {
        if (target) target->Release();
        DeviceTest::TearDown();
    }
    // A pre-transformed quad over pixels [x0, x1) x [y0, y1).
    void DrawQuad(float x0, float y0, float x1, float y1, D3DCOLOR color, float z = 0.5f)
    {
        ScreenVertex v[4] = {{x0 - 0.5f, y0 - 0.5f, z, 1, color},
                             {x1 - 0.5f, y0 - 0.5f, z, 1, color},
                             {x1 - 0.5f, y1 - 0.5f, z, 1, color},
                             {x0 - 0.5f, y1 - 0.5f, z, 1, color}};
        device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof(ScreenVertex)), D3D_OK);
    }
    IDirect3DSurface9* target = nullptr;
};

TEST_F(DrawTest, ClearFillsTheViewportAndRectangles)
{
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF102030, 1.0f, 0), D3D_OK);
    EXPECT_EQ(ReadPixel(target, 0, 0) & 0xFFFFFF, 0x102030u);
    D3DRECT rect = {4, 4, 8, 8};
    ASSERT_EQ(device->Clear(1, &rect, D3DCLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0), D3D_OK);
    EXPECT_EQ(ReadPixel(target, 5, 5) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(ReadPixel(target, 8, 8) & 0xFFFFFF, 0x102030u);
    EXPECT_EQ(device->Clear(1, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 0), D3DERR_INVALIDCALL);  // D16 has no stencil
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 2.0f, 0), D3DERR_INVALIDCALL);
}

TEST_F(DrawTest, PretransformedVerticesFromUserMemory)
{
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    DrawQuad(2, 2, 6, 6, 0xFF00FF00);
    ASSERT_EQ(device->EndScene(), D3D_OK);
    EXPECT_EQ(ReadPixel(target, 2, 2) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(ReadPixel(target, 5, 5) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(ReadPixel(target, 6, 6) & 0xFFFFFF, 0x000000u);

    // The draw unbound stream 0.
    IDirect3DVertexBuffer9* stream = reinterpret_cast<IDirect3DVertexBuffer9*>(1);
    UINT offset = 1, stride = 1;
    device->GetStreamSource(0, &stream, &offset, &stride);
    EXPECT_EQ(stream, nullptr);
}

TEST_F(DrawTest, RenderStatesReachTheRasterizer)
{
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    DrawQuad(0, 0, 16, 16, 0xFF0000FF, 0.25f);
    // Behind the first quad: the depth test hides it.
    DrawQuad(0, 0, 8, 16, 0xFFFF0000, 0.75f);
    EXPECT_EQ(ReadPixel(target, 1, 1) & 0xFFFFFF, 0x0000FFu);
    // Colour writes of red only, additive blending.
    device->SetRenderState(D3DRS_ZENABLE, FALSE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    device->SetRenderState(D3DRS_COLORWRITEENABLE, D3DCOLORWRITEENABLE_RED);
    DrawQuad(8, 0, 16, 16, 0xFFFFFFFF);
    EXPECT_EQ(ReadPixel(target, 12, 1) & 0xFFFFFF, 0xFF00FFu);
    EXPECT_EQ(ReadPixel(target, 1, 1) & 0xFFFFFF, 0x0000FFu);
}

TEST_F(DrawTest, IndexedDrawsFromBuffersWithTheFixedFunctionPipeline)
{
    struct Vertex {
        float x, y, z;
        D3DCOLOR color;
    };
    IDirect3DVertexBuffer9* vb = nullptr;
    IDirect3DIndexBuffer9* ib = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(4 * sizeof(Vertex), D3DUSAGE_WRITEONLY, D3DFVF_XYZ | D3DFVF_DIFFUSE, D3DPOOL_MANAGED, &vb, nullptr), D3D_OK);
    ASSERT_EQ(device->CreateIndexBuffer(6 * sizeof(DWORD), 0, D3DFMT_INDEX32, D3DPOOL_MANAGED, &ib, nullptr), D3D_OK);
    void* data = nullptr;
    // A quad over the left half of clip space (identity transforms): x in [-1, 0].
    const Vertex quad[4] = {{-1, 1, 0.5f, 0xFFFFFF00}, {0, 1, 0.5f, 0xFFFFFF00}, {0, -1, 0.5f, 0xFFFFFF00}, {-1, -1, 0.5f, 0xFFFFFF00}};
    vb->Lock(0, 0, &data, 0);
    std::memcpy(data, quad, sizeof quad);
    vb->Unlock();
    const DWORD indices[6] = {0, 1, 2, 0, 2, 3};
    ib->Lock(0, 0, &data, 0);
    std::memcpy(data, indices, sizeof indices);
    ib->Unlock();

    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    device->SetStreamSource(0, vb, 0, sizeof(Vertex));
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), D3DERR_INVALIDCALL);  // no indices
    device->SetIndices(ib);
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 3, 2), D3DERR_INVALIDCALL);  // past the end
    ASSERT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), D3D_OK);
    EXPECT_EQ(ReadPixel(target, 2, 8) & 0xFFFFFF, 0xFFFF00u);
    EXPECT_EQ(ReadPixel(target, 12, 8) & 0xFFFFFF, 0x000000u);
    device->SetStreamSource(0, nullptr, 0, 0);
    device->SetIndices(nullptr);
    vb->Release();
    ib->Release();
}

TEST_F(DrawTest, SettingTheFirstTargetResetsTheViewport)
{
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(8, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture, nullptr), D3D_OK);
    IDirect3DSurface9* level = nullptr;
    texture->GetSurfaceLevel(0, &level);
    D3DVIEWPORT9 small = {1, 1, 2, 2, 0, 1};
    device->SetViewport(&small);
    ASSERT_EQ(device->SetRenderTarget(0, level), D3D_OK);
    D3DVIEWPORT9 vp;
    device->GetViewport(&vp);
    EXPECT_EQ(vp.X, 0u);
    EXPECT_EQ(vp.Width, 8u);
    EXPECT_EQ(vp.Height, 4u);
    EXPECT_EQ(device->SetRenderTarget(0, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF123456, 1.0f, 0), D3D_OK);
    EXPECT_EQ(ReadPixel(level, 7, 3) & 0xFFFFFF, 0x123456u);
    device->SetRenderTarget(0, target);
    level->Release();
    texture->Release();
}

}  // namespace
}  // namespace d3d9test

namespace d3d9test {
namespace {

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

TEST_F(DrawTest, ShadersFromBytecodeDrawWithTheirConstants)
{
    const std::vector<DWORD> vsCode = Assemble("vs_3_0\ndcl_position v0\ndcl_position o0\ndcl_color o1\nmov o0, v0\nmov o1, c3\n");
    const std::vector<DWORD> psCode = Assemble("ps_3_0\ndcl_color v0\nmov oC0, v0\n");
    ASSERT_FALSE(vsCode.empty());
    ASSERT_FALSE(psCode.empty());
    IDirect3DVertexShader9* vs = nullptr;
    IDirect3DPixelShader9* ps = nullptr;
    EXPECT_EQ(device->CreateVertexShader(psCode.data(), &vs), D3DERR_INVALIDCALL);  // a pixel program
    const DWORD garbage[] = {D3DVS_VERSION(3, 0), 0x000000F0, 0x0000FFFF};  // no such instruction
    EXPECT_EQ(device->CreateVertexShader(garbage, &vs), D3DERR_INVALIDCALL);
    ASSERT_EQ(device->CreateVertexShader(vsCode.data(), &vs), D3D_OK);
    ASSERT_EQ(device->CreatePixelShader(psCode.data(), &ps), D3D_OK);
    UINT size = 0;
    ASSERT_EQ(vs->GetFunction(nullptr, &size), D3D_OK);
    EXPECT_EQ(size, vsCode.size() * sizeof(DWORD));

    const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
                                          D3DDECL_END()};
    IDirect3DVertexDeclaration9* decl = nullptr;
    ASSERT_EQ(device->CreateVertexDeclaration(elements, &decl), D3D_OK);
    D3DVERTEXELEMENT9 back[MAXD3DDECLLENGTH + 1];
    UINT count = 0;
    ASSERT_EQ(decl->GetDeclaration(back, &count), D3D_OK);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(back[1].Stream, 0xFF);

    const float magenta[4] = {1, 0, 1, 1};
    device->SetVertexShaderConstantF(3, magenta, 1);
    float read[4] = {};
    device->GetVertexShaderConstantF(3, read, 1);
    EXPECT_EQ(read[2], 1.0f);
    EXPECT_EQ(device->SetVertexShaderConstantF(255, magenta, 2), D3DERR_INVALIDCALL);
    device->SetVertexDeclaration(decl);
    device->SetVertexShader(vs);
    device->SetPixelShader(ps);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    // The right half of clip space.
    const float quad[4][4] = {{0, 1, 0.5f, 1}, {1, 1, 0.5f, 1}, {1, -1, 0.5f, 1}, {0, -1, 0.5f, 1}};
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof quad[0]), D3D_OK);
    EXPECT_EQ(ReadPixel(target, 12, 8) & 0xFFFFFF, 0xFF00FFu);
    EXPECT_EQ(ReadPixel(target, 3, 8) & 0xFFFFFF, 0x000000u);

    IDirect3DVertexShader9* current = nullptr;
    device->GetVertexShader(&current);
    EXPECT_EQ(current, vs);
    current->Release();
    device->SetVertexShader(nullptr);
    device->SetPixelShader(nullptr);
    device->SetVertexDeclaration(nullptr);
    EXPECT_EQ(vs->Release(), 0u);
    EXPECT_EQ(ps->Release(), 0u);
    EXPECT_EQ(decl->Release(), 0u);
}

}  // namespace
}  // namespace d3d9test
