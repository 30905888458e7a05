// CModelMesh: a triangle mesh loaded from an .x file with the materials and texture files
// the file names. The geometry is kept twice: a master copy in system memory, loaded and
// optimised once, and a device copy cloned from it after every device creation or reset
// and released before every reset. A lost device therefore costs a clone, never a load
// from disk; the textures live in the managed pool and survive resets.
//
// Lifecycle, as the application's device hooks drive it:
//   CreateFromFile        Empty -> Loaded (once, when the device has been created)
//   ResetDeviceObjects    Loaded -> Ready (after creation and after every reset)
//   LoseDeviceObjects     Ready -> Loaded (before every reset and before destruction)
//   DestroyDeviceObjects  anything -> Empty
// Every release sets its pointer to null, so each release may repeat.
#pragma once

#include "d3d9.h"
#include "d3dx9.h"
#include "windows.h"

inline constexpr int kModelMeshNameCapacity = 512;

class CModelMesh {
public:
    // At most 511 characters of the name are kept.
    explicit CModelMesh(const char* meshName);
    virtual ~CModelMesh();
    CModelMesh(const CModelMesh&) = delete;
    CModelMesh& operator=(const CModelMesh&) = delete;

    // Finds and loads the .x file, optimises the mesh, copies the materials and loads their
    // textures. A texture that cannot be loaded leaves its slot null; it is not an error.
    HRESULT CreateFromFile(IDirect3DDevice9* device, const char* fileName);
    // Clones the system-memory mesh for the device (default pool). E_FAIL without a loaded
    // mesh or when the clone fails.
    HRESULT ResetDeviceObjects(IDirect3DDevice9* device);
    HRESULT LoseDeviceObjects();
    HRESULT DestroyDeviceObjects();
    // Draws the subsets with their own materials and textures: the opaque ones (diffuse
    // alpha at least 1) first, then the translucent ones (alpha not exactly 1). Sets no
    // blending, depth or stage state. E_FAIL, drawing nothing, when not Ready.
    HRESULT Render(IDirect3DDevice9* device, bool drawOpaque, bool drawTranslucent);

    char name[kModelMeshNameCapacity];
    ID3DXMesh* systemMesh;             // owned; as loaded and optimised
    ID3DXMesh* deviceMesh;             // owned; the clone for the current device, only while Ready
    DWORD materialCount;               // subset i is drawn with material i
    D3DMATERIAL9* materials;           // owned, materialCount entries, exactly as the file gives them
    IDirect3DTexture9** textures;      // owned, materialCount references; null where there is no texture
};
