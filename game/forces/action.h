#pragma once
// The combat and status part of a unit (ACTION): what the unit may still do this turn, how far it
// can drive, its fuel, crew and structure, the weapon in use, the carried items, the damage it has
// taken and its experience. Every unit owns one, built from its type's records (unittype.h).
//
//   const UNITINFO_ENTRY* info = UNITINFO_Get(type);
//   ACTION* a = KNEW ACTION(&info->move, &info->action);
//   if (a == nullptr || !a->IsInitialised()) { delete a; return -1; }
//   if (a->GetActionPoints(ACTION_KIND_MOVE) > 0) { a->CountMove(); a->Move(fields); }
//
// The crew on board is also the number of command points per turn; every use of an action kind
// costs its points and counts against the kind's maximum uses per turn. StartTurn resets both.
// Hits, damage and experience are in hit.cpp (hit.h).
//
// The combat part knows items, the game field and the unit only through what it needs of them:
// CARRIED_ITEM (the item), CARRIED_ITEM_FINDER (the item control's look-up by tag), a field with
// CellDistance, and the unit as a pointer it passes on.
#include <cstdint>

#include "gauge.h"
#include "kelbase.h"
#include "ptrary.h"
#include "unittype.h"

class UNIT;
class FCFLIB_GFXOBJ;
class GFXOBJ16_SURFACE;
class DAMAGE_EFFECT_SPAWNER;
struct HIT_RECORD;

// What the combat part needs of an item it carries (the item class implements it).
class CARRIED_ITEM {
public:
    virtual ~CARRIED_ITEM() {}
    virtual int16_t GetType() = 0;            // item type 0..60
    virtual int16_t IsCarriable() = 0;        // its flag 0x1
    virtual uint32_t GetKindBit() = 0;        // its type's item-kind bit
    virtual uint32_t GetTag() = 0;
    virtual WEAPON* GetWeapon() = 0;          // the weapon of a weapon item, null otherwise
    // Loading (unload 0) or unloading (1) into the unit; with apply the equipment effects are
    // applied or undone.
    virtual void Equip(UNIT* unit, int16_t unload, int16_t apply) = 0;
};

// The item control's look-up of an item by tag, for restoring the carried items.
class CARRIED_ITEM_FINDER {
public:
    virtual ~CARRIED_ITEM_FINDER() {}
    virtual CARRIED_ITEM* FindItemByTag(uint32_t tag) = 0;   // null when there is none
};

// The opportunity-fire setting of a unit.
enum : uint32_t {
    OPFIRE_ACTIVE = 0x1,
    OPFIRE_MODE_ONCE = 1,        // fires once
    OPFIRE_MODE_CONTINUOUS = 2,  // stays until cleared
    OPFIRE_STATE_SIZE = 16,
};

class OPFIRE_SETTING {
public:
    void Set(uint32_t cell, uint32_t mode, int16_t minimum, int16_t maximum);
    void Clear() { m_flags &= ~static_cast<uint32_t>(OPFIRE_ACTIVE); }
    int16_t IsActive() const { return (m_flags & OPFIRE_ACTIVE) ? 1 : 0; }
    // 1 when minimum <= field->CellDistance(own cell, target cell) <= maximum.
    template <class FIELD> int16_t InRange(FIELD* field, uint32_t targetCell) const
    {
        return InRangeOf(static_cast<int32_t>(field->CellDistance(m_cell, targetCell)));
    }
    int16_t InRangeOf(int32_t distance) const { return (distance >= m_minimum && distance <= m_maximum) ? 1 : 0; }
    // After an opportunity shot: a single-shot setting (mode bit 0x1) is cleared and 0 returned;
    // otherwise 1 (the setting stays).
    int16_t Consume();
    uint32_t GetFlags() const { return m_flags; }
    uint32_t GetCell() const { return m_cell; }
    int16_t GetMinimum() const { return m_minimum; }
    int16_t GetMaximum() const { return m_maximum; }
    uint32_t GetMode() const { return m_mode; }
    // OPFIRE_STATE_SIZE bytes, little-endian.
    void Save(uint8_t* record) const;
    void Restore(const uint8_t* record);

private:
    uint32_t m_flags = 0;
    uint32_t m_cell = 0;
    int16_t m_minimum = 0;
    int16_t m_maximum = 0;
    uint32_t m_mode = 0;
};

// The motor: the fields per turn are limited by the maximum range and by the fuel left; out of
// use once its damage gauge is full.
enum : uint32_t { MOTOR_STATE_SIZE = 12 };

class MOTOR_PART {
public:
    MOTOR_PART() {}
    virtual ~MOTOR_PART() {}
    MOTOR_PART(const MOTOR_PART&) = delete;
    MOTOR_PART& operator=(const MOTOR_PART&) = delete;
    virtual void Delete() { delete this; }

    void Init(const MOTOR_RECORD* record);
    // 0 when the motor is broken; otherwise the fuel (divided by the fuel per field when that is
    // above 1), at most the maximum range.
    int16_t GetRange();
    void UseFuel(int16_t n) { m_fuel.Sub(static_cast<int32_t>(n) * m_fuelPerField); }
    float GetSpeed() const { return m_record ? m_record->speed : 0.0f; }
    int16_t GetFuelPerField() const { return m_record ? m_record->fuelPerField : 0; }
    void AddMaxRange(int16_t n) { m_range = static_cast<int16_t>(m_range + n); }
    int16_t GetMaxRange() const { return m_range; }
    SUPPLY_GAUGE* GetFuel() { return &m_fuel; }
    DAMAGE_GAUGE* GetMotor() { return &m_motor; }
    // MOTOR_STATE_SIZE bytes: i16 range, i16 fuel per field, i32 fuel, i32 motor damage.
    void SaveState(uint8_t* record);
    void RestoreState(const uint8_t* record);

private:
    const MOTOR_RECORD* m_record = nullptr;
    int16_t m_range = 0;
    int16_t m_fuelPerField = 0;
    SUPPLY_GAUGE m_fuel;
    DAMAGE_GAUGE m_motor;
};

class ACTION_BASE {
public:
    explicit ACTION_BASE(const MOVE_RECORD* move);
    virtual ~ACTION_BASE() {}
    ACTION_BASE(const ACTION_BASE&) = delete;
    ACTION_BASE& operator=(const ACTION_BASE&) = delete;

    virtual void RefillMovePoints() { m_movePoints = m_maxMovePoints; }
    virtual void LoadMovePoints();
    virtual int16_t GetMaxMovePoints() { return m_maxMovePoints; }
    virtual void AddMaxMovePoints(int16_t n) { m_maxMovePoints = static_cast<int16_t>(m_maxMovePoints + n); }
    virtual int16_t GetMovePoints() { return m_movePoints; }
    // Another station's word on what is left (not below 0).
    void SetMovePoints(int16_t n) { m_movePoints = static_cast<int16_t>(n < 0 ? 0 : n); }
    // current -= n, not below 0.
    virtual void UseMovePoints(int16_t n);

    DAMAGE_GAUGE* GetStructure() { return &m_structure; }

protected:
    const MOVE_RECORD* m_move;
    int16_t m_maxMovePoints;
    int16_t m_movePoints;
    DAMAGE_GAUGE m_structure;
};

// The 84-byte state record inside a unit's save record. The gauges' maxima are not in it: a
// restored unit takes them from its type again.
enum : uint32_t { ACTION_STATE_SIZE = 84 };
enum : int16_t { ACTION_ITEM_SLOTS = 4 };
enum : int16_t { ACTION_NO_WEAPON_SLOT = -1 };

class ACTION : public ACTION_BASE, public INITFLAG_BASE {
public:
    // Builds everything from the records; IsInitialised tells whether it worked (the built-in
    // weapon or the item array may fail for want of memory). Both records must not be null.
    ACTION(const MOVE_RECORD* move, const UNIT_ACTION_RECORD* record);
    ~ACTION() override;

    virtual void SetDestroyed() { m_destroyed = 1; }
    virtual int16_t IsDestroyed() { return m_destroyed; }
    virtual int16_t IsTypeFlag1() { return (m_record->flags & UNIT_ACTION_FLAG1) ? 1 : 0; }

    // Allowances and movement.
    int16_t GetMoveRange();
    int16_t CanMove();
    int16_t CanDoOther() { return m_movePoints >= 1 ? 1 : 0; }
    int16_t CanFire();
    void Move(int16_t n);
    void CountMove();
    void CountFire();
    void CountOther();
    void CountOpfireOrder() { CountOther(); }
    void UseMovePoint() { UseMovePoints(1); }
    void UseCommandPoints(int16_t n) { m_usedPoints = static_cast<int16_t>(m_usedPoints + n); }
    int16_t GetFreeCommandPoints();
    // How often kind k (ACTION_KIND_*) may still be used now; 0 when not at all.
    int16_t GetActionPoints(int16_t k);
    void StartTurn();

    int16_t GetMaxUses(int16_t k) { return ValidKind(k) ? m_maxUses[k] : 0; }
    int16_t GetUses(int16_t k) { return ValidKind(k) ? m_uses[k] : 0; }
    int16_t GetUsedCommandPoints() { return m_usedPoints; }
    int16_t GetCrew() { return m_crew; }
    int16_t GetMaxCrew() { return m_record->crew; }
    int16_t GetItemCapacity() { return m_record->slots; }
    float GetSpeed() { return m_record->motor.speed; }
    int8_t* GetTerrainBytes() { return m_terrain; }
    int32_t GetRank() { return m_experience / 80; }
    int32_t GetExperience() { return m_experience; }
    void SetCrew(int16_t crew) { m_crew = crew; }
    void AddCrew(int16_t n) { m_crew = static_cast<int16_t>(m_crew + n); }
    int16_t GetViewRange() { return 6; }
    int16_t GetTypeRange() { return m_record->motor.range; }
    // Removes up to n crew; used points above the crew are lowered to it; returns the number
    // actually removed.
    int16_t KillCrew(int16_t n);
    int16_t IsOutOfAction();

    // Weapon in use: slot -1 is the built-in weapon (maybe none), otherwise the weapon of the
    // item in that carried slot.
    WEAPON* GetWeapon();
    WEAPON* GetBuiltInWeapon() { return m_weapon; }
    int16_t GetWeaponMaxRange();
    int16_t GetWeaponMinRange();
    void SetWeaponSlot(int16_t slot) { m_weaponSlot = slot; }
    void ClearWeaponSlot() { m_weaponSlot = ACTION_NO_WEAPON_SLOT; }
    int16_t GetWeaponSlot() { return m_weaponSlot; }

    // Carried items (owned by the item control; the array only points at them).
    int16_t CanLoadItem(CARRIED_ITEM* item);
    // Into the first free slot (a weapon item's slot becomes the weapon slot), then the item's
    // equipment effects. The slot, or -1 when there is none free.
    int16_t LoadItem(UNIT* unit, CARRIED_ITEM* item);
    // 0, or -1 when the item is not carried.
    int16_t UnloadItem(UNIT* unit, CARRIED_ITEM* item);
    void UnloadAllItems(UNIT* unit);
    CARRIED_ITEM* GetItem(int16_t slot);
    int16_t GetItemCount();
    // The 2 x 2 slot grid into the weapon panel: an occupied slot shows icon 79 + item type, an
    // empty usable slot icon 0, a slot beyond the capacity icon 113; the selected item gets frame
    // picture 125 over it (transparent).
    void DrawItemSlots(GFXOBJ16_SURFACE* panel, FCFLIB_GFXOBJ* icons, FCFLIB_GFXOBJ* frames, CARRIED_ITEM* selected);
    // The item in the slot under the screen point, null when none.
    CARRIED_ITEM* ItemSlotAt(int16_t x, int16_t y);

    OPFIRE_SETTING* GetOpfire() { return &m_opfire; }
    MOTOR_PART* GetMotorPart() { return &m_motor; }

    // ACTION_STATE_SIZE bytes. RestoreState puts each saved tag back into its slot through the
    // finder (a tag it does not know, or a slot beyond the capacity, stays empty) and accepts the
    // saved weapon slot only when it names a carried weapon item.
    void SaveState(uint8_t* record);
    void RestoreState(const uint8_t* record, CARRIED_ITEM_FINDER* finder);

    // Hits, damage and experience (hit.cpp).
    void RollHits(WEAPON* weapon, int16_t distance, HIT_RECORD* record);
    int16_t ApplyDamage(WEAPON* weapon, HIT_RECORD* record);
    void ClearDamageLevels();
    int16_t GetDamageLevel(int16_t k) { return (k >= 0 && k < DAMAGE_CATEGORIES) ? m_damageLevel[k] : -1; }
    GFXOBJ16_SURFACE* CreateDamageIcons(FCFLIB_GFXOBJ* library);
    int16_t SpawnDamageEffects(WEAPON* weapon, DAMAGE_EFFECT_SPAWNER* spawner, int16_t x, int16_t y, int16_t follow);
    int16_t AddExperience(int32_t points);
    int16_t AddMoveExperience() { return AddExperience(1); }
    int16_t AddFireExperience() { return AddExperience(5); }
    int16_t AddDestroyExperience() { return AddExperience(5); }
    int16_t AddTakeOverExperience() { return AddExperience(12); }
    int16_t AddItemExperience() { return AddExperience(3); }

    const UNIT_ACTION_RECORD* GetRecord() { return m_record; }

private:
    static bool ValidKind(int16_t k) { return k >= 0 && k < ACTION_KINDS; }

    const UNIT_ACTION_RECORD* m_record;
    int16_t m_uses[ACTION_KINDS];
    int16_t m_maxUses[ACTION_KINDS];
    int16_t m_usedPoints;
    int16_t m_crew;
    WEAPON* m_weapon;
    int16_t m_weaponSlot;
    int16_t m_damageLevel[DAMAGE_CATEGORIES];
    int16_t m_destroyed;
    int32_t m_experience;
    PTRARY m_items;
    int8_t m_terrain[TERRAIN_CLASSES];
    OPFIRE_SETTING m_opfire;
    MOTOR_PART m_motor;
};
