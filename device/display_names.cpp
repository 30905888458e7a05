/*
 * Turns Direct3D enumeration values into text by three means, chosen by how the values lie.
 * Multisample types run without gaps from zero and index an array; device types, vertex processing
 * types and present intervals go through a switch; surface formats are widely scattered and are
 * searched for in a table of value and name pairs. The functions keep no state and don't call one
 * another. An unlisted value ends in a text of its own kind, so callers can pass the result on
 * without a null check.
 */
#include "device/display_names.h"

#include <cstring>
#include <iterator>

const char* DeviceTypeName(D3DDEVTYPE deviceType)
{
    // A settings half without a combination reports device type 0, which matches none of the three
    // cases and so reads "Unknown devType".
    switch (deviceType) {
    case D3DDEVTYPE_HAL: return "D3DDEVTYPE_HAL";
    case D3DDEVTYPE_REF: return "D3DDEVTYPE_REF";
    case D3DDEVTYPE_SW: return "D3DDEVTYPE_SW";
    default: return "Unknown devType";
    }
}

const char* MultisampleTypeName(D3DMULTISAMPLE_TYPE multisampleType)
{
    // The position in the array is the enumerator's value: NONE is 0, NONMASKABLE is 1, and from
    // there the index equals the sample count, so 4 finds "D3DMULTISAMPLE_4_SAMPLES". Moving or
    // dropping an entry would misname those after it.
    static const char* const names[] = {
        "D3DMULTISAMPLE_NONE",        "D3DMULTISAMPLE_NONMASKABLE", "D3DMULTISAMPLE_2_SAMPLES",
        "D3DMULTISAMPLE_3_SAMPLES",   "D3DMULTISAMPLE_4_SAMPLES",   "D3DMULTISAMPLE_5_SAMPLES",
        "D3DMULTISAMPLE_6_SAMPLES",   "D3DMULTISAMPLE_7_SAMPLES",   "D3DMULTISAMPLE_8_SAMPLES",
        "D3DMULTISAMPLE_9_SAMPLES",   "D3DMULTISAMPLE_10_SAMPLES",  "D3DMULTISAMPLE_11_SAMPLES",
        "D3DMULTISAMPLE_12_SAMPLES",  "D3DMULTISAMPLE_13_SAMPLES",  "D3DMULTISAMPLE_14_SAMPLES",
        "D3DMULTISAMPLE_15_SAMPLES",  "D3DMULTISAMPLE_16_SAMPLES",
    };
    // Made unsigned so that one comparison covers both ends: a negative value becomes a very large
    // index and fails the bound just as 17 does.
    auto index = static_cast<std::uint32_t>(multisampleType);
    return index < std::size(names) ? names[index] : "Unknown Multisample Type";
}

const char* VertexProcessingName(VertexProcessingType vertexProcessing)
{
    switch (vertexProcessing) {
    case SOFTWARE_VP: return "SOFTWARE_VP";
    case MIXED_VP: return "MIXED_VP";
    case HARDWARE_VP: return "HARDWARE_VP";
    case PURE_HARDWARE_VP: return "PURE_HARDWARE_VP";
    default: return "Unknown VertexProcessingType";
    }
}

const char* PresentIntervalName(DWORD presentInterval)
{
    switch (presentInterval) {
    case D3DPRESENT_INTERVAL_DEFAULT: return "D3DPRESENT_INTERVAL_DEFAULT";
    case D3DPRESENT_INTERVAL_ONE: return "D3DPRESENT_INTERVAL_ONE";
    case D3DPRESENT_INTERVAL_TWO: return "D3DPRESENT_INTERVAL_TWO";
    case D3DPRESENT_INTERVAL_THREE: return "D3DPRESENT_INTERVAL_THREE";
    case D3DPRESENT_INTERVAL_FOUR: return "D3DPRESENT_INTERVAL_FOUR";
    case D3DPRESENT_INTERVAL_IMMEDIATE: return "D3DPRESENT_INTERVAL_IMMEDIATE";
    default: return "Unknown PresentInterval";
    }
}

namespace {

struct FormatEntry {
    D3DFORMAT format;
    const char* name;
};

// Writes the value and its spelling from one token, so a name can't drift away from the format it
// stands for.
#define FORMAT_ENTRY(name) {name, #name}
constexpr FormatEntry kFormatNames[] = {
    FORMAT_ENTRY(D3DFMT_UNKNOWN),       FORMAT_ENTRY(D3DFMT_R8G8B8),        FORMAT_ENTRY(D3DFMT_A8R8G8B8),
    FORMAT_ENTRY(D3DFMT_X8R8G8B8),      FORMAT_ENTRY(D3DFMT_R5G6B5),        FORMAT_ENTRY(D3DFMT_X1R5G5B5),
    FORMAT_ENTRY(D3DFMT_A1R5G5B5),      FORMAT_ENTRY(D3DFMT_A4R4G4B4),      FORMAT_ENTRY(D3DFMT_R3G3B2),
    FORMAT_ENTRY(D3DFMT_A8),            FORMAT_ENTRY(D3DFMT_A8R3G3B2),      FORMAT_ENTRY(D3DFMT_X4R4G4B4),
    FORMAT_ENTRY(D3DFMT_A2B10G10R10),   FORMAT_ENTRY(D3DFMT_A8B8G8R8),      FORMAT_ENTRY(D3DFMT_X8B8G8R8),
    FORMAT_ENTRY(D3DFMT_G16R16),        FORMAT_ENTRY(D3DFMT_A2R10G10B10),   FORMAT_ENTRY(D3DFMT_A16B16G16R16),
    FORMAT_ENTRY(D3DFMT_A8P8),          FORMAT_ENTRY(D3DFMT_P8),            FORMAT_ENTRY(D3DFMT_L8),
    FORMAT_ENTRY(D3DFMT_A8L8),          FORMAT_ENTRY(D3DFMT_A4L4),          FORMAT_ENTRY(D3DFMT_V8U8),
    FORMAT_ENTRY(D3DFMT_L6V5U5),        FORMAT_ENTRY(D3DFMT_X8L8V8U8),      FORMAT_ENTRY(D3DFMT_Q8W8V8U8),
    FORMAT_ENTRY(D3DFMT_V16U16),        FORMAT_ENTRY(D3DFMT_A2W10V10U10),   FORMAT_ENTRY(D3DFMT_UYVY),
    FORMAT_ENTRY(D3DFMT_YUY2),          FORMAT_ENTRY(D3DFMT_DXT1),          FORMAT_ENTRY(D3DFMT_DXT2),
    FORMAT_ENTRY(D3DFMT_DXT3),          FORMAT_ENTRY(D3DFMT_DXT4),          FORMAT_ENTRY(D3DFMT_DXT5),
    FORMAT_ENTRY(D3DFMT_D16_LOCKABLE),  FORMAT_ENTRY(D3DFMT_D32),           FORMAT_ENTRY(D3DFMT_D15S1),
    FORMAT_ENTRY(D3DFMT_D24S8),         FORMAT_ENTRY(D3DFMT_D24X8),         FORMAT_ENTRY(D3DFMT_D24X4S4),
    FORMAT_ENTRY(D3DFMT_D16),           FORMAT_ENTRY(D3DFMT_L16),           FORMAT_ENTRY(D3DFMT_VERTEXDATA),
    FORMAT_ENTRY(D3DFMT_INDEX16),       FORMAT_ENTRY(D3DFMT_INDEX32),       FORMAT_ENTRY(D3DFMT_Q16W16V16U16),
    FORMAT_ENTRY(D3DFMT_MULTI2_ARGB8),  FORMAT_ENTRY(D3DFMT_R16F),          FORMAT_ENTRY(D3DFMT_G16R16F),
    FORMAT_ENTRY(D3DFMT_A16B16G16R16F), FORMAT_ENTRY(D3DFMT_R32F),          FORMAT_ENTRY(D3DFMT_G32R32F),
    FORMAT_ENTRY(D3DFMT_A32B32G32R32F), FORMAT_ENTRY(D3DFMT_CxV8U8),
};
#undef FORMAT_ENTRY
// Catches an entry lost or added by accident; a deliberate change to the table must change this
// count too.
static_assert(std::size(kFormatNames) == 56);

constexpr char kFormatPrefix[] = "D3DFMT_";

}  // namespace

const char* FormatName(D3DFORMAT format, bool withPrefix)
{
    // Stays in place when the search finds nothing. It doesn't contain the prefix, so the test
    // below returns it whole.
    const char* name = "Unknown format";
    for (const FormatEntry& entry : kFormatNames) {
        if (entry.format == format) {
            name = entry.name;
            break;
        }
    }
    if (withPrefix || !std::strstr(name, kFormatPrefix))
        return name;
    // Skips the prefix by moving the pointer into the same literal, with nothing copied. The array
    // has 8 bytes with its terminator, so 7 are skipped and "D3DFMT_R5G6B5" becomes "R5G6B5".
    return name + (sizeof kFormatPrefix - 1);
}
