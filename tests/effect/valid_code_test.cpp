// Effects that are valid and were once refused: each must compile without an error, and
// the shaders it names must have what the case says.
#include <gtest/gtest.h>

#include <string>

#include "d3dx/effect/effect_data.h"

namespace {

struct Case {
    const char* name;
    const char* source;
};

const Case kCases[] = {
    // A pixel-input struct carries the vertex shader's POSITION, never read; another
    // member is written in place.
    {"unread_position_in_pixel_input_struct",
     "struct VSOut { float4 pos : POSITION; float2 uv : TEXCOORD0; };\n"
     "sampler s;\n"
     "float4 PS(VSOut i) : COLOR { i.uv *= 2; return tex2D(s, i.uv); }\n"
     "technique T { pass P { PixelShader = compile ps_2_0 PS(); } }\n"},
    // Seventeen vertex inputs, of which only two are read, fit the sixteen registers.
    {"unread_vertex_inputs_do_not_count",
     "struct In { float4 p : POSITION; float4 a0 : TEXCOORD0; float4 a1 : TEXCOORD1; float4 a2 : TEXCOORD2;\n"
     "  float4 a3 : TEXCOORD3; float4 a4 : TEXCOORD4; float4 a5 : TEXCOORD5; float4 a6 : TEXCOORD6; float4 a7 : TEXCOORD7;\n"
     "  float4 n : NORMAL; float4 t : TANGENT; float4 b : BINORMAL; float4 c0 : COLOR0; float4 c1 : COLOR1;\n"
     "  float4 w : BLENDWEIGHT; float4 i : BLENDINDICES; float4 s : PSIZE; };\n"
     "float4 VS(In v) : POSITION { return v.p + v.s; }\n"
     "technique T { pass P { VertexShader = compile vs_2_0 VS(); } }\n"},
    // `compile` picks the overload its arguments fit.
    {"compile_picks_the_matching_overload",
     "float4 F(float4 p : POSITION) : POSITION { return p; }\n"
     "float4 F(float4 p : POSITION, uniform float scale) : POSITION { return p * scale; }\n"
     "float4 F(float4 p : POSITION, uniform float scale, uniform bool flip) : POSITION { return flip ? -p : p * scale; }\n"
     "technique T { pass A { VertexShader = compile vs_2_0 F(2); } pass B { VertexShader = compile vs_2_0 F(); }\n"
     "  pass C { VertexShader = compile vs_2_0 F(3, true); } }\n"},
    // A render state given as a parameter reference, as the bare name already was.
    {"render_state_from_a_parameter_reference",
     "int blendParam = 5; int destParam = 6;\n"
     "technique T { pass P { SrcBlend = <blendParam>; DestBlend = (destParam); AlphaBlendEnable = true; } }\n"},
    // What a file shared with a Direct3D 10 renderer declares beside its techniques.
    {"constant_buffers_and_state_objects",
     "cbuffer PerFrame : register(b0) { float4x4 ViewProj; float4 Tint = {1, 1, 1, 1}; };\n"
     "BlendState NoBlend { BlendEnable[0] = FALSE; };\n"
     "DepthStencilState DepthOn { DepthEnable = TRUE; DepthWriteMask = ALL; };\n"
     "float4 PS() : COLOR { return Tint; }\n"
     "technique10 T10 { pass P { SetBlendState(NoBlend, float4(0, 0, 0, 0), 0xFFFFFFFF); } }\n"
     "technique T { pass P { PixelShader = compile ps_2_0 PS(); } }\n"},
};

class ValidEffects : public ::testing::TestWithParam<Case> {};

TEST_P(ValidEffects, Compile)
{
    hlsl::FrontEnd fe;
    d3dx_effect::EffectData data;
    bool ok = fe.Compile(GetParam().source, "valid.fx", {}, nullptr) && d3dx_effect::BuildEffect(fe, &data);
    EXPECT_TRUE(ok) << fe.diagnostics.Text();
}

INSTANTIATE_TEST_SUITE_P(Effects, ValidEffects, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

// What the cases above compile to.
TEST(ValidEffectsDetails, OverloadsInputsAndStateParameters)
{
    hlsl::FrontEnd fe;
    d3dx_effect::EffectData data;
    ASSERT_TRUE(fe.Compile(kCases[2].source, "valid.fx", {}, nullptr) && d3dx_effect::BuildEffect(fe, &data));
    const auto& passes = data.techniques[0].passes;
    ASSERT_EQ(data.shaders.size(), 3u);  // three overloads, three shaders
    EXPECT_NE(passes[0].vertexShader, passes[1].vertexShader);
    EXPECT_NE(passes[1].vertexShader, passes[2].vertexShader);
    std::string a = shader::Dump(data.shaders[passes[0].vertexShader].program);
    std::string b = shader::Dump(data.shaders[passes[1].vertexShader].program);
    EXPECT_NE(a.find("2"), std::string::npos) << a;  // F(2) scales by its literal
    EXPECT_NE(a, b);

    hlsl::FrontEnd inputs;
    d3dx_effect::EffectData inputData;
    ASSERT_TRUE(inputs.Compile(kCases[1].source, "valid.fx", {}, nullptr) && d3dx_effect::BuildEffect(inputs, &inputData));
    int declared = 0;
    for (const shader::Declaration& d : inputData.shaders[0].program.declarations)
        if (d.file == shader::RegisterFile::Input) ++declared;
    EXPECT_EQ(declared, 2);

    hlsl::FrontEnd states;
    d3dx_effect::EffectData stateData;
    ASSERT_TRUE(states.Compile(kCases[3].source, "valid.fx", {}, nullptr) && d3dx_effect::BuildEffect(states, &stateData));
    const auto& ops = stateData.techniques[0].passes[0].states;
    ASSERT_EQ(ops.size(), 3u);
    EXPECT_EQ(stateData.parameters[ops[0].parameter].name, "blendParam");
    EXPECT_EQ(stateData.parameters[ops[1].parameter].name, "destParam");
}

// In ps_3_0 a loop counter reaches a parameter array through aL: `loop aL` and c[aL + n],
// not one compare per element.
TEST(ValidEffectsDetails, Ps3LoopCounterIndexesThroughTheLoopRegister)
{
    const char* text =
        "float4 colours[8]; int count = 3;\n"
        "float4 PS() : COLOR { float4 s = 0; for (int i = 0; i < count; i++) s += colours[i]; return s; }\n"
        "technique T { pass P { PixelShader = compile ps_3_0 PS(); } }\n";
    hlsl::FrontEnd fe;
    d3dx_effect::EffectData data;
    ASSERT_TRUE(fe.Compile(text, "loop.fx", {}, nullptr) && d3dx_effect::BuildEffect(fe, &data)) << fe.diagnostics.Text();
    bool loop = false, relative = false;
    int compares = 0;
    for (const shader::Instruction& in : data.shaders[0].program.code) {
        loop = loop || in.op == shader::Op::Loop;
        compares += in.op == shader::Op::Cmp;
        for (const shader::Source& src : in.src)
            relative = relative || (src.relative && src.relFile == shader::RegisterFile::LoopCounter);
    }
    EXPECT_TRUE(loop);
    EXPECT_TRUE(relative);
    EXPECT_EQ(compares, 0);
}

}  // namespace
