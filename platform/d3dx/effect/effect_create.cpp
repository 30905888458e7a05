// Compiling effect files and memory into effect objects: reading files, #include
// handling, messages.
#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "d3dx/effect/effect_object.h"
#include "d3dx/file_io.h"
#include "windows.h"

namespace d3dx_effect {
namespace {

// Folder searches for '/' only, so paths pass through here first.
std::string Slashes(std::string path)
{
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// Keeps the trailing slash so a name can be appended directly: "fx/a.fx" gives "fx/", and "a.fx"
// gives an empty string.
std::string Folder(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// On failure the text is left untouched and the reader's error code is passed on.
HRESULT ReadFile(const std::string& path, std::string* text)
{
    std::vector<unsigned char> bytes;
    HRESULT hr = d3dx::ReadWholeFile(path.c_str(), &bytes);
    if (SUCCEEDED(hr)) text->assign(bytes.begin(), bytes.end());
    return hr;
}

// #include through the application's ID3DXInclude, or from files beside the includer.
class Includes final : public hlsl::IncludeHandler {
public:
    // The handler is borrowed, and null selects reading from files.
    explicit Includes(ID3DXInclude* handler) : handler_(handler) {}
    // Buffers are closed only here, not after each copy, because an earlier buffer may still be
    // passed to the handler as the parent of a nested include.
    ~Includes() override
    {
        for (LPCVOID d : opened_) handler_->Close(d);
    }

    bool Open(bool system, const std::string& name, const std::string& includer, std::string* text,
              std::string* displayName) override
    {
        if (handler_) {
            LPCVOID parent = nullptr;
            // The handler identifies an includer by the data pointer it returned for it. A name
            // not found in the map, such as the top-level source, gives a null parent.
            auto it = data_.find(includer);
            if (it != data_.end()) parent = it->second;
            LPCVOID data = nullptr;
            UINT bytes = 0;
            if (FAILED(handler_->Open(system ? D3DXINC_SYSTEM : D3DXINC_LOCAL, name.c_str(), parent, &data, &bytes)) || !data)
                return false;
            // Recorded only after a successful open, so the destructor never closes a buffer that
            // was not handed out.
            opened_.push_back(data);
            text->assign(static_cast<const char*>(data), bytes);
            *displayName = name;
            data_[name] = data;
            return true;
        }
        // Resolves against the includer's folder: "lib/b.fxh" included from "fx/a.fx" becomes
        // "fx/lib/b.fxh". That path is also the display name, so includes nested in it can be
        // resolved from its own folder. The system flag makes no difference on this route.
        std::string path = Folder(Slashes(includer)) + Slashes(name);
        if (FAILED(ReadFile(path, text))) return false;
        *displayName = path;
        return true;
    }

private:
    ID3DXInclude* handler_;
    // Keeps one entry per successful open, repeats included, so closes balance opens; data_ holds
    // only the latest buffer for each name.
    std::vector<LPCVOID> opened_;
    std::map<std::string, LPCVOID> data_;
};

// Empty text leaves a null buffer rather than an empty one, and a caller that passed no pointer
// gets success. The extra byte holds the terminating zero.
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

// Both entry points end here. The name serves as the root for file includes and as the prefix of
// the pool message.
HRESULT Create(IDirect3DDevice9* device, const std::string& text, const std::string& name, CONST D3DXMACRO* defines,
               ID3DXInclude* include, DWORD flags, ID3DXEffectPool* pool, ID3DXEffect** effect, LPD3DXBUFFER* errors)
{
    if (errors) *errors = nullptr;
    if (!device || !effect) return D3DERR_INVALIDCALL;
    *effect = nullptr;
    std::vector<hlsl::MacroDefinition> macros;
    // The array ends at the first null Name; a null Definition becomes an empty one.
    for (const D3DXMACRO* m = defines; m && m->Name; ++m) macros.push_back({m->Name, m->Definition ? m->Definition : ""});
    hlsl::FrontEnd fe;
    fe.rowMajorByDefault = (flags & D3DXSHADER_PACKMATRIX_ROWMAJOR) != 0;
    fe.writableGlobals = (flags & D3DXSHADER_ENABLE_BACKWARDS_COMPATIBILITY) != 0;
    EffectData data;
    bool ok;
    {
        // The inner scope destroys the include handler wrapper as soon as building ends, so the
        // application's buffers are closed before errors are returned or shaders created.
        Includes includes(include);
        ok = fe.Compile(text, name, macros, &includes) && BuildEffect(fe, &data);
    }
    if (!ok) {
        ErrorBuffer(fe.diagnostics.Text(), errors);
        return D3DXERR_INVALIDDATA;
    }
    // Messages from a successful compile go to the debugger, and the caller's error buffer stays
    // null.
    if (!fe.diagnostics.Text().empty()) OutputDebugStringA(fe.diagnostics.Text().c_str());
    Effect* e = new Effect(device, std::move(data), static_cast<int>(fe.module.functions.size()));
    HRESULT hr = e->CreateShaders();
    // The pool is joined only once the shaders exist. The cast requires a pool object of this
    // library's own EffectPool type.
    if (SUCCEEDED(hr) && pool && !e->JoinPool(static_cast<EffectPool*>(pool))) {
        ErrorBuffer(name + ": a shared parameter has another type in the effect pool\n", errors);
        hr = D3DERR_INVALIDCALL;
    }
    // Releasing drops the new effect; the caller's pointer was nulled earlier and is assigned only
    // on success.
    if (FAILED(hr)) {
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
    // Outputs are cleared here as well as in Create, because a failed file read returns before
    // Create runs.
    if (ppCompilationErrors) *ppCompilationErrors = nullptr;
    if (!pDevice || !pSrcFile || !ppEffect) return D3DERR_INVALIDCALL;
    *ppEffect = nullptr;
    std::string text;
    HRESULT hr = d3dx_effect::ReadFile(d3dx_effect::Slashes(pSrcFile), &text);
    if (FAILED(hr)) return hr;
    return d3dx_effect::Create(pDevice, text, pSrcFile, pDefines, pInclude, Flags, pPool, ppEffect, ppCompilationErrors);
}

HRESULT WINAPI D3DXCreateEffect(LPDIRECT3DDEVICE9 pDevice, LPCVOID pSrcData, UINT SrcDataLen, CONST D3DXMACRO* pDefines,
                                LPD3DXINCLUDE pInclude, DWORD Flags, LPD3DXEFFECTPOOL pPool, LPD3DXEFFECT* ppEffect,
                                LPD3DXBUFFER* ppCompilationErrors)
{
    if (ppCompilationErrors) *ppCompilationErrors = nullptr;
    if (!pDevice || !pSrcData || !ppEffect) return D3DERR_INVALIDCALL;
    // The explicit length means the source needs no terminating zero. The name "memory" has no
    // folder part, so file includes are opened by their bare names.
    std::string text(static_cast<const char*>(pSrcData), SrcDataLen);
    return d3dx_effect::Create(pDevice, text, "memory", pDefines, pInclude, Flags, pPool, ppEffect, ppCompilationErrors);
}
