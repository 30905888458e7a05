// The ID3DXMesh of D3DX: vertex and index buffers created through the device's public
// interface, an attribute buffer and attribute table kept in memory.
#pragma once

#include <d3dx9mesh.h>

#include "d3dx/mesh/vertex_layout.h"

namespace d3dx {

// A mesh of `layout` (from a declaration or an FVF code); CreateMeshFVF is the FVF form.
HRESULT CreateMesh(DWORD numFaces, DWORD numVertices, DWORD options, const VertexLayout& layout,
                   IDirect3DDevice9* device, ID3DXMesh** mesh);
HRESULT CreateMeshFVF(DWORD numFaces, DWORD numVertices, DWORD options, DWORD fvf, IDirect3DDevice9* device,
                      ID3DXMesh** mesh);

}  // namespace d3dx
