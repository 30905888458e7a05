/*
 * Builds indexed polygon meshes, checks a frame tree and merges it into one world-space triangle
 * list. Vertices must be added first, because AddFace reads their positions and normals to drop
 * coinciding corners and settle the winding; AddLathe drives both steps for surfaces of
 * revolution. Validate and Flatten visit a frame's own meshes before its children. Flatten indexes
 * without checking, so it relies on the rules that Validate tests.
 */
#include "model.h"

#include <cmath>
#include <cstdio>

namespace mediagen {

uint32_t Mesh::AddVertex(Vec3 p, Vec3 n, Vec2 uv) {
  positions.push_back(p);
  normals.push_back(Normalize(n));
  uvs.push_back(uv);
  return static_cast<uint32_t>(positions.size() - 1);
}

namespace {

// Newell's normal of a polygon: the sum of its edges' cross products, facing the side from
// which it is wound clockwise in a left-handed frame.
Vec3 PolygonNormal(const Mesh& mesh, const std::vector<uint32_t>& face) {
  Vec3 n;
  const Vec3& a = mesh.positions[face[0]];
  for (size_t i = 1; i + 1 < face.size(); ++i)
    n = n + Cross(mesh.positions[face[i]] - a, mesh.positions[face[i + 1]] - a);
  return n;
}

Vec3 NormalSum(const Mesh& mesh, const std::vector<uint32_t>& face) {
  Vec3 s;
  for (uint32_t i : face) s = s + mesh.normals[i];
  return s;
}

void FlattenFrame(const Frame& frame, const Mat4& parent, FlatModel& out) {
  // Row vectors meet the leftmost matrix first, so a vertex passes through its own frame and then
  // the parent's accumulated transform.
  Mat4 transform = frame.transform * parent;
  // Normals go through the inverse transpose, which for row vectors is the transpose of
  // the inverse applied on the right.
  Mat4 inv = Inverse(transform);
  Mat4 normalMatrix;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) normalMatrix.m[r][c] = inv.m[c][r];
  for (const Mesh& mesh : frame.meshes) {
    // Materials are appended whole, without merging equal ones, so face indices shift by the count
    // already there: after a mesh with two materials, index 1 of the next becomes 3.
    uint32_t base = static_cast<uint32_t>(out.materials.size());
    out.materials.insert(out.materials.end(), mesh.materials.begin(), mesh.materials.end());
    for (size_t f = 0; f < mesh.faces.size(); ++f) {
      const auto& face = mesh.faces[f];
      for (size_t i = 1; i + 1 < face.size(); ++i) {
        WorldTriangle t;
        const uint32_t idx[3] = {face[0], face[i], face[i + 1]};
        for (int k = 0; k < 3; ++k) {
          t.position[k] = Xyz(TransformPoint(mesh.positions[idx[k]], transform));
          t.normal[k] = Normalize(TransformDirection(mesh.normals[idx[k]], normalMatrix));
          t.uv[k] = mesh.uvs[idx[k]];
        }
        t.material = base + mesh.faceMaterials[f];
        out.triangles.push_back(t);
      }
    }
  }
  for (const Frame& child : frame.children) FlattenFrame(child, transform, out);
}

std::string ValidateMesh(const Mesh& mesh) {
  char msg[256];
  size_t n = mesh.positions.size();
  if (mesh.normals.size() != n || mesh.uvs.size() != n) return mesh.name + ": attribute counts differ";
  if (mesh.faceMaterials.size() != mesh.faces.size()) return mesh.name + ": a face has no material";
  for (size_t f = 0; f < mesh.faces.size(); ++f) {
    const auto& face = mesh.faces[f];
    if (face.size() < 3) return mesh.name + ": face with fewer than three corners";
    // The indices must be known to be in range before PolygonNormal and NormalSum use them below.
    for (uint32_t i : face)
      if (i >= n) return mesh.name + ": index out of range";
    if (mesh.faceMaterials[f] >= mesh.materials.size()) return mesh.name + ": material out of range";
    // Zero fails too, which catches faces without area; AddFace reverses only on a negative
    // result, so such a face can get this far.
    if (Dot(PolygonNormal(mesh, face), NormalSum(mesh, face)) <= 0) {
      std::snprintf(msg, sizeof msg, "%s: face %zu is wound against its normals", mesh.name.c_str(), f);
      return msg;
    }
  }
  for (size_t i = 0; i < n; ++i) {
    if (std::fabs(Length(mesh.normals[i]) - 1) > 1e-4f) return mesh.name + ": normal not of unit length";
    Vec2 uv = mesh.uvs[i];
    // The demo samples with clamp addressing, so coordinates outside [0, 1] would smear.
    if (uv.x < 0 || uv.x > 1 || uv.y < 0 || uv.y > 1) return mesh.name + ": texture coordinate outside [0, 1]";
  }
  for (const Material& m : mesh.materials)
    if (m.diffuse.w != 1.0f) return mesh.name + ": material " + m.name + " is not opaque";
  return {};
}

std::string ValidateFrame(const Frame& frame) {
  for (const Mesh& mesh : frame.meshes)
    if (std::string e = ValidateMesh(mesh); !e.empty()) return e;
  for (const Frame& child : frame.children)
    if (std::string e = ValidateFrame(child); !e.empty()) return e;
  return {};
}

}  // namespace

void Mesh::AddFace(std::vector<uint32_t> corners, uint32_t material) {
  std::vector<uint32_t> face;
  for (uint32_t c : corners) {
    bool repeated = false;
    for (uint32_t f : face) {
      // Corners are compared by place, not index, since a lathe gives a pole one vertex per
      // column. The limit is a squared distance: points closer than 1e-6 count as one, and the
      // first keeps its normal and texture coordinate.
      Vec3 d = positions[f] - positions[c];
      repeated = repeated || Dot(d, d) < 1e-12f;
    }
    if (!repeated) face.push_back(c);
  }
  // Leaving before either push keeps faces and faceMaterials the same length.
  if (face.size() < 3) return;
  if (Dot(PolygonNormal(*this, face), NormalSum(*this, face)) < 0)
    face = std::vector<uint32_t>(face.rbegin(), face.rend());
  faces.push_back(std::move(face));
  faceMaterials.push_back(material);
}

uint32_t Mesh::TriangleCount() const {
  uint32_t count = 0;
  // A polygon of n corners makes n - 2 fan triangles, as in Flatten. The subtraction is unsigned,
  // so it needs faces of at least two corners.
  for (const auto& f : faces) count += static_cast<uint32_t>(f.size() - 2);
  return count;
}

FlatModel Flatten(const Model& model) {
  FlatModel out;
  FlattenFrame(model.root, Mat4{}, out);
  return out;
}

std::string Validate(const Model& model) { return ValidateFrame(model.root); }

void AddLathe(Mesh& mesh, const std::vector<OutlinePoint>& outline, int segments, float v0,
              float v1, uint32_t material, bool closed) {
  const size_t n = outline.size();
  // Arc length along the outline gives v.
  std::vector<float> arc(n, 0);
  for (size_t i = 1; i < n; ++i)
    arc[i] = arc[i - 1] + std::hypot(outline[i].r - outline[i - 1].r, outline[i].y - outline[i - 1].y);
  // There is one column more than there are segments: the last lies on the first but carries u =
  // 1, so the texture does not run backwards across the closing strip.
  std::vector<uint32_t> rows((segments + 1) * n);
  for (size_t i = 0; i < n; ++i) {
    // The tangent spans both neighbours, or one at an open end. A closed outline's first and last
    // points coincide, so the join skips the duplicate: with five points, both 0 and 4 use points
    // 3 and 1.
    size_t a = i == 0 ? (closed ? n - 2 : 0) : i - 1;
    size_t b = i + 1 == n ? (closed ? 1 : i) : i + 1;
    float dr = outline[b].r - outline[a].r, dy = outline[b].y - outline[a].y;
    float nr = dy, ny = -dr;  // tangent turned clockwise: outward for a counter-clockwise outline
    // Outline steps of length 1 and 3 give v = 0, 0.25 and 1 for a range of 0 to 1; an outline
    // without length takes v0 throughout.
    float v = v0 + (v1 - v0) * (arc[n - 1] > 0 ? arc[i] / arc[n - 1] : 0);
    for (int j = 0; j <= segments; ++j) {
      float u = static_cast<float>(j) / static_cast<float>(segments);
      float angle = 2 * kPi * u;
      float c = std::cos(angle), s = std::sin(angle);
      if (j == segments) c = 1, s = 0;  // close the seam exactly
      rows[j * n + i] = mesh.AddVertex({outline[i].r * c, outline[i].y, outline[i].r * s},
                                       {nr * c, ny, nr * s}, {u, v});
    }
  }
  for (int j = 0; j < segments; ++j)
    for (size_t i = 0; i + 1 < n; ++i)
      mesh.AddFace({rows[j * n + i], rows[j * n + i + 1], rows[(j + 1) * n + i + 1], rows[(j + 1) * n + i]},
                   material);
}

}  // namespace mediagen
