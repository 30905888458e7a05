// A mesh's vertex as a declaration: its elements, stride and, when it has one, the FVF
// code that describes the same bytes. Tangents, binormals and blend indices without
// weights have no FVF code.
#pragma once

#include <d3dx9mesh.h>

#include <vector>

namespace d3dx {

struct VertexLayout {
    std::vector<D3DVERTEXELEMENT9> elements;  // stream 0, without the end marker
    UINT stride = 0;
    DWORD fvf = 0;      // 0 when no FVF code describes the declaration
    int position = -1;  // byte offset of a float3/float4 POSITION 0 (or POSITIONT 0), -1 when absent
    int normal = -1;    // byte offset of a float3 NORMAL 0, -1 when absent
};

// Bytes of one element of a declaration type; 0 for D3DDECLTYPE_UNUSED and unknown types.
UINT DeclTypeSize(BYTE type);

// False for declarations a mesh cannot hold: elements outside stream 0, unknown types or
// methods, a repeated usage, no end marker within MAXD3DDECLLENGTH elements, no bytes.
bool DescribeDeclaration(const D3DVERTEXELEMENT9* decl, VertexLayout* layout);
bool LayoutFromFvf(DWORD fvf, VertexLayout* layout);

// Copies `count` vertices between layouts, element by element (matched by usage and
// usage index): the same type is copied, floats of another count are cut or zero-filled,
// and elements that `from` lacks are zero.
void ConvertVertices(const VertexLayout& from, const void* src, const VertexLayout& to, void* dst, UINT count);

}  // namespace d3dx
