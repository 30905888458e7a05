// The committed media as the platform's .x reader takes them: what the demo relies on of
// the saucer (its subsets and their colours, its size) and of the background (a texture
// file per material, power-of-two sizes for the mip chains, coordinates inside [0, 1]
// because it is sampled with clamp addressing, everything inside the far plane).
#include "d3dx/xfile/document.h"
#include "d3dx/xfile/model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using d3dx::xfile::Model;

std::string MediaPath(const std::string& name)
{
    const char* root = std::getenv("AFTERIMAGE_SOURCE_DIR");
    return std::string(root ? root : "../..") + "/media/" + name;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Model LoadModel(const std::string& name, const char* header)
{
    const std::string file = ReadFile(MediaPath(name));
    EXPECT_EQ(file.compare(0, 16, header), 0) << name << " is not in the expected encoding";
    d3dx::xfile::Document doc;
    Model model;
    std::string error;
    EXPECT_TRUE(d3dx::xfile::ParseDocument(file.data(), file.size(), &doc, &error) &&
                d3dx::xfile::BuildModel(doc, &model, &error))
        << name << ": " << error;
    return model;
}

std::vector<std::size_t> TrianglesPerMaterial(const Model& m)
{
    std::vector<std::size_t> count(m.materials.size());
    for (std::uint32_t a : m.attributes)
        if (a < count.size()) ++count[a];
    return count;
}

// Width and height from a PNG's IHDR or a BMP's info header; 0 when neither.
void ImageSize(const std::string& data, std::uint32_t* w, std::uint32_t* h)
{
    auto u8 = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(data[i])); };
    *w = *h = 0;
    if (data.size() >= 24 && data.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0) {
        *w = u8(16) << 24 | u8(17) << 16 | u8(18) << 8 | u8(19);
        *h = u8(20) << 24 | u8(21) << 16 | u8(22) << 8 | u8(23);
    } else if (data.size() >= 26 && data.compare(0, 2, "BM") == 0) {
        *w = u8(18) | u8(19) << 8 | u8(20) << 16 | u8(21) << 24;
        std::int32_t height = static_cast<std::int32_t>(u8(22) | u8(23) << 8 | u8(24) << 16 | u8(25) << 24);
        *h = static_cast<std::uint32_t>(std::abs(height));
    }
}

bool PowerOfTwo(std::uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

TEST(Media, SaucerHasFourOpaqueUntexturedSubsetsAndAVisibleSize)
{
    const Model m = LoadModel("ufo.x", "xof 0303txt 0032");
    EXPECT_TRUE(m.hasNormals);
    EXPECT_TRUE(m.hasTexCoords);
    EXPECT_GE(m.TriangleCount(), 2000u);
    EXPECT_LE(m.TriangleCount(), 10000u);

    // The effect sees only the diffuse colour; every subset must be drawn and opaque.
    const float colours[4][3] = {{0.72f, 0.74f, 0.80f}, {0.25f, 0.80f, 0.95f}, {1.00f, 0.78f, 0.25f},
                                 {1.00f, 0.30f, 0.25f}};
    ASSERT_EQ(m.materials.size(), 4u);
    const std::vector<std::size_t> triangles = TrianglesPerMaterial(m);
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        for (int c = 0; c < 3; ++c) EXPECT_FLOAT_EQ(m.materials[i].diffuse[c], colours[i][c]);
        EXPECT_EQ(m.materials[i].diffuse[3], 1.0f);
        EXPECT_FALSE(m.materials[i].hasTexture);
        EXPECT_GT(triangles[i], 0u);
    }

    // The frame's scale applies: about 0.7 units across, centred on its own origin.
    float radius = 0, top = -1e9f, bottom = 1e9f;
    for (std::size_t v = 0; v < m.VertexCount(); ++v) {
        const float* p = &m.positions[3 * v];
        radius = std::max(radius, std::hypot(p[0], p[2]));
        top = std::max(top, p[1]);
        bottom = std::min(bottom, p[1]);
    }
    EXPECT_GE(2 * radius, 0.6f);
    EXPECT_LE(2 * radius, 0.8f);
    EXPECT_LT(top - bottom, radius);
}

TEST(Media, BackgroundMaterialsNameTextureFilesTheLoaderCanMipmap)
{
    const Model m = LoadModel("map.x", "xof 0303bin 0032");
    EXPECT_TRUE(m.hasTexCoords);
    ASSERT_GE(m.materials.size(), 2u);
    const std::vector<std::size_t> triangles = TrianglesPerMaterial(m);
    for (std::size_t i = 0; i < m.materials.size(); ++i) {
        const auto& mat = m.materials[i];
        SCOPED_TRACE(mat.texture);
        EXPECT_EQ(mat.diffuse[3], 1.0f);
        EXPECT_GT(triangles[i], 0u);
        ASSERT_TRUE(mat.hasTexture);
        const std::string image = ReadFile(MediaPath(mat.texture));
        ASSERT_FALSE(image.empty()) << "missing texture file";
        std::uint32_t w, h;
        ImageSize(image, &w, &h);
        EXPECT_TRUE(PowerOfTwo(w) && PowerOfTwo(h)) << w << "x" << h;
    }
    for (float t : m.texCoords) {
        ASSERT_GE(t, 0.0f);
        ASSERT_LE(t, 1.0f);
    }
    // The eye is 4 units from the origin and the far plane 100 units from the eye.
    for (std::size_t v = 0; v < m.VertexCount(); ++v) {
        const float* p = &m.positions[3 * v];
        ASSERT_LT(std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]), 96.0f);
    }
}

}  // namespace
