// The boundary between the runtime and the devices that execute its work.
//
// The runtime (this folder) owns the API's semantics: validation, reference counts, lost and
// reset rules, state blocks, the checks. A backend only executes: clears and draws with the
// state the runtime validated, copies between surfaces, and keeps its own copies of the
// runtime's resources. The reference rasterizer is one backend, the OpenGL device another.
//
// Resources
// - Every resource keeps a CPU copy in the runtime. A backend that keeps its own copy (GPU
//   memory) mirrors it: it uploads what the runtime marks `dirty` when it next uses the
//   resource, and clears the mark.
// - A backend that writes a resource (a render target, a copy destination) sets
//   `deviceNewer`. Before the runtime reads or partly overwrites the CPU copy it calls
//   Download, which brings the copy up to date and clears the flag.
// - The runtime calls Release before a resource's memory goes away; the backend frees what
//   it made for it (`backendObject`). A backend that goes away itself (the device is
//   destroyed, or Reset replaces a backend that lost its device) forgets every resource
//   it still mirrors: it nulls `backendObject` and marks the resource wholly dirty (and
//   not `deviceNewer`), so that a new backend mirrors it again from the CPU copy.
// - Levels of a texture are surfaces whose `parent` is the texture; the texture lists them
//   in `subresources` (face-major: face f, level l is f * levelCount + l) and has
//   `subresourcesDirty` set while any of them is dirty.
// - Levels of a volume texture are volumes (Kind::Volume) listed the same way, one per
//   level. A volume's `surface` is its first slice (width, height, row pitch, bits); its
//   `depth` slices follow one another `slicePitch` bytes apart. Its `dirty` rectangle
//   counts rows through the slices one after the other: row y of slice z is row
//   z * height + y, so a box (front..back, top..bottom) marks rows front * height + top to
//   (back - 1) * height + bottom.
//
// Draws
// - A draw is a raster::DrawCall (everything plainly described, D3D9 enumerated values)
//   and the resources behind its pointers in DrawResources. A stream or index pointer
//   without a resource points at the program's own memory (DrawPrimitiveUP), valid for
//   the call only. A resource's offset is the call's pointer minus its `bytes`.
// - Calls are made on the API's thread, one at a time per device.
//
// Present
// - A backend that can show frames itself (PresentsInto) gets the back buffer and a
//   native window over the client area (PresentToWindow), and no frame is read back. The
//   runtime keeps the rules (intervals, rectangles, lost devices) and takes its own path,
//   through Download and the window's pixels, for what the backend cannot do.
// - Programs come with each draw; a backend that links them keeps its own bounded cache
//   (a program whose shader object is gone lives on there until it is evicted).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "raster/multisample.h"
#include "raster/renderer.h"
#include "shader/ir.h"

namespace d3d9 {

struct BackendResource {
    enum class Kind : std::uint8_t { Surface, Texture, CubeTexture, VertexBuffer, IndexBuffer, VolumeTexture, Volume };
    Kind kind = Kind::Surface;
    std::uint32_t usage = 0;  // D3DUSAGE bits (RENDERTARGET, DEPTHSTENCIL, DYNAMIC, AUTOGENMIPMAP...)
    std::uint32_t pool = 0;   // D3DPOOL

    // Surfaces: the CPU copy. Textures: format and size of level 0 (bits null).
    raster::Surface surface;
    // Textures: levels per face.
    std::uint32_t levelCount = 0;
    // Volumes and volume textures (of level 0): slices; volumes: bytes from one to the next.
    std::uint32_t depth = 1;
    std::uint32_t slicePitch = 0;
    // Buffers: the CPU copy.
    const std::uint8_t* bytes = nullptr;
    std::uint32_t byteCount = 0;

    // Surfaces that are texture levels: their texture and index in its `subresources`.
    BackendResource* parent = nullptr;
    std::uint32_t subresource = 0;
    std::vector<BackendResource*> subresources;  // textures

    // What the CPU copy changed since the backend last took it: surfaces in pixels,
    // buffers in bytes (left..right); empty when nothing. The runtime widens it, the
    // backend clears it when it uploads.
    raster::Rect dirty;
    bool subresourcesDirty = false;
    // The backend's copy is newer than the CPU copy.
    bool deviceNewer = false;

    // The backend's own object for this resource.
    void* backendObject = nullptr;

    bool IsDirty() const { return dirty.right > dirty.left && dirty.bottom > dirty.top; }
    void MarkDirty(const raster::Rect& r)
    {
        if (r.right <= r.left || r.bottom <= r.top) return;
        if (!IsDirty()) {
            dirty = r;
        } else {
            if (r.left < dirty.left) dirty.left = r.left;
            if (r.top < dirty.top) dirty.top = r.top;
            if (r.right > dirty.right) dirty.right = r.right;
            if (r.bottom > dirty.bottom) dirty.bottom = r.bottom;
        }
        if (parent) parent->subresourcesDirty = true;
    }
    void MarkAllDirty()
    {
        if (kind == Kind::VertexBuffer || kind == Kind::IndexBuffer)
            MarkDirty({0, 0, std::int32_t(byteCount), 1});
        else if (kind == Kind::Volume)
            MarkDirty({0, 0, std::int32_t(surface.width), std::int32_t(surface.height * depth)});
        else
            MarkDirty({0, 0, std::int32_t(surface.width), std::int32_t(surface.height)});
    }
};

// The resources behind a draw's pointers (null where there is none, or for program memory).
struct DrawResources {
    BackendResource* colorTargets[raster::kMaxRenderTargets] = {};
    BackendResource* depthStencil = nullptr;
    BackendResource* pixelTextures[raster::kMaxPixelSamplers] = {};
    BackendResource* vertexTextures[raster::kMaxVertexSamplers] = {};
    BackendResource* streams[raster::kMaxStreams] = {};
    BackendResource* indices = nullptr;
};

struct ClearResources {
    BackendResource* colorTargets[raster::kMaxRenderTargets] = {};
    BackendResource* depthStencil = nullptr;
};

// A frame the device shows itself in a native window (an overlay of the client area).
struct WindowPresent {
    void* display = nullptr;              // the native display connection (an X11 Display*)
    std::uint64_t window = 0;             // the native window
    std::uint64_t visual = 0;             // its visual (an X11 VisualID)
    std::int32_t width = 0, height = 0;   // its size
    raster::Rect source;                  // of the back buffer
    raster::Rect dest;                    // in the native window; may reach past its edges
    std::uint32_t interval = 0;           // vertical blanks to wait for; 0: at once
    bool paced = false;                   // set when the driver's swap interval waited for them
};

class DeviceBackend {
public:
    virtual ~DeviceBackend() = default;

    // Whether a program can run on this device; false with a reason (shader creation then
    // fails with D3DERR_INVALIDCALL).
    virtual bool AcceptsProgram(const shader::Program& program, std::string* why) = 0;

    virtual raster::Result Clear(const raster::ClearCall& clear, const ClearResources& resources) = 0;
    virtual raster::Result Draw(const raster::DrawCall& draw, const DrawResources& resources) = 0;

    // Copies on the device. False: not done here, and the runtime copies the CPU copies
    // (after Download) instead. Rectangles are validated and inside their surfaces.
    virtual bool StretchRect(BackendResource& source, const raster::Rect& sourceRect, BackendResource& dest,
                             const raster::Rect& destRect, bool linear) = 0;
    virtual bool ColorFill(BackendResource& dest, const raster::Rect& rect, std::uint32_t color) = 0;
    // Resolves the CPU copy of a multisampled surface (brought up to date by the runtime)
    // into `dest`, memory of the runtime's.
    virtual raster::Result Resolve(const raster::Surface& source, const raster::Surface& dest)
    {
        return raster::ResolveSamples(source, dest) ? raster::Result::Ok : raster::Result::InvalidCall;
    }

    // Whether PresentToWindow can show frames in windows of that native display connection.
    virtual bool PresentsInto(const void* nativeDisplay) const
    {
        (void)nativeDisplay;
        return false;
    }
    // Shows a frame of the back buffer in a native window without a copy through the CPU,
    // point-sampled from `source` onto `dest`. False: not done here, and the runtime reads
    // the frame back and shows it itself.
    virtual bool PresentToWindow(BackendResource& backBuffer, WindowPresent& present)
    {
        (void)backBuffer;
        (void)present;
        return false;
    }
    // A native window goes away: the backend lets go of what it made for it.
    virtual void ForgetWindow(std::uint64_t window) { (void)window; }

    // Brings the CPU copy of `resource` up to date and clears `deviceNewer`.
    virtual void Download(BackendResource& resource) = 0;
    virtual void Release(BackendResource& resource) = 0;

    // True once the device was lost under the backend (a GPU reset); Reset makes a new backend.
    virtual bool DeviceLost() = 0;
};

struct AdapterDeviceType;
// The backend of a new device of that type; null when it cannot be made. `nativeDisplay`:
// the window system's connection of the device's windows, if they can carry its surfaces.
std::unique_ptr<DeviceBackend> CreateBackend(const AdapterDeviceType& type, void* nativeDisplay = nullptr);

}  // namespace d3d9
