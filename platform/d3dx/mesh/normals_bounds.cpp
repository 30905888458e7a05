// D3DXComputeNormals and the bounding volumes of a set of positions.
#include "d3dx/mesh/vertex_layout.h"
#include "d3dx/mesh/topology.h"

#include <d3dx9mesh.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

// Writes area-weighted normals into a mesh's vertices, and finds a sphere or box around positions
// spaced at a byte stride. The normals pass copies the indices out and checks them, picks a
// representative for each vertex, and only then locks the vertex buffer, where it sums face
// normals per representative and stores the normalised sums. The bounding functions work on plain
// caller memory through PositionAt and leave their outputs alone when they refuse an argument.
HRESULT WINAPI D3DXComputeNormals(LPD3DXBASEMESH pMesh, CONST DWORD* pAdjacency)
{
    if (!pMesh) return D3DERR_INVALIDCALL;
    D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE];
    d3dx::VertexLayout layout;
    if (FAILED(pMesh->GetDeclaration(decl)) || !d3dx::DescribeDeclaration(decl, &layout) || layout.normal < 0 ||
        layout.position < 0)
        return D3DERR_INVALIDCALL;
    const DWORD faces = pMesh->GetNumFaces(), vertices = pMesh->GetNumVertices();
    const bool wide = (pMesh->GetOptions() & D3DXMESH_32BIT) != 0;

    std::vector<std::uint32_t> indices(static_cast<std::size_t>(faces) * 3);
    void* data = nullptr;
    HRESULT hr = pMesh->LockIndexBuffer(D3DLOCK_READONLY, &data);
    if (FAILED(hr)) return hr;
    for (std::size_t i = 0; i < indices.size(); ++i)
        indices[i] = wide ? static_cast<const std::uint32_t*>(data)[i] : static_cast<const std::uint16_t*>(data)[i];
    pMesh->UnlockIndexBuffer();
    // This must come before the indices are used: they address reps, sums and raw vertex memory
    // with no further check.
    for (std::uint32_t index : indices)
        if (index >= vertices) return D3DERR_INVALIDCALL;

    // Vertices of one point share the sum kept at their representative.
    std::vector<std::uint32_t> reps;
    if (pAdjacency) {
        reps = d3dx::PointRepsFromAdjacency(indices.data(), faces, vertices, pAdjacency);
    } else {
        // Without adjacency each vertex represents itself, so vertices duplicated at one position
        // keep separate sums and the edge between them stays hard.
        reps.resize(vertices);
        for (DWORD v = 0; v < vertices; ++v) reps[v] = v;
    }

    hr = pMesh->LockVertexBuffer(0, &data);
    if (FAILED(hr)) return hr;
    auto* bytes = static_cast<std::uint8_t*>(data);
    auto position = [&](std::uint32_t v) {
        D3DXVECTOR3 p;
        std::memcpy(&p, bytes + static_cast<std::size_t>(v) * layout.stride + layout.position, sizeof p);
        return p;
    };
    std::vector<D3DXVECTOR3> sums(vertices, D3DXVECTOR3(0, 0, 0));
    for (DWORD f = 0; f < faces; ++f) {
        const std::uint32_t* t = &indices[static_cast<std::size_t>(f) * 3];
        const D3DXVECTOR3 p0 = position(t[0]), e1 = position(t[1]) - p0, e2 = position(t[2]) - p0;
        // Unnormalised, the cross product is twice the area along the normal: the weight.
        // Clockwise front faces in a left-handed frame put it on the front side.
        D3DXVECTOR3 n;
        D3DXVec3Cross(&n, &e1, &e2);
        // A right triangle with legs 2 and 2 adds a vector of length 4, one with legs 1 and 1 a
        // vector of length 1.
        for (int k = 0; k < 3; ++k) sums[reps[t[k]]] += n;
    }
    for (DWORD v = 0; v < vertices; ++v) {
        D3DXVECTOR3 n;
        D3DXVec3Normalize(&n, &sums[reps[v]]);
        std::memcpy(bytes + static_cast<std::size_t>(v) * layout.stride + layout.normal, &n, sizeof n);
    }
    pMesh->UnlockVertexBuffer();
    return S_OK;
}

namespace {

const D3DXVECTOR3& PositionAt(const D3DXVECTOR3* first, DWORD stride, DWORD i)
{
    return *reinterpret_cast<const D3DXVECTOR3*>(reinterpret_cast<const std::uint8_t*>(first) +
                                                 static_cast<std::size_t>(i) * stride);
}

}  // namespace

HRESULT WINAPI D3DXComputeBoundingSphere(CONST D3DXVECTOR3* pFirstPosition, DWORD NumVertices, DWORD dwStride,
                                         D3DXVECTOR3* pCenter, FLOAT* pRadius)
{
    if (!pFirstPosition || !pCenter || !pRadius || NumVertices == 0) return D3DERR_INVALIDCALL;
    // Doubles, because a float total loses the low bits of each position once the sum grows large.
    double sum[3] = {0, 0, 0};
    for (DWORD i = 0; i < NumVertices; ++i) {
        const D3DXVECTOR3& p = PositionAt(pFirstPosition, dwStride, i);
        sum[0] += p.x, sum[1] += p.y, sum[2] += p.z;
    }
    // The centre is the mean of the positions, so the sphere need not be the smallest: x values 0,
    // 0, 0 and 4 give centre 1 and radius 3, where centre 2 and radius 2 would do.
    const D3DXVECTOR3 centre(static_cast<FLOAT>(sum[0] / NumVertices), static_cast<FLOAT>(sum[1] / NumVertices),
                             static_cast<FLOAT>(sum[2] / NumVertices));
    FLOAT radiusSq = 0;
    for (DWORD i = 0; i < NumVertices; ++i) {
        const D3DXVECTOR3 d = PositionAt(pFirstPosition, dwStride, i) - centre;
        radiusSq = std::max(radiusSq, D3DXVec3LengthSq(&d));
    }
    *pCenter = centre;
    *pRadius = std::sqrt(radiusSq);
    return S_OK;
}

HRESULT WINAPI D3DXComputeBoundingBox(CONST D3DXVECTOR3* pFirstPosition, DWORD NumVertices, DWORD dwStride,
                                      D3DXVECTOR3* pMin, D3DXVECTOR3* pMax)
{
    if (!pFirstPosition || !pMin || !pMax || NumVertices == 0) return D3DERR_INVALIDCALL;
    // Seeding from the first position lets the loop start at 1, and a single vertex gives a box
    // with lo equal to hi.
    D3DXVECTOR3 lo = *pFirstPosition, hi = *pFirstPosition;
    for (DWORD i = 1; i < NumVertices; ++i) {
        const D3DXVECTOR3& p = PositionAt(pFirstPosition, dwStride, i);
        D3DXVec3Minimize(&lo, &lo, &p);
        D3DXVec3Maximize(&hi, &hi, &p);
    }
    *pMin = lo;
    *pMax = hi;
    return S_OK;
}
