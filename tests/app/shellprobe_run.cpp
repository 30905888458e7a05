/*
 * Starts the probe named at build time and polls its output until enough lines have a given
 * beginning.
 */
#include "shellprobe_run.h"

#include <chrono>
#include <thread>

#ifndef SHELLPROBE_PATH
#error "SHELLPROBE_PATH names the probe executable"
#endif

bool ShellProbeRun::Start(const std::vector<std::string>& args) { return child_.Start(SHELLPROBE_PATH, args); }

bool ShellProbeRun::WaitFor(const std::string& prefix, int count, double seconds) const
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // The output is checked before the deadline, so even a zero wait looks once. Lines are
    // recounted from the start, making `count` a total for the run.
    do {
        int seen = 0;
        for (const std::string& line : Lines())
            seen += line.rfind(prefix, 0) == 0;
        if (seen >= count)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}
