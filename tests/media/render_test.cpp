// The media on the reference device, drawn the way the demo draws them: map.x with its
// textures through fixed function, and ufo.x through hlsl.fx with pass 0 into one 512x512
// target and pass 1 into another that reads the first as SrcMap, given the model's
// matrices of this frame and of the previous one.
#include "fixture.h"

#include <d3dx9.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Width and height of each render target, each depth surface and the readback surface, and also
// the row length that turns a pixel index into x and y, so all of them change together.
constexpr UINT kSize = 512;

// The fallback "../.." is resolved against the working directory, so without the environment
// variable the test has to run two levels below the source root.
std::string MediaPath(const std::string& name)
{
    const char* root = std::getenv("AFTERIMAGE_SOURCE_DIR");
    return std::string(root ? root : "../..") + "/media/" + name;
}

// Takes the pointer by reference so that the caller's own variable becomes null; releasing the
// same member a second time then does nothing.
template <class T>
void SafeRelease(T*& p)
{
    if (p) p->Release();
    p = nullptr;
}

// One image copied out by Read, row by row and kSize pixels wide. D3DCOLOR is laid out as
// 0xAARRGGBB, so Channel 0 is blue, 1 green and 2 red; for 0xFF102030, A gives 255 and Channel(v,
// 0) gives 0x30.
struct Pixels {
    std::vector<D3DCOLOR> c;
    static int A(D3DCOLOR v) { return static_cast<int>(v >> 24); }
    static int Channel(D3DCOLOR v, int i) { return static_cast<int>((v >> (8 * i)) & 0xFF); }
};

// Centre of the pixels whose alpha passes `test`.
template <class Test>
bool Centroid(const Pixels& p, Test test, float* x, float* y, int* count)
{
    // The test receives the pixel's index rather than its colour, so a caller can look at the same
    // position in several images at once.
    double sx = 0, sy = 0;
    *count = 0;
    for (UINT i = 0; i < p.c.size(); ++i)
        if (test(i)) {
            // With rows of 512, index 1030 is x = 6 and y = 2.
            sx += i % kSize;
            sy += i / kSize;
            ++*count;
        }
    // Without a match there is no centre: x and y stay unset and the division by zero is avoided,
    // so callers must check the result before using them.
    if (*count == 0) return false;
    *x = static_cast<float>(sx / *count);
    *y = static_cast<float>(sy / *count);
    return true;
}

// Holds what the tests share: the model with its colours, the effect, one target and depth surface
// per pass, and the readback surface. Draw and Read report failures through ASSERT, which only
// leaves the helper itself, so a test asks HasFatalFailure before it trusts the images.
class MediaRender : public d3d9test::DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        CreateDevice(d3d9test::WindowedParameters(window.hwnd()));
        // A fatal failure inside CreateDevice returns only from that call, so SetUp has to stop
        // here itself before it uses the device.
        if (HasFatalFailure()) return;
        ID3DXBuffer* materialBuffer = nullptr;
        ID3DXMesh* loaded = nullptr;
        ASSERT_EQ(D3DXLoadMeshFromXA(MediaPath("ufo.x").c_str(), D3DXMESH_SYSTEMMEM, device, nullptr, &materialBuffer,
                                     nullptr, &materialCount, &loaded),
                  D3D_OK);
        auto* materials = static_cast<D3DXMATERIAL*>(materialBuffer->GetBufferPointer());
        // The materials lie inside materialBuffer, so the diffuse colours are copied out before
        // the buffer is released.
        for (DWORD i = 0; i < materialCount; ++i) colours.push_back(materials[i].MatD3D.Diffuse);
        materialBuffer->Release();
        // Options 0 put the clone in the default pool with the same vertex format. The
        // system-memory mesh is only a source, and it is released before the result is asserted so
        // that a failed clone does not leak it.
        HRESULT hr = loaded->CloneMeshFVF(0, loaded->GetFVF(), device, &mesh);
        loaded->Release();
        ASSERT_EQ(hr, D3D_OK);

        ID3DXBuffer* errors = nullptr;
        hr = D3DXCreateEffectFromFileA(device, MediaPath("hlsl.fx").c_str(), nullptr, nullptr, D3DXSHADER_DEBUG,
                                       nullptr, &effect, &errors);
        // The compiler's messages are copied to a string first, so the buffer can be released
        // before the assertion may leave SetUp.
        std::string text = errors ? static_cast<const char*>(errors->GetBufferPointer()) : "";
        SafeRelease(errors);
        ASSERT_EQ(hr, D3D_OK) << text;

        for (int i = 0; i < 2; ++i) {
            ASSERT_EQ(device->CreateTexture(kSize, kSize, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                            &targets[i], nullptr),
                      D3D_OK);
            // GetSurfaceLevel adds a reference of its own, which is why TearDown releases the
            // surface as well as its texture.
            ASSERT_EQ(targets[i]->GetSurfaceLevel(0, &surfaces[i]), D3D_OK);
            // The depth surface matches the target in size and has no multisampling either. TRUE
            // allows its contents to be discarded when it is unbound, which costs nothing because
            // each use clears it first.
            ASSERT_EQ(device->CreateDepthStencilSurface(kSize, kSize, D3DFMT_D16, D3DMULTISAMPLE_NONE, 0, TRUE,
                                                        &depths[i], nullptr),
                      D3D_OK);
        }
        // GetRenderTargetData needs a system-memory surface of exactly the target's size and
        // format.
        ASSERT_EQ(device->CreateOffscreenPlainSurface(kSize, kSize, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &readback,
                                                      nullptr),
                  D3D_OK);
    }

    void TearDown() override
    {
        // GoogleTest also runs this after a SetUp that failed half way; members not yet created
        // are still null and are skipped. The releases come before the base TearDown, while the
        // device is still there.
        SafeRelease(readback);
        for (int i = 0; i < 2; ++i) {
            SafeRelease(depths[i]);
            SafeRelease(surfaces[i]);
            SafeRelease(targets[i]);
        }
        SafeRelease(effect);
        SafeRelease(mesh);
        DeviceTest::TearDown();
    }

    // The model's world matrix at scene time t, at the demo's start rotation.
    static D3DXMATRIX ModelMatrix(float t)
    {
        D3DXMATRIX rx, ry, world, offset, turn, centre;
        D3DXMatrixRotationY(&ry, 1.41f);
        D3DXMatrixRotationX(&rx, -0.54f);
        world = ry * rx;
        D3DXMatrixTranslation(&offset, 1, 0, 0);
        D3DXMatrixRotationY(&turn, 10 * t);
        D3DXMatrixTranslation(&centre, 1, 1, 0);
        // Row vectors apply the factors from left to right: one unit out along x, the spin about
        // y, the move to the centre (1,1,0), then the scene rotation. At t = 0.3 the spin is 3
        // radians, so the model's origin goes from (1,0,0) to about (-0.99,0,-0.14) and then to
        // (0.01,1,-0.14) before the scene rotation.
        return offset * turn * centre * world;
    }

    // Draws the model at `time` with the previous frame at `lastTime`; returns pass 0's and
    // pass 1's targets.
    void Draw(float time, float lastTime, Pixels* pass0, Pixels* pass1)
    {
        D3DXMATRIX view, projection;
        const D3DXVECTOR3 eye(0, 0, -4), at(0, 0, 0), up(0, 1, 0);
        D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        D3DXMatrixPerspectiveFovLH(&projection, D3DX_PI / 4, 1.0f, 1.0f, 100.0f);
        D3DXMATRIX model = ModelMatrix(time), inverse;
        // The inverse takes the light and the eye from world space into the model's own space, so
        // the shader is given both relative to untransformed vertices.
        D3DXMatrixInverse(&inverse, nullptr, &model);
        D3DXVECTOR4 light(1, 1, -1, 0), eyeInModel;
        D3DXVec4Transform(&light, &light, &inverse);
        // A direction has w = 0. The normalisation below counts all four components, so any
        // rounding residue in w would shorten xyz.
        light.w = 0;
        D3DXVec4Normalize(&light, &light);
        // D3DXVec3Transform takes the eye as a point with w = 1, so unlike the light it is moved
        // by the translation too.
        D3DXVec3Transform(&eyeInModel, &eye, &inverse);
        // Both matrices use the same view, so they differ only by the model's motion. The view is
        // already included here, which is why mVP is given the projection alone.
        const D3DXMATRIX wv = model * view, lastWv = ModelMatrix(lastTime) * view;

        IDirect3DSurface9* oldTarget = nullptr;
        IDirect3DSurface9* oldDepth = nullptr;
        // Both getters add a reference; the old surfaces are bound again after the scene and then
        // released.
        device->GetRenderTarget(0, &oldTarget);
        device->GetDepthStencilSurface(&oldDepth);
        ASSERT_EQ(device->BeginScene(), D3D_OK);
        effect->SetTechnique(effect->GetTechniqueByName("TShader"));
        effect->Begin(nullptr, 0);
        effect->SetVector(effect->GetParameterByName(nullptr, "vLightDir"), &light);
        effect->SetVector(effect->GetParameterByName(nullptr, "vEyePos"), &eyeInModel);
        effect->SetMatrix(effect->GetParameterByName(nullptr, "mWV"), &wv);
        effect->SetMatrix(effect->GetParameterByName(nullptr, "mVP"), &projection);
        effect->SetMatrix(effect->GetParameterByName(nullptr, "mLastWV"), &lastWv);
        for (UINT pass = 0; pass < 2; ++pass) {
            effect->Pass(pass);
            device->SetRenderTarget(0, surfaces[pass]);
            device->SetDepthStencilSurface(depths[pass]);
            // Clearing to alpha 0 makes alpha a coverage mask: the tests take 0 in pass 0's image
            // as a pixel the model did not touch.
            device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00000000, 1.0f, 0);
            // By now surfaces[1] is the render target, so pass 0's texture is no longer being
            // written and can be sampled. Binding it while it was still the target would read and
            // write one surface at once.
            if (pass == 1) effect->SetTexture(effect->GetParameterByName(nullptr, "SrcMap"), targets[0]);
            for (DWORD j = 0; j < materialCount; ++j) {
                // Subset j uses material j, so its colour has to be set before that subset is
                // drawn.
                D3DXVECTOR4 c(colours[j].r, colours[j].g, colours[j].b, colours[j].a);
                effect->SetVector(effect->GetParameterByName(nullptr, "vCol"), &c);
                mesh->DrawSubset(j);
            }
        }
        effect->End();
        device->EndScene();
        device->SetRenderTarget(0, oldTarget);
        device->SetDepthStencilSurface(oldDepth);
        SafeRelease(oldTarget);
        SafeRelease(oldDepth);
        // Both images share one readback surface, so each Read copies its pixels out before the
        // next one overwrites them.
        Read(surfaces[0], pass0);
        Read(surfaces[1], pass1);
    }

    void Read(IDirect3DSurface9* target, Pixels* out)
    {
        ASSERT_EQ(device->GetRenderTargetData(target, readback), D3D_OK);
        D3DLOCKED_RECT rect;
        ASSERT_EQ(readback->LockRect(&rect, nullptr, D3DLOCK_READONLY), D3D_OK);
        out->c.resize(kSize * kSize);
        for (UINT y = 0; y < kSize; ++y)
            for (UINT x = 0; x < kSize; ++x)
                out->c[y * kSize + x] = static_cast<const D3DCOLOR*>(rect.pBits)[y * (rect.Pitch / 4) + x];
        readback->UnlockRect();
    }

    DWORD materialCount = 0;
    // Diffuse colours by subset number; materialCount is the bound for these and for the subsets
    // drawn.
    std::vector<D3DCOLORVALUE> colours;
    ID3DXMesh* mesh = nullptr;
    ID3DXEffect* effect = nullptr;
    IDirect3DTexture9* targets[2] = {};
    IDirect3DSurface9* surfaces[2] = {};
    IDirect3DSurface9* depths[2] = {};
    IDirect3DSurface9* readback = nullptr;
};

// The first frame (or a model at rest) passes this frame's matrix as the last one: pass 1
// then redraws exactly pass 0's image, texel for pixel.
TEST_F(MediaRender, StillModelComesOutOfPassOneAsPassZeroDrewIt)
{
    Pixels pass0, pass1;
    Draw(0.3f, 0.3f, &pass0, &pass1);
    ASSERT_FALSE(HasFatalFailure());
    int model = 0, differing = 0;
    for (UINT i = 0; i < pass0.c.size(); ++i) {
        const int a = Pixels::A(pass0.c[i]);
        // Pass 0 must leave either the cleared value or a fully opaque pixel, since the rest of
        // the test uses its alpha as a yes-or-no mask.
        ASSERT_TRUE(a == 0 || a == 255) << "pass 0 alpha " << a << " at " << i;
        model += a == 255;
        bool same = Pixels::A(pass1.c[i]) == a;
        // Colour may differ by up to 2 of 255 per channel for rounding, while alpha must match
        // exactly.
        for (int k = 0; k < 3; ++k) same = same && std::abs(Pixels::Channel(pass1.c[i], k) - Pixels::Channel(pass0.c[i], k)) <= 2;
        differing += !same;
    }
    // Two blank images would also be identical, so the model has to cover a real area for the
    // comparison to mean anything.
    EXPECT_GT(model, 1000);
    EXPECT_EQ(differing, 0);
}

TEST_F(MediaRender, MovingModelLeavesAFadingPremultipliedTrailBehindIt)
{
    const float time = 0.3f, frame = 1.0f / 60;
    Pixels before, unused, pass0, pass1;
    // A still draw one frame earlier shows where the model was. Between the two draws it spins by
    // 10/60, about 0.17 radians.
    Draw(time - frame, time - frame, &before, &unused);
    Draw(time, time - frame, &pass0, &pass1);
    ASSERT_FALSE(HasFatalFailure());

    int trail = 0, faint = 0;
    for (UINT i = 0; i < pass1.c.size(); ++i) {
        const D3DCOLOR c = pass1.c[i];
        const int a = Pixels::A(c);
        // In premultiplied colour no channel exceeds alpha; the extra 1 allows for rounding.
        for (int k = 0; k < 3; ++k) ASSERT_LE(Pixels::Channel(c, k), a + 1) << "not premultiplied at " << i;
        if (Pixels::A(pass0.c[i]) == 255) {
            ASSERT_EQ(a, 255) << "the trail covers the model at " << i;
        } else if (a > 8) {
            ++trail;
            faint += a < 128;
        }
    }

    // Behind: from the model's centre the trail lies against the model's motion on screen.
    float mx, my, bx, by, tx, ty;
    int model, modelBefore, trailCount;
    ASSERT_TRUE(Centroid(pass0, [&](UINT i) { return Pixels::A(pass0.c[i]) == 255; }, &mx, &my, &model));
    ASSERT_TRUE(Centroid(before, [&](UINT i) { return Pixels::A(before.c[i]) == 255; }, &bx, &by, &modelBefore));
    // This is the same mask as the loop above used for the trail: off the model in pass 0, but
    // visible in pass 1.
    ASSERT_TRUE(Centroid(pass1, [&](UINT i) { return Pixels::A(pass0.c[i]) == 0 && Pixels::A(pass1.c[i]) > 8; },
                         &tx, &ty, &trailCount));
    EXPECT_GT(trail, model / 2) << "the trail is too small to see";
    EXPECT_GT(faint, trail / 4) << "the trail does not fade";
    const float motionX = mx - bx, motionY = my - by;
    // The centre has to move more than two pixels, or the direction tested next would be mostly
    // noise.
    EXPECT_GT(std::hypot(motionX, motionY), 2.0f);
    // The dot product is negative when the trail's centre lies on the side opposite to the motion:
    // with motion (5,0) and an offset of (-8,0) it is -40.
    EXPECT_LT((tx - mx) * motionX + (ty - my) * motionY, 0.0f) << "the trail is not behind the model";
}

// Everything the arrow keys can turn the scene to: the sky sphere and the terrain fill the
// whole view, and what they show is not one flat colour.
TEST_F(MediaRender, BackgroundFillsTheViewAtEveryRotation)
{
    ID3DXBuffer* materialBuffer = nullptr;
    ID3DXMesh* loaded = nullptr;
    DWORD count = 0;
    ASSERT_EQ(D3DXLoadMeshFromXA(MediaPath("map.x").c_str(), D3DXMESH_SYSTEMMEM, device, nullptr, &materialBuffer,
                                 nullptr, &count, &loaded),
              D3D_OK);
    ID3DXMesh* background = nullptr;
    HRESULT hr = loaded->CloneMeshFVF(0, loaded->GetFVF(), device, &background);
    loaded->Release();
    ASSERT_EQ(hr, D3D_OK);
    auto* materials = static_cast<D3DXMATERIAL*>(materialBuffer->GetBufferPointer());
    // Slots start as null, so a texture that fails to load leaves an entry that SafeRelease skips
    // at the end.
    std::vector<IDirect3DTexture9*> textures(count, nullptr);
    for (DWORD i = 0; i < count; ++i) {
        ASSERT_NE(materials[i].pTextureFilename, nullptr);
        // A failed load is recorded without stopping, so one run names each texture that does not
        // load. The file names point into materialBuffer, which therefore lives until after the
        // loop.
        EXPECT_EQ(D3DXCreateTextureFromFileA(device, MediaPath(materials[i].pTextureFilename).c_str(), &textures[i]),
                  D3D_OK)
            << materials[i].pTextureFilename;
    }
    materialBuffer->Release();

    D3DXMATRIX view, projection;
    const D3DXVECTOR3 eye(0, 0, -4), at(0, 0, 0), up(0, 1, 0);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&projection, D3DX_PI / 4, 1.0f, 1.0f, 100.0f);
    device->SetTransform(D3DTS_VIEW, &view);
    device->SetTransform(D3DTS_PROJECTION, &projection);
    // Selecting the texture alone for colour and alpha keeps lighting and material out of the
    // result, so a covered pixel shows just what the texture holds.
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    // Clamping keeps linear filtering at a texture's border from blending in texels of the
    // opposite edge.
    device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);

    IDirect3DSurface9* oldTarget = nullptr;
    IDirect3DSurface9* oldDepth = nullptr;
    device->GetRenderTarget(0, &oldTarget);
    device->GetDepthStencilSurface(&oldDepth);
    // angleX, angleY: the start, turned about either axis, from below, upside down.
    const float rotations[][2] = {{-0.54f, 1.41f}, {-0.54f, 4.55f}, {0.0f, 0.0f},  {0.8f, 2.5f},
                                  {1.57f, 1.41f},  {-1.57f, 0.3f},  {3.14f, 1.0f}, {-2.3f, 5.5f}};
    for (const auto& r : rotations) {
        SCOPED_TRACE(testing::Message() << "angleX " << r[0] << ", angleY " << r[1]);
        D3DXMATRIX rx, ry, world;
        D3DXMatrixRotationY(&ry, r[1]);
        D3DXMatrixRotationX(&rx, r[0]);
        // The turn about y is applied first and the one about x second, in the same order as in
        // ModelMatrix.
        world = ry * rx;
        device->SetTransform(D3DTS_WORLD, &world);
        ASSERT_EQ(device->BeginScene(), D3D_OK);
        device->SetRenderTarget(0, surfaces[0]);
        device->SetDepthStencilSurface(depths[0]);
        // Pixels that no triangle reaches keep alpha 0 and are counted as uncovered below.
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00000000, 1.0f, 0);
        for (DWORD i = 0; i < count; ++i) {
            device->SetTexture(0, textures[i]);
            background->DrawSubset(i);
        }
        device->EndScene();
        Pixels image;
        Read(surfaces[0], &image);
        int uncovered = 0, unlike = 0;
        for (D3DCOLOR c : image.c) {
            uncovered += Pixels::A(c) != 255;
            // Compares colour without alpha against the top-left pixel; more than 131072 of the
            // 262144 pixels must differ from it, so a small detail on a flat picture is not
            // enough.
            unlike += (c & 0xFFFFFF) != (image.c[0] & 0xFFFFFF);
        }
        EXPECT_EQ(uncovered, 0);
        EXPECT_GT(unlike, static_cast<int>(image.c.size() / 2));
    }
    // The device holds a reference to the texture bound last, so it is unbound before the textures
    // are released.
    device->SetTexture(0, nullptr);
    device->SetRenderTarget(0, oldTarget);
    device->SetDepthStencilSurface(oldDepth);
    SafeRelease(oldTarget);
    SafeRelease(oldDepth);
    // Iterating by reference lets SafeRelease null the vector's own entries rather than copies.
    for (IDirect3DTexture9*& t : textures) SafeRelease(t);
    SafeRelease(background);
}

}  // namespace
