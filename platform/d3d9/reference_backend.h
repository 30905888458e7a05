// The reference device's backend: the software rasterizer, working on the runtime's own
// memory. It keeps no copies, so there is nothing to upload, download or release, and the
// runtime's CPU paths do every copy.
#pragma once

#include <memory>

#include "d3d9/device_backend.h"

namespace d3d9 {

class ReferenceBackend final : public DeviceBackend {
public:
    bool AcceptsProgram(const shader::Program&, std::string*) override { return true; }
    raster::Result Clear(const raster::ClearCall& clear, const ClearResources&) override
    {
        return Renderer().Clear(clear);
    }
    raster::Result Draw(const raster::DrawCall& draw, const DrawResources&) override { return Renderer().Draw(draw); }
    bool StretchRect(BackendResource&, const raster::Rect&, BackendResource&, const raster::Rect&, bool) override
    {
        return false;
    }
    bool ColorFill(BackendResource&, const raster::Rect&, std::uint32_t) override { return false; }
    // The rasterizer resolves on its worker threads.
    raster::Result Resolve(const raster::Surface& source, const raster::Surface& dest) override
    {
        return Renderer().Resolve(source, dest);
    }
    void Download(BackendResource& resource) override { resource.deviceNewer = false; }
    void Release(BackendResource&) override {}
    bool DeviceLost() override { return false; }

private:
    // Made at the first clear or draw: a device that only presents needs no worker threads.
    raster::Renderer& Renderer()
    {
        if (!renderer_) renderer_ = std::make_unique<raster::Renderer>();
        return *renderer_;
    }

    std::unique_ptr<raster::Renderer> renderer_;
};

}  // namespace d3d9
