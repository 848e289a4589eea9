/*
 * Tests how items get into, out of and used on units. EquipTest sets up bare global data with
 * players, an item control and two units, with no in-game screen, and calls EquipItemInUnit
 * directly. EquipRefusalTest runs each refused load twice, once with current player index 0 and
 * once with index 3. ItemOrderTest runs on the mission that OngameTest opens and checks UseItem,
 * UnequipItem, the panel buttons and the unit's action markers. The current player index set on
 * the player control decides the case: index 0 is before the first hand-over and any other index
 * is after it, which changes whether an order costs the other action and gives experience.
 */
#include "ongame.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <tuple>

#include "action.h"
#include "globdata.h"
#include "item.h"
#include "itemctrl.h"
#include "libtest.h"
#include "objctrl.h"
#include "ongametest.h"
#include "select.h"
#include "skplayer.h"
#include "szenario.h"
#include "unit.h"
#include "unittype.h"
#include "unitview.h"

namespace {
// The initializer of this namespace-scope constant runs before main, so the library environment is
// registered before any test starts; gtest owns the environment from then on.
testing::Environment* const g_env = testing::AddGlobalTestEnvironment(new testsupport::LibEnvironment);

// Item types of the tables used below.
enum : int16_t {
    ITEM_REPAIR = 5,    // structure repair, kind 0x08, reusable, cost 1, load sound 22
    ITEM_AMMO = 15,     // ammunition, kind 0x10
    ITEM_FUEL = 2,      // fuel, used up, kind 0: cannot be carried
    ITEM_GUN = 28,      // weapon item, kind 0x01
    ITEM_GUN2 = 29,     // weapon item, kind 0x01
    UNIT_SCOUT = 1,     // carries kinds 0x1c in 2 slots, one other action per turn
    UNIT_CARRIER = 2,   // carries kinds 0x1f in 4 slots
};

// Loading needs nothing of the in-game screen: the players, the item control and two units in
// the global data, no screen (so nothing is sent and no message sound plays).
class EquipTest : public testing::Test {
protected:
    // The fixture's own data, players and item control are wired into GlobalData before players
    // are added and the units made. Current player 0 is the "before the first hand-over" state
    // that the tests rely on unless they change the index.
    void SetUp() override
    {
        GlobalData = &data;
        data.playerCtrl = &players;
        data.itemCtrl = &items;
        testsupport::AddPlayers(players);
        data.currentPlayer = players.GetPlayer(0);
        scout.reset(MakeUnit(UNIT_SCOUT, 0, 10));
        carrier.reset(MakeUnit(UNIT_CARRIER, 0, 11));
        ASSERT_TRUE(scout && carrier);
        testsupport::ClearLog();
    }
    // Items are deleted only after both units have unloaded. GlobalData goes back to null so that
    // no later test sees a pointer to this fixture's data member, which dies with the fixture.
    void TearDown() override
    {
        // Carried items point at their unit: unload before the units go.
        scout->GetAction()->UnloadAllItems(scout.get());
        carrier->GetAction()->UnloadAllItems(carrier.get());
        items.DeleteAll();
        GlobalData = nullptr;
    }

    // Only used, type and tag are filled in; the caller owns the returned unit and keeps it in a
    // unique_ptr.
    UNIT* MakeUnit(int16_t type, int16_t player, uint32_t tag)
    {
        MISSION_UNIT_RECORD r;
        r.used = 1;
        r.type = type;
        r.tag = tag;
        return NewUnit(players.GetPlayer(player), r);
    }
    // Tags come from a pre-increment, so the first item of a test gets 101, apart from the units'
    // tags 10 and 11. Append must return 0 before the item goes to its owner's stock; on a null
    // item the failure is recorded and nullptr is returned.
    ITEM_BASE* Stock(int16_t type, int16_t player = 0)
    {
        ITEM_SAVE_RECORD r;
        r.type = type;
        r.owner = player;
        r.tag = ++nextTag;
        ITEM_BASE* item = items.NewItem(players.GetPlayer(player), r);
        EXPECT_NE(nullptr, item);
        if (!item) return nullptr;
        EXPECT_EQ(0, items.Append(item));
        items.PutInStock(item);
        return item;
    }
    int16_t StockCount(int16_t type, int16_t player = 0) { return items.GetStockCount(players.GetPlayer(player), type); }

    GLOBALDATA_BASE data;
    PLAYER_CTRL players;
    ITEM_CTRL items{512};
    std::unique_ptr<UNIT> scout;
    std::unique_ptr<UNIT> carrier;
    uint32_t nextTag = 100;
};

TEST_F(EquipTest, BeforeTheFirstHandOverLoadingCostsNoActionAndGivesNoExperience)
{
    ITEM_BASE* item = Stock(ITEM_REPAIR);
    // The item is selected first so the test can see that loading clears the selection.
    items.SetSelected(item);
    ACTION* a = scout->GetAction();
    // Move points are read before the load to show that the load spends none.
    const int16_t moves = a->GetMovePoints();

    EquipItemInUnit(item, scout.get(), 1);

    EXPECT_EQ(1, a->GetItemCount());
    EXPECT_EQ(scout.get(), item->GetCarrier());
    EXPECT_EQ(0, item->IsInStock());
    EXPECT_EQ(0, StockCount(ITEM_REPAIR));
    EXPECT_EQ(nullptr, items.GetSelected());
    EXPECT_EQ(0, a->GetUses(ACTION_KIND_OTHER));
    EXPECT_EQ(0, a->GetExperience());
    EXPECT_EQ(moves, a->GetMovePoints());
    EXPECT_EQ(1, scout->GetComputerState().given[2]);
    EXPECT_TRUE(data.redraw.TestFlags(0x4A0));
    EXPECT_TRUE(testsupport::Logged(LOG_DEBUG, "EquipItemInUnit: IN"));
}

TEST_F(EquipTest, AfterAHandOverLoadingSpendsTheOtherActionAndGivesExperience)
{
    // Any index other than 0 counts as after the hand-over, so the same load now spends the
    // scout's one other action and one move point and gives 3 experience.
    players.SetCurrentIndex(1);
    ITEM_BASE* item = Stock(ITEM_AMMO);
    ACTION* a = scout->GetAction();
    const int16_t moves = a->GetMovePoints();

    EquipItemInUnit(item, scout.get(), 1);

    EXPECT_EQ(scout.get(), item->GetCarrier());
    EXPECT_EQ(1, a->GetUses(ACTION_KIND_OTHER));
    EXPECT_EQ(3, a->GetExperience());
    EXPECT_EQ(moves - 1, a->GetMovePoints());
    // One other action a turn: the next load is refused.
    ITEM_BASE* second = Stock(ITEM_REPAIR);
    // The log is cleared so that Logged finds only the warning of the refused second load.
    testsupport::ClearLog();
    EquipItemInUnit(second, scout.get(), 1);
    EXPECT_EQ(1, a->GetItemCount());
    EXPECT_EQ(1, second->IsInStock());
    EXPECT_TRUE(testsupport::Logged(LOG_WARNING, "EquipItemInUnit: No action."));
}

// Every refusal logs the failed check and leaves stock and unit as they were, before and after
// the first hand-over.
struct EquipRefusal {
    // Serves both as the test-name suffix and as the key that picks the preparation step in
    // RefusedLoadChangesNothing.
    const char* name;
    int16_t unitType;
    int16_t itemType;
    int16_t itemOwner;
    // The exact warning text that EquipItemInUnit must log for this case.
    const char* line;
};

// The second tuple element is the current player index: 0 for before the first hand-over, 3 for
// after it.
class EquipRefusalTest : public EquipTest,
                         public testing::WithParamInterface<std::tuple<EquipRefusal, int16_t>> {};

TEST_P(EquipRefusalTest, RefusedLoadChangesNothing)
{
    const EquipRefusal& c = std::get<0>(GetParam());
    const std::string name = c.name;
    players.SetCurrentIndex(std::get<1>(GetParam()));
    // Only two units exist, so every type other than the scout picks the carrier.
    UNIT* unit = c.unitType == UNIT_SCOUT ? scout.get() : carrier.get();
    ACTION* a = unit->GetAction();
    if (name == "no_movement_points") a->UseMovePoints(a->GetMovePoints());
    // Other actions are counted until none remain, and then move points are refilled, so the only
    // cause of refusal left is the spent allowance.
    if (name == "no_other_action") {
        while (a->GetActionPoints(ACTION_KIND_OTHER) > 0) a->CountOther();
        a->RefillMovePoints();
    }
    // The first gun goes straight in through TakeFromStock and LoadItem, which bypasses
    // EquipItemInUnit and so spends no action, leaving the second weapon as the only reason for
    // refusal.
    if (name == "second_weapon") {
        ITEM_BASE* first = Stock(ITEM_GUN);
        items.TakeFromStock(first);
        ASSERT_GE(a->LoadItem(unit, first), 0);
    }
    // Every slot is filled directly with repair items, so the ammunition finds the scout with no
    // free slot.
    if (name == "slots_full")
        for (int i = 0; i < a->GetItemCapacity(); ++i) {
            ITEM_BASE* filler = Stock(ITEM_REPAIR);
            items.TakeFromStock(filler);
            ASSERT_GE(a->LoadItem(unit, filler), 0);
        }
    // For other_players_stock the owner is player 2, while the scout belongs to player 0.
    ITEM_BASE* item = Stock(c.itemType, c.itemOwner);
    if (name == "carried_by_another_unit") {
        items.TakeFromStock(item);
        ASSERT_GE(carrier->GetAction()->LoadItem(carrier.get(), item), 0);
    }
    // The snapshot is taken after preparation because the preparation itself changes item count,
    // stock and move points.
    const int16_t count = a->GetItemCount();
    const int16_t stock = StockCount(c.itemType, c.itemOwner);
    const int16_t moves = a->GetMovePoints();
    const int16_t uses = a->GetUses(ACTION_KIND_OTHER);
    testsupport::ClearLog();

    EquipItemInUnit(item, unit, 1);

    EXPECT_TRUE(testsupport::Logged(LOG_WARNING, c.line));
    EXPECT_EQ(count, a->GetItemCount());
    EXPECT_EQ(stock, StockCount(c.itemType, c.itemOwner));
    EXPECT_EQ(moves, a->GetMovePoints());
    EXPECT_EQ(uses, a->GetUses(ACTION_KIND_OTHER));
    EXPECT_EQ(0, a->GetExperience());
    EXPECT_EQ(0, unit->GetComputerState().given[2]);
    // The refused item must not end up on this unit; in the carried_by_another_unit case it stays
    // with the carrier.
    EXPECT_NE(unit, item->GetCarrier());
}

// Combine yields eight cases times two indexes, which makes sixteen tests.
INSTANTIATE_TEST_SUITE_P(
    Checks, EquipRefusalTest,
    testing::Combine(
        testing::Values(EquipRefusal{"no_other_action", UNIT_SCOUT, ITEM_REPAIR, 0, "EquipItemInUnit: No action."},
                        EquipRefusal{"no_movement_points", UNIT_SCOUT, ITEM_REPAIR, 0, "EquipItemInUnit: No action."},
                        EquipRefusal{"kind_not_carried", UNIT_SCOUT, ITEM_GUN, 0, "EquipItemInUnit: Equip check failed."},
                        EquipRefusal{"not_carriable", UNIT_CARRIER, ITEM_FUEL, 0, "EquipItemInUnit: Equip check failed."},
                        EquipRefusal{"second_weapon", UNIT_CARRIER, ITEM_GUN2, 0, "EquipItemInUnit: Equip check failed."},
                        EquipRefusal{"slots_full", UNIT_SCOUT, ITEM_AMMO, 0, "EquipItemInUnit: Equip check failed."},
                        EquipRefusal{"other_players_stock", UNIT_SCOUT, ITEM_REPAIR, 2,
                                     "EquipItemInUnit: Equip check failed."},
                        EquipRefusal{"carried_by_another_unit", UNIT_SCOUT, ITEM_REPAIR, 0,
                                     "EquipItemInUnit: Equip check failed."}),
        testing::Values(int16_t(0), int16_t(3))),
    [](const testing::TestParamInfo<std::tuple<EquipRefusal, int16_t>>& info) {
        // Builds names such as slots_full_turn3; the case names use underscores so that each
        // generated name is a valid, unique test name.
        return std::string(std::get<0>(info.param).name) + "_turn" + std::to_string(std::get<1>(info.param));
    });

// The carrier is used because it carries kind 0x01 and the scout does not. Loading the gun sets
// the carrier's weapon to the gun's weapon.
TEST_F(EquipTest, LoadingAWeaponItemMakesItTheWeaponInUse)
{
    ITEM_BASE* gun = Stock(ITEM_GUN);
    EquipItemInUnit(gun, carrier.get(), 1);
    EXPECT_EQ(carrier.get(), gun->GetCarrier());
    EXPECT_EQ(gun->GetWeapon(), carrier->GetAction()->GetWeapon());
}

// A null unit and a null item are each turned away with no change: the item stays in stock and the
// scout carries nothing.
TEST_F(EquipTest, NothingWithoutUnitOrItem)
{
    ITEM_BASE* item = Stock(ITEM_REPAIR);
    EquipItemInUnit(item, nullptr, 1);
    EquipItemInUnit(nullptr, scout.get(), 1);
    EXPECT_EQ(1, item->IsInStock());
    EXPECT_EQ(0, scout->GetAction()->GetItemCount());
}
// ---- orders on a running mission --------------------------------------------------------------

// Demo mission 1 with a unit and stock items of our own.
class ItemOrderTest : public testsupport::OngameTest {
protected:
    // If the base setup failed fatally, the test returns before touching a missing game. Redraw
    // flags are reset so that tests see only the flags their own orders raise.
    void SetUp() override
    {
        OngameTest::SetUp();
        if (HasFatalFailure()) return;
        ctrl = GlobalData->itemCtrl;
        unit = Place(0, 5, 9);
        ASSERT_NE(nullptr, unit);
        GlobalData->redraw.ResetFlags();
    }

    SK_PLAYER* Player(int16_t index) { return GlobalData->playerCtrl->GetPlayer(index); }
    // Units and items draw their tags from the same post-incremented counter starting at 8000, so
    // their tags never collide.
    UNIT* Place(int16_t player, int16_t cx, int16_t cy, int16_t type = UNIT_SCOUT)
    {
        MISSION_UNIT_RECORD r = testsupport::DeployedUnitRecord(type, cx, cy, -1);
        r.tag = nextTag++;
        return CreateUnit(game_->GetGamefeld(), GlobalData->objCtrl, Player(player), r, game_->GetButtonLib(), 1);
    }
    // Unlike EquipTest::Stock, CreateItem already puts the item in stock; the test only checks
    // that.
    ITEM_BASE* Stock(int16_t type, int16_t player = 0)
    {
        ITEM_SAVE_RECORD r;
        r.type = type;
        r.owner = player;
        r.tag = nextTag++;
        ITEM_BASE* item = CreateItem(game_->GetGamefeld(), GlobalData->objCtrl, GlobalData->playerCtrl, r, 1);
        EXPECT_NE(nullptr, item);
        if (item) {
            EXPECT_EQ(1, item->IsInStock());
        }
        return item;
    }
    int32_t Fuel() { return unit->GetAction()->GetMotorPart()->GetFuel()->GetCurrent(); }

    ITEM_CTRL* ctrl = nullptr;
    UNIT* unit = nullptr;
    uint32_t nextTag = 8000;
};

TEST_F(ItemOrderTest, BeforeTheFirstHandOverAConsumableIsUsedForFree)
{
    ASSERT_EQ(0, GlobalData->playerCtrl->GetCurrentIndex());
    // Fuel is lowered by 120 so the can has room to act. The can adds 50 and is used up.
    unit->GetAction()->GetMotorPart()->GetFuel()->Sub(120);
    const int32_t fuel = Fuel();
    ITEM_BASE* can = Stock(ITEM_FUEL);
    // The tag is kept because the item is deleted by its use; afterwards only the tag can be
    // looked up.
    const uint32_t tag = can->GetTag();
    const int16_t moves = unit->GetAction()->GetMovePoints();
    ASSERT_EQ(1, game_->CanUseItem(can, unit));

    game_->UseItem(can, unit, 1);

    EXPECT_EQ(fuel + 50, Fuel());
    EXPECT_EQ(nullptr, GlobalData->FindItem(tag));   // used up
    EXPECT_EQ(0, ctrl->GetStockCount(Player(0), ITEM_FUEL));
    EXPECT_EQ(0, unit->GetAction()->GetUses(ACTION_KIND_OTHER));
    EXPECT_EQ(moves, unit->GetAction()->GetMovePoints());
    EXPECT_EQ(0, unit->GetAction()->GetExperience());
    EXPECT_EQ(1, unit->GetComputerState().given[2]);
    EXPECT_TRUE(GlobalData->redraw.TestFlags(0x4A0));
}

TEST_F(ItemOrderTest, AfterAHandOverUseCostsTheOtherActionAndAReusableItemStays)
{
    // Index 2 is after the hand-over. The structure is given 300 damage so the repair kit has
    // something to do.
    GlobalData->playerCtrl->SetCurrentIndex(2);
    unit->GetAction()->GetStructure()->Add(300);
    ITEM_BASE* kit = Stock(ITEM_REPAIR);
    const int16_t moves = unit->GetAction()->GetMovePoints();

    game_->UseItem(kit, unit, 1);

    // The kit repairs 20, so 300 becomes 280. Being reusable, the kit stays in stock.
    EXPECT_EQ(280, unit->GetAction()->GetStructure()->GetDamage());
    EXPECT_EQ(kit, GlobalData->FindItem(kit->GetTag()));
    EXPECT_EQ(1, kit->IsInStock());
    EXPECT_EQ(1, unit->GetAction()->GetUses(ACTION_KIND_OTHER));
    EXPECT_EQ(moves - 1, unit->GetAction()->GetMovePoints());
    EXPECT_EQ(3, unit->GetAction()->GetExperience());
    // The one other action of the turn is spent: a second use is refused.
    EXPECT_EQ(0, game_->CanUseItem(kit, unit));
}

TEST_F(ItemOrderTest, UseNeedsAnEffectTheAllowanceAndAStockItemOfTheOwner)
{
    ITEM_BASE* kit = Stock(ITEM_REPAIR);
    // With no damage CanUseItem says no and UseItem refuses too, which the untouched given[2]
    // shows.
    EXPECT_EQ(0, game_->CanUseItem(kit, unit));   // nothing to repair
    game_->UseItem(kit, unit, 1);
    EXPECT_EQ(0, unit->GetComputerState().given[2]);

    unit->GetAction()->GetStructure()->Add(300);
    EXPECT_EQ(1, game_->CanUseItem(kit, unit));
    // Spending all move points alone makes the use refused; they are refilled before the next
    // checks.
    unit->GetAction()->UseMovePoints(unit->GetAction()->GetMovePoints());
    EXPECT_EQ(0, game_->CanUseItem(kit, unit));
    unit->GetAction()->RefillMovePoints();

    // Another player's stock item, and an item another unit carries, are not used.
    ITEM_BASE* foreign = Stock(ITEM_REPAIR, 1);
    game_->UseItem(foreign, unit, 0);
    UNIT* other = Place(0, 8, 9);
    ASSERT_NE(nullptr, other);
    ITEM_BASE* carried = Stock(ITEM_FUEL);
    ctrl->TakeFromStock(carried);
    ASSERT_GE(other->GetAction()->LoadItem(other, carried), 0);
    // Fuel is lowered so the carried can would have an effect; its refusal then rests only on
    // another unit carrying it.
    unit->GetAction()->GetMotorPart()->GetFuel()->Sub(100);
    game_->UseItem(carried, unit, 0);

    EXPECT_EQ(300, unit->GetAction()->GetStructure()->GetDamage());
    EXPECT_EQ(carried, GlobalData->FindItem(carried->GetTag()));
    EXPECT_EQ(carried, other->GetAction()->GetItem(0));
    EXPECT_EQ(0, unit->GetComputerState().given[2]);
    // The other unit is unloaded here because carried items point at their unit.
    other->GetAction()->UnloadAllItems(other);
}

TEST_F(ItemOrderTest, TakingAnItemOutPutsItInStockAndClearsThePanelChoice)
{
    // The demo mission already stocks repair items, so the expected count is this base plus one.
    const int16_t mission = ctrl->GetStockCount(Player(0), ITEM_REPAIR);  // the mission's own stock
    ITEM_BASE* kit = Stock(ITEM_REPAIR);
    EquipItemInUnit(kit, unit, 1);
    ASSERT_EQ(unit, kit->GetCarrier());
    // The kit is set as the panel's choice so the test can see that unloading clears it.
    game_->GetSelect()->SetPanelParam(kit);

    game_->UnequipItem(kit, unit, 1);

    EXPECT_EQ(nullptr, kit->GetCarrier());
    EXPECT_EQ(0, unit->GetAction()->GetItemCount());
    EXPECT_EQ(1, kit->IsInStock());
    EXPECT_EQ(mission + 1, ctrl->GetStockCount(Player(0), ITEM_REPAIR));
    EXPECT_EQ(nullptr, game_->GetSelect()->GetPanelParam());
    EXPECT_EQ(0, unit->GetAction()->GetUses(ACTION_KIND_OTHER));
}

TEST_F(ItemOrderTest, AnItemOfTheFormerOwnerTakenOutGoesToTheNewOwnersStock)
{
    // A unit taken over from player 1 still carries player 1's item.
    const int16_t mission0 = ctrl->GetStockCount(Player(0), ITEM_REPAIR);
    const int16_t mission1 = ctrl->GetStockCount(Player(1), ITEM_REPAIR);
    // The kit is owned by player 1 and loaded with LoadItem, which skips EquipItemInUnit's owner
    // check, to model a unit taken over with its items still on board.
    ITEM_BASE* kit = Stock(ITEM_REPAIR, 1);
    ctrl->TakeFromStock(kit);
    ASSERT_GE(unit->GetAction()->LoadItem(unit, kit), 0);

    game_->UnequipItem(kit, unit, 1);

    EXPECT_EQ(Player(0), kit->GetOwner());
    EXPECT_EQ(mission0 + 1, ctrl->GetStockCount(Player(0), ITEM_REPAIR));
    EXPECT_EQ(mission1, ctrl->GetStockCount(Player(1), ITEM_REPAIR));
}

TEST_F(ItemOrderTest, TakingOutAnItemTheUnitDoesNotCarryChangesNothing)
{
    UNIT* other = Place(0, 8, 9);
    ASSERT_NE(nullptr, other);
    ITEM_BASE* kit = Stock(ITEM_REPAIR);
    EquipItemInUnit(kit, other, 1);
    ASSERT_EQ(other, kit->GetCarrier());
    ITEM_BASE* stocked = Stock(ITEM_AMMO);

    // Both calls name the wrong unit: the kit is carried by the other unit and the ammunition was
    // never loaded, so each is refused.
    game_->UnequipItem(kit, unit, 0);
    game_->UnequipItem(stocked, unit, 0);

    EXPECT_EQ(other, kit->GetCarrier());
    EXPECT_EQ(kit, other->GetAction()->GetItem(0));
    EXPECT_EQ(0, kit->IsInStock());
    EXPECT_EQ(1, ctrl->GetStockCount(Player(0), ITEM_AMMO));
    other->GetAction()->UnloadAllItems(other);
}

TEST_F(ItemOrderTest, PanelButtonsActOnlyOnTheUsersOwnUnitsWhileTheUserMayAct)
{
    UNIT* enemy = Place(1, 8, 9);
    ASSERT_NE(nullptr, enemy);
    enemy->GetAction()->GetStructure()->Add(300);
    unit->GetAction()->GetStructure()->Add(300);
    ITEM_BASE* kit = Stock(ITEM_REPAIR);
    ITEM_BASE* ammo = Stock(ITEM_AMMO);

    // The enemy belongs to player 1, so the user's panel orders on it do nothing.
    game_->UseSelectedItem(kit, enemy->GetView());
    game_->EquipSelectedItem(ammo, enemy->GetView());
    EXPECT_EQ(300, enemy->GetAction()->GetStructure()->GetDamage());
    EXPECT_EQ(0, enemy->GetAction()->GetItemCount());

    // In the computer's turn the same orders on the user's own unit do nothing; the turn is
    // cleared before they are tried again.
    game_->SetComputerTurn();
    game_->UseSelectedItem(kit, unit->GetView());
    game_->EquipSelectedItem(ammo, unit->GetView());
    game_->ClearComputerTurn();
    EXPECT_EQ(300, unit->GetAction()->GetStructure()->GetDamage());
    EXPECT_EQ(0, unit->GetAction()->GetItemCount());

    game_->UseSelectedItem(kit, unit->GetView());
    EXPECT_LT(unit->GetAction()->GetStructure()->GetDamage(), 300);
    game_->EquipSelectedItem(ammo, unit->GetView());
    EXPECT_EQ(unit, ammo->GetCarrier());
    game_->UnequipPanelItem(ammo, unit->GetView());
    EXPECT_EQ(nullptr, ammo->GetCarrier());

    // A player out of the game gives no more orders.
    game_->EquipSelectedItem(ammo, unit->GetView());
    ASSERT_EQ(unit, ammo->GetCarrier());
    // This check makes sure the refusal that follows comes only from the lost state and not from
    // ownership.
    ASSERT_EQ(unit->GetOwner(), game_->GetLocalPlayer());
    game_->GetLocalPlayer()->SetLost();
    game_->UnequipPanelItem(ammo, unit->GetView());
    EXPECT_EQ(unit, ammo->GetCarrier());
}

// An item order changes what the unit can still do: the action markers shown for it go, as they
// go after an order given on the map, and a click on the unit shows what it can do now. A refused
// order, or an order for another unit, leaves them where they are.
TEST_F(ItemOrderTest, AnItemOrderTakesTheUnitsActionMarkersOffTheMap)
{
    SELECT_BASE* select = game_->GetSelect();
    OBJ_BASE* view = unit->GetView();
    ASSERT_NE(nullptr, view);
    // Counts marker objects that are not killed. A killed marker counts as gone even while it is
    // still in the list, which is how an order is seen to take markers away before the next Tick.
    auto liveMarkers = [] {
        int count = 0;
        for (LIST_NODE* n = GlobalData->objCtrl->GetList()->GetHead(); n; n = n->GetNext()) {
            OBJ_BASE* o = static_cast<OBJ_BASE*>(n);
            if (!o->game_obj || o->IsKilled()) continue;
            const int16_t kind = o->game_obj->GetKind();
            count += (kind >= GAME_OBJ::KIND_MARKER_MOVE && kind <= GAME_OBJ::KIND_MARKER_CREW) ? 1 : 0;
        }
        return count;
    };
    // The player clicks the unit until its markers show.
    auto showMarkers = [&] {
        // The unit is clicked only when select state is not already 1, and the markers must then
        // be shown.
        if (select->GetSelectState() != 1) ClickOnObject(view, view->GetX(), view->GetY());
        ASSERT_EQ(1, select->GetSelectState());
        ASSERT_GT(liveMarkers(), 0);
    };
    unit->GetAction()->GetStructure()->Add(300);
    ITEM_BASE* kit = Stock(ITEM_REPAIR);
    ITEM_BASE* ammo = Stock(ITEM_AMMO);
    ITEM_BASE* fuel = Stock(ITEM_FUEL);
    UNIT* other = Place(0, 8, 9);
    ASSERT_NE(nullptr, other);
    ITEM_BASE* otherKit = Stock(ITEM_REPAIR);

    struct Case {
        const char* what;
        std::function<void()> order;
        bool hides;
    };
    // Order matters. The fuel use is refused because the fuel was never lowered. Einladen loads
    // the ammunition, which Ausladen then takes out. Each pass shows the markers again first.
    const Case cases[] = {
        {"Nutzen refused: the tank is full", [&] { game_->UseSelectedItem(fuel, view); }, false},
        {"another unit loads an item", [&] { EquipItemInUnit(otherKit, other, 0); }, false},
        {"Nutzen", [&] { game_->UseSelectedItem(kit, view); }, true},
        {"Einladen", [&] { game_->EquipSelectedItem(ammo, view); }, true},
        {"Ausladen", [&] { game_->UnequipPanelItem(ammo, view); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        showMarkers();
        if (HasFatalFailure()) return;
        const int shown = liveMarkers();
        c.order();
        // A taking order drops the select state to 0 but keeps the unit as the selected object; a
        // refused order or one for another unit leaves state 1 and the marker count unchanged.
        EXPECT_EQ(c.hides ? 0 : 1, select->GetSelectState());
        EXPECT_EQ(c.hides ? 0 : shown, liveMarkers());
        EXPECT_EQ(view, select->GetSelectedObject()) << "the unit stays selected";
    }
    EXPECT_LT(unit->GetAction()->GetStructure()->GetDamage(), 300);
    EXPECT_EQ(nullptr, ammo->GetCarrier());
    // Gone from the map with the next frame; a click shows the unit's markers again.
    game_->Tick();
    showMarkers();
    other->GetAction()->UnloadAllItems(other);
}

} // namespace
