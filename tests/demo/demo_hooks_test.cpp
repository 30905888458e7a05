// CDemoApp's hooks driven one by one on the reference device, through a device that
// records every draw with the state and effect values it ran with.
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "demo/demo_app.h"
#include "fixture.h"
#include "forwarding_device.h"
#include "win32/window_manager.h"
#include "win32/window_surface.h"

namespace {

// The kind follows from the device method that was called: DrawIndexedPrimitive, DrawPrimitiveUP
// or DrawPrimitive, in this order.
enum class DrawKind { Indexed, FromMemory, Text };

// A snapshot taken just before a draw is forwarded. The common state is filled for every draw, the
// other fields just for the kind named beside them; elsewhere they keep their initial values.
struct DrawRecord {
    DrawKind kind;
    IDirect3DSurface9* target;        // render target 0 (compared, never used)
    IDirect3DBaseTexture9* texture0;  // stage 0
    DWORD zEnable, alphaBlend, srcBlend, destBlend;
    bool shaders;                                 // a vertex or pixel shader is set
    std::vector<ScreenQuadVertex> quad;           // FromMemory: the four corners
    float textTop = 0;                            // Text: the top of the glyph quads
    D3DXVECTOR4 col, lightDir, eyePos;            // Indexed: the effect's values at the draw
    D3DXMATRIX wv, vp, lastWv;
    // Its reference is released as soon as it is read, so like the target it serves for comparing
    // addresses.
    IDirect3DBaseTexture9* srcMap = nullptr;
};

// Stands between the demo and the real device. Each draw method first records the state and then
// forwards the call, so the picture is still drawn. Tests can also make BeginScene fail or queue
// raster status answers.
class RecordingDevice final : public ForwardingDevice {
public:
    using ForwardingDevice::ForwardingDevice;

    // A forced failure does not reach the inner device, so no scene is opened there.
    HRESULT STDMETHODCALLTYPE BeginScene() override { return failBeginScene ? D3DERR_INVALIDCALL : inner->BeginScene(); }
    HRESULT STDMETHODCALLTYPE GetRasterStatus(UINT swapChain, D3DRASTER_STATUS* status) override
    {
        ++rasterStatusCalls;
        if (rasterStatuses.empty())
            return inner->GetRasterStatus(swapChain, status);
        // The pair is copied out before the pop, since a reference to the front would dangle. With
        // {S_OK, FALSE} queued, the caller gets S_OK and a cleared InVBlank; once the queue is
        // empty the inner device answers.
        const auto [hr, inBlank] = rasterStatuses.front();
        rasterStatuses.pop_front();
        status->InVBlank = inBlank;
        return hr;
    }
    HRESULT STDMETHODCALLTYPE DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT base, UINT minIndex, UINT count,
                                                   UINT start, UINT primitives) override
    {
        // The reference points into the draws vector and holds until the next record is added, so
        // it must not be kept beyond this call.
        DrawRecord& r = Record(DrawKind::Indexed);
        // The values are read back from the effect at the moment of the draw, so a value set too
        // late for a subset shows up as a mismatch.
        if (app && app->effect) {
            ID3DXEffect* e = app->effect;
            e->GetVector(app->colHandle, &r.col);
            e->GetVector(app->lightDirHandle, &r.lightDir);
            e->GetVector(app->eyePosHandle, &r.eyePos);
            e->GetMatrix(app->wvHandle, &r.wv);
            e->GetMatrix(app->vpHandle, &r.vp);
            e->GetMatrix(app->lastWvHandle, &r.lastWv);
            // GetTexture adds a reference. Keeping it would hold the render target texture alive
            // and stop a later device Reset.
            if (SUCCEEDED(e->GetTexture(app->srcMapHandle, &r.srcMap)) && r.srcMap)
                r.srcMap->Release();
        }
        return inner->DrawIndexedPrimitive(type, base, minIndex, count, start, primitives);
    }
    HRESULT STDMETHODCALLTYPE DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitives, CONST void* data,
                                              UINT stride) override
    {
        DrawRecord& r = Record(DrawKind::FromMemory);
        // A fan of two triangles has four vertices, so exactly four are copied. Any other shape
        // leaves the quad empty, and the tests' size checks then fail.
        if (stride == sizeof(ScreenQuadVertex) && type == D3DPT_TRIANGLEFAN && primitives == 2) {
            const auto* v = static_cast<const ScreenQuadVertex*>(data);
            r.quad.assign(v, v + 4);
        }
        return inner->DrawPrimitiveUP(type, primitives, data, stride);
    }
    HRESULT STDMETHODCALLTYPE DrawPrimitive(D3DPRIMITIVETYPE type, UINT start, UINT count) override
    {
        DrawRecord& r = Record(DrawKind::Text);
        IDirect3DVertexBuffer9* stream = nullptr;
        UINT offset = 0, stride = 0;
        // A start value far below any screen line: if the vertex buffer cannot be read it stays,
        // and no expected text position matches it.
        r.textTop = 1e9f;
        if (SUCCEEDED(inner->GetStreamSource(0, &stream, &offset, &stride)) && stream) {
            void* data = nullptr;
            if (stride == sizeof(ScreenGlyphVertex) && SUCCEEDED(stream->Lock(0, 0, &data, D3DLOCK_READONLY))) {
                const auto* v = static_cast<const ScreenGlyphVertex*>(data) + start;
                // Each triangle has three vertices, and the smallest y among them is the top of
                // the line.
                for (UINT i = 0; i < count * 3; ++i)
                    r.textTop = std::min(r.textTop, v[i].y + 0.5f);  // the font's half-pixel offset
                stream->Unlock();
            }
            stream->Release();
        }
        return inner->DrawPrimitive(type, start, count);
    }

    // While this is null, indexed draws are recorded without the effect's values.
    CDemoApp* app = nullptr;
    bool failBeginScene = false;
    std::deque<std::pair<HRESULT, BOOL>> rasterStatuses;  // answers before the real ones
    // Counts the queued answers and the real ones alike.
    int rasterStatusCalls = 0;
    std::vector<DrawRecord> draws;

private:
    // Queries the inner device, so recording does not pass through the overrides above. Each
    // getter that hands out an interface adds a reference, and it is released at once so that
    // recording leaves the counts unchanged.
    DrawRecord& Record(DrawKind kind)
    {
        // Zeroed first, so a getter that finds nothing bound leaves a null pointer or 0.
        DrawRecord r{};
        r.kind = kind;
        inner->GetRenderTarget(0, &r.target);
        if (r.target)
            r.target->Release();
        inner->GetTexture(0, &r.texture0);
        if (r.texture0)
            r.texture0->Release();
        inner->GetRenderState(D3DRS_ZENABLE, &r.zEnable);
        inner->GetRenderState(D3DRS_ALPHABLENDENABLE, &r.alphaBlend);
        inner->GetRenderState(D3DRS_SRCBLEND, &r.srcBlend);
        inner->GetRenderState(D3DRS_DESTBLEND, &r.destBlend);
        IDirect3DVertexShader9* vs = nullptr;
        IDirect3DPixelShader9* ps = nullptr;
        inner->GetVertexShader(&vs);
        inner->GetPixelShader(&ps);
        r.shaders = vs || ps;
        if (vs)
            vs->Release();
        if (ps)
            ps->Release();
        draws.push_back(std::move(r));
        return draws.back();
    }
};

// Compares element by element with an absolute tolerance of 1e-5. The flat index splits into row
// and column: 13 gives row 3, column 1.
bool Near(const D3DXMATRIX& a, const D3DXMATRIX& b)
{
    for (int i = 0; i < 16; ++i)
        if (std::fabs(a.m[i / 4][i % 4] - b.m[i / 4][i % 4]) > 1e-5f)
            return false;
    return true;
}

// A 640x480 back buffer, the demo's media, and the hooks of a device creation.
class DemoHooksTest : public d3d9test::DeviceTest {
protected:
    // The steps depend on each other: the device exists before it is wrapped, the media folder is
    // current before the hooks load from it, and the back buffer's description is known before the
    // reset hook derives the projection from it.
    void SetUp() override
    {
        DeviceTest::SetUp();
        pp = d3d9test::WindowedParameters(window.hwnd(), 640, 480);
        CreateDevice(pp);
        // A failed ASSERT inside CreateDevice returns from that function alone, so the failure has
        // to be checked here before the device is used.
        if (HasFatalFailure())
            return;
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        startFolder = cwd;
        const char* root = std::getenv("AFTERIMAGE_SOURCE_DIR");
        ASSERT_EQ(chdir((std::string(root ? root : "../..") + "/media").c_str()), 0);
        recorder = new RecordingDevice(device);
        recorder->app = &app;
        app.device = recorder;
        ReadBackBuffer();
        std::strcpy(app.frameRateLine, "frame-rate line");
        std::strcpy(app.deviceLine, "device line");
        ASSERT_EQ(app.OnCreateDeviceObjects(), S_OK);
        ASSERT_EQ(app.OnResetDeviceObjects(), S_OK);
    }
    // GoogleTest calls this even when SetUp stopped early, which is why the recorder and the start
    // folder are checked first. The hooks run in shutdown order while the app still has its
    // device.
    void TearDown() override
    {
        app.OnLostDeviceObjects();
        app.OnDestroyDeviceObjects();
        app.OnShutdown();
        app.device = nullptr;
        if (recorder) {
            // A count of zero shows that the app gave back every reference it took through the
            // recorder.
            EXPECT_EQ(recorder->Release(), 0u);
        }
        if (!startFolder.empty()) {
            EXPECT_EQ(chdir(startFolder.c_str()), 0);
        }
        DeviceTest::TearDown();  // and no reference left on the device
    }
    // Must run again after a device Reset, because the reset hook works from this stored
    // description.
    void ReadBackBuffer()
    {
        IDirect3DSurface9* backBuffer = nullptr;
        ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);
        backBuffer->GetDesc(&app.backBufferDesc);
        backBuffer->Release();
    }
    // One frame at scene time t after a frame at t - 1/60.
    void Frame(float t)
    {
        // Both times are set by hand, so the motion does not depend on a clock. Update comes
        // before render because it computes the world and view matrices the draws use. A failed
        // ASSERT leaves just this helper, not the calling test.
        app.appTime = t;
        app.elapsedTime = 1.0f / 60;
        ASSERT_EQ(app.OnUpdateFrame(), S_OK);
        ASSERT_EQ(app.OnRender(), S_OK);
    }
    // The returned pointer carries no reference of its own. The device keeps the back buffer
    // alive, so the address stays valid for comparison until the next Reset.
    IDirect3DSurface9* BackBuffer()
    {
        IDirect3DSurface9* s = nullptr;
        device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &s);
        s->Release();
        return s;
    }

    CDemoApp app;
    RecordingDevice* recorder = nullptr;
    D3DPRESENT_PARAMETERS pp{};
    std::string startFolder;
};

TEST(DemoApp, ConstructionConfiguresTheShellAndTheScene)
{
    CDemoApp app;
    EXPECT_STREQ(app.title, "main");
    EXPECT_EQ(app.width, 512);
    EXPECT_EQ(app.height, 512);
    EXPECT_TRUE(app.enumerator.needsDepthBuffer);
    EXPECT_FALSE(app.preferFullScreenAtStart);
    EXPECT_FALSE(app.deviceCursorInFullScreen);
    // The bit patterns are compared so that the angles must be exactly the floats nearest to -0.54
    // and 1.41, with no rounding tolerance.
    std::uint32_t bits[2];
    std::memcpy(&bits[0], &app.angleX, 4);
    std::memcpy(&bits[1], &app.angleY, 4);
    EXPECT_EQ(bits[0], 0xBF0A3D71u);
    EXPECT_EQ(bits[1], 0x3FB47AE1u);
    EXPECT_EQ(app.distance, 4.0f);
    ASSERT_NE(app.modelMesh, nullptr);
    ASSERT_NE(app.backgroundMesh, nullptr);
    EXPECT_STREQ(app.modelMesh->name, "CD3DFile_Mesh");
    EXPECT_STREQ(app.backgroundMesh->name, "CD3DFile_Mesh");
    ASSERT_NE(app.font, nullptr);
    EXPECT_STREQ(app.font->typeface, "Arial");
    EXPECT_EQ(app.font->pointSize, 12u);
    EXPECT_EQ(app.font->styleFlags, std::uint32_t{Bold});
    EXPECT_TRUE(app.showLoadingText);
    const KeyState none{};
    EXPECT_EQ(std::memcmp(&app.keys, &none, sizeof none), 0);
    EXPECT_EQ(app.effect, nullptr);
    EXPECT_EQ(app.compositeTexture, nullptr);
    EXPECT_EQ(app.techniqueHandle, nullptr);
    EXPECT_EQ(app.colHandle, nullptr);
    // Called directly, since no shell runs here to do it. It must null each pointer it deletes, or
    // the second call below would delete them again.
    app.OnShutdown();
    EXPECT_EQ(app.modelMesh, nullptr);
    EXPECT_EQ(app.backgroundMesh, nullptr);
    EXPECT_EQ(app.font, nullptr);
    EXPECT_EQ(app.OnShutdown(), S_OK) << "again";
}

TEST(DemoApp, DevicesWithoutVertexShaders11NeedSoftwareVertexProcessing)
{
    struct Case {
        DWORD version, flags;
        HRESULT expected;
    };
    // Software processing passes with any version in the table. The other modes need at least 1.1:
    // hardware with 1.0 gives E_FAIL, hardware with 1.1 gives S_OK. A version of 0 stands below
    // that limit too.
    const Case cases[] = {
        {D3DVS_VERSION(1, 0), D3DCREATE_SOFTWARE_VERTEXPROCESSING, S_OK},
        {D3DVS_VERSION(1, 0), D3DCREATE_HARDWARE_VERTEXPROCESSING, E_FAIL},
        {D3DVS_VERSION(1, 0), D3DCREATE_MIXED_VERTEXPROCESSING, E_FAIL},
        {D3DVS_VERSION(1, 0), D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE, E_FAIL},
        {0, D3DCREATE_HARDWARE_VERTEXPROCESSING, E_FAIL},
        {D3DVS_VERSION(1, 1), D3DCREATE_HARDWARE_VERTEXPROCESSING, S_OK},
        {D3DVS_VERSION(1, 1), D3DCREATE_MIXED_VERTEXPROCESSING, S_OK},
        {D3DVS_VERSION(3, 0), D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE, S_OK},
        {D3DVS_VERSION(2, 0), D3DCREATE_SOFTWARE_VERTEXPROCESSING, S_OK},
    };
    CDemoApp app;
    for (const Case& c : cases) {
        // Everything but the shader version is zero, so the verdict cannot lean on another
        // capability.
        D3DCAPS9 caps{};
        caps.VertexShaderVersion = c.version;
        EXPECT_EQ(app.OnValidateDevice(&caps, c.flags, D3DFMT_X8R8G8B8), c.expected)
            << std::hex << c.version << " with flags " << c.flags;
    }
    app.OnShutdown();
}

// Held keys, as the host reports them, for a quarter second of frame time: each acts on
// its own, opposite keys cancel, an inactive application reads none, and the distance has
// no floor, so 'X' takes the eye through the origin to the positive z side.
TEST(DemoApp, HeldKeysTurnTheSceneAndMoveTheEyeOnlyWhileActive)
{
    struct Case {
        std::vector<int> held;
        bool active;
        KeyState expected;  // up, down, left, right, zoomOut, zoomIn
        float angleX, angleY, distance;  // the changes
    };
    // The rate is one unit per second, so 0.25 s changes an angle or the distance by 0.25. With
    // all six keys held, each pair adds and subtracts the same amount and the sums stay put.
    const Case cases[] = {
        {{VK_UP, VK_LEFT, 'Z'}, true, {1, 0, 1, 0, 1, 0}, 0.25f, 0.25f, 0.25f},
        {{VK_DOWN, VK_RIGHT, 'X'}, true, {0, 1, 0, 1, 0, 1}, -0.25f, -0.25f, -0.25f},
        {{VK_UP, VK_DOWN, VK_LEFT, VK_RIGHT, 'Z', 'X'}, true, {1, 1, 1, 1, 1, 1}, 0, 0, 0},
        {{VK_UP, VK_LEFT, 'Z'}, false, {}, 0, 0, 0},
    };
    // This key table belongs to the process, not to the app, so it outlives each case.
    std::uint8_t* keyboard = platform::win32::System().input.asyncDown;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.held.size() << " keys, active " << c.active);
        CDemoApp app;
        app.active = c.active;
        app.elapsedTime = 0.25f;
        // Starting at 0.1, the 'X' case ends at 0.1 - 0.25 = -0.15, which puts the eye at z =
        // +0.15, beyond the origin.
        app.distance = 0.1f;
        for (int vk : c.held)
            keyboard[vk] = 1;
        EXPECT_EQ(app.OnUpdateFrame(), S_OK);
        // Released right after the update; a key left down would leak into the next case and into
        // later tests.
        for (int vk : c.held)
            keyboard[vk] = 0;
        EXPECT_EQ(std::memcmp(&app.keys, &c.expected, sizeof(KeyState)), 0);
        EXPECT_EQ(app.angleX, -0.54f + c.angleX);
        EXPECT_EQ(app.angleY, 1.41f + c.angleY);
        EXPECT_EQ(app.distance, 0.1f + c.distance);

        // The Y rotation applies first; the eye sits at (0, 0, -distance) looking at the origin.
        D3DXMATRIX rotX, rotY;
        D3DXMatrixRotationX(&rotX, app.angleX);
        D3DXMatrixRotationY(&rotY, app.angleY);
        EXPECT_TRUE(Near(app.world, rotY * rotX));
        const D3DXVECTOR3 eye(0, 0, -app.distance), origin(0, 0, 0);
        D3DXVECTOR3 eyeInView, originInView;
        D3DXVec3TransformCoord(&eyeInView, &eye, &app.view);
        D3DXVec3TransformCoord(&originInView, &origin, &app.view);
        // A view matrix maps the eye itself to the origin of view space.
        EXPECT_NEAR(D3DXVec3Length(&eyeInView), 0.0f, 1e-6f);
        // The depth is the absolute distance: at -0.15 the eye has changed sides but still faces
        // the origin, 0.15 ahead of it.
        EXPECT_NEAR(originInView.z, std::fabs(app.distance), 1e-6f) << "in front of the eye";
        app.OnShutdown();
    }
}

// The background mesh goes first, then the model, and the font after both.
TEST(DemoApp, ShutdownDeletesTheBackgroundThenTheModelThenTheFont)
{
    // Logs its name when deleted, with a suffix if the app's font pointer is already null. The
    // expected list thus checks both the order of the meshes and that the font outlives them.
    struct LoggedMesh final : CModelMesh {
        LoggedMesh(const char* meshName, const CDemoApp* app, std::vector<std::string>* log)
            : CModelMesh(meshName), app(app), log(log)
        {
        }
        ~LoggedMesh() override { log->push_back(std::string(name) + (app->font ? "" : " after the font")); }
        const CDemoApp* app;
        std::vector<std::string>* log;
    };
    std::vector<std::string> deleted;
    CDemoApp app;
    // The app owns its meshes through plain pointers, so the constructor's own pair is deleted
    // before the logged ones take their place. OnShutdown then deletes the replacements.
    delete app.modelMesh;
    delete app.backgroundMesh;
    app.modelMesh = new LoggedMesh("model", &app, &deleted);
    app.backgroundMesh = new LoggedMesh("background", &app, &deleted);
    EXPECT_EQ(app.OnShutdown(), S_OK);
    EXPECT_EQ(deleted, (std::vector<std::string>{"background", "model"}));
    EXPECT_EQ(app.font, nullptr);
}

// The frame of the five stages: each of the saucer's four subsets once per pass, "vCol"
// its material's diffuse colour.
TEST_F(DemoHooksTest, AFrameDrawsItsFiveStagesWithTheEffectsContract)
{
    // Two frames are needed, because the first has no predecessor and cannot show a last matrix
    // that differs from the current one.
    Frame(0.5f);
    Frame(0.5f + 1.0f / 60);
    ASSERT_FALSE(HasFatalFailure());
    // The second frame alone.
    const std::vector<DrawRecord> all = recorder->draws;
    // Both frames issue the same number of draws, so the second one starts at the middle: 36
    // records split at 18.
    const size_t perFrame = all.size() / 2;
    const std::vector<DrawRecord> d(all.begin() + static_cast<long>(perFrame), all.end());
    // In order: background subsets, copy to the back buffer, model pass 0, model pass 1,
    // composite, text lines and previews, 18 in all. The index below walks through them and is
    // carried from stage to stage.
    ASSERT_EQ(d.size(), 3u + 1u + 4u + 4u + 1u + 3u + 2u);
    IDirect3DSurface9* back = BackBuffer();

    size_t i = 0;
    for (; i < 3; ++i) {  // the background, with its own textures, into the composite target
        EXPECT_EQ(d[i].kind, DrawKind::Indexed);
        EXPECT_EQ(d[i].target, app.compositeSurface);
        EXPECT_EQ(d[i].texture0, app.backgroundMesh->textures[i]);
        EXPECT_FALSE(d[i].shaders);
    }
    // Each corner row holds x, y, u, v, clockwise from the top left. The size is tested first, so
    // an empty quad is rejected without being indexed.
    auto fullScreenQuad = [](const DrawRecord& r, float w, float h) {
        const float corners[4][4] = {{0, 0, 0, 0}, {w, 0, 1, 0}, {w, h, 1, 1}, {0, h, 0, 1}};
        bool ok = r.quad.size() == 4;
        for (int k = 0; ok && k < 4; ++k)
            ok = r.quad[k].x == corners[k][0] && r.quad[k].y == corners[k][1] && r.quad[k].z == 0 &&
                 r.quad[k].rhw == 1 && r.quad[k].u == corners[k][2] && r.quad[k].v == corners[k][3];
        return ok;
    };
    // The copy onto the back buffer, without depth test or blending.
    EXPECT_EQ(d[i].kind, DrawKind::FromMemory);
    EXPECT_EQ(d[i].target, back);
    EXPECT_EQ(d[i].texture0, app.compositeTexture);
    EXPECT_EQ(d[i].zEnable, DWORD(FALSE));
    EXPECT_TRUE(fullScreenQuad(d[i], 640, 480));
    ++i;

    // The model's world-view matrix of this frame and of the last.
    auto worldView = [&](float t) {
        D3DXMATRIX offset, turn, centre;
        D3DXMatrixTranslation(&offset, 1, 0, 0);
        D3DXMatrixRotationY(&turn, 10 * t);
        D3DXMatrixTranslation(&centre, 1, 1, 0);
        return D3DXMATRIX(offset * turn * centre * app.world * app.view);
    };
    // No key is held, so world and view are equal in both frames and the two matrices differ by
    // the turn alone, 10/60 of a radian.
    const D3DXMATRIX wv = worldView(0.5f + 1.0f / 60), lastWv = worldView(0.5f);
    for (int pass = 0; pass < 2; ++pass)
        for (DWORD j = 0; j < 4; ++j, ++i) {
            SCOPED_TRACE(testing::Message() << "pass " << pass << ", subset " << j);
            EXPECT_EQ(d[i].kind, DrawKind::Indexed);
            // Pass 0 fills the intermediate target, which pass 1 then samples while drawing into
            // the composite target.
            EXPECT_EQ(d[i].target, pass == 0 ? app.intermediateSurface : app.compositeSurface);
            EXPECT_TRUE(d[i].shaders);
            const D3DCOLORVALUE& c = app.modelMesh->materials[j].Diffuse;
            EXPECT_EQ(d[i].col, D3DXVECTOR4(c.r, c.g, c.b, c.a));
            EXPECT_TRUE(Near(d[i].wv, wv));
            EXPECT_TRUE(Near(d[i].lastWv, lastWv));
            // The effect's "vp" is the projection alone, since the view is already part of the
            // world-view matrix. It is passed on unchanged, so the bytes must match.
            EXPECT_EQ(std::memcmp(&d[i].vp, &app.projection, sizeof(D3DXMATRIX)), 0);
            EXPECT_NEAR(D3DXVec4Length(&d[i].lightDir), 1.0f, 1e-5);
            // The w of 0 marks a direction, which translations leave alone; the eye's w of 1 marks
            // a point, which they move.
            EXPECT_EQ(d[i].lightDir.w, 0.0f);
            EXPECT_EQ(d[i].eyePos.w, 1.0f);
            if (pass == 1) {
                EXPECT_EQ(d[i].srcMap, app.intermediateTexture);
            }
        }
    // vEyePos is the eye in the model's space: back in view space it is the origin.
    D3DXVECTOR4 eyeInView;
    // Record 4 is the model's first draw, after three background draws and one copy. The
    // transformed eye should be (0, 0, 0, 1), a vector of length 1.
    D3DXVec4Transform(&eyeInView, &d[4].eyePos, &wv);
    EXPECT_NEAR(D3DXVec4Length(&eyeInView) - 1.0f, 0.0f, 1e-4) << "(0, 0, 0, 1)";

    // The composite over the back buffer: ONE / INVSRCALPHA, no depth test.
    EXPECT_EQ(d[i].kind, DrawKind::FromMemory);
    EXPECT_EQ(d[i].target, back);
    EXPECT_EQ(d[i].texture0, app.compositeTexture);
    EXPECT_FALSE(d[i].shaders) << "the effect's End restored the fixed-function state";
    EXPECT_EQ(d[i].zEnable, DWORD(FALSE));
    EXPECT_EQ(d[i].alphaBlend, DWORD(TRUE));
    EXPECT_EQ(d[i].srcBlend, DWORD(D3DBLEND_ONE));
    // The source is added in full and the back buffer is scaled by one minus the source's alpha:
    // at alpha 0 the buffer stays and the source colour is added, at alpha 1 the source replaces
    // it.
    EXPECT_EQ(d[i].destBlend, DWORD(D3DBLEND_INVSRCALPHA));
    EXPECT_TRUE(fullScreenQuad(d[i], 640, 480));
    ++i;

    // Three lines, bottom to top, 20 pixels apart from the bottom of a 480-line buffer.
    for (float top : {460.0f, 440.0f, 420.0f}) {
        EXPECT_EQ(d[i].kind, DrawKind::Text);
        EXPECT_EQ(d[i].textTop, top);
        ++i;
    }
    // The previews: pass 0 above pass 1, 128 pixels square, opaque, depth test on.
    for (int k = 0; k < 2; ++k, ++i) {
        SCOPED_TRACE(testing::Message() << "preview " << k);
        EXPECT_EQ(d[i].kind, DrawKind::FromMemory);
        EXPECT_EQ(d[i].target, back);
        EXPECT_EQ(d[i].texture0, k == 0 ? app.intermediateTexture : app.compositeTexture);
        EXPECT_EQ(d[i].zEnable, DWORD(TRUE));
        EXPECT_EQ(d[i].alphaBlend, DWORD(FALSE));
        EXPECT_FALSE(d[i].shaders);
        ASSERT_EQ(d[i].quad.size(), 4u);
        EXPECT_EQ(d[i].quad[0].x, 0.0f);
        // Preview 0 covers rows 0 to 128 and preview 1 rows 128 to 256, both from the left edge.
        EXPECT_EQ(d[i].quad[0].y, 128.0f * k);
        EXPECT_EQ(d[i].quad[2].x, 128.0f);
        EXPECT_EQ(d[i].quad[2].y, 128.0f * (k + 1));
    }

    // The first frame gave its own world-view matrix as the last one.
    EXPECT_TRUE(Near(all[4].lastWv, all[4].wv));
}

TEST_F(DemoHooksTest, ResetsMake512TargetsAndTakeTheBackBuffersAspect)
{
    // The reset hook creates its resources anew, so the old ones from SetUp are released first.
    app.OnLostDeviceObjects();
    app.backBufferDesc.Width = 800;
    app.backBufferDesc.Height = 600;
    ASSERT_EQ(app.OnResetDeviceObjects(), S_OK);
    // A perspective matrix has _11 equal to _22 divided by the aspect, so the quotient returns the
    // aspect: 800 / 600 = 1.3333. The targets below stay 512 square whatever the back buffer's
    // size.
    EXPECT_FLOAT_EQ(app.projection._22 / app.projection._11, 1.3333334f);
    for (IDirect3DTexture9* t : {app.compositeTexture, app.intermediateTexture}) {
        D3DSURFACE_DESC desc{};
        ASSERT_NE(t, nullptr);
        t->GetLevelDesc(0, &desc);
        EXPECT_EQ(desc.Width, 512u);
        EXPECT_EQ(desc.Height, 512u);
        EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
        EXPECT_EQ(desc.Usage, DWORD(D3DUSAGE_RENDERTARGET));
        EXPECT_EQ(desc.Pool, D3DPOOL_DEFAULT);
        EXPECT_EQ(t->GetLevelCount(), 1u);
    }
    for (IDirect3DSurface9* s : {app.compositeDepth, app.intermediateDepth}) {
        D3DSURFACE_DESC desc{};
        ASSERT_NE(s, nullptr);
        s->GetDesc(&desc);
        EXPECT_EQ(desc.Width, 512u);
        EXPECT_EQ(desc.Format, D3DFMT_D16);
    }
    // Out of video memory at the second target: E_FAIL; the lost hook releases what was made.
    app.OnLostDeviceObjects();
    d3d9::test::FailVideoMemoryAfter(4);
    // Leaves a partly built set behind. TearDown calls the lost hook on it, and the reference
    // checks there would show anything it missed.
    EXPECT_EQ(app.OnResetDeviceObjects(), E_FAIL);
    d3d9::test::FailVideoMemoryAfter(-1);
}

// Lost twice releases everything once, and nothing the demo holds stops the device's
// Reset, not even the texture the effect was last given as "SrcMap".
TEST_F(DemoHooksTest, AfterTheLostHookTheDeviceResetsAndTheFrameGoesOn)
{
    Frame(0.25f);
    EXPECT_EQ(app.OnLostDeviceObjects(), S_OK);
    // The second call finds null pointers and must still succeed without releasing anything twice.
    EXPECT_EQ(app.OnLostDeviceObjects(), S_OK);
    for (void* p : {static_cast<void*>(app.compositeDepth), static_cast<void*>(app.compositeTexture),
                    static_cast<void*>(app.compositeSurface), static_cast<void*>(app.intermediateDepth),
                    static_cast<void*>(app.intermediateTexture), static_cast<void*>(app.intermediateSurface),
                    static_cast<void*>(app.modelMesh->deviceMesh), static_cast<void*>(app.backgroundMesh->deviceMesh)})
        EXPECT_EQ(p, nullptr);
    // Direct3D 9 refuses a Reset while resources in the default pool are still alive, so success
    // here proves that the hook released them.
    ASSERT_EQ(device->Reset(&pp), D3D_OK);
    ReadBackBuffer();
    ASSERT_EQ(app.OnResetDeviceObjects(), S_OK);
    // Drops the first frame's records, so the count below is that of one frame: the same 18 draws
    // as before the loss.
    recorder->draws.clear();
    Frame(0.25f + 1.0f / 60);
    EXPECT_EQ(recorder->draws.size(), 18u);
}

TEST_F(DemoHooksTest, AFailedBeginSceneDrawsNothingAndStillWaitsForTheBlank)
{
    IDirect3DSurface9* back = BackBuffer();
    // Taken before the frame, so that a surface the render hook saved and did not release would
    // show as a higher count.
    const ULONG references = d3d9test::RefCount(back);
    recorder->failBeginScene = true;
    // The wait should read FALSE, FALSE, TRUE and stop. The fourth answer is there to be left
    // over; reading it would raise the count to 4. Frame also asserts that OnRender returns S_OK
    // despite the failed scene.
    recorder->rasterStatuses = {{S_OK, FALSE}, {S_OK, FALSE}, {S_OK, TRUE}, {S_OK, FALSE}};
    Frame(0.25f);
    EXPECT_TRUE(recorder->draws.empty());
    EXPECT_EQ(d3d9test::RefCount(back), references) << "the saved surfaces are released";
    EXPECT_EQ(recorder->rasterStatusCalls, 3) << "until the first report of the blank";
}

TEST_F(DemoHooksTest, ARasterStatusThatFailsEndsTheWait)
{
    // The wait ends at the failing second answer although no blank was reported; otherwise it
    // would go on to the third and count 3.
    recorder->rasterStatuses = {{S_OK, FALSE}, {D3DERR_INVALIDCALL, FALSE}, {S_OK, FALSE}};
    Frame(0.25f);
    EXPECT_EQ(recorder->rasterStatusCalls, 2);
}

// The loading text is painted while showLoadingText is set, and never after the scene
// has started.
TEST_F(DemoHooksTest, TheLoadingTextIsPaintedOnlyBeforeTheSceneStarts)
{
    // Counts pixels of the whole client area whose low byte is below 0x40. If the surface cannot
    // be locked the result is 0, which the first check below would catch.
    auto darkPixels = [&] {
        platform::win32::WindowSurfaceLock lock;
        int dark = 0;
        if (platform::win32::LockWindowSurface(window.hwnd(), &lock)) {
            for (int y = 0; y < lock.clientSize.cy; ++y)
                for (int x = 0; x < lock.clientSize.cx; ++x)
                    dark += (lock.pixels[(lock.clientOrigin.y + y) * (lock.pitch / 4) + lock.clientOrigin.x + x] &
                             0xFF) < 0x40;
            platform::win32::UnlockWindowSurface(window.hwnd(), nullptr);
        }
        return dark;
    };
    // Gives each paint a known white ground, so the dark pixels counted afterwards come from that
    // paint.
    auto whiten = [&] {
        HDC dc = GetDC(window.hwnd());
        RECT r;
        GetClientRect(window.hwnd(), &r);
        FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        ReleaseDC(window.hwnd(), dc);
    };
    whiten();
    app.HandleMessage(window.hwnd(), WM_PAINT, 0, 0);
    EXPECT_GT(darkPixels(), 50);
    // OnInitScene paints into the app's own window, which no shell has set here. The earlier
    // WM_PAINT got its window as an argument.
    app.mainWindow = window.hwnd();
    EXPECT_EQ(app.OnInitScene(), S_OK);
    EXPECT_FALSE(app.showLoadingText);
    // Wipes the text painted so far; without this the old pixels would be counted as a new
    // painting.
    whiten();
    app.HandleMessage(window.hwnd(), WM_PAINT, 0, 0);
    EXPECT_EQ(darkPixels(), 0);
    // The window belongs to the fixture, so the app lets go of it before TearDown runs its hooks.
    app.mainWindow = nullptr;
}

}  // namespace
