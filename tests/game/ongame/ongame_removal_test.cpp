// An item that leaves the game leaves every place that names it first: its carrier's slot, the
// stock, the selection and the selection panel. The three ways a mission freed an item while
// something still named it: a selected map item collected, a carried item removed by a mission
// event, and a shot at an item that does not lie on the field.
#include "ongame.h"

#include <gtest/gtest.h>

#include "action.h"
#include "gamefeld.h"
#include "gauge.h"
#include "globdata.h"
#include "hit.h"
#include "item.h"
#include "itemctrl.h"
#include "libtest.h"
#include "mevent.h"
#include "objctrl.h"
#include "ongametest.h"
#include "select.h"
#include "skplayer.h"
#include "szenario.h"
#include "unit.h"
#include "unitview.h"

namespace {
testing::Environment* const g_env = testing::AddGlobalTestEnvironment(new testsupport::LibEnvironment);

enum : int16_t {
    ITEM_GUN = 28,        // weapon item
    UNIT_CARRIER = 2,     // carries weapon items
};
constexpr uint32_t kEventRemoveItemSide1 = 0x40;

// The demo mission with its hooks installed: collecting goes the way a unit's step takes it.
class RemovalMissionTest : public testsupport::OngameTest {
protected:
    ITEM_BASE* MapItem(int16_t type, int16_t owner, int16_t cx, int16_t cy, uint32_t tag, uint32_t flags)
    {
        ITEM_SAVE_RECORD r;
        r.type = type;
        r.owner = owner;
        r.onMap = 1;
        r.cellX = cx;
        r.cellY = cy;
        r.tag = tag;
        r.flags = flags;
        return CreateItem(game_->GetGamefeld(), GlobalData->objCtrl, GlobalData->playerCtrl, r, 0);
    }
    int32_t FreeCell()
    {
        for (int32_t c = 0; c < game_->GetGamefeld()->GetCellCount(); ++c)
            if (!game_->GetGamefeld()->GetObjectAt(c) && !game_->GetGamefeld()->IsCellReserved(c)) return c;
        return -1;
    }
};

TEST_F(RemovalMissionTest, ASelectedMapItemThatAUnitCollectsLeavesTheSelection)
{
    UNIT* unit = AnyGround(0);
    ASSERT_NE(nullptr, unit);
    // An item that vanishes when collected.
    const int32_t cell = FreeCell();
    ASSERT_GE(cell, 0);
    ITEM_BASE* item = MapItem(1, 1, game_->GetGamefeld()->CellX(cell), game_->GetGamefeld()->CellY(cell), 7001,
                              ITEM_REMOVE_ON_COLLECT);
    ASSERT_NE(nullptr, item);
    game_->GetSelect()->Select(item->GetView());
    ASSERT_EQ(item->GetView(), game_->GetSelect()->GetSelectedObject());

    unit->CollectItem(item);

    EXPECT_EQ(nullptr, GlobalData->FindItem(7001));
    EXPECT_EQ(nullptr, game_->GetSelect()->GetSelectedObject());
    // What read the freed item before: the panel, the next selection, frames going by.
    game_->GetSelect()->DrawPanel();
    game_->GetSelect()->Select(unit->GetView());
    for (int i = 0; i < 3; ++i) game_->Tick();
}

TEST_F(RemovalMissionTest, ACarriedItemLeavingTheGameLeavesItsSlotAndThePanel)
{
    const int32_t cell = FreeCell();
    ASSERT_GE(cell, 0);
    MISSION_UNIT_RECORD u = testsupport::DeployedUnitRecord(UNIT_CARRIER, game_->GetGamefeld()->CellX(cell),
                                                            game_->GetGamefeld()->CellY(cell));
    u.tag = 7003;
    UNIT* unit = CreateUnit(game_->GetGamefeld(), GlobalData->objCtrl, GlobalData->playerCtrl->GetPlayer(0), u,
                            game_->GetButtonLib(), 1);
    ASSERT_NE(nullptr, unit);
    ITEM_SAVE_RECORD r;
    r.type = ITEM_GUN;
    r.owner = 0;
    r.tag = 7002;
    ITEM_BASE* gun = CreateItem(game_->GetGamefeld(), GlobalData->objCtrl, GlobalData->playerCtrl, r, 0);
    ASSERT_NE(nullptr, gun);
    ACTION* action = unit->GetAction();
    const int16_t slot = action->LoadItem(unit, gun);
    ASSERT_GE(slot, 0);
    GlobalData->itemCtrl->TakeFromStock(gun);
    const WEAPON* gunWeapon = gun->GetWeapon();
    ASSERT_EQ(gunWeapon, action->GetWeapon());
    game_->GetSelect()->Select(unit->GetView());
    game_->GetSelect()->SetPanelParam(gun);

    RemoveItem(game_->GetGamefeld(), gun, GlobalData->objCtrl, 0);

    EXPECT_EQ(nullptr, action->GetItem(slot));
    EXPECT_NE(gunWeapon, action->GetWeapon());
    EXPECT_EQ(nullptr, game_->GetSelect()->GetPanelParam());
    game_->GetSelect()->DrawPanel();
}

class RemovalFieldTest : public testsupport::OngameFieldTest {
protected:
    // A unit of player 1 carrying a weapon item (its weapon in use).
    void SetUp() override
    {
        OngameFieldTest::SetUp();
        if (HasFatalFailure()) return;
        carrier = Unit(UNIT_CARRIER, 1, 5, 5, 21);
        ASSERT_NE(nullptr, carrier);
        ITEM_SAVE_RECORD r;
        r.type = ITEM_GUN;
        r.owner = 1;
        r.tag = 22;
        gun = CreateItem(&field, &ctrl, &players, r, 0);
        ASSERT_NE(nullptr, gun);
        ASSERT_GE(carrier->GetAction()->LoadItem(carrier, gun), 0);
        items.TakeFromStock(gun);
        ASSERT_EQ(carrier, gun->GetCarrier());
        ASSERT_EQ(gun->GetWeapon(), carrier->GetAction()->GetWeapon());
    }
    UNIT* carrier = nullptr;
    ITEM_BASE* gun = nullptr;
};

TEST_F(RemovalFieldTest, AnEventRemovingACarriedItemTakesItOutOfTheSlotBeforeTheUnitIsUnloaded)
{
    MISSION_EVENT* event = carrier->GetEvent();
    event->flags = kEventRemoveItemSide1;
    event->itemTag = 22;

    // The event alone: the unit no longer names the item, nor uses its weapon.
    const WEAPON* gunWeapon = gun->GetWeapon();
    MISSION_EVENT copy = *event;
    game->TriggerMissionEvent(&copy, 1);
    EXPECT_EQ(nullptr, data.FindItem(22));
    for (int16_t s = 0; s < 4; ++s) EXPECT_EQ(nullptr, carrier->GetAction()->GetItem(s));
    EXPECT_NE(gunWeapon, carrier->GetAction()->GetWeapon());

    // The whole destruction (the event, then unloading what is left) reads nothing freed.
    game->DestroyUnit(carrier);
    EXPECT_EQ(nullptr, data.FindUnit(21));
}

// The mission's end removes units before items: what a removed unit carried names it no more.
TEST_F(RemovalFieldTest, AUnitRemovedBeforeItsItemsLeavesThemWithoutCarrier)
{
    RemoveUnit(&field, carrier, &ctrl, 1);
    carrier = nullptr;
    EXPECT_EQ(nullptr, gun->GetCarrier());
    RemoveItem(&field, gun, &ctrl, 1);
    EXPECT_EQ(nullptr, data.FindItem(22));
}

// A shot at an item reaches only an item lying on the field: not one in a unit's slot (the
// firing unit's own loaded weapon), nor one in a stock.
TEST_F(RemovalFieldTest, ShotsAtItemsOffTheFieldAreRefused)
{
    Server();
    ITEM_SAVE_RECORD r;
    r.type = 1;
    r.owner = 0;
    r.tag = 23;
    ITEM_BASE* stocked = CreateItem(&field, &ctrl, &players, r, 0);
    ASSERT_NE(nullptr, stocked);
    ASSERT_TRUE(stocked->IsInStock());
    UNIT* shooter = Unit(1, 0, 6, 6, 24);
    ASSERT_NE(nullptr, shooter);

    struct Case {
        const char* what;
        UNIT* unit;
        ITEM_BASE* item;
        uint32_t tag;
    } const cases[] = {
        {"its own loaded weapon", carrier, gun, 22},
        {"another unit's carried item", shooter, gun, 22},
        {"a stock item", shooter, stocked, 23},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t ammo = c.unit->GetAction()->GetWeapon()->GetAmmo()->GetCurrent();
        HIT_RECORD kill = Hit(DAMAGE_FRAME, 100000000);
        game->FireAtItem(c.unit, c.item, 0, &kill);
        EXPECT_EQ(c.item, data.FindItem(c.tag));
        EXPECT_EQ(0, c.item->GetCondition()->GetDamage());
        EXPECT_EQ(ammo, c.unit->GetAction()->GetWeapon()->GetAmmo()->GetCurrent());
        game->AirstrikeAtItem(c.unit, c.item, 0, &kill);
        EXPECT_EQ(c.item, data.FindItem(c.tag));
    }
    EXPECT_EQ(carrier, gun->GetCarrier());
}

} // namespace
