// The computer opponent's aims on a local battlefield: choosing the best aim, the attack aims a
// unit's fire points allow, the refill limit, script orders against aims, and carrying out aims
// whose units are gone or whose orders fail.
#include "computer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "action.h"
#include "command.h"
#include "computer_aim.h"
#include "gauge.h"
#include "globdata.h"
#include "item.h"
#include "itemctrl.h"
#include "libtest.h"
#include "ongame.h"
#include "ongametest.h"
#include "ptime.h"
#include "ptrary.h"
#include "skplayer.h"
#include "unit.h"
#include "unitlist.h"
#include "ongameaccess.h"

namespace {
testing::Environment* const g_env = testing::AddGlobalTestEnvironment(new testsupport::LibEnvironment);

// Terrain every test unit enters at one range point per cell.
constexpr uint32_t kOpenGround = 0x800;
// A vehicle with three fire points and a weapon reaching 2 to 3 cells.
constexpr int16_t kGunType = 7;

// The computer plays player 1 on the battlefield; the screen's command records run its orders.
class ComputerAimsTest : public testsupport::OngameFieldTest {
protected:
    void SetUp() override
    {
        OngameFieldTest::SetUp();
        if (HasFatalFailure()) return;
        plat::UseTestClock(100000);
        for (int32_t i = 0; i < field.GetCellCount(); ++i) field.CellAt(i)->terrain = kOpenGround;
        players.GetPlayer(1)->SetComputer();
        for (int16_t i = 0; i < SKPLAYER_SLOTS; ++i) players.GetPlayer(i)->SetActive();
        data.currentPlayer = players.GetPlayer(1);
        data.ongame = game;
        if (!game->GetCommand()) {
            OngameTestAccess::command(game) = new COMMAND(game, 0);
            ownCommand = true;
        }
        computer = new COMPUTER;
        ASSERT_TRUE(computer->IsInitialised());
        OngameTestAccess::computer(game) = computer;
    }
    void TearDown() override
    {
        if (game) {
            OngameTestAccess::computer(game) = nullptr;
            if (ownCommand) {
                delete game->GetCommand();
                OngameTestAccess::command(game) = nullptr;
            }
        }
        delete computer;
        computer = nullptr;
        data.ongame = nullptr;
        OngameFieldTest::TearDown();
        plat::UseRealClock();
    }

    AIM* MakeAim(int16_t type, UNIT* unit, UNIT* target, int32_t priority, int32_t cell = 0)
    {
        AIM* aim = NewAim();
        aim->type = type;
        aim->unit = unit;
        aim->unitTag = unit ? unit->GetTag() : 0;
        aim->target = target;
        aim->targetTag = target ? target->GetTag() : 0;
        aim->priority = priority;
        aim->cell = cell;
        return aim;
    }
    std::vector<AIM*> Aims()
    {
        std::vector<AIM*> out;
        PTRARY* list = computer->GetAims();
        for (int32_t i = 0; i < list->GetCapacity(); ++i)
            if (void* p = list->GetAt(i)) out.push_back(static_cast<AIM*>(p));
        return out;
    }
    // The driver between turns' steps (no step pending), ready to carry out the aim.
    void Carry(AIM* aim)
    {
        computer->Start(players.GetPlayer(1));
        computer->Stop();
        computer->SetCurrentAim(aim);
    }

    COMPUTER* computer = nullptr;
    bool ownCommand = false;
};

TEST_F(ComputerAimsTest, TheBestAimIsTheFirstOfTheHighestPriorityAboveTheMinimum)
{
    struct Case {
        std::vector<int32_t> priorities;
        int32_t minimum;
        int expected;   // index of the aim chosen, -1 none
    };
    const Case cases[] = {
        {{5, 9, 9}, -1, 1},
        {{-1}, -1, -1},
        {{-1, 0}, -1, 1},
        {{0, 0}, 0, -1},
        {{3, 7, 2}, 6, 1},
        {{}, -1, -1},
    };
    for (const Case& c : cases) {
        PTRARY list(16, 0);
        std::vector<AIM*> made;
        for (int32_t p : c.priorities) {
            made.push_back(MakeAim(AIM_MOVE, nullptr, nullptr, p));
            ASSERT_GE(::AddAim(&list, made.back()), 0);
        }
        AIM* best = GetBestAim(&list, c.minimum);
        EXPECT_EQ(c.expected < 0 ? nullptr : made[c.expected], best) << "minimum " << c.minimum;
        FreeAimList(&list);
        EXPECT_EQ(0, list.Count());
    }
}

TEST_F(ComputerAimsTest, AUnitFiresItsRemainingShotsAtItsSingleBestTarget)
{
    UNIT* gun = Unit(kGunType, 1, 10, 10, 100);
    UNIT* near = Unit(1, 0, 10, 12, 200);
    UNIT* damaged = Unit(1, 0, 12, 10, 201);
    ASSERT_TRUE(gun && near && damaged);
    // Damaged beyond half: worth 5000 more.
    damaged->GetAction()->GetStructure()->SetDamage(damaged->GetAction()->GetStructure()->GetMax() * 3 / 4);
    ASSERT_EQ(3, gun->GetAction()->GetActionPoints(ACTION_KIND_FIRE));

    computer->Start(players.GetPlayer(1));
    computer->ClearAims();
    gun->CountFireOrder();   // one shot fired since the aims were cleared
    computer->GenerateAllUnitAttackAims(15000);

    std::vector<AIM*> aims = Aims();
    ASSERT_EQ(2u, aims.size());
    for (AIM* aim : aims) {
        EXPECT_EQ(AIM_ATTACK, aim->type);
        EXPECT_EQ(201u, aim->targetTag);
        EXPECT_EQ(15000 + COMPUTER::GetTargetValue(gun, damaged), aim->priority);
    }
    EXPECT_NE(aims[0], aims[1]);
    EXPECT_EQ(COMPUTER::GetTargetValue(gun, near) + 5000, COMPUTER::GetTargetValue(gun, damaged));
    // A unit of its own side is no target.
    EXPECT_EQ(-1, COMPUTER::GetTargetValue(gun, Unit(1, 1, 11, 11, 101)));
}

TEST_F(ComputerAimsTest, ATargetIsWorthSevenThousandOrMinusThreeThousandInOpportunityFireAndTakingItOverFiftyThousandMore)
{
    UNIT* gun = Unit(kGunType, 1, 10, 10, 100);
    UNIT* target = Unit(1, 0, 10, 12, 200);
    UNIT* abandoned = Unit(1, 0, 11, 10, 201);
    ASSERT_TRUE(gun && target && abandoned);
    // No mission here: no type adds its mission value.
    ASSERT_TRUE(!data.szenario || data.szenario->GetUnitTypeValue(1) == 0);

    EXPECT_EQ(7000, COMPUTER::GetTargetValue(gun, target));
    // A unit in opportunity fire is worth 10000 less.
    target->GetAction()->GetOpfire()->Set(static_cast<uint32_t>(target->GetCell()), OPFIRE_MODE_CONTINUOUS, 1, 5);
    ASSERT_EQ(1, target->GetAction()->GetOpfire()->IsActive());
    EXPECT_EQ(-3000, COMPUTER::GetTargetValue(gun, target));
    // Damaged beyond 70 %: 5000 more on either base.
    target->GetAction()->GetStructure()->SetDamage(target->GetAction()->GetStructure()->GetMax() * 3 / 4);
    EXPECT_EQ(2000, COMPUTER::GetTargetValue(gun, target));
    target->GetAction()->GetOpfire()->Clear();
    EXPECT_EQ(12000, COMPUTER::GetTargetValue(gun, target));

    // Taking over a unit without crew beside it: its value and 50000, above every other aim.
    abandoned->GetAction()->SetCrew(0);
    computer->Start(players.GetPlayer(1));
    computer->ClearAims();
    AIM* conquer = computer->CreateConquerAim(gun, abandoned->GetCell(), -1);
    ASSERT_NE(nullptr, conquer);
    EXPECT_EQ(AIM_CONQUER, conquer->type);
    EXPECT_EQ(201u, conquer->targetTag);
    EXPECT_EQ(-1, conquer->cell);
    EXPECT_EQ(57000, conquer->priority);
    EXPECT_EQ(COMPUTER::GetTargetValue(gun, abandoned) + 50000, conquer->priority);
}

TEST_F(ComputerAimsTest, AFirePositionIsTheReachableCellInRangeThatApproachesOrBacksOffAsLittleAsPossible)
{
    UNIT* gun = Unit(kGunType, 1, 10, 10, 100);
    ASSERT_NE(nullptr, gun);
    ACTION* action = gun->GetAction();
    ASSERT_EQ(2, action->GetWeaponMinRange());
    ASSERT_EQ(3, action->GetWeaponMaxRange());
    ASSERT_GE(action->GetMoveRange(), 3);
    struct Case {
        const char* what;
        int16_t targetDx;   // the target stands this many cells east and south of the gun
        int16_t targetDy;
        int16_t mode;
        int32_t distance;   // from the cell found to the target; -1 none found
    };
    const Case cases[] = {
        {"approach from beyond the range: to its far end", 6, 0, 1, 3},
        {"approach from inside the range: one cell nearer", 3, 0, 1, 2},
        {"back off from inside the range: one cell farther", 2, 0, -1, 3},
        {"back off from too near: to the range's near end", 1, 0, -1, 2},
        {"back off from beyond the range: nowhere", 5, 0, -1, -1},
        {"approach at the range's near end: nowhere", 2, 2, 1, -1},
    };
    uint32_t tag = 200;
    for (const Case& c : cases) {
        // Each target on a cell of its own: a destroyed one may leave its wreck behind.
        UNIT* target = Unit(1, 0, int16_t(10 + c.targetDx), int16_t(10 + c.targetDy), tag++);
        ASSERT_NE(nullptr, target) << c.what;
        const int32_t found = COMPUTER::FindBestFirePosition(gun, target, c.mode);
        // Of the cells at that distance, the first the move search lists.
        int32_t expected = -1;
        MAPPOS_LIST* cells = game->FindMoveCells(gun, action->GetMoveRange(), 1);
        ASSERT_NE(nullptr, cells);
        for (int32_t i = 0; i < cells->GetSize() && expected < 0 && c.distance >= 0; ++i) {
            const int32_t cell = cells->GetAt(i);
            if (cell != MAPPOS_LIST::EMPTY && field.CellDistance(cell, target->GetCell()) == c.distance) expected = cell;
        }
        delete cells;
        if (c.distance >= 0) {
            ASSERT_GE(expected, 0) << c.what;
        }
        EXPECT_EQ(expected, found) << c.what;
        game->DestroyUnit(target);
    }
}

TEST_F(ComputerAimsTest, RefillAimsStopAfterTheOneThatTakesTheCountAboveTheLimit)
{
    // A crew item in player 1's stock; five units each missing two crew members.
    ITEM_BASE* crew = Item(20, 1, 0, 0, 500);
    ASSERT_NE(nullptr, crew);
    items.PutInStock(crew);
    ASSERT_EQ(1, crew->IsInStock());
    for (int16_t i = 0; i < 5; ++i) {
        UNIT* u = Unit(kGunType, 1, int16_t(2 + 2 * i), 20, 300 + i);
        ASSERT_NE(nullptr, u);
        u->GetAction()->SetCrew(int16_t(u->GetAction()->GetMaxCrew() - 2));
    }
    struct Case {
        int16_t limit;
        size_t aims;
    };
    for (const Case c : {Case{2, 3}, Case{0, 1}, Case{10, 5}}) {
        computer->Start(players.GetPlayer(1));
        computer->ClearAims();
        computer->GenerateRefillAims(c.limit);
        std::vector<AIM*> aims = Aims();
        EXPECT_EQ(c.aims, aims.size()) << "limit " << c.limit;
        for (AIM* aim : aims) {
            EXPECT_EQ(AIM_REFILL, aim->type);
            EXPECT_EQ(500u, aim->itemTag);
            EXPECT_EQ(1800, aim->priority);
        }
    }
}

TEST_F(ComputerAimsTest, AScriptOrderRefusesLowerAimsAndKindsOneAndThreeGiveWayToHigherOnes)
{
    UNIT* unit = Unit(kGunType, 1, 5, 5, 100);
    ASSERT_NE(nullptr, unit);
    struct Case {
        int16_t kind;
        uint32_t orderPriority;
        int32_t aimPriority;
        int16_t valid;
        bool orderKept;
    };
    const Case cases[] = {
        {0, 20000, 19999, 0, true}, {0, 20000, 20000, 1, true}, {0, 20000, 20001, 1, true},
        {1, 1000, 1000, 1, true},   {1, 1000, 1001, 1, false},  {2, 1000, 40000, 1, true},
        {3, 1000, 1001, 1, false},  {3, 1000, 999, 0, true},    {-1, 0, -5, 1, true},
    };
    for (const Case& c : cases) {
        if (c.kind < 0) unit->ClearScriptOrder();
        else unit->SetScriptOrder(c.kind, 17, 0, c.orderPriority, 2);
        AIM* aim = MakeAim(AIM_ATTACK, unit, nullptr, c.aimPriority);
        EXPECT_EQ(c.valid, computer->ValidateAim(aim)) << "kind " << c.kind << " aim " << c.aimPriority;
        EXPECT_EQ(c.orderKept ? c.kind : -1, unit->GetScriptOrder().kind)
            << "kind " << c.kind << " aim " << c.aimPriority;
        FreeAim(aim);
    }

    // A refused aim taken from the list is freed and leaves no link on its unit.
    unit->SetScriptOrder(0, 17, 0, 20000, 2);
    computer->Start(players.GetPlayer(1));
    computer->Stop();
    AIM* refused = MakeAim(AIM_ATTACK, unit, nullptr, 100);
    ASSERT_GE(::AddAim(computer->GetAims(), refused), 0);
    LinkAimToUnit(refused);
    ASSERT_EQ(refused, unit->GetAim());
    computer->Wait(COMPUTER_GENERATE);
    plat::AdvanceTestClock(3000);
    computer->Tick();   // the wait ends
    computer->Tick();   // the aim is picked and refused
    EXPECT_TRUE(Aims().empty());
    EXPECT_EQ(nullptr, computer->GetCurrentAim());
    EXPECT_EQ(nullptr, unit->GetAim());
}

TEST_F(ComputerAimsTest, AnAimWhoseTargetIsGoneOrTakenOverFailsWithoutAWait)
{
    UNIT* gun = Unit(kGunType, 1, 10, 10, 100);
    UNIT* target = Unit(1, 0, 10, 12, 200);
    ASSERT_TRUE(gun && target);
    const int16_t shots = gun->GetAction()->GetWeapon()->GetShots();
    struct Case {
        const char* what;
        int16_t type;
        uint32_t targetTag;
        int16_t owner;   // the target's owner when the aim is carried out
    };
    const Case cases[] = {
        {"destroyed", AIM_ATTACK, 999, 0},
        {"taken over", AIM_ATTACK, 200, 1},
        {"taken over, move done", AIM_MOVEATTACK, 200, 1},
        {"destroyed, air strike", AIM_AIRSTRIKE, 999, 0},
    };
    for (const Case& c : cases) {
        UNIT_LIST::TransferUnit(target, players.GetPlayer(c.owner));
        AIM* aim = MakeAim(c.type, gun, target, 20000);
        aim->targetTag = c.targetTag;
        if (c.type == AIM_MOVEATTACK) aim->stage = 1;
        Carry(aim);
        computer->Tick();
        EXPECT_EQ(COMPUTER_GENERATE, computer->GetPhase()) << c.what;   // no wait
        EXPECT_EQ(nullptr, computer->GetCurrentAim()) << c.what;
        EXPECT_EQ(shots, gun->GetAction()->GetWeapon()->GetShots()) << c.what;
    }
    UNIT_LIST::TransferUnit(target, players.GetPlayer(0));

    // The same aim at a target that is there fires and waits.
    Carry(MakeAim(AIM_ATTACK, gun, target, 20000));
    computer->Tick();
    EXPECT_EQ(COMPUTER_WAIT, computer->GetPhase());
    EXPECT_EQ(COMPUTER_GENERATE, computer->GetPhaseAfterWait());
    EXPECT_EQ(shots - 1, gun->GetAction()->GetWeapon()->GetShots());
}

TEST_F(ComputerAimsTest, AMoveStageThatFailsDropsTheAimAtOnce)
{
    UNIT* gun = Unit(kGunType, 1, 10, 10, 100);
    UNIT* target = Unit(1, 0, 10, 16, 200);
    ASSERT_TRUE(gun && target);
    // A cell off the field: the move record is refused.
    computer->Start(players.GetPlayer(1));
    AIM* aim = MakeAim(AIM_MOVEATTACK, gun, target, 10000, 5000);
    EXPECT_EQ(-1, computer->ExecuteAim(aim));
    EXPECT_EQ(1, aim->stage);
    FreeAim(aim);

    Carry(MakeAim(AIM_MOVEATTACK, gun, target, 10000, 5000));
    computer->Tick();
    EXPECT_EQ(COMPUTER_GENERATE, computer->GetPhase());
    EXPECT_EQ(nullptr, computer->GetCurrentAim());

    // A move that can be made keeps the aim for its second stage after a wait.
    AIM* twoStage = MakeAim(AIM_MOVEATTACK, gun, target, 10000, field.CellIndex(10, 13));
    Carry(twoStage);
    computer->Tick();
    EXPECT_EQ(COMPUTER_WAIT, computer->GetPhase());
    EXPECT_EQ(COMPUTER_EXECUTE, computer->GetPhaseAfterWait());
    EXPECT_EQ(twoStage, computer->GetCurrentAim());
    EXPECT_EQ(1, twoStage->stage);
}

TEST_F(ComputerAimsTest, ADestroyedUnitTakesItsAimsAlongAndACurrentAimDroppedMeanwhileIsSkipped)
{
    UNIT* gun = Unit(kGunType, 1, 10, 10, 100);
    UNIT* other = Unit(kGunType, 1, 20, 20, 101);
    UNIT* target = Unit(1, 0, 10, 12, 200);
    ASSERT_TRUE(gun && other && target);
    computer->Start(players.GetPlayer(1));
    computer->Stop();
    AIM* byGun = MakeAim(AIM_MOVE, gun, nullptr, 10, 5);
    ::AddAim(computer->GetAims(), byGun);
    LinkAimToUnit(byGun);
    ::AddAim(computer->GetAims(), MakeAim(AIM_ATTACK, other, target, 20));
    AIM* kept = MakeAim(AIM_MOVE, other, nullptr, 30, 6);
    ::AddAim(computer->GetAims(), kept);
    // The current aim acts with the gun: it goes with the gun, while the driver waits.
    computer->SetCurrentAim(MakeAim(AIM_ATTACK, gun, target, 40));
    computer->Wait(COMPUTER_EXECUTE);

    game->DestroyUnit(target);
    EXPECT_EQ(std::vector<AIM*>({byGun, kept}), Aims());
    game->DestroyUnit(gun);
    EXPECT_EQ(std::vector<AIM*>({kept}), Aims());
    EXPECT_EQ(nullptr, computer->GetCurrentAim());

    // The wait ends in the execute phase without an aim: the next aim is picked instead.
    plat::AdvanceTestClock(3000);
    computer->Tick();
    ASSERT_EQ(COMPUTER_EXECUTE, computer->GetPhase());
    computer->Tick();
    EXPECT_EQ(COMPUTER_GENERATE, computer->GetPhase());
    computer->Tick();
    EXPECT_EQ(kept, computer->GetCurrentAim());
}

} // namespace

namespace {
TEST_F(ComputerAimsTest, AShotThatDestroysTheTargetOfTheCurrentAimLeavesTheAimToTheDriver)
{
    UNIT* gun = Unit(kGunType, 1, 10, 10, 100);
    UNIT* target = Unit(1, 0, 10, 12, 200);
    ASSERT_TRUE(gun && target);
    // All but destroyed: the next hit on its structure finishes it.
    DAMAGE_GAUGE* structure = target->GetAction()->GetStructure();
    structure->SetDamage(structure->GetMax() - 1);
    target->GetAction()->SetCrew(1);
    ::AddAim(computer->GetAims(), MakeAim(AIM_ATTACK, gun, target, 5));
    // The second stage of a move-and-attack aim: its shot destroys the target, whose aims go
    // while the shot is still being carried out.
    AIM* aim = MakeAim(AIM_MOVEATTACK, gun, target, 20000, gun->GetCell());
    aim->stage = 1;
    Carry(aim);
    computer->Tick();
    ASSERT_EQ(nullptr, GlobalData->FindUnit(200)) << "the shot did not destroy the target";
    EXPECT_EQ(nullptr, computer->GetCurrentAim());
    EXPECT_TRUE(Aims().empty());
    EXPECT_EQ(COMPUTER_WAIT, computer->GetPhase());
}
} // namespace

namespace {
TEST_F(ComputerAimsTest, ALongRangeAimGoesOnlyWhereTheUnitsOwnSearchOfTheWholeFieldReaches)
{
    // The unit in the middle drives for the enemy beside it; then the one in the corner is left
    // for the enemy in the opposite corner (9000). The middle unit's search of the cells it can
    // reach at all covers the whole field; the corner unit's runs out on the way when its ground
    // costs more per cell, and stops at a wall that only the middle unit's own cell breaks: then it
    // makes no aim for that enemy. Either way its aim is the one a path aim made for it alone is.
    UNIT* middle = Unit(kGunType, 1, 16, 16, 300);
    UNIT* corner = Unit(kGunType, 1, 0, 0, 301);
    UNIT* beside = Unit(1, 0, 18, 16, 302);
    UNIT* far = GlobalData->FindUnit(9000);
    UNIT* idle = GlobalData->FindUnit(9001);
    ASSERT_TRUE(middle && corner && beside && far && idle);
    // Range enough to move a cell at the dearer cost.
    ACTION* action = corner->GetAction();
    action->AddMaxMovePoints(3);
    action->RefillMovePoints();
    action->GetMotorPart()->AddMaxRange(3);
    ASSERT_GE(action->GetMoveRange(), 5);
    // Ground neither unit may enter.
    const uint32_t mask = corner->GetFieldObject()->terrainMask;
    ASSERT_EQ(mask, middle->GetFieldObject()->terrainMask);
    uint32_t wall = 1;
    while (wall < 0x10000 && (wall & mask)) wall <<= 1;
    ASSERT_LT(wall, 0x10000u);
    AIM held;
    struct Case {
        const char* what;
        int8_t cost;         // of the corner unit's ground per cell (10 is one range point)
        bool walled;         // column 16 is wall, the middle unit's cell too
        bool reachesFar;     // the corner unit's search of the whole field reaches 9000
    };
    const Case cases[] = {
        {"the same ground cost as the middle unit's", 10, false, true},
        {"a cost the movement of its search pays for 28 cells of, not 31", 45, false, false},
        {"a wall between the corners", 10, true, false},
    };
    computer->Start(players.GetPlayer(1));
    for (const Case& c : cases) {
        action->GetTerrainBytes()[GAMEFELD_BASE::CostIndex(kOpenGround)] = c.cost;
        for (int16_t y = 0; y < field.GetHeight(); ++y) field.GetCellAt(16, y)->terrain = c.walled ? wall : kOpenGround;
        computer->ClearAims();
        // The fixture's other unit of the computer's holds an aim already: it takes no part.
        idle->SetAim(&held);
        computer->GenerateLongrangeAims();
        const AIM* byMiddle = nullptr;
        const AIM* byCorner = nullptr;
        for (AIM* aim : Aims()) {
            EXPECT_EQ(AIM_MOVE, aim->type) << c.what;
            if (aim->unit == middle) {
                byMiddle = aim;
            } else if (aim->unit == corner) {
                byCorner = aim;
            } else {
                ADD_FAILURE() << c.what << ": an aim of unit " << aim->unitTag;
            }
        }
        EXPECT_NE(nullptr, byMiddle) << c.what;
        AIM* alone = COMPUTER::CreatePathMoveAim(corner, far->GetCell(), 0);
        EXPECT_EQ(c.reachesFar, alone != nullptr) << c.what;
        ASSERT_EQ(alone != nullptr, byCorner != nullptr) << c.what;
        if (alone) {
            EXPECT_EQ(alone->cell, byCorner->cell) << c.what;
        }
        FreeAim(alone);
    }
    computer->ClearAims();
}
} // namespace
