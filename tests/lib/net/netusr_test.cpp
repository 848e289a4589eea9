/*
 * Tests the table that gives users numbered entries. The tests assign users to the table, read
 * their ids back and remove them again. They show that the lowest free id is handed out first,
 * that a full table refuses the next user, and that names and fields are cut to fit their fields.
 * Entries are also encoded to a fixed-size byte form and decoded from it, without reading past
 * their fields.
 */
#include "netusr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "libtest.h"

static auto* const env = testing::AddGlobalTestEnvironment(new testsupport::LibEnvironment);

namespace {

// A zeroed user with a mutex of its own; each test deletes the mutexes it made before freeing the
// table.
NET_USER MakeUser() {
    NET_USER u{};
    u.mutex = MUTX_Create(0);
    return u;
}

TEST(NetUsr, IdsAreHandedOutLowestFirstAndComeBack) {
    ADDR_SYSTEM* s = ADDRInitSystem(4, 4);
    ASSERT_NE(s, nullptr);
    NET_USER u[4] = {MakeUser(), MakeUser(), MakeUser(), MakeUser()};
    for (int i = 0; i < 3; ++i) ASSERT_EQ(ADDR_AssignUser(s, &u[i], "x", ""), 0);
    EXPECT_EQ(ADDR_GetUserId(s, &u[0]), 1u);
    EXPECT_EQ(ADDR_GetUserId(s, &u[2]), 3u);
    EXPECT_EQ(ADDR_GetUserId(s, &u[3]), NET_ID_NONE);
    // Removing the second user frees id 2, so the next assignment takes 2 rather than 4.
    ADDR_RemoveUserEntry(s, &u[1]);
    EXPECT_EQ(s->inUse, 2u);
    ASSERT_EQ(ADDR_AssignUser(s, &u[3], "y", ""), 0);
    EXPECT_EQ(ADDR_GetUserId(s, &u[3]), 2u);
    for (NET_USER& x : u) MUTX_Delete(x.mutex);
    ADDR_FreeSystem(s);
}

TEST(NetUsr, FullTableRefusesTheNextUser) {
    ADDR_SYSTEM* s = ADDRInitSystem(1, 1);
    NET_USER a = MakeUser(), b = MakeUser();
    EXPECT_EQ(ADDR_AssignUser(s, &a, "a", ""), 0);
    // With room for one, the second assignment returns 1 and leaves the user without an entry.
    EXPECT_EQ(ADDR_AssignUser(s, &b, "b", ""), 1);
    EXPECT_EQ(b.adr, nullptr);
    USRADR outside{};
    EXPECT_EQ(ADDR_RemoveEntry(s, &outside), -1);
    MUTX_Delete(a.mutex);
    MUTX_Delete(b.mutex);
    ADDR_FreeSystem(s);
}

TEST(NetUsr, NamesAndFieldsAreCutToTheirFields) {
    USRADR e{};
    std::string n31(31, 'n'), n40(40, 'm');
    ADDR_FillEntry(&e, n31.c_str(), "1234567", 5);
    EXPECT_EQ(std::string(e.name), n31);
    EXPECT_STREQ(e.field, "1234567");
    // The 40-character name keeps its first 31 characters and the 9-character field keeps 7; the
    // 31-character name above shows that 31 still fits whole.
    ADDR_FillEntry(&e, n40.c_str(), "123456789", 5);
    EXPECT_EQ(std::string(e.name), std::string(31, 'm'));
    EXPECT_STREQ(e.field, "1234567");
    EXPECT_EQ(e.flags, 1u);
}

TEST(NetUsr, DecodingAnUnterminatedEntryStaysInsideItsFields) {
    uint8_t raw[USRADR_SIZE + 8];
    std::memset(raw, 'A', sizeof(raw));  // no terminator anywhere, and bytes beyond the entry
    // The id's four bytes are 7, 0, 0, 0, which decode to 7, so the lowest byte comes first.
    raw[0] = 7;
    raw[1] = raw[2] = raw[3] = 0;
    USRADR e;
    USRADR_Decode(raw, &e);
    EXPECT_EQ(e.id, 7u);
    EXPECT_EQ(std::string(e.name), std::string(31, 'A'));
    EXPECT_EQ(std::string(e.field), std::string(7, 'A'));
    USRADR back{};
    ADDR_FillEntry(&back, "olga", "-", 3);
    uint8_t wire[USRADR_SIZE];
    USRADR_Encode(back, wire);
    USRADR_Decode(wire, &e);
    EXPECT_EQ(e.id, 3u);
    EXPECT_STREQ(e.name, "olga");
    EXPECT_STREQ(e.field, "-");
    EXPECT_EQ(e.flags, 1u);
}

} // namespace
