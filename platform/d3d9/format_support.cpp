#include "d3d9/format_support.h"

namespace d3d9 {

namespace {

//                 format                 bytes  dxt    depth stencil display bb     tex    ds     lockD
constexpr FormatTraits kFormats[] = {
    {D3DFMT_A8R8G8B8,      4, false, 0, 0, false, true,  true,  false, false},
    {D3DFMT_X8R8G8B8,      4, false, 0, 0, true,  true,  true,  false, false},
    {D3DFMT_R5G6B5,        2, false, 0, 0, true,  true,  true,  false, false},
    {D3DFMT_X1R5G5B5,      2, false, 0, 0, true,  true,  true,  false, false},
    {D3DFMT_A1R5G5B5,      2, false, 0, 0, false, true,  true,  false, false},
    {D3DFMT_A2R10G10B10,   4, false, 0, 0, true,  true,  true,  false, false},
    {D3DFMT_A4R4G4B4,      2, false, 0, 0, false, false, true,  false, false},
    {D3DFMT_L8,            1, false, 0, 0, false, false, true,  false, false},
    {D3DFMT_A8,            1, false, 0, 0, false, false, true,  false, false},
    {D3DFMT_A8L8,          2, false, 0, 0, false, false, true,  false, false},
    {D3DFMT_DXT1,          8, true,  0, 0, false, false, true,  false, false},
    {D3DFMT_DXT2,         16, true,  0, 0, false, false, true,  false, false},
    {D3DFMT_DXT3,         16, true,  0, 0, false, false, true,  false, false},
    {D3DFMT_DXT4,         16, true,  0, 0, false, false, true,  false, false},
    {D3DFMT_DXT5,         16, true,  0, 0, false, false, true,  false, false},
    {D3DFMT_D16,           2, false, 16, 0, false, false, false, true, false},
    {D3DFMT_D16_LOCKABLE,  2, false, 16, 0, false, false, false, true, true},
    {D3DFMT_D15S1,         2, false, 15, 1, false, false, false, true, false},
    {D3DFMT_D24X8,         4, false, 24, 0, false, false, false, true, false},
    {D3DFMT_D24S8,         4, false, 24, 8, false, false, false, true, false},
    {D3DFMT_D24X4S4,       4, false, 24, 4, false, false, false, true, false},
    {D3DFMT_D32,           4, false, 32, 0, false, false, false, true, false},
};

}  // namespace

const FormatTraits* FindFormatTraits(D3DFORMAT format)
{
    for (const FormatTraits& f : kFormats)
        if (f.format == format) return &f;
    return nullptr;
}

std::uint32_t FormatRowPitch(D3DFORMAT format, std::uint32_t width)
{
    const FormatTraits* f = FindFormatTraits(format);
    if (!f) return 0;
    if (f->compressed) return ((width + 3) / 4) * f->bytes;
    return (width * f->bytes + 3) & ~3u;
}

std::uint32_t FormatRowCount(D3DFORMAT format, std::uint32_t height)
{
    const FormatTraits* f = FindFormatTraits(format);
    if (!f) return 0;
    return f->compressed ? (height + 3) / 4 : height;
}

std::size_t FormatSurfaceBytes(D3DFORMAT format, std::uint32_t width, std::uint32_t height)
{
    return std::size_t(FormatRowPitch(format, width)) * FormatRowCount(format, height);
}

bool IsDisplayFormat(D3DFORMAT format)
{
    const FormatTraits* f = FindFormatTraits(format);
    return f && f->display;
}

bool IsBackBufferFormat(D3DFORMAT format)
{
    const FormatTraits* f = FindFormatTraits(format);
    return f && f->backBuffer;
}

bool IsTextureFormat(D3DFORMAT format)
{
    const FormatTraits* f = FindFormatTraits(format);
    return f && f->texture;
}

bool IsDepthStencilFormat(D3DFORMAT format)
{
    const FormatTraits* f = FindFormatTraits(format);
    return f && f->depthStencil;
}

D3DFORMAT DisplayFormatOf(D3DFORMAT backBufferFormat)
{
    switch (backBufferFormat) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8: return D3DFMT_X8R8G8B8;
    case D3DFMT_R5G6B5: return D3DFMT_R5G6B5;
    case D3DFMT_A1R5G5B5:
    case D3DFMT_X1R5G5B5: return D3DFMT_X1R5G5B5;
    case D3DFMT_A2R10G10B10: return D3DFMT_A2R10G10B10;
    default: return D3DFMT_UNKNOWN;
    }
}

}  // namespace d3d9
