// ID3DXSprite, ID3DXFont and ID3DXLine on the reference device: exact pixels where the
// rule is exact (pixel-aligned sprites, axis-aligned lines), the text's placement against
// the GDI font's own measures, and one scene of all three that must come out the same
// after a Reset, as its golden image.
#include <d3dx9.h>

#include <gtest/gtest.h>

#include <vector>

#include "device_fixture.h"
#include "golden.h"

namespace {

// Each test draws through the D3DX overlay objects into a small render target, then reads the
// target back and compares pixels. The fixture clears the target to kClear and opens a scene
// before the test body, so a test can draw at once, and whatever no longer matches kClear counts
// as drawn. Objects handed to the fixture are released in its teardown. Expected positions and
// colours come from arithmetic on the texture's texels or from GDI measures, except in the last
// test, which compares whole frames and manages its own scenes and objects.
constexpr D3DCOLOR kClear = 0xFF102030;

// Every test here starts inside an open scene on a target filled with kClear. A test that needs to
// leave the scene, as a Reset does, has to end it first.
class OverlayTest : public d3dxtest::DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        // With no device there is nothing to clear, and the calls below would go through a null
        // pointer.
        if (!device) return;
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, kClear, 1.0f, 0), D3D_OK);
        ASSERT_EQ(device->BeginScene(), D3D_OK);
    }
    void TearDown() override
    {
        // Releases run before the base teardown, while the device that made these objects has not
        // yet been torn down.
        for (IUnknown* o : objects_) o->Release();
        DeviceTest::TearDown();
    }
    // Takes over the caller's reference without adding one, so a kept object must not also be
    // released by the test. T has to derive from IUnknown for the push to compile.
    template <typename T>
    T* Keep(T* object)
    {
        objects_.push_back(object);
        return object;
    }

    // A 4x4 texture whose texel (x, y) is 0xFF000000 | x << 20 | y << 12 | 0x40, except
    // where `alpha` is given for texel (0, 0).
    IDirect3DTexture9* Checker(DWORD alpha00 = 0xFF)
    {
        IDirect3DTexture9* t = nullptr;
        // The managed pool lets the texture be locked directly and keeps its contents across a
        // Reset, so the last test can draw it again without refilling it.
        EXPECT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
        D3DLOCKED_RECT lr;
        EXPECT_EQ(t->LockRect(0, &lr, nullptr, 0), D3D_OK);
        // Rows are stepped in bytes by Pitch, which may be larger than the 16 bytes that four
        // texels take; only then is the pointer treated as DWORDs.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                reinterpret_cast<DWORD*>(static_cast<BYTE*>(lr.pBits) + y * lr.Pitch)[x] = Texel(x, y);
        // Only the alpha of texel (0, 0) changes; its colour stays Texel(0, 0), so a blend's
        // result can be computed from known channels.
        reinterpret_cast<DWORD*>(lr.pBits)[0] = (alpha00 << 24) | (Texel(0, 0) & 0xFFFFFF);
        t->UnlockRect(0);
        return Keep(t);
    }
    // Red steps by 0x40 per column and green by 0x40 per row, starting from 0x40: Texel(1, 1) is
    // 0xFF808040. At index 3 the sum carries into the next channel, so Texel(3, 0) is 0xFF004040
    // and Texel(0, 3) is 0xFF410040. The 16 values still all differ, so a misplaced texel shows
    // up.
    static DWORD Texel(int x, int y) { return 0xFF000000u | (DWORD(x + 1) << 22) | (DWORD(y + 1) << 14) | 0x40; }

    testsupport::Image Frame()
    {
        IDirect3DSurface9* target = nullptr;
        device->GetRenderTarget(0, &target);
        testsupport::Image image = testsupport::ReadTarget(device, target);
        // GetRenderTarget adds a reference. Left unreleased, it would make a later Reset fail.
        target->Release();
        return image;
    }
    // Pixels (of the whole target) whose colour differs from the clear colour.
    std::vector<POINT> Lit()
    {
        std::vector<POINT> lit;
        testsupport::Image image = Frame();
        // Alpha is masked out of the comparison, so a draw that changes only the target's alpha
        // does not count as lit.
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
                if ((image.At(x, y) & 0xFFFFFF) != (kClear & 0xFFFFFF)) lit.push_back({x, y});
        return lit;
    }
    // Returns a half-open rectangle, with right and bottom one past the last lit pixel: a lone
    // pixel (5, 7) gives {5, 7, 6, 8}. When nothing is lit the starting values remain, so right is
    // less than left.
    RECT LitBounds()
    {
        RECT r = {kWidth, kHeight, -1, -1};
        for (POINT p : Lit()) {
            r.left = std::min(r.left, p.x);
            r.top = std::min(r.top, p.y);
            r.right = std::max(r.right, p.x + 1);
            r.bottom = std::max(r.bottom, p.y + 1);
        }
        return r;
    }

    std::vector<IUnknown*> objects_;
};

// Three draws in one batch cover a source rectangle, a centre with colour modulation, and a
// rotation. They land on separate areas, so one read after End checks them all.
TEST_F(OverlayTest, SpritesPutTexelsOnPixelsThroughRectCentreColourAndTransform)
{
    IDirect3DTexture9* tex = Checker();
    ID3DXSprite* sprite = nullptr;
    ASSERT_EQ(D3DXCreateSprite(device, &sprite), D3D_OK);
    Keep(sprite);

    ASSERT_EQ(sprite->Begin(0), D3D_OK);
    // The rectangle excludes its right and bottom edges, so it picks texels 1 and 2 on each axis
    // and covers pixels (10, 20) to (11, 21).
    const RECT src = {1, 1, 3, 3};
    const D3DXVECTOR3 at(10, 20, 0), centre(1, 1, 0), at2(40, 40, 0);
    ASSERT_EQ(sprite->Draw(tex, &src, nullptr, &at, 0xFFFFFFFF), D3D_OK);
    ASSERT_EQ(sprite->Draw(tex, nullptr, &centre, &at2, 0xFF808080), D3D_OK);  // texel (1,1) lands on (40,40)
    D3DXMATRIX quarter;
    const D3DXVECTOR2 pivot(50, 10);
    D3DXMatrixTransformation2D(&quarter, nullptr, 0, nullptr, &pivot, D3DX_PI / 2, nullptr);
    // The transform affects only draws made after it, so the first two sprites stay unrotated.
    sprite->SetTransform(&quarter);  // a quarter turn about (50,10): x to y
    const D3DXVECTOR3 at3(50, 10, 0);
    ASSERT_EQ(sprite->Draw(tex, nullptr, nullptr, &at3, 0xFFFFFFFF), D3D_OK);
    ASSERT_EQ(sprite->End(), D3D_OK);

    // For the modulated sprite, Texel(1, 1) is 0xFF808040; halving each channel gives 0xFF404020
    // at (40, 40). The kClear entries sit just outside the sprites and catch one that is shifted
    // or too large.
    struct { UINT x, y; D3DCOLOR expected; } pixels[] = {
        {10, 20, Texel(1, 1)}, {11, 20, Texel(2, 1)}, {10, 21, Texel(1, 2)}, {11, 21, Texel(2, 2)},
        {12, 20, kClear}, {10, 22, kClear}, {9, 20, kClear},
        {40, 40, (Texel(1, 1) >> 1 & 0x7F7F7F) | 0xFF000000},
        // The turned sprite covers x 46..49, y 10..13: texel (u, v) turns to (49 - v, 10 + u),
        // the half-pixel shift applying after the transform.
        {49, 10, Texel(0, 0)}, {49, 13, Texel(3, 0)}, {46, 10, Texel(0, 3)}, {50, 10, kClear}, {49, 9, kClear},
    };
    for (const auto& p : pixels) {
        const D3DCOLOR got = ReadPixel(p.x, p.y);
        // Modulation by 0x80 may round either way.
        EXPECT_NEAR(double(got & 0xFF), double(p.expected & 0xFF), 1) << p.x << "," << p.y;
        EXPECT_NEAR(double(got >> 8 & 0xFF), double(p.expected >> 8 & 0xFF), 1) << p.x << "," << p.y;
        EXPECT_NEAR(double(got >> 16 & 0xFF), double(p.expected >> 16 & 0xFF), 1) << p.x << "," << p.y;
    }
}

// Checks draw order and blending through colours, then state handling through render states set to
// values that the sprite changes while drawing.
TEST_F(OverlayTest, SpriteBlendsSortsByDepthAndRestoresStateUnlessAsked)
{
    IDirect3DTexture9* tex = Checker(0x80);
    ID3DXSprite* sprite = nullptr;
    ASSERT_EQ(D3DXCreateSprite(device, &sprite), D3D_OK);
    Keep(sprite);
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);

    ASSERT_EQ(sprite->Begin(D3DXSPRITE_ALPHABLEND | D3DXSPRITE_SORT_DEPTH_BACKTOFRONT), D3D_OK);
    const RECT one = {1, 1, 2, 2}, corner = {0, 0, 1, 1};
    // The first two share a pixel. If the half-transparent corner were drawn last it would mix
    // with the opaque texel, and (5, 5) would no longer equal Texel(1, 1).
    const D3DXVECTOR3 nearer(5, 5, 0.2f), farther(5, 5, 0.8f), blended(20, 5, 0.5f);
    sprite->Draw(tex, &one, nullptr, &nearer, 0xFFFFFFFF);           // queued first, drawn last
    sprite->Draw(tex, &corner, nullptr, &farther, 0xFFFFFFFF);
    sprite->Draw(tex, &corner, nullptr, &blended, 0xFFFFFFFF);       // texel alpha 0x80 over the clear colour
    ASSERT_EQ(sprite->End(), D3D_OK);
    EXPECT_EQ(ReadPixel(5, 5), Texel(1, 1));
    const D3DCOLOR mix = ReadPixel(20, 5);
    // Texel (0, 0) has 0x40 in each colour channel and alpha 128 of 255. Over the clear colour,
    // blue becomes about 56 and red about 40.
    EXPECT_NEAR(double(mix & 0xFF), (0x40 * 128 + 0x30 * 127) / 255.0, 2);
    EXPECT_NEAR(double(mix >> 16 & 0xFF), (0x40 * 128 + 0x10 * 127) / 255.0, 2);

    DWORD lighting = 0, cull = 0;
    device->GetRenderState(D3DRS_LIGHTING, &lighting);
    device->GetRenderState(D3DRS_CULLMODE, &cull);
    EXPECT_EQ(lighting, DWORD(TRUE));
    EXPECT_EQ(cull, DWORD(D3DCULL_CW));

    // Begin turns lighting off, and with this flag End does not put it back, so FALSE below is the
    // sprite's own setting left on the device.
    ASSERT_EQ(sprite->Begin(D3DXSPRITE_DONOTSAVESTATE), D3D_OK);
    sprite->Draw(tex, &one, nullptr, &nearer, 0xFFFFFFFF);
    ASSERT_EQ(sprite->End(), D3D_OK);
    device->GetRenderState(D3DRS_LIGHTING, &lighting);
    EXPECT_EQ(lighting, DWORD(FALSE));

    EXPECT_EQ(sprite->Draw(tex, nullptr, nullptr, nullptr, 0xFFFFFFFF), D3DERR_INVALIDCALL);  // outside Begin/End
    EXPECT_EQ(sprite->End(), D3DERR_INVALIDCALL);
}

// Seen from the side (the eye on -x), a sprite in the xy plane is edge-on and draws
// nothing in object space, while a billboard turns to face the eye.
TEST_F(OverlayTest, BillboardsFaceTheEyeWhereObjectSpaceSpritesAreEdgeOn)
{
    IDirect3DTexture9* tex = Checker();
    ID3DXSprite* sprite = nullptr;
    ASSERT_EQ(D3DXCreateSprite(device, &sprite), D3D_OK);
    Keep(sprite);
    D3DXMATRIX world, view, proj;
    D3DXMatrixIdentity(&world);
    const D3DXVECTOR3 eye(-5, 0, 0), at(0, 0, 0), up(0, 1, 0);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixOrthoLH(&proj, 64, 64, 0, 10);  // one unit per pixel
    device->SetTransform(D3DTS_WORLD, &world);
    device->SetTransform(D3DTS_VIEW, &view);
    device->SetTransform(D3DTS_PROJECTION, &proj);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    // The centre puts the middle of the 4x4 sprite at the origin, which projects to pixel 32 on
    // both axes, hence the bounds 30 to 34.
    const D3DXVECTOR3 centre(2, 2, 0);

    // This case must come first: the target is not cleared between the two, and the billboard's
    // pixels would make the empty check fail.
    ASSERT_EQ(sprite->Begin(D3DXSPRITE_OBJECTSPACE), D3D_OK);
    sprite->Draw(tex, nullptr, &centre, nullptr, 0xFFFFFFFF);
    ASSERT_EQ(sprite->End(), D3D_OK);
    EXPECT_TRUE(Lit().empty());

    ASSERT_EQ(sprite->Begin(D3DXSPRITE_OBJECTSPACE | D3DXSPRITE_BILLBOARD), D3D_OK);
    sprite->Draw(tex, nullptr, &centre, nullptr, 0xFFFFFFFF);
    ASSERT_EQ(sprite->End(), D3D_OK);
    const RECT r = LitBounds();
    EXPECT_EQ(r.left, 30);
    EXPECT_EQ(r.top, 30);
    EXPECT_EQ(r.right, 34);
    EXPECT_EQ(r.bottom, 34);
}

// Measures first with DT_CALCRECT, which leaves the target untouched, then draws and compares the
// lit bounds with those measures. Later checks cover clipping, glyph data and preloading.
TEST_F(OverlayTest, FontPlacesTextByTheFlagsAndMeasuresAsGdi)
{
    ID3DXFont* font = nullptr;
    ASSERT_EQ(D3DXCreateFontA(device, -12, 0, FW_NORMAL, 1, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, DEFAULT_QUALITY,
                              DEFAULT_PITCH | FF_DONTCARE, "Arial", &font),
              D3D_OK);
    Keep(font);
    SIZE gdi{};
    // The font's own DC has the same font selected, so GDI measures exactly the face and size that
    // DrawText uses.
    ASSERT_TRUE(GetTextExtentPoint32A(font->GetDC(), "Frame 42", 8, &gdi));
    TEXTMETRICA tm{};
    ASSERT_TRUE(font->GetTextMetricsA(&tm));

    RECT calc = {3, 4, 0, 0};
    EXPECT_EQ(font->DrawTextA(nullptr, "Frame 42", -1, &calc, DT_CALCRECT | DT_LEFT | DT_TOP, 0xFFFFFFFF), tm.tmHeight);
    EXPECT_EQ(calc.left, 3);
    EXPECT_EQ(calc.right - calc.left, gdi.cx);
    EXPECT_EQ(calc.bottom - calc.top, tm.tmHeight);
    EXPECT_TRUE(Lit().empty()) << "DT_CALCRECT draws nothing";

    // The box is exactly as wide as "Frame 42", so the final "Frame" wraps and the height is two
    // lines. DT_CALCRECT rewrites this rectangle; the calls after it depend only on line breaks,
    // not on its width.
    RECT wrap = {0, 0, gdi.cx, 100};  // the second word cannot fit on the first line
    EXPECT_EQ(font->DrawTextA(nullptr, "Frame 42 Frame", -1, &wrap, DT_CALCRECT | DT_WORDBREAK, 0xFFFFFFFF), 2 * tm.tmHeight);
    EXPECT_EQ(font->DrawTextW(nullptr, L"a\nb\nc", -1, &wrap, DT_CALCRECT, 0xFFFFFFFF), 3 * tm.tmHeight);
    EXPECT_EQ(font->DrawTextW(nullptr, L"a\nb\nc", -1, &wrap, DT_CALCRECT | DT_SINGLELINE, 0xFFFFFFFF), tm.tmHeight);

    RECT right = {0, 0, 60, 30};
    // With DT_BOTTOM the return value is the distance from the box's top to the text's bottom,
    // here 30, rather than the text height.
    EXPECT_EQ(font->DrawTextW(nullptr, L"Frame 42", -1, &right, DT_RIGHT | DT_BOTTOM | DT_SINGLELINE, 0xFFFF0000), 30);
    RECT lit = LitBounds();
    EXPECT_LE(lit.right, 60);
    EXPECT_GE(lit.right, 60 - 2);  // the '2' ends near its advance
    EXPECT_LE(lit.bottom, 30);
    EXPECT_GE(lit.left, 60 - gdi.cx - 1);
    for (POINT p : Lit()) {
        const D3DCOLOR c = ReadPixel(p.x, p.y);
        ASSERT_LE(c & 0xFF, kClear & 0xFF) << "red text blended over the background adds only red";
        ASSERT_LE(c >> 8 & 0xFF, kClear >> 8 & 0xFF) << "red text blended over the background adds only red";
    }

    // Clipping: a box too small for the text keeps every pixel inside; DT_NOCLIP does not.
    device->Clear(0, nullptr, D3DCLEAR_TARGET, kClear, 1.0f, 0);
    RECT small = {10, 40, 22, 60};
    font->DrawTextA(nullptr, "WWWW", -1, &small, DT_LEFT, 0xFFFFFFFF);
    lit = LitBounds();
    EXPECT_GE(lit.left, 10);
    EXPECT_LE(lit.right, 22);
    EXPECT_GT(lit.right, lit.left);
    // Drawn over the clipped text without a clear, so the bounds cover both draws; only the right
    // edge has to move past 22.
    font->DrawTextA(nullptr, "WWWW", -1, &small, DT_LEFT | DT_NOCLIP, 0xFFFFFFFF);
    EXPECT_GT(LitBounds().right, 22);

    LPDIRECT3DTEXTURE9 glyphTexture = nullptr;
    RECT box;
    POINT advance;
    ASSERT_EQ(font->GetGlyphData('F', &glyphTexture, &box, &advance), D3D_OK);
    ASSERT_NE(glyphTexture, nullptr);
    // GetGlyphData hands out a reference to the texture, which the caller has to release.
    glyphTexture->Release();
    EXPECT_GT(box.right, box.left);
    EXPECT_GT(advance.x, 0);
    EXPECT_EQ(font->PreloadCharacters(32, 126), D3D_OK);
    EXPECT_EQ(font->PreloadTextW(L"\u00e9\u20ac", -1), D3D_OK);
}

// Works through one line object whose width, pattern and antialiasing persist from draw to draw,
// so each section sets what it needs before drawing. The sections use separate rows until the
// clear.
TEST_F(OverlayTest, LinesCoverTheirWidthFollowThePatternAndFeatherWhenAntialiased)
{
    ID3DXLine* line = nullptr;
    ASSERT_EQ(D3DXCreateLine(device, &line), D3D_OK);
    Keep(line);
    const D3DXVECTOR2 across[] = {{4, 10}, {40, 10}};
    ASSERT_EQ(line->Draw(across, 2, 0xFFFFFFFF), D3D_OK);
    EXPECT_EQ(ReadPixel(4, 10), 0xFFFFFFFFu);
    EXPECT_EQ(ReadPixel(39, 10), 0xFFFFFFFFu);
    // The end point is exclusive: a line from 4 to 40 lights columns 4 to 39.
    EXPECT_EQ(ReadPixel(40, 10), kClear);
    EXPECT_EQ(ReadPixel(20, 9), kClear);
    EXPECT_EQ(ReadPixel(20, 11), kClear);

    line->SetWidth(5);
    line->SetPattern(0x0000FFFF);  // 16 on, 16 off
    const D3DXVECTOR2 dashed[] = {{0, 30}, {63, 30}};
    ASSERT_EQ(line->Draw(dashed, 2, 0xFF00FF00), D3D_OK);
    // A width of 5 around y = 30 covers rows 28 to 32. The pattern repeats every 32 pixels, so
    // columns 1 and 15 are on, 17 falls in the gap and 33 is in the second dash.
    EXPECT_EQ(ReadPixel(1, 28), 0xFF00FF00u);
    EXPECT_EQ(ReadPixel(15, 32), 0xFF00FF00u);
    EXPECT_EQ(ReadPixel(17, 30), kClear);
    EXPECT_EQ(ReadPixel(33, 30), 0xFF00FF00u);
    EXPECT_EQ(ReadPixel(5, 27), kClear);
    EXPECT_EQ(ReadPixel(5, 33), kClear);

    // The pattern has to be solid again, because column 20, sampled below, would fall in the
    // dashes' gap.
    line->SetPattern(0xFFFFFFFF);
    line->SetWidth(3);
    line->SetAntialias(TRUE);
    // A width of 3 around 50.5 reaches from 49 to 52. Rows 50 and 51 lie inside and are solid,
    // while row 52 lies on the edge and is only partly covered.
    const D3DXVECTOR2 soft[] = {{0, 50.5f}, {63, 50.5f}};
    ASSERT_EQ(line->Draw(soft, 2, 0xFFFFFFFF), D3D_OK);
    EXPECT_EQ(ReadPixel(20, 50), 0xFFFFFFFFu);
    EXPECT_EQ(ReadPixel(20, 51), 0xFFFFFFFFu);
    EXPECT_EQ(ReadPixel(20, 53), kClear);
    const D3DCOLOR edge = ReadPixel(20, 52);  // half way across the feather
    EXPECT_GT(edge & 0xFF, kClear & 0xFF);
    EXPECT_LT(edge & 0xFF, 0xFFu);

    // Through a transform: an orthographic view of the same horizontal line 5 units up.
    device->Clear(0, nullptr, D3DCLEAR_TARGET, kClear, 1.0f, 0);
    line->SetAntialias(FALSE);
    line->SetWidth(1);
    D3DXMATRIX ortho;
    D3DXMatrixOrthoOffCenterLH(&ortho, 0, 64, 64, 0, 0, 1);  // y down, one unit per pixel
    // Three points make two joined segments; (40, 12) lies on the vertical one, so it checks that
    // the strip continues past its second point.
    const D3DXVECTOR3 world[] = {{4, 5, 0.5f}, {40, 5, 0.5f}, {40, 20, 0.5f}};
    ASSERT_EQ(line->DrawTransform(world, 3, &ortho, 0xFFFF0000), D3D_OK);
    EXPECT_EQ(ReadPixel(10, 5), 0xFFFF0000u);
    EXPECT_EQ(ReadPixel(40, 12), 0xFFFF0000u);
    EXPECT_EQ(ReadPixel(10, 6), kClear);
}

// The scene of the example programs' overlay, drawn, then drawn again after the objects'
// lost-device pair around a Reset: both frames are the golden image.
TEST_F(OverlayTest, FontSpriteAndLineSurviveAResetAndMatchTheirGoldenImage)
{
    ID3DXFont* font = nullptr;
    ID3DXSprite* sprite = nullptr;
    ID3DXLine* line = nullptr;
    ASSERT_EQ(D3DXCreateFontW(device, 14, 0, FW_BOLD, 1, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, DEFAULT_QUALITY,
                              DEFAULT_PITCH | FF_DONTCARE, L"Arial", &font),
              D3D_OK);
    ASSERT_EQ(D3DXCreateSprite(device, &sprite), D3D_OK);
    ASSERT_EQ(D3DXCreateLine(device, &line), D3D_OK);
    IDirect3DTexture9* tex = Checker(0x80);
    // SetUp left a scene open, while the lambda below begins and ends its own, and scenes cannot
    // nest.
    device->EndScene();

    // Sets the transform, line width and antialiasing on every call, so the second frame does not
    // depend on settings surviving the Reset.
    auto draw = [&] {
        device->Clear(0, nullptr, D3DCLEAR_TARGET, kClear, 1.0f, 0);
        device->BeginScene();
        sprite->Begin(D3DXSPRITE_ALPHABLEND);
        D3DXMATRIX m;
        const D3DXVECTOR2 corner(20, 28), scale(6, 6), pivot(32, 40);  // x6 about its corner, turned about its middle
        D3DXMatrixTransformation2D(&m, &corner, 0, &scale, &pivot, 0.5f, nullptr);
        sprite->SetTransform(&m);
        const D3DXVECTOR3 at(20, 28, 0);
        sprite->Draw(tex, nullptr, nullptr, &at, 0xFFFFFFFF);
        D3DXMatrixIdentity(&m);
        // The text is queued through the same sprite and would take on its scale and rotation, so
        // identity is restored first.
        sprite->SetTransform(&m);
        RECT r = {0, 0, kWidth, 20};
        font->DrawTextW(sprite, L"FPS 60", -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE, 0xFFFFFF00);
        sprite->End();
        line->SetWidth(2);
        line->SetAntialias(TRUE);
        const D3DXVECTOR2 path[] = {{4, 60}, {30, 30}, {60, 58}};
        line->Draw(path, 3, 0xFF40C0FF);
        device->EndScene();
        return Frame();
    };
    const testsupport::Image before = draw();

    // All three must let go of their device resources before the Reset, which fails while
    // default-pool resources remain, and take them up again before they next draw.
    font->OnLostDevice();
    sprite->OnLostDevice();
    line->OnLostDevice();
    D3DPRESENT_PARAMETERS pp = testsupport::WindowedParameters(window, kWidth, kHeight);
    ASSERT_EQ(device->Reset(&pp), D3D_OK);
    font->OnResetDevice();
    sprite->OnResetDevice();
    line->OnResetDevice();
    const testsupport::Image after = draw();

    // The frames must match exactly, so comparing only the second with the golden image covers the
    // first as well.
    EXPECT_EQ(before.pixels, after.pixels);
    EXPECT_EQ(testsupport::MatchGolden("tests/d3dx/golden/overlay_scene.png", after, {8, 0.01, false}), "");
    // These three were never passed to Keep, so the test releases them itself; the texture was,
    // and is left to TearDown.
    line->Release();
    sprite->Release();
    font->Release();
    // Leaves the device inside a scene, the state in which the other tests reach TearDown.
    device->BeginScene();
}

}  // namespace
