/*
 * Keeps the player table and game information of a network session, and packs and sends the game
 * messages for them. NetStation holds seven player slots, where a slot's index is also the
 * player's kernel id. It also holds a count of used slots and an owned NET_GAMEINFO. NetServer
 * adds a throttled player-list broadcast and per-logon join marks; NetClient adds the address, the
 * connection and the login and logout messages. Each station's constructor starts the global
 * network flow in its own mode, and NET_EndStation tears a station down in a fixed order: wait for
 * the flow, delete the station, stop the flow.
 */
#include "netstation.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "blmem.h"
#include "globdata.h"
#include "lebytes.h"
#include "logsys.h"
#include "netapi.h"
#include "netgamelink.h"
#include "netkrnl.h"
#include "netusr.h"
#include "progflow.h"
#include "ptime.h"
#include "socket.h"

namespace {

// These hooks are file-wide, not per station: a new station uses whatever SetScreenHooks set last,
// and null hooks make redraw and messages do nothing.
NetStation::REDRAW_HOOK g_redrawRows = nullptr;
NetStation::MESSAGE_HOOK g_showMessage = nullptr;

// "Ungültige Internet-Adresse" in the game's character set.
const char kBadAddress[] = "Ung\xFCltige Internet-Adresse";

// A slot counts as used in every status except FREE, OUT included.
bool Used(const NET_PLAYER& p) { return p.status != NETPLAYER_FREE; }

// Four numbers of at most 255 between three dots and nothing else; a larger part would name
// another station than the one the player typed.
bool ReadDottedAddress(const char* text, uint8_t out[4])
{
    const char* c = text;
    for (int part = 0; part < 4; ++part) {
        if (part > 0 && *c++ != '.') return false;
        // Each part needs at least one digit, so an empty part as in "1..2.3.4" fails here.
        if (!std::isdigit(static_cast<unsigned char>(*c))) return false;
        unsigned value = 0;
        for (; std::isdigit(static_cast<unsigned char>(*c)); ++c) {
            value = value * 10 + unsigned(*c - '0');
            // Checked inside the digit loop, so a long run of digits stops before the value can
            // grow; leading zeros pass, and "010" is read as 10.
            if (value > 255) return false;
        }
        out[part] = static_cast<uint8_t>(value);
    }
    return *c == '\0';
}

} // namespace

// ---- NET_PLAYER --------------------------------------------------------------------------------

NET_PLAYER::NET_PLAYER(const char* playerName, int16_t playerId)
{
    // For a null name, or one over 16 characters, the constructor returns before setting any
    // member; otherwise the name with its NUL fits the 18-byte field.
    if (!playerName || std::strlen(playerName) > NET_PLAYER_NAME_MAX) return;
    id = playerId;
    std::strcpy(name, playerName);
    status = NETPLAYER_PRESENT;
}

// Wire layout, 22 bytes: i16 id at 0, the whole 18-byte name field at 2, and i16 status at 20, all
// little-endian.
void NET_PLAYER::Encode(uint8_t* out) const
{
    le::PutI16(out, id);
    std::memcpy(out + 2, name, NET_PLAYER_NAME_SIZE);
    le::PutI16(out + 2 + NET_PLAYER_NAME_SIZE, status);
}

NET_PLAYER NET_PLAYER::Decode(const uint8_t* in)
{
    NET_PLAYER p;
    p.id = le::I16(in);
    std::memcpy(p.name, in + 2, NET_PLAYER_NAME_SIZE);
    // A name from the wire may lack a NUL; forcing the last byte makes it a terminated string of
    // at most 17 characters.
    p.name[NET_PLAYER_NAME_SIZE - 1] = '\0';
    p.status = le::I16(in + 2 + NET_PLAYER_NAME_SIZE);
    return p;
}

// ---- NET_GAMEINFO ------------------------------------------------------------------------------

namespace {
// Byte offsets in the 116-byte game info: map at 0, activePlayers at 2, eight order entries from
// 4, then the 8x3 item kits from 20 and the 8x3 unit kits from 68.
enum : uint32_t { kAtOrder = 4, kAtItemKits = 20, kAtUnitKits = 68 };
}

// -1 is the empty kit that the constructor and ClearKitRow write; any other kit must lie in 0..7.
bool NET_KitValid(int16_t kit) { return kit >= -1 && kit <= 7; }

NET_GAMEINFO::NET_GAMEINFO()
{
    // Every kit starts at -1, which NET_KitValid accepts, so a fresh info passes KitRowValid for
    // every slot.
    for (uint32_t s = 0; s < NET_GAMEINFO_SLOTS; ++s)
        for (uint32_t k = 0; k < NET_GAMEINFO_KITS; ++k) itemKits[s][k] = unitKits[s][k] = -1;
}

void NET_GAMEINFO::Encode(uint8_t* out) const
{
    le::PutI16(out, map);
    le::PutI16(out + 2, activePlayers);
    for (uint32_t i = 0; i < NET_GAMEINFO_SLOTS; ++i) le::PutI16(out + kAtOrder + 2 * i, order[i]);
    for (uint32_t s = 0; s < NET_GAMEINFO_SLOTS; ++s)
        for (uint32_t k = 0; k < NET_GAMEINFO_KITS; ++k) {
            // Kits are stored row by row: slot 2, kit 1 lands at 20 + 2*(2*3+1) = 34 for items and
            // at 82 for units.
            le::PutI16(out + kAtItemKits + 2 * (s * NET_GAMEINFO_KITS + k), itemKits[s][k]);
            le::PutI16(out + kAtUnitKits + 2 * (s * NET_GAMEINFO_KITS + k), unitKits[s][k]);
        }
}

// Reads every field back without range checks; PlayableOnClient is the method that judges the
// values.
NET_GAMEINFO NET_GAMEINFO::Decode(const uint8_t* in)
{
    NET_GAMEINFO g;
    g.map = le::I16(in);
    g.activePlayers = le::I16(in + 2);
    for (uint32_t i = 0; i < NET_GAMEINFO_SLOTS; ++i) g.order[i] = le::I16(in + kAtOrder + 2 * i);
    for (uint32_t s = 0; s < NET_GAMEINFO_SLOTS; ++s)
        for (uint32_t k = 0; k < NET_GAMEINFO_KITS; ++k) {
            g.itemKits[s][k] = le::I16(in + kAtItemKits + 2 * (s * NET_GAMEINFO_KITS + k));
            g.unitKits[s][k] = le::I16(in + kAtUnitKits + 2 * (s * NET_GAMEINFO_KITS + k));
        }
    return g;
}

int16_t NET_GAMEINFO::KitRowValid(int16_t slot) const
{
    if (slot < 0 || slot >= int16_t(NET_GAMEINFO_SLOTS)) return 0;
    for (uint32_t k = 0; k < NET_GAMEINFO_KITS; ++k)
        if (!NET_KitValid(itemKits[slot][k]) || !NET_KitValid(unitKits[slot][k])) return 0;
    return 1;
}

void NET_GAMEINFO::ClearKitRow(int16_t slot)
{
    if (slot < 0 || slot >= int16_t(NET_GAMEINFO_SLOTS)) return;
    for (uint32_t k = 0; k < NET_GAMEINFO_KITS; ++k) itemKits[slot][k] = unitKits[slot][k] = -1;
}

// Worked case: map 3, activePlayers 2, order {0, 4}: both slots lie in 0..6 and both kit rows are
// checked, while order[2..7] are never read.
int16_t NET_GAMEINFO::PlayableOnClient() const
{
    if (map < 1 || map > 6) return 0;
    if (activePlayers < 1 || activePlayers > int16_t(NET_PLAYERS)) return 0;
    for (int16_t i = 0; i < activePlayers; ++i) {
        if (order[i] < 0 || order[i] >= int16_t(NET_PLAYERS)) return 0;
        // The mission reads the rows of the slots in play.
        if (!KitRowValid(order[i])) return 0;
    }
    return 1;
}

void NET_EndStation(GLOBALDATA_BASE* global)
{
    if (!global) return;
    PROGFLOW_NET* netFlow = global->netFlow;
    // A flow that is not running is neither waited on nor stopped.
    const bool running = netFlow && (netFlow->GetRunFlags() & PROGFLOW_RUNNING);
    // Gives the station's last message up to PROGFLOW_LAST_WORD_WAIT_MS to be written before the
    // station is deleted; the flow is stopped only after the delete.
    if (running) netFlow->WaitWritten(PROGFLOW_LAST_WORD_WAIT_MS);
    delete global->station;
    global->station = nullptr;
    if (running) netFlow->Stop();
}

void NET_LeaveSetup(GLOBALDATA_BASE* global)
{
    if (!global || !global->station) return;
    // The leave message is queued before NET_EndStation waits for it: a server sends GAMESTOP and
    // a client sends LOGOUT.
    global->station->Logout();
    NET_EndStation(global);
}

// ---- NetStation --------------------------------------------------------------------------------

NetStation::NetStation(NETAPI* netApi) : api(netApi)
{
    // If this allocation fails, the station still exists, and the game-info senders then send
    // nothing.
    gameInfo = KNEW NET_GAMEINFO;
    if (!gameInfo) LOG_Write(nullptr, LOG_ERROR, "NetStation::Netstation() Cannot initialize");
    NETGAME_AttachLink();
}

NetStation::~NetStation()
{
    NETGAME_DetachLink();
    delete gameInfo;
    gameInfo = nullptr;
}

void NetStation::SetScreenHooks(REDRAW_HOOK redrawRows, MESSAGE_HOOK showMessage)
{
    g_redrawRows = redrawRows;
    g_showMessage = showMessage;
}

void NetStation::RedrawPlayerRows()
{
    if (g_redrawRows) g_redrawRows();
}

void NetStation::ShowMessage(const char* text)
{
    if (g_showMessage) g_showMessage(text);
}

int16_t NetStation::StartFlow(uint16_t mode)
{
    PROGFLOW_NET* netFlow = GlobalData ? GlobalData->netFlow : nullptr;
    // The flow is remembered only once Start has succeeded.
    if (!netFlow || netFlow->Start(api, mode) != 0) return -1;
    flow = netFlow;
    return 0;
}

NET_PLAYER* NetStation::GetSlot(int16_t slot)
{
    // Returns the slot in any status, FREE included; GetPlayer is the variant that returns used
    // slots only.
    return (slot >= 0 && slot < int16_t(NET_PLAYERS)) ? &players[slot] : nullptr;
}

void NetStation::SetStatus(int16_t slot, int16_t status)
{
    NET_PLAYER* p = GetSlot(slot);
    // OUT is final for a slot: no later status, such as a ready mark, brings it back into play.
    if (p && p->status != NETPLAYER_OUT) p->status = status;
}

int16_t NetStation::SetOut(int16_t slot)
{
    // Only a used slot can be put out, and the result is 1 only when its status changed, so a
    // repeated call reports nothing new.
    NET_PLAYER* p = GetPlayer(slot);
    if (!p || p->status == NETPLAYER_OUT) return 0;
    p->status = NETPLAYER_OUT;
    return 1;
}

int16_t NetStation::CountInPlay() const
{
    int16_t count = 0;
    for (const NET_PLAYER& p : players)
        if (Used(p) && p.status != NETPLAYER_OUT) ++count;
    return count;
}

int16_t NetStation::GetStatus(int16_t slot) const
{
    return (slot >= 0 && slot < int16_t(NET_PLAYERS)) ? players[slot].status : int16_t(NETPLAYER_FREE);
}

// The rows are redrawn first, even when the entry is then refused.
int16_t NetStation::AddPlayer(const NET_PLAYER& entry)
{
    RedrawPlayerRows();
    if (entry.id < 0 || entry.id >= int16_t(NET_PLAYERS)) return 0;
    // The name is copied and terminated locally, so the duplicate check and the stored name never
    // run past the field.
    char name[NET_PLAYER_NAME_SIZE];
    std::memcpy(name, entry.name, sizeof name);
    name[NET_PLAYER_NAME_SIZE - 1] = '\0';
    // Names are unique across used slots: a second player with the same name is refused even when
    // it asks for a free slot.
    if (FindPlayer(name)) return 0;
    // A slot holds one player: a second entry for a used slot would count a player twice.
    if (Used(players[entry.id])) return 0;
    NET_PLAYER& slot = players[entry.id];
    std::memcpy(slot.name, name, sizeof name);
    slot.id = entry.id;
    slot.status = entry.status;
    // Each accepted entry is counted once here; Erase takes the count back.
    ++activePlayers;
    return 1;
}

NET_PLAYER* NetStation::GetLocalPlayer() { return GetSlot(localSlot); }

void NetStation::Erase(int16_t slot)
{
    players[slot].status = NETPLAYER_FREE;
    --activePlayers;
}

int16_t NetStation::RemovePlayerAt(int16_t slot)
{
    RedrawPlayerRows();
    if (slot < 0 || slot >= int16_t(NET_PLAYERS) || !Used(players[slot])) return 0;
    Erase(slot);
    LOG_Write(nullptr, LOG_DEBUG, "Deleting player %d setting player_max to %d", int(slot), int(activePlayers));
    return 1;
}

int16_t NetStation::RemovePlayer(const char* name)
{
    NET_PLAYER* p = FindPlayer(name);
    if (!p) return 0;
    // The slot number is recovered from the pointer's place in the array.
    Erase(int16_t(p - players));
    // The name is still readable after Erase, which changes only the status.
    LOG_Write(nullptr, LOG_DEBUG, "Deleting player %s setting player_max to %d", p->name, int(activePlayers));
    return 1;
}

void NetStation::RemoveAll()
{
    for (NET_PLAYER& p : players) p.status = NETPLAYER_FREE;
    activePlayers = 0;
    RedrawPlayerRows();
}

NET_PLAYER* NetStation::GetPlayer(int16_t slot)
{
    NET_PLAYER* p = GetSlot(slot);
    return (p && Used(*p)) ? p : nullptr;
}

NET_PLAYER* NetStation::FindPlayer(const char* name)
{
    if (!name) return nullptr;
    for (NET_PLAYER& p : players)
        if (Used(p) && std::strncmp(p.name, name, NET_PLAYER_NAME_SIZE) == 0) return &p;
    return nullptr;
}

// Statuses are compared by size: a slot counts when its status is the given one or any larger
// value, whether the slot is used or not.
int16_t NetStation::CountStatus(int16_t status) const
{
    int16_t count = 0;
    for (const NET_PLAYER& p : players)
        if (p.status >= status) ++count;
    return count;
}

// With activePlayers 4, the result is 1 exactly when three slots are at or above the status; four
// such slots give 0.
int16_t NetStation::AllOthersStatus(int16_t status) const { return CountStatus(status) == activePlayers - 1 ? 1 : 0; }

int16_t NetStation::AllStationStatus(int16_t status) const
{
    int16_t count = 0;
    for (int16_t i = 0; i < int16_t(NET_PLAYERS); ++i) {
        LOG_Write(nullptr, LOG_ERROR, "AllStationStatus:: Player: %d, Status %d", int(i), int(players[i].status));
        if (players[i].status >= status) ++count;
    }
    LOG_Write(nullptr, LOG_ERROR, "AllStationStatus:: Player im Status : %d    Aktive Player: %d", int(count),
              int(activePlayers));
    // Every counted slot must match the active count: activePlayers 3 with a count of 3 gives 1,
    // and a count of 2 gives 0.
    return count == activePlayers ? 1 : 0;
}

void NetStation::SetAllStatus(int16_t status)
{
    // OUT players keep their status, as they do in SetStatus.
    for (NET_PLAYER& p : players)
        if (Used(p) && p.status != NETPLAYER_OUT) p.status = status;
}

int16_t NetStation::SendMessage(int16_t type, const void* payload, uint32_t length, uint32_t onlyTo)
{
    if (!api) return -1;
    uint32_t size = 0;
    uint8_t* message = NETPLAYMSG_Pack(payload, length, &size, NETMSG_GROUP, type);
    if (!message) return -1;
    int16_t result = 0;
    // A server with a target sends to that one kernel id; onlyTo 0 means all players, so slot 0 is
    // never a single target.
    if (isServer && onlyTo != 0) {
        result = api->SendData(NET_ID_SERVER, onlyTo, message, size) < 0 ? -1 : 0;
    } else if (isServer) {
        result = SendToPlayers(message, size);
    } else {
        // A client posts under its own slot as sender; the post's outcome is not read, so a client
        // send returns 0 whenever packing worked.
        api->PostData(uint32_t(localSlot), NET_ID_SERVER, message, size);
    }
    // The packed copy lives only for the send calls and is freed here.
    NETPLAYMSG_Free(message);
    return result;
}

int16_t NetStation::SendToPlayers(const void* message, uint32_t size)
{
    if (!api) return -1;
    int16_t result = 0;
    // A player's kernel id is its slot; the own slot is this station, which the network does not
    // reach.
    for (int16_t slot = 0; slot < int16_t(NET_PLAYERS); ++slot) {
        if (slot == localSlot || !Used(players[slot])) continue;
        // One failed send makes the result -1, but the loop still tries the remaining players.
        if (api->SendData(NET_ID_SERVER, uint32_t(slot), message, size) < 0) result = -1;
    }
    return result;
}

void NetStation::EncodePlayers(uint8_t* out) const
{
    // All seven slots go out, free ones too, so the list is always 7 x 22 = 154 bytes and
    // receivers see which slots are free.
    for (uint32_t i = 0; i < NET_PLAYERS; ++i) players[i].Encode(out + i * NET_PLAYER_SIZE);
}

void NetStation::TakePlayerList(const uint8_t* list)
{
    // RemoveAll redraws the rows; the decoded entries then replace every slot whole, statuses
    // included.
    RemoveAll();
    for (uint32_t i = 0; i < NET_PLAYERS; ++i) players[i] = NET_PLAYER::Decode(list + i * NET_PLAYER_SIZE);
}

void NetStation::SendGameInit()
{
    if (!gameInfo) return;
    uint8_t bytes[NET_GAMEINFO_SIZE];
    gameInfo->Encode(bytes);
    SendMessage(NETMSG_GAMEINIT, bytes, sizeof bytes);
}

void NetStation::SendGameStart()
{
    if (!gameInfo) return;
    uint8_t bytes[NET_GAMEINFO_SIZE];
    gameInfo->Encode(bytes);
    SendMessage(NETMSG_GAMESTART, bytes, sizeof bytes);
}

void NetStation::SendGameLost()
{
    if (isServer) {
        LOG_Write(nullptr, LOG_ERROR, "NetStation::SendGameLost() Server lost");
        // The host goes on serving the game for the others: its player is out, not gone.
        static_cast<NetServer*>(this)->PutOut(0);
        return;
    }
    LOG_Write(nullptr, LOG_ERROR, "NetStation::SendGameLost() Player %d sends lost to server", int(localSlot));
    SendMessage(NETMSG_GAMELOST, NETMSG_GAMELOST_TEXT, NETMSG_GAMELOST_SIZE);
}

void NetStation::SendReady()
{
    if (isServer) {
        // The server sets its own ready mark directly; a client reports its mark with a one-byte
        // CHANGEMODE.
        SetStatus(0, NETPLAYER_TURNDONE);
        return;
    }
    const char yes = 'Y';
    SendMessage(NETMSG_CHANGEMODE, &yes, NETMSG_CHANGEMODE_SIZE);
}

// The base station sends nothing; NetServer and NetClient send their own leave messages.
int16_t NetStation::Logout() { return 0; }

void NetStation::SetNotice(const char* text, bool leave)
{
    // Once a leaving notice is stored, later notices are dropped, so the reason for leaving is not
    // overwritten.
    if (noticeLeaves) return;
    // snprintf cuts an over-long text to the buffer and always terminates it.
    std::snprintf(notice, sizeof notice, "%s", text ? text : "");
    noticeWaiting = true;
    noticeLeaves = leave;
}

// ---- NetServer ---------------------------------------------------------------------------------

NetServer::NetServer(NETAPI* netApi) : NetStation(netApi)
{
    isServer = 1;
    // A failed start is only logged; the server object still exists.
    if (StartFlow(NETFLOW_SERVER) != 0) LOG_Write(nullptr, LOG_ERROR, "NetServer: Cannot init network driver.");
}

NetServer::~NetServer() = default;

int16_t NetServer::AddPlayer(const NET_PLAYER& entry)
{
    // Only a change that the base accepted is broadcast.
    if (!NetStation::AddPlayer(entry)) return 0;
    SendPlayerList();
    return 1;
}

int16_t NetServer::RemovePlayerAt(int16_t slot)
{
    if (!NetStation::RemovePlayerAt(slot)) return 0;
    SendPlayerList();
    return 1;
}

int16_t NetServer::RemovePlayer(const char* name)
{
    if (!NetStation::RemovePlayer(name)) return 0;
    SendPlayerList();
    return 1;
}

void NetServer::AnswerLogin(NET_PLAYER entry, bool accepted, uint32_t asker, int16_t refusal)
{
    // entry is a by-value copy, so terminating its name here leaves the caller's record untouched.
    entry.status = accepted ? int16_t(NETPLAYER_ACCEPTED) : refusal;
    entry.name[NET_PLAYER_NAME_SIZE - 1] = '\0';
    uint8_t bytes[NET_PLAYER_SIZE];
    entry.Encode(bytes);
    // The answer is the asker's alone: the other players ignore an acceptance of someone else
    // and learn of the new player from the player list, so what a station joining and leaving
    // without end makes the server send stays with that station (and the coalesced list).
    SendMessage(accepted ? NETMSG_LOGIN_OK : NETMSG_LOGIN_FAILED, bytes, sizeof bytes, asker);
}

void NetServer::NewLogon(uint32_t id)
{
    // A fresh logon on a kernel id clears that id's join mark, so a station that reconnects on the
    // same id has to join again.
    if (id < NET_PLAYERS) joined[id] = false;
}

bool NetServer::JoinedOnThisLogon(int16_t slot) const
{
    return slot >= 0 && slot < int16_t(NET_PLAYERS) && joined[slot];
}

void NetServer::MarkJoined(int16_t slot)
{
    if (slot >= 0 && slot < int16_t(NET_PLAYERS)) joined[slot] = true;
}

int16_t NetServer::SendPlayerListNow()
{
    uint8_t bytes[NET_PLAYERLIST_SIZE];
    EncodePlayers(bytes);
    SendMessage(NETMSG_PLAYERLIST, bytes, sizeof bytes);
    // Sending clears the waiting flag and restarts the interval.
    listWaiting = false;
    listSent = true;
    listSentAt = plat::GetTickCount();
    return 1;
}

int16_t NetServer::SendPlayerList()
{
    // The table goes out as it is when it is sent, so a list that waits carries every change
    // made meanwhile.
    listWaiting = true;
    FlushPlayerList();
    return 1;
}

int16_t NetServer::FlushPlayerList(bool now)
{
    if (!listWaiting) return 0;
    // Unless now is set, a waiting list is held back while less than
    // NETSERVER_PLAYERLIST_INTERVAL_MS has passed since the last one; the very first list goes out
    // at once.
    if (!now && listSent && plat::GetTickCount() - listSentAt < NETSERVER_PLAYERLIST_INTERVAL_MS) return 0;
    return SendPlayerListNow();
}

int16_t NetServer::PutOut(int16_t slot)
{
    if (!SetOut(slot)) return 0;
    SendPlayerList();
    // A player who is put out is announced at once, past the interval.
    FlushPlayerList(true);
    return 1;
}

void NetServer::SendGameInit()
{
    // The game is made from the table: the players have the table first.
    FlushPlayerList(true);
    NetStation::SendGameInit();
}

void NetServer::SendGameStart()
{
    // Same order as SendGameInit: the table goes out first.
    FlushPlayerList(true);
    NetStation::SendGameStart();
}

int16_t NetServer::Logout()
{
    // The server's leave is a GAMESTOP sent to every player.
    SendMessage(NETMSG_GAMESTOP, NETMSG_GAMESTOP_TEXT, NETMSG_GAMESTOP_SIZE);
    return 1;
}

// ---- NetClient ---------------------------------------------------------------------------------

NetClient::NetClient(NETAPI* netApi) : NetStation(netApi)
{
    isServer = 0;
    // Unlike the server's constructor, this one does not check or log the start result.
    StartFlow(NETFLOW_CLIENT);
}

NetClient::~NetClient() = default;

int16_t NetClient::SetAddress(const char* text)
{
    std::memset(address, 0, sizeof address);
    if (!text) {
        ShowMessage(kBadAddress);
        return 0;
    }
    bool dotted = std::isdigit(static_cast<unsigned char>(text[0])) != 0;
    for (const char* c = text; dotted && *c; ++c)
        if (!std::isdigit(static_cast<unsigned char>(*c)) && *c != '.') dotted = false;
    if (dotted) {
        uint8_t parts[4];
        if (!ReadDottedAddress(text, parts)) {
            ShowMessage(kBadAddress);
            return 0;
        }
        std::memcpy(address, parts, sizeof address);
        return 1;
    }
    uint8_t found[4];
    // Any other text is a host name for the platform resolver, which returns 0 when it filled the
    // four bytes.
    if (plat::SockResolve(text, found) != 0) {
        ShowMessage(kBadAddress);
        return 0;
    }
    std::memcpy(address, found, sizeof address);
    return 1;
}

void NetClient::GetAddress(uint8_t out[4]) const { std::memcpy(out, address, sizeof address); }

int16_t NetClient::Connect()
{
    NET_DRIVER* driver = flow ? flow->GetDriver() : nullptr;
    connection = driver ? SendLogonRequest(driver, "", "", port, address[0], address[1], address[2], address[3])
                        : nullptr;
    if (!connection) {
        LOG_Write(nullptr, LOG_ERROR, "NetClient::Connect(): Connection failed");
        return 0;
    }
    // The serial is kept so ConnectionGone can tell this user from a later one in the same place.
    connectionSerial = connection->serial;
    return 1;
}

bool NetClient::ConnectionGone() const
{
    NET_DRIVER* driver = flow ? flow->GetDriver() : nullptr;
    // No connection yet counts as not gone.
    if (!connection) return false;
    // The user record is the kernel's: only its place in the list and its serial are compared,
    // so a user removed (and freed) meanwhile is never read.
    return !driver || !NETUSR_IsSameUser(driver, connection, connectionSerial);
}

void NetClient::SetSentBack(int32_t textNumber)
{
    // Only the first reason is kept; later ones are ignored while sentBack is not 0.
    if (sentBack == 0) sentBack = textNumber;
}

int16_t NetClient::Login()
{
    NET_PLAYER* local = GetLocalPlayer();
    // Login needs localSlot to name a used slot.
    if (!local) return 0;
    uint8_t bytes[NET_PLAYER_SIZE];
    local->Encode(bytes);
    SendMessage(NETMSG_LOGIN, bytes, sizeof bytes);
    return 1;
}

int16_t NetClient::Logout()
{
    uint8_t bytes[NETMSG_LOGOUT_SIZE];
    // The logout payload is the client's own slot, two bytes little-endian.
    le::PutI16(bytes, localSlot);
    SendMessage(NETMSG_LOGOUT, bytes, sizeof bytes);
    return 1;
}
