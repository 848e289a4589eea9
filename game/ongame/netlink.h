#pragma once
// The in-game screen's link to the network game, which lives in a higher folder: the network
// station installs one while it exists. Without a link the screen plays as on a single station.
#include <cstddef>
#include <cstdint>

class ONGAME;
struct NET_TROOPS;

class ONGAME_NETLINK {
public:
    virtual ~ONGAME_NETLINK() = default;
    // One step of the network flow (once per tick of the in-game screen).
    virtual void Step() = 0;
    // The local player has ended the turn (the screen already waits for the others).
    virtual void TurnDone(ONGAME* game) = 0;
    // The server's turn-start record arrived.
    virtual void TurnStart(ONGAME* game) = 0;
    // The mission's first turn has begun on this station: who is out is decided and told.
    virtual void FirstTurn(ONGAME* game) { (void)game; }
    // A player of this station has lost every unit.
    virtual void PlayerLost(ONGAME* game, int16_t playerIndex) = 0;
    // 1 on a network client.
    virtual int16_t IsClient() = 0;
    // This station's player slot.
    virtual int16_t LocalSlot() = 0;
    // The game information's map: the mission a network game plays (0 when none is chosen).
    virtual int16_t MissionNumber() = 0;
    // The troops every active player chose: 0, or -1 without game information.
    virtual int16_t GetTroops(NET_TROOPS* troops) = 0;
    // The start row of the player at this place of the player control: the turn order's entry.
    virtual int16_t StartRow(int16_t place) = 0;
    // The player each of the mission's 8 sides goes to, a permutation: side s's units, items and
    // aims become playerOfSide[s]'s, so that a player's own units start on its start row's side.
    // Here each side stays with the player of its number.
    virtual void SidePlayers(int16_t playerOfSide[8])
    {
        for (int16_t s = 0; s < 8; ++s) playerOfSide[s] = s;
    }
    // The server refused a client's order (or could not carry it out): that player alone is
    // told, with the record as it came. Nothing on a station that has no one to tell.
    virtual void OrderRefused(int16_t player, const uint8_t* record, size_t size)
    {
        (void)player;
        (void)record;
        (void)size;
    }
};

ONGAME_NETLINK* ONGAME_GetNetLink();
// Installs a link (null: none); returns the one it replaced.
ONGAME_NETLINK* ONGAME_SetNetLink(ONGAME_NETLINK* link);
