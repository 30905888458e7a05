// The effect object: an ID3DXEffect over the EffectData it owns, applied to a device
// through the device's public interface only. Its work is split by concern:
// effect_object.cpp (lifetime, descriptions, handles, techniques and passes),
// effect_values.cpp (parameter values), effect_apply.cpp (sending states, constants and
// samplers of a pass), effect_saved_state.cpp (what Begin saves and End restores) and
// effect_create.cpp (compiling files and memory into effects).
//
// Uploading. A pass, when applied, sends every constant and sampler its shaders read.
// While it stays active each Set* call sends the changed parameter at once (constants of
// the active shaders, textures of the samplers that read it, states that name it), so a
// value set after BeginPass/Pass reaches the draws that follow. CommitChanges sends the
// whole pass again.
#pragma once

#include <array>
#include <cstring>
#include <utility>
#include <vector>

#include "d3dx/effect/effect_data.h"
#include "d3dx/effect/effect_pool.h"
#include "d3dx9effect.h"

namespace d3dx_effect {

using hlsl::BaseType;

inline float ToFloat(DWORD bits, BaseType base)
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

inline DWORD FromFloat(float f, BaseType base)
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

inline DWORD FromInt(INT n, BaseType base)
{
    switch (base) {
    case BaseType::Bool: return n != 0 ? TRUE : FALSE;
    case BaseType::Int:
    case BaseType::UInt: return static_cast<DWORD>(n);
    default: return FromFloat(static_cast<float>(n), base);
    }
}

inline INT ToInt(DWORD bits, BaseType base)
{
    switch (base) {
    case BaseType::Bool: return bits ? 1 : 0;
    case BaseType::Int:
    case BaseType::UInt: return static_cast<INT>(bits);
    default: return static_cast<INT>(ToFloat(bits, base));
    }
}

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

class Effect final : public ID3DXEffect {
public:
    Effect(IDirect3DDevice9* device, EffectData data, int functions);
    HRESULT CreateShaders();
    bool JoinPool(EffectPool* pool);  // false when a shared parameter clashes in type

    // ---- IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override;

    // ---- descriptions
    HRESULT STDMETHODCALLTYPE GetDesc(D3DXEFFECT_DESC* d) override;
    HRESULT STDMETHODCALLTYPE GetParameterDesc(D3DXHANDLE h, D3DXPARAMETER_DESC* d) override;
    HRESULT STDMETHODCALLTYPE GetTechniqueDesc(D3DXHANDLE h, D3DXTECHNIQUE_DESC* d) override;
    HRESULT STDMETHODCALLTYPE GetPassDesc(D3DXHANDLE h, D3DXPASS_DESC* d) override;

    // ---- handles
    D3DXHANDLE STDMETHODCALLTYPE GetParameter(D3DXHANDLE parent, UINT index) override;
    D3DXHANDLE STDMETHODCALLTYPE GetParameterByName(D3DXHANDLE parent, LPCSTR name) override;
    D3DXHANDLE STDMETHODCALLTYPE GetParameterBySemantic(D3DXHANDLE parent, LPCSTR semantic) override;
    D3DXHANDLE STDMETHODCALLTYPE GetParameterElement(D3DXHANDLE h, UINT index) override;
    D3DXHANDLE STDMETHODCALLTYPE GetTechnique(UINT index) override;
    D3DXHANDLE STDMETHODCALLTYPE GetTechniqueByName(LPCSTR name) override;
    D3DXHANDLE STDMETHODCALLTYPE GetPass(D3DXHANDLE technique, UINT index) override;
    D3DXHANDLE STDMETHODCALLTYPE GetPassByName(D3DXHANDLE technique, LPCSTR name) override;
    D3DXHANDLE STDMETHODCALLTYPE GetAnnotation(D3DXHANDLE object, UINT index) override;
    D3DXHANDLE STDMETHODCALLTYPE GetAnnotationByName(D3DXHANDLE object, LPCSTR name) override;

    // ---- values
    HRESULT STDMETHODCALLTYPE SetValue(D3DXHANDLE h, LPCVOID data, UINT bytes) override;
    HRESULT STDMETHODCALLTYPE GetValue(D3DXHANDLE h, LPVOID data, UINT bytes) override;
    HRESULT STDMETHODCALLTYPE SetBool(D3DXHANDLE h, BOOL b) override { return SetInts(h, &b, 1, true); }
    HRESULT STDMETHODCALLTYPE GetBool(D3DXHANDLE h, BOOL* b) override;
    HRESULT STDMETHODCALLTYPE SetInt(D3DXHANDLE h, INT n) override { return SetInts(h, &n, 1, false); }
    HRESULT STDMETHODCALLTYPE GetInt(D3DXHANDLE h, INT* n) override { return n ? GetInts(h, n, 1) : D3DERR_INVALIDCALL; }
    HRESULT STDMETHODCALLTYPE SetFloat(D3DXHANDLE h, FLOAT f) override { return SetFloats(h, &f, 1); }
    HRESULT STDMETHODCALLTYPE GetFloat(D3DXHANDLE h, FLOAT* f) override { return f ? GetFloats(h, f, 1) : D3DERR_INVALIDCALL; }
    HRESULT STDMETHODCALLTYPE SetFloatArray(D3DXHANDLE h, CONST FLOAT* f, UINT count) override;
    HRESULT STDMETHODCALLTYPE GetFloatArray(D3DXHANDLE h, FLOAT* f, UINT count) override;
    HRESULT STDMETHODCALLTYPE SetVector(D3DXHANDLE h, CONST D3DXVECTOR4* v) override;
    HRESULT STDMETHODCALLTYPE GetVector(D3DXHANDLE h, D3DXVECTOR4* v) override;
    HRESULT STDMETHODCALLTYPE SetVectorArray(D3DXHANDLE h, CONST D3DXVECTOR4* v, UINT count) override;
    HRESULT STDMETHODCALLTYPE GetVectorArray(D3DXHANDLE h, D3DXVECTOR4* v, UINT count) override;
    HRESULT STDMETHODCALLTYPE SetMatrix(D3DXHANDLE h, CONST D3DXMATRIX* m) override { return PutMatrix(h, m, false); }
    HRESULT STDMETHODCALLTYPE GetMatrix(D3DXHANDLE h, D3DXMATRIX* m) override { return TakeMatrix(h, m, false); }
    HRESULT STDMETHODCALLTYPE SetMatrixTranspose(D3DXHANDLE h, CONST D3DXMATRIX* m) override { return PutMatrix(h, m, true); }
    HRESULT STDMETHODCALLTYPE GetMatrixTranspose(D3DXHANDLE h, D3DXMATRIX* m) override { return TakeMatrix(h, m, true); }
    HRESULT STDMETHODCALLTYPE SetMatrixArray(D3DXHANDLE h, CONST D3DXMATRIX* m, UINT count) override;
    HRESULT STDMETHODCALLTYPE GetMatrixArray(D3DXHANDLE h, D3DXMATRIX* m, UINT count) override;
    HRESULT STDMETHODCALLTYPE SetString(D3DXHANDLE h, LPCSTR s) override;
    HRESULT STDMETHODCALLTYPE GetString(D3DXHANDLE h, LPCSTR* s) override;
    HRESULT STDMETHODCALLTYPE SetTexture(D3DXHANDLE h, IDirect3DBaseTexture9* t) override;
    HRESULT STDMETHODCALLTYPE GetTexture(D3DXHANDLE h, IDirect3DBaseTexture9** t) override;

    // ---- techniques and passes
    HRESULT STDMETHODCALLTYPE GetPool(ID3DXEffectPool** pool) override;
    HRESULT STDMETHODCALLTYPE SetTechnique(D3DXHANDLE h) override;
    D3DXHANDLE STDMETHODCALLTYPE GetCurrentTechnique() override;
    HRESULT STDMETHODCALLTYPE ValidateTechnique(D3DXHANDLE h) override;
    HRESULT STDMETHODCALLTYPE FindNextValidTechnique(D3DXHANDLE h, D3DXHANDLE* next) override;
    BOOL STDMETHODCALLTYPE IsParameterUsed(D3DXHANDLE h, D3DXHANDLE technique) override;
    HRESULT STDMETHODCALLTYPE Begin(UINT* passes, DWORD flags) override;
    HRESULT STDMETHODCALLTYPE BeginPass(UINT pass) override;
    HRESULT STDMETHODCALLTYPE CommitChanges() override;
    HRESULT STDMETHODCALLTYPE EndPass() override;
    HRESULT STDMETHODCALLTYPE Pass(UINT pass) override;
    HRESULT STDMETHODCALLTYPE End() override;

    // ---- device
    HRESULT STDMETHODCALLTYPE GetDevice(IDirect3DDevice9** device) override;
    // The effect owns no default-pool resources (shaders survive a reset), so a lost
    // device needs nothing released; a Begin left open is closed without restoring, as
    // the device's state is about to be reset anyway.
    HRESULT STDMETHODCALLTYPE OnLostDevice() override;
    HRESULT STDMETHODCALLTYPE OnResetDevice() override { return D3D_OK; }
    HRESULT STDMETHODCALLTYPE SetStateManager(LPD3DXEFFECTSTATEMANAGER manager) override;
    HRESULT STDMETHODCALLTYPE GetStateManager(LPD3DXEFFECTSTATEMANAGER* manager) override;
    HRESULT STDMETHODCALLTYPE CloneEffect(LPDIRECT3DDEVICE9 device, ID3DXEffect** effect) override;
    HRESULT STDMETHODCALLTYPE SetRawValue(D3DXHANDLE h, LPCVOID data, UINT byteOffset, UINT bytes) override;

private:
    static bool InDefaultPool(IDirect3DBaseTexture9* texture);
    ~Effect();

    // ---- handles: addresses inside handles_, one byte per object
    D3DXHANDLE ParamHandle(int i) const { return &handles_[static_cast<size_t>(i)]; }
    D3DXHANDLE TechniqueHandle(int i) const { return &handles_[data_.parameters.size() + static_cast<size_t>(i)]; }
    D3DXHANDLE PassHandle(int t, size_t p) const;
    // Index of the byte a handle points at, or -1 for something that is not a handle.
    long Slot(D3DXHANDLE h) const;
    int ParamIndex(D3DXHANDLE h, bool allowAnnotations) const;
    int TechniqueIndex(D3DXHANDLE h) const;
    const PassData* PassOf(D3DXHANDLE h) const;
    const std::vector<int>* AnnotationsOf(D3DXHANDLE h) const;

    // "a", "a.b", "a[2]", "a[2].b" from the top level (start -1) or below `start`.
    int FindPath(int start, const char* path) const;
    static bool Numeric(const Parameter& p);

    // The elements an array call reaches: the first `count` of an array, or a single value
    // given with a count of 1.
    bool ArrayItems(int p, UINT count, std::vector<int>* items) const;
    void StoreFloats(const Parameter& q, const float* f, UINT n);
    HRESULT SetFloats(D3DXHANDLE h, const float* f, UINT n);
    HRESULT GetFloats(D3DXHANDLE h, float* f, UINT n);
    HRESULT SetInts(D3DXHANDLE h, const INT* v, UINT n, bool asBool);
    HRESULT GetInts(D3DXHANDLE h, INT* v, UINT n);
    void StoreMatrix(const Parameter& q, const D3DXMATRIX& m, bool transpose);
    void LoadMatrix(const Parameter& q, D3DXMATRIX* m, bool transpose) const;
    HRESULT PutMatrix(D3DXHANDLE h, const D3DXMATRIX* m, bool transpose);
    HRESULT TakeMatrix(D3DXHANDLE h, D3DXMATRIX* m, bool transpose);
    // Array forms: every element is stored first and the array sent once.
    HRESULT PutMatrices(D3DXHANDLE h, const D3DXMATRIX* const* m, UINT count, bool transpose);
    HRESULT TakeMatrices(D3DXHANDLE h, D3DXMATRIX* const* m, UINT count, bool transpose);
    HRESULT PutMatrices(D3DXHANDLE h, const D3DXMATRIX* m, UINT count, bool transpose);
    HRESULT TakeMatrices(D3DXHANDLE h, D3DXMATRIX* m, UINT count, bool transpose);

    // ---- applying passes

    const PassData& ActivePass() const { return data_.techniques[technique_].passes[static_cast<size_t>(activePass_)]; }

    DWORD StateValue(const StateOp& s) const;
    IDirect3DBaseTexture9* TextureOf(int parameter) const;
    void BindSampler(int sampler, DWORD stage);
    static DWORD SamplerStage(const Shader& sh, int index);
    void ApplyState(const StateOp& s);

    // A Vector state's numbers: fixed, or the parameter's current value.
    std::vector<float> StateFloats(const StateOp& s, size_t n) const;
    float StateFloat(const StateOp& s) const;
    static D3DCOLORVALUE Colour(const std::vector<float>& f) { return D3DCOLORVALUE{f[0], f[1], f[2], f[3]}; }

    void ApplyMaterial(const StateOp& s);
    void ApplyLight(const StateOp& s);
    void Upload(const Shader& sh, const ConstantUse& c);
    void SendShaderInputs(const PassData& p);
    HRESULT Apply(int pass);

    // Sends a changed parameter to the device when the active pass reads it.
    HRESULT Changed(int root);

    // ---- saving and restoring device state around Begin/End

    void Save(DWORD flags);
    void Restore();
    void DropSaved();
    // The receiver of the calls that apply passes: the state manager when one is set,
    // else the device. `call` is called with one of the two.
    template <typename Call>
    void Send(const Call& call)
    {
        if (manager_) call(manager_);
        else call(device_);
    }
    IDirect3DVertexShader9* VertexShaderAt(int i) const { return static_cast<IDirect3DVertexShader9*>(shaders_[i]); }
    IDirect3DPixelShader9* PixelShaderAt(int i) const { return static_cast<IDirect3DPixelShader9*>(shaders_[i]); }

    // ---- shared parameters (effect_pool.cpp)
    void Pull();          // takes the values other effects of the pool set since
    void Push(int root);  // gives a shared parameter's value to the pool

    ULONG refs_ = 1;
    IDirect3DDevice9* device_;
    EffectData data_;
    int functions_;
    std::vector<IUnknown*> shaders_;
    std::vector<std::pair<size_t, size_t>> passIndex_;  // flat pass -> (technique, pass)
    mutable std::vector<char> handles_;
    int technique_ = -1;
    bool begun_ = false;
    int activePass_ = -1;
    SavedState saved_;
    bool haveSaved_ = false;
    std::vector<float> uploadBuffer_;
    ID3DXEffectStateManager* manager_ = nullptr;
    EffectPool* pool_ = nullptr;
    struct SharedLink {
        int root;
        SharedValue* slot;
        unsigned seen;  // the slot's version this effect holds
    };
    std::vector<SharedLink> shared_;
};

}  // namespace d3dx_effect
