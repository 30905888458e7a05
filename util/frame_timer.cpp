#include "util/frame_timer.h"

#include "mmsystem.h"

namespace {

DWORD MultimediaMilliseconds() { return timeGetTime(); }

bool Freezes(TimerCommand command)
{
    return command != TimerCommand::Start && command != TimerCommand::ReadAbsolute;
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
    return static_cast<float>(usePerformanceCounter_ ? RunOnCounter(command) : RunOnMilliseconds(command));
}

double FrameTimerState::RunOnCounter(TimerCommand command)
{
    std::int64_t now = 0;
    if (stopTime_ != 0 && Freezes(command)) {
        now = stopTime_;
    } else {
        LARGE_INTEGER count{};
        clock_.queryCounter(&count);
        now = count.QuadPart;
    }
    auto seconds = [this](std::int64_t counts) {
        return static_cast<double>(counts) / static_cast<double>(ticksPerSecond_);
    };
    switch (command) {
    case TimerCommand::Reset:
        baseTime_ = now;
        lastElapsedTime_ = now;
        stopTime_ = 0;
        stopped_ = false;
        return 0.0;
    case TimerCommand::Start:
        if (stopped_)
            baseTime_ += now - stopTime_;
        stopTime_ = 0;
        lastElapsedTime_ = now;
        stopped_ = false;
        return 0.0;
    case TimerCommand::Stop:
        if (!stopped_) {
            stopTime_ = now;
            lastElapsedTime_ = now;
            stopped_ = true;
        }
        return 0.0;
    case TimerCommand::AdvanceTenth:
        stopTime_ += ticksPerSecond_ / 10;
        return 0.0;
    case TimerCommand::ReadAbsolute:
        return seconds(now);
    case TimerCommand::ReadAppTime:
        return seconds(now - baseTime_);
    case TimerCommand::ReadElapsed: {
        double elapsed = seconds(now - lastElapsedTime_);
        lastElapsedTime_ = now;
        return elapsed;
    }
    }
    return -1.0;
}

double FrameTimerState::RunOnMilliseconds(TimerCommand command)
{
    double now = 0.0;
    if (stopSeconds_ != 0.0 && Freezes(command))
        now = stopSeconds_;
    else
        now = static_cast<double>(static_cast<std::int64_t>(clock_.milliseconds())) * 0.001;
    switch (command) {
    case TimerCommand::Reset:
        baseSeconds_ = now;
        lastElapsedSeconds_ = now;
        stopSeconds_ = 0.0;
        stopped_ = false;
        return 0.0;
    case TimerCommand::Start:
        if (stopped_)
            baseSeconds_ += now - stopSeconds_;
        stopSeconds_ = 0.0;
        lastElapsedSeconds_ = now;
        stopped_ = false;
        return 0.0;
    case TimerCommand::Stop:
        if (!stopped_) {
            stopSeconds_ = now;
            lastElapsedSeconds_ = now;
            stopped_ = true;
        }
        return 0.0;
    case TimerCommand::AdvanceTenth:
        stopSeconds_ += static_cast<double>(0.1f);  // the single-precision tenth, widened
        return 0.0;
    case TimerCommand::ReadAbsolute:
        return now;
    case TimerCommand::ReadAppTime:
        return now - baseSeconds_;
    case TimerCommand::ReadElapsed: {
        double elapsed = now - lastElapsedSeconds_;
        lastElapsedSeconds_ = now;
        return elapsed;
    }
    }
    return -1.0;
}
