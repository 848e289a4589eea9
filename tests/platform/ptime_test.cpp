/*
 * Tests the controllable test clock, including the 32-bit tick wrap, and the range of the
 * local-time fields.
 */
#include "ptime.h"

#include <gtest/gtest.h>

TEST(TestClock, AdvancesOnlyWhenToldOrSleptAndWraps) {
    plat::UseTestClock(0xFFFFFF00u);
    EXPECT_EQ(plat::GetTickCount(), 0xFFFFFF00u);
    plat::AdvanceTestClock(0x80);
    EXPECT_EQ(plat::GetTickCount(), 0xFFFFFF80u);
    plat::Sleep(5000);  // costs no real time, but moves the clock across the wrap
    // Sleep advances the test clock: 0xFFFFFF80 + 5000 wraps modulo 2^32 to 0x1308.
    EXPECT_EQ(plat::GetTickCount(), static_cast<uint32_t>(0xFFFFFF80u + 5000u));
    plat::UseRealClock();
    EXPECT_FALSE(plat::IsTestClock());
}

TEST(LocalTime, FieldsAreInRange) {
    plat::LocalTime t = plat::GetLocalTime();
    EXPECT_GE(t.year, 2000);
    EXPECT_GE(t.month, 1);
    EXPECT_LE(t.month, 12);
    EXPECT_GE(t.day, 1);
    EXPECT_LE(t.day, 31);
}
