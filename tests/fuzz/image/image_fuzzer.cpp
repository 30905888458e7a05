// The image decoders (libpng, libjpeg-turbo, stb_image behind our length checks for BMP
// and TGA, and our DDS reader of 2D textures, cube maps and volumes) on arbitrary bytes,
// followed by what the texture loader does with a decoded image.
#include "d3dx/texture/dds.h"
#include "d3dx/texture/image.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    d3dx::Image faces[6];
    std::string error;
    if (d3dx::DecodeDdsCube(data, size, faces, &error)) {
        for (const d3dx::Image& f : faces)
            if (f.levels.empty() || f.width != faces[0].width || f.levels.size() != faces[0].levels.size()) std::abort();
    } else if (error.empty()) {
        std::abort();
    }
    error.clear();
    d3dx::VolumeImage volume;
    if (d3dx::DecodeDdsVolume(data, size, &volume, &error)) {
        UINT depth = volume.depth;
        for (const std::vector<d3dx::Image>& level : volume.levels) {
            if (level.size() != depth) std::abort();
            depth = depth > 1 ? depth / 2 : 1;
        }
    } else if (error.empty()) {
        std::abort();
    }
    error.clear();
    d3dx::Image image;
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
