// Texture sampling of the compiled tier: 8-lane AVX2 forms of the lane samplers, the
// same arithmetic as the forms they stand in for.
#pragma once

#include "raster/sampler.h"

namespace raster::jit {

// The AVX2 form of a unit's lane sampler, or null when there is none. Call only where
// HostIsa() is Avx2.
LaneSampler WiderSampler(LaneSampler sampler);

// What a wide sampler reads: a 32-bit texture with or without alpha, one address mode
// for u and v; one level, point or bilinear, or (mipmapped) the levels and the filter
// each lane's level of detail picks, where `linear` says nothing.
struct WideSamplerForm {
    bool hasAlpha = false, linear = false;
    std::uint32_t address = 0;
    bool mipmapped = false;
};
bool DescribeWideSampler(LaneSampler wide, WideSamplerForm* form);

}  // namespace raster::jit
