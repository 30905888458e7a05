// Runs the demo program as a user runs it: a child process in a working folder of its
// own, with its standard output and error kept.
#pragma once

#include <string>
#include <vector>

#include "child_process.h"

struct ProgramResult {
    int exitCode = -1;  // -1: killed at the time limit or by a signal
    std::string out;
    std::string err;
};

// Runs the program with `args` in `folder` and waits at most `seconds`.
ProgramResult RunProgram(const std::vector<std::string>& args, const std::string& folder, double seconds = 120.0);

// The program running beside the test; killed with the object if it is still running.
class RunningProgram {
public:
    bool Start(const std::vector<std::string>& args, const std::string& folder);
    bool Running() { return child_.Running(); }
    // Waits at most `seconds` for the exit; then the result (exit code -1 on a timeout).
    ProgramResult Wait(double seconds);

private:
    ChildProcess child_;
};

// A fresh copy of the media folder, removed with the object.
class MediaCopy {
public:
    MediaCopy();
    ~MediaCopy();
    MediaCopy(const MediaCopy&) = delete;
    MediaCopy& operator=(const MediaCopy&) = delete;

    const std::string& folder() const { return folder_; }
    std::string Path(const std::string& name) const { return folder_ + "/" + name; }

private:
    std::string folder_;
};

std::string SourcePath(const std::string& relative);
