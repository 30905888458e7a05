// The first half of the resource compiler: a script's bytes to tokens, its preprocessor
// directives run and its macros replaced (the language is in resource_compiler.h).
#pragma once

#include <map>
#include <string>
#include <vector>

namespace platform::rc {

enum class TokenType { Number, String, Identifier, Punct, End };

struct Token {
    TokenType type = TokenType::End;
    std::string text;  // identifier, punctuation, or the decoded string (UTF-8)
    long value = 0;
    std::string file;
    int line = 0;
    bool wide = false;    // an L"..." string
    bool isLong = false;  // a number with an L suffix
};

struct CompileError {
    std::string message;
};

// Throws the CompileError "file(line): error: message".
[[noreturn]] void Fail(const std::string& file, int line, const std::string& message);

// Symbols a script may use without defining them: the documented values of the window,
// dialog and control styles, the dialog command ids, the virtual keys, the languages, the
// version-information flags and the resource types.
const std::map<std::string, long>& BuiltinSymbols();

std::string FolderOf(const std::string& path);

// A file a script names, relative to the script's folder unless absolute, with '\\' as a
// separator and any letter case, as the Windows tools find it.
std::string FindFile(const std::string& folder, const std::string& name);

// A regular file's bytes, up to a bound that no script or image reaches.
bool ReadFile(const std::string& path, std::string* out);

// The tokens of a script (its bytes in any of the encodings the IDE saves); throws
// CompileError.
std::vector<Token> Preprocess(const std::string& bytes, const std::string& file, const std::string& folder);

}  // namespace platform::rc
