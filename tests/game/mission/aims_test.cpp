/*
 * Exercises mission aims: events such as a destroyed unit, an owner change, a reached cell or a
 * collected item mark matching active aims as fulfilled, and CheckPoints later books their points
 * and decides won or lost. Each test fills an AIM_BLOCK, hands it to a REACHEVENT with SetAims and
 * then checks the returned counts, the per-player totals, the time sum and the log lines. A test
 * clock starting at 5000 fixes the start tick, and one test moves it across the 32-bit wrap. The
 * aim state also goes out and back through a save record and through a block file, and both must
 * survive the round trip unchanged.
 */
#include "aims.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "libtest.h"
#include "ptime.h"
#include "testsupport.h"

namespace {

auto* const g_env = testing::AddGlobalTestEnvironment(new testsupport::LibEnvironment);

// Builds an active aim of the given kind. Every field not set here keeps its default, so the tests
// set time, cells or item tags by hand.
MISSION_AIM Aim(uint32_t kind, uint32_t effect, uint32_t unitTag, int16_t points, int16_t player)
{
    MISSION_AIM a;
    a.state = AIM_ACTIVE | kind;
    a.effect = effect;
    a.unitTag = unitTag;
    a.points = points;
    a.player = player;
    return a;
}

class AimsTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The clock is set before Init so the start tick recorded is 5000, which the save test
        // reads back.
        plat::UseTestClock(5000);
        events.Init();
        events.SetAims(&block);
        // The log is cleared so Logged only sees lines written by the current test.
        testsupport::ClearLog();
    }
    void TearDown() override { plat::UseRealClock(); }

    AIM_BLOCK block;
    REACHEVENT events;
};

TEST_F(AimsTest, TwoAimsFulfilledBeforeOneCheckCountInAimOrder)
{
    block.aims[0] = Aim(AIM_UNIT_DESTROYED, AIM_EFFECT_WON | AIM_EFFECT_POSITIVE, 7, 10, 0);
    block.aims[1] = Aim(AIM_UNIT_DESTROYED, AIM_EFFECT_POSITIVE, 7, 5, 0);
    // UnitDestroyed returns how many aims the event matched: both aims want tag 7.
    EXPECT_EQ(2, events.UnitDestroyed(7));
    // Fulfilled but still active until the check.
    EXPECT_EQ(AIM_ACTIVE | AIM_FULFILLED | AIM_UNIT_DESTROYED, block.aims[0].state);

    // The first wins at once; the second waits for the following check.
    EXPECT_EQ(1, events.CheckPoints());
    EXPECT_EQ(10, events.GetPositive(0));
    EXPECT_EQ(0u, block.aims[0].state & AIM_ACTIVE);
    EXPECT_NE(0u, block.aims[1].state & AIM_ACTIVE);
    EXPECT_TRUE(testsupport::Logged(LOG_INFO, "AIM: AddPoints - POS: plr 0 pts 10 = total 10"));

    EXPECT_EQ(0, events.CheckPoints());
    // The next check books the remaining 5, giving 10 + 5 = 15, and returns 0 since that aim
    // decides nothing.
    EXPECT_EQ(15, events.GetPositive(0));
    EXPECT_EQ(0u, block.aims[1].state & AIM_ACTIVE);
    // Counted once only.
    EXPECT_EQ(0, events.CheckPoints());
    EXPECT_EQ(15, events.GetPositive(0));
    // No aim is still active, so the same event matches nothing.
    EXPECT_EQ(0, events.UnitDestroyed(7));
}

TEST_F(AimsTest, PointsAndTimeWithoutWinOrLoss)
{
    block.aims[3] = Aim(AIM_OWNER_CHANGED, AIM_EFFECT_NEGATIVE | AIM_EFFECT_TIME, 9, 4, 2);
    // Only the low 16 bits count, so 0x10005 adds 5 to the time sum.
    block.aims[3].time = 0x10005;  // only the low 16 bits count
    EXPECT_EQ(0, events.OwnerChange(9, 1));  // the aim wants player 2
    EXPECT_EQ(1, events.OwnerChange(9, 2));
    EXPECT_EQ(0, events.CheckPoints());
    EXPECT_EQ(4, events.GetNegative(2));
    EXPECT_EQ(5, events.GetTimeSum());
    // The negative-points line ends with a trailing space, and the match must be exact.
    EXPECT_TRUE(testsupport::Logged(LOG_INFO, "AIM: AddPoints - NEG: plr 2 pts 4 = total 4 "));
    EXPECT_TRUE(testsupport::Logged(LOG_INFO, "AIM: Nr: 3, Tag: 9 owner change to 2"));
}

// With a limit of 20, points of 19 and then 1 reach it on the second check. A positive limit
// returns the player number plus one, for example 7 gives 8, and a negative limit returns the same
// number negated, for example 2 gives -3. Positive points against a negative limit decide nothing.
TEST_F(AimsTest, LimitsDecideForTheFirstPlayerAtALimit)
{
    struct Case {
        int player;
        uint32_t limitFlag;
        uint32_t effect;
        int16_t expect;
    };
    const Case cases[] = {
        {0, AIM_LIMIT_POSITIVE, AIM_EFFECT_POSITIVE, 1},
        {2, AIM_LIMIT_NEGATIVE, AIM_EFFECT_NEGATIVE, -3},
        {7, AIM_LIMIT_POSITIVE, AIM_EFFECT_POSITIVE, 8},
        {7, AIM_LIMIT_NEGATIVE, AIM_EFFECT_NEGATIVE, -8},
        {4, AIM_LIMIT_NEGATIVE, AIM_EFFECT_POSITIVE, 0},  // points on the other total
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.player);
        // Block and events are rebuilt for each case, so no totals or fulfilled states carry over.
        block = AIM_BLOCK{};
        events.Init();
        events.SetAims(&block);
        block.limits[c.player].flags = c.limitFlag;
        block.limits[c.player].positive = 20;
        block.limits[c.player].negative = 20;
        block.aims[0] = Aim(AIM_UNIT_DESTROYED, c.effect, 1, 19, static_cast<int16_t>(c.player));
        block.aims[1] = Aim(AIM_UNIT_DESTROYED, c.effect, 2, 1, static_cast<int16_t>(c.player));
        events.UnitDestroyed(1);
        EXPECT_EQ(0, events.CheckPoints());  // 19 of 20
        events.UnitDestroyed(2);
        EXPECT_EQ(c.expect, events.CheckPoints());
    }
}

TEST_F(AimsTest, ReachAimWithTagZeroTakesAnyUnitOfItsPlayer)
{
    // Tag 0 accepts any unit of the aim's player, while aim 1 still needs tag 55, so unit 77
    // fulfils only aim 0.
    block.aims[0] = Aim(AIM_UNIT_REACHED, AIM_EFFECT_WON, 0, 0, 1);
    block.aims[0].cellX = 12;
    block.aims[0].cellY = 30;
    block.aims[1] = Aim(AIM_UNIT_REACHED, AIM_EFFECT_LOST, 55, 0, 1);
    block.aims[1].cellX = 12;
    block.aims[1].cellY = 30;
    EXPECT_EQ(0, events.UnitReachedPos(77, 0, 12, 30));  // wrong player
    EXPECT_EQ(0, events.UnitReachedPos(77, 1, 12, 29));  // wrong cell
    EXPECT_EQ(1, events.UnitReachedPos(77, 1, 12, 30));  // any unit of player 1; not tag 55
    EXPECT_TRUE(testsupport::Logged(LOG_INFO, "AIM: Nr: 0, Tag: 77 reached pos 12:30."));
    EXPECT_EQ(1, events.CheckPoints());
}

TEST_F(AimsTest, CollectAims)
{
    block.aims[0] = Aim(AIM_ITEM_COLLECTED, AIM_EFFECT_POSITIVE, 5, 3, 0);
    block.aims[0].itemTag = -1;  // any item, by a unit of player 0
    block.aims[1] = Aim(AIM_ITEM_COLLECTED, AIM_EFFECT_POSITIVE, 5, 4, 0);
    block.aims[1].itemTag = 200;
    EXPECT_EQ(0, events.UnitCollectItem(6, 200, 0));  // another unit
    EXPECT_EQ(1, events.UnitCollectItem(5, 100, 0));
    // A fulfilled aim stays active until the check, so aim 0 matches again, yet its points are
    // booked once: 3 + 4 = 7.
    EXPECT_EQ(2, events.UnitCollectItem(5, 200, 0));  // both match now (the first again)
    EXPECT_EQ(0, events.CheckPoints());
    EXPECT_EQ(7, events.GetPositive(0));
}

TEST_F(AimsTest, PlayersOutsideTheTableAddNothing)
{
    // Players 8, -1 and 300 all lie outside the eight-entry table, so neither total of any player
    // moves.
    for (int16_t player : {int16_t(8), int16_t(-1), int16_t(300)}) {
        MISSION_AIM a = Aim(AIM_UNIT_DESTROYED, AIM_EFFECT_POSITIVE | AIM_EFFECT_NEGATIVE, 1, 5, player);
        events.AddPoints(&a);
    }
    for (int p = 0; p < 8; ++p) {
        EXPECT_EQ(0, events.GetPositive(p));
        EXPECT_EQ(0, events.GetNegative(p));
    }
}

TEST_F(AimsTest, DisabledStillMarksButDecidesNothing)
{
    block.aims[0] = Aim(AIM_UNIT_DESTROYED, AIM_EFFECT_LOST, 3, 0, 0);
    events.Disable();
    // While disabled, events still mark aims fulfilled, but no check decides anything.
    EXPECT_EQ(1, events.UnitDestroyed(3));
    EXPECT_NE(0u, block.aims[0].state & AIM_FULFILLED);
    EXPECT_EQ(0, events.CheckPoints());
}

TEST_F(AimsTest, TimedAimAcrossTheTickWrap)
{
    // Reset takes its start tick from the clock, here 256 ticks before the 32-bit counter wraps.
    plat::UseTestClock(0xFFFFFF00u);
    events.Reset();
    MISSION_AIM a = Aim(0, AIM_EFFECT_WON | AIM_EFFECT_POSITIVE, 0, 2, 1);
    // For kind 0 the item tag holds the delay in ticks.
    a.itemTag = 1000;  // the delay
    EXPECT_EQ(0, events.CheckTimeAim(&a));
    plat::AdvanceTestClock(1000);  // the counter has wrapped; exactly the delay has passed
    // After exactly the delay nothing happens yet, so the aim is due only once more than the delay
    // has passed, even across the wrap.
    EXPECT_EQ(0, events.CheckTimeAim(&a));
    EXPECT_NE(0u, a.state & AIM_ACTIVE);
    plat::AdvanceTestClock(1);
    EXPECT_EQ(1, events.CheckTimeAim(&a));
    EXPECT_EQ(0u, a.state & AIM_ACTIVE);
    EXPECT_EQ(2, events.GetPositive(1));

    MISSION_AIM lost = Aim(0, AIM_EFFECT_LOST, 0, 0, 0);
    lost.itemTag = 0;
    // A lost aim with zero delay is already due and returns -1.
    EXPECT_EQ(-1, events.CheckTimeAim(&lost));
}

TEST_F(AimsTest, SaveRecordKeepsTotalsStateAndBlock)
{
    block.aims[0] = Aim(AIM_UNIT_DESTROYED, AIM_EFFECT_POSITIVE | AIM_EFFECT_TIME, 1, 6, 3);
    block.aims[0].time = 40;
    block.aims[1] = Aim(AIM_UNIT_DESTROYED, AIM_EFFECT_NEGATIVE, 2, 9, 5);
    block.aims[2] = Aim(AIM_UNIT_DESTROYED, AIM_EFFECT_WON, 3, 0, 0);
    events.UnitDestroyed(1);
    events.UnitDestroyed(2);
    events.CheckPoints();
    events.UnitDestroyed(3);  // fulfilled, not yet checked
    events.Disable();

    // The record is filled with 0xAA and one byte too few is refused first, so a short buffer
    // cannot be half written.
    std::vector<uint8_t> record(AIM_SAVE_RECORD_SIZE, 0xAA);
    ASSERT_EQ(-1, events.GetSaveData(record.data(), record.size() - 1));
    ASSERT_EQ(0, events.GetSaveData(record.data(), record.size()));
    EXPECT_EQ(6, record[0x06]);    // positive total of player 3
    EXPECT_EQ(9, record[0x1A]);    // negative total of player 5
    EXPECT_EQ(0x88, record[0x20]); // start tick 5000 = 0x1388
    EXPECT_EQ(1, record[0x24]);    // disabled
    EXPECT_EQ(40, record[0x26]);   // time sum

    AIM_BLOCK restoredBlock;
    REACHEVENT restored;
    // SetSaveData refuses the record when no block has been set to take the aim states.
    EXPECT_EQ(-1, restored.SetSaveData(record.data(), record.size()));  // nowhere to put the aims
    restored.SetAims(&restoredBlock);
    ASSERT_EQ(0, restored.SetSaveData(record.data(), record.size()));
    EXPECT_EQ(6, restored.GetPositive(3));
    EXPECT_EQ(9, restored.GetNegative(5));
    EXPECT_EQ(40, restored.GetTimeSum());
    EXPECT_EQ(5000u, restored.GetStartTick());
    EXPECT_EQ(1, restored.IsDisabled());
    EXPECT_EQ(block.aims[2].state, restoredBlock.aims[2].state);

    std::vector<uint8_t> again(AIM_SAVE_RECORD_SIZE, 0);
    ASSERT_EQ(0, restored.GetSaveData(again.data(), again.size()));
    // The second record starts zeroed, so equality shows GetSaveData writes every byte and the
    // restore loses nothing.
    EXPECT_EQ(record, again);
}

TEST_F(AimsTest, BlockFiles)
{
    testsupport::TempDir tmp;
    block.aims[4] = Aim(AIM_UNIT_REACHED, AIM_EFFECT_WON, 0, 3, 2);
    block.limits[6].positive = 77;
    const std::string name = tmp.file("aims.bin");
    ASSERT_EQ(0, events.Save(name.c_str()));
    // The file holds exactly one block of AIM_BLOCK_SIZE bytes.
    EXPECT_EQ(AIM_BLOCK_SIZE, testsupport::ReadFile(name).size());

    AIM_BLOCK other;
    REACHEVENT loader;
    EXPECT_EQ(-1, loader.Load(name.c_str()));  // no block
    loader.SetAims(&other);
    ASSERT_EQ(0, loader.Load(name.c_str()));
    EXPECT_EQ(block.aims[4].state, other.aims[4].state);
    EXPECT_EQ(77, other.limits[6].positive);

    // A file one byte short of a block must fail without touching the loaded block, so the 77 read
    // earlier stays.
    testsupport::WriteFile(name, std::string(AIM_BLOCK_SIZE - 1, '\0'));
    testsupport::ClearLog();
    EXPECT_EQ(-1, loader.Load(name.c_str()));
    EXPECT_TRUE(testsupport::Logged(LOG_ERROR, "Mission: Load failed."));
    EXPECT_EQ(77, other.limits[6].positive);  // a short file changes nothing
}

} // namespace
