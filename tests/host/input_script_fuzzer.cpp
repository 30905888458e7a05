// Fuzzing the headless input script parser: any text gives a script or an error.
#include <cstddef>
#include <cstdint>
#include <string>

#include "host/input_script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    platform::host::ParsedScript s = platform::host::ParseInputScript(std::string(reinterpret_cast<const char*>(data), size));
    if (!s.error.empty() && !s.actions.empty())
        __builtin_trap();  // an error leaves no actions behind
    return 0;
}
