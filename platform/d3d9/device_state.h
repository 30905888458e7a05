// The state a device draws with, and the mask of a state block over it.
#pragma once

#include <bitset>
#include <map>

#include "d3d9/com_object.h"
#include "d3d9/resources.h"
#include "d3d9/shaders.h"

namespace d3d9 {

constexpr int kRenderStateCount = 210;  // one past D3DRS_BLENDOPALPHA
constexpr int kTransformCount = 512;    // indexed by D3DTRANSFORMSTATETYPE (world matrices from 256)
constexpr int kStages = 8;
constexpr int kStageStateCount = 33;    // one past D3DTSS_CONSTANT
constexpr int kSamplerSlots = 21;       // 16 pixel samplers, the displacement map, 4 vertex samplers
constexpr int kSamplerStateCount = 14;  // one past D3DSAMP_DMAPOFFSET
constexpr int kStreams = 16;
constexpr int kClipPlanes = 6;
constexpr int kVertexFloatConstants = 256;
constexpr int kPixelFloatConstants = 224;
constexpr int kIntConstants = 16;
constexpr int kBoolConstants = 16;

// Slot of a sampler number (0-15, D3DDMAPSAMPLER, D3DVERTEXTEXTURESAMPLER0-3), or -1.
inline int SamplerSlot(DWORD sampler)
{
    if (sampler < 16) return int(sampler);
    if (sampler >= D3DDMAPSAMPLER && sampler <= D3DVERTEXTEXTURESAMPLER3) return int(sampler - D3DDMAPSAMPLER) + 16;
    return -1;
}

bool IsRenderState(DWORD state);
bool IsStageState(DWORD type);
bool IsTransform(DWORD state);

struct TextureBinding {
    BaseTexture* texture = nullptr;
    InternalRef<RefCounted> ref;

    void Set(BaseTexture* t)
    {
        texture = t;
        ref.Reset(t ? t->AsObject() : nullptr);
    }
};

struct StreamBinding {
    InternalRef<VertexBuffer> buffer;
    UINT offset = 0;
    UINT stride = 0;
};

struct LightSlot {
    D3DLIGHT9 light{};
    BOOL enabled = FALSE;
};

struct DeviceState {
    DWORD renderStates[kRenderStateCount] = {};
    D3DMATRIX transforms[kTransformCount];
    DWORD stageStates[kStages][kStageStateCount] = {};
    DWORD samplerStates[kSamplerSlots][kSamplerStateCount] = {};
    TextureBinding textures[kSamplerSlots];
    D3DMATERIAL9 material{};
    std::map<DWORD, LightSlot> lights;
    float clipPlanes[kClipPlanes][4] = {};
    D3DVIEWPORT9 viewport{};
    RECT scissor{};
    DWORD fvf = 0;
    InternalRef<VertexDeclaration> declaration;
    InternalRef<VertexShader> vertexShader;
    InternalRef<PixelShader> pixelShader;
    float vsFloat[kVertexFloatConstants][4] = {};
    int vsInt[kIntConstants][4] = {};
    BOOL vsBool[kBoolConstants] = {};
    float psFloat[kPixelFloatConstants][4] = {};
    int psInt[kIntConstants][4] = {};
    BOOL psBool[kBoolConstants] = {};
    StreamBinding streams[kStreams];
    UINT streamFrequency[kStreams] = {};
    InternalRef<IndexBuffer> indices;

    // The API's defaults; `zEnable` follows EnableAutoDepthStencil.
    void SetDefaults(bool zEnable, const D3DVIEWPORT9& viewport, const RECT& scissor);
};

// Which states a state block holds.
struct StateMask {
    std::bitset<kRenderStateCount> renderStates;
    std::bitset<kTransformCount> transforms;
    std::bitset<kStageStateCount> stageStates[kStages];
    std::bitset<kSamplerStateCount> samplerStates[kSamplerSlots];
    std::bitset<kSamplerSlots> textures;
    bool material = false;
    std::map<DWORD, bool> lights;        // index -> the light's parameters are held
    std::map<DWORD, bool> lightEnables;  // index -> its enable flag is held
    std::bitset<kClipPlanes> clipPlanes;
    bool viewport = false;
    bool scissor = false;
    bool vertexFormat = false;  // FVF or declaration (the last one set)
    bool vertexShader = false;
    bool pixelShader = false;
    std::bitset<kVertexFloatConstants> vsFloat;
    std::bitset<kIntConstants> vsInt;
    std::bitset<kBoolConstants> vsBool;
    std::bitset<kPixelFloatConstants> psFloat;
    std::bitset<kIntConstants> psInt;
    std::bitset<kBoolConstants> psBool;
    std::bitset<kStreams> streams;
    std::bitset<kStreams> streamFrequency;
    bool indices = false;

    void SetAll();
    void SetPixelStates();
    void SetVertexStates();
};

}  // namespace d3d9
