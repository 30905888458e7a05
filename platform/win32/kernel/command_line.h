// The command line GetCommandLineA returns, set by main() before WinMain runs.
#pragma once

#include <string>

namespace platform::kernel {

void SetCommandLine(std::string line);

// Joins arguments as Windows writes a command line: separated by spaces, an argument
// with a space or tab (or an empty one) in double quotes.
std::string JoinCommandLine(const std::string* args, std::size_t count);

}  // namespace platform::kernel
