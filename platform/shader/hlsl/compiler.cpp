/*
 * Runs preprocessing, parsing and checking in turn, each only after the stage before it succeeded,
 * and lets all three report into the same diagnostics.
 */
#include "shader/hlsl/compiler.h"

#include "shader/hlsl/parser.h"

namespace hlsl {

bool FrontEnd::Compile(const std::string& text, const std::string& fileName, const std::vector<MacroDefinition>& defines,
                       IncludeHandler* includes)
{
    std::vector<Token> tokens;
    std::vector<PackMatrixPragma> pack;
    if (!Preprocess(text, fileName, defines, includes, diagnostics, &tokens, &pack)) return false;
    if (!Parse(tokens, diagnostics, &module, rowMajorByDefault, pack)) return false;
    // Made only after a successful parse, with its options set before it runs.
    checker = std::make_unique<Checker>(module, diagnostics);
    checker->AllowWritableGlobals(writableGlobals);
    return checker->Run();
}

}  // namespace hlsl
