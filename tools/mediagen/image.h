// Float RGBA images and their encoding to the texture file formats the demo loads.
#pragma once

#include <string>
#include <vector>

#include "vecmath.h"

namespace mediagen {

struct Image {
  int width = 0, height = 0;
  std::vector<Vec4> pixels;  // row by row from the top; components in [0, 1]

  Image() = default;
  Image(int w, int h, Vec4 fill = {0, 0, 0, 0}) : width(w), height(h), pixels(static_cast<size_t>(w) * h, fill) {}
  Vec4& At(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
  const Vec4& At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  // Bilinear read with texel centres at half-texel offsets and clamped edges.
  Vec4 Sample(float u, float v) const;
};

// Encoded files; RGB only (the textures are opaque), or RGBA for the previews.
std::string EncodePng(const Image& image, bool alpha);
std::string EncodeBmp(const Image& image);

}  // namespace mediagen
