// The smaller services of the in-game screen: centring the map view, what the viewing player can
// see, the short-lived map overlays (a gauge bar, a weapon's range) and the sound options with the
// message sounds.
#include "ongame.h"

#include "action.h"
#include "atmos.h"
#include "blmem.h"
#include "fcflib.h"
#include "filectrl.h"
#include "gamefeld.h"
#include "gfxmisc.h"
#include "gfxobj16.h"
#include "gfxsys.h"
#include "globdata.h"
#include "item.h"
#include "itemctrl.h"
#include "kelsnd.h"
#include "map.h"
#include "objctrl.h"
#include "select.h"
#include "skplayer.h"
#include "soma.h"
#include "szenario.h"
#include "unit.h"
#include "unitlist.h"
#include "unitview.h"
#include "womview.h"
#include "clone.h"

namespace {
// Points outside this square are never centred on.
constexpr int32_t kCentreLimit = 2048;
// Tiles of the map window left and above the centred tile, and the window's size in tiles.
constexpr int32_t kCentreColumns = 5;
constexpr int32_t kCentreRows = 4;
// The last tile the window may start on is the map's size in tiles minus this, so the window never
// runs past the right or bottom edge: on a map 32 tiles wide, that is tile 22.
constexpr int32_t kWindowTiles = 10;
// Fine offsets: centred, at the right or bottom edge, at the left or top edge.
constexpr int16_t kFineCentred = 64;
constexpr int16_t kFineFar = 128;
constexpr int16_t kFineNear = 0;
// The ambient-sound listener sits at the middle of the tile window.
constexpr int32_t kListenerX = 320;
constexpr int32_t kListenerY = 288;

// The view range of a unit that has no action object; the mission's sight bonus is added on top of
// it as well.
constexpr int16_t kDefaultSight = 6;

// The gauge bar over a shot item.
constexpr uint16_t kGaugeWidth = 64;
constexpr uint16_t kGaugeHeight = 4;
constexpr uint16_t kGaugeBack = 0x07E0;
constexpr uint32_t kGaugeFlags = GFXMISC_BAR_BACKGROUND | GFXMISC_BAR_FROMRIGHT;
// The gauge sprite's lifetime, passed to TIMED_SPRITE as its frame count.
constexpr int32_t kGaugeFrames = 20;
// Both overlays, the gauge bar and the range markers, go on this layer.
constexpr uint16_t kOverlayLayer = 3;

// The weapon-range markers: a patch-library picture, longer-lived the farther the cell.
constexpr int32_t kRangePicture = 3;
constexpr int32_t kRangeFramesBase = 50;
// A cell 4 away from the unit gets 50 + 4 * 5 = 70 frames, so the markers disappear from the
// centre outward.
constexpr int32_t kRangeFramesPerCell = 5;

// The unit panel too: a selected unit that comes into or goes out of sight is shown or hidden.
constexpr uint32_t kRedrawSeen = REDRAW_VIEW | REDRAW_VODS | REDRAW_SELECTION;
constexpr uint32_t kRedrawCentred = REDRAW_TILES | REDRAW_VIEW | REDRAW_VODS;
// Each sound toggle sleeps this many milliseconds after switching.
constexpr uint32_t kToggleWaitMs = 250;

// Gives an overlay to the object controller's list and checks its visibility there. Without a
// controller or list, nothing would hold the object, so it is deleted.
void AppendOverlay(OBJ_BASE* object)
{
    OBJ_CTRL* ctrl = GlobalData ? GlobalData->objCtrl : nullptr;
    if (!ctrl || !ctrl->GetList()) {
        object->Delete();
        return;
    }
    ctrl->GetList()->Append(object);
    ctrl->CheckVisible(object);
}

// Marks a unit or item as seen and returns that call's result, which RevealArea ORs into its
// change flag. A null object, or an object of any other kind, gives 0.
int16_t ShowObject(GAME_OBJ* object)
{
    if (!object) return 0;
    if (object->GetKind() == GAME_OBJ::KIND_UNIT) return static_cast<UNIT*>(object)->SetFlag10();
    if (object->GetKind() == GAME_OBJ::KIND_ITEM) return static_cast<ITEM_BASE*>(object)->MakeSeen();
    return 0;
}

// Returns the mission header's sight bonus, or 0 when there is no scenario or header.
int16_t SightBonus()
{
    SZENARIO_BASE* szenario = GlobalData ? GlobalData->szenario : nullptr;
    MISSION_HEADER* header = szenario ? szenario->GetMissionHeader() : nullptr;
    return header ? header->sightBonus : 0;
}

// When the sound system exists, the library goes back through FreeLibSNDFX; otherwise it destroys
// itself. A null library is ignored.
void DestroyMessageLibrary(FCFLIB_SNDBUF* library)
{
    if (!library) return;
    if (GameSound) GameSound->FreeLibSNDFX(library);
    else library->Destroy();
}
}

// Takes map pixel coordinates and scrolls so that their tile stands 5 columns and 4 rows into the
// window. If the point is in tile 12, the window starts at tile 7 with fine offset 64. Tile 3
// gives -2, which is clamped to 0 with fine offset 0. On a 32-tile map, tile 30 gives 25, which is
// clamped to 22 with fine offset 128.
void ONGAME::CenterViewOn(int32_t mapX, int32_t mapY)
{
    // Points outside 0..2047 on either axis are ignored; nothing scrolls.
    if (mapX < 0 || mapX >= kCentreLimit || mapY < 0 || mapY >= kCentreLimit) return;
    if (!map) return;

    int32_t tx = mapX / MAP_TILESIZE - kCentreColumns;
    int32_t ty = mapY / MAP_TILESIZE - kCentreRows;
    int16_t fx = kFineCentred;
    int16_t fy = kFineCentred;
    const int32_t lastX = map->GetWidthInTiles() - kWindowTiles;
    const int32_t lastY = map->GetHeightInTiles() - kWindowTiles;
    // Clamping at an edge also moves the fine offset to that edge, so the view lines up with the
    // map border instead of the tile's middle.
    if (tx >= lastX) {
        tx = lastX;
        fx = kFineFar;
    } else if (tx < 0) {
        tx = 0;
        fx = kFineNear;
    }
    if (ty >= lastY) {
        ty = lastY;
        fy = kFineFar;
    } else if (ty < 0) {
        ty = 0;
        fy = kFineNear;
    }

    // The scroll and fine offset must be set first, because UpdateZones below reads them back from
    // the map.
    map->SetTileScroll(int16_t(tx), int16_t(ty));
    if (view) view->SetViewOrigin(fx, fy);
    map->SetOffset(fx, fy);
    // The listener stands where the tick's scrolling puts it, fine offset included, so that the
    // next scroll moves it by the scroll's step only.
    if (atmos) atmos->UpdateZones(map->GetScrollX() + map->GetFineX() + kListenerX,
                                  map->GetScrollY() + map->GetFineY() + kListenerY);

    // After the view moves, every object is placed again in screen terms, visibility is rechecked,
    // and hidden VODs are removed.
    if (GlobalData && GlobalData->objCtrl) {
        GlobalData->objCtrl->RepositionAll();
        GlobalData->objCtrl->CheckAllVisible();
        GlobalData->objCtrl->RemoveHiddenVODs();
    }
    if (GlobalData) GlobalData->redraw.SetFlags(kRedrawCentred);
}

// Centres on the position of the unit's or item's view object; any other kind, or an object
// without a view, changes nothing.
void ONGAME::CenterViewOnUnit(GAME_OBJ* object)
{
    if (!object) return;
    OBJ_BASE* objectView = nullptr;
    if (object->GetKind() == GAME_OBJ::KIND_UNIT) objectView = static_cast<UNIT*>(object)->GetView();
    else if (object->GetKind() == GAME_OBJ::KIND_ITEM) objectView = static_cast<ITEM_BASE*>(object)->GetView();
    if (objectView) CenterViewOn(objectView->GetX(), objectView->GetY());
}

// Shows the first ground unit in list order. Air units and units without a view are skipped; if
// none is left, nothing happens.
void ONGAME::SelectFirstUnit(SK_PLAYER* player)
{
    UNIT_LIST* units = player ? player->GetUnitList() : nullptr;
    if (!units) return;
    for (UNIT* unit = units->FirstUnit(); unit; unit = units->NextUnit(unit)) {
        GROUND_OBJECT* unitView = unit->GetView();
        if (!unitView || unitView->IsAir()) continue;
        ShowUnit(unit);
        return;
    }
}

void ONGAME::ShowUnit(UNIT* unit)
{
    if (!unit) return;
    // A unit the player does not see stands on the map as a grey box: the view may go there, but
    // the panel would give away its type, crew, fuel and ammunition.
    CenterViewOnUnit(unit);
    // A unit counts as seen when its flag test passes or it belongs to this station's player;
    // otherwise Select(nullptr) clears the selection.
    const bool seen = unit->TestFlag8Or10() || (localPlayer && unit->GetOwner() == localPlayer);
    if (select) select->Select(seen ? unit->GetView() : nullptr);
}

// Recomputes what is seen from scratch: first every player's units and every item are cleared,
// then the viewer's own units are set seen, then the area around each of its ground units is
// revealed. Clearing first is what hides anything that has left sight.
void ONGAME::UpdateVisibility(SK_PLAYER* player)
{
    if (!GlobalData || !GlobalData->playerCtrl || !player) return;
    for (int16_t i = 0; i < SKPLAYER_SLOTS; ++i) SetUnitsSeen(GlobalData->playerCtrl->GetPlayer(i), 0);
    SetItemsSeen(0);

    // A computer's turn shows what this station's player sees.
    SK_PLAYER* viewer = player->IsComputer() ? localPlayer : player;
    if (viewer) SetUnitsSeen(viewer, 1);

    // The viewer is null only when a computer plays and there is no local player; that computer's
    // own units are then used.
    SK_PLAYER* eyes = viewer ? viewer : player;
    UNIT_LIST* units = eyes->GetUnitList();
    if (!units) return;
    const int16_t bonus = SightBonus();
    for (UNIT* unit = units->FirstUnit(); unit; unit = units->NextUnit(unit)) {
        // Only ground units look around; an air unit reveals its target's area when it strikes.
        if (!unit->GetView() || unit->GetView()->IsAir()) continue;
        // Example: a range of 6 with a mission bonus of 2 reveals a radius of 8.
        const int16_t sight = unit->GetAction() ? unit->GetAction()->GetViewRange() : kDefaultSight;
        RevealArea(unit->GetCell(), int16_t(sight + bonus));
    }
}

// A nonzero on sets the flag on every unit, and zero clears it. The redraw is requested only when
// at least one unit changed.
void ONGAME::SetUnitsSeen(SK_PLAYER* player, int16_t on)
{
    UNIT_LIST* units = player ? player->GetUnitList() : nullptr;
    if (!units) return;
    int16_t changed = 0;
    for (UNIT* unit = units->FirstUnit(); unit; unit = units->NextUnit(unit))
        changed |= on ? unit->SetFlag10() : unit->ClearFlag10();
    if (changed && GlobalData) GlobalData->redraw.SetFlags(kRedrawSeen);
}

void ONGAME::SetItemsSeen(int16_t on)
{
    PTRARY* items = (GlobalData && GlobalData->itemCtrl) ? GlobalData->itemCtrl->GetItems() : nullptr;
    if (!items) return;
    int16_t changed = 0;
    // The whole capacity is scanned because slots can be empty; null slots are skipped.
    for (int32_t i = 0; i < items->GetCapacity(); ++i) {
        ITEM_BASE* item = static_cast<ITEM_BASE*>(items->GetAt(i));
        if (item) changed |= on ? item->MakeSeen() : item->MakeUnseen();
    }
    if (changed) GlobalData->redraw.SetFlags(kRedrawSeen);
}

// Marks as seen each unit or item on a cell within the radius of the given cell. An unknown cell
// does nothing.
void ONGAME::RevealArea(int32_t cell, int16_t radius)
{
    if (!gamefeld || !gamefeld->GetCell(cell)) return;
    // Mark 1 is cleared before the area search, which is passed 1 as its last argument.
    gamefeld->ClearMark(1);
    int16_t changed = 0;
    // The cell list returned here is deleted after use; negative entries are skipped.
    MAPPOS_LIST* cells = gamefeld->AreaInRadius(cell, radius, 32, 1);
    if (cells) {
        for (int32_t i = 0; i < cells->GetSize(); ++i) {
            const int32_t c = cells->GetAt(i);
            if (c >= 0) changed |= ShowObject(gamefeld->GetObjectAt(c));
        }
        delete cells;
    }
    if (changed && GlobalData) GlobalData->redraw.SetFlags(kRedrawSeen);
}

// Draws a 64 by 4 bar of value against maximum into a new surface, with colour key 0, and shows it
// as a short-lived sprite at x, y. If the surface or sprite cannot be made, the surface is deleted
// and nothing is shown.
void ONGAME::ShowGaugeBar(int32_t x, int32_t y, int32_t value, int32_t maximum)
{
    GFXOBJ16_SURFACE* picture = KNEW GFXOBJ16_SURFACE;
    if (!picture) return;
    if (picture->Create(0, 0, kGaugeWidth, kGaugeHeight, GFXSYS_MEM_SYSTEM) != 0) {
        delete picture;
        return;
    }
    picture->SetColourKey(0);
    {
        // The bar object is needed only for drawing; its scope ends before the sprite is built.
        GFXMISC_BAR bar(picture, 0, 0, kGaugeWidth, kGaugeHeight, 0, kGaugeBack, maximum, value, kGaugeFlags);
        bar.Draw();
    }
    TIMED_SPRITE* sprite = KNEW TIMED_SPRITE(picture, kOverlayLayer, x, y, kGaugeFrames);
    if (!sprite) {
        delete picture;
        return;
    }
    AppendOverlay(sprite);
}

// Marks every cell between the weapon's minimum and maximum range with a copy of patch picture 3.
// This is done only for a unit whose flag test passes and that has an action.
void ONGAME::ShowWeaponRange(UNIT* unit)
{
    if (!unit || !unit->TestFlag8Or10() || !gamefeld || !unit->GetAction()) return;
    const int32_t centre = unit->GetCell();
    ACTION* action = unit->GetAction();
    MAPPOS_LIST* cells =
        gamefeld->GetAreaInRadius(centre, action->GetWeaponMinRange(), action->GetWeaponMaxRange(), 2, 1);
    if (!cells) return;
    GFXOBJ16_SURFACE* source = patchLib ? patchLib->GetObject(kRangePicture) : nullptr;
    // With no source picture the loop never runs, but the cell list is still deleted.
    for (int32_t i = 0; source && i < cells->GetSize(); ++i) {
        const int32_t c = cells->GetAt(i);
        if (c < 0) continue;
        GFXOBJ16_SURFACE* picture = KNEW GFXOBJ16_SURFACE;
        // Any failure to allocate or copy ends the loop; markers already added stay.
        if (!picture) break;
        if (picture->Duplicate(*source, GFXSYS_MEM_SYSTEM) != 0) {
            delete picture;
            break;
        }
        picture->SetColourKey(0);
        const int32_t frames = gamefeld->CellDistance(centre, c) * kRangeFramesPerCell + kRangeFramesBase;
        TIMED_SPRITE* sprite = KNEW TIMED_SPRITE(picture, kOverlayLayer, gamefeld->CellX(c) * UNIT_CELL_PIXELS + 24,
                                                 gamefeld->CellY(c) * UNIT_CELL_PIXELS + 24, frames);
        if (!sprite) {
            delete picture;
            break;
        }
        AppendOverlay(sprite);
    }
    delete cells;
    // The new overlays show only after a VOD redraw.
    if (GlobalData) GlobalData->redraw.SetFlags(REDRAW_VODS);
}

// Plays sample n of the message library at message volume. The sound system must exist and be on,
// the sound switch must be on, and the library, the sample and SOUND_Available must all be
// present. The message-sound option itself is not tested here; ToggleMessageSounds frees and nulls
// the library when it switches that option off.
void ONGAME::PlayMessageSound(int16_t n)
{
    if (!GameSound || !GameSound->IsOn() || !GlobalData || !GlobalData->switches[SWITCH_SOUND].IsOn() || !msgSoundLib)
        return;
    SOMA_SAMPLE* sample = msgSoundLib->GetObject(n);
    if (!sample || !SOUND_Available) return;
    sample->SetVolume(SOUND_MESSAGE_VOLUME);
    sample->Play(0);
}

// Switching off frees the library. Switching on loads it if none is held; if loading fails, the
// option is turned back off and the method returns without the pause.
void ONGAME::ToggleMessageSounds()
{
    if (!GlobalData) return;
    ON_OFF_SWITCH& option = GlobalData->switches[SWITCH_MSGSOUND];
    option.Toggle();
    if (!option.IsOn()) {
        DestroyMessageLibrary(msgSoundLib);
        msgSoundLib = nullptr;
    } else if (!msgSoundLib) {
        msgSoundLib = GameSound ? GameSound->LoadLibSNDFX(PrgFileName(PRGFILE_MSG)) : nullptr;
        if (!msgSoundLib) {
            option.SwitchOff();
            return;
        }
    }
    TIMING_Sleep(kToggleWaitMs);
}

// The option is tested before it is toggled: if it was off, the ambient sound starts, and if it
// was on, everything stops. Toggling first would invert both cases.
void ONGAME::ToggleAmbientSound()
{
    if (!GlobalData) return;
    ON_OFF_SWITCH& option = GlobalData->switches[SWITCH_ATMOS];
    if (atmos) {
        if (!option.IsOn()) atmos->Start();
        else atmos->StopAll();
    }
    option.Toggle();
    TIMING_Sleep(kToggleWaitMs);
}

// Like ToggleAmbientSound, the current state decides the action before the toggle. Switching off
// stops all sounds before turning the sound system off.
void ONGAME::ToggleSound()
{
    if (!GlobalData) return;
    ON_OFF_SWITCH& option = GlobalData->switches[SWITCH_SOUND];
    if (GameSound) {
        if (!option.IsOn()) {
            GameSound->On();
        } else {
            GameSound->StopAll();
            GameSound->Off();
        }
    }
    option.Toggle();
    TIMING_Sleep(kToggleWaitMs);
}
