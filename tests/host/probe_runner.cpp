/*
 * Turns the lines a child process has printed into message records, and lets a test wait for them
 * or pick some out. Start launches the child; Messages then parses its whole output afresh on each
 * call, and both Only and WaitFor work on that list. Nothing is consumed, so a count covers all
 * the output and not just what came since the last wait.
 */
#include "probe_runner.h"

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <thread>

#ifndef WINPROBE_PATH
#error "WINPROBE_PATH names the probe executable"
#endif

bool ProbeRun::Start(const std::vector<std::string>& args) { return child_.Start(WINPROBE_PATH, args); }

std::vector<ProbeMessage> ProbeRun::Messages() const
{
    std::vector<ProbeMessage> out;
    for (const std::string& line : child_.OutputLines()) {
        std::istringstream words(line);
        ProbeMessage m;
        std::string w, l;
        // Skips a line with fewer than three words, so other output of the probe does no harm.
        if (!(words >> m.name >> w >> l))
            continue;
        m.wParam = std::strtoull(w.c_str(), nullptr, 16);
        m.lParam = std::strtoull(l.c_str(), nullptr, 16);
        out.push_back(m);
    }
    return out;
}

std::vector<ProbeMessage> ProbeRun::Only(const std::vector<std::string>& names) const
{
    std::vector<ProbeMessage> out;
    for (const ProbeMessage& m : Messages())
        for (const std::string& n : names)
            if (m.name == n)
                out.push_back(m);
    return out;
}

bool ProbeRun::WaitFor(const std::string& name, int count, double seconds)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // The time is checked before the output, so a wait of zero seconds returns false without
    // looking.
    while (std::chrono::steady_clock::now() < deadline) {
        int seen = 0;
        for (const ProbeMessage& m : Messages())
            seen += m.name == name;
        if (seen >= count)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}
