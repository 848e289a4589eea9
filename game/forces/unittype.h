#pragma once
// The battlefield's rules as data: one fixed record per unit type, weapon type and item type,
// compiled into the program (unittype_table.cpp), and the small tables beside them: the names of
// the seven damage categories, the player colours, the opportunity-fire marker pictures and the
// starting kits of a network game. Nothing here changes at run time.
//
//   const UNITINFO_ENTRY* info = UNITINFO_Get(type);      // null for type 0 and types above 33
//   if (info == nullptr) return -1;
//   ACTION* action = KNEW ACTION(&info->move, &info->action);
//
// The effect rows the records name (explosions, shots, damage) are looked up with GetEffectDesc
// (gamegfx.h); sound numbers are the game sound control's.
#include <array>
#include <cstdint>

// Damage categories: they index every per-category array (weapon hit percents, unit thresholds,
// damage levels, hit records, damage effects).
enum : int16_t {
    DAMAGE_FRAME = 0,   // structure
    DAMAGE_MOTOR = 1,
    DAMAGE_SPRIT = 2,   // fuel
    DAMAGE_WAFFE = 3,   // the weapon in use
    DAMAGE_MUN = 4,     // its ammunition
    DAMAGE_AGENT = 5,   // crew
    DAMAGE_EQUIP = 6,
    DAMAGE_CATEGORIES = 7,
};
// "Frame", "Motor", "Sprit", "Waffe", "Mun", "Agent", "Equip" in 16-byte fields (log lines).
extern const char DAMAGE_NAMES[DAMAGE_CATEGORIES][16];

// Table sizes.
enum : int16_t {
    UNIT_TYPES = 34,      // 0..33; 0 and 20..23 are empty
    WEAPON_ROWS = 14,     // 0..13; row 0 is no weapon
    ITEM_TYPES = 61,      // 0..60
    PLAYER_SLOTS = 8,
    KIT_COUNT = 8,
    KIT_SIZE = 4,
    EXPLOSION_ENTRIES = 8,
    ACTION_KINDS = 3,     // move, fire, other
    TERRAIN_CLASSES = 16,
};

// Action kinds (uses, maximum uses and costs are indexed by them).
enum : int16_t {
    ACTION_KIND_MOVE = 0,
    ACTION_KIND_FIRE = 1,
    ACTION_KIND_OTHER = 2,
};

// One effect of an explosion: effect row (0 none), start delay in update passes, sound (-1 none).
struct EXPLOSION_ENTRY {
    int16_t effect;
    int32_t delay;
    int16_t sound;
};
// Played when a unit or an item is destroyed; the spread scatters the effects around the object.
struct EXPLOSION_LIST {
    EXPLOSION_ENTRY entries[EXPLOSION_ENTRIES];
    int16_t spreadX;
    int16_t spreadY;
};

// A type's game-field record, copied into the object's field occupant when it is placed: the
// terrain bits it may enter, kind, value, flags (1 = occupies further cells) and the index offsets
// of the further cells.
struct TYPE_FIELD_RECORD {
    uint32_t terrainMask;
    uint16_t kind;
    uint32_t value;
    uint32_t flags;
    int16_t offsets[8];
};

// Movement points per turn and the structure maximum (the damage before the unit is destroyed).
struct MOVE_RECORD {
    int16_t movePoints;
    int16_t zero;
    int32_t structureMax;
};

// Maximum range per turn in fields, fuel capacity, fuel per field, motor damage maximum and the
// speed in pixels per frame.
struct MOTOR_RECORD {
    int16_t range;
    int32_t fuel;
    int16_t fuelPerField;
    int32_t motorMax;
    float speed;
};

// Action flag: only reported (ACTION::IsTypeFlag1).
enum : uint32_t { UNIT_ACTION_FLAG1 = 0x1 };

struct UNIT_ACTION_RECORD {
    uint32_t flags;
    int16_t crew;                              // crew places = command points per turn
    int16_t slots;                             // carried-item slots, 0..4
    int16_t maxUses[ACTION_KINDS];
    int16_t cost[ACTION_KINDS];                // command points per use
    MOTOR_RECORD motor;
    int16_t weapon;                            // built-in weapon row, -1 none
    int16_t thresholds[DAMAGE_CATEGORIES];     // a category is hit when the roll is not above it
    int32_t killDivisor;                       // "Agent" power per crew member killed
    int32_t unused;                            // 200 (300 for type 19); nothing reads it
    uint32_t itemKinds;                        // the item-kind bits the unit can carry
    int8_t terrain[TERRAIN_CLASSES];           // movement cost per terrain class, 10 normal
};

// Unit flag word bits a type gives its units.
enum : uint32_t {
    UNITTYPE_GROUND = 0x02,
    UNITTYPE_NOT_DEPLOYABLE = 0x04,
    UNITTYPE_ALWAYS_SEEN = 0x08,
    UNITTYPE_GROUND_FIRE = 0x20,
};
// View state bit: the view can be clicked.
enum : uint32_t { TYPE_VIEW_CLICKABLE = 0x8000 };

struct UNITINFO_ENTRY {
    uint32_t zero;
    uint32_t flags;                  // copied into each new unit
    uint32_t viewState;              // OR-ed into the unit's map view
    EXPLOSION_LIST explosion;
    int16_t wreckItem;               // item type left on the cell when destroyed, 0 none
    MOVE_RECORD move;
    UNIT_ACTION_RECORD action;
    TYPE_FIELD_RECORD field;
    int16_t seatX[8];                // crew seat pictures in the unit info panel
    int16_t seatY[8];
    int16_t viewArgs[2];             // handed to the ground view's constructor
    int16_t markerX;                 // owner-marker sprite offset from the view
    int16_t markerY;
    int16_t muzzleX[8];              // muzzle offset from the view, by view direction / 2
    int16_t muzzleY[8];
    int16_t loopSound;               // while moving, -1 none
    int16_t arrival[2];              // first and second arrival direction of an air unit
};

// Weapon flag: only reported (WEAPON::HasFlag1).
enum : uint32_t { WEAPON_FLAG1 = 0x1 };

struct WEAPONINFO_ENTRY {
    uint32_t kind;                                // one weapon kind bit
    uint32_t flags;
    int16_t ammo;                                 // capacity; a new weapon starts full
    int32_t damageMax;
    int32_t power;                                // damage of a hit at 100 %
    int16_t shotDelay[4];                         // up to four shot animations
    int16_t shotSound[4];
    int16_t shotEffect[4];
    int16_t minRange;                             // in fields
    int16_t maxRange;
    int16_t hitPercent[DAMAGE_CATEGORIES + 1];    // per category; index 7 is the rate base
    int16_t ratePerField;                         // may be negative
    int16_t damageEffect[DAMAGE_CATEGORIES][3];   // per category and damage level, -1 none
    int16_t damageSound[DAMAGE_CATEGORIES][3];
    int16_t panelPicture;
};

// Item classes.
enum : int16_t {
    ITEMCLASS_NONE = -1,
    ITEMCLASS_WEAPON = 0,
    ITEMCLASS_EQUIPMENT = 1,
};
// Item flag bits of the type entries.
enum : uint32_t {
    ITEMTYPE_CARRIABLE = 0x1,
    ITEMTYPE_MORE_CELLS = 0x40,
};
// Use flags.
enum : uint32_t {
    ITEMUSE_FUEL = 0x1,
    ITEMUSE_MOTOR = 0x2,
    ITEMUSE_STRUCTURE = 0x4,
    ITEMUSE_CREW = 0x8,
    ITEMUSE_AMMO = 0x10,
    ITEMUSE_WEAPON = 0x20,
    ITEMUSE_TERRAIN = 0x400,
};
// Indices of the amounts.
enum : int16_t {
    ITEMAMOUNT_FUEL = 0,
    ITEMAMOUNT_MOTOR = 1,
    ITEMAMOUNT_STRUCTURE = 2,
    ITEMAMOUNT_CREW = 3,
    ITEMAMOUNT_AMMO = 4,
    ITEMAMOUNT_WEAPON = 5,
};

struct ITEMINFO_ENTRY {
    int16_t itemClass;
    int16_t description;           // texts 11 * n + 120 + i of the equipment requester, -1 none
    int16_t weapon;                // weapon row of a weapon item
    uint32_t viewState;
    uint32_t flags;                // OR-ed into the item's flags
    int32_t condition;             // condition maximum
    int16_t threshold;             // hit threshold
    int16_t damageEffect[3];       // per damage level
    int16_t damageSound[3];
    int16_t loadSound;             // put into or taken out of a unit, -1 none
    EXPLOSION_LIST explosion;
    int16_t remains;               // item type left behind, 0 in every entry
    TYPE_FIELD_RECORD field;
    uint32_t useUp;                // bit 0x1: used up when used
    uint32_t useFlags;
    uint32_t weaponKinds;          // for the ammunition and weapon-repair uses
    int16_t cost;
    int16_t useSound;
    int16_t amounts[6];            // fuel, motor, structure, crew, ammunition, weapon
    int8_t terrain[TERRAIN_CLASSES];
    int16_t refill;                // what the computer opponent uses it for
    uint32_t kindBit;              // matched against a unit type's item-kind mask
    int16_t cells[4];              // further cells of an item with flag 0x40
};

// The records by index, checked: UNITINFO_Get takes 1..33 (types 20 to 23 are empty but valid:
// no crew, no movement, no weapon), WEAPONINFO_Get 1..13 (row 0 is no weapon), ITEMINFO_Get
// 0..60; null otherwise. The tables themselves are indexed unchecked.
extern const std::array<UNITINFO_ENTRY, UNIT_TYPES> UNITINFO_TABLE;
extern const std::array<WEAPONINFO_ENTRY, WEAPON_ROWS> WEAPONINFO_TABLE;
extern const std::array<ITEMINFO_ENTRY, ITEM_TYPES> ITEMINFO_TABLE;
const UNITINFO_ENTRY* UNITINFO_Get(int32_t type);
const WEAPONINFO_ENTRY* WEAPONINFO_Get(int32_t row);
const ITEMINFO_ENTRY* ITEMINFO_Get(int32_t type);

// RGB 565 colour of each player index (7 is the neutral player).
extern const uint32_t PLAYER_COLOURS[PLAYER_SLOTS];
// Picture number of the opportunity-fire marker of each player index.
extern const int16_t OPFIRE_MARKER_PICTURES[PLAYER_SLOTS];
// Starting troops of a network game: unit types and item types per kit, 0 = nothing.
extern const int16_t UNIT_KIT_TABLE[KIT_COUNT][KIT_SIZE];
extern const int16_t ITEM_KIT_TABLE[KIT_COUNT][KIT_SIZE];
