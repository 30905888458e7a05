// D3DXLoadMeshFromX: parse, merge into one model, and build the ID3DXMesh with its
// material and adjacency buffers.
#include "d3dx/buffer.h"
#include "d3dx/file_io.h"
#include "d3dx/mesh/mesh.h"
#include "d3dx/mesh/topology.h"
#include "d3dx/xfile/document.h"
#include "d3dx/xfile/model.h"

#include <d3dx9mesh.h>

#include <cstring>

namespace d3dx {
namespace {

// The file's specular and emissive colours carry three floats each, so the caller supplies the
// fourth component.
D3DCOLORVALUE Color(const float* c, float alpha) { return D3DCOLORVALUE{c[0], c[1], c[2], alpha}; }

// D3DXMATERIAL entries followed by the texture names they point at.
ID3DXBuffer* MaterialBuffer(const std::vector<xfile::ModelMaterial>& materials)
{
    // First pass: this total must match what the second loop writes, so both test hasTexture and
    // count the terminating zero. Two materials of which one names "a.bmp" need two entries plus 6
    // bytes.
    std::size_t bytes = materials.size() * sizeof(D3DXMATERIAL);
    for (const auto& m : materials)
        if (m.hasTexture) bytes += m.texture.size() + 1;
    ID3DXBuffer* buffer = NewBuffer(static_cast<DWORD>(bytes));
    if (!buffer) return nullptr;
    auto* entries = static_cast<D3DXMATERIAL*>(buffer->GetBufferPointer());
    // The names start right behind the last entry, in the same allocation. The pTextureFilename
    // pointers therefore stay valid only while the buffer lives, and releasing it frees entries
    // and names together.
    char* names = reinterpret_cast<char*>(entries + materials.size());
    for (std::size_t i = 0; i < materials.size(); ++i) {
        const auto& m = materials[i];
        D3DMATERIAL9& d = entries[i].MatD3D;
        d.Diffuse = D3DCOLORVALUE{m.diffuse[0], m.diffuse[1], m.diffuse[2], m.diffuse[3]};
        d.Ambient = D3DCOLORVALUE{0, 0, 0, 0};  // the format has no ambient colour
        d.Specular = Color(m.specular, 1.0f);
        d.Emissive = Color(m.emissive, 1.0f);
        d.Power = m.power;
        entries[i].pTextureFilename = nullptr;
        if (m.hasTexture) {
            std::memcpy(names, m.texture.c_str(), m.texture.size() + 1);
            entries[i].pTextureFilename = names;
            names += m.texture.size() + 1;
        }
    }
    return buffer;
}

// Copies the merged model into a new mesh in three passes: interleaved vertices, indices, then one
// attribute per triangle. `*ppMesh` is set only on success; when a vertex or index lock fails, the
// half-built mesh is released here, so the caller has nothing to clean up.
HRESULT BuildMesh(const xfile::Model& model, DWORD options, IDirect3DDevice9* device, ID3DXMesh** ppMesh)
{
    const DWORD vertices = static_cast<DWORD>(model.VertexCount());
    const DWORD faces = static_cast<DWORD>(model.TriangleCount());
    // 65535 vertices still fit 16-bit indices, the highest being 65534; one vertex more switches
    // to 32 bits.
    if (vertices > 0xFFFF) options |= D3DXMESH_32BIT;
    DWORD fvf = D3DFVF_XYZ;
    if (model.hasNormals) fvf |= D3DFVF_NORMAL;
    if (model.hasColors) fvf |= D3DFVF_DIFFUSE;
    if (model.hasTexCoords) fvf |= D3DFVF_TEX1;
    ID3DXMesh* mesh = nullptr;
    HRESULT hr = CreateMeshFVF(faces, vertices, options, fvf, device, &mesh);
    if (FAILED(hr)) return hr;

    void* data = nullptr;
    if (FAILED(hr = mesh->LockVertexBuffer(0, &data))) {
        mesh->Release();
        return hr;
    }
    // The write order must follow the FVF layout: position, normal, diffuse colour, texture
    // coordinate. With all four present a vertex takes 12 + 12 + 4 + 8 = 36 bytes. BuildModel pads
    // a component that only some meshes have, so each array whose flag is set covers all vertices.
    float* out = static_cast<float*>(data);
    for (DWORD v = 0; v < vertices; ++v) {
        std::memcpy(out, &model.positions[v * 3], 12);
        out += 3;
        if (model.hasNormals) {
            std::memcpy(out, &model.normals[v * 3], 12);
            out += 3;
        }
        if (model.hasColors) {
            // The packed colour is copied as raw bytes through the float pointer; one float step
            // equals its 4 bytes.
            std::memcpy(out, &model.colors[v], 4);
            out += 1;
        }
        if (model.hasTexCoords) {
            std::memcpy(out, &model.texCoords[v * 2], 8);
            out += 2;
        }
    }
    mesh->UnlockVertexBuffer();

    if (FAILED(hr = mesh->LockIndexBuffer(0, &data))) {
        mesh->Release();
        return hr;
    }
    // Tests the option rather than the vertex count, because a caller may ask for 32-bit indices
    // on a small mesh. In the other branch the count is at most 0xFFFF, so narrowing loses
    // nothing.
    if (options & D3DXMESH_32BIT) {
        std::memcpy(data, model.indices.data(), model.indices.size() * 4);
    } else {
        auto* i16 = static_cast<std::uint16_t*>(data);
        for (std::size_t i = 0; i < model.indices.size(); ++i) i16[i] = static_cast<std::uint16_t>(model.indices[i]);
    }
    mesh->UnlockIndexBuffer();

    DWORD* attributes = nullptr;
    mesh->LockAttributeBuffer(0, &attributes);
    // An attribute is an index into the merged material list, the order MaterialBuffer keeps. If
    // the first mesh brought 3 materials, the first one in the next mesh's own list is attribute
    // 3.
    std::memcpy(attributes, model.attributes.data(), model.attributes.size() * 4);
    mesh->UnlockAttributeBuffer();
    *ppMesh = mesh;
    return S_OK;
}

// Shared by both entry points; `path` serves only the error report. Results stay in locals until
// every requested buffer exists, so a failure leaves the caller's optional outputs untouched.
HRESULT LoadFromMemory(const char* path, const void* data, std::size_t size, DWORD options, IDirect3DDevice9* device,
                       ID3DXBuffer** ppAdjacency, ID3DXBuffer** ppMaterials, ID3DXBuffer** ppEffectInstances,
                       DWORD* pNumMaterials, ID3DXMesh** ppMesh)
{
    xfile::Model model;
    {
        // The parsed file is as large as the model: it goes before the mesh is made.
        xfile::Document doc;
        std::string error;
        // The model is built only from a document that parsed; whichever step fails supplies the
        // error text.
        if (!xfile::ParseDocument(data, size, &doc, &error) || !xfile::BuildModel(doc, &model, &error)) {
            ReportLoadError(path, error);
            return D3DXERR_INVALIDDATA;
        }
    }
    ID3DXMesh* mesh = nullptr;
    HRESULT hr = BuildMesh(model, options, device, &mesh);
    if (FAILED(hr)) return hr;

    ID3DXBuffer* adjacency = nullptr;
    ID3DXBuffer* materials = nullptr;
    ID3DXBuffer* effects = nullptr;
    bool outOfMemory = false;
    if (ppAdjacency) {
        // Faces meet where their vertices share a position: splits by normal or texture
        // coordinate do not cut the surface.
        std::vector<std::uint32_t> reps = PointReps(model.positions.data(), 3, model.VertexCount(), 0.0f);
        // Three DWORDs per triangle, one for each edge: 2 triangles take 24 bytes.
        adjacency = NewUnfilledBuffer(static_cast<DWORD>(model.TriangleCount() * 12));
        if (adjacency)
            Adjacency(model.indices.data(), model.TriangleCount(), reps.data(),
                      static_cast<std::uint32_t*>(adjacency->GetBufferPointer()));
        outOfMemory |= !adjacency;
    }
    if (ppMaterials) {
        materials = model.materials.empty() ? nullptr : MaterialBuffer(model.materials);
        // A model without materials yields a null buffer and still succeeds; only a failed
        // allocation counts as out of memory.
        outOfMemory |= !model.materials.empty() && !materials;
    }
    if (ppEffectInstances) {
        // The file's effect instances are not read: every material gets an empty one.
        std::size_t n = model.materials.size() ? model.materials.size() : 1;
        // At least one entry is made even without materials, since the faces then use attribute 0.
        effects = NewBuffer(static_cast<DWORD>(n * sizeof(D3DXEFFECTINSTANCE)));
        outOfMemory |= !effects;
    }
    if (outOfMemory) {
        for (ID3DXBuffer* b : {adjacency, materials, effects})
            if (b) b->Release();
        mesh->Release();
        return E_OUTOFMEMORY;
    }
    // Nothing can fail from here on, and ownership of the mesh and buffers passes to the caller.
    if (ppAdjacency) *ppAdjacency = adjacency;
    if (ppMaterials) *ppMaterials = materials;
    if (ppEffectInstances) *ppEffectInstances = effects;
    if (pNumMaterials) *pNumMaterials = static_cast<DWORD>(model.materials.size());
    *ppMesh = mesh;
    return S_OK;
}

}  // namespace
}  // namespace d3dx

HRESULT WINAPI D3DXLoadMeshFromXInMemory(LPCVOID Memory, DWORD SizeOfMemory, DWORD Options,
                                         LPDIRECT3DDEVICE9 pD3DDevice, LPD3DXBUFFER* ppAdjacency,
                                         LPD3DXBUFFER* ppMaterials, LPD3DXBUFFER* ppEffectInstances,
                                         DWORD* pNumMaterials, LPD3DXMESH* ppMesh)
{
    // A null Memory is refused only together with a nonzero size. The output pointer is cleared
    // after this check, so later failures leave it null.
    if (!ppMesh || !pD3DDevice || (!Memory && SizeOfMemory)) return D3DERR_INVALIDCALL;
    *ppMesh = nullptr;
    return d3dx::LoadFromMemory(nullptr, Memory, SizeOfMemory, Options, pD3DDevice, ppAdjacency, ppMaterials,
                                ppEffectInstances, pNumMaterials, ppMesh);
}

HRESULT WINAPI D3DXLoadMeshFromXA(LPCSTR pFilename, DWORD Options, LPDIRECT3DDEVICE9 pD3DDevice,
                                  LPD3DXBUFFER* ppAdjacency, LPD3DXBUFFER* ppMaterials,
                                  LPD3DXBUFFER* ppEffectInstances, DWORD* pNumMaterials, LPD3DXMESH* ppMesh)
{
    if (!ppMesh || !pD3DDevice) return D3DERR_INVALIDCALL;
    *ppMesh = nullptr;
    // Holds the file's contents until LoadFromMemory has returned.
    std::vector<unsigned char> bytes;
    HRESULT hr = d3dx::ReadWholeFile(pFilename, &bytes);
    if (FAILED(hr)) return hr;
    return d3dx::LoadFromMemory(pFilename, bytes.data(), bytes.size(), Options, pD3DDevice, ppAdjacency, ppMaterials,
                                ppEffectInstances, pNumMaterials, ppMesh);
}
