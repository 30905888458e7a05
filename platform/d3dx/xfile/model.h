// The one triangle mesh that a .x file's meshes make once its frame hierarchy is merged:
// every Mesh (top level or inside frames) with its frame's accumulated transform,
// polygons split into fans, a vertex for each distinct (position, normal) pair of the
// face lists, and the materials of all meshes in file order.
#pragma once

#include "d3dx/xfile/document.h"

#include <cstdint>
#include <string>
#include <vector>

namespace d3dx::xfile {

struct ModelMaterial {
    float diffuse[4] = {1, 1, 1, 1};
    float power = 0;
    float specular[3] = {0, 0, 0};
    float emissive[3] = {0, 0, 0};
    bool hasTexture = false;
    std::string texture;  // the TextureFilename as stored in the file
};

struct Model {
    bool hasNormals = false;
    bool hasTexCoords = false;
    bool hasColors = false;
    std::vector<float> positions;        // 3 per vertex
    std::vector<float> normals;          // 3 per vertex when hasNormals
    std::vector<float> texCoords;        // 2 per vertex when hasTexCoords
    std::vector<std::uint32_t> colors;   // 0xAARRGGBB per vertex when hasColors
    std::vector<std::uint32_t> indices;  // 3 per triangle
    std::vector<std::uint32_t> attributes;  // material index per triangle
    std::vector<ModelMaterial> materials;

    std::size_t VertexCount() const { return positions.size() / 3; }
    std::size_t TriangleCount() const { return attributes.size(); }
};

// Builds the model of a parsed file. Fails (with a message) on inconsistent data: an
// index out of range, normal faces that do not match the faces, a file without faces.
bool BuildModel(const Document& doc, Model* model, std::string* error);

}  // namespace d3dx::xfile
