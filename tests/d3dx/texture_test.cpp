// D3DXCreateTextureFromFile on the reference device: formats, mip chains, pools, results
// for missing and corrupt files; D3DXSaveSurfaceToFile.
#include "device_fixture.h"
#include "golden.h"
#include "xwriter.h"

#include <d3dx9.h>

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>

namespace {

using d3dxtest::DeviceTest;
using d3dxtest::TempPath;
using d3dxtest::WriteTemp;

// Builds a DDS file in memory: the magic, a 124-byte header of 31 DWORDs, then the payload exactly
// as given. Nothing checks the payload's length against the size and level count, so a caller can
// make a file that is too short on purpose.
std::string Dds(std::uint32_t w, std::uint32_t h, std::uint32_t mips, const char* fourCC, const std::string& payload)
{
    std::uint32_t hdr[31] = {};
    hdr[0] = 124;
    // The mip count flag is set only for more than one level; with mips = 3 the flags become
    // 0x21007.
    hdr[1] = 0x1007 | (mips > 1 ? 0x20000u : 0u);
    hdr[2] = h;
    hdr[3] = w;
    hdr[6] = mips;
    hdr[18] = 32;
    hdr[19] = 0x4;
    std::memcpy(&hdr[20], fourCC, 4);
    hdr[26] = 0x1000;
    std::string out = "DDS ";
    out.append(reinterpret_cast<const char*>(hdr), sizeof hdr);
    return out + payload;
}

// Reads one texel as a raw DWORD, so it suits only uncompressed 32-bit formats and not the DXT1
// textures below.
DWORD Texel(IDirect3DTexture9* t, UINT level, UINT x, UINT y)
{
    D3DLOCKED_RECT lr;
    t->LockRect(level, &lr, nullptr, D3DLOCK_READONLY);
    // Pitch is in bytes and may exceed width * 4, so the row is found on a BYTE pointer before the
    // cast to DWORD and the step to x.
    DWORD c = reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(lr.pBits) + y * lr.Pitch)[x];
    t->UnlockRect(level);
    return c;
}

TEST_F(DeviceTest, ImageFilesBecomeManagedTexturesWithFullMipChains)
{
    IDirect3DTexture9* t = nullptr;
    ASSERT_EQ(D3DXCreateTextureFromFileA(device, WriteTemp("c.bmp", xgen::CheckerBmp(64, 0xFFFFFFFFu, 0xFF000000u)).c_str(), &t),
              D3D_OK);
    D3DSURFACE_DESC d;
    t->GetLevelDesc(0, &d);
    EXPECT_EQ(d.Format, D3DFMT_X8R8G8B8);
    EXPECT_EQ(d.Pool, D3DPOOL_MANAGED);
    EXPECT_EQ(d.Width, 64u);
    EXPECT_EQ(t->GetLevelCount(), 7u);  // 64 .. 1
    // An 8x8 checker of 8-pixel cells: level 3 (8x8) still shows the cells, level 4 and
    // below average black and white to mid-grey.
    EXPECT_EQ(Texel(t, 3, 0, 0) & 0xFFFFFF, Texel(t, 0, 0, 0) & 0xFFFFFF);
    // Level 6 is the single 1x1 texel. Equal parts of 0 and 255 average 127.5, which is expected
    // to round up to 0x80.
    EXPECT_EQ(Texel(t, 6, 0, 0) & 0xFF, 0x80u);
    t->Release();

    testsupport::Image png;
    png.width = png.height = 4;
    png.pixels.assign(16, 0x40FF8000u);
    const std::string pngPath = TempPath("a.png");
    ASSERT_TRUE(testsupport::SavePng(pngPath, png, true));
    ASSERT_EQ(D3DXCreateTextureFromFileA(device, pngPath.c_str(), &t), D3D_OK);
    t->GetLevelDesc(0, &d);
    EXPECT_EQ(d.Format, D3DFMT_A8R8G8B8);
    // Level 2 of a 4x4 image is 1x1. All 16 pixels are equal, so filtering must leave the colour
    // unchanged, and the unmasked comparison covers alpha too.
    EXPECT_EQ(Texel(t, 2, 0, 0), 0x40FF8000u);
    t->Release();
}

TEST_F(DeviceTest, DdsFilesKeepTheirCompressionAndLevels)
{
    // The explicit length is needed because the data starts with a zero byte, where a plain C
    // string would end.
    const std::string block("\x00\xF8\x1F\x00\x00\x00\x00\x00", 8);  // solid red DXT1
    IDirect3DTexture9* t = nullptr;
    // With its own three levels (8x8, 4x4, 2x2), which are used as they are.
    std::string payload;
    // DXT1 stores 8 bytes per 4x4 block: 8x8 takes four blocks, 4x4 takes one, and 2x2 still takes
    // a whole one, 48 bytes in all.
    for (int i = 0; i < 4 + 1 + 1; ++i) payload += block;
    ASSERT_EQ(D3DXCreateTextureFromFileExA(device, WriteTemp("m.dds", Dds(8, 8, 3, "DXT1", payload)).c_str(),
                                           D3DX_DEFAULT, D3DX_DEFAULT, D3DX_FROM_FILE, 0, D3DFMT_UNKNOWN,
                                           D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, &t),
              D3D_OK);
    D3DSURFACE_DESC d;
    t->GetLevelDesc(0, &d);
    EXPECT_EQ(d.Format, D3DFMT_DXT1);
    EXPECT_EQ(t->GetLevelCount(), 3u);
    t->Release();
    // Without levels: a full chain is made, still DXT1.
    D3DXIMAGE_INFO info{};
    // The first 32 bytes are the four blocks of the 8x8 level alone, matching the single level in
    // the header.
    ASSERT_EQ(D3DXCreateTextureFromFileExA(device, WriteTemp("s.dds", Dds(8, 8, 1, "DXT1", payload.substr(0, 32))).c_str(),
                                           D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN,
                                           D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, &info, nullptr, &t),
              D3D_OK);
    EXPECT_EQ(t->GetLevelCount(), 4u);
    EXPECT_EQ(info.ImageFileFormat, D3DXIFF_DDS);
    // The info describes the file, so it reports one level although the texture has four (8, 4, 2,
    // 1).
    EXPECT_EQ(info.MipLevels, 1u);
    EXPECT_EQ(info.Format, D3DFMT_DXT1);
    t->GetLevelDesc(3, &d);
    EXPECT_EQ(d.Format, D3DFMT_DXT1);
    t->Release();
}

TEST_F(DeviceTest, MissingAndCorruptImageFiles)
{
    // Starts non-null so that the check below proves the failed call cleared the pointer.
    IDirect3DTexture9* t = reinterpret_cast<IDirect3DTexture9*>(1);
    EXPECT_EQ(D3DXCreateTextureFromFileA(device, "", &t), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(t, nullptr);
    EXPECT_EQ(D3DXCreateTextureFromFileA(device, "missing\\texture.png", &t), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    const std::string bmp = xgen::CheckerBmp(16, 0, 0);
    // Three kinds of damage: no known format, a bitmap cut in half, and a DDS with 8 of the 32
    // bytes its level needs.
    for (const std::string& bad : {std::string("not an image"), bmp.substr(0, bmp.size() / 2),
                                   Dds(8, 8, 1, "DXT1", std::string(8, '\0'))}) {
        EXPECT_EQ(D3DXCreateTextureFromFileA(device, WriteTemp("bad.img", bad).c_str(), &t), D3DXERR_INVALIDDATA);
        EXPECT_EQ(t, nullptr);
    }
}

TEST_F(DeviceTest, SaveSurfaceToFileWritesWhatTheSurfaceHolds)
{
    IDirect3DTexture9* t = nullptr;
    ASSERT_EQ(D3DXCreateTextureFromFileA(device, WriteTemp("c.bmp", xgen::CheckerBmp(16, 0xFF3060C0u, 0xFF000000u)).c_str(), &t),
              D3D_OK);
    IDirect3DSurface9* s = nullptr;
    // GetSurfaceLevel adds a reference, so the surface needs its own Release besides the
    // texture's.
    t->GetSurfaceLevel(0, &s);
    const std::string out = TempPath("saved.png");
    ASSERT_EQ(D3DXSaveSurfaceToFileA(out.c_str(), D3DXIFF_PNG, s, nullptr, nullptr), D3D_OK);
    testsupport::Image back;
    ASSERT_TRUE(testsupport::LoadPng(out, &back));
    EXPECT_EQ(back.width, 16);
    EXPECT_EQ(back.At(0, 0) & 0xFFFFFF, Texel(t, 0, 0, 0) & 0xFFFFFF);
    EXPECT_EQ(back.At(15, 0) & 0xFFFFFF, Texel(t, 0, 15, 0) & 0xFFFFFF);
    EXPECT_EQ(D3DXSaveSurfaceToFileA(out.c_str(), D3DXIFF_JPG, s, nullptr, nullptr), D3DERR_INVALIDCALL);
    s->Release();
    t->Release();
}

}  // namespace
