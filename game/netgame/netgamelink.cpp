#include "netgamelink.h"

#include <cstddef>

#include "command.h"
#include "globdata.h"
#include "inforeq.h"
#include "lebytes.h"
#include "logsys.h"
#include "netlink.h"
#include "netstation.h"
#include "ongame.h"
#include "progflow.h"
#include "skplayer.h"
#include "szenario.h"

namespace {

NetStation* CurrentStation() { return GlobalData ? GlobalData->station : nullptr; }

class NETGAME_LINK : public ONGAME_NETLINK {
public:
    void Step() override
    {
        PROGFLOW_NET* flow = GlobalData ? GlobalData->netFlow : nullptr;
        if (flow && (flow->GetRunFlags() & PROGFLOW_RUNNING)) flow->Step();
        // A turn every station has ended starts once the server's units have arrived.
        NetStation* station = CurrentStation();
        if (station && station->IsServer() && GlobalData) NETGAME_ServerTurnCheck(station, GlobalData->ongame);
        if (GlobalData) NETGAME_ShowNotice(station, GlobalData->ongame);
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
    void FirstTurn(ONGAME* game) override
    {
        NetStation* station = CurrentStation();
        NETGAME_ServerPutOutUnitless(station, game);
        NETGAME_TellPlayersOut(station, game);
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
    int16_t LocalSlot() override
    {
        NetStation* station = CurrentStation();
        return station ? station->GetLocalIndex() : int16_t(0);
    }
    int16_t MissionNumber() override
    {
        const NET_GAMEINFO* info = CurrentInfo();
        return info ? info->map : int16_t(0);
    }
    int16_t GetTroops(NET_TROOPS* troops) override { return NETGAME_Troops(CurrentInfo(), troops); }
    void OrderRefused(int16_t player, const uint8_t* record, size_t size) override
    {
        NetStation* station = CurrentStation();
        if (!station || !station->IsServer() || !record || size < NETCMD_SIZE_BARE) return;
        if (player == station->GetLocalIndex() || player < 0 || !station->GetPlayer(player)) return;
        // The record itself: bytes beyond the longest record are no record's.
        if (size > NETCMD_MAX_SIZE) size = NetCMD_Size(le::U16(record));
        station->SendMessage(NETMSG_GAMEDATA_REFUSED, record, static_cast<uint32_t>(size), uint32_t(player));
    }
    // The place is the player's index, which is its slot. With the slots in play ranked from the
    // lowest, the player of rank r starts on the row of the rank of the order's entry r: rows 0 to
    // n - 1, each once, also when the slots in play have a gap. (With slots 0 to n - 1 in play
    // this is the order's entry for the place.)
    int16_t StartRow(int16_t place) override
    {
        const NET_GAMEINFO* info = CurrentInfo();
        if (!info) return place;
        int16_t count = info->activePlayers;
        if (count < 0) count = 0;
        if (count > int16_t(NET_PLAYERS)) count = NET_PLAYERS;
        bool inPlay = false;
        // Only the active players' entries were checked when the information arrived.
        for (int16_t i = 0; i < count; ++i) {
            if (info->order[i] < 0 || info->order[i] >= int16_t(NET_PLAYERS)) return place;
            if (info->order[i] == place) inPlay = true;
        }
        if (!inPlay) return place;
        auto rank = [&](int16_t slot) {
            int16_t below = 0;
            for (int16_t i = 0; i < count; ++i) below += info->order[i] < slot ? 1 : 0;
            return below;
        };
        return rank(info->order[rank(place)]);
    }
    // Each player in play gets the side of its start row; the sides left go to the players not in
    // play, both taken from the lowest (side 7, the neutral one, stays player 7's).
    void SidePlayers(int16_t playerOfSide[8]) override
    {
        bool sideGiven[SZENARIO_PLAYERS] = {};
        bool playerServed[SZENARIO_PLAYERS] = {};
        const NET_GAMEINFO* info = CurrentInfo();
        int16_t count = info ? info->activePlayers : int16_t(0);
        if (count < 0) count = 0;
        if (count > int16_t(NET_PLAYERS)) count = NET_PLAYERS;
        for (int16_t i = 0; i < count; ++i) {
            const int16_t slot = info->order[i];
            if (slot < 0 || slot >= int16_t(NET_PLAYERS) || playerServed[slot]) continue;
            const int16_t row = StartRow(slot);
            if (row < 0 || row >= int16_t(SZENARIO_PLAYERS) || sideGiven[row]) continue;
            playerOfSide[row] = slot;
            sideGiven[row] = playerServed[slot] = true;
        }
        int16_t next = 0;
        for (int16_t side = 0; side < int16_t(SZENARIO_PLAYERS); ++side) {
            if (sideGiven[side]) continue;
            while (next < int16_t(SZENARIO_PLAYERS) - 1 && playerServed[next]) ++next;
            playerOfSide[side] = next;
            playerServed[next] = true;
        }
    }

private:
    static const NET_GAMEINFO* CurrentInfo()
    {
        NetStation* station = CurrentStation();
        return station ? station->GetGameInfo() : nullptr;
    }
};

NETGAME_LINK g_link;

// The in-game screen's picture for an info requester, and what is drawn again when one opens.
const int32_t kNoticePicture = 5;
const uint32_t kNoticeRedraw = 0x128;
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

int16_t NETGAME_ServerSend(NetStation* station, ONGAME* game, const uint8_t* record, size_t size)
{
    if (!station || !station->IsServer() || !record || size < NETCMD_SIZE_BARE) return -1;
    if (size > NETCMD_MAX_SIZE) size = NetCMD_Size(le::U16(record));
    if (size < NETCMD_SIZE_BARE) return -1;
    if (COMMAND* command = game ? game->GetCommand() : nullptr) return command->SendNetCMD(record, size);
    return station->SendMessage(NETMSG_GAMEDATA, record, static_cast<uint32_t>(size));
}

int16_t NETGAME_ServerTurnCheck(NetStation* station, ONGAME* game)
{
    if (!station || !station->IsServer()) return 0;
    // With no player left in play there is no turn: the host's own player out and every other
    // gone or out.
    if (station->CountInPlay() == 0 || !station->AllStationStatus(NETPLAYER_TURNDONE)) return 0;
    // A step still under way would be charged to the new turn, and the orders held until all is
    // at rest belong to this one: the turn starts when they have run (the link's step asks again
    // every tick).
    if (game && (game->UnitOnItsWay() || game->OrdersHeld() > 0)) return 0;
    // Every station reads who is out before the turn's box.
    NETGAME_ServerPutOutUnitless(station, game);
    if (station->CountInPlay() == 0) return 0;
    LOG_Write(GameLog, LOG_DEBUG, "SRV::NETMSG_GAMEDATA : Send YO! Message");
    NetCMD record;
    record.size = NETCMD_SIZE_BARE;
    record.bytes[0] = static_cast<uint8_t>(NETCMD_STARTTURN & 0xFF);
    record.bytes[1] = static_cast<uint8_t>(NETCMD_STARTTURN >> 8);
    NETGAME_ServerSend(station, game, record.bytes, record.size);
    if (game) game->StartNetworkTurn(0, 1);
    station->SetAllStatus(NETPLAYER_TROOPS);
    return 1;
}

void NETGAME_ServerPutOutUnitless(NetStation* station, ONGAME* game)
{
    PLAYER_CTRL* players = GlobalData ? GlobalData->playerCtrl : nullptr;
    if (!station || !station->IsServer() || !game || !players) return;
    for (int16_t slot = 0; slot < int16_t(NET_PLAYERS); ++slot) {
        if (!station->GetPlayer(slot) || station->GetStatus(slot) == NETPLAYER_OUT) continue;
        SK_PLAYER* player = players->GetPlayer(slot);
        if (!player) continue;
        game->CheckPlayerLost(player);
        if (player->HasLost()) static_cast<NetServer*>(station)->PutOut(slot);
    }
}

void NETGAME_TellPlayersOut(NetStation* station, ONGAME* game)
{
    PLAYER_CTRL* players = GlobalData ? GlobalData->playerCtrl : nullptr;
    if (!station || !game || !players) return;
    for (int16_t slot = 0; slot < int16_t(NET_PLAYERS); ++slot) {
        if (!station->GetPlayer(slot) || station->GetStatus(slot) != NETPLAYER_OUT) continue;
        SK_PLAYER* player = players->GetPlayer(slot);
        if (player && !player->HasLost()) game->GameLostNet(player);
    }
}

int16_t NETGAME_Troops(const NET_GAMEINFO* info, NET_TROOPS* troops)
{
    if (!info || !troops) return -1;
    *troops = NET_TROOPS{};
    for (uint32_t s = 0; s < SZENARIO_PLAYERS; ++s)
        for (uint32_t k = 0; k < 3; ++k) troops->unitKits[s][k] = troops->itemKits[s][k] = -1;
    int16_t count = info->activePlayers;
    if (count < 0) count = 0;
    if (count > int16_t(NET_PLAYERS)) count = NET_PLAYERS;
    // A player's troops are its slot's row, and the slots in play are the order's first entries:
    // after a player left the lobby they need not be the first slots. A slot outside the order
    // gets no troops, whatever its row still holds.
    int16_t players = 0;
    for (int16_t place = 0; place < count; ++place) {
        const int16_t slot = info->order[place];
        if (slot < 0 || slot >= int16_t(NET_PLAYERS) || slot >= int16_t(SZENARIO_PLAYERS)) continue;
        for (uint32_t k = 0; k < 3; ++k) {
            const int16_t unit = info->unitKits[slot][k];
            const int16_t item = info->itemKits[slot][k];
            troops->unitKits[slot][k] = NET_KitValid(unit) ? unit : int16_t(-1);
            troops->itemKits[slot][k] = NET_KitValid(item) ? item : int16_t(-1);
        }
        if (slot + 1 > players) players = int16_t(slot + 1);
    }
    troops->playerCount = players;
    return 0;
}

void NETGAME_AnnounceMission(NetStation* station)
{
    if (station && station->IsServer()) station->SendGameInit();
}

void NETGAME_ReportMissionReady(NetStation* station)
{
    if (!station) return;
    if (!station->IsServer()) {
        station->SendGameStart();
        return;
    }
    station->SetStatus(0, NETPLAYER_READY);
    // The clients' starts may all be in already (or there are none): then the go goes out now.
    if (station->CountStatus(NETPLAYER_READY) == station->GetActivePlayers()) station->SendGameStart();
}

int16_t NETGAME_MissionStartState(NetStation* station)
{
    if (!station) return -1;
    const int16_t own = station->GetStatus(station->GetLocalIndex());
    if (own <= NETPLAYER_LOGGEDON) return -1;
    if (!station->IsServer()) return own == NETPLAYER_READY ? 1 : 0;
    return station->CountStatus(NETPLAYER_READY) == station->GetActivePlayers() ? 1 : 0;
}

void NETGAME_ShowNotice(NetStation* station, ONGAME* game)
{
    GLOBALDATA_BASE* global = GlobalData;
    if (!station || !global) return;
    if (station->NoticeWaiting()) {
        // The word waits for a box open now (the turn's, the game menu): the player reads each
        // of them, one after the other.
        if (game && global->IsRequesterOpen()) return;
        station->ClearNotice();
        int16_t shown = 0;
        if (game) {
            shown = game->OpenModal(CreateInfoRequesterText(ONGAME_Picture(game->GetPictureLib(), kNoticePicture),
                                                            game->GetButtonLib(), station->GetNotice()));
        }
        if (shown) global->redraw.SetFlags(kNoticeRedraw);
        else LOG_Write(GameLog, LOG_WARNING, "NETGAME_ShowNotice: cannot show \"%s\".", station->GetNotice());
        if (shown || !station->NoticeLeaves()) return;
    }
    // The mission this station cannot go on with ends once the player has closed the word.
    if (station->NoticeLeaves() && !global->IsRequesterOpen()) global->SetFlowCommand(FLOW_LEAVE);
}
