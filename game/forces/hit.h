#pragma once
// Hits, damage and experience of a unit's combat part (the ACTION operations RollHits,
// ApplyDamage, ClearDamageLevels, CreateDamageIcons, SpawnDamageEffects and AddExperience live in
// hit.cpp).
//
//   HIT_RECORD hit;
//   target->RollHits(weapon, distance, &hit);     // only the station that fires rolls
//   target->ClearDamageLevels();
//   if (target->ApplyDamage(weapon, &hit) == 0) { ... missed ... }
//
// In a network game the rolled record travels inside the fire command and every station applies
// the same record, so ApplyDamage treats it as outside input: negative powers count as 0.
#include <cstdint>

#include "unittype.h"

// The rolled power and what it did per damage category.
struct HIT_RECORD {
    int32_t power[DAMAGE_CATEGORIES];         // 0 when the category was not hit
    int32_t hit_percent[DAMAGE_CATEGORIES];   // filled by the damage step
};

// Damage levels: -1 none, 0..2.
enum : int16_t {
    DAMAGE_LEVEL_NONE = -1,
    DAMAGE_LEVELS = 3,
};
// Damage animations by level 0..2 (the fourth entry is never used): pixels the animation is moved
// up and left, and the random spread added back.
extern const int16_t DAMAGE_EFFECT_OFFSET[4];
extern const int16_t DAMAGE_EFFECT_SPREAD[4];

// The icons picture: 128 x 16, icon 94 + 3 k + level of the library every 13 pixels.
enum : int16_t {
    DAMAGE_ICONS_WIDTH = 128,
    DAMAGE_ICONS_HEIGHT = 16,
    DAMAGE_ICON_BASE = 94,
    DAMAGE_ICON_STEP = 13,
};

// Promotion every 80 experience points; the kinds repeat 1, 2, 3, 4.
enum : int16_t {
    EXPERIENCE_PER_RANK = 80,
    PROMOTION_STRUCTURE = 1,   // structure maximum + 20 %
    PROMOTION_MOVE = 2,        // one movement point more while below 9
    PROMOTION_MOTOR = 3,       // motor maximum + 20 %
    PROMOTION_RANGE = 4,       // range per turn + 1
};

struct EFFECT_ENTRY;

// Creates one damage animation for ACTION::SpawnDamageEffects: a one-shot sound animation on
// layer 3 with the animation system and library of the battlefield, at the position, starting
// after the delay (update passes) with the sound (-1 none); with follow it takes the unit view's
// direction and velocity and brakes by 2.5 per frame. It joins the object control's list and
// has its visibility checked. The unit's side implements it.
class DAMAGE_EFFECT_SPAWNER {
public:
    virtual ~DAMAGE_EFFECT_SPAWNER() {}
    virtual void Spawn(const EFFECT_ENTRY* effect, int16_t x, int16_t y, int32_t delay, int16_t sound,
                       int16_t follow) = 0;
};
