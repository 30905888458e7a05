// DXT1 to DXT5 blocks: decoding to 32-bit pixels, and encoding (through stb_dxt).
#pragma once

#include <d3d9.h>

#include <cstdint>

namespace d3dx {

// `pixels` is w x h of 0xAARRGGBB, tightly packed.
void DecodeDxt(D3DFORMAT format, const std::uint8_t* blocks, UINT w, UINT h, std::uint8_t* pixels);
void EncodeDxt(D3DFORMAT format, const std::uint8_t* pixels, UINT w, UINT h, std::uint8_t* blocks);

}  // namespace d3dx
