/*
 * Tests ITEM_CTRL, which keeps an array of items together with each player's stock of them and a
 * grid of stocked types shown for one player at a time. Items are built with NewItem, entered in
 * the array with Append and added to their owner's stock with PutInStock. The grid shows six
 * stocked types in two rows of three, scrolls per player and maps panel points to cells. The
 * second fixture draws the grid onto a panel from picture libraries whose pictures are solid
 * colours, so each expected pixel tells which picture landed there.
 */
#include "itemctrl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "fcflib.h"
#include "gfxobj16.h"
#include "gfxsys.h"
#include "gfxtest.h"
#include "globdata.h"
#include "item.h"
#include "libtest.h"
#include "skplayer.h"
#include "testsupport.h"
#include "unit.h"
#include "unittype.h"

namespace {
// Registered at static start-up so the library environment is set up before any test below runs.
testing::Environment* const g_env = testing::AddGlobalTestEnvironment(new testsupport::LibEnvironment);

class ItemCtrlTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Each player gets its slot index, 0 to 7, which matches the owner numbers that Add writes
        // into save records.
        for (int i = 0; i < 8; ++i) players[i].SetIndex(uint16_t(i));
        ASSERT_TRUE(ctrl.IsInitialised());
    }

    // A new item of the type for the player, in the array and, with stock, in the stock.
    ITEM_BASE* Add(int16_t player, int16_t type, bool stock = true, uint32_t tag = 1)
    {
        ITEM_SAVE_RECORD r;
        r.type = type;
        r.owner = player;
        r.tag = tag;
        ITEM_BASE* item = ctrl.NewItem(&players[player], r);
        EXPECT_NE(nullptr, item);
        if (!item) return nullptr;
        EXPECT_EQ(0, ctrl.Append(item));
        if (stock) ctrl.PutInStock(item);
        return item;
    }
    // Reads the two visible rows of three cells in row-major order; -1 marks a cell with no
    // stocked type.
    std::vector<int16_t> Grid(int16_t player)
    {
        std::vector<int16_t> g;
        for (int16_t r = 0; r < 2; ++r)
            for (int16_t c = 0; c < 3; ++c) g.push_back(ctrl.GetGridType(&players[player], r, c));
        return g;
    }

    SK_PLAYER players[8];
    // The argument is the array's capacity; FullArrayRefusesAppend shows a capacity of 2 refusing
    // a third Append.
    ITEM_CTRL ctrl{512};
};

TEST_F(ItemCtrlTest, StockGridShowsSixStockedTypesAndScrollsByFour)
{
    // Seven distinct types for player 1, one more than the six cells, so the grid has room to
    // scroll.
    for (int16_t t : {3, 5, 9, 12, 15, 20, 33}) Add(1, t);
    ctrl.ShowPlayer(&players[1]);
    EXPECT_EQ(1, ctrl.GetScroll());
    EXPECT_EQ((std::vector<int16_t>{3, 5, 9, 12, 15, 20}), Grid(1));
    EXPECT_EQ(7, ctrl.CountStockTypes(&players[1], 1));

    // From 1, a scroll down by 4 reaches 5, which shows the last six of the seven types, so the
    // next scroll down stays put.
    ctrl.ScrollDown(&players[1], 4);
    EXPECT_EQ(5, ctrl.GetScroll());
    EXPECT_EQ((std::vector<int16_t>{5, 9, 12, 15, 20, 33}), Grid(1));
    ctrl.ScrollDown(&players[1], 4);
    EXPECT_EQ(5, ctrl.GetScroll()) << "six types from 5 on: no further";

    // Scrolling up by 4 returns to 1 and then stops; the scroll never goes below 1.
    ctrl.ScrollUp(&players[1], 4);
    EXPECT_EQ(1, ctrl.GetScroll());
    ctrl.ScrollUp(&players[1], 4);
    EXPECT_EQ(1, ctrl.GetScroll());
    EXPECT_EQ((std::vector<int16_t>{3, 5, 9, 12, 15, 20}), Grid(1));

    // Other players' grids are their own.
    EXPECT_EQ((std::vector<int16_t>{-1, -1, -1, -1, -1, -1}), Grid(2));
}

TEST_F(ItemCtrlTest, GridHitSelectsTheFirstStockItemOfTheCell)
{
    ITEM_BASE* a = Add(0, 4);
    ITEM_BASE* b = Add(0, 7);
    Add(0, 7);
    ITEM_BASE* c = Add(0, 8);
    ctrl.ShowPlayer(&players[0]);
    // Cells are 43 pixels wide and 42 high, so column 0 covers x 0 to 42 and column 2 ends at x
    // 128 (3 * 43 - 1); the cases probe both sides of each edge. Type 7 has two items and its cell
    // yields b, the first added.
    const int16_t gx = ITEMGRID_X, gy = ITEMGRID_Y;
    struct Case {
        int16_t x, y;
        ITEM_BASE* expected;
    } cases[] = {
        {gx, gy, a},
        {int16_t(gx + 42), int16_t(gy + 41), a},
        {int16_t(gx + 43), gy, b},
        {int16_t(gx + 128), gy, c},
        {int16_t(gx + 129), gy, nullptr},
        {int16_t(gx - 1), gy, nullptr},
        {gx, int16_t(gy - 1), nullptr},
        {gx, int16_t(gy + 42), nullptr},    // second row is empty
        {gx, int16_t(gy + 84), nullptr},
    };
    for (const Case& k : cases) {
        // The selection is reset to a before each case, so a miss can be told apart from a hit on
        // a.
        ctrl.SetSelected(a);
        ITEM_BASE* hit = ctrl.GridHit(&players[0], gx, gy, k.x, k.y);
        EXPECT_EQ(k.expected, hit) << k.x - gx << "," << k.y - gy;
        EXPECT_EQ(k.expected ? k.expected : a, ctrl.GetSelected()) << "a miss keeps the selection";
    }
}

TEST_F(ItemCtrlTest, TakingTheFirstStockItemHandsOnToTheNextInArrayOrder)
{
    ITEM_BASE* first = Add(2, 11);
    // loose is in the array but never in stock, so it sits between the two stocked items in array
    // order.
    ITEM_BASE* loose = Add(2, 11, false);
    ITEM_BASE* second = Add(2, 11);
    EXPECT_EQ(2, ctrl.GetStockCount(&players[2], 11));
    EXPECT_EQ(first, ctrl.GetFirstStockItem(&players[2], 11));
    ctrl.TakeFromStock(first);
    EXPECT_EQ(0, first->IsInStock());
    EXPECT_EQ(1, ctrl.GetStockCount(&players[2], 11));
    EXPECT_EQ(second, ctrl.GetFirstStockItem(&players[2], 11));
    ctrl.TakeFromStock(second);
    EXPECT_EQ(0, ctrl.GetStockCount(&players[2], 11));
    EXPECT_EQ(nullptr, ctrl.GetFirstStockItem(&players[2], 11));
    // second is already out of stock, so this call must leave the count at zero.
    ctrl.TakeFromStock(second);
    EXPECT_EQ(0, ctrl.GetStockCount(&players[2], 11)) << "out of stock: nothing happens";
    // With both stocked items out of stock, FindItem returns first, the earliest matching item in
    // the array; a null player gives the same result here.
    EXPECT_EQ(first, ctrl.FindItem(&players[2], 11, -1));
    EXPECT_EQ(first, ctrl.FindItem(nullptr, 11, 0));
    ctrl.PutInStock(first);
    ctrl.PutInStock(second);
    // Once both are back in stock only loose still matches, so the lookup passes over stocked
    // items; player 3 owns no type 11 item and gets nothing.
    EXPECT_EQ(loose, ctrl.FindItem(&players[2], 11, -1));
    EXPECT_EQ(nullptr, ctrl.FindItem(&players[3], 11, 0));
}

TEST_F(ItemCtrlTest, StockNeedsAnOwnerAndCountsEachItemOnce)
{
    ITEM_BASE* item = Add(4, 6, false);
    ctrl.PutInStock(item);
    // Stocking the same item twice must not raise the count.
    ctrl.PutInStock(item);
    EXPECT_EQ(1, ctrl.GetStockCount(&players[4], 6));
    ctrl.TakeFromStock(item);
    // Without an owner the item has no stock to join, so the next PutInStock leaves it out.
    ctrl.SetItemOwner(item, nullptr);
    ctrl.PutInStock(item);
    EXPECT_EQ(0, item->IsInStock());
    EXPECT_EQ(0, ctrl.GetStockCount(&players[4], 6));
}

TEST_F(ItemCtrlTest, RemovingAnItemInStockLeavesNoStalePointers)
{
    ITEM_BASE* first = Add(3, 14);
    ITEM_BASE* second = Add(3, 14);
    ctrl.ShowPlayer(&players[3]);
    ctrl.SetSelected(first);
    // Remove takes the item out of the array and out of stock, and clears the selection that
    // pointed at it.
    ASSERT_EQ(0, ctrl.Remove(first));
    EXPECT_EQ(0, first->IsInStock());
    EXPECT_EQ(1, ctrl.GetStockCount(&players[3], 14));
    EXPECT_EQ(second, ctrl.GetFirstStockItem(&players[3], 14));
    EXPECT_EQ(nullptr, ctrl.GetSelected());
    ctrl.DeleteItem(first);
    // With the grid at origin (0, 0), point (1, 1) lies in the first cell, which now yields
    // second.
    EXPECT_EQ(second, ctrl.GridHit(&players[3], 0, 0, 1, 1));
    EXPECT_EQ(-1, ctrl.Remove(first)) << "not in the array any more";

    ctrl.Remove(second);
    EXPECT_EQ(nullptr, ctrl.GetFirstStockItem(&players[3], 14));
    // With the last item of type 14 removed, the first cell is empty again.
    EXPECT_EQ(-1, ctrl.GetGridType(&players[3], 0, 0));
    ctrl.DeleteItem(second);
}

TEST_F(ItemCtrlTest, NewItemTakesTypesOneToFiftyNine)
{
    ITEM_SAVE_RECORD r;
    // 0 and 60 sit just outside the accepted range 1 to 59; 61 and -1 lie further out.
    for (int16_t t : {int16_t(0), int16_t(60), int16_t(61), int16_t(-1)}) {
        r.type = t;
        EXPECT_EQ(nullptr, ctrl.NewItem(&players[0], r)) << t;
    }
    for (int16_t t : {int16_t(1), int16_t(59)}) {
        r.type = t;
        ITEM_BASE* item = ctrl.NewItem(&players[0], r);
        ASSERT_NE(nullptr, item) << t;
        // NewItem only builds the item, so the test deletes it itself.
        EXPECT_EQ(-1, ctrl.GetItems()->IndexOf(item)) << "not appended by NewItem";
        ctrl.DeleteItem(item);
    }
}

TEST_F(ItemCtrlTest, TagsAreFoundAndRenumberedInArrayOrder)
{
    ITEM_BASE* a = Add(0, 2, true, 10);
    ITEM_BASE* b = Add(5, 3, false, 20);
    EXPECT_EQ(b, ctrl.FindItemByTag(20));
    EXPECT_EQ(nullptr, ctrl.FindItemByTag(30));
    // Tags are given in array order from the base and the result is one past the last: two items
    // from 200000 get 200000 and 200001 and the call returns 200002. a belongs to player 0 and b
    // to player 5, yet array order alone decides.
    EXPECT_EQ(200002u, ctrl.NumberItems(200000));
    EXPECT_EQ(200000u, a->GetTag());
    EXPECT_EQ(200001u, b->GetTag());
    // The same lookup through the CARRIED_ITEM_FINDER interface returns b as a CARRIED_ITEM.
    CARRIED_ITEM_FINDER* finder = &ctrl;
    EXPECT_EQ(static_cast<CARRIED_ITEM*>(b), finder->FindItemByTag(200001));

    // GLOBALDATA_BASE finds nothing until its itemCtrl points at a controller, then returns what
    // that controller finds.
    GLOBALDATA_BASE data;
    EXPECT_EQ(nullptr, data.FindItem(200000));
    data.itemCtrl = &ctrl;
    EXPECT_EQ(a, data.FindItem(200000));
}

TEST_F(ItemCtrlTest, DeleteAllEmptiesArrayAndStock)
{
    // Types 1 to 19 spread over all eight players by t % 8 with only even types stocked, so
    // DeleteAll has to clear stocked and loose items alike.
    for (int16_t t = 1; t < 20; ++t) Add(int16_t(t % 8), t, t % 2 == 0);
    // Showing player 2 first checks that the shown grid is emptied too.
    ctrl.ShowPlayer(&players[2]);
    ctrl.DeleteAll();
    EXPECT_EQ(0, ctrl.GetItems()->Count());
    for (int16_t p = 0; p < 8; ++p) {
        EXPECT_EQ(0, ctrl.CountStockTypes(&players[p], 0));
        EXPECT_EQ(-1, ctrl.GetGridType(&players[p], 0, 0));
    }
    Add(1, 5);
    EXPECT_EQ(1, ctrl.GetStockCount(&players[1], 5)) << "usable again";
}

TEST_F(ItemCtrlTest, FullArrayRefusesAppend)
{
    ITEM_CTRL small(2);
    ITEM_SAVE_RECORD r;
    r.type = 3;
    std::vector<ITEM_BASE*> items;
    // NewItem does not check capacity; only Append refuses once two items are in the array.
    for (int i = 0; i < 3; ++i) items.push_back(small.NewItem(&players[0], r));
    EXPECT_EQ(0, small.Append(items[0]));
    EXPECT_EQ(0, small.Append(items[1]));
    EXPECT_EQ(-1, small.Append(items[2]));
    // items[2] never entered the array, so the test deletes it itself.
    small.DeleteItem(items[2]);
}

// The grid drawn onto a panel: cell pictures, counts, the carry and use marks and the frame.
class ItemGridDrawTest : public ItemCtrlTest {
protected:
    void SetUp() override
    {
        ItemCtrlTest::SetUp();
        // A 640x480 16-bit system must exist before the surfaces below can be made.
        sys = GFXSYS_Init(nullptr, 640, 480, 16, GFXSYS_INIT_DOUBLEBUFFER);
        ASSERT_NE(nullptr, sys);
        for (FCFLIB_GFXOBJ* lib : {&items, &buttons, &patches}) ASSERT_EQ(0, static_cast<PTRARY&>(*lib).Init(200, 0));
        // Item picture n is 43x42, the cell size, filled with 0x100 + n, so a pixel reads back as
        // its picture number.
        for (int n = 0; n < 140; ++n) Picture(items, n, 43, 42, uint16_t(0x100 + n));
        // Buttons 115 to 124 are 6x8 with colour 0x300 + d; the count check looks for that 0x300
        // high byte to find drawn digits.
        for (int d = 0; d < 10; ++d) Picture(buttons, 115 + d, 6, 8, uint16_t(0x300 + d));
        Picture(buttons, 144, 6, 6, 0xF00F);
        // Patch 1 is the 6x6 mark in 0x0FF0 that PatchMarksWhatTheUnitCanLoad looks for.
        Picture(patches, 1, 6, 6, 0x0FF0);
        // The selection frame: a ring of 0xF800 around a transparent inside.
        GFXOBJ16_SURFACE* frame = Picture(buttons, 125, 43, 42, 0xF800);
        ASSERT_TRUE(frame->BeginDraw());
        frame->DrawFilledRect(1, 1, 41, 40, 0);
        frame->EndDraw();
        frame->SetColourKey(0);
        ASSERT_EQ(0, panel.Create(0, 0, 200, 120, GFXSYS_MEM_SYSTEM));
        // Filling with 0x1234 lets the tests recognise pixels the grid never touched.
        panel.Clear(0x1234);
    }
    void TearDown() override
    {
        for (FCFLIB_GFXOBJ* lib : {&items, &buttons, &patches}) lib->Clear();
        pictures.clear();
        panel.Free();
        GFXSYS_Remove(sys);
    }
    GFXOBJ16_SURFACE* Picture(FCFLIB_GFXOBJ& library, int n, int w, int h, uint16_t colour)
    {
        return testsupport::AddLibraryPicture(library, pictures, n, w, h, colour);
    }
    uint16_t Pixel(int x, int y) { return testsupport::PixelAt(panel, x, y); }
    void Draw(UNIT* unit)
    {
        // Draws player 0's grid with its top-left corner at (kX, kY); the unit, when given,
        // decides which cells get marks.
        ctrl.DrawGrid(&panel, &players[0], &items, &buttons, &buttons, &patches, kX, kY, unit);
    }
    static constexpr int16_t kX = 10, kY = 5;
    GfxSystem* sys = nullptr;
    FCFLIB_GFXOBJ items, buttons, patches;
    std::vector<std::unique_ptr<GFXOBJ16_SURFACE>> pictures;
    GFXOBJ16_SURFACE panel;
};

TEST_F(ItemGridDrawTest, CellsCountsAndSelectionFrame)
{
    Add(0, 4);
    ITEM_BASE* two = Add(0, 7);
    Add(0, 7);
    ctrl.ShowPlayer(&players[0]);
    ctrl.SetSelected(two);
    Draw(nullptr);
    // A cell shows item picture 79 + type, so type 4 reads 0x100 + 83.
    EXPECT_EQ(0x100 + 79 + 4, Pixel(kX + 20, kY + 20));
    EXPECT_EQ(0x100 + 79 + 7, Pixel(kX + 43 + 20, kY + 20)) << "the frame is transparent inside";
    // The ring starts at the top-left pixel of the selected cell, 43 pixels right of the first.
    EXPECT_EQ(0xF800, Pixel(kX + 43, kY));
    EXPECT_EQ(0x100 + 79 + 4, Pixel(kX, kY)) << "no frame on the unselected cell";
    // Row 2, column 3 has no type and is drawn with item picture 0.
    EXPECT_EQ(0x100, Pixel(kX + 86 + 20, kY + 42 + 20)) << "empty cells show picture 0";
    // Only a count above 1 is drawn, at (+2, +25) of the cell.
    bool digits = false;
    // The second cell holds two items, so some pixel in a 14-pixel strip from (+2, +27) of it has
    // a digit colour; the first cell holds one and shows none.
    for (int x = 0; x < 14; ++x) digits |= (Pixel(kX + 43 + 2 + x, kY + 25 + 2) & 0xFF00) == 0x300;
    EXPECT_TRUE(digits);
    for (int x = 0; x < 14; ++x) EXPECT_NE(0x300, Pixel(kX + 2 + x, kY + 25 + 2) & 0xFF00);
    // The grid spans x from kX to kX + 128, three cells of 43, so pixels just outside keep the
    // panel colour.
    EXPECT_EQ(0x1234, Pixel(kX - 1, kY));
    EXPECT_EQ(0x1234, Pixel(kX + 129, kY));
}

// A carriable item shows the patch only when the unit can load it. (The use mark is for items
// that cannot be carried but can be used; every usable type of the table is carriable.)
TEST_F(ItemGridDrawTest, PatchMarksWhatTheUnitCanLoad)
{
    // Takes the first unit type with slots, item kinds and fuel; without one the test cannot run.
    int16_t unitType = -1;
    for (int16_t t = 1; t < UNIT_TYPES && unitType < 0; ++t)
        if (const UNITINFO_ENTRY* u = UNITINFO_Get(t))
            if (u->action.slots > 0 && u->action.itemKinds && u->action.motor.fuel > 0) unitType = t;
    ASSERT_GT(unitType, 0);
    const uint32_t kinds = UNITINFO_Get(unitType)->action.itemKinds;
    int16_t loadable = -1, other = -1;
    for (int16_t t = 1; t < 60; ++t) {
        const ITEMINFO_ENTRY* e = ITEMINFO_Get(t);
        const bool carriable = (e->flags & ITEMTYPE_CARRIABLE) != 0;
        // loadable is the first carriable non-weapon type whose kind bit the unit accepts, other
        // the first carriable type whose bit it lacks.
        if (loadable < 0 && carriable && (e->kindBit & kinds) && e->itemClass != ITEMCLASS_WEAPON) loadable = t;
        if (other < 0 && carriable && !(e->kindBit & kinds)) other = t;
    }
    if (loadable < 0 || other < 0) GTEST_SKIP() << "no loadable and unloadable item types";
    MISSION_UNIT_RECORD rec;
    rec.type = unitType;
    UNIT* unit = NewUnit(nullptr, rec);
    ASSERT_NE(nullptr, unit);
    Add(0, loadable);
    Add(0, other);
    ctrl.ShowPlayer(&players[0]);
    Draw(unit);
    // The test takes cells in type order, so the lower type is in column 0.
    const int lx = loadable < other ? 0 : 43, ox = loadable < other ? 43 : 0;
    // Sampling (+26, +26) of a cell hits the 6x6 patch drawn from (+25, +25): the loadable cell
    // shows the patch colour, the other its own picture.
    EXPECT_EQ(0x0FF0, Pixel(kX + lx + 25 + 1, kY + 25 + 1));
    EXPECT_EQ(0x100 + 79 + other, Pixel(kX + ox + 25 + 1, kY + 25 + 1));
    Draw(nullptr);
    EXPECT_EQ(0x100 + 79 + loadable, Pixel(kX + lx + 25 + 1, kY + 25 + 1)) << "no unit, no marks";
    unit->Delete();
}

} // namespace
