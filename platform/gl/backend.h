// The GL device backend's inner parts, shared by its files.
#pragma once

#include <epoxy/gl.h>

#include <array>
#include <cstdint>
#include <list>
#include <unordered_set>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "d3d9/device_backend.h"
#include "gl/context.h"
#include "gl/formats.h"
#include "shader/glsl/glsl.h"

namespace gl {

// What a BackendResource's `backendObject` points at: the GL copy of a surface, a texture
// or a buffer. Texture levels have none of their own; they live in their texture's.
struct GlResource {
    d3d9::BackendResource* owner = nullptr;
    const GlFormat* format = nullptr;
    GLenum target = 0;  // GL_TEXTURE_2D, GL_TEXTURE_CUBE_MAP, GL_TEXTURE_3D; 0 for buffers
    GLuint texture = 0;
    GLuint buffer = 0;
    std::uint32_t levels = 1;
    // Multisampled surfaces (target GL_TEXTURE_2D_MULTISAMPLE): the single-sample texture
    // they resolve into, which is also where uploads go before they reach every sample.
    GLuint resolve = 0;
};

// Where a surface lives in GL: a texture name, its level and cube face.
struct SurfaceTarget {
    const GlFormat* format = nullptr;
    GLuint texture = 0;
    GLenum target = 0;
    GLint level = 0;
    GLint face = -1;  // -1: not a cube face
};

// The linked program of one (vertex program, pixel program, variant).
struct LinkedProgram {
    GLuint program = 0;
    std::vector<shader::Semantic> vertexInputs;  // attribute location -> semantic, by input register
    std::vector<std::int8_t> inputLocations;     // (pre-transformed: element i at location i)
};

// The fixed-function GL state of a draw, in groups that are set together.
struct GlPipeline {
    struct {
        float viewport[4];
        float depthRange[2];
    } view;
    struct {
        GLenum cull;  // 0: none
        GLenum fill;
        bool offset;
        float factor, units;
        std::uint32_t clip;  // GL_CLIP_DISTANCEi enabled
    } raster;
    struct {
        bool test, write;
        GLenum func;
    } depth;
    struct {
        bool test;
        GLenum func[2];  // front, back
        GLenum ops[2][3];
        GLint ref;
        GLuint mask, writeMask;
    } stencil;
    struct {
        bool enable;
        GLenum factors[4];  // source, destination; then for alpha
        GLenum ops[2];
        std::uint32_t color;
    } blend;
    std::uint32_t colorMask;
    struct {
        bool enable;
        GLint rect[4];
    } scissor;
    struct {
        bool enable;  // GL_MULTISAMPLE
        GLbitfield mask;
    } multisample;
};

// GL state as last set, so that draws change only what differs. Clears and copies set
// what they need and mark it unknown.
struct StateShadow {
    bool valid = false;
    GlPipeline pipeline;
};

class Backend final : public d3d9::DeviceBackend {
public:
    // `nativeDisplay`: the window system's connection the context was made for (windows
    // there can be presented into), or null.
    Backend(std::unique_ptr<Context> context, void* nativeDisplay);
    ~Backend() override;

    bool AcceptsProgram(const shader::Program& program, std::string* why) override;
    raster::Result Clear(const raster::ClearCall& clear, const d3d9::ClearResources& resources) override;
    raster::Result Draw(const raster::DrawCall& draw, const d3d9::DrawResources& resources) override;
    bool StretchRect(d3d9::BackendResource& source, const raster::Rect& sourceRect, d3d9::BackendResource& dest,
                     const raster::Rect& destRect, bool linear) override;
    bool ColorFill(d3d9::BackendResource& dest, const raster::Rect& rect, std::uint32_t color) override;
    raster::Result Resolve(const raster::Surface& source, const raster::Surface& dest) override;
    void Download(d3d9::BackendResource& resource) override;
    bool PresentToWindow(d3d9::BackendResource& backBuffer, d3d9::WindowPresent& present) override;
    void ForgetWindow(std::uint64_t window) override;
    bool PresentsInto(const void* nativeDisplay) const override
    {
        return nativeDisplay && nativeDisplay == nativeDisplay_ && context_->display() != Display();
    }
    void Release(d3d9::BackendResource& resource) override;
    bool DeviceLost() override;

private:
    // resources.cpp
    GlResource* Ensure(d3d9::BackendResource& r);  // made and up to date; null when GL cannot hold it
    bool Locate(d3d9::BackendResource& surface, SurfaceTarget* where);
    static SurfaceTarget LevelTarget(const GlResource& texture, const d3d9::BackendResource& level);
    void UploadSurface(d3d9::BackendResource& surface, const SurfaceTarget& where);
    void UploadBuffer(GlResource& g);
    void DownloadSurface(d3d9::BackendResource& surface);
    void Forget(GlResource* g);
    // volumes.cpp: the 3D texture of a volume texture, and the upload of a level's dirty box.
    void MakeVolumeTexture(const d3d9::BackendResource& r, GlResource* made);
    void UploadVolume(d3d9::BackendResource& volume, const GlResource& texture);
    void MarkWritten(d3d9::BackendResource& surface);

    // Framebuffers: attaches the surfaces to `fbo` (which targets are set is returned).
    bool Attach(GLuint fbo, d3d9::BackendResource* const* colors, int colorCount, d3d9::BackendResource* depth);
    bool AttachOne(GLuint fbo, d3d9::BackendResource& surface);
    bool AttachTarget(GLuint fbo, const SurfaceTarget& where);

    // multisample.cpp
    void CreateMultisampled(GlResource* made, const d3d9::BackendResource& r);
    // Uploads the dirty part of image 0 of the CPU copy into every sample.
    void UploadSamples(d3d9::BackendResource& surface, GlResource& g);
    // Resolves the samples into `g.resolve`; the single-sample target that holds them.
    SurfaceTarget ResolveSamples(GlResource& g);
    // Blits `rect` of one texture of `format` into the same place of another.
    void BlitSamples(GLuint from, GLuint to, const GlFormat& format, const raster::Rect& rect);

    // state.cpp
    // keepAlpha: the colour targets (bits) whose format has no alpha (it reads 1).
    void ApplyPipeline(const raster::PipelineState& s, bool pretransformed, const GlFormat* depthFormat,
                       std::uint32_t keepAlpha);
    GLuint Sampler(const raster::SamplerState& s);
    float BiasStep(GLenum depthFormat);  // depth per glPolygonOffset unit
    bool BindVertexInput(const raster::DrawCall& draw, const d3d9::DrawResources& resources, const LinkedProgram& p);
    void UploadConstants(const raster::DrawCall& draw, bool pretransformed);

    // programs.cpp
    const LinkedProgram* Program(const raster::DrawCall& draw, bool pretransformed, std::string* why);

    // window_present.cpp
    struct WindowSurface {
        EGLSurface surface = EGL_NO_SURFACE;
        std::int32_t width = 0, height = 0;  // the window's size when the surface was made
        EGLint minInterval = 0, maxInterval = 0;
        EGLint interval = 1;  // EGL's initial swap interval
    };
    WindowSurface* SurfaceFor(const d3d9::WindowPresent& present);
    void ForgetWindows();

    // Program memory (DrawPrimitiveUP) goes through a ring of one streaming buffer: a draw
    // reserves what it streams, then streams it.
    void NewStreamBuffer(GLintptr size);
    void BindBlock(int binding);
    void ReserveStream(std::size_t bytes);
    GLintptr Stream(const void* data, std::size_t bytes, GLuint* buffer);

    std::unique_ptr<Context> context_;
    void* nativeDisplay_ = nullptr;
    std::unordered_map<std::uint64_t, WindowSurface> windows_;  // by native window
    std::unordered_set<GlResource*> resources_;  // every resource made here (for the backend's end)
    GLuint drawFbo_ = 0, readFbo_ = 0;
    GLuint sampleFbos_[2] = {};  // read, draw: resolves and sample uploads (made on first use)
    bool wholePixels_ = false;   // the draw's primitives are lines or points
    GLuint vao_ = 0;
    std::vector<std::uint8_t> blockShadow_[5];  // the uniform blocks' contents, bindings 0-4
    bool blocksBound_ = false;                   // every block is bound to its copy in the stream
    GLuint streamBuffer_ = 0;
    GLintptr streamHead_ = 0, streamSize_ = 0;
    std::uint8_t* streamMap_ = nullptr;  // null when the driver could not map it (uploads then)
    GLuint blankTextures_[3] = {};  // 2D, cube and 3D, (0, 0, 0, 1)
    struct SamplerKey {
        std::uint64_t packed;
        std::uint32_t border, bias;
        bool operator==(const SamplerKey&) const = default;
    };
    struct SamplerKeyHash {
        std::size_t operator()(const SamplerKey& k) const
        {
            return std::hash<std::uint64_t>()(k.packed ^ (std::uint64_t(k.border) << 32 | k.bias) * 0x9E3779B97F4A7C15ull);
        }
    };
    std::unordered_map<SamplerKey, GLuint, SamplerKeyHash> samplers_;
    std::vector<std::uint8_t> scratch_;
    StateShadow shadow_;
    struct Attached {
        GLuint texture = 0;
        GLint level = 0, face = -1;
    };
    Attached drawAttached_[raster::kMaxRenderTargets + 1];
    std::uint32_t enabledAttributes_ = 0;
    // What the vertex array holds; `program` null when unknown.
    struct VertexLayout {
        const LinkedProgram* program = nullptr;
        std::uint32_t elementCount = 0;
        raster::VertexElement elements[raster::kMaxVertexElements];
        struct Binding {
            GLuint buffer = 0;
            GLintptr offset = -1;
            GLsizei stride = 0;
        } bindings[raster::kMaxStreams];
    } vertexLayout_;

    struct ProgramKey {
        const void* vertex;
        const void* pixel;
        std::uint64_t elements;  // pre-transformed: a hash of the declaration's semantics
        bool flat;
        bool operator==(const ProgramKey&) const = default;
    };
    struct ProgramKeyHash {
        std::size_t operator()(const ProgramKey& k) const;
    };
    struct CachedProgram {
        LinkedProgram linked;
        // Held so that the key's addresses are not reused while the entry lives.
        std::shared_ptr<const raster::CompiledProgram> vertex, pixel;
        std::list<ProgramKey>::iterator age;
    };
    std::unordered_map<ProgramKey, CachedProgram, ProgramKeyHash> programs_;
    std::list<ProgramKey> programAge_;  // most recent first
    bool lost_ = false;
    std::vector<std::pair<GLenum, float>> biasSteps_;
};

// Whether `p` points into the buffer resource's CPU copy (else it is program memory).
bool Holds(const d3d9::BackendResource* r, const void* p);

// D3DCOLOR to four floats (r, g, b, a).
void ColorToFloats(std::uint32_t argb, float out[4]);
// A D3DCOLOR to write into a target of `format`, as that format holds it.
void TargetColor(std::uint32_t format, std::uint32_t argb, float out[4]);

}  // namespace gl
