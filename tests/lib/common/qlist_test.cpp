/*
 * Exercises two queue lists: MTX_QLIST, a first-in first-out list of data pointers with a byte
 * size per item that several threads may use at once, and the unlocked QLIST, which also walks
 * with a cursor. Each test starts and ends the base library, so the block count LiveBlocks reads
 * from BL_GetMemStatistics begins fresh. Items come either from the queue itself (Put) or from
 * storage the caller owns (PutItem); the counts show the queue frees only the items it made, and
 * data only when QLIST_FREEDATA asks for it.
 */
#include "qlist.h"

#include "blmem.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

class QueueTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(BL_InitBaseLib(1 << 17), 0); }  // room for 65536+ items
    void TearDown() override { BL_ExitBaseLib(); }
    static uint32_t LiveBlocks()
    {
        BL_MEMSTAT s{};
        BL_GetMemStatistics(&s);
        return s.used;
    }
};

TEST_F(QueueTest, FifoOrderSizesAndAFreshStartAfterEmptying)
{
    MTX_QLIST* q = MTX_QLIST_Create();
    ASSERT_NE(q, nullptr);
    int a, b, c, d;
    EXPECT_EQ(MTX_QLIST_Put(q, &a, 1), 0);
    EXPECT_EQ(MTX_QLIST_Put(q, &b, 2), 0);
    EXPECT_EQ(MTX_QLIST_Put(q, &c, 3), 0);
    EXPECT_EQ(MTX_QLIST_Count(q), 3);
    uint32_t size = 0;
    EXPECT_EQ(MTX_QLIST_Get(q, &size), &a);
    EXPECT_EQ(size, 1u);
    EXPECT_EQ(MTX_QLIST_Get(q, &size), &b);
    EXPECT_EQ(size, 2u);
    EXPECT_EQ(MTX_QLIST_Get(q, &size), &c);
    EXPECT_EQ(size, 3u);
    size = 77;
    // A Get on an empty queue returns NULL and leaves the size it was given untouched, here 77.
    EXPECT_EQ(MTX_QLIST_Get(q, &size), nullptr);
    EXPECT_EQ(size, 77u);
    EXPECT_EQ(MTX_QLIST_Put(q, &d, 4), 0);
    // The size pointer may be NULL; a queue emptied completely takes new items again from a fresh
    // start.
    EXPECT_EQ(MTX_QLIST_Get(q, nullptr), &d);
    EXPECT_EQ(MTX_QLIST_Count(q), 0);
    EXPECT_EQ(MTX_QLIST_Destroy(q, 0), 0);
}

TEST_F(QueueTest, RemovingTheTailMovesItToItsPredecessor)
{
    MTX_QLIST* q = MTX_QLIST_Create();
    int a, b, c, d;
    MTX_QLIST_Put(q, &a, 1);
    MTX_QLIST_Put(q, &b, 1);
    MTX_QLIST_Put(q, &c, 1);
    EXPECT_EQ(MTX_QLIST_RemoveData(q, &c), 0);  // the tail
    EXPECT_EQ(q->tail->data, &b);
    EXPECT_EQ(MTX_QLIST_Put(q, &d, 1), 0);      // would be lost behind a stale tail otherwise
    // Removing the head (a) leaves b and d; c is already gone, so removing it again returns -1.
    EXPECT_EQ(MTX_QLIST_RemoveItem(q, q->head), 0);
    EXPECT_EQ(MTX_QLIST_RemoveData(q, &c), -1);
    std::vector<void*> got;
    while (void* p = MTX_QLIST_Get(q, nullptr)) got.push_back(p);
    EXPECT_EQ(got, (std::vector<void*>{&b, &d}));
    // An item never put into this queue is not found, so nothing is unlinked and -1 comes back.
    QLIST_ITEM foreign{&a, nullptr, 0, 0};
    EXPECT_EQ(MTX_QLIST_RemoveItem(q, &foreign), -1);
    EXPECT_EQ(MTX_QLIST_Destroy(q, 0), 0);
}

TEST_F(QueueTest, CountDoesNotWrapAt65536)
{
    MTX_QLIST* q = MTX_QLIST_Create();
    int x;
    // 65539 items of size 1: both the count and the byte total must pass the 16-bit range.
    for (int i = 0; i < 65536 + 3; ++i) ASSERT_EQ(MTX_QLIST_Put(q, &x, 1), 0);
    EXPECT_EQ(MTX_QLIST_Count(q), 65539);
    EXPECT_EQ(q->bytes, 65539u);
    EXPECT_EQ(MTX_QLIST_Destroy(q, 0), 0);
}

TEST_F(QueueTest, DestroyFreesDataOnlyWhenAsked)
{
    // Taken before the queue exists, so the queue's own blocks are part of what must come back.
    const uint32_t before = LiveBlocks();
    MTX_QLIST* q = MTX_QLIST_Create();
    void* keep = BL_GETMEM(16);
    MTX_QLIST_Put(q, keep, 16);
    EXPECT_EQ(MTX_QLIST_Destroy(q, 0), 0);
    // Destroy without the flag frees the queue and its items but leaves the 16-byte data block
    // allocated.
    EXPECT_EQ(LiveBlocks(), before + 1);  // the data block lives on
    q = MTX_QLIST_Create();
    MTX_QLIST_Put(q, keep, 16);
    MTX_QLIST_Put(q, BL_GETMEM(8), 8);
    // With QLIST_FREEDATA both data blocks go too, and the count returns to where it started.
    EXPECT_EQ(MTX_QLIST_Destroy(q, QLIST_FREEDATA), 0);
    EXPECT_EQ(LiveBlocks(), before);
}

TEST_F(QueueTest, ThreadsPutAndGetEveryItemOnce)
{
    MTX_QLIST* q = MTX_QLIST_Create();
    constexpr int kPerThread = 2000;
    std::vector<int> values(4 * kPerThread);
    std::vector<std::thread> producers;
    for (int t = 0; t < 4; ++t) {
        producers.emplace_back([&, t] {
            // Each producer puts 2000 distinct addresses, so no data pointer appears twice in the
            // queue.
            for (int i = 0; i < kPerThread; ++i) MTX_QLIST_Put(q, &values[t * kPerThread + i], 4);
        });
    }
    std::atomic<int> got{0};
    std::thread consumer([&] {
        // Every item taken out by Get or by RemoveData is counted once; a lost item would keep
        // this loop running, and an item counted twice would end it early with items still queued,
        // failing the count check below.
        while (got < 4 * kPerThread) {
            if (MTX_QLIST_Get(q, nullptr)) ++got;
            // Removing by data races against the producers and must stay consistent.
            if (MTX_QLIST_RemoveData(q, &values[got % values.size()]) == 0) ++got;
        }
    });
    for (auto& p : producers) p.join();
    consumer.join();
    EXPECT_EQ(MTX_QLIST_Count(q), 0);
    EXPECT_EQ(MTX_QLIST_Destroy(q, 0), 0);
}

// Records that carry their own item pass through a queue beside plain data: the queue allocates
// and frees no item for them, neither when taking them out nor when removing or destroying.
struct Record {
    QLIST_ITEM item;
    int value;
};

TEST_F(QueueTest, ItemsInsideTheirRecordsAreNeverAllocatedOrFreedByTheQueue)
{
    MTX_QLIST* q = MTX_QLIST_Create();
    // Measured after creating the queue, so only items and data are counted from here on.
    const uint32_t before = LiveBlocks();
    Record r1{{}, 1}, r2{{}, 2}, r3{{}, 3};
    int plain = 0;
    EXPECT_EQ(MTX_QLIST_PutItem(q, &r1.item, &r1, 10), 0);
    EXPECT_EQ(MTX_QLIST_Put(q, &plain, 1), 0);
    EXPECT_EQ(MTX_QLIST_PutItem(q, &r2.item, &r2, 20), 0);
    EXPECT_EQ(MTX_QLIST_PutItem(q, &r3.item, &r3, 30), 0);
    // Put allocated an item for the plain data; the three PutItem calls used the item inside each
    // record.
    EXPECT_EQ(LiveBlocks(), before + 1);  // the plain one's item alone
    EXPECT_EQ(MTX_QLIST_Count(q), 4);
    // The byte total is the sum of the sizes given: 10 + 1 + 20 + 30 = 61.
    EXPECT_EQ(q->bytes, 61u);
    uint32_t size = 0;
    EXPECT_EQ(MTX_QLIST_Get(q, &size), &r1);
    EXPECT_EQ(size, 10u);
    EXPECT_EQ(MTX_QLIST_RemoveData(q, &r3), 0);  // the tail
    EXPECT_EQ(MTX_QLIST_Get(q, nullptr), &plain);
    // Taking the plain data out freed the one item the queue had allocated.
    EXPECT_EQ(LiveBlocks(), before);
    EXPECT_EQ(MTX_QLIST_RemoveItem(q, &r2.item), 0);
    EXPECT_EQ(MTX_QLIST_Count(q), 0);
    // A record taken out can go in again.
    EXPECT_EQ(MTX_QLIST_PutItem(q, &r1.item, &r1, 10), 0);
    EXPECT_EQ(MTX_QLIST_Get(q, nullptr), &r1);
    EXPECT_EQ(MTX_QLIST_Destroy(q, 0), 0);

    // Destroying with the data frees records whose item lies inside them, each once.
    q = MTX_QLIST_Create();
    const uint32_t empty = LiveBlocks();
    for (int i = 0; i < 3; ++i) {
        Record* r = KNEW Record{{}, i};
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(MTX_QLIST_PutItem(q, &r->item, r, 1), 0);
    }
    MTX_QLIST_Put(q, BL_GETMEM(8), 8);
    // Five blocks: three records, the item made for the plain data, and the 8-byte data block.
    EXPECT_EQ(LiveBlocks(), empty + 5);
    EXPECT_EQ(MTX_QLIST_Destroy(q, QLIST_FREEDATA), 0);
    // Each record is freed once, with no separate free of the item inside it, along with the plain
    // item and its data.
    EXPECT_EQ(LiveBlocks(), empty - 2);  // the queue and its mutex too
}

TEST_F(QueueTest, UnlockedQueueWalksWithItsCursor)
{
    // Same list without the lock; the tail and cursor fields are read directly below.
    QLIST* l = QLIST_Create();
    EXPECT_EQ(QLIST_First(l), nullptr);
    int a, b, c;
    QLIST_Put(l, &a, 1);
    QLIST_Put(l, &b, 2);
    QLIST_Put(l, &c, 3);
    std::vector<void*> walk;
    for (void* p = QLIST_First(l); p; p = QLIST_Next(l)) walk.push_back(p);
    EXPECT_EQ(walk, (std::vector<void*>{&a, &b, &c}));
    // Once the walk has passed the last item, Next keeps returning NULL.
    EXPECT_EQ(QLIST_Next(l), nullptr);

    EXPECT_EQ(QLIST_RemoveData(l, &c), 0);  // tail
    // Removing the tail sets the cursor back to the head, and the tail moves to b.
    EXPECT_EQ(l->cursor, l->head);
    EXPECT_EQ(l->tail->data, &b);
    uint32_t size = 0;
    EXPECT_EQ(QLIST_Get(l, &size), &a);
    EXPECT_EQ(size, 1u);
    EXPECT_EQ(QLIST_Count(l), 1);
    EXPECT_EQ(QLIST_Destroy(l, 0), 0);
}

} // namespace
