#pragma once
// ITEM_BASE: a thing of the battlefield that is not a unit. Equipment and weapons that units carry,
// supplies used up on a unit (fuel, repairs, crew, ammunition), objects lying on the map that can
// be shot at or collected. The item control (itemctrl.h) creates, keeps and deletes them; units
// carry them through their combat part, which sees them as CARRIED_ITEM.
//
//   ITEM_SAVE_RECORD r;                       // type, owner index, tag, flags, event
//   ITEM_BASE* item = itemCtrl->NewItem(owner, r);
//   if (item) itemCtrl->Append(item);
//
// The 72-byte item save record lives in saved games and the in-game store; its first 48 bytes
// have the layout of the mission file's item record. It is read and written field by field,
// little-endian; ItemSaveRecordRead checks what it can (the size and the owner index).
#include <cstddef>
#include <cstdint>

#include "action.h"
#include "gauge.h"
#include "mevent.h"
#include "objbase.h"
#include "unittype.h"

class UNIT;
class SK_PLAYER;
class FIELD_OBJ;
class ITEM_OBJECT;
class ANIM_SYSTEM;
class PTRARY;
struct HIT_RECORD;

// Item flags: the record's flags OR the type entry's flags.
enum : uint32_t {
    ITEM_CARRIABLE = 0x1,
    ITEM_INSTOCK = 0x4,
    ITEM_BLOCKING = 0x8,
    ITEM_REMOVE_ON_COLLECT = 0x10,
    ITEM_FLAG20 = 0x20,
    ITEM_MORE_CELLS = 0x40,
    ITEM_FLAG80 = 0x80,
    ITEM_SEEN_FIXED = 0x100,
    ITEM_SEEN = 0x200,
    ITEM_STAYS_SEEN = 0x400,
    ITEM_HIDDEN = 0x800,
};

// The item save record's layout.
enum : size_t {
    ITEM_SAVE_RECORD_SIZE = 72,
    ITEM_RECORD_HEAD_SIZE = 48,   // the mission item record's part
    ITEM_OFS_USED = 0x00,
    ITEM_OFS_TYPE = 0x02,
    ITEM_OFS_OWNER = 0x04,
    ITEM_OFS_UNUSED1 = 0x06,
    ITEM_OFS_RESERVED = 0x08,
    ITEM_OFS_ONMAP = 0x0C,
    ITEM_OFS_CELLX = 0x0E,
    ITEM_OFS_CELLY = 0x10,
    ITEM_OFS_UNUSED2 = 0x12,
    ITEM_OFS_TAG = 0x14,
    ITEM_OFS_FLAGS = 0x18,
    ITEM_OFS_EVENT = 0x1C,
    ITEM_OFS_CARRIER = 0x30,
    ITEM_OFS_SLOT = 0x34,
    ITEM_OFS_UNUSED3 = 0x36,
    ITEM_OFS_DAMAGE = 0x38,
    ITEM_OFS_FLAGS2 = 0x3C,
    ITEM_OFS_WEAPON = 0x40,
};
static_assert(size_t{ITEM_OFS_EVENT} + size_t{MISSION_EVENT_SIZE} == size_t{ITEM_RECORD_HEAD_SIZE}, "event ends the mission item part");
static_assert(size_t{ITEM_OFS_WEAPON} + size_t{WEAPON_STATE_SIZE} == size_t{ITEM_SAVE_RECORD_SIZE}, "the item save record is 72 bytes");

enum : uint32_t { ITEM_NO_CARRIER = 0xFFFFFFFFu };
enum : int16_t { ITEM_CELL_PIXELS = 48 };

struct ITEM_SAVE_RECORD {
    int16_t used = 1;
    int16_t type = 0;
    int16_t owner = 0;                 // player index 0..7
    uint16_t unused1 = 0;
    uint32_t reserved = 0xFFFFFFFFu;
    int16_t onMap = 0;                 // 0: in the owner's stock
    int16_t cellX = CELL_OFFMAP;
    int16_t cellY = CELL_OFFMAP;
    uint16_t unused2 = 0;
    uint32_t tag = 1;
    uint32_t flags = 0;
    MISSION_EVENT event;
    uint32_t carrierTag = ITEM_NO_CARRIER;
    int16_t slot = -1;
    uint16_t unused3 = 0;
    int32_t damage = 0;                // condition damage
    uint32_t flags2 = 0;               // the flags again; these are the ones restored
    uint8_t weaponState[WEAPON_STATE_SIZE] = {0, 0, 0, 0, 0, 0, 0, 0};
};

// Reads ITEM_SAVE_RECORD_SIZE bytes; -1 (record untouched) when fewer are given or the owner
// index lies outside 0..7.
int16_t ItemSaveRecordRead(ITEM_SAVE_RECORD* record, const uint8_t* bytes, size_t size);
// Reads only the first 48 bytes (a mission file's item record); the rest keeps its defaults.
int16_t ItemRecordHeadRead(ITEM_SAVE_RECORD* record, const uint8_t* bytes, size_t size);
// Writes ITEM_SAVE_RECORD_SIZE bytes, unused bytes as the record holds them; -1 when fewer fit.
int16_t ItemSaveRecordWrite(const ITEM_SAVE_RECORD& record, uint8_t* bytes, size_t size);

// What items ask of the in-game screen. It fills ItemHooks when a mission starts and clears it at
// the end; an empty entry does nothing.
struct ITEM_HOOKS {
    // Runs a mission event (the side is always 0 for items).
    void (*triggerMissionEvent)(MISSION_EVENT* event, int16_t side) = nullptr;
};
extern ITEM_HOOKS ItemHooks;

// Fills the item view's query (unitview.h) with the answers of ITEM_BASE: hidden, seen, type and
// item class; a view's item that is no ITEM_BASE gets the query's defaults. The in-game screen
// calls it when a mission starts.
void ItemInstallViewQuery();

class ITEM_BASE : public GAME_OBJ, public CARRIED_ITEM, public INITFLAG_BASE {
public:
    // GAME_OBJ(kind), then Init; IsInitialised tells whether the type was valid.
    ITEM_BASE(SK_PLAYER* owner, const ITEM_SAVE_RECORD& record, int16_t kind);
    ~ITEM_BASE() override;
    ITEM_BASE(const ITEM_BASE&) = delete;
    ITEM_BASE& operator=(const ITEM_BASE&) = delete;

    // -1 (uninitialised) for a type outside 0..60. A weapon item without memory for its weapon is
    // logged and stays usable without one.
    virtual int16_t Init(SK_PLAYER* owner, const ITEM_SAVE_RECORD& record);
    // Deletes the view (after its LeaveHook), the field object and the weapon. Users take the view
    // off the object control before.
    virtual void Exit();
    virtual void Delete() { delete this; }
    int16_t GetType() override { return m_type; }
    virtual const ITEMINFO_ENTRY* GetInfo() { return m_info; }
    virtual MISSION_EVENT* GetEvent() { return &m_event; }
    virtual int16_t QueryZero(int32_t ignored) { (void)ignored; return 0; }
    // Fills the record: zeroed first, so nothing unset leaves the program.
    virtual void WriteItemSaveData(ITEM_SAVE_RECORD* record);
    // Restores condition (clamped), weapon state (clamped), carrier, event, flags and slot value
    // into an item made from the same record.
    virtual void ReadItemSaveData(const ITEM_SAVE_RECORD& record);
    // Takes the field object off the game field and deletes it; the view goes off the map but
    // stays attached.
    virtual void RemoveFromMap();
    virtual void SetInStock() { m_flags |= ITEM_INSTOCK; }
    virtual void ClearInStock() { m_flags &= ~static_cast<uint32_t>(ITEM_INSTOCK); }
    virtual int16_t IsInStock() { return (m_flags & ITEM_INSTOCK) ? 1 : 0; }
    virtual int16_t TestFlag100() { return (m_flags & ITEM_SEEN_FIXED) ? 1 : 0; }
    virtual int16_t IsHidden() { return (m_flags & ITEM_HIDDEN) ? 1 : 0; }
    virtual int16_t IsSeen() { return (m_flags & (ITEM_SEEN_FIXED | ITEM_SEEN)) ? 1 : 0; }
    // 1 when it changed the item.
    virtual int16_t MakeSeen();
    virtual int16_t MakeUnseen();
    virtual int16_t TestNoFlag8() { return (m_flags & ITEM_BLOCKING) ? 0 : 1; }
    virtual int16_t TestNoFlag80() { return (m_flags & ITEM_FLAG80) ? 0 : 1; }
    virtual int16_t TestFlag10() { return (m_flags & ITEM_REMOVE_ON_COLLECT) ? 1 : 0; }
    // The collecting unit is not used.
    virtual void FireEvent(UNIT* unit);
    virtual void EmptyHook(int32_t ignored) { (void)ignored; }
    virtual int16_t TestFlag20() { return (m_flags & ITEM_FLAG20) ? 1 : 0; }
    // Items take damage in the structure category only.
    virtual void RollHits(WEAPON* weapon, int16_t ignored, HIT_RECORD* hits);
    // The damage level 0..2 of the hit, or -1 when the condition is full (destroyed).
    virtual int16_t ApplyDamage(WEAPON* weapon, int16_t ignored, HIT_RECORD* hits);
    virtual void SpawnEffect(ANIM_SYSTEM* system, PTRARY* library, int32_t x, int32_t y, int16_t level);
    virtual void Use(UNIT* unit);
    // How many of the item's uses would change something on the unit now.
    virtual int16_t CheckUse(UNIT* unit);
    // 0 for a carriable item; else how many of its uses find a gauge on the unit.
    virtual int16_t CheckUsePossible(UNIT* unit);
    virtual int16_t GetCost() { return m_info ? m_info->cost : 0; }
    virtual int16_t IsUsedUpOnUse() { return (m_info && (m_info->useUp & 0x1)) ? 1 : 0; }
    virtual int16_t GetScreenValue() { return m_info ? m_info->refill : 0; }
    int16_t IsCarriable() override { return (m_flags & ITEM_CARRIABLE) ? 1 : 0; }
    uint32_t GetKindBit() override { return m_info ? m_info->kindBit : 0; }
    uint32_t GetTag() override { return m_tag; }
    virtual void SetTag(uint32_t tag) { m_tag = tag; }
    // The occupant's cell on the in-game screen's field; -1 in stock, carried, off the field or
    // outside a mission.
    virtual int32_t GetFieldCell();

    // Loading (unload 0) sets the carrier, unloading clears it; with apply the maxima change by
    // the entry's amounts as percentages of the current maxima (so a load and an unload do not
    // quite cancel out) and the terrain bytes by the entry's.
    void Equip(UNIT* unit, int16_t unload, int16_t apply) override;
    WEAPON* GetWeapon() override { return m_weapon; }

    SK_PLAYER* GetOwner() const { return m_owner; }
    void SetOwner(SK_PLAYER* owner) { m_owner = owner; }
    UNIT* GetCarrier() const { return m_carrier; }
    uint32_t GetFlags() const { return m_flags; }
    int16_t GetSlotValue() const { return m_slot; }
    DAMAGE_GAUGE* GetCondition() { return &m_condition; }
    // The item owns what it is given.
    FIELD_OBJ* GetFieldObject() const { return m_fieldObj; }
    void SetFieldObject(FIELD_OBJ* object) { m_fieldObj = object; }
    ITEM_OBJECT* GetView() const { return m_view; }
    void SetView(ITEM_OBJECT* view) { m_view = view; }

private:
    const ITEMINFO_ENTRY* m_info = nullptr;
    int16_t m_type = 0;
    int16_t m_slot = -1;
    MISSION_EVENT m_event;
    uint32_t m_tag = 0;
    UNIT* m_carrier = nullptr;
    uint32_t m_flags = 0;
    WEAPON* m_weapon = nullptr;
    DAMAGE_GAUGE m_condition;
    SK_PLAYER* m_owner = nullptr;
    FIELD_OBJ* m_fieldObj = nullptr;
    ITEM_OBJECT* m_view = nullptr;
};
