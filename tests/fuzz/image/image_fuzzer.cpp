// The image decoders (stb_image behind our length checks, and our DDS reader) on
// arbitrary bytes, followed by what the texture loader does with a decoded image.
#include "d3dx/texture/image.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    d3dx::Image image;
    std::string error;
    if (!d3dx::DecodeImage(data, size, &image, &error)) {
        if (error.empty()) std::abort();
        return 0;
    }
    if (image.levels.empty() || image.levels[0].size() != d3dx::LevelSize(image.format, image.width, image.height))
        std::abort();
    // Keep the follow-up work small: large images are already covered by the decode.
    if (static_cast<std::uint64_t>(image.width) * image.height <= 256 * 256) {
        d3dx::Decompress(&image);
        d3dx::BuildMips(&image, d3dx::FullChainLength(image.width, image.height));
    }
    return 0;
}
