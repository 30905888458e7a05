/*
 * Computes repeatable noise from integer hashes instead of a stored table or random state. A noise
 * call hashes the corners of the lattice cell round the point, turns each hash into a gradient,
 * and blends the gradients' dot products with the offsets from those corners. The Fbm functions
 * add up such calls at rising frequency and divide by the summed amplitudes.
 */
#include "noise.h"

#include <cmath>

namespace mediagen {
namespace {

// Unsigned arithmetic makes negative coordinates and overflow wrap in a defined way. The closing
// shifts carry high bits down, which matters because Grad2 looks at just the lowest three.
uint32_t Hash(int32_t x, int32_t y, int32_t z, uint32_t seed) {
  uint32_t h = seed * 0x9E3779B1u;
  h ^= static_cast<uint32_t>(x) * 0x85EBCA77u;
  h = (h << 13) | (h >> 19);
  h ^= static_cast<uint32_t>(y) * 0xC2B2AE3Du;
  h = (h << 11) | (h >> 21);
  h ^= static_cast<uint32_t>(z) * 0x27D4EB2Fu;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  h ^= h >> 15;
  return h;
}

// Slope and curvature are zero at 0 and 1, so neighbouring cells join without a crease; Fade(0.5)
// is 0.5.
float Fade(float t) { return t * t * t * (t * (t * 6 - 15) + 10); }

float Grad2(uint32_t h, float x, float y) {
  // Eight directions around the circle.
  static const float kDir[8][2] = {{1, 0},   {0.7071f, 0.7071f},   {0, 1},  {-0.7071f, 0.7071f},
                                   {-1, 0}, {-0.7071f, -0.7071f}, {0, -1}, {0.7071f, -0.7071f}};
  const float* d = kDir[h & 7];
  return d[0] * x + d[1] * y;
}

float Grad3(uint32_t h, float x, float y, float z) {
  // The twelve edge directions of a cube.
  switch (h % 12) {
    case 0: return x + y;
    case 1: return -x + y;
    case 2: return x - y;
    case 3: return -x - y;
    case 4: return x + z;
    case 5: return -x + z;
    case 6: return x - z;
    case 7: return -x - z;
    case 8: return y + z;
    case 9: return -y + z;
    case 10: return y - z;
    default: return -y - z;
  }
}

}  // namespace

float Noise2(float x, float y, uint32_t seed) {
  // Floor, not truncation, keeps cells even across zero: -0.25 falls in cell -1 with offset 0.75.
  float fx = std::floor(x), fy = std::floor(y);
  int32_t ix = static_cast<int32_t>(fx), iy = static_cast<int32_t>(fy);
  float tx = x - fx, ty = y - fy;
  float n00 = Grad2(Hash(ix, iy, 0, seed), tx, ty);
  float n10 = Grad2(Hash(ix + 1, iy, 0, seed), tx - 1, ty);
  float n01 = Grad2(Hash(ix, iy + 1, 0, seed), tx, ty - 1);
  float n11 = Grad2(Hash(ix + 1, iy + 1, 0, seed), tx - 1, ty - 1);
  float u = Fade(tx), v = Fade(ty);
  // At a cell's centre, four unit gradients pointing inwards give 0.7071 each, which the factor
  // brings to 1.
  return 1.4142f * Mix(Mix(n00, n10, u), Mix(n01, n11, u), v);
}

float Noise3(Vec3 p, uint32_t seed) {
  float fx = std::floor(p.x), fy = std::floor(p.y), fz = std::floor(p.z);
  int32_t ix = static_cast<int32_t>(fx), iy = static_cast<int32_t>(fy), iz = static_cast<int32_t>(fz);
  float tx = p.x - fx, ty = p.y - fy, tz = p.z - fz;
  float n[2][2][2];
  for (int dz = 0; dz < 2; ++dz)
    for (int dy = 0; dy < 2; ++dy)
      for (int dx = 0; dx < 2; ++dx)
        n[dz][dy][dx] = Grad3(Hash(ix + dx, iy + dy, iz + dz, seed), tx - static_cast<float>(dx),
                              ty - static_cast<float>(dy), tz - static_cast<float>(dz));
  float u = Fade(tx), v = Fade(ty), w = Fade(tz);
  float a = Mix(Mix(n[0][0][0], n[0][0][1], u), Mix(n[0][1][0], n[0][1][1], u), v);
  float b = Mix(Mix(n[1][0][0], n[1][0][1], u), Mix(n[1][1][0], n[1][1][1], u), v);
  // No factor is needed here: at the cell's centre a gradient gives at most 0.5 + 0.5 = 1.
  return Mix(a, b, w);
}

float Fbm2(float x, float y, int octaves, float gain, uint32_t seed) {
  float sum = 0, amplitude = 1, total = 0;
  for (int i = 0; i < octaves; ++i) {
    // Each octave takes the next seed, so sums whose seeds differ by less than the octave count
    // share some lattices. With no octaves the final division would be 0 / 0.
    sum += amplitude * Noise2(x, y, seed + static_cast<uint32_t>(i));
    total += amplitude;
    amplitude *= gain;
    // A rotation between octaves keeps the lattice from lining up.
    float nx = 1.6f * x - 1.2f * y, ny = 1.2f * x + 1.6f * y;
    // The matrix above has rows of length 2, so it doubles the frequency as it turns. The shift
    // keeps the origin, where the first octave is zero, from being a lattice point of the next
    // octave too.
    x = nx + 17.3f;
    y = ny - 9.1f;
  }
  return sum / total;
}

float Fbm3(Vec3 p, int octaves, float gain, uint32_t seed) {
  float sum = 0, amplitude = 1, total = 0;
  for (int i = 0; i < octaves; ++i) {
    sum += amplitude * Noise3(p, seed + static_cast<uint32_t>(i));
    total += amplitude;
    amplitude *= gain;
    // Factors slightly off 2 and different per axis do here what the rotation does in Fbm2.
    p = Vec3{2.01f * p.x + 3.7f, 2.03f * p.y - 1.3f, 1.99f * p.z + 5.1f};
  }
  return sum / total;
}

}  // namespace mediagen
