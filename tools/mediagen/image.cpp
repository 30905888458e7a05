/*
 * Samples float images between texels and encodes them as PNG or BMP bytes in memory. Both
 * encoders quantize the pixels to tightly packed 8-bit channels, then let the stb writer send its
 * output through a callback that appends to the returned string.
 */
#include "image.h"

#include <cmath>
#include <cstdint>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>

namespace mediagen {
namespace {

std::vector<uint8_t> Quantize(const Image& image, int channels) {
  std::vector<uint8_t> bytes(image.pixels.size() * static_cast<size_t>(channels));
  size_t k = 0;
  for (const Vec4& p : image.pixels) {
    const float c[4] = {p.x, p.y, p.z, p.w};
    // Clamping keeps out-of-range values from wrapping in a byte; 0.5 gives 127.5 and rounds to
    // 128.
    for (int i = 0; i < channels; ++i)
      bytes[k++] = static_cast<uint8_t>(std::lround(Clamp01(c[i]) * 255.0f));
  }
  return bytes;
}

void Append(void* context, void* data, int size) {
  static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
}

}  // namespace

Vec4 Image::Sample(float u, float v) const {
  float x = u * static_cast<float>(width) - 0.5f, y = v * static_cast<float>(height) - 0.5f;
  // floor rather than a cast, for negatives: u = 0 gives x = -0.5, so fx = -1 and tx = 0.5, and
  // both columns clamp to texel 0.
  float fx = std::floor(x), fy = std::floor(y);
  float tx = x - fx, ty = y - fy;
  auto texel = [&](int ix, int iy) {
    ix = ix < 0 ? 0 : (ix >= width ? width - 1 : ix);
    iy = iy < 0 ? 0 : (iy >= height ? height - 1 : iy);
    return At(ix, iy);
  };
  int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
  Vec4 a = texel(ix, iy), b = texel(ix + 1, iy), c = texel(ix, iy + 1), d = texel(ix + 1, iy + 1);
  Vec4 top = a + (b - a) * tx, bottom = c + (d - c) * tx;
  return top + (bottom - top) * ty;
}

std::string EncodePng(const Image& image, bool alpha) {
  int channels = alpha ? 4 : 3;
  std::vector<uint8_t> bytes = Quantize(image, channels);
  std::string out;
  // The last argument is the row stride in bytes; rows have no padding.
  stbi_write_png_to_func(Append, &out, image.width, image.height, channels, bytes.data(),
                         image.width * channels);
  return out;
}

std::string EncodeBmp(const Image& image) {
  std::vector<uint8_t> bytes = Quantize(image, 3);
  std::string out;
  stbi_write_bmp_to_func(Append, &out, image.width, image.height, 3, bytes.data());
  return out;
}

}  // namespace mediagen
