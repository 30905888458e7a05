/*
 * Checks the clock behind QueryPerformanceCounter, GetTickCount and timeGetTime in its two modes:
 * real time, and a fixed step that moves only with AdvanceFrame. The mode comes from the
 * fixedStepSeconds option until SetFixedStep overrides it, and FollowFixedStepOption hands the
 * choice back to the option. Both settings belong to the whole process, so the fixture resets them
 * after each test.
 */
#include <gtest/gtest.h>

#include "host/options.h"
#include "win32/kernel/clock.h"
#include "windows.h"

namespace {

// The counter in nanoseconds, as its frequency is 1,000,000,000 per second.
LONGLONG Counter()
{
    LARGE_INTEGER value{};
    EXPECT_TRUE(QueryPerformanceCounter(&value));
    return value.QuadPart;
}

class ClockTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        platform::MutableOptions().fixedStepSeconds = 0.0;
        platform::clock::FollowFixedStepOption();
    }
};

TEST_F(ClockTest, MonotonicClockFollowsSleep)
{
    platform::clock::SetFixedStep(0.0);
    LARGE_INTEGER frequency{};
    ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
    EXPECT_EQ(frequency.QuadPart, 1000000000);

    LONGLONG before = Counter();
    DWORD millisecondsBefore = timeGetTime();
    EXPECT_GT(before, 0);
    Sleep(20);
    LONGLONG after = Counter();
    EXPECT_GE(after - before, 20 * 1000000LL);
    EXPECT_GE(timeGetTime() - millisecondsBefore, 20u);
    // Both millisecond clocks read the counter's clock.
    LONGLONG lower = Counter() / 1000000;
    // Both readings are taken between two readings of the counter, in whole milliseconds, so they
    // fit between the bounds only if all three count from the same start.
    DWORD ticks = GetTickCount();
    DWORD multimedia = timeGetTime();
    LONGLONG upper = Counter() / 1000000;
    EXPECT_GE(static_cast<LONGLONG>(ticks), lower);
    EXPECT_LE(static_cast<LONGLONG>(multimedia), upper);
}

TEST_F(ClockTest, FixedStepMovesOnlyOnFrames)
{
    platform::clock::SetFixedStep(0.25);
    ASSERT_TRUE(platform::clock::IsFixedStep());
    LONGLONG start = Counter();
    DWORD startMs = timeGetTime();
    // Real time passes here, and the fixed clock must not show it.
    Sleep(15);
    EXPECT_EQ(Counter(), start);
    EXPECT_EQ(timeGetTime(), startMs);

    platform::clock::AdvanceFrame();
    platform::clock::AdvanceFrame();
    // Two steps of 0.25 s are 0.5 s: 500,000,000 ns on the counter and 500 ms on the others.
    EXPECT_EQ(Counter() - start, 500000000);
    EXPECT_EQ(timeGetTime() - startMs, 500u);
    EXPECT_EQ(GetTickCount(), timeGetTime());
}

TEST_F(ClockTest, OptionChoosesTheClockUntilOverridden)
{
    // Setting the option is enough; no call is needed to make the clock take it up.
    platform::MutableOptions().fixedStepSeconds = 0.125;
    EXPECT_TRUE(platform::clock::IsFixedStep());
    LONGLONG start = Counter();
    platform::clock::AdvanceFrame();
    EXPECT_EQ(Counter() - start, 125000000);

    platform::clock::SetFixedStep(0.0);  // wins over the option
    EXPECT_FALSE(platform::clock::IsFixedStep());
    platform::clock::FollowFixedStepOption();
    EXPECT_TRUE(platform::clock::IsFixedStep());
}

TEST_F(ClockTest, SwitchingModesNeverRunsBackwards)
{
    platform::clock::SetFixedStep(0.0);
    Sleep(2);
    LONGLONG monotonic = Counter();
    platform::clock::SetFixedStep(10.0);
    LONGLONG fixed = Counter();
    EXPECT_GE(fixed, monotonic);
    platform::clock::AdvanceFrame();  // the fixed clock runs 10 s ahead of the real one
    LONGLONG advanced = Counter();
    // Real time is now almost 10 s behind the last reading, so the clock must carry on from that
    // reading and not drop back.
    platform::clock::SetFixedStep(0.0);
    EXPECT_GE(Counter(), advanced);
}

}  // namespace
