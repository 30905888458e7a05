/*
 * Keeps one command line for the whole process and returns a pointer into it. SetCommandLine
 * stores the text and marks it as set. If nothing was set, the first GetCommandLineA builds the
 * text from the process's own arguments through JoinCommandLine and stores it the same way, so
 * later calls reuse it.
 */
#include "win32/kernel/command_line.h"

#include <fstream>
#include <iterator>
#include <vector>

#include "windows.h"

namespace platform::kernel {

namespace {

std::string& Stored()
{
    static std::string line;
    return line;
}

// A separate flag, so that an empty line given to SetCommandLine still counts as set.
bool& IsSet()
{
    static bool set = false;
    return set;
}

}  // namespace

void SetCommandLine(std::string line)
{
    Stored() = std::move(line);
    IsSet() = true;
}

std::string JoinCommandLine(const std::string* args, std::size_t count)
{
    std::string line;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0)
            line += ' ';
        const std::string& a = args[i];
        line += a.empty() || a.find_first_of(" \t") != std::string::npos ? '"' + a + '"' : a;
    }
    return line;
}

}  // namespace platform::kernel

LPSTR WINAPI GetCommandLineA()
{
    using namespace platform::kernel;
    if (!IsSet()) {
        // A program with a main() of its own: the process's arguments as the system has them.
        std::ifstream in("/proc/self/cmdline", std::ios::binary);
        const std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<std::string> args;
        // A NUL ends each argument, so "a\0\0b\0" gives "a", an empty argument and "b".
        for (std::size_t start = 0; start < raw.size();) {
            std::size_t end = raw.find('\0', start);
            if (end == std::string::npos)
                end = raw.size();
            args.push_back(raw.substr(start, end - start));
            start = end + 1;
        }
        SetCommandLine(JoinCommandLine(args.data(), args.size()));
    }
    return Stored().data();
}
