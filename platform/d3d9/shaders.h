// Vertex declarations and shader objects.
#pragma once

#include <memory>
#include <vector>

#include "d3d9/device_child.h"
#include "raster/renderer.h"

namespace d3d9 {

// What the fixed-function pipeline needs to know of a vertex layout.
struct VertexLayoutSummary {
    bool pretransformed = false;
    bool hasNormal = false;
    bool hasDiffuse = false;
    bool hasSpecular = false;
    std::uint8_t texCoordComponents[8] = {};
};

class VertexDeclaration final : public DeviceChild<IDirect3DVertexDeclaration9> {
public:
    VertexDeclaration(Device* device, std::vector<D3DVERTEXELEMENT9> elements, DWORD fvf);

    HRESULT STDMETHODCALLTYPE GetDeclaration(D3DVERTEXELEMENT9* pElement, UINT* pNumElements) override;

    // Without the end marker.
    const std::vector<D3DVERTEXELEMENT9>& elements() const { return elements_; }
    DWORD fvf() const { return fvf_; }  // the FVF it was made from, or 0
    const VertexLayoutSummary& summary() const { return summary_; }

protected:
    bool Supports(REFIID riid) const override { return riid == IID_IDirect3DVertexDeclaration9; }

private:
    std::vector<D3DVERTEXELEMENT9> elements_;
    DWORD fvf_;
    VertexLayoutSummary summary_;
};

// Checks a declaration (up to its end marker); false when it is malformed.
bool ParseDeclaration(const D3DVERTEXELEMENT9* elements, std::vector<D3DVERTEXELEMENT9>* out);
// The declaration an FVF code stands for; false for an invalid code.
bool DeclarationFromFvf(DWORD fvf, std::vector<D3DVERTEXELEMENT9>* out);
// The vertex size an FVF code implies.
UINT FvfVertexSize(DWORD fvf);
UINT DeclTypeSize(BYTE type);

template <class Interface>
class Shader final : public DeviceChild<Interface> {
public:
    Shader(Device* device, std::vector<DWORD> tokens, std::shared_ptr<const raster::CompiledProgram> program)
        : DeviceChild<Interface>(device), tokens_(std::move(tokens)), program_(std::move(program))
    {
    }

    HRESULT STDMETHODCALLTYPE GetFunction(void* pData, UINT* pSizeOfData) override
    {
        if (!pSizeOfData) return D3DERR_INVALIDCALL;
        UINT bytes = UINT(tokens_.size() * sizeof(DWORD));
        if (!pData) {
            *pSizeOfData = bytes;
            return D3D_OK;
        }
        if (*pSizeOfData < bytes) return D3DERR_INVALIDCALL;
        std::memcpy(pData, tokens_.data(), bytes);
        *pSizeOfData = bytes;
        return D3D_OK;
    }

    const std::shared_ptr<const raster::CompiledProgram>& program() const { return program_; }

protected:
    bool Supports(REFIID riid) const override;

private:
    std::vector<DWORD> tokens_;
    std::shared_ptr<const raster::CompiledProgram> program_;
};

template <>
inline bool Shader<IDirect3DVertexShader9>::Supports(REFIID riid) const
{
    return riid == IID_IDirect3DVertexShader9;
}
template <>
inline bool Shader<IDirect3DPixelShader9>::Supports(REFIID riid) const
{
    return riid == IID_IDirect3DPixelShader9;
}

using VertexShader = Shader<IDirect3DVertexShader9>;
using PixelShader = Shader<IDirect3DPixelShader9>;

}  // namespace d3d9
