/*
 * Exercises the tracked allocator. Each fixture test builds a private MEMCTRL table with Enter,
 * which makes it current. The test then allocates and frees through the BL_ macros, the Org and
 * Debug functions and the global operators. It calls Leave to restore the previous table before
 * asserting, so gtest's own allocations stay out. Error-layer messages are copied into a fixed
 * array by a callback, and statistics are read by switching to the private table only for that
 * call. TearDown makes the private table current again to free it, then restores the previous
 * block and console error output.
 */
#include "blmem.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "blerror.h"

namespace {

// Messages of the error layer, kept without allocating: a private table is current while they
// arrive, and everything allocated then is released with the table.
char g_messages[16][BLERR_BUFSIZE];
int g_messageCount = 0;
// snprintf truncates each message to BLERR_BUFSIZE bytes including the terminator. Once 16
// messages are stored, later ones are dropped and the count stays at 16.
void Capture(const char* text) {
    if (g_messageCount < 16) std::snprintf(g_messages[g_messageCount++], BLERR_BUFSIZE, "%s", text);
}
// Only the count is rewound; old texts stay in g_messages until later captures overwrite them.
void ResetMessages() { g_messageCount = 0; }

// The replaceable operators called by name: the optimiser may drop a new-expression paired with
// its delete-expression, but never an explicit call, so these always reach the table.
int* NewInt() {
    void* p = ::operator new(sizeof(int));
    // The empty asm takes p as an input and clobbers memory, so the compiler must treat the block
    // as used and cannot remove the call.
    asm volatile("" : : "g"(p) : "memory");
    return static_cast<int*>(p);
}
void DeleteInt(int* p) {
    // The same barrier before the release keeps the pointer live right up to the delete.
    asm volatile("" : : "g"(p) : "memory");
    ::operator delete(p);
}

// A private control block for one test. Checks happen after Leave(), so that gtest's own
// allocations never land in the table that the test frees.
class Table : public testing::Test {
protected:
    // Whatever control block is current before the test, possibly null, is what Leave and TearDown
    // put back.
    void SetUp() override { prev_ = BL_GetMemControl(); }
    void Enter(int32_t entries) {
        // The block is zeroed before each init because a test may call Enter more than once after
        // freeing ctrl_.
        ctrl_ = MEMCTRL{};
        // Init also makes ctrl_ the current table, which the allocations that follow rely on. A
        // failed ASSERT here returns only from Enter, not from the test.
        ASSERT_EQ(BL_InitMemSystem(&ctrl_, entries), 0);
        ResetMessages();
        // From here on, errors are formatted into g_messages instead of going to the console.
        // TearDown switches output back.
        BL_SetErrorCallback(Capture);
        BL_SetErrorOutput(BLERR_OUT_CALLBACK);
    }
    // Only the current pointer changes; ctrl_ keeps its entries so they can be inspected and freed
    // afterwards.
    void Leave() { BL_SetMemControl(prev_); }
    void TearDown() override {
        // Tests may already have freed ctrl_ themselves, so TearDown calls BL_FreeMemSystem on
        // tables in either state.
        BL_SetMemControl(&ctrl_);
        BL_FreeMemSystem(&ctrl_);
        BL_SetMemControl(prev_);
        BL_SetErrorCallback(nullptr);
        BL_SetErrorOutput(BLERR_OUT_CONSOLE);
    }
    // Switches to ctrl_ only for the statistics call and puts back whatever was current, so Stats
    // works both before and after Leave.
    BL_MEMSTAT Stats() {
        BL_MEMSTAT s{};
        MEMCTRL* was = BL_GetMemControl();
        BL_SetMemControl(&ctrl_);
        BL_GetMemStatistics(&s);
        BL_SetMemControl(was);
        return s;
    }
    MEMCTRL ctrl_{};
    MEMCTRL* prev_ = nullptr;
};

// Both 0 and -5 fall back to 8192 entries, all of them free.
TEST_F(Table, ZeroOrNegativeCountGives8192Entries) {
    for (int32_t n : {0, -5}) {
        Enter(n);
        Leave();
        EXPECT_EQ(ctrl_.capacity, 8192u);
        EXPECT_EQ(Stats().free, 8192u);
        // Frees the table before the next pass reinitialises ctrl_.
        BL_FreeMemSystem(&ctrl_);
    }
}

// With 4 entries, the fifth request gets null and one message. After entries 2 and then 1 are
// freed, the next request takes entry 1, so the search starts from entry 0 rather than from the
// last freed entry. getCount is 5 (four fills plus the reuse), so the refused request is not
// counted. Entries 0, 1 and 3 are used and entry 2 is free.
TEST_F(Table, FullTableRefusesThenReusesLowestFreeEntry) {
    Enter(4);
    void* p[4];
    for (auto& q : p) q = BL_GETMEM(10);
    void* refused = BL_GETMEM(10);
    // Sampled before the frees, so the count reflects only the refusal.
    int afterFull = g_messageCount;
    BL_FREEMEM(p[2]);
    BL_FREEMEM(p[1]);
    void* again = BL_GETMEM(20);
    Leave();
    for (auto q : p) EXPECT_NE(q, nullptr);
    EXPECT_EQ(refused, nullptr);
    ASSERT_EQ(afterFull, 1);
    EXPECT_STREQ(g_messages[0], "ERROR: BASELIB MEM BL_DebugGetMem : No memory handle free.");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(ctrl_.table[1].address, again);  // entry 1, not entry 2
    EXPECT_EQ(ctrl_.table[1].size, 20u);
    EXPECT_EQ(ctrl_.table[2].address, nullptr);
    BL_MEMSTAT s = Stats();
    EXPECT_EQ(s.used, 3u);
    EXPECT_EQ(s.free, 1u);
    EXPECT_EQ(s.getCount, 5u);
    EXPECT_EQ(s.freeCount, 2u);
}

// The first release returns 0. Releasing again and releasing a stack address each return -1 with a
// message. A null pointer returns 0 and adds no message, which is why exactly 2 messages are
// captured. freeCount counts only the one real release.
TEST_F(Table, DoubleReleaseAndUnknownPointerLeaveTheTableAlone) {
    Enter(8);
    void* p = BL_GETMEM(16);
    int16_t first = BL_FREEMEM(p);
    int16_t second = BL_FREEMEM(p);
    int local = 0;
    int16_t unknown = BL_OrgFreeMem(&local);
    int16_t null = BL_FREEMEM(nullptr);
    Leave();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, -1);
    EXPECT_EQ(unknown, -1);
    EXPECT_EQ(null, 0);
    ASSERT_EQ(g_messageCount, 2);
    EXPECT_STREQ(g_messages[0], "ERROR: BASELIB MEM BL_DebugFreeMem : Memory handle not found.");
    EXPECT_STREQ(g_messages[1], "ERROR: BASELIB MEM BL_OrgFreeMem : Memory handle not found.");
    BL_MEMSTAT s = Stats();
    EXPECT_EQ(s.freeCount, 1u);
    EXPECT_EQ(s.used, 0u);
}

// peak keeps the highest current byte total: it is 100 after the first block, and stays 100 after
// that block is freed and 50 bytes are taken. FreeAll empties all 8 entries and sets current to 0.
// It leaves getCount at 3 and freeCount at 1, so blocks it releases are not counted as frees.
TEST_F(Table, PeakNeverFallsAndFreeAllKeepsCounts) {
    Enter(8);
    void* a = BL_GETMEM(100);
    BL_FREEMEM(a);
    void* b = BL_GETMEM(50);
    (void)b;
    // Taken before the 7-byte Org allocation, so current is only the 50-byte block.
    BL_MEMSTAT mid = Stats();
    BL_OrgGetMem(7);
    int16_t all = BL_FreeAllMem();
    Leave();
    EXPECT_EQ(mid.peak, 100u);
    EXPECT_EQ(mid.current, 50u);
    EXPECT_EQ(all, 0);
    BL_MEMSTAT s = Stats();
    EXPECT_EQ(s.used, 0u);
    EXPECT_EQ(s.current, 0u);
    EXPECT_EQ(s.getCount, 3u);
    EXPECT_EQ(s.freeCount, 1u);
    EXPECT_EQ(s.peak, 100u);
    EXPECT_EQ(s.free, 8u);
}

char g_dump[8][512];
int g_dumpCount = 0;
// Stores up to 8 dump lines of at most 511 characters each and returns 0 for every line.
int DumpLine(const char* line) {
    if (g_dumpCount < 8) std::snprintf(g_dump[g_dumpCount++], sizeof g_dump[0], "%s", line);
    return 0;
}

TEST_F(Table, DumpListsLiveBlocksInTableOrder) {
    Enter(8);
    void* a = BL_DebugGetMem(12, 77, "a.cpp");
    void* b = BL_DebugGetMem(3456, 12345, "b.cpp");
    void* c = BL_OrgGetMem(5);  // fresh entry: no source position
    BL_FREEMEM(a);
    void* d = BL_DebugGetMem(1, 8, "d.cpp");  // takes entry 0 again
    // Reset so that only the dump's own lines are counted.
    g_dumpCount = 0;
    BL_DumpMemBlocks(DumpLine);
    Leave();
    ASSERT_EQ(g_dumpCount, 3);
    char expect[3][512];
    std::snprintf(expect[0], 512, "   0 LEN:       1 LINE:     8 FILE: d.cpp ADR: 0x%lx", (unsigned long)(uintptr_t)d);
    std::snprintf(expect[1], 512, "   1 LEN:    3456 LINE: 12345 FILE: b.cpp ADR: 0x%lx", (unsigned long)(uintptr_t)b);
    std::snprintf(expect[2], 512, "   2 LEN:       5 LINE:     0 FILE: (unknown) ADR: 0x%lx", (unsigned long)(uintptr_t)c);
    for (int i = 0; i < 3; ++i) EXPECT_STREQ(g_dump[i], expect[i]);
}

TEST_F(Table, UntrackedPositionKeepsTheEntrysLastSource) {
    Enter(4);
    void* a = BL_DebugGetMem(4, 99, "x.cpp");
    BL_FREEMEM(a);
    void* b = BL_OrgGetMem(4);
    Leave();
    EXPECT_EQ(ctrl_.table[0].address, b);
    EXPECT_EQ(ctrl_.table[0].line, 99u);
    EXPECT_STREQ(ctrl_.table[0].file, "x.cpp");
}

TEST_F(Table, FailureMessages) {
    Enter(4);
    // With a 64-bit size_t this is 8589934592 bytes, the SIZE shown in the first message. The heap
    // refuses it and the call returns null.
    void* huge = BL_DebugGetMem(static_cast<size_t>(1) << 33, 1, "f");
    // Once the table is freed, get, free and FreeAll each report an uninitialised system and
    // return null or -1.
    BL_FreeMemSystem(&ctrl_);
    void* none = BL_DebugGetMem(8, 1, "f");
    int16_t noFree = BL_FREEMEM(&huge);
    int16_t noAll = BL_FreeAllMem();
    Leave();
    EXPECT_EQ(huge, nullptr);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(noFree, -1);
    EXPECT_EQ(noAll, -1);
    ASSERT_EQ(g_messageCount, 4);
    EXPECT_STREQ(g_messages[0], "ERROR: BASELIB MEM BL_DebugGetMem : Can not alloc dOS memory. (SIZE: 8589934592 ID: 0).");
    EXPECT_STREQ(g_messages[1], "ERROR: BASELIB MEM BL_DebugGetMem : Memory system not initilized.");
    EXPECT_STREQ(g_messages[2], "ERROR: BASELIB MEM BL_DebugFreeMem : Memory system not initilized.");
    EXPECT_STREQ(g_messages[3], "ERROR: BASELIB MEM BL_FreeAllMem : Memory system not initilized.");
}

struct Probe {
    int value = 5;
};

TEST_F(Table, OperatorsTrackFallBackAndFreeUntrackedBlocks) {
    // Before the table exists: plain and positioned new take the untracked heap.
    int* early = NewInt();
    Probe* earlyProbe = KNEW Probe;
    Enter(3);
    Probe* tracked = KNEW Probe;        // entry 0, with this file's line
    // __LINE__ - 1 is the line of the KNEW statement just above.
    const uint32_t trackedLine = __LINE__ - 1;
    int* plain = NewInt();              // entry 1, "NEWDEL" line 40
    int* last = NewInt();               // entry 2
    Probe* refused = KNEW Probe;        // table full: null, the caller checks
    int* overflow = NewInt();           // table full: untracked, never null
    // Read while the entries are still live, before any delete clears them.
    uint32_t line0 = ctrl_.table[0].line;
    const char* file1 = ctrl_.table[1].file;
    uint32_t line1 = ctrl_.table[1].line;
    BL_MEMSTAT full = Stats();
    // The three untracked blocks are deleted without a message or a freeCount step, so
    // after.freeCount counts only the three tracked releases.
    DeleteInt(overflow);
    DeleteInt(early);
    delete earlyProbe;
    delete tracked;
    DeleteInt(plain);
    DeleteInt(last);
    BL_MEMSTAT after = Stats();
    Leave();
    EXPECT_EQ(refused, nullptr);
    EXPECT_EQ(full.used, 3u);
    EXPECT_EQ(line0, trackedLine);
    EXPECT_STREQ(file1, "NEWDEL");
    EXPECT_EQ(line1, 40u);
    EXPECT_EQ(after.used, 0u);
    EXPECT_EQ(after.freeCount, 3u);
    EXPECT_EQ(g_messageCount, 2);  // the refused and the overflowing allocation
}

// p lives in ctrl_, but initialising other makes other current. The delete does not find p there,
// finds it in ctrl_, and releases it from ctrl_: used drops to 0 and freeCount becomes 1.
TEST_F(Table, DeleteFindsABlockOfAnotherLiveTable) {
    Enter(4);
    int* p = NewInt();
    MEMCTRL other{};
    BL_InitMemSystem(&other, 4);  // now current
    DeleteInt(p);                 // released from the first table, not freed twice
    BL_FreeMemSystem(&other);
    Leave();
    EXPECT_EQ(Stats().used, 0u);
    EXPECT_EQ(Stats().freeCount, 1u);
}

// Random allocation and release against a plain array searched from entry 0, starting from a full
// table.
TEST_F(Table, MatchesALinearTableUnderRandomUse) {
    // The first 4096 steps fill the table. After that, each step allocates with a 50% chance,
    // always frees when the table is full, and always allocates when nothing is live.
    const uint32_t kEntries = 4096;
    std::vector<void*> model(kEntries, nullptr);
    std::vector<uint32_t> live;
    live.reserve(kEntries);
    std::mt19937 rng(12345);
    Enter(kEntries);
    int mismatches = 0;
    for (int step = 0; step < 80000; ++step) {
        bool alloc = step < static_cast<int>(kEntries) || live.empty() || (live.size() < kEntries && rng() % 100 < 50);
        if (alloc) {
            // The model's lowest null slot is the entry the table must pick.
            uint32_t expect = 0;
            while (model[expect]) ++expect;
            // Sizes run from 0 to 63. A null return counts as a mismatch, so even a zero-byte
            // request must yield a block.
            void* p = BL_GETMEM(rng() % 64);
            if (!p || ctrl_.table[expect].address != p) ++mismatches;
            model[expect] = p;
            live.push_back(expect);
        } else {
            // Swap-and-pop removes a random live index in constant time. The order of live does
            // not matter because model records which entry each block holds.
            size_t k = rng() % live.size();
            uint32_t e = live[k];
            live[k] = live.back();
            live.pop_back();
            if (BL_FREEMEM(model[e]) != 0) ++mismatches;
            model[e] = nullptr;
        }
    }
    // Read directly from ctrl_; after 80000 steps it must equal the number of indices still in
    // live.
    uint32_t used = ctrl_.used;
    Leave();
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(used, live.size());
}

// Each thread runs 20000 steps and allocates on two of every three, 13333 blocks in all. It frees
// on 6667, and at most 6667 of its blocks are live at once. Four threads therefore need at most
// 26668 of the 60000 entries, so a refusal can only mean an error.
TEST_F(Table, ConcurrentUseKeepsCountsExact) {
    std::vector<std::thread> threads;
    threads.reserve(4);
    std::vector<std::vector<void*>> lists(4);
    for (auto& l : lists) l.reserve(20000);
    std::atomic<int> failures{0};
    Enter(60000);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&failures, &lists, t] {
            std::vector<void*>& mine = lists[t];
            for (int i = 0; i < 20000; ++i) {
                if (i % 3 != 2) {
                    // Each thread uses its own size, 8 to 11 bytes.
                    void* p = BL_GETMEM(static_cast<size_t>(8 + t));
                    if (!p) ++failures;
                    else mine.push_back(p);
                } else {
                    // A free step comes after two allocation steps, so mine is never empty here.
                    if (BL_FREEMEM(mine.back()) != 0) ++failures;
                    mine.pop_back();
                }
            }
            // Leftovers are freed on the owning thread, which makes getCount equal freeCount once
            // every thread has joined.
            for (void* p : mine) BL_FREEMEM(p);
        });
    }
    for (auto& th : threads) th.join();
    Leave();
    BL_MEMSTAT s = Stats();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(s.used, 0u);
    EXPECT_EQ(s.current, 0u);
    EXPECT_EQ(s.getCount, s.freeCount);
}

// Two tables under contention at once: churn on the current one while other threads release a
// second table's blocks with a plain delete (first looked for in the current table, then found in
// the other). Each table keeps exactly its own blocks, and afterwards the lowest-free rule holds.
TEST_F(Table, ConcurrentUseOfTwoTablesKeepsEachTablesBlocks) {
    const int kOther = 20000;
    std::vector<void*> otherBlocks;
    otherBlocks.reserve(kOther);
    std::vector<std::thread> threads;
    threads.reserve(4);
    MEMCTRL other{};
    ASSERT_EQ(BL_InitMemSystem(&other, kOther), 0);
    // Other is current here, so these 20000 24-byte blocks go into it before Enter makes ctrl_
    // current.
    for (int i = 0; i < kOther; ++i) otherBlocks.push_back(BL_GETMEM(24));
    Enter(8192);
    std::atomic<int> failures{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&failures, &otherBlocks, t] {
            if (t % 2 == 0) {
                // Each of the 64 slots alternates between allocating a block and checking and
                // freeing it. 30000 = 468*64 + 48, so the first 48 slots end holding a block,
                // which is freed after the loop.
                void* mine[64] = {};
                for (int i = 0; i < 30000; ++i) {
                    void*& slot = mine[i % 64];
                    if (slot) {
                        // The stored tag t*100000+slot is unique per thread and slot, so a changed
                        // value shows the block was handed out twice or overwritten.
                        if (*static_cast<int*>(slot) != t * 100000 + i % 64 || BL_FREEMEM(slot) != 0) ++failures;
                        slot = nullptr;
                    } else if ((slot = BL_GETMEM(sizeof(int) * 4)) != nullptr) {
                        *static_cast<int*>(slot) = t * 100000 + i % 64;
                    } else {
                        ++failures;
                    }
                }
                for (void* p : mine) BL_FREEMEM(p);
            } else {
                // Thread 1 starts at index 0 and thread 3 at index 1, and both step by 2, so every
                // block of the other table is deleted exactly once.
                for (size_t i = static_cast<size_t>(t / 2); i < otherBlocks.size(); i += 2)
                    ::operator delete(otherBlocks[i]);
            }
        });
    }
    for (auto& th : threads) th.join();
    // Read directly after the joins; all 20000 blocks must show as released from the other table.
    uint32_t otherUsed = other.used, otherFreed = other.freeCount, otherCurrent = other.current;
    // With everything freed, three new blocks must land in entries 0, 1 and 2 of ctrl_.
    void* first[3] = {BL_GETMEM(1), BL_GETMEM(1), BL_GETMEM(1)};
    bool lowest = ctrl_.table[0].address == first[0] && ctrl_.table[1].address == first[1] &&
                  ctrl_.table[2].address == first[2];
    for (void* p : first) BL_FREEMEM(p);
    Leave();
    BL_MEMSTAT s = Stats();
    BL_FreeMemSystem(&other);
    // prev_ is made current again after the second table is freed, before the checks and TearDown.
    BL_SetMemControl(prev_);
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(otherUsed, 0u);
    EXPECT_EQ(otherFreed, static_cast<uint32_t>(kOther));
    EXPECT_EQ(otherCurrent, 0u);
    EXPECT_TRUE(lowest);
    EXPECT_EQ(s.used, 0u);
    EXPECT_EQ(s.current, 0u);
    EXPECT_EQ(s.getCount, s.freeCount);
}

// A second init while running returns -1. Exit succeeds, and the default exit afterwards also
// returns 0.
TEST(BaseLib, InitAndExit) {
    MEMCTRL* prev = BL_GetMemControl();
    ASSERT_EQ(BL_InitBaseLib(100), 0);
    EXPECT_EQ(BL_InitBaseLib(100), -1);  // already running
    EXPECT_EQ(BL_GetMemControl()->capacity, 100u);
    EXPECT_EQ(BL_ExitBaseLib(), 0);
    EXPECT_EQ(BL_ExitBaseLibDefault(), 0);  // nothing left to free
    BL_SetMemControl(prev);
}

TEST(ByteRoutines, ByteOrderAndLowestBit) {
    const uint8_t bytes[4] = {0x12, 0x34, 0x56, 0x78};
    // A flag of 1 reads the bytes low-order first (0x3412); a flag of 0 reads them high-order
    // first.
    EXPECT_EQ(BL_GetWord(bytes, 1), 0x3412);
    EXPECT_EQ(BL_GetWord(bytes, 0), 0x1234);
    EXPECT_EQ(BL_GetLong(bytes, 1), 0x78563412u);
    EXPECT_EQ(BL_GetLong(bytes, 0), 0x12345678u);
    uint8_t out[4] = {};
    BL_PutLong(out, 0x78563412u, 1);
    EXPECT_EQ(0, std::memcmp(out, bytes, 4));
    BL_PutLong(out, 0x12345678u, 0);
    EXPECT_EQ(0, std::memcmp(out, bytes, 4));
    BL_PutWord(out, 0xABCD, 1);
    EXPECT_EQ(out[0], 0xCD);
    EXPECT_EQ(out[1], 0xAB);

    // BL_LowestBit returns the index of the lowest set bit; zero gives 0, the same as 1.
    struct {
        uint32_t value;
        uint16_t bit;
    } cases[] = {{0, 0}, {1, 0}, {0x50, 4}, {0x8000, 15}, {0x80000000u, 31}, {0x00010000u, 16}};
    for (auto c : cases) {
        EXPECT_EQ(BL_LowestBit32(c.value), c.bit) << c.value;
        // The 16-bit form is checked only for values that fit in 16 bits.
        if (c.value <= 0xFFFF) {
            EXPECT_EQ(BL_LowestBit16(static_cast<uint16_t>(c.value)), c.bit) << c.value;
        }
    }
}

// A flag of 0 keeps both inputs, so a, b and keep make 3 used entries. A flag of 1 releases a and
// b and adds joined, so 3 - 2 + 1 = 2.
TEST_F(Table, ConcatCopyAndFill) {
    Enter(8);
    char* a = static_cast<char*>(BL_GETMEM(3));
    char* b = static_cast<char*>(BL_GETMEM(2));
    BL_CopyMem("abc", a, 3);
    BL_FillMem(b, 'z', 2);
    char* keep = static_cast<char*>(BL_ConcatMem(a, 3, b, 2, 0));
    uint32_t usedKeep = ctrl_.used;
    char* joined = static_cast<char*>(BL_ConcatMem(a, 3, b, 2, 1));
    uint32_t usedJoined = ctrl_.used;
    std::string k(keep, 5), j(joined, 5);
    Leave();
    EXPECT_EQ(k, "abczz");
    EXPECT_EQ(j, "abczz");
    EXPECT_EQ(usedKeep, 3u);
    EXPECT_EQ(usedJoined, 2u);  // both inputs released
}

} // namespace

// Ending the table frees what the program allocated with its position, but leaves blocks of the
// plain operator new to their owners (the standard library, other libraries), which delete them
// later: freeing them here would be a double free under the sanitizer.
TEST_F(Table, FreeAllLeavesPlainNewBlocksToTheirOwners) {
    Enter(8);
    // Plain new puts two blocks in the table: the vector object and its 100-int array. With the
    // 64-byte block that makes before.used 3.
    std::vector<int>* owned = new std::vector<int>(100, 7);  // plain new: the vector and its array
    void* program = BL_GETMEM(64);
    ASSERT_NE(program, nullptr);
    BL_MEMSTAT before = Stats();
    // All three entries are cleared, but only the program's block is released. The vector stays
    // readable afterwards.
    int16_t all = BL_FreeAllMem();
    BL_MEMSTAT after = Stats();
    Leave();
    EXPECT_EQ(all, 0);
    EXPECT_EQ(before.used, 3u);
    EXPECT_EQ(after.used, 0u);
    EXPECT_EQ((*owned)[99], 7);  // still the owner's
    delete owned;                // unknown to the table now: returned to the heap
}
