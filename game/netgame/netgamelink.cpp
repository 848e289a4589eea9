#include "netgamelink.h"

#include <cstddef>

#include "command.h"
#include "globdata.h"
#include "logsys.h"
#include "netlink.h"
#include "netstation.h"
#include "ongame.h"
#include "progflow.h"

namespace {

NetStation* CurrentStation() { return GlobalData ? GlobalData->station : nullptr; }

class NETGAME_LINK : public ONGAME_NETLINK {
public:
    void Step() override
    {
        PROGFLOW_NET* flow = GlobalData ? GlobalData->netFlow : nullptr;
        if (flow && (flow->GetRunFlags() & PROGFLOW_RUNNING)) flow->Step();
    }
    void TurnDone(ONGAME* game) override
    {
        NetStation* station = CurrentStation();
        if (!station) return;
        station->SendReady();
        if (station->IsServer()) NETGAME_ServerTurnCheck(station, game);
    }
    void TurnStart(ONGAME* game) override
    {
        NetStation* station = CurrentStation();
        NET_PLAYER* local = station ? station->GetLocalPlayer() : nullptr;
        if (game && local && local->status != NETPLAYER_FREE) game->StartNetworkTurn(station->GetLocalIndex(), 1);
    }
    void PlayerLost(ONGAME* game, int16_t playerIndex) override
    {
        (void)game;
        NetStation* station = CurrentStation();
        if (station && playerIndex == station->GetLocalIndex()) station->SendGameLost();
    }
    int16_t IsClient() override
    {
        NetStation* station = CurrentStation();
        return (station && !station->IsServer()) ? 1 : 0;
    }
};

NETGAME_LINK g_link;
int g_attached = 0;
ONGAME_NETLINK* g_previousLink = nullptr;
NETCMD_SEND_HOOK g_previousHook = nullptr;

int16_t SendHook(const uint8_t* record, size_t size) { return NETGAME_SendRecord(record, size); }

} // namespace

void NETGAME_AttachLink()
{
    if (g_attached++ > 0) return;
    g_previousLink = ONGAME_SetNetLink(&g_link);
    g_previousHook = COMMAND::SetSendHook(SendHook);
}

void NETGAME_DetachLink()
{
    if (g_attached == 0 || --g_attached > 0) return;
    ONGAME_SetNetLink(g_previousLink);
    COMMAND::SetSendHook(g_previousHook);
    g_previousLink = nullptr;
    g_previousHook = nullptr;
}

int16_t NETGAME_SendRecord(const uint8_t* record, size_t size)
{
    NetStation* station = CurrentStation();
    if (!station || !record || size < NETCMD_SIZE_BARE || size > NETCMD_MAX_SIZE) return -1;
    return station->SendMessage(NETMSG_GAMEDATA, record, static_cast<uint32_t>(size));
}

int16_t NETGAME_ServerTurnCheck(NetStation* station, ONGAME* game)
{
    if (!station || !station->IsServer() || !station->AllStationStatus(NETPLAYER_TURNDONE)) return 0;
    LOG_Write(GameLog, LOG_DEBUG, "SRV::NETMSG_GAMEDATA : Send YO! Message");
    NetCMD record;
    record.size = NETCMD_SIZE_BARE;
    record.bytes[0] = static_cast<uint8_t>(NETCMD_STARTTURN & 0xFF);
    record.bytes[1] = static_cast<uint8_t>(NETCMD_STARTTURN >> 8);
    NETGAME_SendRecord(record.bytes, record.size);
    if (game) game->StartNetworkTurn(0, 1);
    station->SetAllStatus(NETPLAYER_TROOPS);
    return 1;
}
