// The PNG and JPEG decoders behind DecodeImage (libpng and libjpeg-turbo).
#pragma once

#include "d3dx/texture/image.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace d3dx {

// Largest width or height of a decoded PNG or JPEG: 256 MiB of pixels at most.
constexpr std::uint32_t kMaxImageSide = 8192;

// Each decodes a whole file into one A8R8G8B8 (alpha in the file) or X8R8G8B8 level of
// `image`; false, with the decoder's reason in `error`, on a corrupt or truncated file.
bool DecodePng(const std::uint8_t* data, std::size_t size, Image* image, std::string* error);
bool DecodeJpeg(const std::uint8_t* data, std::size_t size, Image* image, std::string* error);

}  // namespace d3dx
