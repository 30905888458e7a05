#include "map_model.h"

#include <cmath>

#include "noise.h"

namespace mediagen {
namespace {

constexpr float kBaseLevel = -1.9f;   // the terrain frame's height
constexpr float kWaterLevel = -0.12f; // relative to the base
constexpr int kTerrainTexture = 1024;
constexpr int kSkyWidth = 1024, kSkyHeight = 512;
constexpr int kGroundWidth = 256, kGroundHeight = 128;

const Vec3 kHaze{0.72f, 0.78f, 0.86f};
const Vec3 kSunColour{1.0f, 0.93f, 0.80f};
// Toward the sun: from the right of the opening view and a little behind the eye, as the
// demo lights the saucer, and low enough to model the hills.
Vec3 SunDirection() {
  float elevation = 0.45f, azimuth = 1.05f;
  return {std::cos(elevation) * std::cos(azimuth), std::sin(elevation), std::cos(elevation) * std::sin(azimuth)};
}

Vec3 Mix3(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }
Vec4 Opaque(Vec3 c) { return {c.x, c.y, c.z, 1}; }

// --- terrain --------------------------------------------------------------------------

// Height above the base level at (x, z): a basin of low hills and lakes under the flight
// circle, rolling hills further out and ridged mountains along the rim.
float RawHeight(float x, float z) {
  float r = std::hypot(x, z);
  float hills = Fbm2(x * 0.10f, z * 0.10f, 6, 0.5f, 11);
  float bumps = Fbm2(x * 0.42f, z * 0.42f, 4, 0.5f, 23);
  float ridge = 1 - std::fabs(Fbm2(x * 0.07f + 5, z * 0.07f - 3, 5, 0.5f, 37));
  float near = SmoothStep(2.5f, 14.0f, r);
  float rim = SmoothStep(13.0f, 26.0f, r);
  return 0.55f * hills + 0.16f * bumps + near * (1.1f * hills + 0.9f) + rim * (5.5f * ridge * ridge + 0.5f);
}

// The heights on a grid, so the texture and the mesh read the same surface cheaply.
struct HeightField {
  static constexpr int kSize = 1025;
  static constexpr float kExtent = kTerrainRadius + 1;  // covers [-kExtent, kExtent]
  std::vector<float> h;

  HeightField() : h(static_cast<size_t>(kSize) * kSize) {
    for (int j = 0; j < kSize; ++j)
      for (int i = 0; i < kSize; ++i) h[static_cast<size_t>(j) * kSize + i] = RawHeight(X(i), X(j));
  }
  static float X(int i) { return -kExtent + 2 * kExtent * static_cast<float>(i) / (kSize - 1); }
  float At(float x, float z) const {
    float fx = (x + kExtent) / (2 * kExtent) * (kSize - 1), fz = (z + kExtent) / (2 * kExtent) * (kSize - 1);
    fx = fx < 0 ? 0 : (fx > kSize - 1.001f ? kSize - 1.001f : fx);
    fz = fz < 0 ? 0 : (fz > kSize - 1.001f ? kSize - 1.001f : fz);
    int ix = static_cast<int>(fx), iz = static_cast<int>(fz);
    float tx = fx - static_cast<float>(ix), tz = fz - static_cast<float>(iz);
    const float* row0 = &h[static_cast<size_t>(iz) * kSize + ix];
    const float* row1 = row0 + kSize;
    return Mix(Mix(row0[0], row0[1], tx), Mix(row1[0], row1[1], tx), tz);
  }
  // The visible surface: water fills everything below its level.
  float Surface(float x, float z) const { return std::fmax(At(x, z), kWaterLevel); }
  Vec3 Normal(float x, float z) const {
    const float e = 0.06f;
    float dx = Surface(x + e, z) - Surface(x - e, z), dz = Surface(x, z + e) - Surface(x, z - e);
    return Normalize({-dx, 2 * e, -dz});
  }
  // Soft shadow toward the sun: how far the surface between here and the sun clears the
  // ray, in a penumbra that widens with distance.
  float SunLight(float x, float z, Vec3 sun) const {
    float y0 = Surface(x, z) + 0.02f, light = 1;
    for (float t = 0.15f; t < 24; t *= 1.08f) {
      float px = x + sun.x * t, pz = z + sun.z * t;
      if (std::fabs(px) > kExtent || std::fabs(pz) > kExtent) break;
      float clearance = y0 + sun.y * t - Surface(px, pz);
      light = std::fmin(light, 8 * clearance / t);
      if (light <= 0) return 0;
    }
    return SmoothStep(0, 1, light);
  }
};

// Texture coordinates of the terrain: polar, with the radius warped so the middle, where
// the saucer flies and the eye looks most, gets the most texels. rho in [0, 1] at the rim.
constexpr float kWarp = 8.0f;
float WarpForward(float r) { return r / (1 + r / kWarp); }
float WarpBack(float s) { return s / (1 - s / kWarp); }
Vec2 TerrainUv(float x, float z) {
  float r = std::hypot(x, z);
  float rho = WarpForward(r) / WarpForward(kTerrainRadius);
  float scale = r > 0 ? rho / r : 0;
  return {0.5f + 0.5f * x * scale, 0.5f - 0.5f * z * scale};
}

// Clumps of trees: where this is above zero there is a crown, highest at its middle.
float Trees(float x, float z) {
  float forest = SmoothStep(0.05f, 0.35f, Fbm2(x * 0.22f - 4, z * 0.22f + 7, 4, 0.5f, 61));
  float crowns = Noise2(x * 7.0f, z * 7.0f, 63) + 0.3f * Noise2(x * 14, z * 14, 64);
  return crowns + 0.8f * forest - 0.85f;
}

Vec3 TerrainColour(const HeightField& field, float x, float z) {
  Vec3 sun = SunDirection();
  float ground = field.At(x, z);
  Vec3 n = field.Normal(x, z);
  float r = std::hypot(x, z);
  float slope = 1 - n.y;
  float variation = 0.5f + 0.5f * Fbm2(x * 0.8f, z * 0.8f, 4, 0.55f, 51);
  float grain = 0.5f + 0.5f * Fbm2(x * 6.0f, z * 6.0f, 3, 0.5f, 53);
  float patches = 0.5f + 0.5f * Fbm2(x * 0.18f + 9, z * 0.18f, 4, 0.5f, 57);
  bool water = ground < kWaterLevel;
  float shore = ground - kWaterLevel;

  Vec3 albedo;
  float occlusion = 1;
  if (water) {
    float depth = SmoothStep(0, 0.30f, -shore);
    albedo = Mix3({0.20f, 0.40f, 0.40f}, {0.05f, 0.14f, 0.24f}, depth);
  } else {
    Vec3 grass = Mix3({0.17f, 0.32f, 0.08f}, {0.45f, 0.55f, 0.16f}, variation);
    grass = grass * (0.8f + 0.4f * grain);
    Vec3 dry = Mix3({0.50f, 0.44f, 0.24f}, {0.62f, 0.54f, 0.34f}, variation) * (0.85f + 0.3f * grain);
    albedo = Mix3(grass, dry, SmoothStep(0.40f, 0.70f, patches) * 0.8f);
    Vec3 rock = Mix3({0.34f, 0.31f, 0.28f}, {0.58f, 0.55f, 0.51f}, grain);
    float rocky = SmoothStep(0.16f, 0.34f, slope + 0.12f * (variation - 0.5f));
    albedo = Mix3(albedo, rock, rocky);
    float sand = 1 - SmoothStep(0.005f, 0.035f, shore);
    albedo = Mix3(albedo, Vec3{0.76f, 0.69f, 0.50f} * (0.9f + 0.2f * grain), sand);
    float snow = SmoothStep(3.6f, 4.4f, ground + 0.8f * variation) * (1 - SmoothStep(0.35f, 0.6f, slope));
    albedo = Mix3(albedo, {0.93f, 0.95f, 0.98f}, snow);
    // Trees on the gentle slopes between the shore and the snow: a crown is brighter on
    // the side toward the sun and casts its shadow away from it.
    float allowed = (1 - rocky) * (1 - sand) * (1 - snow);
    float crown = Trees(x, z);
    if (allowed > 0.5f && crown > 0) {
      float sunSide = Clamp01(0.5f + 6 * (crown - Trees(x + sun.x * 0.03f, z + sun.z * 0.03f)));
      albedo = Mix3({0.08f, 0.18f, 0.05f}, {0.24f, 0.42f, 0.12f}, sunSide * (0.7f + 0.3f * grain));
    } else if (allowed > 0.5f) {
      float shade = SmoothStep(-0.05f, 0.1f, Trees(x + sun.x * 0.10f, z + sun.z * 0.10f));
      occlusion = 1 - 0.4f * shade;
    }
  }

  float direct = std::fmax(Dot(n, sun), 0.0f) * field.SunLight(x, z, sun) * occlusion;
  float skyLight = (0.5f + 0.5f * n.y) * (0.6f + 0.4f * occlusion);
  Vec3 light = kSunColour * (1.25f * direct) + Vec3{0.32f, 0.37f, 0.48f} * skyLight;
  Vec3 c{albedo.x * light.x, albedo.y * light.y, albedo.z * light.z};
  if (water) {
    // The sky in the water, stronger on the open water than at the shore.
    c = Mix3(c, {0.55f, 0.66f, 0.80f}, 0.20f + 0.15f * SmoothStep(0, 0.2f, -shore));
  }
  // Aerial perspective: the far terrain fades into the haze the sky ends in at the horizon.
  float haze = 1 - std::exp(-std::pow(r / 24.0f, 2.0f) * 1.4f);
  return Mix3(c, kHaze, haze * 0.85f);
}

Mesh BuildTerrainMesh(const HeightField& field) {
  Mesh mesh;
  mesh.name = "TerrainMesh";
  mesh.materials = {{"Terrain", {1, 1, 1, 1}, 0, {0, 0, 0}, {0, 0, 0}, "terrain.png"}};
  const int rings = 40, segments = 96;
  auto vertex = [&](float x, float z) {
    return mesh.AddVertex({x, field.Surface(x, z), z}, field.Normal(x, z), TerrainUv(x, z));
  };
  uint32_t centre = vertex(0, 0);
  std::vector<uint32_t> prev(segments, centre);
  for (int i = 1; i <= rings; ++i) {
    // Rings closer together in the middle, where the eye is near the ground.
    float r = kTerrainRadius * std::pow(static_cast<float>(i) / rings, 1.4f);
    std::vector<uint32_t> ring(segments);
    for (int j = 0; j < segments; ++j) {
      float a = 2 * kPi * static_cast<float>(j) / segments;
      ring[j] = vertex(r * std::cos(a), r * std::sin(a));
    }
    for (int j = 0; j < segments; ++j) {
      int k = (j + 1) % segments;
      if (i == 1)
        mesh.AddFace({centre, ring[j], ring[k]}, 0);
      else
        mesh.AddFace({prev[j], ring[j], ring[k], prev[k]}, 0);
    }
    prev = ring;
  }
  return mesh;
}

Image BuildTerrainTexture(const HeightField& field) {
  Image img(kTerrainTexture, kTerrainTexture);
  const float maxWarp = WarpForward(kTerrainRadius);
  for (int j = 0; j < img.height; ++j)
    for (int i = 0; i < img.width; ++i) {
      float px = 2 * (static_cast<float>(i) + 0.5f) / img.width - 1;
      float pz = 1 - 2 * (static_cast<float>(j) + 0.5f) / img.height;
      float rho = std::hypot(px, pz);
      // Past the rim (the corners of the image) the terrain is never drawn.
      float r = WarpBack(std::fmin(rho, 1.0f) * maxWarp);
      float scale = rho > 0 ? r / rho : 0;
      img.At(i, j) = Opaque(TerrainColour(field, px * scale, pz * scale));
    }
  return img;
}

// --- sky ------------------------------------------------------------------------------

Vec3 SkyColour(Vec3 d) {
  Vec3 sun = SunDirection();
  float up = std::fmax(d.y, 0.0f);
  Vec3 sky = Mix3(kHaze, {0.22f, 0.42f, 0.78f}, std::pow(up, 0.45f));
  float toSun = std::fmax(Dot(d, sun), 0.0f);
  sky = sky + Vec3{1.0f, 0.85f, 0.6f} * (0.25f * std::pow(toSun, 8.0f) + 0.35f * std::pow(toSun, 90.0f));
  // Clouds on a flat layer above the scene: their pattern shrinks toward the horizon.
  float h = up + 0.04f;
  float cx = d.x / h * 1.2f, cz = d.z / h * 1.2f;
  float density = SmoothStep(0.02f, 0.45f, Fbm2(cx, cz, 6, 0.55f, 71) + 0.1f);
  density *= SmoothStep(0.02f, 0.25f, up);
  float lit = 0.5f + 0.5f * Fbm2(cx + 0.3f * sun.x, cz + 0.3f * sun.z, 5, 0.5f, 71);
  Vec3 cloud = Mix3({0.62f, 0.66f, 0.74f}, {1.0f, 0.98f, 0.95f}, SmoothStep(0.3f, 0.7f, lit + 0.3f * toSun));
  sky = Mix3(sky, cloud, density * 0.9f);
  float disc = SmoothStep(0.9990f, 0.9996f, Dot(d, sun));
  sky = Mix3(sky, {1.0f, 0.98f, 0.92f}, disc);
  return sky;
}

Vec3 GroundColour(float below, float azimuth) {
  float grain = 0.5f + 0.5f * Fbm2(azimuth * 6, below * 12, 4, 0.5f, 83);
  Vec3 dark = Mix3({0.20f, 0.24f, 0.20f}, {0.28f, 0.30f, 0.24f}, grain);
  return Mix3(kHaze, dark, SmoothStep(0.0f, 0.45f, below));
}

Image BuildSkyTexture() {
  Image img(kSkyWidth, kSkyHeight);
  for (int j = 0; j < img.height; ++j)
    for (int i = 0; i < img.width; ++i) {
      float u = (static_cast<float>(i) + 0.5f) / img.width, v = (static_cast<float>(j) + 0.5f) / img.height;
      float az = 2 * kPi * u, el = (1 - v) * kPi / 2;
      img.At(i, j) = Opaque(SkyColour({std::cos(el) * std::cos(az), std::sin(el), std::cos(el) * std::sin(az)}));
    }
  return img;
}

Image BuildGroundTexture() {
  Image img(kGroundWidth, kGroundHeight);
  for (int j = 0; j < img.height; ++j)
    for (int i = 0; i < img.width; ++i) {
      float u = (static_cast<float>(i) + 0.5f) / img.width, v = (static_cast<float>(j) + 0.5f) / img.height;
      img.At(i, j) = Opaque(GroundColour(v, 2 * kPi * u));
    }
  return img;
}

// The sphere, seen from inside: the upper half with the sky, the lower with the ground
// haze. u follows the azimuth the way the textures were made.
Mesh BuildSkyMesh() {
  Mesh mesh;
  mesh.name = "SkyMesh";
  mesh.materials = {{"Sky", {1, 1, 1, 1}, 0, {0, 0, 0}, {0, 0, 0}, "sky.png"},
                    {"Ground", {1, 1, 1, 1}, 0, {0, 0, 0}, {0, 0, 0}, "ground.bmp"}};
  const int segments = 48;
  auto band = [&](int rings, float el0, float el1, bool upper, uint32_t material) {
    std::vector<std::vector<uint32_t>> rows(rings + 1, std::vector<uint32_t>(segments + 1));
    for (int i = 0; i <= rings; ++i) {
      float t = static_cast<float>(i) / rings;
      float el = el0 + (el1 - el0) * t;
      bool pole = i == rings;
      for (int j = 0; j <= segments; ++j) {
        // At a pole each wedge gets its own vertex, in the middle of its azimuth range.
        float u = (static_cast<float>(j) + (pole ? 0.5f : 0.0f)) / segments;
        if (pole && j == segments) u = 1;
        float az = 2 * kPi * u;
        Vec3 d = pole ? Vec3{0, upper ? 1.0f : -1.0f, 0}
                      : Vec3{std::cos(el) * std::cos(az), std::sin(el), std::cos(el) * std::sin(az)};
        float v = upper ? 1 - el / (kPi / 2) : -el / (kPi / 2);
        rows[i][j] = mesh.AddVertex(d * kSkyRadius, d * -1.0f, {u, v});
      }
    }
    for (int i = 0; i < rings; ++i)
      for (int j = 0; j < segments; ++j)
        mesh.AddFace({rows[i][j], rows[i][j + 1], rows[i + 1][j + 1], rows[i + 1][j]}, material);
  };
  band(16, 0, kPi / 2, true, 0);
  band(8, 0, -kPi / 2, false, 1);
  return mesh;
}

}  // namespace

MapMedia BuildMap() {
  HeightField field;
  MapMedia media;
  Model& model = media.model;
  model.root.name = "Map";
  Frame terrain;
  terrain.name = "Terrain";
  terrain.transform = Translation(0, kBaseLevel, 0);
  terrain.meshes.push_back(BuildTerrainMesh(field));
  Frame sky;
  sky.name = "Sky";
  sky.meshes.push_back(BuildSkyMesh());
  model.root.children.push_back(std::move(terrain));
  model.root.children.push_back(std::move(sky));

  media.textures.push_back({"terrain.png", BuildTerrainTexture(field)});
  media.textures.push_back({"sky.png", BuildSkyTexture()});
  media.textures.push_back({"ground.bmp", BuildGroundTexture()});
  return media;
}

}  // namespace mediagen
