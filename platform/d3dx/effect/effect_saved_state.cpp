// What Begin saves of the device state the technique touches, and End restores.
#include "d3dx/effect/effect_object.h"

#include <set>

namespace d3dx_effect {

// Walks the passes of the current technique to collect what they may change, then reads each state
// from the device. The sets drop duplicates, so a state assigned in three passes is read once.
// Apart from light enables, a state whose getter fails is left out of saved_, and Restore does not
// touch it.
void Effect::Save(DWORD flags)
{
    // The lists in saved_ are appended to below, so entries and references from an earlier save
    // have to go first.
    DropSaved();
    std::set<DWORD> render;
    std::set<std::pair<DWORD, DWORD>> sampler, stage;
    std::set<DWORD> textures, transforms, lights, lightEnables, clipPlanes;
    bool vs = false, ps = false, material = false, fvf = false;
    // A sampler parameter stands for a texture and a group of sampler states, all on the one stage
    // st. A negative samplerTexture adds no texture.
    auto samplerObject = [&](int param, DWORD st) {
        if (data_.parameters[param].samplerTexture >= 0) textures.insert(st);
        for (const StateOp& op : data_.parameters[param].samplerStates) sampler.insert({st, op.state});
    };
    for (const PassData& p : data_.techniques[technique_].passes) {
        for (const StateOp& s : p.states) {
            switch (s.kind) {
            case StateKind::Render: render.insert(s.state); break;
            case StateKind::Sampler: sampler.insert({s.index, s.state}); break;
            case StateKind::TextureStage: stage.insert({s.index, s.state}); break;
            case StateKind::Texture: textures.insert(s.index); break;
            case StateKind::SamplerObject: samplerObject(s.parameter, s.index); break;
            case StateKind::Transform: transforms.insert(s.state); break;
            case StateKind::Material: material = true; break;
            case StateKind::Light: lights.insert(s.index); break;
            case StateKind::LightEnable: lightEnables.insert(s.index); break;
            case StateKind::Fvf: fvf = true; break;
            case StateKind::ClipPlane: clipPlanes.insert(s.index); break;
            default: break;
            }
        }
        // An index of -1 counts as setting the shader although it names no entry in data_.shaders;
        // a lower one leaves the flag as it was.
        vs = vs || p.vertexShader >= -1;
        ps = ps || p.pixelShader >= -1;
        for (int index : {p.vertexShader, p.pixelShader}) {
            if (index < 0) continue;
            const Shader& sh = data_.shaders[index];
            // Samplers used by a shader can touch stages that no state in the pass mentions, so
            // they are collected as well.
            for (const SamplerUse& s : sh.samplers) samplerObject(s.parameter, SamplerStage(sh, s.index));
        }
    }
    for (DWORD t : transforms) {
        D3DMATRIX m;
        if (SUCCEEDED(device_->GetTransform(static_cast<D3DTRANSFORMSTATETYPE>(t), &m)))
            saved_.transforms.push_back({static_cast<D3DTRANSFORMSTATETYPE>(t), m});
    }
    saved_.materialSaved = material && SUCCEEDED(device_->GetMaterial(&saved_.material));
    for (DWORD i : lights) {
        D3DLIGHT9 l;
        if (SUCCEEDED(device_->GetLight(i, &l))) saved_.lights.push_back({i, l});
    }
    for (DWORD i : lightEnables) {
        BOOL on = FALSE;
        if (SUCCEEDED(device_->GetLightEnable(i, &on))) saved_.lightEnables.push_back({i, on});
        else saved_.lightEnables.push_back({i, FALSE});  // a light never set is off
    }
    saved_.fvfSaved = fvf && SUCCEEDED(device_->GetFVF(&saved_.fvf));
    for (DWORD i : clipPlanes) {
        std::array<float, 4> plane{};
        if (SUCCEEDED(device_->GetClipPlane(i, plane.data()))) saved_.clipPlanes.push_back({i, plane});
    }
    for (DWORD r : render) {
        DWORD v = 0;
        if (SUCCEEDED(device_->GetRenderState(static_cast<D3DRENDERSTATETYPE>(r), &v)))
            saved_.render.push_back({static_cast<D3DRENDERSTATETYPE>(r), v});
    }
    // This flag leaves out the sampler states only; textures on the same stages are still saved
    // below.
    if (!(flags & D3DXFX_DONOTSAVESAMPLERSTATE)) {
        for (auto& [st, type] : sampler) {
            DWORD v = 0;
            if (SUCCEEDED(device_->GetSamplerState(st, static_cast<D3DSAMPLERSTATETYPE>(type), &v)))
                saved_.sampler.push_back({{st, static_cast<D3DSAMPLERSTATETYPE>(type)}, v});
        }
    }
    for (auto& [st, type] : stage) {
        DWORD v = 0;
        if (SUCCEEDED(device_->GetTextureStageState(st, static_cast<D3DTEXTURESTAGESTATETYPE>(type), &v)))
            saved_.stage.push_back({{st, static_cast<D3DTEXTURESTAGESTATETYPE>(type)}, v});
    }
    // GetTexture adds a reference to the texture it returns, and saved_ owns it until DropSaved.
    // An empty stage is saved as null, so Restore unbinds what a pass put there.
    for (DWORD st : textures) {
        IDirect3DBaseTexture9* t = nullptr;
        if (SUCCEEDED(device_->GetTexture(st, &t))) saved_.textures.push_back({st, t});
    }
    if (!(flags & D3DXFX_DONOTSAVESHADERSTATE)) {
        // Separate flags are needed because null is a valid result: it means no shader was set,
        // and Restore has to set null again.
        if (vs && SUCCEEDED(device_->GetVertexShader(&saved_.vertexShader))) saved_.vertexShaderSaved = true;
        if (ps && SUCCEEDED(device_->GetPixelShader(&saved_.pixelShader))) saved_.pixelShaderSaved = true;
    }
    haveSaved_ = true;
}

// Writes the saved values back and then empties saved_, so a second call without a new Save
// returns at once.
void Effect::Restore()
{
    if (!haveSaved_) return;
    for (auto& [t, m] : saved_.transforms) device_->SetTransform(t, &m);
    if (saved_.materialSaved) device_->SetMaterial(&saved_.material);
    // Light properties go back before the enables, so a light is switched on with its old
    // properties already in place.
    for (auto& [i, l] : saved_.lights) device_->SetLight(i, &l);
    for (auto& [i, on] : saved_.lightEnables) device_->LightEnable(i, on);
    if (saved_.fvfSaved) device_->SetFVF(saved_.fvf);
    for (auto& [i, plane] : saved_.clipPlanes) device_->SetClipPlane(i, plane.data());
    for (auto& [r, v] : saved_.render) device_->SetRenderState(r, v);
    for (auto& [k, v] : saved_.sampler) device_->SetSamplerState(k.first, k.second, v);
    for (auto& [k, v] : saved_.stage) device_->SetTextureStageState(k.first, k.second, v);
    for (auto& [st, t] : saved_.textures) device_->SetTexture(st, t);
    if (saved_.vertexShaderSaved) device_->SetVertexShader(saved_.vertexShader);
    if (saved_.pixelShaderSaved) device_->SetPixelShader(saved_.pixelShader);
    // The device holds its own references to what was just set, so the saved ones can be released
    // now, but not before the Set calls.
    DropSaved();
}

// Gives back the references taken by the getters in Save. Resetting saved_ also clears its
// pointers, so a repeated call releases nothing twice.
void Effect::DropSaved()
{
    for (auto& [st, t] : saved_.textures)
        if (t) t->Release();
    if (saved_.vertexShader) saved_.vertexShader->Release();
    if (saved_.pixelShader) saved_.pixelShader->Release();
    saved_ = SavedState{};
    haveSaved_ = false;
}

}  // namespace d3dx_effect
