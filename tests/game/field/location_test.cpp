/*
 * Checks two pieces of location logic. LocationRatingArrows turns a rating index and value into up
 * to two arrow pictures with panel positions. WIND_Change turns the wind with draws from the
 * seeded timing generator, and each step is checked against the same draws replayed from the seed.
 * Drift along the direction and the wind icon are checked separately.
 */
#include "location.h"

#include <gtest/gtest.h>

#include <cmath>

#include "libtest.h"
#include "objbase.h"
#include "timing.h"

namespace {

auto* const g_env = testing::AddGlobalTestEnvironment(new testsupport::LibEnvironment);

TEST(LocationRatings, ArrowsPerRating)
{
    struct Case {
        int16_t index;
        int8_t value;
        int16_t count;
        int16_t picture;
        int16_t x0, x1, y;
    };
    // Ratings 0..2 put the first arrow at x 32 and a second at 21; ratings 3..5 put it at 96 and
    // then 107. Rows are 37 apart: 31, 68, 105. The count is the value's magnitude, and zero,
    // magnitudes above 2 or an index outside 0..5 give none.
    const Case cases[] = {
        {0, -2, 2, LOCATION_ARROW_DOWN, 32, 21, 31},   // ratings 1..3 grow leftwards from x + 22
        {1, 1, 1, LOCATION_ARROW_UP, 32, 0, 68},
        {2, 2, 2, LOCATION_ARROW_UP, 32, 21, 105},
        {3, 2, 2, LOCATION_ARROW_UP, 96, 107, 31},     // ratings 4..6 grow rightwards from x
        {4, -1, 1, LOCATION_ARROW_DOWN, 96, 0, 68},
        {5, -2, 2, LOCATION_ARROW_DOWN, 96, 107, 105},
        {0, 0, 0, 0, 0, 0, 0},
        {3, 3, 0, 0, 0, 0, 0},                          // more than two: none
        {4, -3, 0, 0, 0, 0, 0},
        {5, -128, 0, 0, 0, 0, 0},
        {6, 1, 0, 0, 0, 0, 0},                          // no seventh rating
        {-1, 1, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "rating " << c.index << " value " << int(c.value));
        LOCATION_ARROW arrows[LOCATION_MAX_ARROWS] = {};
        ASSERT_EQ(c.count, LocationRatingArrows(c.index, c.value, arrows));
        if (c.count >= 1) {
            EXPECT_EQ(c.picture, arrows[0].picture);
            EXPECT_EQ(c.x0, arrows[0].x);
            EXPECT_EQ(c.y, arrows[0].y);
        }
        if (c.count == 2) {
            EXPECT_EQ(c.picture, arrows[1].picture);
            EXPECT_EQ(c.x1, arrows[1].x);
            EXPECT_EQ(c.y, arrows[1].y);
        }
    }
}

TEST(Wind, ChangesFollowTheDrawsOfASeededGenerator)
{
    InitDirectionTables();
    for (uint32_t seed : {1u, 7u, 12345u}) {
        SCOPED_TRACE(seed);
        // The draws the wind will see, taken from the same seed.
        TIMING_Randomize(seed);
        int32_t draws[400];
        // Replaying the generator from the same seed lets the expected outcome of every
        // WIND_Change be worked out from these draws.
        for (int32_t& d : draws) d = TIMING_RandomRange(50, 0);

        TIMING_Randomize(seed);
        WIND wind(0, 0, 0, 0, 1.0f);
        int next = 0;
        int changes = 0;
        for (int step = 0; step < 150; ++step) {
            const int16_t before = wind.direction;
            const int16_t speedBefore = wind.speed;
            const int32_t r = draws[next++];
            const int16_t changed = WIND_Change(&wind);
            int turn = 0;
            // The first draw picks the turn: below 6 gives +3, 6..14 gives +1, 15..24 gives -1 and
            // 25..33 gives -3. Anything higher leaves the wind unchanged and takes no second draw.
            if (r < 6) turn = 3;
            else if (r < 15) turn = 1;
            else if (r < 25) turn = -1;
            else if (r <= 33) turn = -3;
            if (turn == 0) {
                EXPECT_EQ(0, changed);
                EXPECT_EQ(before, wind.direction);
                EXPECT_EQ(speedBefore, wind.speed);
                continue;
            }
            ++changes;
            EXPECT_EQ(1, changed);
            // Adding 16 keeps the value non-negative: direction 1 turned by -3 gives (1 - 3 + 16)
            // % 16 = 14.
            EXPECT_EQ((before + turn + 16) % 16, wind.direction);
            // A turn takes a second draw for the speed: 15 below 36, otherwise 0. The icon is 57
            // when calm, else 41 plus the direction.
            EXPECT_EQ(draws[next++] < 36 ? 15 : 0, wind.speed);
            EXPECT_EQ(wind.speed == 0 ? 57 : 41 + wind.direction, WIND_GetIcon(wind));
        }
        EXPECT_GT(changes, 50);  // about two in three draws turn the wind
    }
}

TEST(Wind, DriftAndIcon)
{
    InitDirectionTables();
    // Speed 15 scaled by 0.5 drifts 7.5 along the direction: on x while east, on y once turned to
    // 8, south, whose icon is 41 + 8 = 49.
    WIND wind(0, 0, 4, 15, 0.5f);  // east
    EXPECT_NEAR(7.5f, wind.DriftX(), 1e-5);
    EXPECT_NEAR(0.0f, wind.DriftY(), 1e-5);
    wind.direction = 8;            // south
    EXPECT_NEAR(7.5f, wind.DriftY(), 1e-5);
    EXPECT_EQ(49, WIND_GetIcon(wind));
    wind.speed = 0;
    for (int16_t d = 0; d < 16; ++d) {
        wind.direction = d;
        EXPECT_EQ(57, WIND_GetIcon(wind));
        EXPECT_EQ(0.0f, wind.DriftX());
    }
}

} // namespace
