// Runs one case on the reference rasterizer and on the GL backend and compares what each
// left in its targets. A case draws through a Device: it makes its targets, textures and
// buffers there and passes raster::DrawCalls as the rasterizer's own tests write them; the
// GL device finds the BackendResource behind each pointer of the call.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../raster/raster_fixture.h"
#include "d3d9/device_backend.h"
#include "gl/formats.h"
#include "gl/gl_device.h"

namespace gltest {

using namespace rastertest;
using d3d9::BackendResource;

// Owns everything a case makes and keeps two views of it: the CPU memory the reference rasterizer
// works on, and a BackendResource that describes the same memory for the GL backend. Nothing links
// them but addresses, so the lookups below go from a pointer in a call back to its resource by
// comparing memory.
class Device {
public:
    virtual ~Device() = default;

    Image& Target(std::uint32_t format, std::uint32_t width, std::uint32_t height)
    {
        images_.push_back(std::make_unique<Image>(format, width, height));
        Image& image = *images_.back();
        // The resource shares the image's bits rather than copying them, so a download lands where
        // At() reads. surfaces_ grows in step with images_.
        surfaces_.push_back(Mirror(image.surface, BackendResource::Kind::Surface));
        // FindFormat is asked first for null, so an unknown format falls through to 1, as the
        // colour formats do.
        surfaces_.back()->usage = raster::FindFormat(format) && raster::FindFormat(format)->depthStencil ? 2u : 1u;
        return image;
    }
    OwnedTexture& Texture(std::uint32_t format, std::uint32_t width, std::uint32_t height, std::uint32_t levels = 1,
                          TextureKind kind = TextureKind::Texture2D)
    {
        textures_.push_back(std::make_unique<OwnedTexture>(format, width, height, levels, kind));
        OwnedTexture& t = *textures_.back();
        auto resource = std::make_unique<BackendResource>();
        resource->kind = kind == TextureKind::Cube ? BackendResource::Kind::CubeTexture : BackendResource::Kind::Texture;
        resource->surface = t.Level(0).surface;
        // The texture as a whole keeps only level 0's description; the pixels belong to the
        // subresources, each with its own bits.
        resource->surface.bits = nullptr;
        resource->levelCount = levels;
        for (auto& image : t.images) {
            levels_.push_back(Mirror(image->surface, BackendResource::Kind::Surface));
            // The raw pointer stays good when the unique_ptr is moved into textureResources_
            // below, because the resource itself does not move.
            levels_.back()->parent = resource.get();
            // Taken before the push, so the number equals the level's position in subresources.
            // images is walked flat, which for a cube runs through faces and levels alike.
            levels_.back()->subresource = static_cast<std::uint32_t>(resource->subresources.size());
            resource->subresources.push_back(levels_.back().get());
        }
        textureResources_.push_back(std::move(resource));
        return t;
    }
    // A vertex or index buffer the draws read through a resource (not program memory).
    std::vector<std::uint8_t>& Buffer(const void* data, std::size_t bytes, bool index = false)
    {
        buffers_.push_back(std::make_unique<std::vector<std::uint8_t>>(bytes));
        // An empty buffer may come with a null pointer, which memcpy must not be given even for
        // zero bytes.
        if (bytes)
            std::memcpy(buffers_.back()->data(), data, bytes);
        auto r = std::make_unique<BackendResource>();
        r->kind = index ? BackendResource::Kind::IndexBuffer : BackendResource::Kind::VertexBuffer;
        // Points into the vector handed back to the case, and the size is fixed here too: the case
        // may change bytes in place but must not resize the vector.
        r->bytes = buffers_.back()->data();
        r->byteCount = static_cast<std::uint32_t>(bytes);
        bufferResources_.push_back(std::move(r));
        return *buffers_.back();
    }

    // After the CPU copy of a texture changed.
    void Touched(OwnedTexture& t)
    {
        for (auto& r : textureResources_)
            if (r->subresources[0]->surface.bits == t.images[0]->surface.bits)
                for (BackendResource* level : r->subresources)
                    level->MarkAllDirty();
    }

    // After the case wrote a target's CPU copy.
    void Touched(Image& image) { SurfaceResource(image.surface)->MarkAllDirty(); }

    virtual raster::Result Draw(const raster::DrawCall& call) = 0;
    virtual raster::Result Clear(const raster::ClearCall& call) = 0;
    virtual void ColorFill(Image& dest, const raster::Rect& rect, std::uint32_t color) = 0;
    virtual void StretchRect(Image& source, const raster::Rect& sourceRect, Image& dest, const raster::Rect& destRect,
                             bool linear) = 0;
    // Brings every target's CPU copy up to date.
    virtual void Finish() {}

    std::vector<std::unique_ptr<Image>>& images() { return images_; }

protected:
    static std::unique_ptr<BackendResource> Mirror(const raster::Surface& s, BackendResource::Kind kind)
    {
        auto r = std::make_unique<BackendResource>();
        r->kind = kind;
        r->surface = s;
        // A new resource starts dirty over its whole area because the device has not yet seen the
        // CPU contents.
        r->MarkAllDirty();
        return r;
    }
    // Finds the resource by the address of its pixels. Texture levels are searched as well as
    // targets, so a level can be drawn into or cleared. An unbound slot has null bits and gives
    // null, as does memory this device did not make.
    BackendResource* SurfaceResource(const raster::Surface& s)
    {
        if (!s.bits)
            return nullptr;
        for (auto& r : surfaces_)
            if (r->surface.bits == s.bits)
                return r.get();
        for (auto& r : levels_)
            if (r->surface.bits == s.bits)
                return r.get();
        return nullptr;
    }
    BackendResource* TextureResource(const raster::Texture* t)
    {
        if (!t)
            return nullptr;
        // A texture counts as the same when its first level lies at the same address, so a case
        // may bind a copy of the raster::Texture description.
        for (auto& r : textureResources_)
            if (r->subresources[0]->surface.bits == t->levels[0].bits)
                return r.get();
        return nullptr;
    }
    BackendResource* BufferResource(const void* p)
    {
        const auto* at = static_cast<const std::uint8_t*>(p);
        // Tests a range rather than equality because a stream may start inside a buffer: with 96
        // bytes, offset 32 matches and offset 96, one past the end, does not. Null means the
        // vertices or indices lie in program memory.
        for (auto& r : bufferResources_)
            if (at >= r->bytes && at < r->bytes + r->byteCount)
                return r.get();
        return nullptr;
    }

    // Held through unique_ptr so that the references given to cases, and the addresses the lookups
    // compare, survive growth of the vectors.
    std::vector<std::unique_ptr<Image>> images_;
    std::vector<std::unique_ptr<OwnedTexture>> textures_;
    std::vector<std::unique_ptr<std::vector<std::uint8_t>>> buffers_;
    // levels_ is one flat list over all textures; each entry of textureResources_ points into it
    // through subresources without owning them.
    std::vector<std::unique_ptr<BackendResource>> surfaces_, levels_, textureResources_, bufferResources_;
};

// Draws straight into the CPU memory named by the call, so it needs no resource lookup and keeps
// the empty Finish.
class ReferenceDevice final : public Device {
public:
    raster::Result Draw(const raster::DrawCall& call) override { return renderer_.Draw(call); }
    raster::Result Clear(const raster::ClearCall& call) override { return renderer_.Clear(call); }
    void ColorFill(Image& dest, const raster::Rect& rect, std::uint32_t color) override
    {
        raster::FillRect(dest.surface, rect, color);
    }
    void StretchRect(Image& source, const raster::Rect& sourceRect, Image& dest, const raster::Rect& destRect,
                     bool linear) override
    {
        EXPECT_TRUE(raster::CopyRect(source.surface, sourceRect, dest.surface, destRect, linear ? 2 : 1));
    }

private:
    raster::Renderer renderer_{2};
};

// Pairs each call with the resources behind its pointers and passes both to the backend. Results
// may stay on the device until Finish or a download brings them to the CPU copy.
class GlDevice final : public Device {
public:
    GlDevice()
    {
        std::string error;
        backend_ = gl::CreateBackend(&error);
        // An ASSERT cannot be used in a constructor, so a failure is only recorded and backend_
        // stays null, which ReleaseAll checks for.
        EXPECT_TRUE(backend_) << error;
    }
    // Has to happen in this body: backend_ is destroyed right after it, and the base class's
    // resources only after that, when no backend would be left to release them.
    ~GlDevice() override { ReleaseAll(); }
    // What the runtime does before a resource's memory goes away, for every resource.
    void ReleaseAll()
    {
        if (!backend_)
            return;
        // The resources stay in their lists, so a case that calls this itself has Release run on
        // each of them again from the destructor.
        for (auto* list : {&levels_, &surfaces_, &textureResources_, &bufferResources_})
            for (auto& r : *list)
                backend_->Release(*r);
    }
    d3d9::DeviceBackend& backend() { return *backend_; }

    raster::Result Draw(const raster::DrawCall& call) override
    {
        d3d9::DrawResources r;
        // Slot i of the resources always answers slot i of the call; unbound slots become null.
        for (int i = 0; i < raster::kMaxRenderTargets; ++i)
            r.colorTargets[i] = SurfaceResource(call.colorTargets[i]);
        r.depthStencil = SurfaceResource(call.depthStencil);
        for (int i = 0; i < raster::kMaxPixelSamplers; ++i)
            r.pixelTextures[i] = TextureResource(call.pixelSamplers[i].texture);
        for (int i = 0; i < raster::kMaxVertexSamplers; ++i)
            r.vertexTextures[i] = TextureResource(call.vertexSamplers[i].texture);
        for (int i = 0; i < raster::kMaxStreams; ++i)
            r.streams[i] = call.streams[i].data ? BufferResource(call.streams[i].data) : nullptr;
        // Null stands both for a draw without indices and for indices in program memory; the call
        // passed alongside tells the two apart.
        r.indices = call.indices ? BufferResource(call.indices) : nullptr;
        return backend_->Draw(call, r);
    }
    raster::Result Clear(const raster::ClearCall& call) override
    {
        d3d9::ClearResources r;
        for (int i = 0; i < raster::kMaxRenderTargets; ++i)
            r.colorTargets[i] = SurfaceResource(call.colorTargets[i]);
        r.depthStencil = SurfaceResource(call.depthStencil);
        return backend_->Clear(call, r);
    }
    void ColorFill(Image& dest, const raster::Rect& rect, std::uint32_t color) override
    {
        EXPECT_TRUE(backend_->ColorFill(*SurfaceResource(dest.surface), rect, color));
    }
    void StretchRect(Image& source, const raster::Rect& sourceRect, Image& dest, const raster::Rect& destRect,
                     bool linear) override
    {
        // Not on the device: the runtime copies the CPU copies, as the reference device does.
        if (!backend_->StretchRect(*SurfaceResource(source.surface), sourceRect, *SurfaceResource(dest.surface),
                                   destRect, linear)) {
            // Both sides are needed: the source for its pixels, and the destination because the
            // copy replaces only destRect and the rest of the CPU copy must be current too.
            backend_->Download(*SurfaceResource(source.surface));
            backend_->Download(*SurfaceResource(dest.surface));
            EXPECT_TRUE(raster::CopyRect(source.surface, sourceRect, dest.surface, destRect, linear ? 2 : 1));
            // Only the copied rectangle changed on the CPU side, so only that part is marked for
            // the device.
            SurfaceResource(dest.surface)->MarkDirty(destRect);
        }
    }
    void Finish() override
    {
        // Texture levels are included because they can be rendered to. A resource without
        // deviceNewer is left alone, which keeps what the CPU wrote last.
        for (auto* list : {&surfaces_, &levels_})
            for (auto& r : *list)
                if (r->deviceNewer)
                    backend_->Download(*r);
    }
    BackendResource& Resource(const Image& image) { return *SurfaceResource(image.surface); }
    // The index is into the texture's flat image list, not a mip number: the lifetime test uses 7
    // on a cube with 3 levels.
    BackendResource& Level(const OwnedTexture& t, std::size_t i) { return *SurfaceResource(t.images[i]->surface); }

private:
    std::unique_ptr<d3d9::DeviceBackend> backend_;
};

// ScreenDraw of the rasterizer's tests, drawn on either device.
struct Screen : ScreenDraw {
    using ScreenDraw::ScreenDraw;
    // Derives the primitive count from the vertices at hand: 6 vertices make 2 listed triangles, 4
    // in a strip or fan, 2 vertices per line make 3 listed lines, 5 in a strip, or 6 points.
    // Strips and fans need at least 2 vertices and line strips 1, since n is unsigned.
    Result Run(Device& dev, std::uint32_t primitive = raster::d3d::PT_TRIANGLELIST)
    {
        call.primitiveType = primitive;
        const auto n = static_cast<std::uint32_t>(vertices.size());
        switch (primitive) {
        case raster::d3d::PT_TRIANGLELIST: call.primitiveCount = n / 3; break;
        case raster::d3d::PT_TRIANGLESTRIP: case raster::d3d::PT_TRIANGLEFAN: call.primitiveCount = n - 2; break;
        case raster::d3d::PT_LINELIST: call.primitiveCount = n / 2; break;
        case raster::d3d::PT_LINESTRIP: call.primitiveCount = n - 1; break;
        default: call.primitiveCount = n; break;
        }
        // Set anew on each run because adding vertices can move the vector's storage. No Buffer
        // holds this memory, so the GL device sees it as program memory.
        call.streams[0] = {reinterpret_cast<const std::uint8_t*>(vertices.data()),
                           static_cast<std::uint32_t>(vertices.size() * sizeof(ScreenVertex)), sizeof(ScreenVertex)};
        return dev.Draw(call);
    }
};

// How far the GL device may be from the reference one: a difference per 8-bit channel, how
// many pixels may exceed it, and a difference of depth (in units of 2^-16 for D16, 2^-24
// otherwise; stencil is always exact).
struct Tolerance {
    // Applies to the worst of the four channels, not their sum; the default 0 asks for identical
    // values.
    int channel = 0;
    // Counted for each target separately.
    int pixels = 0;
    int depth = 0;
};

inline bool Available()
{
    return gl::Probe() != nullptr;
}

#define SKIP_WITHOUT_GL() \
    if (!gltest::Available()) GTEST_SKIP() << "no OpenGL 4.5 context here"

// Runs `body` on both devices and compares every target it made.
inline void Compare(const std::string& name, const std::function<void(Device&)>& body, Tolerance tolerance = {})
{
    ReferenceDevice ref;
    GlDevice gl;
    // The body runs once per device and must make the same targets in the same order both times,
    // because they are paired by index below.
    body(ref);
    body(gl);
    gl.Finish();
    // Stops here on a mismatch, as the loop indexes both lists with one counter.
    ASSERT_EQ(ref.images().size(), gl.images().size());
    for (std::size_t i = 0; i < ref.images().size(); ++i) {
        const Image& a = *ref.images()[i];
        const Image& b = *gl.images()[i];
        const raster::FormatInfo* f = raster::FindFormat(a.surface.format);
        int over = 0, worst = 0;
        std::string first;
        for (std::uint32_t y = 0; y < a.surface.height; ++y)
            for (std::uint32_t x = 0; x < a.surface.width; ++x) {
                int diff = 0;
                std::uint32_t va = 0, vb = 0;
                if (f->kind == raster::FormatClass::Depth) {
                    const std::uint8_t* pa = a.bytes.data() + y * a.surface.pitch + x * f->bytes;
                    const std::uint8_t* pb = b.bytes.data() + y * b.surface.pitch + x * f->bytes;
                    // Only the format's own bytes are copied into the zeroed value, so a 16-bit
                    // depth leaves the upper half zero.
                    std::memcpy(&va, pa, f->bytes);
                    std::memcpy(&vb, pb, f->bytes);
                    // The stencil sits in the low bits: 8 stencil bits give 0xFF, and none gives
                    // 0. A stencil mismatch counts as 2^30, far past any sensible depth tolerance.
                    std::uint32_t stencilMask = (1u << f->stencilBits) - 1;
                    // D32 in 24-bit steps: GL converts its depth through single floats.
                    std::uint32_t shift = f->depthBits >= 24 ? 8 : 0;
                    if (f->stencilBits && (va & stencilMask) != (vb & stencilMask))
                        diff = 1 << 30;
                    else if (a.surface.format == raster::d3d::FMT_D32F_LOCKABLE) {
                        float fa, fb;
                        std::memcpy(&fa, &va, 4);
                        std::memcpy(&fb, &vb, 4);
                        // Scaled by 2^24 so that floats share the unit of the 24-bit formats: 0.5
                        // against 0.5 + 2^-24 gives 1. The cap keeps a huge difference within int.
                        diff = static_cast<int>(std::min(std::fabs(fa - fb) * 16777216.0f, 1e9f));
                    } else {
                        // For D24S8 the shift drops the stencil: 0x80000005 and 0x80000105 become
                        // 0x800000 and 0x800001, one step apart. Signed 64-bit values keep the
                        // subtraction from wrapping when the GL depth is larger.
                        const std::int64_t da = va >> shift, db = vb >> shift;
                        diff = static_cast<int>(std::min<std::int64_t>(std::llabs(da - db), 1 << 30));
                    }
                } else {
                    va = a.At(x, y);
                    vb = b.At(x, y);
                    // Takes the largest byte difference: 0xFF203040 against 0xFF213042 differs by
                    // 1 and 2 and gives 2.
                    for (int c = 0; c < 32; c += 8)
                        diff = std::max(diff, std::abs(static_cast<int>((va >> c) & 0xFF) - static_cast<int>((vb >> c) & 0xFF)));
                }
                // Includes differences within the tolerance.
                worst = std::max(worst, diff);
                const int allowed = f->kind == raster::FormatClass::Depth ? tolerance.depth : tolerance.channel;
                if (diff > allowed) {
                    // With GLTEST_LIST set in the environment, every pixel beyond the tolerance is
                    // printed; the failure message carries only the first, in row order.
                    if (std::getenv("GLTEST_LIST"))
                        std::printf("  %u,%u ref %08x gl %08x\n", x, y, va, vb);
                    if (!over) {
                        char text[96];
                        std::snprintf(text, sizeof text, "first at %u,%u: ref %08x gl %08x", x, y, va, vb);
                        first = text;
                    }
                    ++over;
                }
            }
        // An EXPECT, so the remaining targets are still compared and reported after one fails.
        EXPECT_LE(over, tolerance.pixels) << name << ": target " << i << " (" << f->name << "), " << over
                                          << " pixels beyond the tolerance (worst " << worst << "), "
                                          << first;
    }
}

}  // namespace gltest
