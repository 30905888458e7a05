// SSE2 lane samplers, chosen by sampler.cpp when the build targets SSE2.
#pragma once

#include <cstdint>

#include "raster/sampler.h"

namespace raster {

// One level, one filter, the same address mode on both axes (WRAP or CLAMP); null for
// what this file does not cover (or in a build without SSE2).
LaneSampler ChooseArgbOneLevelSse2(bool hasAlpha, bool linear, std::uint32_t mode);

}  // namespace raster
