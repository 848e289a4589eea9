// Button panels and the menu chain: overlapping buttons, hover across panels, removing by id.
#include "menus.h"

#include <gtest/gtest.h>

#include "clickit.h"
#include "gfxsys.h"
#include "libtest.h"
#include "ptime.h"

namespace {

// Registers the library environment for every test in this binary, so its setup runs before the
// first test.
testing::Environment* const g_env = testing::AddGlobalTestEnvironment(new testsupport::LibEnvironment);

// Buttons without pictures: hit-tested by their rectangles.
CLICKIT_TABLE Table(uint16_t id, int16_t x, int16_t y)
{
    CLICKIT_TABLE t{};
    t.count = 1;
    // Each button is 40 wide and 20 high from (x, y), so Table(20, 100, 100) spans x 100 to 140
    // and y 100 to 120.
    t.records[0] = CLICKIT_RECORD{x, y, 40, 20, x, y, id, {-1, -1, -1, -1}, 0};
    return t;
}

class MenusTest : public testing::Test {
protected:
    // A fixed test clock at 7000 makes the timed spring-back of pressed buttons repeatable:
    // AdvanceTestClock(100) moves it to exactly 7100.
    void SetUp() override { plat::UseTestClock(7000); }
    void TearDown() override
    {
        chain_.RemoveAll();
        plat::UseRealClock();
    }
    MENU_PANEL* Add(const CLICKIT_TABLE& table, uint16_t panelId)
    {
        MENU_PANEL* p = new MENU_PANEL(nullptr, nullptr, &table, panelId);
        // A panel made only from a table, with no pictures, is expected to initialise.
        EXPECT_EQ(1, p->IsInitialised());
        chain_.AddPanel(p);
        return p;
    }
    MENU_CHAIN chain_;
};

TEST_F(MenusTest, OverlappingButtonsBelongToThePanelAddedFirst)
{
    const CLICKIT_TABLE first = Table(20, 100, 100);
    const CLICKIT_TABLE second = Table(21, 110, 105);
    Add(first, 1);
    Add(second, 2);
    // (120, 110) lies in the first's 100–140 × 100–120 and in the second's 110–150 × 105–125; the
    // earlier panel answers first.
    CLICKIT_BUTTON* b = chain_.FindButtonAt(120, 110);  // inside both
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(20, b->GetId());
    // x 145 is past the first button's right edge at 140 but inside the second's, which ends at
    // 150.
    b = chain_.FindButtonAt(145, 120);  // only the second's
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(21, b->GetId());
    EXPECT_EQ(nullptr, chain_.FindButtonAt(5, 5));
}

TEST_F(MenusTest, HoverMovesBetweenPanelsAndEveryPanelUpdates)
{
    const CLICKIT_TABLE first = Table(20, 100, 100);
    const CLICKIT_TABLE second = Table(21, 300, 100);
    MENU_PANEL* a = Add(first, 1);
    MENU_PANEL* b = Add(second, 2);
    EXPECT_EQ(1, chain_.HoverAll(110, 110));
    EXPECT_EQ(CLICKIT_HIGHLIGHT, a->GetButtonList()->GetButton(0)->GetState());
    // Moving one pixel within the same button changes no highlight, so HoverAll reports 0.
    EXPECT_EQ(0, chain_.HoverAll(111, 110));
    EXPECT_EQ(1, chain_.HoverAll(310, 110));
    EXPECT_EQ(CLICKIT_NORMAL, a->GetButtonList()->GetButton(0)->GetState());
    EXPECT_EQ(CLICKIT_HIGHLIGHT, b->GetButtonList()->GetButton(0)->GetState());

    // Both lists have a pending release; one call updates both.
    a->FindButtonAt(110, 110)->SetPressed();
    b->FindButtonAt(310, 110)->SetPressed();
    // After 100 ms both pressed buttons spring back, and the single AnyChanged call on the chain
    // reports the change for both lists.
    plat::AdvanceTestClock(100);
    EXPECT_EQ(1, chain_.AnyChanged());
    EXPECT_EQ(0, a->GetButtonList()->GetButton(0)->IsPressed());
    EXPECT_EQ(0, b->GetButtonList()->GetButton(0)->IsPressed());
}

TEST_F(MenusTest, RemoveByIdTakesOnlyTheFirstPanelOfThatId)
{
    const CLICKIT_TABLE t1 = Table(20, 0, 0), t2 = Table(21, 100, 0), t3 = Table(22, 200, 0);
    MENU_PANEL* a = Add(t1, 5);
    MENU_PANEL* b = Add(t2, 5);
    MENU_PANEL* c = Add(t3, 6);
    // No panel has id 9, so the count stays at 3.
    chain_.RemoveById(9);
    EXPECT_EQ(3u, chain_.GetCount());
    EXPECT_EQ(a, chain_.FindById(5));
    // Panels a and b share id 5; only a, the earlier one, is removed, so FindById(5) now returns
    // b.
    chain_.RemoveById(5);
    EXPECT_EQ(2u, chain_.GetCount());
    EXPECT_EQ(b, chain_.FindById(5));
    EXPECT_EQ(c, chain_.FindById(6));
    chain_.RemoveAll();
    EXPECT_EQ(0u, chain_.GetCount());
    EXPECT_EQ(nullptr, chain_.FindById(6));
}

TEST_F(MenusTest, APanelWhosePictureCannotBeLoadedIsNotInitialised)
{
    const CLICKIT_TABLE t = Table(20, 0, 0);
    // The picture file cannot be loaded, so the panel keeps no button list and FindButtonAt
    // returns null.
    MENU_PANEL panel(nullptr, nullptr, &t, "missing\\nothing.gro", 3);
    EXPECT_EQ(0, panel.IsInitialised());
    EXPECT_EQ(nullptr, panel.GetButtonList());
    EXPECT_EQ(nullptr, panel.FindButtonAt(5, 5));
}

}  // namespace
