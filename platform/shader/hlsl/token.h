// Tokens of effect sources, shared by the lexer, the preprocessor and the parser.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "shader/hlsl/diagnostics.h"

namespace hlsl {

enum class TokenKind {
    Identifier,
    IntLiteral,
    FloatLiteral,
    StringLiteral,
    Punctuator,  // operators and separators, text in `text`
    Invalid,     // a character no token starts with; the parser reports it
    End,
};

struct Token {
    TokenKind kind = TokenKind::End;
    std::string text;
    SourceLocation location;
    bool lineStart = false;     // first token of its line (directives start there)
    bool leadingSpace = false;  // white space before it (for stringising)
    // Macros this token came out of; they do not expand again inside it.
    std::shared_ptr<const std::vector<std::string>> hidden;

    bool Is(const char* punct) const { return kind == TokenKind::Punctuator && text == punct; }
    bool IsIdent(const char* name) const { return kind == TokenKind::Identifier && text == name; }
};

}  // namespace hlsl
