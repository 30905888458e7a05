// Every GL object a backend makes goes away with the resource or the backend it belongs to.
#include "gl_fixture.h"

using namespace gltest;
namespace d = raster::d3d;

TEST(GlLifetime, ResourcesAndBackendsLeaveNoObjectBehind)
{
    SKIP_WITHOUT_GL();
    const std::size_t start = gl::LiveObjects();
    const auto program = TextureProgram();
    std::size_t afterFirstCycle = 0;
    for (int cycle = 0; cycle < 20; ++cycle) {
        GlDevice dev;
        const std::size_t withBackend = gl::LiveObjects();
        EXPECT_GT(withBackend, start);
        for (int i = 0; i < 25; ++i) {
            // Made, used (drawn into, sampled, read) and released one by one.
            Image& target = dev.Target(d::FMT_A8R8G8B8, 16 + i, 8);
            Image& depth = dev.Target(d::FMT_D24S8, 16 + i, 8);
            OwnedTexture& texture = dev.Texture(d::FMT_DXT1, 8, 8, 2);
            OwnedTexture& cube = dev.Texture(d::FMT_A8R8G8B8, 4, 4, 3, TextureKind::Cube);
            dev.Level(cube, 7).deviceNewer = true;  // made and read back
            dev.backend().Download(dev.Level(cube, 7));
            ScreenDraw draw(target, program, &depth);
            draw.call.pixelSamplers[0].texture = &texture.texture;
            draw.vertices.reserve(6);
            draw.Quad(0, 0, 8, 8, 0xFFFFFFFF);
            const auto& vertices = dev.Buffer(draw.vertices.data(), draw.vertices.size() * sizeof(ScreenVertex));
            draw.call.primitiveCount = 2;
            draw.call.streams[0] = {vertices.data(), static_cast<std::uint32_t>(vertices.size()), sizeof(ScreenVertex)};
            EXPECT_EQ(dev.Draw(draw.call), Result::Ok);
            raster::ClearCall clear;
            clear.flags = raster::kClearTarget | raster::kClearZBuffer;
            clear.colorTargets[0] = target.surface;
            clear.depthStencil = depth.surface;
            clear.viewport = {0, 0, 8, 8, 0, 1};
            EXPECT_EQ(dev.Clear(clear), Result::Ok);
            dev.StretchRect(target, Rect{0, 0, 8, 8}, target, Rect{8, 0, 16, 8}, false);
        }
        dev.Finish();
        EXPECT_GT(gl::LiveObjects(), withBackend);
        dev.ReleaseAll();
        // What stays is the backend's own and its caches of programs and samplers, the
        // same after every cycle.
        if (cycle == 0)
            afterFirstCycle = gl::LiveObjects();
        EXPECT_EQ(gl::LiveObjects(), afterFirstCycle) << "cycle " << cycle;
        EXPECT_LE(gl::LiveObjects(), withBackend + 2);
    }
    EXPECT_EQ(gl::LiveObjects(), start);
}
