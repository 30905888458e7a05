// Inner structures of a draw: shaded vertices, set-up primitives in tile bins, and the
// per-draw pixel state decided once (the "key" of the span routines).
//
// Fixed point: screen positions are snapped to 1/256 pixel. A pixel's sample point is
// its integer coordinate (Direct3D 9), so pixel (px, py) is inside a triangle when every
// edge function E = A * px + B * py + C (A, B, C in 1/256 units, 64-bit) is positive, or
// zero on a top or left edge (the top-left rule; the triangle is oriented first so that
// its interior is positive).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "raster/program.h"
#include "raster/quad_batch.h"
#include "raster/renderer.h"
#include "raster/sampler.h"
#include "raster/texel.h"
#include "raster/thread_pool.h"

namespace raster {

constexpr int kTileSize = 32;
// A draw whose primitives span few tiles, with workers to share them, is binned into
// tiles of this size instead, so that each worker gets some. Pixels do not depend on it.
constexpr int kSmallTileSize = 16;
constexpr int kBlock = 4;  // 4x4 pixels = 16 lanes
constexpr int kMaxVaryings = 12;

// An attribute over the screen: value = base + dx * (x - x0) + dy * (y - y0), with
// (x0, y0) the primitive's reference point.
struct Plane {
    float base, dx, dy;
};

struct Primitive {
    enum Kind : std::uint8_t { Triangle, Line, Point } kind = Triangle;
    bool perspective = false;  // varyings are divided by the interpolated 1/w
    bool backFacing = false;   // counter-clockwise on screen
    std::int32_t minX = 0, minY = 0, maxX = 0, maxY = 0;  // pixel bounds, inclusive
    float x0 = 0, y0 = 0;                                 // reference point of the planes
    // Triangle edges (E >= 0 inside after the bias).
    std::int64_t a[3] = {}, b[3] = {}, c[3] = {};
    // Lines: pixel (x, y) is on the line when its minor coordinate is the rounded
    // value of the line at its major coordinate, inside [start, end].
    bool xMajor = false;
    float lineStart = 0, lineEnd = 0, lineSlope = 0, lineIntercept = 0;
    std::uint32_t planes = 0;  // index of the first plane in its chunk: z, 1/w, then varyings x 4
    const Plane* planeData = nullptr;  // the same plane, once its chunk is set up
};

// A shaded vertex of a solid triangle draw, clip-tested and projected once for all the
// triangles that share it.
struct ProjectedVertex {
    float x, y, z, q;       // screen position (snapped), depth, 1/w
    std::int64_t fx, fy;    // the position in 1/256 pixel
    std::uint32_t outcode;  // clip planes the vertex is outside of; the rest is set when 0
    bool onScreen;          // ProjectVertex took it: setup may use it
};

// A vertex after the vertex stage: homogeneous position (clip space, or pre-transformed
// screen position times w) and the varyings the pixel program reads.
struct VaryingSource {
    std::int16_t vertexOutput = -1;  // output register of the vertex program, or -1
    std::int16_t element = -1;       // pre-transformed: the declaration element, or -1
    bool flat = false;               // colour with flat shading
};

// Decided once per draw.
struct PixelKey {
    std::uint8_t colorTargets = 0;  // bit per bound colour target written
    bool blend = false, separateAlpha = false;
    bool alphaTest = false;
    bool depthTest = false, depthWrite = false;
    bool stencil = false, twoSided = false;
    bool earlyDepth = false;  // no kill, alpha test or depth output: test before shading
};

struct DrawContext;

// Primitives set up by one chunk of a draw. A cache line each: workers append to
// neighbouring sinks at the same time.
struct alignas(64) Sink {
    // A primitive of the chunk (its index there) in a tile, with its share of the tile's work.
    struct TileEntry {
        std::uint32_t tile, primitive, cost;
    };
    std::vector<Primitive> prims;
    std::vector<Plane> planes;
    std::int32_t minX = 0, minY = 0, maxX = -1, maxY = -1;  // bounds of the chunk's primitives
    std::vector<TileEntry> tiles;
};

// Per-worker scratch.
struct Worker {
    Machine vertexMachine;
    Machine pixelMachine;
    // The fast rasterizer's batch, kept so that no (primitive, tile) pair clears one:
    // every lane a shaded batch holds is written first.
    QuadBatch batch;
};

class Engine {
public:
    Engine(unsigned threads, bool fastPaths, Tier tier = Tier::Interpreter);

    Result Clear(const ClearCall& clear);
    Result Draw(const DrawCall& draw);
    Result Resolve(const Surface& source, const Surface& dest);
    unsigned threads() const { return pool_.size(); }

private:
    friend struct DrawContext;
    void ClearRect(const ClearCall& clear, const Rect& r);  // r inside the viewport (and scissor)

    bool fast_;
    Tier tier_;
    ThreadPool pool_;
    std::vector<std::unique_ptr<Worker>> workers_;
    // Reused across draws.
    std::vector<float> vertices_;
    std::vector<std::uint32_t> slots_;
    std::vector<ProjectedVertex> projected_;  // per slot, for solid triangle draws
    std::vector<Rect> chunkBounds_;           // the projected slots' bounds per chunk
    std::vector<std::int64_t> indexScratch_;
    // The draw's primitives, in the sinks of the chunks that set them up: the first
    // chunkCount_ sinks, chunk c holding primitives chunkPrimitiveBase_[c] and up.
    std::uint32_t chunkCount_ = 0;
    std::uint32_t primitiveCount_ = 0;
    std::vector<std::uint32_t> chunkPrimitiveBase_;
    std::vector<std::uint64_t> tileCost_;
    std::vector<Sink> sinks_;
    // Primitives of tile t: binned_[tileStart_[t]] up to binned_[tileStart_[t + 1]], in order.
    std::vector<std::uint32_t> tileStart_, tileFill_, binned_;
    std::vector<std::uint32_t> activeTiles_;
};

}  // namespace raster
