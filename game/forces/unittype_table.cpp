// The type tables: unit types, weapon rows, item types, and the small tables beside them. The rows
// below follow the columns of the rules; the values every row of a group shares (explosions, seat
// and muzzle positions, terrain, field records) are filled in by the Make functions.
#include <array>

#include "unittype.h"

namespace {

// ---- unit types -----------------------------------------------------------------------------------

struct UnitRow {
    // Table index the row is stored under; rows may stand in any order, and a type listed twice
    // would keep only its last row.
    int16_t type;
    // Copied unchanged into the entry's flags: 0x22 sets the ground and ground-fire bits, 0x0c the
    // not-deployable and always-seen bits, 0x08 only always-seen.
    uint32_t flags;
    int16_t movePoints;
    int32_t structure;
    int16_t crew;
    int16_t slots;
    // Maximum uses per turn by action kind move, fire, other; MakeUnit gives every kind a cost of
    // 1 command point.
    int16_t maxUses[3];
    // This and the next four fields fill MOTOR_RECORD in its declared order; the installations
    // carry zero range, fuel and speed, with motor maximum 1.
    int16_t range;
    int32_t fuel;
    int16_t fuelPerField;
    int32_t motor;
    float speed;
    // Built-in weapon row of WEAPONINFO_TABLE; each row here names a weapon row between 1 and 12.
    int16_t weapon;
    // Copied to action.thresholds in category order Frame to Equip.
    int16_t thresholds[7];
    int32_t kill;
    // Item-kind bits matched against an item's kindBit; 0 for type 19 and the installations, so no
    // item kind matches them.
    uint32_t items;
    int16_t loop;
    // Only the air types 30 to 33 have nonzero arrival directions.
    int16_t arrival[2];
};

// clang-format off
constexpr UnitRow kUnitRows[] = {
//  type flags  MP  struct crew slots max uses   range fuel f/f motor speed weap thresholds Frame..Equip          kill  items loop arrival
    { 1, 0x22,  6,  4000, 3, 2, {2, 1, 1},  5, 300,  3,  5000, 4.0f,  1, { 80, 70, 80, 70, 80, 80, 80},  150, 0x1c, 27, {0, 0}},
    { 2, 0x22,  4,  5000, 2, 4, {1, 1, 1},  4, 450,  5,  8000, 3.5f,  3, {100, 70, 80, 70, 80,100,100},  200, 0x1f, 33, {0, 0}},
    { 3, 0x22,  4,  7500, 6, 3, {1, 3, 2},  4, 600,  7,  6000, 3.0f,  2, {120, 70, 70, 90, 70, 70,100},  300, 0x1b, 30, {0, 0}},
    { 4, 0x22,  7, 10000, 4, 3, {1, 3, 2},  3, 600, 10,  5000, 2.0f,  4, {120, 50, 50, 40, 50, 40, 60},  350, 0x1b, 29, {0, 0}},
    { 5, 0x22,  4,  3000, 2, 2, {2, 1, 1},  6, 240,  2,  2000, 5.0f,  1, { 80, 70, 80, 70, 80, 80, 80},  120, 0x1c, 27, {0, 0}},
    { 6, 0x22,  7,  2000, 2, 1, {2, 1, 1},  7, 100,  1,  2000, 5.0f,  1, { 20, 10, 10, 10, 10, 20, 20},  100, 0x04, 35, {0, 0}},
    { 7, 0x22,  5,  9000, 4, 3, {1, 3, 2},  3, 600,  8,  6000, 2.0f,  4, {120, 60, 60, 60, 60, 50, 70},  350, 0x1b, 29, {0, 0}},
    { 8, 0x22,  6,  7000, 6, 3, {1, 3, 2},  4, 630,  6,  5500, 3.5f,  2, {120, 70, 70, 90, 70, 70,100},  300, 0x1b, 30, {0, 0}},
    { 9, 0x22,  6,  4000, 3, 2, {2, 1, 1},  5, 300,  4,  5000, 4.0f,  1, { 80, 70, 80, 70, 80, 80, 80},  150, 0x1c, 26, {0, 0}},
    {10, 0x22,  2,  2300, 2, 1, {1, 2, 1},  1,  50,  1,  2000, 2.0f,  7, { 80, 40, 20, 40, 20, 40, 20},  100, 0x04, 35, {0, 0}},
    {11, 0x22,  7,  2000, 2, 1, {1, 2, 1},  2,  70,  2,  2000, 5.0f,  8, { 20, 10, 10, 10, 10, 20, 20},  100, 0x04, 35, {0, 0}},
    {12, 0x22,  4,  5000, 3, 4, {1, 1, 1},  4, 550,  6,  8000, 3.5f,  3, {100, 70, 80, 70, 80,100,100},  200, 0x1f, 31, {0, 0}},
    {13, 0x22,  6,  4000, 3, 3, {2, 1, 1},  5, 360,  4,  5000, 4.0f,  1, { 80, 70, 80, 70, 80, 80, 80},  150, 0x1d, 26, {0, 0}},
    {14, 0x22,  7,  2000, 2, 1, {2, 1, 1},  5, 120,  2,  2000, 5.0f,  1, { 20, 10, 10, 10, 10, 20, 20},  100, 0x01, 35, {0, 0}},
    {15, 0x22,  6,  4000, 3, 4, {2, 1, 1},  4, 320,  4,  5000, 4.0f,  1, { 80, 70, 80, 70, 80, 80, 80},  150, 0x1d, 32, {0, 0}},
    {16, 0x22,  6,  4000, 3, 2, {2, 1, 1},  5, 150,  3,  5000, 4.0f,  1, { 80, 70, 80, 70, 80, 80, 80},  150, 0x1c, 26, {0, 0}},
    {17, 0x22,  6,  4000, 3, 3, {2, 1, 1},  6, 360,  3,  5000, 4.0f,  1, { 80, 70, 80, 70, 80, 80, 80},  150, 0x1d, 26, {0, 0}},
    {18, 0x22,  4,  2500, 2, 1, {1, 1, 1},  3, 450,  7,  2000, 3.5f, 11, {100, 70, 80, 70, 80,100,100},  200, 0x1c, 28, {0, 0}},
    {19, 0x22,  6,  1500, 2, 1, {1, 2, 1},  6, 240,  3,  1000, 6.0f,  1, { 20,100, 20, 20,  3, 80,  0},  300, 0x00, 35, {0, 0}},
    {24, 0x0c,  4,  4500, 4, 4, {0, 4, 2},  0,   0,  0,     1, 0.0f,  2, {100,  0,  0,100,100,100,100},  200, 0x00, -1, {0, 0}},
    {25, 0x0c,  5,  4500, 2, 0, {0, 3, 0},  0,   0,  0,     1, 0.0f,  1, {100,100,100,100,100,100,100},  200, 0x00, -1, {0, 0}},
    {26, 0x0c,  5,  9000, 4, 2, {0, 4, 3},  0,   0,  0,     1, 0.0f,  2, {100,  0,  0, 20, 20, 10, 20},  200, 0x00, -1, {0, 0}},
    {27, 0x0c,  2,  8500, 2, 2, {0, 2, 2},  0,   0,  0,     1, 0.0f,  1, {100,  0,  0, 20, 20, 10, 20},  200, 0x00, -1, {0, 0}},
    {28, 0x0c,  2,  8500, 2, 2, {0, 2, 2},  0,   0,  0,     1, 0.0f,  1, {100,  0,  0, 20, 20, 10, 20},  200, 0x00, -1, {0, 0}},
    {29, 0x0c,  5,  4500, 2, 4, {0, 2, 0},  0,   0,  0,     1, 0.0f,  3, {100,100,100,100,100,100,100},  200, 0x00, -1, {0, 0}},
    {30, 0x08,  1,  6000, 2, 2, {1, 1, 1}, 32, 600, 10,  8000, 8.0f,  5, {100,100,100,100,100,100,100},  200, 0x11, 25, {10, 4}},
    {31, 0x08,  3,  7500, 3, 4, {3, 3, 1}, 32, 700,  8, 12000, 6.0f,  9, {100,100,100,100,100,100,100},  200, 0x19, 24, {10, 4}},
    {32, 0x08,  1,  6000, 2, 2, {1, 1, 1}, 32, 600, 10,  8000, 8.0f, 12, {100,100,100,100,100,100,100},  200, 0x11, 25, {2, 12}},
    {33, 0x08,  1,  6000, 2, 1, {1, 1, 1}, 32, 600, 10,  8000, 8.0f, 12, {100,100,100,100,100,100,100},  200, 0x11, 25, {0, 6}},
};

// Terrain bytes that differ from the normal cost 10: {type, {terrain class, cost}...}.
struct TerrainRow {
    int16_t type;
    // Up to five {terrain class, value} pairs; pairs left out are zero-initialised and skipped
    // because the builders ignore any pair whose value is 0, so a change to value 0 cannot be
    // written here.
    int8_t changes[5][2];
};
// Types 10 and 11, the installations and the air types have no row, so every terrain class of
// theirs keeps cost 10.
constexpr TerrainRow kUnitTerrain[] = {
    { 1, {{3, 12}, {4,  5}, {12, 20}, {13, 30}}},
    { 2, {{3, 12}, {5, 30}, {12, 15}, {13, 20}}},
    { 3, {{5, 12}, {12, 15}, {13, 15}}},
    { 4, {{12, 15}, {13, 15}}},
    { 5, {{3, 15}, {4,  5}, {12, 20}, {13, 30}}},
    { 6, {{3, 20}, {4,  5}, {12, 25}, {13, 35}}},
    { 7, {{12, 15}, {13, 15}}},
    { 8, {{3, 12}, {4,  8}, {5, 12}, {12, 15}, {13, 15}}},
    { 9, {{4,  5}, {12, 20}, {13, 30}}},
    {12, {{3, 12}, {5, 15}, {12, 15}, {13, 20}}},
    {13, {{3, 12}, {4,  8}, {5, 12}, {12, 15}, {13, 20}}},
    {14, {{3, 12}, {5, 12}, {12, 12}, {13, 12}}},
    {15, {{3, 12}, {5, 15}, {12, 20}, {13, 30}}},
    {16, {{3, 15}, {5, 20}, {12, 20}, {13, 30}}},
    {17, {{3, 12}, {5, 12}, {12, 15}, {13, 17}}},
    {18, {{3, 15}, {5, 35}, {12, 17}, {13, 25}}},
    {19, {{3, 30}, {4, 30}, {12, 12}, {13,  5}}},
};
// clang-format on

// Our own values: two rows of four crew seats below the unit picture of the info panel.
constexpr int16_t kSeatX[8] = {2, 14, 26, 38, 2, 14, 26, 38};
// With kSeatX this places the seats 12 pixels apart across and 14 pixels apart down, seats 0 to 3
// on the upper row.
constexpr int16_t kSeatY[8] = {66, 66, 66, 66, 80, 80, 80, 80};
// Our own values: the muzzle 20 pixels from the centre of a 48-pixel ground or installation view,
// 28 pixels from the centre of a 64-pixel air view, by direction N, NE, E, SE, S, SW, W, NW.
constexpr int16_t kGroundMuzzleX[8] = {24, 38, 44, 38, 24, 10, 4, 10};
// Example for NE (index 1): 24 + 14 = 38 across and 24 - 14 = 10 down; the diagonals use 14 on
// each axis, about 20 divided by the square root of 2.
constexpr int16_t kGroundMuzzleY[8] = {4, 10, 24, 38, 44, 38, 24, 10};
// Same pattern around centre 32: E gives 32 + 28 = 60, and NE gives 32 + 20 = 52 across and 32 -
// 20 = 12 down.
constexpr int16_t kAirMuzzleX[8] = {32, 52, 60, 52, 32, 12, 4, 12};
constexpr int16_t kAirMuzzleY[8] = {4, 12, 32, 52, 60, 52, 32, 12};

// Types 20 to 23 are in none of the three families, so every helper below sends them to its
// default branch.
constexpr bool IsGround(int type) { return type >= 1 && type <= 19; }
constexpr bool IsInstallation(int type) { return type >= 24 && type <= 29; }
constexpr bool IsAir(int type) { return type >= 30 && type <= 33; }

// Builds the destruction effects of a unit type; entries left unset keep effect 0, which
// EXPLOSION_ENTRY defines as none.
constexpr EXPLOSION_LIST UnitExplosion(int type)
{
    EXPLOSION_LIST e{};
    // Type 19: three identical effects, row 5 with sound 17, starting at passes 2, 4 and 6.
    if (type == 19) {
        for (int i = 0; i < 3; ++i)
            e.entries[i] = {5, 2 + 2 * i, 17};
        e.spreadX = e.spreadY = 10;
    } else if (IsInstallation(type)) {
        // Installations: six effects spread over 37 passes, three of them with a sound.
        constexpr EXPLOSION_ENTRY kSix[6] = {{14, 0, 9}, {15, 9, -1}, {12, 16, 4},
                                             {14, 21, -1}, {15, 32, -1}, {16, 37, 2}};
        for (int i = 0; i < 6; ++i)
            e.entries[i] = kSix[i];
        // Type 26 plays all six at the object's own position; the other installations scatter them
        // 30 across and 50 down.
        e.spreadX = type == 26 ? 0 : 30;
        e.spreadY = type == 26 ? 0 : 50;
    } else if (IsGround(type) || IsAir(type)) {
        // Our choice: the larger explosion (row 4) for the heavy vehicles and the aircraft.
        const bool heavy = type == 2 || type == 3 || type == 4 || type == 7 || type == 8 || type == 12 ||
                           type == 18 || IsAir(type);
        // The cast is needed because the conditional yields an int, and narrowing a non-constant
        // int into the int16_t member inside braces does not compile.
        e.entries[0] = {static_cast<int16_t>(heavy ? 4 : 3), 0, -1};
        // Every ground type but 19, and every air type, gets a spread of 20 on both axes.
        e.spreadX = e.spreadY = 20;
    }
    return e;
}

// Item types 56 to 58 are the wreck class of ItemClass and 48 is one of the map objects;
// installations, air units and types 20 to 23 leave nothing.
constexpr int16_t WreckItem(int type)
{
    switch (type) {
    case 1: case 5: case 9: case 13: case 15: case 16: case 17: return 57;
    case 2: case 3: case 8: case 12: case 18: return 56;
    case 4: case 7: return 58;
    case 6: case 10: case 11: case 14: case 19: return 48;
    default: return 0;
    }
}

// The three masks nest: 0x1a38 adds bits 0x0220 to 0x1818, and 0x1e38 adds 0x0400 to 0x1a38;
// installations and air units get mask 0.
constexpr uint32_t TerrainMask(int type)
{
    switch (type) {
    case 1: case 5: case 6: case 9: case 13: case 16: case 19: return 0x1818;
    case 2: case 8: case 10: case 11: case 12: case 15: case 17: case 18: return 0x1a38;
    case 3: case 4: case 7: case 14: return 0x1e38;
    default: return 0;
    }
}

// Turns one row into a full entry: row values are copied, and what every type of a family shares
// (view state, explosion, wreck, terrain mask, seats, muzzles, markers) comes from the helpers and
// arrays above.
constexpr UNITINFO_ENTRY MakeUnit(const UnitRow& r)
{
    // Starting from all zero leaves zero, move.zero, field.kind and any unset marker offsets at 0.
    UNITINFO_ENTRY u{};
    const int t = r.type;
    u.flags = r.flags;
    // Air units are left unclickable.
    u.viewState = (IsGround(t) || IsInstallation(t)) ? static_cast<uint32_t>(TYPE_VIEW_CLICKABLE) : 0u;
    u.explosion = UnitExplosion(t);
    u.wreckItem = WreckItem(t);
    u.move = {r.movePoints, 0, r.structure};

    UNIT_ACTION_RECORD& a = u.action;
    // Flag 1 goes only to types 2, 12 and 18.
    a.flags = (t == 2 || t == 12 || t == 18) ? static_cast<uint32_t>(UNIT_ACTION_FLAG1) : 0u;
    a.crew = r.crew;
    a.slots = r.slots;
    for (int k = 0; k < ACTION_KINDS; ++k) {
        a.maxUses[k] = r.maxUses[k];
        // Every action kind of every type costs one command point.
        a.cost[k] = 1;
    }
    a.motor = {r.range, r.fuel, r.fuelPerField, r.motor, r.speed};
    a.weapon = r.weapon;
    for (int k = 0; k < DAMAGE_CATEGORIES; ++k)
        a.thresholds[k] = r.thresholds[k];
    a.killDivisor = r.kill;
    a.unused = t == 19 ? 300 : 200;
    a.itemKinds = r.items;
    // Every class starts at the normal cost 10, and the matching kUnitTerrain row then overwrites
    // its classes: type 1 ends with 12, 5, 20 and 30 in classes 3, 4, 12 and 13, and 10 elsewhere.
    for (int i = 0; i < TERRAIN_CLASSES; ++i)
        a.terrain[i] = 10;
    for (const TerrainRow& tr : kUnitTerrain)
        if (tr.type == t)
            for (const auto& c : tr.changes)
                if (c[1] != 0)
                    a.terrain[c[0]] = c[1];

    u.field.terrainMask = TerrainMask(t);
    // Type 19 gets field value 0, every other type 1.
    u.field.value = t == 19 ? 0 : 1;
    // Only type 24 occupies a further cell, at index offset 32.
    if (t == 24) {
        u.field.flags = 1;
        u.field.offsets[0] = 32;
    }
    for (int i = 0; i < 8; ++i) {
        u.seatX[i] = kSeatX[i];
        u.seatY[i] = kSeatY[i];
        // Air types use the 64-pixel muzzle set, all other types the 48-pixel set.
        u.muzzleX[i] = IsAir(t) ? kAirMuzzleX[i] : kGroundMuzzleX[i];
        u.muzzleY[i] = IsAir(t) ? kAirMuzzleY[i] : kGroundMuzzleY[i];
    }
    // Owner-marker offsets are set only for the air types; ground units and installations keep 0,
    // 0.
    if (t == 30 || t == 32 || t == 33) {
        u.markerX = 42;
        u.markerY = 0;
    } else if (t == 31) {
        u.markerX = 40;
        u.markerY = 20;
    }
    u.loopSound = r.loop;
    u.arrival[0] = r.arrival[0];
    u.arrival[1] = r.arrival[1];
    return u;
}

// Types 0 and 20 to 23 stay all zero.
constexpr std::array<UNITINFO_ENTRY, UNIT_TYPES> BuildUnits()
{
    std::array<UNITINFO_ENTRY, UNIT_TYPES> table{};
    for (const UnitRow& r : kUnitRows)
        table[r.type] = MakeUnit(r);
    return table;
}

// ---- weapon rows ----------------------------------------------------------------------------------

struct WeaponRow {
    // Table index; also picks out row 5 for its extra damage sounds in MakeWeapon.
    int16_t row;
    uint32_t kind;
    uint32_t flags;
    int16_t ammo;
    int32_t damageMax;
    int32_t power;
    int16_t minRange, maxRange;
    // Hit percent per category Frame to Equip, copied into hitPercent 0 to 6.
    int16_t hit[7];
    // Stored as hitPercent[7], the rate base.
    int16_t rateBase;
    // Negative for rows 4, 10 and 11.
    int16_t ratePerField;
    int16_t shotDelay[4];
    int16_t shotSound[4];
    int16_t shotEffect[4];
    int16_t panel;
    int16_t damage;   // which damage-animation table (below)
};

// Names the four damage tables by the weapon rows that use them.
enum { kDamageCommon = 0, kDamageRow3 = 1, kDamageRows4And5 = 2, kDamageRow11 = 3 };

// clang-format off
constexpr WeaponRow kWeaponRows[] = {
//  row kind  fl ammo dmgmax power range  hit percent Frame..Equip          rate  /field  shot delays      shot sounds        shot effects    panel damage
    { 1, 0x01, 1, 20, 3000,  200, 1, 2, {100, 90,  3, 90,  5,150, 80},  90,  50, {0, 30,  0,  0}, {16, 16, -1, -1}, {30, 30,  0,  0}, 9, kDamageCommon},
    { 2, 0x01, 1, 18, 3000,  400, 1, 3, {125, 70,  5, 70, 10, 40, 80},  70,  30, {0,  7, 30, 37}, {13, 13, 13, 13}, {30, 30, 30, 30}, 4, kDamageCommon},
    { 3, 0x01, 0, 30, 5000,   50, 1, 1, {100, 90,  3, 90, 10,600,100},  60,   0, {0,  9, 20, 29}, {11, 21, 11, 21}, {30,  1, 30,  1}, 7, kDamageRow3},
    { 4, 0x02, 0, 15, 2000,  600, 2, 3, {150, 90, 15, 90, 15, 40,100}, 130, -20, {0, 10,  0,  0}, {10, 19, -1, -1}, {30,  1,  0,  0}, 6, kDamageRows4And5},
    { 5, 0x08, 0,  4,  200, 2400, 1, 1, {120, 70, 20, 70, 20, 10, 20}, 120,   0, {0, 50,  0,  0}, {-1, -1, -1, -1}, { 0,  0,  0,  0}, 5, kDamageRows4And5},
    { 6, 0x01, 0, 25, 1500,  800, 1, 3, { 90, 90, 10,110, 10, 20, 20}, 100,  20, {0, 10,  0,  0}, {15, 15, -1, -1}, {23, 23,  0,  0}, 8, kDamageCommon},
    { 7, 0x02, 0, 12, 1500, 1000, 1, 4, {150, 30,  5, 20, 10,  5,  5},  80,  20, {0,  0,  0,  0}, {12, -1, -1, -1}, {23,  0,  0,  0}, 3, kDamageCommon},
    { 8, 0x01, 1, 10, 1000,  800, 1, 5, {120,140, 10, 50, 10, 40, 40},  60,  20, {0, 10,  0,  0}, {15, 15, -1, -1}, {23, 23,  0,  0}, 2, kDamageCommon},
    { 9, 0x01, 1,  8, 3000,  800, 1, 2, {125, 80,  5, 80, 10, 40, 80},  70,   0, {0,  7, 30, 37}, {14, 14, 14, 14}, {30, 30, 30, 30}, 8, kDamageCommon},
    {10, 0x20, 0, 10, 2500, 1000, 2, 5, {100, 50, 50, 50, 50,  5,  5},  90, -10, {0,  0,  0,  0}, {12, -1, -1, -1}, {23,  0,  0,  0}, 1, kDamageCommon},
    {11, 0x10, 0,  8, 1500, 2000, 2, 5, {100,100,100,100,100,  5,  5},  90, -10, {0,  0,  0,  0}, {12, -1, -1, -1}, {23,  0,  0,  0}, 1, kDamageRow11},
    {12, 0x01, 1,  6, 3000,  800, 1, 2, {125, 80,  5, 80, 10, 40, 80},  70,   0, {0,  7, 30, 37}, {14, 14, 14, 14}, {30, 30, 30, 30}, 8, kDamageCommon},
    {13, 0x01, 1,  6, 3000, 1200, 1, 2, {125, 80,  5, 80, 10, 40, 80},  70,   0, {0,  7, 30, 37}, {14, 14, 14, 14}, {30, 30, 30, 30}, 8, kDamageCommon},
};

// Damage animations: effect row and sound per category (Frame..Equip) and damage level 0..2.
struct DamageTable {
    int16_t effect[7][3];
    int16_t sound[7][3];
};
// Indexed by WeaponRow::damage; in all four tables the Equip category has effect and sound -1 at
// every level.
constexpr DamageTable kDamageTables[4] = {
    // rows 1, 2, 6 to 10, 12, 13
    {{{ 2,  3,  4}, { 8,  9,  9}, { 5,  5,  6}, {24, 25, 25}, {21, 22, 22}, {30, 30, 30}, {-1, -1, -1}},
     {{ 8,  2,  3}, {-1, -1, -1}, { 5,  5,  5}, {-1, -1, -1}, { 6,  3,  9}, {-1, -1, -1}, {-1, -1, -1}}},
    // row 3
    {{{ 2,  3,  4}, {10, -1, -1}, { 5,  6,  7}, { 2, -1, -1}, { 4, -1, -1}, {30, -1, -1}, {-1, -1, -1}},
     {{ 8,  2,  3}, {-1, -1, -1}, { 5,  5,  5}, {-1, -1, -1}, { 6,  3,  9}, {-1, -1, -1}, {-1, -1, -1}}},
    // rows 4 and 5 (row 5 adds its level-0 sounds in MakeWeapon)
    {{{ 3,  3,  4}, { 9,  9, 10}, { 6,  5,  7}, {25, 25, 25}, {22, 22, 23}, {30, 30, 30}, {-1, -1, -1}},
     {{ 8,  2,  3}, {-1, -1, -1}, { 5,  5,  5}, {-1, -1, -1}, { 6,  3,  9}, {-1, -1, -1}, {-1, -1, -1}}},
    // row 11
    {{{14, 15, 16}, {14, 15, 16}, {14, 15, 16}, {14, 15, 16}, {14, 15, 16}, {14, 15, 16}, {-1, -1, -1}},
     {{ 3,  3,  3}, { 3,  3,  3}, { 3,  3,  3}, { 3,  3,  3}, { 3,  3,  3}, {-1, -1, -1}, {-1, -1, -1}}},
};
// clang-format on

constexpr WEAPONINFO_ENTRY MakeWeapon(const WeaponRow& r)
{
    // Starts all zero, then copies the row and expands its damage-table choice into the
    // per-category arrays.
    WEAPONINFO_ENTRY w{};
    w.kind = r.kind;
    w.flags = r.flags;
    w.ammo = r.ammo;
    w.damageMax = r.damageMax;
    w.power = r.power;
    for (int i = 0; i < 4; ++i) {
        w.shotDelay[i] = r.shotDelay[i];
        w.shotSound[i] = r.shotSound[i];
        w.shotEffect[i] = r.shotEffect[i];
    }
    w.minRange = r.minRange;
    w.maxRange = r.maxRange;
    for (int k = 0; k < DAMAGE_CATEGORIES; ++k)
        w.hitPercent[k] = r.hit[k];
    // The row's rate base fills the eighth hit-percent slot, after the seven categories.
    w.hitPercent[DAMAGE_CATEGORIES] = r.rateBase;
    w.ratePerField = r.ratePerField;
    // An index outside 0 to 3 here makes the constant evaluation fail, so the table would not
    // compile.
    const DamageTable& d = kDamageTables[r.damage];
    for (int k = 0; k < DAMAGE_CATEGORIES; ++k)
        for (int l = 0; l < 3; ++l) {
            w.damageEffect[k][l] = d.effect[k][l];
            w.damageSound[k][l] = d.sound[k][l];
        }
    // Row 5 shares kDamageRows4And5 with row 4 but gives level 0 sound 2 to the four categories
    // where that table has -1.
    if (r.row == 5)
        for (int k : {DAMAGE_MOTOR, DAMAGE_WAFFE, DAMAGE_AGENT, DAMAGE_EQUIP})
            w.damageSound[k][0] = 2;
    w.panelPicture = r.panel;
    return w;
}

// Row 0 stays all zero.
constexpr std::array<WEAPONINFO_ENTRY, WEAPON_ROWS> BuildWeapons()
{
    std::array<WEAPONINFO_ENTRY, WEAPON_ROWS> table{};
    for (const WeaponRow& r : kWeaponRows)
        table[r.row] = MakeWeapon(r);
    return table;
}

// ---- item types -----------------------------------------------------------------------------------

// Description numbers of item types 1 to 33.
constexpr int16_t kItemDescriptions[34] = {-1, 5, 1, 21, 11, 14, 15, 12, 31, 20, 19, 0, 9, 7, 8, 16, 17,
                                           6, 10, 13, 3, 1, 4, 30, 29, 28, 2, 32, 23, 24, 22, 25, 26, 27};

// The equipment that does something when used or carried.
struct UseRow {
    // Item type the row belongs to; MakeItem looks rows up by type, so their order does not
    // matter.
    int16_t type;
    // ITEMUSE bits: 0x026 of type 22 is motor, structure and weapon; 0x003 of type 13 is fuel and
    // motor.
    uint32_t useFlags;
    // 0xFFFFFFFF matches every weapon kind.
    uint32_t weaponKinds;
    int16_t amounts[6];   // fuel, motor, structure, crew, ammunition, weapon
    // Copied to kindBit, which a unit type's itemKinds mask is tested against.
    uint32_t kindBit;
    int16_t refill;
};
// clang-format off
constexpr UseRow kItemUses[] = {
//  type  use    weapon kinds  fuel motor struct crew ammo weapon  kind  refill
    { 2, 0x001, 0x00000000, {50,     0,  0,  0,  0,  0}, 0x00, 2},
    {21, 0x001, 0x00000000, { 0,     0,  0,  0,  0,  0}, 0x00, 2},
    { 3, 0x010, 0x00000020, { 0,     0,  0,  0, 10,  0}, 0x00, 1},
    { 5, 0x004, 0x00000000, { 0,     0, 20,  0,  0,  0}, 0x08, 0},
    { 6, 0x004, 0x00000000, { 0,     0, 40,  0,  0,  0}, 0x08, 0},
    { 7, 0x400, 0x00000000, { 0,     0,  0,  0,  0,  0}, 0x04, 0},
    { 8, 0x002, 0x00000000, { 0,   500,  0,  0,  0,  0}, 0x00, 4},
    { 9, 0x002, 0x00000000, { 0,   500,  0,  0,  0,  0}, 0x00, 4},
    {10, 0x020, 0xFFFFFFFF, { 0,     0,  0,  0,  0,  0}, 0x00, 5},
    {11, 0x002, 0x00000000, { 0,  1500,  0,  0,  0,  0}, 0x00, 4},
    {12, 0x000, 0x00000000, { 0,     0,  0,  0,  0,  0}, 0x00, 5},
    {13, 0x003, 0x00000000, { 0, -1500,  0,  0,  0,  0}, 0x00, 2},
    {14, 0x030, 0x00000007, { 0,     0,  0,  0,  0,  0}, 0x00, 1},
    {15, 0x010, 0x00000000, { 0,     0,  0,  0, 50,  0}, 0x10, 0},
    {16, 0x001, 0x00000000, {20,     0,  0,  0,  0,  0}, 0x10, 0},
    {18, 0x400, 0x00000000, { 0,     0,  0,  0,  0,  0}, 0x04, 0},
    {19, 0x400, 0x00000000, { 0,     0,  0,  0,  0,  0}, 0x04, 0},
    {20, 0x008, 0x00000000, { 0,     0,  0,  0,  0,  0}, 0x00, 3},
    {23, 0x008, 0x00000000, { 0,     0,  0,  1,  0,  0}, 0x00, 0},
    {22, 0x026, 0xFFFFFFFF, { 0,     0,  0,  0,  0,  0}, 0x00, 0},
    {26, 0x010, 0x00000001, { 0,     0,  0,  0, 20,  0}, 0x00, 1},
    {27, 0x004, 0x00000000, { 0,     0,  0,  0,  0,  0}, 0x00, 6},
    {32, 0x010, 0x00000008, { 0,     0,  0,  0,  4,  0}, 0x00, 1},
    {33, 0x010, 0x00000010, { 0,     0,  0,  0,  8,  0}, 0x00, 1},
};

// Terrain byte changes while carried (use flag 0x400): {type, {terrain class, change}...}.
constexpr TerrainRow kItemTerrain[] = {
    { 7, {{3, -8}, {4, -8}, {5, -8}, {6, -8}}},   // and 11, 12 below
    {18, {{3, -8}, {4,  8}, {5, -8}}},
    {19, {{3, -6}, {5, -6}, {6, -6}, {9, -8}}},   // and 11, 12 below
};
// A TerrainRow holds five pairs and types 7 and 19 need six, so their last two changes are listed
// here and applied after kItemTerrain.
constexpr TerrainRow kItemTerrainMore[] = {
    { 7, {{11, -15}, {12, -15}}},
    {19, {{11, -5}, {12, -5}}},
};

// Our own values: condition maxima of the map objects 34 to 48 (within 500..5000).
constexpr int32_t kMapObjectCondition[15] = {3000, 5000, 5000, 1500, 1500, 500, 800, 1000, 1200, 1500, 2000,
                                             4000, 4000, 1000, 2500};
// clang-format on

constexpr bool IsUsedUp(int t)
{
    // The result becomes bit 0x1 of useUp.
    switch (t) {
    case 2: case 3: case 8: case 9: case 10: case 11: case 13: case 14: case 20: case 21: case 22: case 23:
    case 26: case 27: case 32: case 33: return true;
    default: return false;
    }
}

// Command-point cost of using the item: 1 for the listed types, 0 for the rest, among them types
// 1, 4, 12, 17, 24, 25 and the weapon items 28 to 31.
constexpr int16_t UseCost(int t)
{
    switch (t) {
    case 2: case 3: case 5: case 6: case 7: case 8: case 9: case 10: case 11: case 13: case 14: case 15:
    case 16: case 18: case 19: case 20: case 21: case 22: case 23: case 26: case 27: case 32: case 33: return 1;
    default: return 0;
    }
}

constexpr int16_t UseSound(int t)
{
    switch (t) {
    case 2: case 13: case 21: return 1;
    case 3: case 27: case 33: return 20;
    case 14: case 26: return 21;
    case 32: return 22;
    case 60: return 0;
    default: return -1;
    }
}

// Load sound, -1 for none: weapon items 28, 29 and 30 get 22, 21 and 20, item 31 gets 22.
constexpr int16_t LoadSound(int t)
{
    switch (t) {
    case 5: case 6: case 7: case 15: case 16: case 18: case 19: case 28: case 31: return 22;
    case 29: return 21;
    case 30: return 20;
    case 60: return 0;
    default: return -1;
    }
}

// Classes 2 (map objects 34 to 48), 3 (wrecks 56 to 58) and 4 have no named constant; the tests
// run in order, so 28 to 31 become weapons before the equipment test takes the rest of 1 to 33.
constexpr int16_t ItemClass(int t)
{
    if (t == 0) return ITEMCLASS_NONE;
    if (t >= 28 && t <= 31) return ITEMCLASS_WEAPON;
    if (t <= 33) return ITEMCLASS_EQUIPMENT;
    if (t <= 48) return 2;
    if (t >= 56 && t <= 58) return 3;
    return 4;   // 49..55 and 59
}

// Builds the entry of one item type number; unlike MakeUnit it works from the number alone, so the
// group values follow from ItemClass and the per-type helpers and tables.
constexpr ITEMINFO_ENTRY MakeItem(int t)
{
    ITEMINFO_ENTRY e{};
    if (t == 60)
        return e;   // all zero
    e.itemClass = ItemClass(t);
    // Descriptions come from kItemDescriptions for 1 to 33 (item 2 gets 1), are 0 for 37 to 45 and
    // -1 elsewhere.
    e.description = (t >= 1 && t <= 33) ? kItemDescriptions[t] : (t >= 37 && t <= 45) ? 0 : -1;
    e.loadSound = LoadSound(t);
    e.useSound = UseSound(t);
    // Type 0 keeps only class -1, description -1 and both sounds -1; every other field stays 0.
    if (t == 0)
        return e;   // the placeholder

    // Indexed by t - 28 for the weapon items 28 to 31: item 30, for instance, gets index 2, weapon
    // row 10 and kind bit 0x2.
    constexpr int16_t kWeaponItemRows[4] = {2, 3, 10, 6};
    constexpr uint32_t kWeaponItemKinds[4] = {0x1, 0x1, 0x2, 0x1};
    if (e.itemClass == ITEMCLASS_WEAPON) {
        e.weapon = kWeaponItemRows[t - 28];
        e.kindBit = kWeaponItemKinds[t - 28];
    }
    // Items up to 33 can be clicked and carried; map objects, wrecks and the rest get neither.
    const bool carried = t <= 33;
    e.viewState = carried ? static_cast<uint32_t>(TYPE_VIEW_CLICKABLE) : 0u;
    e.flags = carried ? static_cast<uint32_t>(ITEMTYPE_CARRIABLE) : 0u;
    // Items 37 and 38 take one more cell, at offset 1 and 32 respectively.
    if (t == 37 || t == 38) {
        e.flags |= ITEMTYPE_MORE_CELLS;
        e.cells[0] = t == 37 ? 1 : 32;
    }

    // Our own values: condition, hit threshold, damage animations and explosion per group.
    if (e.itemClass == ITEMCLASS_WEAPON || e.itemClass == ITEMCLASS_EQUIPMENT) {
        e.condition = e.itemClass == ITEMCLASS_WEAPON ? 800 : 500;
        e.threshold = 50;
        e.damageEffect[0] = 2, e.damageEffect[1] = 3, e.damageEffect[2] = 4;
        e.damageSound[0] = 8, e.damageSound[1] = 2, e.damageSound[2] = 3;
        e.explosion.entries[0] = {3, 0, -1};
        e.explosion.spreadX = e.explosion.spreadY = 10;
    } else if (e.itemClass == 2) {
        // Map objects 34 to 48 map to indices 0 to 14: item 48, the wreck of types 6, 10, 11, 14
        // and 19, gets 2500.
        e.condition = kMapObjectCondition[t - 34];
        e.threshold = 100;
        e.damageEffect[0] = 2, e.damageEffect[1] = 3, e.damageEffect[2] = 4;
        e.damageSound[0] = 8, e.damageSound[1] = 2, e.damageSound[2] = 3;
        e.explosion.entries[0] = {14, 0, 9};
        e.explosion.entries[1] = {15, 8, -1};
        e.explosion.spreadX = e.explosion.spreadY = 20;
    } else if (e.itemClass == 3) {
        // Wrecks 56, 57 and 58 get 500, 700 and 900.
        e.condition = t == 56 ? 500 : t == 57 ? 700 : 900;
        e.threshold = 80;
        e.damageEffect[0] = 5, e.damageEffect[1] = 5, e.damageEffect[2] = 6;
        e.damageSound[0] = 5, e.damageSound[1] = 5, e.damageSound[2] = 5;
        e.explosion.entries[0] = {3, 0, -1};
        e.explosion.spreadX = e.explosion.spreadY = 10;
    } else {
        e.condition = 1;
        e.threshold = 60;
        e.damageEffect[0] = 21, e.damageEffect[1] = 22, e.damageEffect[2] = 23;
        e.damageSound[0] = 6, e.damageSound[1] = 3, e.damageSound[2] = 9;
        e.explosion.entries[0] = {4, 0, -1};
        e.explosion.spreadX = e.explosion.spreadY = 10;
    }

    // Weapon items 28 to 31 get field value 0, every other item type 2.
    e.field.value = (t >= 28 && t <= 31) ? 0 : 2;
    // Multi-cell map objects: 34 takes offset 32, 35 and 36 take 1, 32 and 33, 45 and 46 the six
    // offsets of kTall.
    if (t == 34) {
        e.field.flags = 1;
        e.field.offsets[0] = 32;
    } else if (t == 35 || t == 36) {
        e.field.flags = 1;
        e.field.offsets[0] = 1, e.field.offsets[1] = 32, e.field.offsets[2] = 33;
    } else if (t == 45 || t == 46) {
        e.field.flags = 1;
        constexpr int16_t kTall[6] = {32, 33, 64, 65, 96, 97};
        for (int i = 0; i < 6; ++i)
            e.field.offsets[i] = kTall[i];
    }

    // Items that IsUsedUp lists get useUp 1.
    e.useUp = IsUsedUp(t) ? 1 : 0;
    e.cost = UseCost(t);
    // Types without a kItemUses row keep zero use flags, amounts and refill; the weapon items have
    // no row, so the kindBit set above survives.
    for (const UseRow& u : kItemUses)
        if (u.type == t) {
            e.useFlags = u.useFlags;
            e.weaponKinds = u.weaponKinds;
            for (int i = 0; i < 6; ++i)
                e.amounts[i] = u.amounts[i];
            e.kindBit = u.kindBit;
            e.refill = u.refill;
        }
    // Unlike the unit terrain bytes, which start at 10, these start at 0 and so hold changes: item
    // 7 ends with -8 in classes 3 to 6, -15 in 11 and 12, and 0 elsewhere.
    for (const TerrainRow& tr : kItemTerrain)
        if (tr.type == t)
            for (const auto& c : tr.changes)
                if (c[1] != 0)
                    e.terrain[c[0]] = c[1];
    for (const TerrainRow& tr : kItemTerrainMore)
        if (tr.type == t)
            for (const auto& c : tr.changes)
                if (c[1] != 0)
                    e.terrain[c[0]] = c[1];
    return e;
}

constexpr std::array<ITEMINFO_ENTRY, ITEM_TYPES> BuildItems()
{
    // Every index 0 to 60 goes through MakeItem, so no item entry is left to value-initialisation
    // the way unit types 0 and 20 to 23 are.
    std::array<ITEMINFO_ENTRY, ITEM_TYPES> table{};
    for (int t = 0; t < ITEM_TYPES; ++t)
        table[t] = MakeItem(t);
    return table;
}

} // namespace

// constinit requires all three tables to be built during compilation: no code runs for them at
// start-up, and an out-of-range index inside a builder stops the build instead of reading past an
// array.
constinit const std::array<UNITINFO_ENTRY, UNIT_TYPES> UNITINFO_TABLE = BuildUnits();
constinit const std::array<WEAPONINFO_ENTRY, WEAPON_ROWS> WEAPONINFO_TABLE = BuildWeapons();
constinit const std::array<ITEMINFO_ENTRY, ITEM_TYPES> ITEMINFO_TABLE = BuildItems();

// ---- the small tables -----------------------------------------------------------------------------

const char DAMAGE_NAMES[DAMAGE_CATEGORIES][16] = {"Frame", "Motor", "Sprit", "Waffe", "Mun", "Agent", "Equip"};

// Index 7 is the neutral player; in RGB 565, 0xF800 sets only the five red bits and 0x07E0 only
// the six green bits.
const uint32_t PLAYER_COLOURS[PLAYER_SLOTS] = {0xFFFF, 0xF800, 0x07E0, 0xFFE0, 0x07FF, 0x001F, 0xF81F, 0x8C51};

const int16_t OPFIRE_MARKER_PICTURES[PLAYER_SLOTS] = {157, 158, 191, 192, 193, 194, 195, 196};

// Every unit type in the kits is a ground type 1 to 19; kit 6 holds type 19 twice, and 0 fills the
// unused places.
const int16_t UNIT_KIT_TABLE[KIT_COUNT][KIT_SIZE] = {
    {7, 14, 0, 0}, {4, 12, 0, 0}, {13, 6, 6, 0}, {3, 17, 0, 0},
    {10, 15, 1, 0}, {18, 11, 5, 0}, {19, 19, 14, 0}, {8, 2, 0, 0},
};

// The item kits hold only item types up to 33, the carriable ones; kits 3, 5 and 7 end with empty
// places.
const int16_t ITEM_KIT_TABLE[KIT_COUNT][KIT_SIZE] = {
    {26, 26, 14, 14}, {2, 2, 21, 21}, {5, 5, 6, 6}, {7, 7, 31, 0},
    {11, 11, 10, 10}, {30, 3, 0, 0}, {20, 20, 23, 23}, {18, 18, 19, 0},
};
