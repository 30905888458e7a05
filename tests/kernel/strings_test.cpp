/*
 * Checks the narrow string calls and the memory macros, reusing one small buffer through a test so
 * that each step starts from the bytes the last one left. Null strings are accepted: one has
 * length zero, sorts before "a" and equals another null.
 */
#include <gtest/gtest.h>

#include <string>

#include "windows.h"

namespace {

TEST(Strings, CopiesAreBoundedAndTerminated)
{
    char buffer[8];
    std::memset(buffer, '#', sizeof buffer);
    // The count includes the terminator: 4 gives three letters and a zero, so index 4 keeps its
    // fill.
    EXPECT_EQ(lstrcpynA(buffer, "abcdefghij", 4), buffer);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(buffer[4], '#');
    lstrcpynA(buffer, "xyz", 1);
    EXPECT_STREQ(buffer, "");
    lstrcpyA(buffer, "ab");
    lstrcatA(buffer, "cd");
    EXPECT_STREQ(buffer, "abcd");
    EXPECT_EQ(lstrlenA(buffer), 4);
    EXPECT_EQ(lstrlenA(nullptr), 0);
    EXPECT_EQ(lstrcpyA(nullptr, "x"), nullptr);
}

TEST(Strings, Comparisons)
{
    // Results are compared as exact numbers, not just by sign.
    struct Case {
        const char* a;
        const char* b;
        int exact, folded;
    } cases[] = {
        {"abc", "abc", 0, 0},    {"ABC", "abc", -1, 0}, {"abc", "abd", -1, -1}, {"abd", "ABC", 1, 1},
        {"ab", "abc", -1, -1},   {"", "", 0, 0},        {nullptr, "a", -1, -1}, {nullptr, nullptr, 0, 0},
        {"\xe9", "z", 1, 1},  // bytes compare unsigned
    };
    for (const Case& c : cases) {
        std::string label = std::string(c.a ? c.a : "null") + " vs " + (c.b ? c.b : "null");
        EXPECT_EQ(lstrcmpA(c.a, c.b), c.exact) << label;
        EXPECT_EQ(lstrcmpiA(c.a, c.b), c.folded) << label;
    }
}

TEST(Strings, MemoryMacros)
{
    char bytes[6] = "hello";
    // The ranges overlap: a plain forward byte copy would give "hhhhh".
    MoveMemory(bytes + 1, bytes, 4);
    EXPECT_STREQ(bytes, "hhell");
    FillMemory(bytes, 2, 'z');
    EXPECT_STREQ(bytes, "zzell");
    CopyMemory(bytes, "ab", 2);
    EXPECT_STREQ(bytes, "abell");
    ZeroMemory(bytes, sizeof bytes);
    EXPECT_EQ(bytes[0], '\0');
}

}  // namespace
