// The performance counter, the millisecond clocks and Sleep, all on the platform clock.
#include <sched.h>

#include <cerrno>
#include <ctime>

#include "win32/kernel/clock.h"
#include "winbase.h"
#include "mmsystem.h"

namespace {

// The counter starts one second after the clock's origin so that it never reads 0.
constexpr std::int64_t kCounterOrigin = 1000000000;

std::int64_t CounterNow() { return platform::clock::NowNanoseconds() + kCounterOrigin; }

DWORD MillisecondsNow() { return static_cast<DWORD>(CounterNow() / 1000000); }

}  // namespace

BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* lpFrequency)
{
    if (!lpFrequency) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    lpFrequency->QuadPart = 1000000000;
    return TRUE;
}

BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* lpPerformanceCount)
{
    if (!lpPerformanceCount) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    lpPerformanceCount->QuadPart = CounterNow();
    return TRUE;
}

DWORD WINAPI GetTickCount(void) { return MillisecondsNow(); }

DWORD WINAPI timeGetTime(void) { return MillisecondsNow(); }

// Sleeps on the real clock; the fixed-step clock does not move.
VOID WINAPI Sleep(DWORD dwMilliseconds)
{
    if (dwMilliseconds == 0) {
        sched_yield();
        return;
    }
    for (;;) {
        timespec request{};
        if (dwMilliseconds == INFINITE) {
            request.tv_sec = 3600;
        } else {
            request.tv_sec = dwMilliseconds / 1000;
            request.tv_nsec = static_cast<long>(dwMilliseconds % 1000) * 1000000L;
        }
        timespec remaining{};
        while (nanosleep(&request, &remaining) != 0 && errno == EINTR)
            request = remaining;
        if (dwMilliseconds != INFINITE)
            return;
    }
}
