/*
 * Turns a registry text file into a tree of keys and values that callers hold as const.
 * LoadRegistry asks RegistryFilePath where to look, reads the bytes up to a limit and passes them
 * to ParseRegistryText, which walks the lines while carrying the current section along. Headers go
 * through CanonicalRoot and JoinKeyPath, so each key has one spelling; value lines go through
 * ReadQuoted and ParseData before the tree changes. Lines take effect in file order, so a later
 * one replaces or removes what an earlier one set. The tree lowers value names itself but takes
 * key paths as given, so they must already be canonical.
 */
#include "win32/kernel/registry_file.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "host/options.h"
#include "winreg.h"

namespace platform::kernel {
namespace {

// 16u << 20 is 16,777,216 bytes. The check uses '>', so a file of exactly this size is still read.
constexpr std::size_t kMaxFileBytes = 16u << 20;  // a registry file is small; refuse anything huge

// Folds ASCII letters by hand, so the result does not depend on the locale and the bytes of UTF-8
// sequences pass unchanged.
std::string Lower(std::string_view text)
{
    std::string result(text);
    for (char& c : result)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    return result;
}

// The result is a view into the caller's buffer and lives no longer than it. '\r' is stripped at
// the end only, which is what makes CRLF files work once the text is split at '\n'.
std::string_view Trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// Gives -1 for anything that is not a hex digit; callers test for that before they shift the
// result into a number.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Reads a quoted string at the start of `text` (which begins with '"'); on success
// `text` is left after the closing quote.
bool ReadQuoted(std::string_view& text, std::string& out)
{
    out.clear();
    // Starts at 1 to step over the opening quote, which the caller has already seen.
    for (std::size_t i = 1; i < text.size(); ++i) {
        char c = text[i];
        if (c == '"') {
            text.remove_prefix(i + 1);
            return true;
        }
        if (c == '\\' && i + 1 < text.size() && (text[i + 1] == '\\' || text[i + 1] == '"'))
            c = text[++i];
        out += c;
    }
    // Without a closing quote `text` is left unchanged, but `out` already holds the characters
    // read so far.
    return false;
}

// The key path of a section header's name: "ROOT\a\b" with a known root, or empty.
std::string SectionPath(std::string_view name)
{
    // Without a backslash `slash` is npos, so the substr takes the whole name as the root.
    // "HKLM\Software" becomes "hkey_local_machine\software".
    std::size_t slash = name.find('\\');
    std::string root = CanonicalRoot(name.substr(0, slash));
    if (root.empty())
        return {};
    return slash == std::string_view::npos ? root : JoinKeyPath(root, name.substr(slash + 1));
}

// Parses the data after '='. Returns an error text, or empty on success.
std::string ParseData(std::string_view data, RegistryValue& value)
{
    if (!data.empty() && data.front() == '"') {
        std::string text;
        if (!ReadQuoted(data, text))
            return "unterminated string";
        if (!Trim(data).empty())
            return "unexpected text after the string";
        value.type = REG_SZ;
        value.data.assign(text.begin(), text.end());
        // The terminating zero counts as part of the data: "ab" is stored as three bytes.
        value.data.push_back(0);
        return {};
    }
    if (data.substr(0, 6) == "dword:") {
        std::string_view digits = data.substr(6);
        // Eight hex digits fill exactly 32 bits, so the shifts below cannot push a digit out of
        // `number`.
        if (digits.empty() || digits.size() > 8)
            return "a dword needs 1 to 8 hex digits";
        DWORD number = 0;
        for (char c : digits) {
            int digit = HexDigit(c);
            if (digit < 0)
                return "a dword needs 1 to 8 hex digits";
            // Each digit moves the earlier ones up by four bits: "1f" gives 1, then 1 << 4 | 15 =
            // 31.
            number = number << 4 | static_cast<DWORD>(digit);
        }
        value.type = REG_DWORD;
        // Shifting the bytes out makes the stored order little-endian on every host: 0x0000000a
        // becomes 0a 00 00 00.
        value.data = {static_cast<BYTE>(number), static_cast<BYTE>(number >> 8), static_cast<BYTE>(number >> 16),
                      static_cast<BYTE>(number >> 24)};
        return {};
    }
    if (data.substr(0, 3) == "hex") {
        data.remove_prefix(3);
        value.type = REG_BINARY;
        if (!data.empty() && data.front() == '(') {
            std::size_t close = data.find(')');
            // `close` counts from the '(' at index 0, so 1 means empty parentheses and 9 means
            // eight digits, the most a DWORD holds.
            if (close == std::string_view::npos || close == 1 || close > 9)
                return "bad type in hex(...)";
            DWORD type = 0;
            for (char c : data.substr(1, close - 1)) {
                int digit = HexDigit(c);
                if (digit < 0)
                    return "bad type in hex(...)";
                type = type << 4 | static_cast<DWORD>(digit);
            }
            value.type = type;
            data.remove_prefix(close + 1);
        }
        if (data.empty() || data.front() != ':')
            return "expected ':' after hex";
        data.remove_prefix(1);
        value.data.clear();
        // Trimming on each turn allows blanks around the commas. The loop ends when nothing is
        // left, so "hex:" alone gives a value with no bytes and a comma after the last byte is
        // accepted.
        while (!(data = Trim(data)).empty()) {
            if (data.size() < 2 || HexDigit(data[0]) < 0 || HexDigit(data[1]) < 0)
                return "bytes must be two hex digits each, separated by commas";
            value.data.push_back(static_cast<BYTE>(HexDigit(data[0]) << 4 | HexDigit(data[1])));
            data = Trim(data.substr(2));
            if (!data.empty()) {
                if (data.front() != ',')
                    return "bytes must be two hex digits each, separated by commas";
                data.remove_prefix(1);
            }
        }
        return {};
    }
    return "unknown value data (expected \"string\", dword:, hex: or -)";
}

}  // namespace

// The pointer refers to a node inside the map. It stays valid while other entries are added, but
// not after this value or its key is removed or the tree is destroyed.
const RegistryValue* RegistryTree::FindValue(const std::string& canonicalPath, std::string_view valueName) const
{
    auto key = keys_.find(canonicalPath);
    if (key == keys_.end())
        return nullptr;
    auto value = key->second.find(Lower(valueName));
    return value == key->second.end() ? nullptr : &value->second;
}

void RegistryTree::AddKey(const std::string& canonicalPath)
{
    // operator[] creates a missing key and leaves the values of an existing one alone. For
    // "hkey_users\a\b" the loop adds "hkey_users" and "hkey_users\a", and the line after it adds
    // the full path.
    for (std::size_t slash = canonicalPath.find('\\'); slash != std::string::npos;
         slash = canonicalPath.find('\\', slash + 1))
        keys_[canonicalPath.substr(0, slash)];
    keys_[canonicalPath];
}

void RegistryTree::RemoveKey(const std::string& canonicalPath)
{
    // The added backslash separates real subkeys from names that merely begin alike. Since '2'
    // sorts before '\', the order is "old", "old2", "old\sub", so the walk has to step over
    // siblings and may stop only at a path without the common prefix.
    std::string below = canonicalPath + "\\";
    for (auto it = keys_.lower_bound(canonicalPath); it != keys_.end();) {
        if (it->first == canonicalPath || it->first.compare(0, below.size(), below) == 0)
            it = keys_.erase(it);
        else if (it->first.compare(0, canonicalPath.size(), canonicalPath) == 0)
            ++it;  // a sibling such as "...\old2" sorts among them
        else
            break;
    }
}

void RegistryTree::SetValue(const std::string& canonicalPath, std::string_view valueName, RegistryValue value)
{
    // Creates the parents too, so a value never sits under a key whose ancestors are absent.
    AddKey(canonicalPath);
    keys_[canonicalPath][Lower(valueName)] = std::move(value);
}

// Does nothing when the key or value is absent. A key that loses its last value stays in the tree.
void RegistryTree::RemoveValue(const std::string& canonicalPath, std::string_view valueName)
{
    auto key = keys_.find(canonicalPath);
    if (key != keys_.end())
        key->second.erase(Lower(valueName));
}

std::string CanonicalRoot(std::string_view rootName)
{
    std::string name = Lower(rootName);
    if (name == "hkey_local_machine" || name == "hklm")
        return "hkey_local_machine";
    if (name == "hkey_current_user" || name == "hkcu")
        return "hkey_current_user";
    if (name == "hkey_classes_root" || name == "hkcr")
        return "hkey_classes_root";
    if (name == "hkey_users" || name == "hku")
        return "hkey_users";
    return {};
}

std::string JoinKeyPath(const std::string& base, std::string_view subKey)
{
    // `base` is copied without folding, so it must be canonical already.
    std::string path = base;
    while (!subKey.empty()) {
        std::size_t slash = subKey.find('\\');
        std::string_view component = subKey.substr(0, slash);
        // After the last component the view becomes empty, which ends the loop.
        subKey = slash == std::string_view::npos ? std::string_view() : subKey.substr(slash + 1);
        if (component.empty())
            continue;
        path += '\\';
        path += Lower(component);
    }
    return path;
}

RegistryTree ParseRegistryText(std::string_view text, std::string_view sourceName, std::vector<std::string>& problems)
{
    RegistryTree tree;
    auto problem = [&](std::size_t line, std::string_view what) {
        problems.push_back(std::string(sourceName) + ":" + std::to_string(line) + ": " + std::string(what));
    };
    // A byte order mark of either endianness ends the parse with an empty tree and a single
    // message, instead of one message for nearly every line.
    if (text.size() >= 2 && ((text[0] == '\xff' && text[1] == '\xfe') || (text[0] == '\xfe' && text[1] == '\xff'))) {
        problem(1, "UTF-16 text is not read; save the file as 8-bit text");
        return tree;
    }
    if (text.substr(0, 3) == "\xef\xbb\xbf")
        text.remove_prefix(3);

    std::string section;   // the current key path; empty before the first section
    bool removing = false; // inside a [-KEY] section, whose values go nowhere
    bool badSection = false;  // after a header that was reported: its values go nowhere
    std::size_t lineNumber = 0;
    // Takes one physical line off `text`. Continuation lines come through here as well, so the
    // count stays in step with the file.
    auto nextLine = [&]() {
        std::size_t end = text.find('\n');
        std::string_view physical = Trim(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        ++lineNumber;
        return physical;
    };
    while (!text.empty()) {
        // Noted before reading, so a problem in a value spread over several lines is reported at
        // its first line.
        std::size_t firstLine = lineNumber + 1;
        std::string line(nextLine());
        std::string_view rest = Trim(line);
        if (rest.empty() || rest.front() == ';')
            continue;
        if (firstLine == 1 && (rest == "REGEDIT4" || rest.substr(0, 24) == "Windows Registry Editor "))
            continue;
        if (rest.front() == '[') {
            // Set in advance and cleared only once the header is accepted, so both early exits
            // below leave it set.
            badSection = true;
            if (rest.back() != ']') {
                problem(firstLine, "a key header must end with ']'");
                section.clear();
                continue;
            }
            std::string_view name = rest.substr(1, rest.size() - 2);
            removing = !name.empty() && name.front() == '-';
            if (removing)
                name.remove_prefix(1);
            section = SectionPath(name);
            if (section.empty()) {
                problem(firstLine, "unknown root key (expected HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER, ...)");
                continue;
            }
            badSection = false;
            if (removing)
                tree.RemoveKey(section);
            else
                tree.AddKey(section);
            continue;
        }
        // Stays empty for '@', and the empty string is the map key of the unnamed value.
        std::string name;
        if (rest.front() == '@') {
            rest.remove_prefix(1);
        } else if (rest.front() == '"') {
            if (!ReadQuoted(rest, name)) {
                problem(firstLine, "unterminated value name");
                continue;
            }
        } else {
            problem(firstLine, "expected [key], \"name\"=data or @=data");
            continue;
        }
        rest = Trim(rest);
        if (rest.empty() || rest.front() != '=') {
            problem(firstLine, "expected '=' after the value name");
            continue;
        }
        rest = Trim(rest.substr(1));
        // Under a rejected header the value is dropped silently, because the header has already
        // been reported.
        if (section.empty()) {
            if (!badSection)
                problem(firstLine, "a value before any [key]");
            continue;
        }
        if (removing)
            continue;
        if (rest.substr(0, 3) == "hex") {
            // Long byte lists continue on the next line after a trailing '\'.
            std::string joined(rest);
            // The backslash is replaced by the next line, already trimmed: "hex:01,\" followed by
            // "  02" becomes "hex:01,02". On the last line of the file the backslash stays and
            // ParseData rejects it.
            while (!joined.empty() && joined.back() == '\\' && !text.empty()) {
                joined.pop_back();
                joined += nextLine();
            }
            // `rest` is only a view, so the joined text must move into `line`, which outlives this
            // block.
            line = std::move(joined);
            rest = line;
        }
        // Only a bare - removes; a quoted "-" still has its quotes here and is stored as a string.
        if (rest == "-") {
            tree.RemoveValue(section, name);
            continue;
        }
        RegistryValue value;
        std::string error = ParseData(rest, value);
        // SetValue is not reached after an error, so an earlier value of the same name survives.
        if (!error.empty()) {
            problem(firstLine, error);
            continue;
        }
        tree.SetValue(section, name, std::move(value));
    }
    return tree;
}

// The first setting that qualifies wins, whether or not its file exists; a missing file does not
// lead on to the next candidate.
std::string RegistryFilePath()
{
    const std::string& option = GetOptions().registryFile;
    if (!option.empty())
        return option;
    if (const char* file = std::getenv("AFTERIMAGE_REGISTRY"); file && *file)
        return file;
    // A relative XDG_CONFIG_HOME is ignored, as the XDG specification asks.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && config[0] == '/')
        return std::string(config) + "/afterimage/registry.txt";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.config/afterimage/registry.txt";
    return {};
}

// Reads the file again on each call; nothing is cached here.
std::shared_ptr<const RegistryTree> LoadRegistry()
{
    std::string path = RegistryFilePath();
    std::ifstream file;
    if (!path.empty())
        file.open(path, std::ios::binary);
    // With an empty path the stream was never opened and has not failed, so it passes this test;
    // the first read then yields nothing and the result is still an empty tree.
    if (!file)
        return std::make_shared<const RegistryTree>();  // no file: no keys

    std::string text;
    char chunk[4096];
    // The last, short read fails but still delivers bytes, hence the gcount test: 5000 bytes
    // arrive as 4096, then 904, then 0, which ends the loop.
    while (file.read(chunk, sizeof chunk) || file.gcount() > 0) {
        text.append(chunk, static_cast<std::size_t>(file.gcount()));
        if (text.size() > kMaxFileBytes) {
            std::fprintf(stderr, "registry: %s: larger than %zu bytes, not read\n", path.c_str(), kMaxFileBytes);
            return std::make_shared<const RegistryTree>();
        }
    }
    std::vector<std::string> problems;
    auto tree = std::make_shared<const RegistryTree>(ParseRegistryText(text, path, problems));
    for (const std::string& problem : problems)
        std::fprintf(stderr, "registry: %s\n", problem.c_str());
    return tree;
}

}  // namespace platform::kernel
