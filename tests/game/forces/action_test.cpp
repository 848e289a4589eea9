/*
 * Checks ACTION, the per-unit combat state built from a unit type's move and action records. It
 * covers movement points, fuel and motor damage through MOTOR_PART, crew and command points,
 * per-kind use allowances, built-in and carried weapons, item slots and opportunity fire. It also
 * checks the fixed-size saved record and the drawing of the item slot panel. FakeItem reports its
 * type's data and records every Equip call, so tests can see loads and unloads. FakeFinder maps
 * tags to items for RestoreState.
 */
#include "action.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "fcflib.h"
#include "gfxobj16.h"
#include "gfxsys.h"
#include "gfxtest.h"
#include "libtest.h"
#include "unittype.h"

namespace {
testing::Environment* const g_env = testing::AddGlobalTestEnvironment(new testsupport::LibEnvironment);

// An item as the combat part sees it, from its type entry.
class FakeItem : public CARRIED_ITEM {
public:
    // Only weapon-class types get a WEAPON from their weapon row; for the rest GetWeapon returns
    // null.
    FakeItem(int16_t type, uint32_t tag) : m_type(type), m_tag(tag), m_info(ITEMINFO_Get(type))
    {
        if (m_info->itemClass == ITEMCLASS_WEAPON)
            m_weapon = std::make_unique<WEAPON>(WEAPONINFO_Get(m_info->weapon));
    }
    int16_t GetType() override { return m_type; }
    int16_t IsCarriable() override { return (m_info->flags & ITEMTYPE_CARRIABLE) ? 1 : 0; }
    uint32_t GetKindBit() override { return m_info->kindBit; }
    uint32_t GetTag() override { return m_tag; }
    WEAPON* GetWeapon() override { return m_weapon.get(); }
    // Only records the call; the tests read unload 0 as a load and 1 as an unload.
    void Equip(UNIT* unit, int16_t unload, int16_t apply) override
    {
        equips.push_back({unit, unload, apply});
    }

    struct EquipCall {
        UNIT* unit;
        int16_t unload;
        int16_t apply;
    };
    std::vector<EquipCall> equips;

private:
    int16_t m_type;
    uint32_t m_tag;
    const ITEMINFO_ENTRY* m_info;
    std::unique_ptr<WEAPON> m_weapon;
};

class FakeFinder : public CARRIED_ITEM_FINDER {
public:
    // An unknown tag gives null, which a restore leaves as an empty slot.
    CARRIED_ITEM* FindItemByTag(uint32_t tag) override
    {
        auto it = items.find(tag);
        return it == items.end() ? nullptr : it->second;
    }
    std::map<uint32_t, CARRIED_ITEM*> items;
};

// EXPECT rather than ASSERT, because gtest's fatal assertions only work in functions returning
// void.
std::unique_ptr<ACTION> MakeAction(int type)
{
    const UNITINFO_ENTRY* info = UNITINFO_Get(type);
    auto a = std::make_unique<ACTION>(&info->move, &info->action);
    EXPECT_TRUE(a->IsInitialised());
    return a;
}

UNIT* const kUnit = reinterpret_cast<UNIT*>(0x1000);

TEST(ActionTest, BuiltFromTheTypeRecords)
{
    // Weapon slot -1 means no carried weapon is in use, so GetWeapon gives the built-in weapon of
    // row 1.
    auto a = MakeAction(1);
    EXPECT_EQ(6, a->GetMaxMovePoints());
    EXPECT_EQ(6, a->GetMovePoints());
    EXPECT_EQ(4000, a->GetStructure()->GetMax());
    EXPECT_EQ(3, a->GetCrew());
    EXPECT_EQ(3, a->GetMaxCrew());
    EXPECT_EQ(2, a->GetItemCapacity());
    EXPECT_EQ(5, a->GetMoveRange());   // fuel 300 / 3 = 100 fields, range 5, 6 points
    EXPECT_EQ(300, a->GetMotorPart()->GetFuel()->GetCurrent());
    EXPECT_EQ(5000, a->GetMotorPart()->GetMotor()->GetMax());
    EXPECT_FLOAT_EQ(4.0f, a->GetSpeed());
    ASSERT_NE(nullptr, a->GetWeapon());
    EXPECT_EQ(WEAPONINFO_Get(1), a->GetWeapon()->GetInfo());
    EXPECT_EQ(-1, a->GetWeaponSlot());
    EXPECT_EQ(12, a->GetTerrainBytes()[3]);
    EXPECT_EQ(6, a->GetViewRange());
    EXPECT_EQ(5, a->GetTypeRange());
    EXPECT_EQ(0, a->IsTypeFlag1());
    EXPECT_EQ(1, MakeAction(2)->IsTypeFlag1());
    for (int k = 0; k < DAMAGE_CATEGORIES; ++k)
        EXPECT_EQ(-1, a->GetDamageLevel(int16_t(k)));
}

// Type 1: crew 3, maximum uses 2, 1, 1, every use costs 1 command point.
TEST(ActionTest, AllowancesAfterMovesAndActions)
{
    auto a = MakeAction(1);
    EXPECT_EQ(2, a->GetActionPoints(ACTION_KIND_MOVE));
    EXPECT_EQ(1, a->GetActionPoints(ACTION_KIND_FIRE));
    EXPECT_EQ(1, a->GetActionPoints(ACTION_KIND_OTHER));

    // CountMove records the use, and Move(2) spends two movement points and 2 x 3 fuel.
    a->CountMove();
    a->Move(2);
    EXPECT_EQ(4, a->GetMovePoints());
    EXPECT_EQ(300 - 2 * 3, a->GetMotorPart()->GetFuel()->GetCurrent());
    EXPECT_EQ(2, a->GetActionPoints(ACTION_KIND_MOVE));   // min(free 2, maximum 2)
    a->CountMove();
    a->Move(1);
    EXPECT_EQ(0, a->GetActionPoints(ACTION_KIND_MOVE));   // two moves used, a point is left
    EXPECT_EQ(1, a->GetFreeCommandPoints());
    EXPECT_EQ(1, a->GetActionPoints(ACTION_KIND_FIRE));

    a->CountOther();   // the third action uses the crew's last point and one movement point
    EXPECT_EQ(2, a->GetMovePoints());
    EXPECT_EQ(0, a->GetFreeCommandPoints());
    for (int16_t k = 0; k < ACTION_KINDS; ++k)
        EXPECT_EQ(0, a->GetActionPoints(k)) << "kind " << k;
    // A kind outside ACTION_KINDS gives 0.
    EXPECT_EQ(0, a->GetActionPoints(5));   // no such kind

    // StartTurn refills movement points to the maximum and clears used command points and per-kind
    // uses.
    a->StartTurn();
    EXPECT_EQ(6, a->GetMovePoints());
    EXPECT_EQ(0, a->GetUsedCommandPoints());
    EXPECT_EQ(0, a->GetUses(ACTION_KIND_MOVE));
    EXPECT_EQ(2, a->GetActionPoints(ACTION_KIND_MOVE));
}

TEST(ActionTest, NoMovementPointsNoActions)
{
    auto a = MakeAction(1);
    // UseMovePoints stops at 0 when asked for more than the 6 held, and with no movement points
    // every kind is refused.
    a->UseMovePoints(10);
    EXPECT_EQ(0, a->GetMovePoints());
    EXPECT_EQ(0, a->CanDoOther());
    EXPECT_EQ(0, a->CanFire());
    EXPECT_EQ(0, a->CanMove());
    a->RefillMovePoints();
    // Motor damage of 5000, the type's motor maximum, blocks only moving; firing keeps its
    // allowance.
    a->GetMotorPart()->GetMotor()->Add(5000);   // a broken motor
    EXPECT_EQ(0, a->CanMove());
    EXPECT_EQ(0, a->GetActionPoints(ACTION_KIND_MOVE));
    EXPECT_EQ(1, a->GetActionPoints(ACTION_KIND_FIRE));
}

// Types 20 to 23 are empty: no crew, no movement, no weapon.
TEST(ActionTest, AnEmptyTypeCanDoNothing)
{
    auto a = MakeAction(21);
    EXPECT_EQ(0, a->GetCrew());
    EXPECT_EQ(nullptr, a->GetWeapon());
    EXPECT_EQ(0, a->GetFreeCommandPoints());
    for (int16_t k = 0; k < ACTION_KINDS; ++k)
        EXPECT_EQ(0, a->GetActionPoints(k));
    EXPECT_EQ(1, a->IsOutOfAction());
    EXPECT_EQ(0, a->CanFire());
    EXPECT_EQ(0, a->GetWeaponMaxRange());
    EXPECT_EQ(0, a->GetWeaponMinRange());
    EXPECT_EQ(0, a->GetItemCapacity());
    EXPECT_EQ(0, a->CanLoadItem(nullptr));
}

TEST(ActionTest, KillCrewBeyondTheCrew)
{
    // KillCrew returns how many actually died, capped at the crew: 5 asked, 2 killed. Used command
    // points are cut to the new crew: 3 become 0 here, and 5 become 4 for b after it loses 2 of 6.
    auto a = MakeAction(5);   // crew 2
    a->UseCommandPoints(3);
    EXPECT_EQ(2, a->KillCrew(5));
    EXPECT_EQ(0, a->GetCrew());
    EXPECT_EQ(0, a->GetUsedCommandPoints());
    EXPECT_EQ(1, a->IsOutOfAction());

    auto b = MakeAction(3);   // crew 6
    b->UseCommandPoints(5);
    EXPECT_EQ(2, b->KillCrew(2));
    EXPECT_EQ(4, b->GetCrew());
    EXPECT_EQ(4, b->GetUsedCommandPoints());
    b->AddCrew(1);
    EXPECT_EQ(5, b->GetCrew());
}

TEST(ActionTest, FuelOutOfAction)
{
    auto a = MakeAction(1);
    EXPECT_EQ(0, a->IsOutOfAction());
    // 100 fields at 3 fuel each spend all 300, leaving the unit out of action with no move range.
    a->Move(100);   // 300 fuel at 3 per field
    EXPECT_EQ(0, a->GetMotorPart()->GetFuel()->GetCurrent());
    EXPECT_EQ(1, a->IsOutOfAction());
    EXPECT_EQ(0, a->GetMoveRange());
}

TEST(MotorPartTest, RangeByFuelPerField)
{
    struct Case {
        int16_t fuelPerField;
        int32_t fuel;
        int16_t range;
    };
    // Range is fuel divided by fuel per field, capped at the record's 5: 25 / 3 = 8 gives 5, 12 /
    // 3 gives 4, and 4 / 5 gives 0. With 0 per field the fuel itself counts, so 3 gives 3 and 50
    // is capped to 5.
    const Case cases[] = {{3, 25, 5}, {3, 12, 4}, {1, 3, 3}, {0, 3, 3}, {0, 50, 5}, {5, 4, 0}};
    for (const Case& c : cases) {
        const MOTOR_RECORD record = {5, 300, c.fuelPerField, 5000, 4.0f};
        MOTOR_PART motor;
        motor.Init(&record);
        motor.GetFuel()->SetCurrent(c.fuel);
        EXPECT_EQ(c.range, motor.GetRange()) << "fuel " << c.fuel << " per field " << c.fuelPerField;
    }
    const MOTOR_RECORD record = {5, 300, 3, 5000, 4.0f};
    MOTOR_PART motor;
    motor.Init(&record);
    // AddMaxRange lifts the cap from 5 to 7, while 300 / 3 = 100 fields of fuel allow more. Motor
    // damage equal to its maximum then drops the range to 0.
    motor.AddMaxRange(2);
    EXPECT_EQ(7, motor.GetRange());
    motor.GetMotor()->Add(5000);
    EXPECT_EQ(0, motor.GetRange());
}

TEST(ActionTest, FixedInstallationsAndAirUnits)
{
    // Types 24 to 29 each carry a weapon yet have move range 0.
    for (int type = 24; type <= 29; ++type) {
        auto a = MakeAction(type);
        EXPECT_EQ(0, a->GetMoveRange()) << type;
        EXPECT_NE(nullptr, a->GetWeapon()) << type;
    }
    auto air = MakeAction(31);
    EXPECT_EQ(3, air->GetMoveRange());   // range 32, but 3 movement points
    EXPECT_EQ(32, air->GetMotorPart()->GetRange());
}

TEST(ActionTest, CarriedItems)
{
    auto a = MakeAction(2);   // 4 slots, item kinds 0x1f
    FakeItem gun(28, 501);    // weapon item, weapon row 2
    FakeItem gun2(29, 502);
    FakeItem armour(5, 503);  // equipment, kind 0x8
    FakeItem fuel(2, 504);    // kind bit 0: only used, never carried
    FakeItem wreck(56, 505);  // not carriable

    EXPECT_EQ(1, a->CanLoadItem(&gun));
    EXPECT_EQ(0, a->CanLoadItem(&fuel));
    EXPECT_EQ(0, a->CanLoadItem(&wreck));
    // LoadItem returns the slot it filled: 0 for the armour, then 1 for the gun. A weapon item
    // makes its slot the weapon slot, so GetWeapon and the range follow the gun, and Equip is
    // called with unload 0 and apply 1.
    EXPECT_EQ(0, a->LoadItem(kUnit, &armour));
    EXPECT_EQ(1, a->LoadItem(kUnit, &gun));
    EXPECT_EQ(1, a->GetWeaponSlot());
    EXPECT_EQ(gun.GetWeapon(), a->GetWeapon());
    EXPECT_EQ(3, a->GetWeaponMaxRange());
    ASSERT_EQ(1u, gun.equips.size());
    EXPECT_EQ(kUnit, gun.equips[0].unit);
    EXPECT_EQ(0, gun.equips[0].unload);
    EXPECT_EQ(1, gun.equips[0].apply);

    // A second weapon item is refused even with slots free.
    EXPECT_EQ(2, a->GetItemCount());
    EXPECT_EQ(0, a->CanLoadItem(&gun2));

    // UnloadItem returns 0 on success and -1 for an item not carried. Afterwards the built-in
    // weapon is back, and a second weapon item may load again.
    EXPECT_EQ(0, a->UnloadItem(kUnit, &gun));
    EXPECT_EQ(-1, a->GetWeaponSlot());
    EXPECT_EQ(a->GetBuiltInWeapon(), a->GetWeapon());
    ASSERT_EQ(2u, gun.equips.size());
    EXPECT_EQ(1, gun.equips[1].unload);
    EXPECT_EQ(-1, a->UnloadItem(kUnit, &gun));
    EXPECT_EQ(1, a->CanLoadItem(&gun2));

    // UnloadAllItems unequips what is left, here the armour, which ends with one load and one
    // unload call.
    a->UnloadAllItems(kUnit);
    EXPECT_EQ(0, a->GetItemCount());
    EXPECT_EQ(2u, armour.equips.size());
}

TEST(ActionTest, FullSlotsRefuseItems)
{
    auto a = MakeAction(6);   // 1 slot, item kinds 0x4
    FakeItem tracks(7, 1);    // kind 0x4
    FakeItem tracks2(18, 2);
    EXPECT_EQ(0, a->LoadItem(kUnit, &tracks));
    EXPECT_EQ(0, a->CanLoadItem(&tracks2));
    // A full type refuses with -1 and never calls Equip on the refused item.
    EXPECT_EQ(-1, a->LoadItem(kUnit, &tracks2));
    EXPECT_TRUE(tracks2.equips.empty());
}

TEST(ActionTest, ItemSlotAtScreenPoint)
{
    auto a = MakeAction(2);
    // Slots fill in load order, so i3, declared early but loaded last, lands in slot 3.
    FakeItem i0(5, 1), i1(6, 2), i3(7, 3);
    a->LoadItem(kUnit, &i0);
    a->LoadItem(kUnit, &i1);
    FakeItem i2(15, 4);
    a->LoadItem(kUnit, &i2);
    a->LoadItem(kUnit, &i3);
    struct Case {
        int16_t x, y;
        CARRIED_ITEM* item;
    };
    // Slots are 35 x 35 in a 2 x 2 grid, with columns starting at x 516 and 579 and rows at y 40
    // and 78, both ends inclusive. So x 515, x 551 and y 113 fall outside, and 560,60 lies in the
    // gap.
    const Case cases[] = {
        {516, 40, &i0}, {550, 74, &i0}, {551, 74, nullptr}, {515, 40, nullptr}, {579, 40, &i1},
        {613, 74, &i1}, {516, 78, &i2}, {613, 112, &i3}, {613, 113, nullptr}, {560, 60, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.item, a->ItemSlotAt(c.x, c.y)) << c.x << ", " << c.y;
}

TEST(OpfireSettingTest, SetConsumeAndRange)
{
    OPFIRE_SETTING s;
    EXPECT_EQ(0, s.IsActive());
    // Set takes a cell, a mode and a distance range, here 1..3 with both ends counted.
    s.Set(100, OPFIRE_MODE_ONCE, 1, 3);
    EXPECT_EQ(1, s.IsActive());
    EXPECT_EQ(0, s.InRangeOf(0));
    EXPECT_EQ(1, s.InRangeOf(1));
    EXPECT_EQ(1, s.InRangeOf(3));
    EXPECT_EQ(0, s.InRangeOf(4));
    // Consume spends a ONCE setting and returns 0; a CONTINUOUS one returns 1 and stays active.
    EXPECT_EQ(0, s.Consume());
    EXPECT_EQ(0, s.IsActive());

    s.Set(100, OPFIRE_MODE_CONTINUOUS, 1, 3);
    EXPECT_EQ(1, s.Consume());
    EXPECT_EQ(1, s.IsActive());

    struct Field {
        // InRange measures from the set cell with the field's CellDistance: 102 is 2 from cell 100
        // and in range, while 104 is 4 away and not.
        int32_t CellDistance(uint32_t a, uint32_t b) { return int32_t(b > a ? b - a : a - b); }
    } field;
    EXPECT_EQ(1, s.InRange(&field, 102));
    EXPECT_EQ(0, s.InRange(&field, 104));
}

TEST(ActionTest, StartTurnClearsOpportunityFire)
{
    auto a = MakeAction(1);
    a->GetOpfire()->Set(5, OPFIRE_MODE_CONTINUOUS, 1, 2);
    // An opportunity-fire order counts as an OTHER use and costs one movement point, 6 to 5.
    a->CountOpfireOrder();
    EXPECT_EQ(1, a->GetUses(ACTION_KIND_OTHER));
    EXPECT_EQ(5, a->GetMovePoints());
    // StartTurn deactivates the setting but leaves its cell.
    a->StartTurn();
    EXPECT_EQ(0, a->GetOpfire()->IsActive());
    EXPECT_EQ(5u, a->GetOpfire()->GetCell());
}

class ActionStateTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The finder resolves only these two tags; any other tag in a record comes back empty.
        finder.items = {{501, &gun}, {503, &armour}};
    }
    FakeItem gun{28, 501};
    FakeItem armour{5, 503};
    FakeFinder finder;
};

TEST_F(ActionStateTest, RecordLayout)
{
    auto a = MakeAction(2);
    a->LoadItem(kUnit, &armour);
    a->LoadItem(kUnit, &gun);
    a->CountFire();
    a->UseMovePoints(1);
    a->GetStructure()->Add(1000);
    a->AddExperience(30);
    a->GetBuiltInWeapon()->UseShots(2);
    a->GetMotorPart()->GetFuel()->Sub(50);
    a->GetOpfire()->Set(0x21, OPFIRE_MODE_CONTINUOUS, 1, 1);

    uint8_t r[ACTION_STATE_SIZE];
    // Filling with 0xEE first shows which bytes SaveState leaves unwritten.
    std::memset(r, 0xEE, sizeof r);
    a->SaveState(r);
    const uint8_t expected[ACTION_STATE_SIZE] = {
        4, 0, 3, 0,                          // movement points
        0xE8, 0x03, 0, 0,                    // structure damage 1000
        0, 0, 1, 0, 0, 0,                    // uses
        1, 0, 1, 0, 1, 0,                    // maximum uses
        1, 0, 2, 0,                          // used points, crew
        1, 0, 0xEE, 0xEE,                    // weapon slot, not written
        30, 0, 0, 0,                         // experience
        0xF7, 0x01, 0, 0, 0xF5, 0x01, 0, 0,  // items 503, 501
        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
        28, 0, 0xEE, 0xEE, 0, 0, 0, 0,       // built-in weapon: ammunition 28, damage 0
        4, 0, 5, 0,                          // range, fuel per field
        0x90, 0x01, 0, 0, 0, 0, 0, 0,        // fuel 400, motor damage 0
        1, 0, 0, 0, 0x21, 0, 0, 0, 1, 0, 1, 0, 2, 0, 0, 0,
    };
    EXPECT_EQ(0, std::memcmp(expected, r, sizeof r));
}

TEST_F(ActionStateTest, RoundTripTakesMaximaFromTheType)
{
    auto a = MakeAction(2);
    a->LoadItem(kUnit, &armour);
    a->LoadItem(kUnit, &gun);
    a->AddExperience(80);   // promotion 1: structure maximum + 20 %
    EXPECT_EQ(6000, a->GetStructure()->GetMax());
    a->AddExperience(80);   // promotion 2: one movement point more
    a->GetStructure()->Add(4500);
    a->GetMotorPart()->AddMaxRange(1);
    uint8_t r[ACTION_STATE_SIZE] = {};
    a->SaveState(r);

    auto b = MakeAction(2);
    // Restore keeps the saved movement maximum, range, experience and damage. The structure
    // maximum comes from the type again, 5000 rather than the promoted 6000, and Equip is not
    // called again.
    b->RestoreState(r, &finder);
    EXPECT_EQ(5, b->GetMaxMovePoints());
    EXPECT_EQ(5, b->GetMotorPart()->GetMaxRange());
    EXPECT_EQ(160, b->GetExperience());
    EXPECT_EQ(4500, b->GetStructure()->GetDamage());
    EXPECT_EQ(5000, b->GetStructure()->GetMax());   // the type's maximum again
    EXPECT_EQ(&armour, b->GetItem(0));
    EXPECT_EQ(&gun, b->GetItem(1));
    EXPECT_EQ(1, b->GetWeaponSlot());
    EXPECT_EQ(gun.GetWeapon(), b->GetWeapon());
    EXPECT_TRUE(gun.equips.size() == 1);   // the item restores its own effects

    uint8_t again[ACTION_STATE_SIZE] = {};
    b->SaveState(again);
    // A second save of the restored state matches the first byte for byte.
    EXPECT_EQ(0, std::memcmp(r, again, sizeof r));
}

// A saved record is outside input: slots and tags are looked up with bounds checks.
TEST_F(ActionStateTest, RestoreChecksSlotsAndTags)
{
    auto a = MakeAction(2);
    uint8_t r[ACTION_STATE_SIZE] = {};
    a->SaveState(r);

    struct Case {
        int16_t weaponSlot;
        uint32_t tags[4];
        int16_t expectedSlot;
        int16_t expectedCount;
    };
    // A weapon slot survives only if it holds a weapon item. The armour in slot 0, a slot past 3
    // or negative, and a slot whose tag is unknown all give -1. A tag repeated four times yields a
    // single item, and slot 1 no longer names the gun.
    const Case cases[] = {
        {1, {503, 501, 0xFFFFFFFF, 0xFFFFFFFF}, 1, 2},   // the gun in slot 1
        {0, {503, 501, 0xFFFFFFFF, 0xFFFFFFFF}, -1, 2},  // the armour has no weapon
        {7, {503, 501, 0xFFFFFFFF, 0xFFFFFFFF}, -1, 2},  // beyond the slots
        {-9, {503, 501, 0xFFFFFFFF, 0xFFFFFFFF}, -1, 2},
        {2, {503, 501, 999, 0xFFFFFFFF}, -1, 2},         // an unknown tag leaves the slot empty
        {1, {501, 501, 501, 501}, -1, 1},                // one item is carried once
    };
    for (const Case& c : cases) {
        // The weapon slot is stored as a little-endian 16-bit value at 0x18, and the four item
        // tags as little-endian 32-bit values from 0x20.
        r[0x18] = uint8_t(c.weaponSlot & 0xFF);
        r[0x19] = uint8_t((c.weaponSlot >> 8) & 0xFF);
        for (int i = 0; i < 4; ++i)
            for (int b = 0; b < 4; ++b)
                r[0x20 + 4 * i + b] = uint8_t(c.tags[i] >> (8 * b));
        auto b = MakeAction(2);
        b->RestoreState(r, &finder);
        EXPECT_EQ(c.expectedSlot, b->GetWeaponSlot()) << "slot " << c.weaponSlot;
        EXPECT_EQ(c.expectedCount, b->GetItemCount()) << "slot " << c.weaponSlot;
    }

    // A type with one slot takes only the first tag.
    auto small = MakeAction(6);
    uint8_t s[ACTION_STATE_SIZE] = {};
    small->SaveState(s);
    // Tag 503 goes first and 501 fills the rest; with one slot the gun is never restored, so the
    // built-in weapon stays in use.
    for (int i = 0; i < 4; ++i)
        for (int b = 0; b < 4; ++b)
            s[0x20 + 4 * i + b] = uint8_t((i == 0 ? 503u : 501u) >> (8 * b));
    small->RestoreState(s, &finder);
    EXPECT_EQ(1, small->GetItemCount());
    EXPECT_EQ(&armour, small->GetItem(0));
    EXPECT_EQ(nullptr, small->GetItem(1));
    EXPECT_EQ(small->GetBuiltInWeapon(), small->GetWeapon());

    // Without a finder no item comes back.
    auto none = MakeAction(2);
    none->RestoreState(r, nullptr);
    EXPECT_EQ(0, none->GetItemCount());
}

// The icon and frame libraries hold solid 10 x 10 pictures at the numbers the slot drawing uses,
// coloured 0x100 + number, so one pixel shows which was drawn. The panel starts at 0x1234 so
// untouched pixels stand out.
class ItemSlotsDrawTest : public testing::Test {
protected:
    void SetUp() override
    {
        sys = GFXSYS_Init(nullptr, 640, 480, 16, GFXSYS_INIT_DOUBLEBUFFER);
        ASSERT_NE(nullptr, sys);
        // Not owning: the test frees the pictures.
        ASSERT_EQ(0, static_cast<PTRARY&>(icons).Init(200, 0));
        ASSERT_EQ(0, static_cast<PTRARY&>(frames).Init(200, 0));
        for (int n : {0, 79 + 7, 113})
            Add(icons, n, 10, 10, uint16_t(0x100 + n));
        // The selection frame: a 10 x 10 ring of colour 0xF800 around a transparent inside.
        GFXOBJ16_SURFACE* frame = Add(frames, 125, 10, 10, 0xF800);
        ASSERT_TRUE(frame->BeginDraw());
        frame->DrawFilledRect(1, 1, 8, 8, 0);
        frame->EndDraw();
        frame->SetColourKey(0);
        ASSERT_EQ(0, panel.Create(0, 0, 138, 151, GFXSYS_MEM_SYSTEM));
        panel.Clear(0x1234);
    }
    // The libraries are cleared before the vector frees the surfaces, since they only point at
    // them.
    void TearDown() override
    {
        icons.Clear();
        frames.Clear();
        pictures.clear();
        panel.Free();
        GFXSYS_Remove(sys);
    }
    GFXOBJ16_SURFACE* Add(FCFLIB_GFXOBJ& library, int n, int w, int h, uint16_t colour)
    {
        return testsupport::AddLibraryPicture(library, pictures, n, w, h, colour);
    }
    uint16_t Pixel(int x, int y) { return testsupport::PixelAt(panel, x, y); }
    GfxSystem* sys = nullptr;
    FCFLIB_GFXOBJ icons;
    FCFLIB_GFXOBJ frames;
    std::vector<std::unique_ptr<GFXOBJ16_SURFACE>> pictures;
    GFXOBJ16_SURFACE panel;
};

TEST_F(ItemSlotsDrawTest, SlotGridIconsAndSelection)
{
    auto a = MakeAction(6);   // one slot
    FakeItem tracks(7, 1);
    a->LoadItem(kUnit, &tracks);
    a->DrawItemSlots(&panel, &icons, &frames, &tracks);
    // Slot 0's picture covers 22..31 x 40..49, so x 21 and x 32 keep the panel colour. Picture 79
    // + 7, expected for the type 7 item, shows through the frame's transparent inside. Slots past
    // the one-slot capacity show picture 113.
    EXPECT_EQ(0xF800, Pixel(22, 40));               // slot 0: the frame over the item's icon
    EXPECT_EQ(0x100 + 79 + 7, Pixel(25, 45));       // the icon shows through the frame
    EXPECT_EQ(0x100 + 113, Pixel(85, 40));          // slot 1 beyond the capacity
    EXPECT_EQ(0x100 + 113, Pixel(22 + 5, 78 + 5));  // slot 2
    EXPECT_EQ(0x100 + 113, Pixel(85 + 9, 78 + 9));  // slot 3
    EXPECT_EQ(0x1234, Pixel(21, 40));
    EXPECT_EQ(0x1234, Pixel(32, 40));

    a->UnloadItem(kUnit, &tracks);
    a->DrawItemSlots(&panel, &icons, &frames, nullptr);
    // An empty slot within capacity shows picture 0.
    EXPECT_EQ(0x100 + 0, Pixel(22, 40));            // an empty usable slot
    // A null panel is passed too; the test only needs the call to return.
    a->DrawItemSlots(nullptr, &icons, &frames, nullptr);
}

} // namespace
