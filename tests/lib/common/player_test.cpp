#include "player.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "blmem.h"
#include "libtest.h"

testing::Environment* const g_env = testing::AddGlobalTestEnvironment(new testsupport::LibEnvironment);

namespace {

static_assert(!std::is_copy_constructible_v<PLAYER> && !std::is_copy_assignable_v<PLAYER>);
static_assert(!std::is_copy_constructible_v<PLAYER_LIST> && !std::is_copy_assignable_v<PLAYER_LIST>);

// Records every attach and detach it is told about, in order.
class Recorder : public PLAYER_ATTACHABLE {
public:
    explicit Recorder(std::vector<std::string>* log, const char* name) : m_log(log), m_name(name) {}
    void AttachedTo(PLAYER* p) override { m_log->push_back(m_name + "+" + std::to_string(p->GetId())); }
    void DetachedFrom(PLAYER* p) override { m_log->push_back(m_name + "-" + std::to_string(p->GetId())); }

private:
    std::vector<std::string>* m_log;
    std::string m_name;
};

// A derived player the way the game's own sets the data word and the flags.
class TestPlayer : public PLAYER {
public:
    TestPlayer(uint32_t id, uint32_t data) : PLAYER(id, "name") { m_data = data; }
    uint32_t Flags() const { return m_flags.Get(); }
};

std::vector<PLAYER*> Walk(PLAYER_LIST& list)
{
    std::vector<PLAYER*> v;
    for (PLAYER* p = list.First(); p; p = list.Next()) v.push_back(p);
    return v;
}

TEST(Player, FieldsAfterConstruction)
{
    TestPlayer p(17, 0xABCD);
    EXPECT_EQ(p.GetId(), 17u);
    EXPECT_EQ(p.GetData(), 0xABCDu);
    EXPECT_EQ(p.GetAttached(), nullptr);
    EXPECT_EQ(p.Flags(), 0u);
    PLAYER plain(3, nullptr);  // no name at all is fine: it is not kept
    EXPECT_EQ(plain.GetId(), 3u);
    EXPECT_EQ(plain.GetData(), 0u);
}

TEST(Player, AttachDetachAndDestructionTellTheObject)
{
    std::vector<std::string> log;
    Recorder a(&log, "a"), b(&log, "b");
    {
        PLAYER p(5, "x");
        p.Detach();                 // nothing attached: nothing told
        EXPECT_TRUE(log.empty());

        p.Attach(&a);
        EXPECT_EQ(p.GetAttached(), &a);
        p.Attach(&b);               // the first object hears it was detached before b is told
        EXPECT_EQ(p.GetAttached(), &b);
        EXPECT_EQ(log, (std::vector<std::string>{"a+5", "a-5", "b+5"}));

        p.Detach();
        EXPECT_EQ(p.GetAttached(), nullptr);
        p.Detach();                 // a second detach tells nobody
        EXPECT_EQ(log.size(), 4u);
        EXPECT_EQ(log.back(), "b-5");

        p.Attach(&a);
        log.clear();
    }                               // destruction detaches a
    EXPECT_EQ(log, (std::vector<std::string>{"a-5"}));

    // Attaching NULL only detaches the current object.
    log.clear();
    PLAYER q(6, "y");
    q.Attach(&b);
    q.Attach(nullptr);
    EXPECT_EQ(q.GetAttached(), nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"b+6", "b-6"}));
}

TEST(PlayerList, CapacitySlotsAndCount)
{
    PLAYER a(1, ""), b(2, ""), c(3, "");
    PLAYER_LIST list(2);
    ASSERT_TRUE(list.IsValid());
    EXPECT_EQ(list.GetCapacity(), 2u);
    EXPECT_EQ(list.GetCount(), 0u);
    EXPECT_EQ(list.First(), nullptr);

    EXPECT_EQ(list.Add(&a), 0);
    EXPECT_EQ(list.Add(&b), 1);
    EXPECT_EQ(list.Add(&c), -1);    // full
    EXPECT_EQ(list.GetCount(), 2u);

    EXPECT_EQ(list.Remove(&c), -1); // absent
    EXPECT_EQ(list.Remove(&a), 0);
    EXPECT_EQ(list.GetCount(), 1u);
    EXPECT_EQ(list.Add(&c), 0);     // lowest free slot
    EXPECT_EQ(list.First(), &c);
    EXPECT_EQ(Walk(list), (std::vector<PLAYER*>{&c, &b}));
    EXPECT_EQ(list.Check(123), 0);
}

TEST(PlayerList, NullPlayerNeitherAddedNorRemoved)
{
    PLAYER a(1, "");
    PLAYER_LIST list(3);
    EXPECT_EQ(list.Add(nullptr), -1);
    EXPECT_EQ(list.GetCount(), 0u);
    EXPECT_EQ(list.Add(&a), 0);
    // NULL would otherwise match an empty slot and lower the count.
    EXPECT_EQ(list.Remove(nullptr), -1);
    EXPECT_EQ(list.GetCount(), 1u);
    EXPECT_EQ(Walk(list), (std::vector<PLAYER*>{&a}));
}

TEST(PlayerList, FindByIdKeepsTheWalk)
{
    PLAYER a(10, ""), b(20, ""), c(30, ""), twin(20, "");
    PLAYER_LIST list(5);
    ASSERT_EQ(list.Add(&a), 0);
    ASSERT_EQ(list.Add(&b), 1);
    ASSERT_EQ(list.Add(&c), 2);
    ASSERT_EQ(list.Add(&twin), 3);

    struct Case { uint32_t id; PLAYER* expected; };
    const Case cases[] = {{10, &a}, {20, &b} /* first in slot order */, {30, &c}, {40, nullptr}, {0, nullptr}};

    EXPECT_EQ(list.First(), &a);
    for (const Case& k : cases) EXPECT_EQ(list.FindById(k.id), k.expected) << "id " << k.id;
    EXPECT_EQ(list.Next(), &b);     // the walk goes on where it was
    EXPECT_EQ(list.FindById(30), &c);
    EXPECT_EQ(list.Next(), &c);
    EXPECT_EQ(list.Next(), &twin);
    EXPECT_EQ(list.Next(), nullptr);
    EXPECT_EQ(list.FindById(10), &a);
    EXPECT_EQ(list.Next(), nullptr); // still at the end
}

TEST(PlayerList, WithoutArrayEverythingRefuses)
{
    // A capacity the array cannot count leaves the list invalid, not broken.
    PLAYER a(1, "");
    PLAYER_LIST list(0x80000000u);
    EXPECT_FALSE(list.IsValid());
    EXPECT_EQ(list.Add(&a), -1);
    EXPECT_EQ(list.Remove(&a), -1);
    EXPECT_EQ(list.First(), nullptr);
    EXPECT_EQ(list.Next(), nullptr);
    EXPECT_EQ(list.FindById(1), nullptr);
    EXPECT_EQ(list.GetCount(), 0u);

    PLAYER_LIST empty(0);           // capacity 0 is a valid, always full list
    EXPECT_TRUE(empty.IsValid());
    EXPECT_EQ(empty.Add(&a), -1);
}

TEST(PlayerList, DestructionLeavesPlayersAndFreesItsArray)
{
    const uint32_t before = testsupport::TrackedBlocks();
    PLAYER* p = KNEW PLAYER(4, "");
    ASSERT_NE(p, nullptr);
    {
        PLAYER_LIST list(4);
        ASSERT_EQ(list.Add(p), 0);
    }
    EXPECT_EQ(p->GetId(), 4u);      // still alive: the list did not own it
    delete p;
    EXPECT_EQ(testsupport::TrackedBlocks(), before);
}

} // namespace
