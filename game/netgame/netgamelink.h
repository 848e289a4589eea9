#pragma once
// What ties the in-game screen and the command records to the network station while one exists:
// the screen's network link (flow step per tick, end of turn, turn start, a lost player) and the
// command records' send path. Stations attach it when they are made and detach it when deleted.
#include <cstddef>
#include <cstdint>

class NetStation;
class ONGAME;
struct NET_GAMEINFO;
struct NET_TROOPS;

void NETGAME_AttachLink();
void NETGAME_DetachLink();

// The server's check after a station finished its turn: when every station has, the turn-start
// record goes to all, the new turn starts here and every used slot plays again (status 4).
// 1 when the new turn started.
int16_t NETGAME_ServerTurnCheck(NetStation* station, ONGAME* game);
// The server's word on who is out, before a turn starts (the first one too): every player in play
// whose units are all gone from the field, however they went, is out (NetServer::PutOut, which
// sends every station the table at once) and told here as any other defeat.
void NETGAME_ServerPutOutUnitless(NetStation* station, ONGAME* game);
// Every player the server's table has out whose defeat this station's game does not know yet is
// told here as any other defeat: the server's word, not a check of this station's own.
void NETGAME_TellPlayersOut(NetStation* station, ONGAME* game);
// Sends a command record as game data through the station (server: to all; client: to the server).
int16_t NETGAME_SendRecord(const uint8_t* record, size_t size);
// The server's one way out for the records it sends (a turn's start, a client's order it carried
// out): through the running game's command executor, which sends the ends of its units' walks
// first, so that every station does them before what followed them here; straight to all without
// a game. Bytes beyond the longest record are not sent. 0, or -1 when it could not be sent.
int16_t NETGAME_ServerSend(NetStation* station, ONGAME* game, const uint8_t* record, size_t size);
// The troops of the slots in the game information's order (its first active-player entries), each
// in its slot's row, as the mission generation reads them (player i is slot i; a slot outside the
// order gets none); 0, or -1 without information.
int16_t NETGAME_Troops(const NET_GAMEINFO* info, NET_TROOPS* troops);

// Starting a network mission, for the program flow:
//   NETGAME_AnnounceMission(station);      // the server sends the game information once more
//   ... every station builds the mission from its game information ...
//   NETGAME_ReportMissionReady(station);   // client: game start to the server; server: slot 0 ready
//   while ((state = NETGAME_MissionStartState(station)) == 0) flow->Step();
// The state is 1 when the mission may start, -1 when this station lost its place (its status fell
// to 2 or below, as after a lost connection) and 0 while the others are still on their way.
void NETGAME_AnnounceMission(NetStation* station);
void NETGAME_ReportMissionReady(NetStation* station);
int16_t NETGAME_MissionStartState(NetStation* station);

// The word waiting for the player of a station in a mission (a partner left, NetStation::
// SetNotice): an info requester over the screen, once no other requester is open. A word that ends
// the mission sets flow command 5 once no requester is open any more (at once when it cannot be
// shown). The network link's step calls it every tick.
void NETGAME_ShowNotice(NetStation* station, ONGAME* game);
