// Splits one source text into tokens. Comments and line continuations vanish here; each
// token keeps its file, line and column and whether it starts a line, which the
// preprocessor needs for directives.
#pragma once

#include <string>
#include <vector>

#include "shader/hlsl/token.h"

namespace hlsl {

// Appends the tokens of `text` (no End token). Unterminated comments and strings are
// reported; the tokens before them are kept.
void Tokenize(const std::string& text, int file, Diagnostics& diagnostics, std::vector<Token>* out);

}  // namespace hlsl
