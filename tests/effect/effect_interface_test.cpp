// ID3DXEffect behaviours that ordinary engines lean on beyond a single demo: struct
// uniforms kept alive past compilation, samplers that leave the application's texture,
// the array setters, raw values, pools, state managers and cloning.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <vector>

#include "effect_device.h"

namespace {

using effecttest::EffectDeviceTest;

// Struct and struct-array uniforms read by the pixel shader: their layout must outlive the
// compiler's syntax tree.
TEST_F(EffectDeviceTest, StructAndStructArrayUniformsDrawAfterCreation)
{
    // The initializer of key fills its members in order: dir takes 1, 0, 0 and colour takes 0,
    // 0.5, 0, 1.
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
    // The size counts packed floats and not whole registers: 3 for dir plus 4 for colour is 7, so
    // two elements take 56 bytes.
    EXPECT_EQ(d.Bytes, 2u * 7u * sizeof(float));
    ASSERT_EQ(e->GetParameterDesc("lights[1]", &d), D3D_OK);
    // A single element of an array is described as a plain struct, with an element count of 0.
    EXPECT_EQ(d.Elements, 0u);
    EXPECT_EQ(d.StructMembers, 2u);
    EXPECT_EQ(d.Bytes, 7u * sizeof(float));

    const float dir[3] = {1, 0, 0};
    const D3DXVECTOR4 red(1, 0, 0, 0);
    // Three floats are written through a path to a member inside an array element. The shader
    // multiplies by dir.x, so the red set on the next line shows only if this value arrives.
    EXPECT_EQ(e->SetFloatArray("lights[0].dir", dir, 3), D3D_OK);
    EXPECT_EQ(e->SetVector("lights[1].colour", &red), D3D_OK);
    testsupport::Image image = DrawTechnique(e, e->GetTechnique(0));
    ASSERT_EQ(image.width, 8);
    // key.colour (0, 0.5, 0, 1) plus red (1, 0, 0, 0) times 1 gives (1, 0.5, 0, 1); half of 255
    // rounds to 0x80.
    EXPECT_EQ(image.At(4, 4), 0xFFFF8000u);
    e->Release();
}

// A sprite effect's bare sampler reads the texture the application set on its stage.
TEST_F(EffectDeviceTest, BareSamplerKeepsTheApplicationTexture)
{
    // The sampler names no texture, so the effect has nothing to bind and stage 0 has to keep what
    // the application put there.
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
    // The texture is a single texel, so the position read does not matter and the colour must come
    // through unchanged.
    EXPECT_EQ(image.At(2, 5), 0xFF20C040u);
    IDirect3DBaseTexture9* bound = nullptr;
    device->GetTexture(0, &bound);
    // The binding must survive End as well as the draw. GetTexture adds a reference, which is
    // released below.
    EXPECT_EQ(bound, texture);
    if (bound) bound->Release();
    // Unbinding comes before the release so that the device keeps no hold on the texture when
    // TearDown counts references.
    device->SetTexture(0, nullptr);
    texture->Release();
    e->Release();
}

// The profiles of the first programmable hardware: vs_1_1 as itself, ps_1_x as ps_2_0
// with a line on the debugger output saying so.
TEST_F(EffectDeviceTest, LegacyProfilesCompileAndDraw)
{
    // The capture has to surround the compile, because the notes about the profiles are written
    // while the effect is being created.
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
    // The tint (0, 1, 0, 1) is halved in all four channels, alpha included, which gives 0x80 for
    // alpha and green.
    EXPECT_EQ(DrawTechnique(e, "Old").At(4, 4), 0x80008000u);
    EXPECT_EQ(DrawTechnique(e, "Later").At(4, 4), 0xFF00FF00u);
    e->Release();

    // vs_1_1 keeps its own limit of 96 float constants.
    std::string big = "float4 k[100];\nfloat4 VS(float4 p : POSITION) : POSITION { return p + k[99]; }\n"
                      "technique T { pass P { VertexShader = compile vs_1_1 VS(); } }\n";
    ID3DXEffect* refused = nullptr;
    ID3DXBuffer* errors = nullptr;
    // Reading k[99] makes the shader need registers up to the hundredth element, four more than
    // the profile allows, so creation must fail and explain why in the error buffer.
    EXPECT_EQ(D3DXCreateEffect(device, big.data(), static_cast<UINT>(big.size()), nullptr, nullptr, 0, nullptr, &refused,
                               &errors),
              D3DXERR_INVALIDDATA);
    ASSERT_NE(errors, nullptr);
    EXPECT_NE(std::string(static_cast<const char*>(errors->GetBufferPointer())).find("96 float constants of vs_1_1"),
              std::string::npos);
    errors->Release();
}

// Unlike Compile, this takes flags and a pool and hands the result code back without checking it,
// so tests can also use it for creations that must fail. The message string is written only when
// there is an error buffer; otherwise it keeps its earlier text.
ID3DXEffect* Create(IDirect3DDevice9* device, const std::string& text, DWORD flags, ID3DXEffectPool* pool, HRESULT* hr,
                    std::string* messages = nullptr)
{
    ID3DXEffect* e = nullptr;
    ID3DXBuffer* errors = nullptr;
    *hr = D3DXCreateEffect(device, text.data(), static_cast<UINT>(text.size()), nullptr, nullptr, flags, pool, &e, &errors);
    if (errors) {
        if (messages) *messages = static_cast<const char*>(errors->GetBufferPointer());
        errors->Release();
    }
    return e;
}

// Parameters declared `shared` have one value across the effects of a pool.
TEST_F(EffectDeviceTest, PoolSharesParametersBetweenEffects)
{
    ID3DXEffectPool* pool = nullptr;
    ASSERT_EQ(D3DXCreateEffectPool(&pool), D3D_OK);
    HRESULT hr;
    ID3DXEffect* a = Create(device, "shared float4 tint = {1, 0, 0, 1}; float4 own = {1, 1, 1, 1};", 0, pool, &hr);
    ASSERT_EQ(hr, D3D_OK);
    // This effect declares tint without a default, so the value read from it below can come only
    // from the pool.
    ID3DXEffect* b = Create(device,
                            "shared float4 tint; float4 own;\n"
                            "void VS(float4 p : POSITION, out float4 o : POSITION) { o = p; }\n"
                            "float4 PS() : COLOR { return tint; }\n"
                            "technique T { pass P { VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 PS(); } }",
                            0, pool, &hr);
    ASSERT_EQ(hr, D3D_OK);
    D3DXVECTOR4 v;
    ASSERT_EQ(b->GetVector("tint", &v), D3D_OK);
    EXPECT_EQ(v, D3DXVECTOR4(1, 0, 0, 1));  // the first effect's default
    ASSERT_EQ(b->GetVector("own", &v), D3D_OK);
    EXPECT_EQ(v, D3DXVECTOR4(0, 0, 0, 0));  // not shared
    const D3DXVECTOR4 green(0, 1, 0, 1);
    EXPECT_EQ(a->SetVector("tint", &green), D3D_OK);
    EXPECT_EQ(b->GetVector("tint", &v), D3D_OK);
    EXPECT_EQ(v, green);
    EXPECT_EQ(DrawTechnique(b, "T").At(4, 4), 0xFF00FF00u);  // set in one effect, drawn by the other
    D3DXPARAMETER_DESC d{};
    EXPECT_EQ(b->GetParameterDesc("tint", &d), D3D_OK);
    // The description must carry the shared flag; the mask ignores other flags that may be set.
    EXPECT_EQ(d.Flags & D3DX_PARAMETER_SHARED, static_cast<DWORD>(D3DX_PARAMETER_SHARED));
    ID3DXEffectPool* got = nullptr;
    // GetPool adds a reference for the caller, released two lines further on.
    EXPECT_EQ(b->GetPool(&got), D3D_OK);
    EXPECT_EQ(got, pool);
    if (got) got->Release();

    std::string messages;
    // The pool already holds tint as a float4. The same shared name with another type is refused,
    // with a message and no effect.
    EXPECT_EQ(Create(device, "shared float tint;", 0, pool, &hr, &messages), nullptr);
    EXPECT_EQ(hr, D3DERR_INVALIDCALL);
    EXPECT_NE(messages.find("shared parameter"), std::string::npos);
    a->Release();
    b->Release();
    pool->Release();
}

// Records what the effect sends instead of the device.
class RecordingManager final : public ID3DXEffectStateManager {
public:
    // Offers no other interface. The output is cleared so that a caller is not left with a stale
    // pointer.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** ppv) override
    {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    // Counts without deleting, because the test keeps the object on the stack. The count starts at
    // 1 for the test's own reference.
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
    HRESULT STDMETHODCALLTYPE SetTransform(D3DTRANSFORMSTATETYPE, CONST D3DMATRIX*) override { return Note("transform"); }
    HRESULT STDMETHODCALLTYPE SetMaterial(CONST D3DMATERIAL9*) override { return Note("material"); }
    HRESULT STDMETHODCALLTYPE SetLight(DWORD, CONST D3DLIGHT9*) override { return Note("light"); }
    HRESULT STDMETHODCALLTYPE LightEnable(DWORD, BOOL) override { return Note("light enable"); }
    HRESULT STDMETHODCALLTYPE SetRenderState(D3DRENDERSTATETYPE s, DWORD v) override
    {
        return Note("render " + std::to_string(s) + "=" + std::to_string(v));
    }
    HRESULT STDMETHODCALLTYPE SetTexture(DWORD, LPDIRECT3DBASETEXTURE9) override { return Note("texture"); }
    HRESULT STDMETHODCALLTYPE SetTextureStageState(DWORD, D3DTEXTURESTAGESTATETYPE, DWORD) override { return Note("stage"); }
    HRESULT STDMETHODCALLTYPE SetSamplerState(DWORD, D3DSAMPLERSTATETYPE, DWORD) override { return Note("sampler"); }
    HRESULT STDMETHODCALLTYPE SetNPatchMode(FLOAT) override { return Note("npatch"); }
    HRESULT STDMETHODCALLTYPE SetFVF(DWORD) override { return Note("fvf"); }
    // Setting a shader and clearing one are recorded differently, so a reset to null would show up
    // in the list.
    HRESULT STDMETHODCALLTYPE SetVertexShader(LPDIRECT3DVERTEXSHADER9 s) override { return Note(s ? "vs" : "vs null"); }
    // Records the first register and the register count: "vs constants 0+1" is one float4 at c0.
    HRESULT STDMETHODCALLTYPE SetVertexShaderConstantF(UINT r, CONST FLOAT*, UINT n) override
    {
        return Note("vs constants " + std::to_string(r) + "+" + std::to_string(n));
    }
    HRESULT STDMETHODCALLTYPE SetVertexShaderConstantI(UINT, CONST INT*, UINT) override { return Note("vs int"); }
    HRESULT STDMETHODCALLTYPE SetVertexShaderConstantB(UINT, CONST BOOL*, UINT) override { return Note("vs bool"); }
    HRESULT STDMETHODCALLTYPE SetPixelShader(LPDIRECT3DPIXELSHADER9 s) override { return Note(s ? "ps" : "ps null"); }
    HRESULT STDMETHODCALLTYPE SetPixelShaderConstantF(UINT r, CONST FLOAT*, UINT n) override
    {
        return Note("ps constants " + std::to_string(r) + "+" + std::to_string(n));
    }
    HRESULT STDMETHODCALLTYPE SetPixelShaderConstantI(UINT, CONST INT*, UINT) override { return Note("ps int"); }
    HRESULT STDMETHODCALLTYPE SetPixelShaderConstantB(UINT, CONST BOOL*, UINT) override { return Note("ps bool"); }

    // Keeps the calls in the order they arrive and reports success, so the effect carries on as it
    // would with a device.
    HRESULT Note(const std::string& call)
    {
        calls.push_back(call);
        return S_OK;
    }
    ULONG refs = 1;
    std::vector<std::string> calls;
};

TEST_F(EffectDeviceTest, StateManagerReceivesThePassCalls)
{
    ID3DXEffect* e = Compile(R"(
float4 tint = {1, 0, 0, 1};
float4 PS() : COLOR { return tint; }
technique T { pass P { ZEnable = false; FVF = XYZ; PixelShader = compile ps_2_0 PS(); } }
)");
    ASSERT_NE(e, nullptr);
    RecordingManager manager;
    EXPECT_EQ(e->SetStateManager(&manager), D3D_OK);
    // The effect holds its own reference: the count goes from 1 to 2 and must fall back to 1 once
    // the manager is removed.
    EXPECT_EQ(manager.refs, 2u);
    // Gives the device the opposite of what the pass asks for, so a state that bypassed the
    // manager would be seen at the end.
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    UINT passes = 0;
    e->Begin(&passes, 0);
    e->BeginPass(0);
    const D3DXVECTOR4 blue(0, 0, 1, 1);
    // Changes a parameter inside an active pass, with no CommitChanges call. The expected list
    // still has the constant upload twice.
    e->SetVector("tint", &blue);
    e->EndPass();
    e->End();
    // State 7 is D3DRS_ZENABLE, set to 0 by the pass. The comparison is exact, so an extra,
    // missing or reordered call fails the test.
    EXPECT_EQ(manager.calls, (std::vector<std::string>{"render 7=0", "fvf", "ps", "ps constants 0+1", "ps constants 0+1"}));
    DWORD z = 0;
    device->GetRenderState(D3DRS_ZENABLE, &z);
    EXPECT_EQ(z, static_cast<DWORD>(D3DZB_TRUE));  // the device saw none of it
    LPD3DXEFFECTSTATEMANAGER got = nullptr;
    EXPECT_EQ(e->GetStateManager(&got), D3D_OK);
    EXPECT_EQ(got, &manager);
    if (got) got->Release();
    // Detaching makes the effect give up its reference to the manager, which the next check
    // confirms.
    EXPECT_EQ(e->SetStateManager(nullptr), D3D_OK);
    EXPECT_EQ(manager.refs, 1u);
    e->Release();
}

TEST_F(EffectDeviceTest, CloneKeepsValuesAndRawValuesReachElements)
{
    ID3DXEffect* e = Compile(R"(
float4 colours[2];
float4 PS() : COLOR { return colours[1]; }
void VS(float4 p : POSITION, out float4 o : POSITION) { o = p; }
technique A { pass P { } }
technique B { pass P { VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 PS(); } }
)");
    ASSERT_NE(e, nullptr);
    const float raw[4] = {0, 0.5f, 1, 1};
    // The offset is in bytes: 4 floats are 16 bytes, so the data lands on colours[1] and ends
    // exactly at the array's 32 bytes. Starting at 24 would end at 40, which the next call shows
    // is refused.
    EXPECT_EQ(e->SetRawValue("colours", raw, 4 * sizeof(float), sizeof raw), D3D_OK);
    EXPECT_EQ(e->SetRawValue("colours", raw, 6 * sizeof(float), sizeof raw), D3DERR_INVALIDCALL);  // past the end
    D3DXVECTOR4 v;
    EXPECT_EQ(e->GetVector("colours[1]", &v), D3D_OK);
    EXPECT_EQ(v, D3DXVECTOR4(0, 0.5f, 1, 1));
    // Chooses the second technique, so that a clone which merely started at the first one would be
    // noticed.
    e->SetTechnique("B");
    ID3DXEffect* clone = nullptr;
    ASSERT_EQ(e->CloneEffect(device, &clone), D3D_OK);
    // The original goes away before the clone is used, so the checks below fail if the clone still
    // leans on its storage.
    e->Release();
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetVector("colours[1]", &v), D3D_OK);
    EXPECT_EQ(v, D3DXVECTOR4(0, 0.5f, 1, 1));
    D3DXTECHNIQUE_DESC t{};
    clone->GetTechniqueDesc(clone->GetCurrentTechnique(), &t);
    EXPECT_STREQ(t.Name, "B");
    EXPECT_EQ(clone->ValidateTechnique("B"), D3D_OK);
    // The pass hands out its shaders' code, which the device takes.
    D3DXPASS_DESC pass{};
    ASSERT_EQ(clone->GetPassDesc(clone->GetPass("B", 0), &pass), D3D_OK);
    ASSERT_NE(pass.pVertexShaderFunction, nullptr);
    ASSERT_NE(pass.pPixelShaderFunction, nullptr);
    IDirect3DPixelShader9* ps = nullptr;
    EXPECT_EQ(device->CreatePixelShader(pass.pPixelShaderFunction, &ps), D3D_OK);
    if (ps) ps->Release();
    // The raw value (0, 0.5, 1, 1) becomes red 0, green 0x80, blue 0xFF and full alpha.
    EXPECT_EQ(DrawTechnique(clone, "B").At(3, 3), 0xFF0080FFu);
    clone->Release();
}

// Engines set single values through the array setters with a count of 1.
TEST_F(EffectDeviceTest, ArraySettersTakeACountOfOneOnASingleValue)
{
    // An effect with parameters and no technique still compiles, which is enough to test the
    // setters.
    ID3DXEffect* e = Compile("float4x4 world; float4 colour; float4 pair[2];");
    ASSERT_NE(e, nullptr);
    D3DXMATRIX m, got;
    // A translation matrix is not symmetric, so a round trip that transposed it would not compare
    // equal.
    D3DXMatrixTranslation(&m, 1, 2, 3);
    EXPECT_EQ(e->SetMatrixArray("world", &m, 1), D3D_OK);
    EXPECT_EQ(e->GetMatrix("world", &got), D3D_OK);
    EXPECT_EQ(got, m);
    // A count larger than the parameter is an error and is not cut down to fit; the same is
    // checked for colour below.
    EXPECT_EQ(e->SetMatrixArray("world", &m, 2), D3DERR_INVALIDCALL);
    const D3DXVECTOR4 v[2] = {{1, 2, 3, 4}, {5, 6, 7, 8}};
    EXPECT_EQ(e->SetVectorArray("colour", v, 1), D3D_OK);
    D3DXVECTOR4 back;
    EXPECT_EQ(e->GetVectorArray("colour", &back, 1), D3D_OK);
    EXPECT_EQ(back, v[0]);
    EXPECT_EQ(e->SetVectorArray("colour", v, 2), D3DERR_INVALIDCALL);
    // On a real array the count covers both elements, and reading pair[1] shows that the second
    // vector went to its own place.
    EXPECT_EQ(e->SetVectorArray("pair", v, 2), D3D_OK);
    EXPECT_EQ(e->GetVector("pair[1]", &back), D3D_OK);
    EXPECT_EQ(back, v[1]);
    EXPECT_EQ(e->SetVectorArray("world", v, 1), D3DERR_INVALIDCALL);  // a matrix is not a vector
    e->Release();
}

// A folder or an unreadable file in place of an effect file says so.
TEST_F(EffectDeviceTest, FileErrorsSayWhatHappened)
{
    ID3DXEffect* e = nullptr;
    std::string folder = testing::TempDir() + "effect_folder.fx";
    mkdir(folder.c_str(), 0755);
    testing::internal::CaptureStderr();
    // No error buffer is passed, so the explanation can be found only on the captured debugger
    // output.
    EXPECT_EQ(D3DXCreateEffectFromFileA(device, folder.c_str(), nullptr, nullptr, 0, nullptr, &e, nullptr),
              HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED));
    std::string output = testing::internal::GetCapturedStderr();
    EXPECT_NE(output.find("effect_folder.fx: is a folder"), std::string::npos) << output;
    EXPECT_EQ(e, nullptr);
    rmdir(folder.c_str());

    std::string locked = testing::TempDir() + "locked.fx";
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the permissions are taken away.
    std::ofstream(locked) << "technique T { pass P { } }\n";
    chmod(locked.c_str(), 0);
    if (geteuid() != 0) {  // the superuser reads it anyway
        EXPECT_EQ(D3DXCreateEffectFromFileA(device, locked.c_str(), nullptr, nullptr, 0, nullptr, &e, nullptr),
                  HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED));
    }
    // Removing a file needs write access to its folder and not to the file itself, so this works
    // even with mode 0.
    unlink(locked.c_str());
}

TEST_F(EffectDeviceTest, LaterTechniquesAreSkippedAndLegacyWritesToParametersAccepted)
{
    const std::string text = R"(
float4 tint = {0.25, 0.25, 0.25, 1};
void VS(float4 p : POSITION, out float4 o : POSITION) { o = p; }
float4 PS() : COLOR { tint.g = 1; return tint; }
technique10 Modern { pass P0 { SetVertexShader(CompileShader(vs_4_0, VS())); SetPixelShader(CompileShader(ps_4_0, PS())); } }
technique Classic { pass P { VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 PS(); } }
technique11 Newer { pass P0 { SetPixelShader(CompileShader(ps_5_0, PS())); } }
)";
    HRESULT hr;
    std::string messages;
    // Without the compatibility flag, the write to tint.g in the pixel shader is refused, and with
    // it the whole effect.
    EXPECT_EQ(Create(device, text, 0, nullptr, &hr, &messages), nullptr);
    EXPECT_NE(messages.find("global variables are implicitly constant"), std::string::npos) << messages;
    ID3DXEffect* e = Create(device, text, D3DXSHADER_ENABLE_BACKWARDS_COMPATIBILITY, nullptr, &hr, &messages);
    ASSERT_NE(e, nullptr) << messages;
    D3DXEFFECT_DESC d{};
    e->GetDesc(&d);
    // The technique10 and technique11 blocks are parsed past and not counted, which leaves
    // Classic.
    EXPECT_EQ(d.Techniques, 1u);
    // A quarter of 255 rounds to 0x40 for red and blue, while the shader's write raises green to
    // 0xFF.
    EXPECT_EQ(DrawTechnique(e, "Classic").At(4, 4), 0xFF40FF40u);
    D3DXVECTOR4 v;
    e->GetVector("tint", &v);
    EXPECT_EQ(v.y, 0.25f);  // the shader wrote its own copy
    e->Release();
}

}  // namespace
