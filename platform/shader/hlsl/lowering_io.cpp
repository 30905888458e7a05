// The entry point's inputs and outputs: semantics to input and output registers.
#include "shader/hlsl/lowerer.h"

namespace hlsl {

// Maps the entry point's parameters and results to shader registers by their semantics.
// BindInputType and WriteOutputs walk a type, recursing into structs, and use ParseUsage to turn
// each semantic into a usage and index. DeclareInput hands out input registers in order of first
// use, recording each in prog_.declarations and its source location in inputAt_. CompactInputs has
// to run once the instructions are complete, because it drops the inputs that none of them reads
// and renumbers the rest.
bool Lowering::ParseUsage(const std::string& semantic, bool output, SourceLocation at, Usage* u)
{
    std::string name;
    int index;
    SplitSemantic(semantic, &name, &index);
    using U = shader::Usage;
    static const struct {
        const char* name;
        U usage;
    } kNames[] = {{"POSITION", U::Position},     {"BLENDWEIGHT", U::BlendWeight}, {"BLENDINDICES", U::BlendIndices},
                  {"NORMAL", U::Normal},         {"PSIZE", U::PointSize},         {"TEXCOORD", U::TexCoord},
                  {"TANGENT", U::Tangent},       {"BINORMAL", U::Binormal},       {"TESSFACTOR", U::TessFactor},
                  {"POSITIONT", U::PositionT},   {"COLOR", U::Color},             {"FOG", U::Fog},
                  {"DEPTH", U::Depth},           {"SAMPLE", U::Sample},           {"SV_POSITION", U::Position},
                  {"SV_TARGET", U::Color}};
    bool pixel = profile_.stage == shader::Stage::Pixel;
    // These two pixel inputs set only u->special; usage and index stay untouched, so callers must
    // test special first.
    if (pixel && !output && (name == "VPOS" || name == "VFACE")) {
        if (profile_.major < 3) {
            Error(at, code::kInvalidSemantic, "'" + name + "' needs ps_3_0, not " + profile_.name);
            return false;
        }
        u->special = name == "VPOS" ? Usage::Position : Usage::Face;
        return true;
    }
    for (const auto& k : kNames) {
        if (name != k.name) continue;
        u->usage = k.usage;
        u->index = index;
        if (pixel && output) {
            // Pixel outputs are limited to depth and colours 0 to 3. The break leaves the loop for
            // the shared error below, as does an index above 15, so TEXCOORD16 is rejected.
            if (k.usage == U::Depth) u->special = Usage::Depth;
            else if (k.usage != U::Color || index > 3) break;
        }
        if (pixel && !output && k.usage == U::Position) u->special = Usage::PsPosition;
        if (index > 15) break;
        return true;
    }
    Error(at, code::kInvalidSemantic,
          "invalid " + profile_.name + (output ? " output" : " input") + " semantic '" + semantic + "'");
    return false;
}

// Appends one Comp to out per component of t, in declaration order, which gives a struct the same
// flat layout as its fields. On failure out may already hold the earlier fields, so callers must
// go by the return value.
bool Lowering::BindInputType(const Type& t, const std::string& semantic, SourceLocation at, const std::string& name, Value* out)
{
    if (t.IsStruct() && semantic.empty()) {
        for (const auto& f : t.structDecl->fields) {
            Value v;
            if (!BindInputType(f->type, f->semantic, f->location, f->name, &v)) return false;
            out->insert(out->end(), v.begin(), v.end());
        }
        return true;
    }
    if (semantic.empty()) {
        Error(at, code::kInvalidSemantic, "'" + name + "': input missing semantics");
        return false;
    }
    // Matrices are accepted for the vertex stage only, where they spread over several registers.
    if (!t.IsNumeric() || t.IsMatrix() || t.IsArray()) {
        if (t.IsMatrix() && profile_.stage == shader::Stage::Vertex) return BindMatrixInput(t, semantic, at, out);
        Error(at, code::kInvalidSemantic, "'" + name + "': inputs must be scalars or vectors");
        return false;
    }
    Usage u;
    if (!ParseUsage(semantic, false, at, &u)) return false;
    int n = t.Components();
    // These inputs live in register files of their own, at index 0, so no input declaration is
    // made for them.
    if (u.special == Usage::Position || u.special == Usage::Face) {
        RegisterFile f = u.special == Usage::Position ? RegisterFile::Position : RegisterFile::Face;
        for (int i = 0; i < n; ++i) out->push_back(Comp{f, 0, static_cast<std::uint8_t>(i)});
        return true;
    }
    if (u.special == Usage::PsPosition) {
        // A pixel shader may declare a position parameter, but it gets no input register: its
        // components are only marked as poison, and the location is kept in poisonAt_.
        poisonAt_ = at;
        for (int i = 0; i < n; ++i) {
            Comp c;
            c.file = RegisterFile::Position;  // not a temporary: a write makes a copy first
            c.poison = true;
            out->push_back(c);
        }
        return true;
    }
    std::uint16_t reg = DeclareInput(u, at);
    for (int i = 0; i < n; ++i) out->push_back(Comp{RegisterFile::Input, reg, static_cast<std::uint8_t>(i)});
    return true;
}

// Each row takes a register of its own under consecutive semantic indices: a float4x4 at TEXCOORD2
// uses TEXCOORD2 to TEXCOORD5. Components are appended row by row, the layout the matrix lowering
// expects.
bool Lowering::BindMatrixInput(const Type& t, const std::string& semantic, SourceLocation at, Value* out)
{
    Usage u;
    if (!ParseUsage(semantic, false, at, &u)) return false;
    std::vector<std::uint16_t> rows;
    for (int r = 0; r < t.rows; ++r) {
        Usage ur = u;
        ur.index = u.index + r;
        rows.push_back(DeclareInput(ur, at));
    }
    for (int r = 0; r < t.rows; ++r)
        for (int c = 0; c < t.cols; ++c) out->push_back(Comp{RegisterFile::Input, rows[r], static_cast<std::uint8_t>(c)});
    return true;
}

// A semantic already declared returns its existing register, so two parameters with the same
// semantic share one.
std::uint16_t Lowering::DeclareInput(const Usage& u, SourceLocation at)
{
    shader::Semantic s{u.usage, static_cast<std::uint8_t>(u.index)};
    if (const shader::Declaration* d = prog_.FindInput(s)) return d->index;
    std::uint16_t reg = nextInput_++;
    prog_.declarations.push_back(shader::Declaration{RegisterFile::Input, reg, s, shader::kMaskXYZW, false});
    // Must grow in step with nextInput_, since CompactInputs looks up a location by the original
    // register number.
    inputAt_.push_back(at);
    return reg;
}

// If inputs 0, 1 and 2 are declared and only 0 and 2 are read, input 1 loses its declaration and 2
// becomes 1. Reads emitted after this would still carry the old numbers.
void Lowering::CompactInputs()
{
    std::vector<bool> read(nextInput_, false);
    bool relative = false;
    for (const shader::Instruction& in : prog_.code)
        for (const shader::Source& src : in.src)
            if (src.file == RegisterFile::Input) {
                if (src.relative) relative = true;
                if (src.index < read.size()) read[src.index] = true;
            }
    // With every input kept, each one is renumbered to itself, so offsets from a relative base
    // still reach the same registers.
    if (relative) read.assign(read.size(), true);  // v[aL] may reach any of them
    std::vector<std::uint16_t> renumber(nextInput_, 0);
    std::uint16_t next = 0;
    for (std::uint16_t i = 0; i < nextInput_; ++i) {
        if (!read[i]) continue;
        // The limit counts only inputs that are read. Returning here leaves the declarations and
        // code as they were.
        if (next >= shader::LimitsOf(profile_.stage).inputs) {
            Error(inputAt_[i], code::kResources, "too many inputs for " + profile_.name);
            return;
        }
        renumber[i] = next++;
    }
    std::vector<shader::Declaration> kept;
    for (const shader::Declaration& d : prog_.declarations) {
        if (d.file != RegisterFile::Input) {
            kept.push_back(d);
        } else if (d.index < read.size() && read[d.index]) {
            // The lookup uses the old index; only the copy in kept gets the new one.
            kept.push_back(d);
            kept.back().index = renumber[d.index];
        }
    }
    prog_.declarations = std::move(kept);
    for (shader::Instruction& in : prog_.code)
        for (shader::Source& src : in.src)
            if (src.file == RegisterFile::Input && src.index < renumber.size()) src.index = renumber[src.index];
}

// Stores the flat value v into output registers according to the semantics of t. Struct fields
// take consecutive slices: a float3 followed by a float2 gets components 0 to 2 and 3 to 4.
void Lowering::WriteOutputs(const Type& t, const std::string& semantic, const Value& v, SourceLocation at, const std::string& name)
{
    if (failed()) return;
    if (t.IsStruct() && semantic.empty()) {
        size_t offset = 0;
        for (const auto& f : t.structDecl->fields) {
            size_t n = ComponentBases(f->type).size();
            WriteOutputs(f->type, f->semantic, Slice(v, offset, n), f->location, f->name);
            offset += n;
        }
        return;
    }
    if (semantic.empty()) {
        Error(at, code::kInvalidSemantic, "'" + name + "': output missing semantics");
        return;
    }
    if (!t.IsNumeric() || t.IsMatrix() || t.IsArray()) {
        Error(at, code::kInvalidSemantic, "'" + name + "': outputs must be scalars or vectors");
        return;
    }
    Usage u;
    if (!ParseUsage(semantic, true, at, &u)) return;
    int n = t.Components();
    shader::Destination d;
    if (profile_.stage == shader::Stage::Pixel) {
        if (u.special == Usage::Depth) {
            // Depth is a single scalar, so n = 1 makes the final Slice drop further components.
            d = shader::Destination{RegisterFile::DepthOut, 0, shader::kMaskX};
            n = 1;
        } else {
            // A colour's semantic index is its register number, so COLOR2 goes to output 2, with
            // no declaration added.
            d = shader::Destination{RegisterFile::Output, static_cast<std::uint16_t>(u.index), shader::kMaskXYZW};
            wroteColor_ = true;
        }
    } else {
        shader::Semantic s{u.usage, static_cast<std::uint8_t>(u.index)};
        if (prog_.FindOutput(s)) {
            Error(at, code::kInvalidSemantic, "output semantic '" + semantic + "' used more than once");
            return;
        }
        std::uint16_t reg = nextOutput_++;
        if (reg >= shader::kVertexLimits.outputs) {
            Error(at, code::kResources, "too many outputs for " + profile_.name);
            return;
        }
        // Declares just the components written: n = 3 gives (1 << 3) - 1 = 7, that is xyz.
        std::uint8_t mask = static_cast<std::uint8_t>((1 << n) - 1);
        prog_.declarations.push_back(shader::Declaration{RegisterFile::Output, reg, s, mask, false});
        d = shader::Destination{RegisterFile::Output, reg, mask};
        if (u.usage == shader::Usage::Position && u.index == 0) wrotePosition_ = true;
    }
    Value dst;
    for (int i = 0; i < n; ++i) dst.push_back(Comp{d.file, d.index, static_cast<std::uint8_t>(i)});
    // A colour written from fewer than four components still fills the register.
    if (profile_.stage == shader::Stage::Pixel && u.special != Usage::Depth && n < 4) {
        // Missing components become 0, except the fourth, which becomes 1: a float2 (r, g) is
        // stored as (r, g, 0, 1).
        Value full = v;
        while (full.size() < 4) full.push_back(Imm(full.size() == 3 ? 1.0 : 0.0));
        dst.clear();
        for (int i = 0; i < 4; ++i) dst.push_back(Comp{d.file, d.index, static_cast<std::uint8_t>(i)});
        Store(dst, full);
        return;
    }
    Store(dst, Slice(v, 0, static_cast<size_t>(n)));
}

}  // namespace hlsl
