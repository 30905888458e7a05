// Colour writing of the compiled tier: 8-lane AVX2 forms of the colour writers, the same
// arithmetic as the forms they stand in for.
#pragma once

#include "raster/color_write.h"

namespace raster::jit {

// The AVX2 form of a colour writer that ChooseColorWriter gave, or null when there is
// none. Call only where HostIsa() is Avx2.
ColorWriter WiderColorWriter(ColorWriter writer);

// The blends the wide writers have.
enum class WriteBlend : std::uint8_t { Off, OneInvSrcAlpha, SrcAlphaInvSrcAlpha };

// What a wide writer does: a 32-bit target with or without alpha, and its blend.
struct WideWriterForm {
    bool hasAlpha = false;
    WriteBlend blend = WriteBlend::Off;
};
bool DescribeWideWriter(ColorWriter wide, WideWriterForm* form);

}  // namespace raster::jit
