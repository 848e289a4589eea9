// The in-game screen in a network game: the tick steps the network flow, the end of a turn and a
// lost player reach the station, the server's turn-start record starts the turn; with a real
// server station alone in its game the end of the turn starts the next one at once.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "action.h"
#include "command.h"
#include "gamefeld.h"
#include "globdata.h"
#include "inforeq.h"
#include "lebytes.h"
#include "libtest.h"
#include "logsys.h"
#include "netlink.h"
#include "netplaymsg.h"
#include "netstation.h"
#include "ongameaccess.h"
#include "ptime.h"
#include "ongame.h"
#include "ongametest.h"
#include "skplayer.h"
#include "sknetapi.h"
#include "szenario.h"
#include "unit.h"
#include "unitlist.h"
#include "unitview.h"
#include "mainwin.h"

namespace {

testing::Environment* const g_env = testing::AddGlobalTestEnvironment(new testsupport::LibEnvironment);

class RecordingLink : public ONGAME_NETLINK {
public:
    int steps = 0, done = 0, starts = 0;
    std::vector<int16_t> lost;
    void Step() override { ++steps; }
    void TurnDone(ONGAME*) override { ++done; }
    void TurnStart(ONGAME*) override { ++starts; }
    void PlayerLost(ONGAME*, int16_t player) override { lost.push_back(player); }
    int16_t IsClient() override { return 1; }
    int16_t LocalSlot() override { return 1; }
    int16_t MissionNumber() override { return 0; }
    int16_t GetTroops(NET_TROOPS*) override { return -1; }
    int16_t StartRow(int16_t place) override { return place; }
};

// The mission was made for a single station: for the guard's life the screen's executor is a
// network game's and the local player is player 0; the single station's comes back however the
// test ends.
class NetworkExecutor {
public:
    explicit NetworkExecutor(ONGAME* game) : game_(game), single_(game->GetCommand()), network_(game, 1)
    {
        OngameTestAccess::command(game_) = &network_;
        OngameTestAccess::localPlayer(game_) = GlobalData->playerCtrl->GetPlayer(0);
    }
    ~NetworkExecutor() { OngameTestAccess::command(game_) = single_; }
    NetworkExecutor(const NetworkExecutor&) = delete;
    NetworkExecutor& operator=(const NetworkExecutor&) = delete;
    COMMAND& Command() { return network_; }

private:
    ONGAME* game_;
    COMMAND* single_;
    COMMAND network_;
};

class NetOngameTest : public testsupport::OngameTest {
protected:
    // The screen plays a network game on the server station, whose own player is alone in it.
    void AloneOnServer(NetServer& server)
    {
        ASSERT_TRUE(game_->IsInitialised());
        GlobalData->netGame = 1;
        GlobalData->station = &server;
        ASSERT_EQ(server.AddPlayer(NET_PLAYER("Host", 0)), 1);
        server.SetAllStatus(NETPLAYER_TROOPS);
    }
    // The demo mission gives units to player 0 only: each of the partners gets one of them, as a
    // partner in a network game has its own (the server puts a player with none out).
    static void GivePartnersUnits(std::initializer_list<int16_t> partners)
    {
        for (int16_t p : partners) {
            UNIT* unit = AnyGround(0);
            ASSERT_NE(nullptr, unit);
            UNIT_LIST::TransferUnit(unit, GlobalData->playerCtrl->GetPlayer(p));
        }
    }
    // Every unit the player has on the field goes to the neutral owner, as taken over units go:
    // nothing here finds that out.
    static void UnitsGone(int16_t player)
    {
        UNIT_LIST* units = GlobalData->playerCtrl->GetPlayer(player)->GetUnitList();
        std::vector<UNIT*> own;
        for (UNIT* unit = units->FirstUnit(); unit; unit = units->NextUnit(unit)) own.push_back(unit);
        for (UNIT* unit : own) UNIT_LIST::TransferUnit(unit, GlobalData->playerCtrl->GetPlayer(7));
        EXPECT_EQ(units->GetDeployedCount(), 0);
    }
    void TearDown() override
    {
        if (GlobalData) {
            GlobalData->netGame = 0;
            GlobalData->station = nullptr;
        }
        testsupport::OngameTest::TearDown();
    }
};

TEST_F(NetOngameTest, TheScreenReachesTheStationThroughItsLink)
{
    ASSERT_TRUE(game_->IsInitialised());
    RecordingLink link;
    ONGAME_NETLINK* old = ONGAME_SetNetLink(&link);
    GlobalData->netGame = 1;

    game_->Tick();
    EXPECT_EQ(link.steps, 1);
    game_->NextTurn(0);
    EXPECT_EQ(link.done, 1);
    EXPECT_EQ(game_->CanUserAct(), 0);   // waits for the others
    const uint8_t turnStart[2] = {NETCMD_STARTTURN, 0};
    EXPECT_EQ(game_->GetCommand()->ExecuteNetCMD(turnStart, 2, -1), 0);
    EXPECT_EQ(link.starts, 1);
    game_->GameLostNet(GlobalData->playerCtrl->GetPlayer(2));
    EXPECT_EQ(link.lost, (std::vector<int16_t>{2}));

    ONGAME_SetNetLink(old);
}

TEST_F(NetOngameTest, AServerAloneStartsTheNextTurnAtOnce)
{
    SK_NETAPI api;
    NetServer server(&api);
    AloneOnServer(server);
    if (HasFatalFailure()) return;
    testsupport::ClearGameLog();

    game_->NextTurn(0);
    EXPECT_TRUE(testsupport::GameLogged(LOG_DEBUG, "SRV::NETMSG_GAMEDATA : Send YO! Message"));
    EXPECT_EQ(server.GetStatus(0), NETPLAYER_TROOPS);
    EXPECT_EQ(game_->CanUserAct(), 1);

    // The server's own player loses: it is out, and the server goes on serving the game.
    game_->GameLostNet(GlobalData->playerCtrl->GetPlayer(0));
    EXPECT_EQ(server.GetStatus(0), NETPLAYER_OUT);
    GlobalData->station = nullptr;
}

// A partner who leaves the mission is told in an info requester over it: on the server the game
// goes on once it is closed; on a client whose server left, closing it ends the mission.
TEST_F(NetOngameTest, APartnerWhoLeftIsToldOverTheMission)
{
    ASSERT_TRUE(game_->IsInitialised());
    SK_NETAPI api;
    const struct {
        bool server;
        const char* told;
        uint16_t afterClosing;
    } cases[] = {
        {true, "Abgang: Spieler 3", FLOW_NONE},
        {false, "Kein Server mehr.", FLOW_LEAVE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.told);
        std::unique_ptr<NetStation> station;
        if (c.server) station.reset(new NetServer(&api));
        else station.reset(new NetClient(&api));
        GlobalData->netGame = 1;
        GlobalData->station = station.get();
        GlobalData->SetFlowCommand(FLOW_NONE);
        if (GlobalData->IsRequesterOpen()) GlobalData->CloseRequester(game_);
        station->SetPlaying(true);
        if (c.server) {
            ASSERT_EQ(station->AddPlayer(NET_PLAYER("Host", 0)), 1);
            ASSERT_EQ(station->AddPlayer(NET_PLAYER("Bo", 2)), 1);
            api.SRV_ConnectionClosed(2);
        } else {
            station->SetLocalIndex(1);
            api.CLI_ConnectionClosed(1);
        }
        EXPECT_EQ(GlobalData->GetFlowCommand(), FLOW_NONE);
        game_->Tick();
        EXPECT_TRUE(GlobalData->IsRequesterOpen());
        EXPECT_EQ(std::string(station->GetNotice()), c.told);
        game_->Tick();
        EXPECT_EQ(GlobalData->GetFlowCommand(), FLOW_NONE);
        GlobalData->CloseRequester(game_);
        game_->Tick();
        EXPECT_EQ(GlobalData->GetFlowCommand(), c.afterClosing);
        GlobalData->station = nullptr;
    }
}

// The boxes the player closes one after the other: each one's text, until none is open.
std::vector<std::string> ReadBoxes(ONGAME* game)
{
    std::vector<std::string> read;
    for (int i = 0; i < 5 && GlobalData->IsRequesterOpen(); ++i) {
        const INFO_REQUESTER* box = dynamic_cast<const INFO_REQUESTER*>(GlobalData->requester);
        read.push_back(box && box->GetText() ? box->GetText() : "?");
        GlobalData->CloseRequester(game);
        game->Tick();
    }
    return read;
}

// A turn that starts because a partner left is announced as any other: the player reads that the
// partner left and that the turn is his, one box after the other, in whatever order the two came.
TEST_F(NetOngameTest, TheTurnAfterAPartnerLeftOpensTheTurnBox)
{
    ASSERT_TRUE(game_->IsInitialised());
    const char* turnText = REQUESTER_GlobalText(0x70);
    ASSERT_NE(nullptr, turnText);
    SK_NETAPI api;
    GlobalData->netGame = 1;
    const std::string left = "Abgang: Spieler 3";
    const uint8_t turnStart[2] = {NETCMD_STARTTURN, 0};
    GivePartnersUnits({1, 2});
    if (HasFatalFailure()) return;

    {
        SCOPED_TRACE("the host, the last partner still playing leaves");
        NetServer server(&api);
        GlobalData->station = &server;
        for (const NET_PLAYER& p : {NET_PLAYER("Host", 0), NET_PLAYER("Ann", 1), NET_PLAYER("Bo", 2)})
            ASSERT_EQ(server.AddPlayer(p), 1);
        server.SetAllStatus(NETPLAYER_TROOPS);
        server.SetPlaying(true);
        game_->NextTurn(0);
        server.SetStatus(1, NETPLAYER_TURNDONE);
        api.SRV_ConnectionClosed(2);
        EXPECT_EQ(game_->CanUserAct(), 1);   // the turn started
        game_->Tick();
        EXPECT_EQ(ReadBoxes(game_), (std::vector<std::string>{left, turnText}));
        GlobalData->station = nullptr;
    }
    // On a joined player's station the list that says who left and the turn's record come in
    // either order.
    for (bool listFirst : {true, false}) {
        SCOPED_TRACE(listFirst ? "a joined player, the list first" : "a joined player, the turn first");
        NetClient client(&api);
        GlobalData->station = &client;
        client.SetLocalIndex(1);
        NetStation table(nullptr);
        for (const NET_PLAYER& p : {NET_PLAYER("Host", 0), NET_PLAYER("Ann", 1), NET_PLAYER("Bo", 2)})
            ASSERT_EQ(table.AddPlayer(p), 1);
        table.SetAllStatus(NETPLAYER_TROOPS);
        auto sendList = [&] {
            uint8_t list[NET_PLAYERLIST_SIZE];
            table.EncodePlayers(list);
            uint32_t size = 0;
            uint8_t* m = NETPLAYMSG_Pack(list, sizeof list, &size, NETMSG_GROUP, NETMSG_PLAYERLIST);
            api.CLI_DataReceived(1, 0xEFFFFFCCu, m, size);   // from the server
            NETPLAYMSG_Free(m);
        };
        sendList();
        client.SetPlaying(true);
        game_->NextTurn(0);
        ASSERT_EQ(game_->CanUserAct(), 0);
        table.RemovePlayerAt(2);
        if (listFirst) sendList();
        EXPECT_EQ(game_->GetCommand()->ExecuteNetCMD(turnStart, 2, -1), 0);
        if (!listFirst) sendList();
        EXPECT_EQ(game_->CanUserAct(), 1);
        game_->Tick();
        const std::string own = REQUESTER_GlobalText(0x71);   // the joined player is player 2
        EXPECT_EQ(ReadBoxes(game_), listFirst ? (std::vector<std::string>{left, own})
                                               : (std::vector<std::string>{own, left}));
        GlobalData->station = nullptr;
    }
}

// The ends of a network game, on the station of each row: a player loses all its units (every
// station finds it out itself after the shot or move that took the last one; or, however they
// went, the server finds it out before the next turn, the first one too, and a joined player
// hears it from the server's table), then what the others do. Every station reads the one box
// that names the player out, the player out gets no more turn boxes, no one is told that a player
// who lost has left, and with nobody left in play on the server no turn starts, so what the
// player chooses then ("Mission verlassen") is carried out.
TEST_F(NetOngameTest, TheEndsOfANetworkGame)
{
    const char* lost1 = "Niederlage: Spieler 1";
    const char* lost2 = "Niederlage: Spieler 2";
    const std::string turn1 = REQUESTER_GlobalText(0x70), turn2 = REQUESTER_GlobalText(0x71);
    enum How { FOUND_OUT, UNITS_GONE, SERVER_SAYS };
    enum Then { PARTNER_LEAVES, PARTNER_ENDS_TURN, HOST_ENDS_TURN, BOTH_END_TURN, BOTH_END_TURN_WITHOUT_UNITS, FIRST_TURN,
                OUT_PLAYER_LEAVES, LIST_AND_TURN, LIST_BEFORE_FIRST_TURN, LIST_OUT_THEN_GONE };
    const struct {
        const char* what;
        bool server;
        int16_t loser;
        How how;
        Then then;
        std::vector<std::string> boxes;
        bool turnStarts;
    } cases[] = {
        {"host: its player out, the last partner leaves", true, 0, FOUND_OUT, PARTNER_LEAVES, {lost1, "Abgang: Spieler 2"}, false},
        {"host: its player out, the partner plays on", true, 0, FOUND_OUT, PARTNER_ENDS_TURN, {lost1}, true},
        {"host: its units gone, the partner plays on", true, 0, UNITS_GONE, BOTH_END_TURN, {lost1}, true},
        {"host: no unit at the first turn", true, 0, UNITS_GONE, FIRST_TURN, {lost1}, false},
        {"host: the joined player out", true, 1, FOUND_OUT, HOST_ENDS_TURN, {lost2, turn1}, true},
        {"host: the joined player's units gone", true, 1, UNITS_GONE, BOTH_END_TURN, {lost2, turn1}, true},
        {"host: every player's units gone", true, 0, UNITS_GONE, BOTH_END_TURN_WITHOUT_UNITS, {lost1, lost2}, false},
        {"host: the joined player out, then it leaves", true, 1, FOUND_OUT, OUT_PLAYER_LEAVES, {lost2}, false},
        {"joined: its own player out", false, 1, FOUND_OUT, LIST_AND_TURN, {lost2}, true},
        {"joined: the host's player out", false, 0, FOUND_OUT, LIST_AND_TURN, {lost1, turn2}, true},
        {"joined: the server puts the host's player out", false, 0, SERVER_SAYS, LIST_AND_TURN, {lost1, turn2}, true},
        {"joined: the server puts its own player out", false, 1, SERVER_SAYS, LIST_AND_TURN, {lost2}, true},
        {"joined: the host's player out before the first turn", false, 0, SERVER_SAYS, LIST_BEFORE_FIRST_TURN, {lost1}, false},
        {"joined: another joined player out, then it leaves", false, 2, FOUND_OUT, LIST_OUT_THEN_GONE, {"Niederlage: Spieler 3"}, false},
    };
    SK_NETAPI api;
    const uint8_t turnStart[2] = {NETCMD_STARTTURN, 0};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StartMission(1, ONGAME_NEW);
        ASSERT_TRUE(game_->IsInitialised());
        GivePartnersUnits({1, 2});
        ASSERT_FALSE(HasFatalFailure());
        GlobalData->netGame = 1;
        std::unique_ptr<NetStation> station;
        if (c.server) station.reset(new NetServer(&api));
        else station.reset(new NetClient(&api));
        GlobalData->station = station.get();
        NetStation table(nullptr);   // the server's, as a joined player hears it
        NetStation* server = c.server ? station.get() : &table;
        for (const NET_PLAYER& p : {NET_PLAYER("Host", 0), NET_PLAYER("Ann", 1), NET_PLAYER("Bo", 2)})
            if (p.id < 2 || !c.server) {
                ASSERT_EQ(server->AddPlayer(p), 1);
            }
        server->SetAllStatus(NETPLAYER_TROOPS);
        auto toServer = [&](int16_t type, std::vector<uint8_t> payload) {
            uint32_t size = 0;
            uint8_t* m = NETPLAYMSG_Pack(payload.data(), uint32_t(payload.size()), &size, NETMSG_GROUP, type);
            api.SRV_DataReceived(0, 1, m, size);
            NETPLAYMSG_Free(m);
        };
        auto sendList = [&] {
            uint8_t list[NET_PLAYERLIST_SIZE];
            table.EncodePlayers(list);
            uint32_t size = 0;
            uint8_t* m = NETPLAYMSG_Pack(list, sizeof list, &size, NETMSG_GROUP, NETMSG_PLAYERLIST);
            api.CLI_DataReceived(1, 0xEFFFFFCCu, m, size);
            NETPLAYMSG_Free(m);
        };
        if (!c.server) {
            station->SetLocalIndex(1);
            sendList();
        }
        station->SetPlaying(true);
        testsupport::ClearGameLog();

        // The player has chosen "Hauptmenü" in the pass the defeat and the turn come in.
        GlobalData->SetFlowCommand(FLOW_MAINMENU);
        if (c.how == FOUND_OUT) game_->GameLostNet(GlobalData->playerCtrl->GetPlayer(c.loser));
        if (c.how == UNITS_GONE) UnitsGone(c.loser);
        if (c.server && c.loser == 1 && c.how == FOUND_OUT)
            toServer(NETMSG_GAMELOST, std::vector<uint8_t>(NETMSG_GAMELOST_TEXT, NETMSG_GAMELOST_TEXT + NETMSG_GAMELOST_SIZE));
        if (c.server && c.how == FOUND_OUT) {
            EXPECT_EQ(server->GetStatus(c.loser), NETPLAYER_OUT);
        }
        switch (c.then) {
        case PARTNER_LEAVES: api.SRV_ConnectionClosed(1); break;
        case PARTNER_ENDS_TURN:
            game_->NextTurn(0);   // the host's player out ends nothing: the turn waits for the partner
            EXPECT_EQ(server->GetStatus(0), NETPLAYER_OUT);
            EXPECT_FALSE(testsupport::GameLogged(LOG_INFO, "NETWORK START"));
            toServer(NETMSG_CHANGEMODE, {'Y'});
            break;
        case HOST_ENDS_TURN: game_->NextTurn(0); break;
        case BOTH_END_TURN:
            game_->NextTurn(0);
            toServer(NETMSG_CHANGEMODE, {'Y'});
            break;
        case BOTH_END_TURN_WITHOUT_UNITS:
            UnitsGone(1);
            game_->NextTurn(0);
            toServer(NETMSG_CHANGEMODE, {'Y'});
            break;
        case FIRST_TURN: ONGAME_GetNetLink()->FirstTurn(game_); break;
        case LIST_BEFORE_FIRST_TURN:
            // The table came while the mission was still being made.
            station->SetPlaying(false);
            table.SetOut(c.loser);
            sendList();
            station->SetPlaying(true);
            ONGAME_GetNetLink()->FirstTurn(game_);
            break;
        case OUT_PLAYER_LEAVES: api.SRV_ConnectionClosed(1); break;
        case LIST_AND_TURN:
            table.SetOut(c.loser);
            sendList();
            EXPECT_EQ(game_->GetCommand()->ExecuteNetCMD(turnStart, 2, -1), 0);
            break;
        case LIST_OUT_THEN_GONE:
            table.SetOut(c.loser);
            sendList();
            table.RemovePlayerAt(c.loser);
            sendList();
            break;
        }
        EXPECT_EQ(testsupport::GameLogged(LOG_INFO, "NETWORK START"), c.turnStarts);
        if (c.server && c.how == UNITS_GONE) {
            EXPECT_EQ(server->GetStatus(c.loser), NETPLAYER_OUT);
        }
        EXPECT_EQ(GlobalData->GetFlowCommand(), FLOW_MAINMENU);
        GlobalData->ClearFlowCommand();
        game_->Tick();
        EXPECT_EQ(ReadBoxes(game_), c.boxes);

        // The player leaves the mission by the game menu, whatever the station does meanwhile.
        testsupport::ClearGameLog();
        GlobalData->SetFlowCommand(FLOW_GAMEMENU);
        for (int tick = 0; tick < 50; ++tick) {
            game_->Tick();
            if (tick == 0) {
                ASSERT_EQ(game_->HandleMenuAction(), 0);
                ASSERT_TRUE(GlobalData->IsRequesterOpen());           // the game menu
                GlobalData->SetFlowCommand(GAMEMENU_CommandOf(22));   // "Mission verlassen"
            }
        }
        EXPECT_FALSE(testsupport::GameLogged(LOG_INFO, "NETWORK START"));
        EXPECT_EQ(GlobalData->GetFlowCommand(), FLOW_LEAVE);
        GlobalData->ClearFlowCommand();
        GlobalData->CloseRequester(game_);
        GlobalData->station = nullptr;
    }
}

// A step is paid for when the unit arrives: the server starts the next turn only when no unit is
// on its way, and its tick asks again until then.
TEST_F(NetOngameTest, AServerStartsTheNextTurnOnlyWhenNoUnitIsOnItsWay)
{
    SK_NETAPI api;
    NetServer server(&api);
    AloneOnServer(server);
    if (HasFatalFailure()) return;

    UNIT* unit = AnyGround(0);
    ASSERT_NE(nullptr, unit);
    GAMEFELD_BASE* field = game_->GetGamefeld();
    const int32_t from = unit->GetCell();
    int32_t to = -1;
    for (int16_t dx = -1; dx <= 1 && to < 0; ++dx) {
        const int32_t c = field->CellIndex(int16_t(field->CellX(from) + dx), int16_t(field->CellY(from) + 1));
        if (field->GetCell(c) && !field->GetObjectAt(c) && !field->IsCellReserved(c)) to = c;
    }
    ASSERT_GE(to, 0);
    MAPPOS_LIST* path = new MAPPOS_LIST(4);
    path->Add(MAPPOS_LIST::EMPTY);
    path->Add(to);
    GROUND_OBJECT* view = unit->GetView();
    view->SetPath(new PATH_REQUEST{path, 4.0f, GlobalData->unitLib, field});
    view->Update();
    ASSERT_EQ(1, view->IsMoving());
    testsupport::ClearGameLog();

    game_->NextTurn(0);
    game_->Tick();
    EXPECT_FALSE(testsupport::GameLogged(LOG_DEBUG, "SRV::NETMSG_GAMEDATA : Send YO! Message"));
    EXPECT_EQ(server.GetStatus(0), NETPLAYER_TURNDONE);
    EXPECT_EQ(game_->CanUserAct(), 0);

    for (int f = 0; f < 100 && (view->IsMoving() || view->GetState() != GROUND_IDLE); ++f) {
        if (!view->IsMoving()) view->Update();
        else view->MoveStep(nullptr);
    }
    ASSERT_EQ(to, unit->GetCell());
    game_->Tick();
    EXPECT_TRUE(testsupport::GameLogged(LOG_DEBUG, "SRV::NETMSG_GAMEDATA : Send YO! Message"));
    EXPECT_EQ(server.GetStatus(0), NETPLAYER_TROOPS);
    EXPECT_EQ(game_->CanUserAct(), 1);
    GlobalData->station = nullptr;
}

// The orders the server holds until all is at rest belong to the turn they were given in: the
// next turn starts only once they have run.
TEST_F(NetOngameTest, AServerStartsTheNextTurnOnlyOnceTheOrdersHeldHaveRun)
{
    SK_NETAPI api;
    NetServer server(&api);
    AloneOnServer(server);
    if (HasFatalFailure()) return;
    NetworkExecutor executor(game_);
    COMMAND& network = executor.Command();

    UNIT* mover = nullptr;
    UNIT* watcher = nullptr;
    UNIT_LIST* units = GlobalData->playerCtrl->GetPlayer(0)->GetUnitList();
    for (UNIT* u = units->FirstUnit(); u; u = units->NextUnit(u)) {
        if (!u->GetView() || u->GetView()->IsAir() || u->GetCell() < 0) continue;
        if (!mover) mover = u;
        else if (!watcher && u->GetAction()->GetWeapon()) watcher = u;
    }
    ASSERT_TRUE(mover && watcher);
    const int32_t goal = testsupport::AnotherMoveCell(game_, mover);
    ASSERT_GE(goal, 0);
    ASSERT_EQ(1, game_->MoveUnit(mover->GetView(), goal, 1));
    ASSERT_EQ(1, game_->UnitOnItsWay());
    ASSERT_EQ(0, game_->SetOpfire(watcher, 1, 1));   // held until the mover has arrived
    ASSERT_EQ(1u, network.HeldCount());
    testsupport::ClearGameLog();
    game_->NextTurn(0);

    bool startedWhileHeld = false;
    for (int pass = 0; pass < 5000 && !testsupport::GameLogged(LOG_DEBUG, "Send YO! Message"); ++pass) {
        const size_t heldBefore = network.HeldCount();
        plat::AdvanceTestClock(20);
        game_->Tick();
        startedWhileHeld = startedWhileHeld || (heldBefore > 0 && testsupport::GameLogged(LOG_DEBUG, "Send YO! Message"));
    }
    EXPECT_TRUE(testsupport::GameLogged(LOG_DEBUG, "Send YO! Message"));
    EXPECT_FALSE(startedWhileHeld);
    EXPECT_EQ(0u, network.HeldCount());
    EXPECT_EQ(goal, mover->GetCell());
    GlobalData->station = nullptr;
}

// The stations must have collected, reached and paid what a walk did in the turn it did it: the
// record of the walk that ended last goes out before the start of the next turn, by the one way
// all the server's records take.
std::vector<std::vector<uint8_t>> g_served;
int16_t KeepServed(const uint8_t* record, size_t size)
{
    g_served.emplace_back(record, record + size);
    return 0;
}

TEST_F(NetOngameTest, TheLastWalkRecordGoesOutBeforeTheNextTurnStarts)
{
    SK_NETAPI api;
    NetServer server(&api);
    AloneOnServer(server);
    if (HasFatalFailure()) return;
    NetworkExecutor executor(game_);
    const NETCMD_SEND_HOOK before = COMMAND::SetSendHook(KeepServed);
    g_served.clear();

    UNIT* mover = AnyGround(0);
    ASSERT_NE(nullptr, mover);
    const int32_t goal = testsupport::AnotherMoveCell(game_, mover);
    ASSERT_GE(goal, 0);
    ASSERT_EQ(1, game_->MoveUnit(mover->GetView(), goal, 1));
    game_->NextTurn(0);
    for (int pass = 0; pass < 5000 && server.GetStatus(0) != NETPLAYER_TROOPS; ++pass) {
        plat::AdvanceTestClock(20);
        game_->Tick();
    }
    COMMAND::SetSendHook(before);
    GlobalData->station = nullptr;

    ASSERT_EQ(server.GetStatus(0), NETPLAYER_TROOPS) << "the next turn started";
    ASSERT_EQ(goal, mover->GetCell());
    ASSERT_GE(g_served.size(), 2u);
    const std::vector<uint8_t>& start = g_served.back();
    EXPECT_EQ(std::vector<uint8_t>({NETCMD_STARTTURN, 0}), start) << "the turn's start goes the game's way";
    const std::vector<uint8_t>& walk = g_served[g_served.size() - 2];
    ASSERT_GE(walk.size(), size_t(NETCMD_SIZE_WALK));
    EXPECT_EQ(NETCMD_WALK, le::U16(walk.data()));
    EXPECT_EQ(mover->GetTag(), le::U32(walk.data() + 4));
    EXPECT_EQ(NETCMD_WALK_AT_REST, le::U16(walk.data() + 8)) << "the walk's end, before the turn";
    EXPECT_EQ(goal, le::U16(walk.data() + 10));
}

// A joined player's order the server carried out goes on by the same one way, after the end of a
// walk the server has not sent yet (the other stations must have done that walk before the
// order), and only its own bytes go, however long the message that brought it.
TEST_F(NetOngameTest, AClientsOrderGoesOnAfterTheOpenWalksAndAtItsSize)
{
    SK_NETAPI api;
    for (size_t padding : {size_t(0), size_t(NETCMD_MAX_SIZE)}) {
        SCOPED_TRACE(padding ? "padded" : "as it came");
        StartMission(1, ONGAME_NEW);
        NetServer server(&api);
        AloneOnServer(server);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_EQ(server.AddPlayer(NET_PLAYER("Ann", 1)), 1);
        server.SetAllStatus(NETPLAYER_TROOPS);
        NetworkExecutor executor(game_);
        const NETCMD_SEND_HOOK before = COMMAND::SetSendHook(KeepServed);
        UNIT_LIST::TransferUnit(Armed(0), GlobalData->playerCtrl->GetPlayer(1));
        UNIT* watcher = Armed(1);
        UNIT* mover = AnyGround(0);
        ASSERT_TRUE(watcher && mover);
        g_served.clear();
        const int32_t goal = testsupport::AnotherMoveCell(game_, mover);
        ASSERT_GE(goal, 0);
        ASSERT_EQ(1, game_->MoveUnit(mover->GetView(), goal, 1));
        for (int pass = 0; pass < 5000 && game_->UnitOnItsWay(); ++pass) {
            plat::AdvanceTestClock(20);
            game_->Tick();
        }
        ASSERT_EQ(goal, mover->GetCell());

        std::unique_ptr<NetCMD> order(CreateNetCMD_Opfire(watcher->GetTag(), 1));
        ASSERT_NE(nullptr, order);
        const std::vector<uint8_t> bytes(order->bytes, order->bytes + order->size);
        std::vector<uint8_t> message = bytes;
        message.resize(bytes.size() + padding, 0);
        uint32_t size = 0;
        uint8_t* m = NETPLAYMSG_Pack(message.data(), uint32_t(message.size()), &size, NETMSG_GROUP, NETMSG_GAMEDATA);
        api.SRV_DataReceived(0, 1, m, size);
        NETPLAYMSG_Free(m);
        COMMAND::SetSendHook(before);
        EXPECT_TRUE(game_->IsOpfire(watcher));

        ASSERT_GE(g_served.size(), 2u);
        EXPECT_EQ(bytes, g_served.back()) << "the order, at its size";
        const std::vector<uint8_t>& walk = g_served[g_served.size() - 2];
        ASSERT_GE(walk.size(), size_t(NETCMD_SIZE_WALK));
        EXPECT_EQ(NETCMD_WALK, le::U16(walk.data()));
        EXPECT_EQ(mover->GetTag(), le::U32(walk.data() + 4));
        EXPECT_EQ(NETCMD_WALK_AT_REST, le::U16(walk.data() + 8)) << "the walk's end, before the order";
        GlobalData->station = nullptr;
    }
}

} // namespace

namespace {

// A client's mission is built from its game information: the chosen troops, numbered alike on
// every station, and the client plays its own slot from the first turn on.
TEST_F(NetOngameTest, AClientsMissionComesFromItsGameInformation)
{
    EndMission();
    SK_NETAPI api;
    NetClient client(&api);
    GlobalData->station = &client;
    GlobalData->netGame = 1;
    client.SetLocalIndex(1);
    NET_GAMEINFO* info = client.GetGameInfo();
    info->map = 1;
    info->activePlayers = 2;
    info->order[0] = 1;
    info->order[1] = 0;
    info->unitKits[0][0] = 0;
    info->unitKits[1][0] = 1;
    ASSERT_NE(nullptr, StartMission(1, ONGAME_NETWORK));
    ASSERT_TRUE(game_->IsInitialised());
    EXPECT_EQ(game_->WaitsForServer(), 1);
    UNIT* first = GlobalData->FindUnit(NET_FIRST_TAG);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetOwner()->GetIndex(), 0u);

    App.flags.SetFlags(APP_FLAG_LEAVE);
    game_->Run();
    App.flags.ResetFlags();
    ASSERT_NE(GlobalData->currentPlayer, nullptr);
    EXPECT_EQ(GlobalData->currentPlayer->GetIndex(), 1u);
    EndMission();
    GlobalData->station = nullptr;
}

// On every map of the network game the mission of the map's number is set up from the game
// information, and each of seven players finds all its ground units on the field, each on the
// start cell its slot has in the start row of the player's place in the turn order (or beside it,
// where a unit of the mission's own holds that cell), none taking another's cell; the mission's own
// units without a start slot stand on their own cells.
TEST_F(NetOngameTest, EveryMapPlacesEveryPlayersTroopsOnTheField)
{
    static const int16_t kOrder[7] = {3, 6, 0, 5, 1, 4, 2};
    for (int16_t map = 1; map <= 6; ++map) {
        SCOPED_TRACE(map);
        EndMission();
        SK_NETAPI api;
        NetClient client(&api);
        GlobalData->station = &client;
        GlobalData->netGame = 1;
        client.SetLocalIndex(1);
        NET_GAMEINFO* info = client.GetGameInfo();
        info->map = map;
        info->activePlayers = 7;
        for (int16_t p = 0; p < 7; ++p) {
            info->order[p] = kOrder[p];
            for (int16_t k = 0; k < 3; ++k) info->unitKits[p][k] = static_cast<int16_t>((p + k) % 8);
        }
        // The number given to the screen is not what counts: the game information's map is.
        ASSERT_NE(nullptr, StartMission(1, ONGAME_NETWORK));
        ASSERT_TRUE(game_->IsInitialised());
        const MISSION_HEADER* header = GlobalData->szenario->GetMissionHeader();
        ASSERT_NE(nullptr, header);
        EXPECT_EQ(map, GlobalData->szenario->GetMissionNumber());
        GAMEFELD_BASE* field = game_->GetGamefeld();
        ASSERT_NE(nullptr, field);
        for (int16_t p = 0; p < 7; ++p) {
            SCOPED_TRACE(p);
            SK_PLAYER* player = GlobalData->playerCtrl->GetPlayer(p);
            ASSERT_NE(nullptr, player);
            int onField = 0, kitUnits = 0;
            for (UNIT* unit = player->GetUnitList()->FirstUnit(); unit; unit = player->GetUnitList()->NextUnit(unit)) {
                if (!unit->IsDeployed() || !unit->GetView() || unit->GetView()->IsAir()) continue;
                const int16_t slot = unit->GetStartSlot();
                if (slot < 0) {
                    // A unit of the mission's own, on the cell the mission gives it.
                    const int32_t cell = unit->GetCell();
                    ASSERT_GE(cell, 0) << unit->GetTag();
                    EXPECT_EQ(unit->GetFieldObject(), field->GetCell(cell)->object) << unit->GetTag();
                    continue;
                }
                ASSERT_LT(slot, int16_t(SZENARIO_START_SLOTS)) << unit->GetTag();
                ++kitUnits;
                // On its start cell, or next to it where a unit of the mission's own holds that cell.
                const int16_t x = header->startX[kOrder[p]][slot], y = header->startY[kOrder[p]][slot];
                const int32_t cx = unit->GetView()->GetX() / 48, cy = unit->GetView()->GetY() / 48;
                EXPECT_LE(std::abs(cx - x), 1) << "unit " << unit->GetTag() << " slot " << slot;
                EXPECT_LE(std::abs(cy - y), 1) << "unit " << unit->GetTag() << " slot " << slot;
                const GAMEFELD_CELL* cell = field->GetCellAt(int16_t(cx), int16_t(cy));
                ASSERT_NE(nullptr, cell) << cx << "," << cy;
                EXPECT_EQ(unit->GetFieldObject(), cell->object) << "unit " << unit->GetTag() << " slot " << slot;
                onField += cell->object == unit->GetFieldObject();
            }
            EXPECT_GT(kitUnits, 0);
            EXPECT_EQ(kitUnits, onField);
        }
        EndMission();
        GlobalData->station = nullptr;
    }
}

// Two players on every map, with the turn order as drawn and swapped, on the server and on a
// client: each player plays the mission's side of its start row, so every ground unit it has, the
// mission's own and the chosen troops, starts nearer its own row than the other's; and every aim
// that names a unit or an item names one that exists after the network numbering. On map 1 the
// bunker's destruction wins, whoever plays the bunker's side.
TEST_F(NetOngameTest, EachPlayersUnitsStartOnItsSideAndTheAimsNameThem)
{
    for (int16_t map = 1; map <= 6; ++map)
        for (bool swapped : {false, true})
            for (bool server : {false, true}) {
                SCOPED_TRACE(testing::Message() << "map " << map << (swapped ? " swapped" : "")
                                                << (server ? " server" : " client"));
                EndMission();
                SK_NETAPI api;
                std::unique_ptr<NetStation> station;
                if (server) station = std::make_unique<NetServer>(&api);
                else station = std::make_unique<NetClient>(&api);
                GlobalData->station = station.get();
                GlobalData->netGame = 1;
                station->SetLocalIndex(server ? 0 : 1);
                NET_GAMEINFO* info = station->GetGameInfo();
                info->map = map;
                info->activePlayers = 2;
                info->order[0] = swapped ? 1 : 0;
                info->order[1] = swapped ? 0 : 1;
                for (int16_t p = 0; p < 2; ++p)
                    for (int16_t k = 0; k < 3; ++k) info->unitKits[p][k] = static_cast<int16_t>(3 * p + k);
                ASSERT_NE(nullptr, StartMission(1, ONGAME_NETWORK));
                ASSERT_TRUE(game_->IsInitialised());
                const MISSION_HEADER* header = GlobalData->szenario->GetMissionHeader();
                ASSERT_NE(nullptr, header);
                auto distance = [header](int32_t cx, int32_t cy, int16_t row) {
                    const int32_t dx = cx - header->startX[row][0], dy = cy - header->startY[row][0];
                    return dx * dx + dy * dy;
                };
                for (int16_t p = 0; p < 2; ++p) {
                    SCOPED_TRACE(p);
                    const int16_t row = swapped ? int16_t(1 - p) : p;
                    UNIT_LIST* list = GlobalData->playerCtrl->GetPlayer(p)->GetUnitList();
                    int own = 0, chosen = 0;
                    for (UNIT* unit = list->FirstUnit(); unit; unit = list->NextUnit(unit)) {
                        if (!unit->GetView() || unit->GetView()->IsAir()) continue;
                        (unit->GetStartSlot() < 0 ? own : chosen) += 1;
                        const int32_t cx = unit->GetView()->GetX() / 48, cy = unit->GetView()->GetY() / 48;
                        EXPECT_LT(distance(cx, cy, row), distance(cx, cy, int16_t(1 - row)))
                            << "unit " << unit->GetTag() << " at " << cx << "," << cy;
                    }
                    EXPECT_GT(chosen, 0);
                    if (map <= 3) {
                        EXPECT_GT(own, 0);
                    }
                }
                for (const MISSION_AIM& aim : header->aims.aims) {
                    if (!(aim.state & AIM_ACTIVE) || aim.unitTag == 0) continue;
                    const bool found = GlobalData->FindUnit(aim.unitTag) ||
                                       ((aim.state & AIM_UNIT_DESTROYED) && GlobalData->FindItem(aim.unitTag));
                    EXPECT_TRUE(found) << "aim naming " << aim.unitTag;
                }
                if (map == 1) {
                    UNIT* bunker = GlobalData->FindUnit(header->aims.aims[0].unitTag);
                    ASSERT_NE(nullptr, bunker);
                    EXPECT_EQ(24, bunker->GetType());
                    EXPECT_EQ(swapped ? 0u : 1u, bunker->GetOwner()->GetIndex());
                    EXPECT_GT(game_->GetAims()->UnitDestroyed(bunker->GetTag()), 0);
                    EXPECT_EQ(1, game_->GetAims()->CheckPoints());
                }
                EndMission();
                GlobalData->station = nullptr;
            }
}

} // namespace
