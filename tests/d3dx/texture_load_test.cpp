// D3DXCheckTextureRequirements, D3DXCreateTexture, D3DXFilterTexture and the
// D3DXLoadSurfaceFrom* family on the reference device.
#include "d3dx/texture/texture_requirements.h"
#include "device_fixture.h"
#include "forwarding_device.h"
#include "golden.h"
#include "xwriter.h"

#include <d3dx9.h>

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

using d3dxtest::DeviceTest;
using d3dxtest::TempPath;
using d3dxtest::WriteTemp;

// Reads texel (x, y) of a locked surface of 1, 2 or 4 bytes per pixel.
DWORD SurfaceTexel(IDirect3DSurface9* s, UINT x, UINT y)
{
    // The format decides how wide a texel is. The result is the raw stored value, not a converted
    // colour: red in R5G6B5 comes back as 0xF800. Block-compressed surfaces cannot be read this
    // way, so the DXT1 test decodes into a plain surface first.
    D3DSURFACE_DESC d;
    s->GetDesc(&d);
    D3DLOCKED_RECT lr;
    // A recognisable value that matches none of the texels these tests expect.
    if (FAILED(s->LockRect(&lr, nullptr, D3DLOCK_READONLY))) return 0xDEADBEEF;
    // The pitch is in bytes and may be larger than the texels of a row need, so rows are stepped
    // in bytes before the pointer is cast to the texel type.
    const BYTE* row = static_cast<const BYTE*>(lr.pBits) + y * lr.Pitch;
    DWORD v = 0;
    if (d.Format == D3DFMT_R5G6B5) v = reinterpret_cast<const WORD*>(row)[x];
    else if (d.Format == D3DFMT_L8) v = row[x];
    else v = reinterpret_cast<const DWORD*>(row)[x];
    s->UnlockRect();
    return v;
}

// Writes raw texel values row by row and starts the list again when it runs out. One value
// therefore fills the whole surface, and two values on a surface 2 wide make two columns. The list
// must not be empty, since its size is a divisor. Texels are taken as 4 bytes wide for any format
// except R5G6B5.
void Fill(IDirect3DSurface9* s, const std::vector<DWORD>& texels)
{
    D3DSURFACE_DESC d;
    s->GetDesc(&d);
    D3DLOCKED_RECT lr;
    ASSERT_EQ(s->LockRect(&lr, nullptr, 0), D3D_OK);
    for (UINT y = 0; y < d.Height; ++y)
        for (UINT x = 0; x < d.Width; ++x) {
            BYTE* row = static_cast<BYTE*>(lr.pBits) + y * lr.Pitch;
            const DWORD v = texels[(y * d.Width + x) % texels.size()];
            if (d.Format == D3DFMT_R5G6B5) reinterpret_cast<WORD*>(row)[x] = static_cast<WORD>(v);
            else reinterpret_cast<DWORD*>(row)[x] = v;
        }
    s->UnlockRect();
}

// Returns a borrowed pointer, which lets calls be nested in other calls without leaking a
// reference. The caller must not release it, nor use it after the texture is gone.
IDirect3DSurface9* Level(IDirect3DTexture9* t, UINT level)
{
    IDirect3DSurface9* s = nullptr;
    t->GetSurfaceLevel(level, &s);
    s->Release();  // the texture keeps it alive
    return s;
}

// The shifts are 24, 16, 8 and 0 for alpha, red, green and blue. The signed result can be compared
// with the tests' int and double arithmetic.
int Channel(DWORD c, int shift) { return static_cast<int>((c >> shift) & 0xFF); }

TEST(TextureRequirements, FitsSizesLevelsAndFormatsToTheCaps)
{
    // The other caps are copies of this one or of the power-of-two caps with one property changed,
    // so a failing case points to the rule behind that property.
    D3DCAPS9 anySize = {};
    anySize.TextureCaps = D3DPTEXTURECAPS_MIPMAP;
    anySize.MaxTextureWidth = anySize.MaxTextureHeight = 2048;
    D3DCAPS9 pow2 = anySize;
    pow2.TextureCaps |= D3DPTEXTURECAPS_POW2;
    D3DCAPS9 conditional = pow2;
    conditional.TextureCaps |= D3DPTEXTURECAPS_NONPOW2CONDITIONAL;
    D3DCAPS9 square = pow2;
    square.TextureCaps |= D3DPTEXTURECAPS_SQUAREONLY;
    D3DCAPS9 small = pow2;
    // 100 is deliberately not a power of two: the largest size that satisfies both limits is 64.
    small.MaxTextureWidth = small.MaxTextureHeight = 100;
    D3DCAPS9 aspect = anySize;
    aspect.MaxTextureAspectRatio = 2;
    D3DCAPS9 noMips = anySize;
    noMips.TextureCaps = 0;

    // These sets play the part of the device's supported formats. The ones without A8R8G8B8 force
    // a substitute to be chosen.
    const std::set<D3DFORMAT> everything = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_A4R4G4B4,
                                            D3DFMT_L8, D3DFMT_A8L8, D3DFMT_DXT1};
    const std::set<D3DFORMAT> only16 = {D3DFMT_R5G6B5, D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4};
    const std::set<D3DFORMAT> noAlpha32 = {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_A4R4G4B4};
    const std::set<D3DFORMAT> none = {};
    struct Case {
        const char* name;
        // References to the caps and format sets declared above, which outlive the table.
        const D3DCAPS9& caps;
        const std::set<D3DFORMAT>& formats;
        UINT w, h, levels;
        D3DFORMAT format;
        HRESULT hr;
        // The e-fields are what the request must become. A full chain halves down to 1, rounding
        // down: 100x60 runs 100, 50, 25, 12, 6, 3, 1 and has 7 levels, while 128x64 has 8. Under
        // the aspect limit of 2, 64x8 grows to 64x32. For a square, 100x20 becomes 128x128.
        UINT ew, eh, elevels;
        // A substitute keeps alpha if the request had it: A8R8G8B8 goes to A4R4G4B4 even where
        // R5G6B5 is on offer, while the opaque X8R8G8B8 goes to R5G6B5.
        D3DFORMAT eformat;
    } cases[] = {
        {"any size kept", anySize, everything, 100, 60, 0, D3DFMT_X8R8G8B8, D3D_OK, 100, 60, 7, D3DFMT_X8R8G8B8},
        {"powers of two", pow2, everything, 100, 60, D3DX_DEFAULT, D3DFMT_A8R8G8B8, D3D_OK, 128, 64, 8, D3DFMT_A8R8G8B8},
        {"defaults", anySize, everything, D3DX_DEFAULT, D3DX_DEFAULT, 1, D3DFMT_UNKNOWN, D3D_OK, 256, 256, 1, D3DFMT_A8R8G8B8},
        {"one default side", anySize, everything, 32, D3DX_DEFAULT, 3, D3DFMT_L8, D3D_OK, 32, 32, 3, D3DFMT_L8},
        {"zero is one", anySize, everything, 0, 0, 0, D3DFMT_A8R8G8B8, D3D_OK, 1, 1, 1, D3DFMT_A8R8G8B8},
        {"too many levels", anySize, everything, 16, 4, 20, D3DFMT_A8R8G8B8, D3D_OK, 16, 4, 5, D3DFMT_A8R8G8B8},
        {"conditional without mips", conditional, everything, 100, 60, 1, D3DFMT_A8R8G8B8, D3D_OK, 100, 60, 1, D3DFMT_A8R8G8B8},
        {"conditional with mips", conditional, everything, 100, 60, 2, D3DFMT_A8R8G8B8, D3D_OK, 128, 64, 2, D3DFMT_A8R8G8B8},
        {"square only", square, everything, 100, 20, 1, D3DFMT_A8R8G8B8, D3D_OK, 128, 128, 1, D3DFMT_A8R8G8B8},
        {"clamped to the largest power of two", small, everything, 300, 20, 1, D3DFMT_A8R8G8B8, D3D_OK, 64, 32, 1, D3DFMT_A8R8G8B8},
        {"aspect ratio", aspect, everything, 64, 8, 1, D3DFMT_A8R8G8B8, D3D_OK, 64, 32, 1, D3DFMT_A8R8G8B8},
        {"no mipmaps", noMips, everything, 64, 64, 0, D3DFMT_A8R8G8B8, D3D_OK, 64, 64, 1, D3DFMT_A8R8G8B8},
        {"alpha kept in 16 bits", anySize, only16, 8, 8, 1, D3DFMT_A8R8G8B8, D3D_OK, 8, 8, 1, D3DFMT_A4R4G4B4},
        {"opaque to 565", anySize, only16, 8, 8, 1, D3DFMT_X8R8G8B8, D3D_OK, 8, 8, 1, D3DFMT_R5G6B5},
        {"A8R8G8B8 to A4R4G4B4", anySize, noAlpha32, 8, 8, 1, D3DFMT_A8R8G8B8, D3D_OK, 8, 8, 1, D3DFMT_A4R4G4B4},
        {"DXT5 decoded", anySize, noAlpha32, 8, 8, 1, D3DFMT_DXT5, D3D_OK, 8, 8, 1, D3DFMT_A4R4G4B4},
        {"L8 to a colour format", anySize, only16, 8, 8, 1, D3DFMT_L8, D3D_OK, 8, 8, 1, D3DFMT_R5G6B5},
        {"nothing accepted", anySize, none, 8, 8, 1, D3DFMT_A8R8G8B8, D3DERR_NOTAVAILABLE, 8, 8, 1, D3DFMT_A8R8G8B8},
    };
    for (const Case& c : cases) {
        // The request is rewritten in place through pointers, so each case works on its own
        // copies.
        UINT w = c.w, h = c.h, levels = c.levels;
        D3DFORMAT f = c.format;
        // The format question is passed in as a callback, so the fitting rules can be tested
        // without any device.
        const HRESULT hr = d3dx::FitTextureRequest(
            c.caps, [&](D3DFORMAT x) { return c.formats.count(x) > 0; }, &w, &h, &levels, &f);
        EXPECT_EQ(hr, c.hr) << c.name;
        // After a refusal the sizes and the format are not compared.
        if (FAILED(hr)) continue;
        EXPECT_EQ(w, c.ew) << c.name;
        EXPECT_EQ(h, c.eh) << c.name;
        EXPECT_EQ(levels, c.elevels) << c.name;
        EXPECT_EQ(f, c.eformat) << c.name;
    }
}

// The reference device with caps that demand power-of-two textures.
class Pow2Device : public ForwardingDevice {
public:
    using ForwardingDevice::ForwardingDevice;
    // Lets the wrapped device answer first and then adds the one flag, so the other caps stay
    // those of the reference device.
    HRESULT STDMETHODCALLTYPE GetDeviceCaps(D3DCAPS9* caps) override
    {
        HRESULT hr = ForwardingDevice::GetDeviceCaps(caps);
        caps->TextureCaps |= D3DPTEXTURECAPS_POW2;
        return hr;
    }
};

TEST_F(DeviceTest, CreateTextureGoesThroughTheRequirements)
{
    // The wrapper is reference counted like any COM object, so it ends with Release and not with
    // delete. The texture made through it is released first.
    auto* pow2 = new Pow2Device(device);
    IDirect3DTexture9* t = nullptr;
    // 100x60 is raised to 128x64, and the default level count asks for the full chain, which from
    // 128 down to 1 is 8 levels.
    ASSERT_EQ(D3DXCreateTexture(pow2, 100, 60, D3DX_DEFAULT, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
    D3DSURFACE_DESC d;
    t->GetLevelDesc(0, &d);
    EXPECT_EQ(d.Width, 128u);
    EXPECT_EQ(d.Height, 64u);
    EXPECT_EQ(t->GetLevelCount(), 8u);
    t->Release();
    // The check updates these variables in place and creates nothing. The unknown format is
    // resolved to A8R8G8B8.
    UINT w = 100, h = 60, levels = 1;
    D3DFORMAT f = D3DFMT_UNKNOWN;
    EXPECT_EQ(D3DXCheckTextureRequirements(pow2, &w, &h, &levels, 0, &f, D3DPOOL_MANAGED), D3D_OK);
    EXPECT_EQ(w, 128u);
    EXPECT_EQ(f, D3DFMT_A8R8G8B8);
    pow2->Release();

    // The reference device takes any size.
    ASSERT_EQ(D3DXCreateTexture(device, 100, 60, 1, 0, D3DFMT_R5G6B5, D3DPOOL_MANAGED, &t), D3D_OK);
    t->GetLevelDesc(0, &d);
    EXPECT_EQ(d.Width, 100u);
    EXPECT_EQ(d.Format, D3DFMT_R5G6B5);
    t->Release();
    EXPECT_EQ(D3DXCreateTexture(device, 4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, nullptr), D3DERR_INVALIDCALL);
}

TEST_F(DeviceTest, FilterTextureRebuildsTheLevelsBelowTheSource)
{
    IDirect3DTexture9* t = nullptr;
    // Three levels: 4x4, 2x2 and 1x1.
    ASSERT_EQ(device->CreateTexture(4, 4, 3, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
    // Row y, column x: red 16x + 4y ... distinct texels whose average is easy to state.
    std::vector<DWORD> texels;
    // Totals for alpha, red, green and blue in that order, matching the shifts used further down.
    // Divided by 16 they give the average of the whole image.
    int sum[4] = {};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            // The values stay between 0 and 255 for x and y up to 3 (alpha never drops below 207,
            // green peaks at 180), so no channel spills into its neighbour when packed.
            const int a = 255 - 8 * (x + y), r = 16 * x + 4 * y, g = 60 * y, b = 200 - 10 * x;
            texels.push_back(static_cast<DWORD>(a << 24 | r << 16 | g << 8 | b));
            sum[0] += a, sum[1] += r, sum[2] += g, sum[3] += b;
        }
    // Restores the source and puts a different marker in each lower level, so that a level the
    // filter left alone can be told from one it rebuilt.
    auto reset = [&] {
        Fill(Level(t, 0), texels);
        Fill(Level(t, 1), {0x11111111});
        Fill(Level(t, 2), {0x22222222});
    };

    reset();
    ASSERT_EQ(D3DXFilterTexture(t, nullptr, D3DX_DEFAULT, D3DX_DEFAULT), D3D_OK);
    // The last level is a single texel, the average of all 16. The tolerance of 1 covers rounding
    // on the way through level 1.
    const DWORD average = SurfaceTexel(Level(t, 2), 0, 0);
    const int shifts[4] = {24, 16, 8, 0};
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(Channel(average, shifts[c]), sum[c] / 16.0, 1.0) << "channel " << c;
    // Level 1 texel (1, 0) is the box of texels (2..3, 0..1).
    const DWORD box = SurfaceTexel(Level(t, 1), 1, 0);
    // The reds of texels (2,0), (3,0), (2,1) and (3,1): 168 / 4 = 42.
    EXPECT_NEAR(Channel(box, 16), (32 + 48 + 36 + 52) / 4.0, 1.0);

    reset();
    ASSERT_EQ(D3DXFilterTexture(t, nullptr, 0, D3DX_FILTER_POINT | D3DX_FILTER_DITHER), D3D_OK);
    // Texel (1, 1) of level 1 covers the block from (2, 2) to (3, 3), and the one kept is its
    // first. The comparison is exact, so dithering must not disturb a texel whose format does not
    // change.
    EXPECT_EQ(SurfaceTexel(Level(t, 1), 1, 1), texels[2 * 4 + 2]) << "point keeps one texel of the block";

    reset();
    ASSERT_EQ(D3DXFilterTexture(t, nullptr, 0, D3DX_FILTER_NONE), D3D_OK);
    // With no filter the call succeeds but the marker must survive.
    EXPECT_EQ(SurfaceTexel(Level(t, 1), 0, 0), 0x11111111u);

    reset();
    // Starting from level 1, just level 2 is rebuilt. Its source is one even colour, so the
    // average is that colour again, even by way of linear light, and 0x11111111 replaces the
    // marker 0x22222222.
    ASSERT_EQ(D3DXFilterTexture(t, nullptr, 1, D3DX_FILTER_BOX | D3DX_FILTER_SRGB), D3D_OK);
    EXPECT_EQ(SurfaceTexel(Level(t, 0), 3, 3), texels[15]) << "the levels above the source are left alone";
    EXPECT_EQ(SurfaceTexel(Level(t, 1), 0, 0), 0x11111111u);
    EXPECT_EQ(SurfaceTexel(Level(t, 2), 0, 0), 0x11111111u);

    // The levels are numbered 0 to 2, so a source level of 3 does not exist.
    EXPECT_EQ(D3DXFilterTexture(t, nullptr, 3, D3DX_FILTER_BOX), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXFilterTexture(t, nullptr, 0, 9), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXFilterTexture(nullptr, nullptr, 0, D3DX_FILTER_BOX), D3DERR_INVALIDCALL);
    t->Release();

    // Other formats: 16-bit texels, a compressed texture and each face of a cube.
    ASSERT_EQ(device->CreateTexture(2, 2, 2, 0, D3DFMT_R5G6B5, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
    Fill(Level(t, 0), {0xF800, 0x0000, 0x001F, 0xF81F});  // red, black, blue, magenta
    ASSERT_EQ(D3DXFilterTexture(t, nullptr, 0, D3DX_FILTER_BOX), D3D_OK);
    // The true average of 15.5 cannot be stored in 5 bits, so both 15 and 16 are accepted.
    const DWORD v = SurfaceTexel(Level(t, 1), 0, 0);
    EXPECT_NEAR(static_cast<double>(v >> 11), 15.5, 0.5);    // red: (31 + 0 + 0 + 31) / 4
    EXPECT_NEAR(static_cast<double>(v & 0x1F), 15.5, 0.5);  // blue likewise
    EXPECT_EQ((v >> 5) & 0x3F, 0u);
    t->Release();

    // Zero levels asks for the full chain of 8, 4, 2 and 1, which makes level 3 the 1x1 one.
    ASSERT_EQ(device->CreateTexture(8, 8, 0, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
    std::vector<DWORD> red(64, 0xFFFF0000u);
    RECT all = {0, 0, 8, 8};
    // Fill cannot write compressed blocks, so the loader compresses the red texels. The pitch of
    // 32 bytes is 8 texels of 4 bytes.
    ASSERT_EQ(D3DXLoadSurfaceFromMemory(Level(t, 0), nullptr, nullptr, red.data(), D3DFMT_A8R8G8B8, 32, nullptr, &all,
                                        D3DX_FILTER_NONE, 0),
              D3D_OK);
    ASSERT_EQ(D3DXFilterTexture(t, nullptr, 0, D3DX_FILTER_BOX), D3D_OK);
    IDirect3DSurface9* probe = nullptr;
    // A plain one-texel surface into which the compressed block is decoded, so that SurfaceTexel
    // can read it.
    ASSERT_EQ(device->CreateOffscreenPlainSurface(1, 1, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &probe, nullptr), D3D_OK);
    ASSERT_EQ(D3DXLoadSurfaceFromSurface(probe, nullptr, nullptr, Level(t, 3), nullptr, nullptr, D3DX_FILTER_POINT, 0),
              D3D_OK);
    // Pure red is exact in the 5-6-5 colours a DXT1 block stores, so no tolerance is needed.
    EXPECT_EQ(SurfaceTexel(probe, 0, 0), 0xFFFF0000u) << "the 1x1 block of a red DXT1 chain";
    t->Release();

    IDirect3DCubeTexture9* cube = nullptr;
    ASSERT_EQ(device->CreateCubeTexture(2, 2, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube, nullptr), D3D_OK);
    for (int face = 0; face < 6; ++face) {
        IDirect3DSurface9* s = nullptr;
        cube->GetCubeMapSurface(static_cast<D3DCUBEMAP_FACES>(face), 0, &s);
        // Two reds that alternate along the row, with a different pair for each face so that
        // mixed-up faces would show. Their average is a whole number: face 5 has 200 and 208 and
        // must give 204.
        Fill(s, {static_cast<DWORD>(0xFF000000u | (face * 40) << 16), 0xFF000000u | (face * 40 + 8) << 16});
        s->Release();
    }
    ASSERT_EQ(D3DXFilterTexture(cube, nullptr, 0, D3DX_FILTER_BOX), D3D_OK);
    for (int face = 0; face < 6; ++face) {
        IDirect3DSurface9* s = nullptr;
        cube->GetCubeMapSurface(static_cast<D3DCUBEMAP_FACES>(face), 1, &s);
        EXPECT_EQ(Channel(SurfaceTexel(s, 0, 0), 16), face * 40 + 4) << "face " << face;
        s->Release();
    }
    cube->Release();
    probe->Release();
}

class SurfaceLoadTest : public DeviceTest {
protected:
    // Creates a surface and records it for TearDown, so tests use the pointer freely and must not
    // release it.
    IDirect3DSurface9* Surface(UINT w, UINT h, D3DFORMAT f = D3DFMT_A8R8G8B8)
    {
        IDirect3DSurface9* s = nullptr;
        EXPECT_EQ(device->CreateOffscreenPlainSurface(w, h, f, D3DPOOL_SYSTEMMEM, &s, nullptr), D3D_OK);
        surfaces.push_back(s);
        return s;
    }
    // The surfaces are released before the base class tears down its part. The null check is
    // needed because a failed creation is recorded too.
    void TearDown() override
    {
        for (IDirect3DSurface9* s : surfaces)
            if (s) s->Release();
        DeviceTest::TearDown();
    }
    std::vector<IDirect3DSurface9*> surfaces;
};

TEST_F(SurfaceLoadTest, FromMemoryConvertsEachSourceFormat)
{
    struct Case {
        const char* name;
        D3DFORMAT format;
        // Bytes are in memory order, lowest first, so 56 34 12 80 reads as 0x80123456. Narrow
        // channels are widened to the full range: a 4-bit 8 becomes 0x88 and a 5-bit 31 becomes
        // 0xFF. Formats without alpha come out opaque, whatever the unused byte of X8R8G8B8 holds.
        std::vector<BYTE> bytes;  // one pixel
        DWORD expected;
    } cases[] = {
        {"A8R8G8B8", D3DFMT_A8R8G8B8, {0x56, 0x34, 0x12, 0x80}, 0x80123456u},
        {"X8R8G8B8", D3DFMT_X8R8G8B8, {0x56, 0x34, 0x12, 0x00}, 0xFF123456u},
        {"R5G6B5", D3DFMT_R5G6B5, {0x00, 0xF8}, 0xFFFF0000u},
        {"A1R5G5B5", D3DFMT_A1R5G5B5, {0x1F, 0x80}, 0xFF0000FFu},
        {"A4R4G4B4", D3DFMT_A4R4G4B4, {0xF0, 0x80}, 0x8800FF00u},
        {"L8", D3DFMT_L8, {0x80}, 0xFF808080u},
    };
    // Two texels wide for a source of one, so each case also checks that the image is stretched.
    IDirect3DSurface9* dst = Surface(2, 1);
    for (const Case& c : cases) {
        // Right and bottom are exclusive, so this is a single pixel. The pitch of 4 passed below
        // exceeds the smaller formats' data, but with one row it is never used to step.
        RECT one = {0, 0, 1, 1};
        ASSERT_EQ(D3DXLoadSurfaceFromMemory(dst, nullptr, nullptr, c.bytes.data(), c.format, 4, nullptr, &one,
                                            D3DX_FILTER_POINT, 0),
                  D3D_OK)
            << c.name;
        EXPECT_EQ(SurfaceTexel(dst, 0, 0), c.expected) << c.name;
        EXPECT_EQ(SurfaceTexel(dst, 1, 0), c.expected) << c.name << " stretched across the surface";
    }
    // Into a 16-bit destination.
    IDirect3DSurface9* dst16 = Surface(1, 1, D3DFMT_R5G6B5);
    const DWORD blue = 0xFF0000FFu;
    RECT one = {0, 0, 1, 1};
    ASSERT_EQ(D3DXLoadSurfaceFromMemory(dst16, nullptr, nullptr, &blue, D3DFMT_A8R8G8B8, 4, nullptr, &one,
                                        D3DX_DEFAULT, 0),
              D3D_OK);
    // Full blue fills the low five bits of the 16-bit texel.
    EXPECT_EQ(SurfaceTexel(dst16, 0, 0), 0x001Fu);
}

TEST_F(SurfaceLoadTest, RectanglesFiltersAndColourKey)
{
    // A 4x2 source; its right 2x2 half is red, green / blue, white.
    const DWORD src[8] = {0xFF000000, 0xFF000000, 0xFFFF0000, 0xFF00FF00,
                          0xFF000000, 0xFF000000, 0xFF0000FF, 0xFFFFFFFF};
    IDirect3DSurface9* dst = Surface(4, 4);
    // Columns 2 and 3 of rows 0 and 1. The pitch stays 16, the width of the whole 4-texel source
    // row, though just half of it is used.
    const RECT right = {2, 0, 4, 2};
    ASSERT_EQ(D3DXLoadSurfaceFromMemory(dst, nullptr, nullptr, src, D3DFMT_A8R8G8B8, 16, nullptr, &right,
                                        D3DX_FILTER_POINT, 0),
              D3D_OK);
    // Each source texel covers a 2x2 block. Destination (3, 1) maps to index 0 * 4 + 2 + 1 = 3,
    // the green one.
    for (UINT y = 0; y < 4; ++y)
        for (UINT x = 0; x < 4; ++x)
            EXPECT_EQ(SurfaceTexel(dst, x, y), src[(y / 2) * 4 + 2 + x / 2]) << "point 2x2 -> 4x4 at " << x << "," << y;

    // Bilinear: corners keep the source's corners, texels between them blend.
    ASSERT_EQ(D3DXLoadSurfaceFromMemory(dst, nullptr, nullptr, src, D3DFMT_A8R8G8B8, 16, nullptr, &right,
                                        D3DX_FILTER_LINEAR, 0),
              D3D_OK);
    EXPECT_EQ(SurfaceTexel(dst, 0, 0), 0xFFFF0000u);
    EXPECT_EQ(SurfaceTexel(dst, 3, 3), 0xFFFFFFFFu);
    // This texel's centre falls a quarter of the way from red to green, so about 191 of red and 64
    // of green is expected. The limits are loose enough to leave room for rounding.
    const DWORD blend = SurfaceTexel(dst, 1, 0);
    EXPECT_GT(Channel(blend, 16), 0x80);
    EXPECT_GT(Channel(blend, 8), 0x10);

    // A destination rectangle and a colour key: only that rectangle changes, keyed texels
    // become transparent black.
    std::vector<DWORD> grey(16, 0xFF808080u);
    const RECT all = {0, 0, 4, 4};
    ASSERT_EQ(D3DXLoadSurfaceFromMemory(dst, nullptr, nullptr, grey.data(), D3DFMT_A8R8G8B8, 16, nullptr, &all,
                                        D3DX_FILTER_NONE, 0),
              D3D_OK);
    // The same 2x2 size as the source rectangle, so texels are copied one to one with no filter:
    // (1, 1) gets red, (2, 1) green, (1, 2) blue and (2, 2) white.
    const RECT corner = {1, 1, 3, 3};
    // The key is compared with alpha included, hence the opaque green. The other loads in this
    // file pass 0, which switches keying off.
    ASSERT_EQ(D3DXLoadSurfaceFromMemory(dst, nullptr, &corner, src, D3DFMT_A8R8G8B8, 16, nullptr, &right,
                                        D3DX_FILTER_NONE, 0xFF00FF00u),
              D3D_OK);
    EXPECT_EQ(SurfaceTexel(dst, 0, 0), 0xFF808080u);
    EXPECT_EQ(SurfaceTexel(dst, 1, 1), 0xFFFF0000u);
    EXPECT_EQ(SurfaceTexel(dst, 2, 1), 0x00000000u) << "keyed green";
    EXPECT_EQ(SurfaceTexel(dst, 2, 2), 0xFFFFFFFFu);
    EXPECT_EQ(SurfaceTexel(dst, 3, 3), 0xFF808080u);

    // No filter and a larger destination: the rest is transparent black.
    const RECT one = {2, 0, 3, 1};
    ASSERT_EQ(D3DXLoadSurfaceFromMemory(dst, nullptr, nullptr, src, D3DFMT_A8R8G8B8, 16, nullptr, &one,
                                        D3DX_FILTER_NONE, 0),
              D3D_OK);
    EXPECT_EQ(SurfaceTexel(dst, 0, 0), 0xFFFF0000u);
    EXPECT_EQ(SurfaceTexel(dst, 1, 0), 0u);
    EXPECT_EQ(SurfaceTexel(dst, 3, 3), 0u);

    // Each row spoils one argument of an otherwise valid call. A null destination rectangle is not
    // an error; it means the whole surface.
    struct Bad {
        const char* name;
        const RECT* destRect;
        const RECT* srcRect;
        UINT pitch;
        D3DFORMAT format;
        DWORD filter;
    };
    // The first ends at column 5 of a surface 4 wide; the second has equal left and right edges
    // and so no area. As for the pitch case, 8 bytes hold 2 texels while the source rectangle
    // reaches to column 4.
    const RECT outside = {2, 2, 5, 4}, empty = {1, 1, 1, 2};
    const Bad bad[] = {
        {"no source rectangle", nullptr, nullptr, 16, D3DFMT_A8R8G8B8, D3DX_FILTER_POINT},
        {"pitch shorter than the rectangle", nullptr, &right, 8, D3DFMT_A8R8G8B8, D3DX_FILTER_POINT},
        {"destination outside the surface", &outside, &right, 16, D3DFMT_A8R8G8B8, D3DX_FILTER_POINT},
        {"empty source", nullptr, &empty, 16, D3DFMT_A8R8G8B8, D3DX_FILTER_POINT},
        {"unknown filter", nullptr, &right, 16, D3DFMT_A8R8G8B8, 7},
        {"depth source", nullptr, &right, 16, D3DFMT_D24S8, D3DX_FILTER_POINT},
    };
    for (const Bad& b : bad)
        EXPECT_EQ(D3DXLoadSurfaceFromMemory(dst, nullptr, b.destRect, src, b.format, b.pitch, nullptr, b.srcRect,
                                            b.filter, 0),
                  D3DERR_INVALIDCALL)
            << b.name;
}

TEST_F(SurfaceLoadTest, FromSurfaceAndFromFiles)
{
    IDirect3DSurface9* small = Surface(2, 2);
    // Four distinct texels, so that a swapped row or column cannot go unnoticed.
    Fill(small, {0xFF102030u, 0xFF405060u, 0xFF708090u, 0xFFA0B0C0u});
    IDirect3DSurface9* big = Surface(4, 4);
    ASSERT_EQ(D3DXLoadSurfaceFromSurface(big, nullptr, nullptr, small, nullptr, nullptr, D3DX_FILTER_POINT, 0), D3D_OK);
    for (UINT y = 0; y < 4; ++y)
        for (UINT x = 0; x < 4; ++x) EXPECT_EQ(SurfaceTexel(big, x, y), SurfaceTexel(small, x / 2, y / 2));
    // A surface loaded from part of itself.
    const RECT topLeft = {0, 0, 1, 1}, bottomRight = {2, 2, 4, 4};
    // One surface is both source and destination, with rectangles that do not overlap. Its texel
    // (0, 0) came from the small surface and is spread over the lower right 2x2 block.
    ASSERT_EQ(D3DXLoadSurfaceFromSurface(big, nullptr, &bottomRight, big, nullptr, &topLeft, D3DX_FILTER_POINT, 0),
              D3D_OK);
    EXPECT_EQ(SurfaceTexel(big, 3, 3), 0xFF102030u);
    // Reaches one texel beyond the 2x2 source in both directions; the loader must refuse it, not
    // clip it.
    const RECT tooBig = {0, 0, 3, 3};
    EXPECT_EQ(D3DXLoadSurfaceFromSurface(big, nullptr, nullptr, small, nullptr, &tooBig, D3DX_FILTER_POINT, 0),
              D3DERR_INVALIDCALL);

    // From a PNG: the image's info comes back and its pixels fill the surface.
    testsupport::Image png;
    png.width = 4;
    png.height = 2;
    // The left half is a half-transparent orange and the right half blue. Shrinking 4x2 to 2x2
    // with a box filter averages pairs of equal texels, so the results can be compared exactly and
    // the alpha must survive as well.
    png.pixels = {0x40FF8000u, 0x40FF8000u, 0xFF0000FFu, 0xFF0000FFu, 0x40FF8000u, 0x40FF8000u, 0xFF0000FFu, 0xFF0000FFu};
    const std::string path = TempPath("s.png");
    ASSERT_TRUE(testsupport::SavePng(path, png, true));
    D3DXIMAGE_INFO info = {};
    ASSERT_EQ(D3DXLoadSurfaceFromFileA(small, nullptr, nullptr, path.c_str(), nullptr, D3DX_FILTER_BOX, 0, &info),
              D3D_OK);
    // The info describes the file and not the surface it was loaded into, hence a width of 4 for a
    // surface 2 wide.
    EXPECT_EQ(info.Width, 4u);
    EXPECT_EQ(info.Height, 2u);
    EXPECT_EQ(info.ImageFileFormat, D3DXIFF_PNG);
    EXPECT_EQ(SurfaceTexel(small, 0, 1), 0x40FF8000u);
    EXPECT_EQ(SurfaceTexel(small, 1, 0), 0xFF0000FFu);

    const std::string bmp = xgen::CheckerBmp(8, 0xFFFFFFFFu, 0xFF000000u);
    // One texel spread over the whole surface, so opposite corners must match whichever of the two
    // colours it has.
    const RECT cell = {0, 0, 1, 1};
    ASSERT_EQ(D3DXLoadSurfaceFromFileInMemory(small, nullptr, nullptr, bmp.data(), static_cast<UINT>(bmp.size()), &cell,
                                              D3DX_FILTER_POINT, 0, nullptr),
              D3D_OK);
    EXPECT_EQ(SurfaceTexel(small, 1, 1), SurfaceTexel(small, 0, 0));

    // A missing file is reported as the system's own error, distinct from the invalid-data code
    // that unreadable content gives below.
    EXPECT_EQ(D3DXLoadSurfaceFromFileA(small, nullptr, nullptr, TempPath("missing.png").c_str(), nullptr,
                                       D3DX_DEFAULT, 0, nullptr),
              HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    const std::string junk = "not an image at all";
    EXPECT_EQ(D3DXLoadSurfaceFromFileInMemory(small, nullptr, nullptr, junk.data(), static_cast<UINT>(junk.size()),
                                              nullptr, D3DX_DEFAULT, 0, nullptr),
              D3DXERR_INVALIDDATA);
    // One column wider than the image, which has to be found after decoding, since the size is not
    // known before.
    const RECT beyond = {0, 0, 9, 1};
    EXPECT_EQ(D3DXLoadSurfaceFromFileInMemory(small, nullptr, nullptr, bmp.data(), static_cast<UINT>(bmp.size()),
                                              &beyond, D3DX_DEFAULT, 0, nullptr),
              D3DERR_INVALIDCALL);
}

}  // namespace
