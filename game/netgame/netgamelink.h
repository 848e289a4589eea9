#pragma once
// What ties the in-game screen and the command records to the network station while one exists:
// the screen's network link (flow step per tick, end of turn, turn start, a lost player) and the
// command records' send path. Stations attach it when they are made and detach it when deleted.
#include <cstddef>
#include <cstdint>

class NetStation;
class ONGAME;

void NETGAME_AttachLink();
void NETGAME_DetachLink();

// The server's check after a station finished its turn: when every station has, the turn-start
// record goes to all, the new turn starts here and every used slot plays again (status 4).
// 1 when the new turn started.
int16_t NETGAME_ServerTurnCheck(NetStation* station, ONGAME* game);
// Sends a command record as game data through the station (server: to all; client: to the server).
int16_t NETGAME_SendRecord(const uint8_t* record, size_t size);
