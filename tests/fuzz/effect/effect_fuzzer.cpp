// Effect sources of any shape through the whole compiler: preprocessor (with an include
// handler that serves one file), parser, checker, state resolution and lowering of every
// pass's shaders to bytecode. It must end with a result or an error, never a crash or a
// hang.
#include <cstddef>
#include <cstdint>
#include <string>

#include "d3dx/effect/effect_data.h"
#include "shader/hlsl/compiler.h"

namespace {

class OneInclude : public hlsl::IncludeHandler {
public:
    bool Open(bool, const std::string& name, const std::string&, std::string* text, std::string* displayName) override
    {
        if (name != "common.fxh") return false;
        *text = "#define SCALE 2\nfloat4 Tint(float4 c) { return c * SCALE; }\n";
        *displayName = name;
        return true;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 64 * 1024) return 0;
    std::string text(reinterpret_cast<const char*>(data), size);
    OneInclude includes;
    hlsl::FrontEnd fe;
    d3dx_effect::EffectData effect;
    if (fe.Compile(text, "fuzz.fx", {{"FUZZ", "1"}}, &includes)) d3dx_effect::BuildEffect(fe, &effect);
    (void)fe.diagnostics.Text();
    return 0;
}
