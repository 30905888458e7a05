// Pass and sampler states as the effect framework resolves them: each state name to its
// device call, enumerator names and expressions to values.
#include <gtest/gtest.h>

#include <cstring>

#include "d3d9.h"
#include "d3dx/effect/effect_data.h"

namespace {

using d3dx_effect::StateKind;
using d3dx_effect::StateOp;

// The operation that one assignment must resolve to. index is the number in brackets, as in
// AddressU[1], and 0 for render states, which have none.
struct Expected {
    const char* text;  // one state assignment
    StateKind kind;
    DWORD state;
    DWORD index;
    DWORD value;
};

// Float-valued states travel in a DWORD with their bits unchanged, so the expected value is the
// bit pattern: 2.5f gives 0x40200000, not 2.
DWORD FloatBits(float f)
{
    DWORD d;
    std::memcpy(&d, &f, sizeof d);
    return d;
}

// The order matters: the test puts these into one pass and compares the results by position. Names
// are matched without regard to case, as ccw and FALSE show, and values may be expressions: 2 + 1
// gives 3, and Red | Green | Alpha gives 1 | 2 | 8 = 11.
const Expected kStates[] = {
    {"ZEnable = true", StateKind::Render, D3DRS_ZENABLE, 0, D3DZB_TRUE},
    {"ZWriteEnable = FALSE", StateKind::Render, D3DRS_ZWRITEENABLE, 0, FALSE},
    {"ZFunc = LessEqual", StateKind::Render, D3DRS_ZFUNC, 0, D3DCMP_LESSEQUAL},
    {"CullMode = ccw", StateKind::Render, D3DRS_CULLMODE, 0, D3DCULL_CCW},
    {"FillMode = Wireframe", StateKind::Render, D3DRS_FILLMODE, 0, D3DFILL_WIREFRAME},
    {"AlphaBlendEnable = 1", StateKind::Render, D3DRS_ALPHABLENDENABLE, 0, TRUE},
    {"SrcBlend = SrcAlpha", StateKind::Render, D3DRS_SRCBLEND, 0, D3DBLEND_SRCALPHA},
    {"DestBlend = InvSrcAlpha", StateKind::Render, D3DRS_DESTBLEND, 0, D3DBLEND_INVSRCALPHA},
    {"BlendOp = RevSubtract", StateKind::Render, D3DRS_BLENDOP, 0, D3DBLENDOP_REVSUBTRACT},
    {"AlphaTestEnable = true", StateKind::Render, D3DRS_ALPHATESTENABLE, 0, TRUE},
    {"AlphaRef = 0x80", StateKind::Render, D3DRS_ALPHAREF, 0, 0x80},
    {"AlphaFunc = Greater", StateKind::Render, D3DRS_ALPHAFUNC, 0, D3DCMP_GREATER},
    {"ColorWriteEnable = Red | Green | Alpha", StateKind::Render, D3DRS_COLORWRITEENABLE, 0,
     D3DCOLORWRITEENABLE_RED | D3DCOLORWRITEENABLE_GREEN | D3DCOLORWRITEENABLE_ALPHA},
    {"StencilEnable = true", StateKind::Render, D3DRS_STENCILENABLE, 0, TRUE},
    {"StencilFunc = Always", StateKind::Render, D3DRS_STENCILFUNC, 0, D3DCMP_ALWAYS},
    {"StencilPass = Replace", StateKind::Render, D3DRS_STENCILPASS, 0, D3DSTENCILOP_REPLACE},
    {"StencilFail = Keep", StateKind::Render, D3DRS_STENCILFAIL, 0, D3DSTENCILOP_KEEP},
    {"StencilZFail = IncrSat", StateKind::Render, D3DRS_STENCILZFAIL, 0, D3DSTENCILOP_INCRSAT},
    {"StencilRef = 2 + 1", StateKind::Render, D3DRS_STENCILREF, 0, 3},
    {"StencilMask = 0xFF", StateKind::Render, D3DRS_STENCILMASK, 0, 0xFF},
    {"Lighting = false", StateKind::Render, D3DRS_LIGHTING, 0, FALSE},
    {"FogStart = 2.5", StateKind::Render, D3DRS_FOGSTART, 0, FloatBits(2.5f)},
    {"DepthBias = -0.001", StateKind::Render, D3DRS_DEPTHBIAS, 0, FloatBits(-0.001f)},
    {"AddressU[1] = Mirror", StateKind::Sampler, D3DSAMP_ADDRESSU, 1, D3DTADDRESS_MIRROR},
    {"AddressV[0] = Border", StateKind::Sampler, D3DSAMP_ADDRESSV, 0, D3DTADDRESS_BORDER},
    {"MinFilter[2] = Linear", StateKind::Sampler, D3DSAMP_MINFILTER, 2, D3DTEXF_LINEAR},
    {"MagFilter[0] = Point", StateKind::Sampler, D3DSAMP_MAGFILTER, 0, D3DTEXF_POINT},
    {"MipFilter[0] = None", StateKind::Sampler, D3DSAMP_MIPFILTER, 0, D3DTEXF_NONE},
    {"ColorOp[0] = Modulate", StateKind::TextureStage, D3DTSS_COLOROP, 0, D3DTOP_MODULATE},
    {"ColorArg1[0] = Texture", StateKind::TextureStage, D3DTSS_COLORARG1, 0, D3DTA_TEXTURE},
    {"AlphaOp[1] = Disable", StateKind::TextureStage, D3DTSS_ALPHAOP, 1, D3DTOP_DISABLE},
};

// Compiles the table as a single pass, so a row that fails to parse fails the whole test with the
// compiler's message.
TEST(EffectStates, EachStateResolvesToItsDeviceCall)
{
    std::string text = "technique T { pass P {\n";
    for (const Expected& e : kStates) text += std::string(e.text) + ";\n";
    text += "} }\n";
    hlsl::FrontEnd fe;
    d3dx_effect::EffectData data;
    ASSERT_TRUE(fe.Compile(text, "states.fx", {}, nullptr) && d3dx_effect::BuildEffect(fe, &data)) << fe.diagnostics.Text();
    const std::vector<StateOp>& ops = data.techniques.at(0).passes.at(0).states;
    // Must hold before the loop, which uses one index for both lists; a dropped state would shift
    // the rows after it.
    ASSERT_EQ(ops.size(), std::size(kStates));
    for (size_t i = 0; i < ops.size(); ++i) {
        SCOPED_TRACE(kStates[i].text);
        EXPECT_EQ(ops[i].kind, kStates[i].kind);
        EXPECT_EQ(ops[i].state, kStates[i].state);
        EXPECT_EQ(ops[i].index, kStates[i].index);
        EXPECT_EQ(ops[i].value, kStates[i].value);
        // -1 means the value is a constant and not taken from an effect parameter.
        EXPECT_EQ(ops[i].parameter, -1);
    }
}

// Covers states that refer to parameters. Such an operation holds an index into data.parameters,
// so the checks follow the index and compare names.
TEST(EffectStates, TexturesSamplersShadersAndParameterValues)
{
    const char* text =
        "texture t; bool blend = true; float bias = 0.5;\n"
        "sampler s = sampler_state { Texture = <t>; AddressU = Clamp; MipMapLodBias = 0.25; };\n"
        "float4 PS() : COLOR { return 1; }\n"
        "technique T { pass P { Texture[3] = <t>; Sampler[1] = (s); AlphaBlendEnable = blend; DepthBias = bias;\n"
        "  VertexShader = NULL; PixelShader = compile ps_2_0 PS(); } pass Q { } }\n";
    hlsl::FrontEnd fe;
    d3dx_effect::EffectData data;
    ASSERT_TRUE(fe.Compile(text, "states.fx", {}, nullptr) && d3dx_effect::BuildEffect(fe, &data)) << fe.diagnostics.Text();
    const d3dx_effect::PassData& p = data.techniques[0].passes[0];
    // Six assignments give four operations: the vertex and pixel shader are kept in fields of the
    // pass, not in this list.
    ASSERT_EQ(p.states.size(), 4u);
    EXPECT_EQ(p.states[0].kind, StateKind::Texture);
    EXPECT_EQ(p.states[0].index, 3u);
    EXPECT_EQ(data.parameters[p.states[0].parameter].name, "t");
    EXPECT_EQ(p.states[1].kind, StateKind::SamplerObject);
    EXPECT_EQ(data.parameters[p.states[1].parameter].name, "s");
    EXPECT_EQ(data.parameters[p.states[2].parameter].name, "blend");
    EXPECT_EQ(data.parameters[p.states[3].parameter].name, "bias");
    // An explicit NULL differs from a shader that the pass never mentions, which pass Q below
    // reports as -2.
    EXPECT_EQ(p.vertexShader, -1);  // NULL
    EXPECT_EQ(p.pixelShader, 0);
    const d3dx_effect::PassData& q = data.techniques[0].passes[1];
    EXPECT_EQ(q.vertexShader, -2);  // not set
    const d3dx_effect::Parameter& s = data.parameters[p.states[1].parameter];
    EXPECT_EQ(data.parameters[s.samplerTexture].name, "t");
    // Three assignments leave two states, because Texture is kept apart in samplerTexture.
    // AddressU and MipMapLodBias follow in source order.
    ASSERT_EQ(s.samplerStates.size(), 2u);
    EXPECT_EQ(s.samplerStates[0].value, static_cast<DWORD>(D3DTADDRESS_CLAMP));
    EXPECT_EQ(s.samplerStates[1].value, FloatBits(0.25f));
}

}  // namespace

namespace {

// The default layout of matrices: column-major, the compile flag, and pack_matrix pragmas.
TEST(EffectStates, MatrixPackingFollowsFlagsPragmasAndModifiers)
{
    const char* text =
        "float4x4 a;\n"
        "#pragma pack_matrix(row_major)\n"
        "float4x4 b; column_major float3x3 c;\n"
        "#pragma pack_matrix(column_major)\n"
        "float4x4 d; row_major float2x2 e[2];\n";
    for (bool rowMajorFlag : {false, true}) {
        hlsl::FrontEnd fe;
        // Has to be set before Compile, which reads the declarations.
        fe.rowMajorByDefault = rowMajorFlag;
        d3dx_effect::EffectData data;
        ASSERT_TRUE(fe.Compile(text, "pack.fx", {}, nullptr) && d3dx_effect::BuildEffect(fe, &data)) << fe.diagnostics.Text();
        auto cls = [&](const char* name) {
            for (const d3dx_effect::Parameter& p : data.parameters)
                if (p.name == name) return p.cls;
            // Matches neither matrix class, so a parameter missing from the effect fails the
            // comparison instead of passing unnoticed.
            return D3DXPC_FORCE_DWORD;
        };
        // The flag decides the packing of a alone; the four expectations below are the same in
        // both rounds.
        EXPECT_EQ(cls("a"), rowMajorFlag ? D3DXPC_MATRIX_ROWS : D3DXPC_MATRIX_COLUMNS);
        EXPECT_EQ(cls("b"), D3DXPC_MATRIX_ROWS);
        EXPECT_EQ(cls("c"), D3DXPC_MATRIX_COLUMNS);
        EXPECT_EQ(cls("d"), D3DXPC_MATRIX_COLUMNS);
        // For an array, the class is that of its matrix elements.
        EXPECT_EQ(cls("e"), D3DXPC_MATRIX_ROWS);
    }
}

}  // namespace
