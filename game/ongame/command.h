#pragma once
// Command records: every order that is not the local user's (another station's, the computer
// opponent's) arrives as a record and is carried out through the in-game screen's own operations.
// The records travel between stations as little-endian byte strings; objects are named by tag.
//
//   COMMAND* command = KNEW COMMAND(ongame, networkGame);
//   command->SendNetCMD_Move(unit, cell);            // does nothing when not a network game
//   command->ExecuteNetCMD(bytes, length, sender);   // 0, or -1 when refused
//
//   NetCMD* record = CreateNetCMD_Move(unit->GetTag(), cell);   // the computer opponent's orders
//   if (record) { command->ExecuteNetCMD(record->bytes, record->size, -1); delete record; }
//
// The record (u16 kind at 0, then by kind; bytes marked "-" are not used and sent as 0):
//   0 move                  12: -, u32 unit tag at 4, u32 target cell at 8
//   1 fire at a unit        68: u16 shot at 2, u32 attacker at 4, u32 target unit at 8, hit record at 12
//   2 fire at an item       68: as 1 with the target item's tag at 8
//   3 air strike at a unit  68: as 1 (shot always 0)
//   4 take over a unit      12: -, u32 acting unit at 4, u32 taken unit at 8
//   5 opportunity fire      12: -, u32 unit at 4, u16 1 set / 0 clear at 8, -
//   6 next turn              2
//   7 air strike at an item 68: as 2 (shot always 0)
//   8 equip or unequip      16: -, u32 unit at 4, u32 item at 8, u16 1 equip / 0 unequip at 12, -
//   9 use an item           12: -, u32 unit at 4, u32 item at 8
//  10 start of a net turn    2
//  11 hand over crew        12: as 4
//  12 the server's walk     18 + 2 * count: u16 count at 2, u32 unit at 4, u16 end at 8 (0 still
//                              on its way, 1 at rest), u16 the cell it holds at 10, i16 its move
//                              points at 12, i32 its fuel at 14, then count u16 cells at 18
// The hit record is i32 power[7] at 12 and i32 hit_percent[7] at 40. The shot word says what the
// server's record is: 0 a player's order, 1 the server's opportunity shot, 2 an air strike the
// server's aircraft has landed (kinds 1 and 2: attacker the aircraft, the unit or item it hit).
// Only the server says 1 or 2; a client's record saying either is refused. An opportunity shot
// (kind 1, shot 1) is 80 bytes: after the hit record it says how the shot ended on the server:
//   68 u16 end (0 the target goes on, 1 it stopped, 2 it was destroyed), 70 u16 the cell the
//   target held on the field at the shot (where its wreck lies), 72 u16 the cell it comes to rest
//   on, 74 i16 its move points, 76 i32 its fuel (both after the shot, before the step into the
//   rest cell is paid). A station reading only the first 68 bytes sees a plain shot.
//
// The walk record is the server's alone: what a unit's move does on its way (the items it collects
// and what they set off, the aims it reaches, the cell it holds) is done where the server's unit
// did it. The server sends the cells its unit entered before any other record and once the unit
// is at rest; a client's own walk only shows the motion, does on the way only what these records
// say, and at rest stands where the server's unit stands, with its move points and fuel.
//
// Game thread only.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "hit.h"
#include "kelbase.h"

class ONGAME;
class UNIT;
class ITEM_BASE;
class GAME_OBJ;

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
    NETCMD_WALK = 12,
    NETCMD_KINDS = 13,
};

// Record sizes in bytes.
enum : uint16_t {
    NETCMD_SIZE_BARE = 2,      // kinds 6 and 10
    NETCMD_SIZE_PAIR = 12,     // kinds 0, 4, 5, 9 and 11
    NETCMD_SIZE_EQUIP = 16,    // kind 8
    NETCMD_SIZE_FIRE = 68,     // kinds 1, 2, 3 and 7
    NETCMD_SIZE_OPFIRE_SHOT = 80,   // kind 1 carrying the server's opportunity shot
    NETCMD_SIZE_WALK = 18,          // kind 12 without its cells
    NETCMD_MAX_SIZE = 80,
};

// The shot word of kinds 1 and 2.
enum : uint16_t { NETCMD_SHOT_ORDER = 0, NETCMD_SHOT_OPPORTUNITY = 1, NETCMD_SHOT_LANDING = 2 };
// How the server's opportunity shot ended for its target.
enum : uint16_t { NETCMD_END_GOES_ON = 0, NETCMD_END_STOPPED = 1, NETCMD_END_DESTROYED = 2 };
// A cell the outcome does not name (an air target has none).
enum : uint16_t { NETCMD_NO_CELL = 0xFFFF };
// The most cells one walk record names (a longer walk is sent in several), and the most walks the
// server keeps open at once.
enum : uint16_t { NETCMD_WALK_MAX_CELLS = 24, NETCMD_MAX_WALKS = 64 };
// The end word of a walk record.
enum : uint16_t { NETCMD_WALK_ON_ITS_WAY = 0, NETCMD_WALK_AT_REST = 1 };

// What the server's opportunity shot did to its target, as every station must repeat it.
struct NETCMD_OUTCOME {
    uint16_t end = NETCMD_END_GOES_ON;
    int32_t cell = -1;   // the field cell the target held at the shot, -1 none
    int32_t rest = -1;   // the cell it comes to rest on, -1 none
    int16_t moves = 0;
    int32_t fuel = 0;
};

// Records held back until every unit is at rest (more are refused). One player's orders may
// take no more than their share, so that one flooding station never crowds out another's.
enum : size_t { NETCMD_MAX_HELD = 1024, NETCMD_MAX_HELD_PER_PLAYER = 128 };
// What COMMAND::ExecuteNetCMD and the senders return for a record that waits until all is at rest
// (NETCMD_HELD), or that would have to wait when no more can be held (NETCMD_HELD_FULL).
enum : int16_t { NETCMD_HELD = 1, NETCMD_HELD_FULL = -2 };

// Target cells of a move: the 32 x 32 cells of the battlefield.
enum : uint32_t { NETCMD_FIELD_CELLS = 1024 };

// The size of a record of the kind; 0 for a kind that does not exist.
uint16_t NetCMD_Size(uint16_t kind);

// A record as built for sending: its bytes and how many of them it has. Made by the builders with
// the tracked allocator; the caller deletes it.
struct NetCMD {
    uint16_t size = 0;
    uint8_t bytes[NETCMD_MAX_SIZE] = {};
    uint16_t GetKind() const;
};

// Builders; null when no memory is left (nothing logged).
NetCMD* CreateNetCMD_Move(uint32_t unitTag, uint32_t cell);
// Kind 1, or 3 when air is not 0. The hit record is copied whole (null sends zeros).
NetCMD* CreateNetCMD_Fire(uint32_t attackerTag, uint32_t targetTag, int16_t air, const HIT_RECORD* hit);
// The server's opportunity shot with how it ended (kind 1, shot 1, 80 bytes).
NetCMD* CreateNetCMD_OpportunityShot(uint32_t attackerTag, uint32_t targetTag, const HIT_RECORD* hit,
                                     const NETCMD_OUTCOME& outcome);
// Kind 2, or 7 when air is not 0.
NetCMD* CreateNetCMD_FireAtItem(uint32_t unitTag, uint32_t itemTag, int16_t air, const HIT_RECORD* hit);
// Kind 4; the crew hand-over sends it as kind 11.
NetCMD* CreateNetCMD_Crew(uint32_t unitTag, uint32_t otherTag);
NetCMD* CreateNetCMD_Opfire(uint32_t unitTag, uint16_t on);
NetCMD* CreateNetCMD_NextTurn();
NetCMD* CreateNetCMD_EquipItem(uint32_t unitTag, uint32_t itemTag, uint16_t equip);
NetCMD* CreateNetCMD_UseItem(uint32_t unitTag, uint32_t itemTag);
// The server's walk: the cells the unit entered (at most NETCMD_WALK_MAX_CELLS are written), and
// where it stands, its move points and fuel (kind 12).
NetCMD* CreateNetCMD_Walk(uint32_t unitTag, const uint16_t* cells, uint16_t count, uint16_t end, int32_t cell,
                          int16_t moves, int32_t fuel);

// A record turned back into objects (made by the converters, deleted by COMMAND::ExecuteNetCMD).
// Which fields a kind fills: 0 unit, cell; 1 and 3 unit (the attacker), other (the target), hit;
// 2 and 7 unit, item, hit; 4 and 11 unit, other; 5 unit, flag (on); 8 unit, item, flag (equip);
// 9 unit, item; 12 unit, walk, flag (end), cell (where it stands), outcome.moves and .fuel.
struct NetCMD_Converted {
    UNIT* unit = nullptr;
    UNIT* other = nullptr;
    ITEM_BASE* item = nullptr;
    uint32_t cell = 0;
    uint16_t flag = 0;
    HIT_RECORD hit = {};
    uint16_t shot = NETCMD_SHOT_ORDER;   // kinds 1 and 2: the shot word
    NETCMD_OUTCOME outcome;               // kind 1 with shot 1
    uint16_t walkCount = 0;               // kind 12: the cells entered, in order
    uint16_t walk[NETCMD_WALK_MAX_CELLS] = {};
};

// Converters: the objects the record's tags name (through the global game data's look-ups).
// Null, and the record is dropped, when the record is shorter than its kind, is of another kind,
// names a unit or item that does not exist here, has a target cell off the field or a hit record
// no weapon can roll, or is an opportunity shot without its whole outcome.
NetCMD_Converted* ConvertNetCMD_Move(const uint8_t* record, size_t size);
NetCMD_Converted* ConvertNetCMD_Fire(const uint8_t* record, size_t size);         // kinds 1 and 3
NetCMD_Converted* ConvertNetCMD_FireAtItem(const uint8_t* record, size_t size);   // kinds 2 and 7
NetCMD_Converted* ConvertNetCMD_Crew(const uint8_t* record, size_t size);         // kinds 4 and 11
NetCMD_Converted* ConvertNetCMD_Opfire(const uint8_t* record, size_t size);
NetCMD_Converted* ConvertNetCMD_EquipItem(const uint8_t* record, size_t size);
NetCMD_Converted* ConvertNetCMD_UseItem(const uint8_t* record, size_t size);
NetCMD_Converted* ConvertNetCMD_Walk(const uint8_t* record, size_t size);

// The whole check of a received record: its kind and length, the converter of its kind, and for a
// client's record (sender >= 0: the client's player index; -1: a trusted record) that the acting
// unit is that player's, that the kind is not 6, 10 or 12 and that it says no shot word of the server. 0 with the kind and the converted record
// (null for kinds 6 and 10; the caller deletes it), or -1 when the record is refused.
int16_t DecodeNetCMD(const uint8_t* record, size_t size, int16_t sender, uint16_t* kind, NetCMD_Converted** converted);

// 1 when every power of the hit record lies between 0 and the most any weapon can roll and every
// hit percent within what the damage step writes.
int16_t NetCMD_HitInRange(const HIT_RECORD* hit);

// Writes the warning that an order was not carried out to the game log: its kind, the player whose
// order it was (-1: the server's word), the acting unit's tag and its goal (the target cell of a
// move, the other unit's or the item's tag, the switch of opportunity fire).
void NetCMD_LogNotCarriedOut(const char* where, int16_t player, const uint8_t* record, size_t size);

// Where SendNetCMD hands its bytes while the network layer cannot take them (tests capture the
// records with it): the hook's result is the send result.
typedef int16_t (*NETCMD_SEND_HOOK)(const uint8_t* record, size_t size);

class COMMAND : public INITFLAG_BASE {
public:
    COMMAND(ONGAME* ongame, uint16_t networkGame);
    ~COMMAND();
    COMMAND(const COMMAND&) = delete;
    COMMAND& operator=(const COMMAND&) = delete;

    // Record builders from the objects' tags; null without an object or without memory.
    NetCMD* CreateNetCMD_MoveFromUnit(UNIT* unit, uint32_t cell);
    NetCMD* CreateNetCMD_FireFromUnits(UNIT* attacker, UNIT* target, int16_t air, const HIT_RECORD* hit);
    NetCMD* CreateNetCMD_FireAtItemFromObjects(UNIT* unit, ITEM_BASE* item, int16_t air, const HIT_RECORD* hit);
    NetCMD* CreateNetCMD_CrewFromUnits(UNIT* unit, UNIT* other);
    NetCMD* CreateNetCMD_OpfireFromUnit(UNIT* unit, uint16_t on);
    NetCMD* CreateNetCMD_EquipItemFromObjects(UNIT* unit, ITEM_BASE* item, uint16_t equip);
    NetCMD* CreateNetCMD_UseItemFromObjects(UNIT* unit, ITEM_BASE* item);

    // Senders: 0 without doing anything when this is not a network game; otherwise the send
    // result, -1 when the record cannot be built. On the server, while a unit is on its way or
    // records are held, the local player's order is held instead (NETCMD_HELD; NETCMD_HELD_FULL
    // when it cannot be): it is checked as a client's record would be, carried out and sent on
    // once all is at rest, so that every station carries it out on the same battlefield. The
    // order's handler then stops as a client's does. The server's opportunity shots, which
    // belong to the move under way, are sent at once.
    int16_t SendNetCMD_Move(UNIT* unit, uint32_t cell);
    int16_t SendNetCMD_Fire(UNIT* attacker, UNIT* target, int16_t air, const HIT_RECORD* hit);
    // The server's opportunity shot once it was fired here, with how it ended; and the landing of
    // its aircraft's strike on a unit or an item. Both belong to the motion under way and are sent
    // at once.
    int16_t SendNetCMD_OpportunityShot(uint32_t attackerTag, uint32_t targetTag, const HIT_RECORD* hit,
                                       const NETCMD_OUTCOME& outcome);
    int16_t SendNetCMD_StrikeLanding(UNIT* airUnit, GAME_OBJ* target, const HIT_RECORD* hit);
    int16_t SendNetCMD_FireAtItem(UNIT* unit, ITEM_BASE* item, int16_t air, const HIT_RECORD* hit);
    int16_t SendNetCMD_TakeOver(UNIT* unit, UNIT* other);
    int16_t SendNetCMD_CrewTransfer(UNIT* unit, UNIT* other);
    int16_t SendNetCMD_Opfire(UNIT* unit, uint16_t on);
    int16_t SendNetCMD_UseItem(UNIT* unit, ITEM_BASE* item);
    int16_t SendNetCMD_EquipItem(UNIT* unit, ITEM_BASE* item, uint16_t equip);
    int16_t SendNetCMD_NextTurn();
    // Sends the record's bytes to the other stations as game data: 0, or -1 when it could not.
    // The server first sends what its units' walks did since its last record.
    int16_t SendNetCMD(const uint8_t* record, size_t size);
    // The server: its unit's walk entered the cell (kept for the next walk record).
    void WalkEntered(UNIT* unit, int32_t cell);
    // The server: the walk records of every open walk (all: also of units still on their way).
    void SendWalks(bool all);
    // Replaces the send hook (null: none); returns the one it replaced.
    static NETCMD_SEND_HOOK SetSendHook(NETCMD_SEND_HOOK hook);

    // A received record (or one of the computer opponent's), carried out as not local. sender is
    // the player index of the client it came from when this station is the server, and -1 for
    // records this station trusts (its own computer opponent's, the server's copy on a client).
    // A client's record may act only with that client's own units, only before its player has
    // reported ready, and never ends or starts a turn (kinds 6 and 10). 0 when it was carried
    // out, -1 when refused (nothing runs then, and on the server the client's player is told).
    //
    // In a network game a record runs only on a battlefield at rest, the one the server carried
    // it out on: a move names only its goal, and each station finds the path again on its own
    // field. While a unit is on its way here every record is held, and so is every record after
    // a held one, in order; RunHeld carries them out once all is at rest (NETCMD_HELD). The
    // server checks a held client's record then, and sends it on to the stations once it ran. The
    // records that do not wait for rest are the server's opportunity shot (a shot by a unit in
    // opportunity fire), which belongs to the move under way and stops its target where the
    // server's did, and the server's walk record, which says what the move under way did. A record that would have to be held beyond NETCMD_MAX_HELD is dropped with
    // NETCMD_HELD_FULL (a client then no longer matches the server; a client's record is
    // refused); so is a player's order beyond NETCMD_MAX_HELD_PER_PLAYER of its own held. On a single station only a start of a turn waits (none comes there).
    int16_t ExecuteNetCMD(const uint8_t* record, size_t size, int16_t sender);
    // Carries out the held records up to one that must still wait. Every tick; the server first
    // ends the walks of its units that have come to rest.
    void RunHeld();
    size_t HeldCount() const { return m_held.size(); }

    // Runs a converted record through the in-game screen's order handler of its kind; kinds 13
    // and above do nothing. On a single station the view is then centred on the unit the order
    // concerns, which becomes the selection. 0, or -1 when nothing could run.
    int16_t Execute(uint16_t kind, NetCMD_Converted* converted, int16_t local);

    // The shot word of a fire record (kinds 1 and 2); NETCMD_SHOT_ORDER for every other record.
    static uint16_t ShotWord(const uint8_t* record, size_t size);
    uint16_t IsNetworkGame() const { return m_network; }
    // An order handler refused the order Execute is running: in a network game it counts as not
    // carried out, so the server passes it on to no other station and tells its player.
    void MarkFailed() { m_failed = true; }

private:
    struct HeldRecord {
        NetCMD record;
        int16_t sender;
        bool sendOn;   // the server sends it to the stations once it ran here
    };
    struct Walk {
        uint32_t tag = 0;
        uint16_t count = 0;
        uint16_t cells[NETCMD_WALK_MAX_CELLS] = {};
        int32_t cell = -1;   // the last cell entered
    };
    bool IsServer() const;
    int16_t SendBytes(const uint8_t* record, size_t size);
    // Sends the walk's record; true when the walk has ended (its unit at rest or gone).
    bool SendWalk(Walk& walk);
    int16_t SendRecord(NetCMD* record);
    int16_t Hold(const uint8_t* record, size_t size, int16_t sender, bool sendOn);
    int16_t Run(const uint8_t* record, size_t size, int16_t sender, bool sendOn);
    bool MustWait(const uint8_t* record, size_t size, int16_t sender) const;
    // A refused or failed order of a player (-1: the server's word): logged, and the player told.
    void NotCarriedOut(int16_t player, const uint8_t* record, size_t size);

    ONGAME* m_ongame;
    uint16_t m_network;
    std::deque<HeldRecord> m_held;
    std::vector<Walk> m_walks;   // the server's open walks, at most NETCMD_MAX_WALKS
    bool m_failed = false;   // the order Execute ran last could not be carried out
};
