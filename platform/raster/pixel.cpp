// Tiles: coverage of 4x4 blocks, interpolation, the pixel program and the per-pixel
// operations in Direct3D 9 order (alpha test, depth/stencil, blending, write mask).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "raster/d3d_values.h"
#include "raster/draw_context.h"

namespace raster {

using namespace d3d;

namespace {

struct LaneTable {
    std::int32_t x[kLanes], y[kLanes];
    float fx[kLanes], fy[kLanes];
    LaneTable()
    {
        for (int yy = 0; yy < 4; ++yy)
            for (int xx = 0; xx < 4; ++xx) {
                int l = LaneOf(xx, yy);
                x[l] = xx;
                y[l] = yy;
                fx[l] = static_cast<float>(xx);
                fy[l] = static_cast<float>(yy);
            }
    }
};
const LaneTable kLane;

template <typename T>
inline bool Test(std::uint32_t func, T a, T b)
{
    switch (func) {
    case CMP_NEVER: return false;
    case CMP_LESS: return a < b;
    case CMP_EQUAL: return a == b;
    case CMP_LESSEQUAL: return a <= b;
    case CMP_GREATER: return a > b;
    case CMP_NOTEQUAL: return a != b;
    case CMP_GREATEREQUAL: return a >= b;
    default: return true;
    }
}

inline std::uint32_t ApplyStencilOp(std::uint32_t op, std::uint32_t s, std::uint32_t ref, std::uint32_t max)
{
    switch (op) {
    case STENCILOP_ZERO: return 0;
    case STENCILOP_REPLACE: return ref & max;
    case STENCILOP_INCRSAT: return s < max ? s + 1 : max;
    case STENCILOP_DECRSAT: return s > 0 ? s - 1 : 0;
    case STENCILOP_INVERT: return ~s & max;
    case STENCILOP_INCR: return (s + 1) & max;
    case STENCILOP_DECR: return (s - 1) & max;
    default: return s;
    }
}

// Clamp to [0, 1], NaN to 0, in a form the vectorizer maps to max and min.
inline float Clamp01(float x)
{
    x = x > 0.0f ? x : 0.0f;
    return x < 1.0f ? x : 1.0f;
}

inline void Eval(const Plane& p, float ox, float oy, float* __restrict out)
{
    const float dx = p.dx, dy = p.dy;
    const float base = p.base + dx * ox + dy * oy;
    for (int i = 0; i < kLanes; ++i)
        out[i] = base + dx * kLane.fx[i] + dy * kLane.fy[i];
}

}  // namespace

void DrawContext::ShadeTiles()
{
    const std::vector<std::uint32_t>& tiles = e.activeTiles_;
    if (tiles.empty())
        return;
    std::uint64_t work = 0;
    for (const Primitive& p : e.primitives_)
        work += static_cast<std::uint64_t>(p.maxX - p.minX + 1) * static_cast<std::uint64_t>(p.maxY - p.minY + 1);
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
    auto tx = static_cast<std::int32_t>(tile % tilesX), ty = static_cast<std::int32_t>(tile / tilesX);
    Rect t{tx * kTileSize, ty * kTileSize, tx * kTileSize + kTileSize - 1, ty * kTileSize + kTileSize - 1};
    for (std::uint32_t index : e.bins_[tile]) {
        const Primitive& p = e.primitives_[index];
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

void DrawContext::RasterizeTriangle(const Primitive& p, const Rect& area, Worker& w)
{
    std::int64_t off[3][kLanes], minOff[3], maxOff[3];
    for (int e3 = 0; e3 < 3; ++e3) {
        minOff[e3] = INT64_MAX;
        maxOff[e3] = INT64_MIN;
        for (int i = 0; i < kLanes; ++i) {
            off[e3][i] = p.a[e3] * kLane.x[i] + p.b[e3] * kLane.y[i];
            minOff[e3] = std::min(minOff[e3], off[e3][i]);
            maxOff[e3] = std::max(maxOff[e3], off[e3][i]);
        }
    }
    std::uint32_t mask[kLanes];
    for (std::int32_t by = area.top & ~3; by <= area.bottom; by += 4) {
        bool rowEdge = by < area.top || by + 3 > area.bottom;
        for (std::int32_t bx = area.left & ~3; bx <= area.right; bx += 4) {
            std::int64_t eb[3];
            bool reject = false, full = true;
            for (int k = 0; k < 3; ++k) {
                eb[k] = p.a[k] * bx + p.b[k] * by + p.c[k];
                reject |= eb[k] + maxOff[k] < 0;
                full &= eb[k] + minOff[k] >= 0;
            }
            if (reject)
                continue;
            bool edge = rowEdge || bx < area.left || bx + 3 > area.right;
            std::uint32_t any = 0;
            for (int i = 0; i < kLanes; ++i) {
                bool in = full || (eb[0] + off[0][i] >= 0 && eb[1] + off[1][i] >= 0 && eb[2] + off[2][i] >= 0);
                if (edge) {
                    std::int32_t x = bx + kLane.x[i], y = by + kLane.y[i];
                    in = in && x >= area.left && x <= area.right && y >= area.top && y <= area.bottom;
                }
                mask[i] = in ? ~0u : 0u;
                any |= mask[i];
            }
            if (any)
                ShadeBlock(p, bx, by, mask, w);
        }
    }
}

void DrawContext::RasterizeLineOrPoint(const Primitive& p, const Rect& area, Worker& w)
{
    std::uint32_t mask[kLanes];
    for (std::int32_t by = area.top & ~3; by <= area.bottom; by += 4)
        for (std::int32_t bx = area.left & ~3; bx <= area.right; bx += 4) {
            std::uint32_t any = 0;
            for (int i = 0; i < kLanes; ++i) {
                std::int32_t x = bx + kLane.x[i], y = by + kLane.y[i];
                bool in = x >= area.left && x <= area.right && y >= area.top && y <= area.bottom;
                if (in && p.kind == Primitive::Line) {
                    float major = static_cast<float>(p.xMajor ? x : y);
                    float minor = static_cast<float>(p.xMajor ? y : x);
                    in = major >= p.lineStart && major <= p.lineEnd &&
                         std::floor(p.lineSlope * major + p.lineIntercept + 0.5f) == minor;
                }
                mask[i] = in ? ~0u : 0u;
                any |= mask[i];
            }
            if (any)
                ShadeBlock(p, bx, by, mask, w);
        }
}

namespace {

// Depth and stencil of one pixel, read and written in the buffer's format.
struct DepthAccess {
    std::uint32_t format;
    std::uint8_t* bits;
    std::uint32_t pitch;
    std::uint32_t stencilMax;

    void Read(std::int32_t x, std::int32_t y, std::uint32_t* z, float* zf, std::uint32_t* s) const
    {
        std::uint8_t* p = bits + static_cast<std::size_t>(y) * pitch;
        switch (format) {
        case FMT_D16: case FMT_D16_LOCKABLE: {
            std::uint16_t v;
            std::memcpy(&v, p + 2 * x, 2);
            *z = v;
            *s = 0;
            break;
        }
        case FMT_D15S1: {
            std::uint16_t v;
            std::memcpy(&v, p + 2 * x, 2);
            *z = v >> 1;
            *s = v & 1;
            break;
        }
        case FMT_D32: std::memcpy(z, p + 4 * x, 4); *s = 0; break;
        case FMT_D32F_LOCKABLE: std::memcpy(zf, p + 4 * x, 4); *s = 0; break;
        default: {
            std::uint32_t v;
            std::memcpy(&v, p + 4 * x, 4);
            *z = v >> 8;
            *s = v & stencilMax;
            break;
        }
        }
    }

    void Write(std::int32_t x, std::int32_t y, bool writeZ, std::uint32_t z, float zf, bool writeS, std::uint32_t s,
               std::uint32_t writeMask) const
    {
        std::uint8_t* p = bits + static_cast<std::size_t>(y) * pitch;
        switch (format) {
        case FMT_D16: case FMT_D16_LOCKABLE:
            if (writeZ) {
                auto v = static_cast<std::uint16_t>(z);
                std::memcpy(p + 2 * x, &v, 2);
            }
            break;
        case FMT_D15S1: {
            std::uint16_t v;
            std::memcpy(&v, p + 2 * x, 2);
            if (writeZ)
                v = static_cast<std::uint16_t>((v & 1) | (z << 1));
            if (writeS)
                v = static_cast<std::uint16_t>((v & ~(writeMask & 1)) | (s & writeMask & 1));
            std::memcpy(p + 2 * x, &v, 2);
            break;
        }
        case FMT_D32:
            if (writeZ)
                std::memcpy(p + 4 * x, &z, 4);
            break;
        case FMT_D32F_LOCKABLE:
            if (writeZ)
                std::memcpy(p + 4 * x, &zf, 4);
            break;
        default: {
            std::uint32_t v;
            std::memcpy(&v, p + 4 * x, 4);
            if (writeZ)
                v = (v & 0xFF) | (z << 8);
            if (writeS) {
                std::uint32_t m = writeMask & stencilMax;
                v = (v & ~m) | (s & m);
            }
            std::memcpy(p + 4 * x, &v, 4);
            break;
        }
        }
    }
};

}  // namespace

namespace {

// Depth test and write without stencil, per buffer format and comparison: the common
// case, with nothing decided per pixel.
struct DepthU16 {
    using T = std::uint16_t;
    static std::uint32_t Get(const std::uint8_t* p) { std::uint16_t v; std::memcpy(&v, p, 2); return v; }
    static void Put(std::uint8_t* p, std::uint32_t z) { auto v = static_cast<std::uint16_t>(z); std::memcpy(p, &v, 2); }
    static constexpr int kBytes = 2;
};
struct DepthD24 {
    static std::uint32_t Get(const std::uint8_t* p) { std::uint32_t v; std::memcpy(&v, p, 4); return v >> 8; }
    static void Put(std::uint8_t* p, std::uint32_t z)
    {
        std::uint32_t v;
        std::memcpy(&v, p, 4);
        v = (v & 0xFF) | (z << 8);
        std::memcpy(p, &v, 4);
    }
    static constexpr int kBytes = 4;
};
struct DepthU32 {
    static std::uint32_t Get(const std::uint8_t* p) { std::uint32_t v; std::memcpy(&v, p, 4); return v; }
    static void Put(std::uint8_t* p, std::uint32_t z) { std::memcpy(p, &z, 4); }
    static constexpr int kBytes = 4;
};

template <class Z, class Cmp>
void DepthOnly(std::uint8_t* base, std::uint32_t pitch, const std::uint32_t* zq, std::uint32_t* mask, bool write)
{
    for (int i = 0; i < kLanes; ++i) {
        if (!mask[i])
            continue;
        std::uint8_t* p = base + static_cast<std::size_t>(kLane.y[i]) * pitch + static_cast<std::size_t>(kLane.x[i]) * Z::kBytes;
        if (!Cmp()(zq[i], Z::Get(p))) {
            mask[i] = 0;
            continue;
        }
        if (write)
            Z::Put(p, zq[i]);
    }
}

template <class Z>
void DepthOnlyFor(std::uint32_t func, std::uint8_t* base, std::uint32_t pitch, const std::uint32_t* zq,
                  std::uint32_t* mask, bool write)
{
    switch (func) {
    case CMP_NEVER: for (int i = 0; i < kLanes; ++i) mask[i] = 0; break;
    case CMP_LESS: DepthOnly<Z, std::less<std::uint32_t>>(base, pitch, zq, mask, write); break;
    case CMP_EQUAL: DepthOnly<Z, std::equal_to<std::uint32_t>>(base, pitch, zq, mask, write); break;
    case CMP_LESSEQUAL: DepthOnly<Z, std::less_equal<std::uint32_t>>(base, pitch, zq, mask, write); break;
    case CMP_GREATER: DepthOnly<Z, std::greater<std::uint32_t>>(base, pitch, zq, mask, write); break;
    case CMP_NOTEQUAL: DepthOnly<Z, std::not_equal_to<std::uint32_t>>(base, pitch, zq, mask, write); break;
    case CMP_GREATEREQUAL: DepthOnly<Z, std::greater_equal<std::uint32_t>>(base, pitch, zq, mask, write); break;
    default: {
        struct Always {
            bool operator()(std::uint32_t, std::uint32_t) const { return true; }
        };
        DepthOnly<Z, Always>(base, pitch, zq, mask, write);
        break;
    }
    }
}

}  // namespace

void DrawContext::ShadeBlock(const Primitive& p, std::int32_t bx, std::int32_t by, std::uint32_t* mask, Worker& w)
{
    Machine& m = w.pixelMachine;
    const Plane* planes = &e.planes_[p.planes];
    float ox = static_cast<float>(bx) - p.x0, oy = static_cast<float>(by) - p.y0;
    float z[kLanes];
    Eval(planes[0], ox, oy, z);
    for (int i = 0; i < kLanes; ++i)
        z[i] = std::clamp(z[i], 0.0f, 1.0f);
    float invQ[kLanes];
    if (p.perspective) {
        Eval(planes[1], ox, oy, invQ);
        for (int i = 0; i < kLanes; ++i)
            invQ[i] = 1.0f / invQ[i];
    }
    for (int k = 0; k < varyingCount; ++k) {
        bool divide = p.perspective && !varying[k].flat;
        for (int c = 0; c < 4; ++c) {
            float* in = m.Input(varyingInput[k], c);
            Eval(planes[2 + 4 * k + c], ox, oy, in);
            if (divide)
                for (int i = 0; i < kLanes; ++i)
                    in[i] *= invQ[i];
        }
    }
    if (usesPosition)
        for (int i = 0; i < kLanes; ++i) {
            m.Position(0)[i] = static_cast<float>(bx + kLane.x[i]);
            m.Position(1)[i] = static_cast<float>(by + kLane.y[i]);
            m.Position(2)[i] = 0.0f;
            m.Position(3)[i] = 0.0f;
        }
    if (usesFace) {
        float f = p.backFacing ? -1.0f : 1.0f;
        for (int i = 0; i < kLanes; ++i)
            m.Face()[i] = f;
    }

    const PipelineState& st = d.state;
    const Surface& ds = d.depthStencil;
    DepthAccess depth{ds.format, ds.bits, ds.pitch, depthInfo ? (1u << depthInfo->stencilBits) - 1 : 0};
    bool floatDepth = ds.format == FMT_D32F_LOCKABLE;
    auto depthStencil = [&](const float* zv) {
        bool back = key.twoSided && p.backFacing;
        std::uint32_t sFunc = back ? st.ccwStencilFunc : st.stencilFunc;
        std::uint32_t sFail = back ? st.ccwStencilFail : st.stencilFail;
        std::uint32_t sZFail = back ? st.ccwStencilZFail : st.stencilZFail;
        std::uint32_t sPass = back ? st.ccwStencilPass : st.stencilPass;
        std::uint32_t smax = depth.stencilMax;
        std::uint32_t ref = st.stencilRef & smax, rmask = st.stencilMask & smax;
        for (int i = 0; i < kLanes; ++i) {
            if (!mask[i])
                continue;
            std::int32_t x = bx + kLane.x[i], y = by + kLane.y[i];
            std::uint32_t oldZ = 0, s = 0;
            float oldZf = 0.0f;
            depth.Read(x, y, &oldZ, &oldZf, &s);
            bool pass = true;
            std::uint32_t newS = s;
            if (key.stencil && !Test(sFunc, ref & rmask, s & rmask)) {
                pass = false;
                newS = ApplyStencilOp(sFail, s, ref, smax);
            }
            std::uint32_t newZ = 0;
            float newZf = zv[i];
            if (pass && key.depthTest) {
                bool zpass;
                if (floatDepth) {
                    zpass = Test(st.zFunc, newZf, oldZf);
                } else {
                    newZ = QuantizeDepth(ds.format, zv[i]);
                    zpass = Test(st.zFunc, newZ, oldZ);
                }
                if (!zpass) {
                    pass = false;
                    if (key.stencil)
                        newS = ApplyStencilOp(sZFail, s, ref, smax);
                }
            }
            if (pass && key.stencil)
                newS = ApplyStencilOp(sPass, s, ref, smax);
            bool writeZ = pass && key.depthWrite;
            bool writeS = key.stencil && newS != s;
            if (writeZ || writeS)
                depth.Write(x, y, writeZ, newZ, newZf, writeS, newS, st.stencilWriteMask);
            if (!pass)
                mask[i] = 0;
        }
    };
    bool depthStage = key.depthTest || key.stencil;
    // Formats with a plain integer depth and no stencil take the specialised loop.
    bool plainDepth = !key.stencil && (ds.format == FMT_D16 || ds.format == FMT_D16_LOCKABLE ||
                                       ds.format == FMT_D24S8 || ds.format == FMT_D24X8 ||
                                       ds.format == FMT_D24X4S4 || ds.format == FMT_D32);
    auto depthTest = [&](const float* zv) {
        if (!plainDepth) {
            depthStencil(zv);
            return;
        }
        std::uint32_t zq[kLanes];
        for (int i = 0; i < kLanes; ++i)
            zq[i] = QuantizeDepth(ds.format, zv[i]);
        std::uint8_t* base = ds.bits + static_cast<std::size_t>(by) * ds.pitch;
        switch (ds.format) {
        case FMT_D16: case FMT_D16_LOCKABLE:
            DepthOnlyFor<DepthU16>(st.zFunc, base + static_cast<std::size_t>(bx) * 2, ds.pitch, zq, mask, key.depthWrite);
            break;
        case FMT_D32:
            DepthOnlyFor<DepthU32>(st.zFunc, base + static_cast<std::size_t>(bx) * 4, ds.pitch, zq, mask, key.depthWrite);
            break;
        default:
            DepthOnlyFor<DepthD24>(st.zFunc, base + static_cast<std::size_t>(bx) * 4, ds.pitch, zq, mask, key.depthWrite);
            break;
        }
    };
    if (depthStage && key.earlyDepth) {
        depthTest(z);
        std::uint32_t any = 0;
        for (int i = 0; i < kLanes; ++i)
            any |= mask[i];
        if (!any)
            return;
    }
    m.Run(true);
    const std::uint32_t* killed = m.killed();
    for (int i = 0; i < kLanes; ++i)
        mask[i] &= ~killed[i];
    if (key.alphaTest) {
        const float* a = m.Output(0, 3);
        for (int i = 0; i < kLanes; ++i)
            if (mask[i] && !Test(st.alphaFunc, ToUnorm(a[i], 255), st.alphaRef & 255))
                mask[i] = 0;
    }
    if (depthStage && !key.earlyDepth) {
        if (d.pixelProgram->writesDepth) {
            const float* dz = m.Depth();
            for (int i = 0; i < kLanes; ++i)
                z[i] = std::clamp(dz[i], 0.0f, 1.0f);
        }
        depthTest(z);
    }

    for (int t = 0; t < kMaxRenderTargets; ++t) {
        if (!(key.colorTargets & (1u << t)))
            continue;
        std::uint32_t wm = t == 0 ? colorWriteMask : 0xF;
        if (wm == 0)
            continue;
        WriteColor(t, bx, by, mask, wm, m);
    }
}

void DrawContext::WriteColor(int t, std::int32_t bx, std::int32_t by, const std::uint32_t* mask, std::uint32_t wm,
                             Machine& m)
{
    const Surface& target = d.colorTargets[t];
    const int bpp = colorBytes[t];
    std::uint8_t* base = target.bits + static_cast<std::size_t>(by) * target.pitch + static_cast<std::size_t>(bx) * bpp;
    const std::size_t* offset = laneOffset[t];
    LaneVector src[4], dst[4], res[4];
    for (int c = 0; c < 4; ++c) {
        const float* o = m.Output(t, c);
        if (floatTarget[t])
            std::memcpy(src[c].v, o, sizeof(LaneVector));
        else
            for (int i = 0; i < kLanes; ++i)
                src[c].v[i] = Clamp01(o[i]);
    }
    bool needDst = key.blend || wm != 0xF;
    const std::uint32_t format = target.format;
    if (needDst) {
        if (format == FMT_A8R8G8B8 || format == FMT_X8R8G8B8) {
            const float k = 1.0f / 255.0f;
            bool alpha = format == FMT_A8R8G8B8;
            for (int i = 0; i < kLanes; ++i) {
                std::uint32_t v;
                std::memcpy(&v, base + offset[i], 4);
                dst[0].v[i] = static_cast<float>((v >> 16) & 0xFF) * k;
                dst[1].v[i] = static_cast<float>((v >> 8) & 0xFF) * k;
                dst[2].v[i] = static_cast<float>(v & 0xFF) * k;
                dst[3].v[i] = alpha ? static_cast<float>(v >> 24) * k : 1.0f;
            }
        } else {
            for (int i = 0; i < kLanes; ++i) {
                float c[4];
                colorFetch[t](target.bits, target.pitch, bx + kLane.x[i], by + kLane.y[i], c);
                for (int k = 0; k < 4; ++k)
                    dst[k].v[i] = c[k];
            }
        }
    }
    if (key.blend) {
        for (int c = 0; c < 4; ++c) {
            LaneVector sf, df;
            BlendFactor(c == 3 ? blendSrcAlpha : blendSrcColor, c, src, dst, &sf);
            BlendFactor(c == 3 ? blendDstAlpha : blendDstColor, c, src, dst, &df);
            const float* s = src[c].v;
            const float* dd = dst[c].v;
            float* r = res[c].v;
            switch (c == 3 ? blendOpAlpha : blendOpColor) {
            case BLENDOP_SUBTRACT: for (int i = 0; i < kLanes; ++i) r[i] = s[i] * sf.v[i] - dd[i] * df.v[i]; break;
            case BLENDOP_REVSUBTRACT: for (int i = 0; i < kLanes; ++i) r[i] = dd[i] * df.v[i] - s[i] * sf.v[i]; break;
            case BLENDOP_MIN: for (int i = 0; i < kLanes; ++i) r[i] = s[i] < dd[i] ? s[i] : dd[i]; break;
            case BLENDOP_MAX: for (int i = 0; i < kLanes; ++i) r[i] = s[i] > dd[i] ? s[i] : dd[i]; break;
            default: for (int i = 0; i < kLanes; ++i) r[i] = s[i] * sf.v[i] + dd[i] * df.v[i]; break;
            }
            if (!floatTarget[t])
                for (int i = 0; i < kLanes; ++i)
                    r[i] = Clamp01(r[i]);
        }
    } else {
        std::memcpy(res, src, sizeof res);
    }
    if (wm != 0xF)
        for (int c = 0; c < 4; ++c)
            if (!(wm & (1u << c)))
                std::memcpy(res[c].v, dst[c].v, sizeof(LaneVector));
    if (format == FMT_A8R8G8B8 || format == FMT_X8R8G8B8) {
        std::uint32_t packed[kLanes];
        std::uint32_t forceAlpha = format == FMT_X8R8G8B8 ? 0xFF000000u : 0u;
        // Values are in [0, 1] here, so a signed conversion (which vectorizes) suffices.
        for (int i = 0; i < kLanes; ++i) {
            auto q = [](float f) { return static_cast<std::uint32_t>(static_cast<std::int32_t>(f * 255.0f + 0.5f)); };
            packed[i] = forceAlpha | (q(res[3].v[i]) << 24) | (q(res[0].v[i]) << 16) | (q(res[1].v[i]) << 8) |
                        q(res[2].v[i]);
        }
        for (int i = 0; i < kLanes; ++i)
            if (mask[i])
                std::memcpy(base + offset[i], &packed[i], 4);
        return;
    }
    for (int i = 0; i < kLanes; ++i) {
        if (!mask[i])
            continue;
        float c[4] = {res[0].v[i], res[1].v[i], res[2].v[i], res[3].v[i]};
        colorStore[t](target.bits, target.pitch, bx + kLane.x[i], by + kLane.y[i], c);
    }
}

void DrawContext::BlendFactor(std::uint32_t f, int c, const LaneVector* s, const LaneVector* d, LaneVector* out) const
{
    float* o = out->v;
    const float* sc = s[c].v;
    const float* sa = s[3].v;
    const float* dc = d[c].v;
    const float* da = d[3].v;
    switch (f) {
    case BLEND_ZERO: for (int i = 0; i < kLanes; ++i) o[i] = 0.0f; break;
    case BLEND_SRCCOLOR: case BLEND_SRCCOLOR2: for (int i = 0; i < kLanes; ++i) o[i] = sc[i]; break;
    case BLEND_INVSRCCOLOR: case BLEND_INVSRCCOLOR2: for (int i = 0; i < kLanes; ++i) o[i] = 1.0f - sc[i]; break;
    case BLEND_SRCALPHA: for (int i = 0; i < kLanes; ++i) o[i] = sa[i]; break;
    case BLEND_INVSRCALPHA: for (int i = 0; i < kLanes; ++i) o[i] = 1.0f - sa[i]; break;
    case BLEND_DESTALPHA: for (int i = 0; i < kLanes; ++i) o[i] = da[i]; break;
    case BLEND_INVDESTALPHA: for (int i = 0; i < kLanes; ++i) o[i] = 1.0f - da[i]; break;
    case BLEND_DESTCOLOR: for (int i = 0; i < kLanes; ++i) o[i] = dc[i]; break;
    case BLEND_INVDESTCOLOR: for (int i = 0; i < kLanes; ++i) o[i] = 1.0f - dc[i]; break;
    case BLEND_SRCALPHASAT:
        for (int i = 0; i < kLanes; ++i)
            o[i] = c == 3 ? 1.0f : (sa[i] < 1.0f - da[i] ? sa[i] : 1.0f - da[i]);
        break;
    case BLEND_BLENDFACTOR: for (int i = 0; i < kLanes; ++i) o[i] = blendFactor[c]; break;
    case BLEND_INVBLENDFACTOR: for (int i = 0; i < kLanes; ++i) o[i] = 1.0f - blendFactor[c]; break;
    default: for (int i = 0; i < kLanes; ++i) o[i] = 1.0f; break;
    }
}

}  // namespace raster
