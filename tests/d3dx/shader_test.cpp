// Shaders without the effect framework: D3DXCompileShader(FromFile) with defines,
// includes and errors, the constant table's descriptions and setters, assembly through
// D3DXAssembleShader, and both drawn on the reference device.
#include <d3dx9.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "device_fixture.h"

namespace {

using d3dxtest::DeviceTest;

// The three colour channels all differ, so a swapped channel would show in the pixel checks. The
// initialiser is also what gives Tint a default value in the compiled constant table.
const char kCommon[] = "float4 Tint = float4(1, 0.5, 0.25, 1);\n";
// Tint and SHADE are used here but declared nowhere in this text. Each caller has to put kCommon
// in front, directly or through an include, and define SHADE as a macro.
const char kSource[] =
    "float4x4 WorldViewProj;\n"
    "float4 Offsets[3];\n"
    "float Scale;\n"
    "struct VsOut { float4 pos : POSITION; float4 colour : COLOR0; };\n"
    "VsOut MainVS(float4 pos : POSITION) {\n"
    "    VsOut o;\n"
    "    o.pos = mul(pos, WorldViewProj) + Offsets[1] * Scale;\n"
    "    o.colour = Tint * SHADE;\n"
    "    return o;\n"
    "}\n"
    "float4 MainPS(float4 colour : COLOR0) : COLOR0 { return colour; }\n";

// Twelve bytes of position and nothing else. DrawCover passes its size as the stride and describes
// it as a single FLOAT3 at offset 0, so a new field needs both looked at again.
struct Vertex {
    float x, y, z;
};

class ShaderTest : public DeviceTest {
protected:
    // The source, and beside it the file it includes.
    std::string WriteSources()
    {
        // The included file is written first because the main source has to name it. The name is
        // cut from the returned path after the last slash; with no slash, npos + 1 wraps to 0 and
        // the whole string is kept.
        const std::string common = d3dxtest::WriteTemp("common.fxh", kCommon);
        const std::string name = common.substr(common.find_last_of('/') + 1);
        return d3dxtest::WriteTemp("shader.hlsl", "#include \"" + name + "\"\n" + kSource);
    }

    // A triangle over the whole target through the vertex shader's identity transform.
    void DrawCover(IDirect3DVertexShader9* vs, IDirect3DPixelShader9* ps)
    {
        // A FLOAT3 input reaches the shader's float4 with w filled in as 1, which lets the
        // translation row of a matrix apply.
        const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
                                              D3DDECL_END()};
        IDirect3DVertexDeclaration9* decl = nullptr;
        // ASSERT_EQ returns from the enclosing function on failure, so this helper has to stay
        // void.
        ASSERT_EQ(device->CreateVertexDeclaration(elements, &decl), D3D_OK);
        device->SetVertexDeclaration(decl);
        device->SetVertexShader(vs);
        device->SetPixelShader(ps);
        // With culling and depth testing off, neither the triangle's winding nor an old depth
        // value can hide it.
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
        // Opaque black, so a draw that produced nothing would read back as zero in each colour
        // channel.
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        device->BeginScene();
        // The long edge runs along x + y = 2 and so passes through (1, 1), the far corner of clip
        // space. The whole -1 to 1 square lies inside, provided the shader leaves the positions
        // unchanged.
        const Vertex tri[] = {{-1, -1, 0.5f}, {-1, 3, 0.5f}, {3, -1, 0.5f}};
        EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(Vertex)), D3D_OK);
        device->EndScene();
        // The bindings are cleared before the declaration is released here and the shaders by the
        // caller, so the device is not left set up with them.
        device->SetVertexShader(nullptr);
        device->SetPixelShader(nullptr);
        device->SetVertexDeclaration(nullptr);
        decl->Release();
    }
};

TEST_F(ShaderTest, CompiledShadersCarryTheirConstantTableAndDraw)
{
    const std::string path = WriteSources();
    // The null pair ends the list; the compiler gets no count and reads up to it.
    const D3DXMACRO defines[] = {{"SHADE", "0.5"}, {nullptr, nullptr}};
    ID3DXBuffer *vsCode = nullptr, *psCode = nullptr, *errors = nullptr;
    ID3DXConstantTable* table = nullptr;
    ASSERT_EQ(D3DXCompileShaderFromFileA(path.c_str(), defines, nullptr, "MainVS", "vs_2_0", 0, &vsCode, &errors, &table),
              D3D_OK)
        << (errors ? static_cast<const char*>(errors->GetBufferPointer()) : "");
    if (errors) errors->Release();
    // The length argument bounds the source, not the terminating null, so 0 hides all of kSource
    // even though the pointer is good.
    ASSERT_EQ(D3DXCompileShader(kSource, 0, nullptr, nullptr, "MainPS", "ps_2_0",
                                0, &psCode, nullptr, nullptr),
              E_FAIL) << "an empty source has no entry point";
    // From memory the include goes through a handler; this source needs none.
    const std::string ps = std::string(kCommon) + "#define SHADE 1\n" + kSource;
    // MainPS needs neither Tint nor SHADE, but MainVS stands in the same text and uses both, so
    // both are supplied.
    ASSERT_EQ(D3DXCompileShader(ps.c_str(), static_cast<UINT>(ps.size()), nullptr, nullptr, "MainPS", "ps_2_0", 0, &psCode,
                                nullptr, nullptr),
              D3D_OK);

    D3DXCONSTANTTABLE_DESC tableDesc;
    ASSERT_EQ(table->GetDesc(&tableDesc), D3D_OK);
    // WorldViewProj, Offsets, Scale and Tint. SHADE is replaced by the preprocessor and leaves no
    // constant behind.
    EXPECT_EQ(tableDesc.Constants, 4u);
    // Shader bytecode opens with its version token, which the table must repeat.
    EXPECT_EQ(tableDesc.Version, static_cast<const DWORD*>(vsCode->GetBufferPointer())[0]);

    // The register count is the registers of one element times the elements: the matrix takes 4 x
    // 1, one for each column, and Offsets takes 1 x 3. The shader reads only Offsets[1], yet the
    // full array is expected.
    struct Expected {
        const char* name;
        D3DXPARAMETER_CLASS cls;
        UINT rows, columns, elements, registers;
        bool hasDefault;
    } expected[] = {
        {"WorldViewProj", D3DXPC_MATRIX_COLUMNS, 4, 4, 1, 4, false},
        {"Offsets", D3DXPC_VECTOR, 1, 4, 3, 3, false},
        {"Scale", D3DXPC_SCALAR, 1, 1, 1, 1, false},
        {"Tint", D3DXPC_VECTOR, 1, 4, 1, 1, true},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.name);
        D3DXHANDLE h = table->GetConstantByName(nullptr, e.name);
        ASSERT_NE(h, nullptr);
        D3DXCONSTANT_DESC d;
        // On input this is the room in the output array, here a single description.
        UINT count = 1;
        ASSERT_EQ(table->GetConstantDesc(h, &d, &count), D3D_OK);
        EXPECT_STREQ(d.Name, e.name);
        EXPECT_EQ(d.RegisterSet, D3DXRS_FLOAT4);
        EXPECT_EQ(d.Class, e.cls);
        EXPECT_EQ(d.Type, D3DXPT_FLOAT);
        EXPECT_EQ(d.Rows, e.rows);
        EXPECT_EQ(d.Columns, e.columns);
        EXPECT_EQ(d.Elements, e.elements);
        EXPECT_EQ(d.RegisterCount, e.registers);
        EXPECT_EQ(d.DefaultValue != nullptr, e.hasDefault);
    }
    EXPECT_EQ(table->GetConstantByName(nullptr, "Missing"), nullptr);

    // The setters write the registers in the constant's layout.
    D3DXCONSTANT_DESC wvp, offsets, scale, tint;
    UINT one = 1;
    // A constant's name can be passed where a D3DXHANDLE is expected, so no lookup is needed
    // first.
    table->GetConstantDesc("WorldViewProj", &wvp, &one);
    table->GetConstantDesc("Offsets", &offsets, &one);
    table->GetConstantDesc("Scale", &scale, &one);
    table->GetConstantDesc("Tint", &tint, &one);
    D3DXMATRIX m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    ASSERT_EQ(table->SetMatrix(device, "WorldViewProj", &m), D3D_OK);
    float regs[16];
    // Four registers come back as 16 floats. regs[1] is the second component of the first
    // register, which is row 2, column 1 of m, or 5; regs[4] opens the second register with row 1,
    // column 2, or 2. An untransposed upload would give 2 and 5 instead.
    device->GetVertexShaderConstantF(wvp.RegisterIndex, regs, 4);
    EXPECT_EQ(regs[1], 5.0f) << "column-major: register 0 holds the first column";
    EXPECT_EQ(regs[4], 2.0f);
    // The element's handle must address one register past the start of the array, so the vector is
    // read back at RegisterIndex + 1, where the third component is 9.
    D3DXHANDLE second = table->GetConstantElement(table->GetConstantByName(nullptr, "Offsets"), 1);
    ASSERT_NE(second, nullptr);
    const D3DXVECTOR4 v(7, 8, 9, 10);
    ASSERT_EQ(table->SetVector(device, second, &v), D3D_OK);
    device->GetVertexShaderConstantF(offsets.RegisterIndex + 1, regs, 1);
    EXPECT_EQ(regs[2], 9.0f);
    // The draw below depends on this zero: Offsets[1] still holds (7, 8, 9, 10), and only the
    // multiplication by Scale keeps it from moving the triangle.
    ASSERT_EQ(table->SetFloat(device, "Scale", 0.0f), D3D_OK);
    device->GetVertexShaderConstantF(scale.RegisterIndex, regs, 1);
    EXPECT_EQ(regs[0], 0.0f);
    // Loads Tint's initialiser into its register, which the draw below also uses; the second
    // component is 0.5.
    ASSERT_EQ(table->SetDefaults(device), D3D_OK);
    device->GetVertexShaderConstantF(tint.RegisterIndex, regs, 1);
    EXPECT_EQ(regs[1], 0.5f);

    // Drawn: identity transform, the default tint halved by SHADE.
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    // Replaces the 1 to 16 matrix left in the registers by the setter check.
    table->SetMatrix(device, "WorldViewProj", &identity);
    IDirect3DVertexShader9* vs = nullptr;
    IDirect3DPixelShader9* pixel = nullptr;
    ASSERT_EQ(device->CreateVertexShader(static_cast<const DWORD*>(vsCode->GetBufferPointer()), &vs), D3D_OK);
    ASSERT_EQ(device->CreatePixelShader(static_cast<const DWORD*>(psCode->GetBufferPointer()), &pixel), D3D_OK);
    DrawCover(vs, pixel);
    const D3DCOLOR c = ReadPixel(10, 10);
    // Red is 1 x 0.5 x 255 = 127.5, green 0.5 x 0.5 x 255 = 63.75 and blue 0.25 x 0.5 x 255 =
    // 31.875. The tolerance of 1 accepts rounding either way.
    EXPECT_NEAR(double(c >> 16 & 0xFF), 127.5, 1.0);
    EXPECT_NEAR(double(c >> 8 & 0xFF), 63.75, 1.0);
    EXPECT_NEAR(double(c & 0xFF), 31.9, 1.0);

    // The same table read back from the bytecode.
    ID3DXConstantTable* again = nullptr;
    ASSERT_EQ(D3DXGetShaderConstantTable(static_cast<const DWORD*>(vsCode->GetBufferPointer()), &again), D3D_OK);
    D3DXCONSTANT_DESC d;
    ASSERT_EQ(again->GetConstantDesc(again->GetConstant(nullptr, 0), &d, &one), D3D_OK);
    // The four constants have indices 0 to 3, so 4 is the first past the end.
    EXPECT_EQ(again->GetConstant(nullptr, 4), nullptr);
    again->Release();

    vs->Release();
    pixel->Release();
    table->Release();
    vsCode->Release();
    psCode->Release();
}

// An application's include handler serves #include from memory, and every file it
// opened is closed again.
struct MemoryIncludes : ID3DXInclude {
    // Only successful opens are counted, so the two numbers match when each opened file has been
    // closed once.
    int opened = 0, closed = 0;
    std::string lastName;
    HRESULT STDMETHODCALLTYPE Open(D3DXINCLUDE_TYPE, LPCSTR pFileName, LPCVOID, LPCVOID* ppData, UINT* pBytes) override
    {
        // Recorded before the check, so the test can also see the name of a file that was refused.
        lastName = pFileName;
        if (lastName != "common.fxh") return E_FAIL;
        // The compiler is handed kCommon itself, so Close has nothing to free. The size leaves out
        // the terminating null, which is not part of the source text.
        ++opened;
        *ppData = kCommon;
        *pBytes = sizeof kCommon - 1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Close(LPCVOID) override
    {
        ++closed;
        return S_OK;
    }
};

TEST_F(ShaderTest, IncludesGoThroughTheApplicationsHandler)
{
    const std::string source = std::string("#include \"common.fxh\"\n#define SHADE 1\n") + kSource;
    MemoryIncludes includes;
    ID3DXBuffer* code = nullptr;
    ID3DXConstantTable* table = nullptr;
    ASSERT_EQ(D3DXCompileShader(source.c_str(), static_cast<UINT>(source.size()), nullptr, &includes, "MainVS", "vs_3_0", 0,
                                &code, nullptr, &table),
              D3D_OK);
    EXPECT_EQ(includes.opened, 1);
    EXPECT_EQ(includes.closed, 1);
    EXPECT_NE(table->GetConstantByName(nullptr, "Tint"), nullptr) << "declared in the included file";
    table->Release();
    code->Release();

    // The absent include comes ahead of the good one. If compilation carried on after the refusal,
    // the handler would next be asked for common.fxh and lastName would show that instead.
    const std::string missing = "#include \"absent.fxh\"\n" + source;
    ID3DXBuffer* errors = nullptr;
    EXPECT_EQ(D3DXCompileShader(missing.c_str(), static_cast<UINT>(missing.size()), nullptr, &includes, "MainVS", "vs_3_0", 0,
                                &code, &errors, nullptr),
              E_FAIL);
    EXPECT_EQ(includes.lastName, "absent.fxh");
    ASSERT_NE(errors, nullptr);
    errors->Release();
}

TEST_F(ShaderTest, CompileErrorsComeBackInTheErrorBuffer)
{
    // The message is a fragment looked for anywhere in the error text, so positions and error
    // numbers around it may vary.
    struct Case {
        const char* source;
        const char* entry;
        const char* profile;
        const char* message;
    } cases[] = {
        {"float4 main() : COLOR0 { return undefinedThing; }", "main", "ps_2_0", "undefinedThing"},
        {"float4 main() : COLOR0 { return 1; }", "other", "ps_2_0", "entrypoint not found"},
        {"float4 main() : COLOR0 { return 1; }", "main", "ps_9_9", "invalid profile"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        ID3DXBuffer *code = nullptr, *errors = nullptr;
        EXPECT_EQ(D3DXCompileShader(c.source, static_cast<UINT>(std::strlen(c.source)), nullptr, nullptr, c.entry, c.profile,
                                    0, &code, &errors, nullptr),
                  E_FAIL);
        // A failed compile must leave no code behind, only the error text.
        EXPECT_EQ(code, nullptr);
        ASSERT_NE(errors, nullptr);
        EXPECT_NE(std::string(static_cast<const char*>(errors->GetBufferPointer())).find(c.message), std::string::npos)
            << static_cast<const char*>(errors->GetBufferPointer());
        errors->Release();
    }
    ID3DXBuffer* code = nullptr;
    // The missing file is reported with its own Win32 code, which sets it apart from the E_FAIL of
    // a source that does not compile.
    EXPECT_EQ(D3DXCompileShaderFromFileW(L"no/such/file.hlsl", nullptr, nullptr, "main", "vs_2_0", 0, &code, nullptr, nullptr),
              HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    EXPECT_STREQ(D3DXGetVertexShaderProfile(device), "vs_3_0");
    EXPECT_STREQ(D3DXGetPixelShaderProfile(device), "ps_3_0");
}

TEST_F(ShaderTest, AssembledShadersOfTheOlderModelsDraw)
{
    // m4x4 reads four registers from c0 on, so c0 to c3 hold the transform and c4 is the first one
    // free for the colour. COLOUR becomes c4 only if the assembler applies the macros.
    const char vsText[] =
        "vs_2_0 // comments of both kinds\n"
        "dcl_position v0\n"
        "m4x4 oPos, v0, c0 ; the transform\n"
        "mov oD0, COLOUR\n";
    const char psText[] =
        "ps_2_0\n"
        "dcl v0\n"
        "mov oC0, v0\n";
    const D3DXMACRO defines[] = {{"COLOUR", "c4"}, {nullptr, nullptr}};
    ID3DXBuffer *vsCode = nullptr, *psCode = nullptr, *errors = nullptr;
    ASSERT_EQ(D3DXAssembleShader(vsText, sizeof vsText - 1, defines, nullptr, 0, &vsCode, &errors), D3D_OK)
        << (errors ? static_cast<const char*>(errors->GetBufferPointer()) : "");
    ASSERT_EQ(D3DXAssembleShader(psText, sizeof psText - 1, nullptr, nullptr, 0, &psCode, &errors), D3D_OK)
        << (errors ? static_cast<const char*>(errors->GetBufferPointer()) : "");
    EXPECT_EQ(static_cast<const DWORD*>(vsCode->GetBufferPointer())[0], D3DVS_VERSION(2, 0));
    ID3DXConstantTable* table = nullptr;
    // Assembled code carries no constant table, so the test has to set its constants by register
    // number.
    EXPECT_EQ(D3DXGetShaderConstantTable(static_cast<const DWORD*>(vsCode->GetBufferPointer()), &table), D3DXERR_INVALIDDATA);

    IDirect3DVertexShader9* vs = nullptr;
    IDirect3DPixelShader9* ps = nullptr;
    ASSERT_EQ(device->CreateVertexShader(static_cast<const DWORD*>(vsCode->GetBufferPointer()), &vs), D3D_OK);
    ASSERT_EQ(device->CreatePixelShader(static_cast<const DWORD*>(psCode->GetBufferPointer()), &ps), D3D_OK);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    // m4x4 takes a dot product with each register, which would call for a transposed matrix. The
    // identity equals its transpose and can go up as it is.
    device->SetVertexShaderConstantF(0, &identity._11, 4);
    const float green[4] = {0, 1, 0, 1};
    device->SetVertexShaderConstantF(4, green, 1);
    DrawCover(vs, ps);
    // An exact match is possible because 0 and 1 convert to 0 and 255 without rounding.
    EXPECT_EQ(ReadPixel(30, 30), 0xFF00FF00u);

    // Released here and not with the others because the next call takes the same variable for its
    // output.
    vsCode->Release();
    const char bad[] = "vs_2_0\nfrobnicate r0, v0\n";
    EXPECT_EQ(D3DXAssembleShader(bad, sizeof bad - 1, nullptr, nullptr, 0, &vsCode, &errors), D3DXERR_INVALIDDATA);
    ASSERT_NE(errors, nullptr);
    errors->Release();
    vs->Release();
    ps->Release();
    psCode->Release();
}

}  // namespace
