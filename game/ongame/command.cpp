#include "command.h"

#include <algorithm>

#include "action.h"
#include "blmem.h"
#include "globdata.h"
#include "item.h"
#include "lebytes.h"
#include "netlink.h"
#include "logsys.h"
#include "ongame.h"
#include "select.h"
#include "skplayer.h"
#include "unit.h"
#include "unittype.h"
#include "unitview.h"

namespace {

// Offsets within a record.
enum : size_t {
    AT_KIND = 0,
    AT_SHOT = 2,     // the shot word of kinds 1 and 2
    AT_FIRST = 4,    // the acting unit's tag
    AT_SECOND = 8,   // the other object's tag, the cell, or the opportunity-fire switch
    AT_EQUIP = 12,
    AT_POWER = 12,
    AT_PERCENT = 40,
    AT_END = 68,     // how the server's opportunity shot ended
    AT_CELL = 70,
    AT_REST = 72,
    AT_MOVES = 74,
    AT_FUEL = 76,
    // The walk record.
    AT_WALK_COUNT = 2,
    AT_WALK_END = 8,
    AT_WALK_CELL = 10,
    AT_WALK_MOVES = 12,
    AT_WALK_FUEL = 14,
    AT_WALK_CELLS = 18,
};

uint16_t CellWord(int32_t cell)
{
    return (cell >= 0 && cell < int32_t(NETCMD_FIELD_CELLS)) ? uint16_t(cell) : uint16_t(NETCMD_NO_CELL);
}

// A cell word of an outcome: a cell of the field or none (-1); false for anything else.
bool ReadCell(const uint8_t* at, int32_t* cell)
{
    const uint16_t word = le::U16(at);
    *cell = word == NETCMD_NO_CELL ? -1 : int32_t(word);
    return word == NETCMD_NO_CELL || word < NETCMD_FIELD_CELLS;
}

// The outcome of the server's opportunity shot; false when the record is too short for it or
// says something no shot can end with.
bool ReadOutcome(const uint8_t* record, size_t size, NETCMD_OUTCOME* outcome)
{
    if (size < NETCMD_SIZE_OPFIRE_SHOT)
        return false;
    outcome->end = le::U16(record + AT_END);
    outcome->moves = le::I16(record + AT_MOVES);
    outcome->fuel = le::I32(record + AT_FUEL);
    if (outcome->end > NETCMD_END_DESTROYED || outcome->moves < 0 || outcome->fuel < 0)
        return false;
    if (!ReadCell(record + AT_CELL, &outcome->cell) || !ReadCell(record + AT_REST, &outcome->rest))
        return false;
    // A ground target that stops or is destroyed must say where.
    if (outcome->end == NETCMD_END_STOPPED && (outcome->cell < 0 || outcome->rest < 0))
        return false;
    return outcome->end != NETCMD_END_DESTROYED || outcome->cell >= 0 || outcome->rest < 0;
}

NETCMD_SEND_HOOK g_sendHook = nullptr;

// The length of the record itself, however many bytes came with it: an opportunity shot and a
// walk are longer than their kind's least size; 0 when the bytes hold no whole record.
size_t OwnLength(const uint8_t* record, size_t size)
{
    if (record == nullptr || size < NETCMD_SIZE_BARE)
        return 0;
    const uint16_t kind = le::U16(record + AT_KIND);
    size_t length = NetCMD_Size(kind);
    if (kind == NETCMD_FIRE && COMMAND::ShotWord(record, size) == NETCMD_SHOT_OPPORTUNITY)
        length = NETCMD_SIZE_OPFIRE_SHOT;
    else if (kind == NETCMD_WALK && size >= NETCMD_SIZE_WALK)
        length = size_t(NETCMD_SIZE_WALK) + 2u * std::min<size_t>(le::U16(record + AT_WALK_COUNT), NETCMD_WALK_MAX_CELLS);
    return (length != 0 && length <= size) ? length : 0;
}

NetCMD* NewRecord(uint16_t kind)
{
    NetCMD* record = KNEW NetCMD;
    if (record == nullptr)
        return nullptr;
    record->size = NetCMD_Size(kind);
    le::PutU16(record->bytes + AT_KIND, kind);
    return record;
}

NetCMD* NewPairRecord(uint16_t kind, uint32_t first, uint32_t second)
{
    NetCMD* record = NewRecord(kind);
    if (record == nullptr)
        return nullptr;
    le::PutU32(record->bytes + AT_FIRST, first);
    le::PutU32(record->bytes + AT_SECOND, second);
    return record;
}

NetCMD* NewFireRecord(uint16_t kind, uint32_t first, uint32_t second, const HIT_RECORD* hit)
{
    NetCMD* record = NewPairRecord(kind, first, second);
    if (record == nullptr || hit == nullptr)
        return record;
    for (int k = 0; k < DAMAGE_CATEGORIES; ++k) {
        le::PutI32(record->bytes + AT_POWER + 4 * k, hit->power[k]);
        le::PutI32(record->bytes + AT_PERCENT + 4 * k, hit->hit_percent[k]);
    }
    return record;
}

// The record is at least as long as its kind needs and of one of the kinds the converter reads.
bool Fits(const uint8_t* record, size_t size, uint16_t kindA, uint16_t kindB)
{
    if (record == nullptr || size < NETCMD_SIZE_BARE)
        return false;
    const uint16_t kind = le::U16(record + AT_KIND);
    return (kind == kindA || kind == kindB) && size >= NetCMD_Size(kind);
}

UNIT* FindUnit(uint32_t tag) { return GlobalData ? GlobalData->FindUnit(tag) : nullptr; }
ITEM_BASE* FindItem(uint32_t tag) { return GlobalData ? GlobalData->FindItem(tag) : nullptr; }

// A walk has ended when its view has no step under way and no path left: on arriving in a cell
// the view is idle for a moment with the rest of its path still to go.
bool AtRest(GROUND_OBJECT* view)
{
    return view->GetState() == GROUND_IDLE && !view->IsMoving() && view->GetPathRequest() == nullptr;
}

// The hit record a fire record carries; false when no weapon can roll it.
bool ReadHit(const uint8_t* record, HIT_RECORD* hit)
{
    for (int k = 0; k < DAMAGE_CATEGORIES; ++k) {
        hit->power[k] = le::I32(record + AT_POWER + 4 * k);
        hit->hit_percent[k] = le::I32(record + AT_PERCENT + 4 * k);
    }
    return NetCMD_HitInRange(hit) != 0;
}

// The converted order with the objects it names; null without memory.
NetCMD_Converted* NewConverted(UNIT* unit, UNIT* other, ITEM_BASE* item)
{
    NetCMD_Converted* c = KNEW NetCMD_Converted;
    if (c == nullptr)
        return nullptr;
    c->unit = unit;
    c->other = other;
    c->item = item;
    return c;
}

// The most a weapon of the table can roll in one category: its power at the category's hit
// percent, raised by up to a fifth (the roll's spread).
struct HitLimits {
    int32_t power = 0;
    int32_t percent = 100;
};
HitLimits ComputeHitLimits()
{
    HitLimits limits;
    for (const WEAPONINFO_ENTRY& row : WEAPONINFO_TABLE)
        for (int k = 0; k < DAMAGE_CATEGORIES; ++k) {
            const int64_t p = static_cast<int64_t>(static_cast<double>(row.power) / 100.0 * row.hitPercent[k]);
            limits.power = static_cast<int32_t>(std::max<int64_t>(limits.power, p + p / 5));
        }
    // A drained supply (fuel, ammunition) records the weapon's hit percent; every other category
    // records a loss of a remaining percent, within -100..100.
    for (const WEAPONINFO_ENTRY& row : WEAPONINFO_TABLE)
        for (int k : {DAMAGE_SPRIT, DAMAGE_MUN})
            limits.percent = std::max<int32_t>(limits.percent, row.hitPercent[k]);
    return limits;
}

// The unit whose owner a client's record must be: the one that acts.
bool OwnedBy(UNIT* unit, int16_t player)
{
    return unit != nullptr && unit->GetOwner() != nullptr && unit->GetOwner()->GetIndex() == static_cast<uint16_t>(player);
}

} // namespace

uint16_t NetCMD_Size(uint16_t kind)
{
    switch (kind) {
    case NETCMD_NEXTTURN:
    case NETCMD_STARTTURN:
        return NETCMD_SIZE_BARE;
    case NETCMD_MOVE:
    case NETCMD_TAKEOVER:
    case NETCMD_OPFIRE:
    case NETCMD_USEITEM:
    case NETCMD_CREWTRANSFER:
        return NETCMD_SIZE_PAIR;
    case NETCMD_EQUIP:
        return NETCMD_SIZE_EQUIP;
    case NETCMD_FIRE:
    case NETCMD_FIREATITEM:
    case NETCMD_AIRSTRIKE:
    case NETCMD_AIRSTRIKEATITEM:
        return NETCMD_SIZE_FIRE;
    case NETCMD_WALK:
        return NETCMD_SIZE_WALK;
    default:
        return 0;
    }
}

uint16_t NetCMD::GetKind() const { return le::U16(bytes + AT_KIND); }

// ---- builders ------------------------------------------------------------------------------------

NetCMD* CreateNetCMD_Move(uint32_t unitTag, uint32_t cell) { return NewPairRecord(NETCMD_MOVE, unitTag, cell); }

NetCMD* CreateNetCMD_Fire(uint32_t attackerTag, uint32_t targetTag, int16_t air, const HIT_RECORD* hit)
{
    return NewFireRecord(air ? NETCMD_AIRSTRIKE : NETCMD_FIRE, attackerTag, targetTag, hit);
}

NetCMD* CreateNetCMD_OpportunityShot(uint32_t attackerTag, uint32_t targetTag, const HIT_RECORD* hit,
                                     const NETCMD_OUTCOME& outcome)
{
    NetCMD* record = NewFireRecord(NETCMD_FIRE, attackerTag, targetTag, hit);
    if (record == nullptr)
        return nullptr;
    record->size = NETCMD_SIZE_OPFIRE_SHOT;
    le::PutU16(record->bytes + AT_SHOT, NETCMD_SHOT_OPPORTUNITY);
    le::PutU16(record->bytes + AT_END, outcome.end);
    le::PutU16(record->bytes + AT_CELL, CellWord(outcome.cell));
    le::PutU16(record->bytes + AT_REST, CellWord(outcome.rest));
    le::PutI16(record->bytes + AT_MOVES, outcome.moves);
    le::PutI32(record->bytes + AT_FUEL, outcome.fuel);
    return record;
}

NetCMD* CreateNetCMD_FireAtItem(uint32_t unitTag, uint32_t itemTag, int16_t air, const HIT_RECORD* hit)
{
    return NewFireRecord(air ? NETCMD_AIRSTRIKEATITEM : NETCMD_FIREATITEM, unitTag, itemTag, hit);
}

NetCMD* CreateNetCMD_Crew(uint32_t unitTag, uint32_t otherTag) { return NewPairRecord(NETCMD_TAKEOVER, unitTag, otherTag); }

NetCMD* CreateNetCMD_Opfire(uint32_t unitTag, uint16_t on)
{
    NetCMD* record = NewPairRecord(NETCMD_OPFIRE, unitTag, 0);
    if (record != nullptr)
        le::PutU16(record->bytes + AT_SECOND, on);
    return record;
}

NetCMD* CreateNetCMD_NextTurn() { return NewRecord(NETCMD_NEXTTURN); }

NetCMD* CreateNetCMD_EquipItem(uint32_t unitTag, uint32_t itemTag, uint16_t equip)
{
    NetCMD* record = NewPairRecord(NETCMD_EQUIP, unitTag, itemTag);
    if (record != nullptr)
        le::PutU16(record->bytes + AT_EQUIP, equip);
    return record;
}

NetCMD* CreateNetCMD_UseItem(uint32_t unitTag, uint32_t itemTag) { return NewPairRecord(NETCMD_USEITEM, unitTag, itemTag); }

NetCMD* CreateNetCMD_Walk(uint32_t unitTag, const uint16_t* cells, uint16_t count, uint16_t end, int32_t cell,
                          int16_t moves, int32_t fuel)
{
    NetCMD* record = NewRecord(NETCMD_WALK);
    if (record == nullptr)
        return nullptr;
    if (cells == nullptr)
        count = 0;
    count = std::min<uint16_t>(count, NETCMD_WALK_MAX_CELLS);
    le::PutU16(record->bytes + AT_WALK_COUNT, count);
    le::PutU32(record->bytes + AT_FIRST, unitTag);
    le::PutU16(record->bytes + AT_WALK_END, end);
    le::PutU16(record->bytes + AT_WALK_CELL, CellWord(cell));
    le::PutI16(record->bytes + AT_WALK_MOVES, moves);
    le::PutI32(record->bytes + AT_WALK_FUEL, fuel);
    for (uint16_t i = 0; i < count; ++i)
        le::PutU16(record->bytes + AT_WALK_CELLS + 2 * i, cells[i]);
    record->size = static_cast<uint16_t>(NETCMD_SIZE_WALK + 2 * count);
    return record;
}

// ---- converters ----------------------------------------------------------------------------------

int16_t NetCMD_HitInRange(const HIT_RECORD* hit)
{
    static const HitLimits limits = ComputeHitLimits();
    if (hit == nullptr)
        return 0;
    for (int k = 0; k < DAMAGE_CATEGORIES; ++k) {
        if (hit->power[k] < 0 || hit->power[k] > limits.power)
            return 0;
        if (hit->hit_percent[k] < -100 || hit->hit_percent[k] > limits.percent)
            return 0;
    }
    return 1;
}

NetCMD_Converted* ConvertNetCMD_Move(const uint8_t* record, size_t size)
{
    if (!Fits(record, size, NETCMD_MOVE, NETCMD_MOVE))
        return nullptr;
    const uint32_t cell = le::U32(record + AT_SECOND);
    if (cell >= NETCMD_FIELD_CELLS)
        return nullptr;
    UNIT* unit = FindUnit(le::U32(record + AT_FIRST));
    // Only a unit standing on the map has a view to move.
    if (unit == nullptr || unit->GetView() == nullptr)
        return nullptr;
    NetCMD_Converted* c = NewConverted(unit, nullptr, nullptr);
    if (c != nullptr)
        c->cell = cell;
    return c;
}

NetCMD_Converted* ConvertNetCMD_Fire(const uint8_t* record, size_t size)
{
    if (!Fits(record, size, NETCMD_FIRE, NETCMD_AIRSTRIKE))
        return nullptr;
    HIT_RECORD hit;
    if (!ReadHit(record, &hit))
        return nullptr;
    UNIT* unit = FindUnit(le::U32(record + AT_FIRST));
    UNIT* target = FindUnit(le::U32(record + AT_SECOND));
    if (unit == nullptr || target == nullptr)
        return nullptr;
    const uint16_t shot = COMMAND::ShotWord(record, size);
    NETCMD_OUTCOME outcome;
    if (shot == NETCMD_SHOT_OPPORTUNITY && !ReadOutcome(record, size, &outcome))
        return nullptr;
    NetCMD_Converted* c = NewConverted(unit, target, nullptr);
    if (c != nullptr) {
        c->hit = hit;
        c->shot = shot;
        c->outcome = outcome;
    }
    return c;
}

NetCMD_Converted* ConvertNetCMD_FireAtItem(const uint8_t* record, size_t size)
{
    if (!Fits(record, size, NETCMD_FIREATITEM, NETCMD_AIRSTRIKEATITEM))
        return nullptr;
    HIT_RECORD hit;
    if (!ReadHit(record, &hit))
        return nullptr;
    UNIT* unit = FindUnit(le::U32(record + AT_FIRST));
    ITEM_BASE* item = FindItem(le::U32(record + AT_SECOND));
    if (unit == nullptr || item == nullptr)
        return nullptr;
    NetCMD_Converted* c = NewConverted(unit, nullptr, item);
    if (c != nullptr) {
        c->hit = hit;
        c->shot = COMMAND::ShotWord(record, size);
    }
    return c;
}

NetCMD_Converted* ConvertNetCMD_Crew(const uint8_t* record, size_t size)
{
    if (!Fits(record, size, NETCMD_TAKEOVER, NETCMD_CREWTRANSFER))
        return nullptr;
    UNIT* unit = FindUnit(le::U32(record + AT_FIRST));
    UNIT* other = FindUnit(le::U32(record + AT_SECOND));
    if (unit == nullptr || other == nullptr)
        return nullptr;
    return NewConverted(unit, other, nullptr);
}

NetCMD_Converted* ConvertNetCMD_Opfire(const uint8_t* record, size_t size)
{
    if (!Fits(record, size, NETCMD_OPFIRE, NETCMD_OPFIRE))
        return nullptr;
    UNIT* unit = FindUnit(le::U32(record + AT_FIRST));
    if (unit == nullptr)
        return nullptr;
    NetCMD_Converted* c = NewConverted(unit, nullptr, nullptr);
    if (c != nullptr)
        c->flag = le::U16(record + AT_SECOND);
    return c;
}

NetCMD_Converted* ConvertNetCMD_EquipItem(const uint8_t* record, size_t size)
{
    if (!Fits(record, size, NETCMD_EQUIP, NETCMD_EQUIP))
        return nullptr;
    const uint32_t unitTag = le::U32(record + AT_FIRST);
    const uint32_t itemTag = le::U32(record + AT_SECOND);
    UNIT* unit = FindUnit(unitTag);
    if (unit == nullptr) {
        LOG_Write(nullptr, LOG_WARNING, "ConvertNetCMD_EquipItem: Unit %ld not found !", static_cast<long>(unitTag));
        return nullptr;
    }
    ITEM_BASE* item = FindItem(itemTag);
    if (item == nullptr) {
        LOG_Write(nullptr, LOG_WARNING, "ConvertNetCMD_EquipItem: Item %ld not found !", static_cast<long>(itemTag));
        return nullptr;
    }
    NetCMD_Converted* c = NewConverted(unit, nullptr, item);
    if (c != nullptr)
        c->flag = le::U16(record + AT_EQUIP);
    return c;
}

NetCMD_Converted* ConvertNetCMD_UseItem(const uint8_t* record, size_t size)
{
    if (!Fits(record, size, NETCMD_USEITEM, NETCMD_USEITEM))
        return nullptr;
    UNIT* unit = FindUnit(le::U32(record + AT_FIRST));
    ITEM_BASE* item = FindItem(le::U32(record + AT_SECOND));
    if (unit == nullptr || item == nullptr)
        return nullptr;
    return NewConverted(unit, nullptr, item);
}

NetCMD_Converted* ConvertNetCMD_Walk(const uint8_t* record, size_t size)
{
    if (!Fits(record, size, NETCMD_WALK, NETCMD_WALK))
        return nullptr;
    const uint16_t count = le::U16(record + AT_WALK_COUNT);
    if (count > NETCMD_WALK_MAX_CELLS || size < size_t(NETCMD_SIZE_WALK) + 2u * count)
        return nullptr;
    const uint16_t end = le::U16(record + AT_WALK_END);
    const uint16_t cell = le::U16(record + AT_WALK_CELL);
    const int16_t moves = le::I16(record + AT_WALK_MOVES);
    const int32_t fuel = le::I32(record + AT_WALK_FUEL);
    if (end > NETCMD_WALK_AT_REST || cell >= NETCMD_FIELD_CELLS || moves < 0 || fuel < 0)
        return nullptr;
    UNIT* unit = FindUnit(le::U32(record + AT_FIRST));
    // Only a unit standing on the map walks.
    if (unit == nullptr || unit->GetView() == nullptr)
        return nullptr;
    NetCMD_Converted* c = NewConverted(unit, nullptr, nullptr);
    if (c == nullptr)
        return nullptr;
    for (uint16_t i = 0; i < count; ++i) {
        c->walk[i] = le::U16(record + AT_WALK_CELLS + 2 * i);
        if (c->walk[i] >= NETCMD_FIELD_CELLS) {
            delete c;
            return nullptr;
        }
    }
    c->walkCount = count;
    c->flag = end;
    c->cell = cell;
    c->outcome.moves = moves;
    c->outcome.fuel = fuel;
    return c;
}

// ---- COMMAND -------------------------------------------------------------------------------------

COMMAND::COMMAND(ONGAME* ongame, uint16_t networkGame) : m_ongame(ongame), m_network(networkGame)
{
    SetInitialised();
}

COMMAND::~COMMAND() { ClearInitialised(); }

NetCMD* COMMAND::CreateNetCMD_MoveFromUnit(UNIT* unit, uint32_t cell)
{
    return unit ? CreateNetCMD_Move(unit->GetTag(), cell) : nullptr;
}

NetCMD* COMMAND::CreateNetCMD_FireFromUnits(UNIT* attacker, UNIT* target, int16_t air, const HIT_RECORD* hit)
{
    return (attacker && target) ? CreateNetCMD_Fire(attacker->GetTag(), target->GetTag(), air, hit) : nullptr;
}

NetCMD* COMMAND::CreateNetCMD_FireAtItemFromObjects(UNIT* unit, ITEM_BASE* item, int16_t air, const HIT_RECORD* hit)
{
    return (unit && item) ? CreateNetCMD_FireAtItem(unit->GetTag(), item->GetTag(), air, hit) : nullptr;
}

NetCMD* COMMAND::CreateNetCMD_CrewFromUnits(UNIT* unit, UNIT* other)
{
    return (unit && other) ? CreateNetCMD_Crew(unit->GetTag(), other->GetTag()) : nullptr;
}

NetCMD* COMMAND::CreateNetCMD_OpfireFromUnit(UNIT* unit, uint16_t on)
{
    return unit ? CreateNetCMD_Opfire(unit->GetTag(), on) : nullptr;
}

NetCMD* COMMAND::CreateNetCMD_EquipItemFromObjects(UNIT* unit, ITEM_BASE* item, uint16_t equip)
{
    return (unit && item) ? CreateNetCMD_EquipItem(unit->GetTag(), item->GetTag(), equip) : nullptr;
}

NetCMD* COMMAND::CreateNetCMD_UseItemFromObjects(UNIT* unit, ITEM_BASE* item)
{
    return (unit && item) ? CreateNetCMD_UseItem(unit->GetTag(), item->GetTag()) : nullptr;
}

int16_t COMMAND::SendRecord(NetCMD* record)
{
    if (record == nullptr)
        return -1;
    // The server's own order given while its battlefield is in motion waits for rest like any
    // client's: carried out now, it would meet another field than the clients' copies will.
    SK_PLAYER* local = m_ongame ? m_ongame->GetLocalPlayer() : nullptr;
    int16_t result = 0;
    if (m_network && local != nullptr && !m_ongame->WaitsForServer() &&
        ShotWord(record->bytes, record->size) == NETCMD_SHOT_ORDER &&
        (!m_held.empty() || MustWait(record->bytes, record->size, -1))) {
        const int16_t player = static_cast<int16_t>(local->GetIndex());
        result = Hold(record->bytes, record->size, player, true);
        if (result != NETCMD_HELD)
            NotCarriedOut(player, record->bytes, record->size);
    } else {
        result = SendNetCMD(record->bytes, record->size);
    }
    delete record;
    return result;
}

int16_t COMMAND::SendNetCMD_Move(UNIT* unit, uint32_t cell)
{
    return m_network ? SendRecord(CreateNetCMD_MoveFromUnit(unit, cell)) : 0;
}

int16_t COMMAND::SendNetCMD_Fire(UNIT* attacker, UNIT* target, int16_t air, const HIT_RECORD* hit)
{
    return m_network ? SendRecord(CreateNetCMD_FireFromUnits(attacker, target, air, hit)) : 0;
}

int16_t COMMAND::SendNetCMD_OpportunityShot(uint32_t attackerTag, uint32_t targetTag, const HIT_RECORD* hit,
                                            const NETCMD_OUTCOME& outcome)
{
    return m_network ? SendRecord(CreateNetCMD_OpportunityShot(attackerTag, targetTag, hit, outcome)) : 0;
}

int16_t COMMAND::SendNetCMD_StrikeLanding(UNIT* airUnit, GAME_OBJ* target, const HIT_RECORD* hit)
{
    if (!m_network || airUnit == nullptr || target == nullptr)
        return 0;
    NetCMD* record = nullptr;
    if (target->GetKind() == GAME_OBJ::KIND_UNIT)
        record = CreateNetCMD_Fire(airUnit->GetTag(), static_cast<UNIT*>(target)->GetTag(), 0, hit);
    else if (target->GetKind() == GAME_OBJ::KIND_ITEM)
        record = CreateNetCMD_FireAtItem(airUnit->GetTag(), static_cast<ITEM_BASE*>(target)->GetTag(), 0, hit);
    if (record != nullptr)
        le::PutU16(record->bytes + AT_SHOT, NETCMD_SHOT_LANDING);
    return SendRecord(record);
}

int16_t COMMAND::SendNetCMD_FireAtItem(UNIT* unit, ITEM_BASE* item, int16_t air, const HIT_RECORD* hit)
{
    return m_network ? SendRecord(CreateNetCMD_FireAtItemFromObjects(unit, item, air, hit)) : 0;
}

int16_t COMMAND::SendNetCMD_TakeOver(UNIT* unit, UNIT* other)
{
    return m_network ? SendRecord(CreateNetCMD_CrewFromUnits(unit, other)) : 0;
}

int16_t COMMAND::SendNetCMD_CrewTransfer(UNIT* unit, UNIT* other)
{
    if (!m_network)
        return 0;
    NetCMD* record = CreateNetCMD_CrewFromUnits(unit, other);
    if (record != nullptr)
        le::PutU16(record->bytes + AT_KIND, NETCMD_CREWTRANSFER);
    return SendRecord(record);
}

int16_t COMMAND::SendNetCMD_Opfire(UNIT* unit, uint16_t on)
{
    return m_network ? SendRecord(CreateNetCMD_OpfireFromUnit(unit, on)) : 0;
}

int16_t COMMAND::SendNetCMD_UseItem(UNIT* unit, ITEM_BASE* item)
{
    return m_network ? SendRecord(CreateNetCMD_UseItemFromObjects(unit, item)) : 0;
}

int16_t COMMAND::SendNetCMD_EquipItem(UNIT* unit, ITEM_BASE* item, uint16_t equip)
{
    return m_network ? SendRecord(CreateNetCMD_EquipItemFromObjects(unit, item, equip)) : 0;
}

int16_t COMMAND::SendNetCMD_NextTurn() { return m_network ? SendRecord(CreateNetCMD_NextTurn()) : 0; }

int16_t COMMAND::SendNetCMD(const uint8_t* record, size_t size)
{
    if (record == nullptr || size < NETCMD_SIZE_BARE)
        return -1;
    // What the walks did so far comes first: the record may stop or wreck a unit on its way, and
    // every station must have done on the way what the server's unit did before.
    if (IsServer())
        SendWalks(true);
    return SendBytes(record, size);
}

int16_t COMMAND::SendBytes(const uint8_t* record, size_t size)
{
    // The game's network layer plugs in here: pack the bytes as a game message of group 6, type
    // 0x200, and send it from the server to all users, or from a client to the server.
    if (g_sendHook != nullptr)
        return g_sendHook(record, size);
    return -1;
}

bool COMMAND::IsServer() const { return m_network && m_ongame != nullptr && !m_ongame->WaitsForServer(); }

void COMMAND::WalkEntered(UNIT* unit, int32_t cell)
{
    if (!IsServer() || unit == nullptr || cell < 0 || cell >= int32_t(NETCMD_FIELD_CELLS))
        return;
    const uint32_t tag = unit->GetTag();
    auto walk = std::find_if(m_walks.begin(), m_walks.end(), [tag](const Walk& w) { return w.tag == tag; });
    if (walk == m_walks.end()) {
        if (m_walks.size() >= NETCMD_MAX_WALKS)
            SendWalks(true);
        if (m_walks.size() >= NETCMD_MAX_WALKS)
            return;
        m_walks.push_back(Walk{});
        walk = m_walks.end() - 1;
        walk->tag = tag;
    }
    if (walk->count >= NETCMD_WALK_MAX_CELLS) {
        SendWalk(*walk);
        walk->count = 0;
    }
    walk->cells[walk->count++] = static_cast<uint16_t>(cell);
    walk->cell = cell;
}

bool COMMAND::SendWalk(Walk& walk)
{
    UNIT* unit = FindUnit(walk.tag);
    GROUND_OBJECT* view = unit ? unit->GetView() : nullptr;
    ACTION* action = unit ? unit->GetAction() : nullptr;
    const bool atRest = view != nullptr && action != nullptr && AtRest(view);
    // A walk that entered no cell since its last record and is still under way has nothing to say.
    if (walk.count == 0 && !atRest)
        return unit == nullptr;
    int32_t cell = walk.cell;
    int16_t moves = 0;
    int32_t fuel = 0;
    if (atRest) {
        cell = m_ongame->FieldCellOf(unit);
        moves = action->GetMovePoints();
        fuel = action->GetMotorPart()->GetFuel()->GetCurrent();
    }
    NetCMD* record = CreateNetCMD_Walk(walk.tag, walk.cells, walk.count,
                                       atRest ? NETCMD_WALK_AT_REST : NETCMD_WALK_ON_ITS_WAY, cell, moves, fuel);
    if (record != nullptr)
        SendBytes(record->bytes, record->size);
    delete record;
    return atRest || unit == nullptr;
}

void COMMAND::SendWalks(bool all)
{
    for (size_t i = 0; i < m_walks.size();) {
        Walk& walk = m_walks[i];
        UNIT* unit = FindUnit(walk.tag);
        GROUND_OBJECT* view = unit ? unit->GetView() : nullptr;
        const bool ended = view == nullptr || AtRest(view);
        if (!all && !ended) {
            ++i;
            continue;
        }
        if (SendWalk(walk)) {
            m_walks.erase(m_walks.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            walk.count = 0;
            ++i;
        }
    }
}

NETCMD_SEND_HOOK COMMAND::SetSendHook(NETCMD_SEND_HOOK hook)
{
    NETCMD_SEND_HOOK old = g_sendHook;
    g_sendHook = hook;
    return old;
}

// ---- executor ------------------------------------------------------------------------------------

int16_t DecodeNetCMD(const uint8_t* record, size_t size, int16_t sender, uint16_t* kind, NetCMD_Converted** converted)
{
    if (kind == nullptr || converted == nullptr)
        return -1;
    *converted = nullptr;
    if (record == nullptr || size < NETCMD_SIZE_BARE)
        return -1;
    *kind = le::U16(record + AT_KIND);
    const uint16_t needed = NetCMD_Size(*kind);
    if (needed == 0 || size < needed)
        return -1;

    NetCMD_Converted* c = nullptr;
    switch (*kind) {
    case NETCMD_MOVE:
        c = ConvertNetCMD_Move(record, size);
        break;
    case NETCMD_FIRE:
    case NETCMD_AIRSTRIKE:
        c = ConvertNetCMD_Fire(record, size);
        break;
    case NETCMD_FIREATITEM:
    case NETCMD_AIRSTRIKEATITEM:
        c = ConvertNetCMD_FireAtItem(record, size);
        break;
    case NETCMD_TAKEOVER:
    case NETCMD_CREWTRANSFER:
        c = ConvertNetCMD_Crew(record, size);
        break;
    case NETCMD_OPFIRE:
        c = ConvertNetCMD_Opfire(record, size);
        break;
    case NETCMD_EQUIP:
        c = ConvertNetCMD_EquipItem(record, size);
        break;
    case NETCMD_USEITEM:
        c = ConvertNetCMD_UseItem(record, size);
        break;
    case NETCMD_WALK:
        // Only the server's unit walks for every station.
        if (sender >= 0)
            return -1;
        c = ConvertNetCMD_Walk(record, size);
        break;
    case NETCMD_NEXTTURN:
    case NETCMD_STARTTURN:
        // Turns change only by the server's word: a client may not end or start one.
        return sender >= 0 ? -1 : 0;
    default:
        return -1;
    }
    if (c == nullptr)
        return -1;
    // Only the server's own motion makes opportunity shots and strike landings.
    if (sender >= 0 && (!OwnedBy(c->unit, sender) || c->shot != NETCMD_SHOT_ORDER)) {
        delete c;
        return -1;
    }
    *converted = c;
    return 0;
}

uint16_t COMMAND::ShotWord(const uint8_t* record, size_t size)
{
    if (record == nullptr || size < NETCMD_SIZE_FIRE)
        return NETCMD_SHOT_ORDER;
    const uint16_t kind = le::U16(record + AT_KIND);
    if (kind != NETCMD_FIRE && kind != NETCMD_FIREATITEM)
        return NETCMD_SHOT_ORDER;
    const uint16_t shot = le::U16(record + AT_SHOT);
    // An opportunity shot is fired at units only.
    if (shot == NETCMD_SHOT_LANDING || (shot == NETCMD_SHOT_OPPORTUNITY && kind == NETCMD_FIRE))
        return shot;
    return NETCMD_SHOT_ORDER;
}

bool COMMAND::MustWait(const uint8_t* record, size_t size, int16_t sender) const
{
    if (m_ongame == nullptr || record == nullptr || size < NETCMD_SIZE_BARE || !m_ongame->UnitOnItsWay())
        return false;
    // A single station carries out what it is given at once; only a start of a turn would wait
    // there (a step still under way would be charged to the new turn).
    if (!m_network)
        return le::U16(record + AT_KIND) == NETCMD_STARTTURN;
    // The server's shots and walk records belong to the move under way.
    return sender >= 0 ||
           (ShotWord(record, size) != NETCMD_SHOT_OPPORTUNITY && le::U16(record + AT_KIND) != NETCMD_WALK);
}

int16_t COMMAND::Hold(const uint8_t* record, size_t size, int16_t sender, bool sendOn)
{
    if (record == nullptr || size < NETCMD_SIZE_BARE)
        return -1;
    // Bytes beyond the longest record are no record's; the record itself is kept as it came.
    if (size > NETCMD_MAX_SIZE)
        size = OwnLength(record, size);
    if (size < NETCMD_SIZE_BARE)
        return -1;
    if (m_held.size() >= NETCMD_MAX_HELD)
        return NETCMD_HELD_FULL;
    if (sender >= 0 && std::count_if(m_held.begin(), m_held.end(), [sender](const HeldRecord& h) {
                           return h.sender == sender;
                       }) >= static_cast<std::ptrdiff_t>(NETCMD_MAX_HELD_PER_PLAYER))
        return NETCMD_HELD_FULL;
    HeldRecord held;
    held.record.size = static_cast<uint16_t>(size);
    std::copy(record, record + size, held.record.bytes);
    held.sender = sender;
    held.sendOn = sendOn;
    m_held.push_back(held);
    return NETCMD_HELD;
}

int16_t COMMAND::ExecuteNetCMD(const uint8_t* record, size_t size, int16_t sender)
{
    if (record == nullptr || size < NETCMD_SIZE_BARE)
        return -1;
    // A player that has handed in its turn gives no more orders in it, however long its earlier
    // ones wait here.
    if (sender >= 0 && (m_ongame == nullptr || !m_ongame->ClientMayAct(sender, le::U16(record + AT_KIND)))) {
        NotCarriedOut(sender, record, size);
        return -1;
    }
    // A client's order carried out now is passed on by the network layer: the stations must have
    // the end of every walk before it.
    if (sender >= 0 && IsServer())
        SendWalks(false);
    if (!m_held.empty() || MustWait(record, size, sender)) {
        const int16_t held = Hold(record, size, sender, sender >= 0);
        if (held != NETCMD_HELD && sender >= 0)
            NotCarriedOut(sender, record, size);
        return held;
    }
    return Run(record, size, sender, false);
}

void COMMAND::RunHeld()
{
    if (IsServer())
        SendWalks(false);
    while (!m_held.empty()) {
        const HeldRecord& front = m_held.front();
        if (MustWait(front.record.bytes, front.record.size, front.sender))
            return;
        const HeldRecord held = front;
        m_held.pop_front();
        Run(held.record.bytes, held.record.size, held.sender, held.sendOn);
    }
}

int16_t COMMAND::Run(const uint8_t* record, size_t size, int16_t sender, bool sendOn)
{
    uint16_t kind = 0;
    NetCMD_Converted* converted = nullptr;
    if (DecodeNetCMD(record, size, sender, &kind, &converted) != 0) {
        // The server's word for a unit that is gone here is dropped as it is everywhere.
        if (sender >= 0)
            NotCarriedOut(sender, record, size);
        return -1;
    }
    // A client's order must be one its user could have given here.
    if (sender >= 0 && (m_ongame == nullptr || !m_ongame->AcceptsClientRecord(sender, kind, converted))) {
        delete converted;
        NotCarriedOut(sender, record, size);
        return -1;
    }
    m_failed = false;
    const int16_t result = Execute(kind, converted, 0);
    delete converted;
    // A single station's orders (the computer opponent's) keep their old answer: the opponent
    // plans its next step from it. A client's order exists only in a network game.
    if (result != 0 || (m_failed && (m_network || sender >= 0))) {
        NotCarriedOut(sender, record, size);
        return -1;
    }
    if (sendOn)
        SendNetCMD(record, size);
    return 0;
}

void COMMAND::NotCarriedOut(int16_t player, const uint8_t* record, size_t size)
{
    NetCMD_LogNotCarriedOut("COMMAND", player, record, size);
    if (player >= 0 && m_ongame != nullptr)
        m_ongame->TellOrderRefused(player, record, size);
}

void NetCMD_LogNotCarriedOut(const char* where, int16_t player, const uint8_t* record, size_t size)
{
    if (record == nullptr || size < NETCMD_SIZE_BARE)
        return;
    const unsigned long unit = size >= AT_SECOND ? le::U32(record + AT_FIRST) : 0;
    const unsigned long goal = size >= AT_SECOND + 4 ? le::U32(record + AT_SECOND) : 0;
    LOG_Write(GameLog, LOG_WARNING, "%s: order of kind %d of player %d not carried out: unit %lu, goal %lu.",
              where ? where : "COMMAND", int(le::U16(record + AT_KIND)), int(player), unit, goal);
}

// The unit the player is shown after an order of the kind.
static UNIT* UnitToShow(uint16_t kind, const NetCMD_Converted* converted)
{
    switch (kind) {
    case NETCMD_NEXTTURN:
    case NETCMD_STARTTURN:
    case NETCMD_WALK:
        return nullptr;
    case NETCMD_AIRSTRIKE:
        return converted->other;
    case NETCMD_OPFIRE: {
        SK_PLAYER* current = GlobalData ? GlobalData->currentPlayer : nullptr;
        return (current != nullptr && current->IsComputer()) ? nullptr : converted->unit;
    }
    default:
        return converted->unit;
    }
}

int16_t COMMAND::Execute(uint16_t kind, NetCMD_Converted* converted, int16_t local)
{
    if (kind >= NETCMD_KINDS || m_ongame == nullptr)
        return -1;
    if (converted == nullptr && kind != NETCMD_NEXTTURN && kind != NETCMD_STARTTURN)
        return -1;
    // The server's walk is done as it says, never as this station's order.
    if (kind == NETCMD_WALK && local)
        return -1;

    // The unit to show afterwards is found again by its tag: the order may have destroyed it
    // (opportunity fire during a move, a shot that was answered).
    UNIT* shown = UnitToShow(kind, converted);
    const uint32_t shownTag = shown ? shown->GetTag() : 0;

    switch (kind) {
    case NETCMD_MOVE:
        m_failed = !m_ongame->MoveUnit(converted->unit->GetView(), static_cast<int32_t>(converted->cell), local);
        break;
    case NETCMD_FIRE:
        m_ongame->Fire(converted->unit, converted->other, local, 1, &converted->hit, converted->shot,
                       &converted->outcome);
        break;
    case NETCMD_FIREATITEM:
        m_ongame->FireAtItem(converted->unit, converted->item, local, &converted->hit, converted->shot);
        break;
    case NETCMD_AIRSTRIKE:
        m_ongame->Airstrike(converted->unit, converted->other, local, &converted->hit);
        break;
    case NETCMD_TAKEOVER:
        m_ongame->TakeOverUnit(converted->unit, converted->other, local);
        break;
    case NETCMD_OPFIRE:
        if (converted->flag == 0)
            m_ongame->ClearOpfire(converted->unit, local);
        else
            m_ongame->SetOpfire(converted->unit, 1, local);
        break;
    case NETCMD_NEXTTURN:
        m_ongame->NextTurn(0);
        break;
    case NETCMD_AIRSTRIKEATITEM:
        m_ongame->AirstrikeAtItem(converted->unit, converted->item, local, &converted->hit);
        break;
    case NETCMD_EQUIP:
        if (converted->flag == 0)
            m_ongame->UnequipItem(converted->item, converted->unit, local);
        else
            EquipItemInUnit(converted->item, converted->unit, local);
        break;
    case NETCMD_USEITEM:
        m_ongame->UseItem(converted->item, converted->unit, local);
        break;
    case NETCMD_STARTTURN:
        if (ONGAME_NETLINK* link = ONGAME_GetNetLink()) link->TurnStart(m_ongame);
        break;
    case NETCMD_CREWTRANSFER:
        m_ongame->TransferCrew(converted->unit, converted->other, local);
        break;
    case NETCMD_WALK:
        m_ongame->FollowServersWalk(converted->unit->GetTag(), converted->walk, converted->walkCount, converted->flag,
                                    static_cast<int32_t>(converted->cell), converted->outcome.moves,
                                    converted->outcome.fuel);
        break;
    default:
        break;
    }

    // On a single station the player watches the computer's orders one by one: the view follows
    // each order's unit, and the panel shows it only when the player sees it.
    if (shown != nullptr && GlobalData != nullptr && GlobalData->netGame == 0) {
        shown = GlobalData->FindUnit(shownTag);
        if (shown != nullptr) m_ongame->ShowUnit(shown);
    }
    return 0;
}
