// The front end in one call: preprocess, parse and check an effect source. The effect
// framework (d3dx/effect) then lowers the entry points its passes name.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "shader/hlsl/ast.h"
#include "shader/hlsl/checker.h"
#include "shader/hlsl/preprocessor.h"

namespace hlsl {

struct FrontEnd {
    Diagnostics diagnostics;
    Module module;
    std::unique_ptr<Checker> checker;
    bool rowMajorByDefault = false;  // matrix layout without row_major/column_major or a pragma
    bool writableGlobals = false;    // shaders may write numeric parameters (backwards compatibility)

    // False when an error was reported (the diagnostics say which).
    bool Compile(const std::string& text, const std::string& fileName, const std::vector<MacroDefinition>& defines,
                 IncludeHandler* includes);
};

}  // namespace hlsl
