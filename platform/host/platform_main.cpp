// main() of every program on the platform: reads the platform's own options (command line
// first, then the environment), takes them off the command line, starts the host and the
// run controls, and calls the program's WinMain with the instance handle and the rest of
// the command line. After WinMain returns it writes the capture file.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/backend.h"
#include "host/option_parser.h"
#include "host/options.h"
#include "win32/kernel/clock.h"
#include "win32/kernel/command_line.h"
#include "win32/run_control.h"
#include "windows.h"

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    std::vector<std::string> rest;
    std::string error;
    platform::Options options;
    if (!platform::ParsePlatformOptions(args, [](const char* name) { return std::getenv(name); }, &options, &rest,
                                        &error)) {
        std::fprintf(stderr, "afterimage: %s\n", error.c_str());
        return 2;
    }
    platform::MutableOptions() = options;
    if (options.fixedStepSeconds > 0.0)
        platform::clock::SetFixedStep(options.fixedStepSeconds);

    // The command line WinMain sees is what is left after the platform's options;
    // GetCommandLineA has the program's name before it.
    std::string commandLine = platform::kernel::JoinCommandLine(rest.data(), rest.size());
    rest.insert(rest.begin(), argv[0]);
    platform::kernel::SetCommandLine(platform::kernel::JoinCommandLine(rest.data(), rest.size()));

    platform::host::ActiveBackend();
    platform::win32::StartRun();
    int code = WinMain(GetModuleHandleA(nullptr), nullptr, commandLine.data(), SW_SHOWDEFAULT);
    bool captured = platform::win32::WriteCaptureFile();
    platform::win32::DiscardAllWindows();
    platform::host::ShutdownBackend();
    return captured ? code : (code != 0 ? code : 1);
}
