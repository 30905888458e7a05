// The Direct3D 9 enumeration values the rasterizer interprets. They are the public API's
// (tests check them against d3d9types.h); the rasterizer keeps its own names so that its
// inner code does not depend on the API headers.
#pragma once

#include <cstdint>

namespace raster::d3d {

// Puts the first character in the lowest byte, so 'D','X','T','1' (0x44, 0x58, 0x54, 0x31) becomes
// 0x31545844. Each char goes through uint8_t first because a negative char would otherwise
// sign-extend and set the bytes above its own.
constexpr std::uint32_t FourCC(char a, char b, char c, char d)
{
    return static_cast<std::uint32_t>(static_cast<std::uint8_t>(a)) |
           (static_cast<std::uint32_t>(static_cast<std::uint8_t>(b)) << 8) |
           (static_cast<std::uint32_t>(static_cast<std::uint8_t>(c)) << 16) |
           (static_cast<std::uint32_t>(static_cast<std::uint8_t>(d)) << 24);
}

// The fixed 32-bit underlying type leaves room for the FourCC codes next to the small numbers.
// FMT_UNKNOWN has to stay 0, since Clear and Prepare take a surface whose format is zero as not
// bound.
enum Format : std::uint32_t {
    FMT_UNKNOWN = 0,
    FMT_R8G8B8 = 20,
    FMT_A8R8G8B8 = 21,
    FMT_X8R8G8B8 = 22,
    FMT_R5G6B5 = 23,
    FMT_X1R5G5B5 = 24,
    FMT_A1R5G5B5 = 25,
    FMT_A4R4G4B4 = 26,
    FMT_R3G3B2 = 27,
    FMT_A8 = 28,
    FMT_A8R3G3B2 = 29,
    FMT_X4R4G4B4 = 30,
    FMT_A2B10G10R10 = 31,
    FMT_A8B8G8R8 = 32,
    FMT_X8B8G8R8 = 33,
    FMT_G16R16 = 34,
    FMT_A2R10G10B10 = 35,
    FMT_A16B16G16R16 = 36,
    FMT_L8 = 50,
    FMT_A8L8 = 51,
    FMT_A4L4 = 52,
    FMT_D16_LOCKABLE = 70,
    FMT_D32 = 71,
    FMT_D15S1 = 73,
    FMT_D24S8 = 75,
    FMT_D24X8 = 77,
    FMT_D24X4S4 = 79,
    FMT_D16 = 80,
    FMT_L16 = 81,
    FMT_D32F_LOCKABLE = 82,
    FMT_R16F = 111,
    FMT_G16R16F = 112,
    FMT_A16B16G16R16F = 113,
    FMT_R32F = 114,
    FMT_G32R32F = 115,
    FMT_A32B32G32R32F = 116,
    FMT_DXT1 = FourCC('D', 'X', 'T', '1'),
    FMT_DXT2 = FourCC('D', 'X', 'T', '2'),
    FMT_DXT3 = FourCC('D', 'X', 'T', '3'),
    FMT_DXT4 = FourCC('D', 'X', 'T', '4'),
    FMT_DXT5 = FourCC('D', 'X', 'T', '5'),
};

// These values index the element size table in FetchElement, so they run from 0 without gaps and
// DECLTYPE_UNUSED is the bound that ends the valid range. A new type needs an entry in that table
// as well.
enum DeclType : std::uint8_t {
    DECLTYPE_FLOAT1 = 0,
    DECLTYPE_FLOAT2 = 1,
    DECLTYPE_FLOAT3 = 2,
    DECLTYPE_FLOAT4 = 3,
    DECLTYPE_D3DCOLOR = 4,
    DECLTYPE_UBYTE4 = 5,
    DECLTYPE_SHORT2 = 6,
    DECLTYPE_SHORT4 = 7,
    DECLTYPE_UBYTE4N = 8,
    DECLTYPE_SHORT2N = 9,
    DECLTYPE_SHORT4N = 10,
    DECLTYPE_USHORT2N = 11,
    DECLTYPE_USHORT4N = 12,
    DECLTYPE_UDEC3 = 13,
    DECLTYPE_DEC3N = 14,
    DECLTYPE_FLOAT16_2 = 15,
    DECLTYPE_FLOAT16_4 = 16,
    DECLTYPE_UNUSED = 17,
};

// Prepare also compares element usages with shader::Usage values cast to a byte, so the two
// numberings have to agree.
enum DeclUsage : std::uint8_t {
    DECLUSAGE_POSITION = 0,
    DECLUSAGE_POSITIONT = 9,
    DECLUSAGE_COLOR = 10,
};

// Prepare uses the first and last values as a range check on the primitive type, so the numbering
// has to stay contiguous.
enum PrimitiveType : std::uint32_t {
    PT_POINTLIST = 1,
    PT_LINELIST = 2,
    PT_LINESTRIP = 3,
    PT_TRIANGLELIST = 4,
    PT_TRIANGLESTRIP = 5,
    PT_TRIANGLEFAN = 6,
};

// The defaults in BlendSetup, 2 for the source and 1 for the destination, are ONE and ZERO here:
// the source replaces the target.
enum Blend : std::uint32_t {
    BLEND_ZERO = 1,
    BLEND_ONE = 2,
    BLEND_SRCCOLOR = 3,
    BLEND_INVSRCCOLOR = 4,
    BLEND_SRCALPHA = 5,
    BLEND_INVSRCALPHA = 6,
    BLEND_DESTALPHA = 7,
    BLEND_INVDESTALPHA = 8,
    BLEND_DESTCOLOR = 9,
    BLEND_INVDESTCOLOR = 10,
    BLEND_SRCALPHASAT = 11,
    BLEND_BOTHSRCALPHA = 12,
    BLEND_BOTHINVSRCALPHA = 13,
    BLEND_BLENDFACTOR = 14,
    BLEND_INVBLENDFACTOR = 15,
    BLEND_SRCCOLOR2 = 16,
    BLEND_INVSRCCOLOR2 = 17,
};

enum BlendOp : std::uint32_t {
    BLENDOP_ADD = 1,
    BLENDOP_SUBTRACT = 2,
    BLENDOP_REVSUBTRACT = 3,
    BLENDOP_MIN = 4,
    BLENDOP_MAX = 5,
};

// The numbering starts at 1. The depth code gives a value outside the list, 0 included, the result
// of CMP_ALWAYS.
enum CmpFunc : std::uint32_t {
    CMP_NEVER = 1,
    CMP_LESS = 2,
    CMP_EQUAL = 3,
    CMP_LESSEQUAL = 4,
    CMP_GREATER = 5,
    CMP_NOTEQUAL = 6,
    CMP_GREATEREQUAL = 7,
    CMP_ALWAYS = 8,
};

// INCRSAT and DECRSAT stop at the ends of the range where INCR and DECR wrap: with 8 stencil bits,
// 255 goes to 255 under INCRSAT and to 0 under INCR.
enum StencilOp : std::uint32_t {
    STENCILOP_KEEP = 1,
    STENCILOP_ZERO = 2,
    STENCILOP_REPLACE = 3,
    STENCILOP_INCRSAT = 4,
    STENCILOP_DECRSAT = 5,
    STENCILOP_INVERT = 6,
    STENCILOP_INCR = 7,
    STENCILOP_DECR = 8,
};

enum Cull : std::uint32_t { CULL_NONE = 1, CULL_CW = 2, CULL_CCW = 3 };
enum Fill : std::uint32_t { FILL_POINT = 1, FILL_WIREFRAME = 2, FILL_SOLID = 3 };
// Flat shading reaches just the varyings with a colour semantic; Prepare leaves the others
// interpolated.
enum Shade : std::uint32_t { SHADE_FLAT = 1, SHADE_GOURAUD = 2 };

enum TextureAddress : std::uint32_t {
    TADDRESS_WRAP = 1,
    TADDRESS_MIRROR = 2,
    TADDRESS_CLAMP = 3,
    TADDRESS_BORDER = 4,
    TADDRESS_MIRRORONCE = 5,
};

enum TextureFilter : std::uint32_t {
    TEXF_NONE = 0,
    TEXF_POINT = 1,
    TEXF_LINEAR = 2,
    TEXF_ANISOTROPIC = 3,
    TEXF_PYRAMIDALQUAD = 6,
    TEXF_GAUSSIANQUAD = 7,
};

}  // namespace raster::d3d
