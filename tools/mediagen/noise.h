// Deterministic gradient noise and fractal sums of it: the textures and the terrain come
// out the same on every machine, so the committed media can be regenerated bit for bit.
#pragma once

#include <cstdint>

#include "vecmath.h"

namespace mediagen {

// Gradient noise in [-1, 1] (roughly), zero at the lattice points.
float Noise2(float x, float y, uint32_t seed);
float Noise3(Vec3 p, uint32_t seed);

// Sum of octaves, each at twice the frequency and `gain` times the amplitude of the last;
// normalised so the result stays roughly in [-1, 1].
float Fbm2(float x, float y, int octaves, float gain, uint32_t seed);
float Fbm3(Vec3 p, int octaves, float gain, uint32_t seed);

}  // namespace mediagen
