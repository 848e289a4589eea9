/*
 * Checks the TIMING tick timer, test-clock sleep and per-thread random generator, then DATETIME
 * encoding, formatting and arithmetic, then the MISCMATH compass angles. Timer tests set ticks
 * through plat::UseTestClock and return to the real clock afterwards. The Dates fixture routes the
 * default log into g_logged, so each refused date or time can be matched against its exact
 * message.
 */
#include "timing.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "logsys.h"
#include "ptime.h"

namespace {

TEST(Timer, ExpiryAcrossTheTickWrap) {
    struct Case {
        uint32_t startTick, ms, at;
        int16_t expired;
    } cases[] = {
        {0xFFFFFF00u, 512, 0xFFFFFFF0u, 0}, {0xFFFFFF00u, 512, 80, 0},
        {0xFFFFFF00u, 512, 256, 1},         {0xFFFFFF00u, 512, 336, 1},
        {1000, 100, 1099, 0},               {1000, 100, 1100, 1},
        {1000, 100, 500, 1},                {1000, 100, 1000, 0},
    };
    // Every case fits an unsigned elapsed count, at - startTick, compared with ms. From
    // 0xFFFFFF00, tick 80 is 336 elapsed and not expired, while tick 256 is exactly 512 and
    // expired. Tick 500 after a start of 1000 wraps to a huge count and so reads as expired.
    for (const Case& c : cases) {
        plat::UseTestClock(c.startTick);
        TIMER t(c.ms);
        EXPECT_EQ(t.IsPast(c.at), c.expired) << c.startTick << " +" << c.ms << " at " << c.at;
        plat::UseTestClock(c.at);
        EXPECT_EQ(t.IsExpired(), c.expired);
    }
    plat::UseRealClock();
    TIMER stopped;
    EXPECT_EQ(stopped.IsExpired(), 1);
}

TEST(Timer, SleepAdvancesTheTestClockOnlyForNonZero) {
    plat::UseTestClock(10);
    // A zero sleep leaves the test clock alone, and any other sleep moves it forward by exactly
    // that many ticks.
    TIMING_Sleep(0);
    EXPECT_EQ(TIMING_GetTicks(), 10u);
    TIMING_Sleep(5000);
    EXPECT_EQ(TIMING_GetTicks(), 5010u);
    plat::UseRealClock();
}

TEST(Random, GoldenSequenceAfterSeedOne) {
    TIMING_Randomize(1);
    // From seed 1, the first value is ((1 * 214013 + 2531011) >> 16) & 0x7FFF, and 2745024 >> 16
    // is 41.
    const int16_t expect[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
    for (int16_t e : expect) EXPECT_EQ(TIMING_Random(), e);
}

TEST(Random, EachThreadHasItsOwnStateStartingAtOne) {
    TIMING_Randomize(777);
    TIMING_Random();
    int16_t other = -1;
    // A fresh thread has its own state, which starts as if seeded with 1, so the 777 seed on this
    // thread never reaches it.
    std::thread([&] { other = TIMING_Random(); }).join();
    EXPECT_EQ(other, 41);
}

TEST(Random, RangeIncludesHighOnlyForTheTopValue) {
    // Find a seed whose first value is 32767, to see the top of the range.
    uint32_t topSeed = 0;
    for (uint32_t s = 1; s < 2000000 && !topSeed; ++s) {
        uint32_t state = s * 214013u + 2531011u;
        if (((state >> 16) & 0x7FFF) == 0x7FFF) topSeed = s;
    }
    ASSERT_NE(topSeed, 0u);
    TIMING_Randomize(topSeed);
    // The arguments are high then low, and the top raw value 32767 gives 1 + 9 * 32767 / 32767 =
    // 10.
    EXPECT_EQ(TIMING_RandomRange(10, 1), 10);
    TIMING_Randomize(1);
    int seen[11] = {};
    for (int i = 0; i < 20000; ++i) {
        int32_t v = TIMING_RandomRange(10, 1);
        ASSERT_GE(v, 1);
        ASSERT_LE(v, 10);
        ++seen[v];
    }
    for (int v = 1; v <= 9; ++v) EXPECT_GT(seen[v], 0) << v;
    // Only the raw value 32767 maps to 10, so 10 is rare while every value from 1 to 9 shows up.
    EXPECT_LE(seen[10], 2);
    TIMING_Randomize(1);
    // -100 + 200 * 41 / 32767 = -99.75, truncated towards zero.
    EXPECT_EQ(TIMING_RandomRange(100, -100), -99);
}

// Lines of the default log, for the date and time messages.
std::vector<std::string> g_logged;
void Keep(const char* text) { g_logged.emplace_back(text); }

class Dates : public testing::Test {
protected:
    void SetUp() override {
        g_logged.clear();
        log_ = LOG_Create(0, LOG_OUT_CALLBACK, nullptr);
        ASSERT_NE(log_, nullptr);
        LOG_SetCallback(log_, Keep);
        // Making this log the default sends DATETIME's refusal messages into g_logged.
        LOG_SetDefault(log_);
    }
    void TearDown() override { LOG_Destroy(log_); }
    LOGSYS* log_ = nullptr;
};

TEST_F(Dates, EncodeKnownDaysAndRefusals) {
    // days counts 1 January 1800 as day 1, and every fourth year is a leap year, 1800 included.
    // For 1 January 1810, the ten years before it hold leap years 1800, 1804 and 1808, so 3653 + 1
    // = 3654. 0xFFFF marks a valid date whose day number is not checked.
    struct Case {
        uint32_t d, m, y;
        uint32_t days;  // 0 = refused
        const char* why;
    } cases[] = {
        {1, 1, 1800, 1, nullptr},
        {31, 12, 1800, 366, nullptr},
        {1, 1, 1801, 367, nullptr},
        {1, 1, 1810, 3654, nullptr},
        {29, 2, 1900, 0xFFFF, nullptr},  // 1900 counts as a leap year
        {31, 12, 2100, 0xFFFF, nullptr},
        {1, 1, 1799, 0, "Year is smaller than DT_DAYS_SINCE."},
        {1, 1, 2101, 0, "Year is greater than DT_DAYS_UNTIL."},
        {1, 13, 1900, 0, "Month is invalid."},
        {0, 5, 1900, 0, "Day is invalid."},
        {30, 2, 1904, 0, "Day number too big for given month (leap?)."},
        {31, 4, 1998, 0, "Day number too big for given month."},
        {29, 2, 1998, 0, "Day number too big for given month."},
    };
    for (const Case& c : cases) {
        g_logged.clear();
        // Starting at day 123 shows that a refusal leaves the days untouched.
        DATETIME dt(123, 0);
        int16_t ok = dt.EncodeDate(c.d, c.m, c.y);
        if (c.why) {
            EXPECT_EQ(ok, 0);
            EXPECT_EQ(dt.GetDays(), 123u);
            ASSERT_EQ(g_logged.size(), 1u);
            EXPECT_EQ(g_logged[0], "DT: \"Tried to encode invalid date " + std::to_string(c.d) + "." + std::to_string(c.m) + "." +
                                       std::to_string(c.y) + " : " + c.why + "\"");
        } else {
            EXPECT_EQ(ok, 1);
            if (c.days != 0xFFFF) {
                EXPECT_EQ(dt.GetDays(), c.days);
            }
            EXPECT_TRUE(g_logged.empty());
        }
    }
}

TEST_F(Dates, RoundTripOfMonthEndsForEveryYear) {
    int failures = 0;
    uint32_t last = 0;
    for (uint32_t y = 1800; y <= 2100; ++y) {
        for (uint32_t m = 1; m <= 12; ++m) {
            static const uint32_t len[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
            // Uses the same every-fourth-year rule as the encoder, so 1800, 1900 and 2100 all get
            // 29 February.
            uint32_t end = len[m - 1] + (m == 2 && y % 4 == 0 ? 1 : 0);
            for (uint32_t d : {1u, end}) {
                DATETIME dt;
                uint32_t dd = 0, mm = 0, yy = 0;
                if (!dt.EncodeDate(d, m, y) || !dt.DecodeDate(&dd, &mm, &yy) || dd != d || mm != m || yy != y) ++failures;
                if (dt.GetDays() <= last) ++failures;  // strictly increasing
                last = dt.GetDays();
            }
        }
    }
    EXPECT_EQ(failures, 0);
    EXPECT_TRUE(g_logged.empty());
    // Past 31 December 2100 and day 0 decode as no date.
    for (uint32_t days : {0u, last + 1, 0xFFFFFFFFu}) {
        DATETIME dt(days, 0);
        uint32_t d = 9, m = 9, y = 9;
        EXPECT_EQ(dt.DecodeDate(&d, &m, &y), 0) << days;
        EXPECT_EQ(d + m + y, 0u);
        char buf[12];
        EXPECT_STREQ(dt.FormatDate(buf), "00-XXX-0000");
    }
}

TEST_F(Dates, TimesFormatsAndArithmetic) {
    DATETIME dt;
    ASSERT_EQ(dt.EncodeDate(5, 3, 1999), 1);
    ASSERT_EQ(dt.EncodeTime(13, 4, 5, 67), 1);
    // 13 h, 4 min, 5 s and 67 ms make 46800000 + 240000 + 5000 + 67 = 47045067 ms.
    EXPECT_EQ(dt.GetMSecs(), 47045067u);
    char buf[32];
    EXPECT_STREQ(dt.Format(buf), "05-MAR-1999 13:04:05:067");
    EXPECT_STREQ(dt.FormatTime(buf), "13:04:05:067");
    struct {
        uint32_t h, mi, s, ms;
        const char* why;
    } bad[] = {{0, 0, 0, 1000, "mSecs invalid."}, {0, 0, 60, 0, "Seconds invalid."},
               {0, 60, 0, 0, "Minutes invalid."}, {24, 0, 0, 0, "Hours invalid."}};
    for (auto b : bad) {
        g_logged.clear();
        EXPECT_EQ(dt.EncodeTime(b.h, b.mi, b.s, b.ms), 0);
        ASSERT_EQ(g_logged.size(), 1u);
        // The message lists the parts from milliseconds up to hours, the reverse of the argument
        // order.
        EXPECT_EQ(g_logged[0], "DT: \"Tried to encode invalid time " + std::to_string(b.ms) + ":" + std::to_string(b.s) + ":" +
                                   std::to_string(b.mi) + ":" + std::to_string(b.h) + " : " + b.why + "\"");
    }
    EXPECT_EQ(dt.GetMSecs(), 47045067u);

    DATETIME a(5, 0);
    // Going below zero milliseconds borrows a day, so day 5 at 0 ms minus 1 ms becomes day 4 at
    // 86399999.
    a.AddMSecs(-1);
    EXPECT_EQ(a.GetDays(), 4u);
    EXPECT_EQ(a.GetMSecs(), 86399999u);
    DATETIME b(5, 0);
    b.AddMSecs(-86400000);
    EXPECT_EQ(b.GetDays(), 4u);
    EXPECT_EQ(b.GetMSecs(), 0u);
    b.AddHours(49);
    EXPECT_EQ(b.GetDays(), 6u);
    EXPECT_EQ(b.GetMSecs(), 3600000u);
    b.AddDays(-100);
    EXPECT_EQ(b.GetDays(), 0u);
    b.AddWeeks(2);
    EXPECT_EQ(b.GetDays(), 14u);

    DATETIME later(10, 1000), earlier(8, 2000);
    EXPECT_EQ(later.IsGreater(earlier), 1);
    EXPECT_EQ(earlier.IsLessEqual(later), 1);
    EXPECT_EQ(later.IsEqual(DATETIME(later)), 1);
    // 10 days 1000 ms minus 8 days 2000 ms borrows a day, giving 1 day and 86399000 ms. Minus also
    // leaves this result in later, which is why later equals diff afterwards.
    DATETIME diff = later.Minus(earlier);
    EXPECT_EQ(diff.GetDays(), 1u);
    EXPECT_EQ(diff.GetMSecs(), 86399000u);
    EXPECT_EQ(later.IsEqual(diff), 1);

    DATETIME now;
    now.SetNow();
    uint32_t y = 0;
    EXPECT_EQ(now.DecodeDate(nullptr, nullptr, &y), 1);
    EXPECT_GE(y, 2020u);
    EXPECT_EQ(now.GetMSecs() % 1000, 0u);
}

TEST(Angles, CompassBearings) {
    struct {
        int32_t dx, dy;
        double deg;
    } cases[] = {{0, 0, 0},    {0, 5, 180},   {-3, 0, 270}, {4, 0, 90},   {0, -2, 0},
                 {1, -1, 45},  {-1, -1, 315}, {1, 1, 135},  {-1, 1, 225}, {1, -2, 26.565},
                 {2, -1, 63.435}, {2, 1, 116.565}, {-1, -2, 333.435}};
    for (auto c : cases) {
        EXPECT_NEAR(MISCMATH_Angle(c.dx, c.dy), c.deg, 1e-3) << c.dx << "," << c.dy;
        EXPECT_NEAR(MISCMATH_AngleF(c.dx, c.dy), c.deg, 1e-3);
    }
    EXPECT_NEAR(MISCMATH_AngleF(1e-9, -3.0), 0.0, 1e-9);
    EXPECT_NEAR(MISCMATH_AngleF(-1e-9, 3.0), 180.0, 1e-9);
    struct {
        int16_t in, out;
    } norm[] = {{-90, 270}, {725, 5}, {0, 0}, {360, 0}, {-360, 0}, {359, 359}, {-32768, 352}};
    for (auto n : norm) EXPECT_EQ(MISCMATH_NormalizeAngle(n.in), n.out) << n.in;
}

} // namespace
