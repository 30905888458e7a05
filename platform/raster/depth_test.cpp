/*
 * Tests the lanes of a batch against the depth and stencil buffer, stores the results and zeroes
 * the mask of lanes that fail, which is how later stages learn to skip them. ChooseDepthTester
 * picks the function from the setup: PlainDepth, compiled per buffer layout, comparison and write
 * flag, or DepthStencilPerLane, which decides at run time and reaches the buffer through
 * DepthAccess. Both quantize integer depth by the same rule, so they agree on which depths are
 * equal. Neither takes a lock, so two threads must not work on the same pixels at once.
 */
#include "raster/depth_test.h"

#include <cstring>
#include <functional>

namespace raster {

using namespace d3d;

namespace {

// The incoming value is `a` and the stored one `b`: CMP_LESS with 5 against a stored 7 passes. The
// stencil test passes the reference as `a`, as Direct3D defines it. A NaN float depth fails the
// comparisons other than NOTEQUAL and ALWAYS.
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

// `max` is all ones over the stencil bits, so it serves as both the upper limit and the wrap mask.
// DECR on 0 with 8 bits gives 0xFFFFFFFF & 0xFF = 255, while DECRSAT stays at 0. KEEP falls to the
// default.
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

// Depth and stencil of one pixel, read and written in the buffer's format.
struct DepthAccess {
    std::uint32_t format;
    std::uint8_t* bits;
    std::uint32_t pitch;
    // Also the mask that picks the stencil out of a 32-bit word; with no stencil bits it is 0 and
    // the stencil reads as 0.
    std::uint32_t stencilMax;

    // Fills either `z` or `zf`, depending on the format, and leaves the other untouched, so the
    // caller initializes both. The words are copied with memcpy because `bits` need not be aligned
    // for them.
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
        // Stencil is bit 0 and depth the 15 bits above it: 0xFFFF reads as depth 0x7FFF and
        // stencil 1.
        case FMT_D15S1: {
            std::uint16_t v;
            std::memcpy(&v, p + 2 * x, 2);
            *z = v >> 1;
            *s = v & 1;
            break;
        }
        case FMT_D32: std::memcpy(z, p + 4 * x, 4); *s = 0; break;
        case FMT_D32F_LOCKABLE: std::memcpy(zf, p + 4 * x, 4); *s = 0; break;
        // The 24-bit formats keep depth above the low byte: 0x80000005 reads as depth 0x800000
        // and, with an 8-bit stencil, stencil 5.
        default: {
            std::uint32_t v;
            std::memcpy(&v, p + 4 * x, 4);
            *z = v >> 8;
            *s = v & stencilMax;
            break;
        }
        }
    }

    // Where depth and stencil share a word, the word is read first and just the requested part
    // replaced, so a stencil update on a pixel that failed the depth test leaves its depth alone.
    // Formats without stencil ignore `writeS`.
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
            // Depth is at most 0xFFFFFF here, so the shift loses no bits, and the low byte
            // survives.
            if (writeZ)
                v = (v & 0xFF) | (z << 8);
            if (writeS) {
                // Bits outside the write mask keep their old value: old 0xF0, new 0x0F and mask
                // 0x3C give 0xC0 | 0x0C = 0xCC.
                std::uint32_t m = writeMask & stencilMax;
                v = (v & ~m) | (s & m);
            }
            std::memcpy(p + 4 * x, &v, 4);
            break;
        }
        }
    }
};

// Every format, with or without stencil, one lane at a time.
void DepthStencilPerLane(const DepthSetup& st, QuadBatch& batch, const float* zv, bool backFacing)
{
    const Surface& ds = st.surface;
    const DepthAccess depth{ds.format, ds.bits, ds.pitch, st.stencilMax};
    const bool floatDepth = ds.format == FMT_D32F_LOCKABLE;
    // The second set of stencil state needs both the two-sided flag and a back-facing primitive;
    // otherwise back faces use the ordinary set.
    const bool back = st.twoSided && backFacing;
    const std::uint32_t sFunc = back ? st.ccwStencilFunc : st.stencilFunc;
    const std::uint32_t sFail = back ? st.ccwStencilFail : st.stencilFail;
    const std::uint32_t sZFail = back ? st.ccwStencilZFail : st.stencilZFail;
    const std::uint32_t sPass = back ? st.ccwStencilPass : st.stencilPass;
    const std::uint32_t smax = st.stencilMax;
    // The reference is cut to the stencil width before use. The read mask applies to the
    // comparison alone; the stencil operations work on the whole stored value.
    const std::uint32_t ref = st.stencilRef & smax, rmask = st.stencilMask & smax;
    for (std::uint32_t i = 0; i < batch.count; ++i) {
            if (!batch.mask[i])
                continue;
            const std::int32_t x = batch.x[i], y = batch.y[i];
            std::uint32_t oldZ = 0, s = 0;
            float oldZf = 0.0f;
            depth.Read(x, y, &oldZ, &oldZf, &s);
            bool pass = true;
            std::uint32_t newS = s;
            // A stencil failure skips the depth test, so exactly one of the three operations runs
            // for a lane, and each starts from the stored `s`.
            if (st.stencil && !Test(sFunc, ref & rmask, s & rmask)) {
                pass = false;
                newS = ApplyStencilOp(sFail, s, ref, smax);
            }
            // Stays 0 unless the depth test below quantizes it, so a setup with `write` needs
            // `test` as well; Prepare ties the two together.
            std::uint32_t newZ = 0;
            float newZf = zv[i];
            if (pass && st.test) {
                bool zpass;
                if (floatDepth) {
                    zpass = Test(st.zFunc, newZf, oldZf);
                } else {
                    newZ = QuantizeDepth(ds.format, zv[i]);
                    zpass = Test(st.zFunc, newZ, oldZ);
                }
                if (!zpass) {
                    pass = false;
                    if (st.stencil)
                        newS = ApplyStencilOp(sZFail, s, ref, smax);
                }
            }
            if (pass && st.stencil)
                newS = ApplyStencilOp(sPass, s, ref, smax);
            const bool writeZ = pass && st.write;
            // An unchanged stencil costs no write. Lanes that fail can still update the stencil,
            // which is why the write does not depend on `pass` alone.
            const bool writeS = st.stencil && newS != s;
            if (writeZ || writeS)
                depth.Write(x, y, writeZ, newZ, newZf, writeS, newS, st.stencilWriteMask);
            if (!pass)
                batch.mask[i] = 0;
    }
}

// Integer depth without stencil. The stored value is `bits` wide at `shift` in a word of
// T; the rest of the word (D24S8's stencil byte) is kept.
struct D16Buffer {
    using T = std::uint16_t;
    static constexpr std::uint32_t kFormat = FMT_D16, kShift = 0;
};
// Serves D24X8 and D24X4S4 too: DepthMax is the same for all three, and the whole low byte is
// preserved whatever it holds.
struct D24Buffer {
    using T = std::uint32_t;
    static constexpr std::uint32_t kFormat = FMT_D24S8, kShift = 8;
};
struct D32Buffer {
    using T = std::uint32_t;
    static constexpr std::uint32_t kFormat = FMT_D32, kShift = 0;
};

// Called like std::less, so PlainDepth can take any of these comparisons as `Cmp`.
struct Always {
    bool operator()(std::uint32_t, std::uint32_t) const { return true; }
};
struct Never {
    bool operator()(std::uint32_t, std::uint32_t) const { return false; }
};

// A quad inside the buffer is read and written as two rows of two values; loose pixels
// and quads on the buffer's right or bottom edge go lane by lane.
template <class Buffer, class Cmp, bool Write>
void PlainDepth(const DepthSetup& st, QuadBatch& batch, const float* zv, bool)
{
    using T = typename Buffer::T;
    constexpr std::uint64_t kMax = DepthMax(Buffer::kFormat);
    const Surface& ds = st.surface;
    // All lanes are quantized without looking at the mask, which keeps the loop free of branches
    // on it; values of lanes that are off go unused.
    std::uint32_t zq[kLanes];
    for (int i = 0; i < kLanes; ++i) {
        const float z = zv[i];
        // Converting through int32 needs a maximum below 2^31. D32's 0xFFFFFFFF does not fit, so
        // it goes through QuantizeDepth instead.
        if (kMax < 0x80000000u) {
            // Inside the int32 range the conversion vectorizes; NaN is kept out of it.
            float zc = z > 0.0f ? z : 0.0f;
            zc = zc < 1.0f ? zc : 1.0f;
            const auto scaled = static_cast<std::uint32_t>(
                static_cast<std::int32_t>(static_cast<double>(zc) * static_cast<double>(kMax) + 0.5));
            // The select repeats QuantizeDepth's end cases: NaN and z <= 0 give 0, z >= 1 the
            // maximum. For D16, z = 0.5 gives 0.5 * 65535 + 0.5 = 32768.
            zq[i] = !(z > 0.0f) ? 0u : z >= 1.0f ? static_cast<std::uint32_t>(kMax) : scaled;
        } else {
            zq[i] = QuantizeDepth(Buffer::kFormat, z);
        }
    }
    const auto width = static_cast<std::int32_t>(ds.width), height = static_cast<std::int32_t>(ds.height);
    // For D24, z 0x123456 over an old word 0xABCDEF07 gives 0x12345607. With a shift of 0 the keep
    // mask is 0 and the result is z itself.
    auto merge = [](std::uint32_t z, T old) {
        return static_cast<T>((z << Buffer::kShift) | (static_cast<std::uint32_t>(old) & ((1u << Buffer::kShift) - 1)));
    };
    // Leaves before forming an address when the lane is off, so a quad hanging over the edge does
    // not touch memory outside the buffer, provided its outside lanes are masked off.
    auto single = [&](std::uint32_t i) {
        if (!batch.mask[i])
            return;
        std::uint8_t* p = ds.bits + static_cast<std::size_t>(batch.y[i]) * ds.pitch +
                          static_cast<std::size_t>(batch.x[i]) * sizeof(T);
        T old;
        std::memcpy(&old, p, sizeof(T));
        if (!Cmp()(zq[i], static_cast<std::uint32_t>(old) >> Buffer::kShift)) {
            batch.mask[i] = 0;
            return;
        }
        if (Write) {
            const T merged = merge(zq[i], old);
            std::memcpy(p, &merged, sizeof(T));
        }
    };
    if (batch.loose) {
        // Every lane holds a pixel of the buffer (the unused ones repeat the first), so
        // all are read; the lanes in use are written back, unchanged where they fail.
        T old[kLanes], next[kLanes];
        std::size_t offset[kLanes];
        for (int i = 0; i < kLanes; ++i)
            offset[i] = static_cast<std::size_t>(batch.y[i]) * ds.pitch + static_cast<std::size_t>(batch.x[i]) * sizeof(T);
        for (int i = 0; i < kLanes; ++i)
            std::memcpy(&old[i], ds.bits + offset[i], sizeof(T));
        // All stored values were read before any is written, so the lanes in use must be distinct
        // pixels; a repeated one would be tested against the depth from before the batch.
        for (int i = 0; i < kLanes; ++i) {
            const bool pass = batch.mask[i] && Cmp()(zq[i], static_cast<std::uint32_t>(old[i]) >> Buffer::kShift);
            batch.mask[i] = pass ? batch.mask[i] : 0u;
            next[i] = Write && pass ? merge(zq[i], old[i]) : old[i];
        }
        // Stopping at `count` matters: the unused lanes alias the first pixel, and writing their
        // old value back would undo the depth it just stored.
        if (Write)
            for (std::uint32_t i = 0; i < batch.count; ++i)
                std::memcpy(ds.bits + offset[i], &next[i], sizeof(T));
        return;
    }
    // Four lanes make a quad whose first lane is the top left: lanes 0 and 1 lie on row y, 2 and 3
    // on the row below.
    for (std::uint32_t q = 0; q < batch.count / 4; ++q) {
        const std::int32_t x = batch.x[q * 4], y = batch.y[q * 4];
        // In a buffer 5 wide, a quad at x = 4 has x + 1 = 5, which is outside, so its lanes go one
        // at a time.
        if (!(x + 1 < width && y + 1 < height)) {
            for (std::uint32_t j = 0; j < 4; ++j)
                single(q * 4 + j);
            continue;
        }
        std::uint8_t* row0 = ds.bits + static_cast<std::size_t>(y) * ds.pitch + static_cast<std::size_t>(x) * sizeof(T);
        std::uint8_t* rows[2] = {row0, row0 + ds.pitch};
        std::uint32_t* mask = &batch.mask[q * 4];
        const std::uint32_t* z = &zq[q * 4];
        T old[4];
        std::memcpy(&old[0], rows[0], 2 * sizeof(T));
        std::memcpy(&old[2], rows[1], 2 * sizeof(T));
        T next[4];
        for (int j = 0; j < 4; ++j) {
            const std::uint32_t stored = static_cast<std::uint32_t>(old[j]) >> Buffer::kShift;
            const bool pass = mask[j] && Cmp()(z[j], stored);
            mask[j] = pass ? mask[j] : 0u;
            next[j] = Write && pass ? merge(z[j], old[j]) : old[j];
        }
        // Uncovered and failing pixels are rewritten with what was read, so the whole 2x2 block
        // has to belong to this thread for the duration.
        if (Write) {
            std::memcpy(rows[0], &next[0], 2 * sizeof(T));
            std::memcpy(rows[1], &next[2], 2 * sizeof(T));
        }
    }
}

// Turns the run-time write flag into a template argument, so the loops hold no test of it.
template <class Buffer, class Cmp>
DepthTester ChoosePlain(bool write)
{
    return write ? PlainDepth<Buffer, Cmp, true> : PlainDepth<Buffer, Cmp, false>;
}

template <class Buffer>
DepthTester ChoosePlain(std::uint32_t func, bool write)
{
    switch (func) {
    case CMP_NEVER: return ChoosePlain<Buffer, Never>(write);
    case CMP_LESS: return ChoosePlain<Buffer, std::less<std::uint32_t>>(write);
    case CMP_EQUAL: return ChoosePlain<Buffer, std::equal_to<std::uint32_t>>(write);
    case CMP_LESSEQUAL: return ChoosePlain<Buffer, std::less_equal<std::uint32_t>>(write);
    case CMP_GREATER: return ChoosePlain<Buffer, std::greater<std::uint32_t>>(write);
    case CMP_NOTEQUAL: return ChoosePlain<Buffer, std::not_equal_to<std::uint32_t>>(write);
    case CMP_GREATEREQUAL: return ChoosePlain<Buffer, std::greater_equal<std::uint32_t>>(write);
    default: return ChoosePlain<Buffer, Always>(write);
    }
}

}  // namespace

// Stencil, or a setup without a depth test, goes to the per-lane function because PlainDepth looks
// at neither flag. Turning off `fastPaths` forces the reference path for any format.
DepthTester ChooseDepthTester(const DepthSetup& st, bool fastPaths)
{
    if (!fastPaths || st.stencil || !st.test)
        return DepthStencilPerLane;
    switch (st.surface.format) {
    case FMT_D16: case FMT_D16_LOCKABLE: return ChoosePlain<D16Buffer>(st.zFunc, st.write);
    case FMT_D24S8: case FMT_D24X8: case FMT_D24X4S4: return ChoosePlain<D24Buffer>(st.zFunc, st.write);
    case FMT_D32: return ChoosePlain<D32Buffer>(st.zFunc, st.write);
    default: return DepthStencilPerLane;
    }
}

}  // namespace raster
