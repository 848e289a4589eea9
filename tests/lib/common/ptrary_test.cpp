#include "ptrary.h"

#include <gtest/gtest.h>

#include "blmem.h"
#include "libtest.h"

#include <type_traits>
#include <vector>

namespace {

testing::Environment* const g_env = testing::AddGlobalTestEnvironment(new testsupport::LibEnvironment);

// A copy would share the slot block (and owned elements) and free them twice.
static_assert(!std::is_copy_constructible_v<PTRARY> && !std::is_copy_assignable_v<PTRARY>);

std::vector<void*> Walk(PTRARY& a)
{
    std::vector<void*> v;
    for (void* e = a.First(); e; e = a.Next()) v.push_back(e);
    return v;
}

TEST(PtrAry, SlotReuseAndWalkOrder)
{
    int A, B, C, D;
    PTRARY a(3, 0);
    ASSERT_TRUE(a.IsInitialised());
    EXPECT_EQ(a.Add(&A), 0);
    EXPECT_EQ(a.Add(&B), 1);
    EXPECT_EQ(a.Add(&C), 2);
    EXPECT_EQ(a.Add(&D), -1);  // full
    EXPECT_EQ(a.Remove(&B), 0);
    EXPECT_EQ(a.Add(&D), 1);   // the lowest empty slot
    EXPECT_EQ(Walk(a), (std::vector<void*>{&A, &D, &C}));

    // After the last element Next keeps returning NULL until First.
    EXPECT_EQ(a.Next(), nullptr);
    EXPECT_EQ(a.Next(), nullptr);
    EXPECT_EQ(a.First(), &A);

    EXPECT_EQ(a.Count(), 3);
    EXPECT_EQ(a.IndexOf(&C), 2);
    EXPECT_EQ(a.IndexOf(&B), -1);
    EXPECT_EQ(a.Remove(&B), -1);
    EXPECT_EQ(a.SetAt(1, &B), -1);  // occupied
    EXPECT_EQ(a.SetAt(3, &B), -1);  // out of range
    EXPECT_EQ(a.RemoveAt(3), -1);
    EXPECT_EQ(a.RemoveAt(-1), -1);
    EXPECT_EQ(a.GetAt(5), nullptr);
    EXPECT_EQ(a.RemoveAt(1), 0);
    EXPECT_EQ(a.SetAt(1, &B), 0);
    EXPECT_EQ(a.GetAt(1), &B);
}

TEST(PtrAry, SavedCursorAllowsAnInnerWalk)
{
    int x[4];
    PTRARY a(4, 0);
    for (int& v : x) a.Add(&v);
    std::vector<std::pair<void*, void*>> pairs;
    for (void* outer = a.First(); outer; outer = a.Next()) {
        a.SaveCursor();
        void* inner = a.First();
        a.RestoreCursor();
        pairs.emplace_back(outer, inner);
    }
    ASSERT_EQ(pairs.size(), 4u);
    EXPECT_EQ(pairs[3].first, &x[3]);
    EXPECT_EQ(pairs[3].second, &x[0]);
}

TEST(PtrAry, EmptyAndUninitialisedArrays)
{
    PTRARY empty;
    EXPECT_EQ(empty.GetFlags(), PTRARY_INITIALISED | PTRARY_NOARRAY);
    EXPECT_EQ(empty.First(), nullptr);
    EXPECT_EQ(empty.Add(&empty), -1);
    EXPECT_EQ(empty.Count(), 0);

    PTRARY bad(-1, 0);
    EXPECT_FALSE(bad.IsInitialised());
    EXPECT_EQ(bad.Count(), -1);
    EXPECT_EQ(bad.Add(&bad), -1);
    EXPECT_EQ(bad.IndexOf(nullptr), -1);
}

// Counts deletions; the derived array clears in its own destructor, where its override is reached.
struct Tracked {
    static int deleted;
    ~Tracked() { ++deleted; }
};
int Tracked::deleted = 0;

class TrackedArray : public PTRARY {
public:
    TrackedArray(int32_t capacity, uint32_t flags) : PTRARY(capacity, flags) {}
    ~TrackedArray() override { Clear(); }
    void DeleteElement(void* element) override { delete static_cast<Tracked*>(element); }
};

TEST(PtrAry, OwnedElementsAreDeletedOnceAndOwnershipEndsWithClear)
{
    Tracked::deleted = 0;
    {
        TrackedArray a(4, PTRARY_OWNS);
        a.Add(new Tracked);
        a.Add(new Tracked);
        int32_t third = a.Add(new Tracked);
        EXPECT_EQ(a.RemoveAt(third), 0);
        EXPECT_EQ(Tracked::deleted, 1);
        a.Clear();
        EXPECT_EQ(Tracked::deleted, 3);
        EXPECT_EQ(a.GetFlags(), PTRARY_INITIALISED | PTRARY_NOARRAY);

        // No longer owning: re-initialised without flag 1, elements stay alive.
        ASSERT_EQ(a.Init(2, 0), 0);
        Tracked keep;
        a.Add(&keep);
        a.Clear();
        EXPECT_EQ(Tracked::deleted, 3);

        // Owned again: the derived destructor reaches the override.
        ASSERT_EQ(a.Init(2, PTRARY_OWNS), 0);
        a.Add(new Tracked);
    }
    EXPECT_EQ(Tracked::deleted, 5);  // 4 plus `keep` leaving its scope
}

uint32_t LiveBlocks()
{
    BL_MEMSTAT stat{};
    BL_GetMemStatistics(&stat);
    return stat.used;
}

TEST(PtrAry, DestroyDeletesTheArrayItself)
{
    const uint32_t before = LiveBlocks();
    PTRARY* a = new PTRARY(2, PTRARY_OWNS);
    a->Add(new int(5));  // freed by the base DeleteElement
    ASSERT_GT(LiveBlocks(), before);   // the memory table sees the array's blocks
    a->Destroy();
    EXPECT_EQ(before, LiveBlocks());
}

} // namespace
