// D3DXCreateBox, Sphere, Cylinder, Torus and Polygon: position + normal meshes built on
// the CPU and copied into a managed ID3DXMesh.
#include "d3dx/mesh/mesh.h"

#include <d3dx9mesh.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Copied byte for byte into the vertex buffer, so the member order must stay position, then
// normal, as the vertex format lays them out.
struct ShapeVertex {
    D3DXVECTOR3 position;
    D3DXVECTOR3 normal;
};
static_assert(sizeof(ShapeVertex) == 24, "D3DFVF_XYZ | D3DFVF_NORMAL is 24 bytes");

// Sizes beyond these are refused before anything is allocated.
constexpr std::uint64_t kMaxShapeVertices = 1u << 22;
// At these limits vertices take 4,194,304 * 24 and 32-bit indices 8,388,608 * 12 bytes, both
// 100,663,296, so the byte sizes and counts fit a DWORD.
constexpr std::uint64_t kMaxShapeFaces = 1u << 23;

// Geometry under construction on the CPU. Faces refer to vertices by the index Add returned, so
// vertices must not be reordered or removed once added.
struct Shape {
    std::vector<ShapeVertex> vertices;
    std::vector<std::uint32_t> indices;

    std::uint32_t Add(const D3DXVECTOR3& p, const D3DXVECTOR3& n)
    {
        vertices.push_back({p, n});
        return static_cast<std::uint32_t>(vertices.size() - 1);
    }
    // Front face clockwise seen from outside: (b - a) x (c - a) points outward.
    void Face(std::uint32_t a, std::uint32_t b, std::uint32_t c) { indices.insert(indices.end(), {a, b, c}); }
};

// Turns a finished shape into a mesh. Every step runs only while hr is a success, so the first
// failure skips the rest and reaches the one cleanup block. On success the caller owns the mesh
// and, if requested, the adjacency buffer.
HRESULT Build(IDirect3DDevice9* device, const Shape& shape, ID3DXMesh** ppMesh, ID3DXBuffer** ppAdjacency)
{
    const DWORD faces = static_cast<DWORD>(shape.indices.size() / 3);
    const DWORD vertices = static_cast<DWORD>(shape.vertices.size());
    // With 65,535 vertices the highest index is 65,534 and 16 bits are enough; one more vertex
    // switches to 32-bit indices. The copy loop below must use the same choice as the creation
    // flags.
    const bool wide = vertices > 0xFFFF;
    ID3DXMesh* mesh = nullptr;
    HRESULT hr = d3dx::CreateMeshFVF(faces, vertices, D3DXMESH_MANAGED | (wide ? D3DXMESH_32BIT : 0),
                                     D3DFVF_XYZ | D3DFVF_NORMAL, device, &mesh);
    if (FAILED(hr)) return hr;
    void* data = nullptr;
    if (SUCCEEDED(hr = mesh->LockVertexBuffer(0, &data))) {
        std::memcpy(data, shape.vertices.data(), shape.vertices.size() * sizeof(ShapeVertex));
        mesh->UnlockVertexBuffer();
    }
    if (SUCCEEDED(hr) && SUCCEEDED(hr = mesh->LockIndexBuffer(0, &data))) {
        for (std::size_t i = 0; i < shape.indices.size(); ++i) {
            if (wide) static_cast<std::uint32_t*>(data)[i] = shape.indices[i];
            else static_cast<std::uint16_t*>(data)[i] = static_cast<std::uint16_t>(shape.indices[i]);
        }
        mesh->UnlockIndexBuffer();
    }
    DWORD* attributes = nullptr;
    if (SUCCEEDED(hr) && SUCCEEDED(hr = mesh->LockAttributeBuffer(0, &attributes))) {
        // Every face gets attribute 0, so the whole shape is one subset, drawn with DrawSubset(0).
        std::memset(attributes, 0, static_cast<std::size_t>(faces) * sizeof(DWORD));
        mesh->UnlockAttributeBuffer();
    }
    // Stays null unless the caller asked for adjacency. The buffer holds three DWORDs per face,
    // one for each edge.
    ID3DXBuffer* adjacency = nullptr;
    if (SUCCEEDED(hr) && ppAdjacency &&
        SUCCEEDED(hr = D3DXCreateBuffer(faces * 3 * sizeof(DWORD), &adjacency)))
        hr = mesh->GenerateAdjacency(0.0f, static_cast<DWORD*>(adjacency->GetBufferPointer()));
    // The adjacency buffer can already exist here if generating its contents failed, so both
    // objects are released. The caller's pointers have not been written yet.
    if (FAILED(hr)) {
        if (adjacency) adjacency->Release();
        mesh->Release();
        return hr;
    }
    *ppMesh = mesh;
    if (ppAdjacency) *ppAdjacency = adjacency;
    return S_OK;
}

// Common argument checks; E_OUTOFMEMORY for a tessellation too large to build.
HRESULT Prepare(IDirect3DDevice9* device, ID3DXMesh** ppMesh, ID3DXBuffer** ppAdjacency, std::uint64_t vertices,
                std::uint64_t faces, Shape* shape)
{
    // Outputs are cleared before any check, so callers that later reject their own arguments also
    // return with null pointers.
    if (ppMesh) *ppMesh = nullptr;
    if (ppAdjacency) *ppAdjacency = nullptr;
    if (!device || !ppMesh) return D3DERR_INVALIDCALL;
    // Runs before the callers' range checks, so an oversized tessellation reports E_OUTOFMEMORY
    // even if, say, its radius is negative. Counts equal to the limits are accepted.
    if (vertices > kMaxShapeVertices || faces > kMaxShapeFaces) return E_OUTOFMEMORY;
    shape->vertices.reserve(vertices);
    shape->indices.reserve(faces * 3);
    return S_OK;
}

// Ring of `slices` vertices at height z and radius r, normal from `normalOf(angle)`.
template <typename NormalOf>
std::uint32_t Ring(Shape* shape, UINT slices, FLOAT z, FLOAT r, NormalOf normalOf)
{
    // The ring occupies the consecutive indices first to first + slices - 1; Band and Cap depend
    // on that.
    const std::uint32_t first = static_cast<std::uint32_t>(shape->vertices.size());
    for (UINT j = 0; j < slices; ++j) {
        // Angles run from +x towards +y: four slices give 0, 90, 180 and 270 degrees. The full
        // turn is not repeated as an extra vertex, so users of the ring wrap back to its start.
        const FLOAT theta = 2 * D3DX_PI * static_cast<FLOAT>(j) / static_cast<FLOAT>(slices);
        shape->Add(D3DXVECTOR3(r * std::cos(theta), r * std::sin(theta), z), normalOf(theta));
    }
    return first;
}

// Joins ring `upper` (nearer +z) to ring `lower`, facing away from the axis.
void Band(Shape* shape, std::uint32_t upper, std::uint32_t lower, UINT slices)
{
    for (UINT j = 0; j < slices; ++j) {
        // The modulo closes the ring: with 8 slices, j = 7 joins to vertex 0.
        const std::uint32_t k = (j + 1) % slices;
        // Each quad is split along the diagonal from lower + j to upper + k. Both rings must have
        // the same number of slices and start at the same angle.
        shape->Face(upper + j, lower + j, upper + k);
        shape->Face(upper + k, lower + j, lower + k);
    }
}

// A cap: the fan from `centre` to ring `first`, facing +z when `up`, else -z.
void Cap(Shape* shape, std::uint32_t centre, std::uint32_t first, UINT slices, bool up)
{
    for (UINT j = 0; j < slices; ++j) {
        const std::uint32_t k = (j + 1) % slices;
        // Ring vertices advance counterclockwise about +z, so the order j, k faces +z and swapping
        // them faces -z.
        if (up) shape->Face(centre, first + j, first + k);
        else shape->Face(centre, first + k, first + j);
    }
}

}  // namespace

// Builds six separate quads, 24 vertices and 12 faces. Corners are not shared between sides,
// because each side needs its own flat normal.
HRESULT WINAPI D3DXCreateBox(LPDIRECT3DDEVICE9 pDevice, FLOAT Width, FLOAT Height, FLOAT Depth, LPD3DXMESH* ppMesh,
                             LPD3DXBUFFER* ppAdjacency)
{
    Shape shape;
    HRESULT hr = Prepare(pDevice, ppMesh, ppAdjacency, 24, 12, &shape);
    if (FAILED(hr)) return hr;
    // Written as a negated test so that NaN is refused along with negative sizes; zero is allowed.
    if (!(Width >= 0 && Height >= 0 && Depth >= 0)) return D3DERR_INVALIDCALL;
    const D3DXVECTOR3 half(Width / 2, Height / 2, Depth / 2);
    // Each side: its normal n and an edge direction v; u = n x v completes the corners so
    // that (n - u - v, n - u + v, n + u + v) runs clockwise seen from outside.
    const D3DXVECTOR3 sides[6][2] = {{{-1, 0, 0}, {0, 1, 0}}, {{1, 0, 0}, {0, 1, 0}}, {{0, -1, 0}, {0, 0, 1}},
                                     {{0, 1, 0}, {0, 0, 1}},  {{0, 0, -1}, {0, 1, 0}}, {{0, 0, 1}, {0, 1, 0}}};
    for (const auto& side : sides) {
        const D3DXVECTOR3& n = side[0];
        const D3DXVECTOR3& v = side[1];
        D3DXVECTOR3 u;
        // For the +z side, n = (0,0,1) and v = (0,1,0) give u = (-1,0,0), so the corners run
        // (1,-1,1), (1,1,1), (-1,1,1), (-1,-1,1).
        D3DXVec3Cross(&u, &n, &v);
        auto corner = [&](FLOAT su, FLOAT sv) {
            // The corner is first a point of the cube from -1 to 1, then scaled by the half sizes:
            // a Width of 4 puts x at -2 or 2.
            const D3DXVECTOR3 c = n + u * su + v * sv;
            return shape.Add(D3DXVECTOR3(c.x * half.x, c.y * half.y, c.z * half.z), n);
        };
        const std::uint32_t q0 = corner(-1, -1), q1 = corner(-1, 1), q2 = corner(1, 1), q3 = corner(1, -1);
        shape.Face(q0, q1, q2);
        shape.Face(q0, q2, q3);
    }
    return Build(pDevice, shape, ppMesh, ppAdjacency);
}

// Places one vertex at each pole on the z axis and Stacks - 1 rings between them. Caps and bands
// share the ring vertices, whose normals point away from the centre, so shading is smooth.
HRESULT WINAPI D3DXCreateSphere(LPDIRECT3DDEVICE9 pDevice, FLOAT Radius, UINT Slices, UINT Stacks,
                                LPD3DXMESH* ppMesh, LPD3DXBUFFER* ppAdjacency)
{
    Shape shape;
    // Zero Stacks is handled apart because the unsigned subtraction would wrap to a huge count;
    // the range check below then refuses it.
    const std::uint64_t rings = Stacks > 0 ? Stacks - 1u : 0;
    // The two caps and rings - 1 bands add up to 2 * Slices * rings faces. With 8 slices and 4
    // stacks that is 3 rings, 26 vertices and 48 faces: 16 in caps, 32 in bands.
    HRESULT hr = Prepare(pDevice, ppMesh, ppAdjacency, 2 + rings * Slices, 2ull * Slices * rings, &shape);
    if (FAILED(hr)) return hr;
    if (!(Radius >= 0) || Slices < 2 || Stacks < 2) return D3DERR_INVALIDCALL;
    const std::uint32_t top = shape.Add(D3DXVECTOR3(0, 0, Radius), D3DXVECTOR3(0, 0, 1));
    std::uint32_t previous = 0;
    for (UINT i = 1; i < Stacks; ++i) {
        // The angle is measured from the +z pole, so rings are made from top to bottom, as Band
        // expects its upper ring first.
        const FLOAT phi = D3DX_PI * static_cast<FLOAT>(i) / static_cast<FLOAT>(Stacks);
        const FLOAT s = std::sin(phi), c = std::cos(phi);
        const std::uint32_t ring = Ring(&shape, Slices, Radius * c, Radius * s, [&](FLOAT theta) {
            return D3DXVECTOR3(s * std::cos(theta), s * std::sin(theta), c);
        });
        // The first ring has no ring above it and is joined to the pole. With 2 stacks it is also
        // the last, and both caps use it.
        if (i == 1) Cap(&shape, top, ring, Slices, true);
        else Band(&shape, previous, ring, Slices);
        previous = ring;
    }
    const std::uint32_t bottom = shape.Add(D3DXVECTOR3(0, 0, -Radius), D3DXVECTOR3(0, 0, -1));
    Cap(&shape, bottom, previous, Slices, false);
    return Build(pDevice, shape, ppMesh, ppAdjacency);
}

// Builds a cylinder or cone frustum along z, centred on the origin, with Radius1 at the -z end and
// Radius2 at the +z end.
HRESULT WINAPI D3DXCreateCylinder(LPDIRECT3DDEVICE9 pDevice, FLOAT Radius1, FLOAT Radius2, FLOAT Length, UINT Slices,
                                  UINT Stacks, LPD3DXMESH* ppMesh, LPD3DXBUFFER* ppAdjacency)
{
    Shape shape;
    // Two caps of a centre plus a ring, then Stacks + 1 side rings: 8 slices and 1 stack make 18 +
    // 16 = 34 vertices. Rim points exist twice because cap and side need different normals.
    const std::uint64_t vertices = 2ull * (Slices + 1ull) + (Stacks + 1ull) * Slices;
    HRESULT hr = Prepare(pDevice, ppMesh, ppAdjacency, vertices, 2ull * Slices + 2ull * Slices * Stacks, &shape);
    if (FAILED(hr)) return hr;
    if (!(Radius1 >= 0 && Radius2 >= 0 && Length >= 0) || Slices < 2 || Stacks < 1) return D3DERR_INVALIDCALL;
    const FLOAT zTop = Length / 2;
    // The side's normal leans toward the narrow end by the slope of the radius.
    const FLOAT lean = Length > 0 ? (Radius1 - Radius2) / Length : 0;
    const std::uint32_t topCentre = shape.Add(D3DXVECTOR3(0, 0, zTop), D3DXVECTOR3(0, 0, 1));
    const std::uint32_t topRing = Ring(&shape, Slices, zTop, Radius2, [](FLOAT) { return D3DXVECTOR3(0, 0, 1); });
    Cap(&shape, topCentre, topRing, Slices, true);
    const std::uint32_t bottomCentre = shape.Add(D3DXVECTOR3(0, 0, -zTop), D3DXVECTOR3(0, 0, -1));
    const std::uint32_t bottomRing = Ring(&shape, Slices, -zTop, Radius1, [](FLOAT) { return D3DXVECTOR3(0, 0, -1); });
    Cap(&shape, bottomCentre, bottomRing, Slices, false);
    std::uint32_t previous = 0;
    // Runs to Stacks inclusive because n bands need n + 1 rings; the first pass only records its
    // ring.
    for (UINT i = 0; i <= Stacks; ++i) {
        const FLOAT t = static_cast<FLOAT>(i) / static_cast<FLOAT>(Stacks);
        const std::uint32_t ring = Ring(&shape, Slices, zTop - Length * t, Radius2 + (Radius1 - Radius2) * t,
                                        [&](FLOAT theta) {
                                            D3DXVECTOR3 n(std::cos(theta), std::sin(theta), lean);
                                            return *D3DXVec3Normalize(&n, &n);
                                        });
        if (i > 0) Band(&shape, previous, ring, Slices);
        previous = ring;
    }
    return Build(pDevice, shape, ppMesh, ppAdjacency);
}

// Sweeps a tube around the z axis. OuterRadius is the distance from the axis to the tube's centre
// and InnerRadius the tube's own radius, so 3 and 1 span distances 2 to 4 from the axis.
HRESULT WINAPI D3DXCreateTorus(LPDIRECT3DDEVICE9 pDevice, FLOAT InnerRadius, FLOAT OuterRadius, UINT Sides,
                               UINT Rings, LPD3DXMESH* ppMesh, LPD3DXBUFFER* ppAdjacency)
{
    Shape shape;
    // Widened before multiplying: 65,536 sides by 65,536 rings would wrap to 0 in 32 bits and pass
    // the size limit.
    HRESULT hr = Prepare(pDevice, ppMesh, ppAdjacency, static_cast<std::uint64_t>(Sides) * Rings,
                         2ull * Sides * Rings, &shape);
    if (FAILED(hr)) return hr;
    if (!(InnerRadius >= 0 && OuterRadius >= 0) || Sides < 3 || Rings < 3) return D3DERR_INVALIDCALL;
    // Vertex (ring i, side j) is i * Sides + j.
    for (UINT i = 0; i < Rings; ++i) {
        const FLOAT theta = 2 * D3DX_PI * static_cast<FLOAT>(i) / static_cast<FLOAT>(Rings);
        const FLOAT ct = std::cos(theta), st = std::sin(theta);
        for (UINT j = 0; j < Sides; ++j) {
            const FLOAT phi = 2 * D3DX_PI * static_cast<FLOAT>(j) / static_cast<FLOAT>(Sides);
            // Already unit length, so scaling it by InnerRadius gives the offset from the tube's
            // centre to its surface.
            const D3DXVECTOR3 n(std::cos(phi) * ct, std::cos(phi) * st, std::sin(phi));
            shape.Add(D3DXVECTOR3(OuterRadius * ct, OuterRadius * st, 0) + n * InnerRadius, n);
        }
    }
    for (UINT i = 0; i < Rings; ++i)
        for (UINT j = 0; j < Sides; ++j) {
            // b is the next ring, c the next side and d both; the modulos close the surface in
            // both directions. The two triangles share the diagonal from b to c.
            const std::uint32_t a = i * Sides + j, b = ((i + 1) % Rings) * Sides + j;
            const std::uint32_t c = i * Sides + (j + 1) % Sides, d = ((i + 1) % Rings) * Sides + (j + 1) % Sides;
            shape.Face(a, b, c);
            shape.Face(b, d, c);
        }
    return Build(pDevice, shape, ppMesh, ppAdjacency);
}

// Builds a flat regular polygon in the z = 0 plane as a fan around a centre vertex, with front
// faces towards +z only.
HRESULT WINAPI D3DXCreatePolygon(LPDIRECT3DDEVICE9 pDevice, FLOAT Length, UINT Sides, LPD3DXMESH* ppMesh,
                                 LPD3DXBUFFER* ppAdjacency)
{
    Shape shape;
    HRESULT hr = Prepare(pDevice, ppMesh, ppAdjacency, Sides + 1ull, Sides, &shape);
    if (FAILED(hr)) return hr;
    if (!(Length >= 0) || Sides < 3) return D3DERR_INVALIDCALL;
    // Length is one edge, so the corner radius follows from half the edge and half the central
    // angle. For 6 sides the sine is 0.5 and the radius equals Length. The check above keeps zero
    // Sides from reaching this division.
    const FLOAT radius = Length / (2 * std::sin(D3DX_PI / static_cast<FLOAT>(Sides)));
    const D3DXVECTOR3 up(0, 0, 1);
    const std::uint32_t centre = shape.Add(D3DXVECTOR3(0, 0, 0), up);
    const std::uint32_t ring = Ring(&shape, Sides, 0, radius, [&](FLOAT) { return up; });
    Cap(&shape, centre, ring, Sides, true);
    return Build(pDevice, shape, ppMesh, ppAdjacency);
}
