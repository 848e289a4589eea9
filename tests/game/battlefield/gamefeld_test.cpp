/*
 * Exercises the battlefield grid, in two parts. The first part covers neighbour lookup, pixel and
 * cell arithmetic, cell reservation, object placement (multi-cell objects included), the reach,
 * radius and path searches with their marks and remaining movement, and saving and loading the
 * terrain file. The second part rebuilds the searches as plain code in PlainField. It then runs
 * random sequences of searches and outside writes on both, and requires the same lists, the same
 * mark and remaining value on every cell, and the same final neighbour array. Each list a search
 * returns holds -1 in slot 0 where the start would be.
 */
#include "gamefeld.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "blmem.h"
#include "libtest.h"
#include "objbase.h"
#include "testsupport.h"

namespace {
// Registers the shared library environment for every test in this file.
testing::Environment* const g_env = testing::AddGlobalTestEnvironment(new testsupport::LibEnvironment);

// ROUGH and REACH share the value 2: ROUGH is a terrain bit and REACH a mark bit, and the two live
// in different cell fields. VISIT is the mark the path search uses for the cells it has queued.
enum : uint32_t { GROUND = 1, ROUGH = 2, REACH = 2, VISIT = 8 };

// Cost 10 for terrain bit 0, 15 for bit 1, 10 for the rest.
const int8_t kCosts[16] = {10, 15, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10};

class GamefeldTest : public testing::Test {
protected:
    // The walker may enter only cells whose terrain has GROUND or ROUGH set.
    GamefeldTest() : field(1024, 32, 32), walker(1, -1, -1) { walker.terrainMask = GROUND | ROUGH; }
    void SetUp() override
    {
        ASSERT_TRUE(field.IsInitialised());
        // Every cell starts as plain ground at cost 10, so tests change only the cells that matter
        // to them.
        for (int32_t i = 0; i < field.GetCellCount(); ++i) field.CellAt(i)->terrain = GROUND;
    }
    // Copies a list's slots in order, the -1 slots included, so whole paths can be compared.
    static std::vector<int32_t> Entries(const MAPPOS_LIST* list)
    {
        std::vector<int32_t> out;
        for (int32_t i = 0; i < list->GetSize(); ++i) out.push_back(list->GetAt(i));
        return out;
    }
    // Reports whether any cell still holds one of the bits; used to check that searches leave no
    // VISIT marks.
    bool AnyMark(uint32_t bits)
    {
        for (int32_t i = 0; i < field.GetCellCount(); ++i)
            if (field.CellAt(i)->mark & bits) return true;
        return false;
    }
    // Cells are numbered row by row, x + 32·y on this field, so Cell(3, 1) is 35.
    int32_t Cell(int x, int y) const { return field.CellIndex(int16_t(x), int16_t(y)); }

    GAMEFELD_BASE field;
    FIELD_OBJ walker;
};

// Neighbours come in the order up-left, up, up-right, left, right, down-left, down, down-right,
// with -1 for each one outside the field. An index outside the field gives all -1. Cell 0
// therefore has only right (1), down (32) and down-right (33).
TEST_F(GamefeldTest, NeighboursAtCornersAreMinusOneOutside)
{
    struct Case {
        int32_t index;
        std::vector<int16_t> expected;
    } cases[] = {
        {0, {-1, -1, -1, -1, 1, -1, 32, 33}},
        {31, {-1, -1, -1, 30, -1, 62, 63, -1}},
        {1023, {990, 991, -1, 1022, -1, -1, -1, -1}},
        {33, {0, 1, 2, 32, 34, 64, 65, 66}},
        {-1, {-1, -1, -1, -1, -1, -1, -1, -1}},
    };
    for (const Case& c : cases) {
        field.GetNeighbours(c.index);
        std::vector<int16_t> got(field.GetNeighbourArray(), field.GetNeighbourArray() + 8);
        EXPECT_EQ(c.expected, got) << "cell " << c.index;
    }
}

TEST_F(GamefeldTest, CellArithmetic)
{
    // 1536 pixels over 32 cells gives 48 pixels a cell, so (47, 48) falls in column 0, row 1,
    // which is cell 32.
    EXPECT_EQ(32, field.PixelToCell(47, 48, 1536, 1536));
    EXPECT_EQ(1023, field.PixelToCell(1535, 1535, 1536, 1536));
    // A map narrower than the field in pixels has no cells (instead of a division by zero).
    EXPECT_EQ(-1, field.PixelToCell(5, 5, 16, 16));
    // Distance is the larger of |dx| and |dy|: from (-2, 0) to (3, 4) the spans are 5 and 4,
    // giving 5.
    EXPECT_EQ(3, field.CellDistance(0, Cell(3, 1)));
    EXPECT_EQ(5, GAMEFELD_BASE::Distance(-2, 0, 3, 4));
    EXPECT_EQ(nullptr, field.GetCell(1024));
    EXPECT_EQ(nullptr, field.GetCell(-1));
    EXPECT_FALSE(field.IsCellReserved(-1));
    // A reserved cell stays reserved until FreeCell; -1 is never reserved.
    field.ReserveCell(5);
    EXPECT_TRUE(field.IsCellReserved(5));
    field.FreeCell(5);
    EXPECT_FALSE(field.IsCellReserved(5));
}

// Sides up to 128 are accepted; a side of 129 is refused with a logged error, and so is a side of
// 0. At 128 the largest squared distance a path key can hold is 127² + 127² = 32258, below the
// 32767 key of the plain path search's end node, while a side of 129 allows 2·128² = 32768.
TEST(GamefeldInit, SidesWhosePathKeysWouldOverflowAreRefused)
{
    GAMEFELD_BASE big(16, 128, 128);
    EXPECT_TRUE(big.IsInitialised());
    testsupport::ClearLog();
    GAMEFELD_BASE wide(16, 129, 1);
    EXPECT_FALSE(wide.IsInitialised());
    EXPECT_TRUE(testsupport::Logged(LOG_ERROR, "GAMEFELD_BASE::Init"));
    GAMEFELD_BASE empty(16, 0, 5);
    EXPECT_FALSE(empty.IsInitialised());
}

// PlaceObjectNear tries the given cell first and then its neighbours in neighbour order. It
// returns the cell it used, or -1 when all are taken or the cell is off the field; in that case
// the object's position stays -1.
TEST_F(GamefeldTest, PlaceObjectNearInACornerTriesOnlyTheNeighboursInside)
{
    FIELD_OBJ blockers[4] = {{1, -1, -1}, {1, -1, -1}, {1, -1, -1}, {1, -1, -1}};
    FIELD_OBJ newcomer(1, -1, -1);
    EXPECT_EQ(0, field.PlaceObjectNear(&blockers[0], 0));
    EXPECT_EQ(0, blockers[0].position.x);
    // Cell 0 taken: neighbour order gives 1, then 32, then 33.
    EXPECT_EQ(1, field.PlaceObjectNear(&blockers[1], 0));
    EXPECT_EQ(32, field.PlaceObjectNear(&blockers[2], 0));
    EXPECT_EQ(33, field.PlaceObjectNear(&blockers[3], 0));
    EXPECT_EQ(-1, field.PlaceObjectNear(&newcomer, 0));
    EXPECT_EQ(-1, newcomer.position.x);
    EXPECT_EQ(-1, field.PlaceObjectNear(&newcomer, 1024));

    FIELD_OBJ a(1, -1, -1), b(1, -1, -1);
    EXPECT_EQ(1023, field.PlaceObjectNear(&a, 1023));
    // In corner 1023 the first neighbour inside the field is up-left, cell 990.
    EXPECT_EQ(990, field.PlaceObjectNear(&b, 1023));
}

// The record's offsets 1, 32 and 33 are right, down and down-right on a 32-wide field, so the unit
// at (5, 5) also covers (6, 5), (5, 6) and (6, 6).
TEST_F(GamefeldTest, MultiCellObjectsClaimAndReleaseOnlyTheirOwnCells)
{
    GAME_OBJ ownerA(GAME_OBJ::KIND_UNIT), ownerB(GAME_OBJ::KIND_UNIT);
    FIELD_RECORD record = {GROUND, 1, 0, FIELDOBJ_MULTICELL, {1, 32, 33, 0, 0, 0, 0, 0}};
    FIELD_OBJ big, small(1, -1, -1);
    big.Init(record, -1, -1, &ownerA);
    small.owner = &ownerB;

    // Because small holds (6, 5) first, big does not overwrite it, and that cell keeps owner B.
    field.PlaceObject(&small, Cell(6, 5));  // one of big's extra cells, taken first
    field.PlaceObject(&big, Cell(5, 5));
    EXPECT_EQ(&ownerA, field.GetObjectAtXY(5, 5));
    EXPECT_EQ(&ownerB, field.GetObjectAtXY(6, 5));
    EXPECT_EQ(&ownerA, field.GetObjectAtXY(5, 6));
    EXPECT_EQ(&ownerA, field.GetObjectAtXY(6, 6));

    // Moving clears every cell the object held, not only the main one.
    field.MoveObjectTo(&big, 10, 10);
    EXPECT_EQ(nullptr, field.GetObjectAtXY(5, 5));
    EXPECT_EQ(nullptr, field.GetObjectAtXY(5, 6));
    EXPECT_EQ(nullptr, field.GetObjectAtXY(6, 6));
    EXPECT_EQ(&ownerB, field.GetObjectAtXY(6, 5));
    EXPECT_EQ(&ownerA, field.GetObjectAtXY(11, 11));
    EXPECT_EQ(10, big.position.x);

    // Removing leaves a neighbour that stands on one of the offsets alone.
    field.MoveObjectTo(&small, 11, 10);
    field.RemoveObject(&small);
    field.PlaceObject(&small, Cell(11, 10));
    field.RemoveObject(&big);
    EXPECT_EQ(&ownerB, field.GetObjectAtXY(11, 10));
    EXPECT_EQ(nullptr, field.GetObjectAtXY(10, 10));
    EXPECT_EQ(nullptr, field.GetObjectAtXY(10, 11));
    EXPECT_EQ(-1, big.position.x);
    EXPECT_EQ(-1, big.position.y);

    // Not on the field: nothing happens.
    field.MoveObjectTo(&big, 1, 1);
    EXPECT_EQ(nullptr, field.GetObjectAtXY(1, 1));
}

// The start gets range × 10 points, and each ground step costs 10, so a ring at distance d keeps
// 30 - 10d. Range 3 reaches the 7 × 7 block less the start, 48 cells. The start is left out of the
// list and loses its mark.
TEST_F(GamefeldTest, ReachAreaRingsKeepTheirRemainingMovement)
{
    const int32_t start = Cell(10, 10);
    MAPPOS_LIST* list = field.ReachArea(&walker, start, 3, REACH, 1, kCosts);
    ASSERT_NE(nullptr, list);
    EXPECT_EQ(48, list->Count());
    EXPECT_FALSE(list->Contains(start));
    EXPECT_FALSE(field.CellAt(start)->mark & REACH);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const int d = GAMEFELD_BASE::Distance(int16_t(x), int16_t(y), 10, 10);
            const GAMEFELD_CELL* c = field.GetCellAt(int16_t(x), int16_t(y));
            if (d >= 1 && d <= 3) {
                EXPECT_TRUE(c->mark & REACH) << x << "," << y;
                EXPECT_EQ(30 - 10 * d, c->remaining) << x << "," << y;
            } else if (d > 3) {
                EXPECT_FALSE(c->mark & REACH) << x << "," << y;
            }
        }
    delete list;

    // Excluded cells are never entered; keep 0 leaves only the marks.
    field.CellAt(Cell(11, 10))->mark |= GAMEFELD_EXCLUDED;
    // With keep 0 the result is null but the marks stay: the excluded east neighbour is unmarked
    // while the west one is marked. Range 0 also gives null.
    EXPECT_EQ(nullptr, field.ReachArea(&walker, start, 1, REACH, 0, kCosts));
    EXPECT_FALSE(field.CellAt(Cell(11, 10))->mark & REACH);
    EXPECT_TRUE(field.CellAt(Cell(9, 10))->mark & REACH);
    EXPECT_EQ(nullptr, field.ReachArea(&walker, start, 0, REACH, 1, kCosts));
}

// Cell index 0 is a real entry and is counted even though slot 0 of the list holds -1: the 3 × 3
// block around (1, 1) less its centre is 8 cells.
TEST_F(GamefeldTest, ReachAreaIncludesCellZero)
{
    MAPPOS_LIST* list = field.ReachArea(&walker, Cell(1, 1), 1, REACH, 1, kCosts);
    ASSERT_NE(nullptr, list);
    EXPECT_EQ(8, list->Count());
    EXPECT_TRUE(list->Contains(0));
    EXPECT_TRUE(field.CellAt(0)->mark & REACH);
    delete list;
}

TEST_F(GamefeldTest, CostFifteenCellNeedsTwoPointsAndPassesNothingOn)
{
    // A corridor along row 0: only its cells can be entered; (1, 0) is rough ground.
    for (int32_t i = 0; i < field.GetCellCount(); ++i) field.CellAt(i)->terrain = 0x100;
    for (int x = 0; x < 6; ++x) field.GetCellAt(int16_t(x), 0)->terrain = GROUND;
    field.GetCellAt(1, 0)->terrain = ROUGH;
    struct Case {
        int32_t range;
        bool roughIn;
        int32_t roughLeft;
        bool nextIn;
    } cases[] = {{1, false, 0, false}, {2, true, 5, false}, {3, true, 15, true}};
    for (const Case& c : cases) {
        MAPPOS_LIST* list = field.ReachArea(&walker, 0, c.range, REACH, 1, kCosts);
        ASSERT_NE(nullptr, list) << c.range;
        EXPECT_EQ(c.roughIn, list->Contains(1)) << c.range;
        if (c.roughIn) {
            EXPECT_EQ(c.roughLeft, field.CellAt(1)->remaining) << c.range;
        }
        EXPECT_EQ(c.nextIn, list->Contains(2)) << c.range;
        delete list;
    }
}

// Terrain 0x10000 matches the mask but has no bit from 0 to 15, so cost entry 0 (10) applies;
// range 1's 10 points are all used up on entry.
TEST_F(GamefeldTest, TerrainBitsAboveFifteenDoNotSelectACost)
{
    walker.terrainMask = 0x10000;
    field.GetCellAt(11, 10)->terrain = 0x10000;
    MAPPOS_LIST* list = field.ReachArea(&walker, Cell(10, 10), 1, REACH, 1, kCosts);
    ASSERT_NE(nullptr, list);
    EXPECT_EQ(1, list->Count());
    EXPECT_EQ(0, field.GetCellAt(11, 10)->remaining);  // cost of entry 0
    delete list;
}

TEST_F(GamefeldTest, AreaInRadiusAndMarkArea)
{
    // Radius 2 from corner 0 covers columns and rows 0 to 2.
    MAPPOS_LIST* list = field.AreaInRadius(0, 2, 4, 1);
    ASSERT_NE(nullptr, list);
    EXPECT_EQ(8, list->Count());  // the 3 x 3 corner block less the start
    EXPECT_EQ(-1, list->GetAt(0));
    delete list;
    // Radius 0 gives no list.
    EXPECT_EQ(nullptr, field.AreaInRadius(0, 0, 4, 1));

    // With last argument 0 the ring around (5, 5) gets GAMEFELD_AREAFLAG and the centre does not;
    // with 1 the flag is gone from (4, 4) again.
    list = field.MarkArea(Cell(5, 5), 1, 0);
    ASSERT_NE(nullptr, list);
    EXPECT_TRUE(field.GetCellAt(4, 4)->flags & GAMEFELD_AREAFLAG);
    EXPECT_FALSE(field.GetCellAt(5, 5)->flags & GAMEFELD_AREAFLAG);
    delete list;
    list = field.MarkArea(Cell(5, 5), 1, 1);
    ASSERT_NE(nullptr, list);
    EXPECT_FALSE(field.GetCellAt(4, 4)->flags & GAMEFELD_AREAFLAG);
    delete list;
}

TEST_F(GamefeldTest, CollectCellsFreeOrOccupied)
{
    FIELD_OBJ a(1, -1, -1);
    field.PlaceObject(&a, 0);
    field.CellAt(1)->mark |= GAMEFELD_EXCLUDED;
    // The occupied search finds only cell 0. The free search gives 1022 cells: all 1024 less
    // occupied cell 0 and excluded cell 1.
    MAPPOS_LIST* occupied = field.CollectCells(4, 1, 1, 0);
    ASSERT_NE(nullptr, occupied);
    EXPECT_EQ(std::vector<int32_t>{0}, Entries(occupied));
    delete occupied;
    MAPPOS_LIST* free = field.CollectCells(4, 1, 0, 0);
    ASSERT_NE(nullptr, free);
    EXPECT_EQ(1022, free->Count());
    EXPECT_FALSE(free->Contains(0));
    EXPECT_FALSE(free->Contains(1));
    delete free;
}

TEST_F(GamefeldTest, FindPathCases)
{
    // The reach marks the area but unmarks the start, so the test marks (3, 3) again by hand so it
    // can take part in paths.
    ASSERT_EQ(nullptr, field.ReachArea(&walker, Cell(3, 3), 5, REACH, 0, kCosts));
    field.CellAt(Cell(3, 3))->mark |= REACH;
    struct Case {
        int32_t start, goal;
        std::vector<int32_t> expected;
    } cases[] = {
        {Cell(3, 3), Cell(4, 3), {-1, Cell(4, 3)}},
        {Cell(3, 3), Cell(3, 3), {Cell(3, 3)}},
        {Cell(2, 2), 0, {-1, Cell(1, 1), 0}},
        {0, Cell(2, 2), {-1, Cell(1, 1), Cell(2, 2)}},
        {Cell(3, 3), Cell(7, 3), {-1, Cell(4, 3), Cell(5, 3), Cell(6, 3), Cell(7, 3)}},
    };
    for (const Case& c : cases) {
        MAPPOS_LIST* path = field.FindPath(&walker, c.start, c.goal, REACH, VISIT);
        ASSERT_NE(nullptr, path) << c.start << " -> " << c.goal;
        EXPECT_EQ(c.expected, Entries(path)) << c.start << " -> " << c.goal;
        EXPECT_FALSE(AnyMark(VISIT));
        delete path;
    }
}

// (20, 20) is outside the range-2 reach, so the search runs out of cells and returns null. Its
// VISIT marks are cleared, but REACH marks are not. A start or goal off the field also gives null.
TEST_F(GamefeldTest, FindPathToAnUnreachableGoalClearsItsMarks)
{
    ASSERT_EQ(nullptr, field.ReachArea(&walker, Cell(3, 3), 2, REACH, 0, kCosts));
    EXPECT_EQ(nullptr, field.FindPath(&walker, Cell(3, 3), Cell(20, 20), REACH, VISIT));
    EXPECT_FALSE(AnyMark(VISIT));
    EXPECT_TRUE(field.GetCellAt(5, 5)->mark & REACH);  // the caller's marks stay
    EXPECT_EQ(nullptr, field.FindPath(&walker, -1, 3, REACH, VISIT));
    EXPECT_EQ(nullptr, field.FindPath(&walker, 3, 1024, REACH, VISIT));
}

TEST_F(GamefeldTest, FieldFileRoundTripAndShortFile)
{
    testsupport::TempDir dir;
    // Each cell's four bytes are equal (cell 3 is 0x03030303), so every byte of a cell's word
    // holds its index.
    for (int32_t i = 0; i < field.GetCellCount(); ++i) field.CellAt(i)->terrain = uint32_t(i) * 0x01010101u;
    const std::string name = dir.file("mis001.map");
    ASSERT_EQ(0, field.SaveGamefeld(name.c_str()));
    const std::string bytes = testsupport::ReadFile(name);
    // 1024 cells at 4 bytes each.
    ASSERT_EQ(4096u, bytes.size());
    EXPECT_EQ(char(3), bytes[12]);  // little-endian words

    GAMEFELD_BASE other(16, 32, 32);
    // A longer file is fine: the rest is not used.
    testsupport::WriteFile(name, bytes + "extra");
    // Only the first 4096 bytes are read; the appended text is ignored.
    ASSERT_EQ(0, other.LoadGamefeld(name.c_str()));
    for (int32_t i = 0; i < other.GetCellCount(); ++i) ASSERT_EQ(uint32_t(i) * 0x01010101u, other.CellAt(i)->terrain);

    testsupport::ClearLog();
    testsupport::WriteFile(name, bytes.substr(0, 4095));
    GAMEFELD_BASE fresh(16, 32, 32);
    // A file one byte short is refused with a logged error, and the field stays as it was, so cell
    // 1023 keeps terrain 0.
    EXPECT_EQ(-1, fresh.LoadGamefeld(name.c_str()));
    EXPECT_TRUE(testsupport::Logged(LOG_ERROR, "GAMEFELD_BASE::LoadGamefeld: Cannot load file."));
    EXPECT_EQ(0u, fresh.CellAt(1023)->terrain);
    EXPECT_EQ(-1, fresh.LoadGamefeld(dir.file("missing.map").c_str()));
}

// ---- the searches beside their plain forms ------------------------------------------------------

// The area and path searches as plain code over a copy of the cells: whole-field clears before
// each search, the path's open nodes in a list kept sorted by walking it (each new node before
// the first one of equal or larger key). The field's searches must give the same lists, marks
// and remaining movement, and visit the path nodes in the same order (every station must find
// the same path).
struct PlainField {
    // The same sides as the field under test, and a copy of its cells, kept in step by every test
    // write.
    int32_t width, height;
    std::vector<GAMEFELD_CELL> cells;
    // The field's neighbour array: what the last cell a search expanded leaves there.
    std::vector<int16_t> lastNeighbours = std::vector<int16_t>(8, -1);

    int32_t Count() const { return width * height; }
    bool IsCell(int32_t i) const { return i >= 0 && i < Count(); }
    // Uses the same order and -1 rule as the field's neighbour array, and records each result so
    // the final array can be compared after a search.
    void Neighbours(int32_t x, int32_t y, int32_t out[8])
    {
        static const int dx[8] = {-1, 0, 1, -1, 1, -1, 0, 1}, dy[8] = {-1, -1, -1, 0, 0, 1, 1, 1};
        for (int k = 0; k < 8; ++k) {
            const int nx = x + dx[k], ny = y + dy[k];
            out[k] = (nx < 0 || ny < 0 || nx >= width || ny >= height) ? -1 : nx + ny * width;
            lastNeighbours[size_t(k)] = int16_t(out[k]);
        }
    }
    void ClearMark(uint32_t bits)
    {
        for (GAMEFELD_CELL& c : cells) c.mark &= ~bits;
    }
    // Takes the lowest terrain bit from 0 to 15 as the cost index. When none is set the index is
    // 0; bit 8 (0x100) gives index 8.
    static int CostIndex(uint32_t terrain)
    {
        for (int b = 0; b < 16; ++b)
            if (terrain & (1u << b)) return b;
        return 0;
    }

    // Expands in rings: each pass takes the cells the previous pass added. A cell is entered once,
    // with the remaining points of the first parent to reach it, even if a later parent would
    // leave more. Costs may be negative, which raises the remaining points.
    std::optional<std::vector<int32_t>> ReachArea(uint32_t terrainMask, int32_t start, int32_t range, uint32_t mark,
                                                  int16_t keep, const int8_t* costs)
    {
        if (range < 1 || !IsCell(start)) return std::nullopt;
        // Range 130 is cut to 128, so the start gets 1280 points.
        if (range > 128) range = 128;
        ClearMark(mark);
        // The mark is cleared on every cell, and every remaining value is zeroed, so stale values
        // from earlier searches or writes are gone after any search that gets past the checks.
        for (GAMEFELD_CELL& c : cells) c.remaining = 0;
        cells[start].mark |= mark;
        cells[start].remaining = range * 10;
        std::vector<int32_t> list = {start};
        // The current ring is list[ringBegin, ringEnd).
        size_t ringBegin = 0, ringEnd = 1;
        for (int32_t pass = 0; pass < range; ++pass) {
            for (size_t i = ringBegin; i < ringEnd; ++i) {
                const int32_t current = list[i];
                int32_t n8[8];
                Neighbours(current % width, current / width, n8);
                for (int32_t n : n8) {
                    if (n < 0) continue;
                    GAMEFELD_CELL& c = cells[n];
                    // A cell is skipped if it is already marked, has no terrain bit in the mask,
                    // or is excluded.
                    if ((c.mark & mark) || !(c.terrain & terrainMask) || (c.mark & GAMEFELD_EXCLUDED)) continue;
                    // left may come out negative; such a cell is left unmarked, and a later
                    // neighbour with more points may still enter it.
                    const int32_t left = cells[current].remaining - costs[CostIndex(c.terrain)];
                    if (left < 0) continue;
                    list.push_back(n);
                    c.mark |= mark;
                    c.remaining = left;
                }
            }
            ringBegin = ringEnd;
            ringEnd = list.size();
        }
        // The start drops out of the result and loses its mark, but it keeps its range × 10
        // remaining points.
        list[0] = -1;
        cells[start].mark &= ~mark;
        // Keep 0 still leaves the marks and the remaining points in place.
        if (!keep) return std::nullopt;
        return list;
    }

    // Has the same ring walk as ReachArea, but without terrain or cost checks, and it leaves
    // remaining untouched.
    std::optional<std::vector<int32_t>> AreaInRadius(int32_t start, int32_t radius, uint32_t mark, int16_t keep)
    {
        if (radius < 1 || !IsCell(start)) return std::nullopt;
        ClearMark(mark);
        cells[start].mark |= mark;
        std::vector<int32_t> list = {start};
        size_t ringBegin = 0, ringEnd = 1;
        for (int32_t pass = 0; pass < radius; ++pass) {
            for (size_t i = ringBegin; i < ringEnd; ++i) {
                int32_t n8[8];
                Neighbours(list[i] % width, list[i] / width, n8);
                for (int32_t n : n8) {
                    if (n < 0 || (cells[n].mark & mark) || (cells[n].mark & GAMEFELD_EXCLUDED)) continue;
                    list.push_back(n);
                    cells[n].mark |= mark;
                }
            }
            ringBegin = ringEnd;
            ringEnd = list.size();
        }
        list[0] = -1;
        cells[start].mark &= ~mark;
        if (!keep) return std::nullopt;
        return list;
    }

    // The search is best-first over a linked list of nodes keyed by squared distance to the goal.
    // Node 0 heads the list, node 2 ends it with key 32767, and node 1 is the start. Each step
    // moves current one node along. New nodes go after current, before the first node of equal or
    // larger key, so the next node taken is the unexpanded one with the smallest key, and among
    // equal keys the newest comes first.
    std::optional<std::vector<int32_t>> FindPath(int32_t start, int32_t goal, uint32_t allowed, uint32_t visit)
    {
        if (!IsCell(start) || !IsCell(goal)) return std::nullopt;
        struct Node {
            int32_t x, y, key, parent, prev, next;
        };
        std::vector<Node> nodes(GAMEFELD_KNOTEN);
        const int32_t gx = goal % width, gy = goal / width;
        nodes[0] = {0, 0, 0, 0, 0, 1};
        nodes[1] = {start % width, start / width, 0, 1, 0, 2};
        nodes[2] = {0, 0, 32767, 0, 1, 0};
        int32_t freeNode = 3;
        ClearMark(visit);
        int32_t current = 0;
        for (;;) {
            current = nodes[current].next;
            // Reaching the end node means no queued cell is left, so the search fails and clears
            // its visits.
            if (current == 0 || current == 2) {
                ClearMark(visit);
                return std::nullopt;
            }
            if (nodes[current].x == gx && nodes[current].y == gy) break;
            int32_t n8[8];
            Neighbours(nodes[current].x, nodes[current].y, n8);
            for (int32_t n : n8) {
                // Only cells with an allowed mark and no visit mark are queued, and each is queued
                // once.
                if (n < 0 || !(cells[n].mark & allowed) || (cells[n].mark & visit)) continue;
                // When the GAMEFELD_KNOTEN node pool is used up, the search gives up rather than
                // return a partial path.
                if (freeNode >= GAMEFELD_KNOTEN) {
                    ClearMark(visit);
                    return std::nullopt;
                }
                const int32_t nx = n % width, ny = n / width;
                const int32_t key = (gx - nx) * (gx - nx) + (gy - ny) * (gy - ny);
                int32_t at = nodes[current].next;
                while (nodes[at].key < key) at = nodes[at].next;
                const int32_t node = freeNode++;
                const int32_t before = nodes[at].prev;
                nodes[node] = {nx, ny, key, current, before, at};
                nodes[before].next = node;
                nodes[at].prev = node;
                cells[n].mark |= visit;
            }
        }
        int32_t steps = 0;
        // Counts the steps from the goal's node back to the start node 1. For start (3, 3) and
        // goal (4, 3) that is 1 step, so the path is {-1, goal}.
        for (int32_t n = current; n > 1; n = nodes[n].parent) ++steps;
        std::vector<int32_t> path(size_t(steps) + 1, -1);
        path[size_t(steps)] = goal;
        int32_t n = nodes[current].parent;
        for (int32_t i = steps - 1; i >= 1; --i) {
            path[size_t(i)] = nodes[n].x + nodes[n].y * width;
            n = nodes[n].parent;
        }
        // The visit marks are cleared on every way out, so only the caller's marks remain.
        ClearMark(visit);
        return path;
    }
};

// Turns a returned list into a vector and deletes it; a null list becomes nullopt, so it compares
// equal to a plain search that returned none.
std::optional<std::vector<int32_t>> Taken(MAPPOS_LIST* list)
{
    if (!list) return std::nullopt;
    std::vector<int32_t> out;
    for (int32_t i = 0; i < list->GetSize(); ++i) out.push_back(list->GetAt(i));
    delete list;
    return out;
}

// Random fields (stale marks and movement from earlier searches, walls, terrain of several
// costs, negative and zero costs among them) and random runs of searches in between the
// other things that touch the marks: after every step, the results and every cell agree.
TEST(GamefeldSearches, GiveWhatThePlainSearchesGive)
{
    // A fixed seed makes every run repeat the same fields and steps.
    std::mt19937 rng(24);
    auto pick = [&](int32_t n) { return int32_t(rng() % uint32_t(n)); };
    const uint32_t markChoices[] = {2, 4, 8, 2 | 4, 0x40};
    int pathsFound = 0, pathsRefused = 0;
    for (int round = 0; round < 150; ++round) {
        // The first two rounds use the largest accepted side, 128, with no walls and then 30%
        // walls; the rest use random sides from 1 to 40.
        const int16_t w = round < 2 ? int16_t(128) : int16_t(1 + pick(40));
        const int16_t h = round < 2 ? int16_t(128) : int16_t(1 + pick(40));
        GAMEFELD_BASE field(16, w, h);
        ASSERT_TRUE(field.IsInitialised());
        PlainField plain{w, h, std::vector<GAMEFELD_CELL>(size_t(w) * h)};
        int8_t costs[16];
        // About one cost in ten is between -5 and 0; the rest are 5 to 30.
        for (int8_t& c : costs) c = int8_t(pick(100) < 10 ? -5 + pick(6) : 5 + pick(26));
        const int wallPercent = round < 2 ? (round == 0 ? 0 : 30) : pick(40);
        for (int32_t i = 0; i < field.GetCellCount(); ++i) {
            GAMEFELD_CELL& c = *field.CellAt(i);
            // One cell in eight gets bit 8, which no walker mask below includes. The others get
            // one of bits 0 to 2, sometimes with bit 1 added.
            c.terrain = pick(8) == 0 ? 0x100u : (1u << pick(3)) | (pick(4) == 0 ? 2u : 0u);
            c.mark = (pick(100) < wallPercent ? GAMEFELD_EXCLUDED : 0u) | (pick(5) == 0 ? 1u << pick(8) : 0u);
            c.remaining = pick(6) == 0 ? pick(50) : 0;
            plain.cells[size_t(i)] = c;
        }
        const GAMEFELD_BASE& view = field;
        auto cellsAgree = [&](const char* what, int step) {
            for (int32_t i = 0; i < plain.Count(); ++i) {
                const GAMEFELD_CELL* c = view.GetCell(i);
                ASSERT_EQ(plain.cells[size_t(i)].mark, c->mark) << what << " step " << step << " cell " << i;
                ASSERT_EQ(plain.cells[size_t(i)].remaining, c->remaining) << what << " step " << step << " cell " << i;
            }
            ASSERT_EQ(plain.lastNeighbours, std::vector<int16_t>(view.GetNeighbourArray(), view.GetNeighbourArray() + 8))
                << what << " step " << step;
        };
        FIELD_OBJ walker(1, -1, -1);
        const int steps = round < 2 ? 6 : 40;
        for (int step = 0; step < steps; ++step) {
            const int32_t cellsN = field.GetCellCount();
            // One start in fifty is cellsN - 1, cellsN or cellsN + 1, which tests the last cell
            // and the first two indices past it.
            const int32_t start = pick(50) == 0 ? cellsN + pick(3) - 1 : pick(cellsN);
            const int what = pick(100);
            if (what < 45) {
                walker.terrainMask = 1u | (pick(2) ? 2u : 0u) | (pick(3) == 0 ? 4u : 0u);
                const uint32_t mark = pick(40) == 0 ? 0u : markChoices[pick(5)];
                // A zero mark is tried only with ranges 0 to 2. One range in twenty is 130, which
                // tests the cap at 128; the rest are 0 to 11.
                const int32_t range = mark == 0 ? pick(3) : (pick(20) == 0 ? 130 : pick(12));
                const int16_t keep = int16_t(pick(4) != 0);
                const auto expected = plain.ReachArea(walker.terrainMask, start, range, mark, keep, costs);
                ASSERT_EQ(expected, Taken(field.ReachArea(&walker, start, range, mark, keep, costs)))
                    << "reach step " << step;
                cellsAgree("reach", step);
            } else if (what < 70) {
                // Paths over the cells a search reached (or over everything for the big fields).
                const uint32_t allowed = round < 2 ? 0x80u : markChoices[pick(4)];
                if (round < 2 && step == 0)
                    for (int32_t i = 0; i < cellsN; ++i) {
                        if (!(field.CellAt(i)->mark & GAMEFELD_EXCLUDED)) field.CellAt(i)->mark |= 0x80u;
                        plain.cells[size_t(i)].mark = field.CellAt(i)->mark;
                    }
                const uint32_t visit = pick(2) ? 0x10u : 0x20u;
                std::vector<int32_t> enterable;
                for (int32_t i = 0; i < cellsN; ++i)
                    if (plain.cells[size_t(i)].mark & allowed) enterable.push_back(i);
                // Two goals in three are cells the path may enter (when there are any), so both
                // found and refused paths occur.
                const int32_t goal = !enterable.empty() && pick(3) != 0 ? enterable[size_t(pick(int32_t(enterable.size())))]
                                                                      : pick(cellsN);
                const auto expected = plain.FindPath(start, goal, allowed, visit);
                ASSERT_EQ(expected, Taken(field.FindPath(&walker, start, goal, allowed, visit)))
                    << "path step " << step << " " << start << " -> " << goal;
                (expected ? pathsFound : pathsRefused) += 1;
                cellsAgree("path", step);
            } else if (what < 78) {
                const uint32_t mark = markChoices[pick(5)];
                const int32_t radius = pick(6);
                const int16_t keep = int16_t(pick(2));
                ASSERT_EQ(plain.AreaInRadius(start, radius, mark, keep), Taken(field.AreaInRadius(start, radius, mark, keep)))
                    << "radius step " << step;
                cellsAgree("radius", step);
            } else if (what < 90) {
                // Marks and movement written from outside, as the game writes its own marks.
                for (int k = 0, n = 1 + pick(6); k < n; ++k) {
                    const int32_t i = pick(cellsN);
                    GAMEFELD_CELL& c = *field.CellAt(i);
                    c.mark ^= 1u << pick(8);
                    if (pick(3) == 0) c.remaining = pick(40);
                    plain.cells[size_t(i)] = c;
                }
                cellsAgree("write", step);
            } else if (what < 95) {
                // Clearing may include GAMEFELD_EXCLUDED, which opens walls for later searches.
                const uint32_t bits = markChoices[pick(5)] | (pick(2) ? GAMEFELD_EXCLUDED : 0u);
                field.ClearMark(bits);
                plain.ClearMark(bits);
                cellsAgree("clear", step);
            } else {
                const int32_t value = pick(2) ? 0 : 7;
                // Sets every cell's remaining value, on both copies.
                field.SetAllRemaining(value);
                for (GAMEFELD_CELL& c : plain.cells) c.remaining = value;
                cellsAgree("remaining", step);
            }
        }
    }
    // Both outcomes of the path search came up often enough to mean something.
    EXPECT_GT(pathsFound, 100);
    EXPECT_GT(pathsRefused, 50);
}

TEST(MapposList, EmptyEntriesReadMinusOneAndTheListGrows)
{
    MAPPOS_LIST list(2);
    EXPECT_EQ(0, list.Add(0));
    EXPECT_EQ(1, list.Add(7));
    // Add returns the slot it used. A third entry in a list of capacity 2 grows it by 16, to 18.
    EXPECT_EQ(2, list.Add(9));  // grows by 16
    EXPECT_EQ(18, list.GetCapacity());
    EXPECT_EQ(0, list.GetAt(0));
    // RemoveAt leaves an empty slot that reads -1, and so does any slot past the last entry. Count
    // counts only the filled slots (2 here), and Contains never matches -1.
    list.RemoveAt(0);
    EXPECT_EQ(-1, list.GetAt(0));
    EXPECT_EQ(-1, list.GetAt(3));
    EXPECT_EQ(2, list.Count());
    EXPECT_FALSE(list.Contains(-1));
}
} // namespace
