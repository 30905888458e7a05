// Texture sampling: a TextureUnit is one sampler's texture and states, prepared once per
// draw (format decoder, address modes, filters, levels) so that sampling decides nothing
// per texel that the draw already knows.
//
// Conventions (Direct3D 9): texel centres at half-texel offsets, so coordinate u maps to
// texel space x = u * width - 0.5 for linear filtering and to texel floor(u * width) for
// point filtering. Texel-space coordinates are snapped to 1/256 texel, as hardware
// does, so that coordinates interpolated to exact texel boundaries pick the same texel
// every time. The level of detail comes from the 2x2 quad's coordinate differences
// (or given gradients), plus D3DSAMP_MIPMAPLODBIAS and the texldb bias; levels below
// D3DSAMP_MAXMIPLEVEL are never used. D3DTEXF_ANISOTROPIC, PYRAMIDALQUAD and
// GAUSSIANQUAD filter as LINEAR. Cube textures select the face by the major axis; volume
// textures filter between slices on w as on u and v, with D3DSAMP_ADDRESSW.
#pragma once

#include <cstdint>

#include "raster/program.h"
#include "raster/renderer.h"
#include "raster/texel.h"

namespace raster {

struct TextureUnit;

// A lane-parallel sampler for one texture format and state: (u, v) per lane, the level of
// detail per lane (only read when the unit's `needsLod`), four result lanes. The results
// may be the coordinates' own arrays (a program that writes the register it samples
// at), so a sampler reads a lane's coordinates before it writes that lane's results.
using LaneSampler = void (*)(const TextureUnit& unit, const float* u, const float* v, const float* lod,
                             float* const out[4]);

// How a texel of a packed format (up to 32 bits, unsigned normalized channels) decodes:
// channel c is ((raw >> shift[c]) & mask[c]) * scale[c], or `fill[c]` when mask[c] is 0.
struct PackedLayout {
    std::uint8_t bytes = 0;  // 1, 2 or 4; 0: not a packed format
    std::uint8_t shift[4] = {};
    std::uint32_t mask[4] = {};
    float scale[4] = {}, fill[4] = {};
};

struct TextureUnit {
    const Texture* texture = nullptr;
    FetchTexel fetch = nullptr;
    std::uint32_t addressU = 1, addressV = 1, addressW = 1;
    float border[4] = {};
    bool magLinear = false, minLinear = false;
    std::uint32_t mipFilter = 0;
    float lodBias = 0.0f;
    std::uint32_t baseLevel = 0;  // D3DSAMP_MAXMIPLEVEL clamped to the chain
    std::uint32_t lastLevel = 0;
    bool cube = false;
    bool volume = false;  // sampled at (u, v, w) per texel, never by a lane sampler
    bool needsLod = false;    // the level of detail changes the result (mips or two filters)
    bool biasInside = false;  // lod + (bias + texldb bias), as the 32-bit ARGB paths add it
    std::uint32_t borderArgb = 0;
    PackedLayout packed;          // the texture's format, when it is packed
    LaneSampler lanes = nullptr;  // null: every lane through the per-texel path
    std::uint8_t inlineArgb = 0;  // per-texel path with 32-bit texels read inline: 1 ARGB, 2 XRGB
};

// A sample of a unit whose lane sampler ignores the level of detail (`lanes` set,
// `needsLod` clear) in any mode: it needs u and v alone, divided by q when projective.
// SampleTexture comes here for such units; a caller that knows the unit is one skips the
// rest of it.
inline void SampleWithoutLod(const TextureUnit& unit, bool projective, const float* u, const float* v, const float* q,
                             float* const out[4])
{
    if (!projective) {
        unit.lanes(unit, u, v, nullptr, out);
        return;
    }
    alignas(64) float pu[kLanes], pv[kLanes];
    for (int i = 0; i < kLanes; ++i) {
        float inv = q[i] != 0.0f ? 1.0f / q[i] : 0.0f;
        pu[i] = u[i] * inv;
        pv[i] = v[i] * inv;
    }
    unit.lanes(unit, pu, pv, nullptr, out);
}

// Prepares a unit; a binding without a texture (or with a format that cannot be
// sampled) gives a unit whose samples read (0, 0, 0, 1). Without `fastPaths` every
// sample takes the per-texel reference path, whose results the fast paths reproduce
// bit for bit.
void PrepareTextureUnit(const SamplerBinding& binding, TextureUnit* unit, bool fastPaths = true);

// Every lane sampler that serves this unit, the fastest first (the first is what a unit
// prepared with fast paths uses); the later ones are the plainer forms of the same
// arithmetic, down to one that decides the address mode and levels per lane. 0 when
// only the per-texel path serves. For tests, which hold each against SampleOne.
constexpr int kMaxLaneSamplers = 8;
int LaneSamplersFor(const TextureUnit& unit, LaneSampler* out);

// The lane sampler of 32-bit ARGB (or XRGB) mip chains with WRAP or CLAMP on both axes,
// the form the compiled tier widens; null for other modes.
LaneSampler ArgbMipSampler(bool hasAlpha, std::uint32_t mode);

// One sample at (u, v[, w]) with a level of detail, for tests and scalar callers.
void SampleOne(const TextureUnit& unit, float u, float v, float w, float lod, float out[4]);

}  // namespace raster
