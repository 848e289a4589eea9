/*
 * Unit tests pin down the integer arithmetic of the game's gauges and of WEAPON, which builds on
 * them. DAMAGE_GAUGE counts damage up from zero to a maximum, and computes its percentages and its
 * maximum changes by integer division first. SUPPLY_GAUGE holds a current amount below a maximum
 * and computes percent amounts in floating point. WEAPON reads a numbered row through
 * WEAPONINFO_Get, keeps an ammunition SUPPLY_GAUGE and a condition DAMAGE_GAUGE, and saves their
 * state into a fixed-size byte record.
 */
#include "gauge.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "unittype.h"

namespace {

// The damage gauge's percentages are coarse on purpose: 100 / (maximum / damage) in integers.
TEST(DamageGaugeTest, PercentagesAtMaximum4000)
{
    // The expected remaining percentages apply the same rule to what is left: damage 3000 leaves
    // 1000, 4000 / 1000 = 4, and 100 / 4 = 25.
    struct Case {
        int32_t damage;
        int32_t percent;
        int32_t remaining;
    };
    // Worked: damage 1000 gives 4000 / 1000 = 4 and 100 / 4 = 25; 1999 gives 4000 / 1999 = 2, so
    // 50; 2001 gives 1 and jumps straight to 100. Damage 0 must yield 0 even though the rule would
    // divide by zero.
    const Case cases[] = {
        {0, 0, 100},   {1, 0, 100},     {1000, 25, 100}, {1999, 50, 100}, {2000, 50, 50},
        {2001, 100, 50}, {3000, 100, 25}, {3999, 100, 0},  {4000, 100, 100},
    };
    for (const Case& c : cases) {
        // A fresh gauge per case, so no damage carries over from the previous case.
        DAMAGE_GAUGE g;
        g.Init(4000, 0);
        g.SetDamage(c.damage);
        EXPECT_EQ(c.percent, g.GetPercent()) << "damage " << c.damage;
        EXPECT_EQ(c.remaining, g.GetRemainingPercent()) << "damage " << c.damage;
    }
}

TEST(DamageGaugeTest, AddStopsAtTheMaximumAndSaturates)
{
    DAMAGE_GAUGE g;
    g.Init(4000, 0);
    g.Add(3000);
    EXPECT_EQ(3000, g.GetDamage());
    // 3000 + 3000 is cut at the maximum 4000 rather than kept as 6000.
    g.Add(3000);
    EXPECT_EQ(4000, g.GetDamage());
    EXPECT_EQ(1, g.IsFull());
    g.Add(500);   // full: nothing
    EXPECT_EQ(4000, g.GetDamage());

    // A power from another station near the top of 32 bits must not wrap to a negative damage.
    DAMAGE_GAUGE big;
    big.Init(INT32_MAX, 0);
    big.SetDamage(INT32_MAX - 10);
    big.Add(INT32_MAX);
    EXPECT_EQ(INT32_MAX, big.GetDamage());
    EXPECT_EQ(1, big.IsFull());
}

TEST(DamageGaugeTest, SubRepairsWithinZeroAndMaximum)
{
    DAMAGE_GAUGE g;
    g.Init(1000, 0);
    g.SetDamage(300);
    g.Sub(100);
    EXPECT_EQ(200, g.GetDamage());
    // A repair subtracts damage, and 200 - 500 stops at 0.
    g.Sub(500);
    EXPECT_EQ(0, g.GetDamage());
    g.Sub(-5000);   // a negative repair adds damage, at most the maximum
    EXPECT_EQ(1000, g.GetDamage());
    // Negating INT32_MIN does not fit in 32 bits, so this case checks that the largest negative
    // repair still ends at the maximum.
    g.Sub(INT32_MIN);
    EXPECT_EQ(1000, g.GetDamage());
}

TEST(DamageGaugeTest, ScalesInIntegersWithTheDivisionFirst)
{
    DAMAGE_GAUGE g;
    g.Init(4050, 199);
    // Division first: 4050 / 100 = 40, times 20 = 800, so 4850; the second maximum grows by 199 /
    // 100 = 1, times 20.
    g.RaiseMaxPercent(20);
    EXPECT_EQ(4050 + 40 * 20, g.GetMax());
    EXPECT_EQ(199 + 1 * 20, g.GetMax2());

    DAMAGE_GAUGE small;
    small.Init(99, 0);
    small.RaiseMaxPercent(50);
    EXPECT_EQ(99, small.GetMax());   // below 100 nothing grows

    DAMAGE_GAUGE low;
    low.Init(1000, 0);
    low.SetDamage(900);
    // 1000 / 100 x 20 = 200 comes off the maximum, leaving 800; the damage 900 is then above the
    // maximum and is held one below it, at 799.
    low.LowerMaxPercent(20);
    EXPECT_EQ(800, low.GetMax());
    EXPECT_EQ(799, low.GetDamage());   // not destroyed by the lowering
}

TEST(DamageGaugeTest, InitClearsTagAndDamage)
{
    DAMAGE_GAUGE g;
    // A default-constructed gauge reports a maximum of -1 until it is initialised.
    EXPECT_EQ(-1, g.GetMax());
    g.SetTag(7);
    g.SetDamage(5);
    const DAMAGE_GAUGE_RECORD r = {300, 30};
    // The record gives the maximum and the second maximum; InitFromRecord returns 0 and resets the
    // tag and damage set just before.
    EXPECT_EQ(0, g.InitFromRecord(&r));
    EXPECT_EQ(0, g.GetTag());
    EXPECT_EQ(0, g.GetDamage());
    EXPECT_EQ(300, g.GetMax());
    EXPECT_EQ(30, g.GetMax2());
}

TEST(SupplyGaugeTest, SubAndAdd)
{
    SUPPLY_GAUGE g;
    // Init takes the current amount first and the maximum second.
    g.Init(3, 10);
    g.Sub(5);
    EXPECT_EQ(0, g.GetCurrent());
    EXPECT_EQ(1, g.IsEmpty());
    // Unlike DAMAGE_GAUGE::Sub, a negative amount on an empty supply adds nothing.
    g.Sub(-4);   // empty: nothing
    EXPECT_EQ(0, g.GetCurrent());
    // Adding beyond the maximum stops at 10.
    g.Add(25);
    EXPECT_EQ(10, g.GetCurrent());
    EXPECT_EQ(0, g.GetMissing());
    g.SetCurrent(4);
    // GetMissing is the maximum minus the current amount: 10 - 4.
    EXPECT_EQ(6, g.GetMissing());
    g.Fill();
    EXPECT_EQ(10, g.GetCurrent());
}

TEST(SupplyGaugeTest, PercentTruncates)
{
    struct Case {
        int32_t current;
        int32_t maximum;
        int32_t percent;
    };
    // Truncation: 299 of 300 is 99.67 percent, reported as 99, and 291 of 300 gives 97. A maximum
    // of 0 yields 0 percent instead of dividing, and so 100 percent used.
    const Case cases[] = {{1, 300, 0}, {299, 300, 99}, {300, 300, 100}, {5, 0, 0}, {291, 300, 97}};
    for (const Case& c : cases) {
        SUPPLY_GAUGE g;
        g.Init(c.current, c.maximum);
        EXPECT_EQ(c.percent, g.GetPercent()) << c.current << "/" << c.maximum;
        EXPECT_EQ(100 - c.percent, g.GetPercentUsed());
    }
}

TEST(SupplyGaugeTest, PercentAmountsInFloatingPoint)
{
    SUPPLY_GAUGE g;
    g.Init(10, 30);
    // The percent is taken of the maximum 30, not of the current 10.
    EXPECT_EQ(9, g.SubPercent(30));   // 30 / 100.0 * 30 = 9
    EXPECT_EQ(1, g.GetCurrent());
    EXPECT_EQ(9, g.AddPercent(30));
    EXPECT_EQ(10, g.GetCurrent());
    // Only 20 fit below the maximum, yet 30 is returned.
    EXPECT_EQ(30, g.AddPercent(100));   // the amount asked for, not what fitted
    EXPECT_EQ(30, g.GetCurrent());

    SUPPLY_GAUGE m;
    m.Init(50, 99);
    m.RaiseMaxPercent(50);   // 99 / 100.0 * 50 = 49.5 -> 49
    // The maximum becomes 99 + 49 = 148, and raising it leaves the current amount alone.
    EXPECT_EQ(148, m.GetMax());
    EXPECT_EQ(50, m.GetCurrent());
    m.LowerMaxPercent(10);   // 14.8 -> 14
    EXPECT_EQ(134, m.GetMax());
}

// Each test gets a fresh weapon built from row 1.
class WeaponTest : public testing::Test {
protected:
    WEAPON row1{WEAPONINFO_Get(1)};
};

TEST_F(WeaponTest, StartsFullAndReportsItsRow)
{
    // A new weapon starts with its ammunition full and its condition undamaged, so GetShots equals
    // the ammunition.
    EXPECT_EQ(20, row1.GetAmmo()->GetCurrent());
    EXPECT_EQ(20, row1.GetAmmo()->GetMax());
    EXPECT_EQ(3000, row1.GetCondition()->GetMax());
    EXPECT_EQ(0, row1.GetCondition()->GetMax2());
    EXPECT_EQ(20, row1.GetShots());
    EXPECT_EQ(1, row1.GetMinRange());
    EXPECT_EQ(2, row1.GetMaxRange());
    EXPECT_EQ(2, row1.GetRange());
    EXPECT_EQ(90, row1.GetRateBase());
    EXPECT_EQ(50, row1.GetRatePerField());
    EXPECT_EQ(200, row1.GetBasePower());
    EXPECT_EQ(0x1u, row1.GetKind());
    EXPECT_EQ(9, row1.GetPanelPicture());
    EXPECT_EQ(1, row1.HasFlag1());
    // Row 4 differs in the flag and has a negative per-field rate.
    WEAPON row4(WEAPONINFO_Get(4));
    EXPECT_EQ(0, row4.HasFlag1());
    EXPECT_EQ(-20, row4.GetRatePerField());
}

TEST_F(WeaponTest, HitPercentIndexOutsideTheRowIsFrame)
{
    // Indices outside the categories, such as 8 and -1, give 100 percent.
    EXPECT_EQ(100, row1.GetHitPercent(8));
    EXPECT_EQ(100, row1.GetHitPercent(-1));
    EXPECT_EQ(150, row1.GetHitPercent(DAMAGE_AGENT));
    EXPECT_EQ(90, row1.GetHitPercent(7));   // the rate base
}

TEST_F(WeaponTest, PowerOfAHit)
{
    // Power scales the base power by a percent: 200 x 150 / 100 = 300, and 200 x 3 / 100 = 6.
    EXPECT_EQ(300, row1.GetPower(row1.GetHitPercent(DAMAGE_AGENT)));
    EXPECT_EQ(6, row1.GetPower(3));
    WEAPON row3(WEAPONINFO_Get(3));
    EXPECT_EQ(1, row3.GetPower(3));   // 50 / 100.0 * 3 = 1.5
}

TEST_F(WeaponTest, ABrokenWeaponHasNoShots)
{
    // Shots equal the ammunition while the condition gauge is not full. A full condition gives 0,
    // and neither overdrawing nor a negative amount gives fewer than 0.
    row1.UseShots(3);
    EXPECT_EQ(17, row1.GetShots());
    row1.GetCondition()->Add(3000);
    EXPECT_EQ(0, row1.GetShots());
    row1.GetCondition()->Reset();
    row1.UseShots(30);
    EXPECT_EQ(0, row1.GetShots());
    row1.GetAmmo()->SetCurrent(-5);
    EXPECT_EQ(0, row1.GetShots());
}

TEST_F(WeaponTest, StateRecordRoundTrip)
{
    row1.UseShots(5);
    row1.GetCondition()->Add(1234);
    uint8_t record[WEAPON_STATE_SIZE];
    // The record is prefilled with 0xAB so that bytes SaveState does not write stay visible.
    std::memset(record, 0xAB, sizeof record);
    row1.SaveState(record);
    // Ammunition 15 is a little-endian 16-bit value in bytes 0 and 1, bytes 2 and 3 keep the fill,
    // and damage 1234 = 0x04D2 is a little-endian 32-bit value in bytes 4 to 7.
    const uint8_t expected[WEAPON_STATE_SIZE] = {15, 0, 0xAB, 0xAB, 0xD2, 0x04, 0, 0};
    EXPECT_EQ(0, std::memcmp(expected, record, sizeof record));

    WEAPON other(WEAPONINFO_Get(1));
    // A second weapon of the same row restores from the record.
    other.RestoreState(record);
    EXPECT_EQ(15, other.GetAmmo()->GetCurrent());
    EXPECT_EQ(1234, other.GetCondition()->GetDamage());
}

} // namespace
