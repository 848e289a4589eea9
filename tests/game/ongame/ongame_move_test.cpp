/*
 * Tests the game object's take-over, crew-transfer and move commands on units placed by the
 * fixture beside each other on fixed cells. SetUp puts the fixture's own aim block in place of the
 * mission's and TearDown restores it, so owner-change aims added by a test show whether the game
 * reported a real owner change. Each test first checks the query side (target lookups, Find*Cells,
 * Can*), then issues the command with the local flag set to 1 or 0 and checks owners, unit lists,
 * crews, points, counters, aims and redraw flags. The last test runs the game loop through clicks
 * and ticks to check how markers follow a moving unit.
 */
#include "ongame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "action.h"
#include "aims.h"
#include "gamefeld.h"
#include "libtest.h"
#include "globdata.h"
#include "objctrl.h"
#include "ptime.h"
#include "ptrary.h"
#include "select.h"
#include "ongametest.h"
#include "skplayer.h"
#include "szenario.h"
#include "unit.h"
#include "unitlist.h"
#include "unitview.h"

namespace {
// The game library environment is registered for the whole test binary; gtest owns the object, and
// the pointer exists only so the call runs during static initialisation.
testing::Environment* const g_env = testing::AddGlobalTestEnvironment(new testsupport::LibEnvironment);

enum : int16_t {
    // Place uses this type by default, so every placed unit has the crew and range given here
    // unless a test sets the crew.
    SCOUT = 1,   // ground unit: crew 3, one other action per turn, range 5
};

// Demo mission 1 with units of our own placed on the open ground in its west, and an aim block
// of our own so that the owner-change reports can be read off the aims.
class MoveTest : public testsupport::OngameTest {
protected:
    // The base setup must run first and a fatal failure there ends SetUp, because the field and
    // aims it reads are not there otherwise.
    void SetUp() override
    {
        OngameTest::SetUp();
        if (HasFatalFailure()) return;
        field = game_->GetGamefeld();
        ASSERT_NE(nullptr, field);
        ASSERT_NE(nullptr, game_->GetAims());
        // The mission's block pointer is kept so TearDown can give it back; the game holds only
        // the fixture's block while a test runs.
        missionAims = game_->GetAims()->GetAims();
        InitAimBlock(&block);
        game_->GetAims()->SetAims(&block);
    }
    void TearDown() override
    {
        // The checks cover a base setup that stopped early, in which case no block was swapped and
        // the restore is skipped.
        if (game_ && game_->GetAims()) game_->GetAims()->SetAims(missionAims);
        OngameTest::TearDown();
    }

    SK_PLAYER* Player(int16_t index) { return GlobalData->playerCtrl->GetPlayer(index); }
    int32_t Cell(int16_t cx, int16_t cy) { return field->CellIndex(cx, cy); }

    // A ground unit of the player on the cell (which must be free), with the crew given (-1: the
    // type's).
    UNIT* Place(int16_t player, int16_t cx, int16_t cy, int16_t crew = -1, int16_t type = SCOUT)
    {
        // Each record gets the next fixture tag, so owner-change aims can name exactly the unit
        // that was placed.
        MISSION_UNIT_RECORD r = testsupport::DeployedUnitRecord(type, cx, cy, -1);
        r.tag = nextTag++;
        UNIT* unit = CreateUnit(field, GlobalData->objCtrl, Player(player), r, game_->GetButtonLib(), 1);
        EXPECT_NE(nullptr, unit);
        if (!unit) return nullptr;
        // A unit created off the requested cell means the cell was occupied, and later Cell-based
        // checks would test the wrong place.
        EXPECT_EQ(Cell(cx, cy), unit->GetCell()) << "cell " << cx << "," << cy << " is taken";
        // A crew of -1 keeps the type's crew; any other value replaces it after creation.
        if (crew >= 0) unit->GetAction()->SetCrew(crew);
        return unit;
    }
    // An owner-change aim of the unit tag to the player; its index in the block.
    int AddOwnerAim(uint32_t tag, int16_t player)
    {
        // Aims fill the block from index 0 in call order, and the returned index is what Fulfilled
        // later reads.
        MISSION_AIM& aim = block.aims[aimCount];
        aim.state = AIM_ACTIVE | AIM_OWNER_CHANGED;
        aim.unitTag = tag;
        aim.player = player;
        return aimCount++;
    }
    bool Fulfilled(int aim) const { return (block.aims[aim].state & AIM_FULFILLED) != 0; }
    // Turns a cell list into a sorted vector of its non-EMPTY entries, so comparisons do not
    // depend on search order; it takes ownership and deletes the list, and a null list gives an
    // empty vector.
    static std::vector<int32_t> Cells(MAPPOS_LIST* list)
    {
        std::vector<int32_t> cells;
        for (int32_t i = 0; list && i < list->GetSize(); ++i)
            if (list->GetAt(i) != MAPPOS_LIST::EMPTY) cells.push_back(list->GetAt(i));
        std::sort(cells.begin(), cells.end());
        delete list;
        return cells;
    }
    // Spends every remaining other action, then refills the move points, so the unit still has
    // movement and only its other action is used up.
    static void UseOtherAction(UNIT* unit)
    {
        ACTION* a = unit->GetAction();
        while (a->GetActionPoints(ACTION_KIND_OTHER) > 0) a->CountOther();
        a->RefillMovePoints();
    }

    GAMEFELD_BASE* field = nullptr;
    AIM_BLOCK block;
    AIM_BLOCK* missionAims = nullptr;
    int aimCount = 0;
    // Placed units get tags counting up from here within one test.
    uint32_t nextTag = 7000;
};

// ---- take-over --------------------------------------------------------------------------------

TEST_F(MoveTest, TakeOverTargetsAreCrewlessUnitsOfAnyOtherPlayerBesideTheUnit)
{
    // Around the taker at 5,9: a crewless enemy east, a neutral west, a manned enemy south, a
    // crewless own unit north and a crewless enemy two cells east.
    UNIT* taker = Place(0, 5, 9);
    UNIT* enemy = Place(1, 6, 9, 0);
    UNIT* neutral = Place(SKPLAYER_NEUTRAL, 4, 9);
    UNIT* manned = Place(1, 5, 10);
    UNIT* ownEmpty = Place(0, 5, 8, 0);
    UNIT* farEnemy = Place(1, 7, 9, 0);
    ASSERT_TRUE(taker && enemy && neutral && manned && ownEmpty && farEnemy);
    // The neutral unit is placed without a crew value, so this confirms it has no crew before the
    // test relies on it being a target.
    ASSERT_EQ(0, neutral->GetAction()->GetCrew());

    EXPECT_EQ(enemy, game_->GetTakeOverTarget(taker, Cell(6, 9)));
    EXPECT_EQ(neutral, game_->GetTakeOverTarget(taker, Cell(4, 9)));
    EXPECT_EQ(nullptr, game_->GetTakeOverTarget(taker, Cell(5, 10)));
    EXPECT_EQ(nullptr, game_->GetTakeOverTarget(taker, Cell(5, 8)));
    EXPECT_EQ(nullptr, game_->GetTakeOverTarget(taker, Cell(6, 10)));   // empty
    // Indices below zero or at the cell count give null instead of reading outside the field.
    EXPECT_EQ(nullptr, game_->GetTakeOverTarget(taker, -1));
    EXPECT_EQ(nullptr, game_->GetTakeOverTarget(taker, field->GetCellCount()));

    // Of the six units only the two crewless non-own neighbours qualify, and sorting puts 4,9
    // before 6,9.
    EXPECT_EQ(std::vector<int32_t>({Cell(4, 9), Cell(6, 9)}), Cells(game_->FindTakeOverCells(taker)));
    // The markers are searched after the move cells, which leave occupied cells excluded.
    delete game_->FindMoveCells(taker, taker->GetAction()->GetMoveRange(), 1);
    EXPECT_EQ(std::vector<int32_t>({Cell(4, 9), Cell(6, 9)}), Cells(game_->FindTakeOverCells(taker)));

    UseOtherAction(taker);
    // With the other action spent the unit can no longer take over, and the cell search gives null
    // rather than an empty list.
    EXPECT_EQ(0, game_->CanTakeOver(taker));
    EXPECT_EQ(nullptr, game_->FindTakeOverCells(taker));
}

TEST_F(MoveTest, TakeOverWithTheLastCrewMemberLeavesTheTakerNeutral)
{
    // The taker has a single crew member, so taking over must leave it without crew.
    UNIT* taker = Place(0, 5, 9, 1);
    UNIT* target = Place(1, 6, 9, 0);
    ASSERT_TRUE(taker && target);
    // The target has used a move and movement points, so the test can see them reset after the
    // take-over.
    target->GetAction()->CountMove();
    target->GetAction()->UseMovePoints(2);
    // Two aims on the target, to player 0 and to neutral, and one on the taker to neutral; only
    // the real changes may be fulfilled.
    const int toPlayer0 = AddOwnerAim(target->GetTag(), 0);
    const int toNeutral = AddOwnerAim(target->GetTag(), SKPLAYER_NEUTRAL);
    const int takerNeutral = AddOwnerAim(taker->GetTag(), SKPLAYER_NEUTRAL);

    game_->TakeOverUnit(taker, target, 1);

    EXPECT_EQ(Player(0), target->GetOwner());
    EXPECT_TRUE(Player(0)->GetUnitList()->Units().Contains(target));
    EXPECT_FALSE(Player(1)->GetUnitList()->Units().Contains(target));
    // The single crew member now sits in the target, which had none.
    EXPECT_EQ(1, target->GetAction()->GetCrew());
    // A fresh turn for the taken unit.
    EXPECT_EQ(0, target->GetAction()->GetUses(ACTION_KIND_MOVE));
    EXPECT_EQ(target->GetAction()->GetMaxMovePoints(), target->GetAction()->GetMovePoints());

    EXPECT_EQ(0, taker->GetAction()->GetCrew());
    EXPECT_EQ(Player(SKPLAYER_NEUTRAL), taker->GetOwner());
    EXPECT_TRUE(Player(SKPLAYER_NEUTRAL)->GetUnitList()->Units().Contains(taker));
    // The taker's experience, other-action use and computer-state counter all record the
    // take-over, with the values this test expects.
    EXPECT_EQ(12, taker->GetAction()->GetExperience());
    EXPECT_EQ(1, taker->GetAction()->GetUses(ACTION_KIND_OTHER));
    EXPECT_EQ(1, taker->GetComputerState().given[2]);

    // The reports name the real changes: the target went to player 0, the taker to player 7;
    // the target never belonged to player 7.
    EXPECT_TRUE(Fulfilled(toPlayer0));
    EXPECT_TRUE(Fulfilled(takerNeutral));
    EXPECT_FALSE(Fulfilled(toNeutral));
    EXPECT_TRUE(GlobalData->redraw.TestFlags(0x428));
}

TEST_F(MoveTest, TakeOverKeepsATakerWithCrewLeft)
{
    UNIT* taker = Place(0, 5, 9);
    // A neutral unit south of the taker, crewless as the neutral player's units are in the first
    // test; the command comes with local set to 0.
    UNIT* target = Place(SKPLAYER_NEUTRAL, 5, 10);
    ASSERT_TRUE(taker && target);
    const int16_t crew = taker->GetAction()->GetCrew();

    game_->TakeOverUnit(taker, target, 0);

    EXPECT_EQ(Player(0), target->GetOwner());
    EXPECT_EQ(Player(0), taker->GetOwner());
    // With three crew the taker gives one and keeps two, so it stays with player 0.
    EXPECT_EQ(crew - 1, taker->GetAction()->GetCrew());
    EXPECT_EQ(1, target->GetAction()->GetCrew());
}

// A take-over that the unit cannot make changes nothing, whether the user or a record gave it.
struct RefusedTakeOver {
    // Test name shown by gtest for the case.
    const char* name;
    int16_t targetPlayer;
    // Column on row 9; 6 is beside the taker at 5,9, 7 is two cells away.
    int16_t targetX;
    int16_t targetCrew;
    // When true the taker's other action is spent before the command.
    bool takerSpent;
};

class RefusedTakeOverTest : public MoveTest, public testing::WithParamInterface<RefusedTakeOver> {};

TEST_P(RefusedTakeOverTest, NothingChanges)
{
    const RefusedTakeOver& c = GetParam();
    UNIT* taker = Place(0, 5, 9);
    UNIT* target = Place(c.targetPlayer, c.targetX, 9, c.targetCrew);
    ASSERT_TRUE(taker && target);
    if (c.takerSpent) UseOtherAction(taker);
    // The aim on the target must stay unfulfilled, as no owner change takes place.
    const int aim = AddOwnerAim(target->GetTag(), -1);
    // The command is tried with both local values on the same pair, so the second run also shows
    // the first left nothing changed.
    for (int16_t local : {1, 0}) {
        game_->TakeOverUnit(taker, target, local);
        EXPECT_EQ(Player(c.targetPlayer), target->GetOwner());
        EXPECT_EQ(c.targetCrew, target->GetAction()->GetCrew());
        EXPECT_EQ(Player(0), taker->GetOwner());
        // Three is the scout crew from the type, so the taker gave nobody away.
        EXPECT_EQ(3, taker->GetAction()->GetCrew());
        EXPECT_EQ(0, taker->GetComputerState().given[2]);
        EXPECT_FALSE(Fulfilled(aim));
    }
}

// Each case is named after its name field, giving readable test names.
INSTANTIATE_TEST_SUITE_P(Cases, RefusedTakeOverTest,
                         testing::Values(RefusedTakeOver{"two_cells_away", 1, 7, 0, false},
                                         RefusedTakeOver{"target_has_crew", 1, 6, 2, false},
                                         RefusedTakeOver{"own_unit", 0, 6, 0, false},
                                         RefusedTakeOver{"no_other_action_left", 1, 6, 0, true}),
                         [](const testing::TestParamInfo<RefusedTakeOver>& info) { return std::string(info.param.name); });

// ---- crew transfer ----------------------------------------------------------------------------

TEST_F(MoveTest, CrewGoesOnlyToOwnUnitsBesideWithRoomAndOnlyWithAPointLeft)
{
    // Around the giver at 5,9: an own unit with room east, a full own unit west, an enemy with
    // room south and an own unit with room two cells east.
    UNIT* giver = Place(0, 5, 9);
    UNIT* roomy = Place(0, 6, 9, 1);
    UNIT* full = Place(0, 4, 9);
    UNIT* enemy = Place(1, 5, 10, 1);
    UNIT* far = Place(0, 7, 9, 1);
    ASSERT_TRUE(giver && roomy && full && enemy && far);

    EXPECT_EQ(roomy, game_->GetCrewTransferTarget(giver, Cell(6, 9)));
    EXPECT_EQ(nullptr, game_->GetCrewTransferTarget(giver, Cell(4, 9)));
    EXPECT_EQ(nullptr, game_->GetCrewTransferTarget(giver, Cell(5, 10)));
    EXPECT_EQ(std::vector<int32_t>({Cell(6, 9)}), Cells(game_->FindCrewTransferCells(giver)));
    delete game_->FindMoveCells(giver, giver->GetAction()->GetMoveRange(), 1);
    EXPECT_EQ(std::vector<int32_t>({Cell(6, 9)}), Cells(game_->FindCrewTransferCells(giver)));

    // Every command point used: no transfer.
    giver->GetAction()->UseCommandPoints(giver->GetAction()->GetCrew());
    EXPECT_EQ(0, game_->CanTransferCrew(giver));
    EXPECT_EQ(nullptr, game_->FindCrewTransferCells(giver));
    game_->TransferCrew(giver, roomy, 1);
    EXPECT_EQ(1, roomy->GetAction()->GetCrew());

    // No movement point left: no transfer either.
    UNIT* tired = Place(0, 6, 8);
    ASSERT_NE(nullptr, tired);
    // This fresh unit spends all its movement points, the other condition the transfer needs.
    tired->GetAction()->UseMovePoints(tired->GetAction()->GetMovePoints());
    EXPECT_EQ(0, game_->CanTransferCrew(tired));
    game_->TransferCrew(tired, roomy, 0);
    EXPECT_EQ(1, roomy->GetAction()->GetCrew());

    // A record naming a unit out of reach, an enemy or a full unit changes nothing.
    UNIT* other = Place(0, 4, 10);
    ASSERT_NE(nullptr, other);
    for (UNIT* target : {far, enemy, full}) {
        const int16_t before = target->GetAction()->GetCrew();
        game_->TransferCrew(other, target, 0);
        game_->TransferCrew(giver, target, 0);
        EXPECT_EQ(before, target->GetAction()->GetCrew());
    }
    // No member left the fresh unit while it was tried against the three targets.
    EXPECT_EQ(3, other->GetAction()->GetCrew());
}

TEST_F(MoveTest, CrewTransferMovesOneMemberWhoCannotActThisTurn)
{
    UNIT* giver = Place(0, 5, 9);
    UNIT* receiver = Place(0, 6, 9, 1);
    ASSERT_TRUE(giver && receiver);
    ACTION* g = giver->GetAction();
    ACTION* r = receiver->GetAction();
    const int16_t moves = g->GetMovePoints();

    // A transfer costs the giver one crew member and one movement point.
    game_->TransferCrew(giver, receiver, 1);

    EXPECT_EQ(2, g->GetCrew());
    EXPECT_EQ(moves - 1, g->GetMovePoints());
    EXPECT_EQ(2, r->GetCrew());
    // The member that arrives counts as a used command point, so the receiver's crew rises to two
    // while only one command point stays free this turn.
    EXPECT_EQ(1, r->GetUsedCommandPoints());
    EXPECT_EQ(1, r->GetFreeCommandPoints());
    // With two crew left the giver keeps its owner.
    EXPECT_EQ(Player(0), giver->GetOwner());
    EXPECT_TRUE(GlobalData->redraw.TestFlags(0x428));
}

TEST_F(MoveTest, HandingOverTheLastCrewMemberLeavesTheUnitNeutral)
{
    UNIT* giver = Place(0, 5, 9, 1);
    UNIT* receiver = Place(0, 6, 9, 1);
    ASSERT_TRUE(giver && receiver);
    // The aim expects the giver to go to the neutral player once its last member leaves.
    const int aim = AddOwnerAim(giver->GetTag(), SKPLAYER_NEUTRAL);

    game_->TransferCrew(giver, receiver, 1);

    EXPECT_EQ(0, giver->GetAction()->GetCrew());
    EXPECT_EQ(Player(SKPLAYER_NEUTRAL), giver->GetOwner());
    EXPECT_EQ(2, receiver->GetAction()->GetCrew());
    EXPECT_TRUE(Fulfilled(aim));
}

// ---- move -------------------------------------------------------------------------------------

TEST_F(MoveTest, AMoveThatNoPathReachesDoesNothing)
{
    UNIT* unit = Place(0, 5, 9);
    ASSERT_NE(nullptr, unit);
    GROUND_OBJECT* view = unit->GetView();
    ACTION* a = unit->GetAction();

    // Targets out of reach, the unit's own cell, and indices below zero and at the cell count;
    // none must start a path.
    for (int32_t cell : {Cell(20, 20), Cell(5, 9), int32_t(-1), field->GetCellCount()})
        game_->MoveUnit(view, cell, 1);
    // Pixel positions off the map in either direction are refused the same way.
    game_->MoveUnitTo(view, -10, 100, 1);
    game_->MoveUnitTo(view, 100, 5000, 1);

    // The view stays idle without a path request, and no move, experience or computer-state
    // counter is recorded.
    EXPECT_EQ(GROUND_IDLE, view->GetState());
    EXPECT_EQ(nullptr, view->GetPathRequest());
    EXPECT_EQ(0, a->GetUses(ACTION_KIND_MOVE));
    EXPECT_EQ(0, a->GetExperience());
    EXPECT_EQ(0, unit->GetComputerState().given[0]);
}

TEST_F(MoveTest, AMoveToAReachableCellStartsThePath)
{
    UNIT* unit = Place(0, 5, 9);
    ASSERT_NE(nullptr, unit);
    // A broken reachable-area search must fail here, not skip.
    auto* area = game_->FindMoveCells(unit, unit->GetAction()->GetMoveRange(), 1);
    ASSERT_NE(nullptr, area);
    delete area;
    const int32_t goal = Cell(7, 9);

    GROUND_OBJECT* view = unit->GetView();
    // Pixel coordinates that the test expects to lie in cell 7,9, two cells east of the unit.
    game_->MoveUnitTo(view, 7 * 48 + 20, 9 * 48 + 30, 1);

    EXPECT_EQ(GROUND_FOLLOWING, view->GetState());
    ASSERT_NE(nullptr, view->GetPathRequest());
    MAPPOS_LIST* path = view->GetPathRequest()->path;
    ASSERT_NE(nullptr, path);
    EXPECT_EQ(goal, path->GetAt(path->GetSize() - 1));
    // The path holds three entries for this goal two cells east, with the goal last.
    EXPECT_EQ(3, path->GetSize());
    // A started move counts one move use, gains one experience and bumps the first computer-state
    // counter, and sets redraw flag 0x20.
    EXPECT_EQ(1, unit->GetAction()->GetUses(ACTION_KIND_MOVE));
    EXPECT_EQ(1, unit->GetAction()->GetExperience());
    EXPECT_EQ(1, unit->GetComputerState().given[0]);
    EXPECT_TRUE(GlobalData->redraw.TestFlags(0x20));
}

// A unit that drives on while another is chosen: the markers of the other, worked out while the
// first was still on its way, do not stay on the cells it drives onto.
TEST_F(MoveTest, MarkersOfAnotherUnitGoFromTheCellsAMovingUnitReaches)
{
    UNIT_LIST* list = Player(0)->GetUnitList();
    UNIT* mover = nullptr;
    UNIT* other = nullptr;
    // The first two ground units of player 0 that stand on a cell are taken, in list order.
    for (UNIT* u = list->FirstUnit(); u; u = list->NextUnit(u)) {
        if (!u->GetView() || u->GetView()->IsAir() || u->GetCell() < 0) continue;
        if (!mover)
            mover = u;
        else if (!other)
            other = u;
    }
    ASSERT_TRUE(mover && other && mover != other);
    // Counts live marker objects whose kind lies in the range from move marker to take-over
    // marker, on the given cell or anywhere when the cell is negative; killed or dead objects are
    // left out.
    auto markers = [&](int32_t cell) {
        int n = 0;
        for (LIST_NODE* node = GlobalData->objCtrl->GetList()->GetHead(); node; node = node->GetNext()) {
            OBJ_BASE* o = static_cast<OBJ_BASE*>(node);
            const int16_t kind = o->game_obj ? o->game_obj->GetKind() : -1;
            if (kind >= GAME_OBJ::KIND_MARKER_MOVE && kind <= GAME_OBJ::KIND_MARKER_TAKEOVER &&
                !(o->GetState() & (OBJ_KILL | OBJ_DEAD)) && (cell < 0 || game_->PixelToCell(o->GetX(), o->GetY()) == cell))
                ++n;
        }
        return n;
    };
    // Runs the game loop, with a short real sleep before each tick.
    auto run = [&](int ticks) {
        for (int i = 0; i < ticks; ++i) {
            plat::Sleep(15);
            game_->Tick();
        }
    };

    // Clicking the mover selects it and puts up its move markers.
    ClickOnObject(mover->GetView(), mover->GetView()->GetX(), mover->GetView()->GetY());
    // The move marker farthest away.
    OBJ_BASE* target = nullptr;
    int32_t best = -1;
    for (LIST_NODE* node = GlobalData->objCtrl->GetList()->GetHead(); node; node = node->GetNext()) {
        OBJ_BASE* o = static_cast<OBJ_BASE*>(node);
        if (!o->game_obj || o->game_obj->GetKind() != GAME_OBJ::KIND_MARKER_MOVE) continue;
        const int32_t d = field->CellDistance(mover->GetCell(), game_->PixelToCell(o->GetX(), o->GetY()));
        if (d > best) best = d, target = o;
    }
    ASSERT_NE(nullptr, target);
    // At least three cells away, so the mover is still on its way after a few ticks.
    ASSERT_GE(best, 3);
    const int32_t destination = game_->PixelToCell(target->GetX(), target->GetY());
    ClickOnObject(target, target->GetX(), target->GetY());
    run(5);
    ASSERT_NE(GROUND_IDLE, mover->GetView()->GetState());

    // The other unit is chosen while the mover drives, so its markers are worked out before the
    // destination is taken.
    ClickOnObject(other->GetView(), other->GetView()->GetX(), other->GetView()->GetY());
    ASSERT_GT(markers(-1), 0);
    // Without a marker on the destination the final check would pass without testing anything.
    ASSERT_GT(markers(destination), 0) << "the other unit's markers reach the destination";
    // Runs up to 400 rounds of five ticks until the mover stops.
    for (int i = 0; i < 400 && mover->GetView()->GetState() != GROUND_IDLE; ++i) run(5);
    ASSERT_EQ(destination, mover->GetCell());
    // After arrival no marker of the other unit is left on the destination cell.
    EXPECT_EQ(0, markers(destination));
    EXPECT_GT(markers(-1), 0);  // the others stay
}

} // namespace
