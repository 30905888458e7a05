// Conversions between the platform's three encodings of text: UTF-8 (the ANSI code page,
// what the A functions take and the window system stores), wchar_t strings (UTF-32 here,
// what WCHAR and the W functions carry) and UTF-16LE (what files of Windows origin hold).
// Malformed input is never an error: a bad sequence becomes U+FFFD.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform::kernel {

std::string Utf8FromWide(std::wstring_view text);
std::wstring WideFromUtf8(std::string_view text);

// Null-safe forms for API arguments; null gives an empty string.
std::string Utf8FromWide(const wchar_t* text);
std::wstring WideFromUtf8(const char* text);

std::wstring WideFromUtf16(std::u16string_view text);
std::u16string Utf16FromWide(std::wstring_view text);
std::string Utf8FromUtf16(std::u16string_view text);

// Appends the UTF-8 form of one code point (surrogates and values past U+10FFFF as U+FFFD).
void AppendUtf8(std::string& out, char32_t codePoint);

// Copies a converted string into a caller's buffer of `capacity` characters as the
// Win32 text getters do: cut to capacity - 1 with a terminator; the count copied.
int CopyToBuffer(std::wstring_view text, wchar_t* buffer, int capacity);
int CopyToBuffer(std::string_view text, char* buffer, int capacity);

}  // namespace platform::kernel
