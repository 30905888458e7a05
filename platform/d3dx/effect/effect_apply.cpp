// Applying a pass: its states, its shaders and what they read, and the values set while
// it is active.
#include "d3dx/effect/effect_object.h"

#include <algorithm>

namespace d3dx_effect {

// Resolves a state to the DWORD a device call takes. Without a parameter that is the stored
// literal; with one, the parameter's first component is read at the time of the call, so later
// changes show up the next time the state is applied. A parameter holding no values gives 0.
DWORD Effect::StateValue(const StateOp& s) const
{
    if (s.parameter < 0) return s.value;
    const Parameter& p = data_.parameters[s.parameter];
    if (p.count == 0) return 0;
    float f = ToFloat(p.value[0], p.bases[0]);
    // StateFloat copies these bits straight back into a float, so 1.0f has to come out as
    // 0x3F800000 here, not as the integer 1.
    if (s.valueKind == ValueKind::Float) return FromFloat(f, BaseType::Float);
    if (s.valueKind == ValueKind::Bool) return f != 0 ? TRUE : FALSE;
    // Converts from the stored value rather than from f: a float keeps 24 significant bits, so an
    // integer such as 0x01000001 would be rounded on the way.
    return static_cast<DWORD>(ToInt(p.value[0], p.bases[0]));
}

// A negative index gives null, which makes SetTexture clear the stage.
IDirect3DBaseTexture9* Effect::TextureOf(int parameter) const
{
    return parameter >= 0 ? data_.parameters[parameter].texture : nullptr;
}

// The parameter index must name a sampler. Its states go through StateValue, so a sampler state
// can itself follow a parameter.
void Effect::BindSampler(int sampler, DWORD stage)
{
    const Parameter& s = data_.parameters[sampler];
    // A sampler naming no texture (`sampler s0;`) reads what the application set.
    if (s.samplerTexture >= 0) Send([&](auto* to) { to->SetTexture(stage, TextureOf(s.samplerTexture)); });
    for (const StateOp& op : s.samplerStates)
        Send([&](auto* to) { to->SetSamplerState(stage, static_cast<D3DSAMPLERSTATETYPE>(op.state), StateValue(op)); });
}

// Pixel samplers map straight to stages, while Direct3D 9 numbers vertex samplers from
// D3DVERTEXTEXTURESAMPLER0 (257), so vertex sampler 1 becomes stage 258.
DWORD Effect::SamplerStage(const Shader& sh, int index)
{
    return sh.profile.stage == shader::Stage::Pixel ? static_cast<DWORD>(index)
                                                    : static_cast<DWORD>(D3DVERTEXTEXTURESAMPLER0 + index);
}

// The kind decides how the other fields are read: state is the Direct3D enum value or member
// selector, and index is the stage, light or plane number. Kinds without a case are ignored.
void Effect::ApplyState(const StateOp& s)
{
    switch (s.kind) {
    case StateKind::Render:
        Send([&](auto* to) { to->SetRenderState(static_cast<D3DRENDERSTATETYPE>(s.state), StateValue(s)); });
        break;
    case StateKind::Sampler:
        Send([&](auto* to) { to->SetSamplerState(s.index, static_cast<D3DSAMPLERSTATETYPE>(s.state), StateValue(s)); });
        break;
    case StateKind::TextureStage:
        Send([&](auto* to) {
            to->SetTextureStageState(s.index, static_cast<D3DTEXTURESTAGESTATETYPE>(s.state), StateValue(s));
        });
        break;
    case StateKind::Texture: Send([&](auto* to) { to->SetTexture(s.index, TextureOf(s.parameter)); }); break;
    // Here the parameter is the sampler itself and the index is already a device stage, so
    // SamplerStage is not applied.
    case StateKind::SamplerObject: BindSampler(s.parameter, s.index); break;
    case StateKind::Transform: {
        D3DMATRIX m;
        // Asking for 16 floats guarantees the 64 bytes that memcpy reads, even when the parameter
        // is smaller than a matrix.
        std::vector<float> f = StateFloats(s, 16);
        std::memcpy(&m, f.data(), sizeof m);
        Send([&](auto* to) { to->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(s.state), &m); });
        break;
    }
    case StateKind::Material: ApplyMaterial(s); break;
    case StateKind::LightEnable: Send([&](auto* to) { to->LightEnable(s.index, StateValue(s)); }); break;
    case StateKind::Light: ApplyLight(s); break;
    case StateKind::Fvf: Send([&](auto* to) { to->SetFVF(StateValue(s)); }); break;
    // Goes to the device directly, as ID3DXEffectStateManager has no clip plane method. The
    // temporary vector lives until the call returns, so its pointer stays valid.
    case StateKind::ClipPlane: device_->SetClipPlane(s.index, StateFloats(s, 4).data()); break;
    default: break;
    }
}

// A parameter's values replace the literal floats entirely. The result is padded with zeros to at
// least n but never cut, so callers may index 0 to n-1: a three-component colour (1, 0.5, 0) asked
// for as 4 becomes (1, 0.5, 0, 0).
std::vector<float> Effect::StateFloats(const StateOp& s, size_t n) const
{
    std::vector<float> f = s.floats;
    if (s.parameter >= 0) {
        const Parameter& p = data_.parameters[s.parameter];
        f.clear();
        for (size_t i = 0; i < p.count; ++i) f.push_back(ToFloat(p.value[i], p.bases[i]));
    }
    f.resize(std::max(n, f.size()), 0.0f);
    return f;
}

// Undoes the bit packing of StateValue, so a state read this way must have the Float value kind
// when it names a parameter.
float Effect::StateFloat(const StateOp& s) const
{
    DWORD bits = StateValue(s);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// Direct3D sets a material only as a whole, so one member is changed in a copy of the device's
// current material and the rest are sent back as they were.
void Effect::ApplyMaterial(const StateOp& s)
{
    D3DMATERIAL9 m{};
    device_->GetMaterial(&m);
    switch (static_cast<MaterialMember>(s.state)) {
    case MaterialMember::Diffuse: m.Diffuse = Colour(StateFloats(s, 4)); break;
    case MaterialMember::Ambient: m.Ambient = Colour(StateFloats(s, 4)); break;
    case MaterialMember::Specular: m.Specular = Colour(StateFloats(s, 4)); break;
    case MaterialMember::Emissive: m.Emissive = Colour(StateFloats(s, 4)); break;
    case MaterialMember::Power: m.Power = StateFloat(s); break;
    }
    Send([&](auto* to) { to->SetMaterial(&m); });
}

// Works like ApplyMaterial, on the light numbered by index: the whole structure is read, one
// member is replaced, and all of it is sent.
void Effect::ApplyLight(const StateOp& s)
{
    D3DLIGHT9 l{};
    if (FAILED(device_->GetLight(s.index, &l))) {
        // A light never set starts as the device's default: white, directional, down +z.
        l.Type = D3DLIGHT_DIRECTIONAL;
        l.Diffuse = D3DCOLORVALUE{1, 1, 1, 0};
        l.Direction = D3DVECTOR{0, 0, 1};
    }
    auto vec = [&](D3DVECTOR* v) {
        std::vector<float> f = StateFloats(s, 3);
        *v = D3DVECTOR{f[0], f[1], f[2]};
    };
    switch (static_cast<LightMember>(s.state)) {
    case LightMember::Type: l.Type = static_cast<D3DLIGHTTYPE>(StateValue(s)); break;
    case LightMember::Diffuse: l.Diffuse = Colour(StateFloats(s, 4)); break;
    case LightMember::Specular: l.Specular = Colour(StateFloats(s, 4)); break;
    case LightMember::Ambient: l.Ambient = Colour(StateFloats(s, 4)); break;
    case LightMember::Position: vec(&l.Position); break;
    case LightMember::Direction: vec(&l.Direction); break;
    case LightMember::Range: l.Range = StateFloat(s); break;
    case LightMember::Falloff: l.Falloff = StateFloat(s); break;
    case LightMember::Attenuation0: l.Attenuation0 = StateFloat(s); break;
    case LightMember::Attenuation1: l.Attenuation1 = StateFloat(s); break;
    case LightMember::Attenuation2: l.Attenuation2 = StateFloat(s); break;
    case LightMember::Theta: l.Theta = StateFloat(s); break;
    case LightMember::Phi: l.Phi = StateFloat(s); break;
    }
    Send([&](auto* to) { to->SetLight(s.index, &l); });
}

// Sends one parameter to a shader's float registers. slots[i] is the position, counted in floats
// from firstRegister, of the parameter's component i; a negative slot means the shader does not
// use it. With firstRegister 4, slot 5 lands in c5.y. Slots must stay below registerCount * 4 and
// must not outnumber the parameter's values.
void Effect::Upload(const Shader& sh, const ConstantUse& c)
{
    const Parameter& p = data_.parameters[c.parameter];
    // The buffer is a member so its capacity is reused between uploads; its contents last only
    // until the next one. The assign clears old values, so components without a slot are sent as
    // 0.
    std::vector<float>& regs = uploadBuffer_;
    regs.assign(static_cast<size_t>(c.registerCount) * 4, 0.0f);
    for (size_t i = 0; i < c.slots.size(); ++i)
        if (c.slots[i] >= 0) regs[static_cast<size_t>(c.slots[i])] = ToFloat(p.value[i], p.bases[i]);
    UINT first = static_cast<UINT>(c.firstRegister), count = static_cast<UINT>(c.registerCount);
    if (sh.profile.stage == shader::Stage::Pixel)
        Send([&](auto* to) { to->SetPixelShaderConstantF(first, regs.data(), count); });
    else
        Send([&](auto* to) { to->SetVertexShaderConstantF(first, regs.data(), count); });
}

void Effect::SendShaderInputs(const PassData& p)
{
    for (int index : {p.vertexShader, p.pixelShader}) {
        if (index < 0) continue;
        const Shader& sh = data_.shaders[index];
        for (const ConstantUse& c : sh.constants) Upload(sh, c);
        for (const SamplerUse& s : sh.samplers) BindSampler(s.parameter, SamplerStage(sh, s.index));
    }
}

// Pull comes before any parameter is read, and activePass_ is set before ActivePass is asked for
// the pass. Once set, it also makes Changed send new values at once. Shader inputs go last, so a
// sampler used by a shader overrides pass states written to the same stage.
HRESULT Effect::Apply(int pass)
{
    Pull();
    activePass_ = pass;
    const PassData& p = ActivePass();
    for (const StateOp& s : p.states) ApplyState(s);
    // The index has three meanings: 0 or more selects a shader, -1 sets a null shader, and
    // anything lower leaves the device's current shader alone. The pixel shader follows the same
    // rule.
    if (p.vertexShader >= -1)
        Send([&](auto* to) { to->SetVertexShader(p.vertexShader >= 0 ? VertexShaderAt(p.vertexShader) : nullptr); });
    if (p.pixelShader >= -1)
        Send([&](auto* to) { to->SetPixelShader(p.pixelShader >= 0 ? PixelShaderAt(p.pixelShader) : nullptr); });
    SendShaderInputs(p);
    return D3D_OK;
}

// Re-sends just the parts of the active pass that read the changed parameter, instead of applying
// the whole pass again. With no active pass only Push runs, and the value reaches the device at
// the next Apply.
HRESULT Effect::Changed(int root)
{
    Push(root);
    if (activePass_ < 0) return D3D_OK;
    const PassData& p = ActivePass();
    for (const StateOp& s : p.states) {
        // A sampler object state also depends on the texture its sampler names. The kind is tested
        // first because other states may have parameter -1, which must not be used as an index.
        bool names = s.parameter == root ||
                     (s.kind == StateKind::SamplerObject && data_.parameters[s.parameter].samplerTexture == root);
        if (names) ApplyState(s);
    }
    for (int index : {p.vertexShader, p.pixelShader}) {
        if (index < 0) continue;
        const Shader& sh = data_.shaders[index];
        for (const ConstantUse& c : sh.constants)
            if (c.parameter == root) Upload(sh, c);
        // Samplers are matched by the texture they name, so one changed texture is set again on
        // each stage that samples it.
        for (const SamplerUse& s : sh.samplers)
            if (data_.parameters[s.parameter].samplerTexture == root)
                Send([&](auto* to) {
                    to->SetTexture(SamplerStage(sh, s.index), TextureOf(data_.parameters[s.parameter].samplerTexture));
                });
    }
    return D3D_OK;
}

}  // namespace d3dx_effect
