/*
 * Exercises the recursive mutex wrapper. Lock with -1 waits; any other time-out tries once. Lock
 * returns 1 on success and 0 otherwise, and Release returns -1 for a caller that does not hold the
 * mutex or when the mutex is free. OnOtherThread runs a single call on a fresh thread to see the
 * mutex as a non-owner, and the state field is checked between steps.
 */
#include "mutx.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Runs f on a new thread and joins before returning, so result is written before it is read.
template <class F>
int OnOtherThread(F f) {
    int result = 0;
    std::thread t([&] { result = f(); });
    t.join();
    return result;
}

TEST(Mutx, ReentryTimeoutsAndState) {
    MUTX* m = MUTX_Create(0);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->state, MUTX_STATE_FREE);
    EXPECT_EQ(MUTX_Lock(m, -1), 1);
    EXPECT_EQ(m->state, MUTX_STATE_OWNED);
    // The owner can lock again, and now holds it twice. One release at 538 therefore leaves it
    // owned, which is why the other thread's try still fails there.
    EXPECT_EQ(MUTX_Lock(m, 0), 1);
    // Any time-out other than -1 is a single try, however long it is.
    EXPECT_EQ(OnOtherThread([&] { return MUTX_Lock(m, 5000); }), 0);
    EXPECT_EQ(OnOtherThread([&] { return MUTX_Release(m); }), -1);
    EXPECT_EQ(MUTX_Release(m), 0);
    EXPECT_EQ(OnOtherThread([&] { return MUTX_Lock(m, 0); }), 0);
    EXPECT_EQ(MUTX_Release(m), 0);
    EXPECT_EQ(m->state, MUTX_STATE_FREE);
    EXPECT_EQ(MUTX_Release(m), -1);
    EXPECT_EQ(MUTX_Delete(m), 0);
}

TEST(Mutx, CreatedOwnedAndAbandoned) {
    MUTX m{};
    std::atomic<int> got{-1};
    // A thread creates the mutex owned and ends without releasing it.
    std::thread([&] { MUTX_Init(&m, 1); }).join();
    EXPECT_EQ(m.state, MUTX_STATE_OWNED);
    // The next try succeeds on the abandoned mutex. A single release then frees it, and a second
    // release returns -1.
    EXPECT_EQ(MUTX_Lock(&m, 0), 1);
    EXPECT_EQ(MUTX_Release(&m), 0);
    EXPECT_EQ(MUTX_Release(&m), -1);
    std::thread([&] { got = MUTX_Lock(&m, 0); MUTX_Release(&m); }).join();
    EXPECT_EQ(got.load(), 1);
    EXPECT_EQ(MUTX_Close(&m, 0), 0);
    EXPECT_EQ(m.handle, nullptr);
    // After Close clears the handle, Lock fails even with an endless wait.
    EXPECT_EQ(MUTX_Lock(&m, -1), 0);  // closed
}

TEST(Mutx, CloseWhileHeldAndWaitingLocker) {
    MUTX* m = MUTX_Create(1);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(MUTX_Lock(m, -1), 1);
    // Created owned and locked once more, the mutex is held twice, and Delete still returns 0.
    EXPECT_EQ(MUTX_Delete(m), 0);  // held twice by the caller

    // A waiting locker gets the mutex once the holder releases it.
    MUTX* w = MUTX_Create(1);
    std::atomic<int> seen{0};
    // The thread blocks on the endless wait until the main thread releases the mutex it created
    // owned.
    std::thread t([&] { seen = MUTX_Lock(w, -1); MUTX_Release(w); });
    EXPECT_EQ(MUTX_Release(w), 0);
    t.join();
    EXPECT_EQ(seen.load(), 1);
    EXPECT_EQ(MUTX_Delete(w), 0);
}

TEST(Mutx, GuardsACounterAcrossThreads) {
    MUTX* m = MUTX_Create(0);
    long counter = 0;
    std::vector<std::thread> threads;
    for (int k = 0; k < 4; ++k) {
        // Each increment is taken under a double lock and two releases, giving 4 * 5000 = 20000
        // with no lost updates.
        threads.emplace_back([&] {
            for (int i = 0; i < 5000; ++i) {
                MUTX_Lock(m, -1);
                MUTX_Lock(m, -1);
                ++counter;
                MUTX_Release(m);
                MUTX_Release(m);
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(counter, 20000);
    EXPECT_EQ(MUTX_Delete(m), 0);
}

} // namespace
