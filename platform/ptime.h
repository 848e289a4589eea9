#pragma once
// Time of the platform layer: a millisecond tick counter that wraps at 2^32, sleeping, and a
// test clock under which ticks advance only when a test says so or when a thread sleeps.
#include <cstdint>

namespace plat {

// Milliseconds since an arbitrary start, as an unsigned 32-bit value that wraps.
uint32_t GetTickCount();

// Suspends the calling thread. Under the test clock the clock advances by ms instead, and the
// thread only yields, so long waits cost no real time.
void Sleep(uint32_t ms);

// Gives up the rest of the time slice.
void Yield();

// Switches to the test clock, which then reads `start` (a value just below 2^32 tests the wrap).
void UseTestClock(uint32_t start);
// Switches back to the real clock.
void UseRealClock();
bool IsTestClock();
// Advances the test clock; no effect under the real clock.
void AdvanceTestClock(uint32_t ms);

// Local calendar time.
struct LocalTime {
    int year, month, day;            // month 1..12, day 1..31
    int hour, minute, second, millisecond;
    int dayOfWeek;                   // 0 = Sunday
};
LocalTime GetLocalTime();

} // namespace plat
