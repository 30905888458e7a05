/*
 * Holds the template declarations that a written file can contain and hands them out by name. The
 * table is built on the first lookup and not changed afterwards, so the references it returns stay
 * valid. Both encoders print these entries and also look up the GUIDs of restricted options here.
 * The map sorts by name, so it says nothing about declaration order; WriteXFile chooses that.
 */
#include <map>
#include <stdexcept>

#include "xfile_writer.h"

namespace mediagen {
namespace {

using R = XTemplate::Restriction;

std::map<std::string, XTemplate> MakeStandardTemplates() {
  std::map<std::string, XTemplate> t;
  // The key is copied from x.name before the assignment moves x away.
  auto add = [&](XTemplate x) { t[x.name] = std::move(x); };
  add({"Vector", "3D82AB5E-62DA-11cf-AB39-0020AF71E433",
       {{false, "FLOAT", "x", {}}, {false, "FLOAT", "y", {}}, {false, "FLOAT", "z", {}}}, R::Closed, {}});
  add({"Coords2d", "F6F23F44-7686-11cf-8F52-0040333594A3",
       {{false, "FLOAT", "u", {}}, {false, "FLOAT", "v", {}}}, R::Closed, {}});
  // The one array here with a fixed size; the others name a count member.
  add({"Matrix4x4", "F6F23F45-7686-11cf-8F52-0040333594A3",
       {{true, "FLOAT", "matrix", {"16"}}}, R::Closed, {}});
  add({"ColorRGBA", "35FF44E0-6C7C-11cf-8F52-0040333594A3",
       {{false, "FLOAT", "red", {}}, {false, "FLOAT", "green", {}}, {false, "FLOAT", "blue", {}},
        {false, "FLOAT", "alpha", {}}}, R::Closed, {}});
  add({"ColorRGB", "D3E16E81-7835-11cf-8F52-0040333594A3",
       {{false, "FLOAT", "red", {}}, {false, "FLOAT", "green", {}}, {false, "FLOAT", "blue", {}}},
       R::Closed, {}});
  add({"TextureFilename", "A42790E1-7810-11cf-8F52-0040333594A3",
       {{false, "STRING", "filename", {}}}, R::Closed, {}});
  // Open, so that a TextureFilename object can be nested after the declared members.
  add({"Material", "3D82AB4D-62DA-11cf-AB39-0020AF71E433",
       {{false, "ColorRGBA", "faceColor", {}}, {false, "FLOAT", "power", {}},
        {false, "ColorRGB", "specularColor", {}}, {false, "ColorRGB", "emissiveColor", {}}},
       R::Open, {}});
  // The count has to come before the array that uses it, since a reader needs the length first. A
  // triangle is 3 followed by its three indices.
  add({"MeshFace", "3D82AB5F-62DA-11cf-AB39-0020AF71E433",
       {{false, "DWORD", "nFaceVertexIndices", {}},
        {true, "DWORD", "faceVertexIndices", {"nFaceVertexIndices"}}}, R::Closed, {}});
  add({"MeshTextureCoords", "F6F23F40-7686-11cf-8F52-0040333594A3",
       {{false, "DWORD", "nTextureCoords", {}}, {true, "Coords2d", "textureCoords", {"nTextureCoords"}}},
       R::Closed, {}});
  add({"MeshNormals", "F6F23F43-7686-11cf-8F52-0040333594A3",
       {{false, "DWORD", "nNormals", {}}, {true, "Vector", "normals", {"nNormals"}},
        {false, "DWORD", "nFaceNormals", {}}, {true, "MeshFace", "faceNormals", {"nFaceNormals"}}},
       R::Closed, {}});
  // Restricted to Material children. Each option must also be a key of this table, because the
  // encoders fetch its GUID through StandardTemplate().
  add({"MeshMaterialList", "F6F23F42-7686-11cf-8F52-0040333594A3",
       {{false, "DWORD", "nMaterials", {}}, {false, "DWORD", "nFaceIndexes", {}},
        {true, "DWORD", "faceIndexes", {"nFaceIndexes"}}},
       R::Restricted, {"Material"}});
  add({"Mesh", "3D82AB44-62DA-11cf-AB39-0020AF71E433",
       {{false, "DWORD", "nVertices", {}}, {true, "Vector", "vertices", {"nVertices"}},
        {false, "DWORD", "nFaces", {}}, {true, "MeshFace", "faces", {"nFaces"}}},
       R::Open, {}});
  add({"FrameTransformMatrix", "F6F23F41-7686-11cf-8F52-0040333594A3",
       {{false, "Matrix4x4", "frameMatrix", {}}}, R::Closed, {}});
  // Declares no members: the matrix, meshes and child frames are all nested objects, which needs
  // it to be open.
  add({"Frame", "3D82AB46-62DA-11cf-AB39-0020AF71E433", {}, R::Open, {}});
  return t;
}

}  // namespace

const XTemplate& StandardTemplate(const std::string& name) {
  static const std::map<std::string, XTemplate> templates = MakeStandardTemplates();
  auto it = templates.find(name);
  // Names come from the program's own code, so an unknown one is reported as a logic error.
  if (it == templates.end()) throw std::logic_error("no standard template " + name);
  return it->second;
}

}  // namespace mediagen
