// A lit, textured torus drawn through the fixed-function programs: the scene of the
// golden image, the thread-independence test and the benchmarks.
#pragma once

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "raster/d3d_values.h"
#include "raster/fixed_function_cache.h"
#include "raster/formats.h"
#include "raster/renderer.h"
#include "shader/fixed_function.h"

namespace rasterscene {

using namespace raster;

// Eight floats, 32 bytes without gaps. MakeCall spells out the offsets 0, 12 and 24, so a change
// of layout has to be made there too.
struct MeshVertex {
    float position[3];
    float normal[3];
    float uv[2];
};

struct Mesh {
    std::vector<MeshVertex> vertices;
    // MakeCall passes an index size of 2 to match, which limits a mesh to 65536 vertices. The
    // default torus has 49 * 25 = 1225.
    std::vector<std::uint16_t> indices;
};

// A torus of `rings` x `sides` quads around the y axis.
inline Mesh Torus(int rings, int sides, float major, float minor)
{
    Mesh m;
    // Both loops run one past the quad count: vertices on the seam repeat the first positions but
    // need texture coordinates of 4 and 1 instead of 0.
    for (int i = 0; i <= rings; ++i)
        for (int j = 0; j <= sides; ++j) {
            float u = static_cast<float>(i) / static_cast<float>(rings), v = static_cast<float>(j) / static_cast<float>(sides);
            float a = u * 6.2831853f, b = v * 6.2831853f;
            float cx = std::cos(a), cz = std::sin(a), cb = std::cos(b), sb = std::sin(b);
            MeshVertex mv;
            mv.position[0] = (major + minor * cb) * cx;
            mv.position[1] = minor * sb;
            mv.position[2] = (major + minor * cb) * cz;
            // This is already of unit length, as cb² * (cx² + cz²) + sb² = 1, so no normalising
            // step follows.
            mv.normal[0] = cb * cx;
            mv.normal[1] = sb;
            mv.normal[2] = cb * cz;
            mv.uv[0] = u * 4.0f;
            mv.uv[1] = v;
            m.vertices.push_back(mv);
        }
    // A ring holds sides + 1 vertices because of the doubled seam: with 24 sides, at(1, 0) is 25.
    auto at = [&](int i, int j) { return static_cast<std::uint16_t>(i * (sides + 1) + j); };
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < sides; ++j) {
            // Clockwise as seen from outside.
            m.indices.insert(m.indices.end(), {at(i, j), at(i, j + 1), at(i + 1, j + 1), at(i, j), at(i + 1, j + 1),
                                               at(i + 1, j)});
        }
    return m;
}

// An 8x8-checker texture with a full mip chain (box-filtered levels).
struct CheckerTexture {
    // Owns the pixels that texture.levels point to. Growing the outer vector moves the inner ones
    // but keeps their buffers, so earlier pointers stay valid. A copy of the whole struct would
    // still point into the source's pixels.
    std::vector<std::vector<std::uint8_t>> storage;
    Texture texture;

    explicit CheckerTexture(std::uint32_t size)
    {
        texture.format = d3d::FMT_A8R8G8B8;
        std::uint32_t levels = 0;
        for (std::uint32_t s = size; s >= 1; s /= 2) {
            storage.emplace_back(SurfaceBytes(d3d::FMT_A8R8G8B8, s, s));
            Surface& l = texture.levels[levels];
            l = Surface{d3d::FMT_A8R8G8B8, s, s, RowPitch(d3d::FMT_A8R8G8B8, s), storage.back().data()};
            ++levels;
            if (s == 1)
                break;
        }
        texture.levelCount = levels;
        const Surface& top = texture.levels[0];
        for (std::uint32_t y = 0; y < size; ++y)
            for (std::uint32_t x = 0; x < size; ++x) {
                // With size 64 a cell is 8 texels wide: (8, 0) gives 1, odd and dark, while (8, 8)
                // gives 2, even and light.
                bool dark = ((x * 8 / size) + (y * 8 / size)) & 1;
                std::uint32_t c = dark ? 0xFF3060C0u : 0xFFF0E0A0u;
                std::memcpy(top.bits + y * top.pitch + x * 4, &c, 4);
            }
        // A level is made from the one before it, so level 0 must be painted first and the loop
        // must run upwards.
        for (std::uint32_t l = 1; l < levels; ++l)
            DownsampleBox(texture.levels[l - 1], texture.levels[l]);
    }
};

inline void Identity(float* m)
{
    std::memset(m, 0, 16 * sizeof(float));
    m[0] = m[5] = m[10] = m[15] = 1.0f;
}

// Everything of one frame of the scene; Draw renders it into the given targets.
struct Scene {
    Mesh mesh;
    CheckerTexture texture{64};
    shader::FixedFunctionState ff;
    FixedFunctionCache cache;
    // These are members and not locals of MakeCall because the DrawCall keeps pointers to them.
    // The next MakeCall fills them again.
    float vsConstants[shader::kFixedFunctionVertexConstants][4] = {};
    float psConstants[shader::kFixedFunctionPixelConstants][4] = {};

    explicit Scene(int rings = 48, int sides = 24) : mesh(Torus(rings, sides, 1.0f, 0.4f))
    {
        ff.hasNormal = true;
        ff.texCoordComponents[0] = 2;
        ff.lighting = true;
        ff.specularEnable = true;
        ff.ambient = 0xFF303030;
        float md[4] = {1, 1, 1, 1}, ms[4] = {0.6f, 0.6f, 0.6f, 1};
        std::memcpy(ff.material.diffuse, md, sizeof md);
        std::memcpy(ff.material.ambient, md, sizeof md);
        std::memcpy(ff.material.specular, ms, sizeof ms);
        ff.material.power = 20;
        shader::FixedFunctionLight& sun = ff.lights[0];
        // In D3D9's numbering 3 is a directional light, which has no position or range; the lamp's
        // 1 is a point light.
        sun.type = 3;
        sun.direction[0] = -0.5f;
        sun.direction[1] = -1.0f;
        sun.direction[2] = 0.7f;
        sun.diffuse[0] = 0.9f;
        sun.diffuse[1] = 0.85f;
        sun.diffuse[2] = 0.8f;
        sun.specular[0] = sun.specular[1] = sun.specular[2] = 1.0f;
        shader::FixedFunctionLight& lamp = ff.lights[1];
        lamp.type = 1;
        lamp.position[0] = 1.5f;
        lamp.position[1] = 0.5f;
        lamp.position[2] = -1.5f;
        lamp.diffuse[0] = 0.2f;
        lamp.diffuse[1] = 0.4f;
        lamp.diffuse[2] = 0.9f;
        lamp.range = 6;
        // The lamp fades as 1 / (0.5 + 0.3 * distance): at distance 5 that is 0.5.
        lamp.attenuation0 = 0.5f;
        lamp.attenuation1 = 0.3f;
        ff.lightCount = 2;
        ff.stages[0].colorOp = 4;  // MODULATE texture, diffuse
        ff.stages[0].boundTexture = 1;
        // World: tilt the torus towards the eye; view: eye at z = -4; projection: 60 degrees.
        Identity(ff.world);
        float c = std::cos(0.9f), s = std::sin(0.9f);
        // Matrices are laid out for row vectors, with translation in elements 12 to 14. This turn
        // about the x axis takes the y axis to (0, 0.62, 0.78).
        ff.world[5] = c;
        ff.world[6] = s;
        ff.world[9] = -s;
        ff.world[10] = c;
        Identity(ff.view);
        ff.view[14] = 4.0f;
        Identity(ff.projection);
        float yScale = 1.0f / std::tan(0.5236f), zn = 0.5f, zf = 20.0f;
        // The same scale on both axes suits a square target; on a wider one the picture is
        // stretched.
        ff.projection[0] = yScale;
        ff.projection[5] = yScale;
        // After the division by w, depth zn maps to 0 and zf to 1: at z = 20, 20 * 1.0256 - 0.5128
        // = 20, divided by w = 20.
        ff.projection[10] = zf / (zf - zn);
        ff.projection[11] = 1.0f;
        ff.projection[14] = -zn * zf / (zf - zn);
        // Identity left a 1 here. It has to go, or w would be the view depth plus one.
        ff.projection[15] = 0.0f;
    }

    // Fills a draw call of the mesh for targets of the given size.
    DrawCall MakeCall(const Surface& color, const Surface& depth)
    {
        auto vk = shader::MakeVertexKey(ff);
        auto pk = shader::MakePixelKey(ff);
        // The keys that pick the programs below also guide the filling of the constants, so both
        // must come from the same state of ff.
        shader::FillVertexConstants(ff, vk, vsConstants);
        shader::FillPixelConstants(ff, pk, psConstants);
        DrawCall call;
        call.primitiveType = d3d::PT_TRIANGLELIST;
        call.primitiveCount = static_cast<std::uint32_t>(mesh.indices.size() / 3);
        call.indices = mesh.indices.data();
        call.indexSize = 2;
        call.indexCount = static_cast<std::uint32_t>(mesh.indices.size());
        call.elements[0] = {0, 0, d3d::DECLTYPE_FLOAT3, 0, 0 /* POSITION */, 0};
        call.elements[1] = {0, 12, d3d::DECLTYPE_FLOAT3, 0, 3 /* NORMAL */, 0};
        call.elements[2] = {0, 24, d3d::DECLTYPE_FLOAT2, 0, 5 /* TEXCOORD */, 0};
        call.elementCount = 3;
        call.streams[0] = {reinterpret_cast<const std::uint8_t*>(mesh.vertices.data()),
                           static_cast<std::uint32_t>(mesh.vertices.size() * sizeof(MeshVertex)), sizeof(MeshVertex)};
        call.vertexProgram = cache.Vertex(vk);
        call.pixelProgram = cache.Pixel(pk);
        call.vertexConstants.floats = &vsConstants[0][0];
        // Counts registers of four floats, not single floats.
        call.vertexConstants.floatCount = shader::kFixedFunctionVertexConstants;
        call.pixelConstants.floats = &psConstants[0][0];
        call.pixelConstants.floatCount = shader::kFixedFunctionPixelConstants;
        call.pixelSamplers[0].texture = &texture.texture;
        call.pixelSamplers[0].state.minFilter = d3d::TEXF_LINEAR;
        call.pixelSamplers[0].state.magFilter = d3d::TEXF_LINEAR;
        call.pixelSamplers[0].state.mipFilter = d3d::TEXF_LINEAR;
        call.colorTargets[0] = color;
        call.depthStencil = depth;
        call.state.viewport = {0, 0, color.width, color.height, 0, 1};
        // Torus winds its triangles clockwise from outside, so this removes the ones facing away
        // from the eye.
        call.state.cullMode = d3d::CULL_CCW;
        // The call borrows the mesh, constants and texture of this Scene, which must stay alive
        // and in place until the draw is done.
        return call;
    }

    void Draw(Renderer& r, const Surface& color, const Surface& depth)
    {
        ClearCall clear;
        // Stencil is not among the flags, so a combined depth-stencil target keeps its stencil
        // values.
        clear.flags = kClearTarget | kClearZBuffer;
        clear.color = 0xFF101820;
        clear.z = 1.0f;
        clear.viewport = {0, 0, color.width, color.height, 0, 1};
        clear.colorTargets[0] = color;
        clear.depthStencil = depth;
        // The clear has to come before the draw, as it resets depth to the far end, 1, for the
        // torus to be tested against.
        r.Clear(clear);
        DrawCall call = MakeCall(color, depth);
        r.Draw(call);
    }
};

}  // namespace rasterscene
