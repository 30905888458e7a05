// D3DXCreateBox, Sphere, Cylinder, Torus and Polygon: position + normal meshes built on
// the CPU and copied into a managed ID3DXMesh.
#include "d3dx/mesh/mesh.h"

#include <d3dx9mesh.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Builds standard shapes as vertex and index lists in a Shape and turns them into a mesh with
// optional adjacency. Each creator calls Prepare first, which clears the outputs and refuses
// oversized requests, then checks any arguments of its own, adds vertices and faces, and hands the
// Shape to Build. Rings and grids are runs of consecutive vertices addressed by their first index,
// and triangles wind clockwise seen from outside. The box and the cylinder's rims repeat positions
// so that hard edges get a normal per side.
struct ShapeVertex {
    D3DXVECTOR3 position;
    D3DXVECTOR3 normal;
};
// Build copies the vertex array into the locked buffer in one memcpy, so the struct must match the
// FVF layout with no padding.
static_assert(sizeof(ShapeVertex) == 24, "D3DFVF_XYZ | D3DFVF_NORMAL is 24 bytes");

// Sizes beyond these are refused before anything is allocated.
constexpr std::uint64_t kMaxShapeVertices = 1u << 22;
// The limit also keeps Build's 32-bit sizes in range: 8,388,608 faces need 100,663,296 bytes of
// adjacency, which fits a DWORD.
constexpr std::uint64_t kMaxShapeFaces = 1u << 23;

struct Shape {
    std::vector<ShapeVertex> vertices;
    std::vector<std::uint32_t> indices;

    // Returns the new vertex's index, which stays valid as the vector grows, unlike a pointer or
    // reference to the vertex.
    std::uint32_t Add(const D3DXVECTOR3& p, const D3DXVECTOR3& n)
    {
        vertices.push_back({p, n});
        return static_cast<std::uint32_t>(vertices.size() - 1);
    }
    // Front face clockwise seen from outside: (b - a) x (c - a) points outward.
    void Face(std::uint32_t a, std::uint32_t b, std::uint32_t c) { indices.insert(indices.end(), {a, b, c}); }
};

HRESULT Build(IDirect3DDevice9* device, const Shape& shape, ID3DXMesh** ppMesh, ID3DXBuffer** ppAdjacency)
{
    const DWORD faces = static_cast<DWORD>(shape.indices.size() / 3);
    const DWORD vertices = static_cast<DWORD>(shape.vertices.size());
    // With 65,535 vertices the highest index is 65,534, so 16 bits suffice and 0xFFFF is not used
    // as an index; one more vertex switches to 32 bits.
    const bool wide = vertices > 0xFFFF;
    ID3DXMesh* mesh = nullptr;
    HRESULT hr = d3dx::CreateMeshFVF(faces, vertices, D3DXMESH_MANAGED | (wide ? D3DXMESH_32BIT : 0),
                                     D3DFVF_XYZ | D3DFVF_NORMAL, device, &mesh);
    if (FAILED(hr)) return hr;
    void* data = nullptr;
    // From here hr carries the state: each later step runs only if the earlier ones succeeded, and
    // a failure falls through to the single cleanup below.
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
        // Attribute 0 on all faces puts the whole shape in one subset, so DrawSubset(0) draws it.
        std::memset(attributes, 0, static_cast<std::size_t>(faces) * sizeof(DWORD));
        mesh->UnlockAttributeBuffer();
    }
    ID3DXBuffer* adjacency = nullptr;
    // This has to follow the vertex and index copies, which adjacency is worked out from. Epsilon
    // 0 asks for exact matches, enough to join the box's sides, whose corners are separate
    // vertices at equal positions.
    if (SUCCEEDED(hr) && ppAdjacency &&
        SUCCEEDED(hr = D3DXCreateBuffer(faces * 3 * sizeof(DWORD), &adjacency)))
        hr = mesh->GenerateAdjacency(0.0f, static_cast<DWORD*>(adjacency->GetBufferPointer()));
    // The caller's pointers have not been written yet, so after a failure they still hold the
    // nulls stored by Prepare.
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
    // Clearing comes before the checks so that a refused call also leaves null outputs rather than
    // stale pointers.
    if (ppMesh) *ppMesh = nullptr;
    if (ppAdjacency) *ppAdjacency = nullptr;
    if (!device || !ppMesh) return D3DERR_INVALIDCALL;
    if (vertices > kMaxShapeVertices || faces > kMaxShapeFaces) return E_OUTOFMEMORY;
    shape->vertices.reserve(vertices);
    shape->indices.reserve(faces * 3);
    return S_OK;
}

// Ring of `slices` vertices at height z and radius r, normal from `normalOf(angle)`.
template <typename NormalOf>
std::uint32_t Ring(Shape* shape, UINT slices, FLOAT z, FLOAT r, NormalOf normalOf)
{
    const std::uint32_t first = static_cast<std::uint32_t>(shape->vertices.size());
    for (UINT j = 0; j < slices; ++j) {
        // The angle stops one step short of the full turn: 4 slices give 0, 90, 180 and 270
        // degrees. The seam vertex is not repeated, so Band and Cap must wrap their indices.
        const FLOAT theta = 2 * D3DX_PI * static_cast<FLOAT>(j) / static_cast<FLOAT>(slices);
        shape->Add(D3DXVECTOR3(r * std::cos(theta), r * std::sin(theta), z), normalOf(theta));
    }
    return first;
}

// Joins ring `upper` (nearer +z) to ring `lower`, facing away from the axis.
void Band(Shape* shape, std::uint32_t upper, std::uint32_t lower, UINT slices)
{
    for (UINT j = 0; j < slices; ++j) {
        const std::uint32_t k = (j + 1) % slices;
        // Two triangles fill the quad between columns j and k. With 4 slices, upper 1 and lower 5,
        // the last step has j = 3 and k = 0 and adds (4, 8, 1) and (1, 8, 5), closing the band.
        shape->Face(upper + j, lower + j, upper + k);
        shape->Face(upper + k, lower + j, lower + k);
    }
}

// A cap: the fan from `centre` to ring `first`, facing +z when `up`, else -z.
void Cap(Shape* shape, std::uint32_t centre, std::uint32_t first, UINT slices, bool up)
{
    for (UINT j = 0; j < slices; ++j) {
        const std::uint32_t k = (j + 1) % slices;
        // Angles grow from +x toward +y, so centre, j, k has its cross product along +z; swapping
        // the last two turns it to -z.
        if (up) shape->Face(centre, first + j, first + k);
        else shape->Face(centre, first + k, first + j);
    }
}


// ---- the teapot ------------------------------------------------------------------------
// Built from the classic teapot's outlines: the body and lid as one surface of
// revolution of its profile, the handle and spout as tubes swept between their inner and
// outer (lower and upper) curves. Coordinates are the outlines' own (height up), halved
// and centred on the origin.

struct Bezier2 {
    D3DXVECTOR2 p[4];
    // The four weights sum to 1. At t = 0 only p[0] counts and at t = 1 only p[3], so pieces join
    // without a gap when one's p[3] equals the next one's p[0]; at t = 0.5 the weights are 1/8,
    // 3/8, 3/8 and 1/8.
    D3DXVECTOR2 At(FLOAT t) const
    {
        const FLOAT u = 1 - t;
        return p[0] * (u * u * u) + p[1] * (3 * u * u * t) + p[2] * (3 * u * t * t) + p[3] * (t * t * t);
    }
};

// A curve of several Bezier pieces, its parameter 0..1 spread evenly over the pieces.
D3DXVECTOR2 Along(const std::vector<Bezier2>& pieces, FLOAT s)
{
    const FLOAT scaled = std::fmin(std::fmax(s, 0.0f), 1.0f) * static_cast<FLOAT>(pieces.size());
    // The whole part picks the piece and the fraction is its own parameter: with 7 pieces, s = 0.5
    // gives 3.5, piece 3 at 0.5. The min handles s = 1, where 7 becomes piece 6 at 1. The list
    // must not be empty, or size() - 1 wraps.
    const std::size_t i = std::min(static_cast<std::size_t>(scaled), pieces.size() - 1);
    return pieces[i].At(scaled - static_cast<FLOAT>(i));
}

// A grid of rows x columns over (s, t) in [0,1]^2; columns wrap (t = 1 is t = 0). Normals
// come from the surface's derivatives, all turned the way that faces away from
// `inside(s)` at s = `reference` (where the surface plainly faces away from it).
template <typename Surface, typename Inside>
void Sweep(Shape* shape, UINT rows, UINT columns, FLOAT reference, Surface surface, Inside inside)
{
    const FLOAT e = 1e-3f;
    auto normal = [&](FLOAT s, FLOAT t) {
        // Where the profile's radius is 0 the t derivative vanishes and the cross product has no
        // direction. Holding sn within 0.002 to 0.998 keeps both samples, at sn - e and sn + e,
        // off the ends, so row s = 0 borrows the normal at 0.002.
        const FLOAT sn = std::fmin(std::fmax(s, 2 * e), 1 - 2 * e);  // off the poles
        const D3DXVECTOR3 ds = surface(sn + e, t) - surface(sn - e, t);
        // At t = 0 this samples a slightly negative t, so the surface function has to be periodic
        // in t. The differences are not divided by 2 * e because only the direction is used.
        const D3DXVECTOR3 dt = surface(sn, t + e) - surface(sn, t - e);
        D3DXVECTOR3 n;
        return *D3DXVec3Cross(&n, &ds, &dt);
    };
    // One test settles the sign for the whole grid. A test at each vertex would be undecided on
    // the teapot's flat bottom, where the normal is at right angles to the direction away from the
    // axis.
    const D3DXVECTOR3 there = normal(reference, 0), away = surface(reference, 0) - inside(reference);
    const bool outward = D3DXVec3Dot(&there, &away) >= 0;

    const std::uint32_t first = static_cast<std::uint32_t>(shape->vertices.size());
    // Rows are not wrapped, so there is one more row of vertices than rows of quads: 48 rows by 24
    // columns give 49 * 24 = 1176 vertices.
    for (UINT i = 0; i <= rows; ++i) {
        const FLOAT s = static_cast<FLOAT>(i) / static_cast<FLOAT>(rows);
        for (UINT j = 0; j < columns; ++j) {
            const FLOAT t = static_cast<FLOAT>(j) / static_cast<FLOAT>(columns);
            D3DXVECTOR3 n = normal(s, t);
            if (!outward) n = -n;
            // A row at a pole puts all its columns at one position, each with its own normal, and
            // one triangle of each quad there has no area.
            shape->Add(surface(s, t), *D3DXVec3Normalize(&n, &n));
        }
    }
    for (UINT i = 0; i < rows; ++i) {
        for (UINT j = 0; j < columns; ++j) {
            const std::uint32_t k = (j + 1) % columns;
            // With 24 columns, i = 1 and j = 23, k wraps to 0 and a, b, c, d are first + 47, 71,
            // 24 and 48.
            const std::uint32_t a = first + i * columns + j, b = first + (i + 1) * columns + j;
            const std::uint32_t c = first + i * columns + k, d = first + (i + 1) * columns + k;
            // (b - a) x (c - a) follows ds x dt.
            if (outward) {
                shape->Face(a, b, c);
                shape->Face(c, b, d);
            } else {
                // The winding is reversed in the same case in which the normals were negated, so
                // the two keep agreeing.
                shape->Face(a, c, b);
                shape->Face(c, d, b);
            }
        }
    }
}

// A tube between two curves in the xy plane, `depth(s)` deep on either side of it.
template <typename Depth>
void Tube(Shape* shape, const std::vector<Bezier2>& one, const std::vector<Bezier2>& other, Depth depth, UINT rows,
          UINT columns)
{
    auto centre = [&](FLOAT s) {
        const D3DXVECTOR2 c = (Along(one, s) + Along(other, s)) * 0.5f;
        return D3DXVECTOR3(c.x, c.y, 0);
    };
    auto surface = [&](FLOAT s, FLOAT t) {
        const D3DXVECTOR2 a = Along(one, s), b = Along(other, s);
        const D3DXVECTOR2 mid = (a + b) * 0.5f, half = (b - a) * 0.5f;
        const FLOAT phi = 2 * D3DX_PI * t;
        // The cross-section is an ellipse: phi = 0 lies on `other`, half a turn on `one`, and the
        // quarter turns at the midpoint, depth(s) to either side. The ends are left open.
        const D3DXVECTOR2 inPlane = mid + half * std::cos(phi);
        return D3DXVECTOR3(inPlane.x, inPlane.y, depth(s) * std::sin(phi));
    };
    Sweep(shape, rows, columns, 0.5f, surface, centre);
}

}  // namespace

HRESULT WINAPI D3DXCreateBox(LPDIRECT3DDEVICE9 pDevice, FLOAT Width, FLOAT Height, FLOAT Depth, LPD3DXMESH* ppMesh,
                             LPD3DXBUFFER* ppAdjacency)
{
    Shape shape;
    HRESULT hr = Prepare(pDevice, ppMesh, ppAdjacency, 24, 12, &shape);
    if (FAILED(hr)) return hr;
    // Written as a negated test so that NaN, which fails every comparison, is refused as well;
    // zero sizes are accepted.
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
        D3DXVec3Cross(&u, &n, &v);
        auto corner = [&](FLOAT su, FLOAT sv) {
            // For n = (1, 0, 0) and v = (0, 1, 0), u is (0, 0, 1). A 2 x 4 x 6 box then has q0 =
            // (1, -2, -3), q1 = (1, 2, -3) and q2 = (1, 2, 3), whose cross product (24, 0, 0)
            // points outward. Scaling along the axes leaves n valid.
            const D3DXVECTOR3 c = n + u * su + v * sv;
            return shape.Add(D3DXVECTOR3(c.x * half.x, c.y * half.y, c.z * half.z), n);
        };
        const std::uint32_t q0 = corner(-1, -1), q1 = corner(-1, 1), q2 = corner(1, 1), q3 = corner(1, -1);
        shape.Face(q0, q1, q2);
        shape.Face(q0, q2, q3);
    }
    return Build(pDevice, shape, ppMesh, ppAdjacency);
}

HRESULT WINAPI D3DXCreateSphere(LPDIRECT3DDEVICE9 pDevice, FLOAT Radius, UINT Slices, UINT Stacks,
                                LPD3DXMESH* ppMesh, LPD3DXBUFFER* ppAdjacency)
{
    Shape shape;
    // Rings exclude the two poles. Without the test, Stacks = 0 would wrap to a huge count and be
    // reported as out of memory instead of an invalid call. For 8 slices and 4 stacks the counts
    // are 2 + 3 * 8 = 26 vertices and 2 * 8 * 3 = 48 faces.
    const std::uint64_t rings = Stacks > 0 ? Stacks - 1u : 0;
    HRESULT hr = Prepare(pDevice, ppMesh, ppAdjacency, 2 + rings * Slices, 2ull * Slices * rings, &shape);
    if (FAILED(hr)) return hr;
    if (!(Radius >= 0) || Slices < 2 || Stacks < 2) return D3DERR_INVALIDCALL;
    const std::uint32_t top = shape.Add(D3DXVECTOR3(0, 0, Radius), D3DXVECTOR3(0, 0, 1));
    std::uint32_t previous = 0;
    for (UINT i = 1; i < Stacks; ++i) {
        const FLOAT phi = D3DX_PI * static_cast<FLOAT>(i) / static_cast<FLOAT>(Stacks);
        const FLOAT s = std::sin(phi), c = std::cos(phi);
        // The normal is the unit direction from the centre rather than position divided by radius,
        // so it holds for Radius = 0 too.
        const std::uint32_t ring = Ring(&shape, Slices, Radius * c, Radius * s, [&](FLOAT theta) {
            return D3DXVECTOR3(s * std::cos(theta), s * std::sin(theta), c);
        });
        if (i == 1) Cap(&shape, top, ring, Slices, true);
        else Band(&shape, previous, ring, Slices);
        previous = ring;
    }
    const std::uint32_t bottom = shape.Add(D3DXVECTOR3(0, 0, -Radius), D3DXVECTOR3(0, 0, -1));
    // Stacks is at least 2, so the loop ran and `previous` is the last ring before the pole.
    Cap(&shape, bottom, previous, Slices, false);
    return Build(pDevice, shape, ppMesh, ppAdjacency);
}

HRESULT WINAPI D3DXCreateCylinder(LPDIRECT3DDEVICE9 pDevice, FLOAT Radius1, FLOAT Radius2, FLOAT Length, UINT Slices,
                                  UINT Stacks, LPD3DXMESH* ppMesh, LPD3DXBUFFER* ppAdjacency)
{
    Shape shape;
    // Each cap has a centre and a ring of its own, apart from the side's Stacks + 1 rings, because
    // the rim needs both a flat and a sloping normal. 8 slices and 1 stack give 18 + 16 = 34
    // vertices.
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
    for (UINT i = 0; i <= Stacks; ++i) {
        const FLOAT t = static_cast<FLOAT>(i) / static_cast<FLOAT>(Stacks);
        // Rings run from the top down, from Radius2 at +z to Radius1 at -z, which is the
        // upper-to-lower order Band expects.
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

HRESULT WINAPI D3DXCreateTorus(LPDIRECT3DDEVICE9 pDevice, FLOAT InnerRadius, FLOAT OuterRadius, UINT Sides,
                               UINT Rings, LPD3DXMESH* ppMesh, LPD3DXBUFFER* ppAdjacency)
{
    Shape shape;
    // The cast makes the product 64-bit: 65,536 sides by 65,536 rings is refused, where a 32-bit
    // product would wrap to 0 and pass the limit.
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
            const D3DXVECTOR3 n(std::cos(phi) * ct, std::cos(phi) * st, std::sin(phi));
            // InnerRadius is the radius of the tube and OuterRadius the distance from the axis to
            // the tube's centre: 1 and 3 give a torus reaching from 2 to 4.
            shape.Add(D3DXVECTOR3(OuterRadius * ct, OuterRadius * st, 0) + n * InnerRadius, n);
        }
    }
    for (UINT i = 0; i < Rings; ++i)
        for (UINT j = 0; j < Sides; ++j) {
            // Both directions wrap, so the last ring joins the first and the last side joins side
            // 0 without repeated vertices.
            const std::uint32_t a = i * Sides + j, b = ((i + 1) % Rings) * Sides + j;
            const std::uint32_t c = i * Sides + (j + 1) % Sides, d = ((i + 1) % Rings) * Sides + (j + 1) % Sides;
            shape.Face(a, b, c);
            shape.Face(b, d, c);
        }
    return Build(pDevice, shape, ppMesh, ppAdjacency);
}

HRESULT WINAPI D3DXCreatePolygon(LPDIRECT3DDEVICE9 pDevice, FLOAT Length, UINT Sides, LPD3DXMESH* ppMesh,
                                 LPD3DXBUFFER* ppAdjacency)
{
    Shape shape;
    HRESULT hr = Prepare(pDevice, ppMesh, ppAdjacency, Sides + 1ull, Sides, &shape);
    if (FAILED(hr)) return hr;
    if (!(Length >= 0) || Sides < 3) return D3DERR_INVALIDCALL;
    // Length is one edge, so this is the radius of the circle through the corners: with 6 sides
    // the sine is 0.5 and the radius equals Length. The check above keeps Sides from being 0 here.
    const FLOAT radius = Length / (2 * std::sin(D3DX_PI / static_cast<FLOAT>(Sides)));
    const D3DXVECTOR3 up(0, 0, 1);
    const std::uint32_t centre = shape.Add(D3DXVECTOR3(0, 0, 0), up);
    const std::uint32_t ring = Ring(&shape, Sides, 0, radius, [&](FLOAT) { return up; });
    Cap(&shape, centre, ring, Sides, true);
    return Build(pDevice, shape, ppMesh, ppAdjacency);
}

HRESULT WINAPI D3DXCreateTeapot(LPDIRECT3DDEVICE9 pDevice, LPD3DXMESH* ppMesh, LPD3DXBUFFER* ppAdjacency)
{
    constexpr UINT kAround = 24, kProfileRows = 48, kTubeRows = 16, kTubeAround = 10, kTipRows = 4;
    Shape shape;
    // Room for the sweeps below: 1176 + 170 + 170 + 50 = 1566 vertices and 2304 + 320 + 320 + 80 =
    // 3024 faces.
    HRESULT hr = Prepare(pDevice, ppMesh, ppAdjacency, 2000, 4000, &shape);
    if (FAILED(hr)) return hr;

    // Radius and height from the top of the lid's knob to the middle of the bottom.
    const std::vector<Bezier2> profile = {
        {{{0, 3.15f}, {0.8f, 3.15f}, {0, 2.85f}, {0.2f, 2.7f}}},
        {{{0.2f, 2.7f}, {0.4f, 2.55f}, {1.3f, 2.55f}, {1.3f, 2.4f}}},
        {{{1.3f, 2.4f}, {1.3333f, 2.35f}, {1.3667f, 2.3f}, {1.4f, 2.25f}}},
        {{{1.4f, 2.25f}, {1.3375f, 2.38125f}, {1.4375f, 2.38125f}, {1.5f, 2.25f}}},
        {{{1.5f, 2.25f}, {1.75f, 1.725f}, {2.0f, 1.2f}, {2.0f, 0.75f}}},
        {{{2.0f, 0.75f}, {2.0f, 0.3f}, {1.5f, 0.075f}, {1.5f, 0}}},
        {{{1.5f, 0}, {1.0f, 0}, {0.5f, 0}, {0, 0}}},
    };
    // The body's widest part (piece 4 of 7) faces away from the axis.
    Sweep(&shape, kProfileRows, kAround, 4.5f / 7.0f,
          [&](FLOAT s, FLOAT t) {
              // The axis is y here, not z as in the cylinder. Going down the profile with z = r *
              // sin(theta) makes ds x dt point at the axis, so Sweep reverses the normals and the
              // winding.
              const D3DXVECTOR2 rh = Along(profile, s);
              const FLOAT theta = 2 * D3DX_PI * t;
              return D3DXVECTOR3(rh.x * std::cos(theta), rh.y, rh.x * std::sin(theta));
          },
          [&](FLOAT s) { return D3DXVECTOR3(0, Along(profile, s).y, 0); });

    const std::vector<Bezier2> handleInner = {{{{-1.6f, 1.875f}, {-2.3f, 1.875f}, {-2.7f, 1.875f}, {-2.7f, 1.65f}}},
                                              {{{-2.7f, 1.65f}, {-2.7f, 1.425f}, {-2.5f, 0.975f}, {-2.0f, 0.75f}}}};
    const std::vector<Bezier2> handleOuter = {{{{-1.5f, 2.1f}, {-2.5f, 2.1f}, {-3.0f, 2.1f}, {-3.0f, 1.65f}}},
                                              {{{-3.0f, 1.65f}, {-3.0f, 1.2f}, {-2.65f, 0.7875f}, {-1.9f, 0.45f}}}};
    Tube(&shape, handleInner, handleOuter, [](FLOAT) { return 0.3f; }, kTubeRows, kTubeAround);

    const std::vector<Bezier2> spoutLower = {{{{1.7f, 0.45f}, {3.1f, 0.675f}, {2.4f, 1.875f}, {3.3f, 2.25f}}}};
    const std::vector<Bezier2> spoutUpper = {{{{1.7f, 1.275f}, {2.6f, 1.275f}, {2.3f, 1.95f}, {2.7f, 2.25f}}}};
    Tube(&shape, spoutLower, spoutUpper, [](FLOAT s) { return 0.66f + (0.25f - 0.66f) * s; }, kTubeRows, kTubeAround);
    const std::vector<Bezier2> tipLower = {{{{3.3f, 2.25f}, {3.525f, 2.34375f}, {3.45f, 2.3625f}, {3.2f, 2.25f}}}};
    const std::vector<Bezier2> tipUpper = {{{{2.7f, 2.25f}, {2.8f, 2.325f}, {2.9f, 2.325f}, {2.8f, 2.25f}}}};
    // The tip starts where the spout ends, at (3.3, 2.25) and (2.7, 2.25) with depth 0.25, so the
    // rings coincide; change both together.
    Tube(&shape, tipLower, tipUpper, [](FLOAT s) { return 0.25f + (0.15f - 0.25f) * s; }, kTipRows, kTubeAround);

    // Heights run from 0 to 3.15, so taking off 1.575 and halving leaves -0.7875 to 0.7875. A
    // shift and an even scale do not turn the normals, so they need no update.
    for (ShapeVertex& v : shape.vertices) v.position = D3DXVECTOR3(v.position.x, v.position.y - 1.575f, v.position.z) * 0.5f;
    return Build(pDevice, shape, ppMesh, ppAdjacency);
}
