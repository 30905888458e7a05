/*
 * Turns the raw bytes of a resource script into one flat list of tokens, with comments removed,
 * conditionals decided, includes read in place and macros replaced. Preprocess starts a Lexer
 * whose Run decodes the bytes and joins continued lines; lines that begin with # go to Directive,
 * the others to TokenizeLine, which hands identifiers to Expand. An #include calls Run again on
 * the same Lexer, so tokens, macros and the code page carry on across files, while open
 * conditionals and comment state belong to one file. Macros are held twice, as tokens for
 * statements and as text for #if. Errors leave through Fail as a thrown CompileError, so no
 * partial token list is returned.
 */
#include "win32/rc/script_lexer.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "win32/kernel/path_case.h"
#include "win32/kernel/unicode.h"
#include "win32/rc/condition.h"
#include "winuser.h"

namespace platform::rc {

namespace {

// A script's text as UTF-8. The usual IDE saves scripts as UTF-16LE with a byte-order
// mark; UTF-8 with a mark is taken too, and UTF-16LE without one is recognised by its
// zero high bytes. `unicode` tells the caller that #pragma code_page does not apply.
std::string DecodeScript(const std::string& bytes, bool* unicode)
{
    // Pairs bytes into UTF-16 units from `start` on; an odd last byte is dropped. The
    // little-endian pair 41 00 gives 0x0041, and so does the big-endian pair 00 41.
    auto utf16 = [&](std::size_t start, bool bigEndian) {
        std::u16string units;
        for (std::size_t i = start; i + 1 < bytes.size(); i += 2) {
            const auto lo = static_cast<unsigned char>(bytes[i + (bigEndian ? 1 : 0)]);
            const auto hi = static_cast<unsigned char>(bytes[i + (bigEndian ? 0 : 1)]);
            units += static_cast<char16_t>(lo | hi << 8);
        }
        return kernel::Utf8FromUtf16(units);
    };
    *unicode = true;
    // The marks are skipped by starting at byte 2, so they never reach the tokenizer, which would
    // reject them as unexpected characters.
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE)
        return utf16(2, false);
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE && static_cast<unsigned char>(bytes[1]) == 0xFF)
        return utf16(2, true);
    // compare() takes at most the bytes there are, so a script shorter than three bytes is simply
    // unequal.
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        return bytes.substr(3);
    // Two characters are checked, each with a nonzero low byte and a zero high byte, so a script
    // without a mark must start with two characters below U+0100 to be taken as UTF-16. This test
    // comes after the marks because those are conclusive and this is a guess.
    if (bytes.size() >= 4 && bytes[0] != 0 && bytes[1] == 0 && bytes[2] != 0 && bytes[3] == 0)
        return utf16(0, false);
    *unicode = false;
    return bytes;
}

// An 8-bit line of the Windows-1252 code page as UTF-8.
std::string Utf8FromCodePage1252(const std::string& line)
{
    // 0x80 to 0x9F differ from Latin-1; 0 marks the five unassigned codes.
    static const char16_t kHigh[32] = {0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                                       0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                       0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};
    std::string out;
    // The loop variable is unsigned so that bytes from 0x80 up do not turn negative before they
    // index the table or become code points.
    for (unsigned char c : line) {
        char32_t code = c;
        // Byte 0x80 takes entry 0 and becomes U+20AC; 0x81 finds a 0 there and stays U+0081; 0xE9
        // is outside the range and stays U+00E9, as in Latin-1.
        if (c >= 0x80 && c < 0xA0)
            code = kHigh[c - 0x80] ? kHigh[c - 0x80] : c;
        kernel::AppendUtf8(out, code);
    }
    return out;
}

// Headers of the Windows SDK and MFC that scripts include for the symbols this compiler
// knows already (BuiltinSymbols); they are not read.
bool IsSystemHeader(std::string name)
{
    // Lower-casing lets "Windows.h" match. The cast matters because tolower is undefined for
    // negative char values.
    for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    static const std::set<std::string> kHeaders = {
        "windows.h", "winres.h",   "afxres.h", "winresrc.h", "winuser.h", "winver.h", "verrsrc.h", "commctrl.h",
        "dlgs.h",    "richedit.h", "winnt.h",  "windef.h",   "wingdi.h",  "winnt.rh", "winuser.rh", "afxres.rc",
        "shellapi.h", "sdkddkver.h", "winsdkver.h"};
    // The whole name must match, so a header given with a folder in front is not taken for a
    // system one.
    return kHeaders.count(name) > 0;
}

// Reads the tokens of a script, running its preprocessor directives.
class Lexer {
public:
    // Grows in reading order over the script and its includes; each token carries the file and
    // line that errors are reported at.
    std::vector<Token> tokens;
    // Each macro defined by the script has an entry here, with an empty body if it takes
    // parameters, so that count() alone answers #ifdef for them.
    std::map<std::string, std::vector<Token>> macros;
    std::map<std::string, std::string> macroText;  // the replacement text, for #if
    std::set<std::string> functionMacros;          // defined with parameters: only #ifdef may use them

    Lexer()
    {
        // The resource compiler's own: scripts and headers test them.
        for (const char* name : {"RC_INVOKED", "_WIN32"}) {
            // The token body is empty but the text is "1": in a statement the name vanishes, while
            // in an #if it counts as true.
            macros[name] = {};
            macroText[name] = "1";
        }
    }

    // Reads one file to its end and appends its tokens. Called again by Directive for an include,
    // with that file's own path and folder, so that errors name the right file and nested includes
    // are found beside it.
    void Run(const std::string& bytes, const std::string& file, const std::string& folder, int depth)
    {
        // Stops a header that includes itself without a guard: the script runs at depth 0,
        // includes down to depth 16 are read, and the next level fails.
        if (depth > 16)
            Fail(file, 1, "#include nests too deep");
        bool unicode = false;
        const std::string text = DecodeScript(bytes, &unicode);
        // Local to this call, so an #endif in an included file cannot close an #if of the file
        // that includes it.
        std::vector<Conditional> conditionals;
        std::istringstream in(text);
        std::string line;
        int number = 0;
        bool inComment = false;
        while (std::getline(in, line)) {
            ++number;
            // The text is split at \n alone, so the \r of a Windows line end has to go before the
            // test for a trailing backslash, which it would otherwise hide.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            // Lines continued with a backslash are one line.
            while (!line.empty() && line.back() == '\\') {
                std::string next;
                if (!std::getline(in, next))
                    break;
                // Joined lines still count one by one, so later errors keep their true line
                // numbers; a joined line itself is reported at the last line it was built from.
                ++number;
                if (!next.empty() && next.back() == '\r')
                    next.pop_back();
                line.pop_back();
                line += next;
            }
            if (!unicode && codePage_ != 65001)
                line = Utf8FromCodePage1252(line);
            std::size_t first = line.find_first_not_of(" \t");
            // Directives are handled before the Active test, because skipped text must still be
            // watched for the #else or #endif that ends it. Inside a block comment a leading # is
            // plain comment text.
            if (!inComment && first != std::string::npos && line[first] == '#') {
                Directive(line.substr(first + 1), file, folder, number, depth, conditionals);
                continue;
            }
            if (!Active(conditionals))
                continue;
            // inComment lives outside the loop, so a comment opened on this line keeps swallowing
            // text on the lines after it.
            TokenizeLine(line, file, number, &inComment);
        }
        // The last entry is the innermost open conditional, so the error points at the line where
        // that one began.
        if (!conditionals.empty())
            Fail(file, conditionals.back().line, "#if without #endif");
    }

private:
    // One #if, #ifdef or #ifndef that is still waiting for its #endif. At most one of its branches
    // is read.
    struct Conditional {
        bool active = false;       // this branch is being read
        bool taken = false;        // a branch of this #if was read already
        bool enclosing = false;    // the enclosing text is being read
        // Once set, a further #elif or #else of the same conditional is an error.
        bool sawElse = false;
        int line = 0;
    };

    // Looking at the innermost conditional is enough, because its `active` is set only when the
    // text around it is being read too.
    static bool Active(const std::vector<Conditional>& c) { return c.empty() || c.back().active; }

    // Works out an #if expression. Both callbacks accept the script's macros and the built-in
    // symbols, and a text the script gave a name wins over the built-in value.
    bool Evaluate(const std::string& expression, const std::string& file, int line)
    {
        // Owns the strings whose addresses the second callback returns. It lives as long as the
        // evaluation, and a std::map does not move its entries when others are added, so earlier
        // pointers stay valid.
        std::map<std::string, std::string> builtinText;
        ConditionResult r = EvaluateCondition(
            expression, [&](const std::string& name) { return macros.count(name) > 0 || BuiltinSymbols().count(name) > 0; },
            [&](const std::string& name) -> const std::string* {
                auto m = macroText.find(name);
                if (m != macroText.end())
                    return &m->second;
                auto b = BuiltinSymbols().find(name);
                if (b == BuiltinSymbols().end())
                    return nullptr;
                return &(builtinText[name] = std::to_string(b->second));
            });
        // Expressions that cannot be evaluated stop the compile instead of counting as false,
        // which would silently drop resources.
        if (!r.ok)
            Fail(file, line, "cannot evaluate #if " + Trim(expression) + ": " + r.error);
        return r.value != 0;
    }

    static std::string Trim(const std::string& s)
    {
        // When there is nothing but blanks, `a` is npos and the length computed from it would be
        // meaningless, hence the separate case.
        std::size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
        return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
    }

    // #pragma code_page(N): the code page of the 8-bit text that follows.
    void Pragma(const std::string& text, const std::string& file, int line)
    {
        std::string t = Trim(text);
        if (t.compare(0, 9, "code_page") != 0)
            return;  // other pragmas mean nothing to resources
        // For "code_page(65001)" the parentheses are at 9 and 15, so five characters from position
        // 10 are taken: "65001".
        std::size_t open = t.find('('), close = t.find(')');
        if (open == std::string::npos || close == std::string::npos || close < open)
            Fail(file, line, "#pragma code_page needs a code page in parentheses");
        std::string page = Trim(t.substr(open + 1, close - open - 1));
        if (page == "DEFAULT" || page == "1252")
            codePage_ = 1252;
        else if (page == "65001")
            codePage_ = 65001;
        else
            Fail(file, line, "code page " + page + " is not supported (1252 and 65001 are)");
    }

    // Carries out one directive; `rest` is the line after the #. The conditional directives come
    // first and run in skipped text as well, to keep the nesting right; the remaining ones take
    // effect only where text is being read.
    void Directive(const std::string& rest, const std::string& file, const std::string& folder, int line, int depth,
                   std::vector<Conditional>& conditionals)
    {
        std::istringstream in(rest);
        std::string word;
        in >> word;
        std::string tail;
        std::getline(in, tail);
        // Taken before any branch changes the stack: for a new conditional this is the state of
        // the text around it.
        const bool reading = Active(conditionals);
        if (word == "ifdef" || word == "ifndef") {
            std::istringstream names(tail);
            std::string name;
            names >> name;
            if (name.empty())
                Fail(file, line, "#" + word + " needs a macro name");
            bool defined = macros.count(name) || BuiltinSymbols().count(name);
            bool take = reading && (word == "ifdef" ? defined : !defined);
            // A conditional inside skipped text is pushed too, with `enclosing` false, so that its
            // own #endif does not close an outer one and none of its branches can become active.
            conditionals.push_back({take, take, reading, false, line});
        } else if (word == "if") {
            // The order of the operands matters: in skipped text the expression is not evaluated,
            // so an error in it does no harm.
            bool take = reading && Evaluate(tail, file, line);
            conditionals.push_back({take, take, reading, false, line});
        } else if (word == "elif") {
            if (conditionals.empty() || conditionals.back().sawElse)
                Fail(file, line, conditionals.empty() ? "#elif without #if" : "#elif after #else");
            Conditional& c = conditionals.back();
            // After #if 0, a first #elif 1 becomes active and sets `taken`; a second #elif 1 then
            // stays inactive and its expression is not even evaluated.
            c.active = c.enclosing && !c.taken && Evaluate(tail, file, line);
            c.taken = c.taken || c.active;
        } else if (word == "else") {
            if (conditionals.empty() || conditionals.back().sawElse)
                Fail(file, line, conditionals.empty() ? "#else without #if" : "#else after #else");
            Conditional& c = conditionals.back();
            // Reads the #else branch only if no earlier branch was read and the surrounding text
            // is.
            c.active = c.enclosing && !c.taken;
            c.taken = true;
            c.sawElse = true;
        } else if (word == "endif") {
            if (conditionals.empty())
                Fail(file, line, "#endif without #if");
            conditionals.pop_back();
        } else if (!reading) {
            // In skipped text even #error and unknown directives are passed over.
            return;
        } else if (word == "define") {
            std::size_t start = tail.find_first_not_of(" \t");
            // For the tail " IDD_MAIN 101" start is 1 and end is 9, giving the name IDD_MAIN and
            // the value " 101". With no value after the name, end is npos and the body is empty.
            std::size_t end = start == std::string::npos ? start : tail.find_first_not_of(
                "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_", start);
            std::string name = start == std::string::npos ? "" : tail.substr(start, end - start);
            if (name.empty())
                Fail(file, line, "#define needs a name");
            std::string value = end == std::string::npos ? "" : tail.substr(end);
            // Only a parenthesis directly after the name opens a parameter list. In "#define X
            // (1)" the value starts with a space, so X is an ordinary macro.
            if (!value.empty() && value[0] == '(') {
                functionMacros.insert(name);  // parameters: known as defined, not expanded
                macros[name] = {};
                // Removes the text of an earlier plain definition, so that an #if does not go on
                // using the old value.
                macroText.erase(name);
                return;
            }
            // The body goes through a lexer of its own, so its tokens become the macro's and not
            // the script's. It gets the macros known so far: names among them are replaced right
            // now, and names defined later are replaced when the macro is used.
            Lexer sub;
            sub.macros = macros;
            sub.functionMacros = functionMacros;
            bool comment = false;
            sub.TokenizeLine(value, file, line, &comment);
            macros[name] = sub.tokens;
            // The raw text is kept because conditions are evaluated from text, not from tokens.
            macroText[name] = value;
            // A name that had parameters before is an ordinary macro from here on, and statements
            // may use it again.
            functionMacros.erase(name);
        } else if (word == "undef") {
            std::string name = Trim(tail);
            macros.erase(name);
            macroText.erase(name);
            functionMacros.erase(name);
        } else if (word == "include") {
            const std::string& target = tail;
            std::size_t a = target.find_first_of("\"<");
            if (a == std::string::npos)
                Fail(file, line, "#include needs a file name");
            // The opening character decides which closing one to look for, and later whether a
            // file that cannot be read is an error.
            char close = target[a] == '"' ? '"' : '>';
            std::size_t b = target.find(close, a + 1);
            if (b == std::string::npos)
                Fail(file, line, "unterminated #include file name");
            std::string name = target.substr(a + 1, b - a - 1);
            std::string path = FindFile(folder, name);
            std::string text;
            // The system names are tested first, so a file of the same name beside the script is
            // not read. A name in angle brackets is also looked for in the script's folder, but it
            // is passed over if it cannot be read; a quoted one fails.
            if (!IsSystemHeader(name) && ReadFile(path, &text)) {
                // The included file's folder becomes the base for its own includes.
                Run(text, path, FolderOf(path), depth + 1);
            } else if (close == '"' && !IsSystemHeader(name)) {
                Fail(file, line, "cannot open include file '" + name + "'");
            }
            // <windows.h> and the other system headers: their symbols are built in.
        } else if (word == "pragma") {
            Pragma(tail, file, line);
        } else if (word == "line") {
        } else if (word == "error") {
            Fail(file, line, "#error" + tail);
        } else {
            Fail(file, line, "unknown directive #" + word);
        }
    }

public:
    // Splits one line into tokens and appends them. `inComment` is both input and output: it tells
    // whether the line starts within a block comment and is left set if one is still open at the
    // end.
    void TokenizeLine(const std::string& s, const std::string& file, int line, bool* inComment)
    {
        std::size_t i = 0;
        while (i < s.size()) {
            if (*inComment) {
                std::size_t end = s.find("*/", i);
                if (end == std::string::npos)
                    return;
                *inComment = false;
                i = end + 2;
                continue;
            }
            char c = s[i];
            if (std::isspace(static_cast<unsigned char>(c))) {
                ++i;
            } else if (s.compare(i, 2, "//") == 0) {
                return;
            } else if (s.compare(i, 2, "/*") == 0) {
                *inComment = true;
                i += 2;
            } else if (c == '"' || (c == 'L' && i + 1 < s.size() && s[i + 1] == '"')) {
                // The prefix L has to be recognised before the identifier branch, which would
                // otherwise take it as a name of one letter. Strings must end on the same joined
                // line.
                Token t{TokenType::String, {}, 0, file, line};
                if (c == 'L') {
                    t.wide = true;
                    ++i;
                }
                ++i;
                for (;;) {
                    if (i >= s.size())
                        Fail(file, line, "unterminated string");
                    char ch = s[i++];
                    if (ch == '"') {
                        // The doubled quote is checked before the string is ended, so "a""b" is
                        // the single text a"b and not two strings.
                        if (i < s.size() && s[i] == '"') {  // "" is a quote
                            t.text += '"';
                            ++i;
                            continue;
                        }
                        break;
                    }
                    if (ch == '\\' && i < s.size()) {
                        char e = s[i++];
                        switch (e) {
                        case 'n': t.text += '\n'; break;
                        case 't': t.text += '\t'; break;
                        case 'r': t.text += '\r'; break;
                        case 'a': t.text += '\b'; break;  // rc writes \a as the right-align mark
                        // This puts a real zero into the text, so its length has to come from
                        // size(), not from a search for the terminator.
                        case '0': t.text += '\0'; break;
                        case '\\': t.text += '\\'; break;
                        case '"': t.text += '"'; break;
                        // An unknown escape keeps its backslash, so "res\icon.ico" comes through
                        // unchanged.
                        default:
                            t.text += '\\';
                            t.text += e;
                        }
                        continue;
                    }
                    t.text += ch;
                }
                tokens.push_back(t);
            } else if (std::isdigit(static_cast<unsigned char>(c))) {
                std::size_t start = i;
                // Takes letters as well, so hexadecimal digits and suffixes come along and a
                // malformed number such as 12xyz is reported whole, not split in two.
                while (i < s.size() && std::isalnum(static_cast<unsigned char>(s[i])))
                    ++i;
                std::string digits = s.substr(start, i - start);
                bool isLong = false;
                // Suffixes can be cut from the end without harming hexadecimal numbers, as L and U
                // are not hexadecimal digits. The first character is a decimal digit, so something
                // remains.
                while (!digits.empty() && (digits.back() == 'L' || digits.back() == 'l' || digits.back() == 'U' ||
                                           digits.back() == 'u')) {
                    isLong = isLong || digits.back() == 'L' || digits.back() == 'l';
                    digits.pop_back();
                }
                char* end = nullptr;
                // Base 0 follows the C prefixes: 0x10L gives 16 with isLong set, 010 gives 8. In
                // 08 the conversion stops at the 8, so `end` is not at the terminator and the
                // number is refused.
                unsigned long v = std::strtoul(digits.c_str(), &end, 0);
                if (*end)
                    Fail(file, line, "bad number '" + s.substr(start, i - start) + "'");
                Token t{TokenType::Number, digits, static_cast<long>(v), file, line};
                t.isLong = isLong;
                tokens.push_back(t);
            } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
                std::size_t start = i;
                while (i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '_'))
                    ++i;
                Token t{TokenType::Identifier, s.substr(start, i - start), 0, file, line};
                // Expand appends either the replacement or the token itself, so nothing is pushed
                // here.
                Expand(t, 0);
            } else if (std::string(",|(){}+-~").find(c) != std::string::npos) {
                // A sign is a token of its own: -1 becomes a Punct and a Number.
                tokens.push_back(Token{TokenType::Punct, std::string(1, c), 0, file, line});
                ++i;
            } else {
                Fail(file, line, std::string("unexpected character '") + c + "'");
            }
        }
    }

private:
    // Replaces a macro name by its body, as the C preprocessor does: a name is not expanded
    // again inside its own expansion, and one name may not grow past a bound (bodies that
    // name other macros twice would otherwise double with every level).
    void Expand(const Token& t, int depth)
    {
        // Fails on the name alone, whether or not parentheses follow, since no parameters were
        // recorded to expand it with.
        if (functionMacros.count(t.text))
            Fail(t.file, t.line, "'" + t.text + "' is a macro with parameters, which resource statements cannot use");
        // Only the script's macros are replaced. Built-in symbols such as WS_CHILD stay
        // identifiers in the token list.
        auto it = macros.find(t.text);
        if (it == macros.end() || depth > 16 || expanding.count(t.text)) {
            tokens.push_back(t);
            return;
        }
        if (depth == 0) {
            // Marks where the output of the outermost macro begins. Nested calls leave it alone,
            // so the bound covers the whole expansion and the error names the macro the script
            // used.
            expansionStart = tokens.size();
            expansionName = t.text;
        }
        // Tested on entering each macro, before its body is added; a body without further names
        // can therefore still carry the count past the bound.
        if (tokens.size() - expansionStart > kMaxExpansion)
            Fail(t.file, t.line, "the expansion of '" + expansionName + "' is too large");
        expanding.insert(t.text);
        // A copy is taken because file and line are overwritten with those of the place of use.
        // Errors then point at the statement, not at the #define, and the stored body stays as it
        // was.
        for (Token m : it->second) {
            m.file = t.file;
            m.line = t.line;
            if (m.type == TokenType::Identifier)
                Expand(m, depth + 1);
            else
                tokens.push_back(m);
        }
        // Blocks the name only inside its own body; later in the same expansion or script it may
        // be replaced again.
        expanding.erase(t.text);
    }

    // Counted in tokens, not characters.
    static constexpr std::size_t kMaxExpansion = 65536;
    int codePage_ = 1252;  // of 8-bit text; UTF-16 scripts have none
    // The names whose bodies are being expanded at this moment, from the outermost inwards.
    std::set<std::string> expanding;
    std::size_t expansionStart = 0;
    std::string expansionName;
};

}  // namespace

// Values for the names that the skipped system headers would define. In this code #if, #ifdef and
// #ifndef look them up. The table is built on the first call and shared by reference afterwards.
const std::map<std::string, long>& BuiltinSymbols()
{
    // If a name is entered twice, the map keeps the first value without complaint, so check before
    // adding one. Combined styles are given as their sum: DS_SHELLFONT, 0x48, is DS_SETFONT 0x40
    // with DS_FIXEDSYS 0x08.
    static const std::map<std::string, long> symbols = {
        {"WS_OVERLAPPED", WS_OVERLAPPED}, {"WS_POPUP", static_cast<long>(WS_POPUP)}, {"WS_CHILD", WS_CHILD},
        {"WS_MINIMIZE", WS_MINIMIZE}, {"WS_VISIBLE", WS_VISIBLE}, {"WS_DISABLED", WS_DISABLED},
        {"WS_CLIPSIBLINGS", WS_CLIPSIBLINGS}, {"WS_CLIPCHILDREN", WS_CLIPCHILDREN}, {"WS_MAXIMIZE", WS_MAXIMIZE},
        {"WS_CAPTION", WS_CAPTION}, {"WS_BORDER", WS_BORDER}, {"WS_DLGFRAME", WS_DLGFRAME},
        {"WS_VSCROLL", WS_VSCROLL}, {"WS_HSCROLL", WS_HSCROLL}, {"WS_SYSMENU", WS_SYSMENU},
        {"WS_THICKFRAME", WS_THICKFRAME}, {"WS_GROUP", WS_GROUP}, {"WS_TABSTOP", WS_TABSTOP},
        {"WS_MINIMIZEBOX", WS_MINIMIZEBOX}, {"WS_MAXIMIZEBOX", WS_MAXIMIZEBOX}, {"WS_SIZEBOX", WS_SIZEBOX},
        {"WS_OVERLAPPEDWINDOW", WS_OVERLAPPEDWINDOW}, {"WS_POPUPWINDOW", static_cast<long>(WS_POPUPWINDOW)},
        {"WS_EX_DLGMODALFRAME", WS_EX_DLGMODALFRAME}, {"WS_EX_NOPARENTNOTIFY", WS_EX_NOPARENTNOTIFY},
        {"WS_EX_TOPMOST", WS_EX_TOPMOST}, {"WS_EX_TRANSPARENT", WS_EX_TRANSPARENT},
        {"WS_EX_TOOLWINDOW", WS_EX_TOOLWINDOW}, {"WS_EX_WINDOWEDGE", WS_EX_WINDOWEDGE},
        {"WS_EX_CLIENTEDGE", WS_EX_CLIENTEDGE}, {"WS_EX_CONTEXTHELP", WS_EX_CONTEXTHELP},
        {"WS_EX_CONTROLPARENT", WS_EX_CONTROLPARENT}, {"WS_EX_STATICEDGE", WS_EX_STATICEDGE},
        {"WS_EX_APPWINDOW", WS_EX_APPWINDOW},
        {"DS_ABSALIGN", 0x01}, {"DS_SYSMODAL", 0x02}, {"DS_3DLOOK", 0x04}, {"DS_FIXEDSYS", 0x08},
        {"DS_NOFAILCREATE", 0x10}, {"DS_LOCALEDIT", 0x20}, {"DS_SETFONT", 0x40}, {"DS_MODALFRAME", 0x80},
        {"DS_NOIDLEMSG", 0x100}, {"DS_SETFOREGROUND", 0x200}, {"DS_CONTROL", 0x400}, {"DS_CENTER", 0x800},
        {"DS_CENTERMOUSE", 0x1000}, {"DS_CONTEXTHELP", 0x2000}, {"DS_SHELLFONT", 0x48},
        {"BS_PUSHBUTTON", 0x0}, {"BS_DEFPUSHBUTTON", 0x1}, {"BS_CHECKBOX", 0x2}, {"BS_AUTOCHECKBOX", 0x3},
        {"BS_RADIOBUTTON", 0x4}, {"BS_3STATE", 0x5}, {"BS_AUTO3STATE", 0x6}, {"BS_GROUPBOX", 0x7},
        {"BS_USERBUTTON", 0x8}, {"BS_AUTORADIOBUTTON", 0x9}, {"BS_PUSHBOX", 0xA}, {"BS_OWNERDRAW", 0xB},
        {"BS_TYPEMASK", 0xF}, {"BS_LEFTTEXT", 0x20}, {"BS_RIGHTBUTTON", 0x20}, {"BS_TEXT", 0x0},
        {"BS_ICON", 0x40}, {"BS_BITMAP", 0x80}, {"BS_LEFT", 0x100}, {"BS_RIGHT", 0x200}, {"BS_CENTER", 0x300},
        {"BS_TOP", 0x400}, {"BS_BOTTOM", 0x800}, {"BS_VCENTER", 0xC00}, {"BS_PUSHLIKE", 0x1000},
        {"BS_MULTILINE", 0x2000}, {"BS_NOTIFY", 0x4000}, {"BS_FLAT", 0x8000},
        {"SS_LEFT", 0x0}, {"SS_CENTER", 0x1}, {"SS_RIGHT", 0x2}, {"SS_ICON", 0x3}, {"SS_BLACKRECT", 0x4},
        {"SS_GRAYRECT", 0x5}, {"SS_WHITERECT", 0x6}, {"SS_BLACKFRAME", 0x7}, {"SS_GRAYFRAME", 0x8},
        {"SS_WHITEFRAME", 0x9}, {"SS_SIMPLE", 0xB}, {"SS_LEFTNOWORDWRAP", 0xC}, {"SS_OWNERDRAW", 0xD},
        {"SS_BITMAP", 0xE}, {"SS_ETCHEDHORZ", 0x10}, {"SS_ETCHEDVERT", 0x11}, {"SS_ETCHEDFRAME", 0x12},
        {"SS_NOPREFIX", 0x80}, {"SS_NOTIFY", 0x100}, {"SS_CENTERIMAGE", 0x200}, {"SS_RIGHTJUST", 0x400},
        {"SS_SUNKEN", 0x1000}, {"SS_ENDELLIPSIS", 0x4000}, {"SS_PATHELLIPSIS", 0x8000},
        {"SS_WORDELLIPSIS", 0xC000},
        {"ES_LEFT", 0x0}, {"ES_CENTER", 0x1}, {"ES_RIGHT", 0x2}, {"ES_MULTILINE", 0x4}, {"ES_UPPERCASE", 0x8},
        {"ES_LOWERCASE", 0x10}, {"ES_PASSWORD", 0x20}, {"ES_AUTOVSCROLL", 0x40}, {"ES_AUTOHSCROLL", 0x80},
        {"ES_NOHIDESEL", 0x100}, {"ES_OEMCONVERT", 0x400}, {"ES_READONLY", 0x800}, {"ES_WANTRETURN", 0x1000},
        {"ES_NUMBER", 0x2000},
        {"CBS_SIMPLE", 0x1}, {"CBS_DROPDOWN", 0x2}, {"CBS_DROPDOWNLIST", 0x3}, {"CBS_OWNERDRAWFIXED", 0x10},
        {"CBS_OWNERDRAWVARIABLE", 0x20}, {"CBS_AUTOHSCROLL", 0x40}, {"CBS_OEMCONVERT", 0x80}, {"CBS_SORT", 0x100},
        {"CBS_HASSTRINGS", 0x200}, {"CBS_NOINTEGRALHEIGHT", 0x400}, {"CBS_DISABLENOSCROLL", 0x800},
        {"CBS_UPPERCASE", 0x2000}, {"CBS_LOWERCASE", 0x4000},
        {"LBS_NOTIFY", 0x1}, {"LBS_SORT", 0x2}, {"LBS_NOREDRAW", 0x4}, {"LBS_MULTIPLESEL", 0x8},
        {"LBS_OWNERDRAWFIXED", 0x10}, {"LBS_OWNERDRAWVARIABLE", 0x20}, {"LBS_HASSTRINGS", 0x40},
        {"LBS_USETABSTOPS", 0x80}, {"LBS_NOINTEGRALHEIGHT", 0x100}, {"LBS_MULTICOLUMN", 0x200},
        {"LBS_WANTKEYBOARDINPUT", 0x400}, {"LBS_EXTENDEDSEL", 0x800}, {"LBS_DISABLENOSCROLL", 0x1000},
        {"LBS_NODATA", 0x2000}, {"LBS_NOSEL", 0x4000}, {"LBS_STANDARD", 0x00A00003},
        {"SBS_HORZ", 0x0}, {"SBS_VERT", 0x1},
        {"IDOK", 1}, {"IDCANCEL", 2}, {"IDABORT", 3}, {"IDRETRY", 4}, {"IDIGNORE", 5}, {"IDYES", 6}, {"IDNO", 7},
        {"IDCLOSE", 8}, {"IDHELP", 9}, {"IDC_STATIC", -1},
        {"VK_BACK", VK_BACK}, {"VK_TAB", VK_TAB}, {"VK_CLEAR", VK_CLEAR}, {"VK_RETURN", VK_RETURN},
        {"VK_SHIFT", VK_SHIFT}, {"VK_CONTROL", VK_CONTROL}, {"VK_MENU", VK_MENU}, {"VK_PAUSE", VK_PAUSE},
        {"VK_CAPITAL", VK_CAPITAL}, {"VK_ESCAPE", VK_ESCAPE}, {"VK_SPACE", VK_SPACE}, {"VK_PRIOR", VK_PRIOR},
        {"VK_NEXT", VK_NEXT}, {"VK_END", VK_END}, {"VK_HOME", VK_HOME}, {"VK_LEFT", VK_LEFT}, {"VK_UP", VK_UP},
        {"VK_RIGHT", VK_RIGHT}, {"VK_DOWN", VK_DOWN}, {"VK_INSERT", VK_INSERT}, {"VK_DELETE", VK_DELETE},
        {"VK_HELP", VK_HELP}, {"VK_F1", VK_F1}, {"VK_F2", VK_F2}, {"VK_F3", VK_F3}, {"VK_F4", VK_F4},
        {"VK_F5", VK_F5}, {"VK_F6", VK_F6}, {"VK_F7", VK_F7}, {"VK_F8", VK_F8}, {"VK_F9", VK_F9},
        {"VK_F10", VK_F10}, {"VK_F11", VK_F11}, {"VK_F12", VK_F12}, {"VK_NUMPAD0", VK_NUMPAD0},
        {"VK_MULTIPLY", VK_MULTIPLY}, {"VK_ADD", VK_ADD}, {"VK_SUBTRACT", VK_SUBTRACT}, {"VK_DECIMAL", VK_DECIMAL},
        {"VK_DIVIDE", VK_DIVIDE},
        // Languages, for LANGUAGE statements.
        {"LANG_NEUTRAL", 0x00}, {"LANG_CHINESE", 0x04}, {"LANG_GERMAN", 0x07}, {"LANG_ENGLISH", 0x09},
        {"LANG_SPANISH", 0x0A}, {"LANG_FRENCH", 0x0C}, {"LANG_ITALIAN", 0x10}, {"LANG_JAPANESE", 0x11},
        {"LANG_KOREAN", 0x12}, {"LANG_DUTCH", 0x13}, {"LANG_POLISH", 0x15}, {"LANG_PORTUGUESE", 0x16},
        {"LANG_RUSSIAN", 0x19}, {"LANG_SWEDISH", 0x1D}, {"SUBLANG_NEUTRAL", 0x00}, {"SUBLANG_DEFAULT", 0x01},
        {"SUBLANG_SYS_DEFAULT", 0x02}, {"SUBLANG_ENGLISH_US", 0x01}, {"SUBLANG_ENGLISH_UK", 0x02},
        {"SUBLANG_GERMAN", 0x01}, {"SUBLANG_FRENCH", 0x01}, {"SUBLANG_SPANISH", 0x01},
        {"SUBLANG_CHINESE_SIMPLIFIED", 0x02}, {"SUBLANG_JAPANESE_JAPAN", 0x01},
        // Version information.
        {"VS_VERSION_INFO", 1}, {"VS_FFI_FILEFLAGSMASK", 0x3F}, {"VS_FF_DEBUG", 0x01}, {"VS_FF_PRERELEASE", 0x02},
        {"VS_FF_PATCHED", 0x04}, {"VS_FF_PRIVATEBUILD", 0x08}, {"VS_FF_INFOINFERRED", 0x10},
        {"VS_FF_SPECIALBUILD", 0x20}, {"VOS_UNKNOWN", 0}, {"VOS_DOS", 0x10000}, {"VOS_NT", 0x40000},
        {"VOS__WINDOWS32", 4}, {"VOS_DOS_WINDOWS32", 0x10004}, {"VOS_NT_WINDOWS32", 0x40004},
        {"VFT_UNKNOWN", 0}, {"VFT_APP", 1}, {"VFT_DLL", 2}, {"VFT_DRV", 3}, {"VFT_FONT", 4}, {"VFT_STATIC_LIB", 7},
        {"VFT2_UNKNOWN", 0},
        // Resource types that scripts name, and the manifest's id.
        {"RT_CURSOR", 1}, {"RT_BITMAP", 2}, {"RT_ICON", 3}, {"RT_MENU", 4}, {"RT_DIALOG", 5}, {"RT_STRING", 6},
        {"RT_FONTDIR", 7}, {"RT_FONT", 8}, {"RT_ACCELERATOR", 9}, {"RT_RCDATA", 10}, {"RT_MESSAGETABLE", 11},
        {"RT_GROUP_CURSOR", 12}, {"RT_GROUP_ICON", 14}, {"RT_VERSION", 16}, {"RT_DLGINCLUDE", 17},
        {"RT_PLUGPLAY", 19}, {"RT_VXD", 20}, {"RT_ANICURSOR", 21}, {"RT_ANIICON", 22}, {"RT_HTML", 23},
        {"RT_MANIFEST", 24}, {"CREATEPROCESS_MANIFEST_RESOURCE_ID", 1}, {"ISOLATIONAWARE_MANIFEST_RESOURCE_ID", 2},
    };
    return symbols;
}

// Never returns, which lets callers go on without an else after a failed check. The text has the
// form CompileResult::error promises, such as app.rc(12): error: unterminated string.
[[noreturn]] void Fail(const std::string& file, int line, const std::string& message)
{
    throw CompileError{file + "(" + std::to_string(line) + "): error: " + message};
}

// "res/app.rc" gives "res" and "app.rc" gives ".". "/app.rc" gives an empty folder, which FindFile
// turns back into a path from the root by adding the slash.
std::string FolderOf(const std::string& path)
{
    auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// A file a script names, relative to the script's folder unless absolute, with '\' as a
// separator and any letter case, as the Windows tools find it.
std::string FindFile(const std::string& folder, const std::string& name)
{
    // Testing for an empty name first keeps name[0] meaningful.
    const bool absolute = !name.empty() && (name[0] == '/' || name[0] == '\\');
    return kernel::ResolvePathCase(absolute ? name : folder + "/" + name);
}

// Reads a whole file as bytes. Use `out` only when the result is true: a file over the limit
// leaves its first part there, and one that cannot be opened leaves the old content.
bool ReadFile(const std::string& path, std::string* out)
{
    // Only regular files, and not without bound: a script is small text, an icon small.
    std::error_code error;
    // With the error_code argument a missing file gives false here instead of an exception.
    if (!std::filesystem::is_regular_file(path, error))
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    // 16 MiB, or 16777216 bytes; a file of exactly that size is still accepted.
    constexpr std::size_t kLimit = 16u << 20;
    out->clear();
    char buffer[65536];
    // The last block is usually short, which makes read() fail although bytes arrived, so gcount()
    // is asked as well. A file of 70000 bytes comes as 65536 and then 4464; the next read brings
    // none and ends the loop.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        out->append(buffer, static_cast<std::size_t>(in.gcount()));
        // Checked after each block, so an endless or growing file is given up at most one block
        // past the limit.
        if (out->size() > kLimit)
            return false;
    }
    return true;
}

// Each call starts with a fresh Lexer, so macros and the code page of one script do not reach the
// next. `folder` is the base for the script's own includes.
std::vector<Token> Preprocess(const std::string& bytes, const std::string& file, const std::string& folder)
{
    Lexer lexer;
    lexer.Run(bytes, file, folder, 0);
    // A member of a local object is not moved by a plain return, so without std::move the whole
    // list would be copied.
    return std::move(lexer.tokens);
}

}  // namespace platform::rc
