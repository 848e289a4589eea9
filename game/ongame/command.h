#pragma once
// Command records: every order that is not the local user's (another station's, the computer
// opponent's) arrives as a record and is carried out through the in-game screen's own operations.
// The records travel between stations as little-endian byte strings; objects are named by tag.
//
//   COMMAND* command = KNEW COMMAND(ongame, networkGame);
//   command->SendNetCMD_Move(unit, cell);          // does nothing when not a network game
//   command->ExecuteNetCMD(bytes, length);         // a received record: 0, or -1 when refused
//
// Game thread only.
#include <cstddef>
#include <cstdint>

#include "kelbase.h"

class ONGAME;
class UNIT;
class ITEM_BASE;
struct HIT_RECORD;

// Record kinds.
enum : uint16_t {
    NETCMD_MOVE = 0,
    NETCMD_FIRE = 1,
    NETCMD_FIREATITEM = 2,
    NETCMD_AIRSTRIKE = 3,
    NETCMD_TAKEOVER = 4,
    NETCMD_OPFIRE = 5,
    NETCMD_NEXTTURN = 6,
    NETCMD_AIRSTRIKEATITEM = 7,
    NETCMD_EQUIP = 8,
    NETCMD_USEITEM = 9,
    NETCMD_STARTTURN = 10,
    NETCMD_CREWTRANSFER = 11,
};

class COMMAND : public INITFLAG_BASE {
public:
    COMMAND(ONGAME* ongame, uint16_t networkGame);
    ~COMMAND();
    COMMAND(const COMMAND&) = delete;
    COMMAND& operator=(const COMMAND&) = delete;

    // Senders: 0 without doing anything when this is not a network game; otherwise the send
    // result, -1 when the record cannot be built.
    int16_t SendNetCMD_Move(UNIT* unit, uint32_t cell);
    int16_t SendNetCMD_Fire(UNIT* attacker, UNIT* target, int16_t air, const HIT_RECORD* hit);
    int16_t SendNetCMD_FireAtItem(UNIT* unit, ITEM_BASE* item, int16_t air, const HIT_RECORD* hit);
    int16_t SendNetCMD_TakeOver(UNIT* unit, UNIT* other);
    int16_t SendNetCMD_CrewTransfer(UNIT* unit, UNIT* other);
    int16_t SendNetCMD_Opfire(UNIT* unit, uint16_t on);
    int16_t SendNetCMD_UseItem(UNIT* unit, ITEM_BASE* item);
    int16_t SendNetCMD_EquipItem(UNIT* unit, ITEM_BASE* item, uint16_t equip);
    int16_t SendNetCMD_NextTurn();
    int16_t SendNetCMD(const uint8_t* record, size_t size);

    // A received record (or one of the computer opponent's): 0 when it was carried out, -1 when
    // refused.
    int16_t ExecuteNetCMD(const uint8_t* record, size_t size);

    uint16_t IsNetworkGame() const { return m_network; }

private:
    ONGAME* m_ongame;
    uint16_t m_network;
};
