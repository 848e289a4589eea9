/*
 * Exercises the two-sided signal object. Each side raises bits with Signal, and the opposite side
 * takes them all at once with Fetch, which clears them. A single pending flag is shared by both
 * directions. WaitConsumed returns once the other side has fetched, and concurrent raises are
 * checked for lost bits.
 */
#include "besig.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "ptime.h"

namespace {

TEST(Besig, FetchTakesEveryBitOfItsSideAtOnce) {
    BESIG* s = BESIG_Create();
    ASSERT_NE(s, nullptr);
    BESIG_Signal(s, 16, BESIG_SIDE1);
    BESIG_Signal(s, 32, BESIG_SIDE1);
    BESIG_Signal(s, 4, BESIG_SIDE2);
    EXPECT_EQ(s->pending, 1u);
    // The side-2 fetch returns bits 16 | 32 raised by side 1, and clears pending even though side
    // 2's own bit 4 is still waiting for side 1.
    EXPECT_EQ(BESIG_Fetch(s, BESIG_SIDE2), 48u);
    EXPECT_EQ(s->pending, 0u);  // shared by both directions
    EXPECT_EQ(BESIG_Fetch(s, BESIG_SIDE2), 0u);
    EXPECT_EQ(BESIG_Fetch(s, BESIG_SIDE1), 4u);
    // Any side value other than 1 counts as side 2.
    BESIG_Signal(s, 8, 7);
    EXPECT_EQ(BESIG_Fetch(s, 1), 8u);
    EXPECT_EQ(BESIG_Destroy(s), 0);
}

TEST(Besig, WaitConsumedReturnsOnceTheOtherSideFetched) {
    // Switches to the test clock; the real clock is restored at the end of the test.
    plat::UseTestClock(1000);
    BESIG* s = BESIG_Create();
    BESIG_Signal(s, 1, BESIG_SIDE1);
    std::atomic<uint32_t> got{0};
    std::thread other([&] {
        plat::Sleep(300);
        got = BESIG_Fetch(s, BESIG_SIDE2);
    });
    // Returns after the other thread's fetch, which happens after its sleep.
    BESIG_WaitConsumed(s, 10);
    other.join();
    EXPECT_EQ(got.load(), 1u);
    EXPECT_EQ(s->pending, 0u);
    BESIG_Destroy(s);
    plat::UseRealClock();
}

TEST(Besig, ConcurrentSignalsAreNeverLost) {
    BESIG* s = BESIG_Create();
    std::atomic<bool> done{false};
    uint32_t seen = 0;
    std::thread raiser([&] {
        // 1u << (i % 31) cycles through bits 0 to 30, so the union of every fetch must be
        // 0x7FFFFFFF.
        for (int i = 0; i < 2000; ++i) BESIG_Signal(s, 1u << (i % 31), BESIG_SIDE2);
        done = true;
    });
    while (!done.load()) seen |= BESIG_Fetch(s, BESIG_SIDE1);
    raiser.join();
    // A last fetch after the join collects bits raised after the loop's final fetch.
    seen |= BESIG_Fetch(s, BESIG_SIDE1);
    EXPECT_EQ(seen, 0x7FFFFFFFu);
    BESIG_Destroy(s);
}

} // namespace
