// Text form of the IR: Dump writes it, Parse reads it back.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "shader/ir.h"

namespace shader {

namespace {

// Indexed by the numeric value of Compare, with entry 0 standing for no comparison.
// InstructionText looks suffixes up here and ParseLine casts a matching position back to Compare,
// so the order must follow the enum.
const char* kCompareSuffix[] = {"", "_gt", "_eq", "_ge", "_lt", "_ne", "_le"};
const char kComponents[] = "xyzw";

// Gives an empty string for the identity swizzle, since an operand without a suffix means that.
// ParseSource reads the result back through ParseSwizzle.
std::string SwizzleText(std::uint8_t swizzle)
{
    if (swizzle == kSwizzleXYZW)
        return {};
    int c[4];
    for (int i = 0; i < 4; ++i)
        c[i] = SwizzleComponent(swizzle, i);
    // Trailing repeats are implied, as in the assembly language.
    int n = 4;
    // Drops a component while it equals the one before it, but keeps at least one. Components x,
    // y, y, y shrink from four to two and print as ".xy"; x, x, x, x prints as ".x".
    while (n > 1 && c[n - 1] == c[n - 2])
        --n;
    std::string s = ".";
    for (int i = 0; i < n; ++i)
        s += kComponents[c[i]];
    return s;
}

// Bit i of the mask stands for component i, so 0b1011 prints as ".xyw". Unlike a swizzle, a mask
// has no implied repeats; only the full mask is left out.
std::string MaskText(std::uint8_t mask)
{
    if (mask == kMaskXYZW)
        return {};
    std::string s = ".";
    for (int i = 0; i < 4; ++i)
        if (mask & (1 << i))
            s += kComponents[i];
    return s;
}

// The files listed here have a single register, so no number follows their name. They are the same
// six that the names table in ParseRegisterName marks as not indexed; the two lists must stay in
// step or dumped text will not parse.
bool HasIndex(RegisterFile f)
{
    switch (f) {
    case RegisterFile::DepthOut: case RegisterFile::Address: case RegisterFile::LoopCounter:
    case RegisterFile::Predicate: case RegisterFile::Position: case RegisterFile::Face:
        return false;
    default:
        return true;
    }
}

std::string RegisterText(RegisterFile f, std::uint16_t index, Stage stage)
{
    std::string s = RegisterFileName(f, stage);
    if (HasIndex(f))
        s += std::to_string(index);
    return s;
}

// Only the address register carries a component, as in "[a0.x]"; the loop counter prints without
// one, and ParseRelative accepts just these two forms. The "& 3" keeps the lookup inside the four
// letters.
std::string RelativeText(RegisterFile f, std::uint8_t component)
{
    std::string s = "[";
    s += RegisterFileName(f, Stage::Vertex);
    if (f == RegisterFile::Address) {
        s += '.';
        s += kComponents[component & 3];
    }
    return s + "]";
}

// The pieces are written in the order ParseSource consumes them: sign, register, relative address,
// "_abs", swizzle. Register c4 offset by a0.x, with AbsNegate and an all-x swizzle, becomes
// "-c4[a0.x]_abs.x". Changing the order here means changing the parser too.
std::string SourceText(const Source& src, Stage stage)
{
    std::string s;
    // A predicate is a boolean, so its negation is written "!" instead of "-". ParseSource maps
    // both signs to the same modifier.
    if (src.modifier == SourceModifier::Negate || src.modifier == SourceModifier::AbsNegate)
        s += src.file == RegisterFile::Predicate ? '!' : '-';
    s += RegisterText(src.file, src.index, stage);
    if (src.relative)
        s += RelativeText(src.relFile, src.relComponent);
    if (src.modifier == SourceModifier::Abs || src.modifier == SourceModifier::AbsNegate)
        s += "_abs";
    s += SwizzleText(src.swizzle);
    return s;
}

// Nine significant digits are enough to bring any finite 32-bit float back to the same value after
// ParseFloat. The longest such text, with sign and exponent, fits well within the buffer.
std::string FloatText(float f)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(f));
    return buf;
}

}  // namespace

// Builds one line without indentation or newline, in the order predicate, mnemonic, comparison,
// "_sat", destination, sources. ParseLine takes the suffixes off from the right, so "_sat" has to
// stay behind the comparison.
static std::string InstructionText(const Instruction& in, Stage stage)
{
    const OpInfo& info = Info(in.op);
    std::string s;
    if (in.predicated) {
        s += in.predicateNegate ? "(!p0" : "(p0";
        s += SwizzleText(in.predicateSwizzle) + ") ";
    }
    s += info.name;
    // Only these three operations carry a comparison. A value above 6 would index past the table,
    // so it prints no suffix.
    if (in.op == Op::IfC || in.op == Op::BreakC || in.op == Op::SetP)
        s += kCompareSuffix[static_cast<int>(in.compare) <= 6 ? static_cast<int>(in.compare) : 0];
    bool first = true;
    if (info.hasDestination) {
        if (in.dst.saturate)
            s += "_sat";
        s += ' ';
        s += RegisterText(in.dst.file, in.dst.index, stage);
        if (in.dst.relative)
            s += RelativeText(in.dst.relFile, in.dst.relComponent);
        s += MaskText(in.dst.mask);
        first = false;
    }
    int sources = info.sources;
    // The longer form is chosen when the second source differs from a default-constructed Source.
    // ParseLine accepts both operand counts for these two operations.
    if ((in.op == Op::Sgn || in.op == Op::SinCos) && !(in.src[1] == Source{}))
        sources = 3;  // the scratch operands of the bytecode's older forms
    for (int i = 0; i < sources; ++i) {
        s += first ? " " : ", ";
        first = false;
        s += SourceText(in.src[i], stage);
    }
    return s;
}

std::string Dump(const Instruction& in, Stage stage)
{
    return InstructionText(in, stage);
}

// Writes the version first because Run takes the first non-empty line as the version, then
// declarations and constants, then the code.
std::string Dump(const Program& p)
{
    std::ostringstream s;
    // The int casts matter: the version numbers are 8-bit integers, which a stream would print as
    // characters.
    s << (p.stage == Stage::Vertex ? "vs_" : "ps_") << int(p.majorVersion) << '_';
    // Version 2 with minor 1 is spelled "2_x", and ParseVersion turns the "x" back into minor 1.
    if (p.majorVersion == 2 && p.minorVersion == 1)
        s << 'x';
    else
        s << int(p.minorVersion);
    s << '\n';
    for (const Declaration& d : p.declarations) {
        s << "dcl_" << UsageName(d.semantic.usage);
        // Index 0 is left out, and ParseDeclaration reads a missing number as 0. The "_centroid"
        // suffix follows the number, which is why the parser removes it first.
        if (d.semantic.index)
            s << int(d.semantic.index);
        if (d.centroid)
            s << "_centroid";
        s << ' ' << RegisterText(d.file, d.index, p.stage) << MaskText(d.mask) << '\n';
    }
    for (const SamplerDeclaration& d : p.samplers) {
        const char* type = d.type == TextureType::Cube ? "cube" : d.type == TextureType::Volume ? "volume" : "2d";
        s << "dcl_" << type << " s" << d.index << '\n';
    }
    for (const FloatDefinition& d : p.floatDefinitions)
        s << "def c" << d.index << ", " << FloatText(d.value[0]) << ", " << FloatText(d.value[1]) << ", "
          << FloatText(d.value[2]) << ", " << FloatText(d.value[3]) << '\n';
    for (const IntDefinition& d : p.intDefinitions)
        s << "defi i" << d.index << ", " << d.value[0] << ", " << d.value[1] << ", " << d.value[2] << ", "
          << d.value[3] << '\n';
    for (const BoolDefinition& d : p.boolDefinitions)
        s << "defb b" << d.index << ", " << (d.value ? "true" : "false") << '\n';
    // Nesting depth for indentation only; the parser trims it away. Closing operations step back
    // before their line is printed and opening ones step in afterwards. Else does both, so if,
    // add, else, add, endif print at depths 0, 1, 0, 1, 0.
    int depth = 0;
    for (const Instruction& in : p.code) {
        if (in.op == Op::Else || in.op == Op::EndIf || in.op == Op::EndLoop || in.op == Op::EndRep)
            --depth;
        for (int i = 0; i < depth; ++i)
            s << "  ";
        s << InstructionText(in, p.stage) << '\n';
        if (in.op == Op::If || in.op == Op::IfC || in.op == Op::Else || in.op == Op::Loop || in.op == Op::Rep)
            ++depth;
        // A closing operation without an opener brings the depth to -1. Resetting it keeps the
        // lines that follow from being indented too little.
        if (depth < 0)
            depth = 0;
    }
    return s.str();
}

// ---------------------------------------------------------------------------------------
// Parse

namespace {

// Turns the text into a Program one line at a time: Run strips comments, ParseVersion takes the
// first remaining line and ParseLine handles each later one, appending to the program's lists. The
// first failure ends the run with a message, and whatever earlier lines added stays in the
// program. It holds a reference to the text and unowned pointers, so all three arguments must
// outlive it.
class Parser {
public:
    Parser(const std::string& text, Program* p, std::string* error) : text_(text), p_(p), error_(error) {}

    bool Run()
    {
        std::istringstream in(text_);
        std::string line;
        bool haveVersion = false;
        while (std::getline(in, line)) {
            // Counted before blank and comment lines are skipped, so the number in a message
            // matches the line in the text.
            ++lineNo_;
            size_t c = line.find("//");
            if (c != std::string::npos)
                line.resize(c);
            c = line.find(';');
            if (c != std::string::npos)
                line.resize(c);
            Trim(&line);
            if (line.empty())
                continue;
            if (!haveVersion) {
                if (!ParseVersion(line))
                    return false;
                haveVersion = true;
                continue;
            }
            if (!ParseLine(line))
                return false;
        }
        // Reached with no version only when every line was blank or a comment, or the text was
        // empty.
        if (!haveVersion)
            return Error("missing version line (vs_3_0, ps_3_0, ...)");
        return true;
    }

private:
    // Narrows the half-open range [b, e) from both ends; e never passes b, so a string of blanks
    // becomes empty. The carriage return of a CRLF line end goes too. The casts are needed because
    // isspace is undefined for negative char values.
    static void Trim(std::string* s)
    {
        size_t b = 0;
        while (b < s->size() && std::isspace(static_cast<unsigned char>((*s)[b])))
            ++b;
        size_t e = s->size();
        while (e > b && std::isspace(static_cast<unsigned char>((*s)[e - 1])))
            --e;
        *s = s->substr(b, e - b);
    }

    // Returns false so that callers can write "return Error(...)". A later call replaces the
    // message, which lets an outer method put its own in place of an inner one.
    bool Error(const std::string& message)
    {
        *error_ = "line " + std::to_string(lineNo_) + ": " + message;
        return false;
    }

    // Checks the fixed six-character shape, as in "vs_3_0", with underscores at positions 2 and 4.
    // compare returns nonzero on a mismatch, so the last condition holds when the prefix is
    // neither "vs" nor "ps". Whether such a shader model exists is not checked here.
    bool ParseVersion(const std::string& line)
    {
        if (line.size() != 6 || line[2] != '_' || line[4] != '_' || (line.compare(0, 2, "vs") && line.compare(0, 2, "ps")))
            return Error("bad version '" + line + "'");
        p_->stage = line[0] == 'v' ? Stage::Vertex : Stage::Pixel;
        if (!std::isdigit(static_cast<unsigned char>(line[3])))
            return Error("bad version '" + line + "'");
        p_->majorVersion = static_cast<std::uint8_t>(line[3] - '0');
        if (line[5] == 'x')
            p_->minorVersion = 1;
        else if (std::isdigit(static_cast<unsigned char>(line[5])))
            p_->minorVersion = static_cast<std::uint8_t>(line[5] - '0');
        else
            return Error("bad version '" + line + "'");
        return true;
    }

    // An empty string gives no operands, but once there is a comma the empty pieces count:
    // "r0,,r1" gives three and "r0," gives two. The gap then fails as a wrong operand count or a
    // bad operand instead of being dropped silently.
    static std::vector<std::string> SplitOperands(const std::string& s)
    {
        std::vector<std::string> out;
        std::string cur;
        for (char ch : s) {
            if (ch == ',') {
                Trim(&cur);
                out.push_back(cur);
                cur.clear();
            } else {
                cur += ch;
            }
        }
        Trim(&cur);
        if (!cur.empty() || !out.empty())
            out.push_back(cur);
        return out;
    }

    // Reads a register name with optional index: "r12", "oC0", "vPos", "a0", "c[...]".
    bool ParseRegisterName(const std::string& t, size_t* pos, RegisterFile* file, std::uint16_t* index)
    {
        struct Name {
            const char* text;
            RegisterFile file;
            bool indexed;
        };
        // Both "oC" and "o" lead to Output, so parsing needs no knowledge of the stage.
        static const Name names[] = {
            {"oDepth", RegisterFile::DepthOut, false}, {"oC", RegisterFile::Output, true},
            {"vPos", RegisterFile::Position, false},   {"vFace", RegisterFile::Face, false},
            {"a0", RegisterFile::Address, false},      {"aL", RegisterFile::LoopCounter, false},
            {"p0", RegisterFile::Predicate, false},    {"r", RegisterFile::Temp, true},
            {"v", RegisterFile::Input, true},          {"c", RegisterFile::Const, true},
            {"i", RegisterFile::ConstInt, true},       {"b", RegisterFile::ConstBool, true},
            {"s", RegisterFile::Sampler, true},        {"o", RegisterFile::Output, true},
            {"l", RegisterFile::Label, true},
        };
        for (const Name& n : names) {
            size_t len = std::strlen(n.text);
            if (t.compare(*pos, len, n.text) != 0)
                continue;
            size_t p = *pos + len;
            // An indexed name matches only when a digit follows directly. This keeps "o" from
            // claiming "oC0" and "v" from claiming "vPos".
            if (n.indexed) {
                if (p >= t.size() || !std::isdigit(static_cast<unsigned char>(t[p])))
                    continue;
                unsigned long v = 0;
                while (p < t.size() && std::isdigit(static_cast<unsigned char>(t[p]))) {
                    v = v * 10 + static_cast<unsigned long>(t[p] - '0');
                    // The index must fit 16 bits, so "r65536" is refused. Testing after each digit
                    // also keeps v from overflowing on a long run of digits. The outputs and the
                    // position are still untouched at this point.
                    if (v > 65535)
                        return false;
                    ++p;
                }
                *index = static_cast<std::uint16_t>(v);
            } else {
                *index = 0;
            }
            *file = n.file;
            *pos = p;
            return true;
        }
        return false;
    }

    // Expects *pos at the "[" and on success leaves it just past the "]". Blanks inside the
    // brackets are allowed. The outputs are written only when the form is recognised.
    bool ParseRelative(const std::string& t, size_t* pos, RegisterFile* file, std::uint8_t* component)
    {
        if (*pos >= t.size() || t[*pos] != '[')
            return false;
        size_t close = t.find(']', *pos);
        if (close == std::string::npos)
            return false;
        std::string inner = t.substr(*pos + 1, close - *pos - 1);
        Trim(&inner);
        if (inner == "aL") {
            *file = RegisterFile::LoopCounter;
            *component = 0;
        } else if (inner.size() == 4 && inner.compare(0, 3, "a0.") == 0 && ComponentIndex(inner[3]) >= 0) {
            *file = RegisterFile::Address;
            *component = static_cast<std::uint8_t>(ComponentIndex(inner[3]));
        } else {
            return false;
        }
        *pos = close + 1;
        return true;
    }

    static int ComponentIndex(char c)
    {
        const char* p = std::strchr("xyzw", c);
        // strchr also finds the terminating zero of the string, so a zero character has to be
        // ruled out separately to give -1.
        return c && p ? static_cast<int>(p - "xyzw") : -1;
    }

    // Works through the text with one position. For "-c4[a0.x]_abs.x" it moves from 1 after the
    // sign to 3 after the register, 9 after the address and 13 after "_abs", leaving ".x" as the
    // swizzle. The result is built in a local, so *src is unchanged on failure.
    bool ParseSource(const std::string& text, Source* src)
    {
        std::string t = text;
        Source s;
        size_t pos = 0;
        bool neg = false;
        if (!t.empty() && (t[0] == '-' || t[0] == '!')) {
            neg = true;
            pos = 1;
        }
        if (!ParseRegisterName(t, &pos, &s.file, &s.index))
            return Error("bad source '" + text + "'");
        if (pos < t.size() && t[pos] == '[') {
            if (!ParseRelative(t, &pos, &s.relFile, &s.relComponent))
                return Error("bad relative address in '" + text + "'");
            s.relative = true;
        }
        bool abs = false;
        if (t.compare(pos, 4, "_abs") == 0) {
            abs = true;
            pos += 4;
        }
        // Anything left must be a swizzle running to the end of the text; with nothing left, the
        // default swizzle of Source stays.
        if (pos < t.size()) {
            if (t[pos] != '.' || !ParseSwizzle(t.c_str() + pos + 1, &s.swizzle))
                return Error("bad swizzle in '" + text + "'");
        }
        s.modifier = abs ? (neg ? SourceModifier::AbsNegate : SourceModifier::Abs)
                         : (neg ? SourceModifier::Negate : SourceModifier::None);
        *src = s;
        return true;
    }

    // Same scheme as ParseSource, but with no sign or "_abs", and a write mask in place of the
    // swizzle. Saturation belongs to the mnemonic, so ParseLine sets it afterwards.
    bool ParseDestination(const std::string& text, Destination* dst)
    {
        Destination d;
        size_t pos = 0;
        if (!ParseRegisterName(text, &pos, &d.file, &d.index))
            return Error("bad destination '" + text + "'");
        if (pos < text.size() && text[pos] == '[') {
            if (!ParseRelative(text, &pos, &d.relFile, &d.relComponent))
                return Error("bad relative address in '" + text + "'");
            d.relative = true;
        }
        if (pos < text.size()) {
            if (text[pos] != '.' || !ParseWriteMask(text.c_str() + pos + 1, &d.mask))
                return Error("bad write mask in '" + text + "'");
        }
        *dst = d;
        return true;
    }

    bool ParseFloat(const std::string& t, float* out)
    {
        char* end = nullptr;
        double v = std::strtod(t.c_str(), &end);
        // strtod must have used the whole text, so "1.5x" fails. An empty text leaves end at the
        // terminator and would otherwise pass as 0.
        if (t.empty() || *end)
            return Error("bad number '" + t + "'");
        *out = static_cast<float>(v);
        return true;
    }

    bool ParseInt(const std::string& t, std::int32_t* out)
    {
        char* end = nullptr;
        // Base 10 is fixed, so "0x10" stops at the "x" and is refused, and "010" means ten.
        long v = std::strtol(t.c_str(), &end, 10);
        if (t.empty() || *end)
            return Error("bad integer '" + t + "'");
        *out = static_cast<std::int32_t>(v);
        return true;
    }

    // Takes the mnemonic with its "dcl_" prefix and the operand text. Texture types are tried
    // first and go to the sampler list; anything else has to be a semantic on an input or output.
    bool ParseDeclaration(const std::string& head, const std::string& rest)
    {
        std::string what = head.substr(4);
        std::vector<std::string> ops = SplitOperands(rest);
        if (ops.size() != 1)
            return Error("a declaration names one register");
        if (what == "2d" || what == "cube" || what == "volume") {
            Source s;
            if (!ParseSource(ops[0], &s))
                return false;
            if (s.file != RegisterFile::Sampler)
                return Error("dcl_" + what + " declares a sampler");
            p_->samplers.push_back({s.index, what == "2d"     ? TextureType::Texture2D
                                             : what == "cube" ? TextureType::Cube
                                                              : TextureType::Volume});
            return true;
        }
        Declaration d;
        // Stripped before the digits are looked for, because it hides them: "texcoord3_centroid"
        // becomes "texcoord3", which then splits into "texcoord" and 3.
        if (what.size() > 9 && what.compare(what.size() - 9, 9, "_centroid") == 0) {
            d.centroid = true;
            what.resize(what.size() - 9);
        }
        size_t digits = what.size();
        while (digits > 0 && std::isdigit(static_cast<unsigned char>(what[digits - 1])))
            --digits;
        std::string usage = what.substr(0, digits);
        d.semantic.index = digits < what.size() ? static_cast<std::uint8_t>(std::atoi(what.c_str() + digits)) : 0;
        bool found = false;
        // Sample is the inclusive end of the search, so a usage placed after it in the enum would
        // not be recognised.
        for (int u = 0; u <= static_cast<int>(Usage::Sample); ++u)
            if (usage == UsageName(static_cast<Usage>(u))) {
                d.semantic.usage = static_cast<Usage>(u);
                found = true;
            }
        if (!found)
            return Error("unknown declaration 'dcl_" + what + "'");
        Destination r;
        if (!ParseDestination(ops[0], &r))
            return false;
        if (r.file != RegisterFile::Input && r.file != RegisterFile::Output)
            return Error("only inputs and outputs are declared with a semantic");
        d.file = r.file;
        d.index = r.index;
        d.mask = r.mask;
        p_->declarations.push_back(d);
        return true;
    }

    // Tries the forms in turn: optional predicate, declaration, constant definition, then
    // instruction. The line must be trimmed and not empty, which Run ensures, since the first
    // character is read at once.
    bool ParseLine(const std::string& line)
    {
        std::string body = line;
        Instruction in;
        if (body[0] == '(') {
            size_t close = body.find(')');
            if (close == std::string::npos)
                return Error("unclosed predicate");
            std::string pred = body.substr(1, close - 1);
            Trim(&pred);
            in.predicated = true;
            // The "!" is taken off here because negation is kept in predicateNegate; only the
            // swizzle is taken from the parsed source.
            if (!pred.empty() && pred[0] == '!') {
                in.predicateNegate = true;
                pred = pred.substr(1);
            }
            Source ps;
            if (!ParseSource(pred, &ps) || ps.file != RegisterFile::Predicate)
                return Error("bad predicate '" + pred + "'");
            in.predicateSwizzle = ps.swizzle;
            body = body.substr(close + 1);
            Trim(&body);
        }
        size_t sp = body.find_first_of(" \t");
        std::string head = sp == std::string::npos ? body : body.substr(0, sp);
        std::string rest = sp == std::string::npos ? std::string() : body.substr(sp + 1);
        if (head.compare(0, 4, "dcl_") == 0)
            return ParseDeclaration(head, rest);
        std::vector<std::string> ops = SplitOperands(rest);
        if (head == "def" || head == "defi" || head == "defb") {
            // ParseSource is used here just to get the register file and index. The file is then
            // checked against the kind of definition.
            Source r;
            if (ops.empty() || !ParseSource(ops[0], &r))
                return Error("bad definition");
            if (head == "defb") {
                if (ops.size() != 2 || r.file != RegisterFile::ConstBool || (ops[1] != "true" && ops[1] != "false"))
                    return Error("defb b#, true|false");
                p_->boolDefinitions.push_back({r.index, ops[1] == "true"});
                return true;
            }
            if (ops.size() != 5)
                return Error(head + " takes a register and four values");
            if (head == "def") {
                if (r.file != RegisterFile::Const)
                    return Error("def defines a c# register");
                FloatDefinition d{r.index, {}};
                for (int i = 0; i < 4; ++i)
                    if (!ParseFloat(ops[1 + i], &d.value[i]))
                        return false;
                p_->floatDefinitions.push_back(d);
            } else {
                if (r.file != RegisterFile::ConstInt)
                    return Error("defi defines an i# register");
                IntDefinition d{r.index, {}};
                for (int i = 0; i < 4; ++i)
                    if (!ParseInt(ops[1 + i], &d.value[i]))
                        return false;
                p_->intDefinitions.push_back(d);
            }
            return true;
        }
        // Mnemonic with suffixes: op[_cmp][_sat].
        bool sat = false;
        // The suffix at the far right goes first, exposing the comparison before it. The size test
        // requires some mnemonic to remain.
        if (head.size() > 4 && head.compare(head.size() - 4, 4, "_sat") == 0) {
            sat = true;
            head.resize(head.size() - 4);
        }
        Compare cmp = Compare::None;
        // Starts at 1 because entry 0 is empty and would match everything. For "if_gt" the match
        // at 1 leaves "if" and a Compare of value 1.
        for (int c = 1; c <= 6; ++c) {
            size_t n = std::strlen(kCompareSuffix[c]);
            if (head.size() > n && head.compare(head.size() - n, n, kCompareSuffix[c]) == 0) {
                cmp = static_cast<Compare>(c);
                head.resize(head.size() - n);
                break;
            }
        }
        Op op = Op::Count;
        for (int o = 0; o < static_cast<int>(Op::Count); ++o) {
            if (head == Info(static_cast<Op>(o)).name) {
                op = static_cast<Op>(o);
                break;
            }
        }
        if (op == Op::Count)
            return Error("unknown instruction '" + head + "'");
        // The plain and the comparing form are written with the same mnemonic, so the suffix
        // decides which operation is meant.
        if (op == Op::If && cmp != Compare::None)
            op = Op::IfC;
        if (op == Op::Break && cmp != Compare::None)
            op = Op::BreakC;
        // Fails in both directions: "add_gt" has a suffix on an operation that takes none, and a
        // bare "setp" lacks the one it needs.
        if ((op == Op::IfC || op == Op::BreakC || op == Op::SetP) != (cmp != Compare::None))
            return Error("comparison suffix on '" + head + "'");
        in.op = op;
        in.compare = cmp;
        const OpInfo& info = Info(op);
        size_t want = info.sources + (info.hasDestination ? 1 : 0);
        int sources = info.sources;
        // Accepts the form with two scratch operands that InstructionText can write. The total
        // rises by two and the source loop below must then read three.
        if ((op == Op::Sgn || op == Op::SinCos) && ops.size() == want + 2) {
            want += 2;
            sources = 3;
        }
        if (ops.size() != want)
            return Error(std::string("'") + info.name + "' takes " + std::to_string(want) + " operands");
        // Walks the operands in written order, destination first. The count check above guarantees
        // that each ops[k++] exists.
        size_t k = 0;
        if (info.hasDestination) {
            if (!ParseDestination(ops[k++], &in.dst))
                return false;
            in.dst.saturate = sat;
        } else if (sat) {
            return Error("_sat on an instruction without a destination");
        }
        for (int i = 0; i < sources; ++i)
            if (!ParseSource(ops[k++], &in.src[i]))
                return false;
        // Appended only once the whole line has parsed. Whether if, loop and rep blocks are
        // properly closed is not checked by the parser.
        p_->code.push_back(in);
        return true;
    }

    const std::string& text_;
    Program* p_;
    // Never null, because Parse passes a local string when its caller gives none; Error relies on
    // that.
    std::string* error_;
    int lineNo_ = 0;
};

}  // namespace

// Clears the program first, so nothing from earlier use mixes with the new lines. After a failure
// it holds what was read before the bad line, so callers must check the result. The program
// pointer must be valid, while error may be null.
bool Parse(const std::string& text, Program* program, std::string* error)
{
    *program = Program{};
    std::string scratch;
    return Parser(text, program, error ? error : &scratch).Run();
}

}  // namespace shader
