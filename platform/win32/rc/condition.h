// The constant expressions of #if and #elif, with the C preprocessor's grammar: defined,
// the unary, arithmetic, shift, relational, equality, bitwise and logical operators, the
// conditional operator and parentheses, on 64-bit integers. Macros are replaced by their
// text first; a name that is not a macro is 0, as in C. Anything else is an error.
#pragma once

#include <functional>
#include <string>

namespace platform::rc {

struct ConditionResult {
    bool ok = false;
    long long value = 0;
    std::string error;  // why the expression could not be evaluated
};

// `isDefined` answers `defined NAME`; `macroText` gives a macro's replacement text, or
// null when the name is not a macro.
ConditionResult EvaluateCondition(const std::string& expression, const std::function<bool(const std::string&)>& isDefined,
                                  const std::function<const std::string*(const std::string&)>& macroText);

}  // namespace platform::rc
