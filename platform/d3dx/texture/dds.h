// DDS files: uncompressed RGB(A) surfaces of any channel masks, and DXT1 to DXT5, with
// their mip levels. DecodeDds reads 2D textures (and refuses cube maps and volumes);
// DecodeDdsCube reads cube maps with all six faces, in the order +X, -X, +Y, -Y, +Z, -Z;
// DecodeDdsVolume reads volume textures, whose levels each hold their slices.
#pragma once

#include "d3dx/texture/image.h"

namespace d3dx {

bool DecodeDds(const std::uint8_t* data, std::size_t size, Image* image, std::string* error);
bool DecodeDdsCube(const std::uint8_t* data, std::size_t size, Image faces[6], std::string* error);

// levels[l] are the slices of level l (its depth halves as width and height do), each a
// one-level image of the level's width and height.
struct VolumeImage {
    UINT width = 0, height = 0, depth = 0;
    D3DFORMAT format = D3DFMT_UNKNOWN;
    std::vector<std::vector<Image>> levels;
};
bool DecodeDdsVolume(const std::uint8_t* data, std::size_t size, VolumeImage* volume, std::string* error);
// Levels of a full chain down to 1 x 1 x 1.
UINT FullVolumeChain(UINT w, UINT h, UINT d);

}  // namespace d3dx
