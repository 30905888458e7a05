/*
 * Translates key names into virtual-key codes, and those codes into scan codes, the extended-key
 * flag and US-layout characters. VirtualKeyFromName is the entry point for text and tries computed
 * forms (single characters, numbers, F keys, numpad digits) before a table of names. The code it
 * returns can be passed to the three other functions, two of which share one scan table through
 * FindScan. The tables are constant, so the functions keep no state and can be called in any
 * order. Zero means "nothing found" for names, scan codes and characters alike.
 */
#include "host/virtual_keys.h"

#include <cctype>
#include <cstdlib>
#include <string>

#include "winuser.h"

namespace platform::host {

namespace {

// One accepted spelling. The name must be in upper case and without "VK_", because the lookup
// upper-cases its input, strips that prefix and then compares exactly.
struct NamedKey {
    const char* name;
    std::uint8_t vk;
};

// Several spellings may share a code, as "ESC" and "ESCAPE" do. Letters, digits, F keys and numpad
// digits are absent because VirtualKeyFromName computes them.
constexpr NamedKey kNamedKeys[] = {
    {"LBUTTON", VK_LBUTTON}, {"RBUTTON", VK_RBUTTON}, {"MBUTTON", VK_MBUTTON},
    {"BACK", VK_BACK}, {"BACKSPACE", VK_BACK}, {"TAB", VK_TAB}, {"CLEAR", VK_CLEAR},
    {"RETURN", VK_RETURN}, {"ENTER", VK_RETURN}, {"SHIFT", VK_SHIFT}, {"CONTROL", VK_CONTROL},
    {"CTRL", VK_CONTROL}, {"MENU", VK_MENU}, {"ALT", VK_MENU}, {"PAUSE", VK_PAUSE},
    {"CAPITAL", VK_CAPITAL}, {"CAPSLOCK", VK_CAPITAL}, {"ESCAPE", VK_ESCAPE}, {"ESC", VK_ESCAPE},
    {"SPACE", VK_SPACE}, {"PRIOR", VK_PRIOR}, {"PAGEUP", VK_PRIOR}, {"NEXT", VK_NEXT},
    {"PAGEDOWN", VK_NEXT}, {"END", VK_END}, {"HOME", VK_HOME}, {"LEFT", VK_LEFT}, {"UP", VK_UP},
    {"RIGHT", VK_RIGHT}, {"DOWN", VK_DOWN}, {"SELECT", VK_SELECT}, {"PRINT", VK_PRINT},
    {"SNAPSHOT", VK_SNAPSHOT}, {"INSERT", VK_INSERT}, {"DELETE", VK_DELETE}, {"HELP", VK_HELP},
    {"LWIN", VK_LWIN}, {"RWIN", VK_RWIN}, {"APPS", VK_APPS}, {"MULTIPLY", VK_MULTIPLY},
    {"ADD", VK_ADD}, {"SEPARATOR", VK_SEPARATOR}, {"SUBTRACT", VK_SUBTRACT}, {"DECIMAL", VK_DECIMAL},
    {"DIVIDE", VK_DIVIDE}, {"NUMLOCK", VK_NUMLOCK}, {"SCROLL", VK_SCROLL}, {"LSHIFT", VK_LSHIFT},
    {"RSHIFT", VK_RSHIFT}, {"LCONTROL", VK_LCONTROL}, {"RCONTROL", VK_RCONTROL}, {"LMENU", VK_LMENU},
    {"RMENU", VK_RMENU}, {"OEM_1", VK_OEM_1}, {"OEM_PLUS", VK_OEM_PLUS}, {"OEM_COMMA", VK_OEM_COMMA},
    {"OEM_MINUS", VK_OEM_MINUS}, {"OEM_PERIOD", VK_OEM_PERIOD}, {"OEM_2", VK_OEM_2},
    {"OEM_3", VK_OEM_3}, {"OEM_4", VK_OEM_4}, {"OEM_5", VK_OEM_5}, {"OEM_6", VK_OEM_6},
    {"OEM_7", VK_OEM_7},
};

// The scan byte alone does not identify a key. The extended flag separates keys that share one,
// such as left Control (0x1D, false) and right Control (0x1D, true).
struct ScanEntry {
    std::uint8_t vk;
    std::uint8_t scan;
    bool extended;
};

// Letter and digit rows use the character itself as the code, since virtual keys '0'-'9' and
// 'A'-'Z' equal their ASCII values. The side-neutral Shift, Control and Menu codes carry the scan
// code of the left key. Numpad 7 and Home share 0x47 and differ only in the flag.
constexpr ScanEntry kScanCodes[] = {
    {VK_ESCAPE, 0x01, false}, {'1', 0x02, false}, {'2', 0x03, false}, {'3', 0x04, false},
    {'4', 0x05, false}, {'5', 0x06, false}, {'6', 0x07, false}, {'7', 0x08, false},
    {'8', 0x09, false}, {'9', 0x0A, false}, {'0', 0x0B, false}, {VK_OEM_MINUS, 0x0C, false},
    {VK_OEM_PLUS, 0x0D, false}, {VK_BACK, 0x0E, false}, {VK_TAB, 0x0F, false}, {'Q', 0x10, false},
    {'W', 0x11, false}, {'E', 0x12, false}, {'R', 0x13, false}, {'T', 0x14, false},
    {'Y', 0x15, false}, {'U', 0x16, false}, {'I', 0x17, false}, {'O', 0x18, false},
    {'P', 0x19, false}, {VK_OEM_4, 0x1A, false}, {VK_OEM_6, 0x1B, false}, {VK_RETURN, 0x1C, false},
    {VK_CONTROL, 0x1D, false}, {VK_LCONTROL, 0x1D, false}, {VK_RCONTROL, 0x1D, true},
    {'A', 0x1E, false}, {'S', 0x1F, false}, {'D', 0x20, false}, {'F', 0x21, false},
    {'G', 0x22, false}, {'H', 0x23, false}, {'J', 0x24, false}, {'K', 0x25, false},
    {'L', 0x26, false}, {VK_OEM_1, 0x27, false}, {VK_OEM_7, 0x28, false}, {VK_OEM_3, 0x29, false},
    {VK_SHIFT, 0x2A, false}, {VK_LSHIFT, 0x2A, false}, {VK_OEM_5, 0x2B, false}, {'Z', 0x2C, false},
    {'X', 0x2D, false}, {'C', 0x2E, false}, {'V', 0x2F, false}, {'B', 0x30, false},
    {'N', 0x31, false}, {'M', 0x32, false}, {VK_OEM_COMMA, 0x33, false},
    {VK_OEM_PERIOD, 0x34, false}, {VK_OEM_2, 0x35, false}, {VK_RSHIFT, 0x36, false},
    {VK_MULTIPLY, 0x37, false}, {VK_MENU, 0x38, false}, {VK_LMENU, 0x38, false},
    {VK_RMENU, 0x38, true}, {VK_SPACE, 0x39, false}, {VK_CAPITAL, 0x3A, false},
    {VK_F1, 0x3B, false}, {VK_F2, 0x3C, false}, {VK_F3, 0x3D, false}, {VK_F4, 0x3E, false},
    {VK_F5, 0x3F, false}, {VK_F6, 0x40, false}, {VK_F7, 0x41, false}, {VK_F8, 0x42, false},
    {VK_F9, 0x43, false}, {VK_F10, 0x44, false}, {VK_NUMLOCK, 0x45, true}, {VK_SCROLL, 0x46, false},
    {VK_NUMPAD7, 0x47, false}, {VK_NUMPAD8, 0x48, false}, {VK_NUMPAD9, 0x49, false},
    {VK_SUBTRACT, 0x4A, false}, {VK_NUMPAD4, 0x4B, false}, {VK_NUMPAD5, 0x4C, false},
    {VK_NUMPAD6, 0x4D, false}, {VK_ADD, 0x4E, false}, {VK_NUMPAD1, 0x4F, false},
    {VK_NUMPAD2, 0x50, false}, {VK_NUMPAD3, 0x51, false}, {VK_NUMPAD0, 0x52, false},
    {VK_DECIMAL, 0x53, false}, {VK_F11, 0x57, false}, {VK_F12, 0x58, false},
    {VK_HOME, 0x47, true}, {VK_UP, 0x48, true}, {VK_PRIOR, 0x49, true}, {VK_LEFT, 0x4B, true},
    {VK_RIGHT, 0x4D, true}, {VK_END, 0x4F, true}, {VK_DOWN, 0x50, true}, {VK_NEXT, 0x51, true},
    {VK_INSERT, 0x52, true}, {VK_DELETE, 0x53, true}, {VK_DIVIDE, 0x35, true},
    {VK_LWIN, 0x5B, true}, {VK_RWIN, 0x5C, true}, {VK_APPS, 0x5D, true},
    {VK_SNAPSHOT, 0x37, true}, {VK_PAUSE, 0x45, false},
};

// Linear search that returns the first matching row, so a second row for the same code would have
// no effect. The pointer refers to the constant table and needs no release.
const ScanEntry* FindScan(std::uint8_t vk)
{
    for (const ScanEntry& e : kScanCodes)
        if (e.vk == vk)
            return &e;
    return nullptr;
}

}  // namespace

// The order of the attempts decides ambiguous names: single character, number, then the forms that
// may carry a "VK_" prefix.
std::uint8_t VirtualKeyFromName(std::string_view name)
{
    if (name.empty())
        return 0;
    std::string upper;
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a plain char above 0x7F can have.
    for (char c : name)
        upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Runs before the number parse, so "5" means the 5 key (0x35) and not virtual-key code 5.
    if (upper.size() == 1 && std::isalnum(static_cast<unsigned char>(upper[0])))
        return static_cast<std::uint8_t>(upper[0]);
    // A longer name starting with a digit can only be a number. Base 0 takes the radix from the
    // prefix: "0x41" and "65" both give 65, and a leading 0 means octal, so "010" gives 8.
    if (std::isdigit(static_cast<unsigned char>(upper[0]))) {
        char* end = nullptr;
        unsigned long value = std::strtoul(upper.c_str(), &end, 0);
        // The whole text must be consumed, so "65A" fails. Zero is refused because it means
        // "unknown", and values above 255 do not fit the result type.
        if (end && *end == '\0' && value > 0 && value < 256)
            return static_cast<std::uint8_t>(value);
        return 0;
    }
    // The view points into upper, which must stay alive and unmodified while bare is used.
    std::string_view bare = upper;
    if (bare.substr(0, 3) == "VK_")
        bare.remove_prefix(3);
    // Repeats the single-character rule for names such as "VK_A", which were too long for the
    // first test.
    if (bare.size() == 1 && std::isalnum(static_cast<unsigned char>(bare[0])))
        return static_cast<std::uint8_t>(bare[0]);
    // A lone "F" has already been returned as the letter key, so a digit must follow here.
    if (bare.size() >= 2 && bare[0] == 'F' && std::isdigit(static_cast<unsigned char>(bare[1]))) {
        int n = std::atoi(std::string(bare.substr(1)).c_str());
        // Converting n back to text rejects spellings atoi tolerates: "F01" and "F2X" fail, while
        // "F2" gives VK_F1 + 1.
        if (n >= 1 && n <= 24 && std::to_string(n) == bare.substr(1))
            return static_cast<std::uint8_t>(VK_F1 + n - 1);
    }
    // Exactly one digit may follow, so "NUMPAD7" gives VK_NUMPAD0 + 7 and "NUMPAD10" ends up
    // unknown.
    if (bare.substr(0, 6) == "NUMPAD" && bare.size() == 7 && std::isdigit(static_cast<unsigned char>(bare[6])))
        return static_cast<std::uint8_t>(VK_NUMPAD0 + (bare[6] - '0'));
    for (const NamedKey& k : kNamedKeys)
        if (bare == k.name)
            return k.vk;
    return 0;
}

// Returns 0 for codes without a row, such as VK_F13, although VirtualKeyFromName accepts "F13".
std::uint8_t ScanCodeOfVirtualKey(std::uint8_t vk)
{
    const ScanEntry* e = FindScan(vk);
    return e ? e->scan : 0;
}

// False also covers codes missing from the table, so it does not prove that the key is known.
bool IsExtendedVirtualKey(std::uint8_t vk)
{
    const ScanEntry* e = FindScan(vk);
    return e && e->extended;
}

// Letters come first because they alone react to Caps Lock. Ctrl is tested next and overrides
// Shift for the remaining keys.
char CharacterOfVirtualKey(std::uint8_t vk, bool shift, bool capsLock, bool ctrl)
{
    if (vk >= 'A' && vk <= 'Z') {
        // Maps A-Z to 1-26 whatever the case: Ctrl+C gives 'C' - 'A' + 1 = 3.
        if (ctrl)
            return static_cast<char>(vk - 'A' + 1);
        // Shift and Caps Lock cancel each other, so holding Shift with Caps Lock on gives a
        // lower-case letter.
        bool upper = shift != capsLock;
        return static_cast<char>(upper ? vk : vk - 'A' + 'a');
    }
    // This switch returns on every path, so with Ctrl held, digits, numpad keys and unlisted
    // punctuation give no character.
    if (ctrl) {
        switch (vk) {
        case VK_RETURN: return '\n';
        case VK_BACK: return 0x7F;
        case VK_ESCAPE: return 0x1B;
        case VK_OEM_4: return 0x1B;
        case VK_OEM_5: return 0x1C;
        case VK_OEM_6: return 0x1D;
        case VK_SPACE: return ' ';
        default: return 0;
        }
    }
    if (vk >= '0' && vk <= '9') {
        // Indexed by digit value, so the string starts with the symbol above 0: Shift+2 picks
        // shifted[2], '@'.
        static const char shifted[] = ")!@#$%^&*(";
        return shift ? shifted[vk - '0'] : static_cast<char>(vk);
    }
    // Shift has no effect on numpad digits or on the numpad operators below.
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9)
        return static_cast<char>('0' + (vk - VK_NUMPAD0));
    // Enter gives a carriage return here but a line feed in the Ctrl switch above.
    switch (vk) {
    case VK_SPACE: return ' ';
    case VK_RETURN: return '\r';
    case VK_BACK: return '\b';
    case VK_TAB: return '\t';
    case VK_ESCAPE: return 0x1B;
    case VK_MULTIPLY: return '*';
    case VK_ADD: return '+';
    case VK_SUBTRACT: return '-';
    case VK_DECIMAL: return '.';
    case VK_DIVIDE: return '/';
    case VK_OEM_1: return shift ? ':' : ';';
    case VK_OEM_PLUS: return shift ? '+' : '=';
    case VK_OEM_COMMA: return shift ? '<' : ',';
    case VK_OEM_MINUS: return shift ? '_' : '-';
    case VK_OEM_PERIOD: return shift ? '>' : '.';
    case VK_OEM_2: return shift ? '?' : '/';
    case VK_OEM_3: return shift ? '~' : '`';
    case VK_OEM_4: return shift ? '{' : '[';
    case VK_OEM_5: return shift ? '|' : '\\';
    case VK_OEM_6: return shift ? '}' : ']';
    case VK_OEM_7: return shift ? '"' : '\'';
    default: return 0;
    }
}

}  // namespace platform::host
