/*
 * Keeps a unit's action state: move points, motor and fuel, crew used as command points, per-kind
 * use counts, a built-in or item weapon, and up to ACTION_ITEM_SLOTS carried items.
 * GetActionPoints combines a kind's use limit, its own ability check and the free command points.
 * The Count methods record a use and charge its cost, and StartTurn resets the counts. SaveState
 * and RestoreState use one little-endian record at fixed offsets, storing items as tags that a
 * finder maps back to objects.
 */
#include "action.h"

#include <algorithm>

#include "blmem.h"
#include "fcflib.h"
#include "gfxobj16.h"
#include "hit.h"
#include "lebytes.h"
#include "logsys.h"

namespace {

[[maybe_unused]] const char* const kModuleTag = "ACTION";

// Offsets in the state record.
enum : uint32_t {
    kStateMaxMovePoints = 0x00,
    kStateMovePoints = 0x02,
    kStateStructure = 0x04,
    kStateUses = 0x08,
    kStateMaxUses = 0x0e,
    kStateUsedPoints = 0x14,
    kStateCrew = 0x16,
    kStateWeaponSlot = 0x18,
    kStateExperience = 0x1c,
    kStateItemTags = 0x20,
    kStateWeapon = 0x30,
    kStateMotor = 0x38,
    kStateOpfire = 0x44,
};
// Tag written for an empty slot, and skipped on restore.
const uint32_t kNoItemTag = 0xFFFFFFFFu;

// The slot grid of the weapon panel: slot = 2 * row + column.
enum : int16_t {
    kSlotX = 22,
    kSlotY = 40,
    kSlotStepX = 63,
    kSlotStepY = 38,
    kSlotScreenX = 516,   // the panel's slot column 0 on the screen
    kSlotSize = 34,       // a slot's screen rectangle, inclusive: 35 pixels square
    kIconEmpty = 0,
    kIconItemBase = 79,
    kIconUnusable = 113,
    kFrameSelected = 125,
};


// Null items and items without an info entry both count as no class.
int16_t ClassOf(CARRIED_ITEM* item)
{
    const ITEMINFO_ENTRY* info = item ? ITEMINFO_Get(item->GetType()) : nullptr;
    return info ? info->itemClass : static_cast<int16_t>(ITEMCLASS_NONE);
}

} // namespace

// ---- OPFIRE_SETTING -------------------------------------------------------------------------------

void OPFIRE_SETTING::Set(uint32_t cell, uint32_t mode, int16_t minimum, int16_t maximum)
{
    m_cell = cell;
    m_mode = mode;
    m_minimum = minimum;
    m_maximum = maximum;
    // Keeps any other flag bits and adds the active bit.
    m_flags |= OPFIRE_ACTIVE;
}

int16_t OPFIRE_SETTING::Consume()
{
    // A once-only setting is cleared on use and reports 0; any other setting stays and reports 1.
    if (m_mode & OPFIRE_MODE_ONCE) {
        Clear();
        return 0;
    }
    return 1;
}

// A 16-byte record of flags, cell, minimum, maximum and mode; Restore reads the same offsets.
void OPFIRE_SETTING::Save(uint8_t* record) const
{
    le::PutU32(record + 0, static_cast<uint32_t>(m_flags));
    le::PutU32(record + 4, static_cast<uint32_t>(m_cell));
    le::PutI16(record + 8, static_cast<int16_t>(m_minimum));
    le::PutI16(record + 10, static_cast<int16_t>(m_maximum));
    le::PutU32(record + 12, static_cast<uint32_t>(m_mode));
}

void OPFIRE_SETTING::Restore(const uint8_t* record)
{
    m_flags = BL_GetLong(record + 0, 1);
    m_cell = BL_GetLong(record + 4, 1);
    m_minimum = le::I16(record + 8);
    m_maximum = le::I16(record + 10);
    m_mode = BL_GetLong(record + 12, 1);
}

// ---- MOTOR_PART -----------------------------------------------------------------------------------

void MOTOR_PART::Init(const MOTOR_RECORD* record)
{
    m_record = record;
    m_range = record->range;
    m_fuelPerField = record->fuelPerField;
    m_motor.Init(record->motorMax, 0);
    m_fuel.Init(record->fuel, record->fuel);
}

int16_t MOTOR_PART::GetRange()
{
    // A full motor counter means no range at all.
    if (m_motor.IsFull())
        return 0;
    int32_t f = m_fuel.GetCurrent();
    // Fuel 90 at 3 per field with range 20 gives min(30, 20) = 20. Fuel 30 gives 10.
    if (m_fuelPerField > 1)
        f /= m_fuelPerField;
    return static_cast<int16_t>(std::min<int32_t>(f, m_range));
}

void MOTOR_PART::SaveState(uint8_t* record)
{
    // A 12-byte record: range, fuel per field, current fuel, motor damage value.
    le::PutI16(record + 0, static_cast<int16_t>(m_range));
    le::PutI16(record + 2, static_cast<int16_t>(m_fuelPerField));
    le::PutU32(record + 4, static_cast<uint32_t>(m_fuel.GetCurrent()));
    le::PutU32(record + 8, static_cast<uint32_t>(m_motor.GetDamageValue()));
}

void MOTOR_PART::RestoreState(const uint8_t* record)
{
    m_range = le::I16(record + 0);
    m_fuelPerField = le::I16(record + 2);
    m_fuel.SetCurrent(le::I32(record + 4));
    m_motor.SetDamage(le::I32(record + 8));
}

// ---- ACTION_BASE ----------------------------------------------------------------------------------

ACTION_BASE::ACTION_BASE(const MOVE_RECORD* move)
    : m_move(move), m_maxMovePoints(move->movePoints), m_movePoints(move->movePoints)
{
    m_structure.Init(move->structureMax, 0);
}

void ACTION_BASE::LoadMovePoints()
{
    // Resets both the maximum and the current points from the move record.
    m_maxMovePoints = m_move->movePoints;
    m_movePoints = m_move->movePoints;
}

void ACTION_BASE::UseMovePoints(int16_t n)
{
    // Computed in 32 bits and floored, so overspending leaves 0 instead of a negative count.
    const int32_t left = static_cast<int32_t>(m_movePoints) - n;
    m_movePoints = static_cast<int16_t>(left < 0 ? 0 : left);
}

// ---- ACTION ---------------------------------------------------------------------------------------

ACTION::ACTION(const MOVE_RECORD* move, const UNIT_ACTION_RECORD* record)
    : ACTION_BASE(move), m_record(record), m_usedPoints(0), m_crew(record->crew), m_weapon(nullptr),
      m_weaponSlot(ACTION_NO_WEAPON_SLOT), m_destroyed(0), m_experience(0)
{
    // Cleared first, so each early return below leaves the action not initialised.
    ClearInitialised();
    for (int k = 0; k < ACTION_KINDS; ++k) {
        m_uses[k] = 0;
        m_maxUses[k] = record->maxUses[k];
    }
    for (int k = 0; k < DAMAGE_CATEGORIES; ++k)
        m_damageLevel[k] = DAMAGE_LEVEL_NONE;
    std::copy(record->terrain, record->terrain + TERRAIN_CLASSES, m_terrain);
    m_motor.Init(&record->motor);

    // The empty types name row 0, which is no weapon either.
    if (record->weapon != -1) {
        if (const WEAPONINFO_ENTRY* info = WEAPONINFO_Get(record->weapon)) {
            m_weapon = KNEW WEAPON(info);
            // On failure the item array is never set up and the flag stays clear.
            if (m_weapon == nullptr) {
                LOG_Write(nullptr, LOG_ERROR, "ACTION::ACTION: Cannot alloc weapon.");
                return;
            }
        }
    }
    // A type's slot count is clamped into 0..ACTION_ITEM_SLOTS; a negative count gives no slots.
    const int32_t slots = std::clamp<int32_t>(record->slots, 0, ACTION_ITEM_SLOTS);
    if (m_items.Init(slots, 0) != 0) {
        LOG_Write(nullptr, LOG_ERROR, "ACTION::ACTION: Cannot alloc item array.");
        return;
    }
    SetInitialised();
}

ACTION::~ACTION()
{
    ClearInitialised();
    delete m_weapon;
    m_weapon = nullptr;
    m_items.Clear();
}

int16_t ACTION::GetMoveRange()
{
    // The smaller of the motor's fuel range and the move points left.
    return std::min(m_motor.GetRange(), m_movePoints);
}

int16_t ACTION::CanMove()
{
    if (m_motor.GetMotor()->IsFull())
        return 0;
    return GetMoveRange();
}

int16_t ACTION::CanFire()
{
    WEAPON* weapon = GetWeapon();
    if (weapon == nullptr)
        return 0;
    const int16_t shots = weapon->GetShots();
    // Firing needs a shot and a move point; the result is the shot count.
    if (shots < 1 || m_movePoints < 1)
        return 0;
    return shots;
}

void ACTION::Move(int16_t n)
{
    // Moving n fields spends n fuel units and n move points.
    m_motor.UseFuel(n);
    UseMovePoints(n);
}

void ACTION::CountMove()
{
    ++m_uses[ACTION_KIND_MOVE];
    UseCommandPoints(m_record->cost[ACTION_KIND_MOVE]);
}

void ACTION::CountFire()
{
    ++m_uses[ACTION_KIND_FIRE];
    UseCommandPoints(m_record->cost[ACTION_KIND_FIRE]);
}

void ACTION::CountOther()
{
    ++m_uses[ACTION_KIND_OTHER];
    UseCommandPoints(m_record->cost[ACTION_KIND_OTHER]);
    // Other actions also cost one move point.
    UseMovePoints(1);
}

int16_t ACTION::GetFreeCommandPoints()
{
    // Crew 4 with 6 used points gives 0, not -2.
    const int32_t free = static_cast<int32_t>(m_crew) - m_usedPoints;
    return static_cast<int16_t>(free < 0 ? 0 : free);
}

int16_t ACTION::GetActionPoints(int16_t k)
{
    if (!ValidKind(k))
        return 0;
    // Each kind is limited by how often it was used this turn.
    if (m_uses[k] >= m_maxUses[k])
        return 0;
    int16_t possible = 0;
    switch (k) {
    case ACTION_KIND_MOVE: possible = CanMove(); break;
    case ACTION_KIND_FIRE: possible = CanFire(); break;
    default: possible = CanDoOther(); break;
    }
    if (possible < 1)
        return 0;
    const int16_t free = GetFreeCommandPoints();
    if (free < m_record->cost[k])
        return 0;
    // Cost 2, max uses 3 and 5 free points give min(5, 3) = 3.
    return std::min(free, m_maxUses[k]);
}

void ACTION::StartTurn()
{
    for (int k = 0; k < ACTION_KINDS; ++k)
        m_uses[k] = 0;
    m_usedPoints = 0;
    // A new turn also drops any opfire setting and refills the move points.
    m_opfire.Clear();
    RefillMovePoints();
}

int16_t ACTION::KillCrew(int16_t n)
{
    // Overshoot is taken off the kill count: crew 3 with n 5 gives crew 0 and 3 killed.
    int32_t crew = static_cast<int32_t>(m_crew) - n;
    int32_t killed = n;
    if (crew < 0) {
        killed += crew;
        crew = 0;
    }
    m_crew = static_cast<int16_t>(crew);
    // Keeps used points within the crew left.
    if (m_usedPoints > m_crew)
        m_usedPoints = m_crew;
    return static_cast<int16_t>(killed);
}

int16_t ACTION::IsOutOfAction()
{
    return (m_crew < 1 || m_motor.GetFuel()->IsEmpty()) ? 1 : 0;
}

WEAPON* ACTION::GetWeapon()
{
    // No weapon slot means the built-in weapon, which may be null.
    if (m_weaponSlot == ACTION_NO_WEAPON_SLOT)
        return m_weapon;
    CARRIED_ITEM* item = GetItem(m_weaponSlot);
    return item ? item->GetWeapon() : nullptr;
}

int16_t ACTION::GetWeaponMaxRange()
{
    WEAPON* weapon = GetWeapon();
    return weapon ? weapon->GetMaxRange() : 0;
}

int16_t ACTION::GetWeaponMinRange()
{
    WEAPON* weapon = GetWeapon();
    return weapon ? weapon->GetMinRange() : 0;
}

// ---- carried items --------------------------------------------------------------------------------

CARRIED_ITEM* ACTION::GetItem(int16_t slot)
{
    // Slots at or above the array's capacity read as empty.
    if (slot < 0 || slot >= m_items.GetCapacity())
        return nullptr;
    return static_cast<CARRIED_ITEM*>(m_items.GetAt(slot));
}

int16_t ACTION::GetItemCount()
{
    const int32_t n = m_items.Count();
    return static_cast<int16_t>(n < 0 ? 0 : n);
}

int16_t ACTION::CanLoadItem(CARRIED_ITEM* item)
{
    if (item == nullptr || !item->IsCarriable())
        return 0;
    // The item's kind bit must be among the kinds this type accepts.
    if ((item->GetKindBit() & m_record->itemKinds) == 0)
        return 0;
    if (GetItemCount() >= m_items.GetCapacity())
        return 0;
    // At most one weapon-class item may be carried.
    if (ClassOf(item) == ITEMCLASS_WEAPON)
        for (int16_t slot = 0; slot < m_items.GetCapacity(); ++slot)
            if (CARRIED_ITEM* carried = GetItem(slot); carried && ClassOf(carried) == ITEMCLASS_WEAPON)
                return 0;
    return 1;
}

int16_t ACTION::LoadItem(UNIT* unit, CARRIED_ITEM* item)
{
    if (item == nullptr)
        return -1;
    // A negative slot means the item could not be added.
    const int32_t slot = m_items.Add(item);
    if (slot < 0)
        return -1;
    // A loaded weapon item becomes what GetWeapon returns, in place of the built-in one.
    if (ClassOf(item) == ITEMCLASS_WEAPON)
        m_weaponSlot = static_cast<int16_t>(slot);
    item->Equip(unit, 0, 1);
    return static_cast<int16_t>(slot);
}

int16_t ACTION::UnloadItem(UNIT* unit, CARRIED_ITEM* item)
{
    if (item == nullptr)
        return -1;
    const int32_t slot = m_items.IndexOf(item);
    if (slot < 0)
        return -1;
    m_items.RemoveAt(slot);
    // After a weapon item leaves, GetWeapon falls back to the built-in weapon.
    if (ClassOf(item) == ITEMCLASS_WEAPON)
        m_weaponSlot = ACTION_NO_WEAPON_SLOT;
    item->Equip(unit, 1, 1);
    return 0;
}

void ACTION::UnloadAllItems(UNIT* unit)
{
    // Walks every possible slot; GetItem gives null past the capacity.
    for (int16_t slot = 0; slot < ACTION_ITEM_SLOTS; ++slot)
        if (CARRIED_ITEM* item = GetItem(slot))
            UnloadItem(unit, item);
}

void ACTION::DrawItemSlots(GFXOBJ16_SURFACE* panel, FCFLIB_GFXOBJ* icons, FCFLIB_GFXOBJ* frames,
                           CARRIED_ITEM* selected)
{
    if (panel == nullptr || icons == nullptr || panel->GetSurface() == nullptr)
        return;
    const RECTANGLE clip(0, 0, panel->W(), panel->H());
    for (int16_t slot = 0; slot < ACTION_ITEM_SLOTS; ++slot) {
        // Slot 3 (row 1, column 1) is drawn at x 22 + 63 = 85, y 40 + 38 = 78.
        const int16_t x = static_cast<int16_t>(kSlotX + kSlotStepX * (slot % 2));
        const int16_t y = static_cast<int16_t>(kSlotY + kSlotStepY * (slot / 2));
        CARRIED_ITEM* item = GetItem(slot);
        // Slots beyond the capacity show the unusable icon; empty usable slots show icon 0; an
        // item shows icon 79 plus its type.
        int32_t icon = kIconUnusable;
        if (item)
            icon = kIconItemBase + item->GetType();
        else if (slot < m_items.GetCapacity())
            icon = kIconEmpty;
        if (GFXOBJ16_SURFACE* picture = icons->GetObject(icon))
            picture->BlitPart(0, 0, 0, 0, x, y, &clip, panel->GetSurface(), 0);
        if (item && item == selected && frames)
            if (GFXOBJ16_SURFACE* frame = frames->GetObject(kFrameSelected))
                frame->BlitPart(0, 0, 0, 0, x, y, &clip, panel->GetSurface(), GFXOBJ16_BLIT_KEY);
    }
}

CARRIED_ITEM* ACTION::ItemSlotAt(int16_t x, int16_t y)
{
    for (int16_t slot = 0; slot < ACTION_ITEM_SLOTS; ++slot) {
        // Inclusive 35-pixel squares: x 516..550 and y 40..74 hit slot 0.
        const int32_t left = kSlotScreenX + kSlotStepX * (slot % 2);
        const int32_t top = kSlotY + kSlotStepY * (slot / 2);
        if (x >= left && x <= left + kSlotSize && y >= top && y <= top + kSlotSize)
            return GetItem(slot);
    }
    return nullptr;
}

// ---- saving ---------------------------------------------------------------------------------------

void ACTION::SaveState(uint8_t* record)
{
    le::PutI16(record + kStateMaxMovePoints, static_cast<int16_t>(m_maxMovePoints));
    le::PutI16(record + kStateMovePoints, static_cast<int16_t>(m_movePoints));
    le::PutU32(record + kStateStructure, static_cast<uint32_t>(m_structure.GetDamageValue()));
    for (int k = 0; k < ACTION_KINDS; ++k) {
        le::PutI16(record + kStateUses + 2 * k, static_cast<int16_t>(m_uses[k]));
        le::PutI16(record + kStateMaxUses + 2 * k, static_cast<int16_t>(m_maxUses[k]));
    }
    le::PutI16(record + kStateUsedPoints, static_cast<int16_t>(m_usedPoints));
    le::PutI16(record + kStateCrew, static_cast<int16_t>(m_crew));
    le::PutI16(record + kStateWeaponSlot, static_cast<int16_t>(m_weaponSlot));
    le::PutU32(record + kStateExperience, static_cast<uint32_t>(m_experience));
    for (int16_t slot = 0; slot < ACTION_ITEM_SLOTS; ++slot) {
        CARRIED_ITEM* item = GetItem(slot);
        // Items are saved by tag, so they can be found again on restore.
        le::PutU32(record + kStateItemTags + 4 * slot, static_cast<uint32_t>(item ? item->GetTag() : kNoItemTag));
    }
    // The weapon sub-record is written only when a built-in weapon exists.
    if (m_weapon)
        m_weapon->SaveState(record + kStateWeapon);
    m_motor.SaveState(record + kStateMotor);
    m_opfire.Save(record + kStateOpfire);
}

void ACTION::RestoreState(const uint8_t* record, CARRIED_ITEM_FINDER* finder)
{
    m_maxMovePoints = le::I16(record + kStateMaxMovePoints);
    m_movePoints = le::I16(record + kStateMovePoints);
    m_structure.SetDamage(le::I32(record + kStateStructure));
    for (int k = 0; k < ACTION_KINDS; ++k) {
        m_uses[k] = le::I16(record + kStateUses + 2 * k);
        m_maxUses[k] = le::I16(record + kStateMaxUses + 2 * k);
    }
    m_usedPoints = le::I16(record + kStateUsedPoints);
    m_crew = le::I16(record + kStateCrew);
    m_experience = le::I32(record + kStateExperience);

    // The items go back into their slots; the array holds only what fits the type's capacity.
    for (int16_t slot = 0; slot < m_items.GetCapacity(); ++slot)
        m_items.RemoveAt(slot);
    for (int16_t slot = 0; slot < m_items.GetCapacity(); ++slot) {
        const uint32_t tag = BL_GetLong(record + kStateItemTags + 4 * slot, 1);
        // Without a finder every slot stays empty.
        if (tag == kNoItemTag || finder == nullptr)
            continue;
        CARRIED_ITEM* item = finder->FindItemByTag(tag);
        if (item && m_items.IndexOf(item) < 0)   // a tag saved twice is carried once
            m_items.SetAt(slot, item);
    }
    // A weapon slot must name a carried item that has a weapon; anything else means the built-in
    // weapon.
    const int16_t weaponSlot = le::I16(record + kStateWeaponSlot);
    CARRIED_ITEM* weaponItem = GetItem(weaponSlot);
    m_weaponSlot = (weaponItem && weaponItem->GetWeapon()) ? weaponSlot : static_cast<int16_t>(ACTION_NO_WEAPON_SLOT);

    if (m_weapon)
        m_weapon->RestoreState(record + kStateWeapon);
    m_motor.RestoreState(record + kStateMotor);
    m_opfire.Restore(record + kStateOpfire);
}
