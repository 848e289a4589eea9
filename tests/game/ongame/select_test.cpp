#include "select.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "action.h"
#include "clone.h"
#include "command.h"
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

// ---- the selected unit's markers follow the field -----------------------------------------------

// The player's tank at 10,10 (five move points, its gun reaches two cells) with its markers shown,
// and another player's tank two cells east under its crosshair.
class MarkersFollowTest : public SelectTest {
protected:
    using Kinds = std::vector<int16_t>;
    void SetUp() override
    {
        SelectTest::SetUp();
        if (HasFatalFailure()) return;
        tank = MakeUnit(0, 1, 10, 10);
        other = MakeUnit(1, 1, 12, 10);
        ASSERT_TRUE(tank && other);
        ASSERT_EQ(5, tank->GetAction()->GetMoveRange());
        ASSERT_EQ(2, tank->GetAction()->GetWeaponMaxRange());
        // The screen's hooks into the field, as a mission installs them.
        OngameTestAccess::installHooks(game);
    }
    void TearDown() override
    {
        OngameTestAccess::clearHooks();
        data.netGame = 0;
        if (game) OngameTestAccess::netClient(game) = 0;
        SelectTest::TearDown();
    }
    void ShowTankMarkers()
    {
        ClickOnObject(tank->GetView(), 0, 0);
        ASSERT_EQ(Kinds{GAME_OBJ::KIND_MARKER_ATTACK}, KindsAt(12, 10));
    }
    // The kinds of the live markers on the cell, in ascending order.
    Kinds KindsAt(int16_t cx, int16_t cy)
    {
        Kinds kinds;
        for (OBJ_BASE* o : Markers())
            if (o->GetX() / 48 == cx && o->GetY() / 48 == cy) kinds.push_back(o->game_obj->GetKind());
        std::sort(kinds.begin(), kinds.end());
        return kinds;
    }
    std::vector<OBJ_BASE*> Markers()
    {
        std::vector<OBJ_BASE*> out;
        for (LIST_NODE* n = ctrl.GetList()->GetHead(); n; n = n->GetNext()) {
            OBJ_BASE* o = static_cast<OBJ_BASE*>(n);
            if (!o->game_obj || o->IsKilled() || !(o->GetState() & OBJ_CLICKABLE)) continue;
            const int16_t kind = o->game_obj->GetKind();
            if (kind >= GAME_OBJ::KIND_MARKER_MOVE && kind <= GAME_OBJ::KIND_MARKER_CREW) out.push_back(o);
        }
        return out;
    }
    // The unit drives to the cell as an order of the computer or of another station makes it
    // drive here, the screen's tick following the field after every pass. On its way the unit is
    // no target: no crosshair stands on the cell it holds.
    void Drive(UNIT* unit, int16_t cx, int16_t cy)
    {
        GROUND_OBJECT* view = unit->GetView();
        ASSERT_EQ(1, game->MoveUnit(view, field.CellIndex(cx, cy), 0));
        for (int i = 0; i < 5000 && (view->GetPathRequest() || view->GetState() != GROUND_IDLE); ++i) {
            ctrl.ProcessFrame(nullptr, 0, nullptr);
            ctrl.UpdateAll();
            game->FollowFieldWithMarkers();
            const int32_t held = game->FieldCellOf(unit);
            if (view->GetState() != GROUND_IDLE) {
                ASSERT_EQ(Kinds{}, KindsAt(field.CellX(held), field.CellY(held))) << "pass " << i;
            }
        }
        ASSERT_EQ(field.CellIndex(cx, cy), game->FieldCellOf(unit));
        ASSERT_EQ(GROUND_IDLE, view->GetState());
    }
    // A network client: the walk that this station shows, then the server's walk record, which
    // puts the unit on the cell it has reached already.
    void ServersWalk(UNIT* unit, int16_t cx, int16_t cy)
    {
        data.netGame = 1;
        OngameTestAccess::netClient(game) = 1;
        Drive(unit, cx, cy);
        const uint16_t cell = uint16_t(field.CellIndex(cx, cy));
        game->FollowServersWalk(unit->GetTag(), &cell, 1, NETCMD_WALK_AT_REST, cell, 0,
                                unit->GetAction()->GetMotorPart()->GetFuel()->GetCurrent());
        game->FollowFieldWithMarkers();
        ASSERT_EQ(int32_t(cell), game->FieldCellOf(unit));
    }

    UNIT* tank = nullptr;
    UNIT* other = nullptr;
};

struct FollowCase {
    const char* name;
    bool serversWalk;       // a client following the server's walk, else a walk on this station
    int16_t tankMoves;      // the tank's move points
    int16_t toX, toY;       // where the other tank goes from 12,10
    std::vector<int16_t> there;  // markers then on its new cell
    std::vector<int16_t> left;   // and on 12,10
};
void PrintTo(const FollowCase& c, std::ostream* os) { *os << c.name; }
class MarkersFollowCaseTest : public MarkersFollowTest, public testing::WithParamInterface<FollowCase> {};

TEST_P(MarkersFollowCaseTest, MarkersAfterAUnitEntersOrLeavesTheirCells)
{
    const FollowCase& c = GetParam();
    tank->GetAction()->SetMovePoints(c.tankMoves);
    ShowTankMarkers();
    if (c.serversWalk)
        ServersWalk(other, c.toX, c.toY);
    else
        Drive(other, c.toX, c.toY);
    EXPECT_EQ(c.there, KindsAt(c.toX, c.toY));
    EXPECT_EQ(c.left, KindsAt(12, 10));
    // The rest of the field keeps its markers: the cell on the far side of the tank.
    EXPECT_EQ(Kinds{GAME_OBJ::KIND_MARKER_MOVE}, KindsAt(9, 10));
}

constexpr int16_t kMove = GAME_OBJ::KIND_MARKER_MOVE;
constexpr int16_t kAttack = GAME_OBJ::KIND_MARKER_ATTACK;
INSTANTIATE_TEST_SUITE_P(
    Cases, MarkersFollowCaseTest,
    testing::Values(
        // Next to the tank, in range: a crosshair; the cell left is one the tank can reach.
        FollowCase{"NextToIt", false, 5, 11, 10, {kAttack}, {kMove}},
        FollowCase{"NextToItByTheServersWalk", true, 5, 11, 10, {kAttack}, {kMove}},
        // Onto a cell the tank could reach but not shoot at: no marker.
        FollowCase{"IntoReachOutOfRange", false, 5, 14, 10, {}, {kMove}},
        FollowCase{"IntoReachOutOfRangeByTheServersWalk", true, 5, 14, 10, {}, {kMove}},
        // Out of everything the tank covers.
        FollowCase{"AwayFromIt", false, 5, 16, 10, {}, {kMove}},
        FollowCase{"AwayFromItByTheServersWalk", true, 5, 16, 10, {}, {kMove}},
        // A tank with one move point left: the cell left is out of its reach.
        FollowCase{"NextToItOneMoveLeft", false, 1, 11, 10, {kAttack}, {}},
        FollowCase{"AwayFromItOneMoveLeft", true, 1, 16, 10, {}, {}}),
    [](const testing::TestParamInfo<FollowCase>& info) { return std::string(info.param.name); });

TEST_F(MarkersFollowTest, MarkersAreMadeAgainOnlyWhenTheFieldChanged)
{
    ShowTankMarkers();
    const std::vector<OBJ_BASE*> shown = Markers();
    for (int i = 0; i < 3; ++i) game->FollowFieldWithMarkers();
    EXPECT_EQ(shown, Markers());
    Drive(other, 12, 11);
    EXPECT_EQ(Kinds{kAttack}, KindsAt(12, 11));
    EXPECT_EQ(Kinds{kMove}, KindsAt(12, 10));
}

TEST_F(MarkersFollowTest, ADestroyedUnitTakesItsCrosshairAlong)
{
    ShowTankMarkers();
    game->DestroyUnit(other);
    game->FollowFieldWithMarkers();
    EXPECT_EQ(Kinds{kMove}, KindsAt(12, 10));
}

// A change of the field remakes the markers as a selection makes them: none where the unit would
// show none now, and none that the player had not asked for.
TEST_F(MarkersFollowTest, NoMarkersWhereASelectionWouldShowNone)
{
    ShowTankMarkers();
    OngameTestAccess::computerTurn(game) = 1;
    Drive(other, 11, 10);
    EXPECT_TRUE(Markers().empty());
    OngameTestAccess::computerTurn(game) = 0;
    Drive(other, 12, 10);
    EXPECT_TRUE(Markers().empty());

    // The tank clicked while on its way shows nothing, and still nothing once it stands.
    select->Select(nullptr);
    tank->GetView()->SetState(GROUND_FOLLOWING);
    ClickOnObject(tank->GetView(), 0, 0);
    ASSERT_EQ(1, select->GetSelectState());
    ASSERT_TRUE(Markers().empty());
    tank->GetView()->SetState(GROUND_IDLE);
    Drive(other, 11, 10);
    EXPECT_TRUE(Markers().empty());
}
