// The D3DX shape makers, D3DXComputeNormals and the bounding volumes on the reference
// device: the shapes' geometry, winding and adjacency, normals recomputed from faces,
// and a lit sphere drawn.
#include "device_fixture.h"

#include <d3dx9.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

namespace {

using d3dxtest::DeviceTest;

// Mirrors D3DFVF_XYZ | D3DFVF_NORMAL: three floats of position, then three of normal. Read copies
// vertex buffers straight into it, so the order and size must stay as they are.
struct Vertex {
    D3DXVECTOR3 p, n;
};

// A copy that stays usable after the mesh is unlocked or changed, with the indices widened to
// DWORD whatever the mesh stores.
struct MeshData {
    std::vector<Vertex> vertices;
    std::vector<DWORD> indices;
};

// The mesh must use the position and normal format of Vertex, since the bytes are copied without
// looking at its FVF.
MeshData Read(ID3DXMesh* mesh)
{
    MeshData d;
    void* p = nullptr;
    d.vertices.resize(mesh->GetNumVertices());
    if (SUCCEEDED(mesh->LockVertexBuffer(D3DLOCK_READONLY, &p))) {
        std::memcpy(d.vertices.data(), p, d.vertices.size() * sizeof(Vertex));
        mesh->UnlockVertexBuffer();
    }
    d.indices.resize(mesh->GetNumFaces() * 3);
    // The index buffer holds WORDs unless the mesh was made with the 32-bit option; reading it
    // with the wrong width would merge or split indices.
    const bool wide = mesh->GetOptions() & D3DXMESH_32BIT;
    if (SUCCEEDED(mesh->LockIndexBuffer(D3DLOCK_READONLY, &p))) {
        for (std::size_t i = 0; i < d.indices.size(); ++i)
            d.indices[i] = wide ? static_cast<DWORD*>(p)[i] : static_cast<WORD*>(p)[i];
        mesh->UnlockIndexBuffer();
    }
    return d;
}

float Distance(const D3DXVECTOR3& a, const D3DXVECTOR3& b)
{
    const D3DXVECTOR3 d = a - b;
    return D3DXVec3Length(&d);
}

// What each vertex must satisfy for a shape: its distance from the shape's surface
// definition and its normal compared with the expected outward direction.
struct ShapeCase {
    const char* name;
    // Takes the device, then the outputs for the mesh and its adjacency, so that shapes with
    // different parameters run through one loop.
    std::function<HRESULT(IDirect3DDevice9*, ID3DXMesh**, ID3DXBuffer**)> create;
    DWORD vertices, faces;
    bool closed;  // every edge has a neighbour
    // Expected unit outward normal at a vertex position, and whether the position lies
    // on the surface.
    std::function<D3DXVECTOR3(const D3DXVECTOR3&, const D3DXVECTOR3& normal)> expectedNormal;
    std::function<bool(const D3DXVECTOR3&)> onSurface;
};

class ShapesTest : public DeviceTest {};

TEST_F(ShapesTest, ShapesHaveTheirGeometryWindingAndAdjacency)
{
    constexpr float kEps = 1e-4f;
    // The box has 6 x 4 vertices because each side needs its own normals. The sphere has two poles
    // and 4 rings of 8, so 34 vertices, and 8 + 8 pole triangles plus 3 bands of 16, so 64 faces.
    // The cylinder has two caps of centre plus 6 and 3 side rings of 6, so 32 vertices and 12 + 24
    // = 36 faces. The torus joins up both ways and needs no extra vertices.
    const ShapeCase cases[] = {
        {"box 2x4x6", [](auto* d, auto** m, auto** a) { return D3DXCreateBox(d, 2, 4, 6, m, a); }, 24, 12, true,
         [](const D3DXVECTOR3&, const D3DXVECTOR3& n) { return n; },  // checked against the face below
         [](const D3DXVECTOR3& p) {
             // The box is centred on the origin, so the limits are half its sizes: 1, 2 and 3. All
             // three must hold at once because its vertices are all corners.
             return std::fabs(std::fabs(p.x) - 1) < kEps && std::fabs(std::fabs(p.y) - 2) < kEps &&
                    std::fabs(std::fabs(p.z) - 3) < kEps;
         }},
        {"sphere r2 8x5", [](auto* d, auto** m, auto** a) { return D3DXCreateSphere(d, 2, 8, 5, m, a); },
         2 + 8 * 4, 2 * 8 * 4, true, [](const D3DXVECTOR3& p, const D3DXVECTOR3&) { return p / 2; },
         [](const D3DXVECTOR3& p) { return std::fabs(D3DXVec3Length(&p) - 2) < kEps; }},
        {"cylinder r1 1, r2 3, length 2, 6x2",
         [](auto* d, auto** m, auto** a) { return D3DXCreateCylinder(d, 1, 3, 2, 6, 2, m, a); }, 2 * 7 + 3 * 6,
         2 * 6 + 2 * 6 * 2, true,
         [](const D3DXVECTOR3& p, const D3DXVECTOR3& n) {
             // Caps face along z; the side leans toward -z (the narrow end) by the slope.
             if (std::fabs(n.z) > 0.99f) return D3DXVECTOR3(0, 0, p.z > 0 ? 1.0f : -1.0f);
             // The direction straight out from the z axis, which is the side's normal before the
             // slope is added.
             D3DXVECTOR3 side(p.x, p.y, 0);
             D3DXVec3Normalize(&side, &side);
             // On the side the radius is 2 + z, so the normal follows (outward, -1). Once
             // normalised its z is about -0.707, far from the 0.99 that picks out the caps.
             D3DXVECTOR3 e(side.x, side.y, -1);  // radius grows by 2 over length 2
             return *D3DXVec3Normalize(&e, &e);
         },
         [](const D3DXVECTOR3& p) {
             // The ends lie at z = -1 and z = 1, with radii 1 and 3. A cap vertex may be anywhere
             // within its end's radius, which admits the centre; a side vertex must have radius 2
             // + z, such as 2 on the middle ring.
             const float r = std::sqrt(p.x * p.x + p.y * p.y);
             const bool cap = std::fabs(std::fabs(p.z) - 1) < kEps && r <= (p.z > 0 ? 3 : 1) + kEps;
             return cap || std::fabs(r - (2 + p.z)) < kEps;
         }},
        {"torus 0.5 in 2, 6x8", [](auto* d, auto** m, auto** a) { return D3DXCreateTorus(d, 0.5f, 2, 6, 8, m, a); },
         6 * 8, 2 * 6 * 8, true,
         [](const D3DXVECTOR3& p, const D3DXVECTOR3&) {
             // The tube's centre line is a circle of radius 2 in the z = 0 plane, and the normal
             // points from its nearest point to p. For p = (2.5, 0, 0) that point is (2, 0, 0),
             // and 0.5 / 0.5 gives (1, 0, 0).
             D3DXVECTOR3 axis(p.x, p.y, 0);
             D3DXVec3Normalize(&axis, &axis);
             return (p - axis * 2) / 0.5f;
         },
         [](const D3DXVECTOR3& p) {
             D3DXVECTOR3 axis(p.x, p.y, 0);
             D3DXVec3Normalize(&axis, &axis);
             return std::fabs(Distance(p, axis * 2) - 0.5f) < kEps;
         }},
        {"hexagon of side 1", [](auto* d, auto** m, auto** a) { return D3DXCreatePolygon(d, 1, 6, m, a); }, 7, 6,
         false, [](const D3DXVECTOR3&, const D3DXVECTOR3&) { return D3DXVECTOR3(0, 0, 1); },
         [](const D3DXVECTOR3& p) {
             // A vertex is either the centre, at radius 0, or one of the six on the rim.
             const float r = D3DXVec3Length(&p);
             return p.z == 0 && (r < kEps || std::fabs(r - 1) < kEps);  // a hexagon's radius is its side
         }},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        ID3DXMesh* mesh = nullptr;
        ID3DXBuffer* adjacency = nullptr;
        ASSERT_EQ(c.create(device, &mesh, &adjacency), D3D_OK);
        ASSERT_NE(adjacency, nullptr);
        EXPECT_EQ(mesh->GetFVF(), static_cast<DWORD>(D3DFVF_XYZ | D3DFVF_NORMAL));
        EXPECT_EQ(mesh->GetNumVertices(), c.vertices);
        EXPECT_EQ(mesh->GetNumFaces(), c.faces);
        // Adjacency holds one DWORD for each edge, three to a face.
        EXPECT_EQ(adjacency->GetBufferSize(), c.faces * 3 * sizeof(DWORD));
        const MeshData d = Read(mesh);
        for (const Vertex& v : d.vertices) {
            EXPECT_TRUE(c.onSurface(v.p)) << v.p.x << "," << v.p.y << "," << v.p.z;
            // The vertex's own normal is passed along because position alone does not settle it at
            // a box corner or on a cylinder's rim, where several vertices share one place.
            const D3DXVECTOR3 e = c.expectedNormal(v.p, v.n);
            EXPECT_LT(Distance(v.n, e), 1e-3f) << "normal at " << v.p.x << "," << v.p.y << "," << v.p.z;
        }
        // Clockwise seen from outside: (v1 - v0) x (v2 - v0) agrees with the normals.
        for (DWORD f = 0; f < c.faces; ++f) {
            const Vertex& a = d.vertices[d.indices[f * 3]];
            const Vertex& b = d.vertices[d.indices[f * 3 + 1]];
            const Vertex& v2 = d.vertices[d.indices[f * 3 + 2]];
            D3DXVECTOR3 e1 = b.p - a.p, e2 = v2.p - a.p, n;
            D3DXVec3Cross(&n, &e1, &e2);
            // A collapsed triangle has a zero cross product and no winding to judge, so it is
            // reported separately from the test below.
            EXPECT_GT(D3DXVec3Length(&n), 1e-5f) << "degenerate face " << f;
            // On curved shapes the corner normals lean away from the face's own, so only the sign
            // of the dot product is checked.
            for (const Vertex* v : {&a, &b, &v2}) EXPECT_GT(D3DXVec3Dot(&n, &v->n), 0.0f) << "face " << f;
        }
        const auto* adj = static_cast<const DWORD*>(adjacency->GetBufferPointer());
        // Each of the hexagon's 6 triangles shares two edges with its neighbours and has one on
        // the rim, so 6 edges stay open, as many as there are faces. The closed shapes must have
        // none.
        DWORD open = 0;
        for (DWORD i = 0; i < c.faces * 3; ++i) {
            if (adj[i] == 0xFFFFFFFF) ++open;
            else EXPECT_LT(adj[i], c.faces);
        }
        EXPECT_EQ(open, c.closed ? 0u : c.faces) << "edges without a neighbour";
        adjacency->Release();
        mesh->Release();
    }
}

// The teapot has no exact surface to check against: its extent, unit normals, and faces
// wound to agree with the normals of their corners (bar the degenerate ones at the
// knob's and the bottom's centres).
TEST_F(ShapesTest, TeapotStandsInItsBoxFacingOutward)
{
    ID3DXMesh* mesh = nullptr;
    ID3DXBuffer* adjacency = nullptr;
    ASSERT_EQ(D3DXCreateTeapot(device, &mesh, &adjacency), D3D_OK);
    ASSERT_NE(adjacency, nullptr);
    EXPECT_EQ(mesh->GetFVF(), static_cast<DWORD>(D3DFVF_XYZ | D3DFVF_NORMAL));
    const MeshData d = Read(mesh);
    // The bounds start inside out, so the first vertex replaces both of them.
    D3DXVECTOR3 lo(1e9f, 1e9f, 1e9f), hi(-1e9f, -1e9f, -1e9f);
    // These point into d.vertices, which is const and keeps its storage for the whole test. They
    // start at the first vertex, so the mesh must have at least one.
    const Vertex *top = &d.vertices[0], *bottom = top, *side = top;
    for (const Vertex& v : d.vertices) {
        D3DXVec3Minimize(&lo, &lo, &v.p);
        D3DXVec3Maximize(&hi, &hi, &v.p);
        EXPECT_NEAR(D3DXVec3Length(&v.n), 1.0f, 1e-3f);
        // The strict comparison keeps the first of several vertices at the same height.
        if (v.p.y > top->p.y) top = &v;
        if (v.p.y < bottom->p.y) bottom = &v;
        if (v.p.z > side->p.z) side = &v;
    }
    // Outward at the knob, the bottom and the body's widest ring.
    EXPECT_GT(top->n.y, 0.5f);
    EXPECT_LT(bottom->n.y, -0.5f);
    EXPECT_GT(side->n.z, 0.5f);
    EXPECT_NEAR(lo.x, -1.5f, 0.05f);  // the handle
    EXPECT_NEAR(hi.x, 1.72f, 0.05f);  // the spout's lip
    // Together with the upper limit this makes the teapot 1.575 high and centred on y = 0.
    EXPECT_NEAR(lo.y, -0.7875f, 1e-3f);
    EXPECT_NEAR(hi.y, 0.7875f, 1e-3f);
    EXPECT_NEAR(hi.z, 1.0f, 1e-3f);  // the body's widest ring
    DWORD agreeing = 0, counted = 0;
    for (DWORD f = 0; f < mesh->GetNumFaces(); ++f) {
        const Vertex* v[3] = {&d.vertices[d.indices[f * 3]], &d.vertices[d.indices[f * 3 + 1]], &d.vertices[d.indices[f * 3 + 2]]};
        D3DXVECTOR3 e1 = v[1]->p - v[0]->p, e2 = v[2]->p - v[0]->p, n;
        D3DXVec3Cross(&n, &e1, &e2);
        // Triangles with almost no area have no usable direction, so they count neither for nor
        // against the winding.
        if (D3DXVec3Length(&n) < 1e-6f) continue;
        ++counted;
        // A face agrees only if all three of its corner normals lie on the side it faces.
        if (D3DXVec3Dot(&n, &v[0]->n) > 0 && D3DXVec3Dot(&n, &v[1]->n) > 0 && D3DXVec3Dot(&n, &v[2]->n) > 0) ++agreeing;
    }
    // Without this floor, a mesh whose faces were all skipped would pass the next check with 0 >=
    // 0.
    EXPECT_GT(counted, 1000u);
    // Integer division rounds the limit down: 1001 counted faces would need 970 that agree.
    EXPECT_GE(agreeing, counted * 97 / 100);
    adjacency->Release();
    mesh->Release();
}

TEST_F(ShapesTest, RefusesBadArguments)
{
    // Most rows sit just outside a limit or pass an unusable value. The last has valid but
    // enormous counts, whose product cannot fit in 32 bits, and is expected to fail as out of
    // memory and not as an invalid call.
    struct Case {
        const char* name;
        std::function<HRESULT(ID3DXMesh**)> create;
        HRESULT expected;
    } cases[] = {
        {"sphere of 1 slice", [&](ID3DXMesh** m) { return D3DXCreateSphere(device, 1, 1, 4, m, nullptr); }, D3DERR_INVALIDCALL},
        {"sphere of 1 stack", [&](ID3DXMesh** m) { return D3DXCreateSphere(device, 1, 4, 1, m, nullptr); }, D3DERR_INVALIDCALL},
        {"negative radius", [&](ID3DXMesh** m) { return D3DXCreateSphere(device, -1, 4, 4, m, nullptr); }, D3DERR_INVALIDCALL},
        {"NaN box", [&](ID3DXMesh** m) { return D3DXCreateBox(device, NAN, 1, 1, m, nullptr); }, D3DERR_INVALIDCALL},
        {"cylinder of 0 stacks", [&](ID3DXMesh** m) { return D3DXCreateCylinder(device, 1, 1, 1, 4, 0, m, nullptr); }, D3DERR_INVALIDCALL},
        {"torus of 2 sides", [&](ID3DXMesh** m) { return D3DXCreateTorus(device, 1, 2, 2, 4, m, nullptr); }, D3DERR_INVALIDCALL},
        {"digon", [&](ID3DXMesh** m) { return D3DXCreatePolygon(device, 1, 2, m, nullptr); }, D3DERR_INVALIDCALL},
        {"no device", [&](ID3DXMesh** m) { return D3DXCreateBox(nullptr, 1, 1, 1, m, nullptr); }, D3DERR_INVALIDCALL},
        {"absurd tessellation", [&](ID3DXMesh** m) { return D3DXCreateTorus(device, 1, 2, 0xFFFFFFFF, 0xFFFFFFFF, m, nullptr); }, E_OUTOFMEMORY},
    };
    for (const Case& c : cases) {
        // A made-up non-null pointer that is only compared, so the null check after the call
        // proves that the function cleared its output on failure.
        ID3DXMesh* mesh = reinterpret_cast<ID3DXMesh*>(1);
        EXPECT_EQ(c.create(&mesh), c.expected) << c.name;
        EXPECT_EQ(mesh, nullptr) << c.name;
    }
    EXPECT_EQ(D3DXCreateBox(device, 1, 1, 1, nullptr, nullptr), D3DERR_INVALIDCALL);
}

TEST_F(ShapesTest, ComputeNormalsFromFacesWithAndWithoutAdjacency)
{
    // A flat 3x3-vertex grid at z = 1, clockwise seen from +z, with scrambled normals.
    ID3DXMesh* grid = nullptr;
    // Four cells of two triangles make 8 faces over 9 shared vertices.
    ASSERT_EQ(D3DXCreateMeshFVF(8, 9, D3DXMESH_MANAGED, D3DFVF_XYZ | D3DFVF_NORMAL, device, &grid), D3D_OK);
    Vertex* v = nullptr;
    ASSERT_EQ(grid->LockVertexBuffer(0, reinterpret_cast<void**>(&v)), D3D_OK);
    // Columns are 1 apart and rows 2 apart, so vertex 5 lies at (2, 2, 1). The starting normal is
    // neither unit length nor along z, so leaving it in place would fail the check.
    for (int i = 0; i < 9; ++i)
        v[i] = {D3DXVECTOR3(static_cast<float>(i % 3), static_cast<float>(i / 3) * 2, 1), D3DXVECTOR3(5, -3, 1)};
    grid->UnlockVertexBuffer();
    WORD* idx = nullptr;
    ASSERT_EQ(grid->LockIndexBuffer(0, reinterpret_cast<void**>(&idx)), D3D_OK);
    for (int cell = 0, k = 0; cell < 4; ++cell) {
        // a and b are the cell's corners in one row, c and d those in the next. Cell 3 gives 4, 5,
        // 7 and 8, so its triangles are 4, 5, 7 and 5, 8, 7, both facing +z.
        const WORD a = static_cast<WORD>((cell / 2) * 3 + cell % 2), b = static_cast<WORD>(a + 1);
        const WORD c = static_cast<WORD>(a + 3), d = static_cast<WORD>(a + 4);
        for (WORD i : {a, b, c, b, d, c}) idx[k++] = i;
    }
    grid->UnlockIndexBuffer();
    EXPECT_EQ(D3DXComputeNormals(grid, nullptr), D3D_OK);
    for (const Vertex& g : Read(grid).vertices) EXPECT_LT(Distance(g.n, D3DXVECTOR3(0, 0, 1)), 1e-6f);
    grid->Release();

    // The box: without adjacency every vertex keeps its side's normal; with the box's
    // adjacency the three sides meeting at a corner share one outward normal there.
    ID3DXMesh* box = nullptr;
    ID3DXBuffer* adjacency = nullptr;
    ASSERT_EQ(D3DXCreateBox(device, 2, 2, 2, &box, &adjacency), D3D_OK);
    // Copied before the first recomputation, because D3DXComputeNormals overwrites the normals in
    // the mesh.
    const MeshData original = Read(box);
    EXPECT_EQ(D3DXComputeNormals(box, nullptr), D3D_OK);
    const MeshData separate = Read(box);
    for (std::size_t i = 0; i < original.vertices.size(); ++i)
        EXPECT_LT(Distance(separate.vertices[i].n, original.vertices[i].n), 1e-6f) << i;
    // The second run starts from the results of the first, which is harmless because the normals
    // are built from the faces.
    EXPECT_EQ(D3DXComputeNormals(box, static_cast<const DWORD*>(adjacency->GetBufferPointer())), D3D_OK);
    const MeshData joined = Read(box);
    for (const Vertex& a : joined.vertices) {
        D3DXVECTOR3 unit;
        D3DXVec3Normalize(&unit, &a.p);
        // The box is centred on the origin, so a corner's direction is its outward diagonal. A
        // normal still belonging to one side would give 1 / sqrt(3), about 0.577, and fall short
        // of 0.7.
        EXPECT_GT(D3DXVec3Dot(&a.n, &unit), 0.7f) << "outward, between the sides";
        // Vertices at one corner have identical coordinates, so an exact distance of 0 finds them.
        for (const Vertex& b : joined.vertices)
            if (Distance(a.p, b.p) == 0) {
                EXPECT_LT(Distance(a.n, b.n), 1e-6f);
            }
    }
    adjacency->Release();
    box->Release();

    ID3DXMesh* noNormals = nullptr;
    // The format has no room for normals, so there is nowhere to write a result and the call must
    // be refused.
    ASSERT_EQ(D3DXCreateMeshFVF(1, 3, D3DXMESH_MANAGED, D3DFVF_XYZ, device, &noNormals), D3D_OK);
    EXPECT_EQ(D3DXComputeNormals(noNormals, nullptr), D3DERR_INVALIDCALL);
    noNormals->Release();
    EXPECT_EQ(D3DXComputeNormals(nullptr, nullptr), D3DERR_INVALIDCALL);
}

TEST_F(ShapesTest, BoundingVolumes)
{
    // The padding makes the stride 16 bytes where a bare vector has 12. Code that ignored the
    // stride would read the second point as (9, 2, 0).
    struct Padded {
        D3DXVECTOR3 p;
        float pad;
    };
    // All four points lie exactly 1 from (1, 0, 0), which is both their average and the middle of
    // their box, so the expected sphere is the same by either way of choosing a centre.
    const Padded points[] = {{{0, 0, 0}, 9}, {{2, 0, 0}, 9}, {{1, 1, 0}, 9}, {{1, -1, 0}, 9}};
    D3DXVECTOR3 centre, lo, hi;
    float radius = 0;
    ASSERT_EQ(D3DXComputeBoundingSphere(&points[0].p, 4, sizeof(Padded), &centre, &radius), D3D_OK);
    EXPECT_LT(Distance(centre, D3DXVECTOR3(1, 0, 0)), 1e-6f);
    EXPECT_FLOAT_EQ(radius, 1);
    ASSERT_EQ(D3DXComputeBoundingBox(&points[0].p, 4, sizeof(Padded), &lo, &hi), D3D_OK);
    EXPECT_LT(Distance(lo, D3DXVECTOR3(0, -1, 0)), 1e-6f);
    EXPECT_LT(Distance(hi, D3DXVECTOR3(2, 1, 0)), 1e-6f);

    // Through a mesh's vertex buffer, as programs use them.
    ID3DXMesh* box = nullptr;
    ASSERT_EQ(D3DXCreateBox(device, 2, 4, 6, &box, nullptr), D3D_OK);
    void* data = nullptr;
    ASSERT_EQ(box->LockVertexBuffer(D3DLOCK_READONLY, &data), D3D_OK);
    // The position comes first in each vertex, so the start of the buffer serves as the first
    // point and the stride steps over the normals.
    const auto* first = static_cast<const D3DXVECTOR3*>(data);
    EXPECT_EQ(D3DXComputeBoundingBox(first, box->GetNumVertices(), box->GetNumBytesPerVertex(), &lo, &hi), D3D_OK);
    EXPECT_EQ(D3DXComputeBoundingSphere(first, box->GetNumVertices(), box->GetNumBytesPerVertex(), &centre, &radius),
              D3D_OK);
    // Both calls read the locked memory and must come before this; the checks below use only the
    // values they returned.
    box->UnlockVertexBuffer();
    box->Release();
    EXPECT_LT(Distance(lo, D3DXVECTOR3(-1, -2, -3)), 1e-6f);
    EXPECT_LT(Distance(hi, D3DXVECTOR3(1, 2, 3)), 1e-6f);
    EXPECT_LT(D3DXVec3Length(&centre), 1e-6f);
    // The corners are at (1, 2, 3) with all signs, so the radius is sqrt(1 + 4 + 9), about 3.742.
    EXPECT_NEAR(radius, std::sqrt(14.0f), 1e-5f);

    // An empty set of points has no bounds, so a count of 0 is an error and not an empty box.
    EXPECT_EQ(D3DXComputeBoundingBox(&points[0].p, 0, sizeof(Padded), &lo, &hi), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXComputeBoundingSphere(nullptr, 4, sizeof(Padded), &centre, &radius), D3DERR_INVALIDCALL);
}

TEST_F(ShapesTest, LitSphereIsBrighterTowardTheLight)
{
    ID3DXMesh* sphere = nullptr;
    ASSERT_EQ(D3DXCreateSphere(device, 1, 24, 12, &sphere, nullptr), D3D_OK);
    D3DXMATRIX world, view, proj;
    D3DXMatrixIdentity(&world);
    // The eye looks along +z in a left-handed view, which puts +x on the right of the picture and
    // the lit side on the left.
    D3DXVECTOR3 eye(0, 0, -4), at(0, 0, 0), up(0, 1, 0);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&proj, D3DX_PI / 3, 1, 0.5f, 10);
    device->SetTransform(D3DTS_WORLD, &world);
    device->SetTransform(D3DTS_VIEW, &view);
    device->SetTransform(D3DTS_PROJECTION, &proj);
    D3DLIGHT9 light = {};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1, 1, 1, 1};
    // The point facing the eye has normal (0, 0, -1) and receives 0.5 / sqrt(1.25), about 0.447 of
    // the light. That leaves room for a brighter left and a darker right.
    light.Direction = D3DXVECTOR3(1, 0, 0.5f);  // shining from the left, toward +x
    device->SetLight(0, &light);
    device->LightEnable(0, TRUE);
    D3DMATERIAL9 material = {};
    material.Diffuse = {1, 1, 1, 1};
    device->SetMaterial(&material);
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
    // Without ambient light the brightness comes from the light's angle alone, as light and
    // material are both white.
    device->SetRenderState(D3DRS_AMBIENT, 0);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);  // the default culling (counter-clockwise) stays on
    // Depth is cleared to the far limit as well, because this test draws with the depth test on.
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    // The shape makers put all faces in subset 0, so this one call draws the whole sphere.
    EXPECT_EQ(sphere->DrawSubset(0), D3D_OK);
    device->EndScene();
    sphere->Release();

    // Adds the three colour channels and leaves out alpha, for a range of 0 to 765.
    auto brightness = [&](UINT x, UINT y) {
        const D3DCOLOR c = ReadPixel(x, y);
        return ((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF);
    };
    const UINT mid = kHeight / 2;
    EXPECT_EQ(brightness(1, 1), 0u) << "background";
    // The samples lie on the middle row, 12 pixels to either side of the centre, so only the
    // horizontal angle to the light differs between them.
    const unsigned left = brightness(kWidth / 2 - 12, mid), centre = brightness(kWidth / 2, mid),
                   right = brightness(kWidth / 2 + 12, mid);
    EXPECT_GT(left, centre);
    EXPECT_GT(centre, right);
    EXPECT_GT(centre, 0u) << "the front faces were drawn";
}

}  // namespace
