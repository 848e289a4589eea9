// Which blocks the table tracks: the program's own, with the source position relative to the
// source tree.
#include "blmem.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <sstream>
#include <thread>
#include <vector>

namespace {

// A private table for one test; checks happen after Leave(), so that gtest's own allocations
// never land in it.
class Track : public testing::Test {
protected:
    void SetUp() override { prev_ = BL_GetMemControl(); }
    void Enter(int32_t entries) { ASSERT_EQ(BL_InitMemSystem(&ctrl_, entries), 0); }
    void Leave() { BL_SetMemControl(prev_); }
    void TearDown() override {
        BL_FreeMemSystem(&ctrl_);
        BL_SetMemControl(prev_);
    }
    MEMCTRL ctrl_{};
    MEMCTRL* prev_ = nullptr;
};

// The C++ run-time grows a string stream's buffer inside its own shared library: those blocks
// belong to the run-time and stay out of the table, while the program's own plain new is tracked.
TEST_F(Track, PlainNewTracksOnlyTheProgramsOwnCalls) {
    Enter(64);
    std::ostringstream* stream = new std::ostringstream;
    BL_MEMSTAT own{}, grown{}, deleted{};
    BL_GetMemStatistics(&own);
    for (int i = 0; i < 5000; ++i) stream->put('x');
    BL_GetMemStatistics(&grown);
    delete stream;  // the run-time frees its buffer untracked, the program its object tracked
    BL_GetMemStatistics(&deleted);
    Leave();
    EXPECT_EQ(own.used, 1u);
    EXPECT_EQ(grown.getCount, own.getCount);
    EXPECT_EQ(grown.used, 1u);
    EXPECT_EQ(deleted.used, 0u);
    EXPECT_EQ(deleted.freeCount, own.freeCount + 1);
}

// The dump's FILE field shows where the call stands in the source tree, not the build machine's
// absolute path.
TEST_F(Track, SourcePositionIsRelativeToTheSourceTree) {
    Enter(4);
    void* p = BL_GETMEM(8);
    int* q = KNEW int(3);
    const char* fileGet = ctrl_.table[0].file;
    const char* fileNew = ctrl_.table[1].file;
    BL_FREEMEM(p);
    delete q;
    Leave();
    EXPECT_STREQ(fileGet, "tests/lib/base/blmem_track_test.cpp");
    EXPECT_STREQ(fileNew, "tests/lib/base/blmem_track_test.cpp");
}

// More threads than the machine has cores fight over the table's lock, so that waiters go to sleep
// and must be woken by the holders (without the wake-up every waiter sits out its whole bounded
// sleep, and the test takes far longer). Afterwards the counts are exact, the lock is free and the
// lowest entry is taken again.
TEST_F(Track, ContendedLockWakesEveryWaiter) {
    const int threadCount = 16;
    const int rounds = 4000;
    std::vector<std::thread> threads;
    threads.reserve(threadCount);
    std::atomic<int> failures{0};
    Enter(threadCount * 8);
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([&failures] {
            void* mine[4] = {};
            for (int i = 0; i < rounds; ++i) {
                int k = i % 4;
                if (mine[k] && BL_FREEMEM(mine[k]) != 0) ++failures;
                mine[k] = BL_GETMEM(16);
                if (!mine[k]) ++failures;
            }
            for (void* p : mine) {
                if (BL_FREEMEM(p) != 0) ++failures;
            }
        });
    }
    for (auto& th : threads) th.join();
    void* again = BL_GETMEM(8);
    bool lowest = ctrl_.table[0].address == again;
    BL_FREEMEM(again);
    BL_MEMSTAT s{};
    BL_GetMemStatistics(&s);
    uint32_t lockWord = __atomic_load_n(&ctrl_.lock, __ATOMIC_ACQUIRE);
    Leave();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_TRUE(lowest);
    EXPECT_EQ(lockWord, 0u);
    EXPECT_EQ(s.used, 0u);
    EXPECT_EQ(s.current, 0u);
    // (starting a thread allocates its state through the plain operator new, tracked as well)
    EXPECT_GE(s.getCount, static_cast<uint32_t>(threadCount * rounds + 1));
    EXPECT_EQ(s.freeCount, s.getCount);
}

} // namespace
