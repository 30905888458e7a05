// Fuzzing the resource compiler: any script gives resources or an error message.
#include <cstddef>
#include <cstdint>
#include <string>

#include "win32/rc/resource_compiler.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Includes and icons resolve in a folder that does not exist, so only the text counts.
    platform::rc::CompileResult r = platform::rc::CompileText(std::string(reinterpret_cast<const char*>(data), size),
                                                              "fuzz.rc", "nonexistent-folder");
    if (r.error.empty())
        platform::rc::GenerateSource(r.resources);
    else if (!r.resources.empty())
        __builtin_trap();
    return 0;
}
