#include "d3dx/overlay/text_layout.h"

#include "gdi/font_instance.h"

#include <algorithm>
#include <array>
#include <map>

namespace d3dx {

std::u32string DecodeUtf8(const char* text, int count)
{
    const std::size_t n = count < 0 ? std::char_traits<char>::length(text) : static_cast<std::size_t>(count);
    std::u32string out;
    for (std::size_t i = 0; i < n;) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        const int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
        char32_t cp = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
        bool good = extra >= 0 && i + extra < n;
        for (int k = 1; good && k <= extra; ++k) {
            const unsigned char c = static_cast<unsigned char>(text[i + k]);
            good = (c & 0xC0) == 0x80;
            cp = (cp << 6) | (c & 0x3F);
        }
        if (good) {
            out.push_back(cp);
            i += extra + 1;
        } else {
            out.push_back(platform::gdi::CodePointFrom1252(b));
            ++i;
        }
    }
    return out;
}

std::u32string DecodeWide(const wchar_t* text, int count)
{
    const std::size_t n = count < 0 ? std::char_traits<wchar_t>::length(text) : static_cast<std::size_t>(count);
    std::u32string out(n, U'\0');
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<char32_t>(text[i]);
    return out;
}

std::string EncodeUtf8(const std::u32string& codePoints)
{
    std::string out;
    for (char32_t cp : codePoints) {
        if (cp >= 0xD800 && (cp < 0xE000 || cp > 0x10FFFF)) cp = 0xFFFD;
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

unsigned char GlyphCode(char32_t codePoint)
{
    static const std::map<char32_t, unsigned char> codes = [] {
        std::map<char32_t, unsigned char> m;
        for (int c = 0; c < 256; ++c) m.emplace(platform::gdi::CodePointFrom1252(static_cast<unsigned char>(c)), static_cast<unsigned char>(c));
        return m;
    }();
    auto it = codes.find(codePoint);
    return it != codes.end() ? it->second : static_cast<unsigned char>('?');
}

std::string GlyphCodes(const std::u32string& codePoints)
{
    std::string out(codePoints.size(), '\0');
    std::transform(codePoints.begin(), codePoints.end(), out.begin(), GlyphCode);
    return out;
}

namespace {

int LineWidth(const std::string& line, DWORD format, int tabWidth, const std::function<int(unsigned char)>& advance)
{
    int x = 0;
    for (unsigned char c : line) {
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
        std::size_t end = i;
        while (end < paragraph.size() && paragraph[end] != ' ' && paragraph[end] != '\t') ++end;
        while (end < paragraph.size() && (paragraph[end] == ' ' || paragraph[end] == '\t')) ++end;
        const std::string word = paragraph.substr(i, end - i);
        if (!line.empty() && LineWidth(TrimRight(line + word), format, tabWidth, advance) > width) {
            lines->push_back(TrimRight(line));
            line.clear();
        }
        line += word;
        i = end;
    }
    lines->push_back(paragraph.empty() ? std::string() : TrimRight(line));
}

}  // namespace

Layout LayOut(const std::string& codes, DWORD format, const TextBox& box, int lineHeight, int ascent, int tabWidth,
              const std::function<int(unsigned char)>& advance)
{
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
    if (box.given && (format & DT_BOTTOM)) y = box.bottom - total;
    else if (box.given && (format & DT_VCENTER)) y = box.top + (box.bottom - box.top - total) / 2;
    out.bounds = {box.left, y, box.left, y + total};
    bool first = true;
    for (const std::string& line : lines) {
        const LONG w = LineWidth(line, format, tabWidth, advance);
        LONG x = box.left;
        if (box.given && (format & DT_RIGHT)) x = box.right - w;
        else if (box.given && (format & DT_CENTER)) x = box.left + (box.right - box.left - w) / 2;
        out.bounds.left = first ? x : std::min(out.bounds.left, x);
        out.bounds.right = first ? x + w : std::max(out.bounds.right, x + w);
        first = false;
        LONG pen = x;
        for (unsigned char c : line) {
            if (c == '\t' && (format & DT_EXPANDTABS) && tabWidth > 0) {
                pen = x + ((pen - x) / tabWidth + 1) * tabWidth;
                continue;
            }
            out.glyphs.push_back({c, pen, y + ascent});
            pen += advance(c);
        }
        y += lineHeight;
    }
    out.height = (box.given && (format & (DT_BOTTOM | DT_VCENTER))) ? out.bounds.bottom - box.top : total;
    return out;
}

}  // namespace d3dx
