// ID3DXEffectPool: the values of `shared` parameters, one per name, for every effect
// created with the pool. Each effect keeps its own copy and trades it with the pool: it
// gives a value when it is set and takes newer ones before it applies a pass or hands a
// value out.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "d3dx9effect.h"

namespace d3dx_effect {

struct SharedValue {
    std::string type;  // the parameter's type, as written; a same-named parameter must match
    std::vector<DWORD> value;
    std::string text;
    IDirect3DBaseTexture9* texture = nullptr;  // a reference is held
    unsigned version = 0;                      // grows with each value given
};

class EffectPool final : public ID3DXEffectPool {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override;

    // The value called `name`: found, or made with `initial` when new. Null when the pool
    // holds `name` with another type.
    SharedValue* Find(const std::string& name, const SharedValue& initial);

private:
    ~EffectPool();

    ULONG refs_ = 1;
    std::map<std::string, SharedValue> values_;
};

}  // namespace d3dx_effect
