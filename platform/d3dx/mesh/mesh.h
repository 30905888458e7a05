// The ID3DXMesh of D3DX: vertex and index buffers created through the device's public
// interface, an attribute buffer and attribute table kept in memory.
#pragma once

#include <d3dx9mesh.h>

namespace d3dx {

HRESULT CreateMeshFVF(DWORD numFaces, DWORD numVertices, DWORD options, DWORD fvf, IDirect3DDevice9* device,
                      ID3DXMesh** mesh);

}  // namespace d3dx
