// The semantic checker: resolves names, types every expression, inserts the implicit
// conversions of the language as Cast nodes (warning where precision or components are
// lost), picks function overloads and intrinsic forms, and checks statements. Lowering
// then reads a tree in which every conversion is explicit.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "shader/hlsl/ast.h"

namespace hlsl {

class Checker {
public:
    Checker(Module& module, Diagnostics& diagnostics);

    // Checks the whole module; false when an error was reported.
    bool Run();

    // Types an expression at global scope (pass states, compile arguments).
    bool CheckGlobalExpression(ExprPtr& e);
    // Converts an expression that has been checked to `to`, as an assignment would.
    bool ConvertTo(ExprPtr& e, const Type& to);

    const VarDecl* FindGlobal(const std::string& name) const;
    const FunctionDecl* FindFunction(const std::string& name) const;  // the first overload with a body
    // The overload of `name` that `compile <profile> name(arguments)` means: the one whose
    // parameters without a semantic take the (checked) arguments best; null when none does.
    const FunctionDecl* FindEntry(const std::string& name, const std::vector<ExprPtr>& arguments) const;

    // Lets shaders write numeric parameters (a copy of each in the shader), as the
    // legacy compiler did with backwards compatibility asked for.
    void AllowWritableGlobals(bool allow) { writableGlobals_ = allow; }

private:
    struct Scope {
        std::map<std::string, const VarDecl*> names;
    };

    void CheckGlobal(VarDecl& v);
    void CheckFunction(FunctionDecl& f);
    void CheckStatement(Stmt& s, int loops);
    void DeclareLocal(VarDecl& v);
    bool SizeAllowed(const VarDecl& v);
    bool CheckInitializer(VarDecl& v);
    bool AllPathsReturn(const Stmt& s) const;

    Type Check(ExprPtr& e);
    Type CheckName(Expr& e);
    Type CheckUnary(ExprPtr& e);
    Type CheckBinary(ExprPtr& e);
    Type CheckAssign(ExprPtr& e);
    Type CheckConditional(ExprPtr& e);
    Type CheckCall(ExprPtr& e);
    Type CheckIntrinsic(ExprPtr& e, int intrinsic);
    Type CheckConstructor(ExprPtr& e);
    Type CheckCast(ExprPtr& e);
    Type CheckMember(ExprPtr& e);
    Type CheckIndex(ExprPtr& e);
    bool FlattenInitList(ExprPtr& list, const Type& to);

    // Conversion of `e` to `to`; `explicitCast` permits what only a cast may do.
    bool Convert(ExprPtr& e, const Type& to, bool explicitCast, const char* context = nullptr);
    bool CommonType(const Expr& a, const Expr& b, SourceLocation at, Type* out);
    bool RequireLValue(Expr& e, SourceLocation at);
    int ConversionCost(const Type& from, const Type& to) const;  // -1: impossible

    const VarDecl* Lookup(const std::string& name) const;

    Module& module_;
    Diagnostics& diag_;
    std::map<std::string, const VarDecl*> globals_;
    std::multimap<std::string, FunctionDecl*> functions_;
    std::vector<Scope> scopes_;
    const FunctionDecl* function_ = nullptr;
    bool writableGlobals_ = false;
};

// Splits "TEXCOORD3" into "TEXCOORD" and 3 (no digits: 0).
void SplitSemantic(const std::string& semantic, std::string* name, int* index);
std::string UpperCase(const std::string& s);

}  // namespace hlsl
