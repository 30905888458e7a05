// D3DXLoadMeshFromX and ID3DXMesh on the reference device: results of the loader, the
// mesh it builds, optimisation, cloning, adjacency and drawing by subset.
#include "d3dx/mesh/topology.h"
#include "device_fixture.h"
#include "xwriter.h"

#include <d3dx9.h>

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using d3dxtest::DeviceTest;
using d3dxtest::TempPath;
using d3dxtest::WriteTemp;

// Exercises the mesh loader and the mesh object on the reference device: .x data is loaded from
// scratch files or from the source tree's models, then changed and compared through its buffers.
// Load returns a Loaded, which holds up to three COM objects that the test must let go with
// Release. Contents, Indices, Attributes and Triangles copy locked buffers into vectors, so a
// state taken before an operation can be compared with the one after. DrawSubsetTest goes one step
// further and renders a small strip to see which faces a subset draws.
struct Loaded {
    ID3DXMesh* mesh = nullptr;
    ID3DXBuffer* adjacency = nullptr;
    ID3DXBuffer* materials = nullptr;
    // Starts at a value that no test expects, as hr does, so a count of 0 shows that the loader
    // wrote it.
    DWORD materialCount = 0xFFFF;
    HRESULT hr = E_FAIL;
    void Release()
    {
        // Skips what a failed load left null, and the nulling below makes a second call harmless.
        // There is no destructor, and a copy shares the pointers without a new reference, so just
        // one copy may be released.
        for (IUnknown* u : std::initializer_list<IUnknown*>{mesh, adjacency, materials})
            if (u) u->Release();
        mesh = nullptr, adjacency = materials = nullptr;
    }
};

// Does not judge the result: the caller reads hr first, since the pointers may be null after a
// failure.
Loaded Load(IDirect3DDevice9* device, const std::string& path, DWORD options = D3DXMESH_SYSTEMMEM)
{
    Loaded l;
    l.hr = D3DXLoadMeshFromXA(path.c_str(), options, device, &l.adjacency, &l.materials, nullptr, &l.materialCount,
                              &l.mesh);
    return l;
}

// Copies the whole vertex or index buffer as an array of T. T must suit the data: float needs a
// vertex size divisible by 4, and the index width follows D3DXMESH_32BIT, which Indices checks
// before it picks the type.
template <typename T>
std::vector<T> Contents(ID3DXMesh* mesh, bool vertices)
{
    void* data = nullptr;
    // For example, 29 vertices of 32 bytes are 928 bytes, or 232 floats. Indices count three to a
    // face, at 4 or 2 bytes each.
    std::size_t bytes = vertices ? std::size_t(mesh->GetNumVertices()) * mesh->GetNumBytesPerVertex()
                                 : std::size_t(mesh->GetNumFaces()) * 3 * ((mesh->GetOptions() & D3DXMESH_32BIT) ? 4 : 2);
    vertices ? mesh->LockVertexBuffer(D3DLOCK_READONLY, &data) : mesh->LockIndexBuffer(D3DLOCK_READONLY, &data);
    std::vector<T> out(bytes / sizeof(T));
    std::memcpy(out.data(), data, bytes);
    vertices ? mesh->UnlockVertexBuffer() : mesh->UnlockIndexBuffer();
    return out;
}

std::vector<DWORD> Indices(ID3DXMesh* mesh)
{
    if (mesh->GetOptions() & D3DXMESH_32BIT) return Contents<DWORD>(mesh, false);
    // Widens 16-bit indices, so that callers can compare meshes of either width; the FVF clone
    // test compares a 32-bit clone with its 16-bit source this way.
    std::vector<WORD> w = Contents<WORD>(mesh, false);
    return std::vector<DWORD>(w.begin(), w.end());
}

std::vector<DWORD> Attributes(ID3DXMesh* mesh)
{
    DWORD* a = nullptr;
    mesh->LockAttributeBuffer(D3DLOCK_READONLY, &a);
    std::vector<DWORD> out(a, a + mesh->GetNumFaces());
    mesh->UnlockAttributeBuffer();
    return out;
}

// Each triangle as its three positions and its attribute, order-free: what must survive
// any reordering of faces and vertices.
std::multiset<std::vector<float>> Triangles(ID3DXMesh* mesh)
{
    const std::vector<float> v = Contents<float>(mesh, true);
    // The stride is counted in floats, and the position is taken to be the first three of them,
    // which holds for the FVF meshes passed here.
    const std::size_t stride = mesh->GetNumBytesPerVertex() / 4;
    const std::vector<DWORD> idx = Indices(mesh), attr = Attributes(mesh);
    std::multiset<std::vector<float>> out;
    for (DWORD f = 0; f < mesh->GetNumFaces(); ++f) {
        std::vector<float> t;
        // Corner order counts: a face that came back with its corners rotated would not match. The
        // multiset keeps duplicates, so a lost or doubled face shows up.
        for (int k = 0; k < 3; ++k) t.insert(t.end(), &v[idx[f * 3 + k] * stride], &v[idx[f * 3 + k] * stride] + 3);
        t.push_back(static_cast<float>(attr[f]));
        out.insert(t);
    }
    return out;
}

TEST_F(DeviceTest, LoaderResultsForMissingAndBrokenFiles)
{
    // A non-null start value shows that the loader itself clears the pointer on failure.
    ID3DXMesh* mesh = reinterpret_cast<ID3DXMesh*>(1);
    EXPECT_EQ(D3DXLoadMeshFromXA("", D3DXMESH_SYSTEMMEM, device, nullptr, nullptr, nullptr, nullptr, &mesh),
              HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(mesh, nullptr);
    EXPECT_EQ(Load(device, "no/such/file.x").hr, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(Load(device, testing::TempDir()).hr, HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED));  // a folder

    const std::string good = xgen::Write(xgen::SampleScene(), xgen::Encoding::Binary);
    // Empty, header only, cut in the middle of its data, and a face that uses vertex 9 of a mesh
    // with 3 vertices.
    const std::string broken[] = {"", "xof 0303txt 0032", good.substr(0, good.size() / 2),
                                  "xof 0303txt 0032 Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,9;; }"};
    for (const std::string& b : broken) {
        Loaded l = Load(device, WriteTemp("broken.x", b));
        EXPECT_EQ(l.hr, D3DXERR_INVALIDDATA) << b.size();
        EXPECT_EQ(l.mesh, nullptr);
        l.Release();
    }
    EXPECT_EQ(Load(nullptr, WriteTemp("good.x", good)).hr, D3DERR_INVALIDCALL);
}

TEST_F(DeviceTest, TheEncodingsOfOneSceneLoadToIdenticalMeshes)
{
    using xgen::Encoding;
    const xgen::Scene scene = xgen::SampleScene();
    Loaded ref = Load(device, WriteTemp("sample_txt.x", xgen::Write(scene, Encoding::Text)));
    ASSERT_EQ(ref.hr, D3D_OK);
    for (Encoding e : {Encoding::Binary, Encoding::TextCompressed, Encoding::BinaryCompressed}) {
        Loaded l = Load(device, WriteTemp("sample_other.x", xgen::Write(scene, e)));
        ASSERT_EQ(l.hr, D3D_OK);
        EXPECT_EQ(l.mesh->GetFVF(), ref.mesh->GetFVF());
        // Compared as bytes, with no tolerance: the text form must yield the same bits for its
        // numbers as the binary ones, in the same vertex order.
        EXPECT_EQ(Contents<BYTE>(l.mesh, true), Contents<BYTE>(ref.mesh, true));
        EXPECT_EQ(Indices(l.mesh), Indices(ref.mesh));
        EXPECT_EQ(Attributes(l.mesh), Attributes(ref.mesh));
        EXPECT_EQ(l.materialCount, ref.materialCount);
        EXPECT_EQ(0, std::memcmp(l.adjacency->GetBufferPointer(), ref.adjacency->GetBufferPointer(),
                                 ref.adjacency->GetBufferSize()));
        l.Release();
    }
    ref.Release();
}

TEST_F(DeviceTest, TheLoadedMeshCarriesWhatTheFileHas)
{
    Loaded l = Load(device, WriteTemp("sample.x", xgen::Write(xgen::SampleScene(), xgen::Encoding::Text)));
    ASSERT_EQ(l.hr, D3D_OK);
    ID3DXMesh* m = l.mesh;
    EXPECT_EQ(m->GetFVF(), DWORD(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1));
    // 12 bytes of position, 12 of normal and 8 of texture coordinates.
    EXPECT_EQ(m->GetNumBytesPerVertex(), 32u);
    EXPECT_EQ(m->GetNumVertices(), 29u);
    EXPECT_EQ(m->GetNumFaces(), 15u);
    // The exact value also shows that D3DXMESH_32BIT was not added: 29 vertices fit 16-bit
    // indices.
    EXPECT_EQ(m->GetOptions(), DWORD(D3DXMESH_SYSTEMMEM));
    IDirect3DDevice9* owner = nullptr;
    ASSERT_EQ(m->GetDevice(&owner), D3D_OK);
    EXPECT_EQ(owner, device);
    // GetDevice, like GetVertexBuffer below, adds a reference that the caller has to give back.
    owner->Release();
    IDirect3DVertexBuffer9* vb = nullptr;
    ASSERT_EQ(m->GetVertexBuffer(&vb), D3D_OK);
    D3DVERTEXBUFFER_DESC desc;
    vb->GetDesc(&desc);
    EXPECT_EQ(desc.Pool, D3DPOOL_SYSTEMMEM);
    vb->Release();

    // Materials: D3DXMATERIAL entries with the names as stored, or null.
    ASSERT_EQ(l.materialCount, 5u);
    // The entries live inside the materials buffer, so mats must not be used after l.Release.
    const auto* mats = static_cast<const D3DXMATERIAL*>(l.materials->GetBufferPointer());
    EXPECT_EQ(mats[0].pTextureFilename, nullptr);
    EXPECT_STREQ(mats[1].pTextureFilename, "checker.bmp");
    EXPECT_STREQ(mats[3].pTextureFilename, "missing.bmp");
    EXPECT_FLOAT_EQ(mats[3].MatD3D.Diffuse.a, 0.5f);
    EXPECT_FLOAT_EQ(mats[2].MatD3D.Power, 20.0f);
    EXPECT_FLOAT_EQ(mats[4].MatD3D.Emissive.r, 0.25f);
    EXPECT_FLOAT_EQ(mats[1].MatD3D.Ambient.r, 0.0f);

    // Adjacency: three entries per face, symmetric; the closed box has no open edge.
    ASSERT_EQ(l.adjacency->GetBufferSize(), 15u * 3 * 4);
    const DWORD* adj = static_cast<const DWORD*>(l.adjacency->GetBufferPointer());
    for (DWORD f = 0; f < 15; ++f)
        for (int e = 0; e < 3; ++e) {
            DWORD n = adj[f * 3 + e];
            // Faces 0 to 2 lie outside the box and may have open edges; 3 to 14 are its twelve
            // triangles.
            if (f >= 3) {
                EXPECT_NE(n, 0xFFFFFFFFu) << "box face " << f;
            }
            if (n != 0xFFFFFFFFu) {
                // If f names n as its neighbour, n must name f back, exactly once among its three
                // entries.
                EXPECT_EQ(std::count(adj + n * 3, adj + n * 3 + 3, f), 1);
            }
        }
    l.Release();
}

TEST_F(DeviceTest, AModelWithoutMaterialsHasNoneAndBigModelsGet32BitIndices)
{
    // With no material list in the file, the single face gets attribute 0 and there is no
    // materials buffer at all.
    Loaded l = Load(device, WriteTemp("plain.x", "xof 0303txt 0032 Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }"));
    ASSERT_EQ(l.hr, D3D_OK);
    EXPECT_EQ(l.materialCount, 0u);
    EXPECT_EQ(l.materials, nullptr);
    EXPECT_EQ(l.mesh->GetFVF(), DWORD(D3DFVF_XYZ));
    EXPECT_EQ(Attributes(l.mesh), std::vector<DWORD>{0});
    l.Release();

    // 257 x 257 grid vertices > 65,535.
    Loaded big = Load(device, WriteTemp("big.x", xgen::Write(xgen::GridScene(256), xgen::Encoding::Binary)));
    ASSERT_EQ(big.hr, D3D_OK);
    EXPECT_EQ(big.mesh->GetNumVertices(), 257u * 257u);
    // Load asked just for system memory: the 32-bit flag is the loader's own addition, as the
    // largest index, 66,048, does not fit a WORD.
    EXPECT_TRUE(big.mesh->GetOptions() & D3DXMESH_32BIT);
    const std::vector<DWORD> bigIndices = Indices(big.mesh);
    EXPECT_EQ(*std::max_element(bigIndices.begin(), bigIndices.end()), 257u * 257u - 1);
    big.Release();
}

TEST_F(DeviceTest, OptimizeInplaceSortsCompactsAndReordersForTheCache)
{
    // A grid in shuffled face order (the worst for a vertex cache), its faces in two
    // materials at random, with an unused vertex appended.
    xgen::Scene scene = xgen::GridScene(24);
    xgen::Mesh& grid = scene.meshes[0];
    // A fixed seed, so the generator gives the same numbers on each run and a failure can be
    // repeated.
    std::mt19937 random(3);
    std::vector<std::size_t> order(grid.faces.size());
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), random);
    std::vector<std::vector<std::uint32_t>> shuffled, shuffledNormals;
    // Positions and normals are indexed by parallel lists, so both take the same order; otherwise
    // faces would get each other's normals.
    for (std::size_t f : order) shuffled.push_back(grid.faces[f]), shuffledNormals.push_back(grid.normalFaces[f]);
    grid.faces.swap(shuffled);
    grid.normalFaces.swap(shuffledNormals);
    for (std::uint32_t& m : grid.faceMaterials) m = random() % 2;
    // One more position, and below it one more texture coordinate so that the two arrays stay the
    // same length. No face refers to it, so compaction has to drop it.
    grid.positions.insert(grid.positions.end(), {9, 9, 9});
    grid.texCoords.insert(grid.texCoords.end(), {0, 0});
    Loaded l = Load(device, WriteTemp("grid.x", xgen::Write(scene, xgen::Encoding::Binary)));
    ASSERT_EQ(l.hr, D3D_OK);
    ID3DXMesh* m = l.mesh;
    // OptimizeInplace changes m itself, so the triangles, indices, counts and adjacency are all
    // copied before the call.
    const auto before = Triangles(m);
    const std::vector<DWORD> oldIndices = Indices(m);
    const double acmrBefore = d3dx::AverageCacheMissRatio(oldIndices.data(), m->GetNumFaces(), 16);
    const DWORD faces = m->GetNumFaces(), vertices = m->GetNumVertices();
    const std::vector<DWORD> oldAdj(static_cast<const DWORD*>(l.adjacency->GetBufferPointer()),
                                    static_cast<const DWORD*>(l.adjacency->GetBufferPointer()) + faces * 3);

    std::vector<DWORD> adjOut(faces * 3), faceRemap(faces);
    ID3DXBuffer* vertexRemap = nullptr;
    ASSERT_EQ(m->OptimizeInplace(D3DXMESHOPT_COMPACT | D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_VERTEXCACHE, oldAdj.data(),
                                 adjOut.data(), faceRemap.data(), &vertexRemap),
              D3D_OK);
    EXPECT_EQ(m->GetNumVertices(), vertices - 1);  // the unused vertex is gone
    EXPECT_EQ(Triangles(m), before);                // same geometry and attributes

    const std::vector<DWORD> attr = Attributes(m), idx = Indices(m);
    EXPECT_TRUE(std::is_sorted(attr.begin(), attr.end()));
    // Misses per face in a 16-entry cache: 3 is the worst possible, with each corner fetched anew.
    // The lower bound here shows that the shuffle did spoil the order, so the limit of 1.2 below
    // is reached by the reordering and not by a grid that was good already.
    EXPECT_GT(acmrBefore, 2.5);
    EXPECT_LT(d3dx::AverageCacheMissRatio(idx.data(), faces, 16), 1.2);

    DWORD tableSize = 0;
    // Without a table the call gives just the number of entries; the ASSERT on it keeps the second
    // call within table[2].
    m->GetAttributeTable(nullptr, &tableSize);
    ASSERT_EQ(tableSize, 2u);
    D3DXATTRIBUTERANGE table[2];
    m->GetAttributeTable(table, &tableSize);
    EXPECT_EQ(table[0].AttribId, 0u);
    EXPECT_EQ(table[0].FaceStart, 0u);
    EXPECT_EQ(table[0].FaceCount + table[1].FaceCount, faces);
    EXPECT_EQ(table[1].FaceStart, table[0].FaceCount);
    // The vertex range of an entry must cover whatever its faces refer to, so each index is tested
    // against the half-open range from VertexStart to VertexStart + VertexCount.
    for (const D3DXATTRIBUTERANGE& r : table)
        for (DWORD f = r.FaceStart; f < r.FaceStart + r.FaceCount; ++f)
            for (int k = 0; k < 3; ++k) {
                EXPECT_GE(idx[f * 3 + k], r.VertexStart);
                EXPECT_LT(idx[f * 3 + k], r.VertexStart + r.VertexCount);
            }

    // The remaps and the adjacency agree with what moved where.
    const auto* remap = static_cast<const DWORD*>(vertexRemap->GetBufferPointer());
    ASSERT_EQ(vertexRemap->GetBufferSize(), (vertices - 1) * 4);
    // Both remaps lead from new number to old: new face f was faceRemap[f], and its corner k must
    // still be corner k, on the vertex that remap gives.
    for (DWORD f = 0; f < faces; ++f) {
        for (int k = 0; k < 3; ++k) EXPECT_EQ(remap[idx[f * 3 + k]], oldIndices[faceRemap[f] * 3 + k]);
        for (int e = 0; e < 3; ++e) {
            DWORD oldNeighbour = oldAdj[faceRemap[f] * 3 + e];
            DWORD n = adjOut[f * 3 + e];
            // adjOut speaks in new face numbers and oldAdj in old ones, so n goes through
            // faceRemap before the compare. 0xFFFFFFFF marks an open edge and must not be used as
            // an index.
            EXPECT_EQ(n == 0xFFFFFFFFu ? n : faceRemap[n], oldNeighbour);
        }
    }
    vertexRemap->Release();
    // The value is not a D3DXMESHOPT flag, so there is nothing to optimise and the call is
    // refused.
    EXPECT_EQ(m->OptimizeInplace(0x00000001, nullptr, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL);
    l.Release();
}

TEST_F(DeviceTest, CloneMeshFVFConvertsVerticesAndPools)
{
    Loaded l = Load(device, WriteTemp("sample.x", xgen::Write(xgen::SampleScene(), xgen::Encoding::Binary)));
    ASSERT_EQ(l.hr, D3D_OK);
    const DWORD fvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX2;  // normals dropped, colour and a set added
    ID3DXMesh* clone = nullptr;
    ASSERT_EQ(l.mesh->CloneMeshFVF(D3DXMESH_32BIT, fvf, device, &clone), D3D_OK);
    EXPECT_EQ(clone->GetFVF(), fvf);
    EXPECT_EQ(clone->GetNumBytesPerVertex(), 12u + 4 + 8 + 8);
    EXPECT_EQ(Indices(clone), Indices(l.mesh));
    EXPECT_EQ(Attributes(clone), Attributes(l.mesh));
    const std::vector<float> src = Contents<float>(l.mesh, true), dst = Contents<float>(clone, true);
    for (DWORD v = 0; v < clone->GetNumVertices(); ++v) {
        // Source and clone both have 32 bytes, so both step by 8 floats, but the layouts differ.
        // Source: position 0-2, normal 3-5, texture 6-7. Clone: position 0-2, colour 3, set 0 at
        // 4-5, set 1 at 6-7.
        const float* s = &src[v * 8];
        const float* d = &dst[v * 8];
        EXPECT_EQ(std::vector<float>(d, d + 3), std::vector<float>(s, s + 3));  // position
        DWORD diffuse;
        // The colour is an integer inside a float array; copying its bits avoids a numeric
        // conversion.
        std::memcpy(&diffuse, d + 3, 4);
        EXPECT_EQ(diffuse, 0u);                                                  // zero-filled
        EXPECT_EQ(std::vector<float>(d + 4, d + 6), std::vector<float>(s + 6, s + 8));  // texture set 0
        EXPECT_EQ(d[6], 0.0f);                                                   // set 1 zero-filled
    }
    IDirect3DIndexBuffer9* ib = nullptr;
    clone->GetIndexBuffer(&ib);
    D3DINDEXBUFFER_DESC desc;
    ib->GetDesc(&desc);
    EXPECT_EQ(desc.Pool, D3DPOOL_DEFAULT);  // options without SYSTEMMEM/MANAGED
    EXPECT_EQ(desc.Format, D3DFMT_INDEX32);
    ib->Release();
    clone->Release();
    EXPECT_EQ(l.mesh->CloneMeshFVF(0, 0xFFFFFFFF, device, &clone), D3DERR_INVALIDCALL);
    l.Release();
}

TEST_F(DeviceTest, AdjacencyAndPointRepresentatives)
{
    // Two triangles sharing an edge through split (equal-position) vertices 1/4 and 2/5.
    ID3DXMesh* m = nullptr;
    ASSERT_EQ(D3DXCreateMeshFVF(2, 6, D3DXMESH_SYSTEMMEM, D3DFVF_XYZ, device, &m), D3D_OK);
    const float v[6][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {0, 1, 0.0001f}};
    // Face 0 runs along the shared edge from 2 to 1 and face 1 from 4 to 5, the opposite way, as
    // neighbours of equal winding do.
    const WORD i[6] = {0, 2, 1, 4, 5, 3};
    void* p;
    m->LockVertexBuffer(0, &p);
    std::memcpy(p, v, sizeof v);
    m->UnlockVertexBuffer();
    m->LockIndexBuffer(0, &p);
    std::memcpy(p, i, sizeof i);
    m->UnlockIndexBuffer();
    DWORD adj[6];
    ASSERT_EQ(m->GenerateAdjacency(0.0f, adj), D3D_OK);  // 2 and 5 differ: no neighbour
    EXPECT_EQ(std::vector<DWORD>(adj, adj + 6), std::vector<DWORD>(6, 0xFFFFFFFFu));
    ASSERT_EQ(m->GenerateAdjacency(0.001f, adj), D3D_OK);
    // Entry 3f + e is the neighbour across the edge from corner e to the next corner. The shared
    // edge is the second of face 0, so entry 1 is 1, and the first of face 1, so entry 3 is 0.
    EXPECT_EQ(std::vector<DWORD>(adj, adj + 6), (std::vector<DWORD>{0xFFFFFFFFu, 1, 0xFFFFFFFFu, 0, 0xFFFFFFFFu, 0xFFFFFFFFu}));
    DWORD reps[6];
    ASSERT_EQ(m->ConvertAdjacencyToPointReps(adj, reps), D3D_OK);
    // Vertices joined by the adjacency share the lowest number among them: 4 is represented by 1
    // and 5 by 2, while the rest represent themselves.
    EXPECT_EQ(std::vector<DWORD>(reps, reps + 6), (std::vector<DWORD>{0, 1, 2, 3, 1, 2}));
    DWORD back[6];
    ASSERT_EQ(m->ConvertPointRepsToAdjacency(reps, back), D3D_OK);
    EXPECT_EQ(std::vector<DWORD>(back, back + 6), std::vector<DWORD>(adj, adj + 6));
    m->Release();
    EXPECT_EQ(D3DXCreateMeshFVF(1, 70000, 0, D3DFVF_XYZ, device, &m), D3DERR_INVALIDCALL);  // 16-bit indices
    EXPECT_EQ(m, nullptr);
}

TEST_F(DeviceTest, TheDemosModelsGoThroughTheModelMeshSteps)
{
    // What the program does with each model: load in system memory, optimise in place
    // with the loader's adjacency, clone for the device, load every named texture.
    const char* root = std::getenv("AFTERIMAGE_SOURCE_DIR");
    ASSERT_NE(root, nullptr);
    for (const char* name : {"ufo.x", "map.x"}) {
        SCOPED_TRACE(name);
        Loaded l = Load(device, std::string(root) + "/media/" + name);
        ASSERT_EQ(l.hr, D3D_OK);
        ASSERT_GT(l.materialCount, 0u);
        // Must run before the clone below, which takes over the sorted order. The remap outputs
        // are null because nothing here has to follow single faces or vertices.
        ASSERT_EQ(l.mesh->OptimizeInplace(D3DXMESHOPT_COMPACT | D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_VERTEXCACHE,
                                          static_cast<const DWORD*>(l.adjacency->GetBufferPointer()), nullptr, nullptr,
                                          nullptr),
                  D3D_OK);
        DWORD subsets = 0;
        l.mesh->GetAttributeTable(nullptr, &subsets);
        EXPECT_GT(subsets, 0u);
        // Sorting by attribute leaves one table entry per attribute in use, so a material that no
        // face uses makes the table shorter than the material list.
        EXPECT_LE(subsets, l.materialCount);
        ID3DXMesh* clone = nullptr;
        ASSERT_EQ(l.mesh->CloneMeshFVF(0, l.mesh->GetFVF(), device, &clone), D3D_OK);
        EXPECT_EQ(Triangles(clone), Triangles(l.mesh));
        clone->Release();
        const auto* mats = static_cast<const D3DXMATERIAL*>(l.materials->GetBufferPointer());
        for (DWORD i = 0; i < l.materialCount; ++i) {
            if (!mats[i].pTextureFilename) continue;
            IDirect3DTexture9* t = nullptr;
            EXPECT_EQ(D3DXCreateTextureFromFileA(device, (std::string(root) + "/media/" + mats[i].pTextureFilename).c_str(), &t),
                      D3D_OK)
                << mats[i].pTextureFilename;
            if (t) t->Release();
        }
        l.Release();
    }
}

// Draws subset `id` of a two-subset strip (left half attribute 0, right half 1) white on
// black, and reports which halves were drawn.
class DrawSubsetTest : public DeviceTest {
protected:
    // Identity transforms make the positions clip coordinates, so x from -1 to 0 covers the left
    // 32 of 64 pixels; the samples at x = 16 and x = 48 lie in the middle of the halves. Without
    // lighting and without a vertex colour the faces come out white on the cleared black, and
    // culling is off so that winding does not matter.
    std::pair<bool, bool> Draw(ID3DXMesh* m, DWORD id)
    {
        D3DXMATRIX identity;
        D3DXMatrixIdentity(&identity);
        for (D3DTRANSFORMSTATETYPE t : {D3DTS_WORLD, D3DTS_VIEW, D3DTS_PROJECTION}) device->SetTransform(t, &identity);
        device->SetRenderState(D3DRS_LIGHTING, FALSE);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        device->BeginScene();
        m->DrawSubset(id);
        device->EndScene();
        return {ReadPixel(kWidth / 4, kHeight / 2) == 0xFFFFFFFFu, ReadPixel(3 * kWidth / 4, kHeight / 2) == 0xFFFFFFFFu};
    }

    ID3DXMesh* Strip(DWORD options)
    {
        ID3DXMesh* m = nullptr;
        // EXPECT, since ASSERT needs a function that returns void. The caller owns the mesh and
        // has to release it.
        EXPECT_EQ(D3DXCreateMeshFVF(4, 6, options, D3DFVF_XYZ, device, &m), D3D_OK);
        // z = 0.5 keeps the strip inside the 0 to 1 depth range, in front of the cleared depth of
        // 1.
        const float v[6][3] = {{-1, -1, 0.5f}, {-1, 1, 0.5f}, {0, -1, 0.5f}, {0, 1, 0.5f}, {1, -1, 0.5f}, {1, 1, 0.5f}};
        // Faces 0 and 3 make the left half, 1 and 2 the right: attributes 0, 1, 1, 0.
        const WORD i[12] = {0, 1, 3, 2, 3, 5, 2, 5, 4, 0, 3, 2};
        // Attribute 0 is split over the first and the last face, so until the mesh is sorted its
        // subset is not one run of indices.
        const DWORD a[4] = {0, 1, 1, 0};
        void* p;
        m->LockVertexBuffer(0, &p);
        std::memcpy(p, v, sizeof v);
        m->UnlockVertexBuffer();
        m->LockIndexBuffer(0, &p);
        std::memcpy(p, i, sizeof i);
        m->UnlockIndexBuffer();
        DWORD* attr;
        m->LockAttributeBuffer(0, &attr);
        std::memcpy(attr, a, sizeof a);
        m->UnlockAttributeBuffer();
        return m;
    }
};

TEST_F(DrawSubsetTest, DrawsOnlyItsSubsetWithAndWithoutAnAttributeTable)
{
    ID3DXMesh* m = Strip(D3DXMESH_MANAGED);
    EXPECT_EQ(Draw(m, 0), std::make_pair(true, false));  // found by a scan of the attributes
    EXPECT_EQ(Draw(m, 1), std::make_pair(false, true));
    EXPECT_EQ(Draw(m, 7), std::make_pair(false, false));
    // Sorting by attribute moves faces 0 and 3 together and creates the table; the pictures after
    // it must equal those before.
    ASSERT_EQ(m->OptimizeInplace(D3DXMESHOPT_ATTRSORT, nullptr, nullptr, nullptr, nullptr), D3D_OK);
    DWORD n = 0;
    m->GetAttributeTable(nullptr, &n);
    EXPECT_EQ(n, 2u);
    EXPECT_EQ(Draw(m, 0), std::make_pair(true, false));  // from the table
    EXPECT_EQ(Draw(m, 1), std::make_pair(false, true));
    // A default-pool clone draws the same.
    ID3DXMesh* clone = nullptr;
    ASSERT_EQ(m->CloneMeshFVF(0, m->GetFVF(), device, &clone), D3D_OK);
    EXPECT_EQ(Draw(clone, 1), std::make_pair(false, true));
    clone->Release();
    m->Release();
}

// Effects read tangents, binormals and blend indices, which no FVF code has: such meshes
// are made, cloned, reinterpreted, optimised and drawn through their declaration.
TEST_F(DrawSubsetTest, DeclarationMeshesWithoutAnFvfCodeWorkLikeFvfMeshes)
{
    const D3DVERTEXELEMENT9 tangentDecl[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
        {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TANGENT, 0},
        {0, 24, D3DDECLTYPE_UBYTE4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_BLENDINDICES, 0},
        D3DDECL_END()};
    ID3DXMesh* strip = Strip(D3DXMESH_MANAGED);
    ID3DXMesh* m = nullptr;
    ASSERT_EQ(strip->CloneMesh(D3DXMESH_MANAGED, tangentDecl, device, &m), D3D_OK);
    strip->Release();
    EXPECT_EQ(m->GetFVF(), 0u);
    EXPECT_EQ(m->GetNumBytesPerVertex(), 28u);
    // MAX_FVF_DECL_SIZE is the room that GetDeclaration may fill, more than the four elements
    // compared below, the end marker among them.
    D3DVERTEXELEMENT9 got[MAX_FVF_DECL_SIZE];
    ASSERT_EQ(m->GetDeclaration(got), D3D_OK);
    EXPECT_EQ(std::memcmp(got, tangentDecl, sizeof tangentDecl), 0);

    // Each vertex's tangent and indices name the vertex, so they can be followed through
    // the optimiser's reordering.
    struct Vertex {
        float position[3], tangent[3];
        std::uint8_t indices[4];
    };
    // Keeps the struct equal to the declaration's 12 + 12 + 4 bytes, because the locked buffer is
    // read and written through it.
    static_assert(sizeof(Vertex) == 28);
    std::vector<Vertex> before(m->GetNumVertices());
    Vertex* data = nullptr;
    ASSERT_EQ(m->LockVertexBuffer(0, reinterpret_cast<void**>(&data)), D3D_OK);
    for (DWORD v = 0; v < m->GetNumVertices(); ++v) {
        EXPECT_EQ(data[v].tangent[0], 0.0f) << "a clone zero-fills what its source lacks";
        data[v].tangent[0] = static_cast<float>(v), data[v].tangent[2] = 1.0f;
        data[v].indices[0] = static_cast<std::uint8_t>(v), data[v].indices[3] = 7;
        before[v] = data[v];
    }
    m->UnlockVertexBuffer();
    ID3DXBuffer* remap = nullptr;
    ASSERT_EQ(m->OptimizeInplace(D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_VERTEXCACHE, nullptr, nullptr, nullptr, &remap),
              D3D_OK);
    const auto* remapped = static_cast<const DWORD*>(remap->GetBufferPointer());
    // Entry v is the old number of the vertex now at v. It is a copy, so the buffer can be
    // released while later checks still use the numbers.
    const std::vector<DWORD> oldOf(remapped, remapped + m->GetNumVertices());
    remap->Release();
    ASSERT_EQ(m->LockVertexBuffer(D3DLOCK_READONLY, reinterpret_cast<void**>(&data)), D3D_OK);
    for (DWORD v = 0; v < m->GetNumVertices(); ++v)
        EXPECT_EQ(std::memcmp(&data[v], &before[oldOf[v]], sizeof(Vertex)), 0) << "vertex " << v;
    m->UnlockVertexBuffer();
    EXPECT_EQ(Draw(m, 0), std::make_pair(true, false));
    EXPECT_EQ(Draw(m, 1), std::make_pair(false, true));
    DWORD adjacency[12];
    EXPECT_EQ(m->GenerateAdjacency(0.0f, adjacency), D3D_OK);
    // An open edge is 0xFFFFFFFF, so a value below 4 is the number of one of the four faces.
    EXPECT_TRUE(adjacency[0] < 4 || adjacency[1] < 4 || adjacency[2] < 4) << "face 0 shares an edge";

    // Declaration to declaration: the tangent grows to four floats, a normal appears
    // (zero), and D3DXComputeNormals finds it at its offset.
    const D3DVERTEXELEMENT9 wider[] = {
        {0, 0, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TANGENT, 0},
        {0, 16, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
        {0, 28, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
        D3DDECL_END()};
    ID3DXMesh* w = nullptr;
    ASSERT_EQ(m->CloneMesh(D3DXMESH_SYSTEMMEM, wider, device, &w), D3D_OK);
    EXPECT_EQ(w->GetNumBytesPerVertex(), 40u);
    EXPECT_EQ(D3DXComputeNormals(w, nullptr), D3D_OK);
    const std::vector<float> wv = Contents<float>(w, true);
    for (DWORD v = 0; v < w->GetNumVertices(); ++v) {
        // 40 bytes are 10 floats: tangent 0-3, normal 4-6, position 7-9. The clone keeps the
        // vertex order, so oldOf still leads to the saved vertex. Its tangent was set to (v, 0,
        // 1), and the fourth component, which the source lacks, must be 0.
        const float* f = &wv[v * 10];
        EXPECT_EQ(std::vector<float>(f, f + 4), (std::vector<float>{before[oldOf[v]].tangent[0], 0, 1, 0}));
        // The sign depends on the winding of the faces, so just the size of z is checked.
        EXPECT_EQ(std::fabs(f[6]), 1.0f) << "the strip lies in z = 0.5: normals along z";
        EXPECT_EQ(std::vector<float>(f + 7, f + 10),
                  std::vector<float>(before[oldOf[v]].position, before[oldOf[v]].position + 3));
    }
    w->Release();

    // UpdateSemantics reinterprets the same bytes: the tangent becomes a binormal; a
    // layout of another size is refused. Back to an FVF code, positions stay.
    D3DVERTEXELEMENT9 renamed[4];
    std::memcpy(renamed, tangentDecl, sizeof renamed);
    // Only the usage changes, so offsets and the 28-byte size stay and the call is accepted; wider
    // has 40 bytes and is refused further down.
    renamed[1].Usage = D3DDECLUSAGE_BINORMAL;
    EXPECT_EQ(m->UpdateSemantics(renamed), D3D_OK);
    ASSERT_EQ(m->GetDeclaration(got), D3D_OK);
    EXPECT_EQ(got[1].Usage, D3DDECLUSAGE_BINORMAL);
    EXPECT_EQ(m->UpdateSemantics(const_cast<D3DVERTEXELEMENT9*>(wider)), D3DERR_INVALIDCALL);
    // The refused layout must leave the mesh as it was, still able to draw.
    EXPECT_EQ(Draw(m, 1), std::make_pair(false, true));
    ID3DXMesh* plain = nullptr;
    ASSERT_EQ(m->CloneMeshFVF(D3DXMESH_MANAGED, D3DFVF_XYZ, device, &plain), D3D_OK);
    EXPECT_EQ(plain->GetFVF(), static_cast<DWORD>(D3DFVF_XYZ));
    EXPECT_EQ(Draw(plain, 0), std::make_pair(true, false));
    plain->Release();
    m->Release();
}

TEST_F(DeviceTest, CreateMeshTakesAnyDeclarationOfOneStream)
{
    // The last element starts at 52 and takes 12 bytes, which gives the stride of 64 expected
    // below.
    const D3DVERTEXELEMENT9 skinned[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
        {0, 12, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_BLENDWEIGHT, 0},
        {0, 28, D3DDECLTYPE_UBYTE4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_BLENDINDICES, 0},
        {0, 32, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
        {0, 44, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
        {0, 52, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TANGENT, 0},
        D3DDECL_END()};
    const D3DVERTEXELEMENT9 fvfLike[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
        {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
        D3DDECL_END()};
    const D3DVERTEXELEMENT9 secondStream[] = {
        {1, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END()};
    const D3DVERTEXELEMENT9 repeated[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
        {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
        D3DDECL_END()};
    const D3DVERTEXELEMENT9 empty[] = {D3DDECL_END()};
    // fvf and stride matter just for accepted declarations; the loop moves on from a refused one
    // before it reads them.
    struct Case {
        const char* what;
        const D3DVERTEXELEMENT9* decl;
        HRESULT expected;
        DWORD fvf, stride;
    };
    const Case cases[] = {
        {"skinned with tangents", skinned, D3D_OK, 0, 64},
        {"one with an FVF code", fvfLike, D3D_OK, D3DFVF_XYZ | D3DFVF_NORMAL, 24},
        {"a second stream", secondStream, D3DERR_INVALIDCALL, 0, 0},
        {"a repeated usage", repeated, D3DERR_INVALIDCALL, 0, 0},
        {"no elements", empty, D3DERR_INVALIDCALL, 0, 0},
        {"no declaration", nullptr, D3DERR_INVALIDCALL, 0, 0},
    };
    for (const Case& c : cases) {
        // Starts non-null, so the check below shows that D3DXCreateMesh clears the pointer when it
        // refuses.
        ID3DXMesh* m = reinterpret_cast<ID3DXMesh*>(1);
        EXPECT_EQ(D3DXCreateMesh(2, 4, D3DXMESH_MANAGED, c.decl, device, &m), c.expected) << c.what;
        if (FAILED(c.expected)) {
            EXPECT_EQ(m, nullptr) << c.what;
            continue;
        }
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->GetFVF(), c.fvf) << c.what;
        EXPECT_EQ(m->GetNumBytesPerVertex(), c.stride) << c.what;
        IDirect3DVertexBuffer9* vb = nullptr;
        m->GetVertexBuffer(&vb);
        D3DVERTEXBUFFER_DESC desc;
        vb->GetDesc(&desc);
        // Four vertices of the expected stride: 4 * 64 = 256 bytes for the skinned layout and 4 *
        // 24 = 96 for the other. Where the mesh has no FVF code, its buffer must report 0 as well.
        EXPECT_EQ(desc.Size, 4 * c.stride) << c.what;
        EXPECT_EQ(desc.FVF, c.fvf) << c.what;
        vb->Release();
        m->Release();
    }
}

}  // namespace
