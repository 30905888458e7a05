// The states a pass or a sampler_state block can set, by their effect-file names, with
// the enumerator names each accepts (`CullMode = CCW;`, `SrcBlend = SrcAlpha;`).
#pragma once

#include <string>

#include "d3d9.h"

namespace d3dx_effect {

enum class StateKind {
    Render,        // SetRenderState(state, value)
    Sampler,       // SetSamplerState(index, state, value)
    TextureStage,  // SetTextureStageState(index, state, value)
    Texture,       // SetTexture(index, texture parameter)
    VertexShader,
    PixelShader,
    SamplerObject, // Sampler[n] = (s): all of a sampler's states on stage n
    Transform,     // SetTransform(state (+ index for WorldTransform[n], TextureTransform[n]), matrix)
    Material,      // one member (MaterialMember) of the device's material
    LightEnable,   // LightEnable(index, value)
    Light,         // one member (LightMember) of light `index`
    Fvf,           // SetFVF(value)
    ClipPlane,     // SetClipPlane(index, plane)
};

enum class MaterialMember : DWORD { Diffuse, Ambient, Specular, Emissive, Power };
enum class LightMember : DWORD {
    Type, Diffuse, Specular, Ambient, Position, Direction, Range, Falloff, Attenuation0, Attenuation1,
    Attenuation2, Theta, Phi
};

// Dword, Bool, Float: one value; Vector: `count` floats (colours, vectors, planes,
// matrices row by row).
enum class ValueKind { Dword, Bool, Float, Vector };

struct EnumName {
    const char* name;
    DWORD value;
};

struct StateInfo {
    const char* name;
    StateKind kind;
    DWORD state;
    ValueKind value;
    const EnumName* names;  // enumerators, ending with a null name; null when none
    int count = 1;          // Vector: how many floats
    bool indexed = false;   // takes [n] (WorldTransform[n], LightEnable[n], ...)
};

// The state called `name` (case does not matter), or null.
const StateInfo* FindState(const std::string& name);

// The value of enumerator `name` for `state` (case does not matter); false when the state
// has no such enumerator.
bool FindEnumerator(const StateInfo& state, const std::string& name, DWORD* value);

}  // namespace d3dx_effect
