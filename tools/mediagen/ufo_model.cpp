#include "ufo_model.h"

#include <cmath>

namespace mediagen {
namespace {

constexpr int kSegments = 48;  // around the axis
constexpr float kScale = 0.35f;  // modelled at unit radius; the frame scales it down

enum : uint32_t { kHull, kCanopy, kLights, kEngine };

std::vector<OutlinePoint> Curve(int steps, float (*r)(float), float (*y)(float)) {
  std::vector<OutlinePoint> pts;
  for (int i = 0; i <= steps; ++i) {
    float t = static_cast<float>(i) / static_cast<float>(steps);
    pts.push_back({r(t), y(t)});
  }
  return pts;
}

// A ball as a lathe of a half circle, moved to `centre`.
void AddBall(Mesh& mesh, Vec3 centre, float radius, int segments, int rings, uint32_t material) {
  std::vector<OutlinePoint> half;
  for (int i = 0; i <= rings; ++i) {
    float a = kPi * static_cast<float>(i) / static_cast<float>(rings);
    half.push_back({radius * std::sin(a), -radius * std::cos(a)});
  }
  size_t first = mesh.positions.size();
  AddLathe(mesh, half, segments, 0, 1, material);
  for (size_t i = first; i < mesh.positions.size(); ++i) mesh.positions[i] = mesh.positions[i] + centre;
}

}  // namespace

Model BuildUfo() {
  Mesh mesh;
  mesh.name = "SaucerMesh";
  mesh.materials = {
      {"Hull", {0.72f, 0.74f, 0.80f, 1}, 40, {0.9f, 0.9f, 0.9f}, {0, 0, 0}, ""},
      {"Canopy", {0.25f, 0.80f, 0.95f, 1}, 80, {1, 1, 1}, {0, 0.05f, 0.08f}, ""},
      {"Lights", {1.00f, 0.78f, 0.25f, 1}, 10, {1, 1, 1}, {1.0f, 0.7f, 0.2f}, ""},
      {"Engine", {1.00f, 0.30f, 0.25f, 1}, 10, {1, 1, 1}, {0.8f, 0.2f, 0.1f}, ""},
  };

  // The outline, counter-clockwise in the (r, y) plane: out along the bottom, up the rim,
  // in along the top, over the canopy. Each piece is smooth; the joins are creases.
  // v runs along the whole outline from the bottom centre to the canopy top.
  AddLathe(mesh,
           Curve(14, [](float t) { return 0.99f * t; },
                 [](float t) {
                   float r = 0.99f * t;
                   if (r <= 0.5f) return -0.17f;
                   float s = (r - 0.5f) / 0.49f;
                   return -0.03f - 0.14f * (1 - s * s);
                 }),
           kSegments, 0.0f, 0.35f, kHull);
  AddLathe(mesh, {{0.99f, -0.03f}, {1.0f, 0.0f}, {0.99f, 0.03f}}, kSegments, 0.35f, 0.40f, kHull);
  AddLathe(mesh,
           Curve(12, [](float t) { return 0.99f - 0.57f * t; },
                 [](float t) {
                   float s = 1 - t;
                   return 0.03f + 0.17f * (1 - s * s);
                 }),
           kSegments, 0.40f, 0.70f, kHull);
  AddLathe(mesh, {{0.42f, 0.20f}, {0.42f, 0.23f}}, kSegments, 0.70f, 0.72f, kHull);
  AddLathe(mesh, {{0.42f, 0.23f}, {0.40f, 0.23f}}, kSegments, 0.72f, 0.74f, kHull);
  AddLathe(mesh,
           Curve(10, [](float t) { return 0.40f * std::cos(t * kPi / 2); },
                 [](float t) { return 0.23f + 0.27f * std::sin(t * kPi / 2); }),
           kSegments, 0.74f, 1.0f, kCanopy);

  // Running lights round the rim and a beacon on the canopy.
  const int kLightCount = 12;
  for (int k = 0; k < kLightCount; ++k) {
    float a = 2 * kPi * (static_cast<float>(k) + 0.5f) / kLightCount;
    AddBall(mesh, {std::cos(a), 0, std::sin(a)}, 0.055f, 8, 6, kLights);
  }
  AddBall(mesh, {0, 0.50f, 0}, 0.04f, 8, 6, kLights);

  // The engine ring: a torus half sunk into the flat of the bottom.
  std::vector<OutlinePoint> ring;
  const int kRingSteps = 8;
  for (int i = 0; i <= kRingSteps; ++i) {
    float a = 2 * kPi * static_cast<float>(i) / kRingSteps;
    if (i == kRingSteps) a = 0;
    ring.push_back({0.30f + 0.045f * std::cos(a), -0.17f + 0.045f * std::sin(a)});
  }
  AddLathe(mesh, ring, kSegments, 0, 1, kEngine, true);

  Model model;
  model.referenceMaterials = true;
  model.root.name = "Saucer";
  model.root.transform = Scaling(kScale);
  model.root.meshes.push_back(std::move(mesh));
  return model;
}

}  // namespace mediagen
