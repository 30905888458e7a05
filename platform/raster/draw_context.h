// One draw in flight: what Prepare decided from the state, and the stages that use it.
#pragma once

#include <utility>
#include <vector>

#include "raster/formats.h"
#include "raster/pipeline.h"

namespace raster {

std::uint32_t QuantizeDepth(std::uint32_t format, float z);
std::uint64_t DepthMax(std::uint32_t format);

struct DrawContext {
    DrawContext(Engine& engine, const DrawCall& call);

    Result Prepare();
    void ShadeVertices();
    void Assemble();
    void Bin();
    void ShadeTiles();

    // Vertex stage.
    std::int64_t SourceVertex(std::uint32_t k) const;
    void ShadeBatch(Machine& m, std::uint32_t first, std::uint32_t count);
    void FetchPretransformed(std::int64_t vertex, float* v);

    // Assembly and setup (raster/setup.cpp).
    void AssembleRange(Sink& sink, std::uint32_t first, std::uint32_t end);
    void Triangle(Sink& sink, const float* v0, const float* v1, const float* v2);
    void ClipTriangle(Sink& sink, const float* v0, const float* v1, const float* v2, std::uint32_t planes);
    void SetupTriangle(Sink& sink, const float* v0, const float* v1, const float* v2, const float* provoking);
    float PlaneDistance(const float* v, int plane) const;
    void Line(Sink& sink, const float* v0, const float* v1);
    void SetupLine(Sink& sink, const float* v0, const float* v1);
    void Point(Sink& sink, const float* v);
    std::uint32_t Outcode(const float* v) const;
    void Project(const float* v, float* x, float* y, float* z, float* invW) const;

    // Pixels (raster/pixel.cpp).
    void ShadeTile(std::uint32_t tile, Worker& w);
    void RasterizeTriangle(const Primitive& p, const Rect& area, Worker& w);
    void RasterizeLineOrPoint(const Primitive& p, const Rect& area, Worker& w);
    void ShadeBlock(const Primitive& p, std::int32_t bx, std::int32_t by, std::uint32_t* mask, Worker& w);
    void WriteColor(int target, std::int32_t bx, std::int32_t by, const std::uint32_t* mask, std::uint32_t writeMask,
                    Machine& m);
    void BlendFactor(std::uint32_t factor, int channel, const LaneVector* src, const LaneVector* dst,
                     LaneVector* out) const;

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
    const FormatInfo* depthInfo = nullptr;
    StoreTexel colorStore[kMaxRenderTargets] = {};
    FetchTexel colorFetch[kMaxRenderTargets] = {};
    int colorBytes[kMaxRenderTargets] = {};
    bool floatTarget[kMaxRenderTargets] = {};
    std::size_t laneOffset[kMaxRenderTargets][kLanes] = {};  // byte offset of each lane in a block
    std::uint32_t colorWriteMask = 0xF;
    // Blending with BOTHSRCALPHA / BOTHINVSRCALPHA already resolved.
    std::uint32_t blendSrcColor = 2, blendDstColor = 1, blendOpColor = 1;
    std::uint32_t blendSrcAlpha = 2, blendDstAlpha = 1, blendOpAlpha = 1;
    float blendFactor[4] = {};
    bool usesPosition = false, usesFace = false;

    // Varyings: pixel input register and where its value comes from.
    VaryingSource varying[kMaxVaryings];
    std::uint16_t varyingInput[kMaxVaryings] = {};
    bool varyingIsColor[kMaxVaryings] = {};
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

    std::uint32_t tilesX = 0, tilesY = 0;
};

}  // namespace raster
