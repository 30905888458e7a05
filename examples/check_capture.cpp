// Compares an example's captured frame with its expected picture: at most FRACTION of
// the pixels may differ by more than PER_CHANNEL in a channel (rounding of filtering and
// blending, or another device's rasterization). AFTERIMAGE_UPDATE_GOLDEN=1 writes the
// capture as the expected picture instead.
#include "golden.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s CAPTURE.png EXPECTED.png PER_CHANNEL FRACTION\n", argv[0]);
        return 2;
    }
    const char* update = std::getenv("AFTERIMAGE_UPDATE_GOLDEN");
    if (update && *update == '1') {
        std::filesystem::copy_file(argv[1], argv[2], std::filesystem::copy_options::overwrite_existing);
        return 0;
    }
    testsupport::Image actual, expected;
    if (!testsupport::LoadPng(argv[1], &actual)) {
        std::fprintf(stderr, "cannot read the capture %s\n", argv[1]);
        return 1;
    }
    if (!testsupport::LoadPng(argv[2], &expected)) {
        std::fprintf(stderr, "cannot read the expected picture %s\n", argv[2]);
        return 1;
    }
    const testsupport::Tolerance tolerance{std::atoi(argv[3]), std::atof(argv[4]), false};
    const testsupport::Comparison c = testsupport::Compare(actual, expected, tolerance);
    if (!c.Matches(tolerance)) {
        std::fprintf(stderr, "%s differs from %s: %s%zu pixels (%.2f%%) off, worst channel by %d\n", argv[1], argv[2],
                     c.sameSize ? "" : "not the same size; ", c.badPixels, 100.0 * c.badFraction, c.worstChannelDifference);
        return 1;
    }
    return 0;
}
