/*
 * Converts pixels between Direct3D 9 surface formats on the CPU, and fills, copies, stretches and
 * halves surfaces. Two constant tables drive it: one describes each format's size and kind, the
 * other pairs a format with a texel reader and, where writing is supported, a writer. Texels pass
 * between formats as four floats in red, green, blue, alpha order, so any readable format can
 * convert to any writable one without a routine per pair. The surface operations look up their
 * codecs and check the surfaces before touching pixels, returning false when either step fails.
 * Raw byte copies replace the float path where source and destination formats match.
 */
#include "raster/formats.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "raster/texel.h"

namespace raster {

using namespace d3d;

namespace {

// The bytes column is the size of one texel, except for Compressed rows, where it is the size of
// one 4x4 block (8 for DXT1, 16 for the rest). RowPitch and the block copy in CopyRect depend on
// that distinction. A format added here also needs a row in kCodecs before its pixels can be read
// or written.
constexpr FormatInfo kFormats[] = {
    //  format               name                         class                  bytes depth st alpha  rt     tex    ds
    {FMT_R8G8B8, "D3DFMT_R8G8B8", FormatClass::Color, 3, 0, 0, false, false, true, false},
    {FMT_A8R8G8B8, "D3DFMT_A8R8G8B8", FormatClass::Color, 4, 0, 0, true, true, true, false},
    {FMT_X8R8G8B8, "D3DFMT_X8R8G8B8", FormatClass::Color, 4, 0, 0, false, true, true, false},
    {FMT_R5G6B5, "D3DFMT_R5G6B5", FormatClass::Color, 2, 0, 0, false, true, true, false},
    {FMT_X1R5G5B5, "D3DFMT_X1R5G5B5", FormatClass::Color, 2, 0, 0, false, true, true, false},
    {FMT_A1R5G5B5, "D3DFMT_A1R5G5B5", FormatClass::Color, 2, 0, 0, true, true, true, false},
    {FMT_A4R4G4B4, "D3DFMT_A4R4G4B4", FormatClass::Color, 2, 0, 0, true, true, true, false},
    {FMT_R3G3B2, "D3DFMT_R3G3B2", FormatClass::Color, 1, 0, 0, false, false, true, false},
    {FMT_A8, "D3DFMT_A8", FormatClass::Alpha, 1, 0, 0, true, false, true, false},
    {FMT_A8R3G3B2, "D3DFMT_A8R3G3B2", FormatClass::Color, 2, 0, 0, true, false, true, false},
    {FMT_X4R4G4B4, "D3DFMT_X4R4G4B4", FormatClass::Color, 2, 0, 0, false, true, true, false},
    {FMT_A2B10G10R10, "D3DFMT_A2B10G10R10", FormatClass::Color, 4, 0, 0, true, true, true, false},
    {FMT_A8B8G8R8, "D3DFMT_A8B8G8R8", FormatClass::Color, 4, 0, 0, true, true, true, false},
    {FMT_X8B8G8R8, "D3DFMT_X8B8G8R8", FormatClass::Color, 4, 0, 0, false, true, true, false},
    {FMT_G16R16, "D3DFMT_G16R16", FormatClass::Color, 4, 0, 0, false, true, true, false},
    {FMT_A2R10G10B10, "D3DFMT_A2R10G10B10", FormatClass::Color, 4, 0, 0, true, true, true, false},
    {FMT_A16B16G16R16, "D3DFMT_A16B16G16R16", FormatClass::Color, 8, 0, 0, true, true, true, false},
    {FMT_L8, "D3DFMT_L8", FormatClass::Luminance, 1, 0, 0, false, false, true, false},
    {FMT_A8L8, "D3DFMT_A8L8", FormatClass::Luminance, 2, 0, 0, true, false, true, false},
    {FMT_A4L4, "D3DFMT_A4L4", FormatClass::Luminance, 1, 0, 0, true, false, true, false},
    {FMT_L16, "D3DFMT_L16", FormatClass::Luminance, 2, 0, 0, false, false, true, false},
    {FMT_D16_LOCKABLE, "D3DFMT_D16_LOCKABLE", FormatClass::Depth, 2, 16, 0, false, false, false, true},
    {FMT_D32, "D3DFMT_D32", FormatClass::Depth, 4, 32, 0, false, false, false, true},
    {FMT_D15S1, "D3DFMT_D15S1", FormatClass::Depth, 2, 15, 1, false, false, false, true},
    {FMT_D24S8, "D3DFMT_D24S8", FormatClass::Depth, 4, 24, 8, false, false, false, true},
    {FMT_D24X8, "D3DFMT_D24X8", FormatClass::Depth, 4, 24, 0, false, false, false, true},
    {FMT_D24X4S4, "D3DFMT_D24X4S4", FormatClass::Depth, 4, 24, 4, false, false, false, true},
    {FMT_D16, "D3DFMT_D16", FormatClass::Depth, 2, 16, 0, false, false, false, true},
    {FMT_D32F_LOCKABLE, "D3DFMT_D32F_LOCKABLE", FormatClass::Depth, 4, 32, 0, false, false, false, true},
    {FMT_R16F, "D3DFMT_R16F", FormatClass::Float, 2, 0, 0, false, true, true, false},
    {FMT_G16R16F, "D3DFMT_G16R16F", FormatClass::Float, 4, 0, 0, false, true, true, false},
    {FMT_A16B16G16R16F, "D3DFMT_A16B16G16R16F", FormatClass::Float, 8, 0, 0, true, true, true, false},
    {FMT_R32F, "D3DFMT_R32F", FormatClass::Float, 4, 0, 0, false, true, true, false},
    {FMT_G32R32F, "D3DFMT_G32R32F", FormatClass::Float, 8, 0, 0, false, true, true, false},
    {FMT_A32B32G32R32F, "D3DFMT_A32B32G32R32F", FormatClass::Float, 16, 0, 0, true, true, true, false},
    {FMT_DXT1, "D3DFMT_DXT1", FormatClass::Compressed, 8, 0, 0, true, false, true, false},
    {FMT_DXT2, "D3DFMT_DXT2", FormatClass::Compressed, 16, 0, 0, true, false, true, false},
    {FMT_DXT3, "D3DFMT_DXT3", FormatClass::Compressed, 16, 0, 0, true, false, true, false},
    {FMT_DXT4, "D3DFMT_DXT4", FormatClass::Compressed, 16, 0, 0, true, false, true, false},
    {FMT_DXT5, "D3DFMT_DXT5", FormatClass::Compressed, 16, 0, 0, true, false, true, false},
};

// Goes through memcpy because texel addresses need not be aligned for T, as with a 16-bit value at
// an odd address, and because casting the byte pointer would break aliasing rules. Bytes are taken
// in host order, and the shifts in the readers expect little endian.
template <typename T>
inline T Load(const std::uint8_t* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Counterpart of Load, with the same freedom from alignment. Callers name T explicitly where the
// packed expression is wider than the texel, since T alone decides how many bytes are written.
template <typename T>
inline void Put(std::uint8_t* p, T v)
{
    std::memcpy(p, &v, sizeof v);
}

// Both coordinates must be non-negative, because the casts to size_t would turn a negative one
// into a huge offset. Widening before the multiplication also keeps large surfaces from
// overflowing 32 bits. This addresses single texels, so block-compressed data needs the separate
// arithmetic in FetchDxt.
inline const std::uint8_t* At(const std::uint8_t* bits, std::uint32_t pitch, std::int32_t x, std::int32_t y, int bpp)
{
    return bits + static_cast<std::size_t>(y) * pitch + static_cast<std::size_t>(x) * static_cast<std::size_t>(bpp);
}
inline std::uint8_t* At(std::uint8_t* bits, std::uint32_t pitch, std::int32_t x, std::int32_t y, int bpp)
{
    return bits + static_cast<std::size_t>(y) * pitch + static_cast<std::size_t>(x) * static_cast<std::size_t>(bpp);
}

// Splits a packed A8R8G8B8 value into the red, green, blue, alpha order that the codecs share.
// PackArgb is the reverse.
void Argb(std::uint32_t c, float out[4])
{
    out[0] = Unorm((c >> 16) & 0xFF, 255);
    out[1] = Unorm((c >> 8) & 0xFF, 255);
    out[2] = Unorm(c & 0xFF, 255);
    out[3] = Unorm(c >> 24, 255);
}

// Texel readers.
#define FETCH(name) void name(const std::uint8_t* b, std::uint32_t p, std::int32_t x, std::int32_t y, float o[4])
FETCH(FetchA8R8G8B8) { Argb(Load<std::uint32_t>(At(b, p, x, y, 4)), o); }
// The top byte carries no meaning in an X format, so whatever was unpacked from it is replaced
// with opaque alpha.
FETCH(FetchX8R8G8B8)
{
    Argb(Load<std::uint32_t>(At(b, p, x, y, 4)), o);
    o[3] = 1.0f;
}
// Three-byte texels have no matching integer type, so the bytes are read one by one. Blue is
// stored first, which matches the low byte of the 32-bit formats.
FETCH(FetchR8G8B8)
{
    const std::uint8_t* q = At(b, p, x, y, 3);
    o[0] = Unorm(q[2], 255);
    o[1] = Unorm(q[1], 255);
    o[2] = Unorm(q[0], 255);
    o[3] = 1.0f;
}
// Red sits in the low byte here, the mirror image of A8R8G8B8, so Argb can't be reused.
FETCH(FetchA8B8G8R8)
{
    std::uint32_t c = Load<std::uint32_t>(At(b, p, x, y, 4));
    o[0] = Unorm(c & 0xFF, 255);
    o[1] = Unorm((c >> 8) & 0xFF, 255);
    o[2] = Unorm((c >> 16) & 0xFF, 255);
    o[3] = Unorm(c >> 24, 255);
}
FETCH(FetchX8B8G8R8)
{
    FetchA8B8G8R8(b, p, x, y, o);
    o[3] = 1.0f;
}
// Green has six bits and so its own divisor of 63, while red and blue use 31. Each field's full
// value must match its divisor or white would not read as 1.
FETCH(FetchR5G6B5)
{
    std::uint32_t c = Load<std::uint16_t>(At(b, p, x, y, 2));
    o[0] = Unorm((c >> 11) & 31, 31);
    o[1] = Unorm((c >> 5) & 63, 63);
    o[2] = Unorm(c & 31, 31);
    o[3] = 1.0f;
}
FETCH(FetchA1R5G5B5)
{
    std::uint32_t c = Load<std::uint16_t>(At(b, p, x, y, 2));
    o[0] = Unorm((c >> 10) & 31, 31);
    o[1] = Unorm((c >> 5) & 31, 31);
    o[2] = Unorm(c & 31, 31);
    o[3] = (c >> 15) ? 1.0f : 0.0f;
}
FETCH(FetchX1R5G5B5)
{
    FetchA1R5G5B5(b, p, x, y, o);
    o[3] = 1.0f;
}
FETCH(FetchA4R4G4B4)
{
    std::uint32_t c = Load<std::uint16_t>(At(b, p, x, y, 2));
    o[0] = Unorm((c >> 8) & 15, 15);
    o[1] = Unorm((c >> 4) & 15, 15);
    o[2] = Unorm(c & 15, 15);
    o[3] = Unorm(c >> 12, 15);
}
FETCH(FetchX4R4G4B4)
{
    FetchA4R4G4B4(b, p, x, y, o);
    o[3] = 1.0f;
}
// Blue has only two bits, hence the divisor of 3 beside 7 for the other two channels.
FETCH(FetchR3G3B2)
{
    std::uint32_t c = *At(b, p, x, y, 1);
    o[0] = Unorm((c >> 5) & 7, 7);
    o[1] = Unorm((c >> 2) & 7, 7);
    o[2] = Unorm(c & 3, 3);
    o[3] = 1.0f;
}
FETCH(FetchA8R3G3B2)
{
    std::uint32_t c = Load<std::uint16_t>(At(b, p, x, y, 2));
    o[0] = Unorm((c >> 5) & 7, 7);
    o[1] = Unorm((c >> 2) & 7, 7);
    o[2] = Unorm(c & 3, 3);
    o[3] = Unorm(c >> 8, 255);
}
// An alpha-only texel reads as black with the stored alpha, not white, so converting it to a
// colour format gives black pixels.
FETCH(FetchA8)
{
    o[0] = o[1] = o[2] = 0.0f;
    o[3] = Unorm(*At(b, p, x, y, 1), 255);
}
FETCH(FetchL8)
{
    o[0] = o[1] = o[2] = Unorm(*At(b, p, x, y, 1), 255);
    o[3] = 1.0f;
}
FETCH(FetchA8L8)
{
    std::uint32_t c = Load<std::uint16_t>(At(b, p, x, y, 2));
    o[0] = o[1] = o[2] = Unorm(c & 0xFF, 255);
    o[3] = Unorm(c >> 8, 255);
}
// Both values share one byte, with alpha in the high nibble: 0xF0 reads as opaque black.
FETCH(FetchA4L4)
{
    std::uint32_t c = *At(b, p, x, y, 1);
    o[0] = o[1] = o[2] = Unorm(c & 15, 15);
    o[3] = Unorm(c >> 4, 15);
}
FETCH(FetchL16)
{
    o[0] = o[1] = o[2] = Unorm(Load<std::uint16_t>(At(b, p, x, y, 2)), 65535);
    o[3] = 1.0f;
}
FETCH(FetchA2R10G10B10)
{
    std::uint32_t c = Load<std::uint32_t>(At(b, p, x, y, 4));
    o[0] = Unorm((c >> 20) & 1023, 1023);
    o[1] = Unorm((c >> 10) & 1023, 1023);
    o[2] = Unorm(c & 1023, 1023);
    o[3] = Unorm(c >> 30, 3);
}
FETCH(FetchA2B10G10R10)
{
    std::uint32_t c = Load<std::uint32_t>(At(b, p, x, y, 4));
    o[0] = Unorm(c & 1023, 1023);
    o[1] = Unorm((c >> 10) & 1023, 1023);
    o[2] = Unorm((c >> 20) & 1023, 1023);
    o[3] = Unorm(c >> 30, 3);
}
// Channel names run from the high bits down, so red is the low half. The channels the format lacks
// read as 1, as they do in the one- and two-channel float readers.
FETCH(FetchG16R16)
{
    std::uint32_t c = Load<std::uint32_t>(At(b, p, x, y, 4));
    o[0] = Unorm(c & 0xFFFF, 65535);
    o[1] = Unorm(c >> 16, 65535);
    o[2] = 1.0f;
    o[3] = 1.0f;
}
FETCH(FetchA16B16G16R16)
{
    const std::uint8_t* q = At(b, p, x, y, 8);
    for (int i = 0; i < 4; ++i)
        o[i] = Unorm(Load<std::uint16_t>(q + 2 * i), 65535);
}
// Float formats are not limited to the 0 to 1 range, so values above 1 and negative ones pass
// through as stored.
FETCH(FetchR16F)
{
    o[0] = HalfToFloat(Load<std::uint16_t>(At(b, p, x, y, 2)));
    o[1] = o[2] = o[3] = 1.0f;
}
FETCH(FetchG16R16F)
{
    const std::uint8_t* q = At(b, p, x, y, 4);
    o[0] = HalfToFloat(Load<std::uint16_t>(q));
    o[1] = HalfToFloat(Load<std::uint16_t>(q + 2));
    o[2] = o[3] = 1.0f;
}
FETCH(FetchA16B16G16R16F)
{
    const std::uint8_t* q = At(b, p, x, y, 8);
    for (int i = 0; i < 4; ++i)
        o[i] = HalfToFloat(Load<std::uint16_t>(q + 2 * i));
}
FETCH(FetchR32F)
{
    o[0] = Load<float>(At(b, p, x, y, 4));
    o[1] = o[2] = o[3] = 1.0f;
}
FETCH(FetchG32R32F)
{
    const std::uint8_t* q = At(b, p, x, y, 8);
    o[0] = Load<float>(q);
    o[1] = Load<float>(q + 4);
    o[2] = o[3] = 1.0f;
}
FETCH(FetchA32B32G32R32F)
{
    const std::uint8_t* q = At(b, p, x, y, 16);
    for (int i = 0; i < 4; ++i)
        o[i] = Load<float>(q + 4 * i);
}
// The pitch here spans one row of blocks, not one row of texels, so y is divided by 4 before it is
// applied. For x = 5, y = 6 this picks block column 1 in block row 1, then entry 2 * 4 + 1 = 9
// within it. The whole block is decoded again for each texel, which makes reading a full surface
// this way costly.
template <std::uint32_t F>
FETCH(FetchDxt)
{
    const std::uint8_t* block = b + static_cast<std::size_t>(y >> 2) * p +
                                static_cast<std::size_t>(x >> 2) * (F == FMT_DXT1 ? 8u : 16u);
    std::uint32_t colors[16];
    DecodeDxtBlock(F, block, colors);
    Argb(colors[(y & 3) * 4 + (x & 3)], o);
}
// Depth formats read as grey, for readback and conversion only.
FETCH(FetchD16)
{
    o[0] = o[1] = o[2] = Unorm(Load<std::uint16_t>(At(b, p, x, y, 2)), 65535);
    o[3] = 1.0f;
}
// The stencil bit is bit 0, so the shift drops it and leaves 15 bits of depth, whose largest value
// is 32767.
FETCH(FetchD15S1)
{
    o[0] = o[1] = o[2] = Unorm(Load<std::uint16_t>(At(b, p, x, y, 2)) >> 1, 32767);
    o[3] = 1.0f;
}
// Serves D24S8, D24X8 and D24X4S4 alike: depth is in the high 24 bits in each, and the shift
// discards the low byte whether it holds stencil or padding.
FETCH(FetchD24)
{
    o[0] = o[1] = o[2] = Unorm(Load<std::uint32_t>(At(b, p, x, y, 4)) >> 8, 0xFFFFFF);
    o[3] = 1.0f;
}
// The division is done in double because a float has 24 significant bits and could not hold the
// 32-bit value or the divisor exactly. Rounding then happens once, at the final cast.
FETCH(FetchD32)
{
    o[0] = o[1] = o[2] = static_cast<float>(Load<std::uint32_t>(At(b, p, x, y, 4)) / 4294967295.0);
    o[3] = 1.0f;
}
FETCH(FetchD32F)
{
    o[0] = o[1] = o[2] = Load<float>(At(b, p, x, y, 4));
    o[3] = 1.0f;
}
#undef FETCH

#define STORE(name) void name(std::uint8_t* b, std::uint32_t p, std::int32_t x, std::int32_t y, const float c[4])
// Inverse of Argb. It is also the final step of ReadPixel and of the general path in
// ConvertToA8R8G8B8, so those round in the same way as a store to A8R8G8B8.
inline std::uint32_t PackArgb(const float c[4])
{
    return (ToUnorm(c[3], 255) << 24) | (ToUnorm(c[0], 255) << 16) | (ToUnorm(c[1], 255) << 8) | ToUnorm(c[2], 255);
}
STORE(StoreA8R8G8B8) { Put<std::uint32_t>(At(b, p, x, y, 4), PackArgb(c)); }
// The unused byte is written as 0xFF rather than the caller's alpha, so the same memory viewed as
// A8R8G8B8 is opaque. The other X writers fill their spare bits with ones too.
STORE(StoreX8R8G8B8)
{
    Put<std::uint32_t>(At(b, p, x, y, 4), 0xFF000000u | (PackArgb(c) & 0xFFFFFF));
}
STORE(StoreR8G8B8)
{
    std::uint8_t* q = At(b, p, x, y, 3);
    q[0] = static_cast<std::uint8_t>(ToUnorm(c[2], 255));
    q[1] = static_cast<std::uint8_t>(ToUnorm(c[1], 255));
    q[2] = static_cast<std::uint8_t>(ToUnorm(c[0], 255));
}
STORE(StoreA8B8G8R8)
{
    Put<std::uint32_t>(At(b, p, x, y, 4), (ToUnorm(c[3], 255) << 24) | (ToUnorm(c[2], 255) << 16) |
                                              (ToUnorm(c[1], 255) << 8) | ToUnorm(c[0], 255));
}
STORE(StoreX8B8G8R8)
{
    Put<std::uint32_t>(At(b, p, x, y, 4),
                       0xFF000000u | (ToUnorm(c[2], 255) << 16) | (ToUnorm(c[1], 255) << 8) | ToUnorm(c[0], 255));
}
STORE(StoreR5G6B5)
{
    Put<std::uint16_t>(At(b, p, x, y, 2),
                       static_cast<std::uint16_t>((ToUnorm(c[0], 31) << 11) | (ToUnorm(c[1], 63) << 5) | ToUnorm(c[2], 31)));
}
STORE(StoreA1R5G5B5)
{
    Put<std::uint16_t>(At(b, p, x, y, 2),
                       static_cast<std::uint16_t>((ToUnorm(c[3], 1) << 15) | (ToUnorm(c[0], 31) << 10) |
                                                  (ToUnorm(c[1], 31) << 5) | ToUnorm(c[2], 31)));
}
// 0x8000 sets the spare top bit, which is the alpha bit if the memory is read as A1R5G5B5.
STORE(StoreX1R5G5B5)
{
    Put<std::uint16_t>(At(b, p, x, y, 2), static_cast<std::uint16_t>(0x8000u | (ToUnorm(c[0], 31) << 10) |
                                                                      (ToUnorm(c[1], 31) << 5) | ToUnorm(c[2], 31)));
}
STORE(StoreA4R4G4B4)
{
    Put<std::uint16_t>(At(b, p, x, y, 2),
                       static_cast<std::uint16_t>((ToUnorm(c[3], 15) << 12) | (ToUnorm(c[0], 15) << 8) |
                                                  (ToUnorm(c[1], 15) << 4) | ToUnorm(c[2], 15)));
}
STORE(StoreX4R4G4B4)
{
    Put<std::uint16_t>(At(b, p, x, y, 2), static_cast<std::uint16_t>(0xF000u | (ToUnorm(c[0], 15) << 8) |
                                                                      (ToUnorm(c[1], 15) << 4) | ToUnorm(c[2], 15)));
}
STORE(StoreR3G3B2)
{
    *At(b, p, x, y, 1) = static_cast<std::uint8_t>((ToUnorm(c[0], 7) << 5) | (ToUnorm(c[1], 7) << 2) | ToUnorm(c[2], 3));
}
STORE(StoreA8R3G3B2)
{
    Put<std::uint16_t>(At(b, p, x, y, 2),
                       static_cast<std::uint16_t>((ToUnorm(c[3], 255) << 8) | (ToUnorm(c[0], 7) << 5) |
                                                  (ToUnorm(c[1], 7) << 2) | ToUnorm(c[2], 3)));
}
// Keeps alpha alone and drops the colour, matching FetchA8, which has no colour to return.
STORE(StoreA8) { *At(b, p, x, y, 1) = static_cast<std::uint8_t>(ToUnorm(c[3], 255)); }
// Luminance is taken from red, with no weighting of green and blue. Grey input survives unchanged,
// but pure green stores as 0. The other luminance writers do the same.
STORE(StoreL8) { *At(b, p, x, y, 1) = static_cast<std::uint8_t>(ToUnorm(c[0], 255)); }
STORE(StoreA8L8)
{
    Put<std::uint16_t>(At(b, p, x, y, 2), static_cast<std::uint16_t>((ToUnorm(c[3], 255) << 8) | ToUnorm(c[0], 255)));
}
STORE(StoreA4L4)
{
    *At(b, p, x, y, 1) = static_cast<std::uint8_t>((ToUnorm(c[3], 15) << 4) | ToUnorm(c[0], 15));
}
STORE(StoreL16) { Put<std::uint16_t>(At(b, p, x, y, 2), static_cast<std::uint16_t>(ToUnorm(c[0], 65535))); }
STORE(StoreA2R10G10B10)
{
    Put<std::uint32_t>(At(b, p, x, y, 4), (ToUnorm(c[3], 3) << 30) | (ToUnorm(c[0], 1023) << 20) |
                                              (ToUnorm(c[1], 1023) << 10) | ToUnorm(c[2], 1023));
}
STORE(StoreA2B10G10R10)
{
    Put<std::uint32_t>(At(b, p, x, y, 4), (ToUnorm(c[3], 3) << 30) | (ToUnorm(c[2], 1023) << 20) |
                                              (ToUnorm(c[1], 1023) << 10) | ToUnorm(c[0], 1023));
}
STORE(StoreG16R16)
{
    Put<std::uint32_t>(At(b, p, x, y, 4), (ToUnorm(c[1], 65535) << 16) | ToUnorm(c[0], 65535));
}
STORE(StoreA16B16G16R16)
{
    std::uint8_t* q = At(b, p, x, y, 8);
    for (int i = 0; i < 4; ++i)
        Put<std::uint16_t>(q + 2 * i, static_cast<std::uint16_t>(ToUnorm(c[i], 65535)));
}
// Only red is kept. Green, blue and alpha are lost and come back as 1 when the texel is read.
STORE(StoreR16F) { Put<std::uint16_t>(At(b, p, x, y, 2), FloatToHalf(c[0])); }
STORE(StoreG16R16F)
{
    std::uint8_t* q = At(b, p, x, y, 4);
    Put<std::uint16_t>(q, FloatToHalf(c[0]));
    Put<std::uint16_t>(q + 2, FloatToHalf(c[1]));
}
STORE(StoreA16B16G16R16F)
{
    std::uint8_t* q = At(b, p, x, y, 8);
    for (int i = 0; i < 4; ++i)
        Put<std::uint16_t>(q + 2 * i, FloatToHalf(c[i]));
}
STORE(StoreR32F) { Put<float>(At(b, p, x, y, 4), c[0]); }
STORE(StoreG32R32F)
{
    std::uint8_t* q = At(b, p, x, y, 8);
    Put<float>(q, c[0]);
    Put<float>(q + 4, c[1]);
}
STORE(StoreA32B32G32R32F)
{
    std::uint8_t* q = At(b, p, x, y, 16);
    for (int i = 0; i < 4; ++i)
        Put<float>(q + 4 * i, c[i]);
}
#undef STORE

// Joins a format to its reader and writer. A null store marks a format that can be read but not
// encoded, which is how FillRect, CopyRect and DownsampleBox come to refuse it as a converted
// destination.
struct Codec {
    std::uint32_t format;
    FetchTexel fetch;
    StoreTexel store;
};
// Rows without a writer are the DXT and depth formats. CopyRect can still write those by raw copy
// when both surfaces share the format and the rectangles have equal size.
const Codec kCodecs[] = {
    {FMT_A8R8G8B8, FetchA8R8G8B8, StoreA8R8G8B8},
    {FMT_X8R8G8B8, FetchX8R8G8B8, StoreX8R8G8B8},
    {FMT_R8G8B8, FetchR8G8B8, StoreR8G8B8},
    {FMT_A8B8G8R8, FetchA8B8G8R8, StoreA8B8G8R8},
    {FMT_X8B8G8R8, FetchX8B8G8R8, StoreX8B8G8R8},
    {FMT_R5G6B5, FetchR5G6B5, StoreR5G6B5},
    {FMT_A1R5G5B5, FetchA1R5G5B5, StoreA1R5G5B5},
    {FMT_X1R5G5B5, FetchX1R5G5B5, StoreX1R5G5B5},
    {FMT_A4R4G4B4, FetchA4R4G4B4, StoreA4R4G4B4},
    {FMT_X4R4G4B4, FetchX4R4G4B4, StoreX4R4G4B4},
    {FMT_R3G3B2, FetchR3G3B2, StoreR3G3B2},
    {FMT_A8R3G3B2, FetchA8R3G3B2, StoreA8R3G3B2},
    {FMT_A8, FetchA8, StoreA8},
    {FMT_L8, FetchL8, StoreL8},
    {FMT_A8L8, FetchA8L8, StoreA8L8},
    {FMT_A4L4, FetchA4L4, StoreA4L4},
    {FMT_L16, FetchL16, StoreL16},
    {FMT_A2R10G10B10, FetchA2R10G10B10, StoreA2R10G10B10},
    {FMT_A2B10G10R10, FetchA2B10G10R10, StoreA2B10G10R10},
    {FMT_G16R16, FetchG16R16, StoreG16R16},
    {FMT_A16B16G16R16, FetchA16B16G16R16, StoreA16B16G16R16},
    {FMT_R16F, FetchR16F, StoreR16F},
    {FMT_G16R16F, FetchG16R16F, StoreG16R16F},
    {FMT_A16B16G16R16F, FetchA16B16G16R16F, StoreA16B16G16R16F},
    {FMT_R32F, FetchR32F, StoreR32F},
    {FMT_G32R32F, FetchG32R32F, StoreG32R32F},
    {FMT_A32B32G32R32F, FetchA32B32G32R32F, StoreA32B32G32R32F},
    {FMT_DXT1, FetchDxt<FMT_DXT1>, nullptr},
    {FMT_DXT2, FetchDxt<FMT_DXT2>, nullptr},
    {FMT_DXT3, FetchDxt<FMT_DXT3>, nullptr},
    {FMT_DXT4, FetchDxt<FMT_DXT4>, nullptr},
    {FMT_DXT5, FetchDxt<FMT_DXT5>, nullptr},
    {FMT_D16, FetchD16, nullptr},
    {FMT_D16_LOCKABLE, FetchD16, nullptr},
    {FMT_D15S1, FetchD15S1, nullptr},
    {FMT_D24S8, FetchD24, nullptr},
    {FMT_D24X8, FetchD24, nullptr},
    {FMT_D24X4S4, FetchD24, nullptr},
    {FMT_D32, FetchD32, nullptr},
    {FMT_D32F_LOCKABLE, FetchD32F, nullptr},
};

// A linear scan, so callers look the codec up once per operation and keep the function pointers
// instead of calling this per pixel.
const Codec* FindCodec(std::uint32_t format)
{
    for (const Codec& c : kCodecs)
        if (c.format == format)
            return &c;
    return nullptr;
}

// Widens each field by repeating its top bits in the low ones, so that 0 stays 0 and the maximum
// becomes 255. For a five-bit 31 that is 248 | 7 = 255, and for 16 it is 128 | 4 = 132. A plain
// shift would leave white at 248.
std::uint32_t Rgb565To888(std::uint32_t c)
{
    std::uint32_t r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
    return ((r << 3 | r >> 2) << 16) | ((g << 2 | g >> 4) << 8) | (b << 3 | b >> 2);
}

// Establishes what the pixel loops rely on: non-null bits, non-zero size, a known format and a
// pitch that holds a full row. After it passes, FindFormat on the same format can't return null.
// The length of the buffer is not known here, so the caller must make sure it covers the described
// surface.
bool ValidSurface(const Surface& s)
{
    return s.bits && s.width && s.height && FindFormat(s.format) &&
           s.pitch >= RowPitch(s.format, s.width);
}

}  // namespace

// Rebuilds the value from sign, 5-bit exponent and 10-bit mantissa. Exponent 0 covers zero and
// subnormals, counted in units of 2^-24, and exponent 31 covers infinity and NaN. Otherwise the
// implicit leading bit 1024 is added: 0x3C00 has exponent 15 and mantissa 0, giving 1024 * 2^-10 =
// 1. Negating at the end keeps negative zero.
float HalfToFloat(std::uint16_t h)
{
    std::uint32_t sign = (h >> 15) & 1, exp = (h >> 10) & 31, mant = h & 1023;
    float v;
    if (exp == 0)
        v = std::ldexp(static_cast<float>(mant), -24);
    else if (exp == 31)
        v = mant ? NAN : INFINITY;
    else
        v = std::ldexp(static_cast<float>(mant | 1024), static_cast<int>(exp) - 25);
    return sign ? -v : v;
}

// Rounds to the nearest half, with ties to even under the default rounding mode that nearbyint
// follows. For 1.0, frexp gives e = 1, so the exponent field is 15 and the mantissa 1024, and the
// result is 0x3C00.
std::uint16_t FloatToHalf(float f)
{
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    // Moves the float's sign from bit 31 to bit 15, where a half keeps it. It is read from the
    // bits, so negative zero keeps its sign.
    std::uint32_t sign = (bits >> 16) & 0x8000;
    float a = std::fabs(f);
    if (std::isnan(f))
        return static_cast<std::uint16_t>(sign | 0x7E00);
    // 65504 is the largest finite half and 65520 lies midway to the next step, 65536. From that
    // midpoint up, rounding goes to infinity, and infinite input takes this exit too.
    if (a >= 65520.0f)
        return static_cast<std::uint16_t>(sign | 0x7C00);
    // Below half of the smallest subnormal the result is a signed zero. This also keeps zero away
    // from the exponent arithmetic below, which has no meaning for it.
    if (a < std::ldexp(1.0f, -24) * 0.5f)
        return static_cast<std::uint16_t>(sign);
    int e = 0;
    std::frexp(a, &e);  // a = m * 2^e, m in [0.5, 1)
    int exp = e - 1 + 15;
    if (exp <= 0) {
        // Subnormal: units of 2^-24.
        auto m = static_cast<std::uint32_t>(std::nearbyint(std::ldexp(a, 24)));
        // If rounding brings m up to 1024, the carry lands in the exponent field and yields
        // 0x0400, the smallest normal half, so no special case is needed.
        return static_cast<std::uint16_t>(sign | m);
    }
    auto m = static_cast<std::uint32_t>(std::nearbyint(std::ldexp(a, 11 - e))) ;  // 11 significant bits
    // Rounding can carry past 11 bits, for example 2047.5 up to 2048. Halving the mantissa and
    // raising the exponent keeps the value the same and restores the 1024 to 2047 range that the
    // final mask expects.
    if (m >= 2048) {
        m >>= 1;
        ++exp;
    }
    if (exp >= 31)
        return static_cast<std::uint16_t>(sign | 0x7C00);
    return static_cast<std::uint16_t>(sign | (static_cast<std::uint32_t>(exp) << 10) | (m & 1023));
}

// Expands one 4x4 block into 16 A8R8G8B8 values, row by row from the top left. DXT1 blocks are 8
// bytes of colour, while the others have 8 bytes of alpha first, so block must point to 8 or 16
// readable bytes accordingly. DXT2 decodes exactly like DXT3, and DXT4 like DXT5, with colours
// returned as stored and no division by alpha.
void DecodeDxtBlock(std::uint32_t format, const std::uint8_t* block, std::uint32_t out[16])
{
    const std::uint8_t* colorBlock = format == FMT_DXT1 ? block : block + 8;
    std::uint32_t c0 = Load<std::uint16_t>(colorBlock), c1 = Load<std::uint16_t>(colorBlock + 2);
    std::uint32_t indices = Load<std::uint32_t>(colorBlock + 4);
    std::uint32_t rgb0 = Rgb565To888(c0), rgb1 = Rgb565To888(c1);
    std::uint32_t palette[4];
    // Blends two colours channel by channel over the low 24 bits, leaving alpha at 0 for the
    // caller to set. Adding div / 2 rounds to nearest: 255 and 0 weighted 2 to 1 give (510 + 1) /
    // 3 = 170.
    auto mix = [](std::uint32_t a, std::uint32_t b, int wa, int wb, int div) {
        std::uint32_t r = 0;
        for (int shift = 0; shift <= 16; shift += 8) {
            int ca = static_cast<int>((a >> shift) & 0xFF), cb = static_cast<int>((b >> shift) & 0xFF);
            r |= static_cast<std::uint32_t>((ca * wa + cb * wb + div / 2) / div) << shift;
        }
        return r;
    };
    palette[0] = rgb0 | 0xFF000000u;
    palette[1] = rgb1 | 0xFF000000u;
    // The order of the two endpoints selects the mode, and it is the raw 16-bit values that are
    // compared, not the expanded colours. DXT1 with c0 <= c1 has one midpoint and a transparent
    // entry; otherwise there are two blends at one third and two thirds. The other formats ignore
    // the order, since their alpha is stored separately.
    if (format != FMT_DXT1 || c0 > c1) {
        palette[2] = mix(rgb0, rgb1, 2, 1, 3) | 0xFF000000u;
        palette[3] = mix(rgb0, rgb1, 1, 2, 3) | 0xFF000000u;
    } else {
        palette[2] = mix(rgb0, rgb1, 1, 1, 2) | 0xFF000000u;
        palette[3] = 0;  // transparent black
    }
    // Two bits per texel, lowest bits first, so texel 0 uses bits 0 and 1 and texel 15 uses bits
    // 30 and 31.
    for (int i = 0; i < 16; ++i)
        out[i] = palette[(indices >> (2 * i)) & 3];
    if (format == FMT_DXT2 || format == FMT_DXT3) {
        for (int i = 0; i < 16; ++i) {
            // Explicit alpha has four bits per texel, with the even texel in the low nibble.
            // Multiplying by 17 spreads 0 to 15 over 0 to 255, so 8 becomes 136 and 15 becomes
            // 255.
            std::uint32_t a = (block[i / 2] >> ((i & 1) * 4)) & 15;
            out[i] = (out[i] & 0xFFFFFF) | ((a * 17) << 24);
        }
    } else if (format == FMT_DXT4 || format == FMT_DXT5) {
        std::uint32_t a0 = block[0], a1 = block[1];
        std::uint32_t alpha[8] = {a0, a1};
        // As with colour, endpoint order picks the palette. With a0 > a1 there are six blends
        // between the endpoints: 255 and 0 give (6 * 255 + 3) / 7 = 219 for entry 2. Otherwise
        // there are four, and the last two entries are fixed at 0 and 255, so a block can reach
        // both extremes whatever its endpoints are.
        if (a0 > a1) {
            for (std::uint32_t i = 1; i < 7; ++i)
                alpha[i + 1] = ((7 - i) * a0 + i * a1 + 3) / 7;
        } else {
            for (std::uint32_t i = 1; i < 5; ++i)
                alpha[i + 1] = ((5 - i) * a0 + i * a1 + 2) / 5;
            alpha[6] = 0;
            alpha[7] = 255;
        }
        // The 16 three-bit indices take 48 bits and straddle byte boundaries, so the six bytes are
        // first gathered into one 64-bit value, lowest byte first.
        std::uint64_t bits = 0;
        for (int i = 0; i < 6; ++i)
            bits |= static_cast<std::uint64_t>(block[2 + i]) << (8 * i);
        for (int i = 0; i < 16; ++i)
            out[i] = (out[i] & 0xFFFFFF) | (alpha[(bits >> (3 * i)) & 7] << 24);
    }
}

// Returns null for an unknown format. The returned reader does no bounds or pointer checks, so the
// caller must validate the surface and coordinates first.
FetchTexel FetchFor(std::uint32_t format)
{
    const Codec* c = FindCodec(format);
    return c ? c->fetch : nullptr;
}

// Null means either an unknown format or one that can only be read, such as DXT or depth. Callers
// treat both the same.
StoreTexel StoreFor(std::uint32_t format)
{
    const Codec* c = FindCodec(format);
    return c ? c->store : nullptr;
}

// The pointer refers to a constant table and stays valid for the whole run, so callers may keep it
// and must not free it.
const FormatInfo* FindFormat(std::uint32_t format)
{
    for (const FormatInfo& f : kFormats)
        if (f.format == format)
            return &f;
    return nullptr;
}

bool IsCompressed(std::uint32_t format)
{
    const FormatInfo* f = FindFormat(format);
    return f && f->kind == FormatClass::Compressed;
}

// Compressed rows count blocks, rounding up and never below one: DXT1 at width 5 needs 2 blocks,
// or 16 bytes. Other rows are padded to a multiple of 4 bytes, so R8G8B8 at width 5 takes 15 bytes
// and gets 16. An unknown format yields 0.
std::uint32_t RowPitch(std::uint32_t format, std::uint32_t width)
{
    const FormatInfo* f = FindFormat(format);
    if (!f)
        return 0;
    if (f->kind == FormatClass::Compressed)
        return std::max(1u, (width + 3) / 4) * f->bytes;
    return (width * f->bytes + 3u) & ~3u;
}

// Number of pitch-sized rows, which for compressed formats means block rows: a height of 5 gives
// 2. Pair it with RowPitch when walking memory.
std::uint32_t RowCount(std::uint32_t format, std::uint32_t height)
{
    return IsCompressed(format) ? std::max(1u, (height + 3) / 4) : height;
}

// Size of one tightly pitched image, excluding extra samples. An unknown format gives 0 through
// RowPitch. One factor is widened first so that the product isn't cut to 32 bits where size_t is
// larger.
std::size_t SurfaceBytes(std::uint32_t format, std::uint32_t width, std::uint32_t height)
{
    return static_cast<std::size_t>(RowPitch(format, width)) * RowCount(format, height);
}

// Leaves *argb untouched on failure. With a multisampled surface this reads the first sample
// image, since samples follow one another in memory.
bool ReadPixel(const Surface& surface, std::uint32_t x, std::uint32_t y, std::uint32_t* argb)
{
    FetchTexel fetch = FetchFor(surface.format);
    if (!fetch || !ValidSurface(surface) || x >= surface.width || y >= surface.height)
        return false;
    float c[4];
    fetch(surface.bits, surface.pitch, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), c);
    *argb = PackArgb(c);
    return true;
}

// outPitch is in bytes although out points to 32-bit pixels, so rows are stepped through a byte
// pointer. Only width * 4 bytes of each output row are written, and any padding after them keeps
// its contents.
bool ConvertToA8R8G8B8(const Surface& source, std::uint32_t* out, std::uint32_t outPitch)
{
    FetchTexel fetch = FetchFor(source.format);
    if (!fetch || !ValidSurface(source) || !out)
        return false;
    auto* dst = reinterpret_cast<std::uint8_t*>(out);
    for (std::uint32_t y = 0; y < source.height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(dst + static_cast<std::size_t>(y) * outPitch);
        const std::uint8_t* src = source.bits + static_cast<std::size_t>(y) * source.pitch;
        // The two common 32-bit layouts skip the float round trip. X8R8G8B8 still needs its top
        // byte forced to 0xFF, because the stored byte may hold anything and would otherwise show
        // up as alpha.
        if (source.format == FMT_A8R8G8B8) {
            std::memcpy(row, src, static_cast<std::size_t>(source.width) * 4);
        } else if (source.format == FMT_X8R8G8B8) {
            for (std::uint32_t x = 0; x < source.width; ++x)
                row[x] = Load<std::uint32_t>(src + 4 * x) | 0xFF000000u;
        } else {
            for (std::uint32_t x = 0; x < source.width; ++x) {
                float c[4];
                fetch(source.bits, source.pitch, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), c);
                row[x] = PackArgb(c);
            }
        }
    }
    return true;
}

// Clips the rectangle to the surface, and counts an empty result as success because there is
// nothing to fill. Formats without a writer return false, which also rules out compressed surfaces
// and lets the rest work in whole texels.
bool FillRect(const Surface& surface, const Rect& rect, std::uint32_t argb)
{
    StoreTexel store = StoreFor(surface.format);
    if (!store || !ValidSurface(surface))
        return false;
    // Samples are stored as whole images one after another, each pitch * height bytes, so each is
    // filled as a surface of its own. Setting samples to 1 on the copy is what ends the recursion.
    if (surface.samples > 1) {
        for (std::uint32_t s = 0; s < surface.samples; ++s) {
            Surface image = surface;
            image.bits += s * static_cast<std::size_t>(surface.pitch) * surface.height;
            image.samples = 1;
            FillRect(image, rect, argb);
        }
        return true;
    }
    std::int32_t x0 = std::max(rect.left, 0), y0 = std::max(rect.top, 0);
    std::int32_t x1 = std::min(rect.right, static_cast<std::int32_t>(surface.width));
    std::int32_t y1 = std::min(rect.bottom, static_cast<std::int32_t>(surface.height));
    if (x0 >= x1 || y0 >= y1)
        return true;
    float c[4];
    Argb(argb, c);
    int bpp = FindFormat(surface.format)->bytes;
    // Encode once, replicate the pixel along the first row, then copy that row.
    std::uint8_t pixel[16];
    // Encodes into a scratch buffer as if it were a one-pixel surface. Its 16 bytes fit the
    // largest writable texel, A32B32G32R32F, so a wider format would need a larger buffer.
    store(pixel, 16, 0, 0, c);
    const auto count = static_cast<std::size_t>(x1 - x0);
    std::uint8_t* first = At(surface.bits, surface.pitch, x0, y0, bpp);
    switch (bpp) {
    case 1: std::memset(first, pixel[0], count); break;
    case 2: {
        const auto v = Load<std::uint16_t>(pixel);
        for (std::size_t x = 0; x < count; ++x)
            Put(first + 2 * x, v);
        break;
    }
    case 4: {
        const auto v = Load<std::uint32_t>(pixel);
        for (std::size_t x = 0; x < count; ++x)
            Put(first + 4 * x, v);
        break;
    }
    // Takes the 3-, 8- and 16-byte texels, which have no case of their own.
    default:
        for (std::size_t x = 0; x < count; ++x)
            std::memcpy(first + x * static_cast<std::size_t>(bpp), pixel, static_cast<std::size_t>(bpp));
        break;
    }
    // Starts one row down because the first row is the source, and it must be complete before this
    // loop runs. Only the filled span is copied, so pixels beside the rectangle stay as they were.
    for (std::int32_t y = y0 + 1; y < y1; ++y)
        std::memcpy(At(surface.bits, surface.pitch, x0, y, bpp), first, count * static_cast<std::size_t>(bpp));
    return true;
}

// Unlike FillRect, this does not clip: an empty rectangle or one that leaves its surface makes it
// return false. Equal formats and sizes are copied as raw bytes, which keeps the exact bits.
// Anything else goes through the float codecs, so it needs a reader for the source and a writer
// for the destination.
bool CopyRect(const Surface& src, const Rect& srcRect, const Surface& dst, const Rect& dstRect, std::uint32_t filter)
{
    if (!ValidSurface(src) || !ValidSurface(dst))
        return false;
    auto inside = [](const Surface& s, const Rect& r) {
        return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom &&
               r.right <= static_cast<std::int32_t>(s.width) && r.bottom <= static_cast<std::int32_t>(s.height);
    };
    if (!inside(src, srcRect) || !inside(dst, dstRect))
        return false;
    std::int32_t sw = srcRect.right - srcRect.left, sh = srcRect.bottom - srcRect.top;
    std::int32_t dw = dstRect.right - dstRect.left, dh = dstRect.bottom - dstRect.top;
    if (src.format == dst.format && sw == dw && sh == dh) {
        const FormatInfo* f = FindFormat(src.format);
        if (f->kind == FormatClass::Compressed) {
            // Blocks can't be split, so both rectangles must start on a multiple of 4. A width or
            // height that is not a multiple of 4 is accepted only where the source rectangle ends
            // at the surface edge. In a source 10 texels wide, columns 8 to 10 qualify and copy
            // one whole block, while columns 4 to 6 are refused.
            bool aligned = (srcRect.left | srcRect.top | dstRect.left | dstRect.top) % 4 == 0 &&
                           (sw % 4 == 0 || srcRect.right == static_cast<std::int32_t>(src.width)) &&
                           (sh % 4 == 0 || srcRect.bottom == static_cast<std::int32_t>(src.height));
            if (!aligned)
                return false;
            std::size_t bytes = static_cast<std::size_t>((sw + 3) / 4) * f->bytes;
            for (std::int32_t by = 0; by < (sh + 3) / 4; ++by)
                std::memcpy(dst.bits + static_cast<std::size_t>(dstRect.top / 4 + by) * dst.pitch +
                                static_cast<std::size_t>(dstRect.left / 4) * f->bytes,
                            src.bits + static_cast<std::size_t>(srcRect.top / 4 + by) * src.pitch +
                                static_cast<std::size_t>(srcRect.left / 4) * f->bytes,
                            bytes);
            return true;
        }
        for (std::int32_t y = 0; y < sh; ++y)
            std::memcpy(At(dst.bits, dst.pitch, dstRect.left, dstRect.top + y, f->bytes),
                        At(src.bits, src.pitch, srcRect.left, srcRect.top + y, f->bytes),
                        static_cast<std::size_t>(sw) * f->bytes);
        return true;
    }
    FetchTexel fetch = FetchFor(src.format);
    StoreTexel store = StoreFor(dst.format);
    if (!fetch || !store)
        return false;
    for (std::int32_t y = 0; y < dh; ++y) {
        for (std::int32_t x = 0; x < dw; ++x) {
            float c[4];
            // Sample at the destination pixel's centre mapped into the source rectangle.
            float fx = (static_cast<float>(x) + 0.5f) * static_cast<float>(sw) / static_cast<float>(dw) - 0.5f;
            // With 4 source and 2 destination texels, coordinate 0 maps to 0.5 * 4 / 2 - 0.5 =
            // 0.5, midway between source texels 0 and 1. At equal sizes the formula gives back the
            // coordinate itself, so filtering would change nothing and is skipped below.
            float fy = (static_cast<float>(y) + 0.5f) * static_cast<float>(sh) / static_cast<float>(dh) - 0.5f;
            if (filter == TEXF_LINEAR && (sw != dw || sh != dh)) {
                // floor is needed because the coordinate can be negative when enlarging, and a
                // plain cast would round towards zero. Going from 2 to 4 texels, the first lands
                // at -0.25, giving x0 = -1 and ax = 0.75.
                std::int32_t x0 = static_cast<std::int32_t>(std::floor(fx)), y0 = static_cast<std::int32_t>(std::floor(fy));
                float ax = fx - static_cast<float>(x0), ay = fy - static_cast<float>(y0);
                float t[4][4];
                // Bit 0 of k steps right and bit 1 steps down, so t holds top left, top right,
                // bottom left, bottom right. Clamping is against the source rectangle rather than
                // the surface, so neighbours outside the rectangle don't bleed into the edges.
                for (int k = 0; k < 4; ++k) {
                    std::int32_t tx = std::clamp(x0 + (k & 1), 0, sw - 1) + srcRect.left;
                    std::int32_t ty = std::clamp(y0 + (k >> 1), 0, sh - 1) + srcRect.top;
                    fetch(src.bits, src.pitch, tx, ty, t[k]);
                }
                for (int i = 0; i < 4; ++i)
                    c[i] = (t[0][i] * (1 - ax) + t[1][i] * ax) * (1 - ay) + (t[2][i] * (1 - ax) + t[3][i] * ax) * ay;
            } else {
                // Adding the half back picks the texel that contains the mapped centre. A position
                // exactly between two texels, such as 0.5, goes to the higher one.
                std::int32_t tx = std::clamp(static_cast<std::int32_t>(std::floor(fx + 0.5f)), 0, sw - 1);
                std::int32_t ty = std::clamp(static_cast<std::int32_t>(std::floor(fy + 0.5f)), 0, sh - 1);
                fetch(src.bits, src.pitch, tx + srcRect.left, ty + srcRect.top, c);
            }
            store(dst.bits, dst.pitch, dstRect.left + x, dstRect.top + y, c);
        }
    }
    return true;
}

// Averages a 2x2 group of source texels for each destination texel, as when building the next mip
// level. The destination size drives the loop and is expected to be about half the source.
// Averaging works on the stored values as read, with no gamma conversion.
bool DownsampleBox(const Surface& src, const Surface& dst)
{
    FetchTexel fetch = FetchFor(src.format);
    StoreTexel store = StoreFor(dst.format);
    if (!fetch || !store || !ValidSurface(src) || !ValidSurface(dst))
        return false;
    for (std::uint32_t y = 0; y < dst.height; ++y)
        for (std::uint32_t x = 0; x < dst.width; ++x) {
            float sum[4] = {};
            for (int k = 0; k < 4; ++k) {
                // An odd or one-texel dimension has no second neighbour at the edge, so the last
                // texel is used twice. A source of width 1 reads column 0 for both halves, and the
                // four weights of 0.25 still add up to 1.
                auto sx = static_cast<std::int32_t>(std::min(2 * x + (k & 1), src.width - 1));
                auto sy = static_cast<std::int32_t>(std::min(2 * y + (k >> 1), src.height - 1));
                float t[4];
                fetch(src.bits, src.pitch, sx, sy, t);
                for (int i = 0; i < 4; ++i)
                    sum[i] += t[i] * 0.25f;
            }
            store(dst.bits, dst.pitch, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), sum);
        }
    return true;
}

}  // namespace raster
