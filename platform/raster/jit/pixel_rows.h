// The pixels of one batch in a 32-bit colour target: a quad inside the surface is read
// and written as two 8-byte rows, the rest (loose pixels, quads on the right or bottom
// edge) lane by lane; the bytes raster/color_write.cpp's Write8888 reads and writes, for
// the wide colour writers. (Write8888 keeps its own inline copy: as a struct it measured
// 6% slower there.)
#pragma once

#include <cstdint>
#include <cstring>

#include "raster/quad_batch.h"
#include "raster/renderer.h"

namespace raster::jit {

struct PixelRows {
    std::uint32_t quads = 0;
    std::uint8_t* rows[kLanes / 4] = {};
    std::uint32_t wholeQuads = 0;  // bit per quad
    alignas(32) std::uint32_t old[kLanes] = {};

    static std::uint8_t* Pixel(const Surface& s, const QuadBatch& b, std::uint32_t i)
    {
        return s.bits + static_cast<std::size_t>(b.y[i]) * s.pitch + static_cast<std::size_t>(b.x[i]) * 4;
    }

    // What the target holds under the lanes: every covered lane when `needDst`, else the
    // whole quads that are only partly covered. Loose lanes all hold pixels of the target
    // (the unused ones repeat the first), so all are read.
    PixelRows(const Surface& surface, const QuadBatch& batch, bool needDst)
    {
        const auto width = static_cast<std::int32_t>(surface.width), height = static_cast<std::int32_t>(surface.height);
        quads = batch.loose ? 0 : batch.count / 4;
        for (std::uint32_t q = 0; q < quads; ++q) {
            const std::int32_t x = batch.x[q * 4], y = batch.y[q * 4];
            if (x + 1 < width && y + 1 < height) {
                wholeQuads |= 1u << q;
                rows[q] = surface.bits + static_cast<std::size_t>(y) * surface.pitch + static_cast<std::size_t>(x) * 4;
                const std::uint32_t* m = &batch.mask[q * 4];
                if (needDst || !(m[0] & m[1] & m[2] & m[3])) {
                    std::memcpy(&old[q * 4], rows[q], 8);
                    std::memcpy(&old[q * 4 + 2], rows[q] + surface.pitch, 8);
                }
            } else if (needDst) {
                for (std::uint32_t i = q * 4; i < q * 4 + 4; ++i)
                    if (batch.mask[i])
                        std::memcpy(&old[i], Pixel(surface, batch, i), 4);
            }
        }
        if (batch.loose)
            for (std::uint32_t i = 0; i < kLanes; ++i)
                std::memcpy(&old[i], Pixel(surface, batch, i), 4);
    }

    // Writes the lanes in use: whole quads as rows (their masked-off lanes hold `old`),
    // the others where the mask is set.
    void Write(const Surface& surface, const QuadBatch& batch, const std::uint32_t* packed) const
    {
        for (std::uint32_t q = 0; q < quads; ++q) {
            if (wholeQuads & (1u << q)) {
                std::memcpy(rows[q], &packed[q * 4], 8);
                std::memcpy(rows[q] + surface.pitch, &packed[q * 4 + 2], 8);
                continue;
            }
            for (std::uint32_t i = q * 4; i < q * 4 + 4; ++i)
                if (batch.mask[i])
                    std::memcpy(Pixel(surface, batch, i), &packed[i], 4);
        }
        if (batch.loose)
            for (std::uint32_t i = 0; i < batch.count; ++i)
                std::memcpy(Pixel(surface, batch, i), &packed[i], 4);
    }
};

}  // namespace raster::jit
