/*
 * Unit tests of ACTION's combat path, run against weapon rows and unit types from the library.
 * RollHits draws one roll per damage category from the seeded TIMING generator and fills a
 * HIT_RECORD with powers. ApplyDamage spends those powers on the structure, motor, fuel, weapon,
 * ammunition and crew, writes each category's hit_percent and damage level, and returns how many
 * categories counted. SpawnDamageEffects and CreateDamageIcons then read the levels. Tests reseed
 * the generator to get fixed rolls and read the captured log, which the fixture clears first.
 */
#include "hit.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <vector>

#include "action.h"
#include "fcflib.h"
#include "gamegfx.h"
#include "gfxobj16.h"
#include "gfxsys.h"
#include "libtest.h"
#include "timing.h"
#include "unittype.h"

namespace {
// Registered during static initialisation, so the library environment is set up before any test
// runs.
testing::Environment* const g_env = testing::AddGlobalTestEnvironment(new testsupport::LibEnvironment);

// Builds an ACTION from the move and action records of a unit type; the caller owns the result.
std::unique_ptr<ACTION> MakeAction(int type)
{
    const UNITINFO_ENTRY* info = UNITINFO_Get(type);
    return std::make_unique<ACTION>(&info->move, &info->action);
}

// The listed powers fill the categories from the first; the rest, and every hit_percent, stay
// zero.
HIT_RECORD Powers(std::initializer_list<int32_t> powers)
{
    HIT_RECORD r = {};
    int k = 0;
    for (int32_t p : powers)
        r.power[k++] = p;
    return r;
}

// The damage level of every category in order, with -1 where a category has none.
std::vector<int16_t> Levels(ACTION& a)
{
    std::vector<int16_t> v;
    for (int16_t k = 0; k < DAMAGE_CATEGORIES; ++k)
        v.push_back(a.GetDamageLevel(k));
    return v;
}

class HitTest : public testing::Test {
protected:
    // Clearing the log limits Logged and LoggedCount to this test's own lines.
    void SetUp() override { testsupport::ClearLog(); }
    WEAPON row1{WEAPONINFO_Get(1)};
};

// The roll of each category is a number in 0..rate, with rate = base + per field x distance; the
// first category hits when the roll is not above the target's "Frame" threshold.
TEST_F(HitTest, RateDependsOnTheDistance)
{
    struct Case {
        int weaponRow;
        int16_t distance;
        int targetType;
        int32_t rate;
    };
    const Case cases[] = {
        {1, 2, 1, 190},   // 90 + 50 x 2
        {4, 3, 4, 70},    // 130 - 20 x 3: a closer target is harder to hit
        {4, 1, 4, 110},
        {3, 5, 6, 60},
    };
    for (const Case& c : cases) {
        WEAPON weapon(WEAPONINFO_Get(c.weaponRow));
        auto target = MakeAction(c.targetType);
        // Only the first category is compared with its threshold, because its roll is the first
        // one drawn from the reseeded generator.
        const int32_t threshold = UNITINFO_Get(c.targetType)->action.thresholds[DAMAGE_FRAME];
        // For each seed the roll is first computed directly, then the generator is reseeded, so
        // the first roll RollHits draws is that same number.
        for (uint32_t seed = 1; seed <= 60; ++seed) {
            TIMING_Randomize(seed);
            const int32_t roll = TIMING_RandomRange(c.rate, 0);
            TIMING_Randomize(seed);
            HIT_RECORD hit;
            target->RollHits(&weapon, c.distance, &hit);
            EXPECT_EQ(roll <= threshold, hit.power[DAMAGE_FRAME] > 0)
                << "row " << c.weaponRow << " distance " << c.distance << " seed " << seed;
        }
    }
}

// Type 1 shot at by weapon row 1 from two fields away, with the generator seeded.
TEST_F(HitTest, GoldenSequence)
{
    auto target = MakeAction(1);
    TIMING_Randomize(12345);
    HIT_RECORD hit;
    // hit_percent is prefilled with 77 to show that RollHits zeroes it.
    std::fill(std::begin(hit.hit_percent), std::end(hit.hit_percent), 77);
    target->RollHits(&row1, 2, &hit);
    // Rolls 43, 128, 33, 31, 86, 85, 118 against the thresholds 80, 70, 80, 70, 80, 80, 80.
    const int32_t powers[DAMAGE_CATEGORIES] = {194, 0, 6, 187, 0, 0, 0};
    for (int k = 0; k < DAMAGE_CATEGORIES; ++k) {
        EXPECT_EQ(powers[k], hit.power[k]) << DAMAGE_NAMES[k];
        EXPECT_EQ(0, hit.hit_percent[k]);
    }
    EXPECT_TRUE(testsupport::Logged(LOG_ERROR, "Frame > HIT: 43 (rate: 90) (needed 80"));
    EXPECT_TRUE(testsupport::Logged(LOG_ERROR, "Frame > POWER: 194 (hit % 100) (hr->hit_percent 0)"));
    EXPECT_TRUE(testsupport::Logged(LOG_ERROR, "Motor > HIT: 128 (rate: 90) (needed 70"));
    // Fourteen log lines in all for the seven categories.
    EXPECT_EQ(14, testsupport::LoggedCount());

    // Levels are cleared first, so categories that do not count read -1 afterwards.
    target->ClearDamageLevels();
    // Three categories count. The structure takes 194, the fuel loses 3 % (300 x 3 / 100 = 9,
    // leaving 291) and the weapon condition takes 187; ammunition and crew had no power.
    EXPECT_EQ(3, target->ApplyDamage(&row1, &hit));
    EXPECT_EQ(194, target->GetStructure()->GetDamage());
    EXPECT_EQ(291, target->GetMotorPart()->GetFuel()->GetCurrent());   // 3 % of 300
    EXPECT_EQ(187, target->GetWeapon()->GetCondition()->GetDamage());
    EXPECT_EQ(20, target->GetWeapon()->GetAmmo()->GetCurrent());
    EXPECT_EQ(3, target->GetCrew());
    // Structure damage 194 of 4000 gives 4000 / 3806 = 1, still 100 % remaining, so the
    // structure's hit_percent is 0 while its level is 0.
    const int32_t percents[DAMAGE_CATEGORIES] = {0, 0, 3, 0, 0, 0, 0};
    for (int k = 0; k < DAMAGE_CATEGORIES; ++k)
        EXPECT_EQ(percents[k], hit.hit_percent[k]) << DAMAGE_NAMES[k];
    EXPECT_EQ((std::vector<int16_t>{0, -1, 0, 0, -1, -1, -1}), Levels(*target));
    EXPECT_EQ(0, target->IsDestroyed());
}

TEST_F(HitTest, ARollEqualToTheThresholdHits)
{
    TIMING_Randomize(4214);
    // The first roll of seed 4214 equals the threshold 80 exactly.
    ASSERT_EQ(80, TIMING_RandomRange(190, 0));   // the first roll of this seed
    auto target = MakeAction(1);                  // "Frame" threshold 80
    TIMING_Randomize(4214);
    HIT_RECORD hit;
    target->RollHits(&row1, 2, &hit);
    EXPECT_EQ(184, hit.power[DAMAGE_FRAME]);
    EXPECT_TRUE(testsupport::Logged(LOG_ERROR, "Frame > HIT: 80 (rate: 90) (needed 80"));
}

TEST_F(HitTest, RollClearsLevelsAndRecord)
{
    auto target = MakeAction(1);
    HIT_RECORD hit = Powers({200, 0, 0, 0, 0, 0, 0});
    target->ApplyDamage(&row1, &hit);
    EXPECT_EQ(0, target->GetDamageLevel(DAMAGE_FRAME));
    TIMING_Randomize(1);
    std::fill(std::begin(hit.hit_percent), std::end(hit.hit_percent), 5);
    // With no weapon nothing hits, yet the call still resets every level to -1 and clears both
    // arrays of the record.
    target->RollHits(nullptr, 1, &hit);
    EXPECT_EQ(-1, target->GetDamageLevel(DAMAGE_FRAME));
    for (int k = 0; k < DAMAGE_CATEGORIES; ++k) {
        EXPECT_EQ(0, hit.power[k]);
        EXPECT_EQ(0, hit.hit_percent[k]);
    }
}

// The structure's loss is measured in its coarse remaining percent.
TEST_F(HitTest, StructureLossAndLevel)
{
    struct Case {
        int32_t damage;
        int32_t power;
        int32_t hitPercent;
        int16_t level;
        int16_t destroyed;
    };
    // Worked: 2500 of 4000 leaves 1500, 4000 / 1500 = 2, so 50 % remains, a loss of 50 at level 2.
    // From damage 2000 (50 %), another 1000 leaves 1000, or 25 %, a loss of 25 at level 1. 200
    // leaves 100 % and a loss of 0 at level 0.
    const Case cases[] = {
        {0, 200, 0, 0, 0},         // more than half left: no loss reported
        {0, 2500, 50, 2, 0},       // below half
        {2000, 1000, 25, 1, 0},    // 50 -> 25
        {2500, 2000, -50, 0, 1},   // the destroying hit: 50 -> 100
        {0, 9999, 0, 0, 1},
    };
    for (const Case& c : cases) {
        auto target = MakeAction(1);   // structure 4000
        target->GetStructure()->SetDamage(c.damage);
        HIT_RECORD hit = Powers({c.power});
        // The structure counts as one category whatever its loss.
        EXPECT_EQ(1, target->ApplyDamage(&row1, &hit));
        EXPECT_EQ(c.hitPercent, hit.hit_percent[DAMAGE_FRAME]) << c.damage << " + " << c.power;
        EXPECT_EQ(c.level, target->GetDamageLevel(DAMAGE_FRAME)) << c.damage << " + " << c.power;
        EXPECT_EQ(c.destroyed, target->IsDestroyed()) << c.damage << " + " << c.power;
    }
}

TEST_F(HitTest, CategoriesThatDoNothing)
{
    auto target = MakeAction(1);
    // Every gauge these categories could change is already empty or full, so the powers have
    // nothing left to do.
    target->GetMotorPart()->GetFuel()->SetCurrent(0);
    target->GetMotorPart()->GetMotor()->Add(5000);
    target->GetWeapon()->GetAmmo()->SetCurrent(0);
    target->GetWeapon()->GetCondition()->Add(3000);
    HIT_RECORD hit = Powers({0, 500, 500, 500, 500, 150, 0});   // "Agent" power equal to the divisor
    target->ClearDamageLevels();
    // No category counts and no level is set.
    EXPECT_EQ(0, target->ApplyDamage(&row1, &hit));
    EXPECT_EQ((std::vector<int16_t>{-1, -1, -1, -1, -1, -1, -1}), Levels(*target));
    EXPECT_EQ(3, target->GetCrew());
}

TEST_F(HitTest, FuelAndAmmunitionLoseTheAttackersPercent)
{
    auto target = MakeAction(1);   // fuel 300, built-in weapon row 1 with 20 rounds
    WEAPON row5(WEAPONINFO_Get(5));   // "Sprit" 20 %, "Mun" 20 %
    HIT_RECORD hit = Powers({0, 0, 1, 0, 1, 0, 0});
    // Fuel and ammunition lose the attacking row's percent, not an amount taken from the power:
    // 300 - 60 = 240 and 20 - 4 = 16.
    EXPECT_EQ(2, target->ApplyDamage(&row5, &hit));
    EXPECT_EQ(240, target->GetMotorPart()->GetFuel()->GetCurrent());
    EXPECT_EQ(16, target->GetWeapon()->GetAmmo()->GetCurrent());
    EXPECT_EQ(20, hit.hit_percent[DAMAGE_SPRIT]);
    EXPECT_EQ(20, hit.hit_percent[DAMAGE_MUN]);
    EXPECT_EQ(0, target->GetDamageLevel(DAMAGE_SPRIT));   // 100 -> 80: a loss of 20

    // 10 % of 9 rounds is no round at all: the category does not count.
    auto other = MakeAction(1);
    WEAPON row9(WEAPONINFO_Get(9));   // "Sprit" 5 %, "Mun" 10 %
    other->GetWeapon()->GetAmmo()->Init(9, 9);
    HIT_RECORD small = Powers({0, 0, 0, 0, 1, 0, 0});
    // 0.9 rounds truncates to 0, so the category does not count, although its hit_percent still
    // records 10.
    EXPECT_EQ(0, other->ApplyDamage(&row9, &small));
    EXPECT_EQ(10, small.hit_percent[DAMAGE_MUN]);
    EXPECT_EQ(-1, other->GetDamageLevel(DAMAGE_MUN));
}

TEST_F(HitTest, AgentKillsCrew)
{
    struct Case {
        int type;
        int32_t power;
        int16_t crew;
        int16_t level;
        int16_t counted;
    };
    // Kills are the power divided by the type's divisor, and only when the power is above the
    // divisor: 151 / 150 = 1, 300 / 150 = 2, 1500 / 300 = 5.
    const Case cases[] = {
        {1, 151, 2, 0, 1},    // divisor 150: one killed
        {1, 300, 1, 1, 1},    // two
        {3, 1500, 1, 1, 1},   // divisor 300: five of six, level as for two
        {1, 150, 3, -1, 0},   // equal to the divisor: nothing
        {20, 5000, 0, -1, 0}, // an empty type has no divisor
    };
    for (const Case& c : cases) {
        auto target = MakeAction(c.type);
        HIT_RECORD hit = Powers({0, 0, 0, 0, 0, c.power, 0});
        // Levels are cleared so that a case with no kill reads -1.
        target->ClearDamageLevels();
        EXPECT_EQ(c.counted, target->ApplyDamage(&row1, &hit)) << c.type << ": " << c.power;
        EXPECT_EQ(c.crew, target->GetCrew()) << c.type << ": " << c.power;
        EXPECT_EQ(c.level, target->GetDamageLevel(DAMAGE_AGENT)) << c.type << ": " << c.power;
    }
    // The log line written for the first case.
    EXPECT_TRUE(testsupport::Logged(LOG_ERROR, "AGENT: power: 151 kill: 1  "));

    // A crew already gone: the hit counts, nobody dies, no level.
    auto empty = MakeAction(1);
    empty->SetCrew(0);
    HIT_RECORD hit = Powers({0, 0, 0, 0, 0, 400, 0});
    EXPECT_EQ(1, empty->ApplyDamage(&row1, &hit));
    EXPECT_EQ(-1, empty->GetDamageLevel(DAMAGE_AGENT));
}

TEST_F(HitTest, EquipCountsWithoutLevel)
{
    auto target = MakeAction(1);
    HIT_RECORD hit = Powers({0, 0, 0, 0, 0, 0, 40});
    // The last category counts but never gets a level.
    EXPECT_EQ(1, target->ApplyDamage(&row1, &hit));
    EXPECT_EQ(-1, target->GetDamageLevel(DAMAGE_EQUIP));
}

// A hit record from another station is outside input.
TEST_F(HitTest, RecordsFromAnotherStation)
{
    auto target = MakeAction(1);
    HIT_RECORD negative = Powers({-1000, -1, INT32_MIN, -5, -5, -900, -1});
    // Negative powers, INT32_MIN among them, change nothing and count nothing.
    EXPECT_EQ(0, target->ApplyDamage(&row1, &negative));
    EXPECT_EQ(0, target->GetStructure()->GetDamage());
    EXPECT_EQ(300, target->GetMotorPart()->GetFuel()->GetCurrent());
    EXPECT_EQ(3, target->GetCrew());

    HIT_RECORD huge = Powers({INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX});
    target->GetStructure()->SetDamage(10);
    // Maximal powers saturate each gauge at its maximum and leave the crew at zero or above.
    target->ApplyDamage(&row1, &huge);
    EXPECT_EQ(4000, target->GetStructure()->GetDamage());
    EXPECT_EQ(1, target->IsDestroyed());
    EXPECT_EQ(5000, target->GetMotorPart()->GetMotor()->GetDamage());
    EXPECT_EQ(3000, target->GetWeapon()->GetCondition()->GetDamage());
    EXPECT_GE(target->GetCrew(), 0);
}

TEST_F(HitTest, ExperienceAndPromotions)
{
    // Promotions come every 80 experience points.
    auto a = MakeAction(1);   // structure 4000, 6 movement points, motor 5000, range 5
    EXPECT_EQ(0, a->AddExperience(79));
    EXPECT_EQ(1, a->AddExperience(1));
    // Promotion kind 1 raises the structure maximum by 20 %: 4000 + 800.
    EXPECT_EQ(4800, a->GetStructure()->GetMax());
    // Jumping from 80 to 240 passes two steps but yields one promotion, of kind 3. It raises the
    // motor maximum from 5000 to 6000 and leaves the movement points at 6.
    EXPECT_EQ(3, a->AddExperience(160));   // experience 240: one promotion only, kind 3
    EXPECT_EQ(6, a->GetMaxMovePoints());
    EXPECT_EQ(6000, a->GetMotorPart()->GetMotor()->GetMax());
    EXPECT_EQ(3, a->GetRank());
    // Kind 4 adds one to the motor part's maximum range, from 5 to 6.
    EXPECT_EQ(4, a->AddExperience(80));
    EXPECT_EQ(6, a->GetMotorPart()->GetMaxRange());
    // The fifth promotion is kind 1 again: 4800 + 960 = 5760.
    EXPECT_EQ(1, a->AddExperience(80));   // the kinds repeat
    EXPECT_EQ(5760, a->GetStructure()->GetMax());

    auto b = MakeAction(4);   // 7 movement points
    // Kind 2 adds a movement point only below 9. For b, 7 + 2 already reaches 9, while c goes from
    // 7 to 8.
    b->AddMaxMovePoints(2);
    EXPECT_EQ(1, b->AddExperience(80));
    EXPECT_EQ(2, b->AddExperience(80));   // already 9: no point more
    EXPECT_EQ(9, b->GetMaxMovePoints());

    auto c = MakeAction(4);
    EXPECT_EQ(1, c->AddExperience(80));
    EXPECT_EQ(2, c->AddExperience(80));
    EXPECT_EQ(8, c->GetMaxMovePoints());

    auto d = MakeAction(1);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(0, d->AddTakeOverExperience());
    // Seven take-overs reach 84, 12 each, and the promotion comes on the seventh.
    EXPECT_EQ(1, d->AddTakeOverExperience());   // 84
    EXPECT_EQ(0, d->AddMoveExperience());
    EXPECT_EQ(0, d->AddFireExperience());
    EXPECT_EQ(0, d->AddDestroyExperience());
    EXPECT_EQ(0, d->AddItemExperience());
    // The four other sources add 14 between them, too little for the next promotion at 160.
    EXPECT_EQ(98, d->GetExperience());
}

// Frame level 0, Motor level 2, Agent level 0 against weapon row 1.
void DamageThreeCategories(ACTION& a, WEAPON* weapon)
{
    // Worked: 2600 of motor 5000 leaves 2400, 5000 / 2400 = 2, so 50 % remains, a loss of 50 at
    // level 2. 200 of structure 4000 is level 0, and 151 against divisor 150 kills one, level 0.
    HIT_RECORD hit = Powers({200, 2600, 0, 0, 0, 151, 0});
    a.ClearDamageLevels();
    // A failed ASSERT here returns only from this helper, not from the calling test.
    ASSERT_EQ(3, a.ApplyDamage(weapon, &hit));
    ASSERT_EQ((std::vector<int16_t>{0, 2, -1, -1, -1, 0, -1}), Levels(a));
}

// Records each call's arguments in order, so tests can check the effect, place, delay, sound and
// follow flag.
class RecordingSpawner : public DAMAGE_EFFECT_SPAWNER {
public:
    struct Call {
        const EFFECT_ENTRY* effect;
        int16_t x, y;
        int32_t delay;
        int16_t sound;
        int16_t follow;
    };
    void Spawn(const EFFECT_ENTRY* effect, int16_t x, int16_t y, int32_t delay, int16_t sound,
               int16_t follow) override
    {
        calls.push_back({effect, x, y, delay, sound, follow});
    }
    std::vector<Call> calls;
};

TEST_F(HitTest, SpawnDamageEffects)
{
    auto a = MakeAction(1);
    DamageThreeCategories(*a, &row1);
    RecordingSpawner spawner;
    // Seeding fixes the random spread of the positions.
    TIMING_Randomize(99);
    EXPECT_EQ(3, a->SpawnDamageEffects(&row1, &spawner, 100, 200, 0));
    ASSERT_EQ(3u, spawner.calls.size());
    // Frame level 0: effect 2 with sound 8, 24 pixels up and left, spread 30.
    EXPECT_EQ(GetEffectDesc(2), spawner.calls[0].effect);
    EXPECT_EQ(8, spawner.calls[0].sound);
    // Delays rise by 20 for each category with a level: 10, 30, 50.
    EXPECT_EQ(10, spawner.calls[0].delay);
    EXPECT_GE(spawner.calls[0].x, 76);
    // x lies between 100 - 24 and 100 - 24 + 30, and y lies likewise around 200.
    EXPECT_LE(spawner.calls[0].x, 106);
    EXPECT_GE(spawner.calls[0].y, 176);
    EXPECT_LE(spawner.calls[0].y, 206);
    // Motor level 2: effect 9 without sound, 12 pixels up and left, no spread.
    EXPECT_EQ(GetEffectDesc(9), spawner.calls[1].effect);
    EXPECT_EQ(-1, spawner.calls[1].sound);
    EXPECT_EQ(30, spawner.calls[1].delay);
    // 100 - 12 and 200 - 12, with no spread.
    EXPECT_EQ(88, spawner.calls[1].x);
    EXPECT_EQ(188, spawner.calls[1].y);
    // Agent level 0: effect 30.
    EXPECT_EQ(GetEffectDesc(30), spawner.calls[2].effect);
    EXPECT_EQ(50, spawner.calls[2].delay);
    EXPECT_EQ(0, spawner.calls[2].follow);

    // Following a moving unit: no delays.
    RecordingSpawner follow;
    // With follow set, every delay is 0 and the flag is passed through to the spawner.
    EXPECT_EQ(3, a->SpawnDamageEffects(&row1, &follow, 100, 200, 1));
    for (const auto& c : follow.calls) {
        EXPECT_EQ(0, c.delay);
        EXPECT_EQ(1, c.follow);
    }

    // Row 3 has no Motor animation at level 2: the category still counts.
    WEAPON row3(WEAPONINFO_Get(3));
    RecordingSpawner fewer;
    EXPECT_EQ(3, a->SpawnDamageEffects(&row3, &fewer, 100, 200, 0));
    ASSERT_EQ(2u, fewer.calls.size());
    // The Agent effect keeps delay 50 because delays follow the category's place among those with
    // a level, not the number of effects spawned.
    EXPECT_EQ(50, fewer.calls[1].delay);   // the third category with a level
}

class DamageIconsTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A 640 x 480, 16-bit double-buffered graphics system must exist before surfaces can be
        // created.
        sys = GFXSYS_Init(nullptr, 640, 480, 16, GFXSYS_INIT_DOUBLEBUFFER);
        ASSERT_NE(nullptr, sys);
        ASSERT_EQ(0, static_cast<PTRARY&>(library).Init(200, 0));   // not owning: the test frees them
        // A 10 x 16 icon per picture number, filled with its number.
        for (int n : {94, 99, 109}) {
            auto icon = std::make_unique<GFXOBJ16_SURFACE>();
            ASSERT_EQ(0, icon->Create(0, 0, 10, 16, GFXSYS_MEM_SYSTEM));
            icon->Clear(uint16_t(n));
            ASSERT_EQ(0, library.SetAt(n, icon.get()));
            icons.push_back(std::move(icon));
        }
    }
    void TearDown() override
    {
        // The library is emptied before the icons it points to are freed, and the graphics system
        // is removed last, after the surfaces.
        library.Clear();
        icons.clear();
        GFXSYS_Remove(sys);
    }
    // Reads one pixel between BeginDraw and EndDraw.
    static uint16_t Pixel(GFXOBJ16_SURFACE& s, int x, int y)
    {
        EXPECT_TRUE(s.BeginDraw());
        const uint16_t p = s.ReadPixel(int16_t(x), int16_t(y));
        s.EndDraw();
        return p;
    }
    GfxSystem* sys = nullptr;
    FCFLIB_GFXOBJ library;
    std::vector<std::unique_ptr<GFXOBJ16_SURFACE>> icons;
    WEAPON row1{WEAPONINFO_Get(1)};
};

TEST_F(DamageIconsTest, IconsOfTheDamagedCategoriesSideBySide)
{
    auto a = MakeAction(1);
    DamageThreeCategories(*a, &row1);
    // The caller owns the returned surface and deletes it.
    GFXOBJ16_SURFACE* picture = a->CreateDamageIcons(&library);
    ASSERT_NE(nullptr, picture);
    // 128 x 16 holds the icons side by side at a step of 13 pixels: 10 of icon, then a gap at x 10
    // to 12.
    EXPECT_EQ(128, picture->W());
    EXPECT_EQ(16, picture->H());
    EXPECT_EQ(94, Pixel(*picture, 0, 0));     // Frame level 0
    EXPECT_EQ(94, Pixel(*picture, 9, 15));
    EXPECT_EQ(0, Pixel(*picture, 11, 0));
    EXPECT_EQ(99, Pixel(*picture, 13, 0));    // Motor level 2: 94 + 3 + 2
    EXPECT_EQ(109, Pixel(*picture, 26, 8));   // Agent level 0: 94 + 15
    // The slot after the third icon stays 0.
    EXPECT_EQ(0, Pixel(*picture, 39, 0));
    EXPECT_EQ(0, Pixel(*picture, 127, 15));
    delete picture;

    // Without a library no picture is made.
    EXPECT_EQ(nullptr, a->CreateDamageIcons(nullptr));
}

} // namespace
