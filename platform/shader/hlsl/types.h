// Types of the effect language: scalars, vectors, matrices, structs, arrays of them, and
// the object types (samplers, textures, strings) that only the effect framework uses.
#pragma once

#include <cstdint>
#include <string>

namespace hlsl {

struct StructDecl;

enum class BaseType : std::uint8_t {
    Error,  // the type of an expression that already failed; silences follow-on messages
    Void,
    Bool,
    Int,
    UInt,
    Half,
    Float,
    Double,
    Sampler,  // sampler, sampler2D
    Sampler1D,
    Sampler3D,
    SamplerCube,
    Texture,
    String,
    VertexShader,  // effect variables holding a compiled shader
    PixelShader,
    Struct,
};

enum class Shape : std::uint8_t { Scalar, Vector, Matrix, Object };

struct Type {
    BaseType base = BaseType::Error;
    Shape shape = Shape::Scalar;
    std::uint8_t rows = 1;  // matrices: rows; others 1
    std::uint8_t cols = 1;  // vectors: size; matrices: columns
    int arraySize = 0;      // 0: not an array
    const StructDecl* structDecl = nullptr;
    bool rowMajor = false;  // matrix layout in constant registers (default column-major)

    static Type Scalar(BaseType b) { return Type{b, Shape::Scalar, 1, 1, 0, nullptr, false}; }
    static Type Vector(BaseType b, int n)
    {
        return Type{b, Shape::Vector, 1, static_cast<std::uint8_t>(n), 0, nullptr, false};
    }
    static Type Matrix(BaseType b, int r, int c)
    {
        return Type{b, Shape::Matrix, static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(c), 0, nullptr, false};
    }
    static Type Object(BaseType b) { return Type{b, Shape::Object, 1, 1, 0, nullptr, false}; }
    static Type Struct(const StructDecl* s) { return Type{BaseType::Struct, Shape::Object, 1, 1, 0, s, false}; }
    static Type Void() { return Object(BaseType::Void); }
    static Type ErrorType() { return Type{}; }

    bool IsError() const { return base == BaseType::Error; }
    bool IsVoid() const { return base == BaseType::Void; }
    bool IsArray() const { return arraySize > 0; }
    bool IsNumeric() const
    {
        return !IsArray() && (base == BaseType::Bool || base == BaseType::Int || base == BaseType::UInt ||
                              base == BaseType::Half || base == BaseType::Float || base == BaseType::Double);
    }
    bool IsScalar() const { return IsNumeric() && shape == Shape::Scalar; }
    bool IsVector() const { return IsNumeric() && shape == Shape::Vector; }
    bool IsMatrix() const { return IsNumeric() && shape == Shape::Matrix; }
    bool IsStruct() const { return !IsArray() && base == BaseType::Struct; }
    bool IsSampler() const
    {
        return base == BaseType::Sampler || base == BaseType::Sampler1D || base == BaseType::Sampler3D ||
               base == BaseType::SamplerCube;
    }
    bool IsTexture() const { return base == BaseType::Texture; }
    bool IsFloatLike() const { return base == BaseType::Half || base == BaseType::Float || base == BaseType::Double; }
    bool IsIntLike() const { return base == BaseType::Int || base == BaseType::UInt; }
    // Components of one element: 1 for a scalar, n for a vector, r*c for a matrix.
    int Components() const { return IsNumeric() ? rows * cols : 0; }

    Type Element() const
    {
        Type t = *this;
        t.arraySize = 0;
        return t;
    }
    Type WithBase(BaseType b) const
    {
        Type t = *this;
        t.base = b;
        return t;
    }

    std::string Name() const;
};

bool SameType(const Type& a, const Type& b);  // ignores the matrix layout
const char* BaseTypeName(BaseType b);

// The number of float4 registers one value of `t` takes in a constant file, with each
// matrix row (row-major) or column (column-major) in its own register, each array
// element and struct member starting a register.
int RegisterCount(const Type& t);

}  // namespace hlsl
