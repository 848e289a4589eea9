/*
 * Implements items: the 72-byte save record read and written field by field in little-endian
 * order, building an item from a record and its type entry, and what an item does when shot, used
 * or equipped. Init looks up the type entry and gives weapon-class items their own weapon.
 * ReadItemSaveData then restores saved state on top of an item made from the same record, clamping
 * every gauge it reads. Use, Equip, CheckUse and CheckUsePossible all work on the unit's combat
 * part and its gauges, chosen by the entry's use flags and sized by its amounts. RollHits fills a
 * hit record that ApplyDamage later turns into a damage level.
 */
#include "item.h"

#include <algorithm>

#include "blmem.h"
#include "clone.h"
#include "fieldhook.h"
#include "gamefeld.h"
#include "gamegfx.h"
#include "globdata.h"
#include "hit.h"
#include "logsys.h"
#include "objctrl.h"
#include "skplayer.h"
#include "timing.h"
#include "unit.h"
#include "unitview.h"
#include "lebytes.h"

// Empty until the in-game screen fills it; FireEvent checks the entry before calling it.
ITEM_HOOKS ItemHooks;

namespace {
using le::I16;
using le::U16;
using le::U32;
using le::PutI16;
using le::PutU16;
using le::PutU32;

// EFFECT_DELAY goes into every damage effect request; EFFECT_SPREAD bounds the random pixel shift;
// each DAMAGE_LEVEL_STEP percent of condition lost in one hit raises the level by one, up to
// DAMAGE_LEVEL_MAX.
enum : int16_t {
    EFFECT_DELAY = 5,
    EFFECT_SPREAD = 10,
    EFFECT_LAYER = 3,
    DAMAGE_LEVEL_STEP = 30,
    DAMAGE_LEVEL_MAX = 2,
};

// Rejects negative indices and any at or past PLAYER_SLOTS, so later per-player lookups by this
// index stay in range.
bool OwnerValid(int16_t owner) { return owner >= 0 && owner < PLAYER_SLOTS; }

// Reads only the 48-byte head that mission and save records share; both callers check the size and
// owner before calling it.
void ReadHead(ITEM_SAVE_RECORD* r, const uint8_t* b)
{
    r->used = I16(b + ITEM_OFS_USED);
    r->type = I16(b + ITEM_OFS_TYPE);
    r->owner = I16(b + ITEM_OFS_OWNER);
    r->unused1 = U16(b + ITEM_OFS_UNUSED1);
    r->reserved = U32(b + ITEM_OFS_RESERVED);
    r->onMap = I16(b + ITEM_OFS_ONMAP);
    r->cellX = I16(b + ITEM_OFS_CELLX);
    r->cellY = I16(b + ITEM_OFS_CELLY);
    r->unused2 = U16(b + ITEM_OFS_UNUSED2);
    r->tag = U32(b + ITEM_OFS_TAG);
    r->flags = U32(b + ITEM_OFS_FLAGS);
    MissionEventRead(&r->event, b + ITEM_OFS_EVENT);
}

// The weapon of a weapon item: a missing weapon (class 0 without memory) has nothing to check.
bool WeaponMatches(WEAPON* weapon, const ITEMINFO_ENTRY* info)
{
    // True only when the weapon's kind bits overlap the entry's weaponKinds; a null weapon gives
    // false, so callers dereference the weapon only after a true result.
    return weapon && (weapon->GetKind() & info->weaponKinds) != 0;
}
// dynamic_cast yields null for view objects that are no ITEM_BASE, and each query below then
// answers with its default: not hidden, seen, type 0, class 1, no view.
ITEM_BASE* AsItem(GAME_OBJ* object) { return dynamic_cast<ITEM_BASE*>(object); }
int16_t QueryHidden(GAME_OBJ* object)
{
    ITEM_BASE* item = AsItem(object);
    return item ? item->IsHidden() : 0;
}
int16_t QuerySeen(GAME_OBJ* object)
{
    ITEM_BASE* item = AsItem(object);
    return item ? item->IsSeen() : 1;
}
int16_t QueryType(GAME_OBJ* object)
{
    ITEM_BASE* item = AsItem(object);
    return item ? item->GetType() : 0;
}
int16_t QueryClass(GAME_OBJ* object)
{
    ITEM_BASE* item = AsItem(object);
    return (item && item->GetInfo()) ? item->GetInfo()->itemClass : 1;
}
OBJ_BASE* QueryView(GAME_OBJ* object)
{
    ITEM_BASE* item = AsItem(object);
    return item ? item->GetView() : nullptr;
}
} // namespace

void ItemInstallViewQuery()
{
    ItemViewQuery.isHidden = QueryHidden;
    ItemViewQuery.isSeen = QuerySeen;
    ItemViewQuery.type = QueryType;
    ItemViewQuery.itemClass = QueryClass;
    ItemViewQuery.view = QueryView;
}

int16_t ItemSaveRecordRead(ITEM_SAVE_RECORD* r, const uint8_t* b, size_t size)
{
    // All checks come before the first write, so a rejected record leaves the caller's struct
    // unchanged.
    if (!r || !b || size < ITEM_SAVE_RECORD_SIZE) return -1;
    if (!OwnerValid(I16(b + ITEM_OFS_OWNER))) return -1;
    ReadHead(r, b);
    r->carrierTag = U32(b + ITEM_OFS_CARRIER);
    r->slot = I16(b + ITEM_OFS_SLOT);
    r->unused3 = U16(b + ITEM_OFS_UNUSED3);
    // Damage is stored unsigned and cast back, so negative values survive a write and read
    // unchanged; ReadItemSaveData clamps them later.
    r->damage = static_cast<int32_t>(U32(b + ITEM_OFS_DAMAGE));
    r->flags2 = U32(b + ITEM_OFS_FLAGS2);
    // The weapon bytes are copied as they are; the header's static_assert makes them end exactly
    // at byte 72.
    std::copy(b + ITEM_OFS_WEAPON, b + ITEM_OFS_WEAPON + WEAPON_STATE_SIZE, r->weaponState);
    return 0;
}

int16_t ItemRecordHeadRead(ITEM_SAVE_RECORD* r, const uint8_t* b, size_t size)
{
    // Same owner check as the full read, but nothing past the 48-byte head is read, so those
    // fields keep whatever the struct held.
    if (!r || !b || size < ITEM_RECORD_HEAD_SIZE) return -1;
    if (!OwnerValid(I16(b + ITEM_OFS_OWNER))) return -1;
    ReadHead(r, b);
    return 0;
}

int16_t ItemSaveRecordWrite(const ITEM_SAVE_RECORD& r, uint8_t* b, size_t size)
{
    // Every field is written, the unused ones too, so a record read and written again comes out
    // byte for byte the same.
    if (!b || size < ITEM_SAVE_RECORD_SIZE) return -1;
    PutI16(b + ITEM_OFS_USED, r.used);
    PutI16(b + ITEM_OFS_TYPE, r.type);
    PutI16(b + ITEM_OFS_OWNER, r.owner);
    PutU16(b + ITEM_OFS_UNUSED1, r.unused1);
    PutU32(b + ITEM_OFS_RESERVED, r.reserved);
    PutI16(b + ITEM_OFS_ONMAP, r.onMap);
    PutI16(b + ITEM_OFS_CELLX, r.cellX);
    PutI16(b + ITEM_OFS_CELLY, r.cellY);
    PutU16(b + ITEM_OFS_UNUSED2, r.unused2);
    PutU32(b + ITEM_OFS_TAG, r.tag);
    PutU32(b + ITEM_OFS_FLAGS, r.flags);
    MissionEventWrite(r.event, b + ITEM_OFS_EVENT);
    PutU32(b + ITEM_OFS_CARRIER, r.carrierTag);
    PutI16(b + ITEM_OFS_SLOT, r.slot);
    PutU16(b + ITEM_OFS_UNUSED3, r.unused3);
    PutU32(b + ITEM_OFS_DAMAGE, static_cast<uint32_t>(r.damage));
    PutU32(b + ITEM_OFS_FLAGS2, r.flags2);
    std::copy(r.weaponState, r.weaponState + WEAPON_STATE_SIZE, b + ITEM_OFS_WEAPON);
    return 0;
}

// ---- ITEM_BASE --------------------------------------------------------------------------------

ITEM_BASE::ITEM_BASE(SK_PLAYER* owner, const ITEM_SAVE_RECORD& record, int16_t kind) : GAME_OBJ(kind)
{
    // The qualified call always runs the base Init, whatever derived class is being built.
    ITEM_BASE::Init(owner, record);
}

ITEM_BASE::~ITEM_BASE()
{
    ITEM_BASE::Exit();
}

int16_t ITEM_BASE::Init(SK_PLAYER* owner, const ITEM_SAVE_RECORD& record)
{
    // Cleared first so every early return leaves the item uninitialised; NewItem deletes such
    // items.
    ClearInitialised();
    // Reset before the type check, so after a failed Init, Exit finds nothing to delete.
    m_fieldObj = nullptr;
    m_view = nullptr;
    const ITEMINFO_ENTRY* info = ITEMINFO_Get(record.type);
    if (!info) return -1;
    m_owner = owner;
    m_tag = record.tag;
    m_type = record.type;
    m_info = info;
    // The entry's flags are added to the record's, so the record cannot clear them here;
    // ReadItemSaveData later replaces the whole set.
    m_flags = record.flags | info->flags;
    m_condition.Init(info->condition, 0);
    // Removes any weapon from an earlier Init, so Init may run again on the same item.
    delete m_weapon;
    m_weapon = nullptr;
    if (info->itemClass == ITEMCLASS_WEAPON) {
        // A weapon-class item whose weapon row is missing simply has no weapon.
        if (const WEAPONINFO_ENTRY* row = WEAPONINFO_Get(info->weapon)) {
            m_weapon = KNEW WEAPON(row);
            if (!m_weapon) LOG_Write(nullptr, LOG_ERROR, "ITEM_BASE::Init: Cannot alloc weapon.");
        }
    }
    // Carrier and slot are not in the mission head; ReadItemSaveData restores them from a save
    // record.
    m_carrier = nullptr;
    m_slot = -1;
    m_event = record.event;
    SetInitialised();
    return 0;
}

void ITEM_BASE::Exit()
{
    // The view leaves its hook before it is deleted; every pointer is nulled, so the destructor's
    // Exit after an explicit one deletes nothing twice.
    if (m_view) {
        m_view->LeaveHook();
        m_view->Delete();
        m_view = nullptr;
    }
    if (m_fieldObj) {
        m_fieldObj->Delete();
        m_fieldObj = nullptr;
    }
    delete m_weapon;
    m_weapon = nullptr;
    ClearInitialised();
}

void ITEM_BASE::WriteItemSaveData(ITEM_SAVE_RECORD* record)
{
    if (!record) return;
    *record = ITEM_SAVE_RECORD{};
    record->used = 1;
    record->type = m_type;
    // An item without owner is saved with owner index 0.
    record->owner = m_owner ? static_cast<int16_t>(m_owner->GetIndex()) : 0;
    record->reserved = 0xFFFFFFFFu;
    // onMap is 0 for an item in the owner's stock and 1 otherwise.
    record->onMap = IsInStock() ? 0 : 1;
    if (m_view) {
        // Pixel position to cell: a view at x 150 gives cell 150 / 48 = 3.
        record->cellX = static_cast<int16_t>(m_view->GetX() / ITEM_CELL_PIXELS);
        record->cellY = static_cast<int16_t>(m_view->GetY() / ITEM_CELL_PIXELS);
    } else {
        record->cellX = CELL_OFFMAP;
        record->cellY = CELL_OFFMAP;
    }
    record->tag = m_tag;
    record->flags = m_flags;
    record->event = m_event;
    // ITEM_NO_CARRIER marks an uncarried item; ReadItemSaveData looks the carrier up only for
    // other values.
    record->carrierTag = m_carrier ? m_carrier->GetTag() : ITEM_NO_CARRIER;
    record->slot = m_slot;
    record->damage = m_condition.GetDamage();
    // flags2 repeats the flags; ReadItemSaveData restores from flags2, not from flags.
    record->flags2 = m_flags;
    if (m_weapon) m_weapon->SaveState(record->weaponState);
}

void ITEM_BASE::ReadItemSaveData(const ITEM_SAVE_RECORD& record)
{
    // A saved game is outside input: no damage beyond the gauge (or below nothing).
    m_condition.SetDamage(std::clamp(record.damage, 0, std::max(m_condition.GetMax(), 0)));
    // RestoreState takes raw file bytes, so ammo and condition are clamped afterwards: with a
    // maximum of 100, a saved 250 becomes 100 and a saved -5 becomes 0. The std::max with 0 keeps
    // clamp's lower bound at or below its upper bound.
    if (m_weapon) {
        m_weapon->RestoreState(record.weaponState);
        SUPPLY_GAUGE* ammo = m_weapon->GetAmmo();
        ammo->SetCurrent(std::clamp(ammo->GetCurrent(), 0, std::max(ammo->GetMax(), 0)));
        DAMAGE_GAUGE* condition = m_weapon->GetCondition();
        condition->SetDamage(std::clamp(condition->GetDamage(), 0, std::max(condition->GetMax(), 0)));
    }
    // With ITEM_NO_CARRIER the carrier keeps Init's null; an unknown tag is logged and also leaves
    // the item uncarried.
    if (record.carrierTag != ITEM_NO_CARRIER) {
        UNIT* unit = GlobalData ? GlobalData->FindUnit(record.carrierTag) : nullptr;
        if (!unit) LOG_Write(nullptr, LOG_WARNING, "ITEM_BASE::ReadItemSaveData: Cannot find unit for equip, skipping.");
        m_carrier = unit;
    }
    m_event = record.event;
    // The whole flag set is replaced, so the entry flags Init added stay only if they were saved.
    m_flags = record.flags2;
    m_slot = record.slot;
}

void ITEM_BASE::RemoveFromMap()
{
    if (m_view) m_view->PlaceAt(OBJ_OFFMAP, OBJ_OFFMAP);
    if (m_fieldObj) {
        // The field must not keep pointing at the deleted occupant.
        if (FieldHooks.gamefeld) FieldHooks.gamefeld->RemoveObject(m_fieldObj);
        m_fieldObj->Delete();
        m_fieldObj = nullptr;
    }
}

int16_t ITEM_BASE::MakeSeen()
{
    // Already seen, whether by ITEM_SEEN or ITEM_SEEN_FIXED, gives 0. Setting ITEM_STAYS_SEEN here
    // means MakeUnseen returns 0 for the item from then on.
    if (IsSeen()) return 0;
    m_flags |= ITEM_SEEN | ITEM_STAYS_SEEN;
    // The view redraws with the item library so the change shows; without global data it gets a
    // null library.
    if (m_view) m_view->UpdatePicture(GlobalData ? GlobalData->itemLib : nullptr, 0);
    return 1;
}

int16_t ITEM_BASE::MakeUnseen()
{
    // Only a seen item without ITEM_STAYS_SEEN loses its seen state.
    if (!IsSeen() || (m_flags & ITEM_STAYS_SEEN)) return 0;
    m_flags &= ~static_cast<uint32_t>(ITEM_SEEN);
    if (m_view) m_view->UpdatePicture(GlobalData ? GlobalData->itemLib : nullptr, 0);
    return 1;
}

void ITEM_BASE::FireEvent(UNIT* unit)
{
    (void)unit;
    // Items always trigger their event for side 0.
    if (ItemHooks.triggerMissionEvent) ItemHooks.triggerMissionEvent(&m_event, 0);
}

int32_t ITEM_BASE::GetFieldCell()
{
    GAMEFELD_BASE* field = FieldHooks.gamefeld;
    // -1 without a field or a field object, and for items in stock or carried.
    if (!field || !m_fieldObj || IsInStock() || m_carrier) return -1;
    return field->CellIndex(static_cast<int16_t>(m_fieldObj->position.x), static_cast<int16_t>(m_fieldObj->position.y));
}

// ---- being shot at ----------------------------------------------------------------------------

void ITEM_BASE::RollHits(WEAPON* weapon, int16_t ignored, HIT_RECORD* hits)
{
    (void)ignored;
    if (!hits) return;
    *hits = HIT_RECORD{};
    // The record is zeroed first, so every category but DAMAGE_FRAME stays 0 and a miss leaves all
    // powers 0.
    if (!weapon || !m_info) return;
    const int32_t r = TIMING_RandomRange(weapon->GetRateBase(), 0);
    // A hit when the draw over the weapon's rate base falls below the entry's threshold; the power
    // comes from the weapon's frame hit percent.
    if (r < m_info->threshold) hits->power[DAMAGE_FRAME] = weapon->GetPower(weapon->GetHitPercent(DAMAGE_FRAME));
}

int16_t ITEM_BASE::ApplyDamage(WEAPON* weapon, int16_t ignored, HIT_RECORD* hits)
{
    (void)weapon;
    (void)ignored;
    int16_t level = 0;
    // Zero or negative power, as a received record may hold, changes nothing and keeps level 0.
    if (hits && hits->power[DAMAGE_FRAME] > 0) {
        const int32_t before = m_condition.GetRemainingPercent();
        m_condition.Add(hits->power[DAMAGE_FRAME]);
        const int32_t after = m_condition.GetRemainingPercent();
        // Level from the percent lost in this hit: 90 remaining before and 25 after is 65 lost, 65
        // / 30 = 2; 40 lost gives 1; 100 lost gives 3, clamped to 2.
        level = static_cast<int16_t>(std::clamp<int32_t>((before - after) / DAMAGE_LEVEL_STEP, 0, DAMAGE_LEVEL_MAX));
    }
    // A full damage gauge means destroyed and gives -1, even when this hit did nothing.
    return m_condition.IsFull() ? -1 : level;
}

void ITEM_BASE::SpawnEffect(ANIM_SYSTEM* system, PTRARY* library, int32_t x, int32_t y, int16_t level)
{
    // Levels outside 0..2 spawn nothing; each level indexes the entry's effect and sound tables.
    if (!m_info || level < 0 || level > DAMAGE_LEVEL_MAX) return;
    const EFFECT_ENTRY* row = GetEffectDesc(m_info->damageEffect[level]);
    EFFECT_REQUEST request{row->first, row->last, row->delay, EFFECT_DELAY, m_info->damageSound[level]};
    // Two separate draws shift the effect right and down by up to EFFECT_SPREAD pixels each.
    const int32_t r1 = TIMING_RandomRange(EFFECT_SPREAD, 0);
    const int32_t r2 = TIMING_RandomRange(EFFECT_SPREAD, 0);
    ONESHOT_SNDANIM* effect = KNEW ONESHOT_SNDANIM(system, EFFECT_LAYER, library, x + r1, y + r2, request);
    if (!effect) return;
    OBJ_CTRL_BASE* ctrl = GlobalData ? GlobalData->objCtrl : nullptr;
    // Without the object control's list nothing would own the effect, so it is deleted at once.
    if (!ctrl || !ctrl->GetList()) {
        effect->Delete();
        return;
    }
    // Appended before the visibility check, which works on listed objects.
    ctrl->GetList()->Append(effect);
    ctrl->CheckVisible(effect);
}

// ---- use on a unit ----------------------------------------------------------------------------

void ITEM_BASE::Use(UNIT* unit)
{
    ACTION* action = unit ? unit->GetAction() : nullptr;
    if (!action) {
        LOG_Write(nullptr, LOG_WARNING, "ITEM_BASE::Use : No unitaction field !");
        return;
    }
    // Each use flag picks one gauge; an amount of 0 fills or resets it fully, any other amount
    // adds fuel, ammo or crew, or takes that much damage off motor, structure or weapon.
    if (!m_info) return;
    const uint32_t use = m_info->useFlags;
    const int16_t* amount = m_info->amounts;
    MOTOR_PART* motor = action->GetMotorPart();
    if (use & ITEMUSE_FUEL) {
        if (amount[ITEMAMOUNT_FUEL] == 0) motor->GetFuel()->Fill();
        else motor->GetFuel()->Add(amount[ITEMAMOUNT_FUEL]);
    }
    if (use & ITEMUSE_MOTOR) {
        if (amount[ITEMAMOUNT_MOTOR] == 0) motor->GetMotor()->Reset();
        else motor->GetMotor()->Sub(amount[ITEMAMOUNT_MOTOR]);
    }
    if (use & ITEMUSE_STRUCTURE) {
        if (amount[ITEMAMOUNT_STRUCTURE] == 0) action->GetStructure()->Reset();
        else action->GetStructure()->Sub(amount[ITEMAMOUNT_STRUCTURE]);
    }
    if (use & ITEMUSE_CREW) {
        if (amount[ITEMAMOUNT_CREW] == 0) action->SetCrew(action->GetMaxCrew());
        else action->AddCrew(amount[ITEMAMOUNT_CREW]);
    }
    WEAPON* weapon = action->GetWeapon();
    // The non-weapon uses are already applied; weapon condition and ammo change only when the
    // unit's weapon kind matches the entry.
    if (!WeaponMatches(weapon, m_info)) return;
    if (use & ITEMUSE_WEAPON) {
        if (amount[ITEMAMOUNT_WEAPON] == 0) weapon->GetCondition()->Reset();
        else weapon->GetCondition()->Sub(amount[ITEMAMOUNT_WEAPON]);
    }
    if (use & ITEMUSE_AMMO) {
        if (amount[ITEMAMOUNT_AMMO] == 0) weapon->GetAmmo()->Fill();
        else weapon->GetAmmo()->Add(amount[ITEMAMOUNT_AMMO]);
    }
}

void ITEM_BASE::Equip(UNIT* unit, int16_t unload, int16_t apply)
{
    ACTION* action = unit ? unit->GetAction() : nullptr;
    if (!action) {
        LOG_Write(nullptr, LOG_WARNING, "ITEM_BASE::Use : No unitaction field !");
        return;
    }
    // The carrier changes even when apply is 0.
    m_carrier = unload ? nullptr : unit;
    // Without apply only the carrier changes; the unit's maxima and terrain stay as they are.
    if (!apply || !m_info) return;
    const uint32_t use = m_info->useFlags;
    const int16_t* amount = m_info->amounts;
    MOTOR_PART* motor = action->GetMotorPart();
    if (use & ITEMUSE_FUEL) {
        if (unload) motor->GetFuel()->LowerMaxPercent(amount[ITEMAMOUNT_FUEL]);
        else motor->GetFuel()->RaiseMaxPercent(amount[ITEMAMOUNT_FUEL]);
    }
    if (use & ITEMUSE_MOTOR) {
        if (unload) motor->GetMotor()->LowerMaxPercent(amount[ITEMAMOUNT_MOTOR]);
        else motor->GetMotor()->RaiseMaxPercent(amount[ITEMAMOUNT_MOTOR]);
    }
    if (use & ITEMUSE_STRUCTURE) {
        if (unload) action->GetStructure()->LowerMaxPercent(amount[ITEMAMOUNT_STRUCTURE]);
        else action->GetStructure()->RaiseMaxPercent(amount[ITEMAMOUNT_STRUCTURE]);
    }
    if (WEAPON* weapon = action->GetWeapon()) {
        if (use & ITEMUSE_WEAPON) {
            if (unload) weapon->GetCondition()->LowerMaxPercent(amount[ITEMAMOUNT_WEAPON]);
            else weapon->GetCondition()->RaiseMaxPercent(amount[ITEMAMOUNT_WEAPON]);
        }
        if (use & ITEMUSE_AMMO) {
            if (unload) weapon->GetAmmo()->LowerMaxPercent(amount[ITEMAMOUNT_AMMO]);
            else weapon->GetAmmo()->RaiseMaxPercent(amount[ITEMAMOUNT_AMMO]);
        }
    }
    if (use & ITEMUSE_TERRAIN) {
        int8_t* terrain = action->GetTerrainBytes();
        // Terrain values are added on load and subtracted on unload by the same amounts, so unlike
        // the percentage maxima they return exactly to their old values.
        for (int i = 0; i < TERRAIN_CLASSES; ++i) {
            const int change = unload ? -m_info->terrain[i] : m_info->terrain[i];
            terrain[i] = static_cast<int8_t>(terrain[i] + change);
        }
    }
}

int16_t ITEM_BASE::CheckUse(UNIT* unit)
{
    ACTION* action = unit ? unit->GetAction() : nullptr;
    if (!action) {
        LOG_Write(nullptr, LOG_WARNING, "ITEM_BASE::CheckUse : No unitaction field !");
        return 0;
    }
    if (!m_info) return 0;
    const uint32_t use = m_info->useFlags;
    MOTOR_PART* motor = action->GetMotorPart();
    // Counts only uses that would change something now: example, an item with fuel and ammo uses
    // on a unit with a full tank and 3 rounds missing gives 1.
    int16_t n = 0;
    if ((use & ITEMUSE_FUEL) && motor->GetFuel()->GetMissing() > 0) ++n;
    if ((use & ITEMUSE_MOTOR) && motor->GetMotor()->GetDamage() > 0) ++n;
    if ((use & ITEMUSE_STRUCTURE) && action->GetStructure()->GetDamage() > 0) ++n;
    if ((use & ITEMUSE_CREW) && action->GetCrew() < action->GetMaxCrew()) ++n;
    WEAPON* weapon = action->GetWeapon();
    if (WeaponMatches(weapon, m_info)) {
        if ((use & ITEMUSE_WEAPON) && weapon->GetCondition()->GetDamage() > 0) ++n;
        if ((use & ITEMUSE_AMMO) && weapon->GetAmmo()->GetMissing() > 0) ++n;
    }
    return n;
}

int16_t ITEM_BASE::CheckUsePossible(UNIT* unit)
{
    ACTION* action = unit ? unit->GetAction() : nullptr;
    if (!action) {
        LOG_Write(nullptr, LOG_WARNING, "ITEM_BASE::CheckUsePossible: No unitaction field !");
        return 0;
    }
    // Carriable items give 0; others count the uses whose gauge has a positive maximum on this
    // unit, whatever it holds now.
    if (IsCarriable() || !m_info) return 0;
    const uint32_t use = m_info->useFlags;
    MOTOR_PART* motor = action->GetMotorPart();
    int16_t n = 0;
    if ((use & ITEMUSE_FUEL) && motor->GetFuel()->GetMax() > 0) ++n;
    if ((use & ITEMUSE_MOTOR) && motor->GetMotor()->GetMax() > 0) ++n;
    if ((use & ITEMUSE_STRUCTURE) && action->GetStructure()->GetMax() > 0) ++n;
    if ((use & ITEMUSE_CREW) && action->GetMaxCrew() > 0) ++n;
    WEAPON* weapon = action->GetWeapon();
    if (WeaponMatches(weapon, m_info)) {
        if ((use & ITEMUSE_WEAPON) && weapon->GetCondition()->GetMax() > 0) ++n;
        if ((use & ITEMUSE_AMMO) && weapon->GetAmmo()->GetMax() > 0) ++n;
    }
    return n;
}
