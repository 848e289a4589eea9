// Records from client stations on the server: each runs only when it is an order the client's user
// could have given by clicking here (the unit's own markers, its own weapon's hits, its turn not
// yet handed in). A refused record is logged and changes nothing.
#include "ongame.h"

#include <gtest/gtest.h>

#include <cstring>

#include "action.h"
#include "command.h"
#include "gamefeld.h"
#include "gauge.h"
#include "globdata.h"
#include "hit.h"
#include "item.h"
#include "libtest.h"
#include "ongametest.h"
#include "skplayer.h"
#include "unit.h"
#include "unitview.h"

namespace {
testing::Environment* const g_env = testing::AddGlobalTestEnvironment(new testsupport::LibEnvironment);

constexpr uint32_t kOpenGround = 0x800;   // 10 per cell, one range point
constexpr int16_t kClient = 1;            // the client station's player

class RecordTest : public testsupport::OngameFieldTest {
protected:
    void SetUp() override
    {
        OngameFieldTest::SetUp();
        if (HasFatalFailure()) return;
        Server();
        for (int16_t i = 0; i < SKPLAYER_SLOTS; ++i) players.GetPlayer(i)->SetActive();
        for (int32_t i = 0; i < field.GetCellCount(); ++i) field.CellAt(i)->terrain = kOpenGround;
        command = new COMMAND(game, 1);
        testsupport::ClearLog();
    }
    void TearDown() override
    {
        delete command;
        OngameFieldTest::TearDown();
    }
    // Runs the record as received from the client; 0 carried out, -1 refused.
    int16_t Receive(NetCMD* record, int16_t sender = kClient)
    {
        EXPECT_NE(nullptr, record);
        if (!record) return -2;
        const int16_t result = command->ExecuteNetCMD(record->bytes, record->size, sender);
        delete record;
        return result;
    }
    // A hit record the weapon can roll: its plain power in the structure category.
    static HIT_RECORD Fair(UNIT* attacker)
    {
        WEAPON* w = attacker->GetAction()->GetWeapon();
        return Hit(DAMAGE_FRAME, w->GetPower(w->GetHitPercent(DAMAGE_FRAME)));
    }
    COMMAND* command = nullptr;
};

TEST_F(RecordTest, AFireRecordWithinTheMarkersRunsOnceAndBeyondThemIsRefused)
{
    UNIT* shooter = Unit(1, kClient, 5, 5, 11);
    ASSERT_NE(nullptr, shooter);
    ACTION* a = shooter->GetAction();
    const int16_t range = a->GetWeaponMaxRange();
    ASSERT_GE(range, 1);
    UNIT* near = Unit(1, 0, int16_t(5 + range), 5, 12);
    UNIT* far = Unit(1, 0, int16_t(5 + range + 1), 5, 13);
    ASSERT_TRUE(near && far);
    ASSERT_EQ(range, field.CellDistance(shooter->GetCell(), near->GetCell()));
    const int32_t ammo = a->GetWeapon()->GetAmmo()->GetCurrent();

    HIT_RECORD hit = Fair(shooter);
    EXPECT_EQ(-1, Receive(CreateNetCMD_Fire(11, 13, 0, &hit)));
    EXPECT_EQ(0, far->GetAction()->GetStructure()->GetDamage());
    EXPECT_EQ(ammo, a->GetWeapon()->GetAmmo()->GetCurrent());
    EXPECT_TRUE(testsupport::Logged(LOG_WARNING, "refused"));

    // Twelve records against the one fire allowance: the first is carried out.
    const int16_t allowance = a->GetActionPoints(ACTION_KIND_FIRE);
    ASSERT_GE(allowance, 1);
    int carried = 0;
    for (int i = 0; i < 12; ++i) carried += Receive(CreateNetCMD_Fire(11, 12, 0, &hit)) == 0 ? 1 : 0;
    EXPECT_EQ(allowance, carried);
    EXPECT_EQ(allowance, a->GetUses(ACTION_KIND_FIRE));
    EXPECT_EQ(0, a->GetActionPoints(ACTION_KIND_FIRE));
    EXPECT_EQ(ammo - allowance, a->GetWeapon()->GetAmmo()->GetCurrent());
}

TEST_F(RecordTest, HitsBeyondWhatTheFiringUnitsOwnWeaponRollsAreRefused)
{
    UNIT* shooter = Unit(1, kClient, 5, 5, 11);
    UNIT* target = Unit(1, 0, 6, 5, 12);
    ASSERT_TRUE(shooter && target);
    // Within what some weapon of the table rolls, far beyond this one.
    HIT_RECORD huge;
    for (int k = 0; k < DAMAGE_CATEGORIES; ++k) {
        huge.power[k] = 3456;
        huge.hit_percent[k] = 0;
    }
    ASSERT_EQ(1, NetCMD_HitInRange(&huge));
    const int16_t crew = target->GetAction()->GetCrew();
    EXPECT_EQ(-1, Receive(CreateNetCMD_Fire(11, 12, 0, &huge)));
    EXPECT_EQ(crew, target->GetAction()->GetCrew());
    EXPECT_EQ(0, target->GetAction()->GetStructure()->GetDamage());
    EXPECT_NE(nullptr, data.FindUnit(12));

    // The most the weapon rolls passes.
    WEAPON* w = shooter->GetAction()->GetWeapon();
    const int32_t p = w->GetPower(w->GetHitPercent(DAMAGE_FRAME));
    HIT_RECORD most = Hit(DAMAGE_FRAME, p + p / 5);
    EXPECT_EQ(0, Receive(CreateNetCMD_Fire(11, 12, 0, &most)));
}

TEST_F(RecordTest, RefusedRecordsOfEveryKindChangeNothing)
{
    UNIT* own = Unit(1, kClient, 5, 5, 11);
    UNIT* enemy = Unit(1, 0, 6, 5, 12);
    UNIT* aircraft = Unit(30, kClient, 0, 0, 14);
    ITEM_BASE* crate = Item(1, 0, 7, 7, 15);
    ASSERT_TRUE(own && enemy && aircraft && crate);
    HIT_RECORD hit = Fair(own);
    HIT_RECORD none = Hit();

    struct Case {
        const char* what;
        NetCMD* record;
    } const cases[] = {
        {"ground unit flying an air strike", CreateNetCMD_Fire(11, 12, 1, &none)},
        {"aircraft firing as a ground unit", CreateNetCMD_Fire(14, 12, 0, &none)},
        {"ground unit striking an item from the air", CreateNetCMD_FireAtItem(11, 15, 1, &none)},
        {"shot at an item out of range", CreateNetCMD_FireAtItem(11, 15, 0, &hit)},
        {"move off the reachable area", CreateNetCMD_Move(11, uint32_t(field.CellIndex(30, 30)))},
        {"take over a crewed unit", CreateNetCMD_Crew(11, 12)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::ClearLog();
        EXPECT_EQ(-1, Receive(c.record));
        EXPECT_TRUE(testsupport::Logged(LOG_WARNING, "refused"));
    }
    EXPECT_EQ(0, enemy->GetAction()->GetStructure()->GetDamage());
    EXPECT_EQ(0, crate->GetCondition()->GetDamage());
    EXPECT_EQ(GROUND_IDLE, own->GetView()->GetState());
    EXPECT_EQ(GROUND_IDLE, aircraft->GetView()->GetState());
    EXPECT_EQ(0, own->GetAction()->GetUses(ACTION_KIND_FIRE));
    EXPECT_EQ(0, own->GetAction()->GetUses(ACTION_KIND_MOVE));
}

TEST_F(RecordTest, AnAircraftAlreadyFlyingAStrikeIsRefusedAnother)
{
    UNIT* aircraft = Unit(30, kClient, 0, 0, 14);
    UNIT* first = Unit(4, 0, 6, 5, 12);
    UNIT* second = Unit(4, 0, 9, 9, 13);
    ASSERT_TRUE(aircraft && first && second);
    HIT_RECORD none = Hit();
    ASSERT_EQ(0, Receive(CreateNetCMD_Fire(14, 12, 1, &none)));
    ASSERT_NE(GROUND_IDLE, aircraft->GetView()->GetState());
    const int16_t uses = aircraft->GetAction()->GetUses(ACTION_KIND_MOVE);
    // An aircraft in flight is on its way: the order waits until its strike has landed, and is
    // refused then, the aircraft still leaving.
    testsupport::ClearLog();
    EXPECT_EQ(NETCMD_HELD, Receive(CreateNetCMD_Fire(14, 13, 1, &none)));
    for (int i = 0; i < 5000 && command->HeldCount() > 0; ++i) {
        ctrl.ProcessFrame(nullptr, 0, nullptr);
        ctrl.UpdateAll();
        command->RunHeld();
    }
    EXPECT_EQ(0u, command->HeldCount());
    EXPECT_TRUE(testsupport::Logged(LOG_WARNING, "not carried out"));
    EXPECT_EQ(uses, aircraft->GetAction()->GetUses(ACTION_KIND_MOVE));
}

// The unit's second order waits until it has arrived (and is checked then): its path is not
// taken from it on the way.
TEST_F(RecordTest, AMoveRecordForAUnitStillMovingWaitsForItToArrive)
{
    UNIT* unit = Unit(1, kClient, 5, 5, 11);
    ASSERT_NE(nullptr, unit);
    GROUND_OBJECT* view = unit->GetView();
    ASSERT_EQ(0, Receive(CreateNetCMD_Move(11, uint32_t(field.CellIndex(7, 5)))));
    ASSERT_NE(GROUND_IDLE, view->GetState());
    const PATH_REQUEST* path = view->GetPathRequest();
    EXPECT_EQ(NETCMD_HELD, Receive(CreateNetCMD_Move(11, uint32_t(field.CellIndex(5, 7)))));
    EXPECT_EQ(1u, command->HeldCount());
    EXPECT_EQ(path, view->GetPathRequest());
    EXPECT_EQ(1, unit->GetAction()->GetUses(ACTION_KIND_MOVE));
}

TEST_F(RecordTest, APlayerThatHasReportedReadyOrLostMayNotAct)
{
    UNIT* shooter = Unit(1, kClient, 5, 5, 11);
    UNIT* target = Unit(1, 0, 6, 5, 12);
    ASSERT_TRUE(shooter && target);
    HIT_RECORD hit = Fair(shooter);

    game->SetPlayerReady(kClient);
    EXPECT_EQ(-1, Receive(CreateNetCMD_Fire(11, 12, 0, &hit)));
    EXPECT_EQ(-1, Receive(CreateNetCMD_Opfire(11, 1)));
    EXPECT_EQ(0, shooter->GetAction()->GetUses(ACTION_KIND_FIRE));

    // The next network turn lets it act again.
    game->StartNetworkTurn(0, 0);
    EXPECT_EQ(0, Receive(CreateNetCMD_Fire(11, 12, 0, &hit)));

    players.GetPlayer(kClient)->SetLost();
    EXPECT_EQ(-1, Receive(CreateNetCMD_Opfire(11, 1)));
}

// The server's user is player 0; a client's setting for its own unit is the client's to give.
TEST_F(RecordTest, OpportunityFireSetByAClientsRecordFiresOnTheServer)
{
    ASSERT_EQ(players.GetPlayer(0), data.currentPlayer);
    UNIT* watcher = Unit(1, kClient, 5, 5, 11);
    UNIT* intruder = Unit(1, 0, 6, 5, 12);
    ASSERT_TRUE(watcher && intruder);
    ASSERT_EQ(0, Receive(CreateNetCMD_Opfire(11, 1)));
    ASSERT_EQ(1, game->IsOpfire(watcher));
    EXPECT_EQ(1, players.GetPlayer(kClient)->GetOpfireCount());

    const int32_t ammo = watcher->GetAction()->GetWeapon()->GetAmmo()->GetCurrent();
    game->QueueOpportunityFire(intruder, watcher);
    game->FireOpportunityQueue();
    EXPECT_EQ(ammo - 1, watcher->GetAction()->GetWeapon()->GetAmmo()->GetCurrent());

    // The user still cannot set it for a unit that is not the current player's.
    UNIT* other = Unit(1, kClient, 9, 9, 16);
    ASSERT_NE(nullptr, other);
    EXPECT_EQ(0, game->SetOpfire(other, 1, 1));
}

TEST_F(RecordTest, AUnitOffTheFieldCannotWatchACell)
{
    MISSION_UNIT_RECORD r = testsupport::DeployedUnitRecord(1, CELL_OFFMAP, CELL_OFFMAP);
    r.tag = 17;
    UNIT* reserve = CreateUnit(&field, &ctrl, players.GetPlayer(0), r, nullptr, 1);
    ASSERT_NE(nullptr, reserve);
    ASSERT_LT(reserve->GetCell(), 0);
    EXPECT_EQ(0, game->SetOpfire(reserve, 1, 1));
    EXPECT_EQ(0, game->IsOpfire(reserve));
}

} // namespace
