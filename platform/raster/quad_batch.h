// The unit of pixel work: up to 16 pixels of one primitive, shaded together as the 16
// lanes of the interpreter.
//
// When the pixel program needs derivatives (dsx/dsy, or a level of detail from texture
// coordinates), the lanes are four 2x2 quads: lane = quad * 4 + (y & 1) * 2 + (x & 1).
// Otherwise they may be 16 loose pixels, which fills the lanes far better on slivers.
//
// Every pixel lies in one 4x4 block of the target (blocks start at multiples of 4), and
// interpolation measures from that block, so that a pixel gets the same value whichever
// batch it is shaded in. A batch holding the four quads of one block is the plain block.
#pragma once

#include <cstdint>

#include "raster/program.h"

namespace raster {

struct QuadBatch {
    // One slot past the lanes takes the writes of branch-free appending.
    std::int32_t x[kLanes + 1] = {}, y[kLanes + 1] = {};  // pixel of each lane in use
    std::uint32_t mask[kLanes + 1] = {};                  // 0 or ~0 per lane; 0 past `count`
    std::uint32_t coverage[kLanes + 1] = {};              // multisampled: bit per covered sample
    std::uint32_t count = 0;                              // lanes in use (a multiple of 4 for quads)
    bool loose = false;                                   // lanes are single pixels, not 2x2 quads
};

// The four quads of the block at (bx, by).
inline void BlockBatch(std::int32_t bx, std::int32_t by, QuadBatch* b)
{
    for (int i = 0; i < kLanes; ++i) {
        const int quad = i >> 2;
        b->x[i] = bx + (quad & 1) * 2 + (i & 1);
        b->y[i] = by + (quad >> 1) * 2 + ((i >> 1) & 1);
    }
    b->count = kLanes;
    b->loose = false;
}

}  // namespace raster
