// The shell's process-wide state outside the application object: the frame-rate sampling
// and the flag that silences every box after the first fatal one. Plain and unlocked:
// one thread uses it. Tests start each case from the initial values.
#pragma once

#include <cstdint>

struct ShellProcessState {
    float lastSampleTime = 0.0f;          // absolute time of the last frame-rate sample, seconds
    std::uint32_t framesSinceSample = 0;  // frames counted since that sample
    bool errorShown = false;              // a message with the Exit reaction has been shown
};

ShellProcessState& ShellState();
