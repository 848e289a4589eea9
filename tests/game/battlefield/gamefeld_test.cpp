#include "gamefeld.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "blmem.h"
#include "libtest.h"
#include "objbase.h"
#include "testsupport.h"

namespace {
testing::Environment* const g_env = testing::AddGlobalTestEnvironment(new testsupport::LibEnvironment);

enum : uint32_t { GROUND = 1, ROUGH = 2, REACH = 2, VISIT = 8 };

// Cost 10 for terrain bit 0, 15 for bit 1, 10 for the rest.
const int8_t kCosts[16] = {10, 15, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10};

class GamefeldTest : public testing::Test {
protected:
    GamefeldTest() : field(1024, 32, 32), walker(1, -1, -1) { walker.terrainMask = GROUND | ROUGH; }
    void SetUp() override
    {
        ASSERT_TRUE(field.IsInitialised());
        for (int32_t i = 0; i < field.GetCellCount(); ++i) field.CellAt(i)->terrain = GROUND;
    }
    static std::vector<int32_t> Entries(const MAPPOS_LIST* list)
    {
        std::vector<int32_t> out;
        for (int32_t i = 0; i < list->GetSize(); ++i) out.push_back(list->GetAt(i));
        return out;
    }
    bool AnyMark(uint32_t bits)
    {
        for (int32_t i = 0; i < field.GetCellCount(); ++i)
            if (field.CellAt(i)->mark & bits) return true;
        return false;
    }
    int32_t Cell(int x, int y) const { return field.CellIndex(int16_t(x), int16_t(y)); }

    GAMEFELD_BASE field;
    FIELD_OBJ walker;
};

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
    EXPECT_EQ(32, field.PixelToCell(47, 48, 1536, 1536));
    EXPECT_EQ(1023, field.PixelToCell(1535, 1535, 1536, 1536));
    // A map narrower than the field in pixels has no cells (instead of a division by zero).
    EXPECT_EQ(-1, field.PixelToCell(5, 5, 16, 16));
    EXPECT_EQ(3, field.CellDistance(0, Cell(3, 1)));
    EXPECT_EQ(5, GAMEFELD_BASE::Distance(-2, 0, 3, 4));
    EXPECT_EQ(nullptr, field.GetCell(1024));
    EXPECT_EQ(nullptr, field.GetCell(-1));
    EXPECT_FALSE(field.IsCellReserved(-1));
    field.ReserveCell(5);
    EXPECT_TRUE(field.IsCellReserved(5));
    field.FreeCell(5);
    EXPECT_FALSE(field.IsCellReserved(5));
}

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
    EXPECT_EQ(990, field.PlaceObjectNear(&b, 1023));
}

TEST_F(GamefeldTest, MultiCellObjectsClaimAndReleaseOnlyTheirOwnCells)
{
    GAME_OBJ ownerA(GAME_OBJ::KIND_UNIT), ownerB(GAME_OBJ::KIND_UNIT);
    FIELD_RECORD record = {GROUND, 1, 0, FIELDOBJ_MULTICELL, {1, 32, 33, 0, 0, 0, 0, 0}};
    FIELD_OBJ big, small(1, -1, -1);
    big.Init(record, -1, -1, &ownerA);
    small.owner = &ownerB;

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
    EXPECT_EQ(nullptr, field.ReachArea(&walker, start, 1, REACH, 0, kCosts));
    EXPECT_FALSE(field.CellAt(Cell(11, 10))->mark & REACH);
    EXPECT_TRUE(field.CellAt(Cell(9, 10))->mark & REACH);
    EXPECT_EQ(nullptr, field.ReachArea(&walker, start, 0, REACH, 1, kCosts));
}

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
    MAPPOS_LIST* list = field.AreaInRadius(0, 2, 4, 1);
    ASSERT_NE(nullptr, list);
    EXPECT_EQ(8, list->Count());  // the 3 x 3 corner block less the start
    EXPECT_EQ(-1, list->GetAt(0));
    delete list;
    EXPECT_EQ(nullptr, field.AreaInRadius(0, 0, 4, 1));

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
    for (int32_t i = 0; i < field.GetCellCount(); ++i) field.CellAt(i)->terrain = uint32_t(i) * 0x01010101u;
    const std::string name = dir.file("mis001.map");
    ASSERT_EQ(0, field.SaveGamefeld(name.c_str()));
    const std::string bytes = testsupport::ReadFile(name);
    ASSERT_EQ(4096u, bytes.size());
    EXPECT_EQ(char(3), bytes[12]);  // little-endian words

    GAMEFELD_BASE other(16, 32, 32);
    // A longer file is fine: the rest is not used.
    testsupport::WriteFile(name, bytes + "extra");
    ASSERT_EQ(0, other.LoadGamefeld(name.c_str()));
    for (int32_t i = 0; i < other.GetCellCount(); ++i) ASSERT_EQ(uint32_t(i) * 0x01010101u, other.CellAt(i)->terrain);

    testsupport::ClearLog();
    testsupport::WriteFile(name, bytes.substr(0, 4095));
    GAMEFELD_BASE fresh(16, 32, 32);
    EXPECT_EQ(-1, fresh.LoadGamefeld(name.c_str()));
    EXPECT_TRUE(testsupport::Logged(LOG_ERROR, "GAMEFELD_BASE::LoadGamefeld: Cannot load file."));
    EXPECT_EQ(0u, fresh.CellAt(1023)->terrain);
    EXPECT_EQ(-1, fresh.LoadGamefeld(dir.file("missing.map").c_str()));
}

TEST(MapposList, EmptyEntriesReadMinusOneAndTheListGrows)
{
    MAPPOS_LIST list(2);
    EXPECT_EQ(0, list.Add(0));
    EXPECT_EQ(1, list.Add(7));
    EXPECT_EQ(2, list.Add(9));  // grows by 16
    EXPECT_EQ(18, list.GetCapacity());
    EXPECT_EQ(0, list.GetAt(0));
    list.RemoveAt(0);
    EXPECT_EQ(-1, list.GetAt(0));
    EXPECT_EQ(-1, list.GetAt(3));
    EXPECT_EQ(2, list.Count());
    EXPECT_FALSE(list.Contains(-1));
}
} // namespace
