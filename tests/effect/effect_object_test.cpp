// ID3DXEffect on the reference device: creation and its failures, parameters and
// handles, Begin/End saving and restoring state, values set inside a pass reaching the
// draws that follow, and a two-pass effect against a golden image.
#include <gtest/gtest.h>

#include <cstring>

#include "effect_device.h"

namespace {

using effecttest::EffectDeviceTest;

// A pass-through quad whose colour comes from parameters.
const char* kColourEffect = R"(
float4 vCol = {0.25, 0.5, 0.75, 1};
float4x4 mScale : WORLD < string UIName = "scale"; >;
struct Light { float3 dir; float4 colour; };
Light light = {0, 0, 1, 1, 0.5, 0.25, 1};
float weights[3] = {1, 2, 3};
bool enabled = true;
int count = 7;
string label = "hello";
texture tex;

void VS(float4 p : POSITION, float2 uv : TEXCOORD0, out float4 o : POSITION, out float2 t : TEXCOORD0) { o = p; t = uv; }
float4 PS() : COLOR { return vCol; }

technique Solid < int order = 1; >
{
    pass P0 < string note = "first"; >
    {
        VertexShader = compile vs_2_0 VS();
        PixelShader = compile ps_2_0 PS();
        ZEnable = false;
        CullMode = None;
        AlphaBlendEnable = false;
        Lighting = false;
    }
}
technique Other { pass A { ZEnable = true; } pass B { } }
)";

TEST_F(EffectDeviceTest, MissingFileAndBrokenProgram)
{
    // Both pointers start out non-null, so the null checks below prove that the failing call
    // cleared them.
    ID3DXEffect* effect = reinterpret_cast<ID3DXEffect*>(1);
    ID3DXBuffer* errors = reinterpret_cast<ID3DXBuffer*>(1);
    EXPECT_EQ(D3DXCreateEffectFromFileA(device, "no/such/file.fx", nullptr, nullptr, 0, nullptr, &effect, &errors),
              HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(effect, nullptr);
    EXPECT_EQ(errors, nullptr);

    // Source from memory has no file name, so the message says "memory" instead. The position
    // counts from 1: in the third line, "    return foo;", the name starts at character 12.
    const char* broken = "float4 PS() : COLOR\n{\n    return foo;\n}\n";
    EXPECT_EQ(D3DXCreateEffect(device, broken, static_cast<UINT>(std::strlen(broken)), nullptr, nullptr, 0, nullptr,
                               &effect, &errors),
              D3DXERR_INVALIDDATA);
    EXPECT_EQ(effect, nullptr);
    ASSERT_NE(errors, nullptr);
    EXPECT_STREQ(static_cast<const char*>(errors->GetBufferPointer()),
                 "memory(3,12): error X3004: undeclared identifier 'foo'\n");
    errors->Release();
}

TEST_F(EffectDeviceTest, FileEffectWithIncludesDefinesAndMessagesNamingTheFile)
{
    std::string folder = testsupport::SourcePath("tests/effect/golden/");
    ID3DXEffect* effect = nullptr;
    ID3DXBuffer* errors = nullptr;
    ASSERT_EQ(D3DXCreateEffectFromFileA(device, (folder + "include_and_macros.fx").c_str(), nullptr, nullptr, 0, nullptr,
                                        &effect, &errors),
              D3D_OK);
    ASSERT_NE(effect, nullptr);
    D3DXHANDLE t = effect->GetTechniqueByName("T");
    EXPECT_NE(t, nullptr);
    const char* description = nullptr;
    // The technique's handle serves as the parent for its annotation, whose own handle is then
    // read like a string parameter.
    EXPECT_EQ(effect->GetString(effect->GetAnnotationByName(t, "Description"), &description), D3D_OK);
    EXPECT_STREQ(description, "checkerboard");
    effect->Release();
    EXPECT_EQ(errors, nullptr);  // success hands back no buffer, warnings or not

    // A define the file tests, and an error inside it named by its path.
    std::string path = folder + "../errors/error_directive.fx";
    // The list of defines ends with a pair of null pointers. With LIGHTS defined the file
    // compiles; the same file without it must stop at its #error line.
    D3DXMACRO defines[] = {{"LIGHTS", "1"}, {nullptr, nullptr}};
    EXPECT_EQ(D3DXCreateEffectFromFileA(device, path.c_str(), defines, nullptr, 0, nullptr, &effect, &errors), D3D_OK);
    if (effect) effect->Release();
    if (errors) errors->Release();
    EXPECT_EQ(D3DXCreateEffectFromFileA(device, path.c_str(), nullptr, nullptr, 0, nullptr, &effect, &errors),
              D3DXERR_INVALIDDATA);
    ASSERT_NE(errors, nullptr);
    // The path comes back just as it was passed in, with the "../errors" part not simplified.
    EXPECT_EQ(std::string(static_cast<const char*>(errors->GetBufferPointer())),
              path + "(2,1): error X1503: #error: LIGHTS must be defined\n");
    errors->Release();
}

TEST_F(EffectDeviceTest, IncludeHandlerServesIncludes)
{
    // Serves a single include from its own string. That string lives as long as the handler, so
    // the pointer given out stays valid during the compilation and Close has nothing to free.
    struct Handler : ID3DXInclude {
        int opened = 0, closed = 0;
        std::string text = "float4 Tint() { return float4(1, 0, 0, 1); }\n";
        HRESULT STDMETHODCALLTYPE Open(D3DXINCLUDE_TYPE type, LPCSTR name, LPCVOID, LPCVOID* data, UINT* bytes) override
        {
            // Only the quoted form of the one expected name is served; a request in angle brackets
            // or for another file fails, and the effect with it.
            if (type != D3DXINC_LOCAL || std::strcmp(name, "tint.fxh") != 0) return E_FAIL;
            ++opened;
            *data = text.data();
            *bytes = static_cast<UINT>(text.size());
            return S_OK;
        }
        HRESULT STDMETHODCALLTYPE Close(LPCVOID) override
        {
            ++closed;
            return S_OK;
        }
    } handler;
    const char* source = "#include \"tint.fxh\"\nfloat4 PS() : COLOR { return Tint(); }\n"
                         "technique T { pass P { PixelShader = compile ps_2_0 PS(); } }\n";
    ID3DXEffect* effect = nullptr;
    ASSERT_EQ(D3DXCreateEffect(device, source, static_cast<UINT>(std::strlen(source)), nullptr, &handler, 0, nullptr,
                               &effect, nullptr),
              D3D_OK);
    // The include is opened once, and that opening is matched by one Close.
    EXPECT_EQ(handler.opened, 1);
    EXPECT_EQ(handler.closed, 1);
    effect->Release();
}

TEST_F(EffectDeviceTest, ParametersByNamePathAndHandleWithTheirDefaults)
{
    ID3DXEffect* e = Compile(kColourEffect);
    ASSERT_NE(e, nullptr);
    D3DXVECTOR4 v;
    ASSERT_EQ(e->GetVector(e->GetParameterByName(nullptr, "vCol"), &v), D3D_OK);
    EXPECT_EQ(v, D3DXVECTOR4(0.25f, 0.5f, 0.75f, 1));
    // Members and elements by path, by parent and by index.
    D3DXHANDLE colour = e->GetParameterByName(nullptr, "light.colour");
    ASSERT_NE(colour, nullptr);
    // The dotted path and the two-step lookup through the parent must give the very same handle,
    // not just equal values.
    EXPECT_EQ(colour, e->GetParameterByName(e->GetParameterByName(nullptr, "light"), "colour"));
    ASSERT_EQ(e->GetVector(colour, &v), D3D_OK);
    // The struct's flat initialiser is dealt out in member order: the first three of {0, 0, 1, 1,
    // 0.5, 0.25, 1} fill dir and the other four fill colour.
    EXPECT_EQ(v, D3DXVECTOR4(1, 0.5f, 0.25f, 1));
    float w = 0;
    EXPECT_EQ(e->GetFloat(e->GetParameterByName(nullptr, "weights[2]"), &w), D3D_OK);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(e->GetParameterElement(e->GetParameterByName(nullptr, "weights"), 1),
              e->GetParameterByName(nullptr, "weights[1]"));
    // The array has three elements, so index 3 is one past the end and gives null, as do an
    // unknown member and an unknown name.
    EXPECT_EQ(e->GetParameterByName(nullptr, "weights[3]"), nullptr);
    EXPECT_EQ(e->GetParameterByName(nullptr, "light.nothing"), nullptr);
    EXPECT_EQ(e->GetParameterByName(nullptr, "missing"), nullptr);
    // The source says WORLD and the lookup says "world": semantics are matched without regard to
    // case.
    EXPECT_EQ(e->GetParameterBySemantic(nullptr, "world"), e->GetParameterByName(nullptr, "mScale"));
    BOOL b = FALSE;
    INT n = 0;
    EXPECT_EQ(e->GetBool(e->GetParameterByName(nullptr, "enabled"), &b), D3D_OK);
    EXPECT_EQ(e->GetInt(e->GetParameterByName(nullptr, "count"), &n), D3D_OK);
    EXPECT_TRUE(b);
    EXPECT_EQ(n, 7);
    const char* s = nullptr;
    EXPECT_EQ(e->GetString("label", &s), D3D_OK);  // names serve as handles too
    EXPECT_STREQ(s, "hello");

    D3DXPARAMETER_DESC desc;
    ASSERT_EQ(e->GetParameterDesc(e->GetParameterByName(nullptr, "mScale"), &desc), D3D_OK);
    EXPECT_STREQ(desc.Name, "mScale");
    EXPECT_STREQ(desc.Semantic, "WORLD");
    // HLSL matrices are column-major unless declared otherwise, and mScale states nothing.
    EXPECT_EQ(desc.Class, D3DXPC_MATRIX_COLUMNS);
    EXPECT_EQ(desc.Type, D3DXPT_FLOAT);
    EXPECT_EQ(desc.Rows, 4u);
    EXPECT_EQ(desc.Annotations, 1u);
    // Sixteen floats of four bytes each.
    EXPECT_EQ(desc.Bytes, 64u);
    ASSERT_EQ(e->GetParameterDesc(e->GetParameterByName(nullptr, "light"), &desc), D3D_OK);
    EXPECT_EQ(desc.Class, D3DXPC_STRUCT);
    EXPECT_EQ(desc.StructMembers, 2u);

    D3DXEFFECT_DESC effectDesc;
    ASSERT_EQ(e->GetDesc(&effectDesc), D3D_OK);
    // Counts the top-level parameters only: vCol, mScale, light, weights, enabled, count, label
    // and tex. Struct members, array elements and annotations are not added.
    EXPECT_EQ(effectDesc.Parameters, 8u);
    EXPECT_EQ(effectDesc.Techniques, 2u);
    D3DXTECHNIQUE_DESC td;
    ASSERT_EQ(e->GetTechniqueDesc(e->GetTechniqueByName("Other"), &td), D3D_OK);
    // Pass B has an empty body and still counts.
    EXPECT_EQ(td.Passes, 2u);
    D3DXPASS_DESC pd;
    ASSERT_EQ(e->GetPassDesc(e->GetPass(e->GetTechniqueByName("Solid"), 0), &pd), D3D_OK);
    EXPECT_STREQ(pd.Name, "P0");
    EXPECT_NE(pd.pVertexShaderFunction, nullptr);
    EXPECT_NE(pd.pPixelShaderFunction, nullptr);
    INT order = 0;
    EXPECT_EQ(e->GetInt(e->GetAnnotationByName(e->GetTechniqueByName("Solid"), "order"), &order), D3D_OK);
    EXPECT_EQ(order, 1);
    // Here the annotation is fetched by index from a pass; the lines above fetch one by name from
    // a technique.
    EXPECT_EQ(e->GetString(e->GetAnnotation(e->GetPass(e->GetTechniqueByName("Solid"), 0), 0), &s), D3D_OK);
    EXPECT_STREQ(s, "first");
    e->Release();
}

TEST_F(EffectDeviceTest, SettersRoundTripAndRejectBadHandles)
{
    ID3DXEffect* e = Compile(kColourEffect);
    ASSERT_NE(e, nullptr);
    D3DXHANDLE m = e->GetParameterByName(nullptr, "mScale");
    // Sixteen different values, so that any mix-up of rows and columns shows.
    D3DXMATRIX in(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16), out;
    ASSERT_EQ(e->SetMatrix(m, &in), D3D_OK);
    ASSERT_EQ(e->GetMatrix(m, &out), D3D_OK);
    EXPECT_EQ(out, in);
    ASSERT_EQ(e->GetMatrixTranspose(m, &out), D3D_OK);
    // Both sides are 5, the first value of the second row of the input.
    EXPECT_EQ(out._12, in._21);
    float raw[16];
    ASSERT_EQ(e->GetValue(m, raw, sizeof raw), D3D_OK);
    // The second raw float is 2, the neighbour in the first row. Stored column by column it would
    // be 5, so the column class reported for the parameter does not change the order in which
    // GetValue hands out the numbers.
    EXPECT_EQ(raw[1], 2);  // row by row

    D3DXHANDLE weights = e->GetParameterByName(nullptr, "weights");
    const float fs[3] = {4, 5, 6};
    ASSERT_EQ(e->SetFloatArray(weights, fs, 3), D3D_OK);
    float back[3] = {};
    ASSERT_EQ(e->GetFloatArray(weights, back, 3), D3D_OK);
    EXPECT_EQ(back[2], 6);
    ASSERT_EQ(e->SetInt("count", 3), D3D_OK);
    float asFloat = 0;
    // The parameter is an int; reading it as a float converts the number 3 and does not
    // reinterpret its bits.
    EXPECT_EQ(e->GetFloat("count", &asFloat), D3D_OK);
    EXPECT_EQ(asFloat, 3);

    // A null handle, a wrong kind of parameter, a missing name: fail, change nothing.
    D3DXVECTOR4 v(9, 9, 9, 9);
    EXPECT_EQ(e->SetVector(nullptr, &v), D3DERR_INVALIDCALL);
    EXPECT_EQ(e->SetMatrix(nullptr, &in), D3DERR_INVALIDCALL);
    EXPECT_EQ(e->SetTexture(nullptr, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(e->SetFloat(nullptr, 1), D3DERR_INVALIDCALL);
    // From here the handles are valid but of the wrong kind: a matrix given a vector, then a
    // vector given a matrix and a texture.
    EXPECT_EQ(e->SetVector(m, &v), D3DERR_INVALIDCALL);
    EXPECT_EQ(e->SetMatrix(e->GetParameterByName(nullptr, "vCol"), &in), D3DERR_INVALIDCALL);
    EXPECT_EQ(e->SetTexture(e->GetParameterByName(nullptr, "vCol"), nullptr), D3DERR_INVALIDCALL);
    // A string that names no parameter is refused in the same way as a bad handle.
    EXPECT_EQ(e->SetVector("nothing", &v), D3DERR_INVALIDCALL);
    EXPECT_EQ(e->SetTechnique(nullptr), D3DERR_INVALIDCALL);
    // The rejected calls aimed at vCol must have left its default in place. The 9s in v make sure
    // that the numbers compared come from this read.
    EXPECT_EQ(e->GetVector("vCol", &v), D3D_OK);
    EXPECT_EQ(v, D3DXVECTOR4(0.25f, 0.5f, 0.75f, 1));

    // Textures are held with a reference while set.
    IDirect3DTexture9* t = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
    ASSERT_EQ(e->SetTexture("tex", t), D3D_OK);
    IDirect3DBaseTexture9* got = nullptr;
    ASSERT_EQ(e->GetTexture("tex", &got), D3D_OK);
    EXPECT_EQ(got, t);
    // GetTexture hands out a reference of its own, which has to go back before the count below is
    // right.
    got->Release();
    // Release returns the references still left. The one remaining belongs to the effect and goes
    // when the effect is released.
    EXPECT_EQ(t->Release(), 1u);  // the effect's reference
    e->Release();
}

TEST_F(EffectDeviceTest, OnLostDeviceLetsGoOfDefaultPoolTexturesSoTheDeviceCanReset)
{
    ID3DXEffect* e = Compile(kColourEffect);
    ASSERT_NE(e, nullptr);
    IDirect3DTexture9* target = nullptr;
    IDirect3DTexture9* managed = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target, nullptr),
              D3D_OK);
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &managed, nullptr), D3D_OK);
    ASSERT_EQ(e->SetTexture("tex", target), D3D_OK);
    // The test gives up its own reference, so from here on the effect alone decides how long the
    // render target lives.
    EXPECT_EQ(target->Release(), 1u);  // only the effect holds it now

    D3DPRESENT_PARAMETERS pp = testsupport::WindowedParameters(window, 64, 64);
    // Direct3D 9 refuses a reset while resources in the default pool still exist. Without this
    // failure first, the success after OnLostDevice would prove nothing.
    EXPECT_EQ(device->Reset(&pp), D3DERR_INVALIDCALL);  // the effect's texture is in the way
    ASSERT_EQ(e->OnLostDevice(), D3D_OK);
    EXPECT_EQ(device->Reset(&pp), D3D_OK);
    // Starts non-null, so the null found below must have been written by GetTexture. The call
    // itself succeeds: an unset texture is a valid value, not an error.
    IDirect3DBaseTexture9* got = reinterpret_cast<IDirect3DBaseTexture9*>(1);
    ASSERT_EQ(e->GetTexture("tex", &got), D3D_OK);
    EXPECT_EQ(got, nullptr);

    // A managed texture survives the reset and stays set.
    ASSERT_EQ(e->SetTexture("tex", managed), D3D_OK);
    ASSERT_EQ(e->OnLostDevice(), D3D_OK);
    ASSERT_EQ(e->GetTexture("tex", &got), D3D_OK);
    EXPECT_EQ(got, managed);
    got->Release();
    EXPECT_EQ(e->OnResetDevice(), D3D_OK);
    e->Release();
    // Zero shows that the effect dropped its reference when it was released.
    EXPECT_EQ(managed->Release(), 0u);
}

TEST_F(EffectDeviceTest, BeginSavesWhatThePassesTouchAndEndRestoresIt)
{
    ID3DXEffect* e = Compile(kColourEffect);
    ASSERT_NE(e, nullptr);
    // Depth test and culling are set to values that pass P0 changes, so a restore can be told from
    // no change. No pass of the technique mentions fog, which makes it the control case.
    device->SetRenderState(D3DRS_ZENABLE, TRUE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    device->SetRenderState(D3DRS_FOGENABLE, TRUE);
    ASSERT_EQ(e->SetTechnique(e->GetTechniqueByName("Solid")), D3D_OK);
    ASSERT_EQ(e->Begin(nullptr, 0), D3D_OK);
    // The refused call must leave Solid in force, which the states read after Pass(0) confirm:
    // Other would switch the depth test on.
    EXPECT_EQ(e->SetTechnique("Other"), D3DERR_INVALIDCALL);  // not while begun
    ASSERT_EQ(e->Pass(0), D3D_OK);
    DWORD value = 0;
    device->GetRenderState(D3DRS_ZENABLE, &value);
    EXPECT_EQ(value, static_cast<DWORD>(FALSE));
    device->GetRenderState(D3DRS_CULLMODE, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DCULL_NONE));
    IDirect3DVertexShader9* vs = nullptr;
    device->GetVertexShader(&vs);
    EXPECT_NE(vs, nullptr);
    // GetVertexShader adds a reference; keeping it would upset the device's count in TearDown.
    if (vs) vs->Release();
    device->SetRenderState(D3DRS_FOGENABLE, FALSE);  // not the effect's: stays as the caller leaves it
    ASSERT_EQ(e->End(), D3D_OK);
    device->GetRenderState(D3DRS_ZENABLE, &value);
    EXPECT_EQ(value, static_cast<DWORD>(TRUE));
    device->GetRenderState(D3DRS_CULLMODE, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DCULL_CW));
    device->GetRenderState(D3DRS_FOGENABLE, &value);
    EXPECT_EQ(value, static_cast<DWORD>(FALSE));
    device->GetVertexShader(&vs);
    // No vertex shader was set before Begin, so restoring means going back to none.
    EXPECT_EQ(vs, nullptr);
    // The first End closed the effect, so a second one has nothing to close and must fail.
    EXPECT_EQ(e->End(), D3DERR_INVALIDCALL);
    EXPECT_EQ(e->Pass(0), D3DERR_INVALIDCALL);  // outside Begin/End
    e->Release();
}

TEST_F(EffectDeviceTest, ValuesSetInsideAPassReachTheDrawsThatFollow)
{
    ID3DXEffect* e = Compile(kColourEffect);
    ASSERT_NE(e, nullptr);
    IDirect3DTexture9* texture = nullptr;
    IDirect3DSurface9* target = nullptr;
    MakeTarget(8, &texture, &target);
    device->SetRenderTarget(0, target);
    device->BeginScene();
    e->SetTechnique("Solid");
    e->Begin(nullptr, 0);
    e->Pass(0);
    D3DXVECTOR4 red(1, 0, 0, 1), blue(0, 0, 1, 1);
    // The value changes after Pass(0) has already applied the pass. The draw comes right after it
    // with no further call to the effect, so the setter itself has to see that the new colour
    // reaches the shader.
    e->SetVector("vCol", &red);
    DrawQuad();
    // Read before the second quad covers the same pixels.
    testsupport::Image first = Read(target);
    e->SetVector("vCol", &blue);
    DrawQuad();
    testsupport::Image second = Read(target);
    e->End();
    device->EndScene();
    ASSERT_EQ(first.width, 8);
    // Colours are in A8R8G8B8 order: 0xFFFF0000 is opaque red and 0xFF0000FF opaque blue. The quad
    // fills the target, so any pixel would serve.
    EXPECT_EQ(first.At(3, 3), 0xFFFF0000u);
    EXPECT_EQ(second.At(3, 3), 0xFF0000FFu);
    IDirect3DSurface9* back = nullptr;
    // The back buffer goes in again before the target is released, so that the device no longer
    // holds on to the test's texture.
    device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
    device->SetRenderTarget(0, back);
    back->Release();
    target->Release();
    texture->Release();
    e->Release();
}

// Two passes into render targets: pass 0 draws a pattern into A, pass 1 draws B from A
// through a sampler with point filtering, flipped and tinted.
TEST_F(EffectDeviceTest, TwoPassesThroughRenderTargetsMatchTheGolden)
{
    // Pattern makes left and right differ, so a missing flip shows: red grows with u, green
    // switches between 0.25 and 0.75 in a 4x4 checkerboard, and blue is 1 inside a circle of
    // radius 0.3. Flip reads it at 1 - u and multiplies by the tint.
    const char* source = R"(
texture SrcMap;
sampler Src = sampler_state { Texture = <SrcMap>; MinFilter = Point; MagFilter = Point; MipFilter = None; AddressU = Clamp; AddressV = Clamp; };
float4 vTint = {1, 0.8, 0.6, 1};

struct V { float4 p : POSITION; float2 uv : TEXCOORD0; };
V VS(float4 p : POSITION, float2 uv : TEXCOORD0) { V o; o.p = p; o.uv = uv; return o; }

float4 Pattern(float2 uv : TEXCOORD0) : COLOR
{
    float2 cell = floor(uv * 4);
    float checker = fmod(cell.x + cell.y, 2);
    float ring = length(uv - 0.5) < 0.3 ? 1 : 0;
    return float4(uv.x, checker * 0.5 + 0.25, ring, 1);
}

float4 Flip(float2 uv : TEXCOORD0) : COLOR
{
    float4 c = tex2D(Src, float2(1 - uv.x, uv.y));
    return float4(c.rgb * vTint.rgb, 1);
}

technique TwoPass
{
    pass P0 { VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 Pattern(); ZEnable = false; CullMode = None; }
    pass P1 { VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 Flip(); ZEnable = false; CullMode = None; }
}
)";
    ID3DXEffect* e = Compile(source);
    ASSERT_NE(e, nullptr);
    IDirect3DTexture9 *a = nullptr, *b = nullptr;
    IDirect3DSurface9 *sa = nullptr, *sb = nullptr;
    MakeTarget(32, &a, &sa);
    MakeTarget(32, &b, &sb);
    IDirect3DSurface9* back = nullptr;
    // Kept to be put back at the end; the call adds a reference, released there.
    device->GetRenderTarget(0, &back);
    device->BeginScene();
    e->SetTechnique(e->GetTechniqueByName("TwoPass"));
    e->Begin(nullptr, 0);
    e->Pass(0);
    // The passes say nothing about render targets, so the test switches them itself between Pass
    // and the draw.
    device->SetRenderTarget(0, sa);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1, 0);
    DrawQuad();
    e->Pass(1);
    // The first target must be off the device before the next draw samples its texture, since
    // reading and writing one surface at once is not defined.
    device->SetRenderTarget(0, sb);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1, 0);
    // Set only after Pass(1) has applied its sampler, so the texture too has to reach the device
    // from inside a running pass.
    e->SetTexture(e->GetParameterByName(nullptr, "SrcMap"), a);
    DrawQuad();
    e->End();
    device->EndScene();
    testsupport::Image result = Read(sb);
    // Both textures are released below, so the device must not be left drawing into one of them.
    device->SetRenderTarget(0, back);
    back->Release();
    EXPECT_EQ(testsupport::MatchGolden("tests/effect/golden/two_pass.png", result, {2, 0.0, false}), "");
    // Pass 1 read pass 0's output: its left edge is pass 0's right edge, tinted.
    testsupport::Image first = Read(sa);
    // Column 0 of the result samples u at its far end, which is column 31 of the first target.
    // Only red is compared: its tint is 1, so it comes through unchanged, while green and blue are
    // scaled by 0.8 and 0.6.
    EXPECT_EQ(result.At(0, 5) & 0xFF0000u, static_cast<std::uint32_t>(((first.At(31, 5) >> 16) & 0xFF) * 1) << 16);
    sa->Release();
    sb->Release();
    a->Release();
    b->Release();
    e->Release();
}

}  // namespace
