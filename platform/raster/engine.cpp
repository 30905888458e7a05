// The draw pipeline: vertex stage, primitive assembly, clipping, setup and binning,
// then the tiles are shaded in parallel (raster/pixel.cpp).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>

#include "host/options.h"
#include "raster/d3d_values.h"
#include "raster/draw_context.h"
#include "raster/formats.h"
#include "raster/multisample.h"

namespace raster {

using namespace d3d;

// ---------------------------------------------------------------------------------------
// Renderer

Renderer::Renderer(unsigned threads, Paths paths, Tier tier)
{
    // Zero means "not given": the option is asked first, then the machine. hardware_concurrency
    // may itself answer 0, so the result is raised to at least one thread.
    if (threads == 0)
        threads = platform::GetOptions().rasterThreads;
    if (threads == 0)
        threads = std::max(1u, std::thread::hardware_concurrency());
    // An explicit tier is kept whatever the paths are. This test has to come before the options
    // are read, or a configured compiled tier would end up in a reference renderer.
    if (tier == Tier::FromOptions && paths == Paths::Reference)
        tier = Tier::Interpreter;  // the plainest code throughout
    if (tier == Tier::FromOptions)
        switch (platform::GetOptions().rasterTier) {
        case platform::RasterTier::Interpreter: tier = Tier::Interpreter; break;
        case platform::RasterTier::Compiled: tier = Tier::Compiled; break;
        default: tier = Tier::Tiered; break;
        }
    // The count is capped whatever its source: 128 hardware threads still give 64.
    engine_ = std::make_unique<Engine>(std::min(threads, 64u), paths == Paths::Fast, tier);
}

Renderer::~Renderer() = default;

Result Renderer::Clear(const ClearCall& clear) { return engine_->Clear(clear); }
Result Renderer::Draw(const DrawCall& draw) { return engine_->Draw(draw); }
Result Renderer::Resolve(const Surface& source, const Surface& dest) { return engine_->Resolve(source, dest); }
unsigned Renderer::threadCount() const { return engine_->threads(); }

Engine::Engine(unsigned threads, bool fastPaths, Tier tier) : fast_(fastPaths), tier_(tier), pool_(threads)
{
    // Jobs index workers_ by the worker number the pool hands them, so the two sizes must match.
    // Entry 0 also serves work done without the pool, as in ShadeVertices with a single chunk.
    for (unsigned i = 0; i < pool_.size(); ++i)
        workers_.push_back(std::make_unique<Worker>());
}

namespace {

// Rectangles are half-open, so touching ones do not overlap: [0, 100) with [100, 200) gives left =
// right = 100 and false. On false *r has already been overwritten with an empty or inverted
// rectangle and must not be used as an area.
bool Intersect(Rect* r, const Rect& with)
{
    r->left = std::max(r->left, with.left);
    r->top = std::max(r->top, with.top);
    r->right = std::min(r->right, with.right);
    r->bottom = std::min(r->bottom, with.bottom);
    return r->left < r->right && r->top < r->bottom;
}

Rect ViewportRect(const Viewport& v)
{
    return Rect{static_cast<std::int32_t>(v.x), static_cast<std::int32_t>(v.y),
                static_cast<std::int32_t>(v.x + v.width), static_cast<std::int32_t>(v.y + v.height)};
}

// Words of one depth format: each word becomes (word & keep) | set.
template <typename T>
void MaskRows(const Surface& s, const Rect& r, T keep, T set)
{
    // The rectangle must be non-empty and inside the surface, since nothing is checked here and an
    // inverted width would turn into a huge unsigned count. Words go through memcpy, so rows need
    // no particular alignment. With keep == 0 the old contents do not matter and the rows are
    // filled without being read.
    for (std::int32_t y = r.top; y < r.bottom; ++y) {
        std::uint8_t* row = s.bits + static_cast<std::size_t>(y) * s.pitch + static_cast<std::size_t>(r.left) * sizeof(T);
        const auto n = static_cast<std::size_t>(r.right - r.left);
        if (keep == 0) {
            for (std::size_t x = 0; x < n; ++x)
                std::memcpy(row + x * sizeof(T), &set, sizeof(T));
            continue;
        }
        for (std::size_t x = 0; x < n; ++x) {
            T v;
            std::memcpy(&v, row + x * sizeof(T), sizeof(T));
            v = static_cast<T>((v & keep) | set);
            std::memcpy(row + x * sizeof(T), &v, sizeof(T));
        }
    }
}

void ClearDepthStencil(const Surface& surface, const Rect& r, std::uint32_t flags, float z, std::uint32_t stencil)
{
    // A surface that is not a depth buffer is passed over silently; Engine::Clear still answers
    // Ok.
    const FormatInfo* f = FindFormat(surface.format);
    if (!f || f->kind != FormatClass::Depth || !surface.bits)
        return;
    // Each sample has its own image, cleared as a single-sampled surface of its own. The recursion
    // ends only because the image's sample count is no longer above 1.
    if (surface.samples > 1) {
        for (std::uint32_t i = 0; i < surface.samples; ++i)
            ClearDepthStencil(SampleImage(surface, i), r, flags, z, stencil);
        return;
    }
    const Surface& s = surface;
    // The stencil flag is dropped for formats without stencil bits, so a stencil-only clear of a
    // D16 buffer ends here without touching memory.
    bool clearZ = flags & kClearZBuffer, clearS = (flags & kClearStencil) && f->stencilBits;
    if (!clearZ && !clearS)
        return;
    std::uint32_t zq = QuantizeDepth(s.format, z);
    switch (s.format) {
    case FMT_D16: case FMT_D16_LOCKABLE:
        if (clearZ)
            MaskRows<std::uint16_t>(s, r, 0, static_cast<std::uint16_t>(zq));
        break;
    case FMT_D15S1: {
        // Depth takes the upper 15 bits and stencil bit 0. Clearing depth alone to 1.0 gives keep
        // = 1 and set = 0xFFFE, which leaves the stencil bit as it was; clearing stencil to 1 as
        // well gives keep = 0 and set = 0xFFFF, a plain fill.
        std::uint32_t keep = 0xFFFF, set = 0;
        if (clearZ) {
            keep &= 1;
            set |= zq << 1;
        }
        if (clearS) {
            keep &= ~1u;
            set |= stencil & 1;
        }
        MaskRows<std::uint16_t>(s, r, static_cast<std::uint16_t>(keep), static_cast<std::uint16_t>(set));
        break;
    }
    case FMT_D32:
        if (clearZ)
            MaskRows<std::uint32_t>(s, r, 0, zq);
        break;
    case FMT_D32F_LOCKABLE:
        if (clearZ) {
            // This format holds the float itself, so the clamped value's bits are stored and the
            // quantized zq is not used.
            float zf = std::clamp(z, 0.0f, 1.0f);
            std::uint32_t bits;
            std::memcpy(&bits, &zf, 4);
            MaskRows<std::uint32_t>(s, r, 0, bits);
        }
        break;
    default: {  // D24S8, D24X8, D24X4S4: depth in the top 24 bits, stencil in the low ones
        // keep and set are built up from the parts being cleared. On D24S8, z = 1 and stencil 5
        // give keep = 0 and set = 0xFFFFFF05. On D24X4S4, smask is 0xF, so the same clear leaves
        // keep = 0xF0 and the four unused bits survive. Without stencil bits smask is 0 and clearS
        // is already false.
        std::uint32_t smask = (1u << f->stencilBits) - 1;
        std::uint32_t keep = 0xFFFFFFFF, set = 0;
        if (clearZ) {
            keep &= 0xFF;
            set |= zq << 8;
        }
        if (clearS) {
            keep &= ~smask;
            set |= stencil & smask;
        }
        MaskRows<std::uint32_t>(s, r, keep, set);
        break;
    }
    }
}

}  // namespace

Result Engine::Clear(const ClearCall& clear)
{
    // The viewport, cut by the scissor if that is enabled, bounds the whole clear. Having nothing
    // left to clear is a success, not an error.
    Rect full = ViewportRect(clear.viewport);
    if (clear.scissorTestEnable && !Intersect(&full, clear.scissor))
        return Result::Ok;
    // Caller rectangles replace the full area but are still cut to it in the loop below. An empty
    // viewport is not caught earlier; it fails that same intersection.
    std::vector<Rect> rects;
    if (clear.rects && clear.rectCount)
        rects.assign(clear.rects, clear.rects + clear.rectCount);
    else
        rects.push_back(full);
    // Bands of rows are cleared in parallel when there is enough to share.
    constexpr std::int32_t kBandRows = 16;
    for (const Rect& whole : rects) {
        Rect r = whole;
        if (!Intersect(&r, full))
            continue;
        const std::int64_t area = static_cast<std::int64_t>(r.right - r.left) * (r.bottom - r.top);
        // Rounded up so that a short last band is included: 100 rows make 7 bands, the last one
        // covering rows 96 to 99 of the rectangle.
        const auto bands = static_cast<std::uint32_t>((r.bottom - r.top + kBandRows - 1) / kBandRows);
        // Bands share no rows, so the jobs need no locking among themselves. The lambda captures r
        // and clear by reference, so ParallelFor must not return before the last band is done.
        auto job = [&](std::uint32_t band, unsigned) {
            Rect b = r;
            b.top = r.top + static_cast<std::int32_t>(band) * kBandRows;
            b.bottom = std::min(r.bottom, b.top + kBandRows);
            ClearRect(clear, b);
        };
        // A 256 x 256 area just reaches the limit and is split into 16 bands. A 4096 x 16 area has
        // as many pixels but is a single band, so it stays on the calling thread.
        if (area >= 65536 && bands > 1)
            pool_.ParallelFor(bands, job);
        else
            ClearRect(clear, r);
    }
    return Result::Ok;
}

Result Engine::Resolve(const Surface& source, const Surface& dest)
{
    if (!ResolveRows(source, dest, 0, 0))  // checks the pair, resolving no row
        return Result::InvalidCall;
    constexpr std::uint32_t kBandRows = 16;
    const std::uint32_t bands = (source.height + kBandRows - 1) / kBandRows;
    auto job = [&](std::uint32_t band, unsigned) {
        const std::uint32_t first = band * kBandRows;
        ResolveRows(source, dest, first, std::min(source.height, first + kBandRows));
    };
    // Samples count as work here: 128 x 128 pixels with 4 samples are 65536, enough for 8 parallel
    // bands. The product is 64-bit so that large surfaces cannot wrap it.
    if (static_cast<std::uint64_t>(source.width) * source.height * source.samples >= 65536 && bands > 1)
        pool_.ParallelFor(bands, job);
    else
        ResolveRows(source, dest, 0, source.height);
    return Result::Ok;
}

void Engine::ClearRect(const ClearCall& clear, const Rect& r)
{
    if (clear.flags & kClearTarget)
        for (const Surface& t : clear.colorTargets) {
            if (!t.format || !t.bits)
                continue;
            // The rectangle comes from the viewport and caller, not from the surface, so it is
            // clipped to the bounds of the surface about to be written. Working on a copy keeps a
            // small target from shrinking the area cleared in the next one.
            Rect tr = r;
            if (Intersect(&tr, Rect{0, 0, static_cast<std::int32_t>(t.width), static_cast<std::int32_t>(t.height)}))
                FillRect(t, tr, clear.color);
        }
    const Surface& d = clear.depthStencil;
    // The depth and stencil flags are not tested here; ClearDepthStencil returns by itself when
    // neither applies.
    if (d.format && d.bits) {
        Rect dr = r;
        if (Intersect(&dr, Rect{0, 0, static_cast<std::int32_t>(d.width), static_cast<std::int32_t>(d.height)}))
            ClearDepthStencil(d, dr, clear.flags, clear.z, clear.stencil);
    }
}

// ---------------------------------------------------------------------------------------
// Vertex fetch

namespace {

void FetchElement(const VertexElement& e, const VertexStream& s, std::int64_t vertex, float out[4])
{
    // The defaults are written first, so each early return and each component the type lacks
    // leaves 0, 0, 0, 1. A FLOAT3 position therefore gets w = 1.
    out[0] = out[1] = out[2] = 0.0f;
    out[3] = 1.0f;
    // Bytes read for each declaration type, indexed by the type's value. The order must follow the
    // DECLTYPE constants, because the bounds test below depends on it.
    static constexpr std::uint8_t kSize[] = {4, 8, 12, 16, 4, 4, 4, 8, 4, 4, 8, 4, 8, 4, 4, 4, 8, 0};
    if (e.type >= DECLTYPE_UNUSED || !s.data || vertex < 0)
        return;
    // This test is what keeps reads inside the stream, since indices are not validated against it
    // earlier. With stride 32 and offset 12, a FLOAT3 of vertex 2 starts at byte 76 and needs 88
    // bytes; a stream of 87 yields the defaults. The arithmetic is signed 64-bit, so large vertex
    // numbers do not wrap.
    std::int64_t at = vertex * s.stride + e.offset;
    if (at < 0 || at + kSize[e.type] > static_cast<std::int64_t>(s.size))
        return;
    const std::uint8_t* p = s.data + at;
    auto f32 = [&](int i) {
        float v;
        std::memcpy(&v, p + 4 * i, 4);
        return v;
    };
    auto s16 = [&](int i) {
        std::int16_t v;
        std::memcpy(&v, p + 2 * i, 2);
        return v;
    };
    auto u16 = [&](int i) {
        std::uint16_t v;
        std::memcpy(&v, p + 2 * i, 2);
        return v;
    };
    switch (e.type) {
    // Wider types load their extra components and fall through to the narrower ones; the integer
    // and half-float pairs below do the same.
    case DECLTYPE_FLOAT4: out[3] = f32(3); [[fallthrough]];
    case DECLTYPE_FLOAT3: out[2] = f32(2); [[fallthrough]];
    case DECLTYPE_FLOAT2: out[1] = f32(1); [[fallthrough]];
    case DECLTYPE_FLOAT1: out[0] = f32(0); break;
    case DECLTYPE_D3DCOLOR:
        // In memory the colour is blue, green, red, alpha, so red and blue trade places. The bytes
        // 00 80 FF FF become r = 1, g = 0.502, b = 0, a = 1.
        out[0] = p[2] / 255.0f;
        out[1] = p[1] / 255.0f;
        out[2] = p[0] / 255.0f;
        out[3] = p[3] / 255.0f;
        break;
    case DECLTYPE_UBYTE4:
        for (int i = 0; i < 4; ++i)
            out[i] = p[i];
        break;
    case DECLTYPE_UBYTE4N:
        for (int i = 0; i < 4; ++i)
            out[i] = p[i] / 255.0f;
        break;
    case DECLTYPE_SHORT4: out[2] = s16(2); out[3] = s16(3); [[fallthrough]];
    case DECLTYPE_SHORT2: out[0] = s16(0); out[1] = s16(1); break;
    case DECLTYPE_SHORT4N:
        // The signed range has one more negative value than positive: -32768 / 32767 falls just
        // below -1, so it is clamped and gives the same result as -32767.
        out[2] = std::max(s16(2) / 32767.0f, -1.0f);
        out[3] = std::max(s16(3) / 32767.0f, -1.0f);
        [[fallthrough]];
    case DECLTYPE_SHORT2N:
        out[0] = std::max(s16(0) / 32767.0f, -1.0f);
        out[1] = std::max(s16(1) / 32767.0f, -1.0f);
        break;
    case DECLTYPE_USHORT4N: out[2] = u16(2) / 65535.0f; out[3] = u16(3) / 65535.0f; [[fallthrough]];
    case DECLTYPE_USHORT2N: out[0] = u16(0) / 65535.0f; out[1] = u16(1) / 65535.0f; break;
    case DECLTYPE_UDEC3: {
        std::uint32_t v;
        std::memcpy(&v, p, 4);
        // The three 10-bit fields stay whole numbers from 0 to 1023. The top two bits are ignored
        // and w keeps its default of 1.
        out[0] = static_cast<float>(v & 1023);
        out[1] = static_cast<float>((v >> 10) & 1023);
        out[2] = static_cast<float>((v >> 20) & 1023);
        break;
    }
    case DECLTYPE_DEC3N: {
        std::uint32_t v;
        std::memcpy(&v, p, 4);
        for (int i = 0; i < 3; ++i) {
            auto c = static_cast<std::int32_t>((v >> (10 * i)) & 1023);
            // Sign extension of a 10-bit field: 1023 becomes -1 and then about -0.002, while 512
            // becomes -512, whose quotient of -1.002 is clamped to -1.
            if (c & 512)
                c -= 1024;
            out[i] = std::max(static_cast<float>(c) / 511.0f, -1.0f);
        }
        break;
    }
    case DECLTYPE_FLOAT16_4: out[2] = HalfToFloat(u16(2)); out[3] = HalfToFloat(u16(3)); [[fallthrough]];
    case DECLTYPE_FLOAT16_2: out[0] = HalfToFloat(u16(0)); out[1] = HalfToFloat(u16(1)); break;
    default: break;
    }
}

std::uint32_t VerticesFor(std::uint32_t type, std::uint32_t count)
{
    // A strip or fan of zero primitives still gives a nonzero count here, which is why Prepare
    // tests primitiveCount as well. An unknown type gives 0, which Prepare reports as an invalid
    // call.
    switch (type) {
    case PT_POINTLIST: return count;
    case PT_LINELIST: return 2 * count;
    case PT_LINESTRIP: return count + 1;
    case PT_TRIANGLELIST: return 3 * count;
    case PT_TRIANGLESTRIP: case PT_TRIANGLEFAN: return count + 2;
    default: return 0;
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Draw


Result Engine::Draw(const DrawCall& call)
{
    // Everything runs on this one context, and the stages depend on their order: ShadeVertices
    // fills the engine's slots_ and vertices_, which the later stages build on. Those buffers
    // belong to the engine, so two draws must not run on it at once.
    DrawContext ctx(*this, call);
    Result r = ctx.Prepare();
    if (r != Result::Ok || ctx.empty)
        return r;
    ctx.ShadeVertices();
    ctx.Assemble();
    ctx.Bin();
    ctx.ShadeTiles();
    return Result::Ok;
}

// Only references are kept, so the call and what it points to must outlive the context.
DrawContext::DrawContext(Engine& engine, const DrawCall& call) : e(engine), d(call) {}

Result DrawContext::Prepare()
{
    const PipelineState& st = d.state;
    if (!d.pixelProgram || d.pixelProgram->source.stage != shader::Stage::Pixel)
        return Result::InvalidCall;
    vertexCount = VerticesFor(d.primitiveType, d.primitiveCount);
    if (vertexCount == 0 || d.primitiveCount == 0) {
        // No primitives of a known type is a valid draw that does nothing; an unknown type is an
        // error even with a count of zero.
        empty = true;
        return d.primitiveType >= PT_POINTLIST && d.primitiveType <= PT_TRIANGLEFAN ? Result::Ok : Result::InvalidCall;
    }
    if (d.elementCount > kMaxVertexElements)
        return Result::InvalidCall;
    for (std::uint32_t i = 0; i < d.elementCount; ++i) {
        const VertexElement& el = d.elements[i];
        // Checked once here because the vertex fetch indexes d.streams with this number without
        // another test.
        if (el.stream >= kMaxStreams)
            return Result::InvalidCall;
        if (el.usage == DECLUSAGE_POSITIONT && el.usageIndex == 0)
            positionT = static_cast<int>(i);
    }
    // A POSITIONT element switches the vertex program off altogether, so a program is demanded
    // only without one.
    pretransformed = positionT >= 0;
    if (!pretransformed && (!d.vertexProgram || d.vertexProgram->source.stage != shader::Stage::Vertex))
        return Result::InvalidCall;

    // Targets: the size is that of the first bound surface, and so is the sample count.
    std::uint32_t tw = 0, th = 0;
    for (int i = 0; i < kMaxRenderTargets; ++i) {
        const Surface& t = d.colorTargets[i];
        if (!t.format || !t.bits)
            continue;
        const FormatInfo* f = FindFormat(t.format);
        if (!f || !f->renderTarget || !StoreFor(t.format) || t.pitch < RowPitch(t.format, t.width))
            return Result::InvalidCall;
        // The first bound target sets the size and sample count. Later targets must match its
        // samples, but their sizes are not compared here.
        if (!tw) {
            tw = t.width;
            th = t.height;
            samples = t.samples;
        }
        if (t.samples != samples)
            return Result::InvalidCall;
        colorTarget[i].surface = t;
        colorTarget[i].store = StoreFor(t.format);
        colorTarget[i].fetch = FetchFor(t.format);
        colorTarget[i].floatFormat = f->kind == FormatClass::Float;
        key.colorTargets = static_cast<std::uint8_t>(key.colorTargets | (1u << i));
    }
    const Surface& ds = d.depthStencil;
    if (ds.format && ds.bits) {
        depthInfo = FindFormat(ds.format);
        if (!depthInfo || depthInfo->kind != FormatClass::Depth || ds.pitch < RowPitch(ds.format, ds.width))
            return Result::InvalidCall;
        // With no colour target bound, the depth buffer alone defines the drawing area and the
        // samples.
        if (!tw) {
            tw = ds.width;
            th = ds.height;
            samples = ds.samples;
        }
        if (ds.samples != samples)
            return Result::InvalidCall;
    }
    // This has to precede the mask below, which shifts by the sample count.
    if (!SupportsSampleCount(samples))
        return Result::InvalidCall;
    if (samples > 1) {
        // Bits beyond the existing samples are dropped: with 4 samples a mask of 0x35 becomes 0x5,
        // so samples 0 and 2 are written. Single-sampled targets ignore the state's mask and keep
        // the default of 1.
        sampleMask = st.multisampleMask & ((1u << samples) - 1);
        sampleSpread = st.multisampleAntialias;
    }
    if (!tw || !sampleMask) {
        empty = true;
        return Result::Ok;
    }
    targetWidth = tw;
    targetHeight = th;
    rect = Rect{0, 0, static_cast<std::int32_t>(tw), static_cast<std::int32_t>(th)};
    if (depthInfo && (ds.width < tw || ds.height < th))
        return Result::InvalidCall;  // the depth buffer must cover the target
    bool ok = Intersect(&rect, ViewportRect(st.viewport));
    if (ok && st.scissorTestEnable)
        ok = Intersect(&rect, st.scissor);
    if (!ok) {
        empty = true;
        return Result::Ok;
    }

    // Pixel state decided once.
    const CompiledProgram& ps = *d.pixelProgram;
    // A test that always passes is treated as no test, which also keeps early depth possible.
    key.alphaTest = st.alphaTestEnable && st.alphaFunc != CMP_ALWAYS;
    key.depthTest = depthInfo && st.zEnable;
    key.depthWrite = key.depthTest && st.zWriteEnable;
    key.stencil = depthInfo && st.stencilEnable && depthInfo->stencilBits;
    key.twoSided = key.stencil && st.twoSidedStencil;
    key.blend = st.alphaBlendEnable;
    key.separateAlpha = st.separateAlphaBlendEnable;
    // Depth and stencil may run before the pixel program only if nothing afterwards can discard
    // the pixel or change its depth. Otherwise a pixel later killed or failing the alpha test
    // would already have left its depth behind.
    key.earlyDepth = (key.depthTest || key.stencil) && !ps.kills && !ps.writesDepth && !key.alphaTest;
    packQuads = e.fast_;
    for (int i = 0; i < kMaxRenderTargets; ++i) {
        if (!(key.colorTargets & (1u << i)))
            continue;
        blend[i] = MakeBlendSetup(st, i == 0);
        // A target with an empty write mask gets no writer. That upholds BlendSetup's rule that
        // the mask is never 0 and lets the output go unread in outputsRead below.
        if (blend[i].writeMask != 0)
            colorWriter[i] = ChooseColorWriter(colorTarget[i], blend[i], e.fast_);
    }
    if (key.depthTest || key.stencil) {
        depth.surface = ds;
        depth.stencilMax = (1u << depthInfo->stencilBits) - 1;
        depth.test = key.depthTest;
        depth.write = key.depthWrite;
        depth.stencil = key.stencil;
        depth.twoSided = key.twoSided;
        depth.zFunc = st.zFunc;
        depth.stencilFunc = st.stencilFunc;
        depth.stencilFail = st.stencilFail;
        depth.stencilZFail = st.stencilZFail;
        depth.stencilPass = st.stencilPass;
        depth.ccwStencilFunc = st.ccwStencilFunc;
        depth.ccwStencilFail = st.ccwStencilFail;
        depth.ccwStencilZFail = st.ccwStencilZFail;
        depth.ccwStencilPass = st.ccwStencilPass;
        depth.stencilRef = st.stencilRef;
        depth.stencilMask = st.stencilMask;
        depth.stencilWriteMask = st.stencilWriteMask;
        // The tester is chosen from the setup, so all its fields must be filled in first. The same
        // goes for the per-sample copies further down.
        depthTester = ChooseDepthTester(depth, e.fast_);
    }
    // Each sample gets copies of the target and depth setups that differ only in the surface they
    // point at, so the single-sample writers and testers can serve them unchanged. Pattern offsets
    // are in sixteenths of a pixel: 4 becomes 0.25. Without spreading, all samples sit at the
    // centre.
    if (samples > 1) {
        const SampleOffset* pattern = SamplePattern(samples);
        for (std::uint32_t s = 0; s < samples; ++s) {
            sampleX[s] = sampleSpread ? static_cast<float>(pattern[s].x) / 16.0f : 0.0f;
            sampleY[s] = sampleSpread ? static_cast<float>(pattern[s].y) / 16.0f : 0.0f;
            for (int i = 0; i < kMaxRenderTargets; ++i) {
                sampleTargets[s][i] = colorTarget[i];
                sampleTargets[s][i].surface = SampleImage(colorTarget[i].surface, s);
            }
            sampleDepth[s] = depth;
            sampleDepth[s].surface = SampleImage(depth.surface, s);
        }
    }
    for (const shader::Instruction& in : ps.source.code)
        for (int i = 0; i < 4; ++i) {
            usesPosition |= in.src[i].file == shader::RegisterFile::Position;
            usesFace |= in.src[i].file == shader::RegisterFile::Face;
        }

    // Varyings: one per pixel program input, fed by semantic.
    for (const shader::Declaration& decl : ps.source.declarations) {
        if (decl.file != shader::RegisterFile::Input || varyingCount >= kMaxVaryings)
            continue;
        VaryingSource src;
        // Flat shading applies to colour inputs alone; texture coordinates and the rest are still
        // interpolated.
        src.flat = st.shadeMode == SHADE_FLAT && decl.semantic.usage == shader::Usage::Color;
        if (pretransformed) {
            // Without a vertex program the inputs are matched directly to vertex elements by usage
            // and index. If several match, the last one wins.
            for (std::uint32_t i = 0; i < d.elementCount; ++i)
                if (d.elements[i].usage == static_cast<std::uint8_t>(decl.semantic.usage) &&
                    d.elements[i].usageIndex == decl.semantic.index)
                    src.element = static_cast<std::int16_t>(i);
        } else {
            src.vertexOutput = static_cast<std::int16_t>(d.vertexProgram->OutputFor(decl.semantic));
        }
        varying[varyingCount] = src;
        varyingInput[varyingCount] = decl.index;
        varyingIsColor[varyingCount] = decl.semantic.usage == shader::Usage::Color;
        ++varyingCount;
    }
    // With three varyings the stride is 17: position in floats 0 to 3, varying k at 4 + 4k, point
    // size at 16. ShadeBatch and FetchPretransformed both write this layout and must change
    // together with it.
    stride = 4 + 4 * varyingCount + 1;  // position, varyings, point size
    for (int i = 0; i < kMaxPixelSamplers; ++i) {
        PrepareTextureUnit(d.pixelSamplers[i], &pixelUnits[i], e.fast_);
        pixelUnitPtr[i] = &pixelUnits[i];
    }
    // Only the components the pixel program reads are interpolated (all of them on the
    // reference paths).
    std::uint8_t inputsRead[32];
    InputsRead(ps, pixelUnitPtr, kMaxPixelSamplers, inputsRead, 32);
    // The table covers 32 registers; an input beyond them is taken as fully read.
    for (int k = 0; k < varyingCount; ++k)
        varyingRead[k] = e.fast_ && varyingInput[k] < 32 ? inputsRead[varyingInput[k]] : 0xF;
    loosePixels = packQuads && !NeedsQuads(ps, pixelUnitPtr, kMaxPixelSamplers);
    interpolateDepth = depthTester != nullptr || !e.fast_;
    if (e.fast_) {
        // The alpha test needs output 0 even if target 0 is not written. With the test on and a
        // writer for target 1 only, the mask is 0b11.
        std::uint32_t outputsRead = key.alphaTest ? 1u : 0u;
        for (int i = 0; i < kMaxRenderTargets; ++i)
            outputsRead |= colorWriter[i] ? 1u << i : 0u;
        pixelZeroList = ZeroListFor(ps, outputsRead, depthTester != nullptr && ps.writesDepth);
    }
    ChooseCode();
    if (!pretransformed) {
        for (int i = 0; i < kMaxVertexSamplers; ++i) {
            PrepareTextureUnit(d.vertexSamplers[i], &vertexUnits[i], e.fast_);
            vertexUnitPtr[i] = &vertexUnits[i];
        }
        const CompiledProgram& vs = *d.vertexProgram;
        positionOutput = vs.OutputFor({shader::Usage::Position, 0});
        pointSizeOutput = vs.OutputFor({shader::Usage::PointSize, 0});
        // Vertex programs before model 3 have their colour outputs clamped to [0, 1]; ShadeBatch
        // does this as it stores them.
        saturateColors = vs.source.majorVersion < 3;
        for (const shader::Declaration& decl : vs.source.declarations) {
            if (decl.file != shader::RegisterFile::Input)
                continue;
            // An input with no matching element keeps -1, and ShadeBatch feeds it 0, 0, 0, 1.
            int element = -1;
            for (std::uint32_t i = 0; i < d.elementCount; ++i)
                if (d.elements[i].usage == static_cast<std::uint8_t>(decl.semantic.usage) &&
                    d.elements[i].usageIndex == decl.semantic.index)
                    element = static_cast<int>(i);
            vertexInputs.push_back({decl.index, element});
        }
    }
    // Guard band: clip-space x and y stay within what the fixed-point setup holds.
    float vpMax = static_cast<float>(std::max({st.viewport.width, st.viewport.height, 1u}));
    // The wider the viewport, the smaller the band: 1024 pixels allow a factor of 8, and from 8192
    // on it stays at 1, the viewport itself.
    guardBand = std::max(1.0f, 8192.0f / vpMax);
    return Result::Ok;
}

// Vertex index k of the primitive stream.
std::int64_t DrawContext::SourceVertex(std::uint32_t k) const
{
    // baseVertex applies to indexed draws only; here startVertex alone moves the range.
    if (!d.indices)
        return static_cast<std::int64_t>(d.startVertex) + k;
    std::uint64_t at = static_cast<std::uint64_t>(d.startIndex) + k;
    std::int64_t index = 0;
    // An index past the end of the buffer reads as 0 and then still gets baseVertex added. The sum
    // may be negative, which FetchElement answers with its defaults.
    if (at < d.indexCount) {
        if (d.indexSize == 4) {
            std::uint32_t v;
            std::memcpy(&v, static_cast<const std::uint8_t*>(d.indices) + at * 4, 4);
            index = v;
        } else {
            std::uint16_t v;
            std::memcpy(&v, static_cast<const std::uint8_t*>(d.indices) + at * 2, 2);
            index = v;
        }
    }
    return index + d.baseVertex;
}

void DrawContext::ShadeVertices()
{
    // Slots: one shaded vertex per distinct source vertex (a direct range when the indices
    // are dense enough, else sorted and unique).
    std::vector<std::uint32_t>& slots = e.slots_;
    slots.resize(vertexCount);
    sources.clear();
    if (!d.indices) {
        // Without indices no vertex repeats, so slots and vertices correspond one to one.
        for (std::uint32_t k = 0; k < vertexCount; ++k)
            slots[k] = k;
        sources.resize(vertexCount);
        for (std::uint32_t k = 0; k < vertexCount; ++k)
            sources[k] = SourceVertex(k);
    } else {
        std::vector<std::int64_t>& idx = e.indexScratch_;
        idx.resize(vertexCount);
        if (static_cast<std::uint64_t>(d.startIndex) + vertexCount <= d.indexCount) {
            // Every index inside the buffer: read them without a test each.
            const auto* at = static_cast<const std::uint8_t*>(d.indices) + static_cast<std::size_t>(d.startIndex) * d.indexSize;
            if (d.indexSize == 4)
                for (std::uint32_t k = 0; k < vertexCount; ++k) {
                    std::uint32_t v;
                    std::memcpy(&v, at + 4 * static_cast<std::size_t>(k), 4);
                    idx[k] = static_cast<std::int64_t>(v) + d.baseVertex;
                }
            else
                for (std::uint32_t k = 0; k < vertexCount; ++k) {
                    std::uint16_t v;
                    std::memcpy(&v, at + 2 * static_cast<std::size_t>(k), 2);
                    idx[k] = static_cast<std::int64_t>(v) + d.baseVertex;
                }
        } else {
            for (std::uint32_t k = 0; k < vertexCount; ++k)
                idx[k] = SourceVertex(k);
        }
        std::int64_t lo = INT64_MAX, hi = INT64_MIN;
        for (std::uint32_t k = 0; k < vertexCount; ++k) {
            lo = std::min(lo, idx[k]);
            hi = std::max(hi, idx[k]);
        }
        // A dense range skips the sort at the price of shading unused vertices in the gaps. 300
        // indices between 1000 and 1400 span 400, below 4 * 300 + 256, so 401 slots are made and
        // index 1005 is slot 5.
        if (hi - lo < 4 * static_cast<std::int64_t>(vertexCount) + 256) {
            sources.resize(static_cast<std::size_t>(hi - lo + 1));
            for (std::size_t i = 0; i < sources.size(); ++i)
                sources[i] = lo + static_cast<std::int64_t>(i);
            for (std::uint32_t k = 0; k < vertexCount; ++k)
                slots[k] = static_cast<std::uint32_t>(idx[k] - lo);
        } else {
            // Sparse indices: 5, 100000, 5 become sources {5, 100000} and slots 0, 1, 0. The
            // binary search always finds its value because sources was built from the same list.
            sources = idx;
            std::sort(sources.begin(), sources.end());
            sources.erase(std::unique(sources.begin(), sources.end()), sources.end());
            for (std::uint32_t k = 0; k < vertexCount; ++k)
                slots[k] = static_cast<std::uint32_t>(std::lower_bound(sources.begin(), sources.end(), idx[k]) -
                                                      sources.begin());
        }
    }
    // Every slot is shaded and writes all its floats, so the buffer is not cleared first.
    std::vector<float>& out = e.vertices_;
    out.resize(sources.size() * static_cast<std::size_t>(stride));
    auto n = static_cast<std::uint32_t>(sources.size());
    if (pretransformed) {
        for (std::uint32_t v = 0; v < n; ++v)
            FetchPretransformed(sources[v], &out[static_cast<std::size_t>(v) * stride]);
        return;
    }
    // Chunks of a few batches, so that a subset of a few hundred vertices is shared too.
    constexpr std::uint32_t kChunk = 4 * kLanes;
    // With 16 lanes a chunk is 64 vertices, so 100 vertices make two chunks, the second running
    // batches of 16, 16 and 4.
    std::uint32_t chunks = (n + kChunk - 1) / kChunk;
    auto job = [&](std::uint32_t chunk, unsigned worker) {
        // Each worker has its own machine, bound again for every chunk because it may last have
        // run another program. Chunks write separate ranges of vertices_, so they need no locks.
        Machine& m = e.workers_[worker]->vertexMachine;
        m.Bind(*d.vertexProgram, d.vertexConstants, vertexUnitPtr, kMaxVertexSamplers);
        m.SetCompiled(vertexRun);
        std::uint32_t end = std::min(n, (chunk + 1) * kChunk);
        for (std::uint32_t first = chunk * kChunk; first < end; first += kLanes)
            ShadeBatch(m, first, std::min<std::uint32_t>(kLanes, end - first));
    };
    if (chunks > 1)
        e.pool_.ParallelFor(chunks, job);
    else
        job(0, 0);
}

void DrawContext::ShadeBatch(Machine& m, std::uint32_t first, std::uint32_t count)
{
    // Inputs are turned from one vertex after another into one array per component, a lane per
    // vertex. Lanes beyond count are filled with 0, 0, 0, 1, so the program never runs on values
    // left from an earlier batch; their results are not copied out.
    for (const auto& [reg, element] : vertexInputs) {
        float* dst[4] = {m.Input(reg, 0), m.Input(reg, 1), m.Input(reg, 2), m.Input(reg, 3)};
        for (std::uint32_t i = 0; i < kLanes; ++i) {
            float v[4] = {0, 0, 0, 1};
            if (element >= 0 && i < count) {
                const VertexElement& el = d.elements[element];
                FetchElement(el, d.streams[el.stream], sources[first + i], v);
            }
            for (int c = 0; c < 4; ++c)
                dst[c][i] = v[c];
        }
    }
    m.Run(false);
    for (std::uint32_t i = 0; i < count; ++i) {
        float* v = &e.vertices_[static_cast<std::size_t>(first + i) * stride];
        // A program without a position output yields 0, 0, 0, 1 for its vertices.
        for (int c = 0; c < 4; ++c)
            v[c] = positionOutput >= 0 ? m.Output(positionOutput, c)[i] : (c == 3 ? 1.0f : 0.0f);
        for (int k = 0; k < varyingCount; ++k) {
            int o = varying[k].vertexOutput;
            for (int c = 0; c < 4; ++c) {
                float x = o >= 0 ? m.Output(o, c)[i] : 0.0f;
                if (saturateColors && varyingIsColor[k])
                    x = std::clamp(x, 0.0f, 1.0f);
                v[4 + 4 * k + c] = x;
            }
        }
        v[4 + 4 * varyingCount] = pointSizeOutput >= 0 ? m.Output(pointSizeOutput, 0)[i] : d.state.pointSize;
    }
}

void DrawContext::FetchPretransformed(std::int64_t vertex, float* v)
{
    const VertexElement& pe = d.elements[positionT];
    float p[4];
    FetchElement(pe, d.streams[pe.stream], vertex, p);
    float rhw = p[3];
    // The position is multiplied back by w so that dividing by w returns the given coordinates: x
    // = 320 with rhw = 0.5 is stored as 640 with w = 2. A zero, negative, infinite or NaN rhw
    // counts as w = 1.
    float w = (rhw > 0.0f && std::isfinite(rhw)) ? 1.0f / rhw : 1.0f;
    // A positive but tiny rhw such as 1e-40 passes the first test, yet its reciprocal overflows to
    // infinity.
    if (!std::isfinite(w))
        w = 1.0f;
    v[0] = p[0] * w;
    v[1] = p[1] * w;
    v[2] = p[2] * w;
    v[3] = w;
    for (int k = 0; k < varyingCount; ++k) {
        // An input with no element is all zeros, w included, whereas a matched element that cannot
        // be read gets FetchElement's w of 1.
        float a[4] = {0, 0, 0, 0};
        if (varying[k].element >= 0) {
            const VertexElement& el = d.elements[varying[k].element];
            FetchElement(el, d.streams[el.stream], vertex, a);
        }
        std::memcpy(v + 4 + 4 * k, a, sizeof a);
    }
    // Point size comes from the state here; a per-vertex size element is not consulted.
    v[4 + 4 * varyingCount] = d.state.pointSize;
}

}  // namespace raster
