/*
 * Tests the diplomacy table, the player record and the player controller. DIPLOMACY holds an
 * n-by-n byte matrix of relations that Set keeps symmetric, reads any pair outside the table as
 * neutral and saves as a two-byte little-endian n followed by the matrix. SK_PLAYER keeps a flag
 * word and an opfire count that SaveState and RestoreState move through an 8-byte record.
 * PLAYER_CTRL holds players in numbered slots, changes their mission state in bulk, counts turns
 * and tags units player by player.
 */
#include "skplayer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "libtest.h"
#include "unit.h"
#include "unitlist.h"

namespace {
testing::Environment* const g_env = testing::AddGlobalTestEnvironment(new testsupport::LibEnvironment);

// ---- DIPLOMACY --------------------------------------------------------------------------------

TEST(Diplomacy, FreshTableIsOwnFriendAndNeutralElsewhere)
{
    DIPLOMACY d(8);
    ASSERT_TRUE(d.IsInitialised());
    // A fresh table has each player friends with itself and neutral towards every other.
    EXPECT_EQ(1, d.IsFriend(3, 3));
    EXPECT_EQ(0, d.IsFriend(3, 4));
    EXPECT_EQ(DIPLO_NEUTRAL, d.Get(3, 4));
    EXPECT_EQ(1, d.IsNotFriend(3, 4));
}

TEST(Diplomacy, OutsideTheTableIsNeutralAndSetIgnoresIt)
{
    DIPLOMACY d(8);
    // Indexes at 8 or below 0 on either side, up to the int16 extremes.
    struct Case { int16_t a, b; } cases[] = {{8, 0}, {-1, 3}, {0, 8}, {3, -1}, {-32768, 32767}};
    for (const Case& c : cases) {
        EXPECT_EQ(DIPLO_NEUTRAL, d.Get(c.a, c.b)) << c.a << "," << c.b;
        // Set on these pairs must write nothing, which the saved matrix below confirms.
        d.Set(c.a, c.b, DIPLO_HOSTILE);
    }
    std::vector<uint8_t> rec(66);
    ASSERT_EQ(0, d.Save(rec.data(), rec.size()));
    // Diagonal entries (i % 9 == 0 in an 8x8 matrix) hold 4 and all others 1, exactly as in a
    // fresh table.
    for (int i = 0; i < 64; ++i) EXPECT_EQ((i % 9 == 0) ? 4 : 1, rec[2 + i]) << i;
}

TEST(Diplomacy, SetIsSymmetric)
{
    DIPLOMACY d(8);
    d.SetHostile(2, 5);
    EXPECT_EQ(DIPLO_HOSTILE, d.Get(2, 5));
    EXPECT_EQ(DIPLO_HOSTILE, d.Get(5, 2));
    EXPECT_EQ(1, d.IsNotFriend(2, 5));
    EXPECT_EQ(1, d.IsNotFriend(5, 2));
    d.SetFriends(1, 6);
    EXPECT_EQ(1, d.IsFriend(6, 1));
    // A player can be made hostile to itself; nothing else changes.
    d.SetHostile(4, 4);
    EXPECT_EQ(0, d.IsFriend(4, 4));
}

TEST(Diplomacy, FreshSaveIs66BytesWithFriendsOnTheDiagonal)
{
    DIPLOMACY d(8);
    // Two bytes for n plus 8 * 8 matrix bytes make 66.
    EXPECT_EQ(66u, d.GetRecordSize());
    // The buffer is two bytes longer than needed and filled with 0xEE to show Save writes nothing
    // past the record.
    std::vector<uint8_t> rec(68, 0xEE);
    ASSERT_EQ(0, d.Save(rec.data(), rec.size()));
    EXPECT_EQ(0x08, rec[0]);
    EXPECT_EQ(0x00, rec[1]);
    for (int off = 2; off < 66; ++off) EXPECT_EQ((off - 2) % 9 == 0 ? 4 : 1, rec[off]) << "offset " << off;
    EXPECT_EQ(0xEE, rec[66]);  // nothing beyond the record
    // One byte short of the record is refused.
    EXPECT_EQ(-1, d.Save(rec.data(), 65));
}

TEST(Diplomacy, MatrixBytesAreInMemoryOrder)
{
    DIPLOMACY d(8);
    // Any byte value can be stored, not only the named relations.
    d.Set(2, 5, 0x08);
    d.Set(1, 0, 0x04);
    std::vector<uint8_t> rec(66);
    ASSERT_EQ(0, d.Save(rec.data(), rec.size()));
    // Entry (a, b) lands at 2 + a + b * 8 and its mirror at 2 + b + a * 8, since Set writes both.
    EXPECT_EQ(8, rec[2 + 2 + 5 * 8]);
    EXPECT_EQ(8, rec[2 + 5 + 2 * 8]);
    EXPECT_EQ(4, rec[2 + 1 + 0 * 8]);
}

TEST(Diplomacy, RestoreRoundTripsByteForByte)
{
    DIPLOMACY a(8);
    a.SetHostile(0, 1);
    a.SetFriends(2, 3);
    a.Set(6, 7, 0x55);
    std::vector<uint8_t> first(68, 0), second(68, 0);
    ASSERT_EQ(0, a.Save(first.data(), first.size()));
    DIPLOMACY b(8);
    ASSERT_EQ(0, b.Restore(first.data(), first.size()));
    ASSERT_EQ(0, b.Save(second.data(), second.size()));
    // Save after Restore reproduces the first record byte for byte, including the raw 0x55.
    EXPECT_EQ(first, second);
}

TEST(Diplomacy, RestoreRefusesBadSizesAndLeavesTheTable)
{
    struct Case { int16_t n; size_t size; const char* why; } cases[] = {
        {9, 68, "larger than the table"},
        {0, 68, "empty"},
        {-1, 68, "negative"},
        {-32768, 68, "most negative"},
        {8, 65, "record shorter than its matrix"},
        {8, 1, "no room for n"},
    };
    for (const Case& c : cases) {
        // Each case starts with (1, 2) hostile, so a partly applied restore would show.
        DIPLOMACY d(8);
        d.SetHostile(1, 2);
        std::vector<uint8_t> rec(68, 4);
        // n goes little-endian into the first two bytes; every other byte is 4.
        rec[0] = uint8_t(uint16_t(c.n) & 0xFF);
        rec[1] = uint8_t(uint16_t(c.n) >> 8);
        EXPECT_EQ(-1, d.Restore(rec.data(), c.size)) << c.why;
        EXPECT_EQ(DIPLO_HOSTILE, d.Get(1, 2)) << c.why;
        // With the buffer all 4s, (0, 3) still neutral shows that no matrix byte was copied.
        EXPECT_EQ(DIPLO_NEUTRAL, d.Get(0, 3)) << c.why;
    }
    DIPLOMACY d(8);
    EXPECT_EQ(-1, d.Restore(nullptr, 66));
}

TEST(Diplomacy, SmallerStoredTableKeepsEachPairsRelation)
{
    // A 3-player table: (0,2) hostile, (1,1) hostile.
    std::vector<uint8_t> rec = {3, 0, 4, 1, 8, 1, 8, 1, 8, 1, 4};
    DIPLOMACY d(8);
    d.SetHostile(6, 7);
    // Restoring a 3-player record into an 8-player table replaces only the top-left 3x3 corner;
    // its rows 4 1 8, 1 8 1, 8 1 4 give 8 for the hostile pairs and 4 for friends.
    ASSERT_EQ(0, d.Restore(rec.data(), rec.size()));
    EXPECT_EQ(DIPLO_HOSTILE, d.Get(0, 2));
    EXPECT_EQ(DIPLO_HOSTILE, d.Get(2, 0));
    EXPECT_EQ(DIPLO_HOSTILE, d.Get(1, 1));
    EXPECT_EQ(DIPLO_FRIENDS, d.Get(2, 2));
    EXPECT_EQ(DIPLO_NEUTRAL, d.Get(0, 1));
    EXPECT_EQ(DIPLO_HOSTILE, d.Get(6, 7));  // outside the stored corner: unchanged
}

TEST(Diplomacy, LogTableWritesFriendRows)
{
    testsupport::ClearLog();
    DIPLOMACY d(3);
    d.SetFriends(0, 2);
    d.LogTable();
    EXPECT_TRUE(testsupport::Logged(LOG_INFO, "----- DIPLOMACY TABLE: ----- "));
    // One header line plus one row per player; F marks friends and X anything else, so with (0, 2)
    // friends row 0 reads FXF.
    ASSERT_EQ(4, testsupport::LoggedCount());
    EXPECT_NE(nullptr, strstr(testsupport::LoggedLine(1), "FXF"));
    EXPECT_NE(nullptr, strstr(testsupport::LoggedLine(2), "XFX"));
    EXPECT_NE(nullptr, strstr(testsupport::LoggedLine(3), "FXF"));
}

// ---- SK_PLAYER --------------------------------------------------------------------------------

TEST(SkPlayer, FlagsAreTheBaseFlagWordBits)
{
    SK_PLAYER p;
    ASSERT_TRUE(p.IsInitialised());
    ASSERT_NE(nullptr, p.GetUnitList());
    EXPECT_EQ(0u, p.GetId());
    p.SetComputer();
    p.SetActive();
    p.SetLost();
    // Computer, active and lost set bits 0x1, 0x2 and 0x4, so clearing active leaves 0x5.
    EXPECT_EQ(0x7u, p.GetFlagWord());
    p.ClearActive();
    EXPECT_EQ(0x5u, p.GetFlagWord());
    // ClearFlag4 clears the 0x4 bit that SetLost set.
    p.ClearFlag4();
    p.ClearComputer();
    EXPECT_EQ(0u, p.GetFlagWord());
}

TEST(SkPlayer, OpfireCount)
{
    SK_PLAYER p;
    EXPECT_EQ(0, p.HasOpfireUnits());
    p.AddOpfireUnit();
    EXPECT_EQ(1, p.HasOpfireUnits());
    p.RemoveOpfireUnit();
    // Removing past zero drives the count to -1; HasOpfireUnits reports only a positive count.
    p.RemoveOpfireUnit();
    EXPECT_EQ(-1, p.GetOpfireCount());
    EXPECT_EQ(0, p.HasOpfireUnits());
    p.ResetOpfireCount();
    EXPECT_EQ(0, p.GetOpfireCount());
}

TEST(SkPlayer, SaveRecordLayoutAndRoundTrip)
{
    SK_PLAYER p;
    p.AddOpfireUnit();
    p.AddOpfireUnit();
    p.SetActive();
    p.SetLost();
    // Bytes 2 and 3 hold 0xBB and 0xCC, which SaveState must leave as they are.
    uint8_t rec[8] = {0xAA, 0xAA, 0xBB, 0xCC, 0xAA, 0xAA, 0xAA, 0xAA};
    ASSERT_EQ(0, p.SaveState(rec, sizeof rec));
    // Bytes 0 and 1 hold the opfire count and bytes 4 to 7 the flag word, both little-endian:
    // count 2 and flags 0x2 | 0x4 = 6.
    const uint8_t expected[8] = {2, 0, 0xBB, 0xCC, 6, 0, 0, 0};
    EXPECT_EQ(0, memcmp(expected, rec, 8));

    SK_PLAYER q;
    ASSERT_EQ(0, q.RestoreState(rec, sizeof rec));
    EXPECT_EQ(2, q.GetOpfireCount());
    EXPECT_EQ(6u, q.GetFlagWord());
    // A 7-byte buffer is refused in both directions.
    EXPECT_EQ(-1, q.RestoreState(rec, 7));
    EXPECT_EQ(-1, q.SaveState(rec, 7));

    // A flag word with a bit no player has is refused and changes nothing.
    for (uint8_t bit : {uint8_t(0x08), uint8_t(0x80)}) {
        uint8_t odd[8] = {5, 0, 0, 0, uint8_t(0x01 | bit), 0, 0, 0};
        EXPECT_EQ(-1, q.RestoreState(odd, sizeof odd)) << int(bit);
        EXPECT_EQ(2, q.GetOpfireCount());
        EXPECT_EQ(6u, q.GetFlagWord());
    }
    // Byte 7 sets a high bit of the flag word, which is refused too; SKPLAYER_RecordFlags returns
    // a record's flag word, or -1 for such a record.
    uint8_t high[8] = {5, 0, 0, 0, 0x01, 0, 0, 0x10};
    EXPECT_EQ(-1, q.RestoreState(high, sizeof high));
    EXPECT_EQ(-1, SKPLAYER_RecordFlags(high, sizeof high));
    EXPECT_EQ(6, SKPLAYER_RecordFlags(expected, 8));
}

// ---- PLAYER_CTRL ------------------------------------------------------------------------------

class PlayerCtrlTest : public testing::Test {
protected:
    void SetUp() override
    {
        for (int16_t i = 0; i < SKPLAYER_SLOTS; ++i) {
            SK_PLAYER* p = new SK_PLAYER;
            p->SetIndex(uint16_t(i));
            // Add returns the slot the player went into; slots fill from 0 in order.
            ASSERT_EQ(i, ctrl.Add(p));
        }
    }
    PLAYER_CTRL ctrl;
};

TEST_F(PlayerCtrlTest, GetPlayerBySlot)
{
    EXPECT_EQ(3, ctrl.GetPlayer(3)->GetIndex());
    // Slots outside 0 to 7 give null.
    EXPECT_EQ(nullptr, ctrl.GetPlayer(8));
    EXPECT_EQ(nullptr, ctrl.GetPlayer(-1));
    EXPECT_EQ(8u, ctrl.GetCount());
    // Deleting empties the slot and lowers the count without moving later players down.
    ctrl.DeletePlayer(ctrl.GetPlayer(5));
    EXPECT_EQ(nullptr, ctrl.GetPlayer(5));
    EXPECT_EQ(7u, ctrl.GetCount());
}

TEST_F(PlayerCtrlTest, MarkComputerPlayersLeavesHumanAndNeutral)
{
    ctrl.MarkComputerPlayers();
    for (int16_t i = 0; i < SKPLAYER_SLOTS; ++i)
        EXPECT_EQ((i == 0 || i == 7) ? 0 : 1, ctrl.GetPlayer(i)->IsComputer()) << i;
}

TEST_F(PlayerCtrlTest, ResetPlayersClearsMissionState)
{
    for (int16_t i = 0; i < SKPLAYER_SLOTS; ++i) {
        SK_PLAYER* p = ctrl.GetPlayer(i);
        p->SetComputer();
        p->SetActive();
        p->SetLost();
        p->AddOpfireUnit();
    }
    // ClearAllActive takes players out of the mission but keeps their computer flag; ResetPlayers
    // then clears every flag and the opfire count.
    ctrl.ClearAllActive();
    EXPECT_EQ(0, ctrl.GetPlayer(4)->TakesPart());
    EXPECT_EQ(1, ctrl.GetPlayer(4)->IsComputer());
    ctrl.ResetPlayers();
    for (int16_t i = 0; i < SKPLAYER_SLOTS; ++i) {
        EXPECT_EQ(0u, ctrl.GetPlayer(i)->GetFlagWord());
        EXPECT_EQ(0, ctrl.GetPlayer(i)->GetOpfireCount());
    }
}

TEST_F(PlayerCtrlTest, TurnCounter)
{
    EXPECT_EQ(0, ctrl.GetCurrentIndex());
    // Each CountTurn adds one; SetCurrentIndex and ResetTurnCounter overwrite the value.
    ctrl.CountTurn();
    ctrl.CountTurn();
    EXPECT_EQ(2, ctrl.GetCurrentIndex());
    ctrl.SetCurrentIndex(40);
    EXPECT_EQ(40, ctrl.GetCurrentIndex());
    ctrl.ResetTurnCounter();
    EXPECT_EQ(0, ctrl.GetCurrentIndex());
}

TEST_F(PlayerCtrlTest, NumberAllUnitsGoesThroughThePlayersInOrder)
{
    MISSION_UNIT_RECORD rec;
    rec.type = 1;
    // Units are made for players 2, 0 and 2 and linked into their owners' lists in that order.
    UNIT* a = NewUnit(ctrl.GetPlayer(2), rec);
    UNIT* b = NewUnit(ctrl.GetPlayer(0), rec);
    UNIT* c = NewUnit(ctrl.GetPlayer(2), rec);
    ASSERT_TRUE(a && b && c);
    ctrl.GetPlayer(2)->GetUnitList()->Units().Link(a);
    ctrl.GetPlayer(0)->GetUnitList()->Units().Link(b);
    ctrl.GetPlayer(2)->GetUnitList()->Units().Link(c);
    // Numbering visits player 0 before player 2 and each list in link order, so b gets 100000, a
    // and c follow, and the next free tag, 100003, is returned.
    EXPECT_EQ(100003u, ctrl.NumberAllUnits(100000));
    EXPECT_EQ(100000u, b->GetTag());
    EXPECT_EQ(100001u, a->GetTag());
    EXPECT_EQ(100002u, c->GetTag());
}

} // namespace
