/*
 * Names effect types for messages, compares them and counts the constant registers they fill.
 * Struct types lead through their declaration to its fields, so a count recurses into nested
 * structs. Matrix layout changes the register count but shows up neither in the name nor in
 * equality.
 */
#include "shader/hlsl/types.h"

#include "shader/hlsl/ast.h"

namespace hlsl {

const char* BaseTypeName(BaseType b)
{
    switch (b) {
    case BaseType::Error: return "<error>";
    case BaseType::Void: return "void";
    case BaseType::Bool: return "bool";
    case BaseType::Int: return "int";
    case BaseType::UInt: return "uint";
    case BaseType::Half: return "half";
    case BaseType::Float: return "float";
    case BaseType::Double: return "double";
    case BaseType::Sampler: return "sampler2D";
    case BaseType::Sampler1D: return "sampler1D";
    case BaseType::Sampler3D: return "sampler3D";
    case BaseType::SamplerCube: return "samplerCUBE";
    case BaseType::Texture: return "texture";
    case BaseType::String: return "string";
    case BaseType::VertexShader: return "VertexShader";
    case BaseType::PixelShader: return "PixelShader";
    case BaseType::Struct: return "struct";
    }
    return "?";
}

std::string Type::Name() const
{
    std::string s;
    if (base == BaseType::Struct) s = structDecl ? structDecl->name : "struct";
    else s = BaseTypeName(base);
    if (shape == Shape::Vector) s += std::to_string(cols);
    if (shape == Shape::Matrix) s += std::to_string(rows) + "x" + std::to_string(cols);
    if (arraySize) s += "[" + std::to_string(arraySize) + "]";
    return s;
}

// Structs match by declaration pointer, so two structs with identical fields are still different
// types.
bool SameType(const Type& a, const Type& b)
{
    return a.base == b.base && a.shape == b.shape && a.rows == b.rows && a.cols == b.cols &&
           a.arraySize == b.arraySize && a.structDecl == b.structDecl;
}

int RegisterCount(const Type& t)
{
    int one = 0;
    // A column-major float3x4 takes 4 registers, a row-major one 3, and an array of 5 row-major
    // ones 15. Textures, strings and void take none, and neither does a struct type without a
    // declaration, which ends in the object branch.
    if (t.base == BaseType::Struct && t.structDecl) {
        for (const auto& f : t.structDecl->fields) one += RegisterCount(f->type);
    } else if (t.shape == Shape::Matrix) {
        one = t.rowMajor ? t.rows : t.cols;
    } else if (t.shape == Shape::Object) {
        one = t.IsSampler() ? 1 : 0;
    } else {
        one = 1;
    }
    return t.arraySize ? one * t.arraySize : one;
}

}  // namespace hlsl
