// Interpolation of the compiled tier: the varyings of a batch 8 lanes at a time.
#pragma once

#include "raster/draw_context.h"

namespace raster::jit {

// pixel.cpp's interpolation with AVX2: the same sums in the same order. Call only where
// HostIsa() is Avx2.
void InterpolateAvx2(const DrawContext& draw, const Primitive& p, const QuadBatch& batch, Machine& m, float* z);

}  // namespace raster::jit
