// The platform clock behind QueryPerformanceCounter, timeGetTime and Sleep. Normally it
// reads the monotonic clock; with a fixed step it advances only when a frame is presented,
// so that a headless run is reproducible frame by frame.
#pragma once

#include <cstdint>

namespace platform::clock {

// Nanoseconds since an arbitrary origin fixed at the first call.
std::int64_t NowNanoseconds();

// Until SetFixedStep is called, the option fixedStepSeconds (platform/host/options.h)
// chooses the clock. A step > 0 switches to the fixed-step clock; 0 returns to the
// monotonic clock. The reading stays continuous across a switch.
void SetFixedStep(double seconds);
// Forgets SetFixedStep: the option decides again.
void FollowFixedStepOption();
bool IsFixedStep();

// Called by the Direct3D runtime after every Present: the fixed-step clock moves one step.
void AdvanceFrame();

}  // namespace platform::clock
