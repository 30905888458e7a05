// A writer of .x files in every encoding, for test meshes, benchmarks and the viewer's
// samples. It writes what the loader reads; it is not part of the platform.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace xgen {

struct Material {
    float diffuse[4] = {1, 1, 1, 1};
    float power = 0;
    float specular[3] = {0, 0, 0};
    float emissive[3] = {0, 0, 0};
    std::string texture;  // empty: no TextureFilename
};

struct Mesh {
    std::string name;
    std::vector<float> positions;                  // 3 per vertex
    std::vector<std::vector<std::uint32_t>> faces;  // polygons
    std::vector<float> normals;                    // 3 per normal (empty: no MeshNormals)
    std::vector<std::vector<std::uint32_t>> normalFaces;
    std::vector<float> texCoords;                  // 2 per vertex (empty: none)
    std::vector<std::uint32_t> colors;             // 0xAARRGGBB per vertex (empty: none)
    std::vector<std::uint32_t> faceMaterials;      // empty with materials: all use 0
    std::vector<Material> materials;               // empty: no MeshMaterialList
};

struct Frame {
    std::string name;
    float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::vector<Mesh> meshes;
    std::vector<Frame> children;
};

struct Scene {
    std::vector<Frame> frames;
    std::vector<Mesh> meshes;    // top-level meshes
    bool declareTemplates = true;  // write the standard templates the file uses
};

enum class Encoding { Text, Binary, TextCompressed, BinaryCompressed };

// The whole file. `doubles` writes 64-bit floats.
std::string Write(const Scene& scene, Encoding encoding, bool doubles = false);

// MSZIP-compresses a file body into blocks; with `history`, each block may refer back to
// the previous block's output (as MSZIP allows).
std::string Compress(const std::string& body, bool history);

// Scenes used by the tests, the viewer samples and the benchmarks.
Scene SampleScene();                    // frames, quads, split normals, uvs, three textured materials
Scene GridScene(int quadsPerSide);      // one flat grid: 2 * quadsPerSide^2 triangles

// A small checkerboard 24-bit BMP (the sample scene's texture).
std::string CheckerBmp(int size, std::uint32_t colorA, std::uint32_t colorB);

}  // namespace xgen
