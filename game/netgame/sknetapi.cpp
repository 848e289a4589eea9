#include "sknetapi.h"

#include <cstdio>
#include <cstring>

#include "command.h"
#include "globdata.h"
#include "lebytes.h"
#include "logsys.h"
#include "netgamelink.h"
#include "netlines.h"
#include "netkrnl.h"
#include "netplaymsg.h"
#include "netstation.h"
#include "ongame.h"
#include "requestr.h"

namespace {

void Debug(const char* text) { LOG_Write(GameLog, LOG_DEBUG, "%s", text); }

const char* Text(int32_t number)
{
    const char* text = REQUESTER_GlobalText(number);
    return text ? text : "";
}

// A line a peer's message causes: summarised per peer and second, so a flood writes a few lines.
void PeerDebug(uint32_t peer, const char* text) { NETLINES_Write(&GameLog, LOG_DEBUG, peer, text); }

void SetFlow(uint16_t command)
{
    if (GlobalData) GlobalData->SetFlowCommand(command);
}

// The lobby is open while the network menu exists; once the game has started no one logs in.
bool LobbyOpen() { return GlobalData && GlobalData->netMenu; }

ONGAME* RunningGame() { return GlobalData ? GlobalData->ongame : nullptr; }

// Whether every player in the table but the host (slot 0) has chosen its troops, so that the host
// may start; asked again whenever the table changes: a player comes, chooses or leaves. On a
// client the table is the server's last list (whose count of players a client does not keep).
void UpdateAllReady(NetStation* station)
{
    int16_t ready = 1;
    for (int16_t slot = 1; slot < int16_t(NET_PLAYERS); ++slot) {
        const NET_PLAYER* player = station->GetPlayer(slot);
        if (player && player->status < NETPLAYER_TROOPS) ready = 0;
    }
    station->SetAllReady(ready);
}

// A player leaves the server's table. When every station still playing had already ended its
// turn, the one that left was the last the turn waited for: the next turn starts now. (Before
// anyone has ended a turn, as in the lobby, there is nothing to check.)
void DropPlayer(NetStation* server, int16_t slot)
{
    // A player out of the game was told as out on every station: its leaving changes nothing more.
    const bool inPlay = server->GetStatus(slot) != NETPLAYER_OUT;
    if (!server->RemovePlayerAt(slot)) return;
    // In the setup the troops it chose go with it.
    NET_GAMEINFO* info = server->GetGameInfo();
    if (info && !server->IsPlaying()) info->ClearKitRow(slot);
    // The game goes on for those who stay; the host's player is told who left.
    if (server->IsPlaying() && inPlay) NET_TellPlayerLeft(server, slot);
    // In the lobby, who is ready is asked again without the one who left.
    UpdateAllReady(server);
    // The players learn who left before a turn this starts: each is told that first, then the turn.
    if (server->IsPlaying()) static_cast<NetServer*>(server)->FlushPlayerList(true);
    if (server->CountStatus(NETPLAYER_TURNDONE) > 0) NETGAME_ServerTurnCheck(server, RunningGame());
}

// A client leaves the game as when its connection to the server is gone: its own entry only
// present, and the running network screen or mission ends with flow command 5. In a mission the
// player is told first: the mission ends once the word is read (the network link shows it).
void LeaveGame(NetStation* station)
{
    NET_PLAYER* local = station ? station->GetLocalPlayer() : nullptr;
    if (local) local->status = NETPLAYER_PRESENT;
    if (station && station->IsPlaying()) {
        station->SetNotice(Text(NETTEXT_HOST_LEFT), true);
        return;
    }
    SetFlow(FLOW_LEAVE);
}

// The server is gone from the setup screens (its word or its connection): the client is back on
// the join screen, which says why. A station whose logon was never answered says that instead.
void ServerGone(NetStation* station)
{
    if (station && !station->IsServer() && !station->IsPlaying()) {
        NetClient* client = static_cast<NetClient*>(station);
        // Only a station the server took into its game saw it there: one pushed out or closed
        // before its login was answered was never in a game the host could leave.
        const NET_PLAYER* local = client->GetLocalPlayer();
        const bool joined = client->GetLocalIndex() > 0 && local && local->status >= NETPLAYER_ACCEPTED;
        client->SetSentBack(joined ? NETTEXT_HOST_LEFT : NETTEXT_CLOSED_UNANSWERED);
    }
    LeaveGame(station);
}

} // namespace

bool NET_IsClientSlot(uint32_t id) { return id >= 1 && id < NET_PLAYERS; }

void NET_TellPlayerLeft(NetStation* station, int16_t slot)
{
    if (!station) return;
    // The player by number, as the lobby's rows and the turn texts count them.
    char text[64];
    std::snprintf(text, sizeof text, "%s %d", Text(NETTEXT_PLAYER_LEFT), int(slot) + 1);
    station->SetNotice(text, false);
    // Shown now when nothing else is open, so that a turn this leave starts is announced after it.
    if (ONGAME* game = RunningGame()) NETGAME_ShowNotice(station, game);
}

NetStation* SK_NETAPI::Station() { return GlobalData ? GlobalData->station : nullptr; }

int16_t SK_NETAPI::RunRecord(const uint8_t* record, uint32_t size, int16_t sender)
{
    ONGAME* game = RunningGame();
    COMMAND* command = game ? game->GetCommand() : nullptr;
    if (!command) return -1;
    return command->ExecuteNetCMD(record, size, sender);
}

// ---- server ------------------------------------------------------------------------------------

void SK_NETAPI::SRV_ConntectionLost(uint32_t id)
{
    Debug("SRV_ConntectionLost");
    NetStation* station = Station();
    if (station && station->IsServer() && NET_IsClientSlot(id)) DropPlayer(station, int16_t(id));
}

void SK_NETAPI::SRV_ConnectionClosed(uint32_t id)
{
    Debug("SRV_ConnectionClosed");
    NetStation* station = Station();
    if (station && station->IsServer() && NET_IsClientSlot(id)) DropPlayer(station, int16_t(id));
}

void SK_NETAPI::SRV_UserLoggedIN(uint32_t id)
{
    NetStation* station = Station();
    if (station && station->IsServer()) static_cast<NetServer*>(station)->NewLogon(id);
}

bool SK_NETAPI::SRV_UserInGame(uint32_t id)
{
    NetStation* station = Station();
    // Without a server's table there is nothing to tell the players from the rest by: keep all.
    if (!station || !station->IsServer()) return true;
    return NET_IsClientSlot(id) && station->GetPlayer(int16_t(id)) != nullptr;
}

bool SK_NETAPI::SRV_IdIsPlace(uint32_t id)
{
    NetStation* station = Station();
    if (!station || !station->IsServer()) return true;
    return NET_IsClientSlot(id);
}

void SK_NETAPI::SRV_DataReceived(uint32_t to, uint32_t from, const uint8_t* data, uint32_t length)
{
    (void)to;
    char line[32];
    std::snprintf(line, sizeof line, "SRV_DataReceived");
    PeerDebug(from, line);
    NetStation* station = Station();
    if (!station || !station->IsServer()) return;
    NetServer* server = static_cast<NetServer*>(station);
    int16_t type = 0;
    const uint8_t* payload = nullptr;
    uint32_t size = 0;
    if (!NETPLAYMSG_Check(data, length, false, &type, &payload, &size)) return;
    const bool clientSlot = NET_IsClientSlot(from);
    const int16_t slot = clientSlot ? int16_t(from) : int16_t(-1);

    if (type == NETMSG_LOGIN) {
        PeerDebug(from, "SRV::NETMSG_LOGIN");
        const NET_PLAYER entry = NET_PLAYER::Decode(payload);
        // Once the game has started nobody joins, and a station joins once per logon. A refusal
        // is answered to the asker alone: it changes nothing for the players.
        if (!LobbyOpen() || !clientSlot || entry.id != slot || server->JoinedOnThisLogon(slot) ||
            !server->AddPlayer(entry)) {
            server->AnswerLogin(entry, false, from, LobbyOpen() ? NETLOGIN_REFUSED : NETLOGIN_GAME_RUNNING);
            return;
        }
        server->MarkJoined(slot);
        server->SetStatus(slot, NETPLAYER_ACCEPTED);
        UpdateAllReady(server);
        server->AnswerLogin(*server->GetSlot(slot), true, from);
        server->SendPlayerList();
        return;
    }
    // Everything else comes from a player in the table: a station that never logged in to the
    // game (or has left it) neither changes statuses nor gives orders.
    if (!clientSlot || !server->GetPlayer(slot)) return;

    switch (type) {
    case NETMSG_LOGOUT:
        PeerDebug(from, "SRV::NETMSG_LOGOUT");
        if (le::I16(payload) == slot) DropPlayer(server, slot);
        break;
    case NETMSG_CHANGEMODE: {
        PeerDebug(from, "SRV::NETMSG_CHANGEMODE");
        server->SetStatus(slot, NETPLAYER_TURNDONE);
        ONGAME* game = RunningGame();
        // The player has ended its turn: orders it still sends wait for the next turn.
        if (game) game->SetPlayerReady(slot);
        NETGAME_ServerTurnCheck(server, game);
        break;
    }
    case NETMSG_GAMEINIT: {
        PeerDebug(from, "SRV::NETMSG_GAMEINIT");
        const NET_GAMEINFO info = NET_GAMEINFO::Decode(payload);
        NET_GAMEINFO* own = server->GetGameInfo();
        if (!info.KitRowValid(slot) || !own) break;
        std::memcpy(own->itemKits[slot], info.itemKits[slot], sizeof own->itemKits[slot]);
        std::memcpy(own->unitKits[slot], info.unitKits[slot], sizeof own->unitKits[slot]);
        const bool firstChoice = server->GetStatus(slot) < NETPLAYER_TROOPS;
        server->SetStatus(slot, NETPLAYER_TROOPS);
        UpdateAllReady(server);
        // The players' lobbies show who has chosen: a first choice goes out in the list.
        if (firstChoice) server->SendPlayerList();
        break;
    }
    case NETMSG_GAMESTART:
        PeerDebug(from, "SRV::NETMSG_GAMESTART");
        // Only a station that was not ready becomes ready: a repeat changes nothing, so the go
        // goes out once, when the last station's start arrives.
        if (server->GetStatus(slot) >= NETPLAYER_READY) break;
        server->SetStatus(slot, NETPLAYER_READY);
        if (server->AllStationStatus(NETPLAYER_READY)) {
            LOG_Write(nullptr, LOG_DEBUG, "SRV::NETMSG_GAMESTART : Send GO! Message");
            server->SendGameStart();
        }
        break;
    case NETMSG_GAMELOST:
        PeerDebug(from, "SRV::NETMSG_GAMELOST");
        // The player is out, not gone: its station stays in the game and watches it, every
        // station has told its player of the defeat, and the turn waits for it no longer.
        if (!server->PutOut(slot)) break;
        NETGAME_ServerTurnCheck(server, RunningGame());
        break;
    case NETMSG_GAMEDATA: {
        PeerDebug(from, "SRV::NETMSG_GAMEDATA");
        // Carried out here first, as the client's own click would be; only what ran here goes on
        // to the stations, so all of them carry out the same orders. A record that waits here
        // until all is at rest goes on once it ran (the command executor sends it then).
        const int16_t result = RunRecord(payload, size, slot);
        if (result == 0) {
            NETGAME_ServerSend(server, RunningGame(), payload, size);
        } else if (result != NETCMD_HELD) {
            char refused[64];
            std::snprintf(refused, sizeof refused, "SRV::NETMSG_GAMEDATA: record of player %d refused.", int(slot));
            NETLINES_Write(&GameLog, LOG_WARNING, from, refused);
        }
        break;
    }
    default:
        break;
    }
}

// ---- client ------------------------------------------------------------------------------------

namespace {
// The server's table replaces the client's. In a mission, a player that was in it and is not any
// more has left the game (or lost it): the player here is told.
void TakePlayerList(NetStation* station, const uint8_t* list)
{
    bool was[NET_PLAYERS] = {};
    // Only a player in play is told as gone: one already out was told as out.
    for (int16_t slot = 0; slot < int16_t(NET_PLAYERS); ++slot)
        was[slot] = slot != station->GetLocalIndex() && station->GetPlayer(slot) != nullptr &&
                    station->GetStatus(slot) != NETPLAYER_OUT;
    station->TakePlayerList(list);
    if (!station->IsPlaying()) return;
    for (int16_t slot = 0; slot < int16_t(NET_PLAYERS); ++slot)
        if (was[slot] && !station->GetPlayer(slot)) NET_TellPlayerLeft(station, slot);
    if (ONGAME* game = RunningGame()) NETGAME_TellPlayersOut(station, game);
}
}  // namespace

void SK_NETAPI::CLI_UserLoggedIN(uint32_t id)
{
    Debug("CLI_UserLoggedIN");
    NetStation* station = Station();
    if (!station || station->IsServer()) return;
    if (!NET_IsClientSlot(id)) {
        // The server had no place for this station: it cannot play, says so and leaves the
        // network screen it is on.
        LOG_Write(GameLog, LOG_WARNING, "CLI_UserLoggedIN: id %lu is no place, game left.",
                  static_cast<unsigned long>(id));
        static_cast<NetClient*>(station)->SetGivenNoPlace();
        SetFlow(FLOW_LEAVE);
        return;
    }
    const int16_t slot = int16_t(id);
    station->SetLocalIndex(slot);
    NET_PLAYER* own = station->GetSlot(slot);
    const NET_PLAYER* entered = station->GetSlot(0);
    std::memcpy(own->name, entered->name, sizeof own->name);
    own->name[NET_PLAYER_NAME_SIZE - 1] = '\0';
    own->id = slot;
    own->status = NETPLAYER_LOGGEDON;
    static_cast<NetClient*>(station)->Login();
}

void SK_NETAPI::CLI_ConnectionLost(uint32_t id)
{
    (void)id;
    Debug("CLI_ConnectionLost");
    ServerGone(Station());
}

void SK_NETAPI::CLI_ConnectionClosed(uint32_t id)
{
    (void)id;
    Debug("CLI_ConnectionClosed");
    ServerGone(Station());
}

void SK_NETAPI::SRV_Tick()
{
    NetStation* station = Station();
    if (station && station->IsServer()) static_cast<NetServer*>(station)->FlushPlayerList();
    NETLINES_Flush();
}

void SK_NETAPI::CLI_Tick()
{
    NETLINES_Flush();
    NetStation* station = Station();
    if (!station || station->IsServer()) return;
    NetClient* client = static_cast<NetClient*>(station);
    // The kernel tells of a closed or lost connection only once its logon has an id: a station
    // whose connection went before the answer would wait for ever. It goes back, saying so.
    if (client->GetLocalIndex() != 0 || client->SentBackFor() != 0 || !client->ConnectionGone()) return;
    LOG_Write(GameLog, LOG_WARNING, "CLI_Tick: connection gone before the logon was answered, game left.");
    client->SetSentBack(NETTEXT_CLOSED_UNANSWERED);
    SetFlow(FLOW_LEAVE);
}

void SK_NETAPI::CLI_DataReceived(uint32_t to, uint32_t from, const uint8_t* data, uint32_t length)
{
    (void)to;
    NETLINES_Write(nullptr, LOG_DEBUG, from, "CLI_DataReceived");
    NetStation* station = Station();
    if (!station || station->IsServer()) return;
    // Only the server speaks to a client: anything another station got passed on to it is that
    // station's word, not the game's.
    if (from != NET_ID_SERVER) {
        char ignored[80];
        std::snprintf(ignored, sizeof ignored, "CLI_DataReceived: message from %lu ignored, not from the server.",
                      static_cast<unsigned long>(from));
        NETLINES_Write(&GameLog, LOG_WARNING, from, ignored);
        return;
    }
    int16_t type = 0;
    const uint8_t* payload = nullptr;
    uint32_t size = 0;
    if (!NETPLAYMSG_Check(data, length, true, &type, &payload, &size)) return;

    switch (type) {
    case NETMSG_PLAYERLIST:
        PeerDebug(from, "CLI::NETMSG_PLAYERLIST");
        TakePlayerList(station, payload);
        UpdateAllReady(station);
        break;
    case NETMSG_LOGIN_OK: {
        PeerDebug(from, "CLI::NETMSG_LOGIN_OK");
        const NET_PLAYER entry = NET_PLAYER::Decode(payload);
        NET_PLAYER* local = station->GetLocalPlayer();
        if (local && entry.id == station->GetLocalIndex()) {
            std::memcpy(local->name, entry.name, sizeof local->name);
            local->id = entry.id;
            local->status = NETPLAYER_ACCEPTED;
        }
        break;
    }
    case NETMSG_LOGIN_FAILED: {
        // This station's login refused: it is back on the join screen, told why, and may join
        // again (the answer to another station's login is not its business).
        PeerDebug(from, "CLI::NETMSG_LOGIN_FAILED");
        const NET_PLAYER entry = NET_PLAYER::Decode(payload);
        const NET_PLAYER* local = station->GetLocalPlayer();
        if (!local || entry.id != station->GetLocalIndex() || local->status >= NETPLAYER_ACCEPTED) break;
        static_cast<NetClient*>(station)->SetSentBack(entry.status == NETLOGIN_GAME_RUNNING ? NETTEXT_GAME_RUNNING
                                                                                            : NETTEXT_NAME_USED);
        SetFlow(FLOW_LEAVE);
        break;
    }
    case NETMSG_GAMESTART:
        PeerDebug(from, "CLI::NETMSG_GAMESTART");
        station->SetStatus(station->GetLocalIndex(), NETPLAYER_READY);
        break;
    case NETMSG_GAMEINIT: {
        PeerDebug(from, "CLI::NETMSG_GAMEINIT");
        const NET_GAMEINFO info = NET_GAMEINFO::Decode(payload);
        NET_GAMEINFO* own = station->GetGameInfo();
        if (!own || !info.PlayableOnClient()) break;
        *own = info;
        SetFlow(FLOW_GOON);
        break;
    }
    case NETMSG_GAMESTOP:
        PeerDebug(from, "CLI::NETMSG_GAMESTOP");
        ServerGone(station);
        break;
    case NETMSG_GAMEDATA:
        PeerDebug(from, "CLI::NETMSG_GAMEDATA");
        // A record that can be neither carried out nor held puts this station out of step with
        // the others for good: it leaves the game (once; more records may still come meanwhile).
        if (RunRecord(payload, size, -1) == NETCMD_HELD_FULL &&
            station->GetStatus(station->GetLocalIndex()) != NETPLAYER_PRESENT) {
            LOG_Write(GameLog, LOG_ERROR, "CLI::NETMSG_GAMEDATA: too many records held, game left.");
            LeaveGame(station);
        }
        break;
    case NETMSG_GAMEDATA_REFUSED:
        // One of this player's orders that the server did not carry out: the player is told.
        PeerDebug(from, "CLI::NETMSG_GAMEDATA_REFUSED");
        NetCMD_LogNotCarriedOut("CLI::NETMSG_GAMEDATA_REFUSED", station->GetLocalIndex(), payload, size);
        if (ONGAME* game = RunningGame()) game->Refuse();
        break;
    default:
        break;
    }
}
