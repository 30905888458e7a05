// Shader programs and inputs made from the fuzzer's bytes, run on the interpreter and on
// the compiled tier: any lane that differs is a crash.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "random_program.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 4096)
        return 0;
    std::size_t at = 0;
    std::uint32_t fill = 0x9E3779B9u;
    randomprogram::Choose next = [&] {
        std::uint32_t w = 0;
        if (at + 4 <= size) {
            std::memcpy(&w, data + at, 4);
            at += 4;
            return w;
        }
        fill = fill * 1664525u + 1013904223u;  // past the input, a fixed sequence
        return fill;
    };
    const std::string difference = randomprogram::Compare(randomprogram::Generate(next));
    if (!difference.empty()) {
        std::fprintf(stderr, "%s\n", difference.c_str());
        std::abort();
    }
    return 0;
}
