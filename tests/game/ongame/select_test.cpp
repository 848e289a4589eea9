#include "select.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "action.h"
#include "clone.h"
#include "display.h"
#include "fcflib.h"
#include "fieldhook.h"
#include "gamefeld.h"
#include "gfxobj16.h"
#include "gfxsys.h"
#include "gfxtest.h"
#include "globdata.h"
#include "item.h"
#include "itemctrl.h"
#include "libtest.h"
#include "map.h"
#include "menus.h"
#include "objctrl.h"
#include "ongame.h"
#include "ongametest.h"
#include "ptime.h"
#include "skplayer.h"
#include "szenario.h"
#include "unit.h"
#include "unitlist.h"
#include "unitview.h"
#include "ongameaccess.h"

namespace {
testing::Environment* const g_env = testing::AddGlobalTestEnvironment(new testsupport::LibEnvironment);

// The screen without a mission of OngameSelectTest, with some look-ups of the markers.
class SelectTest : public testsupport::OngameSelectTest {
protected:
    UNIT* MakeAirUnit(int16_t player, int16_t cx, int16_t cy)
    {
        UNIT* unit = MakeUnit(player, UNIT_FIRST_AIR_TYPE, -42, -42);
        if (unit) unit->GetView()->PlaceAt(cx * 48, cy * 48);
        return unit;
    }

    // The map object's state bit (a ground view's own GetState is its movement state).
    static bool Selected(OBJ_BASE* view) { return (view->GetState() & OBJ_SELECTED) != 0; }
    bool InCtrl(OBJ_BASE* object)
    {
        for (LIST_NODE* n = ctrl.GetList()->GetHead(); n; n = n->GetNext())
            if (n == object) return true;
        return false;
    }
    // Action markers of the kind that are still clickable (not killed).
    int LiveMarkers(int16_t kind)
    {
        int count = 0;
        for (LIST_NODE* n = ctrl.GetList()->GetHead(); n; n = n->GetNext()) {
            OBJ_BASE* o = static_cast<OBJ_BASE*>(n);
            if (o->game_obj && o->game_obj->GetKind() == kind && !o->IsKilled() && (o->GetState() & OBJ_CLICKABLE))
                ++count;
        }
        return count;
    }
    int AllLiveMarkers()
    {
        int count = 0;
        for (int16_t k = GAME_OBJ::KIND_MARKER_MOVE; k <= GAME_OBJ::KIND_MARKER_CREW; ++k) count += LiveMarkers(k);
        return count;
    }
    // A marker object of the kind on the cell, as the screen makes them.
    PATTERN_OBJECT* AddMarker(int16_t kind, int16_t cx, int16_t cy)
    {
        PATTERN_OBJECT* marker = new PATTERN_OBJECT(kind, buttons.GetObject(10));
        marker->PlaceAt(cx * 48 + 12, cy * 48 + 12);
        marker->SetStateBits(OBJ_CLICKABLE);
        ctrl.GetList()->Append(marker);
        return marker;
    }
};

TEST_F(SelectTest, SecondClickOnOwnUnitHidesItsMarkers)
{
    UNIT* unit = MakeUnit(0, 1, 5, 5);
    ASSERT_NE(nullptr, unit);
    GROUND_OBJECT* view = unit->GetView();

    ClickOnObject(view, view->GetX(), view->GetY());
    EXPECT_EQ(view, select->GetSelectedObject());
    EXPECT_EQ(1, select->GetSelectState());
    EXPECT_EQ(1u, select->IsMenuOpen());
    EXPECT_NE(nullptr, chain.FindById(SELECT_MENU_ID));
    EXPECT_TRUE(Selected(view));
    EXPECT_EQ(unit, Player(0)->GetUnitList()->GetSelected());
    EXPECT_GT(LiveMarkers(GAME_OBJ::KIND_MARKER_MOVE), 0);
    EXPECT_TRUE(data.redraw.TestFlags(REDRAW_SELECTION | REDRAW_ITEMGRID | REDRAW_ICONBAR));

    ClickOnObject(view, view->GetX(), view->GetY());
    EXPECT_EQ(view, select->GetSelectedObject());
    EXPECT_EQ(0, select->GetSelectState());
    EXPECT_EQ(0, AllLiveMarkers());

    // A third click shows them again; the menu is opened only once.
    ClickOnObject(view, view->GetX(), view->GetY());
    EXPECT_EQ(1, select->GetSelectState());
    EXPECT_GT(LiveMarkers(GAME_OBJ::KIND_MARKER_MOVE), 0);
    EXPECT_EQ(1u, chain.GetCount());
}

TEST_F(SelectTest, UnitsThatMayNotActShowNoMarkers)
{
    struct Case {
        const char* what;
        int16_t owner;
        int16_t computerTurn;
        int16_t netWait;
        int16_t viewState;
    };
    const Case cases[] = {
        {"a unit of another player", 1, 0, 0, GROUND_IDLE},
        {"an own unit during the computer's turn", 0, 1, 0, GROUND_IDLE},
        {"an own unit during the network wait", 0, 0, 1, GROUND_IDLE},
        {"an own unit that is moving", 0, 0, 0, GROUND_STEPPING},
    };
    int16_t x = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UNIT* unit = MakeUnit(c.owner, 1, x, 8);
        ASSERT_NE(nullptr, unit);
        x = int16_t(x + 4);
        OngameTestAccess::computerTurn(game) = c.computerTurn;
        OngameTestAccess::netWait(game) = c.netWait;
        unit->GetView()->SetState(c.viewState);
        ClickOnObject(unit->GetView(), unit->GetView()->GetX(), unit->GetView()->GetY());
        // Selected all the same: the panel shows it.
        EXPECT_EQ(unit->GetView(), select->GetSelectedObject());
        EXPECT_EQ(0, AllLiveMarkers());
        unit->GetView()->SetState(GROUND_IDLE);
        select->Select(nullptr);
    }
}

TEST_F(SelectTest, AirUnitGetsNoMarkerOnTheMapAndNullParksIt)
{
    UNIT* ground = MakeUnit(0, 1, 4, 4);
    UNIT* air = MakeAirUnit(0, 10, 10);
    ASSERT_NE(nullptr, ground);
    ASSERT_NE(nullptr, air);
    OBJ_BASE* marker = select->GetMarkerView();
    ASSERT_NE(nullptr, marker);

    select->Select(ground->GetView());
    EXPECT_TRUE(InCtrl(marker));
    EXPECT_EQ(ground->GetView()->GetX(), marker->GetX());
    EXPECT_EQ(ground->GetView()->GetY(), marker->GetY());
    // The marker follows its unit.
    ground->GetView()->PlaceAt(6 * 48, 7 * 48);
    EXPECT_EQ(6 * 48, marker->GetX());
    EXPECT_EQ(7 * 48, marker->GetY());

    select->Select(air->GetView());
    EXPECT_EQ(OBJ_OFFMAP, marker->GetX());
    EXPECT_EQ(OBJ_OFFMAP, marker->GetY());
    EXPECT_FALSE(InCtrl(marker));
    EXPECT_FALSE(Selected(ground->GetView()));
    EXPECT_TRUE(Selected(air->GetView()));
    EXPECT_EQ(air, Player(0)->GetUnitList()->GetSelected());
    // The air unit flies; the marker stays parked.
    air->GetView()->PlaceAt(3 * 48, 3 * 48);
    EXPECT_EQ(OBJ_OFFMAP, marker->GetX());

    ITEM_SAVE_RECORD record;
    record.type = 5;
    ITEM_BASE* item = CreateItem(&field, &ctrl, &players, record, 1);
    ASSERT_NE(nullptr, item);
    select->SetPanelParam(item);
    select->Select(nullptr);
    EXPECT_EQ(nullptr, select->GetSelectedObject());
    EXPECT_EQ(nullptr, select->GetPanelParam());
    EXPECT_EQ(OBJ_OFFMAP, marker->GetX());
    EXPECT_EQ(OBJ_OFFMAP, marker->GetY());
    EXPECT_FALSE(Selected(air->GetView()));
    EXPECT_EQ(nullptr, Player(0)->GetUnitList()->GetSelected());
}

TEST_F(SelectTest, NewSelectionTakesTheMarkersAway)
{
    UNIT* first = MakeUnit(0, 1, 5, 5);
    UNIT* enemy = MakeUnit(1, 1, 20, 20);
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, enemy);
    ClickOnObject(first->GetView(), 0, 0);
    ASSERT_GT(AllLiveMarkers(), 0);
    // The enemy unit is selected; the first unit's markers go and none come.
    ClickOnObject(enemy->GetView(), 0, 0);
    EXPECT_EQ(enemy->GetView(), select->GetSelectedObject());
    EXPECT_EQ(0, AllLiveMarkers());
}

TEST_F(SelectTest, MarkerClicksActOnlyWhileMarkersAreShown)
{
    struct Case {
        const char* what;
        int16_t kind;
    };
    const Case cases[] = {
        {"move", GAME_OBJ::KIND_MARKER_MOVE},         {"attack", GAME_OBJ::KIND_MARKER_ATTACK},
        {"cancel", GAME_OBJ::KIND_MARKER_CANCEL},     {"take over", GAME_OBJ::KIND_MARKER_TAKEOVER},
        {"crew transfer", GAME_OBJ::KIND_MARKER_CREW},
    };
    UNIT* unit = MakeUnit(0, 1, 5, 5);
    ASSERT_NE(nullptr, unit);
    select->Select(unit->GetView());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Click state 0: the click does nothing; the marker stays.
        PATTERN_OBJECT* marker = AddMarker(c.kind, 25, 25);
        select->SetSelectState(0);
        ClickOnObject(marker, marker->GetX(), marker->GetY());
        EXPECT_FALSE(marker->IsKilled());
        EXPECT_EQ(0, select->GetSelectState());
        // Click state 1: every marker goes and the state returns to 0, whatever stood there.
        PATTERN_OBJECT* other = AddMarker(GAME_OBJ::KIND_MARKER_MOVE, 26, 25);
        select->SetSelectState(1);
        ClickOnObject(marker, marker->GetX(), marker->GetY());
        EXPECT_TRUE(marker->IsKilled());
        EXPECT_TRUE(other->IsKilled());
        EXPECT_FALSE(marker->GetState() & OBJ_CLICKABLE);
        EXPECT_EQ(0, select->GetSelectState());
        EXPECT_EQ(unit->GetView(), select->GetSelectedObject());
    }
}

// A unit on watch gives no marker orders: Wache takes the markers shown away, and a marker
// still standing from before (here as on the server, which refuses such a client's order) does
// nothing but go.
TEST_F(SelectTest, AUnitOnWatchGivesNoMarkerOrders)
{
    UNIT* unit = MakeUnit(0, 1, 5, 5);
    UNIT* enemy = MakeUnit(1, 1, 7, 5);
    ASSERT_TRUE(unit && enemy);
    ClickOnObject(unit->GetView(), 0, 0);
    ASSERT_GT(LiveMarkers(GAME_OBJ::KIND_MARKER_ATTACK), 0);
    game->PressButton(29);   // "Wache"
    ASSERT_EQ(1, game->IsOpfire(unit));
    EXPECT_EQ(0, AllLiveMarkers());

    select->SetSelectState(1);
    PATTERN_OBJECT* marker = AddMarker(GAME_OBJ::KIND_MARKER_ATTACK, 7, 5);
    const int16_t shots = unit->GetAction()->GetWeapon()->GetShots();
    ClickOnObject(marker, marker->GetX(), marker->GetY());
    EXPECT_TRUE(marker->IsKilled());
    EXPECT_EQ(shots, unit->GetAction()->GetWeapon()->GetShots());
    EXPECT_EQ(0, enemy->GetAction()->GetUses(ACTION_KIND_FIRE) + unit->GetAction()->GetUses(ACTION_KIND_FIRE));
}

TEST_F(SelectTest, ClickOnGroundHidesMarkers)
{
    UNIT* unit = MakeUnit(0, 1, 5, 5);
    ASSERT_NE(nullptr, unit);
    ClickOnObject(unit->GetView(), 0, 0);
    ASSERT_GT(AllLiveMarkers(), 0);
    select->ClickOnGround();
    EXPECT_EQ(0, select->GetSelectState());
    EXPECT_EQ(0, AllLiveMarkers());
    EXPECT_EQ(unit->GetView(), select->GetSelectedObject());
}

TEST_F(SelectTest, ObjectWithoutGameObjectIsLoggedAndIgnored)
{
    OBJ_BASE bare;
    testsupport::ClearLog();
    ClickOnObject(&bare, 1, 1);
    EXPECT_TRUE(testsupport::Logged(LOG_ERROR, "ClickOnObject: NO gameobj !!"));
    EXPECT_EQ(nullptr, select->GetSelectedObject());
    ClickOnObject(nullptr, 1, 1);
}

TEST_F(SelectTest, ItemOnTheMapIsSelectedWithTheMarker)
{
    ITEM_SAVE_RECORD record;
    record.type = 40;
    record.onMap = 1;
    record.cellX = 9;
    record.cellY = 9;
    ITEM_BASE* item = CreateItem(&field, &ctrl, &players, record, 1);
    ASSERT_NE(nullptr, item);
    ASSERT_NE(nullptr, item->GetView());
    ClickOnObject(item->GetView(), 0, 0);
    EXPECT_EQ(item->GetView(), select->GetSelectedObject());
    EXPECT_TRUE(InCtrl(select->GetMarkerView()));
    EXPECT_EQ(item->GetView()->GetX(), select->GetMarkerView()->GetX());
    EXPECT_EQ(0, select->GetSelectState());
    EXPECT_EQ(0u, select->IsMenuOpen());
}

TEST_F(SelectTest, ItemSlotPressChoosesTheCarriedItem)
{
    UNIT* unit = MakeUnit(0, 1, 5, 5);
    ASSERT_NE(nullptr, unit);
    ITEM_SAVE_RECORD record;
    record.type = 5;
    ITEM_BASE* item = CreateItem(&field, &ctrl, &players, record, 1);
    ASSERT_NE(nullptr, item);
    ASSERT_EQ(0, unit->GetAction()->LoadItem(unit, item));  // slot 0

    // Nothing selected, an empty slot, or the second state set: not taken.
    EXPECT_EQ(0, select->ClickItemSlot(520, 45));
    select->Select(unit->GetView());
    EXPECT_EQ(0, select->ClickItemSlot(520 + 63, 45));
    select->SetSelectSubState(1);
    EXPECT_EQ(0, select->ClickItemSlot(520, 45));
    EXPECT_EQ(nullptr, select->GetPanelParam());
    select->SetSelectSubState(0);
    data.redraw.ResetFlags();
    EXPECT_EQ(1, select->ClickItemSlot(520, 45));
    EXPECT_EQ(item, select->GetPanelParam());
    EXPECT_TRUE(data.redraw.TestFlags(REDRAW_SELECTION));
    // Through the screen: only a left press inside the slot area.
    select->SetPanelParam(nullptr);
    EXPECT_EQ(0, game->ClickItemSlots(520, 45, 1));
    EXPECT_EQ(0, game->ClickItemSlots(489, 45, 0));
    EXPECT_EQ(nullptr, select->GetPanelParam());
    EXPECT_EQ(1, game->ClickItemSlots(520, 45, 0));
    EXPECT_EQ(item, select->GetPanelParam());
    unit->GetAction()->UnloadItem(unit, item);
}

TEST_F(SelectTest, DeletingTheSelectionLeavesNoMarkerCloneOnTheSelectedView)
{
    UNIT* unit = MakeUnit(0, 1, 5, 5);
    ASSERT_NE(nullptr, unit);
    const uint32_t clones = unit->GetView()->GetCloneList()->GetCount();
    select->Select(unit->GetView());
    ASSERT_EQ(clones + 1, unit->GetView()->GetCloneList()->GetCount());
    delete select;
    OngameTestAccess::select(game) = select = nullptr;
    // The view would otherwise move a freed clone along with it.
    EXPECT_EQ(clones, unit->GetView()->GetCloneList()->GetCount());
    EXPECT_FALSE(Selected(unit->GetView()));
    unit->GetView()->PlaceAt(7 * 48, 7 * 48);
}

TEST_F(SelectTest, MenuOpensOnceAndNotWhileTheSecondStateIsSet)
{
    select->SetSelectSubState(1);
    select->OpenMenu();
    EXPECT_EQ(0u, select->IsMenuOpen());
    EXPECT_EQ(0u, chain.GetCount());
    select->SetSelectSubState(0);
    select->OpenMenu();
    select->OpenMenu();
    EXPECT_EQ(1u, select->IsMenuOpen());
    EXPECT_EQ(1u, chain.GetCount());
    select->CloseMenu();
    EXPECT_EQ(0u, select->IsMenuOpen());
    EXPECT_EQ(0u, chain.GetCount());
}

TEST_F(SelectTest, MoveMarkerOnACellOutOfReachMovesNothing)
{
    UNIT* unit = MakeUnit(0, 1, 10, 10);
    ASSERT_NE(nullptr, unit);
    // Walled in on every side.
    for (int16_t y = 9; y <= 11; ++y) {
        for (int16_t x = 9; x <= 11; ++x) {
            if (x != 10 || y != 10) {
                ASSERT_NE(nullptr, MakeUnit(1, 1, x, y));
            }
        }
    }
    ClickOnObject(unit->GetView(), 0, 0);
    ASSERT_EQ(1, select->GetSelectState());
    EXPECT_EQ(0, LiveMarkers(GAME_OBJ::KIND_MARKER_MOVE));
    // A move marker left over on a cell behind the wall gives no move.
    PATTERN_OBJECT* marker = AddMarker(GAME_OBJ::KIND_MARKER_MOVE, 13, 10);
    ClickOnObject(marker, marker->GetX(), marker->GetY());
    EXPECT_EQ(0, select->GetSelectState());
    EXPECT_EQ(GROUND_IDLE, unit->GetView()->GetState());
    EXPECT_EQ(nullptr, unit->GetView()->GetPathRequest());
    EXPECT_EQ(10 * 48, unit->GetView()->GetX());
}

TEST_F(SelectTest, PanelShowsTheEmptyPictureWithoutASelectionOrForAUnitOutOfSight)
{
    FCFLIB_GFXOBJ panels;
    ASSERT_EQ(0, static_cast<PTRARY&>(panels).Init(10, 0));
    Picture(panels, 3, 20, 10, 0x7E0);
    Picture(panels, 0, 640, 480, 0x001F);   // the side panel
    OngameTestAccess::pictureLib(game) = &panels;
    GFXOBJ16_SURFACE screen;
    ASSERT_EQ(0, screen.Create(0, 0, 640, 480, GFXSYS_MEM_SYSTEM));
    screen.Clear(0x1111);
    SELECT_BASE onScreen(&screen, markerPicture);
    ASSERT_TRUE(onScreen.IsInitialised());
    onScreen.DrawPanel();
    EXPECT_EQ(0x7E0, testsupport::PixelAt(screen, 495, 165));
    EXPECT_EQ(0x7E0, testsupport::PixelAt(screen, 514, 174));
    EXPECT_EQ(0x1111, testsupport::PixelAt(screen, 494, 165));

    // A unit the player does not see shows as no selection: the empty panel, and (the minimap
    // is off) the side panel where the unit's weapon panel stood, nothing else.
    UNIT* unseen = MakeUnit(1, 1, 20, 20);
    ASSERT_NE(nullptr, unseen);
    ASSERT_EQ(0, unseen->TestFlag8Or10());
    screen.Clear(0x1111);
    onScreen.Select(unseen->GetView());
    data.redraw.ResetFlags();
    onScreen.DrawPanel();
    EXPECT_EQ(0x7E0, testsupport::PixelAt(screen, 495, 165));
    EXPECT_EQ(0x7E0, testsupport::PixelAt(screen, 514, 174));
    for (const auto& p : {std::pair{494, 0}, std::pair{633, 160}}) EXPECT_EQ(0x001F, testsupport::PixelAt(screen, p.first, p.second));
    for (const auto& p : {std::pair{493, 0}, std::pair{634, 0}, std::pair{494, 161}, std::pair{494, 165}})
        EXPECT_EQ(0x1111, testsupport::PixelAt(screen, p.first, p.second)) << p.first << "," << p.second;
    EXPECT_FALSE(data.redraw.TestFlags(REDRAW_PANELS));
    onScreen.Select(nullptr);
    OngameTestAccess::pictureLib(game) = nullptr;
    panels.Clear();
    screen.Free();
}

}  // namespace
