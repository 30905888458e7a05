/*
 * Turns the text of an input script into a sorted list of actions, each carrying the host events
 * it stands for. A line is stripped of its comment and split into words; the first word says when,
 * the second what, and the rest are arguments. Parsing is all or nothing: the first bad line ends
 * it with a numbered message and no actions. Loading from a file only adds reading with a size
 * limit before the same parser.
 */
#include "host/input_script.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "host/virtual_keys.h"

namespace platform::host {

namespace {

// Splits at any run of white space, which also drops the carriage return that a binary read leaves
// at the end of a CRLF line.
std::vector<std::string> SplitWords(const std::string& line)
{
    std::vector<std::string> words;
    std::istringstream in(line);
    std::string word;
    while (in >> word)
        words.push_back(word);
    return words;
}

// Accepts a whole decimal number from -100000 to 100000 and leaves the value untouched on failure.
bool ParseInt(const std::string& text, int* value)
{
    // Without this test an empty text would pass as 0, since strtol would stop right at the
    // terminator.
    if (text.empty())
        return false;
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    // Trailing characters, as in "12px", are refused. strtol saturates on overflow, so a huge
    // number fails the range test too.
    if (*end != '\0' || v < -100000 || v > 100000)
        return false;
    *value = static_cast<int>(v);
    return true;
}

// Reads "120" as frame 120 and "2.5s" as 2.5 seconds; the final letter alone decides between the
// two.
bool ParseWhen(const std::string& text, ScriptAction* action)
{
    if (text.empty())
        return false;
    if (text.back() == 's') {
        std::string number = text.substr(0, text.size() - 1);
        if (number.empty())
            return false;
        char* end = nullptr;
        double seconds = std::strtod(number.c_str(), &end);
        // strtod also accepts words such as "inf" and "nan", which the finite test turns away.
        if (*end != '\0' || !std::isfinite(seconds) || seconds < 0.0 || seconds > 1e7)
            return false;
        action->atTime = true;
        action->seconds = seconds;
        return true;
    }
    // Only digits are let through, so a sign or a decimal point is refused, and at most 12 of
    // them, so the conversion below cannot overflow 64 bits.
    if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }) || text.size() > 12)
        return false;
    action->frame = std::strtoull(text.c_str(), nullptr, 10);
    return true;
}

bool ParseButton(const std::string& text, MouseButton* button)
{
    if (text == "left")
        *button = MouseButton::Left;
    else if (text == "right")
        *button = MouseButton::Right;
    else if (text == "middle")
        *button = MouseButton::Middle;
    else
        return false;
    return true;
}

Event KeyEvent(EventType type, std::uint8_t vk)
{
    Event e;
    e.type = type;
    e.vk = vk;
    e.scanCode = ScanCodeOfVirtualKey(vk);
    e.extended = IsExtendedVirtualKey(vk);
    return e;
}

Event MouseEvent(EventType type, MouseButton button, int x, int y)
{
    Event e;
    e.type = type;
    e.button = button;
    e.x = x;
    e.y = y;
    // Script positions count from the client area, not from the window's corner.
    e.clientCoordinates = true;
    return e;
}

// Parses the action words (after <when>) into events; returns an error message or "".
std::string ParseAction(const std::vector<std::string>& w, std::vector<Event>* out)
{
    const std::string& verb = w[1];
    // Leaves out the time and the verb. The caller guarantees at least two words; with fewer, this
    // unsigned subtraction would wrap around.
    const size_t args = w.size() - 2;
    // Gives an empty string when the argument count fits, else the message to return.
    auto need = [&](size_t n) { return args == n ? std::string() : verb + " takes " + std::to_string(n) + " argument(s)"; };

    if (verb == "keydown" || verb == "keyup" || verb == "key") {
        if (auto e = need(1); !e.empty())
            return e;
        std::uint8_t vk = VirtualKeyFromName(w[2]);
        if (vk == 0)
            return "unknown key '" + w[2] + "'";
        // "key" passes both this test and the next, so it yields a press followed by a release.
        if (verb != "keyup")
            out->push_back(KeyEvent(EventType::KeyDown, vk));
        if (verb != "keydown")
            out->push_back(KeyEvent(EventType::KeyUp, vk));
        return {};
    }
    if (verb == "char") {
        if (auto e = need(1); !e.empty())
            return e;
        // The size is in bytes, so a character that takes several bytes in UTF-8 is refused here;
        // "text" accepts it.
        if (w[2].size() != 1)
            return "char takes one character";
        Event e;
        e.type = EventType::Text;
        e.text = w[2];
        out->push_back(e);
        return {};
    }
    if (verb == "text") {
        if (args == 0)
            return "text takes at least one word";
        Event e;
        e.type = EventType::Text;
        // The line was already split, so words are joined by single spaces: extra spaces between
        // them are lost.
        for (size_t i = 2; i < w.size(); ++i)
            e.text += (i > 2 ? " " : "") + w[i];
        out->push_back(e);
        return {};
    }
    if (verb == "mousemove") {
        if (auto e = need(2); !e.empty())
            return e;
        int x, y;
        if (!ParseInt(w[2], &x) || !ParseInt(w[3], &y))
            return "bad coordinates";
        // The button has no meaning for a move; Left merely fills the parameter.
        out->push_back(MouseEvent(EventType::MouseMove, MouseButton::Left, x, y));
        return {};
    }
    if (verb == "mousedown" || verb == "mouseup" || verb == "click") {
        if (auto e = need(3); !e.empty())
            return e;
        MouseButton button;
        if (!ParseButton(w[2], &button))
            return "unknown mouse button '" + w[2] + "'";
        int x, y;
        if (!ParseInt(w[3], &x) || !ParseInt(w[4], &y))
            return "bad coordinates";
        // A move to the spot comes before the button event, so "click left 10 20" gives three
        // events: move, down and up, all at (10, 20).
        out->push_back(MouseEvent(EventType::MouseMove, button, x, y));
        if (verb != "mouseup")
            out->push_back(MouseEvent(EventType::MouseButtonDown, button, x, y));
        if (verb != "mousedown")
            out->push_back(MouseEvent(EventType::MouseButtonUp, button, x, y));
        return {};
    }
    if (verb == "wheel") {
        if (auto e = need(3); !e.empty())
            return e;
        int d, x, y;
        // The wheel amount comes first and the position after it, and the amount is passed on
        // unscaled.
        if (!ParseInt(w[2], &d) || !ParseInt(w[3], &x) || !ParseInt(w[4], &y))
            return "bad wheel arguments";
        Event e = MouseEvent(EventType::MouseWheel, MouseButton::Left, x, y);
        e.wheelDelta = d;
        out->push_back(e);
        return {};
    }
    if (verb == "resize" || verb == "move") {
        if (auto e = need(2); !e.empty())
            return e;
        int a, b;
        if (!ParseInt(w[2], &a) || !ParseInt(w[3], &b))
            return "bad " + verb + " arguments";
        // Only a size has a lower limit; a move may go to negative coordinates.
        if (verb == "resize" && (a < 0 || b < 0))
            return "resize needs a size of at least 0 x 0";
        Event e;
        e.type = EventType::Request;
        e.request = verb == "resize" ? Request::Resize : Request::Move;
        (verb == "resize" ? e.width : e.x) = a;
        (verb == "resize" ? e.height : e.y) = b;
        out->push_back(e);
        return {};
    }
    if (verb == "minimize" || verb == "maximize" || verb == "restore") {
        if (auto e = need(0); !e.empty())
            return e;
        Event e;
        e.type = EventType::Request;
        e.request = verb == "minimize" ? Request::Minimize : verb == "maximize" ? Request::Maximize : Request::Restore;
        out->push_back(e);
        return {};
    }
    if (verb == "focusout" || verb == "focusin" || verb == "close") {
        if (auto e = need(0); !e.empty())
            return e;
        Event e;
        e.type = verb == "focusout" ? EventType::FocusLost : verb == "focusin" ? EventType::FocusGained : EventType::CloseRequested;
        out->push_back(e);
        return {};
    }
    return "unknown action '" + verb + "'";
}

}  // namespace

// Blank and comment-only lines are skipped but still counted, so the numbers in messages match the
// file.
ParsedScript ParseInputScript(const std::string& text)
{
    ParsedScript script;
    std::istringstream in(text);
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        // A '#' starts a comment anywhere, even inside an argument: "5 text a#b" types only "a".
        if (auto hash = line.find('#'); hash != std::string::npos)
            line.erase(hash);
        std::vector<std::string> words = SplitWords(line);
        if (words.empty())
            continue;
        ScriptAction action;
        action.line = lineNumber;
        if (words.size() < 2 || !ParseWhen(words[0], &action)) {
            script.error = "line " + std::to_string(lineNumber) + ": expected '<frame> <action>' or '<seconds>s <action>'";
            // Drops the lines already parsed, so that a broken script is not played halfway.
            script.actions.clear();
            return script;
        }
        if (std::string error = ParseAction(words, &action.events); !error.empty()) {
            script.error = "line " + std::to_string(lineNumber) + ": " + error;
            script.actions.clear();
            return script;
        }
        script.actions.push_back(std::move(action));
    }
    // Frame-keyed and time-keyed actions are two separate orders; each is sorted stably.
    std::stable_sort(script.actions.begin(), script.actions.end(), [](const ScriptAction& a, const ScriptAction& b) {
        // All frame-keyed actions come before all time-keyed ones, which lets the comparison below
        // work within one kind. Actions for the same moment keep their order in the file.
        if (a.atTime != b.atTime)
            return !a.atTime;
        return a.atTime ? a.seconds < b.seconds : a.frame < b.frame;
    });
    return script;
}

// A file that cannot be opened or is too large gives an error and no actions; an empty file gives
// an empty script without an error.
ParsedScript LoadInputScript(const std::string& path)
{
    ParsedScript script;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        script.error = "cannot read the input script '" + path + "'";
        return script;
    }
    // A script is small text; a file without end (a device) is refused, not read for ever.
    constexpr std::size_t kLimit = 16u << 20;
    std::string text;
    char buffer[65536];
    // The last block is usually short, which makes read report failure; the gcount test still
    // takes those bytes, and the next read, with none, ends the loop.
    while (file.read(buffer, sizeof buffer) || file.gcount() > 0) {
        text.append(buffer, static_cast<std::size_t>(file.gcount()));
        // Checked after each block, so the text outgrows the limit by at most one 64 KiB buffer
        // before reading stops.
        if (text.size() > kLimit) {
            script.error = "the input script '" + path + "' is larger than 16 MiB";
            return script;
        }
    }
    return ParseInputScript(text);
}

}  // namespace platform::host
