// Lifetime, descriptions, handles, techniques and passes of the effect object.
#include "d3dx/effect/effect_object.h"

#include <cstdint>
#include <cstdlib>
#include <strings.h>

namespace d3dx_effect {

// Keeps the compiled effect data alive beside the device objects made from it, and turns what
// callers pass as handles into indices into that data. A handle is the address of one byte in
// handles_; Slot maps it back to a position, and an address outside that array is read as a name.
// CreateShaders must succeed after construction before passes are applied. Begin, then BeginPass
// or Pass, then End drive the current technique through technique_, begun_ and activePass_, which
// the other methods check before they act.
Effect::Effect(IDirect3DDevice9* device, EffectData data, int functions)
    : device_(device), data_(std::move(data)), functions_(functions)
{
    device_->AddRef();
    size_t passes = 0;
    for (const TechniqueData& t : data_.techniques) {
        // Flattens the passes of all techniques into one list, so a pass handle needs a single
        // number. With techniques of 2 and 1 passes the list is (0,0), (0,1), (1,0).
        for (size_t p = 0; p < t.passes.size(); ++p) passIndex_.push_back({&t - data_.techniques.data(), p});
        passes += t.passes.size();
    }
    // Bytes are laid out as parameters, then techniques, then passes in passIndex_ order, plus one
    // spare that no lookup resolves. With 10 parameters, 2 techniques and 3 passes, slots 0-9,
    // 10-11 and 12-14 are in use and 15 is spare. Resizing the vector later could move it and
    // invalidate the handles callers hold.
    handles_.assign(data_.parameters.size() + data_.techniques.size() + passes + 1, 0);
    if (!data_.techniques.empty()) technique_ = 0;
}

// Fills shaders_ in the order of data_.shaders, so one index from a pass or state selects both the
// description and the device object. It stops at the first failure with shaders_ shorter than
// data_.shaders; such an effect must be released, and its destructor frees the shaders already
// created.
HRESULT Effect::CreateShaders()
{
    for (const Shader& s : data_.shaders) {
        IUnknown* object = nullptr;
        HRESULT hr;
        if (s.profile.stage == shader::Stage::Pixel) {
            IDirect3DPixelShader9* ps = nullptr;
            hr = device_->CreatePixelShader(s.bytecode.data(), &ps);
            object = ps;
        } else {
            IDirect3DVertexShader9* vs = nullptr;
            hr = device_->CreateVertexShader(s.bytecode.data(), &vs);
            object = vs;
        }
        if (FAILED(hr)) return hr;
        shaders_.push_back(object);
    }
    return D3D_OK;
}

HRESULT STDMETHODCALLTYPE Effect::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_ID3DXEffect) {
        *ppv = static_cast<ID3DXEffect*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE Effect::Release()
{
    ULONG r = --refs_;
    // The destructor is private, so the last Release is how callers destroy the effect.
    if (r == 0) delete this;
    return r;
}

HRESULT STDMETHODCALLTYPE Effect::GetDesc(D3DXEFFECT_DESC* d)
{
    if (!d) return D3DERR_INVALIDCALL;
    d->Creator = "Afterimage effect compiler";
    d->Parameters = static_cast<UINT>(data_.topLevel);
    d->Techniques = static_cast<UINT>(data_.techniques.size());
    d->Functions = static_cast<UINT>(functions_);
    return D3D_OK;
}

HRESULT STDMETHODCALLTYPE Effect::GetParameterDesc(D3DXHANDLE h, D3DXPARAMETER_DESC* d)
{
    int p = ParamIndex(h, true);
    if (p < 0 || !d) return D3DERR_INVALIDCALL;
    const Parameter& q = data_.parameters[p];
    // The name and semantic point into data_, so they are valid only while the effect lives; the
    // caller must not free them.
    d->Name = q.name.c_str();
    d->Semantic = q.semantic.empty() ? nullptr : q.semantic.c_str();
    d->Class = q.cls;
    d->Type = q.ptype;
    d->Rows = q.type.Element().IsNumeric() ? q.type.rows : 0;
    d->Columns = q.type.Element().IsNumeric() ? q.type.cols : 0;
    d->Elements = static_cast<UINT>(q.type.arraySize);
    d->Annotations = static_cast<UINT>(q.annotations.size());
    d->StructMembers = static_cast<UINT>(q.structMembers);
    // The annotation flag is the parameter's own, but `shared` is recorded on top-level parameters
    // only, so a member or element takes it from its root.
    d->Flags = (q.isAnnotation ? D3DX_PARAMETER_ANNOTATION : 0) | (data_.parameters[q.root].shared ? D3DX_PARAMETER_SHARED : 0);
    // Objects and strings report the size of one pointer, since their value is passed as a
    // pointer. Numeric values and structs count 4 bytes per component: a float4x4 has 16
    // components and gives 64.
    d->Bytes = (q.type.shape == hlsl::Shape::Object && q.type.base != BaseType::Struct) || q.type.base == BaseType::String
                   ? static_cast<UINT>(sizeof(void*))
                   : ValueBytes(q);
    return D3D_OK;
}

HRESULT STDMETHODCALLTYPE Effect::GetTechniqueDesc(D3DXHANDLE h, D3DXTECHNIQUE_DESC* d)
{
    int t = TechniqueIndex(h);
    if (t < 0 || !d) return D3DERR_INVALIDCALL;
    const TechniqueData& td = data_.techniques[t];
    d->Name = td.name.c_str();
    d->Passes = static_cast<UINT>(td.passes.size());
    d->Annotations = static_cast<UINT>(td.annotations.size());
    return D3D_OK;
}

HRESULT STDMETHODCALLTYPE Effect::GetPassDesc(D3DXHANDLE h, D3DXPASS_DESC* d)
{
    const PassData* p = PassOf(h);
    if (!p || !d) return D3DERR_INVALIDCALL;
    d->Name = p->name.c_str();
    d->Annotations = static_cast<UINT>(p->annotations.size());
    // Both negative values, -1 for a NULL shader and -2 for one the pass does not set, come out as
    // a null function. A non-null pointer refers to bytecode owned by the effect.
    d->pVertexShaderFunction = p->vertexShader >= 0 ? data_.shaders[p->vertexShader].bytecode.data() : nullptr;
    d->pPixelShaderFunction = p->pixelShader >= 0 ? data_.shaders[p->pixelShader].bytecode.data() : nullptr;
    return D3D_OK;
}

D3DXHANDLE STDMETHODCALLTYPE Effect::GetParameter(D3DXHANDLE parent, UINT index)
{
    // Top-level parameters come first in data_.parameters, so without a parent the index is
    // already the parameter's index. With a parent it counts struct members or array elements, as
    // both are kept in `members`.
    if (!parent) return index < data_.topLevel ? ParamHandle(static_cast<int>(index)) : nullptr;
    int p = ParamIndex(parent, false);
    if (p < 0 || index >= data_.parameters[p].members.size()) return nullptr;
    return ParamHandle(data_.parameters[p].members[index]);
}

D3DXHANDLE STDMETHODCALLTYPE Effect::GetParameterByName(D3DXHANDLE parent, LPCSTR name)
{
    if (!name) return nullptr;
    int start = -1;
    if (parent) {
        start = ParamIndex(parent, false);
        if (start < 0) return nullptr;
    }
    // The name may be a path such as "light.color" or "lights[2]", taken from the top level or,
    // with a parent, from below it.
    int p = FindPath(start, name);
    return p < 0 ? nullptr : ParamHandle(p);
}

D3DXHANDLE STDMETHODCALLTYPE Effect::GetParameterBySemantic(D3DXHANDLE parent, LPCSTR semantic)
{
    if (!semantic) return nullptr;
    std::vector<int> candidates;
    if (!parent) {
        for (size_t i = 0; i < data_.topLevel; ++i) candidates.push_back(static_cast<int>(i));
    } else {
        int p = ParamIndex(parent, false);
        if (p < 0) return nullptr;
        candidates = data_.parameters[p].members;
    }
    // Semantics match without regard to case, unlike names, and the first match in declaration
    // order wins. Only direct members of the parent are searched, not deeper levels.
    for (int c : candidates)
        if (strcasecmp(data_.parameters[c].semantic.c_str(), semantic) == 0) return ParamHandle(c);
    return nullptr;
}

D3DXHANDLE STDMETHODCALLTYPE Effect::GetParameterElement(D3DXHANDLE h, UINT index)
{
    int p = ParamIndex(h, false);
    // The array check is needed because `members` also lists struct fields, which GetParameter
    // would return for the same index.
    if (p < 0 || !data_.parameters[p].type.IsArray() || index >= data_.parameters[p].members.size()) return nullptr;
    return ParamHandle(data_.parameters[p].members[index]);
}

D3DXHANDLE STDMETHODCALLTYPE Effect::GetTechnique(UINT index)
{
    return index < data_.techniques.size() ? TechniqueHandle(static_cast<int>(index)) : nullptr;
}

D3DXHANDLE STDMETHODCALLTYPE Effect::GetTechniqueByName(LPCSTR name)
{
    if (!name) return nullptr;
    for (size_t i = 0; i < data_.techniques.size(); ++i)
        if (data_.techniques[i].name == name) return TechniqueHandle(static_cast<int>(i));
    return nullptr;
}

D3DXHANDLE STDMETHODCALLTYPE Effect::GetPass(D3DXHANDLE technique, UINT index)
{
    int t = TechniqueIndex(technique);
    if (t < 0 || index >= data_.techniques[t].passes.size()) return nullptr;
    return PassHandle(t, index);
}

D3DXHANDLE STDMETHODCALLTYPE Effect::GetPassByName(D3DXHANDLE technique, LPCSTR name)
{
    int t = TechniqueIndex(technique);
    if (t < 0 || !name) return nullptr;
    const auto& passes = data_.techniques[t].passes;
    for (size_t i = 0; i < passes.size(); ++i)
        if (passes[i].name == name) return PassHandle(t, i);
    return nullptr;
}

D3DXHANDLE STDMETHODCALLTYPE Effect::GetAnnotation(D3DXHANDLE object, UINT index)
{
    const std::vector<int>* list = AnnotationsOf(object);
    if (!list || index >= list->size()) return nullptr;
    return ParamHandle((*list)[index]);
}

D3DXHANDLE STDMETHODCALLTYPE Effect::GetAnnotationByName(D3DXHANDLE object, LPCSTR name)
{
    const std::vector<int>* list = AnnotationsOf(object);
    if (!list || !name) return nullptr;
    // Compares the annotation's own name exactly; paths are not followed here.
    for (int a : *list)
        if (data_.parameters[a].name == name) return ParamHandle(a);
    return nullptr;
}

HRESULT STDMETHODCALLTYPE Effect::GetPool(ID3DXEffectPool** pool)
{
    if (!pool) return D3DERR_INVALIDCALL;
    *pool = pool_;
    // The caller receives its own reference and must release it. An effect without a pool succeeds
    // with a null result.
    if (pool_) pool_->AddRef();
    return D3D_OK;
}

HRESULT STDMETHODCALLTYPE Effect::SetTechnique(D3DXHANDLE h)
{
    int t = TechniqueIndex(h);
    // The technique is fixed between Begin and End, because activePass_ is an index into the
    // current technique's passes and would otherwise select a pass of another one.
    if (t < 0 || begun_) return D3DERR_INVALIDCALL;
    technique_ = t;
    return D3D_OK;
}

D3DXHANDLE STDMETHODCALLTYPE Effect::GetCurrentTechnique()
{
    return technique_ >= 0 ? TechniqueHandle(technique_) : nullptr;
}

HRESULT STDMETHODCALLTYPE Effect::ValidateTechnique(D3DXHANDLE h)
{
    int t = TechniqueIndex(h);
    if (t < 0) return D3DERR_INVALIDCALL;
    // Its shaders exist (they were created with the effect); the device must also run
    // their versions.
    D3DCAPS9 caps{};
    if (FAILED(device_->GetDeviceCaps(&caps))) return D3DERR_INVALIDCALL;
    for (const PassData& p : data_.techniques[t].passes)
        for (int index : {p.vertexShader, p.pixelShader}) {
            if (index < 0) continue;
            const hlsl::Profile& profile = data_.shaders[index].profile;
            DWORD have = profile.stage == shader::Stage::Pixel ? caps.PixelShaderVersion : caps.VertexShaderVersion;
            DWORD need = (static_cast<DWORD>(profile.major) << 8) | static_cast<DWORD>(profile.minor);
            // Caps versions carry a shader type marker in the high word, so only the low word is
            // compared. A 3.0 profile needs 0x0300; caps of 0xFFFF0300 mask to 0x0300 and pass,
            // while 0xFFFF0200 gives 0x0200 and fails.
            if ((have & 0xFFFF) < need) return D3DERR_INVALIDCALL;
        }
    return D3D_OK;
}

HRESULT STDMETHODCALLTYPE Effect::FindNextValidTechnique(D3DXHANDLE h, D3DXHANDLE* next)
{
    if (!next) return D3DERR_INVALIDCALL;
    int start = 0;
    if (h) {
        int t = TechniqueIndex(h);
        if (t < 0) return D3DERR_INVALIDCALL;
        start = t + 1;
    }
    if (start >= static_cast<int>(data_.techniques.size())) {
        *next = nullptr;
        return S_FALSE;
    }
    *next = TechniqueHandle(start);
    return D3D_OK;
}

BOOL STDMETHODCALLTYPE Effect::IsParameterUsed(D3DXHANDLE h, D3DXHANDLE technique)
{
    int p = ParamIndex(h, false);
    int t = TechniqueIndex(technique);
    if (p < 0 || t < 0) return FALSE;
    // Uses are recorded against root parameters, so asking about a member or element answers for
    // the whole top-level value.
    int root = data_.parameters[p].root;
    for (const PassData& pass : data_.techniques[t].passes) {
        for (const StateOp& s : pass.states)
            if (s.parameter == root) return TRUE;
        for (int sh : {pass.vertexShader, pass.pixelShader}) {
            if (sh < 0) continue;
            for (const ConstantUse& c : data_.shaders[sh].constants)
                if (c.parameter == root) return TRUE;
            // A texture is read through a sampler, so it counts as used when a shader's sampler
            // names it as its texture, even though no constant refers to it.
            for (const SamplerUse& s : data_.shaders[sh].samplers)
                if (s.parameter == root || data_.parameters[s.parameter].samplerTexture == root) return TRUE;
        }
    }
    return FALSE;
}

HRESULT STDMETHODCALLTYPE Effect::Begin(UINT* passes, DWORD flags)
{
    // Begin does not nest: a second call fails until End, or a lost device, has closed the first.
    if (technique_ < 0 || begun_) return D3DERR_INVALIDCALL;
    if (passes) *passes = static_cast<UINT>(data_.techniques[technique_].passes.size());
    if (!(flags & D3DXFX_DONOTSAVESTATE)) Save(flags);
    begun_ = true;
    return D3D_OK;
}

HRESULT STDMETHODCALLTYPE Effect::BeginPass(UINT pass)
{
    // Requires the previous pass to be ended first; Pass is the form that switches directly from
    // one pass to another.
    if (!begun_ || activePass_ >= 0 || pass >= data_.techniques[technique_].passes.size()) return D3DERR_INVALIDCALL;
    return Apply(static_cast<int>(pass));
}

HRESULT STDMETHODCALLTYPE Effect::CommitChanges()
{
    if (activePass_ < 0) return D3DERR_INVALIDCALL;
    // Values set by other effects of the pool must arrive before the states and constants below
    // are sent, or the draw would use old ones.
    Pull();
    const PassData& p = ActivePass();
    // Only states that read a parameter are sent again, since a fixed value cannot have changed
    // since the pass was applied.
    for (const StateOp& s : p.states)
        if (s.parameter >= 0) ApplyState(s);
    SendShaderInputs(p);
    return D3D_OK;
}

HRESULT STDMETHODCALLTYPE Effect::EndPass()
{
    if (activePass_ < 0) return D3DERR_INVALIDCALL;
    // Only closes the pass for this object; the device keeps the pass's states until End restores
    // them or something else sets them.
    activePass_ = -1;
    return D3D_OK;
}

HRESULT STDMETHODCALLTYPE Effect::Pass(UINT pass)
{
    if (!begun_ || pass >= data_.techniques[technique_].passes.size()) return D3DERR_INVALIDCALL;
    // Drops a pass still active, so callers may go from pass to pass without EndPass.
    activePass_ = -1;
    return Apply(static_cast<int>(pass));
}

HRESULT STDMETHODCALLTYPE Effect::End()
{
    if (!begun_) return D3DERR_INVALIDCALL;
    // A pass left open is closed here, so End is valid without a preceding EndPass.
    activePass_ = -1;
    begun_ = false;
    Restore();
    return D3D_OK;
}

HRESULT STDMETHODCALLTYPE Effect::GetDevice(IDirect3DDevice9** device)
{
    if (!device) return D3DERR_INVALIDCALL;
    *device = device_;
    device_->AddRef();
    return D3D_OK;
}

HRESULT STDMETHODCALLTYPE Effect::OnLostDevice()
{
    if (begun_) {
        activePass_ = -1;
        begun_ = false;
        DropSaved();
    }
    // Default-pool textures die with the device's reset; a reference kept here would
    // keep one alive and make that Reset fail. Parameters holding one become empty.
    for (Parameter& p : data_.parameters)
        if (p.texture && InDefaultPool(p.texture)) {
            p.texture->Release();
            p.texture = nullptr;
            // The texture is cleared before this call so that the empty value is what the pool
            // receives. The index comes from the element's position in the vector.
            Push(static_cast<int>(&p - data_.parameters.data()));  // the pool lets go of it too
        }
    return D3D_OK;
}

bool Effect::InDefaultPool(IDirect3DBaseTexture9* texture)
{
    D3DSURFACE_DESC desc{};
    switch (texture->GetType()) {
    case D3DRTYPE_TEXTURE:
        // Level 0 is enough, as all levels of a texture live in the same pool.
        static_cast<IDirect3DTexture9*>(texture)->GetLevelDesc(0, &desc);
        break;
    case D3DRTYPE_CUBETEXTURE:
        static_cast<IDirect3DCubeTexture9*>(texture)->GetLevelDesc(0, &desc);
        break;
    default:
        return false;
    }
    return desc.Pool == D3DPOOL_DEFAULT;
}

Effect::~Effect()
{
    DropSaved();
    for (IUnknown* s : shaders_)
        if (s) s->Release();
    for (Parameter& p : data_.parameters)
        if (p.texture) p.texture->Release();
    if (manager_) manager_->Release();
    if (pool_) pool_->Release();
    // The device reference goes last, after the saved state, shaders and textures that belong to
    // the device have been let go.
    device_->Release();
}

HRESULT STDMETHODCALLTYPE Effect::SetStateManager(LPD3DXEFFECTSTATEMANAGER manager)
{
    // The new manager is referenced before the old one is released, so setting the same manager
    // again cannot destroy it in between.
    if (manager) manager->AddRef();
    if (manager_) manager_->Release();
    manager_ = manager;
    return D3D_OK;
}

HRESULT STDMETHODCALLTYPE Effect::GetStateManager(LPD3DXEFFECTSTATEMANAGER* manager)
{
    if (!manager) return D3DERR_INVALIDCALL;
    *manager = manager_;
    if (manager_) manager_->AddRef();
    return D3D_OK;
}

HRESULT STDMETHODCALLTYPE Effect::CloneEffect(LPDIRECT3DDEVICE9 device, ID3DXEffect** effect)
{
    if (!device || !effect) return D3DERR_INVALIDCALL;
    *effect = nullptr;
    // Takes the pool's latest values first, so the copy starts from what this effect would use
    // now.
    Pull();
    EffectData copy = data_;
    // Copying the data duplicates raw texture pointers. Each copy needs its own reference, because
    // both destructors release theirs.
    for (Parameter& p : copy.parameters)
        if (p.texture) p.texture->AddRef();
    Effect* e = new Effect(device, std::move(copy), functions_);
    // The index fits the clone because its techniques are copied unchanged. The open Begin state
    // and the state manager are not carried over, and the clone has handles of its own.
    e->technique_ = technique_;
    HRESULT hr = e->CreateShaders();
    if (SUCCEEDED(hr) && pool_ && !e->JoinPool(pool_)) hr = D3DERR_INVALIDCALL;
    if (FAILED(hr)) {
        // Dropping the only reference runs the destructor, which also gives back the texture
        // references added above.
        e->Release();
        return hr;
    }
    *effect = e;
    return D3D_OK;
}

D3DXHANDLE Effect::PassHandle(int t, size_t p) const
{
    size_t base = data_.parameters.size() + data_.techniques.size();
    for (size_t i = 0; i < passIndex_.size(); ++i)
        if (passIndex_[i].first == static_cast<size_t>(t) && passIndex_[i].second == p) return &handles_[base + i];
    return nullptr;
}

long Effect::Slot(D3DXHANDLE h) const
{
    if (!h) return -1;
    // The argument may be a pointer to an unrelated string, so addresses are compared as integers;
    // ordering pointers from different arrays is not defined in C++.
    std::uintptr_t a = reinterpret_cast<std::uintptr_t>(h), b = reinterpret_cast<std::uintptr_t>(handles_.data());
    if (a < b || a >= b + handles_.size()) return -1;
    return static_cast<long>(a - b);
}

// Resolves a handle by its slot and anything else as a path from the top level. A handle of a
// technique or pass yields -1 instead of being read as a name, and annotations are accepted only
// when the caller allows them.
int Effect::ParamIndex(D3DXHANDLE h, bool allowAnnotations) const
{
    if (!h) return -1;
    long s = Slot(h);
    if (s >= 0) {
        if (static_cast<size_t>(s) >= data_.parameters.size()) return -1;
        if (!allowAnnotations && data_.parameters[s].isAnnotation) return -1;
        return static_cast<int>(s);
    }
    return FindPath(-1, h);
}

int Effect::TechniqueIndex(D3DXHANDLE h) const
{
    if (!h) return -1;
    long s = Slot(h);
    if (s >= 0) {
        // With 10 parameters, slot 11 is technique 1. Slot 3 gives -7 and is rejected, so a
        // parameter's handle cannot pass for a technique.
        long t = s - static_cast<long>(data_.parameters.size());
        return t >= 0 && t < static_cast<long>(data_.techniques.size()) ? static_cast<int>(t) : -1;
    }
    for (size_t i = 0; i < data_.techniques.size(); ++i)
        if (data_.techniques[i].name == h) return static_cast<int>(i);
    return -1;
}

const PassData* Effect::PassOf(D3DXHANDLE h) const
{
    if (!h) return nullptr;
    long s = Slot(h);
    if (s >= 0) {
        // With 10 parameters and 2 techniques, slot 14 is entry 2 of passIndex_, which holds the
        // technique and the pass within it.
        long i = s - static_cast<long>(data_.parameters.size() + data_.techniques.size());
        if (i < 0 || i >= static_cast<long>(passIndex_.size())) return nullptr;
        return &data_.techniques[passIndex_[i].first].passes[passIndex_[i].second];
    }
    // Pass names may repeat across techniques, so a name is looked up in the current technique
    // only.
    if (technique_ < 0) return nullptr;
    for (const PassData& p : data_.techniques[technique_].passes)
        if (p.name == h) return &p;
    return nullptr;
}

const std::vector<int>* Effect::AnnotationsOf(D3DXHANDLE h) const
{
    if (!h) return nullptr;
    long s = Slot(h);
    if (s < 0) {
        // For a name, parameters are tried before techniques, so a parameter hides a technique of
        // the same name. Passes are reached here by handle only.
        int p = FindPath(-1, h);
        if (p >= 0) return &data_.parameters[p].annotations;
        int t = TechniqueIndex(h);
        return t >= 0 ? &data_.techniques[t].annotations : nullptr;
    }
    if (static_cast<size_t>(s) < data_.parameters.size()) return &data_.parameters[s].annotations;
    if (int t = TechniqueIndex(h); t >= 0) return &data_.techniques[t].annotations;
    if (const PassData* p = PassOf(h)) return &p->annotations;
    return nullptr;
}

// Walks the path one step at a time, with `current` as the parameter reached so far.
// "lights[2].color" finds "lights" at the top level, moves to its third element, then looks for
// "color" among that element's members. An empty path returns `start`; any step that fails returns
// -1.
int Effect::FindPath(int start, const char* path) const
{
    int current = start;
    const char* s = path;
    bool first = true;
    while (*s) {
        if (*s == '[') {
            if (current < 0) return -1;
            char* end = nullptr;
            long i = std::strtol(s + 1, &end, 10);
            // Rejects "[]", a missing bracket and text after the number, such as "[2x]".
            if (!end || *end != ']' || end == s + 1) return -1;
            const Parameter& p = data_.parameters[current];
            if (!p.type.IsArray() || i < 0 || static_cast<size_t>(i) >= p.members.size()) return -1;
            current = p.members[static_cast<size_t>(i)];
            s = end + 1;
            first = false;
            continue;
        }
        if (*s == '.') {
            // A dot must follow a name or an index, so a path cannot begin with one.
            if (first) return -1;
            ++s;
        }
        const char* e = s;
        while (*e && *e != '.' && *e != '[') ++e;
        std::string name(s, e);
        if (name.empty()) return -1;
        int found = -1;
        if (current < 0) {
            // The scan runs to the end, so if names repeat the last one wins; the member search
            // below does the same.
            for (size_t i = 0; i < data_.topLevel; ++i)
                if (data_.parameters[i].name == name) found = static_cast<int>(i);
        } else {
            const Parameter& p = data_.parameters[current];
            // An array of structs must be indexed before a field is named: its members are
            // elements with names like "[2]", so "lights.color" finds nothing.
            if (!p.type.IsStruct()) return -1;
            for (int m : p.members)
                if (data_.parameters[m].name == name) found = m;
        }
        if (found < 0) return -1;
        current = found;
        s = e;
        first = false;
    }
    return current;
}

}  // namespace d3dx_effect
