// The parser: recognises the grammar of effect files and builds the syntax tree. It does
// no semantic work beyond knowing which names are types (struct and typedef names), which
// the grammar needs to tell a declaration or a cast from an expression.
#pragma once

#include <vector>

#include "shader/hlsl/ast.h"
#include "shader/hlsl/preprocessor.h"
#include "shader/hlsl/token.h"

namespace hlsl {

// Parses preprocessed tokens (ending in an End token). Stops at the first syntax error,
// which it reports; returns false then. Matrices declared without row_major or
// column_major take `rowMajorByDefault`, or what a pack_matrix pragma before them says.
bool Parse(const std::vector<Token>& tokens, Diagnostics& diagnostics, Module* module, bool rowMajorByDefault = false,
           const std::vector<PackMatrixPragma>& packMatrix = {});

// Reads a type name such as "float", "float3", "half4x4", "bool2" (no generic forms).
bool ParseBuiltinTypeName(const std::string& name, Type* type);

}  // namespace hlsl
