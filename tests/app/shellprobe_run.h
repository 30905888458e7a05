// Runs the shell's test program as a child process and reads the event lines it wrote.
#pragma once

#include <string>
#include <vector>

#include "child_process.h"

class ShellProbeRun {
public:
    // Starts the probe with platform options; false if it cannot start.
    bool Start(const std::vector<std::string>& args);

    // The lines written so far.
    std::vector<std::string> Lines() const { return child_.OutputLines(); }
    // Waits (up to `seconds`) until `count` lines begin with `prefix`; false on timeout.
    bool WaitFor(const std::string& prefix, int count = 1, double seconds = 20.0) const;
    // Waits for the exit; the exit code, or -1 on timeout or a signal.
    int Wait(double seconds = 20.0) { return child_.Wait(seconds); }

private:
    ChildProcess child_;
};
