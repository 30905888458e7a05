// ID3DXEffect: parameters, techniques and passes of a compiled effect applied to a device
// through its public interface only.
//
// Uploading. A pass, when applied, sends every constant and sampler its shaders read.
// While it stays active each Set* call sends the changed parameter at once (constants of
// the active shaders, textures of the samplers that read it, states that name it), so a
// value set after BeginPass/Pass reaches the draws that follow. CommitChanges sends the
// whole pass again.
#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <strings.h>
#include <vector>

#include "d3dx/effect/effect_data.h"
#include "d3dx9effect.h"
#include "windows.h"

namespace d3dx_effect {
namespace {

using hlsl::BaseType;

// Values are held as raw 32-bit words beside a base type. Float words are reinterpreted bit for
// bit, so 0x3F800000 gives 1.0, while integer words are converted by value. UInt shares the signed
// path, so 0xFFFFFFFF reads back as -1.0.
float ToFloat(DWORD bits, BaseType base)
{
    switch (base) {
    case BaseType::Bool: return bits ? 1.0f : 0.0f;
    case BaseType::Int:
    case BaseType::UInt: return static_cast<float>(static_cast<INT>(bits));
    default: {
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
    }
}

// The inverse of ToFloat for storing. An integer component takes the value truncated toward zero,
// so 2.7 is stored as 2 and -2.7 as 0xFFFFFFFE (-2). A Bool component becomes exactly 1 or 0, and
// 0.25 counts as TRUE.
DWORD FromFloat(float f, BaseType base)
{
    switch (base) {
    case BaseType::Bool: return f != 0.0f ? TRUE : FALSE;
    case BaseType::Int:
    case BaseType::UInt: return static_cast<DWORD>(static_cast<INT>(f));
    default: {
        DWORD d;
        std::memcpy(&d, &f, sizeof d);
        return d;
    }
    }
}

// Integers go straight into Int and UInt components. For a float component the number is converted
// first, so that 1 is stored as the bits 0x3F800000 and not as the word 1, which would read back
// as a tiny denormal.
DWORD FromInt(INT n, BaseType base)
{
    switch (base) {
    case BaseType::Bool: return n != 0 ? TRUE : FALSE;
    case BaseType::Int:
    case BaseType::UInt: return static_cast<DWORD>(n);
    default: return FromFloat(static_cast<float>(n), base);
    }
}

// A float component is decoded and then truncated toward zero, so 2.9 gives 2. A Bool word with
// any bit set gives 1.
INT ToInt(DWORD bits, BaseType base)
{
    switch (base) {
    case BaseType::Bool: return bits ? 1 : 0;
    case BaseType::Int:
    case BaseType::UInt: return static_cast<INT>(bits);
    default: return static_cast<INT>(ToFloat(bits, base));
    }
}

// Device state read at Begin and written back at End. The texture and shader pointers own the
// references that the device's Get calls returned, so a SavedState must be emptied through
// DropSaved and not simply overwritten. The separate shader flags tell "saved, and it was null"
// from "not saved", because a null shader has to be restored too.
struct SavedState {
    std::vector<std::pair<D3DTRANSFORMSTATETYPE, D3DMATRIX>> transforms;
    bool materialSaved = false;
    D3DMATERIAL9 material{};
    std::vector<std::pair<DWORD, D3DLIGHT9>> lights;
    std::vector<std::pair<DWORD, BOOL>> lightEnables;
    bool fvfSaved = false;
    DWORD fvf = 0;
    std::vector<std::pair<DWORD, std::array<float, 4>>> clipPlanes;
    std::vector<std::pair<D3DRENDERSTATETYPE, DWORD>> render;
    std::vector<std::pair<std::pair<DWORD, D3DSAMPLERSTATETYPE>, DWORD>> sampler;
    std::vector<std::pair<std::pair<DWORD, D3DTEXTURESTAGESTATETYPE>, DWORD>> stage;
    std::vector<std::pair<DWORD, IDirect3DBaseTexture9*>> textures;
    bool vertexShaderSaved = false, pixelShaderSaved = false;
    IDirect3DVertexShader9* vertexShader = nullptr;
    IDirect3DPixelShader9* pixelShader = nullptr;
};

// Parameters form one flat list in data_: top-level ones first, with struct members, array
// elements and annotations reached by index. A nested parameter keeps no value of its own; it
// names a root and an offset into the root's value and bases arrays, so writing a member changes
// the whole parameter's storage. The life of a technique is Begin, then BeginPass/EndPass or Pass,
// then End, tracked by begun_ and activePass_.
class Effect final : public ID3DXEffect {
public:
    // Takes over the compiled data and lays out the handles, but creates no shaders. CreateShaders
    // has to succeed before a pass is applied, because Apply indexes shaders_.
    Effect(IDirect3DDevice9* device, EffectData data, int functions)
        : device_(device), data_(std::move(data)), functions_(functions)
    {
        device_->AddRef();
        size_t passes = 0;
        for (const TechniqueData& t : data_.techniques) {
            // Flattens the passes of the techniques into one list in technique order, so a pass
            // can be named by a single position in handles_.
            for (size_t p = 0; p < t.passes.size(); ++p) passIndex_.push_back({&t - data_.techniques.data(), p});
            passes += t.passes.size();
        }
        // One byte per parameter, then per technique, then per pass, and one spare at the end that
        // names no object. With 5 parameters and techniques of 1 and 2 passes the size is 5 + 2 +
        // 3 + 1 = 11, and the last pass sits at 5 + 2 + 2 = 9. The vector must not be resized
        // afterwards, since the addresses of its bytes are the handles given to the application.
        handles_.assign(data_.parameters.size() + data_.techniques.size() + passes + 1, 0);
        // The first technique is current from the start, so Begin works without SetTechnique. With
        // no techniques technique_ stays -1 and Begin fails.
        if (!data_.techniques.empty()) technique_ = 0;
    }

    // Creates the device objects in the order of data_.shaders, so that the shader indices stored
    // in passes are valid for shaders_ as well.
    HRESULT CreateShaders()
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
            // Shaders made before the failure are already in shaders_, so releasing the effect
            // frees them.
            if (FAILED(hr)) return hr;
            shaders_.push_back(object);
        }
        return D3D_OK;
    }

    // ---- IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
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
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    // The destructor is private, so an effect can be destroyed in no other way than by its last
    // Release.
    ULONG STDMETHODCALLTYPE Release() override
    {
        ULONG r = --refs_;
        if (r == 0) delete this;
        return r;
    }

    // ---- descriptions
    HRESULT STDMETHODCALLTYPE GetDesc(D3DXEFFECT_DESC* d) override
    {
        if (!d) return D3DERR_INVALIDCALL;
        d->Creator = "Afterimage effect compiler";
        // Counts top-level parameters alone; members, elements and annotations also live in
        // data_.parameters but are reached through their owners.
        d->Parameters = static_cast<UINT>(data_.topLevel);
        d->Techniques = static_cast<UINT>(data_.techniques.size());
        d->Functions = static_cast<UINT>(functions_);
        return D3D_OK;
    }
    HRESULT STDMETHODCALLTYPE GetParameterDesc(D3DXHANDLE h, D3DXPARAMETER_DESC* d) override
    {
        // Annotations can be described and read like other parameters, hence true here; most of
        // the setters pass false so that annotations stay constant.
        int p = ParamIndex(h, true);
        if (p < 0 || !d) return D3DERR_INVALIDCALL;
        const Parameter& q = data_.parameters[p];
        // The name and semantic point into the effect's own strings, so they are valid no longer
        // than the effect is. A parameter without a semantic reports null, not an empty string.
        d->Name = q.name.c_str();
        d->Semantic = q.semantic.empty() ? nullptr : q.semantic.c_str();
        d->Class = q.cls;
        d->Type = q.ptype;
        d->Rows = q.type.Element().IsNumeric() ? q.type.rows : 0;
        d->Columns = q.type.Element().IsNumeric() ? q.type.cols : 0;
        d->Elements = static_cast<UINT>(q.type.arraySize);
        d->Annotations = static_cast<UINT>(q.annotations.size());
        d->StructMembers = static_cast<UINT>(q.structMembers);
        d->Flags = q.isAnnotation ? D3DX_PARAMETER_ANNOTATION : 0;
        // Objects other than structs, and strings, are exchanged through SetValue and GetValue as
        // a pointer, so their size is that of a pointer. Other parameters report the size of their
        // numeric storage, which is also the least buffer GetValue accepts.
        d->Bytes = (q.type.shape == hlsl::Shape::Object && q.type.base != BaseType::Struct) || q.type.base == BaseType::String
                       ? static_cast<UINT>(sizeof(void*))
                       : ValueBytes(q);
        return D3D_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTechniqueDesc(D3DXHANDLE h, D3DXTECHNIQUE_DESC* d) override
    {
        int t = TechniqueIndex(h);
        if (t < 0 || !d) return D3DERR_INVALIDCALL;
        const TechniqueData& td = data_.techniques[t];
        d->Name = td.name.c_str();
        d->Passes = static_cast<UINT>(td.passes.size());
        d->Annotations = static_cast<UINT>(td.annotations.size());
        return D3D_OK;
    }
    HRESULT STDMETHODCALLTYPE GetPassDesc(D3DXHANDLE h, D3DXPASS_DESC* d) override
    {
        const PassData* p = PassOf(h);
        if (!p || !d) return D3DERR_INVALIDCALL;
        d->Name = p->name.c_str();
        d->Annotations = static_cast<UINT>(p->annotations.size());
        // A negative index means the pass has no compiled shader for that stage, and the
        // description then gives null. Otherwise the pointer refers to bytecode owned by the
        // effect.
        d->pVertexShaderFunction = p->vertexShader >= 0 ? data_.shaders[p->vertexShader].bytecode.data() : nullptr;
        d->pPixelShaderFunction = p->pixelShader >= 0 ? data_.shaders[p->pixelShader].bytecode.data() : nullptr;
        return D3D_OK;
    }

    // ---- handles
    D3DXHANDLE STDMETHODCALLTYPE GetParameter(D3DXHANDLE parent, UINT index) override
    {
        // Without a parent the index runs over the top-level parameters. With one it runs over
        // members, which holds struct members and array elements alike.
        if (!parent) return index < data_.topLevel ? ParamHandle(static_cast<int>(index)) : nullptr;
        int p = ParamIndex(parent, false);
        if (p < 0 || index >= data_.parameters[p].members.size()) return nullptr;
        return ParamHandle(data_.parameters[p].members[index]);
    }
    D3DXHANDLE STDMETHODCALLTYPE GetParameterByName(D3DXHANDLE parent, LPCSTR name) override
    {
        if (!name) return nullptr;
        int start = -1;
        if (parent) {
            start = ParamIndex(parent, false);
            if (start < 0) return nullptr;
        }
        // With no parent the search starts at -1, the top level. A parent makes the path relative:
        // "b" below a struct finds its member, and "[1]" below an array finds its second element.
        int p = FindPath(start, name);
        return p < 0 ? nullptr : ParamHandle(p);
    }
    D3DXHANDLE STDMETHODCALLTYPE GetParameterBySemantic(D3DXHANDLE parent, LPCSTR semantic) override
    {
        // Semantics are compared without regard to case, unlike names. One level is searched, the
        // top level or the parent's direct members, and the first match in order wins.
        if (!semantic) return nullptr;
        std::vector<int> candidates;
        if (!parent) {
            for (size_t i = 0; i < data_.topLevel; ++i) candidates.push_back(static_cast<int>(i));
        } else {
            int p = ParamIndex(parent, false);
            if (p < 0) return nullptr;
            candidates = data_.parameters[p].members;
        }
        for (int c : candidates)
            if (strcasecmp(data_.parameters[c].semantic.c_str(), semantic) == 0) return ParamHandle(c);
        return nullptr;
    }
    D3DXHANDLE STDMETHODCALLTYPE GetParameterElement(D3DXHANDLE h, UINT index) override
    {
        int p = ParamIndex(h, false);
        if (p < 0 || !data_.parameters[p].type.IsArray() || index >= data_.parameters[p].members.size()) return nullptr;
        return ParamHandle(data_.parameters[p].members[index]);
    }
    D3DXHANDLE STDMETHODCALLTYPE GetTechnique(UINT index) override
    {
        return index < data_.techniques.size() ? TechniqueHandle(static_cast<int>(index)) : nullptr;
    }
    D3DXHANDLE STDMETHODCALLTYPE GetTechniqueByName(LPCSTR name) override
    {
        if (!name) return nullptr;
        for (size_t i = 0; i < data_.techniques.size(); ++i)
            if (data_.techniques[i].name == name) return TechniqueHandle(static_cast<int>(i));
        return nullptr;
    }
    D3DXHANDLE STDMETHODCALLTYPE GetPass(D3DXHANDLE technique, UINT index) override
    {
        int t = TechniqueIndex(technique);
        if (t < 0 || index >= data_.techniques[t].passes.size()) return nullptr;
        return PassHandle(t, index);
    }
    D3DXHANDLE STDMETHODCALLTYPE GetPassByName(D3DXHANDLE technique, LPCSTR name) override
    {
        int t = TechniqueIndex(technique);
        if (t < 0 || !name) return nullptr;
        const auto& passes = data_.techniques[t].passes;
        for (size_t i = 0; i < passes.size(); ++i)
            if (passes[i].name == name) return PassHandle(t, i);
        return nullptr;
    }
    D3DXHANDLE STDMETHODCALLTYPE GetAnnotation(D3DXHANDLE object, UINT index) override
    {
        const std::vector<int>* list = AnnotationsOf(object);
        if (!list || index >= list->size()) return nullptr;
        return ParamHandle((*list)[index]);
    }
    D3DXHANDLE STDMETHODCALLTYPE GetAnnotationByName(D3DXHANDLE object, LPCSTR name) override
    {
        const std::vector<int>* list = AnnotationsOf(object);
        if (!list || !name) return nullptr;
        for (int a : *list)
            if (data_.parameters[a].name == name) return ParamHandle(a);
        return nullptr;
    }

    // ---- values
    HRESULT STDMETHODCALLTYPE SetValue(D3DXHANDLE h, LPCVOID data, UINT bytes) override
    {
        // Annotations are refused here, so the writes below cannot change one.
        int p = ParamIndex(h, false);
        if (p < 0 || !data) return D3DERR_INVALIDCALL;
        Parameter& q = data_.parameters[p];
        // For a texture or a string the caller's data is a pointer to it, not its contents. The
        // pointer is copied out with memcpy, as data need not be aligned for one, and the typed
        // setter does the reference counting or string copy.
        if (q.type.IsTexture() && bytes >= sizeof(void*)) {
            IDirect3DBaseTexture9* t;
            std::memcpy(&t, data, sizeof t);
            return SetTexture(h, t);
        }
        if (q.type.base == BaseType::String && bytes >= sizeof(void*)) {
            LPCSTR s;
            std::memcpy(&s, data, sizeof s);
            return SetString(h, s);
        }
        if (!Numeric(q) || bytes == 0) return D3DERR_INVALIDCALL;
        Parameter& r = data_.parameters[q.root];
        // Whole 32-bit components are copied raw, without conversion, so the caller must supply
        // ints for int components and floats for float ones. The size is clipped to the parameter:
        // 16 bytes into a float3 copies min(4, 3) = 3 words, and 10 bytes copies 2. Components
        // beyond that keep their old values.
        size_t n = std::min<size_t>(bytes / sizeof(DWORD), q.count);
        std::memcpy(&r.value[q.offset], data, n * sizeof(DWORD));
        return Changed(q.root);
    }
    HRESULT STDMETHODCALLTYPE GetValue(D3DXHANDLE h, LPVOID data, UINT bytes) override
    {
        int p = ParamIndex(h, true);
        if (p < 0 || !data) return D3DERR_INVALIDCALL;
        const Parameter& q = data_.parameters[p];
        if (q.type.IsTexture() && bytes >= sizeof(void*)) {
            IDirect3DBaseTexture9* t = data_.parameters[q.root].texture;
            // The caller receives its own reference and must release it, as with GetTexture.
            if (t) t->AddRef();
            std::memcpy(data, &t, sizeof t);
            return D3D_OK;
        }
        if (q.type.base == BaseType::String && bytes >= sizeof(void*)) {
            // The pointer stays the effect's property, and a later SetString on the same parameter
            // may invalidate it.
            LPCSTR s = data_.parameters[q.root].text.c_str();
            std::memcpy(data, &s, sizeof s);
            return D3D_OK;
        }
        // Unlike SetValue, which accepts part of a value, reading needs a buffer for the whole
        // value; a shorter one is refused and left unwritten.
        if (!Numeric(q) || bytes < ValueBytes(q)) return D3DERR_INVALIDCALL;
        std::memcpy(data, &data_.parameters[q.root].value[q.offset], ValueBytes(q));
        return D3D_OK;
    }
    // BOOL and INT are the same type in the Windows headers, so the address can be passed on. The
    // true argument makes any nonzero value count as 1 before it is converted, so 5 sets a float
    // parameter to 1.0.
    HRESULT STDMETHODCALLTYPE SetBool(D3DXHANDLE h, BOOL b) override { return SetInts(h, &b, 1, true); }
    HRESULT STDMETHODCALLTYPE GetBool(D3DXHANDLE h, BOOL* b) override
    {
        // n is left unset when GetInts fails, so it is read after success alone. On success
        // Numeric has ensured at least one component, which means n was written.
        INT n;
        HRESULT hr = GetInts(h, &n, 1);
        if (SUCCEEDED(hr) && b) *b = n != 0;
        return b ? hr : D3DERR_INVALIDCALL;
    }
    HRESULT STDMETHODCALLTYPE SetInt(D3DXHANDLE h, INT n) override { return SetInts(h, &n, 1, false); }
    HRESULT STDMETHODCALLTYPE GetInt(D3DXHANDLE h, INT* n) override { return n ? GetInts(h, n, 1) : D3DERR_INVALIDCALL; }
    HRESULT STDMETHODCALLTYPE SetFloat(D3DXHANDLE h, FLOAT f) override { return SetFloats(h, &f, 1); }
    HRESULT STDMETHODCALLTYPE GetFloat(D3DXHANDLE h, FLOAT* f) override { return f ? GetFloats(h, f, 1) : D3DERR_INVALIDCALL; }
    HRESULT STDMETHODCALLTYPE SetFloatArray(D3DXHANDLE h, CONST FLOAT* f, UINT count) override
    {
        return f ? SetFloats(h, f, count) : D3DERR_INVALIDCALL;
    }
    HRESULT STDMETHODCALLTYPE GetFloatArray(D3DXHANDLE h, FLOAT* f, UINT count) override
    {
        return f ? GetFloats(h, f, count) : D3DERR_INVALIDCALL;
    }
    HRESULT STDMETHODCALLTYPE SetVector(D3DXHANDLE h, CONST D3DXVECTOR4* v) override
    {
        // Matrices are refused because a vector would fill just their first four components. An
        // annotation passes this check but is turned away by SetFloats, which resolves the handle
        // again without allowing annotations. A parameter narrower than four components takes the
        // leading ones: a float2 gets x and y.
        int p = ParamIndex(h, true);
        if (p < 0 || !v || !Numeric(data_.parameters[p]) || data_.parameters[p].type.IsMatrix()) return D3DERR_INVALIDCALL;
        const float f[4] = {v->x, v->y, v->z, v->w};
        return SetFloats(h, f, 4);
    }
    HRESULT STDMETHODCALLTYPE GetVector(D3DXHANDLE h, D3DXVECTOR4* v) override
    {
        int p = ParamIndex(h, true);
        if (p < 0 || !v || !Numeric(data_.parameters[p]) || data_.parameters[p].type.IsMatrix()) return D3DERR_INVALIDCALL;
        // Components the parameter lacks come back as 0, so a float3 of (1, 2, 3) is returned as
        // (1, 2, 3, 0).
        float f[4] = {0, 0, 0, 0};
        GetFloats(h, f, 4);
        *v = D3DXVECTOR4(f[0], f[1], f[2], f[3]);
        return D3D_OK;
    }
    // Stores element by element through StoreFloats and calls Changed once at the end, so an
    // active pass uploads the array one time and not once per element.
    HRESULT STDMETHODCALLTYPE SetVectorArray(D3DXHANDLE h, CONST D3DXVECTOR4* v, UINT count) override
    {
        int p = ParamIndex(h, false);
        if (p < 0 || !v) return D3DERR_INVALIDCALL;
        std::vector<int> items;
        if (!ArrayItems(p, count, &items)) return D3DERR_INVALIDCALL;
        for (size_t i = 0; i < items.size(); ++i) {
            const Parameter& e = data_.parameters[items[i]];
            if (!Numeric(e) || e.type.IsMatrix()) return D3DERR_INVALIDCALL;
            const float f[4] = {v[i].x, v[i].y, v[i].z, v[i].w};
            StoreFloats(e, f, 4);
        }
        return Changed(data_.parameters[p].root);
    }
    HRESULT STDMETHODCALLTYPE GetVectorArray(D3DXHANDLE h, D3DXVECTOR4* v, UINT count) override
    {
        int p = ParamIndex(h, true);
        if (p < 0 || !v) return D3DERR_INVALIDCALL;
        std::vector<int> items;
        if (!ArrayItems(p, count, &items)) return D3DERR_INVALIDCALL;
        // The count is clipped to the array's length, so with 8 requested from an array of 5, v[5]
        // to v[7] are left as they were.
        for (size_t i = 0; i < items.size(); ++i) {
            HRESULT hr = GetVector(ParamHandle(items[i]), &v[i]);
            if (FAILED(hr)) return hr;
        }
        return D3D_OK;
    }
    // The four matrix calls differ in direction and in the transpose flag alone. The transposed
    // forms swap the indices on the application's side; the stored order is the same either way.
    HRESULT STDMETHODCALLTYPE SetMatrix(D3DXHANDLE h, CONST D3DXMATRIX* m) override { return PutMatrix(h, m, false); }
    HRESULT STDMETHODCALLTYPE GetMatrix(D3DXHANDLE h, D3DXMATRIX* m) override { return TakeMatrix(h, m, false); }
    HRESULT STDMETHODCALLTYPE SetMatrixTranspose(D3DXHANDLE h, CONST D3DXMATRIX* m) override { return PutMatrix(h, m, true); }
    HRESULT STDMETHODCALLTYPE GetMatrixTranspose(D3DXHANDLE h, D3DXMATRIX* m) override { return TakeMatrix(h, m, true); }
    HRESULT STDMETHODCALLTYPE SetMatrixArray(D3DXHANDLE h, CONST D3DXMATRIX* m, UINT count) override
    {
        return PutMatrices(h, m, count, false);
    }
    HRESULT STDMETHODCALLTYPE GetMatrixArray(D3DXHANDLE h, D3DXMATRIX* m, UINT count) override
    {
        return TakeMatrices(h, m, count, false);
    }
    HRESULT STDMETHODCALLTYPE SetString(D3DXHANDLE h, LPCSTR s) override
    {
        int p = ParamIndex(h, true);
        if (p < 0 || !s || data_.parameters[p].type.base != BaseType::String || data_.parameters[p].isAnnotation)
            return D3DERR_INVALIDCALL;
        // The text is copied, so the caller's buffer may be freed afterwards. Nothing is sent to
        // the device, because strings feed no state or constant; that is why Changed is not
        // called.
        data_.parameters[data_.parameters[p].root].text = s;
        return D3D_OK;
    }
    HRESULT STDMETHODCALLTYPE GetString(D3DXHANDLE h, LPCSTR* s) override
    {
        int p = ParamIndex(h, true);
        if (p < 0 || !s || data_.parameters[p].type.base != BaseType::String) return D3DERR_INVALIDCALL;
        *s = data_.parameters[data_.parameters[p].root].text.c_str();
        return D3D_OK;
    }
    HRESULT STDMETHODCALLTYPE SetTexture(D3DXHANDLE h, IDirect3DBaseTexture9* t) override
    {
        int p = ParamIndex(h, false);
        // One texture per parameter: arrays of textures (and their elements) hold none.
        if (p < 0 || !data_.parameters[p].type.IsTexture() || data_.parameters[p].type.IsArray() ||
            data_.parameters[p].root != p)
            return D3DERR_INVALIDCALL;
        Parameter& r = data_.parameters[p];
        // The new reference is taken before the old one is dropped. If the same texture is set
        // again and the effect holds its last reference, the opposite order would destroy it
        // before the AddRef. A null texture simply clears the parameter.
        if (t) t->AddRef();
        if (r.texture) r.texture->Release();
        r.texture = t;
        return Changed(data_.parameters[p].root);
    }
    HRESULT STDMETHODCALLTYPE GetTexture(D3DXHANDLE h, IDirect3DBaseTexture9** t) override
    {
        int p = ParamIndex(h, false);
        if (p < 0 || !t || !data_.parameters[p].type.IsTexture()) return D3DERR_INVALIDCALL;
        *t = data_.parameters[data_.parameters[p].root].texture;
        // The caller owns this extra reference. A parameter with no texture gives null and still
        // succeeds.
        if (*t) (*t)->AddRef();
        return D3D_OK;
    }

    // ---- techniques and passes
    HRESULT STDMETHODCALLTYPE GetPool(ID3DXEffectPool** pool) override
    {
        if (!pool) return D3DERR_INVALIDCALL;
        *pool = nullptr;  // effects are never created in a pool
        return D3D_OK;
    }
    HRESULT STDMETHODCALLTYPE SetTechnique(D3DXHANDLE h) override
    {
        int t = TechniqueIndex(h);
        // The technique cannot change between Begin and End: activePass_ is an index into the
        // current one, and the saved state covers just what that technique's passes touch.
        if (t < 0 || begun_) return D3DERR_INVALIDCALL;
        technique_ = t;
        return D3D_OK;
    }
    D3DXHANDLE STDMETHODCALLTYPE GetCurrentTechnique() override
    {
        return technique_ >= 0 ? TechniqueHandle(technique_) : nullptr;
    }
    HRESULT STDMETHODCALLTYPE ValidateTechnique(D3DXHANDLE h) override
    {
        // Every shader was created with the effect, so a technique that exists runs.
        return TechniqueIndex(h) >= 0 ? D3D_OK : D3DERR_INVALIDCALL;
    }
    HRESULT STDMETHODCALLTYPE FindNextValidTechnique(D3DXHANDLE h, D3DXHANDLE* next) override
    {
        if (!next) return D3DERR_INVALIDCALL;
        // A null handle starts at the first technique; otherwise the search continues after the
        // given one. When none is left the result is null with S_FALSE, which SUCCEEDED treats as
        // success, so callers should test the code or the handle itself.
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
    BOOL STDMETHODCALLTYPE IsParameterUsed(D3DXHANDLE h, D3DXHANDLE technique) override
    {
        int p = ParamIndex(h, false);
        int t = TechniqueIndex(technique);
        if (p < 0 || t < 0) return FALSE;
        // Uses are recorded against root parameters, so asking about a struct member or an array
        // element answers for the whole parameter it belongs to.
        int root = data_.parameters[p].root;
        for (const PassData& pass : data_.techniques[t].passes) {
            for (const StateOp& s : pass.states)
                if (s.parameter == root) return TRUE;
            for (int sh : {pass.vertexShader, pass.pixelShader}) {
                if (sh < 0) continue;
                for (const ConstantUse& c : data_.shaders[sh].constants)
                    if (c.parameter == root) return TRUE;
                // A shader reads a texture through a sampler parameter, so both the sampler and
                // the texture it names count as used.
                for (const SamplerUse& s : data_.shaders[sh].samplers)
                    if (s.parameter == root || data_.parameters[s.parameter].samplerTexture == root) return TRUE;
            }
        }
        return FALSE;
    }
    // Opens the technique without touching the device's settings: it records what the passes may
    // change, unless the caller asks not to, and leaves the applying to BeginPass or Pass.
    HRESULT STDMETHODCALLTYPE Begin(UINT* passes, DWORD flags) override
    {
        if (technique_ < 0 || begun_) return D3DERR_INVALIDCALL;
        if (passes) *passes = static_cast<UINT>(data_.techniques[technique_].passes.size());
        if (!(flags & D3DXFX_DONOTSAVESTATE)) Save(flags);
        begun_ = true;
        return D3D_OK;
    }
    HRESULT STDMETHODCALLTYPE BeginPass(UINT pass) override
    {
        // Passes cannot be nested, so EndPass must come before the next BeginPass. begun_ is
        // tested first, as it guarantees that technique_ is a valid index.
        if (!begun_ || activePass_ >= 0 || pass >= data_.techniques[technique_].passes.size()) return D3DERR_INVALIDCALL;
        return Apply(static_cast<int>(pass));
    }
    HRESULT STDMETHODCALLTYPE CommitChanges() override
    {
        if (activePass_ < 0) return D3DERR_INVALIDCALL;
        const PassData& p = ActivePass();
        // States with fixed values cannot have changed since the pass was applied, so just those
        // that name a parameter are repeated. The shaders stay bound and are not set again.
        for (const StateOp& s : p.states)
            if (s.parameter >= 0) ApplyState(s);
        SendShaderInputs(p);
        return D3D_OK;
    }
    HRESULT STDMETHODCALLTYPE EndPass() override
    {
        if (activePass_ < 0) return D3DERR_INVALIDCALL;
        // The device keeps the pass's settings until End. From here on Set* calls store their
        // values and send nothing, because Changed returns early.
        activePass_ = -1;
        return D3D_OK;
    }
    HRESULT STDMETHODCALLTYPE Pass(UINT pass) override
    {
        if (!begun_ || pass >= data_.techniques[technique_].passes.size()) return D3DERR_INVALIDCALL;
        // Unlike BeginPass, this may follow another pass directly, with no EndPass between them.
        activePass_ = -1;
        return Apply(static_cast<int>(pass));
    }
    HRESULT STDMETHODCALLTYPE End() override
    {
        if (!begun_) return D3DERR_INVALIDCALL;
        // A pass still active is closed here too. After a Begin that saved nothing, Restore
        // returns at once and the device keeps the last pass's settings.
        activePass_ = -1;
        begun_ = false;
        Restore();
        return D3D_OK;
    }

    // ---- device
    HRESULT STDMETHODCALLTYPE GetDevice(IDirect3DDevice9** device) override
    {
        if (!device) return D3DERR_INVALIDCALL;
        *device = device_;
        device_->AddRef();
        return D3D_OK;
    }
    // The effect owns no default-pool resources (shaders survive a reset), so a lost
    // device needs nothing released; a Begin left open is closed without restoring, as
    // the device's state is about to be reset anyway.
    HRESULT STDMETHODCALLTYPE OnLostDevice() override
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
            }
        return D3D_OK;
    }
    HRESULT STDMETHODCALLTYPE OnResetDevice() override { return D3D_OK; }

private:
    // The pool is read from level 0, as the levels of a texture share one pool. GetLevelDesc
    // belongs to the derived interfaces, so the type is checked before the cast.
    static bool InDefaultPool(IDirect3DBaseTexture9* texture)
    {
        D3DSURFACE_DESC desc{};
        switch (texture->GetType()) {
        case D3DRTYPE_TEXTURE:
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

    // Saved state is dropped, not restored, if the effect dies between Begin and End. The device's
    // reference goes last, after the shaders and textures that were used with it.
    ~Effect()
    {
        DropSaved();
        for (IUnknown* s : shaders_)
            if (s) s->Release();
        for (Parameter& p : data_.parameters)
            if (p.texture) p.texture->Release();
        device_->Release();
    }

    // ---- handles: addresses inside handles_, one byte per object
    D3DXHANDLE ParamHandle(int i) const { return &handles_[static_cast<size_t>(i)]; }
    // Techniques follow the parameters in handles_, so with 5 parameters technique 1 is byte 6.
    // TechniqueIndex subtracts the same base, and the two must change together.
    D3DXHANDLE TechniqueHandle(int i) const { return &handles_[data_.parameters.size() + static_cast<size_t>(i)]; }
    D3DXHANDLE PassHandle(int t, size_t p) const
    {
        size_t base = data_.parameters.size() + data_.techniques.size();
        // The flat position is found by searching passIndex_, since techniques may have different
        // numbers of passes. PassOf reverses this with the same base.
        for (size_t i = 0; i < passIndex_.size(); ++i)
            if (passIndex_[i].first == static_cast<size_t>(t) && passIndex_[i].second == p) return &handles_[base + i];
        return nullptr;
    }
    // Index of the byte a handle points at, or -1 for something that is not a handle.
    long Slot(D3DXHANDLE h) const
    {
        // A D3DXHANDLE is a character pointer, and callers may pass a name in its place. An
        // address inside handles_ is a handle; anything else gives -1 and is treated by the
        // callers as a string. The comparison is made on integers because ordering pointers into
        // unrelated arrays is not defined by the language.
        if (!h) return -1;
        std::uintptr_t a = reinterpret_cast<std::uintptr_t>(h), b = reinterpret_cast<std::uintptr_t>(handles_.data());
        if (a < b || a >= b + handles_.size()) return -1;
        return static_cast<long>(a - b);
    }
    // Accepts a handle or a path such as "light.colour". A handle that belongs to a technique or a
    // pass gives -1 and is not tried as a name, since the byte it points at is no string.
    int ParamIndex(D3DXHANDLE h, bool allowAnnotations) const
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
    // A handle is translated by its position; any other string must equal a technique's name
    // exactly.
    int TechniqueIndex(D3DXHANDLE h) const
    {
        if (!h) return -1;
        long s = Slot(h);
        if (s >= 0) {
            long t = s - static_cast<long>(data_.parameters.size());
            return t >= 0 && t < static_cast<long>(data_.techniques.size()) ? static_cast<int>(t) : -1;
        }
        for (size_t i = 0; i < data_.techniques.size(); ++i)
            if (data_.techniques[i].name == h) return static_cast<int>(i);
        return -1;
    }
    // A handle can refer to a pass of any technique, but a name is looked up in the current
    // technique alone, as pass names may repeat between techniques.
    const PassData* PassOf(D3DXHANDLE h) const
    {
        if (!h) return nullptr;
        long s = Slot(h);
        if (s >= 0) {
            long i = s - static_cast<long>(data_.parameters.size() + data_.techniques.size());
            if (i < 0 || i >= static_cast<long>(passIndex_.size())) return nullptr;
            return &data_.techniques[passIndex_[i].first].passes[passIndex_[i].second];
        }
        if (technique_ < 0) return nullptr;
        for (const PassData& p : data_.techniques[technique_].passes)
            if (p.name == h) return &p;
        return nullptr;
    }
    const std::vector<int>* AnnotationsOf(D3DXHANDLE h) const
    {
        if (!h) return nullptr;
        long s = Slot(h);
        // For a string, parameters are tried before techniques, so a parameter hides a technique
        // of the same name. Passes are not searched by name here; their annotations need a handle.
        if (s < 0) {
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

    // "a", "a.b", "a[2]", "a[2].b" from the top level (start -1) or below `start`.
    int FindPath(int start, const char* path) const
    {
        // Walks the path one step at a time, with current as the parameter reached so far. For
        // "a[2].b" it finds a among the top-level names, moves to its third element, then finds b
        // among that element's members. An empty path returns start itself.
        int current = start;
        const char* s = path;
        bool first = true;
        while (*s) {
            if (*s == '[') {
                // An index needs something to apply to, so a path from the top level cannot begin
                // with "[".
                if (current < 0) return -1;
                char* end = nullptr;
                long i = std::strtol(s + 1, &end, 10);
                // The digits must be present and followed directly by "]". "a[]" fails because
                // strtol consumed nothing, and "a[1x]" because it stopped at the x.
                if (!end || *end != ']' || end == s + 1) return -1;
                const Parameter& p = data_.parameters[current];
                if (!p.type.IsArray() || i < 0 || static_cast<size_t>(i) >= p.members.size()) return -1;
                current = p.members[static_cast<size_t>(i)];
                s = end + 1;
                first = false;
                continue;
            }
            if (*s == '.') {
                // A dot separates two steps and cannot open a path. A trailing dot, as in "a.",
                // fails below on the empty name.
                if (first) return -1;
                ++s;
            }
            const char* e = s;
            while (*e && *e != '.' && *e != '[') ++e;
            std::string name(s, e);
            if (name.empty()) return -1;
            int found = -1;
            // Names are matched at one level: top-level parameters, or the members of the struct
            // reached so far. An array must be indexed before its members can be named. If a name
            // occurs twice, the last one is taken.
            if (current < 0) {
                for (size_t i = 0; i < data_.topLevel; ++i)
                    if (data_.parameters[i].name == name) found = static_cast<int>(i);
            } else {
                const Parameter& p = data_.parameters[current];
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

    // Tells whether the parameter has components in its root's value array. Structs are accepted
    // as a whole, because their members lie in one run and each component has its own entry in
    // bases.
    static bool Numeric(const Parameter& p)
    {
        return p.count > 0 && (p.type.Element().IsNumeric() || p.type.IsStruct());
    }

    // The elements an array call reaches: the first `count` of an array, or a single value
    // given with a count of 1.
    bool ArrayItems(int p, UINT count, std::vector<int>* items) const
    {
        const Parameter& q = data_.parameters[p];
        if (!q.type.IsArray()) {
            if (count != 1) return false;
            items->assign(1, p);
            return true;
        }
        // A count beyond the array is clipped and not refused, so callers must loop over items and
        // not over count.
        size_t n = std::min<size_t>(count, q.members.size());
        items->assign(q.members.begin(), q.members.begin() + static_cast<std::ptrdiff_t>(n));
        return true;
    }

    // Writes storage without notifying the device, so callers follow it with Changed, after the
    // last element in the array calls. Each component is converted by its own entry in bases,
    // which lets a struct mix types: {1.5, 2.5} into a float and an int stores 1.5 and 2. Surplus
    // input is ignored, and components without input keep their values.
    void StoreFloats(const Parameter& q, const float* f, UINT n)
    {
        Parameter& r = data_.parameters[q.root];
        for (size_t i = 0; i < n && i < q.count; ++i) r.value[q.offset + i] = FromFloat(f[i], r.bases[q.offset + i]);
    }

    // Store first, then Changed: the upload reads from the stored value, so the opposite order
    // would send the old one.
    HRESULT SetFloats(D3DXHANDLE h, const float* f, UINT n)
    {
        int p = ParamIndex(h, false);
        if (p < 0 || !Numeric(data_.parameters[p])) return D3DERR_INVALIDCALL;
        StoreFloats(data_.parameters[p], f, n);
        return Changed(data_.parameters[p].root);
    }
    HRESULT GetFloats(D3DXHANDLE h, float* f, UINT n) const
    {
        int p = ParamIndex(h, true);
        if (p < 0 || !Numeric(data_.parameters[p])) return D3DERR_INVALIDCALL;
        const Parameter& q = data_.parameters[p];
        const Parameter& r = data_.parameters[q.root];
        // Output entries past the parameter's last component are not written; GetVector relies on
        // this by zeroing its array beforehand.
        for (size_t i = 0; i < n && i < q.count; ++i) f[i] = ToFloat(r.value[q.offset + i], r.bases[q.offset + i]);
        return D3D_OK;
    }
    HRESULT SetInts(D3DXHANDLE h, const INT* v, UINT n, bool asBool)
    {
        int p = ParamIndex(h, false);
        if (p < 0 || !Numeric(data_.parameters[p])) return D3DERR_INVALIDCALL;
        const Parameter& q = data_.parameters[p];
        Parameter& r = data_.parameters[q.root];
        // The value is first reduced to 0 or 1 for SetBool, and then FromInt adapts it to the
        // component's type.
        for (size_t i = 0; i < n && i < q.count; ++i)
            r.value[q.offset + i] = FromInt(asBool ? (v[i] != 0) : v[i], r.bases[q.offset + i]);
        return Changed(q.root);
    }
    HRESULT GetInts(D3DXHANDLE h, INT* v, UINT n) const
    {
        int p = ParamIndex(h, true);
        if (p < 0 || !Numeric(data_.parameters[p])) return D3DERR_INVALIDCALL;
        const Parameter& q = data_.parameters[p];
        const Parameter& r = data_.parameters[q.root];
        for (size_t i = 0; i < n && i < q.count; ++i) v[i] = ToInt(r.value[q.offset + i], r.bases[q.offset + i]);
        return D3D_OK;
    }
    // Values are kept row by row with no gaps, whatever packing the shader uses; the register
    // layout is applied in Upload. In a float4x3, row 2 column 1 is component 2 * 3 + 1 = 7.
    // Entries of the 4x4 input outside the parameter's rows and columns are ignored.
    void StoreMatrix(const Parameter& q, const D3DXMATRIX& m, bool transpose)
    {
        Parameter& r = data_.parameters[q.root];
        int rows = q.type.rows, cols = q.type.cols;
        for (int i = 0; i < rows; ++i)
            for (int j = 0; j < cols; ++j) {
                size_t c = q.offset + static_cast<size_t>(i * cols + j);
                r.value[c] = FromFloat(transpose ? m.m[j][i] : m.m[i][j], r.bases[c]);
            }
    }
    void LoadMatrix(const Parameter& q, D3DXMATRIX* m, bool transpose) const
    {
        const Parameter& r = data_.parameters[q.root];
        // Entries a smaller matrix does not have stay 0, so a float3x3 comes back with 0 in the
        // bottom right corner and not the 1 of an identity.
        std::memset(m, 0, sizeof *m);
        int rows = q.type.rows, cols = q.type.cols;
        for (int i = 0; i < rows; ++i)
            for (int j = 0; j < cols; ++j) {
                size_t c = q.offset + static_cast<size_t>(i * cols + j);
                float v = ToFloat(r.value[c], r.bases[c]);
                if (transpose) m->m[j][i] = v;
                else m->m[i][j] = v;
            }
    }
    HRESULT PutMatrix(D3DXHANDLE h, const D3DXMATRIX* m, bool transpose)
    {
        int p = ParamIndex(h, false);
        if (p < 0 || !m || !data_.parameters[p].type.IsMatrix()) return D3DERR_INVALIDCALL;
        StoreMatrix(data_.parameters[p], *m, transpose);
        return Changed(data_.parameters[p].root);
    }
    HRESULT TakeMatrix(D3DXHANDLE h, D3DXMATRIX* m, bool transpose) const
    {
        int p = ParamIndex(h, true);
        if (p < 0 || !m || !data_.parameters[p].type.IsMatrix()) return D3DERR_INVALIDCALL;
        LoadMatrix(data_.parameters[p], m, transpose);
        return D3D_OK;
    }
    // Array forms: every element is stored first and the array sent once.
    HRESULT PutMatrices(D3DXHANDLE h, const D3DXMATRIX* const* m, UINT count, bool transpose)
    {
        int p = ParamIndex(h, false);
        std::vector<int> items;
        if (p < 0 || !m || !ArrayItems(p, count, &items)) return D3DERR_INVALIDCALL;
        // Checks all the elements before storing any, so a refused call leaves the array
        // unchanged. Just the first items.size() pointers are examined, which may be fewer than
        // count.
        for (size_t i = 0; i < items.size(); ++i)
            if (!data_.parameters[items[i]].type.IsMatrix() || !m[i]) return D3DERR_INVALIDCALL;
        for (size_t i = 0; i < items.size(); ++i) StoreMatrix(data_.parameters[items[i]], *m[i], transpose);
        return Changed(data_.parameters[p].root);
    }
    HRESULT TakeMatrices(D3DXHANDLE h, D3DXMATRIX* const* m, UINT count, bool transpose) const
    {
        int p = ParamIndex(h, true);
        std::vector<int> items;
        if (p < 0 || !m || !ArrayItems(p, count, &items)) return D3DERR_INVALIDCALL;
        for (size_t i = 0; i < items.size(); ++i)
            if (!data_.parameters[items[i]].type.IsMatrix() || !m[i]) return D3DERR_INVALIDCALL;
        for (size_t i = 0; i < items.size(); ++i) LoadMatrix(data_.parameters[items[i]], m[i], transpose);
        return D3D_OK;
    }
    // Turns a contiguous array into a list of pointers so that both layouts share the checks and
    // the storing above. The list lives for the duration of the call.
    HRESULT PutMatrices(D3DXHANDLE h, const D3DXMATRIX* m, UINT count, bool transpose)
    {
        if (!m) return D3DERR_INVALIDCALL;
        std::vector<const D3DXMATRIX*> list(count);
        for (UINT i = 0; i < count; ++i) list[i] = &m[i];
        return PutMatrices(h, list.data(), count, transpose);
    }
    HRESULT TakeMatrices(D3DXHANDLE h, D3DXMATRIX* m, UINT count, bool transpose) const
    {
        if (!m) return D3DERR_INVALIDCALL;
        std::vector<D3DXMATRIX*> list(count);
        for (UINT i = 0; i < count; ++i) list[i] = &m[i];
        return TakeMatrices(h, list.data(), count, transpose);
    }

    // ---- applying passes

    const PassData& ActivePass() const { return data_.techniques[technique_].passes[static_cast<size_t>(activePass_)]; }

    // Gives the DWORD that the device's Set*State calls expect. A parameter contributes its first
    // component, converted to the state's kind: an int 2 feeding a Float state becomes the bits of
    // 2.0f, 0x40000000, since Direct3D passes float states in that form, while a float 5.0 feeding
    // an integer state becomes 5. A parameter with no components gives 0.
    DWORD StateValue(const StateOp& s) const
    {
        if (s.parameter < 0) return s.value;
        const Parameter& p = data_.parameters[s.parameter];
        if (p.count == 0) return 0;
        float f = ToFloat(p.value[0], p.bases[0]);
        if (s.valueKind == ValueKind::Float) return FromFloat(f, BaseType::Float);
        if (s.valueKind == ValueKind::Bool) return f != 0 ? TRUE : FALSE;
        return static_cast<DWORD>(ToInt(p.value[0], p.bases[0]));
    }

    // The pointer is borrowed from the parameter and carries no extra reference, so callers must
    // not release it. A state with no parameter gives null, which unbinds the stage.
    IDirect3DBaseTexture9* TextureOf(int parameter) const
    {
        return parameter >= 0 ? data_.parameters[parameter].texture : nullptr;
    }

    // Binds a sampler parameter to a stage: its texture, if it names one, then its own sampler
    // states. The stage always comes from the caller, because the same sampler may be used at
    // different stages by different shaders.
    void BindSampler(int sampler, DWORD stage)
    {
        const Parameter& s = data_.parameters[sampler];
        // A sampler naming no texture (`sampler s0;`) reads what the application set.
        if (s.samplerTexture >= 0) device_->SetTexture(stage, TextureOf(s.samplerTexture));
        for (const StateOp& op : s.samplerStates)
            device_->SetSamplerState(stage, static_cast<D3DSAMPLERSTATETYPE>(op.state), StateValue(op));
    }

    // Pixel samplers use the stage number as it is. Vertex texture samplers have their own range
    // starting at D3DVERTEXTEXTURESAMPLER0, which is 257, so sampler 2 of a vertex shader is stage
    // 259.
    static DWORD SamplerStage(const Shader& sh, int index)
    {
        return sh.profile.stage == shader::Stage::Pixel ? static_cast<DWORD>(index)
                                                                 : static_cast<DWORD>(D3DVERTEXTEXTURESAMPLER0 + index);
    }

    // Sends one state to the device. The kind decides which enumeration s.state belongs to and
    // whether s.index is a stage, a light or a clip plane. Each kind handled here also needs its
    // counterpart in Save and Restore, or End would leave its change on the device.
    void ApplyState(const StateOp& s)
    {
        switch (s.kind) {
        case StateKind::Render: device_->SetRenderState(static_cast<D3DRENDERSTATETYPE>(s.state), StateValue(s)); break;
        case StateKind::Sampler:
            device_->SetSamplerState(s.index, static_cast<D3DSAMPLERSTATETYPE>(s.state), StateValue(s));
            break;
        case StateKind::TextureStage:
            device_->SetTextureStageState(s.index, static_cast<D3DTEXTURESTAGESTATETYPE>(s.state), StateValue(s));
            break;
        case StateKind::Texture: device_->SetTexture(s.index, TextureOf(s.parameter)); break;
        case StateKind::SamplerObject: BindSampler(s.parameter, s.index); break;
        case StateKind::Transform: {
            D3DMATRIX m;
            // The 16 numbers are taken in row order, the layout of D3DMATRIX. Missing ones are 0,
            // and the vector has at least 16 entries, so the copy stays inside it.
            std::vector<float> f = StateFloats(s, 16);
            std::memcpy(&m, f.data(), sizeof m);
            device_->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(s.state), &m);
            break;
        }
        case StateKind::Material: ApplyMaterial(s); break;
        case StateKind::LightEnable: device_->LightEnable(s.index, StateValue(s)); break;
        case StateKind::Light: ApplyLight(s); break;
        case StateKind::Fvf: device_->SetFVF(StateValue(s)); break;
        case StateKind::ClipPlane: device_->SetClipPlane(s.index, StateFloats(s, 4).data()); break;
        default: break;
        }
    }

    // A Vector state's numbers: fixed, or the parameter's current value.
    std::vector<float> StateFloats(const StateOp& s, size_t n) const
    {
        std::vector<float> f = s.floats;
        if (s.parameter >= 0) {
            const Parameter& p = data_.parameters[s.parameter];
            f.clear();
            for (size_t i = 0; i < p.count; ++i) f.push_back(ToFloat(p.value[i], p.bases[i]));
        }
        // Pads with zeros to at least n entries and never shortens, so callers can index f[0] to
        // f[n - 1] without a check. A float3 used as a colour gets 0 for alpha.
        f.resize(std::max(n, f.size()), 0.0f);
        return f;
    }
    float StateFloat(const StateOp& s) const
    {
        // StateValue returns the float as bits, so they are reinterpreted here and not converted;
        // converting would turn 1.0 into 1065353216.0.
        DWORD bits = StateValue(s);
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }

    // Reads four entries without a check, so the vector must come from StateFloats with n of at
    // least 4.
    static D3DCOLORVALUE Colour(const std::vector<float>& f) { return D3DCOLORVALUE{f[0], f[1], f[2], f[3]}; }

    void ApplyMaterial(const StateOp& s)
    {
        D3DMATERIAL9 m{};
        // The device sets a material as a whole, while a state names one member. The current
        // material is read, changed and written back, so several material states in a pass add up
        // and members not named keep their values.
        device_->GetMaterial(&m);
        switch (static_cast<MaterialMember>(s.state)) {
        case MaterialMember::Diffuse: m.Diffuse = Colour(StateFloats(s, 4)); break;
        case MaterialMember::Ambient: m.Ambient = Colour(StateFloats(s, 4)); break;
        case MaterialMember::Specular: m.Specular = Colour(StateFloats(s, 4)); break;
        case MaterialMember::Emissive: m.Emissive = Colour(StateFloats(s, 4)); break;
        case MaterialMember::Power: m.Power = StateFloat(s); break;
        }
        device_->SetMaterial(&m);
    }

    void ApplyLight(const StateOp& s)
    {
        // Works like ApplyMaterial, one member at a time on the light at s.index. The first state
        // to touch a light that was never set starts from the defaults below; after SetLight the
        // following states read that light back and build on it.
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
        device_->SetLight(s.index, &l);
    }

    // Copies a parameter's components to their places in a block of float registers. slots[i] is
    // the position of component i counted in floats from the first register: slot 5 is the y of
    // the second register, as 5 = 1 * 4 + 1. A negative slot marks a component that is not sent,
    // and this is where matrix packing takes effect.
    void Upload(const Shader& sh, const ConstantUse& c)
    {
        const Parameter& p = data_.parameters[c.parameter];
        std::vector<float>& regs = uploadBuffer_;
        // Four floats per register, cleared each time because the buffer is shared between uploads
        // and could otherwise send leftovers of the last constant in the padding.
        regs.assign(static_cast<size_t>(c.registerCount) * 4, 0.0f);
        // Ints and bools are converted to floats, because the block is sent through the float
        // constant registers.
        for (size_t i = 0; i < c.slots.size(); ++i)
            if (c.slots[i] >= 0) regs[static_cast<size_t>(c.slots[i])] = ToFloat(p.value[i], p.bases[i]);
        if (sh.profile.stage == shader::Stage::Pixel)
            device_->SetPixelShaderConstantF(static_cast<UINT>(c.firstRegister), regs.data(), static_cast<UINT>(c.registerCount));
        else
            device_->SetVertexShaderConstantF(static_cast<UINT>(c.firstRegister), regs.data(), static_cast<UINT>(c.registerCount));
    }

    // Sends the constants and samplers of both stages from the current parameter values. Apply and
    // CommitChanges share it.
    void SendShaderInputs(const PassData& p)
    {
        for (int index : {p.vertexShader, p.pixelShader}) {
            if (index < 0) continue;
            const Shader& sh = data_.shaders[index];
            for (const ConstantUse& c : sh.constants) Upload(sh, c);
            for (const SamplerUse& s : sh.samplers) BindSampler(s.parameter, SamplerStage(sh, s.index));
        }
    }

    HRESULT Apply(int pass)
    {
        // Must come first, as ActivePass reads it.
        activePass_ = pass;
        const PassData& p = ActivePass();
        for (const StateOp& s : p.states) ApplyState(s);
        // The index has three cases: 0 or more binds that shader, -1 binds null, and anything
        // lower means the pass says nothing about this stage, so the shader already bound stays.
        if (p.vertexShader >= -1)
            device_->SetVertexShader(p.vertexShader >= 0 ? static_cast<IDirect3DVertexShader9*>(shaders_[p.vertexShader]) : nullptr);
        if (p.pixelShader >= -1)
            device_->SetPixelShader(p.pixelShader >= 0 ? static_cast<IDirect3DPixelShader9*>(shaders_[p.pixelShader]) : nullptr);
        // Comes after the states, so where a shader's sampler and a Texture state use the same
        // stage, the sampler's texture is the one that remains.
        SendShaderInputs(p);
        return D3D_OK;
    }

    // Sends a changed parameter to the device when the active pass reads it.
    HRESULT Changed(int root)
    {
        // Outside a pass the value is just stored, and it goes to the device when a pass is next
        // applied.
        if (activePass_ < 0) return D3D_OK;
        const PassData& p = ActivePass();
        for (const StateOp& s : p.states) {
            // A sampler object depends on its texture indirectly, so setting the texture must
            // rebind the sampler even though the state names another parameter.
            bool names = s.parameter == root ||
                         (s.kind == StateKind::SamplerObject && data_.parameters[s.parameter].samplerTexture == root);
            if (names) ApplyState(s);
        }
        for (int index : {p.vertexShader, p.pixelShader}) {
            if (index < 0) continue;
            const Shader& sh = data_.shaders[index];
            // Constants are compared by root, so changing one member or element uploads each
            // constant block taken from the whole parameter.
            for (const ConstantUse& c : sh.constants)
                if (c.parameter == root) Upload(sh, c);
            for (const SamplerUse& s : sh.samplers)
                if (data_.parameters[s.parameter].samplerTexture == root)
                    device_->SetTexture(SamplerStage(sh, s.index), TextureOf(data_.parameters[s.parameter].samplerTexture));
        }
        return D3D_OK;
    }

    // ---- saving and restoring device state around Begin/End

    void Save(DWORD flags)
    {
        // Starts from an empty record, as the code below appends to the lists and would otherwise
        // mix in entries from an earlier save.
        DropSaved();
        // First collects what the technique's passes can change, then reads each item once. Sets
        // are used because several passes often touch the same state, and the value to keep is the
        // one from before the first pass. Shader constants are not recorded, so End leaves them as
        // the last pass set them.
        std::set<DWORD> render;
        std::set<std::pair<DWORD, DWORD>> sampler, stage;
        std::set<DWORD> textures, transforms, lights, lightEnables, clipPlanes;
        bool vs = false, ps = false, material = false, fvf = false;
        // Mirrors BindSampler: the texture is recorded just when the sampler names one, together
        // with each of its states at that stage. The two must stay in step, or End would miss a
        // change.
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
            // Counts -1 as well, since a pass that sets a null shader replaces the application's
            // shader too.
            vs = vs || p.vertexShader >= -1;
            ps = ps || p.pixelShader >= -1;
            for (int index : {p.vertexShader, p.pixelShader}) {
                if (index < 0) continue;
                const Shader& sh = data_.shaders[index];
                for (const SamplerUse& s : sh.samplers) samplerObject(s.parameter, SamplerStage(sh, s.index));
            }
        }
        for (DWORD t : transforms) {
            D3DMATRIX m;
            if (SUCCEEDED(device_->GetTransform(static_cast<D3DTRANSFORMSTATETYPE>(t), &m)))
                saved_.transforms.push_back({static_cast<D3DTRANSFORMSTATETYPE>(t), m});
        }
        // The && keeps GetMaterial from being called when no pass sets a material, and the flag
        // stays false if the call fails, so Restore never writes back an unread material.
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
        // This flag skips the sampler states alone; the textures bound to the stages are still
        // saved further down.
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
        for (DWORD st : textures) {
            IDirect3DBaseTexture9* t = nullptr;
            // GetTexture adds a reference, which saved_ holds until DropSaved. An empty stage is
            // recorded as null, so that Restore unbinds whatever a pass put there.
            if (SUCCEEDED(device_->GetTexture(st, &t))) saved_.textures.push_back({st, t});
        }
        if (!(flags & D3DXFX_DONOTSAVESHADERSTATE)) {
            if (vs && SUCCEEDED(device_->GetVertexShader(&saved_.vertexShader))) saved_.vertexShaderSaved = true;
            if (ps && SUCCEEDED(device_->GetPixelShader(&saved_.pixelShader))) saved_.pixelShaderSaved = true;
        }
        haveSaved_ = true;
    }

    // Writes back what Save managed to read. References are dropped at the end, after the device
    // has been given the objects, because saved_ may hold the last reference to a texture or
    // shader that a pass had replaced.
    void Restore()
    {
        if (!haveSaved_) return;
        for (auto& [t, m] : saved_.transforms) device_->SetTransform(t, &m);
        if (saved_.materialSaved) device_->SetMaterial(&saved_.material);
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
        DropSaved();
    }

    // Can be called with nothing saved, as all lists are empty and pointers null then. Resetting
    // saved_ afterwards keeps a second call from releasing the same objects again.
    void DropSaved()
    {
        for (auto& [st, t] : saved_.textures)
            if (t) t->Release();
        if (saved_.vertexShader) saved_.vertexShader->Release();
        if (saved_.pixelShader) saved_.pixelShader->Release();
        saved_ = SavedState{};
        haveSaved_ = false;
    }

    ULONG refs_ = 1;
    // Holds a reference from the constructor to the destructor, so the device outlives the
    // effect's shaders.
    IDirect3DDevice9* device_;
    EffectData data_;
    int functions_;
    // Runs parallel to data_.shaders and owns one reference per entry. The stage recorded in
    // data_.shaders tells which interface an entry is cast back to.
    std::vector<IUnknown*> shaders_;
    std::vector<std::pair<size_t, size_t>> passIndex_;  // flat pass -> (technique, pass)
    // Just the addresses of these bytes matter; their contents are never read.
    mutable std::vector<char> handles_;
    int technique_ = -1;
    bool begun_ = false;
    // Index into the current technique's passes, or -1 when none is active. It is 0 or more just
    // while begun_ is true.
    int activePass_ = -1;
    SavedState saved_;
    // Tells Restore whether Begin saved anything, which it does not do under
    // D3DXFX_DONOTSAVESTATE.
    bool haveSaved_ = false;
    // A member so that repeated uploads reuse its memory instead of allocating for each constant.
    std::vector<float> uploadBuffer_;
};

// Turns Windows separators into "/", which Folder looks for and the file system here expects.
std::string Slashes(std::string path)
{
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// Keeps the trailing slash so that a file name can be appended directly: "fx/water.fx" gives
// "fx/", and "water.fx" gives an empty string, meaning the current directory.
std::string Folder(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Binary mode keeps the bytes unchanged. An empty file counts as read and gives an empty text,
// because the failure to insert characters is marked on s and not on f.
bool ReadFile(const std::string& path, std::string* text)
{
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    std::ostringstream s;
    s << f.rdbuf();
    *text = s.str();
    return !f.bad();
}

// #include through the application's ID3DXInclude, or from files beside the includer.
class Includes final : public hlsl::IncludeHandler {
public:
    explicit Includes(ID3DXInclude* handler) : handler_(handler) {}
    ~Includes() override
    {
        // Buffers from the application stay open until compilation has finished, as a nested
        // #include hands its includer's data back to Open as the parent.
        for (LPCVOID d : opened_) handler_->Close(d);
    }

    bool Open(bool system, const std::string& name, const std::string& includer, std::string* text,
              std::string* displayName) override
    {
        if (handler_) {
            LPCVOID parent = nullptr;
            // The parent pointer is found by the includer's name. The main source was not opened
            // through the handler, so it is not in the map and its includes get a null parent.
            auto it = data_.find(includer);
            if (it != data_.end()) parent = it->second;
            LPCVOID data = nullptr;
            UINT bytes = 0;
            if (FAILED(handler_->Open(system ? D3DXINC_SYSTEM : D3DXINC_LOCAL, name.c_str(), parent, &data, &bytes)) || !data)
                return false;
            opened_.push_back(data);
            text->assign(static_cast<const char*>(data), bytes);
            *displayName = name;
            data_[name] = data;
            return true;
        }
        // Resolves the name against the includer's folder: "fx/water.fx" including "lib\noise.fxh"
        // opens "fx/lib/noise.fxh". That path is also returned as the display name, so includes
        // nested in the file can be resolved from its own folder.
        std::string path = Folder(Slashes(includer)) + Slashes(name);
        if (!ReadFile(path, text)) return false;
        *displayName = path;
        return true;
    }

private:
    ID3DXInclude* handler_;
    std::vector<LPCVOID> opened_;
    // Display name to the data returned for it. If a name is opened twice the later buffer
    // replaces the earlier one here, while opened_ keeps both so that each is closed.
    std::map<std::string, LPCVOID> data_;
};

// Copies the diagnostics with their terminating zero, so the buffer can be read as a C string. A
// caller that passed no pointer, or an empty text, gets no buffer, and that is not an error.
HRESULT ErrorBuffer(const std::string& text, LPD3DXBUFFER* out)
{
    if (!out) return D3D_OK;
    *out = nullptr;
    if (text.empty()) return D3D_OK;
    LPD3DXBUFFER b = nullptr;
    HRESULT hr = D3DXCreateBuffer(static_cast<DWORD>(text.size() + 1), &b);
    if (FAILED(hr)) return hr;
    std::memcpy(b->GetBufferPointer(), text.c_str(), text.size() + 1);
    *out = b;
    return D3D_OK;
}

// The common path of both entry points: compile the text, build the effect's data, wrap it in an
// Effect and create its shaders. Pools are refused, and on failure *effect is null.
HRESULT Create(IDirect3DDevice9* device, const std::string& text, const std::string& name, CONST D3DXMACRO* defines,
               ID3DXInclude* include, DWORD flags, ID3DXEffectPool* pool, ID3DXEffect** effect, LPD3DXBUFFER* errors)
{
    if (errors) *errors = nullptr;
    if (!device || !effect || pool) return D3DERR_INVALIDCALL;
    *effect = nullptr;
    std::vector<hlsl::MacroDefinition> macros;
    // The list of macros ends at an entry with a null name. A macro without a definition is passed
    // as an empty string.
    for (const D3DXMACRO* m = defines; m && m->Name; ++m) macros.push_back({m->Name, m->Definition ? m->Definition : ""});
    hlsl::FrontEnd fe;
    fe.rowMajorByDefault = (flags & D3DXSHADER_PACKMATRIX_ROWMAJOR) != 0;
    fe.writableGlobals = (flags & D3DXSHADER_ENABLE_BACKWARDS_COMPATIBILITY) != 0;
    EffectData data;
    bool ok;
    {
        // The inner block ends the life of includes, so the application's buffers are closed as
        // soon as compiling is over, on success and on failure alike. BuildEffect runs just when
        // Compile succeeded.
        Includes includes(include);
        ok = fe.Compile(text, name, macros, &includes) && BuildEffect(fe, &data);
    }
    if (!ok) {
        ErrorBuffer(fe.diagnostics.Text(), errors);
        return D3DXERR_INVALIDDATA;
    }
    // The compile succeeded, so these messages are warnings at most; they go to the debug output
    // and the caller's error buffer stays null.
    if (!fe.diagnostics.Text().empty()) OutputDebugStringA(fe.diagnostics.Text().c_str());
    Effect* e = new Effect(device, std::move(data), static_cast<int>(fe.module.functions.size()));
    HRESULT hr = e->CreateShaders();
    if (FAILED(hr)) {
        // Drops the single reference, which destroys the effect along with the shaders already
        // created. On success that same reference passes to the caller.
        e->Release();
        return hr;
    }
    *effect = e;
    return D3D_OK;
}

}  // namespace
}  // namespace d3dx_effect

HRESULT WINAPI D3DXCreateEffectFromFileA(LPDIRECT3DDEVICE9 pDevice, LPCSTR pSrcFile, CONST D3DXMACRO* pDefines,
                                         LPD3DXINCLUDE pInclude, DWORD Flags, LPD3DXEFFECTPOOL pPool, LPD3DXEFFECT* ppEffect,
                                         LPD3DXBUFFER* ppCompilationErrors)
{
    if (ppCompilationErrors) *ppCompilationErrors = nullptr;
    if (!pDevice || !pSrcFile || !ppEffect) return D3DERR_INVALIDCALL;
    *ppEffect = nullptr;
    std::string text;
    // Any failure to read the file is reported as "file not found". The main file is read from
    // disk even when the application supplies an include handler; the handler serves the #include
    // lines.
    if (!d3dx_effect::ReadFile(d3dx_effect::Slashes(pSrcFile), &text)) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    // The path doubles as the source's name, which lets its includes be found beside it.
    return d3dx_effect::Create(pDevice, text, pSrcFile, pDefines, pInclude, Flags, pPool, ppEffect, ppCompilationErrors);
}

HRESULT WINAPI D3DXCreateEffect(LPDIRECT3DDEVICE9 pDevice, LPCVOID pSrcData, UINT SrcDataLen, CONST D3DXMACRO* pDefines,
                                LPD3DXINCLUDE pInclude, DWORD Flags, LPD3DXEFFECTPOOL pPool, LPD3DXEFFECT* ppEffect,
                                LPD3DXBUFFER* ppCompilationErrors)
{
    if (ppCompilationErrors) *ppCompilationErrors = nullptr;
    if (!pDevice || !pSrcData || !ppEffect) return D3DERR_INVALIDCALL;
    // The length decides where the source ends, so it need not be zero-terminated.
    std::string text(static_cast<const char*>(pSrcData), SrcDataLen);
    // The name "memory" has no folder part, so without an include handler the source's #include
    // files are looked up from the current directory.
    return d3dx_effect::Create(pDevice, text, "memory", pDefines, pInclude, Flags, pPool, ppEffect, ppCompilationErrors);
}
