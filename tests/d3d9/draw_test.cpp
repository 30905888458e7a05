// Clears and draws through the runtime: the device state reaches the rasterizer.
#include <cstring>
#include <string>
#include <vector>

#include "fixture.h"
#include "shader/bytecode.h"
#include "shader/ir.h"

namespace d3d9test {
namespace {

// Draws and clears into a 16 x 16 back buffer, then reads single pixels back to check what the
// device made of its state. DrawTest creates the device of the type under test and holds the first
// render target in `target`. The cases set state, draw with DrawQuad or with vertices of their
// own, and compare colours from ReadPixel with the alpha byte masked off. Surface and texture
// copies, generated mip levels and cube faces are covered too, along with calls that must be
// refused. A case must release the objects it makes, since tear-down expects no reference left on
// the device.
struct ScreenVertex {
    float x, y, z, rhw;
    D3DCOLOR color;
};
// The flexible vertex format in DrawQuad describes four floats and a DWORD with no gaps: 4 * 4 + 4
// = 20 bytes. Padding would make the stride and the colour offset disagree with it.
static_assert(sizeof(ScreenVertex) == 20);

// Every case runs on both devices with the same expectations.
class DrawTest : public EachDeviceTest {
protected:
    // GetRenderTarget adds a reference to the surface it hands back, so `target` is owned here
    // until TearDown.
    void SetUp() override
    {
        EachDeviceTest::SetUp();
        // GTEST_SKIP in the base SetUp returns from that function alone, so the skip has to be
        // tested again before a device is created.
        if (IsSkipped()) return;
        CreateDevice(WindowedParameters(window.hwnd(), 16, 16));
        device->GetRenderTarget(0, &target);
    }
    void TearDown() override
    {
        // The surface has to go before the base tear-down, which expects the device's last Release
        // to give 0. On a skipped test `target` is still null.
        if (target) target->Release();
        DeviceTest::TearDown();
    }
    // A pre-transformed quad over pixels [x0, x1) x [y0, y1).
    void DrawQuad(float x0, float y0, float x1, float y1, D3DCOLOR color, float z = 0.5f)
    {
        // Direct3D 9 puts pixel centres at whole coordinates, so the corners move back by half a
        // pixel. For x0 = 2 and x1 = 6 the edges lie at 1.5 and 5.5, which covers the centres 2 to
        // 5 and leaves pixel 6 alone.
        ScreenVertex v[4] = {{x0 - 0.5f, y0 - 0.5f, z, 1, color},
                             {x1 - 0.5f, y0 - 0.5f, z, 1, color},
                             {x1 - 0.5f, y1 - 0.5f, z, 1, color},
                             {x0 - 0.5f, y1 - 0.5f, z, 1, color}};
        device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
        // A failed ASSERT here leaves DrawQuad but not the calling test, which goes on to its
        // pixel checks.
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof(ScreenVertex)), D3D_OK);
    }
    IDirect3DSurface9* target = nullptr;
};

TEST_P(DrawTest, ClearFillsTheViewportAndRectangles)
{
    // A count of 0 with a null pointer clears the whole viewport, here the full target.
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF102030, 1.0f, 0), D3D_OK);
    EXPECT_EQ(ReadPixel(target, 0, 0) & 0xFFFFFF, 0x102030u);
    // The right and bottom edges are exclusive: the rectangle covers pixels 4 to 7, so (5, 5)
    // turns white while (8, 8) keeps the first colour.
    D3DRECT rect = {4, 4, 8, 8};
    ASSERT_EQ(device->Clear(1, &rect, D3DCLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0), D3D_OK);
    EXPECT_EQ(ReadPixel(target, 5, 5) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(ReadPixel(target, 8, 8) & 0xFFFFFF, 0x102030u);
    // A rectangle count of 1 without an array is refused rather than taken as a full clear.
    EXPECT_EQ(device->Clear(1, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 0), D3DERR_INVALIDCALL);  // D16 has no stencil
    // The depth value has to lie in 0 to 1.
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 2.0f, 0), D3DERR_INVALIDCALL);
}

TEST_P(DrawTest, PretransformedVerticesFromUserMemory)
{
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    // Stage 0 passes the vertex colour through by itself, so the expected pixel is exactly the
    // diffuse colour and no texture plays a part.
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    DrawQuad(2, 2, 6, 6, 0xFF00FF00);
    ASSERT_EQ(device->EndScene(), D3D_OK);
    // Pixels 2 and 5 are the first and last the quad covers, and 6 is the first beyond it, so an
    // error of one pixel in the rasterizer's edges shows up here.
    EXPECT_EQ(ReadPixel(target, 2, 2) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(ReadPixel(target, 5, 5) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(ReadPixel(target, 6, 6) & 0xFFFFFF, 0x000000u);

    // The draw unbound stream 0.
    IDirect3DVertexBuffer9* stream = reinterpret_cast<IDirect3DVertexBuffer9*>(1);
    // The pointer starts as a non-null dummy, so a null afterwards must have been written by
    // GetStreamSource and cannot be left over from the initialisation.
    UINT offset = 1, stride = 1;
    device->GetStreamSource(0, &stream, &offset, &stride);
    EXPECT_EQ(stream, nullptr);
}

TEST_P(DrawTest, RenderStatesReachTheRasterizer)
{
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    // This quad passes against the cleared depth of 1.0 and leaves 0.25 in the depth buffer; the
    // next one, at 0.75, then fails the default less-or-equal test.
    DrawQuad(0, 0, 16, 16, 0xFF0000FF, 0.25f);
    // Behind the first quad: the depth test hides it.
    DrawQuad(0, 0, 8, 16, 0xFFFF0000, 0.75f);
    EXPECT_EQ(ReadPixel(target, 1, 1) & 0xFFFFFF, 0x0000FFu);
    // Colour writes of red only, additive blending.
    device->SetRenderState(D3DRS_ZENABLE, FALSE);
    // The depth test is off by now because DrawQuad's default z of 0.5 lies behind the stored 0.25
    // and would be rejected.
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    device->SetRenderState(D3DRS_COLORWRITEENABLE, D3DCOLORWRITEENABLE_RED);
    DrawQuad(8, 0, 16, 16, 0xFFFFFFFF);
    // White added to blue gives full red, green and blue, but the write mask lets just red
    // through: green stays 0 and blue keeps its FF, hence FF00FF. The left half, outside this
    // quad, remains blue.
    EXPECT_EQ(ReadPixel(target, 12, 1) & 0xFFFFFF, 0xFF00FFu);
    EXPECT_EQ(ReadPixel(target, 1, 1) & 0xFFFFFF, 0x0000FFu);
}

TEST_P(DrawTest, IndexedDrawsFromBuffersWithTheFixedFunctionPipeline)
{
    // Without an rhw the position goes through the world, view and projection transforms, unlike
    // ScreenVertex.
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
    // Two triangles share the diagonal from corner 0 to corner 2.
    const DWORD indices[6] = {0, 1, 2, 0, 2, 3};
    ib->Lock(0, 0, &data, 0);
    std::memcpy(data, indices, sizeof indices);
    ib->Unlock();

    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    // With culling off the result does not depend on the winding of the triangles.
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    device->SetStreamSource(0, vb, 0, sizeof(Vertex));
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), D3DERR_INVALIDCALL);  // no indices
    device->SetIndices(ib);
    // Two triangles take six indices, so a start at 3 would read up to position 8 in a buffer
    // whose last position is 5.
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 3, 2), D3DERR_INVALIDCALL);  // past the end
    ASSERT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), D3D_OK);
    // Clip x = 0 falls at pixel 8 of 16, so column 2 is inside the quad and column 12 still has
    // the clear colour.
    EXPECT_EQ(ReadPixel(target, 2, 8) & 0xFFFFFF, 0xFFFF00u);
    EXPECT_EQ(ReadPixel(target, 12, 8) & 0xFFFFFF, 0x000000u);
    device->SetStreamSource(0, nullptr, 0, 0);
    device->SetIndices(nullptr);
    vb->Release();
    ib->Release();
}

TEST_P(DrawTest, SettingTheFirstTargetResetsTheViewport)
{
    IDirect3DTexture9* texture = nullptr;
    // Width and height differ from each other and from the 16 x 16 back buffer, so a stale or
    // swapped size cannot pass the checks.
    ASSERT_EQ(device->CreateTexture(8, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture, nullptr), D3D_OK);
    IDirect3DSurface9* level = nullptr;
    texture->GetSurfaceLevel(0, &level);
    // A small viewport with an offset is set first; the full-size values read later can then come
    // from nothing but SetRenderTarget.
    D3DVIEWPORT9 small = {1, 1, 2, 2, 0, 1};
    device->SetViewport(&small);
    ASSERT_EQ(device->SetRenderTarget(0, level), D3D_OK);
    D3DVIEWPORT9 vp;
    device->GetViewport(&vp);
    EXPECT_EQ(vp.X, 0u);
    EXPECT_EQ(vp.Width, 8u);
    EXPECT_EQ(vp.Height, 4u);
    // Target 0 cannot be unset. The refused call leaves `level` bound, which the clear and the
    // pixel read after it confirm.
    EXPECT_EQ(device->SetRenderTarget(0, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF123456, 1.0f, 0), D3D_OK);
    // Pixel (7, 3) is the last corner of the 8 x 4 surface and lies outside the small viewport, so
    // the clear reaches it only if the viewport was reset.
    EXPECT_EQ(ReadPixel(level, 7, 3) & 0xFFFFFF, 0x123456u);
    // The back buffer goes back in place before the texture and its level are released.
    device->SetRenderTarget(0, target);
    level->Release();
    texture->Release();
}

}  // namespace
}  // namespace d3d9test

namespace d3d9test {
namespace {

TEST_P(DrawTest, ShadersFromBytecodeDrawWithTheirConstants)
{
    // The vertex program copies the position and takes its colour from constant c3, so the pixel
    // drawn later proves that the constant arrived.
    const std::vector<DWORD> vsCode = Assemble("vs_3_0\ndcl_position v0\ndcl_position o0\ndcl_color o1\nmov o0, v0\nmov o1, c3\n");
    const std::vector<DWORD> psCode = Assemble("ps_3_0\ndcl_color v0\nmov oC0, v0\n");
    ASSERT_FALSE(vsCode.empty());
    ASSERT_FALSE(psCode.empty());
    IDirect3DVertexShader9* vs = nullptr;
    IDirect3DPixelShader9* ps = nullptr;
    EXPECT_EQ(device->CreateVertexShader(psCode.data(), &vs), D3DERR_INVALIDCALL);  // a pixel program
    // The version token and the end token are well formed, so the refusal has to come from the
    // token between them.
    const DWORD garbage[] = {D3DVS_VERSION(3, 0), 0x000000F0, 0x0000FFFF};  // no such instruction
    EXPECT_EQ(device->CreateVertexShader(garbage, &vs), D3DERR_INVALIDCALL);
    ASSERT_EQ(device->CreateVertexShader(vsCode.data(), &vs), D3D_OK);
    ASSERT_EQ(device->CreatePixelShader(psCode.data(), &ps), D3D_OK);
    UINT size = 0;
    // With a null buffer GetFunction just reports the size, in bytes and not in tokens.
    ASSERT_EQ(vs->GetFunction(nullptr, &size), D3D_OK);
    EXPECT_EQ(size, vsCode.size() * sizeof(DWORD));

    const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
                                          D3DDECL_END()};
    IDirect3DVertexDeclaration9* decl = nullptr;
    ASSERT_EQ(device->CreateVertexDeclaration(elements, &decl), D3D_OK);
    D3DVERTEXELEMENT9 back[MAXD3DDECLLENGTH + 1];
    UINT count = 0;
    ASSERT_EQ(decl->GetDeclaration(back, &count), D3D_OK);
    // The count includes the end marker: one element plus D3DDECL_END, whose stream number is
    // 0xFF.
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(back[1].Stream, 0xFF);

    const float magenta[4] = {1, 0, 1, 1};
    device->SetVertexShaderConstantF(3, magenta, 1);
    float read[4] = {};
    device->GetVertexShaderConstantF(3, read, 1);
    EXPECT_EQ(read[2], 1.0f);
    // Registers run from 0 to 255; two vectors from 255 on would need a register 256.
    EXPECT_EQ(device->SetVertexShaderConstantF(255, magenta, 2), D3DERR_INVALIDCALL);
    device->SetVertexDeclaration(decl);
    device->SetVertexShader(vs);
    device->SetPixelShader(ps);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    // The right half of clip space.
    const float quad[4][4] = {{0, 1, 0.5f, 1}, {1, 1, 0.5f, 1}, {1, -1, 0.5f, 1}, {0, -1, 0.5f, 1}};
    // The quad's corners are already in clip space because the vertex program applies no
    // transform. The stride is one row of the array, four floats.
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof quad[0]), D3D_OK);
    EXPECT_EQ(ReadPixel(target, 12, 8) & 0xFFFFFF, 0xFF00FFu);
    EXPECT_EQ(ReadPixel(target, 3, 8) & 0xFFFFFF, 0x000000u);

    IDirect3DVertexShader9* current = nullptr;
    device->GetVertexShader(&current);
    EXPECT_EQ(current, vs);
    // GetVertexShader added a reference, which would otherwise make the count check on `vs` below
    // fail.
    current->Release();
    device->SetVertexShader(nullptr);
    device->SetPixelShader(nullptr);
    device->SetVertexDeclaration(nullptr);
    // Creation gave one reference to each of the three objects, so a 0 here shows that binding
    // them and reading them back left none behind.
    EXPECT_EQ(vs->Release(), 0u);
    EXPECT_EQ(ps->Release(), 0u);
    EXPECT_EQ(decl->Release(), 0u);
}

}  // namespace
}  // namespace d3d9test

namespace d3d9test {
namespace {

TEST_P(DrawTest, CopiesBetweenSurfacesKeepThePixels)
{
    // StretchRect scales a filled render target into another.
    IDirect3DSurface9* small = nullptr;
    ASSERT_EQ(device->CreateRenderTarget(4, 4, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &small, nullptr), D3D_OK);
    // Blue fills the surface first and red then covers its top-left 2 x 2 pixels, so the scaled
    // copy has an edge to look for.
    ASSERT_EQ(device->ColorFill(small, nullptr, 0xFF0000FF), D3D_OK);
    RECT corner = {0, 0, 2, 2};
    ASSERT_EQ(device->ColorFill(small, &corner, 0xFFFF0000), D3D_OK);
    // Null rectangles mean the whole of both surfaces, a factor of 4 each way. Point filtering
    // keeps the edge between pixels 7 and 8 sharp.
    ASSERT_EQ(device->StretchRect(small, nullptr, target, nullptr, D3DTEXF_POINT), D3D_OK);
    EXPECT_EQ(ReadPixel(target, 7, 7) & 0xFFFFFF, 0xFF0000u);   // 16 x 16 from 4 x 4: the corner is 8 x 8
    EXPECT_EQ(ReadPixel(target, 8, 8) & 0xFFFFFF, 0x0000FFu);

    // UpdateSurface copies a system-memory rectangle to a point of a default-pool surface.
    IDirect3DSurface9* staging = nullptr;
    ASSERT_EQ(device->CreateOffscreenPlainSurface(4, 4, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &staging, nullptr), D3D_OK);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(staging->LockRect(&locked, nullptr, 0), D3D_OK);
    // Each pixel encodes its own position, x in the blue byte and y in the green one, so a
    // misplaced copy is visible in the colour. Rows are stepped by Pitch, which may exceed the
    // width in bytes.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch)[x] = 0xFF000000 | (x << 4) | (y << 12);
    staging->UnlockRect();
    RECT source = {1, 1, 3, 3};
    POINT at = {10, 12};
    ASSERT_EQ(device->UpdateSurface(staging, &source, target, &at), D3D_OK);
    // Source pixel (1, 1) lands at (10, 12) and reads 001010; (2, 2) lands one further along at
    // (11, 13) and reads 002020.
    EXPECT_EQ(ReadPixel(target, 10, 12) & 0xFFFFFF, 0x001010u);
    EXPECT_EQ(ReadPixel(target, 11, 13) & 0xFFFFFF, 0x002020u);

    // The rules: pools, sizes and formats.
    EXPECT_EQ(device->StretchRect(staging, nullptr, target, nullptr, D3DTEXF_NONE), D3DERR_INVALIDCALL);
    // The source has to be in system memory, while `small` is a render target in the default pool.
    EXPECT_EQ(device->UpdateSurface(small, nullptr, target, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->GetRenderTargetData(target, staging), D3DERR_INVALIDCALL);  // 16 x 16 into 4 x 4
    // A 4 x 4 copy placed at 14 would end at 18, past the 16 pixels of the target.
    POINT outside = {14, 14};
    EXPECT_EQ(device->UpdateSurface(staging, nullptr, target, &outside), D3DERR_INVALIDCALL);
    // ColorFill does not accept a system-memory surface.
    EXPECT_EQ(device->ColorFill(staging, nullptr, 0), D3DERR_INVALIDCALL);
    small->Release();
    staging->Release();
}

TEST_P(DrawTest, UpdateTextureCopiesEveryLevel)
{
    IDirect3DTexture9* source = nullptr;
    IDirect3DTexture9* dest = nullptr;
    // A level count of 0 asks for the full chain, here 8, 4, 2 and 1: four levels.
    ASSERT_EQ(device->CreateTexture(8, 8, 0, 0, D3DFMT_L8, D3DPOOL_SYSTEMMEM, &source, nullptr), D3D_OK);
    // The destination is dynamic because a plain default-pool texture could not be locked for the
    // check below.
    ASSERT_EQ(device->CreateTexture(8, 8, 0, D3DUSAGE_DYNAMIC, D3DFMT_L8, D3DPOOL_DEFAULT, &dest, nullptr), D3D_OK);
    for (UINT level = 0; level < source->GetLevelCount(); ++level) {
        D3DLOCKED_RECT locked;
        source->LockRect(level, &locked, nullptr, 0);
        // The first byte of each level gets its own mark, 0x10, 0x20, 0x30 and 0x40, so a level
        // copied to the wrong place is noticed.
        static_cast<BYTE*>(locked.pBits)[0] = BYTE(0x10 * (level + 1));
        source->UnlockRect(level);
    }
    // UpdateTexture reads from system memory and writes to the default pool, not the reverse.
    EXPECT_EQ(device->UpdateTexture(dest, source), D3DERR_INVALIDCALL);  // the wrong way round
    ASSERT_EQ(device->UpdateTexture(source, dest), D3D_OK);
    for (UINT level = 0; level < dest->GetLevelCount(); ++level) {
        D3DLOCKED_RECT locked;
        ASSERT_EQ(dest->LockRect(level, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        EXPECT_EQ(static_cast<BYTE*>(locked.pBits)[0], BYTE(0x10 * (level + 1))) << level;
        dest->UnlockRect(level);
    }
    source->Release();
    dest->Release();
}

TEST_P(DrawTest, AutomaticMipMapsFollowTheTopLevel)
{
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(16, 16, 0, D3DUSAGE_RENDERTARGET | D3DUSAGE_AUTOGENMIPMAP, D3DFMT_A8R8G8B8,
                                    D3DPOOL_DEFAULT, &texture, nullptr), D3D_OK);
    IDirect3DSurface9* top = nullptr;
    texture->GetSurfaceLevel(0, &top);
    // The program fills just the top level; whatever the lower levels hold has to be generated by
    // the runtime.
    ASSERT_EQ(device->ColorFill(top, nullptr, 0xFF20C040), D3D_OK);
    top->Release();

    // A pixel program that reads level 2 of the chain.
    const std::vector<DWORD> vsCode = Assemble("vs_3_0\ndcl_position v0\ndcl_position o0\nmov o0, v0\n");
    const std::vector<DWORD> psCode = Assemble("ps_3_0\ndcl_2d s0\ntexldl r0, c0, s0\nmov oC0, r0\n");
    IDirect3DVertexShader9* vs = nullptr;
    IDirect3DPixelShader9* ps = nullptr;
    ASSERT_EQ(device->CreateVertexShader(vsCode.data(), &vs), D3D_OK);
    ASSERT_EQ(device->CreatePixelShader(psCode.data(), &ps), D3D_OK);
    // texldl takes the level from the fourth component: the centre of the texture at level 2,
    // which is 4 x 4 for a 16 x 16 top.
    const float coordinate[4] = {0.5f, 0.5f, 0.0f, 2.0f};
    device->SetPixelShaderConstantF(0, coordinate, 1);
    device->SetVertexShader(vs);
    device->SetPixelShader(ps);
    device->SetTexture(0, texture);
    // The default mip filter is none, which would sample the top level. That level has the same
    // colour, so the test would pass without looking at the generated chain.
    device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_POINT);
    device->SetFVF(D3DFVF_XYZW);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    const float quad[4][4] = {{-1, 1, 0.5f, 1}, {1, 1, 0.5f, 1}, {1, -1, 0.5f, 1}, {-1, -1, 0.5f, 1}};
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof quad[0]), D3D_OK);
    // The top level has a single colour, so averaging it down must give that same colour at level
    // 2.
    EXPECT_EQ(ReadPixel(target, 8, 8) & 0xFFFFFF, 0x20C040u);
    device->SetTexture(0, nullptr);
    device->SetVertexShader(nullptr);
    device->SetPixelShader(nullptr);
    vs->Release();
    ps->Release();
    texture->Release();
}

TEST_P(DrawTest, CubeTexturesHaveSixFacesOfLevels)
{
    IDirect3DCubeTexture9* cube = nullptr;
    ASSERT_EQ(device->CreateCubeTexture(8, 0, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &cube, nullptr), D3D_OK);
    // An edge of 8 halves to 4, 2 and 1, so each face has four levels.
    EXPECT_EQ(cube->GetLevelCount(), 4u);
    EXPECT_EQ(cube->GetType(), D3DRTYPE_CUBETEXTURE);
    IDirect3DSurface9* face = nullptr;
    ASSERT_EQ(cube->GetCubeMapSurface(D3DCUBEMAP_FACE_NEGATIVE_Z, 1, &face), D3D_OK);
    D3DSURFACE_DESC desc;
    face->GetDesc(&desc);
    EXPECT_EQ(desc.Width, 4u);
    // One reference belongs to the creator and one to the face surface, which holds its cube.
    EXPECT_EQ(RefCount(cube), 2u);
    face->Release();
    // Faces are numbered 0 to 5, so 6 is the first value out of range.
    EXPECT_EQ(cube->GetCubeMapSurface(D3DCUBEMAP_FACES(6), 0, &face), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetTexture(0, cube), D3D_OK);
    device->SetTexture(0, nullptr);
    cube->Release();
}

// Runs each TEST_P of DrawTest once on the reference device and once on the hardware one.
INSTANTIATE_ON_EACH_DEVICE(DrawTest);

}  // namespace
}  // namespace d3d9test
