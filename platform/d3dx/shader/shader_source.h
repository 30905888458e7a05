// What D3DX's shader compiler and assembler share: the application's macros and
// include handler in the front end's terms, and the message buffer.
#pragma once

#include <d3dx9.h>

#include <map>
#include <string>
#include <vector>

#include "shader/hlsl/preprocessor.h"

namespace d3dx {

std::vector<hlsl::MacroDefinition> Macros(const D3DXMACRO* defines);

// #include through the application's ID3DXInclude, or (without one) from the files
// beside the includer; everything opened is closed with the handler.
class ShaderIncludes final : public hlsl::IncludeHandler {
public:
    explicit ShaderIncludes(ID3DXInclude* handler) : handler_(handler) {}
    ~ShaderIncludes() override;
    bool Open(bool system, const std::string& name, const std::string& includer, std::string* text,
              std::string* displayName) override;

private:
    ID3DXInclude* handler_;
    std::vector<LPCVOID> opened_;
    std::map<std::string, LPCVOID> byName_;
};

// A buffer holding `text` and its terminator.
HRESULT TextBuffer(const std::string& text, LPD3DXBUFFER* out);
// Hands the messages to the caller (when asked for) and returns `hr`.
HRESULT FailWith(const std::string& messages, HRESULT hr, LPD3DXBUFFER* out);

}  // namespace d3dx
