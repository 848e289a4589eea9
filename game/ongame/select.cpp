/*
 * SELECT_BASE keeps the one selected map view, a marker clone that follows it, the item shown in
 * the weapon panel, and small state words for the menu and the action markers. Select moves the
 * marker clone from the old view to the new one, keeps the selecting player's unit list in step
 * and asks for redraws; DrawPanel then paints the panel from that selection. ClickOnObject handles
 * clicks on map views: a unit click selects it and toggles the action markers, an item click
 * selects it, and a marker click carries out that marker's order through ONGAME. Init must
 * succeed, making the marker view and its clone, before the marker can follow anything, and Deinit
 * takes the clone off the selected view before deleting it.
 */
#include "select.h"

#include "action.h"
#include "blmem.h"
#include "clickit.h"
#include "clone.h"
#include "gamefeld.h"
#include "globdata.h"
#include "hit.h"
#include "item.h"
#include "logsys.h"
#include "map.h"
#include "menus.h"
#include "minimap.h"
#include "objctrl.h"
#include "ongame.h"
#include "skplayer.h"
#include "unit.h"
#include "unitlist.h"
#include "unitview.h"

namespace {

// The selection panel's pictures of the picture library and their places.
constexpr int32_t kSidePanelPicture = 0;
constexpr int32_t kEmptyPanelPicture = 3;
constexpr int32_t kInfoPanelX = 495;
constexpr int32_t kInfoPanelY = 165;
// The unit's weapon panel (UNIT::DrawWeaponPanel) over the minimap's place.
constexpr int16_t kWeaponPanelX = 494;
constexpr int16_t kWeaponPanelY = 0;
constexpr uint16_t kWeaponPanelWidth = 140;
constexpr uint16_t kWeaponPanelHeight = 161;

// Both helpers give null when there is no global data, and every caller checks for that.
ONGAME* Game() { return GlobalData ? GlobalData->ongame : nullptr; }
OBJ_CTRL* Ctrl() { return GlobalData ? GlobalData->objCtrl : nullptr; }

// Only a ground object can be an air view; any other view counts as not air.
bool IsAirView(OBJ_BASE* view)
{
    GROUND_OBJECT* ground = dynamic_cast<GROUND_OBJECT*>(view);
    return ground && ground->IsAir();
}

// The list that keeps the player's selected unit: the local player's, else the current player's.
UNIT_LIST* SelectingList()
{
    ONGAME* game = Game();
    SK_PLAYER* player = (game && game->GetLocalPlayer()) ? game->GetLocalPlayer()
                                                         : (GlobalData ? GlobalData->currentPlayer : nullptr);
    return player ? player->GetUnitList() : nullptr;
}

// Gives 0 without a game or map; this is the scroll passed to the clone calls.
int32_t ScrollX()
{
    ONGAME* game = Game();
    return (game && game->GetMap()) ? game->GetMap()->GetScrollX() : 0;
}

int32_t ScrollY()
{
    ONGAME* game = Game();
    return (game && game->GetMap()) ? game->GetMap()->GetScrollY() : 0;
}

void Redraw(uint32_t bits)
{
    if (GlobalData) GlobalData->redraw.SetFlags(bits);
}

}  // namespace

// Init's result is dropped here; the init flag tells whether construction succeeded.
SELECT_BASE::SELECT_BASE(GFXOBJ16_SURFACE* target, GFXOBJ16_SURFACE* marker)
{
    ClearInitialised();
    SELECT_BASE::Init(target, marker);
}

SELECT_BASE::~SELECT_BASE()
{
    SELECT_BASE::Deinit();
}

// Every field is reset before anything can fail, so Deinit is sound after a failed Init. Returns
// -1 if there is no controller or the marker view or clone cannot be made, deleting the marker
// view in the last case. On success it returns 0 and sets the init flag.
int16_t SELECT_BASE::Init(GFXOBJ16_SURFACE* target, GFXOBJ16_SURFACE* marker)
{
    ClearInitialised();
    m_target = target;
    m_selected = nullptr;
    m_panelItem = nullptr;
    m_markerView = nullptr;
    m_markerClone = nullptr;
    m_menuOpen = 0;
    m_state = 0;
    m_subState = 0;
    OBJ_CTRL* ctrl = Ctrl();
    if (!ctrl) return -1;
    m_markerView = ctrl->CreateObject(marker);
    if (!m_markerView) return -1;
    m_markerClone = KNEW CLONE_OBJ(m_markerView, 0, 0, 0);
    if (!m_markerClone) {
        delete m_markerView;
        m_markerView = nullptr;
        return -1;
    }
    SetInitialised();
    return 0;
}

void SELECT_BASE::Deinit()
{
    ClearInitialised();
    // The selected view would otherwise keep the clone in its clone list after it is deleted here.
    if (m_selected && m_markerClone) m_selected->RemoveClone(Ctrl(), m_markerClone);
    if (m_selected) m_selected->ClearStateBits(OBJ_SELECTED);
    m_selected = nullptr;
    m_panelItem = nullptr;
    // The marker view is taken out of the controller's list, if it is found there, before being
    // deleted, so the list never holds a deleted node.
    if (m_markerView) {
        OBJ_CTRL* ctrl = Ctrl();
        if (ctrl && ctrl->GetList()) {
            for (LIST_NODE* n = ctrl->GetList()->GetHead(); n; n = n->GetNext()) {
                if (n == m_markerView) {
                    ctrl->GetList()->Remove(n);
                    break;
                }
            }
        }
        delete m_markerView;
        m_markerView = nullptr;
    }
    delete m_markerClone;
    m_markerClone = nullptr;
}

// Moves the marker clone to OBJ_OFFMAP, where it stands off the map.
void SELECT_BASE::ParkMarker()
{
    if (m_markerClone) m_markerClone->SetPosition(OBJ_OFFMAP, OBJ_OFFMAP, ScrollX(), ScrollY());
}

// Selecting null clears the selection and parks the marker. For an air view the marker is parked
// as well; for any other view, the clone is added to it. Each change resets the panel item and
// hides the action markers.
void SELECT_BASE::Select(OBJ_BASE* view)
{
    ONGAME* game = Game();
    UMAP* minimap = game ? game->GetMinimap() : nullptr;
    // With the minimap put away the selection panel takes its place.
    if (view && minimap && !minimap->SecondSwitch().IsOn()) minimap->ShownSwitch().SwitchOff();
    // The minimap step above runs even when the same view is selected again; nothing after this
    // does.
    if (view == m_selected) return;

    OBJ_CTRL* ctrl = Ctrl();
    UNIT_LIST* list = SelectingList();
    if (m_selected) {
        m_selected->ClearStateBits(OBJ_SELECTED);
        if (UnitOfView(m_selected) && list) list->SetSelected(nullptr);
        // An air view never received the clone, so there is nothing to remove from it.
        if (!IsAirView(m_selected) && m_markerClone) m_selected->RemoveClone(ctrl, m_markerClone);
    }
    if (!view) {
        ParkMarker();
    } else {
        if (UNIT* unit = UnitOfView(view)) {
            if (list) list->SetSelected(unit);
        }
        if (IsAirView(view)) {
            // An air unit flies in from the edge: no marker follows it.
            ParkMarker();
        } else if (m_markerClone) {
            // The clone list is created only when first needed.
            if (!view->GetCloneList()) view->CreateCloneList();
            view->AddClone(ctrl, m_markerClone, ScrollX(), ScrollY());
        }
        view->SetStateBits(OBJ_SELECTED);
    }
    m_selected = view;
    m_panelItem = nullptr;
    HideActionMarkers();
    Redraw(REDRAW_SELECTION | REDRAW_ITEMGRID | REDRAW_VODS);
}

void SELECT_BASE::ClickOnGround()
{
    HideActionMarkers();
}

// State 1 means action markers are shown. They are removed then, and the state is left at 0 in
// every case.
void SELECT_BASE::HideActionMarkers()
{
    if (m_state == 1) {
        if (ONGAME* game = Game()) game->RemoveActionMarkers();
    }
    m_state = 0;
}

// Returns 1 when the selected unit's panel slot at x, y holds an item, which then becomes the
// panel item. Returns 0 with no unit or action, while the sub-state is nonzero, or on an empty
// slot.
int16_t SELECT_BASE::ClickItemSlot(int32_t x, int32_t y)
{
    UNIT* unit = UnitOfView(m_selected);
    if (!unit || !unit->GetAction() || m_subState != 0) return 0;
    CARRIED_ITEM* carried = unit->GetAction()->ItemSlotAt(static_cast<int16_t>(x), static_cast<int16_t>(y));
    ITEM_BASE* item = dynamic_cast<ITEM_BASE*>(carried);
    if (!item) return 0;
    m_panelItem = item;
    Redraw(REDRAW_SELECTION);
    return 1;
}

void SELECT_BASE::DrawPanel()
{
    ONGAME* game = Game();
    if (!game) return;
    UNIT* unit = UnitOfView(m_selected);
    // A selected unit the player does not see (a grey box on the map) shows as no selection: the
    // panel must not keep what it showed of the unit while it was in sight.
    if (!m_selected || (unit && !unit->TestFlag8Or10())) {
        UNIT_DrawPicture(m_target, UNIT_LibraryPicture(game->GetPictureLib(), kEmptyPanelPicture), kInfoPanelX,
                         kInfoPanelY);
        // The weapon panel stands in the minimap's place while the minimap is off: the side
        // panel is drawn there again.
        GFXOBJ16_SURFACE* side = UNIT_LibraryPicture(game->GetPictureLib(), kSidePanelPicture);
        if ((!game->GetMinimap() || !game->GetMinimap()->IsShown()) && side && m_target && m_target->GetSurface()) {
            const RECTANGLE clip(0, 0, m_target->width, m_target->height);
            // The source offset picks the part of the side picture that lies under the weapon
            // panel's rectangle: with the picture at x 480, copying starts at column 14.
            side->BlitPart(int16_t(kWeaponPanelX - side->x), int16_t(kWeaponPanelY - side->y), kWeaponPanelWidth,
                           kWeaponPanelHeight, kWeaponPanelX, kWeaponPanelY, &clip, m_target->GetSurface(), 0);
        }
        return;
    }
    // A selected item, being no unit, draws nothing here.
    if (!unit) return;
    // The weapon panel takes the minimap's place, so it is drawn only while the minimap is hidden.
    if (!game->GetMinimap() || !game->GetMinimap()->IsShown())
        unit->DrawWeaponPanel(GlobalData ? GlobalData->itemLib : nullptr, game->GetButtonLib(), m_panelItem);
    unit->DrawInfoPanel(game->GetPictureLib(), game->GetButtonLib());
    Redraw(REDRAW_PANELS);
}

void SELECT_BASE::OpenMenu()
{
    if (m_subState != 0 || m_menuOpen != 0) return;
    // The open word is set before the panel is made, and only CloseMenu clears it.
    m_menuOpen = 1;
    GLOBALDATA_BASE* global = GlobalData;
    ONGAME* game = Game();
    if (!global || !global->menuChain) return;
    MENU_PANEL* panel =
        KNEW MENU_PANEL(m_target, game ? game->GetButtonLib() : nullptr, &BUTTONS_SELECT, SELECT_MENU_ID);
    if (!panel) {
        LOG_Write(nullptr, LOG_ERROR, "SELECT:Cannot alloc menu.");
        return;
    }
    if (!panel->IsInitialised()) {
        LOG_Write(nullptr, LOG_ERROR, "SELECT:Init menu failed.");
        // A panel that failed its own init is removed through its Delete.
        panel->Delete();
        return;
    }
    global->menuChain->AddPanel(panel);
    Redraw(REDRAW_PANELS);
}

void SELECT_BASE::CloseMenu()
{
    // The menu panel is removed by its id, and the open word is cleared whether or not a menu
    // chain exists.
    if (GlobalData && GlobalData->menuChain) GlobalData->menuChain->RemoveById(SELECT_MENU_ID);
    m_menuOpen = 0;
    Redraw(REDRAW_PANELS);
}

// The unit or item standing on the cell of a map position.
static GAME_OBJ* ObjectOnCellOf(ONGAME* game, int32_t mapX, int32_t mapY)
{
    if (!game->GetGamefeld()) return nullptr;
    return game->GetGamefeld()->GetObjectAt(game->PixelToCell(mapX, mapY));
}

// Clicking a unit toggles its action markers. The first click on a new unit passes through Select,
// which resets the state to 0, so the state becomes 1 and the markers are shown. A second click
// leaves the selection unchanged, so the state goes back to 0 and the markers are removed; a third
// click shows them again.
void ClickOnObject(OBJ_BASE* view, int32_t mapX, int32_t mapY)
{
    ONGAME* game = Game();
    SELECT_BASE* select = game ? game->GetSelect() : nullptr;
    if (!view || !select) return;
    if (!view->game_obj) {
        LOG_Write(nullptr, LOG_ERROR, "ClickOnObject: NO gameobj !!");
        return;
    }
    GLOBALDATA_BASE* global = GlobalData;
    OBJ_BASE* selected = select->GetSelectedObject();
    UNIT* selectedUnit = UnitOfView(selected);
    const int16_t kind = view->game_obj->GetKind();
    if (kind == GAME_OBJ::KIND_UNIT) {
        UNIT* unit = dynamic_cast<UNIT*>(view->game_obj);
        SK_PLAYER* current = global ? global->currentPlayer : nullptr;
        if (current && current->GetUnitList()) current->GetUnitList()->SelectUnit(unit);
        select->Select(view);
        select->OpenMenu();
        if (select->GetSelectState() == 1) {
            game->RemoveActionMarkers();
            select->SetSelectState(0);
        } else {
            select->SetSelectState(1);
        }
        if (unit && select->GetSelectState() == 1 && game->ShowsActionMarkers(unit)) game->ShowActionMarkers(unit);
        if (global) global->redraw.SetFlags(REDRAW_SELECTION | REDRAW_ITEMGRID | REDRAW_ICONBAR);
        return;
    }
    if (kind == GAME_OBJ::KIND_ITEM) {
        select->Select(view);
        return;
    }
    // Only the marker kinds from KIND_MARKER_MOVE to KIND_MARKER_CREW are handled; every other
    // kind is ignored.
    if (kind < GAME_OBJ::KIND_MARKER_MOVE || kind > GAME_OBJ::KIND_MARKER_CREW) return;
    // Markers take orders only while they are shown, that is, in state 1.
    if (select->GetSelectState() != 1) return;
    // The markers are removed before the permission check, so a refused order hides them too.
    game->RemoveActionMarkers();
    // No order while the player may not act (the computer's turn, its own turn ended, the player
    // out): on the host it would be carried out at once. A unit in opportunity fire gives no
    // marker orders either, here as in the server's check of a client's record (a marker may
    // still stand from before its watch began).
    if (!game->CanUserAct() || (selectedUnit && game->IsOpfire(selectedUnit))) {
        game->Refuse();
        return;
    }
    switch (kind) {
    case GAME_OBJ::KIND_MARKER_MOVE:
        if (GROUND_OBJECT* ground = dynamic_cast<GROUND_OBJECT*>(selected)) game->MoveUnitTo(ground, mapX, mapY, 1);
        break;
    case GAME_OBJ::KIND_MARKER_ATTACK: {
        GAME_OBJ* target = ObjectOnCellOf(game, mapX, mapY);
        if (!selectedUnit || !target) break;
        // A zeroed hit record is passed to whichever attack call is chosen below.
        HIT_RECORD hit = {};
        // Whether the selected view is an air unit decides between a strike from the air and fire
        // from the ground, both for units and for items.
        const bool air = IsAirView(selected);
        if (target->GetKind() == GAME_OBJ::KIND_UNIT) {
            UNIT* targetUnit = dynamic_cast<UNIT*>(target);
            if (!targetUnit) break;
            if (air)
                game->Airstrike(selectedUnit, targetUnit, 1, &hit);
            else
                game->Fire(selectedUnit, targetUnit, 1, 1, &hit);
        } else if (target->GetKind() == GAME_OBJ::KIND_ITEM) {
            ITEM_BASE* item = dynamic_cast<ITEM_BASE*>(target);
            if (!item) break;
            if (air)
                game->AirstrikeAtItem(selectedUnit, item, 1, &hit);
            else
                game->FireAtItem(selectedUnit, item, 1, &hit);
        }
        break;
    }
    case GAME_OBJ::KIND_MARKER_TAKEOVER: {
        GAME_OBJ* target = ObjectOnCellOf(game, mapX, mapY);
        UNIT* targetUnit = (target && target->GetKind() == GAME_OBJ::KIND_UNIT) ? dynamic_cast<UNIT*>(target) : nullptr;
        if (selectedUnit && targetUnit) game->TakeOverUnit(selectedUnit, targetUnit, 1);
        break;
    }
    case GAME_OBJ::KIND_MARKER_CREW: {
        GAME_OBJ* target = ObjectOnCellOf(game, mapX, mapY);
        UNIT* targetUnit = (target && target->GetKind() == GAME_OBJ::KIND_UNIT) ? dynamic_cast<UNIT*>(target) : nullptr;
        if (selectedUnit && targetUnit) game->TransferCrew(selectedUnit, targetUnit, 1);
        break;
    }
    default: break;  // the cancel marker only hides the markers
    }
    // After any marker order the state goes back to 0, so a new unit click is needed to show the
    // markers again.
    select->SetSelectState(0);
}
