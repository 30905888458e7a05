// Where ID3DXFont's glyphs go: the text as Windows-1252 glyph codes, broken into lines
// and placed by the DT_ flags.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace d3dx {

// The Windows-1252 code of a character; '?' when the set has none. Count -1 reads to
// the terminator.
unsigned char GlyphCode(wchar_t character);
std::string GlyphCodes(const wchar_t* text, int count);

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
