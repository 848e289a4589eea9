// The start of a network mission on two stations over loopback TCP: the host and a joined player
// agree on the game information (the map, the order, each one's unit kit) through the network,
// then each station builds the mission from its own copy as the program does, one after the
// other in this process, and plays its own slot. Each player's unit bar holds every unit that
// player owns, the mission's own units (deployed or not in the mission file) and its kit's alike,
// and a mission unit selected on the map frames its place in the bar.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "globdata.h"
#include "libtest.h"
#include "logsys.h"
#include "map.h"
#include "netgamelink.h"
#include "netlink.h"
#include "netstation.h"
#include "ongame.h"
#include "ongametest.h"
#include "progflow.h"
#include "ptime.h"
#include "skplayer.h"
#include "sknetapi.h"
#include "szenario.h"
#include "unit.h"
#include "unitlist.h"
#include "unittype.h"
#include "unitview.h"

namespace {

testing::Environment* const g_env = testing::AddGlobalTestEnvironment(new testsupport::LibEnvironment);

// A station's callbacks reach that station, not the one the global data names.
class StationApi : public SK_NETAPI {
public:
    NetStation* station = nullptr;

protected:
    NetStation* Station() override { return station; }
};

struct Node {
    StationApi api;
    PROGFLOW_NET flow;
    std::unique_ptr<NetStation> station;
};

class NetworkBarTest : public testsupport::OngameEnvTest {
protected:
    void SetUp() override
    {
        testsupport::OngameEnvTest::SetUp();
        if (HasFatalFailure()) return;
        // The network drivers wait for their threads on the clock: the real one.
        plat::UseRealClock();
        // The lobby is on screen while the stations agree (the messages ask it to redraw).
        GlobalData->netMenu = reinterpret_cast<NET_MENU*>(&lobbyToken_);
        host_.flow.OverridePort(0);
        host_.flow.OverrideLogOutputs(LOG_OUT_CALLBACK);
        Start<NetServer>(host_);
        ASSERT_TRUE(host_.flow.GetRunFlags() & PROGFLOW_RUNNING);
        ASSERT_EQ(host_.station->AddPlayer(NET_PLAYER("Host", 0)), 1);
        guest_.flow.OverrideLogOutputs(LOG_OUT_CALLBACK);
        Start<NetClient>(guest_);
        NetClient* client = static_cast<NetClient*>(guest_.station.get());
        client->AddPlayer(NET_PLAYER("Gast", 0));
        ASSERT_EQ(client->SetAddress("127.0.0.1"), 1);
        client->SetPort(host_.flow.GetListenPort());
        ASSERT_EQ(client->Connect(), 1);
        ASSERT_TRUE(Until([&] {
            return host_.station->GetStatus(1) == NETPLAYER_ACCEPTED && guest_.station->GetStatus(1) == NETPLAYER_ACCEPTED;
        }));
    }
    void TearDown() override
    {
        EndMission();
        if (linked_) NETGAME_DetachLink();
        guest_.station.reset();
        host_.station.reset();
        if (GlobalData) {
            GlobalData->station = nullptr;
            GlobalData->netFlow = nullptr;
            GlobalData->netMenu = nullptr;
            GlobalData->netGame = 0;
        }
        testsupport::OngameEnvTest::TearDown();
    }

    // A station starts its network flow from the global data's, as the setup screens make it.
    template <class Station>
    void Start(Node& node)
    {
        GlobalData->netFlow = &node.flow;
        node.station.reset(new Station(&node.api));
        node.api.station = node.station.get();
        GlobalData->netFlow = nullptr;
    }
    // Steps both flows, as each station's game thread does, until the condition holds; false
    // after 30 seconds (a busy machine under a sanitizer takes a few).
    template <class F>
    bool Until(F cond)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (;;) {
            for (Node* n : {&host_, &guest_})
                if (n->flow.GetRunFlags() & PROGFLOW_RUNNING) n->flow.Step();
            if (cond()) return true;
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // The station's mission, made from its game information as the program does, with its own
    // slot's turn started.
    void PlayOn(NetStation* station)
    {
        GlobalData->station = station;
        GlobalData->netGame = 1;
        if (!linked_) NETGAME_AttachLink();
        linked_ = true;
        ONGAME* game = StartMission(0, ONGAME_NETWORK);
        ASSERT_TRUE(game && game->IsInitialised());
        game->StartNetworkTurn(station->GetLocalIndex(), 0);
        ASSERT_EQ(GlobalData->currentPlayer, GlobalData->playerCtrl->GetPlayer(station->GetLocalIndex()));
    }

    Node host_;
    Node guest_;
    int lobbyToken_ = 0;
    bool linked_ = false;
};

int KitUnits(int16_t kit)
{
    int n = 0;
    for (int16_t type : UNIT_KIT_TABLE[kit]) n += type != 0 ? 1 : 0;
    return n;
}

TEST_F(NetworkBarTest, EachStationsBarHoldsEveryUnitItsPlayerOwns)
{
    if (HasFatalFailure()) return;
    NetStation* host = host_.station.get();
    NetStation* guest = guest_.station.get();
    // The guest's kit reaches the host; the host's game information reaches the guest.
    const int16_t kits[2] = {0, 2};
    guest->GetGameInfo()->unitKits[1][0] = kits[1];
    guest->SendGameInit();
    ASSERT_TRUE(Until([&] { return host->GetStatus(1) == NETPLAYER_TROOPS; }));
    NET_GAMEINFO* info = host->GetGameInfo();
    info->map = 1;   // the host's side and the computer's side of a campaign mission
    info->activePlayers = 2;
    info->order[0] = 1;
    info->order[1] = 0;
    info->unitKits[0][0] = kits[0];
    GlobalData->SetFlowCommand(FLOW_NONE);
    host->SendGameInit();
    ASSERT_TRUE(Until([&] { return GlobalData->GetFlowCommand() == FLOW_GOON; }));
    GlobalData->ClearFlowCommand();
    ASSERT_EQ(guest->GetGameInfo()->unitKits[0][0], kits[0]);
    ASSERT_EQ(guest->GetGameInfo()->map, 1);

    for (NetStation* station : {host, guest}) {
        const int16_t slot = station->GetLocalIndex();
        SCOPED_TRACE(slot);
        PlayOn(station);
        if (HasFatalFailure()) return;
        const MISSION_HEADER* mission = GlobalData->szenario->GetMissionHeader();
        ASSERT_NE(nullptr, mission);
        ASSERT_GT(mission->unitCount[slot], 0);   // both sides of map 1 have units of their own

        UNIT_LIST* list = GlobalData->currentPlayer->GetUnitList();
        std::vector<UNIT*> owned;
        for (UNIT* u = list->FirstUnit(); u; u = list->NextUnit(u)) owned.push_back(u);
        ASSERT_EQ(owned.size(), size_t(mission->unitCount[slot] + KitUnits(kits[slot])));
        // The bar: its slots in order, the mission's units first, then the kit's.
        std::vector<UNIT*> bar;
        for (int16_t s = 0; s < UNITLIST_SLOTS; ++s)
            if (UNIT* u = list->GetSlot(s)) bar.push_back(u);
        EXPECT_EQ(bar, owned);
        EXPECT_EQ(list->GetDeployedCount(), int16_t(owned.size()));
        for (int16_t p = 0; p < UNITLIST_BAR_POSITIONS && p < int16_t(owned.size()); ++p)
            EXPECT_EQ(list->GetIconBarUnit(p), owned[size_t(p)]) << p;

        // A mission unit of the player's, selected on the map, frames its place in the bar.
        UNIT* own = nullptr;
        for (int16_t n = 0; n < mission->unitCount[slot] && !own; ++n) {
            UNIT* u = owned[size_t(n)];
            ASSERT_EQ(u->GetType(), mission->units[slot][n].type);
            if (u->GetView() && !u->GetView()->IsAir() && u->GetCell() >= 0) own = u;
        }
        ASSERT_NE(nullptr, own);
        MAP* map = game_->GetMap();
        game_->HandleMapClick(own->GetView()->GetX() + 10 - map->GetScrollX() - map->GetFineX() + 7,
                              own->GetView()->GetY() + 10 - map->GetScrollY() - map->GetFineY() + 7);
        EXPECT_EQ(list->GetSelected(), own);
        EndMission();
    }
}

}  // namespace
