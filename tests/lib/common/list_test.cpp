/*
 * Checks two list kinds. List is an intrusive doubly linked list of LIST_NODE objects that keeps a
 * current node, which Append, Find, Next, Prev and removal all move. PL_LIST is a fixed-capacity
 * array of slots linked by int16 indices, with -1 marking the ends. Its freed slots are reused,
 * and new entries are always linked in by position rather than by slot number.
 */
#include "list.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Match returns 1 when the key equals value. The static counter shows which nodes the delete flag
// destroyed.
struct Node : LIST_NODE {
    explicit Node(int v) : value(v) {}
    ~Node() override { ++destroyed; }
    int32_t Match(const void* key) override { return *static_cast<const int*>(key) == value; }
    int value;
    static int destroyed;
};
int Node::destroyed = 0;

std::vector<int> Values(List& l)
{
    std::vector<int> v;
    // The walk goes from the head through GetNext, so it checks the links themselves rather than
    // the cursor.
    for (LIST_NODE* n = l.GetHead(); n; n = n->GetNext()) v.push_back(static_cast<Node*>(n)->value);
    return v;
}

TEST(List, AppendFindAndCurrent)
{
    Node a(1), b(2), c(3);
    List l;
    EXPECT_EQ(l.First(), nullptr);
    l.Append(&a);
    l.Append(&b);
    l.Append(&c);
    EXPECT_EQ(l.GetCount(), 3u);
    // Append makes the appended node current.
    EXPECT_EQ(l.GetCurrent(), &c);
    EXPECT_EQ(Values(l), (std::vector<int>{1, 2, 3}));

    int key = 2, none = 9;
    EXPECT_EQ(l.Find(&key), &b);
    EXPECT_EQ(l.GetCurrent(), &b);
    EXPECT_EQ(l.Find(&none), nullptr);
    // A failed Find leaves the current node where it was.
    EXPECT_EQ(l.GetCurrent(), &b);

    // Next on the tail returns NULL and keeps the tail current; Prev on the head likewise.
    EXPECT_EQ(l.Last(), &c);
    EXPECT_EQ(l.Next(), nullptr);
    EXPECT_EQ(l.GetCurrent(), &c);
    EXPECT_EQ(l.Prev(), &b);
    EXPECT_EQ(l.Prev(), &a);
    EXPECT_EQ(l.Prev(), nullptr);
    EXPECT_EQ(l.GetCurrent(), &a);

    key = 1;
    // MoveToEnd finds the node by key and relinks it after the tail: 1, 2, 3 becomes 2, 3, 1.
    l.MoveToEnd(&key);
    EXPECT_EQ(Values(l), (std::vector<int>{2, 3, 1}));
    EXPECT_EQ(l.GetTail(), &a);
    EXPECT_EQ(a.GetNext(), nullptr);

    // The base node matches nothing.
    LIST_NODE plain;
    List l2;
    l2.Append(&plain);
    EXPECT_EQ(l2.Find(&key), nullptr);
    EXPECT_EQ(plain.Check(7), 0);
}

TEST(List, RemovingMovesCurrent)
{
    Node a(1), b(2), c(3);
    List l;
    l.Append(&a);
    l.Append(&b);
    l.Append(&c);

    l.Last();
    // Flag 0 only unlinks, because these nodes live on the stack.
    l.RemoveCurrent(0);  // the tail: the new tail becomes current
    EXPECT_EQ(l.GetCurrent(), &b);
    EXPECT_EQ(l.GetTail(), &b);
    EXPECT_EQ(b.GetNext(), nullptr);

    l.Remove(&a);  // the head: its successor becomes current
    EXPECT_EQ(l.GetCurrent(), &b);
    EXPECT_EQ(l.GetHead(), &b);
    EXPECT_EQ(b.GetPrev(), nullptr);

    l.RemoveCurrent(0);  // the only node
    EXPECT_EQ(l.GetCount(), 0u);
    EXPECT_EQ(l.GetHead(), nullptr);
    EXPECT_EQ(l.GetTail(), nullptr);
    EXPECT_EQ(l.GetCurrent(), nullptr);
    l.RemoveCurrent(0);  // nothing to do
    EXPECT_EQ(l.GetCount(), 0u);

    // After emptying, appending starts afresh.
    l.Append(&c);
    EXPECT_EQ(l.GetHead(), &c);
    EXPECT_EQ(l.GetTail(), &c);
}

TEST(List, DeleteFlagsDestroyNodes)
{
    Node::destroyed = 0;
    List l;
    // Heap nodes, because flag 1 makes the list destroy them. FindAndRemove destroys one, and
    // Clear destroys the other three, for 4 in all.
    for (int i = 0; i < 4; ++i) l.Append(new Node(i));
    int key = 2;
    l.FindAndRemove(&key, 1);
    EXPECT_EQ(Node::destroyed, 1);
    EXPECT_EQ(Values(l), (std::vector<int>{0, 1, 3}));
    l.Clear(1);
    EXPECT_EQ(Node::destroyed, 4);
    EXPECT_EQ(l.GetCount(), 0u);
    EXPECT_EQ(l.GetHead(), nullptr);
}

// ---- PL list ----

std::vector<int> Order(PL_LIST* list)
{
    std::vector<int> v;
    // Order follows next indices from the head until a negative index.
    for (int16_t i = list->head; i >= 0; i = list->slots[i].next) v.push_back(*static_cast<int*>(list->slots[i].data));
    return v;
}

int* Block(int v) { return new int(v); }

TEST(PlList, SlotsAreReusedAndLinkedAtTheTail)
{
    // With capacity 2, the third append returns -1 because the list is full.
    PL_LIST* l = PL_Init(2);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(PL_CheckSlot(l, -1), 0);  // empty list
    EXPECT_EQ(PL_Append(l, Block(10)), 0);
    EXPECT_EQ(PL_Append(l, Block(11)), 1);
    int* extra = Block(12);
    EXPECT_EQ(PL_Append(l, extra), -1);
    EXPECT_EQ(PL_Remove(l, 0, 1), 0);
    // The freed slot 0 is reused, but it is linked after slot 1, so head is 1 and tail is 0.
    EXPECT_EQ(PL_Append(l, extra), 0);  // slot 0 again, linked after slot 1
    EXPECT_EQ(Order(l), (std::vector<int>{11, 12}));
    EXPECT_EQ(l->head, 1);
    EXPECT_EQ(l->tail, 0);
    EXPECT_EQ(l->count, 2);
    EXPECT_EQ(PL_Find(l, extra), 0);
    EXPECT_EQ(PL_GetSlot(l, 0)->data, extra);

    struct Case {
        int32_t slot;
        int16_t result;
    };
    // Used slots give 0, and a free or out-of-range slot gives -1. -1 gives -2 now, although it
    // gave 0 while the list was empty.
    const Case cases[] = {{0, 0}, {1, 0}, {2, -1}, {100, -1}, {-1, -2}};
    for (const Case& c : cases) EXPECT_EQ(PL_CheckSlot(l, c.slot), c.result) << c.slot;
    EXPECT_EQ(PL_Delete(l), 0);
}

TEST(PlList, InsertPositionsAndSortedOrder)
{
    PL_LIST* l = PL_Init(8);
    auto cmp = [](const void* a, const void* b) { return *static_cast<const int*>(a) - *static_cast<const int*>(b); };
    // The blocks land in slots 0 to 4 in order of arrival: 5, 1, 5, 9, 3.
    for (int v : {5, 1, 5, 9, 3}) ASSERT_GE(PL_InsertSorted(l, Block(v), cmp), 0);
    EXPECT_EQ(Order(l), (std::vector<int>{1, 3, 5, 5, 9}));
    // Equal entries keep their order of arrival: the first 5 went to slot 0.
    int16_t firstFive = l->slots[l->slots[l->head].next].next;
    EXPECT_EQ(firstFive, 0);

    // The returns are the slots taken: 0 goes into slot 5 before the head, and 6 into slot 6 after
    // slot 0.
    EXPECT_EQ(PL_InsertBefore(l, l->head, Block(0)), 5);
    EXPECT_EQ(PL_InsertAfter(l, 0, Block(6)), 6);
    EXPECT_EQ(Order(l), (std::vector<int>{0, 1, 3, 5, 6, 5, 9}));
    int seven = 7;
    // Slot 7 is unused, so the insert is refused and &seven is never stored.
    EXPECT_EQ(PL_InsertAfter(l, 7, &seven), -1);  // after a free slot
    EXPECT_EQ(PL_Remove(l, 7, 0), -1);
    EXPECT_EQ(PL_Remove(l, -1, 0), -1);
    EXPECT_EQ(PL_GetSlot(l, 7), nullptr);

    // Removing the tail and the head fixes both ends.
    int16_t tail = l->tail;
    // The tail is slot 3 (9), and the head is slot 5 (0).
    EXPECT_EQ(PL_Remove(l, tail, 1), 0);
    EXPECT_EQ(PL_Remove(l, l->head, 1), 0);
    EXPECT_EQ(Order(l), (std::vector<int>{1, 3, 5, 6, 5}));
    EXPECT_EQ(l->slots[l->head].prev, -1);
    EXPECT_EQ(l->slots[l->tail].next, -1);
    EXPECT_EQ(PL_Delete(l), 0);

    // The capacity must lie between 1 and PL_MAX_CAPACITY.
    EXPECT_EQ(PL_Init(0), nullptr);
    EXPECT_EQ(PL_Init(PL_MAX_CAPACITY + 1), nullptr);
}

} // namespace
