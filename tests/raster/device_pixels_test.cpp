// Pixel rules through the public device API, in the shapes the demo draws them: a
// render-target texture copied and blended onto the back buffer with 24-byte screen
// quads, and text quads of 28-byte vertices sampling an A4R4G4B4 glyph texture.
#include <gtest/gtest.h>

#include <cstring>

#include "../d3d9/fixture.h"

namespace {

struct QuadVertex {
    float x, y, z, rhw, u, v;
};
static_assert(sizeof(QuadVertex) == 24);

struct GlyphVertex {
    float x, y, z, rhw;
    D3DCOLOR color;
    float u, v;
};
static_assert(sizeof(GlyphVertex) == 28);

class DevicePixels : public d3d9test::DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        CreateDevice(d3d9test::WindowedParameters(window.hwnd(), 16, 16));
        device->GetRenderTarget(0, &backBuffer);
    }
    void TearDown() override
    {
        if (backBuffer)
            backBuffer->Release();
        DeviceTest::TearDown();
    }

    // A managed A8R8G8B8 texture whose texel (x, y) is `texel(x, y)`.
    IDirect3DTexture9* MakeTexture(UINT w, UINT h, D3DFORMAT format, DWORD (*texel)(UINT, UINT))
    {
        IDirect3DTexture9* t = nullptr;
        EXPECT_EQ(device->CreateTexture(w, h, 1, 0, format, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
        D3DLOCKED_RECT r;
        EXPECT_EQ(t->LockRect(0, &r, nullptr, 0), D3D_OK);
        for (UINT y = 0; y < h; ++y)
            for (UINT x = 0; x < w; ++x) {
                DWORD v = texel(x, y);
                BYTE* p = static_cast<BYTE*>(r.pBits) + y * r.Pitch;
                if (format == D3DFMT_A4R4G4B4) {
                    auto w16 = static_cast<WORD>(v);
                    std::memcpy(p + 2 * x, &w16, 2);
                } else {
                    std::memcpy(p + 4 * x, &v, 4);
                }
            }
        t->UnlockRect(0);
        return t;
    }

    // The demo's screen quad: corners at whole pixels, or at -0.5 offsets.
    void ScreenQuad(float x0, float y0, float x1, float y1, float offset)
    {
        QuadVertex v[4] = {{x0 - offset, y0 - offset, 0, 1, 0, 0},
                           {x1 - offset, y0 - offset, 0, 1, 1, 0},
                           {x1 - offset, y1 - offset, 0, 1, 1, 1},
                           {x0 - offset, y1 - offset, 0, 1, 0, 1}};
        device->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX1);
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof(QuadVertex)), D3D_OK);
    }

    IDirect3DSurface9* backBuffer = nullptr;
};

DWORD Distinct(UINT x, UINT y) { return 0xFF000000u | (x * 16u) << 16 | (y * 16u) << 8 | ((x + y) * 8u); }

TEST_F(DevicePixels, ScreenQuadsMapTexelsToPixels)
{
    IDirect3DTexture9* tex = MakeTexture(16, 16, D3DFMT_A8R8G8B8, Distinct);
    device->SetTexture(0, tex);
    device->SetRenderState(D3DRS_ZENABLE, FALSE);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    // Half-pixel offset: one texel per pixel under point and linear filtering. Without the
    // offset (the demo's copy) point sampling still picks texel i for pixel i.
    struct Case {
        float offset;
        D3DTEXTUREFILTERTYPE filter;
    } cases[] = {{0.5f, D3DTEXF_POINT}, {0.5f, D3DTEXF_LINEAR}, {0.0f, D3DTEXF_POINT}};
    for (const Case& c : cases) {
        device->SetSamplerState(0, D3DSAMP_MINFILTER, c.filter);
        device->SetSamplerState(0, D3DSAMP_MAGFILTER, c.filter);
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
        ScreenQuad(0, 0, 16, 16, c.offset);
        for (UINT y = 0; y < 16; y += 3)
            for (UINT x = 0; x < 16; x += 3)
                EXPECT_EQ(ReadPixel(backBuffer, x, y) & 0xFFFFFF, Distinct(x, y) & 0xFFFFFF)
                    << "offset " << c.offset << " filter " << c.filter << " at " << x << "," << y;
    }
    device->SetTexture(0, nullptr);
    tex->Release();
}

TEST_F(DevicePixels, RenderTargetTextureBlendsOntoTheBackBuffer)
{
    // Draw into a render-target texture, then blend it with ONE / INVSRCALPHA.
    IDirect3DTexture9* rt = nullptr;
    ASSERT_EQ(device->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &rt, nullptr),
              D3D_OK);
    IDirect3DSurface9* rtSurface = nullptr;
    rt->GetSurfaceLevel(0, &rtSurface);
    device->SetRenderTarget(0, rtSurface);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00000000, 1.0f, 0);
    D3DRECT left = {0, 0, 8, 16};
    device->Clear(1, &left, D3DCLEAR_TARGET, 0x80400000, 1.0f, 0);  // premultiplied half red
    device->SetRenderTarget(0, backBuffer);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
    device->SetRenderState(D3DRS_ZENABLE, FALSE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device->SetTexture(0, rt);
    ScreenQuad(0, 0, 16, 16, 0.0f);
    // Left: 0x40 red + blue * (1 - 0x80/255); right: transparent, blue stays.
    EXPECT_EQ(ReadPixel(backBuffer, 3, 3) & 0xFFFFFF, 0x40007Fu);
    EXPECT_EQ(ReadPixel(backBuffer, 12, 3) & 0xFFFFFF, 0x0000FFu);
    device->SetTexture(0, nullptr);
    rtSurface->Release();
    rt->Release();
}

TEST_F(DevicePixels, TextQuadsAlphaTestAndBlendGlyphCoverage)
{
    // A 4x4 glyph texture (A4R4G4B4, white): alpha 0 in column 0, 1/15 in column 1 (below
    // the reference 8 / 255 ... 17 passes), 8/15 in column 2, opaque in column 3.
    auto glyph = [](UINT x, UINT) -> DWORD {
        const DWORD alpha[4] = {0x0, 0x0, 0x8, 0xF};
        return (alpha[x] << 12) | 0x0FFF;
    };
    IDirect3DTexture9* tex = MakeTexture(4, 4, D3DFMT_A4R4G4B4, glyph);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    device->SetTexture(0, tex);
    device->SetRenderState(D3DRS_ZENABLE, FALSE);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    device->SetRenderState(D3DRS_ALPHAREF, 8);
    device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    // One glyph quad, 4x4 pixels at (2, 2), yellow, the six vertices of the text drawer.
    const float x = 2, y = 2, w = 4, h = 4;
    const D3DCOLOR yellow = 0xFFFFFF00;
    GlyphVertex v[6] = {{x - 0.5f, y + h - 0.5f, 0.9f, 1, yellow, 0, 1}, {x - 0.5f, y - 0.5f, 0.9f, 1, yellow, 0, 0},
                        {x + w - 0.5f, y + h - 0.5f, 0.9f, 1, yellow, 1, 1}, {x + w - 0.5f, y - 0.5f, 0.9f, 1, yellow, 1, 0},
                        {x + w - 0.5f, y + h - 0.5f, 0.9f, 1, yellow, 1, 1}, {x - 0.5f, y - 0.5f, 0.9f, 1, yellow, 0, 0}};
    device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, v, sizeof(GlyphVertex)), D3D_OK);
    EXPECT_EQ(ReadPixel(backBuffer, 2, 3) & 0xFFFFFF, 0x000000u) << "alpha 0: rejected";
    EXPECT_EQ(ReadPixel(backBuffer, 3, 3) & 0xFFFFFF, 0x000000u);
    // Alpha 8/15 = 0x88: yellow * 0x88 / 255 over black.
    EXPECT_EQ(ReadPixel(backBuffer, 4, 3) & 0xFFFFFF, 0x888800u);
    EXPECT_EQ(ReadPixel(backBuffer, 5, 3) & 0xFFFFFF, 0xFFFF00u);
    EXPECT_EQ(ReadPixel(backBuffer, 6, 3) & 0xFFFFFF, 0x000000u) << "outside the quad";
    device->SetTexture(0, nullptr);
    tex->Release();
}

TEST_F(DevicePixels, DepthFromTheMeshPassLimitsTheSecondPass)
{
    // The demo's pass 1 draws over the background's depth: a nearer quad wins, a farther
    // one is hidden, with the depth buffer of the device (D16).
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_ZENABLE, TRUE);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    struct V {
        float x, y, z, rhw;
        D3DCOLOR c;
    };
    auto quad = [&](float x0, float x1, float z, D3DCOLOR c) {
        V v[4] = {{x0, 0, z, 1, c}, {x1, 0, z, 1, c}, {x1, 16, z, 1, c}, {x0, 16, z, 1, c}};
        device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
        device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof(V));
    };
    quad(0, 16, 0.5f, 0xFF00FF00);  // background at 0.5
    quad(0, 8, 0.25f, 0xFFFF0000);  // nearer: drawn
    quad(8, 16, 0.75f, 0xFF0000FF);  // farther: hidden
    EXPECT_EQ(ReadPixel(backBuffer, 2, 2) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(ReadPixel(backBuffer, 12, 2) & 0xFFFFFF, 0x00FF00u);
}

}  // namespace
