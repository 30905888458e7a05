// DDS files: uncompressed RGB(A) surfaces of any channel masks, and DXT1 to DXT5, with
// their mip levels. Cube maps and volumes are refused.
#pragma once

#include "d3dx/texture/image.h"

namespace d3dx {

bool DecodeDds(const std::uint8_t* data, std::size_t size, Image* image, std::string* error);

}  // namespace d3dx
