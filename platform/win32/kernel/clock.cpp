#include "win32/kernel/clock.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>

#include "host/options.h"

namespace platform::clock {
namespace {

constexpr double kMaxStepSeconds = 1e6;  // keeps a silly option from overflowing the count

// One clock for the process. The reading is continuous across a change of mode: the
// fixed-step clock starts where the monotonic one stood, and the monotonic one resumes
// from the last fixed-step reading, so time never runs backwards.
struct ClockState {
    std::mutex mutex;
    bool started = false;
    std::chrono::steady_clock::time_point origin;
    std::int64_t monotonicOffset = 0;  // added to the steady clock's reading
    bool fixedMode = false;            // the mode of the last reading
    std::int64_t fixedNow = 0;         // the fixed-step clock's reading
    bool stepOverridden = false;       // SetFixedStep was called: it wins over the options
    double overriddenStep = 0.0;
};

ClockState& State()
{
    static ClockState state;
    return state;
}

double CurrentStep(const ClockState& state)
{
    return state.stepOverridden ? state.overriddenStep : GetOptions().fixedStepSeconds;
}

std::int64_t SteadyNanoseconds(const ClockState& state)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - state.origin)
        .count();
}

// Called with the mutex held: settles the mode and returns the reading.
std::int64_t ReadLocked(ClockState& state)
{
    bool fixed = CurrentStep(state) > 0.0;
    if (!state.started) {
        state.started = true;
        state.origin = std::chrono::steady_clock::now();
        state.fixedMode = fixed;
    }
    if (fixed != state.fixedMode) {
        if (fixed)
            state.fixedNow = SteadyNanoseconds(state) + state.monotonicOffset;
        else
            state.monotonicOffset = state.fixedNow - SteadyNanoseconds(state);
        state.fixedMode = fixed;
    }
    return fixed ? state.fixedNow : SteadyNanoseconds(state) + state.monotonicOffset;
}

}  // namespace

std::int64_t NowNanoseconds()
{
    ClockState& state = State();
    std::lock_guard lock(state.mutex);
    return ReadLocked(state);
}

void SetFixedStep(double seconds)
{
    ClockState& state = State();
    std::lock_guard lock(state.mutex);
    ReadLocked(state);  // settle the old mode before changing it
    state.stepOverridden = true;
    state.overriddenStep = std::isfinite(seconds) && seconds > 0.0 ? seconds : 0.0;
    ReadLocked(state);
}

void FollowFixedStepOption()
{
    ClockState& state = State();
    std::lock_guard lock(state.mutex);
    ReadLocked(state);
    state.stepOverridden = false;
    ReadLocked(state);
}

bool IsFixedStep()
{
    ClockState& state = State();
    std::lock_guard lock(state.mutex);
    return CurrentStep(state) > 0.0;
}

void AdvanceFrame()
{
    ClockState& state = State();
    std::lock_guard lock(state.mutex);
    ReadLocked(state);
    if (state.fixedMode)
        state.fixedNow += std::llround(std::clamp(CurrentStep(state), 1e-9, kMaxStepSeconds) * 1e9);
}

}  // namespace platform::clock
