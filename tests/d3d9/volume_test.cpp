// Volume textures: the creation and lock rules, and their texels sampled on each device.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fixture.h"

namespace d3d9test {
namespace {

// Each test here starts on a fresh device with a 16x16 back buffer. Nothing is drawn: the tests
// judge return codes, level descriptions, pitches and pointer offsets, so a failure points at the
// resource rules and not at rendering.
class VolumeRulesTest : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        CreateDevice(WindowedParameters(window.hwnd(), 16, 16));
    }
};

TEST_F(VolumeRulesTest, CapsAndFormatChecksOfferVolumes)
{
    D3DCAPS9 caps{};
    ASSERT_EQ(device->GetDeviceCaps(&caps), D3D_OK);
    EXPECT_TRUE(caps.TextureCaps & D3DPTEXTURECAPS_VOLUMEMAP);
    EXPECT_TRUE(caps.TextureCaps & D3DPTEXTURECAPS_MIPVOLUMEMAP);
    // With this bit clear, sides need not be powers of two, which is what lets CreationRules
    // expect success for a 5x3x7 texture.
    EXPECT_FALSE(caps.TextureCaps & D3DPTEXTURECAPS_VOLUMEMAP_POW2);
    EXPECT_TRUE(caps.VolumeTextureFilterCaps & D3DPTFILTERCAPS_MINFLINEAR);
    EXPECT_TRUE(caps.VolumeTextureAddressCaps & D3DPTADDRESSCAPS_MIRRORONCE);
    // This sets only a floor. CreationRules also expects a depth of 4096 to be refused, so that
    // row holds only on a device whose limit is lower than that.
    EXPECT_GE(caps.MaxVolumeExtent, 256u);

    struct Case {
        DWORD usage;
        D3DRESOURCETYPE type;
        D3DFORMAT format;
        HRESULT expected;
    } cases[] = {
        {0, D3DRTYPE_VOLUMETEXTURE, D3DFMT_A8R8G8B8, D3D_OK},
        {0, D3DRTYPE_VOLUMETEXTURE, D3DFMT_DXT1, D3D_OK},
        {0, D3DRTYPE_VOLUME, D3DFMT_L8, D3D_OK},
        {D3DUSAGE_RENDERTARGET, D3DRTYPE_VOLUMETEXTURE, D3DFMT_A8R8G8B8, D3DERR_NOTAVAILABLE},
        {D3DUSAGE_AUTOGENMIPMAP, D3DRTYPE_VOLUMETEXTURE, D3DFMT_A8R8G8B8, D3DERR_NOTAVAILABLE},
        {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_VOLUMETEXTURE, D3DFMT_D24S8, D3DERR_NOTAVAILABLE},
    };
    // The adapter format is the same in every row, so usage, resource type and texture format
    // alone decide the result. The A8R8G8B8 rows show it: usage 0 passes, while render target and
    // automatic mipmaps are turned down for the same format.
    for (const Case& c : cases)
        EXPECT_EQ(d3d->CheckDeviceFormat(D3DADAPTER_DEFAULT, deviceType, D3DFMT_X8R8G8B8, c.usage, c.type, c.format),
                  c.expected)
            << c.usage << " " << c.type << " " << c.format;
}

TEST_F(VolumeRulesTest, CreationRules)
{
    // Zero levels asks for a full chain, halving and rounding down until the largest side is 1:
    // 5x3x7 goes 7, 3, 1 and gives 3 levels, 16x16x4 goes 16, 8, 4, 2, 1 and gives 5. A request
    // beyond the full chain is cut to it, so 9 levels on a 4x4x4 texture become 3. The levelCount
    // of 0 in the refused rows is a filler that is not read when creation fails.
    struct Case {
        UINT w, h, d, levels;
        DWORD usage;
        D3DFORMAT format;
        D3DPOOL pool;
        HRESULT expected;
        UINT levelCount;
    } cases[] = {
        {8, 4, 2, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3D_OK, 4},  // the largest side decides
        {5, 3, 7, 0, 0, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, D3D_OK, 3},
        {4, 4, 4, 9, 0, D3DFMT_L8, D3DPOOL_SYSTEMMEM, D3D_OK, 3},
        {4, 4, 4, 1, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, D3D_OK, 1},
        {16, 16, 4, 0, 0, D3DFMT_DXT5, D3DPOOL_SCRATCH, D3D_OK, 5},
        {0, 4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DERR_INVALIDCALL, 0},
        {4, 4, 0, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DERR_INVALIDCALL, 0},
        {4, 4, 4096, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DERR_INVALIDCALL, 0},
        {4, 4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, D3DERR_INVALIDCALL, 0},
        {4, 4, 4, 1, D3DUSAGE_AUTOGENMIPMAP, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, D3DERR_INVALIDCALL, 0},
        {4, 4, 4, 1, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DERR_INVALIDCALL, 0},
        {4, 4, 4, 1, 0, D3DFMT_D16, D3DPOOL_MANAGED, D3DERR_INVALIDCALL, 0},
        {4, 4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL(7), D3DERR_INVALIDCALL, 0},
    };
    for (const Case& c : cases) {
        IDirect3DVolumeTexture9* texture = nullptr;
        EXPECT_EQ(device->CreateVolumeTexture(c.w, c.h, c.d, c.levels, c.usage, c.format, c.pool, &texture, nullptr),
                  c.expected)
            << c.w << "x" << c.h << "x" << c.d << " usage " << c.usage << " pool " << c.pool;
        // Relies on the pointer having been set to null before the call: a refused row leaves
        // nothing to inspect or release. Without the skip, levelCount - 1 would wrap around for
        // those rows.
        if (!texture) continue;
        EXPECT_EQ(texture->GetLevelCount(), c.levelCount);
        EXPECT_EQ(texture->GetType(), D3DRTYPE_VOLUMETEXTURE);
        D3DVOLUME_DESC last{};
        ASSERT_EQ(texture->GetLevelDesc(c.levelCount - 1, &last), D3D_OK);
        EXPECT_EQ(last.Type, D3DRTYPE_VOLUME);
        EXPECT_EQ(last.Format, c.format);
        EXPECT_EQ(last.Pool, c.pool);
        // Only a full chain has to end at 1x1x1; the one-level 4x4x4 row ends at its own full
        // size.
        if (c.levels == 0) {
            EXPECT_EQ(std::max({last.Width, last.Height, last.Depth}), 1u);
        }
        // Levels count from 0, so an index equal to the count is the first one out of range.
        EXPECT_EQ(texture->GetLevelDesc(c.levelCount, &last), D3DERR_INVALIDCALL);
        texture->Release();
    }
    IDirect3DVolumeTexture9* texture = nullptr;
    EXPECT_EQ(device->CreateVolumeTexture(4, 4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, nullptr, nullptr),
              D3DERR_INVALIDCALL);
    // The arguments match those of a valid managed texture except for the shared handle, so the
    // handle alone causes the refusal.
    HANDLE shared = nullptr;
    EXPECT_EQ(device->CreateVolumeTexture(4, 4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, &shared),
              D3DERR_INVALIDCALL);
}

TEST_F(VolumeRulesTest, LevelsLockBoxesAndHoldTheirTexture)
{
    IDirect3DVolumeTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateVolumeTexture(8, 8, 4, 2, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    IDirect3DVolume9* level = nullptr;
    ASSERT_EQ(texture->GetVolumeLevel(1, &level), D3D_OK);
    // A failed call clears the output pointer, yet the reference taken by the first call is still
    // outstanding. Fetching level 1 again recovers the pointer and adds a second reference, which
    // is why the level is released twice further down.
    EXPECT_EQ(texture->GetVolumeLevel(2, &level), D3DERR_INVALIDCALL);
    EXPECT_EQ(level, nullptr);
    ASSERT_EQ(texture->GetVolumeLevel(1, &level), D3D_OK);
    // The level has been fetched twice by now, yet the count is 2 and not 3: one for the creator
    // and one for the level, however many references the level itself has.
    EXPECT_EQ(RefCount(texture), 2u);  // a level holds its texture
    D3DVOLUME_DESC desc{};
    ASSERT_EQ(level->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Width, 4u);
    EXPECT_EQ(desc.Height, 4u);
    EXPECT_EQ(desc.Depth, 2u);
    IDirect3DVolumeTexture9* container = nullptr;
    ASSERT_EQ(level->GetContainer(IID_IDirect3DVolumeTexture9, reinterpret_cast<void**>(&container)), D3D_OK);
    EXPECT_EQ(container, texture);
    // GetContainer and QueryInterface both hand out a reference. Each must be given back, or the
    // final Release of the texture would not return 0.
    container->Release();
    IDirect3DBaseTexture9* base = nullptr;
    ASSERT_EQ(texture->QueryInterface(IID_IDirect3DBaseTexture9, reinterpret_cast<void**>(&base)), D3D_OK);
    base->Release();

    // A box locks from its corner; row and slice pitches are those of the whole level.
    D3DLOCKED_BOX whole{}, part{};
    ASSERT_EQ(level->LockBox(&whole, nullptr, D3DLOCK_READONLY), D3D_OK);
    // Level 1 is 4x4x2 with 4 bytes a texel: 4 * 4 = 16 bytes a row, and 4 rows of 16 = 64 bytes a
    // slice.
    EXPECT_EQ(whole.RowPitch, 16);
    EXPECT_EQ(whole.SlicePitch, 64);
    EXPECT_EQ(level->LockBox(&part, nullptr, 0), D3DERR_INVALIDCALL);  // locked already
    ASSERT_EQ(level->UnlockBox(), D3D_OK);
    EXPECT_EQ(level->UnlockBox(), D3DERR_INVALIDCALL);
    // D3DBOX lists left, top, right, bottom, front, back, with the far edges exclusive. This box
    // starts at x 1, y 2, z 1 and is 2x2x1 texels.
    const D3DBOX box{1, 2, 3, 4, 1, 2};
    ASSERT_EQ(texture->LockBox(1, &part, &box, 0), D3D_OK);
    // The offset is one slice, two rows and one texel: 64 + 32 + 4 = 100 bytes. The whole-level
    // lock has ended by now, so its pointer is only compared, not read, and the check needs the
    // level to stay at the same address between locks.
    EXPECT_EQ(static_cast<BYTE*>(part.pBits) - static_cast<BYTE*>(whole.pBits), 64 + 2 * 16 + 1 * 4);
    ASSERT_EQ(texture->UnlockBox(1), D3D_OK);
    // On the 4x4x2 level these are, in order: right edge past the width, back edge past the depth,
    // zero width, and zero depth.
    const D3DBOX bad[] = {{0, 0, 5, 4, 0, 1}, {0, 0, 4, 4, 0, 3}, {2, 0, 2, 4, 0, 1}, {0, 0, 4, 4, 1, 1}};
    for (const D3DBOX& b : bad) EXPECT_EQ(texture->LockBox(1, &part, &b, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(texture->LockBox(2, &part, nullptr, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(texture->AddDirtyBox(nullptr), D3D_OK);
    // Dirty boxes are measured against level 0, which is 8 texels wide, so a right edge of 9 is
    // one too far.
    const D3DBOX outside{0, 0, 9, 8, 0, 1};
    EXPECT_EQ(texture->AddDirtyBox(&outside), D3DERR_INVALIDCALL);
    // Two releases answer the two successful GetVolumeLevel calls. Only then does the level let go
    // of its texture, so that the next Release can reach 0.
    level->Release();
    level->Release();
    EXPECT_EQ(texture->Release(), 0u);

    // Default-pool volumes are not lockable unless dynamic; DXT boxes take whole blocks.
    ASSERT_EQ(device->CreateVolumeTexture(4, 4, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture, nullptr), D3D_OK);
    EXPECT_EQ(texture->LockBox(0, &whole, nullptr, 0), D3DERR_INVALIDCALL);
    texture->Release();
    ASSERT_EQ(device->CreateVolumeTexture(8, 8, 2, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    ASSERT_EQ(texture->LockBox(0, &whole, nullptr, 0), D3D_OK);
    EXPECT_EQ(whole.RowPitch, 16);  // two blocks of 8 bytes
    // A slice of 8x8 texels is two rows of 4x4 blocks, so the slice pitch is 2 * 16 and counts
    // block rows, not texel rows.
    EXPECT_EQ(whole.SlicePitch, 32);
    texture->UnlockBox(0);
    // The left edge at 2 falls inside a block; the other edges are on multiples of 4.
    const D3DBOX unaligned{2, 0, 8, 8, 0, 1};
    EXPECT_EQ(texture->LockBox(0, &part, &unaligned, 0), D3DERR_INVALIDCALL);
    const D3DBOX block{4, 4, 8, 8, 1, 2};
    ASSERT_EQ(texture->LockBox(0, &part, &block, 0), D3D_OK);
    // The box begins at slice 1, block row 1, block column 1: 32 + 16 + 8 = 56 bytes.
    EXPECT_EQ(static_cast<BYTE*>(part.pBits) - static_cast<BYTE*>(whole.pBits), 32 + 16 + 8);
    texture->UnlockBox(0);
    texture->Release();
}

// ---------------------------------------------------------------------------------------
// Sampling

// Level 0 (4x4x4): slice z is red z * 64, blue 0x40. Level 1 (2x2x2): slice z is red
// 0x20 + z * 0x80, green 0x80.
D3DCOLOR SliceColor(UINT level, UINT z)
{
    // Slice 3 of level 0 is 0xFFC00040 and slice 1 of level 1 is 0xFFA08000. Red tells the slice,
    // while blue or green tells the level, so a sample from the wrong level cannot pass for the
    // right one. Level 0 allows z up to 3 and level 1 up to 1; a larger z would carry red into
    // alpha.
    return level == 0 ? 0xFF000040u | (z * 64) << 16 : 0xFF008000u | (0x20 + z * 0x80) << 16;
}

// Expects a lockable texture with at least two levels and 4-byte texels. A failed assertion in
// here returns only from this helper, so the calling test carries on.
void FillSlices(IDirect3DVolumeTexture9* texture)
{
    for (UINT l = 0; l < 2; ++l) {
        D3DVOLUME_DESC d{};
        texture->GetLevelDesc(l, &d);
        D3DLOCKED_BOX box{};
        ASSERT_EQ(texture->LockBox(l, &box, nullptr, 0), D3D_OK);
        for (UINT z = 0; z < d.Depth; ++z)
            for (UINT y = 0; y < d.Height; ++y)
                for (UINT x = 0; x < d.Width; ++x) {
                    const D3DCOLOR c = SliceColor(l, z);
                    // Rows and slices are stepped by the pitches the lock returned, not by the
                    // texel counts, since the driver may pad them.
                    std::memcpy(static_cast<BYTE*>(box.pBits) + z * box.SlicePitch + y * box.RowPitch + x * 4, &c, 4);
                }
        texture->UnlockBox(l);
    }
}

// Draws a quad with one constant texture coordinate and reads a pixel back. The tests bind a
// texture, set the sampler and call Sample, which binds the shaders itself; a test that does not
// call it draws without them.
class VolumeSamplingTest : public EachDeviceTest {
protected:
    void SetUp() override
    {
        EachDeviceTest::SetUp();
        // A skip in the base SetUp returns only from that function, so it has to be checked here
        // before a device is used.
        if (IsSkipped()) return;
        CreateDevice(WindowedParameters(window.hwnd(), 8, 8));
        device->GetRenderTarget(0, &target);
        const std::vector<DWORD> vsCode = Assemble("vs_3_0\ndcl_position v0\ndcl_position o0\nmov o0, v0\n");
        // The coordinate comes from constant c0 rather than from the vertices. texldl takes the
        // level of detail from its fourth component, so the quad's size on screen has no say in
        // which level is read.
        const std::vector<DWORD> psCode = Assemble("ps_3_0\ndcl_volume s0\ntexldl r0, c0, s0\nmov oC0, r0\n");
        ASSERT_EQ(device->CreateVertexShader(vsCode.data(), &vs), D3D_OK);
        ASSERT_EQ(device->CreatePixelShader(psCode.data(), &ps), D3D_OK);
    }
    void TearDown() override
    {
        // TearDown also runs after a skipped or failed SetUp, so each pointer may still be null.
        // Unbinding first makes the device drop its hold on the texture and shaders, and the base
        // TearDown comes last because these objects belong to its device.
        if (device) {
            device->SetTexture(0, nullptr);
            device->SetVertexShader(nullptr);
            device->SetPixelShader(nullptr);
        }
        if (vs) vs->Release();
        if (ps) ps->Release();
        if (target) target->Release();
        DeviceTest::TearDown();
    }
    // The colour a full-screen quad reads at (0.5, 0.5, w) and level of detail `lod`.
    D3DCOLOR Sample(float w, float lod)
    {
        const float coordinate[4] = {0.5f, 0.5f, w, lod};
        device->SetPixelShaderConstantF(0, coordinate, 1);
        device->SetVertexShader(vs);
        device->SetPixelShader(ps);
        device->SetFVF(D3DFVF_XYZW);
        // With culling off, the winding of the fan does not matter.
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        // Opaque black differs by at least 0x33 in some channel from the colours the tests expect,
        // so a draw that leaves the target untouched cannot pass.
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        const float quad[4][4] = {{-1, 1, 0.5f, 1}, {1, 1, 0.5f, 1}, {1, -1, 0.5f, 1}, {-1, -1, 0.5f, 1}};
        EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof quad[0]), D3D_OK);
        // The quad covers the 8x8 target and has one colour throughout, so a pixel near the middle
        // speaks for all of it.
        return ReadPixel(target, 4, 4);
    }
    IDirect3DSurface9* target = nullptr;
    IDirect3DVertexShader9* vs = nullptr;
    IDirect3DPixelShader9* ps = nullptr;
};

// Within `tolerance` on each channel: HAL filters with its own fraction precision.
::testing::AssertionResult Near(D3DCOLOR actual, D3DCOLOR expected, int tolerance)
{
    // Takes the four bytes in turn, alpha included. With a tolerance of 3, 0x60 accepts 0x5D to
    // 0x63.
    for (int shift = 0; shift < 32; shift += 8) {
        const int a = int(actual >> shift & 0xFF), e = int(expected >> shift & 0xFF);
        if (std::abs(a - e) > tolerance)
            return ::testing::AssertionFailure() << std::hex << "0x" << actual << " is not 0x" << expected;
    }
    return ::testing::AssertionSuccess();
}

TEST_P(VolumeSamplingTest, AddressModesOnWFiltersAndLevels)
{
    IDirect3DVolumeTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateVolumeTexture(4, 4, 4, 2, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    FillSlices(texture);
    ASSERT_EQ(device->SetTexture(0, texture), D3D_OK);
    // Its green of 0xE0 occurs in neither level, so a border read cannot be mistaken for a slice.
    const D3DCOLOR border = 0xFF10E0F0;
    device->SetSamplerState(0, D3DSAMP_BORDERCOLOR, border);
    // Slice z of a 4-deep level has its centre at (z + 0.5) / 4: 0.125, 0.375, 0.625, 0.875.
    // Wrapping takes -0.125 to 0.875, slice 3, while mirroring takes it to 0.125, slice 0. For
    // linear rows the position is w * 4 - 0.5: 0.6875 gives 2.25, so red is 0x80 + 0x40 / 4 =
    // 0x90. The texels within a slice are alike, so x and y filtering cannot change the result.
    struct Case {
        DWORD address;
        DWORD filter;
        float w, lod;
        D3DCOLOR expected;
    } cases[] = {
        {D3DTADDRESS_WRAP, D3DTEXF_POINT, 0.375f, 0, SliceColor(0, 1)},
        {D3DTADDRESS_WRAP, D3DTEXF_POINT, 1.875f, 0, SliceColor(0, 3)},
        {D3DTADDRESS_WRAP, D3DTEXF_POINT, -0.125f, 0, SliceColor(0, 3)},
        {D3DTADDRESS_MIRROR, D3DTEXF_POINT, -0.125f, 0, SliceColor(0, 0)},
        {D3DTADDRESS_MIRROR, D3DTEXF_POINT, 1.375f, 0, SliceColor(0, 2)},
        {D3DTADDRESS_CLAMP, D3DTEXF_POINT, 1.625f, 0, SliceColor(0, 3)},
        {D3DTADDRESS_CLAMP, D3DTEXF_POINT, -0.625f, 0, SliceColor(0, 0)},
        {D3DTADDRESS_BORDER, D3DTEXF_POINT, 1.125f, 0, border},
        {D3DTADDRESS_BORDER, D3DTEXF_POINT, 0.625f, 0, SliceColor(0, 2)},
        {D3DTADDRESS_MIRRORONCE, D3DTEXF_POINT, -0.375f, 0, SliceColor(0, 1)},
        // Halfway between the centres of slices 1 and 2.
        {D3DTADDRESS_CLAMP, D3DTEXF_LINEAR, 0.5f, 0, 0xFF600040},
        // A quarter of the way from slice 2 to slice 3.
        {D3DTADDRESS_CLAMP, D3DTEXF_LINEAR, 0.6875f, 0, 0xFF900040},
        // Wrap blends the last slice with the first.
        {D3DTADDRESS_WRAP, D3DTEXF_LINEAR, 1.0f, 0, 0xFF600040},
        // The second level's slices.
        {D3DTADDRESS_CLAMP, D3DTEXF_POINT, 0.25f, 1, SliceColor(1, 0)},
        {D3DTADDRESS_CLAMP, D3DTEXF_POINT, 0.75f, 1, SliceColor(1, 1)},
        {D3DTADDRESS_CLAMP, D3DTEXF_LINEAR, 0.5f, 1, 0xFF608000},
    };
    for (const Case& c : cases) {
        device->SetSamplerState(0, D3DSAMP_ADDRESSW, c.address);
        device->SetSamplerState(0, D3DSAMP_MINFILTER, c.filter);
        // Both filters are set because the level of detail decides which one applies: 0 counts as
        // magnification, 1 as minification.
        device->SetSamplerState(0, D3DSAMP_MAGFILTER, c.filter);
        // With the default of no mip filter only level 0 would be read, and the rows with lod 1
        // would fail.
        device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_POINT);
        EXPECT_TRUE(Near(Sample(c.w, c.lod), c.expected, deviceType == D3DDEVTYPE_REF ? 1 : 3))
            << "address " << c.address << " filter " << c.filter << " w " << c.w << " lod " << c.lod;
    }

    // Locked boxes reach the sampler after a draw has used the texture: one slice, then a
    // box across two slices that leaves the centre texel of slice 3 alone.
    device->SetSamplerState(0, D3DSAMP_ADDRESSW, D3DTADDRESS_CLAMP);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    // The locked pointer already stands at the box's corner, so the loops count from 0 and use
    // only the box's size. The pitches are still those of the whole level.
    auto paint = [&](const D3DBOX& b, D3DCOLOR c) {
        D3DLOCKED_BOX box{};
        ASSERT_EQ(texture->LockBox(0, &box, &b, 0), D3D_OK);
        for (UINT z = 0; z < b.Back - b.Front; ++z)
            for (UINT y = 0; y < b.Bottom - b.Top; ++y)
                for (UINT x = 0; x < b.Right - b.Left; ++x)
                    std::memcpy(static_cast<BYTE*>(box.pBits) + z * box.SlicePitch + y * box.RowPitch + x * 4, &c, 4);
        texture->UnlockBox(0);
    };
    paint({0, 0, 4, 4, 3, 4}, 0xFF0000FF);
    EXPECT_TRUE(Near(Sample(0.875f, 0), 0xFF0000FF, 1));
    // The neighbouring slice must keep its old colour, which shows that the upload did not spill
    // over.
    EXPECT_TRUE(Near(Sample(0.625f, 0), SliceColor(0, 2), 1));
    // Covers texels 2 and 3 in x and y on slices 1 and 2. Sampling at 0.5 with the point filter
    // reads texel 0.5 * 4 = 2, just inside the box.
    paint({2, 2, 4, 4, 1, 3}, 0xFF00FF00);
    EXPECT_TRUE(Near(Sample(0.375f, 0), 0xFF00FF00, 1));
    EXPECT_TRUE(Near(Sample(0.625f, 0), 0xFF00FF00, 1));
    EXPECT_TRUE(Near(Sample(0.875f, 0), 0xFF0000FF, 1));
    texture->Release();
}

TEST_P(VolumeSamplingTest, UpdateTextureAndLocksReachTheSampler)
{
    IDirect3DVolumeTexture9* staging = nullptr;
    IDirect3DVolumeTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateVolumeTexture(4, 4, 4, 2, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &staging, nullptr), D3D_OK);
    ASSERT_EQ(device->CreateVolumeTexture(4, 4, 4, 2, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture, nullptr), D3D_OK);
    // System-memory textures cannot be bound for drawing; they only serve as the source of an
    // update.
    EXPECT_EQ(device->SetTexture(0, staging), D3DERR_INVALIDCALL);
    FillSlices(staging);
    // The source must be in system memory and the destination in the default pool, so the swapped
    // order is refused.
    EXPECT_EQ(device->UpdateTexture(texture, staging), D3DERR_INVALIDCALL);
    ASSERT_EQ(device->UpdateTexture(staging, texture), D3D_OK);
    ASSERT_EQ(device->SetTexture(0, texture), D3D_OK);
    device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_POINT);
    EXPECT_TRUE(Near(Sample(0.625f, 0), SliceColor(0, 2), 1));
    // Reading level 1 as well shows that a single UpdateTexture carries the whole chain.
    EXPECT_TRUE(Near(Sample(0.75f, 1), SliceColor(1, 1), 1));

    // A changed slice goes up again with the next UpdateTexture after a draw has used it.
    D3DLOCKED_BOX box{};
    const D3DBOX slice{0, 0, 4, 4, 2, 3};
    ASSERT_EQ(staging->LockBox(0, &box, &slice, 0), D3D_OK);
    for (UINT y = 0; y < 4; ++y)
        for (UINT x = 0; x < 4; ++x) {
            const D3DCOLOR c = 0xFF0000FF;
            // No slice term is needed: the box is one slice deep and its pointer already stands at
            // slice 2.
            std::memcpy(static_cast<BYTE*>(box.pBits) + y * box.RowPitch + x * 4, &c, 4);
        }
    staging->UnlockBox(0);
    ASSERT_EQ(device->UpdateTexture(staging, texture), D3D_OK);
    EXPECT_TRUE(Near(Sample(0.625f, 0), 0xFF0000FF, 1));
    // Slice 1 was not touched in the staging copy and must come through the second update
    // unchanged.
    EXPECT_TRUE(Near(Sample(0.375f, 0), SliceColor(0, 1), 1));

    // Other texture types do not mix with volumes.
    IDirect3DTexture9* flat = nullptr;
    // Size, level count, format and pool match the volume's, which leaves the texture type as the
    // reason for the refusal.
    ASSERT_EQ(device->CreateTexture(4, 4, 2, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &flat, nullptr), D3D_OK);
    EXPECT_EQ(device->UpdateTexture(staging, flat), D3DERR_INVALIDCALL);
    flat->Release();
    device->SetTexture(0, nullptr);
    staging->Release();
    texture->Release();
}

// SetUp creates the shaders but does not bind them, and this test does not call Sample, so its
// draws go through the fixed-function stages.
TEST_P(VolumeSamplingTest, TheFixedFunctionPipelineSamplesVolumesWithThreeCoordinates)
{
    IDirect3DVolumeTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateVolumeTexture(4, 4, 4, 2, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    FillSlices(texture);
    device->SetTexture(0, texture);
    // Stage 0 passes the texture's colour and alpha through unmixed. Alpha is selected too because
    // Near compares it.
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_ADDRESSW, D3DTADDRESS_CLAMP);
    // The field order and the 28-byte size must match the FVF set below: a transformed position
    // with rhw, then three texture coordinates.
    struct Vertex {
        float x, y, z, rhw, u, v, w;
    };
    // A texture coordinate set has two components unless told otherwise; without the size flag w
    // would not reach the sampler.
    device->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX1 | D3DFVF_TEXCOORDSIZE3(0));
    const float ws[] = {0.375f, 0.5f};
    // 0.375 is the exact centre of slice 1, so even the linear filter returns that slice unmixed.
    // 0.5 lies midway between slices 1 and 2, giving red (0x40 + 0x80) / 2 = 0x60.
    const D3DCOLOR expected[] = {SliceColor(0, 1), 0xFF600040};
    for (int i = 0; i < 2; ++i) {
        const float w = ws[i];
        // Direct3D 9 puts pixel centres on whole coordinates, so the edges are moved by half a
        // pixel to cover pixels 0 to 7 exactly.
        const Vertex quad[4] = {{-0.5f, -0.5f, 0.5f, 1, 0, 0, w},
                                {7.5f, -0.5f, 0.5f, 1, 1, 0, w},
                                {7.5f, 7.5f, 0.5f, 1, 1, 1, w},
                                {-0.5f, 7.5f, 0.5f, 1, 0, 1, w}};
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof quad[0]), D3D_OK);
        EXPECT_TRUE(Near(ReadPixel(target, 4, 4), expected[i], deviceType == D3DDEVTYPE_REF ? 1 : 3)) << "w " << w;
    }
    device->SetTexture(0, nullptr);
    texture->Release();
}

// Parameterised tests run only once they are instantiated; without this line the three TEST_P
// bodies above would not be executed.
INSTANTIATE_ON_EACH_DEVICE(VolumeSamplingTest);

}  // namespace
}  // namespace d3d9test
