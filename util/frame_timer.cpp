#include "util/frame_timer.h"

#include "mmsystem.h"

namespace {

DWORD MultimediaMilliseconds() { return timeGetTime(); }

// Carries out `command` on one clock's readings. `read` reads the clock, `tenth` is a tenth
// of a second in the clock's unit, and `seconds` turns a span of that unit into seconds.
template <typename Time, typename Read, typename Seconds>
double Carry(TimerCommand command, TimerReadings<Time>& t, bool& stopped, Read read, Time tenth, Seconds seconds)
{
    // A recorded stop freezes every reading but Start's and the absolute one.
    const bool frozen = t.stop != Time{} && command != TimerCommand::Start && command != TimerCommand::ReadAbsolute;
    const Time now = frozen ? t.stop : read();
    switch (command) {
    case TimerCommand::Reset:
        t.base = now;
        t.lastElapsed = now;
        t.stop = Time{};
        stopped = false;
        return 0.0;
    case TimerCommand::Start:
        if (stopped)
            t.base += now - t.stop;
        t.stop = Time{};
        t.lastElapsed = now;
        stopped = false;
        return 0.0;
    case TimerCommand::Stop:
        if (!stopped) {
            t.stop = now;
            t.lastElapsed = now;
            stopped = true;
        }
        return 0.0;
    case TimerCommand::AdvanceTenth:
        t.stop += tenth;
        return 0.0;
    case TimerCommand::ReadAbsolute:
        return seconds(now);
    case TimerCommand::ReadAppTime:
        return seconds(now - t.base);
    case TimerCommand::ReadElapsed: {
        const double elapsed = seconds(now - t.lastElapsed);
        t.lastElapsed = now;
        return elapsed;
    }
    }
    return -1.0;
}

}  // namespace

float FrameTimer(TimerCommand command)
{
    static FrameTimerState state(TimerClock{QueryPerformanceFrequency, QueryPerformanceCounter, MultimediaMilliseconds});
    return state.Run(command);
}

float FrameTimerState::Run(TimerCommand command)
{
    if (!sourceChosen_) {
        sourceChosen_ = true;
        LARGE_INTEGER frequency{};
        if (clock_.queryFrequency(&frequency) && frequency.QuadPart > 0) {
            usePerformanceCounter_ = true;
            ticksPerSecond_ = frequency.QuadPart;
        }
    }
    auto code = static_cast<std::int32_t>(command);
    if (code < 0 || code > static_cast<std::int32_t>(TimerCommand::ReadElapsed))
        return -1.0f;

    if (usePerformanceCounter_) {
        auto read = [this] {
            LARGE_INTEGER count{};
            clock_.queryCounter(&count);
            return static_cast<std::int64_t>(count.QuadPart);
        };
        auto seconds = [this](std::int64_t counts) {
            return static_cast<double>(counts) / static_cast<double>(ticksPerSecond_);
        };
        return static_cast<float>(Carry(command, counts_, stopped_, read, ticksPerSecond_ / 10, seconds));
    }
    // timeGetTime's count is unsigned; it is taken as a non-negative 64-bit value.
    auto read = [this] { return static_cast<double>(static_cast<std::int64_t>(clock_.milliseconds())) * 0.001; };
    auto seconds = [](double value) { return value; };
    // The single-precision tenth, widened.
    return static_cast<float>(Carry(command, seconds_, stopped_, read, static_cast<double>(0.1f), seconds));
}
