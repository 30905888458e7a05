// Which formats the runtime accepts for what, and their memory layout.
//
// What the rasterizer samples, renders into and tests depth with comes from its own format
// table, so the checks of IDirect3D9 and the creation calls accept exactly what renders
// correctly; which formats are display and back-buffer formats is the runtime's policy.
// Layout follows the rasterizer's pitch rule: an uncompressed row is width x bytes per
// pixel rounded up to 4 bytes; a DXT row is one row of 4x4 blocks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "d3d9.h"

namespace d3d9 {

struct FormatTraits {
    D3DFORMAT format;
    std::uint8_t bytes;        // per pixel, or per 4x4 block when compressed
    bool compressed;
    std::uint8_t depthBits;
    std::uint8_t stencilBits;
    bool display;              // an adapter (display) format
    bool backBuffer;           // a back buffer format
    bool renderTarget;         // drawn into by the rasterizer
    bool texture;              // sampled by the rasterizer
    bool depthStencil;
    bool lockableDepth;        // a depth format whose surfaces may be locked
};

// Null for a format the runtime does not accept at all.
const FormatTraits* FindFormatTraits(D3DFORMAT format);

std::uint32_t FormatRowPitch(D3DFORMAT format, std::uint32_t width);
std::uint32_t FormatRowCount(D3DFORMAT format, std::uint32_t height);
std::size_t FormatSurfaceBytes(D3DFORMAT format, std::uint32_t width, std::uint32_t height);

bool IsDisplayFormat(D3DFORMAT format);
bool IsBackBufferFormat(D3DFORMAT format);
bool IsRenderTargetFormat(D3DFORMAT format);
bool IsTextureFormat(D3DFORMAT format);
bool IsDepthStencilFormat(D3DFORMAT format);

// Multisampling. The rasterizer renders 2, 4, 8 and 16 samples; D3DMULTISAMPLE_NONMASKABLE
// has one quality level per count, in that order. Every render target format and every
// depth format that cannot be locked can be multisampled.
constexpr DWORD kNonMaskableQualityLevels = 4;
// The samples of a type and quality level; 0 when the rasterizer has no such mode.
std::uint32_t SampleCountOf(D3DMULTISAMPLE_TYPE type, DWORD quality);
// Quality levels of `type` for surfaces of `format` (D3DMULTISAMPLE_NONE: 1); 0 when a
// surface of that format cannot have that type.
DWORD MultisampleQualityLevels(D3DFORMAT format, D3DMULTISAMPLE_TYPE type);

// The display format a back buffer format is shown in (alpha dropped), or UNKNOWN.
D3DFORMAT DisplayFormatOf(D3DFORMAT backBufferFormat);

}  // namespace d3d9
