// The software rasterizer's interface: what the Direct3D 9 runtime calls to clear and
// draw. Everything is described plainly: surfaces and textures as descriptors of memory
// the caller owns, a draw as one state struct. Enumerated values are the Direct3D 9
// ones (D3DFORMAT, D3DBLEND, D3DCMPFUNC, ...), so the runtime copies its state as it is.
//
// Contract
// - Clear and Draw run to completion before they return (the work is spread over the
//   worker threads inside), and nothing the caller passed is used after the call: the
//   runtime needs no tracking of resources in flight.
// - Validation of API arguments happens in the runtime. The renderer still never reads
//   outside the memory it was given: a vertex or index past the end of its stream reads
//   as zeros, and a draw whose state it cannot execute returns an error without drawing.
// - Results are identical for any number of worker threads.
// - One thread calls a Renderer at a time (the API's thread).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "shader/ir.h"

namespace raster {

class CompiledProgram;
class Engine;

enum class Result { Ok, InvalidCall, OutOfMemory };

// A rectangle of pixels, right and bottom exclusive.
struct Rect {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// Memory of one 2D image (a render target, a depth buffer, one texture level or cube
// face). For block-compressed formats `pitch` is the bytes of one row of 4x4 blocks.
// A multisampled surface (render targets and depth buffers only) holds `samples` whole
// images one after the other: sample s of every pixel lies in the image at
// bits + s * pitch * height (raster/multisample.h).
struct Surface {
    std::uint32_t format = 0;  // D3DFORMAT; 0 (D3DFMT_UNKNOWN): no surface
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t pitch = 0;
    std::uint8_t* bits = nullptr;
    std::uint32_t samples = 1;  // 1, or a count SupportsSampleCount accepts
};

constexpr std::uint32_t kMaxMipLevels = 16;

enum class TextureKind : std::uint8_t { Texture2D, Cube, Volume };

// A texture: its levels (2D) or its faces' levels (cube, face-major in D3DCUBEMAP_FACES
// order: +x, -x, +y, -y, +z, -z). Level i of face f is levels[f * levelCount + i].
// A volume's level i is levels[i], its first slice; its depth[i] slices follow one
// another slicePitch[i] bytes apart.
struct Texture {
    TextureKind kind = TextureKind::Texture2D;
    std::uint32_t format = 0;  // D3DFORMAT, shared by every level
    std::uint32_t levelCount = 0;
    Surface levels[6 * kMaxMipLevels];
    std::uint32_t depth[kMaxMipLevels] = {};
    std::uint32_t slicePitch[kMaxMipLevels] = {};
};

// D3DSAMP_* states of one sampler.
struct SamplerState {
    std::uint32_t addressU = 1;  // D3DTEXTUREADDRESS: WRAP 1, MIRROR 2, CLAMP 3, BORDER 4, MIRRORONCE 5
    std::uint32_t addressV = 1;
    std::uint32_t addressW = 1;
    std::uint32_t borderColor = 0;  // D3DCOLOR
    std::uint32_t magFilter = 1;    // D3DTEXTUREFILTERTYPE: NONE 0, POINT 1, LINEAR 2, ANISOTROPIC 3 (as linear)
    std::uint32_t minFilter = 1;
    std::uint32_t mipFilter = 0;
    float mipLodBias = 0.0f;
    std::uint32_t maxMipLevel = 0;  // the most detailed level used
    std::uint32_t maxAnisotropy = 1;
};

struct SamplerBinding {
    const Texture* texture = nullptr;  // null: samples read (0, 0, 0, 1)
    SamplerState state;
};

constexpr int kMaxPixelSamplers = 16;
constexpr int kMaxVertexSamplers = 4;
constexpr int kMaxStreams = 16;
constexpr int kMaxVertexElements = 64;
constexpr int kMaxRenderTargets = 4;

// D3DVERTEXELEMENT9 in meaning and layout.
struct VertexElement {
    std::uint16_t stream = 0;
    std::uint16_t offset = 0;
    std::uint8_t type = 0;    // D3DDECLTYPE
    std::uint8_t method = 0;  // D3DDECLMETHOD (DEFAULT only)
    std::uint8_t usage = 0;   // D3DDECLUSAGE
    std::uint8_t usageIndex = 0;
};
static_assert(sizeof(VertexElement) == 8);

struct VertexStream {
    const std::uint8_t* data = nullptr;  // first byte of the stream (offset already applied)
    std::uint32_t size = 0;              // bytes readable from data
    std::uint32_t stride = 0;
};

// The constants a program reads: float4 c#, int4 i#, bool b#.
struct Constants {
    const float* floats = nullptr;  // 4 per register
    std::uint32_t floatCount = 0;   // registers
    const std::int32_t* ints = nullptr;
    std::uint32_t intCount = 0;
    const std::int32_t* bools = nullptr;  // one BOOL per register
    std::uint32_t boolCount = 0;
};

struct Viewport {
    std::uint32_t x = 0, y = 0, width = 0, height = 0;
    float minZ = 0.0f, maxZ = 1.0f;
};

// The render states that affect rasterization and the per-pixel operations.
struct PipelineState {
    std::uint32_t fillMode = 3;   // D3DFILLMODE: POINT 1, WIREFRAME 2, SOLID 3
    std::uint32_t shadeMode = 2;  // D3DSHADEMODE: FLAT 1, GOURAUD 2
    std::uint32_t cullMode = 3;   // D3DCULL: NONE 1, CW 2, CCW 3
    bool clipping = true;         // D3DRS_CLIPPING
    std::uint32_t clipPlaneEnable = 0;  // D3DRS_CLIPPLANEENABLE bits
    float clipPlanes[6][4] = {};        // in clip space (programmable) as the runtime passes them
    float pointSize = 1.0f;
    float depthBias = 0.0f;
    float slopeScaleDepthBias = 0.0f;

    bool zEnable = true;
    bool zWriteEnable = true;
    std::uint32_t zFunc = 4;  // D3DCMPFUNC: NEVER 1, LESS 2, EQUAL 3, LESSEQUAL 4, GREATER 5, NOTEQUAL 6, GREATEREQUAL 7, ALWAYS 8

    bool alphaTestEnable = false;
    std::uint32_t alphaFunc = 8;
    std::uint32_t alphaRef = 0;  // 0..255

    bool stencilEnable = false;
    bool twoSidedStencil = false;
    std::uint32_t stencilFail = 1, stencilZFail = 1, stencilPass = 1;  // D3DSTENCILOP: KEEP 1 ...
    std::uint32_t stencilFunc = 8;
    std::uint32_t ccwStencilFail = 1, ccwStencilZFail = 1, ccwStencilPass = 1;
    std::uint32_t ccwStencilFunc = 8;
    std::uint32_t stencilRef = 0;
    std::uint32_t stencilMask = 0xFFFFFFFF;
    std::uint32_t stencilWriteMask = 0xFFFFFFFF;

    bool alphaBlendEnable = false;
    std::uint32_t srcBlend = 2;   // D3DBLEND: ZERO 1, ONE 2, ...
    std::uint32_t destBlend = 1;
    std::uint32_t blendOp = 1;    // D3DBLENDOP: ADD 1, SUBTRACT 2, REVSUBTRACT 3, MIN 4, MAX 5
    bool separateAlphaBlendEnable = false;
    std::uint32_t srcBlendAlpha = 2;
    std::uint32_t destBlendAlpha = 1;
    std::uint32_t blendOpAlpha = 1;
    std::uint32_t blendFactor = 0xFFFFFFFF;  // D3DCOLOR

    std::uint32_t colorWriteEnable = 0xF;  // D3DCOLORWRITEENABLE bits, for target 0
    // On multisampled targets: coverage and depth per sample at the sample positions
    // (false: at the pixel centre for every sample), and the samples that may be written
    // (bit s: sample s). Single-sample targets ignore both.
    bool multisampleAntialias = true;
    std::uint32_t multisampleMask = 0xFFFFFFFF;
    bool lastPixel = true;                 // D3DRS_LASTPIXEL: lines draw their last pixel
    bool scissorTestEnable = false;
    Rect scissor;
    Viewport viewport;
};

// One draw. Primitive counts are the API's: a triangle list of n triangles reads 3n
// vertices, a strip or fan n + 2, a line list 2n, a line strip n + 1, a point list n.
struct DrawCall {
    std::uint32_t primitiveType = 4;  // D3DPRIMITIVETYPE: POINTLIST 1, LINELIST 2, LINESTRIP 3, TRIANGLELIST 4, TRIANGLESTRIP 5, TRIANGLEFAN 6
    std::uint32_t primitiveCount = 0;

    // Vertices: vertex i of the primitive stream is index[startIndex + i] + baseVertex when
    // indexed, else startVertex + i.
    const void* indices = nullptr;  // null: not indexed
    std::uint32_t indexSize = 2;    // 2 or 4 bytes
    std::uint32_t indexCount = 0;   // indices readable from `indices`
    std::uint32_t startIndex = 0;
    std::int32_t baseVertex = 0;
    std::uint32_t startVertex = 0;

    VertexElement elements[kMaxVertexElements];
    std::uint32_t elementCount = 0;
    VertexStream streams[kMaxStreams];

    // Programs from CompileProgram. A declaration with a D3DDECLUSAGE_POSITIONT element
    // is pre-transformed: the vertex program is not run, and its elements feed the pixel
    // program's inputs by semantic directly. Otherwise `vertexProgram` is required.
    std::shared_ptr<const CompiledProgram> vertexProgram;
    std::shared_ptr<const CompiledProgram> pixelProgram;  // required
    Constants vertexConstants;
    Constants pixelConstants;
    SamplerBinding pixelSamplers[kMaxPixelSamplers];
    SamplerBinding vertexSamplers[kMaxVertexSamplers];

    PipelineState state;
    // Every bound surface has the same sample count.
    Surface colorTargets[kMaxRenderTargets];  // format 0: unbound
    Surface depthStencil;                     // format 0: none
};

// D3DCLEAR_* flags.
constexpr std::uint32_t kClearTarget = 1, kClearZBuffer = 2, kClearStencil = 4;

struct ClearCall {
    std::uint32_t flags = 0;
    std::uint32_t color = 0;  // D3DCOLOR
    float z = 1.0f;
    std::uint32_t stencil = 0;
    const Rect* rects = nullptr;  // null or count 0: the whole viewport
    std::uint32_t rectCount = 0;
    Viewport viewport;
    bool scissorTestEnable = false;
    Rect scissor;
    Surface colorTargets[kMaxRenderTargets];
    Surface depthStencil;
};

// Translates a program to the interpreter's form. Programs are immutable and shared: the
// runtime compiles once per shader object and passes the handle with every draw.
// Returns null with a message when the program is not valid.
std::shared_ptr<const CompiledProgram> CompileProgram(const shader::Program& program, std::string* error);
const shader::Program& SourceOf(const CompiledProgram& program);

// The code that runs the draws: the paths specialised per state, or only the plain
// per-lane code they stand in for. Both give the same pixels; Reference exists so that
// tests can hold each fast path against the code it replaces.
enum class Paths { Fast, Reference };

// How shader programs run. Tiered: on the interpreter until a worker has compiled them to
// machine code for this CPU, then compiled. Compiled: compiled before the first draw that
// runs them (CompiledSse2 forces the 4-lane code, so tests hold it on any CPU).
// Interpreter: the reference mode. FromOptions: platform::GetOptions().rasterTier, or the
// interpreter with the Reference paths. Every tier gives the same pixels.
enum class Tier { FromOptions, Interpreter, Tiered, Compiled, CompiledSse2 };

class Renderer {
public:
    // threads: worker threads for this renderer's draws; 0 takes
    // platform::GetOptions().rasterThreads, and when that is 0, one per core.
    explicit Renderer(unsigned threads = 0, Paths paths = Paths::Fast, Tier tier = Tier::FromOptions);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    Result Clear(const ClearCall& clear);
    Result Draw(const DrawCall& draw);
    // Averages the samples of a multisampled colour surface into a single-sample one of
    // the same format and size (raster/multisample.h).
    Result Resolve(const Surface& source, const Surface& dest);

    unsigned threadCount() const;

private:
    std::unique_ptr<Engine> engine_;
};

}  // namespace raster
