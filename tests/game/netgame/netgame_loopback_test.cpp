// A server and client stations of the network game in one process over loopback TCP: the kernel's
// drivers start their threads (THREAD_Create: the server thread, a reader and a writer per
// connection); the test steps each station's network flow on its own thread, as the game thread
// does, until the condition it waits for holds (a bounded wait, never a timed expectation).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "command.h"
#include "crc.h"
#include "globdata.h"
#include "libtest.h"
#include "logsys.h"
#include "netgamelink.h"
#include "netkrnl.h"
#include "netlink.h"
#include "netplaymsg.h"
#include "netstation.h"
#include "progflow.h"
#include "sknetapi.h"

namespace {

testing::Environment* const g_env = testing::AddGlobalTestEnvironment(new testsupport::LibEnvironment);

// The callbacks on the node's own station; records are kept instead of carried out, records of
// the refused kind are refused as the command executor would refuse them, and records of the held
// kind are held as it holds them while a unit drives (kept apart, in `held`).
class TestApi : public SK_NETAPI {
public:
    NetStation* station = nullptr;
    int refusedKind = -1;
    int heldKind = -1;
    struct Record {
        std::vector<uint8_t> bytes;
        int16_t sender;
    };
    std::vector<Record> records;
    std::vector<Record> held;
    std::vector<int16_t> clientTypes;
    std::vector<uint32_t> clientSenders;

    void CLI_DataReceived(uint32_t to, uint32_t from, const uint8_t* data, uint32_t length) override
    {
        clientTypes.push_back(NETPLAYMSG_Type(data, length));
        clientSenders.push_back(from);
        SK_NETAPI::CLI_DataReceived(to, from, data, length);
    }
    bool Got(const std::vector<uint8_t>& bytes) const { return Count(bytes) > 0; }
    int Count(const std::vector<uint8_t>& bytes) const
    {
        return int(std::count_if(records.begin(), records.end(), [&](const Record& r) { return r.bytes == bytes; }));
    }

protected:
    NetStation* Station() override { return station; }
    int16_t RunRecord(const uint8_t* record, uint32_t size, int16_t sender) override
    {
        if (refusedKind >= 0 && record[0] == refusedKind) return -1;
        if (heldKind >= 0 && record[0] == heldKind) {
            held.push_back({std::vector<uint8_t>(record, record + size), sender});
            return NETCMD_HELD;
        }
        records.push_back({std::vector<uint8_t>(record, record + size), sender});
        return 0;
    }
};

struct Node {
    TestApi api;
    PROGFLOW_NET flow;
    std::unique_ptr<NetStation> station;
    NetClient* Client() { return static_cast<NetClient*>(station.get()); }
};

std::vector<uint8_t> Bytes(NetCMD* r)
{
    std::vector<uint8_t> b(r->bytes, r->bytes + r->size);
    delete r;
    return b;
}

class Loopback : public testing::Test {
protected:
    void SetUp() override
    {
        GlobalData = &data;
        data.netMenu = reinterpret_cast<NET_MENU*>(&lobbyToken);
        server.flow.OverridePort(0);
        server.flow.OverrideLogOutputs(LOG_OUT_CALLBACK);
        data.netFlow = &server.flow;
        server.station.reset(new NetServer(&server.api));
        server.api.station = server.station.get();
        ASSERT_TRUE(server.flow.GetRunFlags() & PROGFLOW_RUNNING);
        ASSERT_EQ(server.station->AddPlayer(NET_PLAYER("Host", 0)), 1);
        data.netFlow = nullptr;
    }
    void TearDown() override
    {
        for (auto& c : clients) c->station.reset();
        clients.clear();
        server.station.reset();
        data.netFlow = nullptr;
        data.station = nullptr;
        GlobalData = nullptr;
    }

    Node* Join(const char* name)
    {
        clients.emplace_back(new Node);
        Node* c = clients.back().get();
        c->flow.OverrideLogOutputs(LOG_OUT_CALLBACK);
        data.netFlow = &c->flow;
        c->station.reset(new NetClient(&c->api));
        c->api.station = c->station.get();
        data.netFlow = nullptr;
        c->station->AddPlayer(NET_PLAYER(name, 0));
        EXPECT_EQ(c->Client()->SetAddress("127.0.0.1"), 1);
        c->Client()->SetPort(server.flow.GetListenPort());
        EXPECT_EQ(c->Client()->Connect(), 1);
        return c;
    }

    // Steps every running flow until the condition holds; false after 30 seconds (a busy machine
    // under the thread sanitizer takes a few).
    template <class F>
    bool Until(F cond)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (;;) {
            if (server.flow.GetRunFlags() & PROGFLOW_RUNNING) server.flow.Step();
            for (auto& c : clients)
                if (c->flow.GetRunFlags() & PROGFLOW_RUNNING) c->flow.Step();
            for (PROGFLOW_NET* f : peers)
                if (f->GetRunFlags() & PROGFLOW_RUNNING) f->Step();
            if (cond()) return true;
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // A client logged in to the game (status 3 on both sides, the server's table on the client).
    Node* LoggedIn(const char* name, int16_t slot)
    {
        Node* c = Join(name);
        EXPECT_TRUE(Until([&] {
            return c->station->GetStatus(slot) == NETPLAYER_ACCEPTED && server.station->GetStatus(slot) == NETPLAYER_ACCEPTED &&
                   c->station->GetPlayer(0) && std::strcmp(c->station->GetPlayer(0)->name, "Host") == 0;
        })) << name;
        return c;
    }

    // A game message from a station's own api, as a hostile peer would send it: to the server.
    static void Post(NETAPI& api, uint32_t from, int16_t type, const void* payload, uint32_t length)
    {
        uint32_t size = 0;
        uint8_t* m = NETPLAYMSG_Pack(payload, length, &size, NETMSG_GROUP, type);
        ASSERT_NE(m, nullptr);
        api.PostData(from, NET_ID_SERVER, m, size);
        NETPLAYMSG_Free(m);
    }
    // The server's next word to the players, an order of its own that no one else sends; once the
    // client has it, whatever the server sent the client before has come too. The client's count
    // of game messages with the marker.
    size_t Marker(Node* client)
    {
        // A player list that waits for its interval goes out first.
        EXPECT_TRUE(Until([&] { return !static_cast<NetServer*>(server.station.get())->PlayerListWaiting(); }));
        const std::vector<uint8_t> order = Bytes(CreateNetCMD_Move(900000 + markers, markers));
        ++markers;
        server.station->SendMessage(NETMSG_GAMEDATA, order.data(), uint32_t(order.size()));
        EXPECT_TRUE(Until([&] { return client->api.Got(order); }));
        return client->api.clientTypes.size();
    }
    // The types of the game messages the client heard after an earlier marker and before a new one.
    std::vector<int16_t> HeardSince(Node* client, size_t mark)
    {
        const size_t end = Marker(client) - 1;
        const std::vector<int16_t>& types = client->api.clientTypes;
        return std::vector<int16_t>(types.begin() + long(mark), types.begin() + long(end));
    }

    GLOBALDATA_BASE data;
    int lobbyToken = 0;
    uint32_t markers = 1;
    Node server;
    std::vector<std::unique_ptr<Node>> clients;
    std::vector<PROGFLOW_NET*> peers;   // other flows the test steps (not the game's stations)
};

// A peer that logs on to the server's kernel and never joins the game; it keeps what it hears.
class ListeningApi : public NETAPI {
public:
    uint32_t id = 0;
    std::vector<std::vector<uint8_t>> heard;
    void CLI_UserLoggedIN(uint32_t userId) override { id = userId; }
    void CLI_DataReceived(uint32_t to, uint32_t from, const uint8_t* data, uint32_t length) override
    {
        (void)to, (void)from;
        heard.emplace_back(data, data + length);
    }
};

bool Has(const std::vector<int16_t>& types, int16_t type)
{
    return std::find(types.begin(), types.end(), type) != types.end();
}

TEST_F(Loopback, LogonGameInformationOrdersTurnsAndTheEnd)
{
    Node* client = LoggedIn("Gast", 1);
    ASSERT_FALSE(HasFailure());
    NetStation* srv = server.station.get();
    NetStation* cli = client->station.get();
    EXPECT_EQ(cli->GetLocalIndex(), 1);
    EXPECT_STREQ(cli->GetPlayer(1)->name, "Gast");
    EXPECT_STREQ(srv->GetPlayer(1)->name, "Gast");
    EXPECT_EQ(srv->GetActivePlayers(), 2);

    // The client's troops reach the server's table.
    cli->GetGameInfo()->itemKits[1][0] = 3;
    cli->GetGameInfo()->unitKits[1][2] = 5;
    cli->SendGameInit();
    ASSERT_TRUE(Until([&] { return srv->GetStatus(1) == NETPLAYER_TROOPS; }));
    EXPECT_EQ(srv->GetGameInfo()->itemKits[1][0], 3);
    EXPECT_EQ(srv->GetGameInfo()->unitKits[1][2], 5);
    EXPECT_EQ(srv->GetAllReady(), 1);

    // The server's game information reaches the client, which starts.
    NET_GAMEINFO* game = srv->GetGameInfo();
    game->map = 2;
    game->activePlayers = 2;
    game->order[0] = 1;
    game->order[1] = 0;
    data.SetFlowCommand(FLOW_NONE);
    srv->SendGameInit();
    ASSERT_TRUE(Until([&] { return data.GetFlowCommand() == FLOW_GOON; }));
    uint8_t a[NET_GAMEINFO_SIZE], b[NET_GAMEINFO_SIZE];
    game->Encode(a);
    cli->GetGameInfo()->Encode(b);
    EXPECT_EQ(std::memcmp(a, b, sizeof a), 0);

    // Starting the mission: the server announces it once more, each station reports it ready, and
    // the server's go reaches the client once both are.
    data.SetFlowCommand(FLOW_NONE);
    NETGAME_AnnounceMission(srv);
    ASSERT_TRUE(Until([&] { return data.GetFlowCommand() == FLOW_GOON; }));
    NETGAME_ReportMissionReady(srv);
    EXPECT_EQ(NETGAME_MissionStartState(srv), 0);
    EXPECT_EQ(NETGAME_MissionStartState(cli), 0);
    NETGAME_ReportMissionReady(cli);
    ASSERT_TRUE(Until([&] { return NETGAME_MissionStartState(cli) == 1; }));
    EXPECT_EQ(NETGAME_MissionStartState(srv), 1);

    // A client's order: carried out on the server first (as the client's), then on every station
    // as the server's. It goes the way the command records send it.
    data.station = cli;
    const std::vector<uint8_t> move = Bytes(CreateNetCMD_Move(100001, 37));
    COMMAND command(nullptr, 1);
    ASSERT_EQ(command.SendNetCMD(move.data(), move.size()), 0);
    ASSERT_TRUE(Until([&] { return client->api.Got(move); }));
    ASSERT_EQ(server.api.records.size(), 1u);
    EXPECT_EQ(server.api.records[0].bytes, move);
    EXPECT_EQ(server.api.records[0].sender, 1);
    EXPECT_EQ(client->api.records.back().sender, -1);

    // A record the server refuses goes no further.
    server.api.refusedKind = NETCMD_OPFIRE;
    const std::vector<uint8_t> opfire = Bytes(CreateNetCMD_Opfire(100001, 1));
    const std::vector<uint8_t> use = Bytes(CreateNetCMD_UseItem(100001, 100007));
    ASSERT_EQ(command.SendNetCMD(opfire.data(), opfire.size()), 0);
    ASSERT_EQ(command.SendNetCMD(use.data(), use.size()), 0);
    ASSERT_TRUE(Until([&] { return client->api.Got(use); }));
    EXPECT_FALSE(client->api.Got(opfire));
    EXPECT_FALSE(server.api.Got(opfire));

    // The server's own order.
    data.station = srv;
    const std::vector<uint8_t> own = Bytes(CreateNetCMD_Move(100002, 40));
    ASSERT_EQ(command.SendNetCMD(own.data(), own.size()), 0);
    ASSERT_TRUE(Until([&] { return client->api.Got(own); }));
    EXPECT_FALSE(server.api.Got(own));

    // The end of a turn: both report; the server starts the next turn on every station.
    srv->SetAllStatus(NETPLAYER_TROOPS);
    cli->SetAllStatus(NETPLAYER_TROOPS);
    ONGAME_NETLINK* link = ONGAME_GetNetLink();
    ASSERT_NE(link, nullptr);
    data.station = cli;
    link->TurnDone(nullptr);
    ASSERT_TRUE(Until([&] { return srv->GetStatus(1) == NETPLAYER_TURNDONE; }));
    EXPECT_EQ(srv->GetStatus(0), NETPLAYER_TROOPS);
    data.station = srv;
    link->TurnDone(nullptr);
    EXPECT_EQ(srv->GetStatus(0), NETPLAYER_TROOPS);
    EXPECT_EQ(srv->GetStatus(1), NETPLAYER_TROOPS);
    const std::vector<uint8_t> turnStart = {NETCMD_STARTTURN, 0};
    ASSERT_TRUE(Until([&] { return client->api.Got(turnStart); }));

    // The server goes away: the client leaves.
    data.SetFlowCommand(FLOW_NONE);
    server.station->Logout();
    ASSERT_TRUE(Until([&] { return data.GetFlowCommand() == FLOW_LEAVE; }));
    data.SetFlowCommand(FLOW_NONE);
    server.flow.Stop();
    ASSERT_TRUE(Until([&] { return data.GetFlowCommand() == FLOW_LEAVE; }));
    EXPECT_EQ(cli->GetStatus(1), NETPLAYER_PRESENT);
    EXPECT_EQ(NETGAME_MissionStartState(cli), -1);
}

TEST_F(Loopback, ASecondPlayerWithATakenNameIsRefused)
{
    Node* first = LoggedIn("Gast", 1);
    ASSERT_FALSE(HasFailure());
    const size_t mark = Marker(first);
    Node* second = Join("Gast");
    // The refusal goes to the second client alone; the first hears nothing of it.
    ASSERT_TRUE(Until([&] { return Has(second->api.clientTypes, NETMSG_LOGIN_FAILED); }));
    EXPECT_EQ(HeardSince(first, mark), std::vector<int16_t>{});
    EXPECT_EQ(second->station->GetLocalIndex(), 2);
    EXPECT_EQ(second->station->GetStatus(2), NETPLAYER_LOGGEDON);
    EXPECT_EQ(server.station->GetPlayer(2), nullptr);
    EXPECT_EQ(server.station->GetActivePlayers(), 2);
    EXPECT_EQ(first->station->GetPlayer(2), nullptr);
    EXPECT_EQ(first->station->GetStatus(1), NETPLAYER_ACCEPTED);

    // The first client leaves the game; the server's table and the other client's follow.
    first->station->Logout();
    ASSERT_TRUE(Until([&] { return server.station->GetPlayer(1) == nullptr; }));
    EXPECT_EQ(server.station->GetActivePlayers(), 1);
}

// Starting the mission: the server's go reaches the clients only once every station is ready,
// also when the server itself is the last one.
TEST_F(Loopback, TheGoComesOnceEveryStationIsReady)
{
    Node* first = LoggedIn("Gast", 1);
    Node* second = LoggedIn("Bert", 2);
    ASSERT_FALSE(HasFailure());
    NetStation* srv = server.station.get();
    COMMAND command(nullptr, 1);
    uint32_t marker = 100001;
    // The client reports ready, then gives an order: once the order is back from the server, a go
    // sent for the report would have come before it.
    auto ready = [&](Node* c, int16_t slot) {
        NETGAME_ReportMissionReady(c->station.get());
        data.station = c->station.get();
        const std::vector<uint8_t> order = Bytes(CreateNetCMD_Move(marker++, 5));
        ASSERT_EQ(command.SendNetCMD(order.data(), order.size()), 0);
        ASSERT_TRUE(Until([&] { return c->api.Got(order); }));
        EXPECT_EQ(srv->GetStatus(slot), NETPLAYER_READY);
    };
    ready(first, 1);
    EXPECT_EQ(NETGAME_MissionStartState(first->station.get()), 0);
    ready(second, 2);
    EXPECT_EQ(NETGAME_MissionStartState(first->station.get()), 0);
    EXPECT_EQ(NETGAME_MissionStartState(second->station.get()), 0);
    for (int16_t t : first->api.clientTypes) EXPECT_NE(t, NETMSG_GAMESTART);

    // The server is the last: its own report sends the go.
    NETGAME_ReportMissionReady(srv);
    EXPECT_EQ(NETGAME_MissionStartState(srv), 1);
    ASSERT_TRUE(Until([&] {
        return NETGAME_MissionStartState(first->station.get()) == 1 && NETGAME_MissionStartState(second->station.get()) == 1;
    }));
}

// A client that speaks to anyone but the server is heard by no one: the game's server passes
// nothing on, so the other client sees only the server's own messages.
TEST_F(Loopback, TheServerPassesNoClientsWordOn)
{
    Node* honest = LoggedIn("Gast", 1);
    Node* hostile = LoggedIn("Mallory", 2);
    ASSERT_FALSE(HasFailure());
    // The first client learns of the second from the player list, which goes out on its interval.
    ASSERT_TRUE(Until([&] { return honest->station->GetStatus(2) == NETPLAYER_ACCEPTED; }));
    data.SetFlowCommand(FLOW_NONE);
    NET_GAMEINFO g;
    g.map = 3;
    g.activePlayers = 1;
    uint8_t info[NET_GAMEINFO_SIZE];
    g.Encode(info);
    std::vector<uint8_t> list(NET_PLAYERLIST_SIZE, 0);
    const std::vector<uint8_t> fire = Bytes(CreateNetCMD_Opfire(100001, 1));
    const struct {
        int16_t type;
        const void* payload;
        uint32_t size;
    } forged[] = {
        {NETMSG_PLAYERLIST, list.data(), NET_PLAYERLIST_SIZE},
        {NETMSG_GAMEINIT, info, NET_GAMEINFO_SIZE},
        {NETMSG_GAMESTOP, NETMSG_GAMESTOP_TEXT, NETMSG_GAMESTOP_SIZE},
        {NETMSG_GAMEDATA, fire.data(), uint32_t(fire.size())},
    };
    for (uint32_t to : {uint32_t(NET_USR_ALL), 1u}) {
        for (const auto& f : forged) {
            uint32_t size = 0;
            uint8_t* m = NETPLAYMSG_Pack(f.payload, f.size, &size, NETMSG_GROUP, f.type);
            ASSERT_NE(m, nullptr);
            hostile->api.PostData(2, to, m, size);
            NETPLAYMSG_Free(m);
        }
    }
    // The hostile client's next order goes the honest way; once the honest client has it, the
    // forgeries sent before it would have arrived too.
    data.station = hostile->station.get();
    const std::vector<uint8_t> move = Bytes(CreateNetCMD_Move(100003, 12));
    COMMAND command(nullptr, 1);
    ASSERT_EQ(command.SendNetCMD(move.data(), move.size()), 0);
    ASSERT_TRUE(Until([&] { return honest->api.Got(move); }));
    for (uint32_t from : honest->api.clientSenders) EXPECT_EQ(from, uint32_t(NET_ID_SERVER));
    EXPECT_FALSE(honest->api.Got(fire));
    EXPECT_EQ(honest->station->GetStatus(2), NETPLAYER_ACCEPTED);
    EXPECT_EQ(honest->station->GetGameInfo()->map, 0);
    EXPECT_EQ(data.GetFlowCommand(), FLOW_NONE);
}

// An order the server refused is told to the player whose order it was, and to no one else; the
// server's own player is not sent anything.
TEST_F(Loopback, ARefusedOrderIsToldToItsPlayerAlone)
{
    Node* first = LoggedIn("Gast", 1);
    Node* second = LoggedIn("Zweiter", 2);
    ASSERT_FALSE(HasFailure());
    NETGAME_AttachLink();
    data.station = server.station.get();
    const std::vector<uint8_t> refused = Bytes(CreateNetCMD_Move(100003, 12));
    ONGAME_GetNetLink()->OrderRefused(0, refused.data(), refused.size());
    ONGAME_GetNetLink()->OrderRefused(1, refused.data(), refused.size());
    // A record to all comes after the refusal: once both have it, the refusal has arrived too.
    const std::vector<uint8_t> after = Bytes(CreateNetCMD_Move(100004, 13));
    COMMAND command(nullptr, 1);
    ASSERT_EQ(command.SendNetCMD(after.data(), after.size()), 0);
    NETGAME_DetachLink();
    ASSERT_TRUE(Until([&] { return first->api.Got(after) && second->api.Got(after); }));
    EXPECT_EQ(std::count(first->api.clientTypes.begin(), first->api.clientTypes.end(), int16_t(NETMSG_GAMEDATA_REFUSED)), 1);
    EXPECT_EQ(std::count(second->api.clientTypes.begin(), second->api.clientTypes.end(), int16_t(NETMSG_GAMEDATA_REFUSED)), 0);
}

// A client's record that the server holds until all is at rest goes to no station when it comes:
// the stations get it once, when the server has carried it out and sends it (or never, when it is
// refused then).
TEST_F(Loopback, ARecordTheServerHoldsReachesTheStationsOnlyOnceItRan)
{
    Node* first = LoggedIn("Gast", 1);
    Node* second = LoggedIn("Zweiter", 2);
    ASSERT_FALSE(HasFailure());
    server.api.heldKind = NETCMD_OPFIRE;
    data.station = first->station.get();
    const std::vector<uint8_t> order = Bytes(CreateNetCMD_Opfire(100003, 1));
    COMMAND command(nullptr, 1);
    ASSERT_EQ(command.SendNetCMD(order.data(), order.size()), 0);
    ASSERT_TRUE(Until([&] { return server.api.held.size() == 1; }));
    // A record to all that comes after it: once each station has it, a relay would have come too.
    Marker(first);
    Marker(second);
    EXPECT_EQ(first->api.Count(order), 0);
    EXPECT_EQ(second->api.Count(order), 0);

    // At rest the executor carries it out and sends it.
    data.station = server.station.get();
    ASSERT_EQ(command.SendNetCMD(order.data(), order.size()), 0);
    Marker(first);
    Marker(second);
    EXPECT_EQ(first->api.Count(order), 1);
    EXPECT_EQ(second->api.Count(order), 1);
}

// Only the players hear the game: a peer that logged on to the server's kernel and never joined
// hears nothing of it, neither the lobby nor the mission's start nor any order, while a joined
// client hears all of it. A game login the peer asks for is answered to it.
TEST_F(Loopback, APeerOutsideTheGameHearsNothingOfIt)
{
    ListeningApi peerApi;
    PROGFLOW_NET peer;
    peer.OverrideLogOutputs(LOG_OUT_CALLBACK);
    ASSERT_EQ(0, peer.Start(&peerApi, NETFLOW_CLIENT));
    peers.push_back(&peer);
    ASSERT_NE(nullptr, SendLogonRequest(peer.GetDriver(), "", "", server.flow.GetListenPort(), 127, 0, 0, 1));
    ASSERT_TRUE(Until([&] { return peerApi.id != 0; }));

    // The client joins behind the peer, which is there for every message of the game.
    NetStation* srv = server.station.get();
    Node* client = Join("Gast");
    NetStation* cli = client->station.get();
    ASSERT_TRUE(Until([&] {
        const int16_t own = cli->GetLocalIndex();
        return own != 0 && cli->GetStatus(own) == NETPLAYER_ACCEPTED && srv->GetStatus(own) == NETPLAYER_ACCEPTED;
    }));
    const int16_t slot = cli->GetLocalIndex();
    cli->GetGameInfo()->unitKits[slot][0] = 2;
    cli->SendGameInit();
    ASSERT_TRUE(Until([&] { return srv->GetStatus(slot) == NETPLAYER_TROOPS; }));
    NET_GAMEINFO* game = srv->GetGameInfo();
    game->map = 2;
    game->activePlayers = 2;
    game->order[0] = 0;
    game->order[1] = slot;
    srv->SendGameInit();
    NETGAME_ReportMissionReady(cli);
    NETGAME_ReportMissionReady(srv);
    ASSERT_TRUE(Until([&] { return NETGAME_MissionStartState(cli) == 1; }));

    // Orders: the client's (passed on by the server), the server's own and a start of a turn.
    COMMAND command(nullptr, 1);
    const std::vector<uint8_t> move = Bytes(CreateNetCMD_Move(100001, 37));
    const std::vector<uint8_t> own = Bytes(CreateNetCMD_Move(100002, 40));
    data.station = cli;
    ASSERT_EQ(command.SendNetCMD(move.data(), move.size()), 0);
    ASSERT_TRUE(Until([&] { return client->api.Got(move); }));
    data.station = srv;
    ASSERT_EQ(command.SendNetCMD(own.data(), own.size()), 0);
    srv->SetAllStatus(NETPLAYER_TURNDONE);
    ASSERT_EQ(NETGAME_ServerTurnCheck(srv, nullptr), 1);
    const std::vector<uint8_t> turnStart = {NETCMD_STARTTURN, 0};
    ASSERT_TRUE(Until([&] { return client->api.Got(own) && client->api.Got(turnStart); }));
    srv->Logout();

    // The peer asks to join with a name already taken. The refusal is the last the server sends
    // it, so once the peer has it, whatever came before it has come too.
    std::vector<uint8_t> entry(NET_PLAYER_SIZE);
    NET_PLAYER("Gast", int16_t(peerApi.id)).Encode(entry.data());
    uint32_t size = 0;
    uint8_t* login = NETPLAYMSG_Pack(entry.data(), NET_PLAYER_SIZE, &size, NETMSG_GROUP, NETMSG_LOGIN);
    ASSERT_NE(login, nullptr);
    peerApi.PostData(peerApi.id, NET_ID_SERVER, login, size);
    NETPLAYMSG_Free(login);
    ASSERT_TRUE(Until([&] { return !peerApi.heard.empty() && Has(client->api.clientTypes, NETMSG_GAMESTOP); }));

    ASSERT_EQ(peerApi.heard.size(), 1u);
    EXPECT_EQ(NETPLAYMSG_Type(peerApi.heard[0].data(), uint32_t(peerApi.heard[0].size())), NETMSG_LOGIN_FAILED);
    const std::vector<int16_t>& types = client->api.clientTypes;
    for (int16_t type : std::initializer_list<int16_t>{NETMSG_LOGIN_OK, NETMSG_PLAYERLIST, NETMSG_GAMEINIT, NETMSG_GAMESTART, NETMSG_GAMESTOP})
        EXPECT_TRUE(Has(types, type)) << "type " << type;
    EXPECT_EQ(std::count(types.begin(), types.end(), int16_t(NETMSG_GAMEDATA)), 3);
    EXPECT_EQ(data.GetFlowCommand(), FLOW_LEAVE);
    peers.clear();
}

// A login the server refuses, in the lobby (a name already taken) and once the game has started,
// is answered to the station that asked and to no one else: the players hear nothing of it.
TEST_F(Loopback, ARefusedLoginIsAnsweredToTheAskerOnly)
{
    ListeningApi peerApi;
    PROGFLOW_NET peer;
    peer.OverrideLogOutputs(LOG_OUT_CALLBACK);
    ASSERT_EQ(0, peer.Start(&peerApi, NETFLOW_CLIENT));
    peers.push_back(&peer);
    Node* client = LoggedIn("Gast", 1);
    ASSERT_FALSE(HasFailure());
    ASSERT_NE(nullptr, SendLogonRequest(peer.GetDriver(), "", "", server.flow.GetListenPort(), 127, 0, 0, 1));
    ASSERT_TRUE(Until([&] { return peerApi.id != 0; }));

    const struct {
        bool lobbyOpen;
        const char* name;
    } cases[] = {{true, "Gast"}, {false, "Mallory"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lobbyOpen ? "lobby open" : "game started");
        data.netMenu = c.lobbyOpen ? reinterpret_cast<NET_MENU*>(&lobbyToken) : nullptr;
        peerApi.heard.clear();
        const size_t mark = Marker(client);
        std::vector<uint8_t> entry(NET_PLAYER_SIZE);
        NET_PLAYER(c.name, int16_t(peerApi.id)).Encode(entry.data());
        Post(peerApi, peerApi.id, NETMSG_LOGIN, entry.data(), NET_PLAYER_SIZE);
        ASSERT_TRUE(Until([&] { return !peerApi.heard.empty(); }));
        ASSERT_EQ(peerApi.heard.size(), 1u);
        EXPECT_EQ(NETPLAYMSG_Type(peerApi.heard[0].data(), uint32_t(peerApi.heard[0].size())), NETMSG_LOGIN_FAILED);
        EXPECT_EQ(HeardSince(client, mark), std::vector<int16_t>{});
        EXPECT_EQ(server.station->GetPlayer(int16_t(peerApi.id)), nullptr);
        EXPECT_EQ(server.station->GetActivePlayers(), 2);
    }
    peers.clear();
}

// What a joined player sends again, or sends when it changes nothing, reaches no other station:
// a second login, its troops once more, a logout of another's slot, a start of the mission once
// it is ready, a login again after it left. Only what changes the game for the others (its leave)
// reaches them.
TEST_F(Loopback, RepeatsFromAJoinedPlayerReachNoOtherStation)
{
    Node* honest = LoggedIn("Gast", 1);
    Node* other = LoggedIn("Mallory", 2);
    ASSERT_FALSE(HasFailure());
    NetStation* srv = server.station.get();
    uint8_t own[NET_PLAYER_SIZE];
    other->station->GetLocalPlayer()->Encode(own);
    size_t refusals = 0;
    // The other's last message is a login, refused to it alone: once that has come back, the
    // server has handled everything the other sent before it.
    auto handled = [&] {
        Post(other->api, 2, NETMSG_LOGIN, own, NET_PLAYER_SIZE);
        ++refusals;
        return Until([&] {
            return size_t(std::count(other->api.clientTypes.begin(), other->api.clientTypes.end(),
                                     int16_t(NETMSG_LOGIN_FAILED))) == refusals;
        });
    };

    // In the lobby.
    size_t mark = Marker(honest);
    uint8_t info[NET_GAMEINFO_SIZE];
    other->station->GetGameInfo()->Encode(info);
    uint8_t slot0[2] = {0, 0};
    for (int i = 0; i < 3; ++i) {
        Post(other->api, 2, NETMSG_LOGIN, own, NET_PLAYER_SIZE);
        ++refusals;
        Post(other->api, 2, NETMSG_GAMEINIT, info, NET_GAMEINFO_SIZE);
        Post(other->api, 2, NETMSG_LOGOUT, slot0, sizeof slot0);
    }
    ASSERT_TRUE(handled());
    // Its first choice is told once, in the player list the lobbies show who is ready by; the
    // repeats add nothing.
    EXPECT_EQ(HeardSince(honest, mark), (std::vector<int16_t>{NETMSG_PLAYERLIST}));
    EXPECT_EQ(srv->GetStatus(2), NETPLAYER_TROOPS);

    // The mission starts once: the go goes out when the last station is ready, and a start the
    // other sends again changes nothing.
    NETGAME_ReportMissionReady(honest->station.get());
    NETGAME_ReportMissionReady(other->station.get());
    NETGAME_ReportMissionReady(srv);
    ASSERT_TRUE(Until([&] { return NETGAME_MissionStartState(honest->station.get()) == 1; }));
    mark = Marker(honest);
    for (int i = 0; i < 3; ++i) other->station->SendGameStart();
    ASSERT_TRUE(handled());
    EXPECT_EQ(HeardSince(honest, mark), std::vector<int16_t>{});
    EXPECT_EQ(std::count(honest->api.clientTypes.begin(), honest->api.clientTypes.end(), int16_t(NETMSG_GAMESTART)), 1);

    // It leaves: the others hear of that once. Its logins after that are refused to it alone.
    mark = Marker(honest);
    other->station->Logout();
    ASSERT_TRUE(Until([&] { return srv->GetPlayer(2) == nullptr; }));
    ASSERT_TRUE(handled());
    ASSERT_TRUE(handled());
    EXPECT_EQ(srv->GetPlayer(2), nullptr);
    EXPECT_EQ(HeardSince(honest, mark), (std::vector<int16_t>{NETMSG_PLAYERLIST}));
}

// Stations that join and leave as fast as they can (logon, login, logout, close): a joined player
// hears of it as at most one player list per interval, and no acceptance of another; the list
// that ends it shows the table as it is.
TEST_F(Loopback, JoinChurnReachesAJoinedPlayerAsAFewListsASecond)
{
    Node* honest = LoggedIn("Gast", 1);
    ASSERT_FALSE(HasFailure());
    NetStation* srv = server.station.get();
    const size_t mark = Marker(honest);
    const auto start = std::chrono::steady_clock::now();
    const int rounds = 8;
    for (int i = 0; i < rounds; ++i) {
        const std::string name = "Churn" + std::to_string(i);
        Node* churn = Join(name.c_str());
        ASSERT_TRUE(Until([&] {
            const int16_t slot = churn->station->GetLocalIndex();
            return slot > 1 && srv->GetStatus(slot) == NETPLAYER_ACCEPTED;
        }));
        const int16_t slot = churn->station->GetLocalIndex();
        churn->station->Logout();
        ASSERT_TRUE(Until([&] { return srv->GetPlayer(slot) == nullptr; }));
        clients.back()->station.reset();
        clients.pop_back();
    }
    // Everything the server sent during the churn has come once the marker has.
    const std::vector<int16_t> heard = HeardSince(honest, mark);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    const long lists = std::count(heard.begin(), heard.end(), int16_t(NETMSG_PLAYERLIST));
    EXPECT_GE(lists, 1);
    EXPECT_LE(lists, ms / long(NETSERVER_PLAYERLIST_INTERVAL_MS) + 1) << ms << " ms";
    EXPECT_EQ(std::count(heard.begin(), heard.end(), int16_t(NETMSG_LOGIN_OK)), 0);
    EXPECT_EQ(heard.size(), size_t(lists));
    // The last list shows the honest player and the host alone.
    int used = 0;
    for (int16_t slot = 0; slot < int16_t(NET_PLAYERS); ++slot) used += honest->station->GetPlayer(slot) != nullptr;
    EXPECT_EQ(used, 2);
    EXPECT_EQ(honest->station->GetStatus(1), NETPLAYER_ACCEPTED);

    // The game information is made from the table: a list that waits goes out before it.
    NetServer* host = static_cast<NetServer*>(srv);
    for (int i = 0; i < 100 && !host->PlayerListWaiting(); ++i) host->SendPlayerList();
    ASSERT_TRUE(host->PlayerListWaiting());
    host->SendGameInit();
    EXPECT_FALSE(host->PlayerListWaiting());
}

// A player who leaves a mission under way is told to the stations that stay, and the game goes
// on for them; when the server leaves, the client is told and its mission ends once the player
// has read that (the flow command comes only then, from the network link).
TEST_F(Loopback, APartnerWhoLeavesAMissionIsToldToTheStationsThatStay)
{
    Node* first = LoggedIn("Gast", 1);
    Node* second = LoggedIn("Zweiter", 2);
    ASSERT_FALSE(HasFailure());
    NetStation* srv = server.station.get();
    for (NetStation* s : {srv, first->station.get(), second->station.get()}) s->SetPlaying(true);
    data.netMenu = nullptr;
    data.SetFlowCommand(FLOW_NONE);

    // A joined player leaves (its connection closes).
    clients.back()->station.reset();
    clients.pop_back();
    ASSERT_TRUE(Until([&] { return first->station->NoticeWaiting() && srv->NoticeWaiting(); }));
    for (NetStation* s : {srv, first->station.get()}) {
        EXPECT_EQ(std::string(s->GetNotice()), " 3");
        EXPECT_FALSE(s->NoticeLeaves());
        s->ClearNotice();
    }
    EXPECT_EQ(srv->GetPlayer(2), nullptr);
    EXPECT_EQ(srv->GetActivePlayers(), 2);
    EXPECT_EQ(data.GetFlowCommand(), FLOW_NONE);

    // The server leaves.
    server.flow.Stop();
    ASSERT_TRUE(Until([&] { return first->station->NoticeWaiting(); }));
    EXPECT_TRUE(first->station->NoticeLeaves());
    EXPECT_EQ(data.GetFlowCommand(), FLOW_NONE);
    EXPECT_EQ(first->Client()->SentBackFor(), 0);
}

// A partner whose leaving starts the next turn (every other station had ended it): the stations
// that stay hear of the leaving first and of the turn after it, so that each tells its player in
// that order, also when a player list went out just before (a new one would wait for its interval).
TEST_F(Loopback, APartnerWhoseLeavingStartsTheTurnIsToldBeforeTheTurn)
{
    Node* first = LoggedIn("Gast", 1);
    Node* second = LoggedIn("Zweiter", 2);
    ASSERT_FALSE(HasFailure());
    NetServer* srv = static_cast<NetServer*>(server.station.get());
    for (NetStation* s : {static_cast<NetStation*>(srv), first->station.get(), second->station.get()}) s->SetPlaying(true);
    data.netMenu = nullptr;
    srv->SetAllStatus(NETPLAYER_TROOPS);
    srv->SetStatus(0, NETPLAYER_TURNDONE);
    srv->SetStatus(1, NETPLAYER_TURNDONE);
    srv->SendPlayerList();
    const size_t mark = first->api.clientTypes.size();

    clients.back()->station.reset();
    clients.pop_back();
    auto started = [&] {
        for (const TestApi::Record& r : first->api.records)
            if (!r.bytes.empty() && r.bytes[0] == NETCMD_STARTTURN) return true;
        return false;
    };
    ASSERT_TRUE(Until(started));
    const std::vector<int16_t> heard(first->api.clientTypes.begin() + long(mark), first->api.clientTypes.end());
    const auto list = std::find(heard.begin(), heard.end(), int16_t(NETMSG_PLAYERLIST));
    const auto turn = std::find(heard.begin(), heard.end(), int16_t(NETMSG_GAMEDATA));
    EXPECT_TRUE(list < turn) << testing::PrintToString(heard);
    EXPECT_EQ(first->station->GetPlayer(2), nullptr);
}

// A station that only logs on to the server's kernel, straight over a socket, and never joins.
struct RawLogon {
    plat::Socket s = plat::INVALID_SOCK;
    uint32_t id = 0;
    ~RawLogon() { plat::SockClose(s); }
    // Reads what the server sent; true once it has closed the connection.
    bool Closed()
    {
        uint8_t b[256];
        while (plat::SockWaitReadable(s, 0) == 1)
            if (plat::SockRecv(s, b, sizeof b) <= 0) return true;
        return false;
    }
};

TEST_F(Loopback, LogonsThatNeverJoinGiveWayToAStationThatDoesAndNeverAPlayer)
{
    Node* first = LoggedIn("Gast", 1);
    ASSERT_FALSE(HasFailure());
    // More logons than there are places, and than the kernel keeps of those that never join, all
    // from this address.
    std::vector<std::unique_ptr<RawLogon>> idle;
    const uint8_t lo[4] = {127, 0, 0, 1};
    for (int i = 0; i < NETUSR_MAX_IDLE_PER_ADDRESS + 2; ++i) {
        idle.push_back(std::make_unique<RawLogon>());
        RawLogon& r = *idle.back();
        r.s = plat::SockCreate();
        ASSERT_EQ(plat::SockConnect(r.s, lo, server.flow.GetListenPort(), 5000), 0) << i;
        std::vector<uint8_t> request(NET_LOGON_SIZE, 0);
        const uint8_t magic[4] = {0xEF, 0xFB, 0xBA, 0xDA};
        std::memcpy(request.data(), magic, 4);
        USRADR e{};
        ADDR_FillEntry(&e, "idle", "", NET_ID_NONE);
        USRADR_Encode(e, request.data() + 4);
        NET_HEADER h{NET_MAGIC, NET_ID_NONE, NET_ID_SERVER, NET_MSGTYPE_LOGMEON, 0, NET_LOGON_SIZE,
                     PACK_Crc32(request.data(), request.size())};
        std::vector<uint8_t> packet(NET_HEADER_SIZE);
        NET_EncodeHeader(h, packet.data());
        packet.insert(packet.end(), request.begin(), request.end());
        ASSERT_EQ(NET_SendAll(r.s, packet.data(), uint32_t(packet.size()), 4096, nullptr), 0);
        uint8_t answer[NET_HEADER_SIZE];
        uint32_t got = 0;
        ASSERT_TRUE(Until([&] {
            if (plat::SockWaitReadable(r.s, 0) == 1) {
                const int n = plat::SockRecv(r.s, answer + got, NET_HEADER_SIZE - got);
                if (n > 0) got += uint32_t(n);
            }
            return got == NET_HEADER_SIZE;
        })) << i;
        NET_DecodeHeader(answer, &h);
        ASSERT_EQ(h.type, NET_MSGTYPE_LOGONACCEPTED) << i;
        r.id = h.to;
    }
    // The free places are taken, each by one of them: while a holder waits for its first request a
    // later one is told it has no place, after that a later one takes its place, and the bound of
    // the address pushes out its oldest. The player's place stayed.
    const auto answered = std::chrono::steady_clock::now();
    int kept = 0, placed = 0;
    for (auto& r : idle) {
        if (r->Closed()) continue;
        ++kept;
        if (NET_IsClientSlot(r->id)) ++placed;
    }
    EXPECT_EQ(placed, int(NET_PLAYERS) - 2);
    EXPECT_LE(kept, int(NETUSR_MAX_IDLE_PER_ADDRESS));
    EXPECT_EQ(server.station->GetStatus(1), NETPLAYER_ACCEPTED);
    // A station that joins gets a player's place: the id of one that gave way. It logs on once the
    // holders' wait for their first requests is over (a station that comes earlier is told there is
    // no place, as the idle ones were).
    ASSERT_TRUE(Until([&] {
        return std::chrono::steady_clock::now() - answered > std::chrono::milliseconds(NETUSR_REQUEST_WAIT);
    }));
    Node* second = Join("Bert");
    ASSERT_TRUE(Until([&] {
        const int16_t own = second->station->GetLocalIndex();
        return own != 0 && server.station->GetStatus(own) == NETPLAYER_ACCEPTED &&
               second->station->GetStatus(own) == NETPLAYER_ACCEPTED;
    }));
    EXPECT_EQ(server.station->GetActivePlayers(), 3);
    EXPECT_EQ(first->station->GetStatus(1), NETPLAYER_ACCEPTED);
    EXPECT_EQ(server.station->GetStatus(1), NETPLAYER_ACCEPTED);
}

} // namespace
