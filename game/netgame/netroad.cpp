#include "netroad.h"

#include "blmem.h"
#include "filectrl.h"
#include "globdata.h"
#include "logsys.h"
#include "mainprg.h"
#include "mainwin.h"
#include "netgamelink.h"
#include "netmenu.h"
#include "netstation.h"
#include "progflow.h"
#include "ptime.h"
#include "screen.h"
#include "sknetapi.h"

namespace {

// Everything the road made, in the order it goes: the station (its last word first), the flow's
// driver, the callbacks and the flow; the network-game word back to 0.
void EndNetworkGame(GLOBALDATA_BASE* global)
{
    NET_EndStation(global);
    delete global->netApi;
    global->netApi = nullptr;
    delete global->netFlow;
    global->netFlow = nullptr;
    global->netGame = 0;
}

int16_t Failed(GLOBALDATA_BASE* global, const char* line)
{
    LOG_Write(GameLog, LOG_ERROR, "%s", line);
    EndNetworkGame(global);
    return -1;
}

// Steps the flow until every station has reported ready for the mission. 1 to start, -1 when
// this station lost its place or the window is closing.
int16_t WaitForAllStations(GLOBALDATA_BASE* global)
{
    NETGAME_ReportMissionReady(global->station);
    for (;;) {
        const int16_t state = NETGAME_MissionStartState(global->station);
        if (state != 0) return state;
        if (SCREEN_LeaveRequested()) return -1;
        global->netFlow->Step();
        plat::Sleep(SCREEN_IDLE_WAIT_MS);
    }
}

uint16_t g_roadPort = 0;

}  // namespace

void NETGAME_SetRoadPort(uint16_t port)
{
    g_roadPort = port;
}

int16_t NETGAME_RunNetworkRoad(MAINTHREAD* record)
{
    GLOBALDATA_BASE* global = GlobalData;

    // 1, 2. The flow on the game thread and the game's callbacks; no station yet.
    global->netFlow = KNEW PROGFLOW_NET;
    if (!global->netFlow) return Failed(global, "MainProgram: Cannot alloc PROGFLOW_NET.");
    if (global->netFlow->Init(record ? &record->thread : nullptr) != 0)
        return Failed(global, "MainProgram: Cannot init netflow.");
    if (g_roadPort != 0) global->netFlow->OverridePort(g_roadPort);
    global->netApi = KNEW SK_NETAPI;
    if (!global->netApi) return Failed(global, "MainProgram: Cannot alloc NETAPI.");
    global->station = nullptr;

    // 3. The setup screens.
    NET_MENU* menu = KNEW NET_MENU;
    if (!menu) return Failed(global, "MainProgram: Cannot alloc MAIN_MENU control.");
    if (!menu->IsInitialised()) {
        delete menu;
        return Failed(global, "MainProgram: MAIN_MENU init failed.");
    }
    global->netMenu = menu;
    menu->Run();
    delete menu;
    global->netMenu = nullptr;
    const uint16_t command = global->GetFlowCommand();

    // 4. Back, or the window is closing.
    if (command != FLOW_GOON || SCREEN_LeaveRequested() || !global->station) {
        EndNetworkGame(global);
        return 0;
    }

    // 5. The mission of the game information: the server announces it once more.
    NETGAME_AnnounceMission(global->station);
    MainProgramPicture(PRGFILE_LOADING2);
    if (!MainProgramOngameFactory || global->InitOngame() != 0)
        return Failed(global, "MainProgram: Ongame init failed.");
    int16_t ready = 0;
    SCREEN_BASE* screen =
        MainProgramOngameFactory(global->background, global->mission, ONGAME_MODE_NETWORK, &ready);
    if (!screen) {
        global->ExitOngame();
        return Failed(global, "MainProgram: Cannot alloc ONGAME control.");
    }
    if (!ready) {
        delete screen;
        global->ongame = nullptr;
        global->ExitOngame();
        return Failed(global, "MainProgram: ONGAME init failed.");
    }

    // 6, 7. Every station ready: the mission runs; then everything goes.
    if (WaitForAllStations(global) == 1) {
        // From here a partner that leaves is told in the mission.
        global->station->SetPlaying(true);
        screen->Run();
    }
    delete screen;
    global->ongame = nullptr;
    global->ExitOngame();
    EndNetworkGame(global);
    return 0;
}
