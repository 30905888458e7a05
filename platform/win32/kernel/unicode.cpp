// UTF-8, UTF-32 (wchar_t) and UTF-16 conversions. Used by the build tools too, so this
// file stands on the C++ library alone.
#include "win32/kernel/unicode.h"

#include <algorithm>

namespace platform::kernel {

namespace {

// Stands in for whatever cannot be decoded or encoded, so the conversions have no failure result.
constexpr char32_t kReplacement = 0xFFFD;

// Surrogates, 0xD800 to 0xDFFF, are code units of UTF-16 and not characters in their own right.
bool IsScalar(char32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

// Decodes one code point at text[*at] and advances past it; a malformed sequence is one
// replacement character for its first byte.
char32_t DecodeUtf8(std::string_view text, std::size_t* at)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(*at);
    if (lead < 0x80) {
        ++*at;
        return lead;
    }
    // The lead byte gives the length. 0x80 to 0xBF are continuation bytes, and 0xC0 and 0xC1 could
    // only begin overlong forms, so they get 0. The three-byte test also matches bytes above 0xF4,
    // which the next check resets.
    int length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead < 0xE0 ? 2 : 0;
    if (lead > 0xF4)
        length = 0;
    // A sequence cut off by the end of the text advances one byte at a time: E2 82 at the end
    // gives two replacement characters.
    if (length == 0 || *at + static_cast<std::size_t>(length) > text.size()) {
        ++*at;
        return kReplacement;
    }
    // Keeps the payload bits of the lead byte: 5, 4 or 3 of them for lengths 2, 3 and 4. For E2 82
    // AC, c goes from 0x2 to 0x82 to 0x20AC.
    char32_t c = lead & (0xFF >> (length + 1));
    for (int i = 1; i < length; ++i) {
        const unsigned char next = byte(*at + static_cast<std::size_t>(i));
        // Only the lead byte is skipped, so the byte that broke the sequence is decoded afresh: E2
        // 41 42 gives a replacement character, 'A' and 'B'.
        if ((next & 0xC0) != 0x80) {
            ++*at;
            return kReplacement;
        }
        c = (c << 6) | (next & 0x3F);
    }
    // Overlong forms and surrogates are malformed.
    const char32_t minimum = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    if (c < minimum || !IsScalar(c)) {
        ++*at;
        return kReplacement;
    }
    *at += static_cast<std::size_t>(length);
    return c;
}

}  // namespace

// Appends one to four bytes. For example, 0x1F600 takes the last branch and becomes F0 9F 98 80.
void AppendUtf8(std::string& out, char32_t c)
{
    if (!IsScalar(c))
        c = kReplacement;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string Utf8FromWide(std::wstring_view text)
{
    std::string out;
    out.reserve(text.size());
    for (wchar_t c : text)
        AppendUtf8(out, static_cast<char32_t>(c));
    return out;
}

std::wstring WideFromUtf8(std::string_view text)
{
    std::wstring out;
    out.reserve(text.size());
    // The loop has no step of its own; DecodeUtf8 moves `at` forward by at least one byte on each
    // call, which guarantees the end.
    for (std::size_t at = 0; at < text.size();)
        out += static_cast<wchar_t>(DecodeUtf8(text, &at));
    return out;
}

// A string view must not be built from a null pointer, so null is turned into an empty string
// first.
std::string Utf8FromWide(const wchar_t* text) { return text ? Utf8FromWide(std::wstring_view(text)) : std::string(); }
std::wstring WideFromUtf8(const char* text) { return text ? WideFromUtf8(std::string_view(text)) : std::wstring(); }

std::wstring WideFromUtf16(std::u16string_view text)
{
    std::wstring out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // Each half of the pair carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
            // 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = kReplacement;  // an unpaired surrogate
        }
        out += static_cast<wchar_t>(c);
    }
    return out;
}

// Invalid values are replaced before encoding, so the result never holds an unpaired surrogate.
std::u16string Utf16FromWide(std::wstring_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (wchar_t w : text) {
        char32_t c = static_cast<char32_t>(w);
        if (!IsScalar(c))
            c = kReplacement;
        if (c >= 0x10000) {
            // The reverse of the pairing in WideFromUtf16: 0x1F600 less 0x10000 is 0xF600, whose
            // upper bits give D83D and lower ten bits DE00.
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

std::string Utf8FromUtf16(std::u16string_view text) { return Utf8FromWide(WideFromUtf16(text)); }

// Returns the characters copied without the terminator. A cut text is not reported as such, and a
// missing buffer or capacity gives 0 with nothing written.
int CopyToBuffer(std::wstring_view text, wchar_t* buffer, int capacity)
{
    if (!buffer || capacity <= 0)
        return 0;
    const int n = std::min<int>(static_cast<int>(text.size()), capacity - 1);
    std::copy_n(text.data(), n, buffer);
    buffer[n] = L'\0';
    return n;
}

int CopyToBuffer(std::string_view text, char* buffer, int capacity)
{
    if (!buffer || capacity <= 0)
        return 0;
    // When the text is cut, n is the index of the first byte left out, and it moves back while
    // that byte is a continuation byte. For 61 C3 A9 with capacity 3, n starts at 2, finds A9, and
    // stops at 1, so only 61 is copied.
    int n = std::min<int>(static_cast<int>(text.size()), capacity - 1);
    // Never cut a UTF-8 sequence in half.
    while (n > 0 && n < static_cast<int>(text.size()) && (static_cast<unsigned char>(text[static_cast<std::size_t>(n)]) & 0xC0) == 0x80)
        --n;
    std::copy_n(text.data(), n, buffer);
    buffer[n] = '\0';
    return n;
}

}  // namespace platform::kernel

