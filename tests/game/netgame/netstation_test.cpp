// Stations and the game's callbacks without a kernel: the player table, the game information and
// what each received game message changes, refusals of malformed or misaddressed messages, and a
// client's record checked on the server by the command executor.
#include "netstation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "command.h"
#include "globdata.h"
#include "item.h"
#include "itemctrl.h"
#include "lebytes.h"
#include "libtest.h"
#include "logsys.h"
#include "netgamelink.h"
#include "netlines.h"
#include "netlink.h"
#include "szenario.h"
#include "ongame.h"
#include "ongametest.h"
#include "ptime.h"
#include "skplayer.h"
#include "sknetapi.h"
#include "unit.h"
#include "unitlist.h"
#include "unitview.h"

namespace {

testing::Environment* const g_env = testing::AddGlobalTestEnvironment(new testsupport::LibEnvironment);

// The callbacks on a given station; records are counted instead of carried out unless real is set.
class TestApi : public SK_NETAPI {
public:
    NetStation* station = nullptr;
    bool real = false;
    int16_t result = 0;
    int16_t lastResult = 0;
    std::vector<int16_t> senders;

protected:
    NetStation* Station() override { return station; }
    int16_t RunRecord(const uint8_t* record, uint32_t size, int16_t sender) override
    {
        senders.push_back(sender);
        lastResult = real ? SK_NETAPI::RunRecord(record, size, sender) : result;
        return lastResult;
    }
};

std::vector<uint8_t> Msg(int16_t type, const std::vector<uint8_t>& payload, int16_t group = NETMSG_GROUP)
{
    uint32_t size = 0;
    uint8_t* m = NETPLAYMSG_Pack(payload.data(), uint32_t(payload.size()), &size, group, type);
    std::vector<uint8_t> out(m, m + size);
    NETPLAYMSG_Free(m);
    return out;
}

std::vector<uint8_t> Entry(const char* name, int16_t id, int16_t status = NETPLAYER_LOGGEDON)
{
    NET_PLAYER p(name, id);
    p.status = status;
    std::vector<uint8_t> b(NET_PLAYER_SIZE);
    p.Encode(b.data());
    return b;
}

std::vector<uint8_t> Info(const NET_GAMEINFO& g)
{
    std::vector<uint8_t> b(NET_GAMEINFO_SIZE);
    g.Encode(b.data());
    return b;
}

int g_redraws = 0;
std::string g_message;

// The game log's lines of one level while it lives.
class GameLogLines {
public:
    explicit GameLogLines(uint32_t level) : keep_(GameLog)
    {
        level_ = level;
        lines_.clear();
        GameLog = LOG_Create(0, LOG_OUT_CALLBACK, nullptr);
        LOG_SetLevelCallback(GameLog, [](uint32_t at, const char* text) {
            if (at == level_) lines_.push_back(text);
        });
    }
    ~GameLogLines()
    {
        LOG_Destroy(GameLog);
        GameLog = keep_;
    }
    const std::vector<std::string>& Lines() const { return lines_; }
    int Count(const char* text) const
    {
        int n = 0;
        for (const std::string& line : lines_) n += line.find(text) != std::string::npos;
        return n;
    }

private:
    LOGSYS* keep_;
    static inline uint32_t level_ = 0;
    static inline std::vector<std::string> lines_;
};

class StationTest : public testing::Test {
protected:
    void SetUp() override
    {
        GlobalData = &data;
        data.netMenu = reinterpret_cast<NET_MENU*>(&lobbyToken);
        g_redraws = 0;
        g_message.clear();
        NetStation::SetScreenHooks([] { ++g_redraws; }, [](const char* text) { g_message = text; });
    }
    void TearDown() override
    {
        NetStation::SetScreenHooks(nullptr, nullptr);
        GlobalData = nullptr;
    }
    // A server with the host in slot 0 and the given clients logged in (slots 1, 2, ...).
    NetServer* Server(std::initializer_list<const char*> clients)
    {
        server.reset(new NetServer(&api));
        api.station = server.get();
        EXPECT_EQ(server->AddPlayer(NET_PLAYER("Host", 0)), 1);
        int16_t slot = 1;
        for (const char* name : clients) Login(slot++, name);
        return server.get();
    }
    void Login(uint32_t from, const char* name)
    {
        const std::vector<uint8_t> m = Msg(NETMSG_LOGIN, Entry(name, int16_t(from)));
        api.SRV_DataReceived(NET_ID_SERVER_TEST, from, m.data(), uint32_t(m.size()));
    }
    void Send(uint32_t from, const std::vector<uint8_t>& m)
    {
        api.SRV_DataReceived(NET_ID_SERVER_TEST, from, m.data(), uint32_t(m.size()));
    }
    std::vector<int16_t> Statuses(NetStation* s)
    {
        std::vector<int16_t> out;
        for (int16_t i = 0; i < int16_t(NET_PLAYERS); ++i) out.push_back(s->GetStatus(i));
        return out;
    }

    static constexpr uint32_t NET_ID_SERVER_TEST = 0xEFFFFFCCu;
    GLOBALDATA_BASE data;
    int lobbyToken = 0;
    TestApi api;
    std::unique_ptr<NetServer> server;
};

TEST_F(StationTest, PlayerTable)
{
    NetStation station(nullptr);
    EXPECT_EQ(station.AddPlayer(NET_PLAYER("Anna", 4)), 1);
    EXPECT_EQ(station.GetActivePlayers(), 1);
    // The name is taken, the slot does not exist, the slot is in use: refused, nothing counted.
    EXPECT_EQ(station.AddPlayer(NET_PLAYER("Anna", 2)), 0);
    EXPECT_EQ(station.AddPlayer(NET_PLAYER("Bert", 7)), 0);
    EXPECT_EQ(station.AddPlayer(NET_PLAYER("Bert", -1)), 0);
    EXPECT_EQ(station.AddPlayer(NET_PLAYER("Bert", 4)), 0);
    EXPECT_EQ(station.GetActivePlayers(), 1);
    EXPECT_STREQ(station.GetPlayer(4)->name, "Anna");
    EXPECT_EQ(station.GetPlayer(2), nullptr);
    EXPECT_EQ(station.FindPlayer("Anna"), station.GetPlayer(4));
    EXPECT_GE(g_redraws, 5);

    // A free slot: nothing removed, but the rows are still redrawn.
    g_redraws = 0;
    EXPECT_EQ(station.RemovePlayerAt(2), 0);
    EXPECT_EQ(station.RemovePlayerAt(9), 0);
    EXPECT_EQ(g_redraws, 2);
    EXPECT_EQ(station.RemovePlayer("Bert"), 0);
    EXPECT_EQ(station.RemovePlayerAt(4), 1);
    EXPECT_EQ(station.GetActivePlayers(), 0);
    EXPECT_EQ(station.GetPlayer(4), nullptr);
}

TEST_F(StationTest, StatusCounts)
{
    NetStation station(nullptr);
    station.AddPlayer(NET_PLAYER("A", 0));
    station.AddPlayer(NET_PLAYER("B", 1));
    station.AddPlayer(NET_PLAYER("C", 3));
    station.SetStatus(0, 4);
    station.SetStatus(1, 4);
    station.SetStatus(3, 1);
    EXPECT_EQ(station.AllOthersStatus(4), 1);
    EXPECT_EQ(station.AllStationStatus(4), 0);
    station.SetAllStatus(4);
    EXPECT_EQ(Statuses(&station), (std::vector<int16_t>{4, 4, 0, 4, 0, 0, 0}));
    EXPECT_EQ(station.AllStationStatus(4), 1);
}

TEST_F(StationTest, ClientAddress)
{
    NetClient client(nullptr);
    uint8_t a[4];
    EXPECT_EQ(client.SetAddress("10.0.0.5"), 1);
    client.GetAddress(a);
    EXPECT_EQ(std::vector<uint8_t>(a, a + 4), (std::vector<uint8_t>{10, 0, 0, 5}));
    EXPECT_EQ(client.GetPort(), 7070);
    EXPECT_TRUE(g_message.empty());
    EXPECT_EQ(client.SetAddress("255.0.010.1"), 1);
    client.GetAddress(a);
    EXPECT_EQ(std::vector<uint8_t>(a, a + 4), (std::vector<uint8_t>{255, 0, 10, 1}));
    for (const char* bad : {"10.0.5", "10.0.0.5.6", "", "1..2.3", "300.1.1.1", "1.2.3.256", "10.4294967306.0.1",
                            "1.2.3.4."}) {
        g_message.clear();
        EXPECT_EQ(client.SetAddress(bad), 0) << bad;
        EXPECT_EQ(g_message, "Ung\xFCltige Internet-Adresse") << bad;
        client.GetAddress(a);
        EXPECT_EQ(std::vector<uint8_t>(a, a + 4), (std::vector<uint8_t>{0, 0, 0, 0}));
    }
    EXPECT_EQ(client.SetAddress("localhost"), 1);
    client.GetAddress(a);
    EXPECT_EQ(a[0], 127);
}

TEST_F(StationTest, ServerLogins)
{
    NetServer* s = Server({"Anna"});
    EXPECT_EQ(s->GetActivePlayers(), 2);
    EXPECT_EQ(s->GetStatus(1), NETPLAYER_ACCEPTED);
    EXPECT_STREQ(s->GetPlayer(1)->name, "Anna");

    const std::vector<int16_t> before = Statuses(s);
    Login(2, "Anna");                                       // name taken
    Login(1, "Bert");                                       // slot taken
    Login(7, "Bert");                                       // no such slot
    Login(0, "Bert");                                       // the server's own slot
    Send(3, Msg(NETMSG_LOGIN, Entry("Bert", 4)));           // id not the sender's
    Send(3, Msg(NETMSG_LOGIN, Entry("Bert", 3), 4));        // another group
    std::vector<uint8_t> shortLogin = Msg(NETMSG_LOGIN, Entry("Bert", 3));
    shortLogin.pop_back();
    Send(3, shortLogin);
    EXPECT_EQ(Statuses(s), before);
    EXPECT_EQ(s->GetActivePlayers(), 2);

    // Once the game has started (no network menu) no one logs in.
    data.netMenu = nullptr;
    Login(3, "Bert");
    EXPECT_EQ(s->GetPlayer(3), nullptr);
    data.netMenu = reinterpret_cast<NET_MENU*>(&lobbyToken);
    Login(3, "Bert");
    EXPECT_EQ(s->GetStatus(3), NETPLAYER_ACCEPTED);

    // A player joins once per logon: once it has left, it joins again only after a new logon of
    // its id.
    Send(3, Msg(NETMSG_LOGOUT, {3, 0}));
    EXPECT_EQ(s->GetPlayer(3), nullptr);
    Login(3, "Bert");
    EXPECT_EQ(s->GetPlayer(3), nullptr);
    api.SRV_UserLoggedIN(3);
    Login(3, "Bert");
    EXPECT_EQ(s->GetStatus(3), NETPLAYER_ACCEPTED);
}

// A joined player's flood of refused records writes, per peer and second, the first line of a
// kind and then one line with the count, not a line per message; another peer's lines are its own.
TEST_F(StationTest, APeersFloodIsLoggedAsACountPerSecond)
{
    plat::UseTestClock(5000);
    Server({"Anna", "Bert"});
    api.result = -1;
    const uint8_t record[2] = {NETCMD_STARTTURN, 0};
    const std::vector<uint8_t> m = Msg(NETMSG_GAMEDATA, std::vector<uint8_t>(record, record + 2));
    // Each peer's message writes one line of each kind: the refusal (a warning), the message and
    // its type (debug lines).
    const struct {
        uint32_t level;
        const char* kind;
        int kinds;
    } cases[] = {
        {LOG_WARNING, "refused.", 1},
        {LOG_DEBUG, "SRV", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        NETLINES_Flush(true);
        GameLogLines lines(c.level);
        for (int i = 0; i < 500; ++i) Send(1, m);
        for (int i = 0; i < 3; ++i) Send(2, m);
        EXPECT_EQ(lines.Count(c.kind), 2 * c.kinds);
        // Within the second nothing more; once it is over the server's tick writes the counts.
        plat::AdvanceTestClock(NETLINES_PERIOD_MS - 1);
        api.SRV_Tick();
        EXPECT_EQ(lines.Count("more from"), 0);
        plat::AdvanceTestClock(1);
        api.SRV_Tick();
        EXPECT_EQ(lines.Count("(499 more from 1 in 1000 ms)"), c.kinds);
        EXPECT_EQ(lines.Count("(2 more from 2 in 1000 ms)"), c.kinds);
        EXPECT_EQ(lines.Lines().size(), size_t(4 * c.kinds));
    }
    plat::UseRealClock();
}

// Messages from a slot that is not in the table change nothing: no phantom players, no orders.
TEST_F(StationTest, ServerIgnoresStationsNotInTheTable)
{
    NetServer* s = Server({"Anna"});
    const std::vector<int16_t> before = Statuses(s);
    NET_GAMEINFO g;
    g.unitKits[2][0] = 3;
    const uint8_t yes = 'Y';
    const uint8_t record[2] = {NETCMD_STARTTURN, 0};
    for (uint32_t from : {2u, 7u, 0u, 0xEFFFFFCCu}) {
        Send(from, Msg(NETMSG_CHANGEMODE, {yes}));
        Send(from, Msg(NETMSG_GAMEINIT, Info(g)));
        Send(from, Msg(NETMSG_GAMESTART, Info(g)));
        Send(from, Msg(NETMSG_GAMEDATA, std::vector<uint8_t>(record, record + 2)));
    }
    EXPECT_EQ(Statuses(s), before);
    EXPECT_EQ(s->GetActivePlayers(), 2);
    EXPECT_EQ(s->GetGameInfo()->unitKits[2][0], -1);
    EXPECT_TRUE(api.senders.empty());

    // A logout names its own slot only.
    uint8_t other[2];
    le::PutI16(other, 0);
    Send(1, Msg(NETMSG_LOGOUT, std::vector<uint8_t>(other, other + 2)));
    EXPECT_EQ(Statuses(s), before);
    le::PutI16(other, 1);
    Send(1, Msg(NETMSG_LOGOUT, std::vector<uint8_t>(other, other + 2)));
    EXPECT_EQ(s->GetPlayer(1), nullptr);
    EXPECT_EQ(s->GetActivePlayers(), 1);
}

TEST_F(StationTest, ServerTakesOnlyTheSendersTroops)
{
    NetServer* s = Server({"Anna", "Bert"});
    NET_GAMEINFO g;
    g.map = 5;
    g.itemKits[1][0] = 2;
    g.unitKits[1][2] = 7;
    g.unitKits[2][0] = 4;   // another player's row
    Send(1, Msg(NETMSG_GAMEINIT, Info(g)));
    const NET_GAMEINFO* own = s->GetGameInfo();
    EXPECT_EQ(own->map, 0);
    EXPECT_EQ(own->itemKits[1][0], 2);
    EXPECT_EQ(own->unitKits[1][2], 7);
    EXPECT_EQ(own->unitKits[2][0], -1);
    EXPECT_EQ(s->GetStatus(1), NETPLAYER_TROOPS);
    EXPECT_EQ(s->GetAllReady(), 0);

    // A kit number beyond the tables: ignored.
    g.unitKits[2][1] = 8;
    Send(2, Msg(NETMSG_GAMEINIT, Info(g)));
    EXPECT_EQ(s->GetStatus(2), NETPLAYER_ACCEPTED);
    EXPECT_EQ(own->unitKits[2][0], -1);
    g.unitKits[2][1] = -1;
    Send(2, Msg(NETMSG_GAMEINIT, Info(g)));
    EXPECT_EQ(own->unitKits[2][0], 4);
    EXPECT_EQ(s->GetAllReady(), 1);
}

// Who is ready follows the table: a player coming, choosing or leaving asks again, and a joined
// player's lobby reads it from the server's list.
TEST_F(StationTest, TheReadyStateFollowsWhoComesChoosesAndLeaves)
{
    NetServer* s = Server({"Anna"});
    NetClient client(nullptr);
    TestApi clientApi;
    clientApi.station = &client;
    client.SetLocalIndex(1);
    uint8_t logout[2];
    const struct {
        const char* what;
        std::function<void()> act;
        int16_t ready;
    } steps[] = {
        {"Anna chooses", [&] { Send(1, Msg(NETMSG_GAMEINIT, Info(NET_GAMEINFO{}))); }, 1},
        {"a third comes", [&] { Login(2, "Cleo"); }, 0},
        {"and its connection closes", [&] { api.SRV_ConnectionClosed(2); }, 1},
        {"another comes", [&] { Login(3, "Dora"); }, 0},
        {"and logs out", [&] { le::PutI16(logout, 3), Send(3, Msg(NETMSG_LOGOUT, std::vector<uint8_t>(logout, logout + 2))); }, 1},
        {"Anna chooses again", [&] { Send(1, Msg(NETMSG_GAMEINIT, Info(NET_GAMEINFO{}))); }, 1},
        {"a third comes again", [&] { Login(4, "Emil"); }, 0},
        {"and is lost", [&] { api.SRV_ConntectionLost(4); }, 1},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_EQ(s->GetAllReady(), step.ready);
        uint8_t list[NET_PLAYERLIST_SIZE];
        s->EncodePlayers(list);
        const std::vector<uint8_t> m = Msg(NETMSG_PLAYERLIST, std::vector<uint8_t>(list, list + sizeof list));
        clientApi.CLI_DataReceived(1, NET_ID_SERVER_TEST, m.data(), uint32_t(m.size()));
        EXPECT_EQ(client.GetAllReady(), step.ready);
    }
}

TEST_F(StationTest, ServerStartsTheTurnWhenEveryStationIsDone)
{
    NetServer* s = Server({"Anna", "Bert"});
    s->SetAllStatus(NETPLAYER_TROOPS);
    s->SendReady();
    Send(1, Msg(NETMSG_CHANGEMODE, {'Y'}));
    EXPECT_EQ(Statuses(s), (std::vector<int16_t>{6, 6, 4, 0, 0, 0, 0}));
    Send(2, Msg(NETMSG_CHANGEMODE, {'Y'}));
    EXPECT_EQ(Statuses(s), (std::vector<int16_t>{4, 4, 4, 0, 0, 0, 0}));

    // Starting the mission: the go when every station is ready.
    Send(1, Msg(NETMSG_GAMESTART, Info(NET_GAMEINFO())));
    EXPECT_EQ(s->GetStatus(1), NETPLAYER_READY);
    // A player that lost is out of the game but stays in the table until it leaves.
    Send(2, Msg(NETMSG_GAMELOST, std::vector<uint8_t>(NETMSG_GAMELOST_TEXT, NETMSG_GAMELOST_TEXT + 16)));
    EXPECT_EQ(s->GetStatus(2), NETPLAYER_OUT);
    api.SRV_ConntectionLost(1);
    EXPECT_EQ(s->GetPlayer(1), nullptr);
    EXPECT_EQ(s->GetActivePlayers(), 2);
    api.SRV_ConntectionLost(2);
    EXPECT_EQ(s->GetPlayer(2), nullptr);
    EXPECT_EQ(s->GetActivePlayers(), 1);
}

// A station that leaves while every other one has ended its turn was the last the turn waited
// for: whichever way it leaves, the next turn starts for the others.
TEST_F(StationTest, TheTurnGoesOnWhenTheLastStationStillPlayingLeaves)
{
    const char* const ways[] = {"connection lost", "connection closed", "game lost", "logout"};
    for (const char* way : ways) {
        SCOPED_TRACE(way);
        NetServer* s = Server({"Anna", "Bert"});
        s->SetAllStatus(NETPLAYER_TROOPS);
        s->SendReady();
        Send(1, Msg(NETMSG_CHANGEMODE, {'Y'}));
        ASSERT_EQ(Statuses(s), (std::vector<int16_t>{6, 6, 4, 0, 0, 0, 0}));
        const std::string name = way;
        if (name == "connection lost") api.SRV_ConntectionLost(2);
        if (name == "connection closed") api.SRV_ConnectionClosed(2);
        if (name == "game lost") Send(2, Msg(NETMSG_GAMELOST, {'I', '\'', 'm', ' ', 'd', 'e', 'a', 'd', ' ', 'n', 'o', 'w', '.', '.', '.', 0}));
        if (name == "logout") Send(2, Msg(NETMSG_LOGOUT, {2, 0}));
        // A player out stays out; the turn no longer waits for it.
        const int16_t left = name == "game lost" ? NETPLAYER_OUT : NETPLAYER_FREE;
        EXPECT_EQ(Statuses(s), (std::vector<int16_t>{4, 4, left, 0, 0, 0, 0}));
    }

    // A station that leaves while another still plays starts nothing.
    NetServer* s = Server({"Anna", "Bert"});
    s->SetAllStatus(NETPLAYER_TROOPS);
    Send(1, Msg(NETMSG_CHANGEMODE, {'Y'}));
    api.SRV_ConnectionClosed(2);
    EXPECT_EQ(Statuses(s), (std::vector<int16_t>{4, 6, 0, 0, 0, 0, 0}));

    // With no one left there is no turn to start.
    GameLogLines debug(LOG_DEBUG);
    s->RemovePlayerAt(0);
    api.SRV_ConnectionClosed(1);
    EXPECT_EQ(s->GetActivePlayers(), 0);
    EXPECT_EQ(debug.Count("Send YO! Message"), 0);
}

// What the in-game screen reads of the game information: the map, the active players' troops
// (only rows the mission uses, only numbers the kit tables have) and the start rows.
TEST_F(StationTest, TheMissionReadsTheGameInformation)
{
    NetServer* s = Server({});
    data.station = s;
    NET_GAMEINFO* g = s->GetGameInfo();
    g->map = 4;
    g->activePlayers = 2;
    g->order[0] = 1;
    g->order[1] = 0;
    g->order[2] = 300;       // beyond the active players: never read
    g->unitKits[0][0] = 2;
    g->itemKits[1][2] = 7;
    g->unitKits[2][0] = 5;   // beyond the active players
    ONGAME_NETLINK* link = ONGAME_GetNetLink();
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->MissionNumber(), 4);
    EXPECT_EQ(link->IsClient(), 0);
    NET_TROOPS troops;
    ASSERT_EQ(link->GetTroops(&troops), 0);
    EXPECT_EQ(troops.playerCount, 2);
    EXPECT_EQ(troops.unitKits[0][0], 2);
    EXPECT_EQ(troops.itemKits[1][2], 7);
    EXPECT_EQ(troops.unitKits[2][0], -1);
    EXPECT_EQ(link->StartRow(0), 1);
    EXPECT_EQ(link->StartRow(1), 0);
    EXPECT_EQ(link->StartRow(2), 2);
    g->order[1] = 9;         // no slot: the place itself
    EXPECT_EQ(link->StartRow(1), 1);
    data.station = nullptr;
    EXPECT_EQ(link->GetTroops(&troops), -1);
    server.reset();
    EXPECT_EQ(ONGAME_GetNetLink(), nullptr);
}

// Client 1 left the lobby before the start, so slots 0 and 2 play: slot 2's troops are read from
// its own row, and slot 1's row, stale from the player who left, is neither read nor checked.
TEST_F(StationTest, TroopsAreReadByTheSlotsInTheOrder)
{
    NET_GAMEINFO g;
    g.map = 1;
    g.activePlayers = 2;
    g.order[0] = 2;
    g.order[1] = 0;
    g.unitKits[0][0] = 1;
    g.unitKits[1][0] = 9;   // stale, and no kit the tables have
    g.itemKits[1][1] = 3;
    g.unitKits[2][1] = 6;
    g.itemKits[2][2] = 4;
    NET_TROOPS troops;
    ASSERT_EQ(NETGAME_Troops(&g, &troops), 0);
    EXPECT_EQ(troops.playerCount, 3);
    EXPECT_EQ(troops.unitKits[0][0], 1);
    EXPECT_EQ(troops.unitKits[2][1], 6);
    EXPECT_EQ(troops.itemKits[2][2], 4);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(troops.unitKits[1][k], -1) << k;
        EXPECT_EQ(troops.itemKits[1][k], -1) << k;
    }
    EXPECT_EQ(g.PlayableOnClient(), 1);
    // A row in play is checked.
    g.unitKits[2][0] = 8;
    EXPECT_EQ(g.PlayableOnClient(), 0);
}

// Slots 0 and 2 in play: each starts on a row of its own, and the rows are those of a
// two-player map. Each plays the mission's side of its row; the other sides go to the players not
// in play, the neutral side staying the neutral player's.
TEST_F(StationTest, StartRowsAreDistinctWhenTheSlotsHaveAGap)
{
    NetServer* s = Server({});
    data.station = s;
    NET_GAMEINFO* g = s->GetGameInfo();
    g->activePlayers = 2;
    ONGAME_NETLINK* link = ONGAME_GetNetLink();
    ASSERT_NE(link, nullptr);
    g->order[0] = 2;
    g->order[1] = 0;
    EXPECT_EQ(link->StartRow(0), 1);
    EXPECT_EQ(link->StartRow(2), 0);
    g->order[0] = 0;
    g->order[1] = 2;
    EXPECT_EQ(link->StartRow(0), 0);
    EXPECT_EQ(link->StartRow(2), 1);
    EXPECT_EQ(link->StartRow(1), 1);   // not in play: the place itself
    struct Case {
        int16_t first, second;
        int16_t sides[8];
    };
    const Case cases[] = {
        {2, 0, {2, 0, 1, 3, 4, 5, 6, 7}},
        {0, 2, {0, 2, 1, 3, 4, 5, 6, 7}},
        {1, 0, {1, 0, 2, 3, 4, 5, 6, 7}},
        {0, 0, {0, 1, 2, 3, 4, 5, 6, 7}},   // one slot twice (never accepted): still every side once
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << "," << c.second);
        g->order[0] = c.first;
        g->order[1] = c.second;
        int16_t sides[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
        link->SidePlayers(sides);
        for (int16_t side = 0; side < 8; ++side) EXPECT_EQ(c.sides[side], sides[side]) << side;
    }
    data.station = nullptr;
}

class ClientTest : public StationTest {
protected:
    void SetUp() override
    {
        StationTest::SetUp();
        client.reset(new NetClient(&api));
        api.station = client.get();
        client->AddPlayer(NET_PLAYER("Gast", 0));
    }
    void Receive(const std::vector<uint8_t>& m)
    {
        api.CLI_DataReceived(0, NET_ID_SERVER_TEST, m.data(), uint32_t(m.size()));
    }
    std::unique_ptr<NetClient> client;
};

// The server's word that it did not carry out one of this player's orders is written to the game
// log with the unit and the goal; a short or unknown record is not read.
TEST_F(ClientTest, AnOrderTheServerRefusedIsLoggedWithItsUnitAndGoal)
{
    api.CLI_UserLoggedIN(1);
    NetCMD* move = CreateNetCMD_Move(100010, 300);
    ASSERT_NE(move, nullptr);
    const std::vector<uint8_t> record(move->bytes, move->bytes + move->size);
    delete move;
    GameLogLines warnings(LOG_WARNING);
    Receive(Msg(NETMSG_GAMEDATA_REFUSED, record));
    Receive(Msg(NETMSG_GAMEDATA_REFUSED, std::vector<uint8_t>(record.begin(), record.begin() + 8)));
    Receive(Msg(NETMSG_GAMEDATA_REFUSED, {12, 0}));
    ASSERT_EQ(warnings.Lines().size(), 1u);
    EXPECT_EQ(warnings.Count("order of kind 0 of player 1 not carried out: unit 100010, goal 300."), 1);
    EXPECT_TRUE(api.senders.empty());
}

TEST_F(ClientTest, LogonAndPlayerList)
{
    api.CLI_UserLoggedIN(9);   // beyond the table
    EXPECT_EQ(client->GetLocalIndex(), 0);
    api.CLI_UserLoggedIN(3);
    EXPECT_EQ(client->GetLocalIndex(), 3);
    EXPECT_STREQ(client->GetSlot(3)->name, "Gast");
    EXPECT_EQ(client->GetStatus(3), NETPLAYER_LOGGEDON);
    EXPECT_EQ(client->GetSlot(3)->id, 3);

    Receive(Msg(NETMSG_LOGIN_OK, Entry("Other", 2)));
    EXPECT_EQ(client->GetStatus(3), NETPLAYER_LOGGEDON);
    Receive(Msg(NETMSG_LOGIN_FAILED, Entry("Gast", 3)));
    EXPECT_EQ(client->GetStatus(3), NETPLAYER_LOGGEDON);
    Receive(Msg(NETMSG_LOGIN_OK, Entry("Gast", 3)));
    EXPECT_EQ(client->GetStatus(3), NETPLAYER_ACCEPTED);

    // The server's table replaces the client's; a name without its NUL ends in its entry.
    std::vector<uint8_t> list(NET_PLAYERLIST_SIZE, 0);
    std::vector<uint8_t> host = Entry("Host", 0, NETPLAYER_PRESENT);
    std::copy(host.begin(), host.end(), list.begin());
    std::vector<uint8_t> me = Entry("Gast", 3, NETPLAYER_ACCEPTED);
    std::memset(me.data() + 2, 'z', NET_PLAYER_NAME_SIZE);
    std::copy(me.begin(), me.end(), list.begin() + 3 * NET_PLAYER_SIZE);
    Receive(Msg(NETMSG_PLAYERLIST, list));
    EXPECT_STREQ(client->GetSlot(0)->name, "Host");
    EXPECT_EQ(std::strlen(client->GetSlot(3)->name), 17u);
    EXPECT_EQ(client->GetStatus(3), NETPLAYER_ACCEPTED);
    EXPECT_EQ(client->GetActivePlayers(), 0);
}

// A logon id that is no client slot is no place in the game: the client logs in with nothing,
// keeps that it was given no place and leaves the screen it is on (the network menu says so).
TEST_F(ClientTest, AnIdThatIsNoPlaceLeavesTheScreen)
{
    for (uint32_t id : {0u, 7u, 23u, 256u}) {
        SCOPED_TRACE(id);
        NetClient c(&api);
        api.station = &c;
        c.AddPlayer(NET_PLAYER("Gast", 0));
        data.SetFlowCommand(FLOW_NONE);
        GameLogLines warnings(LOG_WARNING);
        api.CLI_UserLoggedIN(id);
        EXPECT_TRUE(c.GivenNoPlace());
        EXPECT_EQ(c.GetLocalIndex(), 0);
        EXPECT_EQ(data.GetFlowCommand(), FLOW_LEAVE);
        EXPECT_EQ(warnings.Count("is no place, game left"), 1);
    }
    api.station = client.get();
    data.SetFlowCommand(FLOW_NONE);
    api.CLI_UserLoggedIN(6);
    EXPECT_FALSE(client->GivenNoPlace());
    EXPECT_EQ(client->GetLocalIndex(), 6);
    EXPECT_EQ(data.GetFlowCommand(), FLOW_NONE);
}

TEST_F(ClientTest, GameInformationAndFlowCommands)
{
    api.CLI_UserLoggedIN(1);
    NET_GAMEINFO g;
    g.map = 9;
    g.activePlayers = 2;
    Receive(Msg(NETMSG_GAMEINIT, Info(g)));
    EXPECT_EQ(client->GetGameInfo()->map, 0);
    EXPECT_EQ(data.GetFlowCommand(), FLOW_NONE);
    g.map = 2;
    g.unitKits[1][0] = 6;
    Receive(Msg(NETMSG_GAMEINIT, Info(g), 4));   // another group
    EXPECT_EQ(client->GetGameInfo()->map, 0);
    Receive(Msg(NETMSG_GAMEINIT, Info(g)));
    EXPECT_EQ(client->GetGameInfo()->map, 2);
    EXPECT_EQ(client->GetGameInfo()->unitKits[1][0], 6);
    EXPECT_EQ(data.GetFlowCommand(), FLOW_GOON);

    Receive(Msg(NETMSG_GAMESTART, Info(g)));
    EXPECT_EQ(client->GetStatus(1), NETPLAYER_READY);

    data.SetFlowCommand(FLOW_NONE);
    Receive(Msg(NETMSG_GAMESTOP, {'b', 'y', 'e', 0}));
    EXPECT_EQ(data.GetFlowCommand(), FLOW_LEAVE);

    const uint8_t record[2] = {NETCMD_STARTTURN, 0};
    Receive(Msg(NETMSG_GAMEDATA, std::vector<uint8_t>(record, record + 2)));
    EXPECT_EQ(api.senders, (std::vector<int16_t>{-1}));

    data.SetFlowCommand(FLOW_NONE);
    api.CLI_ConnectionLost(0);
    EXPECT_EQ(client->GetStatus(1), NETPLAYER_PRESENT);
    EXPECT_EQ(data.GetFlowCommand(), FLOW_LEAVE);
}

// Only the server speaks to a client: what another station got passed on to it (as that station's
// id, or any id but the server's) changes nothing and is logged.
TEST_F(ClientTest, TakesGameMessagesOnlyFromTheServer)
{
    api.CLI_UserLoggedIN(1);
    auto from = [&](uint32_t sender, const std::vector<uint8_t>& m) {
        api.CLI_DataReceived(0, sender, m.data(), uint32_t(m.size()));
    };
    std::vector<uint8_t> list(NET_PLAYERLIST_SIZE, 0);
    const std::vector<uint8_t> other = Entry("Fake", 2, NETPLAYER_ACCEPTED);
    std::copy(other.begin(), other.end(), list.begin() + 2 * NET_PLAYER_SIZE);
    NET_GAMEINFO g;
    g.map = 3;
    g.activePlayers = 1;
    const uint8_t record[2] = {NETCMD_STARTTURN, 0};
    const std::vector<std::vector<uint8_t>> forged = {
        Msg(NETMSG_PLAYERLIST, list),
        Msg(NETMSG_LOGIN_OK, Entry("Gast", 1)),
        Msg(NETMSG_GAMEINIT, Info(g)),
        Msg(NETMSG_GAMESTART, Info(g)),
        Msg(NETMSG_GAMESTOP, {'b', 'y', 'e', 0}),
        Msg(NETMSG_GAMEDATA, std::vector<uint8_t>(record, record + 2)),
    };
    {
        // One line per sender: its further messages within the second are counted.
        NETLINES_Flush(true);
        GameLogLines warnings(LOG_WARNING);
        for (uint32_t sender : {2u, 1u, 0u, 0xEFFFFFDDu, 0xEFFFFFEEu})
            for (const std::vector<uint8_t>& m : forged) from(sender, m);
        ASSERT_EQ(warnings.Lines().size(), 5u);
        EXPECT_EQ(warnings.Count("message from 2 ignored, not from the server"), 1);
        NETLINES_Flush(true);
        EXPECT_EQ(warnings.Count(("(" + std::to_string(forged.size() - 1) + " more from 2 in").c_str()), 1);
    }
    EXPECT_EQ(Statuses(client.get()), (std::vector<int16_t>{1, 2, 0, 0, 0, 0, 0}));
    EXPECT_EQ(client->GetGameInfo()->map, 0);
    EXPECT_EQ(data.GetFlowCommand(), FLOW_NONE);
    EXPECT_TRUE(api.senders.empty());

    // The same messages from the server are taken.
    for (const std::vector<uint8_t>& m : forged) from(NET_ID_SERVER_TEST, m);
    EXPECT_EQ(client->GetStatus(2), NETPLAYER_ACCEPTED);
    EXPECT_EQ(client->GetGameInfo()->map, 3);
    EXPECT_EQ(data.GetFlowCommand(), FLOW_LEAVE);
    EXPECT_EQ(api.senders, (std::vector<int16_t>{-1}));
}

// A client's record on the server goes through the command executor's checks, as the client's
// user's click would: an order for another player's unit is refused.
class ServerRecordTest : public testsupport::OngameTest {};

TEST_F(ServerRecordTest, AClientMayOrderOnlyItsOwnUnits)
{
    ASSERT_TRUE(game_->IsInitialised());
    UNIT* own = nullptr;
    UNIT* other = nullptr;
    int16_t otherPlayer = -1;
    for (int16_t p = 0; p < SKPLAYER_SLOTS && !other; ++p) {
        SK_PLAYER* player = GlobalData->playerCtrl->GetPlayer(p);
        UNIT_LIST* units = player ? player->GetUnitList() : nullptr;
        for (UNIT* u = units ? units->FirstUnit() : nullptr; u; u = units->NextUnit(u)) {
            if (!u->GetView()) continue;
            if (p == 0 && !own) own = u;
            if (p != 0 && !other) {
                other = u;
                otherPlayer = p;
            }
            break;
        }
    }
    ASSERT_NE(own, nullptr);
    ASSERT_NE(other, nullptr);
    ASSERT_LT(otherPlayer, int16_t(NET_PLAYERS));
    GlobalData->netMenu = reinterpret_cast<NET_MENU*>(&own);
    TestApi api;
    api.real = true;
    NetServer server(&api);
    api.station = &server;
    server.AddPlayer(NET_PLAYER("Host", 0));
    const std::vector<uint8_t> login = Msg(NETMSG_LOGIN, Entry("Gast", otherPlayer));
    api.SRV_DataReceived(0, uint32_t(otherPlayer), login.data(), uint32_t(login.size()));
    ASSERT_EQ(server.GetStatus(otherPlayer), NETPLAYER_ACCEPTED);
    GlobalData->netMenu = nullptr;

    auto send = [&](NetCMD* r) {
        std::vector<uint8_t> bytes(r->bytes, r->bytes + r->size);
        delete r;
        const std::vector<uint8_t> m = Msg(NETMSG_GAMEDATA, bytes);
        api.SRV_DataReceived(0, uint32_t(otherPlayer), m.data(), uint32_t(m.size()));
        return api.lastResult;
    };
    testsupport::ClearGameLog();
    EXPECT_EQ(send(CreateNetCMD_Opfire(own->GetTag(), 1)), -1);
    EXPECT_TRUE(testsupport::GameLogged(LOG_WARNING, "refused"));
    EXPECT_EQ(send(CreateNetCMD_NextTurn()), -1);
    EXPECT_EQ(send(CreateNetCMD_Opfire(other->GetTag(), 1)), 0);
    EXPECT_EQ(api.senders, (std::vector<int16_t>{otherPlayer, otherPlayer, otherPlayer}));

    // An order that would change nothing is refused, so the server passes it on to no one: the
    // unit watches already; a unit that does not watch cannot stop watching.
    ASSERT_EQ(game_->IsOpfire(other), 1);
    EXPECT_EQ(send(CreateNetCMD_Opfire(other->GetTag(), 1)), -1);
    EXPECT_EQ(game_->IsOpfire(other), 1);
    UNIT* idle = nullptr;
    UNIT_LIST* units = GlobalData->playerCtrl->GetPlayer(otherPlayer)->GetUnitList();
    for (UNIT* u = units->FirstUnit(); u && !idle; u = units->NextUnit(u))
        if (u != other && u->GetView() && !game_->IsOpfire(u)) idle = u;
    ASSERT_NE(idle, nullptr);
    EXPECT_EQ(send(CreateNetCMD_Opfire(idle->GetTag(), 0)), -1);

    // An item order its handler refuses (the item lies in another player's stock) is no more
    // carried out than one the check refuses: nothing changes, and it goes to no other station.
    ITEM_BASE* hosts = nullptr;
    for (int16_t type = 0; type < 64 && !hosts; ++type)
        hosts = GlobalData->itemCtrl->FindItem(GlobalData->playerCtrl->GetPlayer(0), type, 1);
    ASSERT_NE(hosts, nullptr);
    NETLINES_Flush(true);
    testsupport::ClearGameLog();
    EXPECT_EQ(send(CreateNetCMD_UseItem(idle->GetTag(), hosts->GetTag())), -1);
    EXPECT_EQ(send(CreateNetCMD_EquipItem(idle->GetTag(), hosts->GetTag(), 1)), -1);
    EXPECT_TRUE(hosts->IsInStock());
    EXPECT_TRUE(testsupport::GameLogged(LOG_WARNING, "refused"));
}

// A client that cannot hold a record the server sent would play on out of step: it leaves the
// game the way it does when its connection to the server is lost (its own entry present, flow
// command 5, which ends the mission as the player sees it then), with a log line.
class ClientRecordTest : public testsupport::OngameTest {};

TEST_F(ClientRecordTest, AClientThatCannotHoldARecordLeavesAsOnALostConnection)
{
    ASSERT_TRUE(game_->IsInitialised());
    UNIT* unit = AnyGround(0);
    ASSERT_NE(unit, nullptr);
    TestApi api;
    api.real = true;
    NetClient client(&api);
    api.station = &client;
    client.AddPlayer(NET_PLAYER("Gast", 0));
    api.CLI_UserLoggedIN(1);
    COMMAND* command = game_->GetCommand();
    ASSERT_NE(command, nullptr);
    const std::vector<uint8_t> start = Msg(NETMSG_GAMEDATA, {NETCMD_STARTTURN, 0});
    auto receive = [&] { api.CLI_DataReceived(0, 0xEFFFFFCCu, start.data(), uint32_t(start.size())); };

    for (const char* way : {"connection lost", "record not held"}) {
        SCOPED_TRACE(way);
        client.SetStatus(1, NETPLAYER_TROOPS);
        GlobalData->SetFlowCommand(FLOW_NONE);
        testsupport::ClearGameLog();
        if (std::string(way) == "connection lost") {
            api.CLI_ConnectionLost(1);
        } else {
            // A unit on its way holds the start of a turn and everything after it.
            unit->GetView()->SetState(GROUND_STEPPING);
            for (size_t i = 0; i < NETCMD_MAX_HELD; ++i) receive();
            EXPECT_EQ(command->HeldCount(), size_t(NETCMD_MAX_HELD));
            EXPECT_EQ(client.GetStatus(1), NETPLAYER_TROOPS);
            EXPECT_EQ(GlobalData->GetFlowCommand(), FLOW_NONE);
            EXPECT_FALSE(testsupport::GameLogged(LOG_ERROR, "too many records held"));
            receive();
            EXPECT_EQ(api.lastResult, NETCMD_HELD_FULL);
            EXPECT_TRUE(testsupport::GameLogged(LOG_ERROR, "CLI::NETMSG_GAMEDATA: too many records held, game left."));
            unit->GetView()->SetState(GROUND_IDLE);
        }
        EXPECT_EQ(client.GetStatus(1), NETPLAYER_PRESENT);
        EXPECT_EQ(GlobalData->GetFlowCommand(), FLOW_LEAVE);
        EXPECT_EQ(game_->HandleMenuAction(), 1);
    }
}

} // namespace
