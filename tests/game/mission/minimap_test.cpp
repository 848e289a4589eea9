/*
 * Checks the minimap class UMAP against a real 640 x 480, 16-bit draw screen. Each test builds a
 * minimap over a 96 x 96 area, draws it and reads the screen's pixels back. The fixture makes two
 * players with known colours and places units by map pixel. Each 48-pixel cell becomes a 3 x 3
 * dot, so a cell's dot starts at three times its cell number. Clicks are observed through the
 * field hook centerViewOn, which Centre records, and Exit is checked to switch both drawing and
 * clicking off until Init.
 */
#include "minimap.h"

#include <gtest/gtest.h>

#include <vector>

#include "fieldhook.h"
#include "gamefeld.h"
#include "gfxobj16.h"
#include "gfxsys.h"
#include "gfxtest.h"
#include "globdata.h"
#include "libtest.h"
#include "objbase.h"
#include "skplayer.h"
#include "unit.h"
#include "unitlist.h"
#include "unitview.h"

namespace {

// Registered during static initialisation; gtest takes ownership of the environment and runs its
// set-up before any test here.
auto* const g_env = testing::AddGlobalTestEnvironment(new testsupport::LibEnvironment);

// The in-game screen's placement: the 96 x 96 area starts at screen point (517, 27).
constexpr int16_t kX = 494, kY = 0, kDx = 23, kDy = 27;
// Area offsets and click points in the tests are measured from this corner.
constexpr int kAx = kX + kDx, kAy = kY + kDy;
constexpr uint16_t kBack = 0x001F, kFrame = 0x07E0;
// Player colours by index; each differs from kBack, kFrame and the cleared 0, so a pixel shows
// which of them was drawn there.
constexpr uint16_t kColour[2] = {0xF800, 0x3333};

// The last position passed to the hook and the number of calls; they are reset to -1 and 0 before
// a click, so a missing call shows.
int32_t g_centreX, g_centreY, g_centred;
void Centre(int32_t px, int32_t py)
{
    g_centreX = px;
    g_centreY = py;
    ++g_centred;
}

// GlobalData and data.playerCtrl point at members of this fixture, so they are set in SetUp and
// cleared in TearDown before those members go.
class MinimapTest : public testing::Test {
protected:
    void SetUp() override
    {
        InitDirectionTables();
        sys = GFXSYS_Init(nullptr, 640, 480, 16, GFXSYS_INIT_DOUBLEBUFFER);
        ASSERT_NE(nullptr, sys);
        ASSERT_NE(nullptr, sys->drawScreen);
        // Cleared to 0, so any pixel the minimap does not touch reads 0; the tests use this to
        // prove that nothing was drawn.
        sys->drawScreen->Clear(0);
        // The minimap's background is filled with kBack, so a drawn area pixel without a dot or
        // outline reads kBack.
        ASSERT_EQ(0, background.Create(0, 0, 96, 96, GFXSYS_MEM_SYSTEM));
        background.Clear(kBack);
        // The frame picture is 140 x 130 and drawn from (kX, kY), so it reaches outside the 96 x
        // 96 area; being one colour, it can be spotted anywhere.
        ASSERT_EQ(0, frame.Create(0, 0, 140, 130, GFXSYS_MEM_SYSTEM));
        frame.Clear(kFrame);
        GlobalData = &data;
        data.playerCtrl = &players;
        // Player i gets index i and kColour[i], so a dot's colour tells its owner.
        for (int16_t i = 0; i < 2; ++i) {
            SK_PLAYER* p = new SK_PLAYER;
            p->SetIndex(uint16_t(i));
            p->SetColour(kColour[i]);
            players.Add(p);
        }
        FieldHooks = FIELD_HOOKS();
        // Only centerViewOn is set on fresh hooks, so a click reaches Centre.
        FieldHooks.centerViewOn = Centre;
        g_centreX = g_centreY = -1;
        g_centred = 0;
    }
    void TearDown() override
    {
        // Hooks and GlobalData are cleared first, so nothing left for the next test points at this
        // fixture's members.
        FieldHooks = FIELD_HOOKS();
        GlobalData = nullptr;
        // The players and their units go before the display.
        for (int16_t i = 0; i < SKPLAYER_SLOTS; ++i) players.DeletePlayer(players.GetPlayer(i));
        background.Free();
        frame.Free();
        GFXSYS_Remove(sys);
    }

    // A unit of the player whose view stands at the map pixel; with a field object when onField.
    UNIT* Make(int16_t player, int32_t px, int32_t py, bool onField = true)
    {
        // Only the type is set; the other fields keep the record's own defaults.
        MISSION_UNIT_RECORD rec;
        rec.type = 1;
        SK_PLAYER* owner = players.GetPlayer(player);
        UNIT* unit = NewUnit(owner, rec);
        EXPECT_NE(nullptr, unit);
        if (!unit) return nullptr;
        // Linked into the owner's unit list, which is where the drawn dots come from.
        owner->GetUnitList()->Units().Link(unit);
        // The view's position is the unit's map pixel; a dot lands at that pixel / 48 * 3, so
        // pixel 1488 gives cell 31 and dot column 93.
        GROUND_OBJECT* view = new GROUND_OBJECT(0, 0);
        view->game_obj = unit;
        view->PlaceAt(px, py);
        unit->SetView(view);
        if (onField) {
            // A unit gets a dot only with this field object; without it, the unit is skipped.
            FIELD_OBJ* fo = new FIELD_OBJ(1, -1, -1);
            fo->owner = unit;
            unit->SetFieldObject(fo);
        }
        return unit;
    }
    // Cells are 48 pixels, so cell (31, 31) is pixel (1488, 1488).
    UNIT* MakeAtCell(int16_t player, int16_t cx, int16_t cy) { return Make(player, cx * 48, cy * 48); }

    uint16_t Area(const std::vector<uint16_t>& screen, int x, int y)
    {
        // Row-major index into the 640-wide screen, shifted to the area's corner: Area(s, 0, 0) is
        // element 27 * 640 + 517.
        return screen[static_cast<size_t>(kAy + y) * 640 + static_cast<size_t>(kAx + x)];
    }
    std::vector<uint16_t> Screen() { return testsupport::SurfacePixels(*sys->drawScreen); }

    GfxSystem* sys = nullptr;
    GFXOBJ16_SURFACE background;
    GFXOBJ16_SURFACE frame;
    GLOBALDATA_BASE data;
    PLAYER_CTRL players;
};

TEST_F(MinimapTest, SetUpShowsAndExitSwitchesOff)
{
    UMAP map(sys->drawScreen, &background, &frame, kX, kY, 96, 96, kDx, kDy);
    ASSERT_TRUE(map.IsInitialised());
    EXPECT_EQ(1, map.IsShown());
    ASSERT_NE(nullptr, map.GetSurface());
    EXPECT_EQ(96, map.GetSurface()->width);
    EXPECT_EQ(0, map.GetSurface()->x);
    // Exit drops the surface as well as the shown flag; every later draw and click does nothing
    // until Init.
    map.Exit();
    EXPECT_FALSE(map.IsInitialised());
    EXPECT_EQ(0, map.IsShown());
    EXPECT_EQ(nullptr, map.GetSurface());
    // Init brings it back.
    EXPECT_EQ(0, map.Init(sys->drawScreen, &background, kX, kY, 96, 96, kDx, kDy));
    EXPECT_EQ(1, map.IsShown());
    EXPECT_EQ(0, map.Init(sys->drawScreen, &background, kX, kY, 96, 96, kDx, kDy));  // again: no leak (ASan)
}

TEST_F(MinimapTest, NoSurfaceLeavesItUninitialisedAndSilent)
{
    // A zero-sized area gives no surface, so the map stays uninitialised and must leave the screen
    // at 0 and the hook uncalled.
    UMAP map(sys->drawScreen, &background, &frame, kX, kY, 0, 0, kDx, kDy);
    EXPECT_FALSE(map.IsInitialised());
    EXPECT_EQ(0, map.IsShown());
    map.DrawAll(0, 0);
    const std::vector<uint16_t> screen = Screen();
    EXPECT_EQ(0, screen[kX]);
    EXPECT_EQ(0, Area(screen, 0, 0));
    EXPECT_EQ(0, map.Click(kAx + 1, kAy + 1));
    EXPECT_EQ(0, g_centred);
}

TEST_F(MinimapTest, DotOfTheLastCellAndOnlyForUnitsOnTheField)
{
    MakeAtCell(0, 31, 31);
    MakeAtCell(0, 0, 0);
    // Cell 40 would put the dot at column 120, past the 96-pixel area.
    Make(1, 40 * 48, 5 * 48);             // beyond the field's right edge: no dot
    Make(1, 10 * 48, 10 * 48, false);     // no field object (an air unit still arriving): no dot
    UMAP map(sys->drawScreen, &background, &frame, kX, kY, 96, 96, kDx, kDy);
    map.DrawContents(20, 20);             // the view rectangle far from the dots
    const std::vector<uint16_t> screen = Screen();
    // Cell 31 covers 93..95 and cell 0 covers 0..2 on both axes; the checks just outside each dot
    // pin its 3-pixel size.
    for (int dy = 0; dy < 3; ++dy)
        for (int dx = 0; dx < 3; ++dx) {
            EXPECT_EQ(kColour[0], Area(screen, 93 + dx, 93 + dy)) << dx << "," << dy;
            EXPECT_EQ(kColour[0], Area(screen, dx, dy)) << dx << "," << dy;
        }
    EXPECT_EQ(kBack, Area(screen, 92, 93));
    EXPECT_EQ(kBack, Area(screen, 93, 92));
    EXPECT_EQ(kBack, Area(screen, 3, 0));
    // Cell 10 of the unit without a field object would start at 30; background there shows it was
    // skipped.
    EXPECT_EQ(kBack, Area(screen, 30, 30));
    EXPECT_EQ(kBack, Area(screen, 31, 31));
    // Nothing drawn past the area.
    EXPECT_EQ(0, screen[static_cast<size_t>(kAy + 96) * 640 + kAx + 93]);
    EXPECT_EQ(0, screen[static_cast<size_t>(kAy + 93) * 640 + kAx + 96]);
}

TEST_F(MinimapTest, SelectedUnitAndLaterPlayersOverdraw)
{
    UNIT* first = MakeAtCell(0, 5, 6);
    UNIT* chosen = MakeAtCell(0, 7, 8);
    MakeAtCell(1, 5, 6);                  // player 1 after player 0: its dot wins
    // The selected unit is drawn in UMAP_SELECTED_COLOUR instead of its owner's colour.
    players.GetPlayer(0)->GetUnitList()->SetSelected(chosen);
    (void)first;
    UMAP map(sys->drawScreen, &background, &frame, kX, kY, 96, 96, kDx, kDy);
    map.DrawContents(20, 20);
    const std::vector<uint16_t> screen = Screen();
    // Cell (5, 6) maps to dot pixels 15..17 x 18..20 and cell (7, 8) to 21..23 x 24..26; the far
    // corner of each is checked.
    EXPECT_EQ(kColour[1], Area(screen, 15, 18));
    EXPECT_EQ(kColour[1], Area(screen, 17, 20));
    EXPECT_EQ(UMAP_SELECTED_COLOUR, Area(screen, 21, 24));
    EXPECT_EQ(UMAP_SELECTED_COLOUR, Area(screen, 23, 26));
}

TEST_F(MinimapTest, ViewRectangleForTheFirstTile)
{
    struct Case {
        int16_t tileX, tileY;
        int x, y;
    };
    // The cases fit (tile * 64 / 48) * 3 with integer division: tile 14 gives 896 / 48 = 18 cells,
    // so 54, and tile 15 gives 20 cells, so 60.
    const Case cases[] = {
        {14, 15, 54, 60},
        {0, 0, 0, 0},
        {1, 2, 3, 6},      // 64 / 48 = 1 cell; 128 / 48 = 2 cells
        {3, 3, 12, 12},
    };
    UMAP map(sys->drawScreen, &background, &frame, kX, kY, 96, 96, kDx, kDy);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "tile " << c.tileX << "," << c.tileY);
        EXPECT_EQ(c.x, UMAP::ViewRectOf(c.tileX));
        EXPECT_EQ(c.y, UMAP::ViewRectOf(c.tileY));
        sys->drawScreen->Clear(0);
        map.DrawContents(c.tileX, c.tileY);
        const std::vector<uint16_t> screen = Screen();
        // Outline corners of the 30 x 27 rectangle, nothing just outside, inside unfilled.
        EXPECT_EQ(UMAP_VIEW_COLOUR, Area(screen, c.x, c.y));
        EXPECT_EQ(UMAP_VIEW_COLOUR, Area(screen, c.x + 29, c.y));
        EXPECT_EQ(UMAP_VIEW_COLOUR, Area(screen, c.x, c.y + 26));
        EXPECT_EQ(UMAP_VIEW_COLOUR, Area(screen, c.x + 29, c.y + 26));
        EXPECT_EQ(kBack, Area(screen, c.x + 30, c.y));
        EXPECT_EQ(kBack, Area(screen, c.x, c.y + 27));
        EXPECT_EQ(kBack, Area(screen, c.x + 1, c.y + 1));
        EXPECT_EQ(kBack, Area(screen, c.x + 15, c.y + 13));
    }
}

TEST_F(MinimapTest, DrawAllPutsTheFrameBehindAndKeepsColourZeroTransparent)
{
    // A black hole in the background lets the frame show through.
    RECTANGLE hole(40, 40, 4, 4);
    // Colour 0 in the background is skipped when drawn, so (41, 41) in the 40..43 hole shows the
    // frame and (44, 41) shows kBack.
    background.FillRect(hole, 0);
    UMAP map(sys->drawScreen, &background, &frame, kX, kY, 96, 96, kDx, kDy);
    map.DrawAll(20, 20);
    std::vector<uint16_t> screen = Screen();
    // kY is 0, so screen[kX] is pixel (494, 0), the frame's top-left outside the area.
    EXPECT_EQ(kFrame, screen[kX]);                                         // frame's top-left
    EXPECT_EQ(kFrame, screen[static_cast<size_t>(kAy - 1) * 640 + kAx]);   // just above the area
    EXPECT_EQ(kBack, Area(screen, 0, 0));
    EXPECT_EQ(kFrame, Area(screen, 41, 41));
    EXPECT_EQ(kBack, Area(screen, 44, 41));

    // DrawContents leaves the frame alone.
    sys->drawScreen->Clear(0);
    map.DrawContents(20, 20);
    screen = Screen();
    EXPECT_EQ(0, screen[kX]);
    EXPECT_EQ(kBack, Area(screen, 0, 0));

    // Switched off: nothing at all.
    map.Exit();
    sys->drawScreen->Clear(0);
    map.DrawAll(20, 20);
    map.DrawContents(20, 20);
    map.Draw();
    screen = Screen();
    EXPECT_EQ(0, screen[kX]);
    EXPECT_EQ(0, Area(screen, 0, 0));
}

TEST_F(MinimapTest, BaseDrawHasNoDots)
{
    MakeAtCell(0, 0, 0);
    // The base class draws the background but no dots and no frame picture.
    UMAP_FRAME base(sys->drawScreen, &background, kX, kY, 96, 96, kDx, kDy);
    ASSERT_TRUE(base.IsInitialised());
    base.Draw();
    std::vector<uint16_t> screen = Screen();
    EXPECT_EQ(kBack, Area(screen, 0, 0));
    EXPECT_EQ(0, screen[kX]);  // no frame picture in the base
    // Through the base's Draw the derived dots are drawn.
    UMAP map(sys->drawScreen, &background, &frame, kX, kY, 96, 96, kDx, kDy);
    // The call through the base reference reaches UMAP's drawing, so Draw is virtual.
    static_cast<UMAP_FRAME&>(map).Draw();
    screen = Screen();
    EXPECT_EQ(kColour[0], Area(screen, 0, 0));
}

TEST_F(MinimapTest, ClickCentresOnTheCellsTopLeftPixel)
{
    struct Case {
        int x, y;
        int16_t result;
        int32_t px, py;
    };
    // A click at area offset (x, y) centres on cell (x / 3, y / 3) times 48: (95, 0) gives cell
    // 31, pixel 1488, and (4, 5) gives cell (1, 1), pixel (48, 48). Offsets 96 and -1 fall
    // outside, return 0 and call nothing.
    const Case cases[] = {
        {95, 0, 1, 1488, 0},
        {0, 95, 1, 0, 1488},
        {0, 0, 1, 0, 0},
        {4, 5, 1, 48, 48},
        {96, 0, 0, -1, -1},
        {0, 96, 0, -1, -1},
        {-1, 10, 0, -1, -1},
        {10, -1, 0, -1, -1},
    };
    UMAP map(sys->drawScreen, &background, &frame, kX, kY, 96, 96, kDx, kDy);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "offset " << c.x << "," << c.y);
        g_centreX = g_centreY = -1;
        g_centred = 0;
        EXPECT_EQ(c.result, map.Click(int16_t(kAx + c.x), int16_t(kAy + c.y)));
        EXPECT_EQ(c.result, g_centred);
        EXPECT_EQ(c.px, g_centreX);
        EXPECT_EQ(c.py, g_centreY);
    }
    // Without the hook a hit still answers 1.
    FieldHooks.centerViewOn = nullptr;
    EXPECT_EQ(1, map.Click(kAx + 10, kAy + 10));
    FieldHooks.centerViewOn = Centre;
    // After Exit, a click inside the area is ignored and the hook stays uncalled.
    map.Exit();
    g_centred = 0;
    EXPECT_EQ(0, map.Click(kAx + 10, kAy + 10));
    EXPECT_EQ(0, g_centred);
}

} // namespace
