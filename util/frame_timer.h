// FrameTimer: the one clock of the program. A single function driven by a command code
// starts, stops and reads a process-wide timer; it gives the scene time, the per-frame
// elapsed time and the absolute time, in seconds. It runs on the performance counter
// when the machine has one and on the multimedia millisecond clock otherwise; the choice
// is made on the first call and holds for the life of the process. Stopping the timer
// freezes scene time, which is how pausing keeps paused time out of the scene.
#pragma once

#include <cstdint>

#include "windows.h"

enum class TimerCommand : std::int32_t {
    Reset = 0,         // scene time restarts at 0; the timer runs
    Start = 1,         // runs again; scene time continues from where it stopped
    Stop = 2,          // freezes scene time
    AdvanceTenth = 3,  // moves the frozen time on by a tenth of a second
    ReadAbsolute = 4,  // the clock, stopped or not
    ReadAppTime = 5,   // scene time
    ReadElapsed = 6,   // time since the previous ReadElapsed (or Start, Stop, Reset)
};

// Runs the command on the process-wide timer. Not thread-safe: the message-loop thread
// only. An unknown code returns -1.0 and changes nothing.
float FrameTimer(TimerCommand command);

// Where a FrameTimerState reads time. The process-wide timer uses the Win32 calls; tests
// give their own clocks.
struct TimerClock {
    BOOL (*queryFrequency)(LARGE_INTEGER* frequency);
    BOOL (*queryCounter)(LARGE_INTEGER* count);
    DWORD (*milliseconds)();
};

// One clock's readings: counts of the performance counter, or seconds of the millisecond
// clock. Each source keeps a set of its own.
template <typename Time>
struct TimerReadings {
    Time base{};
    Time lastElapsed{};
    Time stop{};  // zero exactly while no stop time is recorded
};

// The state behind FrameTimer. Computation is in 64-bit integers and doubles; only the
// result is narrowed to float.
class FrameTimerState {
public:
    explicit FrameTimerState(const TimerClock& clock) : clock_(clock) {}
    float Run(TimerCommand command);
    bool UsesPerformanceCounter() const { return usePerformanceCounter_; }

private:
    TimerClock clock_;
    bool sourceChosen_ = false;
    bool usePerformanceCounter_ = false;
    std::int64_t ticksPerSecond_ = 0;
    bool stopped_ = true;  // the process starts stopped, with no stop time recorded; shared by both sources
    TimerReadings<std::int64_t> counts_;
    TimerReadings<double> seconds_;
};
