// Depth and stencil for one batch of quads: the tests, the writes, and the failing lanes
// taken out of the batch's mask.
//
// Decided once per draw like the colour writers: plain integer depth without stencil
// (D16, D24X8, D24S8, D24X4S4, D32) has loops per buffer format, comparison and write
// flag; stencil, float depth and D15S1 go lane by lane through the reference path.
#pragma once

#include <cstdint>

#include "raster/d3d_values.h"
#include "raster/formats.h"
#include "raster/quad_batch.h"
#include "raster/renderer.h"

namespace raster {

// The largest depth value of an integer depth format.
constexpr std::uint64_t DepthMax(std::uint32_t format)
{
    switch (format) {
    case d3d::FMT_D16: case d3d::FMT_D16_LOCKABLE: return 0xFFFF;
    case d3d::FMT_D15S1: return 0x7FFF;
    case d3d::FMT_D32: return 0xFFFFFFFFull;
    default: return 0xFFFFFF;
    }
}

// z in [0, 1] as the integer the format stores (NaN and z <= 0 give 0).
inline std::uint32_t QuantizeDepth(std::uint32_t format, float z)
{
    if (!(z > 0.0f))
        return 0;
    const std::uint64_t max = DepthMax(format);
    if (z >= 1.0f)
        return static_cast<std::uint32_t>(max);
    return static_cast<std::uint32_t>(static_cast<double>(z) * static_cast<double>(max) + 0.5);
}

struct DepthSetup {
    Surface surface;
    std::uint32_t stencilMax = 0;  // (1 << stencil bits) - 1
    bool test = false, write = false, stencil = false, twoSided = false;
    std::uint32_t zFunc = 4;
    std::uint32_t stencilFunc = 8, stencilFail = 1, stencilZFail = 1, stencilPass = 1;
    std::uint32_t ccwStencilFunc = 8, ccwStencilFail = 1, ccwStencilZFail = 1, ccwStencilPass = 1;
    std::uint32_t stencilRef = 0, stencilMask = 0, stencilWriteMask = 0;
};

// z: the 16 lanes' depth in [0, 1]. backFacing picks the counter-clockwise stencil
// state of two-sided stencil.
using DepthTester = void (*)(const DepthSetup& setup, QuadBatch& batch, const float* z, bool backFacing);

DepthTester ChooseDepthTester(const DepthSetup& setup, bool fastPaths);

}  // namespace raster
