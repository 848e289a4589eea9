/*
 * Works out a shot against a unit and then shows its outcome. RollHits fills a HIT_RECORD with a
 * random power for each damage category whose roll meets the target type's threshold. ApplyDamage
 * takes such a record, possibly one from another station, applies it to the structure, motor,
 * fuel, weapon in use, ammunition and crew, and stores a level per category in m_damageLevel.
 * CreateDamageIcons and SpawnDamageEffects read those levels, so they belong after ApplyDamage and
 * before the next RollHits, which clears them. AddExperience raises the experience and grants a
 * promotion whenever the rank rises.
 */
#include "hit.h"

#include <algorithm>
#include <cstdint>

#include "action.h"
#include "blmem.h"
#include "fcflib.h"
#include "gamegfx.h"
#include "gfxobj16.h"
#include "gfxsys.h"
#include "globdata.h"
#include "logsys.h"
#include "timing.h"

namespace {

[[maybe_unused]] const char* const kModuleTag = "HIT";

// The level of a loss in percent: a quarter of the gauge per level, at most 2. The destroying hit
// reports a negative loss and so level 0.
int16_t LossLevel(int64_t loss)
{
    // Example: a loss of 30 gives level 1, a loss of 60 gives level 2, and a loss below 25 gives
    // level 0.
    return static_cast<int16_t>(std::clamp<int64_t>(loss / 25, 0, 2));
}

// Damage to a gauge: the loss is measured in the gauge's coarse remaining percent.
int32_t DamageGauge(DAMAGE_GAUGE* gauge, int32_t power)
{
    // Example: maximum 100 and damage 0 give before 100; Add(60) gives after 50, a loss of 50 and
    // so level 2.
    const int32_t before = gauge->GetRemainingPercent();
    gauge->Add(power);
    const int32_t after = gauge->GetRemainingPercent();
    return before - after;
}

} // namespace

// These tables are indexed by damage level: how far an effect is moved up and left from the given
// point, and the range handed to TIMING_RandomRange for each coordinate afterwards.
const int16_t DAMAGE_EFFECT_OFFSET[4] = {24, 18, 12, 0};
const int16_t DAMAGE_EFFECT_SPREAD[4] = {30, 15, 0, 0};

void ACTION::ClearDamageLevels()
{
    for (int k = 0; k < DAMAGE_CATEGORIES; ++k)
        m_damageLevel[k] = DAMAGE_LEVEL_NONE;
}

void ACTION::RollHits(WEAPON* weapon, int16_t distance, HIT_RECORD* record)
{
    // The levels are cleared even when there is no record or weapon, so a following
    // CreateDamageIcons shows nothing left over from an earlier shot.
    ClearDamageLevels();
    if (record == nullptr)
        return;
    for (int k = 0; k < DAMAGE_CATEGORIES; ++k) {
        record->power[k] = 0;
        record->hit_percent[k] = 0;
    }
    if (weapon == nullptr)
        return;
    for (int16_t k = 0; k < DAMAGE_CATEGORIES; ++k) {
        // The rate is a 16-bit value: base plus (possibly negative) rate per field of distance.
        const int16_t rate = static_cast<int16_t>(weapon->GetRateBase() + weapon->GetRatePerField() * distance);
        const int32_t roll = TIMING_RandomRange(rate, 0);
        const int32_t needed = m_record->thresholds[k];
        LOG_Write(GameLog, LOG_ERROR, "%s > HIT: %d (rate: %d) (needed %d", DAMAGE_NAMES[k], roll,
                  weapon->GetRateBase(), needed);
        // A roll at or below the type's threshold for category k is a hit; a miss leaves the power
        // at 0, which ApplyDamage treats as no hit.
        if (roll <= needed) {
            int32_t p = weapon->GetPower(weapon->GetHitPercent(k));
            // The second draw works on the already raised power, so the sixth is taken of the new
            // value.
            p += TIMING_RandomRange(p / 5, 0);
            p -= TIMING_RandomRange(p / 6, 0);
            record->power[k] = p;
        }
        LOG_Write(GameLog, LOG_ERROR, "%s > POWER: %d (hit %% %d) (hr->hit_percent %d)", DAMAGE_NAMES[k],
                  record->power[k], static_cast<int32_t>(weapon->GetHitPercent(k)), record->hit_percent[k]);
    }
}

int16_t ACTION::ApplyDamage(WEAPON* weapon, HIT_RECORD* record)
{
    if (record == nullptr)
        return 0;
    // The record may come from another station: a negative power counts as no hit.
    int32_t power[DAMAGE_CATEGORIES];
    for (int k = 0; k < DAMAGE_CATEGORIES; ++k)
        power[k] = std::max<int32_t>(record->power[k], 0);
    int16_t n = 0;

    // The structure is hit even when already full: Add then changes nothing, the loss is 0 and the
    // level 0, but the category still counts and SetDestroyed is called again.
    if (power[DAMAGE_FRAME] > 0) {
        const int32_t loss = DamageGauge(&m_structure, power[DAMAGE_FRAME]);
        record->hit_percent[DAMAGE_FRAME] = loss;
        m_damageLevel[DAMAGE_FRAME] = LossLevel(loss);
        ++n;
        if (m_structure.IsFull())
            SetDestroyed();
    }

    DAMAGE_GAUGE* motor = m_motor.GetMotor();
    // Unlike the structure, a broken motor is skipped, so it is neither counted nor given a level.
    if (power[DAMAGE_MOTOR] > 0 && !motor->IsFull()) {
        const int32_t loss = DamageGauge(motor, power[DAMAGE_MOTOR]);
        record->hit_percent[DAMAGE_MOTOR] = loss;
        m_damageLevel[DAMAGE_MOTOR] = LossLevel(loss);
        ++n;
    }

    // Fuel and ammunition lose the attacker's hit percent of their capacity; the rolled power
    // only decides whether they were hit.
    auto drain = [&](SUPPLY_GAUGE* gauge, int16_t k) {
        // Example: a fuel gauge with maximum and current 200 and an attacker's hit percent of 25
        // loses 50; its percent drops from 100 to 75, a loss of 25 and so level 1. With no weapon,
        // p is 0, a is 0, and nothing is counted.
        const int32_t p = weapon ? weapon->GetHitPercent(k) : 0;
        record->hit_percent[k] = p;
        const int64_t before = gauge->GetPercent();
        const int32_t a = gauge->SubPercent(p);
        const int64_t after = gauge->GetPercent();
        if (a > 0) {
            m_damageLevel[k] = LossLevel(before - after);
            ++n;
        }
    };
    SUPPLY_GAUGE* fuel = m_motor.GetFuel();
    if (power[DAMAGE_SPRIT] > 0 && fuel->GetCurrent() > 0)
        drain(fuel, DAMAGE_SPRIT);

    // Weapon and ammunition hits fall on the weapon in use, built in or carried, and only when
    // there is one.
    if (WEAPON* own = GetWeapon()) {
        DAMAGE_GAUGE* condition = own->GetCondition();
        if (power[DAMAGE_WAFFE] > 0 && !condition->IsFull()) {
            const int32_t loss = DamageGauge(condition, power[DAMAGE_WAFFE]);
            record->hit_percent[DAMAGE_WAFFE] = loss;
            m_damageLevel[DAMAGE_WAFFE] = LossLevel(loss);
            ++n;
        }
        SUPPLY_GAUGE* ammo = own->GetAmmo();
        if (power[DAMAGE_MUN] > 0 && ammo->GetCurrent() > 0)
            drain(ammo, DAMAGE_MUN);
    }

    // A type without a crew-kill divisor (the empty types) loses no crew.
    const int32_t divisor = m_record->killDivisor;
    // Example: power 250 with a divisor of 100 kills 2 crew; the power must exceed the divisor, so
    // a power of exactly 100 kills none.
    if (divisor > 0 && power[DAMAGE_AGENT] > divisor) {
        const int16_t k = static_cast<int16_t>(power[DAMAGE_AGENT] / divisor);
        if (k > 0) {
            const int16_t killed = KillCrew(k);
            const int16_t c = static_cast<int16_t>(std::clamp<int32_t>(killed, 0, 2));
            LOG_Write(GameLog, LOG_ERROR, "AGENT: power: %d kill: %d  ", power[DAMAGE_AGENT], static_cast<int32_t>(c));
            // One crew killed gives level 0 and two or more give level 1. When no crew was left to
            // kill, the level is -1, which the icons and effects skip.
            m_damageLevel[DAMAGE_AGENT] = static_cast<int16_t>(c - 1);
            ++n;
        }
    }

    // An equipment hit is only counted in n; no gauge is touched.
    if (power[DAMAGE_EQUIP] > 0) {
        m_damageLevel[DAMAGE_EQUIP] = DAMAGE_LEVEL_NONE;
        ++n;
    }
    return n;
}

GFXOBJ16_SURFACE* ACTION::CreateDamageIcons(FCFLIB_GFXOBJ* library)
{
    if (library == nullptr)
        return nullptr;
    // The finished surface is handed to the caller and not kept here; each failure path frees what
    // it made and returns null.
    GFXOBJ16_SURFACE* picture = KNEW GFXOBJ16_SURFACE;
    if (picture == nullptr)
        return nullptr;
    if (picture->Create(0, 0, DAMAGE_ICONS_WIDTH, DAMAGE_ICONS_HEIGHT, GFXSYS_MEM_SYSTEM) != 0) {
        delete picture;
        return nullptr;
    }
    picture->SetColourKey(0);
    picture->Clear(0);
    const RECTANGLE clip(0, 0, DAMAGE_ICONS_WIDTH, DAMAGE_ICONS_HEIGHT);
    int16_t drawn = 0;
    for (int16_t k = 0; k < DAMAGE_CATEGORIES; ++k) {
        const int16_t level = m_damageLevel[k];
        if (level < 0)
            continue;
        // The library holds three icons per category: category k at level l is DAMAGE_ICON_BASE +
        // 3k + l, so k 2 at level 1 is the base plus 7.
        GFXOBJ16_SURFACE* icon = library->GetObject(DAMAGE_ICON_BASE + 3 * k + level);
        if (icon == nullptr)
            continue;
        // Icons are packed left to right by the count drawn so far, so a skipped category leaves
        // no gap.
        icon->BlitPart(0, 0, 0, 0, static_cast<int16_t>(DAMAGE_ICON_STEP * drawn), 0, &clip, picture->GetSurface(), 0);
        ++drawn;
    }
    return picture;
}

int16_t ACTION::SpawnDamageEffects(WEAPON* weapon, DAMAGE_EFFECT_SPAWNER* spawner, int16_t x, int16_t y,
                                   int16_t follow)
{
    const WEAPONINFO_ENTRY* info = weapon ? weapon->GetInfo() : nullptr;
    int16_t i = 0;
    for (int16_t k = 0; k < DAMAGE_CATEGORIES; ++k) {
        const int16_t level = m_damageLevel[k];
        if (level < 0 || level >= DAMAGE_LEVELS)
            continue;
        // Without a weapon row there is no effect, but the category still advances i below.
        const int16_t effect = info ? info->damageEffect[k][level] : -1;
        if (effect > -1 && spawner) {
            // Unless follow is set, effects are staggered at 10, 30, 50 and so on. Here i counts
            // every category with a valid level, including those with no effect, and it is also
            // the return value.
            const int32_t delay = follow ? 0 : 10 + 20 * i;
            const int16_t offset = DAMAGE_EFFECT_OFFSET[level];
            const int32_t spread = DAMAGE_EFFECT_SPREAD[level];
            const int32_t px = x - offset + TIMING_RandomRange(spread, 0);
            const int32_t py = y - offset + TIMING_RandomRange(spread, 0);
            spawner->Spawn(GetEffectDesc(effect), static_cast<int16_t>(px), static_cast<int16_t>(py), delay,
                           info->damageSound[k][level], follow);
        }
        ++i;
    }
    return i;
}

int16_t ACTION::AddExperience(int32_t points)
{
    // A promotion comes only when the rank crosses upward. A gain that crosses two ranks at once
    // grants only the kind of the new rank, and lost points grant nothing.
    const int32_t before = m_experience / EXPERIENCE_PER_RANK;
    const int64_t sum = static_cast<int64_t>(m_experience) + points;
    m_experience = static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
    const int32_t after = m_experience / EXPERIENCE_PER_RANK;
    if (after <= before)
        return 0;
    int32_t r = after;
    // Example: rank 5 gives 4 % 4 + 1 = 1, rank 8 gives 4, and rank 9 gives 1 again.
    if (r > 4)
        r = (r - 1) % 4 + 1;   // the kinds repeat 1, 2, 3, 4

    switch (r) {
    case PROMOTION_STRUCTURE: m_structure.RaiseMaxPercent(20); break;
    case PROMOTION_MOVE:
        // Move promotions stop adding once the maximum move points reach 9, though the rank's kind
        // is still returned.
        if (m_maxMovePoints < 9)
            AddMaxMovePoints(1);
        break;
    case PROMOTION_MOTOR: m_motor.GetMotor()->RaiseMaxPercent(20); break;
    case PROMOTION_RANGE: m_motor.AddMaxRange(1); break;
    default: break;
    }
    // The return value is the promotion kind for the new rank; it is 0 when the rank did not rise.
    return static_cast<int16_t>(r);
}
