// Runs the window probe as a child process and reads the messages it echoed.
#pragma once

#include <string>
#include <vector>

#include "child_process.h"

struct ProbeMessage {
    std::string name;
    unsigned long long wParam = 0;
    unsigned long long lParam = 0;
};

class ProbeRun {
public:
    // Starts the probe with arguments (platform options); false if it cannot start.
    bool Start(const std::vector<std::string>& args);

    // Waits (up to `seconds`) until the probe has echoed a message named `name` for the
    // `count`th time; false on timeout or exit.
    bool WaitFor(const std::string& name, int count = 1, double seconds = 10.0);

    // Waits for the probe to exit; its exit code, or -1 on timeout or a signal.
    int Wait(double seconds = 10.0) { return child_.Wait(seconds); }

    std::vector<ProbeMessage> Messages() const;

    // Messages with one of the names, in order.
    std::vector<ProbeMessage> Only(const std::vector<std::string>& names) const;

private:
    ChildProcess child_;
};
