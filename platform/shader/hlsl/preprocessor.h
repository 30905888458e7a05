// The preprocessor: directives, macros and includes, turning a source file into the
// token stream the parser reads. Expanded tokens carry the location of the macro use, so
// later messages point at the line the user wrote.
#pragma once

#include <string>
#include <vector>

#include "shader/hlsl/token.h"

namespace hlsl {

// Supplies the text of #include files. `includer` is the display name of the file that
// holds the directive; `displayName` is what messages call the opened file.
class IncludeHandler {
public:
    virtual ~IncludeHandler() = default;
    virtual bool Open(bool system, const std::string& name, const std::string& includer, std::string* text,
                      std::string* displayName) = 0;
};

struct MacroDefinition {
    std::string name;
    std::string value;  // empty defines the name as nothing
};

// `#pragma pack_matrix(row_major)` (or column_major): from token `token` of the output
// on, matrices without a layout of their own take this one.
struct PackMatrixPragma {
    size_t token;
    bool rowMajor;
};

// Preprocesses `text` (called `fileName` in messages). Returns false when an error was
// reported; `out` then holds what came before it. `includes` may be null: then every
// #include fails. `out` ends with an End token. Other pragmas are ignored.
bool Preprocess(const std::string& text, const std::string& fileName, const std::vector<MacroDefinition>& defines,
                IncludeHandler* includes, Diagnostics& diagnostics, std::vector<Token>* out,
                std::vector<PackMatrixPragma>* packMatrix = nullptr);

}  // namespace hlsl
