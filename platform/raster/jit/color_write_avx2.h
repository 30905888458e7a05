// Colour writing of the compiled tier: 8-lane AVX2 forms of the colour writers, the same
// arithmetic as the forms they stand in for.
#pragma once

#include "raster/color_write.h"

namespace raster::jit {

// The AVX2 form of a colour writer that ChooseColorWriter gave, or null when there is
// none. Call only where HostIsa() is Avx2.
ColorWriter WiderColorWriter(ColorWriter writer);

}  // namespace raster::jit
