// D3DX: .x reading speed (text and binary, 1,000,000 triangles), the vertex-cache
// optimiser, and the average cache miss ratio before and after it.
#include "d3dx/mesh/topology.h"
#include "d3dx/xfile/document.h"
#include "d3dx/xfile/model.h"
#include "xwriter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>

namespace {

constexpr int kGrid = 708;  // 2 * 708^2 = 1,002,528 triangles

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
        d3dx::xfile::Document doc;
        d3dx::xfile::Model model;
        std::string error;
        if (!d3dx::xfile::ParseDocument(file.data(), file.size(), &doc, &error) ||
            !d3dx::xfile::BuildModel(doc, &model, &error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        triangles = model.TriangleCount();
        benchmark::DoNotOptimize(model.indices.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
    state.counters["triangles"] = static_cast<double>(triangles);
    state.counters["file_MB"] = static_cast<double>(file.size()) / 1e6;
}

void BM_ReadTextX(benchmark::State& state) { ReadX(state, xgen::Encoding::Text); }
void BM_ReadBinaryX(benchmark::State& state) { ReadX(state, xgen::Encoding::Binary); }
BENCHMARK(BM_ReadTextX)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ReadBinaryX)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The grid's triangles in file order (rows), and shuffled (the worst a file can do).
const d3dx::xfile::Model& GridModel()
{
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

std::vector<std::uint32_t> Indices(bool shuffled)
{
    std::vector<std::uint32_t> idx = GridModel().indices;
    if (shuffled) {
        std::vector<std::uint32_t> order(idx.size() / 3);
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::uint32_t>(i);
        std::shuffle(order.begin(), order.end(), std::mt19937(7));
        std::vector<std::uint32_t> out(idx.size());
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
    const std::size_t triangles = idx.size() / 3, vertices = GridModel().VertexCount();
    std::vector<std::uint32_t> perm;
    for (auto _ : state) {
        perm = d3dx::VertexCacheOrder(idx.data(), triangles, vertices);
        benchmark::DoNotOptimize(perm.data());
    }
    std::vector<std::uint32_t> after(idx.size());
    for (std::size_t t = 0; t < triangles; ++t) std::copy_n(&idx[perm[t] * 3], 3, &after[t * 3]);
    for (std::size_t cache : {16, 32}) {
        state.counters["acmr" + std::to_string(cache) + "_before"] = d3dx::AverageCacheMissRatio(idx.data(), triangles, cache);
        state.counters["acmr" + std::to_string(cache) + "_after"] = d3dx::AverageCacheMissRatio(after.data(), triangles, cache);
    }
    state.counters["triangles"] = static_cast<double>(triangles);
}
BENCHMARK(BM_VertexCacheOrder)->Arg(0)->Arg(1)->ArgName("shuffled")->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
