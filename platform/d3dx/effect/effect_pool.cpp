/*
 * Implements the reference-counted pool and the calls that tie an effect to it. JoinPool links
 * each shared top-level parameter to a slot in the pool's map, then Pull and Push copy value, text
 * and texture between the two. A version number in the slot tells Pull which links are stale.
 */
#include "d3dx/effect/effect_pool.h"

#include "d3dx/effect/effect_object.h"

namespace d3dx_effect {

HRESULT EffectPool::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_ID3DXEffectPool) {
        *ppv = static_cast<ID3DXEffectPool*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

ULONG EffectPool::Release()
{
    ULONG r = --refs_;
    if (r == 0) delete this;
    return r;
}

EffectPool::~EffectPool()
{
    for (auto& [name, v] : values_)
        if (v.texture) v.texture->Release();
}

SharedValue* EffectPool::Find(const std::string& name, const SharedValue& initial)
{
    auto it = values_.find(name);
    if (it != values_.end()) return it->second.type == initial.type ? &it->second : nullptr;
    // std::map nodes stay put when others are inserted, so the slot pointers that effects keep in
    // shared_ remain valid as the pool grows.
    SharedValue& v = values_[name];
    v = initial;
    if (v.texture) v.texture->AddRef();
    return &v;
}

// The first effect to declare a shared parameter gives its default; later ones take the
// pool's value.
bool Effect::JoinPool(EffectPool* pool)
{
    pool_ = pool;
    pool_->AddRef();
    for (size_t i = 0; i < data_.topLevel; ++i) {
        Parameter& p = data_.parameters[i];
        if (!p.shared) continue;
        SharedValue initial{p.type.Name(), p.value, p.text, p.texture, 0};
        SharedValue* slot = pool_->Find(p.name, initial);
        if (!slot) return false;
        // seen starts at the largest unsigned value, so it differs from a new slot's version 0 and
        // the first Pull copies the slot.
        shared_.push_back({static_cast<int>(i), slot, static_cast<unsigned>(-1)});
    }
    Pull();
    return true;
}

void Effect::Pull()
{
    for (SharedLink& l : shared_) {
        if (l.seen == l.slot->version) continue;
        Parameter& p = data_.parameters[l.root];
        p.value = l.slot->value;
        p.text = l.slot->text;
        // The new texture gains its reference before the old one loses its own, since both may be
        // the same object.
        if (l.slot->texture) l.slot->texture->AddRef();
        if (p.texture) p.texture->Release();
        p.texture = l.slot->texture;
        l.seen = l.slot->version;
    }
}

void Effect::Push(int root)
{
    for (SharedLink& l : shared_) {
        if (l.root != root) continue;
        const Parameter& p = data_.parameters[root];
        l.slot->value = p.value;
        l.slot->text = p.text;
        if (p.texture) p.texture->AddRef();
        if (l.slot->texture) l.slot->texture->Release();
        l.slot->texture = p.texture;
        // Recording the new number keeps this effect from pulling back its own value, while other
        // effects see a change: 3 becomes 4.
        l.seen = ++l.slot->version;
    }
}

}  // namespace d3dx_effect

HRESULT WINAPI D3DXCreateEffectPool(LPD3DXEFFECTPOOL* ppPool)
{
    if (!ppPool) return D3DERR_INVALIDCALL;
    *ppPool = new d3dx_effect::EffectPool();
    return D3D_OK;
}
