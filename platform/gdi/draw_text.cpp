// DrawTextA: text laid out in a rectangle, with alignment, line and word breaks,
// '&' prefixes, tabs and end ellipses.
#include "gdi/text_output.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace platform::gdi;

namespace {

struct Line {
    std::string text;       // as displayed: prefixes removed
    int underline = -1;     // index in `text` of the mnemonic character, or -1
    int width = 0;
    std::vector<INT> dx;    // per-character advances (tabs expanded)
};

// Removes '&' prefixes: "&&" shows one '&', "&x" shows x underlined.
void StripPrefixes(const std::string& in, std::string* out, int* underline)
{
    out->clear();
    *underline = -1;
    // "&File && x" becomes "File & x" with underline 0: the first '&' marks F, and of the pair
    // only the second is stored.
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i] == '&' && i + 1 < in.size()) {
            ++i;
            // The size is read before the character is appended, so it is that character's index
            // in the output. The first mnemonic wins; later ones just lose their '&'.
            if (in[i] != '&' && *underline < 0) *underline = static_cast<int>(out->size());
        } else if (in[i] == '&') {
            continue;  // a trailing '&' shows nothing
        }
        out->push_back(in[i]);
    }
}

// Fills dx with one advance per byte and width with their sum. Text changed afterwards needs
// another call, or matching edits to both as in the ellipsis loop of DrawTextA.
void Measure(FontInstance& font, Line* line, bool expandTabs, int tabWidth)
{
    line->dx.clear();
    line->width = 0;
    const int count = static_cast<int>(line->text.size());
    for (int i = 0; i < count; ++i) {
        int advance;
        if (line->text[static_cast<std::size_t>(i)] == '\t' && expandTabs) {
            // A tab reaches the next multiple of tabWidth from the line's start: with stops of 40,
            // a tab at 50 advances 30 and one at 40 a full 40. tabWidth must not be zero, hence
            // the caller's minimum of 1.
            advance = tabWidth - line->width % tabWidth;
        } else {
            advance = font.AdvanceAt(line->text.data(), count, i);
        }
        line->dx.push_back(advance);
        line->width += advance;
    }
}

}  // namespace

extern "C" {

// Works in passes: split at line breaks, break at words, shorten with dots, then measure or paint.
// Returns a height in pixels, or 0 for an unknown DC, a null rectangle, a DC without a font, or
// null text with a nonzero count.
int WINAPI DrawTextA(HDC hdc, LPCSTR lpchText, int cchText, LPRECT lprc, UINT format)
{
    DeviceContext* dc = FindDc(hdc);
    if (!dc || !lprc || (!lpchText && cchText != 0)) return 0;
    FontInstance* font = SelectedFont(*dc);
    if (!font) return 0;
    const std::size_t length = cchText < 0 ? std::strlen(lpchText) : static_cast<std::size_t>(cchText);
    const std::string text(lpchText ? lpchText : "", length);
    const FontMetrics& m = font->Metrics();
    const int lineHeight = m.height + ((format & DT_EXTERNALLEADING) ? m.externalLeading : 0);
    const bool singleLine = (format & DT_SINGLELINE) != 0;
    const bool prefixes = !(format & DT_NOPREFIX);
    const bool expandTabs = (format & DT_EXPANDTABS) != 0;
    const int tabChars = (format & DT_TABSTOP) ? std::max(1u, (format >> 8) & 0xFF) : 8;
    const int tabWidth = std::max(1, tabChars * m.aveCharWidth);
    const int boxWidth = lprc->right - lprc->left;

    // Split into source lines, then break them at words when asked.
    std::vector<std::string> sources;
    if (singleLine) {
        sources.push_back(text);
    } else {
        std::string current;
        for (std::size_t i = 0; i < text.size(); ++i) {
            char ch = text[i];
            if (ch == '\r' || ch == '\n') {
                sources.push_back(current);
                current.clear();
                if (ch == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            } else {
                current.push_back(ch);
            }
        }
        // What follows the last break is kept even when empty, so sources has at least one entry.
        sources.push_back(current);
    }
    std::vector<Line> lines;
    for (const std::string& source : sources) {
        Line whole;
        if (prefixes) StripPrefixes(source, &whole.text, &whole.underline);
        else whole.text = source;
        Measure(*font, &whole, expandTabs, tabWidth);
        if (!(format & DT_WORDBREAK) || singleLine || whole.width <= boxWidth) {
            lines.push_back(std::move(whole));
            continue;
        }
        // Greedy breaking at spaces; a word wider than the box stays whole on its line.
        std::size_t start = 0;
        while (start < whole.text.size()) {
            int width = 0;
            std::size_t end = start, lastBreak = std::string::npos;
            while (end < whole.text.size()) {
                int w = whole.dx[end];
                // The first byte is taken whatever its width, so each pass moves start forward
                // even in a very narrow box.
                if (width + w > boxWidth && end > start) break;
                if (whole.text[end] == ' ') lastBreak = end;
                width += w;
                ++end;
            }
            // Goes back to the last space when the cut falls inside a word; without one, the cut
            // stays where the width ran out. With 10-pixel characters and a 50-pixel box, "ab
            // cdefgh" runs out at e, index 5, and is cut at index 2.
            if (end < whole.text.size() && whole.text[end] != ' ' && lastBreak != std::string::npos && lastBreak > start)
                end = lastBreak;
            Line part;
            part.text = whole.text.substr(start, end - start);
            while (!part.text.empty() && part.text.back() == ' ') part.text.pop_back();
            // The part that contains the mnemonic gets it, counted from the part's own start; -1
            // fails the first test.
            if (whole.underline >= static_cast<int>(start) && whole.underline < static_cast<int>(end))
                part.underline = whole.underline - static_cast<int>(start);
            Measure(*font, &part, expandTabs, tabWidth);
            lines.push_back(std::move(part));
            start = end;
            while (start < whole.text.size() && whole.text[start] == ' ') ++start;
        }
    }

    if (format & DT_END_ELLIPSIS) {
        for (Line& line : lines) {
            if (line.width <= boxWidth) continue;
            const int dots = font->TextWidth("...", 3);
            // Text and dx shrink together. With 10-pixel characters, 12 pixels of dots and a
            // 100-pixel box, a 120-pixel line is cut to 80, giving 92. A box narrower than the
            // dots leaves just the dots.
            while (!line.text.empty() && line.width + dots > boxWidth) {
                line.width -= line.dx.back();
                line.dx.pop_back();
                line.text.pop_back();
            }
            if (line.underline >= static_cast<int>(line.text.size())) line.underline = -1;
            line.text += "...";
            Measure(*font, &line, expandTabs, tabWidth);
        }
    }

    const int totalHeight = lineHeight * static_cast<int>(lines.size());
    int top = lprc->top;
    if (singleLine) {
        if (format & DT_VCENTER) top = lprc->top + (lprc->bottom - lprc->top - lineHeight) / 2;
        else if (format & DT_BOTTOM) top = lprc->bottom - lineHeight;
    }

    // The top left corner stays and nothing is painted. Word breaking has already used the old
    // width.
    if (format & DT_CALCRECT) {
        int widest = 0;
        for (const Line& line : lines) widest = std::max(widest, line.width);
        lprc->right = lprc->left + widest;
        lprc->bottom = lprc->top + totalHeight;
        return totalHeight;
    }

    const bool fillCell = dc->state.bkMode == OPAQUE;
    const bool underline = prefixes && !(format & DT_HIDEPREFIX);
    const RECT* clip = (format & DT_NOCLIP) ? nullptr : lprc;
    int y = top;
    for (const Line& line : lines) {
        int x = lprc->left;
        if (format & DT_CENTER) x = lprc->left + (boxWidth - line.width) / 2;
        else if (format & DT_RIGHT) x = lprc->right - line.width;
        std::string shown = line.text;
        std::vector<INT> dx = line.dx;
        if (expandTabs) {
            // dx already holds the tab's full advance, so a space in its place keeps the gap.
            for (char& ch : shown)
                if (ch == '\t') ch = ' ';
        }
        PaintText(*dc, *font, x, y, shown.data(), static_cast<int>(shown.size()), dx.data(), clip, fillCell,
                  underline ? line.underline : -1, 1);
        y += lineHeight;
    }
    // Here the result runs from the rectangle's top to the line's bottom: an 18-pixel line centred
    // in 40 pixels starts at 11 and returns 29.
    if (singleLine && (format & (DT_VCENTER | DT_BOTTOM))) return top + lineHeight - lprc->top;
    return totalHeight;
}

}  // extern "C"
