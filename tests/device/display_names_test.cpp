/*
 * Pins the exact text that the display-name functions return for Direct3D 9 formats, device types,
 * multisample types, vertex processing types and present intervals. Listed values are mixed with
 * ones outside the lists, because an unlisted value must come back as a fixed "Unknown" text. The
 * checks compare characters, so a changed spelling fails here.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "device/display_names.h"

namespace {

// The second argument decides whether "D3DFMT_" is kept: D3DFMT_D24S8 gives "D24S8" without it.
// The fallback text has no prefix to drop, so it is the same either way.
TEST(DisplayNames, FormatNames)
{
    struct Case {
        D3DFORMAT format;
        const char* withPrefix;
        const char* withoutPrefix;
    } cases[] = {
        {D3DFMT_D24S8, "D3DFMT_D24S8", "D24S8"},
        {D3DFMT_X8R8G8B8, "D3DFMT_X8R8G8B8", "X8R8G8B8"},
        {D3DFMT_UNKNOWN, "D3DFMT_UNKNOWN", "UNKNOWN"},
        {D3DFMT_DXT1, "D3DFMT_DXT1", "DXT1"},
        {static_cast<D3DFORMAT>(0x31545844), "D3DFMT_DXT1", "DXT1"},  // 'DXT1', first character lowest
        {D3DFMT_MULTI2_ARGB8, "D3DFMT_MULTI2_ARGB8", "MULTI2_ARGB8"},
        {D3DFMT_CxV8U8, "D3DFMT_CxV8U8", "CxV8U8"},
        {static_cast<D3DFORMAT>(82), "Unknown format", "Unknown format"},
        {static_cast<D3DFORMAT>(0x7fffffff), "Unknown format", "Unknown format"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(FormatName(c.format, true), c.withPrefix);
        EXPECT_STREQ(FormatName(c.format, false), c.withoutPrefix);
    }
}

// Uniqueness is checked by size: 48 numeric codes and 8 four-character codes go into one set, so
// two formats sharing a name would leave fewer than 56 entries.
TEST(DisplayNames, EveryListedFormatHasItsOwnName)
{
    const int codes[] = {0,  20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34,  35,  36,  40,
                         41, 50, 51, 52, 60, 61, 62, 63, 64, 67, 70, 71, 73, 75, 77, 79,  80,  81,  100,
                         101, 102, 110, 111, 112, 113, 114, 115, 116, 117};
    std::set<std::string> names;
    for (int code : codes) {
        std::string name = FormatName(static_cast<D3DFORMAT>(code), true);
        // With start position 0, rfind can match only at the beginning, so this is a prefix test;
        // it also rejects "Unknown format".
        EXPECT_EQ(name.rfind("D3DFMT_", 0), 0u) << code;
        names.insert(name);
    }
    // These names skip the prefix test, so the count of "Unknown format" at the end is what
    // catches a fallback among them.
    for (const char* fourcc : {"UYVY", "YUY2", "DXT1", "DXT2", "DXT3", "DXT4", "DXT5", "MET1"})
        names.insert(FormatName(static_cast<D3DFORMAT>(MAKEFOURCC(fourcc[0], fourcc[1], fourcc[2], fourcc[3])), true));
    EXPECT_EQ(names.size(), 56u);
    EXPECT_EQ(names.count("Unknown format"), 0u);
}

TEST(DisplayNames, EnumerationNames)
{
    EXPECT_STREQ(DeviceTypeName(D3DDEVTYPE_HAL), "D3DDEVTYPE_HAL");
    EXPECT_STREQ(DeviceTypeName(D3DDEVTYPE_REF), "D3DDEVTYPE_REF");
    EXPECT_STREQ(DeviceTypeName(D3DDEVTYPE_SW), "D3DDEVTYPE_SW");
    EXPECT_STREQ(DeviceTypeName(static_cast<D3DDEVTYPE>(0)), "Unknown devType");
    EXPECT_STREQ(DeviceTypeName(static_cast<D3DDEVTYPE>(4)), "Unknown devType");

    EXPECT_STREQ(MultisampleTypeName(D3DMULTISAMPLE_NONE), "D3DMULTISAMPLE_NONE");
    EXPECT_STREQ(MultisampleTypeName(D3DMULTISAMPLE_NONMASKABLE), "D3DMULTISAMPLE_NONMASKABLE");
    // The std::string on the right makes this a comparison of text, not of pointers; n = 2 expects
    // "D3DMULTISAMPLE_2_SAMPLES".
    for (int n = 2; n <= 16; ++n)
        EXPECT_EQ(MultisampleTypeName(static_cast<D3DMULTISAMPLE_TYPE>(n)),
                  "D3DMULTISAMPLE_" + std::to_string(n) + "_SAMPLES");
    EXPECT_STREQ(MultisampleTypeName(static_cast<D3DMULTISAMPLE_TYPE>(17)), "Unknown Multisample Type");
    // The largest value the type holds; one with the top bit set is outside the enumeration's range.
    EXPECT_STREQ(MultisampleTypeName(D3DMULTISAMPLE_FORCE_DWORD), "Unknown Multisample Type");

    EXPECT_STREQ(VertexProcessingName(SOFTWARE_VP), "SOFTWARE_VP");
    EXPECT_STREQ(VertexProcessingName(MIXED_VP), "MIXED_VP");
    EXPECT_STREQ(VertexProcessingName(HARDWARE_VP), "HARDWARE_VP");
    EXPECT_STREQ(VertexProcessingName(PURE_HARDWARE_VP), "PURE_HARDWARE_VP");
    EXPECT_STREQ(VertexProcessingName(static_cast<VertexProcessingType>(4)), "Unknown VertexProcessingType");

    // Apart from DEFAULT, which is 0, the named intervals are single bits. A combination such as 3
    // (ONE and TWO together) is not an interval of its own and gets the fallback.
    struct Interval {
        DWORD value;
        const char* name;
    } intervals[] = {{0, "D3DPRESENT_INTERVAL_DEFAULT"},       {1, "D3DPRESENT_INTERVAL_ONE"},
                     {2, "D3DPRESENT_INTERVAL_TWO"},           {4, "D3DPRESENT_INTERVAL_THREE"},
                     {8, "D3DPRESENT_INTERVAL_FOUR"},          {0x80000000u, "D3DPRESENT_INTERVAL_IMMEDIATE"},
                     {3, "Unknown PresentInterval"},           {16, "Unknown PresentInterval"}};
    for (const Interval& interval : intervals)
        EXPECT_STREQ(PresentIntervalName(interval.value), interval.name) << interval.value;
}

}  // namespace
