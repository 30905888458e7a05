/*
 * Checks the Windows text formatter, through wvsprintfA and wsprintfA, and the rounding of MulDiv.
 * The format cases run while their table is being built, so the loop afterwards only compares
 * finished strings. Buffers are larger than the formatter's limit of 1024 bytes, which lets a test
 * see whether anything is written past it.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "windows.h"

namespace {

// Hands its variable arguments on as a va_list, and checks for each case that the returned length
// matches the text written.
std::string Format(const char* format, ...)
{
    char buffer[1100];
    va_list args;
    va_start(args, format);
    int length = wvsprintfA(buffer, format, args);
    va_end(args);
    EXPECT_EQ(length, static_cast<int>(std::strlen(buffer)));
    return buffer;
}

TEST(Wsprintf, WindowsFormatSet)
{
    struct Case {
        std::string got;
        const char* expected;
    } cases[] = {
        {Format("%d|%i", -42, 7), "-42|7"},
        {Format("%u", -1), "4294967295"},
        {Format("%x %X", 0xBEEFu, 0xBEEFu), "beef BEEF"},
        {Format("%ld %lu %lx", static_cast<LONG>(-5), static_cast<DWORD>(5), static_cast<DWORD>(255)), "-5 5 ff"},
        {Format("%hd", 70000), "4464"},                    // 70000 as a short
        {Format("[%5d][%-5d][%05d]", 42, 42, -42), "[   42][42   ][-0042]"},
        {Format("[%.3d][%0.8x]", 7, 0x8876086Cu), "[007][8876086c]"},
        {Format("[%#x][%#X]", 26u, 26u), "[0x1a][0X1A]"},
        {Format("[%s][%6s][%-6s][%.2s]", "abc", "abc", "abc", "abc"), "[abc][   abc][abc   ][ab]"},
        {Format("%s", static_cast<const char*>(nullptr)), "(null)"},
        {Format("%c%c", 'o', 'k'), "ok"},
        {Format("%I64d %I64x", static_cast<LONGLONG>(-1) << 40, 0x123456789ULL), "-1099511627776 123456789"},
        {Format("%d", INT_MIN), "-2147483648"},
        {Format("100%% %f"), "100% f"},                      // no floating point
        {Format("%ls", L"wide"), "wide"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.expected);
}

TEST(Wsprintf, OutputStopsAt1024Characters)
{
    std::string big(2000, 'a');
    char buffer[1100];
    std::memset(buffer, '#', sizeof buffer);
    // The 2001 characters asked for are cut to 1023. The terminator takes index 1023, the last of
    // the 1024 bytes, and index 1024 keeps its fill.
    EXPECT_EQ(wsprintfA(buffer, "%s%d", big.c_str(), 5), 1023);
    EXPECT_EQ(buffer[1023], '\0');
    EXPECT_EQ(buffer[1024], '#');
}

TEST(MulDivTest, RoundsHalfAwayFromZero)
{
    // Halves move away from zero: 3 * 1 / 2 = 1.5 gives 2, and 10 * -3 / 4 = -7.5 gives -8. A
    // result of -1 is ambiguous, being both a proper value (-1 * 1 / 2) and the answer to overflow
    // or a zero denominator.
    struct Case {
        int number, numerator, denominator, expected;
    } cases[] = {
        {1, 1, 2, 1},        {-1, 1, 2, -1},     {3, 1, 2, 2},   {-3, 1, 2, -2}, {1, 1, 3, 0},
        {2, 1, 3, 1},        {10, -3, 4, -8},    {-10, -3, 4, 8}, {12, 96, 72, 16},
        {INT_MAX, 2, 2, INT_MAX},                // the product overflows 32 bits, the result does not
        {INT_MAX, INT_MAX, 1, -1},               // the result does not fit
        {5, 7, 0, -1},                           // division by zero
    };
    for (const Case& c : cases)
        EXPECT_EQ(MulDiv(c.number, c.numerator, c.denominator), c.expected)
            << c.number << " * " << c.numerator << " / " << c.denominator;
}

}  // namespace
