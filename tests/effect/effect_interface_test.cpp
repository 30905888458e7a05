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

}  // namespace
