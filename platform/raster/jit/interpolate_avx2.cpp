#include "raster/jit/interpolate_avx2.h"

#include <immintrin.h>

#include "raster/jit/avx2.h"

namespace raster::jit {

namespace {

// base + dx * (block x - x0) + dy * (block y - y0), then + dx * lane x + dy * lane y.
RASTER_AVX2 inline __m256 Eval(const Plane& p, const __m256* at)
{
    const __m256 dx = _mm256_set1_ps(p.dx), dy = _mm256_set1_ps(p.dy);
    const __m256 block = _mm256_add_ps(_mm256_add_ps(_mm256_set1_ps(p.base), _mm256_mul_ps(dx, at[0])),
                                       _mm256_mul_ps(dy, at[1]));
    return _mm256_add_ps(_mm256_add_ps(block, _mm256_mul_ps(dx, at[2])), _mm256_mul_ps(dy, at[3]));
}

}  // namespace

RASTER_AVX2 void InterpolateAvx2(const DrawContext& draw, const Primitive& p, const float* const lanes[4], Machine& m)
{
    const Plane* planes = p.planeData;
    for (int h = 0; h < kLanes; h += 8) {
        __m256 at[4];
        for (int k = 0; k < 4; ++k)
            at[k] = _mm256_loadu_ps(lanes[k] + h);
        __m256 invQ = _mm256_setzero_ps();
        if (p.perspective)
            invQ = _mm256_div_ps(_mm256_set1_ps(1.0f), Eval(planes[1], at));
        for (int k = 0; k < draw.varyingCount; ++k) {
            const bool divide = p.perspective && !draw.varying[k].flat;
            for (int c = 0; c < 4; ++c) {
                if (!(draw.varyingRead[k] & (1u << c)))
                    continue;
                __m256 v = Eval(planes[2 + 4 * k + c], at);
                if (divide)
                    v = _mm256_mul_ps(v, invQ);
                _mm256_storeu_ps(m.Input(draw.varyingInput[k], c) + h, v);
            }
        }
    }
}

}  // namespace raster::jit
