// Feeds arbitrary bytes to the registry file reader: it must report problems, never crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "win32/kernel/registry_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string> problems;
    platform::kernel::RegistryTree tree =
        platform::kernel::ParseRegistryText(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz", problems);
    tree.FindValue("hkey_local_machine\\software\\microsoft\\directx sdk", "DX9SDK Samples Path");
    return 0;
}
