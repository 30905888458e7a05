// Compile-time evaluation of checked expressions: parameter defaults, static constants,
// constant arguments of `compile`, state values. Values are flat component lists in the
// order of the type (matrices row by row, struct members and array elements in order).
#pragma once

#include <vector>

#include "shader/hlsl/ast.h"

namespace hlsl {

// The value of `e`, or false when it depends on something only known at run time.
bool Fold(const Expr& e, std::vector<double>* out);

// For each component of `to`, the component of `from` it takes in a conversion.
std::vector<int> ConversionMap(const Type& from, const Type& to);

// The base type of each component of `t`, in order.
std::vector<BaseType> ComponentBases(const Type& t);

// A component converted to another base type (int truncates, bool is 0 or 1).
double ConvertComponent(double v, BaseType to);

}  // namespace hlsl
