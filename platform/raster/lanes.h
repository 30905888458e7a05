// Clamps over the 16 lanes of a block that the compilers do not vectorize well by
// themselves: GCC keeps the IEEE meaning of `x > 0 ? x : 0` with compares and selects
// instead of one max. The SSE forms below have exactly the meaning of the scalar
// expressions beside them (MAXPS a, b is a > b ? a : b; MINPS a, b is a < b ? a : b), so
// results do not depend on which form runs.
#pragma once

#include "raster/program.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace raster {

// out = clamp to [0, 1] with NaN going to 0: t = x > 0 ? x : 0; out = t < 1 ? t : 1.
inline void SaturateLanes(const float* in, float* out)
{
#if defined(__SSE2__)
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
    for (int i = 0; i < kLanes; i += 4)
        _mm_storeu_ps(out + i, _mm_min_ps(_mm_max_ps(_mm_loadu_ps(in + i), zero), one));
#else
    for (int i = 0; i < kLanes; ++i) {
        float t = in[i] > 0.0f ? in[i] : 0.0f;
        out[i] = t < 1.0f ? t : 1.0f;
    }
#endif
}

// out = std::clamp(x, lo, hi): x < lo ? lo : (hi < x ? hi : x); NaN stays NaN.
inline void ClampLanes(const float* in, float lo, float hi, float* out)
{
#if defined(__SSE2__)
    const __m128 l = _mm_set1_ps(lo), h = _mm_set1_ps(hi);
    for (int i = 0; i < kLanes; i += 4)
        _mm_storeu_ps(out + i, _mm_min_ps(h, _mm_max_ps(l, _mm_loadu_ps(in + i))));
#else
    for (int i = 0; i < kLanes; ++i) {
        float t = in[i] < lo ? lo : in[i];
        out[i] = hi < t ? hi : t;
    }
#endif
}

}  // namespace raster
