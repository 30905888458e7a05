// The start of every program on the platform: reads the platform's own options (command
// line first, then the environment), takes them off the command line, starts the host and
// the run controls, and calls the program's entry point with the rest of the command line.
// After it returns it writes the capture file.
//
// The entry point is whichever the program defines: WinMain, wWinMain, or for a console
// program main or wmain. The program's own main cannot be called main here too, so the
// platform_main target links with --wrap=main: the C runtime's call to main comes to
// __wrap_main below, and __real_main is the program's main if it has one.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/backend.h"
#include "host/option_parser.h"
#include "host/options.h"
#include "win32/kernel/clock.h"
#include "win32/kernel/command_line.h"
#include "win32/kernel/unicode.h"
#include "win32/run_control.h"
#include "windows.h"

// Weak: a program defines one of them.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) __attribute__((weak));
int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) __attribute__((weak));
int wmain(int, wchar_t**) __attribute__((weak));
extern "C" int __real_main(int, char**) __attribute__((weak));

namespace {

int RunEntryPoint(std::vector<std::string>& args, const std::string& commandLine)
{
    if (WinMain) {
        std::string line = commandLine;
        return WinMain(GetModuleHandleA(nullptr), nullptr, line.data(), SW_SHOWDEFAULT);
    }
    if (wWinMain) {
        std::wstring line = platform::kernel::WideFromUtf8(commandLine);
        return wWinMain(GetModuleHandleA(nullptr), nullptr, line.data(), SW_SHOWDEFAULT);
    }
    if (wmain) {
        std::vector<std::wstring> wide;
        for (const std::string& a : args)
            wide.push_back(platform::kernel::WideFromUtf8(a));
        std::vector<wchar_t*> argv;
        for (std::wstring& a : wide)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        return wmain(static_cast<int>(wide.size()), argv.data());
    }
    if (__real_main) {
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        return __real_main(static_cast<int>(args.size()), argv.data());
    }
    std::fprintf(stderr, "afterimage: the program defines no WinMain, wWinMain, main or wmain\n");
    return 1;
}

}  // namespace

extern "C" int __wrap_main(int argc, char** argv)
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
    int code = RunEntryPoint(rest, commandLine);
    bool captured = platform::win32::WriteCaptureFile();
    platform::win32::DiscardAllWindows();
    platform::host::ShutdownBackend();
    return captured ? code : (code != 0 ? code : 1);
}
