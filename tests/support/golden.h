// Test support: PNG files and comparison of rendered images against golden PNGs.
//
// Images are 32-bit pixels 0xAARRGGBB (D3DFMT_A8R8G8B8 / X8R8G8B8 order), row-major,
// tightly packed. Golden files live beside the tests; setting AFTERIMAGE_UPDATE_GOLDEN=1
// rewrites them from the current output instead of comparing (then review the diff).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;  // 0xAARRGGBB

    std::uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Copies a locked surface (any pitch) of 32-bit pixels into an Image.
Image FromPixels(const void* bits, int width, int height, int pitchBytes);

bool LoadPng(const std::string& path, Image* out);
bool SavePng(const std::string& path, const Image& image, bool keepAlpha = true);

struct Tolerance {
    int perChannel = 0;             // largest allowed difference of one channel
    double maxBadFraction = 0.0;    // fraction of pixels allowed to exceed perChannel
    bool compareAlpha = false;
};

struct Comparison {
    bool sameSize = false;
    int worstChannelDifference = 0;
    std::size_t badPixels = 0;
    double badFraction = 0.0;
    bool Matches(const Tolerance& t) const { return sameSize && badFraction <= t.maxBadFraction; }
};

Comparison Compare(const Image& actual, const Image& expected, const Tolerance& tolerance);

// The absolute path of a file in the source tree (AFTERIMAGE_SOURCE_DIR + relative path).
std::string SourcePath(const std::string& relative);

// Compares `actual` with the golden PNG at `relativePath` (relative to the source tree).
// Returns an empty string on a match, else a description of the mismatch; a copy of the
// actual image is written next to the build's working folder as <name>.actual.png.
// In update mode the golden file is written and the result is empty.
std::string MatchGolden(const std::string& relativePath, const Image& actual, const Tolerance& tolerance);

}  // namespace testsupport
