// Fuzz entry: arbitrary bytes as shader bytecode. Reading must fail cleanly or give a
// program that writes, reads back, compiles and runs.
#include <cstdint>
#include <cstring>
#include <vector>

#include "raster/program.h"
#include "shader/bytecode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::uint32_t> tokens(size / 4);
    if (!tokens.empty())
        std::memcpy(tokens.data(), data, tokens.size() * 4);
    shader::Program program;
    std::string error;
    if (!shader::ReadBytecode(tokens.data(), tokens.size(), &program, &error))
        return 0;
    std::vector<std::uint32_t> written;
    if (shader::WriteBytecode(program, &written, &error)) {
        shader::Program again;
        if (!shader::ReadBytecode(written.data(), written.size(), &again, &error))
            __builtin_trap();
    }
    auto compiled = raster::CompileProgram(program, &error);
    if (!compiled)
        return 0;
    raster::Machine machine;
    machine.Bind(*compiled, raster::Constants{}, nullptr, 0);
    machine.Run(program.stage == shader::Stage::Pixel);
    return 0;
}
