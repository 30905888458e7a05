/*
 * Joins the runtime's policy list with the rasterizer's format information into one table, built
 * on first use, and answers the format questions from it. FindFormatTraits is the way into that
 * table; the layout functions and the predicates go through it and turn its null for an unlisted
 * format into 0 or false. SampleCountOf and DisplayFormatOf need no table and work from their
 * arguments alone. MultisampleQualityLevels combines both sources, the format's traits and the
 * sample counts.
 */
#include "d3d9/format_support.h"

#include <vector>

#include "raster/formats.h"

namespace d3d9 {

namespace {

// The formats the runtime knows, with its own policy; the rest comes from the rasterizer.
struct Policy {
    D3DFORMAT format;
    // display and backBuffer are wishes: Table() grants them only if the rasterizer can also
    // render into the format.
    bool display;
    bool backBuffer;
    bool lockableDepth;
};

// Each back buffer format here needs a case in DisplayFormatOf, and the format that case returns
// needs its display flag set. A8R8G8B8, for one, is a back buffer format but is displayed as
// X8R8G8B8.
constexpr Policy kPolicies[] = {
    {D3DFMT_A8R8G8B8, false, true, false},      {D3DFMT_X8R8G8B8, true, true, false},
    {D3DFMT_R5G6B5, true, true, false},         {D3DFMT_X1R5G5B5, true, true, false},
    {D3DFMT_A1R5G5B5, false, true, false},      {D3DFMT_A2R10G10B10, true, true, false},
    {D3DFMT_R8G8B8, false, false, false},       {D3DFMT_A4R4G4B4, false, false, false},
    {D3DFMT_R3G3B2, false, false, false},       {D3DFMT_A8, false, false, false},
    {D3DFMT_A8R3G3B2, false, false, false},     {D3DFMT_X4R4G4B4, false, false, false},
    {D3DFMT_A2B10G10R10, false, false, false},  {D3DFMT_A8B8G8R8, false, false, false},
    {D3DFMT_X8B8G8R8, false, false, false},     {D3DFMT_G16R16, false, false, false},
    {D3DFMT_A16B16G16R16, false, false, false}, {D3DFMT_L8, false, false, false},
    {D3DFMT_A8L8, false, false, false},         {D3DFMT_A4L4, false, false, false},
    {D3DFMT_L16, false, false, false},          {D3DFMT_DXT1, false, false, false},
    {D3DFMT_DXT2, false, false, false},         {D3DFMT_DXT3, false, false, false},
    {D3DFMT_DXT4, false, false, false},         {D3DFMT_DXT5, false, false, false},
    {D3DFMT_R16F, false, false, false},         {D3DFMT_G16R16F, false, false, false},
    {D3DFMT_A16B16G16R16F, false, false, false}, {D3DFMT_R32F, false, false, false},
    {D3DFMT_G32R32F, false, false, false},      {D3DFMT_A32B32G32R32F, false, false, false},
    {D3DFMT_D16, false, false, false},          {D3DFMT_D16_LOCKABLE, false, false, true},
    {D3DFMT_D15S1, false, false, false},        {D3DFMT_D24X8, false, false, false},
    {D3DFMT_D24S8, false, false, false},        {D3DFMT_D24X4S4, false, false, false},
    {D3DFMT_D32, false, false, false},          {D3DFMT_D32F_LOCKABLE, false, false, true},
};

const std::vector<FormatTraits>& Table()
{
    // Initialized once, even with several threads calling, and not changed afterwards, so the
    // pointers FindFormatTraits hands out stay valid while the program runs.
    static const std::vector<FormatTraits> table = [] {
        std::vector<FormatTraits> t;
        for (const Policy& p : kPolicies) {
            const raster::FormatInfo* info = raster::FindFormat(p.format);
            if (!info) continue;  // the rasterizer cannot read or write it: not offered
            const bool depth = info->kind == raster::FormatClass::Depth;
            // The values go in by position and must follow the field order of FormatTraits; two
            // flags swapped by mistake would still compile. A depth format is kept out of
            // renderTarget and texture whatever the rasterizer reports for it.
            t.push_back({p.format, info->bytes, info->kind == raster::FormatClass::Compressed, info->depthBits,
                         info->stencilBits, p.display && info->renderTarget, p.backBuffer && info->renderTarget,
                         info->renderTarget && !depth, info->texture && !depth, depth && info->depthStencil,
                         p.lockableDepth});
        }
        return t;
    }();
    return table;
}

}  // namespace

const FormatTraits* FindFormatTraits(D3DFORMAT format)
{
    for (const FormatTraits& f : Table())
        if (f.format == format) return &f;
    return nullptr;
}

std::uint32_t FormatRowPitch(D3DFORMAT format, std::uint32_t width)
{
    // The lookup comes first so that a format known to the rasterizer but not listed here also
    // gets 0. An R5G6B5 row 3 pixels wide is 6 bytes, giving a pitch of 8.
    return FindFormatTraits(format) ? raster::RowPitch(format, width) : 0;
}

std::uint32_t FormatRowCount(D3DFORMAT format, std::uint32_t height)
{
    return FindFormatTraits(format) ? raster::RowCount(format, height) : 0;
}

std::size_t FormatSurfaceBytes(D3DFORMAT format, std::uint32_t width, std::uint32_t height)
{
    // Widened before the multiplication: 16384 x 16384 pixels of 16 bytes come to 2^32 bytes,
    // which would wrap to 0 in 32 bits. An unlisted format gives 0.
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

bool IsRenderTargetFormat(D3DFORMAT format)
{
    const FormatTraits* f = FindFormatTraits(format);
    return f && f->renderTarget;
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

std::uint32_t SampleCountOf(D3DMULTISAMPLE_TYPE type, DWORD quality)
{
    // Indexed by quality level, so level 2 means 8 samples. The array's size ties it to the number
    // of levels the runtime reports.
    constexpr std::uint32_t kNonMaskableCounts[kNonMaskableQualityLevels] = {2, 4, 8, 16};
    switch (type) {
    case D3DMULTISAMPLE_NONE: return quality == 0 ? 1 : 0;
    case D3DMULTISAMPLE_NONMASKABLE: return quality < kNonMaskableQualityLevels ? kNonMaskableCounts[quality] : 0;
    // These enumerators have their sample count as their value, so the cast yields the count. They
    // have a single quality level, 0.
    case D3DMULTISAMPLE_2_SAMPLES:
    case D3DMULTISAMPLE_4_SAMPLES:
    case D3DMULTISAMPLE_8_SAMPLES:
    case D3DMULTISAMPLE_16_SAMPLES: return quality == 0 ? std::uint32_t(type) : 0;
    // Other maskable types, such as 3 samples, end here because the rasterizer has no such count.
    default: return 0;
    }
}

DWORD MultisampleQualityLevels(D3DFORMAT format, D3DMULTISAMPLE_TYPE type)
{
    const FormatTraits* f = FindFormatTraits(format);
    if (!f || !(f->renderTarget || f->depthStencil)) return 0;
    // Answered before the lockable test, so that D16_LOCKABLE still gets its one level for plain
    // surfaces while all multisample types give 0 for it.
    if (type == D3DMULTISAMPLE_NONE) return 1;
    if (f->depthStencil && f->lockableDepth) return 0;
    if (type == D3DMULTISAMPLE_NONMASKABLE) return kNonMaskableQualityLevels;
    // A maskable type has one level or none: 4 samples gives 1, 5 samples gives 0.
    return SampleCountOf(type, 0) ? 1 : 0;
}

D3DFORMAT DisplayFormatOf(D3DFORMAT backBufferFormat)
{
    // A2R10G10B10 maps to itself, being a display format in its own right despite its alpha bits.
    // A format that cannot be a back buffer falls through to UNKNOWN.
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
