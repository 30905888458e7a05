// Tiles: coverage of 4x4 blocks, quads gathered into batches, interpolation, the pixel
// program and the per-pixel operations in Direct3D 9 order (alpha test, depth/stencil,
// blending, write mask).
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "raster/d3d_values.h"
#include "raster/draw_context.h"
#include "raster/lanes.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace raster {

using namespace d3d;

namespace {

struct LaneTable {
    std::int32_t x[kLanes], y[kLanes];
    constexpr LaneTable() : x{}, y{}
    {
        for (int yy = 0; yy < 4; ++yy)
            for (int xx = 0; xx < 4; ++xx) {
                int l = LaneOf(xx, yy);
                x[l] = xx;
                y[l] = yy;
            }
    }
};
constexpr LaneTable kLane;

// Compares the alpha and the reference as integers, so equality is exact. A function value outside
// the listed cases passes the pixel.
inline bool AlphaPasses(std::uint32_t func, std::uint32_t a, std::uint32_t ref)
{
    switch (func) {
    case CMP_NEVER: return false;
    case CMP_LESS: return a < ref;
    case CMP_EQUAL: return a == ref;
    case CMP_LESSEQUAL: return a <= ref;
    case CMP_GREATER: return a > ref;
    case CMP_NOTEQUAL: return a != ref;
    case CMP_GREATEREQUAL: return a >= ref;
    default: return true;
    }
}

// Each edge's value at each lane of a block relative to its top-left pixel, and their range.
void EdgeOffsets(const Primitive& p, std::int64_t off[3][kLanes], std::int64_t minOff[3], std::int64_t maxOff[3])
{
    for (int k = 0; k < 3; ++k) {
        minOff[k] = INT64_MAX;
        maxOff[k] = INT64_MIN;
        for (int i = 0; i < kLanes; ++i) {
            off[k][i] = p.a[k] * kLane.x[i] + p.b[k] * kLane.y[i];
            minOff[k] = std::min(minOff[k], off[k][i]);
            maxOff[k] = std::max(maxOff[k], off[k][i]);
        }
    }
}

// Bit i: lane i of `offsets` is at least `threshold` (which is above INT32_MIN).
inline std::uint32_t LanesAtLeast(const std::int32_t* offsets, std::int32_t threshold)
{
#if defined(__SSE2__)
    const __m128i t = _mm_set1_epi32(threshold - 1);
    auto at = [&](int i) { return _mm_cmpgt_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(offsets + i)), t); };
    const __m128i bytes = _mm_packs_epi16(_mm_packs_epi32(at(0), at(4)), _mm_packs_epi32(at(8), at(12)));
    return static_cast<std::uint32_t>(_mm_movemask_epi8(bytes));
#else
    std::uint32_t bits = 0;
    for (int i = 0; i < kLanes; ++i)
        bits |= offsets[i] >= threshold ? 1u << i : 0u;
    return bits;
#endif
}

// Rows of the fast rasterizer spanning at least this many blocks are bounded by the edges
// before their blocks are tested.
constexpr int kBoundedRowBlocks = 3;
constexpr double kRowMargin = 1.0 / 16;  // pixels added to each side of a row's bounds

// a * x + b * y at each lane (x, y) of a block, where every such value fits in 32 bits:
// a quad's {0, a, b, a + b} moved by 2a and 2b, as the lanes are laid out.
inline void LaneOffsets32(std::int32_t a, std::int32_t b, std::int32_t* out)
{
    static_assert(LaneOf(1, 0) == 1 && LaneOf(0, 1) == 2 && LaneOf(2, 0) == 4 && LaneOf(0, 2) == 8);
#if defined(__SSE2__)
    const __m128i quad = _mm_setr_epi32(0, a, b, a + b);
    const __m128i a2 = _mm_set1_epi32(2 * a), b2 = _mm_set1_epi32(2 * b);
    auto store = [&](int i, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), v); };
    store(0, quad);
    store(4, _mm_add_epi32(quad, a2));
    store(8, _mm_add_epi32(quad, b2));
    store(12, _mm_add_epi32(_mm_add_epi32(quad, a2), b2));
#else
    for (int i = 0; i < kLanes; ++i)
        out[i] = a * kLane.x[i] + b * kLane.y[i];
#endif
}

// The lanes of `batch` that cover the sample `bit` as the mask of `one` (a copy of the
// batch); false when there are none.
inline bool SampleLanes(const QuadBatch& batch, std::uint32_t bit, QuadBatch* one)
{
    std::uint32_t any = 0;
    for (int i = 0; i < kLanes; ++i) {
        one->mask[i] = batch.mask[i] & (batch.coverage[i] & bit ? ~0u : 0u);
        any |= one->mask[i];
    }
    return any != 0;
}

// Where each lane of a batch lies for interpolation: its block measured from the
// primitive's reference point, and its offset inside that block.
struct LanePositions {
    // For x = 37 and x0 = 10.5 the block starts at 36, so ox is 25.5 and lx is 1. Masking with ~3
    // rounds down for negative coordinates too: -1 lies in block -4 at offset 3.
    float ox[kLanes], oy[kLanes];
    float lx[kLanes], ly[kLanes];

    LanePositions(const Primitive& p, const QuadBatch& b)
    {
        for (int i = 0; i < kLanes; ++i) {
            const std::int32_t x = b.x[i], y = b.y[i];
            ox[i] = static_cast<float>(x & ~3) - p.x0;
            oy[i] = static_cast<float>(y & ~3) - p.y0;
            lx[i] = static_cast<float>(x & 3);
            ly[i] = static_cast<float>(y & 3);
        }
    }
};

// value = base + dx * (block x - x0) + dy * (block y - y0), then + the lane's offset in
// the block: the same sums for a pixel whichever batch it is in.
inline void Eval(const Plane& p, const LanePositions& at, float* __restrict out)
{
    const float base = p.base, dx = p.dx, dy = p.dy;
    for (int i = 0; i < kLanes; ++i) {
        // Float addition depends on its order, so folding the two sums into dx * (x - x0) could
        // change the low bits of a result.
        const float block = base + dx * at.ox[i] + dy * at.oy[i];
        out[i] = block + dx * at.lx[i] + dy * at.ly[i];
    }
}

}  // namespace

// Shades the active tiles, either one after another on this thread with worker 0's scratch or
// shared out through the pool. Tiles do not overlap, so two jobs never cover the same pixel, and
// each job takes the scratch of the worker it runs on.
void DrawContext::ShadeTiles()
{
    const std::vector<std::uint32_t>& tiles = e.activeTiles_;
    if (tiles.empty())
        return;
    std::uint64_t work = 0;
    for (std::uint32_t t : tiles)
        work += e.tileCost_[t];
    auto job = [&](std::uint32_t i, unsigned worker) { ShadeTile(tiles[i], *e.workers_[worker]); };
    // Small draws are not worth waking the workers for.
    if (tiles.size() == 1 || work < 4096)
        for (std::uint32_t i = 0; i < tiles.size(); ++i)
            job(i, 0);
    else
        e.pool_.ParallelFor(static_cast<std::uint32_t>(tiles.size()), job);
}

void DrawContext::ShadeTile(std::uint32_t tile, Worker& w)
{
    w.pixelMachine.Bind(*d.pixelProgram, d.pixelConstants, pixelUnitPtr, kMaxPixelSamplers);
    w.pixelMachine.SetCompiled(pixelRun);
    if (e.fast_)
        w.pixelMachine.SetZeroList(&pixelZeroList);
    auto tx = static_cast<std::int32_t>(tile % tilesX), ty = static_cast<std::int32_t>(tile / tilesX);
    Rect t{tx * tileSize, ty * tileSize, tx * tileSize + tileSize - 1, ty * tileSize + tileSize - 1};
    // Bins list primitives in order, so their chunk only moves forward.
    std::uint32_t chunk = 0;
    const std::uint32_t* base = e.chunkPrimitiveBase_.data();
    const std::uint32_t end = e.tileStart_[tile + 1];
    auto primitive = [&](std::uint32_t index) -> const Primitive& {
        while (index >= base[chunk + 1])
            ++chunk;
        return e.sinks_[chunk].prims[index - base[chunk]];
    };
    const Primitive* next = e.tileStart_[tile] < end ? &primitive(e.binned_[e.tileStart_[tile]]) : nullptr;
    for (std::uint32_t k = e.tileStart_[tile]; k < end; ++k) {
        const Primitive& p = *next;
        // The next primitive is far in memory from this one: its fetch overlaps this one's work.
        if (k + 1 < end) {
            next = &primitive(e.binned_[k + 1]);
            const auto* bytes = reinterpret_cast<const char*>(next);
            for (std::size_t at = 0; at < sizeof(Primitive); at += 64)
                __builtin_prefetch(bytes + at);
            __builtin_prefetch(bytes + sizeof(Primitive) - 1);
        }
        // Inclusive pixel bounds of the primitive inside this tile.
        Rect area{std::max(t.left, p.minX), std::max(t.top, p.minY), std::min(t.right, p.maxX),
                  std::min(t.bottom, p.maxY)};
        if (area.left > area.right || area.top > area.bottom)
            continue;
        if (p.kind == Primitive::Triangle)
            RasterizeTriangle(p, area, w);
        else
            RasterizeLineOrPoint(p, area, w);
    }
}

void DrawContext::EmitBlock(const Primitive& p, std::int32_t bx, std::int32_t by, const std::uint32_t* mask,
                            QuadBatch& batch, Worker& w, const std::uint32_t* coverage)
{
    std::uint32_t bits = 0;
    for (int i = 0; i < kLanes; ++i)
        bits |= (mask[i] & 1) << i;
    EmitCovered(p, bx, by, bits, batch, w, coverage);
}

void DrawContext::EmitCovered(const Primitive& p, std::int32_t bx, std::int32_t by, std::uint32_t bits, QuadBatch& batch,
                              Worker& w, const std::uint32_t* coverage)
{
    // The slot and the sample mask are held in registers: the batch's stores could
    // otherwise alias them.
    const std::uint32_t samplesWritten = sampleMask;
    std::uint32_t at = batch.count;
    auto append = [&](int i, std::uint32_t mask) {
        batch.x[at] = bx + kLane.x[i];
        batch.y[at] = by + kLane.y[i];
        batch.mask[at] = mask;
        batch.coverage[at] = coverage ? coverage[i] : samplesWritten;
        ++at;
    };
    auto flushIfFull = [&] {
        if (at == kLanes) {
            batch.count = at;
            ShadeBatch(p, batch, w);
            at = 0;
        }
    };
    if (!packQuads || (loosePixels && bits == 0xFFFF && at == 0)) {
        // The block as it is (a whole one goes as its four quads, which the per-pixel
        // stages handle a row at a time).
        BlockBatch(bx, by, &batch);
        for (int i = 0; i < kLanes; ++i) {
            batch.mask[i] = bits >> i & 1 ? ~0u : 0u;
            batch.coverage[i] = coverage ? coverage[i] : samplesWritten;
        }
        ShadeBatch(p, batch, w);
        batch.count = 0;
        return;
    }
    if (loosePixels) {
        batch.loose = true;
        for (; bits; bits &= bits - 1) {
            append(std::countr_zero(bits), ~0u);
            flushIfFull();
        }
        batch.count = at;
        return;
    }
    for (int q = 0; q < 4; ++q) {
        const std::uint32_t quad = bits >> (q * 4) & 0xF;
        if (!quad)
            continue;
        for (int j = 0; j < 4; ++j)
            append(q * 4 + j, quad >> j & 1 ? ~0u : 0u);
        flushIfFull();
    }
    batch.count = at;
}

void DrawContext::FlushBatch(const Primitive& p, QuadBatch& batch, Worker& w)
{
    if (!batch.count)
        return;
    // The lanes left over repeat the first pixel, so that they compute harmless values.
    for (std::uint32_t i = batch.count; i < kLanes; ++i) {
        batch.x[i] = batch.x[0];
        batch.y[i] = batch.y[0];
        batch.mask[i] = 0;
        batch.coverage[i] = 0;
    }
    ShadeBatch(p, batch, w);
    batch.count = 0;
}

void DrawContext::RasterizeTriangle(const Primitive& p, const Rect& area, Worker& w)
{
    if (sampleSpread) {
        RasterizeTriangleSamples(p, area, w);
        return;
    }
    if (!e.fast_) {
        RasterizeTriangleReference(p, area, w);
        return;
    }
    // The lanes' edge values relative to a block's top-left pixel span [minOff, maxOff].
    // When that fits in 32 bits (all but huge triangles), a partly covered edge is tested
    // on 32-bit lanes: its threshold -E lies inside the span.
    std::int64_t minOff[3], maxOff[3];
    bool narrow = true;
    const std::int32_t bx0 = area.left & ~3;
    // Rows of a few blocks are cheaper tested block by block than bounded.
    const bool boundRows = area.right - bx0 >= 4 * kBoundedRowBlocks;
    double inverseA[3] = {};
    for (int k = 0; k < 3; ++k) {
        const std::int64_t a3 = p.a[k] * 3, b3 = p.b[k] * 3;
        minOff[k] = std::min<std::int64_t>(a3, 0) + std::min<std::int64_t>(b3, 0);
        maxOff[k] = std::max<std::int64_t>(a3, 0) + std::max<std::int64_t>(b3, 0);
        narrow = narrow && minOff[k] > INT32_MIN && maxOff[k] < INT32_MAX;
        if (boundRows)
            inverseA[k] = p.a[k] != 0 ? 1.0 / static_cast<double>(p.a[k]) : 0.0;
    }
    std::int32_t off32[3][kLanes];
    std::int64_t off64[3][kLanes];
    bool haveOffsets = false;
    auto offsets = [&] {
        for (int k = 0; k < 3; ++k) {
            if (narrow) {
                LaneOffsets32(static_cast<std::int32_t>(p.a[k]), static_cast<std::int32_t>(p.b[k]), off32[k]);
            } else {
                for (int i = 0; i < kLanes; ++i)
                    off64[k][i] = p.a[k] * kLane.x[i] + p.b[k] * kLane.y[i];
            }
        }
        haveOffsets = true;
    };
    QuadBatch& batch = w.batch;
    batch.count = 0;
    batch.loose = false;
    const double left = static_cast<double>(bx0), right = static_cast<double>(area.right);
    for (std::int32_t by = area.top & ~3; by <= area.bottom; by += 4) {
        // Blocks of this row that no edge rejects: a * bx + K >= 0 for each edge. Bounds
        // from floating point only skip blocks the exact test rejects: where a bound falls
        // inside the area (below 2^24) it is off by less than 2^-26 pixel (K and 1 / a are
        // rounded once each, their product once), well inside the margin.
        double lo = left, hi = right;
        bool empty = false;
        for (int k = 0; k < 3 && boundRows; ++k) {
            const std::int64_t K = p.b[k] * by + p.c[k] + maxOff[k];
            if (p.a[k] == 0) {
                empty |= K < 0;
                continue;
            }
            const double at = -static_cast<double>(K) * inverseA[k];
            if (p.a[k] > 0)
                lo = std::max(lo, at - kRowMargin);
            else
                hi = std::min(hi, at + kRowMargin);
        }
        if (empty || lo > hi)
            continue;
        const std::int32_t first = static_cast<std::int32_t>(lo) & ~3;  // lo is within [left, right]
        const std::int32_t last = static_cast<std::int32_t>(hi);
        const bool rowEdge = by < rect.top || by + 4 > rect.bottom;
        std::int64_t eb[3], stepX[3];
        for (int k = 0; k < 3; ++k) {
            eb[k] = p.a[k] * first + p.b[k] * by + p.c[k];
            stepX[k] = p.a[k] * 4;
        }
        for (std::int32_t bx = first; bx <= last; bx += 4, eb[0] += stepX[0], eb[1] += stepX[1], eb[2] += stepX[2]) {
            bool reject = false, full = true;
            bool inside[3];
            for (int k = 0; k < 3; ++k) {
                reject |= eb[k] + maxOff[k] < 0;
                inside[k] = eb[k] + minOff[k] >= 0;
                full &= inside[k];
            }
            if (reject)
                continue;
            // Bit per lane of the block that is covered.
            std::uint32_t bits = 0xFFFF;
            if (!full) {
                if (!haveOffsets)
                    offsets();
                for (int k = 0; k < 3; ++k) {
                    if (inside[k])
                        continue;
                    if (narrow) {
                        bits &= LanesAtLeast(off32[k], static_cast<std::int32_t>(-eb[k]));
                    } else {
                        for (int i = 0; i < kLanes; ++i)
                            bits &= eb[k] + off64[k][i] >= 0 ? ~0u : ~(1u << i);
                    }
                }
            }
            // Outside the bounding box the edges already reject; blocks never cross a
            // tile; only the edge of the drawable rectangle needs a mask of its own.
            if (rowEdge || bx < rect.left || bx + 4 > rect.right)
                for (int i = 0; i < kLanes; ++i) {
                    const std::int32_t x = bx + kLane.x[i], y = by + kLane.y[i];
                    bits &= x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom ? ~0u : ~(1u << i);
                }
            if (bits)
                EmitCovered(p, bx, by, bits, batch, w);
        }
    }
    FlushBatch(p, batch, w);
}

// Every block of the area tested on every edge: the plain form of RasterizeTriangle.
void DrawContext::RasterizeTriangleReference(const Primitive& p, const Rect& area, Worker& w)
{
    std::int64_t off[3][kLanes], minOff[3], maxOff[3];
    EdgeOffsets(p, off, minOff, maxOff);
    std::uint32_t mask[kLanes];
    QuadBatch batch;
    const std::int32_t bx0 = area.left & ~3;
    std::int64_t stepX[3];
    for (int k = 0; k < 3; ++k)
        stepX[k] = p.a[k] * 4;
    for (std::int32_t by = area.top & ~3; by <= area.bottom; by += 4) {
        const bool rowEdge = by < area.top || by + 3 > area.bottom;
        std::int64_t eb[3];
        for (int k = 0; k < 3; ++k)
            eb[k] = p.a[k] * bx0 + p.b[k] * by + p.c[k];
        for (std::int32_t bx = bx0; bx <= area.right; bx += 4, eb[0] += stepX[0], eb[1] += stepX[1], eb[2] += stepX[2]) {
            bool reject = false, full = true;
            bool inside[3];
            for (int k = 0; k < 3; ++k) {
                reject |= eb[k] + maxOff[k] < 0;
                inside[k] = eb[k] + minOff[k] >= 0;
                full &= inside[k];
            }
            if (reject)
                continue;
            const bool edge = rowEdge || bx < area.left || bx + 3 > area.right;
            for (int i = 0; i < kLanes; ++i)
                mask[i] = ~0u;
            if (!full) {
                for (int k = 0; k < 3; ++k) {
                    if (inside[k])
                        continue;
                    for (int i = 0; i < kLanes; ++i)
                        mask[i] &= eb[k] + off[k][i] >= 0 ? ~0u : 0u;
                }
            }
            if (edge)
                for (int i = 0; i < kLanes; ++i) {
                    const std::int32_t x = bx + kLane.x[i], y = by + kLane.y[i];
                    mask[i] &= x >= area.left && x <= area.right && y >= area.top && y <= area.bottom ? ~0u : 0u;
                }
            std::uint32_t any = 0;
            for (int i = 0; i < kLanes; ++i)
                any |= mask[i];
            if (any)
                EmitBlock(p, bx, by, mask, batch, w);
        }
    }
    FlushBatch(p, batch, w);
}

// Multisampled coverage: each edge at each sample position of the pattern. The edge
// values are in 1/65536 pixel and a, b are multiples of 256, so moving an edge to a
// sample 1/16-pixel offset away is exact: c + (a * ox + b * oy) / 16.
void DrawContext::RasterizeTriangleSamples(const Primitive& p, const Rect& area, Worker& w)
{
    const SampleOffset* pattern = SamplePattern(samples);
    std::int64_t cs[kMaxSamples][3], cMin[3], cMax[3];
    std::int64_t off[3][kLanes], minOff[3], maxOff[3];
    for (int k = 0; k < 3; ++k) {
        cMin[k] = INT64_MAX;
        cMax[k] = INT64_MIN;
        for (std::uint32_t s = 0; s < samples; ++s) {
            cs[s][k] = p.c[k] + (p.a[k] * pattern[s].x + p.b[k] * pattern[s].y) / 16;
            cMin[k] = std::min(cMin[k], cs[s][k]);
            cMax[k] = std::max(cMax[k], cs[s][k]);
        }
    }
    EdgeOffsets(p, off, minOff, maxOff);
    const std::uint32_t allSamples = sampleMask;
    std::uint32_t mask[kLanes], coverage[kLanes];
    QuadBatch batch;
    for (std::int32_t by = area.top & ~3; by <= area.bottom; by += 4)
        for (std::int32_t bx = area.left & ~3; bx <= area.right; bx += 4) {
            bool reject = false, full = true;
            std::int64_t eb[3];
            bool inside[3];
            for (int k = 0; k < 3; ++k) {
                eb[k] = p.a[k] * bx + p.b[k] * by;  // without c, which depends on the sample
                reject |= eb[k] + cMax[k] + maxOff[k] < 0;
                inside[k] = eb[k] + cMin[k] + minOff[k] >= 0;
                full &= inside[k];
            }
            if (reject)
                continue;
            for (int i = 0; i < kLanes; ++i)
                coverage[i] = allSamples;
            if (!full)
                for (std::uint32_t s = 0; s < samples; ++s) {
                    const std::uint32_t bit = 1u << s;
                    if (!(allSamples & bit))
                        continue;
                    for (int k = 0; k < 3; ++k) {
                        if (inside[k])
                            continue;
                        const std::int64_t e0 = eb[k] + cs[s][k];
                        for (int i = 0; i < kLanes; ++i)
                            coverage[i] &= e0 + off[k][i] >= 0 ? ~0u : ~bit;
                    }
                }
            std::uint32_t any = 0;
            for (int i = 0; i < kLanes; ++i) {
                const std::int32_t x = bx + kLane.x[i], y = by + kLane.y[i];
                const bool in = x >= area.left && x <= area.right && y >= area.top && y <= area.bottom;
                coverage[i] = in ? coverage[i] : 0u;
                mask[i] = coverage[i] ? ~0u : 0u;
                any |= mask[i];
            }
            if (any)
                EmitBlock(p, bx, by, mask, batch, w, coverage);
        }
    FlushBatch(p, batch, w);
}

// Tests each pixel of the area by itself. A point has no test beyond its bounds, so it fills them
// as a rectangle.
void DrawContext::RasterizeLineOrPoint(const Primitive& p, const Rect& area, Worker& w)
{
    std::uint32_t mask[kLanes];
    QuadBatch batch;
    for (std::int32_t by = area.top & ~3; by <= area.bottom; by += 4)
        for (std::int32_t bx = area.left & ~3; bx <= area.right; bx += 4) {
            std::uint32_t any = 0;
            for (int i = 0; i < kLanes; ++i) {
                std::int32_t x = bx + kLane.x[i], y = by + kLane.y[i];
                bool in = x >= area.left && x <= area.right && y >= area.top && y <= area.bottom;
                if (in && p.kind == Primitive::Line) {
                    // For each major coordinate one minor coordinate matches, with halves rounded
                    // up. Slope 0.5 and intercept 10 give 12.5 at major 5, so pixel 13 is taken,
                    // and 12 at major 4. Both ends of the line are included.
                    float major = static_cast<float>(p.xMajor ? x : y);
                    float minor = static_cast<float>(p.xMajor ? y : x);
                    in = major >= p.lineStart && major <= p.lineEnd &&
                         std::floor(p.lineSlope * major + p.lineIntercept + 0.5f) == minor;
                }
                mask[i] = in ? ~0u : 0u;
                any |= mask[i];
            }
            if (any)
                EmitBlock(p, bx, by, mask, batch, w);
        }
    FlushBatch(p, batch, w);
}

void DrawContext::ShadeBatch(const Primitive& p, QuadBatch& batch, Worker& w)
{
    if (batchKernel) {
        batchKernel(*this, p, batch);
        return;
    }
    Machine& m = w.pixelMachine;
    std::uint32_t* mask = batch.mask;
    float z[kLanes];
    if (interpolator) {
        interpolator(*this, p, batch, m, z);  // the compiled tier's: the same sums
    } else {
        const Plane* planes = p.planeData;
        const LanePositions at(p, batch);
        if (interpolateDepth)
            Eval(planes[0], at, z);
        float invQ[kLanes];
        if (p.perspective) {
            Eval(planes[1], at, invQ);
            for (int i = 0; i < kLanes; ++i)
                invQ[i] = 1.0f / invQ[i];
        }
        for (int k = 0; k < varyingCount; ++k) {
            const bool divide = p.perspective && !varying[k].flat;
            for (int c = 0; c < 4; ++c) {
                if (!(varyingRead[k] & (1u << c)))
                    continue;
                float* in = m.Input(varyingInput[k], c);
                Eval(planes[2 + 4 * k + c], at, in);
                if (divide)
                    for (int i = 0; i < kLanes; ++i)
                        in[i] *= invQ[i];
            }
        }
    }
    if (interpolateDepth && samples == 1)  // multisampled depth moves to the samples first
        ClampLanes(z, 0.0f, 1.0f, z);
    if (usesPosition)
        for (int i = 0; i < kLanes; ++i) {
            m.Position(0)[i] = static_cast<float>(batch.x[i]);
            m.Position(1)[i] = static_cast<float>(batch.y[i]);
            m.Position(2)[i] = 0.0f;
            m.Position(3)[i] = 0.0f;
        }
    if (usesFace) {
        const float f = p.backFacing ? -1.0f : 1.0f;
        for (int i = 0; i < kLanes; ++i)
            m.Face()[i] = f;
    }
    auto anyLeft = [&] {
        std::uint32_t any = 0;
        for (int i = 0; i < kLanes; ++i)
            any |= mask[i];
        return any != 0;
    };
    if (depthTester && key.earlyDepth) {
        if (samples > 1)
            TestSamples(p, batch, z, true);
        else
            depthTester(depth, batch, z, p.backFacing);
        if (!anyLeft())
            return;
    }
    m.Run(!batch.loose);
    const std::uint32_t* killed = m.killed();
    for (int i = 0; i < kLanes; ++i)
        mask[i] &= ~killed[i];
    if (key.alphaTest) {
        const PipelineState& st = d.state;
        const float* a = m.Output(0, 3);
        for (int i = 0; i < kLanes; ++i)
            if (mask[i] && !AlphaPasses(st.alphaFunc, ToUnorm(a[i], 255), st.alphaRef & 255))
                mask[i] = 0;
    }
    if (depthTester && !key.earlyDepth) {
        const bool written = d.pixelProgram->writesDepth;
        if (written)
            ClampLanes(m.Depth(), 0.0f, 1.0f, z);
        if (samples > 1)
            TestSamples(p, batch, z, !written);  // a written depth holds for every sample
        else
            depthTester(depth, batch, z, p.backFacing);
    }
    if (!anyLeft())
        return;
    if (samples > 1) {
        WriteSamples(batch, m);
        return;
    }
    for (int t = 0; t < kMaxRenderTargets; ++t) {
        if (!colorWriter[t])
            continue;
        const float* color[4] = {m.Output(t, 0), m.Output(t, 1), m.Output(t, 2), m.Output(t, 3)};
        colorWriter[t](colorTarget[t], blend[t], batch, color);
    }
}

void DrawContext::TestSamples(const Primitive& p, QuadBatch& batch, const float* z, bool perSample)
{
    const float dzdx = p.kind == Primitive::Triangle ? p.planeData[0].dx : 0.0f;
    const float dzdy = p.kind == Primitive::Triangle ? p.planeData[0].dy : 0.0f;
    QuadBatch one = batch;
    for (std::uint32_t s = 0; s < samples; ++s) {
        const std::uint32_t bit = 1u << s;
        if (!SampleLanes(batch, bit, &one))
            continue;
        float zs[kLanes];
        const float shift = perSample ? dzdx * sampleX[s] + dzdy * sampleY[s] : 0.0f;
        for (int i = 0; i < kLanes; ++i)
            zs[i] = z[i] + shift;
        ClampLanes(zs, 0.0f, 1.0f, zs);
        depthTester(sampleDepth[s], one, zs, p.backFacing);
        for (int i = 0; i < kLanes; ++i)
            batch.coverage[i] &= one.mask[i] ? ~0u : ~bit;
    }
    for (int i = 0; i < kLanes; ++i)
        batch.mask[i] &= batch.coverage[i] ? ~0u : 0u;
}

void DrawContext::WriteSamples(const QuadBatch& batch, Machine& m)
{
    const float* color[kMaxRenderTargets][4];
    for (int t = 0; t < kMaxRenderTargets; ++t)
        for (int c = 0; c < 4; ++c)
            color[t][c] = m.Output(t, c);
    QuadBatch one = batch;
    for (std::uint32_t s = 0; s < samples; ++s) {
        if (!SampleLanes(batch, 1u << s, &one))
            continue;
        for (int t = 0; t < kMaxRenderTargets; ++t)
            if (colorWriter[t])
                colorWriter[t](sampleTargets[s][t], blend[t], one, color[t]);
    }
}

}  // namespace raster
