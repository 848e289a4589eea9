/*
 * Implements the supply gauge, the damage gauge and the weapon built on them. Every sum is widened
 * to 64 bits and saturated back to 32, and every floating-point result goes through Trunc, so
 * received or restored values never overflow or convert out of range. A WEAPON reads its ranges,
 * hit percents and power from its info row and holds an ammunition gauge and a condition gauge;
 * GetShots consults both. SaveState and RestoreState carry only the current ammunition and the
 * condition damage, so the maxima must already be set by the constructor before a restore.
 */
#include "gauge.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "blmem.h"
#include "unittype.h"

namespace {
[[maybe_unused]] const char* const kModuleTag = "GAUGE";
}

namespace {

// Sums of a gauge value and an amount can leave 32 bits when the amount comes from another
// station; they are kept in range instead of wrapping.
int32_t Saturate(int64_t v)
{
    // Example: 2147483000 + 1000 is 2147484000 as a 64-bit value and comes back as INT32_MAX.
    if (v > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

// Truncated toward zero; values beyond 32 bits (only from restored or received values) are kept
// at the limits instead of being converted out of range.
int32_t Trunc(double v)
{
    // NaN has no integer value; it maps to 0 so the cast below never receives it.
    if (std::isnan(v))
        return 0;
    // Converting a double outside the int32 range to an integer is undefined behaviour in C++,
    // which is why both limits are checked before the cast.
    if (v <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    if (v >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(std::trunc(v));
}

// trunc(maximum / 100.0 * p) as the supply gauge computes its percent amounts.
int32_t PercentOf(int32_t maximum, int32_t p)
{
    // Example: maximum 250 and p 10 give 250 / 100.0 * 10 = 25.0, so 25; maximum 33 and p 10 give
    // 3.3, so 3.
    return Trunc(static_cast<double>(maximum) / 100.0 * static_cast<double>(p));
}

} // namespace

// ---- SUPPLY_GAUGE ---------------------------------------------------------------------------------

int16_t SUPPLY_GAUGE::Init(int32_t current, int32_t maximum)
{
    m_current = current;
    m_maximum = maximum;
    return 0;
}

void SUPPLY_GAUGE::Sub(int32_t n)
{
    // An empty or negative current skips the subtraction and is only lifted to 0, so a negative n
    // cannot refill an empty gauge.
    if (m_current > 0)
        m_current = Saturate(static_cast<int64_t>(m_current) - n);
    if (m_current < 0)
        m_current = 0;
}

void SUPPLY_GAUGE::Add(int32_t n)
{
    m_current = Saturate(static_cast<int64_t>(m_current) + n);
    if (m_current > m_maximum)
        m_current = m_maximum;
}

int32_t SUPPLY_GAUGE::GetPercent()
{
    if (m_maximum == 0)
        return 0;
    // Example: current 37 and maximum 50 give 37 / 0.5 = 74.
    return Trunc(static_cast<double>(m_current) / (static_cast<double>(m_maximum) / 100.0));
}

int32_t SUPPLY_GAUGE::GetPercentUsed()
{
    return Saturate(100 - static_cast<int64_t>(GetPercent()));
}

int32_t SUPPLY_GAUGE::GetMissing()
{
    // Example: maximum 50 and current 37 leave 13 missing.
    return Saturate(static_cast<int64_t>(m_maximum) - m_current);
}

void SUPPLY_GAUGE::RaiseMaxPercent(int32_t p)
{
    // Example: a maximum of 250 raised by 10 becomes 275, while the current stays where it was.
    m_maximum = Saturate(static_cast<int64_t>(m_maximum) + PercentOf(m_maximum, p));
}

void SUPPLY_GAUGE::LowerMaxPercent(int32_t p)
{
    m_maximum = Saturate(static_cast<int64_t>(m_maximum) - PercentOf(m_maximum, p));
}

int32_t SUPPLY_GAUGE::AddPercent(int32_t p)
{
    // Example: maximum 100, current 95 and p 10 return 10, though Add clamps and only 5 actually
    // go in.
    const int32_t a = PercentOf(m_maximum, p);
    Add(a);
    return a;
}

int32_t SUPPLY_GAUGE::SubPercent(int32_t p)
{
    const int32_t a = PercentOf(m_maximum, p);
    Sub(a);
    return a;
}

// ---- DAMAGE_GAUGE ---------------------------------------------------------------------------------

int16_t DAMAGE_GAUGE::InitFromRecord(const DAMAGE_GAUGE_RECORD* record)
{
    // A null record leaves the gauge untouched and returns -1; otherwise Init runs, which also
    // clears the damage and the tag.
    if (record == nullptr)
        return -1;
    return Init(record->maximum, record->maximum2);
}

int16_t DAMAGE_GAUGE::Init(int32_t maximum, int32_t maximum2)
{
    m_maximum = maximum;
    m_maximum2 = maximum2;
    m_damage = 0;
    m_tag = 0;
    return 0;
}

void DAMAGE_GAUGE::Add(int32_t n)
{
    // A gauge already at its maximum takes no more, so a full gauge cannot be lowered through Add.
    if (m_damage < m_maximum)
        m_damage = Saturate(static_cast<int64_t>(m_damage) + n);
    if (m_damage > m_maximum)
        m_damage = m_maximum;
}

void DAMAGE_GAUGE::Sub(int32_t n)
{
    m_damage = Saturate(static_cast<int64_t>(m_damage) - n);
    if (m_damage < 0)
        m_damage = 0;
    if (m_damage > m_maximum)
        m_damage = m_maximum;
}

int32_t DAMAGE_GAUGE::GetPercent()
{
    if (m_damage < 1)
        return 0;
    // Example: maximum 100 and damage 30 give q 3 and 33; damage 60 gives q 1 and 100; a damage
    // above the maximum makes q 0, which reports 0.
    const int32_t q = m_maximum / m_damage;
    if (q < 1)
        return 0;
    return 100 / q;
}

int32_t DAMAGE_GAUGE::GetRemainingPercent()
{
    // Example: maximum 100 and damage 60 leave r 40, q 2 and 50; damage 30 leaves r 70, q 1 and
    // 100.
    const int64_t r = static_cast<int64_t>(m_maximum) - m_damage;
    if (r < 1)
        return 100;
    const int64_t q = m_maximum / r;
    if (q < 1)
        return 100;
    return static_cast<int32_t>(100 / q);
}

void DAMAGE_GAUGE::RaiseMaxPercent(int32_t p)
{
    // Example: a maximum of 250 raised by 10 gains (250 / 100) * 10 = 20 and becomes 270, where
    // the supply gauge would give 275.
    m_maximum = Saturate(static_cast<int64_t>(m_maximum) + static_cast<int64_t>(m_maximum / 100) * p);
    m_maximum2 = Saturate(static_cast<int64_t>(m_maximum2) + static_cast<int64_t>(m_maximum2 / 100) * p);
}

void DAMAGE_GAUGE::LowerMaxPercent(int32_t p)
{
    m_maximum = Saturate(static_cast<int64_t>(m_maximum) - static_cast<int64_t>(m_maximum / 100) * p);
    m_maximum2 = Saturate(static_cast<int64_t>(m_maximum2) - static_cast<int64_t>(m_maximum2 / 100) * p);
    // This keeps the gauge one short of full, so lowering the maximum does not on its own make the
    // part broken or destroyed. Example: maximum 100 and damage 95 lowered by 10 give maximum 90
    // and damage 89.
    if (m_maximum <= m_damage)
        m_damage = Saturate(static_cast<int64_t>(m_maximum) - 1);
}

// ---- WEAPON ---------------------------------------------------------------------------------------

WEAPON::WEAPON(const WEAPONINFO_ENTRY* info) : m_info(info)
{
    // Ammunition starts full at the row's amount. The condition gauge takes the row's damage
    // maximum, a second maximum of 0 and no damage.
    m_ammo.Init(info->ammo, info->ammo);
    m_condition.Init(info->damageMax, 0);
}

int16_t WEAPON::GetMinRange() { return m_info->minRange; }

int16_t WEAPON::GetMaxRange() { return m_info->maxRange; }

int16_t WEAPON::GetShots()
{
    // A broken weapon, one whose condition gauge is full, reports no shots whatever ammunition is
    // left.
    if (m_condition.IsFull())
        return 0;
    const int16_t perShot = GetAmmoPerShot();
    const int16_t shots = static_cast<int16_t>(perShot > 0 ? m_ammo.GetCurrent() / perShot : 0);
    return shots < 0 ? 0 : shots;
}

int16_t WEAPON::GetHitPercent(int16_t i)
{
    if (i < 0 || i > DAMAGE_CATEGORIES)
        i = 0;
    return m_info->hitPercent[i];
}

int32_t WEAPON::GetBasePower() { return m_info->power; }

int32_t WEAPON::GetRateBase() { return m_info->hitPercent[DAMAGE_CATEGORIES]; }

int16_t WEAPON::GetRatePerField() { return m_info->ratePerField; }

int32_t WEAPON::GetPower(int16_t percent)
{
    return Trunc(static_cast<double>(m_info->power) / 100.0 * static_cast<double>(percent));
}

uint32_t WEAPON::GetKind() { return m_info->kind; }

int16_t WEAPON::GetPanelPicture() { return m_info->panelPicture; }

int16_t WEAPON::HasFlag1() { return (m_info->flags & WEAPON_FLAG1) ? 1 : 0; }

void WEAPON::SaveState(uint8_t* record)
{
    // The two maxima are not stored, because they come from the row at construction.
    BL_PutWord(record, static_cast<uint16_t>(m_ammo.GetCurrent()), 1);
    BL_PutLong(record + 4, static_cast<uint32_t>(m_condition.GetDamageValue()), 1);
}

void WEAPON::RestoreState(const uint8_t* record)
{
    // The word is read back as a signed 16-bit value, so the restored ammunition lies in
    // -32768..32767.
    m_ammo.SetCurrent(static_cast<int16_t>(BL_GetWord(record, 1)));
    m_condition.SetDamage(static_cast<int32_t>(BL_GetLong(record + 4, 1)));
}
