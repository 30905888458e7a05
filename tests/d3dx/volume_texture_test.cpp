// Volume textures from DDS volume files: their slices and levels, drawn on the device.
#include <d3dx9.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "device_fixture.h"

namespace {

using d3dxtest::DeviceTest;

// Writes four bytes in host order, which matches the little-endian DDS layout on the platforms
// Direct3D 9 runs on. It overwrites and never grows the string, so at + 4 must lie within s.
void Put32(std::string& s, std::size_t at, std::uint32_t v) { std::memcpy(&s[at], &v, 4); }

// Level l, slice z of the test volumes.
D3DCOLOR SliceColour(int level, int z) { return 0xFF000000u | DWORD(0x20 + 0x40 * z) << 16 | DWORD(level) << 15 | 0x11; }

// A DDS volume of edge^3 texels with two levels: 32-bit slices of SliceColour, or DXT1
// slices of one colour block each 4x4 (a DXT1 block of c0 = c1 = `dxtColour[z]`).
std::string DdsVolume(UINT edge, bool dxt)
{
    // 4 bytes of magic and a 124-byte header. The offsets below count from the start of the file,
    // so they are the header's own offsets plus 4; fields not written stay zero.
    std::string s(128, '\0');
    std::memcpy(&s[0], "DDS ", 4);
    Put32(s, 4, 124);
    Put32(s, 8, 0x1 | 0x2 | 0x4 | 0x1000 | 0x20000 | 0x800000);  // caps, height, width, format, mips, depth
    Put32(s, 12, edge);
    Put32(s, 16, edge);
    Put32(s, 24, edge);
    Put32(s, 28, 2);
    // The pixel format block starts here with its own size, 32. Its flags at 80 decide what is
    // read next: a FourCC at 84, or a bit count at 88 and the channel masks from 92 on.
    Put32(s, 76, 32);
    if (dxt) {
        Put32(s, 80, 0x4);
        std::memcpy(&s[84], "DXT1", 4);
    } else {
        Put32(s, 80, 0x40 | 0x1);
        Put32(s, 88, 32);
        Put32(s, 92, 0x00FF0000);
        Put32(s, 96, 0x0000FF00);
        Put32(s, 100, 0x000000FF);
        Put32(s, 104, 0xFF000000);
    }
    Put32(s, 108, 0x1000 | 0x8 | 0x400000);
    Put32(s, 112, 0x200000);  // DDSCAPS2_VOLUME
    // Levels follow one another, largest first, and all slices of one level come before the next
    // level. Depth halves along with width and height: edge 4 gives 4 slices of 4x4, then 2 slices
    // of 2x2.
    for (int l = 0; l < 2; ++l) {
        const UINT e = edge >> l;
        for (UINT z = 0; z < e; ++z) {
            if (dxt) {
                // Rounds up to whole 4x4 blocks: edge 8 gives 4 blocks per slice at level 0 and 1
                // block at level 1.
                const UINT blocks = ((e + 3) / 4) * ((e + 3) / 4);
                // The level sits in the lowest bit, so equal slice numbers of the two levels still
                // differ: slice 3 is 0x1000 at level 0 and 0x1001 at level 1.
                const std::uint16_t c = std::uint16_t(0x0400 * (z + 1) + l);  // green steps per slice
                for (UINT b = 0; b < blocks; ++b) {
                    s.append(reinterpret_cast<const char*>(&c), 2);
                    s.append(reinterpret_cast<const char*>(&c), 2);
                    // Index bits of zero select c0 for all 16 texels, which completes the 8-byte
                    // block.
                    s.append(4, '\0');
                }
                continue;
            }
            for (UINT i = 0; i < e * e; ++i) {
                const D3DCOLOR c = SliceColour(l, int(z));
                s.append(reinterpret_cast<const char*>(&c), 4);
            }
        }
    }
    return s;
}

// Reads one texel of a format with 4 bytes per texel. Slices and rows are found through the
// pitches the lock returns, since these may be larger than the texel data. The coordinates are not
// checked against the level's size.
DWORD Texel(IDirect3DVolumeTexture9* texture, UINT level, UINT x, UINT y, UINT z)
{
    D3DLOCKED_BOX box;
    // A failed lock shows up as a mismatch: SliceColour has alpha 0xFF, so it cannot equal this
    // value.
    if (FAILED(texture->LockBox(level, &box, nullptr, D3DLOCK_READONLY))) return 0xDEADBEEF;
    DWORD texel;
    std::memcpy(&texel, static_cast<const BYTE*>(box.pBits) + z * box.SlicePitch + y * box.RowPitch + x * 4, 4);
    texture->UnlockBox(level);
    return texel;
}

TEST_F(DeviceTest, VolumeTexturesComeFromDdsVolumesSliceBySlice)
{
    const std::string path = d3dxtest::WriteTemp("cloud.dds", DdsVolume(4, false));
    const std::wstring wide(path.begin(), path.end());
    IDirect3DVolumeTexture9* volume = nullptr;
    ASSERT_EQ(D3DXCreateVolumeTextureFromFileW(device, wide.c_str(), &volume), D3D_OK);
    EXPECT_EQ(volume->GetLevelCount(), 3u) << "a full chain, the two levels of the file extended";
    D3DVOLUME_DESC desc;
    ASSERT_EQ(volume->GetLevelDesc(0, &desc), D3D_OK);
    EXPECT_EQ(desc.Depth, 4u);
    EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
    for (int z = 0; z < 4; ++z) EXPECT_EQ(Texel(volume, 0, 3, 2, UINT(z)), SliceColour(0, z)) << "slice " << z;
    // Rebuilt from level 0: level 1's slice 1 averages slices 2 and 3.
    EXPECT_EQ(Texel(volume, 1, 0, 0, 1), 0xFFC00011u);
    volume->Release();

    D3DXIMAGE_INFO info;
    // D3DX_FROM_FILE as the level count keeps the file's two levels, where the load above built a
    // full chain.
    ASSERT_EQ(D3DXCreateVolumeTextureFromFileExA(device, path.c_str(), D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT,
                                                 D3DX_FROM_FILE, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, D3DX_DEFAULT,
                                                 D3DX_DEFAULT, 0, &info, nullptr, &volume),
              D3D_OK);
    EXPECT_EQ(info.Depth, 4u);
    EXPECT_EQ(info.MipLevels, 2u);
    EXPECT_EQ(info.ResourceType, D3DRTYPE_VOLUMETEXTURE);
    EXPECT_EQ(volume->GetLevelCount(), 2u);
    // X8R8G8B8 leaves the top byte undefined, so it is forced to 0xFF before comparing. The stored
    // level has green 0x80 (0xFF608011); one averaged from level 0 would have green 0.
    EXPECT_EQ(Texel(volume, 1, 1, 1, 1) | 0xFF000000u, SliceColour(1, 1)) << "the file's own second level";
    volume->Release();

    // Another depth takes the nearest slices.
    const std::string bytes = DdsVolume(4, false);
    ASSERT_EQ(D3DXCreateVolumeTextureFromFileInMemoryEx(device, bytes.data(), UINT(bytes.size()), 4, 4, 2, 1, 0,
                                                        D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT,
                                                        0, nullptr, nullptr, &volume),
              D3D_OK);
    ASSERT_EQ(volume->GetLevelDesc(0, &desc), D3D_OK);
    EXPECT_EQ(desc.Depth, 2u);
    // Slice 1 of 2 is the file's slice 2, 0xFFA00011. A blend of slices 2 and 3 would give red
    // 0xC0 instead.
    EXPECT_EQ(Texel(volume, 0, 0, 0, 1), SliceColour(0, 2));
    volume->Release();

    // DXT slices keep their blocks.
    const std::string dxt = DdsVolume(8, true);
    ASSERT_EQ(D3DXCreateVolumeTextureFromFileInMemoryEx(device, dxt.data(), UINT(dxt.size()), D3DX_DEFAULT,
                                                        D3DX_DEFAULT, D3DX_DEFAULT, D3DX_FROM_FILE, 0, D3DFMT_UNKNOWN,
                                                        D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr,
                                                        &volume),
              D3D_OK);
    ASSERT_EQ(volume->GetLevelDesc(1, &desc), D3D_OK);
    EXPECT_EQ(desc.Format, D3DFMT_DXT1);
    EXPECT_EQ(desc.Depth, 4u);
    D3DLOCKED_BOX box;
    ASSERT_EQ(volume->LockBox(1, &box, nullptr, D3DLOCK_READONLY), D3D_OK);
    std::uint16_t c0;
    // Level 1 is 4x4x4, one block per slice, so three slice pitches lead straight to the block of
    // slice 3, whose first two bytes are c0.
    std::memcpy(&c0, static_cast<const BYTE*>(box.pBits) + 3 * box.SlicePitch, 2);
    EXPECT_EQ(c0, 0x0400 * 4 + 1);
    volume->UnlockBox(1);
    volume->Release();

    // Only volumes: a 2D loader refuses one, and a 2D file is none.
    IDirect3DTexture9* texture = nullptr;
    // Reads the file written at the start of the test, which is still a volume.
    EXPECT_EQ(D3DXCreateTextureFromFileA(device, path.c_str(), &texture), D3DXERR_INVALIDDATA);
    std::string flat = bytes;
    // Clears only the volume bit; the depth and its flag stay in the header, so this bit alone
    // must make the loader refuse.
    Put32(flat, 112, 0);
    EXPECT_EQ(D3DXCreateVolumeTextureFromFileInMemory(device, flat.data(), UINT(flat.size()), &volume),
              D3DXERR_INVALIDDATA);
    // Drops just the last texel of the last slice of level 1, so the size check has to cover every
    // level, not only the first.
    const std::string truncated = bytes.substr(0, bytes.size() - 4);
    EXPECT_EQ(D3DXCreateVolumeTextureFromFileInMemory(device, truncated.data(), UINT(truncated.size()), &volume),
              D3DXERR_INVALIDDATA);
    EXPECT_EQ(D3DXCreateVolumeTextureFromFileA(device, "no/such/cloud.dds", &volume),
              HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
}

TEST_F(DeviceTest, LoadedVolumeTexturesDrawTheirSlices)
{
    const std::string bytes = DdsVolume(4, false);
    IDirect3DVolumeTexture9* volume = nullptr;
    ASSERT_EQ(D3DXCreateVolumeTextureFromFileInMemory(device, bytes.data(), UINT(bytes.size()), &volume), D3D_OK);

    const char vsText[] = "vs_3_0\ndcl_position v0\ndcl_position o0\nmov o0, v0\n";
    // Every pixel samples the same coordinate, taken from c0. texldl uses its fourth component as
    // the level of detail, so the 0 passed there pins level 0.
    const char psText[] = "ps_3_0\ndcl_volume s0\ntexldl r0, c0, s0\nmov oC0, r0\n";
    ID3DXBuffer* vsCode = nullptr;
    ID3DXBuffer* psCode = nullptr;
    ASSERT_EQ(D3DXAssembleShader(vsText, sizeof vsText - 1, nullptr, nullptr, 0, &vsCode, nullptr), D3D_OK);
    ASSERT_EQ(D3DXAssembleShader(psText, sizeof psText - 1, nullptr, nullptr, 0, &psCode, nullptr), D3D_OK);
    IDirect3DVertexShader9* vs = nullptr;
    IDirect3DPixelShader9* ps = nullptr;
    ASSERT_EQ(device->CreateVertexShader(static_cast<const DWORD*>(vsCode->GetBufferPointer()), &vs), D3D_OK);
    ASSERT_EQ(device->CreatePixelShader(static_cast<const DWORD*>(psCode->GetBufferPointer()), &ps), D3D_OK);
    // The device has made its shaders from the bytecode by now, so the buffers can go.
    vsCode->Release();
    psCode->Release();
    device->SetVertexShader(vs);
    device->SetPixelShader(ps);
    device->SetTexture(0, volume);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    // Keeps the neighbour of slice 0 from being slice 3, which wrapping would blend in if the
    // sampled depth fell slightly below the slice centre.
    device->SetSamplerState(0, D3DSAMP_ADDRESSW, D3DTADDRESS_CLAMP);
    device->SetFVF(D3DFVF_XYZW);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // Corners already in clip space, since the vertex shader passes them through. In fan order
    // they make two triangles that cover the whole target.
    const float quad[4][4] = {{-1, 1, 0.5f, 1}, {1, 1, 0.5f, 1}, {1, -1, 0.5f, 1}, {-1, -1, 0.5f, 1}};
    struct Case {
        float w;
        D3DCOLOR expected;
    } cases[] = {{0.125f, SliceColour(0, 0)}, {0.625f, SliceColour(0, 2)}, {0.5f, 0xFF800011}};
    // With four slices, slice z has its centre at (z + 0.5) / 4: 0.125 hits slice 0 and 0.625
    // slice 2 exactly. 0.5 lies midway between slices 1 and 2, so red is the mean of 0x60 and
    // 0xA0, 0x80.
    for (const Case& c : cases) {
        const float coordinate[4] = {0.5f, 0.5f, c.w, 0.0f};
        device->SetPixelShaderConstantF(0, coordinate, 1);
        // Clearing before each case keeps a draw that leaves no pixels from passing on the
        // previous colour; the black used here matches none of the expected values.
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof quad[0]), D3D_OK);
        EXPECT_EQ(ReadPixel(kWidth / 2, kHeight / 2), c.expected) << "w " << c.w;
    }
    // The device holds references to whatever is bound, so these are unbound first; otherwise the
    // releases below would not free them.
    device->SetTexture(0, nullptr);
    device->SetVertexShader(nullptr);
    device->SetPixelShader(nullptr);
    vs->Release();
    ps->Release();
    volume->Release();
}

}  // namespace
