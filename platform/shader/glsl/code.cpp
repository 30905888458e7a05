/*
 * Turns a shader Program into GLSL text: a set of helper functions, accessors for relatively
 * indexed registers when the code uses them, one function per subroutine and call depth, and
 * ai_main. The main body is translated first; each call met on the way queues a function, and the
 * queue is worked off until no new one appears. Only then is the text put together, because the
 * bodies decide which accessors are needed. The same walk records in CodeFacts which registers and
 * constant blocks the text uses. Names such as ai_budget, ai_killed, o and the r registers are
 * used here but not declared, so the surrounding shader has to declare them ahead of this text.
 */
#include "shader/glsl/code.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

namespace shader::glsl {
namespace {

// Each helper has the exact meaning of the interpreter's step for the operation, special
// values included (GLSL leaves min, max, clamp, sign, log2 and pow of NaN, zero or
// negative arguments undefined, so those are spelt out with compares and selects).
const char kHelpers[] = R"(vec4 ai_sat(vec4 x)
{
    vec4 t = mix(vec4(0.0), x, greaterThan(x, vec4(0.0)));
    return mix(vec4(1.0), t, lessThan(t, vec4(1.0)));
}
vec4 ai_clamp01(vec4 x)
{
    vec4 t = mix(x, vec4(0.0), lessThan(x, vec4(0.0)));
    return mix(t, vec4(1.0), lessThan(vec4(1.0), t));
}
vec4 ai_min(vec4 a, vec4 b) { return mix(b, a, lessThan(a, b)); }
vec4 ai_max(vec4 a, vec4 b) { return mix(b, a, greaterThanEqual(a, b)); }
vec4 ai_frc(vec4 a) { return a - floor(a); }
vec4 ai_sgn(vec4 a) { return vec4(greaterThan(a, vec4(0.0))) - vec4(lessThan(a, vec4(0.0))); }
vec4 ai_lrp(vec4 a, vec4 b, vec4 c) { return a * (b - c) + c; }
float ai_rcp(float x)
{
    return x == 0.0 ? uintBitsToFloat((floatBitsToUint(x) & 0x80000000u) | 0x7F800000u) : 1.0 / x;
}
float ai_rsq(float x)
{
    float a = abs(x);
    return a == 0.0 ? uintBitsToFloat(0x7F800000u) : 1.0 / sqrt(a);
}
float ai_log(float x)
{
    float a = abs(x);
    return a == 0.0 ? uintBitsToFloat(0xFF800000u) : log2(a);
}
float ai_pow(float x, float y)
{
    float a = abs(x);
    if (y == 0.0 || a == 1.0)
        return 1.0;
    if (a == 0.0)
        return y < 0.0 ? uintBitsToFloat(0x7F800000u) : (y > 0.0 ? 0.0 : y);
    return pow(a, y);
}
float ai_round1(float x) { return (x > -1000000.0 && x < 1000000.0) ? floor(x + 0.5) : -1000000.0; }
vec4 ai_round(vec4 x) { return vec4(ai_round1(x.x), ai_round1(x.y), ai_round1(x.z), ai_round1(x.w)); }
float ai_dp3(vec4 a, vec4 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float ai_dp4(vec4 a, vec4 b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
vec4 ai_nrm(vec4 a) { return a * (1.0 / sqrt(a.x * a.x + a.y * a.y + a.z * a.z)); }
vec4 ai_crs(vec4 a, vec4 b) { return vec4(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0); }
vec4 ai_lit(vec4 s)
{
    float m = s.w < -127.9961 ? -127.9961 : s.w;
    float p = 127.9961 < m ? 127.9961 : m;
    return vec4(1.0, s.x > 0.0 ? s.x : 0.0, (s.x > 0.0 && s.y > 0.0) ? ai_pow(s.y, p) : 0.0, 1.0);
}
vec4 ai_dst(vec4 a, vec4 b) { return vec4(1.0, a.y * b.y, a.z, b.w); }
vec4 ai_expp1(float x)
{
    float f = floor(x);
    return vec4(exp2(f), x - f, exp2(x), 1.0);
}
vec4 ai_logp1(float x)
{
    float v = abs(x);
    int e = 0;
    float m = 0.0;
    if (v > 0.0 && !isinf(v))
        m = frexp(v, e);
    return vec4(v > 0.0 ? float(e - 1) : uintBitsToFloat(0xFF800000u), m * 2.0, ai_log(v), 1.0);
}
vec4 ai_project(vec4 c)
{
    float inv = c.w != 0.0 ? 1.0 / c.w : 0.0;
    return vec4(c.xyz * inv, c.w);
}
)";

// Indexed by component number 0..3; swizzles, write masks and single components share these
// letters.
const char* const kComponents = "xyzw";

// The spaces are part of the text, so it can be set straight between two scalar operands. A value
// outside the six cases compares as "not equal", and CompareFunction() must make the same choice.
const char* CompareOperator(Compare c)
{
    switch (c) {
    case Compare::Gt: return " > ";
    case Compare::Eq: return " == ";
    case Compare::Ge: return " >= ";
    case Compare::Lt: return " < ";
    case Compare::Ne: return " != ";
    case Compare::Le: return " <= ";
    default: return " != ";
    }
}

// Vector compares need these functions: in GLSL the operators < and > take scalars only, and == on
// vectors gives one bool rather than one per component.
const char* CompareFunction(Compare c)
{
    switch (c) {
    case Compare::Gt: return "greaterThan";
    case Compare::Eq: return "equal";
    case Compare::Ge: return "greaterThanEqual";
    case Compare::Lt: return "lessThan";
    case Compare::Ne: return "notEqual";
    case Compare::Le: return "lessThanEqual";
    default: return "notEqual";
    }
}

// Gives four letters even for the identity swizzle, so callers test for kSwizzleXYZW first when
// they want to leave it out.
std::string SwizzleText(std::uint8_t swizzle)
{
    std::string s = ".";
    for (int k = 0; k < 4; ++k)
        s += kComponents[SwizzleComponent(swizzle, k)];
    return s;
}

// Letters come in x to w order: mask 0b1010 gives ".yw". A zero mask would leave a lone dot, which
// is not valid GLSL; Write() returns before it gets that far.
std::string MaskText(std::uint8_t mask)
{
    std::string s = ".";
    for (int k = 0; k < 4; ++k)
        if (mask & (1 << k))
            s += kComponents[k];
    return s;
}

// One function of the output: the main program (depth 0) or a subroutine at a call depth.
struct Function {
    std::uint16_t label = 0;
    // Queued functions have depths from 1 to kMaxCallDepth, since Call() adds one to the depth of
    // the caller and refuses at the limit.
    int depth = 0;
};

// Translates one program, keeping references to it and to the facts, so both must outlive the
// object. Statement() picks the form of each instruction, Source() and Component() build operand
// text, and Write() handles all register destinations. Text goes through Line() into a single
// stream, so functions are generated one after another, never nested.
class Translator {
public:
    // The facts pointer is dereferenced at once and must not be null. Facts are only ever added
    // to, never cleared, so the caller should pass a fresh object unless it wants to merge
    // results.
    Translator(const Program& p, CodeFacts* facts) : p_(p), facts_(*facts)
    {
        vertex_ = p.stage == Stage::Vertex;
        prefix_ = vertex_ ? "vs_" : "ps_";
        for (const FloatDefinition& d : p.floatDefinitions)
            floatDefs_.emplace(d.index, d.value);  // the first def of a register wins
        for (const IntDefinition& d : p.intDefinitions)
            intDefs_[d.index] = d.value;  // the last one, for i# and b#
        for (const BoolDefinition& d : p.boolDefinitions)
            boolDefs_[d.index] = d.value;
    }

    std::string Run()
    {
        // Must come first: translating the main program is what puts the first subroutines into
        // pending_.
        std::string mainBody = Body(0, 0);
        // Subroutines at each depth they are called from; each depth is its own function
        // so that GLSL sees no recursion and calls past the fourth level are dropped.
        std::vector<std::pair<std::string, std::string>> subroutines;  // prototype, body
        // Body() may append to pending_ while this loop runs, so the size is read again on each
        // pass and no iterator is held. It ends because a label and depth pair is queued once and
        // depth is bounded by kMaxCallDepth.
        for (size_t i = 0; i < pending_.size(); ++i) {
            // A copy, not a reference: an append inside Body() can move the vector's storage.
            Function f = pending_[i];
            // For a label that is not defined this is the end of the code, which gives an empty
            // body; the function still exists, so the call to it compiles.
            size_t start = LabelStart(f.label);
            std::string proto = "void " + SubroutineName(f.label, f.depth) + "(int aL)";
            subroutines.push_back({proto, Body(start, f.depth)});
        }
        std::ostringstream out;
        out << kHelpers;
        // Known only now that all the bodies have been translated, yet the function has to stand
        // above them in the text.
        if (relativeConstants_)
            out << RelativeConstantFunction();
        if (facts_.relativeInputs)
            out << RelativeInputFunction();
        // A callee is queued after its caller and so is defined further down; GLSL wants a
        // declaration before use, which the prototypes supply.
        for (const auto& s : subroutines)
            out << s.first << ";\n";
        for (const auto& s : subroutines)
            out << s.first << "\n{\n" << s.second << "}\n";
        out << "void ai_main()\n{\n" << mainBody << "}\n";
        return out.str();
    }

private:
    // --- Functions and control flow -----------------------------------------------------

    size_t LabelStart(std::uint16_t label) const
    {
        // The first definition of a label wins, and the result is the instruction after it, so
        // that Body() does not stop at once on the LabelDef.
        for (size_t i = 0; i < p_.code.size(); ++i)
            if (p_.code[i].op == Op::LabelDef && p_.code[i].src[0].index == label)
                return i + 1;
        return p_.code.size();
    }

    static std::string SubroutineName(std::uint16_t label, int depth)
    {
        // Label 3 called at depth 2 becomes "ai_l3_2".
        return "ai_l" + std::to_string(label) + "_" + std::to_string(depth);
    }

    // The code from `start` to the ret that ends it (or the end of the program).
    std::string Body(size_t start, int depth)
    {
        // State that belongs to one function starts anew here. loopDepth_ and loopKinds_ are not
        // reset, so a loop has to be closed in the function that opened it.
        depth_ = depth;
        loops_.clear();
        out_.str("");
        out_.clear();
        // One level in, because Run() writes the braces around the body.
        indent_ = 1;
        for (size_t i = start; i < p_.code.size(); ++i) {
            const Instruction& in = p_.code[i];
            // A LabelDef ends the body too, so a main program without a ret does not run on into
            // the first subroutine. Nothing is emitted for the ret: the GLSL function simply
            // reaches its closing brace.
            if (in.op == Op::Ret || in.op == Op::LabelDef)
                break;
            Statement(in);
        }
        return out_.str();
    }

    void Line(const std::string& text)
    {
        out_ << std::string(static_cast<size_t>(indent_) * 4, ' ') << text << "\n";
    }

    // aL as the interpreter has it: the innermost loop's counter, 0 in a rep or outside
    // any loop of the main program, the caller's in a subroutine.
    std::string LoopCounterText() const
    {
        if (!loops_.empty())
            return loops_.back();
        return depth_ == 0 ? "0" : "aL";
    }

    // An empty condition means an unconditional call. The label's function is queued here and
    // translated later by Run().
    void Call(std::uint16_t label, const std::string& condition)
    {
        // The whole call goes, condition included, and a GLSL comment stands in its place.
        // Queueing it would also let a subroutine that calls itself grow the queue without end.
        if (depth_ >= kMaxCallDepth) {
            Line("// call l" + std::to_string(label) + " dropped: calls nest " + std::to_string(kMaxCallDepth) +
                 " deep");
            return;
        }
        // The depth is part of the identity: l2 called from the main program and also from l1 at
        // depth 1 gives ai_l2_1 and ai_l2_2. Calls of the same label at the same depth share one
        // function, which works because aL reaches it as an argument.
        Function f{label, depth_ + 1};
        if (std::none_of(pending_.begin(), pending_.end(),
                         [&](const Function& g) { return g.label == f.label && g.depth == f.depth; }))
            pending_.push_back(f);
        std::string call = SubroutineName(label, f.depth) + "(" + LoopCounterText() + ");";
        Line(condition.empty() ? call : "if (" + condition + ") " + call);
    }

    std::string BoolText(std::uint16_t index)
    {
        // A defined register folds to a literal and does not mark the block as used; only a
        // register without a definition is read from the uniform array, where nonzero means true.
        auto it = boolDefs_.find(index);
        if (it != boolDefs_.end())
            return it->second ? "true" : "false";
        facts_.intBlock = true;
        return prefix_ + "b[" + std::to_string(index) + "].x != 0";
    }

    std::string IntText(std::uint16_t index)
    {
        // As in BoolText(), a definition takes the place of the uniform, and intBlock covers the
        // i# and b# arrays alike.
        auto it = intDefs_.find(index);
        if (it != intDefs_.end())
            return "ivec4(" + IntLiteral(it->second[0]) + ", " + IntLiteral(it->second[1]) + ", " +
                   IntLiteral(it->second[2]) + ", " + IntLiteral(it->second[3]) + ")";
        facts_.intBlock = true;
        return prefix_ + "i[" + std::to_string(index) + "]";
    }

    // p0.c true (or false with a negate modifier), c the swizzle's first component.
    std::string PredicateCondition(const shader::Source& s)
    {
        // The predicate register holds floats, so truth is a compare with zero. Only Negate
        // changes the test; other modifiers read as none.
        facts_.predicate = true;
        std::string c = std::string("p0.") + kComponents[SwizzleComponent(s.swizzle, 0)];
        return c + (s.modifier == SourceModifier::Negate ? " == 0.0" : " != 0.0");
    }

    // Compares one scalar from each side, the component that the swizzle puts first.
    std::string CompareCondition(const Instruction& in)
    {
        return Component(in.src[0], 0) + CompareOperator(in.compare) + Component(in.src[1], 0);
    }

    // Opens a counted loop that EndLoop() must close. With i = (3, 5, 2) the count is 3 and aL
    // takes 5, 7 and 9: the body runs, the count drops to 2, aL steps by 2, and so on until the
    // count reaches 0. A rep uses the count alone.
    void Loop(const Instruction& in)
    {
        // The nesting level goes into the variable names, so an inner loop does not hide the
        // counters of the outer one.
        const int n = static_cast<int>(loopDepth_++) + 1;
        const std::string level = std::to_string(n);
        const bool rep = in.op == Op::Rep;
        // This extra scope lets two loops that follow each other at the same level declare the
        // same names.
        Line("{");
        ++indent_;
        // A rep has its integer register as source 0, a loop as source 1.
        Line("ivec4 ai_i" + level + " = " + IntText(rep ? in.src[0].index : in.src[1].index) + ";");
        // A negative count becomes 0, and a huge one is held to kMaxLoopIterations.
        Line("int ai_n" + level + " = clamp(ai_i" + level + ".x, 0, " + std::to_string(kMaxLoopIterations) + ");");
        if (!rep)
            Line("int ai_aL" + level + " = ai_i" + level + ".y;");
        // The count is tested at the end of the body, so a count of zero has to be kept out here.
        // The loop is entered without looking at the budget: even with the budget spent, the body
        // runs once.
        Line("if (ai_n" + level + " > 0) while (true) {");
        ++indent_;
        // Code in a rep reads aL as 0, even when the rep stands inside a loop that has a counter.
        loops_.push_back(rep ? "0" : "ai_aL" + level);
        loopKinds_.push_back(rep);
    }

    void EndLoop()
    {
        // Equals the level that Loop() used, as long as it is read before loopDepth_ is lowered
        // below.
        const std::string level = std::to_string(loopDepth_);
        const bool rep = loopKinds_.back();
        // The count, then the invocation's budget of 65536 iterations shared by nested
        // loops: it is spent only while a count goes on, and once spent every loop ends
        // at its next end.
        Line("ai_n" + level + " -= 1;");
        Line("if (ai_n" + level + " <= 0)");
        Line("    break;");
        // The test is against 1, not 0, so the unsigned budget cannot wrap. With 2 left, the loop
        // goes on with 1; at the next end it is set to 0, and enclosing loops then stop here too.
        Line("if (ai_budget <= 1u) {");
        Line("    ai_budget = 0u;");
        Line("    break;");
        Line("}");
        Line("ai_budget -= 1u;");
        // Stepped after both tests, so aL moves only when another iteration follows. Adding as
        // uint makes an overflow wrap modulo 2^32.
        if (!rep)
            Line("ai_aL" + level + " = int(uint(ai_aL" + level + ") + uint(ai_i" + level + ".z));");
        // Two braces close, as Loop() opened two: the while body, then the scope that holds the
        // counters.
        --indent_;
        Line("}");
        --indent_;
        Line("}");
        loops_.pop_back();
        loopKinds_.pop_back();
        --loopDepth_;
    }

    // --- Sources ----------------------------------------------------------------------

    // The constant block or a def, for c# read without relative addressing.
    const std::array<float, 4>* FloatDef(std::uint16_t index) const
    {
        // Null means the program has no definition for the register. The pointer stays good
        // because the map is not changed after construction.
        auto it = floatDefs_.find(index);
        return it == floatDefs_.end() ? nullptr : &it->second;
    }

    // The index is either aL, already an int, or one component of a0, which is held as floats and
    // so needs the conversion.
    std::string RelativeIndex(const shader::Source& s)
    {
        if (s.relFile == RegisterFile::LoopCounter)
            return LoopCounterText();
        facts_.address = true;
        return std::string("int(a0.") + kComponents[s.relComponent] + ")";
    }

    // The register's vec4 before swizzle and modifier.
    std::string RegisterText(const shader::Source& s)
    {
        const std::string n = std::to_string(s.index);
        switch (s.file) {
        // Bit n stands for r<n>, so the index has to be below 32. Reads are marked as well as
        // writes, so a register that is only read still counts as used.
        case RegisterFile::Temp: facts_.temps |= 1u << s.index; return "r" + n;
        case RegisterFile::Input:
            // Inputs are separate variables v0, v1 and so on, which GLSL cannot index at run time;
            // ai_v picks one with a switch.
            if (s.relative) {
                facts_.relativeInputs = true;
                return "ai_v(" + n + " + " + RelativeIndex(s) + ")";
            }
            return "v" + n;
        case RegisterFile::Const:
            // The index is known only at run time and may hit a defined register or fall outside
            // the range, so ai_c sorts that out.
            if (s.relative) {
                relativeConstants_ = true;
                facts_.floatBlock = true;
                return "ai_c(" + n + " + " + RelativeIndex(s) + ")";
            }
            // Source() and Component() fold defined constants before they come here, so the block
            // is marked only for registers that really come from it.
            facts_.floatBlock = true;
            return prefix_ + "c[" + n + "]";
        case RegisterFile::Position: facts_.position = true; return "vPos";
        case RegisterFile::Face: facts_.face = true; return "vec4(vFace)";
        // Register files that cannot be read this way give zero rather than broken text.
        default: return "vec4(0.0)";
        }
    }

    // A vec4 source with its swizzle and modifier; defs fold to a literal.
    std::string Source(const shader::Source& s)
    {
        // Swizzle first, then modifier, as in the text form below. With c5 defined as (1, 2, 3,
        // 4), the source -c5.wzyx becomes the literal (-4, -3, -2, -1), and the constant block is
        // not touched.
        if (s.file == RegisterFile::Const && !s.relative) {
            if (const std::array<float, 4>* d = FloatDef(s.index)) {
                std::array<float, 4> v;
                for (int k = 0; k < 4; ++k)
                    v[static_cast<size_t>(k)] =
                        Modified((*d)[static_cast<size_t>(SwizzleComponent(s.swizzle, k))], s.modifier);
                return Vec4Literal(v);
            }
        }
        std::string r = RegisterText(s);
        if (s.swizzle != kSwizzleXYZW)
            r += SwizzleText(s.swizzle);
        return Modify(r, s.modifier);
    }

    // Result component k of a source as a float.
    std::string Component(const shader::Source& s, int k)
    {
        // k counts after the swizzle: for .yzwx, k = 3 reads x. Scalar operations ask for k = 0.
        const int c = SwizzleComponent(s.swizzle, k);
        if (s.file == RegisterFile::Const && !s.relative)
            if (const std::array<float, 4>* d = FloatDef(s.index))
                return FloatLiteral(Modified((*d)[static_cast<size_t>(c)], s.modifier));
        return Modify(RegisterText(s) + "." + kComponents[c], s.modifier);
    }

    // Does to a folded value what Modify() does to text; the two must stay in step, or a constant
    // would act differently once it is defined in the shader.
    static float Modified(float v, SourceModifier m)
    {
        switch (m) {
        case SourceModifier::Negate: return -v;
        case SourceModifier::Abs: return std::fabs(v);
        case SourceModifier::AbsNegate: return -std::fabs(v);
        default: return v;
        }
    }

    // The parentheses keep a negated operand whole, so callers can join it with any operator
    // without adding their own.
    static std::string Modify(const std::string& r, SourceModifier m)
    {
        switch (m) {
        case SourceModifier::Negate: return "(-" + r + ")";
        case SourceModifier::Abs: return "abs(" + r + ")";
        case SourceModifier::AbsNegate: return "(-abs(" + r + "))";
        default: return r;
        }
    }

    std::string RelativeConstantFunction() const
    {
        // The definitions are looked up first, so they hide the block for relative reads just as
        // they do for direct ones. Any other index outside 0..n-1 gives zero instead of reading
        // past the array.
        const int n = LimitsOf(p_.stage).floatConsts;
        std::ostringstream s;
        s << "vec4 ai_c(int r)\n{\n";
        if (!floatDefs_.empty()) {
            s << "    switch (r) {\n";
            for (const auto& [index, value] : floatDefs_)
                s << "    case " << index << ": return " << Vec4Literal(value) << ";\n";
            s << "    }\n";
        }
        s << "    return r >= 0 && r < " << n << " ? " << prefix_ << "c[r] : vec4(0.0);\n}\n";
        return s.str();
    }

    std::string RelativeInputFunction() const
    {
        // A set, because two declarations may name one register and GLSL rejects a switch with
        // repeated case labels. An index that matches no declared input reads zero.
        std::set<std::uint16_t> declared;
        for (const Declaration& d : p_.declarations)
            if (d.file == RegisterFile::Input)
                declared.insert(d.index);
        std::ostringstream s;
        s << "vec4 ai_v(int r)\n{\n";
        if (!declared.empty()) {
            s << "    switch (r) {\n";
            for (std::uint16_t i : declared)
                s << "    case " << i << ": return v" << i << ";\n";
            s << "    }\n";
        }
        s << "    return vec4(0.0);\n}\n";
        return s.str();
    }

    // --- Destinations -----------------------------------------------------------------

    std::string PredicateMask(const Instruction& in)
    {
        // Builds the bvec4 selector for mix(), where true takes the new value and false keeps the
        // old one. Its components line up with the destination's, before the write mask is
        // applied.
        facts_.predicate = true;
        std::string p = "notEqual(p0" + (in.predicateSwizzle == kSwizzleXYZW ? "" : SwizzleText(in.predicateSwizzle)) +
                        ", vec4(0.0))";
        return in.predicateNegate ? "not(" + p + ")" : p;
    }

    // Writes `value` (a vec4 expression) to the destination under its mask, saturation
    // and predicate.
    void Write(const Instruction& in, std::string value, std::uint8_t mask)
    {
        const Destination& d = in.dst;
        // Reached when crs masks away w and nothing else was asked for.
        if (mask == 0)
            return;
        // Applied before the predicate, so components that keep their old value are not clamped.
        if (d.saturate)
            value = "ai_sat(" + value + ")";
        if (d.file == RegisterFile::DepthOut) {
            // One register behind every component: the last component written stays.
            facts_.writesDepth = true;
            Line("{");
            ++indent_;
            Line("vec4 ai_w = " + value + ";");
            for (int c = 0; c < 4; ++c) {
                if (!(mask & (1 << c)))
                    continue;
                // Without a predicate only the highest component in the mask matters. For mask
                // 0b0101, x still has a bit above it and is skipped, and z is written. With a
                // predicate, each component gets its own test in ascending order, so the highest
                // enabled one wins at run time.
                bool last = (mask >> (c + 1)) == 0;
                std::string set = std::string("oDepth.x = ai_w.") + kComponents[c] + ";";
                if (in.predicated) {
                    int pc = SwizzleComponent(in.predicateSwizzle, c);
                    facts_.predicate = true;
                    Line(std::string("if (p0.") + kComponents[pc] + (in.predicateNegate ? " == 0.0) " : " != 0.0) ") +
                         set);
                } else if (last) {
                    Line(set);
                }
            }
            --indent_;
            Line("}");
            return;
        }
        std::string target;
        switch (d.file) {
        case RegisterFile::Temp:
            facts_.temps |= 1u << d.index;
            target = "r" + std::to_string(d.index);
            break;
        case RegisterFile::Output:
            target = "o[" + std::to_string(d.index) + "]";
            break;
        case RegisterFile::Address: facts_.address = true; target = "a0"; break;
        case RegisterFile::Predicate: facts_.predicate = true; target = "p0"; break;
        // A destination in any other register file emits nothing.
        default: return;
        }
        const std::string m = mask == kMaskXYZW ? "" : MaskText(mask);
        // A relative destination goes to the output array, with aL as the offset. An index out of
        // range drops the write, since GLSL leaves such an access undefined.
        if (d.relative) {
            Line("{");
            ++indent_;
            Line("int ai_o = " + std::to_string(d.index) + " + " + LoopCounterText() + ";");
            Line("vec4 ai_w = " + value + ";");
            std::string v = in.predicated ? "mix(o[ai_o], ai_w, " + PredicateMask(in) + ")" : "ai_w";
            Line("if (ai_o >= 0 && ai_o < " + std::to_string(LimitsOf(p_.stage).outputs) + ") o[ai_o]" + m + " = " +
                 v + m + ";");
            --indent_;
            Line("}");
            return;
        }
        // The old value is read back for components whose predicate is off, so they come through
        // unchanged.
        if (in.predicated)
            value = "mix(" + target + ", " + value + ", " + PredicateMask(in) + ")";
        // The parentheses matter with a mask: "r0.xz = (r1 + r2).xz" must swizzle the sum, not r2
        // alone.
        if (m.empty())
            Line(target + " = " + value + ";");
        else
            Line(target + m + " = (" + value + ")" + m + ";");
    }

    // --- Instructions -----------------------------------------------------------------

    std::string Sampler(std::uint16_t index, TextureType* type) const
    {
        // A sampler without a declaration counts as 2D. The type decides how many coordinates the
        // lookup takes.
        const SamplerDeclaration* s = p_.FindSampler(index);
        *type = s ? s->type : TextureType::Texture2D;
        return prefix_ + "s" + std::to_string(index);
    }

    void Texture(const Instruction& in)
    {
        TextureType type;
        const std::string sampler = Sampler(in.src[1].index, &type);
        const std::string dims = type == TextureType::Texture2D ? ".xy" : ".xyz";
        Line("{");
        ++indent_;
        // A local copy, because the projected form divides it in place and the source register has
        // to stay as it was.
        Line("vec4 ai_tc = " + Source(in.src[0]) + ";");
        std::string call;
        switch (in.op) {
        case Op::TexLdp:
            Line("ai_tc = ai_project(ai_tc);");
            // A vertex shader has no screen-space derivatives to choose a mip level from, so the
            // level is given as 0.
            call = vertex_ ? "textureLod(" + sampler + ", ai_tc" + dims + ", 0.0)"
                           : "texture(" + sampler + ", ai_tc" + dims + ")";
            break;
        case Op::TexLdb:
            // The same w is a bias on the automatic level in a pixel shader, but the level itself
            // in a vertex shader.
            call = (vertex_ ? "textureLod(" : "texture(") + sampler + ", ai_tc" + dims + ", ai_tc.w)";
            break;
        case Op::TexLdl: call = "textureLod(" + sampler + ", ai_tc" + dims + ", ai_tc.w)"; break;
        case Op::TexLdd:
            // Both gradients are cut to the size of the coordinate, as textureGrad requires.
            call = "textureGrad(" + sampler + ", ai_tc" + dims + ", (" + Source(in.src[2]) + ")" + dims + ", (" +
                   Source(in.src[3]) + ")" + dims + ")";
            break;
        default:
            call = vertex_ ? "textureLod(" + sampler + ", ai_tc" + dims + ", 0.0)"
                           : "texture(" + sampler + ", ai_tc" + dims + ")";
            break;
        }
        // A swizzle on the sampler operand rearranges the texel that comes back, not the
        // coordinate.
        if (in.src[1].swizzle != kSwizzleXYZW)
            call += SwizzleText(in.src[1].swizzle);
        Write(in, call, in.dst.mask);
        --indent_;
        Line("}");
    }

    // Expands to one dot product per row, with row r in the next register up. M4x3 with mask xyz
    // and rows from c4 gives vec4(ai_dp4(ai_m, c4), ai_dp4(ai_m, c5), ai_dp4(ai_m, c6), 0.0), of
    // which xyz is stored.
    void Matrix(const Instruction& in)
    {
        // Validate() holds the mask to one component per row.
        const int rows = std::popcount(in.dst.mask);
        // The first digit of the operation is the length of the vector, and so the kind of dot
        // product; the number of rows comes from the mask.
        const char* dot = in.op == Op::M4x4 || in.op == Op::M4x3 ? "ai_dp4(" : "ai_dp3(";
        // The vector is read once, before any row is written.
        Line("{");
        ++indent_;
        Line("vec4 ai_m = " + Source(in.src[0]) + ";");
        std::string value = "vec4(";
        for (int r = 0; r < 4; ++r) {
            if (r)
                value += ", ";
            if (r >= rows) {
                value += "0.0";
                continue;
            }
            // The copy keeps swizzle and modifier, so they hold for each row alike. Source() looks
            // up each row by itself, so defined and uniform rows can be mixed.
            shader::Source row = in.src[1];
            row.index = static_cast<std::uint16_t>(row.index + r);
            value += std::string(dot) + "ai_m, " + Source(row) + ")";
        }
        Write(in, value + ")", in.dst.mask);
        --indent_;
        Line("}");
    }

    // Emits the GLSL for one instruction. Operators such as + are left bare, since Write() uses
    // the value as a whole initialiser, a function argument or in parentheses.
    void Statement(const Instruction& in)
    {
        // Capitals give whole vectors, small letters single components. They are lambdas because
        // building operand text also records facts, which must not happen for sources that an
        // operation does not have.
        auto A = [&] { return Source(in.src[0]); };
        auto B = [&] { return Source(in.src[1]); };
        auto C = [&] { return Source(in.src[2]); };
        auto a = [&](int k) { return Component(in.src[0], k); };
        auto b = [&](int k) { return Component(in.src[1], k); };
        const std::uint8_t mask = in.dst.mask;
        // In vertex shaders below version 2, expp and logp return four different parts instead of
        // one value in all components.
        const bool legacy = vertex_ && p_.majorVersion < 2;
        switch (in.op) {
        case Op::Nop: return;
        case Op::Mov: Write(in, A(), mask); return;
        case Op::Add: Write(in, A() + " + " + B(), mask); return;
        case Op::Sub: Write(in, A() + " - " + B(), mask); return;
        case Op::Mul: Write(in, A() + " * " + B(), mask); return;
        case Op::Mad: Write(in, A() + " * " + B() + " + " + C(), mask); return;
        case Op::Min: Write(in, "ai_min(" + A() + ", " + B() + ")", mask); return;
        case Op::Max: Write(in, "ai_max(" + A() + ", " + B() + ")", mask); return;
        // The bools convert to 1.0 and 0.0.
        case Op::Slt: Write(in, "vec4(lessThan(" + A() + ", " + B() + "))", mask); return;
        case Op::Sge: Write(in, "vec4(greaterThanEqual(" + A() + ", " + B() + "))", mask); return;
        case Op::Frc: Write(in, "ai_frc(" + A() + ")", mask); return;
        case Op::Abs: Write(in, "abs(" + A() + ")", mask); return;
        case Op::Sgn: Write(in, "ai_sgn(" + A() + ")", mask); return;
        case Op::Lrp: Write(in, "ai_lrp(" + A() + ", " + B() + ", " + C() + ")", mask); return;
        case Op::Cmp:
            // Selects b where a >= 0, else c, so a NaN in a takes c. With a bvec4, mix() picks
            // instead of blending, and an infinity in the side not taken does no harm.
            Write(in, "mix(" + C() + ", " + B() + ", greaterThanEqual(" + A() + ", vec4(0.0)))", mask);
            return;
        // Strictly greater: exactly 0.5 takes the third source.
        case Op::Cnd: Write(in, "mix(" + C() + ", " + B() + ", greaterThan(" + A() + ", vec4(0.5)))", mask); return;
        // Halves round up: 2.5 gives 3 and -2.5 gives -2. Values of a million or more in size, and
        // NaN, give -1000000, which as a relative index lands out of range and reads zero.
        case Op::Mova: Write(in, "ai_round(" + A() + ")", mask); return;
        case Op::SetP:
            Write(in, std::string("vec4(") + CompareFunction(in.compare) + "(" + A() + ", " + B() + "))", mask);
            return;
        case Op::Exp:
        case Op::Expp:
            if (in.op == Op::Expp && legacy)
                Write(in, "ai_expp1(" + a(0) + ")", mask);
            else
                Write(in, "vec4(exp2(" + a(0) + "))", mask);
            return;
        case Op::Log:
        case Op::Logp:
            if (in.op == Op::Logp && legacy)
                Write(in, "ai_logp1(" + a(0) + ")", mask);
            else
                Write(in, "vec4(ai_log(" + a(0) + "))", mask);
            return;
        case Op::Rcp: Write(in, "vec4(ai_rcp(" + a(0) + "))", mask); return;
        case Op::Rsq: Write(in, "vec4(ai_rsq(" + a(0) + "))", mask); return;
        case Op::Pow: Write(in, "vec4(ai_pow(" + a(0) + ", " + b(0) + "))", mask); return;
        case Op::Dp2Add:
            Write(in,
                  "vec4(" + a(0) + " * " + b(0) + " + " + a(1) + " * " + b(1) + " + " + Component(in.src[2], 0) + ")",
                  mask);
            return;
        case Op::Dp3: Write(in, "vec4(ai_dp3(" + A() + ", " + B() + "))", mask); return;
        case Op::Dp4: Write(in, "vec4(ai_dp4(" + A() + ", " + B() + "))", mask); return;
        case Op::Nrm: Write(in, "ai_nrm(" + A() + ")", mask); return;
        // The cross product defines no w, so the mask is cut to xyz and the destination keeps its
        // own w.
        case Op::Crs: Write(in, "ai_crs(" + A() + ", " + B() + ")", static_cast<std::uint8_t>(mask & 7)); return;
        case Op::Lit: Write(in, "ai_lit(" + A() + ")", mask); return;
        case Op::Dst: Write(in, "ai_dst(" + A() + ", " + B() + ")", mask); return;
        case Op::SinCos: {
            std::string x = a(0);
            // Cosine goes to x and sine to y; z and w get zero if the mask includes them.
            Write(in, "vec4(cos(" + x + "), sin(" + x + "), 0.0, 0.0)", mask);
            return;
        }
        case Op::M4x4: case Op::M4x3: case Op::M3x4: case Op::M3x3: case Op::M3x2: Matrix(in); return;
        // The fine variants take the difference within the pixel's own row or column of the 2x2
        // quad, rather than allowing one value for the whole quad.
        case Op::Dsx: Write(in, "dFdxFine(" + A() + ")", mask); return;
        case Op::Dsy: Write(in, "dFdyFine(" + A() + ")", mask); return;
        case Op::TexLd: case Op::TexLdp: case Op::TexLdb: case Op::TexLdl: case Op::TexLdd: Texture(in); return;
        case Op::TexKill:
            // Killed pixels run on to the end, as the interpreter's lanes do, so that their
            // neighbours' derivatives stay defined.
            Line("if (any(lessThan(" + A() + ", vec4(0.0)))) ai_killed = true;");
            return;
        case Op::If:
            // A condition is either a constant bool register or the predicate, told apart by the
            // register file.
            Line("if (" + (in.src[0].file == RegisterFile::ConstBool ? BoolText(in.src[0].index)
                                                                       : PredicateCondition(in.src[0])) +
                 ") {");
            ++indent_;
            return;
        case Op::IfC:
            Line("if (" + CompareCondition(in) + ") {");
            ++indent_;
            return;
        case Op::Else:
            --indent_;
            Line("} else {");
            ++indent_;
            return;
        case Op::EndIf:
            --indent_;
            Line("}");
            return;
        case Op::Loop: case Op::Rep: Loop(in); return;
        case Op::EndLoop: case Op::EndRep: EndLoop(); return;
        // Loops are written as while statements, and no switch is emitted inside a body, so a GLSL
        // break leaves the innermost loop. It also skips the count and budget steps at the loop's
        // end.
        case Op::Break: Line("break;"); return;
        case Op::BreakC: Line("if (" + CompareCondition(in) + ") break;"); return;
        case Op::BreakP: Line("if (" + PredicateCondition(in.src[0]) + ") break;"); return;
        case Op::Call: Call(in.src[0].index, ""); return;
        case Op::CallNz:
            Call(in.src[0].index, in.src[1].file == RegisterFile::ConstBool ? BoolText(in.src[1].index)
                                                                          : PredicateCondition(in.src[1]));
            return;
        // Ret and LabelDef end the walk in Body() and do not reach this point. As there is no
        // default, a compiler that checks enum switches can point out an operation without a case.
        case Op::Ret: case Op::LabelDef: case Op::Count: return;
        }
    }

    const Program& p_;
    CodeFacts& facts_;
    bool vertex_ = true;
    std::string prefix_;
    // Ordered, so the cases of ai_c come out in register order and the same program gives the same
    // text.
    std::map<std::uint16_t, std::array<float, 4>> floatDefs_;
    std::map<std::uint16_t, std::array<std::int32_t, 4>> intDefs_;
    std::map<std::uint16_t, bool> boolDefs_;
    // Set while operands are built and read by Run() afterwards to decide on ai_c.
    bool relativeConstants_ = false;
    // Functions asked for so far, in order of discovery. Entries stay after translation, which is
    // how Call() sees that one already exists.
    std::vector<Function> pending_;
    std::vector<std::string> loops_;  // aL of each open loop
    std::vector<bool> loopKinds_;     // rep?
    // Number of loops open now; it also supplies the numbers in the loop variable names.
    unsigned loopDepth_ = 0;
    // Call depth of the function being written: 0 in the main program, where aL outside a loop is
    // 0 instead of a parameter.
    int depth_ = 0;
    int indent_ = 1;
    std::ostringstream out_;
};

}  // namespace

// The facts are complete only on return, so declarations that depend on them have to be written
// afterwards and placed ahead of the returned text.
std::string TranslateCode(const Program& program, CodeFacts* facts)
{
    return Translator(program, facts).Run();
}

}  // namespace shader::glsl
