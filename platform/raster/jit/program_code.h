// The compiled tier of the shader IR: a program's steps turned into x86-64 machine code
// (xbyak), 8 lanes at a time with AVX2 or 4 with SSE2, chosen from the CPU at run time.
//
// The code computes exactly what the interpreter computes: the same operations in the
// same order on the same arena, no fused multiply-add (the interpreter is built without
// one), comparisons and selects with the interpreter's meaning of NaN and signed zeros.
// Steps whose arithmetic lives in the C library (exp2, log2, pow, sin, cos) or that
// reach outside the arena (texture sampling, texkill, relative addressing, predicated
// copies, derivatives) call the interpreter's own step, through the function of their
// kind (Machine::StepFor), so the two executors share those by construction; so do the
// control steps (Machine::ControlFor), between which the code jumps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "raster/program.h"

namespace raster::jit {

enum class Isa : std::uint8_t { None, Sse2, Avx2 };

// The widest instruction set this CPU runs code for (None: no compiled tier).
Isa HostIsa();
const char* IsaName(Isa isa);

// Whether the code generator takes every step of the program.
bool Compilable(const CompiledProgram& program);

class ProgramCode {
public:
    // Null when the program is not Compilable or the isa is None.
    static std::unique_ptr<ProgramCode> Compile(const CompiledProgram& program, Isa isa);
    ~ProgramCode();
    ProgramCode(const ProgramCode&) = delete;
    ProgramCode& operator=(const ProgramCode&) = delete;

    CompiledRun entry() const { return entry_; }
    std::size_t bytes() const { return bytes_; }
    Isa isa() const { return isa_; }

private:
    struct Generator;
    ProgramCode() = default;
    std::unique_ptr<Generator> generator_;
    CompiledRun entry_ = nullptr;
    std::size_t bytes_ = 0;
    Isa isa_ = Isa::None;
};

}  // namespace raster::jit
