#include "d3dx/mesh/topology.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <memory>
#include <numeric>
#include <unordered_map>

namespace d3dx {

std::vector<std::uint32_t> PointReps(const float* positions, std::size_t stride, std::size_t count, float epsilon)
{
    std::vector<std::uint32_t> rep(count);
    std::iota(rep.begin(), rep.end(), 0u);
    if (count == 0) return rep;
    auto pos = [&](std::size_t v) { return positions + v * stride; };
    if (!(epsilon > 0)) {
        // Exact positions: an open-addressing table keyed by the bit patterns (+0 and -0
        // are one position); the first vertex seen at a position represents it. A slot
        // holds a vertex and the high half of its hash, so that a probe reads the
        // positions of another vertex only when the hashes agree.
        std::size_t capacity = 16;
        while (capacity < count * 2) capacity <<= 1;
        const std::size_t mask = capacity - 1;
        constexpr std::uint64_t kEmpty = ~0ull;
        std::vector<std::uint64_t> slots(capacity, kEmpty);
        auto bits = [&](std::size_t v, int c) {
            float f = pos(v)[c] + 0.0f;
            std::uint32_t b;
            std::memcpy(&b, &f, 4);
            return b;
        };
        auto hash = [&](std::size_t v) {
            std::uint64_t h = bits(v, 0) * 0x9E3779B97F4A7C15ull;
            h ^= (h >> 29) + bits(v, 1) * 0xBF58476D1CE4E5B9ull;
            h ^= (h >> 31) + bits(v, 2) * 0x94D049BB133111EBull;
            return h ^ (h >> 32);
        };
        // The table is far larger than the caches: hashes run ahead of the probes so
        // that the slot a probe needs is already on its way.
        constexpr std::size_t kAhead = 16;
        std::uint64_t ahead[kAhead];
        for (std::size_t v = 0; v < kAhead && v < count; ++v) {
            ahead[v] = hash(v);
            __builtin_prefetch(&slots[ahead[v] & mask]);
        }
        for (std::size_t v = 0; v < count; ++v) {
            const std::uint64_t h = ahead[v % kAhead];
            if (v + kAhead < count) {
                const std::uint64_t next = hash(v + kAhead);
                ahead[v % kAhead] = next;
                __builtin_prefetch(&slots[next & mask]);
            }
            const std::uint64_t tag = h & 0xFFFFFFFF00000000ull;
            for (std::size_t i = static_cast<std::size_t>(h) & mask;; i = (i + 1) & mask) {
                const std::uint64_t slot = slots[i];
                if (slot == kEmpty) {
                    slots[i] = tag | v;
                    break;
                }
                if ((slot & 0xFFFFFFFF00000000ull) != tag) continue;
                const std::uint32_t u = static_cast<std::uint32_t>(slot);
                if (bits(u, 0) == bits(v, 0) && bits(u, 1) == bits(v, 1) && bits(u, 2) == bits(v, 2)) {
                    rep[v] = u;
                    break;
                }
            }
        }
        return rep;
    }
    // Within epsilon: sweep the vertices in x order; each joins the lowest-numbered
    // earlier-found representative that is close in all coordinates.
    std::vector<std::uint32_t> order(count);
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        return pos(a)[0] < pos(b)[0] || (pos(a)[0] == pos(b)[0] && a < b);
    });
    std::size_t lo = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t v = order[i];
        while (pos(order[lo])[0] < pos(v)[0] - epsilon) ++lo;
        for (std::size_t j = lo; j < count && pos(order[j])[0] <= pos(v)[0] + epsilon; ++j) {
            const std::uint32_t u = order[j];
            if (u >= v) continue;
            if (std::fabs(pos(u)[1] - pos(v)[1]) <= epsilon && std::fabs(pos(u)[2] - pos(v)[2]) <= epsilon &&
                std::fabs(pos(u)[0] - pos(v)[0]) <= epsilon && rep[u] < rep[v])
                rep[v] = rep[u];
        }
    }
    return rep;
}

namespace {

// A half-edge in its lower vertex's bucket.
struct Edge {
    std::uint32_t other;  // the higher vertex
    std::uint32_t code;   // (t * 3 + e) * 2, plus 1 when it runs from the lower vertex to the higher
};

std::uint32_t EdgeSlot(const Edge& e) { return e.code >> 1; }
std::uint32_t TriangleOf(const Edge& e) { return (e.code >> 1) / 3; }

// The pairing rule, for a bucket in triangle order: each edge not yet paired takes the
// first later edge to the same vertex, in the other direction, of another triangle,
// that is not yet paired either.
void PairSmallBucket(const Edge* edges, std::size_t n, std::uint32_t* adj)
{
    for (std::size_t i = 0; i < n; ++i) {
        const Edge ei = edges[i];
        if (adj[EdgeSlot(ei)] != 0xFFFFFFFFu) continue;
        for (std::size_t j = i + 1; j < n; ++j) {
            const Edge ej = edges[j];
            if (ej.other != ei.other || ((ej.code ^ ei.code) & 1) == 0 || adj[EdgeSlot(ej)] != 0xFFFFFFFFu ||
                TriangleOf(ej) == TriangleOf(ei))
                continue;
            adj[EdgeSlot(ei)] = TriangleOf(ej);
            adj[EdgeSlot(ej)] = TriangleOf(ei);
            break;
        }
    }
}

// The same rule for a large bucket (a vertex shared by very many triangles, or many
// copies of one edge), where the scan above would be quadratic: only edges to the same
// vertex pair, so the bucket is sorted into runs of one `other` (the codes keep the
// triangle order within a run), and in each run an edge finds its partner through the
// run's edges of the other direction, skipping those already taken with a union-find
// "next untaken" chain.
void PairLargeBucket(Edge* edges, std::size_t n, std::uint32_t* adj)
{
    std::sort(edges, edges + n, [](const Edge& a, const Edge& b) {
        return a.other < b.other || (a.other == b.other && a.code < b.code);
    });
    std::vector<std::uint32_t> byDirection[2];  // positions in the run, per direction
    std::vector<std::uint32_t> next[2];         // next[d][k]: an untaken entry at or after k
    for (std::size_t runStart = 0; runStart < n;) {
        std::size_t runEnd = runStart;
        while (runEnd < n && edges[runEnd].other == edges[runStart].other) ++runEnd;
        const Edge* run = edges + runStart;
        const std::size_t length = runEnd - runStart;
        for (int d = 0; d < 2; ++d) byDirection[d].clear();
        for (std::size_t k = 0; k < length; ++k) byDirection[run[k].code & 1].push_back(static_cast<std::uint32_t>(k));
        for (int d = 0; d < 2; ++d) {
            next[d].resize(byDirection[d].size() + 1);
            std::iota(next[d].begin(), next[d].end(), 0u);
        }
        auto find = [&](int d, std::uint32_t k) {
            std::vector<std::uint32_t>& nx = next[d];
            while (nx[k] != k) k = nx[k] = nx[nx[k]];
            return k;
        };
        // Per direction, the entries met so far: for the other direction of the current
        // edge, the first one after it.
        std::uint32_t seen[2] = {0, 0};
        for (std::size_t k = 0; k < length; ++k) {
            const Edge ei = run[k];
            const int d = static_cast<int>(ei.code & 1);
            ++seen[d];
            if (adj[EdgeSlot(ei)] != 0xFFFFFFFFu) continue;
            const int o = 1 - d;
            const std::vector<std::uint32_t>& other = byDirection[o];
            std::uint32_t j = find(o, seen[o]);
            while (j < other.size() && TriangleOf(run[other[j]]) == TriangleOf(ei)) j = find(o, j + 1);
            if (j >= other.size()) continue;
            const Edge ej = run[other[j]];
            adj[EdgeSlot(ei)] = TriangleOf(ej);
            adj[EdgeSlot(ej)] = TriangleOf(ei);
            next[o][j] = j + 1;
        }
        runStart = runEnd;
    }
}

template <bool kReps>
void PairEdges(const std::uint32_t* indices, std::size_t triangles, const std::uint32_t* reps, std::uint32_t* adj)
{
    auto vertex = [&](std::size_t i) { return kReps ? reps[indices[i]] : indices[i]; };
    // Bucket every edge under its lower vertex, in triangle order (a counting sort); then
    // pair opposite edges within each bucket.
    std::uint32_t maxVertex = 0;
    for (std::size_t i = 0; i < triangles * 3; ++i) maxVertex = std::max(maxVertex, vertex(i));
    std::vector<std::uint32_t> start(static_cast<std::size_t>(maxVertex) + 2, 0);
    auto count = [&](std::uint32_t a, std::uint32_t b) {
        if (a != b) ++start[std::min(a, b) + 1];
    };
    for (std::size_t t = 0; t < triangles; ++t) {
        const std::uint32_t v0 = vertex(t * 3), v1 = vertex(t * 3 + 1), v2 = vertex(t * 3 + 2);
        count(v0, v1);
        count(v1, v2);
        count(v2, v0);
    }
    for (std::size_t v = 1; v < start.size(); ++v) start[v] += start[v - 1];
    // Every entry is written below: no need to clear them first.
    std::unique_ptr<Edge[]> edges(new Edge[start.back()]);
    // Filling moves each start[v] to the end of bucket v.
    auto fill = [&](std::uint32_t a, std::uint32_t b, std::uint32_t slot) {
        if (a == b) return;  // a collapsed edge has no neighbour
        edges[start[std::min(a, b)]++] = Edge{std::max(a, b), slot * 2 + (a < b)};
    };
    for (std::size_t t = 0; t < triangles; ++t) {
        const std::uint32_t v0 = vertex(t * 3), v1 = vertex(t * 3 + 1), v2 = vertex(t * 3 + 2);
        const std::uint32_t slot = static_cast<std::uint32_t>(t * 3);
        fill(v0, v1, slot);
        fill(v1, v2, slot + 1);
        fill(v2, v0, slot + 2);
    }
    constexpr std::size_t kLargeBucket = 64;
    std::uint32_t begin = 0;
    for (std::size_t v = 0; v <= maxVertex; ++v) {
        const std::uint32_t end = start[v];
        if (end - begin > kLargeBucket) PairLargeBucket(edges.get() + begin, end - begin, adj);
        else PairSmallBucket(edges.get() + begin, end - begin, adj);
        begin = end;
    }
}

}  // namespace

void Adjacency(const std::uint32_t* indices, std::size_t triangles, const std::uint32_t* reps, std::uint32_t* adj)
{
    std::fill(adj, adj + triangles * 3, 0xFFFFFFFFu);
    if (triangles == 0) return;
    if (reps) PairEdges<true>(indices, triangles, reps, adj);
    else PairEdges<false>(indices, triangles, nullptr, adj);
}

std::vector<std::uint32_t> Adjacency(const std::uint32_t* indices, std::size_t triangles, const std::uint32_t* reps)
{
    std::vector<std::uint32_t> adj(triangles * 3);
    Adjacency(indices, triangles, reps, adj.data());
    return adj;
}

std::vector<std::uint32_t> PointRepsFromAdjacency(const std::uint32_t* indices, std::size_t triangles,
                                                  std::size_t vertexCount, const std::uint32_t* adjacency)
{
    std::vector<std::uint32_t> parent(vertexCount);
    std::iota(parent.begin(), parent.end(), 0u);
    auto find = [&](std::uint32_t v) {
        while (parent[v] != v) v = parent[v] = parent[parent[v]];
        return v;
    };
    auto unite = [&](std::uint32_t a, std::uint32_t b) {
        a = find(a), b = find(b);
        if (a != b) parent[std::max(a, b)] = std::min(a, b);
    };
    for (std::size_t t = 0; t < triangles; ++t) {
        for (int e = 0; e < 3; ++e) {
            std::uint32_t n = adjacency[t * 3 + e];
            if (n >= triangles) continue;
            std::uint32_t a = indices[t * 3 + e], b = indices[t * 3 + (e + 1) % 3];
            // The neighbour's edge that points back at t runs b -> a.
            for (int f = 0; f < 3; ++f) {
                if (adjacency[n * 3 + f] != t) continue;
                unite(a, indices[n * 3 + (f + 1) % 3]);
                unite(b, indices[n * 3 + f]);
                break;
            }
        }
    }
    std::vector<std::uint32_t> rep(vertexCount);
    for (std::size_t v = 0; v < vertexCount; ++v) rep[v] = find(static_cast<std::uint32_t>(v));
    return rep;
}

namespace {

constexpr int kCacheSize = 32;

struct ScoreTable {
    float cache[kCacheSize];
    float valence[64];
    ScoreTable()
    {
        for (int i = 0; i < kCacheSize; ++i)
            cache[i] = i < 3 ? 0.75f : std::pow(1.0f - float(i - 3) / float(kCacheSize - 3), 1.5f);
        for (int i = 0; i < 64; ++i) valence[i] = i == 0 ? 0.0f : 2.0f / std::sqrt(float(i));
    }
};

float VertexScore(const ScoreTable& s, int cachePos, std::uint32_t remaining)
{
    if (remaining == 0) return -1.0f;
    float score = cachePos >= 0 ? s.cache[cachePos] : 0.0f;
    return score + (remaining < 64 ? s.valence[remaining] : 2.0f / std::sqrt(float(remaining)));
}

}  // namespace

std::vector<std::uint32_t> VertexCacheOrder(const std::uint32_t* indices, std::size_t triangles, std::size_t vertexCount)
{
    static const ScoreTable table;
    std::vector<std::uint32_t> out;
    out.reserve(triangles);
    if (triangles == 0) return out;

    // Triangles of each vertex.
    std::vector<std::uint32_t> start(vertexCount + 1, 0), remaining(vertexCount, 0);
    for (std::size_t i = 0; i < triangles * 3; ++i) ++start[indices[i] + 1];
    for (std::size_t v = 0; v < vertexCount; ++v) start[v + 1] += start[v];
    std::vector<std::uint32_t> vertexTris(triangles * 3);
    {
        std::vector<std::uint32_t> fill(start.begin(), start.end() - 1);
        for (std::size_t i = 0; i < triangles * 3; ++i) vertexTris[fill[indices[i]]++] = static_cast<std::uint32_t>(i / 3);
    }
    for (std::size_t v = 0; v < vertexCount; ++v) remaining[v] = start[v + 1] - start[v];

    std::vector<int> cachePos(vertexCount, -1);
    std::vector<float> vScore(vertexCount);
    for (std::size_t v = 0; v < vertexCount; ++v) vScore[v] = VertexScore(table, -1, remaining[v]);
    std::vector<char> emitted(triangles, 0);

    std::uint32_t cache[kCacheSize + 3];
    int cacheCount = 0;
    std::size_t scan = 0;  // next triangle to consider when the cache offers none
    std::int64_t best = -1;
    for (std::size_t done = 0; done < triangles; ++done) {
        if (best < 0) {
            // Nothing in the cache: take the best-scoring triangle of the not-yet-emitted
            // ones from the scan position (a linear sweep keeps this O(n) overall).
            while (scan < triangles && emitted[scan]) ++scan;
            best = static_cast<std::int64_t>(scan);
        }
        const std::size_t t = static_cast<std::size_t>(best);
        emitted[t] = 1;
        const std::uint32_t* tri = indices + t * 3;
        out.push_back(static_cast<std::uint32_t>(t));

        // New cache: the triangle's vertices in front, then the old contents.
        std::uint32_t next[kCacheSize + 3];
        int n = 0;
        for (int k = 0; k < 3; ++k) {
            if (k == 0 || (tri[k] != tri[0] && (k == 1 || tri[k] != tri[1]))) next[n++] = tri[k];
            --remaining[tri[k]];
            // Drop t from the vertex's list so later scans skip it.
            std::uint32_t* b = vertexTris.data() + start[tri[k]];
            std::uint32_t* e = b + remaining[tri[k]] + 1;
            std::uint32_t* at = std::find(b, e, static_cast<std::uint32_t>(t));
            if (at != e) std::swap(*at, *(e - 1));
        }
        for (int i = 0; i < cacheCount; ++i) {
            std::uint32_t v = cache[i];
            if (v != tri[0] && v != tri[1] && v != tri[2]) next[n++] = v;
        }
        for (int i = 0; i < n; ++i) {
            std::uint32_t v = next[i];
            cachePos[v] = i < kCacheSize ? i : -1;
            vScore[v] = VertexScore(table, cachePos[v], remaining[v]);
        }
        cacheCount = n < kCacheSize ? n : kCacheSize;
        std::memcpy(cache, next, sizeof(std::uint32_t) * static_cast<std::size_t>(cacheCount));

        // Rescore the triangles of the vertices that were in the cache; pick the best.
        best = -1;
        float bestScore = -1e30f;
        for (int i = 0; i < n; ++i) {
            std::uint32_t v = next[i];
            const std::uint32_t* b = vertexTris.data() + start[v];
            for (std::uint32_t k = 0; k < remaining[v]; ++k) {
                std::uint32_t u = b[k];
                const std::uint32_t* ut = indices + static_cast<std::size_t>(u) * 3;
                float s = vScore[ut[0]] + vScore[ut[1]] + vScore[ut[2]];
                if (s > bestScore) {
                    bestScore = s;
                    best = u;
                }
            }
        }
    }
    return out;
}

double AverageCacheMissRatio(const std::uint32_t* indices, std::size_t triangles, std::size_t cacheSize)
{
    if (triangles == 0) return 0.0;
    std::deque<std::uint32_t> fifo;
    std::size_t misses = 0;
    for (std::size_t i = 0; i < triangles * 3; ++i) {
        if (std::find(fifo.begin(), fifo.end(), indices[i]) != fifo.end()) continue;
        ++misses;
        fifo.push_back(indices[i]);
        if (fifo.size() > cacheSize) fifo.pop_front();
    }
    return static_cast<double>(misses) / static_cast<double>(triangles);
}

}  // namespace d3dx
