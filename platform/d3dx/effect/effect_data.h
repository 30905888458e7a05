// What an effect file compiles to: the parameter tree with default values, techniques
// and passes with their states resolved to device calls, and the shaders the passes use
// with their constant and sampler tables. The effect object (effect.cpp) owns one and
// applies it to the device.
#pragma once

#include <string>
#include <vector>

#include "d3d9.h"
#include "d3dx/effect/effect_states.h"
#include "d3dx9effect.h"
#include "shader/hlsl/compiler.h"
#include "shader/hlsl/lowering.h"

namespace d3dx_effect {

// One state a pass or sampler sets. `parameter` names the parameter whose value is the
// state's value (Texture states, shader-free dynamic states), -1 for a fixed `value`.
struct StateOp {
    StateKind kind = StateKind::Render;
    DWORD state = 0;
    DWORD index = 0;  // sampler or texture stage
    DWORD value = 0;
    ValueKind valueKind = ValueKind::Dword;
    int parameter = -1;
    int shader = -1;  // VertexShader/PixelShader: index into shaders, -1 for NULL
    std::vector<float> floats;  // ValueKind::Vector with a fixed value
};

struct Parameter {
    std::string name;      // its own name ("color"; arrays' elements "[2]")
    std::string fullName;  // the path from the top ("light.color", "lights[2]")
    std::string semantic;
    hlsl::Type type;  // its struct pointer is cleared: the module it pointed into is gone
    int structMembers = 0;  // fields of the (element) struct type
    D3DXPARAMETER_CLASS cls = D3DXPC_SCALAR;
    D3DXPARAMETER_TYPE ptype = D3DXPT_FLOAT;
    int root = -1;            // the top-level parameter (or annotation) holding the value
    size_t offset = 0;        // first component in the root's value
    size_t count = 0;         // components
    std::vector<int> members;  // struct members, or array elements
    std::vector<int> annotations;
    bool isAnnotation = false;
    bool shared = false;  // top-level `shared` parameters

    // Values, on the root only.
    std::vector<DWORD> value;              // per component: float, INT or BOOL bits
    std::vector<hlsl::BaseType> bases;     // per component
    std::string text;                      // strings
    IDirect3DBaseTexture9* texture = nullptr;  // textures (a reference is held)
    std::vector<StateOp> samplerStates;    // samplers: their sampler_state
    int samplerTexture = -1;               // samplers: the texture parameter
};

struct ConstantUse {
    int parameter;
    int firstRegister;
    int registerCount;
    std::vector<int> slots;  // per value component: its float in the registers, -1 when none
};
struct SamplerUse {
    int parameter;  // the sampler
    int index;      // s#
};

struct Shader {
    std::string key;  // profile, entry and arguments
    hlsl::Profile profile;
    shader::Program program;
    std::vector<DWORD> bytecode;
    std::vector<ConstantUse> constants;
    std::vector<SamplerUse> samplers;
};

struct PassData {
    std::string name;
    std::vector<int> annotations;
    std::vector<StateOp> states;
    int vertexShader = -2;  // index into shaders; -1 NULL; -2 not set by the pass
    int pixelShader = -2;
};

struct TechniqueData {
    std::string name;
    std::vector<int> annotations;
    std::vector<PassData> passes;
};

struct EffectData {
    std::vector<Parameter> parameters;  // top-level ones first, in declaration order
    size_t topLevel = 0;
    std::vector<TechniqueData> techniques;
    std::vector<Shader> shaders;
};

// Builds the effect from a front end that compiled without errors. Reports what it
// rejects (unknown states, bad state values, shader compile errors) to the front end's
// diagnostics and returns false then. The result keeps no pointer into the front end.
bool BuildEffect(hlsl::FrontEnd& frontEnd, EffectData* out);

// Byte size of a numeric parameter's value in SetValue's layout.
inline UINT ValueBytes(const Parameter& p) { return static_cast<UINT>(p.count * sizeof(DWORD)); }

}  // namespace d3dx_effect
