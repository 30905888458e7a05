/*
 * Loads a mesh with its materials and textures, then draws it subset by subset from a device copy.
 * CreateFromFile fills the system-memory mesh and two parallel arrays, and ResetDeviceObjects
 * clones that mesh into the one Render draws. The subset number ties them together: subset i uses
 * entry i of both arrays, and materialCount bounds every loop. Loading must precede cloning, and
 * cloning must precede drawing.
 */
#include "mesh/model_mesh.h"

#include <new>

#include "util/media_search.h"

namespace {

// Takes the pointer by reference, so the caller's own member, local or array slot becomes null.
template <class T>
void ReleaseAndClear(T*& object)
{
    if (object) {
        object->Release();
        object = nullptr;
    }
}

// Both loops of Render draw a subset the same way.
void DrawWithMaterial(IDirect3DDevice9* device, ID3DXMesh* mesh, DWORD subset, const D3DMATERIAL9& material,
                      IDirect3DTexture9* texture)
{
    device->SetMaterial(&material);
    // A null texture is set as well; otherwise the subset would be drawn with the texture of the
    // one before it.
    device->SetTexture(0, texture);
    mesh->DrawSubset(subset);
}

}  // namespace

CModelMesh::CModelMesh(const char* meshName)
    : name{}, systemMesh(nullptr), deviceMesh(nullptr), materialCount(0), materials(nullptr), textures(nullptr)
{
    CopyToAnsi(name, meshName ? meshName : "", kModelMeshNameCapacity);
}

CModelMesh::~CModelMesh()
{
    DestroyDeviceObjects();
}

HRESULT CModelMesh::CreateFromFile(IDirect3DDevice9* device, const char* fileName)
{
    // The search's result is not examined: when it fails the buffer holds the name again
    // (or nothing), and the loader reports the missing file.
    char strPath[MAX_PATH] = "";
    LocateMediaFile(strPath, MAX_PATH, fileName);

    // The loader writes to locals, so a failed load leaves the members as they were.
    ID3DXBuffer* pAdjacencyBuffer = nullptr;
    ID3DXBuffer* pMtrlBuffer = nullptr;
    DWORD loadedCount = 0;
    ID3DXMesh* loaded = nullptr;
    HRESULT hr = D3DXLoadMeshFromXA(strPath, D3DXMESH_SYSTEMMEM, device, &pAdjacencyBuffer, &pMtrlBuffer, nullptr,
                                    &loadedCount, &loaded);
    if (FAILED(hr))
        return hr;
    systemMesh = loaded;
    materialCount = loadedCount;

    const DWORD* adjacency =
        pAdjacencyBuffer ? static_cast<const DWORD*>(pAdjacencyBuffer->GetBufferPointer()) : nullptr;
    // Needs the adjacency from the load, so that buffer is released only afterwards. The attribute
    // sort groups the faces of each subset together, and subset numbers still match material
    // indices. On failure the mesh stays in systemMesh until DestroyDeviceObjects releases it.
    hr = systemMesh->OptimizeInplace(D3DXMESHOPT_COMPACT | D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_VERTEXCACHE, adjacency,
                                     nullptr, nullptr, nullptr);
    if (FAILED(hr)) {
        ReleaseAndClear(pAdjacencyBuffer);
        ReleaseAndClear(pMtrlBuffer);
        return hr;
    }

    hr = S_OK;
    if (pMtrlBuffer && materialCount > 0) {
        const auto* loadedMaterials = static_cast<const D3DXMATERIAL*>(pMtrlBuffer->GetBufferPointer());
        materials = new (std::nothrow) D3DMATERIAL9[materialCount];
        if (!materials) {
            hr = E_OUTOFMEMORY;
        } else {
            textures = new (std::nothrow) IDirect3DTexture9*[materialCount];
            if (!textures)
                hr = E_OUTOFMEMORY;
        }
        // Nothing in the loop changes hr, so once both arrays exist every texture slot is set, to
        // null or a texture. DestroyDeviceObjects relies on this, because new leaves the slots
        // uninitialised.
        for (DWORD i = 0; SUCCEEDED(hr) && i < materialCount; ++i) {
            materials[i] = loadedMaterials[i].MatD3D;
            textures[i] = nullptr;
            if (!loadedMaterials[i].pTextureFilename)
                continue;
            char strTextureTemp[MAX_PATH];
            char strTexture[MAX_PATH] = "";
            CopyToAnsi(strTextureTemp, loadedMaterials[i].pTextureFilename, MAX_PATH);
            LocateMediaFile(strTexture, MAX_PATH, strTextureTemp);
            // A texture that does not load leaves its subset untextured.
            if (FAILED(D3DXCreateTextureFromFileA(device, strTexture, &textures[i])))
                textures[i] = nullptr;
        }
    }

    // Released only now because the texture file names read in the loop lie in the material
    // buffer.
    ReleaseAndClear(pAdjacencyBuffer);
    ReleaseAndClear(pMtrlBuffer);
    return hr;
}

HRESULT CModelMesh::ResetDeviceObjects(IDirect3DDevice9* device)
{
    if (!systemMesh)
        return E_FAIL;
    ID3DXMesh* clone = nullptr;
    if (FAILED(systemMesh->CloneMeshFVF(0, systemMesh->GetFVF(), device, &clone)) || !clone)
        return E_FAIL;
    // Replaces the pointer without releasing an earlier clone, so LoseDeviceObjects must run
    // before this is called again.
    deviceMesh = clone;
    return S_OK;
}

HRESULT CModelMesh::LoseDeviceObjects()
{
    // Direct3D 9 refuses to reset a device while default-pool resources such as this clone exist.
    ReleaseAndClear(deviceMesh);
    return S_OK;
}

HRESULT CModelMesh::DestroyDeviceObjects()
{
    LoseDeviceObjects();
    if (textures)
        for (DWORD i = 0; i < materialCount; ++i)
            ReleaseAndClear(textures[i]);
    delete[] textures;
    textures = nullptr;
    delete[] materials;
    materials = nullptr;
    ReleaseAndClear(systemMesh);
    // Cleared last, since the texture loop above needs the count.
    materialCount = 0;
    return S_OK;
}

HRESULT CModelMesh::Render(IDirect3DDevice9* device, bool drawOpaque, bool drawTranslucent)
{
    if (!deviceMesh)
        return E_FAIL;
    // Without the material array (a model without materials, or memory that ran out)
    // there is nothing to draw a subset with.
    if (!materials || !textures)
        return S_OK;
    // Diffuse alpha 1.0 passes only this test and 0.5 only the translucent one; 1.5 passes both,
    // so with both flags set that subset is drawn twice.
    if (drawOpaque)
        for (DWORD i = 0; i < materialCount; ++i)
            if (!(materials[i].Diffuse.a < 1.0f))
                DrawWithMaterial(device, deviceMesh, i, materials[i], textures[i]);
    if (drawTranslucent)
        for (DWORD i = 0; i < materialCount; ++i)
            if (materials[i].Diffuse.a != 1.0f)
                DrawWithMaterial(device, deviceMesh, i, materials[i], textures[i]);
    return S_OK;
}
