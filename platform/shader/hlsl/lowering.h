// Lowering: turns one entry function of a checked module into an IR program for a
// shader profile. Every function call is inlined; loops with a trip count known at
// compile time are unrolled, others become `rep` loops bounded at 255 iterations.
//
// Registers. Uniform globals get float constant registers c0, c1, ... in the order the
// shader first uses them (bool and int values are stored as floats); each takes
// RegisterCount(type) registers laid out by ConstantLayout(). Literal values follow
// them in `def` registers. Samplers get s0, s1, ... in order of use. Temporaries are
// allocated per statement and per scope, within the IR's 32.
//
// The program is always shader model 3 (the runtime runs only that), but what the named
// profile cannot do is rejected where users would otherwise be surprised: sampling in
// vertex shaders before vs_3_0, tex2Dlod/texCUBElod and tex2Dgrad in pixel shaders
// before ps_3_0 (ps_2_a/ps_2_b allow the gradient forms), ddx/ddy in ps_2_0, VPOS and
// VFACE before ps_3_0, and more float constants than the profile has.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "shader/hlsl/ast.h"
#include "shader/ir.h"

namespace hlsl {

struct Profile {
    shader::Stage stage = shader::Stage::Vertex;
    int major = 3;
    int minor = 0;
    bool extended = false;  // 2_x, 2_a, 2_b
    std::string name;       // as written, e.g. "ps_2_0"
    int MaxFloatConstants() const;
};

// Reads "vs_1_1", "ps_1_4", "vs_2_0", "ps_3_0", "vs_2_a", ... False for anything else.
bool ParseProfile(const std::string& name, Profile* profile);

// ps_1_1 to ps_1_4 compile as ps_2_0, as the platform's later compilers do for old
// files; true when `profile` was such a one and is now ps_2_0. vs_1_1 compiles as
// itself (within its 96 float constants).
bool PromoteLegacyProfile(Profile* profile);

// Where each component of a value of type `t` lives in its constant registers:
// (register offset, component) per component in the type's flat order.
std::vector<std::pair<int, int>> ConstantLayout(const Type& t);

struct ConstantBinding {
    const VarDecl* variable = nullptr;
    int firstRegister = 0;
    int registerCount = 0;
};

struct SamplerBinding {
    const VarDecl* sampler = nullptr;
    int index = 0;
};

struct CompiledShader {
    Profile profile;
    shader::Program program;
    std::vector<ConstantBinding> constants;
    std::vector<SamplerBinding> samplers;
};

// Lowers `entry` for `profile`. `arguments` are the checked constant arguments of
// `compile` (bound in order to the entry's parameters that have no semantic). Errors are
// reported at their source position, or at `at` when they concern the whole shader.
bool LowerShader(const Module& module, const FunctionDecl& entry, const Profile& profile,
                 const std::vector<const Expr*>& arguments, SourceLocation at, Diagnostics& diagnostics,
                 CompiledShader* out);

}  // namespace hlsl
