// The stages' interfaces around the translated code: inputs, outputs, constant blocks,
// samplers, and what each stage does after the program (position offset and clip
// distances; kill, alpha test and depth).
#include <algorithm>
#include <set>
#include <sstream>

#include "shader/glsl/code.h"
#include "shader/glsl/glsl.h"

namespace shader::glsl {
namespace {

// Vertex-to-pixel vectors: GL 4.5 promises 64 output components of a vertex program,
// and gl_Position may count among them.
constexpr size_t kMaxInterfaceVectors = 15;

// Position 0 and point size 0 leave the vertex stage through gl_Position and gl_PointSize, so they
// take no io_ vector. A higher index, such as Position 1, still travels as an ordinary vector.
bool ReachesPixelStage(Semantic s)
{
    return !(s.index == 0 && (s.usage == Usage::Position || s.usage == Usage::PointSize));
}

bool Contains(const std::vector<Semantic>& list, Semantic s)
{
    return std::find(list.begin(), list.end(), s) != list.end();
}

std::string Interpolation(Semantic s, const Variant& variant)
{
    // Both sides of the interface take their qualifier from here, so the two stages agree as long
    // as they are emitted with the same flatColors.
    return variant.flatColors && s.usage == Usage::Color ? "flat " : "";
}

const char kDrawParameters[] = R"(layout(std140, binding = 4) uniform DrawParameters {
    vec4 screenOffset;
    vec4 viewport;
    vec4 pointSize;
    vec4 alphaTest;
    ivec4 clipPlaneEnable;
    vec4 clipPlanes[6];
};
)";

// The alpha test on oC0.a quantised to 8 bits as the rasterizer does it; alphaTest.y is
// the D3DCMPFUNC (ALWAYS, and anything unknown, passes).
const char kAlphaTest[] = R"(bool ai_alpha_passes(float a)
{
    int f = int(alphaTest.y);
    precise float scaled = a * 255.0 + 0.5;
    uint v = !(a > 0.0) ? 0u : (a >= 1.0 ? 255u : uint(scaled));
    uint ref = uint(alphaTest.x) & 255u;
    switch (f) {
    case 1: return false;
    case 2: return v < ref;
    case 3: return v == ref;
    case 4: return v <= ref;
    case 5: return v > ref;
    case 6: return v != ref;
    case 7: return v >= ref;
    }
    return true;
}
)";

std::string Zeros(int n)
{
    // For n = 2 this gives "vec4[2](vec4(0.0), vec4(0.0))". n must be at least 1, since GLSL has
    // no arrays of length zero.
    std::string s = "vec4[" + std::to_string(n) + "](";
    for (int i = 0; i < n; ++i)
        s += i ? ", vec4(0.0)" : "vec4(0.0)";
    return s + ")";
}

// Declarations both stages share: version, blocks, samplers, register state.
void Common(const Program& p, const CodeFacts& f, std::ostringstream& s)
{
    const bool vertex = p.stage == Stage::Vertex;
    s << "#version 450 core\n";
    const std::string prefix = vertex ? "vs_" : "ps_";
    s << kDrawParameters;
    // Vertex blocks take bindings 0 and 2, pixel blocks 1 and 3, and DrawParameters 4, so the
    // blocks of a linked pair do not collide. A block is written only when the translated code was
    // found to need it.
    if (f.floatBlock)
        s << "layout(std140, binding = " << (vertex ? 0 : 1) << ") uniform " << (vertex ? "Vertex" : "Pixel")
          << "Floats {\n    vec4 " << prefix << "c[" << LimitsOf(p.stage).floatConsts << "];\n};\n";
    // Under std140 each ivec4 fills 16 bytes, so the b array starts at byte 256, right after the
    // 16 entries of i. Whoever fills the buffer must keep that layout.
    if (f.intBlock)
        s << "layout(std140, binding = " << (vertex ? 2 : 3) << ") uniform " << (vertex ? "Vertex" : "Pixel")
          << "Integers {\n    ivec4 " << prefix << "i[16];\n    ivec4 " << prefix << "b[16];\n};\n";
    for (const SamplerDeclaration& d : p.samplers) {
        const char* type = d.type == TextureType::Cube     ? "samplerCube"
                           : d.type == TextureType::Volume ? "sampler3D"
                                                           : "sampler2D";
        // Vertex samplers are shifted up by 16 units to stay clear of the pixel stage: s1 binds to
        // unit 17 in a vertex program and to unit 1 in a pixel program.
        s << "layout(binding = " << (vertex ? 16 : 0) + d.index << ") uniform " << type << " " << prefix << "s"
          << d.index << ";\n";
    }
    // Bit i of temps stands for register ri, so a mask of 5 declares r0 and r2. The zero start
    // value gives a read before the first write a defined result.
    for (int i = 0; i < 32; ++i)
        if (f.temps & (1u << i))
            s << "vec4 r" << i << " = vec4(0.0);\n";
    const int outputs = LimitsOf(p.stage).outputs;
    s << "vec4 o[" << outputs << "] = " << Zeros(outputs) << ";\n";
    if (f.address)
        s << "vec4 a0 = vec4(0.0);\n";
    if (f.predicate)
        s << "vec4 p0 = vec4(0.0);\n";
    s << "uint ai_budget = 65536u;\n";
}

// The checks, the code and the shared declarations of a program of `stage`.
bool Begin(const Program& program, Stage stage, CodeFacts* facts, std::string* code, std::ostringstream& s,
           std::string* source, std::string* why)
{
    std::string reason;
    // The stage is tested first because CanExpress accepts programs of either stage. An empty
    // reason afterwards means the program may be translated.
    if (program.stage != stage)
        reason = stage == Stage::Vertex ? "not a vertex program" : "not a pixel program";
    else
        CanExpress(program, &reason);
    if (!reason.empty()) {
        if (why)
            *why = reason;
        if (source)
            source->clear();
        return false;
    }
    if (why)
        why->clear();
    *code = TranslateCode(program, facts);
    // The translation has to run before this call: it fills the facts that decide which blocks and
    // registers are declared. Its text is handed back separately, since the caller still has to
    // write the stage's own interface ahead of it.
    Common(program, *facts, s);
    return true;
}

}  // namespace

// Keeps declaration order and drops repeated semantics, so a semantic declared on two output
// registers yields one vector.
std::vector<Semantic> VertexOutputs(const Program& vertexProgram)
{
    std::vector<Semantic> out;
    for (const Declaration& d : vertexProgram.declarations)
        if (d.file == RegisterFile::Output && ReachesPixelStage(d.semantic) && !Contains(out, d.semantic))
            out.push_back(d.semantic);
    return out;
}

bool CanExpress(const Program& program, std::string* why)
{
    std::string reason = Validate(program);
    // Fifteen vectors are 60 components, and gl_Position's four bring the total to the promised
    // 64. A sixteenth vector is refused here rather than left to the GLSL linker.
    if (reason.empty() && program.stage == Stage::Vertex && VertexOutputs(program).size() > kMaxInterfaceVectors)
        reason = "more than " + std::to_string(kMaxInterfaceVectors) + " vertex outputs reach the pixel stage";
    if (why)
        *why = reason;
    return reason.empty();
}

// Writes the declarations, then the translated code, then a main() that runs ai_main() and copies
// the o array to the GL outputs. On refusal source is cleared and why gets the reason, and either
// may be null; on success source must point to a string.
bool EmitVertex(const Program& program, const Variant& variant, std::string* source, std::string* why)
{
    CodeFacts f;
    std::string code;
    std::ostringstream s;
    if (!Begin(program, Stage::Vertex, &f, &code, s, source, why))
        return false;
    std::set<std::uint16_t> inputs;
    // An input register may be declared more than once. The set lets the first declaration
    // through, because two "in" lines at one location would clash.
    for (const Declaration& d : program.declarations)
        if (d.file == RegisterFile::Input && inputs.insert(d.index).second)
            s << "layout(location = " << d.index << ") in vec4 v" << d.index << ";\n";
    for (Semantic sem : VertexOutputs(program))
        s << Interpolation(sem, variant) << "out vec4 io_" << SemanticName(sem) << ";\n";
    // Redeclaring the block gives gl_ClipDistance its size of 6, which GLSL needs before the array
    // can be indexed by a loop variable.
    s << "out gl_PerVertex {\n    vec4 gl_Position;\n    float gl_PointSize;\n    float gl_ClipDistance[6];\n};\n";
    s << code;
    s << "void main()\n{\n    ai_main();\n";
    const Declaration* position = program.FindOutput({Usage::Position, 0});
    const Declaration* pointSize = program.FindOutput({Usage::PointSize, 0});
    s << "    vec4 position = "
      << (position ? "o[" + std::to_string(position->index) + "]" : "vec4(0.0, 0.0, 0.0, 1.0)") << ";\n";
    // Distances are taken from the position before the screen offset is added. A disabled plane
    // gets 1.0, which is positive and clips nothing; clipPlaneEnable.x = 5 turns on planes 0 and
    // 2.
    s << "    for (int i = 0; i < 6; ++i)\n"
         "        gl_ClipDistance[i] = (clipPlaneEnable.x & (1 << i)) != 0 ? dot(clipPlanes[i], position) : 1.0;\n";
    // The offset is scaled by w to survive the perspective divide: 0.01 at w = 4 adds 0.04, which
    // the divide turns back into 0.01.
    s << "    gl_Position = vec4(position.xy + screenOffset.xy * position.w, position.zw);\n";
    s << "    gl_PointSize = clamp(" << (pointSize ? "o[" + std::to_string(pointSize->index) + "].x" : "pointSize.x")
      << ", 1.0, 8192.0);\n";
    // Models before 3.0 saturate their colour outputs.
    for (Semantic sem : VertexOutputs(program)) {
        const std::string reg = "o[" + std::to_string(program.FindOutput(sem)->index) + "]";
        const bool clamp = sem.usage == Usage::Color && program.majorVersion < 3;
        s << "    io_" << SemanticName(sem) << " = " << (clamp ? "ai_clamp01(" + reg + ")" : reg) << ";\n";
    }
    s << "}\n";
    *source = s.str();
    return true;
}

// Inputs are matched to the vertex stage by semantic, through the shared io_ name. An input whose
// semantic is not in vertexOutputs gets no "in" line, and its register components stay zero.
bool EmitPixel(const Program& program, const std::vector<Semantic>& vertexOutputs, const Variant& variant,
               std::string* source, std::string* why)
{
    CodeFacts f;
    std::string code;
    std::ostringstream s;
    if (!Begin(program, Stage::Pixel, &f, &code, s, source, why))
        return false;
    // Semantics and registers are collected apart because neither maps one to one onto the other:
    // one register can pack several semantics, and one semantic can feed several registers.
    std::set<std::string> declared;
    std::set<std::uint16_t> registers;
    for (const Declaration& d : program.declarations) {
        if (d.file != RegisterFile::Input)
            continue;
        registers.insert(d.index);
        if (Contains(vertexOutputs, d.semantic) && declared.insert(SemanticName(d.semantic)).second)
            s << Interpolation(d.semantic, variant) << "in vec4 io_" << SemanticName(d.semantic) << ";\n";
    }
    for (std::uint16_t r : registers)
        s << "vec4 v" << r << " = vec4(0.0);\n";
    for (int i = 0; i < LimitsOf(Stage::Pixel).outputs; ++i)
        s << "layout(location = " << i << ") out vec4 oC" << i << ";\n";
    s << "vec4 oDepth = vec4(0.0);\n";
    // The conditions on position and face are repeated in main() below and must stay paired, or
    // main() would assign to an undeclared name.
    if (f.position)
        s << "vec4 vPos = vec4(0.0);\n";
    if (f.face)
        s << "float vFace = 1.0;\n";
    s << "bool ai_killed = false;\n";
    s << kAlphaTest;
    s << code;
    s << "void main()\n{\n";
    // An input register fed by one semantic takes the whole vector; registers that pack
    // several take each one's components, the rest from the last.
    for (std::uint16_t r : registers) {
        std::vector<const Declaration*> decls;
        for (const Declaration& d : program.declarations)
            if (d.file == RegisterFile::Input && d.index == r)
                decls.push_back(&d);
        for (size_t k = 0; k < decls.size(); ++k) {
            const Declaration& d = *decls[k];
            if (!Contains(vertexOutputs, d.semantic))
                continue;
            std::uint8_t mask = d.mask;
            // The last declaration takes what the earlier ones leave over. If the first declares
            // xy (mask 3), the last gets 15 & ~3 = 12, that is zw; a lone declaration gets all
            // four. The masks of absent semantics count as taken too, so their components stay
            // zero.
            if (k + 1 == decls.size()) {
                std::uint8_t others = 0;
                for (size_t j = 0; j + 1 < decls.size(); ++j)
                    others |= decls[j]->mask;
                mask = static_cast<std::uint8_t>(kMaskXYZW & ~others);
            }
            // Without this test an empty mask would give an empty m, which the line below writes
            // as a whole-vector copy that overwrites the other semantics.
            if (mask == 0)
                continue;
            std::string m;
            if (mask != kMaskXYZW)
                for (int c = 0; c < 4; ++c)
                    if (mask & (1 << c))
                        m += "xyzw"[c];
            const std::string io = "io_" + SemanticName(d.semantic);
            s << "    v" << r << (m.empty() ? "" : "." + m) << " = " << io << (m.empty() ? "" : "." + m) << ";\n";
        }
    }
    // gl_FragCoord points at pixel centres, so floor turns 10.5 into the whole pixel number 10.
    if (f.position)
        s << "    vPos = vec4(floor(gl_FragCoord.xy), 0.0, 0.0);\n";
    if (f.face)
        s << "    vFace = gl_FrontFacing ? 1.0 : -1.0;\n";
    s << "    ai_main();\n";
    // Kill and alpha test are settled together after the program has returned, so one discard
    // serves both and comes before any colour is copied out.
    s << "    if (ai_killed || !ai_alpha_passes(o[0].w))\n        discard;\n";
    for (int i = 0; i < LimitsOf(Stage::Pixel).outputs; ++i)
        s << "    oC" << i << " = o[" << i << "];\n";
    // gl_FragDepth is mentioned only when the program writes depth. oDepth starts at zero, so an
    // unconditional write would replace the rasterised depth with 0.
    if (f.writesDepth)
        s << "    gl_FragDepth = clamp(oDepth.x, 0.0, 1.0);\n";
    s << "}\n";
    *source = s.str();
    return true;
}

// Builds a pass-through vertex shader from a vertex layout alone. The first PositionT element is
// the position, and the other elements are handed on under their semantic names.
bool EmitPretransformedVertex(const std::vector<Semantic>& elements, const Variant& variant, std::string* source,
                              std::string* why)
{
    int position = -1;
    for (size_t i = 0; i < elements.size(); ++i)
        if (elements[i].usage == Usage::PositionT && position < 0)
            position = static_cast<int>(i);
    std::string reason;
    // One is taken off for the position element. The subtraction cannot wrap, since a position was
    // found and the list is therefore not empty.
    if (position < 0)
        reason = "no PositionT element";
    else if (elements.size() - 1 > kMaxInterfaceVectors)
        reason = "more than " + std::to_string(kMaxInterfaceVectors) + " elements reach the pixel stage";
    if (!reason.empty()) {
        if (why)
            *why = reason;
        if (source)
            source->clear();
        return false;
    }
    std::ostringstream s;
    s << "#version 450 core\n" << kDrawParameters;
    std::set<std::string> outputs;
    for (size_t i = 0; i < elements.size(); ++i) {
        // The attribute location is the element's place in the list, the position included, so the
        // third element is read from location 2.
        s << "layout(location = " << i << ") in vec4 e" << i << ";\n";
        if (static_cast<int>(i) != position && outputs.insert(SemanticName(elements[i])).second)
            s << Interpolation(elements[i], variant) << "out vec4 io_" << SemanticName(elements[i]) << ";\n";
    }
    s << "out gl_PerVertex {\n    vec4 gl_Position;\n    float gl_PointSize;\n};\n";
    s << "void main()\n{\n";
    s << "    vec4 p = e" << position << ";\n";
    // 1 / rhw as the rasterizer takes it: a non-positive or non-finite rhw counts as 1.
    s << "    float w = (p.w > 0.0 && !isinf(p.w)) ? 1.0 / p.w : 1.0;\n"
         "    if (isinf(w) || isnan(w))\n        w = 1.0;\n";
    // Maps window pixels to -1..1 and flips y. In a 640 by 480 viewport at the origin, pixel (320,
    // 120) becomes (0.0, 0.5).
    s << "    vec2 ndc = vec2((p.x - viewport.x) / viewport.z * 2.0 - 1.0,\n"
         "                    1.0 - (p.y - viewport.y) / viewport.w * 2.0);\n";
    // Multiplying by w cancels the divide that follows, so the vertex lands on its given pixel,
    // while w itself still gives perspective-correct interpolation.
    s << "    gl_Position = vec4((ndc + screenOffset.xy) * w, p.z * w, w);\n";
    s << "    gl_PointSize = clamp(pointSize.x, 1.0, 8192.0);\n";
    // Follows the same first-one-wins rule as the declarations above, so each io_ output is
    // assigned once, from the element that declared it.
    std::set<std::string> written;
    for (size_t i = 0; i < elements.size(); ++i)
        if (static_cast<int>(i) != position && written.insert(SemanticName(elements[i])).second)
            s << "    io_" << SemanticName(elements[i]) << " = e" << i << ";\n";
    s << "}\n";
    *source = s.str();
    if (why)
        why->clear();
    return true;
}

}  // namespace shader::glsl
