// D3DXCompileShader: one entry function of an HLSL source through the HLSL front end and
// lowering, written as bytecode with its constant table; and the device's profiles.
#include <d3dx9.h>

#include "d3dx/file_io.h"
#include "d3dx/shader/constant_table.h"
#include "d3dx/shader/shader_source.h"
#include "shader/bytecode.h"
#include "shader/hlsl/compiler.h"
#include "shader/hlsl/fold.h"
#include "shader/hlsl/lowering.h"

#include <cstring>

namespace d3dx {
namespace {

// Unsigned integers are reported as int, and base types without a case of their own as float.
D3DXPARAMETER_TYPE TypeOf(const hlsl::Type& t)
{
    switch (t.base) {
    case hlsl::BaseType::Bool: return D3DXPT_BOOL;
    case hlsl::BaseType::Int:
    case hlsl::BaseType::UInt: return D3DXPT_INT;
    case hlsl::BaseType::Sampler: return D3DXPT_SAMPLER;
    case hlsl::BaseType::Sampler1D: return D3DXPT_SAMPLER1D;
    case hlsl::BaseType::Sampler3D: return D3DXPT_SAMPLER3D;
    case hlsl::BaseType::SamplerCube: return D3DXPT_SAMPLERCUBE;
    default: return D3DXPT_FLOAT;
    }
}

// Fills in what the declaration tells: name, type, class and sizes. The registers are left to the
// caller. An array is described by its element plus a count, so float4 v[3] gives a vector of 4
// columns with 3 elements.
TableConstant Describe(const hlsl::VarDecl& v)
{
    const hlsl::Type element = v.type.IsArray() ? v.type.Element() : v.type;
    TableConstant c;
    c.name = v.name;
    c.type = TypeOf(element);
    c.elements = v.type.IsArray() ? static_cast<UINT>(v.type.arraySize) : 1;
    if (element.IsSampler()) {
        c.parameterClass = D3DXPC_OBJECT;
        // A sampler declared without a dimension is listed as 2D, replacing what TypeOf gave.
        if (element.base == hlsl::BaseType::Sampler) c.type = D3DXPT_SAMPLER2D;
    } else if (element.IsMatrix()) {
        // The class tells a reader of the table whether a register holds a row or a column of the
        // matrix.
        c.parameterClass = element.rowMajor ? D3DXPC_MATRIX_ROWS : D3DXPC_MATRIX_COLUMNS;
        c.rows = element.rows;
        c.columns = element.cols;
    } else if (element.IsVector()) {
        c.parameterClass = D3DXPC_VECTOR;
        c.columns = element.cols;
    } else if (element.IsStruct()) {
        c.parameterClass = D3DXPC_STRUCT;
    }
    return c;
}

// The initializer's values laid out in the constant's registers; empty without one.
std::vector<float> Defaults(const hlsl::VarDecl& v, int registerCount)
{
    std::vector<double> values;
    // An initializer that cannot be folded to constant values counts as none.
    if (!v.initializer || !hlsl::Fold(*v.initializer, &values)) return {};
    const std::vector<std::pair<int, int>> layout = hlsl::ConstantLayout(v.type);
    // Four floats for each register, zeroed first, so components that no value reaches stay 0.
    std::vector<float> regs(std::size_t(registerCount) * 4, 0.0f);
    for (std::size_t i = 0; i < layout.size() && i < values.size(); ++i) {
        // Each layout entry is a register and a component: register 1, component 2 is float 6.
        const std::size_t at = std::size_t(layout[i].first) * 4 + layout[i].second;
        // Values beyond the registers the constant was bound to are left out.
        if (at < regs.size()) regs[at] = static_cast<float>(values[i]);
    }
    return regs;
}

// Runs the front end on the whole source, then lowers the one entry function for the profile,
// writes its bytecode and adds the constant table. Each step needs the result of the one before
// and ends the call when it fails. The output pointers are optional; a caller who passes none
// still gets the source checked.
HRESULT Compile(const std::string& text, const std::string& name, CONST D3DXMACRO* defines, ID3DXInclude* include,
                LPCSTR function, LPCSTR profileName, DWORD flags, LPD3DXBUFFER* ppShader, LPD3DXBUFFER* ppErrors,
                LPD3DXCONSTANTTABLE* ppTable)
{
    hlsl::FrontEnd fe;
    fe.rowMajorByDefault = (flags & D3DXSHADER_PACKMATRIX_ROWMAJOR) != 0;
    ShaderIncludes includes(include);
    // The front end's errors are passed on as the error text. The profile is looked at afterwards,
    // so a source error is reported ahead of a bad profile.
    if (!fe.Compile(text, name, Macros(defines), &includes)) return FailWith(fe.diagnostics.Text(), E_FAIL, ppErrors);

    hlsl::Profile profile;
    if (!hlsl::ParseProfile(profileName, &profile))
        return FailWith(name + ": error X3000: invalid profile '" + profileName + "'\n", E_FAIL, ppErrors);
    if (profile.major < 2)
        return FailWith(name + ": error X3000: profile " + profile.name + " is not supported; use 2_0 or later\n", E_FAIL,
                        ppErrors);
    const hlsl::FunctionDecl* entry = fe.checker->FindFunction(function);
    if (!entry) return FailWith(name + ": error X3501: '" + function + "': entrypoint not found\n", E_FAIL, ppErrors);
    hlsl::CompiledShader compiled;
    // Lowering adds to the same diagnostics as the front end, so the text may also hold earlier
    // warnings.
    if (!hlsl::LowerShader(fe.module, *entry, profile, {}, entry->location, fe.diagnostics, &compiled))
        return FailWith(fe.diagnostics.Text(), E_FAIL, ppErrors);
    std::vector<std::uint32_t> tokens;
    std::string error;
    if (!shader::WriteBytecode(compiled.program, &tokens, &error))
        return FailWith(name + ": error X4500: '" + function + "' cannot be written as shader code: " + error + "\n", E_FAIL,
                        ppErrors);

    std::vector<TableConstant> constants;
    // Lists the constants bound in the compiled shader, with the registers they were given and
    // their initial values.
    for (const hlsl::ConstantBinding& b : compiled.constants) {
        TableConstant c = Describe(*b.variable);
        c.registerIndex = static_cast<UINT>(b.firstRegister);
        c.registerCount = static_cast<UINT>(b.registerCount);
        c.defaults = Defaults(*b.variable, b.registerCount);
        constants.push_back(std::move(c));
    }
    // Samplers sit in a register set of their own and take one register each, so their indices may
    // repeat those of constants.
    for (const hlsl::SamplerBinding& b : compiled.samplers) {
        TableConstant c = Describe(*b.sampler);
        c.registerSet = D3DXRS_SAMPLER;
        c.registerIndex = static_cast<UINT>(b.index);
        c.registerCount = 1;
        constants.push_back(std::move(c));
    }
    // The first token is the version, which the table also records. The table goes in right behind
    // it and ahead of the instructions: version, table, code.
    const std::vector<std::uint32_t> table = WriteConstantTable(constants, tokens[0], profile.name);
    tokens.insert(tokens.begin() + 1, table.begin(), table.end());

    // As with effects, warnings go to the debugger output and no buffer comes back.
    if (!fe.diagnostics.Text().empty()) OutputDebugStringA(fe.diagnostics.Text().c_str());
    if (ppTable) {
        // The table object is read from the finished tokens, so it describes the same data that
        // the shader carries.
        HRESULT hr = ReadConstantTable(reinterpret_cast<const DWORD*>(tokens.data()), ppTable);
        if (FAILED(hr)) return hr;
    }
    if (ppShader) {
        HRESULT hr = D3DXCreateBuffer(static_cast<DWORD>(tokens.size() * 4), ppShader);
        if (FAILED(hr)) {
            // The table was already handed out; it is taken back and nulled so that a failed call
            // leaves the caller nothing to release.
            if (ppTable && *ppTable) (*ppTable)->Release(), *ppTable = nullptr;
            return hr;
        }
        std::memcpy((*ppShader)->GetBufferPointer(), tokens.data(), tokens.size() * 4);
    }
    return S_OK;
}

}  // namespace
}  // namespace d3dx

HRESULT WINAPI D3DXCompileShader(LPCSTR pSrcData, UINT SrcDataLen, CONST D3DXMACRO* pDefines, LPD3DXINCLUDE pInclude,
                                 LPCSTR pFunctionName, LPCSTR pProfile, DWORD Flags, LPD3DXBUFFER* ppShader,
                                 LPD3DXBUFFER* ppErrorMsgs, LPD3DXCONSTANTTABLE* ppConstantTable)
{
    // Cleared before the argument check, so each failure below starts from null outputs.
    if (ppShader) *ppShader = nullptr;
    if (ppErrorMsgs) *ppErrorMsgs = nullptr;
    if (ppConstantTable) *ppConstantTable = nullptr;
    // All three are turned into strings or looked up further on, so a null is refused here.
    if (!pSrcData || !pFunctionName || !pProfile) return D3DERR_INVALIDCALL;
    return d3dx::Compile(std::string(pSrcData, SrcDataLen), "memory", pDefines, pInclude, pFunctionName, pProfile, Flags,
                         ppShader, ppErrorMsgs, ppConstantTable);
}

HRESULT WINAPI D3DXCompileShaderFromFileA(LPCSTR pSrcFile, CONST D3DXMACRO* pDefines, LPD3DXINCLUDE pInclude,
                                          LPCSTR pFunctionName, LPCSTR pProfile, DWORD Flags, LPD3DXBUFFER* ppShader,
                                          LPD3DXBUFFER* ppErrorMsgs, LPD3DXCONSTANTTABLE* ppConstantTable)
{
    if (ppShader) *ppShader = nullptr;
    if (ppErrorMsgs) *ppErrorMsgs = nullptr;
    if (ppConstantTable) *ppConstantTable = nullptr;
    if (!pSrcFile || !pFunctionName || !pProfile) return D3DERR_INVALIDCALL;
    std::vector<unsigned char> bytes;
    HRESULT hr = d3dx::ReadWholeFile(pSrcFile, &bytes);
    if (FAILED(hr)) return hr;
    // The path serves as the source's name, which appears in the error messages.
    return d3dx::Compile(std::string(bytes.begin(), bytes.end()), pSrcFile, pDefines, pInclude, pFunctionName, pProfile,
                         Flags, ppShader, ppErrorMsgs, ppConstantTable);
}

HRESULT WINAPI D3DXCompileShaderFromFileW(LPCWSTR pSrcFile, CONST D3DXMACRO* pDefines, LPD3DXINCLUDE pInclude,
                                          LPCSTR pFunctionName, LPCSTR pProfile, DWORD Flags, LPD3DXBUFFER* ppShader,
                                          LPD3DXBUFFER* ppErrorMsgs, LPD3DXCONSTANTTABLE* ppConstantTable)
{
    // Checked here because the path is converted before the other function can test it. The
    // remaining arguments are checked there.
    if (!pSrcFile) return D3DERR_INVALIDCALL;
    return D3DXCompileShaderFromFileA(d3dx::PathFromWide(pSrcFile).c_str(), pDefines, pInclude, pFunctionName, pProfile,
                                      Flags, ppShader, ppErrorMsgs, ppConstantTable);
}

namespace {

// "vs_3_0" for version 3.0; 2.x versions with the extended caps are named 2_a.
LPCSTR ProfileName(DWORD version, bool pixel)
{
    // The version keeps its major number in the second byte and its minor in the lowest:
    // 0xFFFE0300 gives 3 and 0.
    const DWORD major = D3DSHADER_VERSION_MAJOR(version), minor = version & 0xFF;
    // Majors above 3 also get the 3_0 name. The names are string literals, so the caller must not
    // free them.
    if (major >= 3) return pixel ? "ps_3_0" : "vs_3_0";
    if (major == 2) return minor > 0 ? (pixel ? "ps_2_a" : "vs_2_a") : (pixel ? "ps_2_0" : "vs_2_0");
    // The minor number is ignored for major 1. A major of 0, meaning no shader support, falls
    // through to null.
    if (major == 1) return pixel ? "ps_1_4" : "vs_1_1";
    return nullptr;
}

}  // namespace

LPCSTR WINAPI D3DXGetVertexShaderProfile(LPDIRECT3DDEVICE9 pDevice)
{
    D3DCAPS9 caps;
    // A null device or a failed caps query gives null, the same answer as a device without vertex
    // shaders.
    if (!pDevice || FAILED(pDevice->GetDeviceCaps(&caps))) return nullptr;
    return ProfileName(caps.VertexShaderVersion, false);
}

LPCSTR WINAPI D3DXGetPixelShaderProfile(LPDIRECT3DDEVICE9 pDevice)
{
    D3DCAPS9 caps;
    if (!pDevice || FAILED(pDevice->GetDeviceCaps(&caps))) return nullptr;
    // True selects the ps_ names; the version comes from the pixel shader field, which may differ
    // from the vertex shader's.
    return ProfileName(caps.PixelShaderVersion, true);
}
