/*
 * Describes shader operations, builds programs out of them and checks the result. A Builder
 * appends declarations, constants and instructions to its Program and reports no errors itself; a
 * wrong operand shows up when Validate runs. Validate makes one Validator, which checks the
 * declarations, collects the labels and then walks the code, testing operands and block nesting
 * until the first failure. The operation table, indexed by Op, tells it how many sources to test
 * and whether there is a destination. The Source and Destination modifiers return changed copies,
 * so calls can be chained.
 */
#include "shader/ir.h"

#include <algorithm>
#include <cstring>
#include <sstream>

namespace shader {

namespace {

// Each entry gives the name, the number of sources and whether a destination is written. Info
// indexes by the value of Op, so the entries must stand in the order of the enumerators. The two
// "if" entries and the two "break" entries share a name and differ in their sources: the forms
// with two compare them.
constexpr OpInfo kOpInfo[] = {
    {"nop", 0, false},     {"mov", 1, true},     {"add", 2, true},      {"sub", 2, true},
    {"mul", 2, true},      {"mad", 3, true},     {"dp2add", 3, true},   {"dp3", 2, true},
    {"dp4", 2, true},      {"rcp", 1, true},     {"rsq", 1, true},      {"exp", 1, true},
    {"log", 1, true},      {"expp", 1, true},    {"logp", 1, true},     {"pow", 2, true},
    {"min", 2, true},      {"max", 2, true},     {"slt", 2, true},      {"sge", 2, true},
    {"sgn", 1, true},      {"frc", 1, true},     {"abs", 1, true},      {"nrm", 1, true},
    {"lrp", 3, true},      {"cmp", 3, true},     {"cnd", 3, true},      {"crs", 2, true},
    {"lit", 1, true},      {"dst", 2, true},     {"sincos", 1, true},   {"m4x4", 2, true},
    {"m4x3", 2, true},     {"m3x4", 2, true},    {"m3x3", 2, true},     {"m3x2", 2, true},
    {"mova", 1, true},     {"texld", 2, true},   {"texldp", 2, true},   {"texldb", 2, true},
    {"texldl", 2, true},   {"texldd", 4, true},  {"texkill", 1, false}, {"dsx", 1, true},
    {"dsy", 1, true},      {"setp", 2, true},    {"if", 1, false},      {"if", 2, false},
    {"else", 0, false},    {"endif", 0, false},  {"loop", 2, false},    {"endloop", 0, false},
    {"rep", 1, false},     {"endrep", 0, false}, {"break", 0, false},   {"break", 2, false},
    {"breakp", 1, false},  {"call", 1, false},   {"callnz", 2, false},  {"ret", 0, false},
    {"label", 1, false},
};
// Catches a missing or surplus entry, but not two entries in the wrong order.
static_assert(sizeof(kOpInfo) / sizeof(kOpInfo[0]) == static_cast<size_t>(Op::Count));

// The count serves twice in CheckOperands: as the number of components the result must write and
// as the number of consecutive registers that source 1 covers. Operations that are not matrix
// products give 1, which turns both checks off.
int MatrixRows(Op op)
{
    switch (op) {
    case Op::M4x4: return 4;
    case Op::M4x3: return 3;
    case Op::M3x4: return 4;
    case Op::M3x3: return 3;
    case Op::M3x2: return 2;
    default: return 1;
    }
}

}  // namespace

const OpInfo& Info(Op op)
{
    auto i = static_cast<size_t>(op);
    // A value outside the enum gets entry 0, "nop", instead of reading past the table. Fail
    // depends on this when it names an instruction whose operation is unknown.
    return kOpInfo[i < static_cast<size_t>(Op::Count) ? i : 0];
}

// Both letter sets map to the same numbers and may be mixed, so "xg" means the same as "xy". The
// -1 for other characters is what both parsers below use to refuse the text.
static int ComponentOf(char c)
{
    switch (c) {
    case 'x': case 'r': return 0;
    case 'y': case 'g': return 1;
    case 'z': case 'b': return 2;
    case 'w': case 'a': return 3;
    default: return -1;
    }
}

bool ParseSwizzle(const char* text, std::uint8_t* swizzle)
{
    size_t n = std::strlen(text);
    if (n == 0 || n > 4)
        return false;
    int comp[4];
    for (size_t i = 0; i < 4; ++i) {
        // A short swizzle repeats its last letter: "x" reads xxxx and "xy" reads xyyy. The result
        // is stored after the loop, so refused text leaves *swizzle as it was.
        comp[i] = ComponentOf(text[i < n ? i : n - 1]);
        if (comp[i] < 0)
            return false;
    }
    *swizzle = MakeSwizzle(comp[0], comp[1], comp[2], comp[3]);
    return true;
}

bool ParseWriteMask(const char* text, std::uint8_t* mask)
{
    size_t n = std::strlen(text);
    if (n == 0 || n > 4)
        return false;
    int last = -1;
    std::uint8_t m = 0;
    for (size_t i = 0; i < n; ++i) {
        int c = ComponentOf(text[i]);
        // Letters must come in rising order without repeats: "xz" gives 1 | 4 = 5, while "zx" and
        // "xx" fail. An unknown letter fails here too, because its -1 is not above the starting
        // value of last.
        if (c <= last)
            return false;
        last = c;
        m |= static_cast<std::uint8_t>(1 << c);
    }
    *mask = m;
    return true;
}

Source Source::Swz(const char* text) const
{
    Source s = *this;
    std::uint8_t sw = kSwizzleXYZW;
    // Text that does not parse gives back an unchanged copy, with no sign of the failure to the
    // caller.
    if (ParseSwizzle(text, &sw)) {
        // Compose with the swizzle already there, so r.Swz("yx").Swz("xx") reads r.yy.
        s.swizzle = MakeSwizzle(SwizzleComponent(swizzle, SwizzleComponent(sw, 0)),
                                SwizzleComponent(swizzle, SwizzleComponent(sw, 1)),
                                SwizzleComponent(swizzle, SwizzleComponent(sw, 2)),
                                SwizzleComponent(swizzle, SwizzleComponent(sw, 3)));
    }
    return s;
}

Source Source::Swz(std::uint8_t sw) const
{
    Source s = *this;
    // The new swizzle picks from what the old one delivers, not from the register. With wzyx in
    // place, a further xxyy reads wwzz.
    s.swizzle = MakeSwizzle(SwizzleComponent(swizzle, SwizzleComponent(sw, 0)),
                            SwizzleComponent(swizzle, SwizzleComponent(sw, 1)),
                            SwizzleComponent(swizzle, SwizzleComponent(sw, 2)),
                            SwizzleComponent(swizzle, SwizzleComponent(sw, 3)));
    return s;
}

Source Source::Abs() const
{
    Source s = *this;
    // Replaces the modifier instead of adding to it: the absolute value of a negated source is the
    // same as without the sign, so an earlier negation can be dropped.
    s.modifier = SourceModifier::Abs;
    return s;
}

Source Source::operator-() const
{
    Source s = *this;
    // Flips the sign and keeps an absolute value beneath it, so negating twice returns to the
    // start. The order of calls matters: -s.Abs() is the negated absolute value, but (-s).Abs()
    // loses the minus.
    switch (modifier) {
    case SourceModifier::None: s.modifier = SourceModifier::Negate; break;
    case SourceModifier::Negate: s.modifier = SourceModifier::None; break;
    case SourceModifier::Abs: s.modifier = SourceModifier::AbsNegate; break;
    case SourceModifier::AbsNegate: s.modifier = SourceModifier::Abs; break;
    }
    return s;
}

// The register's own index stays as the base to which the address component is added. Nothing is
// tested here; CheckSource decides which register files may be paired and refuses a component
// above 3.
Source Source::Rel(RegisterFile addressFile, std::uint8_t component) const
{
    Source s = *this;
    s.relative = true;
    s.relFile = addressFile;
    s.relComponent = component;
    return s;
}

Destination Destination::Mask(const char* text) const
{
    Destination d = *this;
    std::uint8_t m = kMaskXYZW;
    // If the text is not a valid mask, the copy keeps the mask it had, not the full one.
    if (ParseWriteMask(text, &m))
        d.mask = m;
    return d;
}

// Replaces the old mask outright, without intersecting the two. The value is taken as given;
// CheckOperands later refuses zero and bits beyond the four components.
Destination Destination::Mask(std::uint8_t m) const
{
    Destination d = *this;
    d.mask = m;
    return d;
}

Destination Destination::Sat() const
{
    Destination d = *this;
    d.saturate = true;
    return d;
}

// Gives the first match or null. A register may be declared in several parts with separate masks,
// so the mask of the entry found need not cover every declared component. The pointer refers into
// the program's own list and must not outlive it.
const Declaration* Program::FindDeclaration(RegisterFile file, std::uint16_t index) const
{
    for (const Declaration& d : declarations)
        if (d.file == file && d.index == index)
            return &d;
    return nullptr;
}

// Searches by meaning instead of register number. If several inputs carry the same semantic, the
// one declared first is returned.
const Declaration* Program::FindInput(Semantic s) const
{
    for (const Declaration& d : declarations)
        if (d.file == RegisterFile::Input && d.semantic == s)
            return &d;
    return nullptr;
}

const Declaration* Program::FindOutput(Semantic s) const
{
    for (const Declaration& d : declarations)
        if (d.file == RegisterFile::Output && d.semantic == s)
            return &d;
    return nullptr;
}

const SamplerDeclaration* Program::FindSampler(std::uint16_t index) const
{
    for (const SamplerDeclaration& s : samplers)
        if (s.index == index)
            return &s;
    return nullptr;
}

const char* UsageName(Usage usage)
{
    switch (usage) {
    case Usage::Position: return "position";
    case Usage::BlendWeight: return "blendweight";
    case Usage::BlendIndices: return "blendindices";
    case Usage::Normal: return "normal";
    case Usage::PointSize: return "psize";
    case Usage::TexCoord: return "texcoord";
    case Usage::Tangent: return "tangent";
    case Usage::Binormal: return "binormal";
    case Usage::TessFactor: return "tessfactor";
    case Usage::PositionT: return "positiont";
    case Usage::Color: return "color";
    case Usage::Fog: return "fog";
    case Usage::Depth: return "depth";
    case Usage::Sample: return "sample";
    }
    return "?";
}

// Some names are complete, such as a0, p0 and vPos, while r, v, c and the like need the register
// number appended by the caller. The stage matters for outputs alone.
const char* RegisterFileName(RegisterFile file, Stage stage)
{
    switch (file) {
    case RegisterFile::Temp: return "r";
    case RegisterFile::Input: return "v";
    case RegisterFile::Const: return "c";
    case RegisterFile::ConstInt: return "i";
    case RegisterFile::ConstBool: return "b";
    case RegisterFile::Sampler: return "s";
    case RegisterFile::Output: return stage == Stage::Pixel ? "oC" : "o";
    case RegisterFile::DepthOut: return "oDepth";
    case RegisterFile::Address: return "a0";
    case RegisterFile::LoopCounter: return "aL";
    case RegisterFile::Predicate: return "p0";
    case RegisterFile::Position: return "vPos";
    case RegisterFile::Face: return "vFace";
    case RegisterFile::Label: return "l";
    }
    return "?";
}

// ---------------------------------------------------------------------------------------
// Validation

namespace {

// Checks one program, which it holds by reference, so the program must outlive it. The checks
// return false after storing their message through Fail, and Run hands that message on. at_ must
// be kept up to date, since Fail takes the position in the message from it.
class Validator {
public:
    explicit Validator(const Program& p) : p_(p), limits_(LimitsOf(p.stage)) {}

    // An empty string means the program is valid; otherwise the text describes the first failure.
    // The declarations go first because the operand checks look registers up in them.
    std::string Run()
    {
        if (!CheckDeclarations())
            return error_;
        // Labels defined anywhere may be called from anywhere.
        for (const Instruction& in : p_.code)
            if (in.op == Op::LabelDef)
                labels_.push_back(in.src[0].index);
        // Holds the blocks still open, innermost last. Both forms of if are pushed as If, so else
        // and endif have one value to look for.
        std::vector<Op> stack;
        bool inSubroutine = false;
        bool mainEnded = false;
        for (size_t i = 0; i < p_.code.size(); ++i) {
            at_ = i;
            const Instruction& in = p_.code[i];
            // Must come before CheckOperands and the switch, which rely on a known operation.
            if (static_cast<size_t>(in.op) >= static_cast<size_t>(Op::Count))
                return Fail("unknown operation");
            // Once main has returned, code may stand only between a label and its ret. mainEnded
            // stays set from then on, and inSubroutine opens and closes around each subroutine.
            if (mainEnded && !inSubroutine && in.op != Op::LabelDef)
                return Fail("code after the main program's ret must start with a label");
            if (!CheckOperands(in))
                return error_;
            switch (in.op) {
            case Op::If: case Op::IfC: stack.push_back(Op::If); break;
            case Op::Else:
                if (stack.empty() || stack.back() != Op::If)
                    return Fail("else without if");
                // Replacing the entry makes a second else fail, as the top is no longer If, while
                // endif accepts either value.
                stack.back() = Op::Else;
                break;
            case Op::EndIf:
                if (stack.empty() || (stack.back() != Op::If && stack.back() != Op::Else))
                    return Fail("endif without if");
                stack.pop_back();
                break;
            case Op::Loop: case Op::Rep: stack.push_back(in.op); break;
            case Op::EndLoop:
                if (stack.empty() || stack.back() != Op::Loop)
                    return Fail("endloop without loop");
                stack.pop_back();
                break;
            case Op::EndRep:
                if (stack.empty() || stack.back() != Op::Rep)
                    return Fail("endrep without rep");
                stack.pop_back();
                break;
            case Op::Break: case Op::BreakC: case Op::BreakP: {
                bool inLoop = false;
                // Looks at every open block, not just the innermost, because a break usually sits
                // in an if inside the loop: with Loop, If on the stack it is accepted.
                for (Op o : stack)
                    inLoop |= o == Op::Loop || o == Op::Rep;
                if (!inLoop)
                    return Fail("break outside a loop or rep");
                break;
            }
            case Op::LabelDef:
                // Subroutines cannot nest, and a label cannot be placed so that control would run
                // into it from an open block.
                if (inSubroutine || !stack.empty())
                    return Fail("label inside a subroutine or a block");
                if (!mainEnded)
                    return Fail("label before the main program's ret");
                inSubroutine = true;
                break;
            case Op::Ret:
                if (!stack.empty())
                    return Fail("ret inside a block");
                // The first ret ends the main program and each later one ends the subroutine
                // opened by the last label. A ret that belongs to neither was already refused
                // above.
                if (inSubroutine)
                    inSubroutine = false;
                else
                    mainEnded = true;
                break;
            default: break;
            }
        }
        // Moves the position past the last instruction, so that Fail writes "end of program" for
        // the two checks that follow.
        at_ = p_.code.size();
        if (!stack.empty())
            return Fail(std::string("unterminated ") + Info(stack.back()).name);
        if (inSubroutine)
            return Fail("subroutine without ret");
        // A main program without a ret gets here as well, provided it has no labels; so does one
        // with no code.
        return {};
    }

private:
    // The prefix follows from at_: an index below the code size names the instruction, the size
    // itself means the end of the program, and kNoInstruction adds nothing. The text is kept in
    // error_ and also returned, so Run can return it directly.
    std::string Fail(const std::string& message)
    {
        std::ostringstream s;
        if (at_ < p_.code.size())
            s << "instruction " << at_ << " (" << Info(p_.code[at_].op).name << "): ";
        else if (at_ != kNoInstruction)
            s << "end of program: ";
        s << message;
        error_ = s.str();
        return error_;
    }

    // Does the same as Fail for functions that answer with a bool.
    bool Bad(const std::string& message)
    {
        Fail(message);
        return false;
    }

    // Register files without a limit of their own, such as the predicate or the loop counter,
    // count as one register, so index 0 alone passes. `what` is written on failure only, and the
    // caller puts its own prefix before it.
    bool InRange(RegisterFile f, unsigned index, std::string* what) const
    {
        unsigned limit = 1;
        switch (f) {
        case RegisterFile::Temp: limit = limits_.temps; break;
        case RegisterFile::Input: limit = limits_.inputs; break;
        case RegisterFile::Const: limit = limits_.floatConsts; break;
        case RegisterFile::ConstInt: limit = limits_.intConsts; break;
        case RegisterFile::ConstBool: limit = limits_.boolConsts; break;
        case RegisterFile::Sampler: limit = limits_.samplers; break;
        case RegisterFile::Output: limit = limits_.outputs; break;
        case RegisterFile::Label: limit = limits_.labels; break;
        default: limit = 1; break;
        }
        if (index >= limit) {
            std::ostringstream s;
            s << RegisterFileName(f, p_.stage) << index << " is out of range (" << limit << " registers)";
            *what = s.str();
            return false;
        }
        return true;
    }

    bool CheckDeclarations()
    {
        // No instruction is involved yet, so the messages carry no position.
        at_ = kNoInstruction;
        std::string what;
        for (const Declaration& d : p_.declarations) {
            if (d.file != RegisterFile::Input && d.file != RegisterFile::Output)
                return Bad("declaration of a register that is neither input nor output");
            if (d.file == RegisterFile::Output && p_.stage == Stage::Pixel)
                return Bad("pixel programs do not declare outputs");
            if (!InRange(d.file, d.index, &what))
                return Bad("declaration: " + what);
            if (d.mask == 0)
                return Bad("declaration with an empty mask");
            // One register may be shared by declarations whose masks do not overlap: .xy and .zw
            // give 3 & 12 = 0 and pass, while .xy and .yz give 3 & 6 = 2 and fail. Comparing
            // addresses keeps an entry from clashing with itself.
            for (const Declaration& e : p_.declarations)
                if (&e != &d && e.file == d.file && e.index == d.index && (e.mask & d.mask))
                    return Bad(std::string("register ") + RegisterFileName(d.file, p_.stage) +
                                 std::to_string(d.index) + " declared twice");
        }
        for (const SamplerDeclaration& s : p_.samplers)
            if (!InRange(RegisterFile::Sampler, s.index, &what))
                return Bad("declaration: " + what);
        for (const FloatDefinition& d : p_.floatDefinitions)
            if (!InRange(RegisterFile::Const, d.index, &what))
                return Bad("def: " + what);
        for (const IntDefinition& d : p_.intDefinitions)
            if (!InRange(RegisterFile::ConstInt, d.index, &what))
                return Bad("defi: " + what);
        for (const BoolDefinition& d : p_.boolDefinitions)
            if (!InRange(RegisterFile::ConstBool, d.index, &what))
                return Bad("defb: " + what);
        return true;
    }

    // Tests source i against the register files the operation accepts there, then its range,
    // relative addressing and declaration. The caller passes the list, as the same file can be
    // right for one operand and wrong for the next.
    bool CheckSource(const Instruction& in, int i, std::initializer_list<RegisterFile> allowed)
    {
        const Source& s = in.src[i];
        std::string prefix = "source " + std::to_string(i) + ": ";
        bool ok = false;
        for (RegisterFile f : allowed)
            ok |= s.file == f;
        if (!ok) {
            Fail(prefix + "register file " + RegisterFileName(s.file, p_.stage) + " cannot be used here");
            return false;
        }
        if ((s.file == RegisterFile::Position || s.file == RegisterFile::Face) && p_.stage != Stage::Pixel) {
            Fail(prefix + "vPos and vFace exist in pixel programs only");
            return false;
        }
        std::string what;
        // For a relative source this tests the base index alone; the register finally read depends
        // on the address value at run time.
        if (!InRange(s.file, s.index, &what)) {
            Fail(prefix + what);
            return false;
        }
        if (s.relative) {
            // Constants may be indexed by a0 or aL, inputs by aL only. The stage test below then
            // rules out a0 in pixel programs, which leaves them aL.
            bool okRel = (s.file == RegisterFile::Const &&
                          (s.relFile == RegisterFile::Address || s.relFile == RegisterFile::LoopCounter)) ||
                         ((s.file == RegisterFile::Input) && s.relFile == RegisterFile::LoopCounter);
            if (!okRel) {
                Fail(prefix + "relative addressing is allowed on c# (a0 or aL) and v# (aL) only");
                return false;
            }
            if (s.relFile == RegisterFile::Address && p_.stage == Stage::Pixel) {
                Fail(prefix + "a0 does not exist in pixel programs");
                return false;
            }
            if (s.relComponent > 3) {
                Fail(prefix + "bad address component");
                return false;
            }
        }
        // With relative addressing the register is not known here, so there is no single
        // declaration to look up.
        if (s.file == RegisterFile::Input && !s.relative && !p_.FindDeclaration(RegisterFile::Input, s.index)) {
            Fail(prefix + "input v" + std::to_string(s.index) + " is not declared");
            return false;
        }
        if (s.file == RegisterFile::Sampler && !p_.FindSampler(s.index)) {
            Fail(prefix + "sampler s" + std::to_string(s.index) + " is not declared");
            return false;
        }
        if (s.file == RegisterFile::Label &&
            std::find(labels_.begin(), labels_.end(), s.index) == labels_.end() && in.op != Op::LabelDef) {
            Fail(prefix + "label l" + std::to_string(s.index) + " is not defined");
            return false;
        }
        return true;
    }

    // Tests the destination, then predication, then the sources. Operations with special operand
    // files return from the switch with their own checks; the others leave it and have their
    // sources tested by the common loop.
    bool CheckOperands(const Instruction& in)
    {
        using F = RegisterFile;
        const OpInfo& info = Info(in.op);
        if (info.hasDestination) {
            const Destination& d = in.dst;
            if (d.mask == 0 || d.mask > kMaskXYZW) {
                Fail("empty or bad write mask");
                return false;
            }
            bool ok = false;
            switch (in.op) {
            // The address and predicate registers each have one operation that may write them.
            // Other operations are confined to temporaries and outputs, with the depth output
            // added for pixel programs.
            case Op::Mova: ok = d.file == F::Address && p_.stage == Stage::Vertex; break;
            case Op::SetP: ok = d.file == F::Predicate; break;
            default:
                ok = d.file == F::Temp || d.file == F::Output || (d.file == F::DepthOut && p_.stage == Stage::Pixel);
                break;
            }
            if (!ok) {
                Fail(std::string("destination: register file ") + RegisterFileName(d.file, p_.stage) +
                     " cannot be written here");
                return false;
            }
            std::string what;
            if (!InRange(d.file, d.index, &what)) {
                Fail("destination: " + what);
                return false;
            }
            // Only vertex programs declare outputs, as CheckDeclarations refuses them for pixel
            // ones. A relative destination is left out because its final register is unknown.
            if (d.file == F::Output && p_.stage == Stage::Vertex && !d.relative &&
                !p_.FindDeclaration(F::Output, d.index)) {
                Fail("destination: output o" + std::to_string(d.index) + " is not declared");
                return false;
            }
            if (d.relative && !(d.file == F::Output && p_.stage == Stage::Vertex && d.relFile == F::LoopCounter)) {
                Fail("destination: relative addressing is allowed on vertex outputs with aL only");
                return false;
            }
            int rows = MatrixRows(in.op);
            // m4x3 yields 3 components, so its mask must be (1 << 3) - 1 = 7, which is .xyz; a
            // partial mask is refused.
            if (rows > 1 && d.mask != ((1 << rows) - 1)) {
                Fail("matrix operations write exactly one component per matrix column");
                return false;
            }
            if (in.op == Op::SinCos && (d.mask & ~3)) {
                Fail("sincos writes .x, .y or .xy only");
                return false;
            }
        }
        // Relies on the order of Op: everything from If to the end counts as control flow. A new
        // arithmetic or texture operation must therefore go before If, or it could not be
        // predicated.
        if (in.predicated && in.op >= Op::If) {
            Fail("control flow cannot be predicated");
            return false;
        }
        // The files an ordinary operand may read. Integer and boolean constants, samplers and
        // labels are absent, so they pass only where a case below names them.
        std::initializer_list<F> value = {F::Temp, F::Input, F::Const, F::Position, F::Face};
        switch (in.op) {
        case Op::TexLd: case Op::TexLdp: case Op::TexLdb: case Op::TexLdl:
            return CheckSource(in, 0, value) && CheckSource(in, 1, {F::Sampler});
        case Op::TexLdd:
            return CheckSource(in, 0, value) && CheckSource(in, 1, {F::Sampler}) && CheckSource(in, 2, value) &&
                   CheckSource(in, 3, value);
        case Op::If:
            return CheckSource(in, 0, {F::ConstBool, F::Predicate});
        case Op::BreakP:
            return CheckSource(in, 0, {F::Predicate});
        case Op::Loop:
            return CheckSource(in, 0, {F::LoopCounter}) && CheckSource(in, 1, {F::ConstInt});
        case Op::Rep:
            return CheckSource(in, 0, {F::ConstInt});
        case Op::Call: case Op::LabelDef:
            return CheckSource(in, 0, {F::Label});
        case Op::CallNz:
            return CheckSource(in, 0, {F::Label}) && CheckSource(in, 1, {F::ConstBool, F::Predicate});
        case Op::IfC: case Op::BreakC: case Op::SetP:
            // These cases break instead of returning, so after the comparison is checked both
            // operands still go through the common loop.
            if (in.compare == Compare::None || static_cast<int>(in.compare) > 6) {
                Fail("missing comparison");
                return false;
            }
            break;
        case Op::Dsx: case Op::Dsy: case Op::TexKill:
            if (p_.stage != Stage::Pixel) {
                Fail("pixel programs only");
                return false;
            }
            break;
        default: break;
        }
        // The source count comes from the table, so else, endif, ret and others without sources
        // pass straight through.
        for (int i = 0; i < info.sources; ++i)
            if (!CheckSource(in, i, value))
                return false;
        // Source 1 names the first of several consecutive registers, and the loop above tested
        // that one alone. m4x4 with c10 reads up to 10 + 4 - 1 = 13, so c13 must be in range too.
        if (MatrixRows(in.op) > 1 && !in.src[1].relative) {
            unsigned last = in.src[1].index + MatrixRows(in.op) - 1;
            std::string what;
            if (!InRange(in.src[1].file, last, &what)) {
                Fail("source 1: matrix " + what);
                return false;
            }
        }
        return true;
    }

    // The largest size_t, which cannot be below the code size, so Fail does not take it for an
    // instruction index.
    static constexpr size_t kNoInstruction = static_cast<size_t>(-1);
    const Program& p_;
    const Limits& limits_;
    // Filled by Run before the walk, so CheckSource can accept a call that stands ahead of its
    // label.
    std::vector<std::uint16_t> labels_;
    size_t at_ = kNoInstruction;
    std::string error_;
};

}  // namespace

std::string Validate(const Program& program)
{
    return Validator(program).Run();
}

// ---------------------------------------------------------------------------------------
// Builder

Builder::Builder(Stage stage, std::uint8_t majorVersion, std::uint8_t minorVersion)
{
    program_.stage = stage;
    program_.majorVersion = majorVersion;
    program_.minorVersion = minorVersion;
}

// Takes just the index from r and always records an input. Overlaps and ranges are left to
// Validate.
Builder& Builder::DeclareInput(Register r, Semantic s, std::uint8_t mask)
{
    program_.declarations.push_back({RegisterFile::Input, r.index, s, mask, false});
    return *this;
}

// Meant for vertex programs: a pixel program that declares an output is refused by Validate.
Builder& Builder::DeclareOutput(Register r, Semantic s, std::uint8_t mask)
{
    program_.declarations.push_back({RegisterFile::Output, r.index, s, mask, false});
    return *this;
}

Builder& Builder::DeclareSampler(std::uint16_t index, TextureType type)
{
    // The first declaration of a sampler index stays. Declaring it again has no effect, even with
    // another texture type, so code that emits several lookups can call this each time.
    if (!program_.FindSampler(index))
        program_.samplers.push_back({index, type});
    return *this;
}

Builder& Builder::DefineFloat(std::uint16_t index, float x, float y, float z, float w)
{
    program_.floatDefinitions.push_back({index, {x, y, z, w}});
    return *this;
}

Builder& Builder::DefineInt(std::uint16_t index, int x, int y, int z, int w)
{
    program_.intDefinitions.push_back({index, {x, y, z, w}});
    return *this;
}

Builder& Builder::DefineBool(std::uint16_t index, bool value)
{
    program_.boolDefinitions.push_back({index, value});
    return *this;
}

// Each call moves the counter on, and no temporary is ever handed back. The register limit is not
// tested here; Validate reports an index beyond it once an instruction uses it.
Register Builder::NewTemp()
{
    return Temp(nextTemp_++);
}

// Returns the stored instruction so the caller can set further fields, as EmitSetP does with the
// comparison. Finish with the reference before emitting the next instruction.
Instruction& Builder::Emit(Op op, Destination dst, Source s0, Source s1, Source s2, Source s3)
{
    Instruction in;
    in.op = op;
    in.dst = dst;
    in.src = {s0, s1, s2, s3};
    // Keeps NewTemp clear of temporaries the caller numbered by hand: if the counter is at 2 and
    // r5 is written, it moves to 6 and the next new one is r6. The loop below does the same for
    // sources.
    if (dst.file == RegisterFile::Temp && dst.index >= nextTemp_)
        nextTemp_ = static_cast<std::uint16_t>(dst.index + 1);
    for (const Source& s : in.src)
        if (s.file == RegisterFile::Temp && s.index >= nextTemp_)
            nextTemp_ = static_cast<std::uint16_t>(s.index + 1);
    program_.code.push_back(in);
    return program_.code.back();
}

// For operations without operands, such as else, endif and ret; the destination and sources keep
// their defaults.
Instruction& Builder::Emit(Op op)
{
    Instruction in;
    in.op = op;
    program_.code.push_back(in);
    return program_.code.back();
}

// For operations that read but write no register. The destination keeps its default, which
// CheckOperands does not look at for them.
Instruction& Builder::EmitSource(Op op, Source s0, Source s1)
{
    Instruction in;
    in.op = op;
    in.src[0] = s0;
    in.src[1] = s1;
    if (s0.file == RegisterFile::Temp && s0.index >= nextTemp_)
        nextTemp_ = static_cast<std::uint16_t>(s0.index + 1);
    program_.code.push_back(in);
    return program_.code.back();
}

// Serves the comparing forms of if and break, which CheckOperands refuses when the comparison is
// None.
Instruction& Builder::EmitCompare(Op op, Compare c, Source s0, Source s1)
{
    Instruction& in = EmitSource(op, s0, s1);
    in.compare = c;
    return in;
}

// Goes through Emit and not EmitSource because setp has a destination, which must be a predicate
// register to pass CheckOperands.
Instruction& Builder::EmitSetP(Compare c, Destination p, Source s0, Source s1)
{
    Instruction& in = Emit(Op::SetP, p, s0, s1);
    in.compare = c;
    return in;
}

}  // namespace shader
