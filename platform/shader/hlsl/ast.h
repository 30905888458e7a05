// The syntax tree of an effect file. The parser builds it; the checker fills the fields
// marked "checked", after which lowering and the effect framework read it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "shader/hlsl/diagnostics.h"
#include "shader/hlsl/types.h"

namespace hlsl {

struct VarDecl;
struct FunctionDecl;

enum class ExprKind {
    IntLiteral,
    FloatLiteral,
    BoolLiteral,
    StringLiteral,
    Name,
    Unary,        // text: "-", "+", "!", "~", "++", "--" (prefix)
    Postfix,      // text: "++", "--"
    Binary,       // text: the operator
    Assign,       // text: "=", "+=", ...
    Conditional,  // args: condition, then, else
    Call,         // text: the function name; args
    Constructor,  // typeSpec(args)
    Cast,         // (typeSpec) arg; also implicit conversions the checker inserts
    Member,       // arg.text: a struct field or a swizzle
    Index,        // args: base, index
    InitList,     // { args }
};

struct Expr {
    ExprKind kind = ExprKind::IntLiteral;
    SourceLocation location;
    std::string text;
    std::vector<std::unique_ptr<Expr>> args;
    Type typeSpec;         // Constructor, Cast
    double number = 0;     // literals
    bool implicit = false; // a Cast the checker inserted

    // checked
    Type type;
    const VarDecl* variable = nullptr;      // Name
    const FunctionDecl* function = nullptr; // Call of a user function
    int intrinsic = -1;                     // Call of an intrinsic (index into the intrinsic table)
    int field = -1;                         // Member of a struct
    std::uint8_t swizzle[4] = {0, 1, 2, 3}; // Member as swizzle: source components (matrices: flat r*cols+c)
    int swizzleCount = 0;                   // 0: not a swizzle
    bool lvalue = false;
};
using ExprPtr = std::unique_ptr<Expr>;

// A state in a pass or a sampler_state block: `MinFilter = Linear;`, `Texture[0] = <t>;`,
// `VertexShader = compile vs_2_0 VS(1);`.
struct StateAssignment {
    std::string name;
    int index = -1;  // the [n] after the name, when given
    SourceLocation location;
    SourceLocation valueLocation;
    enum class Kind { Expression, Reference, Compile, Null } kind = Kind::Expression;
    ExprPtr value;            // Expression
    std::string reference;    // Reference: <name>
    std::string profile;      // Compile
    std::string entry;        // Compile
    std::vector<ExprPtr> compileArgs;
};

struct Annotation {
    Type type;
    std::string name;
    SourceLocation location;
    ExprPtr value;
};

enum class ParamDirection { In, Out, InOut };

struct VarDecl {
    std::string name;
    SourceLocation location;
    Type type;
    std::string semantic;  // upper case as written, e.g. "TEXCOORD0"
    std::string registerBinding;  // from ": register(c4)"
    std::vector<Annotation> annotations;
    ExprPtr initializer;
    std::vector<StateAssignment> samplerStates;  // sampler_state { ... }
    std::vector<StateAssignment> shaderValues;   // VertexShader/PixelShader variables: per element
    bool hasSamplerState = false;

    bool isGlobal = false;
    bool isStatic = false;
    bool isConst = false;
    bool isUniform = false;  // explicit `uniform` (on a parameter)
    bool isShared = false;   // `shared`: one value across the effects of a pool
    bool isParameter = false;
    ParamDirection direction = ParamDirection::In;

    // checked
    bool written = false;  // assigned somewhere (parameters that are not can be bound directly)
    // A global the effect exposes as a parameter: not static, not in a function.
    bool IsEffectParameter() const { return isGlobal && !isStatic; }
};

struct StructDecl {
    std::string name;
    SourceLocation location;
    std::vector<std::unique_ptr<VarDecl>> fields;
};

enum class StmtKind { Block, Expression, Declaration, If, For, While, DoWhile, Return, Break, Continue, Discard, Empty };

struct Stmt {
    StmtKind kind = StmtKind::Empty;
    SourceLocation location;
    std::vector<std::unique_ptr<Stmt>> body;       // Block: statements; If: then[, else]; loops: body
    std::vector<std::unique_ptr<VarDecl>> vars;    // Declaration
    std::unique_ptr<Stmt> init;                    // For
    ExprPtr condition;                             // If, For, While, DoWhile
    ExprPtr expression;                            // Expression, Return, For (step)
};
using StmtPtr = std::unique_ptr<Stmt>;

struct FunctionDecl {
    std::string name;
    SourceLocation location;
    Type returnType;
    std::string returnSemantic;
    std::vector<std::unique_ptr<VarDecl>> params;
    StmtPtr body;  // null for a prototype
};

struct Pass {
    std::string name;
    SourceLocation location;
    std::vector<Annotation> annotations;
    std::vector<StateAssignment> states;
};

struct Technique {
    std::string name;
    SourceLocation location;
    std::vector<Annotation> annotations;
    std::vector<Pass> passes;
};

struct Module {
    std::vector<std::unique_ptr<StructDecl>> structs;
    std::vector<std::unique_ptr<VarDecl>> globals;
    std::vector<std::unique_ptr<FunctionDecl>> functions;
    std::vector<Technique> techniques;
};

}  // namespace hlsl
