// The unit-info and equipment requesters on the demo data: the large pictures found by their fixed
// offsets, the slow blend from picture to picture on the test clock, the values block (crew seats,
// types without fuel use or weapon), a unit destroyed while its information is shown, and the
// equipment's description switched on and off.
#include "unitinfo.h"

#include <gtest/gtest.h>

#include "clickit.h"
#include "demoreq.h"
#include "fcflib.h"
#include "gfxobj16.h"
#include "gfxsys.h"
#include "gfxtest.h"
#include "globdata.h"
#include "ioeve.h"
#include "libtest.h"
#include "mainwin.h"
#include "ongame.h"
#include "ongametest.h"
#include "ptime.h"
#include "skplayer.h"
#include "unit.h"
#include "unitlist.h"
#include "unittype.h"

namespace {

testing::Environment* const g_env = testing::AddGlobalTestEnvironment(new testsupport::LibEnvironment);

class UnitInfoTest : public testsupport::OngameTest {
protected:
    void SetUp() override
    {
        testsupport::OngameTest::SetUp();
    }
    void TearDown() override
    {
        GlobalData->CloseRequester(game_);
        testsupport::OngameTest::TearDown();
    }
    void Open(REQUESTER* r)
    {
        ASSERT_NE(nullptr, r);
        GlobalData->OpenRequester(game_, r, REQUESTER::Input);
    }
    UNITINFO_REQUESTER* OpenUnitInfo(int16_t type, UNIT* unit = nullptr)
    {
        REQUESTER* r =
            CreateUnitInfoRequester(game_->GetPictureLib()->GetObject(1), game_->GetButtonLib(), type, unit);
        Open(r);
        return static_cast<UNITINFO_REQUESTER*>(r);
    }
    static void Press(const CLICKIT_TABLE& table, uint16_t id)
    {
        for (uint32_t i = 0; i < (table.count & 0xFFFFu); ++i) {
            const CLICKIT_RECORD& r = table.records[i];
            if (r.id != id) continue;
            IOEVE* e = IOEVE_Create();
            e->kind.Set(IOEVE_MOUSE);
            e->buttons.Set(IOEVE_BTN_LEFT | IOEVE_BTN_DOWN);
            e->x = int16_t(r.x + r.width / 2);
            e->y = int16_t(r.y + r.height / 2);
            REQUESTER::Input(e);
            IOEVE_Free(e);
            return;
        }
        ADD_FAILURE() << "no button " << id;
    }
    // The picture the demo data drew, as the game would show it.
    static bool SameAsDrawn(GFXOBJ16_SURFACE* loaded, GFXOBJ16_MEMORY& drawn)
    {
        GFXOBJ16_SURFACE expected;
        return loaded && expected.CreateFromMemory(drawn, GFXSYS_MEM_SYSTEM) == 0 &&
               testsupport::SamePixels(*loaded, expected);
    }
};

}  // namespace

TEST_F(UnitInfoTest, LargePicturesAreFoundByTheirFixedOffsets)
{
    EXPECT_EQ(4u, UNITINFO_PictureOffset(1, 0));
    EXPECT_EQ(4u + 153624u, UNITINFO_PictureOffset(1, 1));
    EXPECT_EQ(768124u, UNITINFO_PictureOffset(2, 0));
    EXPECT_EQ(4u, EQUIP_PictureOffset(1));
    EXPECT_EQ(153628u, EQUIP_PictureOffset(2));

    // The picture read is the one the demo data drew for that type and number.
    for (int16_t type : {1, 2, 31}) {
        for (int16_t k : {0, 4}) {
            SCOPED_TRACE(type * 10 + k);
            GFXOBJ16_MEMORY drawn;
            ASSERT_EQ(0, DEMO_DrawUnitInfoPicture(&drawn, type, k));
            GFXOBJ16_SURFACE* loaded = UNITINFO_LoadPicture(type, k);
            EXPECT_TRUE(SameAsDrawn(loaded, drawn));
            delete loaded;
        }
    }
    GFXOBJ16_MEMORY drawn;
    ASSERT_EQ(0, DEMO_DrawItemInfoPicture(&drawn, 3));
    GFXOBJ16_SURFACE* item = EQUIP_LoadPicture(3);
    EXPECT_TRUE(SameAsDrawn(item, drawn));
    delete item;

    // Past the file's end, or no such type: nothing.
    for (auto load : {+[] { return UNITINFO_LoadPicture(34, 0); }, +[] { return UNITINFO_LoadPicture(0, 0); },
                      +[] { return UNITINFO_LoadPicture(1, 5); }, +[] { return EQUIP_LoadPicture(34); },
                      +[] { return EQUIP_LoadPicture(0); }}) {
        EXPECT_EQ(nullptr, load());
    }
    EXPECT_EQ(nullptr, CreateEquipRequester(game_->GetPictureLib()->GetObject(2), game_->GetButtonLib(), 40));
}

TEST_F(UnitInfoTest, PicturesChangeAfterTwoSecondsInThirtyThreeStepsThenEverySixSeconds)
{
    UNITINFO_REQUESTER* r = OpenUnitInfo(1);
    ASSERT_NE(nullptr, r);
    auto step = [&](uint32_t ms) {
        plat::AdvanceTestClock(ms);
        GlobalData->PollRequester();
    };
    step(1999);
    EXPECT_EQ(0, r->GetPhase());
    step(1);
    EXPECT_EQ(1, r->GetPhase());
    EXPECT_EQ(1, r->GetPictureNumber());
    int steps = 0;
    for (; r->GetPhase() == 1 && steps < 100; ++steps) {
        step(59);
        EXPECT_EQ(steps, r->GetWeight()) << "a step before its 60 ms";
        GlobalData->redraw.ResetFlags();
        step(1);
        EXPECT_TRUE(GlobalData->redraw.TestFlags(REDRAW_REQUESTER));
    }
    EXPECT_EQ(33, steps);
    // The blend ends on the next picture.
    GFXOBJ16_MEMORY drawn;
    ASSERT_EQ(0, DEMO_DrawUnitInfoPicture(&drawn, 1, 1));
    EXPECT_TRUE(SameAsDrawn(r->GetCurrentPicture(), drawn));

    step(5999);
    EXPECT_EQ(0, r->GetPhase());
    step(1);
    EXPECT_EQ(1, r->GetPhase());
    EXPECT_EQ(2, r->GetPictureNumber());
    // After picture 4 the cycle starts again at 0.
    for (int16_t expected : {3, 4, 0, 1}) {
        for (int i = 0; i < 33; ++i) step(60);
        EXPECT_EQ(0, r->GetPhase());
        step(6000);
        EXPECT_EQ(expected, r->GetPictureNumber());
    }
}

TEST_F(UnitInfoTest, CrewSeatsAreCentredTwelvePixelsApart)
{
    EXPECT_EQ(387, UNITINFO_CrewX(3, 0));
    EXPECT_EQ(399, UNITINFO_CrewX(3, 1));
    EXPECT_EQ(411, UNITINFO_CrewX(3, 2));
    EXPECT_EQ(405, UNITINFO_CrewX(0, 0));

    // Type 1 has three places: the seat picture shows at each, on the requester at (12, 43).
    ASSERT_EQ(3, UNITINFO_Get(1)->action.crew);
    OpenUnitInfo(1);
    GlobalData->DrawRequester();
    GFXOBJ16_SURFACE* seat = game_->GetButtonLib()->GetObject(165);
    ASSERT_NE(nullptr, seat);
    const uint16_t seatPixel = testsupport::PixelAt(*seat, seat->W() / 2, seat->H() / 2);
    for (int16_t x : {387, 399, 411}) {
        EXPECT_EQ(seatPixel, testsupport::PixelAt(*App.gfx->drawScreen, 12 + x + seat->W() / 2, 43 + 232 + seat->H() / 2))
            << x;
    }
    // Beyond the last seat: the values block's fill.
    EXPECT_EQ(0xEF99, testsupport::PixelAt(*App.gfx->drawScreen, 12 + 411 + 14, 43 + 232 + 2));
}

TEST_F(UnitInfoTest, EveryTypeDrawsEvenWithoutFuelUseOrWeapon)
{
    bool noFuelUse = false;
    for (int16_t type = 1; type < UNIT_TYPES; ++type) {
        const UNITINFO_ENTRY* entry = UNITINFO_Get(type);
        ASSERT_NE(nullptr, entry);
        noFuelUse |= entry->action.motor.fuelPerField == 0;
        SCOPED_TRACE(type);
        OpenUnitInfo(type);
        ASSERT_TRUE(GlobalData->IsRequesterOpen());
        GlobalData->DrawRequester();
        GlobalData->CloseRequester(game_);
    }
    EXPECT_TRUE(noFuelUse);
}

TEST_F(UnitInfoTest, TheRequesterClosesWhenItsUnitIsDestroyed)
{
    UNIT* unit = Armed(0);
    ASSERT_NE(nullptr, unit);
    UNITINFO_REQUESTER* r = OpenUnitInfo(unit->GetType(), unit);
    ASSERT_NE(nullptr, r);
    GlobalData->PollRequester();
    GlobalData->DrawRequester();
    EXPECT_EQ(FLOW_NONE, GlobalData->GetFlowCommand());

    game_->DestroyUnit(unit);
    ASSERT_TRUE(GlobalData->IsRequesterOpen());
    // Neither a pass nor a draw reads the unit any more: the requester asks to be closed.
    GlobalData->DrawRequester();
    EXPECT_EQ(FLOW_REQUESTER_CLOSED, GlobalData->GetFlowCommand());
    GlobalData->ClearFlowCommand();
    GlobalData->PollRequester();
    EXPECT_EQ(FLOW_REQUESTER_CLOSED, GlobalData->GetFlowCommand());
    EXPECT_EQ(0, game_->HandleMenuAction());
    EXPECT_FALSE(GlobalData->IsRequesterOpen());
}

TEST_F(UnitInfoTest, TheDescriptionShowsAfterTheFirstPressAndHidesAfterTheSecond)
{
    REQUESTER* made = CreateEquipRequester(game_->GetPictureLib()->GetObject(2), game_->GetButtonLib(), 2);
    Open(made);
    auto* r = static_cast<EQUIP_REQUESTER*>(made);
    // The description is drawn over the item's picture, which the requester draws first.
    EXPECT_EQ(1, r->IsDescriptionHidden());
    Press(BUTTONS_EQUIP, 19);
    EXPECT_EQ(0, r->IsDescriptionHidden());
    EXPECT_TRUE(GlobalData->redraw.TestFlags(REDRAW_REQUESTER));
    GlobalData->DrawRequester();
    Press(BUTTONS_EQUIP, 19);
    EXPECT_EQ(1, r->IsDescriptionHidden());
    GlobalData->DrawRequester();
    GFXOBJ16_MEMORY drawn;
    ASSERT_EQ(0, DEMO_DrawItemInfoPicture(&drawn, 2));
    GFXOBJ16_SURFACE expected;
    ASSERT_EQ(0, expected.CreateFromMemory(drawn, GFXSYS_MEM_SYSTEM));
    EXPECT_EQ(testsupport::PixelAt(expected, 240, 150), testsupport::PixelAt(*App.gfx->drawScreen, 7 + 17 + 240, 43 + 56 + 150));
    Press(BUTTONS_EQUIP, 18);
    EXPECT_EQ(FLOW_REQUESTER_CLOSED, GlobalData->GetFlowCommand());
}
