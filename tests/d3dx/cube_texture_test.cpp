// Cube textures from DDS cube maps, and the W forms of the file loaders.
#include <d3dx9.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "device_fixture.h"
#include "golden.h"

namespace {

using d3dxtest::DeviceTest;

void Put32(std::string& s, std::size_t at, std::uint32_t v) { std::memcpy(&s[at], &v, 4); }

// An uncompressed 32-bit DDS of `faces` faces (6 for a cube map, 0 for a 2D texture)
// of edge x edge texels, two levels, face f's level l filled with colour(f, l).
std::string Dds(UINT edge, int faces, D3DCOLOR (*colour)(int, int))
{
    std::string s(128, '\0');
    std::memcpy(&s[0], "DDS ", 4);
    Put32(s, 4, 124);
    Put32(s, 8, 0x1 | 0x2 | 0x4 | 0x1000 | 0x20000);  // caps, height, width, pixel format, mip count
    Put32(s, 12, edge);
    Put32(s, 16, edge);
    Put32(s, 28, 2);
    Put32(s, 76, 32);
    Put32(s, 80, 0x40 | 0x1);  // RGB with alpha
    Put32(s, 88, 32);
    Put32(s, 92, 0x00FF0000);
    Put32(s, 96, 0x0000FF00);
    Put32(s, 100, 0x000000FF);
    Put32(s, 104, 0xFF000000);
    Put32(s, 108, 0x1000 | 0x8 | 0x400000);
    Put32(s, 112, faces ? 0x200 | 0xFC00 : 0);
    for (int f = 0; f < (faces ? faces : 1); ++f)
        for (int l = 0; l < 2; ++l) {
            const UINT n = (edge >> l) * (edge >> l);
            for (UINT i = 0; i < n; ++i) {
                const D3DCOLOR c = colour(f, l);
                s.append(reinterpret_cast<const char*>(&c), 4);
            }
        }
    return s;
}

D3DCOLOR FaceColour(int face, int level) { return 0xFF000000u | (DWORD(face + 1) << 16) | (DWORD(level) << 8) | 0x33; }

TEST_F(DeviceTest, CubeTexturesComeFromDdsCubeMapsFaceByFace)
{
    const std::string path = d3dxtest::WriteTemp("sky.dds", Dds(8, 6, FaceColour));
    const std::wstring wide(path.begin(), path.end());
    IDirect3DCubeTexture9* cube = nullptr;
    ASSERT_EQ(D3DXCreateCubeTextureFromFileW(device, wide.c_str(), &cube), D3D_OK);
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->GetLevelCount(), 4u) << "a full chain, the two levels of the file extended";
    D3DSURFACE_DESC desc;
    ASSERT_EQ(cube->GetLevelDesc(0, &desc), D3D_OK);
    EXPECT_EQ(desc.Width, 8u);
    EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
    for (int f = 0; f < 6; ++f) {
        D3DLOCKED_RECT lr;
        ASSERT_EQ(cube->LockRect(static_cast<D3DCUBEMAP_FACES>(f), 0, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
        EXPECT_EQ(static_cast<const DWORD*>(lr.pBits)[9], FaceColour(f, 0)) << "face " << f;
        cube->UnlockRect(static_cast<D3DCUBEMAP_FACES>(f), 0);
    }
    cube->Release();

    D3DXIMAGE_INFO info;
    ASSERT_EQ(D3DXCreateCubeTextureFromFileExA(device, path.c_str(), D3DX_DEFAULT, D3DX_FROM_FILE, 0, D3DFMT_UNKNOWN,
                                               D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, &info, nullptr, &cube),
              D3D_OK);
    EXPECT_EQ(cube->GetLevelCount(), 2u);
    EXPECT_EQ(info.ResourceType, D3DRTYPE_CUBETEXTURE);
    D3DLOCKED_RECT lr;
    ASSERT_EQ(cube->LockRect(D3DCUBEMAP_FACE_NEGATIVE_Z, 1, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(static_cast<const DWORD*>(lr.pBits)[0], FaceColour(5, 1)) << "the file's own second level";
    cube->UnlockRect(D3DCUBEMAP_FACE_NEGATIVE_Z, 1);
    cube->Release();

    // A 2D DDS is no cube map, and a cube map no 2D texture.
    const std::string flat = d3dxtest::WriteTemp("flat.dds", Dds(8, 0, FaceColour));
    EXPECT_EQ(D3DXCreateCubeTextureFromFileA(device, flat.c_str(), &cube), D3DXERR_INVALIDDATA);
    IDirect3DTexture9* texture = nullptr;
    EXPECT_EQ(D3DXCreateTextureFromFileA(device, path.c_str(), &texture), D3DXERR_INVALIDDATA);
    const std::string truncated = Dds(8, 6, FaceColour).substr(0, 128 + 6 * 80 * 4 - 4);
    EXPECT_EQ(D3DXCreateCubeTextureFromFileInMemory(device, truncated.data(), static_cast<UINT>(truncated.size()), &cube),
              D3DXERR_INVALIDDATA);
    EXPECT_EQ(D3DXCreateCubeTextureFromFileW(device, L"no/such/sky.dds", &cube), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));

    // The W form of the 2D loader reads the same files as the A form.
    ASSERT_EQ(D3DXCreateTextureFromFileW(device, std::wstring(flat.begin(), flat.end()).c_str(), &texture), D3D_OK);
    texture->Release();
}

DWORD FirstTexel(IDirect3DTexture9* texture)
{
    D3DLOCKED_RECT lr;
    if (FAILED(texture->LockRect(0, &lr, nullptr, D3DLOCK_READONLY))) return 0xDEADBEEF;
    const DWORD texel = static_cast<const DWORD*>(lr.pBits)[0] | 0xFF000000u;
    texture->UnlockRect(0);
    return texel;
}

// The same image as an RCDATA resource (by number and by name, A and W) and as a BITMAP
// resource (a DIB whose file header the loader puts back).
TEST_F(DeviceTest, TexturesComeFromImageResources)
{
    IDirect3DTexture9* fromFile = nullptr;
    ASSERT_EQ(D3DXCreateTextureFromFileA(device, testsupport::SourcePath("media/ground.bmp").c_str(), &fromFile), D3D_OK);
    const DWORD expected = FirstTexel(fromFile);
    fromFile->Release();

    HMODULE module = GetModuleHandleA(nullptr);
    struct Case {
        const char* name;
        std::function<HRESULT(IDirect3DTexture9**)> load;
    } cases[] = {
        {"RCDATA 101", [&](IDirect3DTexture9** t) { return D3DXCreateTextureFromResourceA(device, module, MAKEINTRESOURCEA(101), t); }},
        {"BITMAP 102", [&](IDirect3DTexture9** t) { return D3DXCreateTextureFromResourceW(device, module, MAKEINTRESOURCEW(102), t); }},
        {"RCDATA GROUND", [&](IDirect3DTexture9** t) { return D3DXCreateTextureFromResourceW(device, module, L"GROUND", t); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IDirect3DTexture9* texture = nullptr;
        ASSERT_EQ(c.load(&texture), D3D_OK);
        D3DSURFACE_DESC desc;
        texture->GetLevelDesc(0, &desc);
        EXPECT_EQ(desc.Width, 256u);
        EXPECT_EQ(desc.Height, 128u);
        EXPECT_EQ(FirstTexel(texture), expected);
        texture->Release();
    }
    IDirect3DTexture9* texture = nullptr;
    EXPECT_EQ(D3DXCreateTextureFromResourceA(device, module, "NO_SUCH_IMAGE", &texture), D3DXERR_INVALIDDATA);
}

}  // namespace
