// The program's code as GLSL functions, over register state kept in globals; the stage
// files (stages.cpp) wrap it in the interface of glsl.h.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "shader/ir.h"

namespace shader::glsl {

// What the code touches, for the declarations around it.
struct CodeFacts {
    std::uint32_t temps = 0;        // bit n: r# used
    bool relativeInputs = false;    // v[aL + n]
    bool floatBlock = false;        // reads c# from the constant block
    bool intBlock = false;          // reads i# or b# from the constant block
    bool address = false, predicate = false, position = false, face = false;
    bool writesDepth = false;
};

// Function definitions (helpers, subroutines, `void ai_main()`) and the facts of the code.
// The program must be valid (Validate).
std::string TranslateCode(const Program& program, CodeFacts* facts);

// Literals that read back as exactly the value.
std::string FloatLiteral(float value);
std::string IntLiteral(std::int32_t value);
std::string Vec4Literal(const std::array<float, 4>& value);

// "texcoord0", "color1": the interface name of a semantic without its `io_` prefix.
std::string SemanticName(Semantic semantic);

}  // namespace shader::glsl
