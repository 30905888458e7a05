// A program run by a test as a child process, with its standard output (and, if asked,
// standard error) kept in files the test can read while it runs.
#pragma once

#include <string>
#include <vector>

class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();  // kills the child if it still runs, removes the output files
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts `exe` with `args` in `folder` (empty: the test's own); false if it cannot start.
    // The child runs on the reference device (AFTERIMAGE_DEVICES=ref) unless the environment
    // or its arguments say otherwise.
    bool Start(const std::string& exe, const std::vector<std::string>& args, const std::string& folder = {},
               bool keepErrors = false);
    bool Running();
    int Pid() const { return pid_; }  // -1 once it has ended
    // Waits at most `seconds` for the exit; the exit code, or -1 on a timeout or a signal.
    int Wait(double seconds);

    std::string Output() const;  // standard output so far
    std::string Errors() const;  // standard error so far (empty unless kept)
    std::vector<std::string> OutputLines() const;

private:
    int pid_ = -1;
    int exitCode_ = -1;
    std::string out_, err_;
};

// Runs a shell command (xdotool and the like); true on exit status 0; its standard output in `out`.
bool RunCommand(const std::string& command, std::string* out = nullptr);
