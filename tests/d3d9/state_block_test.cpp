// State blocks: recording exactly what is set, Capture, Apply and the predefined kinds.
#include "fixture.h"

namespace d3d9test {
namespace {

class StateBlockTest : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        CreateDevice(WindowedParameters(window.hwnd(), 16, 16));
    }
    // Starts from a value none of these tests expects, so a getter that fails without writing
    // shows up as a mismatch in the caller's check.
    DWORD Rs(D3DRENDERSTATETYPE state)
    {
        DWORD v = 0xFFFFFFFF;
        device->GetRenderState(state, &v);
        return v;
    }
    DWORD Tss(DWORD stage, D3DTEXTURESTAGESTATETYPE type)
    {
        DWORD v = 0xFFFFFFFF;
        device->GetTextureStageState(stage, type, &v);
        return v;
    }
};

// While a block is being recorded, the setters write to the block and the getters go on reading
// the device. The values read before Apply are therefore the defaults, and those read after it are
// the recorded ones.
TEST_F(StateBlockTest, RecordsExactlyTheStatesSetAndLeavesTheDeviceAlone)
{
    ASSERT_EQ(device->BeginStateBlock(), D3D_OK);
    // A second begin is refused but does not end the recording: the states set below still arrive
    // in the block.
    EXPECT_EQ(device->BeginStateBlock(), D3DERR_INVALIDCALL);
    device->SetRenderState(D3DRS_ALPHAREF, 8);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADD);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    EXPECT_EQ(Rs(D3DRS_ALPHAREF), 0u);  // recording does not change the device
    IDirect3DStateBlock9* block = nullptr;
    ASSERT_EQ(device->EndStateBlock(&block), D3D_OK);
    IDirect3DStateBlock9* none = nullptr;
    // The first EndStateBlock closed the recording, so a second one has nothing to finish.
    EXPECT_EQ(device->EndStateBlock(&none), D3DERR_INVALIDCALL);
    EXPECT_EQ(Rs(D3DRS_CULLMODE), DWORD(D3DCULL_CCW));

    device->SetRenderState(D3DRS_ZFUNC, D3DCMP_GREATER);  // not recorded: Apply leaves it
    ASSERT_EQ(block->Apply(), D3D_OK);
    EXPECT_EQ(Rs(D3DRS_ALPHAREF), 8u);
    EXPECT_EQ(Rs(D3DRS_CULLMODE), DWORD(D3DCULL_NONE));
    EXPECT_EQ(Tss(1, D3DTSS_COLOROP), DWORD(D3DTOP_ADD));
    EXPECT_EQ(Rs(D3DRS_ZFUNC), DWORD(D3DCMP_GREATER));
    DWORD filter = 0, fvf = 0;
    device->GetSamplerState(0, D3DSAMP_MINFILTER, &filter);
    device->GetFVF(&fvf);
    EXPECT_EQ(filter, DWORD(D3DTEXF_LINEAR));
    EXPECT_EQ(fvf, DWORD(D3DFVF_XYZRHW | D3DFVF_DIFFUSE));
    EXPECT_EQ(block->Release(), 0u);
}

// Each state passes through three values: the recorded one, the one on the device at Capture, and
// a later one that Apply must overwrite. Capture keeps the list of recorded states and replaces
// only their values.
TEST_F(StateBlockTest, CaptureStoresTheCurrentValuesOfTheRecordedStates)
{
    device->BeginStateBlock();
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    D3DMATERIAL9 material{};
    material.Diffuse = {1, 0, 0, 1};
    device->SetMaterial(&material);
    IDirect3DStateBlock9* block = nullptr;
    device->EndStateBlock(&block);

    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_DESTCOLOR);  // ALPHABLENDENABLE stays FALSE
    material.Diffuse = {0, 1, 0, 1};
    device->SetMaterial(&material);
    ASSERT_EQ(block->Capture(), D3D_OK);
    // Moves the device away from the captured values, as otherwise the checks after Apply would
    // pass even if it did nothing.
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
    D3DMATERIAL9 other{};
    device->SetMaterial(&other);
    ASSERT_EQ(block->Apply(), D3D_OK);
    EXPECT_EQ(Rs(D3DRS_ALPHABLENDENABLE), DWORD(FALSE));
    EXPECT_EQ(Rs(D3DRS_SRCBLEND), DWORD(D3DBLEND_DESTCOLOR));
    D3DMATERIAL9 back{};
    device->GetMaterial(&back);
    // Only the captured material has green at 1. The recorded one was red and the last one set is
    // all zero, so this value can come only from Capture.
    EXPECT_EQ(back.Diffuse.g, 1.0f);
    block->Release();
}

// A block holds its texture without adding to the public count, in the same way as a binding on
// the device does.
TEST_F(StateBlockTest, ObjectsInABlockAreHeldInternally)
{
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    device->BeginStateBlock();
    device->SetTexture(0, texture);
    IDirect3DStateBlock9* block = nullptr;
    device->EndStateBlock(&block);
    EXPECT_EQ(RefCount(texture), 1u);
    EXPECT_EQ(RefCount(device), 3u);  // the program, the texture, the block
    // This drops the last public reference, and from here only the block keeps the texture alive.
    texture->Release();
    IDirect3DBaseTexture9* bound = nullptr;
    device->GetTexture(0, &bound);
    // SetTexture went to the recording, so the device itself has nothing bound yet.
    EXPECT_EQ(bound, nullptr);
    block->Apply();
    device->GetTexture(0, &bound);
    ASSERT_NE(bound, nullptr);  // the block kept it alive
    bound->Release();
    block->Release();
    // Apply bound the texture to the device, and that binding outlasts the block until it is
    // cleared here.
    device->SetTexture(0, nullptr);
}

// Each round sets one group of values, creates the block, sets a second group and applies. States
// the block holds return to the first group and the others keep the second. With
// D3DSBT_PIXELSTATE, ALPHAREF goes back to 0x40 while LIGHTING stays TRUE.
TEST_F(StateBlockTest, PredefinedBlocksHoldTheirKindOfState)
{
    struct Kind {
        D3DSTATEBLOCKTYPE type;
        bool pixel;   // holds ALPHAREF and COLOROP
        bool vertex;  // holds LIGHTING, TEXCOORDINDEX and the FVF
    } kinds[] = {{D3DSBT_ALL, true, true}, {D3DSBT_PIXELSTATE, true, false}, {D3DSBT_VERTEXSTATE, false, true}};
    for (const Kind& k : kinds) {
        // The first group is set again in every round, because the block before may have restored
        // only some of it.
        device->SetRenderState(D3DRS_ALPHAREF, 0x40);
        device->SetRenderState(D3DRS_LIGHTING, FALSE);
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
        device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 3);
        device->SetFVF(D3DFVF_XYZ);
        IDirect3DStateBlock9* block = nullptr;
        // CreateStateBlock takes the device's current values at once, so no Capture is needed
        // before Apply.
        ASSERT_EQ(device->CreateStateBlock(k.type, &block), D3D_OK);
        device->SetRenderState(D3DRS_ALPHAREF, 0x80);
        device->SetRenderState(D3DRS_LIGHTING, TRUE);
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_ADD);
        device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 1);
        device->SetFVF(D3DFVF_XYZRHW);
        block->Apply();
        EXPECT_EQ(Rs(D3DRS_ALPHAREF), k.pixel ? 0x40u : 0x80u) << k.type;
        EXPECT_EQ(Tss(0, D3DTSS_COLOROP), DWORD(k.pixel ? D3DTOP_SELECTARG2 : D3DTOP_ADD)) << k.type;
        EXPECT_EQ(Rs(D3DRS_LIGHTING), DWORD(k.vertex ? FALSE : TRUE)) << k.type;
        EXPECT_EQ(Tss(0, D3DTSS_TEXCOORDINDEX), k.vertex ? 3u : 1u) << k.type;
        DWORD fvf = 0;
        device->GetFVF(&fvf);
        EXPECT_EQ(fvf, DWORD(k.vertex ? D3DFVF_XYZ : D3DFVF_XYZRHW)) << k.type;
        block->Release();
    }
    IDirect3DStateBlock9* block = nullptr;
    // The valid kinds are the three in the table above, and another number is refused.
    EXPECT_EQ(device->CreateStateBlock(D3DSTATEBLOCKTYPE(7), &block), D3DERR_INVALIDCALL);
}

TEST_F(StateBlockTest, LightsAreRecordedAndCaptured)
{
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_POINT;
    light.Diffuse = {0.5f, 0.5f, 0.5f, 1};
    light.Range = 10;
    device->BeginStateBlock();
    device->SetLight(3, &light);
    // Enabling the light is recorded along with its properties, so Apply both defines light 3 and
    // turns it on.
    device->LightEnable(3, TRUE);
    IDirect3DStateBlock9* block = nullptr;
    device->EndStateBlock(&block);
    D3DLIGHT9 read{};
    EXPECT_EQ(device->GetLight(3, &read), D3DERR_INVALIDCALL);  // not on the device yet
    block->Apply();
    ASSERT_EQ(device->GetLight(3, &read), D3D_OK);
    EXPECT_EQ(read.Type, D3DLIGHT_POINT);
    BOOL enabled = FALSE;
    device->GetLightEnable(3, &enabled);
    EXPECT_TRUE(enabled);
    // LightEnable on an unknown index creates the default light.
    device->LightEnable(5, TRUE);
    ASSERT_EQ(device->GetLight(5, &read), D3D_OK);
    // The default light is directional and points along positive z. The light read earlier was a
    // point light, so the type cannot be left over from that call.
    EXPECT_EQ(read.Type, D3DLIGHT_DIRECTIONAL);
    EXPECT_EQ(read.Direction.z, 1.0f);
    block->Release();
}

}  // namespace
}  // namespace d3d9test

namespace d3d9test {
namespace {

// Runs on the plain fixture and creates its own device. The recording is never ended, so the
// unfinished block is the only thing holding the texture when the device goes. A count of 0 shows
// that neither of them kept a reference on the device.
TEST_F(DeviceTest, ADeviceReleasedWhileRecordingDropsTheBlock)
{
    CreateDevice(WindowedParameters(window.hwnd(), 8, 8));
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    ASSERT_EQ(device->BeginStateBlock(), D3D_OK);
    device->SetTexture(0, texture);
    texture->Release();
    EXPECT_EQ(ReleaseDevice(), 0u);
}

}  // namespace
}  // namespace d3d9test
