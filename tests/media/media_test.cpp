// The committed media as the platform's readers take them: what the demo relies on of the
// saucer (its subsets and their colours, its size) and of the background (a texture file
// per material that decodes, opaque and of power-of-two size for the mip chains;
// coordinates inside [0, 1] because it is sampled with clamp addressing; everything
// inside the far plane); and the effect's contract (the names the demo sets, looked up
// silently, so a misspelt one would only show as a wrong picture).
#include "d3dx/effect/effect_data.h"
#include "d3dx/texture/image.h"
#include "d3dx/xfile/document.h"
#include "d3dx/xfile/model.h"
#include "shader/hlsl/compiler.h"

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
        const std::string file = ReadFile(MediaPath(mat.texture));
        ASSERT_FALSE(file.empty()) << "missing texture file";
        d3dx::Image image;
        std::string error;
        ASSERT_TRUE(d3dx::DecodeImage(reinterpret_cast<const std::uint8_t*>(file.data()), file.size(), &image, &error))
            << error;
        EXPECT_TRUE(PowerOfTwo(image.width) && PowerOfTwo(image.height)) << image.width << "x" << image.height;
        // Opaque: drawn with the texture's colour alone, and copied as the composite's base.
        EXPECT_EQ(image.format, D3DFMT_X8R8G8B8);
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

TEST(Media, EffectCompilesCleanlyAndHasTheParametersTheDemoSets)
{
    const std::string text = ReadFile(MediaPath("hlsl.fx"));
    ASSERT_FALSE(text.empty());
    hlsl::FrontEnd fe;
    d3dx_effect::EffectData data;
    ASSERT_TRUE(fe.Compile(text, "hlsl.fx", {}, nullptr) && d3dx_effect::BuildEffect(fe, &data))
        << fe.diagnostics.Text();
    EXPECT_EQ(fe.diagnostics.Text(), "") << "warnings";

    auto find = [&](const std::string& name) -> const d3dx_effect::Parameter* {
        for (std::size_t i = 0; i < data.topLevel; ++i)
            if (data.parameters[i].name == name) return &data.parameters[i];
        return nullptr;
    };
    // Matrices in either packing: SetMatrix fills both.
    const struct {
        const char* name;
        bool matrix;
        std::size_t components;
    } contract[] = {
        {"mWV", true, 16},        {"mVP", true, 16},      {"mLastWV", true, 16},
        {"vLightDir", false, 4}, {"vEyePos", false, 4}, {"vCol", false, 4},
    };
    for (const auto& c : contract) {
        SCOPED_TRACE(c.name);
        const d3dx_effect::Parameter* p = find(c.name);
        ASSERT_NE(p, nullptr);
        if (c.matrix)
            EXPECT_TRUE(p->cls == D3DXPC_MATRIX_ROWS || p->cls == D3DXPC_MATRIX_COLUMNS) << p->cls;
        else
            EXPECT_EQ(p->cls, D3DXPC_VECTOR);
        EXPECT_EQ(p->ptype, D3DXPT_FLOAT);
        EXPECT_EQ(p->count, c.components);
    }

    // SrcMap is read through a sampler that clamps: pass 1 samples it near its edges.
    const d3dx_effect::Parameter* srcMap = find("SrcMap");
    ASSERT_NE(srcMap, nullptr);
    EXPECT_EQ(srcMap->ptype, D3DXPT_TEXTURE);
    const int srcMapIndex = static_cast<int>(srcMap - data.parameters.data());
    int sampler = -1;
    for (std::size_t i = 0; i < data.topLevel; ++i)
        if (data.parameters[i].samplerTexture == srcMapIndex) sampler = static_cast<int>(i);
    ASSERT_GE(sampler, 0) << "no sampler reads SrcMap";
    int clamped = 0;
    for (const d3dx_effect::StateOp& op : data.parameters[sampler].samplerStates)
        if (op.kind == d3dx_effect::StateKind::Sampler &&
            (op.state == D3DSAMP_ADDRESSU || op.state == D3DSAMP_ADDRESSV) && op.value == D3DTADDRESS_CLAMP)
            ++clamped;
    EXPECT_EQ(clamped, 2);

    // TShader: two passes with shaders of their own; pass 1's pixel shader reads SrcMap.
    const d3dx_effect::TechniqueData* technique = nullptr;
    for (const auto& t : data.techniques)
        if (t.name == "TShader") technique = &t;
    ASSERT_NE(technique, nullptr);
    ASSERT_GE(technique->passes.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_GE(technique->passes[i].vertexShader, 0) << "pass " << i;
        EXPECT_GE(technique->passes[i].pixelShader, 0) << "pass " << i;
    }
    const int trailShader = technique->passes[1].pixelShader;
    ASSERT_GE(trailShader, 0);
    bool readsSrcMap = false;
    for (const d3dx_effect::SamplerUse& use : data.shaders[trailShader].samplers)
        readsSrcMap = readsSrcMap || use.parameter == sampler;
    EXPECT_TRUE(readsSrcMap);
}

}  // namespace
