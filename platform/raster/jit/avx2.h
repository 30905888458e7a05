// Functions built for AVX2 (without FMA, so nothing is contracted) inside files built
// for the baseline: only they use AVX2, and the inline functions they share with the
// rest (headers' members, templates) stay baseline code, so a CPU without AVX2 never
// meets an AVX2 instruction outside the compiled tier's own entry points.
#pragma once

#define RASTER_AVX2 __attribute__((target("avx2")))
