/*
 * Evaluates the plane equations of depth and of the varyings the program reads for eight lanes at
 * a time, storing depth in z and the varyings in the machine's input lanes.
 */
#include "raster/jit/interpolate_avx2.h"

#include "raster/jit/lanes_avx2.h"

namespace raster::jit {

RASTER_AVX2 void InterpolateAvx2(const DrawContext& draw, const Primitive& p, const QuadBatch& batch, Machine& m,
                                 float* z)
{
    const Plane* planes = p.planeData;
    for (int h = 0; h < kLanes; h += 8) {
        __m256 at[4];
        LanePositions(p, batch, h, at);
        if (draw.interpolateDepth)
            _mm256_storeu_ps(z + h, EvalPlane(planes[0], at));
        __m256 invQ = _mm256_setzero_ps();
        // Plane 1 is inverted once per eight lanes and shared by the varyings that need the
        // divide.
        if (p.perspective)
            invQ = _mm256_div_ps(_mm256_set1_ps(1.0f), EvalPlane(planes[1], at));
        for (int k = 0; k < draw.varyingCount; ++k) {
            const bool divide = p.perspective && !draw.varying[k].flat;
            for (int c = 0; c < 4; ++c) {
                if (!(draw.varyingRead[k] & (1u << c)))
                    continue;
                // Planes 0 and 1 come first, then four per varying: varying 1, component 2 is
                // plane 2 + 4 + 2 = 8.
                __m256 v = EvalPlane(planes[2 + 4 * k + c], at);
                if (divide)
                    v = _mm256_mul_ps(v, invQ);
                _mm256_storeu_ps(m.Input(draw.varyingInput[k], c) + h, v);
            }
        }
    }
}

}  // namespace raster::jit
