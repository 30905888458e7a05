// Device state: setters and getters, recorded into a state block between BeginStateBlock
// and EndStateBlock, and the state blocks themselves.
#include <cstring>

#include "d3d9/device.h"
#include "d3d9/state_block.h"
#include "d3d9/volumes.h"

namespace d3d9 {

namespace {

// Render states that shape the fixed-function programs rather than the pipeline.
bool IsFixedFunctionRenderState(DWORD state)
{
    // States listed here mark kDirtyFixedFunction when SetRenderState changes them; the rest fall
    // to the default and mark kDirtyPipeline. Changing D3DRS_LIGHTING takes the first path and
    // D3DRS_ZENABLE the second, so a state moved between the two groups also changes what gets
    // marked for rebuilding.
    switch (state) {
    case D3DRS_LIGHTING:
    case D3DRS_AMBIENT:
    case D3DRS_SPECULARENABLE:
    case D3DRS_COLORVERTEX:
    case D3DRS_LOCALVIEWER:
    case D3DRS_NORMALIZENORMALS:
    case D3DRS_DIFFUSEMATERIALSOURCE:
    case D3DRS_SPECULARMATERIALSOURCE:
    case D3DRS_AMBIENTMATERIALSOURCE:
    case D3DRS_EMISSIVEMATERIALSOURCE:
    case D3DRS_TEXTUREFACTOR: return true;
    default: return false;
    }
}

// Row i of a is combined with column j of b, so a is the left factor. The order matters because
// matrix products do not commute.
D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b)
{
    // The result is built in a local, so neither operand is overwritten while its elements are
    // still being read.
    D3DMATRIX r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
    return r;
}

D3DLIGHT9 DefaultLight()
{
    // Value initialisation zeroes the fields not assigned below, including the ambient and
    // specular colours, the position and the range. What remains is a white directional light
    // shining along +z.
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1.0f, 1.0f, 1.0f, 0.0f};
    light.Direction = {0.0f, 0.0f, 1.0f};
    return light;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Render, stage and sampler states

HRESULT Device::SetRenderState(D3DRENDERSTATETYPE state, DWORD value)
{
    // The state number indexes a fixed array and a bitset, so it has to pass this test before
    // either is touched.
    if (!IsRenderState(state)) return D3DERR_INVALIDCALL;
    // The recording branch comes before the equality test below. A value equal to the live one
    // must still enter the block, because the device may hold something else by the time the block
    // is applied.
    if (recording_) {
        recording_->values.renderStates[state] = value;
        recording_->mask.renderStates.set(state);
        return D3D_OK;
    }
    // Setting a state to the value it already has leaves dirty_ alone, so redundant calls from the
    // application cause no rebuilding.
    if (state_.renderStates[state] == value) return D3D_OK;
    state_.renderStates[state] = value;
    dirty_ |= IsFixedFunctionRenderState(state) ? kDirtyFixedFunction : kDirtyPipeline;
    return D3D_OK;
}

HRESULT Device::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value)
{
    // Getters read state_ even between BeginStateBlock and EndStateBlock, so a value just recorded
    // is not visible here. The caller gets what the device currently holds.
    if (!value || !IsRenderState(state)) return D3DERR_INVALIDCALL;
    *value = state_.renderStates[state];
    return D3D_OK;
}

HRESULT Device::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value)
{
    // Both indices are checked because they address a two-dimensional array: stage 7 is the last
    // one accepted, and stage 8 is refused.
    if (stage >= kStages || !IsStageState(type)) return D3DERR_INVALIDCALL;
    if (recording_) {
        recording_->values.stageStates[stage][type] = value;
        recording_->mask.stageStates[stage].set(type);
        return D3D_OK;
    }
    if (state_.stageStates[stage][type] == value) return D3D_OK;
    state_.stageStates[stage][type] = value;
    // Stage states feed the fixed-function programs, so no per-state choice of flag is needed as
    // there is in SetRenderState.
    dirty_ |= kDirtyFixedFunction;
    return D3D_OK;
}

HRESULT Device::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value)
{
    if (!value || stage >= kStages || !IsStageState(type)) return D3DERR_INVALIDCALL;
    *value = state_.stageStates[stage][type];
    return D3D_OK;
}

HRESULT Device::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value)
{
    // Sampler numbers are sparse while the arrays are dense. Pixel sampler 3 stays slot 3,
    // D3DDMAPSAMPLER (256) becomes slot 16, and D3DVERTEXTEXTURESAMPLER3 (260) becomes slot 20. A
    // number in the gap, such as 16, gives -1 and is refused on the next line.
    const int slot = SamplerSlot(sampler);
    if (slot < 0 || type < D3DSAMP_ADDRESSU || type > D3DSAMP_DMAPOFFSET) return D3DERR_INVALIDCALL;
    if (recording_) {
        recording_->values.samplerStates[slot][type] = value;
        recording_->mask.samplerStates[slot].set(type);
        return D3D_OK;
    }
    if (state_.samplerStates[slot][type] == value) return D3D_OK;
    state_.samplerStates[slot][type] = value;
    dirty_ |= kDirtySamplers;
    return D3D_OK;
}

HRESULT Device::GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value)
{
    const int slot = SamplerSlot(sampler);
    if (!value || slot < 0 || type < D3DSAMP_ADDRESSU || type > D3DSAMP_DMAPOFFSET) return D3DERR_INVALIDCALL;
    *value = state_.samplerStates[slot][type];
    return D3D_OK;
}

HRESULT Device::SetTexture(DWORD stage, IDirect3DBaseTexture9* texture)
{
    const int slot = SamplerSlot(stage);
    if (slot < 0) return D3DERR_INVALIDCALL;
    // The public sampler number ends here. SetTextureSlot works on dense slots and does not check
    // the range itself, so its callers must pass a valid slot.
    return SetTextureSlot(slot, texture);
}

// Validates a texture and binds it to a dense slot, or records it. Null is accepted and unbinds
// the slot, while a refused texture leaves both the device and the block unchanged.
HRESULT Device::SetTextureSlot(int slot, IDirect3DBaseTexture9* texture)
{
    BaseTexture* t = AsBaseTexture(texture);
    // A non-null interface that yields no BaseTexture is an error. Without this test it would be
    // treated like null and silently unbind the slot.
    if (texture && !t) return D3DERR_INVALIDCALL;
    if (t) {
        // The owner is looked up through the concrete texture classes. If none of the three casts
        // matches, owner stays null, differs from this, and the texture is refused below.
        Device* owner = nullptr;
        if (auto* tex = dynamic_cast<Texture*>(t)) owner = tex->device();
        if (auto* cube = dynamic_cast<CubeTexture*>(t)) owner = cube->device();
        if (auto* volume = dynamic_cast<VolumeTexture*>(t)) owner = volume->device();
        // Sampled textures live in memory the device can read: not the scratch pool.
        if (owner != this || t->Pool() == D3DPOOL_SCRATCH || t->Pool() == D3DPOOL_SYSTEMMEM) return D3DERR_INVALIDCALL;
    }
    if (recording_) {
        recording_->values.textures[slot].Set(t);
        recording_->mask.textures.set(slot);
        return D3D_OK;
    }
    // Only the pointer is compared, so rebinding the same object is free. Changes to the texture's
    // contents are not noticed at this point.
    if (state_.textures[slot].texture == t) return D3D_OK;
    state_.textures[slot].Set(t);
    // A binding affects the sampler setup and also the fixed-function programs, so both flags are
    // raised together.
    dirty_ |= kDirtySamplers | kDirtyFixedFunction;
    return D3D_OK;
}

// Hands out the live binding with a reference added for the caller, who must release it. An empty
// slot succeeds with a null result.
HRESULT Device::GetTexture(DWORD stage, IDirect3DBaseTexture9** out)
{
    const int slot = SamplerSlot(stage);
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    // This check follows the clearing of the output, so a caller passing a bad stage finds null
    // rather than a stale pointer.
    if (slot < 0) return D3DERR_INVALIDCALL;
    if (BaseTexture* t = state_.textures[slot].texture) {
        *out = t->AsInterface();
        (*out)->AddRef();
    }
    return D3D_OK;
}

// ---------------------------------------------------------------------------------------
// Transforms, material, lights, clip planes, viewport, scissor

HRESULT Device::SetTransform(D3DTRANSFORMSTATETYPE state, CONST D3DMATRIX* matrix)
{
    if (!matrix || !IsTransform(state)) return D3DERR_INVALIDCALL;
    if (recording_) {
        recording_->values.transforms[state] = *matrix;
        recording_->mask.transforms.set(state);
        return D3D_OK;
    }
    // Unlike the render states, matrices are not compared with the old value, so each successful
    // live call marks the fixed-function state dirty.
    state_.transforms[state] = *matrix;
    dirty_ |= kDirtyFixedFunction;
    return D3D_OK;
}

HRESULT Device::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix)
{
    if (!matrix || !IsTransform(state)) return D3DERR_INVALIDCALL;
    *matrix = state_.transforms[state];
    return D3D_OK;
}

// With D3D's row vectors, v x (matrix x M) equals (v x matrix) x M, so the new matrix acts on a
// point first. If M scales by 2 and matrix moves x by 5, x = 1 becomes (1 + 5) x 2 = 12.
HRESULT Device::MultiplyTransform(D3DTRANSFORMSTATETYPE state, CONST D3DMATRIX* matrix)
{
    if (!matrix || !IsTransform(state)) return D3DERR_INVALIDCALL;
    // The new matrix multiplies from the left: M' = matrix x M.
    D3DMATRIX product = Multiply(*matrix, state_.transforms[state]);
    // Going through SetTransform keeps the recording and dirty-flag rules in one place. The
    // product is a local, which is fine because SetTransform copies the matrix by value.
    return SetTransform(state, &product);
}

HRESULT Device::SetMaterial(CONST D3DMATERIAL9* material)
{
    if (!material) return D3DERR_INVALIDCALL;
    if (recording_) {
        recording_->values.material = *material;
        recording_->mask.material = true;
        return D3D_OK;
    }
    state_.material = *material;
    dirty_ |= kDirtyFixedFunction;
    return D3D_OK;
}

HRESULT Device::GetMaterial(D3DMATERIAL9* material)
{
    if (!material) return D3DERR_INVALIDCALL;
    *material = state_.material;
    return D3D_OK;
}

HRESULT Device::SetLight(DWORD index, CONST D3DLIGHT9* light)
{
    // The light types run from D3DLIGHT_POINT (1) to D3DLIGHT_DIRECTIONAL (3), so a zeroed
    // D3DLIGHT9 with type 0 is refused.
    if (!light || light->Type < D3DLIGHT_POINT || light->Type > D3DLIGHT_DIRECTIONAL) return D3DERR_INVALIDCALL;
    if (light->Range < 0.0f) return D3DERR_INVALIDCALL;
    DeviceState& target = recording_ ? recording_->values : state_;
    // An existing slot is kept and a missing one is created disabled. Replacing a light's
    // parameters therefore does not switch it on or off.
    auto [it, inserted] = target.lights.try_emplace(index);
    (void)inserted;
    it->second.light = *light;
    if (recording_) {
        // Only the parameters are marked as held, not the enable flag. Applying a block that
        // recorded just this call leaves the light's on or off state as the device has it.
        recording_->mask.lights[index] = true;
        return D3D_OK;
    }
    dirty_ |= kDirtyFixedFunction;
    return D3D_OK;
}

HRESULT Device::GetLight(DWORD index, D3DLIGHT9* light)
{
    if (!light) return D3DERR_INVALIDCALL;
    auto it = state_.lights.find(index);
    // Lights are sparse, so an index that was never set or enabled has no slot and is reported as
    // an error. The lookup uses find rather than operator[] so that asking does not create one.
    if (it == state_.lights.end()) return D3DERR_INVALIDCALL;
    *light = it->second.light;
    return D3D_OK;
}

// Switches a light on or off in the device or the open block. The parameters of a light that
// already has a slot there are left untouched.
HRESULT Device::LightEnable(DWORD index, BOOL enable)
{
    DeviceState& target = recording_ ? recording_->values : state_;
    auto [it, inserted] = target.lights.try_emplace(index);
    if (inserted) {
        // Enabling a light never set gives it the default light's parameters.
        it->second.light = DefaultLight();
        if (recording_) recording_->mask.lights[index] = true;
    }
    // Any non-zero BOOL is stored as TRUE, so the stored flag has just two values.
    it->second.enabled = enable ? TRUE : FALSE;
    if (recording_) {
        recording_->mask.lightEnables[index] = true;
        return D3D_OK;
    }
    dirty_ |= kDirtyFixedFunction;
    return D3D_OK;
}

HRESULT Device::GetLightEnable(DWORD index, BOOL* enable)
{
    if (!enable) return D3DERR_INVALIDCALL;
    auto it = state_.lights.find(index);
    if (it == state_.lights.end()) return D3DERR_INVALIDCALL;
    // The API reports an enabled light as 128 (any non-zero value is true).
    *enable = it->second.enabled ? 128 : FALSE;
    return D3D_OK;
}

HRESULT Device::SetClipPlane(DWORD index, CONST float* plane)
{
    if (!plane || index >= kClipPlanes) return D3DERR_INVALIDCALL;
    // Picking the target once lets both modes share the write. Only the bookkeeping afterwards
    // differs: a mask bit for a block, a dirty flag for the device.
    DeviceState& target = recording_ ? recording_->values : state_;
    std::memcpy(target.clipPlanes[index], plane, sizeof(float) * 4);
    if (recording_) {
        recording_->mask.clipPlanes.set(index);
        return D3D_OK;
    }
    dirty_ |= kDirtyPipeline;
    return D3D_OK;
}

HRESULT Device::GetClipPlane(DWORD index, float* plane)
{
    if (!plane || index >= kClipPlanes) return D3DERR_INVALIDCALL;
    std::memcpy(plane, state_.clipPlanes[index], sizeof(float) * 4);
    return D3D_OK;
}

// Checks the rectangle and depth range before storing them. The checks also run while recording,
// against the render target bound at that moment, and not again when the block is applied.
HRESULT Device::SetViewport(CONST D3DVIEWPORT9* viewport)
{
    if (!viewport) return D3DERR_INVALIDCALL;
    Surface* target = renderTargets_[0].get();
    // The sums are made in 64 bits because 32-bit addition could wrap. With X = 4294967295 and
    // Width = 2, a 32-bit sum would be 1 and seem to fit, while here it is 4294967297 and is
    // refused. With no target bound the bounds test is skipped.
    if (target && (std::uint64_t(viewport->X) + viewport->Width > target->desc().Width ||
                   std::uint64_t(viewport->Y) + viewport->Height > target->desc().Height))
        return D3DERR_INVALIDCALL;
    // The depth tests are written as a negated range so that NaN fails too: each comparison with
    // NaN is false, and the negation turns that into a refusal.
    if (viewport->Width == 0 || viewport->Height == 0 || !(viewport->MinZ >= 0.0f && viewport->MinZ <= 1.0f) ||
        !(viewport->MaxZ >= 0.0f && viewport->MaxZ <= 1.0f))
        return D3DERR_INVALIDCALL;
    if (recording_) {
        recording_->values.viewport = *viewport;
        recording_->mask.viewport = true;
        return D3D_OK;
    }
    state_.viewport = *viewport;
    dirty_ |= kDirtyPipeline;
    return D3D_OK;
}

HRESULT Device::GetViewport(D3DVIEWPORT9* viewport)
{
    if (!viewport) return D3DERR_INVALIDCALL;
    *viewport = state_.viewport;
    return D3D_OK;
}

HRESULT Device::SetScissorRect(CONST RECT* rect)
{
    if (!rect) return D3DERR_INVALIDCALL;
    // The rectangle is stored as given, without comparing it to the render target's size as
    // SetViewport does.
    if (recording_) {
        recording_->values.scissor = *rect;
        recording_->mask.scissor = true;
        return D3D_OK;
    }
    state_.scissor = *rect;
    dirty_ |= kDirtyPipeline;
    return D3D_OK;
}

HRESULT Device::GetScissorRect(RECT* rect)
{
    if (!rect) return D3DERR_INVALIDCALL;
    *rect = state_.scissor;
    return D3D_OK;
}

HRESULT Device::SetClipStatus(CONST D3DCLIPSTATUS9* status)
{
    // Clip status tracking is not implemented.
    return status ? D3DERR_NOTAVAILABLE : D3DERR_INVALIDCALL;
}

HRESULT Device::GetClipStatus(D3DCLIPSTATUS9* status)
{
    // A null pointer is reported as a bad call and a valid one as an unavailable feature. The
    // structure is not written in either case.
    return status ? D3DERR_NOTAVAILABLE : D3DERR_INVALIDCALL;
}

// ---------------------------------------------------------------------------------------
// Vertex formats and shaders

HRESULT Device::CreateVertexDeclaration(CONST D3DVERTEXELEMENT9* elements, IDirect3DVertexDeclaration9** out)
{
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    std::vector<D3DVERTEXELEMENT9> parsed;
    // Parsing fills a local vector first, so a bad element list returns before anything is
    // allocated and leaves the caller's pointer null.
    if (!ParseDeclaration(elements, &parsed)) return D3DERR_INVALIDCALL;
    // The last argument is the FVF code the declaration stands for. It is 0 for one built from
    // elements, and SetVertexDeclaration later copies that value into the state.
    auto* decl = new VertexDeclaration(this, std::move(parsed), 0);
    decl->AddRef();
    *out = decl;
    return D3D_OK;
}

HRESULT Device::SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration)
{
    auto* decl = declaration ? dynamic_cast<VertexDeclaration*>(declaration) : nullptr;
    if (declaration && (!decl || decl->device() != this)) return D3DERR_INVALIDCALL;
    DeviceState& target = recording_ ? recording_->values : state_;
    target.declaration.Reset(decl);
    // Declaration and FVF change together. Setting one that came from SetFVF brings its code back,
    // while one made by CreateVertexDeclaration, or null, makes GetFVF report 0.
    target.fvf = decl ? decl->fvf() : 0;
    if (recording_) {
        recording_->mask.vertexFormat = true;
        return D3D_OK;
    }
    dirty_ |= kDirtyVertexLayout | kDirtyFixedFunction;
    return D3D_OK;
}

HRESULT Device::GetVertexDeclaration(IDirect3DVertexDeclaration9** out)
{
    // After SetFVF this returns the declaration generated for that code, because both setters
    // store into the same field.
    if (!out) return D3DERR_INVALIDCALL;
    *out = state_.declaration.get();
    if (*out) (*out)->AddRef();
    return D3D_OK;
}

HRESULT Device::SetFVF(DWORD fvf)
{
    if (fvf == 0) {
        // FVF 0 leaves the current declaration in place.
        return D3D_OK;
    }
    // Each FVF code is turned into a declaration once per device and kept in this map. Repeated
    // calls then yield the same object, which the pointer comparison below relies on. A code that
    // cannot be converted adds no entry.
    auto it = fvfDeclarations_.find(fvf);
    if (it == fvfDeclarations_.end()) {
        std::vector<D3DVERTEXELEMENT9> elements;
        if (!DeclarationFromFvf(fvf, &elements)) return D3DERR_INVALIDCALL;
        it = fvfDeclarations_.emplace(fvf, InternalRef<VertexDeclaration>(new VertexDeclaration(this, std::move(elements), fvf))).first;
    }
    DeviceState& target = recording_ ? recording_->values : state_;
    // Both fields must match before the call is skipped. When recording there is no shortcut,
    // since the mask has to be set even if the block already holds the same format.
    if (!recording_ && target.fvf == fvf && target.declaration.get() == it->second.get()) return D3D_OK;
    target.declaration.Reset(it->second.get());
    target.fvf = fvf;
    if (recording_) {
        recording_->mask.vertexFormat = true;
        return D3D_OK;
    }
    dirty_ |= kDirtyVertexLayout | kDirtyFixedFunction;
    return D3D_OK;
}

HRESULT Device::GetFVF(DWORD* fvf)
{
    if (!fvf) return D3DERR_INVALIDCALL;
    *fvf = state_.fvf;
    return D3D_OK;
}

HRESULT Device::SetVertexShader(IDirect3DVertexShader9* shader)
{
    auto* s = shader ? dynamic_cast<VertexShader*>(shader) : nullptr;
    // The cast refuses an object of another class, and the device test refuses a shader created by
    // a different device. Null passes and clears the shader.
    if (shader && (!s || s->device() != this)) return D3DERR_INVALIDCALL;
    if (recording_) {
        recording_->values.vertexShader.Reset(s);
        recording_->mask.vertexShader = true;
        return D3D_OK;
    }
    // Shaders are compared by identity, so two objects made from the same bytecode count as a
    // change.
    if (state_.vertexShader.get() == s) return D3D_OK;
    state_.vertexShader.Reset(s);
    dirty_ |= kDirtyShaders;
    return D3D_OK;
}

HRESULT Device::GetVertexShader(IDirect3DVertexShader9** out)
{
    if (!out) return D3DERR_INVALIDCALL;
    *out = state_.vertexShader.get();
    if (*out) (*out)->AddRef();
    return D3D_OK;
}

HRESULT Device::SetPixelShader(IDirect3DPixelShader9* shader)
{
    auto* s = shader ? dynamic_cast<PixelShader*>(shader) : nullptr;
    if (shader && (!s || s->device() != this)) return D3DERR_INVALIDCALL;
    if (recording_) {
        recording_->values.pixelShader.Reset(s);
        recording_->mask.pixelShader = true;
        return D3D_OK;
    }
    if (state_.pixelShader.get() == s) return D3D_OK;
    state_.pixelShader.Reset(s);
    dirty_ |= kDirtyShaders;
    return D3D_OK;
}

HRESULT Device::GetPixelShader(IDirect3DPixelShader9** out)
{
    if (!out) return D3DERR_INVALIDCALL;
    *out = state_.pixelShader.get();
    if (*out) (*out)->AddRef();
    return D3D_OK;
}

namespace {

// Shader constants: one setter/getter shape for every register file.
template <class T, std::size_t N, std::size_t Width, std::size_t Bits>
HRESULT SetConstants(T (&file)[N][Width], std::bitset<Bits>* mask, UINT start, const T* data, UINT count)
{
    // Adding in 64 bits keeps a huge start from wrapping past the test. For 256 registers, start
    // 250 with count 6 ends exactly at 256 and passes, while count 7 is refused. Nothing is
    // written on failure, so a range is never partly stored.
    if (!data || std::uint64_t(start) + count > N) return D3DERR_INVALIDCALL;
    // The count is in registers, not components. Two float registers copy 2 x 4 x 4 = 32 bytes.
    std::memcpy(file[start], data, sizeof(T) * Width * count);
    // The mask is null for live writes. When recording, one bit is set per register, so applying
    // the block leaves neighbouring registers alone.
    if (mask)
        for (UINT i = 0; i < count; ++i) mask->set(start + i);
    return D3D_OK;
}

// Reads a range of registers under the same bounds rule as SetConstants. The array's dimensions
// are deduced from its type, so the limit cannot drift from the declaration.
template <class T, std::size_t N, std::size_t Width>
HRESULT GetConstants(const T (&file)[N][Width], UINT start, T* data, UINT count)
{
    if (!data || std::uint64_t(start) + count > N) return D3DERR_INVALIDCALL;
    std::memcpy(data, file[start], sizeof(T) * Width * count);
    return D3D_OK;
}

// Bool registers hold one value each rather than four, which is why they need their own pair of
// helpers.
template <std::size_t N, std::size_t Bits>
HRESULT SetBools(BOOL (&file)[N], std::bitset<Bits>* mask, UINT start, const BOOL* data, UINT count)
{
    if (!data || std::uint64_t(start) + count > N) return D3DERR_INVALIDCALL;
    for (UINT i = 0; i < count; ++i) {
        // Input is normalised to TRUE or FALSE, so GetBools may return 1 where the caller passed
        // 5.
        file[start + i] = data[i] ? TRUE : FALSE;
        if (mask) mask->set(start + i);
    }
    return D3D_OK;
}

template <std::size_t N>
HRESULT GetBools(const BOOL (&file)[N], UINT start, BOOL* data, UINT count)
{
    if (!data || std::uint64_t(start) + count > N) return D3DERR_INVALIDCALL;
    std::memcpy(data, &file[start], sizeof(BOOL) * count);
    return D3D_OK;
}

}  // namespace

// Generates the six constant methods of one shader stage. A bare nullptr would not let the
// compiler deduce the mask's size, hence the casts. For the float files the size comes from the
// array: 256 registers of 16 bytes are 4096 bytes, and 4096 / 16 gives 256 again; the pixel file
// gives 224.
#define D3D9_CONSTANT_SETTERS(Stage, prefix)                                                                  \
    HRESULT Device::Set##Stage##ShaderConstantF(UINT start, CONST float* data, UINT count)                    \
    {                                                                                                         \
        if (recording_)                                                                                       \
            return SetConstants(recording_->values.prefix##Float, &recording_->mask.prefix##Float, start, data, count); \
        return SetConstants(state_.prefix##Float, static_cast<std::bitset<sizeof(state_.prefix##Float) / 16>*>(nullptr), start, data, count); \
    }                                                                                                         \
    HRESULT Device::Get##Stage##ShaderConstantF(UINT start, float* data, UINT count)                          \
    {                                                                                                         \
        return GetConstants(state_.prefix##Float, start, data, count);                                        \
    }                                                                                                         \
    HRESULT Device::Set##Stage##ShaderConstantI(UINT start, CONST int* data, UINT count)                      \
    {                                                                                                         \
        if (recording_)                                                                                       \
            return SetConstants(recording_->values.prefix##Int, &recording_->mask.prefix##Int, start, data, count); \
        return SetConstants(state_.prefix##Int, static_cast<std::bitset<kIntConstants>*>(nullptr), start, data, count); \
    }                                                                                                         \
    HRESULT Device::Get##Stage##ShaderConstantI(UINT start, int* data, UINT count)                            \
    {                                                                                                         \
        return GetConstants(state_.prefix##Int, start, data, count);                                          \
    }                                                                                                         \
    HRESULT Device::Set##Stage##ShaderConstantB(UINT start, CONST BOOL* data, UINT count)                     \
    {                                                                                                         \
        if (recording_)                                                                                       \
            return SetBools(recording_->values.prefix##Bool, &recording_->mask.prefix##Bool, start, data, count); \
        return SetBools(state_.prefix##Bool, static_cast<std::bitset<kBoolConstants>*>(nullptr), start, data, count); \
    }                                                                                                         \
    HRESULT Device::Get##Stage##ShaderConstantB(UINT start, BOOL* data, UINT count)                           \
    {                                                                                                         \
        return GetBools(state_.prefix##Bool, start, data, count);                                             \
    }

// The second argument is pasted onto Float, Int and Bool, so the vs and ps member names in
// DeviceState and StateMask must keep matching each other.
D3D9_CONSTANT_SETTERS(Vertex, vs)
D3D9_CONSTANT_SETTERS(Pixel, ps)
#undef D3D9_CONSTANT_SETTERS

// ---------------------------------------------------------------------------------------
// Streams and indices

HRESULT Device::SetStreamSource(UINT stream, IDirect3DVertexBuffer9* data, UINT offset, UINT stride)
{
    if (stream >= kStreams) return D3DERR_INVALIDCALL;
    auto* vb = data ? dynamic_cast<VertexBuffer*>(data) : nullptr;
    if (data && (!vb || vb->device() != this)) return D3DERR_INVALIDCALL;
    // The low two bits must be clear: offset 8 passes and offset 6 is refused. The test is skipped
    // when unbinding, where the offset is discarded anyway.
    if (vb && (offset & 3)) return D3DERR_INVALIDCALL;  // offsets are DWORD-aligned
    if (stride > type_.caps.MaxStreamStride) return D3DERR_INVALIDCALL;
    DeviceState& target = recording_ ? recording_->values : state_;
    StreamBinding& s = target.streams[stream];
    // Buffer, offset and stride must all match, since moving the offset within the same buffer is
    // a real change. A recorded call goes on regardless so that its mask bit gets set.
    if (!recording_ && s.buffer.get() == vb && s.offset == offset && s.stride == stride) return D3D_OK;
    s.buffer.Reset(vb);
    // Unbinding resets offset and stride, so GetStreamSource reports zeros for an empty stream
    // whatever the caller passed along with null.
    s.offset = vb ? offset : 0;
    s.stride = vb ? stride : 0;
    if (recording_) {
        recording_->mask.streams.set(stream);
        return D3D_OK;
    }
    dirty_ |= kDirtyVertexLayout;
    return D3D_OK;
}

HRESULT Device::GetStreamSource(UINT stream, IDirect3DVertexBuffer9** data, UINT* offset, UINT* stride)
{
    // All three outputs are required and checked up front, so a failing call writes none of them
    // and takes no reference.
    if (!data || !offset || !stride || stream >= kStreams) return D3DERR_INVALIDCALL;
    const StreamBinding& s = state_.streams[stream];
    *data = s.buffer.get();
    if (*data) (*data)->AddRef();
    *offset = s.offset;
    *stride = s.stride;
    return D3D_OK;
}

HRESULT Device::SetStreamSourceFreq(UINT stream, UINT setting)
{
    if (stream >= kStreams) return D3DERR_INVALIDCALL;
    // Instancing is not implemented: only the plain frequency 1 draws.
    if (setting != 1) return D3DERR_NOTAVAILABLE;
    DeviceState& target = recording_ ? recording_->values : state_;
    target.streamFrequency[stream] = setting;
    // The bit makes the block carry this stream's frequency even though 1 is the one value that
    // can get here.
    if (recording_) recording_->mask.streamFrequency.set(stream);
    return D3D_OK;
}

HRESULT Device::GetStreamSourceFreq(UINT stream, UINT* setting)
{
    if (!setting || stream >= kStreams) return D3DERR_INVALIDCALL;
    *setting = state_.streamFrequency[stream];
    return D3D_OK;
}

HRESULT Device::SetIndices(IDirect3DIndexBuffer9* data)
{
    auto* ib = data ? dynamic_cast<IndexBuffer*>(data) : nullptr;
    if (data && (!ib || ib->device() != this)) return D3DERR_INVALIDCALL;
    DeviceState& target = recording_ ? recording_->values : state_;
    // Null is accepted and drops the binding, after which GetIndices succeeds with a null result.
    target.indices.Reset(ib);
    if (recording_) recording_->mask.indices = true;
    return D3D_OK;
}

HRESULT Device::GetIndices(IDirect3DIndexBuffer9** out)
{
    if (!out) return D3DERR_INVALIDCALL;
    *out = state_.indices.get();
    if (*out) (*out)->AddRef();
    return D3D_OK;
}

// ---------------------------------------------------------------------------------------
// State blocks

HRESULT Device::BeginStateBlock()
{
    // Recording does not nest. A second call is refused and the block already open keeps
    // collecting.
    if (recording_) return D3DERR_INVALIDCALL;
    // From here until EndStateBlock, the setters that support recording write into this block
    // instead of state_. The block starts with an empty mask, so it holds just what is set in
    // between.
    recording_ = new StateBlock(this);
    return D3D_OK;
}

HRESULT Device::EndStateBlock(IDirect3DStateBlock9** out)
{
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    if (!recording_) return D3DERR_INVALIDCALL;
    StateBlock* block = recording_;
    // Clearing the pointer sends later setter calls back to the device. The block itself lives on,
    // now owned by the caller through the reference added next.
    recording_ = nullptr;
    block->AddRef();
    *out = block;
    return D3D_OK;
}

// Builds a block from a predefined set of states and fills it at once with the device's current
// values. It cannot be used while another block is being recorded, as Capture would refuse too.
HRESULT Device::CreateStateBlock(D3DSTATEBLOCKTYPE type, IDirect3DStateBlock9** out)
{
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    if (recording_) return D3DERR_INVALIDCALL;
    auto* block = new StateBlock(this);
    switch (type) {
    case D3DSBT_ALL: block->mask.SetAll(); break;
    case D3DSBT_PIXELSTATE: block->mask.SetPixelStates(); break;
    case D3DSBT_VERTEXSTATE: block->mask.SetVertexStates(); break;
    // The block has not been handed out or referenced yet, so it can be deleted directly.
    default: delete block; return D3DERR_INVALIDCALL;
    }
    // Lights live in a map without a fixed range, so they are listed one by one here. A light
    // first created after this point is not part of the block, and a pixel-state block holds none.
    if (type != D3DSBT_PIXELSTATE) {
        // The lights that exist now.
        for (const auto& [index, slot] : state_.lights) {
            block->mask.lights[index] = true;
            block->mask.lightEnables[index] = true;
        }
    }
    block->AddRef();
    // The mask must be complete before this call, because Capture copies just the states marked in
    // it.
    block->Capture();
    *out = block;
    return D3D_OK;
}

namespace {

// Copies the masked states from one state to another (Capture: device to block).
void CopyMasked(const StateMask& mask, const DeviceState& from, DeviceState& to)
{
    // Unmasked states in the destination are left as they are. The same routine serves both
    // directions, so a state added to DeviceState and StateMask needs its copy here to be both
    // captured and applied.
    for (int i = 0; i < kRenderStateCount; ++i)
        if (mask.renderStates.test(i)) to.renderStates[i] = from.renderStates[i];
    for (int i = 0; i < kTransformCount; ++i)
        if (mask.transforms.test(i)) to.transforms[i] = from.transforms[i];
    for (int s = 0; s < kStages; ++s)
        for (int i = 0; i < kStageStateCount; ++i)
            if (mask.stageStates[s].test(i)) to.stageStates[s][i] = from.stageStates[s][i];
    for (int s = 0; s < kSamplerSlots; ++s) {
        for (int i = 0; i < kSamplerStateCount; ++i)
            if (mask.samplerStates[s].test(i)) to.samplerStates[s][i] = from.samplerStates[s][i];
        // Set replaces the pointer and its reference together, so the destination keeps its own
        // hold on the texture.
        if (mask.textures.test(s)) to.textures[s].Set(from.textures[s].texture);
    }
    if (mask.material) to.material = from.material;
    // Parameters and enable flags are copied in separate passes because a block may hold one
    // without the other. A light missing from the source is skipped, and one missing from the
    // destination is created by operator[].
    for (const auto& [index, held] : mask.lights) {
        auto it = from.lights.find(index);
        if (it != from.lights.end()) to.lights[index].light = it->second.light;
    }
    for (const auto& [index, held] : mask.lightEnables) {
        auto it = from.lights.find(index);
        if (it != from.lights.end()) to.lights[index].enabled = it->second.enabled;
    }
    for (int i = 0; i < kClipPlanes; ++i)
        if (mask.clipPlanes.test(i)) std::memcpy(to.clipPlanes[i], from.clipPlanes[i], sizeof to.clipPlanes[i]);
    if (mask.viewport) to.viewport = from.viewport;
    if (mask.scissor) to.scissor = from.scissor;
    // The pair travels as a unit, so the FVF code still describes the declaration after the copy.
    if (mask.vertexFormat) {
        to.declaration = from.declaration;
        to.fvf = from.fvf;
    }
    if (mask.vertexShader) to.vertexShader = from.vertexShader;
    if (mask.pixelShader) to.pixelShader = from.pixelShader;
    // Each float or integer register is four 4-byte components, hence the 16 bytes copied per set
    // bit.
    for (int i = 0; i < kVertexFloatConstants; ++i)
        if (mask.vsFloat.test(i)) std::memcpy(to.vsFloat[i], from.vsFloat[i], 16);
    for (int i = 0; i < kPixelFloatConstants; ++i)
        if (mask.psFloat.test(i)) std::memcpy(to.psFloat[i], from.psFloat[i], 16);
    for (int i = 0; i < kIntConstants; ++i) {
        if (mask.vsInt.test(i)) std::memcpy(to.vsInt[i], from.vsInt[i], 16);
        if (mask.psInt.test(i)) std::memcpy(to.psInt[i], from.psInt[i], 16);
    }
    for (int i = 0; i < kBoolConstants; ++i) {
        if (mask.vsBool.test(i)) to.vsBool[i] = from.vsBool[i];
        if (mask.psBool.test(i)) to.psBool[i] = from.psBool[i];
    }
    for (int i = 0; i < kStreams; ++i) {
        if (mask.streams.test(i)) to.streams[i] = from.streams[i];
        if (mask.streamFrequency.test(i)) to.streamFrequency[i] = from.streamFrequency[i];
    }
    if (mask.indices) to.indices = from.indices;
}

}  // namespace

// Refreshes the block's values from the device without changing which states it holds. A recorded
// block can therefore be re-captured, and its recorded values are then replaced by the live ones.
HRESULT StateBlock::Capture()
{
    if (device_->recording()) return D3DERR_INVALIDCALL;
    CopyMasked(mask, device_->state(), values);
    return D3D_OK;
}

HRESULT StateBlock::Apply()
{
    // Applying writes straight to the live state, bypassing the recording redirection in the
    // setters, so it is refused while a block is open.
    if (device_->recording()) return D3DERR_INVALIDCALL;
    CopyMasked(mask, values, device_->state());
    // The copy raises no dirty flags itself, since it does not go through the setters. The device
    // has to be told afterwards that its state has changed.
    device_->StateBlockApplied();
    return D3D_OK;
}

}  // namespace d3d9
