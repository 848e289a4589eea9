/*
 * Checks the static type tables behind UNITINFO_Get, WEAPONINFO_Get and ITEMINFO_Get: the index
 * ranges each accepts, that unused rows are zero down to their padding, the values shared by each
 * group of unit and item types, sample values from single rows, and the small name, colour, marker
 * and kit tables. The groups used are ground unit types 1 to 19, empty rows 20 to 23, fixed
 * installations 24 to 29 and aircraft 30 to 33, with item classes derived from the item number.
 * The tests only read the tables and need no fixture.
 */
#include "unittype.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

bool AllZero(const void* p, size_t n)
{
    // Compares raw bytes, so padding between fields is checked as well as the fields themselves.
    const auto* b = static_cast<const uint8_t*>(p);
    for (size_t i = 0; i < n; ++i)
        if (b[i] != 0)
            return false;
    return true;
}

TEST(UnitTypeTest, TypesOutsideOneTo33AreRefused)
{
    for (int type : {-1, 0, 34, 35, 1000})
        EXPECT_EQ(nullptr, UNITINFO_Get(type)) << type;
    // Valid types index the table directly, with no offset: type t returns &UNITINFO_TABLE[t].
    for (int type = 1; type <= 33; ++type)
        EXPECT_EQ(&UNITINFO_TABLE[type], UNITINFO_Get(type)) << type;
    // Weapon rows 1 to 13 are accepted; items 0 to 60 are accepted, both ends included.
    EXPECT_EQ(nullptr, WEAPONINFO_Get(0));
    EXPECT_EQ(nullptr, WEAPONINFO_Get(14));
    EXPECT_EQ(nullptr, WEAPONINFO_Get(-1));
    EXPECT_NE(nullptr, WEAPONINFO_Get(13));
    EXPECT_EQ(nullptr, ITEMINFO_Get(-1));
    EXPECT_EQ(nullptr, ITEMINFO_Get(61));
    EXPECT_NE(nullptr, ITEMINFO_Get(0));
    EXPECT_NE(nullptr, ITEMINFO_Get(60));
}

// Padding inside the records is zero too: the tables are value-initialised.
TEST(UnitTypeTest, EmptyTypesAreAllZero)
{
    for (int type : {0, 20, 21, 22, 23})
        EXPECT_TRUE(AllZero(&UNITINFO_TABLE[type], sizeof(UNITINFO_ENTRY))) << type;
    EXPECT_TRUE(AllZero(&WEAPONINFO_TABLE[0], sizeof(WEAPONINFO_ENTRY)));
    // Item 60 is accepted by ITEMINFO_Get and is still all zero.
    EXPECT_TRUE(AllZero(&ITEMINFO_TABLE[60], sizeof(ITEMINFO_ENTRY)));
    // Item 0 is not all zero: its description is -1, while its class and condition are none and 0.
    const ITEMINFO_ENTRY& placeholder = ITEMINFO_TABLE[0];
    EXPECT_EQ(ITEMCLASS_NONE, placeholder.itemClass);
    EXPECT_EQ(-1, placeholder.description);
    EXPECT_EQ(0, placeholder.condition);
}

TEST(UnitTypeTest, GroupsOfUnitTypes)
{
    for (int type = 1; type <= 33; ++type) {
        // The empty rows 20 to 23 have no group values to check.
        if (type >= 20 && type <= 23)
            continue;
        const UNITINFO_ENTRY* u = UNITINFO_Get(type);
        const bool ground = type <= 19, fixed = type >= 24 && type <= 29, air = type >= 30;
        // Flags are 0x22 for ground types, 0x0c for installations and 0x08 for aircraft; bit
        // 0x8000 of viewState is clear only for aircraft.
        EXPECT_EQ(ground ? 0x22u : fixed ? 0x0cu : 0x08u, u->flags) << type;
        EXPECT_EQ(air ? 0u : 0x8000u, u->viewState) << type;
        EXPECT_EQ(0u, u->zero);
        EXPECT_EQ(0, u->move.zero);
        // Every action kind costs 1 for every non-empty type.
        for (int k = 0; k < ACTION_KINDS; ++k)
            EXPECT_EQ(1, u->action.cost[k]) << type;
        EXPECT_EQ(type == 19 ? 300 : 200, u->action.unused) << type;
        // Action flag 1 is set only for types 2, 12 and 18.
        EXPECT_EQ(type == 2 || type == 12 || type == 18 ? 1u : 0u, u->action.flags) << type;
        if (fixed) {
            EXPECT_NE(-1, u->action.weapon) << type;   // every installation has a weapon
            EXPECT_EQ(1, u->action.motor.motorMax) << type;
            EXPECT_EQ(0, u->action.motor.fuel) << type;
            EXPECT_EQ(0, u->action.motor.range) << type;
        }
        if (air) {
            EXPECT_EQ(32, u->action.motor.range) << type;
            // Each aircraft has a non-zero arrival pair.
            EXPECT_NE(0, u->arrival[0] + u->arrival[1]) << type;
        }
        EXPECT_GE(u->action.slots, 0);
        EXPECT_LE(u->action.slots, 4);
        // Every non-empty type's weapon resolves, so each weapon number lies in 1 to 13.
        EXPECT_NE(nullptr, WEAPONINFO_Get(u->action.weapon)) << type;
    }
}

// Rows checked against the rules, column by column.
TEST(UnitTypeTest, SampleRows)
{
    const UNITINFO_ENTRY* t4 = UNITINFO_Get(4);
    EXPECT_EQ(7, t4->move.movePoints);
    EXPECT_EQ(10000, t4->move.structureMax);
    EXPECT_EQ(4, t4->action.crew);
    EXPECT_EQ(3, t4->action.maxUses[ACTION_KIND_FIRE]);
    EXPECT_EQ(10, t4->action.motor.fuelPerField);
    EXPECT_FLOAT_EQ(2.0f, t4->action.motor.speed);
    EXPECT_EQ(4, t4->action.weapon);
    // Seven thresholds, one per damage category, indexed like DAMAGE_MUN in the type 19 row.
    const int16_t thresholds4[7] = {120, 50, 50, 40, 50, 40, 60};
    EXPECT_EQ(0, std::memcmp(thresholds4, t4->action.thresholds, sizeof thresholds4));
    EXPECT_EQ(350, t4->action.killDivisor);
    EXPECT_EQ(0x1bu, t4->action.itemKinds);
    EXPECT_EQ(29, t4->loopSound);
    EXPECT_EQ(58, t4->wreckItem);
    EXPECT_EQ(0x1e38u, t4->field.terrainMask);
    EXPECT_EQ(1u, t4->field.value);
    EXPECT_EQ(15, t4->action.terrain[12]);
    EXPECT_EQ(10, t4->action.terrain[3]);

    const UNITINFO_ENTRY* t19 = UNITINFO_Get(19);
    EXPECT_EQ(0u, t19->field.value);
    EXPECT_EQ(5, t19->action.terrain[13]);
    EXPECT_EQ(3, t19->action.thresholds[DAMAGE_MUN]);
    // The third explosion entry of type 19 sets effect, delay and sound together; the fourth has
    // effect 0.
    EXPECT_EQ(5, t19->explosion.entries[2].effect);
    EXPECT_EQ(6, t19->explosion.entries[2].delay);
    EXPECT_EQ(17, t19->explosion.entries[2].sound);
    EXPECT_EQ(0, t19->explosion.entries[3].effect);

    const UNITINFO_ENTRY* t24 = UNITINFO_Get(24);
    EXPECT_EQ(1u, t24->field.flags);
    EXPECT_EQ(32, t24->field.offsets[0]);
    EXPECT_EQ(16, t24->explosion.entries[5].effect);
    EXPECT_EQ(37, t24->explosion.entries[5].delay);
    EXPECT_EQ(30, t24->explosion.spreadX);
    // Installations differ in spread: 30 for type 24, 0 for type 26.
    EXPECT_EQ(0, UNITINFO_Get(26)->explosion.spreadX);

    const UNITINFO_ENTRY* t31 = UNITINFO_Get(31);
    EXPECT_EQ(40, t31->markerX);
    EXPECT_EQ(20, t31->markerY);
    EXPECT_EQ(9, t31->action.weapon);
    // Consistent with the group rule above: aircraft leave bit 0x8000 of viewState clear.
    EXPECT_EQ(0x8000u & t31->viewState, 0u);
    EXPECT_EQ(12, UNITINFO_Get(33)->action.weapon);
    EXPECT_EQ(6, UNITINFO_Get(33)->arrival[1]);
}

TEST(WeaponTypeTest, SampleRows)
{
    const WEAPONINFO_ENTRY* w4 = WEAPONINFO_Get(4);
    EXPECT_EQ(0x2u, w4->kind);
    EXPECT_EQ(15, w4->ammo);
    EXPECT_EQ(600, w4->power);
    EXPECT_EQ(130, w4->hitPercent[7]);
    EXPECT_EQ(-20, w4->ratePerField);
    EXPECT_EQ(10, w4->damageEffect[DAMAGE_MOTOR][2]);
    EXPECT_EQ(8, w4->damageSound[DAMAGE_FRAME][0]);
    // -1 marks a damage category with no sound.
    EXPECT_EQ(-1, w4->damageSound[DAMAGE_MOTOR][0]);

    const WEAPONINFO_ENTRY* w5 = WEAPONINFO_Get(5);
    for (int k : {DAMAGE_MOTOR, DAMAGE_WAFFE, DAMAGE_AGENT, DAMAGE_EQUIP})
        EXPECT_EQ(2, w5->damageSound[k][0]) << k;
    EXPECT_EQ(-1, w5->damageSound[DAMAGE_MOTOR][1]);
    EXPECT_EQ(-1, w5->shotSound[0]);

    const WEAPONINFO_ENTRY* w3 = WEAPONINFO_Get(3);
    EXPECT_EQ(10, w3->damageEffect[DAMAGE_MOTOR][0]);
    EXPECT_EQ(-1, w3->damageEffect[DAMAGE_MOTOR][1]);
    EXPECT_EQ(7, w3->damageEffect[DAMAGE_SPRIT][2]);
    EXPECT_EQ(600, w3->hitPercent[DAMAGE_AGENT]);

    const WEAPONINFO_ENTRY* w11 = WEAPONINFO_Get(11);
    EXPECT_EQ(16, w11->damageEffect[DAMAGE_AGENT][2]);
    EXPECT_EQ(-1, w11->damageSound[DAMAGE_AGENT][2]);
    EXPECT_EQ(3, w11->damageSound[DAMAGE_MUN][1]);
    EXPECT_EQ(-1, w11->damageEffect[DAMAGE_EQUIP][0]);

    // Row 0 is skipped, as it is all zero and refused by WEAPONINFO_Get.
    for (int row = 1; row < WEAPON_ROWS; ++row) {
        const WEAPONINFO_ENTRY* w = WEAPONINFO_Get(row);
        // Flag 1 is set only for weapon rows 1, 2, 8, 9, 12 and 13.
        EXPECT_EQ(row == 1 || row == 2 || row == 8 || row == 9 || row == 12 || row == 13 ? 1u : 0u, w->flags) << row;
        EXPECT_LE(w->minRange, w->maxRange) << row;
    }
}

TEST(ItemTypeTest, Groups)
{
    for (int t = 1; t <= 59; ++t) {
        const ITEMINFO_ENTRY* e = ITEMINFO_Get(t);
        // Class 0 for 28 to 31, class 1 for the rest of 1 to 33, class 2 for 34 to 48, class 3 for
        // 56 to 58, and class 4 for 49 to 55 and 59.
        int16_t cls = t >= 28 && t <= 31 ? 0 : t <= 33 ? 1 : t <= 48 ? 2 : (t >= 56 && t <= 58) ? 3 : 4;
        EXPECT_EQ(cls, e->itemClass) << t;
        // Only items up to 33 are carriable and have bit 0x8000 set in viewState.
        EXPECT_EQ(t <= 33 ? 1u : 0u, e->flags & ITEMTYPE_CARRIABLE) << t;
        EXPECT_EQ(t <= 33 ? 0x8000u : 0u, e->viewState) << t;
        // Only items 37 and 38 cover more than one cell.
        EXPECT_EQ(t == 37 || t == 38 ? ITEMTYPE_MORE_CELLS : 0u, e->flags & ITEMTYPE_MORE_CELLS) << t;
        if (cls == 2) {
            EXPECT_GE(e->condition, 500) << t;
            EXPECT_LE(e->condition, 5000) << t;
        }
        if (cls == 4) {
            EXPECT_EQ(1, e->condition) << t;
        }
        // Field value is 0 for the class 0 items 28 to 31 and 2 for every other item.
        EXPECT_EQ(t >= 28 && t <= 31 ? 0u : 2u, e->field.value) << t;
        EXPECT_EQ(0, e->remains);
        EXPECT_GT(e->condition, 0) << t;
    }
    // The four class 0 items 28 to 31 map to weapon rows 2, 3, 10 and 6, each with its own kind
    // bit.
    const int16_t weaponRows[4] = {2, 3, 10, 6};
    const uint32_t kinds[4] = {0x1, 0x1, 0x2, 0x1};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(weaponRows[i], ITEMINFO_Get(28 + i)->weapon);
        EXPECT_EQ(kinds[i], ITEMINFO_Get(28 + i)->kindBit);
    }
    EXPECT_EQ(500, ITEMINFO_Get(56)->condition);
    EXPECT_EQ(900, ITEMINFO_Get(58)->condition);
    EXPECT_EQ(1, ITEMINFO_Get(37)->cells[0]);
    EXPECT_EQ(32, ITEMINFO_Get(38)->cells[0]);
    EXPECT_EQ(97, ITEMINFO_Get(46)->field.offsets[5]);
    EXPECT_EQ(33, ITEMINFO_Get(36)->field.offsets[2]);
}

TEST(ItemTypeTest, SampleRows)
{
    const ITEMINFO_ENTRY* e13 = ITEMINFO_Get(13);
    EXPECT_EQ(0x3u, e13->useFlags);
    EXPECT_EQ(-1500, e13->amounts[ITEMAMOUNT_MOTOR]);
    EXPECT_EQ(2, e13->refill);
    EXPECT_EQ(1u, e13->useUp);
    EXPECT_EQ(1, e13->cost);
    EXPECT_EQ(1, e13->useSound);
    EXPECT_EQ(7, e13->description);

    const ITEMINFO_ENTRY* e7 = ITEMINFO_Get(7);
    // Sixteen signed terrain modifiers per item, compared as raw bytes.
    const int8_t terrain7[16] = {0, 0, 0, -8, -8, -8, -8, 0, 0, 0, 0, -15, -15, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(terrain7, e7->terrain, sizeof terrain7));
    EXPECT_EQ(0x4u, e7->kindBit);
    EXPECT_EQ(22, e7->loadSound);
    EXPECT_EQ(0u, e7->useUp);

    const ITEMINFO_ENTRY* e19 = ITEMINFO_Get(19);
    const int8_t terrain19[16] = {0, 0, 0, -6, 0, -6, -6, 0, 0, -8, 0, -5, -5, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(terrain19, e19->terrain, sizeof terrain19));

    // Item 10 accepts every weapon kind: all 32 bits are set.
    EXPECT_EQ(0xFFFFFFFFu, ITEMINFO_Get(10)->weaponKinds);
    EXPECT_EQ(0x26u, ITEMINFO_Get(22)->useFlags);
    EXPECT_EQ(1, ITEMINFO_Get(23)->amounts[ITEMAMOUNT_CREW]);
    EXPECT_EQ(0, ITEMINFO_Get(23)->refill);
    EXPECT_EQ(5, ITEMINFO_Get(12)->refill);
    EXPECT_EQ(0u, ITEMINFO_Get(12)->useFlags);
    EXPECT_EQ(21, ITEMINFO_Get(29)->loadSound);
    EXPECT_EQ(20, ITEMINFO_Get(30)->loadSound);
    EXPECT_EQ(-1, ITEMINFO_Get(1)->loadSound);
    EXPECT_EQ(22, ITEMINFO_Get(32)->useSound);
    EXPECT_EQ(0, ITEMINFO_Get(40)->description);
    EXPECT_EQ(-1, ITEMINFO_Get(50)->description);
    EXPECT_EQ(27, ITEMINFO_Get(33)->description);
}

TEST(SmallTablesTest, NamesColoursMarkersKits)
{
    // The seven damage category names, in index order.
    const char* names[7] = {"Frame", "Motor", "Sprit", "Waffe", "Mun", "Agent", "Equip"};
    for (int k = 0; k < DAMAGE_CATEGORIES; ++k)
        EXPECT_STREQ(names[k], DAMAGE_NAMES[k]);
    EXPECT_EQ(0xF800u, PLAYER_COLOURS[1]);
    EXPECT_EQ(0x8C51u, PLAYER_COLOURS[7]);
    // The picture numbers the marker test draws for opportunity fire, indexed by player.
    EXPECT_EQ(158, OPFIRE_MARKER_PICTURES[1]);
    EXPECT_EQ(196, OPFIRE_MARKER_PICTURES[7]);
    // Each kit has KIT_SIZE entries, and a 0 entry is empty.
    const int16_t kit5[4] = {18, 11, 5, 0};
    EXPECT_EQ(0, std::memcmp(kit5, UNIT_KIT_TABLE[5], sizeof kit5));
    const int16_t items3[4] = {7, 7, 31, 0};
    EXPECT_EQ(0, std::memcmp(items3, ITEM_KIT_TABLE[3], sizeof items3));
    // Every kit names existing, deployable unit types and carriable item types.
    for (int kit = 0; kit < KIT_COUNT; ++kit)
        for (int i = 0; i < KIT_SIZE; ++i) {
            if (UNIT_KIT_TABLE[kit][i] != 0) {
                // Flags 0x22 belong only to ground types 1 to 19 (see GroupsOfUnitTypes), so every
                // unit in a kit is a ground type.
                EXPECT_EQ(0x22u, UNITINFO_Get(UNIT_KIT_TABLE[kit][i])->flags) << kit;
            }
            if (ITEM_KIT_TABLE[kit][i] != 0) {
                const ITEMINFO_ENTRY* item = ITEMINFO_Get(ITEM_KIT_TABLE[kit][i]);
                EXPECT_EQ(ITEMTYPE_CARRIABLE, item->flags & ITEMTYPE_CARRIABLE) << kit;
            }
        }
}

} // namespace
