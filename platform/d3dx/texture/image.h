// Decoded texture images: the pixels of one or more mip levels in a Direct3D format,
// before they become a texture.
#pragma once

#include <d3d9.h>

#include <cstdint>
#include <string>
#include <vector>

namespace d3dx {

enum class FileFormat { Bmp = 0, Jpg = 1, Tga = 2, Png = 3, Dds = 4 };

struct Image {
    UINT width = 0;
    UINT height = 0;
    D3DFORMAT format = D3DFMT_UNKNOWN;  // A8R8G8B8, X8R8G8B8 or DXT1..DXT5
    FileFormat fileFormat = FileFormat::Png;
    // levels[0] is the full image; 32-bit formats are tightly packed rows, DXT formats
    // rows of 4x4 blocks.
    std::vector<std::vector<std::uint8_t>> levels;
};

bool IsCompressed(D3DFORMAT f);
// Bytes of one level of w x h pixels in format f.
std::size_t LevelSize(D3DFORMAT f, UINT w, UINT h);
// Bytes of one row of pixels (or of 4x4 blocks) of a level of width w.
std::size_t RowPitch(D3DFORMAT f, UINT w);
// Rows of a level of height h (block rows for DXT).
UINT RowCount(D3DFORMAT f, UINT h);

// Decodes a BMP, PNG, JPEG, TGA or DDS file. False (with a message) on anything else or
// on a corrupt image.
bool DecodeImage(const std::uint8_t* data, std::size_t size, Image* image, std::string* error);

// Converts every level to 32-bit A8R8G8B8 pixels (DXT blocks decoded).
void Decompress(Image* image);
// Encodes every level of a 32-bit image as DXTn.
void CompressTo(Image* image, D3DFORMAT dxt);
// Resamples level 0 (bilinear) to w x h and drops the other levels. 32-bit images only.
void Resize(Image* image, UINT w, UINT h);
// Appends box-filtered levels until `levels` exist (or down to 1x1). 32-bit images only.
void BuildMips(Image* image, UINT levels);

// Number of levels of a full chain for w x h.
UINT FullChainLength(UINT w, UINT h);

}  // namespace d3dx
