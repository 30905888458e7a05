// Writing shaded colours into a render target: blending with what the target holds, the
// colour write mask and the conversion to the target's format, for one batch of quads.
//
// What to do is decided once per draw (ChooseColorWriter): instantiations of one template
// serve 32-bit ARGB targets with the common blend factors, and a per-lane path through
// the target format's fetch and store serves everything (it is also the reference the
// others are tested against). Only pixels of the batch's mask are read or written.
#pragma once

#include <cstdint>

#include "raster/quad_batch.h"
#include "raster/renderer.h"
#include "raster/texel.h"

namespace raster {

// Blend state with D3DBLEND_BOTHSRCALPHA / BOTHINVSRCALPHA resolved and the alpha
// channel's factors filled in when there is no separate alpha blend.
struct BlendSetup {
    bool enabled = false;
    std::uint32_t srcColor = 2, dstColor = 1, opColor = 1;
    std::uint32_t srcAlpha = 2, dstAlpha = 1, opAlpha = 1;
    float factor[4] = {};             // D3DRS_BLENDFACTOR as r, g, b, a
    std::uint32_t writeMask = 0xF;    // D3DCOLORWRITEENABLE bits (never 0 here)
};

BlendSetup MakeBlendSetup(const PipelineState& state, bool firstTarget);

struct ColorTarget {
    Surface surface;
    FetchTexel fetch = nullptr;
    StoreTexel store = nullptr;
    bool floatFormat = false;  // values are stored unclamped
};

// color[c] are the 16 lanes of channel c (r, g, b, a) as the pixel program wrote them.
using ColorWriter = void (*)(const ColorTarget& target, const BlendSetup& blend, const QuadBatch& batch,
                             const float* const color[4]);

ColorWriter ChooseColorWriter(const ColorTarget& target, const BlendSetup& blend, bool fastPaths);

}  // namespace raster
