// Where ID3DXFont's glyphs go: the text as Windows-1252 glyph codes, broken into lines
// and placed by the DT_ flags.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace d3dx {

// Code points of UTF-8 (a bad byte is taken as its Windows-1252 character) or of a
// wide string; count -1 reads to the terminator.
std::u32string DecodeUtf8(const char* text, int count);
std::u32string DecodeWide(const wchar_t* text, int count);
std::string EncodeUtf8(const std::u32string& codePoints);
// The Windows-1252 code of a code point; '?' when the set has none.
unsigned char GlyphCode(char32_t codePoint);
std::string GlyphCodes(const std::u32string& codePoints);

struct TextBox {
    LONG left = 0, top = 0, right = 0, bottom = 0;
    bool given = false;  // no box: the text starts at (0, 0)
};

struct PlacedGlyph {
    unsigned char code;
    LONG x;         // the pen
    LONG baseline;
};

struct Layout {
    std::vector<PlacedGlyph> glyphs;
    RECT bounds{};  // what the lines cover, as DT_CALCRECT reports it
    INT height = 0; // what DrawText returns
};

Layout LayOut(const std::string& codes, DWORD format, const TextBox& box, int lineHeight, int ascent, int tabWidth,
              const std::function<int(unsigned char)>& advance);

}  // namespace d3dx
