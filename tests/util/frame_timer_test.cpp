/*
 * Runs timer commands against a clock that moves only when a test says so, and checks the seconds
 * each command returns. FakeClock is handed to FrameTimerState as plain functions, so its state is
 * static and outlives a test; SetUp puts it back before the first command. A test calls Advance to
 * move the ticks, and the next Run reads them through whichever source the timer chose. The
 * parameter repeats the fixture's tests with and without a performance counter. The last test
 * leaves the fake out and drives the process-wide FrameTimer from the platform's fixed-step clock.
 */
#include <gtest/gtest.h>

#include "util/frame_timer.h"
#include "win32/kernel/clock.h"

namespace {

// A hand-driven clock: the counter ticks 1000 times a second, and the millisecond clock
// reads the same time.
struct FakeClock {
    static inline bool hasCounter = true;
    static inline int frequencyQueries = 0;
    static inline std::int64_t ticks = 0;

    static BOOL Frequency(LARGE_INTEGER* frequency)
    {
        // Counted even when the answer is no, so the expected count of 1 holds for both sources.
        ++frequencyQueries;
        frequency->QuadPart = 1000;
        return hasCounter;
    }
    static BOOL Counter(LARGE_INTEGER* count)
    {
        count->QuadPart = ticks;
        return TRUE;
    }
    static DWORD Milliseconds() { return static_cast<DWORD>(ticks); }
    // Adding 0.5 rounds to the nearest tick instead of cutting off: 0.25 s gives 250.5, stored as
    // 250. This works for steps of zero or more.
    static void Advance(double seconds) { ticks += static_cast<std::int64_t>(seconds * 1000 + 0.5); }
};

// Both clock sources must give the same behaviour.
class FrameTimerTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        FakeClock::hasCounter = GetParam();
        FakeClock::frequencyQueries = 0;
        // Far from zero, so a scene time wrongly read from the raw clock shows at once.
        FakeClock::ticks = 123456;  // 123.456 s since the clock's origin
    }
    float Run(TimerCommand command) { return timer.Run(command); }

    // Built before SetUp runs, so the source must be chosen at the first command: a query in the
    // constructor would see the previous test's hasCounter, and SetUp would wipe it from the
    // count.
    FrameTimerState timer{TimerClock{FakeClock::Frequency, FakeClock::Counter, FakeClock::Milliseconds}};
};

TEST_P(FrameTimerTest, ChoosesTheSourceOnce)
{
    Run(TimerCommand::ReadAbsolute);
    Run(TimerCommand::ReadAbsolute);
    EXPECT_EQ(timer.UsesPerformanceCounter(), GetParam());
    EXPECT_EQ(FakeClock::frequencyQueries, 1);
}

TEST_P(FrameTimerTest, AppTimeBeforeAnyStartIsTheRawClock)
{
    EXPECT_FLOAT_EQ(Run(TimerCommand::ReadAppTime), 123.456f);
}

TEST_P(FrameTimerTest, SceneTimeCountsFromTheFirstStart)
{
    EXPECT_EQ(Run(TimerCommand::Start), 0.0f);
    FakeClock::Advance(2.0);
    EXPECT_FLOAT_EQ(Run(TimerCommand::ReadAppTime), 2.0f);
    // Reading the app time just before does not use up the elapsed time, which is still the full
    // 2.0.
    EXPECT_FLOAT_EQ(Run(TimerCommand::ReadElapsed), 2.0f);
    FakeClock::Advance(0.25);
    EXPECT_FLOAT_EQ(Run(TimerCommand::ReadElapsed), 0.25f);
    EXPECT_FLOAT_EQ(Run(TimerCommand::ReadAbsolute), 125.706f);
}

TEST_P(FrameTimerTest, StopFreezesSceneTimeAndStartResumesIt)
{
    Run(TimerCommand::Start);
    FakeClock::Advance(5.0);
    Run(TimerCommand::Stop);
    // Zero, not 5.0: stopping moves the elapsed base to the moment of the stop.
    EXPECT_EQ(Run(TimerCommand::ReadElapsed), 0.0f);
    EXPECT_EQ(Run(TimerCommand::ReadElapsed), 0.0f);
    FakeClock::Advance(3.0);
    EXPECT_FLOAT_EQ(Run(TimerCommand::ReadAppTime), 5.0f);
    EXPECT_FLOAT_EQ(Run(TimerCommand::ReadAbsolute), 131.456f);  // the clock is read while stopped
    Run(TimerCommand::Stop);                                     // stopping again changes nothing
    FakeClock::Advance(1.0);

    Run(TimerCommand::Start);
    // The clock is 9 s past the first start, but 3 + 1 of those were spent stopped, which leaves
    // 5.
    EXPECT_FLOAT_EQ(Run(TimerCommand::ReadAppTime), 5.0f);
    FakeClock::Advance(0.5);
    EXPECT_FLOAT_EQ(Run(TimerCommand::ReadElapsed), 0.5f);  // only the time since the start
    EXPECT_FLOAT_EQ(Run(TimerCommand::ReadAppTime), 5.5f);
}

TEST_P(FrameTimerTest, StartOnARunningTimerRebasesOnlyElapsed)
{
    Run(TimerCommand::Start);
    FakeClock::Advance(1.0);
    Run(TimerCommand::Start);
    FakeClock::Advance(1.0);
    EXPECT_FLOAT_EQ(Run(TimerCommand::ReadElapsed), 1.0f);
    EXPECT_FLOAT_EQ(Run(TimerCommand::ReadAppTime), 2.0f);
}

TEST_P(FrameTimerTest, AdvanceTenthMovesTheFrozenTime)
{
    Run(TimerCommand::Start);
    FakeClock::Advance(1.0);
    Run(TimerCommand::Stop);
    Run(TimerCommand::AdvanceTenth);
    Run(TimerCommand::AdvanceTenth);
    EXPECT_FLOAT_EQ(Run(TimerCommand::ReadAppTime), 1.2f);
    // Elapsed counts from the stop at 1.0, so it holds just the two tenths.
    EXPECT_FLOAT_EQ(Run(TimerCommand::ReadElapsed), 0.2f);
}

TEST_P(FrameTimerTest, ResetRestartsSceneTime)
{
    Run(TimerCommand::Start);
    FakeClock::Advance(4.0);
    EXPECT_EQ(Run(TimerCommand::Reset), 0.0f);
    EXPECT_EQ(Run(TimerCommand::ReadAppTime), 0.0f);
    FakeClock::Advance(0.75);
    EXPECT_FLOAT_EQ(Run(TimerCommand::ReadAppTime), 0.75f);

    // From a stopped timer the reading is the frozen one: scene time restarts at the stop.
    Run(TimerCommand::Stop);
    FakeClock::Advance(1.0);
    Run(TimerCommand::Reset);
    // The 1.0 is the second since the stop, so Reset also sets the timer running; a frozen one
    // would still read 0.
    EXPECT_FLOAT_EQ(Run(TimerCommand::ReadAppTime), 1.0f);
}

TEST_P(FrameTimerTest, UnknownCommandsChangeNothing)
{
    Run(TimerCommand::Start);
    FakeClock::Advance(1.0);
    for (int code : {7, -1, 1000})
        EXPECT_EQ(Run(static_cast<TimerCommand>(code)), -1.0f) << code;
    EXPECT_FLOAT_EQ(Run(TimerCommand::ReadElapsed), 1.0f);
}

INSTANTIATE_TEST_SUITE_P(BothSources, FrameTimerTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             // These become part of the test names, where googletest accepts only
                             // letters, digits and underscores, without duplicates.
                             return info.param ? "PerformanceCounter" : "MillisecondClock";
                         });

TEST(FrameTimerMilliseconds, ReadsWithinOneMillisecondAreZeroApart)
{
    FakeClock::hasCounter = false;
    FakeClock::ticks = 1000;
    FrameTimerState timer(TimerClock{FakeClock::Frequency, FakeClock::Counter, FakeClock::Milliseconds});
    timer.Run(TimerCommand::Start);
    EXPECT_EQ(timer.Run(TimerCommand::ReadElapsed), 0.0f);
    // The tenth is the single-precision constant widened to double.
    timer.Run(TimerCommand::Stop);
    timer.Run(TimerCommand::AdvanceTenth);
    // Exact equality needs the sum kept in double: in single precision 1.1 - 1.0 gives about
    // 0.10000002.
    EXPECT_EQ(timer.Run(TimerCommand::ReadElapsed), static_cast<float>(0.10000000149011612));
}

TEST(FrameTimerProcess, RunsOnThePlatformCounter)
{
    platform::clock::SetFixedStep(0.5);
    FrameTimer(TimerCommand::Start);
    platform::clock::AdvanceFrame();
    platform::clock::AdvanceFrame();
    EXPECT_EQ(FrameTimer(TimerCommand::ReadAppTime), 1.0f);
    EXPECT_EQ(FrameTimer(TimerCommand::ReadElapsed), 1.0f);
    FrameTimer(TimerCommand::Stop);
    platform::clock::AdvanceFrame();
    EXPECT_EQ(FrameTimer(TimerCommand::ReadAppTime), 1.0f);
    // The clock belongs to the process, so the step of 0.5 would otherwise outlast this test.
    platform::clock::FollowFixedStepOption();
}

}  // namespace
