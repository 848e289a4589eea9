#include "ptime.h"

#include <atomic>
#include <ctime>
#include <sched.h>
#include <sys/time.h>

namespace plat {
namespace {

std::atomic<bool> g_testClock{false};
std::atomic<uint32_t> g_testNow{0};

uint32_t RealTicks() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
    return static_cast<uint32_t>(ms);
}

void RealSleepMicro(long us) {
    timespec ts{us / 1000000, (us % 1000000) * 1000};
    while (nanosleep(&ts, &ts) != 0) {
    }
}

} // namespace

uint32_t GetTickCount() {
    if (g_testClock.load(std::memory_order_acquire)) return g_testNow.load(std::memory_order_acquire);
    return RealTicks();
}

void Sleep(uint32_t ms) {
    if (g_testClock.load(std::memory_order_acquire)) {
        g_testNow.fetch_add(ms, std::memory_order_acq_rel);
        // Give other threads a little real time, a twentieth of the simulated time (at most
        // 2.5 ms), so that a thread waiting in steps does not race far ahead of the one it waits
        // for: a 5-second stop wait in 50 ms steps still leaves the other thread a quarter of a
        // second, enough for a mission's tear-down even in a slow sanitizer build.
        long us = static_cast<long>(ms) * 50;
        if (us > 2500) us = 2500;
        if (us > 0) RealSleepMicro(us);
        else sched_yield();
        return;
    }
    if (ms == 0) {
        sched_yield();
        return;
    }
    RealSleepMicro(static_cast<long>(ms) * 1000);
}

void Yield() { sched_yield(); }

void UseTestClock(uint32_t start) {
    g_testNow.store(start, std::memory_order_release);
    g_testClock.store(true, std::memory_order_release);
}

void UseRealClock() { g_testClock.store(false, std::memory_order_release); }

bool IsTestClock() { return g_testClock.load(std::memory_order_acquire); }

void AdvanceTestClock(uint32_t ms) {
    if (g_testClock.load(std::memory_order_acquire)) g_testNow.fetch_add(ms, std::memory_order_acq_rel);
}

LocalTime GetLocalTime() {
    timeval tv{};
    gettimeofday(&tv, nullptr);
    time_t secs = tv.tv_sec;
    tm t{};
    localtime_r(&secs, &t);
    LocalTime lt{};
    lt.year = t.tm_year + 1900;
    lt.month = t.tm_mon + 1;
    lt.day = t.tm_mday;
    lt.hour = t.tm_hour;
    lt.minute = t.tm_min;
    lt.second = t.tm_sec;
    lt.millisecond = static_cast<int>(tv.tv_usec / 1000);
    lt.dayOfWeek = t.tm_wday;
    return lt;
}

} // namespace plat
