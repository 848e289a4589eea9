/*
 * Tests the computer opponent on its own and inside the in-game screen. The first fixture points
 * GlobalData at its own data and makes player 1 the current computer player, with an ONGAME and
 * one linked unit whose ground view's movement state the tests switch. Start begins a turn, and
 * each Tick then runs at most one step or checks a wait. The turn's end shows up only as
 * FLOW_ENDTURN in the global flow command, and the steps are read back from the log. The second
 * fixture starts whole missions and puts the opponent factory back afterwards.
 */
#include "computer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "globdata.h"
#include "libtest.h"
#include "logsys.h"
#include "ongame.h"
#include "ongameaccess.h"
#include "ongametest.h"
#include "ptime.h"
#include "skplayer.h"
#include "unit.h"
#include "unitlist.h"
#include "unitview.h"

namespace {
testing::Environment* const g_env = testing::AddGlobalTestEnvironment(new testsupport::LibEnvironment);

// The computer plays player 1; the global data knows the in-game screen and the player whose turn
// it is. One unit of player 1 has a view whose movement state the tests set.
class ComputerTest : public testing::Test {
protected:
    // The test clock is set first, so wait timers count only the time a test advances. The log is
    // cleared last, so StepLines sees only what the test itself causes.
    void SetUp() override
    {
        plat::UseTestClock(100000);
        GlobalData = &data;
        player.SetIndex(1);
        player.SetComputer();
        player.SetActive();
        data.currentPlayer = &player;
        screen = new ONGAME(nullptr, 1, ONGAME_NEW);
        data.ongame = screen;
        MISSION_UNIT_RECORD record;
        record.type = 1;
        unit = NewUnit(&player, record);
        ASSERT_NE(nullptr, unit);
        // Link returns 0 once the unit is in the player's unit list. That list is where the
        // moving-unit checks in the wait and shutdown tests find the view.
        ASSERT_EQ(0, player.GetUnitList()->Units().Link(unit));
        view = new GROUND_OBJECT(0, 0);
        unit->SetView(view);
        testsupport::ClearLog();
    }
    // data.ongame is cleared before the screen is deleted, so the fixture's data never points at a
    // freed screen.
    void TearDown() override
    {
        data.ongame = nullptr;
        delete screen;
        GlobalData = nullptr;
        plat::UseRealClock();
    }

    // The step log lines captured since the last ClearLog, in order.
    static std::vector<std::string> StepLines()
    {
        // Keeps each logged line's text from "STEP_" up to the next space or the line's end. For
        // example, a line ending "STEP_Shutdown.." yields "STEP_Shutdown..". Lines without "STEP_"
        // are skipped.
        std::vector<std::string> out;
        for (int i = 0; i < testsupport::LoggedCount(); ++i) {
            const char* line = testsupport::LoggedLine(i);
            const char* step = std::strstr(line, "STEP_");
            if (!step) continue;
            const char* end = std::strchr(step, ' ');
            out.emplace_back(step, end ? size_t(end - step) : std::strlen(step));
        }
        return out;
    }

    GLOBALDATA_BASE data;
    SK_PLAYER player;
    ONGAME* screen = nullptr;
    UNIT* unit = nullptr;
    GROUND_OBJECT* view = nullptr;
    // Built with the fixture, before SetUp runs, so its constructor cannot rely on GlobalData
    // pointing at data.
    COMPUTER computer;
};

TEST_F(ComputerTest, WithoutAimsTheTenStepsRunOnConsecutiveTicksAndTheTurnEnds)
{
    ASSERT_TRUE(computer.IsInitialised());
    computer.Start(&player);
    EXPECT_EQ(1, screen->IsComputerTurn());
    EXPECT_EQ(&player, computer.GetPlayer());

    // With no aims and no moving unit, each of the first nine ticks finishes one step without
    // ending the turn. The tenth tick finishes Shutdown and sets FLOW_ENDTURN.
    for (int tick = 1; tick <= 9; ++tick) {
        computer.Tick();
        EXPECT_EQ(FLOW_NONE, data.GetFlowCommand()) << "tick " << tick;
    }
    computer.Tick();
    EXPECT_EQ(FLOW_ENDTURN, data.GetFlowCommand());
    EXPECT_EQ(0, screen->IsComputerTurn());
    EXPECT_EQ(STEP_None, computer.GetStep());
    EXPECT_EQ(COMPUTER_IDLE, computer.GetPhase());

    // Eleven entries for ten steps: Shutdown appears twice, once with the trailing dots that
    // StepLines keeps because no space follows them.
    const std::vector<std::string> expected = {
        "STEP_Startup", "STEP_Refill", "STEP_Airstrike", "STEP_ImmediateAttackAims", "STEP_ScriptAims",
        "STEP_ImmediateAims", "STEP_GlobalAims", "STEP_Opfire", "STEP_Repair", "STEP_Shutdown..",
        "STEP_Shutdown",
    };
    EXPECT_EQ(expected, StepLines());
    EXPECT_TRUE(testsupport::Logged(LOG_DEBUG, "COM: >>>>>>>>>> AllUnitAttackAims generated"));
    EXPECT_TRUE(testsupport::Logged(LOG_DEBUG, "COM: >>>>>>>>>> LongrangeAims generated"));
}

TEST_F(ComputerTest, ShutdownWaitsForMovingUnitsAndNothingRunsAfterTheStop)
{
    computer.Start(&player);
    for (int tick = 0; tick < 9; ++tick) computer.Tick();
    ASSERT_EQ(STEP_Shutdown, computer.GetStep());

    // Nine ticks reach Shutdown. A view that is still stepping then holds it there for any number
    // of ticks, with no flow command and the computer's turn still on.
    view->SetState(GROUND_STEPPING);
    for (int tick = 0; tick < 5; ++tick) computer.Tick();
    EXPECT_EQ(STEP_Shutdown, computer.GetStep());
    EXPECT_EQ(FLOW_NONE, data.GetFlowCommand());
    EXPECT_EQ(1, screen->IsComputerTurn());
    EXPECT_TRUE(testsupport::Logged(LOG_DEBUG, "COM: waiting for STEP_Shutdown.."));

    view->SetState(GROUND_IDLE);
    computer.Tick();
    EXPECT_EQ(FLOW_ENDTURN, data.GetFlowCommand());

    // Stopped: further ticks neither log nor end the turn again.
    data.ClearFlowCommand();
    testsupport::ClearLog();
    for (int tick = 0; tick < 3; ++tick) computer.Tick();
    EXPECT_EQ(FLOW_NONE, data.GetFlowCommand());
    EXPECT_EQ(0, testsupport::LoggedCount());

    // The next turn starts again at the first step.
    computer.Start(&player);
    EXPECT_EQ(STEP_Startup, computer.GetStep());
    EXPECT_EQ(COMPUTER_IDLE, computer.GetPhase());
}

TEST_F(ComputerTest, AWaitEndsOnlyAfterItsTimeAndWhenNoUnitMoves)
{
    // Twenty draws check that every generated wait lies within
    // COMPUTER_WAIT_MIN..COMPUTER_WAIT_MAX. Only the last Wait, with COMPUTER_EXECUTE, is then
    // timed.
    for (int round = 0; round < 20; ++round) {
        computer.Wait(COMPUTER_GENERATE);
        const uint32_t duration = computer.GetWaitTimer().GetDuration();
        EXPECT_GE(duration, uint32_t(COMPUTER_WAIT_MIN));
        EXPECT_LE(duration, uint32_t(COMPUTER_WAIT_MAX));
    }
    computer.Wait(COMPUTER_EXECUTE);
    const uint32_t duration = computer.GetWaitTimer().GetDuration();
    EXPECT_EQ(COMPUTER_WAIT, computer.GetPhase());
    EXPECT_EQ(COMPUTER_EXECUTE, computer.GetPhaseAfterWait());

    // One millisecond short of the duration, the wait still holds. For example, with a 1500 ms
    // duration the clock moves 1499 ms.
    plat::AdvanceTestClock(duration - 1);
    computer.Tick();
    EXPECT_EQ(COMPUTER_WAIT, computer.GetPhase());

    // Long past its time, but a unit of the player whose turn it is still moves.
    view->SetState(GROUND_FOLLOWING);
    plat::AdvanceTestClock(60000);
    computer.Tick();
    EXPECT_EQ(COMPUTER_WAIT, computer.GetPhase());

    view->SetState(GROUND_IDLE);
    computer.Tick();
    EXPECT_EQ(COMPUTER_EXECUTE, computer.GetPhase());
}

TEST_F(ComputerTest, StepsFollowTheOrderTableAndStopAtItsEnd)
{
    // NextStep walks the order table rather than counting up: ten step ids, from 1 to 10 in table
    // order, then 0 for each of the four calls past the end. The phase stays idle throughout.
    computer.ResetSteps();
    std::vector<int16_t> steps = {computer.GetStep()};
    for (int i = 0; i < 14; ++i) {
        computer.NextStep();
        steps.push_back(computer.GetStep());
        EXPECT_EQ(COMPUTER_IDLE, computer.GetPhase());
    }
    const std::vector<int16_t> expected = {1, 7, 2, 6, 3, 5, 4, 9, 8, 10, 0, 0, 0, 0, 0};
    EXPECT_EQ(expected, steps);
}

// The in-game screen owns the opponent the program's factory makes, whose move-and-attack aims
// approach their target; without a factory the screen is not set up, since a computer player's
// turn would never end.
class ComputerScreenTest : public testsupport::OngameEnvTest {
protected:
    // Restores COMPUTER_Create, so a test that cleared the factory leaves later tests the default
    // opponent.
    void TearDown() override
    {
        OngameOpponentFactory = COMPUTER_Create;
        testsupport::OngameEnvTest::TearDown();
    }
};

TEST_F(ComputerScreenTest, TheScreenOwnsTheFactorysOpponentAndIsNotSetUpWithoutOne)
{
    ONGAME* game = StartMission(1, ONGAME_NEW);
    ASSERT_TRUE(game && game->IsInitialised());
    auto* computer = dynamic_cast<COMPUTER*>(OngameTestAccess::computer(game));
    ASSERT_NE(nullptr, computer);
    EXPECT_EQ(0x2u, computer->GetOptions());
    EndMission();

    // Without a factory, StartMission still returns a screen, but it reports itself as not
    // initialised and logs the allocation error. EndMission is still needed to dispose of it.
    OngameOpponentFactory = nullptr;
    testsupport::ClearGameLog();
    game = StartMission(1, ONGAME_NEW);
    ASSERT_NE(nullptr, game);
    EXPECT_FALSE(game->IsInitialised());
    EXPECT_TRUE(testsupport::GameLogged(LOG_ERROR, "ONGAME: Cannot alloc COMPUTER."));
    EndMission();
}

} // namespace
