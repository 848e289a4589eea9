/*
 * Exercises MAP and MAP_BASE against a real 16-bit surface. The fixture writes a part library in
 * which every 64x64 part is painted with values derived from its own index, then builds a 14x12
 * map over it. The tests then check tile scrolling, edge clamping, cell indexing, missing parts,
 * map file round trips and library errors. Each pixel encodes both the part number and its quarter
 * of the tile, so a tile drawn from the wrong cell, or shifted by half a tile, reads back a
 * different value. SetUp builds in dependency order: surfaces, the view over them, the library
 * file, the map on that view, and last the object controller, with GlobalData pointing at the
 * fixture's global so redraw flags can be read back.
 */
#include "map.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "blmem.h"
#include "display.h"
#include "fcflib.h"
#include "fcfwrite.h"
#include "gfxobj16.h"
#include "gfxsys.h"
#include "gfxtest.h"
#include "globdata.h"
#include "libtest.h"
#include "objbase.h"
#include "objctrl.h"
#include "testsupport.h"
#include "womview.h"

namespace {
testing::Environment* const g_env = testing::AddGlobalTestEnvironment(new testsupport::LibEnvironment);

// With 64-pixel tiles the 640x576 tiles surface shows 10x9 cells of this 14x12 map, so tile scroll
// reaches at most 4 across and 3 down, the edges EdgesStopTheFineOffset uses.
enum : int16_t { W = 14, H = 12 };

// Part p's pixels: 4 p + 1 + the quarter of the tile (so a misplaced tile shows).
int g_part = 0;
// The callback gets only coordinates, so the part number comes through g_part. Example: part 16's
// top-left quarter reads 65 and its bottom-right quarter reads 68. Every value is at least 1.
uint16_t PartPixel(int x, int y) { return uint16_t(g_part * 4 + 1 + (x >= 32) + 2 * (y >= 32)); }

class MapTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Start from an empty log, so that tests checking Logged see only their own messages.
        testsupport::ClearLog();
        plat::SetDisplay555(false);
        GFXSYS_Flag565 = 1;
        sys = GFXSYS_Init(nullptr, 640, 480, 16, GFXSYS_INIT_DOUBLEBUFFER);
        ASSERT_NE(nullptr, sys);
        // The tiles surface holds exactly 10x9 tiles of 64 pixels, the grid ExpectTilesMatchScroll
        // samples.
        ASSERT_EQ(0, tiles.Create(0, 0, 640, 576, GFXSYS_MEM_SYSTEM));
        ASSERT_EQ(0, screen.Create(0, 0, 640, 480, GFXSYS_MEM_SYSTEM));
        ASSERT_EQ(0, sprite.Create(0, 0, 16, 16, GFXSYS_MEM_SYSTEM));
        view = new WOM_VIEW_GFX(sys, 4, 0, 0, 640, 576, &screen, &tiles);
        ASSERT_TRUE(view->IsOk());
        // The view rect's x and y are later expected to follow the map's fine offset.
        view->SetViewRect(64, 64, 480, 428);

        std::vector<std::string> parts;
        // One 64x64 part per map cell, 168 in all. g_part is the loop counter itself, so PartPixel
        // sees each part's number while GroBytes paints it.
        for (g_part = 0; g_part < W * H; ++g_part) parts.push_back(testsupport::GroBytes(64, 64, 0, 0, PartPixel));
        std::vector<FCF_BLOCK> blocks;
        // The blocks point into the strings held by parts, so parts must outlive the write below.
        for (const std::string& p : parts) blocks.push_back({p.data(), uint32_t(p.size())});
        libName = dir.file("parts.bcf");
        ASSERT_EQ(0, FCF_WriteBCF(libName.c_str(), blocks.data(), int32_t(blocks.size())));

        // The map begins at tile scroll (2,1), which every row of the scroll table starts from.
        map = new MAP(view, W, H, 2, 1);
        ASSERT_TRUE(map->IsInitialised());
        ASSERT_EQ(0, map->LoadPartLib(libName.c_str()));
        map->SetTarget(&tiles);
        // Each cell gets its own index as part, so cell (c,r) shows part r*14+c. The tests below
        // rely on this numbering.
        map->SetDefaultParts();
        map->SetOffset(64, 64);

        GlobalData = &global;
        ctrl = new OBJ_CTRL(view, map);
        global.objCtrl = ctrl;
    }
    void TearDown() override
    {
        GlobalData = nullptr;
        // Teardown runs in reverse of SetUp: the controller before the map it was given, the map
        // before its view, and the view before the surfaces and the system.
        delete ctrl;
        delete map;
        delete view;
        tiles.Free();
        screen.Free();
        sprite.Free();
        GFXSYS_Remove(sys);
    }
    // Every drawn tile holds the part of the cell it stands for (four samples per tile).
    void ExpectTilesMatchScroll(const char* what)
    {
        ASSERT_TRUE(tiles.BeginDraw());
        int wrong = 0;
        // Tile (c,r) on the surface should show the cell at the current tile scroll plus (c,r).
        for (int r = 0; r < 9; ++r)
            for (int c = 0; c < 10; ++c) {
                const int part = map->GetCellAt(int16_t(map->GetTileScrollX() + c), int16_t(map->GetTileScrollY() + r)).part;
                // The four corners each lie in a different quarter, so they also catch a tile
                // drawn shifted or with its quarters swapped.
                const int samples[4][2] = {{0, 0}, {63, 0}, {0, 63}, {63, 63}};
                for (int s = 0; s < 4; ++s) {
                    const uint16_t got = tiles.ReadPixel(int16_t(64 * c + samples[s][0]), int16_t(64 * r + samples[s][1]));
                    const uint16_t want = uint16_t(part * 4 + 1 + (samples[s][0] >= 32) + 2 * (samples[s][1] >= 32));
                    // Only the first four mismatches are reported in detail; wrong still counts
                    // them all for the final check.
                    if (got != want && ++wrong < 5) ADD_FAILURE() << what << ": tile " << c << "," << r << " reads " << got << " not " << want;
                }
            }
        tiles.EndDraw();
        EXPECT_EQ(0, wrong) << what;
    }

    testsupport::TempDir dir;
    std::string libName;
    GfxSystem* sys = nullptr;
    GFXOBJ16_SURFACE tiles, screen, sprite;
    WOM_VIEW_GFX* view = nullptr;
    MAP* map = nullptr;
    OBJ_CTRL* ctrl = nullptr;
    GLOBALDATA_BASE global;
};

TEST_F(MapTest, ScrollTableWithTileSteps)
{
    map->DrawVisible();
    ExpectTilesMatchScroll("initial");
    // A 16x16 sprite at (400,300) in the controller gives a VOD whose movement can be followed
    // across tile steps.
    OBJ_BASE* o = new OBJ_BASE;
    o->SetGfxObj(&sprite);
    o->PlaceAt(400, 300);
    ctrl->GetList()->Append(o);
    ctrl->CheckVisible(o);
    ASSERT_NE(nullptr, o->GetVOD());

    // Worked example, first row: fine x 128 plus 8 is 136, past 128. Tile scroll x goes from 2 to
    // 3, fine x drops by one tile to 72, and the VOD moves 64 the other way. Second row: 0 minus 8
    // gives tile 1 and fine 56. The fifth row stays inside 0..128 and changes no tile.
    struct Step {
        int16_t fineX, fineY;  // before the call
        int16_t dx, dy;
        int16_t scrollX, scrollY, newFineX, newFineY;  // after it
        int16_t vodDX, vodDY;
    } steps[] = {
        {128, 64, 8, 0, 3, 1, 72, 64, -64, 0},
        {0, 64, -8, 0, 1, 1, 56, 64, 64, 0},
        {64, 128, 0, 8, 2, 2, 64, 72, 0, -64},
        {64, 0, 0, -8, 2, 0, 64, 56, 0, 64},
        {64, 64, 8, -8, 2, 1, 72, 56, 0, 0},     // no step
        {128, 128, 8, 8, 3, 2, 72, 72, -64, -64}, // both axes at once
    };
    for (const Step& s : steps) {
        // Only the fine offset is set here; tile scroll is still (2,1).
        map->SetOffset(s.fineX, s.fineY);
        const int16_t vodX = o->GetVOD()->GetX(), vodY = o->GetVOD()->GetY();
        // Clearing the flags first means REDRAW_VODS afterwards shows this Scroll set it.
        global.redraw.ResetFlags();
        map->Scroll(&tiles, s.dx, s.dy);
        const std::string what = "step " + std::to_string(s.dx) + "," + std::to_string(s.dy) + " from " +
                                 std::to_string(s.fineX) + "," + std::to_string(s.fineY);
        EXPECT_EQ(s.scrollX, map->GetTileScrollX()) << what;
        EXPECT_EQ(s.scrollY, map->GetTileScrollY()) << what;
        EXPECT_EQ(s.newFineX, map->GetFineX()) << what;
        EXPECT_EQ(s.newFineY, map->GetFineY()) << what;
        EXPECT_EQ(vodX + s.vodDX, o->GetVOD()->GetX()) << what;
        EXPECT_EQ(vodY + s.vodDY, o->GetVOD()->GetY()) << what;
        EXPECT_EQ(s.newFineX, view->GetViewRect().x) << what;
        EXPECT_EQ(s.newFineY, view->GetViewRect().y) << what;
        EXPECT_TRUE(global.redraw.TestFlags(REDRAW_VODS)) << what;
        ExpectTilesMatchScroll(what.c_str());
        // Back to the start for the next row.
        map->SetTileScroll(2, 1);
        // Redraw and re-place every VOD, so the next row's expected VOD deltas start from the
        // (2,1) picture.
        map->DrawVisible();
        ctrl->RepositionAll();
    }
}

TEST_F(MapTest, EdgesStopTheFineOffset)
{
    // At tile scroll 0, or at the last scroll (4 across, 3 down), the fine offset is clamped to
    // 0..128 instead of stepping a tile. changed is whether Scroll set REDRAW_VODS, which happens
    // only when the offset moved: 4 minus 8 clamps to 0 and counts, while 0 minus 8 stays at 0 and
    // does not.
    struct Case {
        int16_t scrollX, scrollY, fineX, fineY, dx, dy, newFineX, newFineY;
        bool changed;
    } cases[] = {
        {2, 0, 64, 0, 0, -8, 64, 0, false},     // top edge
        {2, 0, 64, 4, 0, -8, 64, 0, true},      // top edge, not below 0
        {2, 3, 64, 124, 0, 8, 64, 128, true},   // bottom edge, not above 128
        {2, 3, 64, 128, 0, 8, 64, 128, false},
        {0, 1, 0, 64, -8, 0, 0, 64, false},     // left edge
        {4, 1, 128, 64, 8, 0, 128, 64, false},  // right edge
        {4, 1, 124, 64, 8, 0, 128, 64, true},
        {2, 1, 64, 64, 0, 0, 64, 64, false},
    };
    for (const Case& c : cases) {
        // Each case sets both scroll and offset, so no case depends on the one before.
        map->SetTileScroll(c.scrollX, c.scrollY);
        map->SetOffset(c.fineX, c.fineY);
        global.redraw.ResetFlags();
        map->Scroll(&tiles, c.dx, c.dy);
        EXPECT_EQ(c.newFineX, map->GetFineX());
        EXPECT_EQ(c.newFineY, map->GetFineY());
        EXPECT_EQ(c.scrollX, map->GetTileScrollX());
        EXPECT_EQ(c.scrollY, map->GetTileScrollY());
        EXPECT_EQ(c.changed, global.redraw.TestFlags(REDRAW_VODS) != 0);
    }
}

TEST_F(MapTest, CellsAndPixels)
{
    // A bare 5x4 MAP_BASE with 20 cells.
    MAP_BASE fresh(5, 4, 0, 0);
    for (int32_t i = 0; i < fresh.GetCellCount(); ++i) EXPECT_EQ(0, fresh.GetCell(i).part);  // zeroed
    fresh.SetCell(1, 1, MAP_CELL{7, 8, 9});
    fresh.SetCell(5, 3, MAP_CELL{1, 1, 1});  // index 20: outside, ignored
    EXPECT_EQ(7, fresh.GetCellAt(1, 1).part);
    // Cell 0 gets a value no other cell has, which shows that indices 20 and -1 both read back
    // cell 0.
    fresh.SetCell(0, 0, MAP_CELL{3, 3, 3});
    EXPECT_EQ(3, fresh.GetCell(20).part);  // the first cell outside the grid
    EXPECT_EQ(3, fresh.GetCell(-1).part);

    struct Case {
        int32_t x, y, index;
    } cases[] = {{0, 256, 0}, {-10, 0, 0}, {64, 64, 6}, {319, 255, 19}, {320, 0, 5}, {-70, 70, 4}};
    for (const Case& c : cases) EXPECT_EQ(c.index, fresh.CellIndexAtPixel(c.x, c.y)) << c.x << "," << c.y;

    // The fixture's map sits at tile scroll (2,1) with fine offset (64,64); the expected sums keep
    // those terms visible.
    EXPECT_EQ(100 - 7 + 64 + 128, map->ScreenToMapX(100));
    EXPECT_EQ(10 - 7 + 64 + 64, map->ScreenToMapY(10));
    EXPECT_EQ(3, map->GetTileX());
    // 14 cells of 64 pixels make 896, and the limit adds 128 to that.
    EXPECT_EQ(W * 64 + 128, map->GetRightLimit());
}

TEST_F(MapTest, PartsTheLibraryLacksAreNotDrawn)
{
    map->DrawVisible();
    // Part 168 is one past the library's last part, 167, and 0xFFFF is far past it.
    map->SetCell(2, 1, MAP_CELL{uint16_t(W * H), 0, 0});
    map->SetCell(3, 1, MAP_CELL{0xFFFF, 0, 0});
    // With tile scroll (2,1), cells (2,1) and (3,1) are the tiles at (0,0) and (64,0) on the
    // surface.
    map->DrawVisible();
    ASSERT_TRUE(tiles.BeginDraw());
    // They still show default parts 16 and 17, whose top-left pixels read 65 and 69.
    EXPECT_EQ(uint16_t((2 + W) * 4 + 1), tiles.ReadPixel(0, 0));  // the old picture stays
    EXPECT_EQ(uint16_t((3 + W) * 4 + 1), tiles.ReadPixel(64, 0));
    tiles.EndDraw();
}

TEST_F(MapTest, MapFileLoadSaveAndSize)
{
    map->SetCell(0, 0, MAP_CELL{0x1234, 0x5678, 0x9ABCDEF0u});
    const std::string name = dir.file("test.map");
    // Save writes 8 bytes per cell and nothing else, so 168 cells make 1344 bytes.
    ASSERT_EQ(0, map->Save(name.c_str()));
    const std::string bytes = testsupport::ReadFile(name);
    ASSERT_EQ(size_t(W * H * 8), bytes.size());
    // Each cell is stored little-endian: part in two bytes, part2 in two, then the last field in
    // four.
    EXPECT_EQ(std::string("\x34\x12\x78\x56\xF0\xDE\xBC\x9A", 8), bytes.substr(0, 8));

    MAP_BASE other(W, H, 0, 0);
    ASSERT_EQ(0, other.Load(name.c_str()));
    EXPECT_EQ(0x5678, other.GetCell(0).part2);
    // Cell 5 keeps its default part 5, because Save wrote the whole grid.
    EXPECT_EQ(5u, other.GetCell(5).part);

    // A file 8 bytes short, a file 8 bytes long and an empty file must each fail without touching
    // the cells; kept still holds its default part 1 afterwards.
    for (const std::string& wrong : {bytes.substr(0, bytes.size() - 8), bytes + std::string(8, '\0'), std::string()}) {
        MAP_BASE kept(W, H, 0, 0);
        kept.SetDefaultParts();
        testsupport::WriteFile(name, wrong);
        testsupport::ClearLog();
        EXPECT_EQ(-1, kept.Load(name.c_str())) << wrong.size();
        EXPECT_TRUE(testsupport::Logged(LOG_ERROR, "MAP_BASE::Load: Load map failed."));
        EXPECT_EQ(1, kept.GetCell(1).part);
    }
}

TEST_F(MapTest, LoadNumberedUsesTwoDigits)
{
    char old[1024];
    ASSERT_NE(nullptr, getcwd(old, sizeof(old)));
    // LoadNumbered looks up its file relative to the working directory, so the test moves into the
    // temp dir and moves back at the end.
    ASSERT_EQ(0, chdir(dir.path().c_str()));
    ASSERT_EQ(0, mkdir("map", 0755));
    std::string bytes(size_t(W * H * 8), '\0');
    bytes[0] = 42;
    // Number 7 is stored as 07, two zero-padded digits under map/.
    testsupport::WriteFile(dir.file("map/07.map"), bytes);
    MAP_BASE numbered(W, H, 0, 0);
    EXPECT_EQ(0, numbered.LoadNumbered(7));
    EXPECT_EQ(42, numbered.GetCell(0).part);
    // There is no map/08.map, so loading 8 fails.
    EXPECT_EQ(-1, numbered.LoadNumbered(8));
    ASSERT_EQ(0, chdir(old));
}

TEST_F(MapTest, PartLibraryErrors)
{
    MAP_BASE m(4, 4, 0, 0);
    testsupport::ClearLog();
    // A missing library returns -1, logs an error and leaves no library set.
    EXPECT_EQ(-1, m.LoadPartLib(dir.file("none.bcf").c_str()));
    EXPECT_TRUE(testsupport::Logged(LOG_ERROR, "MAP_BASE::LoadPartLib: Cannot load library."));
    EXPECT_EQ(nullptr, m.GetPartLib());
    // A library the caller set stays the caller's.
    FCFLIB_GFXOBJ* own = new FCFLIB_GFXOBJ;
    {
        MAP_BASE borrower(4, 4, 0, 0);
        borrower.SetPartLib(own);
    }
    // own is still usable after borrower is gone, and the caller deletes it.
    EXPECT_EQ(0, own->GetCapacity());
    delete own;
}
} // namespace
