/*
 * Tests how the in-game screen answers the mouse, keys, panel buttons and its action markers. Two
 * fixtures carry the tests. OngameInputTest builds the screen without a mission but with the
 * minimap, sends window-style IOEVE events through ONGAME::HandleMouse, and also calls the game's
 * click, key, button and marker methods directly. OngameMissionInputTest runs a new demo mission 1
 * and drives the same entry points. Both read the markers back by walking the object controller's
 * list. Each case resets the state it depends on (select state, flow command, redraw flags, field
 * marks) before acting, so one case's result does not leak into the next.
 */
#include "ongame.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "action.h"
#include "display.h"
#include "fcflib.h"
#include "fieldhook.h"
#include "gamefeld.h"
#include "gfxobj16.h"
#include "gfxsys.h"
#include "gfxtest.h"
#include "globdata.h"
#include "ioeve.h"
#include "item.h"
#include "itemctrl.h"
#include "libtest.h"
#include "map.h"
#include "menus.h"
#include "minimap.h"
#include "objctrl.h"
#include "ongametest.h"
#include "ptime.h"
#include "select.h"
#include "skplayer.h"
#include "szenario.h"
#include "unit.h"
#include "unitlist.h"
#include "unitview.h"
#include "ongameaccess.h"

namespace {
// Registers the library environment at static initialisation, before RUN_ALL_TESTS runs; gtest
// owns the environment object from here on.
testing::Environment* const g_env = testing::AddGlobalTestEnvironment(new testsupport::LibEnvironment);

// The screen without a mission of OngameSelectTest, with the minimap, and events as the window
// makes them.
class OngameInputTest : public testsupport::OngameSelectTest {
protected:
    // Set in the constructor, so the flag is already true when gtest calls the fixture's SetUp.
    OngameInputTest() { withMinimap = true; }

    // Builds a save record for an item lying on the map at cell (cx, cy) and has CreateItem place
    // it. The same flags go into both flag words. Each call takes the next tag, so items made in
    // one test never share a tag. EXPECT is used instead of ASSERT because gtest's ASSERT macros
    // only work in functions returning void; on failure the helper returns null, and callers check
    // for that.
    ITEM_BASE* MakeItem(int16_t type, int16_t cx, int16_t cy, uint32_t flags)
    {
        ITEM_SAVE_RECORD record;
        record.type = type;
        record.onMap = 1;
        record.cellX = cx;
        record.cellY = cy;
        record.flags = record.flags2 = flags;
        record.tag = nextTag++;
        ITEM_BASE* item = CreateItem(&field, &ctrl, &players, record, 1);
        EXPECT_NE(nullptr, item);
        return item;
    }

    // A left or right press, a move or a character, as the window makes them.
    void Press(int x, int y, bool right = false)
    {
        // An ASSERT failure in this void helper returns from the helper only; the test goes on and
        // the later expectations fail instead.
        IOEVE* event = IOEVE_Create();
        ASSERT_NE(nullptr, event);
        // A press carries both the mouse and the position kinds, and its buttons word holds the
        // down bit plus exactly one of left or right.
        event->kind.Assign(IOEVE_MOUSE | IOEVE_POSITION);
        event->buttons.Assign(IOEVE_BTN_DOWN | (right ? IOEVE_BTN_RIGHT : IOEVE_BTN_LEFT));
        // The coordinates are narrowed to uint16_t, so a negative x or y would wrap to a large
        // value rather than stay below zero.
        event->x = uint16_t(x);
        event->y = uint16_t(y);
        ONGAME::HandleMouse(event);
        // The event is freed as soon as HandleMouse returns, so it lives for that one call only.
        IOEVE_Free(event);
    }
    void Move(int x, int y)
    {
        IOEVE* event = IOEVE_Create();
        ASSERT_NE(nullptr, event);
        // A move adds IOEVE_MOVE and leaves the buttons word as IOEVE_Create left it.
        event->kind.Assign(IOEVE_MOUSE | IOEVE_MOVE | IOEVE_POSITION);
        event->x = uint16_t(x);
        event->y = uint16_t(y);
        ONGAME::HandleMouse(event);
        IOEVE_Free(event);
    }
    void Type(uint16_t character)
    {
        IOEVE* event = IOEVE_Create();
        ASSERT_NE(nullptr, event);
        // A character event goes through HandleMouse too, the same entry point as the mouse
        // events; only its kind and character are set.
        event->kind.Assign(IOEVE_CHAR);
        event->character = character;
        ONGAME::HandleMouse(event);
        IOEVE_Free(event);
    }

    // A snapshot of one marker object: its kind, its position in map pixels, and its picture,
    // which tests compare by pointer with a library object.
    struct Marker {
        int16_t kind;
        int32_t x;
        int32_t y;
        GFXOBJ16_SURFACE* picture;
    };
    // The live (not killed) action markers in the controller's list, in list order.
    std::vector<Marker> LiveMarkers()
    {
        std::vector<Marker> out;
        // Walks the controller's list from its head and treats every node as an OBJ_BASE.
        for (LIST_NODE* n = ctrl.GetList()->GetHead(); n; n = n->GetNext()) {
            OBJ_BASE* o = static_cast<OBJ_BASE*>(n);
            // Skips objects with no game object, objects already killed but still in the list, and
            // objects that cannot be clicked.
            if (!o->game_obj || o->IsKilled() || !(o->GetState() & OBJ_CLICKABLE)) continue;
            const int16_t kind = o->game_obj->GetKind();
            // The range test treats every kind from KIND_MARKER_MOVE to KIND_MARKER_CREW as a
            // marker, so it counts on those kinds being numbered next to each other.
            if (kind >= GAME_OBJ::KIND_MARKER_MOVE && kind <= GAME_OBJ::KIND_MARKER_CREW)
                out.push_back({kind, o->GetX(), o->GetY(), o->GetGfxObj()});
        }
        return out;
    }
    int CountMarkers(int16_t kind)
    {
        int count = 0;
        // Counts over a fresh snapshot, so markers made or removed since the last call are seen.
        for (const Marker& m : LiveMarkers()) count += m.kind == kind ? 1 : 0;
        return count;
    }
    static MAPPOS_LIST* Cells(std::initializer_list<int32_t> cells)
    {
        // Returns a new list that the caller must delete; the tests hold it in a unique_ptr.
        MAPPOS_LIST* list = new MAPPOS_LIST(16);
        for (int32_t c : cells) list->Add(c);
        return list;
    }
};

// ---- the screen's zones -------------------------------------------------------------------------

TEST_F(OngameInputTest, LeftPressGoesToTheMapOnlyInsideItsArea)
{
    struct Case {
        int x;
        int y;
        bool map;
    };
    // The cases sit on both sides of the map area's right and bottom edges: x 486 is inside and
    // 487 outside, y 434 inside and 435 outside. The top-left corner and the bottom-right pixel
    // (486, 434) are inside too.
    const Case cases[] = {
        {486, 100, true}, {487, 100, false}, {100, 434, true}, {100, 435, false}, {0, 0, true}, {486, 434, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        // A press on the map's empty ground ends the marker state; a press beside the map does not.
        select->SetSelectState(1);
        Press(c.x, c.y);
        EXPECT_EQ(c.map ? 0 : 1, select->GetSelectState());
    }
}

TEST_F(OngameInputTest, MouseNearTheEdgesSetsTheScrollFlags)
{
    struct Case {
        int x;
        int y;
        uint32_t flags;
    };
    // The cases bracket each edge: x up to 4 scrolls left and from 636 right, y up to 4 scrolls up
    // and from 476 down, and the two corners combine two flags each.
    const Case cases[] = {
        {4, 200, SCROLL_LEFT},   {5, 200, 0},  {635, 200, 0}, {636, 200, SCROLL_RIGHT}, {300, 4, SCROLL_UP},
        {300, 5, 0},             {300, 475, 0}, {300, 476, SCROLL_DOWN}, {0, 0, SCROLL_LEFT | SCROLL_UP},
        {639, 479, SCROLL_RIGHT | SCROLL_DOWN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        // A case expecting 0 comes straight after a case that set a flag, so each move must
        // rebuild the flags rather than add to the old ones.
        Move(c.x, c.y);
        EXPECT_EQ(c.flags, map.ScrollFlags().Get());
    }
}

TEST_F(OngameInputTest, OtherInputContextIsIgnored)
{
    // In this context the move to (0, 0), which would otherwise set SCROLL_LEFT | SCROLL_UP, and
    // key 27, which opens the game menu in KeysAndTheirResults, must both have no effect.
    data.SetInputContext(INPUT_REQUESTER);
    Move(0, 0);
    Type(27);
    EXPECT_EQ(0u, map.ScrollFlags().Get());
    EXPECT_EQ(0, data.GetFlowCommand());
}

TEST_F(OngameInputTest, PressOnTheMapSelectsTheUnitThere)
{
    UNIT* unit = MakeUnit(0, 1, 3, 2);
    ASSERT_NE(nullptr, unit);
    // Screen position = map position + 7 at scroll 0.
    Press(3 * 48 + 7 + 20, 2 * 48 + 7 + 20);
    EXPECT_EQ(unit->GetView(), select->GetSelectedObject());
    EXPECT_EQ(1, select->GetSelectState());
    // Selecting a unit must have made at least one move marker.
    const int moves = CountMarkers(GAME_OBJ::KIND_MARKER_MOVE);
    EXPECT_GT(moves, 0);
    // A press on a move marker goes to the marker, not to the ground: the markers go.
    Marker first = LiveMarkers().front();
    // Marker positions are in map pixels: 7 turns one into a screen position at scroll 0, and 2
    // moves the press inside the marker's picture.
    Press(first.x + 7 + 2, first.y + 7 + 2);
    EXPECT_EQ(0, select->GetSelectState());
    EXPECT_TRUE(LiveMarkers().empty());
}

TEST_F(OngameInputTest, IconBarSelectsAndRightPressAsksForTheUnitInfo)
{
    UNIT* unit = MakeUnit(0, 1, 3, 2);
    ASSERT_NE(nullptr, unit);
    // Nothing is selected before the press, so selecting the unit through the icon bar is a
    // visible change.
    Player(0)->GetUnitList()->SetSelected(nullptr);
    // Beside every icon: not the bar's.
    EXPECT_EQ(0, game->ClickIconBar(7, 450, 0));
    // Only the redraw bits set by the coming press are checked.
    data.redraw.ResetFlags();
    Press(8 + 10, 450);
    EXPECT_EQ(unit->GetView(), select->GetSelectedObject());
    EXPECT_TRUE(data.redraw.TestFlags(REDRAW_ICONBAR));
    EXPECT_EQ(0, data.GetFlowCommand());

    // A right press on the same icon asks for the unit info and records the unit's type as the
    // text id and the unit itself as the info object.
    Press(8 + 10, 450, true);
    EXPECT_EQ(FLOW_UNITINFO, data.GetFlowCommand());
    EXPECT_EQ(unit->GetType(), data.messageTextId);
    EXPECT_EQ(static_cast<void*>(unit), data.infoObject);
}

TEST_F(OngameInputTest, StockGridPressChoosesTheItemAndRightPressAsksForItsCard)
{
    ITEM_SAVE_RECORD record;
    record.type = 5;
    record.tag = 77;
    // The record is not marked as on the map, and the item ends up in stock, as the next assertion
    // requires.
    ITEM_BASE* item = CreateItem(&field, &ctrl, &players, record, 1);
    ASSERT_NE(nullptr, item);
    ASSERT_EQ(1, item->IsInStock());
    // The grid must be built for player 0 before any click on it can find the item.
    items.BuildGrid(Player(0));
    // The first grid cell at (506, 349), 43 x 42.
    EXPECT_EQ(0, game->ClickItemGrid(505, 360, 0));
    data.redraw.ResetFlags();
    Press(506 + 20, 349 + 20);
    EXPECT_EQ(item, items.GetSelected());
    // Choosing an item asks to redraw both the grid and the selection.
    EXPECT_TRUE(data.redraw.TestFlags(REDRAW_ITEMGRID | REDRAW_SELECTION));
    EXPECT_EQ(0, data.GetFlowCommand());
    Press(506 + 20, 349 + 20, true);
    // A right press asks for the equip screen, with the item's type 5 as the text id.
    EXPECT_EQ(FLOW_EQUIP, data.GetFlowCommand());
    EXPECT_EQ(5, data.messageTextId);
    // Another player's stock is not in the current player's grid.
    data.currentPlayer = Player(1);
    items.SetSelected(nullptr);
    EXPECT_EQ(0, game->ClickItemGrid(506 + 20, 349 + 20, 0));
    EXPECT_EQ(nullptr, items.GetSelected());
}

// ---- keys and buttons ---------------------------------------------------------------------------

TEST_F(OngameInputTest, EndOfTurnOnlyWhenTheUserMayActAndAllUnitsAreIdle)
{
    UNIT* unit = MakeUnit(0, 1, 3, 2);
    ASSERT_NE(nullptr, unit);
    struct Case {
        const char* what;
        int16_t computerTurn;
        int16_t netWait;
        int16_t viewState;
        uint16_t flow;
    };
    // The first case meets every condition; each of the other three breaks exactly one of them,
    // and each of those must leave the flow command at FLOW_NONE.
    const Case cases[] = {
        {"idle", 0, 0, GROUND_IDLE, FLOW_ENDTURN},
        {"a unit moves", 0, 0, GROUND_STEPPING, FLOW_NONE},
        {"computer's turn", 1, 0, GROUND_IDLE, FLOW_NONE},
        {"network wait", 0, 1, GROUND_IDLE, FLOW_NONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The access class writes the game's private fields directly, so the turn state can be set
        // without playing one.
        OngameTestAccess::computerTurn(game) = c.computerTurn;
        OngameTestAccess::netWait(game) = c.netWait;
        unit->GetView()->SetState(c.viewState);
        // Clearing the flow command before each of the two inputs keeps the tab result from hiding
        // the button's result.
        data.ClearFlowCommand();
        // Character 9 is the tab key.
        Type(9);
        EXPECT_EQ(c.flow, data.GetFlowCommand()) << "tab";
        data.ClearFlowCommand();
        game->PressButton(31);
        EXPECT_EQ(c.flow, data.GetFlowCommand()) << "button 31";
    }
    // Leaves the unit's view idle whatever the order of the cases.
    unit->GetView()->SetState(GROUND_IDLE);
}

TEST_F(OngameInputTest, KeysAndTheirResults)
{
    struct Case {
        uint16_t character;
        int16_t result;
        uint16_t flow;
    };
    // HandleKey returns 1 for a key it handles. Escape opens the game menu, and both cases of Y go
    // to the next equip step. O does nothing without a selected unit, and Q and 1 are not handled.
    const Case cases[] = {
        {27, 1, FLOW_GAMEMENU}, {'Y', 1, FLOW_NEXTEQUIP}, {'y', 1, FLOW_NEXTEQUIP},
        {'O', 0, FLOW_NONE},  // no selected unit
        {'Q', 0, FLOW_NONE},    {'1', 0, FLOW_NONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.character);
        data.ClearFlowCommand();
        EXPECT_EQ(c.result, game->HandleKey(c.character, 0, 0));
        EXPECT_EQ(c.flow, data.GetFlowCommand());
    }
}

TEST_F(OngameInputTest, VersionKeyWaitsEightSecondsOnTheClock)
{
    const uint32_t before = plat::GetTickCount();
    data.redraw.ResetFlags();
    EXPECT_EQ(1, game->HandleKey('V', 0, 0));
    // The clock must read exactly 8000 more after the call than before it.
    EXPECT_EQ(before + 8000, plat::GetTickCount());
    EXPECT_TRUE(data.redraw.TestFlags(REDRAW_TILES));
    EXPECT_TRUE(data.redraw.TestFlags(REDRAW_VIEW));
    EXPECT_TRUE(data.redraw.TestFlags(REDRAW_VODS));
}

TEST_F(OngameInputTest, SpacePutsTheMinimapAwayAndBack)
{
    // The fixture's withMinimap makes the minimap shown at the start.
    ASSERT_TRUE(minimap().IsShown());
    data.redraw.ResetFlags();
    Type(' ');
    EXPECT_FALSE(minimap().IsShown());
    // Putting the minimap away asks to redraw the selection area.
    EXPECT_TRUE(data.redraw.TestFlags(REDRAW_SELECTION));
    // While it is put away, a new selection keeps it off.
    UNIT* unit = MakeUnit(0, 1, 3, 2);
    ASSERT_NE(nullptr, unit);
    // The switch is turned on by hand before the selection, yet the selection must still leave the
    // minimap off while it is put away.
    minimap().ShownSwitch().SwitchOn();
    select->Select(unit->GetView());
    EXPECT_FALSE(minimap().IsShown());
    data.redraw.ResetFlags();
    // A second space brings the minimap back and asks to redraw it.
    Type(' ');
    EXPECT_TRUE(minimap().IsShown());
    EXPECT_TRUE(data.redraw.TestFlags(REDRAW_MINIMAP));
    // Back in place: a selection leaves it alone.
    select->Select(nullptr);
    select->Select(unit->GetView());
    EXPECT_TRUE(minimap().IsShown());
}

TEST_F(OngameInputTest, ButtonsAndTheirRedrawBits)
{
    struct Case {
        uint16_t id;
        uint16_t flow;
        uint32_t redraw;
    };
    const Case cases[] = {
        {10, FLOW_NONE, REDRAW_ITEMGRID | REDRAW_PANELS},
        {11, FLOW_NONE, REDRAW_ITEMGRID | REDRAW_PANELS},
        {30, FLOW_GAMEMENU, REDRAW_PANELS},
        {32, FLOW_NONE, REDRAW_ICONBAR},
        {33, FLOW_NONE, REDRAW_ICONBAR},
        {34, FLOW_NONE, REDRAW_SELECTION},
        {35, FLOW_NONE, REDRAW_MINIMAP},
        {14, FLOW_NONE, REDRAW_PANELS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        data.ClearFlowCommand();
        data.redraw.ResetFlags();
        game->PressButton(c.id);
        EXPECT_EQ(c.flow, data.GetFlowCommand());
        // The flags are compared whole, not tested bit by bit, so any extra bit a button sets
        // fails the case.
        EXPECT_EQ(c.redraw, data.redraw.GetFlags());
    }
    // In the table 35 came after 34, so the minimap is shown here; 34 hides it and 35 shows it
    // again.
    game->PressButton(34);
    EXPECT_FALSE(minimap().IsShown());
    game->PressButton(35);
    EXPECT_TRUE(minimap().IsShown());
}

// ---- action markers -----------------------------------------------------------------------------

TEST_F(OngameInputTest, MarkerPlaceAndPictureFollowTheOverlapLevel)
{
    // Local copies of the mark bits as uint32_t keep the table's initialisers short.
    const uint32_t move = ONGAME::MARK_MOVE;
    const uint32_t attack = ONGAME::MARK_ATTACK;
    const uint32_t takeover = ONGAME::MARK_TAKEOVER;
    const uint32_t crew = ONGAME::MARK_CREW;
    struct Case {
        const char* what;
        uint32_t marks;
        int16_t list;
        int16_t dx;
        int16_t dy;
        int16_t kind;
        int picture;  // button-library picture; -1 the patch library's crew marker
    };
    // The base cell is 3 cells away from the marked cell, so a move marker shows picture 14 + 3.
    const Case cases[] = {
        {"move alone", move, 0, 12, 12, GAME_OBJ::KIND_MARKER_MOVE, 17},
        {"move beside attack", move | attack, 0, 0, 0, GAME_OBJ::KIND_MARKER_MOVE, 17},
        {"move with all three", move | attack | takeover, 0, 24, 0, GAME_OBJ::KIND_MARKER_MOVE, 17},
        {"attack alone", attack, 1, 0, 0, GAME_OBJ::KIND_MARKER_ATTACK, 5},
        {"attack beside move", move | attack, 1, 24, 24, GAME_OBJ::KIND_MARKER_ATTACK, 55},
        {"attack with all three", move | attack | takeover, 1, 24, 24, GAME_OBJ::KIND_MARKER_ATTACK, 55},
        {"take over alone", takeover, 2, 0, 0, GAME_OBJ::KIND_MARKER_TAKEOVER, 44},
        {"take over beside attack", attack | takeover, 2, 0, 24, GAME_OBJ::KIND_MARKER_TAKEOVER, 74},
        {"take over with all three", move | attack | takeover, 2, 0, 24, GAME_OBJ::KIND_MARKER_TAKEOVER, 74},
        {"crew alone", crew, 3, 12, 12, GAME_OBJ::KIND_MARKER_CREW, -1},
        {"crew in a shared cell", crew | move | attack, 3, 12, 12, GAME_OBJ::KIND_MARKER_CREW, -1},
    };
    const int32_t base = field.CellIndex(10, 10);
    // The distance is the larger of the two axis distances: max(13 - 10, 12 - 10) = 3, so the move
    // marker shows picture 14 + 3 = 17.
    const int32_t cell = field.CellIndex(13, 12);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All marker marks on the whole field are cleared first, so only this case's marks lie on
        // the one cell.
        field.ClearMark(ONGAME::MARK_MARKERS);
        field.CellAt(cell)->mark |= c.marks;
        std::unique_ptr<MAPPOS_LIST> list(Cells({cell}));
        // The list argument picks the marker kind: 0 for move, 1 for attack, 2 for take over and 3
        // for crew, as the table's list column pairs them.
        game->CreateActionMarkers(list.get(), c.list, base);
        std::vector<Marker> markers = LiveMarkers();
        ASSERT_EQ(1u, markers.size());
        EXPECT_EQ(c.kind, markers[0].kind);
        // A marker's position is its cell's top-left pixel, (624, 576) here, plus the case's
        // offset.
        EXPECT_EQ(13 * 48 + c.dx, markers[0].x);
        EXPECT_EQ(12 * 48 + c.dy, markers[0].y);
        EXPECT_EQ(c.picture < 0 ? patches.GetObject(2) : buttons.GetObject(c.picture), markers[0].picture);
        // Removing the markers after each case keeps the next case's count at exactly one.
        game->RemoveActionMarkers();
    }
}

TEST_F(OngameInputTest, MoveMarkersShowTheDistanceFromTheUnit)
{
    const int32_t base = field.CellIndex(10, 10);
    std::unique_ptr<MAPPOS_LIST> list(Cells({field.CellIndex(11, 10), field.CellIndex(12, 12), field.CellIndex(10, 14)}));
    // MarkCells puts MARK_MOVE on each listed cell, so each marker is made as a move marker alone
    // in its cell.
    game->MarkCells(list.get(), ONGAME::MARK_MOVE);
    game->CreateActionMarkers(list.get(), 0, base);
    std::vector<Marker> markers = LiveMarkers();
    ASSERT_EQ(3u, markers.size());
    // The markers appear in list order. Their distances from (10, 10), each the larger axis
    // distance, are 1, 2 and 4, so the pictures are 15, 16 and 18.
    EXPECT_EQ(buttons.GetObject(15), markers[0].picture);
    EXPECT_EQ(buttons.GetObject(16), markers[1].picture);
    EXPECT_EQ(buttons.GetObject(18), markers[2].picture);
}

TEST_F(OngameInputTest, RemovingTheMarkersOfOneCellLeavesCrewMarkersAndOtherCells)
{
    const int32_t cell = field.CellIndex(5, 6);
    const int32_t other = field.CellIndex(7, 6);
    // Every marker list gets both cells, which makes four markers on each cell and eight in all.
    for (int16_t n = 0; n < ONGAME_MARKER_LISTS; ++n) {
        std::unique_ptr<MAPPOS_LIST> list(Cells({cell, other}));
        game->CreateActionMarkers(list.get(), n, cell);
    }
    ASSERT_EQ(8u, LiveMarkers().size());
    // Removing at the cell takes its move, attack and take-over markers, so five remain: that
    // cell's crew marker and the four on the other cell.
    game->RemoveActionMarkersAt(cell);
    std::vector<Marker> left = LiveMarkers();
    ASSERT_EQ(5u, left.size());
    int crewOnCell = 0;
    for (const Marker& m : left) {
        // Dividing a pixel position by 48 gives the cell.
        const bool onCell = m.x / 48 == 5 && m.y / 48 == 6;
        if (onCell) {
            EXPECT_EQ(GAME_OBJ::KIND_MARKER_CREW, m.kind);
            ++crewOnCell;
        }
    }
    EXPECT_EQ(1, crewOnCell);
    // A cell outside the field takes nothing away.
    game->RemoveActionMarkersAt(-1);
    game->RemoveActionMarkersAt(field.GetCellCount());
    EXPECT_EQ(5u, LiveMarkers().size());
}

TEST_F(OngameInputTest, OwnUnitShowsMoveMarkersOnReachableFreeCellsOnly)
{
    UNIT* unit = MakeUnit(0, 1, 10, 10);
    ASSERT_NE(nullptr, unit);
    ACTION* action = unit->GetAction();
    const int16_t range = action->GetMoveRange();
    ASSERT_GE(range, 2);
    // A wall of units two cells east of the unit, from north to south of its reach.
    for (int16_t y = int16_t(10 - range - 1); y <= 10 + range + 1; ++y) ASSERT_NE(nullptr, MakeUnit(1, 1, 12, y));
    game->ShowActionMarkers(unit);
    // Every move marker must lie within range on both axes, stay west of the wall, and never sit
    // on the unit's own cell.
    for (const Marker& m : LiveMarkers()) {
        SCOPED_TRACE(testing::Message() << "marker at " << m.x << ", " << m.y);
        if (m.kind != GAME_OBJ::KIND_MARKER_MOVE) continue;
        const int32_t cx = m.x / 48;
        const int32_t cy = m.y / 48;
        EXPECT_LT(cx, 12);  // nothing on or behind the wall
        EXPECT_LE(std::abs(cx - 10), range);
        EXPECT_LE(std::abs(cy - 10), range);
        EXPECT_FALSE(cx == 10 && cy == 10);
    }
    EXPECT_GT(CountMarkers(GAME_OBJ::KIND_MARKER_MOVE), 0);
    // Cells behind the wall stay outside the reached area: a move there finds no path.
    delete game->FindMoveCells(unit, range, 1);
    EXPECT_FALSE(field.CellAt(field.CellIndex(13, 10))->mark & 2);
    EXPECT_FALSE(field.CellAt(field.CellIndex(12, 10))->mark & 2);
    EXPECT_TRUE(field.CellAt(field.CellIndex(11, 10))->mark & 2);
    MAPPOS_LIST* path = field.FindPath(unit->GetFieldObject(), field.CellIndex(10, 10), field.CellIndex(13, 10), 2, 8);
    EXPECT_EQ(nullptr, path);
    // Deleting a null pointer does nothing, so the delete is harmless whether or not a path was
    // found.
    delete path;
}

TEST_F(OngameInputTest, FindMoveCellsStartsFromAClearField)
{
    UNIT* unit = MakeUnit(0, 1, 10, 10);
    ASSERT_NE(nullptr, unit);
    // A cell left excluded by an earlier search (a unit stood there) is open again.
    field.CellAt(field.CellIndex(11, 10))->mark |= GAMEFELD_EXCLUDED;
    std::unique_ptr<MAPPOS_LIST> list(game->FindMoveCells(unit, 2, 1));
    ASSERT_NE(nullptr, list);
    EXPECT_TRUE(list->Contains(field.CellIndex(11, 10)));
    EXPECT_FALSE(list->Contains(field.CellIndex(10, 10)));
    // With range 2, the diagonal cell (12, 12) counts as 2 away and is in the list, while (13,
    // 10), 3 away, is not; the unit's own cell is never in it.
    EXPECT_TRUE(list->Contains(field.CellIndex(12, 12)));
    EXPECT_FALSE(list->Contains(field.CellIndex(13, 10)));
    // A range of 0 or a null unit gives no list at all.
    EXPECT_EQ(nullptr, game->FindMoveCells(unit, 0, 1));
    EXPECT_EQ(nullptr, game->FindMoveCells(nullptr, 2, 1));
}

TEST_F(OngameInputTest, CellsThatBlockAMove)
{
    UNIT* unit = MakeUnit(1, 1, 1, 1);
    ASSERT_NE(nullptr, unit);
    ITEM_BASE* blocking = MakeItem(40, 3, 1, ITEM_BLOCKING);
    ITEM_BASE* open = MakeItem(40, 5, 1, 0);
    ASSERT_NE(nullptr, blocking);
    ASSERT_NE(nullptr, open);
    field.ReserveCell(field.CellIndex(7, 1));
    struct Case {
        const char* what;
        int32_t cell;
        int16_t free;
    };
    // A cell is free only when nothing blocks it: an item without ITEM_BLOCKING leaves its cell
    // free. A unit, a blocking item or a reservation makes it not free, and so does any index
    // outside 0 to the cell count minus one.
    const Case cases[] = {
        {"empty", field.CellIndex(9, 9), 1},  {"a unit", field.CellIndex(1, 1), 0},
        {"a blocking item", field.CellIndex(3, 1), 0}, {"an item", field.CellIndex(5, 1), 1},
        {"reserved", field.CellIndex(7, 1), 0}, {"off the field", -1, 0},
        {"past the field", field.GetCellCount(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.free, game->IsCellFree(c.cell));
    }
}

TEST_F(OngameInputTest, ItemCellsKeptFromTheComputersMoves)
{
    ITEM_BASE* hidden = MakeItem(40, 4, 4, ITEM_FLAG80);
    ITEM_BASE* wide = MakeItem(37, 8, 8, 0);  // type 37 covers the cell east of it too
    ASSERT_NE(nullptr, hidden);
    ASSERT_NE(nullptr, wide);
    ASSERT_TRUE(wide->GetFlags() & ITEM_MORE_CELLS);
    const uint32_t excluded = GAMEFELD_EXCLUDED;

    // For a human player, MarkItemCells excludes the extra cell (9, 8) of the wide item but not
    // the cell after it, nor the ITEM_FLAG80 item's cell.
    game->MarkItemCells();
    EXPECT_FALSE(field.CellAt(field.CellIndex(4, 4))->mark & excluded);  // a human's search
    EXPECT_TRUE(field.CellAt(field.CellIndex(9, 8))->mark & excluded);
    EXPECT_FALSE(field.CellAt(field.CellIndex(10, 8))->mark & excluded);

    // The bits are cleared before the second run, so a bit left from the first run cannot pass the
    // check.
    field.ClearMark(excluded);
    // Once player 0 is a computer player, the ITEM_FLAG80 item's cell is excluded as well.
    Player(0)->SetComputer();
    game->MarkItemCells();
    EXPECT_TRUE(field.CellAt(field.CellIndex(4, 4))->mark & excluded);
    // Player 0 is made human again for the tests that follow.
    Player(0)->ClearComputer();
}

TEST_F(OngameInputTest, TargetCellsKeepOnlyWhatCanBeShotAt)
{
    UNIT* shooter = MakeUnit(0, 1, 1, 1);
    UNIT* moving = MakeUnit(1, 1, 3, 3);
    ITEM_BASE* target = MakeItem(40, 5, 5, ITEM_FLAG20);
    ITEM_BASE* scenery = MakeItem(40, 7, 7, 0);
    ASSERT_TRUE(shooter && moving && target && scenery);
    // Only the unit stepping in its view state is under test, so it is set back to idle at the
    // end.
    moving->GetView()->SetState(GROUND_STEPPING);
    const int32_t empty = field.CellIndex(9, 9);
    std::unique_ptr<MAPPOS_LIST> list(
        Cells({field.CellIndex(3, 3), field.CellIndex(5, 5), field.CellIndex(7, 7), empty, -1}));
    // The filter must remove the moving unit's cell, the item without ITEM_FLAG20, the empty cell
    // and the index -1, which leaves only the target's cell.
    game->FilterTargetCells(shooter, list.get());
    EXPECT_EQ(1, list->Count());
    EXPECT_TRUE(list->Contains(field.CellIndex(5, 5)));
    moving->GetView()->SetState(GROUND_IDLE);
}

TEST_F(OngameInputTest, AirUnitGetsOnlyAttackMarkersAnywhereOnTheField)
{
    UNIT* air = MakeUnit(0, UNIT_FIRST_AIR_TYPE, -42, -42);
    ASSERT_NE(nullptr, air);
    // The air unit needs fire points, or it would get no attack markers at all.
    ASSERT_GT(air->GetAction()->GetActionPoints(ACTION_KIND_FIRE), 0);
    ITEM_BASE* far = MakeItem(40, 30, 30, ITEM_FLAG20);
    ITEM_BASE* near = MakeItem(40, 1, 0, ITEM_FLAG20);
    ASSERT_TRUE(far && near);
    // Both ITEM_FLAG20 items get attack markers, the far one as well as the near one, and no move
    // marker is made.
    game->ShowActionMarkers(air);
    std::vector<Marker> markers = LiveMarkers();
    ASSERT_EQ(2u, markers.size());
    for (const Marker& m : markers) EXPECT_EQ(GAME_OBJ::KIND_MARKER_ATTACK, m.kind);
    EXPECT_TRUE(field.CellAt(field.CellIndex(30, 30))->mark & ONGAME::MARK_ATTACK);
}

TEST_F(OngameInputTest, PixelToCellIsOnlyInsideTheField)
{
    struct Case {
        int32_t x;
        int32_t y;
        int32_t cell;
    };
    // Cells are 48 pixels and the field is 32 cells wide: pixel (1535, 1535) lies in cell 31, 31,
    // which is 31 * 32 + 31 = 1023. Pixel 1536 on either axis, any negative pixel and OBJ_OFFMAP
    // all give -1.
    const Case cases[] = {
        {0, 0, 0},          {47, 47, 0},      {48, 0, 1},     {1535, 1535, 1023}, {1536, 0, -1},
        {0, 1536, -1},      {-1, 0, -1},      {OBJ_OFFMAP, OBJ_OFFMAP, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        EXPECT_EQ(c.cell, game->PixelToCell(c.x, c.y));
    }
}

// ---- on demo mission 1 ---------------------------------------------------------------------------

// The screen of a new demo mission 1, with presses posted as the window makes them.
class OngameMissionInputTest : public testsupport::OngameTest {
protected:
    void SetUp() override
    {
        // The base SetUp runs first to start the mission; the context is set after it.
        testsupport::OngameTest::SetUp();
        // What the screen's loop sets on entry.
        GlobalData->SetInputContext(INPUT_ONGAME);
    }
    // Sends one event of any kind, buttons, position and character to HandleMouse and frees it
    // afterwards.
    void Post(uint32_t kind, uint32_t buttons, int x, int y, uint16_t character = 0)
    {
        IOEVE* event = IOEVE_Create();
        ASSERT_NE(nullptr, event);
        event->kind.Assign(kind);
        event->buttons.Assign(buttons);
        event->x = uint16_t(x);
        event->y = uint16_t(y);
        event->character = character;
        ONGAME::HandleMouse(event);
        IOEVE_Free(event);
    }
    void Press(int x, int y) { Post(IOEVE_MOUSE | IOEVE_POSITION, IOEVE_BTN_DOWN | IOEVE_BTN_LEFT, x, y); }
    // A press on the map over the view's picture: screen = map position - view origin + 7.
    void PressOnMap(OBJ_BASE* view)
    {
        // Adding 10 moves into the view's picture; subtracting the scroll and the fine scroll,
        // then adding 7, gives the screen position.
        const int32_t sx = view->GetX() + 10 - game_->GetMap()->GetScrollX() - game_->GetMap()->GetFineX() + 7;
        const int32_t sy = view->GetY() + 10 - game_->GetMap()->GetScrollY() - game_->GetMap()->GetFineY() + 7;
        // A press goes through HandleMouse only inside the same 487 by 435 map area the first
        // fixture's test checks. Outside it, HandleMapClick takes the same screen values, which
        // may be negative or past the area.
        if (sx >= 0 && sx < 487 && sy >= 0 && sy < 435)
            Press(sx, sy);
        else
            game_->HandleMapClick(sx, sy);  // the map's arithmetic is the same off screen
    }
    // The first ground unit of the local player that stands on the field.
    UNIT* OwnGroundUnit()
    {
        // Looks for a unit with a view that is not an air unit, has a field object and stands on a
        // cell at or above 0; it returns null when the player has none.
        UNIT_LIST* units = game_->GetLocalPlayer()->GetUnitList();
        for (UNIT* u = units->FirstUnit(); u; u = units->NextUnit(u))
            if (u->GetView() && !u->GetView()->IsAir() && u->GetFieldObject() && u->GetCell() >= 0) return u;
        return nullptr;
    }
    // Counts what the first fixture's LiveMarkers collects, with the same filter, but over the
    // global object controller.
    int LiveMarkers()
    {
        int count = 0;
        for (LIST_NODE* n = GlobalData->objCtrl->GetList()->GetHead(); n; n = n->GetNext()) {
            OBJ_BASE* o = static_cast<OBJ_BASE*>(n);
            if (!o->game_obj || o->IsKilled() || !(o->GetState() & OBJ_CLICKABLE)) continue;
            const int16_t kind = o->game_obj->GetKind();
            if (kind >= GAME_OBJ::KIND_MARKER_MOVE && kind <= GAME_OBJ::KIND_MARKER_CREW) ++count;
        }
        return count;
    }
};

TEST_F(OngameMissionInputTest, PressesSelectAUnitShowAndHideItsMarkers)
{
    ASSERT_TRUE(game_->IsInitialised());
    UNIT* unit = OwnGroundUnit();
    ASSERT_NE(nullptr, unit);
    PressOnMap(unit->GetView());
    EXPECT_EQ(unit->GetView(), game_->GetSelect()->GetSelectedObject());
    EXPECT_EQ(1, game_->GetSelect()->GetSelectState());
    EXPECT_GT(LiveMarkers(), 0);
    // The selection panel is in the menu chain from the first unit press on.
    EXPECT_NE(nullptr, GlobalData->menuChain->FindById(SELECT_MENU_ID));
    // Three ticks run between the two presses on the unit.
    for (int i = 0; i < 3; ++i) game_->Tick();
    // A second press on the selected unit ends the marker state and removes every marker.
    PressOnMap(unit->GetView());
    EXPECT_EQ(0, game_->GetSelect()->GetSelectState());
    EXPECT_EQ(0, LiveMarkers());
}

TEST_F(OngameMissionInputTest, PanelButtonsAnswerPressesAtTheirPlaces)
{
    ASSERT_TRUE(game_->IsInitialised());
    // A unit is selected: the item-slot area above the panel must still let the minimap buttons
    // through where no carried item lies.
    UNIT* unit = OwnGroundUnit();
    ASSERT_NE(nullptr, unit);
    game_->GetSelect()->Select(unit->GetView());
    ASSERT_TRUE(game_->GetMinimap()->IsShown());
    // The minimap buttons lie at the top of the panel: button 34 from x 510 and button 35 from x
    // 575.
    Press(510 + 20, 0 + 6);  // button 34
    EXPECT_FALSE(game_->GetMinimap()->IsShown());
    Press(575 + 20, 0 + 6);  // button 35
    EXPECT_TRUE(game_->GetMinimap()->IsShown());

    GlobalData->ClearFlowCommand();
    Press(391 + 20, 439 + 8);  // button 30
    EXPECT_EQ(FLOW_GAMEMENU, GlobalData->GetFlowCommand());

    // End of turn: refused in the computer's turn, taken when every unit is idle.
    GlobalData->ClearFlowCommand();
    game_->SetComputerTurn();
    // The end-of-turn button is pressed twice at the same place: refused in the computer's turn,
    // then accepted once it is cleared.
    Press(447 + 19, 439 + 19);
    EXPECT_EQ(FLOW_NONE, GlobalData->GetFlowCommand());
    game_->ClearComputerTurn();
    Press(447 + 19, 439 + 19);
    EXPECT_EQ(FLOW_ENDTURN, GlobalData->GetFlowCommand());
}

}  // namespace

TEST_F(OngameMissionInputTest, TheTickRemakesTheMarkersWhenAUnitEntersTheirCells)
{
    ASSERT_TRUE(game_->IsInitialised());
    UNIT* unit = OwnGroundUnit();
    ASSERT_NE(nullptr, unit);
    PressOnMap(unit->GetView());
    // A move marker's cell, and another unit put there as the server's walk puts it.
    int32_t cell = -1;
    // The loop stops at the first live move marker and turns its map pixels into a cell.
    for (LIST_NODE* n = GlobalData->objCtrl->GetList()->GetHead(); n && cell < 0; n = n->GetNext()) {
        OBJ_BASE* o = static_cast<OBJ_BASE*>(n);
        if (o->game_obj && !o->IsKilled() && o->game_obj->GetKind() == GAME_OBJ::KIND_MARKER_MOVE)
            cell = game_->PixelToCell(o->GetX(), o->GetY());
    }
    ASSERT_GE(cell, 0);
    UNIT* other = nullptr;
    // Every player slot is searched, so the other unit may belong to any player.
    for (int16_t p = 0; p < SKPLAYER_SLOTS && !other; ++p) {
        UNIT_LIST* units = GlobalData->playerCtrl->GetPlayer(p)->GetUnitList();
        for (UNIT* u = units ? units->FirstUnit() : nullptr; u && !other; u = units->NextUnit(u))
            if (u != unit && u->GetFieldObject() && u->GetView() && !u->GetView()->IsAir()) other = u;
    }
    ASSERT_NE(nullptr, other);
    GAMEFELD_BASE* field = game_->GetGamefeld();
    // Both the view and the field object are moved to the cell, so the picture and the field agree
    // on where the unit stands.
    other->GetView()->PutOnCell(field, cell);
    field->MoveObject(other->GetFieldObject(), cell);
    // After the tick no move marker may stand on the occupied cell, yet markers remain, so the
    // tick remakes them rather than just removing them.
    game_->Tick();
    int movesThere = 0;
    for (LIST_NODE* n = GlobalData->objCtrl->GetList()->GetHead(); n; n = n->GetNext()) {
        OBJ_BASE* o = static_cast<OBJ_BASE*>(n);
        if (o->game_obj && !o->IsKilled() && o->game_obj->GetKind() == GAME_OBJ::KIND_MARKER_MOVE &&
            game_->PixelToCell(o->GetX(), o->GetY()) == cell)
            ++movesThere;
    }
    EXPECT_EQ(0, movesThere);
    EXPECT_GT(LiveMarkers(), 0);
}

// A move marker still on the map gives its order only while the player may act; a click on it
// otherwise is refused and takes the markers away, and so does the 'O' key give no order. The end
// of the turn takes the markers at once, so that none stands under the next turn's box.
TEST_F(OngameMissionInputTest, AMarkerGivesItsOrderOnlyWhileThePlayerMayAct)
{
    enum Then { OWN_TURN, COMPUTERS_TURN, NETWORK_WAIT, ENDS_NETWORK_TURN, ENDS_TURN, PLAYER_OUT };
    const struct {
        const char* what;
        Then then;
        bool markersGoAtOnce;
        bool ordersGiven;
    } cases[] = {
        {"its own turn", OWN_TURN, false, true},
        {"the computer's turn", COMPUTERS_TURN, false, false},
        {"a partner still plays", NETWORK_WAIT, false, false},
        {"\"Ende\" in a network game", ENDS_NETWORK_TURN, true, false},
        {"\"Ende\" on one station", ENDS_TURN, true, false},
        {"its player out", PLAYER_OUT, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts a fresh mission, so one case's turn or loss state never reaches the
        // next, and the input context must be set again after it.
        StartMission(1, ONGAME_NEW);
        ASSERT_TRUE(game_->IsInitialised());
        GlobalData->SetInputContext(INPUT_ONGAME);
        UNIT* unit = OwnGroundUnit();
        ASSERT_NE(nullptr, unit);
        PressOnMap(unit->GetView());
        OBJ_BASE* marker = nullptr;
        for (LIST_NODE* n = GlobalData->objCtrl->GetList()->GetHead(); n && !marker; n = n->GetNext()) {
            OBJ_BASE* o = static_cast<OBJ_BASE*>(n);
            if (o->game_obj && !o->IsKilled() && o->game_obj->GetKind() == GAME_OBJ::KIND_MARKER_MOVE) marker = o;
        }
        ASSERT_NE(nullptr, marker);
        // The marker's position is saved before the switch, because ending the turn may kill the
        // marker object.
        const int32_t markerX = marker->GetX(), markerY = marker->GetY();

        switch (c.then) {
        case OWN_TURN: break;
        case COMPUTERS_TURN: game_->SetComputerTurn(); break;
        case NETWORK_WAIT: OngameTestAccess::netWait(game_) = 1; break;
        case ENDS_NETWORK_TURN:
            // netGame is set only around NextTurn and then cleared, so the rest of the case runs
            // as on one station.
            GlobalData->netGame = 1;
            game_->NextTurn(0);
            GlobalData->netGame = 0;
            break;
        case ENDS_TURN: game_->NextTurn(0); break;
        case PLAYER_OUT: game_->GetLocalPlayer()->SetLost(); break;
        }
        EXPECT_EQ(c.markersGoAtOnce, LiveMarkers() == 0);
        // Where the marker stood, whether it is still there or not.
        game_->HandleMapClick(markerX - game_->GetMap()->GetScrollX() - game_->GetMap()->GetFineX() + 7 + 10,
                              markerY - game_->GetMap()->GetScrollY() - game_->GetMap()->GetFineY() + 7 + 10);
        game_->Tick();
        // Only in the own-turn case must the click set the unit on its way, and in every case the
        // markers must be gone after the tick.
        EXPECT_EQ(c.ordersGiven, game_->UnitOnItsWay() != 0) << "the marker's move";
        EXPECT_EQ(0, LiveMarkers());

        // Another unit of the player, on watch by its key only while the player may act.
        UNIT* other = nullptr;
        UNIT_LIST* units = game_->GetLocalPlayer()->GetUnitList();
        for (UNIT* u = units->FirstUnit(); u && !other; u = units->NextUnit(u))
            if (u != unit && u->GetView() && !u->GetView()->IsAir() && game_->CanSetOpfire(u)) other = u;
        ASSERT_NE(nullptr, other);
        game_->GetSelect()->Select(other->GetView());
        game_->HandleKey('O', 0, 0);
        EXPECT_EQ(c.ordersGiven, game_->IsOpfire(other) != 0) << "the key O";
        // Only the computer's-turn case set it, and clearing it does nothing in the other cases.
        game_->ClearComputerTurn();
    }
}
