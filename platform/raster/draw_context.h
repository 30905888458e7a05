// One draw in flight: what Prepare decided from the state, and the stages that use it.
#pragma once

#include <utility>
#include <vector>

#include "raster/color_write.h"
#include "raster/depth_test.h"
#include "raster/formats.h"
#include "raster/jit/program_code.h"
#include "raster/multisample.h"
#include "raster/pipeline.h"
#include "raster/quad_batch.h"

namespace raster {

struct DrawContext;

// Interpolates the varyings the pixel program reads into its inputs at the batch's lanes,
// and z (unclamped) when the draw interpolates depth.
using VaryingInterpolator = void (*)(const DrawContext& draw, const Primitive& p, const QuadBatch& batch, Machine& m,
                                     float* z);

// The compiled tier's whole per-pixel path for one kind of draw (raster/jit): shades a
// batch from its coverage to the target.
using BatchKernel = void (*)(const DrawContext& draw, const Primitive& p, QuadBatch& batch);

// What a texture-copy kernel reads: the sampler's unit and the planes of u and v, and
// whether each is divided by the interpolated 1/w on perspective primitives.
struct CopySource {
    int unit = 0;
    int planeU = 0, planeV = 0;
    bool divideU = false, divideV = false;
};

struct DrawContext {
    DrawContext(Engine& engine, const DrawCall& call);

    Result Prepare();
    void ChooseCode();  // the compiled programs of the draw's tier (raster/jit)
    void ShadeVertices();
    void Assemble();
    void Bin();
    // The tile size for a draw whose primitives lie in [x0, x1] x [y0, y1] (inclusive
    // pixels), and the tile counts.
    void ChooseTiles(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1);
    void ListTiles(Sink& sink) const;  // the tiles of a chunk's primitives
    void ShadeTiles();

    // Vertex stage.
    std::int64_t SourceVertex(std::uint32_t k) const;
    void ShadeBatch(Machine& m, std::uint32_t first, std::uint32_t count);
    void FetchPretransformed(std::int64_t vertex, float* v);

    // Assembly and setup (raster/setup.cpp).
    void AssembleRange(Sink& sink, std::uint32_t first, std::uint32_t end);
    void Triangle(Sink& sink, const float* v0, const float* v1, const float* v2);  // wireframe or point fill
    void ClipTriangle(Sink& sink, const float* v0, const float* v1, const float* v2, std::uint32_t planes);
    void SetupTriangle(Sink& sink, const float* v0, const float* v1, const float* v2, const float* provoking);
    // Projects the shaded slots; answers their bounds (inclusive pixels in the drawable
    // rectangle), a hint for the tile size.
    Rect ProjectSlots();
    // Solid triangles of shaded slots, whose projections Assemble made.
    void SolidTriangle(Sink& sink, std::uint32_t s0, std::uint32_t s1, std::uint32_t s2);
    void SetupProjected(Sink& sink, const float* v0, const float* v1, const float* v2, const ProjectedVertex& p0,
                        const ProjectedVertex& p1, const ProjectedVertex& p2, const float* provoking);
    bool ProjectVertex(const float* v, ProjectedVertex* p) const;  // false: setup drops it
    float PlaneDistance(const float* v, int plane) const;
    void Line(Sink& sink, const float* v0, const float* v1);
    void SetupLine(Sink& sink, const float* v0, const float* v1);
    void Point(Sink& sink, const float* v);
    std::uint32_t Outcode(const float* v) const;
    void Project(const float* v, float* x, float* y, float* z, float* invW) const;

    // Pixels (raster/pixel.cpp).
    void ShadeTile(std::uint32_t tile, Worker& w);
    void RasterizeTriangle(const Primitive& p, const Rect& area, Worker& w);
    void RasterizeTriangleReference(const Primitive& p, const Rect& area, Worker& w);
    void RasterizeTriangleSamples(const Primitive& p, const Rect& area, Worker& w);
    void RasterizeLineOrPoint(const Primitive& p, const Rect& area, Worker& w);
    // Adds the covered lanes of the block at (bx, by) to `batch` (where `bits`, a bit per
    // lane, is set), shading it whenever it fills up (or shades the block as it is without
    // quad packing). `coverage` holds each lane's covered samples; null: every sample of
    // sampleMask.
    void EmitCovered(const Primitive& p, std::int32_t bx, std::int32_t by, std::uint32_t bits, QuadBatch& batch,
                     Worker& w, const std::uint32_t* coverage = nullptr);
    // The same with a 0 or ~0 mask per lane.
    void EmitBlock(const Primitive& p, std::int32_t bx, std::int32_t by, const std::uint32_t* mask, QuadBatch& batch,
                   Worker& w, const std::uint32_t* coverage = nullptr);
    void FlushBatch(const Primitive& p, QuadBatch& batch, Worker& w);  // shades what is left
    void ShadeBatch(const Primitive& p, QuadBatch& batch, Worker& w);
    // Multisampled targets: depth and stencil of each covered sample (z: the pixel
    // centre's, unclamped; perSample: moved to each sample position), then the colours.
    void TestSamples(const Primitive& p, QuadBatch& batch, const float* z, bool perSample);
    void WriteSamples(const QuadBatch& batch, Machine& m);

    Engine& e;
    const DrawCall& d;
    bool empty = false;
    std::uint32_t vertexCount = 0;
    int positionT = -1;
    bool pretransformed = false;
    std::uint32_t targetWidth = 0, targetHeight = 0;
    Rect rect;  // pixels that may be written: target, viewport, scissor
    float guardBand = 1.0f;

    PixelKey key;
    bool packQuads = false;    // batches gather the covered quads of several blocks
    bool loosePixels = false;  // ... or single pixels, when the pixel program needs no quads
    const FormatInfo* depthInfo = nullptr;
    DepthSetup depth;
    DepthTester depthTester = nullptr;  // null: no depth or stencil stage
    ColorTarget colorTarget[kMaxRenderTargets];
    BlendSetup blend[kMaxRenderTargets];
    ColorWriter colorWriter[kMaxRenderTargets] = {};  // null: not written
    bool usesPosition = false, usesFace = false;
    bool interpolateDepth = false;           // the depth stage reads interpolated z

    // Multisampling (raster/multisample.h): images of sample s of each target.
    std::uint32_t samples = 1;
    std::uint32_t sampleMask = 1;  // samples written: D3DRS_MULTISAMPLEMASK
    bool sampleSpread = false;     // samples at their positions, not all at the centre
    float sampleX[kMaxSamples] = {}, sampleY[kMaxSamples] = {};  // offsets from the centre
    ColorTarget sampleTargets[kMaxSamples][kMaxRenderTargets];
    DepthSetup sampleDepth[kMaxSamples];
    std::vector<std::uint16_t> pixelZeroList;  // what a pixel run clears first

    // Varyings: pixel input register and where its value comes from.
    VaryingSource varying[kMaxVaryings];
    std::uint16_t varyingInput[kMaxVaryings] = {};
    bool varyingIsColor[kMaxVaryings] = {};
    std::uint8_t varyingRead[kMaxVaryings] = {};  // components the pixel program may read
    int varyingCount = 0;
    int stride = 4;  // floats per shaded vertex

    // Vertex program.
    std::vector<std::pair<int, int>> vertexInputs;  // input register, element (-1: none)
    int positionOutput = -1, pointSizeOutput = -1;
    bool saturateColors = false;
    std::vector<std::int64_t> sources;  // source vertex of each slot

    TextureUnit pixelUnits[kMaxPixelSamplers];
    const TextureUnit* pixelUnitPtr[kMaxPixelSamplers] = {};
    TextureUnit vertexUnits[kMaxVertexSamplers];
    const TextureUnit* vertexUnitPtr[kMaxVertexSamplers] = {};

    // Machine code of the programs (null: interpreted), held for the draw.
    std::shared_ptr<const jit::ProgramCode> vertexCode, pixelCode;
    CompiledRun vertexRun = nullptr, pixelRun = nullptr;
    VaryingInterpolator interpolator = nullptr;  // null: pixel.cpp's loops
    BatchKernel batchKernel = nullptr;           // null: the stages one by one
    CopySource copySource;

    std::int32_t tileSize = kTileSize;
    bool tilesListed = false;  // the setup jobs listed each chunk's tiles
    std::uint32_t tilesX = 0, tilesY = 0;
};

}  // namespace raster
