/*
 * Turns wide text into one-byte glyph codes and works out where each glyph goes, without drawing
 * anything. The codes from GlyphCodes go to LayOut, which splits them into paragraphs, wraps these
 * into lines if asked, and then walks a pen along each line. Widths come from the caller's advance
 * function, both when lines are measured and when glyphs are placed, so the two must treat tabs
 * alike.
 */
#include "d3dx/overlay/text_layout.h"

#include "gdi/font_instance.h"

#include <algorithm>
#include <array>
#include <map>

namespace d3dx {

unsigned char GlyphCode(wchar_t character)
{
    // Built once, on the first call, by running all 256 codes backwards through the 1252 table.
    // Should two codes give the same character, emplace keeps the lower one.
    static const std::map<wchar_t, unsigned char> codes = [] {
        std::map<wchar_t, unsigned char> m;
        for (int c = 0; c < 256; ++c) m.emplace(static_cast<wchar_t>(platform::gdi::CodePointFrom1252(static_cast<unsigned char>(c))), static_cast<unsigned char>(c));
        return m;
    }();
    auto it = codes.find(character);
    return it != codes.end() ? it->second : static_cast<unsigned char>('?');
}

std::string GlyphCodes(const wchar_t* text, int count)
{
    // A count of zero or more is taken as it is, so the text then needs no terminator and a null
    // inside it does not end it.
    const std::size_t n = count < 0 ? std::char_traits<wchar_t>::length(text) : static_cast<std::size_t>(count);
    std::string out(n, '\0');
    std::transform(text, text + n, out.begin(), GlyphCode);
    return out;
}

namespace {

int LineWidth(const std::string& line, DWORD format, int tabWidth, const std::function<int(unsigned char)>& advance)
{
    int x = 0;
    for (unsigned char c : line) {
        // A tab moves to the next multiple of tabWidth: with 40, x = 50 goes to 80, and x = 40
        // goes to 80 as well, so a tab has width even when it starts on a stop.
        if (c == '\t' && (format & DT_EXPANDTABS) && tabWidth > 0) x = (x / tabWidth + 1) * tabWidth;
        else x += advance(c);
    }
    return x;
}

std::string TrimRight(std::string s)
{
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
    return s;
}

// Greedy breaking at spaces; a word wider than the box stays whole on its own line.
void Wrap(const std::string& paragraph, int width, DWORD format, int tabWidth,
          const std::function<int(unsigned char)>& advance, std::vector<std::string>* lines)
{
    std::string line;
    std::size_t i = 0;
    while (i < paragraph.size()) {
        // A word takes its trailing blanks along: "ab cd" splits into "ab " and "cd".
        std::size_t end = i;
        while (end < paragraph.size() && paragraph[end] != ' ' && paragraph[end] != '\t') ++end;
        while (end < paragraph.size() && (paragraph[end] == ' ' || paragraph[end] == '\t')) ++end;
        const std::string word = paragraph.substr(i, end - i);
        // The width is tested without trailing blanks, so a space that crosses the edge does not
        // cause a break. The check for an empty line keeps an overlong first word from pushing a
        // blank line ahead of itself.
        if (!line.empty() && LineWidth(TrimRight(line + word), format, tabWidth, advance) > width) {
            lines->push_back(TrimRight(line));
            line.clear();
        }
        line += word;
        i = end;
    }
    // An empty paragraph still adds a line, which keeps blank lines in the text.
    lines->push_back(paragraph.empty() ? std::string() : TrimRight(line));
}

}  // namespace

Layout LayOut(const std::string& codes, DWORD format, const TextBox& box, int lineHeight, int ascent, int tabWidth,
              const std::function<int(unsigned char)>& advance)
{
    // Starting with one paragraph gives empty text one line of height. In single-line mode a
    // newline is dropped and the text on both sides joins.
    std::vector<std::string> paragraphs(1);
    for (char c : codes) {
        if (c == '\r') continue;
        if (c == '\n') {
            if (!(format & DT_SINGLELINE)) paragraphs.emplace_back();
            continue;
        }
        paragraphs.back().push_back(c);
    }
    std::vector<std::string> lines;
    for (const std::string& p : paragraphs) {
        if ((format & DT_WORDBREAK) && !(format & DT_SINGLELINE) && box.given)
            Wrap(p, box.right - box.left, format, tabWidth, advance, &lines);
        else
            lines.push_back(p);
    }

    Layout out;
    const LONG total = static_cast<LONG>(lines.size()) * lineHeight;
    LONG y = box.top;
    // In a box from 0 to 100 with 40 of text, the bottom flag starts at 60 and centring at 30.
    // Text taller than the box starts above its top.
    if (box.given && (format & DT_BOTTOM)) y = box.bottom - total;
    else if (box.given && (format & DT_VCENTER)) y = box.top + (box.bottom - box.top - total) / 2;
    out.bounds = {box.left, y, box.left, y + total};
    bool first = true;
    for (const std::string& line : lines) {
        const LONG w = LineWidth(line, format, tabWidth, advance);
        LONG x = box.left;
        if (box.given && (format & DT_RIGHT)) x = box.right - w;
        else if (box.given && (format & DT_CENTER)) x = box.left + (box.right - box.left - w) / 2;
        // The first line sets the bounds rather than widening them, or right-aligned text would
        // have its bounds stretched to the box's left edge.
        out.bounds.left = first ? x : std::min(out.bounds.left, x);
        out.bounds.right = first ? x + w : std::max(out.bounds.right, x + w);
        first = false;
        LONG pen = x;
        for (unsigned char c : line) {
            if (c == '\t' && (format & DT_EXPANDTABS) && tabWidth > 0) {
                // Tab stops count from the start of the line and not from the box, which matches
                // LineWidth when the line is centred or right-aligned.
                pen = x + ((pen - x) / tabWidth + 1) * tabWidth;
                continue;
            }
            out.glyphs.push_back({c, pen, y + ascent});
            pen += advance(c);
        }
        y += lineHeight;
    }
    // For bottom or centred text the height runs from the box's top to the end of the text: 100
    // and 70 in a 100-high box with 40 of text, against 40 for text at the top.
    out.height = (box.given && (format & (DT_BOTTOM | DT_VCENTER))) ? out.bounds.bottom - box.top : total;
    return out;
}

}  // namespace d3dx
