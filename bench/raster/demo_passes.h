// The geometry of the demo's passes as the rasterizer benchmarks draw them, shared with
// the peer harness that draws the same passes through OpenGL on Mesa's llvmpipe.
#pragma once

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "scene.h"

namespace demopasses {

// The background: a terrain of 72 x 72 quads (10,368 triangles) seen from above at a
// slant; the scene's camera with the eye moved to z = -1, and no lights.
inline void Terrain(rasterscene::Scene& scene)
{
    const int n = 72;
    scene.mesh.vertices.clear();
    scene.mesh.indices.clear();
    for (int z = 0; z <= n; ++z)
        for (int x = 0; x <= n; ++x) {
            rasterscene::MeshVertex v{};
            float fx = static_cast<float>(x) / n, fz = static_cast<float>(z) / n;
            v.position[0] = (fx - 0.5f) * 8.0f;
            v.position[1] = -1.2f + 0.5f * std::sin(fx * 9.0f) * std::cos(fz * 7.0f);
            v.position[2] = fz * 10.0f - 1.5f;
            v.normal[1] = 1.0f;
            v.uv[0] = fx;
            v.uv[1] = fz;
            scene.mesh.vertices.push_back(v);
        }
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x) {
            auto at = [&](int i, int j) { return static_cast<std::uint16_t>(j * (n + 1) + i); };
            scene.mesh.indices.insert(scene.mesh.indices.end(),
                                      {at(x, z), at(x, z + 1), at(x + 1, z + 1), at(x, z), at(x + 1, z + 1), at(x + 1, z)});
        }
    rasterscene::Identity(scene.ff.world);
    scene.ff.view[14] = 1.0f;
    scene.ff.lightCount = 0;
    scene.ff.specularEnable = false;
    scene.ff.ambient = 0xFF0F0F0F;
    scene.ff.stages[0].colorOp = 2;  // SELECTARG1 texture
}

// The trail: 2,800 long slivers fanning out from the model, in clip space, each vertex
// with two projective texture coordinates and a fade.
struct TrailVertex {
    float x, y, z, w;
    float src[4], here[4], fade[4];
};

inline std::vector<TrailVertex> Trail()
{
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<TrailVertex> vs;
    auto projective = [](const TrailVertex& v, float* out) {
        out[0] = (v.x + v.w) * 0.5f;
        out[1] = (v.w - v.y) * 0.5f;
        out[2] = 0.0f;
        out[3] = v.w;
    };
    for (int i = 0; i < 2800; ++i) {
        float angle = unit(rng) * 6.2831853f, length = 0.2f + 0.9f * unit(rng), width = 0.001f + 0.005f * unit(rng);
        float cx = -0.45f + 0.1f * unit(rng), cy = 0.5f + 0.1f * unit(rng), w = 2.0f + unit(rng);
        float ex = cx + std::cos(angle) * length, ey = cy + std::sin(angle) * length;
        float nx = -std::sin(angle) * width, ny = std::cos(angle) * width;
        TrailVertex v[3] = {{cx * w, cy * w, 0.3f * w, w, {}, {}, {1, 0, 0, 0}},
                            {(ex - nx) * w, (ey - ny) * w, 0.4f * w, w, {}, {}, {0, 0, 0, 0}},
                            {(ex + nx) * w, (ey + ny) * w, 0.4f * w, w, {}, {}, {0, 0, 0, 0}}};
        for (TrailVertex& x : v) {
            projective(x, x.src);
            projective(x, x.here);
            vs.push_back(x);
        }
    }
    return vs;
}

// The texture pattern of every pass: A8R8G8B8 texel (x, y) of a level.
inline std::uint32_t PatternTexel(std::uint32_t x, std::uint32_t y)
{
    return 0x80000000u | ((x & 0xFF) << 16) | ((y & 0xFF) << 8) | ((x ^ y) & 0xFF);
}

}  // namespace demopasses
