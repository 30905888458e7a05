/*
 * Moves 32-bit images between memory and PNG files and decides whether a rendered image is close
 * enough to a stored one. MatchGolden drives the rest: it resolves the path with SourcePath, then
 * either saves the actual image over the golden file or loads that file, runs Compare and words
 * the outcome. The stb functions work on bytes in R, G, B, A order, so LoadPng and SavePng reorder
 * channels in opposite directions.
 */
#include "golden.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace testsupport {

Image FromPixels(const void* bits, int width, int height, int pitchBytes)
{
    Image image;
    image.width = width;
    image.height = height;
    image.pixels.resize(static_cast<size_t>(width) * height);
    const auto* row = static_cast<const unsigned char*>(bits);
    // The source advances by the pitch, which may exceed width * 4, while the destination rows are
    // packed, so row padding is dropped.
    for (int y = 0; y < height; ++y, row += pitchBytes)
        std::memcpy(&image.pixels[static_cast<size_t>(y) * width], row, static_cast<size_t>(width) * 4);
    return image;
}

bool LoadPng(const std::string& path, Image* out)
{
    int w = 0, h = 0, n = 0;
    // Requesting 4 channels makes stb expand other layouts to RGBA; n receives the file's own
    // channel count and is not needed.
    unsigned char* rgba = stbi_load(path.c_str(), &w, &h, &n, 4);
    if (!rgba)
        return false;
    out->width = w;
    out->height = h;
    out->pixels.resize(static_cast<size_t>(w) * h);
    for (size_t i = 0; i < out->pixels.size(); ++i) {
        const unsigned char* p = rgba + i * 4;
        // Bytes 11 22 33 FF (hex) become 0xFF112233.
        out->pixels[i] = (std::uint32_t(p[3]) << 24) | (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2];
    }
    stbi_image_free(rgba);
    return true;
}

bool SavePng(const std::string& path, const Image& image, bool keepAlpha)
{
    std::vector<unsigned char> rgba(image.pixels.size() * 4);
    for (size_t i = 0; i < image.pixels.size(); ++i) {
        std::uint32_t c = image.pixels[i];
        rgba[i * 4 + 0] = (c >> 16) & 0xFF;
        rgba[i * 4 + 1] = (c >> 8) & 0xFF;
        rgba[i * 4 + 2] = c & 0xFF;
        // Without keepAlpha the PNG is written opaque, whatever the top byte of the pixel holds.
        rgba[i * 4 + 3] = keepAlpha ? (c >> 24) & 0xFF : 0xFF;
    }
    return stbi_write_png(path.c_str(), image.width, image.height, 4, rgba.data(), image.width * 4) != 0;
}

Comparison Compare(const Image& actual, const Image& expected, const Tolerance& tolerance)
{
    Comparison result;
    result.sameSize = actual.width == expected.width && actual.height == expected.height;
    // Equal sizes are what make one index valid in both pixel arrays below.
    if (!result.sameSize)
        return result;
    // Channel 0 is blue, 1 green, 2 red and 3 alpha, so stopping at 3 leaves alpha out.
    const int channels = tolerance.compareAlpha ? 4 : 3;
    for (size_t i = 0; i < actual.pixels.size(); ++i) {
        int worst = 0;
        for (int c = 0; c < channels; ++c) {
            int a = (actual.pixels[i] >> (8 * c)) & 0xFF;
            int e = (expected.pixels[i] >> (8 * c)) & 0xFF;
            worst = std::max(worst, std::abs(a - e));
        }
        result.worstChannelDifference = std::max(result.worstChannelDifference, worst);
        // A pixel counts once, however many of its channels exceed the limit.
        if (worst > tolerance.perChannel)
            ++result.badPixels;
    }
    result.badFraction = actual.pixels.empty() ? 0.0 : double(result.badPixels) / double(actual.pixels.size());
    return result;
}

std::string SourcePath(const std::string& relative)
{
    const char* root = std::getenv("AFTERIMAGE_SOURCE_DIR");
    // An empty variable counts as unset; the relative path then resolves against the working
    // folder.
    return root && *root ? std::string(root) + "/" + relative : relative;
}

std::string MatchGolden(const std::string& relativePath, const Image& actual, const Tolerance& tolerance)
{
    const std::string path = SourcePath(relativePath);
    const char* update = std::getenv("AFTERIMAGE_UPDATE_GOLDEN");
    if (update && std::strcmp(update, "1") == 0)
        return SavePng(path, actual) ? std::string() : "could not write " + relativePath;

    Image expected;
    if (!LoadPng(path, &expected))
        return "golden image " + relativePath + " is missing (run with AFTERIMAGE_UPDATE_GOLDEN=1 to create it)";
    Comparison c = Compare(actual, expected, tolerance);
    if (c.Matches(tolerance))
        return std::string();

    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole name is kept.
    std::string name = relativePath.substr(relativePath.find_last_of('/') + 1);
    SavePng(name + ".actual.png", actual);
    std::ostringstream why;
    if (!c.sameSize)
        why << relativePath << ": size " << actual.width << "x" << actual.height << " differs from " << expected.width
            << "x" << expected.height;
    else
        why << relativePath << ": " << c.badPixels << " pixels (" << c.badFraction * 100.0
            << "%) differ by more than " << tolerance.perChannel << " (worst " << c.worstChannelDifference
            << "); actual written to " << name << ".actual.png";
    return why.str();
}

}  // namespace testsupport
