// The effect files in corpus/, written in the styles of ordinary Direct3D 9 programs. Each
// is loaded from its file; every technique runs Begin/BeginPass/EndPass/End around a draw,
// and the first technique's centre pixel must be the ExpectedCentre its annotation gives
// (0-255 per channel).
//
// What the draws get: a quad over the target with a normal facing the viewer, texture
// coordinates, blend weights (0.25, 0.75) and blend indices (0, 1) in a D3DCOLOR; the
// matrices with a transform semantic are identities; the application's texture on stage
// 0 is (48, 96, 192); texture parameters hold (32, 64, 128), or for ResourceType "Cube"
// +x red, -x green, +y blue, -y yellow, +z cyan, -z magenta.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "effect_device.h"

namespace {

using effecttest::EffectDeviceTest;

// Fifty-two bytes with no padding. The draw passes sizeof(Vertex) as the stride and kElements
// repeats the member offsets by hand, so a change here must be made in both that table and the
// quad.
struct Vertex {
    float x, y, z;
    float nx, ny, nz;
    float u, v;
    float w0, w1, w2, w3;
    DWORD indices;
};

// The offsets are running byte sums of Vertex: 12 after the position, 24 after the normal, 32
// after the texture coordinates, 48 after the four weights.
const D3DVERTEXELEMENT9 kElements[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
    {0, 24, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
    {0, 32, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_BLENDWEIGHT, 0},
    {0, 48, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_BLENDINDICES, 0},
    D3DDECL_END()};

class EffectCorpus : public EffectDeviceTest {
protected:
    // Returns a 1x1 texture whose reference belongs to the caller. A failed creation is recorded
    // as a test failure and gives null, so callers must allow for null.
    IDirect3DTexture9* Flat(DWORD colour)
    {
        IDirect3DTexture9* t = nullptr;
        EXPECT_EQ(device->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
        D3DLOCKED_RECT r;
        if (t && SUCCEEDED(t->LockRect(0, &r, nullptr, 0))) {
            *static_cast<DWORD*>(r.pBits) = colour;
            t->UnlockRect(0);
        }
        return t;
    }
    IDirect3DCubeTexture9* Cube()
    {
        // Indexed by D3DCUBEMAP_FACES, whose values 0 to 5 run +x, -x, +y, -y, +z, -z. Reordering
        // these colours would change what a reflection shader is expected to show.
        const DWORD faces[6] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF};
        IDirect3DCubeTexture9* t = nullptr;
        EXPECT_EQ(device->CreateCubeTexture(1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
        for (int f = 0; t && f < 6; ++f) {
            D3DLOCKED_RECT r;
            if (SUCCEEDED(t->LockRect(static_cast<D3DCUBEMAP_FACES>(f), 0, &r, nullptr, 0))) {
                *static_cast<DWORD*>(r.pBits) = faces[f];
                t->UnlockRect(static_cast<D3DCUBEMAP_FACES>(f), 0);
            }
        }
        return t;
    }

    // Identities for transform semantics, textures for texture parameters.
    void Feed(ID3DXEffect* e, std::vector<IDirect3DBaseTexture9*>* textures)
    {
        D3DXEFFECT_DESC d{};
        e->GetDesc(&d);
        D3DXMATRIX identity;
        D3DXMatrixIdentity(&identity);
        for (UINT i = 0; i < d.Parameters; ++i) {
            D3DXHANDLE h = e->GetParameter(nullptr, i);
            D3DXPARAMETER_DESC p{};
            e->GetParameterDesc(h, &p);
            std::string semantic = p.Semantic ? p.Semantic : "";
            // Upper case on both sides makes the comparison ignore case, so an effect may write
            // WorldViewProjection or WORLDVIEWPROJECTION.
            std::transform(semantic.begin(), semantic.end(), semantic.begin(), ::toupper);
            bool transform = semantic == "WORLD" || semantic == "VIEW" || semantic == "PROJECTION" ||
                             semantic == "WORLDVIEW" || semantic == "VIEWPROJECTION" || semantic == "WORLDVIEWPROJECTION";
            // Matrix arrays (Elements above 0) and matrices that are not 4x4 keep the values the
            // effect gave them.
            if (transform && p.Rows == 4 && p.Columns == 4 && p.Elements == 0) e->SetMatrix(h, &identity);
            if (p.Type == D3DXPT_TEXTURE) {
                LPCSTR kind = nullptr;
                D3DXHANDLE a = e->GetAnnotationByName(h, "ResourceType");
                if (a) e->GetString(a, &kind);
                // Without a ResourceType annotation kind stays null and the parameter gets the
                // flat 2D texture.
                IDirect3DBaseTexture9* t = kind && std::string(kind) == "Cube"
                                               ? static_cast<IDirect3DBaseTexture9*>(Cube())
                                               : static_cast<IDirect3DBaseTexture9*>(Flat(0xFF204080));
                e->SetTexture(h, t);
                // Keeps the creation reference for the test to release once the effect is gone. A
                // null from a failed creation is stored too, so the release loop checks for it.
                textures->push_back(t);
            }
        }
    }

    // Relies on the caller to have set the vertex declaration, because DrawPrimitiveUP receives
    // just the data and the stride.
    void DrawVertices()
    {
        // A D3DCOLOR element reaches the shader with its red and blue bytes swapped against memory
        // order. The 1 sits in the green byte, which does not move, so the first two indices read
        // 0 and 1 with or without a swizzle.
        const DWORD indices = 0x00000100;  // bytes 0, 1, 0, 0
        const Vertex quad[4] = {{-1, 1, 0.5f, 0, 0, -1, 0, 0, 0.25f, 0.75f, 0, 0, indices},
                                {1, 1, 0.5f, 0, 0, -1, 1, 0, 0.25f, 0.75f, 0, 0, indices},
                                {1, -1, 0.5f, 0, 0, -1, 1, 1, 0.25f, 0.75f, 0, 0, indices},
                                {-1, -1, 0.5f, 0, 0, -1, 0, 1, 0.25f, 0.75f, 0, 0, indices}};
        device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(Vertex));
    }
};

TEST_F(EffectCorpus, EveryFileCompilesRunsAndDrawsItsExpectedPicture)
{
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(testsupport::SourcePath("tests/effect/corpus")))
        if (entry.path().extension() == ".fx") files.push_back(entry.path().string());
    // Directory order is unspecified; sorting makes the files run in the same order on each
    // machine.
    std::sort(files.begin(), files.end());
    // Guards against a missing or emptied corpus, where the loop would have nothing to check and
    // the test would pass.
    ASSERT_GE(files.size(), 9u);
    IDirect3DVertexDeclaration9* declaration = nullptr;
    ASSERT_EQ(device->CreateVertexDeclaration(kElements, &declaration), D3D_OK);
    IDirect3DTexture9* application = Flat(0xFF3060C0);
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        ID3DXEffect* e = nullptr;
        ID3DXBuffer* errors = nullptr;
        HRESULT hr = D3DXCreateEffectFromFileA(device, file.c_str(), nullptr, nullptr, 0, nullptr, &e, &errors);
        std::string messages = errors ? static_cast<const char*>(errors->GetBufferPointer()) : "";
        if (errors) errors->Release();
        ASSERT_EQ(hr, D3D_OK) << messages;
        std::vector<IDirect3DBaseTexture9*> textures;
        Feed(e, &textures);
        D3DXEFFECT_DESC d{};
        e->GetDesc(&d);
        ASSERT_GE(d.Techniques, 1u);
        for (UINT t = 0; t < d.Techniques; ++t) {
            D3DXHANDLE technique = e->GetTechnique(t);
            D3DXTECHNIQUE_DESC td{};
            e->GetTechniqueDesc(technique, &td);
            SCOPED_TRACE(td.Name);
            EXPECT_EQ(e->ValidateTechnique(technique), D3D_OK);
            // Set again for each technique, so that a draw does not depend on what the one before
            // it left on the device.
            device->SetVertexDeclaration(declaration);
            device->SetTexture(0, application);
            // Passing a draw function replaces DrawQuad, which would set its own FVF and supply
            // neither normals nor blend data.
            testsupport::Image image = DrawTechnique(e, technique, 8, [&] { DrawVertices(); });
            // Later techniques still had to validate and run without errors; their pixels are not
            // compared.
            if (t != 0) continue;
            D3DXVECTOR4 want;
            ASSERT_EQ(e->GetVector(e->GetAnnotationByName(technique, "ExpectedCentre"), &want), D3D_OK);
            ASSERT_EQ(image.width, 8);
            std::uint32_t got = image.At(4, 4);
            // The annotation is in r, g, b, a order while the pixel is packed as ARGB, so alpha
            // moves to the front. The shift 24 - 8 * c then matches: c = 1 shifts by 16 and reads
            // red.
            const float expected[4] = {want.w, want.x, want.y, want.z};  // a, r, g, b
            for (int c = 0; c < 4; ++c) {
                int channel = static_cast<int>((got >> (24 - 8 * c)) & 0xFF);
                EXPECT_NEAR(channel, expected[c], 2.0) << "channel " << "argb"[c] << " of 0x" << std::hex << got;
            }
        }
        // Takes the application texture off the device, so that the final releases leave no
        // reference behind for TearDown to find.
        device->SetTexture(0, nullptr);
        e->Release();
        // Gives up the references that Feed collected, after the effect that used the textures has
        // been released.
        for (IDirect3DBaseTexture9* t : textures)
            if (t) t->Release();
    }
    device->SetVertexDeclaration(nullptr);
    declaration->Release();
    application->Release();
}

}  // namespace
