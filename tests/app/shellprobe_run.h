// Runs the shell's test program as a child process with its standard output in a file,
// and reads the event lines it wrote.
#pragma once

#include <string>
#include <vector>

class ShellProbeRun {
public:
    // Starts the probe with platform options; false if it cannot start.
    bool Start(const std::vector<std::string>& args);
    ~ShellProbeRun();

    // The lines written so far.
    std::vector<std::string> Lines() const;
    // Waits (up to `seconds`) until `count` lines begin with `prefix`; false on timeout.
    bool WaitFor(const std::string& prefix, int count = 1, double seconds = 20.0) const;
    // Waits for the exit; the exit code, or -1 on timeout or a signal.
    int Wait(double seconds = 20.0);

private:
    int pid_ = -1;
    std::string output_;
};

// Runs a shell command (xdotool); true on exit status 0; its standard output in `out`.
bool RunCommand(const std::string& command, std::string* out = nullptr);
