/*
 * Turns source text into tokens in a single pass. Reader delivers the characters with escaped line
 * ends already removed and keeps count of the physical line and column; Tokenize looks at the next
 * character, decides what begins there and consumes it. Two flags carried between tokens record
 * whether a token is the first on its line and whether space came before it. An unterminated
 * comment or string ends the pass at once.
 */
#include "shader/hlsl/lexer.h"

#include <cctype>
#include <cstring>

namespace hlsl {
namespace {

// Longest first, so that the first match is the longest.
const char* const kPunctuators[] = {
    "<<=", ">>=", "...", "++", "--", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", "==", "!=", "<=",
    ">=",  "&&",  "||",  "<<", ">>", "##", "::", "->", "+",  "-",  "*",  "/",  "%",  "=",  "<",  ">",
    "!",   "~",   "&",   "|",  "^",  "?",  ":",  ";",  ",",  ".",  "(",  ")",  "[",  "]",  "{",  "}", "#",
};

bool IsIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads characters with line continuations removed, keeping physical positions.
class Reader {
public:
    // Skips a continuation at the very start, which establishes the rule Step maintains: pos_
    // never rests on one. Only a reference to the text is kept, so the text must outlive the
    // reader.
    explicit Reader(const std::string& t) : text_(t) { SkipContinuations(); }

    bool AtEnd() const { return pos_ >= text_.size(); }
    char Peek(size_t ahead = 0) const
    {
        // Works on copies of the position, so looking ahead consumes nothing. Past the end it
        // gives '\0', which the text may also contain, so loops test AtEnd instead.
        size_t p = pos_;
        int l = line_, c = column_;
        for (size_t i = 0; i < ahead && p < text_.size(); ++i) Step(p, l, c);
        return p < text_.size() ? text_[p] : '\0';
    }
    char Next()
    {
        // Must not be called at the end of the text, as the index is not checked.
        char ch = text_[pos_];
        Step(pos_, line_, column_);
        return ch;
    }
    int line() const { return line_; }
    int column() const { return column_; }

private:
    // Advances over one character and any continuations after it.
    void Step(size_t& p, int& l, int& c) const
    {
        if (text_[p] == '\n') {
            ++l;
            c = 1;
        } else {
            ++c;
        }
        ++p;
        Skip(p, l, c);
    }
    void Skip(size_t& p, int& l, int& c) const
    {
        // Loops because several continuations can follow one another. Each one removed still
        // counts as a line, so later tokens report the line the user sees in an editor.
        for (;;) {
            if (p + 1 < text_.size() && text_[p] == '\\' && text_[p + 1] == '\n') {
                p += 2;
            } else if (p + 2 < text_.size() && text_[p] == '\\' && text_[p + 1] == '\r' && text_[p + 2] == '\n') {
                p += 3;
            } else {
                return;
            }
            ++l;
            c = 1;
        }
    }
    void SkipContinuations() { Skip(pos_, line_, column_); }

    const std::string& text_;
    size_t pos_ = 0;
    int line_ = 1;
    int column_ = 1;
};

}  // namespace

void Tokenize(const std::string& text, int file, Diagnostics& diagnostics, std::vector<Token>* out)
{
    Reader r(text);
    bool lineStart = true;
    bool space = false;
    while (!r.AtEnd()) {
        char c = r.Peek();
        if (c == '\n') {
            r.Next();
            // Only a newline sets this flag. Blanks and comments leave it alone, so an indented #
            // still counts as first on its line, and a block comment spanning lines does not begin
            // a new one.
            lineStart = true;
            space = false;
            continue;
        }
        // '\r' counts as a blank, which makes CRLF line ends work, and so does a zero byte.
        if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v' || c == '\0') {
            r.Next();
            space = true;
            continue;
        }
        if (c == '/' && r.Peek(1) == '/') {
            while (!r.AtEnd() && r.Peek() != '\n') r.Next();
            space = true;
            continue;
        }
        if (c == '/' && r.Peek(1) == '*') {
            SourceLocation at{file, r.line(), r.column()};
            r.Next();
            r.Next();
            bool closed = false;
            while (!r.AtEnd()) {
                if (r.Peek() == '*' && r.Peek(1) == '/') {
                    r.Next();
                    r.Next();
                    closed = true;
                    break;
                }
                r.Next();
            }
            if (!closed) {
                diagnostics.Error(at, code::kSyntax, "unterminated comment");
                return;
            }
            space = true;
            continue;
        }

        Token t;
        t.location = {file, r.line(), r.column()};
        t.lineStart = lineStart;
        t.leadingSpace = space;
        lineStart = false;
        space = false;

        if (IsIdentStart(c)) {
            t.kind = TokenKind::Identifier;
            while (!r.AtEnd() && IsIdentChar(r.Peek())) t.text += r.Next();
        } else if (IsDigit(c) || (c == '.' && IsDigit(r.Peek(1)))) {
            // A preprocessing number: digits, letters, dots and signed exponents.
            bool isFloat = false;
            // In a hexadecimal number e is a digit and not an exponent: "0x1e+2" splits into three
            // tokens, while "1e+2" is one.
            bool hex = c == '0' && (r.Peek(1) == 'x' || r.Peek(1) == 'X');
            while (!r.AtEnd()) {
                char d = r.Peek();
                if ((d == '+' || d == '-') && !hex && !t.text.empty() &&
                    (t.text.back() == 'e' || t.text.back() == 'E')) {
                    t.text += r.Next();
                } else if (IsIdentChar(d) || d == '.') {
                    if (d == '.' || (!hex && (d == 'e' || d == 'E'))) isFloat = true;
                    t.text += r.Next();
                } else {
                    break;
                }
            }
            // A trailing f or h makes a number floating even without a dot, as in "1f".
            // Hexadecimal is left out because f is a digit there.
            if (!hex && !t.text.empty() && (t.text.back() == 'f' || t.text.back() == 'F' || t.text.back() == 'h' ||
                                            t.text.back() == 'H'))
                isFloat = true;
            t.kind = isFloat ? TokenKind::FloatLiteral : TokenKind::IntLiteral;
        } else if (c == '"') {
            t.kind = TokenKind::StringLiteral;
            r.Next();
            bool closed = false;
            while (!r.AtEnd() && r.Peek() != '\n') {
                char d = r.Next();
                if (d == '"') {
                    closed = true;
                    break;
                }
                // The escaped character is consumed together with its backslash, so \" does not
                // end the string. An unknown escape stands for the character itself.
                if (d == '\\' && !r.AtEnd() && r.Peek() != '\n') {
                    char e = r.Next();
                    switch (e) {
                    case 'n': d = '\n'; break;
                    case 't': d = '\t'; break;
                    case 'r': d = '\r'; break;
                    case '0': d = '\0'; break;
                    default: d = e; break;
                    }
                }
                t.text += d;
            }
            if (!closed) {
                diagnostics.Error(t.location, code::kSyntax, "unterminated string");
                return;
            }
        } else {
            bool found = false;
            for (const char* p : kPunctuators) {
                if (p[0] != c) continue;
                size_t n = std::strlen(p);
                bool match = true;
                // Compares through Peek, so an operator split by a line continuation is still
                // recognised.
                for (size_t i = 0; i < n && match; ++i) match = r.Peek(i) == p[i];
                if (match) {
                    for (size_t i = 0; i < n; ++i) r.Next();
                    t.kind = TokenKind::Punctuator;
                    t.text = p;
                    found = true;
                    break;
                }
            }
            if (!found) {
                // Reports nothing here; the character is passed on as an Invalid token.
                t.kind = TokenKind::Invalid;
                t.text = std::string(1, r.Next());
            }
        }
        out->push_back(std::move(t));
    }
}

}  // namespace hlsl
