// A font as GDI draws it: a face file found through fontconfig, opened with FreeType at
// the pixel size a LOGFONTA asks for, with GDI-style metrics and a cache of rendered
// glyphs for the 8-bit (Windows-1252) character set.
//
// Face resolution: the Windows faces programs name are served by metric-compatible faces
// of fonts-liberation ("Arial", "Helvetica", "MS Shell Dlg", "MS Sans Serif", "Tahoma",
// "Segoe UI", "System" -> Liberation Sans; "Times New Roman" -> Liberation Serif;
// "Courier New", "Fixedsys", "Consolas" -> Liberation Mono). Any other name is looked up
// as it is; when fontconfig has no face of that family, the font falls back to Liberation
// Sans (Liberation Serif / Mono for FF_ROMAN / FF_MODERN or FIXED_PITCH requests), so that
// output does not depend on which other fonts a machine has.
#pragma once

#include <windows.h>

#include <array>
#include <map>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::gdi {

struct Glyph {
    int advance = 0;   // pixels the pen moves
    int left = 0;      // bitmap's left edge relative to the pen
    int top = 0;       // bitmap's top edge above the baseline
    int width = 0;
    int rows = 0;
    std::vector<std::uint8_t> coverage;  // width * rows, 0..255
};

struct FontMetrics {
    int height = 0;             // ascent + descent
    int ascent = 0;
    int descent = 0;
    int internalLeading = 0;    // height - em
    int externalLeading = 0;
    int aveCharWidth = 0;
    int maxCharWidth = 0;
    int underlinePosition = 0;  // pixels below the baseline
    int underlineThickness = 1;
    int strikeoutPosition = 0;  // pixels above the baseline
};

class FontInstance {
public:
    ~FontInstance();
    FontInstance(const FontInstance&) = delete;
    FontInstance& operator=(const FontInstance&) = delete;

    // Resolves and opens the face a LOGFONTA describes; null when no face can be opened.
    static std::shared_ptr<FontInstance> Create(const LOGFONTA& logFont);

    const FontMetrics& Metrics() const { return metrics_; }
    const LOGFONTA& LogFont() const { return logFont_; }
    const std::string& Family() const { return family_; }
    const std::string& FilePath() const { return filePath_; }
    int EmPixels() const { return emPixels_; }
    int Weight() const { return weight_; }
    bool Antialiased() const { return antialiased_; }

    // The rendered glyph of a character.
    const Glyph& GetGlyph(std::uint32_t codePoint);
    int Advance(std::uint32_t codePoint) { return GetGlyph(codePoint).advance; }
    // The glyph of the character that begins at byte i of 8-bit text (see CharacterAt);
    // an empty glyph, of no advance, for a byte inside a character.
    const Glyph& GlyphAt(const char* text, int count, int i);
    int AdvanceAt(const char* text, int count, int i) { return GlyphAt(text, count, i).advance; }
    int TextWidth(const char* text, int count);

private:
    FontInstance() = default;
    bool Open(const std::string& path, int index, const LOGFONTA& logFont, bool faceIsBold, bool faceIsItalic);

    struct Impl;
    std::unique_ptr<Impl> impl_;
    LOGFONTA logFont_{};
    std::string family_;
    std::string filePath_;
    FontMetrics metrics_;
    int emPixels_ = 0;
    int weight_ = FW_NORMAL;
    bool antialiased_ = true;
    bool emboldenSynthetic_ = false;
    bool obliqueSynthetic_ = false;
    std::array<std::unique_ptr<Glyph>, 256> glyphs_{};
    std::map<std::uint32_t, std::unique_ptr<Glyph>> otherGlyphs_;  // past U+00FF
};

// The Unicode code point of a Windows-1252 character.
std::uint32_t CodePointFrom1252(unsigned char c);

// 8-bit text is UTF-8, the ANSI code page; a byte that begins no valid sequence is its
// Windows-1252 character, so text written for that code page still reads. The character
// that begins at byte i, its length in *length; 0 with a length of 0 for a byte inside one.
std::uint32_t CharacterAt(const char* text, int count, int i, int* length);

}  // namespace platform::gdi
