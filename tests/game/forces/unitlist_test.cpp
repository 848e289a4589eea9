/*
 * Tests UNIT_LIST on one SK_PLAYER's list: up to 32 deployed slots beside the reserve, icon bar
 * scrolling and hit tests, saving records, numbering and lookup, the reserve grid, moving units
 * between players, and turn start. AddUnits creates units with NewUnit and links them in creation
 * order, and Add then deploys a linked unit into the first free slot. GlobalData points at the
 * fixture, so the redraw flags the list sets can be read back. The last test checks UNIT_CONTAINER
 * on its own.
 */
#include "unitlist.h"

#include <gtest/gtest.h>

#include <vector>

#include "action.h"
#include "globdata.h"
#include "libtest.h"
#include "skplayer.h"
#include "unit.h"
#include "unitview.h"

namespace {
// Registered during static initialisation, so the library environment is set up before these tests
// run.
testing::Environment* const g_env = testing::AddGlobalTestEnvironment(new testsupport::LibEnvironment);

class UnitListTest : public testing::Test {
protected:
    void SetUp() override
    {
        GlobalData = &data;
        list = player.GetUnitList();
        ASSERT_NE(nullptr, list);
        // Constructing SK_PLAYER already gives it an initialised unit list.
        ASSERT_TRUE(list->IsInitialised());
    }
    void TearDown() override { GlobalData = nullptr; }

    // n new units of the type, linked into the list in order.
    std::vector<UNIT*> AddUnits(int n, int16_t type = 1)
    {
        std::vector<UNIT*> out;
        MISSION_UNIT_RECORD rec;
        rec.type = type;
        for (int i = 0; i < n; ++i) {
            UNIT* u = NewUnit(&player, rec);
            EXPECT_NE(nullptr, u);
            // Link returns 0 on success; it returns -1 for a unit that is already linked (see the
            // container test).
            EXPECT_EQ(0, list->Units().Link(u));
            out.push_back(u);
        }
        return out;
    }

    GLOBALDATA_BASE data;
    SK_PLAYER player;
    UNIT_LIST* list = nullptr;
};

TEST_F(UnitListTest, The33rdAddDoesNothing)
{
    std::vector<UNIT*> units = AddUnits(33);
    // These fill all 32 slots; the thirty-third Add is ignored and leaves the unit in reserve.
    for (int i = 0; i < 32; ++i) list->Add(units[i]);
    EXPECT_EQ(32, list->GetDeployedCount());
    list->Add(units[32]);
    EXPECT_EQ(32, list->GetDeployedCount());
    EXPECT_EQ(0, units[32]->IsDeployed());
    // GetNth(n, 0) counts only reserve units, so index 0 is units[32].
    EXPECT_EQ(units[32], list->GetNth(0, 0));  // still in reserve
    // Adding a deployed unit again does not take a second slot.
    list->Remove(units[5]);
    list->Add(units[6]);
    EXPECT_EQ(31, list->GetDeployedCount());
    list->Add(units[32]);
    EXPECT_EQ(units[32], list->GetSlot(5));
}

TEST_F(UnitListTest, RemovingAReserveUnitChangesNothing)
{
    std::vector<UNIT*> units = AddUnits(3);
    list->Add(units[0]);
    // units[1] is in reserve, so Remove leaves the deployed count and slot 0 unchanged.
    list->Remove(units[1]);
    EXPECT_EQ(1, list->GetDeployedCount());
    EXPECT_EQ(units[0], list->GetSlot(0));
    list->Remove(units[0]);
    EXPECT_EQ(0, list->GetDeployedCount());
    EXPECT_EQ(0, units[0]->IsDeployed());
    list->Add(units[2]);
    list->Add(units[1]);
    // units[0]'s removal left slot 0 free, so the next Add takes it.
    EXPECT_EQ(units[2], list->GetSlot(0));  // the first empty slot
    list->RemoveAll();
    EXPECT_EQ(0, list->GetDeployedCount());
    EXPECT_EQ(0, units[1]->IsDeployed());
}

TEST_F(UnitListTest, IconBarScrollsInStepsOfFour)
{
    std::vector<UNIT*> units = AddUnits(10);
    for (UNIT* u : units) list->Add(u);
    // The bar shows nine positions; position n holds slot scroll + n.
    for (int16_t n = 0; n < 9; ++n) EXPECT_EQ(units[n], list->GetIconBarUnit(n)) << n;
    list->BarScrollDown();
    EXPECT_EQ(4, list->GetBarScroll());
    EXPECT_TRUE(data.redraw.TestFlags(REDRAW_ICONBAR));
    // After one step, position n shows units[4 + n]; from position 6 on, 4 + n reaches 10, past
    // the last of the ten units, so those positions show nothing.
    for (int16_t n = 0; n < 9; ++n) EXPECT_EQ(4 + n < 10 ? units[4 + n] : nullptr, list->GetIconBarUnit(n)) << n;
    data.redraw.ResetFlags();
    list->BarScrollUp();
    // Two steps up from 4 stop at 0.
    list->BarScrollUp();
    EXPECT_EQ(0, list->GetBarScroll());
    EXPECT_TRUE(data.redraw.TestFlags(REDRAW_ICONBAR));
}

TEST_F(UnitListTest, IconBarAtScroll28ShowsTheLastSlotsAndNothingBeyond)
{
    std::vector<UNIT*> units = AddUnits(32);
    for (UNIT* u : units) list->Add(u);
    // Seven steps of 4 reach 28; an eighth keeps 28 but still sets the icon bar redraw flag.
    for (int i = 0; i < 7; ++i) list->BarScrollDown();
    EXPECT_EQ(28, list->GetBarScroll());
    data.redraw.ResetFlags();
    list->BarScrollDown();
    EXPECT_EQ(28, list->GetBarScroll());
    EXPECT_TRUE(data.redraw.TestFlags(REDRAW_ICONBAR));
    for (int16_t n = 0; n < 4; ++n) EXPECT_EQ(units[28 + n], list->GetIconBarUnit(n));
    for (int16_t n = 4; n < 9; ++n) EXPECT_EQ(nullptr, list->GetIconBarUnit(n)) << n;
    // A click on a position past slot 31 selects nothing.
    EXPECT_EQ(nullptr, list->IconBarHit(0, 400, 8 * 38 + 5, 410));
    // x = 75 lies in position 1, slot 29. y = 438 is the bar's last row, so the hit selects that
    // unit.
    EXPECT_EQ(units[29], list->IconBarHit(0, 400, 38 + 37, 438));
    EXPECT_EQ(units[29], list->GetSelected());
    // Outside the bar: x = 342 is past nine positions of 38 pixels, and y = 399 and y = 439 lie
    // just above and just below it.
    struct Miss { int16_t x, y; } misses[] = {{-1, 410}, {342, 410}, {10, 399}, {10, 439}};
    for (const Miss& m : misses) EXPECT_EQ(nullptr, list->IconBarHit(0, 400, m.x, m.y)) << m.x << "," << m.y;
    list->DrawIconBar(0, 400, nullptr);  // no display: draws nothing, does not fail
}

TEST_F(UnitListTest, SaveUnitsStopsAt256Records)
{
    AddUnits(300);
    std::vector<uint8_t> buf(300 * UNIT_SAVE_RECORD_SIZE, 0);
    // Only 256 of the 300 units are written, and the count of records written is returned.
    EXPECT_EQ(256, list->SaveUnits(buf.data(), buf.size(), 0));
    // Record 255 is written, its first byte being 1 here, while record 256 keeps the buffer's
    // zero.
    EXPECT_EQ(1, buf[255 * UNIT_SAVE_RECORD_SIZE]);
    EXPECT_EQ(0, buf[256 * UNIT_SAVE_RECORD_SIZE]);
    // A buffer that holds fewer records is not overrun.
    EXPECT_EQ(3, list->SaveUnits(buf.data(), 3 * UNIT_SAVE_RECORD_SIZE + 100, 0));
}

TEST_F(UnitListTest, SaveUnitsSelectsDeployedOrReserve)
{
    std::vector<UNIT*> units = AddUnits(5);
    units[1]->SetTag(11);
    units[3]->SetTag(33);
    list->Add(units[1]);
    list->Add(units[3]);
    std::vector<uint8_t> buf(5 * UNIT_SAVE_RECORD_SIZE, 0);
    // Mode 1 saves only deployed units, in slot order; their tags show at offset 0x0C of each
    // record.
    EXPECT_EQ(2, list->SaveUnits(buf.data(), buf.size(), 1));
    EXPECT_EQ(11, buf[0x0C]);
    EXPECT_EQ(33, buf[UNIT_SAVE_RECORD_SIZE + 0x0C]);
    // Mode -1 saves only the three reserve units, and mode 0 saves all five.
    EXPECT_EQ(3, list->SaveUnits(buf.data(), buf.size(), -1));
    EXPECT_EQ(5, list->SaveUnits(buf.data(), buf.size(), 0));
}

TEST_F(UnitListTest, WalksNumbersAndFinds)
{
    std::vector<UNIT*> units = AddUnits(5);
    list->Add(units[1]);
    list->Add(units[4]);
    // First and Next walk the deployed units when given 1 and the reserve units when given 0.
    EXPECT_EQ(units[1], list->First(1));
    EXPECT_EQ(units[4], list->Next(1));
    EXPECT_EQ(nullptr, list->Next(1));
    EXPECT_EQ(units[0], list->First(0));
    EXPECT_EQ(units[2], list->Next(0));
    // The reserve is units 0, 2 and 3, so index 2 is units[3] and index 3 is past the end.
    EXPECT_EQ(units[3], list->GetNth(2, 0));
    EXPECT_EQ(nullptr, list->GetNth(3, 0));
    // Tags 202 to 206 are given in container order and the next free tag, 207, is returned;
    // units[3] therefore gets 205.
    EXPECT_EQ(207u, list->NumberUnits(202));
    EXPECT_EQ(units[3], list->FindByTag(205));
    EXPECT_EQ(nullptr, list->FindByTag(207));
    // Start slots are numbered in deployed order, from 0.
    list->NumberStartSlots();
    EXPECT_EQ(0, units[1]->GetStartSlot());
    EXPECT_EQ(1, units[4]->GetStartSlot());
    EXPECT_EQ(units[2], list->Units().GetNth(2));
}

TEST_F(UnitListTest, SelectUnitOnlyForDeployedUnits)
{
    std::vector<UNIT*> units = AddUnits(2);
    list->Add(units[0]);
    list->SelectUnit(units[0]);
    EXPECT_EQ(units[0], list->GetSelected());
    // Selecting a reserve unit clears the selection rather than keeping units[0].
    list->SelectUnit(units[1]);
    EXPECT_EQ(nullptr, list->GetSelected());
}

TEST_F(UnitListTest, ReserveGridIsFilledColumnByColumn)
{
    std::vector<UNIT*> units = AddUnits(9);
    list->Add(units[0]);  // deployed units are not in the grid
    list->FillGrid();
    // GetGridUnit takes a row and then a column; two rows are filled column by column, so reserve
    // unit k sits at row k % 2, column k / 2.
    EXPECT_EQ(units[1], list->GetGridUnit(0, 0));
    EXPECT_EQ(units[2], list->GetGridUnit(1, 0));
    EXPECT_EQ(units[3], list->GetGridUnit(0, 1));
    EXPECT_EQ(units[6], list->GetGridUnit(1, 2));
    // Cells are 43 by 42 pixels from (100, 200). The offset (48, 45) is row 1, column 1, the
    // fourth reserve unit units[4], and the hit also selects it.
    EXPECT_EQ(units[4], list->GridHit(100, 200, 100 + 43 + 5, 200 + 42 + 3));
    EXPECT_EQ(units[4], list->GetSelected());
    // An x offset of 129 would be a fourth column and a y offset of 84 a third row; neither
    // returns a unit.
    EXPECT_EQ(nullptr, list->GridHit(100, 200, 100 + 129, 200));
    EXPECT_EQ(nullptr, list->GridHit(100, 200, 100, 200 + 84));
    // 8 reserve units: one scroll step, then no further.
    list->GridScrollDown();
    // A step skips four reserve units (two columns); with eight units a second step would leave
    // nothing to show, so the scroll stays at 4.
    EXPECT_EQ(4, list->GetGridScroll());
    EXPECT_TRUE(data.redraw.TestFlags(REDRAW_RESERVE));
    list->GridScrollDown();
    EXPECT_EQ(4, list->GetGridScroll());
    list->FillGrid();
    EXPECT_EQ(units[5], list->GetGridUnit(0, 0));
    EXPECT_EQ(units[8], list->GetGridUnit(1, 1));
    EXPECT_EQ(nullptr, list->GetGridUnit(0, 2));
    list->GridScrollUp();
    EXPECT_EQ(0, list->GetGridScroll());
}

TEST_F(UnitListTest, TransferUnitMovesItBetweenLists)
{
    SK_PLAYER other;
    std::vector<UNIT*> units = AddUnits(2);
    MISSION_UNIT_RECORD rec;
    rec.type = 24;  // a fixed installation: not deployable
    UNIT* bunker = NewUnit(&player, rec);
    list->Units().Link(bunker);
    list->Add(units[0]);
    list->SelectUnit(units[0]);
    // TransferUnit is static: it unlinks the unit from its owner's list, clears that list's
    // selection, and links the unit into the new owner's list.
    UNIT_LIST::TransferUnit(units[0], &other);
    UNIT_LIST::TransferUnit(bunker, &other);
    EXPECT_EQ(&other, units[0]->GetOwner());
    EXPECT_EQ(0, list->GetDeployedCount());
    EXPECT_EQ(nullptr, list->GetSelected());
    EXPECT_EQ(1u, list->Units().GetCount());
    EXPECT_EQ(2u, other.GetUnitList()->Units().GetCount());
    EXPECT_EQ(1, other.GetUnitList()->GetDeployedCount());
    // The deployed unit stays deployed under its new owner, while the installation, which cannot
    // be deployed, stays in reserve.
    EXPECT_EQ(1, units[0]->IsDeployed());
    EXPECT_EQ(0, bunker->IsDeployed());
}

TEST_F(UnitListTest, AllUnitsIdleAndStartTurn)
{
    std::vector<UNIT*> units = AddUnits(2);
    GROUND_OBJECT* view = new GROUND_OBJECT(0, 0);
    view->game_obj = units[1];
    units[1]->SetView(view);
    // units[0] has no view and still counts as idle; only a view in the stepping state makes the
    // list busy.
    EXPECT_EQ(1, list->AllUnitsIdle());
    view->SetState(GROUND_STEPPING);
    EXPECT_EQ(0, list->AllUnitsIdle());
    units[0]->GetAction()->Move(3);
    units[0]->GetAction()->CountMove();
    SK_PLAYER stranger;
    list->StartTurn(&stranger);  // not the owner: nothing
    EXPECT_EQ(1, units[0]->GetAction()->GetUses(ACTION_KIND_MOVE));
    list->StartTurn(&player);
    // Turn start resets the move uses and refills the move points to their maximum.
    EXPECT_EQ(0, units[0]->GetAction()->GetUses(ACTION_KIND_MOVE));
    EXPECT_EQ(units[0]->GetAction()->GetMaxMovePoints(), units[0]->GetAction()->GetMovePoints());
}

TEST(UnitContainer, LinkUnlinkAndDelete)
{
    UNIT_CONTAINER c;
    ASSERT_EQ(0, c.Init());
    MISSION_UNIT_RECORD rec;
    rec.type = 1;
    UNIT* a = NewUnit(nullptr, rec);
    UNIT* b = NewUnit(nullptr, rec);
    EXPECT_EQ(0, c.Link(a));
    // Linking the same unit twice fails with -1.
    EXPECT_EQ(-1, c.Link(a));
    EXPECT_EQ(0, c.Link(b));
    EXPECT_EQ(b, c.GetNth(1));
    // GetNth returns null for indices past the count or below zero.
    EXPECT_EQ(nullptr, c.GetNth(2));
    EXPECT_EQ(nullptr, c.GetNth(-1));
    EXPECT_EQ(0, c.Unlink(a));
    // Unlinking a unit that is not linked fails with -1.
    EXPECT_EQ(-1, c.Unlink(a));
    c.DeleteAll();
    EXPECT_EQ(0u, c.GetCount());
    // a was unlinked before DeleteAll, so the test deletes it itself.
    a->Delete();
}

} // namespace
