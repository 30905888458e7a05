// Reference counts, resource creation rules, locks and descriptions.
#include <cstring>

#include "fixture.h"

namespace d3d9test {
namespace {

// Checks the object rules of the runtime on one 32 x 32 device of the fixture's default type,
// without drawing. The counting cases read references through RefCount and follow how textures,
// surfaces, buffers and the device hold each other. The others create resources, lock them and
// compare pitches, offsets, descriptions and error codes with fixed expectations. Nearly every
// case must hand back what it took, because the fixture's tear-down expects the device count to
// fall to 0.
class ObjectsTest : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        CreateDevice(WindowedParameters(window.hwnd(), 32, 32));
    }
};

TEST_F(ObjectsTest, ResourcesHoldTheirDeviceAndLevelsHoldTheirTexture)
{
    // The starting point: just the program's own reference. The later device counts are read
    // against it.
    EXPECT_EQ(RefCount(device), 1u);
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(16, 16, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    EXPECT_EQ(RefCount(device), 2u);
    EXPECT_EQ(RefCount(texture), 1u);

    IDirect3DSurface9* level = nullptr;
    ASSERT_EQ(texture->GetSurfaceLevel(0, &level), D3D_OK);
    EXPECT_EQ(RefCount(level), 1u);
    EXPECT_EQ(RefCount(texture), 2u);  // the level holds its texture
    EXPECT_EQ(RefCount(device), 2u);   // but not the device a second time

    // The level keeps the texture (and so the device) after the program drops the texture.
    EXPECT_EQ(texture->Release(), 1u);
    IDirect3DTexture9* container = nullptr;
    ASSERT_EQ(level->GetContainer(IID_IDirect3DTexture9, reinterpret_cast<void**>(&container)), D3D_OK);
    EXPECT_EQ(container, texture);
    // GetContainer added a reference, which has to go before the level's release can end the
    // texture.
    container->Release();
    // Releasing the level ends the texture too, and with it the texture's hold on the device, so
    // the device count drops back to 1.
    EXPECT_EQ(level->Release(), 0u);
    EXPECT_EQ(RefCount(device), 1u);
}

TEST_F(ObjectsTest, AForgottenResourceKeepsTheDeviceAlive)
{
    IDirect3DVertexBuffer9* vb = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(96, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &vb, nullptr), D3D_OK);
    // ReleaseDevice also sets `device` to null, so the tear-down does not release it a second
    // time.
    EXPECT_EQ(ReleaseDevice(), 1u);  // the buffer still holds it
    IDirect3DDevice9* owner = nullptr;
    ASSERT_EQ(vb->GetDevice(&owner), D3D_OK);
    // GetDevice raised the count from 1 to 2, and this brings it back to the one held by the
    // buffer.
    EXPECT_EQ(owner->Release(), 1u);
    EXPECT_EQ(vb->Release(), 0u);  // the last reference takes the device with it
}

TEST_F(ObjectsTest, BindingsDoNotShowInCountsButKeepObjectsUsable)
{
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    ASSERT_EQ(device->SetTexture(0, texture), D3D_OK);
    // The binding keeps the texture alive without appearing in the count the program sees.
    EXPECT_EQ(RefCount(texture), 1u);
    EXPECT_EQ(texture->Release(), 0u);
    // With no public reference left the texture no longer holds the device, although it is still
    // bound.
    EXPECT_EQ(RefCount(device), 1u);

    // Still bound: GetTexture hands it back with a new public reference.
    IDirect3DBaseTexture9* bound = nullptr;
    ASSERT_EQ(device->GetTexture(0, &bound), D3D_OK);
    ASSERT_EQ(bound, texture);
    EXPECT_EQ(RefCount(bound), 1u);
    EXPECT_EQ(bound->GetLevelCount(), 1u);
    // Getting a public reference again makes the texture take its hold on the device again.
    EXPECT_EQ(RefCount(device), 2u);
    bound->Release();
    // Clearing the stage drops the binding, the last thing that kept the texture in existence.
    ASSERT_EQ(device->SetTexture(0, nullptr), D3D_OK);
}

TEST_F(ObjectsTest, GettersOfTheSwapChainAndTargetsAddOneReference)
{
    IDirect3DSurface9* back = nullptr;
    IDirect3DSurface9* target = nullptr;
    IDirect3DSurface9* depth = nullptr;
    IDirect3DSwapChain9* chain = nullptr;
    ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    ASSERT_EQ(device->GetRenderTarget(0, &target), D3D_OK);
    ASSERT_EQ(device->GetDepthStencilSurface(&depth), D3D_OK);
    ASSERT_EQ(device->GetSwapChain(0, &chain), D3D_OK);
    // The back buffer is the initial render target, so both getters return the same object and its
    // count is 2.
    EXPECT_EQ(back, target);
    EXPECT_EQ(RefCount(back), 2u);
    // `back` and `target` are one surface and add one reference between them, which is why four
    // getters raise the count by three.
    EXPECT_EQ(RefCount(device), 4u);  // the program, the back buffer, the depth buffer, the chain
    IDirect3DSurface9* none = nullptr;
    // Only target 0 is set after creation; an empty slot gives an error and a null pointer.
    EXPECT_EQ(device->GetRenderTarget(1, &none), D3DERR_NOTFOUND);
    EXPECT_EQ(none, nullptr);
    back->Release();
    target->Release();
    depth->Release();
    chain->Release();
    EXPECT_EQ(RefCount(device), 1u);
}

TEST_F(ObjectsTest, QueryInterfaceFollowsTheInterfaceChain)
{
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_L8, D3DPOOL_SYSTEMMEM, &texture, nullptr), D3D_OK);
    void* p = nullptr;
    EXPECT_EQ(texture->QueryInterface(IID_IDirect3DBaseTexture9, &p), S_OK);
    EXPECT_EQ(p, static_cast<IDirect3DBaseTexture9*>(texture));
    // A successful QueryInterface adds a reference. Both are given back so that the final Release
    // can reach 0.
    static_cast<IUnknown*>(p)->Release();
    EXPECT_EQ(texture->QueryInterface(IID_IDirect3DResource9, &p), S_OK);
    static_cast<IUnknown*>(p)->Release();
    EXPECT_EQ(texture->QueryInterface(IID_IDirect3DSurface9, &p), E_NOINTERFACE);
    // A refused query has to clear the pointer, which until then still held the address from the
    // call before.
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(device->QueryInterface(IID_IDirect3D9, &p), E_NOINTERFACE);
    EXPECT_EQ(texture->Release(), 0u);
}

// One row of the table: a width in pixels and the row pitch in bytes expected for it.
struct PitchCase {
    D3DFORMAT format;
    UINT width;
    INT pitch;
};

TEST_F(ObjectsTest, LockedPitchFollowsTheFormat)
{
    // Rows are rounded up to 4 bytes: three R5G6B5 pixels take 6 bytes and give 8. Block formats
    // count whole blocks of four pixels: a width of 10 needs three, so DXT1 at 8 bytes a block
    // gives 24 and DXT5 at 16 gives 48. A DXT3 row of one pixel still takes a full block of 16.
    const PitchCase cases[] = {
        {D3DFMT_A8R8G8B8, 5, 20}, {D3DFMT_R5G6B5, 3, 8},  {D3DFMT_A4R4G4B4, 2, 4}, {D3DFMT_L8, 3, 4},
        {D3DFMT_A8L8, 3, 8},      {D3DFMT_DXT1, 10, 24},  {D3DFMT_DXT5, 10, 48},   {D3DFMT_DXT3, 1, 16},
    };
    for (const PitchCase& c : cases) {
        IDirect3DTexture9* texture = nullptr;
        ASSERT_EQ(device->CreateTexture(c.width, 8, 1, 0, c.format, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK)
            << c.format;
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
        EXPECT_EQ(locked.Pitch, c.pitch) << "format " << c.format << " width " << c.width;
        texture->UnlockRect(0);
        texture->Release();
    }
}

TEST_F(ObjectsTest, RectLocksPointIntoTheLevelAndFollowTheRules)
{
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(16, 16, 2, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    D3DLOCKED_RECT whole{}, part{};
    ASSERT_EQ(texture->LockRect(1, &whole, nullptr, 0), D3D_OK);
    // Level 1 of a 16 x 16 texture is 8 x 8, and 8 pixels of 4 bytes make 32.
    EXPECT_EQ(whole.Pitch, 32);
    EXPECT_EQ(texture->LockRect(1, &part, nullptr, 0), D3DERR_INVALIDCALL);  // already locked
    ASSERT_EQ(texture->UnlockRect(1), D3D_OK);
    EXPECT_EQ(texture->UnlockRect(1), D3DERR_INVALIDCALL);  // not locked

    RECT r = {1, 2, 5, 6};
    ASSERT_EQ(texture->LockRect(1, &part, &r, 0), D3D_OK);
    // The rectangle starts at column 1 of row 2, which is 2 * 32 + 4 = 68 bytes into the level.
    // The address from the earlier full lock serves as the base, so the level's memory must stay
    // in place between locks.
    EXPECT_EQ(static_cast<BYTE*>(part.pBits) - static_cast<BYTE*>(whole.pBits), 2 * 32 + 1 * 4);
    texture->UnlockRect(1);
    // In order: a right edge of 9 on a level 8 wide, a rectangle of zero width, and a negative
    // left edge.
    const RECT bad[] = {{0, 0, 9, 8}, {3, 3, 3, 5}, {-1, 0, 2, 2}};
    for (const RECT& b : bad) EXPECT_EQ(texture->LockRect(1, &part, &b, 0), D3DERR_INVALIDCALL);
    // The texture was made with two levels, numbered 0 and 1.
    EXPECT_EQ(texture->LockRect(2, &part, nullptr, 0), D3DERR_INVALIDCALL);  // no such level
    texture->Release();

    // Block formats lock whole 4x4 blocks.
    ASSERT_EQ(device->CreateTexture(16, 16, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    ASSERT_EQ(texture->LockRect(0, &whole, nullptr, 0), D3D_OK);
    texture->UnlockRect(0);
    RECT block = {4, 8, 12, 16};
    ASSERT_EQ(texture->LockRect(0, &part, &block, 0), D3D_OK);
    // The top edge of 8 skips two rows of blocks and the left edge of 4 skips one DXT1 block of 8
    // bytes. With a pitch of 32 that makes 72.
    EXPECT_EQ(static_cast<BYTE*>(part.pBits) - static_cast<BYTE*>(whole.pBits), 2 * whole.Pitch + 8);
    texture->UnlockRect(0);
    // The left edge of 2 falls inside a block, so the lock is refused.
    RECT unaligned = {2, 0, 8, 4};
    EXPECT_EQ(texture->LockRect(0, &part, &unaligned, 0), D3DERR_INVALIDCALL);
    texture->Release();
}

TEST_F(ObjectsTest, WhatMayBeLockedDependsOnPoolAndUsage)
{
    IDirect3DTexture9* texture = nullptr;
    D3DLOCKED_RECT locked;
    ASSERT_EQ(device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture, nullptr), D3D_OK);
    // A default-pool texture can be locked when it is dynamic, as the second one is, but not with
    // a usage of 0.
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3DERR_INVALIDCALL);
    texture->Release();
    ASSERT_EQ(device->CreateTexture(8, 8, 1, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture, nullptr), D3D_OK);
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_DISCARD), D3D_OK);
    texture->UnlockRect(0);
    texture->Release();

    IDirect3DSurface9* surface = nullptr;
    // The two render targets differ in the lockable argument alone: FALSE here makes the lock fail
    // and TRUE below lets it succeed.
    ASSERT_EQ(device->CreateRenderTarget(8, 8, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &surface, nullptr), D3D_OK);
    EXPECT_EQ(surface->LockRect(&locked, nullptr, 0), D3DERR_INVALIDCALL);
    surface->Release();
    ASSERT_EQ(device->CreateRenderTarget(8, 8, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, TRUE, &surface, nullptr), D3D_OK);
    EXPECT_EQ(surface->LockRect(&locked, nullptr, 0), D3D_OK);
    surface->UnlockRect();
    surface->Release();

    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    EXPECT_EQ(back->LockRect(&locked, nullptr, 0), D3DERR_INVALIDCALL);  // no D3DPRESENTFLAG_LOCKABLE_BACKBUFFER
    back->Release();
}

TEST_F(ObjectsTest, CreationRefusesWhatTheRuntimeCannotDo)
{
    IDirect3DTexture9* texture = nullptr;
    HANDLE shared = nullptr;
    // Each row breaks one rule: a zero width, a managed render target, a format that cannot be
    // rendered to, a depth-stencil texture, a managed dynamic texture, a palettized format, a
    // shared handle, and a width of 1048576.
    struct Case {
        UINT w, h;
        DWORD usage;
        D3DFORMAT format;
        D3DPOOL pool;
        HANDLE* shared;
    } cases[] = {
        {0, 8, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, nullptr},
        {8, 8, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, nullptr},
        {8, 8, D3DUSAGE_RENDERTARGET, D3DFMT_L8, D3DPOOL_DEFAULT, nullptr},
        {8, 8, D3DUSAGE_DEPTHSTENCIL, D3DFMT_D16, D3DPOOL_DEFAULT, nullptr},
        {8, 8, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, nullptr},
        {8, 8, 0, D3DFMT_P8, D3DPOOL_MANAGED, nullptr},
        {8, 8, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &shared},
        {1u << 20, 8, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(device->CreateTexture(c.w, c.h, 1, c.usage, c.format, c.pool, &texture, c.shared), D3DERR_INVALIDCALL)
            << c.w << "x" << c.h << " usage " << c.usage << " format " << c.format << " pool " << c.pool;
        // A refused creation must leave no object behind in the output pointer.
        EXPECT_EQ(texture, nullptr);
    }
    IDirect3DIndexBuffer9* ib = nullptr;
    // An index buffer takes index formats, not a colour format.
    EXPECT_EQ(device->CreateIndexBuffer(12, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &ib, nullptr), D3DERR_INVALIDCALL);
    IDirect3DVertexBuffer9* vb = nullptr;
    // Eight bytes cannot hold even one D3DFVF_XYZ vertex, which takes three floats or 12 bytes.
    EXPECT_EQ(device->CreateVertexBuffer(8, 0, D3DFVF_XYZ, D3DPOOL_MANAGED, &vb, nullptr), D3DERR_INVALIDCALL);
}

TEST_F(ObjectsTest, MipChainsAndAutomaticMipMaps)
{
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(64, 16, 0, 0, D3DFMT_R5G6B5, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    // The longer side sets the length of the chain: 64, 32, 16, 8, 4, 2, 1 makes seven levels.
    ASSERT_EQ(texture->GetLevelCount(), 7u);
    D3DSURFACE_DESC desc;
    ASSERT_EQ(texture->GetLevelDesc(3, &desc), D3D_OK);
    // Three halvings turn 64 x 16 into 8 x 2.
    EXPECT_EQ(desc.Width, 8u);
    EXPECT_EQ(desc.Height, 2u);
    EXPECT_EQ(desc.Format, D3DFMT_R5G6B5);
    EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
    ASSERT_EQ(texture->GetLevelDesc(6, &desc), D3D_OK);
    EXPECT_EQ(desc.Width, 1u);
    // The height reaches 1 at level 4 and stays there while the width goes on halving.
    EXPECT_EQ(desc.Height, 1u);
    EXPECT_EQ(texture->GetLevelDesc(7, &desc), D3DERR_INVALIDCALL);
    texture->Release();

    // An automatic chain shows one level.
    ASSERT_EQ(device->CreateTexture(8, 8, 0, D3DUSAGE_AUTOGENMIPMAP, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    // A count of 0 would otherwise give four levels for 8 x 8; the generated ones are hidden from
    // the program.
    EXPECT_EQ(texture->GetLevelCount(), 1u);
    texture->Release();
}

TEST_F(ObjectsTest, BufferLocksAndDescriptions)
{
    IDirect3DVertexBuffer9* vb = nullptr;
    const DWORD fvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
    ASSERT_EQ(device->CreateVertexBuffer(9600, D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, fvf, D3DPOOL_DEFAULT, &vb, nullptr), D3D_OK);
    D3DVERTEXBUFFER_DESC desc;
    ASSERT_EQ(vb->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Format, D3DFMT_VERTEXDATA);
    EXPECT_EQ(desc.Type, D3DRTYPE_VERTEXBUFFER);
    EXPECT_EQ(desc.Size, 9600u);
    EXPECT_EQ(desc.FVF, fvf);
    EXPECT_EQ(desc.Pool, D3DPOOL_DEFAULT);

    void* whole = nullptr;
    void* part = nullptr;
    // An offset and size of 0 lock the whole buffer.
    ASSERT_EQ(vb->Lock(0, 0, &whole, D3DLOCK_DISCARD), D3D_OK);
    std::memset(whole, 0xAB, 9600);
    ASSERT_EQ(vb->Unlock(), D3D_OK);
    ASSERT_EQ(vb->Lock(32, 64, &part, D3DLOCK_NOOVERWRITE), D3D_OK);
    // D3DLOCK_NOOVERWRITE must keep the same memory, so the pointer is the earlier one plus the
    // offset of 32 and the bytes written before are still there.
    EXPECT_EQ(static_cast<BYTE*>(part) - static_cast<BYTE*>(whole), 32);
    EXPECT_EQ(*static_cast<BYTE*>(part), 0xAB);  // the contents stay
    vb->Unlock();
    // Offset 9600 is the first byte past the end. The next call starts inside the buffer but ends
    // at 9000 + 601 = 9601, one byte too far.
    EXPECT_EQ(vb->Lock(9600, 1, &part, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(vb->Lock(9000, 601, &part, 0), D3DERR_INVALIDCALL);
    // The two refused locks left the buffer unlocked, so there is nothing to unlock.
    EXPECT_EQ(vb->Unlock(), D3DERR_INVALIDCALL);
    vb->Release();

    IDirect3DIndexBuffer9* ib = nullptr;
    ASSERT_EQ(device->CreateIndexBuffer(24, 0, D3DFMT_INDEX32, D3DPOOL_MANAGED, &ib, nullptr), D3D_OK);
    ASSERT_EQ(ib->Lock(0, 0, &whole, D3DLOCK_DISCARD), D3DERR_INVALIDCALL);  // not dynamic
    D3DINDEXBUFFER_DESC idesc;
    ASSERT_EQ(ib->GetDesc(&idesc), D3D_OK);
    EXPECT_EQ(idesc.Format, D3DFMT_INDEX32);
    EXPECT_EQ(idesc.Size, 24u);
    ib->Release();
}

TEST_F(ObjectsTest, PrivateDataRoundTrips)
{
    static const GUID kKey = {0x12345678, 0x1234, 0x5678, {1, 2, 3, 4, 5, 6, 7, 8}};
    IDirect3DSurface9* surface = nullptr;
    ASSERT_EQ(device->CreateOffscreenPlainSurface(4, 4, D3DFMT_A8R8G8B8, D3DPOOL_SCRATCH, &surface, nullptr), D3D_OK);
    const char text[] = "afterimage";
    ASSERT_EQ(surface->SetPrivateData(kKey, text, sizeof text, 0), D3D_OK);
    char back[32] = {};
    // Four bytes are too few for the 11 of the text with its terminator. The call reports
    // D3DERR_MOREDATA and writes the needed size to `size`, which the second call then uses.
    DWORD size = 4;
    EXPECT_EQ(surface->GetPrivateData(kKey, back, &size), D3DERR_MOREDATA);
    EXPECT_EQ(size, sizeof text);
    ASSERT_EQ(surface->GetPrivateData(kKey, back, &size), D3D_OK);
    EXPECT_STREQ(back, text);
    ASSERT_EQ(surface->FreePrivateData(kKey), D3D_OK);
    // Once freed, the key is unknown again, which is a different error from a buffer that is too
    // small.
    EXPECT_EQ(surface->GetPrivateData(kKey, back, &size), D3DERR_NOTFOUND);
    surface->Release();
}

}  // namespace
}  // namespace d3d9test
