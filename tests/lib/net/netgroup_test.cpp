/*
 * Tests the group handler: each new group gets the lowest free id, an unnamed one gets a default
 * name and a long name is cut, a full handler refuses more groups, members are added and removed
 * by group id, and lookups keep a walk's place.
 */
#include "netgroup.h"

#include <gtest/gtest.h>

#include <string>

#include "libtest.h"

// Registers the library's test environment with gtest before any test runs.
static auto* const env = testing::AddGlobalTestEnvironment(new testsupport::LibEnvironment);

namespace {

TEST(NetGroup, GroupsGetIdsAndNamesAndAFullHandlerGivesTheIdBack) {
    NET_GROUP_HANDLER h(2);
    ASSERT_EQ(h.IsReady(), 1);
    NET_GROUP* a = h.CreateGroup(nullptr, 0, 0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetId(), 1u);
    EXPECT_STREQ(a->GetName(), "<common talk>");
    // Forty characters go in and the first 31 come back.
    std::string longName(40, 'g');
    NET_GROUP* b = h.CreateGroup(longName.c_str(), 3, 0);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetId(), 2u);
    NET_GROUP_INFO info;
    b->GetInfo(&info);
    EXPECT_EQ(std::string(info.name), std::string(31, 'g'));
    EXPECT_EQ(info.kind, 3);
    EXPECT_EQ(info.flags, 1u | 0x200u);
    // A handler made with room for 2 refuses a third group with nullptr.
    EXPECT_EQ(h.CreateGroup("third", 0, 0), nullptr);
    ASSERT_EQ(h.RemoveGroupById(2, 1), 0);
    NET_GROUP* c = h.CreateGroup("third", 0, 0);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetId(), 2u);  // a deleted group's id comes back
}

TEST(NetGroup, MembersAreAddedFoundAndRemoved) {
    NET_GROUP_HANDLER h(4);
    NET_GROUP* g = h.CreateGroup("crew", 0, 0);
    EXPECT_NE(h.AddMemberTo(g->GetId(), 3), nullptr);
    EXPECT_NE(h.AddMemberTo(g->GetId(), 4), nullptr);
    EXPECT_EQ(h.AddMemberTo(99, 4), nullptr);
    EXPECT_EQ(g->First()->GetUserId(), 3u);
    EXPECT_EQ(g->Next()->GetUserId(), 4u);
    EXPECT_EQ(g->Next(), nullptr);
    EXPECT_EQ(h.RemoveMemberFrom(g->GetId(), 3), 0);
    // The same member removed twice fails the second time.
    EXPECT_EQ(h.RemoveMemberFrom(g->GetId(), 3), -1);
    EXPECT_EQ(h.RemoveMemberFrom(99, 4), -1);
    EXPECT_EQ(g->First()->GetUserId(), 4u);
}

TEST(NetGroup, FindGroupLeavesAWalkWhereItWas) {
    NET_GROUP_HANDLER h(4);
    NET_GROUP* a = h.CreateGroup("a", 0, 0);
    NET_GROUP* b = h.CreateGroup("b", 0, 0);
    NET_GROUP* c = h.CreateGroup("c", 0, 0);
    EXPECT_EQ(h.First(), a);
    EXPECT_EQ(h.FindGroup(c->GetId()), c);
    // The lookup in between did not move the walk, so it goes on from a.
    EXPECT_EQ(h.Next(), b);
    EXPECT_EQ(h.FindGroup(42), nullptr);
    EXPECT_EQ(h.Next(), c);
    // A group taken out without deleting it stays the caller's.
    EXPECT_EQ(h.RemoveGroup(b, 0), 0);
    EXPECT_EQ(h.IndexOf(b), -1);
    delete b;
}

} // namespace
