// The generator's own picture of a model: a frame tree of meshes whose vertices carry a
// position, a normal and a texture coordinate under one index, with a material per face.
// The .x writers and the preview both read it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vecmath.h"

namespace mediagen {

struct Material {
  std::string name;
  Vec4 diffuse{1, 1, 1, 1};  // alpha exactly 1 keeps a subset in the opaque loop
  float power = 0;
  Vec3 specular{0, 0, 0};
  Vec3 emissive{0, 0, 0};
  std::string texture;  // file name as the model names it; empty for none
};

struct Mesh {
  std::string name;
  std::vector<Vec3> positions;
  std::vector<Vec3> normals;  // one per position
  std::vector<Vec2> uvs;      // one per position
  std::vector<std::vector<uint32_t>> faces;  // polygons, clockwise seen from the front
  std::vector<uint32_t> faceMaterials;       // index into `materials`
  std::vector<Material> materials;

  uint32_t AddVertex(Vec3 p, Vec3 n, Vec2 uv);
  // Adds a polygon wound so that it faces the way its vertex normals point; repeated
  // vertices (the poles of a lathe) are dropped, and what is left of fewer than three
  // corners is not a face.
  void AddFace(std::vector<uint32_t> corners, uint32_t material);
  uint32_t TriangleCount() const;
};

struct Frame {
  std::string name;
  Mat4 transform;  // relative to the parent frame
  std::vector<Mesh> meshes;
  std::vector<Frame> children;
};

struct Model {
  Frame root;
  // True: materials are written once at the top of the file and referenced by name
  // from each mesh's material list; false: written inside the lists.
  bool referenceMaterials = false;
};

// One triangle of a model with its frame transforms applied, as a loader merges it.
struct WorldTriangle {
  Vec3 position[3];
  Vec3 normal[3];
  Vec2 uv[3];
  uint32_t material;  // index into the merged material list, the loader's subset number
};

struct FlatModel {
  std::vector<WorldTriangle> triangles;
  std::vector<Material> materials;
};

// Merges the frame tree into one triangle list (polygons as fans), the way the loader does.
FlatModel Flatten(const Model& model);

// Checks what the files must satisfy; returns an empty string or the first problem found.
std::string Validate(const Model& model);

// Points of a lathe outline in the (radius, height) plane, rotated about the y axis.
struct OutlinePoint {
  float r, y;
};
// Sweeps one smooth piece of an outline around the y axis. The outline runs
// counter-clockwise in the (r, y) plane (outward along the bottom, inward along the top),
// so the outward normal is the tangent turned clockwise. v goes from v0 to v1 along it.
// A closed outline (its last point repeats its first) gets smooth normals at the join.
void AddLathe(Mesh& mesh, const std::vector<OutlinePoint>& outline, int segments, float v0,
              float v1, uint32_t material, bool closed = false);

}  // namespace mediagen
