// Random shader programs, straight or branching, with random inputs and constants, run on
// the interpreter and on the compiled tier (both instruction sets), compared lane by lane.
// Shared by the differential test and its fuzz target, which draw the choices from a
// random engine and from the fuzzer's bytes.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "raster/jit/program_code.h"
#include "raster/program.h"
#include "raster/renderer.h"
#include "raster/sampler.h"
#include "shader/ir.h"

namespace randomprogram {

using Choose = std::function<std::uint32_t()>;  // the next random word

struct Case {
    shader::Program program;
    std::vector<float> constants;  // 4 per register
    std::vector<std::int32_t> ints;   // 4 per register
    std::vector<std::int32_t> bools;  // one per register
    std::vector<float> inputs;     // 4 registers x 4 components x 16 lanes
    bool quads = true;
};

// Values that find the differences in rounding, NaN and signed zero handling.
inline float Value(std::uint32_t r)
{
    static const float kSpecial[] = {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, -0.5f, 2.5f, -2.5f, 1e6f, -1e6f, 999999.5f,
                                     8388607.5f, -8388608.0f, 3e9f, 1e-40f, std::numeric_limits<float>::infinity(),
                                     -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};
    const std::uint32_t pick = r % 4;
    if (pick == 0)
        return kSpecial[(r >> 2) % (sizeof kSpecial / sizeof kSpecial[0])];
    const float unit = static_cast<float>((r >> 8) & 0xFFFF) / 65536.0f;
    return pick == 1 ? unit * 8.0f - 4.0f : pick == 2 ? unit * 2.0f - 1.0f : (unit - 0.5f) * 4000.0f;
}

inline Case Generate(const Choose& next)
{
    using shader::Op;
    using shader::RegisterFile;
    Case c;
    // A vertex program now and then: address registers and relative constants.
    const bool vertex = next() % 4 == 0;
    shader::Builder b(vertex ? shader::Stage::Vertex : shader::Stage::Pixel);
    for (std::uint16_t i = 0; i < 4; ++i)
        b.DeclareInput({RegisterFile::Input, i}, {shader::Usage::TexCoord, static_cast<std::uint8_t>(i)});
    if (vertex)
        b.DeclareOutput({RegisterFile::Output, 0}, {shader::Usage::Position, 0});
    c.quads = !vertex && (next() & 1);
    // Half the programs branch: ifs on lane comparisons, the predicate and bool constants,
    // loops and reps with breaks of each kind, calls into subroutines that call on.
    const bool flow = next() % 2 == 0;
    const std::uint32_t labels = flow ? next() % 3 : 0;
    // Inside a loop, sources may be addressed by the loop counter.
    // A modifier on a relatively addressed source only in the first (the one the
    // interpreter takes).
    auto source = [&](bool inLoop, int slot) {
        shader::Source s;
        const std::uint32_t r = next();
        switch (r % 3) {
        case 0: s.file = RegisterFile::Input; s.index = static_cast<std::uint16_t>((r >> 2) % 4); break;
        case 1: s.file = RegisterFile::Const; s.index = static_cast<std::uint16_t>((r >> 2) % 8); break;
        default: s.file = RegisterFile::Temp; s.index = static_cast<std::uint16_t>((r >> 2) % 6); break;
        }
        s.swizzle = (r >> 8) % 4 ? static_cast<std::uint8_t>(r >> 12) : shader::kSwizzleXYZW;
        s.modifier = static_cast<shader::SourceModifier>((r >> 20) % 8 < 5 ? 0 : (r >> 20) % 8 - 4);
        if (inLoop && s.file != RegisterFile::Temp && (r >> 24) % 4 == 0) {
            s.relative = true;
            s.relFile = RegisterFile::LoopCounter;
        } else if (vertex && s.file == RegisterFile::Const && (r >> 24) % 3 == 0) {
            s.relative = true;
            s.relFile = RegisterFile::Address;
            s.relComponent = static_cast<std::uint8_t>((r >> 26) % 4);
        }
        if (s.relative && slot > 0)
            s.modifier = shader::SourceModifier::None;
        return s;
    };
    auto predicate = [&] {
        const std::uint32_t r = next();
        shader::Source p{RegisterFile::Predicate, 0};
        p.swizzle = static_cast<std::uint8_t>((r % 4) * 0x55);  // one component, replicated
        p.modifier = (r >> 2) & 1 ? shader::SourceModifier::Negate : shader::SourceModifier::None;
        return p;
    };
    auto compare = [&] { return static_cast<shader::Compare>(1 + next() % 6); };
    std::vector<shader::Instruction>& code = b.program().code;
    shader::Program probe = b.program();  // checks one instruction at a time
    static const Op kOps[] = {Op::Mov, Op::Add, Op::Sub, Op::Mul, Op::Mad, Op::Min, Op::Max, Op::Slt, Op::Sge,
                              Op::Frc, Op::Abs, Op::Sgn, Op::Lrp, Op::Cmp, Op::Cnd, Op::Exp, Op::Log, Op::Rcp,
                              Op::Rsq, Op::Pow, Op::Dp2Add, Op::Dp3, Op::Dp4, Op::Nrm, Op::Crs, Op::SinCos,
                              Op::M4x4, Op::M3x3, Op::Dsx, Op::Dsy, Op::TexKill, Op::SetP, Op::Mova, Op::Lit,
                              Op::Dst};
    auto arithmetic = [&](bool inLoop) {
        const std::uint32_t r = next();
        const Op op = kOps[r % (sizeof kOps / sizeof kOps[0])];
        shader::Instruction in;
        in.op = op;
        in.dst.file = RegisterFile::Temp;
        in.dst.index = static_cast<std::uint16_t>((r >> 8) % 6);
        in.dst.mask = static_cast<std::uint8_t>(1 + (r >> 12) % 15);
        in.dst.saturate = (r >> 16) % 4 == 0;
        if (op == Op::Mova) {
            in.dst.file = RegisterFile::Address;
            in.dst.index = 0;
            in.dst.saturate = false;
        }
        if (op == Op::SetP) {
            in.dst.file = RegisterFile::Predicate;
            in.dst.index = 0;
            in.compare = static_cast<shader::Compare>(1 + (r >> 18) % 6);
            in.dst.saturate = false;
        }
        for (int k = 0; k < shader::Info(op).sources; ++k)
            in.src[static_cast<std::size_t>(k)] = source(inLoop, k);
        if (op == Op::M4x4 || op == Op::M3x3)
            in.src[1] = shader::Source{RegisterFile::Const, static_cast<std::uint16_t>((r >> 20) % 4)};
        in.predicated = op != Op::SetP && (r >> 24) % 8 == 0;
        in.predicateNegate = (r >> 27) & 1;
        probe.code.assign(1, in);
        if (shader::Validate(probe).empty())
            code.push_back(in);
    };
    auto emit = [&](Op op) -> shader::Instruction& {
        code.emplace_back();
        code.back().op = op;
        return code.back();
    };
    // `length` items at nesting `depth`; `inLoop` when a loop of this body encloses them.
    std::function<void(int, bool, std::uint32_t)> body = [&](int depth, bool inLoop, std::uint32_t length) {
        for (std::uint32_t i = 0; i < length; ++i) {
            const std::uint32_t r = next();
            if (!flow || depth >= 3 || r % 3 != 0) {
                arithmetic(inLoop);
                continue;
            }
            const std::uint32_t inner = 1 + (r >> 8) % 4;
            switch ((r >> 2) % 6) {
            case 0: case 1: {  // per lane: a comparison or the predicate; or a bool constant
                const std::uint32_t kind = (r >> 12) % 3;
                if (kind == 0) {
                    shader::Instruction& in = emit(Op::IfC);
                    in.compare = compare();
                    in.src[0] = source(inLoop, 0);
                    in.src[1] = source(inLoop, 1);
                } else {
                    emit(Op::If).src[0] = kind == 1 ? predicate()
                                                    : shader::Source{RegisterFile::ConstBool,
                                                                     static_cast<std::uint16_t>((r >> 14) % 4)};
                }
                body(depth + 1, inLoop, inner);
                if ((r >> 16) & 1) {
                    emit(Op::Else);
                    body(depth + 1, inLoop, 1 + (r >> 17) % 3);
                }
                emit(Op::EndIf);
                break;
            }
            case 2: case 3: {  // counts from i0..i3: 0, a few, or past the clamp
                const auto count = static_cast<std::uint16_t>((r >> 12) % 4);
                const bool rep = (r >> 14) & 1;
                if (rep) {
                    emit(Op::Rep).src[0] = shader::Source{RegisterFile::ConstInt, count};
                } else {
                    shader::Instruction& in = emit(Op::Loop);
                    in.src[0] = shader::Source{RegisterFile::LoopCounter, 0};
                    in.src[1] = shader::Source{RegisterFile::ConstInt, count};
                }
                body(depth + 1, true, inner);
                emit(rep ? Op::EndRep : Op::EndLoop);
                break;
            }
            case 4:
                if (!inLoop) {
                    arithmetic(inLoop);
                } else if (const std::uint32_t kind = (r >> 12) % 3; kind == 0) {
                    emit(Op::Break);
                } else if (kind == 1) {
                    shader::Instruction& in = emit(Op::BreakC);
                    in.compare = compare();
                    in.src[0] = source(inLoop, 0);
                    in.src[1] = source(inLoop, 1);
                } else {
                    emit(Op::BreakP).src[0] = predicate();
                }
                break;
            default: {  // a call, always or on a bool constant or the predicate
                if (labels == 0) {
                    arithmetic(inLoop);
                    break;
                }
                const shader::Source label{RegisterFile::Label, static_cast<std::uint16_t>((r >> 12) % labels)};
                const std::uint32_t kind = (r >> 14) % 3;
                shader::Instruction& in = emit(kind == 0 ? Op::Call : Op::CallNz);
                in.src[0] = label;
                if (kind != 0)
                    in.src[1] = kind == 1 ? shader::Source{RegisterFile::ConstBool,
                                                           static_cast<std::uint16_t>((r >> 16) % 4)}
                                          : predicate();
                break;
            }
            }
        }
    };
    body(0, false, 1 + next() % 24);
    // The result: some temporaries summed into the colour output.
    shader::Instruction out;
    out.op = Op::Mov;
    out.dst = shader::Destination{RegisterFile::Output, 0};
    out.src[0] = shader::Source{RegisterFile::Temp, static_cast<std::uint16_t>(next() % 6)};
    code.push_back(out);
    if (labels) {
        // Subroutines call each other and themselves: nesting up to the depth limit and past.
        emit(Op::Ret);
        for (std::uint16_t l = 0; l < labels; ++l) {
            emit(Op::LabelDef).src[0] = shader::Source{RegisterFile::Label, l};
            body(1, false, 1 + next() % 6);
            emit(Op::Ret);
        }
    }
    c.program = b.program();
    c.constants.resize(8 * 4);
    for (float& v : c.constants)
        v = Value(next());
    // Loop counts 0, a few and one past the clamp, now and then negative; starts and steps
    // that take aL in and out of the registers.
    static const std::int32_t kCounts[] = {0, 1, 2, 3, 4, 5, 2, 3, 300, -2};
    c.ints.resize(16 * 4);
    for (std::size_t i = 0; i < c.ints.size(); i += 4) {
        c.ints[i] = kCounts[next() % (sizeof kCounts / sizeof kCounts[0])];
        c.ints[i + 1] = static_cast<std::int32_t>(next() % 8) - 2;
        c.ints[i + 2] = static_cast<std::int32_t>(next() % 5) - 2;
    }
    c.bools.resize(16);
    for (std::int32_t& v : c.bools)
        v = static_cast<std::int32_t>(next() & 1);
    c.inputs.resize(4 * 4 * raster::kLanes);
    for (float& v : c.inputs)
        v = Value(next());
    return c;
}

// Runs `program` over the case's inputs and returns the arena and the killed lanes.
inline std::vector<std::uint32_t> Run(const Case& c, const raster::CompiledProgram& program, raster::CompiledRun code)
{
    raster::Constants constants;
    constants.floats = c.constants.data();
    constants.floatCount = static_cast<std::uint32_t>(c.constants.size() / 4);
    constants.ints = c.ints.data();
    constants.intCount = static_cast<std::uint32_t>(c.ints.size() / 4);
    constants.bools = c.bools.data();
    constants.boolCount = static_cast<std::uint32_t>(c.bools.size());
    raster::TextureUnit unit;
    raster::PrepareTextureUnit(raster::SamplerBinding{}, &unit);
    const raster::TextureUnit* units[raster::kMaxPixelSamplers];
    for (auto& u : units)
        u = &unit;
    raster::Machine m;
    m.Bind(program, constants, units, raster::kMaxPixelSamplers);
    m.SetCompiled(code);
    for (int reg = 0; reg < 4; ++reg)
        for (int comp = 0; comp < 4; ++comp)
            std::memcpy(m.Input(reg, comp), &c.inputs[static_cast<std::size_t>((reg * 4 + comp) * raster::kLanes)],
                        sizeof(float) * raster::kLanes);
    m.Run(c.quads);
    std::vector<std::uint32_t> words(program.arenaVectors * raster::kLanes + raster::kLanes);
    std::memcpy(words.data(), m.Vector(0), program.arenaVectors * sizeof(raster::LaneVector));
    std::memcpy(words.data() + program.arenaVectors * raster::kLanes, m.killed(), sizeof(std::uint32_t) * raster::kLanes);
    return words;
}

inline bool IsNaN(std::uint32_t w) { return (w & 0x7F800000u) == 0x7F800000u && (w & 0x7FFFFFu); }

// Empty when every tier agrees on every lane of every vector (NaN with NaN: their payloads
// are not part of the result); else what differed first.
inline std::string Compare(const Case& c)
{
    std::string error;
    auto program = raster::CompileProgram(c.program, &error);
    if (!program)
        return "";  // the generator made something the interpreter refuses: nothing to compare
    const std::vector<std::uint32_t> expected = Run(c, *program, nullptr);
    for (raster::jit::Isa isa : {raster::jit::Isa::Avx2, raster::jit::Isa::Sse2}) {
        if (isa > raster::jit::HostIsa())
            continue;
        auto code = raster::jit::ProgramCode::Compile(*program, isa);
        if (!code)
            return std::string("no code for ") + raster::jit::IsaName(isa);
        const std::vector<std::uint32_t> got = Run(c, *program, code->entry());
        for (std::size_t i = 0; i < got.size(); ++i)
            if (got[i] != expected[i] && !(IsNaN(got[i]) && IsNaN(expected[i]))) {
                float g, e;
                std::memcpy(&g, &got[i], 4);
                std::memcpy(&e, &expected[i], 4);
                return std::string(raster::jit::IsaName(isa)) + ": vector " + std::to_string(i / raster::kLanes) +
                       " lane " + std::to_string(i % raster::kLanes) + ": " + std::to_string(g) + " instead of " +
                       std::to_string(e) + "\n" + shader::Dump(c.program);
            }
    }
    return "";
}

}  // namespace randomprogram
