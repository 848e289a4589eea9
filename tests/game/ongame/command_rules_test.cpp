// Who carries out an order of a network game, when, and who hears of it: the server carries out
// its own orders and its clients' at rest, each once, and sends on only what it carried out; a
// client sends its user's orders and waits for the server's word; the server's opportunity shot
// belongs to the move under way; a player that has lost gives no orders; an opportunity-fire
// order that would change nothing is refused.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "action.h"
#include "command.h"
#include "gauge.h"
#include "globdata.h"
#include "holdtest.h"
#include "item.h"
#include "lebytes.h"
#include "libtest.h"
#include "logsys.h"
#include "ongame.h"
#include "ongameaccess.h"
#include "skplayer.h"
#include "unit.h"
#include "unitview.h"

namespace {
testing::Environment* const g_env = testing::AddGlobalTestEnvironment(new testsupport::LibEnvironment);

using testsupport::Bytes;
using testsupport::g_sent;
using testsupport::kClient;

constexpr int16_t ITEM_REPAIR = 5;   // structure repair: usable on a damaged unit, loadable by a scout
constexpr int16_t UNIT_SCOUT = 1;
constexpr int16_t UNIT_WATCHER = 3;  // two other and three fire uses a turn: room for a second opportunity-fire order
constexpr int16_t UNIT_VEHICLE = 4;
constexpr int16_t UNIT_BOMBER = 30;

uint16_t KindOf(const std::vector<uint8_t>& record) { return record.size() >= 2 ? le::U16(record.data()) : 0xFFFF; }
uint32_t ActorOf(const std::vector<uint8_t>& record) { return record.size() >= 8 ? le::U32(record.data() + 4) : 0; }

class RulesTest : public testsupport::HoldTest {
protected:
    void SetUp() override
    {
        HoldTest::SetUp();
        if (HasFatalFailure()) return;
        // The item handlers reach the screen through the global data, as in the game.
        data.ongame = game;
    }
    void TearDown() override
    {
        data.ongame = nullptr;
        HoldTest::TearDown();
    }
    // A unit of the server's player that drives three cells along the field's row y (not an
    // order of the server's user: nothing is sent).
    UNIT* Drive(int16_t y, uint32_t tag)
    {
        UNIT* mover = Unit(UNIT_VEHICLE, 0, 20, y, tag);
        EXPECT_NE(nullptr, mover);
        if (!mover) return nullptr;
        EXPECT_EQ(1, game->MoveUnit(mover->GetView(), Cell(23, y), 0));
        EXPECT_EQ(1, game->UnitOnItsWay());
        return mover;
    }
    ITEM_BASE* Stock(int16_t type, int16_t owner, uint32_t tag)
    {
        ITEM_SAVE_RECORD r;
        r.type = type;
        r.owner = owner;
        r.tag = tag;
        ITEM_BASE* item = CreateItem(&field, &ctrl, &players, r, 1);
        EXPECT_TRUE(item && item->IsInStock());
        return item;
    }
    // An item of the client's on the cell that may be fired at.
    ITEM_BASE* TargetItem(int16_t cx, int16_t cy, uint32_t tag)
    {
        ITEM_SAVE_RECORD r;
        r.type = 1;
        r.owner = kClient;
        r.onMap = 1;
        r.cellX = cx;
        r.cellY = cy;
        r.tag = tag;
        r.flags = r.flags2 = ITEM_FLAG20;
        return CreateItem(&field, &ctrl, &players, r, 0);
    }
    // The orders the unit was given (moves, shots, others), as the computer opponent counts them.
    static int Given(UNIT* u)
    {
        const UNIT_COMPUTER_STATE& s = u->GetComputerState();
        return s.given[0] + s.given[1] + s.given[2];
    }
    static int16_t Other(UNIT* u) { return u->GetAction()->GetActionPoints(ACTION_KIND_OTHER); }
};

// Every kind of order the server's user gives while one of its units drives waits for rest: it is
// carried out exactly once, then, and sent once. Carried out at once as well, it would meet another
// battlefield than the clients' copies of the record, and run twice on the server.
TEST_F(RulesTest, TheServersOwnOrderGivenWhileAUnitDrivesIsCarriedOutOnceAtRestAndSentOnce)
{
    struct Row {
        const char* what;
        uint16_t kind;
        std::function<void()> order;
        std::function<int()> done;   // a count each carrying out of the order raises by one
    };
    std::vector<Row> rows;
    uint32_t tag = 1000;
    int16_t y = 1;
    auto next = [&] {
        y = int16_t(y + 3);
        tag += 10;
    };

    {
        UNIT* shooter = Unit(UNIT_SCOUT, 0, 5, y, tag + 1);
        UNIT* target = Unit(UNIT_VEHICLE, kClient, 6, y, tag + 2);
        ASSERT_TRUE(shooter && target);
        rows.push_back({"fire", NETCMD_FIRE, [=, this] { game->Fire(shooter, target, 1, 1, nullptr, -1); },
                        [=] { return int(shooter->GetAction()->GetUses(ACTION_KIND_FIRE)); }});
    }
    next();
    {
        UNIT* bomber = Unit(UNIT_BOMBER, 0, 0, 0, tag + 1);
        UNIT* target = Unit(UNIT_VEHICLE, kClient, 6, y, tag + 2);
        ASSERT_TRUE(bomber && target);
        rows.push_back({"air strike at a unit", NETCMD_AIRSTRIKE, [=, this] { game->Airstrike(bomber, target, 1, nullptr); },
                        [=] { return int(bomber->GetAction()->GetUses(ACTION_KIND_MOVE)); }});
    }
    next();
    {
        UNIT* bomber = Unit(UNIT_BOMBER, 0, 0, 0, tag + 1);
        ITEM_BASE* crate = TargetItem(6, y, tag + 2);
        ASSERT_TRUE(bomber && crate);
        rows.push_back({"air strike at an item", NETCMD_AIRSTRIKEATITEM,
                        [=, this] { game->AirstrikeAtItem(bomber, crate, 1, nullptr); },
                        [=] { return int(bomber->GetAction()->GetUses(ACTION_KIND_MOVE)); }});
    }
    next();
    {
        UNIT* shooter = Unit(UNIT_SCOUT, 0, 5, y, tag + 1);
        ITEM_BASE* crate = TargetItem(6, y, tag + 2);
        ASSERT_TRUE(shooter && crate);
        rows.push_back({"fire at an item", NETCMD_FIREATITEM, [=, this] { game->FireAtItem(shooter, crate, 1, nullptr); },
                        [=] { return int(shooter->GetAction()->GetUses(ACTION_KIND_FIRE)); }});
    }
    next();
    {
        UNIT* unit = Unit(UNIT_SCOUT, 0, 5, y, tag + 1);
        ASSERT_NE(nullptr, unit);
        unit->GetAction()->GetStructure()->Add(300);
        ITEM_BASE* kit = Stock(ITEM_REPAIR, 0, tag + 2);
        ASSERT_NE(nullptr, kit);
        rows.push_back({"item use", NETCMD_USEITEM, [=, this] { game->UseItem(kit, unit, 1); }, [=] { return Given(unit); }});
    }
    next();
    {
        UNIT* unit = Unit(UNIT_SCOUT, 0, 5, y, tag + 1);
        ITEM_BASE* kit = Stock(ITEM_REPAIR, 0, tag + 2);
        ASSERT_TRUE(unit && kit);
        rows.push_back({"equip", NETCMD_EQUIP, [=] { EquipItemInUnit(kit, unit, 1); }, [=] { return Given(unit); }});
    }
    next();
    {
        UNIT* unit = Unit(UNIT_SCOUT, 0, 5, y, tag + 1);
        ITEM_BASE* kit = Stock(ITEM_REPAIR, 0, tag + 2);
        ASSERT_TRUE(unit && kit);
        EquipItemInUnit(kit, unit, 0);
        ASSERT_EQ(unit, kit->GetCarrier());
        rows.push_back({"unequip", NETCMD_EQUIP, [=, this] { game->UnequipItem(kit, unit, 1); }, [=] { return Given(unit); }});
    }
    next();
    {
        UNIT* taker = Unit(UNIT_SCOUT, 0, 5, y, tag + 1);
        UNIT* abandoned = Unit(UNIT_VEHICLE, kClient, 6, y, tag + 2);
        ASSERT_TRUE(taker && abandoned);
        abandoned->GetAction()->SetCrew(0);
        rows.push_back({"take-over", NETCMD_TAKEOVER, [=, this] { game->TakeOverUnit(taker, abandoned, 1); },
                        [=] { return Given(taker); }});
    }
    next();
    {
        UNIT* giver = Unit(UNIT_VEHICLE, 0, 5, y, tag + 1);
        UNIT* taker = Unit(UNIT_VEHICLE, 0, 6, y, tag + 2);
        ASSERT_TRUE(giver && taker);
        taker->GetAction()->KillCrew(1);
        rows.push_back({"crew transfer", NETCMD_CREWTRANSFER, [=, this] { game->TransferCrew(giver, taker, 1); },
                        [=] { return Given(giver); }});
    }
    next();
    {
        UNIT* watcher = Unit(UNIT_WATCHER, 0, 5, y, tag + 1);
        ASSERT_NE(nullptr, watcher);
        ASSERT_EQ(1, game->SetOpfire(watcher, 1, 0));
        rows.push_back({"clearing of opportunity fire", NETCMD_OPFIRE, [=, this] { game->ClearOpfire(watcher, 1); },
                        [=] { return Given(watcher); }});
    }
    next();
    {
        UNIT* watcher = Unit(UNIT_WATCHER, 0, 5, y, tag + 1);
        ASSERT_NE(nullptr, watcher);
        rows.push_back({"setting of opportunity fire", NETCMD_OPFIRE, [=, this] { game->SetOpfire(watcher, 1, 1); },
                        [=] { return Given(watcher); }});
    }

    uint32_t moverTag = 2000;
    int16_t moverRow = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        testsupport::ClearLog();
        g_sent.clear();
        ASSERT_NE(nullptr, Drive(moverRow, ++moverTag));
        moverRow = int16_t(moverRow + 3);
        const int before = row.done();
        row.order();
        EXPECT_EQ(before, row.done()) << "carried out while the unit drives";
        EXPECT_EQ(1u, command->HeldCount());
        EXPECT_TRUE(g_sent.empty());
        ASSERT_TRUE(Settle());
        EXPECT_EQ(before + 1, row.done());
        EXPECT_EQ(1u, g_sent.size());
        EXPECT_EQ(row.kind, g_sent.empty() ? 0 : KindOf(g_sent[0]));
        EXPECT_FALSE(testsupport::Logged(LOG_WARNING, "not carried out"));
        EXPECT_TRUE(link.told.empty());
    }
}

// An order past the player's share of held records is refused: the server's user's order is then
// carried out neither at once nor at rest, and sent to no one.
TEST_F(RulesTest, TheServersOwnOrderPastItsShareOfHeldRecordsIsNotCarriedOut)
{
    UNIT* watcher = Unit(UNIT_WATCHER, 0, 5, 5, 301);
    UNIT* idle = Unit(UNIT_WATCHER, 0, 5, 8, 302);
    ASSERT_TRUE(watcher && idle);
    ASSERT_NE(nullptr, Drive(12, 303));
    // The player's share taken by orders of its own that will be refused at rest.
    const std::vector<uint8_t> filler = Bytes(CreateNetCMD_Opfire(302, 0));
    for (size_t i = 0; i < NETCMD_MAX_HELD_PER_PLAYER; ++i) ASSERT_EQ(NETCMD_HELD, Receive(filler, 0)) << i;
    testsupport::ClearLog();
    EXPECT_EQ(0, game->SetOpfire(watcher, 1, 1));
    EXPECT_EQ(0, game->IsOpfire(watcher));
    EXPECT_TRUE(testsupport::Logged(LOG_WARNING, "not carried out"));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(0, game->IsOpfire(watcher));
    for (const std::vector<uint8_t>& sent : g_sent) EXPECT_NE(301u, ActorOf(sent));
}

// A client's order that the item handler refused leaves nothing behind: the next order is carried
// out, passed on to the stations and not told to its player as refused; at once as when both
// waited for rest.
TEST_F(RulesTest, AfterAClientsRefusedItemOrderItsNextOrderIsCarriedOutAndPassedOn)
{
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "held until rest" : "at once");
        const int16_t y = held ? 10 : 4;
        const uint32_t base = held ? 420 : 400;
        UNIT* scout = Unit(UNIT_SCOUT, kClient, 5, y, base + 1);
        UNIT* watcher = Unit(UNIT_WATCHER, kClient, 8, y, base + 2);
        ITEM_BASE* lying = Item(ITEM_REPAIR, kClient, 9, y + 1, base + 3);   // on the field: no stock item to use
        ASSERT_TRUE(scout && watcher && lying);
        scout->GetAction()->GetStructure()->Add(300);
        g_sent.clear();
        link.told.clear();
        if (held) {
            ASSERT_NE(nullptr, Drive(20, base + 4));
        }

        const std::vector<uint8_t> use = Bytes(CreateNetCMD_UseItem(base + 1, base + 3));
        const std::vector<uint8_t> opfire = Bytes(CreateNetCMD_Opfire(base + 2, 1));
        EXPECT_EQ(held ? NETCMD_HELD : -1, Receive(use, kClient));
        EXPECT_EQ(held ? NETCMD_HELD : 0, Receive(opfire, kClient));
        ASSERT_TRUE(Settle());
        EXPECT_EQ(1, game->IsOpfire(watcher));
        EXPECT_EQ(std::vector<int16_t>{kClient}, link.told);
        EXPECT_EQ(std::vector<std::vector<uint8_t>>{use}, link.records);
        // Held, the executor sends it on; at once, the station relays what ran (result 0).
        EXPECT_EQ(held ? std::vector<std::vector<uint8_t>>{opfire} : std::vector<std::vector<uint8_t>>{}, g_sent);
        link.records.clear();
    }
}

// The server's opportunity shot belongs to the move under way: it is fired and sent during the
// move, also while a client's record waits for rest.
TEST_F(RulesTest, TheServersOpportunityShotIsFiredAndSentDuringTheMoveWhileClientRecordsWait)
{
    UNIT* watcher = Unit(UNIT_WATCHER, kClient, 7, 6, 501);
    UNIT* mover = Unit(UNIT_VEHICLE, 0, 6, 5, 502);
    UNIT* waiting = Unit(UNIT_VEHICLE, kClient, 5, 9, 503);
    ASSERT_TRUE(watcher && mover && waiting);
    ASSERT_EQ(1, game->SetOpfire(watcher, 1, 0));
    ASSERT_EQ(1, game->MoveUnit(mover->GetView(), Cell(9, 5), 0));
    const std::vector<uint8_t> move = Bytes(CreateNetCMD_Move(503, uint32_t(Cell(6, 9))));
    ASSERT_EQ(NETCMD_HELD, Receive(move, kClient));
    g_sent.clear();

    game->QueueOpportunityFire(mover, watcher);
    game->FireOpportunityQueue();
    EXPECT_EQ(1, watcher->GetAction()->GetUses(ACTION_KIND_FIRE));
    ASSERT_EQ(1u, g_sent.size());
    EXPECT_EQ(NETCMD_FIRE, KindOf(g_sent[0]));
    EXPECT_EQ(501u, ActorOf(g_sent[0]));
    EXPECT_EQ(1u, command->HeldCount());

    ASSERT_TRUE(Settle());
    EXPECT_EQ(1, watcher->GetAction()->GetUses(ACTION_KIND_FIRE));
    ASSERT_EQ(2u, g_sent.size());
    EXPECT_EQ(move, g_sent[1]);
}

// A client sends its user's order while a unit drives, and carries it out only once the server's
// word comes back: holding it, it would carry it out on its own.
TEST_F(RulesTest, AClientSendsItsUsersOrderWhileAUnitDrivesAndDoesNotCarryItOut)
{
    Client();
    UNIT* mover = Unit(UNIT_VEHICLE, 0, 6, 5, 601);
    UNIT* watcher = Unit(UNIT_WATCHER, 0, 5, 9, 602);
    ASSERT_TRUE(mover && watcher);
    ASSERT_EQ(0, Receive(Bytes(CreateNetCMD_Move(601, uint32_t(Cell(9, 5)))), -1));
    ASSERT_EQ(1, game->UnitOnItsWay());
    game->SetOpfire(watcher, 1, 1);
    EXPECT_EQ(std::vector<std::vector<uint8_t>>{Bytes(CreateNetCMD_Opfire(602, 1))}, g_sent);
    EXPECT_EQ(0u, command->HeldCount());
    ASSERT_TRUE(Settle());
    EXPECT_EQ(0, game->IsOpfire(watcher));
    EXPECT_EQ(1u, g_sent.size());
}

// Records held on the server run in the order they came, and the server's own order given once
// the units have stopped but before the held records ran comes after them: the stations get the
// records in the order the server carried them out.
TEST_F(RulesTest, TheServersOwnOrderRunsAfterTheClientRecordsAlreadyHeld)
{
    UNIT* mover = Unit(UNIT_VEHICLE, 0, 6, 5, 701);
    UNIT* clients = Unit(UNIT_WATCHER, kClient, 5, 9, 702);
    UNIT* hosts = Unit(UNIT_WATCHER, 0, 5, 12, 703);
    ASSERT_TRUE(mover && clients && hosts);
    ASSERT_EQ(1, game->MoveUnit(mover->GetView(), Cell(9, 5), 0));
    const std::vector<uint8_t> fromClient = Bytes(CreateNetCMD_Opfire(702, 1));
    ASSERT_EQ(NETCMD_HELD, Receive(fromClient, kClient));
    for (int i = 0; i < 5000 && game->UnitOnItsWay(); ++i) Step();
    ASSERT_EQ(0, game->UnitOnItsWay());
    ASSERT_EQ(1u, command->HeldCount());

    game->SetOpfire(hosts, 1, 1);
    EXPECT_EQ(0, game->IsOpfire(hosts));
    EXPECT_TRUE(g_sent.empty());
    command->RunHeld();
    EXPECT_EQ(1, game->IsOpfire(clients));
    EXPECT_EQ(1, game->IsOpfire(hosts));
    EXPECT_EQ((std::vector<std::vector<uint8_t>>{fromClient, Bytes(CreateNetCMD_Opfire(703, 1))}), g_sent);
}

// A player that has lost gives no orders: one that comes while a unit drives is refused at once
// (it takes no place among the held records), and one held when its player loses is refused at
// rest. Either is told to its player and sent to no one.
TEST_F(RulesTest, APlayerThatHasLostGivesNoOrders)
{
    constexpr int16_t kOther = 2;
    UNIT* clients = Unit(UNIT_WATCHER, kClient, 5, 9, 801);
    UNIT* others = Unit(UNIT_WATCHER, kOther, 5, 12, 802);
    ASSERT_TRUE(clients && others);
    ASSERT_NE(nullptr, Drive(5, 803));
    players.GetPlayer(kClient)->SetLost();
    EXPECT_EQ(-1, Receive(Bytes(CreateNetCMD_Opfire(801, 1)), kClient));
    EXPECT_EQ(0u, command->HeldCount());
    EXPECT_EQ(std::vector<int16_t>{kClient}, link.told);

    EXPECT_EQ(NETCMD_HELD, Receive(Bytes(CreateNetCMD_Opfire(802, 1)), kOther));
    players.GetPlayer(kOther)->SetLost();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(0, game->IsOpfire(clients));
    EXPECT_EQ(0, game->IsOpfire(others));
    EXPECT_EQ((std::vector<int16_t>{kClient, kOther}), link.told);
    EXPECT_TRUE(g_sent.empty());
}

// An opportunity-fire order that would change nothing is refused, also when it waited for rest:
// setting it for a unit that watches by then, or clearing it without the other allowance the
// clearing costs.
TEST_F(RulesTest, AnOpportunityFireOrderThatChangesNothingIsRefused)
{
    // Two settings given while a unit drives: the second finds the unit watching at rest.
    UNIT* twice = Unit(UNIT_WATCHER, 0, 5, 9, 901);
    ASSERT_NE(nullptr, twice);
    ASSERT_NE(nullptr, Drive(5, 902));
    game->SetOpfire(twice, 1, 1);
    game->SetOpfire(twice, 1, 1);
    EXPECT_EQ(2u, command->HeldCount());
    ASSERT_TRUE(Settle());
    EXPECT_EQ(1, game->IsOpfire(twice));
    EXPECT_EQ(1, players.GetPlayer(0)->GetOpfireCount());
    EXPECT_EQ(1u, g_sent.size());
    EXPECT_TRUE(testsupport::Logged(LOG_WARNING, "not carried out"));

    // Clearing without the other allowance: neither the user's order nor a client's record.
    UNIT* spent[2] = {Unit(UNIT_WATCHER, 0, 5, 14, 903), Unit(UNIT_WATCHER, kClient, 5, 17, 904)};
    for (UNIT* u : spent) {
        ASSERT_NE(nullptr, u);
        ASSERT_EQ(1, game->SetOpfire(u, 1, 0));
        for (int i = 0; i < 8 && Other(u) > 0; ++i) u->GetAction()->CountOther();
        ASSERT_EQ(0, Other(u));
    }
    g_sent.clear();
    EXPECT_EQ(0, game->ClearOpfire(spent[0], 1));
    EXPECT_EQ(-1, Receive(Bytes(CreateNetCMD_Opfire(904, 0)), kClient));
    for (UNIT* u : spent) EXPECT_EQ(1, game->IsOpfire(u));
    EXPECT_TRUE(g_sent.empty());
}

} // namespace
