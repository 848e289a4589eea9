/*
 * Checks the effect table read through GetEffectDesc, which hands out pointers into one array of
 * rows 0 to 73. Any index outside that range gives the row 0 pointer, and row 0 is all zero. The
 * other tests pin single rows exactly and check the frame ranges that each group of rows keeps.
 */
#include <gtest/gtest.h>

#include "gamegfx.h"

namespace {

TEST(EffectTableTest, RowsOutsideTheTableGiveRowZero)
{
    // Negative indices and indices past the end all fall back to row 0 rather than to the nearest
    // row, down to the int16 minimum.
    for (int32_t index : {-1, 74, 1000, -32768})
        EXPECT_EQ(GetEffectDesc(0), GetEffectDesc(index)) << index;
    EXPECT_NE(GetEffectDesc(0), GetEffectDesc(73));
    // Neighbouring pointers one apart show that the rows sit in one contiguous array, with 73 as
    // the last valid row.
    EXPECT_EQ(GetEffectDesc(72) + 1, GetEffectDesc(73));
    const EFFECT_ENTRY* zero = GetEffectDesc(0);
    EXPECT_EQ(0, zero->first);
    EXPECT_EQ(0, zero->last);
    EXPECT_EQ(0u, zero->delay);
}

TEST(EffectTableTest, FixedRows)
{
    struct Case {
        int32_t row;
        int16_t first, last;
        uint32_t delay;
    };
    const Case cases[] = {
        {1, 2, 1, 0}, {2, 47, 60, 70}, {14, 189, 201, 110}, {31, 460, 465, 200}, {34, 481, 485, 250},
        {35, 0, 7, 125}, {47, 96, 103, 160}, {48, 104, 104, 0}, {73, 129, 129, 0},
    };
    for (const Case& c : cases) {
        const EFFECT_ENTRY* e = GetEffectDesc(c.row);
        EXPECT_EQ(c.first, e->first) << c.row;
        EXPECT_EQ(c.last, e->last) << c.row;
        EXPECT_EQ(c.delay, e->delay) << c.row;
        // Each pinned row also advances one frame at a time and carries no flags.
        EXPECT_EQ(1, e->step) << c.row;
        EXPECT_EQ(0u, e->flags) << c.row;
    }
}

// Our own rows stay within what the rules allow: 4 to 16 frames for rows 2 to 34, eight frames
// from 8 x (row - 35) at 125 to 160 ms for rows 35 to 47, and no row overlapping its neighbour.
TEST(EffectTableTest, RowsWithinTheirRanges)
{
    for (int32_t row = 2; row <= 34; ++row) {
        const EFFECT_ENTRY* e = GetEffectDesc(row);
        EXPECT_GE(e->last - e->first + 1, 4) << row;
        EXPECT_LE(e->last - e->first + 1, 16) << row;
        EXPECT_GT(e->delay, 0u) << row;
        if (row > 2) {
            EXPECT_GT(e->first, GetEffectDesc(row - 1)->last) << row;
        }
    }
    for (int32_t row = 35; row <= 47; ++row) {
        const EFFECT_ENTRY* e = GetEffectDesc(row);
        // For example, row 40 must run from frame 8 × (40 − 35) = 40 to frame 47, and row 47 from
        // 96 to 103, as in FixedRows.
        EXPECT_EQ(8 * (row - 35), e->first) << row;
        EXPECT_EQ(e->first + 7, e->last) << row;
        EXPECT_GE(e->delay, 125u) << row;
        EXPECT_LE(e->delay, 160u) << row;
    }
    // From row 48 on, each row names a single frame.
    for (int32_t row = 48; row <= 73; ++row)
        EXPECT_EQ(GetEffectDesc(row)->first, GetEffectDesc(row)->last) << row;
}

} // namespace
