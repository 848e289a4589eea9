// The network menu over a real kernel on the loopback interface (the kernel's driver starts its
// own reader, writer and server threads with THREAD_Create): a joining player goes through the
// address screen, the troop choice and the lobby of a server in the same process until the
// server's game information starts the game; and a host that goes back and hosts again leaves
// one kernel, which is free to listen on the same port.
#include "netmenu.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "crc.h"
#include "libtest.h"
#include "netkrnl.h"
#include "logsys.h"
#include "netlines.h"
#include "netmenutest.h"
#include "progflow.h"
#include "ptime.h"
#include "sknetapi.h"
#include "socket.h"

namespace {

testing::Environment* const g_env = testing::AddGlobalTestEnvironment(new testsupport::LibEnvironment);

using namespace netmenutest;

// The menu's flow, which also steps a second station's flow with that station's global data: a
// server and a client in one process, both worked on the game thread.
class DualFlow : public PROGFLOW_NET {
public:
    int16_t Step() override
    {
        PROGFLOW_NET::Step();
        if (otherGlobal && otherFlow && (otherFlow->GetRunFlags() & PROGFLOW_RUNNING)) {
            GLOBALDATA_BASE* keep = GlobalData;
            GlobalData = otherGlobal;
            otherFlow->Step();
            GlobalData = keep;
        }
        return 0;
    }
    GLOBALDATA_BASE* otherGlobal = nullptr;
    PROGFLOW_NET* otherFlow = nullptr;
};

class NetMenuLoopbackTest : public NetMenuTest {
protected:
    // On the join screen: a name, Tab, the host's address and Enter, to the host on this port.
    static void EnterJoin(uint16_t port)
    {
        static_cast<NetClient*>(GlobalData->station)->SetPort(port);
        Type("Bo");
        Key(9);
        Type("127.0.0.1");
        Key(13);
    }
    // A listener on a free port that the test answers (or does not) itself.
    static plat::Socket Listen(uint16_t* port)
    {
        plat::Socket listener = plat::SockCreate();
        EXPECT_EQ(0, plat::SockBind(listener, 0));
        EXPECT_EQ(0, plat::SockListen(listener, 4));
        *port = plat::SockLocalPort(listener);
        return listener;
    }
    void SetUp() override
    {
        NetMenuTest::SetUp();
        // Sockets and the kernel's threads run in real time.
        plat::UseRealClock();
        flow_.OverrideLogOutputs(LOG_OUT_CALLBACK);
        GlobalData->netFlow = &flow_;
        GlobalData->netApi = &api_;
    }
    void TearDown() override
    {
        delete GlobalData->station;
        GlobalData->station = nullptr;
        if (flow_.GetRunFlags() & PROGFLOW_RUNNING) flow_.Stop();
        GlobalData->netFlow = nullptr;
        GlobalData->netApi = nullptr;
        StopServer();
        NetMenuTest::TearDown();
    }

    // A server with the host "Ann" on map 2, on a free port, with its own global data.
    void StartServer(NET_MENU* menu)
    {
        serverFlow_.OverridePort(0);
        serverFlow_.OverrideLogOutputs(LOG_OUT_CALLBACK);
        serverGlobal_.netFlow = &serverFlow_;
        serverGlobal_.netApi = &serverApi_;
        serverGlobal_.netMenu = menu;   // the server takes logins while a menu exists
        GLOBALDATA_BASE* keep = GlobalData;
        GlobalData = &serverGlobal_;
        server_ = new NetServer(&serverApi_);
        serverGlobal_.station = server_;
        ASSERT_EQ(1, server_->AddPlayer(NET_PLAYER("Ann", 0)));
        server_->GetGameInfo()->map = 2;
        GlobalData = keep;
        ASSERT_NE(0u, serverFlow_.GetRunFlags() & PROGFLOW_RUNNING);
        port_ = serverFlow_.GetListenPort();
        ASSERT_NE(0, port_);
        flow_.otherGlobal = &serverGlobal_;
        flow_.otherFlow = &serverFlow_;
    }
    void StopServer()
    {
        flow_.otherFlow = nullptr;
        if (!server_) return;
        GLOBALDATA_BASE* keep = GlobalData;
        GlobalData = &serverGlobal_;
        delete server_;
        server_ = nullptr;
        serverGlobal_.station = nullptr;
        if (serverFlow_.GetRunFlags() & PROGFLOW_RUNNING) serverFlow_.Stop();
        serverGlobal_.netMenu = nullptr;
        serverGlobal_.netFlow = nullptr;
        serverGlobal_.netApi = nullptr;
        GlobalData = keep;
    }

    DualFlow flow_;
    SK_NETAPI api_;
    GLOBALDATA_BASE serverGlobal_;
    PROGFLOW_NET serverFlow_;
    SK_NETAPI serverApi_;
    NetServer* server_ = nullptr;
    uint16_t port_ = 0;
};

TEST_F(NetMenuLoopbackTest, AJoiningPlayerReachesTheLobbyAndStartsWithTheServer)
{
    bool troopsSent = false, started = false;
    int16_t clientSlot = -1;
    std::string lobbyNames;
    ScriptedMenu menu([&](ScreenNetBase* screen, int pass) {
        const std::string kind = Kind(screen);
        if (kind == "mode" && pass == 0) Key('c');
        if (kind == "join" && pass == 0) {
            NetClient* client = dynamic_cast<NetClient*>(GlobalData->station);
            ASSERT_NE(nullptr, client);
            client->SetPort(port_);
            Type("Bo");
            Key(9);
            Type("127.0.0.1");
            Key(13);
        }
        // The troops go out once the logon gave the client its slot.
        if (kind == "troops" && !troopsSent && GlobalData->station->GetLocalIndex() > 0) {
            Click(100, 108 + 46 * 1);
            Click(300, 108 + 46 * 2);
            Key(13);
            troopsSent = true;
        }
        if (kind == "lobby" && !started) {
            clientSlot = GlobalData->station->GetLocalIndex();
            const NET_PLAYER* own = server_->GetPlayer(clientSlot);
            const NET_PLAYER* host = GlobalData->station->GetPlayer(0);
            // The server has the client's troops; the client's table shows both players.
            if (own && own->status >= NETPLAYER_TROOPS && host && GlobalData->station->GetPlayer(clientSlot)) {
                lobbyNames = std::string(host->name) + "," + GlobalData->station->GetPlayer(clientSlot)->name;
                GLOBALDATA_BASE* keep = GlobalData;
                GlobalData = &serverGlobal_;
                NET_GAMEINFO* info = server_->GetGameInfo();
                info->activePlayers = 2;
                info->order[0] = clientSlot;
                info->order[1] = 0;
                server_->SendGameInit();
                GlobalData = keep;
                started = true;
            }
        }
    });
    ASSERT_EQ(1, menu.IsInitialised());
    StartServer(&menu);
    menu.Run();
    EXPECT_FALSE(menu.stalled);
    EXPECT_EQ((std::vector<std::string>{"mode", "join", "troops", "lobby"}), menu.trace);
    EXPECT_EQ(FLOW_GOON, GlobalData->GetFlowCommand());
    EXPECT_EQ("Ann,Bo", lobbyNames);
    ASSERT_GE(clientSlot, 1);
    ASSERT_LE(clientSlot, 6);

    // The server took the client's troops into its row; the client took the server's game.
    const NET_GAMEINFO* serverInfo = server_->GetGameInfo();
    EXPECT_EQ(1, serverInfo->unitKits[clientSlot][0]);
    EXPECT_EQ(-1, serverInfo->unitKits[clientSlot][1]);
    EXPECT_EQ(2, serverInfo->itemKits[clientSlot][0]);
    const NET_GAMEINFO* clientInfo = GlobalData->station->GetGameInfo();
    EXPECT_EQ(2, clientInfo->map);
    EXPECT_EQ(2, clientInfo->activePlayers);
    EXPECT_EQ(clientSlot, clientInfo->order[0]);
    EXPECT_EQ(1, clientInfo->unitKits[clientSlot][0]);
}

TEST_F(NetMenuLoopbackTest, AHostStartsOnceTheJoinedPlayerChoseItsTroops)
{
    flow_.OverridePort(0);
    GLOBALDATA_BASE clientGlobal;
    PROGFLOW_NET clientFlow;
    SK_NETAPI clientApi;
    clientFlow.OverrideLogOutputs(LOG_OUT_CALLBACK);
    clientGlobal.netFlow = &clientFlow;
    clientGlobal.netApi = &clientApi;
    NetClient* client = nullptr;
    // The client's part, done with its own global data.
    auto asClient = [&](const std::function<void()>& what) {
        GLOBALDATA_BASE* keep = GlobalData;
        GlobalData = &clientGlobal;
        what();
        GlobalData = keep;
    };
    bool troopsSent = false;
    std::string readyText;
    ScriptedMenu menu([&](ScreenNetBase* screen, int pass) {
        const std::string kind = Kind(screen);
        if (kind == "mode" && pass == 0) Key('s');
        if (kind == "map" && pass == 0) {
            Type("Ann");
            Click(400, 120);   // map 2
            Key(13);
            // The server listens: a client connects.
            const uint16_t port = flow_.GetListenPort();
            ASSERT_NE(0, port);
            asClient([&] {
                client = new NetClient(&clientApi);
                clientGlobal.station = client;
                client->SetPort(port);
                ASSERT_EQ(1, client->SetAddress("127.0.0.1"));
                std::snprintf(client->GetSlot(0)->name, NET_PLAYER_NAME_SIZE, "%s", "Bo");
                ASSERT_EQ(1, client->Connect());
            });
            flow_.otherGlobal = &clientGlobal;
            flow_.otherFlow = &clientFlow;
        }
        if (kind == "troops" && pass == 0) {
            Click(100, 108);
            Key(13);
        }
        if (client && !troopsSent && client->GetLocalIndex() > 0 &&
            client->GetLocalPlayer()->status >= NETPLAYER_ACCEPTED) {
            asClient([&] {
                NET_GAMEINFO* info = client->GetGameInfo();
                info->unitKits[client->GetLocalIndex()][0] = 4;
                info->itemKits[client->GetLocalIndex()][0] = 5;
                client->SendGameInit();
            });
            troopsSent = true;
        }
        if (kind == "lobby" && GlobalData->station->AllOthersStatus(NETPLAYER_TROOPS) == 1 &&
            GlobalData->station->GetActivePlayers() == 2 && readyText.empty()) {
            readyText = screen->GetMessage();
            if (!readyText.empty()) Click(226, 383);   // start
        }
    });
    // As the program flow does: the server takes game logins while the menu exists.
    GlobalData->netMenu = &menu;
    menu.Run();
    GlobalData->netMenu = nullptr;
    EXPECT_FALSE(menu.stalled);
    EXPECT_EQ((std::vector<std::string>{"mode", "map", "troops", "lobby"}), menu.trace);
    EXPECT_EQ(FLOW_GOON, GlobalData->GetFlowCommand());
    EXPECT_EQ("Alle Spieler bereit", readyText);

    // The game information reaches the client, which takes it and starts.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (clientGlobal.GetFlowCommand() != FLOW_GOON && std::chrono::steady_clock::now() < end) {
        flow_.Step();
        plat::Sleep(1);
    }
    ASSERT_NE(nullptr, client);
    EXPECT_EQ(FLOW_GOON, clientGlobal.GetFlowCommand());
    const int16_t slot = client->GetLocalIndex();
    const NET_GAMEINFO* info = client->GetGameInfo();
    EXPECT_EQ(2, info->map);
    EXPECT_EQ(2, info->activePlayers);
    // The turn order is the host's and the client's slot.
    EXPECT_EQ(slot, info->order[0] + info->order[1]);
    EXPECT_TRUE(info->order[0] == slot || info->order[1] == slot);
    EXPECT_EQ(4, info->unitKits[slot][0]);
    EXPECT_EQ(0, info->unitKits[0][0]);

    flow_.otherFlow = nullptr;
    asClient([&] {
        delete client;
        clientGlobal.station = nullptr;
        if (clientFlow.GetRunFlags() & PROGFLOW_RUNNING) clientFlow.Stop();
    });
    clientGlobal.netFlow = nullptr;
    clientGlobal.netApi = nullptr;
}

// A joining player whose join the host refuses, or does not answer, is back on the join screen,
// which says why, with a new station that can join again; until the answer it stays on the join
// screen:
// - the host refused the login: the name is taken, or the game has started;
// - the server had no place for it (its logon's id is no player's slot);
// - the host took the connection and closed it before it answered (full, or the connection
//   refused, or the station pushed out for another's logon).
TEST_F(NetMenuLoopbackTest, AJoinRefusedOrNotAnsweredIsBackOnTheJoinScreenWhichSaysSo)
{
    struct Row {
        const char* name;
        const char* message;
        bool host;                                     // a real host, else a listener the test answers
        std::function<void()> before;                  // on the host, before the join
        std::function<void(plat::Socket)> whileWaiting;  // on the join screen's second pass
    };
    auto onHost = [this](auto f) {
        GLOBALDATA_BASE* keep = GlobalData;
        GlobalData = &serverGlobal_;
        f();
        GlobalData = keep;
    };
    const Row rows[] = {
        {"name-used", "Name schon vergeben", true,
         [&] { onHost([&] { ASSERT_EQ(1, server_->AddPlayer(NET_PLAYER("Bo", 5))); }); }, [](plat::Socket) {}},
        {"game-running", "Spiel l\xE4uft schon", true, [&] { serverGlobal_.netMenu = nullptr; }, [](plat::Socket) {}},
        {"no-place", "Kein Platz im Spiel frei", false, [] {},
         [this](plat::Socket) { api_.CLI_UserLoggedIN(23); }},
        // Pushed out for another's logon: its logon answered, its login not.
        {"pushed-out", "Verbindung zum Server getrennt", false, [] {},
         [](plat::Socket listener) {
             uint8_t from[4];
             uint16_t fromPort = 0;
             plat::Socket s = plat::SockAccept(listener, from, &fromPort);
             uint8_t request[uint32_t(NET_HEADER_SIZE) + uint32_t(NET_LOGON_SIZE)];
             for (size_t got = 0; got < sizeof request;) {
                 const int n = plat::SockRecv(s, request + got, sizeof request - got);
                 ASSERT_GT(n, 0);
                 got += size_t(n);
             }
             uint8_t answer[uint32_t(NET_HEADER_SIZE) + uint32_t(NET_LOGON_SIZE)] = {};
             const uint8_t magic[4] = {0xEF, 0xFB, 0xBA, 0xDA};
             std::memcpy(answer + NET_HEADER_SIZE, magic, 4);
             USRADR entry{};
             ADDR_FillEntry(&entry, "Bo", "-", 1);
             USRADR_Encode(entry, answer + NET_HEADER_SIZE + 4);
             const NET_HEADER h{NET_MAGIC, NET_ID_SERVER, 1, NET_MSGTYPE_LOGONACCEPTED, 0, NET_LOGON_SIZE,
                                PACK_Crc32(answer + NET_HEADER_SIZE, NET_LOGON_SIZE)};
             NET_EncodeHeader(h, answer);
             ASSERT_EQ(int(sizeof answer), plat::SockSend(s, answer, sizeof answer));
             plat::SockClose(s);
         }},
        {"closed", "Verbindung zum Server getrennt", false, [] {},
         [](plat::Socket listener) {
             uint8_t from[4];
             uint16_t fromPort = 0;
             plat::SockClose(plat::SockAccept(listener, from, &fromPort));
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A listener that takes the connection and never answers by itself.
        uint16_t port = 0;
        plat::Socket listener = Listen(&port);
        ASSERT_NE(0, port);
        int joins = 0;
        std::string message;
        bool newStation = false;
        ScriptedMenu menu([&](ScreenNetBase* screen, int pass) {
            const std::string kind = Kind(screen);
            if (kind == "mode" && pass == 0) Key(menu.trace.size() == 1 ? 'c' : 27);
            if (kind == "join" && pass == 0 && ++joins == 1) {
                EnterJoin(row.host ? port_ : port);
            } else if (kind == "join" && pass == 1 && joins == 1) {
                row.whileWaiting(listener);
            } else if (kind == "join" && pass == 0) {
                message = screen->GetMessage();
                Shot((std::string("join-") + row.name).c_str());
                const NetClient* client = dynamic_cast<NetClient*>(GlobalData->station);
                newStation = client && !client->GivenNoPlace() && client->SentBackFor() == 0 &&
                             client->GetLocalIndex() == 0 && (flow_.GetRunFlags() & PROGFLOW_RUNNING);
                Key(27);
            }
        });
        if (row.host) {
            StartServer(&menu);
            row.before();
        }
        menu.Run();
        plat::SockClose(listener);
        EXPECT_FALSE(menu.stalled);
        EXPECT_EQ((std::vector<std::string>{"mode", "join", "join", "mode"}), menu.trace);
        EXPECT_EQ(row.message, message);
        EXPECT_TRUE(newStation);
        EXPECT_EQ(FLOW_LEAVE, GlobalData->GetFlowCommand());
        // The next row starts from the mode screen with no station, as a new test would.
        delete GlobalData->station;
        GlobalData->station = nullptr;
        if (flow_.GetRunFlags() & PROGFLOW_RUNNING) flow_.Stop();
        StopServer();
        GlobalData->SetFlowCommand(FLOW_NONE);
    }
}

// The server leaves while the joined player waits in the lobby: the player is back on the join
// screen, which says so and shows the name and the address typed before. Either the host only
// says the game is off, or it backs out as its menu does (Esc or the back button): then it holds no
// station and no kernel, and nobody can connect to it any more.
TEST_F(NetMenuLoopbackTest, AServerThatLeavesTheLobbyIsToldOnTheJoinScreen)
{
    struct Row {
        const char* name;
        bool backsOut;   // the host's station ends, else it only sends its word
    };
    const Row rows[] = {{"word", false}, {"backs-out", true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        bool troopsSent = false, left = false, hostGone = false, refused = false;
        int32_t connectionsOnReturn = -1;
        std::string message, name, address;
        ScriptedMenu menu([&](ScreenNetBase* screen, int pass) {
            const std::string kind = Kind(screen);
            if (kind == "mode" && pass == 0) Key(menu.trace.size() == 1 ? 'c' : 27);
            if (kind == "join" && pass == 0 && menu.trace.size() == 2) {
                EnterJoin(port_);
            } else if (kind == "join" && pass == 0) {
                message = screen->GetMessage();
                auto* join = static_cast<ScreenClientConfig*>(screen);
                name = join->GetNameField()->GetText();
                address = join->GetAddressField()->GetText();
                // It joins afresh: the connection to the game it was in went with its old station.
                if (flow_.GetDriver()) connectionsOnReturn = NETUSR_Count(flow_.GetDriver());
                Shot("join-server-left");
                Key(27);
            }
            if (kind == "troops" && !troopsSent && GlobalData->station->GetLocalIndex() > 0) {
                Key(13);
                troopsSent = true;
            }
            const int16_t slot = GlobalData->station ? GlobalData->station->GetLocalIndex() : 0;
            if (kind == "lobby" && !left && server_->GetStatus(slot) >= NETPLAYER_TROOPS) {
                GLOBALDATA_BASE* keep = GlobalData;
                GlobalData = &serverGlobal_;
                if (row.backsOut) {
                    NET_LeaveSetup(&serverGlobal_);
                    server_ = nullptr;
                    hostGone = serverGlobal_.station == nullptr && !(serverFlow_.GetRunFlags() & PROGFLOW_RUNNING);
                    plat::Socket probe = plat::SockCreate();
                    const uint8_t lo[4] = {127, 0, 0, 1};
                    refused = plat::SockConnect(probe, lo, port_, 5000) != 0 &&
                              plat::SockLastError() == plat::WSA_ECONNREFUSED;
                    plat::SockClose(probe);
                } else {
                    server_->Logout();
                }
                GlobalData = keep;
                left = true;
            }
        });
        ASSERT_EQ(1, menu.IsInitialised());
        StartServer(&menu);
        menu.Run();
        EXPECT_FALSE(menu.stalled);
        EXPECT_EQ((std::vector<std::string>{"mode", "join", "troops", "lobby", "join", "mode"}), menu.trace);
        EXPECT_EQ("Kein Server mehr.", message);
        EXPECT_EQ("Bo", name);
        EXPECT_EQ("127.0.0.1", address);
        EXPECT_EQ(0, connectionsOnReturn);
        EXPECT_EQ(row.backsOut, hostGone);
        EXPECT_EQ(row.backsOut, refused);
        // The next row starts from the mode screen with no station, as a new test would.
        delete GlobalData->station;
        GlobalData->station = nullptr;
        if (flow_.GetRunFlags() & PROGFLOW_RUNNING) flow_.Stop();
        StopServer();
        GlobalData->SetFlowCommand(FLOW_NONE);
    }
}

// A joined player who leaves the troop screen or the lobby (Esc or the back button) logs out and
// closes its connection: the host learns it left, and frees its place, its entry and its troops
// at once. The player is on the first screen with no station and no kernel, and nothing of the
// game it left moves that screen: it joins again from there.
TEST_F(NetMenuLoopbackTest, APlayerWhoLeavesTheTroopsOrTheLobbyIsGoneFromTheHostAtOnce)
{
    struct Row {
        const char* leaveOn;   // the screen left
        bool escape;           // Esc, else the back button
        int16_t backX, backY;  // inside the back button
    };
    const Row rows[] = {
        {"troops", true, 0, 0},
        {"troops", false, 524, 287},
        {"lobby", true, 0, 0},
        {"lobby", false, 332, 383},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.leaveOn) + (row.escape ? " Esc" : " back"));
        // Every line of this row is written as it comes, however soon after the last row.
        NETLINES_Flush(true);
        testsupport::ClearGameLog();
        int16_t slot = 0;
        int modes = 0;
        bool troopsSent = false, left = false, goneAtMode = false, freed = false;
        NET_GAMEINFO hostInfo;
        auto leave = [&] {
            slot = GlobalData->station->GetLocalIndex();
            if (row.escape) Key(27);
            else Click(row.backX, row.backY);
            left = true;
        };
        ScriptedMenu menu([&](ScreenNetBase* screen, int pass) {
            const std::string kind = Kind(screen);
            if (kind == "join" && pass == 0) {
                if (left) Key(27);
                else EnterJoin(port_);
            }
            if (kind == "mode" && pass == 0) {
                ++modes;
                if (modes == 1) Key('c');
                if (modes == 2) goneAtMode = GlobalData->station == nullptr && !(flow_.GetRunFlags() & PROGFLOW_RUNNING);
                if (modes == 3) Key(27);
            }
            if (kind == "troops" && !left && !troopsSent && GlobalData->station->GetLocalIndex() > 0) {
                if (std::string(row.leaveOn) == "troops") {
                    leave();
                } else {
                    Click(100, 108 + 46 * 1);
                    Key(13);
                    troopsSent = true;
                }
            }
            if (kind == "lobby" && !left && server_->GetStatus(GlobalData->station->GetLocalIndex()) >= NETPLAYER_TROOPS)
                leave();
            // On the first screen once more: the host frees what the player held, and then the
            // player joins again (a menu thrown out meanwhile would end here instead). The menu
            // steps no flow there (the player's is stopped): the host's is stepped here.
            if (modes == 2 && !freed) flow_.Step();
            if (modes == 2 && kind == "mode" && !freed && server_->GetPlayer(slot) == nullptr &&
                NETUSR_Count(serverFlow_.GetDriver()) == 0) {
                freed = true;
                hostInfo = *server_->GetGameInfo();
                Key('c');
            }
        });
        StartServer(&menu);
        menu.Run();
        EXPECT_FALSE(menu.stalled);
        std::vector<std::string> trace{"mode", "join", "troops"};
        if (std::string(row.leaveOn) == "lobby") trace.push_back("lobby");
        trace.insert(trace.end(), {"mode", "join", "mode"});
        EXPECT_EQ(trace, menu.trace);
        EXPECT_TRUE(goneAtMode);
        EXPECT_TRUE(freed);
        ASSERT_GE(slot, 1);
        // The host learnt it from the player's word, which left before the connection closed.
        EXPECT_TRUE(testsupport::GameLogged(LOG_DEBUG, "SRV::NETMSG_LOGOUT"));
        EXPECT_EQ(1, server_->GetActivePlayers());
        EXPECT_EQ(-1, hostInfo.unitKits[slot][0]);
        delete GlobalData->station;
        GlobalData->station = nullptr;
        if (flow_.GetRunFlags() & PROGFLOW_RUNNING) flow_.Stop();
        StopServer();
        GlobalData->SetFlowCommand(FLOW_NONE);
    }
}

// Enter again while the join waits for the host's answer makes no second logon: the station
// holds one connection, which goes when the player goes back.
TEST_F(NetMenuLoopbackTest, EnterAgainWhileTheJoinWaitsMakesNoSecondLogon)
{
    uint16_t port = 0;
    plat::Socket listener = Listen(&port);
    ASSERT_NE(0, port);
    int32_t connections = -1;
    bool goneAtMode = false;
    ScriptedMenu menu([&](ScreenNetBase* screen, int pass) {
        const std::string kind = Kind(screen);
        if (kind == "mode" && pass == 0) {
            if (menu.trace.size() == 1) {
                Key('c');
            } else {
                goneAtMode = GlobalData->station == nullptr && !(flow_.GetRunFlags() & PROGFLOW_RUNNING);
                Key(27);
            }
        }
        if (kind == "join" && pass == 0) {
            EnterJoin(port);
            Key(13);
            Key(13);
        }
        if (kind == "join" && pass == 1) {
            connections = NETUSR_Count(flow_.GetDriver());
            Key(27);
        }
    });
    menu.Run();
    plat::SockClose(listener);
    EXPECT_FALSE(menu.stalled);
    EXPECT_EQ((std::vector<std::string>{"mode", "join", "mode"}), menu.trace);
    EXPECT_EQ(1, connections);
    EXPECT_TRUE(goneAtMode);
}

TEST_F(NetMenuLoopbackTest, HostingAgainAfterGoingBackLeavesOneKernel)
{
    // A free port: the second host can only listen on it when the first kernel is gone.
    {
        SK_NETAPI probeApi;
        PROGFLOW_NET probe;
        probe.OverridePort(0);
        probe.OverrideLogOutputs(LOG_OUT_CALLBACK);
        ASSERT_EQ(0, probe.Start(&probeApi, NETFLOW_SERVER));
        const uint16_t port = probe.GetListenPort();
        probe.Stop();
        ASSERT_NE(0, port);
        flow_.OverridePort(port);
    }
    std::vector<bool> listening, gone;
    ScriptedMenu menu([&](ScreenNetBase* screen, int pass) {
        const std::string kind = Kind(screen);
        if (pass != 0) return;
        if (kind == "mode") {
            // Back from hosting: the station and its kernel went with the step back.
            if (menu.trace.size() > 1)
                gone.push_back(GlobalData->station == nullptr && !(flow_.GetRunFlags() & PROGFLOW_RUNNING));
            Key(menu.trace.size() < 5 ? 's' : 27);
        }
        if (kind == "map") {
            listening.push_back(GlobalData->station && GlobalData->station->GetFlow() &&
                                (flow_.GetRunFlags() & PROGFLOW_RUNNING) && flow_.GetListenPort() != 0);
            Key(27);
        }
    });
    menu.Run();
    EXPECT_FALSE(menu.stalled);
    EXPECT_EQ((std::vector<std::string>{"mode", "map", "mode", "map", "mode"}), menu.trace);
    EXPECT_EQ((std::vector<bool>{true, true}), listening);
    EXPECT_EQ((std::vector<bool>{true, true}), gone);
    EXPECT_EQ(FLOW_LEAVE, GlobalData->GetFlowCommand());
    EXPECT_EQ(nullptr, GlobalData->station);
}

}  // namespace
