// The whole per-pixel path of the draws that copy a 32-bit texture onto a 32-bit target
// (screen quads, composites, previews, unlit textured meshes), as one AVX2 routine per
// state: the coordinates interpolated, the depth test, the texels read and filtered, the
// blend and the write, in registers from start to finish. Point-sampled texels blend on
// their channel bytes; bilinear ones take the colour writer's float arithmetic.
//
// The byte arithmetic is exact, not close. For channel bytes s (source), d (target) and
// source alpha a, what the float path computes,
//     quantize(saturate(s/255 * F + d/255 * (1 - a/255))),  F = 1 (ONE) or a/255 (SRCALPHA),
// is min(255, (s * F' + d * (255 - a) + 127) / 255) with F' = 255 or a, for every one of
// the 2^24 combinations, and an unblended copy writes s itself; the tests hold the two
// paths against each other over all of them.
#pragma once

#include "raster/draw_context.h"

namespace raster::jit {

// The kernel for the draw, or null when its pixel program is not a copy of one texture
// sample to colour 0 or its state needs more than such a copy and a depth test before it
// (alpha test, multisampling, mipmaps, another format or blend). Call only where HostIsa() is Avx2,
// once the draw's wide samplers and writers are chosen; fills draw->copySource.
BatchKernel ChooseTextureCopy(DrawContext& draw);

}  // namespace raster::jit
