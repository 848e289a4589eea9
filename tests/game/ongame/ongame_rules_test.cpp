// Rules of mission play that each fail here when they go: defeat by the last unit's destruction,
// what a new turn refills, the owner of a collected item, the attack markers' radius, the map
// revealed as a unit moves; and the outcomes of a shot that were wrong: a player hostile to
// itself, an abandoned unit "changing" to the owner it has, a remains item's aim, and an air
// strike's entry that differed between stations.
#include "ongame.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "action.h"
#include "aims.h"
#include "gamefeld.h"
#include "gauge.h"
#include "globdata.h"
#include "hit.h"
#include "item.h"
#include "itemctrl.h"
#include "libtest.h"
#include "ongametest.h"
#include "skplayer.h"
#include "szenario.h"
#include "timing.h"
#include "unit.h"
#include "unitlist.h"
#include "unitview.h"
#include "ongameaccess.h"

namespace {
// Registers the library environment with the test framework at static initialisation; the constant
// exists only so that the call runs before main.
testing::Environment* const g_env = testing::AddGlobalTestEnvironment(new testsupport::LibEnvironment);

// The fixture adds nothing of its own. The field, controller, players, data and game, and the
// Unit, Item, Hit and AddAim helpers used below, come from the shared field fixture; Unit's
// arguments run as type, owner, cell x, cell y, tag.
class RulesFieldTest : public testsupport::OngameFieldTest {};

TEST_F(RulesFieldTest, DestroyingAPlayersLastUnitLosesTheMission)
{
    // Server() and netGame 0 make a single-station game, in which player 0 loses by having no
    // units left.
    Server();
    data.netGame = 0;
    // The fixture's far-away unit goes first: the unit destroyed here is player 0's last.
    RemoveUnit(&field, data.FindUnit(9000), &ctrl, 1);
    UNIT* last = Unit(1, 0, 5, 5, 11);
    UNIT* other = Unit(1, 0, 8, 8, 12);
    ASSERT_TRUE(last && other);
    // Destroying one of two units must not count as a defeat yet: the check has to look at what
    // remains, not at each destruction.
    game->DestroyUnit(other);
    EXPECT_FALSE(players.GetPlayer(0)->HasLost());
    game->DestroyUnit(last);
    EXPECT_TRUE(players.GetPlayer(0)->HasLost());
    // The screen's result is not public, so the test reads it through the access helper.
    EXPECT_EQ(ONGAME_RESULT_LOST, OngameTestAccess::result(game));
}

TEST_F(RulesFieldTest, ANewTurnRefillsTheOpportunityFireCount)
{
    // With every slot taking part, NextTurn hands the turn to player 1, which the assert below
    // confirms.
    for (int16_t i = 0; i < SKPLAYER_SLOTS; ++i) players.GetPlayer(i)->SetActive();
    // Two opportunity-fire units are queued for player 1 before its turn; the new turn must bring
    // its count back to 0.
    players.GetPlayer(1)->AddOpfireUnit();
    players.GetPlayer(1)->AddOpfireUnit();
    ASSERT_EQ(1, game->NextTurn(0));
    ASSERT_EQ(players.GetPlayer(1), data.currentPlayer);
    EXPECT_EQ(0, players.GetPlayer(1)->GetOpfireCount());

    // A network turn starts every player's turn at once.
    data.netGame = 1;
    // Players 0, 2 and 5 each get one unit queued; the one network start must clear all three, not
    // only the player whose turn it is.
    for (int16_t i : {0, 2, 5}) players.GetPlayer(i)->AddOpfireUnit();
    game->StartNetworkTurn(0, 0);
    for (int16_t i : {0, 2, 5}) EXPECT_EQ(0, players.GetPlayer(i)->GetOpfireCount()) << i;
}

TEST_F(RulesFieldTest, AttackMarkersCoverTheWeaponsRangeBandAndNoMore)
{
    UNIT* shooter = Unit(1, 0, 10, 10, 11);
    ASSERT_NE(nullptr, shooter);
    // The band comes from the shooter's weapon: markers must reach the maximum range, stop there,
    // and leave out cells nearer than the minimum.
    const int16_t lo = shooter->GetAction()->GetWeaponMinRange();
    const int16_t hi = shooter->GetAction()->GetWeaponMaxRange();
    ASSERT_GE(hi, 1);
    // Keeps the farthest target's coordinate, 10 + hi + 1, at 30 or less.
    ASSERT_LE(hi + 1, 20);
    // atEdge lies hi cells away along x and beyond lies hi + 1 cells away along y; with hi = 6
    // they stand at (16,10) and (10,17).
    UNIT* atEdge = Unit(1, 1, int16_t(10 + hi), 10, 12);
    UNIT* beyond = Unit(1, 1, 10, int16_t(10 + hi + 1), 13);
    ASSERT_TRUE(atEdge && beyond);
    // A cell inside the minimum exists only when lo > 1: lo = 3 puts it at (8,10), two cells away.
    // With lo of 0 or 1 no cell is too near, and that check is skipped.
    UNIT* inside = lo > 1 ? Unit(1, 1, int16_t(10 - (lo - 1)), 10, 14) : nullptr;

    // The test owns the list FindAttackCells returns and deletes it at the end.
    MAPPOS_LIST* cells = game->FindAttackCells(shooter);
    ASSERT_NE(nullptr, cells);
    auto has = [cells](int32_t cell) {
        for (int32_t i = 0; i < cells->GetSize(); ++i)
            if (cells->GetAt(i) == cell) return true;
        return false;
    };
    EXPECT_TRUE(has(atEdge->GetCell()));
    EXPECT_FALSE(has(beyond->GetCell()));
    if (inside) {
        EXPECT_FALSE(has(inside->GetCell()));
    }
    delete cells;
}

TEST_F(RulesFieldTest, FireBetweenUnitsOfOneOwnerMakesNoOneHostile)
{
    Server();
    UNIT* a = Unit(1, 0, 5, 5, 11);
    UNIT* b = Unit(1, 0, 6, 5, 12);
    ASSERT_TRUE(a && b);
    ASSERT_EQ(0, game->CanAttack(a, b));
    // Hit() builds a record from the helper's defaults, used here as a miss.
    HIT_RECORD miss = Hit();
    game->Fire(a, b, 0, 1, &miss);
    // Checked in both directions after the shot: firing on an own unit must not make its owner
    // hostile to itself.
    EXPECT_EQ(0, game->CanAttack(a, b));
    EXPECT_EQ(0, game->CanAttack(b, a));
}

TEST_F(RulesFieldTest, AShotAtAnAbandonedUnitChangesNoOwner)
{
    Server();
    UNIT* shooter = Unit(1, 0, 5, 5, 11);
    UNIT* wreck = Unit(1, SKPLAYER_NEUTRAL, 6, 5, 12);
    ASSERT_TRUE(shooter && wreck);
    ASSERT_EQ(0, wreck->GetAction()->GetCrew());
    // The aim waits for unit 12's owner to become the neutral player, which is the owner it
    // already has.
    MISSION_AIM* aim = AddAim(AIM_OWNER_CHANGED, 12, SKPLAYER_NEUTRAL);
    HIT_RECORD miss = Hit();
    game->Fire(shooter, wreck, 0, 1, &miss);
    // The shot changes no owner, so the aim must stay open and the owner stay neutral.
    EXPECT_FALSE(aim->state & AIM_FULFILLED);
    EXPECT_EQ(players.GetPlayer(SKPLAYER_NEUTRAL), wreck->GetOwner());
}

TEST_F(RulesFieldTest, RemainsDestroyedReportTheWreckTag)
{
    Server();
    UNIT* shooter = Unit(1, 0, 5, 5, 11);
    ITEM_BASE* remains = Item(1, 1, 6, 5, 200001);
    ASSERT_TRUE(shooter && remains && remains->GetView());
    // The wreck tag goes on the item's view, and the aim waits for a unit destroyed under that
    // tag.
    remains->GetView()->SetTag(ONGAME_WRECK_VIEW_TAG);
    MISSION_AIM* aim = AddAim(AIM_UNIT_DESTROYED, ONGAME_WRECK_VIEW_TAG, 0);
    HIT_RECORD kill = Hit(DAMAGE_FRAME, 100000000);
    game->FireAtItem(shooter, remains, 0, &kill);
    // The remains leave the data, and their destruction fulfils the aim through the wreck tag.
    EXPECT_EQ(nullptr, data.FindItem(200001));
    EXPECT_TRUE(aim->state & AIM_FULFILLED);
}

// Every station flies the same strike although their random numbers differ.
TEST_F(RulesFieldTest, AnAirStrikesEntryIsTheSameWhateverTheStationsRandomNumbers)
{
    UNIT* aircraft = Unit(30, 0, 0, 0, 81);
    UNIT* target = Unit(4, 1, 12, 9, 82);
    ASSERT_TRUE(aircraft && target);
    GROUND_OBJECT* view = aircraft->GetView();
    int32_t x[2] = {};
    int32_t y[2] = {};
    int16_t dir[2] = {};
    // Two seeds, followed by a different number of draws (3 for the first run, 10 for the second),
    // leave the generator in different states before each arrival.
    const uint32_t seeds[2] = {1, 987654};
    for (int i = 0; i < 2; ++i) {
        TIMING_Randomize(seeds[i]);
        for (int k = 0; k < i * 7 + 3; ++k) TIMING_RandomRange(100, 0);
        // The same aircraft arrives twice towards the same target; its view's position and
        // direction after each call are compared.
        aircraft->ArriveFromEdge(nullptr, 0, 0, target);
        x[i] = view->GetX();
        y[i] = view->GetY();
        dir[i] = view->GetDirection();
    }
    EXPECT_EQ(x[0], x[1]);
    EXPECT_EQ(y[0], y[1]);
    EXPECT_EQ(dir[0], dir[1]);
}

// A mission's unit on a start slot beyond the table is made, and waits in the reserve.
TEST_F(RulesFieldTest, AUnitOnAStartSlotBeyondTheTableGoesToTheReserve)
{
    MISSION_UNIT_RECORD r = testsupport::DeployedUnitRecord(1, 5, 6, 20);
    r.tag = 31;
    UNIT* unit = CreateUnit(&field, &ctrl, players.GetPlayer(0), r, nullptr, 0);
    ASSERT_NE(nullptr, unit);
    // The unit is made, but its slot becomes -1, its cell is negative (off the map) and (5,6)
    // stays empty: it waits in the reserve.
    EXPECT_EQ(-1, unit->GetStartSlot());
    EXPECT_LT(unit->GetCell(), 0);
    EXPECT_EQ(nullptr, field.GetObjectAt(field.CellIndex(5, 6)));
}

// ---- on the demo mission, with the screen's hooks installed

class RulesMissionTest : public testsupport::OngameTest {
protected:
    int32_t Distance(int32_t a, int32_t b) { return game_->GetGamefeld()->CellDistance(a, b); }
    bool Free(int32_t c)
    {
        GAMEFELD_BASE* field = game_->GetGamefeld();
        // A cell counts as free when it exists, holds no object and is not reserved.
        return field->GetCell(c) && !field->GetObjectAt(c) && !field->IsCellReserved(c);
    }
};

TEST_F(RulesMissionTest, AUnitCollectingAnItemMakesItItsOwners)
{
    UNIT* unit = AnyGround(0);
    ASSERT_NE(nullptr, unit);
    int32_t cell = -1;
    for (int32_t c = 0; c < game_->GetGamefeld()->GetCellCount() && cell < 0; ++c)
        if (Free(c)) cell = c;
    ASSERT_GE(cell, 0);
    ITEM_SAVE_RECORD r;
    r.type = 1;
    r.owner = 1;
    r.onMap = 1;
    r.cellX = game_->GetGamefeld()->CellX(cell);
    r.cellY = game_->GetGamefeld()->CellY(cell);
    r.tag = 7101;
    ITEM_BASE* item = CreateItem(game_->GetGamefeld(), GlobalData->objCtrl, GlobalData->playerCtrl, r, 0);
    ASSERT_NE(nullptr, item);
    ASSERT_FALSE(item->TestFlag10());
    unit->CollectItem(item);
    // Collecting moves the item from player 1 to the unit's owner, player 0, and puts it into
    // stock.
    EXPECT_EQ(unit->GetOwner(), item->GetOwner());
    EXPECT_TRUE(item->IsInStock());
}

TEST_F(RulesMissionTest, TheMapIsRevealedStepByStepAsAUnitMoves)
{
    UNIT* scout = AnyGround(0);
    ASSERT_NE(nullptr, scout);
    GAMEFELD_BASE* field = game_->GetGamefeld();
    // A cell that no unit of player 0 sees, with a free neighbour to step onto.
    UNIT_LIST* own = GlobalData->playerCtrl->GetPlayer(0)->GetUnitList();
    // The margin sits over the view range. A cell counts as hidden only if it lies beyond sight +
    // 2 of every unit of player 0, so with a view range of 5 only cells more than 11 away qualify.
    const int32_t sight = scout->GetAction()->GetViewRange() + 4;
    int32_t hidden = -1;
    int32_t step = -1;
    for (int32_t c = 0; c < field->GetCellCount() && hidden < 0; ++c) {
        if (!Free(c)) continue;
        bool seen = false;
        for (UNIT* u = own->FirstUnit(); u; u = own->NextUnit(u))
            if (u->GetCell() >= 0 && Distance(u->GetCell(), c) <= sight + 2) seen = true;
        if (seen) continue;
        // These are the four neighbours by index; requiring Distance(c, n) == 1 drops a c ± 1 that
        // wraps onto another row.
        for (int32_t n : {c + 1, c - 1, c + field->GetWidth(), c - field->GetWidth()})
            if (step < 0 && n >= 0 && n < field->GetCellCount() && Free(n) && Distance(c, n) == 1) step = n;
        if (step >= 0) hidden = c;
    }
    ASSERT_GE(hidden, 0) << "the demo map has no cell out of sight";
    MISSION_UNIT_RECORD r = testsupport::DeployedUnitRecord(1, field->CellX(hidden), field->CellY(hidden));
    r.owner = 1;
    r.tag = 7102;
    UNIT* stranger =
        CreateUnit(field, GlobalData->objCtrl, GlobalData->playerCtrl->GetPlayer(1), r, game_->GetButtonLib(), 1);
    ASSERT_NE(nullptr, stranger);
    game_->UpdateVisibility(game_->GetLocalPlayer());
    // Before the step, the stranger must be out of the local player's sight.
    ASSERT_FALSE(stranger->TestFlag8Or10());

    // The scout's step ends beside it.
    scout->GetView()->PlaceAt(field->CellX(step) * 48, field->CellY(step) * 48);
    scout->ReachedPosition(1);
    // No UpdateVisibility call comes between: ReachedPosition alone must reveal the stranger.
    EXPECT_TRUE(stranger->TestFlag8Or10());
}

} // namespace
