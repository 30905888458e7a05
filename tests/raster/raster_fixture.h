// Small targets, vertices and programs for pixel-exact tests of the rasterizer.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "raster/d3d_values.h"
#include "raster/formats.h"
#include "raster/renderer.h"
#include "shader/ir.h"

namespace rastertest {

using namespace raster;

// Owned pixels of one surface.
struct Image {
    // surface.bits points into this buffer, so it must not be resized after construction. A copied
    // Image gets its own bytes but a surface that still points at the source's.
    std::vector<std::uint8_t> bytes;
    Surface surface;

    Image(std::uint32_t format, std::uint32_t width, std::uint32_t height, std::uint32_t samples = 1)
    {
        surface.format = format;
        surface.width = width;
        surface.height = height;
        surface.pitch = RowPitch(format, width);
        surface.samples = samples;
        // Samples are stored as whole planes, one after another. The zero fill matters too: tests
        // take a raw value of 0 to mean that nothing was drawn there.
        bytes.assign(SurfaceBytes(format, width, height) * samples, 0);
        surface.bits = bytes.data();
    }
    // Sample s of pixel (x, y) of a multisampled image.
    std::uint32_t SampleAt(std::uint32_t s, std::uint32_t x, std::uint32_t y) const
    {
        Surface image = surface;
        // Steps to plane s: with a pitch of 32 and a height of 8, sample 2 starts at byte 512. The
        // sample count then drops to 1 so that the plane reads as a plain image.
        image.bits += static_cast<std::size_t>(s) * surface.pitch * surface.height;
        image.samples = 1;
        std::uint32_t c = 0;
        EXPECT_TRUE(ReadPixel(image, x, y, &c));
        return c;
    }
    std::uint32_t At(std::uint32_t x, std::uint32_t y) const
    {
        std::uint32_t c = 0;
        // Converts the stored pixel to 8-bit ARGB, whatever the format. A failed read is reported
        // but does not stop the test, which goes on with the value in c.
        EXPECT_TRUE(ReadPixel(surface, x, y, &c));
        return c;
    }
    // Returns the stored bits without conversion, for formats of four bytes per pixel. Coordinates
    // are not checked, so they must lie inside the image.
    std::uint32_t Raw32(std::uint32_t x, std::uint32_t y) const
    {
        std::uint32_t v;
        std::memcpy(&v, bytes.data() + y * surface.pitch + x * 4, 4);
        return v;
    }
    std::uint16_t Raw16(std::uint32_t x, std::uint32_t y) const
    {
        std::uint16_t v;
        std::memcpy(&v, bytes.data() + y * surface.pitch + x * 2, 2);
        return v;
    }
    void Fill(std::uint32_t argb) { FillRect(surface, Rect{0, 0, 1 << 20, 1 << 20}, argb); }
};

// A texture that owns its levels.
struct OwnedTexture {
    // Must live as long as texture is in use: texture.levels holds copies of the surfaces, whose
    // bits point into these images.
    std::vector<std::unique_ptr<Image>> images;
    Texture texture;

    OwnedTexture(std::uint32_t format, std::uint32_t width, std::uint32_t height, std::uint32_t levels = 1,
                 TextureKind kind = TextureKind::Texture2D)
    {
        texture.kind = kind;
        texture.format = format;
        texture.levelCount = levels;
        int faces = kind == TextureKind::Cube ? 6 : 1;
        for (int f = 0; f < faces; ++f)
            for (std::uint32_t l = 0; l < levels; ++l) {
                // Sizes halve per level but stop at 1, so 8x2 gives 8x2, 4x1, 2x1, 1x1. Levels of
                // one face are adjacent: in a cube with 3 levels, level 1 of face 2 is entry 7.
                images.push_back(std::make_unique<Image>(format, std::max(1u, width >> l), std::max(1u, height >> l)));
                texture.levels[f * levels + l] = images.back()->surface;
            }
    }
    Image& Level(std::uint32_t l, int face = 0) { return *images[face * texture.levelCount + l]; }
};

// Pre-transformed vertex: XYZRHW, DIFFUSE, TEX1 (28 bytes, FVF 0x144).
struct ScreenVertex {
    float x, y, z, rhw;
    std::uint32_t color;
    float u, v;
};
// The element offsets 0, 16 and 20 in ScreenDraw rely on this layout having no padding.
static_assert(sizeof(ScreenVertex) == 28);

// Uses EXPECT because ASSERT needs a function returning void. After a failed compile the caller
// gets a null program.
inline std::shared_ptr<const CompiledProgram> Program(const std::string& text)
{
    shader::Program p;
    std::string error;
    EXPECT_TRUE(shader::Parse(text, &p, &error)) << error << "\n" << text;
    auto c = CompileProgram(p, &error);
    EXPECT_TRUE(c) << error << "\n" << text;
    return c;
}

// Pixel programs.
inline std::shared_ptr<const CompiledProgram> DiffuseProgram()
{
    return Program("ps_3_0\ndcl_color v0\nmov oC0, v0\n");
}
inline std::shared_ptr<const CompiledProgram> TextureProgram()
{
    return Program("ps_3_0\ndcl_texcoord v0.xy\ndcl_2d s0\ntexld oC0, v0, s0\n");
}

// A draw of screen vertices into `target` (and `depth`), everything else default.
struct ScreenDraw {
    // Refers to the pixels of the target and depth images without owning them, so both must
    // outlive the draw.
    DrawCall call;
    std::vector<ScreenVertex> vertices;

    ScreenDraw(Image& target, std::shared_ptr<const CompiledProgram> pixel, Image* depth = nullptr)
    {
        call.elements[0] = {0, 0, d3d::DECLTYPE_FLOAT4, 0, 9 /* POSITIONT */, 0};
        call.elements[1] = {0, 16, d3d::DECLTYPE_D3DCOLOR, 0, 10 /* COLOR */, 0};
        call.elements[2] = {0, 20, d3d::DECLTYPE_FLOAT2, 0, 5 /* TEXCOORD */, 0};
        call.elementCount = 3;
        call.pixelProgram = std::move(pixel);
        call.colorTargets[0] = target.surface;
        if (depth)
            call.depthStencil = depth->surface;
        call.state.viewport = {0, 0, target.surface.width, target.surface.height, 0.0f, 1.0f};
        call.state.cullMode = d3d::CULL_NONE;
        // Passing a depth image turns the depth test on; stencil tests switch it off again.
        call.state.zEnable = depth != nullptr;
    }

    // A quad from (x0, y0) to (x1, y1) as two triangles of a list, uv 0..1.
    void Quad(float x0, float y0, float x1, float y1, std::uint32_t color, float z = 0.0f, float u0 = 0.0f,
              float v0 = 0.0f, float u1 = 1.0f, float v1 = 1.0f)
    {
        // Corners run clockwise on screen from the top left, and both triangles, abc and acd, keep
        // that winding.
        ScreenVertex a{x0, y0, z, 1, color, u0, v0}, b{x1, y0, z, 1, color, u1, v0};
        ScreenVertex c{x1, y1, z, 1, color, u1, v1}, d{x0, y1, z, 1, color, u0, v1};
        // One at a time: GCC 12 sees an overflow that is not there in insert() of a list.
        for (const ScreenVertex& v : {a, b, c, a, c, d})
            vertices.push_back(v);
    }

    // Takes the count and stream pointer from the vertices at each call, so a test may change
    // vertices or state and run again. Six vertices make 2 list triangles, 4 strip triangles or 3
    // lines. The subtractions are unsigned: strips and fans need at least 2 vertices, line strips
    // at least 1.
    Result Run(Renderer& r, std::uint32_t primitive = d3d::PT_TRIANGLELIST)
    {
        call.primitiveType = primitive;
        std::uint32_t n = static_cast<std::uint32_t>(vertices.size());
        switch (primitive) {
        case d3d::PT_TRIANGLELIST: call.primitiveCount = n / 3; break;
        case d3d::PT_TRIANGLESTRIP: case d3d::PT_TRIANGLEFAN: call.primitiveCount = n - 2; break;
        case d3d::PT_LINELIST: call.primitiveCount = n / 2; break;
        case d3d::PT_LINESTRIP: call.primitiveCount = n - 1; break;
        default: call.primitiveCount = n; break;
        }
        call.streams[0] = {reinterpret_cast<const std::uint8_t*>(vertices.data()),
                           static_cast<std::uint32_t>(vertices.size() * sizeof(ScreenVertex)), sizeof(ScreenVertex)};
        return r.Draw(call);
    }
};

}  // namespace rastertest
