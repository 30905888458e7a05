/*
 * Carries text between a D3DX caller and the HLSL compiler: macros and included files go in,
 * messages come out. ShaderIncludes asks the caller's handler if there is one and otherwise reads
 * files relative to the includer. Data from the handler stays open until destruction, because
 * nested includes pass it back as their parent.
 */
#include "d3dx/shader/shader_source.h"

#include "d3dx/file_io.h"

#include <cstring>

namespace d3dx {

std::vector<hlsl::MacroDefinition> Macros(const D3DXMACRO* defines)
{
    std::vector<hlsl::MacroDefinition> macros;
    // The list ends at a null name; a null list gives no macros.
    for (const D3DXMACRO* m = defines; m && m->Name; ++m) macros.push_back({m->Name, m->Definition ? m->Definition : ""});
    return macros;
}

ShaderIncludes::~ShaderIncludes()
{
    for (LPCVOID d : opened_) handler_->Close(d);
}

bool ShaderIncludes::Open(bool system, const std::string& name, const std::string& includer, std::string* text,
                          std::string* displayName)
{
    if (handler_) {
        // A file not opened through the handler, such as the root source, has no parent data.
        auto parent = byName_.find(includer);
        LPCVOID data = nullptr;
        UINT bytes = 0;
        if (FAILED(handler_->Open(system ? D3DXINC_SYSTEM : D3DXINC_LOCAL, name.c_str(),
                                  parent != byName_.end() ? parent->second : nullptr, &data, &bytes)) ||
            !data)
            return false;
        opened_.push_back(data);
        text->assign(static_cast<const char*>(data), bytes);
        *displayName = name;
        byName_[name] = data;
        return true;
    }
    // From "fx/a.hlsl", "b.h" becomes "fx/b.h".
    const std::size_t slash = includer.find_last_of("/\\");
    const std::string path = (slash == std::string::npos ? std::string() : includer.substr(0, slash + 1)) + name;
    std::vector<unsigned char> bytes;
    if (FAILED(ReadWholeFile(path.c_str(), &bytes))) return false;
    text->assign(bytes.begin(), bytes.end());
    *displayName = path;
    return true;
}

HRESULT TextBuffer(const std::string& text, LPD3DXBUFFER* out)
{
    *out = nullptr;
    // The extra byte holds the terminator.
    HRESULT hr = D3DXCreateBuffer(static_cast<DWORD>(text.size() + 1), out);
    if (SUCCEEDED(hr)) std::memcpy((*out)->GetBufferPointer(), text.c_str(), text.size() + 1);
    return hr;
}

HRESULT FailWith(const std::string& messages, HRESULT hr, LPD3DXBUFFER* out)
{
    if (out && !messages.empty()) TextBuffer(messages, out);
    OutputDebugStringA(messages.c_str());
    return hr;
}

}  // namespace d3dx
