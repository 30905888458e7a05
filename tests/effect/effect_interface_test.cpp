// ID3DXEffect behaviours that ordinary engines lean on beyond a single demo: struct
// uniforms kept alive past compilation, samplers that leave the application's texture,
// the array setters, raw values, pools, state managers and cloning.
#include <gtest/gtest.h>

#include <cstring>

#include "effect_device.h"

namespace {

using effecttest::EffectDeviceTest;

// Struct and struct-array uniforms read by the pixel shader: their layout must outlive the
// compiler's syntax tree.
TEST_F(EffectDeviceTest, StructAndStructArrayUniformsDrawAfterCreation)
{
    ID3DXEffect* e = Compile(R"(
struct Light { float3 dir; float4 colour; };
Light lights[2];
Light key = {1, 0, 0, 0, 0.5, 0, 1};
void VS(float4 p : POSITION, out float4 o : POSITION) { o = p; }
float4 PS() : COLOR { return key.colour + lights[1].colour * lights[0].dir.x; }
technique T { pass P { VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 PS(); } }
)");
    ASSERT_NE(e, nullptr);
    D3DXPARAMETER_DESC d{};
    ASSERT_EQ(e->GetParameterDesc("lights", &d), D3D_OK);
    EXPECT_EQ(d.Class, D3DXPC_STRUCT);
    EXPECT_EQ(d.Elements, 2u);
    EXPECT_EQ(d.StructMembers, 2u);
    EXPECT_EQ(d.Bytes, 2u * 7u * sizeof(float));
    ASSERT_EQ(e->GetParameterDesc("lights[1]", &d), D3D_OK);
    EXPECT_EQ(d.Elements, 0u);
    EXPECT_EQ(d.StructMembers, 2u);
    EXPECT_EQ(d.Bytes, 7u * sizeof(float));

    const float dir[3] = {1, 0, 0};
    const D3DXVECTOR4 red(1, 0, 0, 0);
    EXPECT_EQ(e->SetFloatArray("lights[0].dir", dir, 3), D3D_OK);
    EXPECT_EQ(e->SetVector("lights[1].colour", &red), D3D_OK);
    testsupport::Image image = DrawTechnique(e, e->GetTechnique(0));
    ASSERT_EQ(image.width, 8);
    EXPECT_EQ(image.At(4, 4), 0xFFFF8000u);
    e->Release();
}

// A sprite effect's bare sampler reads the texture the application set on its stage.
TEST_F(EffectDeviceTest, BareSamplerKeepsTheApplicationTexture)
{
    ID3DXEffect* e = Compile(R"(
sampler s0;
void VS(float4 p : POSITION, float2 uv : TEXCOORD0, out float4 o : POSITION, out float2 t : TEXCOORD0) { o = p; t = uv; }
float4 PS(float2 uv : TEXCOORD0) : COLOR { return tex2D(s0, uv); }
technique Sprite { pass P { VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 PS(); } }
)");
    ASSERT_NE(e, nullptr);
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    D3DLOCKED_RECT r;
    ASSERT_EQ(texture->LockRect(0, &r, nullptr, 0), D3D_OK);
    *static_cast<DWORD*>(r.pBits) = 0xFF20C040;
    texture->UnlockRect(0);
    device->SetTexture(0, texture);
    testsupport::Image image = DrawTechnique(e, "Sprite");
    ASSERT_EQ(image.width, 8);
    EXPECT_EQ(image.At(2, 5), 0xFF20C040u);
    IDirect3DBaseTexture9* bound = nullptr;
    device->GetTexture(0, &bound);
    EXPECT_EQ(bound, texture);
    if (bound) bound->Release();
    device->SetTexture(0, nullptr);
    texture->Release();
    e->Release();
}

// The profiles of the first programmable hardware: vs_1_1 as itself, ps_1_x as ps_2_0
// with a line on the debugger output saying so.
TEST_F(EffectDeviceTest, LegacyProfilesCompileAndDraw)
{
    testing::internal::CaptureStderr();
    ID3DXEffect* e = Compile(R"(
float4 tint = {0, 1, 0, 1};
void VS(float4 p : POSITION, out float4 o : POSITION, out float4 c : COLOR0) { o = p; c = tint; }
float4 PS11(float4 c : COLOR0) : COLOR { return c * 0.5; }
float4 PS14(float4 c : COLOR0) : COLOR { return c; }
technique Old { pass P { VertexShader = compile vs_1_1 VS(); PixelShader = compile ps_1_1 PS11(); } }
technique Later { pass P { VertexShader = compile vs_1_1 VS(); PixelShader = compile ps_1_4 PS14(); } }
)");
    std::string output = testing::internal::GetCapturedStderr();
    ASSERT_NE(e, nullptr);
    EXPECT_NE(output.find("memory(6,"), std::string::npos) << output;
    EXPECT_NE(output.find("ps_1_1 is compiled as ps_2_0"), std::string::npos) << output;
    EXPECT_NE(output.find("ps_1_4 is compiled as ps_2_0"), std::string::npos) << output;
    EXPECT_EQ(DrawTechnique(e, "Old").At(4, 4), 0x80008000u);
    EXPECT_EQ(DrawTechnique(e, "Later").At(4, 4), 0xFF00FF00u);
    e->Release();

    // vs_1_1 keeps its own limit of 96 float constants.
    std::string big = "float4 k[100];\nfloat4 VS(float4 p : POSITION) : POSITION { return p + k[99]; }\n"
                      "technique T { pass P { VertexShader = compile vs_1_1 VS(); } }\n";
    ID3DXEffect* refused = nullptr;
    ID3DXBuffer* errors = nullptr;
    EXPECT_EQ(D3DXCreateEffect(device, big.data(), static_cast<UINT>(big.size()), nullptr, nullptr, 0, nullptr, &refused,
                               &errors),
              D3DXERR_INVALIDDATA);
    ASSERT_NE(errors, nullptr);
    EXPECT_NE(std::string(static_cast<const char*>(errors->GetBufferPointer())).find("96 float constants of vs_1_1"),
              std::string::npos);
    errors->Release();
}

}  // namespace
