// The in-game screen's mouse and keys, and the action markers that show what the selected unit
// can do: the cells it can move to, attack, take over or hand crew to.
#include <cctype>
#include <cstdint>

#include "action.h"
#include "blmem.h"
#include "clickit.h"
#include "fcflib.h"
#include "gamefeld.h"
#include "globdata.h"
#include "globtxt.h"
#include "ioeve.h"
#include "item.h"
#include "itemctrl.h"
#include "logsys.h"
#include "mainwin.h"
#include "map.h"
#include "menus.h"
#include "minimap.h"
#include "objctrl.h"
#include "ongame.h"
#include "ptrary.h"
#include "select.h"
#include "skplayer.h"
#include "timing.h"
#include "unit.h"
#include "unitlist.h"
#include "unitview.h"

namespace {

// The map area of the screen: a press left of and above these goes to the map.
constexpr int32_t kMapRight = 487;
constexpr int32_t kMapBottom = 435;
// Edge scrolling: the mouse closer to the screen's edge than this scrolls the map.
constexpr int32_t kScrollLeft = 5;
constexpr int32_t kScrollRight = 635;
constexpr int32_t kScrollTop = 5;
constexpr int32_t kScrollBottom = 475;
// The selection panel's item slots: a left press at x >= 490 and y <= 320.
constexpr int32_t kSlotsLeft = 490;
constexpr int32_t kSlotsBottom = 320;

// Character codes as HandleKey switches on them after upper-casing: Tab requests the end of the
// turn, Escape the game menu, and Space switches the minimap.
constexpr uint16_t kKeyTab = 9;
constexpr uint16_t kKeyEscape = 27;
constexpr uint16_t kKeySpace = 32;

// After the 'V' key draws the version text, HandleKey sleeps this long (8000 ms, eight seconds) in
// the input callback before it schedules the redraws.
constexpr uint32_t kVersionWaitMs = 8000;

// Ids that PressButton compares with CLICKIT_BUTTON::GetId of the pressed menu-chain button; any
// other id only triggers the panel redraw at the end of PressButton.
enum : uint16_t {
    BUTTON_STOCK_UP = 10,
    BUTTON_STOCK_DOWN = 11,
    BUTTON_USE_ITEM = 12,
    BUTTON_LOAD_ITEM = 13,
    BUTTON_UNLOAD_ITEM = 15,
    BUTTON_OPFIRE = 29,
    BUTTON_GAME_MENU = 30,
    BUTTON_END_TURN = 31,
    BUTTON_BAR_UP = 32,
    BUTTON_BAR_DOWN = 33,
    BUTTON_MINIMAP_OFF = 34,
    BUTTON_MINIMAP_ON = 35,
};

// Where a marker of each list sits in its cell, its kind and its picture, by how many of the move,
// attack and take-over marks the cell carries (overlap level 0: one, 1: two, 2: all three): the
// markers of a shared cell move apart so that each stays clickable.
struct MARKER_ROW {
    int16_t dx;
    int16_t dy;
    int16_t kind;
    int16_t picture;
};
// Indexed as [overlap level][list number], where the list number follows MARKER_LIST_MOVE, ATTACK,
// TAKEOVER, CREW. Example: a cell marked for move and attack has two overlaps, so level 1: its
// move marker sits at (0,0) and its attack marker at (24,24). The crew column is the same at every
// level because crew marks are not counted.
constexpr MARKER_ROW kMarkerTable[3][ONGAME_MARKER_LISTS] = {
    {{12, 12, GAME_OBJ::KIND_MARKER_MOVE, 14},
     {0, 0, GAME_OBJ::KIND_MARKER_ATTACK, 4},
     {0, 0, GAME_OBJ::KIND_MARKER_TAKEOVER, 44},
     {12, 12, GAME_OBJ::KIND_MARKER_CREW, 2}},
    {{0, 0, GAME_OBJ::KIND_MARKER_MOVE, 14},
     {24, 24, GAME_OBJ::KIND_MARKER_ATTACK, 54},
     {0, 24, GAME_OBJ::KIND_MARKER_TAKEOVER, 74},
     {12, 12, GAME_OBJ::KIND_MARKER_CREW, 2}},
    {{24, 0, GAME_OBJ::KIND_MARKER_MOVE, 14},
     {24, 24, GAME_OBJ::KIND_MARKER_ATTACK, 54},
     {0, 24, GAME_OBJ::KIND_MARKER_TAKEOVER, 74},
     {12, 12, GAME_OBJ::KIND_MARKER_CREW, 2}},
};
// The crew-transfer marker is this picture of the patch library.
constexpr int32_t kCrewMarkerPicture = 2;

// Treats every kind from KIND_MARKER_MOVE through KIND_MARKER_CREW as a marker, so it counts on
// the marker kinds forming one unbroken range.
bool IsMarkerKind(int16_t kind)
{
    return kind >= GAME_OBJ::KIND_MARKER_MOVE && kind <= GAME_OBJ::KIND_MARKER_CREW;
}

// Null when there is no field, the cell holds nothing, or its object is not of unit kind; the kind
// is checked before the dynamic_cast.
UNIT* UnitOnCell(GAMEFELD_BASE* field, int32_t cell)
{
    GAME_OBJ* object = field ? field->GetObjectAt(cell) : nullptr;
    if (!object || object->GetKind() != GAME_OBJ::KIND_UNIT) return nullptr;
    return dynamic_cast<UNIT*>(object);
}

ITEM_BASE* ItemOnCell(GAMEFELD_BASE* field, int32_t cell)
{
    GAME_OBJ* object = field ? field->GetObjectAt(cell) : nullptr;
    if (!object || object->GetKind() != GAME_OBJ::KIND_ITEM) return nullptr;
    return dynamic_cast<ITEM_BASE*>(object);
}

// The selected view's unit, null when nothing or no unit is selected.
UNIT* SelectedUnit(SELECT_BASE* select)
{
    return select ? UnitOfView(select->GetSelectedObject()) : nullptr;
}

// Opportunity fire of the unit on when it is off, off when it is on; 1 when the setting changed.
int16_t ToggleOpfire(ONGAME* game, UNIT* unit)
{
    // Returns the result of ClearOpfire or SetOpfire as it stands, so the caller learns whether
    // anything changed.
    if (game->IsOpfire(unit)) return game->ClearOpfire(unit, 1);
    // A unit on watch shows no action markers: the ones shown would give orders it no longer
    // gives by clicking.
    if (game->CanSetOpfire(unit)) game->RemoveActionMarkers();
    return game->SetOpfire(unit, 1, 1);
}

// A killed marker stays in the controller's list until its next frame; it stops being clickable
// at once, so that a click before that frame cannot give its order.
void KillMarker(OBJ_BASE* object)
{
    object->ClearStateBits(OBJ_CLICKABLE);
    object->Kill();
}

}  // namespace

// ---- input callback ---------------------------------------------------------------------------

void ONGAME::HandleMouse(void* argument)
{
    // The event arrives untyped through the input callback and is read as an IOEVE.
    IOEVE* event = static_cast<IOEVE*>(argument);
    GLOBALDATA_BASE* global = GlobalData;
    // Events are dropped unless the global input context is the in-game screen and an in-game
    // object exists.
    if (!event || !global || global->GetInputContext() != INPUT_ONGAME) return;
    ONGAME* game = global->ongame;
    if (!game) return;
    if (global->SwallowHeldRelease(event)) return;
    const uint32_t kind = event->kind.Get();
    // Coordinates are read as signed 16-bit values, so a stored 0xFFFF becomes -1 rather than
    // 65535.
    const int32_t x = static_cast<int16_t>(event->x);
    const int32_t y = static_cast<int16_t>(event->y);

    if (kind & IOEVE_CHAR) {
        // Only codes below 0x80 are upper-cased, so 'o' reaches HandleKey as 'O'.
        if (event->character < 0x80) event->character = static_cast<uint16_t>(std::toupper(event->character));
        game->HandleKey(event->character, x, y);
        return;
    }
    if (!(kind & IOEVE_MOUSE)) return;

    // A mouse move only scrolls at the screen edges and updates button hover; it never reaches the
    // click handlers below.
    if (kind & IOEVE_MOVE) {
        SCREEN_EdgeScroll(game->map, x, y, kScrollLeft, kScrollTop, kScrollRight, kScrollBottom);
        if (global->menuChain && global->menuChain->HoverAll(static_cast<int16_t>(x), static_cast<int16_t>(y)) == 1)
            global->redraw.SetFlags(REDRAW_PANELS);
        return;
    }

    const uint32_t buttons = event->buttons.Get();
    const uint32_t leftDown = IOEVE_BTN_LEFT | IOEVE_BTN_DOWN;
    const uint32_t rightDown = IOEVE_BTN_RIGHT | IOEVE_BTN_DOWN;
    // The map is the area with x below 487 and y below 435: (486,434) is on the map, (487,0) is
    // not.
    const bool inMap = x < kMapRight && y < kMapBottom;
    // A left press outside the map is offered in turn to the minimap, item grid, icon bar, item
    // slots and menu buttons; the first handler that claims it ends the chain, so where these
    // areas overlap the earlier one wins.
    if ((buttons & leftDown) == leftDown) {
        if (inMap) {
            game->HandleMapClick(x, y);
            return;
        }
        if (game->minimap && game->minimap->Click(static_cast<int16_t>(x), static_cast<int16_t>(y))) return;
        if (game->ClickItemGrid(x, y, 0)) return;
        if (game->ClickIconBar(x, y, 0)) return;
        if (game->ClickItemSlots(x, y, 0)) return;
        if (!global->menuChain) return;
        CLICKIT_BUTTON* button = global->menuChain->FindButtonAt(static_cast<int16_t>(x), static_cast<int16_t>(y));
        if (!button) return;
        button->SetPressed();
        game->PressButton(button->GetId());
        return;
    }
    // A right press outside the map goes only to the item grid and the icon bar, where it opens
    // the equip or unit-info flow; the minimap, item slots and buttons ignore right presses.
    if ((buttons & rightDown) == rightDown) {
        if (inMap) {
            game->HandleMapRightClick(x, y);
            return;
        }
        if (game->ClickItemGrid(x, y, 1)) return;
        game->ClickIconBar(x, y, 1);
    }
}

void ONGAME::PressButton(uint16_t id)
{
    GLOBALDATA_BASE* global = GlobalData;
    if (!global) return;
    // Player and unit list may be null; each case that uses them checks first.
    SK_PLAYER* player = global->currentPlayer;
    UNIT_LIST* units = player ? player->GetUnitList() : nullptr;
    OBJ_BASE* selected = select ? select->GetSelectedObject() : nullptr;
    switch (id) {
    case BUTTON_STOCK_UP:
        if (global->itemCtrl) global->itemCtrl->ScrollUp(player, ITEMGRID_SCROLL_STEP);
        global->redraw.SetFlags(REDRAW_ITEMGRID);
        break;
    case BUTTON_STOCK_DOWN:
        if (global->itemCtrl) global->itemCtrl->ScrollDown(player, ITEMGRID_SCROLL_STEP);
        global->redraw.SetFlags(REDRAW_ITEMGRID);
        break;
    case BUTTON_USE_ITEM:
        // Item actions are ignored, without a refusal, while CanUserAct says no.
        if (CanUserAct()) UseSelectedItem(global->itemCtrl ? global->itemCtrl->GetSelected() : nullptr, selected);
        break;
    case BUTTON_LOAD_ITEM:
        if (CanUserAct()) EquipSelectedItem(global->itemCtrl ? global->itemCtrl->GetSelected() : nullptr, selected);
        break;
    case BUTTON_UNLOAD_ITEM:
        if (CanUserAct()) UnequipPanelItem(select ? select->GetPanelParam() : nullptr, selected);
        break;
    case BUTTON_OPFIRE:
        if (CanUserAct()) {
            if (UNIT* unit = UnitOfView(selected))
                ToggleOpfire(this, unit);
            else
                Refuse();
        }
        break;
    case BUTTON_GAME_MENU: global->SetFlowCommand(FLOW_GAMEMENU); break;
    case BUTTON_END_TURN:
        // Ending the turn while the computer plays or the network waits would hand over a turn
        // that is not the user's.
        if (CanUserAct() && units && units->AllUnitsIdle())
            global->SetFlowCommand(FLOW_ENDTURN);
        else
            Refuse();
        break;
    // The bar-scroll and minimap cases return early and so skip the panel redraw below; the cases
    // ending in break all reach it.
    case BUTTON_BAR_UP:
        if (units) units->BarScrollUp();
        return;
    case BUTTON_BAR_DOWN:
        if (units) units->BarScrollDown();
        return;
    case BUTTON_MINIMAP_OFF:
        if (minimap) minimap->ShownSwitch().SwitchOff();
        global->redraw.SetFlags(REDRAW_SELECTION);
        return;
    case BUTTON_MINIMAP_ON:
        if (minimap) minimap->ShownSwitch().SwitchOn();
        global->redraw.SetFlags(REDRAW_MINIMAP);
        return;
    default: break;
    }
    // Every case that breaks, and any unknown id, redraws the panels.
    global->redraw.SetFlags(REDRAW_PANELS);
}

// Returns 1 when the key was handled and 0 otherwise; x and y are unused. A refused 'O' also
// returns 0.
int16_t ONGAME::HandleKey(uint16_t character, int32_t x, int32_t y)
{
    (void)x;
    (void)y;
    GLOBALDATA_BASE* global = GlobalData;
    if (!global) return 0;
    if (character < 0x80) character = static_cast<uint16_t>(std::toupper(character));
    switch (character) {
    case kKeyTab: {
        // While the user may not act, Tab is swallowed without a refusal.
        if (!CanUserAct()) return 1;
        SK_PLAYER* player = global->currentPlayer;
        UNIT_LIST* units = player ? player->GetUnitList() : nullptr;
        if (units && units->AllUnitsIdle())
            global->SetFlowCommand(FLOW_ENDTURN);
        else
            Refuse();
        return 1;
    }
    case kKeyEscape: global->SetFlowCommand(FLOW_GAMEMENU); return 1;
    // The second switch decides whether the minimap is wanted: switching it off hides the minimap
    // at once, switching it on shows the minimap only if it is not shown already. PanelHook runs
    // even when there is no minimap.
    case kKeySpace:
        if (minimap) {
            ON_OFF_SWITCH& second = minimap->SecondSwitch();
            second.Toggle();
            if (!second.IsOn()) {
                minimap->ShownSwitch().SwitchOff();
                global->redraw.SetFlags(REDRAW_SELECTION);
            } else if (!minimap->IsShown()) {
                minimap->ShownSwitch().SwitchOn();
                global->redraw.SetFlags(REDRAW_MINIMAP);
            }
        }
        PanelHook();
        return 1;
    case 'A': ToggleAmbientSound(); return 1;
    case 'M': ToggleMessageSounds(); return 1;
    case 'O': {
        UNIT* unit = SelectedUnit(select);
        if (!unit || !CanUserAct()) {
            Refuse();
            return 0;
        }
        // When the setting changed, the selected view is clicked again at its own position so that
        // the selection follows the new opportunity-fire state.
        if (ToggleOpfire(this, unit)) {
            OBJ_BASE* view = select->GetSelectedObject();
            ClickOnObject(view, view->GetX(), view->GetY());
        }
        return 1;
    }
    case 'S': ToggleSound(); return 1;
    case 'V':
        if (global->fonts) {
            global->fonts->SelectFont(2);
            ShowVersionInfo(8, 418, global->fonts->GetStrFmt(5));
        }
        TIMING_Sleep(kVersionWaitMs);
        global->redraw.SetFlags(REDRAW_TILES | REDRAW_VIEW | REDRAW_VODS);
        return 1;
    case 'Y':
        // Ignored while a requester is open.
        if (!global->IsRequesterOpen()) global->SetFlowCommand(FLOW_NEXTEQUIP);
        return 1;
    default: return 0;
    }
}

// ---- clicks -----------------------------------------------------------------------------------

void ONGAME::HandleMapClick(int32_t x, int32_t y)
{
    // Screen coordinates become map coordinates first; a press on no object becomes a ground click
    // for the selection.
    if (!map || !GlobalData || !GlobalData->objCtrl) return;
    const int32_t mapX = map->ScreenToMapX(x);
    const int32_t mapY = map->ScreenToMapY(y);
    if (OBJ_BASE* object = GlobalData->objCtrl->FindObjectAt(mapX, mapY))
        ClickOnObject(object, mapX, mapY);
    else if (select)
        select->ClickOnGround();
}

void ONGAME::HandleMapRightClick(int32_t x, int32_t y)
{
    if (!map || !GlobalData || !GlobalData->objCtrl) return;
    // Only a unit under the cursor shows its weapon range; any other object, or none, does
    // nothing.
    OBJ_BASE* object = GlobalData->objCtrl->FindObjectAt(map->ScreenToMapX(x), map->ScreenToMapY(y));
    if (UNIT* unit = UnitOfView(object)) ShowWeaponRange(unit);
}

// Returns 1 when the press hit an item in the current player's grid. A right press asks for the
// equip flow and passes the item's type through messageTextId. Either press then clicks the item's
// view, if it has one, at (-1,-1).
int16_t ONGAME::ClickItemGrid(int32_t x, int32_t y, int16_t right)
{
    GLOBALDATA_BASE* global = GlobalData;
    if (!global || !global->itemCtrl || !global->currentPlayer) return 0;
    ITEM_BASE* item = global->itemCtrl->GridHit(global->currentPlayer, ITEMGRID_X, ITEMGRID_Y, static_cast<int16_t>(x),
                                                static_cast<int16_t>(y));
    if (!item) return 0;
    if (right) {
        global->SetFlowCommand(FLOW_EQUIP);
        global->messageTextId = static_cast<uint16_t>(item->GetType());
    } else {
        global->redraw.SetFlags(REDRAW_SELECTION);
    }
    if (item->GetView()) ClickOnObject(item->GetView(), -1, -1);
    global->redraw.SetFlags(REDRAW_ITEMGRID);
    return 1;
}

// Returns 1 when the press hit a unit's icon. A right press asks for the unit-info flow and stores
// the unit and its tag for it. Either press centres the view on the unit where that makes sense
// and clicks the unit's view at (-1,-1).
int16_t ONGAME::ClickIconBar(int32_t x, int32_t y, int16_t right)
{
    GLOBALDATA_BASE* global = GlobalData;
    if (!global || !global->currentPlayer || !global->currentPlayer->GetUnitList()) return 0;
    UNIT* unit = global->currentPlayer->GetUnitList()->IconBarHit(ONGAME_ICONBAR_X, ONGAME_ICONBAR_Y, static_cast<int16_t>(x),
                                                                  static_cast<int16_t>(y));
    if (!unit) return 0;
    if (right) {
        global->SetFlowCommand(FLOW_UNITINFO);
        global->messageTextId = static_cast<uint16_t>(unit->GetType());
        global->infoObject = unit;
        global->infoTag = unit->GetTag();
    } else {
        global->redraw.SetFlags(REDRAW_SELECTION);
    }
    if (GROUND_OBJECT* view = unit->GetView()) {
        // An air unit waiting off the map has nothing to look at.
        const int16_t state = view->GetState();
        if (!view->IsAir() || state == AIR_FLYING || state == AIR_LEAVING) CenterViewOn(view->GetX(), view->GetY());
        ClickOnObject(view, -1, -1);
    }
    global->redraw.SetFlags(REDRAW_ICONBAR);
    return 1;
}

int16_t ONGAME::ClickItemSlots(int32_t x, int32_t y, int16_t right)
{
    // Only a left press with x at least 490 and y at most 320 reaches the slots: (500,300) does,
    // (489,300) and (500,321) do not.
    if (right || !select || x < kSlotsLeft || y > kSlotsBottom) return 0;
    return select->ClickItemSlot(x, y);
}

// ---- action markers ---------------------------------------------------------------------------

void ONGAME::ShowActionMarkers(UNIT* unit)
{
    if (!unit || !gamefeld || !unit->GetAction()) return;
    MAPPOS_LIST* lists[ONGAME_MARKER_LISTS] = {};
    // Stays 0 for an air unit, which gives move distances no meaning because an air unit gets no
    // move list.
    int32_t baseCell = 0;
    GROUND_OBJECT* view = unit->GetView();
    // In this order: each search leaves the field's marks as the next one expects them.
    for (int16_t n = 0; n < ONGAME_MARKER_LISTS; ++n) lists[n] = FindMarkerCells(unit, n);
    if (!(view && view->IsAir())) baseCell = view ? PixelToCell(view->GetX(), view->GetY()) : unit->GetCell();
    static const uint32_t kBits[ONGAME_MARKER_LISTS] = {MARK_MOVE, MARK_ATTACK, MARK_TAKEOVER, MARK_CREW};
    // All four lists are marked on the field before any marker is made, because
    // CreateActionMarkers counts the marks on each cell to place its markers apart; making markers
    // list by list would see only the earlier lists.
    gamefeld->ClearMark(MARK_MARKERS);
    for (int16_t n = 0; n < ONGAME_MARKER_LISTS; ++n) MarkCells(lists[n], kBits[n]);
    for (int16_t n = 0; n < ONGAME_MARKER_LISTS; ++n) {
        CreateActionMarkers(lists[n], n, baseCell);
        // Each list is owned here and deleted once its markers exist; a list that was never found
        // is null.
        delete lists[n];
    }
    // The spots of all units are kept as they are now, so that FollowFieldWithMarkers can tell
    // when the field has changed since these markers were made.
    markersShown = 1;
    TakeFieldSpots(markedSpots);
    if (GlobalData) GlobalData->redraw.SetFlags(REDRAW_VODS);
}

// Returns a new list for the caller to delete, or null when the unit cannot take that kind of
// action. An air unit gets only the attack list, from the airstrike search, and only with at least
// one fire point.
MAPPOS_LIST* ONGAME::FindMarkerCells(UNIT* unit, int16_t listNumber)
{
    ACTION* action = unit ? unit->GetAction() : nullptr;
    if (!action || !gamefeld) return nullptr;
    GROUND_OBJECT* view = unit->GetView();
    if (view && view->IsAir()) {
        if (listNumber != MARKER_LIST_ATTACK || action->GetActionPoints(ACTION_KIND_FIRE) < 1) return nullptr;
        return FindAirstrikeCells(unit);
    }
    switch (listNumber) {
    case MARKER_LIST_MOVE:
        return action->GetActionPoints(ACTION_KIND_MOVE) > 0 ? FindMoveCells(unit, action->GetMoveRange(), 1) : nullptr;
    case MARKER_LIST_ATTACK:
        return action->GetActionPoints(ACTION_KIND_FIRE) > 0 ? FindAttackCells(unit) : nullptr;
    case MARKER_LIST_TAKEOVER:
        return action->GetActionPoints(ACTION_KIND_OTHER) > 0 ? FindTakeOverCells(unit) : nullptr;
    case MARKER_LIST_CREW:
        return CanTransferCrew(unit) ? FindCrewTransferCells(unit) : nullptr;
    default:
        return nullptr;
    }
}

void ONGAME::CreateActionMarkers(MAPPOS_LIST* list, int16_t listNumber, int32_t baseCell)
{
    // Does nothing for a null list or a list number outside the table.
    if (!list || !gamefeld || listNumber < 0 || listNumber >= ONGAME_MARKER_LISTS) return;
    OBJ_CTRL* ctrl = GlobalData ? GlobalData->objCtrl : nullptr;
    if (!ctrl || !ctrl->GetList()) return;
    for (int32_t slot = 0; slot < list->GetSize(); ++slot) {
        const int32_t cell = list->GetAt(slot);
        GAMEFELD_CELL* c = gamefeld->GetCell(cell);
        if (!c) continue;
        // Crew marks are not counted, so a crew marker never moves other markers aside and keeps
        // its own place.
        int overlaps = 0;
        if (c->mark & MARK_MOVE) ++overlaps;
        if (c->mark & MARK_ATTACK) ++overlaps;
        if (c->mark & MARK_TAKEOVER) ++overlaps;
        // One mark gives level 0, two give level 1, three give level 2.
        const int level = overlaps == 3 ? 2 : (overlaps == 2 ? 1 : 0);
        const MARKER_ROW& row = kMarkerTable[level][listNumber];
        // Example: a move marker three cells from the base cell uses button picture 14 + 3 = 17;
        // an attack marker at level 1 uses 54 + 1 = 55.
        int32_t number = row.picture;
        // A move marker shows how far its cell is.
        if (listNumber == MARKER_LIST_MOVE) number += gamefeld->CellDistance(baseCell, cell);
        if (listNumber == MARKER_LIST_ATTACK) number += 1;
        GFXOBJ16_SURFACE* picture = nullptr;
        if (listNumber == MARKER_LIST_CREW)
            picture = patchLib ? patchLib->GetObject(kCrewMarkerPicture) : nullptr;
        else
            picture = buttonLib ? buttonLib->GetObject(number) : nullptr;
        // A marker that cannot be made or does not initialise is skipped, so its cell shows no
        // marker of that list.
        PATTERN_OBJECT* marker = KNEW PATTERN_OBJECT(row.kind, picture);
        if (!marker) continue;
        if (!marker->IsInitialised()) {
            delete marker;
            continue;
        }
        // The marker stands at the cell's top-left pixel plus the table's offset for its level.
        marker->PlaceAt(gamefeld->CellX(cell) * UNIT_CELL_PIXELS + row.dx,
                        gamefeld->CellY(cell) * UNIT_CELL_PIXELS + row.dy);
        marker->SetStateBits(OBJ_CLICKABLE);
        // Once appended, the marker belongs to the controller's list; RemoveActionMarkers and
        // RemoveActionMarkersAt only kill markers there.
        ctrl->GetList()->Append(marker);
        ctrl->CheckVisible(marker);
    }
}

int16_t ONGAME::ShowsActionMarkers(UNIT* unit)
{
    SK_PLAYER* current = GlobalData ? GlobalData->currentPlayer : nullptr;
    GROUND_OBJECT* view = unit ? unit->GetView() : nullptr;
    // Markers are shown only for a unit of the current player whose view stands idle, while the
    // user may act and the unit is not on opportunity fire.
    if (!current || !view || unit->GetOwner() != current || view->GetState() != GROUND_IDLE) return 0;
    return (CanUserAct() && !IsOpfire(unit)) ? 1 : 0;
}

// Rebuilds the list from scratch: for every unit with a field object, in player-slot and unit-list
// order, its tag, field cell and whether its view stands idle. Because the order is fixed, two
// lists taken at different times are equal only if no unit moved, started or stopped moving,
// appeared or left.
void ONGAME::TakeFieldSpots(std::vector<FIELD_SPOT>& spots)
{
    spots.clear();
    PLAYER_CTRL* players = GlobalData ? GlobalData->playerCtrl : nullptr;
    if (!players) return;
    for (int16_t i = 0; i < SKPLAYER_SLOTS; ++i) {
        SK_PLAYER* player = players->GetPlayer(i);
        UNIT_LIST* units = player ? player->GetUnitList() : nullptr;
        if (!units) continue;
        for (UNIT* u = units->FirstUnit(); u; u = units->NextUnit(u)) {
            if (!u->GetFieldObject()) continue;
            GROUND_OBJECT* view = u->GetView();
            const int16_t standing = (view && view->GetState() == GROUND_IDLE) ? 1 : 0;
            spots.push_back({u->GetTag(), FieldCellOf(u), standing});
        }
    }
}

void ONGAME::FollowFieldWithMarkers()
{
    UNIT* unit = SelectedUnit(select);
    if (!markersShown || !unit) return;
    TakeFieldSpots(spotsNow);
    // Any difference in the spots rebuilds all markers; if the unit no longer qualifies, they stay
    // removed.
    if (spotsNow == markedSpots) return;
    RemoveActionMarkers();
    if (ShowsActionMarkers(unit)) ShowActionMarkers(unit);
}

void ONGAME::RemoveActionMarkers()
{
    // Cleared first, so FollowFieldWithMarkers stops rebuilding even when there is no controller.
    markersShown = 0;
    OBJ_CTRL* ctrl = GlobalData ? GlobalData->objCtrl : nullptr;
    if (!ctrl || !ctrl->GetList()) return;
    // Killing leaves the node in the list, so walking on with GetNext stays valid.
    for (LIST_NODE* n = ctrl->GetList()->GetHead(); n; n = n->GetNext()) {
        OBJ_BASE* object = static_cast<OBJ_BASE*>(n);
        if (object->game_obj && IsMarkerKind(object->game_obj->GetKind())) KillMarker(object);
    }
}

void ONGAME::RemoveActionMarkersAt(int32_t cell)
{
    OBJ_CTRL* ctrl = GlobalData ? GlobalData->objCtrl : nullptr;
    if (!ctrl || !ctrl->GetList() || !gamefeld || !gamefeld->GetCell(cell)) return;
    for (LIST_NODE* n = ctrl->GetList()->GetHead(); n; n = n->GetNext()) {
        OBJ_BASE* object = static_cast<OBJ_BASE*>(n);
        if (!object->game_obj) continue;
        const int16_t kind = object->game_obj->GetKind();
        // Crew-transfer markers stay.
        if (kind < GAME_OBJ::KIND_MARKER_MOVE || kind > GAME_OBJ::KIND_MARKER_TAKEOVER) continue;
        // The marker's own pixel position, turned back into a cell, decides which markers belong
        // to the cell.
        if (PixelToCell(object->GetX(), object->GetY()) == cell) KillMarker(object);
    }
}

// Only sets bits and never clears them; ShowActionMarkers clears the marker marks before calling
// this.
void ONGAME::MarkCells(MAPPOS_LIST* list, uint32_t bits)
{
    if (!list || !gamefeld) return;
    for (int32_t slot = 0; slot < list->GetSize(); ++slot)
        if (GAMEFELD_CELL* c = gamefeld->GetCell(list->GetAt(slot))) c->mark |= bits;
}

// ---- cell searches ----------------------------------------------------------------------------

MAPPOS_LIST* ONGAME::FindMoveCells(UNIT* unit, int16_t moveAllowance, int16_t recompute)
{
    // The search starts from the cell under the view's pixel position, not from the unit's stored
    // cell.
    if (!unit || !gamefeld || !unit->GetFieldObject() || !unit->GetView() || moveAllowance < 1) return nullptr;
    const int8_t* costs = unit->GetTerrainBytes();
    const int32_t start = PixelToCell(unit->GetView()->GetX(), unit->GetView()->GetY());
    // Exclusion is cleared and then set again for item cells, so no exclusion from an earlier
    // search carries over.
    gamefeld->ClearMark(GAMEFELD_EXCLUDED);
    MarkItemCells();
    MAPPOS_LIST* list = gamefeld->ReachArea(unit->GetFieldObject(), start, moveAllowance, 2, 1, costs);
    // With recompute, every reached cell has its exclusion reset and occupied cells are excluded
    // again; cells outside the first result keep their item exclusions. The second result can only
    // be the same or smaller.
    if (recompute && list) {
        // The first search walks through occupied cells; the second goes around them.
        MarkBlockedCells(unit, list);
        delete list;
        list = gamefeld->ReachArea(unit->GetFieldObject(), start, moveAllowance, 2, 1, costs);
    }
    return list;
}

MAPPOS_LIST* ONGAME::FindAttackCells(UNIT* unit)
{
    // Needs at least one possible shot; the cells lie between the weapon's minimum and maximum
    // range around the unit's cell before they are filtered.
    if (!unit || !gamefeld || !unit->GetAction() || unit->GetAction()->CanFire() < 1) return nullptr;
    ACTION* action = unit->GetAction();
    gamefeld->ClearMark(GAMEFELD_EXCLUDED);
    MAPPOS_LIST* list =
        gamefeld->GetAreaInRadius(unit->GetCell(), action->GetWeaponMinRange(), action->GetWeaponMaxRange(), 2, 1);
    FilterTargetCells(unit, list);
    return list;
}

MAPPOS_LIST* ONGAME::FindAirstrikeCells(UNIT* unit)
{
    // No weapon range bounds these cells, unlike FindAttackCells; only the target filter narrows
    // them.
    if (!unit || !gamefeld || !unit->GetAction() || unit->GetAction()->CanFire() < 1) return nullptr;
    gamefeld->ClearMark(GAMEFELD_EXCLUDED);
    MAPPOS_LIST* list = gamefeld->CollectCells(2, 1, 1, 0);
    FilterTargetCells(unit, list);
    return list;
}

void ONGAME::MarkItemCells()
{
    if (!gamefeld) return;
    SK_PLAYER* player = GlobalData ? GlobalData->currentPlayer : nullptr;
    // Items with ITEM_FLAG80 exclude their cell only while a computer player is current.
    const bool computer = player && player->IsComputer();
    for (int32_t i = 0; i < gamefeld->GetCellCount(); ++i) {
        GAMEFELD_CELL* c = gamefeld->CellAt(i);
        if (!c->object || !c->object->owner || c->object->owner->GetKind() != GAME_OBJ::KIND_ITEM) continue;
        ITEM_BASE* item = dynamic_cast<ITEM_BASE*>(c->object->owner);
        if (!item) continue;
        if ((item->GetFlags() & ITEM_FLAG80) && computer) c->mark |= GAMEFELD_EXCLUDED;
        if (!(item->GetFlags() & ITEM_MORE_CELLS) || !item->GetInfo()) continue;
        // The further cells count from the item's own cell, not from each cell it covers.
        const MAPPOS& at = c->object->position;
        // The base is the item's recorded position when that lies on the field, otherwise the cell
        // being scanned. Example: an item at cell 100 with offsets {0, 1} excludes cell 101;
        // offset 0 is skipped, so the base cell itself is not excluded by this loop.
        const int32_t base = gamefeld->GetCellAt(static_cast<int16_t>(at.x), static_cast<int16_t>(at.y))
                                 ? gamefeld->CellIndex(static_cast<int16_t>(at.x), static_cast<int16_t>(at.y))
                                 : i;
        for (int16_t offset : item->GetInfo()->cells) {
            if (offset == 0) continue;
            if (GAMEFELD_CELL* further = gamefeld->GetCell(base + offset)) further->mark |= GAMEFELD_EXCLUDED;
        }
    }
}

// The unit is not used; only the cells in the list are changed.
void ONGAME::MarkBlockedCells(UNIT* unit, MAPPOS_LIST* list)
{
    (void)unit;
    if (!list || !gamefeld) return;
    for (int32_t slot = 0; slot < list->GetSize(); ++slot) {
        const int32_t cell = list->GetAt(slot);
        GAMEFELD_CELL* c = gamefeld->GetCell(cell);
        if (!c) continue;
        c->mark &= ~static_cast<uint32_t>(GAMEFELD_EXCLUDED);
        if (!IsCellFree(cell)) c->mark |= GAMEFELD_EXCLUDED;
    }
}

// Returns 0 for a missing or reserved cell, a unit, or a blocking item, and 1 otherwise, including
// an empty cell or an object that is neither unit nor item.
int16_t ONGAME::IsCellFree(int32_t cell)
{
    if (!gamefeld) return 0;
    GAMEFELD_CELL* c = gamefeld->GetCell(cell);
    if (!c || gamefeld->IsCellReserved(cell)) return 0;
    if (!c->object || !c->object->owner) return 1;
    GAME_OBJ* owner = c->object->owner;
    if (owner->GetKind() == GAME_OBJ::KIND_UNIT) return 0;
    if (owner->GetKind() == GAME_OBJ::KIND_ITEM) {
        ITEM_BASE* item = dynamic_cast<ITEM_BASE*>(owner);
        if (item && (item->GetFlags() & ITEM_BLOCKING)) return 0;
    }
    return 1;
}

// A cell stays only if it holds an idle unit this unit can attack, or an item with ITEM_FLAG20;
// empty cells and anything else are removed.
void ONGAME::FilterTargetCells(UNIT* unit, MAPPOS_LIST* list)
{
    if (!list || !gamefeld) return;
    for (int32_t slot = 0; slot < list->GetSize(); ++slot) {
        const int32_t cell = list->GetAt(slot);
        if (cell < 0) continue;
        bool keep = false;
        if (UNIT* target = UnitOnCell(gamefeld, cell)) {
            GROUND_OBJECT* view = target->GetView();
            keep = view && view->GetState() == GROUND_IDLE && CanAttack(unit, target);
        } else if (ITEM_BASE* item = ItemOnCell(gamefeld, cell)) {
            keep = (item->GetFlags() & ITEM_FLAG20) != 0;
        }
        if (!keep) list->RemoveAt(slot);
    }
}

int32_t ONGAME::PixelToCell(int32_t mapX, int32_t mapY)
{
    if (!gamefeld) return -1;
    // Bounds are in pixels: the field's size in cells times UNIT_CELL_PIXELS.
    const int32_t w = gamefeld->GetWidth() * UNIT_CELL_PIXELS;
    const int32_t h = gamefeld->GetHeight() * UNIT_CELL_PIXELS;
    // Off the map (a parked view stands at -2020) is no cell; nor may x wrap into the next row.
    if (mapX < 0 || mapY < 0 || mapX >= w || mapY >= h) return -1;
    return gamefeld->PixelToCell(mapX, mapY, w, h);
}
