// The computer opponent playing demo missions headless on the test clock: its turn moves, fires
// and takes over through the same orders a human's clicks give and then hands the turn back; two
// computer players play a whole mission to its end, and the same seed plays the same game.
#include "computer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>

#include "action.h"
#include "blmem.h"
#include "gamefeld.h"
#include "gauge.h"
#include "globdata.h"
#include "libtest.h"
#include "mainwin.h"
#include "ongame.h"
#include "ongametest.h"
#include "steppedongame.h"
#include "requestr.h"
#include "ptime.h"
#include "skplayer.h"
#include "timing.h"
#include "unit.h"
#include "unitlist.h"
#include "unitview.h"
#include "ongameaccess.h"

namespace {

testing::Environment* const g_env = testing::AddGlobalTestEnvironment(new testsupport::LibEnvironment);

constexpr uint32_t kPassMs = 20;
// A computer turn: ten steps, a few dozen orders with waits of at most 2.5 s each.
constexpr int kMaxPassesPerTurn = 20000;
constexpr int kMaxTurns = 40;
// The mission the two computer players play to its end.
constexpr int16_t kMission = 1;

// The in-game screen's loop, one pass at a time (as Run does it).
class LoopedOngame : public testsupport::SteppedOngame {
public:
    using SteppedOngame::SteppedOngame;
    bool Pass()
    {
        if (left) return true;
        plat::AdvanceTestClock(kPassMs);
        DispatchInputEvents();
        Tick();
        if (HandleMenuAction() == 1) {
            LeaveLoop();
            left = true;
            return true;
        }
        Draw();
        ++passes;
        return false;
    }
    bool left = false;
    int passes = 0;
};

class ComputerPlayTest : public testsupport::OngameEnvTest {
protected:
    LoopedOngame* Start(int16_t mission)
    {
        auto* game = KNEW LoopedOngame(GlobalData->background, mission, ONGAME_NEW);
        game_ = game;
        if (!game || !game->IsInitialised()) return nullptr;
        GlobalData->ongame = game;
        MAIN_InputLock.store(0);
        game->Enter();
        return game;
    }
    void TearDown() override
    {
        MAIN_InputLock.store(1);
        testsupport::OngameEnvTest::TearDown();
    }
    LoopedOngame* Game() { return static_cast<LoopedOngame*>(game_); }
    static SK_PLAYER* Player(int16_t index) { return GlobalData->playerCtrl->GetPlayer(index); }

    // Passes until the condition holds or the mission ended; false when neither came about.
    bool PumpUntil(bool (*done)(), int passes)
    {
        for (int i = 0; i < passes; ++i) {
            if (done()) return true;
            if (Game()->Pass()) return done();
        }
        return done();
    }
    static bool HumanMayAct()
    {
        ONGAME* game = GlobalData->ongame;
        return game && !game->IsComputerTurn() && game->CanUserAct() && GlobalData->currentPlayer &&
               !GlobalData->currentPlayer->IsComputer();
    }

    // Every unit of every player: tag, owner, cell, crew and damage, in list order.
    static std::string Snapshot()
    {
        std::ostringstream out;
        for (int16_t p = 0; p < SKPLAYER_SLOTS; ++p) {
            UNIT_LIST* list = Player(p) ? Player(p)->GetUnitList() : nullptr;
            for (UNIT* u = list ? list->FirstUnit() : nullptr; u; u = list->NextUnit(u)) {
                ACTION* a = u->GetAction();
                out << p << ':' << u->GetTag() << '@' << u->GetCell() << " c" << a->GetCrew() << " d"
                    << a->GetStructure()->GetDamage() << ';';
            }
        }
        return out.str();
    }
};

struct UnitState {
    uint32_t tag;
    int32_t cell;
    int16_t shots;
};

TEST_F(ComputerPlayTest, TheComputerMovesFiresAndTakesOverInItsTurnAndHandsTheTurnBack)
{
    LoopedOngame* game = Start(2);
    ASSERT_NE(nullptr, game);
    SK_PLAYER* human = Player(0);
    SK_PLAYER* computer = Player(1);
    ASSERT_EQ(human, GlobalData->currentPlayer);
    ASSERT_TRUE(computer->IsComputer());

    // A unit of the human's without crew, set down two cells from a unit of the computer's: the
    // computer takes it over.
    GAMEFELD_BASE* field = game->GetGamefeld();
    UNIT* taker = GlobalData->FindUnit(1101);
    UNIT* abandoned = GlobalData->FindUnit(202);
    ASSERT_TRUE(taker && abandoned);
    ASSERT_EQ(computer, taker->GetOwner());
    FIELD_OBJ* occupant = abandoned->GetFieldObject();
    field->RemoveObject(occupant);
    const int32_t placed = field->PlaceObjectNear(occupant, taker->GetCell() - 2);
    ASSERT_GE(placed, 0);
    abandoned->GetView()->PlaceAt(field->CellX(placed) * UNIT_CELL_PIXELS, field->CellY(placed) * UNIT_CELL_PIXELS);
    ASSERT_EQ(placed, abandoned->GetCell());
    abandoned->GetAction()->SetCrew(0);
    const uint32_t abandonedTag = abandoned->GetTag();

    std::vector<UnitState> before;
    for (UNIT* c = computer->GetUnitList()->FirstUnit(); c; c = computer->GetUnitList()->NextUnit(c)) {
        WEAPON* w = c->GetAction()->GetWeapon();
        before.push_back({c->GetTag(), c->GetCell(), w ? w->GetShots() : int16_t(0)});
    }
    testsupport::ClearGameLog();

    // The human ends the turn at once.
    ASSERT_EQ(1, game->NextTurn(0));
    ASSERT_EQ(computer, GlobalData->currentPlayer);
    EXPECT_EQ(1, game->IsComputerTurn());
    EXPECT_EQ(0, game->CanUserAct());
    ASSERT_TRUE(PumpUntil(&HumanMayAct, kMaxPassesPerTurn)) << "the computer's turn never ended";
    ASSERT_FALSE(game->left);
    EXPECT_EQ(human, GlobalData->currentPlayer);
    EXPECT_EQ(0, game->IsComputerTurn());

    int moved = 0;
    int fired = 0;
    for (const UnitState& s : before) {
        UNIT* c = GlobalData->FindUnit(s.tag);
        if (!c) continue;
        WEAPON* w = c->GetAction()->GetWeapon();
        if (c->GetCell() != s.cell) ++moved;
        if (w && w->GetShots() < s.shots) ++fired;
    }
    EXPECT_GT(moved, 0);
    EXPECT_GT(fired, 0);
    UNIT* taken = GlobalData->FindUnit(abandonedTag);
    ASSERT_NE(nullptr, taken);
    EXPECT_EQ(computer, taken->GetOwner());
    EXPECT_TRUE(testsupport::GameLogged(LOG_DEBUG, "COM: >>>>>>>>>> STEP_Shutdown <<<<<<<<<<."));
}

TEST_F(ComputerPlayTest, TwoComputerPlayersPlayAMissionToItsEndAndTheSameSeedPlaysTheSameGame)
{
    // Each side ends its turns with every unit in opportunity fire, so the other side's aims at
    // them live on the mission's unit values: the mission ends only when those values make a unit
    // in opportunity fire still worth going for.
    std::string games[2];
    int passes[2] = {0, 0};
    for (int run = 0; run < 2; ++run) {
        const uint32_t blocks = testsupport::ProgramBlocks();
        TIMING_Randomize(1);
        LoopedOngame* game = Start(kMission);
        ASSERT_NE(nullptr, game);
        Player(0)->SetComputer();
        // Ground units only: no weapon of the demo's vehicles reaches an aircraft, so an aircraft
        // left over would keep its side in the game for ever.
        for (int16_t p = 0; p < SKPLAYER_SLOTS; ++p) {
            UNIT_LIST* list = Player(p)->GetUnitList();
            for (UNIT* u = list->FirstUnit(); u;) {
                UNIT* next = list->NextUnit(u);
                if (u->GetView() && u->GetView()->IsAir()) game->DestroyUnit(u);
                u = next;
            }
        }
        // The first turn began before player 0 became a computer player.
        OngameTestAccess::computer(game)->Start(Player(0));
        int turns = 0;
        SK_PLAYER* current = GlobalData->currentPlayer;
        std::string trace;
        for (int pass = 0; pass < kMaxTurns * kMaxPassesPerTurn && !game->Pass(); ++pass) {
            // Someone reads each requester that opens (a mission event's story, a message, the
            // mission's end) and closes it as its close button or Escape does, so the screen acts
            // on it: closing the end-of-mission requester ends the mission.
            if (GlobalData->IsRequesterOpen() && !GlobalData->requester->IgnoresInput() &&
                GlobalData->GetFlowCommand() == 0)
                GlobalData->SetFlowCommand(FLOW_REQUESTER_CLOSED);
            if (GlobalData->currentPlayer == current) continue;
            current = GlobalData->currentPlayer;
            trace += Snapshot() + "\n";
            ASSERT_LT(++turns, kMaxTurns) << "no end after " << turns << " turns";
        }
        ASSERT_TRUE(game->left) << "the mission hung after " << turns << " turns";
        EXPECT_NE(ONGAME_PLAYING, OngameTestAccess::result(game));
        games[run] = trace + Snapshot() + " result " + std::to_string(OngameTestAccess::result(game));
        passes[run] = game->passes;
        EndMission();
        EXPECT_EQ(blocks, testsupport::ProgramBlocks());
    }
    EXPECT_EQ(passes[0], passes[1]);
    EXPECT_EQ(games[0], games[1]);
}


TEST_F(ComputerPlayTest, APlayerWhoOnlyEndsTurnsLosesTheFirstMissionToTheComputer)
{
    TIMING_Randomize(1);
    LoopedOngame* game = Start(1);
    ASSERT_NE(nullptr, game);
    // The two ground vehicles: the mission is lost with both. The bomber waits off the map all
    // along and would keep the player in the game by the unit count alone.
    const uint32_t vehicles[] = {101, 102};
    for (uint32_t tag : vehicles) {
        UNIT* unit = GlobalData->FindUnit(tag);
        ASSERT_TRUE(unit && unit->GetOwner() == Player(0));
    }
    int turns = 0;
    SK_PLAYER* current = GlobalData->currentPlayer;
    for (int pass = 0; pass < kMaxTurns * kMaxPassesPerTurn && !game->Pass(); ++pass) {
        // The player closes each requester and ends each turn, and gives no order.
        if (GlobalData->IsRequesterOpen() && !GlobalData->requester->IgnoresInput() &&
            GlobalData->GetFlowCommand() == 0)
            GlobalData->SetFlowCommand(FLOW_REQUESTER_CLOSED);
        else if (HumanMayAct() && GlobalData->GetFlowCommand() == 0 && !GlobalData->IsRequesterOpen())
            GlobalData->SetFlowCommand(FLOW_ENDTURN);
        if (GlobalData->currentPlayer == current) continue;
        current = GlobalData->currentPlayer;
        ASSERT_LT(++turns, kMaxTurns) << "no end after " << turns << " turns";
    }
    ASSERT_TRUE(game->left) << "the mission hung after " << turns << " turns";
    EXPECT_EQ(ONGAME_RESULT_LOST, OngameTestAccess::result(game));
    EXPECT_EQ(-1, GlobalData->wonMission);
    for (uint32_t tag : vehicles) {
        UNIT* unit = GlobalData->FindUnit(tag);
        EXPECT_TRUE(!unit || unit->GetOwner() != Player(0)) << tag;
    }
}

} // namespace
