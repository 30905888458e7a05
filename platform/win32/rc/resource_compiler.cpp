#include "win32/rc/resource_compiler.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "win32/kernel/path_case.h"
#include "win32/kernel/unicode.h"
#include "win32/rc/condition.h"
#include "winuser.h"

namespace platform::rc {

namespace {

// Symbols a script may use without defining them: the documented values of the window,
// dialog and control styles, the dialog command ids and the virtual keys.
const std::map<std::string, long>& BuiltinSymbols()
{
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

enum class TokenType { Number, String, Identifier, Punct, End };

struct Token {
    TokenType type = TokenType::End;
    std::string text;  // identifier, punctuation, or the decoded string (UTF-8)
    long value = 0;
    std::string file;
    int line = 0;
    bool wide = false;    // an L"..." string
    bool isLong = false;  // a number with an L suffix
};

struct CompileError {
    std::string message;
};

[[noreturn]] void Fail(const std::string& file, int line, const std::string& message)
{
    throw CompileError{file + "(" + std::to_string(line) + "): error: " + message};
}

std::string FolderOf(const std::string& path)
{
    auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// A file a script names, relative to the script's folder unless absolute, with '\' as a
// separator and any letter case, as the Windows tools find it.
std::string FindFile(const std::string& folder, const std::string& name)
{
    const bool absolute = !name.empty() && (name[0] == '/' || name[0] == '\\');
    return kernel::ResolvePathCase(absolute ? name : folder + "/" + name);
}

bool ReadFile(const std::string& path, std::string* out)
{
    // Only regular files, and not without bound: a script is small text, an icon small.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    constexpr std::size_t kLimit = 16u << 20;
    out->clear();
    char buffer[65536];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        out->append(buffer, static_cast<std::size_t>(in.gcount()));
        if (out->size() > kLimit)
            return false;
    }
    return true;
}

// A script's text as UTF-8. The usual IDE saves scripts as UTF-16LE with a byte-order
// mark; UTF-8 with a mark is taken too, and UTF-16LE without one is recognised by its
// zero high bytes. `unicode` tells the caller that #pragma code_page does not apply.
std::string DecodeScript(const std::string& bytes, bool* unicode)
{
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
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE)
        return utf16(2, false);
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE && static_cast<unsigned char>(bytes[1]) == 0xFF)
        return utf16(2, true);
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        return bytes.substr(3);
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
    for (unsigned char c : line) {
        char32_t code = c;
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
    for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    static const std::set<std::string> kHeaders = {
        "windows.h", "winres.h",   "afxres.h", "winresrc.h", "winuser.h", "winver.h", "verrsrc.h", "commctrl.h",
        "dlgs.h",    "richedit.h", "winnt.h",  "windef.h",   "wingdi.h",  "winnt.rh", "winuser.rh", "afxres.rc",
        "shellapi.h", "sdkddkver.h", "targetver.h"};
    return kHeaders.count(name) > 0;
}

// Reads the tokens of a script, running its preprocessor directives.
class Lexer {
public:
    std::vector<Token> tokens;
    std::map<std::string, std::vector<Token>> macros;
    std::map<std::string, std::string> macroText;  // the replacement text, for #if
    std::set<std::string> functionMacros;          // defined with parameters: only #ifdef may use them

    Lexer()
    {
        // The resource compiler's own: scripts and headers test them.
        for (const char* name : {"RC_INVOKED", "_WIN32"}) {
            macros[name] = {};
            macroText[name] = "1";
        }
    }

    void Run(const std::string& bytes, const std::string& file, const std::string& folder, int depth)
    {
        if (depth > 16)
            Fail(file, 1, "#include nests too deep");
        bool unicode = false;
        const std::string text = DecodeScript(bytes, &unicode);
        std::vector<Conditional> conditionals;
        std::istringstream in(text);
        std::string line;
        int number = 0;
        bool inComment = false;
        while (std::getline(in, line)) {
            ++number;
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            // Lines continued with a backslash are one line.
            while (!line.empty() && line.back() == '\\') {
                std::string next;
                if (!std::getline(in, next))
                    break;
                ++number;
                if (!next.empty() && next.back() == '\r')
                    next.pop_back();
                line.pop_back();
                line += next;
            }
            if (!unicode && codePage_ != 65001)
                line = Utf8FromCodePage1252(line);
            std::size_t first = line.find_first_not_of(" \t");
            if (!inComment && first != std::string::npos && line[first] == '#') {
                Directive(line.substr(first + 1), file, folder, number, depth, conditionals);
                continue;
            }
            if (!Active(conditionals))
                continue;
            TokenizeLine(line, file, number, &inComment);
        }
        if (!conditionals.empty())
            Fail(file, conditionals.back().line, "#if without #endif");
    }

private:
    struct Conditional {
        bool active = false;       // this branch is being read
        bool taken = false;        // a branch of this #if was read already
        bool enclosing = false;    // the enclosing text is being read
        bool sawElse = false;
        int line = 0;
    };

    static bool Active(const std::vector<Conditional>& c) { return c.empty() || c.back().active; }

    bool Evaluate(const std::string& expression, const std::string& file, int line)
    {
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
        if (!r.ok)
            Fail(file, line, "cannot evaluate #if " + Trim(expression) + ": " + r.error);
        return r.value != 0;
    }

    static std::string Trim(const std::string& s)
    {
        std::size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
        return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
    }

    // #pragma code_page(N): the code page of the 8-bit text that follows.
    void Pragma(const std::string& text, const std::string& file, int line)
    {
        std::string t = Trim(text);
        if (t.compare(0, 9, "code_page") != 0)
            return;  // other pragmas mean nothing to resources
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

    void Directive(const std::string& rest, const std::string& file, const std::string& folder, int line, int depth,
                   std::vector<Conditional>& conditionals)
    {
        std::istringstream in(rest);
        std::string word;
        in >> word;
        std::string tail;
        std::getline(in, tail);
        const bool reading = Active(conditionals);
        if (word == "ifdef" || word == "ifndef") {
            std::istringstream names(tail);
            std::string name;
            names >> name;
            if (name.empty())
                Fail(file, line, "#" + word + " needs a macro name");
            bool defined = macros.count(name) || BuiltinSymbols().count(name);
            bool take = reading && (word == "ifdef" ? defined : !defined);
            conditionals.push_back({take, take, reading, false, line});
        } else if (word == "if") {
            bool take = reading && Evaluate(tail, file, line);
            conditionals.push_back({take, take, reading, false, line});
        } else if (word == "elif") {
            if (conditionals.empty() || conditionals.back().sawElse)
                Fail(file, line, conditionals.empty() ? "#elif without #if" : "#elif after #else");
            Conditional& c = conditionals.back();
            c.active = c.enclosing && !c.taken && Evaluate(tail, file, line);
            c.taken = c.taken || c.active;
        } else if (word == "else") {
            if (conditionals.empty() || conditionals.back().sawElse)
                Fail(file, line, conditionals.empty() ? "#else without #if" : "#else after #else");
            Conditional& c = conditionals.back();
            c.active = c.enclosing && !c.taken;
            c.taken = true;
            c.sawElse = true;
        } else if (word == "endif") {
            if (conditionals.empty())
                Fail(file, line, "#endif without #if");
            conditionals.pop_back();
        } else if (!reading) {
            return;
        } else if (word == "define") {
            std::size_t start = tail.find_first_not_of(" \t");
            std::size_t end = start == std::string::npos ? start : tail.find_first_not_of(
                "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_", start);
            std::string name = start == std::string::npos ? "" : tail.substr(start, end - start);
            if (name.empty())
                Fail(file, line, "#define needs a name");
            std::string value = end == std::string::npos ? "" : tail.substr(end);
            if (!value.empty() && value[0] == '(') {
                functionMacros.insert(name);  // parameters: known as defined, not expanded
                macros[name] = {};
                macroText.erase(name);
                return;
            }
            Lexer sub;
            sub.macros = macros;
            sub.functionMacros = functionMacros;
            bool comment = false;
            sub.TokenizeLine(value, file, line, &comment);
            macros[name] = sub.tokens;
            macroText[name] = value;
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
            char close = target[a] == '"' ? '"' : '>';
            std::size_t b = target.find(close, a + 1);
            if (b == std::string::npos)
                Fail(file, line, "unterminated #include file name");
            std::string name = target.substr(a + 1, b - a - 1);
            std::string path = FindFile(folder, name);
            std::string text;
            if (!IsSystemHeader(name) && ReadFile(path, &text)) {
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
                        case '0': t.text += '\0'; break;
                        case '\\': t.text += '\\'; break;
                        case '"': t.text += '"'; break;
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
                while (i < s.size() && std::isalnum(static_cast<unsigned char>(s[i])))
                    ++i;
                std::string digits = s.substr(start, i - start);
                bool isLong = false;
                while (!digits.empty() && (digits.back() == 'L' || digits.back() == 'l' || digits.back() == 'U' ||
                                           digits.back() == 'u')) {
                    isLong = isLong || digits.back() == 'L' || digits.back() == 'l';
                    digits.pop_back();
                }
                char* end = nullptr;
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
                Expand(t, 0);
            } else if (std::string(",|(){}+-~").find(c) != std::string::npos) {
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
        if (functionMacros.count(t.text))
            Fail(t.file, t.line, "'" + t.text + "' is a macro with parameters, which resource statements cannot use");
        auto it = macros.find(t.text);
        if (it == macros.end() || depth > 16 || expanding.count(t.text)) {
            tokens.push_back(t);
            return;
        }
        if (depth == 0) {
            expansionStart = tokens.size();
            expansionName = t.text;
        }
        if (tokens.size() - expansionStart > kMaxExpansion)
            Fail(t.file, t.line, "the expansion of '" + expansionName + "' is too large");
        expanding.insert(t.text);
        for (Token m : it->second) {
            m.file = t.file;
            m.line = t.line;
            if (m.type == TokenType::Identifier)
                Expand(m, depth + 1);
            else
                tokens.push_back(m);
        }
        expanding.erase(t.text);
    }

    static constexpr std::size_t kMaxExpansion = 65536;
    int codePage_ = 1252;  // of 8-bit text; UTF-16 scripts have none
    std::set<std::string> expanding;
    std::size_t expansionStart = 0;
    std::string expansionName;
};

// Little-endian binary building.
class Writer {
public:
    std::vector<std::uint8_t> bytes;
    void Byte(unsigned v) { bytes.push_back(static_cast<std::uint8_t>(v)); }
    void Word(unsigned v)
    {
        Byte(v & 0xFF);
        Byte((v >> 8) & 0xFF);
    }
    void Dword(std::uint32_t v)
    {
        Word(v & 0xFFFF);
        Word(v >> 16);
    }
    void Text(const std::string& s)  // NUL-terminated UTF-16 from the script's UTF-8
    {
        Chars(s);
        Word(0);
    }
    void Chars(const std::string& s)  // UTF-16 without a terminator
    {
        for (char16_t c : kernel::Utf16FromWide(kernel::WideFromUtf8(s)))
            Word(c);
    }
    void Align4()
    {
        while (bytes.size() % 4)
            Byte(0);
    }
};

class Parser {
public:
    Parser(std::vector<Token> tokens, std::string folder) : tokens_(std::move(tokens)), folder_(std::move(folder)) {}

    std::vector<Resource> Run()
    {
        while (Peek().type != TokenType::End)
            Statement();
        StringBlocks();
        return std::move(resources_);
    }

private:
    const Token& Peek(std::size_t ahead = 0) const
    {
        static const Token end;
        return pos_ + ahead < tokens_.size() ? tokens_[pos_ + ahead] : end;
    }
    const Token& Next()
    {
        const Token& t = Peek();
        if (pos_ < tokens_.size())
            ++pos_;
        return t;
    }
    [[noreturn]] void Error(const std::string& message) const
    {
        const Token& t = Peek().type == TokenType::End && !tokens_.empty() ? tokens_.back() : Peek();
        Fail(t.file.empty() ? "<script>" : t.file, t.line, message);
    }
    bool IsWord(const char* word, std::size_t ahead = 0) const
    {
        const Token& t = Peek(ahead);
        return t.type == TokenType::Identifier && t.text == word;
    }
    bool IsPunct(const char* p) const { return Peek().type == TokenType::Punct && Peek().text == p; }
    bool Accept(const char* p)
    {
        if (IsPunct(p)) {
            Next();
            return true;
        }
        return false;
    }
    void Expect(const char* p)
    {
        if (!Accept(p))
            Error(std::string("expected '") + p + "'");
    }
    bool AcceptBegin()
    {
        if (IsWord("BEGIN") || IsPunct("{")) {
            Next();
            return true;
        }
        return false;
    }
    void ExpectBegin()
    {
        if (!AcceptBegin())
            Error("expected BEGIN or '{'");
    }
    bool AcceptEnd()
    {
        if (IsWord("END") || IsPunct("}")) {
            Next();
            return true;
        }
        return false;
    }
    std::string ExpectString()
    {
        if (Peek().type != TokenType::String)
            Error("expected a string");
        return Next().text;
    }

    // primary -> number | symbol | '(' expr ')' | '-' primary | '~' primary
    long Primary()
    {
        const Token& t = Peek();
        if (t.type == TokenType::Number)
            return Next().value;
        if (Accept("("))
        {
            long v = Expression();
            Expect(")");
            return v;
        }
        if (Accept("-"))
            return -Primary();
        if (Accept("~"))
            return ~Primary();
        if (t.type == TokenType::Identifier) {
            auto it = BuiltinSymbols().find(t.text);
            if (it == BuiltinSymbols().end())
                Error("undefined symbol '" + t.text + "'");
            Next();
            return it->second;
        }
        Error("expected a number or a symbol");
    }

    // expr -> primary (('|' | '+' | '-') primary)*
    long Expression()
    {
        long v = Primary();
        for (;;) {
            if (Accept("|"))
                v |= Primary();
            else if (Accept("+"))
                v += Primary();
            else if (IsPunct("-")) {
                Next();
                v -= Primary();
            } else
                return v;
        }
    }

    // style -> ['NOT'] primary (('|') ['NOT'] primary)*: bits to set and bits to clear
    std::uint32_t Style(std::uint32_t defaults)
    {
        std::uint32_t set = 0, clear = 0;
        do {
            bool negate = false;
            if (IsWord("NOT")) {
                Next();
                negate = true;
            }
            auto v = static_cast<std::uint32_t>(Primary());
            (negate ? clear : set) |= v;
        } while (Accept("|"));
        return (defaults | set) & ~clear;
    }

    // A resource name: a number, an id expression, or a bare name.
    void Name(Resource* r)
    {
        const Token& t = Peek();
        if (t.type == TokenType::Identifier && !BuiltinSymbols().count(t.text)) {
            for (char c : Next().text)
                r->name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            return;
        }
        if (t.type == TokenType::String) {
            for (char c : Next().text)
                r->name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            return;
        }
        long v = Expression();
        if (v <= 0 || v > 0xFFFF)
            Error("resource number out of range");
        r->id = static_cast<std::uint16_t>(v);
    }

    void SkipMemoryOptions()
    {
        static const char* options[] = {"DISCARDABLE", "MOVEABLE", "FIXED", "PURE", "IMPURE", "PRELOAD", "LOADONCALL"};
        for (bool again = true; again;) {
            again = false;
            for (const char* o : options)
                if (IsWord(o)) {
                    Next();
                    again = true;
                }
        }
    }

    // The statements that may follow a resource's type, before its body. The program has
    // one language, so LANGUAGE, like the memory options, changes nothing.
    void ResourceOptions()
    {
        for (;;) {
            SkipMemoryOptions();
            if (IsWord("LANGUAGE")) {
                Next();
                Expression();
                Expect(",");
                Expression();
            } else if (IsWord("CHARACTERISTICS") || IsWord("VERSION")) {
                Next();
                Expression();
            } else {
                return;
            }
        }
    }

    void Statement()
    {
        if (IsWord("LANGUAGE")) {
            Next();
            Expression();
            Expect(",");
            Expression();
            return;
        }
        if (IsWord("STRINGTABLE")) {
            Next();
            StringTable();
            return;
        }
        Resource r;
        Name(&r);
        const Token& type = Peek();
        // A type by number (24, or a symbol such as RT_MANIFEST) holds raw data.
        if (type.type == TokenType::Number || (type.type == TokenType::Identifier && BuiltinSymbols().count(type.text) &&
                                              type.text.compare(0, 3, "RT_") == 0)) {
            long id = Expression();
            if (id <= 0 || id > 0xFFFF)
                Error("resource type number out of range");
            r.typeId = static_cast<std::uint16_t>(id);
            ResourceOptions();
            RawData(r);
            return;
        }
        if (type.type != TokenType::Identifier)
            Error("expected a resource type");
        std::string kind = Next().text;
        ResourceOptions();
        if (kind == "ICON")
            Icon(r);
        else if (kind == "MENU")
            Menu(r);
        else if (kind == "ACCELERATORS")
            Accelerators(r);
        else if (kind == "DIALOG" || kind == "DIALOGEX")
            Dialog(r, kind == "DIALOGEX");
        else if (kind == "VERSIONINFO")
            VersionInfo(r);
        else if (kind == "BITMAP")
            Bitmap(r);
        else if (kind == "RCDATA" || kind == "HTML" || kind == "MANIFEST") {
            r.typeId = kind == "RCDATA" ? 10 : kind == "HTML" ? 23 : 24;
            RawData(r);
        } else if (kind == "CURSOR" || kind == "MENUEX" || kind == "TOOLBAR" || kind == "MESSAGETABLE" ||
                   kind == "FONT" || kind == "ANICURSOR" || kind == "ANIICON") {
            Error("resource type " + kind + " is not supported");
        } else {
            // A type of the script's own naming (TEXTINCLUDE, DESIGNINFO, AFX_DIALOG_LAYOUT...).
            for (char c : kind)
                r.typeName += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            RawData(r);
        }
    }

    // stringtable -> STRINGTABLE options BEGIN (id [','] string+)* END
    void StringTable()
    {
        ResourceOptions();
        ExpectBegin();
        while (!AcceptEnd()) {
            if (Peek().type == TokenType::End)
                Error("END expected to close the STRINGTABLE");
            long id = Expression();
            if (id < 0 || id > 0xFFFF)
                Error("string id out of range");
            Accept(",");
            std::string text = ExpectString();
            while (Peek().type == TokenType::String)  // adjacent strings join
                text += Next().text;
            if (!strings_.emplace(static_cast<std::uint16_t>(id), text).second)
                Error("string " + std::to_string(id) + " is defined twice");
        }
    }

    // The strings, as the RT_STRING resources hold them: blocks of 16 numbered id / 16 + 1,
    // each string its length and its UTF-16 characters, absent ones of length 0.
    void StringBlocks()
    {
        std::map<unsigned, std::vector<const std::string*>> blocks;
        for (const auto& [id, text] : strings_) {
            auto& block = blocks[id / 16u + 1u];
            block.resize(16, nullptr);
            block[id % 16u] = &text;
        }
        for (const auto& [number, block] : blocks) {
            Resource r;
            r.typeId = 6;  // RT_STRING
            r.id = static_cast<std::uint16_t>(number);
            Writer w;
            for (const std::string* text : block) {
                Writer chars;
                if (text)
                    chars.Chars(*text);
                w.Word(static_cast<unsigned>(chars.bytes.size() / 2));
                w.bytes.insert(w.bytes.end(), chars.bytes.begin(), chars.bytes.end());
            }
            r.data = w.bytes;
            resources_.push_back(r);
        }
    }

    // raw -> string (a file name) | BEGIN (number | string) ([','] (number | string))* END
    // Numbers are WORDs, or DWORDs with an L suffix; strings are their bytes (L"..." UTF-16),
    // without a terminator unless written in.
    void RawData(Resource r)
    {
        if (Peek().type == TokenType::String) {
            std::string file = Next().text;
            std::string data;
            if (!ReadFile(FindFile(folder_, file), &data))
                Error("cannot open file '" + file + "'");
            r.data.assign(data.begin(), data.end());
            resources_.push_back(r);
            return;
        }
        ExpectBegin();
        Writer w;
        while (!AcceptEnd()) {
            if (Peek().type == TokenType::End)
                Error("END expected to close the data");
            if (Peek().type == TokenType::String) {
                const Token& t = Next();
                if (t.wide)
                    w.Chars(t.text);
                else
                    w.bytes.insert(w.bytes.end(), t.text.begin(), t.text.end());
            } else {
                const bool dword = Peek().type == TokenType::Number && Peek().isLong;
                long v = Expression();
                if (dword)
                    w.Dword(static_cast<std::uint32_t>(v));
                else
                    w.Word(static_cast<unsigned>(v) & 0xFFFF);
            }
            Accept(",");
        }
        r.data = w.bytes;
        resources_.push_back(r);
    }

    // bitmap -> BITMAP file: the .bmp file without its 14-byte file header
    void Bitmap(Resource r)
    {
        std::string file = ExpectString();
        std::string data;
        if (!ReadFile(FindFile(folder_, file), &data))
            Error("cannot open bitmap file '" + file + "'");
        if (data.size() < 14 + 40 || data[0] != 'B' || data[1] != 'M')
            Error("'" + file + "' is not a bitmap file");
        r.typeId = 2;  // RT_BITMAP
        r.data.assign(data.begin() + 14, data.end());
        resources_.push_back(r);
    }

    // versioninfo -> VERSIONINFO fixed* BEGIN block* END, where fixed is FILEVERSION a,b,c,d,
    // PRODUCTVERSION a,b,c,d or FILEFLAGSMASK, FILEFLAGS, FILEOS, FILETYPE, FILESUBTYPE n;
    // block -> BLOCK string BEGIN (block | VALUE string (',' (string | number))*)* END.
    // The resource is the VS_VERSIONINFO tree: each node its length, value length, type
    // (1 text, 0 binary), UTF-16 key, then its value and its children, DWORD-aligned.
    void VersionInfo(Resource r)
    {
        r.typeId = 16;  // RT_VERSION
        std::uint32_t fixed[13] = {0xFEEF04BD, 0x00010000};
        auto version = [&](int at) {
            unsigned parts[4] = {};
            for (int i = 0; i < 4; ++i) {
                parts[i] = static_cast<unsigned>(Expression()) & 0xFFFF;
                if (i < 3 && !Accept(","))
                    break;
            }
            fixed[at] = parts[0] << 16 | parts[1];
            fixed[at + 1] = parts[2] << 16 | parts[3];
        };
        static const std::pair<const char*, int> kFields[] = {{"FILEFLAGSMASK", 6}, {"FILEFLAGS", 7}, {"FILEOS", 8},
                                                              {"FILETYPE", 9}, {"FILESUBTYPE", 10}};
        for (;;) {
            if (IsWord("FILEVERSION")) {
                Next();
                version(2);
                continue;
            }
            if (IsWord("PRODUCTVERSION")) {
                Next();
                version(4);
                continue;
            }
            bool field = false;
            for (const auto& [word, at] : kFields)
                if (IsWord(word)) {
                    Next();
                    fixed[at] = static_cast<std::uint32_t>(Expression());
                    field = true;
                }
            if (!field)
                break;
        }
        Writer value;
        for (std::uint32_t v : fixed)
            value.Dword(v);
        ExpectBegin();
        std::vector<std::uint8_t> children = VersionBlocks(0);
        r.data = VersionNode("VS_VERSION_INFO", value.bytes, static_cast<unsigned>(value.bytes.size()), 0, children);
        resources_.push_back(r);
    }

    static std::vector<std::uint8_t> VersionNode(const std::string& key, const std::vector<std::uint8_t>& value,
                                                 unsigned valueLength, unsigned type,
                                                 const std::vector<std::uint8_t>& children)
    {
        Writer w;
        w.Word(0);  // the length, filled in below
        w.Word(valueLength);
        w.Word(type);
        w.Text(key);
        w.Align4();
        w.bytes.insert(w.bytes.end(), value.begin(), value.end());
        if (!children.empty())
            w.Align4();
        w.bytes.insert(w.bytes.end(), children.begin(), children.end());
        w.bytes[0] = static_cast<std::uint8_t>(w.bytes.size() & 0xFF);
        w.bytes[1] = static_cast<std::uint8_t>(w.bytes.size() >> 8);
        return w.bytes;
    }

    std::vector<std::uint8_t> VersionBlocks(int depth)
    {
        if (depth > 8)
            Error("version blocks nest too deep");
        Writer out;
        while (!AcceptEnd()) {
            if (Peek().type == TokenType::End)
                Error("END expected to close the version block");
            out.Align4();
            if (IsWord("BLOCK")) {
                Next();
                std::string key = ExpectString();
                ExpectBegin();
                std::vector<std::uint8_t> children = VersionBlocks(depth + 1);
                auto node = VersionNode(key, {}, 0, 1, children);
                out.bytes.insert(out.bytes.end(), node.begin(), node.end());
            } else if (IsWord("VALUE")) {
                Next();
                std::string key = ExpectString();
                Writer value;
                bool text = false;
                unsigned length = 0;
                while (Accept(",")) {
                    if (Peek().type == TokenType::String) {
                        // A text value's length counts its characters and the terminator.
                        std::string s = Next().text;
                        while (!s.empty() && s.back() == '\0')
                            s.pop_back();
                        value.Text(s);
                        text = true;
                        length = static_cast<unsigned>(value.bytes.size() / 2);
                    } else {
                        const bool dword = Peek().type == TokenType::Number && Peek().isLong;
                        long v = Expression();
                        if (dword)
                            value.Dword(static_cast<std::uint32_t>(v));
                        else
                            value.Word(static_cast<unsigned>(v) & 0xFFFF);
                        length = static_cast<unsigned>(value.bytes.size());
                    }
                }
                auto node = VersionNode(key, value.bytes, length, text ? 1 : 0, {});
                out.bytes.insert(out.bytes.end(), node.begin(), node.end());
            } else {
                Error("expected BLOCK, VALUE or END");
            }
        }
        return out.bytes;
    }

    void Icon(Resource group)
    {
        std::string file = ExpectString();
        std::string path = FindFile(folder_, file);
        std::string data;
        if (!ReadFile(path, &data))
            Error("cannot open icon file '" + file + "'");
        auto u16 = [&](std::size_t at) {
            if (at + 2 > data.size())
                Error("icon file '" + file + "' is truncated");
            return static_cast<unsigned>(static_cast<unsigned char>(data[at]) | static_cast<unsigned char>(data[at + 1]) << 8);
        };
        auto u32 = [&](std::size_t at) { return static_cast<std::uint32_t>(u16(at) | u16(at + 2) << 16); };
        if (u16(0) != 0 || u16(2) != 1 || u16(4) == 0 || u16(4) > 64)
            Error("'" + file + "' is not an icon file");
        unsigned count = u16(4);
        group.typeId = 14;  // RT_GROUP_ICON
        Writer dir;
        dir.Word(0);
        dir.Word(1);
        dir.Word(count);
        for (unsigned i = 0; i < count; ++i) {
            std::size_t e = 6 + 16 * i;
            std::uint32_t size = u32(e + 8), offset = u32(e + 12);
            if (offset > data.size() || size > data.size() - offset || size < 40)
                Error("icon file '" + file + "' has an image outside the file");
            Resource image;
            image.typeId = 3;  // RT_ICON
            image.id = ++iconIds_;
            image.data.assign(data.begin() + offset, data.begin() + offset + size);
            resources_.push_back(image);
            for (int b = 0; b < 4; ++b)
                dir.Byte(static_cast<unsigned char>(data[e + b]));
            dir.Word(u16(e + 4));
            dir.Word(u16(e + 6));
            dir.Dword(size);
            dir.Word(image.id);
        }
        group.data = dir.bytes;
        resources_.push_back(group);
    }

    void Menu(Resource r)
    {
        r.typeId = 4;  // RT_MENU
        Writer w;
        w.Word(0);
        w.Word(0);
        ExpectBegin();
        MenuItems(w, 0);
        r.data = w.bytes;
        resources_.push_back(r);
    }

    unsigned MenuOptions()
    {
        unsigned flags = 0;
        for (;;) {
            Accept(",");
            if (IsWord("GRAYED"))
                flags |= MF_GRAYED_VALUE;
            else if (IsWord("INACTIVE"))
                flags |= MF_DISABLED_VALUE;
            else if (IsWord("CHECKED"))
                flags |= MF_CHECKED_VALUE;
            else if (IsWord("MENUBARBREAK"))
                flags |= 0x20;
            else if (IsWord("MENUBREAK"))
                flags |= 0x40;
            else if (IsWord("HELP"))
                flags |= 0x4000;
            else
                return flags;
            Next();
        }
    }

    // items -> (POPUP string options items | MENUITEM string ',' id options | MENUITEM SEPARATOR)* END
    void MenuItems(Writer& w, int depth)
    {
        if (depth > 16)
            Error("menus nest too deep");
        struct Item {
            bool popup;
            unsigned flags;
            unsigned id;
            std::string text;
            std::vector<std::uint8_t> children;
        };
        std::vector<Item> items;
        while (!AcceptEnd()) {
            if (Peek().type == TokenType::End)
                Error("END expected to close the menu");
            if (IsWord("POPUP")) {
                Next();
                Item it{true, 0x10, 0, ExpectString(), {}};
                it.flags |= MenuOptions();
                ExpectBegin();
                Writer sub;
                MenuItems(sub, depth + 1);
                it.children = sub.bytes;
                items.push_back(it);
            } else if (IsWord("MENUITEM")) {
                Next();
                if (IsWord("SEPARATOR")) {
                    Next();
                    items.push_back(Item{false, 0, 0, "", {}});
                    continue;
                }
                Item it{false, 0, 0, ExpectString(), {}};
                Expect(",");
                it.id = static_cast<unsigned>(Expression()) & 0xFFFF;
                it.flags |= MenuOptions();
                items.push_back(it);
            } else {
                Error("expected POPUP, MENUITEM or END");
            }
        }
        if (items.empty())
            Error("a menu needs at least one item");
        for (std::size_t i = 0; i < items.size(); ++i) {
            const Item& it = items[i];
            unsigned flags = it.flags | (i + 1 == items.size() ? 0x80u : 0u);  // MF_END on the last
            w.Word(flags);
            if (!it.popup)
                w.Word(it.id);
            w.Text(it.text);
            w.bytes.insert(w.bytes.end(), it.children.begin(), it.children.end());
        }
    }

    // entry -> event ',' id [',' VIRTKEY | ASCII] [',' ALT] [',' SHIFT] [',' CONTROL] [',' NOINVERT]
    void Accelerators(Resource r)
    {
        r.typeId = 9;  // RT_ACCELERATOR
        ExpectBegin();
        struct Entry {
            unsigned flags, key, id;
        };
        std::vector<Entry> entries;
        while (!AcceptEnd()) {
            if (Peek().type == TokenType::End)
                Error("END expected to close the accelerators");
            Entry e{0, 0, 0};
            bool fromString = false;
            if (Peek().type == TokenType::String) {
                std::string s = Next().text;
                fromString = true;
                if (s.size() == 2 && s[0] == '^') {
                    e.key = static_cast<unsigned>(std::toupper(static_cast<unsigned char>(s[1])) - '@');
                } else if (s.size() == 1) {
                    e.key = static_cast<unsigned char>(s[0]);
                } else {
                    Error("an accelerator string is one character or ^ and a letter");
                }
            } else {
                e.key = static_cast<unsigned>(Expression()) & 0xFFFF;
            }
            Expect(",");
            e.id = static_cast<unsigned>(Expression()) & 0xFFFF;
            while (Accept(",")) {
                const Token& o = Next();
                if (o.type != TokenType::Identifier)
                    Error("expected an accelerator option");
                if (o.text == "VIRTKEY")
                    e.flags |= FVIRTKEY;
                else if (o.text == "ASCII")
                    e.flags &= ~static_cast<unsigned>(FVIRTKEY);
                else if (o.text == "ALT")
                    e.flags |= FALT;
                else if (o.text == "SHIFT")
                    e.flags |= FSHIFT;
                else if (o.text == "CONTROL")
                    e.flags |= FCONTROL;
                else if (o.text == "NOINVERT")
                    e.flags |= FNOINVERT;
                else
                    Error("unknown accelerator option " + o.text);
            }
            if ((e.flags & FVIRTKEY) && fromString)
                e.key = static_cast<unsigned>(std::toupper(static_cast<int>(e.key)));
            if (!(e.flags & FVIRTKEY) && (e.flags & (FSHIFT | FCONTROL)))
                Error("SHIFT and CONTROL need VIRTKEY");
            entries.push_back(e);
        }
        Writer w;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            w.Word(entries[i].flags | (i + 1 == entries.size() ? 0x80u : 0u));
            w.Word(entries[i].key);
            w.Word(entries[i].id);
            w.Word(0);
        }
        r.data = w.bytes;
        resources_.push_back(r);
    }

    struct Control {
        std::uint32_t style = 0;
        std::uint32_t exStyle = 0;
        std::uint32_t helpId = 0;
        long x = 0, y = 0, cx = 0, cy = 0;
        long id = 0;
        std::uint16_t classAtom = 0;  // 0x80 Button ... 0x85 ComboBox, or 0 with className
        std::string className;
        bool textIsId = false;
        long textId = 0;
        std::string text;
    };

    void Coordinates(Control* c, bool size = true)
    {
        c->x = Expression();
        Expect(",");
        c->y = Expression();
        if (size) {
            Expect(",");
            c->cx = Expression();
            Expect(",");
            c->cy = Expression();
        }
    }

    // The trailing [',' style [',' exstyle [',' helpid]]] of a control statement.
    void TrailingStyles(Control* c, bool ex)
    {
        if (Accept(",")) {
            c->style = Style(c->style);
            if (Accept(",")) {
                c->exStyle = static_cast<std::uint32_t>(Expression());
                if (ex && Accept(","))
                    c->helpId = static_cast<std::uint32_t>(Expression());
            }
        }
    }

    Control ControlStatement(bool ex)
    {
        struct Kind {
            const char* word;
            std::uint16_t atom;
            std::uint32_t style;
            bool hasText;
        };
        static const Kind kinds[] = {
            {"LTEXT", 0x82, 0x0 | WS_GROUP, true},          {"RTEXT", 0x82, 0x2 | WS_GROUP, true},
            {"CTEXT", 0x82, 0x1 | WS_GROUP, true},          {"PUSHBUTTON", 0x80, 0x0 | WS_TABSTOP, true},
            {"DEFPUSHBUTTON", 0x80, 0x1 | WS_TABSTOP, true}, {"CHECKBOX", 0x80, 0x2 | WS_TABSTOP, true},
            {"AUTOCHECKBOX", 0x80, 0x3 | WS_TABSTOP, true}, {"RADIOBUTTON", 0x80, 0x4 | WS_TABSTOP, true},
            {"STATE3", 0x80, 0x5 | WS_TABSTOP, true},       {"AUTO3STATE", 0x80, 0x6 | WS_TABSTOP, true},
            {"GROUPBOX", 0x80, 0x7, true},                  {"AUTORADIOBUTTON", 0x80, 0x9 | WS_TABSTOP, true},
            {"EDITTEXT", 0x81, 0x0 | WS_BORDER | WS_TABSTOP, false},
            {"COMBOBOX", 0x85, 0x1 | WS_TABSTOP, false},    {"LISTBOX", 0x83, 0x1 | WS_BORDER, false},
            {"SCROLLBAR", 0x84, 0x0, false},
        };
        Control c;
        const std::string word = Next().text;
        if (word == "CONTROL") {
            // CONTROL text, id, class, style, x, y, cx, cy [, exstyle [, helpid]]
            ControlText(&c);
            Expect(",");
            c.id = Expression();
            Expect(",");
            if (Peek().type == TokenType::String) {
                c.className = Next().text;
                static const std::pair<const char*, std::uint16_t> atoms[] = {
                    {"BUTTON", 0x80}, {"EDIT", 0x81}, {"STATIC", 0x82}, {"LISTBOX", 0x83}, {"SCROLLBAR", 0x84},
                    {"COMBOBOX", 0x85}};
                std::string upper;
                for (char ch : c.className)
                    upper += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
                for (auto [name, atom] : atoms)
                    if (upper == name) {
                        c.classAtom = atom;
                        c.className.clear();
                    }
            } else {
                c.classAtom = static_cast<std::uint16_t>(Expression());
            }
            Expect(",");
            c.style = Style(WS_CHILD | WS_VISIBLE);
            Expect(",");
            Coordinates(&c);
            if (Accept(",")) {
                c.exStyle = static_cast<std::uint32_t>(Expression());
                if (ex && Accept(","))
                    c.helpId = static_cast<std::uint32_t>(Expression());
            }
            return c;
        }
        if (word == "ICON") {
            // ICON text, id, x, y [, cx, cy, style]
            ControlText(&c);
            Expect(",");
            c.id = Expression();
            Expect(",");
            c.classAtom = 0x82;
            c.style = WS_CHILD | WS_VISIBLE | 0x3;
            Coordinates(&c, false);
            if (Accept(",")) {
                c.cx = Expression();
                Expect(",");
                c.cy = Expression();
                TrailingStyles(&c, ex);
            }
            return c;
        }
        for (const Kind& k : kinds) {
            if (word != k.word)
                continue;
            c.classAtom = k.atom;
            c.style = WS_CHILD | WS_VISIBLE | k.style;
            if (k.hasText) {
                ControlText(&c);
                Expect(",");
            }
            c.id = Expression();
            Expect(",");
            Coordinates(&c);
            TrailingStyles(&c, ex);
            return c;
        }
        Error("unknown control statement " + word);
    }

    void ControlText(Control* c)
    {
        if (Peek().type == TokenType::String) {
            c->text = Next().text;
        } else {
            c->textIsId = true;
            c->textId = Expression();
        }
    }

    static void NameOrOrdinal(Writer& w, bool isOrdinal, unsigned ordinal, const std::string& text)
    {
        if (isOrdinal) {
            w.Word(0xFFFF);
            w.Word(ordinal);
        } else {
            w.Text(text);
        }
    }

    // dialog -> name DIALOG[EX] x, y, cx, cy [, helpid] options BEGIN controls END
    void Dialog(Resource r, bool ex)
    {
        r.typeId = 5;  // RT_DIALOG
        long x = Expression();
        Expect(",");
        long y = Expression();
        Expect(",");
        long cx = Expression();
        Expect(",");
        long cy = Expression();
        std::uint32_t helpId = 0;
        if (ex && Accept(","))
            helpId = static_cast<std::uint32_t>(Expression());
        std::uint32_t style = static_cast<std::uint32_t>(WS_POPUP | WS_BORDER | WS_SYSMENU);
        std::uint32_t exStyle = 0;
        bool styleGiven = false, hasCaption = false, hasFont = false;
        std::string caption, fontFace, menuName, className;
        long fontSize = 0, fontWeight = 0, fontItalic = 0, fontCharset = 1;
        long menuId = 0;
        bool menuIsId = false, classIsId = false;
        long classId = 0;
        for (;;) {
            if (IsWord("STYLE")) {
                Next();
                style = Style(0);
                styleGiven = true;
            } else if (IsWord("EXSTYLE")) {
                Next();
                exStyle = static_cast<std::uint32_t>(Expression());
            } else if (IsWord("CAPTION")) {
                Next();
                caption = ExpectString();
                hasCaption = true;
            } else if (IsWord("FONT")) {
                Next();
                fontSize = Expression();
                Expect(",");
                fontFace = ExpectString();
                hasFont = true;
                if (Accept(",")) {
                    fontWeight = Expression();
                    if (Accept(",")) {
                        fontItalic = Expression();
                        if (Accept(","))
                            fontCharset = Expression();
                    }
                }
            } else if (IsWord("MENU")) {
                Next();
                if (Peek().type == TokenType::Number) {
                    menuIsId = true;
                    menuId = Next().value;
                } else {
                    menuName = Next().text;
                }
            } else if (IsWord("CLASS")) {
                Next();
                if (Peek().type == TokenType::String) {
                    className = Next().text;
                } else {
                    classIsId = true;
                    classId = Expression();
                }
            } else if (IsWord("CHARACTERISTICS") || IsWord("VERSION")) {
                Next();
                Expression();
            } else if (IsWord("LANGUAGE")) {
                Next();
                Expression();
                Expect(",");
                Expression();
            } else {
                break;
            }
        }
        if (hasCaption)
            style |= WS_CAPTION;
        if (hasFont)
            style |= 0x40;  // DS_SETFONT
        (void)styleGiven;
        ExpectBegin();
        std::vector<Control> controls;
        while (!AcceptEnd()) {
            if (Peek().type != TokenType::Identifier)
                Error("expected a control statement or END");
            controls.push_back(ControlStatement(ex));
            if (controls.size() > 0xFFFF)
                Error("too many controls");
        }

        Writer w;
        if (ex) {
            w.Word(1);
            w.Word(0xFFFF);
            w.Dword(helpId);
            w.Dword(exStyle);
            w.Dword(style);
        } else {
            w.Dword(style);
            w.Dword(exStyle);
        }
        w.Word(static_cast<unsigned>(controls.size()));
        w.Word(static_cast<unsigned>(x));
        w.Word(static_cast<unsigned>(y));
        w.Word(static_cast<unsigned>(cx));
        w.Word(static_cast<unsigned>(cy));
        if (menuIsId || !menuName.empty())
            NameOrOrdinal(w, menuIsId, static_cast<unsigned>(menuId), menuName);
        else
            w.Word(0);
        if (classIsId || !className.empty())
            NameOrOrdinal(w, classIsId, static_cast<unsigned>(classId), className);
        else
            w.Word(0);
        w.Text(caption);
        if (hasFont) {
            w.Word(static_cast<unsigned>(fontSize));
            if (ex) {
                w.Word(static_cast<unsigned>(fontWeight));
                w.Byte(static_cast<unsigned>(fontItalic));
                w.Byte(static_cast<unsigned>(fontCharset));
            }
            w.Text(fontFace);
        }
        for (const Control& c : controls) {
            w.Align4();
            if (ex) {
                w.Dword(c.helpId);
                w.Dword(c.exStyle);
                w.Dword(c.style);
            } else {
                w.Dword(c.style);
                w.Dword(c.exStyle);
            }
            w.Word(static_cast<unsigned>(c.x));
            w.Word(static_cast<unsigned>(c.y));
            w.Word(static_cast<unsigned>(c.cx));
            w.Word(static_cast<unsigned>(c.cy));
            if (ex)
                w.Dword(static_cast<std::uint32_t>(c.id));
            else
                w.Word(static_cast<unsigned>(c.id));
            NameOrOrdinal(w, c.classAtom != 0, c.classAtom, c.className);
            NameOrOrdinal(w, c.textIsId, static_cast<unsigned>(c.textId), c.text);
            w.Word(0);  // no creation data
        }
        r.data = w.bytes;
        resources_.push_back(r);
    }

    static constexpr unsigned MF_GRAYED_VALUE = 0x01;
    static constexpr unsigned MF_DISABLED_VALUE = 0x02;
    static constexpr unsigned MF_CHECKED_VALUE = 0x08;

    std::vector<Token> tokens_;
    std::size_t pos_ = 0;
    std::string folder_;
    std::vector<Resource> resources_;
    std::uint16_t iconIds_ = 0;
    std::map<std::uint16_t, std::string> strings_;  // of every STRINGTABLE
};

}  // namespace

CompileResult CompileText(const std::string& text, const std::string& fileName, const std::string& folder)
{
    CompileResult result;
    try {
        Lexer lexer;
        lexer.Run(text, fileName, folder, 0);
        Parser parser(std::move(lexer.tokens), folder);
        result.resources = parser.Run();
    } catch (const CompileError& e) {
        result.resources.clear();
        result.error = e.message;
    }
    return result;
}

CompileResult CompileFile(const std::string& path)
{
    std::string text;
    if (!ReadFile(path, &text)) {
        CompileResult r;
        r.error = path + ": error: cannot read the resource script";
        return r;
    }
    return CompileText(text, path, FolderOf(path));
}

std::string GenerateSource(const std::vector<Resource>& resources)
{
    std::ostringstream out;
    out << "// Generated by the resource compiler from the program's resource script. Do not edit.\n";
    out << "#include \"win32/resource_table.h\"\n\nnamespace {\n\n";
    for (std::size_t i = 0; i < resources.size(); ++i) {
        out << "alignas(4) const unsigned char resource" << i << "[] = {";
        const auto& d = resources[i].data;
        for (std::size_t k = 0; k < d.size(); ++k) {
            if (k % 16 == 0)
                out << "\n   ";
            out << ' ' << static_cast<unsigned>(d[k]) << ',';
        }
        if (d.empty())
            out << "0";
        out << "\n};\n";
    }
    out << "\nconst platform::win32::ResourceEntry entries[] = {\n";
    for (std::size_t i = 0; i < resources.size(); ++i) {
        const Resource& r = resources[i];
        auto quoted = [](const std::string& s) {
            if (s.empty())
                return std::string("nullptr");
            std::string q = "\"";
            for (char c : s) {
                if (c == '"' || c == '\\')
                    q += '\\';
                if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) {
                    char octal[8];
                    std::snprintf(octal, sizeof octal, "\\%03o", static_cast<unsigned char>(c));
                    q += octal;
                    continue;
                }
                q += c;
            }
            return q + "\"";
        };
        out << "    {" << r.typeId << ", " << quoted(r.typeName) << ", " << r.id << ", " << quoted(r.name) << ", resource"
            << i << ", " << r.data.size() << "},\n";
    }
    if (resources.empty())
        out << "    {0, nullptr, 0, nullptr, nullptr, 0},\n";
    out << "};\n\n}  // namespace\n\n";
    out << "extern const platform::win32::ResourceTable afterimage_program_resources;\n";
    out << "const platform::win32::ResourceTable afterimage_program_resources{entries, " << resources.size() << "};\n";
    return out.str();
}

}  // namespace platform::rc
