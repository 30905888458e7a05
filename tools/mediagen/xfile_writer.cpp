/*
 * Walks a model and sends it to an XWriter as a fixed sequence of calls, leaving the syntax to the
 * encoder. A first pass over the meshes finds which optional parts occur, and the templates for
 * those are declared. Shared materials come next if the model refers to them by name, then the
 * frame tree, depth first. Because members carry no labels, the calls inside each object must
 * follow the member order of its template in StandardTemplate().
 */
#include "xfile_writer.h"

#include <set>

namespace mediagen {
namespace {

bool HasNormals(const Mesh& m) { return !m.normals.empty(); }
bool HasUvs(const Mesh& m) { return !m.uvs.empty(); }

// Gathers pointers into the model itself, a frame's own meshes before those of its children. They
// stay valid as long as the frames are not changed.
void CollectMeshes(const Frame& frame, std::vector<const Mesh*>& out) {
  for (const Mesh& m : frame.meshes) out.push_back(&m);
  for (const Frame& c : frame.children) CollectMeshes(c, out);
}

// The order is that of the Material template: face colour, power, specular, emissive. The texture
// is a nested object, so it comes after them and is left out when the name is empty.
void WriteMaterial(const Material& m, XWriter& w) {
  w.Open("Material", m.name);
  const float face[4] = {m.diffuse.x, m.diffuse.y, m.diffuse.z, m.diffuse.w};
  w.FloatRecord(face);
  w.Float(m.power);
  const float specular[3] = {m.specular.x, m.specular.y, m.specular.z};
  w.FloatRecord(specular);
  const float emis[3] = {m.emissive.x, m.emissive.y, m.emissive.z};
  w.FloatRecord(emis);
  if (!m.texture.empty()) {
    w.Open("TextureFilename", "");
    w.String(m.texture);
    w.Close();
  }
  w.Close();
}

void WriteMesh(const Mesh& mesh, bool referenceMaterials, XWriter& w) {
  w.Open("Mesh", mesh.name);
  // One flat buffer, refilled for positions, normals and texture coordinates; the field count
  // passed along tells the encoder how to group it.
  std::vector<float> values;
  for (Vec3 p : mesh.positions) values.insert(values.end(), {p.x, p.y, p.z});
  w.Dword(static_cast<uint32_t>(mesh.positions.size()));
  w.FloatRecordArray(values, 3);
  w.Dword(static_cast<uint32_t>(mesh.faces.size()));
  w.FaceArray(mesh.faces);

  if (!mesh.materials.empty()) {
    w.Open("MeshMaterialList", "");
    w.Dword(static_cast<uint32_t>(mesh.materials.size()));
    // One entry per face, each an index into the materials that follow, so those must keep the
    // order of mesh.materials.
    w.Dword(static_cast<uint32_t>(mesh.faceMaterials.size()));
    w.DwordArray(mesh.faceMaterials);
    for (const Material& m : mesh.materials) {
      // A reference holds just the name and needs a material of that name written earlier, which
      // WriteXFile does before the frames.
      if (referenceMaterials)
        w.Reference(m.name);
      else
        WriteMaterial(m, w);
    }
    w.Close();
  }
  if (HasNormals(mesh)) {
    // Normals share the vertex numbering, so their face list is the mesh's own.
    w.Open("MeshNormals", "");
    values.clear();
    for (Vec3 n : mesh.normals) values.insert(values.end(), {n.x, n.y, n.z});
    w.Dword(static_cast<uint32_t>(mesh.normals.size()));
    w.FloatRecordArray(values, 3);
    w.Dword(static_cast<uint32_t>(mesh.faces.size()));
    w.FaceArray(mesh.faces);
    w.Close();
  }
  if (HasUvs(mesh)) {
    w.Open("MeshTextureCoords", "");
    values.clear();
    for (Vec2 uv : mesh.uvs) values.insert(values.end(), {uv.x, uv.y});
    w.Dword(static_cast<uint32_t>(mesh.uvs.size()));
    w.FloatRecordArray(values, 2);
    w.Close();
  }
  w.Close();
}

void WriteFrame(const Frame& frame, bool referenceMaterials, XWriter& w) {
  w.Open("Frame", frame.name);
  w.Open("FrameTransformMatrix", "");
  // The 16 floats go out row by row, which puts the translation at positions 12 to 14.
  w.FloatArrayRecord(std::span<const float>(&frame.transform.m[0][0], 16));
  w.Close();
  for (const Mesh& m : frame.meshes) WriteMesh(m, referenceMaterials, w);
  for (const Frame& c : frame.children) WriteFrame(c, referenceMaterials, w);
  w.Close();
}

}  // namespace

std::string WriteXFile(const Model& model, XWriter& w) {
  std::vector<const Mesh*> meshes;
  CollectMeshes(model.root, meshes);
  bool normals = false, uvs = false, materials = false, textures = false;
  for (const Mesh* m : meshes) {
    normals = normals || HasNormals(*m);
    uvs = uvs || HasUvs(*m);
    materials = materials || !m->materials.empty();
    for (const Material& mat : m->materials) textures = textures || !mat.texture.empty();
  }
  // Declarations before use: a template names only templates declared above it.
  std::vector<std::string> used = {"Vector", "MeshFace", "Matrix4x4", "FrameTransformMatrix"};
  // Coords2d goes first because MeshTextureCoords has an array of it.
  if (uvs) used.insert(used.end(), {"Coords2d", "MeshTextureCoords"});
  if (normals) used.push_back("MeshNormals");
  // Material has members of both colour types, so they are declared ahead of it.
  if (materials) used.insert(used.end(), {"ColorRGBA", "ColorRGB"});
  if (textures) used.push_back("TextureFilename");
  // MeshMaterialList names Material in its restriction and therefore follows it.
  if (materials) used.insert(used.end(), {"Material", "MeshMaterialList"});
  used.insert(used.end(), {"Mesh", "Frame"});
  for (const std::string& name : used) w.Template(StandardTemplate(name));

  // Writes each material name once, at top level, ahead of the references to it. If several meshes
  // share a name, the first material found supplies the values, so materials with equal names must
  // be identical.
  if (model.referenceMaterials) {
    std::set<std::string> written;
    for (const Mesh* m : meshes)
      for (const Material& mat : m->materials)
        if (written.insert(mat.name).second) WriteMaterial(mat, w);
  }
  WriteFrame(model.root, model.referenceMaterials, w);
  return w.Finish();
}

}  // namespace mediagen
