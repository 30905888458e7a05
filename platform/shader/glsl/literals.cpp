/*
 * Turns float, integer and vec4 constants into GLSL expressions that give back the same value, and
 * semantics into interface names. Vec4Literal formats its components through FloatLiteral; the
 * functions share no state, so call order is free.
 */
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "shader/glsl/code.h"

namespace shader::glsl {

std::string FloatLiteral(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    // Infinities, NaNs, negative zero and denormals by their bits: decimal text would
    // lose them to the compiler's parser or folding.
    if (!std::isfinite(value) || (value == 0.0f && (bits >> 31)) || std::fpclassify(value) == FP_SUBNORMAL) {
        char text[40];
        std::snprintf(text, sizeof text, "uintBitsToFloat(0x%08Xu)", bits);
        return text;
    }
    char text[40];
    // Takes the fewest digits that parse back to the same float: 0.1f stops at one digit. Nine
    // significant digits are enough for any finite float, so the last pass always matches.
    for (int precision = 1; precision <= 9; ++precision) {
        std::snprintf(text, sizeof text, "%.*g", precision, static_cast<double>(value));
        if (std::strtof(text, nullptr) == value)
            break;
    }
    // Without a point or exponent GLSL would read an int: 1 becomes "1.0", while 100 is already
    // "1e+02" and stays.
    std::string s = text;
    if (s.find_first_of(".e") == std::string::npos)
        s += ".0";
    return s;
}

std::string IntLiteral(std::int32_t value)
{
    // 2147483648 does not fit an int literal.
    if (value == INT32_MIN)
        return "(-2147483647 - 1)";
    return std::to_string(value);
}

std::string Vec4Literal(const std::array<float, 4>& value)
{
    // Compared as bits because == would merge 0.0 with -0.0 and never match equal NaNs.
    std::uint32_t bits[4];
    std::memcpy(bits, value.data(), sizeof bits);
    if (bits[0] == bits[1] && bits[1] == bits[2] && bits[2] == bits[3])
        return "vec4(" + FloatLiteral(value[0]) + ")";
    return "vec4(" + FloatLiteral(value[0]) + ", " + FloatLiteral(value[1]) + ", " + FloatLiteral(value[2]) + ", " +
           FloatLiteral(value[3]) + ")";
}

std::string SemanticName(Semantic semantic)
{
    return std::string(UsageName(semantic.usage)) + std::to_string(semantic.index);
}

}  // namespace shader::glsl
