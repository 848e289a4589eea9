// Records of a network game run on a battlefield at rest, the one the server carried them out on:
// a move names only its goal, and each station finds the path again on its own field. A record
// that comes while a unit is on its way waits (with every record after it) until all is at rest;
// on the server a client's record is checked then, and the server's own orders wait too. What
// still cannot be carried out then is logged and its player told.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "action.h"
#include "command.h"
#include "gamefeld.h"
#include "gauge.h"
#include "globdata.h"
#include "holdtest.h"
#include "lebytes.h"
#include "libtest.h"
#include "logsys.h"
#include "netlink.h"
#include "objctrl.h"
#include "ongame.h"
#include "ongameaccess.h"
#include "ongametest.h"
#include "skplayer.h"
#include "unit.h"
#include "unitview.h"

using testsupport::Bytes;
using testsupport::g_sent;
using testsupport::HoldTest;
using testsupport::kClient;

namespace {
testing::Environment* const g_env = testing::AddGlobalTestEnvironment(new testsupport::LibEnvironment);

// Two moves as a client gets them from the server: the second unit's goal is the cell the first
// is leaving. However many ticks lie between them while the first still drives, the battlefield
// ends as when the second came with all at rest.
TEST_F(HoldTest, AClientsSecondMoveEndsAsAtRestWhateverTheTicksBetween)
{
    Client();
    struct End {
        int32_t firstCell, secondCell, firstFuel, secondFuel;
        int16_t firstMoves, secondMoves;
        bool operator==(const End&) const = default;
    };
    // -1: the second record comes once all is at rest.
    const int kTicksBetween[] = {-1, 0, 3, 10, 25};
    End atRest{};
    int16_t row = 2;   // each row on a row of the field of its own, away from the last one's wrecks
    for (int ticks : kTicksBetween) {
        SCOPED_TRACE(ticks);
        row = int16_t(row + 4);
        const uint32_t a = uint32_t(100 + 2 * row), b = a + 1;
        UNIT* first = Unit(4, 0, 6, row, a);
        UNIT* second = Unit(4, 0, 5, row, b);
        ASSERT_TRUE(first && second);
        const End start{first->GetCell(), second->GetCell(), Fuel(first), Fuel(second), Moves(first), Moves(second)};
        ASSERT_EQ(0, Receive(Bytes(CreateNetCMD_Move(a, uint32_t(Cell(9, row)))), -1));
        ASSERT_EQ(1, game->UnitOnItsWay());
        if (ticks < 0) {
            ASSERT_TRUE(Settle());
        } else {
            for (int t = 0; t < ticks; ++t) Tick();
            ASSERT_EQ(1, game->UnitOnItsWay()) << "the first unit must still drive";
        }
        Receive(Bytes(CreateNetCMD_Move(b, uint32_t(Cell(6, row)))), -1);
        ASSERT_TRUE(Settle());

        // Where the units stand is compared as columns: each row has a row of the field of its own.
        End end{first->GetCell(), second->GetCell(), Fuel(first), Fuel(second), Moves(first), Moves(second)};
        end.firstCell -= Cell(0, row);
        end.secondCell -= Cell(0, row);
        if (ticks < 0) {
            atRest = end;
            EXPECT_EQ(9, end.firstCell);
            EXPECT_EQ(6, end.secondCell);
            EXPECT_LT(end.secondFuel, start.secondFuel);
            EXPECT_EQ(start.secondMoves + 1, end.secondMoves);
        } else {
            EXPECT_EQ(atRest, end) << "second unit at " << end.secondCell << ", fuel " << end.secondFuel << ", moves "
                                   << end.secondMoves;
        }
        EXPECT_FALSE(testsupport::Logged(LOG_WARNING, "not carried out"));
    }
}

// A record held behind a move waits even when it does not move anything itself (the order is
// kept), and a held record whose unit is gone by then is dropped as any such record.
TEST_F(HoldTest, HeldRecordsKeepTheirOrderAndOnesForUnitsGoneAreDropped)
{
    Client();
    UNIT* mover = Unit(4, 0, 6, 5, 101);
    UNIT* watcher = Unit(2, 0, 6, 9, 103);
    UNIT* doomed = Unit(4, 0, 12, 12, 104);
    ASSERT_TRUE(mover && watcher && doomed);
    ASSERT_EQ(0, Receive(Bytes(CreateNetCMD_Move(101, uint32_t(Cell(9, 5)))), -1));
    EXPECT_EQ(NETCMD_HELD, Receive(Bytes(CreateNetCMD_Opfire(103, 1)), -1));
    EXPECT_EQ(NETCMD_HELD, Receive(Bytes(CreateNetCMD_Move(104, uint32_t(Cell(12, 13)))), -1));
    EXPECT_EQ(0, game->IsOpfire(watcher));
    game->DestroyUnit(doomed);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(1, game->IsOpfire(watcher));
    EXPECT_EQ(nullptr, data.FindUnit(104));
}

// The server's opportunity shot belongs to the move under way: a client carries it out at once,
// not when the move is over, and stops its target where the server's did.
TEST_F(HoldTest, AClientCarriesOutTheServersOpportunityShotWhileItsTargetDrives)
{
    Client();
    UNIT* shooter = Unit(2, 1, 8, 7, 201);
    UNIT* target = Unit(4, 0, 6, 5, 202);
    ASSERT_TRUE(shooter && target);
    OngameTestAccess::netClient(game) = 0;
    ASSERT_EQ(1, game->SetOpfire(shooter, 1, 0));
    Client();
    ASSERT_EQ(0, Receive(Bytes(CreateNetCMD_Move(202, uint32_t(Cell(9, 5)))), -1));
    Tick();
    ASSERT_EQ(1, game->UnitOnItsWay());
    HIT_RECORD hit = Hit();
    target->GetAction()->GetMotorPart()->GetFuel()->SetCurrent(0);   // the shot stops it
    NETCMD_OUTCOME outcome;
    outcome.end = NETCMD_END_STOPPED;
    outcome.cell = Cell(6, 5);
    outcome.rest = Cell(7, 5);
    outcome.moves = target->GetAction()->GetMovePoints();
    const std::vector<uint8_t> shot = Bytes(CreateNetCMD_OpportunityShot(201, 202, &hit, outcome));
    EXPECT_EQ(0, Receive(shot, -1));
    EXPECT_EQ(0u, command->HeldCount());
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Cell(7, 5), target->GetCell());
}

// A client's record that reaches the server while the server's unit drives waits there until all
// is at rest, is checked then as the client's click would be, carried out and sent on to the
// stations. A player that reports ready meanwhile keeps what it ordered before.
TEST_F(HoldTest, AClientsRecordThatComesWhileTheServersUnitDrivesRunsOnceItStops)
{
    UNIT* hosts = Unit(4, 0, 6, 5, 301);
    UNIT* clients = Unit(4, kClient, 5, 5, 302);
    ASSERT_TRUE(hosts && clients);
    ASSERT_EQ(1, game->MoveUnit(hosts->GetView(), Cell(9, 5), 1));
    ASSERT_EQ(1u, g_sent.size());
    ASSERT_EQ(1, game->UnitOnItsWay());
    g_sent.clear();

    const std::vector<uint8_t> move = Bytes(CreateNetCMD_Move(302, uint32_t(Cell(6, 5))));
    EXPECT_EQ(NETCMD_HELD, Receive(move, kClient));
    game->SetPlayerReady(kClient);
    EXPECT_TRUE(g_sent.empty());
    EXPECT_EQ(Cell(5, 5), clients->GetCell());
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Cell(6, 5), clients->GetCell());
    EXPECT_EQ(1, Moves(clients));
    EXPECT_EQ(std::vector<std::vector<uint8_t>>{move}, g_sent);
    EXPECT_TRUE(link.told.empty());
    EXPECT_FALSE(testsupport::Logged(LOG_WARNING, "refused"));

    // Once ready, its new orders are refused at once, and it is told.
    EXPECT_EQ(-1, Receive(Bytes(CreateNetCMD_Move(302, uint32_t(Cell(5, 5)))), kClient));
    EXPECT_EQ(std::vector<int16_t>{kClient}, link.told);
}

// The server's own orders given while one of its units drives wait as a client's record would:
// carried out there now, they would meet another battlefield than the clients' copies.
TEST_F(HoldTest, TheServersOwnOrderGivenWhileAUnitDrivesWaitsForRest)
{
    UNIT* first = Unit(4, 0, 6, 5, 401);
    UNIT* second = Unit(4, 0, 5, 5, 402);
    ASSERT_TRUE(first && second);
    ASSERT_EQ(1, game->MoveUnit(first->GetView(), Cell(9, 5), 1));
    ASSERT_EQ(1u, g_sent.size());
    EXPECT_EQ(1, game->MoveUnit(second->GetView(), Cell(5, 6), 1));
    EXPECT_EQ(1u, g_sent.size());
    EXPECT_EQ(1u, command->HeldCount());
    EXPECT_EQ(0, Moves(second));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Cell(5, 6), second->GetCell());
    ASSERT_EQ(2u, g_sent.size());
    EXPECT_EQ(Bytes(CreateNetCMD_Move(402, uint32_t(Cell(5, 6)))), g_sent[1]);
}

// What still cannot be carried out once all is at rest is never silent: the game log names the
// unit and the goal, and the player whose order it was is told (a client by its station, the
// server's own player by the refusal's sign).
TEST_F(HoldTest, AnOrderThatCannotBeCarriedOutAtRestIsLoggedAndItsPlayerTold)
{
    UNIT* hosts = Unit(4, 0, 6, 5, 501);
    UNIT* clients = Unit(4, kClient, 5, 7, 502);
    ASSERT_TRUE(hosts && clients);
    ASSERT_EQ(1, game->MoveUnit(hosts->GetView(), Cell(7, 5), 1));
    // The goal the server's unit is driving to: taken once it arrives.
    const std::vector<uint8_t> move = Bytes(CreateNetCMD_Move(502, uint32_t(Cell(7, 5))));
    EXPECT_EQ(NETCMD_HELD, Receive(move, kClient));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Cell(5, 7), clients->GetCell());
    EXPECT_EQ(std::vector<int16_t>{kClient}, link.told);
    EXPECT_EQ(std::vector<std::vector<uint8_t>>{move}, link.records);
    char line[96];
    std::snprintf(line, sizeof line, "player 1 not carried out: unit 502, goal %d.", int(Cell(7, 5)));
    EXPECT_TRUE(testsupport::Logged(LOG_WARNING, line)) << line;

    // A client's station that cannot carry out the server's word says so in its log.
    Client();
    testsupport::ClearLog();
    EXPECT_EQ(-1, Receive(move, -1));
    std::snprintf(line, sizeof line, "player -1 not carried out: unit 502, goal %d.", int(Cell(7, 5)));
    EXPECT_TRUE(testsupport::Logged(LOG_WARNING, line)) << line;
}

} // namespace

// One station that floods the server with orders while a unit drives takes only its share of
// the held records: the orders past it are refused and told to that station alone, and another
// station's order still waits and runs.
TEST_F(HoldTest, AFloodingPlayerTakesOnlyItsShareOfTheHeldRecords)
{
    constexpr int16_t kOther = 2;
    UNIT* hosts = Unit(4, 0, 6, 5, 301);
    UNIT* flooders = Unit(4, kClient, 5, 5, 302);
    UNIT* others = Unit(4, kOther, 5, 8, 303);
    ASSERT_TRUE(hosts && flooders && others);
    ASSERT_EQ(1, game->MoveUnit(hosts->GetView(), Cell(9, 5), 1));
    ASSERT_EQ(1, game->UnitOnItsWay());

    const std::vector<uint8_t> flood = Bytes(CreateNetCMD_Opfire(302, 1));
    for (size_t i = 0; i < NETCMD_MAX_HELD_PER_PLAYER; ++i)
        ASSERT_EQ(NETCMD_HELD, Receive(flood, kClient)) << i;
    link.told.clear();
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(NETCMD_HELD_FULL, Receive(flood, kClient));
    EXPECT_EQ(std::vector<int16_t>(10, kClient), link.told);

    const std::vector<uint8_t> move = Bytes(CreateNetCMD_Move(303, uint32_t(Cell(6, 8))));
    EXPECT_EQ(NETCMD_HELD, Receive(move, kOther));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Cell(6, 8), others->GetCell());
}
