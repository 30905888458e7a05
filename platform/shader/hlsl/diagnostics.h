// Positions in effect sources and the messages the compiler reports about them.
//
// Messages read like those of the usual HLSL tools, so users recognise them:
//   hlsl.fx(12,5): error X3004: undeclared identifier 'foo'
// Lines and columns count from 1; a column counts bytes of the line.
#pragma once

#include <string>
#include <vector>

namespace hlsl {

struct SourceLocation {
    int file = 0;  // index into Diagnostics' file names
    int line = 0;
    int column = 0;
};

enum class Severity { Error, Warning };

struct Diagnostic {
    Severity severity = Severity::Error;
    SourceLocation location;
    int code = 0;  // the X number
    std::string message;
};

// Collects the messages of one compilation. After kMaxErrors errors further errors are
// dropped (the count still grows), so a hostile input cannot produce unbounded text.
class Diagnostics {
public:
    static constexpr int kMaxErrors = 64;

    int AddFile(const std::string& name);
    const std::string& FileName(int file) const;

    void Error(SourceLocation at, int code, const std::string& message);
    void Warning(SourceLocation at, int code, const std::string& message);

    bool HasErrors() const { return errorCount_ > 0; }
    int ErrorCount() const { return errorCount_; }
    const std::vector<Diagnostic>& Items() const { return items_; }

    static std::string Format(const Diagnostic& d, const std::string& fileName);
    // Every message, one per line, each ending in '\n'.
    std::string Text() const;

private:
    std::vector<std::string> files_;
    std::vector<Diagnostic> items_;
    int errorCount_ = 0;
};

// Conventional message numbers.
namespace code {
constexpr int kPreprocessor = 1000;       // generic preprocessor failure
constexpr int kIncludeNotFound = 1507;    // failed to open source file
constexpr int kErrorDirective = 1503;     // #error
constexpr int kSyntax = 3000;             // syntax error
constexpr int kRedefinition = 3003;
constexpr int kUndeclared = 3004;
constexpr int kNoOverload = 3013;         // no matching overload / wrong argument count
constexpr int kConstructorArgs = 3014;    // wrong number of constructor components
constexpr int kCannotConvert = 3017;
constexpr int kInvalidSubscript = 3018;
constexpr int kTypeMismatch = 3020;
constexpr int kNotLValue = 3025;
constexpr int kNotConstant = 3039;        // initialiser is not a constant expression
constexpr int kMissingReturn = 3080;
constexpr int kArraySize = 3058;          // array dimension must be a literal / constant
constexpr int kNotAFunction = 3005;
constexpr int kRecursion = 3500;
constexpr int kEntryNotFound = 3501;
constexpr int kInvalidSemantic = 4502;
constexpr int kProfile = 4532;            // cannot map expression to the profile
constexpr int kResources = 5608;          // out of registers
constexpr int kStateAssignment = 3049;    // invalid state / value in a pass or sampler_state
constexpr int kTruncation = 3206;         // warning: implicit truncation of vector type
constexpr int kPrecisionLoss = 3205;      // warning: conversion with possible loss of data
constexpr int kUnreferenced = 3578;       // warning: output not completely initialised
}  // namespace code

}  // namespace hlsl
