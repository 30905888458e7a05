// Point representatives and adjacency against plain reference versions of their rules,
// on meshes with shared, duplicated and collapsed edges, large fans and many copies of
// one edge (where pairing within a bucket must not turn quadratic).
#include "d3dx/mesh/topology.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

constexpr std::uint32_t kNone = 0xFFFFFFFFu;

// Each vertex's representative: the first vertex whose position has the same bits, with
// +0 and -0 taken as one.
std::vector<std::uint32_t> ReferencePointReps(const std::vector<float>& positions)
{
    const std::size_t n = positions.size() / 3;
    auto bits = [&](std::size_t v, int c) {
        float f = positions[v * 3 + static_cast<std::size_t>(c)] + 0.0f;
        std::uint32_t b;
        std::memcpy(&b, &f, 4);
        return b;
    };
    std::vector<std::uint32_t> rep(n);
    for (std::size_t v = 0; v < n; ++v) {
        rep[v] = static_cast<std::uint32_t>(v);
        for (std::size_t u = 0; u < v; ++u)
            if (bits(u, 0) == bits(v, 0) && bits(u, 1) == bits(v, 1) && bits(u, 2) == bits(v, 2)) {
                rep[v] = static_cast<std::uint32_t>(u);
                break;
            }
    }
    return rep;
}

// Every edge (t, e) runs from corner e to corner e + 1. In triangle order, an edge not yet
// paired takes the first later edge between the same two vertices, in the other
// direction, of another triangle, not yet paired. Collapsed edges have no neighbour.
std::vector<std::uint32_t> ReferenceAdjacency(const std::vector<std::uint32_t>& indices,
                                              const std::vector<std::uint32_t>* reps)
{
    const std::size_t edges = indices.size();
    auto from = [&](std::size_t i) { return reps ? (*reps)[indices[i]] : indices[i]; };
    auto to = [&](std::size_t i) { return from(i % 3 == 2 ? i - 2 : i + 1); };
    std::vector<std::uint32_t> adj(edges, kNone);
    for (std::size_t i = 0; i < edges; ++i) {
        if (from(i) == to(i) || adj[i] != kNone) continue;
        for (std::size_t j = i + 1; j < edges; ++j) {
            if (from(j) == to(i) && to(j) == from(i) && j / 3 != i / 3 && adj[j] == kNone) {
                adj[i] = static_cast<std::uint32_t>(j / 3);
                adj[j] = static_cast<std::uint32_t>(i / 3);
                break;
            }
        }
    }
    return adj;
}

TEST(Topology, PointRepsMatchTheReference)
{
    std::mt19937 rng(3);
    // Few distinct values, so that positions repeat; signed zeros and a NaN among them.
    const float values[] = {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, std::numeric_limits<float>::quiet_NaN(), 1e-30f};
    for (int round = 0; round < 50; ++round) {
        const std::size_t n = 1 + rng() % 400;
        std::vector<float> positions(n * 3);
        for (float& f : positions) f = values[rng() % (round % 2 ? 3 : 7)];
        SCOPED_TRACE(round);
        EXPECT_EQ(d3dx::PointReps(positions.data(), 3, n, 0.0f), ReferencePointReps(positions));
    }
}

TEST(Topology, AdjacencyMatchesTheReference)
{
    std::mt19937 rng(5);
    for (int round = 0; round < 300; ++round) {
        // Few vertices and many triangles: shared, repeated and collapsed edges, and
        // buckets both small and large.
        const std::uint32_t vertices = 2 + rng() % (round % 3 ? 12 : 4);
        const std::size_t triangles = 1 + rng() % (round % 4 ? 60 : 400);
        std::vector<std::uint32_t> indices(triangles * 3);
        for (std::uint32_t& i : indices) i = rng() % vertices;
        std::vector<std::uint32_t> reps(vertices);
        for (std::uint32_t v = 0; v < vertices; ++v) reps[v] = rng() % 3 ? v : rng() % (v + 1);
        const bool useReps = round % 2;
        SCOPED_TRACE(round);
        EXPECT_EQ(d3dx::Adjacency(indices.data(), triangles, useReps ? reps.data() : nullptr),
                  ReferenceAdjacency(indices, useReps ? &reps : nullptr));
    }
}

TEST(Topology, AdjacencyOfFansAndCopiesOfOneTriangle)
{
    // A closed fan: 1000 triangles around vertex 0, each sharing its sides with the next.
    const std::uint32_t n = 1000;
    std::vector<std::uint32_t> fan;
    for (std::uint32_t k = 0; k < n; ++k) fan.insert(fan.end(), {0, 1 + k, 1 + (k + 1) % n});
    EXPECT_EQ(d3dx::Adjacency(fan.data(), n, nullptr), ReferenceAdjacency(fan, nullptr));

    // 200,000 copies of one triangle, all the same way round: no edge meets an opposite one.
    const std::size_t copies = 200000;
    std::vector<std::uint32_t> same;
    for (std::size_t t = 0; t < copies; ++t) same.insert(same.end(), {0, 1, 2});
    const std::vector<std::uint32_t> none = d3dx::Adjacency(same.data(), copies, nullptr);
    EXPECT_EQ(none, std::vector<std::uint32_t>(copies * 3, kNone));

    // Copies that alternate their winding: each pairs with the next one on all three edges.
    std::vector<std::uint32_t> alternating;
    for (std::size_t t = 0; t < copies; ++t)
        alternating.insert(alternating.end(), {0u, t % 2 ? 2u : 1u, t % 2 ? 1u : 2u});
    const std::vector<std::uint32_t> adj = d3dx::Adjacency(alternating.data(), copies, nullptr);
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < adj.size(); ++i) {
        const std::size_t t = i / 3;
        wrong += adj[i] != (t % 2 ? t - 1 : t + 1);
    }
    EXPECT_EQ(wrong, 0u);
}

}  // namespace
