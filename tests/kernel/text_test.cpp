// Text across the two faces: the UTF-8 / UTF-32 / UTF-16 conversions, the code-page calls,
// the W string helpers and wsprintfW, CommandLineToArgvW, and the Microsoft C runtime
// extensions with their own format conversions.
#include <gtest/gtest.h>

#include <string>

#include "shellapi.h"
#include "tchar.h"
#include "win32/kernel/unicode.h"
#include "windows.h"

namespace {

using namespace platform::kernel;

TEST(UnicodeTest, ConversionsRoundTripAndReplaceMalformedInput)
{
    struct Case {
        std::string utf8;
        std::wstring wide;
    };
    const Case cases[] = {
        {"", L""},
        {"plain", L"plain"},
        {"H\xC3\xABllo \xE2\x80\x94 \xE4\xB8\x96", L"H\u00EBllo \u2014 \u4E16"},
        {"\xF0\x9F\x98\x80", L"\U0001F600"},  // past the BMP: one wchar_t, a surrogate pair in UTF-16
    };
    // Each pair is converted in both directions, and the wide text also goes through UTF-16 and
    // back.
    for (const Case& c : cases) {
        EXPECT_EQ(WideFromUtf8(c.utf8), c.wide) << c.utf8;
        EXPECT_EQ(Utf8FromWide(c.wide), c.utf8);
        EXPECT_EQ(WideFromUtf16(Utf16FromWide(c.wide)), c.wide);
    }
    // 0x1F600 - 0x10000 = 0xF600. Its upper ten bits, 0x3D, give 0xD83D and its lower ten, 0x200,
    // give 0xDE00.
    EXPECT_EQ(Utf16FromWide(L"\U0001F600"), (std::u16string{0xD83D, 0xDE00}));

    // Malformed: a lone continuation byte, an overlong '/', a surrogate, a cut sequence.
    EXPECT_EQ(WideFromUtf8("a\x80z"), L"a\uFFFDz");
    // Each byte of a malformed sequence gets its own replacement character: two for the overlong
    // slash, three for the surrogate.
    EXPECT_EQ(WideFromUtf8("\xC0\xAF"), L"\uFFFD\uFFFD");
    EXPECT_EQ(WideFromUtf8("\xED\xA0\x80"), L"\uFFFD\uFFFD\uFFFD");
    EXPECT_EQ(WideFromUtf8("\xE4\xB8"), L"\uFFFD\uFFFD");
    // The high surrogate has no partner and is replaced alone; the x after it is kept.
    EXPECT_EQ(WideFromUtf16(std::u16string{0xD800, u'x'}), L"\uFFFDx");
}

TEST(UnicodeTest, CodePageCallsMeasureConvertAndRefuse)
{
    const char* text = "w\xC3\xB6rld";
    // Without a buffer the call only measures: five characters and the terminator.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0), 6) << "the terminator counts with -1";
    wchar_t wide[8] = {};
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, text, -1, wide, 8), 6);
    EXPECT_STREQ(wide, L"w\u00F6rld");
    // Three bytes are the w and both bytes of the second letter, so two characters result and no
    // terminator is counted.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, text, 3, wide, 8), 2);

    // Three places are too few for six characters, and the call returns 0 rather than a shortened
    // length.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, text, -1, wide, 3), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(MultiByteToWideChar(932, 0, text, -1, wide, 8), 0) << "no other code page";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    char narrow[16] = {};
    // Starts as TRUE, so the FALSE checked below must have been stored by a call.
    BOOL usedDefault = TRUE;
    // The first character takes three bytes in UTF-8, the exclamation mark one and the terminator
    // one.
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, L"\u4E16!", -1, nullptr, 0, nullptr, &usedDefault), 5);
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, L"\u4E16!", -1, narrow, 16, nullptr, &usedDefault), 5);
    EXPECT_STREQ(narrow, "\xE4\xB8\x96!");
    EXPECT_FALSE(usedDefault);
    // The default code page is UTF-8, which is why CP_ACP above converts like CP_UTF8.
    EXPECT_EQ(GetACP(), static_cast<UINT>(CP_UTF8));
}

TEST(WideStringsTest, HelpersAndWindowsFormat)
{
    wchar_t buffer[64];
    EXPECT_EQ(lstrlenW(L"four"), 4);
    EXPECT_EQ(lstrlenW(nullptr), 0);
    // The count of 5 includes the terminator, leaving room for four letters.
    lstrcpynW(buffer, L"truncated", 5);
    EXPECT_STREQ(buffer, L"trun");
    EXPECT_EQ(lstrcmpiW(L"ABC", L"abd"), -1);
    EXPECT_EQ(lstrcmpW(L"b", L"a"), 1);

    // In the W form %s is wide, %hs narrow; the A form takes %ls (and %S) wide, as UTF-8.
    EXPECT_EQ(wsprintfW(buffer, L"%s|%hs|%c|%5d|%-3x|", L"w\u00F6", "n\xC3\xA4", L'\u4E16', 42, 10), 18);
    EXPECT_STREQ(buffer, L"w\u00F6|n\u00E4|\u4E16|   42|a  |");
    char narrow[64];
    wsprintfA(narrow, "%S|%ls|%s|%C", L"\u00F6", L"\u4E16", "a", L'\u00E4');
    EXPECT_STREQ(narrow, "\xC3\xB6|\xE4\xB8\x96|a|\xC3\xA4");
}

TEST(CommandLineTest, SplitsAsTheCRuntimeDoes)
{
    struct Case {
        const wchar_t* line;
        std::vector<std::wstring> args;
    };
    // Backslashes are special only before a quote. Three of them and a quote become one backslash
    // and a literal quote; two become one backslash, and the quote then closes the argument. In
    // c\d the backslash stays as it is.
    const Case cases[] = {
        {L"prog a b", {L"prog", L"a", L"b"}},
        {L"\"C:\\Program Files\\p.exe\" x", {L"C:\\Program Files\\p.exe", L"x"}},
        {L"p \"two words\"  \t three", {L"p", L"two words", L"three"}},
        {L"p a\\\\\\\"b c\\d", {L"p", L"a\\\"b", L"c\\d"}},     // 2n+1 backslashes and a quote
        {L"p \"a\\\\\" b", {L"p", L"a\\", L"b"}},               // 2n backslashes close the quote
        {L"p \"\" x\"y z\"", {L"p", L"", L"xy z"}},
        {L"p \"say \"\"hi\"\"\"", {L"p", L"say \"hi\""}},       // a doubled quote inside quotes
        {L"\\dir\\p.exe arg", {L"\\dir\\p.exe", L"arg"}},       // the program name keeps its backslashes
    };
    for (const Case& c : cases) {
        int count = -1;
        LPWSTR* argv = CommandLineToArgvW(c.line, &count);
        ASSERT_NE(argv, nullptr);
        // Copies the arguments out, as the array is released before the next case.
        std::vector<std::wstring> got(argv, argv + count);
        EXPECT_EQ(got, c.args) << Utf8FromWide(c.line);
        EXPECT_EQ(argv[count], nullptr);
        // The caller owns the array and releases it with a single LocalFree, which returns null on
        // success.
        EXPECT_EQ(LocalFree(argv), nullptr);
    }
    int count = 0;
    EXPECT_EQ(CommandLineToArgvW(L"x", nullptr), nullptr);
    LPWSTR* self = CommandLineToArgvW(L"", &count);
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(count, 1) << "an empty line gives the program's path";
    LocalFree(self);
}

TEST(CrtExtensionsTest, FormatFunctionsTakeTheMicrosoftConversions)
{
    wchar_t wide[64];
    // In the wide function %s takes wide text, while %hs and %S take narrow. The number has 14
    // characters with its sign, and the rest adds 10.
    EXPECT_EQ(swprintf_s(wide, L"%s %hs %S %c %I64d %Iu", L"w", "n", "S", L'c', -(1ll << 40), std::size_t(7)), 24);
    EXPECT_STREQ(wide, L"w n S c -1099511627776 7");
    char narrow[64];
    // The result counts bytes, so the a-umlaut counts twice. 2.25 is exact in binary and lies
    // halfway, and the tie goes to the even digit: 2.2.
    EXPECT_EQ(sprintf_s(narrow, "%s %S %ws %hs %5.1f", "a", L"\u00E4", L"w", "h", 2.25), 14);
    EXPECT_STREQ(narrow, "a \xC3\xA4 w h   2.2");
    TCHAR t[32];
    _stprintf_s(t, _countof(t), _T("%s=%d"), _T("x"), 3);
    EXPECT_EQ(_tcscmp(t, _T("x=3")), 0);

    // Too long: the _s forms give an empty result and -1; _TRUNCATE keeps what fits.
    char small[4];
    EXPECT_EQ(sprintf_s(small, "%d", 12345), -1);
    EXPECT_STREQ(small, "");
    // Three digits and the terminator fill the four bytes; the result is still -1 because text was
    // cut.
    EXPECT_EQ(_snprintf_s(small, _TRUNCATE, "%d", 12345), -1);
    EXPECT_STREQ(small, "123");
    // Here the count of 2 is the limit, although the buffer has room for a third digit.
    EXPECT_EQ(_snprintf_s(small, sizeof small, 2, "%d", 12345), -1);
    EXPECT_STREQ(small, "12");
    // _snprintf: the text without a terminator when it just fits, -1 when it does not.
    char raw[4] = {'x', 'x', 'x', 'x'};
    // The x at index 3 must survive, which shows that no terminator is written. The check below
    // passes a length because the text has no end mark.
    EXPECT_EQ(_snprintf(raw, 3, "abc"), 3);
    EXPECT_EQ(std::string(raw, 4), "abcx");
    EXPECT_EQ(_snprintf(raw, 2, "abc"), -1);
    EXPECT_EQ(_scprintf("%s%d", "ab", 100), 5);
    // Only measures, and in characters: the same text would take six bytes as UTF-8.
    EXPECT_EQ(_scwprintf(L"%s", L"\u4E16\u754C"), 2);
}

TEST(CrtExtensionsTest, BoundedCopiesComparisonsAndNumbers)
{
    char dest[6];
    EXPECT_EQ(strcpy_s(dest, "hello"), 0);
    // "hello" and its terminator already fill all six bytes.
    EXPECT_EQ(strcat_s(dest, "!"), ERANGE);
    EXPECT_STREQ(dest, "") << "an overflow leaves an empty string";
    // Asking for truncation keeps five characters and reports the cut, where the plain append
    // above emptied the buffer.
    EXPECT_EQ(strncpy_s(dest, "truncate me", _TRUNCATE), STRUNCATE);
    EXPECT_STREQ(dest, "trunc");
    EXPECT_EQ(strcpy_s(dest, sizeof dest, nullptr), EINVAL);
    wchar_t wdest[4];
    EXPECT_EQ(wcscpy_s(wdest, L"abc"), 0);
    // The buffer is full with "abc", so even the one character allowed by the count overflows.
    EXPECT_EQ(wcsncat_s(wdest, L"de", 1), ERANGE);
    EXPECT_EQ(wcscpy_s(wdest, L"ab"), 0);
    EXPECT_EQ(wcscat_s(wdest, L"c"), 0);
    EXPECT_STREQ(wdest, L"abc");

    EXPECT_EQ(_stricmp("Media", "MEDIA"), 0);
    // Holds only with case folded: as bytes, 'B' (0x42) comes before 'a' (0x61).
    EXPECT_LT(_stricmp("a", "B"), 0);
    // The third character decides, z against c; the next check stops after two and finds them
    // equal.
    EXPECT_GT(_strnicmp("abz", "ABC", 3), 0);
    EXPECT_EQ(_strnicmp("abz", "ABC", 2), 0);
    EXPECT_EQ(_wcsicmp(L"Earth.JPG", L"earth.jpg"), 0);

    EXPECT_DOUBLE_EQ(_wtof(L"2.5e1"), 25.0);
    // Reading stops at the first character that cannot belong to the number.
    EXPECT_EQ(_wtoi(L"-42x"), -42);
    char number[40];
    EXPECT_EQ(_itoa_s(-255, number, 10), 0);
    EXPECT_STREQ(number, "-255");
    EXPECT_EQ(_itoa_s(-1, number, 16), 0);
    EXPECT_STREQ(number, "ffffffff") << "other radixes are unsigned";
    // The size passed is 4, whatever the array holds, and 1000 needs five places with its
    // terminator.
    EXPECT_EQ(_itoa_s(1000, number, 4, 10), ERANGE);
    wchar_t wnumber[8];
    // Digits above 9 continue with letters, from a for 10 to z for 35.
    EXPECT_STREQ(_itow(35, wnumber, 36), L"z");
}

}  // namespace
