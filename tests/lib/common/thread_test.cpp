/*
 * Drives worker threads through the THREAD start, stop and exit handshake. Each test pairs a
 * THREAD with a Worker whose atomics let the thread body and the test see each other. Obedient
 * answers a stop request through THREAD_Exit, while Deaf ignores it until the test sets quit.
 * Ended polls the exit code separately, because the result of THREAD_Stop does not show that the
 * thread has finished.
 */
#include "thread.h"

#include <gtest/gtest.h>

#include <atomic>

#include "kernel.h"
#include "ptime.h"
#include "timing.h"

namespace {

struct Worker {
    THREAD thread{};
    std::atomic<bool> quit{false};
    std::atomic<int> stopSeen{0};
    std::atomic<bool> done{false};
};

// Polls for the stop request and leaves through THREAD_Exit.
uint32_t Obedient(void* ctx) {
    Worker* w = static_cast<Worker*>(ctx);
    while (!THREAD_StopRequested(&w->thread)) TIMING_Sleep(10);
    w->stopSeen = 1;
    THREAD_Exit(&w->thread, 5);
}

// Never answers; ends only when the test lets it.
uint32_t Deaf(void* ctx) {
    Worker* w = static_cast<Worker*>(ctx);
    while (!w->quit.load()) plat::Yield();
    w->done = true;
    return 0;
}

// Gives up after 200000 yields, so a thread that never ends fails the assertion instead of hanging
// the test.
bool Ended(THREAD* t, uint32_t* code) {
    for (int i = 0; i < 200000; ++i) {
        if (plat::GetExitCodeThread(t->handle, code)) return true;
        plat::Yield();
    }
    return false;
}

TEST(Thread, StartStopAndExitHandshake) {
    plat::UseTestClock(5000);
    Worker w;
    ASSERT_EQ(THREAD_Create(&w.thread, Obedient, &w, 1), 0);
    EXPECT_NE(w.thread.id, 0u);
    EXPECT_EQ(w.thread.sig->toSide1 & THREAD_SIG_STARTED, THREAD_SIG_STARTED);
    EXPECT_EQ(THREAD_Stop(&w.thread, 5000), 0);
    EXPECT_EQ(w.stopSeen.load(), 1);
    uint32_t code = 0;
    ASSERT_TRUE(Ended(&w.thread, &code));
    EXPECT_EQ(code, 5u);
    EXPECT_EQ(THREAD_Destroy(&w.thread), 0);
    EXPECT_EQ(w.thread.sig, nullptr);
    plat::UseRealClock();
}

TEST(Thread, StopTimesOutOnTheTestClock) {
    plat::UseTestClock(0xFFFFF000u);  // the wait crosses the tick wrap
    Worker w;
    ASSERT_EQ(THREAD_Create(&w.thread, Deaf, &w, 1), 0);
    uint32_t before = plat::GetTickCount();
    // Deaf never reads the stop bit, so Stop returns -1 after 5000 test-clock ticks. Because
    // before is taken near 0xFFFFF000, the unsigned difference below still comes out near 5000
    // across the wrap.
    EXPECT_EQ(THREAD_Stop(&w.thread, 5000), -1);
    uint32_t waited = plat::GetTickCount() - before;
    EXPECT_GE(waited, 5000u);
    EXPECT_LE(waited, 5050u);
    // The stop bit still waits for the thread.
    EXPECT_EQ(BESIG_Fetch(w.thread.sig, BESIG_SIDE2), THREAD_SIG_STOP);
    w.quit = true;
    uint32_t code = 1;
    ASSERT_TRUE(Ended(&w.thread, &code));
    EXPECT_EQ(code, 0u);
    THREAD_Destroy(&w.thread);
    plat::UseRealClock();
}

TEST(Thread, StopRequestedConsumesTheOtherBits) {
    Worker w;
    // The signal block is made by hand with no thread behind it, and Destroy still releases it and
    // returns 0.
    w.thread.sig = BESIG_Create();
    BESIG_Signal(w.thread.sig, 16, BESIG_SIDE1);
    BESIG_Signal(w.thread.sig, THREAD_SIG_STOP, BESIG_SIDE1);
    EXPECT_EQ(THREAD_StopRequested(&w.thread), 1);
    EXPECT_EQ(BESIG_Fetch(w.thread.sig, BESIG_SIDE2), 0u);  // 16 went with it
    BESIG_Signal(w.thread.sig, 16, BESIG_SIDE1);
    EXPECT_EQ(THREAD_StopRequested(&w.thread), 0);
    EXPECT_EQ(THREAD_Destroy(&w.thread), 0);
}

TEST(Thread, SuspendedThreadWaitsForResume) {
    Worker w;
    // A last argument of 0 starts the thread suspended, so done stays false even with quit already
    // set, until ResumeThread.
    ASSERT_EQ(THREAD_Create(&w.thread, Deaf, &w, 0), 0);
    w.quit = true;
    plat::Sleep(2);
    EXPECT_FALSE(w.done.load());
    plat::ResumeThread(w.thread.handle);
    uint32_t code = 1;
    ASSERT_TRUE(Ended(&w.thread, &code));
    EXPECT_TRUE(w.done.load());
    THREAD_Destroy(&w.thread);
    THREAD_Yield();
}

} // namespace
