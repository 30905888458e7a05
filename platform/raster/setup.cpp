// Primitive assembly, clipping, triangle/line/point setup and binning into tiles.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "raster/d3d_values.h"
#include "raster/draw_context.h"

namespace raster {

using namespace d3d;

namespace {

// Turns a draw's vertices into primitives with pixel bounds and attribute planes, then into
// per-tile lists of primitive indices. Assemble cuts the draw into chunks that each fill their own
// Sink, so they can run in parallel, and Bin merges the sinks' tile lists in chunk order. For
// solid triangles the vertices are projected once up front and the chunks list their tiles as they
// finish; lines, points and other fill modes project as they go and leave the tiles to Bin.
// Assemble has to run before Bin, and the tile size has to be settled before a sink lists its
// tiles.
constexpr int kMaxClipVertices = 24;
constexpr std::size_t kMaxStride = 4 + 4 * kMaxVaryings + 1;  // position, varyings, point size
constexpr float kScreenGuard = 16384.0f;  // pre-transformed positions are kept inside +-this

// Division that rounds down for negative values too: FloorDiv(-1, 256) is -1 where a / b gives 0.
// A triangle ending just left of pixel 0 therefore gets a maximum of -1 and is dropped instead of
// claiming column 0.
inline std::int64_t FloorDiv(std::int64_t a, std::int64_t b)
{
    std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// llround(x * 256) for |x| < 1e6 (halfway goes away from zero), without the library call:
// x * 256 is exact in a double, and so is |x * 256| + 0.5 unless it lies below 1, where
// it truncates to 0 all the same.
inline std::int64_t Snap(float x)
{
    const double t = static_cast<double>(x) * 256.0;
    const auto r = static_cast<std::int64_t>(std::fabs(t) + 0.5);
    return t < 0.0 ? -r : r;
}

}  // namespace

// Divides by w and, unless the vertices are pretransformed, maps to the viewport with y flipped,
// so that clip y = +w lands on the top row. It does not check w itself: callers that need a usable
// result test for w > 0 first.
void DrawContext::Project(const float* v, float* x, float* y, float* z, float* invW) const
{
    float q = 1.0f / v[3];
    float sx = v[0] * q, sy = v[1] * q, sz = v[2] * q;
    if (pretransformed) {
        *x = sx;
        *y = sy;
        *z = sz;
    } else {
        const Viewport& vp = d.state.viewport;
        *x = static_cast<float>(vp.x) + (1.0f + sx) * 0.5f * static_cast<float>(vp.width);
        *y = static_cast<float>(vp.y) + (1.0f - sy) * 0.5f * static_cast<float>(vp.height);
        *z = vp.minZ + sz * (vp.maxZ - vp.minZ);
    }
    *invW = q;
}

// Clip planes: 0-3 guard band x/y, 4 near (z >= 0), 5 far (z <= w), 6-11 user planes.
float DrawContext::PlaneDistance(const float* v, int plane) const
{
    float g = pretransformed ? kScreenGuard : guardBand;
    switch (plane) {
    case 0: return v[0] + g * v[3];
    case 1: return g * v[3] - v[0];
    case 2: return v[1] + g * v[3];
    case 3: return g * v[3] - v[1];
    case 4: return v[2];
    case 5: return v[3] - v[2];
    default: {
        const float* p = d.state.clipPlanes[plane - 6];
        return p[0] * v[0] + p[1] * v[1] + p[2] * v[2] + p[3] * v[3];
    }
    }
}

// One bit per failed plane, numbered as in PlaneDistance. The tests are written as !(d >= 0) so
// that a NaN distance counts as outside. Pretransformed vertices are held against the four guard
// planes alone.
std::uint32_t DrawContext::Outcode(const float* v) const
{
    std::uint32_t code = 0;
    int planes = pretransformed ? 4 : 6;
    for (int i = 0; i < planes; ++i)
        if (!(PlaneDistance(v, i) >= 0.0f))
            code |= 1u << i;
    // Bit 4 also marks w <= 0, whatever z is, so a clear bit 4 tells callers that the vertex can
    // be divided by w.
    if (!pretransformed && v[3] <= 0.0f)
        code |= 1u << 4;
    if (!pretransformed && d.state.clipping)
        for (int i = 0; i < 6; ++i)
            if ((d.state.clipPlaneEnable & (1u << i)) && !(PlaneDistance(v, 6 + i) >= 0.0f))
                code |= 1u << (6 + i);
    return code;
}

void DrawContext::Assemble()
{
    // Primitives are set up in chunks, in parallel for big draws; the chunks are then
    // joined in submission order. Chunks are small so that a subset of a model of a few
    // hundred triangles is shared among all the workers.
    const std::uint32_t n = d.primitiveCount;
    // Aims at two chunks per worker, rounded up, within 32 to 256 primitives. With 8 workers, 1000
    // primitives give (1000 + 15) / 16 = 63 per chunk and 16 chunks; 10000 would give 625, held to
    // 256, and so 40 chunks.
    const std::uint32_t perThread = (n + 2 * e.pool_.size() - 1) / (2 * e.pool_.size());
    const std::uint32_t kChunk = std::clamp<std::uint32_t>(perThread, 32, 256);
    std::uint32_t chunks = (n + kChunk - 1) / kChunk;
    auto& sinks = e.sinks_;
    // Grown before the jobs start, since each job holds a reference into the vector. It is not
    // shrunk, so sinks past chunkCount_ may hold an earlier draw's data and must not be read.
    if (sinks.size() < chunks)
        sinks.resize(chunks);
    const bool triangles = d.primitiveType == PT_TRIANGLELIST || d.primitiveType == PT_TRIANGLESTRIP ||
                           d.primitiveType == PT_TRIANGLEFAN;
    if (triangles && d.state.fillMode == FILL_SOLID) {
        // The projected vertices bound the draw before its setup, so that each chunk
        // lists its tiles as soon as it is set up.
        const Rect bounds = ProjectSlots();
        // Tells the jobs below to list their tiles and Bin to skip doing so. ProjectSlots and
        // ChooseTiles must both finish before the jobs start: SolidTriangle reads the projected
        // vertices and ListTiles reads the tile size.
        tilesListed = true;
        ChooseTiles(bounds.left, bounds.top, bounds.right, bounds.bottom);
    }
    auto job = [&](std::uint32_t chunk, unsigned) {
        Sink& sink = sinks[chunk];
        sink.prims.clear();
        sink.planes.clear();
        AssembleRange(sink, chunk * kChunk, std::min(n, (chunk + 1) * kChunk));
        // An empty chunk keeps these inverted bounds, which is why Bin passes over sinks without
        // primitives.
        sink.minX = sink.minY = INT32_MAX;
        sink.maxX = sink.maxY = INT32_MIN;
        for (Primitive& p : sink.prims) {
            // The offset becomes a pointer only now, because sink.planes may move in memory while
            // AssembleRange is still appending. Adding planes to this sink later would leave the
            // pointers dangling.
            p.planeData = sink.planes.data() + p.planes;
            sink.minX = std::min(sink.minX, p.minX);
            sink.minY = std::min(sink.minY, p.minY);
            sink.maxX = std::max(sink.maxX, p.maxX);
            sink.maxY = std::max(sink.maxY, p.maxY);
        }
        if (tilesListed)
            ListTiles(sink);
    };
    if (chunks > 1)
        e.pool_.ParallelFor(chunks, job);
    else
        job(0, 0);
    // The chunks stay where they were set up; primitive i of the draw is primitive
    // i - base[c] of the chunk c whose range holds it.
    auto& base = e.chunkPrimitiveBase_;
    // Running totals with one extra entry: chunks of 5, 0 and 7 primitives give 0, 5, 5, 12.
    // Primitive 5 then belongs to chunk 2, as the empty chunk's range 5 to 5 holds nothing.
    base.resize(chunks + 1);
    std::uint32_t prims = 0;
    for (std::uint32_t c = 0; c < chunks; ++c) {
        base[c] = prims;
        prims += static_cast<std::uint32_t>(sinks[c].prims.size());
    }
    base[chunks] = prims;
    e.chunkCount_ = chunks;
    e.primitiveCount_ = prims;
}

// Builds primitives first to end - 1 of the draw into one sink. Each primitive's vertices follow
// from its index alone, so a strip or fan can be cut at any chunk border without carrying state
// over.
void DrawContext::AssembleRange(Sink& sink, std::uint32_t first, std::uint32_t end)
{
    const std::vector<std::uint32_t>& slots = e.slots_;
    auto V = [&](std::uint32_t k) { return &e.vertices_[static_cast<std::size_t>(slots[k]) * stride]; };
    const bool solid = d.state.fillMode == FILL_SOLID;
    // Solid triangles go by slot number, to reach the vertices ProjectSlots has already projected;
    // the other fill modes need only the vertex data.
    auto triangle = [&](std::uint32_t k0, std::uint32_t k1, std::uint32_t k2) {
        if (solid)
            SolidTriangle(sink, slots[k0], slots[k1], slots[k2]);
        else
            Triangle(sink, V(k0), V(k1), V(k2));
    };
    switch (d.primitiveType) {
    case PT_TRIANGLELIST:
        for (std::uint32_t i = first; i < end; ++i)
            triangle(3 * i, 3 * i + 1, 3 * i + 2);
        break;
    case PT_TRIANGLESTRIP:
        // Odd triangles reverse their order to keep the winding; the first vertex leads.
        for (std::uint32_t i = first; i < end; ++i)
            if (i & 1)
                triangle(i, i + 2, i + 1);
            else
                triangle(i, i + 1, i + 2);
        break;
    case PT_TRIANGLEFAN:
        for (std::uint32_t i = first; i < end; ++i)
            triangle(i + 1, i + 2, 0);
        break;
    case PT_LINELIST:
        for (std::uint32_t i = first; i < end; ++i)
            Line(sink, V(2 * i), V(2 * i + 1));
        break;
    case PT_LINESTRIP:
        for (std::uint32_t i = first; i < end; ++i)
            Line(sink, V(i), V(i + 1));
        break;
    case PT_POINTLIST:
        for (std::uint32_t i = first; i < end; ++i)
            Point(sink, V(i));
        break;
    default: break;
    }
}

// Handles triangles drawn as wireframe or points; solid ones go through SolidTriangle. Culling
// happens here because the lines and points made from the triangle no longer carry its winding.
void DrawContext::Triangle(Sink& sink, const float* v0, const float* v1, const float* v2)
{
    std::uint32_t c0 = Outcode(v0), c1 = Outcode(v1), c2 = Outcode(v2);
    // A bit set in all three codes means the whole triangle lies beyond that one plane.
    if (c0 & c1 & c2)
        return;
    // Cull by the projected winding when it is known.
    if (((c0 | c1 | c2) & (1u << 4)) == 0) {
        float x[3], y[3], z, q;
        const float* v[3] = {v0, v1, v2};
        for (int i = 0; i < 3; ++i)
            Project(v[i], &x[i], &y[i], &z, &q);
        // Twice the signed area, positive for clockwise on the y-down screen, the same sign
        // convention as in SetupProjected. If a vertex has bit 4 set this test is skipped, since
        // its projection would not be meaningful.
        float area = (x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0]);
        if (area == 0.0f)
            return;
        if ((d.state.cullMode == CULL_CCW && area < 0.0f) || (d.state.cullMode == CULL_CW && area > 0.0f))
            return;
    }
    if (d.state.fillMode == FILL_WIREFRAME) {
        Line(sink, v0, v1);
        Line(sink, v1, v2);
        Line(sink, v2, v0);
    } else {
        Point(sink, v0);
        Point(sink, v1);
        Point(sink, v2);
    }
}

// Clips against the planes set in `planes`, the union of the three outcodes, and sets up the
// remaining polygon as a fan. Each plane adds at most one corner to a convex polygon, so twelve
// planes make at most 3 + 12 = 15, within kMaxClipVertices.
void DrawContext::ClipTriangle(Sink& sink, const float* v0, const float* v1, const float* v2, std::uint32_t planes)
{
    // Sutherland-Hodgman over whole vertices (position and varyings).
    std::size_t s = static_cast<std::size_t>(stride);
    float bufA[kMaxClipVertices * kMaxStride], bufB[kMaxClipVertices * kMaxStride];
    float* in = bufA;
    float* out = bufB;
    int count = 3;
    std::memcpy(in, v0, s * sizeof(float));
    std::memcpy(in + s, v1, s * sizeof(float));
    std::memcpy(in + 2 * s, v2, s * sizeof(float));
    for (int plane = 0; plane < 12 && count >= 3; ++plane) {
        if (!(planes & (1u << plane)))
            continue;
        int outCount = 0;
        for (int i = 0; i < count; ++i) {
            const float* a = in + static_cast<std::size_t>(i) * s;
            const float* b = in + static_cast<std::size_t>((i + 1) % count) * s;
            // A corner on the inside is kept, and an edge whose ends disagree adds its crossing
            // point. Going round with (i + 1) % count closes the polygon and keeps the corners in
            // order, and with them the winding.
            float da = PlaneDistance(a, plane), db = PlaneDistance(b, plane);
            bool ina = da >= 0.0f, inb = db >= 0.0f;
            if (ina && outCount < kMaxClipVertices)
                std::memcpy(out + static_cast<std::size_t>(outCount++) * s, a, s * sizeof(float));
            if (ina != inb && outCount < kMaxClipVertices) {
                // The fraction of the way from a to b at which the distance reaches zero: 3 and -1
                // give 3 / 4 = 0.75. Interpolating before the divide by w keeps the varyings
                // linear along the edge.
                float t = da / (da - db);
                float* o = out + static_cast<std::size_t>(outCount++) * s;
                for (std::size_t k = 0; k < s; ++k)
                    o[k] = a[k] + (b[k] - a[k]) * t;
            }
        }
        // The output becomes the next plane's input, so after the loop `in` holds the result
        // whether the number of planes used was odd or even.
        std::swap(in, out);
        count = outCount;
    }
    // Fewer than three corners left makes no triangle. The original v0 is passed as the provoking
    // vertex because the polygon's first corner may be a crossing point with interpolated
    // varyings.
    for (int i = 1; i + 1 < count; ++i)
        SetupTriangle(sink, in, in + static_cast<std::size_t>(i) * s, in + static_cast<std::size_t>(i + 1) * s, v0);
}

namespace {

// Plane through three screen points of value f.
inline Plane MakePlane(const ProjectedVertex* p, float f0, float f1, float f2, float invDet)
{
    float x1 = p[1].x - p[0].x, y1 = p[1].y - p[0].y, x2 = p[2].x - p[0].x, y2 = p[2].y - p[0].y;
    float d1 = f1 - f0, d2 = f2 - f0;
    return Plane{f0, (d1 * y2 - d2 * y1) * invDet, (d2 * x1 - d1 * x2) * invDet};
}

}  // namespace

// Projects and snaps one vertex, or returns false if it cannot be set up. The 1e6 limit is what
// Snap relies on, and it also keeps the 64-bit products of the edge setup from overflowing;
// written as a negated comparison, it rejects NaN too.
bool DrawContext::ProjectVertex(const float* v, ProjectedVertex* p) const
{
    if (!(v[3] > 0.0f) && !pretransformed)
        return false;
    Project(v, &p->x, &p->y, &p->z, &p->q);
    if (!(std::fabs(p->x) < 1e6f && std::fabs(p->y) < 1e6f))
        return false;  // not finite, or outside what clipping should have left
    p->fx = Snap(p->x);
    p->fy = Snap(p->y);
    // The float position is replaced by the snapped one, so attribute planes and integer edges
    // describe the same triangle. For example 10.3 snaps to 2637 / 256 = 10.30078125.
    p->x = static_cast<float>(p->fx) / 256.0f;
    p->y = static_cast<float>(p->fy) / 256.0f;
    return true;
}

// Fills e.projected_ with one entry per vertex, so triangles that share a vertex share its
// projection, and returns the draw's bounds in inclusive pixels. Without vertices the result stays
// inverted, which ChooseTiles takes as nothing to fit.
Rect DrawContext::ProjectSlots()
{
    const std::size_t s = static_cast<std::size_t>(stride);
    const auto n = static_cast<std::uint32_t>(e.vertices_.size() / s);
    std::vector<ProjectedVertex>& out = e.projected_;
    out.resize(n);
    constexpr std::uint32_t kChunk = 2048;
    const std::uint32_t chunks = (n + kChunk - 1) / kChunk;
    // Each chunk's bounds in inclusive pixels; a vertex setup cannot take (clipped, behind
    // the eye) may put a primitive anywhere in the drawable rectangle.
    const Rect anywhere{rect.left, rect.top, rect.right - 1, rect.bottom - 1};
    std::vector<Rect>& bounds = e.chunkBounds_;
    bounds.assign(chunks, Rect{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN});
    auto job = [&](std::uint32_t chunk, unsigned) {
        Rect& r = bounds[chunk];
        for (std::uint32_t i = chunk * kChunk; i < std::min(n, (chunk + 1) * kChunk); ++i) {
            const float* v = &e.vertices_[i * s];
            ProjectedVertex& p = out[i];
            p.outcode = Outcode(v);
            // If the outcode is not zero the position is not written and may be left from an
            // earlier draw, so readers must check the outcode or onScreen first.
            p.onScreen = p.outcode == 0 && ProjectVertex(v, &p);
            if (!p.onScreen) {
                r = anywhere;
                continue;
            }
            // Shifting by 8 rounds down to the pixel, also for negative positions. The extra pixel
            // on the far side covers the half pixel that multisampling can add: 2637 gives columns
            // 10 to 11.
            const auto x = static_cast<std::int32_t>(p.fx >> 8), y = static_cast<std::int32_t>(p.fy >> 8);
            r = {std::min(r.left, x), std::min(r.top, y), std::max(r.right, x + 1), std::max(r.bottom, y + 1)};
        }
    };
    if (chunks > 1)
        e.pool_.ParallelFor(chunks, job);
    else if (chunks == 1)
        job(0, 0);
    Rect all{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (const Rect& r : bounds)
        all = {std::min(all.left, r.left), std::min(all.top, r.top), std::max(all.right, r.right),
               std::max(all.bottom, r.bottom)};
    return {std::max(all.left, anywhere.left), std::max(all.top, anywhere.top), std::min(all.right, anywhere.right),
            std::min(all.bottom, anywhere.bottom)};
}

// Picks the cheapest way for a solid triangle: dropped if all corners are beyond one plane,
// clipped if some corner is outside, otherwise set up straight from the stored projections.
void DrawContext::SolidTriangle(Sink& sink, std::uint32_t s0, std::uint32_t s1, std::uint32_t s2)
{
    const ProjectedVertex &p0 = e.projected_[s0], &p1 = e.projected_[s1], &p2 = e.projected_[s2];
    if (p0.outcode & p1.outcode & p2.outcode)
        return;
    const std::size_t s = static_cast<std::size_t>(stride);
    const float *v0 = &e.vertices_[s0 * s], *v1 = &e.vertices_[s1 * s], *v2 = &e.vertices_[s2 * s];
    if (p0.outcode | p1.outcode | p2.outcode)
        ClipTriangle(sink, v0, v1, v2, p0.outcode | p1.outcode | p2.outcode);
    else if (p0.onScreen && p1.onScreen && p2.onScreen)
        SetupProjected(sink, v0, v1, v2, p0, p1, p2, v0);
}

// For corners made by clipping, which have no entry in e.projected_. If one corner cannot be
// projected, the triangle is dropped.
void DrawContext::SetupTriangle(Sink& sink, const float* v0, const float* v1, const float* v2, const float* provoking)
{
    ProjectedVertex p[3];
    if (ProjectVertex(v0, &p[0]) && ProjectVertex(v1, &p[1]) && ProjectVertex(v2, &p[2]))
        SetupProjected(sink, v0, v1, v2, p[0], p[1], p[2], provoking);
}

// Culls, then writes one triangle's edge functions, bounds and planes to the sink. The integer
// area decides culling and winding, so both agree exactly with the snapped edges. `provoking` is
// separate from v0 because clipping can replace the first corner.
void DrawContext::SetupProjected(Sink& sink, const float* v0, const float* v1, const float* v2, const ProjectedVertex& p0,
                                 const ProjectedVertex& p1, const ProjectedVertex& p2, const float* provoking)
{
    const float* v[3] = {v0, v1, v2};
    ProjectedVertex p[3] = {p0, p1, p2};
    std::int64_t area = (p[1].fx - p[0].fx) * (p[2].fy - p[0].fy) - (p[2].fx - p[0].fx) * (p[1].fy - p[0].fy);
    if (area == 0)
        return;
    bool back = area < 0;  // counter-clockwise on the y-down screen
    if ((d.state.cullMode == CULL_CCW && back) || (d.state.cullMode == CULL_CW && !back))
        return;
    // Swapping two corners makes every triangle clockwise, so the inside of each edge is positive
    // from here on. Points and vertex data must be swapped together or the attributes would land
    // on the wrong corners.
    if (back) {
        std::swap(p[1], p[2]);
        std::swap(v[1], v[2]);
        area = -area;
    }
    // Built where it stays: a copy of one assembled field by field waits on its stores.
    Primitive& prim = sink.prims.emplace_back();
    prim.kind = Primitive::Triangle;
    prim.backFacing = back;
    std::int64_t minX = INT64_MAX, minY = INT64_MAX, maxX = INT64_MIN, maxY = INT64_MIN;
    for (int i = 0; i < 3; ++i) {
        const ProjectedVertex& a = p[i];
        const ProjectedVertex& b = p[(i + 1) % 3];
        std::int64_t dx = b.fx - a.fx, dy = b.fy - a.fy;
        // The edge function is A * (X - a.fx) + B * (Y - a.fy) in 1/256 pixel units. Pixel x is
        // sampled at X = 256 * x, hence the factor 256 on the two coefficients.
        std::int64_t A = -dy, B = dx;
        bool topLeft = dy < 0 || (dy == 0 && dx > 0);
        prim.a[i] = A * 256;
        prim.b[i] = B * 256;
        // The fill rule: an edge that is not top or left loses 1, so a point exactly on it gives
        // -1 and fails a test for >= 0. The edge from (4,0) to (0,4) has c = 1048575; at pixel
        // (2,2) the other terms sum to -1048576, so the pixel is left to the neighbouring
        // triangle.
        prim.c[i] = -(A * a.fx + B * a.fy) - (topLeft ? 0 : 1);
        minX = std::min(minX, a.fx);
        maxX = std::max(maxX, a.fx);
        minY = std::min(minY, a.fy);
        maxY = std::max(maxY, a.fy);
    }
    // Pixels whose centre (or, multisampled, one of whose samples: 8/16 before the centre
    // to 7/16 after it) may lie inside.
    const std::int64_t before = sampleSpread ? 128 : 0, after = sampleSpread ? 112 : 0;
    // Minimum bounds round up and maximum bounds round down to pixel centres: 2637 gives a minimum
    // of 11, or 10 when the samples are spread, as (2637 - 112 + 255) / 256 rounds down to 10.
    prim.minX = static_cast<std::int32_t>(std::max<std::int64_t>(FloorDiv(minX - after + 255, 256), rect.left));
    prim.minY = static_cast<std::int32_t>(std::max<std::int64_t>(FloorDiv(minY - after + 255, 256), rect.top));
    prim.maxX = static_cast<std::int32_t>(std::min<std::int64_t>(FloorDiv(maxX + before, 256), rect.right - 1));
    prim.maxY = static_cast<std::int32_t>(std::min<std::int64_t>(FloorDiv(maxY + before, 256), rect.bottom - 1));
    if (prim.minX > prim.maxX || prim.minY > prim.maxY) {
        // Nothing has been added to sink.planes yet, so taking the primitive back leaves the sink
        // as it was.
        sink.prims.pop_back();
        return;
    }
    prim.x0 = p[0].x;
    prim.y0 = p[0].y;
    // With the same 1/w at all three corners, plain linear interpolation is already correct, and
    // the varyings are stored without the factor q.
    prim.perspective = !(p[0].q == p[1].q && p[1].q == p[2].q);
    // Kept as an offset because the resize below may move the array. The order is depth, then 1/w,
    // then four planes per varying, so component c of varying k is at 2 + 4 * k + c.
    prim.planes = static_cast<std::uint32_t>(sink.planes.size());
    // Every plane has its place; those of components the pixel program never reads stay
    // zero.
    sink.planes.resize(sink.planes.size() + 2 + 4 * static_cast<std::size_t>(varyingCount));
    Plane* out = sink.planes.data() + prim.planes;

    // The area is in units of 1/256 by 1/256 pixel, and 65536 = 256 * 256 brings it back to
    // pixels, the unit MakePlane works in.
    float invDet = 65536.0f / static_cast<float>(area);
    Plane z = MakePlane(p, p[0].z, p[1].z, p[2].z, invDet);
    const PipelineState& st = d.state;
    if (key.depthTest && (st.depthBias != 0.0f || st.slopeScaleDepthBias != 0.0f))
        z.base += st.depthBias + st.slopeScaleDepthBias * std::max(std::fabs(z.dx), std::fabs(z.dy));
    out[0] = z;
    out[1] = MakePlane(p, p[0].q, p[1].q, p[2].q, invDet);
    const float q0 = prim.perspective ? p[0].q : 1.0f, q1 = prim.perspective ? p[1].q : 1.0f,
                q2 = prim.perspective ? p[2].q : 1.0f;
    for (int k = 0; k < varyingCount; ++k)
        for (int c = 0; c < 4; ++c) {
            if (!(varyingRead[k] & (1u << c)))
                continue;
            const int at = 4 + 4 * k + c;
            // Value times q is linear on the screen where the value itself is not, so dividing by
            // the interpolated q gives the value back. Flat varyings take the provoking vertex's
            // value as it is, without q.
            out[2 + 4 * k + c] = varying[k].flat ? Plane{provoking[at], 0.0f, 0.0f}
                                                 : MakePlane(p, v[0][at] * q0, v[1][at] * q1, v[2][at] * q2, invDet);
        }
}

// Clips the segment by narrowing the range t0 to t1 of its parameter, then interpolates whole
// vertices once at the end.
void DrawContext::Line(Sink& sink, const float* v0, const float* v1)
{
    std::uint32_t c0 = Outcode(v0), c1 = Outcode(v1);
    if (c0 & c1)
        return;
    std::size_t s = static_cast<std::size_t>(stride);
    if ((c0 | c1) == 0) {
        SetupLine(sink, v0, v1);
        return;
    }
    float t0 = 0.0f, t1 = 1.0f;
    for (int plane = 0; plane < 12; ++plane) {
        if (!((c0 | c1) & (1u << plane)))
            continue;
        float da = PlaneDistance(v0, plane), db = PlaneDistance(v1, plane);
        if (da < 0 && db < 0)
            return;
        // Used only when exactly one end is outside, where da and db differ. Distances -1 and 3
        // give t = 0.25, and since the start is the outside end, t0 rises to 0.25. Bit 4 may come
        // from w alone, with both distances inside; then neither limit moves.
        float t = da / (da - db);
        if (da < 0)
            t0 = std::max(t0, t);
        else if (db < 0)
            t1 = std::min(t1, t);
    }
    // The line enters one plane's inside only after it has left another's, so no part of it is
    // visible.
    if (t0 >= t1)
        return;
    float a[kMaxStride], b[kMaxStride];
    for (std::size_t k = 0; k < s; ++k) {
        a[k] = v0[k] + (v1[k] - v0[k]) * t0;
        b[k] = v0[k] + (v1[k] - v0[k]) * t1;
    }
    SetupLine(sink, a, b);
}

// Describes a line by its slope along the longer axis, with one step per pixel on that axis.
// Unlike triangles, the end points are not snapped.
void DrawContext::SetupLine(Sink& sink, const float* v0, const float* v1)
{
    const float* v[2] = {v0, v1};
    ProjectedVertex p[2];
    for (int i = 0; i < 2; ++i) {
        if (!(v[i][3] > 0.0f) && !pretransformed)
            return;
        Project(v[i], &p[i].x, &p[i].y, &p[i].z, &p[i].q);
        if (!(std::fabs(p[i].x) < 1e6f && std::fabs(p[i].y) < 1e6f))
            return;
    }
    float dx = p[1].x - p[0].x, dy = p[1].y - p[0].y;
    Primitive prim;
    prim.kind = Primitive::Line;
    prim.xMajor = std::fabs(dx) >= std::fabs(dy);
    float m0 = prim.xMajor ? p[0].x : p[0].y, m1 = prim.xMajor ? p[1].x : p[1].y;
    float n0 = prim.xMajor ? p[0].y : p[0].x, n1 = prim.xMajor ? p[1].y : p[1].x;
    float dm = m1 - m0;
    // The major axis has the larger extent, so zero here means both ends coincide.
    if (dm == 0.0f)
        return;
    prim.lineSlope = (n1 - n0) / dm;
    // The minor coordinate at major coordinate 0, so that a pixel follows from its own position.
    // From (2,1) to (6,3) the slope is 0.5 and the intercept 0; column 3 gives 1.5, which rounds
    // to row 2.
    prim.lineIntercept = n0 - prim.lineSlope * m0;
    float lo = std::ceil(std::min(m0, m1)), hi = std::floor(std::max(m0, m1));
    if (!d.state.lastPixel) {
        // The last pixel is that of the second vertex.
        if (m1 >= m0 && hi == m1)
            hi -= 1.0f;
        if (m1 < m0 && lo == m1)
            lo += 1.0f;
    }
    if (lo > hi)
        return;
    prim.lineStart = lo;
    prim.lineEnd = hi;
    // A straight line has its extreme minor positions at its two ends, so these two roundings
    // bound all the pixels between.
    float nLo = std::floor(prim.lineSlope * lo + prim.lineIntercept + 0.5f);
    float nHi = std::floor(prim.lineSlope * hi + prim.lineIntercept + 0.5f);
    float mnLo = std::min(nLo, nHi), mnHi = std::max(nLo, nHi);
    float bx0 = prim.xMajor ? lo : mnLo, bx1 = prim.xMajor ? hi : mnHi;
    float by0 = prim.xMajor ? mnLo : lo, by1 = prim.xMajor ? mnHi : hi;
    // Only the box is cut to the drawable rectangle; lineStart and lineEnd keep the full range.
    prim.minX = std::max(static_cast<std::int32_t>(bx0), rect.left);
    prim.maxX = std::min(static_cast<std::int32_t>(bx1), rect.right - 1);
    prim.minY = std::max(static_cast<std::int32_t>(by0), rect.top);
    prim.maxY = std::min(static_cast<std::int32_t>(by1), rect.bottom - 1);
    if (prim.minX > prim.maxX || prim.minY > prim.maxY)
        return;
    prim.x0 = p[0].x;
    prim.y0 = p[0].y;
    prim.perspective = p[0].q != p[1].q;
    prim.planes = static_cast<std::uint32_t>(sink.planes.size());
    // Values vary along the major axis only.
    auto plane = [&](float f0, float f1) {
        float g = (f1 - f0) / dm;
        return prim.xMajor ? Plane{f0, g, 0.0f} : Plane{f0, 0.0f, g};
    };
    sink.planes.push_back(plane(p[0].z, p[1].z));
    sink.planes.push_back(plane(p[0].q, p[1].q));
    for (int k = 0; k < varyingCount; ++k)
        for (int c = 0; c < 4; ++c) {
            int at = 4 + 4 * k + c;
            if (varying[k].flat) {
                // The first vertex leads, and its value is stored without the factor q.
                sink.planes.push_back(Plane{v0[at], 0.0f, 0.0f});
                continue;
            }
            float s0 = prim.perspective ? p[0].q : 1.0f, s1 = prim.perspective ? p[1].q : 1.0f;
            sink.planes.push_back(plane(v0[at] * s0, v1[at] * s1));
        }
    sink.prims.push_back(prim);
}

// A point is kept or dropped whole by its centre: no clipping takes place, even if part of its
// square would still be in view.
void DrawContext::Point(Sink& sink, const float* v)
{
    if (Outcode(v))
        return;
    ProjectedVertex p;
    Project(v, &p.x, &p.y, &p.z, &p.q);
    if (!(std::fabs(p.x) < 1e6f && std::fabs(p.y) < 1e6f))
        return;
    // The size follows the position and varyings in the vertex. std::clamp returns NaN unchanged,
    // since its comparisons are false, so the test below is still needed.
    float size = std::clamp(v[4 + 4 * varyingCount], 1.0f, 8192.0f);
    if (!(size == size))
        size = 1.0f;
    Primitive prim;
    prim.kind = Primitive::Point;
    float half = size * 0.5f;
    // The square is half open: its left and top borders count, its right and bottom ones do not.
    // At x = 10 with size 4 it covers ceil(8) = 8 to ceil(12) - 1 = 11, exactly four columns.
    prim.minX = std::max(static_cast<std::int32_t>(std::ceil(p.x - half)), rect.left);
    prim.minY = std::max(static_cast<std::int32_t>(std::ceil(p.y - half)), rect.top);
    prim.maxX = std::min(static_cast<std::int32_t>(std::ceil(p.x + half)) - 1, rect.right - 1);
    prim.maxY = std::min(static_cast<std::int32_t>(std::ceil(p.y + half)) - 1, rect.bottom - 1);
    if (prim.minX > prim.maxX || prim.minY > prim.maxY)
        return;
    prim.x0 = p.x;
    prim.y0 = p.y;
    prim.planes = static_cast<std::uint32_t>(sink.planes.size());
    sink.planes.push_back(Plane{p.z, 0.0f, 0.0f});
    // All planes of a point are constant, so 1/w is simply 1 and the varyings go in without it.
    // The plane order is the same as for triangles and lines.
    sink.planes.push_back(Plane{1.0f, 0.0f, 0.0f});
    for (int k = 0; k < varyingCount; ++k)
        for (int c = 0; c < 4; ++c)
            sink.planes.push_back(Plane{v[4 + 4 * k + c], 0.0f, 0.0f});
    sink.prims.push_back(prim);
}

namespace {

// Whether an edge of triangle p is negative at every pixel of [xa, xb] x [ya, yb]: its
// largest value there is at the corner its gradient points to. With `spread`, at every
// sample position too: none is more than half a pixel from its centre in x and in y.
bool OutsideAnEdge(const Primitive& p, std::int32_t xa, std::int32_t xb, std::int32_t ya, std::int32_t yb, bool spread)
{
    for (int k = 0; k < 3; ++k) {
        const std::int64_t x = p.a[k] > 0 ? xb : xa, y = p.b[k] > 0 ? yb : ya;
        // Moving half a pixel in x and in y changes the edge value by at most half of |a| + |b|.
        const std::int64_t slack = spread ? (std::llabs(p.a[k]) + std::llabs(p.b[k])) / 2 : 0;
        if (p.a[k] * x + p.b[k] * y + p.c[k] + slack < 0)
            return true;
    }
    return false;
}

}  // namespace

// Sets the tile size and the grid, which covers the whole target and not just the draw's bounds.
// With 8 workers, a draw that spans fewer than 32 normal tiles gets the small ones. Inverted
// bounds leave the size alone.
void DrawContext::ChooseTiles(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1)
{
    // Few tiles spanned: smaller ones, so that every worker gets some.
    if (e.pool_.size() > 1 && x0 <= x1 && y0 <= y1) {
        const std::int64_t spanned = static_cast<std::int64_t>(x1 / kTileSize - x0 / kTileSize + 1) *
                                     (y1 / kTileSize - y0 / kTileSize + 1);
        if (spanned < 4 * static_cast<std::int64_t>(e.pool_.size()))
            tileSize = kSmallTileSize;
    }
    const auto ts = static_cast<std::uint32_t>(tileSize);
    tilesX = (targetWidth + ts - 1) / ts;
    tilesY = (targetHeight + ts - 1) / ts;
}

// Writes to the given sink alone, so chunks can list in parallel. Entries hold the primitive's
// index within its chunk; Bin adds the chunk's base.
void DrawContext::ListTiles(Sink& sink) const
{
    const std::int32_t ts = tileSize;
    static_assert(std::has_single_bit(unsigned{kTileSize}) && std::has_single_bit(unsigned{kSmallTileSize}));
    const int tileShift = std::countr_zero(static_cast<unsigned>(ts));
    sink.tiles.clear();
    for (std::uint32_t i = 0; i < sink.prims.size(); ++i) {
        const Primitive& p = sink.prims[i];
        const bool triangle = p.kind == Primitive::Triangle;
        // Bounds are not negative and tiles a power of two: shifts, held apart from
        // the stores of the list.
        const std::int32_t tx0 = p.minX >> tileShift, tx1 = p.maxX >> tileShift;
        const std::int32_t ty0 = p.minY >> tileShift, ty1 = p.maxY >> tileShift;
        for (std::int32_t ty = ty0; ty <= ty1; ++ty) {
            const std::int32_t ya = std::max(p.minY, ty * ts), yb = std::min(p.maxY, ty * ts + ts - 1);
            for (std::int32_t tx = tx0; tx <= tx1; ++tx) {
                const std::int32_t xa = std::max(p.minX, tx * ts), xb = std::min(p.maxX, tx * ts + ts - 1);
                // A tile where one edge is negative at every pixel holds none of the
                // triangle (long slivers cross many tiles of their box).
                if (triangle && OutsideAnEdge(p, xa, xb, ya, yb, sampleSpread))
                    continue;
                const auto t = static_cast<std::uint32_t>(ty) * tilesX + static_cast<std::uint32_t>(tx);
                // Each tile's share of the primitive's bounding box estimates its work.
                sink.tiles.push_back({t, i, static_cast<std::uint32_t>((xb - xa + 1) * (yb - ya + 1) + 16)});
            }
        }
    }
}

// Merges the chunks' lists into e.binned_, where tile t owns the entries from start[t] up to
// start[t + 1], and then orders the tiles that have work.
void DrawContext::Bin()
{
    const std::uint32_t chunks = e.chunkCount_;
    auto& sinks = e.sinks_;
    if (!tilesListed) {
        // Here the bounds come from the finished primitives, as no projection pass has run for
        // this draw.
        std::int32_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN;
        for (std::uint32_t c = 0; c < chunks; ++c)
            if (!sinks[c].prims.empty()) {
                x0 = std::min(x0, sinks[c].minX);
                y0 = std::min(y0, sinks[c].minY);
                x1 = std::max(x1, sinks[c].maxX);
                y1 = std::max(y1, sinks[c].maxY);
            }
        ChooseTiles(x0, y0, x1, y1);
        // Each chunk lists the tiles of its primitives in parallel...
        auto list = [&](std::uint32_t c, unsigned) { ListTiles(sinks[c]); };
        if (chunks > 1)
            e.pool_.ParallelFor(chunks, list);
        else if (chunks == 1)
            list(0, 0);
    }
    const std::size_t tileCount = static_cast<std::size_t>(tilesX) * tilesY;
    // ...then the lists are sorted by tile, keeping the chunks' order (so each tile's
    // primitives stay in submission order): count, offsets, place.
    auto& cost = e.tileCost_;
    auto& start = e.tileStart_;
    auto& fill = e.tileFill_;
    cost.assign(tileCount, 0);
    start.assign(tileCount + 1, 0);
    for (std::uint32_t c = 0; c < chunks; ++c)
        for (const Sink::TileEntry& entry : sinks[c].tiles) {
            // Counting one place further on lets the running sum turn counts into offsets: tiles
            // with 2, 0 and 3 entries end as 0, 2, 2, 5.
            ++start[entry.tile + 1];
            cost[entry.tile] += entry.cost;
        }
    for (std::size_t t = 0; t < tileCount; ++t)
        start[t + 1] += start[t];
    // A second copy serves as each tile's write position, so that start still holds the ranges
    // after the entries are placed.
    fill.assign(start.begin(), start.end() - 1);
    e.binned_.resize(start[tileCount]);
    const std::uint32_t* base = e.chunkPrimitiveBase_.data();
    for (std::uint32_t c = 0; c < chunks; ++c)
        for (const Sink::TileEntry& entry : sinks[c].tiles)
            e.binned_[fill[entry.tile]++] = base[c] + entry.primitive;
    e.activeTiles_.clear();
    for (std::uint32_t t = 0; t < tileCount; ++t)
        if (cost[t])
            e.activeTiles_.push_back(t);
    // The costliest tiles are handed out first, so the draw does not end waiting on one
    // that started last. Tiles are independent: the order changes no pixel.
    std::sort(e.activeTiles_.begin(), e.activeTiles_.end(),
              [&](std::uint32_t a, std::uint32_t b) { return cost[a] != cost[b] ? cost[a] > cost[b] : a < b; });
}

}  // namespace raster
