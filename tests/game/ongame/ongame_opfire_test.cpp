#include "ongame.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "action.h"
#include "aims.h"
#include "command.h"
#include "display.h"
#include "fieldhook.h"
#include "gamefeld.h"
#include "gauge.h"
#include "gfxsys.h"
#include "globdata.h"
#include "hit.h"
#include "logsys.h"
#include "netlink.h"
#include "item.h"
#include "itemctrl.h"
#include "libtest.h"
#include "objctrl.h"
#include "ongametest.h"
#include "skplayer.h"
#include "szenario.h"
#include "timing.h"
#include "unit.h"
#include "unitlist.h"
#include "unittype.h"
#include "unitview.h"
#include "ongameaccess.h"
#include "lebytes.h"

namespace {
testing::Environment* const g_env = testing::AddGlobalTestEnvironment(new testsupport::LibEnvironment);

// The battlefield the in-game screen works on with a screen whose field and aims are this
// fixture's.
class OpfireTest : public testsupport::OngameFieldTest {};


// Tank (weapon row 3: range 1, always hits the frame of a type-4 unit) and its targets.
TEST_F(OpfireTest, SettingIsRefusedForForeignUnarmedOrSpentUnits)
{
    UNIT* own = Unit(2, 0, 5, 5, 11);
    UNIT* foreign = Unit(2, 1, 8, 8, 12);
    UNIT* unarmed = Unit(20, 0, 9, 9, 13);
    UNIT* noFire = Unit(2, 0, 10, 10, 14);
    UNIT* noOther = Unit(2, 0, 11, 11, 15);
    ASSERT_TRUE(own && foreign && unarmed && noFire && noOther);
    noFire->GetAction()->CountFire();     // one fire use per turn for this type
    noOther->GetAction()->CountOther();   // one other use per turn
    ASSERT_EQ(0, noFire->GetAction()->GetActionPoints(ACTION_KIND_FIRE));
    ASSERT_EQ(0, noOther->GetAction()->GetActionPoints(ACTION_KIND_OTHER));

    struct Case {
        const char* what;
        UNIT* unit;
    };
    const Case refused[] = {{"other player's unit", foreign}, {"no weapon", unarmed}, {"fire allowance used", noFire},
                            {"other allowance used", noOther}};
    for (const Case& c : refused) {
        EXPECT_EQ(0, game->SetOpfire(c.unit, 1, 1)) << c.what;
        EXPECT_EQ(0, game->IsOpfire(c.unit)) << c.what;
    }
    EXPECT_EQ(0, players.GetPlayer(0)->GetOpfireCount());

    testsupport::ClearLog();
    EXPECT_EQ(1, game->SetOpfire(own, 1, 1));
    EXPECT_TRUE(testsupport::Logged(LOG_ERROR, "MainProgram: OPFIRE Set."));
    EXPECT_EQ(1, game->IsOpfire(own));
    EXPECT_EQ(uint32_t(OPFIRE_MODE_CONTINUOUS), own->GetAction()->GetOpfire()->GetMode());
    EXPECT_EQ(uint32_t(field.CellIndex(5, 5)), own->GetAction()->GetOpfire()->GetCell());
    EXPECT_EQ(1, players.GetPlayer(0)->GetOpfireCount());
    // Already set: refused.
    EXPECT_EQ(0, game->SetOpfire(own, 1, 1));
}

TEST_F(OpfireTest, ClearingNeedsASettingAndAnOtherAllowance)
{
    UNIT* unit = Unit(3, 0, 5, 5, 21);   // two other uses per turn
    ASSERT_NE(nullptr, unit);
    EXPECT_EQ(0, game->ClearOpfire(unit, 1));
    ASSERT_EQ(1, game->SetOpfire(unit, 1, 1));
    EXPECT_EQ(1, game->ClearOpfire(unit, 1));
    EXPECT_EQ(0, game->IsOpfire(unit));
    EXPECT_EQ(0, players.GetPlayer(0)->GetOpfireCount());
}

TEST_F(OpfireTest, SixteenPairsAreKeptTheSeventeenthIsDropped)
{
    UNIT* target = Unit(4, 1, 6, 5, 31);
    UNIT* firer = Unit(2, 0, 5, 5, 32);
    ASSERT_TRUE(target && firer);
    for (int i = 0; i < 17; ++i) game->QueueOpportunityFire(target, firer);
    EXPECT_EQ(ONGAME_OPFIRE_SLOTS, OngameTestAccess::opfireCount(game));
    EXPECT_EQ(1, OngameTestAccess::opfirePending(game));
    game->FireOpportunityQueue();
    EXPECT_EQ(0, OngameTestAccess::opfireCount(game));
    EXPECT_EQ(0, OngameTestAccess::opfirePending(game));
}

TEST_F(OpfireTest, DestroyedTargetIsNotShotAgainInTheSameTick)
{
    UNIT* target = Unit(4, 1, 6, 5, 41);
    UNIT* first = Unit(2, 0, 5, 5, 42);
    UNIT* second = Unit(2, 0, 7, 5, 43);
    ASSERT_TRUE(target && first && second);
    ASSERT_EQ(1, game->SetOpfire(first, 1, 1));
    ASSERT_EQ(1, game->SetOpfire(second, 1, 1));
    // One more point of damage destroys it; the first firer always hits its frame.
    DAMAGE_GAUGE* structure = target->GetAction()->GetStructure();
    structure->SetDamage(structure->GetMax() - 1);
    const int32_t ammo = second->GetAction()->GetWeapon()->GetAmmo()->GetCurrent();

    game->QueueOpportunityFire(target, first);
    game->QueueOpportunityFire(target, second);
    game->FireOpportunityQueue();

    EXPECT_EQ(nullptr, data.FindUnit(41));
    EXPECT_EQ(ammo, second->GetAction()->GetWeapon()->GetAmmo()->GetCurrent());
    EXPECT_EQ(0, second->GetAction()->GetUses(ACTION_KIND_FIRE));
}

TEST_F(OpfireTest, UnitsRemovedBetweenQueueingAndFiringAreSkipped)
{
    UNIT* target = Unit(4, 1, 6, 5, 51);
    UNIT* firer = Unit(2, 0, 5, 5, 52);
    UNIT* other = Unit(4, 1, 5, 6, 53);
    UNIT* doomedFirer = Unit(2, 0, 4, 6, 54);
    ASSERT_TRUE(target && firer && other && doomedFirer);
    ASSERT_EQ(1, game->SetOpfire(firer, 1, 1));
    ASSERT_EQ(1, game->SetOpfire(doomedFirer, 1, 1));
    const int32_t ammo = firer->GetAction()->GetWeapon()->GetAmmo()->GetCurrent();

    game->QueueOpportunityFire(target, firer);
    game->QueueOpportunityFire(other, doomedFirer);
    // Both are gone (and their memory freed) before the next tick fires the queue.
    game->DestroyUnit(target);
    game->DestroyUnit(doomedFirer);
    game->FireOpportunityQueue();

    EXPECT_EQ(ammo, firer->GetAction()->GetWeapon()->GetAmmo()->GetCurrent());
    EXPECT_EQ(0, other->GetAction()->GetStructure()->GetDamage());
    EXPECT_EQ(0, OngameTestAccess::opfireCount(game));
}

TEST_F(OpfireTest, FirerWhoseSettingEndedEarlierInTheTickDoesNotFireAgain)
{
    struct Case {
        const char* what;
        int16_t type;   // 2: one fire use per turn; 3: three
        int16_t mode;   // 0 single shot, 1 continuous
        int32_t shots;  // shots fired at the two targets
        int16_t stillSet;
    };
    const Case cases[] = {
        {"single shot", 3, 0, 1, 0},
        {"continuous, allowance used up", 2, 1, 1, 0},
        {"continuous with allowance left", 3, 1, 2, 1},
    };
    uint32_t tag = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UNIT* firer = Unit(c.type, 0, 5, 5, ++tag);
        UNIT* a = Unit(4, 1, 6, 5, ++tag);
        UNIT* b = Unit(4, 1, 5, 6, ++tag);
        ASSERT_TRUE(firer && a && b);
        ASSERT_EQ(1, game->SetOpfire(firer, c.mode, 1));
        const int32_t ammo = firer->GetAction()->GetWeapon()->GetAmmo()->GetCurrent();
        const int16_t points = firer->GetAction()->GetMovePoints();

        game->QueueOpportunityFire(a, firer);
        game->QueueOpportunityFire(b, firer);
        game->FireOpportunityQueue();

        EXPECT_EQ(ammo - c.shots, firer->GetAction()->GetWeapon()->GetAmmo()->GetCurrent());
        EXPECT_EQ(points - c.shots, firer->GetAction()->GetMovePoints());
        EXPECT_EQ(c.shots, firer->GetAction()->GetUses(ACTION_KIND_FIRE));
        EXPECT_EQ(c.stillSet, game->IsOpfire(firer));
        EXPECT_EQ(c.stillSet, players.GetPlayer(0)->GetOpfireCount());
        for (UNIT* u : {firer, a, b}) game->DestroyUnit(u);
        players.GetPlayer(0)->ResetOpfireCount();
    }
}

TEST_F(OpfireTest, SurvivingTargetPausesOrStops)
{
    struct Case {
        const char* what;
        int16_t crew;    // -1: as built
        int32_t fuel;    // -1: as built
        int16_t state;
    };
    const Case cases[] = {
        {"can go on", -1, -1, GROUND_WAITING},
        {"no fuel for a single field", -1, 0, GROUND_IDLE},
    };
    uint32_t tag = 200;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UNIT* firer = Unit(3, 0, 5, 5, ++tag);
        UNIT* target = Unit(4, 1, 6, 5, ++tag);
        ASSERT_TRUE(firer && target);
        if (c.fuel >= 0) target->GetAction()->GetMotorPart()->GetFuel()->SetCurrent(c.fuel);
        ASSERT_EQ(1, game->SetOpfire(firer, 1, 1));
        target->GetView()->SetState(GROUND_FOLLOWING);
        game->QueueOpportunityFire(target, firer);
        game->FireOpportunityQueue();
        ASSERT_EQ(target, data.FindUnit(tag));
        EXPECT_EQ(c.state, target->GetView()->GetState());
        for (UNIT* u : {firer, target}) game->DestroyUnit(u);
        players.GetPlayer(0)->ResetOpfireCount();
    }
}

TEST_F(OpfireTest, NetworkClientsLeaveOpportunityFireToTheServer)
{
    UNIT* target = Unit(4, 1, 6, 5, 61);
    UNIT* firer = Unit(2, 0, 5, 5, 62);
    ASSERT_TRUE(target && firer);
    ASSERT_EQ(1, game->SetOpfire(firer, 1, 1));
    data.netGame = 1;
    OngameTestAccess::netClient(game) = 1;
    game->QueueOpportunityFire(target, firer);
    EXPECT_EQ(0, OngameTestAccess::opfireCount(game));
    EXPECT_EQ(0, OngameTestAccess::opfirePending(game));

    // The server's shot arrives as a fire record: the client applies it and its aftermath.
    target->GetView()->SetState(GROUND_FOLLOWING);
    HIT_RECORD hit;
    std::memset(&hit, 0, sizeof(hit));
    hit.power[DAMAGE_FRAME] = 10;
    const NETCMD_OUTCOME goesOn;
    EXPECT_EQ(0, game->Fire(firer, target, 0, 1, &hit, NETCMD_SHOT_OPPORTUNITY, &goesOn));
    EXPECT_EQ(GROUND_WAITING, target->GetView()->GetState());
    EXPECT_EQ(0, game->IsOpfire(firer));   // its one fire use is spent

    // The server queues and fires.
    OngameTestAccess::netClient(game) = 0;
    UNIT* second = Unit(2, 0, 7, 5, 63);
    ASSERT_EQ(1, game->SetOpfire(second, 1, 1));
    game->QueueOpportunityFire(target, second);
    EXPECT_EQ(1, OngameTestAccess::opfireCount(game));
    game->FireOpportunityQueue();
    EXPECT_EQ(1, second->GetAction()->GetUses(ACTION_KIND_FIRE));
}

// A ground unit's walk: cells by x on row 5 from (7, 5), behind an empty start slot.
PATH_REQUEST* Walk(GAMEFELD_BASE& field, std::initializer_list<int16_t> xs)
{
    MAPPOS_LIST* list = new MAPPOS_LIST(16);
    list->Add(MAPPOS_LIST::EMPTY);
    for (int16_t x : xs) list->Add(field.CellIndex(x, 5));
    return new PATH_REQUEST{list, 4.0f, nullptr, &field};
}

// Lets the view arrive on `cells` more cells, then start the next step and move `frames` frames.
void Advance(GROUND_OBJECT* view, int cells, int frames)
{
    for (int i = 0; i < cells; ++i) {
        view->Update();
        for (int f = 0; f < 100 && view->IsMoving(); ++f) view->MoveStep(nullptr);
    }
    view->Update();
    for (int f = 0; f < frames && view->IsMoving(); ++f) view->MoveStep(nullptr);
}

void ToRest(GROUND_OBJECT* view)
{
    for (int i = 0; i < 20 && (view->GetState() != GROUND_IDLE || view->IsMoving()); ++i) Advance(view, 1, 0);
}

std::vector<uint8_t> g_sent;
int16_t KeepSent(const uint8_t* record, size_t size)
{
    g_sent.assign(record, record + size);
    return 0;
}

// The server's shot that stops its target says where the target comes to rest (the cell its step
// under way enters) and with what; every other station puts the target there, whether its own
// picture of the move is behind the server's, under way, ahead of it or over.
TEST_F(OpfireTest, AStoppedTargetRestsOnTheServersCellOnEveryStation)
{
    Server();
    COMMAND* command = new COMMAND(game, 1);
    OngameTestAccess::command(game) = command;
    const NETCMD_SEND_HOOK before = COMMAND::SetSendHook(KeepSent);
    g_sent.clear();

    UNIT* firer = Unit(3, 0, 5, 5, 301);
    UNIT* target = Unit(4, 1, 6, 5, 302);
    ASSERT_TRUE(firer && target);
    ASSERT_EQ(1, game->SetOpfire(firer, 1, 1));
    target->GetView()->SetPath(Walk(field, {7, 8, 9}));
    Advance(target->GetView(), 0, 3);   // on its way to (7, 5)
    // Too little fuel left for another cell: it cannot go on.
    MOTOR_PART* motor = target->GetAction()->GetMotorPart();
    ASSERT_GT(motor->GetFuelPerField(), 1);
    const int32_t fuelLeft = motor->GetFuelPerField() - 1;
    motor->GetFuel()->SetCurrent(fuelLeft);
    game->QueueOpportunityFire(target, firer);
    g_sent.clear();
    game->FireOpportunityQueue();
    ToRest(target->GetView());
    ASSERT_EQ(size_t(NETCMD_SIZE_OPFIRE_SHOT), g_sent.size());
    EXPECT_EQ(NETCMD_SHOT_OPPORTUNITY, le::U16(g_sent.data() + 2));
    EXPECT_EQ(field.CellIndex(7, 5), target->GetCell());
    // The record as a client reads it.
    NetCMD_Converted* converted = ConvertNetCMD_Fire(g_sent.data(), g_sent.size());
    ASSERT_NE(nullptr, converted);
    EXPECT_EQ(NETCMD_SHOT_OPPORTUNITY, converted->shot);
    EXPECT_EQ(NETCMD_END_STOPPED, converted->outcome.end);
    EXPECT_EQ(field.CellIndex(6, 5), converted->outcome.cell);
    EXPECT_EQ(field.CellIndex(7, 5), converted->outcome.rest);
    EXPECT_EQ(fuelLeft, converted->outcome.fuel);
    EXPECT_EQ(target->GetAction()->GetMovePoints() + 1, converted->outcome.moves) << "the step into the rest cell is paid later";
    delete converted;

    // Every other station: the server's walk record up to the shot, the shot, and the walk record
    // of the step the server's unit still finished into its rest cell.
    OngameTestAccess::netClient(game) = 1;
    OngameTestAccess::installHooks(game);
    struct Case {
        const char* what;
        int16_t from;                   // the walker's cell on row 5
        std::vector<int16_t> path;
        int cells;                      // cells the client's unit has arrived on when the record comes
        int frames;                     // frames of its next step
        bool paused;                    // an earlier shot has made it wait in that step
        int16_t held, rest;             // where the server's shot left it
    };
    const Case cases[] = {
        {"behind: not yet left its first cell", 6, {7, 8, 9}, 0, 3, false, 7, 8},
        {"entering the cell the server's left", 6, {7, 8, 9}, 1, 5, false, 7, 8},
        {"ahead: entering the cell after it", 6, {7, 8, 9}, 2, 5, false, 7, 8},
        {"ahead, paused by an earlier shot", 6, {7, 8, 9}, 2, 5, true, 7, 8},
        {"over: the move has ended", 6, {7, 8, 9}, 3, 100, false, 7, 8},
        {"stopped on the cell it holds", 6, {7, 8, 9}, 1, 5, false, 7, 7},
        {"stepping left", 10, {9, 8, 7}, 1, 5, false, 9, 8},
    };
    uint32_t tag = 310;
    int16_t row = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case on a row of its own: the wrecks of the rows before lie where they were.
        row = int16_t(row + 3);
        UNIT* shooter = Unit(3, 0, c.from < 8 ? 5 : 11, row, ++tag);
        UNIT* walker = Unit(4, 1, c.from, row, ++tag);
        ASSERT_TRUE(shooter && walker);
        OngameTestAccess::netClient(game) = 0;
        ASSERT_EQ(1, game->SetOpfire(shooter, 1, 1));
        OngameTestAccess::netClient(game) = 1;
        GROUND_OBJECT* view = walker->GetView();
        const int16_t points = walker->GetAction()->GetMovePoints();
        MAPPOS_LIST* list = new MAPPOS_LIST(16);
        list->Add(MAPPOS_LIST::EMPTY);
        for (int16_t x : c.path) list->Add(field.CellIndex(x, row));
        view->SetPath(new PATH_REQUEST{list, 4.0f, nullptr, &field});
        Advance(view, c.cells, c.frames);
        if (c.paused) view->Wait(100);
        walker->GetAction()->GetMotorPart()->GetFuel()->SetCurrent(0);
        // The server's unit entered the path up to the held cell.
        std::vector<uint16_t> entered;
        for (int16_t x : c.path) {
            entered.push_back(uint16_t(field.CellIndex(x, row)));
            if (x == c.held) break;
        }
        const bool stepping = c.rest != c.held;
        const int16_t atShot = int16_t(points - int16_t(entered.size()));
        game->FollowServersWalk(walker->GetTag(), entered.data(), uint16_t(entered.size()),
                                stepping ? NETCMD_WALK_ON_ITS_WAY : NETCMD_WALK_AT_REST, field.CellIndex(c.held, row),
                                atShot, 0);
        HIT_RECORD hit = Hit();
        NETCMD_OUTCOME outcome;
        outcome.end = NETCMD_END_STOPPED;
        outcome.cell = field.CellIndex(c.held, row);
        outcome.rest = field.CellIndex(c.rest, row);
        outcome.moves = atShot;
        outcome.fuel = 0;
        game->Fire(shooter, walker, 0, 1, &hit, NETCMD_SHOT_OPPORTUNITY, &outcome);
        if (stepping) {
            const uint16_t last = uint16_t(field.CellIndex(c.rest, row));
            game->FollowServersWalk(walker->GetTag(), &last, 1, NETCMD_WALK_AT_REST, last, int16_t(atShot - 1), 0);
        }
        ToRest(view);
        const int16_t paid = int16_t(entered.size() + (stepping ? 1 : 0));
        EXPECT_FALSE(view->IsMoving()) << "nothing of its own move is left";
        EXPECT_EQ(field.CellIndex(c.rest, row), walker->GetCell());
        EXPECT_EQ(c.rest * UNIT_CELL_PIXELS, view->GetX());
        EXPECT_EQ(points - paid, walker->GetAction()->GetMovePoints());
        EXPECT_EQ(0, walker->GetAction()->GetMotorPart()->GetFuel()->GetCurrent());
        for (int16_t x : c.path) EXPECT_FALSE(field.IsCellReserved(field.CellIndex(x, row))) << x;
        EXPECT_EQ(walker, field.GetObjectAt(field.CellIndex(c.rest, row)));
        EXPECT_EQ(nullptr, field.GetObjectAt(field.CellIndex(c.from, row)));
        for (UNIT* u : {shooter, walker}) game->DestroyUnit(u);
        players.GetPlayer(0)->ResetOpfireCount();
    }
    OngameTestAccess::clearHooks();
    FieldHooks.gamefeld = &field;

    COMMAND::SetSendHook(before);
    OngameTestAccess::command(game) = nullptr;
    delete command;
}

// A client behind the server: the server's walk record has the unit hold a cell its own walk
// has not reached yet. The walk this station shows drives on through it; the unit is not in its
// own way.
TEST_F(OpfireTest, AClientsWalkBehindTheServersDrivesThroughTheCellItsUnitAlreadyHolds)
{
    Server();
    OngameTestAccess::netClient(game) = 1;
    OngameTestAccess::installHooks(game);
    for (int32_t i = 0; i < field.GetCellCount(); ++i) field.CellAt(i)->terrain = 0x800;   // open ground
    UNIT* walker = Unit(4, 1, 6, 5, 501);
    ASSERT_TRUE(walker);
    GROUND_OBJECT* view = walker->GetView();
    view->SetPath(Walk(field, {7, 8, 9}));
    const uint16_t entered = uint16_t(field.CellIndex(7, 5));
    game->FollowServersWalk(501, &entered, 1, NETCMD_WALK_ON_ITS_WAY, entered, 0, 0);
    EXPECT_EQ(walker, field.GetObjectAt(entered)) << "the cell its own walk steps into next";
    ToRest(view);
    EXPECT_EQ(field.CellIndex(9, 5), walker->GetCell()) << "its own walk went all the way";
    OngameTestAccess::clearHooks();
    FieldHooks.gamefeld = &field;
}

// A unit's step is paid for when it arrives: the server's start of a turn waits on a client
// until no unit is on its way there, and the records after it wait behind it, in order.
TEST_F(OpfireTest, AStartOfTurnWaitsUntilNoUnitIsOnItsWayAndTheRecordsAfterItWaitToo)
{
    Server();
    OngameTestAccess::netClient(game) = 1;
    for (int32_t i = 0; i < field.GetCellCount(); ++i) field.CellAt(i)->terrain = 0x800;   // open ground
    COMMAND command(game, 1);
    testsupport::TurnStartLink link;
    ONGAME_NETLINK* before = ONGAME_SetNetLink(&link);

    UNIT* walker = Unit(4, 1, 6, 5, 401);
    UNIT* mover = Unit(4, 0, 10, 10, 402);
    ASSERT_TRUE(walker && mover);
    GROUND_OBJECT* view = walker->GetView();
    view->SetPath(Walk(field, {7, 8}));
    Advance(view, 1, 3);   // on its way to its last cell
    EXPECT_EQ(1, game->UnitOnItsWay());

    NetCMD start;
    start.size = NETCMD_SIZE_BARE;
    le::PutU16(start.bytes, NETCMD_STARTTURN);
    EXPECT_EQ(NETCMD_HELD, command.ExecuteNetCMD(start.bytes, start.size, -1));
    NetCMD* move = CreateNetCMD_Move(402, uint32_t(field.CellIndex(11, 10)));
    ASSERT_NE(nullptr, move);
    EXPECT_EQ(NETCMD_HELD, command.ExecuteNetCMD(move->bytes, move->size, -1));
    delete move;
    command.RunHeld();
    EXPECT_EQ(0, link.starts);
    EXPECT_EQ(2u, command.HeldCount());
    EXPECT_EQ(nullptr, mover->GetView()->GetPathRequest());

    // A path cleared during the last step leaves the step running: still on its way.
    view->ClearPath();
    EXPECT_EQ(1, game->UnitOnItsWay());
    command.RunHeld();
    EXPECT_EQ(0, link.starts);

    ToRest(view);
    EXPECT_EQ(0, game->UnitOnItsWay());
    command.RunHeld();
    EXPECT_EQ(1, link.starts);
    EXPECT_EQ(0u, command.HeldCount());
    EXPECT_NE(nullptr, mover->GetView()->GetPathRequest());

    // At rest, the start of a turn runs at once.
    mover->GetView()->ClearPath();
    EXPECT_EQ(0, command.ExecuteNetCMD(start.bytes, start.size, -1));
    EXPECT_EQ(2, link.starts);
    EXPECT_EQ(0u, command.HeldCount());
    ONGAME_SetNetLink(before);
}

// On the demo mission, with the screen's own libraries, hooks and tick.
class OpfireMissionTest : public testsupport::OngameTest {};

TEST_F(OpfireMissionTest, EnemyEnteringTheBandIsFiredAtOnTheNextTick)
{
    ASSERT_TRUE(game_ && game_->IsInitialised());
    UNIT* firer = Armed(0);
    UNIT* target = AnyGround(1);
    ASSERT_TRUE(firer && target);
    ASSERT_EQ(1, game_->SetOpfire(firer, 1, 1));
    const int32_t ammo = firer->GetAction()->GetWeapon()->GetAmmo()->GetCurrent();

    // The target reports the cell it reached: two cells beside the firer, inside its band.
    GAMEFELD_BASE* field = game_->GetGamefeld();
    const int32_t from = firer->GetCell();
    const int32_t cell = field->CellIndex(static_cast<int16_t>(field->CellX(from) + 2), field->CellY(from));
    ASSERT_EQ(1, firer->GetAction()->GetOpfire()->InRange(field, static_cast<uint32_t>(cell)));
    EXPECT_EQ(1, target->QueueOpportunityFire(cell));
    EXPECT_EQ(1, OngameTestAccess::opfirePending(game_));

    game_->Tick();
    EXPECT_EQ(0, OngameTestAccess::opfirePending(game_));
    EXPECT_EQ(0, OngameTestAccess::opfireCount(game_));
    EXPECT_EQ(ammo - 1, firer->GetAction()->GetWeapon()->GetAmmo()->GetCurrent());
    EXPECT_EQ(1, firer->GetAction()->GetUses(ACTION_KIND_FIRE));
}
} // namespace
