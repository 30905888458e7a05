// D3DX: .x reading speed (text and binary, 1,000,000 triangles), point representatives
// and adjacency, the vertex-cache optimiser, and the average cache miss ratio before and
// after it.
#include "d3dx/mesh/topology.h"
#include "d3dx/xfile/document.h"
#include "d3dx/xfile/model.h"
#include "bench_device.h"
#include "xwriter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>

namespace {

constexpr int kGrid = 708;  // 2 * 708^2 = 1,002,528 triangles

// The first call generates both encodings, whichever is asked for, and they stay in memory until
// the program ends. Callers fetch the file before their timing loop, so generation isn't measured.
const std::string& GridFile(xgen::Encoding encoding)
{
    static const std::string text = xgen::Write(xgen::GridScene(kGrid), xgen::Encoding::Text);
    static const std::string binary = xgen::Write(xgen::GridScene(kGrid), xgen::Encoding::Binary);
    return encoding == xgen::Encoding::Text ? text : binary;
}

void ReadX(benchmark::State& state, xgen::Encoding encoding)
{
    const std::string& file = GridFile(encoding);
    std::size_t triangles = 0;
    for (auto _ : state) {
        // Document and model are new in each iteration, so allocating and freeing them is part of
        // the measured time.
        d3dx::xfile::Document doc;
        d3dx::xfile::Model model;
        std::string error;
        // BuildModel runs only if parsing succeeded; either failure leaves its text in error and
        // ends the benchmark.
        if (!d3dx::xfile::ParseDocument(file.data(), file.size(), &doc, &error) ||
            !d3dx::xfile::BuildModel(doc, &model, &error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        triangles = model.TriangleCount();
        benchmark::DoNotOptimize(model.indices.data());
    }
    // Iterations times file size lets the library report bytes per second, which makes the text
    // and binary encodings comparable despite their different lengths.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
    state.counters["triangles"] = static_cast<double>(triangles);
    state.counters["file_MB"] = static_cast<double>(file.size()) / 1e6;
}

void BM_ReadTextX(benchmark::State& state) { ReadX(state, xgen::Encoding::Text); }
void BM_ReadBinaryX(benchmark::State& state) { ReadX(state, xgen::Encoding::Binary); }
// At least two seconds of running, so that a slow iteration is still averaged over several when it
// fits.
BENCHMARK(BM_ReadTextX)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ReadBinaryX)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The grid's triangles in file order (rows), and shuffled (the worst a file can do).
const d3dx::xfile::Model& GridModel()
{
    // Parsed once, on first use, and shared by the topology benchmarks below. It is const, so
    // whoever wants another triangle order works on a copy.
    static const d3dx::xfile::Model model = [] {
        const std::string& file = GridFile(xgen::Encoding::Binary);
        d3dx::xfile::Document doc;
        d3dx::xfile::Model m;
        std::string error;
        d3dx::xfile::ParseDocument(file.data(), file.size(), &doc, &error);
        d3dx::xfile::BuildModel(doc, &m, &error);
        return m;
    }();
    return model;
}

// Returns a fresh copy of the grid's indices. Shuffling moves whole triangles and keeps the three
// corners of each in order, so the mesh is the same and only the drawing order changes.
std::vector<std::uint32_t> Indices(bool shuffled)
{
    std::vector<std::uint32_t> idx = GridModel().indices;
    if (shuffled) {
        std::vector<std::uint32_t> order(idx.size() / 3);
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::uint32_t>(i);
        // The fixed seed gives the same order on each run of one build, so results can be
        // compared.
        std::shuffle(order.begin(), order.end(), std::mt19937(7));
        std::vector<std::uint32_t> out(idx.size());
        // If order[0] is 5, indices 15 to 17 of the original become indices 0 to 2 of the result.
        for (std::size_t t = 0; t < order.size(); ++t)
            std::copy_n(&idx[order[t] * 3], 3, &out[t * 3]);
        idx.swap(out);
    }
    return idx;
}

void BM_VertexCacheOrder(benchmark::State& state)
{
    const bool shuffled = state.range(0) != 0;
    const std::vector<std::uint32_t> idx = Indices(shuffled);
    // The model is fetched here, before the loop, so loading it isn't timed.
    const std::size_t triangles = idx.size() / 3, vertices = GridModel().VertexCount();
    std::vector<std::uint32_t> perm;
    for (auto _ : state) {
        perm = d3dx::VertexCacheOrder(idx.data(), triangles, vertices);
        benchmark::DoNotOptimize(perm.data());
    }
    // The permutation gives, for each new position, the old triangle to put there: perm[0] = 7
    // moves indices 21 to 23 to the front. This is done after the loop, so only the ordering
    // itself is timed.
    std::vector<std::uint32_t> after(idx.size());
    for (std::size_t t = 0; t < triangles; ++t) std::copy_n(&idx[perm[t] * 3], 3, &after[t * 3]);
    // The ratio is the average number of vertices transformed per triangle: 3 means that no vertex
    // was reused, and lower is better. Each cache size yields a pair of counters, such as
    // acmr16_before and acmr16_after.
    for (std::size_t cache : {16, 32}) {
        state.counters["acmr" + std::to_string(cache) + "_before"] = d3dx::AverageCacheMissRatio(idx.data(), triangles, cache);
        state.counters["acmr" + std::to_string(cache) + "_after"] = d3dx::AverageCacheMissRatio(after.data(), triangles, cache);
    }
    state.counters["triangles"] = static_cast<double>(triangles);
}
// Argument 0 keeps the file order and 1 shuffles it. The iteration count is fixed at three because
// each one reorders about a million triangles.
BENCHMARK(BM_VertexCacheOrder)->Arg(0)->Arg(1)->ArgName("shuffled")->Unit(benchmark::kMillisecond)->Iterations(3);

// The loader's last steps on the grid: point representatives, then adjacency through them.
void BM_PointRepsAndAdjacency(benchmark::State& state)
{
    const d3dx::xfile::Model& m = GridModel();
    // Adjacency has one entry per triangle edge, hence three per triangle. The buffer is reused
    // between iterations, while the representatives are computed anew in each.
    std::vector<std::uint32_t> adj(m.TriangleCount() * 3);
    for (auto _ : state) {
        std::vector<std::uint32_t> reps = d3dx::PointReps(m.positions.data(), 3, m.VertexCount(), 0.0f);
        d3dx::Adjacency(m.indices.data(), m.TriangleCount(), reps.data(), adj.data());
        benchmark::DoNotOptimize(adj.data());
    }
    state.counters["triangles"] = static_cast<double>(m.TriangleCount());
}
BENCHMARK(BM_PointRepsAndAdjacency)->Unit(benchmark::kMillisecond);

// A million copies of one triangle: every edge lands in one bucket, which pairing must
// get through in linear time.
void BM_AdjacencyOfOneTriangleRepeated(benchmark::State& state)
{
    const std::size_t copies = 1000000;
    std::vector<std::uint32_t> idx;
    idx.reserve(copies * 3);
    // Each copy uses vertices 0, 1 and 2, so the mesh has three distinct edges, each shared by a
    // million triangles.
    for (std::size_t t = 0; t < copies; ++t) idx.insert(idx.end(), {0, 1, 2});
    std::vector<std::uint32_t> adj(copies * 3);
    for (auto _ : state) {
        // No point representatives are passed: the copies already refer to the same three indices.
        d3dx::Adjacency(idx.data(), copies, nullptr, adj.data());
        benchmark::DoNotOptimize(adj.data());
    }
}
BENCHMARK(BM_AdjacencyOfOneTriangleRepeated)->Unit(benchmark::kMillisecond);

}  // namespace

// ---- through the public API, on the reference device -----------------------------------

#include <d3dx9.h>
#include <windows.h>

namespace {

// One device serves all the mesh benchmarks. It is created on first use and lives until the
// program ends; callers test for null before using it.
IDirect3DDevice9* Device()
{
    static BenchDevice holder(64, 64);
    return holder.device;
}

void LoadMesh(benchmark::State& state, xgen::Encoding encoding)
{
    if (!Device()) {
        state.SkipWithError("no reference device");
        return;
    }
    const std::string& file = GridFile(encoding);
    for (auto _ : state) {
        ID3DXMesh* mesh = nullptr;
        ID3DXBuffer* adjacency = nullptr;
        ID3DXBuffer* materials = nullptr;
        DWORD count = 0;
        HRESULT hr = D3DXLoadMeshFromXInMemory(file.data(), static_cast<DWORD>(file.size()), D3DXMESH_SYSTEMMEM,
                                               Device(), &adjacency, &materials, nullptr, &count, &mesh);
        if (FAILED(hr)) {
            state.SkipWithError("load failed");
            return;
        }
        // Each load hands over references to three objects. Without these releases every iteration
        // would keep another million-triangle mesh in memory.
        mesh->Release();
        adjacency->Release();
        materials->Release();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
}

void BM_LoadMeshFromXText(benchmark::State& state) { LoadMesh(state, xgen::Encoding::Text); }
void BM_LoadMeshFromXBinary(benchmark::State& state) { LoadMesh(state, xgen::Encoding::Binary); }
BENCHMARK(BM_LoadMeshFromXText)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LoadMeshFromXBinary)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Reads the mesh's own index buffer, so it measures the order the faces are in at that moment;
// BM_OptimizeInplace calls it before and after the optimisation.
double MeshCacheMissRatio(ID3DXMesh* mesh)
{
    void* data = nullptr;
    mesh->LockIndexBuffer(D3DLOCK_READONLY, &data);
    std::vector<std::uint32_t> idx(mesh->GetNumFaces() * 3);
    // Four bytes per index holds only for a mesh with 32-bit indices; with 16-bit ones the copy
    // would read twice the length of the buffer.
    std::memcpy(idx.data(), data, idx.size() * 4);
    mesh->UnlockIndexBuffer();
    return d3dx::AverageCacheMissRatio(idx.data(), mesh->GetNumFaces(), 16);
}

// The million-triangle grid with its two materials in halves (top and bottom), its faces
// in row order or shuffled.
const std::string& OptimizeInput(bool shuffled)
{
    // Each variant is generated the first time it is asked for and then kept, so the returned
    // reference stays valid between benchmarks.
    static std::string files[2];
    std::string& file = files[shuffled ? 1 : 0];
    if (file.empty()) {
        xgen::Scene scene = xgen::GridScene(kGrid);
        xgen::Mesh& grid = scene.meshes[0];
        // With 10 faces, 0 to 4 would get material 0 and 5 to 9 material 1.
        for (std::size_t f = 0; f < grid.faces.size(); ++f) grid.faceMaterials[f] = f < grid.faces.size() / 2 ? 0 : 1;
        if (shuffled) {
            std::vector<std::size_t> order(grid.faces.size());
            for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
            std::shuffle(order.begin(), order.end(), std::mt19937(11));
            // The shuffle reads from a copy, since writing in place would overwrite faces that are
            // still to be moved.
            xgen::Mesh copy = grid;
            for (std::size_t i = 0; i < order.size(); ++i) {
                // Faces, normal faces and materials are parallel arrays and must follow the same
                // permutation, or a face would end up with another's normals or material.
                grid.faces[i] = copy.faces[order[i]];
                grid.normalFaces[i] = copy.normalFaces[order[i]];
                grid.faceMaterials[i] = copy.faceMaterials[order[i]];
            }
        }
        file = xgen::Write(scene, xgen::Encoding::Binary);
    }
    return file;
}

// OptimizeInplace(COMPACT | ATTRSORT | VERTEXCACHE) with the loader's adjacency.
void BM_OptimizeInplace(benchmark::State& state)
{
    if (!Device()) {
        state.SkipWithError("no reference device");
        return;
    }
    const std::string& file = OptimizeInput(state.range(0) != 0);
    double before = 0, after = 0;
    for (auto _ : state) {
        // Optimising changes the mesh, so each iteration loads a new one. Loading, measuring and
        // releasing are kept out of the timing, which covers the OptimizeInplace call alone.
        state.PauseTiming();
        ID3DXMesh* mesh = nullptr;
        ID3DXBuffer* adjacency = nullptr;
        D3DXLoadMeshFromXInMemory(file.data(), static_cast<DWORD>(file.size()), D3DXMESH_SYSTEMMEM, Device(), &adjacency,
                                  nullptr, nullptr, nullptr, &mesh);
        before = MeshCacheMissRatio(mesh);
        state.ResumeTiming();
        // The adjacency must describe the mesh as it is before the call, which is why the loader's
        // buffer fits here. The new adjacency and the face and vertex remaps aren't requested.
        mesh->OptimizeInplace(D3DXMESHOPT_COMPACT | D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_VERTEXCACHE,
                              static_cast<const DWORD*>(adjacency->GetBufferPointer()), nullptr, nullptr, nullptr);
        state.PauseTiming();
        after = MeshCacheMissRatio(mesh);
        mesh->Release();
        adjacency->Release();
        state.ResumeTiming();
    }
    // These are the values from the last iteration; each one starts from the same file.
    state.counters["acmr16_before"] = before;
    state.counters["acmr16_after"] = after;
}
BENCHMARK(BM_OptimizeInplace)->Arg(0)->Arg(1)->ArgName("shuffled")->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
