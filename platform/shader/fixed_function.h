// The fixed-function pipeline as IR programs.
//
// The runtime copies its fixed-function state into a FixedFunctionState (values as the
// API has them: D3DMATRIX rows, D3DLIGHT9 and D3DMATERIAL9 fields, D3DTOP/D3DTA values).
// From it come two keys, one per stage, holding only what changes the shape of a
// program; programs are generated per key (and cached by the caller: see
// raster/fixed_function_cache.h) while the values go into constants every draw.
//
// Vertex program. Inputs: position (POSITION0), normal (NORMAL0), diffuse (COLOR0),
// specular (COLOR1), texture coordinates (TEXCOORD0..7) as the vertex has them. Outputs:
// POSITION0 in clip space, COLOR0 (diffuse, saturated), COLOR1 (specular, saturated),
// TEXCOORDn for each texture stage n that samples, taken from the coordinate set that
// D3DTSS_TEXCOORDINDEX names (or generated from the camera-space position, normal or
// reflection vector) and transformed when D3DTSS_TEXTURETRANSFORMFLAGS counts.
// Lighting is computed in camera space: ambient, emissive, diffuse and specular (Blinn
// half vector; with D3DRS_LOCALVIEWER false the view vector is (0, 0, -1)) for up to 8
// directional, point and spot lights with range, attenuation and spot falloff, material
// colours from the material or the vertex colours as D3DRS_COLORVERTEX and the
// D3DRS_*MATERIALSOURCE states say.
//
// Pixel program. Inputs COLOR0, COLOR1 and TEXCOORDn. Stages 0..7 run in order until
// the first whose colour operation is D3DTOP_DISABLE; each result is saturated; a stage
// writes D3DTA_CURRENT or D3DTA_TEMP as D3DTSS_RESULTARG says. D3DTA_TEXTURE on a stage
// with no texture bound reads (1, 1, 1, 1). With D3DRS_SPECULARENABLE the specular colour
// is added to the final colour. Fog is not applied. The bump-mapping operations
// (D3DTOP_BUMPENVMAP, D3DTOP_BUMPENVMAPLUMINANCE) are not supported: such a stage ends
// the stage chain like D3DTOP_DISABLE.
#pragma once

#include <cstddef>
#include <cstdint>

#include "shader/ir.h"

namespace shader {

constexpr int kFixedFunctionLights = 8;
constexpr int kFixedFunctionStages = 8;

// D3DLIGHT9 in meaning and layout.
struct FixedFunctionLight {
    std::uint32_t type = 3;  // D3DLIGHTTYPE: POINT 1, SPOT 2, DIRECTIONAL 3
    float diffuse[4] = {1, 1, 1, 0};
    float specular[4] = {};
    float ambient[4] = {};
    float position[3] = {};
    float direction[3] = {0, 0, 1};
    float range = 0, falloff = 0;
    float attenuation0 = 0, attenuation1 = 0, attenuation2 = 0;
    float theta = 0, phi = 0;
};
static_assert(sizeof(FixedFunctionLight) == 104);

// D3DMATERIAL9 in meaning and layout.
struct FixedFunctionMaterial {
    float diffuse[4] = {};
    float ambient[4] = {};
    float specular[4] = {};
    float emissive[4] = {};
    float power = 0;
};
static_assert(sizeof(FixedFunctionMaterial) == 68);

// The D3DTSS_* states of one texture stage. Defaults are the API's for stages 1..7; stage
// 0 starts with colorOp MODULATE (4) and alphaOp SELECTARG1 (2).
struct FixedFunctionStage {
    std::uint32_t colorOp = 1;  // D3DTOP
    std::uint32_t colorArg1 = 2, colorArg2 = 1, colorArg0 = 1;  // D3DTA: DIFFUSE 0, CURRENT 1, TEXTURE 2, TFACTOR 3, SPECULAR 4, TEMP 5, CONSTANT 6; | COMPLEMENT 0x10, ALPHAREPLICATE 0x20
    std::uint32_t alphaOp = 1;
    std::uint32_t alphaArg1 = 2, alphaArg2 = 1, alphaArg0 = 1;
    std::uint32_t resultArg = 1;             // CURRENT or TEMP
    std::uint32_t texCoordIndex = 0;         // set index | D3DTSS_TCI_* generation mode
    std::uint32_t textureTransformFlags = 0; // D3DTTFF: DISABLE 0, COUNT1..4, | PROJECTED 256
    std::uint32_t constant = 0;              // D3DTSS_CONSTANT, D3DCOLOR
    float textureTransform[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};  // D3DTS_TEXTUREn
    std::uint32_t boundTexture = 0;          // 0: none, 1: 2D texture, 2: cube texture, 3: volume texture
};

// Everything of the fixed-function pipeline a draw needs.
struct FixedFunctionState {
    // What the vertices carry (from the FVF or the vertex declaration).
    bool pretransformed = false;  // D3DFVF_XYZRHW / POSITIONT: no vertex program runs
    bool hasNormal = false;
    bool hasDiffuse = false;
    bool hasSpecular = false;
    std::uint8_t texCoordComponents[8] = {};  // 0: the set is absent; else 1..4

    float world[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};  // D3DMATRIX, row-vector convention
    float view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float projection[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    bool lighting = true;            // D3DRS_LIGHTING
    std::uint32_t ambient = 0;       // D3DRS_AMBIENT, D3DCOLOR
    bool specularEnable = false;     // D3DRS_SPECULARENABLE
    bool colorVertex = true;         // D3DRS_COLORVERTEX
    std::uint32_t diffuseSource = 1;   // D3DMCS: MATERIAL 0, COLOR1 1, COLOR2 2
    std::uint32_t specularSource = 2;
    std::uint32_t ambientSource = 0;
    std::uint32_t emissiveSource = 0;
    bool normalizeNormals = false;   // D3DRS_NORMALIZENORMALS
    bool localViewer = true;         // D3DRS_LOCALVIEWER
    FixedFunctionMaterial material;
    FixedFunctionLight lights[kFixedFunctionLights];  // the enabled lights, in index order
    std::uint32_t lightCount = 0;

    FixedFunctionStage stages[kFixedFunctionStages];
    std::uint32_t textureFactor = 0xFFFFFFFF;  // D3DRS_TEXTUREFACTOR

    FixedFunctionState();  // stage defaults, including stage 0's and each stage's TEXCOORDINDEX
};

// What shapes the vertex program. Plain bytes, zero-filled, compared and hashed as such.
struct FixedFunctionVertexKey {
    std::uint8_t hasNormal = 0, hasDiffuse = 0, hasSpecular = 0;
    std::uint8_t lighting = 0, specular = 0, normalize = 0, localViewer = 0;
    std::uint8_t diffuseSource = 0, specularSource = 0, ambientSource = 0, emissiveSource = 0;
    std::uint8_t lightCount = 0;
    std::uint8_t lightTypes[kFixedFunctionLights] = {};
    std::uint8_t texCoordComponents[8] = {};
    // Per output texture coordinate n (stage n): source set + 1 (0: not output), the
    // generation mode (D3DTSS_TCI_* >> 16), transform count (0: none) and projected flag.
    std::uint8_t texSource[kFixedFunctionStages] = {};
    std::uint8_t texGen[kFixedFunctionStages] = {};
    std::uint8_t texTransform[kFixedFunctionStages] = {};
    std::uint8_t texComponents[kFixedFunctionStages] = {};  // components output
    std::uint8_t pad[4] = {};

    friend bool operator==(const FixedFunctionVertexKey&, const FixedFunctionVertexKey&) = default;
    std::size_t Hash() const;
};

struct FixedFunctionPixelKey {
    struct Stage {
        std::uint8_t colorOp = 0, colorArg[3] = {}, alphaOp = 0, alphaArg[3] = {};
        std::uint8_t resultTemp = 0, texture = 0, projected = 0, texComponents = 0;
        friend bool operator==(const Stage&, const Stage&) = default;
    };
    Stage stages[kFixedFunctionStages];
    std::uint8_t stageCount = 0;  // stages before the first disabled one
    std::uint8_t specularAdd = 0;
    std::uint8_t diffuseFromInput = 1;   // 0: the diffuse colour is the constant white
    std::uint8_t specularFromInput = 1;  // 0: the specular colour is the constant zero
    std::uint8_t pad[4] = {};

    friend bool operator==(const FixedFunctionPixelKey&, const FixedFunctionPixelKey&) = default;
    std::size_t Hash() const;
};

FixedFunctionVertexKey MakeVertexKey(const FixedFunctionState& state);
FixedFunctionPixelKey MakePixelKey(const FixedFunctionState& state);

Program GenerateVertexProgram(const FixedFunctionVertexKey& key);
Program GeneratePixelProgram(const FixedFunctionPixelKey& key);

// Constant registers the generated programs read, filled from the state's values.
constexpr int kFixedFunctionVertexConstants = 128;
constexpr int kFixedFunctionPixelConstants = 16;
void FillVertexConstants(const FixedFunctionState& state, const FixedFunctionVertexKey& key,
                         float (*constants)[4]);
void FillPixelConstants(const FixedFunctionState& state, const FixedFunctionPixelKey& key, float (*constants)[4]);

}  // namespace shader
