/*
 * Checks the location screen and the wind. LocationRatingArrows turns each of six ratings into up
 * to two arrows at fixed panel spots, and a LOCATION is built from a record and an effect row. The
 * panel fixture draws into a real 16-bit 640×480 screen with a picture library of plain coloured
 * squares. The colour read at a pixel then shows which picture landed there. The wind tests replay
 * a seeded random generator to predict each turn of WIND_Change, and check drift and icon for a
 * few set winds.
 */
#include "location.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "fcflib.h"
#include "gamegfx.h"
#include "gfxobj16.h"
#include "gfxsys.h"
#include "gfxtest.h"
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
    // Ratings 0 to 2 start at x 32 and step 11 to the left; ratings 3 to 5 start at x 96 and step
    // 11 to the right. Rows sit at y 31, 68 and 105, and the count equals the size of the value:
    // negative values give down arrows, positive ones give up arrows. Zero, values beyond ±2 and
    // indexes outside 0 to 5 give no arrows.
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

LOCATION_RECORD Record(int16_t x, int16_t y, int16_t picture)
{
    LOCATION_RECORD r;
    r.x = x;
    r.y = y;
    // Rating 0 (-2) and rating 3 (+2) draw two arrows each; rating 4 (+3) is out of range and
    // draws none.
    r.status = LOCATION_GROUP_A;
    r.pictureOffset = picture;
    r.mission = 7;
    r.value = 5;
    r.ratings[0] = -2;
    r.ratings[3] = 2;
    r.ratings[4] = 3;   // too many: none
    return r;
}

TEST(Location, PlacedClickableInItsWholeBox)
{
    InitDirectionTables();
    LOCATION_RECORD record = Record(120, 300, 12);
    const EFFECT_ENTRY* row = GetEffectDesc(48);
    LOCATION loc(-3, &record, nullptr, row, nullptr, 120, 300);
    EXPECT_EQ(120, loc.GetX());
    EXPECT_EQ(300, loc.GetY());
    EXPECT_EQ(88, loc.GetWidth());
    EXPECT_EQ(86, loc.GetHeight());
    EXPECT_NE(0u, loc.GetState() & OBJ_CLICKABLE);
    // The tag -3 is widened with its sign to 0xFFFFFFFD.
    EXPECT_EQ(0xFFFFFFFDu, loc.GetTag());  // widened with its sign
    EXPECT_EQ(uint32_t(LOCATION_GROUP_A), loc.GetStatus());
    EXPECT_EQ(7, loc.GetMission());
    EXPECT_EQ(5, loc.GetRecordValue());
    EXPECT_EQ(12, loc.GetPictureOffset());

    // Picture offsets 13 and -1 are rejected where 12 was accepted: the location is not clickable,
    // is not placed, and Init returns -1.
    for (int16_t bad : {int16_t(13), int16_t(-1)}) {
        LOCATION_RECORD wrong = Record(50, 60, bad);
        LOCATION other(1, &wrong, nullptr, row, nullptr, 50, 60);
        EXPECT_EQ(0u, other.GetState() & OBJ_CLICKABLE);
        EXPECT_NE(50, other.GetX());
        EXPECT_EQ(-1, other.Init(1, &wrong, nullptr));
    }
}

class LocationPanelTest : public testing::Test {
protected:
    void SetUp() override
    {
        InitDirectionTables();
        sys = GFXSYS_Init(nullptr, 640, 480, 16, GFXSYS_INIT_DOUBLEBUFFER);
        ASSERT_NE(nullptr, sys);
        ASSERT_NE(nullptr, sys->drawScreen);
        sys->drawScreen->Clear(0);
        // The library does not own its pictures; the pictures vector does, so TearDown clears the
        // library before the squares are freed.
        ASSERT_EQ(0, static_cast<PTRARY&>(library).Init(260, 0));  // not owning: the test frees them
        Keep(LOCATION_ARROW_DOWN, Square(kDown, 6));
        Keep(LOCATION_ARROW_UP, Square(kUp, 6));
        // Each digit is coloured 0x0100 plus its value, so one pixel read shows which digit was
        // drawn.
        for (int32_t d = 0; d < 10; ++d) Keep(LOCATION_DIGITS + d, Square(static_cast<uint16_t>(0x0100 + d), 4));
        // Side 0 returns an uncreated surface, which the next line creates at full panel size.
        background = Square(kBack, 0);
        ASSERT_EQ(0, background->Create(0, 0, LOCATION_PANEL_W, LOCATION_PANEL_H, GFXSYS_MEM_SYSTEM));
        background->Clear(kBack);
    }
    void TearDown() override
    {
        delete background;
        library.Clear();
        pictures.clear();
        GFXSYS_Remove(sys);
    }
    void Keep(int32_t index, GFXOBJ16_SURFACE* picture)
    {
        pictures.emplace_back(picture);
        ASSERT_EQ(0, library.SetAt(index, picture));
    }
    static GFXOBJ16_SURFACE* Square(uint16_t colour, uint16_t side)
    {
        auto* p = new GFXOBJ16_SURFACE;
        if (side) {
            EXPECT_EQ(0, p->Create(0, 0, side, side, GFXSYS_MEM_SYSTEM));
            p->Clear(colour);
        }
        return p;
    }
    uint16_t ScreenAt(int x, int y)
    {
        const std::vector<uint16_t> pixels = testsupport::SurfacePixels(*sys->drawScreen);
        // The screen copy is row-major and 640 pixels wide; it is taken afresh on every call.
        return pixels[static_cast<size_t>(y) * 640 + static_cast<size_t>(x)];
    }

    static constexpr uint16_t kDown = 0xF800, kUp = 0x07E0, kBack = 0x001F;
    GfxSystem* sys = nullptr;
    FCFLIB_GFXOBJ library;
    std::vector<std::unique_ptr<GFXOBJ16_SURFACE>> pictures;
    GFXOBJ16_SURFACE* background = nullptr;
};

TEST_F(LocationPanelTest, RatingArrowsAndValue)
{
    LOCATION_RECORD record = Record(10, 10, 0);
    LOCATION loc(0, &record, &library, GetEffectDesc(48), nullptr, 10, 10);
    loc.DrawInfo(&library, background, nullptr, 1);
    const int px = LOCATION_PANEL_X, py = LOCATION_PANEL_Y;
    // Rating 1 (-2): down arrows at x + 22 and x + 11 of row (10, 31).
    EXPECT_EQ(kDown, ScreenAt(px + 32, py + 31));
    EXPECT_EQ(kDown, ScreenAt(px + 21, py + 31));
    // The 6-pixel arrows sit 11 apart, so x + 10 lies left of the second arrow and shows
    // background.
    EXPECT_EQ(kBack, ScreenAt(px + 10, py + 31));
    // Rating 4 (+2): up arrows at x and x + 11 of row (96, 31).
    EXPECT_EQ(kUp, ScreenAt(px + 96, py + 31));
    EXPECT_EQ(kUp, ScreenAt(px + 107, py + 31));
    EXPECT_EQ(kBack, ScreenAt(px + 118, py + 31));
    // Rating 5 (+3): nothing.
    EXPECT_EQ(kBack, ScreenAt(px + 96, py + 68));
    // The value 5 as two digits "05" at (588, 140).
    EXPECT_EQ(0x0100, ScreenAt(588, 140));
    EXPECT_EQ(0x0105, ScreenAt(588 + 5, 140));

    // Without showing the value: no arrows and "00".
    sys->drawScreen->Clear(0);
    // With the show flag at 0 no arrows are drawn and the value is shown as "00".
    loc.DrawInfo(&library, background, nullptr, 0);
    EXPECT_EQ(kBack, ScreenAt(px + 32, py + 31));
    EXPECT_EQ(0x0100, ScreenAt(588 + 5, 140));
}

TEST_F(LocationPanelTest, FramePictureOrMissionMap)
{
    LOCATION_RECORD record = Record(10, 10, 0);
    LOCATION loc(0, &record, &library, GetEffectDesc(48), nullptr, 10, 10);
    loc.SetMissionMap(Square(0x7777, 8));
    loc.DrawInfo(&library, background, nullptr, 1);
    // With no frame the mission map is drawn at (511, 26).
    EXPECT_EQ(0x7777, ScreenAt(511, 26));
    GFXOBJ16_SURFACE* frame = Square(0x3333, 8);
    sys->drawScreen->Clear(0);
    loc.DrawInfo(&library, background, frame, 1);
    EXPECT_EQ(0x3333, ScreenAt(506, 19));
    // Under a frame the map is left out, so the map's far corner shows the cleared screen, and the
    // 8-pixel frame from x 506 does not reach x 518.
    EXPECT_EQ(0, ScreenAt(511 + 7, 26 + 7));  // the map is not drawn under a frame
    delete frame;
}

TEST(Wind, ChangesFollowTheDrawsOfASeededGenerator)
{
    InitDirectionTables();
    for (uint32_t seed : {1u, 7u, 12345u}) {
        SCOPED_TRACE(seed);
        // The draws the wind will see, taken from the same seed.
        TIMING_Randomize(seed);
        int32_t draws[400];
        // The same seed is replayed below, so the wind draws exactly these values in order.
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
            // One draw per step picks the turn: below 6 turns +3, below 15 +1, below 25 -1, up to
            // 33 -3, and anything else changes nothing and takes no second draw.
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
            EXPECT_EQ((before + turn + 16) % 16, wind.direction);
            // A turn takes a second draw for speed: below 36 gives 15, anything else 0. The icon
            // is then 57 when calm, else 41 plus the direction.
            EXPECT_EQ(draws[next++] < 36 ? 15 : 0, wind.speed);
            EXPECT_EQ(wind.speed == 0 ? 57 : 41 + wind.direction, WIND_GetIcon(wind));
        }
        // 34 of the 50 values turn the wind, so 150 steps should give well over 50 changes.
        EXPECT_GT(changes, 50);  // about two in three draws turn the wind
    }
}

TEST(Wind, DriftAndIcon)
{
    InitDirectionTables();
    WIND wind(0, 0, 4, 15, 0.5f);  // east
    // Drift is speed times the factor along the direction: 15 × 0.5 = 7.5 east on x, and the same
    // on y once the wind blows south.
    EXPECT_NEAR(7.5f, wind.DriftX(), 1e-5);
    EXPECT_NEAR(0.0f, wind.DriftY(), 1e-5);
    wind.direction = 8;            // south
    EXPECT_NEAR(7.5f, wind.DriftY(), 1e-5);
    // Icon 41 + 8 = 49 for south.
    EXPECT_EQ(49, WIND_GetIcon(wind));
    wind.speed = 0;
    // With speed 0 every direction shows icon 57 and drifts nothing.
    for (int16_t d = 0; d < 16; ++d) {
        wind.direction = d;
        EXPECT_EQ(57, WIND_GetIcon(wind));
        EXPECT_EQ(0.0f, wind.DriftX());
    }
}

} // namespace
