// Pass and sampler states as the effect framework resolves them: each state name to its
// device call, enumerator names and expressions to values.
#include <gtest/gtest.h>

#include <cstring>

#include "d3d9.h"
#include "d3dx/effect/effect_data.h"

namespace {

using d3dx_effect::StateKind;
using d3dx_effect::StateOp;

// One row of the table: an assignment as written in a pass, and the fields its resolved StateOp
// must have.
struct Expected {
    // Written without the semicolon, which the test adds when it joins the rows.
    const char* text;  // one state assignment
    StateKind kind;
    // Its meaning depends on `kind`: a D3DRS, D3DSAMP or D3DTSS number, or a LightMember or
    // MaterialMember. FVF and LightEnable rows hold 0 here.
    DWORD state;
    // The number in brackets, such as the stage, sampler or light; 0 for states written without
    // one.
    DWORD index;
    // The raw 32-bit word. States that take a float hold its bit pattern, not a converted integer.
    DWORD value;
};

// Copies the bits with memcpy, since reading a float through a DWORD pointer would break the
// aliasing rules. 2.5f gives 0x40200000, whereas a cast would give 2.
DWORD FloatBits(float f)
{
    DWORD d;
    std::memcpy(&d, &f, sizeof d);
    return d;
}

// Row i is compared with state i of the pass, so each row must resolve to exactly one state with a
// literal value. VertexBlend appears twice and both entries must survive, so repeated states may
// not be merged. Letter case varies (`true`, `FALSE`, `ccw`), and expressions must be folded: `2 +
// 1` gives 3, and `Red | Green | Alpha` gives 1 | 2 | 8 = 11.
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
    {"TexCoordIndex[0] = 1", StateKind::TextureStage, D3DTSS_TEXCOORDINDEX, 0, 1},
    {"TexCoordIndex[1] = PassThru", StateKind::TextureStage, D3DTSS_TEXCOORDINDEX, 1, D3DTSS_TCI_PASSTHRU},
    {"TexCoordIndex[2] = CameraSpaceNormal", StateKind::TextureStage, D3DTSS_TEXCOORDINDEX, 2, D3DTSS_TCI_CAMERASPACENORMAL},
    {"TexCoordIndex[3] = CameraSpacePosition", StateKind::TextureStage, D3DTSS_TEXCOORDINDEX, 3,
     D3DTSS_TCI_CAMERASPACEPOSITION},
    {"TexCoordIndex[4] = CAMERASPACEREFLECTIONVECTOR", StateKind::TextureStage, D3DTSS_TEXCOORDINDEX, 4,
     D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR},
    {"TexCoordIndex[5] = SphereMap", StateKind::TextureStage, D3DTSS_TEXCOORDINDEX, 5, D3DTSS_TCI_SPHEREMAP},
    {"TextureTransformFlags[0] = Count3 | Projected", StateKind::TextureStage, D3DTSS_TEXTURETRANSFORMFLAGS, 0,
     D3DTTFF_COUNT3 | D3DTTFF_PROJECTED},
    {"BumpEnvMat01[1] = 0.5", StateKind::TextureStage, D3DTSS_BUMPENVMAT01, 1, FloatBits(0.5f)},
    {"VertexBlend = Tweening", StateKind::Render, D3DRS_VERTEXBLEND, 0, D3DVBF_TWEENING},
    {"VertexBlend = 2", StateKind::Render, D3DRS_VERTEXBLEND, 0, D3DVBF_2WEIGHTS},
    {"PointScale_A = 2", StateKind::Render, D3DRS_POINTSCALE_A, 0, FloatBits(2.0f)},
    {"Wrap9 = 3", StateKind::Render, D3DRS_WRAP9, 0, 3},
    {"FVF = XYZ | Normal | Tex1", StateKind::Fvf, 0, 0, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1},
    {"LightEnable[2] = true", StateKind::LightEnable, 0, 2, TRUE},
    {"LightType[2] = Spot", StateKind::Light, static_cast<DWORD>(d3dx_effect::LightMember::Type), 2, D3DLIGHT_SPOT},
    {"LightRange[2] = 10", StateKind::Light, static_cast<DWORD>(d3dx_effect::LightMember::Range), 2, FloatBits(10.0f)},
    {"MaterialPower = 8", StateKind::Material, static_cast<DWORD>(d3dx_effect::MaterialMember::Power), 0, FloatBits(8.0f)},
};

// States whose values are several numbers: brace lists, constructors and parameters.
TEST(EffectStates, VectorAndMatrixStatesTakeBraceListsAndParameters)
{
    // Ten assignments, checked below by position, so reordering them means renumbering the
    // expectations. Parameters are named in three ways, `<tint>`, `(tint)` and bare `world`, and
    // all three must resolve to a parameter reference.
    const char* text =
        "float4x4 world; float4 tint;\n"
        "technique T { pass P {\n"
        "  MaterialAmbient = {1, 0.5, 0.25, 1}; MaterialDiffuse = float4(0, 1, 0, 1); MaterialSpecular = <tint>;\n"
        "  LightDirection[1] = {0, -1, 0}; LightDiffuse[1] = (tint); ClipPlane[2] = {0, 1, 0, -3};\n"
        "  WorldTransform[1] = (world); ViewTransform = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 5, 1};\n"
        "  ProjectionTransform = <world>; TextureTransform[3] = world;\n"
        "} }\n";
    hlsl::FrontEnd fe;
    d3dx_effect::EffectData data;
    ASSERT_TRUE(fe.Compile(text, "states.fx", {}, nullptr) && d3dx_effect::BuildEffect(fe, &data)) << fe.diagnostics.Text();
    const std::vector<StateOp>& ops = data.techniques[0].passes[0].states;
    // An assertion that stops the test, because the lines below index up to ops[9] without a
    // bounds check.
    ASSERT_EQ(ops.size(), 10u);
    EXPECT_EQ(ops[0].kind, StateKind::Material);
    // Literal numbers are kept in `floats`, whether they come from a brace list or, as in the next
    // state, from a constructor.
    EXPECT_EQ(ops[0].floats, (std::vector<float>{1, 0.5f, 0.25f, 1}));
    EXPECT_EQ(ops[1].floats, (std::vector<float>{0, 1, 0, 1}));
    // A parameter's value is not copied into the state; `parameter` holds its index in
    // data.parameters.
    EXPECT_EQ(data.parameters[ops[2].parameter].name, "tint");
    EXPECT_EQ(ops[3].kind, StateKind::Light);
    EXPECT_EQ(ops[3].index, 1u);
    // A direction takes three numbers where a material colour takes four, so the required size
    // depends on the state.
    EXPECT_EQ(ops[3].floats, (std::vector<float>{0, -1, 0}));
    EXPECT_EQ(data.parameters[ops[4].parameter].name, "tint");
    EXPECT_EQ(ops[5].kind, StateKind::ClipPlane);
    EXPECT_EQ(ops[5].index, 2u);
    EXPECT_EQ(ops[6].kind, StateKind::Transform);
    // For transforms the bracketed number becomes part of `state`: WorldTransform[1] gives 256 + 1
    // = 257. Lights and clip planes keep it in `index` instead.
    EXPECT_EQ(ops[6].state, static_cast<DWORD>(D3DTS_WORLDMATRIX(1)));
    EXPECT_EQ(data.parameters[ops[6].parameter].name, "world");
    EXPECT_EQ(ops[7].state, static_cast<DWORD>(D3DTS_VIEW));
    // The sixteen numbers stay in the order written, so the 5 in the fourth row, third column is
    // element 3 * 4 + 2 = 14.
    EXPECT_EQ(ops[7].floats.at(14), 5.0f);
    EXPECT_EQ(ops[8].state, static_cast<DWORD>(D3DTS_PROJECTION));
    EXPECT_EQ(ops[9].state, static_cast<DWORD>(D3DTS_TEXTURE3));

    // A value of the wrong size is refused with the state's name.
    hlsl::FrontEnd bad;
    d3dx_effect::EffectData unused;
    // Either stage may refuse the source; the test does not fix which one does.
    EXPECT_FALSE(bad.Compile("technique T { pass P { MaterialAmbient = {1, 2}; } }", "bad.fx", {}, nullptr) &&
                 d3dx_effect::BuildEffect(bad, &unused));
    // Checking the message keeps a refusal for some unrelated reason from passing.
    EXPECT_NE(bad.diagnostics.Text().find("'MaterialAmbient' needs 4 numbers"), std::string::npos) << bad.diagnostics.Text();
}

// Joins all rows of kStates into a single pass and compiles them together, then walks the table
// and the resolved states in step.
TEST(EffectStates, EachStateResolvesToItsDeviceCall)
{
    std::string text = "technique T { pass P {\n";
    for (const Expected& e : kStates) text += std::string(e.text) + ";\n";
    text += "} }\n";
    hlsl::FrontEnd fe;
    d3dx_effect::EffectData data;
    ASSERT_TRUE(fe.Compile(text, "states.fx", {}, nullptr) && d3dx_effect::BuildEffect(fe, &data)) << fe.diagnostics.Text();
    const std::vector<StateOp>& ops = data.techniques.at(0).passes.at(0).states;
    // Must hold before the loop: a dropped or split state would shift each later comparison, and
    // extra states would index past the end of kStates.
    ASSERT_EQ(ops.size(), std::size(kStates));
    for (size_t i = 0; i < ops.size(); ++i) {
        // Adds the row's source text to a failure, which would otherwise show only numbers.
        SCOPED_TRACE(kStates[i].text);
        EXPECT_EQ(ops[i].kind, kStates[i].kind);
        EXPECT_EQ(ops[i].state, kStates[i].state);
        EXPECT_EQ(ops[i].index, kStates[i].index);
        EXPECT_EQ(ops[i].value, kStates[i].value);
        // -1 marks a value known at compile time rather than one taken from a parameter.
        EXPECT_EQ(ops[i].parameter, -1);
    }
}

// Covers assignments that refer to objects or parameters, and the difference between a shader set
// to NULL and one the pass does not mention.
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
    // Six assignments give four states, because VertexShader and PixelShader are held in fields of
    // the pass instead.
    ASSERT_EQ(p.states.size(), 4u);
    EXPECT_EQ(p.states[0].kind, StateKind::Texture);
    EXPECT_EQ(p.states[0].index, 3u);
    EXPECT_EQ(data.parameters[p.states[0].parameter].name, "t");
    EXPECT_EQ(p.states[1].kind, StateKind::SamplerObject);
    EXPECT_EQ(data.parameters[p.states[1].parameter].name, "s");
    // The reference is kept even though `blend` has the default `true`; the default is not folded
    // into the state.
    EXPECT_EQ(data.parameters[p.states[2].parameter].name, "blend");
    EXPECT_EQ(data.parameters[p.states[3].parameter].name, "bias");
    EXPECT_EQ(p.vertexShader, -1);  // NULL
    // An index into data.shaders, where this pass's compiled shader is the first entry.
    EXPECT_EQ(p.pixelShader, 0);
    const d3dx_effect::PassData& q = data.techniques[0].passes[1];
    // Pass Q is empty, and -2 keeps that apart from the -1 of an explicit NULL.
    EXPECT_EQ(q.vertexShader, -2);  // not set
    const d3dx_effect::Parameter& s = data.parameters[p.states[1].parameter];
    // The sampler's texture is stored as a parameter index of its own, which is why only AddressU
    // and MipMapLodBias remain in samplerStates.
    EXPECT_EQ(data.parameters[s.samplerTexture].name, "t");
    ASSERT_EQ(s.samplerStates.size(), 2u);
    EXPECT_EQ(s.samplerStates[0].value, static_cast<DWORD>(D3DTADDRESS_CLAMP));
    // The bias is a float state, so it is stored as bits, 0x3E800000 for 0.25.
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
    // Both flag settings run on the same text, and only `a` may change between them.
    for (bool rowMajorFlag : {false, true}) {
        hlsl::FrontEnd fe;
        // Set before Compile, so that the flag is in force while the declarations are read.
        fe.rowMajorByDefault = rowMajorFlag;
        d3dx_effect::EffectData data;
        ASSERT_TRUE(fe.Compile(text, "pack.fx", {}, nullptr) && d3dx_effect::BuildEffect(fe, &data)) << fe.diagnostics.Text();
        auto cls = [&](const char* name) {
            for (const d3dx_effect::Parameter& p : data.parameters)
                if (p.name == name) return p.cls;
            // A missing parameter gives a class that equals none of the expected ones, so the
            // comparison fails.
            return D3DXPC_FORCE_DWORD;
        };
        EXPECT_EQ(cls("a"), rowMajorFlag ? D3DXPC_MATRIX_ROWS : D3DXPC_MATRIX_COLUMNS);
        EXPECT_EQ(cls("b"), D3DXPC_MATRIX_ROWS);
        EXPECT_EQ(cls("c"), D3DXPC_MATRIX_COLUMNS);
        EXPECT_EQ(cls("d"), D3DXPC_MATRIX_COLUMNS);
        EXPECT_EQ(cls("e"), D3DXPC_MATRIX_ROWS);
    }
}

}  // namespace
