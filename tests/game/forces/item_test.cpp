/*
 * Unit tests of ITEM_BASE, the item that lies on the map, is carried by units and is used on them.
 * An item is built from an owner and an ITEM_SAVE_RECORD whose type indexes ITEMINFO.
 * ItemSaveRecordRead and ItemSaveRecordWrite convert that record to and from its fixed byte
 * layout, while ReadItemSaveData and WriteItemSaveData move state between the record and the item.
 * Use and Equip change the gauges and terrain bytes of a unit's ACTION. The fixture resets the
 * global FieldHooks and ItemHooks around each test and builds a unit with every combat part.
 */
#include "item.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <vector>

#include "action.h"
#include "fieldhook.h"
#include "gamefeld.h"
#include "globdata.h"
#include "hit.h"
#include "libtest.h"
#include "mevent.h"
#include "skplayer.h"
#include "testsupport.h"
#include "timing.h"
#include "unit.h"
#include "unittype.h"
#include "unitview.h"

namespace {
// Registered during static initialisation, so the library data is ready before any test runs.
testing::Environment* const g_env = testing::AddGlobalTestEnvironment(new testsupport::LibEnvironment);

// The first item type within 1..59 of the class whose uses include the flag, -1 when none.
int16_t ItemTypeWithUse(uint32_t flag, bool nonzeroAmount = false, int16_t amountIndex = 0)
{
    // Stops at the first match, so a test always gets the lowest such type; with nonzeroAmount the
    // chosen amount must also be set.
    for (int16_t t = 1; t < 60; ++t) {
        const ITEMINFO_ENTRY* e = ITEMINFO_Get(t);
        if (!(e->useFlags & flag)) continue;
        if (nonzeroAmount && e->amounts[amountIndex] == 0) continue;
        return t;
    }
    return -1;
}

// A unit type with crew, fuel, motor, structure and a built-in weapon, -1 when none.
int16_t FullUnitType()
{
    // Null entries in the unit table are skipped.
    for (int16_t t = 1; t < UNIT_TYPES; ++t) {
        const UNITINFO_ENTRY* u = UNITINFO_Get(t);
        if (!u) continue;
        const UNIT_ACTION_RECORD& a = u->action;
        if (a.crew > 0 && a.weapon > 0 && a.motor.fuel > 0 && a.motor.motorMax > 0 && u->move.structureMax > 0)
            return t;
    }
    return -1;
}

// Only the type and the tag are set, with tag 7 by default.
ITEM_SAVE_RECORD Record(int16_t type, uint32_t tag = 7)
{
    ITEM_SAVE_RECORD r;
    r.type = type;
    r.tag = tag;
    return r;
}

class ItemTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Seeded so that random draws inside item and unit code repeat from run to run.
        TIMING_Randomize(1);
        // Global hooks are reset to default-constructed values, so no hook left by another test is
        // called.
        FieldHooks = FIELD_HOOKS();
        ItemHooks = ITEM_HOOKS();
        // Index 3 becomes the owner written into saved records.
        owner.SetIndex(3);
        const int16_t type = FullUnitType();
        ASSERT_GE(type, 1);
        MISSION_UNIT_RECORD rec;
        rec.type = type;
        rec.tag = 42;
        // The unit comes from the first type with crew, fuel, motor, structure and a weapon, so
        // every use test has something to change.
        unit = NewUnit(nullptr, rec);
        ASSERT_NE(nullptr, unit);
        ASSERT_NE(nullptr, unit->GetAction());
        ASSERT_NE(nullptr, unit->GetAction()->GetWeapon());
    }
    void TearDown() override
    {
        // The unit is deleted through its own Delete, and the hooks are reset again so that
        // installed ones do not outlive the test.
        if (unit) unit->Delete();
        FieldHooks = FIELD_HOOKS();
        ItemHooks = ITEM_HOOKS();
    }
    ACTION* Action() { return unit->GetAction(); }

    SK_PLAYER owner;
    UNIT* unit = nullptr;
};

// ---- the save record -----------------------------------------------------------------------------

TEST(ItemSaveRecord, RoundTripIsByteExact)
{
    std::array<uint8_t, ITEM_SAVE_RECORD_SIZE> in{};
    // Each byte differs from its neighbours, so a field read from or written to the wrong offset
    // breaks the equality.
    for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<uint8_t>(0x11 + 7 * i);
    // Owner 5, as a little-endian 16-bit value, because the read refuses owners such as -1 or 8.
    in[ITEM_OFS_OWNER] = 5;
    in[ITEM_OFS_OWNER + 1] = 0;
    ITEM_SAVE_RECORD r;
    ASSERT_EQ(0, ItemSaveRecordRead(&r, in.data(), in.size()));
    EXPECT_EQ(5, r.owner);
    std::array<uint8_t, ITEM_SAVE_RECORD_SIZE> out{};
    ASSERT_EQ(0, ItemSaveRecordWrite(r, out.data(), out.size()));
    EXPECT_EQ(in, out);
    // Writing needs the full record size; a buffer one byte short is refused.
    EXPECT_EQ(-1, ItemSaveRecordWrite(r, out.data(), ITEM_SAVE_RECORD_SIZE - 1));
}

TEST(ItemSaveRecord, ShortRecordsAndBadOwnersAreRefused)
{
    std::array<uint8_t, ITEM_SAVE_RECORD_SIZE> in{};
    ITEM_SAVE_RECORD r;
    r.type = 9;
    // Reading the whole record needs every byte, while the head read needs only
    // ITEM_RECORD_HEAD_SIZE.
    EXPECT_EQ(-1, ItemSaveRecordRead(&r, in.data(), ITEM_SAVE_RECORD_SIZE - 1));
    EXPECT_EQ(0, ItemRecordHeadRead(&r, in.data(), ITEM_RECORD_HEAD_SIZE));
    EXPECT_EQ(-1, ItemRecordHeadRead(&r, in.data(), ITEM_RECORD_HEAD_SIZE - 1));
    // Owners -1, 8 and 0x7FFF are refused by both reads. Type stays 9, showing that a refused read
    // leaves the record as it was.
    for (int16_t owner : {int16_t(-1), int16_t(8), int16_t(0x7FFF)}) {
        r.type = 9;
        in[ITEM_OFS_OWNER] = static_cast<uint8_t>(owner & 0xFF);
        in[ITEM_OFS_OWNER + 1] = static_cast<uint8_t>((owner >> 8) & 0xFF);
        EXPECT_EQ(-1, ItemSaveRecordRead(&r, in.data(), in.size())) << owner;
        EXPECT_EQ(-1, ItemRecordHeadRead(&r, in.data(), in.size())) << owner;
        EXPECT_EQ(9, r.type) << "a refused record is left alone";
    }
}

TEST_F(ItemTest, SavedRecordHasNoStaleBytes)
{
    ITEM_BASE item(&owner, Record(ItemTypeWithUse(ITEMUSE_FUEL), 900), GAME_OBJ::KIND_ITEM);
    ASSERT_TRUE(item.IsInitialised());
    ASSERT_EQ(nullptr, item.GetWeapon());
    ITEM_SAVE_RECORD r;
    // The record starts full of junk, so any field that WriteItemSaveData leaves alone would show.
    r.unused1 = r.unused2 = r.unused3 = 0xABCD;
    std::memset(r.weaponState, 0xEE, sizeof(r.weaponState));
    r.carrierTag = 5;
    item.WriteItemSaveData(&r);
    std::array<uint8_t, ITEM_SAVE_RECORD_SIZE> out;
    out.fill(0xCC);
    ASSERT_EQ(0, ItemSaveRecordWrite(r, out.data(), out.size()));
    // The three unused fields come out zero, and an item without a weapon writes an all-zero
    // weapon state.
    for (size_t o : {size_t(ITEM_OFS_UNUSED1), size_t(ITEM_OFS_UNUSED2), size_t(ITEM_OFS_UNUSED3)}) {
        EXPECT_EQ(0, out[o]) << o;
        EXPECT_EQ(0, out[o + 1]) << o;
    }
    for (size_t i = 0; i < WEAPON_STATE_SIZE; ++i) EXPECT_EQ(0, out[ITEM_OFS_WEAPON + i]);
    EXPECT_EQ(3, r.owner);
    EXPECT_EQ(1, r.used);
    // reserved is written with every bit set, and flags2 repeats flags.
    EXPECT_EQ(0xFFFFFFFFu, r.reserved);
    // Until SetInStock the item counts as on the map, with both cells off the map while it is not
    // placed; the carrier tag becomes ITEM_NO_CARRIER.
    EXPECT_EQ(1, r.onMap);
    EXPECT_EQ(CELL_OFFMAP, r.cellX);
    EXPECT_EQ(CELL_OFFMAP, r.cellY);
    EXPECT_EQ(900u, r.tag);
    EXPECT_EQ(ITEM_NO_CARRIER, r.carrierTag);
    EXPECT_EQ(-1, r.slot);
    EXPECT_EQ(r.flags, r.flags2);
    item.SetInStock();
    item.WriteItemSaveData(&r);
    EXPECT_EQ(0, r.onMap);
}

TEST_F(ItemTest, RestoreClampsDamageAndTakesFlagsEventAndSlot)
{
    const int16_t type = ItemTypeWithUse(ITEMUSE_FUEL);
    struct Case {
        int32_t stored;
        int32_t expected;  // -1: the maximum
    } cases[] = {{0, 0}, {5, 5}, {-40, 0}, {0x7FFFFFFF, -1}, {-1, 0}};
    for (const Case& c : cases) {
        ITEM_BASE item(&owner, Record(type), GAME_OBJ::KIND_ITEM);
        ITEM_SAVE_RECORD r = Record(type);
        r.damage = c.stored;
        r.flags2 = ITEM_SEEN | ITEM_FLAG80;
        r.slot = 2;
        r.event.text = 17;
        // flags2 replaces the item's flags, the slot and the event text are taken over, and the
        // carrier stays null.
        item.ReadItemSaveData(r);
        const int32_t max = item.GetCondition()->GetMax();
        EXPECT_EQ(c.expected < 0 ? max : c.expected, item.GetCondition()->GetDamage()) << c.stored;
        EXPECT_EQ(ITEM_SEEN | ITEM_FLAG80, item.GetFlags());
        EXPECT_EQ(2, item.GetSlotValue());
        EXPECT_EQ(17, item.GetEvent()->text);
        EXPECT_EQ(nullptr, item.GetCarrier());
    }
}

TEST_F(ItemTest, WeaponItemRoundTripsItsWeaponAndClampsIt)
{
    int16_t type = -1;
    for (int16_t t = 1; t < 60 && type < 0; ++t)
        if (ITEMINFO_Get(t)->itemClass == ITEMCLASS_WEAPON) type = t;
    ASSERT_GT(type, 0);
    ITEM_BASE item(&owner, Record(type), GAME_OBJ::KIND_ITEM);
    ASSERT_NE(nullptr, item.GetWeapon());
    // Ammunition, weapon condition and item condition all move from their starting values, so the
    // record carries something to compare.
    item.GetWeapon()->GetAmmo()->Sub(1);
    item.GetWeapon()->GetCondition()->Add(3);
    item.GetCondition()->Add(4);
    ITEM_SAVE_RECORD saved;
    item.WriteItemSaveData(&saved);
    std::array<uint8_t, ITEM_SAVE_RECORD_SIZE> bytes{};
    ASSERT_EQ(0, ItemSaveRecordWrite(saved, bytes.data(), bytes.size()));

    ITEM_SAVE_RECORD read;
    ASSERT_EQ(0, ItemSaveRecordRead(&read, bytes.data(), bytes.size()));
    // Built from the read record and then restored from it; writing it again must give the same
    // bytes.
    ITEM_BASE again(&owner, read, GAME_OBJ::KIND_ITEM);
    again.ReadItemSaveData(read);
    ITEM_SAVE_RECORD resaved;
    again.WriteItemSaveData(&resaved);
    std::array<uint8_t, ITEM_SAVE_RECORD_SIZE> bytes2{};
    ASSERT_EQ(0, ItemSaveRecordWrite(resaved, bytes2.data(), bytes2.size()));
    EXPECT_EQ(bytes, bytes2);

    // Out-of-range weapon state from a file is kept within the gauges.
    read.weaponState[0] = 0xFF;
    read.weaponState[1] = 0x7F;   // ammunition 32767
    read.weaponState[4] = 0xFF;
    read.weaponState[5] = 0xFF;
    read.weaponState[6] = 0xFF;
    read.weaponState[7] = 0xFF;   // damage -1
    again.ReadItemSaveData(read);
    // Ammunition 32767 is held at the maximum, and damage -1 is held at 0.
    EXPECT_EQ(again.GetWeapon()->GetAmmo()->GetMax(), again.GetWeapon()->GetAmmo()->GetCurrent());
    EXPECT_EQ(0, again.GetWeapon()->GetCondition()->GetDamage());
}

TEST_F(ItemTest, InitRefusesBadTypesAndMergesFlags)
{
    // Types -1, 61 and 1000 leave the item uninitialised.
    for (int16_t t : {int16_t(-1), int16_t(61), int16_t(1000)}) {
        ITEM_BASE item(&owner, Record(t), GAME_OBJ::KIND_ITEM);
        EXPECT_FALSE(item.IsInitialised()) << t;
    }
    ITEM_SAVE_RECORD r = Record(1);
    r.flags = ITEM_BLOCKING;
    ITEM_BASE item(&owner, r, GAME_OBJ::KIND_ITEM);
    ASSERT_TRUE(item.IsInitialised());
    // Flags from the record are ORed with the type's own flags.
    EXPECT_EQ(ITEM_BLOCKING | ITEMINFO_Get(1)->flags, item.GetFlags());
    EXPECT_EQ(GAME_OBJ::KIND_ITEM, item.GetKind());
    EXPECT_EQ(0, item.TestNoFlag8());
    EXPECT_EQ(1, item.TestNoFlag80());
}

TEST_F(ItemTest, SeenFlagsFollowStaysSeen)
{
    ITEM_BASE item(&owner, Record(1), GAME_OBJ::KIND_ITEM);
    EXPECT_EQ(0, item.IsSeen());
    // The first MakeSeen changes the item and returns 1; a second call returns 0.
    EXPECT_EQ(1, item.MakeSeen());
    EXPECT_EQ(0, item.MakeSeen());
    EXPECT_EQ(0, item.MakeUnseen()) << "MakeSeen also sets stays-seen";
    ITEM_SAVE_RECORD r = Record(1);
    r.flags = ITEM_SEEN;
    // A record that sets only ITEM_SEEN lacks stays-seen, so this item can be made unseen.
    ITEM_BASE seen(&owner, r, GAME_OBJ::KIND_ITEM);
    EXPECT_EQ(1, seen.MakeUnseen());
    EXPECT_EQ(0, seen.IsSeen());
}

// ---- use on a unit -------------------------------------------------------------------------------

TEST_F(ItemTest, CheckUseCountsOnlyWhatWouldChange)
{
    struct Case {
        const char* name;
        uint32_t flag;
        // Each case wears one gauge of the unit by a single unit, the smallest change CheckUse
        // must notice.
        std::function<void(ACTION*)> wear;
    } cases[] = {
        {"fuel", ITEMUSE_FUEL, [](ACTION* a) { a->GetMotorPart()->GetFuel()->Sub(1); }},
        {"motor", ITEMUSE_MOTOR, [](ACTION* a) { a->GetMotorPart()->GetMotor()->Add(1); }},
        {"structure", ITEMUSE_STRUCTURE, [](ACTION* a) { a->GetStructure()->Add(1); }},
        {"crew", ITEMUSE_CREW, [](ACTION* a) { a->SetCrew(int16_t(a->GetMaxCrew() - 1)); }},
        {"weapon", ITEMUSE_WEAPON, [](ACTION* a) { a->GetWeapon()->GetCondition()->Add(1); }},
        {"ammunition", ITEMUSE_AMMO, [](ACTION* a) { a->GetWeapon()->GetAmmo()->Sub(1); }},
    };
    const uint32_t weaponKind = Action()->GetWeapon()->GetKind();
    int tested = 0;
    for (const Case& c : cases) {
        int16_t type = -1;
        for (int16_t t = 1; t < 60 && type < 0; ++t) {
            const ITEMINFO_ENTRY* e = ITEMINFO_Get(t);
            // Weapon and ammunition items must also list the unit's weapon kind among their
            // weaponKinds.
            const bool needsKind = c.flag == ITEMUSE_WEAPON || c.flag == ITEMUSE_AMMO;
            if ((e->useFlags & c.flag) && (!needsKind || (e->weaponKinds & weaponKind))) type = t;
        }
        // A use with no matching item type is skipped, but at least one case must run.
        if (type < 0) continue;
        ++tested;
        MISSION_UNIT_RECORD rec;
        rec.type = unit->GetType();
        // A fresh unit of the same type per case, so wear from one case does not reach the next.
        UNIT* fresh = NewUnit(nullptr, rec);
        ASSERT_NE(nullptr, fresh);
        ITEM_BASE item(&owner, Record(type), GAME_OBJ::KIND_ITEM);
        EXPECT_EQ(0, item.CheckUse(fresh)) << c.name << ": nothing to do on a fresh unit";
        c.wear(fresh->GetAction());
        EXPECT_EQ(1, item.CheckUse(fresh)) << c.name;
        item.Use(fresh);
        EXPECT_EQ(0, item.CheckUse(fresh)) << c.name << ": the use mended it";
        fresh->Delete();
    }
    EXPECT_GT(tested, 0);
}

TEST_F(ItemTest, AmmunitionForAnotherWeaponKindIsNotCounted)
{
    const uint32_t weaponKind = Action()->GetWeapon()->GetKind();
    int16_t type = -1;
    for (int16_t t = 1; t < 60 && type < 0; ++t) {
        const ITEMINFO_ENTRY* e = ITEMINFO_Get(t);
        if ((e->useFlags & ITEMUSE_AMMO) && !(e->weaponKinds & weaponKind)) type = t;
    }
    // Skipped when every ammunition item suits the unit's weapon kind.
    if (type < 0) GTEST_SKIP() << "no ammunition item for another weapon kind";
    ITEM_BASE item(&owner, Record(type), GAME_OBJ::KIND_ITEM);
    SUPPLY_GAUGE* ammo = Action()->GetWeapon()->GetAmmo();
    ammo->Sub(1);
    const int32_t before = ammo->GetCurrent();
    EXPECT_EQ(0, item.CheckUse(unit)) << "only the ammunition is missing, and it does not count";
    item.Use(unit);
    // Use does not refill ammunition meant for another kind of weapon.
    EXPECT_EQ(before, ammo->GetCurrent());
}

TEST_F(ItemTest, WithoutCombatPartNothingHappens)
{
    ITEM_BASE item(&owner, Record(ItemTypeWithUse(ITEMUSE_FUEL)), GAME_OBJ::KIND_ITEM);
    // A null unit gives 0 from both checks, and Use and Equip do nothing.
    EXPECT_EQ(0, item.CheckUse(nullptr));
    EXPECT_EQ(0, item.CheckUsePossible(nullptr));
    item.Use(nullptr);
    item.Equip(nullptr, 0, 1);
    EXPECT_EQ(nullptr, item.GetCarrier());
}

TEST_F(ItemTest, CheckUsePossibleIsZeroForCarriableItems)
{
    // Every item type with a use is carriable; a consumable one is an item whose restored flags
    // say it is not.
    const int16_t type = ItemTypeWithUse(ITEMUSE_FUEL);
    ASSERT_GT(type, 0);
    ASSERT_TRUE(ITEMINFO_Get(type)->flags & ITEMTYPE_CARRIABLE);
    ASSERT_GT(Action()->GetMotorPart()->GetFuel()->GetMax(), 0);
    {
        ITEM_BASE item(&owner, Record(type), GAME_OBJ::KIND_ITEM);
        ASSERT_EQ(1, item.IsCarriable());
        EXPECT_EQ(0, item.CheckUsePossible(unit));
    }
    {
        ITEM_BASE item(&owner, Record(type), GAME_OBJ::KIND_ITEM);
        ITEM_SAVE_RECORD saved = Record(type);
        saved.carrierTag = ITEM_NO_CARRIER;
        // flags2 without ITEM_CARRIABLE is restored as the flags, which makes this item not
        // carriable.
        saved.flags2 = item.GetFlags() & ~static_cast<uint32_t>(ITEM_CARRIABLE);
        item.ReadItemSaveData(saved);
        ASSERT_EQ(0, item.IsCarriable());
        // A non-carriable item reports at least one possible use on a unit whose fuel maximum is
        // above zero.
        EXPECT_GE(item.CheckUsePossible(unit), 1);
    }
}

// Loading and unloading change the maxima by percentages of the current maximum each time, so a
// load followed by an unload leaves the maximum a little below where it was.
TEST_F(ItemTest, LoadAndUnloadDriftByPercentOfTheCurrentMaximum)
{
    // Skipped unless some structure item has a nonzero structure amount.
    const int16_t type = ItemTypeWithUse(ITEMUSE_STRUCTURE, true, ITEMAMOUNT_STRUCTURE);
    if (type < 0) GTEST_SKIP() << "no structure item with an amount";
    const int32_t p = ITEMINFO_Get(type)->amounts[ITEMAMOUNT_STRUCTURE];
    ITEM_BASE item(&owner, Record(type), GAME_OBJ::KIND_ITEM);
    DAMAGE_GAUGE* structure = Action()->GetStructure();
    const int32_t m0 = structure->GetMax();
    // Equip with 0 loads the item onto the unit and makes the unit its carrier; with 1 it unloads.
    item.Equip(unit, 0, 1);
    EXPECT_EQ(unit, item.GetCarrier());
    // Worked, with maximum 4000 and p 20: loading adds 4000 / 100 x 20 = 800, giving 4800, and
    // unloading removes 4800 / 100 x 20 = 960, giving 3840.
    const int32_t m1 = m0 + (m0 / 100) * p;
    EXPECT_EQ(m1, structure->GetMax());
    item.Equip(unit, 1, 1);
    EXPECT_EQ(nullptr, item.GetCarrier());
    EXPECT_EQ(m1 - (m1 / 100) * p, structure->GetMax());
}

TEST_F(ItemTest, TerrainBytesGoAndComeBack)
{
    const int16_t type = ItemTypeWithUse(ITEMUSE_TERRAIN);
    if (type < 0) GTEST_SKIP() << "no terrain item";
    ITEM_BASE item(&owner, Record(type), GAME_OBJ::KIND_ITEM);
    std::vector<int8_t> before(Action()->GetTerrainBytes(), Action()->GetTerrainBytes() + TERRAIN_CLASSES);
    item.Equip(unit, 0, 1);
    for (int i = 0; i < TERRAIN_CLASSES; ++i)
        EXPECT_EQ(int8_t(before[i] + ITEMINFO_Get(type)->terrain[i]), Action()->GetTerrainBytes()[i]);
    item.Equip(unit, 1, 1);
    // Unloading restores every byte.
    EXPECT_EQ(before, std::vector<int8_t>(Action()->GetTerrainBytes(), Action()->GetTerrainBytes() + TERRAIN_CLASSES));
}

// ---- being shot at -------------------------------------------------------------------------------

TEST_F(ItemTest, ApplyDamageOnAFullGaugeIsDestroyedWithoutAHit)
{
    ITEM_BASE item(&owner, Record(1), GAME_OBJ::KIND_ITEM);
    HIT_RECORD none{};
    // With no power the result is 0.
    EXPECT_EQ(0, item.ApplyDamage(nullptr, 0, &none));
    item.GetCondition()->Add(item.GetCondition()->GetMax());
    // A gauge that is already full returns -1 without looking at the hit record, even a null one.
    EXPECT_EQ(-1, item.ApplyDamage(nullptr, 0, &none));
    EXPECT_EQ(-1, item.ApplyDamage(nullptr, 0, nullptr));
}

TEST_F(ItemTest, ApplyDamageLevelsFromTheRemainingPercent)
{
    ITEM_BASE item(&owner, Record(1), GAME_OBJ::KIND_ITEM);
    const int32_t max = item.GetCondition()->GetMax();
    ASSERT_GE(max, 100);
    HIT_RECORD hit{};
    // With maximum 1000: 100 leaves 900, 1000 / 900 = 1, still 100 % remaining.
    hit.power[DAMAGE_FRAME] = max / 10;   // 100 % remaining stays 100 %
    EXPECT_EQ(0, item.ApplyDamage(nullptr, 0, &hit));
    // Together 600 of 1000 is gone: 1000 / 400 = 2, so 50 % remains.
    hit.power[DAMAGE_FRAME] = max / 2;    // now more than half gone: 100 -> 50 or less
    EXPECT_EQ(1, item.ApplyDamage(nullptr, 0, &hit));
    hit.power[DAMAGE_FRAME] = max;        // destroyed
    EXPECT_EQ(-1, item.ApplyDamage(nullptr, 0, &hit));
}

TEST_F(ItemTest, RollHitsTouchesOnlyTheStructure)
{
    ITEM_BASE item(&owner, Record(1), GAME_OBJ::KIND_ITEM);
    WEAPON* weapon = Action()->GetWeapon();
    int hits = 0;
    for (int i = 0; i < 200; ++i) {
        HIT_RECORD record;
        // Prefilled with 99 so that every cleared entry shows.
        for (int k = 0; k < DAMAGE_CATEGORIES; ++k) record.power[k] = record.hit_percent[k] = 99;
        item.RollHits(weapon, 0, &record);
        // Only the first category can get power.
        for (int k = 1; k < DAMAGE_CATEGORIES; ++k) EXPECT_EQ(0, record.power[k]);
        for (int k = 0; k < DAMAGE_CATEGORIES; ++k) EXPECT_EQ(0, record.hit_percent[k]);
        if (record.power[DAMAGE_FRAME] > 0) {
            ++hits;
            // An item's hit power equals the weapon's power for that category's hit percent, with
            // nothing else added.
            EXPECT_EQ(weapon->GetPower(weapon->GetHitPercent(DAMAGE_FRAME)), record.power[DAMAGE_FRAME]);
        }
    }
    // Hits are required only when the item type has a threshold above zero.
    if (ITEMINFO_Get(1)->threshold > 0) {
        EXPECT_GT(hits, 0);
    }
}

// ---- the map -------------------------------------------------------------------------------------

TEST_F(ItemTest, RemoveFromMapTakesTheOccupantOffTheField)
{
    GAMEFELD_BASE field(1024, 32, 32);
    // The item's map calls reach this field through the global FieldHooks, which TearDown resets.
    FieldHooks.gamefeld = &field;
    ITEM_BASE item(&owner, Record(1), GAME_OBJ::KIND_ITEM);
    FIELD_OBJ* fo = new FIELD_OBJ(2, -1, -1);
    fo->owner = &item;
    field.PlaceObject(fo, field.CellIndex(4, 5));
    item.SetFieldObject(fo);
    // The cell is read from the field object.
    EXPECT_EQ(field.CellIndex(4, 5), item.GetFieldCell());
    item.SetInStock();
    // In stock, and likewise when carried, the item reports no cell.
    EXPECT_EQ(-1, item.GetFieldCell());
    item.ClearInStock();
    item.Equip(unit, 0, 0);
    EXPECT_EQ(-1, item.GetFieldCell()) << "carried";
    item.Equip(unit, 1, 0);
    // RemoveFromMap detaches the field object and clears the cell it stood on.
    item.RemoveFromMap();
    EXPECT_EQ(nullptr, item.GetFieldObject());
    EXPECT_EQ(nullptr, field.GetObjectAt(field.CellIndex(4, 5)));
    EXPECT_EQ(-1, item.GetFieldCell());
}

TEST_F(ItemTest, FireEventRunsTheItemsEventOnSideZero)
{
    // Statics let the captureless lambda hand its arguments back to the test.
    static MISSION_EVENT* seen = nullptr;
    static int16_t side = -1;
    ItemHooks.triggerMissionEvent = [](MISSION_EVENT* e, int16_t s) {
        seen = e;
        side = s;
    };
    ITEM_SAVE_RECORD r = Record(1);
    r.event.text = 33;
    ITEM_BASE item(&owner, r, GAME_OBJ::KIND_ITEM);
    item.FireEvent(unit);
    ASSERT_NE(nullptr, seen);
    EXPECT_EQ(33, seen->text);
    // The event runs for side 0.
    EXPECT_EQ(0, side);
}

TEST_F(ItemTest, ViewQueryAnswersForTheItem)
{
    // ItemViewQuery is a global table, saved here and restored at the end.
    const ITEM_VIEW_QUERY saved = ItemViewQuery;
    ItemInstallViewQuery();
    ITEM_SAVE_RECORD r = Record(28);
    r.flags = ITEM_HIDDEN;
    ITEM_BASE item(&owner, r, GAME_OBJ::KIND_ITEM);
    ITEM_OBJECT* view = new ITEM_OBJECT;
    view->game_obj = &item;
    item.SetView(view);
    EXPECT_EQ(1, ItemViewQuery.isHidden(&item));
    EXPECT_EQ(0, ItemViewQuery.isSeen(&item));
    EXPECT_EQ(28, ItemViewQuery.type(&item));
    EXPECT_EQ(ITEMINFO_Get(28)->itemClass, ItemViewQuery.itemClass(&item));
    EXPECT_EQ(view, ItemViewQuery.view(&item));
    EXPECT_EQ(1, item.MakeSeen());
    EXPECT_EQ(1, ItemViewQuery.isSeen(&item));
    // For a game object that is not an item, type answers 0 and view answers nullptr.
    EXPECT_EQ(0, ItemViewQuery.type(unit)) << "not an item";
    EXPECT_EQ(nullptr, ItemViewQuery.view(unit));
    ItemViewQuery = saved;
}

} // namespace
