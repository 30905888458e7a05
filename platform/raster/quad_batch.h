// The unit of pixel work: up to four 2x2 quads of one primitive, shaded together as the
// 16 lanes of the interpreter (lane = quad * 4 + (y & 1) * 2 + (x & 1)).
//
// A quad always lies inside one 4x4 block of the target (blocks start at multiples of 4),
// and the block it comes from is what interpolation measures from, so that a pixel gets
// the same value whichever batch it is shaded in. A batch holding the four quads of one
// block is the plain 4x4 block.
#pragma once

#include <cstdint>

#include "raster/program.h"

namespace raster {

struct QuadBatch {
    std::int32_t x[4] = {}, y[4] = {};  // top-left pixel of each quad (even coordinates)
    std::uint32_t count = 0;            // quads in use; the lanes of the others are masked off
    std::uint32_t mask[kLanes] = {};    // 0 or ~0 per lane
};

// The four quads of the block at (bx, by).
inline void BlockBatch(std::int32_t bx, std::int32_t by, QuadBatch* b)
{
    for (int q = 0; q < 4; ++q) {
        b->x[q] = bx + (q & 1) * 2;
        b->y[q] = by + (q >> 1) * 2;
    }
    b->count = 4;
}

}  // namespace raster
